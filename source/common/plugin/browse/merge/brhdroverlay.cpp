/*
 * Turns a merge's ghost map into marks over a picture by way of mip levels and the HDR-overlay
 * filter. loadGhostMap fills the mips that both marking paths read: onUpdateOverlayImage for the
 * view's drawn frame, markedImage for a whole photo. Each path picks a level by magnification,
 * flattens it to an 8-bit plane and hands it to mark. The frame path also needs a live controller
 * and a non-empty overlay rectangle, and clears the overlay without them; markedImage needs just
 * the map.
 */
#include "brhdroverlay.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreFilterHDROverlay.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// An 8-bit image over a QImage's pixels (the QImage must outlive it).
VXResult wrap(QImage& image, int32_t planes, int32_t space, VXImageRef* out) {
    // No pixels are copied here: the new image reads straight from the QImage's buffer, stepping
    // by its bytesPerLine, because QImage may pad its rows.
    return VXImageCreateMemory(VXRect{0, 0, image.width(), image.height()}, 8, planes, space, 0, image.bits(),
                               size_t(image.bytesPerLine()), out);
}

// One 8-bit plane of a mip level as a grey image.
QImage greyOf(VXImageRef level) {
    const VXRect b = VXImageGetBounds(level);
    QImage out(b.width, b.height, QImage::Format_Grayscale8);
    if (out.isNull()) return out;
    const size_t col = VXImageGetColBytes(level);
    // 16-bit samples keep their high byte, so 0x80FF becomes 0x80 (128). 8-bit samples are taken
    // as they are, and a row without a sample pointer turns 0, which marks nothing.
    const bool sixteen = VXImageGetPlaneBytes(level) == 2;
    for (int y = 0; y < b.height; ++y) {
        const uint8_t* p = VXImageGetSamplePointer(level, b.x, b.y + y, 0);
        uchar* row = out.scanLine(y);
        for (int x = 0; x < b.width; ++x)
            row[x] = !p        ? 0
                     : sixteen ? uchar(*reinterpret_cast<const uint16_t*>(p + x * col) >> 8)
                               : p[x * col];
    }
    return out;
}

} // namespace

BRHDROverlay::BRHDROverlay(VXCoreViewController* controller, QObject* parent)
    : VXCoreViewLayer(parent), mController(controller) {
    // The view hands its frame only to layers that ask for it; this layer
    // takes it in onUpdateOverlayImage.
    setUpdateOverlayImageCB([](const QImage&) {});
}

BRHDROverlay::~BRHDROverlay() = default;

VXResult BRHDROverlay::loadGhostMap(VXImageRef ghostMap) {
    // The old map and its drawn marks go first, so a null map or a failed load cannot leave marks
    // from an earlier merge on screen.
    mMips.clear();
    setOverlayImage(QImage());
    if (!ghostMap) return kVXNoErr;
    const VXResult err = mMips.load(ghostMap);
    if (err) mMips.clear();
    return err;
}

VXResult BRHDROverlay::mark(const QImage& frame, const QImage& mask, QImage* out) {
    // These two copies own the pixels the wrapped images point at. They are declared before the
    // owners, so they are destroyed after them; keep that order.
    QImage in = frame.convertToFormat(QImage::Format_RGB888);
    QImage m = mask.convertToFormat(QImage::Format_Grayscale8);
    if (in.isNull() || m.isNull()) return VX_LOG_EVENT(kVXErrNoMemory);
    VXImageOwner inImage, maskImage;
    VXResult err = wrap(in, 3, kVXColorSpaceRGB, inImage.out());
    if (!err) err = wrap(m, 1, kVXColorSpaceGray, maskImage.out());
    if (err) return VX_LOG_EVENT(err);
    VXCoreImageOwner input(VXCoreImage::imageFromVXImage(inImage.get()));
    VXCoreImageOwner maskCore(VXCoreImage::imageFromVXImage(maskImage.get()));
    VXCoreFilter* created = nullptr;
    if ((err = VXCoreFilter::createFilterWithClassName(kVXCoreFilterHDROverlay, &created))) return err;
    // The owner releases the filter on each return below, while `created` and `overlay` stay plain
    // pointers to the same object.
    VXCoreFilterOwner filter(created);
    auto* overlay = static_cast<VXCoreFilterHDROverlay*>(created);
    overlay->setMaskImage(maskCore.get());
    overlay->setInputImage(input.get());
    VXCoreImage* marked = nullptr;
    if ((err = overlay->outputImage(&marked))) return err;
    VXCoreImageOwner markedOwner(marked);
    VXImageRef px = marked->vxImage();
    const VXRect b = VXImageGetBounds(px);
    QImage result(b.width, b.height, QImage::Format_RGB888);
    if (result.isNull()) return VX_LOG_EVENT(kVXErrNoMemory);
    const size_t col = VXImageGetColBytes(px);
    // The filter's result is read plane by plane through its own column step and interleaved into
    // RGB888, where channel c of pixel x sits at byte x * 3 + c.
    for (int y = 0; y < b.height; ++y) {
        uchar* row = result.scanLine(y);
        for (int c = 0; c < 3; ++c) {
            const uint8_t* p = VXImageGetSamplePointer(px, b.x, b.y + y, c);
            for (int x = 0; x < b.width; ++x)
                row[x * 3 + c] = p ? p[x * col] : 0;
        }
    }
    *out = result;
    return kVXNoErr;
}

QImage BRHDROverlay::markedImage(const QImage& image) const {
    // The early return also guarantees a base image for the width read below.
    if (image.isNull() || !hasGhostMap()) return image;
    // The level the image's size needs, measured in ghost-map pixels.
    const double mag = double(image.width()) / std::max(1, VXImageGetBounds(mMips.baseImage()).width);
    // An image 500 pixels wide over a 2000 pixel map gives 0.25, so the level is chosen for a
    // quarter of the map's size. A cancelled request is not logged, as it is no error.
    VXCoreImage* level = nullptr;
    if (VXResult err = mMips.imageForMag(QStringLiteral("RenderKey"), mag, &level)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return image;
    }
    VXCoreImageOwner held(level);
    QImage out;
    // The mask goes in at the level's own size, unlike the frame path, which builds one of the
    // frame's size. A nonzero code from mark returns the unmarked image.
    return mark(image, greyOf(level->vxImage()), &out) ? image : out;
}

void BRHDROverlay::onUpdateOverlayImage(const QImage& frame) {
    if (frame.isNull() || !hasGhostMap() || !mController || mOverlayRect.isEmpty()) {
        setOverlayImage(QImage());
        return;
    }
    // Where the photo lies in the frame (device pixels of the view).
    const double ratio = mController->devicePixelRatio();
    // riToLocal gives view coordinates; the device pixel ratio brings them to the frame's pixels.
    // At ratio 2 a corner at 100 lands on pixel 200.
    const QPointF topLeft = mController->riToLocal(mOverlayRect.topLeft()) * ratio;
    const QPointF bottomRight = mController->riToLocal(mOverlayRect.bottomRight()) * ratio;
    const double drawnW = bottomRight.x() - topLeft.x(), drawnH = bottomRight.y() - topLeft.y();
    // Written as a negated test so that NaN is turned away along with zero and negative sizes,
    // before the divisions below.
    if (!(drawnW > 0) || !(drawnH > 0)) {
        setOverlayImage(QImage());
        return;
    }
    // The drawn magnification of the overlay rectangle, over the ghost
    // map's own scale to it: the magnification in ghost-map pixels.
    const double overlayMag = drawnW / mOverlayRect.width();
    // With a rectangle 4000 wide, a map 1000 wide and 2000 pixels drawn, overlayMag is 0.5 and
    // scale 0.25, so the level is asked for at 0.5 / 0.25 = 2.
    const double scale = double(VXImageGetBounds(mMips.baseImage()).width) / mOverlayRect.width();
    VXCoreImage* level = nullptr;
    if (VXResult err = mMips.imageForMag(QStringLiteral("RenderKey"), overlayMag / scale, &level)) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return;
    }
    VXCoreImageOwner held(level);
    const QImage grey = greyOf(level->vxImage());
    if (grey.isNull()) return;
    // The level laid over the photo's place in the frame.
    QImage mask(frame.size(), QImage::Format_Grayscale8);
    // A new QImage holds undefined pixels. Zero means nothing moved, so the parts of the frame
    // outside the photo stay unmarked.
    mask.fill(0);
    // The edges are rounded outwards to cover partly drawn pixels and clamped to the frame, since
    // a zoomed-in photo reaches beyond it. The range checks in the loops drop what falls outside
    // the level.
    const int x0 = std::max(0, int(std::floor(topLeft.x()))),
              x1 = std::min(frame.width(), int(std::ceil(bottomRight.x())));
    const int y0 = std::max(0, int(std::floor(topLeft.y()))),
              y1 = std::min(frame.height(), int(std::ceil(bottomRight.y())));
    for (int y = y0; y < y1; ++y) {
        // Samples at the pixel's centre, nearest neighbour. With the photo's top at 10, drawnH 200
        // and a level 50 rows high, y = 110 gives 100.5 / 200 * 50 = 25.125, so row 25.
        const int gy = int((y + 0.5 - topLeft.y()) / drawnH * grey.height());
        if (gy < 0 || gy >= grey.height()) continue;
        const uchar* g = grey.constScanLine(gy);
        uchar* row = mask.scanLine(y);
        for (int x = x0; x < x1; ++x) {
            const int gx = int((x + 0.5 - topLeft.x()) / drawnW * grey.width());
            if (gx >= 0 && gx < grey.width()) row[x] = g[gx];
        }
    }
    QImage out;
    if (!mark(frame, mask, &out)) setOverlayImage(out);
}
