#pragma once
// The pan tool ('P2pa') drags the view by the pointer's movement in device
// pixels; the tool manager also makes it current while the space bar is
// held over a tool that supports panning. It changes nothing in the
// document.

#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;

class SXPanToolCtrlr2 : public SXLayerTool<KMFPanToolCtrlr> {
    Q_OBJECT
public:
    SXPanToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    bool NeedsCommit() const override { return false; }
    bool DrawsOwnPointer() const override { return false; }
    void UpdateCursor() override;

public slots:
    void PanAmountChangedSlot(QPointF amount);

protected:
    ~SXPanToolCtrlr2() override;

private:
    void onMouse(QMouseEvent* event);

    bool mPressed = false;
    QPointF mCurrent;
    QPointF mPrevious;
};
