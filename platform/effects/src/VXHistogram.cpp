/*
 * Counts an image's samples into one histogram per plane, leaving transparency out, and scores two
 * histograms by their Pearson correlation. Counts are doubles, so a plane's histogram can go
 * straight into the comparison, which needs equal bin counts.
 */
#include "vx/effects/VXHistogram.h"

#include <cfloat>
#include <cmath>

#include "vx/core/VXLog.h"

VXResult MakeHistogram(VXImageRef image, int32_t bins, std::vector<std::vector<double>>* histograms) {
    if (!histograms) return VX_LOG_EVENT(kVXErrBadArgument);
    // Cleared before the other checks, so a refused image, bin count or depth leaves no stale
    // histograms.
    histograms->clear();
    if (!image || bins < 1 || bins > 65536) return VX_LOG_EVENT(kVXErrBadArgument);
    const int32_t planes = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    const int32_t sampleBytes = VXImageGetPlaneBytes(image);
    const VXRect bounds = VXImageGetBounds(image);
    const int32_t width = VXImageGetWidth(image);
    const int32_t height = VXImageGetHeight(image);
    if (planes < 1 || (sampleBytes != 1 && sampleBytes != 2)) return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    const size_t colBytes = VXImageGetColBytes(image);
    const uint32_t range = sampleBytes == 1 ? 256u : 65536u;

    histograms->assign(planes, std::vector<double>(bins, 0.0));
    for (int32_t p = 0; p < planes; ++p) {
        std::vector<double>& h = (*histograms)[p];
        for (int32_t y = 0; y < height; ++y) {
            const uint8_t* s = VXImageGetSamplePointer(image, bounds.x, bounds.y + y, p);
            VX_SOFT_ASSERT(s != nullptr, return kVXErrInternal);
            for (int32_t x = 0; x < width; ++x, s += colBytes) {
                const uint32_t v = sampleBytes == 1 ? *s : *reinterpret_cast<const uint16_t*>(s);
                // Scales the sample to 0 ... bins - 1: with 10 bins, 8-bit 200 gives 2000 / 256 =
                // 7 and 255 gives 9. As v stays below range, the index never reaches bins.
                h[static_cast<uint64_t>(v) * bins / range] += 1.0;
            }
        }
    }
    return kVXNoErr;
}

double VXCompareHistogramsCorrelation(const std::vector<double>& a, const std::vector<double>& b) {
    // Empty or unequally sized histograms score 0, the same as uncorrelated ones.
    if (a.empty() || a.size() != b.size()) return 0.0;
    const double n = static_cast<double>(a.size());
    double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sa += a[i];
        sb += b[i];
        saa += a[i] * a[i];
        sbb += b[i] * b[i];
        sab += a[i] * b[i];
    }
    const double num = sab - sa * sb / n;
    const double den = (saa - sa * sa / n) * (sbb - sb * sb / n);
    // A flat histogram has no variance, making den 0; the result is then 1.0 instead of a division
    // by zero.
    return std::abs(den) > DBL_EPSILON ? num / std::sqrt(den) : 1.0;
}
