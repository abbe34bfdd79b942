// Mask brush strokes on a 24-megapixel (6000 x 4000) mask:
//   maskbrushbench [--runs N] [--dabs N] [--dabs-only 1]
// prints the paint dabs per second of a 500-pixel brush (feather 0.5,
// opacity 0.5) along a line, a fresh stroke on an empty mask each run, in
// turns with OpenCV blending the same feathered disc into an 8-bit cv::Mat
// (the disc made once; goal: at least 0.8x its rate);
// the time from a 500-dab stroke's end to its undo step on a real edit stack
// (goal: under 5 ms); and Blur Entire Mask at amount 100 (sigma 100) against
// cv::GaussianBlur with that sigma (goal: at most 1.5x).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "StackTestSupport.h"
#include "benchstats.h"
#include "vx/effects/VXEffectsMaskBrush.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackMaskBrush.h"

#if MASKBRUSHBENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int32_t kW = 6000, kH = 4000;
constexpr double kRadius = 250, kFeather = 0.5, kOpacity = 0.5;

VXEffectsBrushDab dabAt(int i, int count) {
    VXEffectsBrushDab dab;
    dab.x = 300 + (kW - 600) * double(i) / std::max(1, count - 1);
    dab.y = kH / 2 + 800 * std::sin(i * 0.05);
    dab.radius = kRadius;
    dab.feather = kFeather;
    dab.opacity = kOpacity;
    return dab;
}

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int dabs = benchstats::argValue(argc, argv, "--dabs", 200);
    std::vector<uint8_t> mask(size_t(kW) * kH, 0);

    // Paint dabs (in turns with OpenCV's below).
    const auto paint = [&] {
        for (int i = 0; i < dabs; ++i)
            VXEffectsApplyBrushDab(mask.data(), kW, kH, kVXBrushKindPaint, kVXBrushModeIn, 0, dabAt(i, dabs),
                                   nullptr, nullptr);
    };
#if !MASKBRUSHBENCH_WITH_OPENCV
    const double ours = benchstats::medianTime(runs, [&] {
        std::fill(mask.begin(), mask.end(), 0);
        paint();
    });
    std::printf("paint dabs, 500 px brush on 24 MP:  %8.0f dabs/s\n", dabs / ours);
#else
    {
        // The same feathered disc as a stamp, blended toward full by its
        // weight: out = v + (255 - v) * w.
        const int size = int(2 * kRadius) + 1;
        cv::Mat stamp(size, size, CV_8U);
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x) {
                const double d = std::hypot(x - kRadius, y - kRadius);
                VXEffectsBrushDab dab;
                dab.radius = kRadius;
                dab.feather = kFeather;
                dab.opacity = kOpacity;
                stamp.at<uint8_t>(y, x) = uint8_t(std::lround(255.0 * VXEffectsBrushDabWeight(dab, d)));
            }
        cv::Mat image(kH, kW, CV_8U, cv::Scalar(0)), room;
        const auto stamps = [&] {
            for (int i = 0; i < dabs; ++i) {
                const VXEffectsBrushDab dab = dabAt(i, dabs);
                const cv::Rect where(int(dab.x - kRadius), int(dab.y - kRadius), size, size);
                const cv::Rect clipped = where & cv::Rect(0, 0, kW, kH);
                cv::Mat roi = image(clipped);
                cv::Mat w =
                    stamp(cv::Rect(clipped.x - where.x, clipped.y - where.y, clipped.width, clipped.height));
                cv::subtract(cv::Scalar(255), roi, room);
                cv::multiply(room, w, room, 1.0 / 255.0);
                cv::add(roi, room, roi);
            }
        };
        // Each turn paints a fresh stroke on empty masks.
        const auto clear = [&] {
            std::fill(mask.begin(), mask.end(), 0);
            image.setTo(cv::Scalar(0));
        };
        const benchstats::PairedTimes t = benchstats::pairedMedianTimes(runs, clear, paint, stamps);
        const double ours = t.first, theirs = t.second;
        std::printf("paint dabs, 500 px brush on 24 MP:  %8.0f dabs/s\n", dabs / ours);
        std::printf("OpenCV feathered discs:             %8.0f dabs/s   (ours %.2fx its rate)\n",
                    dabs / theirs, theirs / ours);
    }
#endif
    if (benchstats::argValue(argc, argv, "--dabs-only", 0)) return 0;

    // A 500-dab stroke's end to its step, on a real stack of that size.
    {
        VXImageRef pixels = stacktest::makeImage(
            kW, kH, 3, 0, [](int32_t x, int32_t y, int32_t) { return (x ^ y) & 0xffff; });
        VXCoreStackCtrlr* stack = stacktest::makeStack(pixels, {stacktest::kTestGrain});
        VXImageRelease(pixels);
        VXCoreStackBundle* bundle = stack->groupAtIndex(0)->bundleAtIndex(0);
        stack->setTargetBundle(bundle);
        VXCoreStackMaskBitmap start;
        start.width = kW;
        start.height = kH;
        start.data.assign(size_t(kW) * kH, 0);
        VXCoreStackWriteMaskBitmap(stack, bundle, start);
        std::vector<double> ends;
        for (int r = 0; r < runs; ++r) {
            VXCoreStackMaskStroke stroke;
            stroke.begin(stack, bundle, kVXBrushKindPaint, kVXBrushModeIn, 0);
            for (int i = 0; i < 500; ++i) {
                VXEffectsBrushDab dab = dabAt(i, 500);
                dab.radius = 20;
                stroke.addDab(dab);
            }
            const auto t0 = benchstats::Clock::now();
            VXCoreStackCmd* command = nullptr;
            stroke.end(&command);
            ends.push_back(benchstats::ms(t0));
            if (command) {
                command->undo();
                delete command;
            }
        }
        std::printf("500-dab stroke, end to its step:    %8.2f ms\n", benchstats::median(ends));
        stack->Release();
    }

    // Blur Entire Mask at amount 100: sigma 100.
    {
        std::vector<uint8_t> blurred(size_t(kW) * kH);
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x)
                blurred[size_t(y) * kW + x] = ((x / 500 + y / 500) % 2) ? 255 : 0;
        const std::vector<uint8_t> pattern = blurred;
        const double ourBlur = benchstats::medianTime(runs, [&] {
            blurred = pattern;
            VXEffectsBlurMaskBitmap(blurred.data(), kW, kH, 100.0);
        });
        std::printf("Blur Entire Mask, sigma 100:        %8.0f ms\n", ourBlur * 1000);
#if MASKBRUSHBENCH_WITH_OPENCV
        cv::Mat in(kH, kW, CV_8U, const_cast<uint8_t*>(pattern.data())), out;
        const double theirBlur =
            benchstats::medianTime(runs, [&] { cv::GaussianBlur(in, out, cv::Size(0, 0), 100.0, 100.0); });
        std::printf("cv::GaussianBlur, sigma 100:        %8.0f ms   (ours %.2fx its time)\n",
                    theirBlur * 1000, ourBlur / theirBlur);
#endif
    }
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
