/*
 * Measures thumbnails for flicker and camera movement, and draws photos into movie-sized canvases.
 * For the analysis, frames go through addFrame in movie order, since each is compared with the one
 * just before it; evaluate then turns the measured brightness and motion into an exposure factor
 * and a skip mark, and removeSkipped drops the marked frames. For the drawing, makeCanvas supplies
 * a black canvas and fitFrame places a photo in it, using a rectangle from SXTimelapseFit.
 */
#include "sxtimelapseanalysis.h"

#include <algorithm>
#include <cmath>

#include "sxtimelapseparams.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXImagingTypes.h"
#include "vxvideotimelapsebuilder.h"

// Null pixels or a zero size still append a frame, with motion 0, so positions stay in step with
// the calls.
void SXTimelapseAnalysis::addFrame(int32_t index, const uint8_t* pixels, int32_t width, int32_t height,
                                   int32_t rowBytes) {
    const size_t n = size_t(std::max(0, width)) * size_t(std::max(0, height));
    const size_t row = size_t(rowBytes > 0 ? rowBytes : width * 3);
    auto luminance = [](const uint8_t* p) { return (p[0] + 2 * p[1] + p[2]) >> 2; };
    uint32_t histogram[256] = {0};
    for (int32_t y = 0; y < height && pixels; ++y) {
        const uint8_t* p = pixels + size_t(y) * row;
        for (int32_t x = 0; x < width; ++x, p += 3)
            ++histogram[luminance(p)];
    }
    // The level is the lowest brightness that, with all darker ones, covers 80% of the pixels. Of
    // 1000 pixels, 700 up to level 90 and 120 more at 91 give 91.
    const uint64_t threshold = uint64_t(double(n) * 0.8);
    int32_t percentile = 0;
    uint64_t total = 0;
    for (int b = 0; b < 256; ++b) {
        total += histogram[b];
        if (total >= threshold) {
            percentile = b;
            break;
        }
    }
    // Frames are compared at one brightness (each scaled by its own 80th
    // percentile), so a jump in exposure is not taken for a move of the
    // camera; a frame of another pixel count cannot be compared at all.
    const bool compare = !mFrames.empty() && mPrevious.size() == n && n > 0;
    if (!compare) mPrevious.assign(n, 0);
    // Brings the percentile close to 128: a level of 63 gives a scale of 2, so 63 becomes 126 and
    // 200 is clamped to 255. The + 1 avoids a division by zero for a black frame.
    const double scale = 128.0 / double(percentile + 1);
    double motion = 0.0;
    size_t i = 0;
    for (int32_t y = 0; y < height && pixels; ++y) {
        const uint8_t* p = pixels + size_t(y) * row;
        for (int32_t x = 0; x < width; ++x, p += 3, ++i) {
            const int l = std::min(255, int(luminance(p) * scale + 0.5));
            if (compare) {
                const double d = std::abs(int(mPrevious[i]) - l) / 255.0;
                motion += d * d;
            }
            mPrevious[i] = uint8_t(l);
        }
    }
    SXTimelapseFrameStats stats;
    stats.index = index;
    stats.percentile80 = percentile;
    // The mean squared difference, from 0 to 1: if every pixel differs by 51 levels, the motion is
    // (51/255)^2 = 0.04.
    stats.motion = n ? float(motion / double(n)) : 0.0f;
    mFrames.push_back(stats);
}

void SXTimelapseAnalysis::evaluate(int32_t flags) {
    if (mFrames.empty()) return;
    // A jump is measured against the last steady frame, so a run of
    // brightened or darkened frames is pulled back to it.
    double ref = mFrames[0].percentile80;
    mFrames[0].exposure = 1.0f;
    // With a reference of 100, a frame at 110 is off by more than 2.5, so it gets 100/110 = 0.909
    // and the reference stays. A frame at 102 keeps 1.0 and becomes the new reference, so a slow
    // change of light passes uncorrected.
    for (size_t i = 1; i < mFrames.size(); ++i) {
        const double b = mFrames[i].percentile80;
        if (std::fabs(ref - b) > ref * 0.025) {
            // A black frame cannot be brightened to anything.
            mFrames[i].exposure = b > 0 ? float(ref / b) : 1.0f;
        } else {
            mFrames[i].exposure = 1.0f;
            ref = b;
        }
    }
    double sum = 0.0;
    int count = 0;
    for (size_t i = 2; i < mFrames.size(); ++i) {
        if (std::fabs(mFrames[i].exposure - 1.0f) < 0.01f) {
            sum += mFrames[i].motion;
            ++count;
        }
    }
    const double average = count ? sum / count : 0.0;
    if (flags & kDetectMovement) {
        for (size_t i = 2; i < mFrames.size(); ++i) {
            // With an average of 0.004, a motion of 0.006 gives 0.006/0.0041 = 1.46 and marks the
            // frame, while 0.005 gives 1.22 and keeps it. The 0.0001 avoids a division by zero
            // when nothing moved.
            if (std::fabs(mFrames[i].exposure - 1.0f) < 0.3f &&
                mFrames[i].motion / (average + 0.0001) > 1.25) {
                // The next frame's motion was measured against this one, so a camera that went
                // back to its place would mark that frame too.
                mFrames[i].skip = true;
                ++i; // the frame after a moved one is not examined
            }
        }
    }
    // Comes last because the movement test above needs the exposures even when flicker is not to
    // be reduced.
    if (!(flags & kReduceFlicker))
        for (SXTimelapseFrameStats& f : mFrames)
            f.exposure = 1.0f;
}

void SXTimelapseAnalysis::removeSkipped() {
    // Later frames move up, so a position may no longer equal the stored index, which still names
    // the frame as it was added.
    mFrames.erase(
        std::remove_if(mFrames.begin(), mFrames.end(), [](const SXTimelapseFrameStats& f) { return f.skip; }),
        mFrames.end());
}

const SXTimelapseFrameStats* SXTimelapseAnalysis::frameAt(int32_t position) const {
    if (position < 0 || size_t(position) >= mFrames.size()) return nullptr;
    return &mFrames[size_t(position)];
}

namespace {

// Lets nearly equal shapes compare as equal: 3841x2160 (1.77824) and 1920x1080 (1.77778) both
// become 1.778, and nothing is cropped.
double round3(double v) {
    return std::round(v * 1000.0) / 1000.0;
}

} // namespace

// A 4000x3000 source for a 1920x1080 frame compares 1.333 with 1.778 and loses height: 4000 *
// 0.563 = 2252 rows remain, starting at y = 748 / 2 = 374. The std::min calls keep the rounded
// ratios from reaching outside the source.
QRect SXTimelapseFit::fillRect(int32_t sw, int32_t sh, int32_t fw, int32_t fh) {
    if (sw <= 0 || sh <= 0 || fw <= 0 || fh <= 0) return QRect();
    const double source = round3(double(sw) / sh);
    const double frame = round3(double(fw) / fh);
    const double inverse = round3(double(fh) / fw);
    double cw = sw, ch = sh;
    if (source > frame) {
        cw = std::min(double(sw), sh * frame);
        ch = std::min(double(sh), cw * inverse);
    } else if (source < frame) {
        ch = std::min(double(sh), sw * inverse);
        cw = std::min(double(sw), ch * frame);
    }
    const int32_t w = int32_t(cw), h = int32_t(ch);
    return QRect(int32_t(std::fabs(sw - cw)) / 2, int32_t(std::fabs(sh - ch)) / 2, w, h);
}

QRect SXTimelapseFit::letterboxRect(int32_t sw, int32_t sh, const QRect& frame) {
    if (sw <= 0 || sh <= 0 || frame.isEmpty()) return QRect();
    // For 4000x3000 in 320x180 the smaller of 0.08 and 0.06 wins, giving 240x180 at x = 40.
    const double scale = std::min(double(frame.width()) / sw, double(frame.height()) / sh);
    const int32_t w = std::max(1, int32_t(std::lround(sw * scale)));
    const int32_t h = std::max(1, int32_t(std::lround(sh * scale)));
    return QRect(frame.x() + (frame.width() - w) / 2, frame.y() + (frame.height() - h) / 2, w, h);
}

// Draws only the target rectangle, so letterbox bars show what the canvas already held; it must be
// black beforehand, as makeCanvas leaves it.
VXResult SXTimelapse::fitFrame(VXImageRef source, VXImageRef canvas, bool letterbox, const QRect& frame) {
    if (!source || !canvas || frame.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect sb = VXImageGetBounds(source);
    QRect from(0, 0, sb.width, sb.height), to = frame;
    if (letterbox)
        to = SXTimelapseFit::letterboxRect(sb.width, sb.height, frame);
    else
        from = SXTimelapseFit::fillRect(sb.width, sb.height, frame.width(), frame.height());
    if (from.isEmpty() || to.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect src{sb.x + from.x(), sb.y + from.y(), from.width(), from.height()};
    const VXRect cb = VXImageGetBounds(canvas);
    const VXRect dst{cb.x + to.x(), cb.y + to.y(), to.width(), to.height()};
    const bool same = src.width == dst.width && src.height == dst.height;
    const VXResult err = VXImageBlit(source, src, canvas, dst, same ? kVXBlitCopy : kVXBlitSmooth);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}

VXResult SXTimelapse::fitFrameForParams(VXImageRef source, VXImageRef canvas,
                                        const SXTimelapseParams& params) {
    return fitFrame(source, canvas, params.letterbox, params.frameSize());
}

// Changes the image in place, so calls compound: 0.9 applied twice darkens to about 0.81.
void SXTimelapse::applyExposure(VXImageRef image, float factor) {
    if (!image) return;
    auto* pixels = static_cast<uint8_t*>(VXImageLockBuffer(image));
    if (!pixels) return;
    const VXRect b = VXImageGetBounds(image);
    VXVideoTimeLapseBuilder::applyExposureTable(pixels, b.width, b.height, int32_t(VXImageGetRowBytes(image)),
                                                factor);
    VXImageUnlockBuffer(image);
}

VXResult SXTimelapse::makeCanvas(int32_t width, int32_t height, VXImageRef* out) {
    *out = nullptr;
    VXImageRef made = nullptr;
    VXResult err = VXImageCreateWithParams2(VXRect{0, 0, width, height}, 8, 3, kVXColorSpaceRGB, 0,
                                            kVXImageInterleaved, &made);
    if (err) return VX_LOG_EVENT(err);
    // A failed fill releases the image and leaves *out null, so the caller has nothing to free.
    if ((err = VXImageFill(made, 0))) {
        VXImageRelease(made);
        return VX_LOG_EVENT(err);
    }
    *out = made;
    return kVXNoErr;
}
