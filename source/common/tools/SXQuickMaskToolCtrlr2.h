#pragma once
// The quick mask tool ('PTq2', "Quick Mask Tool"): a mask for the current
// adjustment from rough strokes. Strokes in the paint-in mode are Keep
// strokes (green), the others Drop strokes (red); Alt swaps the mode while
// held. Apply builds a mask from every stroke so far by graph-cut
// segmentation of the photo at a reduced scale (VXEffectsQuickMask, on a
// worker thread: "Building AI Mask"), with the mask before as the probable
// answer; the mask shows as a tint (green kept, red dropped) at the
// overlay opacity, drawn by the quick-mask overlay bundle the tool puts in
// the target layer's quick-mask group while it is current (so only the
// view's renders show it); the strokes since the last Apply are drawn over
// the view. More strokes and another Apply improve it.
//
// While the tool is current its strokes, applies and resets are steps of
// its own undo stack (the module's undo stack is handed it); redo runs no
// worker. Done, or leaving the tool, writes the mask, its edge refined by
// a guided filter when "Refine Edge" is on ("Refining AI Mask"), into the
// adjustment's mask as one step of the module ("AI Quick Mask"); nothing
// without a mask, and the adjustment's mask stays as it was. Done then
// hands over to the Refine Brush.
//
// A floating panel over the photo (TessolQuickMaskHUD) says how to use the
// tool and has Apply and Done; "Show HUD" in the bar, or the panel's own
// "Don't show again", hides it ("QuickMaskShowHUD"), and it comes back
// where the user left it ("QuickMaskHUDPosition").
//
// GUI thread only; the worker reads only copies handed to it.

#include <QImage>
#include <QPointer>
#include <QSize>
#include <functional>
#include <memory>
#include <vector>

#include "SXBrushToolCtrlr2.h"
#include "vx/framework/VXCoreStackBundleQuickMaskOverlay.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/widgets/TessolQuickMaskHUD.h"

class KMFUndoStack;

class SXQuickMaskToolCtrlr2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    using Stroke = std::vector<VXEffectsBrushDab>; // image pixels at 100 %
    struct State {
        std::vector<Stroke> keep, drop;               // strokes since the last apply
        std::vector<Stroke> appliedKeep, appliedDrop; // strokes in the mask
        std::shared_ptr<const std::vector<uint8_t>> mask;
        bool operator==(const State& o) const;
    };

    SXQuickMaskToolCtrlr2();

    void OrderIn() override;
    void OrderOut() override;
    // The strokes' and the mask's tint stay while the pointer is off the
    // view (over the bar or the HUD); only the brush outline goes.
    bool ShouldHideOnLeave() const override { return false; }

    // The bar's and the panel's interface.
    Q_INVOKABLE void apply();
    Q_INVOKABLE void reset();
    Q_INVOKABLE void done();
    Q_INVOKABLE bool canApply() const;
    Q_INVOKABLE bool canReset() const;
    Q_INVOKABLE bool canDone() const;
    Q_INVOKABLE void setBrushMode(uint code) { setModeByCode(code); }
    Q_INVOKABLE uint brushMode() const { return modeCode(); }
    Q_INVOKABLE bool refineEdge() const;
    Q_INVOKABLE void setRefineEdge(bool on);
    Q_INVOKABLE bool showHUD() const;
    Q_INVOKABLE void setShowHUD(bool on);
    Q_INVOKABLE float overlayOpacity() const;
    Q_INVOKABLE void setOverlayOpacity(float opacity);

    // Where the tool's steps go while it is current (the module's undo
    // stack is given `local`, then null again); what re-renders the
    // document; what selects the Refine Brush.
    void setLocalUndoCallback(std::function<void(KMFUndoStack*)> cb) { mLocalUndoCallback = std::move(cb); }
    void setChangedCallback(std::function<void()> changed) { mChanged = std::move(changed); }
    void setFinishCallback(std::function<void()> finish) { mFinish = std::move(finish); }

    const State& state() const { return mState; }
    bool busy() const { return mBusy; }
    bool hasMask() const { return mState.mask != nullptr; }
    QSize maskSize() const { return mMaskSize; }
    float maskScale() const { return mScale; }
    KMFUndoStack* localUndo() const { return mLocalUndo.get(); }
    // The floating panel (made at the first activation; null before).
    TessolQuickMaskHUD* hud() const { return mHud; }
    // The overlay bundle while the tool is current (borrowed; null
    // otherwise), and whether it shows a mask.
    VXCoreStackBundleQuickMaskOverlay* overlayBundle() const { return mOverlay.get(); }
    bool overlayShowsMask() const { return mOverlay.get() && mOverlay.get()->hasMask(); }
    // The last build's or refine's code (0 success).
    VXResult lastResult() const { return mLastResult; }
    // Writes the mask into the target adjustment's mask (see above); false
    // when nothing was written.
    bool commit();

    // Called by the local steps.
    void setState(const State& state);

protected:
    ~SXQuickMaskToolCtrlr2() override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void tabletPress(QTabletEvent* event) override;
    void tabletMove(QTabletEvent* event) override;
    void tabletRelease(QTabletEvent* event) override;
    void updateOptionsBarMode() override;

private:
    bool keepMode() const;
    void beginQuickStroke(const QPointF& local);
    void extendQuickStroke(const QPointF& local);
    void endQuickStroke();
    void dabAt(const QPointF& image);
    // Kinds as PCUndoCmdQuickMask has them.
    void pushStep(int32_t kind, const State& before, const State& after, const QString& text);
    bool sizeUp();
    void rebuildUnderlay();
    // The overlay bundle in the target layer's quick-mask group, with the
    // keep and drop colours at the overlay opacity; taken away again.
    void makeOverlay();
    void removeOverlay();
    // Hands the overlay the current mask when it changed; true when the
    // document must render again.
    bool loadOverlayMask();
    void paintDabIntoUnderlay(const VXEffectsBrushDab& dab, bool keep);
    void refresh();
    // The panel shown while the tool is current and "Show HUD" is on, its
    // buttons as the bar's.
    void updateHUD();
    std::vector<uint8_t> rasterise(const std::vector<Stroke>& a, const std::vector<Stroke>& b) const;
    // Runs `job` on a worker thread and waits for it (the GUI keeps
    // painting); its code comes back.
    VXResult runOnWorker(const std::function<VXResult()>& job);

    State mState;
    bool mStroking = false;
    bool mStrokeKeep = false;
    Stroke mCurrent;
    QPointF mLast;
    double mCarry = 0;
    bool mBusy = false;
    VXResult mLastResult = 0;
    // The photo at the build's scale (16-bit RGB), kept for the next build.
    std::vector<uint16_t> mPixels;
    QSize mMaskSize;
    QSizeF mImageSize;
    float mScale = 1.0f;
    std::unique_ptr<KMFUndoStack> mLocalUndo;
    QPointer<KMFUndoStack> mModuleUndo;
    std::function<void(KMFUndoStack*)> mLocalUndoCallback;
    std::function<void()> mChanged;
    std::function<void()> mFinish;
    QPointer<TessolQuickMaskHUD> mHud;
    bool mActive = false;
    QMetaObject::Connection mLeaveConnection;
    VXHandle<VXCoreStackBundleQuickMaskOverlay*, VXCoreRelease<VXCoreStackBundleQuickMaskOverlay>> mOverlay;
    // The stack holding the overlay (retained while it does).
    VXHandle<VXCoreStackCtrlr*, VXCoreRelease<VXCoreStackCtrlr>> mOverlayStack;
    // The mask the overlay was last given.
    std::shared_ptr<const std::vector<uint8_t>> mOverlayMask;
    VXVec4F mKeepColor, mDropColor;
};
