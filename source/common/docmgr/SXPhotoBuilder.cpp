/*
 * Adds settings conversion, a match-reference switch and cache lookups to the base photo builder,
 * using hooks kept in process-wide statics. A settings read first runs the conversion hook and
 * falls back to the base class when that yields nothing. Making preview parameters lets the base
 * fill them, then loads the photo's settings into a temporary stack controller to decide the
 * match-reference switch. The settings key is taken once, at construction, while the other hooks
 * are looked up at each use, so replacing one of those also affects builders that already exist.
 */
#include "SXPhotoBuilder.h"

#include <atomic>
#include <mutex>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

// No image-cache collection was made for the key.
constexpr VXResult kNoCollection = 1003;

// Plain function pointers can be swapped atomically; the two std::function hooks below cannot, so
// sMakerLock guards each copy and assignment of them.
std::atomic<SXPhotoBuilder::SettingsMigration> sSettingsMigration{nullptr};
std::atomic<SXPhotoBuilder::SettingsKeySource> sKeySource{nullptr};
std::mutex sMakerLock;
SXPhotoBuilder::CacheCollectionMaker sCacheCollectionMaker;
VXQtPhotoBuilder::CachedPreviewReader sPreviewSource;

// The browse module's cached preview of a key: 1005 for an empty key, 1026
// without a browse module, 0 without an image when browse has none.
VXResult readCachedPreview(const VXExploreKey& key, int32_t previewType, int32_t level, VXImageRef* image) {
    *image = nullptr;
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    VXQtPhotoBuilder::CachedPreviewReader source;
    {
        // The lock covers only the copy. Calling the reader outside it lets slow reads run side by
        // side, and a reader that reaches a setter does not deadlock on this non-recursive mutex.
        std::lock_guard<std::mutex> guard(sMakerLock);
        source = sPreviewSource;
    }
    // An uninstalled reader is an ordinary state, so its code is returned without a log entry,
    // unlike the invalid key above.
    if (!source) return kVXErrNullObject;
    return source(key, previewType, level, image);
}

} // namespace

SXPhotoBuilder::SXPhotoBuilder() {
    if (SettingsKeySource key = sKeySource.load(std::memory_order_acquire)) setSettingsKey(key());
    setCachedPreviewReader(readCachedPreview);
}

SXPhotoBuilder::~SXPhotoBuilder() {
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
}

void SXPhotoBuilder::setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr) {
    // The new reference is taken before the old one is dropped, so setting the controller already
    // held cannot bring its count to zero in between.
    if (ctrlr) ctrlr->AddRef();
    if (VXCoreStackDocCtrlr* old = std::exchange(mStackDocCtrlr, ctrlr)) old->Release();
}

void SXPhotoBuilder::setSettingsMigration(SettingsMigration migration) {
    // The release store pairs with the acquire load in settingsMigration(): a thread that sees the
    // pointer also sees what was written before it was installed.
    sSettingsMigration.store(migration, std::memory_order_release);
}

SXPhotoBuilder::SettingsMigration SXPhotoBuilder::settingsMigration() {
    return sSettingsMigration.load(std::memory_order_acquire);
}

void SXPhotoBuilder::setCachedPreviewSource(CachedPreviewReader reader) {
    std::lock_guard<std::mutex> guard(sMakerLock);
    sPreviewSource = std::move(reader);
}

void SXPhotoBuilder::setSettingsKeySource(SettingsKeySource source) {
    sKeySource.store(source, std::memory_order_release);
}

void SXPhotoBuilder::setCacheCollectionMaker(CacheCollectionMaker maker) {
    std::lock_guard<std::mutex> guard(sMakerLock);
    sCacheCollectionMaker = std::move(maker);
}

VXQtPhotoBuilder* SXPhotoBuilder::makePhotoBuilder() {
    return new SXPhotoBuilder;
}

VXResult SXPhotoBuilder::loadPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings) {
    VX_SOFT_ASSERT(outSettings, return kVXErrInternal);
    *outSettings = nullptr;
    // Cleared on every call, so a second load through the same builder does not report the
    // conversion of the first.
    mSettingsMigrated = false;
    if (mUseMigrationFallback) {
        const VXResult err = loadMigratedPhotoSettings(guid, outSettings);
        // Cancelling ends the load here; falling through would start the base read after the user
        // had stopped it.
        if (err == kVXErrCancelled) return err;
        // A failed conversion was logged and keeps its entry: the photo then
        // loads with the settings it has.
        if (!err && *outSettings) {
            mSettingsMigrated = true;
            return kVXNoErr;
        }
    }
    return VXQtPhotoBuilder::loadPhotoSettings(guid, outSettings);
}

VXResult SXPhotoBuilder::loadMigratedPhotoSettings(const QString& guid, VXNDSettingsWrapper** outSettings) {
    VX_SOFT_ASSERT(outSettings, return kVXErrInternal);
    *outSettings = nullptr;
    const SettingsMigration migrate = settingsMigration();
    if (!migrate) return kVXNoErr;
    bool migrated = false;
    // The migration logs its own failures.
    if (VXResult err = migrate(photoPath(), guid, threadCount(), progress(), &migrated)) return err;
    VXNDService* settings = VXNDService::sharedInstance();
    // Success with a null *outSettings means nothing to hand over, and loadPhotoSettings then
    // takes the base class's path.
    if (!migrated || !settings) return kVXNoErr;
    // The conversion stored the photo's settings: read them back as every
    // later load reads them.
    const VXResult err = settings->getSettingForPhotoCopy(guid, outSettings, settingsKey(), false);
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult SXPhotoBuilder::makeParamsInternal(const VXQtPath& path, VXPreviewSvcParams** outParams) {
    if (VXResult err = VXQtPhotoBuilder::makeParamsInternal(path, outParams))
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    bool match = true;
    // On failure the parameters the base made are released and nulled, so the caller gets either a
    // complete object or none.
    if (VXResult err = useMatchRef(&match)) {
        (*outParams)->Release();
        *outParams = nullptr;
        return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    }
    (*outParams)->setUseMatchRef(match);
    // Without the fall-back here, a photo waiting in the migration cache is
    // converted by the job itself, on the preview worker.
    if (!mUseMigrationFallback) VXPreviewSvc::prepareJob(*outParams);
    return kVXNoErr;
}

VXResult SXPhotoBuilder::useMatchRef(bool* outUse) const {
    VX_SOFT_ASSERT(outUse, return kVXErrInternal);
    *outUse = true;
    // No settings, or settings with no bytes, answer true with success and never reach the archive
    // loader.
    if (!photoSettings()) return kVXNoErr;
    const QByteArray bytes = photoSettingsData();
    if (bytes.isEmpty()) return kVXNoErr;
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const uint8_t*>(bytes.constData()), CFIndex(bytes.size())));
    const VXResult err = loadStackDocCtrlr(data.get(), outUse); // logged there
    // Settings that are no edit-stack archive (another module's) follow no
    // match reference of the edit stack's: previews of them go on.
    if (err == kVXErrUnreadable) {
        *outUse = true;
        return kVXNoErr;
    }
    return err;
}

VXResult SXPhotoBuilder::loadStackDocCtrlr(CFDataRef data, bool* outUseMatchRef) {
    VX_SOFT_ASSERT(outUseMatchRef, return kVXErrInternal);
    *outUseMatchRef = true;
    PCStackDocCtrlrOwner ctrlr(new PCStackDocCtrlr());
    // Cancelled and unreadable go back unlogged because callers treat them as normal outcomes:
    // useMatchRef turns unreadable into success with true.
    if (VXResult err = ctrlr.get()->loadArchiveWithUsage(data, 1))
        return err == kVXErrCancelled || err == kVXErrUnreadable ? err : VX_LOG_EVENT(err);
    VXCoreStackLayer* layer = ctrlr.get()->layerAtIndex(0);
    if (!layer) {
        *outUseMatchRef = false;
        return kVXNoErr;
    }
    // Either cast may give null, and then the true set at the top stands: a first layer whose
    // stack lacks the colour-tone bundle answers true, while an archive with no layer has already
    // answered false. The layer and its stack are used only while ctrlr is alive.
    auto* stack = dynamic_cast<PCStackCtrlr*>(layer->imageStackCtrlr());
    auto* tone = stack ? dynamic_cast<VXCoreStackBundleColorTone*>(
                             stack->findBundle(QString::fromLatin1(PCModel::kBundleColorTone)))
                       : nullptr;
    if (tone) *outUseMatchRef = tone->useMatchRef();
    return kVXNoErr;
}

VXResult SXPhotoBuilder::imageCacheCollection(const VXExploreKey& key,
                                              VXImageCacheCollection** outCollection) {
    VX_SOFT_ASSERT(outCollection, return kVXErrInternal);
    *outCollection = nullptr;
    CacheCollectionMaker maker;
    {
        std::lock_guard<std::mutex> guard(sMakerLock);
        maker = sCacheCollectionMaker;
    }
    if (key.isValid() && maker) *outCollection = maker(key);
    // An invalid key, no installed maker and a maker that returns null all end in the same
    // unlogged code.
    return *outCollection ? kVXNoErr : kNoCollection;
}
