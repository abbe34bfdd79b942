#include "brplugin.h"
#include "brtetheredshootingpane.h"
#include "brdetailviewcontroller.h"

#include <QGraphicsView>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brdetailviewiterator.h"
#include "brfolderspane.h"
#include "brgridcontroller.h"
#include "SXEmitter.h"
#include "SXPhotoBuilder.h"
#include "brlegacyalbumimportcmd.h"
#include "brmodeladaptor.h"
#include "vx/framework/VXExploreSearch.h"
#include "brviewlocation.h"
#include "sxfileopservice.h"
#include "sxhostconfig.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "sxsourcesmodel.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFString.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXKeySequence.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFRunInfo.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

BRPlugin*& processInstance() {
    static BRPlugin* instance = nullptr;
    return instance;
}

bool isDebugBuild() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

} // namespace

// =====================================================================================
// The file-operation proxy
// =====================================================================================

namespace {
// The service's command that an undo would take back now (null: none).
const QUndoCommand* serviceUndoCommand() {
    QUndoStack* stack = SXFileOpService::instance()->undoStack();
    return stack && stack->canUndo() ? stack->command(stack->index() - 1) : nullptr;
}

const QUndoCommand* serviceRedoCommand() {
    QUndoStack* stack = SXFileOpService::instance()->undoStack();
    return stack && stack->canRedo() ? stack->command(stack->index()) : nullptr;
}
} // namespace

BRFileOpUndoCmdProxy::BRFileOpUndoCmdProxy() : mCommand(serviceUndoCommand()) {
    const QString name = mCommand ? mCommand->text() : QString();
    setText(name.isEmpty() ? QObject::tr("File Operation") : name);
}

void BRFileOpUndoCmdProxy::undo() {
    // Only the operation this step stands for is undone: another module
    // may have run one of its own on the service since.
    if (mCommand && serviceUndoCommand() == mCommand) {
        SXFileOpService::instance()->undo();
        return;
    }
    VXLogWithParams(kVXLogError, "brplugin.qt", -1, "The file operation \"%s\" can no longer be undone",
                    text().toUtf8().constData());
    setObsolete(true);
}

void BRFileOpUndoCmdProxy::redo() {
    // The push's own redo finds nothing to redo on the service's stack: the
    // operation already ran.
    if (mCommand && serviceRedoCommand() == mCommand) SXFileOpService::instance()->redo();
}

// =====================================================================================
// The plug-in
// =====================================================================================

BRPlugin* BRPlugin::instance() {
    if (!processInstance()) new BRPlugin();
    return processInstance();
}

BRPlugin* BRPlugin::existingInstance() {
    return processInstance();
}

KMFPluginInterface* BRPlugin::builtInModule() {
    return instance();
}

BRPlugin::BRPlugin() {
    if (!processInstance()) processInstance() = this;
    setObjectName(QStringLiteral("BRPlugin"));
    mUndoStack = new KMFUndoStack(this);
    // Every catalog change a user makes in browse (a rating, a keyword, an
    // album, a turn, a file operation) is a step of its own, taken back in
    // order.
    mUndoStack->setUndoLimit(SXFileOpService::kUndoSteps);
    if (VXConfig* config = VXConfig::sharedInstance()) {
        QPointer<BRPlugin> self(this);
        config->registerCallback(QStringLiteral("browse"), [self](VXConfig* changed) {
            // Called on the thread that changed the value.
            if (!self) return;
            QMetaObject::invokeMethod(
                self.data(),
                [self, changed] {
                    if (self) self->onDebugOptionsChanged(changed);
                },
                Qt::QueuedConnection);
        });
        const bool debugMenu =
            config->valueInt(QStringLiteral("browse"), QStringLiteral("show_debug_menu"), 0) != 0;
        SXSettings* s = SXSettings::sharedInstance();
        if (debugMenu || (s && s->showDebug() != 0) || isDebugBuild()) {
            if (s) s->setShowDebug(1);
            config->setValueInt(QStringLiteral("browse"), QStringLiteral("show_debug_menu"), 1);
        }
    }
}

BRPlugin::~BRPlugin() {
    if (processInstance() == this) processInstance() = nullptr;
    deleteShortcuts();
    if (mState) mState->Release();
    if (mPerformanceStatsTimer) mPerformanceStatsTimer->deleteLater();
    if (processInstance() == nullptr) SXPhotoBuilder::setCacheCollectionMaker({});
    delete mController;
    mController = nullptr;
    if (mFileOpDelegate) {
        SXFileOpService::instance()->removeDelegate(mFileOpDelegate);
        delete mFileOpDelegate;
    }
}

int BRPlugin::pluginInfo(KMFPluginInfo& info) {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool resizeProduct = config && config->isResizeProduct();
    info.setPreviewerType(kKMFPreviewerMain);
    info.setDisplayName(VXQtStringFromCF(kVXProductBrowse));
    info.setModuleButtonName(tr("Browse"));
    info.setPluginID(VXQtStringFromCF(kVXKMFPluginIDBrowse));
    info.setCancelText(tr("Close"));
    info.setCancelTooltip(tr("Close the photo"));
    info.setApplyText(tr("Done"));
    info.setApplyTooltip(tr("Save the photo"));
    info.setPluginEnvironmentType(kKMFPluginEnvironmentLayers);
    info.setRequiresPhoto(false);
    info.setHome(true);
    info.setSupportHandleFiles(true);
    info.setWantShutdown(true);
    info.setShortcut(VXKeySequence::kModuleBrowse);
    info.setSupportBrowseTab(true);
    info.setSupportPresetsTab(true);
    info.setSupportViewStateButton(true);
    info.setSupportMetadataControls(true);
    info.setSupportFilmstrip(true);
    info.setSupportResetAllButton(!resizeProduct);
    info.setSupportSyncButton(!resizeProduct);
    info.setSupportResetButton(false);
    info.setSupportSaveAndCloseButtons(false);
    return kVXNoErr;
}

int BRPlugin::startup(KMFHost* host, KMFSettings* settings) {
    const int result = KMFPluginBase::startup(host, settings);
    if (!mController) {
        mController = new BRController(host);
        // Photo builders take the browse module's image-cache collections.
        SXPhotoBuilder::setCacheCollectionMaker([](const VXExploreKey& key) -> VXImageCacheCollection* {
            BRPlugin* plugin = BRPlugin::instance();
            BRController* controller = plugin ? plugin->controller() : nullptr;
            return controller ? controller->createCacheCollection(key, nullptr) : nullptr;
        });
        QGraphicsView* grid =
            host ? qobject_cast<QGraphicsView*>(host->viewForViewIndex(kKMFViewGrid)) : nullptr;
        mController->startup(grid);
    }
    if (!mState) {
        mState = new BRPluginState();
        SXSettings* s = SXSettings::sharedInstance();
        // The settings read an empty value as "Browse"; a fresh install
        // starts in "Catalog".
        mState->mLastBrowsedTab = s ? s->lastBrowsedTab() : QStringLiteral("Catalog");
    }
    if (!mFileOpDelegate) {
        mFileOpDelegate = new BRFileOpServiceDelegate(this, mController);
        SXFileOpService::instance()->addDelegate(mFileOpDelegate);
    }
    connect(this, &BRPlugin::refreshSourcesSignal, this, &BRPlugin::onRefreshSources,
            Qt::ConnectionType(Qt::QueuedConnection | Qt::UniqueConnection));
    return result;
}

int BRPlugin::activate(KMFRunInfo& runInfo) {
    KMFPluginBase::activate(runInfo);
    if (mController) mController->activate();
    SXSettings* s = SXSettings::sharedInstance();
    if (s && mState) s->setLastBrowsedTab(mState->mLastBrowsedTab);
    createShortcuts();
    // The cloud-drive folders of this computer are in the catalog before
    // the last place is opened (a failure is logged and changes nothing
    // else).
    SXSourcesModel::instance()->registerCloudFolders();
    restoreLocation(runInfo.transaction());
    if (mRefreshGridOnActivate) {
        if (mController && mController->gridLink()) mController->gridLink()->scheduleRefreshGrid(100);
        mRefreshGridOnActivate = false;
    }
    if (mController) mController->pausePreviewWatcher(false);
    connectRecents();
    connectPreferenceSignals();
    // The run description of this framework carries no greeting request
    // (its run mode tells a stand-alone run from a host's), and the product
    // shows its first-run greeting from the main window: the steps that
    // follow the greeting run at once.
    doStartupGreetingFinishedActions();
    if (SXPluginMgr* mgr = SXPluginMgr::instance()) mgr->updatePluginButtons(true, -1);
    // Albums: the album files of the earlier generation become catalog
    // albums at the first start (the import logs its own failures); the
    // albums pane then shows what it made.
    if (s && s->browseIsFirstLaunch()) {
        BRLegacyAlbumImportCmd::importLegacyAlbums(mController);
        if (mController) mController->reloadAlbumsPane();
    }
    if (s) s->setBrowseIsFirstLaunch(false);
    if (mFileOpDelegate) mFileOpDelegate->connectDrops();
    mDocSaveCount = 0;
    if (KMFHost* h = host()) h->trackFeature(QStringLiteral("Browse Module"));
    restoreSecondaryDisplay(runInfo);
    // The resize product has no edit module to open a photo's display
    // setting in: its navigator shows no list of them.
    if (const SXHostConfig* config = SXHostConfig::sharedInstance(); config && config->isResizeProduct())
        if (KMFHost* h = host())
            if (KMFNavigatorCtrlr* navigator = h->navigatorCtrlr()) navigator->setDisplaySettingsHidden(true);
    return kVXNoErr;
}

BRPluginState::~BRPluginState() {
    if (mLocation) mLocation->Release();
}

void BRPluginState::reset() {
    setLocation(nullptr);
    mWasDetailView = false;
    mCurrentKey = VXExploreKey();
    mSelection.clear();
    mShowSubfolders = false;
}

void BRPluginState::setLocation(const BRViewLocation* location) {
    BRViewLocation* copy = nullptr;
    if (location) {
        copy = new BRViewLocation();
        // The saved form carries the type, key, path and smart album name.
        if (copy->setData(location->getData()) != kVXNoErr) {
            copy->Release();
            copy = nullptr;
        }
    }
    if (mLocation) mLocation->Release();
    mLocation = copy;
}

QList<VXExploreKey> BRPluginState::selectedKeys(VXExploreKey* most) const {
    QList<VXExploreKey> keys;
    VXExploreKey first;
    for (const auto& [key, state] : mSelection) {
        if (!key.isValid()) continue;
        if (state == kMostSelected && !first.isValid())
            first = key;
        else if (!keys.contains(key))
            keys.append(key);
    }
    if (first.isValid()) {
        keys.removeAll(first);
        keys.prepend(first);
    }
    if (most) *most = first;
    return keys;
}

int BRPlugin::deactivate(KMFRunInfo& runInfo, KMFExitMode mode) {
    if (mController) mController->saveViewLocation(mController->viewLocation(), true);
    if (mPerformanceStatsTimer) mPerformanceStatsTimer->stop();
    if (mState) {
        mState->reset();
        mState->mWasDetailView = mController ? (mController->isDetailView() || mTestDetailView) : false;
        mState->mShowSubfolders = mController && mController->showSubfolders();
        if (mController) {
            if (mState->mWasDetailView)
                if (BRDetailViewIterator* iterator = mController->detailViewIterator())
                    mState->mCurrentKey = iterator->currentKey();
            mState->setLocation(mController->viewLocation());
            if (BRGridController* grid = mController->gridController()) {
                const VXExploreKey most = grid->mostSelectedKey();
                if (most.isValid()) mState->mSelection.append({most, BRPluginState::kMostSelected});
                for (const VXExploreKey& key : grid->selectionKeys())
                    if (key != most) mState->mSelection.append({key, BRPluginState::kSelected});
            }
        }
        if (KMFHost* h = host()) {
            const QString tab = h->selectedLeftTabName();
            if (!tab.isEmpty()) mState->mLastBrowsedTab = tab;
        }
    }
    KMFPluginBase::deactivate(runInfo, mode);
    deleteShortcuts();
    disconnectRecents();
    disconnectPreferenceSignals();
    mRefreshGridOnActivate = false;
    if (mController) {
        // The detail view keeps its photo for the edit module, else lets it go.
        if (BRDetailViewController* detail = mController->detailViewController())
            detail->willSwitchModule(runInfo);
        if (BRCompareController* compare = mController->compareController())
            compare->deactivateForModuleSwitch(runInfo);
        mController->deactivate();
        mController->pausePreviewWatcher(true);
    }
    if (mFileOpDelegate) mFileOpDelegate->disconnectDrops();
    mDocSaveCount = 0;
    clearUndoStack();
    SXFileOpService::instance()->clearUndoStack();
    return kVXNoErr;
}

int BRPlugin::shutdown() {
    if (mShutDown) return kVXNoErr;
    mShutDown = true;
    if (SXSettings* s = SXSettings::sharedInstance(); s && mState)
        s->setLastBrowsedTab(mState->mLastBrowsedTab);
    if (mFileOpDelegate) {
        mFileOpDelegate->disconnectDrops();
        SXFileOpService::instance()->removeDelegate(mFileOpDelegate);
    }
    if (mController) mController->shutdown();
    return kVXNoErr;
}

void BRPlugin::rotate90CW() {
    if (mController && mController->gridLink())
        mController->rotate(mController->gridLink()->selectedPhotoKeys(), 2);
}

void BRPlugin::rotate90CCW() {
    if (mController && mController->gridLink())
        mController->rotate(mController->gridLink()->selectedPhotoKeys(), 3);
}

// ---- Undo

void BRPlugin::pushUndoCommand(QUndoCommand* command) {
    if (!command) return;
    // Edit > Undo names the step it takes: a step without a name is a
    // command that forgot to say what it does.
    if (command->text().isEmpty())
        VXLogWithParams(kVXLogError, "brplugin.qt", -1, "A browse undo step has no name");
    mUndoStack->push(command);
}

void BRPlugin::clearUndoStack() {
    mUndoStack->clear();
}

void BRPlugin::pushFileOpUndoProxy() {
    pushUndoCommand(new BRFileOpUndoCmdProxy());
}

int BRPlugin::undoCount() const {
    return mUndoStack->count();
}

int BRPlugin::fileOpUndoCount() const {
    QUndoStack* stack = SXFileOpService::instance()->undoStack();
    return stack ? stack->count() : 0;
}

void BRPlugin::onUndoMenuSlot() {
    if (mController) mController->setReprocessTimerPaused(true);
    mUndoStack->undo();
    if (mController) mController->setReprocessTimerPaused(false);
}

void BRPlugin::onRedoMenuSlot() {
    if (mController) mController->setReprocessTimerPaused(true);
    mUndoStack->redo();
    if (mController) mController->setReprocessTimerPaused(false);
}

// ---- Shortcuts

void BRPlugin::createShortcuts() {
    deleteShortcuts();
    QWidget* window = host() ? host()->mainWindow() : nullptr;
    if (!window) return;
    const QList<QPair<int32_t, QKeySequence>> table = {
        {kShortcutEscape, QKeySequence(Qt::Key_Escape)},
        // Backspace deletes, and in an album removes from it: one shortcut
        // that decides. Two on one key are ambiguous, and Qt hands each
        // press of an ambiguous key to one of them in turn, so in an album
        // every other press reached delete, which does nothing there.
        {kShortcutDelete, VXKeySequence::kDeleteBackspace},
        {kShortcutNimbrelDebugInfo, VXKeySequence::kShowDebugNimbrelInfo},
        {kShortcutDebugDialog, VXKeySequence::kShowDebugDialog},
    };
    for (const auto& [id, keys] : table) {
        auto* shortcut = new QShortcut(keys, window);
        shortcut->setContext(Qt::WindowShortcut);
        const int32_t which = id;
        connect(shortcut, &QShortcut::activated, this, [this, which] { onShortcut(which); });
        // A module's key taken by another window-wide shortcut meanwhile
        // still acts.
        connect(shortcut, &QShortcut::activatedAmbiguously, this, [this, which] { onShortcut(which); });
        mShortcuts.insert(id, shortcut);
    }
}

void BRPlugin::deleteShortcuts() {
    for (QShortcut* shortcut : std::as_const(mShortcuts)) {
        disconnect(shortcut, nullptr, this, nullptr);
        delete shortcut;
    }
    mShortcuts.clear();
}

void BRPlugin::onShortcut(int32_t id) {
    if (!mController) return;
    switch (id) {
    case kShortcutEscape: {
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        if (progress && progress->progressRunning()) return;
        if (mController->isDetailView() && mController->returnToRememberedView()) return;
        if (KMFHost* h = host()) h->setFilmstripVisible(false);
        mController->showGridView();
        break;
    }
    case kShortcutDelete:
        // Backspace in a field (even a read-only one) is the field's.
        if (TessolApplication::focusIsInTextField()) break;
        if (mController->viewLocation() &&
            mController->viewLocation()->locationType() == BRViewLocation::kAlbum)
            mController->removeSelectionFromAlbum(false);
        else
            mController->onDeleteSelectionClicked();
        break;
    case kShortcutRemoveFromAlbum:
        if (TessolApplication::focusIsInTextField()) break;
        if (mController->viewLocation() &&
            mController->viewLocation()->locationType() == BRViewLocation::kAlbum)
            mController->removeSelectionFromAlbum(false);
        break;
    case kShortcutNimbrelDebugInfo:
        mController->showNimbrelDebugInfo();
        break;
    case kShortcutDebugDialog:
        if (QWidget* window = host() ? host()->mainWindow() : nullptr)
            QMetaObject::invokeMethod(window, "showDebugDialog", Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

// ---- Everything else

VXResult BRPlugin::handleCameraRequest(VXHttpMessageRef request, VXHttpMessageRef response) {
    // The tethered shooting pane answers; a product without one (the resize
    // product) says it has none.
    if (BRTetheredShootingPane* pane = mController ? mController->tetheredShootingPane() : nullptr)
        return pane->handleCameraRequest(request, response);
    if (response) {
        VXHttpMessageSetContentString(response, CFSTR("result"), CFSTR("unsupported"));
        VXHttpMessageSetContentString(response, CFSTR("Error"), CFSTR("1025"));
    }
    return kVXErrNotSupported;
}

bool BRPlugin::showDebugMenu() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s && s->showDebug() != 0;
}

void BRPlugin::leftBrowseTabSelected(int32_t tab) {
    // The recents' connections are remade with the recent pane.
    if (mController) mController->switchLeftPanelLayout(tab);
}

QString BRPlugin::currentPhotoName() const {
    return mController ? mController->detailPhotoName() : QString();
}

void BRPlugin::trackEvent(const QString& event) {
    if (!event.isEmpty())
        if (KMFHost* h = host()) h->trackFeature(event);
}

void BRPlugin::onRefreshSources() {
    if (!mController) return;
    if (BRFoldersPane* pane = mController->foldersPane()) pane->refreshSources();
    // A cloud source shown now is shown again with the sources as they are.
    if (mController->currentViewStrategyType() == BRViewStrategyType(8)) mController->openCloudSource(false);
}

void BRPlugin::connectPreferenceSignals() {
    disconnectPreferenceSignals();
    if (SXEmitter* hub = SXEmitter::instance()) {
        if (BRGridController* grid = mController ? mController->gridController() : nullptr)
            mPreferenceConnections << connect(hub, &SXEmitter::scrollingControlsOptionChanged, grid,
                                              [grid](SXScrollingControlsOption option) {
                                                  grid->setScrollingControlsOption(int32_t(option));
                                              });
        mPreferenceConnections << connect(hub, &SXEmitter::foldersPreferencesChanged, this,
                                          &BRPlugin::onRefreshSources);
        mPreferenceConnections << connect(hub, &SXEmitter::browseTabPreferenceChangedSignal, this,
                                          &BRPlugin::onBrowseTabPreferenceChangedSlot);
    }
    if (!mController) return;
    if (BRFoldersPane* pane = mController->foldersPane())
        mPreferenceConnections << connect(mController, &BRController::deviceConfigChanged, pane,
                                          &BRFoldersPane::onSourcesChangedSlot);
    // The application object announces a volume that came or went; it is
    // the main program's class, known here only by its signal.
    QObject* app = QCoreApplication::instance();
    if (app && app->metaObject()->indexOfSignal("deviceConfigChanged()") >= 0)
        mPreferenceConnections << connect(app, SIGNAL(deviceConfigChanged()), mController,
                                          SIGNAL(deviceConfigChanged()));
}

void BRPlugin::disconnectPreferenceSignals() {
    for (const QMetaObject::Connection& c : mPreferenceConnections)
        disconnect(c);
    mPreferenceConnections.clear();
}

bool BRPlugin::filterExportableKeys(QList<VXExploreKey>* keys) {
    if (!keys) return false;
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (sync && sync->isEnabled() && catalog) {
        constexpr int kCloudSyncOrigin = 2;
        const int before = keys->size();
        keys->erase(std::remove_if(keys->begin(), keys->end(),
                                   [&](const VXExploreKey& key) {
                                       if (key.origin() != kCloudSyncOrigin || !catalog->isPhotoAnalog(key))
                                           return false;
                                       QString guid;
                                       if (catalog->guidForKey(key, &guid) != kVXNoErr) return true;
                                       // The service keeps no originals here: only a
                                       // preview it holds can be exported.
                                       return !sync->previewAvailable(guid);
                                   }),
                    keys->end());
        if (keys->size() != before) {
            const SXHostConfig* config = SXHostConfig::sharedInstance();
            const QString title = config ? config->displayName() : QString();
            const QString text =
                sync->status().online
                    ? QCoreApplication::translate("SXUtils",
                                                  "The editable preview for one or more photos is not yet "
                                                  "available.")
                    : QCoreApplication::translate("SXUtils",
                                                  "The editable preview for one or more photos is not on "
                                                  "this machine. Please connect to the internet to get it.");
            TessolMessageBox::warning(nullptr, title, text);
        }
    }
    return !keys->isEmpty();
}

void BRPlugin::onShowFirstRun() {
    // The springboard is the application's: asked for by the user, it runs
    // whatever the first-run setting says (kind 5: the first run only, with
    // the browse module's id).
    if (KMFHost* h = host()) {
        KMFAppMessage message;
        message.text = VXQtStringFromCF(kVXKMFPluginIDBrowse);
        h->showAppMessage(5, message, 1);
    }
}

VXResult BRPlugin::addCatalogFolders(const QList<VXQtPath>& paths, bool confirm) {
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    return confirm ? mController->addCatalogFolders(paths) : mController->addCatalogFoldersUnconfirmed(paths);
}

void BRPlugin::doStartupGreetingFinishedActions() {
    mGreetingFinished = true;
    if (mController) mController->startSidecarConflictTimer();
}

void BRPlugin::onGroupRawPlusJpgChanged() {
    SXSettings* s = SXSettings::sharedInstance();
    BRModelAdaptor* model = mController ? mController->browserModel() : nullptr;
    if (!s || !model) return;
    VXExploreSearchNode* node = model->searchNode();
    if (!node) return;
    // The grid's search groups the pairs from now on; the grid follows
    // once the settings change has settled.
    node->leftParams().setGroupRawPlusJpg(s->groupRawPlusJpg());
    node->Release();
    if (mController->gridLink()) mController->gridLink()->scheduleRefreshGrid(100);
}

void BRPlugin::onDebugOptionsChanged(VXConfig* config) {
    if (!mController || !config) return;
    mController->readSyncDebugOption();
    const bool debugMenu =
        config->valueInt(QStringLiteral("browse"), QStringLiteral("show_debug_menu"), 0) != 0;
    if (SXSettings* s = SXSettings::sharedInstance()) s->setShowDebug(debugMenu ? 1 : 0);
}

#include "moc_brplugin.cpp"
