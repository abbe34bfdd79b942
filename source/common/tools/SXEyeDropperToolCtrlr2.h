#pragma once
// The eye dropper: while the button is held over the photo it tells the
// colour under the pointer (colorSelectedChanging at the press and each
// move) and once more at the release (colorSelected, the last colour
// read). The colour is the mean of the 3 x 3 pixels around the pointer,
// cut to the photo, read from the edited pixels the view holds (never a
// mask display laid over them). The plain dropper ('P2ey') tells the
// colours as the screen shows them (the view's pixels, in the screen's
// profile); the composite one ('P2ec') tells the working values (those
// pixels taken back to the stack's working profile). A press beside
// the photo reads nothing; its release tells the colour read before. The
// tool changes nothing itself. GUI thread only.

#include <QColor>
#include <QImage>
#include <QPointF>

#include "SXToolCtrlr2.h"
#include "vx/imaging/VXColorProfile.h"

class QMouseEvent;

using VXColor = QColor;

class SXEyeDropperToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    explicit SXEyeDropperToolCtrlr2(bool composite = false) : mComposite(composite) {}

    // The mean colour of the 3 x 3 pixels of `image` around the point (in
    // the image's own pixels), cut to the image; false when nothing is left.
    // With both profiles each pixel is converted from `from` to `to` before
    // the mean (false when the conversion fails).
    static bool averageColor(const QImage& image, const QPoint& at, QColor* out,
                             VXColorProfileRef from = nullptr, VXColorProfileRef to = nullptr);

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
    bool sample(const QPointF& local, QColor* out) const {
        return sampleView(viewController(), local, out, mComposite);
    }
    // The same reading for any tool over a view (the text tool's background
    // dropper).
    // `workingValues`: the working profile's values instead of the screen's.
    static bool sampleView(VXCoreViewController* controller, const QPointF& local, QColor* out,
                           bool workingValues = false);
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
