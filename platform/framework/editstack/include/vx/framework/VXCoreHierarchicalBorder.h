#pragma once
// The border of a painted stroke: the union of its round dabs, in layer
// pixels ("world space"). It answers whether a point lies inside the stroke
// (the dabs are kept in runs with their bounding boxes, so a test against a
// long stroke looks at few dabs), the point its handle sits on (left of its
// first dab, on the outline, where it hides nothing it changed) and the
// closed outlines its drawing follows.
//
// A value: copies are cheap enough for a tool's list of strokes.

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>

#include <vector>

#include "vx/effects/VXEffectsMaskBrush.h"

class VXCoreHierarchicalBorder {
public:
    VXCoreHierarchicalBorder() = default;
    explicit VXCoreHierarchicalBorder(std::vector<VXEffectsBrushDab> dabs);

    const std::vector<VXEffectsBrushDab>& dabs() const { return mDabs; }
    bool isEmpty() const { return mDabs.empty(); }
    // The border moved by an offset (its dabs with it).
    VXCoreHierarchicalBorder translated(const QPointF& offset) const;

    // True when the point lies within a dab's radius.
    bool isInteriorPointWS(const QPointF& point) const;
    // Left of the first dab, on its rim; (0, 0) without dabs.
    QPointF representativePointWS() const;
    // The closed outlines of the union of the dabs (one per separate part
    // and hole), each point on a dab's rim.
    QList<QPolygonF> borderVecInWorld() const;
    QRectF boundsWS() const;

private:
    static constexpr size_t kRun = 32; // dabs per bounding box
    std::vector<VXEffectsBrushDab> mDabs;
    std::vector<QRectF> mRunBounds; // one per run of kRun dabs
};
