#include "sximagecachemovecmd.h"

#include "vx/framework/VXQtThreads.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr VXResult kAlreadyExists = 80;

// The caches' own progress, cancelled when the shared progress is (neither
// command offers a cancel button, so in practice never).
VXProgress* createProgress(TessolProgressMgr* mgr) {
    VXProgress* progress = nullptr;
    if (VXProgressCreate(&progress) != kVXNoErr) return nullptr;
    if (mgr)
        VXProgressSetCB(progress,
                        [mgr](VXProgress*) { return mgr->cancelled() ? kVXErrCancelled : kVXNoErr; });
    return progress;
}

} // namespace

SXImageCacheMoveCmd::SXImageCacheMoveCmd() = default;

SXImageCacheMoveCmd::~SXImageCacheMoveCmd() {
    wait();
}

VXResult SXImageCacheMoveCmd::runWithProgress(bool inPlace, QWidget* parent) {
    if (inPlace || !mProgressMgr) {
        run();
        return mResult;
    }
    mProgressMgr->beginProgress(parent, 0);
    // Set after beginProgress, which restores the progress's own delay.
    mProgressMgr->setDelay(kShowDialogDelayMs);
    mProgressMgr->setCancelEnabled(false);
    mProgressMgr->setTitle(QStringLiteral("Moving Cache Location"));
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) mProgressMgr->endProgress();
    mProgressMgr->runProgressIndeterminate(QStringLiteral("Moving Cache Location"));
    // The thread has ended the progress; ending it again covers a thread
    // that never got that far.
    mProgressMgr->endProgress();
    wait();
    return mResult;
}

void SXImageCacheMoveCmd::run() {
    mResult = kVXNoErr;
    // The caches log their own failures where they happen; the first one
    // is the command's answer.
    auto note = [this](VXResult err) {
        if (err != kVXNoErr && mResult == kVXNoErr) mResult = err;
    };
    BRPlugin* plugin = BRPlugin::existingInstance();
    bool folderReady = !mTarget.isEmpty() && VXQtPathUtils::isFolder(mTarget.toString());
    if (!folderReady && !mTarget.isEmpty()) {
        const VXResult err = VXQtPathUtils::createFolder(mTarget);
        // A folder made meanwhile is as good as one made here.
        folderReady =
            err == kVXNoErr || (err == kAlreadyExists && VXQtPathUtils::isFolder(mTarget.toString()));
        if (!folderReady) {
            // "Not found" (no parent) and "exists" are not logged by the file layer.
            VXLogWithParams(kVXLogError, nullptr, err, "SXImageCacheMoveCmd: the folder %s cannot be made.",
                            qPrintable(mTarget.toString()));
            note(err == kVXNoErr ? kVXErrFileWrite : err);
        }
    } else if (mTarget.isEmpty()) {
        note(VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__));
    }
    BRController* controller = plugin ? plugin->controller() : nullptr;
    if (folderReady && controller) {
        VXProgressOwner progress(createProgress(mProgressMgr));
        note(controller->movePrimaryDiskCache(mTarget, progress.get()));
        note(controller->moveSecondaryDiskCache(mTarget, progress.get()));
        // The cloud-sync service keeps no cache of its own in this build;
        // when it is in use, say once that its cache stays where it is.
        VXNimbrel* cloud = VXNimbrel::sharedInstance();
        if (cloud && cloud->isInUse()) {
            static bool logged = false;
            if (!logged) {
                logged = true;
                VXLogWithParams(kVXLogError, nullptr, kVXErrNotSupported,
                                "SXImageCacheMoveCmd: the cloud-sync cache cannot move in this build.");
            }
        }
    } else if (folderReady) {
        VXLogWithParams(kVXLogInfo, nullptr, 0,
                        "SXImageCacheMoveCmd: no browse controller; no cache to move to %s.",
                        qPrintable(mTarget.toString()));
    }
    if (mProgressMgr) mProgressMgr->endProgress();
}
