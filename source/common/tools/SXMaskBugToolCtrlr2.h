#pragma once
// The mask-bug tool: a click on the photo places a gradient "bug" on the
// current adjustment's mask (a copy of the template bug, which the bar's
// presets shape), its handles reshape it, and the bar sets its shape,
// feather and opacity, adds one at the photo's centre, deletes the selected
// one or all of them, and limits the mask to the colour under the bug. At
// most six bugs a mask: a seventh is refused with the hub's
// warnOfMaxMaskBugs. Every finished change is one undo step on the module's
// undo stack ("Mask Bug"); a click that changes nothing is none.
//
// Presets: 1 "Vignette", 2 "StrongVignette", 3 "LinearTop", 4
// "LinearBottom", 5 "LinearLeft", 6 "LinearRight" (0 stands for a bug that
// matches none). The template starts as "LinearTop". Each is read from its
// file in category "FactoryPresets" of the common "MaskBug" folder, the
// user's copy before the one installed with the application; a missing
// file, or one whose bug is refused (logged), leaves the built-in bug.
//
// GUI thread only.

#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <array>
#include <functional>
#include <memory>

#include "SXToolCtrlr2.h"
#include "vx/framework/VXCoreViewOverlayMaskBug.h"
#include "vx/framework/VXPreviewBugModel.h"

class KMFUndoStack;
class SXMaskBugPresetFactory;
class VXPresetManager;
class QKeyEvent;
class QMouseEvent;
class VXCoreStackCmd;

// What the tool's option bar shows, as the tool keeps it in step.
class SXMaskBugBarHooks {
public:
    virtual ~SXMaskBugBarHooks() = default;
    virtual void refreshBugButtons() = 0;
    virtual void selectBugPresetByValue(int value) = 0;
    virtual void setOpacity(int value) = 0;
    virtual void setEdgeFeather(int value) = 0;
    virtual void setBugShape(uint32_t shape) = 0;
    // The colour-range controls: shown only for an adjustment, effect or
    // layer mask.
    virtual void setColorRangeShown(bool shown) = 0;
    virtual void setColorRangeMaskChecked(bool checked) = 0;
    virtual void setColorRangeMaskValue(int value) = 0;
};

class SXMaskBugToolCtrlr2 : public SXToolCtrlr2 {
    Q_OBJECT
public:
    static constexpr int kPresetCount = 6;
    SXMaskBugToolCtrlr2();

    VXResult Init(KMFCursorChanger* cursorChanger, KMFHost* host, VXCoreViewController* controller) override;
    void ResetState() override;
    void OrderIn() override;
    void OrderOut() override;
    void SetVisible(bool on) override;
    void UpdateCursor() override;
    // The bugs and their handles stay in view while the tool is current
    // (the pointer goes to the bar and back).
    bool ShouldShowOnEnter() const override { return false; }
    bool ShouldHideOnLeave() const override { return false; }
    QObject* UndoStack() const override;
    void setUndoStack(KMFUndoStack* stack);
    void setStackCtrlr(VXCoreStackCtrlr* controller) override;
    // Not owned; the palette gives the bar.
    void setBugBar(SXMaskBugBarHooks* bar) {
        mBar = bar;
        refreshOptionsBar();
    }

    // The factory presets' names (1 ... 6) and their bugs.
    static const char* presetName(int index);
    static void makePresetBug(int index, VXPreviewBugModelRef model);
    // The preset bug of that index as the tool holds it (null outside
    // 1 ... 6).
    VXPreviewBugModelRef presetBug(int index) const;
    // Reads preset `index` into its bug from the user's file, else (missing,
    // unreadable or refused) the installed one: 0, kVXErrFileNotFound when
    // neither reads, 1005 (logged) when the bug read is out of range or of
    // an unknown shape. Unless 0 the bug is left as it was.
    VXResult loadPresetFile(int index);

    // What the bar and the route call.
    Q_INVOKABLE int bugCount() const;
    Q_INVOKABLE void addBug();
    Q_INVOKABLE void deleteBug();
    Q_INVOKABLE void resetMask();
    Q_INVOKABLE void setNewBugPreset(int index);
    Q_INVOKABLE void setBugOpacityChanging(int value);
    Q_INVOKABLE void setBugOpacity(int value);
    Q_INVOKABLE void bugOpacityReleased();
    Q_INVOKABLE void setBugFeatherChanging(int value);
    Q_INVOKABLE void setBugFeather(int value);
    Q_INVOKABLE void bugFeatherReleased();
    Q_INVOKABLE void setBugShapeChanging(uint shape);
    Q_INVOKABLE void setBugShape(uint shape);
    Q_INVOKABLE void setColorRangeMaskEnabled(bool on);
    Q_INVOKABLE void setColorRangeMaskValueChanging(int value);
    Q_INVOKABLE void setColorRangeMaskValue(int value);
    Q_INVOKABLE void colorRangeMaskValueReleased();
    // Keeps the current bug (its place included) as the preset it matches,
    // in the user's folder: 0, 1005 when it matches none.
    Q_INVOKABLE int saveMatchingPreset();
    Q_INVOKABLE void stampPreset() { saveMatchingPreset(); }

    // The bug the edits reach: the selected one, else the template.
    VXPreviewBugModelRef currentBug() const;
    VXPreviewBugModelRef templateBug() const { return mTemplate; }
    uint shape() const;
    QPointF center() const; // (-1, -1) without a bug
    int opacity() const;    // whole percent
    int feather() const;
    Q_INVOKABLE int matchingPreset() const;
    Q_INVOKABLE void applyPreset(int index);
    // A new bug at a point relative to the photo (0 ... 1 each way).
    VXResult addBugAt(const QPointF& relative);
    // What the layer's callbacks run (tests call them directly).
    void onMouse(QMouseEvent* event);
    void onKey(QKeyEvent* event);
    VXCoreViewOverlayMaskBug* bugLayer() const;
    const VXBugHitRec& hitRecord() const { return mHit; }

signals:
    void bugCtrlrPresetChangedSignal(int index);
    void bugCtrlrAddBugSignal();
    void bugCtrlrDeleteBugSignal();
    void bugCtrlrResetMaskSignal();
    // For the hub: a seventh bug was refused; the Edit menu's undo entry
    // changed.
    void warnOfMaxMaskBugs();
    void updateEditMenu();

protected:
    ~SXMaskBugToolCtrlr2() override;

private:
    void refreshOptionsBar();
    void redraw(bool image);
    void pushBugCommand();
    void warnOfMaximum();
    void sampleColorAt(VXPreviewBugModelRef bug);
    bool openLiveEdit();
    void finishLiveEdit();
    void liveChange(const std::function<void(VXPreviewBugModelRef)>& change, bool final);
    QSizeF imageSize() const;

    VXPreviewBugModelRef mTemplate = nullptr;
    std::array<VXPreviewBugModelRef, kPresetCount + 1> mPresets{};
    std::unique_ptr<SXMaskBugPresetFactory> mPresetFactory;
    std::unique_ptr<VXPresetManager> mLoadManager;
    std::unique_ptr<VXPresetManager> mSaveManager;
    bool mDragging = false;
    QPointF mLast;
    VXBugHitRec mHit;
    QPointer<KMFUndoStack> mUndoStack;
    VXCoreStackCmd* mPendingTolerance = nullptr;
    SXMaskBugBarHooks* mBar = nullptr;
};
