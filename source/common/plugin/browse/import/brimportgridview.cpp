#include "brimportgridview.h"

#include "brimportptpgridview.h"
#include "brimportsourcemanager.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserController.h"

BRImportGridView::BRImportGridView(TessolGraphicsView* view, IBRImportSourceManager* manager,
                                   IBRImportDialogController* dialog)
    : mView(view), mManager(manager), mDialog(dialog) {
    if (mManager) mManager->AddRef();
}

BRImportGridView::~BRImportGridView() {
    if (mManager) mManager->Release();
}

BRImportGridView* BRImportGridView::createForSource(const BRImportSource* source, TessolGraphicsView* view,
                                                    IBRImportSourceManager* manager,
                                                    IBRImportDialogController* dialog) {
    if (!source) {
        VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
        return nullptr;
    }
    if (source->kind == BRImportSource::kDevice) return new BRImportPtpGridView(view, manager, dialog);
    // Cards and folders are shown by the volume browser.
    static bool logged = false;
    if (!logged) VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    logged = true;
    return nullptr;
}

IVXImportController* BRImportGridView::importController() const {
    return dynamic_cast<IVXImportController*>(mController);
}

int32_t BRImportGridView::savedColumnCount() {
    const SXSettings* settings = SXSettings::sharedInstance();
    const int32_t columns = settings ? settings->lastImportDialogThumbSize() : 7;
    return columns < 1 ? 7 : columns;
}
