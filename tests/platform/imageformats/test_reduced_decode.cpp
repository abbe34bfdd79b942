// Reduced decodes against an outside resizer: files of every layout the
// streaming readers take (PNG of 1 bit, palette, 16 bits, interlaced; TIFF
// stripped and tiled, 8 and 16 bits, 1 bit, palette, deflate; JPEG), made
// by ImageMagick, decoded reduced and fitted to 128 pixels, match
// ImageMagick's own `convert -resize 128x128` of the same file within a
// stated tolerance. The decoders' own bookkeeping (what they hold besides
// the result) stays a small fraction of the picture.

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <exiv2/exiv2.hpp>

#include "format_test_util.h"
#include "vx/imaging/VXImagingTypes.h"

using namespace fmttest;

namespace {

// An 8-bit RGB picture read from a binary PPM ImageMagick wrote.
struct Rgb8 {
    int width = 0, height = 0;
    std::vector<uint8_t> pixels;
};

bool readPpm(const std::string& path, Rgb8* out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max = 0;
    in >> magic >> out->width >> out->height >> max;
    in.get();
    if (magic != "P6" || max != 255 || out->width <= 0 || out->height <= 0) return false;
    out->pixels.resize(size_t(out->width) * out->height * 3);
    in.read(reinterpret_cast<char*>(out->pixels.data()), std::streamsize(out->pixels.size()));
    return bool(in);
}

// Our thumbnail as 8-bit RGB (grey replicated).
Rgb8 rgbOf(VXImageRef image) {
    Rgb8 out;
    out.width = VXImageGetWidth(image);
    out.height = VXImageGetHeight(image);
    const int planes = VXImageGetNumPlanes(image);
    const bool grey = VXImageGetColorSpaceType(image) == kVXColorSpaceGray;
    out.pixels.resize(size_t(out.width) * out.height * 3);
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x)
            for (int c = 0; c < 3; ++c) {
                uint32_t v = sampleAt(image, x, y, grey ? 0 : std::min(c, planes - 1));
                if (VXImageGetDepth(image) == 16) v = (v + 128) / 257;
                out.pixels[(size_t(y) * out.width + x) * 3 + c] = uint8_t(v);
            }
    return out;
}

struct Difference {
    double mean = 0;
    int p99 = 0; // the 99th percentile of the absolute differences
};

// Over the area both cover (the fitted sizes may differ by a rounding).
Difference compare(const Rgb8& a, const Rgb8& b) {
    const int w = std::min(a.width, b.width), h = std::min(a.height, b.height);
    std::vector<int> diffs;
    diffs.reserve(size_t(w) * h * 3);
    double total = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const int d = std::abs(int(a.pixels[(size_t(y) * a.width + x) * 3 + c]) -
                                       int(b.pixels[(size_t(y) * b.width + x) * 3 + c]));
                diffs.push_back(d);
                total += d;
            }
    Difference out;
    if (diffs.empty()) return out;
    out.mean = total / double(diffs.size());
    std::nth_element(diffs.begin(), diffs.begin() + diffs.size() * 99 / 100, diffs.end());
    out.p99 = diffs[diffs.size() * 99 / 100];
    return out;
}

} // namespace

TEST(ReducedDecode, EveryStreamedLayoutMatchesImageMagicksResizeWithinATolerance) {
    // A picture with colour in both directions and a soft disc, 2400 x 1800.
    const std::string source = tempPath("reduced-source.png");
    ASSERT_EQ(
        run(std::string(SCALORA_IMAGEMAGICK) +
            " -size 2400x1800 gradient:red-blue \\( -size 1800x2400 gradient:yellow-black -rotate 90 \\)"
            " -compose multiply -composite \\( -size 2400x1800 radial-gradient:white-none \\)"
            " -compose over -composite -depth 16 " +
            source),
        0);
    // Tolerance, in 8-bit levels over every sample: a mean absolute
    // difference of at most 1 and a 99th percentile of at most 3. The two
    // differ in their filters (our whole-factor box and smooth fit against
    // ImageMagick's Lanczos-windowed resize of the whole picture); measured,
    // the means are 0.3-0.6 and the 99th percentiles 1-2, the dithered
    // 1-bit files included.
    constexpr double kMeanTolerance = 1.0;
    constexpr int kP99Tolerance = 3;
    const struct {
        const char* name;
        const char* options; // ImageMagick's, writing the file from the source
        int32_t type;
    } rows[] = {
        {"png8.png", "-depth 8", kVXImageFormatPNG},
        {"png16.png", "-depth 16", kVXImageFormatPNG},
        {"png-interlaced.png", "-depth 8 -interlace PNG", kVXImageFormatPNG},
        {"png16-interlaced.png", "-depth 16 -interlace PNG", kVXImageFormatPNG},
        {"png-palette.png", "-depth 8 -colors 200 PNG8:", kVXImageFormatPNG},
        {"png-1bit.png", "-colorspace gray -monochrome -depth 1", kVXImageFormatPNG},
        {"png-1bit-interlaced.png", "-colorspace gray -monochrome -depth 1 -interlace PNG",
         kVXImageFormatPNG},
        {"strips8.tif", "-depth 8 -compress zip -define tiff:rows-per-strip=16", kVXImageFormatTIFF},
        {"tiles16.tif", "-depth 16 -compress zip -define tiff:tile-geometry=256x256", kVXImageFormatTIFF},
        {"tiff-1bit.tif", "-colorspace gray -monochrome -depth 1 -compress zip", kVXImageFormatTIFF},
        {"tiff-1bit-tiles.tif",
         "-colorspace gray -monochrome -depth 1 -compress zip -define tiff:tile-geometry=256x256",
         kVXImageFormatTIFF},
        {"tiff-palette.tif", "-depth 8 -colors 200 -type Palette -compress zip", kVXImageFormatTIFF},
        {"photo.jpg", "-depth 8 -quality 95", kVXImageFormatJPEG},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string path = tempPath(std::string("reduced-") + r.name);
        const std::string name =
            std::string(r.options).find("PNG8:") != std::string::npos
                ? std::string(r.options).substr(0, std::string(r.options).find("PNG8:")) + " PNG8:" + path
                : std::string(r.options) + " " + path;
        ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " " + source + " " + name), 0);
        const std::string theirs = path + ".ppm";
        ASSERT_EQ(
            run(std::string(SCALORA_IMAGEMAGICK) + " " + path + " -resize 128x128 -depth 8 ppm:" + theirs),
            0);
        Rgb8 reference;
        ASSERT_TRUE(readPpm(theirs, &reference));

        VXImageRef reduced = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        // 300 pixels: a factor of 8 (JPEG: its 1/4 DCT scale).
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 300, kVXThumbDecodeAccurate, 1, &reduced,
                                                  &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.type, r.type);
        EXPECT_EQ(info.fullWidth, 2400);
        EXPECT_EQ(info.fullHeight, 1800);
        EXPECT_GE(VXImageGetWidth(reduced), 300);
        EXPECT_LE(VXImageGetWidth(reduced), 600);
        if (r.type != kVXImageFormatJPEG) {
            // What the decoder held besides the result: rows, sums or a row
            // of tiles (256 of 1800 rows), never a quarter of the picture.
            EXPECT_GT(info.workBytes, 0u);
            EXPECT_LT(info.workBytes, uint64_t(2400) * 1800 * 6 / 4);
        }
        VXImageRef thumb = nullptr;
        ASSERT_EQ(VXImageFormatCreateThumbnailFromScaledImage(reduced, info.fullWidth, info.fullHeight, 128,
                                                              128, &thumb),
                  kVXNoErr);
        const Rgb8 ours = rgbOf(thumb);
        EXPECT_NEAR(ours.width, reference.width, 1);
        EXPECT_NEAR(ours.height, reference.height, 1);
        const Difference d = compare(ours, reference);
        std::printf("%-26s mean %.2f  p99 %d  work %llu bytes\n", r.name, d.mean, d.p99,
                    static_cast<unsigned long long>(info.workBytes));
        EXPECT_LE(d.mean, kMeanTolerance) << "p99 " << d.p99;
        EXPECT_LE(d.p99, kP99Tolerance) << "mean " << d.mean;
        VXImageRelease(thumb);
        VXImageRelease(reduced);
        VXColorProfileRelease(profile);
    }
}

// An interlaced PNG's passes add up to exactly what its non-interlaced twin
// gives, at every factor and at sizes that do not divide by it.
TEST(ReducedDecode, InterlacedPngEqualsItsNonInterlacedTwin) {
    const std::string plain = tempPath("twin-plain.png"), laced = tempPath("twin-laced.png");
    for (const char* size : {"1001x503", "37x29"}) {
        SCOPED_TRACE(size);
        ASSERT_EQ(
            run(std::string(SCALORA_IMAGEMAGICK) + " -size " + size + " gradient:red-blue -depth 8 " + plain),
            0);
        ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " " + plain + " -interlace PNG " + laced), 0);
        for (int32_t asked : {0, 7, 100, 250, 400}) {
            SCOPED_TRACE(asked);
            VXImageRef a = nullptr, b = nullptr;
            VXColorProfileRef pa = nullptr, pb = nullptr;
            ASSERT_EQ(VXImageFormatDecodeForThumbnail(plain.c_str(), asked, kVXThumbDecodeAccurate, 1, &a,
                                                      &pa, nullptr),
                      kVXNoErr);
            ASSERT_EQ(VXImageFormatDecodeForThumbnail(laced.c_str(), asked, kVXThumbDecodeAccurate, 1, &b,
                                                      &pb, nullptr),
                      kVXNoErr);
            EXPECT_EQ(maxDifference(a, b), 0);
            VXImageRelease(a);
            VXImageRelease(b);
            VXColorProfileRelease(pa);
            VXColorProfileRelease(pb);
        }
    }
}

// The modes that prefer a preview the file embeds: the plain one takes any,
// the covering one only a preview at least as large as asked, the raw one
// never a JPEG's (its pixels are decoded however well the thumbnail fits).
TEST(ReducedDecode, AnEmbeddedPreviewIsTakenOnlyWhenItCoversTheSizeAsked) {
    const std::string path = tempPath("reduced-exif.jpg");
    // A 1600 x 1200 photo with a 160 x 120 EXIF thumbnail.
    const std::string thumbPath = path + ".thumb.jpg";
    ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " -size 1600x1200 gradient:red-blue " + path), 0);
    ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " " + path + " -resize 160x120 " + thumbPath), 0);
    {
        auto file = Exiv2::ImageFactory::open(path);
        file->readMetadata();
        Exiv2::ExifThumb thumb(file->exifData());
        thumb.setJpegThumbnail(thumbPath);
        file->writeMetadata();
    }
    const struct {
        int32_t mode, asked;
        bool embedded;
    } rows[] = {
        {kVXThumbDecodeAccurate, 100, false},        {kVXThumbDecodeEmbedded, 1000, true},
        {kVXThumbDecodeEmbeddedIfCovers, 100, true}, {kVXThumbDecodeEmbeddedIfCovers, 1000, false},
        {kVXThumbDecodeEmbeddedIfCovers, 120, true}, {kVXThumbDecodeEmbeddedIfRaw, 120, false},
        {kVXThumbDecodeEmbeddedIfRaw, 160, false},
    };
    VXImageRef image = nullptr;
    VXColorProfileRef profile = nullptr;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.asked);
        VXImageFormatThumbInfo info;
        image = nullptr;
        profile = nullptr;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), r.asked, r.mode, 1, &image, &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.embedded, r.embedded);
        // The photo's own size, whichever pixels stand in for it.
        EXPECT_EQ(info.fullWidth, 1600);
        EXPECT_EQ(info.fullHeight, 1200);
        if (!r.embedded) EXPECT_GE(std::max(VXImageGetWidth(image), VXImageGetHeight(image)), r.asked);
        VXImageRelease(image);
        VXColorProfileRelease(profile);
    }
}

// A raw file's embedded preview is what the raw mode takes when it covers
// the size asked (the camera's rendering, where developing is the slow
// road), as the covering mode does; below that the raw is decoded.
TEST(ReducedDecode, TheRawModeTakesARawFilesPreviewWhereItCovers) {
    VXImageRef pixels = makeImage(320, 240, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(pixels, kVXColorProfileSRGB);
    VXImageRelease(pixels);
    const std::string path = tempPath("reduced-raw.dng");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr), kVXNoErr);
    const std::string thumbPath = path + ".thumb.jpg";
    ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " -size 160x120 gradient:red-blue " + thumbPath), 0);
    {
        auto file = Exiv2::ImageFactory::open(path);
        file->readMetadata();
        Exiv2::ExifThumb thumb(file->exifData());
        thumb.setJpegThumbnail(thumbPath);
        file->writeMetadata();
    }
    const struct {
        int32_t mode, asked;
        bool embedded;
    } rows[] = {
        {kVXThumbDecodeEmbeddedIfRaw, 120, true},
        {kVXThumbDecodeEmbeddedIfCovers, 120, true},
        {kVXThumbDecodeEmbeddedIfRaw, 200, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.mode << " " << r.asked);
        VXImageFormatThumbInfo info;
        VXImageRef image = nullptr;
        VXColorProfileRef profile = nullptr;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), r.asked, r.mode, 1, &image, &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.embedded, r.embedded);
        if (r.embedded) EXPECT_EQ(VXImageGetWidth(image), 160);
        VXImageRelease(image);
        VXColorProfileRelease(profile);
    }
}

// A JPEG thumbnail's orientation, read from the EXIF segment alone where it
// can be, is the one the whole metadata read gives: either byte order, the
// tag among others, none, an out-of-range tag with the XMP packet's, XMP only.
TEST(ReducedDecode, AJpegThumbnailsOrientationIsTheWholeReadsOne) {
    struct Row {
        const char* name;
        Exiv2::ByteOrder order;
        int exifOrientation; // 0: no tag
        const char* xmpOrientation;
        int expected;
    };
    const Row rows[] = {
        {"little endian 6", Exiv2::littleEndian, 6, nullptr, 6},
        {"big endian 8", Exiv2::bigEndian, 8, nullptr, 8},
        {"big endian 3", Exiv2::bigEndian, 3, nullptr, 3},
        {"little endian 1", Exiv2::littleEndian, 1, nullptr, 1},
        {"no tag", Exiv2::littleEndian, 0, nullptr, 0},
        {"tag 9, XMP 5", Exiv2::littleEndian, 9, "5", 5},
        {"XMP only", Exiv2::bigEndian, 0, "7", 7},
        {"EXIF over XMP", Exiv2::bigEndian, 2, "7", 2},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        VXImageRef pixels = makeImage(96, 64, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(pixels, kVXColorProfileSRGB);
        VXImageRelease(pixels);
        const std::string path = tempPath(std::string("orient-") + std::to_string(&r - rows) + ".jpg");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        {
            auto image = Exiv2::ImageFactory::open(path);
            image->readMetadata();
            Exiv2::ExifData exif;
            exif["Exif.Image.Make"] = "Scalora Test Camera";
            if (r.exifOrientation) exif["Exif.Image.Orientation"] = uint16_t(r.exifOrientation);
            exif["Exif.Photo.PixelXDimension"] = uint32_t(96);
            image->setExifData(exif);
            image->setByteOrder(r.order);
            if (r.xmpOrientation) {
                Exiv2::XmpData xmp;
                xmp["Xmp.tiff.Orientation"] = r.xmpOrientation;
                image->setXmpData(xmp);
            }
            image->writeMetadata();
        }
        VXImageRef reduced = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 32, kVXThumbDecodeAccurate, 1, &reduced,
                                                  &profile, &info),
                  kVXNoErr);
        VXImageRelease(reduced);
        VXColorProfileRelease(profile);
        EXPECT_EQ(info.orientation, r.expected);
        DocPtr whole = readDoc(path);
        ASSERT_TRUE(whole);
        EXPECT_EQ(VXMetaDataGetOrientation(VXDocGetMetaData(whole.get())), r.expected);
    }
}
