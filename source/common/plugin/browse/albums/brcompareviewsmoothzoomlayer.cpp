#include "brcompareviewsmoothzoomlayer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

#include "brcompareviewcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// The tolerance is absolute and serves both magnifications and animation positions: 1.005 counts
// as 1.0, and 0.025 counts as 0.02.
constexpr float kTolerance = 0.01f;

bool floatsEqual(float a, float b) {
    return std::fabs(a - b) < kTolerance;
}

// Passes the code through unchanged so that a return statement can wrap it; a cancelled operation
// is not logged as an error.
VXResult zoomLayerLogged(VXResult err, int line) {
    if (err && err != kVXErrCancelled) VXLogEvent(err, "brcompareviewsmoothzoomlayer.qt", line);
    return err;
}

// The checkerboard shown under a photo's transparent parts while zooming.
void fillCheckerBoard(QPainter& p, const QRectF& area) {
    constexpr int kSquare = 8;
    QImage tile(2 * kSquare, 2 * kSquare, QImage::Format_RGB32);
    tile.fill(QColor(255, 255, 255));
    {
        // The inner block ends this painter before the tile is made into a brush. Two grey squares
        // on the diagonal of a 16 by 16 tile give the full pattern when it repeats.
        QPainter t(&tile);
        t.fillRect(0, 0, kSquare, kSquare, QColor(204, 204, 204));
        t.fillRect(kSquare, kSquare, kSquare, kSquare, QColor(204, 204, 204));
    }
    p.save();
    // The pattern starts at the area's corner instead of the image's; save and restore keep this
    // origin from leaking into the caller's later drawing.
    p.setBrushOrigin(area.topLeft());
    p.fillRect(area, QBrush(tile));
    p.restore();
}

} // namespace

BRCompareViewSmoothZoomLayer::BRCompareViewSmoothZoomLayer() {
    setSmoothZoom(true);
    setRenderID(QString::fromLatin1(kRenderID));
    // The base version is called directly, so creating a layer does not write the log line of this
    // class's setVisible.
    VXCoreViewLayer::setVisible(false);
    setEnabled(false);
}

BRCompareViewSmoothZoomLayer::~BRCompareViewSmoothZoomLayer() {
    setRenderSource(nullptr);
}

void BRCompareViewSmoothZoomLayer::setRenderSource(VXCoreStackDocCtrlr* source) {
    // The new reference is taken before the old one is dropped, so setting the source already held
    // cannot destroy it in between.
    if (source) source->AddRef();
    if (mRenderSource) mRenderSource->Release();
    mRenderSource = source;
}

float BRCompareViewSmoothZoomLayer::clamped(float m) const {
    // The lower bound is applied last and wins if the two cross: with a fit of 5.0 as minimum in a
    // slider zoom, the result is 5.0 although the maximum is 4.0.
    return std::max(std::min(m, kMaxMagnification), mMinimumMag);
}

VXResult BRCompareViewSmoothZoomLayer::zoomStart(BRCompareViewController* controller,
                                                 const BRCompareViewSmoothZoomParams& params) {
    mController = controller;
    setRenderSource(params.renderSource);
    mCompareLayer = params.compareLayer;
    mLayerRenderID = params.renderID;
    mBackground = params.backgroundColor;
    mDisplayProfile = params.displayProfile;
    mStartMag = params.startMagnification;
    mFitMag = params.fitMagnification;
    mSliderZoom = params.sliderZoom;
    mZoomAboutPoint = params.zoomAboutPoint;
    mZoomPoint = params.point;
    if (!mController) return zoomLayerLogged(kVXErrNoTargetLayer, __LINE__);

    VXLogUTF8("BRCompareViewSmoothZoomLayer::zoomStart>\n");
    mZooming = true;
    mCaptureFailed = false;
    VXCoreViewController* core = mController->coreViewController();
    // Both this switch and setSmoothZooming below stay changed for the whole zoom, so every way of
    // ending one has to put them back.
    core->setAllowSleep(false);
    setVisible(true);
    setEnabled(true);

    // Very small or below-fit starts are first brought where a stand-in
    // image of the layer is worth scaling.
    if (mSliderZoom) {
        if (mStartMag < mFitMag) mController->resetLayerZoom(mCompareLayer);
    } else if (mStartMag < 0.1f) {
        mController->setLayerMagnification(mCompareLayer, 0.1f);
    }
    // The minimum has to be set before the next line, because clamped reads it. The start is then
    // read back from the layer, as the calls above may have changed its magnification since the
    // parameters were filled in.
    mMinimumMag = mSliderZoom ? mFitMag : kMinAnimatedMagnification;
    mStartMag = clamped(mController->layerShownMagnification(mCompareLayer));
    mCurrentMag = mStartMag;
    mCaptureScale = mFitMag;
    core->setSmoothZooming(true);

    // The zoom's fixed point: the place whose photo point stays put from
    // the start to the end of the zoom, so the last stand-in meets the
    // final render. A zoom about a point ends centred where that point
    // stays under it; any other keeps the layer's centre.
    const QPointF centre = mController->layerCenter(mCompareLayer);
    mStartPhotoRect = mController->layerPhotoRect(mCompareLayer, mStartMag, centre);
    // The target is known only for an animated zoom, where zoomToMagnification sets it before
    // calling zoomStart. A slider zoom has 0 here and scales about the layer's centre.
    const float target = mAnimationTarget > 0.0f ? mAnimationTarget : 0.0f;
    if (mZoomAboutPoint && target > 0.0f) {
        const QPointF c = mController->zoomCenterAboutPoint(mCompareLayer, mZoomPoint, target);
        // The centre is a fraction of the photo's width and height, so one that falls outside the
        // photo is brought back to its edge.
        mZoomCenter = QPointF(std::clamp(c.x(), 0.0, 1.0), std::clamp(c.y(), 0.0, 1.0));
    } else {
        mZoomCenter = centre;
    }
    // Converts the normalised centre to view pixels. This remains the fixed point when there is no
    // target or when the size does not change.
    mZoomCenterInView = QPointF(mStartPhotoRect.left() + centre.x() * mStartPhotoRect.width(),
                                mStartPhotoRect.top() + centre.y() * mStartPhotoRect.height());
    if (target > 0.0f && !mStartPhotoRect.isEmpty()) {
        const QRectF end = mController->layerPhotoRect(mCompareLayer, target, mZoomCenter);
        const double r = end.width() / mStartPhotoRect.width();
        // Solves end = z + (start - z) * r for z. With a start left edge of 100, an end left edge
        // of -200 and r = 2, z is (-200 - 200) / (1 - 2) = 400, and 400 + (100 - 400) * 2 gives
        // -200 again. At r = 1 the division has no answer, so the centre computed above is kept.
        if (std::fabs(1.0 - r) > 1e-6)
            mZoomCenterInView = (end.topLeft() - r * mStartPhotoRect.topLeft()) / (1.0 - r);
    }
    return kVXNoErr;
}

void BRCompareViewSmoothZoomLayer::setZoom(float magnification) {
    mCurrentMag = clamped(magnification);
}

void BRCompareViewSmoothZoomLayer::zoomToMagnification(BRCompareViewController* controller,
                                                       const BRCompareViewSmoothZoomParams& params) {
    float m = params.magnification;
    if (mZooming) {
        // A new target while one animates is shown at once. The running
        // animation ends here: left to tick on, it would end at its own
        // target and undo what was asked last.
        setEnabled(false);
        setVisible(false);
        // The interrupted zoom belongs to the stored controller and layer, so these are used here
        // and not the ones passed in.
        BRCompareViewController* running = mController;
        VXCoreViewLayer* layer = mCompareLayer;
        if (running) {
            running->coreViewController()->setAllowSleep(true);
            running->coreViewController()->setSmoothZooming(false);
        }
        mZooming = false;
        mAnimationTarget = 0.0f;
        mAnimationPosition = mAnimationRatio = 1.0f;
        dropCapture();
        if (running && layer) running->setLayerMagnification(layer, m);
        return;
    }
    if (!controller || !params.compareLayer) return;
    if (m == 0.0f) m = controller->layerFitMagnificationOf(params.compareLayer);
    // This test follows the replacement of 0 by the real fit magnification, so a request to fit a
    // layer that already fits starts nothing.
    if (floatsEqual(m, controller->layerShownMagnification(params.compareLayer))) return;
    // Must be set before zoomStart, which needs the target to work out the fixed point; it is
    // cleared again if the start fails.
    mAnimationTarget = m;
    BRCompareViewSmoothZoomParams start = params;
    start.sliderZoom = false;
    if (zoomStart(controller, start)) {
        mAnimationTarget = 0.0f;
        return;
    }
    mAnimationPosition = 1.0f;
    // Positions are multiples of the start magnification. From 0.5 to 2.0 the ratio is 4 and the
    // step 0.5, so the ticks show 0.75, 1.0, 1.25, 1.5, 1.75 and 2.0. Zooming out gives a ratio
    // below 1 and a negative step. The ratio uses mStartMag as zoomStart left it, not the value in
    // the parameters.
    mAnimationRatio = m / mStartMag;
    mAnimationStep = (mAnimationRatio - 1.0f) / kAnimationSteps;
    mAnimationSteps = kAnimationSteps;
}

// The end is tested before the step is added, so the last position is shown for one tick before
// zoomEnd runs. The caller has to stop ticking once this answers false.
bool BRCompareViewSmoothZoomLayer::animateStep() {
    if (!mCompareLayer) return false;
    if (floatsEqual(mAnimationPosition, mAnimationRatio)) {
        setZoom(mAnimationRatio * mStartMag);
        // The exact target replaces the product of ratio and start, which may be off by rounding;
        // zoomEnd compares it with the fit magnification without a tolerance.
        mCurrentMag = mAnimationTarget;
        zoomEnd();
        return false;
    }
    mAnimationPosition += mAnimationStep;
    setZoom(mAnimationPosition * mStartMag);
    return true;
}

void BRCompareViewSmoothZoomLayer::zoomEnd() {
    if (!mController || !mCompareLayer) {
        dropCapture();
        return;
    }
    VXCoreViewController* core = mController->coreViewController();
    // A zoom that ends exactly at the fit is stored as 0, so the layer goes on fitting its cell
    // instead of holding a fixed number.
    if (mCurrentMag == mFitMag) {
        mController->resetLayerZoom(mCompareLayer);
        mCurrentMag = 0.0f;
    }
    mCompareLayer->clearLayerBuffers(true);
    core->setSmoothZooming(false);
    // At or below the fit the whole photo is in view, so it is centred. A magnification just
    // turned into 0 takes this branch too.
    const QPointF centre = mFitMag >= mCurrentMag ? QPointF(0.5, 0.5) : mZoomCenter;
    mController->setLayerCenter(mCompareLayer, centre);
    VXLog("BRCompareViewSmoothZoomLayer::zoomEnd> centerRI(%.2f,%.2f) center(%.2f,%.2f)\n", mZoomCenter.x(),
          mZoomCenter.y(), mZoomCenterInView.x(), mZoomCenterInView.y());
    mController->applyLayerMagnification(mCompareLayer, mCurrentMag);
    setEnabled(false);
    setVisible(false);
    dropCapture();
    core->setAllowSleep(true);
    mZooming = false;
    mAnimationTarget = 0.0f;
}

void BRCompareViewSmoothZoomLayer::reset() {
    setEnabled(false);
    setVisible(false);
    // The switches are put back only if a zoom had changed them, and this must happen before
    // mController is cleared below.
    if (mZooming && mController) {
        mController->coreViewController()->setAllowSleep(true);
        mController->coreViewController()->setSmoothZooming(false);
    }
    mCurrentMag = mFitMag = mStartMag = 0.0f;
    mAnimationPosition = mAnimationRatio = 1.0f;
    mAnimationStep = mAnimationSteps = mAnimationTarget = 0.0f;
    mZoomCenter = mZoomCenterInView = mZoomPoint = QPointF();
    mZooming = mZoomAboutPoint = mSliderZoom = mCaptureFailed = false;
    mCaptureScale = mMinimumMag = 0.0f;
    mBackground = QColor();
    mLayerRenderID.clear();
    mDisplayProfile.clear();
    mController = nullptr;
    mCompareLayer = nullptr;
    mStartPhotoRect = QRectF();
    setRenderSource(nullptr);
    dropCapture();
    setOverlayImage(QImage());
}

void BRCompareViewSmoothZoomLayer::setVisible(bool on) {
    VXLogUTF8(on ? "BRCompareViewSmoothZoomLayer::setVisible TRUE>\n"
                 : "BRCompareViewSmoothZoomLayer::setVisible FALSE>\n");
    VXCoreViewLayer::setVisible(on);
}

// ---- Stand-in images ------------------------------------------------------------------

QRectF BRCompareViewSmoothZoomLayer::photoRectAt(float m) const {
    // The start rectangle scaled about the fixed point.
    const double q = mStartMag > 0.0f ? double(m) / mStartMag : 1.0;
    const QPointF z = mZoomCenterInView;
    return QRectF(z + (mStartPhotoRect.topLeft() - z) * q, mStartPhotoRect.size() * q);
}

QImage BRCompareViewSmoothZoomLayer::makeZoomedIn(const QImage& image) const {
    const QRect cell = mCompareLayer->frame().toAlignedRect();
    if (cell.isEmpty() || image.isNull()) return {};
    QImage out(cell.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(mBackground.isValid() ? mBackground : QColor(Qt::black));
    {
        const double q = double(mCurrentMag) / mStartMag;
        const QPointF z = mZoomCenterInView;
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Read from the last call to the first: the fixed point moves to the origin, the picture
        // is scaled there, and the point goes back to its place within the cell. With z at 200 and
        // q = 2, a pixel at 250 lands at 300 in the view.
        p.translate(z - QPointF(cell.topLeft()));
        p.scale(q, q);
        p.translate(-z);
        p.drawImage(QPointF(image.offset()), image);
    }
    // The offset carries the picture's place in the view, as the cell-sized image itself starts at
    // 0, 0.
    out.setOffset(cell.topLeft());
    return out;
}

// Renders on first need and returns the same picture until dropCapture. The pointer refers to the
// member, so it must not be kept beyond that.
const QImage* BRCompareViewSmoothZoomLayer::capture() {
    if (!mCapture.isNull()) return &mCapture;
    if (mCaptureFailed || !mController || !mRenderSource) return nullptr;
    VXResult err = kVXNoErr;
    // The scale is the fit magnification held to at most 1: a fit of 0.25 asks for a quarter, a
    // fit of 2.5 for full size.
    mCapture = BRCompareViewController::renderPhoto(
        mRenderSource, mController->layerPhotoSize(mCompareLayer), std::clamp(mCaptureScale, 0.0f, 1.0f),
        mLayerRenderID, &err,
        mController->coreViewController() ? mController->coreViewController()->displayProfileName()
                                          : QString());
    if (mCapture.isNull()) {
        // The zoom goes on over a plain background.
        mCaptureFailed = true;
        zoomLayerLogged(err ? err : kVXErrNullObject, __LINE__);
        return nullptr;
    }
    ++mCaptureCount;
    return &mCapture;
}

QImage BRCompareViewSmoothZoomLayer::makeZoomedOut() {
    const QRect cell = mCompareLayer->frame().toAlignedRect();
    if (cell.isEmpty()) return {};
    QImage out(cell.size(), QImage::Format_ARGB32_Premultiplied);
    out.fill(mBackground.isValid() ? mBackground : QColor(Qt::black));
    if (const QImage* shot = capture()) {
        // photoRectAt answers in view pixels, while the output starts at the cell's corner, hence
        // the shift.
        const QRectF photo = photoRectAt(mCurrentMag).translated(-QPointF(cell.topLeft()));
        QPainter p(&out);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Only the part of the photo inside the cell gets the pattern. It is painted before the
        // photo, so it shows through transparent parts while the rest keeps the background.
        fillCheckerBoard(p, photo.intersected(QRectF(QPointF(0, 0), QSizeF(cell.size()))));
        p.drawImage(photo, *shot);
    }
    out.setOffset(cell.topLeft());
    return out;
}

void BRCompareViewSmoothZoomLayer::onUpdateOverlayImage(const QImage& image) {
    QImage overlay;
    // The drawn image is enough from the start magnification upwards. Below it, parts of the photo
    // that lay outside the cell come into view, and those need the capture. A start of 0 would
    // make the scale a division by zero, so the image is passed on unscaled.
    if (mController && mCompareLayer && mStartMag != 0.0f)
        overlay = mCurrentMag >= mStartMag ? makeZoomedIn(image) : makeZoomedOut();
    else
        overlay = image;
    // An empty cell gives a null picture, and the layer's own image is then shown instead.
    setOverlayImage(overlay.isNull() ? image : overlay);
}

#include "moc_brcompareviewsmoothzoomlayer.cpp"
