// Mip levels, tile bits and blocks of the layer image data source, and the
// levels' life across threads.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "VXImageDataSource.h"
#include "vx/corefoundation/CFString.h"

namespace {

// One reference for the test, released at the end of the scope.
struct Image {
    VXImageRef ref = nullptr;
    Image() = default;
    explicit Image(VXImageRef r) : ref(r) {}
    // Runs with ref still null whenever a call under test handed nothing out, so the release has
    // to accept null.
    ~Image() { VXImageRelease(ref); }
    // Copying is barred because two holders of one reference would release it twice.
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    // Drops the held reference before lending the slot, so one Image can receive the result of
    // several calls in a row. After a failed call it holds null rather than the earlier image.
    VXImageRef* out() {
        VXImageRelease(ref);
        ref = nullptr;
        return &ref;
    }
};

// Takes the reference that new gives and returns it through Release instead of delete. The tests
// declare the Source ahead of their images, so at the end of a test the images are released first
// and the source goes last.
struct Source {
    VXImageDataSource* src = new VXImageDataSource;
    ~Source() { src->Release(); }
    VXImageDataSource* operator->() const { return src; }
};

// Builds an interleaved image and passes ownership of it to the caller. Only x and y of origin are
// used; its width and height are ignored in favour of w and h. A fill of 0 skips the fill call
// altogether.
VXImageRef makeImage(int32_t w, int32_t h, int32_t planes = 3, int32_t colorSpace = kVXColorSpaceRGB,
                     int32_t depth = 8, int32_t transparency = 0, uint8_t fill = 0, VXRect origin = {}) {
    VXImageRef image = nullptr;
    // EXPECT is needed here, since the ASSERT macros return without a value and would not compile
    // in a function that returns an image.
    EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{origin.x, origin.y, w, h}, depth, planes, colorSpace,
                                          transparency, kVXImageInterleaved, &image));
    if (image && fill) VXImageFill(image, fill);
    return image;
}

// A grey 8-bit image whose pixel (x, y) holds (x * 7 + y * 13) & 0xFF.
VXImageRef makeGradient(int32_t w, int32_t h) {
    VXImageRef image = makeImage(w, h, 1, kVXColorSpaceGray);
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x)
            row[size_t(x)] = uint8_t((x * 7 + y * 13) & 0xFF);
        VXImageWrite2(image, VXRect{0, y, w, 1}, 0, -1, row.data(), 0, 0);
    }
    return image;
}

// Reads all planes of the whole image into one tightly packed buffer, so two images can be
// compared with a plain vector equality. The buffer size is width times height times planes times
// bytes per plane sample, which keeps 16-bit images correct.
std::vector<uint8_t> pixels(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint8_t> out(size_t(b.width) * size_t(b.height) * size_t(VXImageGetNumPlanes(image)) *
                             size_t(VXImageGetPlaneBytes(image)));
    EXPECT_EQ(0, VXImageRead2(image, b, 0, -1, out.data(), 0, 0));
    return out;
}

// Packs the first four characters with the first one in the highest byte: "rgba" gives 0x72676261.
// Each character goes through uint8_t first so that a negative char cannot spread its sign into
// the higher bytes. The string must hold at least four characters.
uint32_t code(const char* c) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

} // namespace

TEST(ImageDataSource, TileBitsFollowTheLevelSizes) {
    Source s;
    Image full(makeImage(1000, 600));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, full.ref));
    // Tiles are 512 pixels wide and high and partial ones count: 1000 needs 2 columns and 600
    // needs 2 rows.
    EXPECT_EQ(2, s->tileRows(0));
    EXPECT_EQ(2, s->tileColumns(0));
    // initialize records the kind of the source on the level 0 image itself, which is where the
    // mode test below reads kKindMask back.
    EXPECT_EQ(2, VXImageGetRefCon2(full.ref));

    Image level2;
    ASSERT_EQ(0, s->GetImageAtLevel(2, VXImageDataSource::kFlagNoPixels, level2.out()));
    // Level 2 is a quarter of each side: 1000 / 4 = 250 and 600 / 4 = 150, which also fits a
    // single tile.
    EXPECT_EQ(250, VXImageGetWidth(level2.ref));
    EXPECT_EQ(150, VXImageGetHeight(level2.ref));
    EXPECT_EQ(2, VXImageGetMipLevel(level2.ref));
    EXPECT_EQ(1, s->tileRows(2));
    EXPECT_EQ(1, s->tileColumns(2));
    // Asking for level 2 must not bring level 1 into use as a by-product.
    EXPECT_FALSE(s->levelInUse(1));
}

TEST(ImageDataSource, LevelZeroAndLevelsOutOfRange) {
    Source s;
    Image none;
    // Nothing to hand out before level 0 exists.
    EXPECT_EQ(-1, s->GetImageAtLevel(0, 0, none.out()));
    EXPECT_EQ(nullptr, none.ref);

    Image full(makeImage(64, 32));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, full.ref));
    // Valid levels are 0 to 19, so 20 is the first one past the end, and -1 checks the lower
    // bound.
    for (int32_t level : {20, 21, -1, 1000}) {
        Image out;
        EXPECT_EQ(-1, s->GetImageAtLevel(level, 0, out.out())) << level;
        // A refused call must leave the result null, otherwise the Image destructor would release
        // something it does not own.
        EXPECT_EQ(nullptr, out.ref);
        EXPECT_EQ(-1, VXImageDataSourceGetImageAtLevel(s.src, level, out.out()));
        EXPECT_EQ(-1, s->setLevelImage(level, full.ref));
        EXPECT_EQ(-1, s->updateLevels(VXRect{0, 0, 8, 8}, level));
        // Sized for one 16 x 16 block of three 8-bit planes, 768 bytes. It is left unfilled
        // because both block calls are expected to refuse the level.
        uint8_t block[16 * 16 * 3];
        // The block calls only promise a nonzero code here, whereas the level calls above are held
        // to exactly -1.
        EXPECT_NE(0, s->GetImageBlock(0, 0, 16, level, block));
        EXPECT_NE(0, s->SetImageBlock(0, 0, 16, level, block));
        EXPECT_FALSE(s->levelInUse(level));
        EXPECT_FALSE(s->tileBit(level, 0, 0));
    }
    EXPECT_EQ(-1, VXImageDataSourceGetImageAtLevel(nullptr, 0, none.out()));

    // Level 0 is level 0 whatever the flags.
    Image zero;
    ASSERT_EQ(0, s->GetImageAtLevel(0, VXImageDataSource::kFlagNoPixels, zero.out()));
    // The same image comes back, not a copy, so writing through this handle changes the level 0 of
    // the source.
    EXPECT_EQ(full.ref, zero.ref);
    EXPECT_EQ(20, VXImageDataSourceGetLevelCount(s.src));
    EXPECT_EQ(0, VXImageDataSourceGetFirstLevel(s.src));
}

TEST(ImageDataSource, AcceptedImagesAndImageModes) {
    struct Row {
        // planes includes the transparency plane: RGB with transparency is 4 and CMYK with
        // transparency is 5.
        int32_t colorSpace, planes, transparency, depth;
        const char* mode; // null: refused with 1020
    };
    const Row rows[] = {
        {kVXColorSpaceGray, 1, 0, 8, "gra8"}, {kVXColorSpaceGray, 1, 0, 16, "gr16"},
        {kVXColorSpaceGray, 2, 1, 8, "grA8"}, {kVXColorSpaceGray, 2, 1, 16, "gA16"},
        {kVXColorSpaceRGB, 3, 0, 8, "rgb8"},  {kVXColorSpaceRGB, 3, 0, 16, "rg16"},
        {kVXColorSpaceRGB, 4, 1, 8, "rgba"},  {kVXColorSpaceRGB, 4, 1, 16, "ra16"},
        {kVXColorSpaceCMYK, 4, 0, 8, "cmyk"}, {kVXColorSpaceCMYK, 5, 1, 16, "cm16"},
        {kVXColorSpaceRGB, 2, 0, 8, nullptr}, {kVXColorSpaceRGB, 5, 1, 8, nullptr},
        {kVXColorSpaceLab, 3, 0, 8, nullptr},
    };
    for (const Row& r : rows) {
        // A new source for each row, so that a refused image cannot appear accepted because an
        // earlier row left a level 0 behind.
        Source s;
        Image image(makeImage(10, 10, r.planes, r.colorSpace, r.depth, r.transparency));
        const VXResult err = s->initialize(VXImageDataSource::kKindMask, nullptr, image.ref);
        if (r.mode) {
            EXPECT_EQ(0, err) << r.mode;
            EXPECT_EQ(code(r.mode), VXImageDataSourceGetImageMode(image.ref));
            EXPECT_TRUE(s->levelInUse(0));
            EXPECT_EQ(VXImageDataSource::kKindMask, VXImageGetRefCon2(image.ref));
        } else {
            EXPECT_EQ(kVXErrImageMode, err) << r.colorSpace << "/" << r.planes;
            EXPECT_EQ(0u, VXImageDataSourceGetImageMode(image.ref));
            // A refused image must not be kept: the source still has no level 0 after the error.
            EXPECT_FALSE(s->levelInUse(0));
        }
    }
}

TEST(ImageDataSource, BlocksAtTheEdges) {
    Source s;
    Image full(makeImage(700, 700, 1, kVXColorSpaceGray, 8, 0, 77));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindMask, nullptr, full.ref));
    // The buffer starts at 0xEE, a value found neither in the image nor in the padding, so any
    // byte the call fails to write shows up.
    std::vector<uint8_t> block(512 * 512, 0xEE);
    // Block row 1, column 1 starts at pixel (512, 512), so 700 - 512 = 188 columns and rows of it
    // lie inside the image and the rest must be zero.
    ASSERT_EQ(0, s->GetImageBlock(1, 1, 512, 0, block.data()));
    for (int32_t y = 0; y < 512; ++y)
        for (int32_t x = 0; x < 512; ++x)
            ASSERT_EQ((x < 188 && y < 188) ? 77 : 0, block[size_t(y) * 512 + size_t(x)]) << x << "," << y;
    // A block wholly outside the level reads as zeros.
    std::fill(block.begin(), block.end(), 0xEE);
    // Block row 3 starts at y = 1536, far below the 700 rows, yet the call has to succeed. Only
    // negative or otherwise invalid arguments are errors.
    ASSERT_EQ(0, s->GetImageBlock(3, 0, 512, 0, block.data()));
    EXPECT_TRUE(std::all_of(block.begin(), block.end(), [](uint8_t v) { return v == 0; }));
}

TEST(ImageDataSource, OddSizedLevelsAndTheirEdgeBlocks) {
    // A layer placed away from the origin: blocks count from its top-left pixel.
    Source s;
    Image full(makeImage(701, 301, 4, kVXColorSpaceRGB, 16, 1, 0, VXRect{-3, 5, 0, 0}));
    // The fill value is a byte, so each 16-bit sample becomes 0x4040, the value expected from the
    // blocks below.
    VXImageFill(full.ref, 0x40);
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, full.ref));
    for (int32_t level = 1; level < 20; ++level) {
        Image mip;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out())) << level;
        EXPECT_EQ(VXUtilsLevelSize(701, level), VXImageGetWidth(mip.ref)) << level;
        EXPECT_EQ(VXUtilsLevelSize(301, level), VXImageGetHeight(mip.ref)) << level;
        // Adding 511 before dividing rounds up: level 1 is 351 wide and still needs one column,
        // where a plain division would give 0.
        EXPECT_EQ((VXImageGetWidth(mip.ref) + 511) / 512, s->tileColumns(level));
    }
    // Halving 701 nineteen times falls far below one pixel, but a level never gets smaller than 1.
    EXPECT_EQ(1, VXUtilsLevelSize(701, 19));

    // Level 1 is 351 x 151: the 64-pixel block at row 2, column 5 holds
    // 31 x 23 pixels of the level and zeros elsewhere.
    const int32_t bs = 64, planes = 4;
    std::vector<uint16_t> block(size_t(bs) * bs * planes, 0xBEEF);
    ASSERT_EQ(0, s->GetImageBlock(2, 5, bs, 1, block.data()));
    for (int32_t y = 0; y < bs; ++y)
        for (int32_t x = 0; x < bs; ++x) {
            const bool inside = x < 351 - 5 * bs && y < 151 - 2 * bs;
            for (int32_t p = 0; p < planes; ++p)
                ASSERT_EQ(inside ? 0x4040 : 0, block[(size_t(y) * bs + size_t(x)) * planes + size_t(p)])
                    << x << "," << y << " plane " << p;
        }
    // The arguments are row, then column, and the result is in the coordinates of the image: x is
    // 5 * 64 = 320 and y is 2 * 64 = 128, each shifted by the origin (-3, 5).
    const VXRect r = VXImageDataSourceGetBlockRect(2, 5, bs, full.ref);
    EXPECT_TRUE(VXRectEqual(VXRect{-3 + 320, 5 + 128, 64, 64}, r));

    // Writing the edge block changes only the level's own pixels.
    std::vector<uint16_t> ones(size_t(bs) * bs * planes, 0xFFFF);
    ASSERT_EQ(0, s->SetImageBlock(2, 5, bs, 1, ones.data()));
    std::fill(block.begin(), block.end(), 0xBEEF);
    ASSERT_EQ(0, s->GetImageBlock(2, 5, bs, 1, block.data()));
    EXPECT_EQ(0xFFFF, block[0]);
    // This is the last pixel of the block, at (63, 63), outside the 31 x 23 pixels of the level.
    // It reads as 0 although 0xFFFF was passed in, so the padding was not stored.
    EXPECT_EQ(0, block[(size_t(bs - 1) * bs + size_t(bs - 1)) * planes]);
    Image level1;
    ASSERT_EQ(0, s->GetImageAtLevel(1, 0, level1.out()));
    uint16_t corner[4] = {};
    // Pixel (350, 150) is the last of the level and lies at (30, 22) in the block just written.
    // Reading it through the level image shows that the block write reached the level and not a
    // private copy.
    ASSERT_EQ(0, VXImageRead2(level1.ref, VXRect{350, 150, 1, 1}, 0, -1, corner, 0, 0));
    EXPECT_EQ(0xFFFF, corner[0]);

    // Bad block arguments are codes.
    EXPECT_NE(0, s->GetImageBlock(-1, 0, bs, 0, block.data()));
    EXPECT_NE(0, s->GetImageBlock(0, 0, 0, 0, block.data()));
    EXPECT_NE(0, s->GetImageBlock(0, 0, bs, 0, nullptr));
}

TEST(ImageDataSource, ClearMipLevelsKeepsLevelZeroAndItsBits) {
    Source s;
    Image full(makeImage(1200, 700));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, full.ref));
    // The bits are set beforehand so that losing them in clearMipLevels would be noticed. At 1200
    // x 700 there are 3 columns and 2 rows, and tileBit(0, 1, 2) below is the last tile.
    s->setAllTiles(0, true);
    Image mip;
    ASSERT_EQ(0, s->GetImageAtLevel(3, 0, mip.out()));
    ASSERT_TRUE(s->levelInUse(3));
    s->clearMipLevels();
    EXPECT_FALSE(s->levelInUse(3));
    EXPECT_TRUE(s->levelInUse(0));
    EXPECT_TRUE(s->tileBit(0, 1, 2));
    // The level handed out before is still the caller's to read.
    EXPECT_EQ(VXUtilsLevelSize(1200, 3), VXImageGetWidth(mip.ref));

    // Adopted levels: entry 0 is skipped, the rest become levels 1 ...
    Image a(makeImage(600, 350)), b(makeImage(300, 175));
    s->adoptMipLevels({full.ref, a.ref, b.ref});
    EXPECT_TRUE(s->levelInUse(1));
    EXPECT_TRUE(s->levelInUse(2));
    // Adoption also stamps each image with its level, taken from its position in the list.
    EXPECT_EQ(2, VXImageGetMipLevel(b.ref));
    // Replacing level 0 drops the adopted levels, which belonged to the old image, and sizes the
    // tile bits anew: 300 pixels need one column where 1200 needed three.
    s->setImage(b.ref);
    EXPECT_FALSE(s->levelInUse(1));
    EXPECT_EQ(1, s->tileColumns(0));
}

TEST(ImageDataSource, UpdateLevelsRefreshesReducedLevelsAndClearsTheirBits) {
    Source s;
    Image full(makeGradient(2048, 1536));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindMask, nullptr, full.ref));
    // updateLevels refreshes levels that are in use, so each one is requested once to bring it
    // into being before the change.
    for (int32_t level : {1, 2, 3}) {
        Image mip;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out()));
    }
    for (int32_t level = 0; level < 4; ++level)
        s->setAllTiles(level, true);

    // Paint a rectangle that straddles a tile edge at level 0.
    const VXRect changed{500, 40, 100, 30};
    // This paints level 0 only; the reduced levels stay stale until updateLevels is told which
    // rectangle changed.
    VXImageFill(full.ref, 255, &changed);
    ASSERT_EQ(0, s->updateLevels(changed, 0));

    // Every in-use level now equals a fresh reduction of the new level 0.
    for (int32_t level : {1, 2, 3}) {
        Image mip, fresh;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out()));
        // The reference is reduced directly from the new level 0. Comparing all pixels catches
        // both a region refreshed too small and one that disturbed its surroundings.
        ASSERT_EQ(0, VXImageCreateOneMip(full.ref, level, fresh.out()));
        EXPECT_EQ(pixels(fresh.ref), pixels(mip.ref)) << "level " << level;
    }
    // Level 0: columns 500 ... 599 touch tiles 0 and 1 of row 0.
    EXPECT_FALSE(s->tileBit(0, 0, 0));
    EXPECT_FALSE(s->tileBit(0, 0, 1));
    // Tile 2 starts at column 1024 and row 1 at pixel row 512, both beyond the change, so their
    // bits must survive.
    EXPECT_TRUE(s->tileBit(0, 0, 2));
    EXPECT_TRUE(s->tileBit(0, 1, 0));
    // Level 1: columns 250 ... 299 lie in tile 0 only.
    EXPECT_FALSE(s->tileBit(1, 0, 0));
    EXPECT_TRUE(s->tileBit(1, 0, 1));
    // An offset moves the bits: 600 full-resolution pixels to the right.
    s->setAllTiles(0, true);
    // The rectangle covers columns 0 to 9, and the offset of 600 moves it to 600 to 609. That lies
    // in tile 1, columns 512 to 1023, so tile 0 keeps its bit.
    ASSERT_EQ(0, s->updateLevels(VXRect{0, 0, 10, 10}, 0, 600, 0));
    EXPECT_TRUE(s->tileBit(0, 0, 0));
    EXPECT_FALSE(s->tileBit(0, 0, 1));
}

TEST(ImageDataSource, UpdateLevelsReachesTheOddEdges) {
    Source s;
    // Both sides are odd, so the last column and row have no partner when halved. Rounding the
    // changed rectangle down would miss them.
    Image full(makeImage(1001, 603, 1, kVXColorSpaceGray, 8, 0, 10));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindMask, nullptr, full.ref));
    for (int32_t level = 1; level < 20; ++level) {
        Image mip;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out()));
    }
    // A change of the last column and row only: every level's last column
    // and row must follow (no stale edge pixel).
    const VXRect lastColumn{1000, 0, 1, 603}, lastRow{0, 602, 1001, 1};
    VXImageFill(full.ref, 250, &lastColumn);
    VXImageFill(full.ref, 250, &lastRow);
    ASSERT_EQ(0, s->updateLevels(lastColumn, 0));
    ASSERT_EQ(0, s->updateLevels(lastRow, 0));
    for (int32_t level = 1; level < 20; ++level) {
        Image mip;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out()));
        const int32_t w = VXImageGetWidth(mip.ref), h = VXImageGetHeight(mip.ref);
        uint8_t corner = 0;
        ASSERT_EQ(0, VXImageRead2(mip.ref, VXRect{w - 1, h - 1, 1, 1}, 0, -1, &corner, 0, 0));
        // The exact value depends on how much of the old 10 is averaged in at each level, so the
        // test asks only that the corner has risen above it.
        EXPECT_GT(corner, 10) << "level " << level;
    }
    // The whole image changing leaves no old pixel anywhere.
    VXImageFill(full.ref, 200);
    ASSERT_EQ(0, s->updateLevels(VXRect{0, 0, 1001, 603}, 0));
    for (int32_t level = 1; level < 20; ++level) {
        Image mip;
        ASSERT_EQ(0, s->GetImageAtLevel(level, 0, mip.out()));
        for (uint8_t v : pixels(mip.ref))
            ASSERT_EQ(200, v) << "level " << level;
    }
}

TEST(ImageDataSource, ByteSequencesStayInsideTheLevel) {
    Source s;
    Image full(makeGradient(40, 30));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindMask, nullptr, full.ref));
    uint8_t bytes[8] = {};
    // The offset counts pixels row by row: 40 * 2 + 3 = 83 is pixel (3, 2). The first byte is 3 *
    // 7 + 2 * 13 = 47 and the eighth is 96.
    ASSERT_EQ(0, s->GetByteSequence(40 * 2 + 3, 8, 0, bytes));
    for (int32_t i = 0; i < 8; ++i)
        EXPECT_EQ(uint8_t(((3 + i) * 7 + 2 * 13) & 0xFF), bytes[i]);
    // The image holds 1200 bytes, and 1196 + 8 = 1204 runs four past the end. The request is
    // refused as a whole, not shortened.
    EXPECT_EQ(-1, s->GetByteSequence(40 * 30 - 4, 8, 0, bytes));
    // Here offset plus length wraps round to 5 in 64 bits, so a bounds check that simply adds the
    // two would let it through.
    EXPECT_EQ(-1, s->GetByteSequence(~uint64_t(0) - 2, 8, 0, bytes));
    EXPECT_EQ(-1, s->GetByteSequence(0, 8, 20, bytes));
}

TEST(ImageDataSource, NameAndNativeTiles) {
    Source s;
    CFStringRef name = CFStringCreateWithCString(kCFAllocatorDefault, "Layer 1", kCFStringEncodingUTF8);
    s->setName(name);
    // The test gives up its reference before asking for the name, so the source must have kept the
    // string alive on its own.
    CFRelease(name);
    // The caller owns the returned string and has to release it.
    CFStringRef copy = s->copyName();
    char text[32] = {};
    ASSERT_TRUE(CFStringGetCString(copy, text, sizeof text, kCFStringEncodingUTF8));
    EXPECT_STREQ("Layer 1", text);
    CFRelease(copy);

    Image full(makeImage(1030, 600, 3, kVXColorSpaceRGB, 8, 0, 9));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, full.ref));
    VXTileRef tile = nullptr;
    ASSERT_EQ(0, s->GetNativeTile(1029, 10, 0, 0, &tile));
    // Pixel 1029 falls in the third tile column, which starts at 1024. The tile is cut to the 6
    // columns left of 1030 but keeps its full 512 rows, as the image is 600 high.
    EXPECT_TRUE(VXRectEqual(VXRect{1024, 0, 6, 512}, VXTileGetBounds(tile)));
    VXTileRelease(tile);
    EXPECT_NE(0, s->GetNativeTile(0, 0, 20, 0, &tile));
    // tile still held the pointer released above, so null here proves that a failed call
    // overwrites the result.
    EXPECT_EQ(nullptr, tile);
}

// The fault this source was built against: levels handed out while another
// thread replaced or dropped them were freed under the reader. Every level
// now comes with its own reference, so pixels read from it stay what they
// were, whatever the GUI thread does meanwhile.
TEST(ImageDataSourceThreads, LevelsStayValidWhileReplacedAndCleared) {
    Source s;
    Image a(makeImage(300, 200, 1, kVXColorSpaceGray, 8, 0, 50));
    Image b(makeImage(300, 200, 1, kVXColorSpaceGray, 8, 0, 150));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindLayer, nullptr, a.ref));

    std::atomic<bool> stop{false};
    std::atomic<int32_t> failures{0};
    std::vector<std::thread> readers;
    for (int32_t t = 0; t < 4; ++t) {
        // t is captured by value because the loop goes on changing it while the thread starts.
        // Everything else is captured by reference, which holds because all readers are joined
        // before these locals end.
        readers.emplace_back([&, t] {
            int32_t level = t % 4;
            while (!stop.load()) {
                VXImageRef image = nullptr;
                const VXResult err = s->GetImageAtLevel(level, 0, &image);
                if (err != 0 || !image) {
                    failures++;
                    // Skips the release, and also the step to the next level, so the same level is
                    // tried again.
                    continue;
                }
                std::this_thread::yield(); // let the writer drop the level meanwhile
                for (uint8_t v : pixels(image))
                    if (v != 50 && v != 150) {
                        failures++;
                        // Leaves only the pixel loop: a bad image counts once and is still
                        // released below.
                        break;
                    }
                VXImageRelease(image);
                level = (level + 1) % 6;
            }
        });
    }
    for (int32_t i = 0; i < 400; ++i) {
        VXImageRef next = (i % 2) ? b.ref : a.ref;
        switch (i % 4) {
        case 0:
            s->setImage(next);
            break;
        case 1:
            s->clearMipLevels();
            break;
        case 2:
            s->replaceLevelZeroImage(next);
            break;
        default:
            s->setLevelImage(2, nullptr);
            break;
        }
        std::this_thread::yield();
    }
    // Readers loop until this is set, so it must come before the joins or they would wait forever.
    stop = true;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(0, failures.load());
}

TEST(ImageDataSourceThreads, BlocksAndUpdatesFromSeveralThreads) {
    Source s;
    Image full(makeImage(1024, 1024, 1, kVXColorSpaceGray, 8, 0, 1));
    ASSERT_EQ(0, s->initialize(VXImageDataSource::kKindMask, nullptr, full.ref));
    std::atomic<int32_t> failures{0};
    std::vector<std::thread> threads;
    // Four writers, each owning one 256-pixel block row of level 0; one
    // thread keeps asking for and refreshing the reduced levels.
    for (int32_t t = 0; t < 4; ++t) {
        // Each writer fills its own row with its own value, 10, 20, 30 or 40. As no other thread
        // writes that row, whatever is read back must equal what was just written.
        threads.emplace_back([&, t] {
            std::vector<uint8_t> block(256 * 256, uint8_t(10 * (t + 1)));
            std::vector<uint8_t> back(256 * 256);
            for (int32_t round = 0; round < 20; ++round)
                for (int32_t column = 0; column < 4; ++column) {
                    if (s->SetImageBlock(t, column, 256, 0, block.data())) failures++;
                    if (s->GetImageBlock(t, column, 256, 0, back.data()) || back != block) failures++;
                }
        });
    }
    threads.emplace_back([&] {
        for (int32_t round = 0; round < 40; ++round) {
            VXImageRef image = nullptr;
            // The rounds cycle through levels 1, 2 and 3 while the flags alternate between 0 and
            // 1.
            if (s->GetImageAtLevel(1 + round % 3, round % 2, &image)) failures++;
            VXImageRelease(image);
            if (s->updateLevels(VXRect{0, 0, 1024, 1024}, 0)) failures++;
            // Clears after rounds 9, 19, 29 and 39, so levels also vanish and get rebuilt while
            // the writers are at work.
            if (round % 10 == 9) s->clearMipLevels();
        }
    });
    for (auto& t : threads)
        t.join();
    // The workers only count failures, and the count is judged once all of them have joined.
    EXPECT_EQ(0, failures.load());

    ASSERT_EQ(0, s->updateLevels(VXRect{0, 0, 1024, 1024}, 0));
    Image level1, fresh;
    ASSERT_EQ(0, s->GetImageAtLevel(1, 0, level1.out()));
    ASSERT_EQ(0, VXImageCreateOneMip(full.ref, 1, fresh.out()));
    // With the threads finished, level 1 must match a fresh reduction, so no write made during the
    // run may be missing from it.
    EXPECT_EQ(pixels(fresh.ref), pixels(level1.ref));
}
