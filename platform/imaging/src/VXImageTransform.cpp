// New images made from others: depth conversion, transparency planes, masks,
// turns and mirrors, scaled copies and mip levels.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"

using namespace vximaging;

// Does the work of both public conversions. *outImage is cleared first and set only after the blit
// has succeeded, so a failed call leaves it null.
static VXResult convertDepth(VXImageRef image, int32_t depth, bool addTransparency, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (depth != 8 && depth != 16) return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    // An image that already has transparency gets no second plane: the request becomes a plain
    // depth conversion, and the plane limit below does not apply.
    const bool add = addTransparency && image->transparency == 0;
    if (add && image->planes >= 5) return VX_LOG_EVENT(kVXErrImageMode);
    VXImageOwner owner;
    if (VXResult err = VXImageCreateWithParams2(
            image->bounds, depth, image->planes + (add ? 1 : 0), image->colorSpace,
            image->transparency + (add ? 1 : 0),
            image->dataSourceType == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved, owner.out()))
        return err;
    VXImageRef out = owner.get();
    // The blit converts samples and makes an added transparency plane opaque.
    if (VXResult err = VXImageBlit(image, image->bounds, out, out->bounds, kVXBlitCopy)) return err;
    // The creation parameters above do not include this flag, so it is carried over separately.
    out->lensCorrectionBurned = image->lensCorrectionBurned;
    *outImage = owner.release();
    return kVXNoErr;
}

VXResult VXImageConvertToDepth(VXImageRef image, int32_t depth, VXImageRef* outImage) {
    return convertDepth(image, depth, false, outImage);
}

VXResult VXImageConvertToDepthWithTransparency(VXImageRef image, int32_t depth, VXImageRef* outImage) {
    return convertDepth(image, depth, true, outImage);
}

VXResult VXImageCreateCopyRemoveTransparency(VXImageRef image, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    // The blit copies planes by index up to the smaller count, so leaving room for the colour
    // planes alone drops the transparency behind them: 4 planes with 1 of transparency become 3.
    // An image without transparency is simply copied.
    const int32_t colour = image->planes - image->transparency;
    VXImageOwner owner;
    if (VXResult err = VXImageCreateWithParams2(
            image->bounds, image->depth, colour, image->colorSpace, 0,
            image->dataSourceType == kVXImagePlanar ? kVXImagePlanar : kVXImageInterleaved, owner.out()))
        return err;
    VXImageRef out = owner.get();
    if (VXResult err = VXImageBlit(image, image->bounds, out, out->bounds, kVXBlitCopy)) return err;
    *outImage = owner.release();
    return kVXNoErr;
}

VXResult VXImageCreateMaskImageFromImage(VXImageRef image, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner owner;
    if (VXResult err = VXImageCreateWithParams2(image->bounds, image->depth, 1, kVXColorSpaceGray, 0,
                                                kVXImageInterleaved, owner.out()))
        return err;
    VXImageRef out = owner.get();
    // The plane count is tested along with the colour space because planes 0 to 2 are read below.
    // Other images give their plane 0, unchanged, as the mask.
    const bool rgb = image->colorSpace == kVXColorSpaceRGB && image->planes - image->transparency >= 3;
    for (int32_t y = image->bounds.y; y < image->bounds.y + image->bounds.height; ++y)
        for (int32_t x = image->bounds.x; x < image->bounds.x + image->bounds.width; ++x) {
            uint32_t v;
            if (rgb) {
                // Rec. 709 luminance weights in 1/1024ths.
                uint32_t r = readSample(image->at(x, y, 0), image->depth);
                uint32_t g = readSample(image->at(x, y, 1), image->depth);
                uint32_t b = readSample(image->at(x, y, 2), image->depth);
                // The weights add up to 1024, so white stays white: (255 * 1024 + 512) >> 10 =
                // 255. Pure green gives (255 * 732 + 512) >> 10 = 182. Even 65535 * 1024 + 512
                // fits in 32 bits, so both depths share the expression.
                v = (r * 218u + g * 732u + b * 74u + 512u) >> 10;
            } else {
                v = readSample(image->at(x, y, 0), image->depth);
            }
            writeSample(out->at(x, y, 0), out->depth, v);
        }
    *outImage = owner.release();
    return kVXNoErr;
}

VXResult VXImageCreateRotatedImage(VXImageRef image, int32_t direction, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    // This check and swaps below depend on the numeric order of the direction constants:
    // kVXRotateNone lowest, kVXRotate90CCW highest, and those that exchange width and height from
    // kVXTranspose on. A new direction has to fit that order.
    if (direction < kVXRotateNone || direction > kVXRotate90CCW) return VX_LOG_EVENT(kVXErrInternal);
    const int32_t w = image->bounds.width, h = image->bounds.height;
    const bool swaps = direction >= kVXTranspose;
    VXRect bounds{image->bounds.x, image->bounds.y, swaps ? h : w, swaps ? w : h};
    VXImageOwner owner;
    if (VXResult err = createLike(image, bounds, owner.out())) return err;
    VXImageRef out = owner.get();
    const size_t pb = size_t(image->planeBytes());
    const int32_t ow = bounds.width, oh = bounds.height;
    parallelRows(oh, 0, 64, [&](int32_t first, int32_t end) {
        // The loops run over output pixels and look up the source of each, so the output has no
        // gaps and threads write separate rows.
        for (int32_t oy = first; oy < end; ++oy)
            for (int32_t ox = 0; ox < ow; ++ox) {
                int32_t sx = ox, sy = oy; // source pixel of output (ox, oy)
                switch (direction) {
                case kVXFlipHorizontal:
                    sx = w - 1 - ox;
                    sy = oy;
                    break;
                case kVXRotate180:
                    sx = w - 1 - ox;
                    sy = h - 1 - oy;
                    break;
                case kVXFlipVertical:
                    sx = ox;
                    sy = h - 1 - oy;
                    break;
                case kVXTranspose:
                    sx = oy;
                    sy = ox;
                    break;
                // A source of w = 3 and h = 2 gives an output 2 wide and 3 high. Its pixel (0, 0)
                // comes from source (0, 1), the bottom left corner, and (1, 0) from source (0, 0).
                case kVXRotate90CW:
                    sx = oy;
                    sy = h - 1 - ox;
                    break;
                case kVXTransverse:
                    sx = w - 1 - oy;
                    sy = h - 1 - ox;
                    break;
                // For the same 3 by 2 source, output (0, 0) comes from (2, 0), the top right
                // corner.
                case kVXRotate90CCW:
                    sx = w - 1 - oy;
                    sy = ox;
                    break;
                default:
                    break;
                }
                for (int32_t p = 0; p < image->planes; ++p)
                    std::memcpy(out->at(bounds.x + ox, bounds.y + oy, p),
                                image->at(image->bounds.x + sx, image->bounds.y + sy, p), pb);
            }
    });
    out->lensCorrectionBurned = image->lensCorrectionBurned;
    *outImage = owner.release();
    return kVXNoErr;
}

VXResult VXImageCreateScaledImage2(VXImageRef image, int32_t width, int32_t height, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageOwner owner;
    if (VXResult err = createLike(image, VXRect{0, 0, width, height}, owner.out())) return err;
    VXImageRef out = owner.get();
    // Smooth mode interpolates along an axis that grows and averages by area along one that
    // shrinks, so width and height may change in opposite directions.
    if (VXResult err = VXImageBlit(image, image->bounds, out, out->bounds, kVXBlitSmooth)) return err;
    *outImage = owner.release();
    return kVXNoErr;
}

double VXUtilsLevelToMag(int32_t level) {
    if (level <= 0) return 1.0;
    return std::ldexp(1.0, -level);
}

int32_t VXUtilsLevelSize(int32_t fullSize, int32_t level) {
    // Halves round up: 5 at level 1 is 2.5 and becomes 3. The lower limit of 1 keeps small levels
    // from vanishing: 1000 at level 12 is about 0.24, which would round to 0.
    const float scaled = float(fullSize) * float(VXUtilsLevelToMag(level));
    return std::max<int32_t>(1, int32_t(double(scaled) + 0.5));
}

// The level counts from the image passed in, which is reduced in one step and not through the
// levels between: level 2 of 1024 columns averages 4 columns into each of 256. The result starts
// at 0, 0 whatever the source's origin.
VXResult VXImageCreateOneMip(VXImageRef image, int32_t level, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (level < 0 || level > 19) return VX_LOG_EVENT(kVXErrInternal);
    if (level == 0) return VXImageCreateCopy(image, outImage);
    VXRect bounds{0, 0, VXUtilsLevelSize(image->bounds.width, level),
                  VXUtilsLevelSize(image->bounds.height, level)};
    VXImageOwner owner;
    if (VXResult err = createLike(image, bounds, owner.out())) return err;
    VXImageRef out = owner.get();
    if (VXResult err = VXImageBlit(image, image->bounds, out, bounds, kVXBlitAverage)) return err;
    out->mipLevel = level;
    *outImage = owner.release();
    return kVXNoErr;
}
