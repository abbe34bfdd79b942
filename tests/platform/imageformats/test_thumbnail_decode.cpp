// Decoding for thumbnails: JPEG's scaled DCT never goes below the size asked
// for, files are told by content not by name, dimension bombs are refused,
// the eight orientations turn, and video containers are recognised.

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "format_test_util.h"
#include "vx/imaging/VXImagingTypes.h"

using namespace fmttest;

namespace {

std::string writeFile(const std::string& name, VXImageRef image, int32_t type,
                      uint32_t profile = kVXColorProfileSRGB) {
    DocPtr doc = makeDoc(image, profile);
    const std::string path = tempPath(name);
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
    return path;
}

struct Decoded {
    VXResult err = -1;
    int32_t width = 0, height = 0, type = 0, fullWidth = 0;
};

Decoded decode(const std::string& path, int32_t minLongSide) {
    Decoded d;
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    VXImageFormatThumbInfo info;
    d.err = VXImageFormatDecodeForThumbnail(path.c_str(), minLongSide, kVXThumbDecodeAccurate, 1, &image,
                                            &profile, &info);
    if (image) {
        d.width = VXImageGetWidth(image);
        d.height = VXImageGetHeight(image);
    }
    d.type = info.type;
    d.fullWidth = info.fullWidth;
    VXImageRelease(image);
    VXColorProfileRelease(profile);
    return d;
}

TEST(ThumbnailDecode, ScaledJpegNeverGoesBelowTheSizeAskedFor) {
    VXImageRef image = makeImage(2000, 1000, 8, kVXColorSpaceRGB, 0);
    const std::string path = writeFile("thumb-scale.jpg", image, kVXImageFormatJPEG);
    VXImageRelease(image);
    const struct {
        int32_t asked, width;
    } cases[] = {{0, 2000},  {1500, 2000}, {1000, 1000}, {600, 1000},
                 {500, 500}, {251, 500},   {250, 250},   {64, 250}};
    for (const auto& c : cases) {
        const Decoded d = decode(path, c.asked);
        ASSERT_EQ(d.err, kVXNoErr) << c.asked;
        EXPECT_EQ(d.width, c.width) << c.asked;
        EXPECT_EQ(d.height, c.width / 2) << c.asked;
        EXPECT_EQ(d.fullWidth, 2000);
    }
}

TEST(ThumbnailDecode, FilesAreToldByContentNotByName) {
    VXImageRef image = makeImage(120, 80, 8, kVXColorSpaceRGB, 0);
    const std::string jpeg = writeFile("thumb-content.jpg", image, kVXImageFormatJPEG);
    const std::string png = writeFile("thumb-content.png", image, kVXImageFormatPNG);
    VXImageRelease(image);
    const std::string jpegAsPng = tempPath("thumb-jpeg-named.png");
    const std::string pngAsJpeg = tempPath("thumb-png-named.jpg");
    std::filesystem::copy_file(jpeg, jpegAsPng, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(png, pngAsJpeg, std::filesystem::copy_options::overwrite_existing);
    EXPECT_EQ(decode(jpegAsPng, 64).type, kVXImageFormatJPEG);
    EXPECT_EQ(decode(jpegAsPng, 64).err, kVXNoErr);
    EXPECT_EQ(decode(pngAsJpeg, 64).type, kVXImageFormatPNG);
    EXPECT_EQ(decode(pngAsJpeg, 64).width, 120);
    // Text under a photo's name, and an empty file.
    writeBytes(tempPath("thumb-text.jpg"), std::vector<uint8_t>(300, 'a'));
    writeBytes(tempPath("thumb-empty.jpg"), {});
    EXPECT_EQ(decode(tempPath("thumb-text.jpg"), 64).err, kVXErrFormatUnknown);
    EXPECT_EQ(decode(tempPath("thumb-empty.jpg"), 64).err, kVXErrFormatCorrupt);
    EXPECT_EQ(decode(tempPath("thumb-none.jpg"), 64).err, kVXErrFileOpen);
}

TEST(ThumbnailDecode, CmykJpegsFallBackToTheWholeReader) {
    VXImageRef image = makeImage(64, 48, 8, kVXColorSpaceCMYK, 0);
    const std::string path = writeFile("thumb-cmyk.jpg", image, kVXImageFormatJPEG, 0);
    VXImageRelease(image);
    const Decoded d = decode(path, 16);
    EXPECT_EQ(d.err, kVXNoErr);
    EXPECT_EQ(d.width, 64);
}

// Half-size development halves sensor (mosaic) data; our writer's DNGs are
// linear (already demosaiced), which LibRaw develops whole: the thumbnail
// decode still answers the photo's own size and a developed image.
TEST(ThumbnailDecode, CameraRawsDevelopForThumbnails) {
    VXImageRef image = makeImage(400, 300, 16, kVXColorSpaceRGB, 0);
    const std::string path = writeFile("thumb-raw.dng", image, kVXImageFormatDNG);
    VXImageRelease(image);
    const Decoded d = decode(path, 64);
    ASSERT_EQ(d.err, kVXNoErr);
    EXPECT_EQ(d.type, kVXImageFormatDNG);
    EXPECT_EQ(d.fullWidth, 400);
    EXPECT_LE(d.width, 400);
    EXPECT_EQ(d.width * 3, d.height * 4);
}

TEST(ThumbnailDecode, DimensionBombsAreRefusedBeforeDecoding) {
    VXImageRef image = makeImage(64, 48, 8, kVXColorSpaceRGB, 0);
    const std::string path = writeFile("thumb-bomb.jpg", image, kVXImageFormatJPEG);
    VXImageRelease(image);
    std::vector<uint8_t> bytes = readBytes(path);
    // The frame header: FF C0, length, precision, height, width.
    const uint8_t marker[2] = {0xFF, 0xC0};
    auto sof = std::search(bytes.begin(), bytes.end(), marker, marker + 2);
    ASSERT_NE(sof, bytes.end());
    const size_t at = size_t(sof - bytes.begin());
    bytes[at + 5] = 0xFD, bytes[at + 6] = 0xE8, bytes[at + 7] = 0xFD, bytes[at + 8] = 0xE8; // 65000 x 65000
    writeBytes(path, bytes);
    for (int32_t asked : {0, 256})
        EXPECT_EQ(decode(path, asked).err, kVXErrFormatCorrupt) << asked;
}

TEST(ThumbnailDecode, TheEightOrientationsTurnUpright) {
    VXImageRef image = makeImage(30, 20, 8, kVXColorSpaceRGB, 0);
    for (int32_t o = 0; o <= 9; ++o) {
        VXImageRef upright = nullptr;
        ASSERT_EQ(VXImageFormatOrientImage(image, o, &upright), kVXNoErr) << o;
        const bool swapped = o >= 5 && o <= 8;
        EXPECT_EQ(VXImageGetWidth(upright), swapped ? 20 : 30) << o;
        if (o <= 1 || o > 8) {
            EXPECT_EQ(upright, image) << o; // nothing to turn
        }
        VXImageRelease(upright);
    }
    VXImageRelease(image);
}

TEST(ThumbnailDecode, VideoContainersAreRecognisedAndPhotosInTheSameBoxesAreNot) {
    auto box = [](const char* type, const char* brand) {
        std::vector<uint8_t> v = {0, 0, 0, 24};
        v.insert(v.end(), type, type + 4);
        v.insert(v.end(), brand, brand + 4);
        v.resize(32, 0);
        return v;
    };
    EXPECT_TRUE(VXImageFormatIsVideoData(box("ftyp", "isom").data(), 32));
    EXPECT_TRUE(VXImageFormatIsVideoData(box("ftyp", "qt  ").data(), 32));
    EXPECT_FALSE(VXImageFormatIsVideoData(box("ftyp", "heic").data(), 32));
    EXPECT_FALSE(VXImageFormatIsVideoData(box("ftyp", "mif1").data(), 32));
    const uint8_t mkv[12] = {0x1A, 0x45, 0xDF, 0xA3};
    EXPECT_TRUE(VXImageFormatIsVideoData(mkv, sizeof mkv));
    const uint8_t avi[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'A', 'V', 'I', ' '};
    EXPECT_TRUE(VXImageFormatIsVideoData(avi, sizeof avi));
    const uint8_t wav[12] = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
    EXPECT_FALSE(VXImageFormatIsVideoData(wav, sizeof wav));
    EXPECT_FALSE(VXImageFormatIsVideoData(avi, 4));
}

} // namespace

// A PNG thumbnail is read row by row into a box downsample by the largest
// whole factor that keeps the long side at the size asked for. Against the
// whole decode reduced by the image library's own 2 x 2 mip steps (the same
// box, taken twice, so each level rounds once more), every sample is within
// 2 levels in 256 (or 512 in 65536). The decoder holds one file row and one
// row of sums besides its result, never the whole picture.
TEST(ThumbnailDecode, PngThumbnailsAreADownsampleOfTheWholePictureWithinARowBudget) {
    const struct {
        int32_t width, height, depth, cs, alpha, asked, factor;
    } rows[] = {
        {1600, 1200, 8, kVXColorSpaceRGB, 0, 400, 4},
        {1600, 1200, 16, kVXColorSpaceRGB, 0, 400, 4},
        {1200, 1600, 8, kVXColorSpaceGray, 1, 800, 2},
        {1600, 1200, 8, kVXColorSpaceRGB, 1, 0, 1}, // full size asked: the picture itself
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " depth " << r.depth << " cs "
                                        << r.cs << " alpha " << r.alpha);
        VXImageRef source = makeImage(r.width, r.height, r.depth, r.cs, r.alpha);
        const std::string path = writeFile("thumb-rows.png", source, kVXImageFormatPNG);
        VXImageRelease(source);

        VXImageRef whole = nullptr;
        {
            DocPtr doc = readDoc(path);
            ASSERT_TRUE(doc);
            ASSERT_NE(compositeOf(doc.get()), nullptr);
            whole = VXImageRetain(compositeOf(doc.get()));
        }
        VXImageRef reference = nullptr;
        int level = 0;
        for (int32_t f = r.factor; f > 1; f /= 2)
            ++level;
        if (level == 0)
            reference = VXImageRetain(whole);
        else
            ASSERT_EQ(VXImageCreateOneMip(whole, level, &reference), kVXNoErr);

        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), r.asked, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.type, kVXImageFormatPNG);
        EXPECT_EQ(info.fullWidth, r.width);
        ASSERT_EQ(VXImageGetWidth(thumb), r.width / r.factor);
        ASSERT_EQ(VXImageGetHeight(thumb), r.height / r.factor);
        ASSERT_EQ(VXImageGetWidth(reference), VXImageGetWidth(thumb));
        ASSERT_EQ(VXImageGetNumPlanes(thumb), VXImageGetNumPlanes(whole));
        ASSERT_EQ(VXImageGetDepth(thumb), r.depth);
        const uint32_t tolerance = r.depth == 16 ? 512 : 2;
        uint32_t worst = 0;
        for (int32_t y = 0; y < VXImageGetHeight(thumb); ++y)
            for (int32_t x = 0; x < VXImageGetWidth(thumb); ++x)
                for (int32_t p = 0; p < VXImageGetNumPlanes(thumb); ++p) {
                    const uint32_t a = sampleAt(thumb, x, y, p), b = sampleAt(reference, x, y, p);
                    worst = std::max(worst, a > b ? a - b : b - a);
                }
        EXPECT_LE(worst, tolerance);
        // The budget: a file row (as expanded) and a row of 64-bit sums.
        const uint64_t fileRow = uint64_t(r.width) * uint64_t(VXImageGetNumPlanes(whole)) * (r.depth / 8);
        const uint64_t sums = uint64_t(r.width / r.factor) * uint64_t(VXImageGetNumPlanes(whole)) * 8;
        EXPECT_GT(info.workBytes, 0u);
        EXPECT_LE(info.workBytes, fileRow + sums);
        EXPECT_LT(info.workBytes * 16, uint64_t(VXImageGetRowBytes(whole)) * uint64_t(r.height));
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
        VXImageRelease(reference);
        VXImageRelease(whole);
    }
}

// Sizes that do not divide by the factor keep their last, shorter band;
// a PNG cut short fails as corrupt instead of giving part of a picture.
TEST(ThumbnailDecode, PngBandsAtTheEdgesAndTruncatedFiles) {
    VXImageRef source = makeImage(1001, 503, 8, kVXColorSpaceRGB, 0);
    const std::string path = writeFile("thumb-odd.png", source, kVXImageFormatPNG);
    VXImageRelease(source);
    const Decoded d = decode(path, 250); // factor 4
    ASSERT_EQ(d.err, kVXNoErr);
    EXPECT_EQ(d.width, 251);
    EXPECT_EQ(d.height, 126);

    std::vector<uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() / 2);
    const std::string cut = tempPath("thumb-cut.png");
    writeBytes(cut, bytes);
    EXPECT_EQ(decode(cut, 250).err, kVXErrFormatCorrupt);
}
