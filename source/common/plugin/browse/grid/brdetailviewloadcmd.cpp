/*
 * Builds an edit-stack controller for a loaded document on a worker thread while the calling GUI
 * thread is held. load() puts a request on its own stack, posts it to the worker's onLoad slot and
 * stays until the request is marked finished, either inside the progress loop or on the wait
 * condition. onLoad runs the builder, keeps the controller in the thread object and reports
 * through the request's fields under mWaitMutex; load() then collects it with takeCtrlr(). start()
 * has to come first, since load() finds no worker otherwise.
 */
#include "brdetailviewloadcmd.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

VXResult loadCmdLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brdetailviewloadcmd.qt", line);
    return err;
}

constexpr VXResult kVXErrBusy = 1066;

} // namespace

BRDetailViewLoadThread::BRDetailViewLoadThread(QMutex* waitMutex, QWaitCondition* waitCondition,
                                               Builder builder)
    : mWaitMutex(waitMutex), mWaitCondition(waitCondition), mBuilder(std::move(builder)) {
    // Calling an empty std::function throws, so a missing builder is replaced here and onLoad can
    // call mBuilder unchecked.
    if (!mBuilder) mBuilder = &BRDetailViewLoadThread::defaultBuild;
}

BRDetailViewLoadThread::~BRDetailViewLoadThread() {
    if (mCtrlr) mCtrlr->Release();
}

// Runs an event loop, because requests come in as queued calls to onLoad; it lasts until quit() is
// called.
void BRDetailViewLoadThread::run() {
    exec();
}

PCStackDocCtrlr* BRDetailViewLoadThread::takeCtrlr() {
    // Moves the reference to the caller: with the field cleared, neither the next onLoad nor the
    // destructor releases it. There is no lock, so call it only after the request was seen
    // finished.
    PCStackDocCtrlr* ctrlr = mCtrlr;
    mCtrlr = nullptr;
    return ctrlr;
}

VXResult BRDetailViewLoadThread::defaultBuild(const BRDetailViewLoadRequest& request,
                                              PCStackDocCtrlr** outCtrlr) {
    *outCtrlr = nullptr;
    if (request.width <= 0 || request.height <= 0) return loadCmdLogged(kVXErrBadArgument, __LINE__);
    if (request.doc && VXDocGetCompositeOrFirstLayerImage(request.doc)) {
        // The photo's own stack: its pixels with its settings.
        PCStackDocCtrlr* built = nullptr;
        VXResult err = VXCoreStackDocBuilder::makeDocCtrlr(
            request.doc, request.settings, request.key, VXProcessGetNumProcessors(), false,
            request.lensData != nullptr, true, nullptr, &built,
            request.lensData ? *request.lensData : QByteArray());
        if (err) return err == kVXErrCancelled ? err : loadCmdLogged(err, __LINE__);
        built->setDocKey(request.key);
        *outCtrlr = built;
        return kVXNoErr;
    }
    auto* ctrlr = new PCStackDocCtrlr();
    VXResult err = ctrlr->initializeWithEmptyLayer(VXRect{0, 0, request.width, request.height}, 0);
    if (!err) {
        ctrlr->setDocKey(request.key);
        ctrlr->setDocPath(VXQtPath(QString::fromStdString(VXDocGetPath(request.doc))));
        ctrlr->setDocMetaData(VXDocGetMetaData(request.doc));
        if (request.settings) err = ctrlr->mergeArchive(0, request.settings);
    }
    if (err) {
        ctrlr->Release();
        return err;
    }
    *outCtrlr = ctrlr;
    return kVXNoErr;
}

void BRDetailViewLoadThread::onLoad(void* data) {
    auto* request = static_cast<BRDetailViewLoadRequest*>(data);
    VXResult err = kVXNoErr;
    if (mCtrlr) mCtrlr->Release();
    mCtrlr = nullptr;
    if (!request->doc) {
        err = loadCmdLogged(kVXErrNullObject, __LINE__);
    } else {
        PCStackDocCtrlr* ctrlr = nullptr;
        err = mBuilder(*request, &ctrlr);
        // A builder may fail and still have set a controller, which is released. One that reports
        // success without a controller is turned into kVXErrNullObject, so done implies that there
        // is something to take.
        if (err) {
            if (ctrlr) ctrlr->Release();
            loadCmdLogged(err, __LINE__);
        } else if (!ctrlr) {
            err = loadCmdLogged(kVXErrNullObject, __LINE__);
        } else {
            mCtrlr = ctrlr;
        }
    }
    mResult = err;
    // Copied before finished is set, because the request must not be read after that.
    TessolProgressMgr* progress = request->progress;
    {
        QMutexLocker lock(mWaitMutex);
        // finished is set last and under the mutex, so a caller that sees it also sees result and
        // done. The condition is signalled only without progress; a caller with progress sits in
        // the modal loop instead.
        request->result = err;
        request->done = !err;
        request->finished = true;
        if (!progress) mWaitCondition->wakeAll();
    }
    // The request is the caller's: after this it may be gone.
    if (progress) progress->endProgress();
}

BRDetailViewLoadCmd::BRDetailViewLoadCmd(QObject* parent) : QObject(parent) {}

BRDetailViewLoadCmd::~BRDetailViewLoadCmd() {
    if (mThread) {
        // The event loop has to end and run() has to return before the delete; Qt does not allow a
        // running QThread to be destroyed.
        mThread->quit();
        mThread->wait();
        delete mThread;
    }
}

void BRDetailViewLoadCmd::start() {
    if (mThread) return;
    mThread = new BRDetailViewLoadThread(&mWaitMutex, &mWaitCondition, mBuilder);
    mThread->setObjectName(QStringLiteral("BRDetailViewLoadCmd"));
    // Its slot runs on its own thread: the GUI thread is blocked meanwhile.
    mThread->moveToThread(mThread);
    if (!VXQtThreads::start(mThread)) {
        // No thread to be had: loads answer "no worker" until a later start
        // gets one.
        delete mThread;
        mThread = nullptr;
    }
}

VXResult BRDetailViewLoadCmd::load(VXDocRef doc, bool fullSize, CFDataRef settings, int32_t width,
                                   int32_t height, const QByteArray* lensData, bool showProgress,
                                   const VXExploreKey& key, PCStackDocCtrlr** outCtrlr) {
    if (!outCtrlr) return loadCmdLogged(kVXErrBadArgument, __LINE__);
    *outCtrlr = nullptr;
    if (!doc) return loadCmdLogged(kVXErrBadArgument, __LINE__);
    if (!VXDocGetBestPreview(doc) && !VXDocGetRawData(doc)) return kVXNoErr; // nothing to build from
    if (!mThread) return loadCmdLogged(kVXErrNoWorker, __LINE__);
    // Waits at most 1 ms. The progress loop further down can handle events, so load() may be
    // entered again on the same thread; the try-lock turns that into a refusal instead of a
    // deadlock.
    if (!mBusy.tryLock(1)) return kVXErrBusy;

    TessolProgressMgr* progress = nullptr;
    if (showProgress) {
        progress = mProgressMgr ? mProgressMgr : TessolProgressMgr::sharedInstance();
        if (progress->progressRunning()) {
            mBusy.unlock();
            return loadCmdLogged(kVXErrBusy, __LINE__);
        }
        progress->beginProgress(TessolMainWindow::activeWindow(), 0);
        progress->setCancelEnabled(false);
        progress->setCancelButtonVisible(false);
    }

    BRDetailViewLoadRequest request;
    request.doc = doc;
    request.settings = settings;
    request.fullSize = fullSize;
    request.progress = progress;
    request.key = key;
    request.width = width;
    request.height = height;
    request.lensData = lensData;

    VXResult err = kVXNoErr;
    // Taken before posting: onLoad cannot publish its result until this thread waits or unlocks,
    // so the wake-up is not missed.
    mWaitMutex.lock();
    const bool posted = QMetaObject::invokeMethod(mThread, "onLoad", Qt::QueuedConnection,
                                                  Q_ARG(void*, static_cast<void*>(&request)));
    if (!posted) {
        // Nothing will mark a request that was not posted, so waiting for it would hang.
        mWaitMutex.unlock();
        err = loadCmdLogged(kVXErrNoWorker, __LINE__);
    } else if (progress) {
        mWaitMutex.unlock();
        // Returns once the load thread has ended the progress (at once when
        // it ended before the loop started).
        progress->runProgressIndeterminate(
            QCoreApplication::translate("BRDetailViewLoadCmd", "Loading Photo"));
        // The thread marks the request before it ends the progress; wait for
        // the mark in case the progress ended some other way.
        QMutexLocker lock(&mWaitMutex);
        // onLoad does not signal the condition when there is progress, so the 10 ms limit makes
        // this loop look at the flag again.
        while (!request.finished)
            mWaitCondition.wait(&mWaitMutex, 10);
    } else {
        while (!request.finished)
            mWaitCondition.wait(&mWaitMutex);
        mWaitMutex.unlock();
    }
    if (posted) {
        if (request.done)
            *outCtrlr = mThread->takeCtrlr();
        else
            err = request.result; // logged on the load thread; the caller keeps what it shows
    }
    if (progress && progress->progressRunning()) progress->endProgress();
    // Released only after takeCtrlr(), so another load cannot replace the controller in between.
    mBusy.unlock();
    return err;
}

#include "moc_brdetailviewloadcmd.cpp"
