/*
 * Puts one merged layer in the place of several, or adds it above them, and takes it out again on
 * undo. The constructor records the layers' places, and redo and undo replay them, so the layer
 * order must not change between construction and the push. With a null argument, or no listed
 * layer in the document, mDoc stays null and both do nothing.
 */
#include "pcundocmdmergelayers.h"

#include <QCoreApplication>

#include <algorithm>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"

PCUndoCmdMergeLayers::PCUndoCmdMergeLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                                           VXCoreStackLayer* merged, bool replace,
                                           std::function<void()> changed)
    : mChanged(std::move(changed)), mReplace(replace) {
    setText(replace ? QCoreApplication::translate("PCUndoCmdMergeLayers", "Merge Layers")
                    : QCoreApplication::translate("PCUndoCmdMergeLayers", "Stamp Layers"));
    if (!doc || !merged) return;
    // The listed layers bottom first by their places now.
    QList<VXCoreStackLayer*> sorted;
    // Layers outside the document are dropped, having no place to sort by or return to.
    for (VXCoreStackLayer* layer : layers)
        if (layer && doc->indexOfLayer(layer) >= 0) sorted << layer;
    std::sort(sorted.begin(), sorted.end(), [doc](VXCoreStackLayer* a, VXCoreStackLayer* b) {
        return doc->indexOfLayer(a) < doc->indexOfLayer(b);
    });
    if (sorted.isEmpty()) return;
    // Listed layers at 3 and 1 give mIndices {1, 3}, hence mIndex 1 for a merge and 4 for a stamp.
    for (VXCoreStackLayer* layer : sorted) {
        mLayers.push_back(VXCoreRetain(layer));
        mIndices.push_back(doc->indexOfLayer(layer));
    }
    // The merged layer takes the place of the lowest listed one (a merge)
    // or goes just above the highest (a stamp).
    mIndex = replace ? mIndices.front() : mIndices.back() + 1;
    mDoc = VXCoreRetain(doc);
    mMerged = VXCoreRetain(merged);
}

PCUndoCmdMergeLayers::~PCUndoCmdMergeLayers() {
    for (VXCoreStackLayer* layer : mLayers)
        layer->Release();
    VXCoreRelease(mMerged);
    VXCoreRelease(mDoc);
}

void PCUndoCmdMergeLayers::redo() {
    if (!mDoc || !mMerged) return;
    // Read before the change, while the replaced layers can still be the target.
    mPreviousTarget = mDoc->targetLayer();
    const VXResult err = mReplace ? mDoc->replaceLayersWithSingleLayer(mLayers, mMerged, mIndex)
                                  : mDoc->insertLayerAtIndex(mMerged, mIndex);
    if (err) {
        VX_LOG_EVENT(err);
        return;
    }
    mDoc->setTargetLayer(mMerged);
    if (mChanged) mChanged();
}

void PCUndoCmdMergeLayers::undo() {
    if (!mDoc || !mMerged || mDoc->indexOfLayer(mMerged) < 0) return;
    if (VXResult err = mDoc->removeLayer(mMerged)) {
        VX_LOG_EVENT(err);
        return;
    }
    // Lowest first, once the merged layer is gone, so that each recorded place exists again. If B
    // and D of A B C D were merged, A C remains: B goes in at 1, then D at 3.
    if (mReplace)
        for (size_t i = 0; i < mLayers.size(); ++i)
            if (mDoc->indexOfLayer(mLayers[i]) < 0)
                if (VXResult err = mDoc->insertLayerAtIndex(mLayers[i], mIndices[i])) VX_LOG_EVENT(err);
    // Without an earlier target, the lowest listed layer becomes the target.
    mDoc->setTargetLayer(mPreviousTarget ? mPreviousTarget : mLayers.front());
    if (mChanged) mChanged();
}
