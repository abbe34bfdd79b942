#pragma once
// Works out where layers of the open document go so that they lie on each
// other: each listed layer's photo is aligned on the first one's
// (translation only, the layers' places being whole canvas pixels), on a
// worker thread while the GUI thread keeps its event loop going. The
// document is not changed here: the align command moves the layers.
//
// GUI thread only (the worker reads the layers' pixels, which nothing
// changes meanwhile: the user's input waits).

#include <QList>
#include <QPoint>

#include "vx/core/VXResult.h"

class VXCoreStackDocCtrlr;
class VXCoreStackLayer;

class PCAlignLayers {
public:
    // `layers` are layers of `doc`, the first the one the others align on.
    PCAlignLayers(VXCoreStackDocCtrlr* doc, const QList<VXCoreStackLayer*>& layers);
    ~PCAlignLayers();
    PCAlignLayers(const PCAlignLayers&) = delete;
    PCAlignLayers& operator=(const PCAlignLayers&) = delete;

    // 1005 for fewer than two layers, 1026 for a layer the document does
    // not hold or without pixels; the aligner's codes pass up.
    VXResult align();
    // Each listed layer's place on the canvas after the alignment, in list
    // order (the first keeps its own).
    const QList<QPoint>& origins() const { return mOrigins; }

private:
    VXCoreStackDocCtrlr* mDoc = nullptr; // one reference
    QList<VXCoreStackLayer*> mLayers;
    QList<QPoint> mOrigins;
};
