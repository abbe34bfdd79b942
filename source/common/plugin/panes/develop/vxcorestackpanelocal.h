#pragma once
// Private: what the local-adjustment panes (the oldest kind, the previous
// generation and the current one) share beside their forms: painting with
// a colour through VXLocalAdjustmentPaint, its slots, and a rebind and a
// refresh that take the paint controls along. Each pane builds its own form
// and hands its paint widgets to startPaint().
//
// GUI thread only.

#include <memory>

#include "vxcorestackpane.h"
#include "vxlocaladjustmentpaint.h"

class QColor;
class VXCoreStackBundleLocalAdjustment;

class VXCoreStackPaneLocal : public VXCoreStackPane {
    Q_OBJECT
public:
    explicit VXCoreStackPaneLocal(QWidget* parent = nullptr);

    VXResult rebind(const VXCoreStackPaneBindInfo& info) override;
    VXResult updateFromBundle() override;
    // The bound bundle as a local adjustment (null for another class).
    VXCoreStackBundleLocalAdjustment* paintBundle() const;

public slots:
    void onPaintModeComboBoxChanged(int index);
    void onPaintColorDropperClicked(bool checked);
    void onPaintColorDropperChanging(const QColor& color);
    void onPaintColorDropperChanged(const QColor& color);
    void onPaintColorDropperClear();

protected:
    ~VXCoreStackPaneLocal() override;
    // The paint controls of the pane's form: the colour button, the switch,
    // the mode and the dropper are wired to this pane's slots; the sliders
    // are the amounts that painting in solid paint disables.
    void startPaint(const VXLocalAdjustmentPaint::Widgets& widgets);
    // The bound bundle paints when it is of `bundleClass`.
    void takePaintBundle(const char* bundleClass);
    void applyPaintColorLive(const QColor& color);
    void commitPaintColor(const QColor& color);
    void showPaintColor(const QColor& color);
    void updatePaintControlsEnabled();
    void onPaintColorCheckBoxStateChanged(int state);

private:
    VXLocalAdjustmentPaint::Widgets mPaintWidgets;
    std::unique_ptr<VXLocalAdjustmentPaint> mPaint;
};
