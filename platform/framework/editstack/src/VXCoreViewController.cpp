#include "vx/framework/VXCoreViewController.h"

#include <QMetaType>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXStackSoftProof.h"

QString VXFourCharCodeToString(uint32_t code) {
    QString text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((code >> shift) & 0xff);
        if (c < 0x20 || c > 0x7e) return QStringLiteral("????");
        text.append(QLatin1Char(c));
    }
    return text;
}

void VXRegisterPreviewMetaTypes() {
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
    if (mSoftProof) mSoftProof->Release();
    if (mView) mView->setController(nullptr);
}

void VXCoreViewController::setView(VXCoreView* view) {
    if (mView == view) return;
    VXCoreView* old = mView.data();
    mView = view;
    if (old && old->controller() == this) old->setController(nullptr);
    if (view && view->controller() != this) view->setController(this);
}

void VXCoreViewController::setImage(const QImage& edited) {
    mImage = edited;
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
    if (!provider && clear) {
        mImage = QImage();
        mOriginal = QImage();
        mMask = QImage();
        setNeedsImage();
    }
}

void VXCoreViewController::setMaskDisplayFlags(bool overlay, bool clipping, bool focusPeaking) {
    mMaskFlags = (overlay ? kMaskDisplayOverlay : 0u) | (clipping ? kMaskDisplayClipping : 0u) |
                 (focusPeaking ? kMaskDisplayFocusPeaking : 0u);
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

void VXCoreViewController::setSoftProof(VXStackSoftProof* proof) {
    if (proof == mSoftProof) return;
    if (proof) proof->AddRef();
    if (mSoftProof) mSoftProof->Release();
    mSoftProof = proof;
    invalidate();
}

void VXCoreViewController::setVideoCardStrength(float strength) {
    mVideoCardStrength = std::clamp(strength, 0.0f, 1.0f);
}

void VXCoreViewController::zoomToFit(bool) {
    setZoom(0.0);
}

void VXCoreViewController::setZoom(double magnification) {
    mZoom = magnification < 0.0 ? 0.0 : magnification;
    emit roiChangedRI(currentROI());
    if (mView) mView->update();
}

QRectF VXCoreViewController::currentROI() const {
    if (!mFollowedROI.isNull()) return mFollowedROI;
    if (mZoom <= 0.0 || !mView || mImage.isNull()) return QRectF(0, 0, 1, 1);
    const double w = std::min(1.0, mView->width() / (mImage.width() * mZoom));
    const double h = std::min(1.0, mView->height() / (mImage.height() * mZoom));
    return QRectF(mCenter.x() - w / 2, mCenter.y() - h / 2, w, h);
}

void VXCoreViewController::onROIChangedRI(const QRectF& roi) {
    mFollowedROI = roi;
    if (mView) mView->update();
}

void VXCoreViewController::panToRI(const QPointF& center) {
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
    emit imageChanged();
    if (mView && !mSleeping) mView->update();
}

void VXCoreViewController::setNeedsDisplay(bool immediate) {
    ++mNeedsDisplayCount;
    if (!mView || mSleeping) return;
    if (immediate)
        mView->repaint();
    else
        mView->update();
}

QImage VXCoreViewController::composedImage() {
    if (!mComposedValid) {
        const QImage& source = mPreviewOn || mOriginal.isNull() ? mImage : mOriginal;
        mComposed = compose(source, mMask, mMaskFlags, mMaskStyle);
        mComposedOriginal = mOriginal.isNull() ? QImage() : compose(mOriginal, mMask, mMaskFlags, mMaskStyle);
        mComposedValid = true;
    }
    return mComposed;
}

QImage VXCoreViewController::composedOriginal() {
    composedImage();
    return mComposedOriginal.isNull() ? mComposed : mComposedOriginal;
}

void VXCoreViewController::onComputerSleep() {
    mSleeping = true;
}

void VXCoreViewController::onComputerWake() {
    mSleeping = false;
    if (mView) mView->update();
}

namespace {

int luminance(QRgb p) {
    return (qRed(p) * 299 + qGreen(p) * 587 + qBlue(p) * 114) / 1000;
}

} // namespace

QImage VXCoreViewController::compose(const QImage& image, const QImage& mask, uint32_t flags,
                                     uint32_t maskStyle) {
    if (image.isNull()) return QImage();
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
        const int threshold = 96;
        for (int y = 1; y + 1 < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 1; x + 1 < w; ++x) {
                auto L = [&](int dx, int dy) { return lum[(y + dy) * w + x + dx]; };
                const int gx = -L(-1, -1) - 2 * L(-1, 0) - L(-1, 1) + L(1, -1) + 2 * L(1, 0) + L(1, 1);
                const int gy = -L(-1, -1) - 2 * L(0, -1) - L(1, -1) + L(-1, 1) + 2 * L(0, 1) + L(1, 1);
                if (std::abs(gx) + std::abs(gy) > threshold) line[x] = qRgb(0, 255, 0);
            }
        }
    }
    return out;
}

VXCoreViewControllerNav::VXCoreViewControllerNav(QObject* parent) : VXCoreViewController(parent) {}

void VXCoreViewControllerNav::dragCenterTo(const QPointF& center) {
    emit viewCenterChangedRI(QPointF(std::clamp(center.x(), 0.0, 1.0), std::clamp(center.y(), 0.0, 1.0)));
}
