/*
 * Takes a focus stack from separate photos to one fused photo. Transform warps a photo by a
 * homography, and the Haar filter turns it into a wavelet image of the same size, with a 2 x 2
 * block's average at the even row and column and its details beside it. Fusion has a segment image
 * made from those averages and blends the wavelet images by the masks it gives, so its result must
 * go through the Haar filter again with Inverse set. The mask filter hands out single masks of a
 * segment image and keeps the set between calls.
 */
#include "vx/framework/VXCoreFilterFocus.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>
#include <thread>

#include "VXCoreFilterRegistry.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/effects/VXEffectsFocusStack.h"

namespace {

// Details are signed but stored in unsigned samples, so they are shifted by this value: a detail
// of -100 is stored as 32668. Code that scales or adds details has to take it off first and put it
// back afterwards.
constexpr int32_t kDetailZero = 32768;

// Runs rows(first, end) over [0, rows) in bands of whole 2 x 2 blocks, one
// band a processor (the loops below only write their own rows).
void forRowPairs(int32_t rows, const std::function<void(int32_t, int32_t)>& work) {
    // An odd last row counts as a pair of its own, so 99 rows make 50 pairs.
    const int32_t pairs = (rows + 1) / 2;
    // A band gets at least 16 pairs, so 50 pairs are cut into 3 bands at most however many
    // processors there are. The lower limit of 1 also covers hardware_concurrency() returning 0
    // when the number is unknown.
    const int32_t parts =
        std::clamp(int32_t(std::thread::hardware_concurrency()), 1, std::max(1, pairs / 16));
    if (parts <= 1) {
        work(0, rows);
        return;
    }
    VXThreads::runParts(parts, "VXCoreFilterFocus", [&](int part) {
        // Bands are cut in pairs and then doubled, so they begin on even rows and no block is
        // shared by two threads. With 99 rows and 3 parts they are 0-32, 32-66 and 66-99, the last
        // end being cut from 100 to the real height. The product is taken in 64 bits so that it
        // can't overflow.
        const int32_t first = 2 * int32_t(int64_t(pairs) * part / parts);
        const int32_t end = std::min(rows, 2 * int32_t(int64_t(pairs) * (part + 1) / parts));
        if (first < end) work(first, end);
    });
}

// Row `y` (0-based in the image's bounds) of plane `p`: its first sample and
// the step between pixels in samples.
struct Plane16 {
    // The image is borrowed, not retained, so it has to outlive this object.
    VXImageRef image = nullptr;
    VXRect b{};
    size_t step = 0;
    // The step is the column bytes over two, which holds for 16-bit images alone: interleaved RGB
    // with 6 bytes a pixel has a step of 3. Depth isn't checked here; callers convert or refuse
    // other depths beforehand.
    Plane16(VXImageRef i) : image(i), b(VXImageGetBounds(i)), step(VXImageGetColBytes(i) / 2) {}
    // The bounds' corner is added here, so callers count from 0 even where an image's bounds begin
    // elsewhere.
    uint16_t* row(int32_t y, int32_t p) const {
        return reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image, b.x, b.y + y, p));
    }
};

// Rounds to the nearest level before limiting, with halves going away from zero. The largest
// detail, 32767.5, becomes 65535.5 with its offset, rounds to 65536 and is held at 65535 instead
// of wrapping to 0. The limits are longs because lround returns one and std::clamp needs a single
// type.
uint16_t clamp16(double v) {
    return uint16_t(std::clamp(std::lround(v), 0L, 65535L));
}

// The image at 16 bits (retained when it is already).
VXResult at16(VXImageRef image, VXImageOwner* out) {
    // Either way the owner ends up with a reference of its own, so the caller can replace or drop
    // the result without touching the input.
    if (VXImageGetDepth(image) == 16) {
        out->reset(VXImageRetain(image));
        return kVXNoErr;
    }
    return VXImageConvertToDepth(image, 16, out->out());
}

// The callers below fill each sample of the new image themselves, so they don't depend on what it
// holds at first.
VXResult newImage16(const VXRect& bounds, int32_t planes, int32_t colorSpace, int32_t transparency,
                    VXImageOwner* out) {
    return VXImageCreateWithParams2(bounds, 16, planes, colorSpace, transparency, kVXImageInterleaved,
                                    out->out());
}

// The averages of a wavelet image: the photo at half size (16 bits; the
// colour planes only).
VXResult averagesOf(VXImageRef wavelet, VXImageOwner* out) {
    // Nothing is averaged here: the forward Haar filter has already put the block averages at the
    // even rows and columns, and these are picked out.
    const Plane16 in(wavelet);
    const int32_t w = in.b.width, h = in.b.height;
    // Transparency planes are left out of the count: RGB with one of them gives min(3, 4 - 1) = 3.
    // A count of two is refused, as the result is either gray or RGB.
    const int32_t planes = std::min(3, VXImageGetNumPlanes(wavelet) - VXImageGetTransparency(wavelet));
    if (planes != 1 && planes != 3) return VX_LOG_EVENT(kVXErrImageMode);
    VXImageOwner half;
    // Sizes round up so that the partial block at an odd edge keeps its average: 5 columns give 3,
    // read from columns 0, 2 and 4.
    if (VXResult err = newImage16(VXRect{0, 0, (w + 1) / 2, (h + 1) / 2}, planes,
                                  planes == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB, 0, &half))
        return err;
    const Plane16 o(half.get());
    for (int32_t y = 0; y < h; y += 2)
        for (int32_t p = 0; p < planes; ++p) {
            const uint16_t* r = in.row(y, p);
            uint16_t* d = o.row(y / 2, p);
            for (int32_t x = 0; x < w; x += 2)
                d[size_t(x / 2) * o.step] = r[size_t(x) * in.step];
        }
    *out = std::move(half);
    return kVXNoErr;
}

} // namespace

// May be called repeatedly and from several threads; call_once lets the registration run a single
// time and makes the others wait for it.
void VXCoreFilterFocusRegister() {
    static std::once_flag once;
    std::call_once(once, [] {
        using P = VXCoreFilterParamSpec;
        // The nine default floats are the identity matrix, for which the filter hands its input
        // on.
        vxCoreFilterRegisterWithParams(
            QString::fromLatin1(kVXCoreFilterTransformClass), [] { return new VXCoreFilterTransform(); },
            {P{"Transform", "floats", {1, 0, 0, 0, 1, 0, 0, 0, 1}}, P{"InPlace", "bool", {1}}});
        // The range of Levels admits 1 alone, matching outputImage, which makes or undoes a single
        // level.
        vxCoreFilterRegisterWithParams(
            QString::fromLatin1(kVXCoreFilterHaarWaveletClass), [] { return new VXCoreFilterHaarWavelet(); },
            {P{"Levels", "int", {1}, true, 1, 1}, P{"Inverse", "int", {0}, true, 0, 1},
             P{"Rect", "rect", {0, 0, 0, 0}}});
        // Despeckle, Sensitivity and Feather are given at the size of the inputs; outputImage
        // halves them for its half-size work.
        vxCoreFilterRegisterWithParams(
            QString::fromLatin1(kVXCoreFilterFocusFusionClass), [] { return new VXCoreFilterFocusFusion(); },
            {P{"Despeckle", "float", {2}, true, 0, 1000}, P{"Threshold", "float", {0.01}, true, 0, 1},
             P{"Sensitivity", "float", {4}, true, 0.5, 1000}, P{"Feather", "float", {3}, true, 0, 1000},
             P{"Reference", "int", {0}, true, -1, 1000}, P{"Mask", "bool", {0}}});
        vxCoreFilterRegisterWithParams(QString::fromLatin1(kVXCoreFilterFocusFusionMaskClass),
                                       [] { return new VXCoreFilterFocusFusionMask(); },
                                       {P{"Index", "int", {0}, true, 0, 1000},
                                        P{"Count", "int", {2}, true, 1, 1000},
                                        P{"Feather", "float", {3}, true, 0, 1000}});
    });
}

// ---- Transform ---------------------------------------------------------------------------------

VXCoreFilterTransform::VXCoreFilterTransform()
    : VXCoreFilter(QString::fromLatin1(kVXCoreFilterTransformClass)) {
    setInPlaceTransformEnabled(true);
}

// The map goes from input positions to output positions; outputImage inverts it for the warp.
void VXCoreFilterTransform::setTransform(const VXEffectsHomography& transform) {
    setParamFloats("Transform", std::vector<float>(transform.m.begin(), transform.m.end()));
}

// A stored list that doesn't have nine numbers is ignored, and the homography stays as its
// constructor made it.
VXEffectsHomography VXCoreFilterTransform::transform() const {
    VXEffectsHomography h;
    const std::vector<float> v = paramFloats("Transform");
    if (v.size() == 9) std::copy(v.begin(), v.end(), h.m.begin());
    return h;
}

// The caller receives a reference of its own: the retained input for an identity map, otherwise a
// new image. On failure the out pointer stays null.
VXResult VXCoreFilterTransform::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXEffectsHomography toOutput = transform();
    // A map that moves nothing leaves the pixels as they are: resampling
    // would only soften them.
    if (toOutput.isIdentity()) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    VXEffectsHomography toInput;
    // The warp takes the map from output to input, because it has to find a source for each output
    // pixel: under a shift of +10, output column 10 comes from input column 0. A matrix without an
    // inverse has no such source and is refused.
    if (!toOutput.isFinite() || !toOutput.inverse(&toInput)) return VX_LOG_EVENT(kVXErrBadArgument);
    VXImageRef in = input->vxImage();
    const VXRect b = VXImageGetBounds(in);
    // The second input is an optional background for the places the warped photo doesn't reach.
    VXCoreImage* fillInput = inputImageAtIndex(1);
    VXImageRef fill = fillInput ? fillInput->vxImage() : nullptr;
    VXImageOwner out;
    // The fill has to match the output in size, depth and planes and begin at 0, 0 like it. One
    // that doesn't is passed over without an error, and the warp goes to a new image instead.
    if (fill && VXImageGetWidth(fill) == b.width && VXImageGetHeight(fill) == b.height &&
        VXImageGetBounds(fill).x == 0 && VXImageGetBounds(fill).y == 0 &&
        VXImageGetDepth(fill) == VXImageGetDepth(in) &&
        VXImageGetNumPlanes(fill) == VXImageGetNumPlanes(in)) {
        // The photo is warped onto a copy, since drawing on the fill itself would change an image
        // that belongs to another filter.
        if (VXResult err = VXImageCreateCopy(fill, out.out())) return err;
        if (VXResult err = VXEffectsWarpPerspectiveOver(in, out.get(), toInput)) return err;
    } else {
        if (VXResult err = VXImageCreateWithParams2(
                VXRect{0, 0, b.width, b.height}, VXImageGetDepth(in), VXImageGetNumPlanes(in),
                VXImageGetColorSpaceType(in), VXImageGetTransparency(in), kVXImageInterleaved, out.out()))
            return err;
        if (VXResult err = VXEffectsWarpPerspective(in, out.get(), toInput)) return err;
    }
    *outImage = VXCoreImage::imageAdoptingVXImage(out.release());
    return kVXNoErr;
}

// ---- Haar wavelet ------------------------------------------------------------------------------

VXCoreFilterHaarWavelet::VXCoreFilterHaarWavelet()
    : VXCoreFilter(QString::fromLatin1(kVXCoreFilterHaarWaveletClass)) {
    setMode(1, 0);
}

// Both directions work block by block. Samples 100, 80 over 60, 40 give the average 70 and details
// 10 across, 20 down and 0 diagonal, stored as 70, 32778, 32788 and 32768. The inverse adds them
// back: 70 + 10 + 20 + 0 = 100, 70 - 10 + 20 - 0 = 80, and so on. Transparency planes are
// transformed like the rest.
VXResult VXCoreFilterHaarWavelet::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrBadArgument);
    const bool inverse = paramInt("Inverse") != 0;
    // The part taken: the input's extent clipped to "Rect" (an empty
    // rectangle takes all of it).
    VXRect area = VXImageGetBounds(input);
    // Blocks are counted from the corner of the area taken. For an inverse, the rectangle must
    // therefore begin an even number of rows and columns into the wavelet image, or details would
    // be read as averages.
    const VXRectF r = paramRect("Rect");
    if (!r.isEmpty()) {
        const VXRect want = VXRectFToVXRectISQ(r);
        const int32_t x0 = std::max(area.x, want.x), y0 = std::max(area.y, want.y);
        const int32_t x1 = std::min(area.x + area.width, want.x + want.width);
        const int32_t y1 = std::min(area.y + area.height, want.y + want.height);
        // A rectangle wholly outside the input is an error, unlike an empty one.
        if (x1 <= x0 || y1 <= y0) return VX_LOG_EVENT(kVXErrBadArgument);
        area = VXRect{x0, y0, x1 - x0, y1 - y0};
    }
    VXImageOwner source;
    if (VXResult err = at16(input, &source)) return err;
    if (area.x != VXImageGetBounds(source).x || area.y != VXImageGetBounds(source).y ||
        area.width != VXImageGetWidth(source) || area.height != VXImageGetHeight(source)) {
        // The crop goes to its own owner first, because the source must stay alive while it is
        // being read.
        VXImageOwner cropped;
        if (VXResult err = VXImageCreateCrop(source, area, cropped.out())) return err;
        source = std::move(cropped);
    }
    const int32_t planes = VXImageGetNumPlanes(source);
    VXImageOwner out;
    if (VXResult err = newImage16(VXRect{0, 0, area.width, area.height}, planes,
                                  VXImageGetColorSpaceType(source), VXImageGetTransparency(source), &out))
        return err;
    // Both views borrow from source and out, which live to the end of the method.
    const Plane16 in(source.get()), o(out.get());
    const int32_t w = area.width, h = area.height;
    forRowPairs(h, [&](int32_t firstRow, int32_t endRow) {
        for (int32_t y = firstRow; y < endRow; y += 2) {
            // In an odd height the last row stands in for its missing partner, and an odd last
            // column does the same. With c = a and d = b the down and diagonal details come out as
            // 0, so nothing is lost by having no place to store them.
            const bool second = y + 1 < h;
            for (int32_t p = 0; p < planes; ++p) {
                const uint16_t* r0 = in.row(y, p);
                const uint16_t* r1 = second ? in.row(y + 1, p) : r0;
                uint16_t* o0 = o.row(y, p);
                uint16_t* o1 = second ? o.row(y + 1, p) : nullptr;
                for (int32_t x = 0; x < w; x += 2) {
                    const bool right = x + 1 < w;
                    const size_t i0 = size_t(x) * in.step, i1 = size_t(right ? x + 1 : x) * in.step;
                    // At an odd right edge j1 points past the row, so writes through it are
                    // guarded by `right`.
                    const size_t j0 = size_t(x) * o.step, j1 = size_t(x + 1) * o.step;
                    if (!inverse) {
                        const double a = r0[i0], b = r0[i1], c = r1[i0], d = r1[i1];
                        o0[j0] = clamp16((a + b + c + d) / 4.0);
                        if (right) o0[j1] = clamp16((a - b + c - d) / 4.0 + kDetailZero);
                        if (o1) o1[j0] = clamp16((a + b - c - d) / 4.0 + kDetailZero);
                        if (o1 && right) o1[j1] = clamp16((a - b - c + d) / 4.0 + kDetailZero);
                    } else {
                        // Details that had no place in the image are taken as 0, which is what the
                        // forward step would have found for them.
                        const double l = r0[i0];
                        const double hd = right ? double(r0[i1]) - kDetailZero : 0.0;
                        const double vd = second ? double(r1[i0]) - kDetailZero : 0.0;
                        const double dd = second && right ? double(r1[i1]) - kDetailZero : 0.0;
                        // The stored values were rounded, so a sample can come back up to 2 levels
                        // off: a block of 1, 0, 0, 0 has quarters throughout, which round away and
                        // return as four zeros.
                        o0[j0] = clamp16(l + hd + vd + dd);
                        if (right) o0[j1] = clamp16(l - hd + vd - dd);
                        if (o1) o1[j0] = clamp16(l + hd - vd - dd);
                        if (o1 && right) o1[j1] = clamp16(l - hd - vd + dd);
                    }
                }
            }
        }
    });
    *outImage = VXCoreImage::imageAdoptingVXImage(out.release());
    return kVXNoErr;
}

// ---- Focus fusion ------------------------------------------------------------------------------

VXCoreFilterFocusFusion::VXCoreFilterFocusFusion()
    : VXCoreFilter(QString::fromLatin1(kVXCoreFilterFocusFusionClass)) {}

// The inputs are wavelet images from the forward Haar filter, and so is the result, in mask mode
// too.
VXResult VXCoreFilterFocusFusion::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    const int32_t n = inputImageCount();
    std::vector<VXImageRef> wavelets;
    // Inputs without an image are left out, so segment indices and Reference count the images that
    // remain.
    for (int32_t i = 0; i < n; ++i)
        if (VXImageRef image = inputVXImage(i)) wavelets.push_back(image);
    if (wavelets.empty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const VXRect b = VXImageGetBounds(wavelets[0]);
    // The loops below use the first image's size and planes for the whole stack, so a differing
    // image would be read out of its bounds. Corners may differ, since Plane16 adds each image's
    // own.
    for (VXImageRef image : wavelets)
        if (VXImageGetDepth(image) != 16 || VXImageGetWidth(image) != b.width ||
            VXImageGetHeight(image) != b.height ||
            VXImageGetNumPlanes(image) != VXImageGetNumPlanes(wavelets[0]))
            return VX_LOG_EVENT(kVXErrImageMode);
    const int32_t count = int32_t(wavelets.size());
    const bool maskOnly = maskEnabled();

    // The segment image at half size from the photos' averages; the radii
    // given at the inputs' size are halved with them.
    VXImageOwner segments;
    // A single photo leaves nothing to choose; segments stays empty and the mask below reads as
    // index 0.
    if (count > 1) {
        // The references in refs point into halves, so halves must stay until the segments are
        // made.
        std::vector<VXImageOwner> halves(static_cast<size_t>(count));
        std::vector<VXImageRef> refs;
        for (int32_t i = 0; i < count; ++i) {
            if (VXResult err = averagesOf(wavelets[size_t(i)], &halves[size_t(i)])) return err;
            refs.push_back(halves[size_t(i)].get());
        }
        VXEffectsFocusParams p;
        // The default 4 becomes 2. The floor matters at the low end, where the smallest setting of
        // 0.5 would otherwise give 0.25.
        p.sensitivity = std::max(0.5f, paramFloat("Sensitivity", 4.0f) * 0.5f);
        p.threshold = std::clamp(paramFloat("Threshold", 0.01f), 0.0f, 1.0f);
        // Rounding keeps a despeckle of 1 in effect: 0.5 rounds up to 1, where a plain cast would
        // give 0. The threshold above isn't a length, so it isn't halved.
        p.despeckle = int32_t(std::lround(paramFloat("Despeckle", 2.0f) * 0.5f));
        p.feather = std::max(0.0f, paramFloat("Feather", 3.0f) * 0.5f);
        const int32_t reference = paramInt("Reference", 0);
        // A reference that names no photo in the stack is passed on as -1.
        p.reference = reference >= 0 && reference < count ? reference : -1;
        if (VXResult err = VXEffectsFocusSegments(refs, p, segments.out())) return err;
    }

    const int32_t w = b.width, h = b.height;
    if (maskOnly) {
        // The segment image as a wavelet image: each block's average is its
        // index, its details zero.
        VXImageOwner out;
        if (VXResult err = newImage16(VXRect{0, 0, w, h}, 1, kVXColorSpaceGray, 0, &out)) return err;
        const Plane16 o(out.get());
        for (int32_t y = 0; y < h; ++y) {
            uint16_t* d = o.row(y, 0);
            // One segment row serves two output rows, and its samples are read as single bytes.
            const uint8_t* s = segments ? VXImageGetSamplePointer(segments, VXImageGetBounds(segments).x,
                                                                  VXImageGetBounds(segments).y + y / 2, 0)
                                        : nullptr;
            const size_t sstep = segments ? VXImageGetColBytes(segments) : 0;
            for (int32_t x = 0; x < w; ++x) {
                const bool average = (x % 2) == 0 && (y % 2) == 0;
                // Multiplying by 257 spreads a byte over 16 bits: index 1 becomes 257 and 255
                // becomes 65535. With zero details the inverse gives the four pixels of a block
                // that same value.
                d[size_t(x) * o.step] =
                    average ? uint16_t((s ? s[size_t(x / 2) * sstep] : 0) * 257) : uint16_t(kDetailZero);
            }
        }
        *outImage = VXCoreImage::imageAdoptingVXImage(out.release());
        return kVXNoErr;
    }
    if (count == 1) {
        *outImage = VXCoreRetain(inputImageAtIndex(0));
        return kVXNoErr;
    }
    std::vector<VXImageOwner> masks;
    if (VXResult err =
            VXEffectsFocusMasks(segments, count, std::max(0.0f, paramFloat("Feather", 3.0f) * 0.5f), &masks))
        return err;
    const int32_t planes = VXImageGetNumPlanes(wavelets[0]);
    VXImageOwner out;
    if (VXResult err = newImage16(VXRect{0, 0, w, h}, planes, VXImageGetColorSpaceType(wavelets[0]),
                                  VXImageGetTransparency(wavelets[0]), &out))
        return err;
    const Plane16 o(out.get());
    std::vector<Plane16> ins;
    for (VXImageRef image : wavelets)
        ins.emplace_back(image);
    forRowPairs(h, [&](int32_t firstRow, int32_t endRow) {
        // These lists belong to the band, so threads don't overwrite each other's row pointers.
        std::vector<const uint8_t*> mrow(static_cast<size_t>(count));
        std::vector<size_t> mstep(static_cast<size_t>(count));
        for (int32_t y = firstRow; y < endRow; ++y) {
            for (int32_t i = 0; i < count; ++i) {
                VXImageRef m = masks[size_t(i)].get();
                // Masks are at half size, so the four samples of a block share one weight. The
                // inverse adds and subtracts within a block, so a shared weight passes straight
                // through it to the pixels.
                mrow[size_t(i)] =
                    VXImageGetSamplePointer(m, VXImageGetBounds(m).x, VXImageGetBounds(m).y + y / 2, 0);
                mstep[size_t(i)] = VXImageGetColBytes(m);
            }
            for (int32_t p = 0; p < planes; ++p) {
                uint16_t* d = o.row(y, p);
                for (int32_t x = 0; x < w; ++x) {
                    // Averages blend as they are, details around their zero: the
                    // inverse of the sum is the photos blended by the masks.
                    const double zero = (x % 2) == 0 && (y % 2) == 0 ? 0.0 : double(kDetailZero);
                    double sum = 0.0;
                    for (int32_t i = 0; i < count; ++i) {
                        const double weight = mrow[size_t(i)][size_t(x / 2) * mstep[size_t(i)]] / 255.0;
                        if (weight > 0.0)
                            sum += weight *
                                   (double(ins[size_t(i)].row(y, p)[size_t(x) * ins[size_t(i)].step]) - zero);
                    }
                    d[size_t(x) * o.step] = clamp16(sum + zero);
                }
            }
        }
    });
    *outImage = VXCoreImage::imageAdoptingVXImage(out.release());
    return kVXNoErr;
}

// ---- Fusion mask -------------------------------------------------------------------------------

VXCoreFilterFocusFusionMask::VXCoreFilterFocusFusionMask()
    : VXCoreFilter(QString::fromLatin1(kVXCoreFilterFocusFusionMaskClass)) {
    setFeather(3.0f);
}

// Asking one filter for Index 0, 1, 2 and so on makes the masks once, as long as the segment
// image, Count and Feather stay the same.
VXResult VXCoreFilterFocusFusionMask::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXImageRef segment = inputVXImage(0);
    if (!segment || VXImageGetNumPlanes(segment) != 1) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t count = paramInt("Count", 2), index = paramInt("Index", 0);
    if (count < 1 || index < 0 || index >= count) return VX_LOG_EVENT(kVXErrBadArgument);
    // The feather is used as it stands, in pixels of the segment image; the fusion filter halves
    // its own because its segments are at half size.
    const float feather = std::max(0.0f, paramFloat("Feather", 3.0f));
    // Images are compared by reference, not by content, so changed segments have to arrive as a
    // new image. The retained mMasksOf keeps the old one alive, so its address can't come back as
    // a different image.
    if (mMasksOf.get() != segment || mMasksCount != count || mMasksFeather != feather) {
        // The old set and its key go first: if a step below fails, the key stays empty and the
        // next call tries again.
        mMasks.clear();
        mMasksOf.reset();
        VXImageOwner segment8;
        if (VXImageGetDepth(segment) == 8) {
            segment8.reset(VXImageRetain(segment));
        } else if (VXResult err = VXImageConvertToDepth(segment, 8, segment8.out())) {
            return err;
        }
        if (VXResult err = VXEffectsFocusMasks(segment8, count, feather, &mMasks)) return err;
        // Checked before the key is stored, since later calls index the kept set without looking
        // at its size.
        if (int32_t(mMasks.size()) != count) return VX_LOG_EVENT(kVXErrInternal);
        mMasksOf.reset(VXImageRetain(segment));
        mMasksCount = count;
        mMasksFeather = feather;
    }
    *outImage = VXCoreImage::imageFromVXImage(mMasks[size_t(index)].get());
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrNoMemory);
}
