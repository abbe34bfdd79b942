#pragma once
// Renders layers of the open document into one new layer: the composite of
// the listed layers (each by its visibility, opacity and blend mode) over
// the canvas at 100 %, named after the document's target layer. The render
// runs on a worker thread over a copy of the document, while the GUI thread
// keeps its event loop going; the document itself is not changed here (the
// merge command puts the layer in).
//
// GUI thread only (the worker touches only the copy).

#include <QList>
#include <QString>

#include "vx/core/VXResult.h"

class PCStackDocCtrlr;
class VXCoreStackLayer;

class PCMergeLayers {
public:
    // `layers` are layers of `doc`, bottom first.
    PCMergeLayers(PCStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers);
    ~PCMergeLayers();
    PCMergeLayers(const PCMergeLayers&) = delete;
    PCMergeLayers& operator=(const PCMergeLayers&) = delete;

    // 1026 without a document or with a layer it does not hold, 1005 for
    // fewer than one layer; render failures with their codes.
    VXResult merge();
    // The new layer (borrowed; null before a successful merge).
    VXCoreStackLayer* layer() const { return mLayer; }

private:
    PCStackDocCtrlr* mDoc = nullptr; // one reference
    QList<VXCoreStackLayer*> mLayers;
    VXCoreStackLayer* mLayer = nullptr; // one reference
};
