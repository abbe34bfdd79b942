#include "SXMaskBrushToolCtrlr2.h"

#include <QImage>
#include <QVariantList>

#include <algorithm>
#include <cstring>

#include "vx/framework/VXCoreViewController.h"

SXMaskBrushToolCtrlr2::SXMaskBrushToolCtrlr2() {
    mAltTogglesMode = true;
    mEraserTogglesMode = true;
    // Paint out until the user picks another mode (the bar's first choice:
    // an adjustment without a mask covers the whole photo).
    setModeIndex(0);
}

void SXMaskBrushToolCtrlr2::OrderIn() {
    SXBrushToolCtrlr2::OrderIn();
    UpdateCursor();
}

void SXMaskBrushToolCtrlr2::OrderOut() {
    // An open stroke ends as a release would (the base pushes its step).
    SXBrushToolCtrlr2::OrderOut();
}

QVariantList SXMaskBrushToolCtrlr2::brushModes() const {
    return {uint(kVXBrushModeIn), uint(kVXBrushModeOut), uint(kVXBrushModeErase)};
}

void SXMaskBrushToolCtrlr2::setBrushSpacingEnabled(bool on) {
    mSpacingEnabled = on;
    setSpacing(mSpacingEnabled, mSpacingPercent);
}

void SXMaskBrushToolCtrlr2::setBrushSpacing(int percent) {
    mSpacingPercent = percent;
    setSpacing(mSpacingEnabled, mSpacingPercent);
}

std::vector<uint8_t> SXMaskBrushToolCtrlr2::guidePixels(const QImage& image, int longSide, int* width,
                                                        int* height) {
    *width = *height = 0;
    if (image.isNull()) return {};
    QImage rgb = image;
    if (longSide > 0 && std::max(rgb.width(), rgb.height()) > longSide)
        rgb = rgb.scaled(longSide, longSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    rgb = rgb.convertToFormat(QImage::Format_RGB888);
    std::vector<uint8_t> out(size_t(rgb.width()) * size_t(rgb.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y)
        std::memcpy(out.data() + size_t(y) * size_t(rgb.width()) * 3, rgb.constScanLine(y),
                    size_t(rgb.width()) * 3);
    *width = rgb.width();
    *height = rgb.height();
    return out;
}

void SXMaskBrushToolCtrlr2::strokeBegan(VXCoreStackMaskStroke& stroke) {
    if (!mSmartBrush) return;
    VXCoreViewController* controller = viewController();
    if (!controller) return;
    // The preview is enough to find edges, and keeps the copy small.
    int w = 0, h = 0;
    std::vector<uint8_t> pixels = guidePixels(controller->image(), 2048, &w, &h);
    stroke.setGuide(std::move(pixels), w, h, double(mSmartThreshold), double(mSmartTransition));
}

#include "moc_SXMaskBrushToolCtrlr2.cpp"
