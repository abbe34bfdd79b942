// Round trips of the flat formats (pixels, depth, profile, density) and
// golden tests of each reader against the reference photograph.

#include "format_test_util.h"

using namespace fmttest;

namespace {

struct RoundTrip {
    const char* name;
    int32_t type;
    const char* extension;
    int depth, colorSpace, alpha;
    uint32_t profile;
    int expectDepth;
    int tolerance; // largest difference: 8-bit steps for lossy files, native steps otherwise; -1: none
    int compress;
    int quality = 95;
    double meanTolerance = -1; // mean difference in 8-bit steps, for lossy files
    double minPsnr = 0;        // for lossy files whose codec bounds no single sample, in dB
};

const RoundTrip kRoundTrips[] = {
    {"jpeg_rgb", kVXImageFormatJPEG, "jpg", 8, kVXColorSpaceRGB, 0, kVXColorProfileSRGB, 8, 6, 0},
    {"jpeg_from16", kVXImageFormatJPEG, "jpg", 16, kVXColorSpaceRGB, 0, kVXColorProfileAdobeRGB, 8, 6, 0},
    {"jpeg_grey", kVXImageFormatJPEG, "jpg", 8, kVXColorSpaceGray, 0, kVXColorProfileGray22, 8, 4, 0},
    {"jpeg_cmyk", kVXImageFormatJPEG, "jpg", 8, kVXColorSpaceCMYK, 0, 0, 8, 6, 0},
    {"png_rgba8", kVXImageFormatPNG, "png", 8, kVXColorSpaceRGB, 1, kVXColorProfileSRGB, 8, 0, 0},
    {"png_rgb16", kVXImageFormatPNG, "png", 16, kVXColorSpaceRGB, 0, kVXColorProfileProPhoto22, 16, 0, 0},
    {"png_greya16", kVXImageFormatPNG, "png", 16, kVXColorSpaceGray, 1, 0, 16, 0, 0},
    {"tiff_rgb16_lzw", kVXImageFormatTIFF, "tif", 16, kVXColorSpaceRGB, 0, kVXColorProfileProPhoto22, 16, 0,
     kVXCompressLZW},
    {"tiff_rgba16_zip", kVXImageFormatTIFF, "tif", 16, kVXColorSpaceRGB, 1, kVXColorProfileAdobeRGB, 16, 0,
     kVXCompressZIP},
    {"tiff_cmyk8_none", kVXImageFormatTIFF, "tif", 8, kVXColorSpaceCMYK, 0, 0, 8, 0, kVXCompressNone},
    {"tiff_lab16", kVXImageFormatTIFF, "tif", 16, kVXColorSpaceLab, 0, kVXColorProfileLab, 16, 0,
     kVXCompressLZW},
    {"tiff_grey8", kVXImageFormatTIFF, "tif", 8, kVXColorSpaceGray, 0, kVXColorProfileGray22, 8, 0,
     kVXCompressLZW},
    // HEVC at quality 95: lossy, 8 bits, or 10 bits kept in a 16-bit document.
    {"heic_rgb8", kVXImageFormatHEIC, "heic", 8, kVXColorSpaceRGB, 0, kVXColorProfileSRGB, 8, 24, 0, 95, 2.0},
    {"heic_rgba16", kVXImageFormatHEIC, "heic", 16, kVXColorSpaceRGB, 1, kVXColorProfileProPhoto22, 16, 24, 0,
     95, 2.0},
    // JPEG 2000 at quality 100 is lossless.
    {"jp2_rgba16", kVXImageFormatJPEG2000, "jp2", 16, kVXColorSpaceRGB, 1, kVXColorProfileAdobeRGB, 16, 0, 0,
     100},
    {"jp2_grey8", kVXImageFormatJPEG2000, "jp2", 8, kVXColorSpaceGray, 0, kVXColorProfileGray22, 8, 0, 0,
     100},
    // Below 100 the JPEG 2000 writer asks OpenJPEG for a compression ratio
    // (about 5.8:1 at 80, some 4 bits a pixel) and the codec's rate
    // allocation truncates each code block where that ratio is met with the
    // least squared error: it bounds the file's size and minimises the mean
    // squared error, never the error of one sample, and where the truncation
    // falls can move with the order its encoding threads finish in. So the
    // check is on the measure the codec minimises: at 4 bits a pixel the 9/7
    // wavelet keeps a smooth picture above 40 dB (the mean difference of at
    // most 2 levels follows from it: the mean absolute error is at most the
    // root mean square one, 2.55 levels at 40 dB).
    {"jp2_rgb8_lossy", kVXImageFormatJPEG2000, "jp2", 8, kVXColorSpaceRGB, 0, kVXColorProfileSRGB, 8, -1, 0,
     80, 2.0, 40.0},
};

class FlatRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

} // namespace

TEST_P(FlatRoundTrip, KeepsPixelsDepthProfileAndDensity) {
    const RoundTrip& c = GetParam();
    VXImageRef image = makeImage(67, 45, c.depth, c.colorSpace, c.alpha);
    DocPtr doc = makeDoc(image, c.profile);
    const std::string path = tempPath(std::string(c.name) + "." + c.extension);
    VXImageFormatOptionsRef options = nullptr;
    ASSERT_EQ(VXImageFormatOptionsCreate(&options), kVXNoErr);
    VXImageFormatOptionsSetJpegQuality(options, c.quality);
    VXImageFormatOptionsSetCompressType(options, c.compress);
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), c.type, options, doc.get(), nullptr), kVXNoErr);
    VXImageFormatOptionsRelease(options);
    EXPECT_EQ(VXImageFormatGetTypeFromPath(path.c_str()), c.type);
    std::vector<uint8_t> bytes = readBytes(path);
    EXPECT_EQ(VXImageFormatGetTypeFromData(bytes.data(), bytes.size()), c.type);

    DocPtr back = readDoc(path);
    ASSERT_TRUE(back);
    VXImageRef got = compositeOf(back.get());
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(VXImageGetDepth(got), c.expectDepth);
    EXPECT_EQ(VXDocGetOriginalDepth(back.get()), c.expectDepth);
    EXPECT_EQ(VXImageGetColorSpaceType(got), c.colorSpace);
    EXPECT_EQ(VXImageGetTransparency(got), c.alpha);
    if (c.meanTolerance >= 0) {
        // Lossy: compare in 8-bit steps.
        VXImageRef a = nullptr, b = nullptr;
        ASSERT_EQ(VXImageConvertToDepth(image, 8, &a), kVXNoErr);
        ASSERT_EQ(VXImageConvertToDepth(got, 8, &b), kVXNoErr);
        if (c.tolerance >= 0) {
            EXPECT_LE(maxDifference(a, b), c.tolerance);
        }
        EXPECT_LE(meanDifference(a, b), c.meanTolerance);
        if (c.minPsnr > 0) {
            EXPECT_GE(psnr8(a, b), c.minPsnr);
        }
        VXImageRelease(a);
        VXImageRelease(b);
    } else {
        EXPECT_LE(maxDifference(image, got), c.tolerance);
    }
    EXPECT_EQ(VXDocGetLayerCount(back.get()), 1);
    EXPECT_NEAR(VXDocGetDensityX(back.get()), 240.0, 0.01);
    if (c.profile) {
        ASSERT_NE(VXDocGetColorProfile(back.get()), nullptr);
        EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back.get())), c.profile);
    }
    VXImageRelease(image);
}

INSTANTIATE_TEST_SUITE_P(Formats, FlatRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FlatFormats, EightBitOptionAndFlattenedLayers) {
    // A 16-bit document edited from an 8-bit file is saved at 8 bits.
    VXImageRef image = makeImage(20, 10, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXDocSetOptions(doc.get(), kVXDocOptionSave8Bit);
    const std::string path = tempPath("eight.tif");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), nullptr), kVXNoErr);
    DocPtr back = readDoc(path);
    EXPECT_EQ(VXImageGetDepth(compositeOf(back.get())), 8);
    EXPECT_LE(maxDifference(image, compositeOf(back.get())), 1);
    VXImageRelease(image);

    // Two half-width layers are written as one flat picture.
    DocPtr layered(VXDocCreateWithParams({0, 0, 4, 2}, kVXColorSpaceRGB, 8, 4, kVXDensityUnitInch, 72, 72));
    for (int i = 0; i < 2; ++i) {
        VXLayerRef layer =
            VXDocAddLayerParams(layered.get(), "half", {i * 2, 0, 2, 2}, 1, 1, kVXBlendNormal, -1);
        VXLayerCreateImage(layer);
        VXImageRef pixels = VXLayerGetImage(layer);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 2; ++x)
                for (int p = 0; p < 4; ++p)
                    setSample(pixels, i * 2 + x, y, p, p == 3 ? 255 : (i ? 200 : 50));
    }
    const std::string flatPath = tempPath("flat.png");
    ASSERT_EQ(VXImageFormatSaveDoc(flatPath.c_str(), kVXImageFormatPNG, nullptr, layered.get(), nullptr),
              kVXNoErr);
    DocPtr flat = readDoc(flatPath);
    VXImageRef composite = compositeOf(flat.get());
    EXPECT_EQ(sampleAt(composite, 0, 0, 0), 50u);
    EXPECT_EQ(sampleAt(composite, 3, 1, 1), 200u);
}

TEST(FlatFormats, AFailedSaveLeavesTheOldFileAndNoTemporaryFile) {
    const std::string dir = tempDir() + "/replace";
    std::filesystem::create_directories(dir);
    const std::string path = dir + "/photo.png";
    VXImageRef image = makeImage(16, 16, 8, kVXColorSpaceRGB, 0);
    DocPtr good = makeDoc(image, kVXColorProfileSRGB);
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPNG, nullptr, good.get(), nullptr), kVXNoErr);
    const std::vector<uint8_t> before = readBytes(path);
    // PNG holds no Lab pixels: the writer refuses, the good file stays.
    VXImageRef lab = makeImage(16, 16, 16, kVXColorSpaceLab, 0);
    DocPtr bad = makeDoc(lab, 0);
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPNG, nullptr, bad.get(), nullptr),
              kVXErrUnsupportedMode);
    EXPECT_EQ(readBytes(path), before);
    EXPECT_EQ(filesIn(dir), std::vector<std::string>{"photo.png"});
    // A folder that does not exist, and an unknown type.
    EXPECT_EQ(VXImageFormatSaveDoc((dir + "/missing/x.png").c_str(), kVXImageFormatPNG, nullptr, good.get(),
                                   nullptr),
              kVXErrFileWrite);
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), 99, nullptr, good.get(), nullptr), kVXErrFormatUnknown);
    EXPECT_EQ(readBytes(path), before);
    // A replaced file keeps its permissions.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPNG, nullptr, good.get(), nullptr), kVXNoErr);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    VXImageRelease(image);
    VXImageRelease(lab);
}

namespace {

struct Golden {
    const char* file;
    int32_t type;
    int depth;
    int tolerance;        // largest difference, 8-bit steps against the 16-bit reference
    double meanTolerance; // mean difference, 8-bit steps
};

const Golden kGolden[] = {
    // ImageMagick and we round 16 to 8 bits a hair apart: one step.
    {"cat8.png", kVXImageFormatPNG, 8, 1, 0.6},    {"cat.jpg", kVXImageFormatJPEG, 8, 32, 3.0},
    {"cat16.tif", kVXImageFormatTIFF, 16, 0, 0.0}, {"cat.jp2", kVXImageFormatJPEG2000, 16, 24, 1.5},
    {"cat.heic", kVXImageFormatHEIC, 8, 64, 4.0},
};

class GoldenReader : public ::testing::TestWithParam<Golden> {};

} // namespace

TEST_P(GoldenReader, MatchesTheReferencePhotograph) {
    const Golden& g = GetParam();
    DocPtr reference = readDoc(fixturePath("cat-ref16.png"));
    ASSERT_TRUE(reference);
    VXImageRef ref = compositeOf(reference.get());
    ASSERT_EQ(VXImageGetDepth(ref), 16);
    DocPtr doc = readDoc(fixturePath(g.file));
    ASSERT_TRUE(doc);
    VXImageRef image = compositeOf(doc.get());
    EXPECT_EQ(VXImageGetDepth(image), g.depth);
    EXPECT_EQ(VXImageGetWidth(image), 96);
    EXPECT_EQ(VXImageGetHeight(image), 64);
    // Compare in 8-bit steps (the 16-bit reference is rounded).
    VXImageRef ref8 = nullptr, image8 = nullptr;
    ASSERT_EQ(VXImageConvertToDepth(ref, 8, &ref8), kVXNoErr);
    ASSERT_EQ(VXImageConvertToDepth(image, 8, &image8), kVXNoErr);
    EXPECT_LE(maxDifference(ref8, image8), g.tolerance) << g.file;
    EXPECT_LE(meanDifference(ref8, image8), g.meanTolerance) << g.file;
    if (g.depth == 16 && g.tolerance == 0) {
        EXPECT_EQ(maxDifference(ref, image), 0) << "16-bit files are exact";
    }
    VXImageRelease(ref8);
    VXImageRelease(image8);
}

INSTANTIATE_TEST_SUITE_P(Photos, GoldenReader, ::testing::ValuesIn(kGolden), [](const auto& info) {
    std::string n = info.param.file;
    for (char& ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

TEST(FlatFormats, ThumbnailsFitAndDropTransparency) {
    VXImageRef image = makeImage(400, 100, 16, kVXColorSpaceRGB, 1);
    VXImageRef thumb = nullptr;
    ASSERT_EQ(VXImageFormatCreateThumbnailFromImage(image, 160, 120, &thumb), kVXNoErr);
    EXPECT_EQ(VXImageGetWidth(thumb), 160);
    EXPECT_EQ(VXImageGetHeight(thumb), 40);
    EXPECT_EQ(VXImageGetDepth(thumb), 8);
    EXPECT_EQ(VXImageGetTransparency(thumb), 0);
    VXImageRelease(thumb);
    VXImageRelease(image);
}

TEST(FlatFormats, TiffStripsEncodedOnWorkersAreTheSameFile) {
    // Several strips each (rows of 700 pixels make strips of a few dozen
    // rows), the last one short; one worker against several.
    struct Case {
        const char* name;
        int depth, colorSpace, alpha, compress;
    };
    const Case cases[] = {
        {"lzw16", 16, kVXColorSpaceRGB, 0, kVXCompressLZW},
        {"zip16a", 16, kVXColorSpaceRGB, 1, kVXCompressZIP},
        {"lzw8grey", 8, kVXColorSpaceGray, 0, kVXCompressLZW},
        {"none8", 8, kVXColorSpaceRGB, 0, kVXCompressNone},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXImageRef image = makeImage(700, 611, c.depth, c.colorSpace, c.alpha);
        DocPtr doc =
            makeDoc(image, c.colorSpace == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB);
        std::vector<std::vector<uint8_t>> files;
        for (int threads : {1, 5}) {
            const std::string path =
                tempPath(std::string("strips-") + c.name + "-" + std::to_string(threads) + ".tif");
            VXImageFormatOptionsRef options = nullptr;
            ASSERT_EQ(VXImageFormatOptionsCreate(&options), kVXNoErr);
            VXImageFormatOptionsSetCompressType(options, c.compress);
            VXImageFormatOptionsSetThreadCount(options, threads);
            ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, options, doc.get(), nullptr),
                      kVXNoErr);
            VXImageFormatOptionsRelease(options);
            files.push_back(readBytes(path));
            DocPtr back = readDoc(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(maxDifference(image, compositeOf(back.get())), 0);
        }
        EXPECT_GT(files[0].size(), 1000u);
        EXPECT_TRUE(files[0] == files[1]);
        VXImageRelease(image);
    }
}
