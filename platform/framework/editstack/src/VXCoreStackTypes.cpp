/*
 * Works out where pictures and their frames end up when they are cut, joined, turned, mirrored or
 * cropped, and counts references for the pixels and the profile that a parameter object holds. In
 * the maps y grows downwards and a positive angle turns counter-clockwise. turnMap and cropMap
 * return a point map and also rewrite the caller's extent, so the extent must hold the source
 * frame on entry and holds the resulting frame afterwards. cropMap builds on turnMap, which uses
 * VXRectFRotatedBounds for angles other than quarter turns.
 */
#include "vx/framework/VXCoreStackTypes.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackOrientation.h"
#include "vx/framework/VXCoreStackParams.h"

VXRectF VXRectFIntersect(const VXRectF& a, const VXRectF& b) {
    const float l = std::max(a.x, b.x), t = std::max(a.y, b.y);
    const float r = std::min(a.right(), b.right()), bt = std::min(a.bottom(), b.bottom());
    // The negated tests send NaN edges to the empty result too. Frames that merely touch do not
    // intersect: spans 0 to 10 and 10 to 20 give l = r = 10.
    if (!(r > l) || !(bt > t)) return VXRectF{};
    return VXRectF{l, t, r - l, bt - t};
}

VXRectF VXRectFUnion(const VXRectF& a, const VXRectF& b) {
    // An empty operand must not count, or its corner would stretch the union towards a place with
    // no area.
    if (a.isEmpty()) return b;
    if (b.isEmpty()) return a;
    const float l = std::min(a.x, b.x), t = std::min(a.y, b.y);
    return VXRectF{l, t, std::max(a.right(), b.right()) - l, std::max(a.bottom(), b.bottom()) - t};
}

// The centre stays where it is: 100 x 50 at (0, 0) turned by 90 degrees gives 50 x 100 at (25,
// -25).
VXRectF VXRectFRotatedBounds(const VXRectF& r, double degrees) {
    const double rad = degrees * M_PI / 180.0;
    double c = std::fabs(std::cos(rad)), s = std::fabs(std::sin(rad));
    // Quarter turns must give exact sizes, not 1e-7 more.
    if (c < 1e-9) c = 0;
    if (s < 1e-9) s = 0;
    const double w = r.width * c + r.height * s;
    const double h = r.width * s + r.height * c;
    const double cx = r.x + r.width / 2.0, cy = r.y + r.height / 2.0;
    return VXRectF{float(cx - w / 2), float(cy - h / 2), float(w), float(h)};
}

namespace {
// Rounds down, but takes a value within 0.001 of a whole number as that number, so float noise
// costs no pixel: 11.9996 gives 12, 11.5 gives 11.
double snapDown(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.001 ? r : std::floor(v);
}
double snapUp(double v) {
    const double r = std::round(v);
    return std::fabs(v - r) < 0.001 ? r : std::ceil(v);
}
} // namespace

VXRect VXRectFToVXRectISQ(const VXRectF& r) {
    if (r.isEmpty()) return VXRect{};
    const double limit = 1e9;
    // Keeps the int32_t conversions below in range; the negated form rejects NaN as well.
    if (!(std::fabs(r.x) < limit) || !(std::fabs(r.y) < limit) || !(r.width < limit) || !(r.height < limit))
        return VXRect{};
    const double l = snapDown(r.x), t = snapDown(r.y);
    // The right edge is snapped, not the width: x = 10.9 and width 5.2 end at 16.1, so w is 17 -
    // 10 = 7, where 5.2 rounded up would lose the last column.
    const double w = snapUp(double(r.x) + r.width) - l, h = snapUp(double(r.y) + r.height) - t;
    if (!(w > 0) || !(h > 0)) return VXRect{};
    return VXRect{int32_t(l), int32_t(t), int32_t(w), int32_t(h)};
}

float VXCoreStackUtils::calcRotateAngle(int32_t direction) {
    switch (direction) {
    case kVXRotate90CW:
        return -90.0f;
    case kVXRotate180:
        return 180.0f;
    case kVXRotate90CCW:
        return 90.0f;
    // Mirrored directions end here as well; calcShownTurn gives them their turn.
    default:
        return 0.0f;
    }
}

float VXCoreStackUtils::calcShownTurn(int32_t direction, bool* mirrored) {
    // A mirror left to right, then: nothing (1), a half turn (3), a
    // quarter turn counter-clockwise (4: along the main diagonal) or
    // clockwise (6: along the other one).
    float turn = calcRotateAngle(direction);
    bool mirror = true;
    switch (direction) {
    case kVXFlipHorizontal:
        turn = 0.0f;
        break;
    case kVXFlipVertical:
        turn = 180.0f;
        break;
    case kVXTranspose:
        turn = 90.0f;
        break;
    case kVXTransverse:
        turn = -90.0f;
        break;
    default:
        mirror = false;
        break;
    }
    if (mirrored) *mirrored = mirror;
    return turn;
}

VXResult VXCoreStackUtils::createMirroredImage(VXCoreImage* image, VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!image || !image->vxImage()) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef mirrored = nullptr;
    if (const VXResult err = VXImageCreateRotatedImage(image->vxImage(), kVXFlipHorizontal, &mirrored))
        return VX_LOG_EVENT(err);
    *outImage = VXCoreImage::imageAdoptingVXImage(mirrored);
    return kVXNoErr;
}

VXCoreStackImageParams::~VXCoreStackImageParams() {
    VXImageRelease(mBaseImage);
    VXImageRelease(mChromaPixels);
    VXColorProfileRelease(mProfile);
}

void VXCoreStackImageParams::setBaseImage(VXImageRef image) {
    // Retaining first matters when the same image is set again: releasing it first could free it.
    // The other two setters keep this order.
    VXImageRetain(image);
    VXImageRelease(mBaseImage);
    mBaseImage = image;
}

void VXCoreStackImageParams::setChromaPixels(VXImageRef image) {
    VXImageRetain(image);
    VXImageRelease(mChromaPixels);
    mChromaPixels = image;
}

void VXCoreStackImageParams::setColorProfile(VXColorProfileRef profile) {
    VXColorProfileRetain(profile);
    VXColorProfileRelease(mProfile);
    mProfile = profile;
}

VXEffectsHomography VXCoreStackUtils::turnMap(double degrees, VXRectF* extent) {
    using H = VXEffectsHomography;
    const VXRectF in = *extent;
    // fmod keeps the sign, so -90 becomes 270 and takes the clockwise case; 359.9995 rounds to k =
    // 4 and counts as no turn.
    double a = std::fmod(degrees, 360.0);
    if (a < 0) a += 360.0;
    const double k = std::round(a / 90.0);
    // Quarter turns use exact maps and keep the frame's top-left corner, while the other angles
    // below keep its centre.
    if (std::fabs(a - k * 90.0) <= 0.001) {
        const double w = in.width, h = in.height;
        H local; // on coordinates relative to the origin
        switch (int32_t(k) % 4) {
        case 1: // counter-clockwise: (x, y) -> (y, w - x)
            local.m = {0, 1, 0, -1, 0, w, 0, 0, 1};
            *extent = VXRectF{in.x, in.y, in.height, in.width};
            break;
        case 2:
            local.m = {-1, 0, w, 0, -1, h, 0, 0, 1};
            break;
        case 3: // clockwise: (x, y) -> (h - y, x)
            local.m = {0, -1, h, 1, 0, 0, 0, 0, 1};
            *extent = VXRectF{in.x, in.y, in.height, in.width};
            break;
        default:
            return H();
        }
        // Read from right to left: move the corner to the origin, turn, move back.
        return H::translation(in.x, in.y) * local * H::translation(-in.x, -in.y);
    }
    const double cx = in.x + in.width / 2.0, cy = in.y + in.height / 2.0;
    *extent = VXRectFRotatedBounds(in, float(degrees));
    return H::translation(cx, cy) * H::rotation(degrees) * H::translation(-cx, -cy);
}

VXEffectsHomography VXCoreStackUtils::cropMap(float angle, const VXRectF& cropRect, double mag,
                                              VXRectF* extent) {
    // The crop bundle turns the upright pixels by minus its angle, then cuts
    // its rectangle, which lies in the turned image's frame (VXCoreFilterCrop:
    // the corner snapped down to a whole pixel, the size rounded).
    VXEffectsHomography map;
    if (angle != 0) map = turnMap(-double(angle), extent);
    // The rectangle is scaled by mag: x = 10.6 and width 20.3 at 0.5 give corner 5 and width 10. A
    // tiny crop keeps at least one pixel.
    if (!cropRect.isEmpty()) {
        const auto origin = [](double v) { return std::floor(v + 0.001); };
        *extent = VXRectF{float(origin(cropRect.x * mag)), float(origin(cropRect.y * mag)),
                          float(std::max(1.0, std::round(cropRect.width * mag))),
                          float(std::max(1.0, std::round(cropRect.height * mag)))};
    }
    // The result starts at (0, 0), so this shift needs the extent's final corner and must precede
    // its reset.
    map = VXEffectsHomography::translation(-extent->x, -extent->y) * map;
    *extent = VXRectF{0, 0, extent->width, extent->height};
    return map;
}

VXRectF VXCoreStackUtils::croppedFrame(const VXRectF& frame, const VXCoreStackCropState& state) {
    VXRectF r = frame;
    if (!state.enabled) return r;
    // The bounds use absolute sines and cosines, so the sign of the angle makes no difference
    // here.
    if (state.angle != 0) r = VXRectFRotatedBounds(r, state.angle);
    if (!state.cropRect.isEmpty()) r = VXRectFIntersect(r, state.cropRect);
    return r;
}
