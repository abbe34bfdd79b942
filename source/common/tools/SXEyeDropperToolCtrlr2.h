#pragma once
// The eye dropper: while the button is held over the photo it tells the
// colour under the pointer (colorSelectedChanging at the press and each
// move) and once more at the release (colorSelected, the last colour
// read). The colour is the mean of the 3 x 3 pixels around the pointer,
// cut to the photo, read from the edited pixels the view holds (never a
// mask display laid over them): the stack's working colours as the view
// shows them, in the screen's profile. The composite dropper ('P2ec') and
// the plain one ('P2ey') read the same pixels, because what they feed (the
// local adjustment's paint colour, the text colour) is read as sRGB and
// takes it back to the working colours itself: a working value there
// would paint another colour than the one picked. A press beside
// the photo reads nothing; its release tells the colour read before. The
// tool changes nothing itself. GUI thread only.

#include <QColor>
#include <QImage>
#include <QPointF>

#include "SXToolCtrlr2.h"

class QMouseEvent;

using VXColor = QColor;

class SXEyeDropperToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    explicit SXEyeDropperToolCtrlr2(bool composite = false) : mComposite(composite) {}

    // The mean colour of the 3 x 3 pixels of `image` around the point (in
    // the image's own pixels), cut to the image; false when nothing is left.
    static bool averageColor(const QImage& image, const QPoint& at, QColor* out);

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override { UpdateCursor(); }
    void SetVisible(bool on) override;
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    bool SupportsZoom() const override { return false; }
    bool SupportsPan() const override { return false; }
    void UpdateCursor() override;

    bool composite() const { return mComposite; }
    QColor sampledColor() const { return mColor; }
    // Reads the colour at a local point of the view (false beside the
    // photo or without one).
    bool sample(const QPointF& local, QColor* out) const { return sampleView(viewController(), local, out); }
    // The same reading for any tool over a view (the text tool's background
    // dropper).
    static bool sampleView(VXCoreViewController* controller, const QPointF& local, QColor* out);
    // What the layer's mouse callback runs (tests call it directly).
    void onMouse(QMouseEvent* event);

signals:
    void colorSelectedChanging(VXColor color);
    void colorSelected(VXColor color);

protected:
    ~SXEyeDropperToolCtrlr2() override = default;

private:
    bool mComposite = false;
    bool mPressed = false;
    QColor mColor = QColor(0, 0, 0);
};
