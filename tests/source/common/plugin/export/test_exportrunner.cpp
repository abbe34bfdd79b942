// The export runner end to end: real photo files written with presets and
// read back (formats, depth, transparency, layers, profile, density,
// metadata filtered and stamped), every resize rule on photos whose halves
// show turns, crops and borders, collisions that never lose a file, the
// run's reuse of loads and renders, scripts that get their arguments whole,
// and the refusals of unsafe names.

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <vector>

#include <lcms2.h>
#include <tiffio.h>

#include "export_fixture.h"
#include "kept_rendering.h"
#include "log_capture.h"
#include "sxexportmgr.h"
#include "sxexportrunner.h"
#include "sxexportwatermarkparams.h"
#include "sxwatermarkpreset2.h"
#include "unprivileged.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/VXExportCacheMgr.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/imageformats/VXMetaDataIO.h"

using namespace export_test;

namespace {

// The tests write small synthetic photos into the fixture's folder, build a photo record and a
// preset for each, run the exporter and read the output back to check its size, pixels and
// metadata. The photos are red on the left and blue on the right, so a wrong turn, crop or border
// shows up at a few sampled points. A runner cache handed to several runs lets later ones reuse
// earlier work, and tests about reuse read flags on the runner afterwards. The document writer,
// the logo folder and the script launcher are process-wide hooks: a replacement stays in force for
// the following runs until it is cleared.
class ExportRunner : public ExportFixture {};

// Reads the tag through libtiff directly, so the check does not lean on the program's own reader.
// A file that cannot be opened gives -1, which matches no real compression code and so fails the
// comparison in the format test.
int tiffCompression(const QString& path) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tiff) return -1;
    // libtiff stores this tag through an untyped variadic pointer, so the variable must be exactly
    // 16 bits wide; an int here would be filled only in part.
    uint16_t compression = 0;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    TIFFClose(tiff);
    return compression;
}

// A failed read is recorded with EXPECT, because ASSERT cannot be used in a function that returns
// a value. The empty string that follows then makes the callers' searches fail as well.
std::string rawXMP(const QString& path) {
    VXMetaDataOwner meta;
    EXPECT_EQ(VXMetaDataCreateFromFile(QFile::encodeName(path).toStdString(), meta.out()), kVXNoErr);
    return meta ? VXMetaDataGetRawXMP(meta.get()) : std::string();
}

// ---------------------------------------------------------------- formats

TEST_F(ExportRunner, FormatsWrittenAndReadBack) {
    const QString src = dir + "/photos/photo.png";
    writePhoto(src, 120, 80, kVXImageFormatPNG, 0); // left quarter transparent
    // The preset's compression numbers are not libtiff's: 0 must come out as no compression, 1 as
    // LZW and 2 as Deflate. A tiffTag of -1 marks formats whose compression is not checked, and
    // JPEG is the one row that expects no transparency, since the format has no alpha channel.
    struct Case {
        const char* name;
        int32_t type;
        bool sixteen;
        int32_t compression; // TIFF: the preset's code
        const char* suffix;
        int32_t depth;
        int tiffTag;
        bool transparent;
    } cases[] = {
        {"jpeg", SXExportMgr::kFileTypeJPEG, false, 1, "jpg", 8, -1, false},
        {"tiff-lzw-8", SXExportMgr::kFileTypeTIFF, false, 1, "tif", 8, COMPRESSION_LZW, true},
        {"tiff-zip-16", SXExportMgr::kFileTypeTIFF, true, 2, "tif", 16, COMPRESSION_ADOBE_DEFLATE, true},
        {"tiff-none-8", SXExportMgr::kFileTypeTIFF, false, 0, "tif", 8, COMPRESSION_NONE, true},
        {"png-8", SXExportMgr::kFileTypePNG, false, 1, "png", 8, -1, true},
        {"png-16", SXExportMgr::kFileTypePNG, true, 1, "png", 16, -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner<SXExportPhoto> photo(photoAt(src));
        Owner<SXExportParams2> p(preset(c.type));
        p.get()->mSaveTo16Bit = c.sixteen;
        p.get()->mCompressionType = c.compression;
        // A name of its own for each case keeps the three TIFF rows apart. With the photo's name
        // they would meet in the same folder, and the default Keep Both would number them.
        p.get()->mDestFileName = QString::fromLatin1(c.name);
        SXExportResult result;
        ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
        EXPECT_EQ(result.mOutputPath.toString(), dir + "/out/" + c.name + "." + c.suffix);
        EXPECT_GT(result.mFileSize, 0);
        // Temporary files are commonly created readable by their owner alone, and a rename carries
        // those permissions along. The finished export has to be readable by other users too.
        EXPECT_TRUE(QFileInfo(result.mOutputPath.toString()).permission(QFileDevice::ReadOther));
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        const VXRect b = VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(back.get()));
        EXPECT_EQ(b.width, 120);
        EXPECT_EQ(b.height, 80);
        EXPECT_EQ(VXImageGetDepth(VXDocGetCompositeOrFirstLayerImage(back.get())), c.depth);
        if (c.tiffTag >= 0) {
            EXPECT_EQ(tiffCompression(result.mOutputPath.toString()), c.tiffTag);
        }
        // The left quarter of a 120 pixel photo is x 0 to 29, so x = 2 lies inside the transparent
        // part, while x = 100 below lies in the opaque blue half that starts at 60.
        const RGB left = pixelAt(back.get(), 2, 40);
        if (c.transparent) {
            EXPECT_EQ(left.a, 0) << "transparency kept";
        }
        EXPECT_TRUE(isBlue(pixelAt(back.get(), 100, 40)));
        // No temporary file is left beside the output.
        EXPECT_EQ(QDir(dir + "/out").entryList({"*.temp"}, QDir::Files | QDir::Hidden).size(), 0);
    }
}

// Every kind of source a catalog holds comes out as the same photo: a
// JPEG, a DNG (developed by the raw reader), a TIFF and a layered PSD.
TEST_F(ExportRunner, SourcesOfEveryKindExportTheSamePhoto) {
    struct Case {
        const char* name;
        int32_t type;
        const char* suffix;
    } cases[] = {
        {"jpeg", kVXImageFormatJPEG, "jpg"},
        {"dng", kVXImageFormatDNG, "dng"},
        {"tiff", kVXImageFormatTIFF, "tif"},
        {"psd", kVXImageFormatPSD, "psd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString src = dir + "/photos/source-" + c.name + "." + c.suffix;
        writePhoto(src, 120, 80, c.type);
        Owner<SXExportPhoto> photo(photoAt(src));
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
        p.get()->mDestFileName = QString::fromLatin1(c.name);
        SXExportResult result;
        ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        const VXRect b = VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(back.get()));
        EXPECT_EQ(b.width, 120);
        EXPECT_EQ(b.height, 80);
        // Both samples are 40 pixels away from the seam at x = 60, so the blur that JPEG coding
        // leaves around a hard colour edge cannot reach them.
        EXPECT_TRUE(isRed(pixelAt(back.get(), 20, 40)));
        EXPECT_TRUE(isBlue(pixelAt(back.get(), 100, 40)));
    }
}

// A photo its camera turned (EXIF orientation), exported without edit
// settings, goes out as it shows and is tagged upright: written as stored
// and tagged upright it stood sideways. The stored photo is red on the
// left, blue on the right.
TEST_F(ExportRunner, ATurnedPhotoWithoutSettingsGoesOutAsItShows) {
    // Each row says where the stored colours must land. Orientation 6 shows the photo turned
    // clockwise, so the left edge becomes the top: 120 x 80 turns into 80 x 120 with red around
    // (40,20). Orientation 8 turns it the other way and red ends at the bottom, (40,100).
    // Orientation 3 is a half turn, which keeps the size and puts red at x = 100.
    const struct {
        int orientation;
        int width, height;
        int redX, redY, blueX, blueY;
    } cases[] = {
        {1, 120, 80, 20, 40, 100, 40},
        {6, 80, 120, 40, 20, 40, 100},
        {8, 80, 120, 40, 100, 40, 20},
        {3, 120, 80, 100, 40, 20, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        const QString src = dir + QStringLiteral("/photos/turned-%1.jpg").arg(c.orientation);
        writePhoto(src, 120, 80, kVXImageFormatJPEG);
        // The "#=" form makes exiftool take the number itself instead of a description, and
        // -overwrite_original stops it from leaving a backup beside the photo. If exiftool cannot
        // be started, execute returns a negative value and the test fails here.
        ASSERT_EQ(QProcess::execute("exiftool", {"-q", "-overwrite_original",
                                                 QStringLiteral("-Orientation#=%1").arg(c.orientation), src}),
                  0);
        Owner<SXExportPhoto> photo(photoAt(src));
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
        p.get()->mDestFileName = QStringLiteral("turned-%1").arg(c.orientation);
        SXExportResult result;
        ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        const VXRect b = VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(back.get()));
        EXPECT_EQ(b.width, c.width);
        EXPECT_EQ(b.height, c.height);
        EXPECT_TRUE(isRed(pixelAt(back.get(), c.redX, c.redY)));
        EXPECT_TRUE(isBlue(pixelAt(back.get(), c.blueX, c.blueY)));
        VXMetaDataRef meta = VXDocGetMetaData(back.get());
        // Output without metadata counts as upright, because a missing orientation tag means the
        // same as 1. Any other value would make a viewer turn pixels that have already been
        // turned.
        EXPECT_EQ(meta ? VXMetaDataGetOrientation(meta) : 1, 1);
    }
}

// Exports one photo twice through one cache, first merged to JPEG and then as a PSD with its
// layers. The order matters: the first run leaves a flat rendering behind, and the second has to
// pass it over and produce its own.
TEST_F(ExportRunner, LayeredPsdKeepsLayersAfterAFlatPresetOfTheSamePhoto) {
    const QString src =
        QString::fromUtf8(qgetenv("SCALORA_SOURCE_DIR")) + "/tests/fixtures/images/gimp-rgba8.psd";
    VXDocOwner original(readBack(src));
    ASSERT_TRUE(original);
    const int32_t layers = VXDocGetLayerCount(original.get());
    // With a single layer the count compared at the end would also match a flattened file, so the
    // fixture must really hold more than one.
    ASSERT_GT(layers, 1);
    QFile::copy(src, dir + "/photos/layered.psd");
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/layered.psd"));
    // The two runs share this key and the cache, the same conditions under which the two-preset
    // test further down does see a reuse. A refusal here therefore comes from the layered preset
    // and not from a cache that could not recognise the photo.
    photo.get()->mKey = VXExploreKey(QStringLiteral("layered-key"));
    Owner<SXExportParams2> flat(preset(SXExportMgr::kFileTypeJPEG));
    Owner<SXExportParams2> layered(preset(SXExportMgr::kFileTypePSD));
    layered.get()->mMergeLayers = false;
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    SXExportResult r1, r2;
    ASSERT_EQ(run(photo.get(), flat.get(), &r1, cache.get()), kVXNoErr);
    // The run hands its runner out through this pointer so that its flags can be read afterwards.
    // Ownership comes with it, hence the delete below.
    SXExportRunner* second = nullptr;
    ASSERT_EQ(run(photo.get(), layered.get(), &r2, cache.get(), &second), kVXNoErr);
    EXPECT_FALSE(second->mRenderedFromCache) << "a flat rendering must not stand in for layers";
    delete second;
    VXDocOwner back(readBack(r2.mOutputPath.toString()));
    ASSERT_TRUE(back);
    EXPECT_EQ(VXDocGetLayerCount(back.get()), layers);
    EXPECT_TRUE(r2.mOutputPath.toString().endsWith(".psd"));
}

TEST_F(ExportRunner, TooLargeForPsdIsWrittenAsPsbForThatPhotoOnly) {
    // 30001 pixels wide is past what PSD holds; the next photo of the same
    // preset is an ordinary PSD again.
    writePhoto(dir + "/photos/wide.png", 30001, 2);
    writePhoto(dir + "/photos/small.png", 40, 30);
    // One preset object serves both photos. If the switch to PSB were stored in it, small.png
    // would come out as small.psb too, which is why the preset's file type is compared again at
    // the end.
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePSD));
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    Owner<SXExportPhoto> wide(photoAt(dir + "/photos/wide.png"));
    Owner<SXExportPhoto> small(photoAt(dir + "/photos/small.png"));
    SXExportResult r1, r2;
    ASSERT_EQ(run(wide.get(), p.get(), &r1, cache.get()), kVXNoErr);
    ASSERT_EQ(run(small.get(), p.get(), &r2, cache.get()), kVXNoErr);
    EXPECT_EQ(r1.mOutputPath.toString(), dir + "/out/wide.psb");
    EXPECT_EQ(VXImageFormatGetTypeFromPath(QFile::encodeName(r1.mOutputPath.toString()).constData()),
              kVXImageFormatPSB);
    EXPECT_EQ(r2.mOutputPath.toString(), dir + "/out/small.psd");
    EXPECT_EQ(p.get()->mFileType, SXExportMgr::kFileTypePSD);
}

// ---------------------------------------------------------------- profile, density, metadata

TEST_F(ExportRunner, ConversionToANamedProfileMatchesLcms) {
    writePhoto(dir + "/photos/p.png", 40, 20);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/p.png"));
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    p.get()->mColorProfile = QString::fromLatin1(kVXColorProfileDisplayNameAdobeRGB1998);
    p.get()->mSaveTo16Bit = false;
    p.get()->resizeParams()->mEnabled = true;
    p.get()->resizeParams()->mType = SXExportResizeParams::kRulePercentage;
    // Resizing to 100 percent leaves the 40 x 20 pixels as they are but still turns on the resize
    // settings, which carry the resolution. That lets one export check both the 240 density and
    // unscaled colours.
    p.get()->resizeParams()->mPercentage = 100;
    p.get()->resizeParams()->mResolution = 240;
    SXExportResult result;
    ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
    VXDocOwner back(readBack(result.mOutputPath.toString()));
    ASSERT_TRUE(back);
    ASSERT_TRUE(VXDocGetColorProfile(back.get()));
    EXPECT_EQ(VXColorProfileGetDisplayName(VXDocGetColorProfile(back.get())),
              std::string(kVXColorProfileDisplayNameAdobeRGB1998));
    EXPECT_NEAR(VXDocGetDensityX(back.get()), 240.0, 0.01);

    // The red half through lcms2 directly.
    VXColorProfileOwner srgb, adobe;
    // The expected colour is computed from the same two standard profiles but with lcms2 called
    // directly, so an error in the exporter's own conversion path cannot cancel itself out.
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), kVXNoErr);
    size_t n1 = 0, n2 = 0;
    const uint8_t* d1 = VXColorProfileGetICCData(srgb.get(), &n1);
    const uint8_t* d2 = VXColorProfileGetICCData(adobe.get(), &n2);
    cmsHPROFILE from = cmsOpenProfileFromMem(d1, cmsUInt32Number(n1));
    cmsHPROFILE to = cmsOpenProfileFromMem(d2, cmsUInt32Number(n2));
    cmsHTRANSFORM t = cmsCreateTransform(from, TYPE_RGB_16, to, TYPE_RGB_16, INTENT_PERCEPTUAL, 0);
    ASSERT_TRUE(t);
    // Multiplying by 257 spreads an 8-bit value over the full 16-bit range: 255 becomes exactly
    // 65535 and 220 becomes 56540. Dividing the result by 257 below brings it back to the 8-bit
    // scale of the pixel that was read.
    const uint16_t in[3] = {220 * 257, 20 * 257, 20 * 257};
    uint16_t out[3] = {0, 0, 0};
    cmsDoTransform(t, in, out, 1);
    cmsDeleteTransform(t);
    cmsCloseProfile(from);
    cmsCloseProfile(to);
    const RGB got = pixelAt(back.get(), 2, 10);
    // Two steps of tolerance absorb the rounding between the 16-bit reference and an 8-bit file.
    // They are far too few to hide a skipped conversion.
    EXPECT_NEAR(got.r, out[0] / 257, 2);
    EXPECT_NEAR(got.g, out[1] / 257, 2);
    EXPECT_NEAR(got.b, out[2] / 257, 2);
    // Adobe RGB has a wider gamut than sRGB, so the same visible red needs a smaller red number
    // there. An unchanged 220 would mean that only the profile was swapped.
    EXPECT_NE(got.r, 220) << "the pixels were converted, not only tagged";
}

// The preset that drops keywords runs first and shares its cache with the one that keeps them. If
// filtering changed the shared document or the photo's record, the second export would have lost
// its keywords as well.
TEST_F(ExportRunner, MetadataFilteredPerPresetAndStamped) {
    writePhoto(dir + "/photos/m.png", 40, 20);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/m.png", {"alpha", "beta"}));
    Owner<SXExportParams2> drops(preset(SXExportMgr::kFileTypeJPEG));
    drops.get()->metadata()->mEnabled = true;
    drops.get()->metadata()->mKeywords = false;
    drops.get()->mDestFileName = QStringLiteral("drops");
    Owner<SXExportParams2> keeps(preset(SXExportMgr::kFileTypeJPEG));
    keeps.get()->mDestFileName = QStringLiteral("keeps");
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    SXExportResult r1, r2;
    ASSERT_EQ(run(photo.get(), drops.get(), &r1, cache.get()), kVXNoErr);
    ASSERT_EQ(run(photo.get(), keeps.get(), &r2, cache.get()), kVXNoErr);
    // A file whose metadata cannot be read gives an empty list, which alone would look like
    // successful filtering. The EXPECT inside the lambda is what tells the two apart.
    auto keywords = [](const QString& path) {
        VXMetaDataOwner meta;
        EXPECT_EQ(VXMetaDataCreateFromFile(QFile::encodeName(path).toStdString(), meta.out()), kVXNoErr);
        std::vector<std::string> list;
        if (meta) VXMetaDataGetKeywordsCopy(meta.get(), &list);
        return list;
    };
    EXPECT_TRUE(keywords(r1.mOutputPath.toString()).empty());
    EXPECT_EQ(keywords(r2.mOutputPath.toString()), (std::vector<std::string>{"alpha", "beta"}));
    EXPECT_EQ(photo.get()->mMetadata->keywords, (QStringList{"alpha", "beta"}))
        << "the photo's own record is untouched";
    for (const SXExportResult* r : {&r1, &r2}) {
        const std::string xmp = rawXMP(r->mOutputPath.toString());
        EXPECT_NE(xmp.find("ExportData"), std::string::npos);
        EXPECT_NE(xmp.find("(c) Test"), std::string::npos) << "a kept group stays";
    }
    // The stamp decodes to the build and the time.
    const QJsonObject stamp =
        QJsonDocument::fromJson(QByteArray::fromBase64(SXExportRunner::exportStamp(photo.get()))).object();
    // exportStamp returns Base64 around a JSON object. Text that does not decode or parse gives an
    // empty object in Qt, so these two lookups also cover a malformed stamp.
    EXPECT_TRUE(stamp.contains("build"));
    EXPECT_TRUE(stamp.contains("timestamp"));
}

// ---------------------------------------------------------------- resize

TEST(ExportResizeRects, FillStaysInsideTheSourceAndFitCentres) {
    // "from" is the part of the source that is used and "to" is where it lands in the target. Crop
    // 1 fills: 6000 x 4000 into a square takes the middle 4000 x 4000, starting at (6000 - 4000) /
    // 2 = 1000. Crop 2 fits: the whole photo at scale 0.2 is 1200 x 800, so it starts (1200 - 800)
    // / 2 = 200 down. With 6000 x 4500 into 1800 x 1200 the height decides, giving 1600 wide and
    // 100 free on each side.
    struct Case {
        int32_t crop, w, h, tw, th;
        VXRect from, to;
    } cases[] = {
        {1, 6000, 4000, 1200, 1200, {1000, 0, 4000, 4000}, {0, 0, 1200, 1200}},
        {2, 6000, 4000, 1200, 1200, {0, 0, 6000, 4000}, {0, 200, 1200, 800}},
        {2, 6000, 4500, 1800, 1200, {0, 0, 6000, 4500}, {100, 0, 1600, 1200}},
        {2, 3000, 2000, 1500, 1000, {0, 0, 3000, 2000}, {0, 0, 1500, 1000}},
        // The rounded ratios would reach past the source (1,249,6003,4002).
        {1, 6000, 4500, 1800, 1200, {1, 249, 5999, 4002}, {0, 0, 1800, 1200}},
    };
    for (const Case& c : cases) {
        VXRect from, to;
        ASSERT_TRUE(SXExportRunner::fixedDimensionRects(c.crop, c.w, c.h, c.tw, c.th, &from, &to));
        auto same = [](const VXRect& a, const VXRect& b) {
            return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
        };
        EXPECT_TRUE(same(from, c.from)) << c.crop << " " << c.w << "x" << c.h << ": " << from.x << ","
                                        << from.y << "," << from.width << "," << from.height;
        EXPECT_TRUE(same(to, c.to)) << to.x << "," << to.y << "," << to.width << "," << to.height;
        // Position and size are checked together, because each can be in range while their sum is
        // not. In the last row the limit is met exactly: 1 + 5999 = 6000.
        EXPECT_LE(from.x + from.width, c.w);
        EXPECT_LE(from.y + from.height, c.h);
    }
    VXRect from, to;
    // A crop value other than fill or fit is refused with false, even when both sizes are usable.
    EXPECT_FALSE(SXExportRunner::fixedDimensionRects(3, 10, 10, 5, 5, &from, &to));
}

// Runs each rule on a 300 x 200 landscape or a 200 x 300 portrait photo. Refused settings sit in
// the same table as valid ones, told apart by a non-zero code, and must leave no output.
TEST_F(ExportRunner, EveryResizeRule) {
    writePhoto(dir + "/photos/land.png", 300, 200);
    writePhoto(dir + "/photos/port.png", 200, 300);
    // A long edge of 150 halves the landscape photo to 150 x 100 and the portrait one to 100 x
    // 150, since the longer side is picked per photo. A short edge of 50 is a quarter of 200,
    // giving 75 x 50. "No enlarge" holds a long edge of 900 at the original 300 x 200, but it does
    // not limit a percentage: 200 percent still gives 600 x 400.
    struct Case {
        const char* name;
        const char* photo;
        int32_t rule;
        double value;
        float w, h;
        int32_t crop;
        bool rotate, dontEnlarge;
        int32_t ew, eh;
        // The expected result of the run. A percentage of 400.5 is refused with 1005, resizing
        // that is switched on without a rule with 1025, and fixed dimensions of 0 x 0 with 1029.
        VXResult code;
    } cases[] = {
        {"long", "land", SXExportResizeParams::kRuleLongEdge, 150, 0, 0, 0, true, false, 150, 100, 0},
        {"long-port", "port", SXExportResizeParams::kRuleLongEdge, 150, 0, 0, 0, true, false, 100, 150, 0},
        {"short", "land", SXExportResizeParams::kRuleShortEdge, 50, 0, 0, 0, true, false, 75, 50, 0},
        {"width", "land", SXExportResizeParams::kRuleWidth, 0, 60, 0, 0, true, false, 60, 40, 0},
        {"height", "land", SXExportResizeParams::kRuleHeight, 0, 0, 50, 0, true, false, 75, 50, 0},
        {"percent", "land", SXExportResizeParams::kRulePercentage, 50, 0, 0, 0, true, true, 150, 100, 0},
        {"percent-up", "land", SXExportResizeParams::kRulePercentage, 200, 0, 0, 0, true, true, 600, 400, 0},
        {"percent-bad", "land", SXExportResizeParams::kRulePercentage, 400.5, 0, 0, 0, true, false, 0, 0,
         1005},
        {"no-enlarge", "land", SXExportResizeParams::kRuleLongEdge, 900, 0, 0, 0, true, true, 300, 200, 0},
        {"fill", "land", SXExportResizeParams::kRuleDimensions, 0, 100, 100, 1, false, false, 100, 100, 0},
        {"fit", "land", SXExportResizeParams::kRuleDimensions, 0, 100, 100, 2, false, false, 100, 100, 0},
        {"fit-rotate", "land", SXExportResizeParams::kRuleDimensions, 0, 100, 150, 2, true, false, 100, 150,
         0},
        {"none", "land", SXExportResizeParams::kRuleNone, 0, 0, 0, 0, true, false, 0, 0, 1025},
        {"fixed-empty", "land", SXExportResizeParams::kRuleDimensions, 0, 0, 0, 1, false, false, 0, 0, 1029},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner<SXExportPhoto> photo(photoAt(dir + "/photos/" + c.photo + ".png"));
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
        p.get()->mDestFileName = QString::fromLatin1(c.name);
        SXExportResizeParams* r = p.get()->resizeParams();
        r->mEnabled = true;
        r->mType = c.rule;
        // The same number goes into the fields of three rules, and the chosen type decides which
        // one counts. In the "long" row the percentage is also 150, yet the result is 150 x 100
        // and not an enlargement.
        r->mLongEdge = c.value;
        r->mShortEdge = c.value;
        r->mPercentage = c.value;
        r->mWidth = c.w;
        r->mHeight = c.h;
        r->mCrop = c.crop;
        r->mRotateToMatch = c.rotate;
        r->mDontEnlarge = c.dontEnlarge;
        SXExportResult result;
        scalora_test::LogCapture log;
        const VXResult err = run(photo.get(), p.get(), &result);
        EXPECT_EQ(err, c.code);
        if (c.code) {
            EXPECT_FALSE(QFileInfo::exists(result.mOutputPath.toString())) << "nothing written on failure";
            continue;
        }
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        const VXRect b = VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(back.get()));
        EXPECT_EQ(b.width, c.ew);
        EXPECT_EQ(b.height, c.eh);
        // Fill and fit both come out as 100 x 100, so the size cannot tell them apart. These cases
        // also need pixels to show whether the photo was cropped, bordered or turned.
        const std::string name = c.name;
        if (name == "fill") {
            // The middle 200 x 200 of the photo: red left, blue right, no border.
            EXPECT_TRUE(isRed(pixelAt(back.get(), 5, 50)));
            EXPECT_TRUE(isBlue(pixelAt(back.get(), 95, 50)));
            // The same row near the top is white in the fit case, so red at y = 1 shows that no
            // band was added.
            EXPECT_TRUE(isRed(pixelAt(back.get(), 5, 1)));
        } else if (name == "fit") {
            // 100 x 67 centred: white bands above and below.
            EXPECT_TRUE(isWhite(pixelAt(back.get(), 50, 2)));
            // 300 x 200 scaled into 100 x 100 is about 67 high, which leaves 33 rows, roughly 16
            // above and 16 below. Rows 2 and 97 lie well within them.
            EXPECT_TRUE(isWhite(pixelAt(back.get(), 50, 97)));
            EXPECT_TRUE(isRed(pixelAt(back.get(), 5, 50)));
            EXPECT_TRUE(isBlue(pixelAt(back.get(), 95, 50)));
        } else if (name == "fit-rotate") {
            // Turned clockwise: the red half on top, the blue below, and
            // the turned photo (133 x 200 scaled to 100 x 150) fills it.
            EXPECT_TRUE(isRed(pixelAt(back.get(), 50, 10)));
            EXPECT_TRUE(isBlue(pixelAt(back.get(), 50, 140)));
        }
    }
}

// ---------------------------------------------------------------- collisions

TEST_F(ExportRunner, KeepBothSkipAndReplaceNeverLoseAFile) {
    writePhoto(dir + "/photos/photo.png", 40, 20);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/photo.png"));
    const QString existing = dir + "/out/photo.jpg";
    // Puts three bytes of plain text where the photo would be written. No encoded image can equal
    // them, so comparing the content with "old" tells an untouched file from a replaced one.
    auto resetExisting = [&] {
        QFile::remove(existing);
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    };
    // A file that is gone or cannot be opened reads as empty, so losing the old file also fails
    // the comparisons with "old".
    auto content = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };

    resetExisting();
    {
        // The preset is left at its default, which keeps both files and takes the first free
        // number. "photo.jpg" is taken, so the first run writes "photo 1.jpg"; the second finds
        // both taken and writes "photo 2.jpg".
        Owner<SXExportParams2> p(preset());
        SXExportResult r;
        ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
        EXPECT_EQ(r.mOutputPath.toString(), dir + "/out/photo 1.jpg");
        EXPECT_EQ(content(existing), "old");
        SXExportResult r2;
        ASSERT_EQ(run(photo.get(), p.get(), &r2), kVXNoErr);
        EXPECT_EQ(r2.mOutputPath.toString(), dir + "/out/photo 2.jpg");
    }
    {
        Owner<SXExportParams2> p(preset());
        p.get()->mCollisionAction = SXExportParams2::kSkip;
        SXExportResult r;
        ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
        // Skipping is not an error: the run returns kVXNoErr, and a caller can learn only from
        // this flag that no file was written.
        EXPECT_TRUE(r.mSkipped);
        EXPECT_EQ(content(existing), "old");
    }
    {
        // A file that appears while the photo is written is not overwritten.
        QFile::remove(dir + "/out/late.jpg");
        Owner<SXExportParams2> p(preset());
        p.get()->mCollisionAction = SXExportParams2::kSkip;
        p.get()->mDestFileName = QStringLiteral("late");
        // The replaced writer creates the real output name before it saves to the path it was
        // given. The name was therefore free when the export began and is taken when the finished
        // file should move into place, so the collision has to be noticed at that last step too.
        SXExportRunner::setDocWriter(
            [&](const QString& path, int32_t type, VXImageFormatOptionsRef o, VXDocRef d, VXProgress* pr) {
                QFile late(dir + "/out/late.jpg");
                EXPECT_TRUE(late.open(QIODevice::WriteOnly));
                late.write("late");
                late.close();
                return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, o, d, pr);
            });
        SXExportResult r;
        ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
        EXPECT_TRUE(r.mSkipped);
        EXPECT_EQ(content(dir + "/out/late.jpg"), "late");
        // An empty function puts the normal writer back. Left in place, this one would go on
        // creating late.jpg during the exports that follow.
        SXExportRunner::setDocWriter({});
    }
    {
        // Replace whose write fails keeps the old file.
        Owner<SXExportParams2> p(preset());
        // The old file can survive a failed Replace only if it stays in place until the new one is
        // completely written. Deleting or truncating it first would lose it here.
        p.get()->mCollisionAction = SXExportParams2::kReplace;
        SXExportRunner::setDocWriter([](const QString&, int32_t, VXImageFormatOptionsRef, VXDocRef,
                                        VXProgress*) { return VXResult(kVXErrFileWrite); });
        SXExportResult r;
        scalora_test::LogCapture log;
        EXPECT_EQ(run(photo.get(), p.get(), &r), kVXErrFileWrite);
        EXPECT_EQ(content(existing), "old");
        SXExportRunner::setDocWriter({});
        // The same preset with the normal writer does replace the file. This shows that the old
        // content survived above because of the failed write and not because Replace did nothing.
        ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
        EXPECT_EQ(r.mOutputPath.toString(), existing);
        EXPECT_NE(content(existing), "old");
    }
    // QDir::Hidden is needed because a name that starts with a dot is otherwise left out of the
    // listing, and the check would pass with a leftover in the folder.
    EXPECT_EQ(QDir(dir + "/out").entryList({"*.temp"}, QDir::Files | QDir::Hidden).size(), 0);
}

// Leftovers of a killed export or save in the destination: the next export
// removes them, writes through a hidden temporary of the one prefix, and
// leaves none.
TEST_F(ExportRunner, AnExportRemovesTheTemporariesAKillLeftAndLeavesNone) {
    writePhoto(dir + "/photos/photo.png", 24, 16);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/photo.png"));
    // Four shapes of leftover name, one of them without a leading dot. That one is also left empty
    // by the loop below, while the dotted ones get some content.
    const QStringList leftovers = {".export-aB3dE5.temp", "temp-Xy12Zq", ".temp-Xy12Zq.Q9w8E7",
                                   ".scalora-tmp-Kk77Jj"};
    for (const QString& name : leftovers) {
        QFile f(dir + "/out/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        if (name.startsWith(".")) f.write("partial");
        f.close();
        // The file is closed and opened again because a late flush of the written data would move
        // its modification time back to now. setFileTime in turn works only on an open file. An
        // hour of age makes these look like the remains of an earlier run and not files still
        // being written.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            f.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        f.close();
    }
    QStringList written;
    // Notes the name the exporter hands to its writer and then saves as usual. The temporary is
    // gone once the run ends, so this is the moment to see what it was called.
    SXExportRunner::setDocWriter(
        [&](const QString& path, int32_t type, VXImageFormatOptionsRef o, VXDocRef d, VXProgress* pr) {
            written << QFileInfo(path).fileName();
            return VXImageFormatSaveDoc(QFile::encodeName(path).constData(), type, o, d, pr);
        });
    Owner<SXExportParams2> p(preset());
    SXExportResult r;
    ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
    SXExportRunner::setDocWriter({});
    ASSERT_EQ(written.size(), 1);
    EXPECT_TRUE(written[0].startsWith(".scalora-tmp-")) << written[0].toStdString();
    // Lists every file, hidden ones included and without a name filter, since not all of the
    // leftovers end in ".temp". Anything beside the finished photo fails the test.
    EXPECT_EQ(QDir(dir + "/out").entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList({"photo.jpg"}));
}

// ---------------------------------------------------------------- reuse within a run

TEST_F(ExportRunner, TwoPresetsLoadAndRenderOnceButDepthAndLayersGetTheirOwn) {
    writePhoto(dir + "/photos/r.png", 60, 40);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/r.png"));
    photo.get()->mKey = VXExploreKey(QStringLiteral("photo-r"));
    // The three runs share this cache. JPEG and PNG need the same pixels before encoding, so the
    // second run can take the first one's rendering even though its file format differs.
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    Owner<SXExportParams2> a(preset(SXExportMgr::kFileTypeJPEG));
    Owner<SXExportParams2> b(preset(SXExportMgr::kFileTypePNG));
    Owner<SXExportParams2> eight(preset(SXExportMgr::kFileTypePNG));
    // This is the depth the photo is processed in, separate from mSaveTo16Bit, which sets the
    // depth of the written file. Apart from its file name this preset equals the PNG preset before
    // it, so a fresh rendering can be put down to the depth.
    eight.get()->mProcessIn16Bit = false;
    eight.get()->mDestFileName = QStringLiteral("eight");
    SXExportResult r1, r2, r3;
    SXExportRunner* first = nullptr;
    SXExportRunner* second = nullptr;
    SXExportRunner* third = nullptr;
    ASSERT_EQ(run(photo.get(), a.get(), &r1, cache.get(), &first), kVXNoErr);
    ASSERT_EQ(run(photo.get(), b.get(), &r2, cache.get(), &second), kVXNoErr);
    ASSERT_EQ(run(photo.get(), eight.get(), &r3, cache.get(), &third), kVXNoErr);
    EXPECT_FALSE(first->mRenderedFromCache);
    EXPECT_TRUE(second->mRenderedFromCache);
    // A load time of zero shows that the source was not read again either: a reused rendering
    // makes the load unnecessary as well.
    EXPECT_EQ(second->mLoadMs, 0);
    EXPECT_FALSE(third->mRenderedFromCache) << "another depth is another rendering";
    delete first;
    delete second;
    delete third;
}

// The rendering the edit module keeps of an edited photo (the export
// cache) stands in for loading and rendering it when it is large enough
// for the preset. The photo file is red and blue; the kept rendering is
// green, stored in the working profile and going out in sRGB.
TEST_F(ExportRunner, AKeptRenderingLargeEnoughIsExportedWithoutLoadOrRender) {
    const QString src = dir + "/photos/edited.jpg";
    writePhoto(src, 800, 600, kVXImageFormatJPEG);
    bool found = false;
    // The photo has to be in the catalog before it has a key and a guid. The guid is what the kept
    // rendering is stored under, and the key is what the photo record carries into the export.
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(src), &found), kVXNoErr);
    VXExploreKey key;
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(src), &key), kVXNoErr);
    QString guid;
    ASSERT_EQ(catalog->guidForKey(key, &guid), kVXNoErr);

    // Keeps a 400 x 300 rendering of the whole 800 x 600 photo, half its size. The wrapper is
    // needed because a fatal assertion inside the helper only leaves the helper, and the test
    // would go on without a rendering.
    ASSERT_NO_FATAL_FAILURE(kept_rendering::keepGreen(guid, 400, 300, VXRect{0, 0, 800, 600}));
    VXExportCacheMgr* cache = VXExportCacheMgr::sharedInstance();

    // The kept rendering is 400 wide, so a long edge of 320 can come from it while 600 and the
    // full 800 cannot. 25 percent must give 200 x 150, a quarter of the photo; measured on the
    // kept rendering it would be 100 x 75. The PSD row asks for 320 as well and still has to load
    // the photo.
    struct Case {
        const char* name;
        int32_t fileType;
        int32_t rule; // 0: no resize
        double value;
        bool fromCache;
        int32_t ew, eh;
    } cases[] = {
        {"long-edge", SXExportMgr::kFileTypeJPEG, SXExportResizeParams::kRuleLongEdge, 320, true, 320, 240},
        // a percentage is of the photo, not of the kept rendering
        {"percent", SXExportMgr::kFileTypePNG, SXExportResizeParams::kRulePercentage, 25, true, 200, 150},
        {"too-small", SXExportMgr::kFileTypeJPEG, SXExportResizeParams::kRuleLongEdge, 600, false, 600, 450},
        {"full-size", SXExportMgr::kFileTypeJPEG, 0, 0, false, 800, 600},
        {"layered", SXExportMgr::kFileTypePSD, SXExportResizeParams::kRuleLongEdge, 320, false, 320, 240},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Owner<SXExportPhoto> photo(photoAt(src));
        photo.get()->mKey = key;
        Owner<SXExportParams2> p(preset(c.fileType));
        p.get()->mDestFileName = QString::fromLatin1(c.name);
        if (c.rule) {
            SXExportResizeParams* r = p.get()->resizeParams();
            r->mEnabled = true;
            r->mType = c.rule;
            r->mLongEdge = c.value;
            r->mPercentage = c.value;
        }
        SXExportResult result;
        SXExportRunner* runner = nullptr;
        // No run cache is passed in, so the cases share no earlier load or rendering through one.
        // What the flag reports comes from the rendering kept above.
        ASSERT_EQ(run(photo.get(), p.get(), &result, nullptr, &runner), kVXNoErr);
        std::unique_ptr<SXExportRunner> owned(runner);
        EXPECT_EQ(runner->mRenderedFromEditCache, c.fromCache);
        if (c.fromCache) EXPECT_EQ(runner->mRenderMs, 0);
        VXDocOwner back(readBack(result.mOutputPath.toString()));
        ASSERT_TRUE(back);
        const VXRect b = VXImageGetBounds(VXDocGetCompositeOrFirstLayerImage(back.get()));
        EXPECT_EQ(b.width, c.ew);
        EXPECT_EQ(b.height, c.eh);
        // A quarter of the way across lies in the photo's red half. Red there means the file was
        // loaded, green that the kept rendering was used, whatever the output size.
        const RGB left = pixelAt(back.get(), b.width / 4, b.height / 2);
        if (c.fromCache) {
            EXPECT_TRUE(kept_rendering::isGreen(left.r, left.g, left.b))
                << int(left.r) << "," << int(left.g) << "," << int(left.b) << " (sRGB green expected)";
        } else {
            EXPECT_TRUE(isRed(left));
        }
    }

    // A file written after the rendering was kept is loaded again.
    QFile touched(src);
    ASSERT_TRUE(touched.open(QIODevice::ReadWrite));
    // A minute in the future puts the file clearly after the rendering, even on a file system with
    // coarse time stamps. Setting the current time could land on the same tick.
    ASSERT_TRUE(
        touched.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    touched.close();
    Owner<SXExportPhoto> photo(photoAt(src));
    photo.get()->mKey = key;
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeJPEG));
    p.get()->mDestFileName = QStringLiteral("changed");
    p.get()->resizeParams()->mEnabled = true;
    p.get()->resizeParams()->mType = SXExportResizeParams::kRuleLongEdge;
    // The same long edge that was served from the kept rendering in the first case, so the changed
    // file time is what makes the difference now.
    p.get()->resizeParams()->mLongEdge = 320;
    SXExportResult result;
    SXExportRunner* runner = nullptr;
    ASSERT_EQ(run(photo.get(), p.get(), &result, nullptr, &runner), kVXNoErr);
    std::unique_ptr<SXExportRunner> owned(runner);
    EXPECT_FALSE(runner->mRenderedFromEditCache);
    // The export cache is one instance shared by the whole process, so the entry is removed before
    // later tests run.
    cache->invalidate(guid);
}

// ---------------------------------------------------------------- watermarks and sharpening

TEST_F(ExportRunner, LogoAndTextWatermarksAndSharpening) {
    writePhoto(dir + "/photos/w.png", 200, 100);
    writePhoto(dir + "/logo.png", 20, 20);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/w.png"));
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    SXExportWatermarkParams* wm = p.get()->watermarkParams();
    wm->mEnabled = true;
    Owner<SXExportWatermarkEntry> logo(new SXExportWatermarkEntry());
    logo.get()->mType = SXExportWatermarkEntry::kTypeLogo;
    logo.get()->mFile = QStringLiteral("logo.png");
    logo.get()->mLocation = 0; // top left
    // The logo has to be scaled up for the check below to hold: at its own 20 pixels its blue half
    // would cover x 10 to 19 and not reach x = 30.
    logo.get()->mSize = 50;
    logo.get()->mInset = 0;
    Owner<SXExportWatermarkEntry> text(new SXExportWatermarkEntry());
    text.get()->mType = SXExportWatermarkEntry::kTypeText;
    text.get()->mText = QStringLiteral("Sample");
    text.get()->mLocation = 8;
    text.get()->mTextFontColor = QColor(Qt::green);
    // The local owners and the preset's list each hold the entries, so the list is given a
    // reference of its own. Without it both sides would release the same one.
    wm->mEntries.emplace_back(SXExportRetain(logo.get()));
    wm->mEntries.emplace_back(SXExportRetain(text.get()));
    // The entry holds only "logo.png", and the folder it is looked up in comes from this resolver.
    // It captures the fixture, so it has to be cleared before the fixture goes away, as the last
    // line does.
    SXExportWatermarkEntry::setLogoFolderResolver([this](bool) { return VXQtPath(dir, true); });
    p.get()->sharpeningParams()->mEnabled = true;
    SXExportResult result;
    ASSERT_EQ(run(photo.get(), p.get(), &result), kVXNoErr);
    VXDocOwner back(readBack(result.mOutputPath.toString()));
    ASSERT_TRUE(back);
    // The logo (red and blue halves) now covers the top left of a red half.
    EXPECT_TRUE(isBlue(pixelAt(back.get(), 30, 5)));
    // The missing logo fails the photo with its own line.
    SXExportWatermarkEntry::setLogoFolderResolver([this](bool) { return VXQtPath(dir + "/nothing", true); });
    SXExportResult missing;
    // A fresh cache keeps anything held from the successful run from standing in for the missing
    // logo.
    Owner<SXExportRunnerCache> fresh(new SXExportRunnerCache(0));
    scalora_test::LogCapture log;
    EXPECT_EQ(run(photo.get(), p.get(), &missing, fresh.get()), kVXErrFileOpen); // the reader's code
    SXExportWatermarkEntry::setLogoFolderResolver({});
}

// ---------------------------------------------------------------- names and folders

TEST_F(ExportRunner, SubfoldersAndNamesStayUnderTheDestination) {
    writePhoto(dir + "/photos/s.png", 20, 10);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/s.png"));
    // %preset% is replaced by the preset's name, and the outcome has to obey the same rule as
    // typed text. A harmless "web/%preset%" is thus refused when the name itself brings in slashes
    // and "..". A null folder marks rows that expect no output path.
    struct Case {
        const char* subfolder;
        const char* presetName;
        VXResult code;
        const char* folder;
    } cases[] = {
        {"web/%preset%", "Large", 0, "/out/web/Large"},
        {"../escape", "x", 1005, nullptr},
        {"/absolute", "x", 1005, nullptr},
        {"web/%preset%", "a/../../b", 1005, nullptr},
        {"%preset%", "..", 1005, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subfolder);
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
        p.get()->mSubfolderEnabled = true;
        p.get()->mSubfolder = QString::fromLatin1(c.subfolder);
        p.get()->mName = QString::fromLatin1(c.presetName);
        SXExportResult r;
        scalora_test::LogCapture log;
        EXPECT_EQ(run(photo.get(), p.get(), &r), c.code);
        if (c.folder) {
            EXPECT_EQ(r.mOutputPath.toString(), dir + c.folder + "/s.png");
        }
    }
    // From the destination "out", "../escape" would name a folder beside it. Looking there shows
    // that the refusal came before any folder was made.
    EXPECT_FALSE(QFileInfo::exists(dir + "/escape"));
    EXPECT_FALSE(QFileInfo::exists(dir + "/b"));
    EXPECT_FALSE(QFileInfo::exists("/absolute"));
    // A level longer than a name may be is cut to the file system's bytes.
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    p.get()->mSubfolderEnabled = true;
    p.get()->mSubfolder = QStringLiteral("%preset%");
    // The limit counts bytes, not characters. 250 of these letters would pass a count of
    // characters, but each takes two bytes in UTF-8, so the name is 500 bytes long against a limit
    // of 255.
    p.get()->mName = QString(250, QChar(0xE9));
    SXExportResult r;
    ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
    const QString level = QFileInfo(r.mOutputPath.pathOnly().toString()).fileName();
    EXPECT_LE(level.toUtf8().size(), 255);
    // The cut comes off the end, so the start of the name stays recognisable.
    EXPECT_TRUE(level.startsWith(QString(20, QChar(0xE9))));
    EXPECT_TRUE(QFileInfo::exists(r.mOutputPath.toString()));
}

// A link inside the destination ("out/sub" to a folder elsewhere, made by
// anyone who can write there) never has Replace take a file outside the
// chosen folder; a link that stays inside still serves, and a control
// character typed into the subfolder never reaches a folder name.
TEST_F(ExportRunner, LinkedSubfoldersAndControlCharactersNeverLeadOutside) {
    writePhoto(dir + "/photos/v.png", 20, 10);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/v.png"));
    ASSERT_TRUE(QDir().mkpath(dir + "/elsewhere"));
    ASSERT_TRUE(QDir().mkpath(dir + "/out/real"));
    // The file outside has the same name as the coming export. With Replace, writing through the
    // link would overwrite exactly this file.
    const QString victim = dir + "/elsewhere/v.png";
    {
        QFile f(victim);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("theirs");
    }
    // Three kinds of link: one that leaves the destination, one that stays inside it and one whose
    // target does not exist. They need different answers, so a blanket refusal of links would fail
    // the "inside" row.
    ASSERT_TRUE(QFile::link(dir + "/elsewhere", dir + "/out/sub"));
    ASSERT_TRUE(QFile::link(dir + "/out/real", dir + "/out/inside"));
    ASSERT_TRUE(QFile::link(dir + "/nowhere", dir + "/out/dangling"));
    // The two links that cannot be used give different codes, 1005 for leading outside and the
    // missing folder code for leading nowhere. In the last row the control character is the tab
    // written as \t, followed by "here".
    struct Case {
        const char* subfolder;
        VXResult code;
        const char* written; // below dir
        const char* told;    // in the user log
    } cases[] = {
        {"sub", 1005, nullptr, "leads outside the export folder"},
        {"sub/deeper", 1005, nullptr, "leads outside the export folder"},
        {"inside", 0, "/out/real/v.png", nullptr}, // resolved once, so written where it was checked
        {"dangling", kSXExportErrFolderMissing, nullptr, "is a link that leads nowhere"},
        {"web\x1b[31m", 1005, nullptr, "may not hold a control character"},
        {"tab\there", 1005, nullptr, "may not hold a control character"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.subfolder);
        Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
        p.get()->mCollisionAction = SXExportParams2::kReplace;
        p.get()->mSubfolderEnabled = true;
        p.get()->mSubfolder = QString::fromLatin1(c.subfolder);
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        SXRenameEngine::SequenceCounter counter;
        Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
        // The runner is built by hand here so that a user log can be attached. The log is then
        // searched for the reason of the refusal as well as for the photo's name.
        SXExportRunner runner(&counter, cache.get());
        runner.setUserLog(&buffer);
        SXExportResult r;
        scalora_test::LogCapture log;
        EXPECT_EQ(runner.exportPhoto(photo.get(), p.get(), nullptr, &r), c.code);
        if (c.written) {
            EXPECT_EQ(r.mOutputPath.toString(), dir + c.written);
            EXPECT_TRUE(QFileInfo(dir + "/out/real/v.png").isFile());
        }
        if (c.told) {
            EXPECT_TRUE(buffer.data().contains(c.told)) << buffer.data().toStdString();
            // The closing line names the photo, though no output name was made.
            EXPECT_TRUE(buffer.data().contains("exporting v.png")) << buffer.data().toStdString();
        }
    }
    QFile f(victim);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "theirs");
    // Besides keeping the content, the outside folder must not gain a file. Hidden ones are listed
    // too, because an export writes through a dotted temporary first.
    EXPECT_EQ(QDir(dir + "/elsewhere").entryList(QDir::Files | QDir::Hidden), QStringList{"v.png"});
    EXPECT_FALSE(QFileInfo(dir + "/nowhere").exists());
    for (const QString& name : QDir(dir + "/out").entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        EXPECT_FALSE(VXQtPathUtils::holdsControlCharacter(name)) << name.toStdString();
}

// Keep Both over a link that leads nowhere at the output name: the link
// counts as taken and the next number is written.
TEST_F(ExportRunner, KeepBothPassesOverADanglingLink) {
    writePhoto(dir + "/photos/d.png", 20, 10);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/d.png"));
    // QFileInfo::exists follows links and answers false for one whose target is missing, so that
    // test alone would call the name free. With "d.png" and "d 1.png" both taken this way, the
    // first usable name is "d 2.png".
    ASSERT_TRUE(QFile::link(dir + "/gone.png", dir + "/out/d.png"));
    ASSERT_TRUE(QFile::link(dir + "/gone.png", dir + "/out/d 1.png"));
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    SXExportResult r;
    scalora_test::LogCapture log;
    ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
    EXPECT_EQ(r.mOutputPath.toString(), dir + "/out/d 2.png");
    EXPECT_TRUE(QFileInfo(dir + "/out/d 2.png").isFile());
    EXPECT_TRUE(QFileInfo(dir + "/out/d.png").isSymLink());
    // Writing through either link would have created this target, so its absence shows that the
    // links were not followed.
    EXPECT_FALSE(QFileInfo::exists(dir + "/gone.png"));
}

// Patterns and file names that leave nothing usable fall back to the photo's own name, and
// overlong ones are shortened. Each case runs twice in an emptied folder, so the shortening also
// has to leave room for a collision number.
TEST_F(ExportRunner, EmptyDotOnlyAndLongNamesStillGiveAWritableName) {
    writePhoto(dir + "/photos/own.png", 12, 8);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/own.png"));
    bool found = false;
    ASSERT_EQ(catalog->discoverPhoto(VXQtPath(dir + "/photos/own.png"), &found), kVXNoErr);
    ASSERT_EQ(catalog->keyFromPath(VXQtPath(dir + "/photos/own.png"), &photo.get()->mKey), kVXNoErr);
    // Three lengths that count differently. 250 accented letters are 500 bytes and 200 emoji are
    // 800, and each emoji is two UTF-16 units that must not be parted. The plain name fits at
    // first, 250 + 4 for ".jpg" = 254, but with " 1" added it is 256, one byte over the limit.
    const QString eacute(250, QChar(0xE9));
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(200);
    const QString plain(250, QLatin1Char('n'));
    // Names made only of dots and spaces count as empty and give "own.jpg". A leading dot is
    // dropped even when it appears only after the pattern is filled in: ".{iptc_title}x" becomes
    // ".x" and ends as "x.jpg".
    struct Case {
        QString pattern;  // rename pattern; empty: the preset's own file name
        QString fileName; // the preset's file name
        QString expected; // the whole name; empty: only its bytes are checked
    } cases[] = {
        {"{iptc_title}", "", "own.jpg"}, // the photo has no title
        {"..", "", "own.jpg"},
        {".", "", "own.jpg"},
        {"", "..", "own.jpg"},
        {"", " ... ", "own.jpg"},
        {".{iptc_title}x", "", "x.jpg"},
        {eacute, "", ""},
        {emoji, "", ""},
        {plain, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern.left(12).toStdString() + "|" + c.fileName.toStdString());
        // Many cases end in the same "own.jpg", so the folder is emptied between them. Otherwise a
        // case would find the previous one's files and its first round would already be numbered.
        QDir(dir + "/out").removeRecursively();
        QDir().mkpath(dir + "/out");
        // Twice: the second one needs the " 1" of Keep Both on top.
        for (int round = 0; round < 2; ++round) {
            Owner<SXExportParams2> p(preset());
            p.get()->mDestFileName = c.fileName;
            // With an empty pattern the rename rules stay off and the preset's own file name is
            // the one under test.
            if (!c.pattern.isEmpty()) {
                p.get()->renameRules()->mEnabled = true;
                p.get()->renameRules()->mPattern = c.pattern;
            }
            SXExportResult r;
            ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
            const QString name = r.mOutputPath.filename();
            EXPECT_TRUE(QFileInfo::exists(r.mOutputPath.toString()));
            EXPECT_LE(name.toUtf8().size(), 255);
            // A leading dot would make the exported file hidden on this platform, so the user
            // would not find it in the folder.
            EXPECT_FALSE(name.startsWith('.')) << name.toStdString();
            if (round == 0 && !c.expected.isEmpty()) {
                EXPECT_EQ(name, c.expected);
            }
            if (round == 1) {
                // The number has to survive the shortening, so the cut must come out of the name
                // before it. Cutting the finished name at its end would remove the number or the
                // suffix.
                EXPECT_TRUE(name.endsWith(" 1.jpg")) << name.toStdString();
            }
        }
    }
}

TEST_F(ExportRunner, MissingSourceAndMissingDestinationTellTheUserLog) {
    Owner<SXExportPhoto> gone(photoAt(dir + "/photos/gone.png"));
    Owner<SXExportParams2> p(preset());
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    SXRenameEngine::SequenceCounter counter;
    {
        scalora_test::LogCapture log;
        SXExportRunner runner(&counter, cache.get());
        runner.setUserLog(&buffer);
        SXExportResult r;
        EXPECT_EQ(runner.exportPhoto(gone.get(), p.get(), nullptr, &r), kSXExportErrMissingSource);
    }
    // A missing source is told in two lines, and both must name the file.
    EXPECT_TRUE(buffer.data().contains("File is missing gone.png"));
    EXPECT_TRUE(buffer.data().contains("Source file gone.png is missing."));
    writePhoto(dir + "/photos/here.png", 10, 10);
    Owner<SXExportPhoto> here(photoAt(dir + "/photos/here.png"));
    // Subfolders below the destination are created when needed, but the destination itself is not.
    // A chosen folder that does not exist is refused with its own code.
    p.get()->mDestFolder = VXQtPath(dir + "/no-such-folder", true);
    {
        scalora_test::LogCapture log;
        SXExportRunner runner(&counter, cache.get());
        // No user log is attached to this runner, so the missing folder is judged by the returned
        // code alone.
        SXExportResult r;
        EXPECT_EQ(runner.exportPhoto(here.get(), p.get(), nullptr, &r), kSXExportErrFolderMissing);
    }
}

// ---------------------------------------------------------------- out of space

TEST_F(ExportRunner, OutOfSpaceStopsTheRun) {
    writePhoto(dir + "/photos/big.png", 64, 64);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/big.png"));
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypeTIFF));
    // Flat colour halves compress to very little and could fit even the tiny volume below.
    // Uncompressed data keeps the file large enough to run into the limit.
    p.get()->mCompressionType = 0;
    // A real full volume where this process may mount one, else the
    // writer's answer.
    QString target = dir + "/out";
    // The steps depend on each other from left to right: the mount is attempted only within a
    // private namespace, where the rest of the system does not see it. If any of them fails, for
    // example without the needed privileges, the replaced writer is used instead.
    const bool tmpfs =
        scalora_test::privateMountNamespace() && QDir().mkpath(dir + "/small") &&
        ::mount("tmpfs", QFile::encodeName(dir + "/small").constData(), "tmpfs", 0, "size=16k") == 0;
    if (tmpfs) {
        target = dir + "/small";
        p.get()->mDestFolder = VXQtPath(target, true);
    } else {
        SXExportRunner::setDocWriter([](const QString&, int32_t, VXImageFormatOptionsRef, VXDocRef,
                                        VXProgress*) { return VXResult(kVXErrDiskFull); });
    }
    Owner<SXExportRunnerCache> cache(new SXExportRunnerCache(0));
    SXRenameEngine::SequenceCounter counter;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    SXExportRunner runner(&counter, cache.get());
    runner.setUserLog(&buffer);
    SXExportResult r;
    scalora_test::LogCapture log;
    // Both ways end in the same code, so a writer's kVXErrDiskFull has to be turned into the
    // exporter's own out-of-space error.
    EXPECT_EQ(runner.exportPhoto(photo.get(), p.get(), nullptr, &r), kSXExportErrOutOfSpace);
    // The flag separates this failure from one that concerns a single photo: with the volume full,
    // the next photo would fail the same way.
    EXPECT_TRUE(runner.mFatalError);
    EXPECT_TRUE(buffer.data().contains("Out of space writing to")) << buffer.data().constData();
    EXPECT_EQ(QDir(target).entryList(QDir::Files | QDir::Hidden).size(), 0) << "no partial file is left";
    // A directory that still has a volume mounted on it cannot be removed, so the volume is
    // released before the temporary folder is cleaned up.
    if (tmpfs) ::umount(QFile::encodeName(target).constData());
}

// ---------------------------------------------------------------- scripts

TEST(ExportScripts, CommandLinesSplitBeforeValuesGoIn) {
    // Quotes group words and then disappear, also in the middle of a word: pre"fix and"post gives
    // "prefix andpost". A backslash keeps a quote as a character, an empty pair gives no word and
    // repeated spaces count as one. Placeholders come through unfilled, so a path put in later can
    // hold spaces without being split.
    struct Case {
        const char* text;
        QStringList words;
    } cases[] = {
        {R"(/usr/bin/tool "%filepath%" -v)", {"/usr/bin/tool", "%filepath%", "-v"}},
        {R"(a \"quoted\" b)", {"a", "\"quoted\"", "b"}},
        {R"(a "" b)", {"a", "b"}},
        {R"(pre"fix and"post  tail)", {"prefix andpost", "tail"}},
        {"", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SXExportRunner::splitCommandLine(QString::fromUtf8(c.text)), c.words) << c.text;
}

TEST_F(ExportRunner, AScriptGetsTheWrittenPathAsOneArgumentOnceConfirmed) {
    // A name with spaces, quotes and a placeholder of its own.
    const QString name = QStringLiteral("my \"odd\" %preset% photo");
    writePhoto(dir + "/photos/" + name + ".png", 10, 10);
    Owner<SXExportPhoto> photo(photoAt(dir + "/photos/" + name + ".png"));
    Owner<SXExportParams2> p(preset(SXExportMgr::kFileTypePNG));
    const QString command = QStringLiteral("/bin/echo \"%filepath%\" --done");
    p.get()->setRunScript(true, command);
    QString program;
    QStringList arguments;
    int calls = 0;
    // The launcher is a single shared object, and this lambda writes into local variables of the
    // test. The reset further down therefore also keeps it from being called after they are gone.
    SXExportLauncher::instance().runProgram = [&](const QString& prog, const QStringList& args, int32_t,
                                                  QString*) {
        ++calls;
        program = prog;
        arguments = args;
        return kVXNoErr;
    };
    SXExportResult r;
    {
        scalora_test::LogCapture log;
        ASSERT_EQ(run(photo.get(), p.get(), &r), kVXNoErr);
    }
    EXPECT_EQ(calls, 0) << "a command line nobody confirmed here does not run";
    // The confirmation is given for the text of the command line, so the preset that was refused a
    // moment ago now runs its script without being changed.
    ASSERT_EQ(SXExportMgr::confirmScript(command), kVXNoErr);
    SXExportResult r2;
    ASSERT_EQ(run(photo.get(), p.get(), &r2), kVXNoErr);
    ASSERT_EQ(calls, 1);
    EXPECT_EQ(program, "/bin/echo");
    // The whole path arrives as one argument despite its spaces and quotes, and the quotes typed
    // around %filepath% are gone. Filling in the path before splitting would have broken it into
    // several words.
    EXPECT_EQ(arguments, (QStringList{r2.mOutputPath.toString(), "--done"}));
    // The photo's name contains the text of a placeholder itself. It must come through as it
    // stands, since a second pass over filled-in values would replace part of the real path.
    EXPECT_TRUE(r2.mOutputPath.toString().contains("%preset%"));
    // A real program, started without a shell.
    SXExportLauncher::instance().reset();
    // reset brings the real launching back, and revealing the finished file is replaced again so
    // that the test opens no file manager window.
    SXExportLauncher::instance().reveal = [](const QStringList&) { return kVXNoErr; };
    SXExportResult r3;
    EXPECT_EQ(run(photo.get(), p.get(), &r3), kVXNoErr);
}

} // namespace
