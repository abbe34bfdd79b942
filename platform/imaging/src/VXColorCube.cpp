// Colour cubes applied to images: tetrahedral interpolation between the
// eight nodes around each colour, in integers, on several threads.

#include <array>
#include <cstdint>
#include <vector>

#include "VXImageInternal.h"
#include "vx/core/VXLog.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

// Where a 16-bit component falls in the cube: the node below and the
// fraction towards the next one (0 to kOne).
constexpr int64_t kOne = 1 << 16;

// Lookup table indexed by the raw sample value. One table serves red, green and blue, because the
// cube has the same number of nodes in each direction.
struct Axis {
    std::vector<uint16_t> node;
    // Needs 32 bits: the top sample stores kOne itself, 65536, which a uint16_t can't hold.
    std::vector<uint32_t> frac;
};

// Needs cubeSize of at least 2, which the caller checks. With 33 nodes and 8-bit samples, v = 128
// gives pos 1052688, so node 16 and fraction 4112.
Axis makeAxis(int32_t cubeSize, int32_t depth) {
    const uint32_t top = depth == 16 ? 65535u : 255u;
    Axis a;
    a.node.resize(top + 1);
    a.frac.resize(top + 1);
    const uint64_t steps = uint64_t(cubeSize - 1);
    for (uint32_t v = 0; v <= top; ++v) {
        // v / top of the way along steps intervals, in 1/65536 units.
        const uint64_t pos = (uint64_t(v) * steps * uint64_t(kOne) + top / 2) / top;
        uint64_t i = pos >> 16;
        uint64_t f = pos & uint64_t(kOne - 1);
        // Only v == top gets here. mapRows also reads the node one above in each direction, so the
        // stored node must stay below the last one.
        if (i >= steps) { // the top node: the last interval's far end
            i = steps - 1;
            f = uint64_t(kOne);
        }
        a.node[v] = uint16_t(i);
        a.frac[v] = uint32_t(f);
    }
    return a;
}

// Works in place on rows [first, end) counted from area.y. T must match the depth the axis was
// made for, since samples index its tables directly.
template <typename T>
void mapRows(const uint16_t* cube, int32_t n, const Axis& axis, VXImage* image, const VXRect& area,
             int32_t first, int32_t end) {
    // Offsets in uint16_t values, three per node: blue varies fastest, red slowest. For n = 33
    // they are 3267, 99 and 3.
    const int64_t dr = int64_t(n) * n * 3, dg = int64_t(n) * 3, db = 3;
    const bool eight = sizeof(T) == 1;
    for (int32_t y = area.y + first; y < area.y + end; ++y) {
        T* r = reinterpret_cast<T*>(image->at(area.x, y, 0));
        T* g = reinterpret_cast<T*>(image->at(area.x, y, 1));
        T* b = reinterpret_cast<T*>(image->at(area.x, y, 2));
        const size_t step = image->colBytes / sizeof(T);
        for (int32_t x = 0; x < area.width; ++x, r += step, g += step, b += step) {
            const uint32_t rv = *r, gv = *g, bv = *b;
            const int64_t fr = axis.frac[rv], fg = axis.frac[gv], fb = axis.frac[bv];
            const uint16_t* c000 = cube + axis.node[rv] * dr + axis.node[gv] * dg + axis.node[bv] * db;
            // The tetrahedron the colour lies in: the three nodes on the
            // path from c000 to c111 along the largest fractions first.
            int64_t o1, o2, o3;
            int64_t w1, w2, w3;
            // Sorts the fractions so that w1 >= w2 >= w3. On a tie the node between the equal
            // weights counts for nothing, so either branch gives the same colour.
            if (fr >= fg) {
                if (fg >= fb) {
                    o1 = dr, o2 = dr + dg, w1 = fr, w2 = fg, w3 = fb;
                } else if (fr >= fb) {
                    o1 = dr, o2 = dr + db, w1 = fr, w2 = fb, w3 = fg;
                } else {
                    o1 = db, o2 = dr + db, w1 = fb, w2 = fr, w3 = fg;
                }
            } else {
                if (fb >= fg) {
                    o1 = db, o2 = dg + db, w1 = fb, w2 = fg, w3 = fr;
                } else if (fb >= fr) {
                    o1 = dg, o2 = dg + db, w1 = fg, w2 = fb, w3 = fr;
                } else {
                    o1 = dg, o2 = dr + dg, w1 = fg, w2 = fr, w3 = fb;
                }
            }
            o3 = dr + dg + db;
            const uint16_t* c1 = c000 + o1;
            const uint16_t* c2 = c000 + o2;
            const uint16_t* c3 = c000 + o3;
            std::array<int64_t, 3> out;
            for (int k = 0; k < 3; ++k) {
                // Equals a blend of four nodes with weights kOne - w1, w1 - w2, w2 - w3 and w3.
                // None is negative and they sum to kOne, so the result stays within 0 to 65535.
                const int64_t v = int64_t(c000[k]) * kOne + (int64_t(c1[k]) - c000[k]) * w1 +
                                  (int64_t(c2[k]) - c1[k]) * w2 + (int64_t(c3[k]) - c2[k]) * w3;
                out[k] = (v + kOne / 2) >> 16;
            }
            // Cube values are 16-bit whatever the image's depth, so 8-bit output is scaled down
            // with rounding: 32768 becomes 128.
            if (eight) {
                *r = T((out[0] * 255 + 32767) / 65535);
                *g = T((out[1] * 255 + 32767) / 65535);
                *b = T((out[2] * 255 + 32767) / 65535);
            } else {
                *r = T(out[0]);
                *g = T(out[1]);
                *b = T(out[2]);
            }
        }
    }
}

} // namespace

VXResult VXColorCubeApplyToImage(CFDataRef cube, int32_t cubeSize, VXImageRef image, const VXRect& rect,
                                 int32_t threads) {
    if (!cube || !image) return VX_LOG_EVENT(kVXErrNullObject);
    if (cubeSize < 2 || cubeSize > 129) return VX_LOG_EVENT(kVXErrBadArgument);
    const size_t n = size_t(cubeSize);
    // The exact size keeps every node read in mapRows inside the data; 33 nodes a side take 215622
    // bytes.
    if (size_t(CFDataGetLength(cube)) != n * n * n * 3 * sizeof(uint16_t))
        return VX_LOG_EVENT(kVXErrBadArgument);
    if (image->colorSpace != kVXColorSpaceRGB || image->planes - image->transparency < 3 ||
        (image->depth != 8 && image->depth != 16))
        return VX_LOG_EVENT(kVXErrImageMode);
    VXRect area;
    // An area outside the image is a success that changes nothing.
    if (!VXRectIntersect(rect, image->bounds, &area)) return kVXNoErr;
    const uint16_t* nodes = reinterpret_cast<const uint16_t*>(CFDataGetBytePtr(cube));
    // Built once before the rows are split up; the threads only read it.
    const Axis axis = makeAxis(cubeSize, image->depth);
    vximaging::parallelRows(area.height, threads, 16, [&](int32_t first, int32_t end) {
        if (image->depth == 16)
            mapRows<uint16_t>(nodes, cubeSize, axis, image, area, first, end);
        else
            mapRows<uint8_t>(nodes, cubeSize, axis, image, area, first, end);
    });
    return kVXNoErr;
}
