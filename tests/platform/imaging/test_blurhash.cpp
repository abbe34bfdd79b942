// Blur hashes: hashes of small images as the format's published algorithm
// gives them (worked out independently of this code), the base-83 digits,
// decoding back to the average colour, and refused input.

#include <gtest/gtest.h>

#include <vector>

#include "vx/imaging/VXBlurHash.h"

namespace {

using Pixels = std::vector<uint8_t>;

// Samples go out row by row as R, G, B bytes with no padding, so pixel (x, y) starts at (y * w +
// x) * 3. The colour functions are plain function pointers, so a lambda passed here must capture
// nothing.
Pixels image(int32_t w, int32_t h, uint8_t (*r)(int, int), uint8_t (*g)(int, int), uint8_t (*b)(int, int)) {
    Pixels p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            p.push_back(r(x, y));
            p.push_back(g(x, y));
            p.push_back(b(x, y));
        }
    return p;
}

TEST(BlurHash, KnownHashes) {
    const Pixels white(4 * 3 * 3, 255);
    // The modulo keeps samples in a byte: the bottom right pixel (4, 3) becomes 240, 300 % 256 =
    // 44 and 444 % 256 = 188.
    const Pixels gradient = image(
        5, 4, [](int x, int) { return uint8_t(x * 60 % 256); },
        [](int, int y) { return uint8_t(y * 100 % 256); },
        [](int x, int y) { return uint8_t(x * y * 37 % 256); });
    const Pixels halves = image(
        8, 6, [](int x, int) { return uint8_t(x < 4 ? 255 : 0); }, [](int, int) { return uint8_t(0); },
        [](int x, int) { return uint8_t(x < 4 ? 0 : 255); });
    struct Row {
        const Pixels* pixels;
        int32_t w, h, cx, cy;
        const char* hash;
    };
    // The first digit carries the component counts as (cx - 1) + (cy - 1) * 9: 4x3 gives 21, the
    // digit L, and 9x9 gives 80, the digit |.
    const Row rows[] = {
        {&white, 4, 3, 1, 1, "00TSUA"},
        {&white, 4, 3, 4, 3, "L~TSUA~qfQ~q~q%MfQ%MfQfQfQfQ"},
        {&gradient, 5, 4, 3, 2, "BnHdX134Jf-4OASP"},
        {&halves, 8, 6, 4, 3, "L~LjfL|T,SST$A$1sRb0fQfQfQfQ"},
        {&gradient, 5, 4, 9, 9,
         "|~HdX1BhN;-9FG-BFG-9N;$eSeWrsqSNskSNsqWrdterfUeofOetfOeofU#rS4Wns8SLsESLs8Wngrg2fOg3fTf_fTg3fO#rS4"
         "Wns8SLsESLs8WndterfUeofOetfOeofU$eSeWrsqSNskSNsqWr~VBhN;-9FG-BFG-9N;"},
    };
    for (const Row& r : rows) {
        std::string hash;
        ASSERT_EQ(VXBlurHash::encode(r.pixels->data(), r.w, r.h, 0, r.cx, r.cy, &hash), kVXNoErr);
        EXPECT_EQ(hash, r.hash) << r.cx << "x" << r.cy;
        // One digit for the counts, one for the largest AC value, four for the average colour and
        // two for each other component: 4x3 makes 4 + 24 = 28 characters.
        EXPECT_EQ(hash.size(), size_t(4 + 2 * r.cx * r.cy));
        int32_t cx = 0, cy = 0;
        ASSERT_TRUE(VXBlurHash::componentCounts(hash, &cx, &cy));
        EXPECT_EQ(cx, r.cx);
        EXPECT_EQ(cy, r.cy);
    }
}

TEST(BlurHash, RowBytesAndBase83) {
    // A padded row gives the hash of the packed pixels.
    const Pixels packed(4 * 3 * 3, 255);
    // Three rows of 20 bytes: 12 bytes of pixels, then 8 of padding. The stride of 20 is passed
    // below, where the packed image passes 0 for rows that follow each other directly.
    Pixels padded(3 * 20, 255);
    std::string a, b;
    ASSERT_EQ(VXBlurHash::encode(packed.data(), 4, 3, 0, 4, 3, &a), kVXNoErr);
    ASSERT_EQ(VXBlurHash::encode(padded.data(), 4, 3, 20, 4, 3, &b), kVXNoErr);
    EXPECT_EQ(a, b);
    // The most significant digit comes first: 16777215 = 29 * 83^3 + 28 * 83^2 + 30 * 83 + 10, and
    // digits 29, 28, 30 and 10 are T, S, U and A.
    EXPECT_EQ(VXBlurHash::encode83(0xFFFFFF, 4), "TSUA");
    EXPECT_EQ(VXBlurHash::encode83(82, 1), "~");
    uint32_t v = 0;
    ASSERT_TRUE(VXBlurHash::decode83("TSUA", 0, 4, &v));
    EXPECT_EQ(v, 0xFFFFFFu);
    // A quote is no base-83 digit, and the next call asks for four digits where the text has two;
    // both must fail rather than give a partial number.
    EXPECT_FALSE(VXBlurHash::decode83("T\"UA", 0, 4, &v));
    EXPECT_FALSE(VXBlurHash::decode83("TS", 0, 4, &v));
}

TEST(BlurHash, DecodeGivesTheAverageColour) {
    // One component: every pixel is the DC colour.
    std::vector<uint8_t> rgb;
    ASSERT_EQ(VXBlurHash::decode("00TSUA", 3, 2, 1.0, &rgb), kVXNoErr);
    EXPECT_EQ(rgb, std::vector<uint8_t>(3 * 2 * 3, 255));
    // A round trip keeps the mean colour of a two-coloured image close.
    const Pixels halves = image(
        8, 6, [](int x, int) { return uint8_t(x < 4 ? 200 : 40); }, [](int, int) { return uint8_t(90); },
        [](int, int) { return uint8_t(10); });
    std::string hash;
    ASSERT_EQ(VXBlurHash::encode(halves.data(), 8, 6, 0, 4, 3, &hash), kVXNoErr);
    ASSERT_EQ(VXBlurHash::decode(hash, 8, 6, 1.0, &rgb), kVXNoErr);
    // Index 0 is the red of the top left pixel and 7 * 3 that of the last pixel in the same row of
    // eight.
    EXPECT_GT(rgb[0], rgb[7 * 3]); // left stays redder than right
    // The average colour is the hash's DC digits: a constant channel keeps
    // its value exactly.
    uint32_t dc = 0;
    // The average colour sits in characters 2 to 5 as one number, red in bits 16 to 23, green in 8
    // to 15 and blue in 0 to 7.
    ASSERT_TRUE(VXBlurHash::decode83(hash, 2, 4, &dc));
    EXPECT_EQ((dc >> 8) & 255, 90u);
    EXPECT_EQ(dc & 255, 10u);
    VXImageRef out = nullptr;
    ASSERT_EQ(VXImageCreateFromBlurHash(hash, 160, 120, 1.0, &out), kVXNoErr);
    EXPECT_EQ(VXImageGetWidth(out), 160);
    EXPECT_EQ(VXImageGetHeight(out), 120);
    std::string again;
    EXPECT_EQ(VXImageCreateBlurHash(out, 4, 3, &again), kVXNoErr);
    // The length depends on the component counts alone, so 4x3 gives 28 characters again although
    // the image is now 160x120.
    EXPECT_EQ(again.size(), hash.size());
    VXImageRelease(out);
}

TEST(BlurHash, ImagesOfOtherDepthsAndGrey) {
    VXImageRef grey = nullptr;
    ASSERT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, 4, 3}, 16, 1, kVXColorSpaceGray, 0, kVXImageInterleaved, &grey),
        kVXNoErr);
    ASSERT_EQ(VXImageFill(grey, 255), kVXNoErr);
    std::string hash;
    // A full grey plane must count as red, green and blue alike and be brought down from 16 bits,
    // which makes it the same white as an 8-bit RGB image.
    ASSERT_EQ(VXImageCreateBlurHash(grey, 1, 1, &hash), kVXNoErr);
    EXPECT_EQ(hash, "00TSUA");
    VXImageRelease(grey);
}

TEST(BlurHash, PixelsOfAnotherProfileAreSeenInSRGB) {
    // A mid grey in a wide-gamut profile: the same numbers, but after the
    // conversion to sRGB the hash's average colour is what sRGB shows.
    VXImageRef image = nullptr;
    ASSERT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, 4, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
        kVXNoErr);
    std::vector<uint8_t> px(4 * 4 * 3);
    for (size_t i = 0; i < px.size(); i += 3) {
        px[i] = 200;
        px[i + 1] = 40;
        px[i + 2] = 40;
    }
    ASSERT_EQ(VXImageWrite2(image, VXRect{0, 0, 4, 4}, 0, 2, px.data(), 0, 0), kVXNoErr);
    VXColorProfileRef srgb = nullptr, wide = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb), kVXNoErr);
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &wide), kVXNoErr);
    std::string plain, asSRGB, asWide;
    ASSERT_EQ(VXImageCreateBlurHash(image, 1, 1, &plain), kVXNoErr);
    ASSERT_EQ(VXImageCreateBlurHash(image, srgb, 1, 1, &asSRGB), kVXNoErr);
    ASSERT_EQ(VXImageCreateBlurHash(image, wide, 1, 1, &asWide), kVXNoErr);
    // Without a profile the pixels are taken as sRGB, so naming sRGB must change nothing, while
    // the wide profile must alter the average.
    EXPECT_EQ(plain, asSRGB);
    EXPECT_NE(plain, asWide);
    uint32_t dc = 0;
    ASSERT_TRUE(VXBlurHash::decode83(asWide, 2, 4, &dc));
    EXPECT_GT((dc >> 16) & 255, 200u); // a wide-gamut red is a stronger red in sRGB
    // The caller's image is left as it was.
    std::vector<uint8_t> after(px.size());
    ASSERT_EQ(VXImageRead2(image, VXRect{0, 0, 4, 4}, 0, 2, after.data(), 0, 0), kVXNoErr);
    EXPECT_EQ(after, px);
    VXColorProfileRelease(srgb);
    VXColorProfileRelease(wide);
    VXImageRelease(image);
}

TEST(BlurHash, BadInputIsRefused) {
    const Pixels px(12, 0);
    std::string hash;
    struct Row {
        int32_t w, h, cx, cy;
    };
    // In turn: no horizontal component, ten vertical ones where nine is the most, no width, and a
    // negative height.
    for (const Row& r : {Row{2, 2, 0, 1}, Row{2, 2, 1, 10}, Row{0, 2, 1, 1}, Row{2, -1, 1, 1}})
        EXPECT_EQ(VXBlurHash::encode(px.data(), r.w, r.h, 0, r.cx, r.cy, &hash), kVXErrInternal);
    EXPECT_EQ(VXBlurHash::encode(nullptr, 2, 2, 0, 1, 1, &hash), kVXErrInternal);
    std::vector<uint8_t> rgb;
    // In turn: empty, one character short, one too many, a quote as the counts digit, and a hash
    // whose L promises 4x3 components, thus 28 characters, but which stops after 10.
    for (const char* bad : {"", "00TSU", "00TSUAx", "0\"TSUA", "L~TSUA~qfQ"})
        EXPECT_EQ(VXBlurHash::decode(bad, 4, 4, 1.0, &rgb), kVXErrInternal) << bad;
    EXPECT_EQ(VXBlurHash::decode("00TSUA", 0, 4, 1.0, &rgb), kVXErrInternal);
    EXPECT_EQ(VXBlurHash::decode("00TSUA", 5000, 4, 1.0, &rgb), kVXErrInternal);
    VXImageRef none = nullptr;
    // The image call must pass on the decoder's refusal and leave the caller's handle null.
    EXPECT_EQ(VXImageCreateFromBlurHash("zz", 4, 4, 1.0, &none), kVXErrInternal);
    EXPECT_EQ(none, nullptr);
}

} // namespace
