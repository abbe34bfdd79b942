// A mask bug rendered at 24 megapixels (6000 x 4000):
//   maskbugbench [--runs N]
// prints the time of a bundle mask's coverage with one elliptical bug
// (rotated, feathered, through VXEffectsRenderMaskCoverage) against a bare
// loop computing the same rotated, feathered ellipse into a float plane
// (goal: at most 1.2x), and the same for a graduated bug.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "vx/effects/VXEffectsMask.h"

namespace {

// Times VXEffectsRenderMaskCoverage for one bug over the whole mask, then a plain loop for the
// same shape, and samples both planes for their largest difference. Both cases start from
// ellipse(), which main() turns into a band for the second.
constexpr int32_t kW = 6000, kH = 4000;

VXEffectsMaskBug ellipse() {
    VXEffectsMaskBug b;
    b.kind = 2;
    b.cx = kW * 0.45;
    b.cy = kH * 0.55;
    b.rx = kW * 0.35;
    b.ry = kH * 0.3;
    b.rotation = 0.3;
    b.feather = 0.5;
    // bareEllipse() does not read this flag but always writes 1 - c, so the two must change
    // together.
    b.inverted = true;
    return b;
}

// The same ellipse written out by hand.
void bareEllipse(const VXEffectsMaskBug& b, std::vector<float>& out) {
    const double cs = std::cos(b.rotation), sn = std::sin(b.rotation);
    // inner is the normalized radius where the solid core ends. With feather 0 it is 1, so the
    // branch that divides by the feather is never entered.
    const double irx = 1 / b.rx, iry = 1 / b.ry, inner = 1 - b.feather;
    for (int32_t y = 0; y < kH; ++y) {
        float* row = out.data() + size_t(y) * kW;
        const double dy = y + 0.5 - b.cy;
        for (int32_t x = 0; x < kW; ++x) {
            const double dx = x + 0.5 - b.cx;
            const double u = (dx * cs + dy * sn) * irx, v = (dx * sn - dy * cs) * iry;
            const double r2 = u * u + v * v;
            double c = 0;
            if (r2 <= inner * inner) {
                c = 1;
            } else if (r2 < 1) {
                // The root is needed only in the feathered ring. At radius 0.9 with feather 0.5, c
                // is 0.2, smoothed to 0.104, and 0.896 is written.
                c = std::clamp((1 - std::sqrt(r2)) / b.feather, 0.0, 1.0);
                c = c * c * (3 - 2 * c);
            }
            row[x] = float(1 - c);
        }
    }
}

// A linear ramp across the rotated centre line, from 0 at -bottom to 1 at top. With both at 400, v
// = 200 gives 600 / 800 = 0.75. Their sum must not be zero.
void bareBand(const VXEffectsMaskBug& b, std::vector<float>& out) {
    const double cs = std::cos(b.rotation), sn = std::sin(b.rotation), band = b.top + b.bottom;
    for (int32_t y = 0; y < kH; ++y) {
        float* row = out.data() + size_t(y) * kW;
        const double dy = y + 0.5 - b.cy;
        for (int32_t x = 0; x < kW; ++x) {
            const double v = (x + 0.5 - b.cx) * sn - dy * cs;
            row[x] = float(std::clamp((v + b.bottom) / band, 0.0, 1.0));
        }
    }
}

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    std::vector<float> coverage, bare(size_t(kW) * kH);
    const VXRect all{0, 0, kW, kH};
    struct Case {
        const char* name;
        VXEffectsMaskBug bug;
        void (*loop)(const VXEffectsMaskBug&, std::vector<float>&);
    } cases[2] = {{"elliptical bug", ellipse(), bareEllipse}, {"graduated bug", ellipse(), bareBand}};
    cases[1].bug.kind = 0;
    cases[1].bug.inverted = false;
    cases[1].bug.feather = 1;
    cases[1].bug.top = kH * 0.1;
    cases[1].bug.bottom = kH * 0.1;
    for (const Case& c : cases) {
        VXEffectsMaskSettings settings;
        settings.bugs.push_back(c.bug);
        const double ours = benchstats::medianTime(
            runs, [&] { VXEffectsRenderMaskCoverage(settings, nullptr, all, &coverage); });
        const double theirs = benchstats::medianTime(runs, [&] { c.loop(c.bug, bare); });
        double worst = 0;
        // Checks about 24,000 pixels. The step shares no factor with the row length, so the
        // samples move across the columns.
        for (size_t i = 0; i < bare.size(); i += 997)
            worst = std::max(worst, double(std::fabs(bare[i] - coverage[i])));
        std::printf("%-15s 24 MP: ours %7.1f ms, bare loop %7.1f ms, %.2fx (largest difference %.4f)\n",
                    c.name, ours * 1000, theirs * 1000, ours / theirs, worst);
    }
    return 0;
}
