// The compare controller's loading: cached proxies, preview-service jobs,
// the load thread and the request list the GUI thread works off.

#include <QElapsedTimer>
#include <QFileInfo>
#include <QMutexLocker>

#include <utility>

#include "sxhostconfig.h"
#include "brcomparecontroller.h"
#include "brcompareviewcontroller.h"
#include "brcompareviewitem.h"
#include "brcompareviewitems.h"
#include "brcompareviewloadcmd.h"
#include "brdetailviewcache.h"
#include "brstackturn.h"
#include "SXPhotoBuilder.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXPreviewSvcParams.h"

namespace {

// Hands the code back unchanged, so it can wrap a return or stand alone where a failure is logged
// and then ignored. A cancelled result is passed on but not logged.
VXResult compareLoadingLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brcomparecontrollerloading.qt", line);
    return err;
}

// A document standing for the photo at its own size, holding the image as
// its preview.
VXDocRef documentForImage(VXImageRef image, int32_t width, int32_t height) {
    // One missing dimension discards both, so the document never mixes a photo's width with an
    // image's height: 0 x 4000 with a 1600 x 1200 image gives 1600 x 1200. With 6000 x 4000 the
    // document keeps that size, however small the image it holds is.
    if (width <= 0 || height <= 0) {
        width = VXImageGetWidth(image);
        height = VXImageGetHeight(image);
    }
    VXDocRef doc = VXDocCreateWithParams({0, 0, std::max(1, width), std::max(1, height)}, kVXImageModeRGB, 8,
                                         3, 1, 72, 72);
    // A null document is returned as it is and callers check for it. Otherwise the caller owns the
    // returned reference and has to release it.
    if (doc) VXDocSetThumbnail(doc, image);
    return doc;
}

// The "ApplyLensCorrectionToRaw" setting (on without settings, as its
// default).
bool lensCorrectionOn() {
    // Read afresh on each call, so a changed setting reaches the next job or render without the
    // controller being told.
    return !SXSettings::hasSharedInstance() || SXSettings::sharedInstance()->applyLensCorrectionToRaw();
}

} // namespace

// Clears the item's metadata before anything can fail, so an error leaves none rather than a stale
// record. buildItemController takes missing metadata as its cue to read again.
VXResult BRCompareController::readMetadata(BRCompareViewItem* item) {
    if (!item) return kVXErrNullObject;
    item->setMetadata(nullptr);
    if (!mCatalog) return kVXErrNullObject;
    QList<VXExploreMetadataProperties> records;
    if (VXResult err = mCatalog->readMetadataCopies({item->key}, &records)) return err;
    // A photo without a record still gets a default one, so after a successful read the item's
    // metadata is not null.
    auto properties = std::make_shared<VXExploreMetadataProperties>(
        records.isEmpty() ? VXExploreMetadataProperties() : records.front());
    item->setMetadata(properties);
    // The lens the catalog names, for the render to correct as the edit
    // module does.
    QByteArray lens;
    // With the setting off the array stays empty and still replaces the item's lens data below, so
    // a lens from an earlier read does not linger.
    if (lensCorrectionOn())
        if (VXResult err = VXExploreMetadataCreateLensCorrectionData(*properties, &lens)) return err;
    item->setLensData(lens);
    // A record without a usable size leaves the item's size alone, so one taken from a preview
    // cache entry survives.
    if (properties->width > 0 && properties->height > 0) {
        item->docWidth = properties->width;
        item->docHeight = properties->height;
    }
    if (item->current) emit updateMetadataGUI(properties->rating, properties->userFlag, properties->label);
    return kVXNoErr;
}

// Takes the snapshot that isUnchangedSinceLoad compares with later. If the catalog gives no
// record, the values of a default record are stored; the comparison falls back to the same
// defaults, so a photo without a record does not count as changed.
void BRCompareController::rememberLoadedState(BRCompareViewItem* item) {
    QList<VXExploreMetadataProperties> records;
    VXExploreMetadataProperties p;
    if (mCatalog && !mCatalog->readMetadataCopies({item->key}, &records) && !records.isEmpty())
        p = records.front();
    item->loadedOrientation = p.orientation;
    item->loadedWidth = p.width;
    item->loadedHeight = p.height;
}

// Reads the catalog again and holds it against the snapshot of rememberLoadedState. onLoadPreview
// and the build's completion both ask this before they use a picture, because the catalog may
// change while a job runs.
bool BRCompareController::isUnchangedSinceLoad(BRCompareViewItem* item) {
    QList<VXExploreMetadataProperties> records;
    VXExploreMetadataProperties p;
    if (mCatalog && !mCatalog->readMetadataCopies({item->key}, &records) && !records.isEmpty())
        p = records.front();
    // Width and height have to match in any case. The orientation has to match as well, unless the
    // recorded one is 1: recorded 6 and now 8 counts as changed.
    return (item->loadedOrientation == p.orientation || item->loadedOrientation == 1) &&
           item->loadedWidth == p.width && item->loadedHeight == p.height;
}

// Returns the archived develop settings, or an empty array if there are none or a step fails. load
// reads an empty result as "not edited", and buildItemController then renders without settings.
QByteArray BRCompareController::photoSettings(const VXExploreKey& key) const {
    VXNDService* nd = VXNDService::sharedInstance();
    QString guid;
    if (!nd || !mCatalog || mCatalog->guidForKey(key, &guid) || guid.isEmpty()) return {};
    VXNDSettingsWrapper* settings = nullptr;
    // The settings the edit module keeps (the grid's thumbnails show the same).
    const VXResult err =
        nd->getSettingForPhotoCopy(guid, &settings, SXHostConfig::preferredSettingsKey(), false);
    QByteArray archive;
    // The wrapper is released even if the service reported an error along with it; its archive is
    // read only on success.
    if (settings) {
        if (!err) archive = settings->archive();
        settings->Release();
    }
    return archive;
}

// Only appends; the work happens when onLoadPreview takes the list. Kind 0 shows the placeholder,
// kind 1 shows the photo or loads it again if it changed, and kind 2 tries for a better thumbnail.
// The list has its own mutex, so this may be called while mItemsMutex is held, as the handlers in
// onLoadPreview do.
void BRCompareController::queueLoadRequest(int32_t kind, const VXExploreKey& key, bool note, bool rebuild) {
    QMutexLocker lock(&mRequestsMutex);
    mRequests.append(LoadRequest{kind, key, note, rebuild});
}

// Drops the photo's waiting requests of every kind. updateRotation needs this before it turns a
// photo in place, or a request queued earlier could rebuild it from the picture before the turn.
void BRCompareController::removeLoadRequests(const VXExploreKey& key) {
    QMutexLocker lock(&mRequestsMutex);
    mRequests.erase(std::remove_if(mRequests.begin(), mRequests.end(),
                                   [&](const LoadRequest& r) { return r.key == key; }),
                    mRequests.end());
}

// ---- Deciding what to load -----------------------------------------------------------------

VXResult BRCompareController::load(BRCompareViewItem* item) {
    // Picks the cheapest source that will do. A cached document comes first, then a full-size job
    // if the item was already at full size, and otherwise a thumbnail at once with jobs for better
    // pixels behind it. Missing files and unsupported photos end in a placeholder request and
    // still return kVXNoErr.
    if (!item) return kVXErrNullObject;
    if (!item->key.isValid()) return compareLoadingLogged(kVXErrInternal, __LINE__);
    VXQtPath path;
    if (!mCatalog || mCatalog->pathForKey(item->key, &path) || !QFileInfo::exists(path.toString())) {
        // Deleted, moved away or not catalogued: the placeholder, no job.
        item->supported = false;
        queueLoadRequest(0, item->key, false, true);
        return kVXNoErr;
    }
    logTrace("load", item->key.show() + QLatin1Char(' ') + QFileInfo(path.toString()).fileName());
    if (mCache && mCache->contains(item->key)) {
        if (!item->supported) {
            queueLoadRequest(0, item->key, false, true);
            return kVXNoErr;
        }
        compareLoadingLogged(readMetadata(item), __LINE__);
        VXDocRef doc = nullptr;
        bool burned = false, fullSize = false;
        int32_t serial = 0;
        VXCoreStackDocCtrlr* ctrlr = nullptr;
        // The lookup hands out references to the document and the controller, and both are
        // released below. The item is given the controller before that release.
        mCache->lookup(item->key, doc, burned, serial, ctrlr, fullSize);
        if (ctrlr) {
            item->settingsBurned = burned;
            item->setStackController(ctrlr);
            item->fullSize = fullSize;
            item->previewLevel = BRCompareViewItem::kPreviewDocument;
            item->loadState = fullSize ? BRCompareViewItem::kLoadFull : BRCompareViewItem::kLoadFit;
            ctrlr->Release();
        }
        if (doc) VXDocRelease(doc);
        // The recorded state decides whether the cached document still
        // stands for the photo (kind 1 loads it again otherwise).
        rememberLoadedState(item);
        // The last argument asks for a build only if the cache had a document but no controller.
        // With a cached controller the request merely shows what the item now holds.
        queueLoadRequest(1, item->key, false, !ctrlr);
        return kVXNoErr;
    }
    // An item that was at full size goes straight back to full size, without the thumbnail and fit
    // stages.
    if (item->loadState == BRCompareViewItem::kLoadFull) return loadActualPixels(item);
    // Has to run before loadThumbnail, which builds nothing while the photo's size is unknown; the
    // catalog's size is the first source for it.
    if (VXResult err = readMetadata(item)) return compareLoadingLogged(err, __LINE__);
    bool shown = false;
    // A failed thumbnail is logged and nothing more, since the jobs queued below bring the real
    // picture.
    compareLoadingLogged(loadThumbnail(item, &shown), __LINE__);
    const bool raw = path.isRawPhoto();
    // A raw photo with develop settings skips the embedded JPEG, because the camera's picture
    // shows none of those edits.
    const bool edited = raw && !photoSettings(item->key).isEmpty();
    if (raw && !edited) {
        // The camera's JPEG first; in Fast mode it is all a raw photo shows.
        if (VXResult err = loadEmbeddedJpeg(item)) return compareLoadingLogged(err, __LINE__);
        if (mPreviewMode == 1) return kVXNoErr;
    }
    // For an unedited raw photo this is the second job in the queue. The item's token then names
    // the fit job, and jobDone accepts the embedded result without comparing tokens.
    return loadFit(item);
}

// Shows what the preview cache already holds, without queueing a job. A missing service, entry or
// image is no error: the item stays as it is and the shown flag stays false.
VXResult BRCompareController::loadThumbnail(BRCompareViewItem* item, bool* shown) {
    if (shown) *shown = false;
    if (!item) return kVXErrNullObject;
    if (!mPreviewSvc) return kVXNoErr;
    VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(item->key);
    if (!entry) return kVXNoErr;
    const QSize size = entry->documentSize();
    if (!size.isEmpty() && item->needsDocSize()) {
        item->docWidth = size.width();
        item->docHeight = size.height();
    }
    VXImageRef image = nullptr;
    int32_t serial = 0;
    // Asks first for a preview in the monitor's profile and then, if that gives an error or no
    // image, for one without a profile name. What counts afterwards is whether an image came back.
    if (!entry->getPreviewCopy(&image, item->settingsUuid, mMonitorProfile, &serial) || !image)
        entry->getPreviewCopy(&image, item->settingsUuid, QString(), &serial);
    entry->Release();
    if (!image) return kVXNoErr;
    // Measured before the image is released, because the level chosen below depends on its size.
    const int32_t w = VXImageGetWidth(image);
    const int32_t h = VXImageGetHeight(image);
    VXResult err = loadImageIntoPreviewer(item, image);
    VXImageRelease(image);
    if (err) return compareLoadingLogged(err, __LINE__);
    if (item->stackController()) {
        VXQtPath path;
        const bool raw = mCatalog && !mCatalog->pathForKey(item->key, &path) && path.isRawPhoto();
        item->loadState = BRCompareViewItem::kLoadThumbnail;
        // Up to 160 x 120 counts as a mere thumbnail, which a kind 2 request may still replace. A
        // 1024 x 683 preview of a raw photo becomes kPreviewRawProxy, and from that level on
        // jobDone no longer lets the camera's JPEG replace it.
        item->previewLevel = (w <= 160 && h <= 120) ? BRCompareViewItem::kPreviewThumbnail
                             : raw                  ? BRCompareViewItem::kPreviewRawProxy
                                                    : BRCompareViewItem::kPreviewOtherProxy;
        if (shown) *shown = true;
    }
    return kVXNoErr;
}

// Builds the controller right here, using a load job as a builder that never goes through the load
// thread. While the photo's size is unknown it returns success without building, so callers look
// at the item's controller to learn whether something shows.
VXResult BRCompareController::loadImageIntoPreviewer(BRCompareViewItem* item, VXImageRef image) {
    if (!item || !image) return kVXErrNullObject;
    if (item->needsDocSize()) return kVXNoErr;
    VXDocRef doc = documentForImage(image, item->docWidth, item->docHeight);
    if (!doc) return compareLoadingLogged(kVXErrNoMemory, __LINE__);
    auto* job = new BRCompareViewLoadCmdJob();
    job->setDocument(doc);
    VXDocRelease(doc);
    job->canvasWidth = item->docWidth;
    job->canvasHeight = item->docHeight;
    job->key = item->key;
    const VXResult err = job->buildController();
    if (!err) {
        item->fullSize = false;
        // The item takes the controller before the job that built it is released.
        item->setStackController(job->stackController());
    }
    job->Release();
    return err;
}

void BRCompareController::showPlaceholder(BRCompareViewItem* item) {
    if (!item) return;
    if (!mPlaceholderImage) {
        compareLoadingLogged(kVXErrNullObject, __LINE__);
        return;
    }
    // The item takes over the placeholder's size, because loadImageIntoPreviewer builds nothing
    // for an item whose size is unknown.
    item->docWidth = VXImageGetWidth(mPlaceholderImage);
    item->docHeight = VXImageGetHeight(mPlaceholderImage);
    compareLoadingLogged(loadImageIntoPreviewer(item, mPlaceholderImage), __LINE__);
    item->previewLevel = BRCompareViewItem::kPreviewDocument;
    item->loadState = BRCompareViewItem::kLoadNothing;
    // Without a token, cancelItemLoad has nothing to cancel.
    item->requestToken = 0;
    item->jobId = 0;
}

// ---- Preview-service jobs ------------------------------------------------------------------

VXResult BRCompareController::loadFit(BRCompareViewItem* item) {
    return queueJob(item, kFitPriority, VXProcessGetNumProcessors(), false, false);
}

VXResult BRCompareController::loadActualPixels(BRCompareViewItem* item) {
    const VXResult err = queueJob(item, kActualPixelsPriority, VXProcessGetNumProcessors(), true, false);
    // Also set if queueJob fell back to the placeholder, since that path reports success too.
    if (!err && item) item->fullSizeRequested = true;
    return err;
}

VXResult BRCompareController::loadEmbeddedJpeg(BRCompareViewItem* item) {
    return queueJob(item, kEmbeddedPriority, 1, false, true);
}

// Shared by the fit, full-size and embedded jobs. An error comes back only for a missing item or
// service; a photo that cannot be read, or a job the service refuses, turns into a placeholder
// request and returns kVXNoErr.
VXResult BRCompareController::queueJob(BRCompareViewItem* item, int32_t priority, int32_t threads,
                                       bool fullSize, bool embedded) {
    if (!item) return kVXErrNullObject;
    if (!mPreviewSvc) return compareLoadingLogged(kVXErrNullObject, __LINE__);
    SXPhotoBuilder builder;
    // A photo handed over with develop settings converts in the job.
    builder.setUseMigrationFallback(false);
    // The embedded picture is the camera's own: no lens is corrected there.
    builder.setApplyLensCorrection(!embedded && lensCorrectionOn());
    VXPreviewSvcParams* params = nullptr;
    if (VXResult err = builder.makeParams(item->key, &params)) {
        // A photo that cannot be read at all shows the placeholder.
        compareLoadingLogged(err, __LINE__);
        queueLoadRequest(0, item->key, true, true);
        return kVXNoErr;
    }
    // The parameters exist at this point although the photo is corrupt, so they have to be
    // released before leaving.
    if (builder.corrupt()) {
        params->Release();
        queueLoadRequest(0, item->key, true, true);
        return kVXNoErr;
    }
    const bool raw = params->url().isRawPhoto();
    const QString suffix = QFileInfo(params->url().toString()).suffix().toLower();
    const bool jpeg = suffix == QLatin1String("jpg") || suffix == QLatin1String("jpeg");
    const bool known = !item->needsDocSize();
    // Whatever matches no branch below keeps these flags and an empty requested size, for example
    // a TIFF or a JPEG whose size is not known yet.
    uint32_t flags = kOtherFitJobFlags;
    QSize requested;
    if (embedded) {
        flags = kEmbeddedJobFlags;
        if (known) requested = QSize(item->docWidth / 2, item->docHeight / 2);
    } else if (fullSize) {
        flags = kActualPixelsJobFlags;
    } else if (raw) {
        flags = kRawFitJobFlags;
    } else if (jpeg && known) {
        flags = kJpegFitJobFlags | kVXPreviewJobHighQuality;
        // Half the photo is enough to fit a large photo into its place; a
        // photo whose half the view could show whole is rendered at its own
        // size, so that at fit it shows its own pixels (not half of them).
        const QSizeF view = mView ? QSizeF(mView->size()) * mView->devicePixelRatioF() : QSizeF();
        // In a view of 2560 x 1600 pixels, a 6000 x 4000 photo has a half of 3000 x 2000, which is
        // too wide, so the half is requested. A 3000 x 2000 photo has a half of 1500 x 1000, which
        // fits, so its full size is requested. Without a view the comparison fails and the half is
        // taken.
        const bool halfFits = item->docWidth / 2 < view.width() && item->docHeight / 2 < view.height();
        requested = halfFits ? QSize(item->docWidth, item->docHeight)
                             : QSize(item->docWidth / 2, item->docHeight / 2);
    }
    // The token is known before the job is queued, unlike the job id, so the callback can carry it
    // and jobDone can tell the newest fit job from older ones.
    const int32_t token = ++mTokenCounter;
    params->setUserRequestID(QString::fromLatin1(kUserRequestID));
    params->setClientID(mPreviewClientID);
    params->setPriority(priority);
    params->setThreads(threads);
    params->setNoiseReductionEnabled(false);
    params->setSharpeningEnabled(false);
    // The view renders the photo's settings over the pixels it is given:
    // it asks for the photo's own (the service would apply them too, and an
    // edited photo showed its settings twice).
    params->setApplySavedSettings(false);
    params->setJobFlags(flags);
    params->setUserToken(token);
    params->setHighQualityThumbnailSize(requested);
    params->setDefaultColorProfile(mPreviewSvc->srgbProfileName());
    // The catalog's turn (a photo rotated in browse) over the file's own, as
    // the grid's thumbnails show it.
    if (item->metadata() && item->metadata()->orientation >= 1 && item->metadata()->orientation <= 8)
        params->setOrientation(item->metadata()->orientation);
    // A full-size job leaves the token alone, so a fit job already under way is still accepted.
    // jobDone exempts full-size results from the token test.
    if (!fullSize) item->requestToken = token;
    // Recorded before the job is queued, so a catalog change made while it runs shows up as a
    // difference when the result arrives.
    rememberLoadedState(item);
    std::shared_ptr<Guard> guard = mGuard;
    const VXExploreKey key = item->key;
    // The callback holds the key and the shared guard, not the item or the controller, since
    // either may be gone by then. The guard's lock is held for the whole of jobDone, and a cleared
    // controller pointer ends the call. The result's key is replaced by the one the job was queued
    // for.
    params->setJobDoneCallback([guard, key, fullSize, embedded, token](const VXPreviewSvcJobResult& result) {
        QMutexLocker lock(&guard->lock);
        if (!guard->controller) return;
        VXPreviewSvcJobResult copy = result;
        copy.key = key;
        guard->controller->jobDone(copy, fullSize, embedded, token);
    });
    int32_t jobID = -1;
    const VXResult err = mPreviewSvc->queueJob(params, &jobID);
    params->Release();
    if (err) {
        item->requestToken = 0;
        compareLoadingLogged(err, __LINE__);
        queueLoadRequest(0, item->key, false, true);
        return kVXNoErr;
    }
    item->jobId = jobID;
    logTrace("queueJob", QStringLiteral("%1 token %2 flags %3").arg(key.show()).arg(token).arg(flags));
    return kVXNoErr;
}

// Runs inside the job callback with the guard's lock held and looks the item up again by key,
// because the photo may have left the comparison. A cancelled job changes nothing here;
// cancelItemLoad resets the token and id itself.
void BRCompareController::jobDone(const VXPreviewSvcJobResult& result, bool fullSize, bool embedded,
                                  int32_t token) {
    if (result.cancelled || result.result == kVXErrCancelled) return;
    QMutexLocker lock(&mItemsMutex);
    BRCompareViewItem* item = mItems ? mItems->itemForKey(result.key) : nullptr;
    if (!item) return;
    // The image still belongs to the result, so it is not released here.
    VXImageRef image = result.images.empty() ? nullptr : result.images.front();
    if (result.result || !image) {
        // An unsupported, corrupt or vanished photo: the placeholder, unless
        // a newer job for it is on its way.
        if (item->requestToken == token || item->jobId == result.jobID) {
            item->requestToken = 0;
            item->jobId = 0;
            queueLoadRequest(0, result.key, false, true);
        }
        return;
    }
    if (embedded) {
        // The camera's JPEG shows only while nothing better is there.
        if (item->previewLevel >= BRCompareViewItem::kPreviewRawProxy ||
            item->loadState >= BRCompareViewItem::kLoadFit)
            return;
    } else if (!fullSize && item->requestToken != token) {
        return; // an older fit job of the photo
    }
    if (!embedded) {
        (fullSize ? mFullTimeSum : mFitTimeSum) += double(result.elapsedNs) / 1e6;
        ++(fullSize ? mFullCount : mFitCount);
    }
    VXDocRef doc = documentForImage(image, item->docWidth, item->docHeight);
    if (!doc) return;
    // The document travels through the cache: it is stored without a controller, and
    // buildItemController finds it there by key. It therefore has to be stored before that call.
    if (mCache) mCache->store(result.key, doc, false, token, nullptr, fullSize);
    VXDocRelease(doc);
    compareLoadingLogged(buildItemController(item), __LINE__);
}

// ---- The load thread -------------------------------------------------------------------------

VXResult BRCompareController::buildItemController(BRCompareViewItem* item) {
    if (!item) return kVXErrNullObject;
    VXDocRef doc = nullptr;
    bool burned = false, fullSize = false;
    int32_t serial = 0;
    VXCoreStackDocCtrlr* cached = nullptr;
    if (mCache) mCache->lookup(item->key, doc, burned, serial, cached, fullSize);
    // A controller already in the cache is let go, since a fresh one is built from the document
    // and the present settings.
    if (cached) cached->Release();
    if (!doc) return load(item);
    // Burned settings are already part of the document's pixels and would show twice if rendered
    // again. They are left out only if both the cache entry and the item say so.
    const QByteArray settings = burned && item->settingsBurned ? QByteArray() : photoSettings(item->key);
    // Needed before the job is filled in, as it supplies the photo's size and the lens data.
    if (!item->metadata()) compareLoadingLogged(readMetadata(item), __LINE__);
    auto* job = new BRCompareViewLoadCmdJob();
    job->setDocument(doc);
    VXDocRelease(doc);
    const VXRect bounds = VXDocGetBounds(job->document());
    job->canvasWidth = item->needsDocSize() ? bounds.width : item->docWidth;
    job->canvasHeight = item->needsDocSize() ? bounds.height : item->docHeight;
    job->fullSize = fullSize;
    job->key = item->key;
    if (lensCorrectionOn()) job->setLensData(item->lensData);
    if (!settings.isEmpty()) {
        // CFDataCreate copies the bytes, so the data does not depend on the local array. The
        // reference made here is released once the job has been given it.
        CFDataRef data =
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(settings.constData()), settings.size());
        job->setPhotoSettings(data);
        if (data) CFRelease(data);
    }
    std::shared_ptr<Guard> guard = mGuard;
    // As with the service's callback, nothing but the guard and plain values is captured, and the
    // item is looked up again by the job's key.
    job->completion = [guard, burned, serial, fullSize](BRCompareViewLoadCmdJob* done) {
        QMutexLocker lock(&guard->lock);
        BRCompareController* self = guard->controller;
        if (!self) return;
        QMutexLocker items(&self->mItemsMutex);
        BRCompareViewItem* target = self->mItems ? self->mItems->itemForKey(done->key) : nullptr;
        // If the catalog changed during the build, the result is neither cached nor attached. The
        // request queued below then meets the same test in onLoadPreview, which loads the photo
        // again.
        if (target && self->isUnchangedSinceLoad(target)) {
            if (self->mCache)
                self->mCache->insert(done->key, done->document(), burned, kPreviewKindNone, serial,
                                     done->stackController(), fullSize, false);
            target->setStackController(done->stackController());
            target->fullSize = fullSize;
            target->previewLevel = BRCompareViewItem::kPreviewDocument;
            target->loadState = fullSize ? BRCompareViewItem::kLoadFull : BRCompareViewItem::kLoadFit;
            target->requestToken = 0;
        }
        // The GUI thread shows it, or loads a photo that changed again.
        self->queueLoadRequest(1, done->key, true, false);
    };
    const VXResult err = mLoadCmd->addJob(job);
    job->Release();
    return err;
}

VXResult BRCompareController::showLoadedItem(BRCompareViewItem* item, bool rebuild) {
    if (!item) return kVXErrNullObject;
    if (rebuild || !item->stackController()) return buildItemController(item);
    return kVXNoErr;
}

// Works off the requests collected so far while holding mItemsMutex, so the items stay put during
// the whole pass. Requests whose photo is no longer in the comparison are skipped.
void BRCompareController::onLoadPreview() {
    QMutexLocker lock(&mItemsMutex);
    QList<LoadRequest> requests;
    {
        QMutexLocker r(&mRequestsMutex);
        // The list is swapped out and its lock released before any work, because the handlers
        // below queue requests themselves. Those wait for the next call.
        requests.swap(mRequests);
    }
    // Collects whether something may have changed, so the view is refreshed once at the end and
    // not after each request.
    bool counted = false;
    for (const LoadRequest& request : requests) {
        BRCompareViewItem* item = mItems ? mItems->itemForKey(request.key) : nullptr;
        if (!item) continue; // the photo left the comparison
        switch (request.kind) {
        case 0:
            showPlaceholder(item);
            counted = true;
            break;
        case 1:
            counted = true;
            if (!mActive) break;
            if (isUnchangedSinceLoad(item)) {
                const VXResult err = showLoadedItem(item, request.rebuild);
                if (err != 1066) compareLoadingLogged(err, __LINE__);
            } else {
                // Rotated or changed since its job was queued: load again.
                if (mCache) mCache->remove(item->key);
                item->setStackController(nullptr);
                item->loadState = BRCompareViewItem::kLoadNothing;
                compareLoadingLogged(loadFit(item), __LINE__);
            }
            break;
        case 2:
            if (item->previewLevel == BRCompareViewItem::kPreviewThumbnail) {
                compareLoadingLogged(loadThumbnail(item, nullptr), __LINE__);
                counted = true;
            }
            break;
        default:
            break;
        }
    }
    if (counted) pushItemsToView();
}

// A token of 0 means that nothing is pending. Clearing it also covers a fit job that finishes in
// spite of the cancel: its token no longer matches, so jobDone drops the result.
VXResult BRCompareController::cancelItemLoad(BRCompareViewItem* item) {
    if (!item) return kVXErrNullObject;
    if (item->requestToken == 0) return kVXNoErr;
    if (mPreviewSvc && item->jobId > 0) mPreviewSvc->cancelJob(item->jobId); // a finished job is no failure
    item->requestToken = 0;
    item->jobId = 0;
    return kVXNoErr;
}

VXResult BRCompareController::unload() {
    logTrace("unload", QString());
    // The view controller keeps plain pointers to the items, so it has to let go of them before
    // the list is cleared.
    mViewController->unloadLayers();
    mViewController->setItems(nullptr);
    QMutexLocker lock(&mItemsMutex);
    if (mItems) mItems->clearItems();
    return kVXNoErr;
}

// Only marks the item and starts the timer; onReload does the work. Starting a running timer
// begins its wait anew, so a burst of calls ends in one pass.
void BRCompareController::reloadItem(const VXExploreKey& key) {
    QMutexLocker lock(&mItemsMutex);
    if (BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr) {
        item->needsReload = true;
        mReloadTimer.start();
    }
}

void BRCompareController::uncacheKey(const VXExploreKey& key) {
    if (mCache) mCache->remove(key);
}

// Takes a picture made outside this controller's jobs and sends it down the usual path: into the
// cache, then a kind 1 request that builds a controller from it. Photos outside the filmstrip's
// selection are ignored and reported as success.
VXResult BRCompareController::setIntermediatePreview(const VXExploreKey& key, VXImageRef image,
                                                     VXColorProfileRef profile, bool settingsBurned,
                                                     int32_t serial) {
    if (!mFilmstrip || !image || !mFilmstrip->sortedSelectionKeys().contains(key)) return kVXNoErr;
    if (mCache) mCache->cancelClearTimer();
    VXDocRef doc = documentForImage(image, VXImageGetWidth(image), VXImageGetHeight(image));
    if (!doc) return compareLoadingLogged(kVXErrNoMemory, __LINE__);
    if (profile) VXDocSetColorProfile(doc, profile);
    if (mCache) mCache->store(key, doc, settingsBurned, serial, nullptr, false);
    VXDocRelease(doc);
    queueLoadRequest(1, key, false, true);
    return kVXNoErr;
}

// A photo in the comparison is only marked, and its cache entry goes when onReload gets to it. For
// any other photo the entry is dropped at once, so its next load renders the new settings.
void BRCompareController::markSettingsChanged(const VXExploreKey& key) {
    QMutexLocker lock(&mItemsMutex);
    if (BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr) {
        item->needsReload = true;
        item->settingsChanged = true;
    } else if (mCache) {
        mCache->remove(key);
    }
}

void BRCompareController::onReload() {
    // A modal progress (a file operation, an export) is waited out 100 ms
    // at a time.
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        progress && progress->progressRunning()) {
        mReloadTimer.start(100);
        return;
    }
    QMutexLocker lock(&mItemsMutex);
    for (BRCompareViewItem* item : mItems->sortedItems()) {
        if (!item->needsReload) continue;
        // The cached document is dropped only if settings changed or were part of its pixels.
        // Otherwise it stays, and the request below merely builds a new controller from it.
        if (item->settingsBurned || item->settingsChanged) {
            if (mCache) mCache->remove(item->key);
            item->settingsBurned = false;
        }
        queueLoadRequest(1, item->key, false, true);
        item->needsReload = false;
        item->settingsChanged = false;
    }
}

// Turns the loaded controller in place if both orientations are known and differ; in the remaining
// cases it queues a new fit job. The cache entry goes first in either case, even for a photo not
// in the comparison, because its document has the old turn.
VXResult BRCompareController::updateRotation(const VXExploreKey& key, int32_t oldOrientation,
                                             int32_t newOrientation) {
    QMutexLocker lock(&mItemsMutex);
    if (mCache) mCache->remove(key);
    BRCompareViewItem* item = mItems ? mItems->itemForKey(key) : nullptr;
    if (!item || !mActive) return kVXNoErr;
    const bool known =
        oldOrientation >= 1 && oldOrientation <= 8 && newOrientation >= 1 && newOrientation <= 8;
    if (known && oldOrientation != newOrientation && item->stackController()) {
        // The loaded photo turns in place, as the detail view turns it; a
        // render still on its way was made before the turn and is dropped.
        if (VXResult err = cancelItemLoad(item)) return compareLoadingLogged(err, __LINE__);
        removeLoadRequests(item->key);
        if (VXResult err = BRTurnStackController(item->stackController(), oldOrientation, newOrientation))
            return compareLoadingLogged(err, __LINE__);
        // Orientations 5 to 8 lie on their side. Going from 1 to 6 turns 6000 x 4000 into 4000 x
        // 6000; going from 6 to 8 keeps the size, as both are on their side.
        if ((oldOrientation >= 5) != (newOrientation >= 5)) std::swap(item->docWidth, item->docHeight);
        compareLoadingLogged(readMetadata(item), __LINE__);
        // Without a new snapshot the next kind 1 request would see the new orientation as a change
        // and load the photo again.
        rememberLoadedState(item);
        pushItemsToView();
        return kVXNoErr;
    }
    // The turned photo is loaded again at fit size; its old picture stays
    // until the new one is there.
    if (VXResult err = cancelItemLoad(item)) return compareLoadingLogged(err, __LINE__);
    item->loadState = BRCompareViewItem::kLoadNothing;
    // The size it had is the unturned one: the catalog's (turned) or the
    // new render's stands now.
    item->docWidth = item->docHeight = 0;
    compareLoadingLogged(readMetadata(item), __LINE__);
    return loadFit(item);
}
