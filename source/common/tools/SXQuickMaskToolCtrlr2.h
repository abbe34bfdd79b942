#pragma once
// The quick mask tool ('PTq2', "Quick Mask Tool"): a mask for the current
// adjustment from rough strokes. Strokes in the paint-in mode are Keep
// strokes (green), the others Drop strokes (red); Alt swaps the mode while
// held. Apply builds a mask from every stroke so far by graph-cut
// segmentation of the photo at a reduced scale (VXEffectsQuickMask, on a
// worker thread: "Building AI Mask"), with the mask before as the probable
// answer; the mask shows as a tint (green kept, red dropped) at the
// overlay opacity. The tool's working bundles in the target layer's
// quick-mask group draw both while it is current, in the view's renders
// only: the Keep and Drop bundles (VXCoreStackBundleQuickMaskColor) hold the
// strokes since the last Apply in their masks' brush masks and show them in
// green and red, the overlay bundle shows the mask. The group is taken away
// when the tool ends and is never part of the saved settings. More strokes
// and another Apply improve it.
//
// While the tool is current its strokes, applies and resets are steps of
// its own undo stack (the module's undo stack is handed it); redo runs no
// worker. While it is current the adjustment's own mask is set aside (its
// step is opened at the activation with the mask before): the adjustment
// shows unmasked under the tint, and its settings (a save meanwhile) keep
// the mask. Done, or leaving the tool, writes the
// mask, its edge refined by a guided filter when "Refine Edge" is on
// ("Refining AI Mask"), into the adjustment's mask with the Keep and Drop
// strokes it was built from and the refine flag
// (VXCoreStackMaskBundleColor), as that one step of the module ("AI Quick
// Mask"); without a mask nothing is pushed and the mask set aside comes
// back as it was. Done then hands over to the Refine Brush.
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
#include "vx/framework/VXCoreFilterBrushMask.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/widgets/TessolQuickMaskHUD.h"

class KMFUndoStack;
class PCUndoCmdQuickMask;
class VXCoreStackCmdBundleChange;

class SXQuickMaskToolCtrlr2 : public SXBrushToolCtrlr2 {
    Q_OBJECT
public:
    // Counted strokes (a brush mask filter); null: none.
    using Strokes = VXHandle<VXCoreFilterBrushMask*, VXCoreRelease<VXCoreFilterBrushMask>>;
    // The mask over the photo at the build's scale (maskSize), 0 dropped ...
    // 255 kept; null: none.
    using Mask = std::shared_ptr<const std::vector<uint8_t>>;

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

    // The Keep or Drop bundle's strokes since the last apply (a new copy,
    // null when none) and their number; the strokes in the current mask.
    Strokes strokes(bool keep) const;
    int32_t strokeCount(bool keep) const;
    const Strokes& appliedStrokes(bool keep) const { return keep ? mAppliedKeep : mAppliedDrop; }
    int32_t appliedStrokeCount(bool keep) const;
    const Mask& mask() const { return mMask; }
    bool busy() const { return mBusy; }
    bool hasMask() const { return mMask != nullptr; }
    QSize maskSize() const { return mMaskSize; }
    float maskScale() const { return mScale; }
    KMFUndoStack* localUndo() const { return mLocalUndo.get(); }
    // The floating panel (made at the first activation; null before).
    TessolQuickMaskHUD* hud() const { return mHud; }
    // The working bundles while the tool is current (borrowed; null
    // otherwise), and whether the overlay shows a mask.
    VXCoreStackBundleQuickMaskColor* keepBundle() const { return mKeepBundle.get(); }
    VXCoreStackBundleQuickMaskColor* dropBundle() const { return mDropBundle.get(); }
    VXCoreStackBundleQuickMaskOverlay* overlayBundle() const { return mOverlay.get(); }
    bool overlayShowsMask() const { return mOverlay.get() && mOverlay.get()->hasMask(); }
    // The working colours (working space, alpha 1).
    VXVec4F keepColor() const { return mKeepColor; }
    VXVec4F dropColor() const { return mDropColor; }
    // The last build's or refine's code (0 success).
    VXResult lastResult() const { return mLastResult; }
    // Writes the mask into the target adjustment's mask (see above); false
    // when nothing was written.
    bool commit();
    // The adjustment's step while its mask is set aside (null: none, as
    // without a target adjustment).
    const VXCoreStackCmdBundleChange* maskChange() const { return mMaskChange.get(); }

    // Called by the local steps (PCUndoCmdQuickMask): the mask and the
    // strokes in it, the working bundles emptied; or the working bundles'
    // strokes and the mask.
    void setAppliedState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop, const Mask& mask);
    void setStrokeState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop, const Mask& mask);

protected:
    ~SXQuickMaskToolCtrlr2() override;
    void mousePress(QMouseEvent* event) override;
    void mouseMove(QMouseEvent* event) override;
    void mouseRelease(QMouseEvent* event) override;
    void tabletPress(QTabletEvent* event) override;
    void tabletMove(QTabletEvent* event) override;
    void tabletRelease(QTabletEvent* event) override;
    void updateOptionsBarMode() override;
    // Its strokes go into the working bundles.
    bool paintsTargetMask() const override { return false; }

private:
    bool keepMode() const;
    VXCoreStackBundleQuickMaskColor* activeBundle() const;
    void beginQuickStroke(const QPointF& local, Qt::KeyboardModifiers modifiers);
    void extendQuickStroke(const QPointF& local);
    void endQuickStroke();
    void dabAt(const QPointF& image);
    bool sizeUp();
    // The Keep, Drop and overlay bundles appended to the target layer's
    // quick-mask group, in the working colours; taken away again.
    void makeWorkingBundles();
    void removeWorkingBundles();
    // Gives a working bundle `strokes` (null: none).
    void setBundleStrokes(VXCoreStackBundleQuickMaskColor* bundle, VXCoreFilterBrushMask* strokes);
    // Opens the adjustment's step and sets its mask aside, once; the mask
    // set aside put back and the step dropped (nothing committed).
    void prepareMaskChange();
    void restoreMask();
    // setAppliedState without opening a step.
    void applyState(VXCoreFilterBrushMask* keep, VXCoreFilterBrushMask* drop, const Mask& mask);
    // Hands the overlay the current mask when it changed.
    void loadOverlayMask();
    void refresh();
    // Asks for a new render of the document.
    void changed();
    // The panel shown while the tool is current and "Show HUD" is on, its
    // buttons as the bar's.
    void updateHUD();
    std::vector<uint8_t> rasterise(const VXCoreFilterBrushMask* strokes) const;
    // Runs `job` on a worker thread and waits for it (the GUI keeps
    // painting); its code comes back.
    VXResult runOnWorker(const std::function<VXResult()>& job);

    bool mStroking = false;
    VXCoreStackMaskStroke mQuickStroke;
    // The stroke's step, filled between press and release.
    std::unique_ptr<PCUndoCmdQuickMask> mPendingStroke;
    Qt::KeyboardModifiers mQuickModifiers;
    QPointF mLast;
    double mCarry = 0;
    bool mBusy = false;
    VXResult mLastResult = 0;
    Strokes mAppliedKeep, mAppliedDrop;
    Mask mMask;
    // The photo at the build's scale (16-bit RGB), kept for the next build.
    std::vector<uint16_t> mPixels;
    QSize mMaskSize;
    QSizeF mImageSize;
    float mScale = 1.0f;
    std::unique_ptr<VXCoreStackCmdBundleChange> mMaskChange;
    std::unique_ptr<KMFUndoStack> mLocalUndo;
    QPointer<KMFUndoStack> mModuleUndo;
    std::function<void(KMFUndoStack*)> mLocalUndoCallback;
    std::function<void()> mChanged;
    std::function<void()> mFinish;
    QPointer<TessolQuickMaskHUD> mHud;
    bool mActive = false;
    QMetaObject::Connection mLeaveConnection;
    VXHandle<VXCoreStackBundleQuickMaskColor*, VXCoreRelease<VXCoreStackBundleQuickMaskColor>> mKeepBundle,
        mDropBundle;
    VXHandle<VXCoreStackBundleQuickMaskOverlay*, VXCoreRelease<VXCoreStackBundleQuickMaskOverlay>> mOverlay;
    // The stack holding the working bundles (retained while it does).
    VXHandle<VXCoreStackCtrlr*, VXCoreRelease<VXCoreStackCtrlr>> mLayerStack;
    // The mask the overlay was last given.
    Mask mOverlayMask;
    VXVec4F mKeepColor, mDropColor;
};
