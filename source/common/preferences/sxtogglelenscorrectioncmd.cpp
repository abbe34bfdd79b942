#include "sxtogglelenscorrectioncmd.h"

#include <QCoreApplication>
#include <QList>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include <QApplication>
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

// The texts are translated in the QThread context (the class declares no
// meta-object of its own, so tr is QThread's).
namespace {

template <typename T> void releaseCore(T* object) {
    if (object) object->Release();
}

} // namespace

SXToggleLensCorrectionCmd::~SXToggleLensCorrectionCmd() {
    // Never destroyed while running: execute waits for the thread.
    wait();
}

VXResult SXToggleLensCorrectionCmd::execute(bool applyLensCorrection) {
    mResult = kVXNoErr;
    // Previews made from here on correct lenses (or not) as the edit module
    // now does; the ones cached before are dropped below.
    VXPreviewSvc::setApplyLensCorrection(applyLensCorrection);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->setTitle(tr("Updating Raw Corrections"));
    progress->beginProgress(TessolApplication::dialogParent(), 0);
    progress->setTitle(tr("Updating Raw Corrections"));
    progress->setCancelButtonVisible(false);
    progress->setCancelEnabled(false);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
    progress->runProgressIndeterminate(tr("Updating Raw Corrections"));
    progress->endProgress();
    wait();
    // The browse module's browser cache would be emptied here; this product
    // has no browse module, so its grid holds no previews to drop.
    return mResult;
}

void SXToggleLensCorrectionCmd::run() {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    VXHandle<VXExploreService*, releaseCore<VXExploreService>> catalog(
        VXExploreService::sharedInstanceAddRef());
    VXHandle<VXPreviewSvc*, releaseCore<VXPreviewSvc>> previews(VXPreviewSvc::sharedInstanceAddRef());

    progress->beginStage(1, tr("Finding Photos"), 2);
    QList<VXExploreKey> keys;
    VXResult err = kVXErrCatalogUnavailable;
    if (catalog) {
        VXExploreSearchParams params;
        params.itemTypes = {kVXExploreItemPhoto, kVXExploreItemVersion};
        params.fileType = kVXExploreFileTypeRaw;
        err = catalog.get()->searchAdvancedSync(params, &keys); // logs its own failures
    } else {
        VXLogEvent(err, __FILE__, __LINE__);
    }
    if (err == kVXNoErr) {
        progress->beginStage(2, tr("Removing Cached Entries"), int(keys.size()));
        for (int i = 0; i < keys.size(); ++i) {
            VXQtPath path;
            if (catalog.get()->pathForKey(keys[i], &path) != kVXNoErr || path.isEmpty()) {
                // The photo went meanwhile (or has no file): nothing cached
                // under it can be found, the next one may still be.
                VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
                continue;
            }
            if (previews) {
                if (VXResult e = previews.get()->emptyMemoryCache({path.toString()}))
                    if (e != kVXErrCancelled) VXLogEvent(e, __FILE__, __LINE__);
            }
            if (i % kStageStride == 0) progress->updateStage(i);
        }
    }
    progress->endProgress();
}
