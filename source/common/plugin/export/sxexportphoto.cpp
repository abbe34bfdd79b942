/*
 * Answers what an export needs to know of a photo (its file, its name, its size after cropping) by
 * trying the sources the photo carries in a fixed order, and groups photos and presets into a job.
 * A valid catalog key comes first for path and name, then the location; a document comes last
 * there but first for the size. The cropped size is kept after the first non-empty answer, so
 * metadata, settings and document must be set before croppedSize or fillRenameContext is called.
 * Lists and jobs hold references and hand out borrowed pointers.
 */
#include "sxexportphoto.h"

#include <QFileInfo>
#include <QMutex>

#include "sxexportparams2.h"
#include "sxhostconfig.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"

namespace {

// Guards gResolver, which is shared by all photos. It is held just long enough to replace or copy
// the function, not while the function runs.
QMutex gResolverLock;
SXExportPhoto::CropResolver gResolver;

// The catalog item of a key (one reference for the caller), or null; the
// readers other than path log nothing and leave their result empty.
VXExploreBaseItem* readItem(const VXExploreKey& key, uint32_t flags) {
    if (!key.isValid()) return nullptr;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return nullptr;
    VXExploreBaseItem* item = nullptr;
    // Non-zero means failure; the pointer is cleared so that callers have a single test, null or
    // not.
    if (catalog->readCopy(key, flags, &item)) item = nullptr;
    catalog->Release();
    return item;
}

QString itemName(const VXExploreKey& key) {
    VXExploreBaseItem* item = readItem(key, 32);
    if (!item) return QString();
    QString name;
    {
        // The name is copied while the item is locked, and the inner scope ends the lock before
        // Release, which may drop the last reference.
        VXExploreItemLocker lock(item);
        name = item->name();
    }
    item->Release();
    return name;
}

} // namespace

void SXExportPhoto::setCropResolver(CropResolver resolver) {
    QMutexLocker lock(&gResolverLock);
    gResolver = std::move(resolver);
}

SXExportPhoto::~SXExportPhoto() {
    if (mDoc) VXDocRelease(mDoc);
    if (mLocation) mLocation->Release();
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
    if (mSettingsData) CFRelease(mSettingsData);
}

void SXExportPhoto::setLocation(VXPhotoLocation* location) {
    if (location) location->AddRef();
    if (mLocation) mLocation->Release();
    mLocation = location;
}

void SXExportPhoto::setMetadata(std::shared_ptr<const VXExploreMetadataProperties> metadata) {
    mMetadata = std::move(metadata);
}

void SXExportPhoto::setDoc(VXDocRef doc) {
    if (doc) VXDocRetain(doc);
    if (mDoc) VXDocRelease(mDoc);
    mDoc = doc;
}

void SXExportPhoto::setStackDocCtrlr(VXCoreStackDocCtrlr* controller) {
    if (controller) controller->AddRef();
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
    mStackDocCtrlr = controller;
}

// The block and the plug-in it belongs to change together, because croppedSize uses the ID to
// decide who can read the block.
void SXExportPhoto::setPluginSettings(const QString& pluginID, CFDataRef settingsData) {
    if (settingsData) CFRetain(settingsData);
    if (mSettingsData) CFRelease(mSettingsData);
    mSettingsData = settingsData;
    mSettingsPluginID = pluginID;
}

void SXExportPhoto::setPathWithData(const QString& path, CFDataRef data) {
    VXPhotoLocation* location = VXPhotoLocation::createWithPath(VXQtPath(path));
    setLocation(location);
    // setLocation took its own reference, so the one from createWithPath is given back here.
    if (location) location->Release();
    // With an empty plug-in ID, croppedSize reads the block as edit stack settings when no
    // resolver is installed.
    setPluginSettings(QString(), data);
}

void SXExportPhoto::settings(QString* pluginID, CFDataRef* data) const {
    if (pluginID) *pluginID = mSettingsPluginID;
    if (data) *data = mSettingsData;
}

// A valid key is final: if the catalog fails, the location and the document are not tried. With no
// key, location or document path the result is still 0 and the output is untouched, so a caller
// should pass in an empty path and test it afterwards.
VXResult SXExportPhoto::path(VXQtPath* out) const {
    if (!out) return VX_LOG_EVENT(kVXErrNullObject);
    if (mKey.isValid()) {
        VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
        if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
        const VXResult err = catalog->pathForKey(mKey, out);
        catalog->Release();
        return err ? VXLogEvent(err, __FILE__, __LINE__) : kVXNoErr;
    }
    if (mLocation) {
        *out = mLocation->path();
    } else if (mDoc) {
        const std::string docPath = VXDocGetPath(mDoc);
        if (!docPath.empty()) *out = VXQtPath(QString::fromStdString(docPath));
    }
    return kVXNoErr;
}

// Each step runs only while the name is still empty, so a catalog lookup that fails falls through
// to the next source, unlike in path.
QString SXExportPhoto::displayName() const {
    QString name;
    if (mKey.isValid()) name = itemName(mKey);
    if (name.isEmpty() && mLocation) {
        // Only a location that itself comes from the catalog has an item to ask; others go
        // straight to their file name.
        if (mLocation->key().isValid() && mLocation->key().origin() == VXExploreKey::kOriginCatalog)
            name = itemName(mLocation->key());
        if (name.isEmpty()) name = mLocation->path().filename();
    }
    if (name.isEmpty() && mStackDocCtrlr) name = mStackDocCtrlr->docPath().filename();
    if (name.isEmpty() && mDoc) name = QString::fromStdString(VXDocGetName(mDoc));
    return name;
}

bool SXExportPhoto::croppedSize(VXRect* rect) {
    if (!rect) return false;
    // An empty rectangle doubles as the mark for "not computed yet", so an empty result is worked
    // out again on the next call.
    if (!VXRectEmpty(mCroppedSize)) {
        *rect = mCroppedSize;
        return true;
    }
    // A document handed in is the photo as it will be written: its settings
    // are in its pixels already.
    if (mDoc) {
        mCroppedSize = VXDocGetBounds(mDoc);
        *rect = mCroppedSize;
        return !VXRectEmpty(mCroppedSize);
    }
    // The full size from the metadata is the input for the crop: a 6000 x 4000 photo starts as
    // that rectangle and the settings cut it down.
    VXRect start{0, 0, 0, 0};
    if (mMetadata) start = VXRect{0, 0, mMetadata->width, mMetadata->height};
    if (mSettingsData) {
        CropResolver resolver;
        {
            // The function is copied out and called without the lock, so a slow resolver does not
            // hold up other photos, and one that calls setCropResolver does not deadlock on this
            // non-recursive mutex.
            QMutexLocker lock(&gResolverLock);
            resolver = gResolver;
        }
        VXRect cropped = start;
        // Without an installed resolver the edit stack's settings tell
        // their own crop.
        VXResult err = kVXErrNotSupported;
        // Without a resolver, settings of any plug-in other than the preferred one keep
        // kVXErrNotSupported, and the size is reported as unknown.
        if (resolver) {
            err = resolver(mSettingsData, mSettingsPluginID, &cropped);
        } else if (mSettingsPluginID.isEmpty() || mSettingsPluginID == SXHostConfig::preferredSettingsKey()) {
            // availableSettings logs its own failure.
            if (PCStackDocCtrlr::availableSettings(mSettingsData, cropped)) return false;
            err = kVXNoErr;
        }
        if (err) {
            VXLogEvent(err, __FILE__, __LINE__);
            return false;
        }
        mCroppedSize = cropped;
        *rect = cropped;
        return true;
    }
    mCroppedSize = start;
    *rect = start;
    return true;
}

// An invalid key gives no item, so the context then gets at most the crop rectangle. The call may
// compute and store the photo's cropped size.
void SXExportPhoto::fillRenameContext(SXRenameEngine::RenameEngineContext& context) {
    if (VXExploreBaseItem* item = readItem(mKey, 64)) {
        context.setItem(item);
        item->Release();
    }
    VXRect size{0, 0, 0, 0};
    if (croppedSize(&size)) context.cropRect = size;
}

// ---------------------------------------------------------------- list

SXExportPhotoList* SXExportPhotoList::fromPhotos(const std::vector<SXExportPhoto*>& photos) {
    auto* list = new SXExportPhotoList();
    for (SXExportPhoto* photo : photos)
        list->append(photo);
    return list;
}

// A null photo is not added, so after fromPhotos an index in the list can be lower than in the
// vector it was built from.
void SXExportPhotoList::append(SXExportPhoto* photo) {
    VX_SOFT_ASSERT(photo != nullptr, return );
    mPhotos.emplace_back(SXExportRetain(photo));
}

SXExportPhoto* SXExportPhotoList::at(int32_t index) const {
    VX_SOFT_ASSERT(index >= 0 && index < size(), return nullptr);
    return mPhotos[size_t(index)].get();
}

SXExportPhoto* SXExportPhotoList::current() const {
    if (mCurrent) return mCurrent;
    return mPhotos.empty() ? nullptr : mPhotos.front().get();
}

void SXExportPhotoList::setCurrentByKey(const VXExploreKey& key) {
    for (const auto& photo : mPhotos) {
        if (photo.get()->mKey == key) {
            photo.get()->mIsCurrent = true;
            // The pointer stays good when the list grows: the vector moves its owners, not the
            // photos they hold.
            mCurrent = photo.get();
            return;
        }
    }
}

// ---------------------------------------------------------------- job

SXExportJobData::~SXExportJobData() = default;

void SXExportJobData::setPhotoList(SXExportPhotoList* list) {
    // The owner takes over the reference that SXExportRetain adds; the caller keeps its own and
    // still has to release it.
    mPhotoList.reset(SXExportRetain(list));
}

// Null entries are skipped, so presetCount may grow by less than the vector's size; a preset given
// twice is stored twice.
void SXExportJobData::addPresets(const std::vector<SXExportParams2*>& presets) {
    for (SXExportParams2* preset : presets)
        if (preset) mPresets.emplace_back(SXExportRetain(preset));
}

SXExportParams2* SXExportJobData::presetAt(int32_t index) const {
    VX_SOFT_ASSERT(index >= 0 && index < presetCount(), return nullptr);
    return mPresets[size_t(index)].get();
}

bool SXExportJobData::runsInBackground() const {
    for (const auto& preset : mPresets)
        if (preset.get()->mAsync) return true;
    return false;
}
