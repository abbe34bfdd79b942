#include "brpreflightworker.h"

#include <utility>

#include "brbrowsepreflightcontroller.h"
#include "brbrowsepreflighttaskbatch.h"
#include "brgridcontrollerbase.h"
#include "brmodeladaptor.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXNDService.h"

namespace {
constexpr uint32_t kPreflightReadFlags = 64;

bool isPreviewable(int32_t type) {
    // photos, versions and videos
    return type == kVXExploreItemPhoto || type == kVXExploreItemVersion || type == kVXExploreItemVideo;
}
} // namespace

QString BRPreflightWorker::qualityForPreviewMode(int32_t mode) {
    if (mode <= 0) return QString();
    if (mode == 1) return QStringLiteral("fast");
    return QStringLiteral("accurate");
}

BRPreflightWorker::BRPreflightWorker(BRGridControllerBase* grid,
                                     BRBrowsePreflightController* preflightController,
                                     const QList<VXExploreKey>& keys, VXExploreService* catalog,
                                     VXPreviewSvc* previews, VXNDService* settings)
    : mGrid(grid), mPreflightController(preflightController), mKeys(keys) {
    setAutoDelete(true);
    mCatalog = catalog ? catalog : VXExploreService::sharedInstance();
    if (mCatalog) mCatalog->AddRef();
    mPreviews = previews ? previews : VXPreviewSvc::sharedInstance();
    if (mPreviews) mPreviews->AddRef();
    mSettings = settings ? settings : VXNDService::sharedInstance();
    if (mSettings) mSettings->AddRef();
}

BRPreflightWorker::~BRPreflightWorker() {
    releaseServices();
}

void BRPreflightWorker::releaseServices() {
    if (mSettings) mSettings->Release();
    mSettings = nullptr;
    if (mPreviews) mPreviews->Release();
    mPreviews = nullptr;
    if (mCatalog) mCatalog->Release();
    mCatalog = nullptr;
}

bool BRPreflightWorker::shouldStop() const {
    return isCancelled() || !mCatalog || mCatalog->isShutDown() || !mPreviews || mPreviews->isShutDown();
}

void BRPreflightWorker::pauseFSM() {
    mFSMClient = mPreviews ? mPreviews->getFSMClientID() : -1;
    if (mPreviews) mPreviews->pauseByClient(mFSMClient);
}

void BRPreflightWorker::resumeFSM() {
    if (mPreviews) mPreviews->resumeByClient(mFSMClient);
}

bool BRPreflightWorker::hasEditSettings(const QString& guid) const {
    if (!mSettings || guid.isEmpty()) return false;
    VXNDSettingsWrapper* settings = nullptr;
    const VXResult err = mSettings->getEditSettingsForPhotoCopy(guid, &settings, false);
    VX_LOG_EVENT(err);
    if (!settings) return false;
    const bool has = !settings->archive().isEmpty();
    settings->Release();
    return has;
}

void BRPreflightWorker::run() {
    BRModelAdaptor* model = mGrid ? mGrid->browseModel() : nullptr;
    auto* batch = new BRBrowsePreflightTaskBatch(mPreviews);
    // The state machines wait from the first request this run makes to its
    // end; a run that asks for nothing leaves them running.
    bool paused = false;
    QStringList profiles = mDisplayProfiles.values();
    profiles.sort();
    const QString profile = profiles.isEmpty() ? QString() : profiles.first();
    // Read through a const list: the keys stay shared with the grid's list,
    // where walking a shared list that is not const copies every key.
    for (const VXExploreKey& key : std::as_const(mKeys)) {
        if (shouldStop()) break;
        if (!key.isValid()) continue;
        // A key whose preview is made costs one cache look-up: its item is
        // not read.
        if (VXPreviewSvcEntry* entry = mPreviews->checkCacheCopy(key)) {
            const bool made = entry->getPreviewCopy(nullptr, QString(), profile, nullptr);
            entry->Release();
            if (made) continue;
        }
        VXExploreBaseItem* item = nullptr;
        // An item that cannot be read is skipped: the keys after it still
        // get their previews.
        const VXResult err = mCatalog->readCopy(key, kPreflightReadFlags, &item);
        VX_LOG_EVENT(err);
        if (!item) continue;
        if (err != kVXNoErr) {
            item->Release();
            continue;
        }
        const int32_t type = item->type();
        auto* photo = dynamic_cast<VXExplorePhoto*>(item);
        VXQtPath path = item->path();
        // A version is read from the file of the photo it was made from.
        if (type == kVXExploreItemVersion && path.isEmpty()) mCatalog->pathForKey(key, &path);
        if (!isPreviewable(type) || (photo && photo->corrupt()) || path.toString().isEmpty()) {
            item->Release();
            continue;
        }
        // Photos with edit settings are always made accurately; the others
        // in the quality browse is set to.
        const QString quality = hasEditSettings(item->guid()) ? QStringLiteral("accurate") : mQuality;
        const bool cloud = item->isNimbrelObject();
        const QString suffix = path.extension().toLower();
        VXPreviewSvcFSM* fsm = cloud ? mPreviews->getStateMachine(QStringLiteral("Nimbrel"), QString())
                                     : mPreviews->getStateMachine(suffix, quality);
        if (!fsm) { // a file the service does not read
            item->Release();
            continue;
        }
        // Nothing to do when a job for the preview is under way.
        bool needed = true;
        if (VXPreviewSvcEntry* entry = mPreviews->checkCacheCopy(key)) {
            if (VXPreviewSvcFSMMemento* memento = entry->mementoForFSM(fsm)) {
                const int32_t state = memento->state();
                if (state == VXPreviewSvcFSMMemento::kReadingEmbedded ||
                    state == VXPreviewSvcFSMMemento::kDecoding)
                    needed = false;
                memento->Release();
            }
            entry->Release();
        }
        if (!needed) {
            item->Release();
            continue;
        }
        if (!paused) {
            pauseFSM();
            paused = true;
        }
        auto* params = new VXPreviewSvcParams();
        params->setUrl(path);
        params->setKey(key);
        params->setJobFlags(kVXPreviewJobThumbnail);
        params->setPriority(mBasePriority + (mGrid && mGrid->isPriorityKey(key) ? kVisibleBoost : 0));
        params->setClientID(mClientID);
        params->setUserRequestID(QString::fromLatin1(kUserRequestId));
        params->setDisplayTransforms(profiles);
        params->setCacheOriginal(true);
        params->setAlwaysWriteThumbnail(true);
        params->setStateMachine(fsm);
        params->setPhotoGUID(item->guid());
        VXPreviewSvc::prepareJob(params);
        params->setDefaultColorProfile(mPreviews->srgbProfileName());
        params->setNoiseReductionEnabled(false);
        params->setSharpeningEnabled(false);
        // The catalog's turn (a photo rotated in browse) over the file's own,
        // as the grid's cells ask for it.
        double aspect = 1.0;
        if (item->hasMetadata()) {
            const VXExploreMetadata& metadata = item->metadata();
            if (metadata.orientation) params->setOrientation(metadata.orientation);
            if (metadata.cameraOrientation) params->setCameraOrientation(metadata.cameraOrientation);
            if (metadata.width > 0 && metadata.height > 0) aspect = double(metadata.width) / metadata.height;
        }
        // A photo whose pixels are with the cloud service shows its blurhash
        // until they arrive.
        if (cloud && !item->blurhash().isEmpty()) params->setBlurhash(item->blurhash(), aspect);
        if (model) {
            params->setHighQualityThumbnailSize(model->thumbnailSize());
            params->setSerial(model->serialForKey(key));
            if (VXImageCacheCollection* collection = model->createCacheCollection(key, item)) {
                params->setDiskCacheCollection(collection);
                collection->Release();
            }
        }
        item->Release();
        batch->addTask(params);
    }
    if (paused) resumeFSM();
    mRequestsQueued.store(batch->taskCount());
    if (batch->taskCount() > 0 && !isCancelled() && mPreflightController)
        mPreflightController->addTaskBatch(batch);
    else
        delete batch;
    releaseServices();
    // Last: the grid may be waiting for this to stop; once it is off the
    // list the worker holds nothing the grid's owner may be shutting down.
    if (mGrid) mGrid->removePreflightWorker(this);
}
