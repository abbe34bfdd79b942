#pragma once
// The detail view's blocking load: turns a document already in memory into
// an edit-stack document controller on the command's own thread, while the
// GUI thread shows the shared modal progress ("Loading Photo") or simply
// waits. One load at a time; a second one is refused with 1066 at once.

#include <QByteArray>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <cstdint>
#include <functional>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXExploreKey.h"

class PCStackDocCtrlr;
class TessolProgressMgr;

// One load, on the caller's stack while the load thread works on it.
struct BRDetailViewLoadRequest {
    VXDocRef doc = nullptr;
    CFDataRef settings = nullptr; // may be null
    bool fullSize = false;
    TessolProgressMgr* progress = nullptr; // null: the caller waits on the condition
    VXExploreKey key;
    int32_t width = 0;
    int32_t height = 0;
    // The photo's lens-correction record (the catalog's, borrowed for the
    // load) when the "ApplyLensCorrectionToRaw" setting is on; null when it
    // is off and no lens is corrected from the lens database.
    const QByteArray* lensData = nullptr;
    bool done = false;     // set by the load thread when the build succeeded
    bool finished = false; // set by the load thread when it is through with the request
    VXResult result = kVXNoErr;
    int32_t progressID = 0;
};

class BRDetailViewLoadThread : public QThread {
    Q_OBJECT
public:
    // Builds a controller for a request (load thread); the default one lays
    // out the photo's stack over its rectangle with its settings merged in.
    using Builder =
        std::function<VXResult(const BRDetailViewLoadRequest& request, PCStackDocCtrlr** outCtrlr)>;

    BRDetailViewLoadThread(QMutex* waitMutex, QWaitCondition* waitCondition, Builder builder);
    ~BRDetailViewLoadThread() override;

    VXResult result() const { return mResult; }
    // Hands the last built controller over (null when none).
    PCStackDocCtrlr* takeCtrlr();

    static VXResult defaultBuild(const BRDetailViewLoadRequest& request, PCStackDocCtrlr** outCtrlr);

public slots:
    void onLoad(void* request);

protected:
    void run() override;

private:
    QMutex* mWaitMutex;
    QWaitCondition* mWaitCondition;
    Builder mBuilder;
    VXResult mResult = kVXNoErr;
    PCStackDocCtrlr* mCtrlr = nullptr; // one reference until taken
};

class BRDetailViewLoadCmd : public QObject {
    Q_OBJECT
public:
    explicit BRDetailViewLoadCmd(QObject* parent = nullptr);
    ~BRDetailViewLoadCmd() override;

    // Tests: the controller build (before start).
    void setBuilder(BRDetailViewLoadThread::Builder builder) { mBuilder = std::move(builder); }
    // The shared progress used with showProgress (default: the shared one).
    void setProgressMgr(TessolProgressMgr* progress) { mProgressMgr = progress; }

    // GUI thread.
    void start();
    // Builds a controller for the document (the caller releases it). 1005 for
    // no document; 0 and no controller for a document with neither a
    // preview nor raw data; 1066 while another load runs or, with progress,
    // while the shared progress runs; 1003 when the thread cannot take the
    // request; the build's own code when it failed (logged where it arose),
    // so callers keep the picture they show. `lensData` as the request's.
    VXResult load(VXDocRef doc, bool fullSize, CFDataRef settings, int32_t width, int32_t height,
                  const QByteArray* lensData, bool showProgress, const VXExploreKey& key,
                  PCStackDocCtrlr** outCtrlr);

    BRDetailViewLoadThread* loadThread() const { return mThread; }

private:
    QMutex mBusy;
    QMutex mWaitMutex;
    QWaitCondition mWaitCondition;
    BRDetailViewLoadThread* mThread = nullptr; // owned
    BRDetailViewLoadThread::Builder mBuilder;
    TessolProgressMgr* mProgressMgr = nullptr;
};
