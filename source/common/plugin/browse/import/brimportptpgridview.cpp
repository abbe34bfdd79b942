#include "brimportptpgridview.h"

#include "brimportptpcontroller.h"
#include "brimportptpmodeladaptor.h"
#include "brimportsourcemanager.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"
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
    auto* controller = new BRImportPtpController(mDialog, columns, mView, mModel);
    mController = controller;
    controller->setShowCellID(false);
    TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
    theme->setImplementation(4);
    controller->setCellStyle(theme);
    theme->Release();
    if (mDialog) mDialog->itemsChanged();
    controller->scheduleRefreshGrid(0);
    return err;
}

void BRImportPtpGridView::close() {
    if (auto* controller = dynamic_cast<BRImportPtpController*>(mController)) {
        controller->stopLoading();
        delete controller;
    }
    mController = nullptr;
    if (mModel) {
        mModel->closeSource();
        delete mModel;
        mModel = nullptr;
    }
}
