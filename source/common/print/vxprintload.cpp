// Loading the preview of each print item through the preview service: the
// cheapest source first (a document browse keeps open, a preview the
// service holds, the photo's embedded preview), then a render at twice the
// page size. Jobs run on the service's threads; their results reach the
// items under the controller's mutex and the GUI thread as events of the
// controller's queue. Without a running service the preview is loaded on
// the calling thread.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "brcompareviewloadcmd.h"
#include "brdetailviewcache.h"
#include "SXPhotoBuilder.h"
#include "SXStackDocBuilder.h"
#include "VXCoreDocExporter.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vxprintcontroller.h"

namespace {

constexpr const char* kUserRequestID = "PRINT";
// Job priorities: an embedded preview is cheap and shown first; a fit-size
// render waits behind the service's other work of the dialog.
constexpr int32_t kPriorityEmbedded = 110;
constexpr int32_t kPriorityFit = 80;
// The photo's own pixels for a print of a photo browse holds at 100 %.
constexpr int32_t kPriorityActualPixels = 120;
// A held preview this small is a grid thumbnail: taken only until
// something better arrives.
constexpr int kThumbnailWidth = 160;
constexpr int kThumbnailHeight = 120;

enum Kind { kJobEmbedded = 0, kJobFit = 1, kJobActualPixels = 2 };

void trace(const QString& text) {
    VXQtLog::logAtLevel(4, printLogParams(), text);
}

QString keyText(const VXExploreKey& key) {
    return key.value();
}

// An 8-bit RGB image of the library from a Qt image (held previews are Qt
// images); null when the image is empty.
VXImageRef imageFromQImage(const QImage& source) {
    if (source.isNull()) return nullptr;
    const QImage rgb = source.convertToFormat(QImage::Format_RGB888);
    VXImageRef image = nullptr;
    if (VXImageCreateWithParams2({0, 0, rgb.width(), rgb.height()}, 8, 3, kVXColorSpaceRGB, 0,
                                 kVXImageInterleaved, &image))
        return nullptr;
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* line = rgb.constScanLine(y);
        for (int x = 0; x < rgb.width(); ++x)
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(image, x, y, c) = line[x * 3 + c];
    }
    return image;
}
} // namespace

namespace {
// The catalog's GUID of a photo (empty outside the catalog): the preview
// service's jobs that name it show the photo with its saved edit settings.
QString photoGuidOf(const VXExploreKey& key) {
    VXExploreService* catalog = key.isValid() ? VXExploreService::sharedInstance() : nullptr;
    QString guid;
    if (!catalog || catalog->isShutDown() || catalog->guidForKey(key, &guid)) return QString();
    return guid;
}

VXPrintController::Neighbours defaultNeighbours() {
    VXPrintController::Neighbours n;
    n.cloudSyncEnabled = [] { return false; };
    n.confirmSyncPreviews = [](const QList<VXExploreKey>& keys) {
        return SXUtils::confirmSyncPreviews(keys);
    };
    n.cloudPhotoAvailable = [](const VXExploreKey&) { return false; };
    n.networkReachable = [] { return false; };
    return n;
}
} // namespace

VXPrintController::Neighbours& VXPrintController::neighbours() {
    static Neighbours n = defaultNeighbours();
    return n;
}

void VXPrintController::resetNeighbours() {
    neighbours() = defaultNeighbours();
}

VXPreviewSvc* VXPrintController::previewService() const {
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    return service && !service->isShutDown() && mPreviewClientID > 0 ? service : nullptr;
}

VXResult VXPrintController::load(VXPrintViewItem* item, bool force) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    VXExploreKey key;
    bool supported;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        key = item->mKey;
        supported = item->mSupported;
    }
    if (!key.isValid()) return VXPrintControllerLogged(kVXErrBadArgument, __LINE__);
    if (item->mPath.toString().isEmpty()) return VXPrintControllerLogged(kVXErrBadArgument, __LINE__);
    if (!force) return kVXNoErr;
    trace(QStringLiteral("VXPrintController::load(%1,true) %2")
              .arg(keyText(key), QFileInfo(item->mPath.toString()).fileName()));
    if (!supported) {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        item->mReloadRequested = false;
        VXImageOwner card(imageFromQImage(unavailableImage()));
        item->setImage(card);
        item->setColorProfile(nullptr);
        item->mColorConverted = true;
        postEvent(kEventFailed, key);
        return kVXNoErr;
    }
    // The catalog's facts of the photo: whether it can be printed, its
    // pixel size (what the watermark is sized against).
    if (VXResult err = readPhotoInfo(item)) return err;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        item->mReloadRequested = false;
        if (!item->mSupported) {
            VXImageOwner card(imageFromQImage(unavailableImage()));
            item->setImage(card);
            item->setColorProfile(nullptr);
            item->mColorConverted = true;
            postEvent(kEventFailed, key);
            return kVXNoErr;
        }
    }
    // The edit-stack document browse built for the photo is the best
    // source: its pixels and settings print without loading anything.
    takeCachedStackDocument(item);
    int32_t level;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (item->stackDocCtrlr()) {
            trace(QStringLiteral("VXPrintController::load() cached doc present"));
            ++mPreviewLoads;
            postEvent(kEventDocReady, key);
            return kVXNoErr;
        }
        level = item->mPreviewLevel;
    }
    if (level == 3 && previewService()) {
        trace(QStringLiteral("VXPrintController::load() need to load 100%."));
        ++mPreviewLoads;
        return loadActualPixels(item);
    }
    if (!previewService()) return loadPreview(item);
    ++mPreviewLoads;
    bool softProof;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        softProof = item->mSoftProof;
    }
    trace(QStringLiteral("VXPrintController::load() need to load fit"));
    // A soft proof needs the real colours of a render.
    if (softProof) return loadFit(item);
    bool found = false;
    if (VXResult err = loadThumbnail(item, true, &found)) return err;
    int32_t quality;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        quality = item->mPreviewQuality;
    }
    if (found) postEvent(kEventPreviewReady, key);
    if (quality > 1) return kVXNoErr;
    if (VXResult err = loadEmbeddedJpeg(item)) return err;
    // A raw photo's embedded preview is its camera's rendering: the fit
    // render follows once the embedded one is in (its completion queues
    // it). Other photos queue both at once.
    if (!item->mPath.isRawPhoto()) return loadFit(item);
    return kVXNoErr;
}

VXResult VXPrintController::loadThumbnail(VXPrintViewItem* item, bool force, bool* found) {
    if (found) *found = false;
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    item->mColorConverted = true;
    trace(QStringLiteral("VXPrintController::loadThumbnail(%1,%2)")
              .arg(keyText(item->mKey), force ? QStringLiteral("true") : QStringLiteral("false")));
    VXPreviewSvc* service = previewService();
    if (!service) return kVXNoErr;
    QImage held;
    if (!service->cachedPreview(item->mPath, &held) || held.isNull()) return kVXNoErr;
    VXImageOwner image(imageFromQImage(held));
    if (!image) return VXPrintControllerLogged(kVXErrNoMemory, __LINE__);
    trace(QStringLiteral("VXPrintController::loadThumbnail() Proxy image found in PreviewService: %1x%2")
              .arg(held.width())
              .arg(held.height()));
    // Held previews are in display colours already.
    item->setImage(image);
    item->setColorProfile(nullptr);
    item->mColorConverted = true;
    item->mLoadFailed = false;
    item->mPreviewLevel = 1;
    item->mPreviewQuality = held.width() <= kThumbnailWidth && held.height() <= kThumbnailHeight
                                ? 1
                                : (item->mPath.isRawPhoto() ? 2 : 4);
    if (found) *found = true;
    return kVXNoErr;
}

VXResult VXPrintController::loadEmbeddedJpeg(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrBadArgument, __LINE__);
    VXPreviewSvc* service = previewService();
    if (!service) return VXPrintControllerLogged(kVXErrNotSupported, __LINE__);
    VXExploreKey key;
    QSize half;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        key = item->mKey;
        if (item->mMetadataSize.width() > 0 && item->mMetadataSize.height() > 0)
            half = QSize(item->mMetadataSize.width() / 2, item->mMetadataSize.height() / 2);
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    {
        // One embedded preview per photo at a time.
        std::lock_guard<std::mutex> jobs(mJobsMutex);
        if (mEmbeddedJobs.count(key)) return kVXNoErr;
    }
    auto* params = new VXPreviewSvcParams;
    params->setUrl(item->mPath);
    params->setKey(key);
    params->setUserRequestID(QString::fromLatin1(kUserRequestID));
    params->setClientID(mPreviewClientID);
    params->setPriority(kPriorityEmbedded);
    params->setThreads(1);
    params->setFlags(kVXPreviewJobRenderPhoto);
    params->setHighQualityThumbnailSize(half);
    params->setPhotoGUID(photoGuidOf(key));
    // A photo handed over with develop settings prints with them converted.
    VXPreviewSvc::prepareJob(params);
    params->setDisplayTransforms({QString::fromLatin1(kVXColorProfileDisplayNameSRGB)});
    std::weak_ptr<JobGuard> guard = mSelf;
    params->setJobDoneCallback([guard](const VXPreviewSvcJobResult& result) {
        if (auto g = guard.lock()) {
            std::lock_guard<std::mutex> lock(g->lock);
            if (g->controller) g->controller->onJobDone(kJobEmbedded, result);
        }
    });
    // The job id is stored before the job can finish: the controller's
    // mutex, which the completion takes first, is held while it is queued.
    std::lock_guard<std::mutex> jobs(mJobsMutex);
    int32_t id = 0;
    const VXResult err = service->queueJob(params, &id);
    params->Release();
    if (err) return VXPrintControllerLogged(err, __LINE__);
    if (id > 0) mEmbeddedJobs[key] = id;
    ++mEmbeddedQueued;
    trace(QStringLiteral("VXPrintController::loadEmbeddedJpeg(%1) job: %2")
              .arg(item->mPath.toString())
              .arg(id));
    return kVXNoErr;
}

VXResult VXPrintController::loadFit(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    VXPreviewSvc* service = previewService();
    if (!service) return VXPrintControllerLogged(kVXErrNotSupported, __LINE__);
    // Twice the page in points: enough for the preview at any zoom the
    // dialog offers.
    const QSizeF page = pageSize().size(QPageSize::Point);
    const QSize box(std::max(1, int(page.width() * 2)), std::max(1, int(page.height() * 2)));
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (item->mPreviewPending != 0) return kVXNoErr; // one render at a time
    auto* params = new VXPreviewSvcParams;
    params->setUrl(item->mPath);
    params->setKey(item->mKey);
    params->setUserRequestID(QString::fromLatin1(kUserRequestID));
    params->setClientID(mPreviewClientID);
    params->setPriority(kPriorityFit);
    params->setThreads(0);
    params->setFlags(kVXPreviewJobRenderPhoto | kVXPreviewJobHighQuality);
    params->setHighQualityThumbnailSize(box);
    params->setPhotoGUID(photoGuidOf(item->mKey));
    VXPreviewSvc::prepareJob(params);
    params->setDisplayTransforms({QString::fromLatin1(kVXColorProfileDisplayNameSRGB)});
    const int32_t token = ++mTokenCounter;
    std::weak_ptr<JobGuard> guard = mSelf;
    params->setJobDoneCallback([guard](const VXPreviewSvcJobResult& result) {
        if (auto g = guard.lock()) {
            std::lock_guard<std::mutex> lock(g->lock);
            if (g->controller) g->controller->onJobDone(kJobFit, result);
        }
    });
    trace(QStringLiteral("VXPrintController::loadFit(%1) token: %2").arg(keyText(item->mKey)).arg(token));
    // The item is held under the mutex while the job is queued, so its
    // completion finds the job id in place.
    int32_t id = 0;
    const VXResult err = service->queueJob(params, &id);
    params->Release();
    if (err) return VXPrintControllerLogged(err, __LINE__);
    item->mPreviewPending = token;
    item->mPreviewJobId = id;
    ++mFitQueued;
    return kVXNoErr;
}

void VXPrintController::onJobDone(int kind, const VXPreviewSvcJobResult& result) {
    // Completion on a service thread: the item is found again by its key,
    // so one released meanwhile is never touched.
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXExploreKey key;
    VXPrintViewItem* item = nullptr;
    if (kind == kJobFit) {
        for (VXPrintViewItem* candidate : mPrintItems->ordered())
            if (candidate->mPreviewJobId == result.jobID) {
                item = candidate;
                break;
            }
    } else {
        std::lock_guard<std::mutex> jobs(mJobsMutex);
        for (auto it = mEmbeddedJobs.begin(); it != mEmbeddedJobs.end(); ++it)
            if (it->second == result.jobID) {
                key = it->first;
                mEmbeddedJobs.erase(it);
                break;
            }
        if (key.isValid()) item = mPrintItems->item(key);
    }
    // A fit job whose item asked for a newer render meanwhile finds none.
    if (!item) return;
    if (result.cancelled) {
        // cancelItemLoad has cleared the pending render already.
        if (kind == kJobFit && item->mPreviewPending != 0) item->mPreviewPending = 0;
        return;
    }
    if (kind == kJobFit) item->mPreviewPending = 0;
    if (result.result != kVXNoErr || result.images.empty() || !result.images.front()) {
        if (kind == kJobEmbedded) {
            // A photo without a usable embedded preview: the render decides.
            if (item->mPreviewPending == 0 && item->mPreviewLevel < 2 && item->mOnVisiblePage) loadFit(item);
            return;
        }
        // The render failed: the cell keeps what it had, or stays empty
        // without asking again.
        item->mPreviewJobId = 0;
        if (!item->image()) item->mLoadFailed = true;
        postEvent(kEventFailed, item->mKey);
        return;
    }
    // An embedded preview never replaces a render that came first.
    if (kind == kJobEmbedded && item->mPreviewLevel >= 2) return;
    // The service renders the pixels as the file stores them: the print
    // shows them turned as browse shows the photo.
    VXImageOwner shown(VXImageRetain(result.images.front()));
    if (item->mOrientation > 1 && item->mOrientation <= 8) {
        VXImageOwner turned;
        if (VXResult err = VXImageFormatOrientImage(shown.get(), item->mOrientation, turned.out())) {
            VXPrintControllerLogged(err, __LINE__);
            if (!item->image()) item->mLoadFailed = true;
            postEvent(kEventFailed, item->mKey);
            return;
        }
        shown = std::move(turned);
    }
    VXColorProfileOwner srgb;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out());
    item->setImage(shown.get());
    item->setColorProfile(srgb);
    item->mColorConverted = false;
    item->mLoadFailed = false;
    item->mReloadRequested = false;
    if (kind == kJobFit) {
        item->mPreviewLevel = 2;
        item->mPreviewQuality = item->mPath.isRawPhoto() ? 2 : 4;
    } else if (item->mPreviewQuality < 2) {
        item->mPreviewQuality = 2;
    }
    if (!keepsPreview(item)) {
        // Left the visible pages while loading: the preview is not kept.
        // The current photo's is (the watermark pane shows it): dropped, it
        // would be asked for again at once, and again, without end.
        item->dropPreview();
    }
    postEvent(kEventPreviewReady, item->mKey);
    if (kind == kJobEmbedded && item->mPreviewPending == 0 && item->mPreviewLevel < 2 && item->mOnVisiblePage)
        loadFit(item);
    // The watermark pane's picture follows on the GUI thread, with the
    // events.
    if (item->mWasCurrent) mWatermarkBaseStale.store(true);
}

VXResult VXPrintController::cancelItemLoad(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    if (item->mPreviewPending == 0) return kVXNoErr;
    QElapsedTimer clock;
    clock.start();
    trace(QStringLiteral("VXPrintController::cancelItemLoad() photo: %1").arg(keyText(item->mKey)));
    VXPreviewSvc* service = previewService();
    VXResult err = service ? service->cancelJob(item->mPreviewJobId) : kVXNoErr;
    item->mPreviewPending = 0;
    trace(QStringLiteral("VXPrintController::cancelCurrentJob() took %1 ms.").arg(clock.elapsed()));
    // A job that has just finished cannot be cancelled any more: not a
    // failure.
    if (err == kVXErrNotFound) err = kVXNoErr;
    return err;
}

void VXPrintController::previewError(int32_t jobID, const VXExploreKey& key) {
    trace(QStringLiteral("VXPrintController::previewError() key: %1").arg(keyText(key)));
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXPrintViewItem* item = mPrintItems->item(key);
    if (!item || item->mPreviewJobId != jobID || jobID == 0) return;
    postEvent(kEventFailed, key);
    item->mPreviewJobId = 0;
}

// ---- the photo's own pixels and its edit-stack document -------------------------------------------

int VXPrintController::stackDocumentItems() const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    int count = 0;
    for (VXPrintViewItem* item : mPrintItems->ordered())
        if (item->stackDocCtrlr() && item->mCachedDocFull) ++count;
    return count;
}

VXResult VXPrintController::readPhotoInfo(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    VXExploreKey key;
    QString path;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        item->mMetadataRead = false;
        // A file handed over by path has no catalog item: what was read of
        // the file itself stays.
        if (!item->photo()) return kVXNoErr;
        key = item->mKey;
        path = item->mPath.toString();
    }
    VXExploreService* catalog = mExploreService ? mExploreService : VXExploreService::sharedInstance();
    if (!catalog || catalog->isShutDown()) return kVXNoErr;
    VXExploreBaseItem* read = nullptr;
    if (VXResult err = catalog->readCopy(key, 16, &read)) return VXPrintControllerLogged(err, __LINE__);
    VXExploreBaseItemOwner owner(read);
    auto* photo = dynamic_cast<VXExplorePhoto*>(read);
    if (!photo) return kVXNoErr;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    item->mSupported =
        !photo->corrupt() && VXImageFormatGetTypeFromPath(QFile::encodeName(path).constData()) != 0;
    if (photo->hasMetadata()) {
        const int32_t orientation = photo->metadata().orientation;
        QSize size(photo->metadata().width, photo->metadata().height);
        // The size as the photo shows, as the print renders it.
        if (orientation >= 5 && orientation <= 8) size.transpose();
        if (size.width() > 0 && size.height() > 0) item->mPixelSize = size;
        item->mMetadataRead = true;
    }
    return kVXNoErr;
}

void VXPrintController::takeCachedStackDocument(VXPrintViewItem* item) {
    VXExploreKey key;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (item->mPluginInterface) return;
        key = item->mKey;
    }
    VXDocRef document = nullptr;
    VXCoreStackDocCtrlr* stack = nullptr;
    bool burned = false, full = false;
    int32_t serial = 0;
    BRDetailViewCache::sharedInstance()->lookup(key, document, burned, serial, stack, full);
    VXDocOwner documentOwner(document);
    VXCoreStackDocCtrlrOwner stackOwner(stack);
    // A document alone (a preview browse shows) tells nothing of the
    // photo's size: only a stack document built over it does.
    if (!stack || !document) return;
    QSize size;
    if (burned) {
        const VXRect bounds = VXDocGetBounds(document);
        size = QSize(bounds.width, bounds.height);
    } else {
        const VXRectF rect = stack->origImageRectAt100();
        size = QSize(int(rect.width), int(rect.height));
    }
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    item->mCachedDocFlag = burned;
    item->setStackDocCtrlr(stack);
    item->setStackDoc(document);
    item->mCachedDocFull = full;
    item->mPreviewQuality = 0;
    item->mPreviewLevel = full ? 3 : 2;
    if (size.width() > 0 && size.height() > 0) item->mPixelSize = size;
}

VXResult VXPrintController::photoSettings(const VXExploreKey& key, CFDataRef* outSettings) {
    if (!outSettings) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    *outSettings = nullptr;
    if (!key.isValid()) return VXPrintControllerLogged(kVXErrBadArgument, __LINE__);
    // The settings every export of the photo renders.
    return SXStackDocBuilder::editSettingsForKey(key, outSettings); // logged there
}

VXResult VXPrintController::loadActualPixels(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    VXPreviewSvc* service = previewService();
    if (!service) return VXPrintControllerLogged(kVXErrNotSupported, __LINE__);
    VXExploreKey key;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        key = item->mKey;
    }
    trace(QStringLiteral("VXPrintController::loadActualPixels(%1)").arg(keyText(key)));
    // The photo as its file holds it, without its settings: the edit-stack
    // document renders them.
    SXPhotoBuilder builder;
    builder.setUseMigrationFallback(false);
    VXPreviewSvcParams* params = nullptr;
    if (VXResult err = builder.makeParams(key, &params)) return VXPrintControllerLogged(err, __LINE__);
    if (builder.corrupt()) {
        params->Release();
        postEvent(kEventFailed, key);
        return kVXNoErr;
    }
    params->setKey(key);
    params->setUserRequestID(QString::fromLatin1(kUserRequestID));
    params->setClientID(mPreviewClientID);
    params->setPriority(kPriorityActualPixels);
    params->setThreads(VXProcessGetNumProcessors());
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    params->setApplySavedSettings(false);
    params->setJobFlags(kVXPreviewJobLoadImage);
    params->setHighQualityThumbnailSize(QSize());
    params->setRetainVXDoc(true);
    const int32_t token = ++mTokenCounter;
    params->setUserToken(token);
    std::weak_ptr<JobGuard> guard = mSelf;
    params->setJobDoneCallback([guard, key, token](const VXPreviewSvcJobResult& result) {
        if (auto g = guard.lock()) {
            std::lock_guard<std::mutex> lock(g->lock);
            if (g->controller) g->controller->onActualPixelsDone(key, token, result);
        }
    });
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    int32_t id = 0;
    const VXResult err = service->queueJob(params, &id);
    params->Release();
    if (err) return VXPrintControllerLogged(err, __LINE__);
    item->mPreviewJobId = id;
    return kVXNoErr;
}

void VXPrintController::onActualPixelsDone(const VXExploreKey& key, int32_t serial,
                                           const VXPreviewSvcJobResult& result) {
    if (result.cancelled) return;
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXPrintViewItem* item = mPrintItems->item(key);
    if (!item) return;
    if (result.result != kVXNoErr || !result.doc) {
        item->mPreviewJobId = 0;
        if (!item->image()) item->mLoadFailed = true;
        postEvent(kEventFailed, key);
        return;
    }
    BRDetailViewCache::sharedInstance()->store(key, result.doc, false, serial, nullptr, true);
    if (VXResult err = loadStackDocument(item); err && err != kVXErrCancelled) postEvent(kEventFailed, key);
}

VXResult VXPrintController::loadStackDocument(VXPrintViewItem* item) {
    if (!item) return VXPrintControllerLogged(kVXErrNullObject, __LINE__);
    VXExploreKey key;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        key = item->mKey;
    }
    VXDocRef document = nullptr;
    VXCoreStackDocCtrlr* cachedStack = nullptr;
    bool burned = false, full = false;
    int32_t serial = 0;
    BRDetailViewCache::sharedInstance()->lookup(key, document, burned, serial, cachedStack, full);
    VXDocOwner documentOwner(document);
    VXCoreStackDocCtrlrOwner cachedOwner(cachedStack);
    if (!document) return load(item, true);
    // Pixels with the settings burned in take none again.
    CFRef<CFDataRef> settings;
    bool readInfo;
    {
        std::lock_guard<std::recursive_mutex> lock(mMutex);
        if (!item->mCachedDocFlag || !burned) item->mCachedDocFlag = false;
        burned = item->mCachedDocFlag;
        readInfo = !item->mMetadataRead;
    }
    if (!burned) {
        CFDataRef found = nullptr;
        if (VXResult err = photoSettings(key, &found)) return err;
        settings.reset(found);
    }
    if (readInfo)
        if (VXResult err = readPhotoInfo(item)) return err;
    auto* job = new BRCompareViewLoadCmdJob;
    struct JobRef {
        BRCompareViewLoadCmdJob* p;
        ~JobRef() { p->Release(); }
    } jobRef{job};
    job->setDocument(document);
    job->setPhotoSettings(settings.get());
    job->key = key;
    job->fullSize = full;
    const VXRect bounds = VXDocGetBounds(document);
    job->canvasWidth = bounds.width;
    job->canvasHeight = bounds.height;
    // The edit document an export of the photo builds: its settings over
    // its pixels, turned as the edit module shows the photo.
    const bool lensCorrection = SXSettings::hasSharedInstance()
                                    ? SXSettings::sharedInstance()->applyLensCorrectionToRaw()
                                    : mApplyLensCorrection;
    job->builder = [lensCorrection](BRCompareViewLoadCmdJob& j, VXCoreStackDocCtrlr** out) -> VXResult {
        auto* params = new VXCoreDocExportParams();
        params->threads = std::max(1, VXProcessGetNumProcessors());
        params->lensCorrection = lensCorrection;
        PCStackDocCtrlr* made = nullptr;
        const VXResult err = VXCoreDocExporter::createDocCtrlrWithSettings(
            j.document(), j.photoSettings(), j.key, params, false, nullptr, &made);
        params->Release();
        *out = made;
        return err; // logged where it arose
    };
    std::weak_ptr<JobGuard> guard = mSelf;
    job->completion = [guard, burned, serial](BRCompareViewLoadCmdJob* done) {
        if (auto g = guard.lock()) {
            std::lock_guard<std::mutex> lock(g->lock);
            if (g->controller) g->controller->onStackDocumentLoaded(done, burned, serial);
        }
    };
    {
        std::lock_guard<std::mutex> lock(mDocLoaderMutex);
        if (!mDocLoader) {
            mDocLoader = std::make_unique<BRCompareViewLoadCmd>();
            mDocLoader->start();
        }
        if (VXResult err = mDocLoader->addJob(job)) return err; // logged there
    }
    return kVXNoErr;
}

void VXPrintController::onStackDocumentLoaded(BRCompareViewLoadCmdJob* job, bool burned, int32_t serial) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXPrintViewItem* item = mPrintItems->item(job->key);
    if (!item) return;
    // A photo turned in the catalog meanwhile: the document stands as it
    // did, so browse does not get it; the print reads the photo afresh.
    int32_t orientation = item->mOrientation;
    QSize size = item->mMetadataSize;
    if (item->photo() && mExploreService) {
        VXExploreBaseItem* read = nullptr;
        if (mExploreService->readCopy(job->key, 16, &read) == kVXNoErr) {
            VXExploreBaseItemOwner owner(read);
            if (auto* photo = dynamic_cast<VXExplorePhoto*>(read); photo && photo->hasMetadata()) {
                orientation = photo->metadata().orientation == 0 ? 1 : photo->metadata().orientation;
                size = QSize(photo->metadata().width, photo->metadata().height);
                if (orientation >= 5 && orientation <= 8) size.transpose();
            }
        }
    }
    const bool unchanged = (orientation == item->mOrientation || item->mOrientation == 1) &&
                           (item->mMetadataSize.isEmpty() || size == item->mMetadataSize);
    if (unchanged && job->stackController()) {
        BRDetailViewCache::sharedInstance()->insert(job->key, job->document(), burned, 0, serial,
                                                    job->stackController(), job->fullSize, false);
        item->setStackDocCtrlr(job->stackController());
        item->setStackDoc(job->document());
        item->mCachedDocFull = job->fullSize;
        item->mPreviewLevel = job->fullSize ? 3 : 2;
        // The preview is made again from the document.
        item->mReloadRequested = true;
    }
    postEvent(kEventDocReady, job->key);
}
