#pragma once
// The pan-and-zoom tool's option bar: a zoom slider with the magnification
// in percent and a zoom-stop choice (fit, 100 %, 50 %, 25 %, actual
// pixels), kept in step with the view. Every operation needs a module
// controller with an open document; without one it does nothing.

#include <QString>

#include "SXEmitter.h"
#include "SXPanZoomToolCtrlr.h"
#include "pctooloptionsbar.h"

class QComboBox;
class QSlider;

class PCPanAndZoomOptionsBar : public PCToolOptionsBar, public SXZoomDisplay {
    Q_OBJECT
public:
    // The zoom slider's range in percent (the view's limits).
    static constexpr int kMinimumPercent = 2;
    static constexpr int kMaximumPercent = 400;

    explicit PCPanAndZoomOptionsBar(IVXModuleCtrlr* moduleCtrlr, QWidget* parent = nullptr);
    ~PCPanAndZoomOptionsBar() override;

    void updateControls() override { refreshZoom(); }
    // The slider's steps: finer ones where the video hardware zooms
    // smoothly, the standard ones otherwise.
    virtual void setupZoomSliderValues();
    void refreshZoom() override;

    // The controls as shown (tests).
    double zoomValue() const;
    VXPreviewZoomStop zoomStop() const;
    void setZoomValueAndBlockSignals(double percent);
    void setZoomStopAndBlockSignals(VXPreviewZoomStop stop);
    QSlider* zoomSliderWidget() const { return mSlider; }
    QComboBox* zoomStopWidget() const { return mStops; }

signals:
    void zoomValueChanging(double percent);
    void zoomValueChanged(double percent);
    void zoomStopChanged(VXPreviewZoomStop stop);

public slots:
    void onZoomValueChanged(double percent);
    void onZoomStopChanged(VXPreviewZoomStop stop);
    void updateZoomStop(VXPreviewZoomStop stop);

private:
    bool documentOpen() const;
    void show(VXPreviewZoomStop stop, double percent);

    QSlider* mSlider = nullptr;
    QComboBox* mStops = nullptr;
};
