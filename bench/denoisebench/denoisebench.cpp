// The AI noise reduction's speed on a 24-megapixel (6000 x 4000) 16-bit
// photo with grain:
//   denoisebench [--runs N] [--width W --height H]
// prints the median seconds of the analysis (the slow step, made once per
// photo; OpenCV's threads), of the finish of a change of its amounts (what
// an adjustment costs) with and without sharpening, the same two at a view's
// size (1600 x 1067), the megapixels a second, and the peak memory.

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "benchstats.h"
#include "vx/effects/VXEffectsDenoise.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

// Shading, texture and an edge under Gaussian grain of 2 % of full scale.
VXImageOwner grainyPhoto(int32_t w, int32_t h) {
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             image.out());
    std::mt19937 random(11);
    std::normal_distribution<float> grain(0.0f, 0.02f * 65535.0f);
    std::vector<uint16_t> row(size_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                const float base = 0.25f + 0.4f * float(x) / float(w) + (x > w / 2 ? 0.15f : 0.0f) +
                                   0.05f * std::sin(float(x) * 0.07f + float(c)) * std::cos(float(y) * 0.05f);
                row[size_t(x) * 3 + size_t(c)] =
                    uint16_t(std::clamp(base * 65535.0f + grain(random), 0.0f, 65535.0f));
            }
        VXImageWrite2(image.get(), VXRect{0, y, w, 1}, 0, 2, row.data(), 0, 0);
    }
    return image;
}

void measure(const char* what, int32_t w, int32_t h, int runs) {
    VXImageOwner photo = grainyPhoto(w, h);
    VXImageOwner out;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, out.out());
    VXEffectsDenoiseAnalysisRef analysis;
    const double analyse =
        benchstats::medianTime(runs, [&] { VXEffectsDenoiseAnalyse(photo.get(), &analysis); });
    VXEffectsDenoiseSettings s;
    s.luma = analysis ? analysis->autoLuma() : 1.0f;
    s.color = 1.0f;
    s.detail = 0.25f;
    const double finish = benchstats::medianTime(runs, [&] {
        s.detail = s.detail > 0.3f ? 0.25f : 0.35f; // a change of an amount
        VXEffectsDenoiseFinish(photo.get(), *analysis, s, out.get());
    });
    s.sharpenAmount = 0.5f;
    s.sharpenDetail = 0.5f;
    s.sharpenThreshold = 10;
    const double sharpened =
        benchstats::medianTime(runs, [&] { VXEffectsDenoiseFinish(photo.get(), *analysis, s, out.get()); });
    const double mp = double(w) * double(h) / 1e6;
    std::printf("%-10s %5d x %-5d  analysis %7.3f s (%6.2f MP/s)  finish %6.3f s (%7.1f MP/s)  "
                "finish with sharpening %6.3f s\n",
                what, w, h, analyse, mp / analyse, finish, mp / finish, sharpened);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int w = benchstats::argValue(argc, argv, "--width", 6000);
    const int h = benchstats::argValue(argc, argv, "--height", 4000);
    std::printf("AI noise reduction, medians of %d runs (noise measured: 2 %% grain)\n", runs);
    measure("full size", w, h, runs);
    measure("view size", 1600, 1067, runs);
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
