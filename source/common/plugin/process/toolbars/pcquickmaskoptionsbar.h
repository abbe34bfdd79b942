#pragma once
// The option bars of the quick-mask tool (index 5) and the refine brush
// (index 6): the brush size and size-pressure switch the palette keeps per
// tool, and the brush mode the tool keeps; the quick-mask bar also drives
// the tool's reset, apply and done and its display options. Both reach
// their tool through the palette each time. Neither writes a pressure
// switch at construction: each tool's own saved switch is read by the
// palette once the bar exists.
//
// GUI thread only.

#include "SXToolCtrlr2.h"
#include "pctooloptionsbar.h"
#include "vx/widgets/TessolToolOptionsBars.h"

class PCQuickMaskOptionsBar : public TessolQuickMaskOptionsBar2, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCQuickMaskOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCQuickMaskOptionsBar() override;
    void updateControls() override;
    void setupBrushSizes() override;

public slots:
    void onBrushModeChanged(TessolBrushMode mode);
    void onRefineEdgeStateChanged(int state);
    void onBrushSizeChanged(int value);
    void onBrushSizeWacomStateChanged(int state);
    void onReset();
    void onApply();
    void onDone();
    void onOverlayOpacityChanging(int value);
    void onOverlayOpacityChanged(int value);
    void updateBrushSize();
    void updateBrushMode();
    void updateWacomStates();
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override { mLinks.leaveModule(this); }
    void showHUDStateChanged(int state);

protected:
    void showEvent(QShowEvent* event) override;

private:
    KMFToolCtrlrBase* tool() const;
    PCBarLinks mLinks;
};

class PCRefineBrushOptionsBar : public TessolRefineBrushOptionsBar, public SXToolOptionsBarHooks {
    Q_OBJECT
public:
    PCRefineBrushOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCRefineBrushOptionsBar() override;
    void updateControls() override;
    void setupBrushSizes() override;

public slots:
    void onBrushModeChanged(TessolBrushMode mode);
    void onBrushSizeChanged(int value);
    void onBrushSizeWacomStateChanged(int state);
    void updateBrushSize();
    void updateBrushMode();
    void updateWacomStates();
    void orderIn() override;
    void orderOut() override;
    void leaveModule() override { mLinks.leaveModule(this); }

protected:
    void showEvent(QShowEvent* event) override;

private:
    KMFToolCtrlrBase* tool() const;
    PCBarLinks mLinks;
};
