/*
 * Loads one photo for stack editing and reads the saved edit settings of a photo by GUID or
 * catalog key. loadDocForKey turns a key into a location and hands it to loadDoc, which configures
 * a local photo builder, runs it once and moves its document, settings and metadata into this
 * object. The static readers need no instance: editSettingsForKey finds the GUID in the catalog,
 * runs the migration step when one is installed and ends in editSettingsForGuid. Both report "no
 * settings" as success with null data.
 */
#include "SXStackDocBuilder.h"

#include "SXPhotoBuilder.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPhotoLocation.h"

SXStackDocBuilder::SXStackDocBuilder() : VXCoreStackDocBuilder(SXHostConfig::sharedInstance()) {
    mSettingsKey = editSettingsKey();
}

QString SXStackDocBuilder::editSettingsKey() {
    return SXHostConfig::preferredSettingsKey();
}

VXResult SXStackDocBuilder::editSettingsForGuid(const QString& guid, CFDataRef* outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrInternal);
    *outData = nullptr;
    VXNDService* settings = VXNDService::sharedInstance();
    // An empty GUID or an absent service counts as "no settings", so a caller has to test outData
    // as well as the result.
    if (guid.isEmpty() || !settings) return kVXNoErr;
    VXNDSettingsWrapper* stored = nullptr;
    if (VXResult err = settings->getSettingForPhotoCopy(guid, &stored, editSettingsKey(), false))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    if (!stored) return kVXNoErr;
    // The archive is held here before the wrapper's reference goes. CFDataCreate then copies the
    // bytes, so the caller's data depends on neither.
    const QByteArray archive = stored->archive();
    stored->Release();
    if (!archive.isEmpty())
        *outData = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()),
                                CFIndex(archive.size()));
    return kVXNoErr;
}

VXResult SXStackDocBuilder::editSettingsForKey(const VXExploreKey& key, CFDataRef* outData) {
    if (!outData) return VX_LOG_EVENT(kVXErrInternal);
    *outData = nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!key.isValid() || !catalog || catalog->isShutDown()) return kVXNoErr;
    QString guid;
    const VXResult err = catalog->guidForKey(key, &guid);
    if (err == kVXErrNotFound) return kVXNoErr; // not in the catalog: no settings
    if (err) return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    // What the catalog application handed over for the photo becomes its
    // settings first (the photo builder's migration step).
    if (const SXPhotoBuilder::SettingsMigration migrate = SXPhotoBuilder::settingsMigration()) {
        // Only a cancelled migration ends the call. An unresolved path or another migration error
        // falls through, and the settings are read as they stand.
        VXQtPath path;
        if (catalog->pathForKey(key, &path) == kVXNoErr &&
            migrate(path, guid, VXProcessGetNumProcessors(), nullptr, nullptr) == kVXErrCancelled)
            return kVXErrCancelled;
    }
    return editSettingsForGuid(guid, outData);
}

VXResult SXStackDocBuilder::loadDocForKey(const VXExploreKey& key, PCStackDocCtrlr* docCtrlr,
                                          bool useFallbackSettings) {
    VXPhotoLocation* location = nullptr;
    if (VXResult err = VXPhotoLocationFactory::initialize(key, &location))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    const VXResult err = loadDoc(location, docCtrlr, useFallbackSettings);
    // Released before the result is looked at, so success and failure both give the reference
    // back.
    location->Release();
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    return err;
}

VXResult SXStackDocBuilder::loadDoc(VXPhotoLocation* location, PCStackDocCtrlr* docCtrlr,
                                    bool useFallbackSettings) {
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    // The path goes in before the photo builder is set up, because the composite choice below asks
    // path() for the file type.
    setPath(location->path());
    setKey(location->key());
    SXPhotoBuilder photo;
    // Only an image-editor document has a merged composite to choose.
    if (path().isPhotoshop()) photo.setLoadComposite(mMergedComposite);
    photo.setProgress(cancelProgress());
    photo.setLoad16Bit(load16Bit());
    photo.setAddTransparency(true);
    // Always one thread per processor, whatever the thread-count option says.
    photo.setThreadCount(VXProcessGetNumProcessors());
    photo.setLoadGPUData(mLoadOption4);
    photo.setSettingsKey(mSettingsKey);
    (void)docCtrlr; // the photo loader migrates no settings into it in this build
    VXResult result = photo.loadFromInfo(location);
    if (result == kVXNoErr) setDoc(photo.doc());
    // A cancel seen after the load overrides even a success. The document may then already be set,
    // but no settings are taken; the metadata is set in either case.
    if (checkCancel()) result = kVXErrCancelled;
    if (result != kVXErrCancelled) {
        // The settings the settings service keeps for the photo; the
        // documents of this build carry no embedded settings to fall back
        // on, so `useFallbackSettings` finds none.
        (void)useFallbackSettings;
        // An empty archive becomes a null reference, not empty data. The CFRef gives up this
        // function's own reference at the end of the block.
        const QByteArray saved = photo.photoSettingsData();
        CFRef<CFDataRef> data(saved.isEmpty()
                                  ? nullptr
                                  : CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(saved.constData()),
                                                 CFIndex(saved.size())));
        setPhotoSettings(data.get());
    }
    setMetaData(photo.metadata());
    logLoadInfo(SXPhotoBuilder::fileParserName(photo.fileParserImpl()), path().filename(), result);
    return result;
}
