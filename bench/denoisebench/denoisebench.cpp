// The AI noise reduction's speed on a 24-megapixel (6000 x 4000) 16-bit
// photo with grain:
//   denoisebench [--runs N] [--width W --height H]
// prints the median seconds of the analysis (the slow step, made once per
// photo; OpenCV's threads), of the finish of a change of its amounts (what
// an adjustment costs) with and without sharpening, the same two at a view's
// size (1600 x 1067), the megapixels a second, and the peak memory.
//   denoisebench --psnr 1 [--photos DIR] [--sigmas 15,30]
// instead measures what the methods give back: each JPEG of DIR (the
// test fixtures' photos) with Gaussian noise of each sigma (8-bit units,
// the same seed for every method) is denoised by the AI method at its
// automatic amounts (and at fixed luminance amounts), by the classic method
// at its default and at its strongest (both versions), and by OpenCV's
// fastNlMeansDenoisingColored (h = hColor = 0.4, 0.5, 0.6, 0.8 and 1.0 sigma); the
// mean PSNR against the clean photos is printed, with the automatic
// luminance amount and the noise the analysis measured; the classic
// method's measured default (the amounts the edit module gives when
// Classic is picked) with the luminance noise it measured.
//   denoisebench --psnr 1 --classic-sweep 1 [--sigmas 0,5,15,30]
// prints the classic method's PSNR over a grid of luminance and colour
// amounts, both versions, beside the noise measured: what that default
// was fitted to.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>

#include "benchstats.h"
#include "vx/effects/VXEffectsDenoise.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/effects/VXEffectsLinear.h"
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

// An 8-bit RGB picture (OpenCV's BGR order swapped) as a 16-bit image.
VXImageOwner toImage(const cv::Mat& bgr) {
    cv::Mat rgb, wide;
    cv::cvtColor(bgr, rgb, cv::COLOR_BGR2RGB);
    rgb.convertTo(wide, CV_16UC3, 257.0);
    VXImageOwner image;
    VXImageCreateWithParams2(VXRect{0, 0, wide.cols, wide.rows}, 16, 3, kVXColorSpaceRGB, 0,
                             kVXImageInterleaved, image.out());
    VXImageWrite2(image.get(), VXImageGetBounds(image.get()), 0, 2, wide.data, wide.step[0], 0);
    return image;
}

cv::Mat toBgr(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    cv::Mat wide(b.height, b.width, CV_16UC3), rgb, bgr;
    VXImageRead2(image, b, 0, 2, wide.data, wide.step[0], 0);
    wide.convertTo(rgb, CV_8UC3, 1.0 / 257.0);
    cv::cvtColor(rgb, bgr, cv::COLOR_RGB2BGR);
    return bgr;
}

VXImageOwner sameAs(VXImageRef image) {
    VXImageOwner out;
    VXImageCreateWithParams2(VXImageGetBounds(image), 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             out.out());
    return out;
}

struct Method {
    std::string name;
    std::function<cv::Mat(const cv::Mat& noisy, float sigma)> run;
};

// The classic passes' strengths against the noise measured, what the
// measured default was fitted to: for each sigma, each pass alone (the
// luminance of both versions, the colour) at strengths of r times the
// photo's own measured noise (the amounts from the strengths the passes
// document: non-local means 0.002 + 0.07 a^2, the guided filter's
// flattened deviation 0.1 a^2, the colour 0.002 + 0.3 a^2), the mean PSNR
// of each r; then both passes at the default's own amounts.
int classicSweep(const std::vector<cv::Mat>& clean, const std::vector<float>& sigmas) {
    const auto curve = VXEffectsToneCurve::forProfile(nullptr);
    const std::vector<float> ratios = {0.6f, 0.8f, 0.9f, 1.0f, 1.1f, 1.2f, 1.4f, 1.6f, 1.8f, 2.0f, 2.4f};
    for (float sigma : sigmas) {
        std::mt19937 random(7);
        std::normal_distribution<float> grain(0.0f, sigma);
        std::vector<VXImageOwner> noisy;
        std::vector<VXEffectsDevelopNoise> noises;
        float luma = 0, chroma = 0;
        for (const cv::Mat& c : clean) {
            cv::Mat n(c.size(), c.type());
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols * 3; ++x)
                    n.ptr<uint8_t>(y)[x] = cv::saturate_cast<uint8_t>(float(c.ptr<uint8_t>(y)[x]) +
                                                                      (sigma > 0 ? grain(random) : 0.0f));
            noisy.push_back(toImage(n));
            VXEffectsDevelopNoise noise;
            VXEffectsDevelopMeasureNoise(noisy.back().get(), *curve, &noise);
            noises.push_back(noise);
            luma += noise.luma * 255.0f / float(clean.size());
            chroma += noise.chroma * 255.0f / float(clean.size());
        }
        auto mean = [&](const std::function<void(size_t, VXEffectsDevelopSettings*)>& set) {
            double sum = 0;
            for (size_t i = 0; i < clean.size(); ++i) {
                VXImageOwner out = sameAs(noisy[i].get());
                VXEffectsDevelopSettings s;
                set(i, &s);
                VXEffectsDevelopRender(noisy[i].get(), out.get(), s, *curve);
                sum += cv::PSNR(clean[i], toBgr(out.get()));
            }
            return sum / double(clean.size());
        };
        auto amount = [](float strength, float base, float k) {
            return std::clamp(std::sqrt(std::max(0.0f, strength - base) / k), 0.0f, 1.0f);
        };
        std::printf("sigma %.0f: measured luminance %.2f, colour %.2f (in 255); noisy %.2f dB\n", sigma, luma,
                    chroma, mean([](size_t, VXEffectsDevelopSettings*) {}));
        std::printf("  r                   ");
        for (float r : ratios)
            std::printf(" %5.1f", r);
        std::printf("\n  2017 luminance alone");
        for (float r : ratios)
            std::printf(" %5.2f", mean([&](size_t i, VXEffectsDevelopSettings* s) {
                            s->denoiseLuma = amount(r * noises[i].luma, 0.0f, 0.1f);
                        }));
        std::printf("\n  2020 luminance alone");
        for (float r : ratios)
            std::printf(" %5.2f", mean([&](size_t i, VXEffectsDevelopSettings* s) {
                            s->denoiseVersion = 1;
                            s->denoiseLuma = amount(r * noises[i].luma, 0.002f, 0.07f);
                        }));
        std::printf("\n  colour alone        ");
        for (float r : ratios)
            std::printf(" %5.2f", mean([&](size_t i, VXEffectsDevelopSettings* s) {
                            s->denoiseChroma = amount(r * noises[i].chroma, 0.002f, 0.3f);
                        }));
        std::printf("\n");
        for (int version : {0, 1}) {
            float l = 0, c = 0;
            const double db = mean([&](size_t i, VXEffectsDevelopSettings* s) {
                s->denoiseVersion = version;
                VXEffectsDevelopSetClassicNoiseAmounts(noises[i], s);
                l += s->denoiseLuma / float(clean.size());
                c += s->denoiseChroma / float(clean.size());
            });
            std::printf("  %s measured default: %.2f dB (luminance %.0f, colour %.0f)\n",
                        version ? "2020" : "2017", db, l * 100, c * 100);
        }
        std::fflush(stdout);
    }
    return 0;
}

int psnrRun(int argc, char** argv) {
    std::string dir = "tests/fixtures/images";
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--photos") == 0) dir = argv[i + 1];
    std::vector<float> sigmas = {15, 30};
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--sigmas") == 0) {
            sigmas.clear();
            for (const char* p = argv[i + 1]; *p;) {
                sigmas.push_back(std::strtof(p, const_cast<char**>(&p)));
                if (*p == ',') ++p;
            }
        }
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".jpg") paths.push_back(entry.path().string());
    std::sort(paths.begin(), paths.end());
    std::vector<cv::Mat> clean;
    for (const std::string& path : paths) {
        cv::Mat m = cv::imread(path, cv::IMREAD_COLOR);
        if (!m.empty() && m.cols >= 64 && m.rows >= 64) clean.push_back(m);
    }
    if (clean.empty()) {
        std::fprintf(stderr, "denoisebench: no JPEG photo of 64 x 64 or more in %s\n", dir.c_str());
        return 1;
    }
    if (benchstats::argValue(argc, argv, "--classic-sweep", 0)) return classicSweep(clean, sigmas);
    std::vector<Method> methods;
    std::vector<float> autoLumas, measured;
    auto ai = [&autoLumas, &measured](float luma) {
        return [luma, &autoLumas, &measured](const cv::Mat& noisy, float) {
            VXImageOwner in = toImage(noisy), out = sameAs(in.get());
            VXEffectsDenoiseAnalysisRef analysis;
            if (VXEffectsDenoiseAnalyse(in.get(), &analysis) || !analysis) return cv::Mat();
            VXEffectsDenoiseSettings s; // the bundle's defaults
            s.luma = luma < 0 ? analysis->autoLuma() : luma;
            s.color = 1.0f;
            s.detail = 0.25f;
            s.sharpenAmount = 0.2f;
            s.sharpenDetail = 0.5f;
            s.sharpenThreshold = 10;
            if (luma < 0) {
                autoLumas.push_back(s.luma);
                measured.push_back(analysis->lumaNoise() * 255.0f);
            }
            if (VXEffectsDenoiseFinish(in.get(), *analysis, s, out.get())) return cv::Mat();
            return toBgr(out.get());
        };
    };
    methods.push_back({"AI, automatic amounts", ai(-1)});
    for (float luma : {0.5f, 0.6f, 0.7f, 0.75f, 0.8f, 0.85f, 0.9f, 1.0f})
        methods.push_back({"AI, luminance " + std::to_string(int(luma * 100)), ai(luma)});
    auto classic = [](float luma, float chroma, int version) {
        return [luma, chroma, version](const cv::Mat& noisy, float) {
            VXImageOwner in = toImage(noisy), out = sameAs(in.get());
            VXEffectsDevelopSettings s;
            if (luma >= 0) s.denoiseLuma = luma;
            if (chroma >= 0) s.denoiseChroma = chroma;
            s.denoiseVersion = version;
            const auto curve = VXEffectsToneCurve::forProfile(nullptr);
            if (VXEffectsDevelopRender(in.get(), out.get(), s, *curve)) return cv::Mat();
            return toBgr(out.get());
        };
    };
    methods.push_back({"classic, default amounts", classic(-1, -1, 0)});
    for (float luma : {0.1f, 0.2f, 0.3f, 0.5f})
        for (int version : {0, 1})
            methods.push_back({"classic " + std::string(version ? "2020" : "2017") + ", luminance " +
                                   std::to_string(int(luma * 100)),
                               classic(luma, -1, version)});
    // The default the edit module gives when Classic is picked: the
    // amounts from the noise measured on the noisy photo itself.
    auto measuredDefault = [&measured](int version) {
        return [version, &measured](const cv::Mat& noisy, float) {
            VXImageOwner in = toImage(noisy), out = sameAs(in.get());
            const auto curve = VXEffectsToneCurve::forProfile(nullptr);
            VXEffectsDevelopNoise noise;
            if (VXEffectsDevelopMeasureNoise(in.get(), *curve, &noise)) return cv::Mat();
            VXEffectsDevelopSettings s;
            s.denoiseVersion = version;
            VXEffectsDevelopSetClassicNoiseAmounts(noise, &s);
            measured.push_back(noise.luma * 255.0f);
            if (VXEffectsDevelopRender(in.get(), out.get(), s, *curve)) return cv::Mat();
            return toBgr(out.get());
        };
    };
    methods.push_back({"classic 2017, measured default", measuredDefault(0)});
    methods.push_back({"classic 2020, measured default", measuredDefault(1)});
    methods.push_back({"classic 2017, strongest", classic(1, 1, 0)});
    methods.push_back({"classic 2020, strongest", classic(1, 1, 1)});
    // Its two passes apart: the colour pass alone, the luminance alone.
    for (float chroma : {0.25f, 1.0f})
        methods.push_back(
            {"classic colour " + std::to_string(int(chroma * 100)) + " alone", classic(0, chroma, 1)});
    for (float luma : {0.4f, 1.0f})
        methods.push_back(
            {"classic 2020 luminance " + std::to_string(int(luma * 100)) + " alone", classic(luma, 0, 1)});
    for (float k : {0.4f, 0.5f, 0.6f, 0.8f, 1.0f})
        methods.push_back({"OpenCV NLM colored, h " + std::to_string(k).substr(0, 3) + " sigma",
                           [k](const cv::Mat& noisy, float sigma) {
                               cv::Mat out;
                               cv::fastNlMeansDenoisingColored(noisy, out, k * sigma, k * sigma, 7, 21);
                               return out;
                           }});
    std::printf("PSNR against the clean photos, mean of %zu photos of %s\n", clean.size(), dir.c_str());
    for (float sigma : sigmas) {
        std::vector<cv::Mat> noisy;
        std::mt19937 random(7);
        std::normal_distribution<float> grain(0.0f, sigma);
        double noisyPsnr = 0;
        for (const cv::Mat& c : clean) {
            cv::Mat n(c.size(), c.type());
            for (int y = 0; y < c.rows; ++y)
                for (int x = 0; x < c.cols * 3; ++x)
                    n.ptr<uint8_t>(y)[x] =
                        cv::saturate_cast<uint8_t>(float(c.ptr<uint8_t>(y)[x]) + grain(random));
            noisyPsnr += cv::PSNR(c, n) / double(clean.size());
            noisy.push_back(n);
        }
        std::printf("sigma %.0f: noisy %.2f dB\n", sigma, noisyPsnr);
        for (const Method& m : methods) {
            autoLumas.clear();
            measured.clear();
            double sum = 0;
            for (size_t i = 0; i < clean.size(); ++i) {
                const cv::Mat out = m.run(noisy[i], sigma);
                if (out.empty()) {
                    std::fprintf(stderr, "denoisebench: %s failed\n", m.name.c_str());
                    return 1;
                }
                sum += cv::PSNR(clean[i], out);
            }
            std::printf("  %-34s %6.2f dB", m.name.c_str(), sum / double(clean.size()));
            if (autoLumas.empty() && !measured.empty()) {
                float n = 0;
                for (float m : measured)
                    n += m / float(measured.size());
                std::printf("  (luminance noise measured %.2f in 255)", n);
            }
            if (!autoLumas.empty()) {
                float l = 0, n = 0;
                for (size_t i = 0; i < autoLumas.size(); ++i)
                    l += autoLumas[i] / float(autoLumas.size()), n += measured[i] / float(measured.size());
                std::printf("  (luminance %.2f, noise measured %.1f)", l, n);
            }
            std::printf("\n");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (benchstats::argValue(argc, argv, "--psnr", 0)) return psnrRun(argc, argv);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int w = benchstats::argValue(argc, argv, "--width", 6000);
    const int h = benchstats::argValue(argc, argv, "--height", 4000);
    std::printf("AI noise reduction, medians of %d runs (noise measured: 2 %% grain)\n", runs);
    measure("full size", w, h, runs);
    measure("view size", 1600, 1067, runs);
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
