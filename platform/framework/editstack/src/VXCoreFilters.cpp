// The framework's own filters: geometry (rotation, crop), transparency, the
// three sharpening methods with colour protection, and film grain. All work
// on 16-bit interleaved buffers (VXCorePixels); the sharpening and the
// protection run in bands on the effects' render workers, their box blurs
// made row by row with integer sums.

#include <algorithm>
#include <cmath>

#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>

#include "VXCoreFilterAssets.h"
#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/effects/VXEffectsSharpenRows.h"
#include "vx/framework/VXCoreFilterHDROverlay.h"
#include "vx/framework/VXCoreFilterQuickMaskOverlay.h"
#include "vx/framework/VXCoreStackBundles.h"

namespace {

// Tells whether an angle is a quarter turn within 0.001 degrees and, if so, which one. The
// direction is written only when the result is true. Both outputExtent and render of the rotation
// ask here, so that the size announced and the pixels drawn follow the same branch.
bool isQuarterMultiple(double degrees, int32_t* direction) {
    double a = std::fmod(degrees, 360.0);
    // std::fmod keeps the sign of its input, so -90 stays -90 and is lifted to 270 here, which
    // gives k = 3 and a clockwise turn.
    if (a < 0) a += 360.0;
    const double k = std::round(a / 90.0);
    if (std::fabs(a - k * 90.0) > 0.001) return false;
    // The remainder matters just below a full circle: 359.9995 rounds to k = 4, which has to count
    // as no rotation.
    switch (int32_t(k) % 4) {
    case 0:
        *direction = kVXRotateNone;
        break;
    case 1:
        *direction = kVXRotate90CCW;
        break;
    case 2:
        *direction = kVXRotate180;
        break;
    default:
        *direction = kVXRotate90CW;
        break;
    }
    return true;
}

// Adds `detail` (signed, per sample) weighted by `gain` to the colour planes
// of `count` samples of `planes` interleaved planes; differences up to
// `threshold` stay as they are.
void addDetail(uint16_t* s, const uint16_t* b, size_t count, int32_t planes, int32_t colorPlanes, double gain,
               double threshold) {
    // Without an alpha plane all samples are colour, and the whole run can go to the row routine.
    // The loop below serves buffers with alpha, whose last plane has to pass through unchanged.
    if (planes == colorPlanes) return VXEffectsAddDetailRow(s, b, count, gain, threshold);
    for (size_t i = 0; i < count; ++i) {
        if (int32_t(i % size_t(planes)) >= colorPlanes) continue;
        const double d = double(s[i]) - double(b[i]);
        // The threshold only decides whether a sample changes; it is not subtracted from the
        // difference. With a threshold of 1028 and a gain of 1, a difference of 1000 does nothing,
        // while 1100 is added in full.
        if (std::fabs(d) <= threshold) continue;
        s[i] = vxClamp16(double(s[i]) + d * gain);
    }
}

// Blurs every row of the band with `blurs` (made over the band's rows, or
// chained) and hands `apply` each row of the band with the rows the blurs
// made for it, top to bottom; a row may be written as it is handed.
template <typename Apply>
void forEachRowWithBlurs(VXCorePixels& px, std::initializer_list<VXBoxBlurRows*> blurs, Apply&& apply) {
    // Each blur gives its rows strictly in order through next(), so the blurs must be newly made
    // for the band and must not be advanced by anyone else. There is room for two; with a single
    // blur, the third argument of apply is null.
    for (int32_t y = 0; y < px.height; ++y) {
        const uint16_t* made[2] = {nullptr, nullptr};
        size_t k = 0;
        for (VXBoxBlurRows* blur : blurs)
            made[k++] = blur->next();
        apply(px.row(y), made[0], made[1]);
    }
}

// The returned function holds a reference to the band, not a copy, so the band has to outlive the
// blur that reads through it.
VXBoxBlurRows::Source bandRows(VXCorePixels& px) {
    return [&px](int32_t y) { return px.row(y); };
}

// Converts a radius given for the full-size photo to the current render scale, and never below 1,
// so a preview still shows some sharpening. A radius of 1 at 25 % rounds to 0 and becomes 1; a
// radius of 10 at 25 % becomes 3.
int32_t scaledRadius(double radius, float scale) {
    return std::max(1, int32_t(std::lround(radius * double(scale))));
}

// One pixel of `src` between its four neighbours (x0, y0) to (x1, y1),
// weighted by fx across and fy down, written to `out`.
void bilinearPixel(const VXCorePixels& src, int32_t x0, int32_t y0, int32_t x1, int32_t y1, double fx,
                   double fy, uint16_t* out) {
    // Two blends across, one on each row, then one down between them. With fx = 0.5 and fy = 0.25,
    // neighbours 100 and 200 above and 300 and 400 below give 150 and 350, and so 200. At an image
    // edge the caller may pass the same column or row twice.
    const int32_t p = src.planes;
    const uint16_t* a = src.row(y0) + size_t(x0) * p;
    const uint16_t* b = src.row(y0) + size_t(x1) * p;
    const uint16_t* d = src.row(y1) + size_t(x0) * p;
    const uint16_t* e = src.row(y1) + size_t(x1) * p;
    for (int32_t k = 0; k < p; ++k) {
        const double top = a[k] + (b[k] - double(a[k])) * fx;
        const double bottom = d[k] + (e[k] - double(d[k])) * fx;
        out[k] = vxClamp16(top + (bottom - top) * fy);
    }
}

} // namespace

// ---- rotation ------------------------------------------------------------

VXCoreFilterRotationTransform::VXCoreFilterRotationTransform()
    : VXCoreFilter(kVXCoreFilterRotationTransform) {}

bool VXCoreFilterRotationTransform::outputExtent(VXRectF* extent) const {
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input || !extent) return false;
    const VXRectF in = input->extent();
    int32_t direction = 0;
    // A turn of 90 or 270 degrees swaps width and height: a 600 by 400 input gives 400 by 600 at
    // the same origin. Other angles get the bounding box of the turned rectangle, which is larger
    // than the input and has empty corners.
    if (isQuarterMultiple(angle(), &direction)) {
        // Quarter turns keep the origin so pixels land on whole positions.
        const bool swap = direction == kVXRotate90CW || direction == kVXRotate90CCW;
        *extent = VXRectF{in.x, in.y, swap ? in.height : in.width, swap ? in.width : in.height};
    } else {
        *extent = VXRectFRotatedBounds(in, angle());
    }
    return !extent->isEmpty();
}

// Quarter turns move whole pixels and lose nothing. Other angles walk over the output and fetch
// for each pixel the place it came from in the input, so that no holes appear between the pixels.
VXResult VXCoreFilterRotationTransform::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    int32_t direction = 0;
    if (isQuarterMultiple(angle(), &direction)) {
        VXImageOwner turned;
        VXResult err = VXImageCreateRotatedImage(input, direction, turned.out());
        if (err) return VX_LOG_EVENT(err);
        const VXRect src = VXImageGetBounds(turned.get());
        const VXRect dst = VXImageGetBounds(output);
        // The turned image has its own origin, so it is placed at the output's top left corner
        // with its own width and height.
        err =
            VXImageBlit(turned.get(), src, output, VXRect{dst.x, dst.y, src.width, src.height}, kVXBlitCopy);
        return err ? VX_LOG_EVENT(err) : kVXNoErr;
    }
    const VXRect inB = VXImageGetBounds(input);
    const VXRect outB = VXImageGetBounds(output);
    VXCorePixels src, dst;
    VXResult err = vxReadPixels(input, inB, &src);
    if (err) return err;
    dst.width = outB.width;
    dst.height = outB.height;
    dst.planes = src.planes;
    dst.hasAlpha = src.hasAlpha;
    // Filled with zeros because the loop skips pixels that fall outside the turned photo. These
    // stay transparent when there is an alpha plane and black when there is none.
    dst.samples.assign(size_t(outB.width) * size_t(outB.height) * size_t(src.planes), 0);
    const double rad = angle() * M_PI / 180.0, c = std::cos(rad), s = std::sin(rad);
    const double cx = inB.x + inB.width / 2.0, cy = inB.y + inB.height / 2.0;
    const int32_t p = src.planes;
    for (int32_t y = 0; y < outB.height; ++y) {
        uint16_t* row = dst.row(y);
        for (int32_t x = 0; x < outB.width; ++x) {
            // The offsets run from the input's centre to the middle of the output pixel, hence the
            // 0.5. The same half is taken off again below, so that a whole number in ix or iy is
            // exactly a pixel centre of the input.
            const double ox = outB.x + x + 0.5 - cx, oy = outB.y + y + 0.5 - cy;
            // Inverse of a counter-clockwise turn on a y-down screen.
            const double ix = c * ox - s * oy + cx - inB.x - 0.5;
            const double iy = s * ox + c * oy + cy - inB.y - 0.5;
            // Half a pixel beyond the outermost centres still belongs to the photo. At ix = -0.3
            // the column is clamped to 0 and fx to 0, so the edge pixel is repeated rather than
            // blended with something outside.
            if (ix < -0.5 || iy < -0.5 || ix > inB.width - 0.5 || iy > inB.height - 0.5) continue;
            const int32_t x0 = std::clamp(int32_t(std::floor(ix)), 0, inB.width - 1);
            const int32_t y0 = std::clamp(int32_t(std::floor(iy)), 0, inB.height - 1);
            const int32_t x1 = std::min(x0 + 1, inB.width - 1), y1 = std::min(y0 + 1, inB.height - 1);
            const double fx = std::clamp(ix - x0, 0.0, 1.0), fy = std::clamp(iy - y0, 0.0, 1.0);
            bilinearPixel(src, x0, y0, x1, y1, fx, fy, row + size_t(x) * p);
        }
    }
    return vxWritePixels(output, outB, dst);
}

// ---- bilinear scale -------------------------------------------------------

VXCoreFilterBilinearScaleTransform::VXCoreFilterBilinearScaleTransform()
    : VXCoreFilter(QStringLiteral("VXCoreFilterBilinearScaleTransform")) {}

bool VXCoreFilterBilinearScaleTransform::outputExtent(VXRectF* extent) const {
    VXCoreImage* input = inputImageAtIndex(0);
    const float factor = scale();
    // The negated comparison also turns away a NaN scale, as the check in render does.
    if (!input || !extent || !(factor > 0)) return false;
    // The size is rounded to whole pixels and kept at 1 or more: 101 pixels at a scale of 0.5 are
    // 50.5 and become 51, and a tiny photo never shrinks to nothing.
    const VXRect in = input->bounds();
    *extent = VXRectF{float(in.x), float(in.y), std::max(1.0f, std::round(in.width * factor)),
                      std::max(1.0f, std::round(in.height * factor))};
    return true;
}

VXResult VXCoreFilterBilinearScaleTransform::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input || !(scale() > 0)) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect inB = VXImageGetBounds(input);
    const VXRect outB = VXImageGetBounds(output);
    VXCorePixels src, dst;
    if (VXResult err = vxReadPixels(input, inB, &src)) return err;
    dst.width = outB.width;
    dst.height = outB.height;
    dst.planes = src.planes;
    dst.hasAlpha = src.hasAlpha;
    dst.samples.assign(size_t(outB.width) * size_t(outB.height) * size_t(src.planes), 0);
    // The exact ratio of the whole sizes, so the last pixel centre maps
    // inside the input.
    const double sx = double(inB.width) / outB.width, sy = double(inB.height) / outB.height;
    const int32_t p = src.planes;
    for (int32_t y = 0; y < outB.height; ++y) {
        // Enlarging maps the first and last pixels slightly outside the input, for instance to
        // -0.25 at a scale of 2. The clamp repeats the edge there, and it also keeps the value at
        // zero or above, so the plain integer conversion below rounds down.
        const double iy = std::clamp((y + 0.5) * sy - 0.5, 0.0, double(inB.height - 1));
        const int32_t y0 = int32_t(iy), y1 = std::min(y0 + 1, inB.height - 1);
        const double fy = iy - y0;
        uint16_t* row = dst.row(y);
        for (int32_t x = 0; x < outB.width; ++x) {
            const double ix = std::clamp((x + 0.5) * sx - 0.5, 0.0, double(inB.width - 1));
            const int32_t x0 = int32_t(ix), x1 = std::min(x0 + 1, inB.width - 1);
            const double fx = ix - x0;
            bilinearPixel(src, x0, y0, x1, y1, fx, fy, row + size_t(x) * p);
        }
    }
    return vxWritePixels(output, outB, dst);
}

// ---- crop ----------------------------------------------------------------

VXCoreFilterCrop::VXCoreFilterCrop() : VXCoreFilter(kVXCoreFilterCrop) {}

// The crop rectangle is stored in full-size pixels and scaled here. An empty one means no crop and
// passes the input's extent on; a crop that lies wholly outside the photo leaves an empty
// intersection, and the method returns false.
bool VXCoreFilterCrop::outputExtent(VXRectF* extent) const {
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input || !extent) return false;
    const VXRectF crop = cropRect();
    if (crop.isEmpty()) {
        *extent = input->extent();
    } else {
        // Whole pixels of the crop's own size: the origin snapped down, the
        // width and height rounded (a covering rectangle grew a crop that
        // did not start on a whole pixel by one row or column).
        const double s = scaleFactor();
        // The small addition catches products that fall just short of a whole number: 9.9995
        // becomes 10 and not 9, while 9.5 still snaps down to 9.
        const auto origin = [](double v) { return std::floor(v + 0.001); };
        const double x = origin(crop.x * s), y = origin(crop.y * s);
        const double w = std::max(1.0, std::round(crop.width * s)),
                     h = std::max(1.0, std::round(crop.height * s));
        *extent = VXRectFIntersect(input->extent(), VXRectF{float(x), float(y), float(w), float(h)});
    }
    return !extent->isEmpty();
}

// ---- opaque alpha ----------------------------------------------------------

VXCoreFilterSetAlphaTo1::VXCoreFilterSetAlphaTo1() : VXCoreFilter(kVXCoreFilterSetAlphaTo1) {}

// Takes one of two ways. An image without transparency is converted at its own depth to one that
// has it; an image with transparency is copied and its alpha samples are overwritten. The input
// itself is not written to. The caller's pointer is cleared first, so it is null after a failure.
VXResult VXCoreFilterSetAlphaTo1::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner result;
    if (VXImageGetTransparency(input) <= 0) {
        const VXResult err =
            VXImageConvertToDepthWithTransparency(input, VXImageGetDepth(input), result.out());
        if (err) return VX_LOG_EVENT(err);
    } else {
        VXResult err = VXImageCreateCopy(input, result.out());
        if (err) return VX_LOG_EVENT(err);
        const VXRect b = VXImageGetBounds(result.get());
        VXCorePixels px;
        err = vxReadPixels(result.get(), b, &px);
        if (err) return err;
        // Alpha is the last of the interleaved planes, so with four planes samples 3, 7, 11 and so
        // on are set. The value 65535 is full opacity in the 16-bit buffer, whatever depth the
        // image has.
        const size_t n = size_t(px.width) * size_t(px.height);
        for (size_t i = 0; i < n; ++i)
            px.samples[i * px.planes + size_t(px.planes - 1)] = 65535;
        err = vxWritePixels(result.get(), b, px);
        if (err) return err;
    }
    *outImage = VXCoreImage::imageAdoptingVXImage(result.release());
    return kVXNoErr;
}

// ---- sharpening ------------------------------------------------------------

VXCoreFilterUnsharpMask::VXCoreFilterUnsharpMask() : VXCoreFilter(kVXCoreFilterUnsharpMask) {}

// The same expression as the reach that render gives to vxRenderInBands: two passes of radius r,
// one after the other, look 2r rows up and down. A change to the number of passes has to be made
// in both places.
int32_t VXCoreFilterUnsharpMask::rowReach() const {
    return 2 * scaledRadius(paramFloat("UnsharpMaskRadius", 1), scaleFactor());
}

VXResult VXCoreFilterUnsharpMask::render(VXImageRef output, const VXRectF&) {
    const int32_t r = scaledRadius(paramFloat("UnsharpMaskRadius", 1), scaleFactor());
    // Strength is a percentage: 100 gives a gain of 1, so a sample of 30000 over a blur of 28000
    // becomes 32000. The threshold is given in 8-bit steps, and the factor 257 takes 255 exactly
    // to 65535; a threshold of 4 is 1028.
    const double gain = paramFloat("UnsharpMaskStrength", 100) / 100.0;
    const double threshold = paramFloat("UnsharpMaskThreshold", 0) * 257.0;
    // Two box passes approximate the Gaussian an unsharp mask is made with;
    // together they reach 2r rows. The second blurs the first's rows as they
    // are made, and each row is sharpened once both have passed it.
    return vxRenderInBands(inputVXImage(0), nullptr, output, 2 * r,
                           [&](VXCorePixels& px, const VXCorePixels&, int32_t) {
                               const size_t rowSamples = size_t(px.width) * size_t(px.planes);
                               const int32_t cp = px.colorPlanes();
                               // Radii above the limit of the row-by-row blur use whole-band blurs
                               // instead, which need two further buffers of the band's size. Both
                               // ways end in addDetail with the same gain and threshold.
                               if (r > kVXBoxRowsMaxRadius) {
                                   VXCorePixels once, blurred;
                                   vxBoxBlur(px, r, &once);
                                   vxBoxBlur(once, r, &blurred);
                                   addDetail(px.samples.data(), blurred.samples.data(), px.samples.size(),
                                             px.planes, cp, gain, threshold);
                                   return;
                               }
                               VXBoxBlurRows once(px.width, px.height, px.planes, cp, r, bandRows(px));
                               // The source ignores the row number it is asked for and simply
                               // takes the next row of the first blur. This works only as long as
                               // the second blur asks for its rows once each, from top to bottom.
                               VXBoxBlurRows twice(px.width, px.height, px.planes, cp, r,
                                                   [&once](int32_t) { return once.next(); });
                               // Only the second blur is listed, since it pulls the first one
                               // along by itself. Listing both would advance the first blur twice
                               // for a row and put them out of step.
                               forEachRowWithBlurs(px, {&twice}, [&](uint16_t* row, const uint16_t* b, auto) {
                                   addDetail(row, b, rowSamples, px.planes, cp, gain, threshold);
                               });
                           });
}

VXCoreFilterSharpenHighPass::VXCoreFilterSharpenHighPass() : VXCoreFilter(kVXCoreFilterSharpenHighPass) {}

// A single blur pass reaches just its own radius. Render works the radius out in the same way, and
// the two must stay equal.
int32_t VXCoreFilterSharpenHighPass::rowReach() const {
    return scaledRadius(paramInt("SharpenHighPassRadius", 2), scaleFactor());
}

VXResult VXCoreFilterSharpenHighPass::render(VXImageRef output, const VXRectF&) {
    const int32_t r = scaledRadius(paramInt("SharpenHighPassRadius", 2), scaleFactor());
    // The default amount of 0.25 gives a gain of 0.5: a sample of 30000 over a blur of 28000
    // becomes 31000. With a threshold of 0 in the calls below, even the smallest difference
    // counts.
    const double gain = 2.0 * paramFloat("SharpenHighPassAmount", 0.25f);
    return vxRenderInBands(inputVXImage(0), nullptr, output, r,
                           [&](VXCorePixels& px, const VXCorePixels&, int32_t) {
                               const size_t rowSamples = size_t(px.width) * size_t(px.planes);
                               const int32_t cp = px.colorPlanes();
                               if (r > kVXBoxRowsMaxRadius) {
                                   VXCorePixels blurred;
                                   vxBoxBlur(px, r, &blurred);
                                   addDetail(px.samples.data(), blurred.samples.data(), px.samples.size(),
                                             px.planes, cp, gain, 0);
                                   return;
                               }
                               VXBoxBlurRows blur(px.width, px.height, px.planes, cp, r, bandRows(px));
                               forEachRowWithBlurs(px, {&blur}, [&](uint16_t* row, const uint16_t* b, auto) {
                                   addDetail(row, b, rowSamples, px.planes, cp, gain, 0);
                               });
                           });
}

VXCoreFilterSharpenProgressive::VXCoreFilterSharpenProgressive()
    : VXCoreFilter(kVXCoreFilterSharpenProgressive) {}

int32_t VXCoreFilterSharpenProgressive::rowReach() const {
    return scaledRadius(3, scaleFactor()); // the coarse blur's
}

VXResult VXCoreFilterSharpenProgressive::render(VXImageRef output, const VXRectF&) {
    // Two blurs of the same pixels separate fine from coarse detail. At 25 % both radii come out
    // as 1, so the two blurs are then the same. The reach is that of the coarse blur, which is
    // never smaller than the fine one.
    const int32_t fineR = scaledRadius(1, scaleFactor()), coarseR = scaledRadius(3, scaleFactor());
    const double amount = 2.0 * paramFloat("SharpenProgressiveAmount", 0.25f);
    const double detail = paramFloat("SharpenProgressiveDetail", 1.0f);
    const double smoothing = paramFloat("SharpenProgressiveSmoothing", 0) * 257.0;
    // Detail of one sample against its fine and coarse blurs.
    const auto sharpen = [&](uint16_t s, uint16_t f, uint16_t g) {
        const double dFine = double(s) - f, dCoarse = double(s) - g;
        double d = dFine * detail + dCoarse * std::max(0.0, 1.0 - 0.5 * detail);
        // Flat areas (little coarse detail) are left smooth.
        if (smoothing > 0 && std::fabs(dCoarse) < smoothing) d *= std::fabs(dCoarse) / smoothing;
        return vxClamp16(double(s) + d * amount);
    };
    return vxRenderInBands(
        inputVXImage(0), nullptr, output, coarseR, [&](VXCorePixels& px, const VXCorePixels&, int32_t) {
            const int32_t p = px.planes, cp = px.colorPlanes();
            if (coarseR > kVXBoxRowsMaxRadius) {
                VXCorePixels fine, coarse;
                vxBoxBlur(px, fineR, &fine);
                vxBoxBlur(px, coarseR, &coarse);
                for (size_t i = 0; i < px.samples.size(); ++i)
                    if (int32_t(i % size_t(p)) < cp)
                        px.samples[i] = sharpen(px.samples[i], fine.samples[i], coarse.samples[i]);
                return;
            }
            // Both blurs read the band directly and are not chained, unlike the two passes of the
            // unsharp mask, so both are listed and advance together by one row at a time.
            VXBoxBlurRows fine(px.width, px.height, p, cp, fineR, bandRows(px));
            VXBoxBlurRows coarse(px.width, px.height, p, cp, coarseR, bandRows(px));
            forEachRowWithBlurs(px, {&fine, &coarse}, [&](uint16_t* s, const uint16_t* f, const uint16_t* g) {
                // Without alpha the whole row goes to the row routine, which gets the same three
                // settings as the lambda above. A change to the formula in one has to be made in
                // the other, or photos with and without alpha would be sharpened differently.
                if (p == cp)
                    return VXEffectsProgressiveDetailRow(s, f, g, size_t(px.width) * size_t(p), detail,
                                                         amount, smoothing);
                for (int32_t x = 0; x < px.width; ++x)
                    for (int32_t c = 0; c < cp; ++c) {
                        const size_t i = size_t(x) * size_t(p) + size_t(c);
                        s[i] = sharpen(s[i], f[i], g[i]);
                    }
            });
        });
}

VXCoreFilterProtectColors::VXCoreFilterProtectColors() : VXCoreFilter(kVXCoreFilterProtectColors) {}

int32_t VXCoreFilterProtectColors::rowReach() const {
    return 0; // one pixel of each input at a time
}

// Input 0 is the sharpened image and input 1 the one before sharpening. Each pixel is drawn back
// towards the original by a protection between 0 and 1: at 0.25, a sharpened 40000 over an
// original 36000 becomes 39000.
VXResult VXCoreFilterProtectColors::render(VXImageRef output, const VXRectF& rect) {
    VXImageRef sharpened = inputVXImage(0);
    VXImageRef original = inputVXImage(1);
    // The loop steps through both buffers with one plane count, so the originals must have as many
    // planes as the sharpened image. Without a matching original there is nothing to go back to,
    // and the base class renders instead.
    if (!original || VXImageGetNumPlanes(original) != VXImageGetNumPlanes(sharpened))
        return VXCoreFilter::render(output, rect);
    // The settings run from 0 to 64, with 64 as full protection. At 32 the factor is 0.5, and a
    // pixel with a luma of 0.1875, halfway through the fade, gets a protection of 0.25.
    const double darks = std::clamp(paramFloat("ProtectColorsProtectDarks", 0) / 64.0, 0.0, 1.0);
    const double lites = std::clamp(paramFloat("ProtectColorsProtectLites", 0) / 64.0, 0.0, 1.0);
    const double skin = std::clamp(paramFloat("ProtectColorsProtectSkin", 0) / 64.0, 0.0, 1.0);
    return vxRenderInBands(
        sharpened, original, output, 0, [&](VXCorePixels& sharp, const VXCorePixels& orig, int32_t) {
            const int32_t p = sharp.planes, cp = sharp.colorPlanes();
            const size_t n = size_t(sharp.width) * size_t(sharp.height);
            for (size_t i = 0; i < n; ++i) {
                uint16_t* s = sharp.samples.data() + i * p;
                const uint16_t* o = orig.samples.data() + i * p;
                // Brightness, and the skin test below, are taken from the original, so the
                // sharpening cannot change which pixels are protected.
                const double luma = vxLuma(o, cp) / 65535.0;
                // Full protection in the deepest and brightest eighth, fading
                // out over the next eighth.
                double protect = darks * std::clamp((0.25 - luma) / 0.125, 0.0, 1.0) +
                                 lites * std::clamp((luma - 0.75) / 0.125, 0.0, 1.0);
                if (cp >= 3 && skin > 0) {
                    // Skin: red above green above blue, with moderate saturation.
                    const double r = o[0] / 65535.0, g = o[1] / 65535.0, b = o[2] / 65535.0;
                    if (r > g && g > b && r > 0.2) {
                        // Protection peaks at a saturation of 0.35 and ends 0.3 to either side.
                        // With red at 0.8 and blue at 0.4 the saturation is 0.5, and half of the
                        // skin setting applies. The test for red above 0.2 also keeps the division
                        // away from zero.
                        const double sat = (r - b) / r;
                        protect += skin * std::max(0.0, 1.0 - std::fabs(sat - 0.35) / 0.3);
                    }
                }
                // Dark or bright protection and skin protection add up where a pixel earns both.
                // Without this cap the blend below would overshoot the original.
                protect = std::min(protect, 1.0);
                if (protect <= 0) continue;
                for (int32_t c = 0; c < cp; ++c)
                    s[c] = vxClamp16(s[c] + (double(o[c]) - s[c]) * protect);
            }
        });
}

// ---- film grain ------------------------------------------------------------

VXCoreFilterFilmGrain::VXCoreFilterFilmGrain() : VXCoreFilter(kVXCoreFilterFilmGrain) {}

namespace {
// Guards gFilmFolder, which setFilmFolder may change while a render reads it. The accessors copy
// the string under the lock, so callers work on their own copy.
std::mutex gFilmFolderLock;
QString gFilmFolder;

// A film's texture as grain values: its grey levels made zero-mean and
// scaled to the spread of the generated pattern, so an amount looks alike
// with either.
struct FilmTexture {
    int32_t width = 0, height = 0;
    std::vector<float> values;
    // Bilinear, repeating in both directions; (gx, gy) in texture pixels.
    double sample(double gx, double gy) const {
        const double fx0 = std::floor(gx), fy0 = std::floor(gy);
        const double fx = gx - fx0, fy = gy - fy0;
        // The remainder of a negative number is negative in C++, so n is added and the remainder
        // taken again: for n = 4, -1 becomes 3. The texture thus repeats without a seam to the
        // left and above as well.
        auto wrap = [](int64_t v, int32_t n) { return int32_t(((v % n) + n) % n); };
        const int32_t x0 = wrap(int64_t(fx0), width), y0 = wrap(int64_t(fy0), height);
        const int32_t x1 = (x0 + 1) % width, y1 = (y0 + 1) % height;
        auto at = [&](int32_t x, int32_t y) { return double(values[size_t(y) * size_t(width) + size_t(x)]); };
        const double a = at(x0, y0) + (at(x1, y0) - at(x0, y0)) * fx;
        const double b = at(x0, y1) + (at(x1, y1) - at(x0, y1)) * fx;
        return a + (b - a) * fy;
    }
};

// The generated pattern's standard deviation (bilinear cells of uniform
// values in -1 ... 1).
constexpr double kGeneratedGrainSpread = 0.4;

// Turns a film name into grain values, or null when there is no folder, no such file or no
// readable picture; render then falls back to the generated pattern. The name is checked before a
// path is built from it, and the finished texture is kept for later renders.
std::shared_ptr<const FilmTexture> filmTexture(const QString& name) {
    const QString folder = VXCoreFilterFilmGrain::filmFolder();
    if (folder.isEmpty() || name.isEmpty()) return {};
    // Names come from documents and presets: a plain file name of the folder.
    if (name == QLatin1String(".") || name == QLatin1String("..") || name.contains(QLatin1Char('/')) ||
        name.contains(QLatin1Char('\\')) || name.contains(QChar(0))) {
        vxCoreFilterLogOnce(
            QStringLiteral("The film \"%1\" is not a file name; the generated grain is used.").arg(name));
        return {};
    }
    const QString file = VXCoreFilterFilmGrain::filmFileName(name);
    if (file.isEmpty()) {
        vxCoreFilterLogOnce(
            QStringLiteral("The film \"%1\" is not in the film folder; the generated grain is used.")
                .arg(name));
        return {};
    }
    const QString path = folder + QLatin1Char('/') + file;
    const VXCoreFilterPictureRef picture = vxCoreFilterLoadPicture(path, "film", 1024);
    if (!picture || picture->width <= 0 || picture->height <= 0) return {};
    // The cache is keyed by the picture's address. Each entry also holds a reference to its
    // picture, so that address cannot be given to another picture while the entry exists. The lock
    // is held during the conversion, so two renders do not make the same texture twice.
    static std::mutex m;
    static std::map<const VXEffectsBorderImage*,
                    std::pair<VXCoreFilterPictureRef, std::shared_ptr<FilmTexture>>>
        cache;
    std::lock_guard<std::mutex> lock(m);
    auto found = cache.find(picture.get());
    if (found != cache.end()) return found->second.second;
    auto texture = std::make_shared<FilmTexture>();
    texture->width = picture->width;
    texture->height = picture->height;
    const size_t n = size_t(picture->width) * size_t(picture->height);
    texture->values.resize(n);
    double sum = 0, squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const float* p = picture->rgba.data() + i * 4;
        // Reduces the colours to one grey value with the usual luma weights; the alpha in the
        // fourth float is not used. Sum and squares are gathered in the same pass for the mean and
        // the spread.
        const double v = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
        texture->values[i] = float(v);
        sum += v;
        squares += v * v;
    }
    const double mean = sum / double(n);
    // Rounding can push the variance of an even picture slightly below zero, and the square root
    // would then be NaN; the max prevents that.
    const double spread = std::sqrt(std::max(0.0, squares / double(n) - mean * mean));
    // A flat picture has no grain to give.
    const double k = spread > 1e-4 ? kGeneratedGrainSpread / spread : 0.0;
    // For a spread of 0.1, k is 4: a grey 0.05 above the mean becomes 0.2, and one 0.3 above would
    // be 1.2 and is held at 1. A factor of 0 for a flat picture leaves all values at zero, so no
    // grain shows.
    for (float& v : texture->values)
        v = float(std::clamp((double(v) - mean) * k, -1.0, 1.0));
    // Pictures replaced on disk get new entries; the old ones go with them.
    for (auto it = cache.begin(); it != cache.end();)
        it = it->second.first.use_count() == 1 ? cache.erase(it) : std::next(it);
    cache[picture.get()] = {picture, texture};
    return texture;
}
} // namespace

void VXCoreFilterFilmGrain::setFilmFolder(const QString& folder) {
    std::lock_guard<std::mutex> lock(gFilmFolderLock);
    gFilmFolder = folder;
}

QString VXCoreFilterFilmGrain::filmFolder() {
    std::lock_guard<std::mutex> lock(gFilmFolderLock);
    return gFilmFolder;
}

// Finds the file in the film folder for a name with or without its suffix, and returns the file
// name, not the path. An empty string means no folder, no match, or a name that could lead out of
// the folder.
QString VXCoreFilterFilmGrain::filmFileName(const QString& name) {
    const QString folder = filmFolder();
    if (folder.isEmpty() || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QChar(0)))
        return QString();
    // An exact file name wins over a match without suffix, so the directory is listed only when
    // needed.
    if (QFileInfo(folder + QLatin1Char('/') + name).isFile()) return name;
    // Presets name a film without its suffix.
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::Readable, QDir::Name);
    // completeBaseName removes only the last suffix: "Soft.400.tif" matches "Soft.400" but not
    // "Soft". When several files differ only in suffix, the first in name order is taken, so the
    // choice is stable.
    for (const QFileInfo& f : files)
        if (f.completeBaseName() == name) return f.fileName();
    return QString();
}

// A film must be named for any grain to appear, even though the generated pattern needs no file.
// The negated comparison treats a NaN amount as no grain.
bool VXCoreFilterFilmGrain::isNeutral() const {
    const float amount = paramFloat("FilmGrainAmount", 0.25f);
    return paramString("FilmGrainName").isEmpty() || !(amount > 0);
}

VXResult VXCoreFilterFilmGrain::outputImage(VXCoreImage** outImage) {
    return outputImageOrInputWhenNeutral(outImage, isNeutral());
}

VXResult VXCoreFilterFilmGrain::render(VXImageRef output, const VXRectF&) {
    const double amount = std::clamp(double(paramFloat("FilmGrainAmount", 0.25f)), 0.0, 1.0);
    const double size = std::clamp(double(paramFloat("FilmGrainSize", 1.0f)), 0.5, 2.0);
    std::vector<float> color = paramFloats("FilmGrainColor");
    // A colour with fewer than three components is replaced by mid grey, since the loop reads
    // three. Mid grey is the colour that leaves the grain untinted.
    if (color.size() < 3) color = {0.5f, 0.5f, 0.5f, 1.0f};
    const double opacity = std::clamp(double(paramFloat("FilmGrainColorOpacity", 0.2f)), 0.0, 1.0);
    const QString film = paramString("FilmGrainName");
    // The generated pattern is seeded from the film's name, so two missing films show different
    // grain, while one film keeps its pattern from band to band.
    const uint32_t seed = uint32_t(qHash(film));
    const std::shared_ptr<const FilmTexture> texture = filmTexture(film);
    const VXRect b = VXImageGetBounds(output);
    const double scale = scaleFactor() > 0 ? scaleFactor() : 1.0;
    // Grain strength: a full amount moves a sample by a quarter of the range.
    const double strength = amount * 65535.0 * 0.25;
    return vxRenderInBands(
        inputVXImage(0), nullptr, output, 0, [&](VXCorePixels& px, const VXCorePixels&, int32_t top) {
            const int32_t p = px.planes, cp = px.colorPlanes();
            for (int32_t y = 0; y < px.height; ++y) {
                uint16_t* row = px.row(y);
                for (int32_t x = 0; x < px.width; ++x) {
                    // The grain lives at 100 %: cells of `size` pixels, bilinear.
                    const double gx = (b.x + x + 0.5) / scale / size, gy = (top + y + 0.5) / scale / size;
                    const double noise =
                        texture ? texture->sample(gx, gy) : VXEffectsFilmGrainNoise(gx, gy, seed);
                    uint16_t* s = row + size_t(x) * p;
                    for (int32_t c = 0; c < cp; ++c) {
                        // The tint changes the strength per colour plane and is 1 for mid grey. At
                        // an opacity of 0.2, a component of 1 gives 0.8 + 0.4 = 1.2 and a
                        // component of 0 gives 0.8. Images with fewer than three colour planes,
                        // and a fourth colour plane, get plain grain.
                        const double tint =
                            cp >= 3 && c < 3 ? (1.0 - opacity) + opacity * 2.0 * color[size_t(c)] : 1.0;
                        s[c] = vxClamp16(s[c] + noise * strength * tint);
                    }
                }
            }
        });
}

// ---- the registry's built-in classes ----------------------------------------

// ---- blending options ----------------------------------------------------------

VXEffectsBlendLimits VXCoreFilterBlendingOptions::blendLimits() const {
    // Gathers the limits for both isNeutral and render, so that the two judge the same values.
    // Numbers that are not finite are replaced here: colour components by 0, the range by 0.5 and
    // the skin protection by 0.
    const VXCoreFilter& f = *this;
    VXEffectsBlendLimits k;
    k.applyType = std::clamp(f.paramInt("BlendingOptionsApplyType", 0), 0, 13);
    k.applyRange = f.paramFloat("BlendingOptionsApplyRange", 0.5f);
    const std::vector<float> c = f.paramFloats("BlendingOptionsApplyColor");
    for (size_t i = 0; i < 3 && i < c.size(); ++i)
        k.applyColor[i] = std::isfinite(c[i]) ? std::clamp(c[i], 0.0f, 1.0f) : 0.0f;
    k.protectHighlights = float(f.paramInt("BlendingOptionsProtectHighlights", 0));
    k.protectShadows = float(f.paramInt("BlendingOptionsProtectShadows", 0));
    k.protectSkin = f.paramFloat("BlendingOptionsProtectSkin", 0);
    if (!std::isfinite(k.applyRange)) k.applyRange = 0.5f;
    if (!std::isfinite(k.protectSkin)) k.protectSkin = 0;
    return k;
}

VXCoreFilterBlendingOptions::VXCoreFilterBlendingOptions()
    : VXCoreFilter(QString::fromLatin1(kVXCoreFilterBlendingOptionsClass)) {}

// Neutral means that the top image would come out unchanged: full opacity, blend mode 0 or 25, no
// restriction to a tone or colour and no protection. An opacity that is not finite counts as 1, as
// it does in render.
bool VXCoreFilterBlendingOptions::isNeutral() const {
    const VXEffectsBlendLimits k = blendLimits();
    const float o = paramFloat("BlendingOptionsOpacity", 1);
    const int32_t mode = paramInt("BlendingOptionsBlendMode", 0);
    return (o >= 1 || !std::isfinite(o)) && (mode == 0 || mode == 25) && k.applyType == 0 &&
           k.protectHighlights <= 0 && k.protectShadows <= 0 && k.protectSkin <= 0;
}

VXResult VXCoreFilterBlendingOptions::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXCoreImage* top = inputImageAtIndex(0);
    if (!top) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreImage* base = inputImageAtIndex(1);
    // The top image is handed on, with a reference for the caller, when blending would change
    // nothing or the two images do not fit together. The order matters: the null test on base has
    // to come before its bounds, planes and depth are read.
    if (isNeutral() || !base || base == top || !VXRectEqual(base->bounds(), top->bounds()) ||
        VXImageGetNumPlanes(base->vxImage()) != VXImageGetNumPlanes(top->vxImage()) ||
        VXImageGetDepth(base->vxImage()) != VXImageGetDepth(top->vxImage())) {
        *outImage = VXCoreRetain(top);
        return kVXNoErr;
    }
    return VXCoreFilter::outputImage(outImage);
}

VXResult VXCoreFilterBlendingOptions::render(VXImageRef output, const VXRectF&) {
    VXImageRef top = inputVXImage(0), base = inputVXImage(1);
    if (!top || !base) return VX_LOG_EVENT(kVXErrInternal);
    // Values read from a document are limited to the known modes, and an opacity that is not
    // finite becomes 1, before they reach the blend.
    const int32_t mode = std::clamp(paramInt("BlendingOptionsBlendMode", 0), 0, 25);
    float o = paramFloat("BlendingOptionsOpacity", 1);
    if (!std::isfinite(o)) o = 1;
    VXEffectsBlendLimits limits = blendLimits();
    // The custom colour is an sRGB colour (picked from the view or read from
    // a preset) and the pixels are in the stack's profile: it is compared
    // with them in their profile.
    const int32_t colours = VXImageGetNumPlanes(base) - (VXImageGetTransparency(base) > 0 ? 1 : 0);
    if (limits.applyType == 13 && colours >= 3 && colorProfile() &&
        VXColorProfileGetColorSpaceType(colorProfile()) == kVXColorSpaceRGB) {
        float c[3] = {limits.applyColor[0], limits.applyColor[1], limits.applyColor[2]};
        // The conversion works in place on a copy. If it fails, the limits keep the unconverted
        // sRGB colour, and a single component that is not finite keeps its old value.
        if (VXColorProfileConvertColorsFloat(VXColorProfileSharedSRGB(), colorProfile(), c, c, 1) == kVXNoErr)
            for (int i = 0; i < 3; ++i)
                limits.applyColor[i] =
                    std::isfinite(c[i]) ? std::clamp(c[i], 0.0f, 1.0f) : limits.applyColor[i];
    }
    return VXEffectsBlendThroughMask(base, top, nullptr, o, mode, limits, output);
}

// Each entry joins a class name, a function that makes a new instance and the parameters with
// type, default and, where the flag is true, a range. The perspective transform has no subclass
// and is a plain VXCoreFilter under its own name. A new filter class in this file needs an entry
// here, and its keys must match the strings its methods read.
const std::vector<VXCoreFilterBuiltin>& vxCoreFilterBuiltins() {
    static const std::vector<VXCoreFilterBuiltin> builtins = {
        {kVXCoreFilterRotationTransform,
         [] { return new VXCoreFilterRotationTransform(); },
         {{"Angle", "float", {0}, true, -360, 360}, {"RotationAngle", "float", {0}, true, -45, 45}}},
        {QStringLiteral("VXCoreFilterPerspectiveTransform"),
         [] { return new VXCoreFilter(QStringLiteral("VXCoreFilterPerspectiveTransform")); },
         {{"PerspectiveTransformVerticalAmount", "float", {0}, true, -1, 1},
          {"PerspectiveTransformHorizontalAmount", "float", {0}, true, -1, 1}}},
        {kVXCoreFilterCrop, [] { return new VXCoreFilterCrop(); }, {{"CropRect", "rect", {0, 0, 0, 0}}}},
        {QStringLiteral("VXCoreFilterBilinearScaleTransform"),
         [] { return new VXCoreFilterBilinearScaleTransform(); },
         {{"Scale", "float", {1.0}, true, 0.001, 64}}},
        {kVXCoreFilterSetAlphaTo1, [] { return new VXCoreFilterSetAlphaTo1(); }, {}},
        {QString::fromLatin1(kVXCoreFilterBlendingOptionsClass),
         [] { return new VXCoreFilterBlendingOptions(); },
         {{"BlendingOptionsOpacity", "float", {1.0}, true, 0, 1},
          {"BlendingOptionsBlendMode", "int", {0}, true, 0, 25},
          {"BlendingOptionsApplyType", "int", {0}, true, 0, 13},
          {"BlendingOptionsApplyRange", "float", {0.5}, true, 0, 1},
          {"BlendingOptionsProtectHighlights", "int", {0}, true, 0, 100},
          {"BlendingOptionsProtectShadows", "int", {0}, true, 0, 100},
          {"BlendingOptionsProtectSkin", "float", {0.0}, true, 0, 1},
          {"BlendingOptionsApplyColor", "vec3", {0, 0, 0}}}},
        {QStringLiteral("VXCoreFilterMix"),
         [] { return new VXCoreFilterMix(); },
         {{"MixValue", "float", {0.0}, true, 0, 1},
          {"WrapMode", "int", {0}},
          {"BorderColor", "vec4", {0, 0, 0, 1}}}},
        {QStringLiteral("VXCoreFilterAffineTransform"),
         [] { return new VXCoreFilterAffineTransform(); },
         {{"Transform", "matrix", {1, 0, 0, 1, 0, 0}},
          {"WrapMode", "int", {0}},
          {"BorderColor", "vec4", {0, 0, 0, 1}}}},
        {kVXCoreFilterHDROverlay, [] { return new VXCoreFilterHDROverlay(); }, {}},
        {kVXCoreFilterQuickMaskOverlay,
         [] { return new VXCoreFilterQuickMaskOverlay(); },
         {{"QuickMaskKeepColor", "floats", {0, 1, 0, 0.5}},
          {"QuickMaskDropColor", "floats", {1, 0, 0, 0.5}}}},
        {kVXCoreFilterUnsharpMask,
         [] { return new VXCoreFilterUnsharpMask(); },
         {{"UnsharpMaskStrength", "float", {100}, true, 0, 500},
          {"UnsharpMaskRadius", "float", {1.0}, true, 0.1, 60},
          {"UnsharpMaskThreshold", "float", {4.0}, true, 0, 255}}},
        {kVXCoreFilterSharpenHighPass,
         [] { return new VXCoreFilterSharpenHighPass(); },
         {{"SharpenHighPassAmount", "float", {0.25}, true, 0, 1},
          {"SharpenHighPassRadius", "int", {2}, true, 1, 100}}},
        {kVXCoreFilterSharpenProgressive,
         [] { return new VXCoreFilterSharpenProgressive(); },
         {{"SharpenProgressiveAmount", "float", {0.25}, true, 0, 1},
          {"SharpenProgressiveDetail", "float", {1.0}, true, 0, 2},
          {"SharpenProgressiveSmoothing", "float", {0}, true, 0, 64}}},
        {kVXCoreFilterProtectColors,
         [] { return new VXCoreFilterProtectColors(); },
         {{"ProtectColorsProtectDarks", "float", {0}, true, 0, 64},
          {"ProtectColorsProtectLites", "float", {0}, true, 0, 64},
          {"ProtectColorsProtectSkin", "float", {0}, true, 0, 64}}},
        {kVXCoreFilterFilmGrain,
         [] { return new VXCoreFilterFilmGrain(); },
         {{"FilmGrainAmount", "float", {0.25}, true, 0, 1},
          {"FilmGrainSize", "float", {1.0}, true, 0.5, 2},
          {"FilmGrainColor", "vec4", {0.5, 0.5, 0.5, 1.0}},
          {"FilmGrainColorOpacity", "float", {0.2}, true, 0, 1},
          {"FilmGrainName", "string", {}, false, 0, 0, "Kodak\xC2\xAE T-Max 400.tif"}}},
    };
    return builtins;
}
