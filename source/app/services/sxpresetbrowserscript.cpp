/*
 * Lets a script drive the preset browser through its facade, reading the rows listed at the moment
 * of the call. Names given by the script are turned into identifiers by resolve, and the
 * identifier then goes to the facade, the browser or the model adapter. Nothing is cached here, so
 * an answer can change as soon as another category is entered. The facade, the browser and the
 * adapter may each be absent, and the methods then answer with an empty or failing value. Most
 * actions go straight to the facade or browser, while click sends real mouse events to the widget
 * on screen.
 */
#include "sxpresetbrowserscript.h"

#include <QApplication>
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <QImage>
#include <QListWidget>
#include <QMouseEvent>

#include "vx/widgets/TessolSliders.h"
#include "vx/widgets/browser/BrowserItem.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

// The facade is kept as a plain pointer, so it has to outlive this object; the null checks below
// do not notice a destroyed one.
SXPresetBrowserScript::SXPresetBrowserScript(TessolPresetBrowserFacade* facade, std::function<bool()> showTab,
                                             QObject* parent)
    : QObject(parent), mFacade(facade), mShowTab(std::move(showTab)) {}

bool SXPresetBrowserScript::showTab() {
    // An empty std::function tests false here; calling it would throw.
    return mShowTab && mShowTab();
}

QStringList SXPresetBrowserScript::categories() const {
    QStringList out;
    if (mFacade && mFacade->browser())
        for (const VXNDModelAdapter::Row& row : mFacade->browser()->rows())
            if (row.category) out << row.name;
    return out;
}

QStringList SXPresetBrowserScript::presets() const {
    QStringList out;
    if (mFacade && mFacade->browser())
        for (const VXNDModelAdapter::Row& row : mFacade->browser()->rows())
            if (!row.category) out << row.name;
    return out;
}

// The first row of that name wins, category or preset alike. With a category and a preset both
// named Web, the one listed first gives the identifier.
QString SXPresetBrowserScript::idOf(const QString& name) const {
    if (!mFacade || !mFacade->browser()) return {};
    for (const VXNDModelAdapter::Row& row : mFacade->browser()->rows())
        if (row.name == name) return row.id;
    return {};
}

QString SXPresetBrowserScript::targetPhotoGuid() const {
    VXNDModelAdapter* adapter = mFacade && mFacade->browser() ? mFacade->browser()->adapter() : nullptr;
    return adapter ? adapter->targetPhotoGuid() : QString();
}

int SXPresetBrowserScript::masterOpacity() const {
    TessolPresetBrowser* browser = mFacade ? mFacade->browser() : nullptr;
    return browser ? browser->masterOpacity() : -1;
}

bool SXPresetBrowserScript::setMasterOpacity(int percent) {
    TessolPresetBrowser* browser = mFacade ? mFacade->browser() : nullptr;
    TessolHSliderEditWidget* slider = browser ? browser->masterOpacitySlider() : nullptr;
    // A negative opacity stands for the hidden control. A disabled slider is refused as well,
    // since a user could not drag it either.
    if (!slider || browser->masterOpacity() < 0 || !slider->isEnabled()) return false;
    slider->setValue(percent);
    return true;
}

int SXPresetBrowserScript::previewCount() const {
    VXNDModelAdapter* adapter = mFacade && mFacade->browser() ? mFacade->browser()->adapter() : nullptr;
    return adapter ? adapter->previewCount() : 0;
}

bool SXPresetBrowserScript::savePreview(const QString& nameOrId, const QString& path) const {
    VXNDModelAdapter* adapter = mFacade && mFacade->browser() ? mFacade->browser()->adapter() : nullptr;
    // Without an adapter the image stays null, so the answer is false. False can also mean that
    // writing the file failed.
    const QImage preview = adapter ? adapter->previewOf(resolve(nameOrId)) : QImage();
    return !preview.isNull() && preview.save(path);
}

// Names go before identifiers: text that is one row's name and another row's identifier means the
// row with the name. Text that matches no listed name passes through unchanged, so an identifier
// works even for a row that is not listed now.
QString SXPresetBrowserScript::resolve(const QString& nameOrId) const {
    const QString byName = idOf(nameOrId);
    return byName.isEmpty() ? nameOrId : byName;
}

QString SXPresetBrowserScript::currentCategory() const {
    return mFacade && mFacade->browser() ? mFacade->browser()->currentCategoryPath() : QString();
}

bool SXPresetBrowserScript::enterCategory(const QString& nameOrId) {
    if (!mFacade || !mFacade->browser()) return false;
    TessolPresetBrowser* browser = mFacade->browser();
    // Resolved before entering: the names listed change with the category.
    const QString id = resolve(nameOrId);
    // Activation alone is not enough. The browser must also report this category as the current
    // one, otherwise the answer is false.
    return browser->activateKey(VXNDModelAdapter::categoryKey(id)) &&
           browser->currentCategory().value() == id;
}

void SXPresetBrowserScript::showTopLevel() {
    if (mFacade) mFacade->showTopLevelCategories();
}

bool SXPresetBrowserScript::goUp() {
    return mFacade && mFacade->browser() && mFacade->browser()->goUp();
}

bool SXPresetBrowserScript::select(const QString& nameOrId) {
    return mFacade && mFacade->selectItem(resolve(nameOrId));
}

QString SXPresetBrowserScript::selectedId() const {
    if (!mFacade || !mFacade->browser()) return {};
    return mFacade->browser()->selectedKey().value();
}

int SXPresetBrowserScript::apply(const QString& nameOrId) {
    if (!mFacade) return kVXErrNullObject;
    // Only an empty argument means the selected preset; a name that is not listed is passed on as
    // an identifier and does not fall back to the selection.
    const QString id = nameOrId.isEmpty() ? mFacade->selectedPresetId() : resolve(nameOrId);
    return mFacade->applyPreset(id);
}

// Works in three steps: find the row and its key, find the row's cell and its centre in the
// visible view, then send the mouse events there. It returns true once the events are sent,
// whatever the widget did with them.
bool SXPresetBrowserScript::click(const QString& nameOrId, bool twice) {
    TessolPresetBrowser* browser = mFacade ? mFacade->browser() : nullptr;
    if (!browser) return false;
    const QString id = resolve(nameOrId);
    VXExploreKey key;
    // The loop stops at the first match because listed is then no longer negative. For rows a, b
    // and c, clicking b leaves listed at 1, which is also the item's index in the list widget.
    int listed = -1; // the list shows the rows in their order
    for (int i = 0; i < browser->rows().size() && listed < 0; ++i)
        if (const VXNDModelAdapter::Row& row = browser->rows()[i]; row.id == id) {
            key = row.category ? VXNDModelAdapter::categoryKey(id) : VXNDModelAdapter::presetKey(id);
            listed = i;
        }
    // The key is set only when a row matched, so an invalid key means that the row is not listed.
    if (!key.isValid()) return false;
    // Where the row's cell is, in the widget that takes the mouse.
    QWidget* target = nullptr;
    QPoint at;
    if (browser->showsThumbnails()) {
        TessolGraphicsView* view = browser->graphicsView();
        if (!view || !view->scene()) return false;
        for (QGraphicsItem* item : view->scene()->items())
            if (auto* cell = dynamic_cast<BrowserItem*>(item); cell && cell->key() == key) {
                // Scrolling has to come before the mapping: mapFromScene depends on the scroll
                // position, and a point taken earlier would miss the cell.
                view->ensureVisible(cell);
                at = view->mapFromScene(cell->sceneBoundingRect().center());
                target = view->viewport();
                break;
            }
    } else if (QListWidget* list = browser->listWidget(); list && listed < list->count()) {
        QListWidgetItem* item = list->item(listed);
        // As with the thumbnails, scroll first, because visualItemRect gives the rectangle at the
        // current scroll position.
        list->scrollToItem(item);
        at = list->visualItemRect(item).center();
        // The rectangle is in viewport coordinates, and the viewport is the widget that receives
        // the mouse events of a scroll area.
        target = list->viewport();
    }
    if (!target) return false;
    const QPoint global = target->mapToGlobal(at);
    auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        // The fifth argument holds the buttons still down after the event, hence the left button
        // for a press and none for a release. sendEvent delivers before it returns and does not
        // take ownership, so the event can live on the stack.
        QMouseEvent event(type, at, global, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, Qt::NoButton);
    // Qt reports the second press of a double click as MouseButtonDblClick, so the full order is
    // press, release, double click, release.
    if (twice) {
        send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    return true;
}

QStringList SXPresetBrowserScript::menuEntries() const {
    QStringList out;
    if (mFacade)
        for (const TessolPresetBrowserFacade::MenuEntry& entry : mFacade->menuEntries())
            out << entry.id;
    return out;
}

// An enabled entry with the id x and the text Apply becomes x|Apply|1.
QStringList SXPresetBrowserScript::menuEntryDetails() const {
    QStringList out;
    if (mFacade)
        for (const TessolPresetBrowserFacade::MenuEntry& entry : mFacade->menuEntries())
            out << entry.id + QLatin1Char('|') + entry.text + QLatin1Char('|') + (entry.enabled ? "1" : "0");
    return out;
}

int SXPresetBrowserScript::triggerMenuEntry(const QString& id) {
    return mFacade ? mFacade->triggerMenuEntry(id) : kVXErrNullObject;
}

QStringList SXPresetBrowserScript::pluginFilter() const {
    return mFacade ? mFacade->getPluginFilter() : QStringList();
}

void SXPresetBrowserScript::setPluginFilter(const QStringList& ids) {
    if (mFacade) mFacade->setPluginFilter(ids);
}

int SXPresetBrowserScript::menuContextKind() const {
    IVXPresetBrowserMenuContext* context = mFacade ? mFacade->menuClientContext() : nullptr;
    return context ? context->contextKind() : 0;
}

int SXPresetBrowserScript::viewMode() const {
    // Without a facade the answer is -1, so it can be told from a mode numbered 0.
    return mFacade ? mFacade->viewMode() : -1;
}

bool SXPresetBrowserScript::supportsThumbnails() const {
    return mFacade && mFacade->doesBrowserSupportThumbs();
}

#include "moc_sxpresetbrowserscript.cpp"
