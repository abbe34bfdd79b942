#include "pcundocmdmergelayers.h"

#include <QCoreApplication>

#include <algorithm>

#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"

PCUndoCmdMergeLayers::PCUndoCmdMergeLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                                           VXCoreStackLayer* merged, bool replace,
                                           std::function<void()> changed)
    : mChanged(std::move(changed)) {
    setText(replace ? QCoreApplication::translate("PCUndoCmdMergeLayers", "Merge Layers")
                    : QCoreApplication::translate("PCUndoCmdMergeLayers", "Stamp Layers"));
    if (!doc || !merged) return;
    // The listed layers bottom first by their places now.
    QList<VXCoreStackLayer*> sorted;
    for (VXCoreStackLayer* layer : layers)
        if (layer && doc->indexOfLayer(layer) >= 0) sorted << layer;
    std::sort(sorted.begin(), sorted.end(), [doc](VXCoreStackLayer* a, VXCoreStackLayer* b) {
        return doc->indexOfLayer(a) < doc->indexOfLayer(b);
    });
    if (sorted.isEmpty()) return;
    // The merged layer goes just above the layer below the lowest listed
    // one (a merge) or above the highest (a stamp).
    // The insert comes first, so the document never runs out of layers.
    const int32_t lowest = doc->indexOfLayer(sorted.first());
    const int32_t insertAbove = replace ? lowest - 1 : doc->indexOfLayer(sorted.last());
    auto* insert = new VXCoreStackUndoCmdLayerInsert(doc, insertAbove, {});
    insert->addLayer(merged);
    mSteps.emplace_back(insert);
    if (replace)
        for (auto it = sorted.rbegin(); it != sorted.rend(); ++it)
            mSteps.emplace_back(new VXCoreStackUndoCmdLayerDelete(doc, *it, {}));
    mDoc = doc;
    mMerged = merged;
}

PCUndoCmdMergeLayers::~PCUndoCmdMergeLayers() = default;

void PCUndoCmdMergeLayers::redo() {
    for (auto& step : mSteps)
        step->redo();
    // The steps hold the document and the layer.
    if (mDoc && mMerged) mDoc->setTargetLayer(mMerged);
    if (mChanged) mChanged();
}

void PCUndoCmdMergeLayers::undo() {
    for (auto it = mSteps.rbegin(); it != mSteps.rend(); ++it)
        (*it)->undo();
    if (mChanged) mChanged();
}
