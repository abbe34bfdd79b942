/*
 * Moves layers between two lists of origins, one read from the layers at construction and one
 * given by the caller, matched by position. Both redo and undo go through place, which also keeps
 * each layer's whole-canvas flag in step with its origin.
 */
#include "pcundocmdalignlayers.h"

#include <QCoreApplication>

#include "vx/framework/VXCoreStackDocCtrlr.h"

PCUndoCmdAlignLayers::PCUndoCmdAlignLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers,
                                           const QList<QPoint>& after, std::function<void()> changed)
    : mDoc(VXCoreRetain(doc)), mAfter(after), mChanged(std::move(changed)) {
    setText(QCoreApplication::translate("PCUndoCmdAlignLayers", "Align Layers"));
    for (VXCoreStackLayer* layer : layers) {
        // A null layer keeps its slot, so the lists stay matched index for index.
        mLayers << VXCoreRetain(layer);
        mBefore << (layer ? layer->origin() : QPoint());
        mWholeBefore << (layer && layer->wholeCanvas());
    }
}

PCUndoCmdAlignLayers::~PCUndoCmdAlignLayers() {
    for (VXCoreStackLayer* layer : mLayers)
        VXCoreRelease(layer);
    VXCoreRelease(mDoc);
}

void PCUndoCmdAlignLayers::place(const QList<QPoint>& origins) {
    for (int i = 0; i < mLayers.size() && i < origins.size(); ++i)
        if (VXCoreStackLayer* layer = mLayers.at(i)) {
            // A whole-canvas layer moved from (0, 0) to (40, 0) loses the flag; undo passes (0, 0)
            // again, which equals mBefore, and so restores it.
            layer->setOrigin(origins.at(i).x(), origins.at(i).y());
            // A moved layer no longer covers the canvas from its corner.
            layer->setWholeCanvas(mWholeBefore.at(i) && origins.at(i) == mBefore.at(i));
        }
    if (mChanged) mChanged();
}

void PCUndoCmdAlignLayers::redo() {
    place(mAfter);
}

void PCUndoCmdAlignLayers::undo() {
    place(mBefore);
}
