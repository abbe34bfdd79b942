#pragma once
// The browser of a card, disk or folder source: its photos and videos (with
// or without those of its subfolders; folders themselves never), each with
// its check box and imported-before mark, RAW and JPEG of one shot two
// items. It offers no editing: the grid's only edit is the check box, and
// its view strategy allows none of the browse module's commands.
//
// The content is read from the folder when the source opens (the source
// manager's fillVolumeContent); the thumbnails are decoded from the files
// by the source manager's data thread.

#include "brimportptpcontroller.h"
#include "brimportptpmodeladaptor.h"
#include "brplaingridowner.h"
#include "ibrviewstrategy.h"

class BRImportVolumeModelAdaptor : public BRImportPtpModelAdaptor {
    Q_OBJECT
public:
    using BRImportPtpModelAdaptor::BRImportPtpModelAdaptor;
    // Opens the source and reads its folder as the dialog's options say.
    VXResult openSource(const QString& sourceId) override;
    // Reads the folder again with or without its subfolders.
    VXResult refill(bool includeSubfolders);
    // RAW and JPEG files of one shot are items of their own.
    bool groupRawPlusJpg() const { return false; }
};

class BRImportVolumeController : public BRImportPtpController {
    Q_OBJECT
public:
    BRImportVolumeController(IBRImportDialogController* dialog, int32_t columns, TessolGraphicsView* view,
                             BRImportVolumeModelAdaptor* model);
    // Reads the folder again and selects the first item.
    void setIncludeSubfolders(bool include) override;
    // The grid offers no edits but the check box.
    VXResult rotateKeys(const QList<VXExploreKey>&, bool) { return kVXNoErr; }
};

// What the browse module's grid pieces ask of an import grid's source: no
// command is allowed.
class BRImportVolumeViewStrategy : public BRNoFileCommands<IBRViewStrategy> {
public:
    BRViewStrategyType type() override { return kBRViewStrategyImportVolume; }
    bool canSetPreview() override { return false; }
    bool wantsFolderPreviewDiscovery() override { return false; }
    bool allowsPreviewPreflight() override { return true; }
    bool canSetColorLabel() override { return false; }
    bool strategyTypeForSearch(VXExploreSearchNode*, int32_t, BRViewStrategyType*) override { return true; }
    void search(VXExploreSearchNode*, int32_t) override {}
};

// The owner the browse grid pieces see for an import grid: it owns the view
// strategy and allows metadata edits (the check marks) and nothing else.
class BRImportVolumeControllerStub : public BRPlainGridOwner {
public:
    virtual ~BRImportVolumeControllerStub() = default;
    int32_t previewSvcClientID() override { return mClientId; }
    void setPreviewSvcClientID(int32_t id) { mClientId = id; }
    bool editMetadata(const QList<VXExploreKey>&, const BItemMetadataParams&) override { return true; }
    IBRViewStrategy* currentViewStrategy() override { return &mStrategy; }
    // No browse grid controller and no catalog model stand behind it.
    BRGridController* gridController() override { return nullptr; }
    BRModelAdaptor* browserModel() override { return nullptr; }

private:
    int32_t mClientId = -1;
    BRImportVolumeViewStrategy mStrategy;
};
