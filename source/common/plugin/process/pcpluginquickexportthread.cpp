#include "pcpluginquickexportthread.h"

#include "VXCoreDocExporter.h"
#include "vx/core/VXLog.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/widgets/TessolProgressMgr.h"

PCPluginQuickExportThread::PCPluginQuickExportThread(PCStackDocCtrlr* docCtrlr, QObject* parent)
    : QThread(parent), mDocCtrlr(docCtrlr) {
    setObjectName(QStringLiteral("PCPluginQuickExportThread"));
}

PCPluginQuickExportThread::~PCPluginQuickExportThread() {
    if (isRunning()) wait();
    if (mDoc) VXDocRelease(mDoc);
}

void PCPluginQuickExportThread::run() {
    if (!mDocCtrlr) {
        mResult = VX_LOG_EVENT(kVXErrNullObject);
    } else {
        // The layers as the module shows them, in the stacks' working space
        // (no conversion: the host's document takes its pixels as they are).
        VXCoreStackDocExportStack stack(mDocCtrlr);
        VXCoreDocExportParams* params = new VXCoreDocExportParams();
        params->setColorProfile(nullptr);
        VXDocRef made = nullptr;
        mResult = VXCoreDocExporter::createDocFromStack(&stack, params, true, nullptr, &made);
        params->Release();
        if (mResult && mResult != kVXErrCancelled) VX_LOG_EVENT(mResult);
        if (!mResult && !made) mResult = VX_LOG_EVENT(kVXErrNullObject);
        if (made) {
            // The lens correction the module applied is in these pixels.
            VXDocSetLensCorrectionBurned(made, true);
            mDoc = made;
        }
    }
    if (TessolProgressMgr* progress = TessolProgressMgr::sharedInstance()) progress->endProgress();
}
