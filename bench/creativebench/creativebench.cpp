// The creative effects' speed on a 24-megapixel (6000 x 4000) 16-bit photo:
//   creativebench [--runs N] [--width W --height H] [--only WORDS]
// prints every effect in ms at full size and at a 0.25 preview (1500 x
// 1000 with lengths scaled), at one and at all workers; the Gaussian blur,
// box blur, surface blur and channel mixer against OpenCV's GaussianBlur,
// blur, bilateralFilter (same window) and transform on the same samples;
// the lens blur against filter2D with its aperture at radius 10, 30 and
// 100; the 3D colour table against a plain trilinear reference loop; and
// the per-pixel looks' vector loops against their portable loops.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "benchstats.h"
#include "stng_core/simd_dispatch.h"
#include "vx/effects/VXEffectsColorTable.h"
#include "vx/effects/VXEffectsCreative.h"
#include "vx/effects/VXEffectsLooks.h"
#include "vx/effects/VXEffectsTexture.h"
#include "vx/imaging/VXImage.h"

#if CREATIVEBENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

// The caller owns the returned image and must pass it to VXImageRelease, as main does at its end.
// Samples depend only on x, y and the channel, so the smaller preview holds the same values as the
// top-left part of the full photo, not a shrunken copy of it.
VXImageRef makePhoto(int32_t w, int32_t h) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    // One row buffer is reused for the whole height: it is refilled for each y and written before
    // the next row overwrites it. The sine product lies in -1 to 1, so samples stay within 2767 to
    // 62767 and the cast to 16 bits cannot wrap. Adding p to the phase makes the three channels
    // differ.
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

// Copies only the bounds, not the pixels: the result is an output image for an effect to fill. The
// caller must release it.
VXImageRef like(VXImageRef in) {
    VXImageRef out = nullptr;
    VXImageCreateWithParams2(VXImageGetBounds(in), 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &out);
    return out;
}

using Effect = std::function<void(VXImageRef, VXImageRef, float scale, const VXEffectsRenderOptions&)>;

} // namespace

int main(int argc, char** argv) {
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const int32_t w = benchstats::argValue(argc, argv, "--width", 6000);
    const int32_t h = benchstats::argValue(argc, argv, "--height", 4000);
    // --only WORDS: only the effects and comparisons whose names hold them.
    std::string only;
    // Stopping at i + 1 < argc means argv[i + 1] exists even when --only is the last word. If the
    // option is given more than once, the last one wins.
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--only") only = argv[i + 1];
    // A case-sensitive substring test, with an empty filter letting everything through. The given
    // words must occur inside the name, so "vignette" selects the row in the effects table but not
    // the vector section, which asks for the name "vector".
    auto wanted = [&](const std::string& name) {
        return only.empty() || name.find(only) != std::string::npos;
    };
    VXImageRef full = makePhoto(w, h), fullOut = like(full);
    // Integer division, so 6000 x 4000 gives 1500 x 1000. This matches the 0.25 passed to the
    // effects as their scale; changing one without the other would time a preview with the wrong
    // lengths.
    VXImageRef preview = makePhoto(w / 4, h / 4), previewOut = like(preview);

    VXEffectsColorTable table;
    // Entries are stored with red running fastest, then green, then blue, three floats each: 33 x
    // 33 x 33 x 3 = 107811 values. The reference loop further down indexes the table in this same
    // order. The curves are not straight: red step 8 gives sqrt(0.25) = 0.5 and blue step 16 gives
    // 0.25.
    table.size = 33;
    for (int32_t b = 0; b < 33; ++b)
        for (int32_t g = 0; g < 33; ++g)
            for (int32_t r = 0; r < 33; ++r)
                table.values.insert(table.values.end(),
                                    {std::sqrt(r / 32.0f), g / 32.0f, (b / 32.0f) * (b / 32.0f)});

    // The order matters, not only the names: the OpenCV comparisons take entries 0 (channel
    // mixer), 4 (gaussian), 5 (box) and 8 (surface) by index. A new entry placed before one of
    // these shifts it and pairs the wrong effect with the OpenCV call, so add at the end or update
    // the indices.
    const std::vector<std::pair<std::string, Effect>> effects = {
        {"channel mixer",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsChannelMixer m;
             m.m[1] = 0.2f;
             m.m[2] = -0.1f;
             // The callback gets rows of separate red, green and blue floats and changes them in
             // place. It holds the settings by reference, and these are a local of this effect, so
             // it must not be used after the effect returns.
             VXEffectsRenderColorPixels(i, o, opt, [&](float* r, float* g, float* b, size_t n) {
                 VXEffectsChannelMixerApply(m, r, g, b, n);
             });
         }},
        {"black and white",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlackAndWhite s;
             s.contrast = 0.3f;
             s.detail = 0.5f;
             s.hiliteAmount = 0.4f;
             s.scale = scale;
             VXEffectsBlackAndWhiteRender(i, o, s, opt);
         }},
        {"bleach bypass",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBleachBypass s;
             s.scale = scale;
             VXEffectsBleachBypassRender(i, o, s, opt);
         }},
        {"cross process",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsCrossProcessRender(i, o, VXEffectsCrossProcess(), opt);
         }},
        {"gaussian blur r20",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlur s;
             s.scale = scale;
             VXEffectsBlurRender(i, o, s, opt);
         }},
        {"box blur r20",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlur s;
             s.kind = kVXEffectsBlurBox;
             s.scale = scale;
             VXEffectsBlurRender(i, o, s, opt);
         }},
        {"motion blur 40",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlur s;
             s.kind = kVXEffectsBlurMotion;
             s.distance = 40;
             s.angle = 30;
             s.scale = scale;
             VXEffectsBlurRender(i, o, s, opt);
         }},
        {"radial blur",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlur s;
             s.kind = kVXEffectsBlurRadial;
             s.scale = scale;
             VXEffectsBlurRender(i, o, s, opt);
         }},
        {"surface blur r5",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsBlur s;
             s.kind = kVXEffectsBlurSurface;
             s.radius = 5;
             s.scale = scale;
             VXEffectsBlurRender(i, o, s, opt);
         }},
        {"glow",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsGlow s;
             s.scale = scale;
             VXEffectsGlowRender(i, o, s, opt);
         }},
        {"dynamic contrast",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsDynamicContrast s;
             s.small = s.medium = s.large = 0.5f;
             s.scale = scale;
             VXEffectsDynamicContrastRender(i, o, s, opt);
         }},
        {"antique",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsAntique s;
             s.haze = 0.3f;
             s.grainAmount = 0.3f;
             s.scale = scale;
             VXEffectsAntiqueRender(i, o, s, opt);
         }},
        {"grunge",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsGrunge s;
             s.glowAmount = 0.3f;
             s.scale = scale;
             VXEffectsGrungeRender(i, o, s, opt);
         }},
        {"3D table",
         [&table](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             // The table is captured by reference, so it must outlive the effects list and keep
             // its values while the list is in use. It is declared before the list in main for
             // that reason of lifetime.
             VXEffectsColorTableRender(i, o, table, VXEffectsColorTableSettings(), opt);
         }},
        {"3D table on sRGB",
         [&table](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             // As the edit stack looks tables up: ProPhoto gamma 2.2 to sRGB and back.
             VXEffectsColorTableSettings s;
             s.displayReferred = true;
             // Read in threes, the factors add up to about 1 (2.034403 - 0.727722 - 0.306767 =
             // 0.999914), so a grey with three equal channels stays very nearly grey through the
             // matrix.
             const float toSRGB[9] = {2.034403f,  -0.727722f, -0.306767f, -0.228859f, 1.231761f,
                                      -0.002920f, -0.008544f, -0.153274f, 1.161827f};
             std::copy_n(toSRGB, 9, s.toSRGB);
             VXEffectsColorTableRender(i, o, table, s, opt);
         }},
        {"vignette",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsVignette s;
             // The frame is taken from the image being rendered, so it becomes 1500 x 1000 for the
             // preview. That is why this effect can leave its scale argument unused.
             s.frame = VXImageGetBounds(i);
             VXEffectsVignetteRender(i, o, s, opt);
         }},
        {"split tone",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsSplitTone s;
             VXEffectsRenderColorPixels(i, o, opt, [&](float* r, float* g, float* b, size_t n) {
                 VXEffectsSplitToneApply(s, r, g, b, n);
             });
         }},
        {"photo filter grad",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsPhotoFilter s;
             s.type = kVXEffectsPhotoGraduated;
             s.placement.distance = 0;
             s.frame = VXImageGetBounds(i);
             VXEffectsPhotoFilterRender(i, o, s, opt);
         }},
        {"vintage",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsVintage s;
             s.grainAmount = 0.3f;
             s.scale = scale;
             VXEffectsVintageRender(i, o, s, opt);
         }},
        {"noise reduction",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsNoiseReduction s;
             s.scale = scale;
             VXEffectsNoiseReductionRender(i, o, s, opt);
         }},
        {"lens blur r15",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsLensBlur s;
             s.scale = scale;
             VXEffectsLensBlurRender(i, o, s, opt);
         }},
        {"replace colour",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsReplaceColor s;
             VXEffectsRenderColorPixels(i, o, opt, [&](float* r, float* g, float* b, size_t n) {
                 VXEffectsReplaceColorApply(s, r, g, b, n);
             });
         }},
        {"lens flare",
         [](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
             VXEffectsLensFlare s;
             s.style = 1;
             s.frame = VXImageGetBounds(i);
             VXEffectsLensFlareRender(i, o, s, opt);
         }},
        {"sunshine",
         [](VXImageRef i, VXImageRef o, float scale, const VXEffectsRenderOptions& opt) {
             VXEffectsSunshine s;
             s.scale = scale;
             VXEffectsSunshineRender(i, o, s, opt);
         }},
    };
    std::printf("%-20s %12s %12s %12s %12s\n", "effect (ms)", "full 1", "full all", "0.25 1", "0.25 all");
    for (const auto& entry : effects) {
        const std::string& name = entry.first;
        const Effect& effect = entry.second;
        if (!wanted(name)) continue;
        // The slots fill in the order of the printed columns: full size on one worker, full size
        // on all, preview on one, preview on all. The small loop is the outer one and the thread
        // loop the inner; swapping them would put times under the wrong headings.
        double t[4];
        int k = 0;
        for (bool small : {false, true})
            for (int32_t threads : {1, 0}) {
                VXEffectsRenderOptions o;
                o.threads = threads;
                VXImageRef in = small ? preview : full, out = small ? previewOut : fullOut;
                // medianTime's result is multiplied by 1000 for the columns in ms. Each run writes
                // over the same output image, so no allocation of the output is timed.
                t[k++] =
                    benchstats::medianTime(runs, [&] { effect(in, out, small ? 0.25f : 1.0f, o); }) * 1000;
            }
        std::printf("%-20s %12.1f %12.1f %12.1f %12.1f\n", name.c_str(), t[0], t[1], t[2], t[3]);
    }

    // The 3D table against a plain trilinear loop on the same floats, both
    // on one thread and timed in turns (so both see the same load): ours is
    // the render's kernel (the colours split into three rows, the table laid
    // out for lookups, then the rows through it).
    if (wanted("3D table")) {
        // An eighth of the photo's pixels: 3,000,000 at the default size, or 9,000,000 floats. The
        // widening to size_t comes before the multiplication, so large --width and --height values
        // do not overflow 32 bits.
        const size_t n = size_t(w) * h / 8;
        // The samples are a fixed scatter from 0 to 0.999, the same in each run of the program.
        // With a 64-bit size_t, index 1 gives 2654435761 % 1000 = 761, so 0.761, and index 2 gives
        // 0.522. Neighbouring colours thus land in distant table cells instead of reusing one.
        std::vector<float> rgb(n * 3);
        for (size_t i = 0; i < rgb.size(); ++i)
            rgb[i] = float((i * 2654435761u) % 1000) / 1000.0f;
        std::vector<float> out(rgb.size());
        std::vector<float> planes(rgb.size());
        // The lookup works in place on the planes, so they are refilled from the untouched rgb
        // samples in each run; otherwise a second run would look up the results of the first. Both
        // the split and the building of the plan count towards our time.
        auto ourLookups = [&] {
            for (size_t i = 0; i < n; ++i)
                for (int32_t c = 0; c < 3; ++c)
                    planes[size_t(c) * n + i] = rgb[i * 3 + size_t(c)];
            const VXEffectsColorTablePlan plan = VXEffectsColorTablePlanFor(table);
            VXEffectsColorTableApply(plan, planes.data(), planes.data() + n, planes.data() + 2 * n, n);
        };
        auto plainLoop = [&] {
            const int32_t s = table.size;
            for (size_t i = 0; i < n; ++i) {
                float acc[3] = {0, 0, 0};
                const float fr = rgb[i * 3] * (s - 1), fg = rgb[i * 3 + 1] * (s - 1),
                            fb = rgb[i * 3 + 2] * (s - 1);
                // The lower corner is held to s - 2 so that the upper corner, one step on, stays
                // inside the table. With size 33, a value of 0.761 gives 24.352: corner 24 and
                // fraction 0.352. A value of 1 gives 32, is held to corner 31 with fraction 1, and
                // so reads entry 32 exactly.
                const int32_t r0 = std::min(int32_t(fr), s - 2), g0 = std::min(int32_t(fg), s - 2),
                              b0 = std::min(int32_t(fb), s - 2);
                // The three bits of c pick one of the cell's eight corners: bit 0 is red, bit 1
                // green, bit 2 blue. For c = 5 that is upper red, lower green, upper blue. The
                // eight weights add up to 1, apart from rounding.
                for (int32_t c = 0; c < 8; ++c) {
                    const int32_t dr = c & 1, dg = (c >> 1) & 1, db = c >> 2;
                    const float wgt = (dr ? fr - r0 : 1 - (fr - r0)) * (dg ? fg - g0 : 1 - (fg - g0)) *
                                      (db ? fb - b0 : 1 - (fb - b0));
                    const float* p =
                        &table.values[((size_t(b0 + db) * s + size_t(g0 + dg)) * s + size_t(r0 + dr)) * 3];
                    for (int32_t k = 0; k < 3; ++k)
                        acc[k] += wgt * p[k];
                }
                for (int32_t k = 0; k < 3; ++k)
                    out[i * 3 + k] = acc[k];
            }
        };
        const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
            runs, [] {}, ourLookups, plainLoop);
        // The factor is reference time over ours, so above 1 means ours is faster: 40 ms against
        // 10 ms prints 4.00x. The OpenCV ratios below are the other way round.
        const double ours = t.first, plain = t.second;
        std::printf("3D table lookup: %.1f ms, trilinear reference loop %.1f ms (%.2fx)\n", ours * 1000,
                    plain * 1000, plain / ours);
    }

    // The per-pixel looks with vector loops against their portable loops on
    // the same rows of floats, one thread, timed in turns (goal: vector at
    // least 3x).
    if (wanted("vector")) {
        // Rows of 4096 pixels rarely divide the total evenly: 3,000,000 pixels make 732 full rows
        // and a last one of 1728, which the min in the pass takes care of.
        const size_t n = size_t(w) * h / 8, row = 4096;
        std::vector<float> source(n * 3);
        for (size_t i = 0; i < source.size(); ++i)
            source[i] = float((i * 2654435761u) % 1000) / 1000.0f;
        // The three channels lie one after another, n floats each, so red starts at 0, green at n
        // and blue at 2 * n. The pass adds its row offset to all three.
        std::vector<float> planes(source.size());
        using RowLook = std::function<void(float*, float*, float*, size_t)>;
        VXEffectsReplaceColor replace;
        const float yellow[3] = {0.9f, 0.8f, 0.1f}, green[3] = {0.1f, 0.8f, 0.2f};
        std::copy_n(yellow, 3, replace.source);
        std::copy_n(green, 3, replace.dest);
        replace.range = 1;
        VXEffectsSplitTone classic, normal, screen;
        normal.style = kVXEffectsSplitToneNormal;
        screen.style = kVXEffectsSplitToneScreen;
        const std::vector<std::pair<const char*, RowLook>> looks = {
            {"split tone classic",
             [&](float* r, float* g, float* b, size_t m) { VXEffectsSplitToneApply(classic, r, g, b, m); }},
            {"split tone normal",
             [&](float* r, float* g, float* b, size_t m) { VXEffectsSplitToneApply(normal, r, g, b, m); }},
            {"split tone screen",
             [&](float* r, float* g, float* b, size_t m) { VXEffectsSplitToneApply(screen, r, g, b, m); }},
            {"replace colour", [&](float* r, float* g, float* b,
                                   size_t m) { VXEffectsReplaceColorApply(replace, r, g, b, m); }},
        };
        for (const auto& [name, look] : looks) {
            // Row by row, as the render hands them over (each pass over
            // the last one's colours: still colours of the same spread).
            std::copy(source.begin(), source.end(), planes.begin());
            // The look is copied into the lambda by name because, before C++20, a lambda cannot
            // capture a structured binding such as the one this loop declares.
            auto pass = [&, look = look] {
                for (size_t i = 0; i < n; i += row) {
                    const size_t m = std::min(row, n - i);
                    look(planes.data() + i, planes.data() + n + i, planes.data() + 2 * n + i, m);
                }
            };
            const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
                runs, [] {}, pass,
                [&] {
                    // The switch affects the whole process, so it must be undone before this
                    // lambda returns: the next vector pass in the alternation would otherwise run
                    // the portable loops. The name printed afterwards is also read in the default
                    // state.
                    stng::simd::ForcePortable();
                    pass();
                    stng::simd::RestoreDefault();
                });
            std::printf("%-28s vector (%s) %8.1f ms  portable %8.1f ms  %.2fx (goal >= 3x)\n", name,
                        stng::simd::ActiveName(), t.first * 1000, t.second * 1000, t.second / t.first);
        }
        // Looks that work on tiles (their positions matter): the whole
        // render of the 24 MP photo on one worker.
        VXEffectsVignette round, elliptic;
        round.frame = elliptic.frame = VXImageGetBounds(full);
        elliptic.roundness = 0.4f;
        elliptic.brightness = 0.6f;
        VXEffectsRenderOptions one;
        // One worker keeps the split of work between threads out of the ratio, which should
        // compare the loops alone.
        one.threads = 1;
        VXEffectsPhotoFilter solid, graduated, centred, two;
        graduated.type = kVXEffectsPhotoGraduated;
        graduated.placement.distance = 0;
        two.type = kVXEffectsPhotoBiColor;
        two.placement.distance = 0;
        two.frame = VXImageGetBounds(full);
        centred.type = kVXEffectsPhotoCenter;
        centred.mode = kVXEffectsPhotoSubtle;
        centred.saturation = 0.3f;
        solid.frame = graduated.frame = centred.frame = VXImageGetBounds(full);
        VXEffectsVintage vintage;
        vintage.saturation = -0.3f;
        using Render = std::function<void()>;
        const std::vector<std::pair<const char*, Render>> placed = {
            {"vignette normal, round 0", [&] { VXEffectsVignetteRender(full, fullOut, round, one); }},
            {"vignette normal, round 0.4", [&] { VXEffectsVignetteRender(full, fullOut, elliptic, one); }},
            {"vintage with saturation", [&] { VXEffectsVintageRender(full, fullOut, vintage, one); }},
            {"photo filter solid", [&] { VXEffectsPhotoFilterRender(full, fullOut, solid, one); }},
            {"photo filter graduated", [&] { VXEffectsPhotoFilterRender(full, fullOut, graduated, one); }},
            {"photo filter two colours", [&] { VXEffectsPhotoFilterRender(full, fullOut, two, one); }},
            {"photo filter centred subtle", [&] { VXEffectsPhotoFilterRender(full, fullOut, centred, one); }},
        };
        for (const auto& look : placed) {
            const char* name = look.first;
            // Plain references take the place of a structured binding here, so the portable lambda
            // can capture render with [&].
            const Render& render = look.second;
            const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
                runs, [] {}, render,
                [&] {
                    stng::simd::ForcePortable();
                    render();
                    stng::simd::RestoreDefault();
                });
            std::printf("%-28s vector (%s) %8.1f ms  portable %8.1f ms  %.2fx (goal >= 3x)\n", name,
                        stng::simd::ActiveName(), t.first * 1000, t.second * 1000, t.second / t.first);
        }
    }

#if CREATIVEBENCH_WITH_OPENCV
    {
        // OpenCV takes rows before columns, hence h before w. A Mat that allocates its own pixels
        // has no padding between rows, so each row is 6000 x 3 samples of 2 bytes, 36,000 bytes,
        // and the photo can be read straight into its data. The dst beside it is shared by most
        // comparisons; OpenCV reallocates it only when the size or type changes.
        cv::Mat mat(h, w, CV_16UC3), dst;
        VXImageRead2(full, VXRect{0, 0, w, h}, 0, -1, mat.data, 0, 0);
        // Ours runs from the full photo into fullOut at scale 1, whatever the effect. The printed
        // ratio is ours over OpenCV's, so below 1 means ours is faster: 10 ms against 40 ms prints
        // 0.25.
        auto compare = [&](const char* name, const Effect& ours, const std::function<void()>& theirs) {
            if (!wanted(name)) return;
            VXEffectsRenderOptions o;
            // In turns, so a change in the machine's load reaches both sides.
            const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
                runs, [] {}, [&] { ours(full, fullOut, 1.0f, o); }, theirs);
            const double a = t.first, b = t.second;
            std::printf("%-28s ours %8.1f ms  OpenCV %8.1f ms  ratio %.2f\n", name, a * 1000, b * 1000,
                        a / b);
        };
        // The window reaches three sigmas to each side: 2 x 3 x 20 + 1 = 121.
        compare("gaussian r20 / GaussianBlur", effects[4].second,
                [&] { cv::GaussianBlur(mat, dst, cv::Size(121, 121), 20, 20, cv::BORDER_REPLICATE); });
        // Radius 20 on both sides of the centre pixel: 2 x 20 + 1 = 41.
        compare("box r20 / blur", effects[5].second,
                [&] { cv::blur(mat, dst, cv::Size(41, 41), cv::Point(-1, -1), cv::BORDER_REPLICATE); });
        compare("mixer / transform", effects[0].second, [&] {
            // The first row repeats the 0.2 and -0.1 set in the channel mixer entry, and the other
            // rows pass green and blue through. A change to one set of factors must be made in the
            // other.
            const cv::Matx33f m(1, 0.2f, -0.1f, 0, 1, 0, 0, 0, 1);
            cv::transform(mat, dst, m);
        });
        cv::Mat f32;
        // bilateralFilter accepts 8-bit or float samples but not 16-bit ones, so the photo is
        // converted to floats from 0 to 1. The colour sigmas given to it are in that range too:
        // 0.25 corresponds to about 16384 in 16-bit steps. The later float comparisons use this
        // same copy.
        mat.convertTo(f32, CV_32FC3, 1.0 / 65535);
        compare("surface r5 / bilateralFilter", effects[8].second,
                [&] { cv::bilateralFilter(f32, dst, 11, 0.25, 5); });
        // The lens blur against a plain convolution with the same aperture.
        for (int32_t radius : {10, 30, 100}) {
            VXEffectsLensBlur lens;
            lens.radius = float(radius);
            // Blooming is turned off because filter2D does nothing beyond the weighted sum.
            lens.blooming = 0;
            const std::vector<float> k = VXEffectsLensBlurAperture(lens);
            // The aperture arrives as a flat list, and its side is recovered on the assumption
            // that it is square: 441 values would give 21. Rounding prevents a root just under a
            // whole number from being cut down by one.
            const int32_t side = int32_t(std::lround(std::sqrt(double(k.size()))));
            // The Mat only points at the vector's floats, so k must stay alive and unresized while
            // the kernel is in use. The const_cast is needed because this constructor takes a
            // non-const pointer; filter2D only reads its kernel.
            const cv::Mat kernel(side, side, CV_32F, const_cast<float*>(k.data()));
            const std::string name = "lens blur r" + std::to_string(radius) + " / filter2D";
            compare(
                name.c_str(),
                [lens](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
                    VXEffectsLensBlurRender(i, o, lens, opt);
                },
                [&] { cv::filter2D(f32, dst, -1, kernel, cv::Point(-1, -1), 0, cv::BORDER_REPLICATE); });
        }

        // The portrait retouch's skin methods, blemish fill and face warp,
        // each alone, against the OpenCV operation doing that work.
        VXEffectsPortraitEnhancer skin;
        skin.blemishes = 0;
        skin.smoothing = 0.5f;
        skin.method = 0;
        // The settings are copied when portrait is called, not when the effect runs. Changing skin
        // afterwards has no influence on an effect already made, so each comparison calls portrait
        // again after its change.
        const auto portrait = [](const VXEffectsPortraitEnhancer& settings) {
            return [settings](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
                VXEffectsPortraitEnhancerRender(i, o, settings, opt);
            };
        };
        // The last 0.5 repeats skin.smoothing by hand, so the two must change together. It gives a
        // sigma of 3.75, and the window below becomes 2 x ceil(11.25) + 1 = 25 pixels.
        const double textureSigma = 1.5 + 4.5 * 0.5;
        compare("skin method 0 / bilateralFilter", portrait(skin), [&] {
            cv::bilateralFilter(f32, dst, 2 * int(std::ceil(3 * textureSigma)) + 1, 0.1, textureSigma);
        });
        skin.method = 1;
        compare("skin method 1 / 2 GaussianBlur", portrait(skin), [&] {
            // Both results are local to the lambda, so their allocation is part of OpenCV's time
            // in each run. The sigmas are 2.5 and 7, again with the smoothing of 0.5 written in;
            // an empty Size lets OpenCV derive the window from the sigma.
            cv::Mat fine, tones;
            cv::GaussianBlur(f32, fine, cv::Size(0, 0), 1 + 3 * 0.5, 0, cv::BORDER_REPLICATE);
            cv::GaussianBlur(f32, tones, cv::Size(0, 0), 2 + 10 * 0.5, 0, cv::BORDER_REPLICATE);
        });
        VXEffectsPortraitEnhancer spots;
        spots.blemishes = 0.5f;
        spots.smoothing = 0;
        cv::Mat eight, spotMask(h, w, CV_8U, cv::Scalar(0));
        // 65535 / 257 is exactly 255, so the full 16-bit range maps onto the full 8-bit range. The
        // Vintage comparison below reuses this copy as its source.
        mat.convertTo(eight, CV_8UC3, 1.0 / 257);
        // Multiplying by two primes scatters the spots without a random generator: k = 1 lands at
        // (1919, 729) on the default size. The products are int, and 19999 x 104729 =
        // 2,094,475,271 still fits in 32 bits; a loop going past k = 20505 would overflow.
        for (int32_t k = 0; k < 20000; ++k)
            cv::circle(spotMask, cv::Point((k * 7919) % w, (k * 104729) % h), 3, cv::Scalar(255), -1);
        compare("blemish fill / inpaint", portrait(spots),
                [&] { cv::inpaint(eight, spotMask, dst, 3, cv::INPAINT_TELEA); });
        VXEffectsPortraitEnhancer warp;
        // With the skin work off and the face work on, only the warp is left to time. The face box
        // follows the photo's size: at 6000 x 4000 it starts at (2100, 800) and measures 1800 x
        // 2400.
        warp.skinOn = false;
        warp.faceOn = true;
        warp.slimFace = 0.6f;
        warp.face.placed = true;
        warp.face.x = w * 0.35f;
        warp.face.y = h * 0.2f;
        warp.face.width = w * 0.3f;
        warp.face.height = h * 0.6f;
        // The maps hold, for each output pixel, the position to read in the source, which is the
        // direction remap expects. They are filled before the timing starts, so OpenCV's time
        // covers the sampling alone, not the computation of the positions.
        cv::Mat mapX(h, w, CV_32F), mapY(h, w, CV_32F);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                VXEffectsPortraitWarpSource(warp, float(x), float(y), &mapX.at<float>(y, x),
                                            &mapY.at<float>(y, x));
        compare("face warp / remap", portrait(warp),
                [&] { cv::remap(mat, dst, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_REPLICATE); });

        // Vintage's four curves against a lookup table on 8 bits.
        if (wanted("vintage 8-bit / LUT")) {
            VXImageRef in8 = nullptr, out8 = nullptr;
            VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                     &in8);
            VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                     &out8);
            VXImageWrite2(in8, VXRect{0, 0, w, h}, 0, -1, eight.data, 0, 0);
            VXEffectsVintage vintage;
            // One row of 256 entries with three channels gives each colour channel its own curve.
            // A pixel of 200, 200, 200 becomes 200, 55, 100.
            cv::Mat table(1, 256, CV_8UC3);
            for (int32_t i = 0; i < 256; ++i)
                table.at<cv::Vec3b>(0, i) = cv::Vec3b(uint8_t(i), uint8_t(255 - i), uint8_t(i / 2));
            VXEffectsRenderOptions o;
            // In turns, so a change in the machine's load reaches both sides.
            const benchstats::PairedTimes t = benchstats::pairedMedianTimes(
                runs, [] {}, [&] { VXEffectsVintageRender(in8, out8, vintage, o); },
                [&] { cv::LUT(eight, table, dst); });
            const double ours = t.first, theirs = t.second;
            std::printf("%-28s ours %8.1f ms  OpenCV %8.1f ms  ratio %.2f\n", "vintage 8-bit / LUT",
                        ours * 1000, theirs * 1000, ours / theirs);
            VXImageRelease(in8);
            VXImageRelease(out8);
        }

        // A texture picture laid over the photo against the affine warp of
        // the picture to the photo's size and a weighted sum.
        {
            VXEffectsBorderImage picture;
            picture.width = 2000;
            picture.height = 1333;
            picture.rgba.resize(size_t(picture.width) * picture.height * 4);
            // Every fourth value is alpha and set to 1, so the picture is fully opaque; the others
            // get the same scatter as the table samples.
            for (size_t i = 0; i < picture.rgba.size(); ++i)
                picture.rgba[i] = (i % 4) == 3 ? 1.0f : float((i * 2654435761u) % 1000) / 1000.0f;
            VXEffectsTexture texture;
            texture.mode = kVXEffectsTextureLighter;
            texture.placement.frame = VXRect{0, 0, w, h};
            // pic shares the picture's memory, so rgba must not be resized while it is in use. The
            // conversion below it writes the three colour channels to a separate Mat, leaving
            // alpha out of OpenCV's work.
            cv::Mat pic(picture.height, picture.width, CV_32FC4, picture.rgba.data()), pic3, warped;
            cv::cvtColor(pic, pic3, cv::COLOR_RGBA2RGB);
            // The scale comes from the width alone and serves both axes: 6000 / 2000 = 3. The
            // picture's last row, 1332, then lands on row 3996, and the few photo rows below it
            // are filled through the reflected border.
            const double sx = double(w) / picture.width;
            const cv::Matx23d m(sx, 0, 0, 0, sx, 0);
            compare(
                "texture / warpAffine+addWeighted",
                [&](VXImageRef i, VXImageRef o, float, const VXEffectsRenderOptions& opt) {
                    VXEffectsTextureRender(i, o, picture, texture, opt);
                },
                [&] {
                    cv::warpAffine(pic3, warped, m, cv::Size(w, h), cv::INTER_LINEAR, cv::BORDER_REFLECT);
                    cv::addWeighted(f32, 1.0, warped, 0.8, 0, dst);
                });
        }
    }
#endif
    // Printed last, so the figure includes the OpenCV copies and maps when they are built in, not
    // only the effects' own memory.
    std::printf("peak memory %ld KiB\n", benchstats::peakKiB());
    VXImageRelease(full);
    VXImageRelease(fullOut);
    VXImageRelease(preview);
    VXImageRelease(previewOut);
    return 0;
}
