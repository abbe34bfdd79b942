/*
 * Turns the plug-in's settings, colour modes and error codes into what the scaling engine and the
 * error box need, and moves rectangles between pixel buffers. ScaleCopyRect leads the rectangle
 * work: it picks a plain row copy, the nearest-neighbour walk or an engine job, then mirrors the
 * destination in place. An engine job gets its format word from MXOneShotFormat and its options
 * from the current global options. Zero means success, and refusals made here are logged with
 * their line before they are returned.
 */
#include "mx_engine_glue.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "scale_job.h"
#include "vx/core/VXLog.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace mxps {

namespace {
constexpr const char* kEngineGlueSource = "photoshop/engine/mx_engine_glue";

VXResult glueFailed(VXResult code, int line) {
    VXLogError("VXImaging", code, kEngineGlueSource, line);
    return code;
}
} // namespace

// Works on a copy, so fields not assigned here keep the engine's current values. The sharpening
// amount and both thresholds are held as percentages and passed as fractions: the default amount
// of 25 becomes 0.25. Radius and grain strength go through unscaled.
ScaleGlobalOptions MXEngineOptions(const MXResizeSettings& s) {
    ScaleGlobalOptions o = stng::CurrentGlobalOptions();
    o.filmGrainOn = s.grainEnabled ? 1 : 0;
    o.sharpenOn = s.sharpeningEnabled ? 1 : 0;
    o.filmGrainAmount = s.grainStrength;
    o.zoomLumaGradientShift = s.textureBias;
    o.zoomBusyThreshold = s.textureThreshold;
    o.sharpenMethod = s.sharpenMethod;
    o.sharpenRadius = s.sharpenRadius;
    o.sharpenAmount = s.sharpenAmount / 100.0;
    o.sharpenLevel = s.sharpenHighlightThreshold / 100.0;
    o.sharpenThreshold = s.sharpenShadowThreshold / 100.0;
    o.watermarkOn = 0; // gallery-wrap renders only
    o.zoomSmoothness = s.textureSmoothness;
    o.reservedValue = s.algorithm;
    return o;
}

// A mode is matched only within its depth: mode 3 is listed for one byte per channel, mode 11 for
// two. An unlisted mode falls back to 0x2100 and still succeeds; only a depth other than 1 or 2 is
// refused, and then format is left as it was.
VXResult MXWrapFormat(int32_t mode, int32_t bpc, uint32_t& format) {
    if (bpc == 1) {
        switch (mode) {
        case 1:
            format = 0x210E;
            break;
        case 3:
            format = 0x2100;
            break;
        case 4:
            format = 0x2110;
            break;
        case 9:
            format = 0x2112;
            break;
        default:
            format = 0x2100;
            break;
        }
        return 0;
    }
    if (bpc == 2) {
        switch (mode) {
        case 10:
            format = 0x2115;
            break;
        case 11:
            format = 0x2113;
            break;
        case 13:
            format = 0x2114;
            break;
        case 12:
            format = 0x2116;
            break;
        default:
            format = 0x2100;
            break;
        }
        return 0;
    }
    return glueFailed(kVXErrPSParam, __LINE__);
}

VXResult MXAlphaFormat(int32_t bpc, uint32_t& format) {
    if (bpc == 1)
        format = 0x210E;
    else if (bpc == 2)
        format = 0x2115;
    else
        return glueFailed(kVXErrPSParam, __LINE__);
    return 0;
}

VXResult MXLayerFormat(int32_t bpc, uint32_t& format) {
    if (bpc == 1)
        format = 0x110E;
    else if (bpc == 2)
        format = 0x1115;
    else
        return glueFailed(kVXErrPSParam, __LINE__);
    return 0;
}

// Chooses by channel count, as no colour mode is passed in. A single channel of two bytes is
// refused, so ScaleResampleRect returns before it sets up a job for such data.
VXResult MXOneShotFormat(int32_t channels, int32_t bpc, uint32_t& format) {
    if (bpc == 1) {
        format = channels == 1 ? 0x210E : channels == 4 ? 0x2110 : 0x2100;
        return 0;
    }
    if (bpc == 2) {
        if (channels == 1) return glueFailed(kVXErrPSParam, __LINE__);
        format = channels == 3 ? 0x2113 : channels == 4 ? 0x2114 : 0x2100;
        return 0;
    }
    return glueFailed(kVXErrPSParam, __LINE__);
}

// Steps through the source with a running fraction instead of computing each position. Widening 2
// columns to 4 gives a step of 0.5 and reads source columns 0, 0, 1, 1; narrowing 4 to 2 gives a
// step of 2 and reads 0 and 2.
VXResult ScaleNearestRect(uint8_t* dst, const uint8_t* src, const MXRect& d, const MXRect& s,
                          int32_t dstRowBytes, int32_t srcRowBytes, int32_t bpc, int32_t channels) {
    const int32_t pixelBytes = bpc * channels;
    // An empty rectangle on either side succeeds without writing, which also keeps the divisions
    // below from dividing by zero.
    if (d.width() <= 0 || d.height() <= 0 || s.width() <= 0 || s.height() <= 0) return 0;
    const double rowStep = double(s.height()) / d.height();
    const double colStep = double(s.width()) / d.width();
    double rowFraction = 0;
    int32_t sy = s.top;
    for (int32_t y = d.top; y < d.bottom; ++y) {
        uint8_t* out = dst + int64_t(y) * dstRowBytes + int64_t(d.left) * pixelBytes;
        const uint8_t* in = src + int64_t(sy) * srcRowBytes;
        double colFraction = 0;
        int32_t sx = s.left;
        for (int32_t x = d.left; x < d.right; ++x) {
            std::memcpy(out, in + int64_t(sx) * pixelBytes, size_t(pixelBytes));
            out += pixelBytes;
            colFraction += colStep;
            // The last addition in a row can carry the index to the edge, so it stops at the last
            // source column and the leftover fraction is dropped.
            while (colFraction >= 1.0 && sx < s.right - 1) {
                colFraction -= 1.0;
                ++sx;
            }
            if (colFraction >= 1.0) colFraction = 0;
        }
        rowFraction += rowStep;
        while (rowFraction >= 1.0 && sy < s.bottom - 1) {
            rowFraction -= 1.0;
            ++sy;
        }
        if (rowFraction >= 1.0) rowFraction = 0;
    }
    return 0;
}

VXResult ScaleResampleRect(uint8_t* dst, const uint8_t* src, const MXRect& d, const MXRect& s,
                           int32_t dstRowBytes, int32_t srcRowBytes, int32_t bpc, int32_t channels,
                           int32_t quality) {
    uint32_t format = 0;
    if (VXResult err = MXOneShotFormat(channels, bpc, format)) return err;
    ScaleParameterRecord params;
    std::memset(&params, 0, sizeof params);
    params.size = sizeof params;
    // The origins stay at zero because RunWhole receives pointers already moved to each
    // rectangle's first pixel; setting left and top here too would apply the offset twice.
    params.srcX = 0;
    params.srcY = 0;
    params.srcWidth = s.width();
    params.srcHeight = s.height();
    params.dstX = 0;
    params.dstY = 0;
    params.dstWidth = d.width();
    params.dstHeight = d.height();
    params.mode = format;
    params.quality = quality;
    params.tiled = 0;
    stng::ScaleJob job;
    if (VXResult err = job.Setup(stng::CurrentGlobalOptions(), &params)) return err;
    const int32_t pixelBytes = bpc * channels;
    // One buffer per side: the areas start at the rectangles' first pixels.
    return job.RunWhole(src + int64_t(s.top) * srcRowBytes + int64_t(s.left) * pixelBytes, srcRowBytes,
                        pixelBytes, dst + int64_t(d.top) * dstRowBytes + int64_t(d.left) * pixelBytes,
                        dstRowBytes, pixelBytes);
}

// Equal sizes bypass the mode check, so a mode outside 0 to 3 is refused only when the sizes
// differ. Source and destination rows must not overlap, since they go through memcpy.
VXResult ScaleCopyRect(uint8_t* dst, const uint8_t* src, const MXRect& d, const MXRect& s,
                       int32_t dstRowBytes, int32_t srcRowBytes, int32_t bpc, int32_t channels, int32_t mode,
                       int32_t mirror) {
    const int32_t pixelBytes = bpc * channels;
    VXResult result = 0;
    if (d.width() == s.width() && d.height() == s.height()) {
        for (int32_t y = 0; y < d.height(); ++y)
            std::memcpy(dst + int64_t(d.top + y) * dstRowBytes + int64_t(d.left) * pixelBytes,
                        src + int64_t(s.top + y) * srcRowBytes + int64_t(s.left) * pixelBytes,
                        size_t(d.width()) * size_t(pixelBytes));
    } else if (mode == 0 || mode == 1) {
        result = ScaleNearestRect(dst, src, d, s, dstRowBytes, srcRowBytes, bpc, channels);
    } else if (mode == 2 || mode == 3) {
        result =
            ScaleResampleRect(dst, src, d, s, dstRowBytes, srcRowBytes, bpc, channels, mode == 2 ? 16 : 0);
    } else {
        return glueFailed(kVXErrPSParam, __LINE__);
    }
    // Swaps whole pixels from both ends toward the middle, so the channel order within a pixel is
    // kept. In a row 5 wide, 0 trades with 4 and 1 with 3, and pixel 2 stays.
    if (mirror & 1) {
        std::vector<uint8_t> px(static_cast<size_t>(pixelBytes));
        for (int32_t y = d.top; y < d.bottom; ++y) {
            uint8_t* row = dst + int64_t(y) * dstRowBytes;
            for (int32_t a = d.left, b = d.right - 1; a < b; ++a, --b) {
                std::memcpy(px.data(), row + int64_t(a) * pixelBytes, size_t(pixelBytes));
                std::memcpy(row + int64_t(a) * pixelBytes, row + int64_t(b) * pixelBytes, size_t(pixelBytes));
                std::memcpy(row + int64_t(b) * pixelBytes, px.data(), size_t(pixelBytes));
            }
        }
    }
    // Whole rows trade places through one spare row. With mirror 3 the rows are already reversed,
    // so the rectangle ends up turned by 180 degrees.
    if (mirror & 2) {
        const size_t n = size_t(d.width()) * size_t(pixelBytes);
        std::vector<uint8_t> tmp(n);
        for (int32_t a = d.top, b = d.bottom - 1; a < b; ++a, --b) {
            uint8_t* ra = dst + int64_t(a) * dstRowBytes + int64_t(d.left) * pixelBytes;
            uint8_t* rb = dst + int64_t(b) * dstRowBytes + int64_t(d.left) * pixelBytes;
            std::memcpy(tmp.data(), ra, n);
            std::memcpy(ra, rb, n);
            std::memcpy(rb, tmp.data(), n);
        }
    }
    return result;
}

// The buffer is written only for codes without a fixed text. For those the returned pointer is the
// buffer itself, so it must outlive the use of the text.
const char* MXEngineErrorText(VXResult code, char* buffer, size_t size) {
    switch (code) {
    case 4024:
    case -18008:
    case -18005:
        return "Unsupported Format Error";
    case 4041:
    case kVXErrPSMemory:
    case -18004:
    case -148:
        return "Memory Error";
    case 4045:
    case kVXErrPSParam:
    case kVXErrPSBadParameter:
    case -30100:
    case -18015:
    case -18014:
        return "Bad Param Error";
    default:
        std::snprintf(buffer, size, "Error %d", code);
        return buffer;
    }
}

void showEngineError(VXResult code) {
    char buffer[64];
    VXUtilsMessageBoxOK("Scalora", MXEngineErrorText(code, buffer, sizeof buffer));
}

} // namespace mxps
