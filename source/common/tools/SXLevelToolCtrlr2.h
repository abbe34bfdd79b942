#pragma once
// The level tool: the user draws a line along something that should be
// level or upright; at the release the tool tells the line (image pixels
// at 100 %) and its tilt in degrees: against the horizontal, or against the
// vertical when the line is more than 30 degrees off the horizontal, at
// most 45 either way. A line that rises to the right (image y grows down)
// gives a positive angle; a nearly upright line whose top leans right a
// negative one. A click without movement tells 0. The tool changes nothing
// itself: the Transform pane adds the angle to its rotation. GUI thread only.

#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;
class VXCoreViewLevelLayer;

using VXPointF = QPointF;

class SXLevelToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXLevelToolCtrlr2() = default;

    // The levelling angle of a line from `from` to `to` (image pixels).
    static float levelAngle(const QPointF& from, const QPointF& to);

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override { UpdateCursor(); }
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    bool SupportsZoom() const override { return false; }
    bool SupportsPan() const override { return false; }
    void UpdateCursor() override;

    VXCoreViewLevelLayer* levelLayer() const;
    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);

signals:
    void levelChanged(VXPointF from, VXPointF to);
    void levelAngleChanged(float& angle);

protected:
    ~SXLevelToolCtrlr2() override = default;

private:
    bool mDragging = false;
};
