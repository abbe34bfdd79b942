/*
 * Exercises the image library through its public calls: creation limits, plane reads and writes,
 * blits, mips, depth changes, turns, tiles, crops, block reuse and banded blits. A test typically
 * builds an image with make, gives its samples a known pattern, runs one operation and compares
 * the result sample by sample with the source, with a reference result or with numbers worked out
 * by hand. Images are held by owners that release them at scope end, so an early return from a
 * failed ASSERT does not leak them. The thread tests first make a reference result under normal
 * conditions and then repeat the pass under shortage, contention or after a fork.
 */
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXTile.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "image_test_support.h"
#include "thread_shortage.h"

namespace {

// EXPECT is used because the ASSERT macros return without a value and so do not compile in a
// function that returns one. A failed creation is recorded and the test carries on, so callers
// that must not touch a null image check the result themselves.
ImagePtr make(VXRect bounds, int depth, int planes, int cs, int transparency,
              int layout = kVXImageInterleaved) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2(bounds, depth, planes, cs, transparency, layout, &image), kVXNoErr);
    return ImagePtr(image);
}

// Coordinates are in the image's own bounds, not offsets from its corner: an image at {100, 200,
// 9, 7} has its first sample at (100, 200). The value is cut to the sample's width.
void setSample(VXImageRef image, int x, int y, int plane, uint32_t v) {
    uint8_t* p = VXImageGetSamplePointer(image, x, y, plane);
    if (VXImageGetDepth(image) == 16)
        *reinterpret_cast<uint16_t*>(p) = uint16_t(v);
    else
        *p = uint8_t(v);
}

// A pattern that differs per pixel and plane.
void fillPattern(VXImageRef image) {
    VXRect b = VXImageGetBounds(image);
    // The product is taken before the mask, since * binds tighter than &. At x = y = p = 1 the sum
    // is 7 + 13 + 101 = 121, stored as 121 at 8 bits and as 121 * 257 = 31097 at 16 bits, so both
    // bytes of a wide sample carry data.
    const uint32_t mask = VXImageGetDepth(image) == 16 ? 0xFFFF : 0xFF;
    for (int y = b.y; y < b.y + b.height; ++y)
        for (int x = b.x; x < b.x + b.width; ++x)
            for (int p = 0; p < VXImageGetNumPlanes(image); ++p)
                setSample(image, x, y, p,
                          uint32_t(x * 7 + y * 13 + p * 101) * (mask == 0xFF ? 1u : 257u) & mask);
}

} // namespace

TEST(VXImage, LayoutsDescribeThemselves) {
    // Rows are packed with no padding. Interleaved pixels step by planes * depth / 8 bytes, so 4
    // planes at 16 bits give 8 per column and 80 for 10 columns; planar ones step by a single
    // sample, giving 2 and 20.
    struct Case {
        int layout, depth, planes;
        size_t colBytes, rowBytes;
    } cases[] = {
        {kVXImageInterleaved, 8, 3, 3, 30},
        {kVXImageInterleaved, 16, 4, 8, 80},
        {kVXImagePlanar, 8, 3, 1, 10},
        {kVXImagePlanar, 16, 4, 2, 20},
    };
    for (const auto& c : cases) {
        // The origin (5, -3) is off zero and partly negative, so bounds that were normalised to
        // (0, 0) would show.
        ImagePtr image =
            make({5, -3, 10, 4}, c.depth, c.planes, kVXColorSpaceRGB, c.planes == 4 ? 1 : 0, c.layout);
        ASSERT_TRUE(image);
        EXPECT_EQ(VXImageGetColBytes(image.get()), c.colBytes);
        EXPECT_EQ(VXImageGetRowBytes(image.get()), c.rowBytes);
        EXPECT_EQ(VXImageGetPlaneBytes(image.get()), c.depth / 8);
        EXPECT_EQ(VXImageGetHiPlane(image.get()), c.planes - 1);
        EXPECT_TRUE(VXRectEqual(VXImageGetBounds(image.get()), VXRect{5, -3, 10, 4}));
        EXPECT_EQ(VXImageGetDataSourceType(image.get()), c.layout);
    }
}

TEST(VXImage, BadParametersAndDimensionBombsAreRefused) {
    // Starts as a non-null dummy so that the null check after the first call proves that a refused
    // creation clears the out pointer. The dummy must never reach a release call.
    VXImageRef image = reinterpret_cast<VXImageRef>(1);
    // At 8 bytes a pixel this would need 80 GB, so the refusal has to come from the size check and
    // not from a failed allocation.
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 100000, 100000}, 16, 4, kVXColorSpaceRGB, 1, 0, &image),
              kVXErrImageTooLarge);
    EXPECT_EQ(image, nullptr);
    // One row of 300001 bytes is small in memory; it is the length of a side that is over the
    // limit here.
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 300001, 1}, 8, 1, kVXColorSpaceGray, 0, 0, &image),
              kVXErrImageTooLarge);
    // From here each call breaks one parameter of an otherwise ordinary 10 x 10 request: depth 12,
    // then 6 planes, zero width, and transparency 3.
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 10, 10}, 12, 3, kVXColorSpaceRGB, 0, 0, &image),
              kVXErrInternal);
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 10, 10}, 8, 6, kVXColorSpaceRGB, 0, 0, &image), kVXErrInternal);
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 0, 10}, 8, 3, kVXColorSpaceRGB, 0, 0, &image), kVXErrInternal);
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 10, 10}, 8, 3, kVXColorSpaceRGB, 3, 0, &image), kVXErrInternal);
    EXPECT_EQ(image, nullptr);
}

TEST(VXImage, ReadAndWriteOfPlaneRangesAgreeAcrossLayouts) {
    for (int layout : {kVXImageInterleaved, kVXImagePlanar})
        for (int depth : {8, 16}) {
            ImagePtr image = make({100, 200, 9, 7}, depth, 4, kVXColorSpaceRGB, 1, layout);
            fillPattern(image.get());
            const int pb = depth / 8;
            // Planes 1 and 2 of a rectangle that pokes out of the bounds on the left.
            VXRect rect{98, 201, 5, 3};
            // Room for two planes of 5 x 3 pixels, 30 bytes at 8 bits and 60 at 16. The 0xAB
            // filling marks samples the read does not write: columns 98 and 99 lie left of the
            // bounds, which start at 100.
            std::vector<uint8_t> buffer(size_t(rect.width * rect.height * 2 * pb), 0xAB);
            // The two zeros for the strides ask for a tightly packed, interleaved buffer,
            // whichever layout the image itself has.
            ASSERT_EQ(VXImageRead2(image.get(), rect, 1, 2, buffer.data(), 0, 0), kVXNoErr);
            for (int y = 0; y < rect.height; ++y)
                for (int x = 0; x < rect.width; ++x)
                    for (int p = 0; p < 2; ++p) {
                        // The buffer counts from the rectangle's corner and from plane 1. For x =
                        // 2, y = 1, p = 1 the sample index is (7 * 2) + 1 = 15, which is byte 30
                        // at 16 bits.
                        const uint8_t* b = &buffer[size_t(((y * rect.width + x) * 2 + p) * pb)];
                        uint32_t v = depth == 16 ? *reinterpret_cast<const uint16_t*>(b) : *b;
                        if (rect.x + x < 100)
                            EXPECT_EQ(v, depth == 16 ? 0xABABu : 0xABu)
                                << "outside the bounds stays untouched";
                        else
                            EXPECT_EQ(v, sample(image.get(), rect.x + x, rect.y + y, p + 1));
                    }
            // Writing the buffer back into another image reproduces the planes.
            ImagePtr other = make({100, 200, 9, 7}, depth, 4, kVXColorSpaceRGB, 1, layout);
            // The same rectangle pokes out of this image too, so the 0xAB columns in the buffer
            // have to be skipped on the way back.
            ASSERT_EQ(VXImageWrite2(other.get(), rect, 1, 2, buffer.data(), 0, 0), kVXNoErr);
            EXPECT_EQ(sample(other.get(), 101, 202, 2), sample(image.get(), 101, 202, 2));
            // Plane 0 is outside the written range and must keep the zero it was created with.
            EXPECT_EQ(sample(other.get(), 101, 202, 0), 0u);
            // The last plane of a four-plane image is 3, so this range runs past the end and is
            // refused rather than clipped, unlike a rectangle that leaves the bounds.
            EXPECT_EQ(VXImageRead2(image.get(), rect, 2, 4, buffer.data(), 0, 0), kVXErrInternal);
        }
}

TEST(VXImage, CopyBlitConvertsDepthLayoutAndAddsOpaqueTransparency) {
    ImagePtr src = make({0, 0, 6, 5}, 8, 3, kVXColorSpaceRGB, 0, kVXImagePlanar);
    fillPattern(src.get());
    ImagePtr dst = make({10, 10, 6, 5}, 16, 4, kVXColorSpaceRGB, 1, kVXImageInterleaved);
    // One call changes depth, layout, origin and plane count together. Widening multiplies by 257,
    // which takes 255 to exactly 65535, and plane 3, which the source lacks, comes out fully
    // opaque.
    ASSERT_EQ(VXImageBlit(src.get(), {0, 0, 6, 5}, dst.get(), {10, 10, 6, 5}, kVXBlitCopy), kVXNoErr);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 6; ++x) {
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(sample(dst.get(), 10 + x, 10 + y, p), sample(src.get(), x, y, p) * 257);
            EXPECT_EQ(sample(dst.get(), 10 + x, 10 + y, 3), 0xFFFFu);
        }
    // And back to 8 bits: exact.
    ImagePtr back = make({0, 0, 6, 5}, 8, 3, kVXColorSpaceRGB, 0);
    // The transparency plane has no counterpart in the three-plane target and is dropped. Since
    // 8-bit values were widened by 257, narrowing has to return them unchanged.
    ASSERT_EQ(VXImageBlit(dst.get(), {10, 10, 6, 5}, back.get(), {0, 0, 6, 5}, kVXBlitCopy), kVXNoErr);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(sample(back.get(), 4, 3, p), sample(src.get(), 4, 3, p));
    // Rectangles outside the images are refused.
    EXPECT_EQ(VXImageBlit(src.get(), {0, 0, 7, 5}, dst.get(), {10, 10, 7, 5}, kVXBlitCopy), kVXErrInternal);
}

TEST(VXImage, ScalingModes) {
    ImagePtr src = make({0, 0, 4, 4}, 16, 1, kVXColorSpaceGray, 0);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            setSample(src.get(), x, y, 0, uint32_t((y * 4 + x) * 1000));
    // Area average of 2x2 blocks.
    ImagePtr half = make({0, 0, 2, 2}, 16, 1, kVXColorSpaceGray, 0);
    ASSERT_EQ(VXImageBlit(src.get(), {0, 0, 4, 4}, half.get(), {0, 0, 2, 2}, kVXBlitAverage), kVXNoErr);
    // The four source pixels are worth 0, 1000, 4000 and 5000, so the average is 2500; the
    // opposite corner gives 12500.
    EXPECT_EQ(sample(half.get(), 0, 0), (0 + 1000 + 4000 + 5000) / 4u);
    EXPECT_EQ(sample(half.get(), 1, 1), (10000 + 11000 + 14000 + 15000) / 4u);
    // A non-integer reduction still averages: 4 -> 3 keeps the mean of a row.
    ImagePtr three = make({0, 0, 3, 1}, 16, 1, kVXColorSpaceGray, 0);
    // Each output pixel covers 4/3 of a source pixel. Weighting 0, 1000, 2000, 3000 by covered
    // area gives 250, 1500 and 2750, whose mean is the source's 1500; the tolerance of 1 leaves
    // room for rounding each sample.
    ASSERT_EQ(VXImageBlit(src.get(), {0, 0, 4, 1}, three.get(), {0, 0, 3, 1}, kVXBlitAverage), kVXNoErr);
    double mean = (sample(three.get(), 0, 0) + sample(three.get(), 1, 0) + sample(three.get(), 2, 0)) / 3.0;
    EXPECT_NEAR(mean, 1500.0, 1.0);
    // Nearest doubling repeats each pixel.
    ImagePtr twice = make({0, 0, 8, 8}, 16, 1, kVXColorSpaceGray, 0);
    ASSERT_EQ(VXImageBlit(src.get(), {0, 0, 4, 4}, twice.get(), {0, 0, 8, 8}, kVXBlitNearest), kVXNoErr);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            EXPECT_EQ(sample(twice.get(), x, y), sample(src.get(), x / 2, y / 2));
    // Smooth enlarging stays within the range of its neighbours and keeps a flat area flat.
    ImagePtr flat = make({0, 0, 5, 5}, 8, 3, kVXColorSpaceRGB, 0);
    VXImageFill(flat.get(), 77);
    ImagePtr big = make({0, 0, 13, 11}, 8, 3, kVXColorSpaceRGB, 0);
    // Going from 5 x 5 to 13 x 11 puts most output pixels between source pixels. A flat 77
    // survives only if the filter weights add up to one, also at the edges, where neighbours are
    // missing.
    ASSERT_EQ(VXImageBlit(flat.get(), {0, 0, 5, 5}, big.get(), {0, 0, 13, 11}, kVXBlitSmooth), kVXNoErr);
    for (int y = 0; y < 11; ++y)
        for (int x = 0; x < 13; ++x)
            EXPECT_EQ(sample(big.get(), x, y, 1), 77u);
}

TEST(VXImage, MipLevels) {
    EXPECT_DOUBLE_EQ(VXUtilsLevelToMag(0), 1.0);
    EXPECT_DOUBLE_EQ(VXUtilsLevelToMag(2), 0.25);
    ImagePtr image = make({0, 0, 1000, 600}, 8, 4, kVXColorSpaceRGB, 1);
    VXImageFill(image.get(), 200);
    VXImageRef mip = nullptr;
    ASSERT_EQ(VXImageCreateOneMip(image.get(), 2, &mip), kVXNoErr);
    // Takes ownership before the checks. The raw pointer stays in use below, and the last call of
    // the test may overwrite it without harm because the owner keeps its own copy.
    ImagePtr owned(mip);
    // Level 2 divides each side by 4: 1000 x 600 becomes 250 x 150.
    EXPECT_TRUE(VXRectEqual(VXImageGetBounds(mip), VXRect{0, 0, 250, 150}));
    EXPECT_EQ(VXImageGetMipLevel(mip), 2);
    EXPECT_EQ(sample(mip, 100, 100, 3), 200u);
    // Odd sizes round: 1001 / 4 = 250.25 -> 250, 3 / 8 -> 0.375 -> 1 at least.
    EXPECT_EQ(VXUtilsLevelSize(1001, 2), 250);
    // Rounding 0.375 would give 0, so the lower limit of 1 decides here.
    EXPECT_EQ(VXUtilsLevelSize(3, 3), 1);
    EXPECT_EQ(VXImageCreateOneMip(image.get(), 20, &mip), kVXErrInternal);
}

TEST(VXImage, DepthConversions) {
    // One pixel for each of the 256 possible 8-bit values, so the round trip through 16 bits is
    // tested exhaustively.
    ImagePtr image = make({0, 0, 256, 1}, 8, 1, kVXColorSpaceGray, 0);
    for (int x = 0; x < 256; ++x)
        setSample(image.get(), x, 0, 0, uint32_t(x));
    VXImageRef wide = nullptr, narrow = nullptr;
    ASSERT_EQ(VXImageConvertToDepthWithTransparency(image.get(), 16, &wide), kVXNoErr);
    ImagePtr w(wide);
    // The single gray plane gains a second one for transparency, and that plane is opaque, 65535.
    EXPECT_EQ(VXImageGetNumPlanes(wide), 2);
    EXPECT_EQ(VXImageGetTransparency(wide), 1);
    EXPECT_EQ(sample(wide, 255, 0, 0), 65535u);
    EXPECT_EQ(sample(wide, 3, 0, 1), 65535u);
    ASSERT_EQ(VXImageConvertToDepth(wide, 8, &narrow), kVXNoErr);
    ImagePtr n(narrow);
    for (int x = 0; x < 256; ++x)
        ASSERT_EQ(sample(narrow, x, 0, 0), uint32_t(x));
    // 16 -> 8 rounds to the nearest 8-bit value.
    setSample(wide, 0, 0, 0, 128); // 0.498 of a step
    // One 8-bit step is 257 at 16 bits, so the switch from 0 to 1 lies between 128 and 129. Plain
    // truncation to the high byte would give 0 for both.
    setSample(wide, 1, 0, 0, 129); // 0.502 of a step
    ImagePtr again;
    // Overwrites the raw pointer while the first narrow image is still owned by n; the new one
    // gets its own owner right after.
    ASSERT_EQ(VXImageConvertToDepth(wide, 8, &narrow), kVXNoErr);
    again.reset(narrow);
    EXPECT_EQ(sample(narrow, 0, 0, 0), 0u);
    EXPECT_EQ(sample(narrow, 1, 0, 0), 1u);
    // A depth the conversion does not know has its own error code here, whereas creating an image
    // with depth 12 reports kVXErrInternal.
    EXPECT_EQ(VXImageConvertToDepth(wide, 12, &narrow), kVXErrUnsupportedDepth);
}

TEST(VXImage, TurnsAndMirrorsFollowTheOrientations) {
    // 3 x 2 image with distinct values; expected output rows per direction.
    ImagePtr image = make({0, 0, 3, 2}, 8, 1, kVXColorSpaceGray, 0);
    const int values[2][3] = {{1, 2, 3}, {4, 5, 6}};
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            setSample(image.get(), x, y, 0, uint32_t(values[y][x]));
    // The expected values are listed row by row in the output's own shape. The four directions
    // that swap the axes turn 3 x 2 into 2 x 3: for kVXRotate90CW the left column 1, 4 becomes the
    // top row 4, 1.
    struct Case {
        int direction;
        int width, height;
        std::vector<int> expected;
    } cases[] = {
        {kVXRotateNone, 3, 2, {1, 2, 3, 4, 5, 6}}, {kVXFlipHorizontal, 3, 2, {3, 2, 1, 6, 5, 4}},
        {kVXRotate180, 3, 2, {6, 5, 4, 3, 2, 1}},  {kVXFlipVertical, 3, 2, {4, 5, 6, 1, 2, 3}},
        {kVXTranspose, 2, 3, {1, 4, 2, 5, 3, 6}},  {kVXRotate90CW, 2, 3, {4, 1, 5, 2, 6, 3}},
        {kVXTransverse, 2, 3, {6, 3, 5, 2, 4, 1}}, {kVXRotate90CCW, 2, 3, {3, 6, 2, 5, 1, 4}},
    };
    for (const auto& c : cases) {
        VXImageRef out = nullptr;
        ASSERT_EQ(VXImageCreateRotatedImage(image.get(), c.direction, &out), kVXNoErr);
        ImagePtr owned(out);
        // The size checks must stop the test, because the loops below read c.width by c.height
        // samples and would run past a smaller image.
        ASSERT_EQ(VXImageGetWidth(out), c.width) << c.direction;
        ASSERT_EQ(VXImageGetHeight(out), c.height) << c.direction;
        std::vector<int> got;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x)
                got.push_back(int(sample(out, x, y, 0)));
        EXPECT_EQ(got, c.expected) << "direction " << c.direction;
    }
}

TEST(VXImage, NativeTilesAndImageTiles) {
    ImagePtr image = make({0, 0, 1000, 600}, 16, 3, kVXColorSpaceRGB, 0);
    fillPattern(image.get());
    VXTileRef tile = nullptr;
    ASSERT_EQ(VXImageGetNativeTile(image.get(), 600, 10, 0, &tile), kVXNoErr);
    // Tiles are 512 on a side and cut at the image's edge. The point (600, 10) falls in the second
    // column, which starts at 512 and has 1000 - 512 = 488 pixels left.
    EXPECT_TRUE(VXRectEqual(VXTileGetBounds(tile), VXRect{512, 0, 488, 512}));
    const uint16_t* data = static_cast<const uint16_t*>(VXTileGetData(tile));
    // Tile data is packed and interleaved, with rows of the cut width 488 and not 512. Offset (7,
    // 5) in the tile is image pixel (519, 5).
    EXPECT_EQ(data[(5 * 488 + 7) * 3 + 1], sample(image.get(), 519, 5, 1));
    VXTileRelease(tile);
    // A tile written back lands in its bounds; one whose planes do not fit is refused.
    ASSERT_EQ(VXTileCreateWithParams({10, 20, 4, 4}, 1, 16, &tile), kVXNoErr);
    // With one plane and four columns, index 5 is row 1, column 1, which the tile's origin (10,
    // 20) places at image pixel (11, 21).
    static_cast<uint16_t*>(VXTileGetData(tile))[5] = 4242; // (1, 1)
    EXPECT_EQ(VXImageSetImageTile2(image.get(), tile, 2, 2, 0), kVXNoErr);
    EXPECT_EQ(sample(image.get(), 11, 21, 2), 4242u);
    // A last plane of -1 stands for all planes from the first on, so one tile plane would have to
    // fill three image planes.
    EXPECT_EQ(VXImageSetImageTile2(image.get(), tile, 0, -1, 0), kVXErrInternal);
    VXTileRelease(tile);
}

TEST(VXImage, CropMemoryImagesAndFills) {
    ImagePtr image = make({0, 0, 20, 20}, 8, 3, kVXColorSpaceRGB, 0);
    fillPattern(image.get());
    VXImageRef crop = nullptr;
    // The crop reaches to 25 while the source ends at 20. It keeps the source's coordinates, so
    // the same (x, y) addresses the same pixel in both, and the part beyond the source reads as
    // zero.
    ASSERT_EQ(VXImageCreateCrop(image.get(), {15, 15, 10, 10}, &crop), kVXNoErr);
    ImagePtr c(crop);
    EXPECT_EQ(sample(crop, 16, 17, 2), sample(image.get(), 16, 17, 2));
    EXPECT_EQ(sample(crop, 22, 22, 0), 0u); // outside the source
    // Bounds can be moved to another origin but not resized: 10 x 10 is accepted at (0, 0), 11 x
    // 10 is not.
    EXPECT_EQ(VXImageAdjustBounds(crop, {0, 0, 10, 10}), kVXNoErr);
    EXPECT_EQ(VXImageAdjustBounds(crop, {0, 0, 11, 10}), kVXErrInternal);

    std::vector<uint8_t> buffer(8 * 8 * 3, 9);
    VXImageRef memory = nullptr;
    // The image works directly on the vector's memory, so the blit's result can be read from
    // buffer. The vector must outlive the image, and releasing the image must not free it.
    ASSERT_EQ(VXImageCreateMemory({0, 0, 8, 8}, 8, 3, kVXColorSpaceRGB, 0, buffer.data(), 0, &memory),
              kVXNoErr);
    ASSERT_EQ(VXImageBlit(image.get(), {0, 0, 8, 8}, memory, {0, 0, 8, 8}, kVXBlitCopy), kVXNoErr);
    // Row 3, column 2, plane 1 of a packed 8-pixel row, which is byte 79.
    EXPECT_EQ(buffer[(3 * 8 + 2) * 3 + 1], sample(image.get(), 2, 3, 1));
    VXImageRelease(memory);
    EXPECT_EQ(buffer[0], sample(image.get(), 0, 0, 0)) << "the caller keeps its buffer";

    // Covers columns and rows 2 to 4, so (4, 4) is the last pixel inside and (5, 5) the first
    // outside. The pattern there is 302 & 255 = 46 in plane 2, which cannot be mistaken for the
    // fill.
    VXRect part{2, 2, 3, 3};
    VXImageFill(image.get(), 255, &part);
    EXPECT_EQ(sample(image.get(), 4, 4, 2), 255u);
    EXPECT_NE(sample(image.get(), 5, 5, 2), 255u);
}

// Where the system makes no new thread (a process limit, a short address
// space), the blits that split rows over threads and the mips made from
// them run their bands on the calling thread, with the same pixels; before,
// the first std::thread that could not be made ended the program.
TEST(VXImage, BlitsAndMipsNeedNoNewThread) {
    const VXRect bounds{0, 0, 1500, 2048};
    ImagePtr src = make(bounds, 8, 3, kVXColorSpaceRGB, 0);
    fillPattern(src.get());
    // Returns false instead of asserting so that it can serve both the normal run and the starved
    // one, where the result travels back as a number.
    auto blitAndMip = [&](ImagePtr* copy, ImagePtr* mip) {
        *copy = make(bounds, 16, 4, kVXColorSpaceRGB, 1);
        if (VXImageBlit(src.get(), bounds, copy->get(), bounds, kVXBlitCopy) != kVXNoErr) return false;
        VXImageRef m = nullptr;
        if (VXImageCreateOneMip(copy->get(), 1, &m) != kVXNoErr || !m) return false;
        mip->reset(m);
        return true;
    };
    // Compares the sizes but reads both images at a's coordinates and over a's planes, so b must
    // share a's origin and have at least as many planes.
    auto same = [](VXImageRef a, VXImageRef b) {
        const VXRect r = VXImageGetBounds(a);
        if (r.width != VXImageGetBounds(b).width || r.height != VXImageGetBounds(b).height) return false;
        for (int y = r.y; y < r.y + r.height; ++y)
            for (int x = r.x; x < r.x + r.width; ++x)
                for (int p = 0; p < VXImageGetNumPlanes(a); ++p)
                    if (sample(a, x, y, p) != sample(b, x, y, p)) return false;
        return true;
    };
    ImagePtr copy, mip;
    ASSERT_TRUE(blitAndMip(&copy, &mip));
    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        ImagePtr starvedCopy, starvedMip;
        // The codes tell the failures apart: 10 for a pass that failed, 11 for a blit with other
        // pixels, 12 for a mip with other pixels.
        if (!blitAndMip(&starvedCopy, &starvedMip)) return 10;
        if (!same(copy.get(), starvedCopy.get())) return 11;
        if (!same(mip.get(), starvedMip.get())) return 12;
        return 0;
    });
    // If threads could still be made, the body proves nothing about the fallback, so this counts
    // as a failure and not as a pass.
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind)
        GTEST_FAIL() << "the process limit did not stop thread creation here";
    EXPECT_TRUE(outcome.exited) << outcome.describe();
    EXPECT_EQ(outcome.code, 0) << outcome.describe();
}

// Image passes from many threads at once (photos exported side by side,
// each blit splitting its rows over the shared band workers): every result
// has the pixels of the same blit made alone.
TEST(VXImage, PassesSideBySideHaveThePixelsOfOneAlone) {
    const VXRect bounds{0, 0, 900, 700}, half{0, 0, 450, 350};
    ImagePtr src = make(bounds, 8, 3, kVXColorSpaceRGB, 0);
    fillPattern(src.get());
    auto scaled = [&](VXRect to) {
        ImagePtr out = make(to, 8, 3, kVXColorSpaceRGB, 0);
        // The explicit std::move is needed because a local named inside a conditional expression
        // is not moved implicitly. A failed blit yields an empty pointer.
        return VXImageBlit(src.get(), bounds, out.get(), to, kVXBlitSmooth) == kVXNoErr ? std::move(out)
                                                                                        : ImagePtr();
    };
    auto same = [](VXImageRef a, VXImageRef b) {
        const VXRect r = VXImageGetBounds(a);
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                for (int p = 0; p < 3; ++p)
                    if (sample(a, x, y, p) != sample(b, x, y, p)) return false;
        return true;
    };
    // Made before the threads start, so the reference comes from a pass with no other running
    // beside it.
    const ImagePtr alone = scaled(half);
    ASSERT_TRUE(alone);
    // Threads count mismatches here, and one check after the joins reports them: 12 threads with 6
    // passes each give 72 results. It has to be atomic because several threads may add to it at
    // once.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 12; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 6; ++i) {
                ImagePtr out = scaled(half);
                if (!out || !same(out.get(), alone.get())) ++wrong;
            }
        });
    // Joining must come before the count is read and before the images the threads use by
    // reference are released; destroying a joinable std::thread would also end the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

namespace {
// The threads of this process, from its task folder.
int threadCount() {
    int n = 0;
    if (DIR* tasks = ::opendir("/proc/self/task")) {
        while (const dirent* e = ::readdir(tasks))
            if (e->d_name[0] != '.') ++n;
        ::closedir(tasks);
    }
    return n;
}
} // namespace

// The threads kept for image passes end before a fork and come back with
// the next pass, in the parent and in the child. A child has only the
// forking thread but inherits the others' stacks, which its C library
// takes back while a sanitizer still counts them as live (an image mapped
// there in the child was reported as a store into a parent thread's
// stack): no kept thread may be alive over a fork.
TEST(VXImage, NoKeptBandThreadLivesAcrossAFork) {
    // hardware_concurrency may also return 0 when the number is unknown, and the test is skipped
    // then as well.
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: passes keep no thread";
    const VXRect bounds{0, 0, 900, 700}, half{0, 0, 450, 350};
    ImagePtr src = make(bounds, 8, 3, kVXColorSpaceRGB, 0);
    fillPattern(src.get());
    auto scaled = [&] {
        ImagePtr out = make(half, 8, 3, kVXColorSpaceRGB, 0);
        return VXImageBlit(src.get(), bounds, out.get(), half, kVXBlitSmooth) == kVXNoErr ? std::move(out)
                                                                                          : ImagePtr();
    };
    auto same = [&](VXImageRef a, VXImageRef b) {
        for (int y = 0; y < half.height; ++y)
            for (int x = 0; x < half.width; ++x)
                for (int p = 0; p < 3; ++p)
                    if (sample(a, x, y, p) != sample(b, x, y, p)) return false;
        return true;
    };
    // Serves as the pixel reference and also starts the kept threads, so it must run before the
    // first count.
    const ImagePtr before = scaled();
    ASSERT_TRUE(before);
    const int withPool = threadCount();
    ASSERT_GT(withPool, 1) << "the pass kept no thread";
    const pid_t pid = ::fork();
    // The child must leave through _exit, so that it neither runs the remaining tests nor the
    // parent's exit handlers. Its code is 10 for a failed pass, 11 for other pixels, 12 when the
    // pass made no thread, and 0 otherwise.
    if (pid == 0) {
        // The child's passes make their own threads, with the same pixels.
        const ImagePtr child = scaled();
        ::_exit(!child ? 10 : !same(child.get(), before.get()) ? 11 : threadCount() > 1 ? 0 : 12);
    }
    ASSERT_GT(pid, 0);
    // Counted before the parent makes another pass, which would bring the threads back and hide
    // whether they had ended.
    const int afterFork = threadCount();
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_LT(afterFork, withPool) << "the kept threads were alive over the fork";
    const ImagePtr again = scaled();
    ASSERT_TRUE(again);
    EXPECT_TRUE(same(again.get(), before.get()));
    EXPECT_GT(threadCount(), afterFork) << "the next pass made no thread";
}

// A large block freed a moment ago comes back only to a caller that asked
// for uncleared samples and only at its own size: an image that starts
// cleared is cleared whatever was freed before it, and copies (which take
// uncleared blocks) hold their source's bytes.
TEST(VXImage, FreedBlocksComeBackOnlyUnclearedAndAtTheirSize) {
    const VXRect big{0, 0, 2000, 1500}; // 18 MB at 16 bits, 3 planes
    const size_t count = size_t(big.width) * big.height * 3;
    const auto firstSample = [](VXImageRef image) { return VXImageGetSamplePointer(image, 0, 0, 0); };
    // Leaves behind a block full of 0xAB and returns its former address. The image is released on
    // return, so the pointer may be compared but never read through.
    const auto freeOne = [&] {
        ImagePtr a = make(big, 16, 3, kVXColorSpaceRGB, 0);
        EXPECT_EQ(VXImageFill(a.get(), 0xAB), kVXNoErr);
        return firstSample(a.get());
    };
    uint8_t* freed = freeOne();
    VXImageRef made = nullptr;
    // 1400 rows would fit into the freed block of 1500, which shows that the size has to match
    // exactly. It must run before the next creation, which takes the block.
    ASSERT_EQ(VXImageCreateUncleared(VXRect{0, 0, 2000, 1400}, 16, 3, kVXColorSpaceRGB, 0, &made), kVXNoErr);
    ImagePtr other(made);
    EXPECT_NE(firstSample(other.get()), freed) << "another size takes no kept block";
    ASSERT_EQ(VXImageCreateUncleared(big, 16, 3, kVXColorSpaceRGB, 0, &made), kVXNoErr);
    ImagePtr same(made);
    EXPECT_EQ(firstSample(same.get()), freed) << "the block of this size is taken again";
    fillPattern(same.get());
    VXImageRef copied = nullptr;
    ASSERT_EQ(VXImageCreateCopy(same.get(), &copied), kVXNoErr);
    ImagePtr copy(copied);
    std::vector<uint16_t> a(count), b(count);
    ASSERT_EQ(VXImageRead2(same.get(), big, 0, -1, a.data(), 0, 0), kVXNoErr);
    ASSERT_EQ(VXImageRead2(copy.get(), big, 0, -1, b.data(), 0, 0), kVXNoErr);
    EXPECT_EQ(a, b) << "a copy holds its source's bytes";

    // The first block is still held by same, so this frees another dirty one of the same size for
    // the cleared image to be tested against.
    freeOne();
    ImagePtr cleared = make(big, 16, 3, kVXColorSpaceRGB, 0);
    // Starts at 1 so that a read that wrote nothing could not pass for a cleared image.
    std::vector<uint16_t> px(count, 1);
    ASSERT_EQ(VXImageRead2(cleared.get(), big, 0, -1, px.data(), 0, 0), kVXNoErr);
    EXPECT_TRUE(std::all_of(px.begin(), px.end(), [](uint16_t v) { return v == 0; }))
        << "a cleared image starts at zero whatever was freed before it";
}

// A blit made band by band (VXImageBlitPart into images that hold only a
// band's rows) has the very samples of the whole blit: enlarging, reducing
// and at the same size, smooth and area-averaged, 8 and 16 bits, into a
// transparency the source lacks (opaque), bands of odd heights.
TEST(VXImage, ABlitMadeInBandsHasTheWholeBlitsSamples) {
    // planes counts the target's planes, and alpha is 1 when one of them is transparency. The
    // source is built with planes - alpha, so those rows also test the added opaque plane; dw and
    // dh are the size of the whole blit.
    const struct {
        const char* name;
        int32_t depth, planes, alpha, dw, dh, mode;
    } rows[] = {
        {"enlarge 8-bit", 8, 3, 0, 331, 277, kVXBlitSmooth},
        {"reduce 16-bit", 16, 3, 0, 61, 45, kVXBlitSmooth},
        {"same size, opaque transparency added", 8, 3, 0, 120, 90, kVXBlitCopy},
        {"enlarge 16-bit with transparency", 16, 4, 1, 250, 301, kVXBlitSmooth},
        // The watermark's logo is placed by area averaging.
        {"area average, reduce 8-bit", 8, 3, 0, 47, 71, kVXBlitAverage},
        {"area average, exactly half, 16-bit", 16, 3, 0, 60, 45, kVXBlitAverage},
        {"area average, enlarge 16-bit with transparency", 16, 4, 1, 263, 190, kVXBlitAverage},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VXImageOwner src;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 120, 90}, row.depth, row.planes - row.alpha,
                                           kVXColorSpaceRGB, 0, kVXImageInterleaved, src.out()),
                  kVXNoErr);
        for (int32_t y = 0; y < 90; ++y)
            for (int32_t x = 0; x < 120; ++x)
                for (int32_t p = 0; p < row.planes - row.alpha; ++p) {
                    uint8_t* s = VXImageGetSamplePointer(src.get(), x, y, p);
                    // The factor 97 spreads values over both bytes: x = 1, y = p = 0 gives 3589,
                    // kept whole at 16 bits and as 5 at 8 bits. The 16-bit copy takes the first
                    // two bytes of v, its low half on a little-endian machine.
                    const uint32_t v = uint32_t(x * 37 + y * 101 + p * 59) * 97u;
                    if (row.depth == 16)
                        std::memcpy(s, &v, 2);
                    else
                        *s = uint8_t(v);
                }
        const VXRect whole{0, 0, row.dw, row.dh};
        VXImageOwner all;
        ASSERT_EQ(VXImageCreateWithParams2(whole, row.depth, row.planes, kVXColorSpaceRGB, row.alpha,
                                           kVXImageInterleaved, all.out()),
                  kVXNoErr);
        ASSERT_EQ(VXImageBlit(src.get(), VXImageGetBounds(src.get()), all.get(), whole, row.mode), kVXNoErr);
        int32_t top = 0;
        // Bands start at 0, 1, 18 and 58, and the last one is cut to what is left: 219 rows of
        // 277. With 45 rows the third band is cut to 27 and the loop ends before the fourth.
        for (int32_t height : {1, 17, 40, 1000}) {
            const VXRect part{0, top, row.dw, std::min(height, row.dh - top)};
            if (part.height <= 0) break;
            VXImageOwner band;
            // The band's bounds are the part itself, so its rows keep their numbers from the whole
            // blit and both images can be read at the same (0, y).
            ASSERT_EQ(VXImageCreateWithParams2(part, row.depth, row.planes, kVXColorSpaceRGB, row.alpha,
                                               kVXImageInterleaved, band.out()),
                      kVXNoErr);
            // The same-size row was blitted whole with kVXBlitCopy but is made in bands with
            // kVXBlitSmooth, so smoothing at scale one must return the source's samples exactly.
            ASSERT_EQ(VXImageBlitPart(src.get(), VXImageGetBounds(src.get()), whole, band.get(), part,
                                      row.mode == kVXBlitCopy ? kVXBlitSmooth : row.mode),
                      kVXNoErr);
            const size_t bytes = size_t(row.dw) * size_t(row.planes) * size_t(row.depth / 8);
            for (int32_t y = part.y; y < part.y + part.height; ++y)
                ASSERT_EQ(0, std::memcmp(VXImageGetSamplePointer(band.get(), 0, y, 0),
                                         VXImageGetSamplePointer(all.get(), 0, y, 0), bytes))
                    << "row " << y;
            top += part.height;
        }
        // Guards the loop itself: had the bands stopped early, the missing rows would never have
        // been compared.
        EXPECT_EQ(top, row.dh);
    }
    // Nearest-neighbour bands are not made; a part outside the blit is refused.
    VXImageOwner src, band;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 10, 10}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       src.out()),
              kVXNoErr);
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 20, 5}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       band.out()),
              kVXNoErr);
    // Part and band agree in this call, so the mode is what gets it refused.
    EXPECT_EQ(VXImageBlitPart(src.get(), VXRect{0, 0, 10, 10}, VXRect{0, 0, 20, 20}, band.get(),
                              VXRect{0, 0, 20, 5}, kVXBlitNearest),
              kVXErrNotSupported);
    // This part is 10 columns wide while the blit and the band are 20. The check asks for a
    // failure without fixing which error it is.
    EXPECT_NE(VXImageBlitPart(src.get(), VXRect{0, 0, 10, 10}, VXRect{0, 0, 20, 20}, band.get(),
                              VXRect{0, 0, 10, 5}, kVXBlitSmooth),
              kVXNoErr);
}
