#pragma once
// The transform tool's layer of the preview: the frame of the layer being
// transformed (four corners in image pixels at 100 %, as the view shows
// the canvas), its eight grippers (corners first, clockwise from the
// top-left, then the edge middles from the top) and the rotation handle
// above the top edge. It draws nothing while it has no frame.
//
// GUI thread only.

#include <QPolygonF>

#include "vx/framework/VXCoreViewLayer.h"

class VXCoreViewTransformLayer : public VXCoreViewLayer {
    Q_OBJECT
public:
    // Gripper ids of hitTest; kNone elsewhere outside the frame.
    enum Grip {
        kNone = -1,
        kTopLeft = 0,
        kTopRight,
        kBottomRight,
        kBottomLeft,
        kTop,
        kRight,
        kBottom,
        kLeft,
        kInside,
        kRotate
    };
    static constexpr double kGripRadius = 6.0; // view points

    explicit VXCoreViewTransformLayer(QObject* parent = nullptr) : VXCoreViewLayer(parent) {}
    // Corners in image pixels (top-left, top-right, bottom-right,
    // bottom-left); an empty polygon hides the frame.
    void setFrameCorners(const QPolygonF& corners) { mCorners = corners; }
    const QPolygonF& frameCorners() const { return mCorners; }
    // The frame in view points and the gripper positions there.
    QPolygonF localCorners(const VXCoreViewController& controller) const;
    QPointF gripPoint(const VXCoreViewController& controller, int grip) const;
    // What a view point falls on: a gripper, the rotation handle, the
    // inside of the frame, or kNone.
    int hitTest(const VXCoreViewController& controller, const QPointF& local) const;

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

protected:
    // Frames that do not turn have no rotation handle.
    void setShowsRotateHandle(bool on) { mRotateHandle = on; }

private:
    QPolygonF mCorners;
    bool mRotateHandle = true;
};

// The text tool's layer: the selected text box's frame with its eight
// grippers (no rotation handle), in image pixels at 100 %.
class VXCoreViewTextToolLayer : public VXCoreViewTransformLayer {
    Q_OBJECT
public:
    explicit VXCoreViewTextToolLayer(QObject* parent = nullptr) : VXCoreViewTransformLayer(parent) {
        setShowsRotateHandle(false);
    }
    void setFrameRect(const QRectF& rect) {
        setFrameCorners(rect.isEmpty() ? QPolygonF()
                                       : QPolygonF({rect.topLeft(), rect.topRight(), rect.bottomRight(),
                                                    rect.bottomLeft()}));
    }
};
