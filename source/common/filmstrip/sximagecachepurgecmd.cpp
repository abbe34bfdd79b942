/*
 * Holds the cache, makes one purge call on it and keeps the outcome for the caller. With a
 * progress set, the calling thread sits in the modal loop until run() ends it, then joins the
 * worker before it reads the result.
 */
#include "sximagecachepurgecmd.h"

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProgress.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/widgets/TessolProgressMgr.h"

SXImageCachePurgeCmd::SXImageCachePurgeCmd() = default;

SXImageCachePurgeCmd::~SXImageCachePurgeCmd() {
    // run() uses the cache through a plain pointer, so the thread must have finished before the
    // reference is dropped.
    wait();
    if (mImageCache) mImageCache->Release();
}

void SXImageCachePurgeCmd::setImageCache(VXImageCache* cache) {
    if (cache == mImageCache) return;
    // The new cache is retained before the old reference goes, and the member changes last.
    if (cache) cache->AddRef();
    if (mImageCache) mImageCache->Release();
    mImageCache = cache;
}

VXResult SXImageCachePurgeCmd::runWithProgress(bool inPlace, QWidget* parent) {
    if (inPlace || !mProgressMgr) {
        run();
        return mResult;
    }
    mProgressMgr->beginProgress(parent, 0);
    mProgressMgr->setCancelEnabled(false);
    mProgressMgr->setTitle(mTitle);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) mProgressMgr->endProgress();
    mProgressMgr->runProgressIndeterminate(mTitle);
    mProgressMgr->endProgress();
    wait();
    return mResult;
}

void SXImageCachePurgeCmd::run() {
    if (!mImageCache) {
        mResult = VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    } else {
        VXProgress* progress = nullptr;
        VXProgressCreate(&progress);
        VXProgressOwner owner(progress);
        if (progress && mProgressMgr) {
            TessolProgressMgr* mgr = mProgressMgr;
            VXProgressSetCB(progress,
                            [mgr](VXProgress*) { return mgr->cancelled() ? kVXErrCancelled : kVXNoErr; });
        }
        mResult = mImageCache->purge(progress);
        // A cancelled purge is still returned to the caller, but not logged as an error.
        if (mResult != kVXNoErr && mResult != kVXErrCancelled) VXLogEvent(mResult, __FILE__, __LINE__);
    }
    if (mProgressMgr) mProgressMgr->endProgress();
}
