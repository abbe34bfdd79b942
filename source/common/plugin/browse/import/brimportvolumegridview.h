#pragma once
// The volume browser as the dialog places it: a card, disk or folder source.

#include "brimportgridview.h"

class BRImportVolumeModelAdaptor;
class BRImportVolumeControllerStub;

class BRImportVolumeGridView : public BRImportGridView {
    Q_OBJECT
public:
    BRImportVolumeGridView(TessolGraphicsView* view, IBRImportSourceManager* manager,
                           IBRImportDialogController* dialog);
    ~BRImportVolumeGridView() override;

    // 1005 for a source without a path.
    VXResult open(const BRImportSource* source) override;
    BRImportVolumeModelAdaptor* model() const;
    BRImportVolumeControllerStub* stub() const { return mStub; }

private:
    BRImportVolumeControllerStub* mStub;
};
