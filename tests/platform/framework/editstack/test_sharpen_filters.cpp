// The sharpening filters the resize module's output and its stored presets
// rely on: each method and the colour protection gives the same bytes it
// always gave (the digests were taken from the single-threaded whole-band
// render these filters first had), on 8 and 16 bits, with and without
// transparency, at full size and at a preview scale, whatever the number of
// workers and the height of the bands they share the image in, and on
// every instruction set their row kernels are built for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "simd_test_support.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/effects/VXEffectsSharpenRows.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/imaging/VXImage.h"

namespace {

constexpr int32_t kW = 131, kH = 173;

// A photo-like test card: a smooth gradient with hard-edged bars, fine
// noise and a patch of skin tones, deep shadows and bright highlights
// (where the protection acts); the alpha plane, when there is one, varies.
uint32_t cardSample(int32_t x, int32_t y, int32_t p, int32_t planes, bool alpha) {
    if (alpha && p == planes - 1) return uint32_t((x * 997 + y * 131) % 65536);
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p + 1) * 83492791u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    const int32_t noise = int32_t(h % 4001) - 2000;
    int32_t v = 4000 + x * 300 + y * 90 + p * 2500;
    if ((x / 9) % 3 == 0) v += 18000;
    if (y > 120) v = 1500 + (x % 7) * 700;           // deep shadows
    if (y < 25 && x > 60) v = 60000 - (x % 5) * 900; // highlights
    if (x > 90 && y > 50 && y < 100) {               // skin
        const int32_t skin[3] = {46000, 33000, 24000};
        v = skin[p % 3] + (x - 90) * 40;
    }
    return uint32_t(std::clamp(v + noise, 0, 65535));
}

VXImageRef makeCard(int32_t depth, int32_t planes, bool alpha, int32_t shift = 0) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, kW, kH}, depth, planes, kVXColorSpaceRGB, alpha ? 1 : 0,
                             kVXImageInterleaved, &image);
    std::vector<uint16_t> wide(size_t(kW) * kH * planes);
    std::vector<uint8_t> narrow(wide.size());
    for (int32_t y = 0; y < kH; ++y)
        for (int32_t x = 0; x < kW; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const size_t i = (size_t(y) * kW + x) * planes + p;
                wide[i] = uint16_t(cardSample(x + shift, y, p, planes, alpha));
                narrow[i] = uint8_t(wide[i] >> 8);
            }
    if (depth == 16)
        VXImageWrite2(image, VXRect{0, 0, kW, kH}, 0, -1, wide.data(), 0, 0);
    else
        VXImageWrite2(image, VXRect{0, 0, kW, kH}, 0, -1, narrow.data(), 0, 0);
    return image;
}

// FNV-1a over every byte of the image at its own depth.
uint64_t digest(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint8_t> bytes(size_t(b.width) * b.height * VXImageGetNumPlanes(image) *
                               VXImageGetPlaneBytes(image));
    VXImageRead2(image, b, 0, -1, bytes.data(), 0, 0);
    uint64_t h = 1469598103934665603ull;
    for (uint8_t c : bytes)
        h = (h ^ c) * 1099511628211ull;
    return h;
}

struct Format {
    const char* name;
    int32_t depth, planes;
    bool alpha;
};
constexpr Format kFormats[] = {{"rgb16", 16, 3, false}, {"rgb8", 8, 3, false}, {"rgba16", 16, 4, true}};

struct Case {
    const char* name;
    const char* filter;
    std::vector<std::pair<const char*, float>> params;
    float scale;
    uint64_t expected[3]; // per format, in kFormats' order
};

// The output digest of one filter over the card; the protection filter
// protects the card (its second input) from a shifted copy of it.
uint64_t render(const Case& c, const Format& f, VXResult* err) {
    VXImageOwner card(makeCard(f.depth, f.planes, f.alpha));
    VXCoreImageOwner original(VXCoreImage::imageAdoptingVXImage(VXImageRetain(card.get())));
    VXCoreFilter* made = nullptr;
    *err = VXCoreFilter::createFilterWithClassName(c.filter, &made);
    if (*err) return 0;
    VXCoreFilterOwner filter(made);
    for (const auto& [key, value] : c.params)
        filter.get()->setParamFloat(key, value);
    filter.get()->setScaleFactor(c.scale);
    VXImageOwner shifted;
    VXCoreImageOwner sharpened;
    if (std::string(c.filter) == "VXCoreFilterProtectColors") {
        shifted = VXImageOwner(makeCard(f.depth, f.planes, f.alpha, 3));
        sharpened = VXCoreImageOwner(VXCoreImage::imageAdoptingVXImage(VXImageRetain(shifted.get())));
        filter.get()->setInputImageAtIndex(sharpened.get(), 0);
        filter.get()->setInputImageAtIndex(original.get(), 1);
    } else {
        filter.get()->setInputImageAtIndex(original.get(), 0);
    }
    VXCoreImage* out = nullptr;
    *err = filter.get()->outputImage(&out);
    VXCoreImageOwner output(out);
    if (*err || !out) return 0;
    EXPECT_EQ(VXImageGetDepth(out->vxImage()), f.depth);
    return digest(out->vxImage());
}

const std::vector<Case>& cases() {
    static const std::vector<Case> list = {
        {"unsharp r1",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 1}, {"UnsharpMaskStrength", 100}, {"UnsharpMaskThreshold", 0}},
         1,
         {0x2b6385295e981a09ull, 0x12a694ba02c3014dull, 0x4d57d0988f177696ull}},
        {"unsharp r2.6 threshold 4",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 2.6f}, {"UnsharpMaskStrength", 180}, {"UnsharpMaskThreshold", 4}},
         1,
         {0x649e37640573021eull, 0x706c8323bc91f68cull, 0xe5bebb8b0ce58b29ull}},
        {"unsharp r6 at half size",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 6}, {"UnsharpMaskStrength", 500}, {"UnsharpMaskThreshold", 1}},
         0.5f,
         {0xca2ceaf7912d26d9ull, 0x0a0d0b04ab17886cull, 0xbc486d68623549b2ull}},
        {"unsharp radius 0 raised to 1",
         "VXCoreFilterUnsharpMask",
         {{"UnsharpMaskRadius", 0}, {"UnsharpMaskStrength", 60}},
         1,
         {0x134351e8b1cb4a87ull, 0x8a057ad685f8ca20ull, 0x4a4b5b7423aa93e0ull}},
        {"high pass r2",
         "VXCoreFilterSharpenHighPass",
         {{"SharpenHighPassAmount", 0.25f}},
         1,
         {0x991ee9b3b6f5f01bull, 0x2c92481ebca31f04ull, 0xc7644fbd22ea5554ull}},
        {"high pass r9",
         "VXCoreFilterSharpenHighPass",
         {{"SharpenHighPassAmount", 1}, {"SharpenHighPassRadius", 9}},
         1,
         {0xd18608ffc8836815ull, 0xb63b457a12536548ull, 0x0ede30187cfc858eull}},
        {"progressive",
         "VXCoreFilterSharpenProgressive",
         {{"SharpenProgressiveAmount", 0.6f}, {"SharpenProgressiveDetail", 1.5f}},
         1,
         {0xe4dcb6443bbd500dull, 0x7e65c96b3f695c11ull, 0xac5e4660adbe9d02ull}},
        {"progressive smoothing at 0.25",
         "VXCoreFilterSharpenProgressive",
         {{"SharpenProgressiveAmount", 1},
          {"SharpenProgressiveDetail", 0.4f},
          {"SharpenProgressiveSmoothing", 9}},
         0.25f,
         {0x9b1c10d859238197ull, 0x21b9d2a2bc100978ull, 0x409d6127140ab784ull}},
        {"protection off",
         "VXCoreFilterProtectColors",
         {},
         1,
         {0x2b36be44e1a09d40ull, 0xcb3b0342bf1fcbf8ull, 0x12a09631b4b82d2eull}},
        // What the panes store at their sliders' top (0.64), and the filter's
        // own top (64).
        {"protection at the slider's top",
         "VXCoreFilterProtectColors",
         {{"ProtectColorsProtectDarks", 0.64f},
          {"ProtectColorsProtectLites", 0.64f},
          {"ProtectColorsProtectSkin", 0.64f}},
         1,
         {0xf7b3ccf4acc14b65ull, 0xb3c272262b1b6d89ull, 0x5aff762cbae581cbull}},
        {"protection full",
         "VXCoreFilterProtectColors",
         {{"ProtectColorsProtectDarks", 64},
          {"ProtectColorsProtectLites", 40},
          {"ProtectColorsProtectSkin", 64}},
         1,
         {0x3e9ded4f84a1de48ull, 0xa1fa67315e7c0a9cull, 0xeb3e155f8eab3372ull}},
    };
    return list;
}

class SharpeningBytes : public ::testing::Test {
protected:
    void SetUp() override { mDefaults = VXEffectsGetDefaultRenderOptions(); }
    void TearDown() override { VXEffectsSetDefaultRenderOptions(mDefaults); }
    void use(int32_t threads, int32_t bandRows) {
        VXEffectsRenderOptions o = mDefaults;
        o.threads = threads;
        o.tileHeight = bandRows;
        VXEffectsSetDefaultRenderOptions(o);
    }
    VXEffectsRenderOptions mDefaults;
};

} // namespace

TEST_F(SharpeningBytes, EveryMethodKeepsItsBytesOnAnyWorkersAndBands) {
    const bool record = std::getenv("SCALORA_PRINT_SHARPEN_DIGESTS") != nullptr;
    for (const Case& c : cases()) {
        for (size_t f = 0; f < std::size(kFormats); ++f) {
            SCOPED_TRACE(std::string(c.name) + ", " + kFormats[f].name);
            VXResult err = kVXNoErr;
            use(1, 256);
            const uint64_t one = render(c, kFormats[f], &err);
            ASSERT_EQ(err, kVXNoErr);
            if (record) std::printf("%s %s 0x%016" PRIx64 "ull\n", c.name, kFormats[f].name, one);
            EXPECT_EQ(one, c.expected[f]);
            // Many workers on bands far shorter than the blur's reach at the
            // largest radius: each band still reads the rows it needs.
            use(0, 7);
            EXPECT_EQ(render(c, kFormats[f], &err), one);
            use(2, 64);
            EXPECT_EQ(render(c, kFormats[f], &err), one);
            use(1, 256);
            stng::testing::ForEachKernelPath(
                [&](const char*) { EXPECT_EQ(render(c, kFormats[f], &err), one); });
        }
    }
}

namespace {
// Samples that reach both ends of the range.
std::vector<uint16_t> noise(size_t n, uint32_t seed) {
    std::vector<uint16_t> v(n);
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1664525u + 1013904223u;
        const uint32_t k = seed >> 16;
        v[i] = k % 7 == 0 ? 0 : k % 7 == 1 ? 65535 : uint16_t(k);
    }
    return v;
}
} // namespace

// The row kernels' vector builds against their portable loops: every
// window sum's mean at every radius the vectors take (and one beyond);
// rows across of every plane layout, as narrow as one pixel and narrower
// than the window; the pass down, the detail at gains and thresholds from
// none to far beyond the range, and the progressive detail with and
// without smoothing.
TEST(SharpenRows, VectorBuildsGiveThePortableBytes) {
    for (int32_t r = 1; r <= 17; ++r) {
        SCOPED_TRACE("mean, r " + std::to_string(r));
        std::vector<int32_t> every(size_t(65535) * size_t(2 * r + 1) + 1);
        for (size_t i = 0; i < every.size(); ++i)
            every[i] = int32_t(i);
        stng::testing::ExpectSameOnEveryPath([&] {
            std::vector<int32_t> sums = every;
            std::vector<uint16_t> means(sums.size());
            VXEffectsBoxDownRow(sums.data(), nullptr, nullptr, sums.size(), r, means.data());
            return means;
        });
    }
    const int32_t layouts[][2] = {{1, 1}, {2, 1}, {3, 3}, {4, 3}, {4, 4}};
    for (const auto& layout : layouts)
        for (int32_t w : {1, 2, 3, 5, 16, 17, 37, 301})
            for (int32_t r : {1, 2, 3, 5, 8, 9}) {
                const int32_t planes = layout[0], colour = layout[1];
                SCOPED_TRACE("across, " + std::to_string(planes) + " planes, width " + std::to_string(w) +
                             ", r " + std::to_string(r));
                const std::vector<uint16_t> row = noise(size_t(w) * planes, uint32_t(w * 31 + r));
                stng::testing::ExpectSameOnEveryPath([&] {
                    std::vector<uint16_t> out(row.size());
                    VXEffectsBoxAcrossRow(row.data(), w, planes, colour, r, out.data());
                    return out;
                });
            }
    for (size_t n : {size_t(1), size_t(7), size_t(37), size_t(1000)})
        for (int32_t r : {1, 3, 16}) {
            SCOPED_TRACE("down, n " + std::to_string(n) + ", r " + std::to_string(r));
            // A window of real rows: the sums of rows 0 ... 2r, then row 0
            // leaves and row 2r + 1 comes in.
            std::vector<std::vector<uint16_t>> rows;
            for (int32_t k = 0; k < 2 * r + 2; ++k)
                rows.push_back(noise(n, uint32_t(k * 977 + r)));
            std::vector<int32_t> start(n, 0);
            for (int32_t k = 0; k <= 2 * r; ++k)
                for (size_t i = 0; i < n; ++i)
                    start[i] += rows[size_t(k)][i];
            stng::testing::ExpectSameOnEveryPath([&] {
                std::pair<std::vector<int32_t>, std::vector<uint16_t>> out{start, std::vector<uint16_t>(n)};
                VXEffectsBoxDownRow(out.first.data(), rows.back().data(), rows.front().data(), n, r,
                                    out.second.data());
                return out; // the moved sums and their means
            });
        }
    for (double gain : {0.0, 0.6, 1.5, 5.0, -0.5, 100.0})
        for (double threshold : {0.0, 4.0 * 257, 1e9})
            for (size_t n : {size_t(3), size_t(37), size_t(1001)}) {
                SCOPED_TRACE("detail, gain " + std::to_string(gain) + ", threshold " +
                             std::to_string(threshold));
                const std::vector<uint16_t> s = noise(n, uint32_t(n + 1)), b = noise(n, uint32_t(n + 2));
                stng::testing::ExpectSameOnEveryPath([&] {
                    std::vector<uint16_t> out = s;
                    VXEffectsAddDetailRow(out.data(), b.data(), n, gain, threshold);
                    return out;
                });
            }
    for (double detail : {0.0, 0.4, 1.5, 3.0})
        for (double smoothing : {0.0, 9.0 * 257, 1e9})
            for (size_t n : {size_t(3), size_t(1001)}) {
                SCOPED_TRACE("progressive, detail " + std::to_string(detail) + ", smoothing " +
                             std::to_string(smoothing));
                const std::vector<uint16_t> s = noise(n, uint32_t(n + 3)), f = noise(n, uint32_t(n + 4)),
                                            g = noise(n, uint32_t(n + 5));
                for (double amount : {0.5, 2.0, -1.0}) {
                    stng::testing::ExpectSameOnEveryPath([&] {
                        std::vector<uint16_t> out = s;
                        VXEffectsProgressiveDetailRow(out.data(), f.data(), g.data(), n, detail, amount,
                                                      smoothing);
                        return out;
                    });
                }
            }
}
