#pragma once
// The mask-bug tool's option bar (index 4): seven bug presets (travelling
// as their user data 0 ... 6, not as combo indices), the selected bug's
// shape, opacity and edge feather, a colour-range mask with its value, add
// and delete (at most six bugs), reset and the stamp preset. Every control
// goes to the tool; the tool writes its state back through the setters.
// Without a tool every forwarding slot does nothing.
//
// GUI thread only.

#include "SXMaskBugToolCtrlr2.h"
#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/moduleframework/KMFMaskBugOptionsBar.h"

class PCMaskBugOptionsBar : public KMFMaskBugOptionsBar,
                            public SXToolOptionsBarHooks,
                            public SXMaskBugBarHooks {
    Q_OBJECT
public:
    static constexpr int kMaximumBugs = 6;
    PCMaskBugOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCMaskBugOptionsBar() override;

    void orderIn() override {}
    void orderOut() override { mLinks.cutEmitter(this); }
    void leaveModule() override {
        mLinks.leaveModule(this);
        mTool = nullptr;
    }
    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    void setEdgeFeather(int value) override { setEdgeFeatherAndBlockSignals(value); }
    void setOpacity(int value) override { setOpacityAndBlockSignals(value); }
    void selectBugPresetByValue(int value) override;
    void setBugShape(TessolBugShape shape) override;
    void refreshBugButtons() override;
    void setColorRangeShown(bool shown) override;
    void setColorRangeMaskChecked(bool checked) override { setColorRangeMaskCheckedAndBlockSignals(checked); }
    void setColorRangeMaskValue(int value) override { setColorRangeMaskValueAndBlockSignals(value); }

public slots:
    void onBugPresetChanged(int index);
    void stampBugPresetClickedSlot();
    void onOpacitySliderChanging(int value);
    void onOpacitySliderChanged(int value);
    void onOpacitySliderReleased();
    void onFeatherSliderChanging(int value);
    void onFeatherSliderChanged(int value);
    void onFeatherSliderReleased();
    void onBugShapePopupChanging(TessolBugShape shape);
    void onBugShapePopupChanged(TessolBugShape shape);
    void onResetMaskClickedSlot();
    void onAddBug();
    void onDeleteBug();
    void colorRangeMaskEnabledChangedSlot(int state);
    void colorRangeMaskValueChangingSlot(int value);
    void colorRangeMaskValueChangedSlot(int value);
    void colorRangeMaskValuerReleasedSlot();

protected:
    void showEvent(QShowEvent* event) override;

private:
    PCBarLinks mLinks;
    KMFToolCtrlrBase* mTool = nullptr;
};
