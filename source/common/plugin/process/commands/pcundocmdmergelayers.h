#pragma once
// Merging layers as one undo step: the listed layers of the document go
// and the merged layer (made by PCMergeLayers) takes the place of the
// lowest of them and becomes the target; undo puts the listed layers back
// where they were, with the target they had. Without `replace` (a stamp)
// the merged layer is added above the listed ones and nothing goes.
//
// GUI thread only.

#include <QList>
#include <QUndoCommand>

#include <functional>
#include <vector>

class VXCoreStackDocCtrlr;
class VXCoreStackLayer;

class PCUndoCmdMergeLayers : public QUndoCommand {
public:
    PCUndoCmdMergeLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                         VXCoreStackLayer* merged, bool replace, std::function<void()> changed);
    ~PCUndoCmdMergeLayers() override;
    void redo() override;
    void undo() override;

private:
    std::function<void()> mChanged;
    VXCoreStackDocCtrlr* mDoc = nullptr; // one reference
    VXCoreStackLayer* mMerged = nullptr; // one reference
    bool mReplace = false;
    // The listed layers bottom first (one reference each) with their
    // places before the merge, and the target then (borrowed: one of the
    // document's layers or of these).
    std::vector<VXCoreStackLayer*> mLayers;
    std::vector<int32_t> mIndices;
    int32_t mIndex = -1; // where the merged layer goes
    VXCoreStackLayer* mPreviousTarget = nullptr;
};
