#pragma once
// The centering tool: a press on the photo and a drag place a centre (a
// radial blur's, a grey point), told as fractions of the photo's width and
// height: centerPointChanging at the press and each move, centerPointChanged
// at the release. Points off the photo are clamped to its edge; a press
// beside the photo reports nothing. The tool changes nothing itself.
// GUI thread only.

#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;

class SXCenteringToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXCenteringToolCtrlr2() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override { UpdateCursor(); }
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    void UpdateCursor() override;

    // A view point as fractions of the photo (clamped to 0 ... 1); false
    // without a view or a photo, or (when `onPhoto`) for a point beside it.
    bool photoFraction(const QPointF& local, bool onPhoto, QPointF* out) const;
    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);

signals:
    void centerPointChanging(float x, float y);
    void centerPointChanged(float x, float y);

protected:
    ~SXCenteringToolCtrlr2() override = default;

private:
    bool mPressed = false;
};
