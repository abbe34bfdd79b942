/*
 * Connects the import dialog to one camera at a time: open closes what was shown, then builds a
 * fresh model and controller for the new source.
 */
#include "brimportptpgridview.h"

#include "brimportptpcontroller.h"
#include "brimportptpmodeladaptor.h"
#include "brimportsourcemanager.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolGraphicsView.h"

BRImportPtpGridView::~BRImportPtpGridView() {
    close();
}

VXResult BRImportPtpGridView::open(const BRImportSource* source) {
    if (!source) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    if (source->sourceId.isEmpty()) VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    close();
    const int32_t columns = savedColumnCount();
    mModel = new BRImportPtpModelAdaptor(dynamic_cast<BRImportSourceManagerLinux*>(mManager), mDialog);
    // The source opens first, so the controller's first poll finds its walk.
    const VXResult err = mModel->openSource(source->sourceId);
    // Created even when err is set: the model keeps that code, and its readStopped hands it to the
    // controller's poll, which passes it to the dialog.
    auto* controller = new BRImportPtpController(mDialog, columns, mView, mModel);
    show(controller);
    if (mDialog) mDialog->itemsChanged();
    controller->scheduleRefreshGrid(0);
    return err;
}

BRImportPtpModelAdaptor* BRImportPtpGridView::model() const {
    return static_cast<BRImportPtpModelAdaptor*>(mModel);
}
