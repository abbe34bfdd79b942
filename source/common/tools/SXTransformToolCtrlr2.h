#pragma once
// The transform tool ('P2tr', "Transform Tool"): moves, scales, turns and
// flips the document's target layer. A frame with eight grippers and a
// rotation handle follows the layer on the preview:
// - a drag inside the frame moves the layer;
// - a corner gripper scales it, keeping its proportions with Shift; an edge
//   gripper scales one side; the opposite corner or side stays put, or the
//   centre with Alt;
// - a drag outside the frame or on the rotation handle turns it about its
//   centre (Shift: 15 degree steps);
// - the arrow keys move it a pixel (Shift: ten), Return applies, Escape
//   cancels.
// The bar (SXTransformOptionsBar2) sets scale, rotation, width and height,
// flips and fills the canvas, and applies or cancels.
//
// The layer shows each change once the pointer is released (the frame
// follows the pointer during the drag); moves are kept in whole pixels
// after the release. Apply pushes one "Transform Layer" step for the whole
// session, none when nothing changed. Leaving the tool or a change of
// target layer applies what is pending for the layer it was on.
//
// GUI thread only.

#include "vx/effects/VXEffectsWarp.h"
#include <QPointF>
#include <QPointer>
#include <functional>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXLayerTransform.h"

class KMFUndoStack;
class QKeyEvent;
class QMouseEvent;
class SXTransformOptionsBar2;
class VXCoreStackLayer;
class VXCoreViewTransformLayer;

class SXTransformToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    SXTransformToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void OrderIn() override;
    void OrderOut() override;
    void UpdateCursor() override;
    bool NeedsCommit() const override { return true; }
    // The frame stays while the pointer is on the bar (Apply, the fields).
    bool ShouldHideOnLeave() const override { return false; }
    void setDocCtrlr(VXCoreStackDocCtrlr* controller) override;

    // The bar the palette shows with the tool (owned by the palette once
    // shown; made here).
    Q_INVOKABLE QWidget* optionsBarWidget();
    SXTransformOptionsBar2* transformBar() const;
    VXCoreViewTransformLayer* transformLayer() const;

    // Where Apply's step goes (not owned) and what re-renders the document
    // after a change.
    void setUndoStack(KMFUndoStack* stack);
    void setChangedCallback(std::function<void()> changed) { mChanged = std::move(changed); }

    // The layer worked on, its orientation before the session and now.
    VXCoreStackLayer* currentLayer() const { return mLayer; }
    const VXLayerTransform& sessionStart() const { return mStart; }
    const VXLayerTransform& current() const { return mCurrent; }
    bool hasPendingChange() const { return mLayer && mCurrent != mStart; }

    // ---- Changes (the bar's and the keys' road; each shows at once) ----
    // Uniform scale in percent (1 ... 1000).
    void setScalePercent(double percent);
    // Degrees clockwise, folded into -180 ... 180.
    void setRotation(double degrees);
    // The layer's size on the canvas in pixels; below one pixel is refused
    // (false, nothing changes).
    bool setSize(double width, double height);
    void flipHorizontal();
    void flipVertical();
    void moveBy(double dx, double dy);
    // Scales (proportionally) and centres the layer so that it covers the
    // whole canvas at its current rotation.
    void fill();
    // Pushes the session's step (none without a change); false when nothing
    // was pushed.
    Q_INVOKABLE bool apply();
    // Back to where the session started.
    Q_INVOKABLE void cancel();

    // The layer's unscaled size in pixels (0 x 0 without one).
    QSizeF layerSize() const;
    // Input as the layer gets it (tests call these directly).
    void onMouse(QMouseEvent* event);
    void onKey(QKeyEvent* event);

signals:
    void transformChanged();

protected:
    ~SXTransformToolCtrlr2() override;

private:
    void beginSession();
    void resync();
    void setCurrent(const VXLayerTransform& o, bool show);
    void showCurrent();
    void updateFrame();
    QPointF localToImage(const QPointF& local) const;
    // From the canvas at 100 % to the view's image: a document cropped as a
    // whole turns and cuts its canvas (the tool works on the canvas, where
    // the layer is placed); else the identity.
    VXEffectsHomography canvasToView() const;
    QPointF layerCentre(const VXLayerTransform& o) const;

    VXCoreStackLayer* mLayer = nullptr; // one reference
    VXLayerTransform mStart;
    VXLayerTransform mCurrent;
    VXLayerTransform mPressOrientation;
    int mGrip = -1;
    QPointF mPressImage;
    bool mPressed = false;
    QPointer<SXTransformOptionsBar2> mBar;
    QPointer<KMFUndoStack> mUndoStack;
    std::function<void()> mChanged;
};
