#pragma once
// The option bars of the blur and chisel brushes (the cleanup brushes of a
// mask's edge): mode, size and amount. Each control goes to the tool, which
// stores it in the settings and refreshes the bar; the bar writes the
// tool's values back with signals blocked. Every slot does nothing unless
// the bar's tool is the palette's current one, so a bar never writes into a
// tool that is not current.
//
// GUI thread only.

#include <map>

#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class PCCleanupBrushOptionsBar : public TessolCleanupToolsOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCCleanupBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr, int32_t toolIndex,
                             std::map<int, TessolBrushMode> modes);
    ~PCCleanupBrushOptionsBar() override;

    void orderIn() override {}
    void orderOut() override { mLinks.cutEmitter(this); }
    void leaveModule() override {
        mLinks.leaveModule(this);
        mTool = nullptr;
    }
    void setToolCtrlr(KMFToolCtrlrBase* tool) { mTool = tool; }
    KMFToolCtrlrBase* toolCtrlr() const { return mTool; }
    int32_t toolIndex() const { return mToolIndex; }
    // The combo index a mode shows at (0 for a mode the map lacks) and the
    // mode of an index ('pOUT' beyond the map).
    int indexForMode(TessolBrushMode mode) const;
    TessolBrushMode modeForIndex(int index) const;

public slots:
    void onModeComboChanged(int index);
    void onBrushSizeSliderChanged(int value);
    void onAmountSliderChanged(int value);
    void updateMode(TessolBrushMode mode);
    void updateBrushSizeSlider(int value);
    void updateAmountSlider(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool current() const;

    KMFToolCtrlrBase* mTool;
    PCBarLinks mLinks;
    int32_t mToolIndex;
    std::map<int, TessolBrushMode> mModes;
};

class PCBlurBrushOptionsBar : public PCCleanupBrushOptionsBar {
    Q_OBJECT
public:
    explicit PCBlurBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr = nullptr);
};

class PCChiselBrushOptionsBar : public PCCleanupBrushOptionsBar {
    Q_OBJECT
public:
    explicit PCChiselBrushOptionsBar(KMFToolCtrlrBase* tool, IVXModuleCtrlr* moduleCtrlr = nullptr);
};
