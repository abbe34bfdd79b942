// The browse controller's thumbnail size from the grid view: size keys and
// pinch gestures move the size slider, whose value the grid follows.

#include <QGestureEvent>
#include <QPinchGesture>

#include <algorithm>

#include "brcontroller.h"
#include "vx/widgets/TessolSmallBigSliderWidget.h"

namespace {
// The slider's value when the current grid pinch started (one pinch at a
// time, GUI thread).
int gPinchStartValue = 0;
} // namespace

void BRController::onBiggerGridViewThumbnails() {
    if (TessolSmallBigSliderWidget* slider = sizeSlider()) slider->stepUp();
}

void BRController::onSmallerGridViewThumbnails() {
    if (TessolSmallBigSliderWidget* slider = sizeSlider()) slider->stepDown();
}

void BRController::gridPinchGesture(QGestureEvent* event) {
    auto* pinch = event ? static_cast<QPinchGesture*>(event->gesture(Qt::PinchGesture)) : nullptr;
    if (pinch) gridPinch(pinch->state(), pinch->totalScaleFactor());
}

void BRController::gridPinch(Qt::GestureState state, double totalScale) {
    TessolSmallBigSliderWidget* slider = sizeSlider();
    if (!slider) return;
    if (state == Qt::GestureStarted) {
        gPinchStartValue = slider->value();
    } else if (state == Qt::GestureUpdated && totalScale > 0.0) {
        const double value =
            std::clamp(gPinchStartValue / totalScale, double(slider->minimum()), double(slider->maximum()));
        slider->setValue(int(value));
    }
}
