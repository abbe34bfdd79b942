// The header reader: what it says a file will take once decoded is what the
// readers really make, and a header it cannot read is an error in words,
// not a guess.

#include <gtest/gtest.h>

#include "format_test_util.h"
#include "raw_brackets.h"
#include "vx/imaging/VXImage.h"

using namespace fmttest;

TEST(ImageInfo, TheHeaderGivesTheSizeAndLayoutTheReaderDecodes) {
    struct Case {
        const char* file;
        int32_t type;
    };
    const Case cases[] = {
        {"cat.jpg", kVXImageFormatJPEG},      {"cat8.png", kVXImageFormatPNG},
        {"cat-ref16.png", kVXImageFormatPNG}, {"cat16.tif", kVXImageFormatTIFF},
        {"cat16.psd", kVXImageFormatPSD},     {"gimp-rgba8.psd", kVXImageFormatPSD},
        {"im-grey16.psd", kVXImageFormatPSD}, {"im-rgb16.psb", kVXImageFormatPSB},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = fixturePath(c.file);
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.c_str(), &info), kVXNoErr);
        EXPECT_EQ(info.type, c.type);
        DocPtr doc = readDoc(path);
        ASSERT_TRUE(doc);
        VXImageRef image = compositeOf(doc.get());
        ASSERT_NE(image, nullptr);
        // The document's size (a layered file's first layer may be smaller).
        const VXRect bounds = VXDocGetBounds(doc.get());
        EXPECT_EQ(info.width, bounds.width);
        EXPECT_EQ(info.height, bounds.height);
        EXPECT_EQ(info.channels, VXImageGetNumPlanes(image));
        EXPECT_EQ(info.bytesPerSample, VXImageGetDepth(image) / 8);
        EXPECT_EQ(info.colorSpace, VXImageGetColorSpaceType(image));
        EXPECT_EQ(VXImageFormatImageInfoBytes(info), uint64_t(bounds.width) * bounds.height *
                                                         VXImageGetNumPlanes(image) *
                                                         (VXImageGetDepth(image) / 8));
    }
}

// A DNG's first bytes are a TIFF's: the header reader still names it a
// DNG (the merges tell raw photos from others by it) with the sensor's
// size, whatever the case of its extension.
TEST(ImageInfo, ADngIsNamedADngNotATiff) {
    for (const char* name : {"info-cfa.dng", "info-cfa.DNG"}) {
        SCOPED_TRACE(name);
        const std::string path = tempPath(name);
        stng::testing::RawBracketSpec spec;
        spec.width = 96;
        spec.height = 64;
        spec.light = [](int x, int, int) { return 0.2 + 0.6 * x / 96.0; };
        ASSERT_TRUE(stng::testing::writeCfaDng(path, spec));
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.c_str(), &info), kVXNoErr);
        EXPECT_EQ(info.type, kVXImageFormatDNG);
        EXPECT_EQ(info.width, 96);
        EXPECT_EQ(info.height, 64);
    }
}

// What the header says is what the whole reader allocates, for the files
// it reads through libtiff's RGBA reader too (a 1-bit TIFF becomes 8-bit
// RGBA: four bytes a pixel, not one bit) and for a 1-bit PNG (a byte a
// pixel, grey).
TEST(ImageInfo, LowDepthsAndPalettesCountWhatTheReaderAllocates) {
    const struct {
        const char* name;
        const char* options;
    } rows[] = {
        {"info-1bit.tif", "-colorspace gray -monochrome -depth 1 -compress zip"},
        {"info-palette.tif", "-colors 16 -type Palette -compress lzw"},
        {"info-1bit.png", "-colorspace gray -monochrome -depth 1"},
        {"info-palette.png", "-colors 16 PNG8:"},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = tempPath(r.name);
        const std::string options = r.options;
        const bool png8 = options.find("PNG8:") != std::string::npos;
        ASSERT_EQ(
            run(std::string(SCALORA_IMAGEMAGICK) + " -size 96x64 gradient:red-blue " +
                (png8 ? options.substr(0, options.size() - 5) + " PNG8:" + path : options + " " + path)),
            0);
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.c_str(), &info), kVXNoErr);
        DocPtr doc = readDoc(path);
        ASSERT_TRUE(doc);
        VXImageRef image = compositeOf(doc.get());
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(info.channels, VXImageGetNumPlanes(image));
        EXPECT_EQ(info.bytesPerSample, VXImageGetDepth(image) / 8);
        EXPECT_EQ(info.colorSpace, VXImageGetColorSpaceType(image));
    }
}

namespace {
std::vector<uint8_t> pngHeader(uint32_t width, uint32_t height, uint8_t depth, uint8_t colourType) {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (uint32_t x : {width, height})
        for (int s = 24; s >= 0; s -= 8)
            v.push_back(uint8_t(x >> s));
    v.insert(v.end(), {depth, colourType, 0, 0, 0, 0, 0, 0, 0});
    return v;
}
} // namespace

TEST(ImageInfo, AHugePictureIsMeasuredWithoutDecodingIt) {
    // Only the header exists: a reader that decoded would fail, the header
    // reader does not need the pixels.
    struct Case {
        uint8_t depth, colourType;
        int32_t channels, bytes;
    };
    const Case cases[] = {{8, 2, 3, 1}, {16, 6, 4, 2}, {8, 3, 3, 1}, {1, 0, 1, 1}, {16, 4, 2, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.colourType));
        const std::string path = tempPath("huge-header.png");
        writeBytes(path, pngHeader(30000, 30000, c.depth, c.colourType));
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.c_str(), &info), kVXNoErr);
        EXPECT_EQ(info.width, 30000);
        EXPECT_EQ(info.height, 30000);
        EXPECT_EQ(info.channels, c.channels);
        EXPECT_EQ(info.bytesPerSample, c.bytes);
        EXPECT_EQ(VXImageFormatImageInfoBytes(info), uint64_t(30000) * 30000 * c.channels * c.bytes);
    }
}

TEST(ImageInfo, BadFilesGetTheirCodeAndNoInformation) {
    const std::string text = tempPath("words.jpg"), cut = tempPath("cut.png"),
                      noFrame = tempPath("noframe.jpg");
    writeBytes(text, {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'});
    std::vector<uint8_t> header = pngHeader(100, 100, 8, 2);
    header.resize(20);
    writeBytes(cut, header);
    // Start of image, one comment segment, then the end: no frame header.
    writeBytes(noFrame, {0xFF, 0xD8, 0xFF, 0xFE, 0x00, 0x04, 'h', 'i', 0xFF, 0xD9});
    struct Case {
        std::string path;
        VXResult code;
    };
    const Case cases[] = {{tempPath("missing.png"), kVXErrFileNotFound},
                          {text, kVXErrFormatUnknown},
                          {cut, kVXErrFormatCorrupt},
                          {noFrame, kVXErrFormatCorrupt},
                          {fixturePath("cat.heic"), kVXErrNotSupported}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VXImageFormatImageInfo info;
        info.width = 7;
        EXPECT_EQ(VXImageFormatGetImageInfo(c.path.c_str(), &info), c.code);
        EXPECT_EQ(VXImageFormatImageInfoBytes(info), 0u);
    }
}
