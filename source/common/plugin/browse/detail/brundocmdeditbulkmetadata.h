#pragma once
// The undoable edit that writes a whole record of metadata values to a list
// of photos at once: what applying a metadata preset makes. Every field the
// record gives overwrites the photo's; fields it leaves empty stay as they
// are. Keywords are added to each photo's own, never replaced, so photos
// keep the keywords they do not share. The template (preset) identifier is
// always written.
//
// It runs as the single-field edit does (BRUndoCmdEditMetaData: one photo
// inline, more on its thread under the shared progress, one undo step);
// undo puts back, on each photo, only the fields the edit wrote. A write
// that fails puts back the photos already written: the edit is applied to
// all the photos or to none.

#include <QMap>

#include "brundocmdeditmetadata.h"
#include "vx/framework/VXExploreItem.h"

class BRUndoCmdEditBulkMetaData : public BRUndoCmdEditMetaData {
    Q_OBJECT
public:
    // Keeps its own copy of the record.
    BRUndoCmdEditBulkMetaData(IBRController* controller, BRGridController* gridController,
                              const QList<VXExploreKey>& keys, const VXExploreMetadataProperties& record);
    ~BRUndoCmdEditBulkMetaData() override;

    const VXExploreMetadataProperties& record() const { return mRecord; }
    // The edit types (BREditMetaDataMsg) of the fields the record gives.
    QList<int32_t> editTypes() const;

protected:
    VXResult redoItems(VXExploreService* service, TessolProgressMgr* progress) override;
    VXResult undoItems(VXExploreService* service, TessolProgressMgr* progress) override;
    void collectRefreshNeeds() override;
    VXResult applyEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata) override;
    VXResult restoreEdit(const VXExploreKey& key, VXExploreMetadataProperties& metadata) override;
    bool hasEdit() const override;
    bool hasUndoValue(const VXExploreKey& key) const override;
    bool hasUndoValues() const override;

private:
    VXExploreMetadataProperties mRecord;
    // Each photo's record before the last redo; undo takes the edited fields
    // from it. Written and read by the pass only.
    QMap<VXExploreKey, VXExploreMetadataProperties> mBefore;
};
