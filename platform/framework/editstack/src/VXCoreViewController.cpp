/*
 * Keeps what a view shows, namely the images, mask, zoom and centre, and hands the view the
 * finished picture when it paints. Images are set directly or taken from a reference-counted
 * source at the scale the view needs; a change marks the composed picture stale, and it is made
 * again when next asked for. After painting, the view calls frameDrawn, which completes the
 * waiting requests. View events go out as signals and then to the tool layers. The centre is a
 * fraction of the image from 0 to 1, points named RI are pixels at 100 %, and a zoom of 0 means
 * fit. The navigator subclass turns drags into new centres for another view.
 */
#include "vx/framework/VXCoreViewController.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMetaType>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <utility>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocDataProvider.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewDataProvider.h"
#include "vx/framework/VXQtImageUtils.h"
#include "vx/framework/VXCoreViewLayer.h"
#include "vx/framework/VXCoreStackSoftProof.h"

QString VXFourCharCodeToString(uint32_t code) {
    QString text;
    // The highest byte comes first, so 0x41424344 gives "ABCD". One unprintable byte turns the
    // whole text into question marks; bytes from 0x80 fail one of the two tests whether char is
    // signed or not.
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e) return QStringLiteral("????");
        text.append(QLatin1Char(c));
    }
    return text;
}

void VXRegisterPreviewMetaTypes() {
    // The static initialiser runs once however many controllers are made. Qt needs the registered
    // name to carry the type through queued connections.
    static const bool once = [] {
        qRegisterMetaType<VXPreviewDisplayMode>("VXPreviewDisplayMode");
        return true;
    }();
    (void)once;
}

VXCoreViewController::VXCoreViewController(QObject* parent) : QObject(parent) {
    VXRegisterPreviewMetaTypes();
}

VXCoreViewController::~VXCoreViewController() {
    if (mImageSource) mImageSource->Release();
    if (mStackDocCtrlr) mStackDocCtrlr->Release();

    // The dropped callbacks are queued on the application object, so they can still run after this
    // controller is gone.
    dropPendingRequests();
    if (mSoftProof) mSoftProof->Release();
    // The view clears its own pointer and calls setView(nullptr) back on this object, which works
    // because the destructor body is still running.
    if (mView) mView->setController(nullptr);
}

VXCoreView* VXCoreViewController::view() const {
    return mView.data();
}

void VXCoreViewController::setView(VXCoreView* view) {
    if (mView == view) return;
    VXCoreView* old = mView.data();
    // The link is kept on both sides. Each side stores its new pointer before calling the other
    // and returns early when nothing changes, which ends the mutual calls between here and
    // VXCoreView::setController.
    mView = view;
    if (old && old->controller() == this) old->setController(nullptr);
    if (view && view->controller() != this) view->setController(this);
}

void VXCoreViewController::setImage(const QImage& edited) {
    setImage(edited, QSize());
}

void VXCoreViewController::setImage(const QImage& edited, const QSize& sizeRI) {
    mImage = edited;
    mSizeRI = sizeRI;
    setNeedsImage();
}

void VXCoreViewController::setOriginalImage(const QImage& original) {
    mOriginal = original;
    setNeedsImage();
}

void VXCoreViewController::setMaskImage(const QImage& mask) {
    mMask = mask;
    setNeedsImage();
}

void VXCoreViewController::setDataProvider(QObject* provider, bool clear) {
    mDataProvider = provider;
    // The images are dropped only when the provider is taken away and the caller asks for it;
    // otherwise the last picture stays.
    if (!provider && clear) {
        mImage = QImage();
        mSizeRI = QSize();
        mOriginal = QImage();
        mMask = QImage();
        setNeedsImage();
    }
}

void VXCoreViewController::setMaskDisplayFlags(bool overlay, bool clipping, bool focusPeaking) {
    mMaskFlags = (overlay ? kMaskDisplayOverlay : 0u) | (clipping ? kMaskDisplayClipping : 0u) |
                 (focusPeaking ? kMaskDisplayFocusPeaking : 0u);
    // This marks the picture stale without asking for a paint, so the change appears with the next
    // one. The style, preview, display mode and soft proof setters do the same.
    invalidate();
}

void VXCoreViewController::setMaskDisplayStyle(uint32_t style) {
    if (style != kMaskStyleRedOverBlack && style != kMaskStyleRedOverImage && style != kMaskStyleGray)
        style = kMaskStyleGray;
    mMaskStyle = style;
    invalidate();
}

void VXCoreViewController::setPreviewOn(bool on) {
    mPreviewOn = on;
    invalidate();
}

void VXCoreViewController::setDisplayMode(VXPreviewDisplayMode mode) {
    mDisplayMode = mode;
    invalidate();
}

void VXCoreViewController::setBackgroundColor(const QColor& color) {
    if (!color.isValid()) return;
    mBackground = color;
    if (mView) mView->update();
}

void VXCoreViewController::setSoftProof(VXCoreStackSoftProof* proof) {
    if (proof == mSoftProof) return;
    // The new proof is referenced before the old one is released, and the early return above
    // leaves the count alone when both are the same.
    if (proof) proof->AddRef();
    if (mSoftProof) mSoftProof->Release();
    mSoftProof = proof;
    invalidate();
}

void VXCoreViewController::setVideoCardStrength(float strength) {
    mVideoCardStrength = std::clamp(strength, 0.0f, 1.0f);
}

void VXCoreViewController::zoomToFit(bool) {
    // Fit is stored as 0 and not as a number worked out now, so it follows later changes of the
    // view's size.
    setZoom(0.0);
}

void VXCoreViewController::setZoom(double magnification) {
    // Negative and not-a-number magnifications mean fit.
    const double mag = magnification > 0.0 ? magnification : 0.0;
    const bool changed = mag != mZoom;
    mZoom = mag;
    // Zooming past the pixels the source gave asks it for more. During an
    // interaction (a slider drag, a wheel burst) the view draws what it
    // holds; the source is asked once the interaction ends.
    const bool interacting = isInteracting();
    // Remembers that settle() still owes the zoomSettledSignal for this change.
    if (changed && interacting) mZoomUnsettled = true;
    // Passing false lets takeSourceImage keep the present pixels when they are fine enough, as
    // they are after zooming out.
    if (changed && mImageSource && !interacting) takeSourceImage(false);
    // Sent even when the zoom is unchanged, unlike the two zoom signals. Those carry the stored
    // value, so fit is reported as 0.
    emit roiChangedRI(currentROI());
    if (changed) emit zoomMagChangedSignal(static_cast<float>(mZoom));
    if (changed && !interacting) emit zoomSettledSignal(static_cast<float>(mZoom));
    if (mView) mView->update();
}

void VXCoreViewController::beginInteraction() {
    ++mInteractions;
}

void VXCoreViewController::endInteraction() {
    // Calls nest, and the last end settles. A surplus end is ignored, so the count cannot go
    // negative and swallow a later begin.
    if (mInteractions <= 0) return;
    if (--mInteractions == 0) settle();
}

void VXCoreViewController::settle() {
    // With overlapping interactions the first to end does nothing here; the work falls to the one
    // that ends last.
    if (isInteracting()) return;
    if (mImageSource) takeSourceImage(false);
    // The flag is cleared before the signal goes out, so a slot that changes the zoom during a new
    // interaction can set it again.
    if (std::exchange(mZoomUnsettled, false)) emit zoomSettledSignal(static_cast<float>(mZoom));
    if (mView) mView->update();
}

float VXCoreViewController::calcFitMag() const {
    // A result of 0 means that there is nothing to fit; the coordinate methods below test for it
    // before they divide.
    if (!mView || mImage.isNull() || mView->width() <= 0 || mView->height() <= 0) return 0.0f;
    // The smaller ratio wins so that the whole image is visible: a 4000 x 2000 image in an 800 x
    // 600 view gives min(0.2, 0.3) = 0.2. The view's size is in logical points, and so is the
    // magnification.
    return static_cast<float>(std::min(double(mView->width()) / imageSizeRI().width(),
                                       double(mView->height()) / imageSizeRI().height()));
}

float VXCoreViewController::effectiveMag() const {
    return mZoom > 0.0 ? static_cast<float>(mZoom) : calcFitMag();
}

void VXCoreViewController::zoomToMag(float mag, bool) {
    // Infinity would pass the test for positive values in setZoom, so it is turned into fit here
    // together with NaN.
    setZoom(std::isfinite(mag) ? double(mag) : 0.0);
}

void VXCoreViewController::smoothZoomBegin(bool holdSleep) {
    if (mSliderZoom) return;
    mSliderZoom = true;
    // Sleep is held back only if it was allowed before, so that smoothZoomEnd does not allow what
    // someone else had forbidden.
    mSliderZoomHoldsSleep = holdSleep && mAllowSleep;
    if (mSliderZoomHoldsSleep) setAllowSleep(false);
}

void VXCoreViewController::smoothZoomChangedMag(float mag) {
    zoomToMag(mag, false);
}

void VXCoreViewController::smoothZoomEnd() {
    if (!mSliderZoom) return;
    // Cleared before settle(), which does nothing while an interaction is running.
    mSliderZoom = false;
    // This can put the controller to sleep at once if a sleep request came in during the drag.
    if (mSliderZoomHoldsSleep) setAllowSleep(true);
    mSliderZoomHoldsSleep = false;
    settle();
}

void VXCoreViewController::smoothZoomToMagPoint(float mag, const QPointF& pointRI) {
    // The centre is set before the zoom, so the region that setZoom announces already lies around
    // the new point. Point 1000 in an image 4000 wide becomes 0.25. For fit the centre is left
    // alone.
    if (!mImage.isNull() && mag > 0.0f)
        mCenter = QPointF(std::clamp(pointRI.x() / imageSizeRI().width(), 0.0, 1.0),
                          std::clamp(pointRI.y() / imageSizeRI().height(), 0.0, 1.0));
    zoomToMag(mag, true);
}

void VXCoreViewController::panBy(float dx, float dy) {
    if (mZoom <= 0.0 || mImage.isNull()) return;
    // dx and dy are device pixels, hence the ratio. The centre moves against the drag so that the
    // picture follows the pointer: 200 pixels to the right at zoom 1, ratio 2 and width 4000 move
    // it by 200 / 8000 = 0.025 to the left.
    const double scale = mZoom * devicePixelRatio();
    panToRI(QPointF(mCenter.x() - dx / (imageSizeRI().width() * scale),
                    mCenter.y() - dy / (imageSizeRI().height() * scale)));
}

void VXCoreViewController::panStarted() {
    mPanning = true;
}

void VXCoreViewController::panFinished() {
    // A finish without a start is ignored, and the flag is down before settle() looks for running
    // interactions.
    if (!std::exchange(mPanning, false)) return;
    if (mFastPan) settle();
}

void VXCoreViewController::setViewCenterRI(const QPointF& pointRI) {
    if (mImage.isNull()) return;
    // panToRI takes fractions despite its name, so the pixel position is divided by the image size
    // first.
    panToRI(QPointF(pointRI.x() / imageSizeRI().width(), pointRI.y() / imageSizeRI().height()));
}

QPointF VXCoreViewController::viewCenterRI() const {
    // While fitting, the image is drawn centred and the stored centre has no effect.
    const QPointF centre = mZoom > 0.0 ? mCenter : QPointF(0.5, 0.5);
    return QPointF(centre.x() * imageSizeRI().width(), centre.y() * imageSizeRI().height());
}

QRectF VXCoreViewController::fitRegionRI() const {
    return QRectF(0, 0, imageSizeRI().width(), imageSizeRI().height());
}

QRectF VXCoreViewController::viewRegionRI() const {
    const float m = effectiveMag();
    if (mImage.isNull() || !mView || m <= 0.0f) return fitRegionRI();
    // Half the visible size on either side of the centre: an 800 x 600 view at magnification 2
    // shows 400 x 300 image pixels. The part beyond the image's edges is cut off afterwards.
    const QRectF shown(viewCenterRI() - QPointF(mView->width() / m / 2, mView->height() / m / 2),
                       QSizeF(mView->width() / m, mView->height() / m));
    return shown.intersected(fitRegionRI());
}

double VXCoreViewController::devicePixelRatio() const {
    return mView ? mView->devicePixelRatioF() : 1.0;
}

namespace {

// Where the drawn image's top-left corner lies in the view (local points);
// the view centres the image's centre point when fitting.
QPointF imageOrigin(const QSize& view, const QSize& image, double mag, QPointF centre, bool fitting) {
    if (fitting) centre = QPointF(0.5, 0.5);
    // With a view 800 wide, an image 4000 wide, mag 0.5 and centre 0.25 this is 400 - 500 = -100:
    // the image starts 100 points left of the view. A positive result is the margin beside a
    // smaller image.
    return QPointF(view.width() / 2.0 - centre.x() * image.width() * mag,
                   view.height() / 2.0 - centre.y() * image.height() * mag);
}

} // namespace

bool VXCoreViewController::pointInPhotoRect(const QPointF& local) const {
    const float m = effectiveMag();
    if (!mView || mImage.isNull() || m <= 0.0f) return false;
    const QPointF origin = imageOrigin(mView->size(), imageSizeRI(), m, mCenter, mZoom <= 0.0);
    return QRectF(origin, QSizeF(imageSizeRI().width() * m, imageSizeRI().height() * m)).contains(local);
}

QPointF VXCoreViewController::localToWorld(const QPointF& pixels) const {
    const float m = effectiveMag();
    if (!mView || mImage.isNull() || m <= 0.0f) return pixels;
    const double ratio = devicePixelRatio();
    // The argument is in device pixels while imageOrigin works in logical points, so the origin is
    // scaled before the subtraction. The result counts device pixels from the drawn image's
    // corner.
    return pixels - imageOrigin(mView->size(), imageSizeRI(), m, mCenter, mZoom <= 0.0) * ratio;
}

QPointF VXCoreViewController::worldToRI(const QPointF& world) const {
    const float m = effectiveMag();
    if (m <= 0.0f) return world;
    // Undoes both the magnification and the display's ratio: at 0.25 and ratio 2, 300 device
    // pixels are 600 image pixels.
    return world / (m * devicePixelRatio());
}

QPointF VXCoreViewController::riToLocal(const QPointF& pointRI) const {
    const float m = effectiveMag();
    if (!mView || mImage.isNull() || m <= 0.0f) return pointRI;
    // The result is in logical points. On a display with a ratio other than 1 it must be
    // multiplied by that ratio before it goes into localToWorld.
    return pointRI * double(m) + imageOrigin(mView->size(), imageSizeRI(), m, mCenter, mZoom <= 0.0);
}

void VXCoreViewController::addToolLayer(VXCoreViewLayer* layer, const QString& name) {
    if (!layer) return;
    // A layer added twice keeps its first place and name. The order of adding is also the order in
    // which layers are painted and receive events, so later ones lie on top.
    for (const ToolLayer& entry : mToolLayers)
        if (entry.layer == layer) return;
    mToolLayers.append({layer, name});
}

void VXCoreViewController::removeToolLayer(VXCoreViewLayer* layer) {
    // Walking backwards keeps the remaining indexes valid after removeAt. Entries whose layer has
    // been deleted are swept out on the way.
    for (int i = mToolLayers.size() - 1; i >= 0; --i)
        if (!mToolLayers[i].layer || mToolLayers[i].layer == layer) mToolLayers.removeAt(i);
}

QList<VXCoreViewLayer*> VXCoreViewController::toolLayers() const {
    QList<VXCoreViewLayer*> layers;
    for (const ToolLayer& entry : mToolLayers)
        if (entry.layer) layers.append(entry.layer.data());
    return layers;
}

QString VXCoreViewController::toolLayerName(VXCoreViewLayer* layer) const {
    for (const ToolLayer& entry : mToolLayers)
        if (entry.layer == layer) return entry.name;
    return QString();
}

void VXCoreViewController::dispatchViewEvent(QEvent* event) {
    if (!event) return;
    // Listeners get the signal before any layer sees the event. Enter, leave and wheel events stop
    // at the signal; double clicks and tablet events have none and go to the layers alone.
    switch (event->type()) {
    case QEvent::Enter:
        emit enterEventSignal(event);
        return;
    case QEvent::Leave:
        emit leaveEventSignal(event);
        return;
    case QEvent::Wheel:
        emit wheelEventSignal(static_cast<QWheelEvent*>(event));
        return;
    case QEvent::MouseButtonPress:
        emit mousePressEventSignal(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonRelease:
        emit mouseReleaseEventSignal(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseMove:
        emit mouseMoveEventSignal(static_cast<QMouseEvent*>(event));
        break;
    case QEvent::MouseButtonDblClick:
        break;
    case QEvent::KeyPress:
        emit keyPressEventSignal(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::KeyRelease:
        emit keyReleaseEventSignal(static_cast<QKeyEvent*>(event));
        break;
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        // While tablet events are switched off, layers get nothing from the pen through this path.
        if (!mTabletEvents) return;
        break;
    default:
        return;
    }
    // A callback may remove, add or delete layers: walk a copy whose
    // guards are taken before any callback runs, and skip the gone.
    QList<QPointer<VXCoreViewLayer>> layers;
    for (VXCoreViewLayer* layer : toolLayers())
        layers.append(layer);
    for (const QPointer<VXCoreViewLayer>& alive : layers) {
        // An earlier layer's callback may have deleted or disabled this one, so both are checked
        // just before the call.
        if (!alive || !alive->enabled()) continue;
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
            alive->keyEvent(static_cast<QKeyEvent*>(event));
            break;
        case QEvent::TabletPress:
        case QEvent::TabletMove:
        case QEvent::TabletRelease:
            alive->tabletEvent(static_cast<QTabletEvent*>(event));
            break;
        // Only the mouse button and move events can arrive here, which makes the cast valid: other
        // types have returned above or have a case of their own.
        default:
            alive->mouseEvent(static_cast<QMouseEvent*>(event));
            break;
        }
    }
}

QRectF VXCoreViewController::currentROI() const {
    // A region received from elsewhere takes precedence over this controller's own zoom and
    // centre.
    if (!mFollowedROI.isNull()) return mFollowedROI;
    if (mZoom <= 0.0 || !mView || mImage.isNull()) return QRectF(0, 0, 1, 1);
    // The visible share of the image, at most the whole: a view 800 wide over 4000 pixels at zoom
    // 0.5 shows 800 / 2000 = 0.4. Near an edge the rectangle may reach beyond 0 to 1, because the
    // centre alone is clamped.
    const double w = std::min(1.0, mView->width() / (imageSizeRI().width() * mZoom));
    const double h = std::min(1.0, mView->height() / (imageSizeRI().height() * mZoom));
    return QRectF(mCenter.x() - w / 2, mCenter.y() - h / 2, w, h);
}

void VXCoreViewController::onROIChangedRI(const QRectF& roi) {
    // Stored without emitting roiChangedRI, so a following controller does not echo what it
    // receives. A null rectangle ends the following.
    mFollowedROI = roi;
    if (mView) mView->update();
}

void VXCoreViewController::panToRI(const QPointF& center) {
    // The centre is given in fractions of the image, and clamping keeps it on the picture.
    mCenter = QPointF(std::clamp(center.x(), 0.0, 1.0), std::clamp(center.y(), 0.0, 1.0));
    emit roiChangedRI(currentROI());
    if (mView) mView->update();
}

void VXCoreViewController::invalidate() {
    mComposedValid = false;
}

void VXCoreViewController::setNeedsImage(const void*) {
    ++mNeedsImageCount;
    invalidate();
    // Listeners are told even while the controller sleeps or has no view; only the paint is held
    // back, and onComputerWake asks for one.
    emit imageChanged();
    if (mView && !mSleeping) mView->update();
}

void VXCoreViewController::setNeedsDisplay(bool immediate) {
    // This paints the present picture again. Unlike setNeedsImage it leaves the composed picture
    // valid.
    ++mNeedsDisplayCount;
    if (!mView || mSleeping) return;
    if (immediate)
        mView->repaint();
    else
        mView->update();
}

QImage VXCoreViewController::composedImage() {
    if (!mComposedValid) {
        // With the preview off the original is shown, but only if there is one; otherwise the
        // edited image stays.
        const QImage& source = mPreviewOn || mOriginal.isNull() ? mImage : mOriginal;
        mComposed = compose(source, mMask, mMaskFlags, mMaskStyle);
        // Both pictures are made in the same pass, so a before and after pair shares one state of
        // mask, flags and style.
        mComposedOriginal = mOriginal.isNull() ? QImage() : compose(mOriginal, mMask, mMaskFlags, mMaskStyle);
        mComposedValid = true;
    }
    return mComposed;
}

QImage VXCoreViewController::composedOriginal() {
    // Called for its side effect of bringing both pictures up to date. Without an original, the
    // pair shows the edited picture on both sides.
    composedImage();
    return mComposedOriginal.isNull() ? mComposed : mComposedOriginal;
}

void VXCoreViewController::onComputerSleep() {
    if (!mAllowSleep) {
        // The request is kept and takes effect when setAllowSleep(true) is called, unless the
        // computer wakes first.
        mSleepHeld = true;
        return;
    }
    mSleeping = true;
}

void VXCoreViewController::onComputerWake() {
    // Forgetting the held request keeps a later setAllowSleep(true) from putting an awake
    // computer's view to sleep.
    mSleepHeld = false;
    mSleeping = false;
    if (mView) mView->update();
}

void VXCoreViewController::setAllowSleep(bool allow) {
    mAllowSleep = allow;
    if (allow && mSleepHeld) {
        mSleepHeld = false;
        mSleeping = true;
    }
}

namespace {

int luminance(QRgb p) {
    // The weights add up to 1000, so white gives exactly 255 and the result stays within 0 to 255.
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

} // namespace

// The displays are applied in a fixed order, mask overlay, clipping, focus peaking, and a later
// one paints over an earlier one. Pixels are written with qRgb, which makes them opaque.
QImage VXCoreViewController::compose(const QImage& image, const QImage& mask, uint32_t flags,
                                     uint32_t maskStyle) {
    if (image.isNull()) return QImage();
    // Without a mask display the image is drawn as it is: a full-size photo
    // is not copied again (about 90 ms for 24 megapixels).
    if (!flags && (image.format() == QImage::Format_ARGB32 || image.format() == QImage::Format_RGB32))
        return image;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (!flags) return out;
    const int w = out.width();
    const int h = out.height();

    // Without a mask (or with one of another size, which is ignored rather
    // than read out of bounds) the overlay has nothing to show.
    if ((flags & kMaskDisplayOverlay) && !mask.isNull() && mask.size() == out.size()) {
        const QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            const uchar* ml = m.constScanLine(y);
            for (int x = 0; x < w; ++x) {
                const int a = ml[x];
                const QRgb p = line[x];
                if (maskStyle == kMaskStyleGray) {
                    line[x] = qRgb(a, a, a);
                } else if (maskStyle == kMaskStyleRedOverBlack) {
                    line[x] = qRgb(a, 0, 0);
                } else { // red over the image, half strength where selected
                    // A fully selected pixel has a = 255 and t = 127: red 100 becomes 100 + 155 *
                    // 127 / 255 = 177 and green 200 becomes 200 * 128 / 255 = 100. With a = 0 the
                    // colour is unchanged.
                    const int t = a / 2;
                    line[x] = qRgb(qRed(p) + (255 - qRed(p)) * t / 255, qGreen(p) * (255 - t) / 255,
                                   qBlue(p) * (255 - t) / 255);
                }
            }
        }
    }
    if (flags & kMaskDisplayClipping) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < w; ++x) {
                const QRgb p = line[x];
                // One full channel is enough for the highlight mark, while the shadow mark needs
                // all three at 0: (255, 40, 0) turns red, (0, 0, 3) stays.
                if (qRed(p) >= 255 || qGreen(p) >= 255 || qBlue(p) >= 255)
                    line[x] = qRgb(255, 0, 0);
                else if (qRed(p) == 0 && qGreen(p) == 0 && qBlue(p) == 0)
                    line[x] = qRgb(0, 0, 255);
            }
        }
    }
    if (flags & kMaskDisplayFocusPeaking) {
        // Edges from the source image's luminance (a Sobel magnitude), so the
        // other displays do not create edges of their own.
        const QImage src = image.convertToFormat(QImage::Format_ARGB32);
        QVector<int> lum(w * h);
        for (int y = 0; y < h; ++y) {
            const auto* line = reinterpret_cast<const QRgb*>(src.constScanLine(y));
            for (int x = 0; x < w; ++x)
                lum[y * w + x] = luminance(line[x]);
        }
        // A straight vertical or horizontal step of d in luminance yields 4 * d, so a step of 25
        // gives 100 and is marked, while 24 gives 96 and is not.
        const int threshold = 96;
        // The outermost pixels are left out because L reads all eight neighbours; an image less
        // than 3 pixels wide or high gets no marks.
        for (int y = 1; y + 1 < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 1; x + 1 < w; ++x) {
                auto L = [&](int dx, int dy) { return lum[(y + dy) * w + x + dx]; };
                const int gx = -L(-1, -1) - 2 * L(-1, 0) - L(-1, 1) + L(1, -1) + 2 * L(1, 0) + L(1, 1);
                const int gy = -L(-1, -1) - 2 * L(0, -1) - L(1, -1) + L(-1, 1) + 2 * L(0, 1) + L(1, 1);
                // The sum of the absolute values stands in for the square root of the squares,
                // which keeps this in integers.
                if (std::abs(gx) + std::abs(gy) > threshold) line[x] = qRgb(0, 255, 0);
            }
        }
    }
    return out;
}

// =====================================================================================
// Requests with callbacks, the frame shown and the view's region
// =====================================================================================

void VXCoreViewController::post(std::function<void()> callback) {
    if (!callback) return;
    // The application object lives on the GUI thread and outlives every
    // controller, so a request ends there even when its controller went.
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) return;
    // Queued even when the caller is on the GUI thread, so a callback does not run in the middle
    // of a paint or of setNeedsImage.
    QMetaObject::invokeMethod(app, std::move(callback), Qt::QueuedConnection);
}

void VXCoreViewController::dropPendingRequests() {
    // The list is taken over and emptied before anything is posted, so a request cannot be ended a
    // second time.
    const QList<PendingRequest> pending = std::move(mPendingRequests);
    mPendingRequests.clear();
    for (const PendingRequest& request : pending)
        post(request.dropped);
}

// A request ends with one of its two callbacks: completion after a dry run or once the frame is
// drawn, dropped when it is replaced, cannot be shown, or the controller goes away.
void VXCoreViewController::setNeedsImage(const VXCoreViewUpdateInfo& info) {
    ++mNeedsImageCount;
    invalidate();
    if (info.dryRun) {
        // What the view shows stays; the new image is made now (a cache or
        // a slide show wrapping the content sees it) and shown later. A
        // request still waiting to be shown would never be: it is dropped.
        dropPendingRequests();
        // A second dry run in a row keeps the frame held by the first, since that is still what
        // the view shows.
        if (!mHoldFrame) {
            mHoldFrame = true;
            mHeldImage = mDrawnImage;
            mHeldSizeRI = mDrawnSizeRI;
        }
        // Made here at once, because displayImage() returns the held frame from now on and would
        // not trigger it.
        composedImage();
        post(info.completion);
        return;
    }
    // An ordinary request ends the hold, so the next paint shows the new picture.
    mHoldFrame = false;
    mHeldImage = QImage();
    mHeldSizeRI = QSize();
    emit imageChanged();
    // A later request takes the place of one the view has not drawn yet.
    dropPendingRequests();
    // A sleeping, hidden or absent view would not draw the frame, and the caller would wait for
    // its completion.
    if (!mView || mSleeping || !mView->isVisible()) {
        post(info.dropped);
        return;
    }
    // Must come before repaint(), which can paint before it returns: frameDrawn completes only the
    // requests it finds in the list.
    mPendingRequests.append({info.completion, info.dropped});
    if (info.leading)
        mView->repaint();
    else
        mView->update();
}

QRect VXCoreViewController::viewROI() const {
    const float m = effectiveMag();
    if (!mView || mImage.isNull() || m <= 0.0f) return QRect();
    const double ratio = devicePixelRatio();
    const QPointF origin = imageOrigin(mView->size(), imageSizeRI(), m, mCenter, mZoom <= 0.0);
    // The view's rectangle as seen from the drawn image's corner, in device pixels: an origin of
    // -100 gives x = 100 at ratio 1. Where the image is smaller than the view, x or y is negative.
    return QRect(int(std::lround(-origin.x() * ratio)), int(std::lround(-origin.y() * ratio)),
                 int(std::lround(mView->width() * ratio)), int(std::lround(mView->height() * ratio)));
}

QImage VXCoreViewController::displayImage() {
    // While a frame is held, changes to the image do not reach the view. The held image is null if
    // nothing had been drawn before.
    return mHoldFrame ? mHeldImage : composedImage();
}

QSize VXCoreViewController::displayImageSizeRI() const {
    if (!mHoldFrame) return imageSizeRI();
    return mHeldSizeRI.isEmpty() ? mHeldImage.size() : mHeldSizeRI;
}

// The view calls this at the end of a paint. It returns earlier while the controller sleeps, so
// requests that are waiting then stay in the list until a later paint.
void VXCoreViewController::frameDrawn(const QImage& image, const QSize& sizeRI) {
    ++(isInteracting() ? mQuickDrawCount : mFullDrawCount);
    // Kept as the frame that a later dry run holds on screen.
    mDrawnImage = image;
    mDrawnSizeRI = sizeRI;
    const QList<PendingRequest> done = std::move(mPendingRequests);
    mPendingRequests.clear();
    for (const PendingRequest& request : done)
        post(request.completion);
}

// =====================================================================================

VXCoreViewControllerNav::VXCoreViewControllerNav(QObject* parent) : VXCoreViewController(parent) {
    // The navigator listens to its own signals, so it handles a mouse event before its tool layers
    // do.
    connect(this, &VXCoreViewController::mousePressEventSignal, this, &VXCoreViewControllerNav::onMousePress);
    connect(this, &VXCoreViewController::mouseMoveEventSignal, this, &VXCoreViewControllerNav::onMouseMove);
    connect(this, &VXCoreViewController::mouseReleaseEventSignal, this,
            &VXCoreViewControllerNav::onMouseRelease);
}

std::optional<QPointF> VXCoreViewControllerNav::imageFraction(const QPointF& viewPos) const {
    const VXCoreView* v = view();
    const QSize image = displayImageSizeRI();
    if (!v || image.isEmpty() || v->width() < 1 || v->height() < 1) return std::nullopt;
    // The whole image fitted and centred, as the view draws it.
    const double s = std::min(double(v->width()) / image.width(), double(v->height()) / image.height());
    const QSizeF shown(image.width() * s, image.height() * s);
    const QPointF topLeft((v->width() - shown.width()) / 2, (v->height() - shown.height()) / 2);
    // For a 400 x 200 image in a 200 x 200 view, s is 0.5 and the picture starts at y = 50, so the
    // point (50, 75) gives (0.25, 0.25). Points in the margins fall outside 0 to 1, and the
    // callers deal with that.
    return QPointF((viewPos.x() - topLeft.x()) / shown.width(), (viewPos.y() - topLeft.y()) / shown.height());
}

void VXCoreViewControllerNav::onMousePress(QMouseEvent* event) {
    mDragging = false;
    if (!event || event->button() != Qt::LeftButton) return;
    const QRectF roi = followedROI();
    // The whole image shown: there is nothing to pan.
    if (roi.width() >= 1.0 && roi.height() >= 1.0) return;
    const std::optional<QPointF> at = imageFraction(event->localPos());
    if (!at || !QRectF(0, 0, 1, 1).contains(*at)) return;
    mDragging = true;
    if (roi.contains(*at)) {
        // Keeps the distance between pointer and centre, so the frame does not jump when grabbed
        // off centre: pressed at 0.6 with the centre at 0.5, a move to 0.7 puts the centre at 0.6.
        // A press outside the frame centres it there at once.
        mGrab = *at - roi.center();
    } else {
        mGrab = QPointF();
        dragCenterTo(*at);
    }
}

void VXCoreViewControllerNav::onMouseMove(QMouseEvent* event) {
    if (!mDragging || !event) return;
    // The view reports moves without a button too, so a release that was missed ends the drag
    // here.
    if (!(event->buttons() & Qt::LeftButton)) {
        mDragging = false;
        return;
    }
    if (const std::optional<QPointF> at = imageFraction(event->localPos())) dragCenterTo(*at - mGrab);
}

void VXCoreViewControllerNav::onMouseRelease(QMouseEvent* event) {
    if (mDragging && event && event->button() == Qt::LeftButton) {
        if (const std::optional<QPointF> at = imageFraction(event->localPos())) dragCenterTo(*at - mGrab);
    }
    mDragging = false;
}

void VXCoreViewControllerNav::dragCenterTo(const QPointF& center) {
    // Only announces the wanted centre. The frame drawn in the navigator moves when onROIChangedRI
    // brings the new region back.
    emit viewCenterChangedRI(QPointF(std::clamp(center.x(), 0.0, 1.0), std::clamp(center.y(), 0.0, 1.0)));
}

// ---- Image sources, activation, sizes and zoom stops ------------------------

void VXCoreViewController::setDataProvider(std::nullptr_t, bool clear) {
    // A plain nullptr would fit both pointer overloads, so this one takes it and clears both kinds
    // of provider.
    setDataProvider(static_cast<QObject*>(nullptr), clear);
    setDataProvider(static_cast<VXCoreViewDataProvider*>(nullptr), clear);
}

void VXCoreViewController::setDataProvider(VXCoreViewDataProvider* provider, bool resetView) {
    // Referenced before the release below, so that setting the same provider again does not
    // destroy it.
    if (provider) provider->AddRef();
    if (mImageSource) mImageSource->Release();
    mImageSource = provider;
    if (mStackDocCtrlr) mStackDocCtrlr->Release();
    mStackDocCtrlr = nullptr;
    // Nothing has been taken from the new source yet; a scale of 0 also makes activate() fetch a
    // picture if the one below fails.
    mSourceScale = 0.0f;
    if (resetView) {
        mZoom = 0.0;
        mCenter = QPointF(0.5, 0.5);
    }
    if (!provider) {
        if (resetView) {
            mImage = QImage();
            mSizeRI = QSize();
            mOriginal = QImage();
            setNeedsImage();
        }
        return;
    }
    takeSourceImage(true);
}

void VXCoreViewController::setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr, bool resetView) {
    if (!ctrlr) {
        setDataProvider(static_cast<VXCoreViewDataProvider*>(nullptr), resetView);
        return;
    }
    auto* provider = new VXCoreStackDocDataProvider(ctrlr);
    setDataProvider(provider, resetView);
    // setDataProvider holds its own reference by now, so the one from new is given back.
    provider->Release();
    // This has to follow setDataProvider, which releases and clears mStackDocCtrlr.
    ctrlr->AddRef();
    mStackDocCtrlr = ctrlr;
}

void VXCoreViewController::refreshSourceImage() {
    // Forced, because the content may have changed although the scale held would still do.
    if (mImageSource) takeSourceImage(true);
}

void VXCoreViewController::takeSourceImage(bool force) {
    if (!mImageSource) return;
    // The picture a render gives covers what the source's edit leaves of
    // the image (a cropped photo is drawn in the crop's proportions).
    const VXRectF rect = mImageSource->filteredImageRectAt100();
    if (rect.isEmpty()) return;
    // The size at 100 %, whatever scale is rendered below, so zoom and coordinates stay the same
    // when a finer picture arrives.
    const QSize sizeRI(int(rect.width + 0.5f), int(rect.height + 0.5f));
    // The magnification drawn: the stored one, else the fit into the view
    // (the whole image while there is no view yet, scaled to 1024 pixels).
    float mag = mZoom > 0.0 ? float(mZoom) : 0.0f;
    if (mag <= 0.0f) {
        const VXSizeF view = calcMaxViewSize();
        mag = view.width > 0 && view.height > 0 ? std::min(view.width / rect.width, view.height / rect.height)
                                                : std::min(1.0f, 1024.0f / std::max(rect.width, rect.height));
    } else {
        // The stored zoom is in logical points, so the ratio is applied here; calcMaxViewSize in
        // the other branch already gives device pixels.
        mag *= float(devicePixelRatio());
    }
    // Above 1 the source is not asked for more than its own pixels, and the view stretches them.
    mag = std::clamp(mag, 1e-4f, 1.0f);
    // With 0.5 held, zooming to 0.3 keeps the picture and zooming to 0.8 asks for a new one. The
    // small margin absorbs rounding.
    if (!force && mag <= mSourceScale + 1e-4f) return; // the pixels held suffice
    VXCoreStackCreateImageParams params(mag, QStringLiteral("view"));
    VXCoreImage* image = nullptr;
    const VXResult err = mImageSource->createImage(params, &image);
    VXImageRef pixels = image ? image->vxImage() : nullptr;
    // On failure the old picture and its scale stay, so the next call can try again.
    if (!err && pixels) {
        mImage = VXQtImageUtils::createQImageFromVXImage(pixels);
        mSizeRI = sizeRI;
        mSourceScale = mag;
        setNeedsImage();
    }
    // The pixels were borrowed from this object, so it is released after they have been used.
    if (image) image->Release();
}

void VXCoreViewController::activate(bool resetView) {
    mActive = true;
    // What the view shows from now on is this source's: a frame a dry run
    // held for a cross-fade is let go.
    if (mHoldFrame) setNeedsImage(VXCoreViewUpdateInfo{});
    if (resetView && mZoom != 0.0) setZoom(0.0);
    // A picture that was already taken is shown again without asking the source.
    if (mImageSource && mSourceScale <= 0.0f) takeSourceImage(true);
    if (mView) mView->update();
}

void VXCoreViewController::deactivate() {
    mActive = false;
}

VXSizeF VXCoreViewController::calcMaxViewSize() const {
    // An empty size tells takeSourceImage that there is no view to fit into yet.
    if (!mView) return VXSizeF{};
    const double ratio = devicePixelRatio();
    return VXSizeF{float(mView->width() * ratio), float(mView->height() * ratio)};
}

const QList<float>& VXCoreViewController::zoomStops() {
    // The list must stay in ascending order, since both searches below return the first match they
    // meet.
    static const QList<float> stops = {0.0625f, 0.125f, 0.25f, 0.333f, 0.5f, 0.667f, 1.0f, 2.0f, 3.0f, 4.0f};
    return stops;
}

float VXCoreViewController::nextZoomStop(float mag) {
    // The tolerance keeps a magnification sitting on a stop from finding that same stop: 0.3 gives
    // 0.333, and 0.333 gives 0.5. From the last stop on, the last one is returned.
    for (float stop : zoomStops())
        if (stop > mag + 1e-4f) return stop;
    return zoomStops().last();
}

float VXCoreViewController::previousZoomStop(float mag) {
    const QList<float>& stops = zoomStops();
    // Searched from the top, so the first stop below mag is the nearest: 1.0 gives 0.667, and
    // 0.0625 stays at the first stop.
    for (int i = stops.size() - 1; i >= 0; --i)
        if (stops[i] < mag - 1e-4f) return stops[i];
    return stops.first();
}

#include "vx/framework/moc_VXCoreViewController.cpp"
