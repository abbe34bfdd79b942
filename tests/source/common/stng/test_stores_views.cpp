// Image stores and image views of the scaling engine: allocation and
// ownership rules of the stores, addressing of views (top-down, bottom-up,
// component maps) and the rules for deriving sub-views.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "stng_core/imagestore.h"
#include "stng_core/imageview.h"
#include "vx/core/VXLog.h"

#include "log_capture.h"

namespace stng {
namespace {

using scalora_test::LogCapture;

std::string ClassName(const ImageStore& s) {
    char name[32];
    s.GetClassName(name);
    return name;
}

// ---------------------------------------------------------------------------
// Stores
// ---------------------------------------------------------------------------

TEST(ImageStore, ComponentSizeGivesBytesAndRange) {
    struct Row {
        int16_t size;
        uint16_t bytes;
        int32_t min, max;
    };
    const Row rows[] = {
        {8, 1, 0, 255},          {12, 2, 0, 4095},  {-9, 2, -255, 255},     {-16, 2, -32767, 32767},
        {-17, 4, -65535, 65535}, {16, 2, 0, 65535}, {31, 4, 0, 0x7FFFFFFF}, {0, 1, 0, 0},
    };
    for (const Row& r : rows) {
        SimpleImageStore s(r.size, 10);
        EXPECT_EQ(s.ComponentSizeInBytes(), r.bytes) << r.size;
        EXPECT_EQ(s.Increment(), r.bytes) << r.size;
        EXPECT_EQ(s.MinSampleValue(), r.min) << r.size;
        EXPECT_EQ(s.MaxSampleValue(), r.max) << r.size;
    }
    EXPECT_EQ(SimpleImageStore(65).ComponentSizeInBytes(), 0xFFFF);
}

TEST(ImageStore, ResizingReleasesOnlyWhenTheByteWidthOrLengthChanges) {
    SimpleImageStore s(8, 16);
    ASSERT_EQ(s.Allocate(), 0);
    EXPECT_TRUE(s.OwnsBuffer());
    s.SetComponentSize(12); // 1 byte → 2 bytes
    EXPECT_EQ(s.Buffer(), nullptr);
    ASSERT_EQ(s.Allocate(), 0);
    uint8_t* before = s.Buffer();
    s.SetComponentSize(16); // still 2 bytes
    EXPECT_EQ(s.Buffer(), before);
    s.SetLength(16); // same length
    EXPECT_EQ(s.Buffer(), before);
    s.SetLength(17);
    EXPECT_EQ(s.Buffer(), nullptr);

    PlanarImageStore p(3, 8, 4);
    ASSERT_EQ(p.Allocate(), 0);
    p.SetComponentLength(1, 5); // any plane's length change releases every plane
    for (uint16_t k = 0; k < 3; ++k)
        EXPECT_EQ(p.ComponentBase(k), nullptr);
    ASSERT_EQ(p.Allocate(), 0);
    p.SetNumComponents(2);
    EXPECT_EQ(p.ComponentBase(0), nullptr);
}

TEST(ImageStore, BorrowedMemoryIsNeverFreedOrWritten) {
    std::vector<uint8_t> a(8, 7), b(8, 9);
    SimpleImageStore s(8, 8, a.data());
    EXPECT_FALSE(s.OwnsBuffer());
    s.Deallocate();
    EXPECT_EQ(s.Buffer(), nullptr);
    EXPECT_EQ(a[0], 7);

    void* planes[2] = {a.data(), b.data()};
    {
        PlanarImageStore p(2, 8, 8, planes);
        p.Deallocate(); // keeps the borrowed addresses
        EXPECT_EQ(p.ComponentBase(0), a.data());
        EXPECT_EQ(p.ComponentBase(1), b.data());
        // Allocating replaces the borrowed addresses with planes of its own.
        ASSERT_EQ(p.Allocate(), 0);
        EXPECT_NE(p.ComponentBase(0), a.data());
        EXPECT_TRUE(p.OwnsBuffers());
    } // destruction frees only the store's own planes (ASan checks)
    {
        ChunkyImageStore c(2, 8, 4, a.data());
        SimpleImageStore t(8, 8, b.data());
        // Stores destroyed over borrowed memory leave it alone.
    }
    EXPECT_EQ(a[0], 7);
    EXPECT_EQ(b[7], 9);
}

TEST(ImageStore, ComponentLengthOutsideTheStoreIsZero) {
    SimpleImageStore s(8, 10);
    EXPECT_EQ(s.ComponentLength(0), 10u);
    EXPECT_EQ(s.ComponentLength(1), 0u);
    PlanarImageStore p(3, 8, 10);
    EXPECT_EQ(p.ComponentLength(2), 10u);
    EXPECT_EQ(p.ComponentLength(5), 0u);
    EXPECT_EQ(p.ComponentBase(30), nullptr);
    ChunkyImageStore c(3, 8, 10);
    EXPECT_EQ(c.ComponentLength(2), 10u);
    EXPECT_EQ(c.ComponentLength(3), 0u);
    // More than 24 components are cut to 24.
    EXPECT_EQ(PlanarImageStore(40).NumComponents(), kMaxComponents);
}

TEST(ImageStore, InterleavedLayout) {
    ChunkyImageStore c(3, 8, 5);
    EXPECT_EQ(c.Increment(), 3);
    EXPECT_EQ(c.PixelStore()->ComponentSizeInBytes(), 4); // a 24-bit pixel reserves 4 bytes
    ASSERT_EQ(c.Allocate(), 0);
    uint8_t* base = c.PixelStore()->Buffer();
    EXPECT_EQ(c.ComponentBase(2), base + 2);
    c.Fill(0x55);
    c.ComponentBase(1)[3 * 4] = 0x11; // component 1 of pixel 4
    EXPECT_EQ(base[3 * 4 + 1], 0x11);
    EXPECT_EQ(base[3 * 4 + 2], 0x55);

    ChunkyImageStore wide(4, 16, 2);
    EXPECT_EQ(wide.Increment(), 8);
    EXPECT_EQ(wide.PixelStore()->ComponentSizeInBytes(), 8);
    // Pixels wider than 64 bits take exactly their bytes, not the 0xFFFF of
    // an unsupported width.
    ChunkyImageStore wider(5, 16, 2);
    EXPECT_EQ(wider.Increment(), 10);
    EXPECT_EQ(wider.PixelStore()->ComponentSizeInBytes(), 10);
    ASSERT_EQ(wider.Allocate(), 0);
    wider.SetNumComponents(3); // reshaping releases the pixels
    EXPECT_EQ(wider.ComponentBase(0), nullptr);
    EXPECT_EQ(wider.Increment(), 6);
}

TEST(ImageStore, TemporaryStoreOnlyGrows) {
    TemporaryImageStore t(16);
    EXPECT_EQ(t.Reserve(Rect{0, 0, 0, 10}), 0); // empty: nothing allocated
    EXPECT_EQ(t.Buffer(), nullptr);
    EXPECT_EQ(t.Capacity(), 0u);

    ASSERT_EQ(t.Reserve(Rect{0, 0, 10, 10}), 0);
    uint8_t* first = t.Buffer();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(t.Capacity(), 100u);
    ASSERT_EQ(t.Reserve(Rect{0, 0, 5, 10}), 0);
    EXPECT_EQ(t.Buffer(), first);
    ASSERT_EQ(t.Reserve(Rect{3, 3, 13, 13}), 0);
    EXPECT_EQ(t.Buffer(), first);
    EXPECT_EQ(t.Capacity(), 100u);
    ASSERT_EQ(t.Reserve(Rect{0, 0, 10, 15}), 0);
    EXPECT_EQ(t.Capacity(), 150u);
    EXPECT_EQ(t.Length(), 150u);
    std::memset(t.Buffer(), 0, 150 * 2); // the whole area is usable (ASan checks)
    t.Deallocate();
    EXPECT_EQ(t.Capacity(), 0u);
    EXPECT_EQ(t.Buffer(), nullptr);
    EXPECT_EQ(ClassName(t), "TemporaryImageStore");
}

TEST(ImageStore, SizesBeyondTheAddressSpaceAreRefused) {
    // 64-bit lengths: a product that would wrap is refused with status 1 and
    // leaves no memory, never a smaller buffer.
    SimpleImageStore s(16, std::numeric_limits<size_t>::max() / 2 + 1);
    EXPECT_EQ(s.Allocate(), 1);
    EXPECT_EQ(s.Buffer(), nullptr);

    PlanarImageStore p(2, 32);
    p.SetComponentLength(0, 4);
    p.SetComponentLength(1, std::numeric_limits<size_t>::max() / 4 + 1);
    EXPECT_EQ(p.Allocate(), 1);
    EXPECT_EQ(p.ComponentBase(0), nullptr);
    EXPECT_EQ(p.ComponentBase(1), nullptr);

    // The largest rectangle has an area near 2^62; at 4 bytes a sample that
    // is beyond what a byte offset can address.
    TemporaryImageStore t(32);
    const int32_t big = std::numeric_limits<int32_t>::max();
    EXPECT_EQ(t.Reserve(Rect{0, 0, big, big}), 1);
    EXPECT_EQ(t.Buffer(), nullptr);
    EXPECT_EQ(t.Capacity(), 0u);
    EXPECT_EQ(ScaleStatusToResult(1), kScaleErrNotMade);
}

TEST(ImageStore, CopyFromCopiesTheShorterLengthPerComponent) {
    PlanarImageStore src(2, 16, 6);
    ASSERT_EQ(src.Allocate(), 0);
    for (uint16_t k = 0; k < 2; ++k)
        for (int i = 0; i < 6; ++i)
            reinterpret_cast<uint16_t*>(src.ComponentBase(k))[i] = uint16_t(100 * k + i);

    ChunkyImageStore dst(2, 16, 4);
    ASSERT_EQ(dst.Allocate(), 0);
    dst.Fill(-1);
    dst.CopyFrom(src);
    const uint16_t* d = reinterpret_cast<const uint16_t*>(dst.PixelStore()->Buffer());
    EXPECT_EQ(std::vector<uint16_t>(d, d + 8), (std::vector<uint16_t>{0, 100, 1, 101, 2, 102, 3, 103}));

    // A source component without memory copies nothing for that component.
    std::vector<uint8_t> plane(4, 0);
    void* partial[2] = {plane.data(), nullptr};
    PlanarImageStore gaps(2, 16, 2, partial);
    dst.Fill(7);
    dst.CopyFrom(gaps);
    EXPECT_EQ(d[0], 0);
    EXPECT_EQ(d[1], 7);

    // A narrower source is never read past its end: 5 one-byte samples hold
    // only 4 whole two-byte reads.
    std::vector<uint8_t> narrow = {1, 2, 3, 4, 5};
    SimpleImageStore small(8, narrow.size(), narrow.data());
    SimpleImageStore wide(16, 5);
    ASSERT_EQ(wide.Allocate(), 0);
    wide.Fill(0);
    wide.CopyFrom(small);
    EXPECT_EQ(reinterpret_cast<uint16_t*>(wide.Buffer())[4], 0);
}

TEST(ImageStore, FillTruncatesToTheSampleWidth) {
    SimpleImageStore s8(8, 3), s32(32, 3), huge(80, 3);
    ASSERT_EQ(s8.Allocate(), 0);
    ASSERT_EQ(s32.Allocate(), 0);
    s8.Fill(0x1FF);
    EXPECT_EQ(s8.Buffer()[2], 0xFF);
    s32.Fill(-255);
    int32_t v;
    std::memcpy(&v, s32.Buffer() + 8, 4);
    EXPECT_EQ(v, -255);
    huge.Fill(1); // no width: nothing happens, no memory touched
    EXPECT_EQ(huge.Buffer(), nullptr);
}

TEST(ImageStore, CreationFunctionsPickTheLayout) {
    const Rect r{0, 0, 3, 4};
    std::unique_ptr<ImageStore> a(NewImageStoreForRect(1, 8, r, true));
    std::unique_ptr<ImageStore> b(NewImageStoreForRect(3, 8, r, true));
    std::unique_ptr<ImageStore> c(NewImageStoreForRect(3, 8, r, false));
    std::unique_ptr<ImageStore> d(NewImageStore(0x10001, 16, 4, 3)); // only the low 16 bits count
    std::unique_ptr<ImageStore> e(NewSimpleImageStoreForRect(8, Rect{5, 5, 4, 9}));
    EXPECT_EQ(ClassName(*a), "SimpleImageStore");
    EXPECT_EQ(ClassName(*b), "PlanarImageStore");
    EXPECT_EQ(ClassName(*c), "ChunkyImageStore");
    EXPECT_EQ(ClassName(*d), "SimpleImageStore");
    EXPECT_EQ(b->ComponentLength(2), 12u);
    EXPECT_EQ(c->ComponentLength(1), 12u);
    EXPECT_EQ(e->ComponentLength(0), 0u);
    EXPECT_EQ(b->ComponentBase(0), nullptr); // none allocates

    std::vector<uint8_t> mem(24);
    void* planes[3] = {mem.data(), mem.data() + 8, mem.data() + 16};
    std::unique_ptr<ImageStore> w1(WrapPlanarImageStore(1, 8, 8, planes));
    std::unique_ptr<ImageStore> w3(WrapPlanarImageStore(3, 8, 8, planes));
    std::unique_ptr<ImageStore> wc(WrapChunkyImageStore(3, 8, 8, mem.data()));
    EXPECT_EQ(ClassName(*w1), "SimpleImageStore");
    EXPECT_EQ(w3->ComponentBase(2), mem.data() + 16);
    EXPECT_EQ(wc->ComponentBase(2), mem.data() + 2);
}

TEST(ImageStore, DebugDumpWritesTheFields) {
    LogCapture log;
    PlanarImageStore p(3, -9, 4);
    p.DebugDump(2);
    const std::vector<std::string> entries = log.entries();
    ASSERT_EQ(entries.size(), 6u);
    EXPECT_NE(entries[0].find("  ----- dumping PlanarImageStore ------->"), std::string::npos);
    EXPECT_NE(entries[2].find("mComponentSize        = -9"), std::string::npos);
}

// ---------------------------------------------------------------------------
// Views
// ---------------------------------------------------------------------------

TEST(ImageView, TopDownAddressing) {
    PlanarImageStore p(3, 16, 5 * 4);
    ASSERT_EQ(p.Allocate(), 0);
    ImageView v(Rect{0, 0, 4, 5}, &p);
    EXPECT_EQ(v.SamplesPerPixel(), 3);
    EXPECT_EQ(v.RowBytes(), 10);
    EXPECT_EQ(v.BytesPerPixel(), 2);
    EXPECT_EQ(v.ColumnHeight(), 4);
    EXPECT_EQ(v.PixelAddress(1, 3, 2), p.ComponentBase(1) + 2 * 10 + 3 * 2);
    EXPECT_EQ(v.PixelAddress(3, 0, 0), nullptr); // not a sample of the view

    ImageView sub = v.SubView(Rect{1, 2, 3, 4});
    EXPECT_EQ(sub.ComponentAddress(2), p.ComponentBase(2) + 1 * 10 + 2 * 2);
    ViewWalk w = sub.Walk();
    EXPECT_EQ(w.rows, 2);
    EXPECT_EQ(w.columns, 2);
    EXPECT_EQ(w.Offset(1, 1), 10 + 2);
    EXPECT_EQ(w.rowAdjust, 10 - 2 * 2);

    // Interleaved: samples of one pixel side by side.
    ChunkyImageStore c(3, 8, 20);
    ASSERT_EQ(c.Allocate(), 0);
    ImageView cv(Rect{0, 0, 4, 5}, &c);
    EXPECT_EQ(cv.RowBytes(), 15);
    EXPECT_EQ(cv.PixelAddress(2, 1, 1), c.PixelStore()->Buffer() + 15 + 3 + 2);
}

TEST(ImageView, BottomUpAddressing) {
    std::vector<uint8_t> mem(100 * 8);
    SimpleImageStore s(8, mem.size(), mem.data());
    ImageView v(Rect{10, 0, 20, 8}, &s, 8, 100, true);
    // The lowest address is memory row 80, which holds image row 19.
    EXPECT_EQ(v.ComponentAddress(0), mem.data() + 80 * 8);
    EXPECT_EQ(v.PixelAddress(0, 0, 19), mem.data() + 80 * 8);
    EXPECT_EQ(v.RowAddress(0, 0), mem.data() + 89 * 8); // image row 10
    ViewWalk w = v.Walk();
    EXPECT_EQ(w.startOffset, 9 * 8);
    EXPECT_EQ(w.rowStride, -8);
    EXPECT_EQ(w.rowAdjust, -16);
    EXPECT_EQ(v.ComponentAddress(0) + w.Offset(9, 0), mem.data() + 80 * 8);
}

TEST(ImageView, RowOffsetsAre64Bit) {
    // Rows of 3 GB: row 2 lies 6 GB in. Only addresses are formed here.
    std::vector<uint8_t> mem(16);
    SimpleImageStore s(8, mem.size(), mem.data());
    const ptrdiff_t rowBytes = 3'000'000'000;
    ImageView v(Rect{0, 0, 4, 4}, &s, rowBytes, 4, false);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(v.PixelAddress(0, 1, 2)) - reinterpret_cast<uintptr_t>(mem.data()),
              uintptr_t(6'000'000'001));
    ImageView inv(Rect{0, 0, 4, 4}, &s, rowBytes, 4, true);
    EXPECT_EQ(inv.Walk().startOffset, 3 * rowBytes);
    // A view over a whole image wider than 2^31 bytes per row.
    ChunkyImageStore c(4, 16);
    ImageView wide(Rect{0, 0, 1, 400'000'000}, &c);
    EXPECT_EQ(wide.RowBytes(), ptrdiff_t(3'200'000'000));
}

TEST(ImageView, ComponentMaps) {
    PlanarImageStore p(4, 8, 4);
    ASSERT_EQ(p.Allocate(), 0);
    const uint16_t map[3] = {3, 1, 0};
    ImageView v(Rect{0, 0, 2, 2}, &p, 2, 2, 3, map, false);
    EXPECT_EQ(v.ComponentAddress(0), p.ComponentBase(3));
    EXPECT_EQ(v.ComponentAddress(2), p.ComponentBase(0));

    ImageView rgb(Rect{0, 0, 2, 2}, &p);
    const uint16_t pick[2] = {2, 0};
    ImageView two(rgb, 2, pick);
    EXPECT_EQ(two.SamplesPerPixel(), 2);
    EXPECT_EQ(two.Component(0), 2);
    EXPECT_EQ(two.Component(1), 0);
    ImageView twice(v, 2, pick); // indices go through the given view's map
    EXPECT_EQ(twice.Component(0), 0);
    EXPECT_EQ(twice.Component(1), 3);
}

TEST(ImageView, SubViewCutsAndLogsOnlyOutsideRequests) {
    SimpleImageStore s(8, 10 * 20);
    ImageView v(Rect{5, 10, 15, 30}, &s); // 20 wide, 10 high
    struct Row {
        Rect request;
        Rect expected;
        bool logs;
    };
    const Row rows[] = {
        {{0, 0, 10, 20}, {5, 10, 15, 30}, false},   // the whole view
        {{2, 3, 4, 8}, {7, 13, 9, 18}, false},      // inside
        {{0, 0, 10, 25}, {5, 10, 15, 30}, true},    // 5 columns past the right edge
        {{-3, -2, 4, 4}, {5, 10, 9, 14}, true},     // above and left
        {{4, 4, 4, 9}, {9, 14, 9, 19}, false},      // empty: shifted, not cut
        {{20, 40, 30, 50}, {25, 50, 15, 30}, true}, // outside: empty intersection
    };
    for (const Row& r : rows) {
        LogCapture log;
        ImageView sub = v.SubView(r.request);
        EXPECT_EQ(sub.GetRect(), r.expected);
        EXPECT_EQ(log.entries().size(), r.logs ? 4u : 0u);
        EXPECT_EQ(sub.SamplesPerPixel(), v.SamplesPerPixel());
    }
    LogCapture log;
    v.SubView(Rect{0, 0, 10, 25});
    const std::vector<std::string> entries = log.entries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_NE(entries[1].find("r:(10,5,25,10)"), std::string::npos);
    EXPECT_NE(entries[3].find("*this:(10,5,20,10)"), std::string::npos);

    ImageView empty;
    EXPECT_EQ(empty.SubView(Rect{0, 0, 3, 3}).GetRect(), Rect{});
}

TEST(ImageView, OffsetViewAndCopyIfSameSize) {
    PlanarImageStore p(3, 8, 100);
    ImageView v(Rect{0, 0, 10, 10}, &p);
    ImageView off = v.OffsetView(Rect{-5, 8, 20, 30}, 2);
    EXPECT_EQ(off.GetRect(), (Rect{-5, 8, 20, 30})); // not cut
    EXPECT_EQ(off.SamplesPerPixel(), 2);

    ImageView same = ImageView::CopyIfSameSize(v, 10, 10, 3);
    EXPECT_EQ(same.GetRect(), v.GetRect());
    EXPECT_EQ(same.SamplesPerPixel(), 3);
    ImageView part = ImageView::CopyIfSameSize(v.SubView(Rect{2, 2, 8, 8}), 4, 6, 1);
    EXPECT_EQ(part.GetRect(), (Rect{2, 2, 8, 6}));
    EXPECT_EQ(part.SamplesPerPixel(), 1);

    EXPECT_EQ(ImageView().MaxSampleValue(), 0);
    EXPECT_EQ(ImageView().ComponentAddress(0), nullptr);
}

} // namespace
} // namespace stng
