#pragma once
// Drawing line-mask outlines over the photo:
//
// - VXCoreFilterLineMaskOverlay draws one outline (already in the view's
//   local points) as a light line with a dark shadow, and with grabbers its
//   corners as squares (the start corner larger until the outline closes)
//   and its curve handles as dots joined to their segment's ends.
// - VXCoreViewOverlayPainted: a tool layer that paints through its tool's
//   callback (the line-mask tool's "Edit Line Overlay", the healing
//   brush's "Edit Stroke Overlay").
//
// GUI thread only.

#include <QPointF>

#include <functional>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewOverlayTool.h"
#include "vx/framework/VXLineMaskShape.h"

class QPainter;

class VXCoreFilterLineMaskOverlay {
public:
    void setShape(const VXLineMaskShape& shape) { mShape = shape; }
    void setShowGrabber(bool on) { mShowGrabber = on; }
    void setGrabberSize(double size) { mGrabberSize = size; }
    void setLineWidth(double width) { mLineWidth = width; }
    // The handle a straight segment shows under the pointer (-1 none).
    void setFakeHandleIndex(int32_t index) { mFakeHandle = index; }
    // A segment from the last corner to this point while drawing.
    void setRubberBand(bool on, const QPointF& to = QPointF()) {
        mRubber = on;
        mRubberTo = to;
    }
    void draw(QPainter& painter) const;

private:
    VXLineMaskShape mShape;
    bool mShowGrabber = true;
    double mGrabberSize = 6;
    double mLineWidth = 1;
    int32_t mFakeHandle = -1;
    bool mRubber = false;
    QPointF mRubberTo;
};

class VXCoreViewOverlayPainted : public VXCoreViewOverlayTool {
    Q_OBJECT
public:
    using PaintCB = std::function<void(QPainter&)>;
    explicit VXCoreViewOverlayPainted(QObject* parent = nullptr) : VXCoreViewOverlayTool(parent) {}
    void setPaintCB(PaintCB cb) { mPaint = std::move(cb); }
    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    PaintCB mPaint;
};
