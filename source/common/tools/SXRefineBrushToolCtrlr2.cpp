/*
 * Collects a brush stroke as a list of dabs in image coordinates and changes the target bundle's
 * mask only when the stroke ends. Press starts the list, moves add evenly spaced dabs, and
 * finish() turns them into one coverage, edits the mask under it and pushes one undo step. The
 * mode picks the edit: refine along the photo's brightness, harden, or go back to the earlier
 * mask. The brightness guide and the earlier mask are kept between strokes and dropped when the
 * tool is activated or left.
 */
#include "SXRefineBrushToolCtrlr2.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QTabletEvent>

#include <algorithm>
#include <cmath>
#include <memory>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsQuickMask.h"
#include "vx/effects/VXEffectsRetouch.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/moduleframework/KMFUndoStack.h"

SXRefineBrushToolCtrlr2::SXRefineBrushToolCtrlr2() {
    setObjectName(QStringLiteral("Refine Brush Tool"));
    mAltTogglesMode = true;
    mEraserTogglesMode = true;
    setModeIndex(1);
}

// finish() asks for this once per stroke, so the mode in force at the end applies to every dab of
// it.
int32_t SXRefineBrushToolCtrlr2::refineMode() const {
    switch (modeIndex()) {
    case 1:
        return 1; // paint in: refine
    case 0:
        return 2; // paint out: harden
    default:
        return 0; // erase: back to the mask before
    }
}

void SXRefineBrushToolCtrlr2::OrderIn() {
    SXBrushToolCtrlr2::OrderIn();
    mGuide.clear();
    mOriginal.clear();
    mOriginalBundle = nullptr;
}

void SXRefineBrushToolCtrlr2::OrderOut() {
    // An open stroke is finished first, since finish() still needs the guide and the earlier mask
    // cleared below.
    if (mStroking) finish();
    mGuide.clear();
    mOriginal.clear();
    SXBrushToolCtrlr2::OrderOut();
}

void SXRefineBrushToolCtrlr2::dabAt(const QPointF& image) {
    VXEffectsBrushDab dab;
    dab.x = image.x();
    dab.y = image.y();
    dab.radius = imageRadius();
    // Feather and opacity are percentages in the bar and fractions in the dab: 35 becomes 0.35.
    dab.feather = std::clamp(feather(), 0, 100) / 100.0;
    dab.opacity = std::clamp(double(opacity()), 0.0, 100.0) / 100.0;
    mDabs.push_back(dab);
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->recordDab(image);
}

void SXRefineBrushToolCtrlr2::begin(const QPointF& local) {
    VXCoreStackCtrlr* stack = stackCtrlr();
    // Without a target mStroking stays false, so the moves and the release that follow do nothing.
    if (!stack || !stack->targetBundle()) {
        VXLogWithParams(kVXLogInfo, "SXRefineBrushToolCtrlr2", kVXErrNullObject,
                        "no current filter to refine the mask of");
        return;
    }
    mStroking = true;
    mDabs.clear();
    mCarry = 0;
    mLast = localToImage(local);
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    dabAt(mLast);
}

// Places dabs a quarter radius apart, at least one pixel, whatever the spacing of the pointer
// events. mCarry is the distance travelled since the last dab. With radius 40 the step is 10: a
// move of 25 puts dabs at 10 and 20 and carries 5, so the next move's first dab comes after 5
// more.
void SXRefineBrushToolCtrlr2::extend(const QPointF& local) {
    if (!mStroking) return;
    const QPointF to = localToImage(local);
    const double step = std::max(1.0, imageRadius() * 0.25);
    const QPointF way = to - mLast;
    const double length = std::hypot(way.x(), way.y());
    // Also keeps the division by length below from dividing by zero.
    if (length <= 0) return;
    double at = step - mCarry;
    for (; at <= length; at += step)
        dabAt(mLast + way * (at / length));
    mCarry = length - (at - step);
    mLast = to;
    if (VXCoreViewController* c = viewController())
        if (VXCoreView* v = c->view()) v->update();
}

// Fills mGuide with the photo's brightness, 0 to 1, at the mask's size; false when there is no
// photo or a conversion fails. A guide of the same size is reused.
bool SXRefineBrushToolCtrlr2::guideFor(int32_t width, int32_t height) {
    if (!mGuide.empty() && mGuideW == width && mGuideH == height) return true;
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXImageRef base = stack ? stack->base100Image() : nullptr;
    if (!base) return false;
    VXImageOwner sized, deep;
    if (VXImageGetWidth(base) != width || VXImageGetHeight(base) != height) {
        if (VXImageCreateScaledImage2(base, width, height, sized.out())) return false;
    } else {
        sized.reset(VXImageRetain(base));
    }
    if (VXImageConvertToDepth(sized.get(), 16, deep.out())) return false;
    const int32_t planes = VXImageGetNumPlanes(deep.get());
    // Transparency planes don't count as colour; with fewer than three colours the first plane
    // alone is the brightness.
    const int32_t colors = planes - VXImageGetTransparency(deep.get());
    std::vector<uint16_t> px(size_t(width) * size_t(height) * size_t(planes));
    VXImageRead2(deep.get(), VXImageGetBounds(deep.get()), 0, -1, px.data(), 0, 0);
    mGuide.resize(size_t(width) * size_t(height));
    for (size_t i = 0; i < mGuide.size(); ++i) {
        const uint16_t* p = &px[i * size_t(planes)];
        mGuide[i] = colors >= 3 ? float((0.2126 * p[0] + 0.7152 * p[1] + 0.0722 * p[2]) / 65535.0)
                                : float(p[0] / 65535.0);
    }
    mGuideW = width;
    mGuideH = height;
    return true;
}

void SXRefineBrushToolCtrlr2::finish() {
    if (!mStroking) return;
    mStroking = false;
    if (VXCoreViewOverlayRoundBrush* b = roundBrush()) b->clearStroke();
    VXCoreStackCtrlr* stack = stackCtrlr();
    VXCoreStackBundle* bundle = stack ? stack->targetBundle() : nullptr;
    if (!bundle || mDabs.empty()) return;
    VXCoreStackMaskBitmap bitmap;
    if (VXResult err = VXCoreStackReadMaskBitmap(stack, bundle, &bitmap)) {
        if (err != kVXErrNotSupported) VX_LOG_EVENT(err);
        return;
    }
    // The first stroke on a bundle keeps the mask as it was before it; later strokes leave that
    // copy alone, so mode 0 can go back past several strokes.
    if (mOriginalBundle != bundle || mOriginal.size() != bitmap.data.size()) {
        mOriginal = bitmap.data;
        mOriginalBundle = bundle;
    }
    const VXEffectsRetouchRect r = VXEffectsRetouchBounds(mDabs, bitmap.width, bitmap.height);
    if (r.width <= 0 || r.height <= 0) return; // wholly outside: nothing changes
    std::vector<float> coverage;
    VXEffectsRetouchCoverage(mDabs, r, &coverage);
    const int32_t mode = refineMode();
    // Only refining needs the guide, so the other modes work without a photo.
    if (mode == 1 && !guideFor(bitmap.width, bitmap.height)) return;
    // The filter's window follows the brush: a quarter of its radius.
    const int32_t radius = std::clamp(int32_t(std::lround(mDabs.front().radius / 4.0)), 2, 64);
    std::vector<uint8_t> before = bitmap.data;
    if (VXResult err =
            VXEffectsRefineMaskRegion(&bitmap.data, bitmap.width, bitmap.height, mGuide, &mOriginal, r.x, r.y,
                                      r.width, r.height, coverage, mode, radius)) {
        VX_LOG_EVENT(err);
        return;
    }
    if (bitmap.data == before) return;
    // The step must read the bundle before the write and again after it, to hold both states for
    // undo and redo. A failed write is rolled back through the same step.
    auto cmd = std::make_unique<VXCoreStackCmdBundleChange>(stack, bundle->group(), bundle);
    cmd->loadOrigInfoFromBundle();
    if (VXResult err = VXCoreStackWriteMaskBitmap(stack, bundle, bitmap)) {
        cmd->undo();
        VX_LOG_EVENT(err);
        return;
    }
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->setText(QCoreApplication::translate("VXCoreStackCmd", "Refine Brush Stroke"));
    // The undo stack takes ownership of the step; without one the step is deleted here and the new
    // mask stays.
    if (auto* undo = qobject_cast<KMFUndoStack*>(UndoStack())) undo->push(cmd.release());
    if (mChanged) mChanged();
}

void SXRefineBrushToolCtrlr2::mousePress(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) begin(event->localPos());
}
void SXRefineBrushToolCtrlr2::mouseMove(QMouseEvent* event) {
    extend(event->localPos());
}
void SXRefineBrushToolCtrlr2::mouseRelease(QMouseEvent* event) {
    if (!mStroking) return;
    extend(event->localPos());
    finish();
}
void SXRefineBrushToolCtrlr2::tabletPress(QTabletEvent* event) {
    SXBrushToolCtrlr2::tabletPress(event);
    if (!mStroking) begin(event->posF());
}
void SXRefineBrushToolCtrlr2::tabletMove(QTabletEvent* event) {
    extend(event->posF());
}
void SXRefineBrushToolCtrlr2::tabletRelease(QTabletEvent* event) {
    extend(event->posF());
    // Finishes before the base class handles the release, so the stroke's mode is read first.
    finish();
    SXBrushToolCtrlr2::tabletRelease(event);
}

#include "moc_SXRefineBrushToolCtrlr2.cpp"
