#include "brpreflightworker.h"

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

namespace {
constexpr uint32_t kPreflightReadFlags = 64;

bool isPreviewable(int32_t type) {
    // photos, versions and videos
    return type == kVXExploreItemPhoto || type == kVXExploreItemVersion || type == kVXExploreItemVideo;
}
} // namespace

BRPreflightWorker::BRPreflightWorker(BRGridControllerBase* grid,
                                     BRBrowsePreflightController* preflightController,
                                     const QList<VXExploreKey>& keys, VXExploreService* catalog,
                                     VXPreviewSvc* previews)
    : mGrid(grid), mPreflightController(preflightController), mKeys(keys) {
    setAutoDelete(true);
    mCatalog = catalog ? catalog : VXExploreService::sharedInstance();
    if (mCatalog) mCatalog->AddRef();
    mPreviews = previews ? previews : VXPreviewSvc::sharedInstance();
    if (mPreviews) mPreviews->AddRef();
}

BRPreflightWorker::~BRPreflightWorker() {
    releaseServices();
}

void BRPreflightWorker::releaseServices() {
    if (mPreviews) mPreviews->Release();
    mPreviews = nullptr;
    if (mCatalog) mCatalog->Release();
    mCatalog = nullptr;
}

bool BRPreflightWorker::shouldStop() const {
    return isCancelled() || !mCatalog || mCatalog->isShutDown() || !mPreviews || mPreviews->isShutDown();
}

void BRPreflightWorker::run() {
    BRModelAdaptor* model = mGrid ? mGrid->browseModel() : nullptr;
    auto* batch = new BRBrowsePreflightTaskBatch(mPreviews);
    const int32_t fsmClient = mPreviews ? mPreviews->getFSMClientID() : -1;
    if (mPreviews) mPreviews->pauseByClient(fsmClient);
    QStringList profiles = mDisplayProfiles.values();
    profiles.sort();
    for (const VXExploreKey& key : mKeys) {
        if (shouldStop()) break;
        if (!key.isValid()) continue;
        VXExploreBaseItem* item = nullptr;
        const VXResult err = mCatalog->readCopy(key, kPreflightReadFlags, &item);
        if (err != kVXNoErr) {
            VX_LOG_EVENT(err);
            break;
        }
        if (!item) continue;
        const int32_t type = item->type();
        auto* photo = dynamic_cast<VXExplorePhoto*>(item);
        VXQtPath path = item->path();
        // A version is read from the file of the photo it was made from.
        if (type == kVXExploreItemVersion && path.isEmpty()) mCatalog->pathForKey(key, &path);
        if (!isPreviewable(type) || (photo && photo->corrupt()) || path.toString().isEmpty()) {
            item->Release();
            continue;
        }
        const QString suffix = path.extension().toLower();
        VXPreviewSvcFSM* fsm = mPreviews->getStateMachine(suffix, QStringLiteral("accurate"));
        if (!fsm) { // a file the service does not read
            item->Release();
            continue;
        }
        // Nothing to do when a preview for the display profiles exists or a
        // job for it is under way.
        bool needed = true;
        if (VXPreviewSvcEntry* entry = mPreviews->checkCacheCopy(key)) {
            VXImageRef image = nullptr;
            int32_t serial = 0;
            const QString profile = profiles.isEmpty() ? QString() : profiles.first();
            if (entry->getPreviewCopy(&image, QString(), profile, &serial)) needed = false;
            if (image) VXImageRelease(image);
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
        auto* params = new VXPreviewSvcParams();
        params->setUrl(path);
        params->setKey(key);
        params->setJobFlags(kVXPreviewJobThumbnail);
        params->setPriority(mBasePriority + (mGrid && mGrid->isVisibleKey(key) ? kVisibleBoost : 0));
        params->setClientID(mClientID);
        params->setUserRequestID(QString::fromLatin1(kUserRequestId));
        params->setDisplayTransforms(profiles);
        params->setCacheOriginal(true);
        params->setAlwaysWriteThumbnail(true);
        params->setStateMachine(fsm);
        params->setPhotoGUID(item->guid());
        params->setDefaultColorProfile(mPreviews->srgbProfileName());
        params->setNoiseReductionEnabled(false);
        params->setSharpeningEnabled(false);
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
    if (mPreviews) mPreviews->resumeByClient(fsmClient);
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
