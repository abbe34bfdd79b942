// Decoding for thumbnails: JPEG's scaled DCT never goes below the size asked
// for, files are told by content not by name, dimension bombs are refused,
// the eight orientations turn, and video containers are recognised; PNG and
// TIFF stream into a downsample that matches the whole decode reduced.

#include <tiffio.h>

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

// The mip level of a reduction by a power of two.
int32_t levelOf(int32_t factor) {
    int32_t level = 0;
    for (int32_t f = factor; f > 1; f /= 2)
        ++level;
    return level;
}

// The whole picture of a file as its reader gives it (one reference), or
// none.
VXImageRef wholePicture(const std::string& path) {
    DocPtr doc = readDoc(path);
    if (!doc || !compositeOf(doc.get())) return nullptr;
    return VXImageRetain(compositeOf(doc.get()));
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

// libjpeg's scaled DCT (1/2, 1/4, 1/8) against the whole decode reduced by
// the image library's 2 x 2 mip steps: the scaled inverse transform is a
// low-pass of its own, not a box; on a smooth photo-like picture every
// sample is within 3 levels in 256 and the mean difference within 0.5 (2
// and 0.3 measured). The decoder reports no work memory; the
// bound is its only image, the photo's size divided by the factor on each
// side, never the whole picture.
TEST(ThumbnailDecode, ScaledJpegMatchesTheWholeDecodeReducedWithinATolerance) {
    const struct {
        int32_t width, height, cs, asked, factor;
    } rows[] = {
        {1600, 1200, kVXColorSpaceRGB, 800, 2},
        {1600, 1200, kVXColorSpaceRGB, 400, 4},
        {1600, 1200, kVXColorSpaceRGB, 200, 8},
        {1200, 1600, kVXColorSpaceGray, 200, 8},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.width << "x" << r.height << " cs " << r.cs << " 1/" << r.factor);
        VXImageRef source = makeImage(r.width, r.height, 8, r.cs, 0);
        const std::string path =
            writeFile("thumb-scaled.jpg", source, kVXImageFormatJPEG,
                      r.cs == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB);
        VXImageRelease(source);

        VXImageRef whole = wholePicture(path);
        ASSERT_NE(whole, nullptr);
        VXImageRef reference = nullptr;
        const int32_t level = levelOf(r.factor);
        ASSERT_EQ(VXImageCreateOneMip(whole, level, &reference), kVXNoErr);

        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), r.asked, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.type, kVXImageFormatJPEG);
        EXPECT_EQ(info.fullWidth, r.width);
        EXPECT_EQ(info.fullHeight, r.height);
        ASSERT_EQ(VXImageGetWidth(thumb), r.width / r.factor);
        ASSERT_EQ(VXImageGetHeight(thumb), r.height / r.factor);
        ASSERT_EQ(VXImageGetWidth(reference), VXImageGetWidth(thumb));
        ASSERT_EQ(VXImageGetHeight(reference), VXImageGetHeight(thumb));
        ASSERT_EQ(VXImageGetNumPlanes(thumb), VXImageGetNumPlanes(whole));
        ASSERT_EQ(VXImageGetDepth(thumb), 8);
        EXPECT_EQ(VXImageGetColorSpaceType(thumb), r.cs);
        uint32_t worst = 0;
        uint64_t sum = 0, count = 0;
        for (int32_t y = 0; y < VXImageGetHeight(thumb); ++y)
            for (int32_t x = 0; x < VXImageGetWidth(thumb); ++x)
                for (int32_t p = 0; p < VXImageGetNumPlanes(thumb); ++p) {
                    const uint32_t a = sampleAt(thumb, x, y, p), b = sampleAt(reference, x, y, p);
                    const uint32_t d = a > b ? a - b : b - a;
                    worst = std::max(worst, d);
                    sum += d;
                    ++count;
                }
        EXPECT_LE(worst, 3u);
        EXPECT_LE(double(sum) / double(count), 0.5);
        // The profile is the file's, as the whole decode has it.
        EXPECT_TRUE(VXColorProfileEqual(profile, VXDocGetColorProfile(readDoc(path).get())));
        // Only the scaled picture is made: a factor squared fewer pixels.
        EXPECT_EQ(uint64_t(VXImageGetWidth(thumb)) * uint64_t(VXImageGetHeight(thumb)) * uint64_t(r.factor) *
                      uint64_t(r.factor),
                  uint64_t(r.width) * uint64_t(r.height));
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
        VXImageRelease(reference);
        VXImageRelease(whole);
    }
}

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

        VXImageRef whole = wholePicture(path);
        ASSERT_NE(whole, nullptr);
        VXImageRef reference = nullptr;
        const int32_t level = levelOf(r.factor);
        if (level == 0) {
            reference = VXImageRetain(whole);
        } else {
            ASSERT_EQ(VXImageCreateOneMip(whole, level, &reference), kVXNoErr);
        }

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
        EXPECT_LT(info.workBytes * 8, uint64_t(VXImageGetRowBytes(whole)) * uint64_t(r.height));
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

namespace {

// How a test TIFF lays out its pixels.
struct TiffLayout {
    uint32_t tile = 0;          // tile side; 0: strips
    uint32_t rowsPerStrip = 16; // strips
    bool planar = false;
    uint16_t compression = COMPRESSION_LZW;
    bool associated = false;                    // transparency premultiplied into the colour
    uint16_t orientation = ORIENTATION_TOPLEFT; // 0: no tag
    uint16_t xmpOrientation = 0;                // in an XMP packet, when above 0
};

extern "C" int quietTiff(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// Writes one directory of `image` (interleaved, as our images are) in the layout.
bool writeTiffDirectory(TIFF* tiff, VXImageRef image, const TiffLayout& t, uint32_t subfileType,
                        VXColorProfileRef profile) {
    const uint32_t w = uint32_t(VXImageGetWidth(image)), h = uint32_t(VXImageGetHeight(image));
    const int spp = VXImageGetNumPlanes(image), depth = VXImageGetDepth(image);
    const int alpha = VXImageGetTransparency(image), colour = spp - alpha;
    const size_t pb = size_t(depth / 8);
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subfileType);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(spp));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC,
                 colour == 1   ? PHOTOMETRIC_MINISBLACK
                 : colour == 4 ? PHOTOMETRIC_SEPARATED
                               : PHOTOMETRIC_RGB);
    if (colour == 4) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, t.planar ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, t.compression);
    if (t.orientation) TIFFSetField(tiff, TIFFTAG_ORIENTATION, t.orientation);
    if (t.xmpOrientation) {
        const std::string packet =
            "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?><x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" "
            "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Orientation=\"" +
            std::to_string(t.xmpOrientation) + "\"/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
        TIFFSetField(tiff, TIFFTAG_XMLPACKET, uint32_t(packet.size()), packet.data());
    }
    if (alpha) {
        const uint16_t extra = t.associated ? EXTRASAMPLE_ASSOCALPHA : EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
    }
    if (profile) {
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(profile, &iccSize);
        TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(iccSize), icc);
    }
    if (t.tile) {
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, t.tile);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, t.tile);
    } else {
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::min(t.rowsPerStrip, h));
    }
    // The samples of one plane (or all, interleaved) of a rectangle.
    const auto gather = [&](uint32_t x0, uint32_t y0, uint32_t cw, uint32_t ch, uint32_t stride, int plane,
                            std::vector<uint8_t>& out) {
        const int from = plane < 0 ? 0 : plane, to = plane < 0 ? spp : plane + 1;
        const size_t pixel = size_t(to - from) * pb;
        out.assign(size_t(stride) * ch * pixel, 0);
        for (uint32_t y = 0; y < ch && y0 + y < h; ++y)
            for (uint32_t x = 0; x < cw && x0 + x < w; ++x)
                for (int p = from; p < to; ++p) {
                    uint32_t v = sampleAt(image, int(x0 + x), int(y0 + y), p);
                    if (t.associated && p < colour) {
                        const double a = sampleAt(image, int(x0 + x), int(y0 + y), colour);
                        v = uint32_t(v * a / (depth == 16 ? 65535.0 : 255.0) + 0.5);
                    }
                    uint8_t* at = out.data() + (size_t(y) * stride + x) * pixel + size_t(p - from) * pb;
                    const uint16_t wide = uint16_t(v);
                    if (depth == 16)
                        std::memcpy(at, &wide, 2);
                    else
                        *at = uint8_t(v);
                }
    };
    std::vector<uint8_t> buffer;
    const int planes = t.planar ? spp : 1;
    for (int plane = 0; plane < planes; ++plane) {
        const int which = t.planar ? plane : -1;
        if (t.tile) {
            for (uint32_t ty = 0; ty < h; ty += t.tile)
                for (uint32_t tx = 0; tx < w; tx += t.tile) {
                    gather(tx, ty, t.tile, t.tile, t.tile, which, buffer);
                    if (TIFFWriteTile(tiff, buffer.data(), tx, ty, 0, uint16_t(plane)) < 0) return false;
                }
        } else {
            for (uint32_t y = 0; y < h; ++y) {
                gather(0, y, w, 1, w, which, buffer);
                if (TIFFWriteScanline(tiff, buffer.data(), y, uint16_t(plane)) < 0) return false;
            }
        }
    }
    return TIFFWriteDirectory(tiff) != 0;
}

enum class Reduced { None, NextDirectory, SubIFD };

// A TIFF of `image` with a profile (none for CMYK), and optionally a reduced
// image after it (in the main chain or as a SubIFD, flagged as a reduced
// image, without a profile of its own).
std::string writeTiff(const std::string& name, VXImageRef image, const TiffLayout& t,
                      Reduced reduced = Reduced::None, VXImageRef small = nullptr) {
    const std::string path = tempPath(name);
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, quietTiff, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, quietTiff, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "w", o);
    TIFFOpenOptionsFree(o);
    EXPECT_NE(tiff, nullptr);
    if (!tiff) return path;
    VXColorProfileRef profile = nullptr;
    const int32_t colour = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    if (colour != 4) {
        EXPECT_EQ(VXColorProfileCreateStandard(colour == 1 ? kVXColorProfileGray22 : kVXColorProfileAdobeRGB,
                                               &profile),
                  kVXNoErr);
    }
    if (reduced == Reduced::SubIFD) {
        uint64_t placeholder = 0;
        TIFFSetField(tiff, TIFFTAG_SUBIFD, uint16_t(1), &placeholder);
    }
    EXPECT_TRUE(writeTiffDirectory(tiff, image, t, 0, profile));
    if (reduced != Reduced::None) {
        TiffLayout smallLayout;
        EXPECT_TRUE(writeTiffDirectory(tiff, small, smallLayout, FILETYPE_REDUCEDIMAGE, nullptr));
    }
    TIFFClose(tiff);
    VXColorProfileRelease(profile);
    return path;
}

uint32_t worstDifference(VXImageRef a, VXImageRef b) {
    uint32_t worst = 0;
    for (int32_t y = 0; y < VXImageGetHeight(a); ++y)
        for (int32_t x = 0; x < VXImageGetWidth(a); ++x)
            for (int32_t p = 0; p < VXImageGetNumPlanes(a); ++p) {
                const uint32_t u = sampleAt(a, x, y, p), v = sampleAt(b, x, y, p);
                worst = std::max(worst, u > v ? u - v : v - u);
            }
    return worst;
}

} // namespace

// A TIFF thumbnail streams into the same box downsample as PNG's: strips,
// tiles, separate planes, grey, CMYK, 16 bits and transparency, or a reduced image
// the file carries when one is at least the size asked for. Against the
// whole decode reduced by the image library's 2 x 2 mip steps every sample
// is within 2 levels in 256 (512 in 65536), as for PNG; the profile is the
// file's and the orientation the one the whole decode reports. Besides its
// result the decoder holds a band of rows (a strip of each plane, or a row
// of tiles and one tile) and a row of sums, never the whole picture.
TEST(ThumbnailDecode, TiffThumbnailsAreADownsampleOfTheWholePictureWithinABandBudget) {
    const struct {
        const char* name;
        int32_t width, height, depth, cs, alpha;
        TiffLayout layout;
        Reduced reduced;
        int32_t reducedLevel;  // the reduced image is this mip level of the photo
        int32_t asked, factor; // the factor of the directory read
        bool fromReduced;      // the thumbnail is the reduced image reduced by factor
    } rows[] = {
        {"strips-8", 1600, 1200, 8, kVXColorSpaceRGB, 0, {}, Reduced::None, 0, 400, 4, false},
        {"strips-16-deflate",
         1600,
         1200,
         16,
         kVXColorSpaceRGB,
         0,
         {0, 7, false, COMPRESSION_ADOBE_DEFLATE},
         Reduced::None,
         0,
         400,
         4,
         false},
        {"tiled-turned",
         2048,
         1536,
         8,
         kVXColorSpaceRGB,
         0,
         {128, 0, false, COMPRESSION_LZW, false, 6},
         Reduced::None,
         0,
         512,
         4,
         false},
        {"planar-16", 1600, 1200, 16, kVXColorSpaceRGB, 0, {0, 5, true}, Reduced::None, 0, 800, 2, false},
        {"planar-tiled-alpha",
         1600,
         1280,
         8,
         kVXColorSpaceRGB,
         1,
         {128, 0, true},
         Reduced::None,
         0,
         400,
         4,
         false},
        {"grey",
         1200,
         1600,
         8,
         kVXColorSpaceGray,
         0,
         {0, 64, false, COMPRESSION_NONE},
         Reduced::None,
         0,
         800,
         2,
         false},
        {"grey-alpha-16-xmp-turned",
         1200,
         800,
         16,
         kVXColorSpaceGray,
         1,
         {0, 16, false, COMPRESSION_LZW, false, 0, 8},
         Reduced::None,
         0,
         300,
         4,
         false},
        {"premultiplied-alpha",
         1600,
         1200,
         8,
         kVXColorSpaceRGB,
         1,
         {0, 16, false, COMPRESSION_LZW, true},
         Reduced::None,
         0,
         400,
         4,
         false},
        {"cmyk-alpha", 1600, 1200, 8, kVXColorSpaceCMYK, 1, {}, Reduced::None, 0, 400, 4, false},
        {"one-strip-16", 2400, 1800, 16, kVXColorSpaceRGB, 0, {0, 1800}, Reduced::None, 0, 600, 4, false},
        {"reduced-next", 1600, 1200, 8, kVXColorSpaceRGB, 0, {}, Reduced::NextDirectory, 2, 300, 1, true},
        {"reduced-subifd", 1600, 1200, 16, kVXColorSpaceRGB, 0, {}, Reduced::SubIFD, 2, 200, 2, true},
        {"reduced-too-small", 1600, 1200, 8, kVXColorSpaceRGB, 0, {}, Reduced::SubIFD, 2, 800, 2, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.name);
        VXImageRef source = makeImage(r.width, r.height, r.depth, r.cs, r.alpha);
        VXImageRef small = nullptr;
        if (r.reduced != Reduced::None) {
            ASSERT_EQ(VXImageCreateOneMip(source, r.reducedLevel, &small), kVXNoErr);
        }
        const std::string path =
            writeTiff(std::string("thumb-") + r.name + ".tif", source, r.layout, r.reduced, small);
        VXImageRelease(small);
        VXImageRelease(source);

        VXImageRef whole = nullptr;
        int32_t wholeOrientation = 0;
        std::vector<uint8_t> wholeICC;
        {
            DocPtr doc = readDoc(path);
            ASSERT_TRUE(doc);
            ASSERT_NE(compositeOf(doc.get()), nullptr);
            whole = VXImageRetain(compositeOf(doc.get()));
            wholeOrientation = VXMetaDataGetOrientation(VXDocGetMetaData(doc.get()));
            size_t iccSize = 0;
            if (const uint8_t* icc = VXColorProfileGetICCData(VXDocGetColorProfile(doc.get()), &iccSize))
                wholeICC.assign(icc, icc + iccSize);
            EXPECT_EQ(wholeICC.empty(), r.cs == kVXColorSpaceCMYK);
        }
        const int32_t level = levelOf(r.factor) + (r.fromReduced ? r.reducedLevel : 0);
        VXImageRef reference = nullptr;
        if (level == 0) {
            reference = VXImageRetain(whole);
        } else {
            ASSERT_EQ(VXImageCreateOneMip(whole, level, &reference), kVXNoErr);
        }

        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), r.asked, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(info.type, kVXImageFormatTIFF);
        EXPECT_EQ(info.fullWidth, r.width);
        EXPECT_EQ(info.fullHeight, r.height);
        EXPECT_EQ(info.orientation, wholeOrientation);
        EXPECT_EQ(info.orientation, r.layout.orientation ? r.layout.orientation : r.layout.xmpOrientation);
        ASSERT_EQ(VXImageGetWidth(thumb), VXImageGetWidth(reference));
        ASSERT_EQ(VXImageGetHeight(thumb), VXImageGetHeight(reference));
        EXPECT_GE(std::max(VXImageGetWidth(thumb), VXImageGetHeight(thumb)), r.asked);
        ASSERT_EQ(VXImageGetNumPlanes(thumb), VXImageGetNumPlanes(whole));
        ASSERT_EQ(VXImageGetDepth(thumb), r.depth);
        EXPECT_EQ(VXImageGetColorSpaceType(thumb), r.cs);
        EXPECT_EQ(VXImageGetTransparency(thumb), r.alpha);
        // Each reduction of the reference rounds once more.
        const uint32_t tolerance = r.depth == 16 ? 512 : 2;
        EXPECT_LE(worstDifference(thumb, reference), tolerance);
        size_t iccSize = 0;
        const uint8_t* icc = profile ? VXColorProfileGetICCData(profile, &iccSize) : nullptr;
        EXPECT_EQ(icc ? std::vector<uint8_t>(icc, icc + iccSize) : std::vector<uint8_t>(), wholeICC);

        // The budget: a band of rows of the directory read, plus one tile
        // and one interleaved row, and a row of 64-bit sums.
        const int32_t readWidth = r.fromReduced ? VXUtilsLevelSize(r.width, r.reducedLevel) : r.width;
        const uint64_t pixelBytes = uint64_t(VXImageGetNumPlanes(whole)) * (r.depth / 8);
        const uint64_t bandRows = r.fromReduced ? 16 : r.layout.tile ? r.layout.tile : r.layout.rowsPerStrip;
        const uint64_t band = uint64_t(readWidth + r.layout.tile) * bandRows * pixelBytes +
                              uint64_t(r.layout.tile) * r.layout.tile * pixelBytes;
        const uint64_t sums = uint64_t(VXImageGetWidth(thumb)) * uint64_t(VXImageGetNumPlanes(whole)) * 8;
        const uint64_t budget = r.layout.rowsPerStrip >= uint32_t(r.height)
                                    ? readWidth * pixelBytes + sums // one strip: a scanline at a time
                                    : band + readWidth * pixelBytes + sums;
        EXPECT_GT(info.workBytes, 0u);
        EXPECT_LE(info.workBytes, budget);
        EXPECT_LT(info.workBytes * 8, uint64_t(VXImageGetRowBytes(whole)) * uint64_t(r.height));
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
        VXImageRelease(reference);
        VXImageRelease(whole);
    }
}

// What the streaming road does not take decodes whole, as before: a palette
// (libtiff's RGBA reader) and separate planes in one huge strip. A TIFF cut
// short fails as corrupt (damaged strips: test_tiff_strips.cpp).
TEST(ThumbnailDecode, UnusualTiffsDecodeWholeAndDamagedOnesFail) {
    {
        const std::string path = tempPath("thumb-palette.tif");
        ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) +
                      " -size 320x240 gradient:red-blue -type Palette -compress LZW " + path),
                  0);
        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 80, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, &info),
                  kVXNoErr);
        // A palette streams through its colour map now (8-bit RGB).
        EXPECT_EQ(VXImageGetWidth(thumb), 80);
        EXPECT_EQ(VXImageGetNumPlanes(thumb), 3);
        EXPECT_GT(info.workBytes, 0u);
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
    }
    VXImageRef source = makeImage(2400, 1800, 16, kVXColorSpaceRGB, 0);
    {
        const std::string path = writeTiff("thumb-planar-one-strip.tif", source, {0, 1800, true});
        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 600, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, &info),
                  kVXNoErr);
        EXPECT_EQ(VXImageGetWidth(thumb), 2400);
        EXPECT_EQ(info.workBytes, 0u);
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
    }
    {
        const std::string path = writeTiff("thumb-cut.tif", source, {});
        std::vector<uint8_t> bytes = readBytes(path);
        bytes.resize(bytes.size() / 2);
        writeBytes(path, bytes);
        for (int32_t asked : {0, 300})
            EXPECT_EQ(decode(path, asked).err, kVXErrFormatCorrupt) << asked;
    }
    VXImageRelease(source);
}
