/*
 * Wraps a VXImageRef in a counted object and offers pixel helpers on top of it. A wrapper owns
 * exactly one reference to its image, taken by retaining or by adopting, and gives it back in its
 * destructor. The helpers return a result code, clear their output pointer before doing any work,
 * and hand the caller one reference on success. Pixel loops go through vxReadPixels and
 * vxWritePixels, so they see 16-bit samples whatever the image's depth.
 */
#include "vx/framework/VXCoreImage.h"

#include <atomic>
#include <cmath>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"

VXCoreImage* VXCoreImage::imageFromVXImage(VXImageRef image) {
    if (!image) return nullptr;
    return new VXCoreImage(VXImageRetain(image));
}

// Takes over the caller's reference without retaining, so the caller must not release it
// afterwards. A null image gives null.
VXCoreImage* VXCoreImage::imageAdoptingVXImage(VXImageRef image) {
    if (!image) return nullptr;
    return new VXCoreImage(image);
}

namespace {
std::atomic<int64_t> gLiveImages{0};
} // namespace

VXCoreImage::VXCoreImage(VXImageRef adopted) : mImage(adopted) {
    // Relaxed order is enough because the counter is only a tally; no other data is published
    // through it.
    gLiveImages.fetch_add(1, std::memory_order_relaxed);
}

VXCoreImage::~VXCoreImage() {
    VXImageRelease(mImage);
    gLiveImages.fetch_sub(1, std::memory_order_relaxed);
}

int64_t VXCoreImage::liveCount() {
    return gLiveImages.load(std::memory_order_relaxed);
}

VXRectF VXCoreImage::extent() const {
    return VXRectFFromVXRect(VXImageGetBounds(mImage));
}

void VXCoreImage::setName(const char* name) {
    mName = QString::fromUtf8(name ? name : "");
    VXImageSetName(mImage, name);
}

VXResult VXCoreImageUtils::createScaledImage(VXCoreImage* image, double scale, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    // Written as !(scale > 0) so that a NaN scale is refused along with zero and negative ones.
    if (!image || !image->vxImage() || !(scale > 0)) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect b = image->bounds();
    // At a scale of practically 1 the caller gets the same object with one more reference, not a
    // copy, so changing the result would change the source too.
    if (std::fabs(scale - 1.0) < 1e-6) {
        *outImage = VXCoreRetain(image);
        return kVXNoErr;
    }
    // The origin is scaled with the size: bounds at x 100, width 200 and scale 0.5 become x 50,
    // width 100.
    const VXRect target = VXRectFToVXRectISQ(
        VXRectF{float(b.x * scale), float(b.y * scale), float(b.width * scale), float(b.height * scale)});
    if (VXRectEmpty(target)) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner scaled;
    VXResult err = VXImageCreateWithParams2(
        target, VXImageGetDepth(image->vxImage()), VXImageGetNumPlanes(image->vxImage()),
        VXImageGetColorSpaceType(image->vxImage()), VXImageGetTransparency(image->vxImage()),
        kVXImageInterleaved, scaled.out());
    if (err) return VX_LOG_EVENT(err);
    err = VXImageBlit(image->vxImage(), b, scaled.get(), target, kVXBlitSmooth);
    if (err) return VX_LOG_EVENT(err);
    *outImage = VXCoreImage::imageAdoptingVXImage(scaled.release());
    return kVXNoErr;
}

VXResult VXCoreImageUtils::createWorkingImage(VXImageRef image, VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    // A 16-bit input is still copied, so the caller can change the result without touching the
    // source.
    const VXResult err = VXImageGetDepth(image) == 16 ? VXImageCreateCopy(image, outImage)
                                                      : VXImageConvertToDepth(image, 16, outImage);
    if (err) return VX_LOG_EVENT(err);
    return kVXNoErr;
}

// The image keeps its transparency and carries no mark that it has been multiplied, so a second
// call would darken it again. An error part way leaves the rows above already premultiplied.
VXResult VXCoreImageUtils::premultiplyInPlace(VXImageRef image) {
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    if (VXImageGetTransparency(image) <= 0) return kVXNoErr;
    const VXRect b = VXImageGetBounds(image);
    if (VXRectEmpty(b)) return kVXNoErr;
    // Row by row, so a large image needs one row of working memory.
    VXCorePixels row;
    for (int32_t y = 0; y < b.height; ++y) {
        const VXRect r{b.x, b.y + y, b.width, 1};
        VXResult err = vxReadPixels(image, r, &row);
        if (err) return err;
        const int32_t p = row.planes, cp = row.colorPlanes();
        for (int32_t x = 0; x < row.width; ++x) {
            uint16_t* px = row.samples.data() + size_t(x) * p;
            const uint32_t a = px[p - 1];
            // Adding 32767 rounds to nearest: colour 40000 at alpha 32768 gives 20000. The largest
            // sum, 65535 * 65535 + 32767, still fits in 32 unsigned bits.
            for (int32_t c = 0; c < cp; ++c)
                px[c] = uint16_t((uint32_t(px[c]) * a + 32767) / 65535);
        }
        err = vxWritePixels(image, r, row);
        if (err) return err;
    }
    return kVXNoErr;
}

VXResult VXCoreImageUtils::createOpaqueImage(VXImageRef image, VXImageRef* outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!image) return VX_LOG_EVENT(kVXErrInternal);
    // Without transparency there is nothing to drop, so the source itself is returned with an
    // added reference.
    if (VXImageGetTransparency(image) <= 0) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    const VXRect b = VXImageGetBounds(image);
    const int32_t planes = VXImageGetNumPlanes(image);
    VXImageOwner opaque;
    VXResult err =
        VXImageCreateWithParams2(VXRect{0, 0, b.width, b.height}, VXImageGetDepth(image), planes - 1,
                                 VXImageGetColorSpaceType(image), 0, kVXImageInterleaved, opaque.out());
    if (err) return VX_LOG_EVENT(err);
    // The source is only read: the premultiplied colour goes straight into
    // the new image, one row at a time.
    VXCorePixels row, outRow;
    outRow.width = b.width;
    outRow.height = 1;
    outRow.planes = planes - 1;
    outRow.hasAlpha = false;
    outRow.samples.resize(size_t(b.width) * size_t(planes - 1));
    // The new image starts at 0,0 while the source may not: with b.y at 40, row 3 is read from row
    // 43 and written to row 3.
    for (int32_t y = 0; y < b.height; ++y) {
        err = vxReadPixels(image, VXRect{b.x, b.y + y, b.width, 1}, &row);
        if (err) return err;
        for (int32_t x = 0; x < b.width; ++x) {
            const uint16_t* px = row.samples.data() + size_t(x) * planes;
            const uint32_t a = px[planes - 1];
            uint16_t* o = outRow.samples.data() + size_t(x) * (planes - 1);
            for (int32_t c = 0; c < planes - 1; ++c)
                o[c] = uint16_t((uint32_t(px[c]) * a + 32767) / 65535);
        }
        err = vxWritePixels(opaque.get(), VXRect{0, y, b.width, 1}, outRow);
        if (err) return err;
    }
    *outImage = opaque.release();
    return kVXNoErr;
}
