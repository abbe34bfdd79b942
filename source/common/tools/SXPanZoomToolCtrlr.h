#pragma once
// The pan-zoom tool ('PTpz'), the palette's zoom tool: a click zooms to
// 100 % on the clicked point, a click at 100 % or more returns to fit, a
// drag pans; the space bar toggles between fit and 100 %, and holding it
// shows the other magnification only while it is held. It changes nothing
// in the document. The plain pan tool is SXPanToolCtrlr2.

#include <QPointF>

#include "SXPanToolCtrlr2.h"

class QKeyEvent;
class QMouseEvent;

// What the pan-and-zoom options bar offers the tool: it shows the view's
// magnification.
class SXZoomDisplay {
public:
    virtual ~SXZoomDisplay() = default;
    virtual void refreshZoom() = 0;
};

class SXPanZoomToolCtrlr : public SXLayerTool<KMFPanZoomToolCtrlr> {
    Q_OBJECT
public:
    enum Mode : int32_t { kModeFit = 0, kModeBelow100 = 1, kModeAtLeast100 = 2, kModeDragging = 3 };

    SXPanZoomToolCtrlr();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    // The layer's, then the mode follows the view and the cursor the mode.
    void SetEnabled(bool on) override;
    // The tool handles the space bar itself.
    bool SupportsPan() const override { return false; }
    bool NeedsCommit() const override { return false; }
    bool DrawsOwnPointer() const override { return false; }
    void UpdateCursor() override;

    void zoomIn() override;
    void zoomOut() override;
    void zoomToMag(float mag) override;
    void setViewCenter(const QPointF& pointRI) override;
    QPointF viewCenter() const override;
    void setMode(int32_t mode) override { mMode = mode; }
    void zoomToMagPoint(float mag, const QPointF& pointRI) override;

    int32_t mode() const { return mMode; }
    // Not owned; the palette sets it.
    void setOptionsBar(SXZoomDisplay* bar) { mOptionsBar = bar; }
    // The palette's zoom button was double-clicked: 100 %, or fit when at
    // 100 % already.
    void toggleActualSize();

signals:
    // did...: zoomIn and zoomOut have run; a zoom the tool started reached
    // its magnification (fit as the fit magnification); a click or space-bar
    // zoom of the user's is over.
    void willZoomInSignal();
    void willZoomOutSignal();
    void willZoomToMagSignal(float mag);
    void didZoomInSignal();
    void didZoomOutSignal();
    void didZoomToMagSignal(float mag);
    void userZoomDidEndSignal();

public slots:
    // Pans by a distance in pixels (the tool manager's wheel panning).
    void PanAmountChangedSlot(QPointF amount);
    void ResizeEventSlot(QResizeEvent*) {}
    void zoomMagChangedSlot(float mag);

protected:
    ~SXPanZoomToolCtrlr() override;

private:
    void updateMode();
    bool isZoomTarget(const QPointF& local) const;
    void toggle();
    void onMouse(QMouseEvent* event);
    void onKey(QKeyEvent* event);
    // A zoom the tool starts: the view is asked, and didZoomToMagSignal
    // follows once its magnification is there.
    void startZoom(float mag, const QPointF* pointRI);
    void reportZoomIfReached();

    int32_t mMode = kModeFit;
    // The magnification a started zoom is heading for; negative: none.
    float mZoomTarget = -1.0f;
    bool mPressed = false;
    bool mDragged = false;
    QPointF mPressPoint;
    bool mSpaceHeld = false;
    QString mLayerName;
    SXZoomDisplay* mOptionsBar = nullptr;
};
