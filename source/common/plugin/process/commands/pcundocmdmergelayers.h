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
#include <memory>
#include <vector>

class VXCoreStackDocCtrlr;
class VXCoreStackLayer;
class VXCoreStackLayerCmd;

class PCUndoCmdMergeLayers : public QUndoCommand {
public:
    PCUndoCmdMergeLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                         VXCoreStackLayer* merged, bool replace, std::function<void()> changed);
    ~PCUndoCmdMergeLayers() override;
    void redo() override;
    void undo() override;

private:
    // The steps in order: the deletes (top first), then the insert.
    std::vector<std::unique_ptr<VXCoreStackLayerCmd>> mSteps;
    std::function<void()> mChanged;
    VXCoreStackDocCtrlr* mDoc = nullptr; // held by the steps
    VXCoreStackLayer* mMerged = nullptr; // held by the insert
};
