// Colour formats, the clamp and YUV arithmetic, translator selection and the
// translators from the None, Gray, YUV and direct RGB formats.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "stng_core/colorformat.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/palette.h"

namespace stng {
namespace {

// An interleaved image of n channels over a buffer the test owns, with one
// guard pixel row before and after so stray writes show up.
template <typename T> struct TranslatorImage {
    // The guard value fills the whole buffer, not just the guard rows, so a destination starts
    // with a known pattern in every pixel. The view begins at row 1 and ends at height + 1 in a
    // store of height + 2 rows, which keeps the first and last memory rows outside any in-range
    // copy. There is no padding at the sides: a write past the right edge lands at the start of
    // the next row.
    TranslatorImage(uint16_t channels, int16_t bits, int32_t width, int32_t height, T guard = T(0x5A))
        : n(channels), w(width), h(height),
          data(size_t(channels) * size_t(width) * size_t(height + 2), guard),
          store(channels, bits, size_t(width) * size_t(height + 2), data.data()),
          view(Rect{1, 0, height + 1, width}, &store, ptrdiff_t(width) * channels * ptrdiff_t(sizeof(T)),
               height + 2, false) {}

    // The y + 1 steps over the leading guard row, so (0, 0) is the first pixel of the view. With n
    // = 3 and w = 4, at(2, 1, 1) is element (2 * 4 + 2) * 3 + 1 = 31. Nothing is range-checked; y
    // = -1 or y = h would reach a guard row.
    T& at(int32_t x, int32_t y, int32_t k) { return data[(size_t(y + 1) * w + x) * n + k]; }
    T* guardBefore() { return data.data(); }
    T* guardAfter() { return data.data() + size_t(n) * w * (h + 1); }
    // The argument must be the value given to the constructor, or intact rows are reported as
    // changed. Images built with another guard, such as 0x33, have to pass it here too.
    bool guardsIntact(T guard = T(0x5A)) {
        const size_t row = size_t(n) * w;
        return std::all_of(guardBefore(), guardBefore() + row, [&](T v) { return v == guard; }) &&
               std::all_of(guardAfter(), guardAfter() + row, [&](T v) { return v == guard; });
    }

    uint16_t n;
    // Size of the visible image, without the two guard rows that data and store also hold.
    int32_t w, h;
    // Must stay declared before store and view: members are initialised in declaration order,
    // store borrows data.data() and view points at store. For the same reason data must not be
    // resized after construction, since store would keep the old address.
    std::vector<T> data;
    ChunkyImageStore store;
    ImageView view;
};

// Runs the translator the factory selects for the pair.
int32_t Translate(int32_t from, int32_t to, const ImageView& s, const ImageView& d) {
    // A null pointer from the factory becomes -1, so a test expecting status 0 fails instead of
    // crashing. The status is kept in a local because the translator may be gone once
    // ReleaseCopier has run.
    ColorTranslator* t = CreateColorTranslator(from, to);
    if (!t) return -1;
    const int32_t status = t->Copy(s, d);
    ReleaseCopier(t);
    return status;
}

// ---------------------------------------------------------------------------
// Format names
// ---------------------------------------------------------------------------

TEST(ColorFormatTest, NamesFitTheDiagnosticBuffer) {
    // The table takes codes from both ends of the named range, 0 and 27, and then steps outside it
    // on either side. Code 28 is the first without a name, and negative or far too large codes
    // must give the same fallback text instead of indexing past a table.
    const struct {
        int32_t code;
        const char* name;
    } rows[] = {
        {0, "ColorNone_8"},
        {1, "ColorNone_8bias128"},
        {10, "ColorYUVequal_8"},
        {14, "ColorRGB_Index_Dither"},
        {17, "ColorRGB_8"},
        {24, "ColorNone_16bias32768"},
        {27, "ColorLab_16"},
        {28, "UNKNOWN COLOR FORMAT!!!"},
        {-1, "UNKNOWN COLOR FORMAT!!!"},
        {1000, "UNKNOWN COLOR FORMAT!!!"},
    };
    for (const auto& row : rows) {
        // The buffer is eight bytes longer than the documented size and prefilled with '#', so a
        // name or terminator written one byte too far replaces the marker at index
        // kColorFormatNameSize and stays inside this array.
        char buffer[kColorFormatNameSize + 8];
        std::memset(buffer, '#', sizeof buffer);
        ColorFormatName(row.code, buffer);
        EXPECT_STREQ(buffer, row.name) << row.code;
        EXPECT_EQ(buffer[kColorFormatNameSize], '#') << "wrote past the documented buffer size";
    }
    // The comparison is strict because the terminating zero also has to fit in
    // kColorFormatNameSize bytes.
    for (int32_t code = 0; code < kColorFormatCount; ++code)
        EXPECT_LT(std::strlen(ColorFormatNameString(code)), kColorFormatNameSize);
}

// ---------------------------------------------------------------------------
// Clamps
// ---------------------------------------------------------------------------

TEST(ColorClampTest, Clamp9And17HonourHeadRoomAndWrapBeyond) {
    // The expected values follow from the input modulo 512: 0 to 255 pass, 256 to 383 give 255,
    // and 384 to 511 give 0. So small overshoots and small negatives saturate correctly, but
    // larger ones wrap: -129 is 383 modulo 512 and gives 255, and 767 is 255 and passes unchanged.
    const struct {
        int32_t in, out;
    } clamp9[] = {{0, 0},   {1, 1},   {255, 255}, {256, 255}, {300, 255}, {383, 255},  {384, 0}, {400, 0},
                  {511, 0}, {512, 0}, {767, 255}, {-1, 0},    {-128, 0},  {-129, 255}, {-5, 0},  {-256, 255}};
    for (const auto& c : clamp9)
        EXPECT_EQ(Clamp9(c.in), c.out) << c.in;

    // Same scheme as Clamp9 with a period of 0x20000: the upper half splits at 0x18000, below
    // which the result is 65535 and from which it is 0. For example -32769 wraps to 0x17FFF and
    // gives 65535, while -32768 wraps to 0x18000 and gives 0.
    const struct {
        int32_t in, out;
    } clamp17[] = {{0, 0},          {65535, 65535}, {65536, 65535},  {70000, 65535}, {0x17FFF, 65535},
                   {0x18000, 0},    {0x1FFFF, 0},   {-1, 0},         {-5, 0},        {-32768, 0},
                   {-32769, 65535}, {0x20000, 0},   {0x20000 + 5, 5}};
    for (const auto& c : clamp17)
        EXPECT_EQ(Clamp17(c.in), c.out) << c.in;
}

TEST(ColorClampTest, SignedClampsSaturateAtTheSymmetricRange) {
    // Here the period is 1024 and the upper half stands for negative numbers. 256 to 511 give 255,
    // 512 to 768 give -255, and from 769 the value is the input minus 1024, so 1023 is -1. The
    // result never reaches -256, which keeps the range symmetric around zero.
    const struct {
        int32_t in, out;
    } signed9[] = {{0, 0},       {255, 255},   {256, 255},   {300, 255},   {511, 255},
                   {512, -255},  {768, -255},  {769, -255},  {1023, -1},   {-1, -1},
                   {-255, -255}, {-256, -255}, {-300, -255}, {-512, -255}, {1024, 0}};
    for (const auto& c : signed9)
        EXPECT_EQ(ClampSigned9(c.in), c.out) << c.in;

    // The period is 0x40000. 0x1FFFF is the last input read as too large, 0x20000 the first read
    // as too small, and 0x30001 is exactly -65535, the first negative that needs no saturation.
    const struct {
        int32_t in, out;
    } signed17[] = {{0, 0},
                    {65535, 65535},
                    {65536, 65535},
                    {0x1FFFF, 65535},
                    {0x20000, -65535},
                    {0x30000, -65535},
                    {0x30001, -65535},
                    {-1, -1},
                    {-65535, -65535},
                    {-65536, -65535},
                    {-70000, -65535},
                    {70000, 65535},
                    {0x3FFFF, -1}};
    for (const auto& c : signed17)
        EXPECT_EQ(ClampSigned17(c.in), c.out) << c.in;
}

// ---------------------------------------------------------------------------
// The equal-weight YUV arithmetic
// ---------------------------------------------------------------------------

TEST(EqualYUVTest, KnownColoursAndChromaExpansion) {
    // Luma is (R + 2G + B) / 4 rounded to nearest, and the chroma values are G - R and G - B,
    // halved and centred on 128. Pure red gives 255 / 4 = 63.75, stored as 64; U is (256 - 255) /
    // 2 = 0 after truncation, and V stays at 128 because G equals B.
    EXPECT_EQ(RGBToEqualYUV8(255, 255, 255), (YUVValue{255, 128, 128}));
    EXPECT_EQ(RGBToEqualYUV8(255, 0, 0), (YUVValue{64, 0, 128}));
    EXPECT_EQ(RGBToEqualYUV8(0, 255, 0), (YUVValue{128, 255, 255}));
    EXPECT_EQ(RGBToEqualYUV8(0, 0, 255), (YUVValue{64, 128, 0}));
    EXPECT_EQ(RGBToEqualYUV16(65535, 0, 0), (YUVValue{16384, 0, 32768}));

    // Halving dropped the lowest bit of the difference, so the expansion has to supply one. Each
    // result is 2c - 256 or one more: 191 gives 126 with nothing added, 192 gives 128 + 1 = 129.
    // Code 0 gives -255 and not -256, since no 8-bit difference is that low.
    const struct {
        int32_t c, d;
    } expand8[] = {{0, -255}, {1, -254}, {64, -127}, {127, -1}, {128, 0}, {191, 126}, {192, 129}, {255, 255}};
    for (const auto& e : expand8)
        EXPECT_EQ(ExpandChroma8(e.c), e.d) << e.c;
    // At 16 bits the centre is 32768, and both ends must reach the full difference: 65535 doubles
    // to 65534 and gains the extra one.
    EXPECT_EQ(ExpandChroma16(0), -65535);
    EXPECT_EQ(ExpandChroma16(32768), 0);
    EXPECT_EQ(ExpandChroma16(65535), 65535);

    // The inverse recovers G as Y + (U + V) / 4 from the expanded differences, then R = G - U and
    // B = G - V. For (64, 0, 128) U expands to -255 and V to 0, so G is 64 - 63.75, taken as 0,
    // and R is 255. Neutral chroma leaves all three channels equal to Y.
    EXPECT_EQ(EqualYUV8ToRGB(255, 128, 128), (RGBValue{255, 255, 255}));
    EXPECT_EQ(EqualYUV8ToRGB(0, 128, 128), (RGBValue{0, 0, 0}));
    EXPECT_EQ(EqualYUV8ToRGB(64, 0, 128), (RGBValue{255, 0, 0}));
    // Out-of-range combinations wrap before they saturate: red = 0 - 255.
    EXPECT_EQ(EqualYUV8ToRGB(0, 255, 0), (RGBValue{255, 0, 255}));
    EXPECT_EQ(EqualYUV16ToRGB16(65535, 32768, 32768), (RGBValue{65535, 65535, 65535}));
}

TEST(EqualYUVTest, FullDifferencesInvertExactly) {
    // Every 8-bit colour; the 16-bit form over a dense lattice that includes
    // both ends of every channel.
    for (int32_t r = 0; r < 256; ++r)
        for (int32_t g = 0; g < 256; ++g)
            for (int32_t b = 0; b < 256; ++b) {
                // These forms keep the whole signed differences, so the only loss is the rounding
                // of Y. That is less than one level, and U and V settle which green was meant, so
                // equality is required here and not a tolerance.
                const YUVValue c = RGBToEqualYUV(r, g, b);
                ASSERT_EQ(EqualYUVToRGB8(c.y, c.u, c.v), (RGBValue{r, g, b}));
            }
    // The steps 257, 255 and 4369 all divide 65535, which is why each loop lands exactly on the
    // top value. They give 256 * 258 * 16 colours, about a million, with a different spacing in
    // each channel.
    for (int32_t r = 0; r < 65536; r += 257)
        for (int32_t g = 0; g < 65536; g += 255)
            for (int32_t b = 0; b < 65536; b += 4369) {
                const YUVValue c = RGBToEqualYUV(r, g, b);
                ASSERT_EQ(EqualYUVToRGB16(c.y, c.u, c.v), (RGBValue{r, g, b}));
            }
}

// ---------------------------------------------------------------------------
// Selection
// ---------------------------------------------------------------------------

TEST(ColorTranslatorSelectionTest, PairsSelectTheTranslatorOfTheirClass) {
    // (pair asked for) → (formats the class is named for), made per request?
    const struct {
        // The recorded formats identify the class that was picked, not the pair asked for: one
        // class serves many pairs, so 7 to 7 and 18 to 18 both report 0 to 0. In this table the
        // rows going to format 13 are the ones made per request.
        int32_t from, to, recordedFrom, recordedTo;
        bool perRequest;
    } rows[] = {
        {0, 0, 0, 0, false},     {7, 7, 0, 0, false},     {18, 18, 0, 0, false},   {20, 20, 0, 0, false},
        {10, 10, 0, 0, false},   {1, 1, 0, 0, false},     {0, 2, 0, 2, false},     {18, 2, 0, 2, false},
        {0, 8, 0, 4, false},     {7, 9, 0, 5, false},     {10, 2, 0, 5, false},    {1, 2, 1, 2, false},
        {2, 7, 2, 0, false},     {2, 1, 2, 1, false},     {2, 2, 5, 5, false},     {3, 2, 5, 5, false},
        {3, 0, 3, 0, false},     {8, 8, 5, 5, false},     {9, 9, 5, 5, false},     {25, 25, 5, 5, false},
        {27, 27, 5, 5, false},   {19, 19, 5, 5, false},   {12, 12, 5, 5, false},   {15, 15, 5, 5, false},
        {22, 22, 5, 5, false},   {5, 6, 5, 6, false},     {6, 5, 6, 5, false},     {6, 6, 6, 6, false},
        {23, 23, 6, 6, false},   {26, 26, 6, 6, false},   {24, 6, 24, 6, false},   {6, 24, 6, 24, false},
        {2, 8, 2, 8, false},     {2, 17, 2, 17, false},   {6, 21, 6, 21, false},   {5, 21, 9, 21, false},
        {7, 17, 7, 17, false},   {0, 15, 7, 15, false},   {8, 7, 8, 7, false},     {9, 8, 9, 8, false},
        {10, 17, 10, 17, false}, {10, 15, 10, 15, false}, {10, 9, 10, 9, false},   {22, 21, 22, 21, false},
        {23, 21, 23, 21, false}, {17, 10, 17, 10, false}, {17, 11, 17, 11, false}, {17, 17, 17, 17, false},
        {17, 15, 17, 15, false}, {17, 8, 17, 8, false},   {15, 10, 15, 10, false}, {16, 10, 15, 10, false},
        {16, 17, 15, 17, false}, {21, 21, 21, 21, false}, {21, 22, 21, 22, false}, {21, 23, 21, 23, false},
        {0, 13, 7, 13, true},    {7, 13, 7, 13, true},    {2, 13, 2, 13, true},    {8, 13, 8, 13, true},
        {9, 13, 9, 13, true},    {10, 13, 10, 13, true},  {17, 13, 17, 13, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " -> " + std::to_string(row.to));
        ColorTranslator* t = CreateColorTranslator(row.from, row.to);
        // This has to be an assertion that stops the test, because the lines below call methods on
        // t.
        ASSERT_FALSE(IsNullTranslator(t));
        EXPECT_EQ(t->SourceFormat(), row.recordedFrom);
        EXPECT_EQ(t->DestinationFormat(), row.recordedTo);
        EXPECT_EQ(t->IsDeletable(), row.perRequest);
        // The second translator is requested while the first is still held. If t were released
        // first, a fresh object could be given the same address and a per-request translator would
        // look shared.
        ColorTranslator* again = CreateColorTranslator(row.from, row.to);
        // Shared instances are one per class; per-request ones are fresh.
        EXPECT_EQ(again == t, !row.perRequest);
        // For a shared class both calls receive the same pointer, so releasing it twice has to
        // leave it usable for the rows that follow.
        ReleaseCopier(again);
        ReleaseCopier(t);
    }
}

TEST(ColorTranslatorSelectionTest, EveryPairTheJobAsksForIsMade) {
    // Working formats of the client formats, both directions, the identity
    // copies and the extra planes of 8, 9, 12, 16 and 17 bits.
    const int32_t pairs[][2] = {{17, 10}, {10, 17}, {15, 10}, {10, 15}, {16, 10}, {21, 22}, {22, 21},
                                {7, 7},   {8, 8},   {9, 9},   {18, 18}, {20, 20}, {25, 25}, {27, 27},
                                {0, 0},   {2, 2},   {4, 4},   {5, 5},   {6, 6}};
    // Only the selection is checked here, not the conversion. A missing pair is reported with its
    // codes and the loop goes on, so one run lists every gap.
    for (const auto& p : pairs) {
        ColorTranslator* t = CreateColorTranslator(p[0], p[1]);
        EXPECT_FALSE(IsNullTranslator(t)) << p[0] << " -> " << p[1];
        ReleaseCopier(t);
    }
}

TEST(ColorTranslatorSelectionTest, PairsWithoutATranslatorSelectNone) {
    // A request for the same format on both sides is not served automatically: 2 to 2 and 15 to 15
    // select a copy, but 3 to 3 and 16 to 16 select nothing. Codes outside the known range, 28 and
    // -1, must be refused on either side.
    const int32_t pairs[][2] = {
        {20, 17},
        {28, 0},
        {0, 28},
        {-1, 0},
        {0, -1},
        {3, 3},
        {16, 16},
        {15, 16},
        {9, 21},
        // no conversion between the ink and light models
        {18, 17},
        {17, 18},
    };
    for (const auto& p : pairs)
        EXPECT_TRUE(IsNullTranslator(CreateColorTranslator(p[0], p[1]))) << p[0] << " -> " << p[1];
}

// ---------------------------------------------------------------------------
// Round trips through the working formats
// ---------------------------------------------------------------------------

TEST(RGBWorkingFormatTest, EightBitRoundTripIsWithinOneForEveryColour) {
    // All 2^24 colours, one blue value per 256 × 256 image.
    TranslatorImage<uint8_t> rgb(3, 8, 256, 256), yuv(3, 8, 256, 256), back(3, 8, 256, 256);
    // Counts the colours that return unchanged in all three channels. The bound at the end, 2^21,
    // is an eighth of the 2^24 colours, so it leaves a factor of two below the expected quarter.
    int64_t exact = 0;
    for (int32_t b = 0; b < 256; ++b) {
        // Red follows the column and green the row, so one image holds every red and green pair
        // for the current blue. The three buffers are reused for all 256 passes.
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                rgb.at(x, y, 0) = uint8_t(x);
                rgb.at(x, y, 1) = uint8_t(y);
                rgb.at(x, y, 2) = uint8_t(b);
            }
        ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, yuv.view), 0);
        ASSERT_EQ(Translate(ColorYUVequal_8, ColorRGB_8, yuv.view, back.view), 0);
        for (int32_t y = 0; y < 256; ++y)
            for (int32_t x = 0; x < 256; ++x) {
                // A colour counts as exact only if no channel moved, so the flag is collected over
                // the three channels and then added as 0 or 1.
                bool same = true;
                for (int32_t k = 0; k < 3; ++k) {
                    const int32_t d = int32_t(back.at(x, y, k)) - rgb.at(x, y, k);
                    ASSERT_LE(std::abs(d), 1) << "rgb " << x << "," << y << "," << b << " channel " << k;
                    same = same && d == 0;
                }
                exact += same;
                // Greys have no chroma to lose.
                if (x == y && y == b) {
                    // For a grey, G - R and G - B are 0, which is stored as 128 and expands back
                    // to 0, and Y is 4g / 4 = g. A grey that shifts would therefore mean an error
                    // in the rounding or in the centre value.
                    ASSERT_TRUE(same) << "grey " << x;
                }
            }
    }
    // The lost chroma bit is guessed right for about a quarter of all colours.
    EXPECT_GT(exact, int64_t(1) << 21);
    // The guard rows are never refilled between passes, so this single check at the end covers the
    // writes of all 256 passes.
    EXPECT_TRUE(rgb.guardsIntact() && yuv.guardsIntact() && back.guardsIntact());
}

TEST(RGBWorkingFormatTest, SixteenBitRoundTrips) {
    // Every combination of the channel ends and middles, then random colours.
    std::vector<uint16_t> r, g, b;
    // The 14 values sit on and next to the points where rounding or the chroma centre can change
    // the result: the ends, the quarters and the middle. Combined over three channels they give
    // 14^3 = 2744 colours.
    const uint16_t edges[] = {0,     1,     2,     255,   256,   16383, 16384,
                              32767, 32768, 32769, 49151, 49152, 65534, 65535};
    for (uint16_t er : edges)
        for (uint16_t eg : edges)
            for (uint16_t eb : edges)
                r.push_back(er), g.push_back(eg), b.push_back(eb);
    // The fixed seed repeats the same colours on each run with the same library, so a failing
    // pixel can be found again.
    std::mt19937 rng(20260101);
    std::uniform_int_distribution<int32_t> any(0, 65535);
    // The three lists must end with exactly 512 * 512 entries, because the fill below maps entry i
    // to column i % w and row i / w of a 512 by 512 image. After the 2744 edge colours this draws
    // 259400 random ones.
    while (r.size() < 512 * 512)
        r.push_back(uint16_t(any(rng))), g.push_back(uint16_t(any(rng))), b.push_back(uint16_t(any(rng)));

    const int32_t w = 512, h = 512;
    TranslatorImage<uint16_t> rgb(3, 16, w, h), yuv16(3, 16, w, h), back(3, 16, w, h), back17(3, 16, w, h);
    // Whole 16-bit differences run from -65535 to 65535, which does not fit in 16 bits, so this
    // format needs four-byte signed samples.
    TranslatorImage<int32_t> yuv17(3, -17, w, h);
    for (size_t i = 0; i < r.size(); ++i) {
        rgb.at(int32_t(i % w), int32_t(i / w), 0) = r[i];
        rgb.at(int32_t(i % w), int32_t(i / w), 1) = g[i];
        rgb.at(int32_t(i % w), int32_t(i / w), 2) = b[i];
    }
    ASSERT_EQ(Translate(ColorRGB_16, ColorYUVequal_16, rgb.view, yuv16.view), 0);
    ASSERT_EQ(Translate(ColorYUVequal_16, ColorRGB_16, yuv16.view, back.view), 0);
    ASSERT_EQ(Translate(ColorRGB_16, ColorYUVequal_17, rgb.view, yuv17.view), 0);
    ASSERT_EQ(Translate(ColorYUVequal_17, ColorRGB_16, yuv17.view, back17.view), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t k = 0; k < 3; ++k) {
                // Halved chroma: within 1. Whole chroma: exact.
                ASSERT_LE(std::abs(int32_t(back.at(x, y, k)) - rgb.at(x, y, k)), 1)
                    << x << "," << y << " ch " << k;
                // Equality is possible here because the 17-bit format stores U and V unhalved, so
                // the way back has no bit to guess.
                ASSERT_EQ(back17.at(x, y, k), rgb.at(x, y, k)) << x << "," << y << " ch " << k;
            }
    EXPECT_TRUE(rgb.guardsIntact() && yuv16.guardsIntact() && back.guardsIntact() && back17.guardsIntact());
}

TEST(RGBWorkingFormatTest, ColoursAsStoredInTheWorkingFormats) {
    // The last row shows the formulas without saturation: for (10, 20, 30) Y is (10 + 40 + 30) / 4
    // = 20, U is 128 + 10 / 2 = 133 and V is 128 - 10 / 2 = 123.
    const struct {
        uint8_t r, g, b, y, u, v;
    } rows[] = {{255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128},  {255, 0, 0, 64, 0, 128},
                {0, 255, 0, 128, 255, 255},     {0, 0, 255, 64, 128, 0}, {10, 20, 30, 20, 133, 123}};
    TranslatorImage<uint8_t> rgb(3, 8, 6, 1), yuv(3, 8, 6, 1);
    TranslatorImage<int16_t> yuv9(3, -9, 6, 1);
    for (int32_t i = 0; i < 6; ++i)
        rgb.at(i, 0, 0) = rows[i].r, rgb.at(i, 0, 1) = rows[i].g, rgb.at(i, 0, 2) = rows[i].b;
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, yuv.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_9, rgb.view, yuv9.view), 0);
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(yuv.at(i, 0, 0), rows[i].y) << i;
        EXPECT_EQ(yuv.at(i, 0, 1), rows[i].u) << i;
        EXPECT_EQ(yuv.at(i, 0, 2), rows[i].v) << i;
        // The 9-bit signed format has the same luma but stores the chroma as plain differences
        // without the offset of 128. For (10, 20, 30) that is U = 10 and V = -10.
        EXPECT_EQ(yuv9.at(i, 0, 0), rows[i].y) << i;
        EXPECT_EQ(yuv9.at(i, 0, 1), rows[i].g - rows[i].r) << i;
        EXPECT_EQ(yuv9.at(i, 0, 2), rows[i].g - rows[i].b) << i;
    }
}

TEST(RGBWorkingFormatTest, ComponentMapPicksTheChannels) {
    // A blue-green-red client pixel with a skipped fourth byte, read through
    // a view whose samples map to components 2, 1, 0.
    std::vector<uint8_t> bgrx = {0, 0, 255, 9, 255, 0, 0, 9}; // red, then blue
    ChunkyImageStore store(4, 8, 2, bgrx.data());
    const uint16_t map[] = {2, 1, 0};
    // The store has four components per pixel but the view offers three samples, so the translator
    // sees an RGB image. Its sample 0 is byte 2 of the pixel, sample 1 is byte 1 and sample 2 is
    // byte 0; the fourth byte cannot be reached through this view.
    const ImageView view(Rect{0, 0, 1, 2}, &store, 8, 1, 3, map, false);
    TranslatorImage<uint8_t> yuv(3, 8, 2, 1);
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, view, yuv.view), 0);
    EXPECT_EQ(yuv.at(0, 0, 0), 64);
    EXPECT_EQ(yuv.at(0, 0, 1), 0); // red: U = G - R halved
    EXPECT_EQ(yuv.at(1, 0, 2), 0); // blue: V = G - B halved
    // The same mapped view now serves as destination, so red has to land in byte 2 again. The two
    // 9s in the comparison below show that the unmapped byte is left alone, which a writer that
    // stores whole four-byte pixels would not do.
    ASSERT_EQ(Translate(ColorYUVequal_8, ColorRGB_8, yuv.view, view), 0);
    EXPECT_EQ(bgrx, (std::vector<uint8_t>{0, 0, 255, 9, 255, 0, 0, 9}));
}

// ---------------------------------------------------------------------------
// Grey and RGB
// ---------------------------------------------------------------------------

TEST(GrayTranslatorTest, GreyThroughRGBComesBackUnchanged) {
    TranslatorImage<uint8_t> gray(1, 8, 256, 1), rgb(3, 8, 256, 1), back(1, 8, 256, 1);
    for (int32_t i = 0; i < 256; ++i)
        gray.at(i, 0, 0) = uint8_t(i);
    ASSERT_EQ(Translate(ColorGray_8, ColorRGB_8, gray.view, rgb.view), 0);
    // With three equal channels the weighted sum is (i + 2i + i) / 4 = i, so no grey level may
    // move, not even by rounding.
    ASSERT_EQ(Translate(ColorRGB_8, ColorGray_8, rgb.view, back.view), 0);
    for (int32_t i = 0; i < 256; ++i) {
        EXPECT_EQ(rgb.at(i, 0, 0), i);
        EXPECT_EQ(rgb.at(i, 0, 1), i);
        EXPECT_EQ(rgb.at(i, 0, 2), i);
        EXPECT_EQ(back.at(i, 0, 0), i);
    }
    // 16-bit samples widen into all three 16-bit channels.
    TranslatorImage<uint16_t> g16(1, 16, 3, 1), rgb16(3, 16, 3, 1);
    g16.at(0, 0, 0) = 0, g16.at(1, 0, 0) = 32768, g16.at(2, 0, 0) = 65535;
    ASSERT_EQ(Translate(ColorNone_16, ColorRGB_16, g16.view, rgb16.view), 0);
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(rgb16.at(i, 0, k), g16.at(i, 0, 0));
}

TEST(GrayTranslatorTest, GreyLevelsOfColoursAndWidths) {
    // RGB → grey at 8, 12 and 16 bits, and ColorYUVequal_8 → grey from Y.
    const struct {
        // The wider greys are derived from the rounded 8-bit grey, not from the sum before
        // rounding. For (10, 20, 30) the 8-bit grey is 20, the 16-bit value is 20 * 257 = 5140 and
        // the 12-bit value is 5140 >> 4 = 321.
        uint8_t r, g, b;
        uint8_t g8;
        uint16_t g12, g16;
    } rows[] = {{255, 255, 255, 255, 4095, 65535},
                {0, 0, 0, 0, 0, 0},
                {255, 0, 0, 64, 1028, 16448},
                {0, 255, 0, 128, 2056, 32896},
                {10, 20, 30, 20, 321, 5140}};
    const int32_t n = 5;
    TranslatorImage<uint8_t> rgb(3, 8, n, 1), g8(1, 8, n, 1), yuv(3, 8, n, 1), y8(1, 8, n, 1);
    TranslatorImage<uint16_t> g12(1, 12, n, 1), g16(1, 16, n, 1), y12(1, 12, n, 1), y16(1, 16, n, 1);
    for (int32_t i = 0; i < n; ++i)
        rgb.at(i, 0, 0) = rows[i].r, rgb.at(i, 0, 1) = rows[i].g, rgb.at(i, 0, 2) = rows[i].b;
    ASSERT_EQ(Translate(ColorRGB_8, ColorGray_8, rgb.view, g8.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorGray_12, rgb.view, g12.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorGray_16, rgb.view, g16.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, yuv.view), 0);
    // The luma of the working format is the same weighted sum as the grey, so taking Y alone must
    // give the same three columns as the direct route from RGB.
    ASSERT_EQ(Translate(ColorYUVequal_8, ColorGray_8, yuv.view, y8.view), 0);
    ASSERT_EQ(Translate(ColorYUVequal_8, ColorGray_12, yuv.view, y12.view), 0);
    ASSERT_EQ(Translate(ColorYUVequal_8, ColorGray_16, yuv.view, y16.view), 0);
    for (int32_t i = 0; i < n; ++i) {
        EXPECT_EQ(g8.at(i, 0, 0), rows[i].g8) << i;
        EXPECT_EQ(g12.at(i, 0, 0), rows[i].g12) << i;
        EXPECT_EQ(g16.at(i, 0, 0), rows[i].g16) << i;
        EXPECT_EQ(y8.at(i, 0, 0), rows[i].g8) << i;
        EXPECT_EQ(y12.at(i, 0, 0), rows[i].g12) << i;
        EXPECT_EQ(y16.at(i, 0, 0), rows[i].g16) << i;
    }
}

TEST(GrayTranslatorTest, GreyWidthsAndPackedGrey) {
    struct Case {
        int32_t from, to;
        // Inputs may lie outside the range of the source format on purpose, to fix what happens to
        // stray high bits and to signed overshoots.
        std::vector<int32_t> in, out;
    };
    // Widening repeats the high bits so that full scale stays full scale: 2048 at 12 bits becomes
    // 32768 + 8 = 32776. Bits above a 12-bit sample are dropped first, hence 0xF123 gives 0x1231.
    // Narrowing truncates. Packed grey is the top five bits times 1057, which is 1 + 32 + 1024 and
    // puts the same field in all three places, so 8 gives 1057 and 7 gives 0. Signed 9-bit input
    // goes through the Clamp9 rule, so 300 saturates but 400 wraps to 0.
    const Case cases[] = {
        {ColorGray_12, ColorGray_16, {4095, 2048, 0, 0xF123}, {65535, 32776, 0, 0x1231}},
        {ColorGray_12, ColorGray_8, {4095, 2048, 15, 0xF123}, {255, 128, 0, 0x12}},
        {ColorGray_16, ColorGray_8, {65535, 32768, 255}, {255, 128, 0}},
        {ColorGray_16, ColorGray_12, {65535, 32768, 15}, {4095, 2048, 0}},
        {ColorGray_8, ColorGray_12, {255, 128, 0}, {4095, 2056, 0}},
        {ColorGray_8, ColorGray_16, {255, 128, 0}, {65535, 32896, 0}},
        {ColorGray_8, ColorRGB_5, {255, 7, 8, 128}, {0x7FFF, 0, 1057, 16 * 1057}},
        {ColorGray_16, ColorRGB_5, {65535, 0x80FF}, {0x7FFF, 16 * 1057}},
        // a 12-bit sample with stray high bits never reaches bit 15
        {ColorGray_12, ColorRGB_5, {4095, 0xFFFF}, {0x7FFF, 0x7FFF}},
        {ColorNone_9, ColorGray_12, {255, 300, -5, 16}, {4095, 4095, 0, 257}},
        {ColorNone_9, ColorRGB_5, {255, 400, -1}, {0x7FFF, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const int32_t n = int32_t(c.in.size());
        const bool in8 = c.from == ColorGray_8, out8 = c.to == ColorGray_8;
        TranslatorImage<uint8_t> s8(1, 8, n, 1), d8(1, 8, n, 1);
        // The 12-bit, 16-bit and packed formats all use two-byte samples and share one buffer
        // type; only the signed 9-bit source needs its own component size. A value such as -5 is
        // stored as 0xFFFB, the same bits a signed sample would have.
        TranslatorImage<uint16_t> s16(1, c.from == ColorNone_9 ? -9 : 16, n, 1), d16(1, 16, n, 1);
        for (int32_t i = 0; i < n; ++i)
            (in8 ? void(s8.at(i, 0, 0) = uint8_t(c.in[i])) : void(s16.at(i, 0, 0) = uint16_t(c.in[i])));
        ASSERT_EQ(Translate(c.from, c.to, in8 ? s8.view : s16.view, out8 ? d8.view : d16.view), 0);
        for (int32_t i = 0; i < n; ++i)
            EXPECT_EQ(out8 ? d8.at(i, 0, 0) : d16.at(i, 0, 0), c.out[i]) << i;
    }
}

TEST(GrayTranslatorTest, SignedWorkingGreyIntoRGB) {
    TranslatorImage<int16_t> s(1, -9, 4, 1);
    TranslatorImage<uint8_t> d(3, 8, 4, 1);
    // The values sit on both sides of the head room of Clamp9: 300 is below 384 and saturates to
    // 255, 400 is beyond it and wraps to 0, and -5 gives 0.
    const int16_t in[] = {400, 300, -5, 77};
    const uint8_t out[] = {0, 255, 0, 77};
    for (int32_t i = 0; i < 4; ++i)
        s.at(i, 0, 0) = in[i];
    ASSERT_EQ(Translate(ColorNone_9, ColorRGB_8, s.view, d.view), 0);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(d.at(i, 0, k), out[i]) << i;

    TranslatorImage<int32_t> s17(1, -17, 3, 1);
    TranslatorImage<uint16_t> d16(3, 16, 3, 1);
    // 70000 is below 0x18000, which is 98304, so it still saturates to 65535 instead of wrapping.
    s17.at(0, 0, 0) = 70000, s17.at(1, 0, 0) = -1, s17.at(2, 0, 0) = 1234;
    ASSERT_EQ(Translate(ColorNone_17, ColorRGB_16, s17.view, d16.view), 0);
    for (int32_t k = 0; k < 3; ++k) {
        EXPECT_EQ(d16.at(0, 0, k), 65535);
        EXPECT_EQ(d16.at(1, 0, k), 0);
        EXPECT_EQ(d16.at(2, 0, k), 1234);
    }
}

// ---------------------------------------------------------------------------
// Packed RGB_5
// ---------------------------------------------------------------------------

TEST(RGB5TranslatorTest, PackedColoursUnpackAndRepack) {
    // Every packed value (bit 15 set on half of them, which is ignored).
    const int32_t w = 256, h = 256;
    TranslatorImage<uint16_t> packed(1, 16, w, h), again(1, 16, w, h);
    TranslatorImage<uint8_t> rgb(3, 8, w, h), yuv(3, 8, w, h), direct(3, 8, w, h);
    // Pixel i holds the packed value i, so the checks below can look up the result for any packed
    // colour by its number, for example 0x7FFF at column 255 of row 127.
    for (int32_t i = 0; i < w * h; ++i)
        packed.at(i % w, i / w, 0) = uint16_t(i);
    ASSERT_EQ(Translate(ColorRGB_5, ColorRGB_8, packed.view, rgb.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorRGB_5, rgb.view, again.view), 0);
    ASSERT_EQ(Translate(ColorRGB_5_Dither, ColorYUVequal_8, packed.view, yuv.view), 0);
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, direct.view), 0);
    for (int32_t i = 0; i < w * h; ++i) {
        const int32_t x = i % w, y = i / w;
        // Expanding a five-bit field to eight bits and packing it again must return the same field
        // for all 32 values. Only bit 15 is lost, which is why the upper half of the values comes
        // back as the lower half.
        ASSERT_EQ(again.at(x, y, 0), i & 0x7FFF) << i;
        ASSERT_EQ(yuv.at(x, y, 0), direct.at(x, y, 0)) << i;
        ASSERT_EQ(yuv.at(x, y, 1), direct.at(x, y, 1)) << i;
        ASSERT_EQ(yuv.at(x, y, 2), direct.at(x, y, 2)) << i;
    }
    const int32_t white[] = {0x7FFF, 0xFFFF};
    for (int32_t p : white)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(rgb.at(p % w, p / w, k), 255);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_EQ(rgb.at(0, 0, k), 0);
    // 0x7C00 is pure red.
    EXPECT_EQ(rgb.at(0x7C00 % w, 0x7C00 / w, 0), 255);
    EXPECT_EQ(rgb.at(0x7C00 % w, 0x7C00 / w, 1), 0);

    // Working YUV back into packed RGB: the 8-bit round trip is within 1,
    // which moves a 5-bit field by at most one step.
    TranslatorImage<uint16_t> fromYUV(1, 16, w, h);
    ASSERT_EQ(Translate(ColorYUVequal_8, ColorRGB_5, yuv.view, fromYUV.view), 0);
    for (int32_t i = 0; i < w * h; ++i) {
        const int32_t p = fromYUV.at(i % w, i / w, 0);
        // Bit 15 must be clear even though half of the source values had it set. The three fields
        // are then compared one by one, since a single step in red changes the packed number by
        // 1024 and a tolerance on the whole value would mean nothing.
        ASSERT_EQ(p & 0x8000, 0) << i;
        for (int32_t shift : {0, 5, 10})
            ASSERT_LE(std::abs(((p >> shift) & 31) - ((i >> shift) & 31)), 1) << i;
    }
}

TEST(RGB5TranslatorTest, PackedIntoTheFullWorkingYUV) {
    TranslatorImage<uint16_t> packed(1, 16, 3, 1);
    TranslatorImage<int16_t> yuv(3, -9, 3, 1);
    packed.at(0, 0, 0) = 0x7C00; // red
    packed.at(1, 0, 0) = 0x001F; // blue
    packed.at(2, 0, 0) = 0xFFFF; // white
    ASSERT_EQ(Translate(ColorRGB_5, ColorYUVequal_9, packed.view, yuv.view), 0);
    // Full fields expand to 255, so red gives U = 0 - 255 and V = 0, and blue the reverse. White
    // has no differences at all, and its set bit 15 must not leak into a channel.
    const int16_t want[3][3] = {{64, -255, 0}, {64, 0, -255}, {255, 0, 0}};
    for (int32_t i = 0; i < 3; ++i)
        for (int32_t k = 0; k < 3; ++k)
            EXPECT_EQ(yuv.at(i, 0, k), want[i][k]) << i << " ch " << k;
}

// ---------------------------------------------------------------------------
// The None family
// ---------------------------------------------------------------------------

TEST(NoneTranslatorTest, WidthAndBiasRules) {
    struct Case {
        int32_t from, to;
        int16_t fromBits, toBits;
        std::vector<int32_t> in, out;
    };
    // The 9double source is halved and then clamped: 600 becomes 300 and then 255, and 255 becomes
    // 127. Biased codes expand as the chroma does, 192 to 129, and return by (129 + 256) / 2 = 192
    // truncated. The last row multiplies by 257 into a two-byte sample, so 255 becomes 65535,
    // which reads as -1 when taken as signed.
    const Case cases[] = {
        {ColorNone_9, ColorNone_8, -9, 8, {300, 383, 384, -5, 255, 0}, {255, 255, 0, 0, 255, 0}},
        {ColorNone_9double, ColorNone_8, 9, 8, {510, 600, -2, 2, 255}, {255, 255, 0, 1, 127}},
        {ColorNone_8, ColorNone_9, 8, -9, {0, 128, 255}, {0, 128, 255}},
        {ColorNone_8, ColorNone_12, 8, 12, {0, 128, 255}, {0, 2056, 4095}},
        {ColorNone_8, ColorNone_16, 8, 16, {0, 128, 255}, {0, 32896, 65535}},
        {ColorNone_8bias128, ColorNone_9, 8, -9, {0, 1, 64, 128, 192, 255}, {-255, -254, -127, 0, 129, 255}},
        {ColorNone_9, ColorNone_8bias128, -9, 8, {-255, -254, -127, 0, 129, 255}, {0, 1, 64, 128, 192, 255}},
        {ColorNone_17, ColorNone_16, -17, 16, {70000, -1, 65535, 0x18000}, {65535, 0, 65535, 0}},
        {ColorNone_16, ColorNone_17, 16, -17, {0, 65535}, {0, 65535}},
        {ColorNone_16bias32768,
         ColorNone_17,
         16,
         -17,
         {1, 49152, 0, 32768, 65535},
         {-65534, 32769, -65535, 0, 65535}},
        {ColorNone_17, ColorNone_16bias32768, -17, 16, {-65535, 0, 65535, -1}, {0, 32768, 65535, 32767}},
        {ColorYUVequal_8, ColorNone_9, 8, -9, {0, 1, 255}, {0, 257, -1}}, // ×257 into 16 bits
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to));
        const int32_t n = int32_t(c.in.size());
        // Two channels: both are converted by the same rule.
        TranslatorImage<uint8_t> s8(2, c.fromBits, n, 1), d8(2, c.toBits, n, 1);
        // One pair of images is built for each sample width, and only the pair whose element size
        // matches the bits of the case is handed to the translator.
        TranslatorImage<uint16_t> s16(2, c.fromBits, n, 1), d16(2, c.toBits, n, 1);
        TranslatorImage<uint32_t> s32(2, c.fromBits, n, 1), d32(2, c.toBits, n, 1);
        auto bytes = [](int16_t bits) { return BytesForBits(bits); };
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < 2; ++k) {
                // The casts keep the low bits, so a negative input is stored in two's complement
                // at each width: -5 becomes 251, 0xFFFB and 0xFFFFFFFB.
                s8.at(i, 0, k) = uint8_t(c.in[i]);
                s16.at(i, 0, k) = uint16_t(c.in[i]);
                s32.at(i, 0, k) = uint32_t(c.in[i]);
            }
        const ImageView& sv = bytes(c.fromBits) == 1 ? s8.view : bytes(c.fromBits) == 2 ? s16.view : s32.view;
        const ImageView& dv = bytes(c.toBits) == 1 ? d8.view : bytes(c.toBits) == 2 ? d16.view : d32.view;
        ASSERT_EQ(Translate(c.from, c.to, sv, dv), 0);
        for (int32_t i = 0; i < n; ++i)
            for (int32_t k = 0; k < 2; ++k) {
                // The buffers are unsigned, so a signed two-byte result has to be sign-extended
                // before comparing: 0xFFFF must read as -1 for a component size of -9 but as 65535
                // for 16.
                int32_t got = bytes(c.toBits) == 1 ? d8.at(i, 0, k)
                              : bytes(c.toBits) == 2
                                  ? (c.toBits < 0 ? int16_t(d16.at(i, 0, k)) : d16.at(i, 0, k))
                                  : int32_t(d32.at(i, 0, k));
                EXPECT_EQ(got, c.out[i]) << "sample " << i << " channel " << k;
            }
    }
}

TEST(NoneTranslatorTest, BiasedFormsRoundTripThroughTheSignedOnes) {
    TranslatorImage<uint8_t> b8(1, 8, 256, 1), back8(1, 8, 256, 1);
    TranslatorImage<int16_t> s9(1, -9, 256, 1);
    for (int32_t i = 0; i < 256; ++i)
        b8.at(i, 0, 0) = uint8_t(i);
    // The expansion adds at most a lowest bit, which the halving on the way back cuts off, so the
    // round trip is exact in this direction. The opposite direction is not: the signed values 128
    // and 129 both halve to 192.
    ASSERT_EQ(Translate(ColorNone_8bias128, ColorNone_9, b8.view, s9.view), 0);
    ASSERT_EQ(Translate(ColorNone_9, ColorNone_8bias128, s9.view, back8.view), 0);
    for (int32_t i = 0; i < 256; ++i)
        ASSERT_EQ(back8.at(i, 0, 0), i);

    // An image of 256 by 256 holds each 16-bit code exactly once.
    TranslatorImage<uint16_t> b16(1, 16, 256, 256), back16(1, 16, 256, 256);
    TranslatorImage<int32_t> s17(1, -17, 256, 256);
    for (int32_t i = 0; i < 65536; ++i)
        b16.at(i % 256, i / 256, 0) = uint16_t(i);
    ASSERT_EQ(Translate(ColorNone_16bias32768, ColorNone_17, b16.view, s17.view), 0);
    ASSERT_EQ(Translate(ColorNone_17, ColorNone_16bias32768, s17.view, back16.view), 0);
    for (int32_t i = 0; i < 65536; ++i)
        ASSERT_EQ(back16.at(i % 256, i / 256, 0), i);
}

// Same-format pairs copy every channel unchanged; CMYK and Lab are not
// interpreted.
TEST(NoneTranslatorTest, SameFormatCopiesPassEveryChannelThrough) {
    const struct {
        int32_t format;
        uint16_t channels;
        int16_t bits;
    } rows[] = {{ColorNone_8, 2, 8},
                {ColorGray_8, 1, 8},
                {ColorCMYK_8, 4, 8},
                {ColorLab_8, 3, 8},
                {ColorYUVequal_8, 3, 8},
                {ColorNone_8bias128, 1, 8},
                {ColorNone_9, 1, -9},
                {ColorNone_12, 1, 12},
                {ColorGray_12, 1, 12},
                {ColorNone_16, 2, 16},
                {ColorGray_16, 1, 16},
                {ColorCMYK_16, 4, 16},
                {ColorLab_16, 3, 16},
                {ColorCMYK_9double, 4, 9},
                {ColorYUVKequal_9, 4, -9},
                {ColorYUVequal_16, 3, 16},
                {ColorNone_16bias32768, 1, 16},
                {ColorRGB_5, 1, 16},
                {ColorRGB_8, 3, 8},
                {ColorRGB_16, 3, 16},
                {ColorNone_17, 2, -17},
                {ColorYUVequal_17, 3, -17},
                {ColorYUVKequal_17, 4, -17},
                {ColorYUVequal_9, 3, -9}};
    std::mt19937 rng(7);
    for (const auto& row : rows) {
        SCOPED_TRACE(ColorFormatNameString(row.format));
        const int32_t w = 7, h = 5;
        const uint16_t bytes = BytesForBits(row.bits);
        // The sample argument only carries the type, so one body serves all three widths. A failed
        // assertion leaves just this lambda, and the remaining formats are still run.
        auto run = [&](auto sample) {
            using T = decltype(sample);
            TranslatorImage<T> s(row.channels, row.bits, w, h), d(row.channels, row.bits, w, h, T(0x33));
            // This overwrites the guard rows of the source as well, so only the guards of the
            // destination are checked afterwards.
            for (T& v : s.data)
                v = T(rng());
            // Rows stored bottom-up on the source side: the copy comes out
            // top-down with the rows in image order.
            s.view.mRowInversion = 1;
            ASSERT_EQ(Translate(row.format, row.format, s.view, d.view), 0);
            // The store has h + 2 rows with one guard row at each end, so the flipped view still
            // covers the same inner rows. With h = 5 the view's first row is image row 1, which
            // now lies in memory row 7 - 1 - 1 = 5, and at() reaches that with y = 4 = h - 1 - 0.
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    for (int32_t k = 0; k < row.channels; ++k)
                        ASSERT_EQ(d.at(x, y, k), s.at(x, h - 1 - y, k)) << x << "," << y << " ch " << k;
            EXPECT_TRUE(d.guardsIntact(T(0x33)));
        };
        if (bytes == 1) run(uint8_t());
        if (bytes == 2) run(uint16_t());
        if (bytes == 4) run(uint32_t());
    }
}

// ---------------------------------------------------------------------------
// Palette index destinations
// ---------------------------------------------------------------------------

class IndexTranslatorTest : public ::testing::Test {
protected:
    // Black, white, a mid grey and pure red.
    void SetUp() override {
        // The entries must be allocated before they are filled. Their order matters, because the
        // tests compare against these positions: 0 black, 1 white, 2 grey, 3 red.
        ASSERT_EQ(palette.AllocateEntries(4), 0);
        palette.mEntries[0] = MakePaletteEntry(0, 0, 0);
        palette.mEntries[1] = MakePaletteEntry(255, 255, 255);
        palette.mEntries[2] = MakePaletteEntry(128, 128, 128);
        palette.mEntries[3] = MakePaletteEntry(255, 0, 0);
    }
    // The fixture is built anew for each test, so each one starts with a palette that has no
    // inverse tables yet.
    Palette palette;
};

TEST_F(IndexTranslatorTest, GreyPicksTheNearestGreyEntry) {
    std::unique_ptr<ColorTranslator> t(CreateColorTranslator(ColorGray_8, ColorRGB_Index));
    ASSERT_TRUE(t);
    // A null destination palette is accepted with status 0 but prepares nothing, as the check for
    // the missing table on the next line shows.
    EXPECT_EQ(t->SetPalettes(nullptr, nullptr), 0);
    EXPECT_FALSE(palette.HasGrayInverseTable());
    // Setting the palette builds the grey lookup table inside the palette itself, so this call has
    // to come before Copy.
    ASSERT_EQ(t->SetPalettes(nullptr, &palette), 0);
    EXPECT_TRUE(palette.HasGrayInverseTable());

    TranslatorImage<uint8_t> gray(1, 8, 5, 1), index(1, 8, 5, 1);
    const uint8_t levels[] = {0, 40, 100, 200, 255};
    // Nearest by distance among the three grey entries: 40 is 40 from black and 88 from 128, so it
    // picks 0; 200 is 55 from white and 72 from 128, so it picks 1. The red entry is never a
    // candidate.
    const uint8_t want[] = {0, 0, 2, 1, 1};
    for (int32_t i = 0; i < 5; ++i)
        gray.at(i, 0, 0) = levels[i];
    ASSERT_EQ(t->Copy(gray.view, index.view), 0);
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_EQ(index.at(i, 0, 0), want[i]) << int(levels[i]);

    // 12-bit and 16-bit grey use the top eight bits.
    std::unique_ptr<ColorTranslator> t16(CreateColorTranslator(ColorGray_16, ColorRGB_Index));
    ASSERT_EQ(t16->SetPalettes(nullptr, &palette), 0);
    TranslatorImage<uint16_t> g16(1, 16, 2, 1);
    g16.at(0, 0, 0) = 0xC8FF; // 200
    g16.at(1, 0, 0) = 0x2800; // 40
    // The index image is still five pixels wide from the first copy. Only the two columns common
    // to both views are rewritten, so only those two are checked.
    ASSERT_EQ(t16->Copy(g16.view, index.view), 0);
    EXPECT_EQ(index.at(0, 0, 0), 1);
    EXPECT_EQ(index.at(1, 0, 0), 0);
}

TEST_F(IndexTranslatorTest, ColoursPickTheNearestEntryByRGBAndYUVCode) {
    TranslatorImage<uint8_t> rgb(3, 8, 4, 1), yuv(3, 8, 4, 1), byRGB(1, 8, 4, 1), byYUV(1, 8, 4, 1);
    // Each colour lies close to one entry and far from the others, so the small error of the
    // halved chroma cannot change the choice and both routes must agree on the same index.
    const uint8_t colours[4][3] = {{250, 10, 5}, {20, 20, 20}, {240, 240, 250}, {120, 130, 125}};
    const uint8_t want[] = {3, 0, 1, 2};
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t k = 0; k < 3; ++k)
            rgb.at(i, 0, k) = colours[i][k];
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, yuv.view), 0);

    std::unique_ptr<ColorTranslator> fromRGB(CreateColorTranslator(ColorRGB_8, ColorRGB_Index));
    std::unique_ptr<ColorTranslator> fromYUV(CreateColorTranslator(ColorYUVequal_8, ColorRGB_Index));
    // Each translator asks the same palette for its own kind of table, one indexed by RGB and one
    // by YUV code, and building the second must not disturb the first.
    ASSERT_EQ(fromRGB->SetPalettes(nullptr, &palette), 0);
    ASSERT_EQ(fromYUV->SetPalettes(nullptr, &palette), 0);
    EXPECT_TRUE(palette.HasRGBInverseTable());
    EXPECT_TRUE(palette.HasYUVInverseTable());
    ASSERT_EQ(fromRGB->Copy(rgb.view, byRGB.view), 0);
    ASSERT_EQ(fromYUV->Copy(yuv.view, byYUV.view), 0);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(byRGB.at(i, 0, 0), want[i]) << i;
        EXPECT_EQ(byYUV.at(i, 0, 0), want[i]) << i;
    }
}

TEST_F(IndexTranslatorTest, MissingPaletteOrGreyEntriesAreReported) {
    // A palette without a grey entry cannot serve a grey source.
    Palette colours;
    ASSERT_EQ(colours.AllocateEntries(1), 0);
    colours.mEntries[0] = MakePaletteEntry(255, 0, 0);
    std::unique_ptr<ColorTranslator> t(CreateColorTranslator(ColorGray_8, ColorRGB_Index));
    EXPECT_EQ(t->SetPalettes(nullptr, &colours), kPaletteNoUsableEntry);

    // Converting before a usable palette was given writes nothing.
    TranslatorImage<uint8_t> gray(1, 8, 3, 1), index(1, 8, 3, 1, 0x77);
    // The exact status is left open; what counts is that it is not zero and maps to the palette
    // error. The 0x77 fill covers the whole index buffer, so the last check also notices a partly
    // written row.
    const int32_t status = t->Copy(gray.view, index.view);
    EXPECT_NE(status, 0);
    EXPECT_EQ(ScaleStatusToResult(status), kScaleErrPalette);
    EXPECT_TRUE(std::all_of(index.data.begin(), index.data.end(), [](uint8_t v) { return v == 0x77; }));
}

// ---------------------------------------------------------------------------
// Views that do not fit
// ---------------------------------------------------------------------------

TEST(ColorTranslatorViewTest, CopyCutsToTheCommonSize) {
    TranslatorImage<uint8_t> rgb(3, 8, 6, 4), yuv(3, 8, 3, 2);
    // The buffer has 3 * 6 * 6 = 108 bytes including the guard rows, so each byte gets a different
    // value and a pixel taken from the wrong place cannot match by chance.
    for (size_t i = 0; i < rgb.data.size(); ++i)
        rgb.data[i] = uint8_t(i);
    ASSERT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, yuv.view), 0);
    EXPECT_TRUE(yuv.guardsIntact());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            // The expected value is computed from the source pixel at the same coordinates. This
            // notices a mixed-up row length: source rows are 6 pixels apart and destination rows
            // 3, so only the top left 3 by 2 area may be taken.
            const YUVValue want = RGBToEqualYUV8(rgb.at(x, y, 0), rgb.at(x, y, 1), rgb.at(x, y, 2));
            EXPECT_EQ(yuv.at(x, y, 0), want.y);
            EXPECT_EQ(yuv.at(x, y, 1), want.u);
            EXPECT_EQ(yuv.at(x, y, 2), want.v);
        }
}

TEST(ColorTranslatorViewTest, ViewsThatCannotHoldTheFormatAreRefusedUntouched) {
    TranslatorImage<uint8_t> rgb(3, 8, 4, 2), gray(1, 8, 4, 2, 0x11), yuv(3, 8, 4, 2, 0x11);
    TranslatorImage<uint16_t> rgb16(3, 16, 4, 2, 0x11);
    // Too few channels for RGB; samples of the wrong width; no store at all.
    EXPECT_EQ(Translate(ColorYUVequal_8, ColorRGB_8, yuv.view, gray.view), kTranslatorViewMismatch);
    // Here the source is valid grey and the destination is at fault, with one channel where RGB
    // needs three.
    EXPECT_EQ(Translate(ColorGray_8, ColorRGB_8, gray.view, gray.view), kTranslatorViewMismatch);
    // The two sides are checked separately: first a 16-bit destination for an 8-bit format, then
    // 8-bit sources for 16-bit formats, where accepting the view would read past the end of each
    // row.
    EXPECT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, rgb.view, rgb16.view), kTranslatorViewMismatch);
    EXPECT_EQ(Translate(ColorRGB_16, ColorYUVequal_16, rgb.view, rgb16.view), kTranslatorViewMismatch);
    EXPECT_EQ(Translate(ColorNone_16, ColorNone_16, rgb.view, rgb16.view), kTranslatorViewMismatch);
    // The rectangle is not empty, so there are pixels to convert but no memory behind them, which
    // must be an error. An empty view without a store, as in the last check of this test, is
    // success instead.
    const ImageView noStore(Rect{0, 0, 2, 4}, nullptr);
    EXPECT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, noStore, yuv.view), kTranslatorViewMismatch);
    EXPECT_EQ(ScaleStatusToResult(kTranslatorViewMismatch), kScaleErrBadMode);
    // Both images have the same element type and can share one loop; the 16-bit image is a
    // different type and is checked on its own below. The fill value covers all their rows, so a
    // single converted pixel before the refusal would show.
    for (auto* img : {&gray, &yuv})
        EXPECT_TRUE(std::all_of(img->data.begin(), img->data.end(), [](uint8_t v) { return v == 0x11; }));
    EXPECT_TRUE(std::all_of(rgb16.data.begin(), rgb16.data.end(), [](uint16_t v) { return v == 0x11; }));
    // An empty area is nothing to do, with or without a store.
    EXPECT_EQ(Translate(ColorRGB_8, ColorYUVequal_8, ImageView(), yuv.view), 0);
}

} // namespace
} // namespace stng
