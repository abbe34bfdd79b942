#include "brcontroller.h"
#include "SXFileOpCopy.h"
#include "brnimbreldownloadoriginalcmd.h"
#include "bralbummenumodel.h"
#include "brcomparecontroller.h"
#include "brfolderspanemodel.h"
#include "brgridcontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brmapviewcontroller.h"
#include "brfullscreenpreviewcontroller.h"
#include "brgridview.h"
#include "brmetadatapane.h"
#include "bralbumspane.h"
#include "brsmartalbumspane.h"
#include "brfilterpane.h"
#include "brfolderspane.h"
#include "brfolderspanetreeview.h"
#include "brkeywordspane.h"
#include "brrecentpane.h"
#include "brpreview.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <QGraphicsView>
#include <QMetaObject>
#include <QMutexLocker>

#include <sys/statvfs.h>

#include <algorithm>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "brfilmstripleader.h"
#include "brndmenucontext.h"
#include "brplugin.h"
#include "brsortcmd.h"
#include "brtetheredshootingpane.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "sxexportmgr.h"
#include "sxhostconfig.h"
#include "sxphotosettingslookup.h"
#include "brmodeladaptor.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreMetadataModel.h"
#include "sxlrmigrationcachemgr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFNavigatorCtrlr.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/TessolToolButton.h"
#include "vx/widgets/TessolModuleButton.h"

// =====================================================================================
// Listeners: they run on the service's thread and hand each batch to the
// GUI thread whole. The back pointer is read and the batch posted under the
// listener's lock, and shutdown clears the pointer under the same lock, so
// nothing is posted for a controller that is going. A batch already posted
// when the controller is deleted goes with it (Qt drops the events of a
// deleted receiver); one that runs during shutdown finds isShuttingDown.
// =====================================================================================

class BRControllerESListener : public IVXExploreServiceListener {
public:
    explicit BRControllerESListener(BRController* controller) : mController(controller) {}
    void clearController() {
        QMutexLocker lock(&mMutex);
        mController = nullptr;
    }
    void messageReceived(const VXExploreServiceChange& change) override { messagesReceived({change}); }
    void messagesReceived(const QList<VXExploreServiceChange>& changes) override {
        QMutexLocker lock(&mMutex);
        if (!mController || changes.isEmpty()) return;
        QPointer<BRController> target(mController);
        QMetaObject::invokeMethod(
            mController,
            [target, changes] {
                if (target) target->onCatalogServiceMessages(changes);
            },
            Qt::QueuedConnection);
    }

private:
    QMutex mMutex;
    BRController* mController;
};

class BRControllerNDListener : public IVXNDServiceListener {
public:
    explicit BRControllerNDListener(BRController* controller) : mController(controller) {}
    void clearController() {
        QMutexLocker lock(&mMutex);
        mController = nullptr;
    }
    void messageReceived(const VXNDServiceMsg& message) override {
        QMutexLocker lock(&mMutex);
        if (!mController || message.records.isEmpty()) return;
        QPointer<BRController> target(mController);
        const QList<VXNDServiceRecord> records = message.records;
        QMetaObject::invokeMethod(
            mController,
            [target, records] {
                if (target) target->onSettingsServiceMessages(records);
            },
            Qt::QueuedConnection);
    }

    // A hand-over's entry was filed (the key: the photo's path or a
    // version's GUID); any thread.
    void handOverStored(const QString& key) {
        QMutexLocker lock(&mMutex);
        if (!mController) return;
        QPointer<BRController> target(mController);
        QMetaObject::invokeMethod(
            mController,
            [target, key] {
                VXExploreService* catalog = VXExploreService::sharedInstance();
                if (!target || !catalog || catalog->isShutDown()) return;
                QString guid = key;
                if (QFileInfo(key).isAbsolute()) {
                    VXExploreKey photo;
                    guid.clear();
                    if (catalog->keyFromPath(VXQtPath(key), &photo) != kVXNoErr ||
                        catalog->guidForKey(photo, &guid) != kVXNoErr)
                        return; // not catalogued: nothing shown yet
                }
                target->addToReprocessList(guid);
            },
            Qt::QueuedConnection);
    }

private:
    QMutex mMutex;
    BRController* mController;
};

// =====================================================================================
// Neighbours
// =====================================================================================

namespace {

BRControllerNeighbours& installedNeighbours() {
    static BRControllerNeighbours n;
    return n;
}

BRControllerNeighbours withDefaults(BRControllerNeighbours n) {
    if (!n.verifiedDiskCacheFolder) {
        n.verifiedDiskCacheFolder = [] {
            SXSettings* s = SXSettings::sharedInstance();
            if (!s) return QString();
            const QString configured = s->browseDiskCacheLocation().toString();
            if (!configured.isEmpty() && QDir(configured).exists()) return configured;
            return s->defaultBrowseDiskCacheLocation().toString();
        };
    }
    if (!n.freeBytes) {
        // The disk caches ask before every preview they write: statvfs of
        // the folder answers alone, where QStorageInfo first reads and parses
        // the whole mount table (a tenth of a new folder's thumbnail work).
        // The same figure: the blocks an unprivileged user may still fill.
        n.freeBytes = [](const QString& folder) -> int64_t {
            if (folder.isEmpty()) return -1;
            struct statvfs info {};
            if (::statvfs(QFile::encodeName(folder).constData(), &info) != 0) return -1;
            return static_cast<int64_t>(info.f_bavail) * static_cast<int64_t>(info.f_frsize);
        };
    }
    if (!n.showDiskFullNotice) {
        n.showDiskFullNotice = [](QWidget* parent, const QString& title, const QString& text,
                                  const QString& button) {
            TessolMessageBox box(parent);
            box.setWindowTitle(title);
            box.setText(text);
            box.addButton(button, QMessageBox::AcceptRole);
            box.exec();
        };
    }
    if (!n.closeMainWindow) {
        n.closeMainWindow = [](QWidget* window) {
            if (window) QMetaObject::invokeMethod(window, "close", Qt::QueuedConnection);
        };
    }
    if (!n.changePreviewMode) {
        n.changePreviewMode = [](const QString&, const QString&, bool flush) -> VXResult {
            if (flush)
                if (VXPreviewSvc* svc = VXPreviewSvc::sharedInstance()) svc->emptyMemoryCache({});
            static std::once_flag once;
            std::call_once(once, [] {
                VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                                "BRController: the preview service has no selectable render mode yet");
            });
            return kVXErrNotSupported;
        };
    }
    if (!n.exportSelection) {
        n.exportSelection = [](KMFHost* host, const VXExploreKey& current,
                               const QList<VXExploreKey>& keys) -> VXResult {
            std::vector<VXPhotoLocation*> locations;
            for (const VXExploreKey& key : keys) {
                VXPhotoLocation* location = nullptr;
                const VXResult err = VXPhotoLocationFactory::initialize(key, &location);
                if (err == kVXNoErr && location)
                    locations.push_back(location);
                else if (err != kVXNoErr)
                    VX_LOG_EVENT(err);
            }
            VXResult result = kVXErrNotFound;
            if (!locations.empty()) {
                // The dialog opens on the most selected photo; when it is not
                // among the photos, on the first one.
                const bool among = std::find(keys.begin(), keys.end(), current) != keys.end();
                const VXExploreKey shown = among ? current : keys.first();
                result = SXExportMgr::instance()->showExportDialog(shown, locations,
                                                                   host ? host->mainWindow() : nullptr);
            }
            for (VXPhotoLocation* location : locations)
                location->Release();
            return result;
        };
    }
    if (!n.openVideo) {
        // The desktop's opener gets the file's URL as one argument.
        n.openVideo = [](const QString& path) -> VXResult {
            return QDesktopServices::openUrl(QUrl::fromLocalFile(path)) ? kVXNoErr : kVXErrNotFound;
        };
    }
    return n;
}

BRControllerNeighbours& effectiveNeighbours() {
    static BRControllerNeighbours n = withDefaults({});
    return n;
}

bool isPhotoLike(VXExploreService* catalog, const VXExploreKey& key) {
    return catalog && (catalog->isPhotoAnalog(key) || catalog->isVideoAnalog(key));
}

} // namespace

void BRController::setNeighbours(const BRControllerNeighbours& neighbours) {
    installedNeighbours() = neighbours;
    effectiveNeighbours() = withDefaults(neighbours);
}

const BRControllerNeighbours& BRController::neighbours() {
    return effectiveNeighbours();
}

VXResult BRController::notBuilt(const char* operation) {
    static QMutex mutex;
    static std::set<std::string> logged;
    QMutexLocker lock(&mutex);
    if (logged.insert(operation).second)
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported, "BRController::%s is not built yet",
                        operation);
    return kVXErrNotSupported;
}

VXResult BRController::notInThisBuild(const char* operation) {
    static QMutex mutex;
    static std::set<std::string> logged;
    QMutexLocker lock(&mutex);
    if (logged.insert(operation).second)
        VXLogWithParams(kVXLogInfo, "BRController", kVXErrNotSupported,
                        "BRController::%s is not available in this build", operation);
    return kVXErrNotSupported;
}

// =====================================================================================
// Construction and destruction
// =====================================================================================

BRController::BRController(KMFHost* host) : mHost(host) {
    mViewLocation = new BRViewLocation();

    mPreviewSvc = VXPreviewSvc::sharedInstanceAddRef();
    mPreviewSvcClientID = mPreviewSvc ? mPreviewSvc->registerClient(QStringLiteral("BRController")) : 0;

    createDiskCaches();
    readSyncDebugOption();

    // The preview-mode combo box: "Fast" and "Accurate" with their modes.
    if (TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr) {
        if (combo->findData(kPreviewModeFast) < 0 || combo->findData(kPreviewModeAccurate) < 0) {
            // The form's own items carry no mode: they are replaced.
            const bool blocked = combo->blockSignals(true);
            combo->clear();
            combo->blockSignals(blocked);
            combo->addItem(tr("Fast"), int(kPreviewModeFast));
            combo->addItem(tr("Accurate"), int(kPreviewModeAccurate));
        }
    }

    mNDService = VXNDService::sharedInstanceAddRef();
    if (mNDService) {
        mNDListener = new BRControllerNDListener(this);
        mNDService->addListener(mNDListener);
    }
    mCatalog = VXExploreService::sharedInstanceAddRef();
    // A photo the catalog application hands over develop settings for is
    // previewed again: the preview converts them (the grid may show it
    // with the look before already).
    if (mNDListener)
        if (SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance()) {
            mNDListener->AddRef();
            std::shared_ptr<BRControllerNDListener> listener(mNDListener,
                                                             [](BRControllerNDListener* l) { l->Release(); });
            cache->addStoredListener(this, [listener](const QString& key) { listener->handOverStored(key); });
        }

    mNDMenuContext = new BRNDMenuContext(this);
    startupPresetBrowser();

    connect(this, &BRController::rebuildBreadcrumbsSignal, this, &BRController::onRebuildBreadcrumbs,
            Qt::QueuedConnection);
    mSidecarConflictTimer.setObjectName(QStringLiteral("mSidecarConflictTimer"));
    mSidecarConflictTimer.setInterval(1000);
    connect(&mSidecarConflictTimer, &QTimer::timeout, this, &BRController::onResolveSidecarConflicts);
    mReprocessPhotoPreviewsTimer.setObjectName(QStringLiteral("mReprocessPhotoPreviewsTimer"));
    connect(&mReprocessPhotoPreviewsTimer, &QTimer::timeout, this, &BRController::reprocessPhotoPreviews);
    mReprocessPhotoPreviewsTimer.start(100);
    mPresetBrowserUpdateTimer.setObjectName(QStringLiteral("mPresetBrowserUpdateTimer"));
    mPresetBrowserUpdateTimer.setInterval(750);
    mPresetBrowserUpdateTimer.setSingleShot(true);
    connect(&mPresetBrowserUpdateTimer, &QTimer::timeout, this, [this] {
        if (mActive) updatePresetBrowserTarget();
    });

    if (mCatalog) {
        mESListener = new BRControllerESListener(this);
        mCatalog->addListener(mESListener, VXMessageBus<VXExploreServiceChange>::kAllCategories, 100);
    }
    // Cloud sync: its listener exists only while cloud sync is enabled.
    if (mCatalog && neighbours().startNimbrelListener)
        mStopNimbrelListener = neighbours().startNimbrelListener(this);

    qRegisterMetaType<VXExploreKey>("VXExploreKey");
    qRegisterMetaType<QList<VXExploreKey>>("QList<VXExploreKey>");
    // The selection's metadata is read once the selection has settled.
    connect(this, &BRController::scheduleMetadataUpdate, this, &BRController::onUpdateMetaDataInfo,
            Qt::QueuedConnection);
    connect(this, &BRController::VarnelsyncReset, this, &BRController::handleVarnelsyncReset,
            Qt::QueuedConnection);
    connect(this, &BRController::selectDefaultSourceSignal, this, &BRController::selectDefaultSource,
            Qt::QueuedConnection);
    connect(this, &BRController::shownFolderGoneSignal, this, &BRController::onShownFolderGone,
            Qt::QueuedConnection);
    mAlbumMenuModel = std::make_unique<BRAlbumMenuModel>();
}

BRController::~BRController() {
    shutdownPreviewWatcher(); // reports stop before anything they reach goes
    // The second windows use the grid, the model and this list: they go first.
    deleteSecondaryWindowControllers();
    releaseMenus();
    // The metadata pane may outlive the controller in the window's column.
    if (mMetaDataPane) mMetaDataPane->setController(nullptr);
    // The strategies and the opener use the grid and the catalog listener's
    // work: they go first.
    releaseViewStrategies();
    // The full-screen preview forgets this controller and its host: the slide
    // show ends and the preview goes back while both still exist.
    if (mStarted) {
        BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
        preview->onSelectionEmptied();
        preview->setNeighbours(BRFullscreenPreviewNeighbours());
    }
    // The grid goes before the model it shows (shutdown normally did this).
    if (mGridView) mGridView->detachController();
    stopGridPreviewForwarding();
    if (mGridController) {
        if (neighbours().gridGoing) neighbours().gridGoing(mGridController.get());
        releaseDetailView();
        // The compare view lets go of the grid's selection policy first.
        mCompareController.reset();
        mDetailIterator.reset();
        mGridController->shutdownController();
        mGridController.reset();
    }
    disconnect(&mSidecarConflictTimer, nullptr, this, nullptr);
    disconnect(&mReprocessPhotoPreviewsTimer, nullptr, this, nullptr);
    mReprocessPhotoPreviewsTimer.stop();
    // Shutdown normally did this; a controller deleted without it still
    // stops its listeners first.
    if (mStopNimbrelListener) std::exchange(mStopNimbrelListener, {})();
    if (mESListener) {
        mESListener->clearController();
        if (mCatalog) mCatalog->removeListener(mESListener);
        mESListener->Release();
        mESListener = nullptr;
    }
    if (mNDListener) {
        mNDListener->clearController();
        if (SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance())
            cache->removeStoredListener(this);
        if (mNDService) mNDService->removeListener(mNDListener);
        mNDListener->Release();
        mNDListener = nullptr;
    }
    if (mNDMenuContext) {
        mNDMenuContext->detach();
        mNDMenuContext->Release();
        mNDMenuContext = nullptr;
    }
    releasePresetBrowser();
    shutdownPreviewGeneration();
    releaseDiskCaches();
    if (mPreviewSvc) mPreviewSvc->Release();
    if (mCatalog) mCatalog->Release();
    if (mNDService) mNDService->Release();
    emit updateMetaDataPane();
    if (mViewLocation) mViewLocation->Release();
    for (const QPointer<TessolToolButton>& tile : std::as_const(mTiles))
        if (tile && !tile->parent()) delete tile.data();
    mTiles.clear();
    if (mExportButton && !mExportButton->parent()) delete mExportButton.data();
    if (mBrowseOptionsBar && !mBrowseOptionsBar->parent()) delete mBrowseOptionsBar.data();
    // A pane the window never took goes with the controller.
    if (mMetaDataPaneFrame && !mMetaDataPaneFrame->parent()) delete mMetaDataPaneFrame.data();
    if (mMetaDataPane && !mMetaDataPane->parent()) delete mMetaDataPane.data();
    releaseFilterPane();
}

TessolBrowseOptionsBar* BRController::browseOptionsBar() const {
    return mBrowseOptionsBar.data();
}

TessolToolButton* BRController::exportButton() const {
    return mExportButton.data();
}

QList<TessolToolButton*> BRController::gettingStartedTiles() const {
    QList<TessolToolButton*> tiles;
    for (const QPointer<TessolToolButton>& tile : mTiles)
        if (tile) tiles.append(tile.data());
    return tiles;
}

void BRController::readSyncDebugOption() {
    VXConfig* config = VXConfig::sharedInstance();
    mSyncDebug = config && config->valueInt(QStringLiteral("browse"), QStringLiteral("sync_debug"), 0) != 0;
    // The grid model's logging switch is in the same section.
    if (mModel) mModel->readLoggingOption(config);
}

// =====================================================================================
// Start-up
// =====================================================================================

VXResult BRController::startup(QGraphicsView* gridView) {
    if (mStarted) return kVXNoErr;
    startupGridControllerAndView(gridView);
    startupPreviewOpener();
    startupDetailCompareAndMap();
    startupPreviewWatcher();
    startupPanes();
    startupBrowseOptionsBar();
    startupBreadcrumbs();
    startupPreviewGeneration();
    startupFullScreenPreview();
    startupViewModes();
    // A copy of a photo kept only in the cloud-sync service downloads its
    // original into the target folder.
    SXFileOpCopy::setCloudCopy(&BRNimbrelDownloadOriginalCmd::copyIntoFolder);
    mStarted = true;
    return kVXNoErr;
}

void BRController::startupGridControllerAndView(QGraphicsView* gridView) {
    BRFilmstripLeader::install(); // grids made from now on lead the filmstrip
    // The main grid's model, set up as the browse settings say.
    mModel = std::make_unique<BRModelAdaptor>();
    mModel->setIsBrowser(true);
    mModel->setSortType(2);
    mModel->resetOptions(0);
    mModel->readLoggingOption(VXConfig::sharedInstance());
    // The grid's fetches go out under the module's preview client.
    mModel->setClientIds(mPreviewSvc ? mPreviewSvcClientID : -1, -1);
    mModel->setGroupRawPlusJpgSource([this] { return isGroupingEnabled(); });
    applyStoredSortParams();
    if (SXSettings* s = SXSettings::sharedInstance()) {
        mModel->setShowFirstSubPhoto(s->browseShowFirstSubPhoto());
        mModel->setShowFolderPreviews(s->browseShowFolderPreviews());
    }
    mModel->setImageCacheParams(mPrimaryParams);
    mModel->setAltImageCacheParams(mSecondaryParams);
    if (KMFAssetMgr* assets = mHost ? mHost->assetManager() : nullptr) {
        mModel->setExtrasFolder(assets->extrasFolder(false));
        mModel->setExtrasFolderAlt(assets->extrasFolder(true));
    }
    // The grid controller over the host's grid view. Without a browser view
    // (a host that has no grid page) the module runs without a grid.
    auto* view = qobject_cast<TessolGraphicsView*>(gridView);
    if (!view) {
        notBuilt("startup: grid controller without a grid view");
        return;
    }
    SXSettings* settings = SXSettings::sharedInstance();
    mGridController = std::make_unique<BRGridController>(
        this, settings ? settings->lastBrowseGridSetting() : 7, view, mModel.get());
    mGridController->updateDisplayProfile();
    mGridController->initController(true);
    mGridController->readDebugOptions(VXConfig::sharedInstance());
    // The window's filmstrip follows the main grid from now on: it shows the
    // grid's photos beside the detail view and under the other modules.
    if (KMFFilmstrip* strip = mHost ? mHost->filmstrip() : nullptr)
        if (auto* leader = dynamic_cast<BRFilmstripLeader*>(mGridController->filmstripLeader()))
            strip->setLeader(leader);
    // The look of the cells: the stored theme, else the default look the
    // settings describe (an unusable stored theme was logged where it was
    // read).
    BRBrowserThemeSettings themeSettings;
    if (settings) {
        themeSettings.lastStyle = settings->thumbViewThemeLastStyle();
        themeSettings.gridCellStyle = settings->browseGridCellStyle();
        themeSettings.alwaysShowFilenames = settings->browseAlwaysShowFilenames();
    }
    TessolBrowserTheme* theme = nullptr;
    BRUtils::loadBrowserTheme(themeSettings, &theme);
    mGridController->setCellStyle(theme);
    if (theme) theme->Release();
    startGridPreviewForwarding();
    // The selection drives the module's panes and buttons.
    connect(mGridController.get(), &TessolBrowserController::browseItemSelectionChanged, this,
            &BRController::onSelectionChanged);
    connect(mGridController.get(), &TessolBrowserController::itemsInitialized, this,
            &BRController::onGridViewItemsInitialzied);
    // An update that drops photos from the grid or adds some: the total,
    // and the sentence of a filtered grid it left empty.
    connect(mGridController.get(), &TessolBrowserController::keyCountChanged, this, [this] {
        updateStatusText();
        refreshGridMessage();
    });
    mGridLink = mGridController.get();
    if (neighbours().gridMade) neighbours().gridMade(mGridController.get());
    if (auto* browseView = qobject_cast<BRGridView*>(gridView)) {
        mGridView = browseView;
        browseView->attachController(this, mGridController.get());
    }
    // An item opened in the grid (double click, Return) goes by its type:
    // a photo to the detail view, a container opens in the grid.
    connect(mGridController.get(), &TessolBrowserController::itemActivated, this,
            &BRController::onGridViewDoubleClick);
    // ctxmenu: a right click in the grid opens the context menu there.
    connect(mGridController.get(), &TessolBrowserController::rightClickSignal, this,
            [this](const QPoint& global) {
                onGridAndDetailContextMenu(mGridView ? mGridView->mapFromGlobal(global) : global);
            });
    // A keyword dragged from the keyword list onto a photo tags it (or the
    // selection it belongs to).
    connect(mGridController.get(), &TessolBrowserController::keywordDropped, this,
            &BRController::onKeywordDropped);
    // A thumbnail's rotate arrows reach the rotate command through the
    // grid's item edit handler (BRItemEditHandler::rotateItems), and an
    // opened folder through itemActivated above.
}
void BRController::startupPreviewOpener() {
    startupViewStrategies();
}
void BRController::startupDetailCompareAndMap() {
    // The iterator follows the main grid's selection from now on; the views
    // that show its photos come later.
    if (mGridController)
        mDetailIterator = std::make_unique<BRDetailViewIterator>(mGridController.get(), mModel.get());
    startupDetailView();
    startupCompareView();
    startupMapView();
}
void BRController::startupPanes() {
    // The folders pane's tree: its model is made here and reads its root
    // lists; the panes themselves (folders, albums, smart albums, filter,
    // recent, metadata, keywords) follow.
    mFoldersModel = std::make_unique<BRFoldersPaneModel>(mHost);
    mFoldersModel->refreshSources();
    startupFoldersPane();
    startupAlbumsPane();
    // The metadata pane goes into the browse page's column of the right
    // panel, in a frame that draws its "Metadata" header.
    mMetaDataPane = new BRMetaDataPane(this);
    mMetaDataPane->setController(this);
    if (SXSettings* s = SXSettings::sharedInstance())
        mMetaDataPane->setExpanded(s->browseMetaDataPaneExpanded());
    if (mHost && mHost->controlPanes()) {
        auto* frame = new TessolPane();
        frame->setBody(mMetaDataPane);
        mMetaDataPaneFrame = frame;
        mHost->addPane(frame);
    }
    startupKeywordsPane();
    startupSmartAlbumsPane();
    startupFilterPane();
    startupRecentPane();
    startupTetheredShootingPane();
}

void BRController::startupKeywordsPane() {
    // The keyword list goes below the metadata pane in the right column.
    mKeywordsPane = new BRKeywordsPane(this);
    if (SXSettings* s = SXSettings::sharedInstance())
        mKeywordsPane->setExpanded(s->browseKeywordsPaneExpanded());
    QWidget* header = mKeywordsPane->createHeader();
    if (mHost && mHost->controlPanes()) {
        auto* frame = new TessolPane();
        frame->setBody(mKeywordsPane);
        frame->setRightHeaderWidget(header);
        mKeywordsPaneFrame = frame;
        mHost->addPane(frame);
    } else {
        header->deleteLater();
    }
    // Catalog changes arrive on the notifier's thread's behalf: queued.
    connect(this, &BRController::metadataChanged, mKeywordsPane, &BRKeywordsPane::updatePhotoStats,
            Qt::QueuedConnection);
    // A photo's file read again may bring keywords the list had not seen.
    connect(this, &BRController::metadataChanged, mKeywordsPane, &BRKeywordsPane::updateKeywordModel,
            Qt::QueuedConnection);
    connect(this, &BRController::newKeyword, mKeywordsPane, &BRKeywordsPane::addKeyword,
            Qt::QueuedConnection);
    mKeywordsPane->buildKeywordTree();
}

BRKeywordsPane* BRController::keywordsPane() const {
    return mKeywordsPane.data();
}

QObject* BRController::keywordsPaneObject() const {
    return mKeywordsPane.data();
}

BRMetaDataPane* BRController::metaDataPane() const {
    return mMetaDataPane.data();
}
void BRController::startupBrowseOptionsBar() {
    mBrowseOptionsBar = new TessolBrowseOptionsBar();
    mBrowseOptionsBar->setSearchEditVisible(true);
    initializeFilterPane();
}
void BRController::startupBreadcrumbs() {
    startupNavigation();
    // The bar's arrows step to the previous or next photo (their enabling
    // follows the selection and the view: updateNavigationButtons).
    connect(mBrowseOptionsBar, &TessolBrowseOptionsBar::leftButtonClicked, this,
            &BRController::onLeftArrowClicked);
    connect(mBrowseOptionsBar, &TessolBrowseOptionsBar::rightButtonClicked, this,
            &BRController::onRightArrowClicked);
    connect(mBrowseOptionsBar, &TessolBrowseOptionsBar::breadcrumbClicked, this,
            &BRController::jumpToDirSlot);
    connect(mBrowseOptionsBar, &TessolBrowseOptionsBar::copyToCatalogClicked, this,
            [this] { onCopyToCatalog(); });
}
void BRController::startupFullScreenPreview() {
    BRFullscreenPreviewController* preview = BRFullscreenPreviewController::sharedInstance();
    BRFullscreenPreviewNeighbours n = preview->neighbours();
    n.showDetailView = [this] { openDetailView(); };
    n.selectionHasKey = [this] {
        SelectionSummary summary;
        selectionInfo(summary);
        return summary.selectedCount > 0;
    };
    n.hasDetailViewIterator = [this] { return mDetailIterator != nullptr; };
    n.currentKey = [this] { return mDetailIterator ? mDetailIterator->currentKey() : VXExploreKey(); };
    n.nextKey = [this] {
        BRDetailViewIterator* it = mDetailIterator.get();
        if (!it) return VXExploreKey();
        // A walk over the whole grid stops at its end; the slide show goes
        // round to the first photo.
        if (!it->iteratingSelection() && !it->hasNext() && it->hasCurrent()) {
            const QList<VXExploreKey> before = it->previousKeys(it->count(), VXExploreKey());
            if (!before.isEmpty() && it->setCurrentKey(before.last(), true)) return it->currentKey();
        }
        return it->next(nullptr, true);
    };
    if (KMFHost* host = mHost) {
        n.coreView = [host] { return host->coreView(); };
        n.previewTopMiddleArea = [host] { return host->previewTopMiddleArea(); };
        n.centralWidget = [host] { return host->frameCentralWidget(); };
        n.showToolOptionsNDEPage = [host] { host->showToolOptionsNDEPage(); };
        n.isFullScreen = [host] { return host->isFullScreen(); };
        n.toggleFullScreen = [host] { host->toggleWindowFullScreen(); };
        n.hostViewController = [host] { return host->viewController(); };
    }
    // The view controller's deactivation comes with its activation.
    n.deactivateViewController = [](VXCoreViewController* controller) {
        if (controller) controller->deactivate();
    };
    n.isBrowseModuleCurrent = [] {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        return mgr && mgr->currentPlugin() && SXPluginMgr::isBrowsePlugin(mgr->currentPlugin());
    };
    n.hostHandedPhotosOver = [] {
        SXPluginMgr* mgr = SXPluginMgr::instance();
        const int32_t host = mgr ? mgr->conduitHostForRun() : kKMFConduitHostNone;
        return (host >= kKMFConduitHostPhotoshop && host <= kKMFConduitHostPaintShop) ||
               host == kKMFConduitHostLightroom;
    };
    preview->setNeighbours(n);
    // An emptied selection ends the slide show and the full-screen preview.
    if (mDetailIterator) {
        connect(mDetailIterator.get(), &BRDetailViewIterator::emptySelection, this,
                [] { BRFullscreenPreviewController::sharedInstance()->onSelectionEmptied(); });
    }
    // The slide show runs over the detail view, which tells it of every
    // image it shows.
    if (mDetailView) {
        preview->setDetailView(mDetailView.get());
        mDetailView->setSlideshow(preview);
    }
}

// =====================================================================================
// Activation, deactivation, shutdown
// =====================================================================================

VXResult BRController::activate() {
    forgetRememberedView();
    mActive = true;
    if (mGridController) mGridController->activate();
    connectPreviewModeCombo(true);
    buildGettingStartedTiles();
    buildModuleToolButtons();
    pausePreviews(false);
    showTabsAndPanes();
    if (mHost && mBrowseOptionsBar) mHost->setCurrentToolOptions(mBrowseOptionsBar);
    updateForSelection();
    updateToolButtons();
    // The preset browser: browse's listing, listener and menu context.
    activatePresetBrowser();
    // The menu bar: built at the first activation, installed at every one.
    if (const VXResult menus = activateMenus(); menus != kVXNoErr) return menus;
    if (mHost && !mTabConnected)
        mTabConnected = mHost->connectLeftTabSelected(this, SLOT(leftBrowseTabSelected(QString)));
    // Navigation and views: the window's screen changes.
    connectScreenChanges();
    return kVXNoErr;
}

VXResult BRController::deactivate() {
    mSidecarConflictTimer.stop();
    mActive = false;
    deactivatePresetBrowser();
    if (mGridController) mGridController->deactivate();
    pausePreviews(true);
    if (mHost && mTabConnected) {
        mHost->disconnectLeftTabSelected(this, SLOT(leftBrowseTabSelected(QString)));
        mTabConnected = false;
    }
    emit updateMetaDataPane();
    if (mKeywordsPane) mKeywordsPane->stopPendingWork();
    connectPreviewModeCombo(false);
    removeModuleToolButtons();
    mPresetBrowserUpdateTimer.stop();
    return deactivateMenus();
}

void BRController::logShutdownStep(const char* line) {
    VXLogUTF8(line);
}

void BRController::shutdown() {
    if (mShuttingDown) return;
    mShuttingDown = true;
    mReprocessPhotoPreviewsTimer.stop();
    // The metadata pane reads nothing of the controller from here on.
    if (mMetaDataPane) mMetaDataPane->setController(nullptr);
    // The folders tree stops its scans and watching while the catalog is
    // still there.
    releaseAlbumsPane();
    releaseSmartAlbumsPane();
    releaseFoldersPane();
    releaseRecentPane();
    releaseTetheredShootingPane();
    if (mKeywordsPane) {
        mKeywordsPane->stopPendingWork();
        if (VXExploreService* catalog = VXExploreService::sharedInstance())
            VXLogWithParams(kVXLogInfo, "BRController", kVXNoErr,
                            "shutdown: %lld keywords in the keyword list",
                            qlonglong(VXExploreMetadataModel(catalog)
                                          .getHierarchicalKeywordsModelCopy()
                                          .hierarchicalKeywords()
                                          .size()));
    }
    mFoldersModel.reset();
    // The listeners reach nothing from here on: a batch a service sends
    // while the steps below run is not even queued.
    if (mNDListener) mNDListener->clearController();
    if (mESListener) mESListener->clearController();
    releaseViewStrategies();

    logShutdownStep("BRController::shutdown() Stop ND Listener.\n");
    if (mNDListener) {
        if (SXLrMigrationCacheMgr* cache = SXLrMigrationCacheMgr::instance())
            cache->removeStoredListener(this);
        if (mNDService) mNDService->removeListener(mNDListener);
        mNDListener->clearController();
        mNDListener->Release();
        mNDListener = nullptr;
    }
    logShutdownStep("BRController::shutdown() Stop Varnel Sync Listener.\n");
    if (mStopNimbrelListener) std::exchange(mStopNimbrelListener, {})();
    logShutdownStep("BRController::shutdown() Stop ES Listener.\n");
    if (mCatalog) {
        if (mESListener) {
            mCatalog->removeListener(mESListener);
            mESListener->clearController();
        }
        mCatalog->Release();
        mCatalog = nullptr;
    }
    logShutdownStep("BRController::shutdown() Release ND Service.\n");
    if (mNDService) {
        mNDService->Release();
        mNDService = nullptr;
    }
    logShutdownStep("BRController::shutdown() Stop PS Listener.\n");
    logShutdownStep("BRController::shutdown() Stop Preview Bridge.\n");
    shutdownPreviewGeneration();
    if (mMapController) {
        leaveMapView();
        mMapController->reportUsage();
    }
    logShutdownStep("BRController::shutdown() Shutdown Grid Controller.\n");
    mGridLink = nullptr;
    if (mGridView) mGridView->detachController();
    mGridView = nullptr;
    stopGridPreviewForwarding();
    if (mGridController) {
        if (neighbours().gridGoing) neighbours().gridGoing(mGridController.get());
        mGridController->deactivate();
        releaseDetailView();
        // The compare view stops stepping and loading before the grid goes.
        mCompareController.reset();
        mDetailIterator.reset();
        mGridController->shutdownController();
        mGridController.reset();
    }
    if (mModel) {
        mModel->shutdown(); // bounded: pending colour transforms, then the fetch thread
        mModel.reset();
    }
    if (mBrowseOptionsBar) disconnect(mBrowseOptionsBar, nullptr, this, nullptr);
    logShutdownStep("BRController::shutdown() Stop FS watchers.\n");
    shutdownPreviewWatcher();
    syncDiskCaches();
    if (mKickStartTimer) {
        mKickStartTimer->stop();
        mKickStartTimer->deleteLater();
        mKickStartTimer = nullptr;
    }
}

// =====================================================================================
// Layout
// =====================================================================================

void BRController::connectPreviewModeCombo(bool connectIt) {
    TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr;
    if (!combo) return;
    if (connectIt) {
        SXSettings* s = SXSettings::sharedInstance();
        const int mode = s ? s->browsePreviewMode() : int(kPreviewModeAccurate);
        int index = combo->findData(mode);
        if (index < 0) index = 0;
        const bool blocked = combo->blockSignals(true);
        combo->setCurrentIndex(index);
        combo->blockSignals(blocked);
        if (!mPreviewComboConnected)
            mPreviewComboConnected =
                connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(onPreviewModeIndexChanged(int)));
    } else if (mPreviewComboConnected) {
        disconnect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(onPreviewModeIndexChanged(int)));
        mPreviewComboConnected = false;
    }
}

void BRController::buildGettingStartedTiles() {
    // Built once per process: the controller is the process's one.
    if (!mTiles.isEmpty()) return;
    struct Tile {
        const char* image;
        const char* text;
        const char* action;
        TessolIcons::Glyph glyph; // while the widget library has no picture
    };
    static const Tile kTiles[] = {
        {":/VXWidgets/Browse/BrGSPlus.png", QT_TR_NOOP("Getting Started..."), "showGettingStarted",
         TessolIcons::kHelp},
        {":/VXWidgets/Browse/BrowseDesktop.png", QT_TR_NOOP("Open the desktop"), "openDesktop",
         TessolIcons::kViewDetail},
        {":/VXWidgets/Browse/BrowsePictures.png", QT_TR_NOOP("Default browse location"),
         "openDefaultLocation", TessolIcons::kViewGrid},
        {":/VXWidgets/Browse/BrowseFavoritesFolder.png", QT_TR_NOOP("See your cataloged folders"),
         "showTopCatalogs", TessolIcons::kModule},
        {":/VXWidgets/Browse/BrowseDrives.png", QT_TR_NOOP("See your local drives"), "showTopDrives",
         TessolIcons::kTool},
        {":/VXWidgets/Browse/BrowseCloud.png", QT_TR_NOOP("See cloud sources"), "showCloudSources",
         TessolIcons::kSyncStatus},
        {":/VXWidgets/Browse/BrowseAlbums.png", QT_TR_NOOP("See your albums"), "showTopAlbums",
         TessolIcons::kViewFilmstrip},
    };
    // The suite's find-similar tile follows the fixed ones.
    static const Tile kSortelle = {":/VXWidgets/Browse/BrSortelle.png", QT_TR_NOOP("Sortelle"), "sortelle",
                                   TessolIcons::kViewGrid};
    QList<Tile> tiles(std::begin(kTiles), std::end(kTiles));
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    if (config && config->hasSortelle()) tiles.append(kSortelle);
    KMFToolButtonList entries;
    for (const Tile& t : tiles) {
        const QString text = tr(t.text);
        const QImage image = VXWidgetsLoadImage(QString::fromLatin1(t.image));
        // Without the widget library's picture the tile shows a glyph of
        // the frame's own (its text is the tool tip, as with a picture), so
        // the tool well keeps its width.
        auto* tile = image.isNull() ? new TessolToolButton(t.glyph) : new TessolToolButton(image);
        tile->setObjectName(text);
        tile->setToolTip(text);
        tile->setCheckable(false);
        const QString action = QString::fromLatin1(t.action);
        connect(tile, &QAbstractButton::clicked, this, [this, action] { runTileAction(action); });
        mTiles.append(tile);
        entries.append({tile, mBrowseOptionsBar});
    }
    // The cloud-sync tile does not exist in this product.
    if (mHost) {
        mHost->addToolButtons(entries, QString());
        if (mBrowseOptionsBar) mHost->setCurrentToolOptions(mBrowseOptionsBar);
    }
}

void BRController::buildModuleToolButtons() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // Layers, Pano, HDR, Focus and Time belong to the suite (the edit
    // module and the merges); this product has only the export button.
    if (config && config->isSuiteProduct() && mModuleToolButtons.isEmpty()) {
        struct ModuleTool {
            const char* text;
            const char* toolTip;
            const char* objectName;
            VXResult (*run)(BRController*);
        };
        static const ModuleTool tools[] = {
            {QT_TR_NOOP("Layers"), QT_TR_NOOP("Layers"), "mLayersButton",
             [](BRController* c) { return c->openAsLayers(); }},
            {QT_TR_NOOP("Pano"), QT_TR_NOOP("Panorama"), "mPanoButton",
             [](BRController* c) { return c->createPanorama(); }},
            {QT_TR_NOOP("HDR"), QT_TR_NOOP("HDR"), "mHDRButton",
             [](BRController* c) { return c->createHdr(); }},
            {QT_TR_NOOP("Focus"), QT_TR_NOOP("Focus"), "mFocusButton",
             [](BRController* c) { return c->createFocusStack(); }},
            {QT_TR_NOOP("Time"), QT_TR_NOOP("Time-Lapse"), "mTimeButton",
             [](BRController* c) { return c->createTimelapse(); }},
        };
        int position = 0;
        for (const ModuleTool& tool : tools) {
            auto* button = new TessolModuleButton(QString(), QString());
            button->setText(tr(tool.text));
            button->setToolTip(tr(tool.toolTip));
            button->setObjectName(QString::fromLatin1(tool.objectName));
            button->setCheckable(false);
            const auto run = tool.run;
            const QString name = button->toolTip();
            // A merge or module that is not built yet says so to the user
            // (the command itself logs once).
            connect(button, &QAbstractButton::clicked, this, [this, run, name] {
                if (run(this) == kVXErrNotSupported)
                    TessolMessageBox::warning(mHost ? mHost->mainWindow() : nullptr,
                                              SXHostConfig::sharedInstance()->displayName(),
                                              tr("%1 is not available in this build.").arg(name));
            });
            mModuleToolButtons.append(button);
            if (mHost) mHost->insertToolWellButton(button, kKMFToolWellUtility, position++);
        }
    }
    const bool exportOffered = !config || config->isSuiteProduct() || config->isResizeProduct();
    if (!exportOffered || mExportButton) return;
    mExportButton = new TessolToolButton(TessolIcons::kShare);
    mExportButton->setObjectName(QStringLiteral("mBrowseExportButton"));
    mExportButton->setToolTip(tr("Export..."));
    connect(mExportButton, &QAbstractButton::clicked, this, &BRController::exportSelection);
    if (mHost) mHost->addToolWellButton(mExportButton, kKMFToolWellRightBottom);
    updateToolButtons();
}

void BRController::removeModuleToolButtons() {
    // Browse is left from inside a click of one of these buttons (HDR,
    // Layers, a merge whose result opens in the edit module): each leaves
    // the well on the road that keeps it alive to the end of its click.
    for (const QPointer<TessolToolButton>& button : std::as_const(mModuleToolButtons))
        if (button) KMFRetireToolWellItem(mHost, button, kKMFToolWellUtility);
    mModuleToolButtons.clear();
    if (!mExportButton) return;
    KMFRetireToolWellItem(mHost, mExportButton, kKMFToolWellRightBottom);
    mExportButton = nullptr;
}

bool BRController::canPrintSelection() {
    SelectionSummary summary;
    selectionInfo(summary);
    return isPrintable(summary);
}

void BRController::updateToolButtons() {
    emit printableSelectionChanged();
    // The module buttons by what is selected: Layers from one photo, Pano
    // 2 to 40 items or a folder, HDR 2 to 13 photos or a folder (one HDR
    // photo each), Focus 2 to 14 items, Time two photos or more.
    if (!mModuleToolButtons.isEmpty()) {
        const int photos = mGridLink ? int(mGridLink->selectedPhotoKeys().size()) : 0;
        const QList<VXExploreKey> keys = selectedKeys(true);
        const int items = int(keys.size());
        // Only a selection of more items than photos can hold a folder.
        bool folder = false;
        if (mModel && items > photos)
            for (const VXExploreKey& key : keys)
                folder = folder || mModel->isContainer(key);
        for (const QPointer<TessolToolButton>& button : std::as_const(mModuleToolButtons)) {
            if (!button) continue;
            const QString name = button->objectName();
            if (name == QLatin1String("mLayersButton"))
                button->setEnabled(photos >= 1);
            else if (name == QLatin1String("mPanoButton"))
                button->setEnabled(folder || (items >= 2 && items <= 40));
            else if (name == QLatin1String("mHDRButton"))
                button->setEnabled(folder || (photos >= 2 && photos <= 13));
            else if (name == QLatin1String("mFocusButton"))
                button->setEnabled(items >= 2 && items <= 14);
            else if (name == QLatin1String("mTimeButton"))
                button->setEnabled(photos >= 2);
        }
    }
    if (!mExportButton) return;
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    const bool offered = !config || config->isStandaloneOrCatalogHost();
    // A button without a parent would be a window of its own.
    if (mExportButton->parentWidget()) mExportButton->setVisible(offered);
    const bool selection = mGridLink && !mGridLink->selectedPhotoKeys().isEmpty();
    mExportButton->setEnabled(offered && selection);
}

bool BRController::exportButtonVisible() const {
    return mExportButton && mExportButton->parentWidget() && !mExportButton->isHidden();
}

namespace {

// A pane's expanded state in its frame (the frame redraws its header).
void setPaneExpanded(QWidget* frame, TessolPaneControlsWidget* pane, bool expanded) {
    if (auto* wrapper = qobject_cast<TessolPane*>(frame))
        wrapper->setExpanded(expanded);
    else if (pane)
        pane->setExpanded(expanded);
}

void togglePane(QWidget* frame, TessolPaneControlsWidget* pane) {
    if (!pane) return;
    setPaneExpanded(frame, pane, !pane->isExpanded());
    if (frame) frame->show();
}

} // namespace

void BRController::showTabsAndPanes() {
    if (!mHost) return;
    SXSettings* s = SXSettings::sharedInstance();
    const bool legacy = s && s->showLegacyBrowseTab();
    mHost->setLeftTabVisible(QStringLiteral("Browse"), true);
    mHost->setLeftTabVisible(QStringLiteral("Catalog"), !legacy);
    // The right column: metadata, expanded as the user left it.
    if (mMetaDataPane && s) {
        setPaneExpanded(mMetaDataPaneFrame, mMetaDataPane, s->browseMetaDataPaneExpanded());
        if (mMetaDataPaneFrame) mMetaDataPaneFrame->show();
    }
    if (mKeywordsPane && s) {
        setPaneExpanded(mKeywordsPaneFrame, mKeywordsPane, s->browseKeywordsPaneExpanded());
        if (mKeywordsPaneFrame) mKeywordsPaneFrame->show();
        mKeywordsPane->fitHeight();
    }
    switchLeftPanelLayout(mHost->isLeftTabSelected(QStringLiteral("Browse")) ? 0 : 1);
}

void BRController::switchLeftPanelLayout(int32_t tab) {
    SXSettings* s = SXSettings::sharedInstance();
    const bool legacy = s && s->showLegacyBrowseTab();
    // The "Browse" tab shows no smart albums unless the legacy tab is on.
    // The smart albums belong to the suite's catalog; both layouts hold
    // the same panes in this product.
    mLeftLayoutFull = legacy || tab != 0;
    if (!s) return;
    // The left column in its order, each pane expanded as the user left it
    // and shown.
    const struct {
        QWidget* frame;
        TessolPaneControlsWidget* pane;
        bool expanded;
    } left[] = {
        {mFoldersPaneFrame, mFoldersPane, s->browseSourcesPaneExpanded()},
        {mAlbumsPaneFrame, mAlbumsPane, s->browseAlbumsPaneExpanded()},
        {mFilterPaneFrame, mFilterPane, s->browseFilterPaneExpanded()},
        {mRecentPaneFrame, mRecentPane, s->browseRecentPaneExpanded()},
        {mTetheredPaneFrame, mTetheredPane.data(), s->browseTetheredShootingPaneExpaned()},
    };
    for (const auto& row : left) {
        if (!row.pane) continue;
        setPaneExpanded(row.frame, row.pane, row.expanded);
        if (row.frame) row.frame->show();
    }
    // The "Dates" pane belongs to the full layout only.
    if (mSmartAlbumsPane) {
        if (mLeftLayoutFull) {
            setPaneExpanded(mSmartAlbumsPaneFrame, mSmartAlbumsPane, s->browseSmartAlbumsPaneExpanded());
            if (mSmartAlbumsPaneFrame) mSmartAlbumsPaneFrame->show();
            mSmartAlbumsPane->updateRowCount();
        } else if (mSmartAlbumsPaneFrame) {
            mSmartAlbumsPaneFrame->hide();
        }
    }
}

void BRController::toggleFoldersPane() {
    togglePane(mFoldersPaneFrame, mFoldersPane);
}

void BRController::revealFolderInFoldersPane(const VXQtPath& folder) {
    if (!mFoldersPane || folder.isEmpty()) return;
    setPaneExpanded(mFoldersPaneFrame, mFoldersPane, true);
    if (mFoldersPaneFrame) mFoldersPaneFrame->show();
    revealFolderStep(QDir::cleanPath(folder.toString()), 0, false);
}

void BRController::revealFolderStep(const QString& folder, int attempt, bool select) {
    if (!mFoldersPane || !mFoldersPane->model()) return;
    // The pane walks down to the folder's row, expanding on the way, and
    // shows it; which row is selected follows the grid's open.
    const QModelIndex row =
        mFoldersPane->findIndexForPath(VXQtPath(folder, true), true, QModelIndex(), false);
    if (row.isValid()) mFoldersPane->keepRowInView(row);
    // The rows below a folder come from a scan in the background: the walk
    // stops at the last row there is, and goes on once the scan filled in
    // the next ones. It goes on as long as the pane still scans (a loaded
    // machine lists a folder of many folders slowly, a level at a time),
    // at most a minute; once the scans are done, a few more tries.
    constexpr int kAttempts = 30;
    constexpr int kAttemptsWhileScanning = 400;
    const bool reached =
        row.isValid() && QDir::cleanPath(mFoldersPane->model()->filePath(row).toString()) == folder;
    if (reached && select && QDir::cleanPath(mFoldersPane->currentPath()) != folder)
        mFoldersPane->setCurrentItem(row, false);
    if (reached || attempt >= kAttemptsWhileScanning ||
        (attempt >= kAttempts && mFoldersPane->scansSettled()))
        return;
    // The grid went on to another folder: its row is the one to show.
    if (select && QDir::cleanPath(currentFolder()) != folder) return;
    QPointer<BRController> self(this);
    QTimer::singleShot(150, this, [self, folder, attempt, select] {
        if (self && !self->isShuttingDown()) self->revealFolderStep(folder, attempt + 1, select);
    });
}

VXResult BRController::revealInFolders() {
    const VXExploreKey key = mostSelectedKey();
    if (!key.isValid() || !mPreview) return kVXNoErr;
    const VXResult err = mPreview->revealKeyInFolders(key);
    // The pane's row of the folder the grid now shows is the selected one,
    // also when the grid showed it already (its open then changes nothing).
    VXQtPath path;
    if (err == kVXNoErr && mCatalog && mCatalog->pathFromKey(key, &path) == kVXNoErr && !path.isEmpty() &&
        !QFileInfo(path.toString()).isDir())
        revealFolderStep(QDir::cleanPath(path.pathOnly().toString()), 0, true);
    return err;
}

void BRController::toggleAlbumsPane() {
    togglePane(mAlbumsPaneFrame, mAlbumsPane);
}

void BRController::toggleFilterPane() {
    togglePane(mFilterPaneFrame, mFilterPane);
}

void BRController::toggleRecentPane() {
    togglePane(mRecentPaneFrame, mRecentPane);
}

void BRController::toggleTetheredShootingPane() {
    togglePane(mTetheredPaneFrame, mTetheredPane);
}

void BRController::toggleMetadataPane() {
    togglePane(mMetaDataPaneFrame, mMetaDataPane);
}
void BRController::toggleKeywordsPane() {
    togglePane(mKeywordsPaneFrame, mKeywordsPane);
    if (mKeywordsPane && mKeywordsPane->isExpanded()) mKeywordsPane->fitHeight();
}

void BRController::toggleInfoPane() {
    if (KMFNavigatorCtrlr* navigator = mHost ? mHost->navigatorCtrlr() : nullptr) navigator->toggleExpanded();
}

QString BRController::paneState(const QString& paneID) const {
    const struct {
        const char* id;
        QWidget* frame;
        TessolPaneControlsWidget* pane;
    } panes[] = {
        {"BRFoldersPane", mFoldersPaneFrame, mFoldersPane},
        {"BRAlbumsPane", mAlbumsPaneFrame, mAlbumsPane},
        {"BRSmartAlbumsPane", mSmartAlbumsPaneFrame, mSmartAlbumsPane},
        {"BRFilterPane", mFilterPaneFrame, mFilterPane},
        {"BRRecentPane", mRecentPaneFrame, mRecentPane},
        {"BRTetheredShootingPane", mTetheredPaneFrame, mTetheredPane.data()},
        {"BRMetaDataPane", mMetaDataPaneFrame, mMetaDataPane},
        {"BRKeywordsPane", mKeywordsPaneFrame, mKeywordsPane},
    };
    for (const auto& row : panes) {
        if (paneID != QLatin1String(row.id)) continue;
        if (!row.pane) return QString();
        if (row.frame && row.frame->isHidden()) return QStringLiteral("hidden");
        return row.pane->isExpanded() ? QStringLiteral("expanded") : QStringLiteral("collapsed");
    }
    return QString();
}

int BRController::gridScrollingOption() const {
    return mGridController ? int(mGridController->scrollingControlsOption()) : -1;
}

QString BRController::selectedHostTab() const {
    return mHost ? mHost->selectedLeftTabName() : QString();
}

void BRController::onRefreshPreview() {
    refreshSelectedPreviews();
}

int BRController::refreshSelectedPreviews() {
    if (!mCatalog || !mGridLink) return 0;
    int count = 0;
    for (const VXExploreKey& key : mGridLink->selectedPhotoKeys()) {
        QString guid;
        if (mCatalog->guidForKey(key, &guid) == kVXNoErr && !guid.isEmpty()) {
            addToReprocessList(guid);
            ++count;
        }
    }
    return count;
}

void BRController::selectHostTab(const QString& name) {
    if (mHost) mHost->selectLeftTab(name);
}

void BRController::leftBrowseTabSelected(const QString& name) {
    SXSettings* s = SXSettings::sharedInstance();
    int tab = -1;
    if (s && s->showLegacyBrowseTab())
        tab = 2;
    else if (name == QLatin1String("Browse"))
        tab = 0;
    else if (name == QLatin1String("Catalog"))
        tab = 1;
    if (BRPlugin* plugin = BRPlugin::existingInstance())
        plugin->leftBrowseTabSelected(tab);
    else
        switchLeftPanelLayout(tab);
    emit leftBrowseTabNumberSelected(tab);
}

// Pane-state slots.
#define BR_PANE_SLOT(slot, setter)                                                                           \
    void BRController::slot(bool value) {                                                                    \
        if (SXSettings* s = SXSettings::sharedInstance()) s->setter(value);                                  \
    }
BR_PANE_SLOT(setAlbumsPaneExpanded, setBrowseAlbumsPaneExpanded)
BR_PANE_SLOT(setExifPaneVisible, setBrowseExifPaneVisible)
BR_PANE_SLOT(setFilterPaneExpanded, setBrowseFilterPaneExpanded)
BR_PANE_SLOT(setFoldersPaneExpanded, setBrowseSourcesPaneExpanded)
BR_PANE_SLOT(setInfoPaneExpanded, setBrowseInfoPaneExpanded)
BR_PANE_SLOT(setIptcPaneVisible, setBrowseIptcPaneVisible)
BR_PANE_SLOT(setKeywordsPaneExpanded, setBrowseKeywordsPaneExpanded)
BR_PANE_SLOT(setLocationPaneVisible, setBrowseLocationPaneVisible)
BR_PANE_SLOT(setMetaDataPaneExpanded, setBrowseMetaDataPaneExpanded)
BR_PANE_SLOT(setRecentPaneExpanded, setBrowseRecentPaneExpanded)
BR_PANE_SLOT(setSmartAlbumsPaneExpanded, setBrowseSmartAlbumsPaneExpanded)
BR_PANE_SLOT(setSmartHistoryPaneExpanded, setBrowseSmartHistoryPaneExpanded)
// The publish pane shares the smart-history pane's key.
BR_PANE_SLOT(setPublishPaneExpanded, setBrowseSmartHistoryPaneExpanded)
BR_PANE_SLOT(setTetheredShootingPaneExpanded, setBrowseTetheredShootingPaneExpaned)
#undef BR_PANE_SLOT

void BRController::setPreviewModeVisible(bool visible) {
    if (QWidget* controls = mHost ? mHost->previewModeControls() : nullptr) controls->setVisible(visible);
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowsePreviewModeVisible(visible);
}

void BRController::onPreviewModeIndexChanged(int index) {
    TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr;
    if (!combo) return;
    const int mode = combo->itemData(index, Qt::UserRole).toInt();
    if (SXSettings* s = SXSettings::sharedInstance()) s->setBrowsePreviewMode(mode);
    if (mode == kPreviewModeFast)
        neighbours().changePreviewMode(QStringLiteral("accurate"), QStringLiteral("fast"), false);
    else if (mode == kPreviewModeAccurate)
        neighbours().changePreviewMode(QStringLiteral("fast"), QStringLiteral("accurate"), true);
    // The grid, detail and compare views take the mode with their
    // subsystems.
}

void BRController::exportSelection() {
    // A running operation's progress keeps the selection as it is.
    if (TessolProgressMgr::sharedInstance()->progressRunning()) return;
    QList<VXExploreKey> keys = mGridLink ? mGridLink->selectedPhotoKeys() : QList<VXExploreKey>();
    if (!BRPlugin::filterExportableKeys(&keys)) return;
    const VXExploreKey current = mGridLink ? mGridLink->mostSelectedKey() : VXExploreKey();
    // The files the export writes are not the shown folder's changes.
    pausePreviewWatcher(true);
    const VXResult err = neighbours().exportSelection(mHost, current, keys);
    pausePreviewWatcher(false);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

// =====================================================================================
// Catalog messages
// =====================================================================================

void BRController::onCatalogServiceMessages(const VXExploreServiceChanges& changes) {
    bool gridChanged = false;
    for (const VXExploreServiceChange& record : changes) {
        // A batch that reaches a controller that is shutting down is
        // dropped whole.
        if (mShuttingDown) return;
        // Before start-up (the grid controller is made then) only the
        // catalog's root changes count.
        if (!mStarted && record.type != kVXExploreChangeRootsChanged) continue;
        handleCatalogRecord(record, &gridChanged);
        // Then every strategy, current or not, in type order.
        for (auto& entry : mViewStrategies)
            entry.second->catalogChanged(record);
    }
    if (gridChanged) emit metadataChanged();
}

void BRController::handleCatalogRecord(const VXExploreServiceChange& record, bool* gridChanged) {
    const int type = record.type;
    // Metadata read again.
    if (mGridLink && ((type == kVXExploreChangeMetadata && (record.flags & kVXExploreFlagFromFile)) ||
                      (type == kVXExploreChangeSettings && record.flags == kVXExploreFlagMetadata))) {
        if (mGridLink->containsKey(record.key)) mGridLink->scheduleMetadataUpdate(record.key);
    }
    // A removed photo or video leaves the disk caches (with the caches).
    if (type == kVXExploreChangeRemoved && (record.kind == 2 || record.kind == 7) && record.key.origin() != 2)
        removeFromDiskCaches(record.key);
    if (type == kVXExploreChangeAdded || type == kVXExploreChangeUpdated || type == kVXExploreChangeRemoved ||
        type == kVXExploreChangeAlbumContents || type == kVXExploreChangeGone ||
        type == kVXExploreChangeRootsChanged) {
        if (mGridLink && mGridLink->handleCatalogRecord(record)) *gridChanged = true;
        handleGridRecordReactions(record);
    }
    // The view strategies take every record with their subsystem.
    if (type == kVXExploreChangeUpdated) handleChangedItem(record);
    // The info panel shows what the catalog knows of its photo; what comes
    // later (the profile and size the preview service reads from the
    // pixels, a sidecar read again) is shown once the round of messages is
    // over. Only the info panel: the metadata pane may be in the middle of
    // an edit.
    if ((type == kVXExploreChangeUpdated || type == kVXExploreChangeMetadata) &&
        (record.flags & kVXExploreFlagMetadata) && mNavigatorKey.isValid() &&
        (record.key == mNavigatorKey || mNavigatorSelection.contains(record.key)) &&
        !mNavigatorReloadQueued) {
        mNavigatorReloadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                mNavigatorReloadQueued = false;
                if (mShuttingDown || !mNavigatorKey.isValid()) return;
                if (mNavigatorSelection.size() > 1)
                    loadInfoNavigator(QList<VXExploreKey>(mNavigatorSelection));
                else
                    loadInfoNavigator(mNavigatorKey);
            },
            Qt::QueuedConnection);
    }
    switch (type) {
    case kVXExploreChangeRemoved:
        if (mGridLink && record.kind == 1 && mGridLink->containsKey(record.key))
            mGridLink->scheduleRefreshGrid(500);
        break;
    case kVXExploreChangeKeyword:
        if (record.flags & kVXExploreFlagKeywordCreated)
            emit newKeyword(record.context);
        else if (mKeywordsPane)
            QMetaObject::invokeMethod(mKeywordsPane, "updateKeywordModel", Qt::QueuedConnection);
        break;
    case kVXExploreChangeNimbrelReset:
        emit VarnelsyncReset();
        break;
    case kVXExploreChangeRootsChanged:
    case kVXExploreChangeSmartAlbums:
        emit onUpdateFilterSearchTypeSignal();
        break;
    default:
        break;
    }
}

void BRController::handleGridRecordReactions(const VXExploreServiceChange& record) {
    const int type = record.type;
    if (type == kVXExploreChangeGone) {
        // The shown folder, or a folder above it, went from the disk. The
        // paths are compared by whole components: "/a/b" holds "/a/b/c",
        // not "/a/bc".
        const VXExploreKey shown = mViewLocation ? mViewLocation->key() : VXExploreKey();
        if (shown.isValid()) {
            bool gone = shown == record.key;
            if (!gone && mCatalog && record.key.isValid()) {
                VXQtPath shownPath, itemPath;
                if (mCatalog->pathForKey(shown, &shownPath) == kVXNoErr &&
                    mCatalog->pathForKey(record.key, &itemPath) == kVXNoErr)
                    gone = BRUtils::isSameOrInsidePath(shownPath.toString(), itemPath.toString());
            }
            // The nearest folder still there opens, once the round of
            // messages is over; the folder strategy's own report of the same
            // folder may have opened it first.
            if (gone) emit shownFolderGoneSignal();
        }
    } else if (mGridLink && record.key == mGridLink->lastSelectedKey() && isPhotoLike(mCatalog, record.key) &&
               (record.flags & 0x8002u) == kVXExploreFlagMetadata) {
        mGridLink->scheduleMetadataUpdate(record.key);
    }
    if (!mGridLink) return;
    const bool refresh = (type == kVXExploreChangeAlbumContents && mGridLink->itemCount() > 0) ||
                         (type == kVXExploreChangeGone && mGridLink->containsKey(record.key)) ||
                         (type == kVXExploreChangeUpdated && isPhotoLike(mCatalog, record.key) &&
                          record.flags == kVXExploreFlagName && isGroupingEnabled());
    if (refresh) mGridLink->scheduleRefreshGrid(500);
}

void BRController::handleChangedItem(const VXExploreServiceChange& record) {
    const bool photoLike = mCatalog && mCatalog->isPhotoAnalog(record.key);
    // Every update names the folder holding the item; only one whose
    // location changed, to a folder outside what the view shows, is a move.
    if (mGridLink && (record.flags & kVXExploreFlagLocation) && record.parent.isValid() &&
        record.parent != record.key && !isKeyInCurrentView(record.parent))
        mGridLink->moveItem(record.key, record.parent);
    if (photoLike && (record.flags & kVXExploreFlagPreviewsStale))
        invalidateCachedPreview(record.key, true, true);
    if (photoLike && (record.flags & kVXExploreFlagPreview) && mPreviewSvc && !mPreviewSvc->isShutDown())
        invalidateCachedPreview(record.key, false, true);
    const bool shown = mGridLink && mGridLink->containsKey(record.key);
    if (photoLike && (record.flags & kVXExploreFlagOrientation) && shown) {
        if (record.context == QLatin1String("user_rotate")) {
            if (record.key == mGridLink->mostSelectedKey()) emit scheduleMetadataUpdate({record.key});
        } else {
            invalidateCachedPreview(record.key, false, true);
            QString guid = record.guid;
            if (guid.isEmpty() && mCatalog) mCatalog->guidForKey(record.key, &guid);
            if (!guid.isEmpty()) addToReprocessList(guid);
        }
    } else if (photoLike && (record.flags & kVXExploreFlagSidecarConflict) && shown) {
        QMutexLocker lock(&mSidecarConflictMutex);
        if (!mSidecarConflictKeys.contains(record.key)) mSidecarConflictKeys.append(record.key);
    }
}

// =====================================================================================
// Settings messages and the reprocess lists
// =====================================================================================

void BRController::onSettingsServiceMessages(const QList<VXNDServiceRecord>& records) {
    for (const VXNDServiceRecord& record : records) {
        if (mShuttingDown) return;
        switch (record.type) {
        case VXNDServiceRecord::kPhotoSettingsChanged: {
            const QString& context = record.context;
            if (context == QLatin1String("HDRCreate") || context == QLatin1String("FocusStackCreate")) break;
            if (context == QLatin1String(VXNimbrel::kContext)) {
                bool local = false;
                if (mCatalog && mCatalog->isLocal(record.guid, &local) == kVXNoErr && local)
                    addToReprocessList(record.guid);
            } else if (context == QLatin1String("VXCoreStackDocSave") ||
                       context == QLatin1String("SXSetPerCameraDefaultsCmd") ||
                       context == QLatin1String("LRImport")) {
                // Saved from the edit module, a camera's default preset
                // given to a photo nobody had edited, or the develop
                // settings the catalog application handed over converted.
                addToReprocessList(record.guid);
            }
            settingsCommonStep(record.guid);
            break;
        }
        case VXNDServiceRecord::kPhotoSettingsRemoved: {
            {
                QMutexLocker lock(&mReprocessMutex);
                mReprocessList.removeAll(record.guid);
            }
            settingsCommonStep(record.guid);
            break;
        }
        case VXNDServiceRecord::kPresetChanged:
        case VXNDServiceRecord::kPresetDeleted: {
            // A preset the metadata pane lists changed or went elsewhere:
            // the pane lists the presets again (queued, after this batch).
            if (!mMetaDataPane) break;
            const std::vector<std::string> listed = mMetaDataPane->presetIds();
            if (std::find(listed.begin(), listed.end(), record.guid.toStdString()) != listed.end())
                emit mMetaDataPane->refreshPresets();
            break;
        }
        case VXNDServiceRecord::kCategorySaved:
        case VXNDServiceRecord::kCategoryDeleted: {
            // The category the pane lists changed or went: the pane lists
            // its presets again.
            if (!mMetaDataPane) break;
            const std::string listedCategory = mMetaDataPane->categoryId();
            if (!listedCategory.empty() && listedCategory == record.guid.toStdString())
                emit mMetaDataPane->refreshPresets();
            break;
        }
        default:
            break;
        }
    }
}

void BRController::settingsCommonStep(const QString& guid) {
    if (!mCatalog || !mGridLink || guid.isEmpty()) return;
    VXExploreKey key;
    if (mCatalog->keyForGuid(guid, &key) != kVXNoErr || !key.isValid()) return;
    if (mGridLink->containsKey(key)) mGridLink->scheduleMetadataUpdate(key);
}

void BRController::addToReprocessList(const QString& guid) {
    if (guid.isEmpty()) return;
    QMutexLocker lock(&mReprocessMutex);
    if (!mReprocessList.contains(guid)) mReprocessList.append(guid);
}

void BRController::addToProcessedList(const QString& guid) {
    if (guid.isEmpty()) return;
    QMutexLocker lock(&mReprocessMutex);
    if (!mProcessedList.contains(guid)) mProcessedList.append(guid);
}

QStringList BRController::reprocessList() const {
    QMutexLocker lock(&mReprocessMutex);
    return mReprocessList;
}

QStringList BRController::processedList() const {
    QMutexLocker lock(&mReprocessMutex);
    return mProcessedList;
}

void BRController::setReprocessTimerPaused(bool paused) {
    if (paused)
        mReprocessPhotoPreviewsTimer.stop();
    else if (!mShuttingDown)
        mReprocessPhotoPreviewsTimer.start(100);
}

void BRController::reprocessPhotoPreviews() {
    if (!mCatalog || !mNDService) return;
    // The lists are taken whole under the mutex and worked on outside it:
    // the catalog and the views are called without holding it, so the
    // service threads that add GUIDs never wait on that work.
    QStringList work, processed;
    {
        QMutexLocker lock(&mReprocessMutex);
        if (mReprocessList.isEmpty()) {
            mProcessedList.clear();
            return;
        }
        work.swap(mReprocessList);
        processed.swap(mProcessedList);
    }
    QStringList paths, done;
    for (const QString& guid : work) {
        if (processed.contains(guid)) continue;
        VXExploreKey key;
        if (VXResult err = mCatalog->keyForGuid(guid, &key); err != kVXNoErr || !key.isValid()) {
            if (err != kVXNoErr) VX_LOG_EVENT(err);
            continue;
        }
        if (!mCatalog->isPhotoAnalog(key)) continue;
        // The disk caches drop the entries of the photo's old settings with
        // the caches; the detail and compare views reload with theirs.
        VXQtPath path;
        if (mCatalog->pathForKey(key, &path) == kVXNoErr && !path.isEmpty()) paths.append(path.toString());
        removeFromDiskCaches(key);
        if (mGridLink && mGridLink->containsKey(key)) mGridLink->processPreview(key);
        // The photo the detail view shows is loaded again with its new
        // settings (a hand-over converted while it was shown, for one);
        // any other loses what the view kept of it.
        if (mDetailView) {
            if (mDetailViewShown && mDetailView->isActive() && key == mDetailView->currentKey())
                mDetailView->requestReload();
            else
                mDetailView->forgetCachedEntry(key);
        }
        reprocessSecondaryPhotoPreview(key);
        done.append(guid);
    }
    // The previews the service holds for these photos are dropped, so the
    // next request renders them with their new settings.
    if (!paths.isEmpty() && mPreviewSvc) mPreviewSvc->emptyMemoryCache(paths);
    ++mReprocessRuns;
    mLastReprocessed = done;
}

// =====================================================================================
// Disk full
// =====================================================================================

void BRController::onImageCacheWriteError(int code) {
    // A write error while the message is up, or after the user was told,
    // changes nothing.
    if (!mDiskFullMutex.tryLock(0)) return;
    if (!mDiskFullReported) {
        const BRControllerNeighbours& n = neighbours();
        // The folder the caches really use, not the raw setting (which may
        // name a folder that is gone).
        const QString folder = n.verifiedDiskCacheFolder();
        const int64_t free = n.freeBytes(folder);
        // A cache that stopped writing for lack of space counts as full
        // too: it keeps a small reserve on the volume, so it stops before
        // the last byte is gone.
        const bool stopped = code == kVXErrDiskFull || (mPrimaryCache && mPrimaryCache->writesStopped());
        const uint64_t reserve = mPrimaryParams ? mPrimaryParams->minimumFreeBytes() : 0;
        if (free == 0 || (stopped && free >= 0 && uint64_t(free) < reserve)) {
            mDiskFullReported = true;
            const QString text =
                tr("The volume that contains Browse's disk cache is out of space. Please free up space.");
            VXLogUTF8(text.toUtf8().constData());
            QWidget* window = mHost ? mHost->mainWindow() : nullptr;
            n.showDiskFullNotice(window, tr("Out of Disk Space"), text, tr("Quit"));
            // The window closes the normal way: its save questions and the
            // modules' shutdown run as for any quit.
            n.closeMainWindow(window);
        }
    }
    mDiskFullMutex.unlock();
}

// =====================================================================================
// Everything else of the interface
// =====================================================================================

bool BRController::isGroupingEnabled() {
    // RAW and JPEG pairs are grouped as the setting "GroupRawPlusJpg" says.
    SXSettings* settings = SXSettings::sharedInstance();
    return settings && settings->groupRawPlusJpg();
}

void BRController::setRefreshOnActivate() {
    if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->setRefreshGridOnActivate(true);
}

bool BRController::hasPhotoSettings(const VXExploreKey& key) {
    if (!key.isValid() || !mCatalog || !mCatalog->isPhotoAnalog(key)) return false;
    return SXPhotoSettingsLookup::instance()->settingsBits(key) != 0;
}
bool BRController::hasPhotoSettingsFlag(const VXExploreKey& key) {
    if (!key.isValid() || !mCatalog || !mCatalog->isPhotoAnalog(key)) return false;
    return (SXPhotoSettingsLookup::instance()->settingsBits(key) & 0x100u) != 0;
}

void BRController::startSidecarConflictTimer() {
    mSidecarConflictTimer.start(1000);
}

QString BRController::currentViewKey() const {
    return mViewLocation ? mViewLocation->key().value() : QString();
}
QString BRController::currentFolder() const {
    if (!mViewLocation || !mCatalog) return QString();
    VXQtPath path;
    if (mCatalog->pathForKey(mViewLocation->key(), &path) != kVXNoErr) return QString();
    return path.toString();
}
int BRController::previewModeSetting() const {
    SXSettings* s = SXSettings::sharedInstance();
    return s ? s->browsePreviewMode() : 0;
}

int BRController::previewModeIndex() const {
    TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr;
    return combo ? combo->currentIndex() : -1;
}
int BRController::previewModeCount() const {
    TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr;
    return combo ? combo->count() : 0;
}
void BRController::choosePreviewModeIndex(int index) {
    if (TessolComboBox* combo = mHost ? mHost->previewModeComboBox() : nullptr) combo->setCurrentIndex(index);
}

#include "moc_brcontroller.cpp"
