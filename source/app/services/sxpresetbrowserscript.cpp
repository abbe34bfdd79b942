#include "sxpresetbrowserscript.h"

#include <QImage>

#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserFacade.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

SXPresetBrowserScript::SXPresetBrowserScript(TessolPresetBrowserFacade* facade, std::function<bool()> showTab,
                                             QObject* parent)
    : QObject(parent), mFacade(facade), mShowTab(std::move(showTab)) {}

bool SXPresetBrowserScript::showTab() {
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

int SXPresetBrowserScript::previewCount() const {
    VXNDModelAdapter* adapter = mFacade && mFacade->browser() ? mFacade->browser()->adapter() : nullptr;
    return adapter ? adapter->previewCount() : 0;
}

bool SXPresetBrowserScript::savePreview(const QString& nameOrId, const QString& path) const {
    VXNDModelAdapter* adapter = mFacade && mFacade->browser() ? mFacade->browser()->adapter() : nullptr;
    const QImage preview = adapter ? adapter->previewOf(resolve(nameOrId)) : QImage();
    return !preview.isNull() && preview.save(path);
}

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
    const QString id = nameOrId.isEmpty() ? mFacade->selectedPresetId() : resolve(nameOrId);
    return mFacade->applyPreset(id);
}

QStringList SXPresetBrowserScript::menuEntries() const {
    QStringList out;
    if (mFacade)
        for (const TessolPresetBrowserFacade::MenuEntry& entry : mFacade->menuEntries())
            out << entry.id;
    return out;
}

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
    return mFacade ? mFacade->viewMode() : -1;
}

bool SXPresetBrowserScript::supportsThumbnails() const {
    return mFacade && mFacade->doesBrowserSupportThumbs();
}

#include "moc_sxpresetbrowserscript.cpp"
