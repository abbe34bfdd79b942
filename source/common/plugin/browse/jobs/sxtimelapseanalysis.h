#pragma once
// The picture work of a time-lapse: drawing a photo into a frame canvas
// (cropped to fill, or letterboxed with black bars), the exposure table, and
// the frame analysis that evens out flicker and finds frames taken while
// the camera moved. All on 8-bit RGB images.

#include <QRect>

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct SXTimelapseParams;

struct SXTimelapseFrameStats {
    int32_t index = 0;
    bool skip = false;
    float exposure = 1.0f;
    int32_t percentile80 = 0;
    float motion = 0.0f;
};

class SXTimelapseAnalysis {
public:
    enum Flags : int32_t { kReduceFlicker = 1, kDetectMovement = 2 };

    // One analysed frame (a small thumbnail, packed RGB rows of rowBytes).
    // A frame of another pixel count than the one before it has motion 0.
    void addFrame(int32_t index, const uint8_t* pixels, int32_t width, int32_t height, int32_t rowBytes = 0);
    // Run once after every frame was added.
    void evaluate(int32_t flags);
    void removeSkipped();
    const SXTimelapseFrameStats* frameAt(int32_t position) const;
    const std::vector<SXTimelapseFrameStats>& frames() const { return mFrames; }

private:
    std::vector<SXTimelapseFrameStats> mFrames;
    std::vector<uint8_t> mPrevious;
};

namespace SXTimelapseFit {
// The part of a source of sw x sh pixels that fills a frame of fw x fh
// (centred, the frame's shape).
QRect fillRect(int32_t sw, int32_t sh, int32_t fw, int32_t fh);
// Where the whole source lands, centred, inside the frame.
QRect letterboxRect(int32_t sw, int32_t sh, const QRect& frame);
} // namespace SXTimelapseFit

namespace SXTimelapse {
// Draws `source` onto `canvas` within `frame`: letterboxed or cropped to
// fill. 1005 for a missing image.
VXResult fitFrame(VXImageRef source, VXImageRef canvas, bool letterbox, const QRect& frame);
VXResult fitFrameForParams(VXImageRef source, VXImageRef canvas, const SXTimelapseParams& params);
// v * factor + 0.5, truncated and clamped, on the three channels.
void applyExposure(VXImageRef image, float factor);
// A black packed 8-bit RGB canvas of the size (one reference).
VXResult makeCanvas(int32_t width, int32_t height, VXImageRef* out);
} // namespace SXTimelapse
