/*
 * Keeps the browser and model behind an import grid and takes them down in a fixed order. A
 * subclass picked by createForSource hands its browser to show, which styles it and keeps it until
 * close. The destructor runs close too, so a view can be destroyed while a source is still open.
 */
#include "brimportgridview.h"

#include "brimportptpcontroller.h"
#include "brimportptpgridview.h"
#include "brimportptpmodeladaptor.h"
#include "brimportsourcemanager.h"
#include "brimportvolumegridview.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserController.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

BRImportGridView::BRImportGridView(TessolGraphicsView* view, IBRImportSourceManager* manager,
                                   IBRImportDialogController* dialog)
    : mView(view), mManager(manager), mDialog(dialog) {
    if (mManager) mManager->AddRef();
}

BRImportGridView::~BRImportGridView() {
    // Runs while the manager reference is still held; with nothing open it does nothing.
    close();
    if (mManager) mManager->Release();
}

// Takes over the controller, which close later deletes. The old pointer is simply overwritten, so
// an earlier browser has to be closed first.
void BRImportGridView::show(BRImportPtpController* controller) {
    mController = controller;
    controller->setShowCellID(false);
    TessolBrowserTheme* theme = TessolBrowserTheme::createDefaultTheme();
    theme->setImplementation(4);
    controller->setCellStyle(theme);
    theme->Release();
}

void BRImportGridView::close() {
    auto* controller = dynamic_cast<BRImportPtpController*>(mController);
    const bool deferred = controller && controller->inTick();
    if (controller) {
        controller->stopLoading();
        // Closed from an event loop nested in the controller's poll tick:
        // the tick returns into it, so it and its model go later.
        if (deferred)
            controller->deleteLater();
        else
            delete controller;
    }
    mController = nullptr;
    // The model goes after the browser that shows it; deferred deletions keep that order, as Qt
    // delivers them in the order they were posted.
    if (mModel) {
        mModel->closeSource();
        if (deferred)
            mModel->deleteLater();
        else
            delete mModel;
        mModel = nullptr;
    }
}

// The caller owns the new view. A null source and an unknown kind both give null but log different
// errors.
BRImportGridView* BRImportGridView::createForSource(const BRImportSource* source, TessolGraphicsView* view,
                                                    IBRImportSourceManager* manager,
                                                    IBRImportDialogController* dialog) {
    if (!source) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return nullptr;
    }
    if (source->kind == BRImportSource::kDevice) return new BRImportPtpGridView(view, manager, dialog);
    if (source->kind == BRImportSource::kVolume) return new BRImportVolumeGridView(view, manager, dialog);
    VXLogEvent(kVXErrNotFound, __FILE__, __LINE__);
    return nullptr;
}

// Null when no browser is open or it does not implement the interface.
IVXImportController* BRImportGridView::importController() const {
    return dynamic_cast<IVXImportController*>(mController);
}

int32_t BRImportGridView::savedColumnCount() {
    const SXSettings* settings = SXSettings::sharedInstance();
    const int32_t columns = settings ? settings->lastImportDialogThumbSize() : 7;
    // A stored 0 or negative count falls back to 7, while 3 stays 3.
    return columns < 1 ? 7 : columns;
}
