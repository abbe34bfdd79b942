/*
 * Builds the browse menus, registers their items by number and sets them from the current state.
 * For File, Edit, Album and Help the path is the same: a build method creates items and ties them
 * to commands, a state method gathers answers from the controller, plug-in and services, and an
 * apply method turns these into enabled, checked, text and tooltip values. Opening a menu runs its
 * refresh; installing refreshes them together over one shared look at the selection. Menus must be
 * built before they are installed, and removing them empties the maps, after which refreshes do
 * nothing.
 */
#include "brmenuview.h"
#include "brtetheredshootingpane.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSet>

#include <algorithm>

#include "brmenucontroller.h"
#include "brmodeladaptor.h"
#include "brndmenucontext.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXNDMenuProvider.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolModuleButton.h"

namespace {

QString mt(const char* source) {
    return VXMenuText::text(source);
}

QString own(const char* source) {
    // The translation context is named by hand because a free function has no tr() of its own.
    return QCoreApplication::translate("BRMenuView", source);
}

// The dynamic property a tool button may carry its key sequence in when it
// has no shortcut of its own.
constexpr const char* kToolButtonKeySequenceProperty = "keySequence";

const SXHostConfig* hostConfig() {
    return SXHostConfig::sharedInstance();
}

bool isResize() {
    const SXHostConfig* c = hostConfig();
    // Without a host configuration the answer is false, so callers need no null check of their
    // own.
    return c && c->isResizeProduct();
}

bool isSuite() {
    const SXHostConfig* c = hostConfig();
    return c && c->isSuiteProduct();
}

// One warning per identifier: a refresh that runs often must not flood the
// log with the same line.
void warnUnknownId(const char* what, int32_t id) {
    // Kept for the whole run and shared by all views, so menus built again later do not repeat the
    // warnings.
    static QSet<QString> warned;
    // The kind is part of the key: "submenu:7" and "menu item:7" each get their one line.
    const QString key = QStringLiteral("%1:%2").arg(QLatin1String(what)).arg(id);
    if (warned.contains(key)) return;
    warned.insert(key);
    VXLogWithParams(kVXLogInfo, "BRMenuView", 0, "No %s is registered under the identifier %d", what,
                    int(id));
}

} // namespace

// =====================================================================================
// Construction and the maps
// =====================================================================================

BRMenuView::BRMenuView(BRController* controller)
    : QObject(nullptr), mBrowseController(controller), mPlugin(BRPlugin::existingInstance()) {}

BRMenuView::~BRMenuView() = default;

// For numbers that should exist: a missing one is logged once and gives null. Code that deals with
// items a product may leave out asks the map with contains() first.
QMenu* BRMenuView::menu(int32_t id) const {
    QMenu* m = mMenus.value(id);
    if (!m) warnUnknownId("menu", id);
    return m;
}

QMenu* BRMenuView::subMenu(int32_t id) const {
    QMenu* m = mSubMenus.value(id);
    if (!m) warnUnknownId("submenu", id);
    return m;
}

QAction* BRMenuView::action(int32_t id) const {
    QAction* a = mActions.value(id);
    if (!a) warnUnknownId("menu item", id);
    return a;
}

// Searches by value, so the cost grows with the number of items. An action that was never
// registered gives -1, which no lookup by number should be fed with.
int32_t BRMenuView::idOfAction(const QAction* a) const {
    for (auto it = mActions.cbegin(); it != mActions.cend(); ++it)
        if (it.value() == a) return it.key();
    return -1;
}

QMenu* BRMenuView::newMenu(int32_t id, const QString& title) {
    // Created without a parent, so the view has to delete it; removeMenus does. The number must be
    // unused, since inserting replaces an older entry and that menu would then be out of reach.
    auto* m = new QMenu(title);
    m->setObjectName(QStringLiteral("BRMenu%1").arg(id));
    // An item that is off says why in its tooltip.
    m->setToolTipsVisible(true);
    mMenus.insert(id, m);
    return m;
}

QMenu* BRMenuView::newSubMenu(QMenu* parent, int32_t id, const QString& title) {
    auto* m = new QMenu(title, parent);
    m->setObjectName(QStringLiteral("BRSubMenu%1").arg(id));
    parent->addMenu(m);
    mSubMenus.insert(id, m);
    // Registered twice under one number: as a submenu, and by its action as an item. That is why
    // setEnabled with a submenu's number turns the whole submenu on or off.
    mActions.insert(id, m->menuAction());
    return m;
}

QAction* BRMenuView::addItem(QMenu* m, int32_t id, const QString& text, const QKeySequence& keys) {
    QAction* a = m->addAction(text);
    // An empty sequence leaves the item without a key for now; buildMenus later hands the
    // registered items to the shortcut manager, which may give it one.
    a->setShortcut(keys);
    mActions.insert(id, a);
    return a;
}

int32_t BRMenuView::nextDynamicId() {
    // Numbers rise with each call. They must stay between 600 and kLastDynamicId, the range in
    // which applyFileMenu looks for the "Edit in" items.
    return ++mNextDynamicId;
}

void BRMenuView::connectCommand(QAction* a, BRMenuCommand command, bool queued) {
    // The name is only for reading back, as in menuTable; the handler below works with the enum
    // value.
    a->setProperty("brCommand", QString::fromLatin1(BRMenuCommands::name(command)));
    // The connection below is bound to the action, not to the view, so it does not end when the
    // view goes. The weak pointer turns a late trigger into nothing.
    QPointer<BRMenuView> self(this);
    auto run = [self, a, command](bool checked) {
        if (!self) return;
        BRMenuCommandContext context{self.data(), a, checked};
        BRMenuCommands::run(command, context);
    };
    // A queued handler runs when control is back in the event loop, after the menu has closed.
    // Otherwise it runs directly inside the trigger.
    connect(a, &QAction::triggered, a, run, queued ? Qt::QueuedConnection : Qt::AutoConnection);
}

bool BRMenuView::menusBuiltFor(const char* refresh) const {
    // The menu map doubles as the built flag: it fills during buildMenus and is emptied by
    // removeMenus.
    if (!mMenus.isEmpty()) return true;
    static QSet<QByteArray> warned;
    // The name is compared by content, so update and apply methods that pass the same text share
    // one warning.
    if (!warned.contains(refresh)) {
        warned.insert(refresh);
        VXLogWithParams(kVXLogInfo, "BRMenuView", 0, "%s: the browse menus are not built; nothing to refresh",
                        refresh);
    }
    return false;
}

void BRMenuView::setEnabled(int32_t id, bool on) {
    // Goes through action(), so an unknown number logs once and changes nothing. The other setters
    // below work the same way.
    if (QAction* a = action(id)) a->setEnabled(on);
}

void BRMenuView::setChecked(int32_t id, bool on) {
    if (QAction* a = action(id)) a->setChecked(on);
}

void BRMenuView::setToolTip(int32_t id, const QString& why) {
    // An empty text clears the reason that an earlier refresh may have left on the item.
    if (QAction* a = action(id)) a->setToolTip(why);
}

void BRMenuView::setText(int32_t id, const QString& text) {
    if (QAction* a = action(id)) a->setText(text);
}

void BRMenuView::setVisible(int32_t id, bool on) {
    if (QAction* a = action(id)) a->setVisible(on);
}

// =====================================================================================
// Building, installing, removing
// =====================================================================================

VXResult BRMenuView::buildMenus() {
    mRemoved = false;
    // The user's keys come from the shortcut set the settings name; the
    // first menus built in a run load it.
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    if (!shortcuts->isInitialized())
        shortcuts->initialize(SXSettings::sharedInstance(), VXShortcutManager::defaultFolder());
    // The codes are OR-ed and a failing menu does not stop the next one. No error means that every
    // step succeeded; any other value may be a mix of several codes and should not be compared
    // with a single one.
    VXResult result = kVXNoErr;
    result |= buildFileMenu();
    result |= buildEditMenu();
    result |= buildPhotoMenu();
    result |= buildViewMenu();
    result |= buildAlbumMenu();
    result |= buildPluginServiceMenu();
    // Left out where the service is not available, so refreshAll and applyNimbrelMenu look for
    // this menu before they touch it.
    if (BRMenuQueries::nimbrelAvailable()) result |= buildNimbrelMenu();
    result |= buildWindowMenu();
    result |= buildHelpMenu();
    // Items bound to an identifier keep it; the others follow the user's
    // keys by their text.
    QList<QObject*> all;
    all.reserve(mActions.size());
    for (QAction* a : std::as_const(mActions))
        all.append(a);
    // Has to come after the last build step: items registered later would not be in the list and
    // would miss the user's keys.
    shortcuts->attachShortcutKeys(all);
    return result;
}

VXResult BRMenuView::removeMenus() {
    // Submenus go first. They are children of their menus, so deleting the menus first would
    // delete them too and leave this map with dangling pointers to delete again.
    for (QMenu* m : std::as_const(mSubMenus)) {
        m->clear();
        delete m;
    }
    mSubMenus.clear();
    for (QMenu* m : std::as_const(mMenus)) {
        m->clear();
        delete m;
    }
    mMenus.clear();
    // Every registered item belonged to one of them.
    mActions.clear();
    mViewSizeAnchor = nullptr;
    mRemoved = true;
    return kVXNoErr;
}

// Runs at every activation, so it must stand repetition. The camera signal is connected as a
// unique connection: after five visits there is still one connection, and one camera change still
// causes one refresh.
VXResult BRMenuView::installMenus() {
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    // Having no host or no built menus is not an error; there is just nothing to put in.
    if (!host || mMenus.isEmpty()) return kVXNoErr;
    // The menus enter the bar in the order of their numbers, not in the order they were built.
    for (QMenu* m : std::as_const(mMenus))
        host->addMenu(m);
    // The items answer their keys while their menus are closed: they start
    // each visit from the state of now (the undo stack is empty after every
    // visit elsewhere; Remove From Album must not share the Delete key with
    // Delete outside an album).
    refreshAll();
    // Fire (and its key) follows the tethered camera coming and going.
    if (BRTetheredShootingPane* pane = mBrowseController->tetheredShootingPane())
        connect(pane, &BRTetheredShootingPane::cameraConnectionChanged, this, &BRMenuView::updateFileMenu,
                Qt::UniqueConnection);
    return kVXNoErr;
}

void BRMenuView::selectionSummary(BRController::SelectionSummary& summary) {
    if (!mBrowseController) {
        summary = BRController::SelectionSummary();
        return;
    }
    // Valid only while refreshAll is running. A refresh of a single menu finds the cache empty and
    // asks the controller anew.
    if (mSelectionCache.valid) {
        summary = mSelectionCache.summary;
        return;
    }
    mBrowseController->selectionInfo(summary);
}

QList<VXExploreKey> BRMenuView::selectedKeys() {
    if (!mBrowseController) return {};
    if (mSelectionCache.valid) {
        // The keys are fetched when the first menu asks for them, then reused by the others in the
        // same pass: the Edit menu pays, the Help menu gets them for nothing.
        if (!mSelectionCache.keysValid) {
            mSelectionCache.keys = mBrowseController->selectedKeys(true);
            mSelectionCache.keysValid = true;
        }
        return mSelectionCache.keys;
    }
    return mBrowseController->selectedKeys(true);
}

void BRMenuView::refreshAll() {
    // One look at the selection for all of them.
    mSelectionCache = SelectionCache();
    // Without a controller the cache stays invalid, and the two getters above answer with an empty
    // selection.
    if (mBrowseController) {
        mBrowseController->selectionInfo(mSelectionCache.summary);
        mSelectionCache.valid = true;
    }
    updateFileMenu();
    updateEditMenu();
    updateAlbumMenu();
    updatePhotoMenu();
    if (mMenus.contains(kMenuNimbrel)) updateNimbrelMenu();
    updateViewMenu();
    updateWindowMenu();
    updateHelpMenu();
    // Dropped at once, because a menu opened later must see the selection of that moment and not
    // the one found here.
    mSelectionCache = SelectionCache();
}

VXResult BRMenuView::uninstallMenus() {
    sizeItemCheck();
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    if (!host) return kVXNoErr;
    // Only taken out of the bar: the menus and their items stay alive in the maps, so the next
    // installation uses the same objects.
    for (QMenu* m : std::as_const(mMenus))
        host->removeMenu(m);
    return kVXNoErr;
}

// =====================================================================================
// File
// =====================================================================================

VXResult BRMenuView::buildFileMenu() {
    // May be null. Items that depend on the product are then left out and the general ones are
    // still built, which is why applyFileMenu tests for many items before setting them.
    const SXHostConfig* c = hostConfig();
    QMenu* m = newMenu(kMenuFile, mt(VXMenuText::kFileMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateFileMenu);
    const bool suite = isSuite();
    if (c && c->supportsNewCanvas()) {
        connectCommand(
            addItem(m, kFileNewCanvas, mt(VXMenuText::kFileMenuNewCanvas), VXKeySequence::kNewCanvas),
            BRMenuCommand::NewCanvas);
    }
    // Where New Canvas is missing this separator comes first, and further down two may meet. QMenu
    // hides leading and doubled separators by default, so no case needs its own handling.
    m->addSeparator();
    connectCommand(
        addItem(m, kFileBrowseFolder, mt(VXMenuText::kFileMenuBrowseFolder), VXKeySequence::kBrowseFolder),
        BRMenuCommand::BrowseFolder);
    connectCommand(addItem(m, kFileBrowseHome, mt(VXMenuText::kFileMenuBrowseHome), {}),
                   BRMenuCommand::BrowseHome);
    connectCommand(addItem(m, kFileBrowseDesktop, mt(VXMenuText::kFileMenuBrowseDesktop), {}),
                   BRMenuCommand::BrowseDesktop);
    m->addSeparator();
    if (c && c->supportsDeviceImport()) {
        connectCommand(addItem(m, kFileImportFromDevice, mt(VXMenuText::kFileMenuImportFromDevice), {}),
                       BRMenuCommand::ImportFromDevice);
        m->addSeparator();
    }
    connectCommand(addItem(m, kFileAddCatalogedFolder, mt(VXMenuText::kFileMenuAddCatalogedFolder), {}),
                   BRMenuCommand::AddCatalogedFolder);
    connectCommand(addItem(m, kFileCopyToMyCatalogs, mt(VXMenuText::kFileMenuCopyToMyCatalogs), {}),
                   BRMenuCommand::CopyToMyCatalogs);
    connectCommand(addItem(m, kFileRemoveCatalogedFolder, mt(VXMenuText::kFileMenuRemoveCatalogedFolder), {}),
                   BRMenuCommand::RemoveCatalogedFolder);
    connectCommand(addItem(m, kFileManageExtras, mt(VXMenuText::kFileMenuManageExtras), {}),
                   BRMenuCommand::ManageExtras);
    QAction* quick =
        addItem(m, kFileQuickExport, mt(VXMenuText::kFileMenuQuickExport), VXKeySequence::kQuickExport);
    // A new action is enabled, and its key could fire before any refresh has looked at the
    // selection.
    quick->setEnabled(false);
    connectCommand(quick, BRMenuCommand::QuickExport);
    // Find similar is offered by the products that have it (the suite).
    if (c && c->hasSortelle()) {
        connectCommand(addItem(m, kFileSortelle, mt(VXMenuText::kFileMenuSortelle), {}),
                       BRMenuCommand::Sortelle);
    }
    m->addSeparator();
    addEditInActions(m);
    // Layers are offered by the suite and three single products; applyFileMenu turns the item on
    // once more than one photo is selected in the grid.
    if (c && (suite || c->isHDRProduct() || c->isNoiseProduct() || c->isEffectsProduct())) {
        QAction* layers = addItem(m, kFileOpenAsLayers, mt(VXMenuText::kFileMenuOpenAsLayers), {});
        layers->setEnabled(false);
        connectCommand(layers, BRMenuCommand::OpenAsLayers);
    }
    if (c && c->supportsEditSinglePhoto()) {
        connectCommand(addItem(m, kFileSinglePhoto,
                               mt(isResize() ? VXMenuText::kFileMenuResizeSinglePhoto
                                             : VXMenuText::kFileMenuEditSinglePhoto),
                               {}),
                       BRMenuCommand::EditSinglePhoto);
    }
    if (suite) {
        connectCommand(addItem(m, kFileFireCamera, mt(VXMenuText::kFileMenuFireCamera),
                               VXKeySequence::kFireCameraWinPlatform),
                       BRMenuCommand::FireCamera);
    }
    m->addSeparator();
    addSendToActions(m);
    m->addSeparator();
    QAction* group = addItem(m, kFileGroupRawPlusJpg, mt(VXMenuText::kFileMenuGroupRAWPlusJPG), {});
    // Checkable only; the check mark itself is set from the settings by applyFileMenu at each
    // refresh.
    group->setCheckable(true);
    connectCommand(group, BRMenuCommand::GroupRawPlusJpg);
    m->addSeparator();
    if (suite) {
        QAction* pano = addItem(m, kFileCreatePanorama, mt(VXMenuText::kFileMenuCreatePanorama), {});
        pano->setEnabled(false);
        connectCommand(pano, BRMenuCommand::CreatePanorama);
        connectCommand(addItem(m, kFileCreateHDR, mt(VXMenuText::kFileMenuCreateHDR), {}),
                       BRMenuCommand::CreateHDR);
        connectCommand(addItem(m, kFileCreateFocusStack, mt(VXMenuText::kFileMenuCreateFocusStack), {}),
                       BRMenuCommand::CreateFocusStack);
        connectCommand(addItem(m, kFileTimelapse, mt(VXMenuText::kFileMenuTimelapse), {}),
                       BRMenuCommand::Timelapse);
        m->addSeparator();
    }
    // Being true also proves that c is not null, which the calls through c inside the block rely
    // on.
    const bool exportOn = c && c->hasExport();
    if (exportOn) {
        connectCommand(
            addItem(m, kFileExport, own("Export..."), QKeySequence(int(Qt::SHIFT) | int(Qt::Key_E))),
            BRMenuCommand::Export);
        if (c->supportsExportWithPreset()) {
            QMenu* presets = newSubMenu(m, kSubMenuExportWithPreset, own("Export with Preset"));
            // The submenu has a refresh of its own, since its entries are read when it opens and
            // not when the File menu does.
            connect(presets, &QMenu::aboutToShow, this, &BRMenuView::updateExportWithPresetMenu);
            // Only the name is set, without connectCommand: opening a submenu runs nothing, and
            // each preset gets its own handler in updateExportWithPresetMenu.
            presets->menuAction()->setProperty(
                "brCommand", QString::fromLatin1(BRMenuCommands::name(BRMenuCommand::ExportWithPreset)));
        }
        connectCommand(addItem(m, kFileExportWithPrevious, own("Export with Previous"), {}),
                       BRMenuCommand::ExportWithPrevious);
        m->addSeparator();
    }
    if (c && c->supportsPrint()) {
        connectCommand(addItem(m, kFilePrint, mt(VXMenuText::kFileMenuPrint), VXKeySequence::kPrint),
                       BRMenuCommand::Print);
        m->addSeparator();
    }
    m->addSeparator();
    connectCommand(addItem(m, kFileRestoreData, mt(VXMenuText::kFileMenuRestoreData), {}),
                   BRMenuCommand::RestoreData);
    connectCommand(addItem(m, kFileBackupData, mt(VXMenuText::kFileMenuBackupData), {}),
                   BRMenuCommand::BackupData);
    connectCommand(addItem(m, kFileExit, mt(VXMenuText::kFileMenuExit), VXKeySequence::kExit),
                   BRMenuCommand::Exit);
    return kVXNoErr;
}

// Adds one item for each module button of two plug-ins. An item stands in for its button: it
// borrows the button's text and key and clicks it when triggered.
void BRMenuView::addEditInActions(QMenu* m) {
    SXPluginMgr* mgr = SXPluginMgr::instance();
    if (!mgr) return;
    QList<SXPlugin*> plugins = mgr->plugins();
    // Sorts a local copy, so the manager's own order is left alone. The buttons within one plug-in
    // keep the order in which it lists them.
    std::sort(plugins.begin(), plugins.end(), [](SXPlugin* a, SXPlugin* b) {
        return a->pluginInfo()->displayName() < b->pluginInfo()->displayName();
    });
    const QString process = VXQtStringFromCF(kVXKMFPluginIDProcess);
    const QString resize = VXQtStringFromCF(kVXKMFPluginIDGrowix);
    for (SXPlugin* p : std::as_const(plugins)) {
        if (p->pluginID() != process && p->pluginID() != resize) continue;
        for (TessolModuleButton* button : p->moduleButtons()) {
            if (!button) continue;
            QKeySequence keys = button->shortcut();
            // The button's own shortcut wins; the property is read only when there is none, and
            // must hold something that converts to a key sequence.
            if (keys.isEmpty()) {
                const QVariant stored = button->property(kToolButtonKeySequenceProperty);
                if (stored.isValid() && stored.canConvert<QKeySequence>())
                    keys = stored.value<QKeySequence>();
            }
            // Text and key are taken once, at build time; a button renamed afterwards does not
            // change its item.
            QAction* a = addItem(m, nextDynamicId(), own("Edit in %1").arg(button->text()), keys);
            a->setProperty("brCommand", QString::fromLatin1(BRMenuCommands::name(BRMenuCommand::EditIn)));
            // The button belongs to another plug-in and may be gone before the menu is. The item
            // then does nothing.
            QPointer<QAbstractButton> guarded(button);
            connect(a, &QAction::triggered, a, [guarded] {
                if (guarded) guarded->click();
            });
            // Stays off until applyFileMenu finds a selection with at least one supported photo.
            a->setEnabled(false);
        }
    }
}

void BRMenuView::addSendToActions(QMenu* m) {
    // The external editors' items, for photos and videos alike (the menu is
    // built once); each refresh enables them for the selection.
    mSendToActions.clear();
    // The list was emptied just above, so without a controller no actions from an earlier build
    // remain in it.
    if (!mBrowseController) return;
    // These items get no number in mActions, so this list is how applyFileMenu reaches them.
    for (QAction* a : mBrowseController->addSendToActions(m, 0, 0, false))
        mSendToActions << a;
}

// Gathers in one place what applyFileMenu decides from. A missing controller, configuration,
// settings object or service leaves its fields at their defaults instead of stopping the refresh.
BRMenuView::FileState BRMenuView::fileState() {
    FileState st;
    BRController* c = mBrowseController;
    if (c) selectionSummary(st.s);
    const SXHostConfig* hc = hostConfig();
    st.standaloneOrCatalogHost = hc && hc->isStandaloneOrCatalogHost();
    st.hasEnabledExportPresets = BRMenuQueries::hasEnabledExportPresets();
    st.canRemoveCatalogedFolder = BRMenuQueries::canRemoveSelectedCatalogedFolder(c);
    if (VXExploreService* catalog = VXExploreService::sharedInstance()) {
        QList<VXExploreFolder*> roots;
        if (catalog->getRootCatalogedFolders(&roots) == kVXNoErr)
            st.hasRootCatalogedFolders = !roots.isEmpty();
        // The folders are handed over with a reference each, so they are released although only
        // their presence counts. This sits outside the success test, so entries from a failed call
        // are released too.
        for (VXExploreFolder* f : roots)
            if (f) f->Release();
    }
    if (SXSettings* s = SXSettings::sharedInstance()) st.groupRawPlusJpg = s->groupRawPlusJpg();
    st.canCreatePanorama = BRMenuQueries::canCreatePanorama(c);
    st.canCreateHDR = BRMenuQueries::canCreateHDR(c);
    st.canCreateFocusStack = BRMenuQueries::canCreateFocusStack(c);
    st.canCreateTimelapse = BRMenuQueries::canCreateTimelapse(c);
    st.hasTetheredCamera = BRMenuQueries::hasTetheredCamera(c);
    // Backup is held back only when both are true: signed in and a full download under way. Signed
    // in without a download, it is allowed.
    st.backupAllowed = !(BRMenuQueries::nimbrelSignedIn() && BRMenuQueries::nimbrelFullDownloadRunning());
    // Counted from the grid's own selection, not taken from the summary; Open As Layers goes by
    // this number.
    if (c && c->gridLink()) st.gridSelectedPhotoKeys = int32_t(c->gridLink()->selectedPhotoKeys().size());
    // Photos or videos will do: no photos and two videos is enough, provided the controller allows
    // publishing.
    st.canSendTo = c && (st.s.photoCount > 0 || st.s.videoCount > 0) && c->canPublish();
    return st;
}

void BRMenuView::updateFileMenu() {
    if (!menusBuiltFor("updateFileMenu")) return;
    applyFileMenu(fileState());
}

// Decides from the given state and asks only the product questions itself. The built check is
// repeated here because a caller may come with a ready state and not through updateFileMenu.
void BRMenuView::applyFileMenu(const FileState& st) {
    if (!menusBuiltFor("updateFileMenu")) return;
    const auto& s = st.s;
    const bool H = st.standaloneOrCatalogHost;
    // The list holds weak pointers, so an action that has been deleted meanwhile is passed over.
    for (const QPointer<QAction>& a : std::as_const(mSendToActions))
        if (a) {
            a->setEnabled(st.canSendTo);
            a->setToolTip(st.canSendTo ? QString() : tr("Select the photos or videos to send first"));
        }
    // The contains() tests here and below are for items that some products lack; setEnabled alone
    // would log each of them as unknown.
    if (mActions.contains(kFileCreatePanorama)) setEnabled(kFileCreatePanorama, st.canCreatePanorama);
    if (mActions.contains(kFileCreateHDR)) setEnabled(kFileCreateHDR, st.canCreateHDR);
    if (mActions.contains(kFileCreateFocusStack)) setEnabled(kFileCreateFocusStack, st.canCreateFocusStack);
    if (mActions.contains(kFileTimelapse)) setEnabled(kFileTimelapse, st.canCreateTimelapse);
    if (!isResize() && mActions.contains(kFileOpenAsLayers))
        setEnabled(kFileOpenAsLayers, st.gridSelectedPhotoKeys > 1);
    // Quick Export wants exactly one photo and no single container. With two photos selected it
    // goes off, while Export below stays on as long as their previews are valid.
    setEnabled(kFileQuickExport, H && s.photoCount == 1 && !s.singleContainer && s.allPreviewsValid);
    if (mActions.contains(kFileExport))
        setEnabled(kFileExport, H && s.allPreviewsValid && (s.photoCount >= 1 || s.containerCount >= 1));
    if (mSubMenus.contains(kSubMenuExportWithPreset))
        setEnabled(kSubMenuExportWithPreset, H && (s.containerCount > 0 || s.photoCount > 0));
    if (mActions.contains(kFileExportWithPrevious)) {
        // A selected container counts as photos here, so a folder alone is enough to export from.
        const bool photos = s.photoCount >= 1 || s.containerCount >= 1;
        // When several conditions fail, the tooltip names the missing first export before the
        // missing selection, because selecting photos alone would not turn the item on.
        setEnabled(kFileExportWithPrevious, H && st.hasEnabledExportPresets && photos);
        // Off, it says why.
        if (QAction* a = mActions.value(kFileExportWithPrevious))
            a->setToolTip(!st.hasEnabledExportPresets
                              ? tr("Nothing has been exported yet: choose Export... first")
                          : !photos ? tr("Select the photos to export")
                                    : QString());
    }
    if (mActions.contains(kFileSinglePhoto)) setEnabled(kFileSinglePhoto, true);
    if (mActions.contains(kFilePrint)) setEnabled(kFilePrint, BRController::isPrintable(s));
    setEnabled(kFileRemoveCatalogedFolder, st.canRemoveCatalogedFolder);
    // Copying needs something selected and somewhere to put it: without any root cataloged folder
    // the item is off whatever the selection.
    setEnabled(kFileCopyToMyCatalogs, (s.keyPhotoCount > 0 || s.photoCount > 0 || s.containerCount > 0) &&
                                          st.hasRootCatalogedFolders);
    setChecked(kFileGroupRawPlusJpg, st.groupRawPlusJpg);
    // One supported item is enough: three photos of which one is supported still turn the "Edit
    // in" items on.
    const bool editIn = s.photoCount >= 1 && s.supportedCount > 0;
    // Walks the sorted map from 600 up to the last dynamic number. An item given a fixed number
    // inside that range would be switched along with the "Edit in" items.
    for (auto it = mActions.lowerBound(600); it != mActions.end() && it.key() <= kLastDynamicId; ++it)
        it.value()->setEnabled(editIn);
    const SXHostConfig* hc = hostConfig();
    // removeAction takes the item off the menu without deleting it. The entry in mActions
    // therefore stays valid, and repeating this at each refresh has no effect.
    if (hc && hc->isProduct(kVXProductBrowse) && mActions.contains(kFileManageExtras))
        mMenus.value(kMenuFile)->removeAction(mActions.value(kFileManageExtras));
    if (mActions.contains(kFileFireCamera)) setEnabled(kFileFireCamera, st.hasTetheredCamera);
    setEnabled(kFileBackupData, st.backupAllowed);
}

void BRMenuView::updateExportWithPresetMenu() {
    if (!menusBuiltFor("updateExportWithPresetMenu")) return;
    if (!mSubMenus.contains(kSubMenuExportWithPreset)) return;
    const SXHostConfig* hc = hostConfig();
    BRController::SelectionSummary s;
    if (mBrowseController) selectionSummary(s);
    const bool H = hc && hc->isStandaloneOrCatalogHost();
    // The same condition as in applyFileMenu; the two have to change together, or the submenu
    // would switch state between opening File and opening the submenu.
    setEnabled(kSubMenuExportWithPreset, H && (s.containerCount > 0 || s.photoCount > 0));
    // The stored presets, read again on every opening (the export dialog
    // may have added, renamed or removed some).
    QMenu* presets = mSubMenus.value(kSubMenuExportWithPreset);
    if (!presets || !mBrowseController) return;
    // Deletes the entries of the last opening together with their handlers; without it each
    // opening would add the whole list again.
    presets->clear();
    const QList<QPair<QString, QString>> choices = mBrowseController->exportPresetChoices();
    // The entries are bound to the view, so they can outlast the controller; the weak pointer
    // covers a trigger after it has gone.
    QPointer<BRController> controller(mBrowseController);
    for (const auto& choice : choices) {
        QAction* a = presets->addAction(choice.second);
        a->setData(choice.first);
        // Copied for the handler, which runs long after the list of choices has been destroyed.
        const QString id = choice.first;
        connect(a, &QAction::triggered, this, [controller, id] {
            if (controller) controller->exportWithPreset(id);
        });
    }
    // A disabled line stands in for the missing presets, so the open submenu is not blank.
    if (choices.isEmpty()) presets->addAction(own("No Export Presets"))->setEnabled(false);
}

// =====================================================================================
// Edit
// =====================================================================================

VXResult BRMenuView::buildEditMenu() {
    QMenu* m = newMenu(kMenuEdit, mt(VXMenuText::kEditMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateEditMenu);
    VXShortcutManager* shortcuts = VXShortcutManager::instance();
    connectCommand(addItem(m, kEditUndo, mt(VXMenuText::kEditMenuUndo), VXKeySequence::kUndo),
                   BRMenuCommand::Undo);
    connectCommand(addItem(m, kEditRedo, mt(VXMenuText::kEditMenuRedo), VXKeySequence::kRedo),
                   BRMenuCommand::Redo);
    m->addSeparator();
    connectCommand(addItem(m, kEditSelectAll, mt(VXMenuText::kEditMenuSelectAll), VXKeySequence::kSelectAll),
                   BRMenuCommand::SelectAll);
    connectCommand(
        addItem(m, kEditSelectNone, mt(VXMenuText::kEditMenuSelectNone), VXKeySequence::kSelectNone),
        BRMenuCommand::SelectNone);
    connectCommand(addItem(m, kEditDeselect, mt(VXMenuText::kEditMenuDeselect), VXKeySequence::kDeselect),
                   BRMenuCommand::Deselect);
    connectCommand(addItem(m, kEditCopy, mt(VXMenuText::kEditMenuCopy), VXKeySequence::kCopy),
                   BRMenuCommand::Copy);
    connectCommand(addItem(m, kEditPaste, mt(VXMenuText::kEditMenuPaste), VXKeySequence::kPaste),
                   BRMenuCommand::Paste);
    QAction* duplicate = addItem(m, kEditDuplicate, mt(VXMenuText::kEditMenuDuplicate), {});
    connectCommand(duplicate, BRMenuCommand::Duplicate);
    // Bound to a fixed identifier here; the items without one are matched by their text at the end
    // of buildMenus.
    shortcuts->attachShortcutKey(duplicate, Varnel::kShortcutKeyDuplicate);
    // The first text already depends on what is selected now, so the item starts with the wording
    // that a refresh would give it.
    QAction* rename = addItem(m, kEditRename, editState().renameText, {});
    connectCommand(rename, BRMenuCommand::Rename);
    // With a text that changes with the selection, this item could not be found reliably by its
    // text; the identifier stays the same.
    shortcuts->attachShortcutKey(rename, Varnel::kShortcutKeyRename);
    QAction* del = addItem(m, kEditDelete, mt(VXMenuText::kEditMenuDelete), VXKeySequence::kDelete);
    connectCommand(del, BRMenuCommand::Delete);
    shortcuts->attachShortcutKey(del, Varnel::kShortcutKeyDelete);
    connectCommand(addItem(m, kEditAddSubfolder, mt(VXMenuText::kEditMenuAddSubfolder), {}),
                   BRMenuCommand::AddSubfolder);
    QAction* prefs =
        addItem(m, kEditPreferences, mt(VXMenuText::kEditMenuPreferences), VXKeySequence::kPreferences);
    // The role matters on macOS, where Qt moves the item into the application menu.
    prefs->setMenuRole(QAction::PreferencesRole);
    connectCommand(prefs, BRMenuCommand::Preferences);
    m->addSeparator();
    connectCommand(addItem(m, kEditKeyboardShortcuts, mt(VXMenuText::kEditMenuKeyboardShortcuts), {}),
                   BRMenuCommand::KeyboardShortcuts);
    return kVXNoErr;
}

// One kind only gives a precise text, in singular or plural: (1, 0) names a folder, (0, 3) names
// files. A mixed selection such as (2, 1), or an empty one, falls through to the plain "Rename".
QString BRMenuView::renameTextFor(int32_t folders, int32_t files) {
    if (folders > 0 && files == 0)
        return mt(folders == 1 ? VXMenuText::kEditMenuRenameFolder : VXMenuText::kEditMenuRenameFolders);
    if (files > 0 && folders == 0)
        return mt(files == 1 ? VXMenuText::kEditMenuRenameFile : VXMenuText::kEditMenuRenameFiles);
    return mt(VXMenuText::kEditMenuRename);
}

BRMenuView::EditState BRMenuView::editState() {
    EditState st;
    BRController* c = mBrowseController;
    // While the user types in a line edit, keys such as Delete and Copy belong to the text.
    // applyEditMenu turns the matching items off so that they do not take those keys.
    st.lineEditFocus = qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr;
    // The plug-in was looked up when the view was constructed and may be null; undo and redo then
    // stay at their defaults.
    if (mPlugin && mPlugin->undoStack()) {
        st.canUndo = mPlugin->undoStack()->canUndo();
        st.canRedo = mPlugin->undoStack()->canRedo();
        st.undoText = st.canUndo ? mPlugin->undoStack()->undoText() : QString();
        st.redoText = st.canRedo ? mPlugin->undoStack()->redoText() : QString();
    }
    st.clipboardCanPaste = SXUtils::canPasteFromClipboard();
    st.canPaste = c && c->canPaste();
    st.canCopy = c && c->canCopy();
    st.canDelete = c && c->canDelete();
    st.canRename = c && c->canRename();
    st.canAddSubfolder = c && c->canAddSubfolder();
    st.canDeselect = c && c->canDeselect();
    // Detail and compare view leave the count at its default, and applyEditMenu takes a negative
    // count as not known.
    if (c && !c->isDetailView() && !c->isCompareView()) st.shownItemCount = c->gridItemCount();
    int32_t folders = 0;
    int32_t files = 0;
    if (c) {
        const QList<VXExploreKey> keys = selectedKeys();
        st.selectedPathCount = int32_t(keys.size());
        BRModelAdaptor* model = c->browserModel();
        VXExploreService* catalog = VXExploreService::sharedInstance();
        for (const VXExploreKey& key : keys) {
            // Without a model nothing is recognised as a container, so each key counts as a file.
            const bool container = model && model->isContainer(key);
            (container ? folders : files) += 1;
        }
        // Only a Copy that could be enabled asks where the photos are. In a
        // folder shown without its subfolders every photo lies in that
        // folder: one question answers for all of them.
        bool perPhoto = st.canCopy && !st.lineEditFocus && model && catalog && !keys.isEmpty();
        BRViewLocation* location = c->viewLocation();
        // The shortcut needs a folder view whose location has a valid key. In an album, for
        // example, the photos may come from many folders and each has to be asked.
        if (perPhoto && c->currentViewStrategyType() == kBRViewStrategyFolder && location &&
            location->key().isValid()) {
            VXQtPath folder;
            // If the folder's path cannot be found, perPhoto stays true and the loop below answers
            // photo by photo.
            if (catalog->pathForKey(location->key(), &folder) == kVXNoErr && !folder.isEmpty()) {
                st.anyPathInExtras = model->isExtrasPath(folder);
                // A folder inside the extras settles the matter, and so does one outside them
                // without subfolders. Only a folder outside them with subfolders shown goes on to
                // the loop, as single photos may still lie in an extras folder below it.
                perPhoto = !st.anyPathInExtras && c->showSubfolders();
            }
        }
        if (perPhoto) {
            for (const VXExploreKey& key : keys) {
                VXQtPath path;
                // One photo in the extras is enough to turn Copy off, so the search ends at the
                // first. A photo whose path cannot be found does not count as one.
                if (catalog->pathForKey(key, &path) == kVXNoErr && model->isExtrasPath(path)) {
                    st.anyPathInExtras = true;
                    break;
                }
            }
        }
        if (keys.size() == 1) st.singleLocationIsVersion = keys.first().itemType() == kVXExploreItemVersion;
    }
    // Outside the controller block on purpose of order: without a controller both counts are 0 and
    // the text is the plain "Rename".
    st.renameText = renameTextFor(folders, files);
    return st;
}

void BRMenuView::updateEditMenu() {
    if (!menusBuiltFor("updateEditMenu")) return;
    applyEditMenu(editState());
}

void BRMenuView::applyEditMenu(const EditState& st) {
    if (!menusBuiltFor("updateEditMenu")) return;
    const bool F = st.lineEditFocus;
    const bool any = st.selectedPathCount > 0;
    setEnabled(kEditUndo, st.canUndo);
    setEnabled(kEditRedo, st.canRedo);
    // The items name the step they take where the step has a text
    // ("Undo Edit Metadata").
    setText(kEditUndo, VXMenuText::withStep(VXMenuText::kEditMenuUndo, st.undoText));
    setText(kEditRedo, VXMenuText::withStep(VXMenuText::kEditMenuRedo, st.redoText));
    // Needs both sides: something on the clipboard that can be pasted, and a current place that
    // accepts it.
    setEnabled(kEditPaste, st.clipboardCanPaste && st.canPaste && !F);
    // Recomputed on every refresh: a Copy once disabled must come back when
    // the selection allows it again.
    // Items that would change nothing are off and say why.
    const bool copy = any && !st.anyPathInExtras && st.canCopy && !F;
    setEnabled(kEditCopy, copy);
    // A reason is given only for an empty selection. While a line edit has the focus, or when the
    // selection itself cannot be copied, the item is off with no tooltip.
    setToolTip(kEditCopy, copy || F ? QString() : !any ? tr("Select the photos to copy") : QString());
    // With 40 items shown and 39 selected this is false; in an empty folder 0 of 0 makes it true,
    // hence the separate tooltip below. A negative count means not known, and Select All then
    // stays available.
    const bool allSelected = st.shownItemCount >= 0 && st.selectedPathCount >= st.shownItemCount;
    setEnabled(kEditSelectAll, !F && !allSelected);
    setToolTip(kEditSelectAll, F || !allSelected        ? QString()
                               : st.shownItemCount == 0 ? tr("There is nothing here to select")
                                                        : tr("Everything here is selected already"));
    setEnabled(kEditSelectNone, any);
    setToolTip(kEditSelectNone, any ? QString() : tr("Nothing is selected"));
    setEnabled(kEditDeselect, st.canDeselect && !F);
    setEnabled(kEditDelete, any && st.canDelete && !F);
    // An empty text would leave the item without a label, so the previous one is kept.
    if (!st.renameText.isEmpty()) setText(kEditRename, st.renameText);
    setEnabled(kEditRename, any && st.canRename && !F);
    setEnabled(kEditAddSubfolder, st.canAddSubfolder && !F);
    // Duplicate needs a place that accepts new items, as Paste does, but nothing on the clipboard.
    // A selection that is just one version is turned down.
    setEnabled(kEditDuplicate, any && st.canPaste && !F && !st.singleLocationIsVersion);
}

// =====================================================================================
// Album and cloud sync
// =====================================================================================

VXResult BRMenuView::buildAlbumMenu() {
    QMenu* m = newMenu(kMenuAlbum, mt(VXMenuText::kAlbumMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateAlbumMenu);
    connectCommand(addItem(m, kAlbumCreate, mt(VXMenuText::kAlbumMenuCreateAlbum), {}),
                   BRMenuCommand::CreateAlbum);
    connectCommand(addItem(m, kAlbumRename, mt(VXMenuText::kAlbumMenuRenameAlbum), {}),
                   BRMenuCommand::RenameAlbum);
    connectCommand(addItem(m, kAlbumDelete, mt(VXMenuText::kAlbumMenuDeleteAlbum), {}),
                   BRMenuCommand::DeleteAlbum);
    m->addSeparator();
    connectCommand(addItem(m, kAlbumNewSmartAlbum, mt(VXMenuText::kAlbumMenuNewSmartAlbum), {}),
                   BRMenuCommand::NewSmartAlbum);
    connectCommand(addItem(m, kAlbumEditSmartAlbum, mt(VXMenuText::kAlbumMenuEditSmartAlbum), {}),
                   BRMenuCommand::EditSmartAlbum);
    m->addSeparator();
    // Del belongs to Edit > Delete; in an album Backspace removes the
    // selection from it (the module's own shortcut), so the item shows that.
    QAction* remove = addItem(m, kAlbumRemoveFrom, mt(VXMenuText::kAlbumMenuRemoveFromAlbum),
                              VXKeySequence::kRemoveFromAlbumBackspace);
    // The item names the key; the module's shortcut acts on it. Live on
    // the window as well, the item would make the key ambiguous, and Qt
    // then hands a press to one of them in turn (an ambiguous item does
    // nothing), so in an album Backspace removed photos only now and then.
    remove->setShortcutContext(Qt::WidgetShortcut);
    connectCommand(remove, BRMenuCommand::RemoveFromAlbum);
    return kVXNoErr;
}

// Without a controller the state keeps its defaults. An editable smart album is recognised by the
// controller giving a valid key for it.
BRMenuView::AlbumState BRMenuView::albumState() {
    AlbumState st;
    if (BRController* c = mBrowseController) {
        st.type = c->currentViewStrategyType();
        BRController::SelectionSummary s;
        selectionSummary(s);
        st.supportedCount = s.supportedCount;
        st.temporarySmartAlbum = BRMenuQueries::isCurrentSmartAlbumTemporary(c);
        st.editableSmartAlbum = c->editableSmartAlbumKey().isValid();
    }
    return st;
}

void BRMenuView::updateAlbumMenu() {
    if (!menusBuiltFor("updateAlbumMenu")) return;
    applyAlbumMenu(albumState());
}

// Create Album and New Smart Album are not set here, so they stay enabled in every view.
void BRMenuView::applyAlbumMenu(const AlbumState& st) {
    if (!menusBuiltFor("updateAlbumMenu")) return;
    bool renameDelete = false;
    bool remove = false;
    // An ordinary or cloud album can be renamed and deleted even when nothing is selected; taking
    // photos out needs at least one supported item in the selection.
    if (st.type == kBRViewStrategyAlbum || st.type == kBRViewStrategyNimbrelAlbum) {
        renameDelete = true;
        remove = st.supportedCount > 0;
    } else if (st.type == kBRViewStrategySmartAlbum) {
        // Remove stays false for a smart album, and a temporary one cannot be renamed or deleted
        // either. In any other kind of view all three items are off.
        renameDelete = !st.temporarySmartAlbum;
    }
    setEnabled(kAlbumRename, renameDelete);
    setEnabled(kAlbumDelete, renameDelete);
    setEnabled(kAlbumRemoveFrom, remove);
    setEnabled(kAlbumEditSmartAlbum, st.editableSmartAlbum && !st.temporarySmartAlbum);
}

VXResult BRMenuView::buildPluginServiceMenu() {
    // The settings service's own Settings menu belongs to the full suite,
    // over browse's context (the selection's photos).
    SXHostConfig* config = SXHostConfig::sharedInstance();
    // A missing part means that there is no such menu, not that the build failed, so buildMenus
    // goes on without an error.
    if (!config || !config->isSuiteProduct() || !mBrowseController || !VXNDService::sharedInstance())
        return kVXNoErr;
    IVXNDPluginMenuContext* context = mBrowseController->ndMenuContext();
    IVXNDMenuProvider* provider = VXNDService::menuProvider();
    QMenu* m = context && provider ? provider->createMenu(context, true) : nullptr;
    if (!m) return kVXNoErr;
    m->setObjectName(QStringLiteral("BRMenu%1").arg(kMenuPluginService));
    // In the map this menu is installed, uninstalled and deleted like those made by newMenu, so
    // removeMenus takes over its deletion.
    mMenus.insert(kMenuPluginService, m);
    // Its entries by number too (the test route and the shortcut manager).
    for (QAction* a : m->actions()) {
        const int32_t id = VXNDMenuProvider::entryNumber(a, kSettingsItemBase);
        // Entries without a number are left unregistered; they still show in the menu.
        if (id < 0) continue;
        a->setProperty("brCommand", QStringLiteral("settings%1").arg(VXNDMenuProvider::itemOf(a)));
        // Registered entries also reach the shortcut manager, because buildMenus passes on
        // everything in mActions.
        mActions.insert(id, a);
    }
    return kVXNoErr;
}

VXResult BRMenuView::buildNimbrelMenu() {
    QMenu* m = newMenu(kMenuNimbrel, mt(VXMenuText::kNimbrelMenu));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateNimbrelMenu);
    QAction* configure = addItem(m, kNimbrelConfigure, mt(VXMenuText::kNimbrelMenuConfigureNimbrel), {});
    // On macOS Qt guesses a role from the text and would move an item that begins with "Configure"
    // into the application menu; NoRole keeps it here.
    configure->setMenuRole(QAction::NoRole);
    connectCommand(configure, BRMenuCommand::NimbrelConfigure);
    // The developer items exist only when the controller has sync debugging on. applyNimbrelMenu
    // makes the same test before it sets them.
    if (!mBrowseController || !mBrowseController->syncDebug()) return kVXNoErr;
    const QString service = mt(VXMenuText::kNimbrelMenu);
    const struct {
        int32_t id;
        QString text;
    } developer[] = {
        {kNimbrelReset, own("Reset %1  (Internal Shortcut)").arg(service)},
        {kNimbrelAudit, own("Run Audit Job (Developer Tool)")},
        {kNimbrelClearMessageBus, own("Clear Message Bus (Developer Tool)")},
        {kNimbrelClearStorage, own("Clear Storage for User (Developer Tool)")},
        {kNimbrelStorageUsage, own("Calculate Storage Usage (Developer Tool)")},
        {kNimbrelDeleteEditablePreview, own("Delete Editable Preview (Developer Tool)")},
        {kNimbrelDeleteOriginal, own("Delete Original (Developer Tool)")},
        {kNimbrelFullDownload, own("Full Download  (Developer Tool)")},
        {kNimbrelFullDownloadNoImages, own("Full Download No Images (Developer Tool)")},
        {kNimbrelStorageReport, own("Storage Report (Developer Tool)")},
        {kNimbrelBlurhash, own("Create Blurhash (Developer Tool)")},
        {kNimbrelSyncAssets, own("Syncronize Assets (Developer Tool)")},
    };
    for (const auto& d : developer) {
        QAction* a = addItem(m, d.id, d.text, {});
        // All these items share one command, so the item's number travels as its value and tells
        // them apart.
        a->setProperty("value", d.id);
        connectCommand(a, BRMenuCommand::NimbrelDeveloper);
    }
    return kVXNoErr;
}

BRMenuView::NimbrelState BRMenuView::nimbrelState() {
    NimbrelState st;
    st.signedIn = BRMenuQueries::nimbrelSignedIn();
    return st;
}

void BRMenuView::updateNimbrelMenu() {
    if (!menusBuiltFor("updateNimbrelMenu")) return;
    applyNimbrelMenu(nimbrelState());
}

void BRMenuView::applyNimbrelMenu(const NimbrelState& st) {
    if (!menusBuiltFor("updateNimbrelMenu") || !mMenus.contains(kMenuNimbrel)) return;
    if (!mBrowseController || !mBrowseController->syncDebug()) return;
    // Only these follow the sign-in; the other developer items stay enabled as they were built.
    for (int32_t id : {kNimbrelReset, kNimbrelClearMessageBus, kNimbrelClearStorage, kNimbrelStorageUsage})
        if (mActions.contains(id)) setEnabled(id, st.signedIn);
}

// =====================================================================================
// Help
// =====================================================================================

VXResult BRMenuView::buildHelpMenu() {
    QMenu* m = newMenu(kMenuHelp, own("Help"));
    connect(m, &QMenu::aboutToShow, this, &BRMenuView::updateHelpMenu);
    const QString product = mPlugin ? mPlugin->productName() : QString();
    const SXHostConfig* hc = hostConfig();
    SXSettings* s = SXSettings::sharedInstance();
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    connectCommand(addItem(m, kHelpLernix, own("Lernix..."), {}), BRMenuCommand::Lernix);
    connectCommand(addItem(m, kHelpOnlineHelp, own("%1 Online Help...").arg(product), {}),
                   BRMenuCommand::OnlineHelp);
    connectCommand(addItem(m, kHelpVideoTutorials, own("Video Tutorials"), {}),
                   BRMenuCommand::VideoTutorials);
    // The language is read when the menu is built, so a change of language shows here only after
    // the menus are built again.
    if (s && s->language() == QLocale::English)
        connectCommand(addItem(m, kHelpGettingStarted, own("Getting Started..."), {}),
                       BRMenuCommand::GettingStarted);
    m->addSeparator();
    if (hc && hc->supportsAutoUpdate())
        connectCommand(addItem(m, kHelpCheckForUpdates, own("Check for Updates"), {}),
                       BRMenuCommand::CheckForUpdates);
    connectCommand(addItem(m, kHelpFeedback, own("Provide Feedback..."), {}), BRMenuCommand::Feedback);
    if (host && host->analyticsOffered())
        connectCommand(addItem(m, kHelpImprove, own("Help Improve Varnel Products..."), {}),
                       BRMenuCommand::HelpImprove);
    connectCommand(addItem(m, kHelpShowLog, own("Show Varnel Log"), {}), BRMenuCommand::ShowLog);
    m->addSeparator();
    QAction* about = addItem(m, kHelpAbout, own("About %1").arg(product), {});
    // As with Preferences, the role lets Qt place the item in the application menu on macOS.
    about->setMenuRole(QAction::AboutRole);
    connectCommand(about, BRMenuCommand::About);
    // The debug items are left out as a whole, which is why applyHelpMenu tests for the metadata
    // items before setting them.
    if (!mPlugin || !mPlugin->showDebugMenu()) return kVXNoErr;
    // The main window connects "Debug..." itself when the menu is installed.
    addItem(m, kHelpDebug, QStringLiteral("Debug..."), {});
    const struct {
        int32_t id;
        const char* text;
        BRMenuCommand command;
    } debug[] = {
        {kHelpDumpESDatabase, "Dump ES Database...", BRMenuCommand::DumpESDatabase},
        {kHelpDumpCloudDatabase, "Dump Cloud Database...", BRMenuCommand::DumpCloudDatabase},
        {kHelpDumpCacheDatabase, "Dump Cache Database...", BRMenuCommand::DumpCacheDatabase},
        {kHelpResolveMissingFolders, "Resolve Missing Folders...", BRMenuCommand::ResolveMissingFolders},
        {kHelpResolveDuplicateFolders, "Resolve Duplicate Folders...",
         BRMenuCommand::ResolveDuplicateFolders},
        {-1, nullptr, BRMenuCommand::Count},
        {kHelpShowMetadata, "Show Metadata...", BRMenuCommand::ShowMetadata},
        {kHelpDumpMetadata, "Dump Metadata...", BRMenuCommand::DumpMetadata},
        {kHelpDumpMetadataDatabase, "Dump Metadata Database...", BRMenuCommand::DumpMetadataDatabase},
        {kHelpCatalogMetadata, "Catalog Metadata...", BRMenuCommand::CatalogMetadata},
        {-1, nullptr, BRMenuCommand::Count},
        {kHelpTestUIButtons, "Test UI Buttons", BRMenuCommand::TestUIButtons},
        {kHelpTestPresetConverter, "Test Preset Converter", BRMenuCommand::TestPresetConverter},
    };
    for (const auto& d : debug) {
        // A negative number marks a separator. Count only fills the command field of such a row
        // and never reaches connectCommand.
        if (d.id < 0) {
            m->addSeparator();
            continue;
        }
        // The debug texts are used as written and do not go through translation.
        connectCommand(addItem(m, d.id, QString::fromLatin1(d.text), {}), d.command);
    }
    // The plug-in creates this item itself; it gets a number here only when one is returned.
    if (mPlugin)
        if (QAction* crash = mPlugin->addTestCrashReportMenu(m)) mActions.insert(kHelpTestCrashReport, crash);
    return kVXNoErr;
}

BRMenuView::HelpState BRMenuView::helpState() {
    HelpState st;
    st.mainWindowStarted = BRMenuQueries::mainWindowStarted();
    // During refreshAll this reuses the keys that the Edit menu has already fetched.
    if (mBrowseController) st.selectedKeyCount = int32_t(selectedKeys().size());
    st.modalOpen = QApplication::activeModalWidget() != nullptr;
    return st;
}

void BRMenuView::updateHelpMenu() {
    if (!menusBuiltFor("updateHelpMenu")) return;
    applyHelpMenu(helpState());
}

void BRMenuView::applyHelpMenu(const HelpState& st) {
    if (!menusBuiltFor("updateHelpMenu")) return;
    if (mActions.contains(kHelpCheckForUpdates)) setEnabled(kHelpCheckForUpdates, st.mainWindowStarted);
    // The metadata commands work on one item, so both are off for no selection as well as for two
    // or more.
    if (mActions.contains(kHelpShowMetadata) && mActions.contains(kHelpDumpMetadata)) {
        setEnabled(kHelpShowMetadata, st.selectedKeyCount == 1);
        setEnabled(kHelpDumpMetadata, st.selectedKeyCount == 1);
    }
    // Kept off while a modal window is open, so that About is not started on top of it by way of
    // the menu.
    if (mActions.contains(kHelpAbout)) setEnabled(kHelpAbout, !st.modalOpen);
}

#include "moc_brmenuview.cpp"
