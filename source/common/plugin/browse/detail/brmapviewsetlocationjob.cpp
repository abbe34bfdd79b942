/*
 * Works through a shared list of photo keys on a worker, filling in place names for one photo at a
 * time. run calls processNextPhoto until the list is used up, a fatal message comes back or the
 * job is cancelled. Each photo goes from its position to a reply, from the offline table or over
 * HTTP, and both kinds of reply end in the controller's storePlaceNames. Progress counters and
 * collected errors have a mutex each, because other threads may read them during the run; finished
 * passes the errors on.
 */
#include "brmapviewsetlocationjob.h"

#include <QCoreApplication>
#include <QGeoCoordinate>
#include <QMutexLocker>
#include <QUrl>

#include "brmapviewgeocoder.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXHttp.h"

namespace {

constexpr const char* kSetLocationCategory = "BRMapViewSetLocationJob";

QString jobTitle() {
    // The context and the source text together are the key to the translation, so changing either
    // loses it.
    return QCoreApplication::translate("BRMapViewController", "Set GPS Location");
}

} // namespace

BRMapViewSetLocationJob::BRMapViewSetLocationJob(BRMapViewGeocoder* controller, const VXQtLog::LogParams* log)
    : VXBackgroundTask(jobTitle()), mExploreService(VXExploreService::sharedInstanceAddRef()),
      mController(controller), mLog(log) {}

BRMapViewSetLocationJob::~BRMapViewSetLocationJob() {
    if (mParams) mParams->Release();
    if (mExploreService) mExploreService->Release();
    mController = nullptr;
}

void BRMapViewSetLocationJob::setParams(BRMapViewSetLocationJobParams* params) {
    // The new reference is taken before the old one is dropped, so setting the same object again
    // cannot destroy it.
    if (params) params->AddRef();
    if (mParams) mParams->Release();
    mParams = params;
}

int32_t BRMapViewSetLocationJob::stageCount() const {
    if (!mParams) return 1;
    QMutexLocker guard(&mParams->mutex);
    return mParams->keys.size();
}

int32_t BRMapViewSetLocationJob::processedCount() const {
    if (!mParams) return 0;
    QMutexLocker guard(&mParams->mutex);
    return mParams->processedCount;
}

QList<VXBackgroundTaskProgressError> BRMapViewSetLocationJob::progressErrors() const {
    QMutexLocker guard(&mErrorsLock);
    return mErrors;
}

void BRMapViewSetLocationJob::addProgressError(VXResult code, int32_t kind, const QString& message) {
    VXBackgroundTaskProgressError error;
    error.message = message;
    error.code = code;
    error.kind = kind;
    QMutexLocker guard(&mErrorsLock);
    mErrors.append(error);
}

// Errors do not change the result: apart from a cancel it is kVXNoErr even after a fatal one, so
// the completion has to look at the error list.
VXResult BRMapViewSetLocationJob::run() {
    if (!mParams) return kVXNoErr;
    const int32_t stages = stageCount();
    reportProgress(0.0);
    while (!isCancelled()) {
        bool exhausted = false;
        QString fatal;
        const VXResult err = processNextPhoto(&exhausted, &fatal);
        if (err && !fatal.isEmpty()) {
            addProgressError(err, kErrorKindFatal, fatal);
            break;
        }
        // A request aborted by the cancel is the user's doing, not a
        // failure of the photo.
        if (err && !(err == kVXErrCancelled && isCancelled()))
            addProgressError(err, kErrorKindPhoto, QString::fromLatin1(kPhotoErrorMessage));
        // The third of four photos gives 0.75, failed or not. An empty list has 0 stages and
        // reports 1.0 instead of dividing by zero.
        reportProgress(stages > 0 ? double(processedCount()) / stages : 1.0);
        if (exhausted) break;
    }
    // The client's cancel check captures this job, so the client is dropped as soon as the loop
    // ends.
    mHttp.reset();
    return isCancelled() ? kVXErrCancelled : kVXNoErr;
}

void BRMapViewSetLocationJob::finished(VXResult result) {
    if (mCompletion) mCompletion(result, progressErrors());
}

VXResult BRMapViewSetLocationJob::processNextPhoto(bool* exhausted, QString* fatal) {
    if (exhausted) *exhausted = false;
    if (!mParams || !mController) {
        VXLogWithParams(kVXLogError, kSetLocationCategory, kVXErrNoWorker, "The job has no %s",
                        mParams ? "controller" : "parameters");
        if (exhausted) *exhausted = true;
        return kVXErrNoWorker;
    }
    VXExploreKey key;
    {
        QMutexLocker guard(&mParams->mutex);
        // The index starts at -1 and is raised before use: three keys give 0, 1, 2, and the fourth
        // call leaves key as constructed. The lock ends with this block, so readers of the
        // progress never wait for a lookup.
        if (mParams->index + 1 < mParams->keys.size()) {
            ++mParams->processedCount;
            ++mParams->index;
            key = mParams->keys[mParams->index];
        }
    }
    // The list must hold valid keys only, since the first invalid one counts as its end.
    if (!key.isValid()) {
        if (exhausted) *exhausted = true;
        return kVXNoErr;
    }

    // Each step logs its own failure; the codes only travel from here.
    QGeoCoordinate position;
    if (VXResult err = mController->readPhotoCoordinate(key, &position)) return err;
    if (!position.isValid()) return kVXNoErr; // no position: nothing to look up

    QByteArray reply;
    if (mController->usesOfflinePlaces()) {
        if (VXResult err = mController->offlineGeocodingReply(position, &reply)) {
            // A bad argument concerns this position alone, so the job goes on with the next photo;
            // other codes would recur for each.
            if (fatal && err != kVXErrBadArgument)
                *fatal = QCoreApplication::translate(
                    "BRMapViewController", "The place table of the time-zone database cannot be read.");
            return err;
        }
        if (reply.isEmpty()) return kVXNoErr; // nothing near enough
    } else {
        QUrl url;
        if (VXResult err = mController->makeGeocodingUrl(position, &url)) {
            // The position is valid: what fails is the host or the token.
            if (fatal)
                *fatal = QCoreApplication::translate(
                    "BRMapViewController",
                    "The geocoding service's host or access token in the settings cannot be used.");
            return err;
        }
        if (!url.isValid()) {
            VXLogWithParams(kVXLogError, kSetLocationCategory, kVXErrNoWorker, "No valid geocoding URL");
            return kVXErrNoWorker;
        }
        // One client serves the whole run, so the deadlines are read once, at the first online
        // lookup.
        if (!mHttp) {
            mHttp = std::make_unique<VXHttp>();
            mHttp->setConnectTimeout(mController->connectTimeoutMs());
            mHttp->setTimeout(mController->requestTimeoutMs());
            mHttp->setMaxBodyBytes(BRMapViewGeocoder::kMaxReplyBytes);
            mHttp->setCancelCheck([this] { return isCancelled(); });
        }
        mHttp->setUrl(url);
        const VXResult err = mHttp->get(); // logged there
        // Passed on unchanged, because run compares this code to keep a cancel out of the errors.
        // Other transport failures and any status but 200 become kVXErrNoWorker.
        if (err == kVXErrCancelled) return err;
        if (err || mHttp->httpResultCode() != 200) {
            if (!err)
                VXLogWithParams(kVXLogError, kSetLocationCategory, kVXErrNoWorker,
                                "The geocoder answered HTTP %d for %s", int(mHttp->httpResultCode()),
                                VXHttp::loggableUrl(url).toUtf8().constData());
            return kVXErrNoWorker;
        }
        reply = mHttp->readAllBytes();
    }
    if (mLog) VXQtLog::logAtLevel(2, *mLog, QStringLiteral("BRMapViewSetLocationJob storing place names"));
    return mController->storePlaceNames(key, reply);
}
