#pragma once
// The move tool: a drag over the image becomes offsets in canvas units,
// told through two signals; the tool changes nothing itself (the develop
// Transform pane shifts the photo by them). The canvas counts 200 units
// across and 200 down whatever its pixel size, so an offset means the same
// share of the photo at every size and zoom.
//
// Each movePositionChanging step is whole units (truncated toward zero);
// the dropped fractions stay with the anchor and count in the next step,
// and movePositionChanged at the release carries the rest unrounded, so
// the steps and the final value add up to the whole drag. Values are
// anchor minus pointer: a drag right or down gives negative values.
//
// The tool needs its document controller (setDocCtrlr) before a drag: the
// canvas size comes from it. Without one, or with an empty canvas, a drag
// reports nothing (logged once per drag). GUI thread only.

#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;

class SXMoveToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    static constexpr float kCanvasUnits = 200.0f;

    SXMoveToolCtrlr2() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    // Only the cursor: the move tool has no options bar.
    void OrderIn() override { UpdateCursor(); }
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    // Open hand, closed while the button is held; nothing while hidden or
    // disabled.
    void UpdateCursor() override;

    bool pressed() const { return mPressed; }
    // A view point in canvas units; false (and nothing set) without a view
    // or a canvas to measure by.
    bool canvasPosition(const QPointF& local, QPointF* out) const;
    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);

signals:
    void movePositionChanging(float dx, float dy);
    void movePositionChanged(float dx, float dy);

protected:
    ~SXMoveToolCtrlr2() override = default;

private:
    bool mPressed = false;
    // The press went without a canvas: the drag reports nothing.
    bool mUnmeasured = false;
    QPointF mAnchor;
};
