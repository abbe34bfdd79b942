// The edit module's test-route hooks of the Effects tab's header pane and
// its filter picker.
#include "pcplugin.h"
#include "vx/framework/VXShortcutManager.h"

#include "pcupdatethumbnailmgr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolKeyMimeType.h"
#include <QDropEvent>
#include <QMimeData>
#include <QAction>
#include <QMenu>
#include <memory>
#include <QUrl>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>

#include "SXCopyPasteBuffer.h"
#include "pccontroller.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreStackNode.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"
#include "pcmodalfilters.h"
#include "pcview.h"
#include "pcviewlayers.h"
#include "vx/widgets/TessolBlendMode.h"
#include "vx/widgets/TessolSliders.h"
#include "vxcorestacklayerwidgets.h"
#include "vxcorestackpane.h"
#include "vxcorestackpanelayer.h"
#include "vxcorestackpanelayerctrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/widgets/TessolPanes.h"
#include <QCheckBox>
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolFilterInfoPane.h"
#include "vx/widgets/TessolNotify.h"
#include "vx/widgets/TessolToolButton.h"
#include "vxcorestackpaneoverallsettings.h"

// Drives and reads the edit module's interface as a user would: the Effects header and filter
// picker, the layers panel, drops, menus, the preview and the keyboard. Hooks look their widgets
// up afresh through mController, the host or the running picker, then click them, send them events
// or report what they show. A missing widget gives false, an empty value, -1 or a word such as
// "none". Some picker actions are queued or posted; true then means only that the action is on its
// way, and the event loop must run before its effect can be read.
bool PCPlugin::clickAddFilter() {
    mController->switchPersonality(VXQtStringFromCF(kVXKMFPluginIDChromix));
    VXCoreStackPaneOverallSettings* header = mController->moduleView()->effectsHeader();
    if (!header || !header->paneCtrlr()) return false;
    TessolButton* button = header->form().filterButton;
    if (button->isHidden() || !button->isEnabled()) return false;
    // Queued so that the hook returns before the click is handled; a picker run from inside the
    // click could otherwise hold the caller. The button is the timer's context, so the click is
    // dropped if the button is destroyed first.
    QTimer::singleShot(0, button, [button] { button->click(); });
    return true;
}

// Switches to the Effects personality first, as clickAddFilter does, but clicks directly: the
// reset has been handled when this returns.
bool PCPlugin::clickEffectsReset() {
    mController->switchPersonality(VXQtStringFromCF(kVXKMFPluginIDChromix));
    VXCoreStackPaneOverallSettings* header = mController->moduleView()->effectsHeader();
    if (!header) return false;
    auto* button = header->form().resetButton;
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

// Two words, the filter button's and then the reset button's, for example "shown disabled".
// isHidden() is true only for a widget that was itself hidden, so the first word can be "shown"
// while the whole tab is out of view.
QString PCPlugin::effectsHeaderState() const {
    VXCoreStackPaneOverallSettings* header = mController->moduleView()->effectsHeader();
    if (!header) return QStringLiteral("none");
    const auto& form = header->form();
    return QStringLiteral("%1 %2")
        .arg(form.filterButton->isHidden() ? QStringLiteral("hidden") : QStringLiteral("shown"))
        .arg(form.resetButton->isEnabled() ? QStringLiteral("enabled") : QStringLiteral("disabled"));
}

// Both conditions count: a picker can exist without its modal being open.
bool PCPlugin::filterPickerOpen() const {
    PCModalFilters* picker = PCModalFilters::running();
    return picker && picker->isModalOpen();
}

QStringList PCPlugin::filterPickerButtons() const {
    PCModalFilters* picker = PCModalFilters::running();
    return picker ? picker->buttonTexts() : QStringList();
}

bool PCPlugin::filterPickerShowsNoResults() const {
    PCModalFilters* picker = PCModalFilters::running();
    return picker && picker->showsNoResults();
}

QString PCPlugin::filterPickerInfo() const {
    PCModalFilters* picker = PCModalFilters::running();
    return picker ? picker->shownName() : QString();
}

bool PCPlugin::searchFilterPicker(const QString& text) {
    PCModalFilters* picker = PCModalFilters::running();
    if (!picker) return false;
    // setText emits textChanged but not textEdited, so only a filter wired to the former reacts.
    picker->searchEdit()->setText(text);
    return true;
}

bool PCPlugin::pickFilter(const QString& name) {
    PCModalFilters* picker = PCModalFilters::running();
    TessolButton* button = picker ? picker->buttonNamed(name) : nullptr;
    if (!button) return false;
    // Emits pressed() itself, not a full click, so handlers of clicked() do not run. Queued for
    // the same reason as in clickAddFilter.
    QTimer::singleShot(0, button, [button] { emit button->pressed(); });
    return true;
}

// `how` selects one of three ways out: "escape" sends the key to the search field, "background"
// presses on the active window, "close" clicks the close button. Any other word returns false and
// does nothing.
bool PCPlugin::closeFilterPicker(const QString& how) {
    PCModalFilters* picker = PCModalFilters::running();
    if (!picker) return false;
    if (how == QLatin1String("escape")) {
        // postEvent takes ownership of the event, so it must be on the heap, and it is delivered
        // only when the event loop runs.
        QCoreApplication::postEvent(picker->searchEdit(),
                                    new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
        return true;
    }
    if (how == QLatin1String("background")) {
        QWidget* window = TessolMainWindow::activeWindow();
        if (!window) return false;
        const QPointF at(window->width() / 2.0, window->height() / 2.0);
        // Posted straight to the window at its centre. Qt does no hit test for a posted event, so
        // a child lying at that point does not get it in the window's place.
        QCoreApplication::postEvent(window, new QMouseEvent(QEvent::MouseButtonPress, at,
                                                            QPointF(window->mapToGlobal(at.toPoint())),
                                                            Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        return true;
    }
    if (how == QLatin1String("close")) {
        QToolButton* close = picker->closeButton();
        QTimer::singleShot(0, close, [close] { close->click(); });
        return true;
    }
    return false;
}

// ---- layers panel ----

namespace {
// Null for a missing panel, and the row loops below also rely on null past the last row to stop.
VXCoreStackPaneLayer* layerPaneAt(PCViewLayers* panel, int row) {
    return panel ? panel->layerCtrlr()->layerPaneAt(row) : nullptr;
}
// The wrapper is the TessolPane around a layer's pane; it carries the selection, the header, the
// name field and the on/off switch that the hooks use.
TessolPane* layerWrapperAt(PCViewLayers* panel, int row) {
    VXCoreStackPaneLayer* pane = layerPaneAt(panel, row);
    return pane ? panel->layerCtrlr()->wrapperOf(pane) : nullptr;
}
// A left click (or double click) at `at` of the widget, as the mouse gives
// it.
void clickWidget(QWidget* w, const QPoint& at, bool twice) {
    // sendEvent delivers at once and does not take ownership, so the events can live on the stack.
    // The widget has to outlive the whole sequence, as it is used again after the press.
    QMouseEvent press(QEvent::MouseButtonPress, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, at, w->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(w, &release);
    if (!twice) return;
    // Qt's order for a double click is press, release, double click, release; the second press
    // arrives as MouseButtonDblClick.
    QMouseEvent again(QEvent::MouseButtonDblClick, at, w->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &again);
    QApplication::sendEvent(w, &release);
}
} // namespace

QStringList PCPlugin::layerRows() const {
    QStringList rows;
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    if (!panel) return rows;
    // As the panes show it: the selected pane marked, the switch's state.
    for (int i = 0; VXCoreStackPaneLayer* pane = layerPaneAt(panel, i); ++i) {
        TessolPane* wrapper = layerWrapperAt(panel, i);
        const bool selected = wrapper && wrapper->isSelected();
        // A selected layer named Sky that is switched off reads "*Sky (hidden)"; an unselected one
        // that is on reads just "Sky".
        rows << (selected ? QStringLiteral("*") : QString()) + pane->headerName() +
                    (pane->isOnOffChecked() ? QString() : QStringLiteral(" (hidden)"));
    }
    return rows;
}

// One entry per layer row, in the order of layerRows: empty when no mask thumbnail is shown,
// otherwise "mask" or "mask off". Empty entries are kept so that the positions still match the
// rows.
QStringList PCPlugin::layerMaskRows() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    QStringList masks;
    for (int i = 0; VXCoreStackPaneLayer* pane = layerPaneAt(panel, i); ++i) {
        VXCoreStackLayer* layer = pane->layer();
        const bool shown = pane->maskThumbnail() && !pane->maskThumbnail()->isHidden();
        masks << (!shown || !layer            ? QString()
                  : layer->layerMaskEnabled() ? QStringLiteral("mask")
                                              : QStringLiteral("mask off"));
    }
    return masks;
}

// -1 stands for a missing panel or options strip, which a real opacity cannot be confused with.
int PCPlugin::layerOpacityShown() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    return panel && panel->options() ? panel->options()->opacitySlider()->value() : -1;
}

int PCPlugin::layerThumbnailRenders() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    return panel ? panel->thumbnailRenders() : -1;
}

int PCPlugin::layerThumbnailsWaiting() const {
    return PCUpdateThumbnailMgr::instance()->pendingCount();
}

// False when the row has no thumbnail yet, when its pixmap is null, or when the file can't be
// written. The format is PNG whatever the path's extension.
bool PCPlugin::saveLayerThumbnail(int row, const QString& path) const {
    VXCoreStackPaneLayer* pane = layerPaneAt(mController->moduleView()->layersPanel(), row);
    QLabel* label = pane ? pane->headerThumbnail() : nullptr;
    const QPixmap shown = label ? label->pixmap(Qt::ReturnByValue) : QPixmap();
    return !shown.isNull() && shown.save(path, "PNG");
}

bool PCPlugin::clickLayerRow(int row) {
    TessolPane* wrapper = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    QWidget* header = wrapper ? wrapper->headerWidget() : nullptr;
    // isVisible() needs every parent shown as well, so the click is refused while the panel is out
    // of view.
    if (!header || !header->isVisible()) return false;
    // On the bar beside the name, where the pane takes the click.
    clickWidget(wrapper, header->mapTo(wrapper, QPoint(header->width() - 40, header->height() / 2)), false);
    return true;
}

bool PCPlugin::doubleClickLayerRow(int row) {
    VXCoreStackPaneLayer* pane = layerPaneAt(mController->moduleView()->layersPanel(), row);
    QLabel* thumbnail = pane ? pane->headerThumbnail() : nullptr;
    if (!thumbnail) return false;
    // Aimed at the middle of the thumbnail, not at the row, so the thumbnail's own double-click
    // handling is what runs.
    clickWidget(thumbnail, QPoint(thumbnail->width() / 2, thumbnail->height() / 2), true);
    return true;
}

namespace {
// A drag of `mime` entering the widget's middle and dropped there, as Qt
// delivers it: the application hands a drop to the widget that took the
// drag.
bool dropOnWidget(QWidget* view, QMimeData* mime) {
    const QPoint at(view->width() / 2, view->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &enter);
    // A widget that refuses the drag would never be offered the drop, so refusing here already is
    // the answer. Both events borrow `mime`, which is why callers can keep it on the stack.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(at, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view, &drop);
    return drop.isAccepted();
}
} // namespace

namespace {

// Found by object name among the top-level windows, since no member points to it. A quick view
// that exists but is hidden does not count.
QWidget* shownQuickView() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("TessolQuickViewBrowser") && w->isVisible()) return w;
    return nullptr;
}

} // namespace

QString PCPlugin::quickViewState() const {
    QWidget* quick = shownQuickView();
    if (!quick) return {};
    auto* title = quick->findChild<QLabel*>(QStringLiteral("quickViewTitle"));
    auto* list = quick->findChild<QListWidget*>(QStringLiteral("quickViewList"));
    QStringList rows;
    for (int i = 0; list && i < list->count(); ++i)
        rows << list->item(i)->text();
    // Title, colon, then the rows joined by bars, for example "Recent: a.jpg|b.jpg". An empty
    // string means no quick view is shown, which differs from ": " for one without title and rows.
    return (title ? title->text() : QString()) + QStringLiteral(": ") + rows.join(QLatin1Char('|'));
}

bool PCPlugin::activateQuickViewRow(int row) {
    QWidget* quick = shownQuickView();
    auto* list = quick ? quick->findChild<QListWidget*>(QStringLiteral("quickViewList")) : nullptr;
    QListWidgetItem* item = list ? list->item(row) : nullptr;
    if (!item) return false;
    // The signal is emitted directly, standing in for Enter or a double click on the row.
    // processEvents then lets work queued by its handlers run before the hook returns.
    emit list->itemActivated(item);
    QCoreApplication::processEvents();
    return true;
}

namespace {
// All or nothing: one path the catalog cannot turn into a valid key returns false with `mime`
// still empty. keyFromPath returns an error code, so nonzero means failure.
bool catalogMime(const QStringList& paths, QMimeData& mime) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return false;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        if (catalog->keyFromPath(VXQtPath(path), &key) || !key.isValid()) return false;
        keys << key;
    }
    mime.setData(QLatin1String(TessolKeyMimeType::kTessolMimeTypeId),
                 TessolKeyMimeType::constructMimePayload(keys));
    return true;
}
} // namespace

bool PCPlugin::dropPhotosOnView(const QStringList& paths) {
    QWidget* view = mController->mainWidget();
    QMimeData mime;
    // The order of the tests matters: the payload has to be filled before the drop is sent, and no
    // drop is sent if filling it fails.
    return view && catalogMime(paths, mime) && dropOnWidget(view, &mime);
}

// Differs from dropPhotosOnView in the payload: file URLs, as a file manager supplies, without any
// catalog lookup.
bool PCPlugin::dropFilesOnView(const QStringList& paths) {
    QWidget* view = mController->mainWidget();
    if (!view) return false;
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData mime;
    mime.setUrls(urls);
    return dropOnWidget(view, &mime);
}

// The row's wrapper takes the drop at its middle. A row that does not exist returns false before
// the catalog is asked.
bool PCPlugin::dropPhotosOnLayerRow(int row, const QStringList& paths) {
    QMimeData mime;
    QWidget* target = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    return target && catalogMime(paths, mime) && dropOnWidget(target, &mime);
}

bool PCPlugin::dropFilesOnLayerRow(int row, const QStringList& paths) {
    QList<QUrl> urls;
    for (const QString& path : paths)
        urls << QUrl::fromLocalFile(path);
    QMimeData mime;
    mime.setUrls(urls);
    QWidget* target = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    return target && dropOnWidget(target, &mime);
}

QStringList PCPlugin::layerMenu() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    QStringList entries;
    if (!panel) return entries;
    // A new menu is built for each call, so its entries reflect the current state; it is never
    // shown, and unique_ptr frees it with its actions.
    std::unique_ptr<QMenu> menu(panel->layerCtrlr()->createContextMenu());
    // Separators become "-", and a disabled entry gets " (off)" after its text.
    for (QAction* a : menu->actions())
        entries << (a->isSeparator() ? QStringLiteral("-")
                                     : a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (off)")));
    return entries;
}

bool PCPlugin::runLayerMenu(const QString& entry) {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    if (!panel) return false;
    std::unique_ptr<QMenu> menu(panel->layerCtrlr()->createContextMenu());
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->text() == entry && a->isEnabled()) {
            // trigger() runs the handlers before it returns, and the menu with its actions is
            // freed only afterwards.
            a->trigger();
            return true;
        }
    return false;
}

bool PCPlugin::rightPressLayerRow(int row) {
    TessolPane* wrapper = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    // Handling the press may destroy the header. QPointer then turns null, and the release is not
    // sent to a widget that is gone.
    QPointer<QWidget> target = wrapper ? wrapper->headerWidget() : nullptr;
    if (!target) return false;
    const QPoint at(target->width() / 2, target->height() / 2);
    QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    if (!target) return true; // the rows were rebuilt under the press
    QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::RightButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
    return true;
}

bool PCPlugin::clickLayerEye(int row) {
    TessolPane* wrapper = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    QCheckBox* eye = wrapper ? wrapper->onOffSwitch() : nullptr;
    if (!eye || !eye->isVisible() || !eye->isEnabled()) return false;
    // click() toggles the switch and emits its signals, where setChecked would skip clicked().
    eye->click();
    return true;
}

// The panel's geometry, for checking that its parts do not overlap: vertical spans of the list and
// the button strip, the height of a row and the list's scroll range. Empty while the panel is not
// shown.
QVariantMap PCPlugin::layersPanelLayout() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    QWidget* strip = panel ? panel->buttons() : nullptr;
    QWidget* container = strip ? strip->window() : nullptr;
    auto* list = strip ? strip->parentWidget()->findChild<QScrollArea*>("mLayersPanesScrollArea") : nullptr;
    // A list can only have been found through a strip, and a strip only through a panel, so
    // testing `list` first also covers the other two pointers.
    if (!list || !panel->isShown() || !strip->isVisible()) return {};
    // The loop does not stop at a match, so the outermost ancestor of that name wins. Without one,
    // the window itself stays the reference.
    for (QWidget* up = strip; up; up = up->parentWidget())
        if (up->objectName() == QLatin1String("PCViewLayers")) container = up;
    // Spans are [top, bottom] in the container's coordinates: a list at y 40 with height 300 gives
    // [40, 340]. The container is captured by value, so this has to follow the loop that settles
    // it.
    auto span = [container](QWidget* w) {
        const int top = w->mapTo(container, QPoint(0, 0)).y();
        return QVariantList{top, top + w->height()};
    };
    const QWidget* row = list->widget() ? list->widget()->findChild<TessolPane*>("layerPane") : nullptr;
    return {{"list", span(list)},
            {"buttons", span(strip)},
            {"rowHeight", row ? row->height() : 0},
            {"listScrollMaximum", list->verticalScrollBar()->maximum()}};
}

// The vertical scroll bar of the shown tab's panes.
static QScrollBar* shownPanesScrollBar(PCView* view) {
    QWidget* container = view ? view->container() : nullptr;
    if (!container) return nullptr;
    // Several tabs can hold such scroll areas at once; visibility picks the current one. The
    // layers list is left out by name, and the content's name is matched by prefix only.
    for (QScrollArea* area : container->findChildren<QScrollArea*>())
        if (area->inherits("TessolScrollArea") && area->isVisible() &&
            area->objectName() != QLatin1String("mLayersPanesScrollArea") && area->widget() &&
            area->widget()->objectName().startsWith(QLatin1String("mOverallSettingsPanes")))
            return area->verticalScrollBar();
    return nullptr;
}

// Two numbers, the position and its maximum; a maximum of 0 means everything fits. An empty list
// means no such scroll bar is shown.
QVariantList PCPlugin::panesScroll() const {
    QScrollBar* bar = shownPanesScrollBar(mController->moduleView());
    if (!bar) return {};
    return {bar->value(), bar->maximum()};
}

bool PCPlugin::scrollPanes(int value) {
    QScrollBar* bar = shownPanesScrollBar(mController->moduleView());
    if (!bar) return false;
    // Qt bounds the position to the bar's range, so 5000 with a maximum of 1200 stops at 1200.
    // SliderMove then makes the position the bar's value, as a drag of the handle does, even if
    // the bar does not track.
    bar->setSliderPosition(value);
    bar->triggerAction(QAbstractSlider::SliderMove);
    return true;
}

// Maps the names used by the button hooks to the strip's buttons. An unknown name gives null, so a
// misspelt one looks the same to callers as a missing strip.
static TessolButton* layerButton(PCViewLayers* panel, const QString& name) {
    VXCoreStackPaneLayerButtonsWidget* strip = panel ? panel->buttons() : nullptr;
    if (!strip) return nullptr;
    return name == QLatin1String("add")         ? strip->addButton()
           : name == QLatin1String("duplicate") ? strip->duplicateButton()
           : name == QLatin1String("delete")    ? strip->deleteButton()
           : name == QLatin1String("colorfill") ? strip->colorFillButton()
           : name == QLatin1String("merge")     ? strip->mergeButton()
                                                : nullptr;
}

QString PCPlugin::layerButtonTip(const QString& name) const {
    TessolButton* button = layerButton(mController->moduleView()->layersPanel(), name);
    return button ? button->toolTip() : QString();
}

// The disabled entries, each as text, a bar and the reason shown for it; an entry without a reason
// ends in the bar.
QStringList PCPlugin::layerMenuOffEntries() const {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    QStringList entries;
    if (!panel) return entries;
    std::unique_ptr<QMenu> menu(panel->layerCtrlr()->createContextMenu());
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || a->isEnabled()) continue;
        // Only a reason the menu shows counts.
        const bool own = menu->toolTipsVisible() && a->toolTip() != QAction(a->text()).toolTip();
        entries << a->text() + QLatin1Char('|') + (own ? a->toolTip() : QString());
    }
    return entries;
}

// The masking menu of a filter's pane as it opens: its entries brought up
// to date as the menu's own opening does.
static QMenu* openedMaskingMenu(PCView* view, const QString& classID) {
    // The menu belongs to the pane and must not be deleted by callers, unlike the menus
    // createContextMenu returns.
    VXCoreStackPane* pane = view ? view->effectsPane(classID) : nullptr;
    QMenu* menu = pane ? pane->maskingMenu() : nullptr;
    // Handlers of aboutToShow refresh the entries; without this signal the callers would read the
    // state of an earlier opening. The menu itself is not shown.
    if (menu) emit menu->aboutToShow();
    return menu;
}

QStringList PCPlugin::maskingMenuEntries(const QString& classID) {
    QStringList entries;
    QMenu* menu = openedMaskingMenu(mController->moduleView(), classID);
    if (!menu) return entries;
    for (QAction* a : menu->actions()) {
        if (a->isSeparator() || !a->isVisible()) continue;
        // Drops the mnemonic marks and the shortcut after a tab: "&Invert\tCtrl+I" becomes
        // "Invert". runMaskingMenu cleans texts the same way, so names listed here can be passed
        // to it.
        const QString text = a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
        if (a->isEnabled()) {
            entries << text + QStringLiteral("|e");
            continue;
        }
        // Qt derives a tool tip from the text when none is set. Comparing with that of a fresh
        // action of the same text tells a real reason from the derived one.
        const bool own = menu->toolTipsVisible() && a->toolTip() != QAction(a->text()).toolTip();
        entries << text + QStringLiteral("|d|") + (own ? a->toolTip() : QString());
    }
    return entries;
}

bool PCPlugin::runMaskingMenu(const QString& classID, const QString& entry) {
    QMenu* menu = openedMaskingMenu(mController->moduleView(), classID);
    if (!menu) return false;
    for (QAction* a : menu->actions())
        if (!a->isSeparator() && a->isVisible() && a->isEnabled() &&
            a->text().remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0) == entry) {
            a->trigger();
            return true;
        }
    return false;
}

bool PCPlugin::clickLayerButton(const QString& name) {
    TessolButton* button = layerButton(mController->moduleView()->layersPanel(), name);
    if (!button || !button->isEnabled()) return false;
    button->click();
    return true;
}

// Plays a whole drag, the last value being the release: 80, 60, 40 sends valueChanging for 80 and
// 60 and valueChanged for 40. An empty list returns false, as there would be no release.
bool PCPlugin::dragLayerOpacity(const QList<int>& values) {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    VXCoreStackPaneLayerOptionsWidget* options = panel ? panel->options() : nullptr;
    if (!options || !options->isEnabled() || values.isEmpty()) return false;
    TessolHSliderEditWidget* slider = options->opacitySlider();
    for (int i = 0; i < values.size(); ++i) {
        // Moves the slider without signals of its own, so each value is reported once, by the emit
        // below.
        slider->setValueAndBlockSignals(values[i]);
        if (i + 1 < values.size())
            emit slider->valueChanging(values[i]);
        else
            emit slider->valueChanged(values[i]);
    }
    return true;
}

int PCPlugin::redo() {
    // Reports an empty redo side as an error code, so the caller can tell it from a redo that ran.
    if (!mUndoStack->canRedo()) return kVXErrNotFound;
    mUndoStack->redo();
    return kVXNoErr;
}

bool PCPlugin::clickSavePreset() {
    VXCoreStackPaneOverallSettings* header = mController->moduleView()->effectsHeader();
    if (!header) return false;
    TessolToolButton* button = header->form().savePresetButton;
    if (button->isHidden() || !button->isEnabled()) return false;
    button->click();
    return true;
}

QString PCPlugin::lastSavedPreset() const {
    return mController->lastSavedPreset();
}

int PCPlugin::copySettings() {
    return mController->copySettings();
}

int PCPlugin::copyBufferSize() const {
    SXCopyPasteBuffer* buffer = SXCopyPasteBuffer::existingInstance();
    CFRef<CFDataRef> data(buffer ? buffer->data() : nullptr);
    return data ? int(CFDataGetLength(data.get())) : 0;
}

bool PCPlugin::targetBundle(const QString& classID) {
    PCStackCtrlr* stack = mController->targetStack();
    // No class: no filter targeted (as when the user closes the last pane).
    if (stack && classID.isEmpty()) {
        mController->setTargetBundle(nullptr);
        // Success is read back from the stack here and below, so a target that the controller did
        // not take over returns false.
        return !stack->targetBundle();
    }
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    if (!bundle) return false;
    mController->setTargetBundle(bundle);
    return stack->targetBundle() == bundle;
}

// Words for what the filter's mask contains, always in the same order, for example "mask inverted
// gradient". "none" covers a missing stack, filter or mask group; a group without settings gives
// "mask" alone.
QString PCPlugin::maskState(const QString& classID) const {
    PCStackCtrlr* stack = mController->targetStack();
    VXCoreStackBundle* bundle = stack ? stack->findBundle(classID) : nullptr;
    VXCoreStackMaskGroup* group = bundle ? bundle->maskGroup() : nullptr;
    if (!group) return QStringLiteral("none");
    const auto settings = group->maskSettings();
    QStringList parts{QStringLiteral("mask")};
    if (settings && settings->inverted) parts << QStringLiteral("inverted");
    if (settings && settings->luminosity) parts << QStringLiteral("luminosity");
    if (settings && !settings->gradients.empty()) parts << QStringLiteral("gradient");
    return parts.join(' ');
}

bool PCPlugin::grabComposed(const QString& path, bool original) const {
    VXCoreViewController* view = host() ? host()->viewController() : nullptr;
    if (!view) return false;
    const QImage image = original ? view->composedOriginal() : view->composedImage();
    return !image.isNull() && image.save(path, "PNG");
}

QString PCPlugin::displayMode() const {
    // What the preview draws.
    VXCoreViewController* view = host() ? host()->viewController() : nullptr;
    if (!view) return QString();
    const uint32_t code = view->displayMode();
    QString text;
    // The mode is a four-character code with its first character in the highest byte: 0x41424344
    // reads "ABCD". zoomStop packs its stops in the same order.
    for (int shift = 24; shift >= 0; shift -= 8)
        text += QChar(char((code >> shift) & 0xff));
    return text;
}

// Goes straight to the view's clippingKey rather than through key events, so focus and shortcuts
// play no part. `modifiers` is a list such as "shift+alt"; words it does not know are ignored.
bool PCPlugin::previewKey(const QString& key, const QString& modifiers, bool press, bool autoRepeat) {
    Qt::KeyboardModifiers mods;
    for (const QString& m : modifiers.split('+', Qt::SkipEmptyParts)) {
        if (m == QLatin1String("shift")) mods |= Qt::ShiftModifier;
        if (m == QLatin1String("ctrl")) mods |= Qt::ControlModifier;
        if (m == QLatin1String("alt")) mods |= Qt::AltModifier;
    }
    // Only the first key of the sequence counts, and text that does not parse gives 0. Modifiers
    // belong in `modifiers`, since any written in `key` would be combined into the code.
    const int code = QKeySequence::fromString(key).isEmpty() ? 0 : QKeySequence::fromString(key)[0];
    return mController->moduleView()->clippingKey(code, mods, autoRepeat, press);
}

double PCPlugin::zoomStop(const QString& stop) {
    // Exactly four characters fill the 32 bits; "ABCD" becomes 0x41424344. Any other length
    // returns -1 before the zoom is touched.
    if (stop.size() != 4) return -1;
    const QByteArray b = stop.toLatin1();
    // The uchar casts keep Latin-1 characters above 127 from being sign-extended into the other
    // bytes.
    const uint32_t code = (uint32_t(uchar(b[0])) << 24) | (uint32_t(uchar(b[1])) << 16) |
                          (uint32_t(uchar(b[2])) << 8) | uint32_t(uchar(b[3]));
    mController->moduleView()->setPreviewZoom(code);
    VXCoreViewController* view = host() ? host()->viewController() : nullptr;
    return view ? view->magnification() : -1;
}

double PCPlugin::viewMagnification() const {
    VXCoreViewController* view = host() ? host()->viewController() : nullptr;
    return view ? view->magnification() : -1;
}

int PCPlugin::pickLayerBlendMode(int mode) {
    // The strip's blend-mode menu: opened, the mode hovered and chosen.
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    VXCoreStackPaneLayerButtonsWidget* strip = panel ? panel->buttons() : nullptr;
    if (!strip || !strip->blendingOptionsButton()->isEnabled()) return -1;
    TessolBlendModeMenu* menu = strip->blendModeMenu();
    // Sent before the actions are read, so that anything the menu updates on opening is already in
    // place.
    emit menu->aboutToShow();
    QAction* chosen = nullptr;
    for (QAction* a : menu->actions())
        if (a->data().isValid() && a->data().toInt() == mode) chosen = a;
    if (!chosen) return -1;
    // The hover comes before the trigger, as it would with a mouse, so hover handling has run by
    // the time the choice arrives.
    emit menu->hovered(chosen);
    chosen->trigger();
    // Asked for after the choice, so the result is the mode the target layer's pane now holds and
    // not an echo of `mode`.
    VXCoreStackPaneLayer* pane = panel->layerCtrlr()->targetLayerPane();
    return pane ? pane->blendMode() : -1;
}

// The first half of pickLayerBlendMode: the mode is hovered but not chosen, so the state in
// between can be looked at. dismissLayerBlendMenu sends the signal for leaving without a choice.
bool PCPlugin::hoverLayerBlendMode(int mode) {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    VXCoreStackPaneLayerButtonsWidget* strip = panel ? panel->buttons() : nullptr;
    if (!strip || !strip->blendingOptionsButton()->isEnabled()) return false;
    TessolBlendModeMenu* menu = strip->blendModeMenu();
    emit menu->aboutToShow();
    for (QAction* a : menu->actions())
        if (a->data().isValid() && a->data().toInt() == mode) {
            emit menu->hovered(a);
            return true;
        }
    return false;
}

bool PCPlugin::dismissLayerBlendMenu() {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    VXCoreStackPaneLayerButtonsWidget* strip = panel ? panel->buttons() : nullptr;
    if (!strip) return false;
    emit strip->blendModeMenu()->blendModeMenuDismissed();
    return true;
}

// Sends only the press or only the release, so the caller can look at what shows while the label
// is held. A call with true needs a later one with false to end the hold.
bool PCPlugin::holdLayerOpacityLabel(bool down) {
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    VXCoreStackPaneLayerOptionsWidget* options = panel ? panel->options() : nullptr;
    TessolLabel* label = options ? options->opacitySlider()->label() : nullptr;
    if (!label || !label->isVisible() || !options->isEnabled()) return false;
    const QPoint at(label->width() / 2, label->height() / 2);
    // In Qt, buttons() holds the state after the event, so a release lists no button while
    // button() still names the left one.
    QMouseEvent event(down ? QEvent::MouseButtonPress : QEvent::MouseButtonRelease, at,
                      label->mapToGlobal(at), Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(label, &event);
    return true;
}

bool PCPlugin::renameLayerRow(int row, const QString& name) {
    TessolPane* wrapper = layerWrapperAt(mController->moduleView()->layersPanel(), row);
    QLineEdit* edit = wrapper ? wrapper->nameEdit() : nullptr;
    if (!edit || !edit->isVisible()) return false;
    // The double click is sent to the wrapper, with the point mapped from the name field, because
    // the pane is what starts the editing.
    clickWidget(wrapper, edit->mapTo(wrapper, QPoint(edit->width() / 4, edit->height() / 2)), true);
    // Still read-only means the double click did not start an edit, as for a layer that cannot be
    // renamed; setting the text would then bypass the interface.
    if (edit->isReadOnly()) return false;
    edit->setText(name);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // Return commits the name; without it the new text would only stand in the field.
    QApplication::sendEvent(edit, &enter);
    return true;
}

bool PCPlugin::dragLayerRow(int from, int to) {
    // A press on the pane's header, a move and the release over the pane
    // at `to`: below its middle when going down, above it going up.
    PCViewLayers* panel = mController->moduleView()->layersPanel();
    TessolPane* source = layerWrapperAt(panel, from);
    TessolPane* target = layerWrapperAt(panel, to);
    if (!source || !target || from == to || !source->isVisible() || !target->isVisible()) return false;
    QWidget* header = source->headerWidget();
    const QPoint start = header->mapTo(source, QPoint(header->width() - 40, header->height() / 2));
    // Two pixels inside the target's far edge: with a pane 40 high, y is 38 going down and 2 going
    // up. That is clearly past the middle in the direction of the drag.
    const int y = to > from ? target->height() - 2 : 2;
    // The widget that got the press receives the rest of a drag in Qt, so the end point is
    // expressed in the source's coordinates, where it may lie outside its bounds.
    const QPoint end = source->mapFromGlobal(target->mapToGlobal(QPoint(target->width() / 2, y)));
    QMouseEvent press(QEvent::MouseButtonPress, start, source->mapToGlobal(start), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(source, &press);
    // A move has no button of its own, but the held left button must be in buttons(), or it would
    // not count as a drag.
    QMouseEvent move(QEvent::MouseMove, end, source->mapToGlobal(end), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(source, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, end, source->mapToGlobal(end), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(source, &release);
    return true;
}

QString PCPlugin::canvasState() const {
    PCStackDocCtrlr* doc = mController->stackDocCtrlr();
    if (!doc) return QString();
    const QSize size = doc->canvasSize();
    QString out = QStringLiteral("%1 x %2").arg(size.width()).arg(size.height());
    // Appends each layer's origin until layerAtIndex returns null: "6000 x 4000 0,0 120,-40" is a
    // canvas with two layers.
    for (int32_t i = 0; VXCoreStackLayer* layer = doc->layerAtIndex(i); ++i)
        out += QStringLiteral(" %1,%2").arg(layer->originX()).arg(layer->originY());
    return out;
}

int PCPlugin::changeCanvasSize(int width, int height, double resolution, int unit) {
    return mController->changeCanvasSize(QSize(width, height), resolution, unit);
}

// The keyboard's way into the window: the window's shortcuts get the key
// unless the focus widget claims it, as the test library's key clicks do.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

// Returns "shortcut" if a shortcut took the key, otherwise the class name of the widget that was
// sent it. An empty string means no window or a text that does not parse.
QString PCPlugin::pressKey(const QString& portableText) {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    const QKeySequence sequence = QKeySequence::fromString(portableText, QKeySequence::PortableText);
    if (!window || sequence.isEmpty()) return QString();
    // The shortcuts of a window apply while it is the active one.
    QApplication::setActiveWindow(window);
    // One code holds both the key and its modifiers, which the two masks separate: "Ctrl+Z" gives
    // Key_Z and ControlModifier. Only the first combination of a sequence is pressed.
    const int combined = sequence[0];
    const int key = combined & ~int(Qt::KeyboardModifierMask);
    const auto modifiers = Qt::KeyboardModifiers(combined & int(Qt::KeyboardModifierMask));
    QString text;
    // Keys below Key_Escape are character codes, so they can serve as typed text; function and
    // arrow keys lie above it and carry none. With Ctrl, Alt or Meta held no text is sent either.
    if (!(modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) && key < Qt::Key_Escape)
        text = QString(QChar(key)).toLower();
    QWidget* focus = window->focusWidget() ? window->focusWidget() : window;
    // When a shortcut takes the key, no press or release follows, just as with a real keyboard.
    if (qt_sendShortcutOverrideEvent(focus, 0, key, modifiers, text, false, 1))
        return QStringLiteral("shortcut");
    QPointer<QWidget> target(focus);
    // Taken before the press, because handling it may delete the widget; the release is then
    // skipped as well.
    const QString holder = QString::fromLatin1(focus->metaObject()->className());
    QKeyEvent press(QEvent::KeyPress, key, modifiers, text);
    QCoreApplication::sendEvent(target, &press);
    if (target) {
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, text);
        QCoreApplication::sendEvent(target, &release);
    }
    return holder;
}

bool PCPlugin::focusView() {
    QWidget* view = mController->mainWidget();
    if (!view) return false;
    QApplication::setActiveWindow(view->window());
    view->setFocus(Qt::MouseFocusReason);
    // hasFocus() also needs the window to be active, which a platform may not grant at once. Being
    // the window's focus widget is therefore accepted too.
    return view->hasFocus() || view->window()->focusWidget() == view;
}

// Uses the window's own focus widget, not the application's, so the answer does not depend on the
// window being active.
QString PCPlugin::focusClass() const {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    QWidget* focus = window ? window->focusWidget() : nullptr;
    return focus ? QString::fromLatin1(focus->metaObject()->className()) : QString();
}

bool PCPlugin::mainWindowActive() const {
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    return window && QApplication::activeWindow() == window;
}

QStringList PCPlugin::windowShortcuts() const {
    QStringList names;
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    if (!window) return names;
    for (QShortcut* shortcut : window->findChildren<QShortcut*>())
        if (shortcut->objectName().startsWith(QLatin1String("PCShortcut")) && shortcut->isEnabled())
            names << shortcut->objectName();
    // findChildren follows the order of the object tree; sorting gives a list that can be compared
    // directly.
    names.sort();
    return names;
}

QStringList PCPlugin::shortcutCommandNames() const {
    QStringList names;
    if (VXShortcutManager* shortcuts = VXShortcutManager::instance())
        for (const VXShortcutManager::Command& c : shortcuts->commands())
            names << c.text;
    return names;
}

QString PCPlugin::noticeShown() const {
    VXCoreViewController* view = host() ? host()->viewController() : nullptr;
    // Looks over the preview first, then the module's widget, then the main window, and returns
    // the first notice found. Null areas are skipped.
    for (QWidget* area : {static_cast<QWidget*>(view ? view->view() : nullptr), mController->mainWidget(),
                          host() ? host()->mainWindow() : nullptr})
        if (VXNotifyPopup* notice = area ? VXNotifyPopup::shownOver(area) : nullptr) return notice->text();
    return QString();
}
