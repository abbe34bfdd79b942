// ImageMagick as an outside oracle: files it writes open in ours with the
// same pixels, and files we write open in it.

#include "format_test_util.h"

using namespace fmttest;

namespace {
std::string im() {
    return SCALORA_IMAGEMAGICK;
}
} // namespace

TEST(Oracle, ImageMagickTiffOpensWithItsPixels) {
    // ImageMagick's own 16-bit TIFF (ZIP, with alpha) against its own 16-bit PNG of the same pixels.
    const std::string tif = tempPath("im16.tif"), png = tempPath("im16.png");
    ASSERT_EQ(
        run(im() +
            " -size 40x30 gradient:'#102030'-'#f0c080' -alpha set -channel A -evaluate set 80% +channel "
            "-depth 16 -compress zip " +
            tif),
        0);
    ASSERT_EQ(run(im() + " " + tif + " -depth 16 " + png), 0);
    DocPtr a = readDoc(tif), b = readDoc(png);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(VXImageGetDepth(compositeOf(a.get())), 16);
    EXPECT_EQ(VXImageGetTransparency(compositeOf(a.get())), 1);
    EXPECT_EQ(maxDifference(compositeOf(a.get()), compositeOf(b.get())), 0);
}

TEST(Oracle, OurFilesOpenInImageMagick) {
    VXImageRef image = makeImage(40, 30, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXImageRelease(image);
    for (auto [type, ext] :
         {std::pair{kVXImageFormatTIFF, "tif"}, {kVXImageFormatPNG, "png"}, {kVXImageFormatJPEG, "jpg"}}) {
        const std::string path = tempPath(std::string("ours.") + ext);
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
        EXPECT_EQ(run(im() + " " + path + " -format '%w %h' info: > " + path + ".txt"), 0) << ext;
        std::vector<uint8_t> text = readBytes(path + ".txt");
        EXPECT_EQ(std::string(text.begin(), text.end()), "40 30") << ext;
    }
}
