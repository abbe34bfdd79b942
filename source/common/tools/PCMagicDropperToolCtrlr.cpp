/*
 * Turns a left press and a horizontal drag on the photo into signals that carry a hue range and
 * two image points. Mouse events enter through onMouse, which converts them to image pixels and
 * passes them to press, move or release. The press picks the range through sampleAt, and the moves
 * that follow reuse it without sampling again. mPressed decides whether moves are reported and
 * which cursor shows, so it is set before each UpdateCursor.
 */
#include "PCMagicDropperToolCtrlr.h"

#include <QMouseEvent>
#include <QPixmap>

#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsColorSample.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/widgets/TessolIcons.h"

namespace {

// A pixel of the upright photo (as the stack shows it at `orientation`, an
// EXIF code) in the pixels as the file stores them, `stored` wide and high.
QPoint storedPixel(QPoint shown, int32_t orientation, const QSize& stored) {
    // Codes 5 to 8 swap the axes. With 400 x 300 stored pixels and code 6, the photo shows as 300
    // x 400 and its top-left (0, 0) is the stored pixel (0, 299). The - 1 is there because the
    // last index is one below the size.
    const int w = stored.width(), h = stored.height(), x = shown.x(), y = shown.y();
    switch (orientation) {
    case 2:
        return {w - 1 - x, y};
    case 3:
        return {w - 1 - x, h - 1 - y};
    case 4:
        return {x, h - 1 - y};
    case 5:
        return {y, x};
    case 6:
        return {y, h - 1 - x};
    case 7:
        return {w - 1 - y, h - 1 - x};
    case 8:
        return {w - 1 - y, x};
    default:
        return shown;
    }
}

} // namespace

VXResult PCMagicDropperToolCtrlr::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                       VXCoreViewController* controller) {
    // The base goes first, and its error ends Init before the mouse layer is added.
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    addMouseLayer(controller, QStringLiteral("Magic Dropper Tool"),
                  [this](QMouseEvent* event) { onMouse(event); });
    const QPixmap image = VXWidgetsLoadPixmap(QString::fromLatin1(kPressCursor));
    mPressCursor = image.isNull() ? QCursor(Qt::SizeHorCursor) : QCursor(image, 0, 0);
    return kVXNoErr;
}

void PCMagicDropperToolCtrlr::OrderIn() {
    SXToolCtrlr2::OrderIn();
    // The reset precedes UpdateCursor, which chooses the cursor by mPressed.
    reset();
    UpdateCursor();
}

void PCMagicDropperToolCtrlr::OrderOut() {
    // Leaving mid-drag reports nothing more: the pane that began the
    // session ends its gesture when the session ends.
    mPressed = false;
    SXToolCtrlr2::OrderOut();
}

void PCMagicDropperToolCtrlr::SetVisible(bool on) {
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void PCMagicDropperToolCtrlr::UpdateCursor() {
    if (!cursorChanger() || !IsEnabled()) return;
    if (mPressed)
        cursorChanger()->SetCursor(mPressCursor);
    else
        cursorChanger()->SetCrossCursor();
}

// The choice of six or nine ranges is a setting, not drag state, and is kept.
void PCMagicDropperToolCtrlr::reset() {
    mPressed = false;
    mMovingRight = false;
    mCurrent = mAnchor = mPrevious = QPointF();
    mComponent = -1;
}

QPointF PCMagicDropperToolCtrlr::toImage(const QPointF& local) const {
    VXCoreViewController* c = viewController();
    // Without a controller there is nothing to convert with, and the point is returned unchanged.
    if (!c) return local;
    return c->worldToRI(c->localToWorld(c->pointToPix(local)));
}

bool PCMagicDropperToolCtrlr::sampleAt(const QPointF& at, int* component) const {
    auto* stack = dynamic_cast<PCStackCtrlr*>(stackCtrlr());
    if (!stack || !component) return false;
    VXImageRef pixels = stack->chromaPixels() ? stack->chromaPixels() : stack->base100Image();
    // The finite test must come before the floor values are turned into int, which is undefined
    // for NaN and infinity.
    if (!pixels || !std::isfinite(at.x()) || !std::isfinite(at.y())) return false;
    const VXRect bounds = VXImageGetBounds(pixels);
    const QSize stored(bounds.width, bounds.height);
    // Code 1 leaves coordinates as they are, for a stack that does not turn the photo itself.
    const int32_t orientation = stack->rendersOrientation() ? stack->orientation() : 1;
    const bool across = orientation >= 5 && orientation <= 8;
    const QSize shown = across ? stored.transposed() : stored;
    // The 3 x 3 pixels about the pressed one, cut to the photo; a turned
    // photo's square is a square of the stored pixels too.
    const QPoint centre(int(std::floor(at.x())), int(std::floor(at.y())));
    // At the photo's corner pixel (0, 0) the square is cut to 2 x 2 pixels.
    const QRect square = QRect(centre - QPoint(1, 1), QSize(3, 3)) & QRect(QPoint(0, 0), shown);
    if (square.isEmpty()) return false;
    // Turning can put the second corner before the first, as code 3 does on both axes, so the
    // rectangle is normalized.
    const QRect rect = QRect(storedPixel(square.topLeft(), orientation, stored),
                             storedPixel(square.bottomRight(), orientation, stored))
                           .normalized();
    float rgb[3], coverage = 0;
    // The image's bounds need not start at zero, so their origin is added.
    const VXRect area{bounds.x + rect.x(), bounds.y + rect.y(), rect.width(), rect.height()};
    // A nonzero result is an error, and !(coverage > 0) also rejects NaN.
    if (VXEffectsGetAvgColor(pixels, area, stack->colorProfile(), rgb, &coverage) || !(coverage > 0))
        return false;
    if (mTuneColors) {
        float values[kVXEffectsTuneColorComponents];
        VXEffectsGetColorComponentsForTuneColors(rgb, values);
        *component = VXEffectsDominantColorComponent(values, kVXEffectsTuneColorComponents, kMinimumShare);
    } else {
        float values[kVXEffectsColorComponents];
        VXEffectsGetColorComponents(rgb, values);
        *component = VXEffectsDominantColorComponent(values, kVXEffectsColorComponents, kMinimumShare);
    }
    // True says only that the pixels were read; the component may still be -1, which press treats
    // as a refusal.
    return true;
}

void PCMagicDropperToolCtrlr::press(const QPointF& at) {
    mPressed = true;
    // Each drag starts leftward, so its first move to the right sets the
    // anchor there.
    mMovingRight = false;
    // The base's version is called so that the cursor is updated once, after the points are set.
    SXToolCtrlr2::SetVisible(false);
    mCurrent = mAnchor = mPrevious = at;
    UpdateCursor();
    int found = -1;
    // A press the pixels cannot answer keeps the range it had.
    if (!sampleAt(at, &found)) return;
    mComponent = found;
    if (found < 0) {
        // Clearing this silences the moves that follow; the layer is shown again only at the
        // release.
        mPressed = false;
        UpdateCursor();
        emit dropperOutOfRangeSignal();
    }
}

void PCMagicDropperToolCtrlr::move(const QPointF& at) {
    // The pointer is tracked even when nothing is pressed.
    mCurrent = at;
    if (!mPressed) return;
    // After a press at x = 100, a move to 104 sets the anchor at 104, 110 keeps it, and going back
    // to 107 moves it to 107. A purely vertical move keeps direction and anchor but is still
    // reported. A drag that starts leftward keeps the press point as its anchor.
    if (at.x() > mPrevious.x() && !mMovingRight) {
        mMovingRight = true;
        mAnchor = at;
    } else if (at.x() < mPrevious.x() && mMovingRight) {
        mMovingRight = false;
        mAnchor = at;
    }
    mPrevious = at;
    emit colorResponseChangingSignal(mCurrent, mComponent, mAnchor);
}

void PCMagicDropperToolCtrlr::release() {
    mPressed = false;
    SXToolCtrlr2::SetVisible(true);
    UpdateCursor();
    // This is sent without testing mPressed, which a refused press has already cleared, and last,
    // so that receivers find the tool released.
    emit colorResponseChangedSignal(mComponent);
}

void PCMagicDropperToolCtrlr::onMouse(QMouseEvent* event) {
    if (!event) return;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() == Qt::LeftButton) press(toImage(event->localPos()));
        break;
    case QEvent::MouseMove:
        move(toImage(event->localPos()));
        break;
    case QEvent::MouseButtonRelease:
        if (event->button() == Qt::LeftButton) release();
        break;
    default:
        break;
    }
}

#include "moc_PCMagicDropperToolCtrlr.cpp"
