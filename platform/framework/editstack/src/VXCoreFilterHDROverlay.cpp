/*
 * Shows masked places of a picture in red. The pixels of the first input are read for the output's
 * area, tinted where the second input's mask is not zero, and written out. Without a mask the base
 * class renders alone.
 */
#include "vx/framework/VXCoreFilterHDROverlay.h"

#include <algorithm>

#include "VXCorePixels.h"
#include "vx/core/VXLog.h"

VXCoreFilterHDROverlay::VXCoreFilterHDROverlay() : VXCoreFilter(kVXCoreFilterHDROverlay) {}

VXResult VXCoreFilterHDROverlay::render(VXImageRef output, const VXRectF& rect) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXImageRef mask = inputVXImage(1);
    if (!mask) return VXCoreFilter::render(output, rect);
    const VXRect out = VXImageGetBounds(output);
    const VXRect in = VXImageGetBounds(input);
    const VXRect mb = VXImageGetBounds(mask);
    VXCorePixels px, m;
    VXResult err = vxReadPixels(input, out, &px);
    if (!err) err = vxReadPixels(mask, mb, &m);
    if (err) return VX_LOG_EVENT(err);
    const int32_t inW = std::max(1, in.width), inH = std::max(1, in.height);
    const int32_t colors = std::min(3, px.colorPlanes());
    if (m.width > 0 && m.height > 0 && colors > 0) {
        for (int32_t y = 0; y < px.height; ++y) {
            // The output may be a tile reaching past the input, so positions are taken relative to
            // the input's corner and those outside stay untinted.
            const int64_t iy = int64_t(out.y + y - in.y);
            if (iy < 0 || iy >= inH) continue;
            // The mask may have another size: with 100 input rows and 50 mask rows, row 99 reads
            // row 49.
            const uint16_t* mrow = m.row(int32_t(std::min<int64_t>(m.height - 1, iy * m.height / inH)));
            uint16_t* row = px.row(y);
            for (int32_t x = 0; x < px.width; ++x) {
                const int64_t ix = int64_t(out.x + x - in.x);
                if (ix < 0 || ix >= inW) continue;
                const int64_t mx = std::min<int64_t>(m.width - 1, ix * m.width / inW);
                if (!mrow[size_t(mx) * size_t(m.planes)]) continue;
                uint16_t* p = row + size_t(x) * size_t(px.planes);
                // The first plane goes halfway to full and the others are halved: 20000, 20000,
                // 20000 becomes 42767, 10000, 10000.
                p[0] = uint16_t((uint32_t(p[0]) + 65535u) / 2u);
                for (int32_t c = 1; c < colors; ++c)
                    p[c] = uint16_t(p[c] / 2u);
            }
        }
    }
    err = vxWritePixels(output, out, px);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}
