// The sharpening filters on a 24-megapixel (6000 x 4000) 16-bit photo:
//   sharpenbench [--runs N] [--width W --height H] [--only unsharp]
// prints each method (unsharp mask, high pass, progressive) and the colour
// protection in ms at one and at all workers, and the unsharp mask (radius
// 3, strength 150, threshold 0) against OpenCV doing the same maths: two
// cv::boxFilter passes of the same window and cv::addWeighted, on one and on
// all threads.

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "benchstats.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/imaging/VXImage.h"

namespace {

// Fills the picture row by row with a smooth wave per channel plus noise from a fixed seed, so
// every run sharpens the same pixels. The wave spans 5000 to 55000 and the noise -2048 to 2047, so
// samples stay between 2952 and 57047 and the cast to 16 bits never wraps. The caller owns the
// returned image.
VXImageRef makePhoto(int32_t w, int32_t h) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> row(size_t(w) * 3);
    uint32_t seed = 12345;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                seed = seed * 1664525u + 1013904223u;
                row[size_t(x) * 3 + p] =
                    uint16_t(30000 + 25000 * std::sin(x * 0.01 + p) * std::cos(y * 0.007) +
                             int32_t(seed >> 20) - 2048);
            }
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

// One row of the table: the filter is created by its class name and each parameter is set by its
// key. With protect set, the filter also gets a second input.
struct Method {
    const char* name;
    const char* filter;
    std::vector<std::pair<const char*, float>> params;
    bool protect = false;
};

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 5);
    const int32_t w = benchstats::argValue(argc, argv, "--width", 6000);
    const int32_t h = benchstats::argValue(argc, argv, "--height", 4000);
    bool onlyUnsharp = false;
    // Stopping at i + 1 < argc keeps the look at the following argument in range; any value other
    // than "unsharp" leaves the whole table on.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--only") == 0 && std::strcmp(argv[i + 1], "unsharp") == 0)
            onlyUnsharp = true;
    VXImageOwner photo(makePhoto(w, h));
    // The extra retain gives the adopting call a reference of its own, since photo keeps one and
    // is read again below for OpenCV.
    VXCoreImageOwner input(VXCoreImage::imageAdoptingVXImage(VXImageRetain(photo.get())));
    const VXEffectsRenderOptions defaults = VXEffectsGetDefaultRenderOptions();

    // The first entry must stay the plain unsharp mask: the OpenCV comparison renders methods[0],
    // and its radius 3 and strength 150 have to agree with r and gain there.
    const std::vector<Method> methods = {
        {"unsharp r3",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 3}, {"UnsharpMaskStrength", 150}, {"UnsharpMaskThreshold", 0}}},
        {"unsharp r3 thr 4",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 3}, {"UnsharpMaskStrength", 150}, {"UnsharpMaskThreshold", 4}}},
        {"high pass r2", "VXCoreFilterSharpenHighPass", {{"SharpenHighPassAmount", 0.5f}}},
        {"progressive",
         "VXCoreFilterSharpenProgressive",
         {{"SharpenProgressiveAmount", 0.5f}, {"SharpenProgressiveSmoothing", 8}}},
        {"protect colours",
         "VXCoreFilterProtectColors",
         {{"ProtectColorsProtectDarks", 64},
          {"ProtectColorsProtectLites", 64},
          {"ProtectColorsProtectSkin", 64}},
         true},
    };
    // Builds a new filter on each call, so its creation and setup are part of the measured time. A
    // failure is only printed; the time is still reported.
    auto render = [&](const Method& m) {
        VXCoreFilter* made = nullptr;
        VXCoreFilter::createFilterWithClassName(m.filter, &made);
        VXCoreFilterOwner filter(made);
        for (const auto& [key, value] : m.params)
            filter.get()->setParamFloat(key, value);
        filter.get()->setInputImageAtIndex(input.get(), 0);
        if (m.protect) filter.get()->setInputImageAtIndex(input.get(), 1);
        VXCoreImage* out = nullptr;
        const VXResult err = filter.get()->outputImage(&out);
        if (err) std::printf("%s failed: %d\n", m.name, int(err));
        VXCoreRelease(out);
    };
    // The worker count travels through the shared default render options, so they are set before
    // the runs and put back after. That makes the two calls in one printf independent of the order
    // in which their arguments are evaluated.
    auto timed = [&](int32_t threads, const std::function<void()>& work) {
        VXEffectsRenderOptions o = defaults;
        o.threads = threads;
        VXEffectsSetDefaultRenderOptions(o);
        const double t = benchstats::medianTime(runs, work) * 1000;
        VXEffectsSetDefaultRenderOptions(defaults);
        return t;
    };

    if (!onlyUnsharp) {
        std::printf("%-20s %10s %10s\n", "method (ms)", "1 worker", "all");
        for (const Method& m : methods)
            std::printf("%-20s %10.1f %10.1f\n", m.name, timed(1, [&] { render(m); }),
                        timed(0, [&] { render(m); }));
    }

    // The unsharp mask against the same maths in OpenCV: the blur of two box
    // passes with the window 2r + 1, then src + gain (src - blur).
    cv::Mat mat(h, w, CV_16UC3), once, blurred, dst;
    VXImageRead2(photo.get(), VXRect{0, 0, w, h}, 0, -1, mat.data, 0, 0);
    const int r = 3;
    // Strength 150 as a factor. With a source of 1000 and a blur of 900, 2.5 * 1000 - 1.5 * 900
    // gives 1150, which is 1000 + 1.5 * 100.
    const double gain = 1.5;
    // The result matrices live outside the lambda, so later runs reuse their memory.
    auto opencv = [&] {
        cv::boxFilter(mat, once, -1, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true,
                      cv::BORDER_REPLICATE);
        cv::boxFilter(once, blurred, -1, cv::Size(2 * r + 1, 2 * r + 1), cv::Point(-1, -1), true,
                      cv::BORDER_REPLICATE);
        cv::addWeighted(mat, 1 + gain, blurred, -gain, 0, dst);
    };
    const int cvThreads = cv::getNumThreads();
    for (int32_t threads : {1, 0}) {
        VXEffectsRenderOptions o = defaults;
        o.threads = threads;
        VXEffectsSetDefaultRenderOptions(o);
        // Zero selects all workers in the render options, but makes OpenCV run sequentially, so
        // the count saved before the loop is passed instead.
        cv::setNumThreads(threads == 1 ? 1 : cvThreads);
        // In turns, so a change in the machine's load reaches both sides.
        const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
            runs, [] {}, [&] { render(methods[0]); }, opencv);
        VXEffectsSetDefaultRenderOptions(defaults);
        cv::setNumThreads(cvThreads);
        // A ratio below 1 means the filter was faster: 120 ms against 100 ms prints 1.20x. The
        // goal is only printed and does not affect the exit code.
        std::printf(
            "unsharp r3 %s: ours %8.1f ms, 2x boxFilter + addWeighted %8.1f ms, %.2fx (goal <= 1.2x)\n",
            threads == 1 ? "1 thread   " : "all threads", t.first * 1000, t.second * 1000,
            t.first / t.second);
    }
    std::printf("peak memory %ld KiB\n", benchstats::peakKiB());
    return 0;
}
