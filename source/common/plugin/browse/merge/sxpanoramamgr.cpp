/*
 * Turns a selection of photos, or each of several folders, into a stitched panorama saved as a new
 * photo. mergePhotos() leads the work: it reads the photos, stitches them at half size, takes the
 * choices from the dialog or fixed ones for a batch, stitches at full size if needed and writes
 * the result. createPanorama() prepares each stitch and run() carries it out, with its retries.
 * The photos, loaded images, stitcher handle and results are members shared by these steps, so one
 * job runs at a time and mergePhotos() resets them around it. runBatch() calls it per folder and
 * collects messages as lines instead of boxes.
 */
#include "sxpanoramamgr.h"

#include "sxsettings.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QVariant>
#include <QFileInfo>
#include <QPushButton>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <limits>

#include "sxbrowseservices.h"
#include "sxhostconfig.h"
#include "sxpanoramadlg.h"
#include "sxpanoramaphotobuilder.h"
#include "sxthreadedprogresscmd.h"
#include "brmergeinputs.h"
#include "brstackmergeio.h"
#include "vx/core/VXLog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/core/VXProgress.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/effects/VXEffectsPanorama.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

const char* const SXPanoramaMgr::kHelpUrl = "https://en.wikipedia.org/wiki/Image_stitching";

namespace {

// These three codes say the photos did not match, as opposed to a cancel or an error such as
// missing memory. run() takes them as the reason to try other exposures or full-size images.
bool stitcherGaveUp(VXResult r) {
    return r == kVXPanoramaNeedMoreImages || r == kVXPanoramaHomographyFailed ||
           r == kVXPanoramaCameraAdjustFailed;
}

// Filters the files of batch folders; photos the user selected by hand go through readPhoto()
// alone.
bool isMergeablePhoto(const QString& path) {
    const int32_t type = VXImageFormatGetTypeFromPath(path.toUtf8().constData());
    // A panorama or focus stack made earlier is a result, not a source.
    return type != 0 && type != kVXImageFormatVXPhoto && type != kVXImageFormatPSD &&
           type != kVXImageFormatPSB && !VXQtPath(path).isVideo();
}

} // namespace

// Made on first use and held by a plain pointer, so static destruction at exit does not run the
// destructor.
SXPanoramaMgr* SXPanoramaMgr::instance() {
    static SXPanoramaMgr* manager = new SXPanoramaMgr;
    return manager;
}

SXPanoramaMgr::~SXPanoramaMgr() {
    releasePanorama();
}

// The handle and mStitchState are reset together because both are handed to the next
// VXEffectsPanoramaCreate(), which has to start from a matching pair.
void SXPanoramaMgr::releasePanorama() {
    VXEffectsPanoramaRelease(mPanorama);
    mPanorama = nullptr;
    mStitchState = -1;
}

// An empty mSourceImages is what makes run() load the photos again. mReference is an index into
// mPhotos and must not outlive a change of that list.
void SXPanoramaMgr::clearLoadedImages() {
    mSourceImages.clear();
    mAdjustedImages.clear();
    mAllExposuresKnown = false;
    mReference = -1;
}

// Drops what a stitch made but keeps the loaded images and the handle, so stitching again with
// another projection needs no new decoding. It also sets mResult to 0, so a failure code has to be
// used before this call or set after it.
void SXPanoramaMgr::clearResults() {
    mResult = 0;
    mComponent.clear();
    mStitchedImage.reset();
    mCroppedImage.reset();
    mWarpedImage.reset();
}

bool SXPanoramaMgr::isOpenableHelpUrl(const QString& url) {
    const QUrl u(url, QUrl::StrictMode);
    const QString scheme = u.scheme().toLower();
    return u.isValid() && !u.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

// A blank setting gives the built-in address silently; one that is not a web address is logged
// first and then replaced by it.
QString SXPanoramaMgr::helpUrl() {
    const SXSettings* settings = SXSettings::sharedInstance();
    const QString configured = settings ? settings->panoramaHelpUrl().trimmed() : QString();
    if (!configured.isEmpty()) {
        if (isOpenableHelpUrl(configured)) return configured;
        VXLogWithParams(kVXLogError, "Panorama", kVXErrBadArgument,
                        "Panorama: the help address setting is not a web address: %s",
                        configured.toUtf8().constData());
    }
    return QString::fromLatin1(kHelpUrl);
}

void SXPanoramaMgr::onLearnMoreClicked() {
    const QString url = helpUrl();
    if (!isOpenableHelpUrl(url)) {
        VXLogWithParams(kVXLogError, "Panorama", kVXErrBadArgument, "Panorama: not a web address: %s",
                        url.toUtf8().constData());
        return;
    }
    QDesktopServices::openUrl(QUrl(url));
}

// A cancel leaves title and text empty, and two of the failures have a title only, so callers must
// cope with an empty text.
void SXPanoramaMgr::describeFailure(VXResult code, const std::string& errorText, const std::string& errorFile,
                                    int32_t errorLine, QString* title, QString* text) {
    title->clear();
    text->clear();
    switch (code) {
    case kVXPanoramaNeedMoreImages:
        *title = tr("Not Enough Photos to Create a Panorama");
        *text = tr(
            "We were not able to find enough common features between these photos to align them. This "
            "can happen if the exposure varies, the photos are out-of-focus, or there is not enough overlap "
            "between photos.");
        break;
    case kVXPanoramaHomographyFailed:
        *title = tr("Sorry, these photos won't align correctly");
        break;
    case kVXPanoramaCameraAdjustFailed:
        *title = tr("Sorry, these photos are too different from each other");
        break;
    case kVXErrCancelled:
        break;
    default: {
        // What happened and what to do; where the stitcher stopped goes to
        // the log, where it helps whoever reads it.
        *title = tr("Could not create the panorama");
        *text = BRMergeFailureText(BRMergePanoramaRule().merge, code);
        if (!errorFile.empty() || !errorText.empty()) {
            const QString file = QString::fromStdString(errorFile);
            // Keeps the file name after the last slash of either kind: "src/a/b.cpp" gives
            // "b.cpp". With no slash the position is -1 and the whole name is kept.
            const int cut = std::max(file.lastIndexOf(QLatin1Char('/')), file.lastIndexOf(QLatin1Char('\\')));
            VXLogWithParams(kVXLogError, "Panorama", code, "Panorama: stopped at %s:%d (%s)",
                            file.mid(cut + 1).toUtf8().constData(), int(errorLine), errorText.c_str());
        }
        break;
    }
    }
}

QString SXPanoramaMgr::analyticsName(VXResult code) {
    switch (code) {
    case kVXPanoramaNeedMoreImages:
        return QStringLiteral("NEED_MORE_IMGS");
    case kVXPanoramaHomographyFailed:
        return QStringLiteral("HOMOGRAPHY_EST_FAIL");
    case kVXPanoramaCameraAdjustFailed:
        return QStringLiteral("CAMERA_PARAMS_ADJUST_FAIL");
    case kVXErrCancelled:
        return QStringLiteral("USER_CANCELED");
    default:
        // A code without a name of its own keeps its number, so 1073 is counted as UNKNOWN_1073.
        return QStringLiteral("UNKNOWN_%1").arg(code);
    }
}

void SXPanoramaMgr::track(const QString& feature) const {
    if (mBrowse.host) mBrowse.host->trackAnalyticsEvent(feature);
}

// Works from mResult and the stored error details, not from arguments, so callers set mResult
// first and call this before anything clears it. A cancel shows no box; in a batch each failure
// becomes a line in the log and the caller's list.
void SXPanoramaMgr::reportFailure(QWidget* parent) {
    // A half-size stitch's failure is the proxy's.
    track(QString::asprintf(mHalfSize ? kVXAnalyticsPanoProxyErrorFormat : kVXAnalyticsPanoErrorFormat,
                            analyticsName(mResult).toLatin1().constData()));
    QString title, text;
    describeFailure(mResult, mErrorText, mErrorFile, mErrorLine, &title, &text);
    if (mResult == kVXErrCancelled) {
        if (mBatch) {
            mBatchLog.logStatus(kVXErrCancelled, tr("Operation was canceled"));
            if (mBatchLines) *mBatchLines << tr("Operation was canceled");
        }
        return;
    }
    if (mBatch) {
        // Failures that have a title only put that title in the line.
        const QString line = tr("Could not create Panorama: %1").arg(text.isEmpty() ? title : text);
        mBatchLog.logStatus(mResult, line);
        if (mBatchLines) *mBatchLines << line;
        return;
    }
    TessolMessageBox box(TessolApplication::dialogParent(parent));
    box.setWindowTitle(tr("Create a Panorama"));
    box.setText(title);
    if (!text.isEmpty()) box.setInformativeText(text);
    box.setIcon(QMessageBox::Warning);
    box.addButton(QMessageBox::Ok);
    QPushButton* learn = box.addButton(tr("Learn More"), QMessageBox::AcceptRole);
    box.exec();
    // The page is opened after the box has closed.
    if (box.clickedButton() == learn) onLearnMoreClicked();
}

// Decodes mPhotos in order, so that mSourceImages[i] belongs to mPhotos[i]; the stitcher's
// component indices and lensPixelsPerRadian() depend on that. One photo that fails to load ends
// the whole load, and run() then drops the images loaded so far.
VXResult SXPanoramaMgr::loadImages(VXProgress* progress) {
    const int32_t n = int32_t(mPhotos.size());
    VXProgressDoProgressBeginStage(progress, "Loading Images", n + 1);
    mSourceImages.clear();
    mAdjustedImages.clear();
    // The reference photo: the first whose brightness is nearest the mean,
    // when every photo gives its exposure. Its light is the white balance
    // every raw photo renders with.
    mAllExposuresKnown = n > 0;
    // One photo without exposure data is enough to turn off both the reference and the evening
    // out.
    for (const BRStackMergePhoto& p : mPhotos)
        mAllExposuresKnown = mAllExposuresKnown && p.exposureKnown();
    mReference = -1;
    if (mAllExposuresKnown) {
        double mean = 0;
        for (const BRStackMergePhoto& p : mPhotos)
            mean += p.brightness();
        mean /= n;
        double best = std::numeric_limits<double>::max();
        for (int32_t i = 0; i < n; ++i) {
            const double d = std::abs(mPhotos[size_t(i)].brightness() - mean);
            // Brightnesses 4, 8 and 9 have the mean 7 and the distances 3, 1 and 2, so the second
            // photo becomes the reference.
            if (d < best) {
                best = d;
                mReference = i;
            }
        }
    }
    mReferenceTemperature = mReferenceTint = 0;
    // Unlike the settings of a single photo below, a reference balance that cannot be read ends
    // the load. Without a reference both values stay 0.
    if (mReference >= 0)
        if (VXResult err = SXPanoramaPhotoBuilder::referenceWhiteBalance(
                mPhotos[size_t(mReference)], &mReferenceTemperature, &mReferenceTint))
            return err == kVXErrCancelled ? err : VX_LOG_EVENT(err);
    SXPanoramaPhotoBuilder builder;
    builder.setKelvinWhiteBalance(mReferenceTemperature, mReferenceTint);
    for (int32_t i = 0; i < n; ++i) {
        if (VXResult err = VXProgressCheck(progress)) return err;
        const BRStackMergePhoto& photo = mPhotos[size_t(i)];
        const int32_t longSide = std::max(photo.width, photo.height);
        QByteArray settings;
        if (VXResult err = builder.makeSettings(photo, &settings)) {
            if (err == kVXErrCancelled) return err;
            // Its own balance then, rather than no panorama.
            VX_LOG_EVENT(err);
            settings.clear();
        }
        VXImageOwner image;
        VXColorProfileOwner profile;
        // At half size the long side is halved and rounded up, so 6001 becomes 3001, and it is
        // never asked for below 2. A 0 stands for full size.
        if (VXResult err = BRStackMergeIO::loadImage(photo, mHalfSize ? std::max(2, (longSide + 1) / 2) : 0,
                                                     image.out(), profile.out(), progress, settings)) {
            if (err == kVXErrCancelled) return err;
            VXLogWithParams(kVXLogError, "Panorama", err, "Panorama: %s could not be loaded",
                            photo.path.toUtf8().constData());
            // A file that has gone missing is reported as kVXErrNoWorkingFolder, as mergePhotos()
            // does when it cannot find one while reading.
            return err == kVXErrFileNotFound ? VXResult(kVXErrNoWorkingFolder) : err;
        }
        // The first profile found serves for the whole panorama, in the preview and in the saved
        // document. clearLoadedImages() leaves it alone, so it also holds for the full-size
        // stitch.
        if (!mProfile && profile) mProfile = std::move(profile);
        mSourceImages.push_back(std::move(image));
        VXProgressDoProgressUpdateStage(progress, i + 1);
    }
    // Catches a cancel that came during the last photo.
    return VXProgressCheck(progress);
}

// One call of the stitcher. mProjection goes in as the wish, -1 for automatic, and comes back as
// the projection used; the handle is created on the first call and carried into later ones.
// mStitchedImage is replaced only on success.
VXResult SXPanoramaMgr::stitch(const std::vector<VXImageRef>& images, VXProgress* progress) {
    // The full-size images are this many times the half-size ones the
    // handle matched.
    float scale = 1.0f;
    // The scale matters only when a handle made at half size meets full-size images: an
    // mScaleToHalf of 0.5 gives 2. A full-size stitch that starts without a handle matches its own
    // images and keeps 1.
    if (!mHalfSize && mPanorama && !images.empty() && images[0]) scale = 1.0f / mScaleToHalf;
    const int32_t stateBefore = mStitchState;
    VXImageOwner result;
    mResult = VXEffectsPanoramaCreate(images, &mProjection, &mStitchState, scale, result.out(), &mPanorama,
                                      progress);
    // Counts the calls that changed the stitch state, which tells a new match from a reused one.
    if (mStitchState != stateBefore) ++mMatchCount;
    if (mResult == 0) mStitchedImage = std::move(result);
    return mResult;
}

// Takes from the handle what the stitch left there: which photos were used, the scale, and the
// cropped and warped pictures. It must follow a successful stitch().
VXResult SXPanoramaMgr::finishResults(VXProgress* progress) {
    int32_t count = 0;
    // The list has room for one entry more than there are photos; only the first count entries are
    // used.
    std::vector<int32_t> indices(mPhotos.size() + 1, -1);
    if (VXResult err = VXEffectsPanoramaGetComponent(mPanorama, &count, indices.data())) return err;
    mComponent.assign(indices.begin(), indices.begin() + count);
    mPixelsPerRadian = 0;
    // The negated comparison also catches a value that is not a number.
    if (VXEffectsPanoramaGetPixelsPerRadian(mPanorama, &mPixelsPerRadian) != kVXNoErr ||
        !(mPixelsPerRadian > 0))
        mPixelsPerRadian = lensPixelsPerRadian();
    // With mEdgeOption at -1 both pictures are made, so the dialog can switch between them without
    // stitching. Once a choice is known, only that one is made, which saves work at full size.
    if (mEdgeOption == -1 || mEdgeOption == 1) {
        VXProgressDoProgressBeginStage(progress, "Creating Crop", 0);
        if (VXResult err = VXEffectsPanoramaCreateCrop(mPanorama, mCroppedImage.out())) return err;
    }
    if (mEdgeOption == -1 || mEdgeOption == 2) {
        VXProgressDoProgressBeginStage(progress, "Creating Warp", 0);
        if (VXResult err = VXEffectsPanoramaCreateWarp(mPanorama, mWarpedImage.out())) return err;
        // The warp can succeed without giving an image; the crop then stands in for it. Each owner
        // holds its own reference, and mergePhotos() recognizes the case by the two pointers being
        // equal.
        if (!mWarpedImage) {
            if (mCroppedImage)
                mWarpedImage.reset(VXImageRetain(mCroppedImage));
            else if (VXResult err = VXEffectsPanoramaCreateCrop(mPanorama, mWarpedImage.out()))
                return err;
        }
    }
    return VXProgressCheck(progress);
}

// Loads, stitches and finishes in one pass, and makes a second pass at full size if the half-size
// photos did not match. That pass clears mHalfSize, so there cannot be a third.
VXResult SXPanoramaMgr::run(TessolProgressMgr* mgr) {
    BRStackMergeProgress bridge(mgr, "SXPanoramaMgr");
    VXProgress* progress = bridge.progress();
    for (;;) {
        // A stitch with only the projection changed finds its images still loaded and skips the
        // decoding.
        if (mSourceImages.empty()) {
            if (VXResult err = loadImages(progress)) {
                clearLoadedImages();
                mResult = err;
                return err;
            }
        }
        std::vector<VXImageRef> source;
        for (const VXImageOwner& i : mSourceImages)
            source.push_back(i.get());
        bool triedUnadjusted = false;
        // Starts as a failure so that the exposure step below is entered when nothing has been
        // stitched yet.
        VXResult result = kVXPanoramaNeedMoreImages;
        // Set when an earlier stitch of this job had to fall back to the photos as they are. The
        // handle then belongs to those images, so they are used again and the evened ones are not
        // tried.
        if (mUnadjustedFirst) {
            triedUnadjusted = true;
            result = stitch(source, progress);
        }
        if (result != 0 && result != kVXErrCancelled && !triedUnadjusted) {
            // Exposures evened out to the reference photo.
            if (mAdjustedImages.empty() && mAllExposuresKnown && mReference >= 0) {
                VXProgressDoProgressBeginStage(progress, "Adjusting Exposures", int64_t(source.size()) + 1);
                const double ref = mPhotos[size_t(mReference)].brightness();
                for (size_t i = 0; i < source.size(); ++i) {
                    // With a reference of 8, a photo of brightness 4 gets the factor 2. The
                    // reference divided by itself is exactly 1, so at least that photo is shared
                    // and not copied.
                    const double factor = ref / mPhotos[i].brightness();
                    if (factor == 1.0) {
                        mAdjustedImages.emplace_back(VXImageRetain(source[i]));
                    } else {
                        // The exposure is changed on a copy, because the source images are still
                        // needed if the stitch has to fall back to them.
                        VXImageOwner copy;
                        if (VXResult err = VXImageCreateCopy(source[i], copy.out())) return mResult = err;
                        if (VXResult err = VXEffectsExposureMultichannel(copy, copy, VXImageGetBounds(copy),
                                                                         float(factor)))
                            return mResult = err;
                        mAdjustedImages.push_back(std::move(copy));
                    }
                    if (VXResult err = VXProgressDoProgressUpdateStage(progress, int64_t(i) + 1)) {
                        mAdjustedImages.clear();
                        return mResult = err;
                    }
                }
            }
            if (!mAdjustedImages.empty()) {
                mUnadjustedFirst = false;
                std::vector<VXImageRef> adjusted;
                for (const VXImageOwner& i : mAdjustedImages)
                    adjusted.push_back(i.get());
                result = stitch(adjusted, progress);
                // Drops what was matched on the evened images, so the next try starts with a fresh
                // handle.
                if (stitcherGaveUp(result)) releasePanorama();
            }
            // Also reached when there are no evened images: result then still holds its starting
            // value, and the photos are stitched here for the first time.
            if (stitcherGaveUp(result)) {
                // The photos as they are: the exposure data may be what
                // misled the evening out.
                mUnadjustedFirst = !mAdjustedImages.empty();
                result = stitch(source, progress);
            }
        }
        if (result == 0) result = finishResults(progress);
        mResult = result;
        if (result == 0) return 0;
        if (mHalfSize && stitcherGaveUp(result)) {
            // Small copies may lack the detail that matches: once more at
            // full size.
            mHalfSize = false;
            clearResults();
            clearLoadedImages();
            releasePanorama();
            mProjection = -1;
            mEdgeOption = -1;
            mUnadjustedFirst = false;
            mScaleToHalf = 0.5f;
            continue;
        }
        // The details live in the handle, so they are copied out before a caller releases it.
        if (mPanorama) VXEffectsPanoramaGetError(mPanorama, &mErrorText, &mErrorFile, &mErrorLine);
        return result;
    }
}

// Decides what the next run() may reuse. Loaded images survive while the size stays the same, and
// the handle with its alignment survives while the projection does. The old results go at once, so
// a caller that still needs a size or the list of used photos must take them before calling.
VXResult SXPanoramaMgr::createPanorama(bool halfSize, int32_t projection) {
    clearResults();
    mErrorText.clear();
    mErrorFile.clear();
    mErrorLine = 0;
    if (halfSize != mHalfSize) clearLoadedImages();
    mHalfSize = halfSize;
    if (projection != mProjection) {
        releasePanorama();
        mUnadjustedFirst = false;
    }
    mProjection = projection;
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    QString title = tr("Panorama");
    if (mBatch && !mPhotos.empty())
        title = tr("Panorama: %1").arg(QFileInfo(mPhotos[0].path).dir().dirName());
    const VXResult result = command.execute(
        title, false, [this](TessolProgressMgr* progress) { return run(progress); },
        TessolApplication::dialogParent(nullptr));
    if (result == kVXNoErr && TessolProgressMgr::sharedInstance()->cancelled()) {
        // Cancelled while the stitch ran, though it got to its end: what it
        // made is dropped as the user asked.
        clearResults();
        mResult = kVXErrCancelled;
        return kVXErrCancelled;
    }
    return result;
}

// Returns kVXNoErr when the number of photos is wrong, since the box has already told the user; a
// success code therefore does not prove that a panorama was made.
VXResult SXPanoramaMgr::createFromSelection(const QList<VXExploreKey>& keys, const VXExploreKey& keyPhoto,
                                            bool anyFolder, QWidget* parent) {
    if (anyFolder) {
        TessolMessageBox box(TessolApplication::dialogParent(parent));
        box.setWindowTitle(tr("Batch Panorama"));
        box.setText(tr("Create new Panoramic photos from the selected folders?"));
        box.setInformativeText(tr("The contents of each selected folder will be used to create a new merged "
                                  "panorama photo.The new pano photo will live in the folder for the source "
                                  "brackets."));
        box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
        if (QAbstractButton* ok = box.button(QMessageBox::Ok)) ok->setText(tr("Create Panoramas"));
        if (box.exec() != QMessageBox::Ok) return kVXErrCancelled;
        const QStringList folders = folderPaths(keys);
        QStringList created, lines;
        return runBatch(folders, parent, &created, &lines);
    }
    if (keys.size() < kMinPhotos || keys.size() > kMaxPhotos) {
        const bool tooMany = keys.size() > kMaxPhotos;
        TessolMessageBox box(TessolApplication::dialogParent(parent));
        box.setWindowTitle(tooMany ? tr("Too Many Photos for a Panorama")
                                   : tr("Not Enough Photos to Create a Panorama"));
        box.setText(tooMany ? tr("Too Many Photos for a Panorama")
                            : tr("Not Enough Photos to Create a Panorama"));
        box.setInformativeText(tooMany ? tr("A panorama can be made from at most %n photos; %1 are selected. "
                                            "Select fewer photos and try again.",
                                            nullptr, int(kMaxPhotos))
                                             .arg(keys.size())
                                       : tr("Too few valid photos were found."));
        box.addButton(QMessageBox::Ok);
        box.exec();
        return kVXNoErr;
    }
    // Without a valid key photo the first selected one lends its name, folder and metadata.
    return mergePhotos(keys, keyPhoto.isValid() ? keyPhoto : keys.first(), parent);
}

// Keys that are not folders, or whose path cannot be found, are left out without a message, so the
// list can be shorter than the selection or empty.
QStringList SXPanoramaMgr::folderPaths(const QList<VXExploreKey>& keys) {
    QStringList folders;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (const VXExploreKey& key : keys) {
        // A catalog key's value is no path: the catalog says where it is.
        VXQtPath path;
        if (key.origin() == VXExploreKey::kOriginClient)
            path = VXQtPath(key.value());
        else if (catalog && !catalog->isShutDown())
            if (VXResult err = catalog->pathForKey(key, &path)) VX_LOG_EVENT(err);
        const QFileInfo info(path.toString());
        if (!path.isEmpty() && info.isDir()) folders << info.absoluteFilePath();
    }
    return folders;
}

// Asks until the chosen folder can be written to or the user cancels. A batch is not stopped by a
// question: it logs the folder and returns at once, and runBatch() counts that folder as failed.
VXResult SXPanoramaMgr::chooseFolder(const QString& keyFolder, QWidget* parent, QString* folder) {
    *folder = keyFolder;
    while (!BRStackMergeIO::folderWritable(*folder)) {
        if (mBatch) {
            const QString line = tr("Could not write to folder %1").arg(QDir::toNativeSeparators(*folder));
            mBatchLog.logStatus(1073, line);
            if (mBatchLines) *mBatchLines << line;
            return 1073;
        }
        TessolMessageBox box(TessolApplication::dialogParent(parent));
        box.setWindowTitle(SXHostConfig::sharedInstance() ? SXHostConfig::sharedInstance()->displayName()
                                                          : QStringLiteral("Scalora"));
        box.setIcon(QMessageBox::Warning);
        box.setText(
            tr("You do not have write permissions for the destination folder.  Please choose an alternate "
               "place to save the panorama."));
        box.addButton(QMessageBox::Ok);
        box.exec();
        const QString chosen = TessolDialogSeam::getExistingDirectory(
            TessolApplication::dialogParent(parent), tr("Choose an alternate place to save the panorama"),
            QString());
        if (chosen.isEmpty()) return kVXErrCancelled;
        *folder = chosen;
    }
    return kVXNoErr;
}

// A picture of 4000 x 1500 at 1000 pixels per radian gives a whole of 6283 x 3141, with the
// picture 1141 from the left and 820 from the top.
VXResult SXPanoramaMgr::addPanoramicMetadata(VXMetaDataRef meta, int32_t width, int32_t height) const {
    // Photo viewers and social sites pan a picture whose XMP says it is
    // part of a whole sphere (Google's photo sphere tags): the picture is
    // the middle of an equirectangular whole whose width is a full turn at
    // the picture's own scale.
    const double perRadian = mPixelsPerRadian > 0 ? mPixelsPerRadian : double(width) / (M_PI / 2.0);
    // Neither side of the whole may be smaller than the picture, or the offsets would be negative.
    const int64_t fullWidth = std::max<int64_t>(width, std::llround(2.0 * M_PI * perRadian));
    const int64_t fullHeight = std::max<int64_t>(height, fullWidth / 2);
    // The application name is escaped because it sits inside an XML attribute, and it is filled in
    // last so that a percent sign in it is not taken for another place marker.
    const QString packet =
        QStringLiteral(
            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description rdf:about=\"\" "
            "xmlns:GPano=\"http://ns.google.com/photos/1.0/panorama/\" GPano:UsePanoramaViewer=\"True\" "
            "GPano:ProjectionType=\"equirectangular\" GPano:CroppedAreaImageWidthPixels=\"%1\" "
            "GPano:CroppedAreaImageHeightPixels=\"%2\" GPano:FullPanoWidthPixels=\"%3\" "
            "GPano:FullPanoHeightPixels=\"%4\" GPano:CroppedAreaLeftPixels=\"%5\" "
            "GPano:CroppedAreaTopPixels=\"%6\" GPano:SourcePhotosCount=\"%7\" "
            "GPano:StitchingSoftware=\"%8\"/></rdf:RDF></x:xmpmeta>")
            .arg(width)
            .arg(height)
            .arg(fullWidth)
            .arg(fullHeight)
            .arg((fullWidth - width) / 2)
            .arg((fullHeight - height) / 2)
            .arg(mComponent.empty() ? mPhotos.size() : mComponent.size())
            .arg(SXHostConfig::sharedInstance()
                     ? SXHostConfig::sharedInstance()->displayName().toHtmlEscaped()
                     : QStringLiteral("Scalora"));
    std::string merged;
    if (VXResult err = VXMetaDataMergeXMP(packet.toStdString(), meta, &merged)) return err;
    VXMetaDataSetRawXMP(meta, merged);
    return kVXNoErr;
}

// Saves result as a document with one layer, named after the key photo. It reads mProfile,
// mComponent and mPixelsPerRadian, so mergePhotos() must not clean up before it returns.
VXResult SXPanoramaMgr::writeResult(VXImageRef result, QWidget* parent, QString* outPath) {
    const BRStackMergePhoto* key = nullptr;
    for (const BRStackMergePhoto& p : mPhotos)
        if (p.key == mKeyPhoto) key = &p;
    // The key photo can be missing from the list: a full-size stitch keeps only the photos the
    // stitcher used. The first of those then takes its place.
    if (!key && !mPhotos.empty()) key = &mPhotos[0];
    if (!key) return VX_LOG_EVENT(kVXErrNullObject);
    const QFileInfo info(key->path);
    QString keyFolder = info.absolutePath();
    if (mKeyPhoto.origin() == VXExploreKey::kOriginNimbrel) {
        // A cloud-sync photo's file lives with the cloud: the user says
        // where the panorama goes (even in a batch); cancelling saves
        // nothing.
        const SXSettings* settings = SXSettings::sharedInstance();
        keyFolder = TessolDialogSeam::getExistingDirectory(
            TessolApplication::dialogParent(parent), tr("Choose a directory"),
            settings ? settings->browseDefaultPhotoLocation().toString() : QDir::homePath());
        if (keyFolder.isEmpty()) return kVXErrCancelled;
    }
    QString folder;
    if (VXResult err = chooseFolder(keyFolder, parent, &folder)) return err;
    // completeBaseName() strips just the last suffix, so "a.b.raw" contributes "a.b".
    const QString path =
        BRStackMergeIO::uniqueResultPath(folder, info.completeBaseName(), QStringLiteral(" Pano"));
    const VXRect b = VXImageGetBounds(result);
    // The image's own bounds may start elsewhere, as after a crop; the document and its layer
    // start at 0, 0.
    const VXRect bounds{0, 0, b.width, b.height};
    const int32_t depth = VXImageGetDepth(result);
    VXDocOwner doc(VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3 + VXImageGetTransparency(result),
                                         1, 300.0, 300.0));
    if (!doc) return VX_LOG_EVENT(kVXErrNoMemory);
    if (mProfile) VXDocSetColorProfile(doc, mProfile);
    VXLayerOwner layer(VXLayerCreateWithParams("Background", kVXColorSpaceRGB, depth, bounds,
                                               VXImageGetTransparency(result), 0));
    if (!layer) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = VXLayerSetImage(layer, result)) return err;
    if (VXResult err = VXDocAddLayer(doc, layer, -1, 0)) return err;
    VXDocSetCompositeImage(doc, result);
    // The panorama keeps its key photo's camera, lens, capture time and
    // place (as browse shows them, so it stays in the Dates pane and on the
    // map), for its own upright pixels; not the key photo's thumbnail.
    VXMetaDataOwner meta;
    // If the key photo's metadata cannot be read, the panorama is still saved, without any.
    if (VXMetaDataCreateFromFile(QFile::encodeName(key->path).toStdString(), meta.out()) == kVXNoErr &&
        meta) {
        VXMetaDataSetDimensions(meta.get(), b.width, b.height);
        VXMetaDataSetOrientation(meta.get(), 1);
        VXMetaDataSetThumbnail(meta.get(), nullptr);
        const SXSettings* settings = SXSettings::sharedInstance();
        // The switch is read from the settings, where the dialog stored it on closing. A batch
        // shows no dialog and so follows the last stored choice. If the tags cannot be added, that
        // is logged and the photo is saved without them.
        if (settings && settings->panoramaAddMetadata())
            if (VXResult err = addPanoramicMetadata(meta.get(), b.width, b.height)) VX_LOG_EVENT(err);
        VXDocSetMetaData(doc, meta.get());
    }
    VXExploreKey saved;
    if (VXResult err = BRStackMergeIO::saveLayeredPhoto(path, doc, &saved)) return err;
    // The grid shows the new photo from the pixels at hand, without
    // rendering the file it was just written to.
    VXExploreService* catalog = VXExploreService::sharedInstance();
    SXBrowseServices* services = mBrowse.host ? mBrowse.host->browseServices() : nullptr;
    QString guid;
    // The preview is stored under the photo's catalog guid, so a saved file without one is skipped
    // here.
    if (services && catalog && !catalog->isShutDown() && saved.isValid() &&
        saved.origin() != VXExploreKey::kOriginClient && catalog->guidForKey(saved, &guid) == kVXNoErr &&
        !guid.isEmpty())
        services->storePreview(guid, result, mProfile.get(), bounds); // a failure is logged there
    mSavedPath = path;
    if (outPath) *outPath = path;
    // The refresh comes before the selection so that the new photo can be in the grid by then. A
    // batch refreshes once, at its end.
    if (!mBatch) {
        if (mBrowse.refreshGrid) mBrowse.refreshGrid();
        if (mBrowse.selectKey && saved.isValid()) mBrowse.selectKey(saved);
    }
    return kVXNoErr;
}

// Runs one whole job and returns a failure or cancel as its code. The photo order set here is the
// one that component indices refer to, and mPhotos may shrink to the photos used before the result
// is written.
VXResult SXPanoramaMgr::mergePhotos(const QList<VXExploreKey>& keys, const VXExploreKey& keyPhoto,
                                    QWidget* parent, QString* outPath) {
    BRStackMergeJobEnd jobEnd;
    if (outPath) outPath->clear();
    mPhotos.clear();
    mKeyPhoto = keyPhoto;
    mMatchCount = 0;
    mScriptState = QJsonObject();
    for (const VXExploreKey& key : keys) {
        BRStackMergePhoto photo;
        const VXResult err = BRStackMergeIO::readPhoto(key, &photo);
        if (err == kVXErrFileNotFound) {
            mResult = kVXErrNoWorkingFolder;
            reportFailure(parent);
            return mResult;
        }
        // An unreadable entry is skipped, while a missing file, handled above, ends the job.
        if (err) continue; // not a photo
        mPhotos.push_back(photo);
    }
    // Puts the job's members back to their starting values, both before the first stitch and on
    // the way out. It leaves mPhotos and mKeyPhoto alone but clears mResult. mMergeTimed makes
    // sure the timer is stopped only if it was started.
    auto cleanUp = [this] {
        clearResults();
        clearLoadedImages();
        releasePanorama();
        mProjection = -1;
        mEdgeOption = -1;
        mUnadjustedFirst = false;
        mHalfSize = false;
        mScaleToHalf = 0.5f;
        mProfile.reset();
        if (mMergeTimed && mBrowse.host)
            mBrowse.host->stopAnalyticsTimer(QString::fromLatin1(kVXAnalyticsPanoMergeTime));
        mMergeTimed = false;
    };
    cleanUp();
    if (int32_t(mPhotos.size()) < kMinPhotos) {
        mResult = kVXPanoramaNeedMoreImages;
        reportFailure(parent);
        return mResult;
    }
    // Their sizes against what the stitch needs, before any decode; a
    // batch logs the reason and goes on to the next folder.
    QList<BRMergeInputPhoto> sizes;
    for (const BRStackMergePhoto& p : mPhotos)
        sizes.append({p.name.isEmpty() ? QFileInfo(p.path).fileName() : p.name, p.width, p.height});
    QString why;
    if (!BRMergeCheckInputs(parent, BRMergePanoramaRule(), sizes, mBatch, &why)) {
        if (mBatch) {
            const QString line = tr("Could not create Panorama: %1").arg(why);
            mBatchLog.logStatus(kVXErrCancelled, line);
            if (mBatchLines) *mBatchLines << line;
        }
        cleanUp();
        mResult = kVXErrCancelled;
        return mResult;
    }
    // The first stitch is at half size with an automatic projection. mEdgeOption is -1 here, so
    // the crop and the warp are both ready for the dialog.
    if (VXResult err = createPanorama(true, -1)) {
        // Reported before the cleanup, which would reset the result code and the half-size flag
        // that the message and the event name depend on.
        reportFailure(parent);
        cleanUp();
        return err;
    }
    int32_t sizeOption = 1;
    QString openIn;
    int32_t projection = mProjection;
    if (mBatch) {
        // A batch has no dialog: it warps, saves at 100 % and keeps the projection the stitcher
        // chose.
        mEdgeOption = 2;
    } else {
        if (mScript.isEmpty() && TessolDialogSeam::usesValueResponder()) {
            // A run without a screen (the functional tests) answers the
            // dialog through the seam: the steps to take, or a refusal.
            TessolValueDialogRequest request;
            request.kind = QStringLiteral("panorama");
            request.title = tr("Create Panorama");
            request.text = tr("%1 of %n Photos Merged", nullptr, int(photoCount())).arg(componentCount());
            QVariant value;
            const bool answered = TessolDialogSeam::askValue(request, &value);
            // An answer that is not a JSON array gives an empty script, which counts as a refusal.
            mScript = answered ? QJsonDocument::fromJson(value.toString().toUtf8()).array() : QJsonArray();
            if (mScript.isEmpty()) {
                cleanUp();
                return kVXErrCancelled;
            }
        }
        track(QString::fromLatin1(kVXAnalyticsPanoOpen));
        SXPanoramaDlg dialog(this, TessolApplication::dialogParent(parent));
        if (!mScript.isEmpty()) {
            // exec() blocks, so the steps are queued to run inside its event loop. With the dialog
            // as context, the timer cannot fire after the dialog is gone.
            QTimer::singleShot(0, &dialog, [this, &dialog] {
                bool known = true;
                for (const QJsonValue& step : mScript) {
                    // A save or cancel step hides the dialog, and the steps after it are ignored.
                    if (!dialog.isVisible()) break;
                    known = dialog.applyAction(step.toObject()) && known;
                }
                mScriptState = dialog.state();
                mScriptState.insert("knownSteps", known);
                // A script with no closing step would leave exec() waiting, so it ends as a
                // cancel.
                if (dialog.isVisible()) dialog.reject();
            });
        }
        const int accepted = dialog.exec();
        mScript = QJsonArray();
        if (mScriptState.isEmpty()) mScriptState = dialog.state();
        // Whether the photos were evened out to the reference's exposure,
        // and the light raw photos were rendered with (0: each its own).
        mScriptState.insert("exposuresEvened", mAllExposuresKnown && mReference >= 0);
        mScriptState.insert("whiteBalanceKelvin", double(mReferenceTemperature));
        if (accepted != QDialog::Accepted) {
            cleanUp();
            return kVXErrCancelled;
        }
        mEdgeOption = dialog.edgeOption();
        // Equal pointers mean that the crop stood in for the warp; asking for the crop outright
        // saves a useless warp at full size.
        if (mEdgeOption == 2 && mWarpedImage.get() == mCroppedImage.get()) mEdgeOption = 1;
        projection = dialog.projectionType();
        sizeOption = dialog.sizeOption();
        openIn = dialog.openInPluginId();
    }
    QSize target; // what the dialog showed for 100 %
    if (mHalfSize && sizeOption == 1 && mStitchedImage) {
        // 100 %: only the photos the stitcher used, at full size, with the
        // alignment found at half size.
        track(QString::fromLatin1(kVXAnalyticsPanoMerge));
        track(QString::asprintf(kVXAnalyticsPanoCountFormat, int(componentCount())));
        if (mBrowse.host) mBrowse.host->startAnalyticsTimer(QString::fromLatin1(kVXAnalyticsPanoMergeTime));
        mMergeTimed = mBrowse.host != nullptr;
        // The factor, the target size and the used photos all come from the half-size results,
        // which createPanorama() clears, so they are taken first.
        const float toFull = halfToFull();
        target = resultSize(mEdgeOption, 1);
        std::vector<BRStackMergePhoto> used;
        for (int32_t index : mComponent)
            used.push_back(mPhotos[size_t(index)]);
        mPhotos = used;
        clearLoadedImages();
        mScaleToHalf = 1.0f / toFull;
        const int32_t edge = mEdgeOption;
        // Passing the projection already in use keeps the handle, and with it the alignment.
        if (VXResult err = createPanorama(false, mProjection)) {
            reportFailure(parent);
            cleanUp();
            return err;
        }
        mEdgeOption = edge;
    }
    if (!mStitchedImage) {
        // A restitch from the dialog failed: once more as chosen.
        clearLoadedImages();
        if (VXResult err = createPanorama(sizeOption == 0, projection)) {
            reportFailure(parent);
            cleanUp();
            return err;
        }
    }
    VXImageOwner result;
    switch (mEdgeOption) {
    case 1:
        result.reset(mCroppedImage ? VXImageRetain(mCroppedImage) : nullptr);
        break;
    case 2:
        result.reset(mWarpedImage ? VXImageRetain(mWarpedImage) : nullptr);
        break;
    default:
        result.reset(mStitchedImage ? VXImageRetain(mStitchedImage) : nullptr);
        break;
    }
    // The half-size photos did not match, so the stitch is full size although 50 % was chosen: its
    // first mip level is saved. The scale is halved with it, since the panoramic metadata is
    // computed from it. If the mip fails, the full-size picture is kept.
    if (result && !mHalfSize && sizeOption == 0) {
        VXImageOwner half;
        if (VXImageCreateOneMip(result, 1, half.out()) == kVXNoErr && half) {
            result = std::move(half);
            mPixelsPerRadian *= 0.5;
        }
    }
    // For a shown size of 4000 x 2000, a stitch of 4005 x 2003 is cut from 2, 1. A stitch smaller
    // than the target keeps its own size on that side, and the difference is logged. The target is
    // invalid, and nothing is cut, when the full-size step above was skipped.
    if (result && target.isValid() &&
        (VXImageGetWidth(result) != target.width() || VXImageGetHeight(result) != target.height())) {
        // The full-size stitch's borders land a pixel or two from the
        // half-size ones scaled: the middle of it, as large as shown.
        const int32_t w = VXImageGetWidth(result), h = VXImageGetHeight(result);
        const VXRect cut{std::max(0, (w - target.width()) / 2), std::max(0, (h - target.height()) / 2),
                         std::min(w, target.width()), std::min(h, target.height())};
        if (cut.width != target.width() || cut.height != target.height())
            VXLogWithParams(kVXLogInfo, "Panorama", 0, "Panorama: %d x %d at full size, %d x %d shown", w, h,
                            target.width(), target.height());
        VXImageOwner middle;
        if (VXResult err = VXImageCreateCrop(result, cut, middle.out())) {
            cleanUp();
            return VX_LOG_EVENT(err);
        }
        result = std::move(middle);
    }
    if (!result) {
        cleanUp();
        return VX_LOG_EVENT(kVXErrNullObject);
    }
    QString path;
    const VXResult written = writeResult(result, parent, &path);
    // result holds its own reference, so the cleanup does not take the picture away. The failure
    // code is set after it because the cleanup clears mResult.
    cleanUp();
    if (written) {
        if (written != kVXErrCancelled && !mBatch) {
            mResult = written;
            reportFailure(parent);
        }
        return written;
    }
    if (outPath) *outPath = path;
    // The panorama is already on disk, so a module that fails to open is only logged.
    if (!openIn.isEmpty() && !mBatch) {
        if (VXResult err = BRStackMergeIO::openInModule(openIn, BRStackMergeIO::keyForPath(path)))
            VX_LOG_EVENT(err);
    }
    return kVXNoErr;
}

double SXPanoramaMgr::lensPixelsPerRadian() const {
    // A flat stitch lays the photos pixel for pixel: its scale is a photo's
    // across its view, the key photo's lens (its 35 mm equivalent, a normal
    // 50 mm one when the file does not say) over the photo's long side.
    size_t key = 0;
    for (size_t i = 0; i < mPhotos.size(); ++i)
        if (mPhotos[i].key == mKeyPhoto) key = i;
    // A return of 0 makes addPanoramicMetadata() fall back to its quarter turn. The loaded image
    // is measured, not the file, so the scale suits the size being stitched.
    if (key >= mSourceImages.size() || !mSourceImages[key]) return 0;
    const double longSide =
        std::max(VXImageGetWidth(mSourceImages[key]), VXImageGetHeight(mSourceImages[key]));
    float millimetres = 0;
    VXMetaDataOwner meta;
    if (VXMetaDataCreateFromFile(QFile::encodeName(mPhotos[key].path).toStdString(), meta.out()) ==
            kVXNoErr &&
        meta)
        VXMetaDataGetFocalLength35mm(meta.get(), &millimetres);
    if (!(millimetres > 0)) millimetres = 50;
    // 18 is half the 36 mm width of the film frame. A 6000 pixel side with a 50 mm lens spans 2 *
    // atan(0.36), about 0.691 radians, so the scale is about 8682 pixels per radian.
    return longSide / (2.0 * std::atan(18.0 / double(millimetres)));
}

// Measured on the first used photo, because halving rounds: 6001 pixels loaded as 3001 give about
// 1.9997, not 2. Where nothing can be measured, 2 is assumed.
float SXPanoramaMgr::halfToFull() const {
    if (!mHalfSize || mComponent.empty() || mSourceImages.empty()) return 2.0f;
    const size_t first = size_t(mComponent[0]);
    if (first >= mSourceImages.size() || first >= mPhotos.size() || !mSourceImages[first]) return 2.0f;
    const int32_t half = VXImageGetWidth(mSourceImages[first]);
    const int32_t full = mPhotos[first].width;
    return half > 0 && full > 0 ? float(full) / float(half) : 2.0f;
}

// The image stays owned by the manager and is null if it was not made; values other than 1 and 2
// give the uncropped stitch.
VXImageRef SXPanoramaMgr::edgeImage(int32_t edgeOption) const {
    switch (edgeOption) {
    case 1:
        return mCroppedImage.get();
    case 2:
        return mWarpedImage.get();
    default:
        return mStitchedImage.get();
    }
}

// Tells what a choice would save before it is made: the dialog shows these sizes, and
// mergePhotos() cuts the full-size result to the one shown.
QSize SXPanoramaMgr::resultSize(int32_t edgeOption, int32_t sizeOption) const {
    VXImageRef image = edgeImage(edgeOption);
    if (!image) return QSize();
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    if (!mHalfSize) {
        // 50 % of a full-size stitch is its next mip level.
        if (sizeOption == 0) return QSize(VXUtilsLevelSize(w, 1), VXUtilsLevelSize(h, 1));
        return QSize(w, h);
    }
    if (sizeOption == 0) return QSize(w, h);
    // The full-size stitch covers the half-size result scaled up to within
    // a half-size pixel on each side (the warped rectangles and the filled
    // mask are rounded at each size): one such pixel less all round is
    // always there to take.
    const double s = double(halfToFull());
    // A half-size result of 2002 x 1002 with a factor of 2 gives 4000 x 2000. The lower bound
    // keeps a tiny picture from reaching 0.
    return QSize(std::max(1, int(std::lround((w - 2) * s))), std::max(1, int(std::lround((h - 2) * s))));
}

// The outcome is left in job->usable. The name order matters because runBatch() takes the first
// photo as the key photo, which names the result.
VXResult SXPanoramaMgr::collectFolderPhotos(SXPanoramaFolderJob* job) {
    job->photos.clear();
    QDir dir(job->path);
    if (job->path.isEmpty() || !dir.exists()) {
        job->usable = false;
        return kVXErrFileNotFound;
    }
    // Files only, no links, by name ignoring case; one panorama takes at
    // most kMaxPhotos photos, so the listing stops there.
    for (const QString& name : dir.entryList(QDir::Files | QDir::NoSymLinks | QDir::NoDotAndDotDot,
                                             QDir::Name | QDir::IgnoreCase)) {
        const QString path = dir.filePath(name);
        if (!isMergeablePhoto(path)) continue;
        job->photos << BRStackMergeIO::keyForPath(path);
        if (job->photos.size() >= kMaxPhotos) break;
    }
    job->usable = job->photos.size() >= kMinPhotos;
    return kVXNoErr;
}

// A folder that does not exist does not stop the listing; it stays unusable and is later counted
// among those with too few photos.
VXResult SXPanoramaMgr::gatherBatchWork(std::vector<SXPanoramaFolderJob>* jobs, QWidget* parent) {
    if (jobs->empty()) return kVXErrBadArgument;
    SXThreadedProgressCmd command;
    command.setCancelEnabled(true);
    const VXResult result = command.execute(
        tr("Gathering Panorama Batch Work"), true,
        [jobs](TessolProgressMgr* progress) -> VXResult {
            for (SXPanoramaFolderJob& job : *jobs) {
                if (progress->cancelled()) return kVXErrCancelled;
                collectFolderPhotos(&job);
            }
            return progress->cancelled() ? kVXErrCancelled : kVXNoErr;
        },
        TessolApplication::dialogParent(parent));
    // A cancel pressed while the progress ran counts, however far the
    // listing got.
    return TessolProgressMgr::sharedInstance()->cancelled() ? VXResult(kVXErrCancelled) : result;
}

// mBatch switches the shared methods from boxes to log lines, and mBatchLines points to the
// caller's list. Both are reset at the end, so an early return added in between would leave the
// next single merge in batch mode with a dangling pointer.
VXResult SXPanoramaMgr::runBatch(const QStringList& folderPaths, QWidget* parent, QStringList* created,
                                 QStringList* lines) {
    created->clear();
    lines->clear();
    mBatch = true;
    mBatchLines = lines;
    std::vector<SXPanoramaFolderJob> jobs;
    for (const QString& folderPath : folderPaths) {
        SXPanoramaFolderJob job;
        job.path = folderPath;
        job.name = QFileInfo(folderPath).fileName();
        job.folderKey = BRStackMergeIO::keyForPath(folderPath);
        jobs.push_back(job);
    }
    int32_t made = 0, tooFew = 0, failed = 0;
    // gatherBatchWork() refuses an empty list, so it is skipped here; the run then just writes a
    // summary with zeros.
    VXResult status = jobs.empty() ? VXResult(kVXNoErr) : gatherBatchWork(&jobs, parent);
    if (status == kVXErrCancelled) {
        const QString line = tr("Operation was canceled");
        mBatchLog.logStatus(kVXErrCancelled, line);
        *lines << line;
    }
    for (const SXPanoramaFolderJob& job : jobs) {
        if (status == kVXErrCancelled) break;
        if (!job.usable) {
            ++tooFew;
            const QString line = tr("Too few photos in folder %1").arg(QDir::toNativeSeparators(job.path));
            mBatchLog.logStatus(kVXPanoramaNeedMoreImages, line);
            *lines << line;
            continue;
        }
        QString path;
        const VXResult err = mergePhotos(job.photos, job.photos.first(), parent, &path);
        if (err == kVXErrCancelled) {
            // The folders after this one are not merged.
            status = err;
            break;
        }
        // mergePhotos() has dealt with the message; the folder is counted and the next one
        // follows.
        if (err) {
            ++failed;
            status = kVXNoErr;
            continue;
        }
        ++made;
        *created << path;
        const QString line = tr("Created %1").arg(QDir::toNativeSeparators(path));
        mBatchLog.logStatus(0, line);
        *lines << line;
    }
    const QString summary =
        tr("Batch Panorama: %1 created, %n folders with too few photos, %2 failed", nullptr, int(tooFew))
            .arg(made)
            .arg(failed);
    mBatchLog.logStatus(status, summary);
    *lines << summary;
    mBatch = false;
    mBatchLines = nullptr;
    if (mBrowse.refreshGrid && made > 0) mBrowse.refreshGrid();
    // Folders that failed do not show in the return value: callers find them in the lines and the
    // summary.
    return status == kVXErrCancelled ? status : kVXNoErr;
}
