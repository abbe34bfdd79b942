/*
 * Treats a brushed region as the union of round dabs and keeps one bounding box per run of kRun
 * consecutive dabs. The constructor builds the boxes; hit tests use them to skip whole runs, and
 * the overall bounds are joined from them. The boxes must always match the dabs, so a moved region
 * is built as a new object instead of shifting the dabs in place.
 */
#include "vx/framework/VXCoreHierarchicalBorder.h"

#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

QRectF dabBounds(const VXEffectsBrushDab& d) {
    return QRectF(d.x - d.radius, d.y - d.radius, 2 * d.radius, 2 * d.radius);
}

} // namespace

VXCoreHierarchicalBorder::VXCoreHierarchicalBorder(std::vector<VXEffectsBrushDab> dabs)
    : mDabs(std::move(dabs)) {
    // The last run may be short, hence the min: were kRun 4, ten dabs would give boxes over 4, 4
    // and 2 dabs.
    for (size_t first = 0; first < mDabs.size(); first += kRun) {
        QRectF box = dabBounds(mDabs[first]);
        for (size_t i = first + 1; i < std::min(first + kRun, mDabs.size()); ++i)
            box = box.united(dabBounds(mDabs[i]));
        mRunBounds.push_back(box);
    }
}

VXCoreHierarchicalBorder VXCoreHierarchicalBorder::translated(const QPointF& offset) const {
    std::vector<VXEffectsBrushDab> moved = mDabs;
    for (VXEffectsBrushDab& d : moved) {
        d.x += offset.x();
        d.y += offset.y();
    }
    return VXCoreHierarchicalBorder(std::move(moved));
}

bool VXCoreHierarchicalBorder::isInteriorPointWS(const QPointF& p) const {
    for (size_t run = 0; run < mRunBounds.size(); ++run) {
        const QRectF& box = mRunBounds[run];
        if (p.x() < box.left() || p.x() > box.right() || p.y() < box.top() || p.y() > box.bottom()) continue;
        const size_t first = run * kRun, end = std::min(first + kRun, mDabs.size());
        for (size_t i = first; i < end; ++i)
            if (std::hypot(p.x() - mDabs[i].x, p.y() - mDabs[i].y) <= mDabs[i].radius) return true;
    }
    return false;
}

QPointF VXCoreHierarchicalBorder::representativePointWS() const {
    if (mDabs.empty()) return {};
    return QPointF(mDabs.front().x - mDabs.front().radius, mDabs.front().y);
}

QList<QPolygonF> VXCoreHierarchicalBorder::borderVecInWorld() const {
    QPainterPath path;
    // With winding fill, overlapping dabs add up to one area; the default odd-even rule would
    // punch holes where two of them overlap.
    path.setFillRule(Qt::WindingFill);
    for (const VXEffectsBrushDab& d : mDabs)
        path.addEllipse(QPointF(d.x, d.y), d.radius, d.radius);
    return path.simplified().toSubpathPolygons();
}

QRectF VXCoreHierarchicalBorder::boundsWS() const {
    QRectF box;
    for (const QRectF& run : mRunBounds)
        box = box.isNull() ? run : box.united(run);
    return box;
}
