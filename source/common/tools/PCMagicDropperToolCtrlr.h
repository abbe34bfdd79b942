#pragma once
// The magic dropper: the colour panes' targeted adjustment. A press on the
// photo finds which hue range dominates the 3 x 3 pixels under the pointer
// (six ranges for the black-and-white pane, nine with `tuneColors` for the
// colour-adjustment pane); a horizontal drag then reports the pointer and an
// anchor, in image pixels at 100 %, that moves to the pointer whenever the
// drag turns, so a pane raises or lowers that range's value as one change.
// A colour too grey to classify is refused with dropperOutOfRangeSignal()
// and no drag reports follow; the release always reports the range (-1
// after a refused press). The tool changes nothing itself. GUI thread only.

#include <QCursor>
#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;

class PCMagicDropperToolCtrlr : public SXToolCtrlr2 {
    Q_OBJECT
    Q_PROPERTY(bool tuneColors READ tuneColors WRITE setTuneColors)
public:
    // The press cursor's image (hot spot at its top left).
    static constexpr const char* kPressCursor = ":/VXWidgets/Cursors/TOBMouseOverCursor.png";
    // The least share of the largest range that counts as a colour.
    static constexpr float kMinimumShare = 0.01f;

    PCMagicDropperToolCtrlr() = default;

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    void UpdateCursor() override;

    bool tuneColors() const { return mTuneColors; }
    void setTuneColors(bool on) { mTuneColors = on; }
    int component() const { return mComponent; }
    bool pressed() const { return mPressed; }
    bool movingRight() const { return mMovingRight; }
    QPointF anchorPoint() const { return mAnchor; }
    QPointF currentPoint() const { return mCurrent; }
    // Back to no range, not pressed, the points at the origin.
    void reset();

    // The dominant range at an image point at 100 % (-1: none); false
    // (nothing decided) without a stack, off the photo or when the pixels
    // cannot be read.
    bool sampleAt(const QPointF& imagePoint, int* component) const;

    // What the layer's mouse callback runs (tests call these directly):
    // `at` in image pixels at 100 %.
    void onMouse(QMouseEvent* event);
    void press(const QPointF& at);
    void move(const QPointF& at);
    void release();

signals:
    void dropperOutOfRangeSignal();
    void colorResponseChangingSignal(QPointF current, int component, QPointF anchor);
    void colorResponseChangedSignal(int component);

protected:
    ~PCMagicDropperToolCtrlr() override = default;

private:
    QPointF toImage(const QPointF& local) const;

    QPointF mCurrent, mAnchor, mPrevious;
    bool mMovingRight = false;
    int mComponent = -1;
    QCursor mPressCursor;
    bool mPressed = false;
    bool mTuneColors = false;
};
