#include "vx/effects/VXEffectsRetouch.h"

#include "vx/effects/VXEffectsRender.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <tuple>
#include <utility>
#include <unordered_map>

namespace {

// The ring of known pixels around a heal region, and the working area that
// holds region and ring.
constexpr int32_t kRing = 3;

VXEffectsRetouchRect grown(const VXEffectsRetouchRect& r, int32_t by, int32_t width, int32_t height) {
    VXEffectsRetouchRect g;
    g.x = std::max(0, r.x - by);
    g.y = std::max(0, r.y - by);
    g.width = std::min(width, r.x + r.width + by) - g.x;
    g.height = std::min(height, r.y + r.height + by) - g.y;
    return g;
}

bool inside(const VXEffectsRetouchRect& a, int32_t width, int32_t height) {
    return a.x >= 0 && a.y >= 0 && a.x + a.width <= width && a.y + a.height <= height && !a.empty();
}

// Region (1), ring (2) or neither (0) for each pixel of the working area.
std::vector<uint8_t> classify(const VXEffectsRetouchRect& area, const VXEffectsRetouchRect& rect,
                              const float* coverage) {
    std::vector<uint8_t> cls(size_t(area.width) * size_t(area.height), 0);
    auto covered = [&](int32_t x, int32_t y) {
        if (x < rect.x || y < rect.y || x >= rect.x + rect.width || y >= rect.y + rect.height) return false;
        return coverage[size_t(y - rect.y) * size_t(rect.width) + size_t(x - rect.x)] > 0.0f;
    };
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x)
            if (covered(area.x + x, area.y + y)) cls[size_t(y) * size_t(area.width) + size_t(x)] = 1;
    // The ring: known pixels within kRing of the region.
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x) {
            uint8_t& c = cls[size_t(y) * size_t(area.width) + size_t(x)];
            if (c) continue;
            bool near = false;
            for (int32_t j = -kRing; j <= kRing && !near; ++j)
                for (int32_t i = -kRing; i <= kRing && !near; ++i) {
                    const int32_t xx = x + i, yy = y + j;
                    near = xx >= 0 && yy >= 0 && xx < area.width && yy < area.height &&
                           cls[size_t(yy) * size_t(area.width) + size_t(xx)] == 1;
                }
            if (near) c = 2;
        }
    return cls;
}

} // namespace

VXEffectsRetouchRect VXEffectsRetouchBounds(const std::vector<VXEffectsBrushDab>& dabs, int32_t width,
                                            int32_t height) {
    if (dabs.empty() || width <= 0 || height <= 0) return {};
    double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
    for (const VXEffectsBrushDab& d : dabs) {
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.radius)) continue;
        x0 = std::min(x0, d.x - d.radius);
        y0 = std::min(y0, d.y - d.radius);
        x1 = std::max(x1, d.x + d.radius);
        y1 = std::max(y1, d.y + d.radius);
    }
    if (x1 < x0) return {};
    VXEffectsRetouchRect r;
    r.x = int32_t(std::clamp(std::floor(x0), 0.0, double(width)));
    r.y = int32_t(std::clamp(std::floor(y0), 0.0, double(height)));
    r.width = int32_t(std::clamp(std::ceil(x1), 0.0, double(width))) - r.x;
    r.height = int32_t(std::clamp(std::ceil(y1), 0.0, double(height))) - r.y;
    if (r.empty()) return {};
    return r;
}

void VXEffectsRetouchCoverage(const std::vector<VXEffectsBrushDab>& dabs, const VXEffectsRetouchRect& rect,
                              std::vector<float>* coverage) {
    coverage->assign(size_t(std::max(0, rect.width)) * size_t(std::max(0, rect.height)), 0.0f);
    if (rect.empty()) return;
    VXEffectsRetouchCoverageRows(dabs, rect, 0, rect.height, coverage->data());
}

void VXEffectsRetouchCoverageRows(const std::vector<VXEffectsBrushDab>& dabs,
                                  const VXEffectsRetouchRect& rect, int32_t firstRow, int32_t endRow,
                                  float* coverage, double fullAt) {
    if (rect.empty() || !coverage) return;
    firstRow = std::clamp(firstRow, 0, rect.height);
    endRow = std::clamp(endRow, firstRow, rect.height);
    const bool saturates = std::isfinite(fullAt) && fullAt > 0;
    const auto full = [&](float c) { return double(c) * fullAt >= 1.0; };
    std::vector<float> row;
    for (const VXEffectsBrushDab& d : dabs) {
        if (!std::isfinite(d.x) || !std::isfinite(d.y) || !(d.radius > 0)) continue;
        const double opacity = std::clamp(d.opacity, 0.0, 1.0);
        // The dab's rows start where it does in the whole rectangle, so a
        // pixel's weight is the same whichever rows are asked for.
        const int32_t xa = std::max(rect.x, int32_t(std::floor(d.x - d.radius)));
        const int32_t ya = std::max(rect.y + firstRow, int32_t(std::floor(d.y - d.radius)));
        const int32_t xb = std::min(rect.x + rect.width, int32_t(std::ceil(d.x + d.radius)));
        const int32_t yb = std::min(rect.y + endRow, int32_t(std::ceil(d.y + d.radius)));
        if (xb <= xa) continue;
        const double dx0 = xa + 0.5 - d.x;
        const size_t n = size_t(xb - xa);
        row.resize(n);
        for (int32_t y = ya; y < yb; ++y) {
            const double dy = y + 0.5 - d.y;
            // Only the pixels the dab's circle reaches (a pixel's room beyond
            // it: outside, every weight is 0 and leaves the coverage as it is).
            const double reach = d.radius * d.radius - dy * dy;
            if (reach < -2.0 * d.radius - 1.0) continue;
            const double half = std::sqrt(std::max(0.0, reach)) + 1.0;
            size_t from = size_t(std::clamp(std::ceil(-half - dx0), 0.0, double(n)));
            size_t to = size_t(std::clamp(std::floor(half - dx0) + 1.0, 0.0, double(n)));
            float* c = coverage + size_t(y - rect.y) * size_t(rect.width) + size_t(xa - rect.x);
            if (saturates) {
                // Pixels already at full strength stay full whatever this dab
                // gives them: the ends of the span that are, are passed by.
                while (from < to && full(c[from]))
                    ++from;
                while (to > from && full(c[to - 1]))
                    --to;
            }
            if (from >= to) continue;
            // The dab's weights through the brush's row kernel.
            VXEffectsBrushDabWeightSpan(d, dx0, dy, row.data(), from, to);
            if (opacity == 1.0) {
                // float(double(w) * 1) is w.
                for (size_t i = from; i < to; ++i)
                    c[i] = std::max(c[i], row[i]);
            } else {
                for (size_t i = from; i < to; ++i)
                    c[i] = std::max(c[i], float(double(row[i]) * opacity));
            }
        }
    }
}

void VXEffectsRetouchCoverageCanvas::clear() {
    mDabs.clear();
    mArea = {};
    mCoverage = {};
    mFirst = {};
    mEnd = {};
    mFullFirst = {};
    mFullEnd = {};
    mComplete = true;
}

bool VXEffectsRetouchCoverageCanvas::grow(const VXEffectsRetouchRect& need) {
    VXEffectsRetouchRect to = need;
    if (!mArea.empty()) {
        // Room ahead in every direction the stroke left the area by, so a
        // stroke moving on copies its coverage a few times, not every dab.
        const int64_t room = std::max<int64_t>({128, need.width, need.height});
        int64_t x0 = std::min(mArea.x, need.x), y0 = std::min(mArea.y, need.y);
        int64_t x1 = std::max(mArea.x + mArea.width, need.x + need.width);
        int64_t y1 = std::max(mArea.y + mArea.height, need.y + need.height);
        if (need.x < mArea.x) x0 = std::max<int64_t>(0, x0 - room);
        if (need.y < mArea.y) y0 = std::max<int64_t>(0, y0 - room);
        if (need.x + need.width > mArea.x + mArea.width) x1 += room;
        if (need.y + need.height > mArea.y + mArea.height) y1 += room;
        if ((x1 - x0) * (y1 - y0) > kMaxPixels) {
            // Without the room, if that fits.
            x0 = std::min(mArea.x, need.x);
            y0 = std::min(mArea.y, need.y);
            x1 = std::max(mArea.x + mArea.width, need.x + need.width);
            y1 = std::max(mArea.y + mArea.height, need.y + need.height);
        }
        to = VXEffectsRetouchRect{int32_t(x0), int32_t(y0), int32_t(x1 - x0), int32_t(y1 - y0)};
    }
    if (int64_t(to.width) * int64_t(to.height) > kMaxPixels) return false;
    std::vector<float> coverage(size_t(to.width) * size_t(to.height), 0.0f);
    std::vector<int32_t> first(size_t(to.height), std::numeric_limits<int32_t>::max());
    std::vector<int32_t> end(size_t(to.height), std::numeric_limits<int32_t>::min());
    std::vector<int32_t> fullFirst(size_t(to.height), 0), fullEnd(size_t(to.height), 0);
    for (int32_t y = 0; y < mArea.height; ++y) {
        const size_t at = size_t(y + mArea.y - to.y);
        std::copy_n(mCoverage.data() + size_t(y) * size_t(mArea.width), size_t(mArea.width),
                    coverage.data() + at * size_t(to.width) + size_t(mArea.x - to.x));
        first[at] = mFirst[size_t(y)];
        end[at] = mEnd[size_t(y)];
        fullFirst[at] = mFullFirst[size_t(y)];
        fullEnd[at] = mFullEnd[size_t(y)];
    }
    mArea = to;
    mCoverage = std::move(coverage);
    mFirst = std::move(first);
    mEnd = std::move(end);
    mFullFirst = std::move(fullFirst);
    mFullEnd = std::move(fullEnd);
    return true;
}

void VXEffectsRetouchCoverageCanvas::addDab(const VXEffectsBrushDab& d) {
    mDabs.push_back(d);
    if (!mComplete || !std::isfinite(d.x) || !std::isfinite(d.y) || !std::isfinite(d.radius) ||
        !(d.radius > 0))
        return;
    // The pixels the dab reaches, as VXEffectsRetouchBounds rounds them out;
    // nothing left of or above 0.
    constexpr double kFar = double(1 << 30);
    const double left = std::clamp(std::floor(d.x - d.radius), 0.0, kFar);
    const double top = std::clamp(std::floor(d.y - d.radius), 0.0, kFar);
    const double right = std::clamp(std::ceil(d.x + d.radius), 0.0, kFar);
    const double bottom = std::clamp(std::ceil(d.y + d.radius), 0.0, kFar);
    if (right <= left || bottom <= top) return;
    if (right - left > double(kMaxPixels) || bottom - top > double(kMaxPixels)) {
        mComplete = false;
        return;
    }
    const VXEffectsRetouchRect need{int32_t(left), int32_t(top), int32_t(right - left),
                                    int32_t(bottom - top)};
    const bool inside = !mArea.empty() && need.x >= mArea.x && need.y >= mArea.y &&
                        need.x + need.width <= mArea.x + mArea.width &&
                        need.y + need.height <= mArea.y + mArea.height;
    if (!inside && !grow(need)) {
        mComplete = false;
        mArea = {};
        mCoverage = {};
        mFirst = {};
        mEnd = {};
        mFullFirst = {};
        mFullEnd = {};
        return;
    }
    // The dab's own weights, maxed in: where the area starts left of it the
    // dab's rows start where they do in any rectangle that holds it.
    VXEffectsRetouchCoverageRows({d}, mArea, need.y - mArea.y, need.y + need.height - mArea.y,
                                 mCoverage.data());
    // The rows' spans: the dab's circle with a pixel's room and more (the
    // rows' weights never reach beyond it).
    for (int32_t y = need.y; y < need.y + need.height; ++y) {
        const double dy = y + 0.5 - d.y;
        const double reach = d.radius * d.radius - dy * dy;
        if (reach < -2.0 * d.radius - 1.0) continue;
        const double half = std::sqrt(std::max(0.0, reach)) + 1.0;
        const int32_t from = int32_t(std::max(left, std::floor(d.x - half) - 1.0));
        const int32_t to = int32_t(std::min(right, std::ceil(d.x + half) + 1.0));
        if (to <= from) continue;
        const size_t i = size_t(y - mArea.y);
        mFirst[i] = std::min(mFirst[i], from);
        mEnd[i] = std::max(mEnd[i], to);
        // The run of full pixels through the dab's centre, passing over the
        // run known already (which stays full: coverage only grows); kept
        // when wider than that one.
        const float* c = row(y);
        const int32_t centre = std::clamp(int32_t(std::floor(d.x)), mArea.x, mArea.x + mArea.width - 1);
        if (c[centre - mArea.x] < 1.0f) continue;
        const int32_t knownFirst = mFullFirst[i], knownEnd = mFullEnd[i];
        const auto known = [&](int32_t x) { return x >= knownFirst && x < knownEnd; };
        int32_t runFirst = centre, runEnd = centre + 1;
        while (runFirst > mArea.x) {
            if (known(runFirst - 1))
                runFirst = knownFirst;
            else if (c[runFirst - 1 - mArea.x] >= 1.0f)
                --runFirst;
            else
                break;
        }
        while (runEnd < mArea.x + mArea.width) {
            if (known(runEnd))
                runEnd = knownEnd;
            else if (c[runEnd - mArea.x] >= 1.0f)
                ++runEnd;
            else
                break;
        }
        if (runEnd - runFirst > knownEnd - knownFirst) {
            mFullFirst[i] = runFirst;
            mFullEnd[i] = runEnd;
        }
    }
}

VXResult VXEffectsRetouchBlend(uint16_t* dst, const uint16_t* src, const float* coverage, size_t count,
                               int32_t planes, int32_t colorPlanes, double opacity) {
    if (!dst || !src || !coverage || planes <= 0 || colorPlanes <= 0 || colorPlanes > planes)
        return kVXErrInternal;
    const double o = std::isfinite(opacity) ? std::clamp(opacity, 0.0, 1.0) : 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double a = double(coverage[i]) * o;
        if (a <= 0) continue;
        uint16_t* d = dst + i * size_t(planes);
        const uint16_t* s = src + i * size_t(planes);
        for (int32_t p = 0; p < colorPlanes; ++p) {
            if (a >= 1.0) {
                d[p] = s[p];
                continue;
            }
            const double v = d[p] + (double(s[p]) - double(d[p])) * a;
            d[p] = uint16_t(std::clamp(std::lround(v), 0L, 65535L));
        }
    }
    return kVXNoErr;
}

bool VXEffectsHealFindSource(const uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t searchRadius, int32_t* outDx, int32_t* outDy) {
    if (!image || !coverage || rect.empty() || planes <= 0 || colorPlanes <= 0 || !outDx || !outDy)
        return false;
    const VXEffectsRetouchRect area = grown(rect, kRing, width, height);
    const std::vector<uint8_t> cls = classify(area, rect, coverage);
    const size_t px = size_t(planes);
    auto offsetOf = [&](int32_t x, int32_t y) { return (size_t(y) * size_t(width) + size_t(x)) * px; };
    auto at = [&](int32_t x, int32_t y) { return image + offsetOf(x, y); };
    // Ring and (sampled) region pixels as their places in the image, so a
    // candidate offset is one add per pixel. Every other region pixel in
    // both directions: one that is left out lies within a pixel of one that
    // is kept, and the ring is wider than that, so a source overlapping the
    // region or its ring is still seen.
    struct Sample {
        size_t offset;
        int32_t x, y; // in the image, for the detail's neighbours
    };
    std::vector<size_t> ring;
    std::vector<Sample> region;
    // Each row's runs of region pixels and of region-or-ring pixels (area
    // coordinates, ends included), for the overlap test.
    struct Run {
        int32_t x0, x1;
    };
    std::vector<std::vector<Run>> regionRuns(size_t(area.height)), usedRuns(size_t(area.height));
    for (int32_t y = 0; y < area.height; ++y) {
        const uint8_t* row = cls.data() + size_t(y) * size_t(area.width);
        const bool sampledRow = y % 2 == 0 || y + 1 == area.height;
        for (int32_t x = 0; x < area.width; ++x) {
            const uint8_t c = row[x];
            if (c == 2) ring.push_back(offsetOf(area.x + x, area.y + y));
            if (c == 1 && sampledRow && (x % 2 == 0 || x + 1 == area.width))
                region.push_back({offsetOf(area.x + x, area.y + y), area.x + x, area.y + y});
            if (c && (x == 0 || !row[x - 1])) usedRuns[size_t(y)].push_back({x, x});
            if (c) usedRuns[size_t(y)].back().x1 = x;
            if (c == 1 && sampledRow) {
                if (x == 0 || row[x - 1] != 1) regionRuns[size_t(y)].push_back({x, x});
                regionRuns[size_t(y)].back().x1 = x;
            }
        }
    }
    if (ring.empty()) return false;
    // The sampled region pixels moved by the offset land on the region or
    // its ring: the source would take from what it replaces. Run against
    // run: a common stretch of two or more pixels holds an even column, one
    // of a single pixel counts when that pixel is sampled.
    auto overlaps = [&](int32_t dx, int32_t dy) {
        if (std::abs(dx) >= area.width || std::abs(dy) >= area.height) return false;
        for (int32_t y = std::max(0, -dy); y < area.height && y + dy < area.height; ++y)
            for (const Run& r : regionRuns[size_t(y)])
                for (const Run& u : usedRuns[size_t(y + dy)]) {
                    const int32_t a = std::max(r.x0, u.x0 - dx), b = std::min(r.x1, u.x1 - dx);
                    if (a > b) continue;
                    if (a < b || a % 2 == 0 || a + 1 == area.width) return true;
                }
        return false;
    };
    // The detail at a pixel: its squared differences to the pixels right of
    // and below it (those inside the image). Whole numbers, summed exactly.
    auto detailAt = [&](const uint16_t* a, int32_t x, int32_t y) {
        const uint16_t* r = x + 1 < width ? a + px : a;
        const uint16_t* d = y + 1 < height ? a + size_t(width) * px : a;
        int64_t e = 0;
        for (int32_t p = 0; p < colorPlanes; ++p) {
            const int64_t h = int64_t(r[p]) - int64_t(a[p]), v = int64_t(d[p]) - int64_t(a[p]);
            e += h * h + v * v;
        }
        return e;
    };
    // How much detail the surroundings have: the ring's, between known
    // pixels only (the spot's own edge would count as detail).
    double ringDetail = 0;
    {
        int64_t counted = 0, sum = 0;
        for (int32_t y = 0; y < area.height; ++y)
            for (int32_t x = 0; x < area.width; ++x) {
                if (cls[size_t(y) * size_t(area.width) + size_t(x)] != 2) continue;
                if (x + 1 >= area.width || y + 1 >= area.height ||
                    cls[size_t(y) * size_t(area.width) + size_t(x + 1)] == 1 ||
                    cls[size_t(y + 1) * size_t(area.width) + size_t(x)] == 1)
                    continue;
                sum += detailAt(at(area.x + x, area.y + y), area.x + x, area.y + y);
                ++counted;
            }
        if (counted) ringDetail = double(sum) / double(counted);
    }
    // A cost is the mean squared difference of every ring pixel, plus the
    // detail the source would bring beyond what the surroundings have: the
    // heal keeps the source's texture, so a source whose ring matches but
    // whose inside holds a line, an edge or another spot would paint that
    // into a smooth cheek. The source of the region and its ring lies
    // inside the image.
    auto ringCost = [&](int32_t dx, int32_t dy) {
        VXEffectsRetouchRect src = area;
        src.x += dx;
        src.y += dy;
        if (!inside(src, width, height) || overlaps(dx, dy)) return std::numeric_limits<double>::max();
        const std::ptrdiff_t shift = (std::ptrdiff_t(dy) * width + dx) * std::ptrdiff_t(px);
        int64_t sum = 0;
        for (size_t o : ring) {
            const uint16_t* a = image + o;
            const uint16_t* b = a + shift;
            for (int32_t p = 0; p < colorPlanes; ++p) {
                const int64_t d = int64_t(a[p]) - int64_t(b[p]);
                sum += d * d;
            }
        }
        return double(sum) / double(ring.size());
    };
    auto extraDetail = [&](int32_t dx, int32_t dy) {
        if (region.empty()) return 0.0;
        const std::ptrdiff_t shift = (std::ptrdiff_t(dy) * width + dx) * std::ptrdiff_t(px);
        int64_t detail = 0;
        for (const Sample& s : region) {
            const uint16_t* a = image + s.offset + shift;
            detail += detailAt(a, s.x + dx, s.y + dy);
        }
        return std::max(0.0, double(detail) / double(region.size()) - ringDetail);
    };
    // How far the source's inside sits from its own ring in level, per
    // colour: the heal takes the region's edge from its ring and keeps the
    // source's inside as it is above that, so a source whose ring matches
    // but whose inside lies in a shadow or a highlight (smooth, without
    // detail) makes the patch darker or lighter than everything around it
    // by that much. The squared shift of the means, in the ring cost's
    // units; the inside read sparsely (its mean is all that counts).
    std::vector<size_t> sparse;
    {
        const size_t every = std::max<size_t>(1, region.size() / 1024);
        for (size_t i = 0; i < region.size(); i += every)
            sparse.push_back(region[i].offset);
    }
    const size_t ringEvery = std::max<size_t>(1, ring.size() / 1024);
    auto levelShift = [&](int32_t dx, int32_t dy) {
        if (sparse.empty()) return 0.0;
        const std::ptrdiff_t shift = (std::ptrdiff_t(dy) * width + dx) * std::ptrdiff_t(px);
        double total = 0;
        for (int32_t p = 0; p < colorPlanes; ++p) {
            double inside = 0, edge = 0;
            size_t edges = 0;
            for (size_t o : sparse)
                inside += double(image[std::ptrdiff_t(o) + shift + p]);
            for (size_t i = 0; i < ring.size(); i += ringEvery, ++edges)
                edge += double(image[std::ptrdiff_t(ring[i]) + shift + p]);
            const double d = inside / double(sparse.size()) - edge / double(edges);
            total += d * d;
        }
        return total;
    };
    // The refinement comes back to the same offsets: each is worked out once.
    std::unordered_map<int64_t, double> known;
    auto keyOf = [](int32_t dx, int32_t dy) { return (int64_t(dy) << 32) ^ int64_t(uint32_t(dx)); };
    auto uncached = [&](int32_t dx, int32_t dy) {
        double c = ringCost(dx, dy);
        if (c != std::numeric_limits<double>::max()) c += levelShift(dx, dy) + extraDetail(dx, dy);
        return c;
    };
    auto cost = [&](int32_t dx, int32_t dy) {
        const int64_t key = keyOf(dx, dy);
        if (auto it = known.find(key); it != known.end()) return it->second;
        const double c = uncached(dx, dy);
        known.emplace(key, c);
        return c;
    };
    const int32_t reach = std::max({searchRadius, rect.width * 2, rect.height * 2, 8});
    const int32_t step = std::max(1, std::min(rect.width, rect.height) / 4);
    // The coarse grid by the rings and the inside's level; the inside's
    // detail is weighed for the few best of them (it costs more than a
    // ring to look at).
    struct Candidate {
        double cost;
        int32_t order, dx, dy;
    };
    std::vector<Candidate> grid;
    for (int32_t dy = -reach; dy <= reach; dy += step)
        for (int32_t dx = -reach; dx <= reach; dx += step) {
            if (dx * dx + dy * dy > reach * reach) continue;
            const double c = ringCost(dx, dy);
            if (c != std::numeric_limits<double>::max())
                grid.push_back({c + levelShift(dx, dy), int32_t(grid.size()), dx, dy});
        }
    constexpr size_t kWeighed = 8;
    const size_t weighed = std::min(kWeighed, grid.size());
    std::partial_sort(grid.begin(), grid.begin() + std::ptrdiff_t(weighed), grid.end(),
                      [](const Candidate& a, const Candidate& b) {
                          return a.cost < b.cost || (a.cost == b.cost && a.order < b.order);
                      });
    double best = std::numeric_limits<double>::max();
    int32_t bx = 0, by = 0;
    // A few offsets' detail (a read of the whole region each) worked out
    // side by side, each alone, then taken in their order: the same choice
    // on one worker or many.
    auto sideBySide = [](size_t count, const std::function<void(size_t)>& work) {
        VXEffectsRenderOptions each = VXEffectsGetDefaultRenderOptions();
        each.tileWidth = 1;
        each.tileHeight = 1;
        const VXRect range{0, 0, int32_t(count), 1};
        VXEffectsRenderTiles(range, range, 0, each, [&](const VXRect& tile, const VXRect&, int32_t) {
            work(size_t(tile.x));
            return kVXNoErr;
        });
    };
    std::vector<double> detail(weighed);
    sideBySide(weighed, [&](size_t k) { detail[k] = extraDetail(grid[k].dx, grid[k].dy); });
    for (size_t k = 0; k < weighed; ++k) {
        const double c = grid[k].cost + detail[k];
        if (c < best) best = c, bx = grid[k].dx, by = grid[k].dy;
    }
    if (best == std::numeric_limits<double>::max()) return false;
    // Refined around the best coarse offset: the eight neighbours at half
    // the last distance, down to single pixels.
    for (int32_t s = step / 2; s >= 1; s /= 2) {
        bool moved = true;
        for (int32_t rounds = 0; moved && rounds < 4; ++rounds) {
            moved = false;
            const int32_t cx = bx, cy = by;
            // The eight neighbours not yet known worked out side by side.
            std::vector<std::pair<int32_t, int32_t>> around;
            for (int32_t j = -1; j <= 1; ++j)
                for (int32_t i = -1; i <= 1; ++i)
                    if (i || j) around.emplace_back(cx + i * s, cy + j * s);
            std::vector<double> fresh(around.size(), -1.0);
            std::vector<size_t> unknown;
            for (size_t k = 0; k < around.size(); ++k)
                if (!known.count(keyOf(around[k].first, around[k].second))) unknown.push_back(k);
            sideBySide(unknown.size(), [&](size_t u) {
                const auto [ox, oy] = around[unknown[u]];
                fresh[unknown[u]] = uncached(ox, oy);
            });
            for (size_t k : unknown)
                known.emplace(keyOf(around[k].first, around[k].second), fresh[k]);
            for (const auto& [ox, oy] : around) {
                const double c = cost(ox, oy);
                if (c < best) best = c, bx = ox, by = oy, moved = true;
            }
        }
    }
    *outDx = bx;
    *outDy = by;
    return true;
}

namespace {

// What each pixel of a membrane is: a value held, a value to find, or
// outside the membrane (neither seen nor changed).
enum : uint8_t { kHeld = 0, kFree = 1, kOut = 2 };

// Solves f = the mean of its neighbours within the membrane where `state`
// is kFree, the held values kept, by relaxation at full resolution until it
// no longer moves (started from a coarse-to-fine guess: the grid halved
// until it is small, solved there, each finer grid started from the
// coarser solution). The reference for the multigrid solve below.
void relaxMembrane(std::vector<float>& f, const std::vector<uint8_t>& state, int32_t w, int32_t h) {
    if (std::none_of(state.begin(), state.end(), [](uint8_t u) { return u == kFree; })) return;
    if (w > 24 && h > 24) {
        const int32_t cw = (w + 1) / 2, ch = (h + 1) / 2;
        std::vector<float> cf(size_t(cw) * size_t(ch), 0.0f);
        std::vector<uint8_t> cs(size_t(cw) * size_t(ch), kOut);
        for (int32_t y = 0; y < ch; ++y)
            for (int32_t x = 0; x < cw; ++x) {
                double sum = 0;
                int32_t held = 0;
                bool free = false;
                for (int32_t j = 0; j < 2; ++j)
                    for (int32_t i = 0; i < 2; ++i) {
                        const int32_t fx = 2 * x + i, fy = 2 * y + j;
                        if (fx >= w || fy >= h) continue;
                        const size_t k = size_t(fy) * size_t(w) + size_t(fx);
                        if (state[k] == kHeld) sum += f[k], ++held;
                        free = free || state[k] == kFree;
                    }
                const size_t c = size_t(y) * size_t(cw) + size_t(x);
                if (held)
                    cf[c] = float(sum / held), cs[c] = kHeld;
                else if (free)
                    cs[c] = kFree;
            }
        relaxMembrane(cf, cs, cw, ch);
        // Bilinear from the coarse grid (cell centres at half units), over
        // the cells within the membrane.
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t k = size_t(y) * size_t(w) + size_t(x);
                if (state[k] != kFree) continue;
                const double gx = std::clamp((x + 0.5) / 2.0 - 0.5, 0.0, double(cw - 1));
                const double gy = std::clamp((y + 0.5) / 2.0 - 0.5, 0.0, double(ch - 1));
                const int32_t x0 = int32_t(gx), y0 = int32_t(gy);
                const int32_t x1 = std::min(x0 + 1, cw - 1), y1 = std::min(y0 + 1, ch - 1);
                const double ax = gx - x0, ay = gy - y0;
                double sum = 0, weight = 0;
                for (const auto& [xx, yy, wgt] :
                     {std::tuple{x0, y0, (1 - ax) * (1 - ay)}, std::tuple{x1, y0, ax * (1 - ay)},
                      std::tuple{x0, y1, (1 - ax) * ay}, std::tuple{x1, y1, ax * ay}}) {
                    const size_t c = size_t(yy) * size_t(cw) + size_t(xx);
                    if (cs[c] == kOut || wgt <= 0) continue;
                    sum += cf[c] * wgt;
                    weight += wgt;
                }
                if (weight > 0) f[k] = float(sum / weight);
            }
    }
    // Successive over-relaxation at its best factor, until no pixel moves
    // by a hundredth of a level (floats near the top of the range step by
    // a few thousandths).
    const double omega = 2.0 / (1.0 + std::sin(3.14159265358979 / double(std::max(w, h))));
    for (int32_t it = 0; it < 200000; ++it) {
        double change = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = size_t(y) * size_t(w) + size_t(x);
                if (state[i] != kFree) continue;
                double sum = 0;
                int32_t count = 0;
                auto add = [&](size_t k) {
                    if (state[k] != kOut) sum += f[k], ++count;
                };
                if (x > 0) add(i - 1);
                if (x + 1 < w) add(i + 1);
                if (y > 0) add(i - size_t(w));
                if (y + 1 < h) add(i + size_t(w));
                if (!count) continue;
                const double next = f[i] + omega * (sum / count - f[i]);
                change = std::max(change, std::abs(next - f[i]));
                f[i] = float(next);
            }
        if (change < 0.01) break;
    }
}

// One grid of the membrane's multigrid, with a border of kOut cells all
// round (so a pixel's four neighbours are always there to read). Where a
// pixel is free, count * f - (the sum of its neighbours within the
// membrane) = b; held pixels keep f; f is 0 outside the membrane, so the
// sum of all four neighbours is the sum of those within it.
struct MembraneGrid {
    int32_t w = 0, h = 0, stride = 0;
    std::vector<uint8_t> state;
    std::vector<float> f, b, inverse; // inverse: 1 / count where free, 0 elsewhere

    void make(int32_t width, int32_t height) {
        w = width, h = height, stride = w + 2;
        const size_t n = size_t(stride) * size_t(h + 2);
        state.assign(n, kOut);
        f.assign(n, 0.0f);
        b.assign(n, 0.0f);
        inverse.assign(n, 0.0f);
    }
    size_t at(int32_t x, int32_t y) const { return size_t(y + 1) * size_t(stride) + size_t(x + 1); }
    void counted() {
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = at(x, y);
                if (state[i] != kFree) continue;
                const int32_t count = (state[i - 1] != kOut) + (state[i + 1] != kOut) +
                                      (state[i - size_t(stride)] != kOut) +
                                      (state[i + size_t(stride)] != kOut);
                inverse[i] = count ? 1.0f / float(count) : 0.0f;
            }
    }
    // Red-black Gauss-Seidel sweeps: each colour's pixels depend only on
    // the other's, so the result does not depend on the order within one.
    void smooth(int32_t sweeps) {
        const size_t s = size_t(stride);
        for (int32_t k = 0; k < sweeps; ++k)
            for (int32_t colour = 0; colour < 2; ++colour)
                for (int32_t y = 0; y < h; ++y) {
                    const size_t row = at(0, y);
                    for (int32_t x = (y + colour) & 1; x < w; x += 2) {
                        const size_t i = row + size_t(x);
                        const float inv = inverse[i];
                        if (inv == 0.0f) continue;
                        f[i] = (b[i] + f[i - 1] + f[i + 1] + f[i - s] + f[i + s]) * inv;
                    }
                }
    }
    // The residual b - (count f - sum) of each free pixel into `r`; the
    // largest step a relaxation would take (residual / count) returned.
    double residual(std::vector<float>& r) const {
        const size_t s = size_t(stride);
        r.assign(f.size(), 0.0f);
        double largest = 0;
        for (int32_t y = 0; y < h; ++y) {
            const size_t row = at(0, y);
            for (int32_t x = 0; x < w; ++x) {
                const size_t i = row + size_t(x);
                const float inv = inverse[i];
                if (inv == 0.0f) continue;
                const float v = b[i] + f[i - 1] + f[i + 1] + f[i - s] + f[i + s] - f[i] / inv;
                r[i] = v;
                largest = std::max(largest, double(std::abs(v * inv)));
            }
        }
        return largest;
    }
};

// The coarser grid of `fine`: a cell is held where any of its pixels is,
// free where any other is free (the error is zero on the held ring, so a
// cell touching it is held).
void coarsen(const MembraneGrid& fine, MembraneGrid& coarse) {
    coarse.make((fine.w + 1) / 2, (fine.h + 1) / 2);
    for (int32_t y = 0; y < coarse.h; ++y)
        for (int32_t x = 0; x < coarse.w; ++x) {
            bool held = false, free = false;
            for (int32_t j = 0; j < 2; ++j)
                for (int32_t i = 0; i < 2; ++i) {
                    const uint8_t u = fine.state[fine.at(2 * x + i, 2 * y + j)]; // the border reads kOut
                    held = held || u == kHeld;
                    free = free || u == kFree;
                }
            coarse.state[coarse.at(x, y)] = held ? kHeld : free ? kFree : kOut;
        }
    coarse.counted();
}

// Bilinear from the coarse grid's cell centres (at half units of the fine
// grid) at each free pixel of `fine`, over the coarse cells within the
// membrane: added to f, or in place of it. Where the pixel's four cells
// are all within it (nearly everywhere) the weights are the plain ones.
void prolong(const MembraneGrid& coarse, MembraneGrid& fine, bool add) {
    struct Tap {
        int32_t a, b;
        float t; // the weight of b
    };
    auto taps = [](int32_t fineLength, int32_t coarseLength) {
        std::vector<Tap> out(static_cast<size_t>(fineLength));
        for (int32_t x = 0; x < fineLength; ++x) {
            const float g = std::clamp((float(x) + 0.5f) * 0.5f - 0.5f, 0.0f, float(coarseLength - 1));
            const int32_t a = int32_t(g);
            out[size_t(x)] = {a, std::min(a + 1, coarseLength - 1), g - float(a)};
        }
        return out;
    };
    const std::vector<Tap> columns = taps(fine.w, coarse.w), rows = taps(fine.h, coarse.h);
    for (int32_t y = 0; y < fine.h; ++y) {
        const Tap& ty = rows[size_t(y)];
        const size_t r0 = coarse.at(0, ty.a), r1 = coarse.at(0, ty.b);
        const float* f0 = coarse.f.data() + r0;
        const float* f1 = coarse.f.data() + r1;
        const uint8_t* s0 = coarse.state.data() + r0;
        const uint8_t* s1 = coarse.state.data() + r1;
        const size_t row = fine.at(0, y);
        for (int32_t x = 0; x < fine.w; ++x) {
            const size_t k = row + size_t(x);
            if (fine.inverse[k] == 0.0f) continue;
            const Tap& tx = columns[size_t(x)];
            const float w00 = (1 - tx.t) * (1 - ty.t), w10 = tx.t * (1 - ty.t), w01 = (1 - tx.t) * ty.t,
                        w11 = tx.t * ty.t;
            float v;
            if (s0[tx.a] != kOut && s0[tx.b] != kOut && s1[tx.a] != kOut && s1[tx.b] != kOut) {
                v = f0[tx.a] * w00 + f0[tx.b] * w10 + f1[tx.a] * w01 + f1[tx.b] * w11;
            } else {
                float sum = 0, weight = 0;
                auto take = [&](const float* fr, const uint8_t* sr, int32_t c, float wgt) {
                    if (sr[c] == kOut || wgt <= 0) return;
                    sum += fr[c] * wgt;
                    weight += wgt;
                };
                take(f0, s0, tx.a, w00);
                take(f0, s0, tx.b, w10);
                take(f1, s1, tx.a, w01);
                take(f1, s1, tx.b, w11);
                if (weight <= 0) continue;
                v = sum / weight;
            }
            if (add)
                fine.f[k] += v;
            else
                fine.f[k] = v;
        }
    }
}

// One V-cycle on grids[level] (b and f as they stand): smoothed, its
// residual's correction solved on the coarser grid (zero on the held
// cells) and added, smoothed again.
void vCycle(std::vector<MembraneGrid>& grids, size_t level, std::vector<float>& scratch) {
    MembraneGrid& g = grids[level];
    if (level + 1 == grids.size()) {
        // The coarsest grid is small: relaxed until it settles.
        for (int32_t it = 0; it < 400; ++it) {
            g.smooth(1);
            if (g.residual(scratch) < 1e-4) break;
        }
        return;
    }
    g.smooth(2);
    g.residual(scratch);
    MembraneGrid& c = grids[level + 1];
    std::fill(c.f.begin(), c.f.end(), 0.0f);
    std::fill(c.b.begin(), c.b.end(), 0.0f);
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x) {
            const size_t i = g.at(x, y), k = c.at(x / 2, y / 2);
            if (c.state[k] == kFree) c.b[k] += scratch[i];
        }
    vCycle(grids, level + 1, scratch);
    prolong(c, g, true);
    g.smooth(2);
}

// Over-relaxation of the free pixels within `reach` pixels of a held one
// (by 8-connected steps), the others kept: what the coarser grid cannot
// hold is the held ring's fine detail, and that fades within a few pixels
// of it. Red-black, so the order within a colour does not matter.
void relaxBand(MembraneGrid& g, int32_t reach, int32_t sweeps) {
    std::vector<int32_t> distance(g.f.size(), std::numeric_limits<int32_t>::max() / 2);
    for (size_t i = 0; i < distance.size(); ++i)
        if (g.state[i] == kHeld) distance[i] = 0;
    const std::ptrdiff_t s = g.stride;
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x) {
            const size_t i = g.at(x, y);
            distance[i] = std::min({distance[i], distance[i - 1] + 1, distance[i - s] + 1,
                                    distance[i - s - 1] + 1, distance[i - s + 1] + 1});
        }
    for (int32_t y = g.h; y-- > 0;)
        for (int32_t x = g.w; x-- > 0;) {
            const size_t i = g.at(x, y);
            distance[i] = std::min({distance[i], distance[i + 1] + 1, distance[i + s] + 1,
                                    distance[i + s + 1] + 1, distance[i + s - 1] + 1});
        }
    std::vector<size_t> band[2];
    for (int32_t y = 0; y < g.h; ++y)
        for (int32_t x = 0; x < g.w; ++x) {
            const size_t i = g.at(x, y);
            if (g.inverse[i] != 0.0f && distance[i] <= reach) band[(x + y) & 1].push_back(i);
        }
    const float omega = 1.6f;
    for (int32_t k = 0; k < sweeps; ++k)
        for (const std::vector<size_t>& pixels : band)
            for (size_t i : pixels) {
                const float next = (g.f[i - 1] + g.f[i + 1] + g.f[i - s] + g.f[i + s]) * g.inverse[i];
                g.f[i] += omega * (next - g.f[i]);
            }
}

// Solves f = the mean of its neighbours within the membrane where `state`
// is kFree, the held values kept: a full multigrid, the problem halved
// until it is small (a coarse cell held where any of its pixels is, at
// their mean), solved there, and each finer grid started from the coarser
// solution and brought to its own by V-cycles, until a relaxation would
// move no pixel by more than a quarter of a 16-bit level (a few hundredths of
// an 8-bit level from the exact solution on a 550-pixel stroke).
void solveMembrane(std::vector<float>& f, const std::vector<uint8_t>& state, int32_t w, int32_t h,
                   bool converged) {
    if (converged) {
        relaxMembrane(f, state, w, h);
        return;
    }
    if (std::none_of(state.begin(), state.end(), [](uint8_t u) { return u == kFree; })) return;
    std::vector<MembraneGrid> grids(1);
    grids[0].make(w, h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x), i = grids[0].at(x, y);
            grids[0].state[i] = state[k];
            if (state[k] != kOut) grids[0].f[i] = f[k];
        }
    grids[0].counted();
    while (grids.back().w > 12 && grids.back().h > 12) {
        MembraneGrid next;
        coarsen(grids.back(), next);
        grids.push_back(std::move(next));
    }
    // The held values of each coarser problem: the mean of the held pixels
    // under each held cell.
    std::vector<std::vector<float>> held(grids.size());
    held[0] = grids[0].f;
    for (size_t l = 1; l < grids.size(); ++l) {
        const MembraneGrid& fine = grids[l - 1];
        MembraneGrid& c = grids[l];
        held[l].assign(c.f.size(), 0.0f);
        for (int32_t y = 0; y < c.h; ++y)
            for (int32_t x = 0; x < c.w; ++x) {
                const size_t k = c.at(x, y);
                if (c.state[k] != kHeld) continue;
                double sum = 0;
                int32_t count = 0;
                for (int32_t j = 0; j < 2; ++j)
                    for (int32_t i = 0; i < 2; ++i) {
                        const size_t fi = fine.at(2 * x + i, 2 * y + j);
                        if (fine.state[fi] == kHeld) sum += held[l - 1][fi], ++count;
                    }
                held[l][k] = count ? float(sum / count) : 0.0f;
            }
    }
    // Coarse to fine, each grid's correction cycles using the coarser
    // grids below it (whose f and b they overwrite).
    std::vector<float> scratch;
    for (size_t l = grids.size(); l-- > 0;) {
        MembraneGrid& g = grids[l];
        std::vector<float> solution = held[l];
        if (l + 1 < grids.size()) {
            // Started from the coarser solution (kept in `held` of that grid).
            MembraneGrid& c = grids[l + 1];
            c.f = held[l + 1];
            g.f = solution;
            prolong(c, g, false);
        } else {
            g.f = solution;
        }
        std::fill(g.b.begin(), g.b.end(), 0.0f);
        if (l == 0 && grids.size() > 1) {
            // The full-resolution grid, the largest by far: started from the
            // half-resolution solution, its ring's fine detail relaxed in
            // along the edge, then two V-cycles for what is left (within a
            // few hundredths of a level of the exact solution on a 550-pixel
            // stroke, in half the cycles of running them until they settle).
            relaxBand(g, 24, 40);
            vCycle(grids, l, scratch);
            vCycle(grids, l, scratch);
            break;
        }
        for (int32_t cycle = 0; cycle < 12; ++cycle) {
            if (g.residual(scratch) < 0.25) break;
            vCycle(grids, l, scratch);
            if (l + 1 == grids.size()) break;
        }
        held[l] = g.f;
    }
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t k = size_t(y) * size_t(w) + size_t(x);
            if (state[k] == kFree) f[k] = grids[0].f[grids[0].at(x, y)];
        }
}
} // namespace

namespace {

// Three running box means of radius r along rows then columns (close to a
// Gaussian of sigma sqrt(r (r + 1))), the ends held at their edge values.
// The columns run as whole rows of running sums, so the rows are read in
// order.
void boxBlur(std::vector<float>& v, int32_t w, int32_t h, int32_t r) {
    const double scale = 1.0 / double(2 * r + 1);
    {
        std::vector<double> line(size_t(w) + 2 * size_t(r) + 1);
        for (int32_t y = 0; y < h; ++y) {
            float* base = v.data() + size_t(y) * size_t(w);
            for (int32_t round = 0; round < 3; ++round) {
                // The row with r copies of its end values either side.
                for (int32_t i = 0; i < r; ++i)
                    line[size_t(i)] = base[0], line[size_t(r + w + i)] = base[w - 1];
                for (int32_t i = 0; i < w; ++i)
                    line[size_t(r + i)] = base[i];
                line[size_t(2 * r + w)] = base[w - 1];
                double sum = 0;
                for (int32_t i = 0; i < 2 * r + 1; ++i)
                    sum += line[size_t(i)];
                for (int32_t i = 0; i < w; ++i) {
                    base[i] = float(sum * scale);
                    sum += line[size_t(i + 2 * r + 1)] - line[size_t(i)];
                }
            }
        }
    }
    std::vector<double> sum(static_cast<size_t>(w));
    std::vector<float> in(v.size());
    auto row = [&](int32_t y) { return in.data() + size_t(std::clamp(y, 0, h - 1)) * size_t(w); };
    for (int32_t round = 0; round < 3; ++round) {
        in = v;
        std::fill(sum.begin(), sum.end(), 0.0);
        for (int32_t j = -r; j <= r; ++j) {
            const float* src = row(j);
            for (int32_t x = 0; x < w; ++x)
                sum[size_t(x)] += src[x];
        }
        for (int32_t y = 0; y < h; ++y) {
            float* out = v.data() + size_t(y) * size_t(w);
            const float* enter = row(y + r + 1);
            const float* leave = row(y - r);
            for (int32_t x = 0; x < w; ++x) {
                out[x] = float(sum[size_t(x)] * scale);
                sum[size_t(x)] += double(enter[x]) - double(leave[x]);
            }
        }
    }
}

} // namespace

VXResult VXEffectsHealRegion(uint16_t* image, int32_t width, int32_t height, int32_t planes,
                             int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                             int32_t dx, int32_t dy, double opacity, bool converged) {
    if (!image || !coverage || rect.empty() || planes <= 0 || colorPlanes <= 0 || colorPlanes > planes)
        return kVXErrInternal;
    const VXEffectsRetouchRect area = grown(rect, kRing, width, height);
    VXEffectsRetouchRect src = area;
    src.x += dx;
    src.y += dy;
    if (!inside(src, width, height)) return kVXErrInternal;
    const std::vector<uint8_t> cls = classify(area, rect, coverage);
    // Without a source the region is filled from its edge alone.
    const bool fromEdge = dx == 0 && dy == 0;
    if (std::none_of(cls.begin(), cls.end(), [](uint8_t c) { return c == 2; })) return kVXErrInternal;
    // A source that differs from the region and its ring by one amount in
    // each colour heals to the region itself: nothing to do.
    if (VXEffectsHealLeavesRegion(image, width, height, planes, colorPlanes, rect, coverage, dx, dy, opacity))
        return kVXNoErr;
    auto at = [&](int32_t x, int32_t y) {
        return image + (size_t(y) * size_t(width) + size_t(x)) * size_t(planes);
    };
    const size_t n = size_t(area.width) * size_t(area.height);
    std::vector<uint16_t> healed(size_t(rect.width) * size_t(rect.height) * size_t(planes));
    for (int32_t y = 0; y < rect.height; ++y)
        for (int32_t x = 0; x < rect.width; ++x)
            std::copy_n(at(rect.x + x, rect.y + y), planes,
                        healed.begin() + (size_t(y) * size_t(rect.width) + size_t(x)) * size_t(planes));
    std::vector<uint8_t> state(n);
    for (size_t i = 0; i < n; ++i)
        state[i] = cls[i] == 1 ? kFree : cls[i] == 2 ? kHeld : kOut;
    // What the heal takes from the source is its texture: the source less
    // its own smooth course (a blur a sixteenth of the region across),
    // without what stands out of the grain the surroundings have. The
    // smooth course (the level, and any edge or highlight the source's
    // neighbourhood holds) would otherwise ride on the correction below,
    // which meets the region's edge only, and make the patch lighter or
    // darker than everything around it whenever no source nearby matches;
    // a strong edge inside the source would be painted in whole.
    const int32_t blur = std::clamp(std::min(rect.width, rect.height) / 16, 2, 12);
    const VXEffectsRetouchRect wide = grown(area, 3 * blur, width, height);
    const size_t wn = size_t(wide.width) * size_t(wide.height);
    auto wideIndex = [&](int32_t x, int32_t y) { // image coordinates, inside `wide`
        return size_t(y - wide.y) * size_t(wide.width) + size_t(x - wide.x);
    };
    auto inRegion = [&](int32_t x, int32_t y) {
        if (x < area.x || y < area.y || x >= area.x + area.width || y >= area.y + area.height) return false;
        return cls[size_t(y - area.y) * size_t(area.width) + size_t(x - area.x)] == 1;
    };
    // Which pixels of `wide` are known (outside the region), blurred as the
    // planes' known pixels are below: the same for every plane.
    std::vector<float> known;
    if (!fromEdge) {
        known.resize(wn);
        for (int32_t y = wide.y; y < wide.y + wide.height; ++y)
            for (int32_t x = wide.x; x < wide.x + wide.width; ++x)
                known[wideIndex(x, y)] = inRegion(x, y) ? 0.0f : 1.0f;
        boxBlur(known, wide.width, wide.height, blur);
    }
    // Each colour plane is its own membrane: the planes are solved side by
    // side (a large stroke takes seconds a plane), each writing only its own
    // samples of `healed`.
    VXEffectsRenderOptions byPlane = VXEffectsGetDefaultRenderOptions();
    byPlane.tileWidth = 1;
    byPlane.tileHeight = 1;
    const VXRect planeRange{0, 0, colorPlanes, 1};
    auto solvePlane = [&](const VXRect& tile, const VXRect&, int32_t) -> VXResult {
        const int32_t p = tile.x;
        // The source's texture over the working area (zero from the edge).
        std::vector<float> texture(n, 0.0f);
        if (!fromEdge) {
            std::vector<float> s(wn), d(wn);
            for (int32_t y = wide.y; y < wide.y + wide.height; ++y)
                for (int32_t x = wide.x; x < wide.x + wide.width; ++x) {
                    const size_t i = wideIndex(x, y);
                    const int32_t sx = std::clamp(x + dx, 0, width - 1),
                                  sy = std::clamp(y + dy, 0, height - 1);
                    s[i] = float(at(sx, sy)[p]);
                    d[i] = inRegion(x, y) ? 0.0f : float(at(x, y)[p]);
                }
            std::vector<float> smooth = s;
            boxBlur(smooth, wide.width, wide.height, blur);
            // The surroundings' texture: the ring against the smooth course
            // of the known pixels alone (the spot itself left out).
            boxBlur(d, wide.width, wide.height, blur);
            // Its spread read robustly (the median's distance, as a standard
            // deviation): an edge or a post that crosses the ring is a few
            // pixels of it and must not let the source's edges through.
            std::vector<float> spread;
            for (size_t i = 0; i < n; ++i) {
                if (cls[i] != 2) continue;
                const int32_t x = area.x + int32_t(i % size_t(area.width)),
                              y = area.y + int32_t(i / size_t(area.width));
                const size_t k = wideIndex(x, y);
                if (known[k] <= 1e-3f) continue;
                spread.push_back(std::abs(float(at(x, y)[p]) - d[k] / known[k]));
            }
            double sigma = 0;
            if (!spread.empty()) {
                auto middle = spread.begin() + std::ptrdiff_t(spread.size() / 2);
                std::nth_element(spread.begin(), middle, spread.end());
                sigma = 1.4826 * double(*middle);
            }
            const double limit = 2.5 * sigma + 1.0;
            for (size_t i = 0; i < n; ++i) {
                if (!cls[i]) continue;
                const int32_t x = area.x + int32_t(i % size_t(area.width)),
                              y = area.y + int32_t(i / size_t(area.width));
                const size_t k = wideIndex(x, y);
                // Within the limit the texture is kept; beyond it, it fades
                // out by twice the limit: what stands that far out of the
                // surroundings' grain is an edge, not texture.
                const double t = double(s[k]) - double(smooth[k]), a = std::abs(t);
                texture[i] = float(a <= limit ? t : std::copysign(std::max(0.0, 2.0 * limit - a), t));
            }
        }
        // The correction is the region's own colour minus the texture on
        // the ring; inside it is harmonic (a membrane), so the patch meets
        // its surroundings exactly at its edge and follows them inside.
        // Pixels beyond the ring hold nothing the region sees.
        std::vector<float> f(n);
        double ringMean = 0;
        size_t ringCount = 0;
        for (size_t i = 0; i < n; ++i) {
            if (cls[i] != 2) continue;
            const int32_t x = area.x + int32_t(i % size_t(area.width)),
                          y = area.y + int32_t(i / size_t(area.width));
            f[i] = float(double(at(x, y)[p]) - double(texture[i]));
            ringMean += f[i], ++ringCount;
        }
        ringMean = ringCount ? ringMean / double(ringCount) : 0.0;
        for (size_t i = 0; i < n; ++i)
            if (cls[i] != 2) f[i] = float(ringMean);
        solveMembrane(f, state, area.width, area.height, converged);
        for (int32_t y = 0; y < rect.height; ++y)
            for (int32_t x = 0; x < rect.width; ++x) {
                const int32_t ix = rect.x + x - area.x, iy = rect.y + y - area.y;
                const size_t i = size_t(iy) * size_t(area.width) + size_t(ix);
                if (cls[i] != 1) continue;
                const double v = double(texture[i]) + f[i];
                healed[(size_t(y) * size_t(rect.width) + size_t(x)) * size_t(planes) + size_t(p)] =
                    uint16_t(std::clamp(std::lround(v), 0L, 65535L));
            }
        return kVXNoErr;
    };
    if (VXResult err = VXEffectsRenderTiles(planeRange, planeRange, 0, byPlane, solvePlane)) return err;
    // Blended in under the coverage: the brush's feather fades the patch
    // into the photo.
    for (int32_t y = 0; y < rect.height; ++y) {
        uint16_t* row = at(rect.x, rect.y + y);
        if (VXResult err = VXEffectsRetouchBlend(
                row, healed.data() + size_t(y) * size_t(rect.width) * size_t(planes),
                coverage + size_t(y) * size_t(rect.width), size_t(rect.width), planes, colorPlanes, opacity))
            return err;
    }
    return kVXNoErr;
}

bool VXEffectsHealLeavesRegion(const uint16_t* image, int32_t width, int32_t height, int32_t planes,
                               int32_t colorPlanes, const VXEffectsRetouchRect& rect, const float* coverage,
                               int32_t dx, int32_t dy, double opacity) {
    if (!image || !coverage || rect.empty() || planes <= 0 || colorPlanes <= 0 || colorPlanes > planes)
        return true;
    if (!std::isfinite(opacity) || opacity <= 0) return true;
    const VXEffectsRetouchRect area = grown(rect, kRing, width, height);
    VXEffectsRetouchRect src = area;
    src.x += dx;
    src.y += dy;
    if (!inside(src, width, height)) return true;
    const std::vector<uint8_t> cls = classify(area, rect, coverage);
    if (std::none_of(cls.begin(), cls.end(), [](uint8_t c) { return c == 2; }) ||
        std::none_of(cls.begin(), cls.end(), [](uint8_t c) { return c == 1; }))
        return true;
    // Without a source the region is filled from its edge alone (a source
    // of zeros).
    const bool fromEdge = dx == 0 && dy == 0;
    auto at = [&](int32_t x, int32_t y) {
        return image + (size_t(y) * size_t(width) + size_t(x)) * size_t(planes);
    };
    std::vector<int32_t> difference;
    for (int32_t y = 0; y < area.height; ++y)
        for (int32_t x = 0; x < area.width; ++x) {
            if (!cls[size_t(y) * size_t(area.width) + size_t(x)]) continue;
            const uint16_t* d = at(area.x + x, area.y + y);
            const uint16_t* s = fromEdge ? nullptr : at(area.x + x + dx, area.y + y + dy);
            if (difference.empty()) {
                for (int32_t p = 0; p < colorPlanes; ++p)
                    difference.push_back(int32_t(d[p]) - (s ? int32_t(s[p]) : 0));
                continue;
            }
            for (int32_t p = 0; p < colorPlanes; ++p)
                if (int32_t(d[p]) - (s ? int32_t(s[p]) : 0) != difference[size_t(p)]) return false;
        }
    return true;
}
