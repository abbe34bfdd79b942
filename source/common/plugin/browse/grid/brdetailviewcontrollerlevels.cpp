// The detail view's preview levels: loader results into the detail-view
// cache, and a cache entry, a rendered controller, a service thumbnail or an
// embedded preview onto the screen.

#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <memory>
#include <optional>
#include <QImageReader>
#include <QMutexLocker>

#include "sxhostconfig.h"
#include "sxsettings.h"
#include "SXDocMemoryCheck.h"
#include "SXDocMgr.h"
#include "brdetailviewcache.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewloadcmd.h"
#include "brutils.h"
#include "SXImageDataProvider.h"
#include "sxbadfiletracker.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCorePixelCreator.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

const char* const kDetailLevelsSource = "brdetailviewcontrollerlevels";

VXResult detailLevelsLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled && err != BRDetailViewController::kBusy)
        VXLogEvent(err, kDetailLevelsSource, line);
    return err;
}

// The lens the catalog names for a photo, for the render of its stack to
// correct as the edit module does, when the "ApplyLensCorrectionToRaw"
// setting is on (its default without settings); none when it is off.
VXResult lensCorrectionFor(const VXExploreMetadataProperties& metadata, std::optional<QByteArray>* out) {
    out->reset();
    if (SXSettings::hasSharedInstance() && !SXSettings::sharedInstance()->applyLensCorrectionToRaw())
        return kVXNoErr;
    QByteArray data;
    if (VXResult err = VXExploreMetadataCreateLensCorrectionData(metadata, &data)) return err;
    *out = data;
    return kVXNoErr;
}

// Retains what it is given and releases it when it goes.
struct DocHold {
    VXDocRef doc = nullptr;
    VXCoreStackDocCtrlr* ctrlr = nullptr;
    ~DocHold() {
        if (ctrlr) ctrlr->Release();
        if (doc) VXDocRelease(doc);
    }
};

} // namespace

// The load command's build: the photo's stack over the document's best
// preview (the pixels the fit or 100 % decode brought), built as the edit
// module builds it, so the view shows what the stored rendering holds. A
// document without pixels builds the empty stack.
VXResult BRDetailViewBuildStack(const BRDetailViewLoadRequest& request, PCStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    VXImageRef preview = request.doc ? VXDocGetBestPreview(request.doc) : nullptr;
    if (!preview) return BRDetailViewLoadThread::defaultBuild(request, outCtrlr);
    PCStackDocCtrlr* built = nullptr;
    if (VXResult err = VXCoreStackDocBuilder::makePreviewDocCtrlr(
            request.doc, preview, request.settings, request.key, VXProcessGetNumProcessors(), VXRectF{},
            &built, request.lensData != nullptr, request.lensData ? *request.lensData : QByteArray()))
        return err;
    built->setDocKey(request.key);
    *outCtrlr = built;
    return kVXNoErr;
}

// ---- The display's colours ------------------------------------------------------------

VXResult BRDetailViewController::convertForDisplay(VXImageRef image, VXColorProfileRef from,
                                                   VXImageRef* outImage) const {
    if (!outImage) return kVXErrBadArgument;
    *outImage = nullptr;
    if (!image) return kVXErrBadArgument;
    if (!mDeviceProfile || VXImageGetColorSpaceType(image) != kVXColorSpaceRGB ||
        VXColorProfileGetColorSpaceType(mDeviceProfile) != kVXColorSpaceRGB) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    VXColorProfileOwner source;
    if (from && VXColorProfileIsValid(from) && VXColorProfileGetColorSpaceType(from) == kVXColorSpaceRGB)
        source.reset(VXColorProfileRetain(from));
    else if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, source.out()))
        return err;
    if (VXColorProfileEqual(source.get(), mDeviceProfile)) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    // A copy: the image may be a cached document's preview.
    VXImageOwner converted;
    if (VXResult err = VXImageCreateCopy(image, converted.out())) return err;
    if (VXResult err = VXColorProfileConvertProfile2(
            source.get(), mDeviceProfile, converted.get(), converted.get(), VXImageGetBounds(converted.get()),
            VXProcessGetNumProcessors(), kVXColorProfileIntentRelativeColorimetric))
        return err;
    *outImage = converted.release();
    return kVXNoErr;
}

// ---- High-quality thumbnails back to the preview service --------------------------------

namespace {

// The long side of a thumbnail written back: what the grid's largest cells
// draw, not the detail view's fit size.
constexpr int32_t kThumbnailHQMaxSide = 1024;

} // namespace

bool BRDetailViewController::hasThumbnailHQ(const VXExploreKey& key, const QString& settingsId,
                                            int32_t) const {
    VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr;
    if (!entry) return true; // nothing to add to
    const bool has = entry->getPreviewCopy(nullptr, settingsId, mDisplayProfileName, nullptr);
    entry->Release();
    return has;
}

void BRDetailViewController::addThumbnailHQ(const VXExploreKey& key, VXImageRef image,
                                            const QString& settingsId, int32_t) {
    if (!image || !mPreviewSvc) return;
    VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(key);
    if (!entry) return;
    // Filed under the serial of the service's own preview of the photo: the
    // detail view's request tokens are no photo serials.
    int32_t serial = 0;
    if (!entry->getPreviewCopy(nullptr, settingsId, QString(), &serial))
        entry->getHighQualityThumbnailCopy(nullptr, &serial);
    VXImageOwner small;
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    if (std::max(w, h) > kThumbnailHQMaxSide) {
        if (VXResult err = VXImageFormatCreateThumbnailFromImage(image, kThumbnailHQMaxSide,
                                                                 kThumbnailHQMaxSide, small.out())) {
            detailLevelsLogged(err, __LINE__);
            entry->Release();
            return;
        }
    } else {
        small.reset(VXImageRetain(image));
    }
    entry->setHighQualityThumbnail(small.get(), settingsId, serial, mDisplayProfileName);
    entry->Release();
}

VXResult BRDetailViewController::saveToThumbnailHQ(const VXExploreKey& key, int32_t serial,
                                                   VXCoreStackDocCtrlr* ctrlr) {
    if (!ctrlr || !mPreviewSvc) return kVXNoErr;
    {
        VXPreviewSvcEntry* entry = mPreviewSvc->checkCacheCopy(key);
        if (!entry) return kVXNoErr;
        entry->Release();
    }
    QByteArray archive;
    QString settingsId;
    if (VXResult err = photoSettingsPreset(key, &archive, &settingsId))
        return detailLevelsLogged(err, __LINE__);
    if (hasThumbnailHQ(key, settingsId, serial)) return kVXNoErr;
    VXCoreStackCtrlr* stack = ctrlr->targetStackCtrlr();
    if (!stack) return kVXNoErr;
    // Rendered at no more than the thumbnail's size, in the display's
    // profile (the pixel job converts from the stack's).
    const VXRectF own = ctrlr->origImageRectAt100();
    const float longSide = std::max(own.width, own.height);
    const float scale = longSide > kThumbnailHQMaxSide ? kThumbnailHQMaxSide / longSide : 1.0f;
    VXCoreStackCreateImageParams params(scale, QStringLiteral("BRDetailViewController"));
    VXCorePixelJobOwner job(new VXCorePixelJob(stack, params));
    if (mDeviceProfile) job.get()->setColorProfile(mDeviceProfile);
    VXCorePixelCreator* shared = VXCorePixelCreator::sharedInstance();
    std::unique_ptr<VXCorePixelCreator> local;
    if (!shared) local = std::make_unique<VXCorePixelCreator>();
    VXCorePixelCreator* creator = shared ? shared : local.get();
    const int32_t workers = stack->workerCount();
    stack->setWorkerCount(VXProcessGetNumProcessors());
    const VXResult err = creator->renderJobSync(job.get());
    stack->setWorkerCount(workers);
    if (err) return detailLevelsLogged(err, __LINE__);
    addThumbnailHQ(key, job.get()->image(), settingsId, serial);
    logTrace("saveToThumbnailHQ", key.show());
    return kVXNoErr;
}

// ---- Catalog reads ------------------------------------------------------------------

bool BRDetailViewController::isRawPhoto(const VXExploreKey& key) const {
    if (!mCatalog || !mCatalog->isPhotoAnalog(key)) return false;
    VXQtPath path;
    if (mCatalog->pathForKey(key, &path)) return false;
    return path.isRawPhoto();
}

VXResult BRDetailViewController::copyMetadataProperties(const VXExploreKey& key,
                                                        VXExploreMetadataProperties* out) const {
    if (!mCatalog) return kVXErrNullObject;
    if (!key.isValid()) return kVXErrBadArgument;
    QList<VXExploreMetadataProperties> records;
    if (VXResult err = mCatalog->readMetadataCopies({key}, &records)) return err;
    // A photo catalogued without a metadata block reads as 0 x 0.
    *out = records.isEmpty() ? VXExploreMetadataProperties() : records.front();
    if (out->width <= 0 || out->height <= 0) {
        // The catalog has no size: the file's header may have one (a read
        // of the header, else of the file itself).
        VXQtPath path;
        const auto known = mFileSizes.constFind(key.value());
        if (known != mFileSizes.constEnd()) {
            out->width = known->width();
            out->height = known->height();
        } else if (!mCatalog->pathForKey(key, &path)) {
            QImageReader reader(path.toString());
            QSize size = reader.size();
            if (size.isEmpty()) {
                VXDocOwner doc;
                if (!VXImageFormatCreateDocFromFile(path.toString().toUtf8().constData(), nullptr, nullptr,
                                                    doc.out()) &&
                    doc.get()) {
                    const VXRect b = VXDocGetBounds(doc.get());
                    size = QSize(b.width, b.height);
                }
            }
            mFileSizes.insert(key.value(), size);
            if (!size.isEmpty()) {
                out->width = size.width();
                out->height = size.height();
                // The catalog learns the size, so the next reader (the
                // grid, a search by size) need not open the file.
                VXExplorePhoto* photo = nullptr;
                if (mCatalog->readPhotoCopy(key, &photo) == kVXNoErr && photo) {
                    if (photo->setDimensions(size.width(), size.height()))
                        detailLevelsLogged(mCatalog->update(photo, kVXExploreWriteDimensions,
                                                            QStringLiteral("BRDetailViewController")),
                                           __LINE__);
                    photo->Release();
                }
            } else {
                VXLogWithParams(kVXLogInfo, nullptr, 0, "File %s has no dimensions.",
                                qPrintable(path.toString()));
            }
        }
    }
    return kVXNoErr;
}

VXResult BRDetailViewController::readMetadata(const VXExploreKey& key) {
    mMetadata.reset();
    VXExploreMetadataProperties properties;
    const VXResult err = copyMetadataProperties(key, &properties);
    if (err) {
        if (mRatingWidget) mRatingWidget->setRating(0);
        setLikeDislikeState(0);
        setColorLabelButton(QString());
        return detailLevelsLogged(err, __LINE__);
    }
    mMetadata = properties;
    mDocBounds = VXSize{std::max(0, properties.width), std::max(0, properties.height)};
    logTrace("readMetadata",
             QStringLiteral("%1 %2x%3").arg(key.show()).arg(mDocBounds.width).arg(mDocBounds.height));
    if (mRatingWidget) mRatingWidget->setRating(properties.rating);
    setLikeDislikeState(properties.userFlag);
    setColorLabelButton(properties.label);
    return kVXNoErr;
}

VXResult BRDetailViewController::photoSettingsPreset(const VXExploreKey& key, QByteArray* archive,
                                                     QString* settingsId) const {
    archive->clear();
    settingsId->clear();
    if (!key.isValid()) return kVXErrBadArgument;
    VXNDService* nd = VXNDService::sharedInstance();
    if (!nd || !mCatalog) return kVXNoErr; // no settings service: no settings
    QString guid;
    if (mCatalog->guidForKey(key, &guid) || guid.isEmpty()) return kVXNoErr;
    VXNDSettingsWrapper* settings = nullptr;
    // The settings the edit module keeps (the grid's thumbnails show the same).
    const VXResult err =
        nd->getSettingForPhotoCopy(guid, &settings, SXHostConfig::preferredSettingsKey(), false);
    if (err == kVXErrNotFound || !settings) return kVXNoErr;
    if (err) {
        settings->Release();
        return err;
    }
    *archive = settings->archive();
    if (!archive->isEmpty()) *settingsId = guid;
    settings->Release();
    return kVXNoErr;
}

// ---- Loader results into the cache ----------------------------------------------------

bool BRDetailViewController::cacheJob(const BRDetailViewLoadedPreview& job) {
    if (!mCache || !job.key.isValid()) return false;
    const bool fullSize = job.jobFlags & BRDetailViewLoader::kActualPixelsJobFlags;
    const bool rawProxy = job.jobFlags & 0x200;
    const bool raw = isRawPhoto(job.key);
    // The document stands for the photo at its own size; the preview is the
    // loader's image.
    VXSize bounds = isCurrent(job.key) ? mDocBounds : VXSize{};
    if (bounds.width <= 0 || bounds.height <= 0) {
        QSize size;
        if (!photoSize(job.key, &size) && !size.isEmpty()) bounds = VXSize{size.width(), size.height()};
    }
    if ((bounds.width <= 0 || bounds.height <= 0) && job.image)
        bounds = VXSize{VXImageGetWidth(job.image), VXImageGetHeight(job.image)};
    VXDocRef doc = VXDocCreateWithParams({0, 0, std::max(1, bounds.width), std::max(1, bounds.height)},
                                         kVXImageModeRGB, 8, 3, 1, 72, 72);
    if (!doc) return false;
    if (job.image) VXDocSetThumbnail(doc, job.image);
    // The document records the profile its preview is in, so whatever shows
    // it later converts from the right one. A preview the service converted
    // for a display is marked so; whether that display is the one showing it
    // is told by the recorded profile when it is shown (the window may have
    // moved to another screen while the decode ran).
    VXColorProfileOwner profile;
    if (!job.colorProfileICC.isEmpty() &&
        VXColorProfileCreateWithICCData(job.colorProfileICC.constData(), size_t(job.colorProfileICC.size()),
                                        profile.out()) == kVXNoErr)
        VXDocSetColorProfile(doc, profile.get());
    const bool displayMatched = profile.get() && !job.displayProfile.isEmpty();
    int32_t type = kDownsizedComposite;
    if (fullSize)
        type = kFullSize;
    else if (raw)
        type = rawProxy ? kRawProxy : kEmbeddedJpeg;
    const int32_t w = job.image ? VXImageGetWidth(job.image) : 0;
    const int32_t h = job.image ? VXImageGetHeight(job.image) : 0;
    if (fullSize) logTrace("cacheJob", QStringLiteral("photo is marked 100%"));
    logTrace("cacheJob", QStringLiteral("%1 type %2 %3x%4").arg(job.key.show()).arg(type).arg(w).arg(h));
    // A full-size entry keeps its level: a later fit result does not
    // replace it.
    bool heldFull = false;
    if (!fullSize && mCache->isFullSize(job.key, heldFull) && heldFull) {
        VXDocRelease(doc);
        return true;
    }
    mCache->insert(job.key, doc, false, type, job.userToken, nullptr, fullSize, displayMatched);
    if (isCurrent(job.key)) {
        // The photo on screen keeps its result even when the budget drops
        // the entry before the command shows it (preflight results keep
        // arriving meanwhile).
        if (mPendingDoc) VXDocRelease(mPendingDoc);
        mPendingDoc = VXDocRetain(doc);
        mPendingType = type;
        mPendingMatched = displayMatched;
    }
    VXDocRelease(doc);
    return true;
}

// ---- The level decision ---------------------------------------------------------------

VXResult BRDetailViewController::loadCachedEntryIntoPreviewer(const VXExploreKey& key,
                                                              bool ignoreCachedCtrlr) {
    if (!isCurrent(key)) return kVXNoErr;
    // The blocking render runs a nested event loop (the modal progress), in
    // which this timer's next tick comes back here: answer busy, so the
    // command is queued again, rather than wait on ourselves.
    if (!mLoadMutex.tryLock()) return kBusy;
    struct Unlock {
        QMutex* m;
        ~Unlock() { m->unlock(); }
    } unlock{&mLoadMutex};
    if (!mCache) return detailLevelsLogged(kNoCache, __LINE__);
    QElapsedTimer timer;
    timer.start();
    mBusy = true;
    DocHold hold;
    bool settingsApplied = false;
    int32_t serial = 0;
    int32_t type = 0;
    bool profileMatched = false;
    mCache->lookupEntry(key, hold.doc, settingsApplied, serial, hold.ctrlr, type, profileMatched);
    if (!hold.doc && !hold.ctrlr && mPendingDoc) {
        hold.doc = VXDocRetain(mPendingDoc);
        type = mPendingType;
        profileMatched = mPendingMatched;
    }
    logTrace("loadCachedEntryIntoPreviewer",
             type == kFullSize ? QStringLiteral(")::loadCachedEntryIntoPreviewer() Loading 100%.")
                               : QStringLiteral(")::loadCachedEntryIntoPreviewer() Loading proxy."));
    VXResult err = kVXNoErr;
    if (!hold.doc && !hold.ctrlr) {
        logTrace("loadCachedEntryIntoPreviewer", QStringLiteral(") Cached stack controller not found."));
        // The entry went (the budget dropped it) before this command ran:
        // ask for the fit again rather than leave the quick picture.
        if (mLoadedLevel < kLevelRendered) err = loadFit(key, !isFastPreviewMode());
    } else if (hold.ctrlr && !ignoreCachedCtrlr) {
        releaseStackCtrlr();
        mStackCtrlr = hold.ctrlr;
        mStackCtrlr->AddRef();
        showCurrent(hold.doc, type);
    } else if (!hold.doc) {
        showCurrent(nullptr, type);
    } else {
        err = renderEntry(key, hold.doc, settingsApplied, serial, type, profileMatched);
    }
    mBusy = false;
    logTrace("loadCachedEntryIntoPreviewer",
             QStringLiteral("<< %1 %2 ms").arg(key.show()).arg(timer.elapsed()));
    return err;
}

VXResult BRDetailViewController::renderEntry(const VXExploreKey& key, VXDocRef doc, bool settingsApplied,
                                             int32_t serial, int32_t type, bool displayMatched) {
    QByteArray archive;
    QString settingsId;
    if (VXResult err = photoSettingsPreset(key, &archive, &settingsId))
        return detailLevelsLogged(err, __LINE__);
    if (!mMetadata) {
        if (VXResult err = readMetadata(key)) return err;
    }
    VXImageRef best = VXDocGetBestPreview(doc);
    // Fast path: the preview already shows what the photo looks like (its
    // settings applied, or it has none).
    if (best && (settingsApplied || archive.isEmpty())) {
        releaseStackCtrlr();
        // A preview the service made for this display is shown as it is;
        // one made for another display (the window moved) or in the photo's
        // own profile is converted from the profile the document records.
        VXColorProfileRef docProfile = VXDocGetColorProfile(doc);
        const bool forThisDisplay = displayMatched && (!mDeviceProfile || !docProfile ||
                                                       VXColorProfileEqual(docProfile, mDeviceProfile));
        const bool otherDisplay = displayMatched && !forThisDisplay;
        VXImageOwner shown;
        if (forThisDisplay)
            shown.reset(VXImageRetain(best));
        else if (VXResult err = convertForDisplay(best, docProfile, shown.out()))
            return detailLevelsLogged(err, __LINE__);
        if (VXResult err = loadVXImageIntoPreviewer(key, shown.get(), false)) return err;
        mShowingPlainImage = false; // a rendered level, not a quick picture
        mShowingPlaceholder = false;
        mShownPreviewHasSettings = settingsApplied;
        if (type == kFullSize) {
            mLoadedLevel = kLevelFullSize;
            mFullSizeLoaded = true;
            mZoomState = kZoomActual;
        } else {
            const VXSize view = maxViewSizePixels();
            const bool viewSized =
                VXImageGetWidth(best) >= view.width || VXImageGetHeight(best) >= view.height;
            mLoadedLevel =
                std::max(mLoadedLevel, viewSized ? int32_t(kLevelViewSized) : int32_t(kLevelRendered));
            mZoomState = kZoomFit;
        }
        setPanZoomMode();
        if (!hasThumbnailHQ(key, settingsApplied ? settingsId : QString(), serial)) {
            addThumbnailHQ(key, shown.get(), settingsApplied ? settingsId : QString(), serial);
            logTrace("saveToThumbnailHQ", key.show());
        }
        if (otherDisplay) {
            // Converted twice (the photo's profile, the other display's,
            // this one's): decode it again for this display.
            mCache->remove(key);
            detailLevelsLogged(type == kFullSize ? loadActualPixels(key) : loadFit(key, !isFastPreviewMode()),
                               __LINE__);
        }
        mPreflight->preflightInDirection();
        return kVXNoErr;
    }
    if (mDocBounds.width <= 0 || mDocBounds.height <= 0) {
        showImageUnavailable();
        return kVXNoErr;
    }
    if (!isCurrent(key)) return kVXNoErr;
    CFDataRef settings = nullptr;
    if (!archive.isEmpty() && !settingsApplied)
        settings = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), archive.size());
    std::optional<QByteArray> lens;
    if (VXResult err = lensCorrectionFor(*mMetadata, &lens)) {
        if (settings) CFRelease(settings);
        return detailLevelsLogged(err, __LINE__);
    }
    PCStackDocCtrlr* built = nullptr;
    const VXResult err = mLoadCmd->load(doc, type == kFullSize, settings, mDocBounds.width, mDocBounds.height,
                                        lens ? &*lens : nullptr, true, VXExploreKey(key), &built);
    if (settings) CFRelease(settings);
    if (err) return detailLevelsLogged(err, __LINE__); // the picture on screen stays
    if (!built) {
        // Neither pixels nor raw data: nothing to render; the quick picture
        // stays, or the placeholder when there is none.
        if (mZoomState == kZoomNone) showImageUnavailable();
        return kVXNoErr;
    }
    if (!isCurrent(key)) {
        built->Release();
        return kVXNoErr;
    }
    releaseStackCtrlr();
    mStackCtrlr = built;
    mShownPreviewHasSettings = settingsApplied || !archive.isEmpty();
    mLoadedLevel = type == kFullSize ? kLevelFullSize : (VXDocGetRawData(doc) ? kLevelRaw : kLevelRendered);
    mCache->store(key, doc, mShownPreviewHasSettings, serial, mStackCtrlr, type == kFullSize);
    showCurrent(doc, type);
    detailLevelsLogged(saveToThumbnailHQ(key, serial, mStackCtrlr), __LINE__);
    return kVXNoErr;
}

void BRDetailViewController::showCurrent(VXDocRef doc, int32_t type) {
    mShowingPlainImage = false;
    mShowingPlaceholder = false;
    if (!mActive) return;
    VXSize size = mDocBounds;
    if ((size.width <= 0 || size.height <= 0) && doc) {
        const VXRect b = VXDocGetBounds(doc);
        size = VXSize{b.width, b.height};
    }
    if (size.width <= 0 || size.height <= 0) return;
    if (mStackCtrlr && mViewController) {
        releaseImageProvider();
        mViewController->setStackDocCtrlr(mStackCtrlr, mZoomState == kZoomNone);
        if (auto* provider = mViewController->imageDataProvider()) {
            // The stack's pixels stand for the photo's whole rectangle, and
            // go to the screen in the display's profile.
            auto* stackProvider = static_cast<VXCoreStackDocDataProvider*>(provider);
            stackProvider->setImageRect(VXRectF{0, 0, float(size.width), float(size.height)});
            stackProvider->setDisplayProfile(mDeviceProfile);
            mViewController->refreshSourceImage();
        }
        if (mNavController) {
            mNavController->setStackDocCtrlr(mStackCtrlr, true);
            if (auto* provider = mNavController->imageDataProvider()) {
                static_cast<VXCoreStackDocDataProvider*>(provider)->setDisplayProfile(mDeviceProfile);
                mNavController->refreshSourceImage();
            }
        }
    }
    mFullSizeLoaded = type == kFullSize;
    mShownImage = size;
    if (!(mSlideshow && mSlideshow->loadImageForSlideshow())) {
        logTrace("showCurrent", QStringLiteral(") calling viewController()->activate()."));
        activateViews();
    }
    if (mView) mView->setFocus();
    if (type == kFullSize) {
        mZoomState = kZoomActual;
    } else {
        mZoomState = kZoomFit;
        if (VXImageRef preview = doc ? VXDocGetBestPreview(doc) : nullptr)
            mShownImage = VXSize{VXImageGetWidth(preview), VXImageGetHeight(preview)};
    }
    setPanZoomMode();
    mPreflight->preflightInDirection();
}

// ---- Quick pictures ---------------------------------------------------------------------

VXResult BRDetailViewController::loadVXImageIntoPreviewer(const VXExploreKey& key, VXImageRef image,
                                                          bool resetView) {
    if (!image) return detailLevelsLogged(kVXErrBadArgument, __LINE__);
    if (mDocBounds.width <= 0 || mDocBounds.height <= 0) return kVXNoErr;
    logTrace("loadVXImageIntoPreviewer", key.show());
    releaseStackCtrlr();
    releaseImageProvider();
    mShowingPlainImage = true;
    auto* provider = new SXImageDataProvider();
    if (VXResult err = provider->setImage(image)) {
        provider->Release();
        return detailLevelsLogged(err, __LINE__);
    }
    provider->setKey(key);
    // The image stands for the photo's rectangle at 100 % (the provider
    // turns it when the image's orientation differs).
    provider->setImageRect(VXRectF{0, 0, float(mDocBounds.width), float(mDocBounds.height)});
    VXCoreViewDataProvider* shown = provider;
    SXSlideshowImageDataProvider* wrapped = mSlideshow ? mSlideshow->makeSlideshowDataProvider(provider)
                                                       : new SXSlideshowImageDataProvider(provider);
    if (wrapped) shown = wrapped;
    mImageProvider = provider;
    if (mViewController) mViewController->setDataProvider(shown, resetView);
    if (mNavController) mNavController->setDataProvider(static_cast<VXCoreViewDataProvider*>(provider), true);
    if (wrapped) wrapped->Release();
    mFullSizeLoaded = false;
    mShownImage = VXSize{VXImageGetWidth(image), VXImageGetHeight(image)};
    if (!(mSlideshow && mSlideshow->loadImageForSlideshow())) activateViews();
    if (mView) mView->setFocus();
    if (mSlideshow) {
        VXCoreImage* core = VXCoreImage::imageFromVXImage(image);
        mSlideshow->onNewPreviewLoaded(key, core, QSize(mShownImage.width, mShownImage.height));
        if (core) core->Release();
    }
    return kVXNoErr;
}

VXResult BRDetailViewController::loadThumbnail(const VXExploreKey& key, bool flag, bool resetView,
                                               bool* outShown) {
    if (outShown) *outShown = false;
    logTrace("loadThumbnail", QStringLiteral("%1 %2").arg(key.show()).arg(flag));
    VXQtPath path;
    if (VXResult err = pathForKey(key, &path)) return detailLevelsLogged(err, __LINE__);
    if (SXBadFileTracker* tracker = SXBadFileTracker::existingInstance();
        tracker && tracker->isBadFile(path)) {
        showImageUnavailable();
        if (outShown) *outShown = true;
        return kVXNoErr;
    }
    const bool raw = path.isRawPhoto();
    VXPreviewSvcEntry* entry = mPreviewSvc ? mPreviewSvc->checkCacheCopy(key) : nullptr;
    if (!entry) return kVXNoErr;
    QByteArray archive;
    QString settingsId;
    if (VXResult err = photoSettingsPreset(key, &archive, &settingsId)) {
        entry->Release();
        return detailLevelsLogged(err, __LINE__);
    }
    if (entry->getState() == 5) {
        entry->Release();
        showImageUnavailable();
        if (outShown) *outShown = true;
        return kVXNoErr;
    }
    VXImageOwner image;
    int32_t serial = 0;
    if (!entry->getPreviewCopy(image.out(), settingsId, mDisplayProfileName, &serial) || !image.get()) {
        // None made for this display: the plain one, converted from the
        // profile it is in.
        image.reset();
        VXColorProfileOwner from;
        VXImageOwner plain;
        if (entry->getPreviewCopyBySN(plain.out(), settingsId, QString(), 0, from.out()) && plain.get()) {
            if (VXResult err = convertForDisplay(plain.get(), from.get(), image.out())) {
                entry->Release();
                return detailLevelsLogged(err, __LINE__);
            }
        }
    }
    entry->Release();
    if (!image.get()) {
        logTrace("loadThumbnail", QStringLiteral("No thumbnail!"));
        return kVXNoErr;
    }
    const int32_t w = VXImageGetWidth(image.get());
    const int32_t h = VXImageGetHeight(image.get());
    VXImageOwner shown;
    if ((w == 160 && h == 120) || (w == 120 && h == 160))
        shown.reset(
            VXQtImageUtils::correctAspectRatio(image.get(), mDocBounds.width, mDocBounds.height, 0.01));
    else
        shown.reset(VXImageRetain(image.get()));
    if (VXResult err = loadVXImageIntoPreviewer(key, shown.get(), resetView))
        return detailLevelsLogged(err, __LINE__);
    if (mDocBounds.width <= 0) return kVXNoErr; // nothing was shown
    mZoomState = kZoomQuick;
    const VXSize view = maxViewSizePixels();
    if (raw)
        mLoadedLevel = VXQtImageUtils::isThumbnail(image.get()) ? kLevelThumbnail : kLevelRendered;
    else
        mLoadedLevel = (w < view.width && h < view.height) ? kLevelThumbnail : kLevelViewSized;
    mShownPreviewHasSettings = !settingsId.isEmpty();
    if (outShown) *outShown = true;
    return kVXNoErr;
}

VXResult BRDetailViewController::fetchAndShowExif(const VXExploreKey& key, const VXQtPath& path,
                                                  bool resetView) {
    QElapsedTimer timer;
    timer.start();
    if (key.origin() == VXExploreKey::kOriginNimbrel) return kVXNoErr; // a cloud item has no local file
    VXImageOwner image;
    VXColorProfileOwner from; // the embedded preview's; null: sRGB
    if (mOwner && !mOwner->readCachedPreview(key, 0, 0, QString(), image.out()) && image.get()) {
        // the browse disk cache had it (its plain previews are sRGB)
    } else {
        image.reset();
        VXImageFormatOptionsOwner options;
        if (VXResult err = VXImageFormatOptionsCreate(options.out()))
            return detailLevelsLogged(err, __LINE__);
        VXImageFormatOptionsSetPreviewTypes(options.get(), kVXPreviewTypeEmbeddedOnly);
        VXDocOwner doc;
        const VXResult err =
            VXImageFormatGetPreviews2(path.toString().toUtf8().constData(), options.get(), doc.out());
        if (err)
            return err == kVXErrNotFound ? kVXNoErr
                                         : detailLevelsLogged(err, __LINE__); // no embedded preview
        if (VXImageRef thumbnail = doc.get() ? VXDocGetThumbnail(doc.get()) : nullptr) {
            image.reset(VXImageRetain(thumbnail));
            if (VXColorProfileRef profile = VXDocGetColorProfile(doc.get()))
                from.reset(VXColorProfileRetain(profile));
        }
    }
    if (!image.get()) return kVXNoErr;
    VXImageOwner converted;
    if (VXResult err = convertForDisplay(image.get(), from.get(), converted.out()))
        return detailLevelsLogged(err, __LINE__);
    VXImageOwner shown(
        VXQtImageUtils::correctAspectRatio(converted.get(), mDocBounds.width, mDocBounds.height, 0.02));
    if (VXResult err = loadVXImageIntoPreviewer(key, shown.get(), resetView))
        return detailLevelsLogged(err, __LINE__);
    if (mDocBounds.width > 0) {
        mZoomState = kZoomQuick;
        mLoadedLevel = kLevelThumbnail;
    }
    logTrace("fetchAndShowExif", QStringLiteral("%1 ms").arg(timer.elapsed()));
    return kVXNoErr;
}

void BRDetailViewController::showImageUnavailable() {
    if (!mPlaceholder) return;
    // The placeholder says why the current photo cannot be shown when its
    // file says so (empty, not an image, damaged).
    VXImageRef shown = mPlaceholder;
    VXImageOwner withReason;
    VXQtPath path;
    if (mCurrentKey.isValid() && mCatalog && !mCatalog->pathForKey(mCurrentKey, &path) && !path.isEmpty()) {
        const QString reason = SXDocMgr::unreadablePhotoReason(path.toString());
        if (!reason.isEmpty()) {
            withReason.reset(BRUtils::createUnavailableImage(reason));
            if (withReason.get()) shown = withReason.get();
        }
    }
    mDocBounds = VXSize{VXImageGetWidth(shown), VXImageGetHeight(shown)};
    detailLevelsLogged(loadVXImageIntoPreviewer(VXExploreKey(), shown, true), __LINE__);
    mZoomState = kZoomNone;
    mLoadedLevel = kLevelNone;
    mShowingPlaceholder = true;
}

// ---- Requests to the loader --------------------------------------------------------------

VXResult BRDetailViewController::loadFit(const VXExploreKey& key, bool accurate) {
    QSize target = maxViewSize();
    VXExploreMetadataProperties properties;
    if (VXResult err = copyMetadataProperties(key, &properties))
        detailLevelsLogged(err, __LINE__);
    else if (properties.width / 2 > target.width() || properties.height / 2 > target.height())
        target = QSize(properties.width / 2, properties.height / 2);
    if (target.isEmpty()) target = QSize(1024, 1024);
    return detailLevelsLogged(mLoader->queueFit(key, target, accurate, isCurrent(key)), __LINE__);
}

bool BRDetailViewController::refuseActualPixels(const VXExploreKey& key) {
    VXQtPath path;
    if (pathForKey(key, &path) != kVXNoErr || path.isEmpty() || path.isRawPhoto()) return false;
    VXImageFormatImageInfo info;
    if (VXImageFormatGetImageInfo(QFile::encodeName(path.toString()).constData(), &info) != kVXNoErr)
        return false; // the loader reports what it finds
    const uint64_t bytes = VXImageFormatImageInfoBytes(info);
    if (bytes <= kMaxActualPixelsBytes) return false;
    const QString text =
        QCoreApplication::translate("BRDetailViewController",
                                    "\"%1\" is %2 x %3 pixels: too large to show at 100 % here (its "
                                    "pixels alone need %4 of memory). It is shown enlarged from a "
                                    "smaller picture; open it in the resize module to work on it at full "
                                    "size.")
            .arg(path.filename())
            .arg(info.width)
            .arg(info.height)
            .arg(SXDocMemoryInWords(bytes));
    // Told once per photo (a zoom drag asks again at every step).
    if (mActualPixelsRefused == key) return true;
    mActualPixelsRefused = key;
    VXLogWithParams(kVXLogInfo, "BRDetailViewController", kVXErrImageTooLarge, "%s",
                    text.toUtf8().constData());
    if (isCurrent(key))
        TessolMessageBox::information(mView ? static_cast<QWidget*>(mView) : nullptr,
                                      QCoreApplication::translate("BRDetailViewController", "Actual Pixels"),
                                      text, QMessageBox::Ok);
    return true;
}

VXResult BRDetailViewController::loadActualPixels(const VXExploreKey& key) {
    VXResult result = kVXNoErr;
    // A huge photo is not decoded whole for 100 %: the view enlarges the
    // fit render, and the user is told why it is not sharper.
    if (refuseActualPixels(key)) return kVXNoErr;
    if (mCatalog && mCatalog->isVideoAnalog(key)) {
        mZoomState = kZoomActual;
        mFullSizeLoaded = true;
        if (mViewController) mViewController->zoomToMag(1.0f, false);
    } else {
        bool corrupt = false;
        result = detailLevelsLogged(mLoader->loadActualPixels(key, &corrupt), __LINE__);
        if (corrupt && isCurrent(key)) {
            VXLogWithParams(kVXLogInfo, nullptr, 0,
                            "BRDetailViewController:loadActualPixels() photo is corrupt.");
            queueCommand(BRDetailViewCommand::kShowUnavailable, key, true, true);
        }
    }
    if (mHost) mHost->trackFeatureStop(QStringLiteral("kVXAnalyticsBrowseDetailViewZoomToFullImage"));
    return result;
}

void BRDetailViewController::onPreparePreviewForGPU(const VXExploreKey& key) {
    logTrace("onPreparePreviewForGPU", key.show());
    if (!mCache) return;
    DocHold hold;
    bool settingsApplied = false;
    int32_t serial = 0, type = 0;
    bool profile = false;
    mCache->lookupEntry(key, hold.doc, settingsApplied, serial, hold.ctrlr, type, profile);
    if (!hold.doc || hold.ctrlr) return;
    QByteArray archive;
    QString settingsId;
    if (VXResult err = photoSettingsPreset(key, &archive, &settingsId)) {
        detailLevelsLogged(err, __LINE__);
        return;
    }
    VXExploreMetadataProperties properties;
    if (VXResult err = copyMetadataProperties(key, &properties)) {
        detailLevelsLogged(err, __LINE__);
        return;
    }
    const QSize size(properties.width, properties.height);
    std::optional<QByteArray> lens;
    if (VXResult err = lensCorrectionFor(properties, &lens)) {
        detailLevelsLogged(err, __LINE__);
        return;
    }
    CFDataRef settings = nullptr;
    if (!archive.isEmpty() && !settingsApplied)
        settings = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(archive.constData()), archive.size());
    PCStackDocCtrlr* built = nullptr;
    const VXResult err = mLoadCmd->load(hold.doc, type == kFullSize, settings, size.width(), size.height(),
                                        lens ? &*lens : nullptr, false, VXExploreKey(mCurrentKey), &built);
    if (settings) CFRelease(settings);
    if (!err && built) {
        logTrace("onPreparePreviewForGPU", QStringLiteral(") Storing result in cache."));
        mCache->insert(key, hold.doc, settingsApplied, type, serial, built, type == kFullSize, profile);
        detailLevelsLogged(saveToThumbnailHQ(key, serial, built), __LINE__);
        built->Release();
    } else if (err) {
        detailLevelsLogged(err, __LINE__);
    }
}
