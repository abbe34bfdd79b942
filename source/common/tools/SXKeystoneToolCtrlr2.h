#pragma once
// The keystone tool: the user drags the four corners of a quadrilateral
// onto converging lines of the photo; Apply (a floating button over the
// view, or Return or Enter) tells them in image pixels at 100 % through
// keystoneApply, and the Transform pane makes them the photo's keystone as
// one undo step. The tool changes nothing itself.
//
// Corners not placed yet are shown at the photo's corners; the first drag
// gives every unplaced corner that place, so Apply always tells four real
// corners. Apply tells nothing while the corners do not make a convex
// quadrilateral (the "not set" value never leaves the tool). GUI thread
// only.

#include <QList>
#include <QPointF>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreViewOverlayTool.h"

class QMouseEvent;
class QShortcut;
class TessolButton;

using VXPointF = QPointF;

class SXKeystoneToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXKeystoneToolCtrlr2() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void ResetState() override;
    void OrderIn() override;
    void OrderOut() override;
    void SetEnabled(bool on) override;
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    bool SupportsZoom() const override { return false; }
    bool SupportsPan() const override { return false; }
    void UpdateCursor() override {}

    // Loads corners (the photo's keystone, image pixels at 100 %); corners
    // that make no keystone load as not placed.
    Q_INVOKABLE void setKeystonePoints(QPointF topLeft, QPointF topRight, QPointF bottomLeft,
                                       QPointF bottomRight);
    bool keystoneDefined() const { return mDefined; }
    VXCoreViewKeystoneLayer* keystoneLayer() const;
    TessolButton* applyButton() const { return mApply; }
    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);

signals:
    void keystoneApply(VXPointF topLeft, VXPointF topRight, VXPointF bottomLeft, VXPointF bottomRight);

public slots:
    void onApplyButtonClicked();

protected:
    ~SXKeystoneToolCtrlr2() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void updateBounds();
    void updateButton();
    void redraw();

    bool mDragging = false;
    bool mDefined = false;
    uint32_t mGripper = 0;
    TessolButton* mApply = nullptr;
    QList<QShortcut*> mShortcuts;
};
