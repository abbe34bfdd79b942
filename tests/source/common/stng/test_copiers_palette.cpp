// Copiers and fillers at 1, 2 and 4 bytes per sample, the directional
// copiers, palettes with their inverse colour tables, and the colour-format
// checks of the scaling engine.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "stng_core/imagecopier.h"
#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "stng_core/palette.h"

namespace stng {
namespace {

// A planar image whose sample (k, x, y) holds a value unique to it.
template <typename T> struct Planes {
    PlanarImageStore store;
    int32_t width, height;
    Planes(uint16_t n, int32_t w, int32_t h)
        : store(n, int16_t(sizeof(T) * 8), size_t(w) * size_t(h)), width(w), height(h) {
        // A constructor cannot use the ASSERT macros, which return from the function, so a failed
        // allocation is reported here and construction carries on.
        EXPECT_EQ(store.Allocate(), 0);
        for (uint16_t k = 0; k < n; ++k)
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    At(k, x, y) = Value(k, x, y);
    }
    // The added 1 keeps sample (0, 0, 0) apart from a cleared one. With one-byte samples the value
    // wraps modulo 256, for example 1001 becomes 233 for (1, 0, 0); expected values go through the
    // same cast, so comparisons still hold.
    static T Value(uint16_t k, int32_t x, int32_t y) { return T(1000 * k + 10 * y + x + 1); }
    // Rows are packed with exactly width samples and no padding, and the coordinates are not
    // checked, so callers must stay inside the image.
    T& At(uint16_t k, int32_t x, int32_t y) {
        return reinterpret_cast<T*>(store.ComponentBase(k))[size_t(y) * size_t(width) + size_t(x)];
    }
    // Rect takes top, left, bottom, right, with the last two exclusive, hence height before width.
    // The view is built on a pointer to this object's store, so it must not be used after the
    // object is gone.
    ImageView View() { return ImageView(Rect{0, 0, height, width}, &store); }
    void Clear() { store.Fill(0); }
};

// The fixture is empty; it only carries the sample type, so that each typed test below runs once
// for each of the three widths.
template <typename T> class CopierWidths : public ::testing::Test {};
using SampleTypes = ::testing::Types<uint8_t, uint16_t, uint32_t>;
TYPED_TEST_SUITE(CopierWidths, SampleTypes);

TYPED_TEST(CopierWidths, CopyCutsBothViewsToTheCommonPart) {
    using T = TypeParam;
    // The source has 4 components of 10 × 8 and the destination 3 of 6 × 12, so each side is the
    // smaller in some direction. The common part is 3 components, 6 columns and 8 rows;
    // destination rows 8 to 11 must stay zero.
    Planes<T> src(4, 10, 8), dst(3, 6, 12);
    // Both images are built with the same pattern, so without clearing the destination a copier
    // that wrote nothing would still match in the common rows.
    dst.Clear();
    ImageCopier* copier = GetImageCopier(sizeof(T));
    EXPECT_FALSE(copier->IsDeletable());
    EXPECT_FALSE(copier->NeedsPrepare());
    EXPECT_EQ(copier->Copy(src.View(), dst.View()), 0);
    for (uint16_t k = 0; k < 3; ++k)
        for (int32_t y = 0; y < 12; ++y)
            for (int32_t x = 0; x < 6; ++x)
                ASSERT_EQ(dst.At(k, x, y), y < 8 ? Planes<T>::Value(k, x, y) : T(0))
                    << k << " " << x << " " << y;
}

TYPED_TEST(CopierWidths, BottomUpSourceKeepsTheRowOrder) {
    using T = TypeParam;
    // An interleaved 2-sample source stored bottom-up, copied into a planar
    // top-down destination through a sub-rectangle.
    const int32_t w = 5, h = 4;
    ChunkyImageStore chunky(2, int16_t(sizeof(T) * 8), size_t(w * h));
    ASSERT_EQ(chunky.Allocate(), 0);
    // The fourth argument is the number of rows and the last one marks the store as bottom-up. The
    // samples are then written through PixelAddress, which does the row flip, so the loops can use
    // ordinary image coordinates.
    ImageView src(Rect{0, 0, h, w}, &chunky, ptrdiff_t(w) * chunky.Increment(), h, true);
    for (uint16_t k = 0; k < 2; ++k)
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                T v = Planes<T>::Value(k, x, y);
                std::memcpy(src.PixelAddress(k, x, y), &v, sizeof v);
            }
    // Image row 0 is the last row in memory.
    T first;
    // With h = 4, image row 0 starts after the three rows stored before it, at pixel 3 · w.
    // Reading the buffer directly proves the flip independently of PixelAddress.
    std::memcpy(&first, chunky.PixelStore()->Buffer() + size_t(3 * w) * chunky.Increment(), sizeof first);
    EXPECT_EQ(first, Planes<T>::Value(0, 0, 0));

    Planes<T> dst(2, 3, 2);
    dst.Clear();
    // The rectangle covers rows 1 to 2 and columns 1 to 3, which gives exactly the 3 × 2 size of
    // the destination; destination (0, 0) is therefore source (1, 1).
    EXPECT_EQ(src.SubView(Rect{1, 1, 3, 4}).Walk().rows, 2);
    EXPECT_EQ(dst.View().CopyFrom(src.SubView(Rect{1, 1, 3, 4})), 0);
    for (uint16_t k = 0; k < 2; ++k)
        for (int32_t y = 0; y < 2; ++y)
            for (int32_t x = 0; x < 3; ++x)
                EXPECT_EQ(dst.At(k, x, y), Planes<T>::Value(k, x + 1, y + 1));
}

TYPED_TEST(CopierWidths, FillersTruncateAndStep) {
    using T = TypeParam;
    std::vector<T> mem(6, T(3));
    // Steps are in bytes. Three writes two samples apart hit elements 0, 2 and 4, and -1 is cut to
    // the sample width, giving 0xFF for one byte. The 3s in between must survive.
    GetFiller(sizeof(T))->Fill(-1, mem.data(), 2 * sizeof(T), 3);
    EXPECT_EQ(mem, (std::vector<T>{T(~T(0)), 3, T(~T(0)), 3, T(~T(0)), 3}));
    std::vector<T> out(3, 0);
    // Starting one element in with the same double step reads just the elements the filler skipped
    // and packs them together in the output.
    GetCopier(sizeof(T))->Copy(mem.data() + 1, 2 * sizeof(T), out.data(), sizeof(T), 3);
    EXPECT_EQ(out, (std::vector<T>{3, 3, 3}));

    // The view filler writes the view's rectangle only.
    Planes<T> img(2, 4, 3);
    GetImageFiller(sizeof(T))->Fill(9, img.View().SubView(Rect{1, 1, 3, 3}));
    for (uint16_t k = 0; k < 2; ++k)
        for (int32_t y = 0; y < 3; ++y)
            for (int32_t x = 0; x < 4; ++x) {
                // No upper bound on y is needed, because the rectangle ends at row 3 and the image
                // has only rows 0 to 2.
                bool inside = y >= 1 && x >= 1 && x < 3;
                EXPECT_EQ(img.At(k, x, y), inside ? T(9) : Planes<T>::Value(k, x, y));
            }
    // Without arguments the view is filled with zero over its whole rectangle, so even the last
    // sample of the last component, checked next, is cleared.
    img.View().Fill();
    EXPECT_EQ(img.At(1, 3, 2), T(0));
}

TEST(Copiers, SelectionByWidth) {
    // Widths other than 1, 2 and 4 that are tried here all lead to one shared null copier, so
    // comparing pointers is enough.
    EXPECT_EQ(GetImageCopier(3), GetImageCopier(8));
    EXPECT_EQ(GetImageCopier(3), GetImageCopier(0));
    EXPECT_NE(GetImageCopier(1), GetImageCopier(2));
    EXPECT_NE(GetFiller(4), GetFiller(3));
    EXPECT_EQ(GetImageCopier(1)->ComponentIndex(), -1);

    // The null copier and filler leave everything untouched and report 0.
    Planes<uint8_t> a(1, 3, 3), b(1, 3, 3);
    b.Clear();
    EXPECT_EQ(GetImageCopier(3)->Copy(a.View(), b.View()), 0);
    EXPECT_EQ(b.At(0, 1, 1), 0);
    uint8_t byte = 5;
    EXPECT_EQ(GetFiller(8)->Fill(1, &byte, 1, 1), 0);
    EXPECT_EQ(byte, 5);

    // A view whose store has no supported width is neither filled nor copied into.
    SimpleImageStore odd(40, 4); // 8 bytes a sample
    ASSERT_EQ(odd.Allocate(), 0);
    // Four samples of 8 bytes make 32 bytes. Byte 31 then shows whether the fill touched the end,
    // and byte 0 whether the copy touched the start.
    std::memset(odd.Buffer(), 0x77, 32);
    ImageView ov(Rect{0, 0, 2, 2}, &odd);
    ov.Fill();
    EXPECT_EQ(odd.Buffer()[31], 0x77);
    // The result is 0 although nothing is copied, so a zero status alone does not tell a caller
    // that pixels were written.
    EXPECT_EQ(ov.CopyFrom(a.View()), 0);
    EXPECT_EQ(odd.Buffer()[0], 0x77);

    uint8_t f8[2] = {0, 0};
    // The value is cut to its low 8 bits, and the count of 1 must leave the second byte alone.
    GetFiller(1)->Fill(0x1FF, f8, 1, 1);
    EXPECT_EQ(f8[0], 0xFF);
    EXPECT_EQ(f8[1], 0);
}

// A copier made for its user: records what Copy handed to DoCopy.
struct RecordingCopier : ImageCopier {
    // The destructor writes through this pointer, so the counter has to outlive the copier.
    int* deleted;
    Rect src, dst;
    uint16_t samples = 0;
    explicit RecordingCopier(int* d) : deleted(d) {}
    ~RecordingCopier() override { ++*deleted; }
    // Copy calls this after it has cut both views to a common size, so the rectangles recorded
    // here are the agreed ones and not those the caller passed.
    int32_t DoCopy(const ImageView& s, const ImageView& d) override {
        src = s.GetRect();
        dst = d.GetRect();
        samples = d.SamplesPerPixel();
        return 0;
    }
    bool IsDeletable() const override { return true; }
};

TEST(Copiers, CopyAgreesViewsAndReleaseDeletesOnlyOwnCopiers) {
    int deleted = 0;
    // The copier must come from new, since it reports itself as deletable and ReleaseCopier will
    // delete it.
    auto* copier = new RecordingCopier(&deleted);
    // The stores are never allocated; that is enough here because DoCopy only records rectangles
    // and reads no pixels.
    PlanarImageStore s(4, 8), d(3, 8);
    // The source is 10 rows by 10 columns, the destination 12 by 6, so both are cut to 10 by 6.
    // Each keeps its own top left corner: the source's right edge moves from 13 to 9, the
    // destination's bottom from 12 to 10.
    ImageView sv(Rect{2, 3, 12, 13}, &s), dv(Rect{0, 0, 12, 6}, &d);
    EXPECT_EQ(copier->Copy(sv, dv), 0);
    EXPECT_EQ(copier->src, (Rect{2, 3, 12, 9}));
    EXPECT_EQ(copier->dst, (Rect{0, 0, 10, 6}));
    EXPECT_EQ(copier->samples, 3);
    // The copier no longer exists after this call, so its recorded fields have to be checked
    // before it.
    ReleaseCopier(copier);
    EXPECT_EQ(deleted, 1);
    ReleaseCopier(GetImageCopier(1)); // shared: stays
    ReleaseCopier(nullptr);
    EXPECT_EQ(GetImageCopier(1)->Copy(ImageView(), ImageView()), 0);
}

// ---------------------------------------------------------------------------
// Directional copiers
// ---------------------------------------------------------------------------

// Source pixel of destination (s, r) for a W × H source, from the orientation table.
void SourceOf(int32_t code, int32_t W, int32_t H, int32_t s, int32_t r, int32_t& x, int32_t& y) {
    // Codes 0 to 3 keep the axes and mirror neither, columns, rows or both. Codes 4 to 7 swap
    // them, so s runs along source rows and r along source columns. For example code 5 with W = 3,
    // H = 2 takes destination (0, 0) from x = 0, y = 1.
    switch (code) {
    case 0:
        x = s;
        y = r;
        break;
    case 1:
        x = W - 1 - s;
        y = r;
        break;
    case 2:
        x = s;
        y = H - 1 - r;
        break;
    case 3:
        x = W - 1 - s;
        y = H - 1 - r;
        break;
    case 4:
        x = r;
        y = s;
        break;
    case 5:
        x = r;
        y = H - 1 - s;
        break;
    case 6:
        x = W - 1 - r;
        y = s;
        break;
    default:
        x = W - 1 - r;
        y = H - 1 - s;
        break;
    }
}

TEST(DirectionalCopier, EveryOrientationTopDownAndBottomUp) {
    const int32_t W = 4, H = 3;
    for (bool inverted : {false, true}) {
        for (int32_t code = 0; code < 8; ++code) {
            PlanarImageStore ss(2, 16, W * H);
            ASSERT_EQ(ss.Allocate(), 0);
            // The row step is in bytes: W samples of two bytes in a planar store.
            ImageView src(Rect{0, 0, H, W}, &ss, W * 2, H, inverted);
            for (uint16_t k = 0; k < 2; ++k)
                for (int32_t y = 0; y < H; ++y)
                    for (int32_t x = 0; x < W; ++x) {
                        // This pattern lacks the 1 that Planes adds, so for code 0 each
                        // destination sample starts out one too high and an unwritten one is
                        // noticed.
                        uint16_t v = uint16_t(1000 * k + 10 * y + x);
                        std::memcpy(src.PixelAddress(k, x, y), &v, 2);
                    }
            const bool swap = DirectionSwapsAxes(code);
            // A swapping code turns the 4 × 3 source into a destination 3 wide and 4 high; with
            // the wrong shape the copy would be cut.
            const int32_t dw = swap ? H : W, dh = swap ? W : H;
            Planes<uint16_t> dst(2, dw, dh);
            EXPECT_EQ(GetDirectionalImageCopier(2)->Copy(src, code, dst.View()), 0);
            for (uint16_t k = 0; k < 2; ++k)
                for (int32_t r = 0; r < dh; ++r)
                    for (int32_t s = 0; s < dw; ++s) {
                        int32_t x, y;
                        SourceOf(code, W, H, s, r, x, y);
                        ASSERT_EQ(dst.At(k, s, r), 1000 * k + 10 * y + x)
                            << "code " << code << " inverted " << inverted << " at " << s << "," << r;
                    }
        }
    }
}

TEST(DirectionalCopier, CutsToTheCornerThatLandsTopLeft) {
    // Code 5 of a 3 × 2 source into a 2 × 3 destination: destination row 0
    // holds source column 0 read from the bottom row up.
    Planes<uint8_t> src(1, 3, 2), dst(1, 2, 3);
    EXPECT_EQ(GetDirectionalImageCopier(1)->Copy(src.View(), 5, dst.View()), 0);
    EXPECT_EQ(dst.At(0, 0, 0), src.At(0, 0, 1));
    EXPECT_EQ(dst.At(0, 1, 0), src.At(0, 0, 0));
    EXPECT_EQ(dst.At(0, 0, 2), src.At(0, 2, 1));

    // Code 1 of a 10-wide source into a 6-wide destination: columns 9 down to 4.
    Planes<uint32_t> wide(1, 10, 2), narrow(1, 6, 2);
    // Mirroring starts from the full source width, x = 9 - s, and only then is the width cut.
    // Cutting first would give columns 5 down to 0 instead.
    EXPECT_EQ(GetDirectionalImageCopier(4)->Copy(wide.View(), 1, narrow.View()), 0);
    for (int32_t s = 0; s < 6; ++s)
        EXPECT_EQ(narrow.At(0, s, 1), wide.At(0, 9 - s, 1));

    // Codes above 7 and the null member copy nothing.
    narrow.Clear();
    EXPECT_EQ(GetDirectionalImageCopier(1)->Copy(wide.View(), 8, narrow.View()), 0);
    EXPECT_EQ(GetDirectionalImageCopier(3)->Copy(wide.View(), 0, narrow.View()), 0);
    EXPECT_EQ(narrow.At(0, 0, 0), 0u);
    // The two predicates disagree outside the valid range: code 9 counts as transposing but does
    // not swap axes, so they are not interchangeable.
    EXPECT_TRUE(DirectionIsTransposing(9));
    EXPECT_FALSE(DirectionSwapsAxes(9));
}

// ---------------------------------------------------------------------------
// Palettes
// ---------------------------------------------------------------------------

void SetEntries(Palette& p, const std::vector<uint32_t>& entries) {
    // The ASSERT macro needs a void function, and on failure it leaves only this helper; the
    // calling test goes on.
    ASSERT_EQ(p.AllocateEntries(uint32_t(entries.size())), 0);
    for (size_t i = 0; i < entries.size(); ++i)
        *p.EntryAddress(uint32_t(i)) = entries[i];
}

TEST(Palette, EntriesAreAlwaysFullAndLargeCountsRefused) {
    Palette p;
    SetEntries(p, {MakePaletteEntry(1, 2, 3)});
    // An 8-bit index at or above the count reads a zero entry, inside memory.
    ASSERT_NE(p.EntryAddress(255), nullptr);
    EXPECT_EQ(p.Entry(255), 0u);
    EXPECT_EQ(p.EntryAddress(256), nullptr);

    EXPECT_EQ(p.AllocateEntries(300), kPaletteTooLarge);
    EXPECT_EQ(p.mCount, 1); // unchanged
    EXPECT_EQ(p.Entry(0), MakePaletteEntry(1, 2, 3));
    EXPECT_EQ(ScaleStatusToResult(kPaletteTooLarge), kScaleErrPalette);
    // With no argument the count is taken from mCount. Unlike the refused call with an explicit
    // 300 above, this refusal leaves the palette without entries.
    p.mCount = 257;
    EXPECT_EQ(p.AllocateEntries(), kPaletteTooLarge);
    EXPECT_FALSE(p.HasEntries());

    Palette q;
    SetEntries(q, {MakePaletteEntry(9, 9, 9), MakePaletteEntry(0, 0, 0)});
    // The table is built before copying so that the last check means something: CopyFrom takes
    // count and entries, but not this table.
    ASSERT_EQ(q.BuildGrayInverseTable(), 0);
    Palette copy;
    ASSERT_EQ(copy.CopyFrom(q), 0);
    EXPECT_EQ(copy.mCount, 2);
    EXPECT_EQ(copy.Entry(0), q.Entry(0));
    EXPECT_FALSE(copy.HasGrayInverseTable());
}

TEST(Palette, RGBTableFromOneEntryAndRebuildIsANoOp) {
    Palette p;
    SetEntries(p, {MakePaletteEntry(255, 0, 0)});
    ASSERT_EQ(p.BuildRGBInverseTable(), 0);
    for (size_t c = 0; c < kInverseTableSize; ++c)
        ASSERT_EQ(p.RGBInverseTable[c], 0);
    // The pointer is kept to show that a second build returns success with the same table in
    // place. FreeTables then drops the table while the entries stay.
    const uint8_t* table = p.RGBInverseTable;
    EXPECT_EQ(p.BuildRGBInverseTable(), 0);
    EXPECT_EQ(p.RGBInverseTable, table);
    p.FreeTables();
    EXPECT_FALSE(p.HasRGBInverseTable());
    EXPECT_TRUE(p.HasEntries());
}

TEST(Palette, BlackAndWhiteTablesAreExact) {
    // Black sits at code 0 and white at the far corner, 125 unit steps away
    // (odd, so no code is a tie): a code belongs to black when its fields sum
    // to at most 62.
    Palette p;
    SetEntries(p, {MakePaletteEntry(0, 0, 0), MakePaletteEntry(255, 255, 255)});
    ASSERT_EQ(p.BuildRGBInverseTable(), 0);
    for (uint32_t c = 0; c < kInverseTableSize; ++c) {
        // The code holds a 6-bit field above two 5-bit ones, so the sum runs up to 63 + 31 + 31 =
        // 125. A sum of 62 is 62 steps from black and 63 from white; at 63 this is reversed.
        uint32_t sum = ((c >> 10) & 63) + ((c >> 5) & 31) + (c & 31);
        ASSERT_EQ(p.RGBInverseTable[c], sum <= 62 ? 0 : 1) << c;
    }
    EXPECT_EQ(p.LookupRGB(MakeRGBPixel(250, 250, 250)), 1);
    EXPECT_EQ(p.LookupRGB(MakeRGBPixel(10, 20, 10)), 0);

    // In YUV both have U = V = 0 and Y fields 0 and 63: the Y field decides.
    ASSERT_EQ(p.BuildYUVInverseTable(), 0);
    // Y field 31 is 31 steps from black and 32 from white, field 32 the reverse. The distance in U
    // and V is the same for both entries and cannot change the choice.
    for (uint32_t c = 0; c < kInverseTableSize; ++c)
        ASSERT_EQ(p.YUVInverseTable[c], ((c >> 10) & 63) >= 32 ? 1 : 0);
    // Luminance 200 falls in field 50, which is white's half, however extreme the chroma is.
    EXPECT_EQ(p.LookupYUV(200, -255, 255), 1);

    // Gray: 0..127 to black, 128..255 to white.
    ASSERT_EQ(p.BuildGrayInverseTable(), 0);
    for (int g = 0; g < 256; ++g)
        ASSERT_EQ(p.LookupGray(uint8_t(g)), g < 128 ? 0 : 1) << g;
}

TEST(Palette, GrayTableTiesFollowTheGenerationOrder) {
    struct Case {
        // In the first case level 1 is one step from both entries and goes to index 1; in the
        // second, level 15 is five steps from both 10 and 20 and also goes to index 1.
        std::vector<uint8_t> levels;
        std::vector<uint8_t> expected; // first 24 levels
    };
    // Each generation is processed from its last code back to its first, so
    // the order of the seeds' fronts flips from one generation to the next,
    // and that order settles codes equally far from two seeds.
    const Case cases[] = {
        {{0, 2}, {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {{10, 20, 100}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {{4, 4}, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
                  1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // the last of one level wins
    };
    for (const Case& c : cases) {
        Palette p;
        std::vector<uint32_t> entries;
        for (uint8_t l : c.levels)
            entries.push_back(MakePaletteEntry(l, l, l));
        SetEntries(p, entries);
        ASSERT_EQ(p.BuildGrayInverseTable(), 0);
        for (size_t g = 0; g < c.expected.size(); ++g)
            EXPECT_EQ(p.GrayInverseTable[g], c.expected[g]) << g;
    }
    // 10, 20, 100: level 60 is 40 steps from both 20 and 100 and goes to 20.
    Palette p;
    SetEntries(p,
               {MakePaletteEntry(10, 10, 10), MakePaletteEntry(20, 20, 20), MakePaletteEntry(100, 100, 100)});
    ASSERT_EQ(p.BuildGrayInverseTable(), 0);
    EXPECT_EQ(p.LookupGray(60), 1);
    // Level 61 is 41 steps from 20 but 39 from 100, so the border lies directly after the tie at
    // 60.
    EXPECT_EQ(p.LookupGray(61), 2);
    EXPECT_EQ(p.LookupGray(255), 2);
}

TEST(Palette, SharedCellsGoToTheNearerEntry) {
    // (8, 8, 8), (12, 9, 12), (9, 8, 8) and (8, 9, 8) share one RGB cell,
    // whose colour is (8, 8, 8).
    const uint16_t code = RGBToRGBCode(8, 8, 8);
    ASSERT_EQ(code, RGBToRGBCode(12, 9, 12));
    const RGBPixel cell = RGBCodeToPixel(code);
    EXPECT_EQ(cell, (RGBPixel{8, 8, 8, 0}));
    {
        Palette p;
        // The squared distance to the cell's colour is 16 + 1 + 16 = 33 for the first entry and 0
        // for the second, so the later entry must replace the earlier one.
        SetEntries(p, {MakePaletteEntry(12, 9, 12), MakePaletteEntry(8, 8, 8)});
        ASSERT_EQ(p.BuildRGBInverseTable(), 0);
        EXPECT_EQ(p.RGBInverseTable[code], 1); // nearer wins
    }
    {
        Palette p; // equally near: the earlier keeps it
        // Both entries are at distance 1. Here the first one stays, whereas in the gray table the
        // last of two equal levels wins.
        SetEntries(p, {MakePaletteEntry(9, 8, 8), MakePaletteEntry(8, 9, 8)});
        ASSERT_EQ(p.BuildRGBInverseTable(), 0);
        EXPECT_EQ(p.RGBInverseTable[code], 0);
    }
}

TEST(Palette, UnusableEntriesGiveStatus50) {
    Palette empty;
    SetEntries(empty, {MakePaletteEntry(1, 2, 3, kPaletteEntryEmpty),
                       MakePaletteEntry(5, 5, 5, kPaletteEntryEmpty)});
    EXPECT_EQ(empty.BuildRGBInverseTable(), kPaletteNoUsableEntry);
    EXPECT_EQ(empty.BuildYUVInverseTable(), kPaletteNoUsableEntry);
    EXPECT_EQ(empty.BuildGrayInverseTable(), kPaletteNoUsableEntry);
    EXPECT_FALSE(empty.HasRGBInverseTable());
    EXPECT_FALSE(empty.HasYUVInverseTable());
    EXPECT_FALSE(empty.HasGrayInverseTable());
    EXPECT_EQ(empty.LookupRGB(MakeRGBPixel(1, 2, 3)), 0); // no table: no read

    Palette colours;
    // Neither pure red nor pure blue is a gray, so the gray table finds nothing to use while the
    // RGB table builds normally from the same entries.
    SetEntries(colours, {MakePaletteEntry(255, 0, 0), MakePaletteEntry(0, 0, 255)});
    EXPECT_EQ(colours.BuildGrayInverseTable(), kPaletteNoUsableEntry);
    EXPECT_EQ(colours.BuildRGBInverseTable(), 0);
    EXPECT_EQ(colours.LookupRGB(MakeRGBPixel(200, 10, 30)), 0);
    EXPECT_EQ(colours.LookupRGB(MakeRGBPixel(20, 10, 230)), 1);

    Palette none; // no entries at all
    EXPECT_EQ(none.BuildRGBInverseTable(), kPaletteNoUsableEntry);
}

TEST(PixelCodes, CodesAndRepresentatives) {
    // Green (0, 255, 0): Y 128 → field 32, U = V = 255 → field 15.
    EXPECT_EQ(YUVToYUVCode(PixelToYUV(MakeRGBPixel(0, 255, 0))), (32 << 10) | (15 << 5) | 15);
    // The chroma fields keep the sign in 5 bits: -255 shifted right by 4 is -16, stored as 16, and
    // -1 stays -1, stored as 31.
    EXPECT_EQ(YUVToYUVCode(0, -255, -1), (16 << 5) | 31);
    struct Row {
        uint16_t code;
        YUVPixel cell;
    };
    const Row rows[] = {
        {0, {0, 0, 0, 0}},
        {(63 << 10) | (15 << 5) | 15, {255, 254, 255, 0}},
        {(16 << 5) | 16, {0, -256, -256, 0}},
        {(31 << 5) | 31, {0, -2, -1, 0}},
    };
    for (const Row& r : rows)
        EXPECT_EQ(YUVCodeToYUV(r.code), r.cell) << r.code;

    uint8_t r, g, b;
    // The channels are cut to the 5-bit levels 31, 16 and 0. Widening repeats the top bits below,
    // so 16 becomes 128 + 4 = 132 and 31 reaches the full 255.
    RGB5ToRGB(RGBToRGB5(255, 128, 7), r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 132);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(RGBToRGBCode(255, 255, 255), 0xFFFF);

    EXPECT_EQ(ClampedDifference8(10, 20), 0);
    EXPECT_EQ(ClampedDifference8(300, 0), 255);
    EXPECT_EQ(HalveChroma8(-255), 0);
    EXPECT_EQ(HalveChroma8(255), 255);
    EXPECT_EQ(UnhalveChroma8(255), 255);
    // 128 stands for zero chroma and both ends are exact, so the mapping is not one straight line:
    // 2 · 128 - 255 would give 1.
    EXPECT_EQ(UnhalveChroma8(128), 0);
    EXPECT_EQ(UnhalveChroma8(0), -255);
    EXPECT_EQ(HalveChroma16(65535), 65535);
    EXPECT_EQ(UnhalveChroma16(32768), 0);
    // Green is the luminance plus a quarter of the chroma sum: 100 + 80 / 4 = 120. The 16-bit case
    // below would reach 65735 and is held at 65535.
    EXPECT_EQ(GreenFromYUV8(100, 40, 40), 120);
    EXPECT_EQ(GreenFromYUV16(65535, 400, 400), 65535);
    EXPECT_EQ(PixelDistance(MakeRGBPixel(0, 0, 0), MakeRGBPixel(1, 2, 3)), 14);
}

TEST(ColorFormats, LookupsAndViewMatches) {
    // A negative size marks signed samples. Format numbers outside the table, such as 28 and -1,
    // answer 0.
    EXPECT_EQ(ColorFormatBits(11), -9);
    EXPECT_EQ(ColorFormatBytes(6), 4);
    EXPECT_EQ(ColorFormatComponents(18), 4);
    EXPECT_EQ(ColorFormatComponents(0), 0);
    EXPECT_EQ(ColorFormatBits(28), 0);
    EXPECT_EQ(ColorFormatBytes(-1), 0);

    struct Row {
        int32_t format;
        uint16_t samples;
        int16_t size;
        bool matches;
    };
    // Sign and sample count matter for format 11, format 19 accepts both -10 and 9 bits, and
    // format 0 takes 7 samples because it names no component count.
    const Row rows[] = {
        {11, 3, -9, true},  {11, 3, 9, false}, {11, 4, -9, false}, {12, 4, -9, true}, {0, 7, 8, true},
        {0, 1, 16, false},  {24, 2, -9, true}, {6, 1, -17, true},  {8, 1, 12, true},  {8, 1, 16, false},
        {19, 4, -10, true}, {19, 4, 9, true},  {23, 3, -17, true}, {27, 3, 16, true}, {28, 3, 8, false},
    };
    for (const Row& r : rows) {
        // The store is not allocated, as the match needs only the sample count and size it
        // describes.
        PlanarImageStore s(r.samples, r.size);
        ImageView v(Rect{0, 0, 1, 1}, &s);
        EXPECT_EQ(ViewMatchesColorFormat(r.format, v), r.matches) << r.format << " " << r.size;
    }
    EXPECT_FALSE(ViewMatchesColorFormat(0, ImageView()));
}

} // namespace
} // namespace stng
