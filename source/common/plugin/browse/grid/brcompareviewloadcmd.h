#pragma once
// The compare view's load thread: builds, one job after another, the
// stack-document controller that draws a compared photo over the document
// the preview service loaded for it, with the photo's edit settings. A job's
// completion runs on this thread after a successful build and must take the
// locks of whatever it touches; a failed build is logged (not 1007) and its
// completion is not called.
//
// Jobs are reference counted. Queueing a job for a photo withdraws an
// older job for the same photo that has not started: only the newest
// document of a photo is worth building.
//
// The owner starts the thread after making it and calls stopAndWait before
// deleting it; stopAndWait returns once the running job (if any) finished.

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"

class VXCoreStackDocCtrlr;

class BRCompareViewLoadCmdJob : public CBaseCore {
public:
    using Completion = std::function<void(BRCompareViewLoadCmdJob* job)>;
    // Builds the controller for the job (tests replace it); the default
    // lays the document's best preview (or composite) out over the canvas at
    // 100 % and merges the settings in.
    using Builder = std::function<VXResult(BRCompareViewLoadCmdJob& job, VXCoreStackDocCtrlr** outCtrlr)>;

    BRCompareViewLoadCmdJob() = default;

    // Each takes a retain on the new value and drops the old one.
    void setDocument(VXDocRef document);
    void setPhotoSettings(CFDataRef settings);
    // The photo's lens-correction record (the catalog's) when the
    // "ApplyLensCorrectionToRaw" setting is on (an empty record: the
    // catalog names no lens). A job never given one corrects no lens from
    // the lens database, as the edit module with the setting off.
    void setLensData(const QByteArray& data) {
        mLensData = data;
        mApplyLens = true;
    }
    bool applyLens() const { return mApplyLens; }
    VXDocRef document() const { return mDocument; }
    CFDataRef photoSettings() const { return mPhotoSettings; }
    const QByteArray& lensData() const { return mLensData; }
    // The built controller (borrowed); replaced by each successful build.
    VXCoreStackDocCtrlr* stackController() const { return mStackController; }

    // 0 and a controller, or the build's failure (logged unless 1007; the
    // previous controller stays).
    VXResult buildController();
    static VXResult defaultBuild(BRCompareViewLoadCmdJob& job, VXCoreStackDocCtrlr** outCtrlr);

    bool fullSize = false;
    int32_t canvasWidth = 0;
    int32_t canvasHeight = 0;
    Completion completion;
    VXExploreKey key;
    Builder builder; // empty: defaultBuild

protected:
    ~BRCompareViewLoadCmdJob() override;

private:
    VXDocRef mDocument = nullptr;                    // one retain
    CFDataRef mPhotoSettings = nullptr;              // one retain
    VXCoreStackDocCtrlr* mStackController = nullptr; // one reference
    QByteArray mLensData;
    bool mApplyLens = false;
};

class BRCompareViewLoadCmd : public QThread {
    Q_OBJECT
public:
    explicit BRCompareViewLoadCmd(QObject* parent = nullptr);
    // Stops and waits when the owner did not; jobs still queued are released.
    ~BRCompareViewLoadCmd() override;

    // Queues the job (one reference taken); an older queued job of the same
    // photo is withdrawn. Any thread.
    VXResult addJob(BRCompareViewLoadCmdJob* job);
    // Sets the stop flag, wakes the thread and waits for it to end (the
    // running job finishes first).
    void stopAndWait();
    // Whether a stop was asked for (the thread takes no new job then).
    bool stopRequested() const;
    int32_t queuedCount() const;

protected:
    void run() override;

private:
    mutable QMutex mMutex;
    QWaitCondition mWake;
    QList<BRCompareViewLoadCmdJob*> mQueue; // one reference each
    bool mStop = false;
};
