/*
 * Builds the model and controller that show one source at a time. open() closes what was shown
 * before making a new pair.
 */
#include "brimportvolumegridview.h"

#include "brimportsourcemanager.h"
#include "brimportvolumecontroller.h"
#include "vx/core/VXLog.h"

BRImportVolumeGridView::BRImportVolumeGridView(TessolGraphicsView* view, IBRImportSourceManager* manager,
                                               IBRImportDialogController* dialog)
    : BRImportGridView(view, manager, dialog), mStub(new BRImportVolumeControllerStub()) {}

BRImportVolumeGridView::~BRImportVolumeGridView() {
    close();
    // The controller never outlives the owner it points to.
    delete mStub;
}

VXResult BRImportVolumeGridView::open(const BRImportSource* source) {
    if (!source || source->path.isEmpty()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    close();
    auto* model =
        new BRImportVolumeModelAdaptor(dynamic_cast<BRImportSourceManagerLinux*>(mManager), mDialog);
    mModel = model;
    // An error here does not stop the setup: the controller is still made, shown and searched over
    // whatever the model holds, and the caller gets the error at the end.
    const VXResult err = model->openSource(source->sourceId);
    auto* controller = new BRImportVolumeController(mDialog, savedColumnCount(), mView, model);
    show(controller);
    controller->performSearch();
    return err;
}

BRImportVolumeModelAdaptor* BRImportVolumeGridView::model() const {
    return static_cast<BRImportVolumeModelAdaptor*>(mModel);
}
