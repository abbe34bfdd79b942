#include "sxframeworkservices.h"

#include "pcpixelcreator.h"

#include <QDir>
#include <QMetaType>

#include "GXStackCtrlr.h"
#include "SXPresetProcessor.h"
#include "sxbadfiletracker.h"
#include "sxbatchmgr.h"
#include "sxexploreupgradedatabasecmd.h"
#include "SXExternalEditor.h"
#include "sxexportdlg2.h"
#include "sxexportmgr.h"
#include "sxexportrunner.h"
#include "sxhostconfig.h"
#include "sxmainwindow.h"
#include "sxmigrateuserdata.h"
#include "sxndsidecarpathresolver.h"
#include "sxndsvclistener.h"
#include "sxpercameradefaultsettings.h"
#include "sxpreviewsvcmetadatatools.h"
#include "sxsettings.h"
#include "sxtoolsforfilter.h"
#include "vx/core/VXLog.h"
#include "vx/framework/IVXExploreToolsForFilter.h"
#include "brimportmgr.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "VXCoreStackDocSave.h"
#include "pcbackupmgr.h"
#include "pcstackconfig.h"
#include "sxphotosettingslookup.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// The application's sidecar path resolver as the settings service takes it.
class ResolverBridge : public IVXNDSidecarPathResolver {
public:
    explicit ResolverBridge(std::shared_ptr<SXNDSidecarPathResolver> r) : mResolver(std::move(r)) {}
    bool isLocalPhoto(const QString& guid) override { return mResolver->isLocalPhoto(guid); }
    VXResult sidecarPathForGuid(const QString& guid, VXQtPath* path, bool* changed) override {
        QString p;
        VXResult err = mResolver->sidecarPathForGuid(guid, &p, changed);
        if (path) *path = VXQtPath(p);
        return err;
    }
    VXResult guidForPath(const VXQtPath& path, QString* guid) override {
        return mResolver->guidForPath(path.toString(), guid);
    }
    VXResult pathForGuid(const QString& guid, VXQtPath* path) override {
        QString p;
        VXResult err = mResolver->pathForGuid(guid, &p);
        if (path) *path = VXQtPath(p);
        return err;
    }

private:
    std::shared_ptr<SXNDSidecarPathResolver> mResolver;
};

// The tools the catalog's search asks for the kinds of edits of a photo.
class ToolsForFilter : public VXExploreToolsForFilterImpl {
public:
    ToolsForFilter(VXExploreService* core, bool flag) : VXExploreToolsForFilterImpl(core, flag) {
        mApplicationTools = true;
    }
    VXResult editSettingsMask(VXExploreBaseItem* item, int32_t* mask) override {
        uint32_t m = 0;
        VX_SOFT_ASSERT(item, return kVXErrNullObject);
        VXResult err = SXToolsForFilter().editSettingsMask(item->guid(), &m);
        if (mask) *mask = static_cast<int32_t>(m);
        return err;
    }
};

class ToolsForFilterFactory : public IVXExploreToolsForFilterFactory {
public:
    IVXExploreToolsForFilter* create(VXExploreService* core, bool flag) override {
        return new ToolsForFilter(core, flag);
    }
};

VXExploreService* catalog() {
    return VXExploreService::sharedInstance();
}

// The application's preview metadata tools as the preview service takes
// them. The lens-correction setting is read once, on the GUI thread: the
// service calls from its workers.
class MetadataToolsBridge : public IPreviewSvcMetadataTools {
public:
    explicit MetadataToolsBridge(bool applyLensCorrection) : mLens(applyLensCorrection) {}
    VXResult updateMetadataFromImage(const VXExploreKey& key, int32_t sourceKind, VXMetaData* metadata,
                                     VXColorProfile* profile, const QString& blurhash,
                                     bool* orientationChanged, int32_t* orientation) override {
        SXPhotoMetadata image;
        if (metadata) {
            VXExploreMetadata m;
            if (VXResult err = VXExploreMetadataFromVXMetaData(metadata, &m)) return err;
            image.orientation = m.orientation;
            image.cameraOrientation = m.cameraOrientation;
            image.make = m.make;
            image.model = m.model;
            image.lensMake = m.lensMake;
            image.lensModel = m.lensModel;
            image.width = m.width;
            image.height = m.height;
            image.colorProfileEnum = m.colorProfileEnum;
            image.keywords = m.keywords;
            image.captureDate = m.captureDate;
            image.changedDate = m.changedDate;
        }
        // A profile of the image's own (none of the built-in standard ones)
        // is named in the catalog; a standard one is told by its code.
        const bool ownProfile =
            profile && VXColorProfileIsValid(profile) && VXColorProfileGetStandard(profile) == 0;
        const QString profileName =
            ownProfile ? QString::fromStdString(VXColorProfileGetDisplayName(profile)).trimmed() : QString();
        bool changed = false;
        int32_t o = orientation ? *orientation : 0;
        VXResult err = mTools.updateMetadataFromImage(key.value(), sourceKind, image, profileName, ownProfile,
                                                      blurhash, &changed, &o);
        if (orientationChanged) *orientationChanged = changed;
        if (orientation) *orientation = o;
        return err;
    }
    VXResult previewInfo(const VXExploreKey& key, int32_t* orientation, int32_t* cameraOrientation,
                         QString* make, QString* model, QByteArray* lensCorrection, QSize* pixelSize,
                         QString* blurhash) override {
        SXPreviewInfo info;
        VXResult err = mTools.previewInfo(key.value(), mLens, &info);
        if (orientation) *orientation = info.orientation;
        if (cameraOrientation) *cameraOrientation = info.cameraOrientation;
        if (make) *make = info.make;
        if (model) *model = info.model;
        if (lensCorrection) *lensCorrection = info.lensCorrection;
        if (pixelSize) *pixelSize = QSize(info.width, info.height);
        if (blurhash) *blurhash = info.blurhash;
        return err;
    }
    VXResult pixelSize(const VXExploreKey& key, QSize* size) override {
        int32_t w = 0, h = 0;
        VXResult err = mTools.pixelSize(key.value(), &w, &h);
        if (size) *size = QSize(w, h);
        return err;
    }
    bool hasPhotoSettings(const QString& guid) override { return mTools.hasPhotoSettings(guid); }

private:
    SXPreviewSvcMetadataTools mTools;
    bool mLens;
};

} // namespace

// ---- Start-up services ---------------------------------------------------------------------------

SXFrameworkStartupServices::SXFrameworkStartupServices() = default;

SXFrameworkStartupServices::~SXFrameworkStartupServices() {
    if (mTasks) {
        mTasks->shutdown();
        mTasks->Release();
    }
}

bool SXFrameworkStartupServices::has(Service service) const {
    switch (service) {
    case kPixelCreator:
    case kEditStackModel:
    case kCatalog:
    case kBackgroundTasks:
    case kNDService:
    case kImageCache:
    case kPreviewService:
    case kPerCameraDefaults:
    case kShortcuts:
    case kExportMgr:
    case kImportMgr:
    case kBatchMgr:
    case kBadFileTracker:
    case kExportCache:
    case kMigration:
        return true;
    default:
        return false;
    }
}

VXResult SXFrameworkStartupServices::pixelCreatorStartup() {
    // The process-wide pixel creator every edit-stack render goes through;
    // the shutdown stops its thread.
    return PCPixelCreator::startupPixelCreator();
}

VXResult SXFrameworkStartupServices::migrateUserData() {
    // The previous version's data, once. A failure was shown to the user
    // and logged where it arose; the start goes on with what this version
    // has (the previous data stays where it was), and the next start tries
    // again.
    SXMigrateUserData migration(TessolProgressMgr::sharedInstance());
    migration.migrateIfNeeded();
    return kVXNoErr;
}

VXResult SXFrameworkStartupServices::shortcutsInitialize() {
    // The user's keys of the chosen set. A damaged set or a refused set name
    // leaves the default keys (logged there) and never stops the start: the
    // program is usable without the user's keys.
    VXShortcutManager* manager = VXShortcutManager::instance();
    if (!manager->isInitialized())
        manager->initialize(SXSettings::sharedInstance(), VXShortcutManager::defaultFolder());
    return kVXNoErr;
}

VXResult SXFrameworkStartupServices::loadPerCameraDefaults() {
    // The stored table plus the catalog's cameras; damaged stored data and a
    // missing service fall back (logged where found) and never fail start-up.
    SXPerCameraDefaultSettings::sharedInstance()->initialize();
    return kVXNoErr;
}

VXResult SXFrameworkStartupServices::registerModel() {
    // The edit-stack model registry: the resize stack's node classes and the
    // resize group's bundle infos, then the edit stack's groups and bundles.
    if (VXResult err = GXStackCtrlr::registerModel()) return err;
    // The kinds of settings a preset holds, for the grid's badges.
    SXPhotoSettingsLookup::instance()->setPresetBitsConverter(
        [](const VXNDPresetWrapper* preset, uint32_t* bits) {
            *bits = 0;
            const QByteArray archive = preset ? preset->data() : QByteArray();
            if (archive.isEmpty()) return VXResult(kVXNoErr);
            CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                               CFIndex(archive.size())));
            PCStackSettingsOwner settings(new PCStackSettings());
            if (VXResult err = settings.get()->load(data.get())) return err;
            *bits = settings.get()->settingsFlags();
            return VXResult(kVXNoErr);
        });
    // The edit module's backups of a photo being edited: its layered photo,
    // written by the stack document saver.
    PCBackupMgr::setPhotoWriter([](KMFHost*, PCStackDocCtrlr* docCtrlr, const VXQtPath& path) -> VXResult {
        VXCoreStackDocSaveOwner save(new VXCoreStackDocSave());
        return save.get()->saveBackup(docCtrlr, path.toString());
    });
    return PCStackCtrlr::registerModel();
}

VXResult SXFrameworkStartupServices::editStackConfigInitialize() {
    // The stacks' long re-configurations (a noise-reduction analysis, a
    // chroma rebuild) run on a worker under the shared modal progress.
    VXCoreStackConfig::setMaker([] { return std::unique_ptr<VXCoreStackConfig>(new PCStackConfig()); });
    return kVXNoErr;
}

VXResult SXFrameworkStartupServices::exploreInitialize(const SXExploreParams& p, bool* upgradeNeeded) {
    qRegisterMetaType<VXQtPath>("VXQtPath");
    VXExploreParams params;
    params.setValue(VXExploreParams::kIgnoreMetadataPaths, p.ignoreMetadataPaths);
    params.setValue(VXExploreParams::kEnableWatchedFolders, p.enableWatchedFolders);
    params.setValue(VXExploreParams::kTimeBetweenWatchedFolderScanMS, p.timeBetweenWatchedFolderScanMS);
    params.setValue(VXExploreParams::kDatastore, p.datastore);
    params.setValue(VXExploreParams::kDatastoreType, p.datastoreType);
    params.setValue(VXExploreParams::kRunConsistencyCheck, p.runConsistencyCheck);
    params.setValue(VXExploreParams::kMetadataFileExtensions, p.metadataFileExtensions);
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(p.datastoreLocation, true)));
    if (p.recoverQuestion) params.setRecoverQuestion(p.recoverQuestion);
    params.setUpdateFromSidecar([](const VXQtPath& photo, bool* updated) {
        VXNDService* nd = VXNDService::sharedInstance();
        if (!nd) {
            if (updated) *updated = false;
            return VX_LOG_EVENT(kVXErrCatalogUnavailable);
        }
        return nd->updateFromSidecarByPhotoPath(photo, updated);
    });
    // The datastore folder itself is made here; the catalog makes its file.
    QDir().mkpath(p.datastoreLocation);
    SXMainWindow* window = SXMainWindow::instance();
    VXResult err = VXExploreService::initialize(window ? window->settingsWrapper() : nullptr, params, false,
                                                upgradeNeeded);
    if (err) return err;
    if (VXExploreService* c = catalog()) {
        auto* factory = new ToolsForFilterFactory;
        c->setToolsForFilterFactory(factory);
        factory->Release();
    }
    // The providers read the catalog and settings through the framework.
    if (!SXPhotoServices::shared()) SXPhotoServices::setShared(std::make_shared<SXFrameworkPhotoServices>());
    return kVXNoErr;
}

int32_t SXFrameworkStartupServices::exploreCurrentVersion() {
    return catalog() ? catalog()->currentVersion() : 0;
}

VXResult SXFrameworkStartupServices::exploreUpgrade(QStringList* keysToSync) {
    if (!catalog()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // Already on the start-up's worker thread under its progress: the
    // conversion runs here, through its one home.
    auto* tools = new SXExploreToolsForUpgrade;
    SXExploreUpgradeDatabaseCmd upgrade(nullptr, tools, catalog());
    VXResult err = upgrade.convert();
    tools->Release();
    if (keysToSync) {
        keysToSync->clear();
        for (const VXExploreKey& k : upgrade.keysToSync())
            *keysToSync << k.value();
    }
    return err;
}

VXResult SXFrameworkStartupServices::exploreRunLoaderThread() {
    return catalog() ? catalog()->runLoaderThread() : VX_LOG_EVENT(kVXErrCatalogUnavailable);
}

bool SXFrameworkStartupServices::exploreNewDatabase() {
    return catalog() && catalog()->newDatabase();
}

QString SXFrameworkStartupServices::exploreDatabaseGuid() {
    return catalog() ? catalog()->getDatabaseGuid() : QString();
}

VXResult SXFrameworkStartupServices::exploreLoadSmartAlbums() {
    return catalog() ? catalog()->loadSmartAlbums() : VX_LOG_EVENT(kVXErrCatalogUnavailable);
}

VXResult SXFrameworkStartupServices::backgroundTasksInitialize(int32_t threads) {
    if (!mTasks) mTasks = new VXBackgroundTaskMgr;
    mTasks->setThreads(threads);
    mTasks->loadConfig(nullptr);
    return mTasks->initialize();
}

VXResult SXFrameworkStartupServices::batchMgrInitialize() {
    return SXBatchMgr::instance()->initialize();
}

VXResult SXFrameworkStartupServices::importMgrCreate(const QString& productName) {
    return BRImportMgr::createInstance(
        mTasks, VXQtPathUtils::getUserAppDataPathForProduct(productName, QString(), true).toString());
}

VXResult SXFrameworkStartupServices::exportMgrAttach() {
    SXExportMgr* exports = SXExportMgr::instance();
    if (VXResult err = exports->initialize(mTasks)) return err;
    VXConfig* config = VXConfig::sharedInstance();
    SXExportMgr::readLogLevel(config);
    config->registerCallback(QStringLiteral("export_mgr"), &SXExportMgr::onLogConfigChanged);
    // The manager opens the export dialog for a selection.
    SXExportDlg2::install();
    // "Open in" of the export's finishing actions goes to the external
    // editors the user has; a name none of them has opens nothing.
    SXExportLauncher::instance().openIn = [](const QString& editor, const QStringList& paths) {
        SXExternalEditorMgr* editors = SXExternalEditorMgr::instance();
        if (!editors || !editors->editorWithDisplayName(editor)) return VXResult(kVXNoErr);
        QList<VXPhotoLocation*> locations;
        for (const QString& path : paths)
            locations << VXPhotoLocation::createWithPath(VXQtPath(path));
        editors->launchEditor(locations, editor);
        for (VXPhotoLocation* location : locations)
            if (location) location->Release();
        return VXResult(kVXNoErr);
    };
    return kVXNoErr;
}

VXResult SXFrameworkStartupServices::ndInitialize(const SXNDParams& p) {
    auto* params = new VXNDServiceParams;
    params->setMachineUUID(p.machineUUID);
    params->setWriteSidecarFiles(p.writeSidecarFiles);
    params->setEditSettingsKey(SXHostConfig::preferredSettingsKey());
    params->setDatabaseLocation(VXQtPath(p.databaseLocation, true));
    params->setUserPresetFileLocation(VXQtPath(p.userPresetLocation, true));
    params->setFactoryPresetFileLocation(VXQtPath(p.factoryPresetLocation, true));
    if (p.hasPresetProcessor) {
        auto* processor = new SXPresetProcessor;
        params->setPresetProcessor(processor);
        processor->Release();
    }
    if (p.sidecarPathResolver) {
        auto* resolver = new ResolverBridge(p.sidecarPathResolver);
        params->setSidecarPathResolver(resolver);
        resolver->Release();
    }
    params->setErrorDialogCallback(p.errorDialog);
    params->setPhotoSettingPresetTypes(p.photoSettingPresetTypes);
    if (VXExploreService* c = catalog()) {
        auto* tools = new VXNDPhotoMetadataTools(c);
        params->setPhotoMetadataTools(tools);
        tools->Release();
    }
    VXResult err = VXNDService::initialize(params);
    params->Release();
    return err;
}

VXResult SXFrameworkStartupServices::ndIngestPresets(bool firstLaunch) {
    VXNDService* nd = VXNDService::sharedInstance();
    return nd ? nd->ingestPresets(firstLaunch) : VX_LOG_EVENT(kVXErrCatalogUnavailable);
}

VXResult SXFrameworkStartupServices::ndDeleteAllSidecarMetadata() {
    VXNDService* nd = VXNDService::sharedInstance();
    return nd ? nd->deleteAllSidecarMetadata() : VX_LOG_EVENT(kVXErrCatalogUnavailable);
}

VXResult SXFrameworkStartupServices::ndDeletePreset(const QString& guid) {
    VXNDService* nd = VXNDService::sharedInstance();
    if (!nd) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXResult err = nd->deletePreset(guid, true, QString());
    // A beta style that was never installed is already where it should be.
    return err == kVXErrNotFound ? kVXNoErr : err;
}

void SXFrameworkStartupServices::setImageCacheMaxWriteQueueKB(uint64_t kb) {
    SXStartupServices::setImageCacheMaxWriteQueueKB(kb);
    VXImageCacheMgr::sharedInstance()->setMaxWriteQueueSizeKB(kb);
}

void SXFrameworkStartupServices::setImageCacheFolder(const QString& folder, int32_t tileStoreType) {
    SXStartupServices::setImageCacheFolder(folder, tileStoreType);
    VXImageSetTileStoreType(tileStoreType);
    // A folder that cannot be used was logged where it was refused; the
    // images then stay in memory.
    VXImageSetCacheFolderPath(VXQtPath(folder, true));
}

VXResult SXFrameworkStartupServices::previewInitialize(const QString& productName, const QString& srgbName) {
    VXResult err = VXPreviewSvc::initialize(productName, srgbName);
    if (err) return err;
    if (VXPreviewSvc* p = VXPreviewSvc::sharedInstance()) {
        // The key the host configuration chose for this product.
        p->setPreferredNDESettingsKey(SXHostConfig::preferredSettingsKey());
        const bool lens =
            SXSettings::hasSharedInstance() && SXSettings::sharedInstance()->applyLensCorrectionToRaw();
        VXPreviewSvc::setApplyLensCorrection(lens);
        auto* tools = new MetadataToolsBridge(lens);
        p->setMetadataTools(tools);
        tools->Release();
        // The tracker keeps the files that failed a decoder, and hands the
        // list of files the service must skip over at the start-up check.
        SXBadFileTracker* tracker = SXBadFileTracker::instance();
        p->setBadFilesProvider(tracker);
        tracker->setExclusionSink([](const QList<VXQtPath>& paths) {
            if (VXPreviewSvc* service = VXPreviewSvc::sharedInstance()) service->setExclusionList(paths);
        });
    }
    return kVXNoErr;
}

void SXFrameworkStartupServices::previewSetMemoryCacheMaxSizeKB(uint64_t kb) {
    SXStartupServices::previewSetMemoryCacheMaxSizeKB(kb);
    if (VXPreviewSvc* p = VXPreviewSvc::sharedInstance()) p->setMemoryCacheMaxSize(kb);
}

void SXFrameworkStartupServices::previewSetThreads(int32_t threads) {
    VXPreviewSvc* p = VXPreviewSvc::sharedInstance();
    if (!p) return;
    auto* config = new VXPreviewSvcClientConfig;
    config->setThreads(3, threads);
    config->setThreads(2, threads);
    p->setFSMConfig(config);
    config->Release();
}

void SXFrameworkStartupServices::previewPause() {
    if (VXPreviewSvc* p = VXPreviewSvc::sharedInstance()) p->pause();
}

VXResult SXFrameworkStartupServices::badFileTrackerInitialize(const QString&) {
    // The files the last run crashed on join the list (and are named to the
    // user) before the preview service resumes and could decode them again.
    return SXBadFileTracker::instance()->checkLastRun();
}

VXResult SXFrameworkStartupServices::previewResume() {
    VXPreviewSvc* p = VXPreviewSvc::sharedInstance();
    return p ? p->resume() : kVXNoErr;
}

// ---- Catalog and settings for the providers --------------------------------------------------------

class SXFrameworkPhotoServices::Proxy : public IVXNDServiceListener {
public:
    explicit Proxy(SXNDSvcListener* l) : listener(l) {}
    void messageReceived(const VXNDServiceMsg& message) override {
        QList<SXNDServiceRecord> records;
        for (const VXNDServiceRecord& r : message.records)
            records << SXNDServiceRecord{r.type, r.guid, r.context};
        if (SXNDSvcListener* l = listener.load()) l->onNDServiceMessage(records);
    }
    std::atomic<SXNDSvcListener*> listener;
};

namespace {

void toItem(VXExploreBaseItem* in, SXCatalogItem* out) {
    out->guid = in->guid();
    out->type = in->type();
    out->path = in->path().toString();
    out->deleted = in->deleted();
    out->cloudObject = in->isNimbrelObject();
    out->ndeSettings = static_cast<uint32_t>(in->ndeSettings());
    out->blurhash = in->blurhash();
    out->hasMetadata = in->hasMetadata();
    if (auto* v = dynamic_cast<VXExploreVersion*>(in)) {
        out->isVersion = true;
        out->originalGuid = v->original();
    }
    const VXExploreMetadata& m = in->metadata();
    out->colorProfileName = m.colorProfile;
    out->metadata.orientation = m.orientation;
    out->metadata.cameraOrientation = m.cameraOrientation;
    out->metadata.make = m.make;
    out->metadata.model = m.model;
    out->metadata.lensMake = m.lensMake;
    out->metadata.lensModel = m.lensModel;
    out->metadata.width = m.width;
    out->metadata.height = m.height;
    out->metadata.colorProfileEnum = m.colorProfileEnum;
    out->metadata.keywords = m.keywords;
    out->metadata.captureDate = m.captureDate;
    out->metadata.changedDate = m.changedDate;
}

} // namespace

VXResult SXFrameworkPhotoServices::readItem(const QString& guidOrKey, SXCatalogItem* item, bool* found) {
    *found = false;
    VXExploreService* c = catalog();
    if (!c) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreBaseItem* raw = nullptr;
    VXResult err = c->readCopy(guidOrKey, 0, &raw);
    if (err == kVXNoErr && !raw) {
        // Not a GUID: try it as a key.
        VXExploreKey key(guidOrKey);
        VXResult keyErr = c->readCopy(key, 0, &raw);
        if (keyErr == kVXNoErr) err = keyErr;
    }
    if (err || !raw) return err;
    {
        QMutexLocker lock(raw->itemLock());
        toItem(raw, item);
    }
    raw->Release();
    *found = true;
    return kVXNoErr;
}

VXResult SXFrameworkPhotoServices::guidForPath(const QString& path, QString* guid) {
    VXExploreService* c = catalog();
    if (!c) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreKey key;
    VXResult err = c->keyFromPath(VXQtPath(path), &key);
    if (err == kVXErrNotFound) return kVXNoErr; // no photo there
    if (err) return err;
    return c->guidForKey(key, guid);
}

VXResult SXFrameworkPhotoServices::isLocal(const QString& guid, bool* local) {
    VXExploreService* c = catalog();
    return c ? c->isLocal(guid, local) : VX_LOG_EVENT(kVXErrCatalogUnavailable);
}

VXResult SXFrameworkPhotoServices::update(const SXCatalogItem& item, uint32_t fieldMask, const QString& by) {
    VXExploreService* c = catalog();
    if (!c) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExploreBaseItem* raw = nullptr;
    VXResult err = c->readCopy(item.guid, 0, &raw);
    if (err) return err;
    if (!raw) return VX_LOG_EVENT(kVXErrNotFound);
    {
        QMutexLocker lock(raw->itemLock());
        raw->setNdeSettings(static_cast<int32_t>(item.ndeSettings));
        if (item.blurhash != raw->blurhash()) raw->setBlurhash(item.blurhash);
        if (item.hasMetadata) {
            VXExploreMetadata m = raw->metadata();
            m.orientation = item.metadata.orientation;
            m.cameraOrientation = item.metadata.cameraOrientation;
            m.make = item.metadata.make;
            m.model = item.metadata.model;
            m.keywords = item.metadata.keywords;
            m.captureDate = item.metadata.captureDate;
            m.changedDate = item.metadata.changedDate;
            m.colorProfileEnum = item.metadata.colorProfileEnum;
            m.colorProfile = item.colorProfileName;
            raw->setMetadata(m);
            raw->setLens(item.metadata.lensMake, item.metadata.lensModel);
            raw->setDimensions(item.metadata.width, item.metadata.height);
        }
    }
    err = c->update(raw, fieldMask, by);
    raw->Release();
    return err;
}

QStringList SXFrameworkPhotoServices::normalizeKeywords(const QStringList& keywords) {
    VXExploreService* c = catalog();
    return c ? c->normalizeKeywordsToMKL(keywords) : keywords;
}

bool SXFrameworkPhotoServices::hasSettingsService() const {
    return VXNDService::sharedInstance() != nullptr;
}

VXResult SXFrameworkPhotoServices::readSettingKinds(const QString& guid, bool* hasSettings, uint32_t* kinds) {
    *hasSettings = false;
    *kinds = 0;
    VXNDService* nd = VXNDService::sharedInstanceAddRef();
    if (!nd) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXNDSettingsWrapper* wrapper = nullptr;
    VXResult err = nd->getEditSettingsForPhotoCopy(guid, &wrapper, false);
    nd->Release();
    if (err || !wrapper) return err;
    *hasSettings = true;
    const QByteArray archive = wrapper->archive();
    wrapper->Release();
    if (archive.isEmpty()) return kVXNoErr;
    // The kinds inside the stack, as the edit stack's archive reader tells
    // them.
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), CFIndex(archive.size())));
    PCStackSettingsOwner settings(new PCStackSettings());
    if (VXResult parsed = settings.get()->load(data.get())) return parsed; // logged there
    *kinds = settings.get()->settingsFlags() & kSXEditKindsAll;
    return kVXNoErr;
}

QString SXFrameworkPhotoServices::sidecarExtension() const {
    return QString::fromLatin1(VXNDService::kSidecarExtension);
}

void SXFrameworkPhotoServices::addSettingsListener(SXNDSvcListener* listener) {
    VXNDService* nd = VXNDService::sharedInstance();
    if (!nd) return;
    mProxy = std::shared_ptr<Proxy>(new Proxy(listener), [](Proxy* p) { p->Release(); });
    nd->addListener(mProxy.get(), VXNDServiceMsg::kCategoryPhotoSettings);
}

void SXFrameworkPhotoServices::removeSettingsListener(SXNDSvcListener*) {
    if (!mProxy) return;
    mProxy->listener.store(nullptr);
    if (VXNDService* nd = VXNDService::sharedInstance()) nd->removeListener(mProxy.get());
    mProxy.reset();
}
