// The develop chain's speed on a 24-megapixel (6000 x 4000) 16-bit photo:
//   developbench [--runs N] [--width W --height H] [--tone-only 1] [--row-kernels 1] [--kernels-only 1]
// prints the whole chain (every tone setting, clarity and dehaze included)
// at 1, 2, 4, 8 and all workers with the efficiency against one worker,
// the tone-only pass, a 0.25 preview of the same settings, the per-pixel
// kernel's vector build against its portable loop, the tone pass against
// OpenCV's LUT plus cvtColor (in turns, so a busy machine weighs both alike;
// --tone-only 1 prints only that; --row-kernels 1 the tone pass's three row
// kernels in nanoseconds a pixel), luminance noise by non-local means against
// OpenCV's fastNlMeansDenoisingColored (a 1500 x 1000 crop, all workers:
// --nlm-width W --nlm-height H), the kernels beside OpenCV's nearest
// (--kernels-only 1 prints only these): the local passes' blur (three box
// passes) and guided base on one worker against cv::GaussianBlur of the
// same spread, the lens correction (lensfun's distortion of a known lens)
// against cv::remap with the same map, and the transform's bicubic
// resampling against cv::warpPerspective with the same homography (all
// workers, OpenCV as many), and the peak memory.

#include <cmath>
#include <cstdio>
#include <vector>

#include "VXEffectsLocal.h"
#include "benchstats.h"
#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraLens.h"

#if DEVELOPBENCH_WITH_OPENCV
#include <lensfun.h>

#include <memory>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

VXImageRef makePhoto(int32_t w, int32_t h) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    std::vector<uint16_t> row(size_t(w) * 3);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            for (int32_t p = 0; p < 3; ++p)
                row[size_t(x) * 3 + p] =
                    uint16_t(32767 + 30000 * std::sin(x * 0.003 + p) * std::cos(y * 0.002));
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

double renderSeconds(VXImageRef in, VXImageRef out, const VXEffectsDevelopSettings& s, int32_t threads,
                     int runs) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    VXEffectsRenderOptions o;
    o.threads = threads;
    return benchstats::medianTime(runs, [&] { VXEffectsDevelopRender(in, out, s, *curve, o); });
}

#if DEVELOPBENCH_WITH_OPENCV
// The tone pass (decode, gains, matrix, curve, encode) on one worker in
// turns with the nearest OpenCV has to it: cv::LUT on 8 bits plus
// cv::cvtColor on 16 bits (seconds of each).
benchstats::PairedTimes toneAgainstOpenCV(VXImageRef in, VXImageRef out, const VXEffectsDevelopSettings& tone,
                                          int32_t w, int32_t h, int runs) {
    cv::setNumThreads(1);
    cv::Mat m16(h, w, CV_16UC3);
    VXImageRead2(in, VXRect{0, 0, w, h}, 0, -1, m16.data, m16.step, 0);
    cv::Mat m8, lut(1, 256, CV_8UC3), mapped, converted;
    m16.convertTo(m8, CV_8U, 1.0 / 257);
    for (int i = 0; i < 256; ++i)
        lut.at<cv::Vec3b>(0, i) = cv::Vec3b(uchar(255 - i), uchar(i), uchar(i / 2));
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    VXEffectsRenderOptions o;
    o.threads = 1;
    return benchstats::pairedMedianTimes(
        runs, [] {}, [&] { VXEffectsDevelopRender(in, out, tone, *curve, o); },
        [&] {
            cv::LUT(m8, lut, mapped);
            cv::cvtColor(m16, converted, cv::COLOR_RGB2XYZ);
        });
}

// The local passes' two bases on one worker, each against cv::GaussianBlur
// of the same spread on the same plane of floats: three box passes of
// radius r have the variance r (r + 1) of a Gaussian. The radii are the
// clarity's at 100 % (24) and the sharpening and noise passes' (2).
void basesAgainstOpenCV(int32_t w, int32_t h, int runs) {
    cv::setNumThreads(1);
    cv::Mat plane(h, w, CV_32F), blurred;
    cv::randu(plane, 0.0f, 1.0f);
    cv::GaussianBlur(plane, plane, cv::Size(0, 0), 3.0);
    std::vector<float> ours(size_t(w) * size_t(h));
    auto fill = [&] { std::copy(plane.ptr<float>(), plane.ptr<float>() + ours.size(), ours.begin()); };
    for (int32_t r : {24, 2}) {
        const double sigma = std::sqrt(double(r) * (r + 1));
        const benchstats::PairedTimes blur = benchstats::pairedMedianTimes(
            runs, fill, [&] { vxeffects::blurPlane(ours, w, h, r, 3, 0.0f, 1.0f); },
            [&] { cv::GaussianBlur(plane, blurred, cv::Size(0, 0), sigma); });
        const benchstats::PairedTimes guided = benchstats::pairedMedianTimes(
            runs, fill, [&] { vxeffects::guidedFilter(ours, w, h, r, 0.01f, 0.0f, 1.0f); },
            [&] { cv::GaussianBlur(plane, blurred, cv::Size(0, 0), sigma); });
        std::printf("base, radius %d, one worker: blur %.3f s, guided %.3f s, cv::GaussianBlur (sigma %.1f) "
                    "%.3f s (%.2fx, %.2fx)\n",
                    r, blur.first, guided.first, sigma, blur.second, blur.first / blur.second,
                    guided.first / guided.second);
    }
}

// The lens correction of a lens the database knows (distortion only, so
// every colour takes one position) against cv::remap of the same 16-bit
// photo through the map lensfun gives for it (bilinear, as ours), both on
// all workers; and the transform's bicubic resampling against
// cv::warpPerspective (cubic) with the same homography.
void geometryAgainstOpenCV(VXImageRef in, VXImageRef out, int32_t w, int32_t h, int runs) {
    cv::setNumThreads(VXEffectsWorkerCount());
    cv::Mat src(h, w, CV_16UC3), dst;
    VXImageRead2(in, VXRect{0, 0, w, h}, 0, -1, src.data, src.step, 0);

    VXLumoraLensQuery lens;
    lens.cameraMaker = "Canon";
    lens.cameraModel = "Canon EOS 650D";
    lens.lensMaker = "Canon";
    lens.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    lens.data.focalLength = 10;
    lens.data.fNumber = 8;
    bool applied = false;
    VXLumoraCorrectLens(in, out, lens, kVXLumoraCorrectDistortion, false, &applied);
    auto db = std::make_unique<lfDatabase>();
    const lfCamera** cams =
        db->Load() == LF_NO_ERROR ? db->FindCamerasExt("Canon", "Canon EOS 650D", 0) : nullptr;
    const lfLens** lenses = cams ? db->FindLenses(cams[0], "Canon", lens.lensModel.c_str(), 0) : nullptr;
    if (!applied || !lenses) {
        std::printf("lens correction: the database lacks %s, not measured\n", lens.lensModel.c_str());
    } else {
        lfModifier mod(lenses[0], cams[0]->CropFactor, w, h);
        mod.Initialize(lenses[0], LF_PF_F32, 10, 8, 1000, 1, LF_RECTILINEAR, LF_MODIFY_DISTORTION, false);
        cv::Mat map(h, w, CV_32FC2);
        for (int32_t y = 0; y < h; ++y)
            mod.ApplyGeometryDistortion(0, float(y), w, 1, map.ptr<float>(y));
        const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
            runs, [] {},
            [&] { VXLumoraCorrectLens(in, out, lens, kVXLumoraCorrectDistortion, false, &applied); },
            [&] { cv::remap(src, dst, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_CONSTANT); });
        std::printf("lens correction (distortion), all workers: ours %.3f s, cv::remap %.3f s (%.2fx)\n",
                    t.first, t.second, t.first / t.second);
    }
    if (lenses) lf_free(lenses);
    if (cams) lf_free(cams);

    // A keystone and a small turn: the output's corners taken from a
    // quadrilateral inside the photo.
    const double to[8] = {0, 0, double(w), 0, double(w), double(h), 0, double(h)};
    const double from[8] = {0.05 * w, 0.02 * h, 0.97 * w, 0.06 * h, 0.92 * w, 0.98 * h, 0.03 * w, 0.95 * h};
    VXEffectsHomography outputToInput;
    VXEffectsHomography::fromQuad(to, from, &outputToInput);
    // OpenCV's map acts on pixel corners at whole units, ours on centres at
    // half units: the same homography moved by half a pixel each side.
    const VXEffectsHomography cvMap = VXEffectsHomography::translation(-0.5, -0.5) * outputToInput *
                                      VXEffectsHomography::translation(0.5, 0.5);
    cv::Mat m(3, 3, CV_64F);
    for (int i = 0; i < 9; ++i)
        m.at<double>(i / 3, i % 3) = cvMap.m[size_t(i)];
    // On all workers (OpenCV as many), then on one each: the steadier
    // figure on a busy machine.
    for (int32_t workers : {0, 1}) {
        VXEffectsRenderOptions o = VXEffectsGetDefaultRenderOptions();
        o.threads = workers;
        cv::setNumThreads(workers == 0 ? VXEffectsWorkerCount() : 1);
        const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
            runs, [] {}, [&] { VXEffectsWarpPerspective(in, out, outputToInput, o); },
            [&] {
                cv::warpPerspective(src, dst, m, src.size(), cv::INTER_CUBIC | cv::WARP_INVERSE_MAP,
                                    cv::BORDER_CONSTANT);
            });
        std::printf("transform (bicubic), %s: ours %.3f s, cv::warpPerspective %.3f s (%.2fx)\n",
                    workers == 0 ? "all workers" : "one worker", t.first, t.second, t.first / t.second);
    }
}
#endif

// The tone pass's three row kernels on one row of the photo, each the
// fastest of many repetitions (steady under a busy machine): nanoseconds a
// pixel.
void rowKernels(VXImageRef in, int32_t w, const VXEffectsDevelopSettings& tone) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    const VXEffectsPixelProgram p = VXEffectsDevelopProgram(tone, *curve);
    const int32_t rows = 16;
    std::vector<uint16_t> samples(size_t(w) * rows * 3), encoded(samples.size());
    VXImageRead2(in, VXRect{0, 1000, w, rows}, 0, 2, samples.data(), 0, 0);
    std::vector<float> planes(size_t(w) * rows * 3), work(planes.size());
    const size_t n = size_t(w) * rows;
    float *r = planes.data(), *g = r + n, *b = g + n;
    auto fastest = [](auto&& f) {
        double best = 1e9;
        for (int i = 0; i < 200; ++i) {
            const auto t0 = benchstats::Clock::now();
            f();
            best = std::min(best, benchstats::seconds(t0));
        }
        return best;
    };
    const double dec =
        fastest([&] { VXEffectsDecodeRow(samples.data(), 3, curve->decodeTable(), r, g, b, n); });
    const double run = fastest([&] {
        work = planes;
        VXEffectsRunPixelProgram(p, work.data(), work.data() + n, work.data() + 2 * n, n);
    });
    const double copy = fastest([&] { work = planes; });
    VXEffectsRunPixelProgram(p, r, g, b, n);
    const double enc = fastest([&] {
        VXEffectsEncodeRow(r, g, b, curve->encodeTable(), VXEffectsToneCurve::kEncodeSize, encoded.data(), 3,
                           n);
    });
    std::printf("row kernels, ns a pixel: decode %.2f, program %.2f, encode %.2f\n", dec / n * 1e9,
                (run - copy) / n * 1e9, enc / n * 1e9);
}

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int32_t w = benchstats::argValue(argc, argv, "--width", 6000);
    const int32_t h = benchstats::argValue(argc, argv, "--height", 4000);
    const double mp = double(w) * h / 1e6;
    VXImageRef in = makePhoto(w, h), out = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &out);
    const long basePeak = benchstats::peakKiB();

    VXEffectsDevelopSettings tone;
    tone.exposure = 0.3f;
    tone.contrast = 0.2f;
    tone.highlights = -0.3f;
    tone.midtones = 0.1f;
    tone.shadows = 0.4f;
    tone.whites = 0.1f;
    tone.blacks = -0.1f;
    tone.saturation = 0.2f;
    tone.kelvin = 6000;
    VXEffectsDevelopSettings all = tone;
    all.clarity = 0.4f;
    all.dehaze = 0.2f;
    all.vibrance = 0.3f;

    std::printf("develop chain, %d x %d, 16 bits (%.0f MP), %d workers, kernels %s\n", w, h, mp,
                VXEffectsWorkerCount(), stng::simd::ActiveName());
    if (benchstats::argValue(argc, argv, "--row-kernels", 0)) {
        rowKernels(in, w, tone);
        VXImageRelease(in);
        VXImageRelease(out);
        return 0;
    }
#if DEVELOPBENCH_WITH_OPENCV
    if (benchstats::argValue(argc, argv, "--kernels-only", 0)) {
        basesAgainstOpenCV(w, h, runs);
        geometryAgainstOpenCV(in, out, w, h, runs);
        VXImageRelease(in);
        VXImageRelease(out);
        return 0;
    }
#endif
    if (benchstats::argValue(argc, argv, "--tone-only", 0)) {
        // The one-worker tone pass alone (for a profiler), in turns with
        // OpenCV's pair below when it is there.
#if DEVELOPBENCH_WITH_OPENCV
        const benchstats::PairedTimes t = toneAgainstOpenCV(in, out, tone, w, h, runs);
        std::printf("tone pass, one worker: ours %.3f s, cv::LUT + cv::cvtColor %.3f s (%.2fx)\n", t.first,
                    t.second, t.first / t.second);
#else
        std::printf("tone pass, one worker: %.3f s\n", renderSeconds(in, out, tone, 1, runs));
#endif
        VXImageRelease(in);
        VXImageRelease(out);
        return 0;
    }
    const double oneTone = renderSeconds(in, out, tone, 1, runs);
    const double oneAll = renderSeconds(in, out, all, 1, runs);
    std::printf("%-8s %12s %12s %12s\n", "workers", "tone s", "all s", "efficiency");
    for (int32_t t : {1, 2, 4, 8, 0}) {
        const double ts = t == 1 ? oneTone : renderSeconds(in, out, tone, t, runs);
        const double as = t == 1 ? oneAll : renderSeconds(in, out, all, t, runs);
        const int32_t n = t == 0 ? VXEffectsWorkerCount() : std::min(t, VXEffectsWorkerCount());
        std::printf("%-8d %12.3f %12.3f %11.0f%%\n", n, ts, as, 100.0 * oneAll / (as * n));
    }
    const long peak = benchstats::peakKiB();

    // A 0.25 preview after one slider step against the full size.
    VXImageRef small = nullptr, smallOut = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w / 4, h / 4}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &small);
    VXImageBlit(in, VXImageGetBounds(in), small, VXImageGetBounds(small), kVXBlitAverage);
    VXImageCreateWithParams2(VXRect{0, 0, w / 4, h / 4}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &smallOut);
    VXEffectsDevelopSettings preview = all;
    preview.scale = 0.25f;
    preview.exposure += 0.05f;
    const double previewS = renderSeconds(small, smallOut, preview, 0, runs);
    std::printf("0.25 preview, one step, all workers: %.1f ms (full size %.0f ms)\n", previewS * 1000,
                renderSeconds(in, out, all, 0, runs) * 1000);

    // The per-pixel kernel: vector against portable, on one worker's rows.
    {
        const size_t n = size_t(w) * 64;
        std::vector<float> r(n), g(n), b(n);
        for (size_t i = 0; i < n; ++i) {
            r[i] = float(i % 1000) / 1000.0f;
            g[i] = float(i % 777) / 777.0f;
            b[i] = float(i % 555) / 555.0f;
        }
        const auto curve = VXEffectsToneCurve::forProfile(nullptr);
        const VXEffectsPixelProgram p = VXEffectsDevelopProgram(tone, *curve);
        const double vec = benchstats::medianTime(
            runs * 5, [&] { VXEffectsRunPixelProgram(p, r.data(), g.data(), b.data(), n); });
        stng::simd::ForcePortable();
        const double port = benchstats::medianTime(
            runs * 5, [&] { VXEffectsRunPixelProgram(p, r.data(), g.data(), b.data(), n); });
        stng::simd::RestoreDefault();
        std::printf("pixel kernel: vector %.0f Mpx/s, portable %.0f Mpx/s (%.1fx)\n", n / vec / 1e6,
                    n / port / 1e6, port / vec);
    }
#if DEVELOPBENCH_WITH_OPENCV
    {
        // The tone pass (decode, gains, matrix, curve, encode) on one worker
        // against cv::LUT on 8 bits plus cv::cvtColor (16 bits), the nearest
        // OpenCV has to a per-pixel tone and colour pass.
        const benchstats::PairedTimes t = toneAgainstOpenCV(in, out, tone, w, h, runs);
        std::printf("tone pass, one worker: ours %.3f s, cv::LUT + cv::cvtColor %.3f s (%.2fx)\n", t.first,
                    t.second, t.first / t.second);
    }
    {
        // Luminance noise by non-local means (our search 15 x 15, patches
        // 5 x 5 at these settings) on all workers against OpenCV's colour
        // denoiser with the same windows on the 8-bit image (it denoises
        // lightness and colour, two passes; ours one 16-bit pass plus the
        // decode and encode).
        cv::setNumThreads(-1);
        const int32_t nw = std::min(w, benchstats::argValue(argc, argv, "--nlm-width", 1500));
        const int32_t nh = std::min(h, benchstats::argValue(argc, argv, "--nlm-height", 1000));
        VXImageRef crop = nullptr, cropOut = nullptr;
        VXImageCreateWithParams2(VXRect{0, 0, nw, nh}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 &crop);
        VXImageCreateWithParams2(VXRect{0, 0, nw, nh}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                 &cropOut);
        cv::Mat c16(nh, nw, CV_16UC3);
        VXImageRead2(in, VXRect{0, 0, nw, nh}, 0, -1, c16.data, c16.step, 0);
        cv::Mat noise(nh, nw, CV_16SC3);
        cv::randn(noise, 0, 1500);
        cv::add(c16, noise, c16, cv::noArray(), CV_16U);
        VXImageWrite2(crop, VXRect{0, 0, nw, nh}, 0, -1, c16.data, c16.step, 0);
        VXEffectsDevelopSettings nlm;
        nlm.denoiseLuma = 0.5f;
        nlm.denoiseLumaRadius = 0.5f;
        nlm.denoiseVersion = 1;
        const double ours = renderSeconds(crop, cropOut, nlm, 0, runs);
        cv::Mat c8, denoised;
        c16.convertTo(c8, CV_8U, 1.0 / 257);
        const double theirs = benchstats::medianTime(
            runs, [&] { cv::fastNlMeansDenoisingColored(c8, denoised, 10, 10, 5, 15); });
        std::printf("noise version 1, %d x %d, all workers: ours %.3f s, cv::fastNlMeansDenoisingColored "
                    "%.3f s (%.2fx)\n",
                    nw, nh, ours, theirs, ours / theirs);
        VXImageRelease(crop);
        VXImageRelease(cropOut);
    }
    basesAgainstOpenCV(w, h, runs);
    geometryAgainstOpenCV(in, out, w, h, runs);
#endif
    std::printf("peak memory: %.0f MiB (images %.0f MiB; per worker about %.0f MiB)\n", peak / 1024.0,
                basePeak / 1024.0, double(peak - basePeak) / 1024.0 / VXEffectsWorkerCount());
    VXImageRelease(in);
    VXImageRelease(out);
    VXImageRelease(small);
    VXImageRelease(smallOut);
    return 0;
}
