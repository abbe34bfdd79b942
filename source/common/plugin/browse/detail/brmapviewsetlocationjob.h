#pragma once
// The set-location job: fills in the place names of photos from their GPS
// positions, one photo and one lookup at a time, on a worker of the
// background task manager (shown as "Set GPS Location"). A photo without a
// position costs a catalog read and nothing else; a photo that fails gets
// a progress error of kind 2 ("Error getting gps location for photo" with
// the failing step's code) and the job goes on with the next; a set-up that
// cannot work for any photo ends it with one fatal error. A cancel
// stops the job before the next photo and aborts the request in flight.

#include <QList>
#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtLog.h"

class BRMapViewGeocoder;
class VXExploreService;
class VXHttp;

// The work list, shared between the worker that advances it and readers of
// the progress.
class BRMapViewSetLocationJobParams : public CBaseCore {
public:
    QMutex mutex; // guards the three fields below
    int32_t index = -1;
    int32_t processedCount = 0;
    QList<VXExploreKey> keys;

protected:
    ~BRMapViewSetLocationJobParams() override = default;
};

class BRMapViewSetLocationJob : public VXBackgroundTask {
public:
    static constexpr int32_t kErrorKindPhoto = 2;
    static constexpr const char* kPhotoErrorMessage = "Error getting gps location for photo";
    // A lookup that cannot work for any photo (no usable geocoder host or
    // token, no offline table) ends the job at once with one fatal error
    // (kind 3), which the map view shows, instead of one silent error per
    // photo.
    static constexpr int32_t kErrorKindFatal = 3;

    using Completion =
        std::function<void(VXResult status, const QList<VXBackgroundTaskProgressError>& errors)>;

    // The controller gives the geocoding operations and must outlive the
    // job's run (the controller waits for its jobs when it goes).
    BRMapViewSetLocationJob(BRMapViewGeocoder* controller, const VXQtLog::LogParams* log);

    // Takes a reference to the new parameters, then drops the old ones.
    void setParams(BRMapViewSetLocationJobParams* params);
    void setCompletion(Completion completion) { mCompletion = std::move(completion); }

    // The photos of the list: one stage each; 1 without parameters.
    int32_t stageCount() const;
    // Photos taken from the list so far.
    int32_t processedCount() const;
    QList<VXBackgroundTaskProgressError> progressErrors() const override;

    // Worker thread.
    VXResult run() override;
    // Owning thread: hands the status and the errors to the completion.
    void finished(VXResult result) override;

    // One photo: the next key of the list (exhausted set when none is
    // left), its position, the lookup and the place names written.
    // A failure of the set-up rather than of the photo sets `fatal` (with
    // the message to show) when asked for.
    VXResult processNextPhoto(bool* exhausted, QString* fatal = nullptr);

protected:
    ~BRMapViewSetLocationJob() override;

private:
    void addProgressError(VXResult code, int32_t kind, const QString& message);

    BRMapViewSetLocationJobParams* mParams = nullptr;
    VXExploreService* mExploreService = nullptr;
    BRMapViewGeocoder* mController = nullptr;
    const VXQtLog::LogParams* mLog = nullptr;
    std::unique_ptr<VXHttp> mHttp; // made on the worker by run
    mutable QMutex mErrorsLock;
    QList<VXBackgroundTaskProgressError> mErrors;
    Completion mCompletion;
};
