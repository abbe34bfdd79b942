/*
 * Checks how a model's settings are written to property list dictionaries and read back into other
 * models. Most cases fill a dictionary, either from a configured model or by hand, change some
 * keys and apply it to a second model. They cover the stored keys and number types, round trips
 * through memory and a file, older versions, photos of another size or orientation, and values
 * that must be refused. A snapshot of the visible settings, taken before and after, shows whether
 * two models agree or a refused read left its model alone. Preferences are shared between models,
 * so they are cleared before each case.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <limits>
#include <vector>

#include "moirex_test_util.h"

using namespace moirextest;

namespace {

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
        clearPrefs();
    }
};

// Everything a user can see of a model, to compare two of them.
struct Observed {
    MXScene scene;
    double resolution;
    int32_t units, docResUnits;
    bool constrain;
    bool tiling, byCount;
    int32_t columns, rows;
    double tileWidth, tileHeight, overlap;
    int32_t sizeUnits, overlapUnits, fileType;
    QString fileName;
    bool wrap;
    double wrapPixels;
    int32_t wrapUnits, method;
    float red, green, blue, alpha;
    bool newLayer;
    int32_t bias, threshold, smoothness, algorithm, imageType;
    double bytes;

    // Sizes are read in pixels and the resolution per inch, whatever unit the model shows, so a
    // real difference cannot hide behind a unit; the units are fields of their own. Part of the
    // values come from the model and part from its data source.
    static Observed of(const ModelUnderTest& m) {
        // The plain fields have no initial values. A field added to the struct needs an assignment
        // here and a line in expectSame, otherwise it holds garbage or is not compared.
        Observed o;
        o.scene = m->scene();
        o.resolution = m->resolution(kMXResPerInch);
        o.units = m->units();
        o.docResUnits = m->docResUnits();
        o.constrain = m->constrain();
        o.tiling = m->tilingEnabled();
        o.byCount = m->tilingUseCount();
        o.columns = m->tileColumnCount();
        o.rows = m->tileRowCount();
        o.tileWidth = m->tileWidth(kGXTileUnitPixels);
        o.tileHeight = m->tileHeight(kGXTileUnitPixels);
        o.overlap = m->tilingOverlap(kGXTileUnitPixels);
        o.sizeUnits = m->tilingSizeUnits;
        o.overlapUnits = m->tilingOverlapUnits;
        o.fileType = m->tilingFileType;
        o.fileName = m->tilingFileName;
        o.wrap = m.ds->galleryWrapPreview();
        o.wrapPixels = m->galleryWrapThickness(kGXTileUnitPixels);
        o.wrapUnits = m->galleryWrapUnits;
        o.method = m.ds->galleryWrapMethod();
        o.red = m.ds->overlayRed();
        o.green = m.ds->overlayGreen();
        o.blue = m.ds->overlayBlue();
        o.alpha = m.ds->overlayOpacity();
        o.newLayer = m->galleryWrapApplyToNewLayer;
        o.bias = m.ds->bias;
        o.threshold = m.ds->threshold;
        o.smoothness = m.ds->smoothness;
        o.algorithm = m.ds->algorithm;
        o.imageType = m.ds->imageType;
        o.bytes = m->imageSizeBytes();
        return o;
    }
};

// Uses EXPECT throughout, so one call reports every field that differs instead of stopping at the
// first.
void expectSame(const Observed& a, const Observed& b) {
    EXPECT_EQ(a.scene, b.scene);
    EXPECT_EQ(a.resolution, b.resolution);
    EXPECT_EQ(a.units, b.units);
    EXPECT_EQ(a.docResUnits, b.docResUnits);
    EXPECT_EQ(a.constrain, b.constrain);
    EXPECT_EQ(a.tiling, b.tiling);
    EXPECT_EQ(a.byCount, b.byCount);
    EXPECT_EQ(a.columns, b.columns);
    EXPECT_EQ(a.rows, b.rows);
    // Tile, overlap and wrap sizes are compared with a tolerance because they pass through unit
    // conversions; the other fields have to match exactly.
    EXPECT_NEAR(a.tileWidth, b.tileWidth, 1e-9);
    EXPECT_NEAR(a.tileHeight, b.tileHeight, 1e-9);
    EXPECT_NEAR(a.overlap, b.overlap, 1e-9);
    EXPECT_EQ(a.sizeUnits, b.sizeUnits);
    EXPECT_EQ(a.overlapUnits, b.overlapUnits);
    EXPECT_EQ(a.fileType, b.fileType);
    EXPECT_EQ(a.fileName, b.fileName);
    EXPECT_EQ(a.wrap, b.wrap);
    EXPECT_NEAR(a.wrapPixels, b.wrapPixels, 1e-9);
    EXPECT_EQ(a.wrapUnits, b.wrapUnits);
    EXPECT_EQ(a.method, b.method);
    EXPECT_EQ(a.red, b.red);
    EXPECT_EQ(a.green, b.green);
    EXPECT_EQ(a.blue, b.blue);
    EXPECT_EQ(a.alpha, b.alpha);
    EXPECT_EQ(a.newLayer, b.newLayer);
    EXPECT_EQ(a.bias, b.bias);
    EXPECT_EQ(a.threshold, b.threshold);
    EXPECT_EQ(a.smoothness, b.smoothness);
    EXPECT_EQ(a.algorithm, b.algorithm);
    EXPECT_EQ(a.imageType, b.imageType);
    EXPECT_EQ(a.bytes, b.bytes);
}

// A model with something set in every section.
void configure(ModelUnderTest& m) {
    // The resolution comes before the width because centimetres become pixels through it: 37.5 /
    // 2.54 * 240 is about 3543. A failed ASSERT leaves only this helper, so the caller would go on
    // with a half configured model.
    ASSERT_EQ(m->setResolution(240, kMXResPerInch), kVXNoErr);
    m->setDocResUnits(kMXResPerCentimeter);
    m->setUnits(kMXUnitCentimeters, 19);
    ASSERT_EQ(m->setTargetWidth(37.5, kMXUnitCentimeters), kVXNoErr);
    m.ds->bias = 5;
    m.ds->threshold = 60;
    m.ds->smoothness = 12;
    m.ds->algorithm = 1;
    m.ds->imageType = 4;
    m->setTilingEnabled(true);
    m->setTilingUseCount(true);
    ASSERT_EQ(m->setTileColumns(4), kVXNoErr);
    ASSERT_EQ(m->setTileRows(3), kVXNoErr);
    ASSERT_EQ(m->setTilingOverlap(0.25, kGXTileUnitInches), kVXNoErr);
    m->tilingSizeUnits = kGXTileUnitCentimeters;
    // The overlap was set in inches while its unit field says pixels. A reader that mixed up the
    // value and the unit would show in the comparison.
    m->tilingOverlapUnits = kGXTileUnitPixels;
    m->tilingFileType = 2;
    m->tilingFileName = "Mural";
    m.ds->setGalleryWrapPreview(true);
    ASSERT_EQ(m->setGalleryWrapThickness(180, kGXTileUnitPixels), kVXNoErr);
    m->galleryWrapUnits = kGXTileUnitCentimeters;
    m.ds->setGalleryWrapMethod(3);
    // The three colour channels get different values, so swapping two of them on the way through a
    // preset is noticed.
    m.ds->setGalleryWrapOverlayRed(0.25f);
    m.ds->setGalleryWrapOverlayGreen(0.5f);
    m.ds->setGalleryWrapOverlayBlue(0.75f);
    m.ds->setGalleryWrapOverlayOpacity(0.5f);
    m->galleryWrapApplyToNewLayer = true;
}

CFRef<CFMutableDictionaryRef> presetDictionary(const ModelUnderTest& m) {
    CFRef<CFMutableDictionaryRef> d(newDict());
    // EXPECT rather than ASSERT, since ASSERT needs a function that returns void. After a failure
    // the caller still gets the dictionary, with whatever was written to it.
    EXPECT_EQ(m->writePresetDictionary(d), kVXNoErr);
    return d;
}

CFTypeID typeAt(CFDictionaryRef d, const char* key) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFTypeRef v = CFDictionaryGetValue(d, k);
    // Zero stands for a missing key, which lets the tests check that a key was not written.
    return v ? CFGetTypeID(v) : 0;
}

// True only for a number stored in floating point. The difference matters when reading: an integer
// under a key that wants a real is treated as if it were not there.
bool isReal(CFDictionaryRef d, const char* key) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFTypeRef v = CFDictionaryGetValue(d, k);
    return v && CFGetTypeID(v) == CFNumberGetTypeID() && CFNumberIsFloatType(static_cast<CFNumberRef>(v));
}

// False for a missing key, and false for a boolean too, because CFBoolean has a type of its own
// apart from CFNumber.
bool isInteger(CFDictionaryRef d, const char* key) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFTypeRef v = CFDictionaryGetValue(d, k);
    return v && CFGetTypeID(v) == CFNumberGetTypeID() && !CFNumberIsFloatType(static_cast<CFNumberRef>(v));
}

// Adds the key or replaces its value. Both local references end with the function, so the
// dictionary has to hold its own.
void setReal(CFMutableDictionaryRef d, const char* key, double v) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberDoubleType, &v));
    CFDictionarySetValue(d, k, n);
}

// Besides setting proper integers, this is used to put an integer where a real belongs.
void setInt(CFMutableDictionaryRef d, const char* key, int32_t v) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFNumberRef> n(CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v));
    CFDictionarySetValue(d, k, n);
}

// The two boolean constants are shared objects, so there is no value to release here.
void setBool(CFMutableDictionaryRef d, const char* key, bool v) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFDictionarySetValue(d, k, v ? kCFBooleanTrue : kCFBooleanFalse);
}

} // namespace

// Treats the key names and value types as a fixed format. Changing a type on the writing side
// alone would make the reader pass over the value.
TEST_F(SettingsTest, KeysAndTypesAsStored) {
    ModelUnderTest m;
    configure(m);
    CFRef<CFMutableDictionaryRef> d = presetDictionary(m);
    // These are reals even when the value is whole: the version, for example, is stored as 19.0.
    for (const char* key : {"Version",
                            "TopKeyPref",
                            "LeftKeyPref",
                            "WidthPref",
                            "HeightPref",
                            "ResolutionPref",
                            "InitialImageSizeWidth",
                            "InitialImageSizeHeight",
                            "LeftUnscaledPref",
                            "TopUnscaledPref",
                            "WidthUnscaledPref",
                            "HeightUnscaledPref",
                            "OriginalWidthPref",
                            "OriginalHeightPref",
                            "WidthMagPref",
                            "HeightMagPref",
                            "TilingWidth",
                            "TilingHeight",
                            "TilingOverlap",
                            "GalleryWrapThickness",
                            "GalleryWrapOverlayColorR",
                            "GalleryWrapOverlayColorG",
                            "GalleryWrapOverlayColorB",
                            "GalleryWrapOverlayColorA"})
        EXPECT_TRUE(isReal(d, key)) << key;
    for (const char* key : {"UnitsPref", "DocResUnitsPref", "BiasYPref", "ThresholdPref", "Smoothness",
                            "Algorithm", "ImageType", "TilingColumns", "TilingRows", "TilingSizeUnits",
                            "TilingOverlapUnits", "TilingFileType", "GalleryWrapUnits", "GalleryWrapMethod"})
        EXPECT_TRUE(isInteger(d, key)) << key;
    for (const char* key : {"ConstrainPref", "TilingEnabled", "TilingUseCount", "GalleryWrapEnabled",
                            "GalleryWrapApplyToNewLayer"})
        EXPECT_EQ(typeAt(d, key), CFBooleanGetTypeID()) << key;
    EXPECT_EQ(VXCFStringToStd(MXDictGetString(d, CFSTR("DocumentSizePresetPref"))), "None");
    EXPECT_EQ(VXCFStringToStd(MXDictGetString(d, CFSTR("TilingFileName"))), "Mural");
    EXPECT_EQ(MXDictGetDouble(d, CFSTR("Version"), 0), 19.0);
    // The model was given 240 per inch, but its resolution unit is the centimetre, so about 94.49
    // is stored. The number means nothing without DocResUnitsPref beside it.
    EXPECT_NEAR(MXDictGetDouble(d, CFSTR("ResolutionPref"), 0), 240 / 2.54, 1e-9); // in the resolution unit
    EXPECT_NEAR(MXDictGetDouble(d, CFSTR("WidthPref"), 0), 37.5, 1e-9);            // in the size unit

    // The crop section keeps its misspelt key.
    Counted<GXStackBundleCrop> crop(new GXStackBundleCrop());
    // All four values differ, so the 200 found below can only be the height.
    m->cropState.overlayRect = {10, 20, 300, 200};
    CFRef<CFMutableDictionaryRef> c(newDict());
    ASSERT_EQ(m->writeCropState(c, crop.get()), kVXNoErr);
    EXPECT_TRUE(isReal(c, "OverlayRectHeightv"));
    EXPECT_EQ(MXDictGetDouble(c, CFSTR("OverlayRectHeightv"), 0), 200);
    // The key with the regular spelling must not be written next to the odd one.
    EXPECT_EQ(typeAt(c, "OverlayRectHeightPref"), 0u);
    EXPECT_TRUE(isInteger(c, "CropResolution"));
    EXPECT_EQ(m->writeCropState(c, nullptr), kVXErrBadArgument);

    // Sections that are off write their switch only.
    ModelUnderTest plain;
    CFRef<CFMutableDictionaryRef> p = presetDictionary(plain);
    // The switch is written even when it is off, so that reading the preset can turn tiling off in
    // a model that had it on.
    EXPECT_EQ(typeAt(p, "TilingEnabled"), CFBooleanGetTypeID());
    EXPECT_EQ(typeAt(p, "TilingWidth"), 0u);
    EXPECT_EQ(typeAt(p, "GalleryWrapThickness"), 0u);
}

// Two passes: first through memory with proportions locked, compared field by field, then through
// a file with proportions free, compared by scale and size.
TEST_F(SettingsTest, PresetWrittenAndReadBackGivesTheSameModel) {
    ModelUnderTest a;
    configure(a);
    std::vector<uint8_t> data;
    ASSERT_EQ(a->createPresetData("Ann", "Canvas, 16 by 20", &data), kVXNoErr);
    ASSERT_FALSE(data.empty());
    Observed written = Observed::of(a);

    // Model a may have left its units in the shared preferences. Clearing them makes sure that b
    // gets its values from the data alone.
    clearPrefs();
    ModelUnderTest b;
    ASSERT_EQ(b->applyPresetData(data.data(), data.size()), kVXNoErr);
    expectSame(Observed::of(b), written);

    // Through a file, and with proportions free (the sizes then go through
    // the setters).
    a->setConstrain(false);
    // With proportions locked, a width of 37.5 cm on a 3 by 2 photo means a height of 25 cm.
    // Setting 20 makes the two scales differ, so a reader that restored only one of them would
    // fail.
    ASSERT_EQ(a->setTargetHeight(20, kMXUnitCentimeters), kVXNoErr);
    std::string path = tempDir() + "/roundtrip.VXResize";
    ASSERT_EQ(a->createPresetData(nullptr, nullptr, &data), kVXNoErr);
    {
        // The inner block closes the stream, so all bytes are in the file before the next model
        // reads it.
        std::ofstream f(path, std::ios::binary);
        f.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    }
    ModelUnderTest c;
    ASSERT_EQ(c->applyPresetFile(path), kVXNoErr);
    Observed ca = Observed::of(a), cc = Observed::of(c);
    // The sizes travel as centimetres and are turned back into scales, which can change the last
    // digits; hence the small tolerance. The pixel sizes below must still be equal.
    EXPECT_NEAR(cc.scene.scaleX, ca.scene.scaleX, 1e-12);
    EXPECT_NEAR(cc.scene.scaleY, ca.scene.scaleY, 1e-12);
    EXPECT_FALSE(cc.constrain);
    EXPECT_EQ(c->targetPixelWidth(), a->targetPixelWidth());
    EXPECT_EQ(c->targetPixelHeight(), a->targetPixelHeight());
}

TEST_F(SettingsTest, OlderVersionsAndMissingResolution) {
    // A stored unit number is read according to the version beside it: 2 means inches in version 8
    // but centimetres in version 19. Reading it without the version would change the size of old
    // presets.
    struct Row {
        double version;
        int32_t stored;
        int32_t units;
    } rows[] = {{8, 2, kMXUnitInches}, {19, 2, kMXUnitCentimeters}, {8, 1, kMXUnitPercent}};
    for (const auto& r : rows) {
        ModelUnderTest m;
        CFRef<CFMutableDictionaryRef> d(newDict());
        setReal(d, "Version", r.version);
        setInt(d, "UnitsPref", r.stored);
        ASSERT_EQ(m->readDocumentSize(d), kVXNoErr);
        EXPECT_EQ(m->units(), r.units) << r.version;
        // A dictionary without a resolution does not leave the model's own value in place; 72
        // takes over.
        EXPECT_EQ(m->resolution(kMXResPerInch), 72); // no resolution stored
    }
    ModelUnderTest m;
    CFRef<CFMutableDictionaryRef> d(newDict());
    setReal(d, "ResolutionPref", 118.11);
    setInt(d, "DocResUnitsPref", kMXResPerCentimeter);
    ASSERT_EQ(m->readDocumentSize(d), kVXNoErr);
    // 118.11 per centimetre is 299.9994 per inch. The check asks for exactly 300, so the reader
    // has to round.
    EXPECT_EQ(m->resolution(kMXResPerInch), 300);
    // An integer where a real belongs is no resolution: 72.
    CFRef<CFMutableDictionaryRef> i(newDict());
    setInt(i, "ResolutionPref", 300);
    // The model stands at 300 from the step before, and the refused integer is 300 as well, so 72
    // can only come from the fallback.
    ASSERT_EQ(m->readDocumentSize(i), kVXNoErr);
    EXPECT_EQ(m->resolution(kMXResPerInch), 72);
}

TEST_F(SettingsTest, SettingsOfAnotherPhotoAreTurnedAndMapped) {
    // Made on a 6000 x 4000 photo: its centre 3000 x 2000, at 2 x.
    ModelUnderTest made(6000, 4000);
    // The scene takes the two scales, then the left and top edge, then width and height of the
    // visible rectangle.
    made->setScene(MXScene(1, 1, 1500, 1000, 3000, 2000));
    // The width set here is that of the whole photo: 12000 / 6000 gives scale 2. The target size
    // checked below counts just the visible rectangle, 3000 * 2 = 6000.
    ASSERT_EQ(made->setTargetWidth(12000, kMXUnitPixels), kVXNoErr);
    made->setUnits(kMXUnitPixels, 19);
    ASSERT_EQ(made->targetPixelWidth(), 6000u);
    CFRef<CFMutableDictionaryRef> d = presetDictionary(made);

    // The same photo: applied as stored.
    ModelUnderTest same(6000, 4000);
    ASSERT_EQ(same->readDocumentSize(d), kVXNoErr);
    EXPECT_EQ(same->scene(), made->scene());

    // A photo of half the size: the rectangle keeps its centre as a
    // fraction of the photo and is fitted to it; the scales follow from the
    // target size.
    ModelUnderTest half(3000, 2000);
    ASSERT_EQ(half->readDocumentSize(d), kVXNoErr);
    // The old centre lies at one half of the photo each way, which is 1500, 1000 here. A rectangle
    // of 3000 x 2000 around it is the whole photo, and the stored target of 6000 over 3000 gives
    // scale 2.
    EXPECT_EQ(half->scene(), MXScene(2, 2, 0, 0, 3000, 2000));
    EXPECT_EQ(half->targetPixelWidth(), 6000u);
    EXPECT_EQ(half->targetPixelHeight(), 4000u);

    // A wide target read on a tall photo of the turned size is turned whole:
    // sizes, rectangle and image size swap, the scales do not.
    ModelUnderTest wide(6000, 4000);
    ASSERT_EQ(wide->setTargetWidth(9000, kMXUnitPixels), kVXNoErr);
    wide->setUnits(kMXUnitPixels, 19);
    CFRef<CFMutableDictionaryRef> w = presetDictionary(wide);
    ModelUnderTest turned(4000, 6000);
    ASSERT_EQ(turned->readDocumentSize(w), kVXNoErr);
    // The scale is 9000 / 6000 = 1.5 and stays. Turned, the target is 4000 * 1.5 = 6000 wide and
    // 6000 * 1.5 = 9000 high.
    EXPECT_EQ(turned->scene(), MXScene(1.5, 1.5, 0, 0, 4000, 6000));
    EXPECT_EQ(turned->targetPixelWidth(), 6000u);
    EXPECT_EQ(turned->targetPixelHeight(), 9000u);

    // A crop made for a turned photo turns with the settings.
    ModelUnderTest cropped(4000, 6000);
    // This crop belongs to the model before the read and does not come from the dictionary.
    // Reading the document size swaps left with top and width with height, so model state outside
    // the size section changes too.
    cropped->cropState.overlayRect = {100, 200, 300, 400};
    ASSERT_EQ(cropped->readDocumentSize(w), kVXNoErr);
    EXPECT_EQ(cropped->cropState.overlayRect, (GXFloatRect{200, 100, 400, 300}));
}

// A target in percent follows the photo it is applied to; in pixels it
// stays the size it was.
TEST_F(SettingsTest, APercentTargetIsAShareOfThePhotoItIsAppliedTo) {
    // The photo has proportions of 1.6, unlike the others below with 1.5 or close to it, so
    // settings kept to the old shape would show.
    ModelUnderTest made(1600, 1000);
    ASSERT_EQ(made->setTargetWidth(3200, kMXUnitPixels), kVXNoErr);
    // Made on the whole photo: applied to the whole of another, even of
    // other proportions.
    const struct {
        int32_t units;
        double width, height;
        int photoW, photoH;
        uint32_t expectW, expectH;
    } cases[] = {
        {kMXUnitPercent, 200, 200, 1200, 800, 2400, 1600},
        {kMXUnitPercent, 200, 200, 1200, 799, 2400, 1598},
        {kMXUnitPercent, 50, 50, 1200, 800, 600, 400},
        {kMXUnitPixels, 3200, 2000, 1200, 800, 3200, 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.units) + " " + std::to_string(c.width));
        made->setUnits(kMXUnitPixels, 19);
        CFRef<CFMutableDictionaryRef> d = presetDictionary(made);
        // Only the unit and the two sizes are replaced. The stored image size stays 1600 x 1000,
        // so every photo below counts as a different one.
        setInt(d, "UnitsPref", c.units);
        setReal(d, "WidthPref", c.width);
        setReal(d, "HeightPref", c.height);
        ModelUnderTest other(c.photoW, c.photoH);
        ASSERT_EQ(other->readDocumentSize(d), kVXNoErr);
        EXPECT_EQ(other->targetPixelWidth(), c.expectW);
        // Kept to the old proportions of 1.6, the 1200 x 799 photo would be cut to a height of 750
        // and give 1500 at 200 percent. The expected 1598 is twice the full 799.
        EXPECT_EQ(other->targetPixelHeight(), c.expectH);
    }
}

// Finite values that are out of range or of the wrong type are passed over one by one while the
// read still succeeds. Values that are not finite refuse the whole preset, as
// HostileSettingsAreRefusedAndChangeNothing shows.
TEST_F(SettingsTest, TilingAndWrapSectionsKeepWhatTheyCannotUse) {
    ModelUnderTest m;
    m->setTilingEnabled(true);
    CFRef<CFMutableDictionaryRef> d(newDict());
    setBool(d, "TilingEnabled", true);
    setInt(d, "TilingWidth", 900);   // an integer where a real belongs
    setReal(d, "TilingHeight", 300); // 1 inch: too small
    setInt(d, "TilingColumns", 13);
    // The tile width of 900 was passed over, so the smaller tile side is still 8 inches, or 2400
    // pixels at 300 per inch. The overlap is judged against the sizes in force, not those in the
    // dictionary.
    setReal(d, "TilingOverlap", 0.6 * 2400); // 60 % of the smaller tile
    ASSERT_EQ(m->readTiling(d), kVXNoErr);
    EXPECT_EQ(m->tileWidthInches(), 8.0);
    EXPECT_EQ(m->tileHeightInches(), 10.0);
    // 13 columns are not accepted, so the earlier 3 remain.
    EXPECT_EQ(m->tileColumns(), 3);
    EXPECT_EQ(m->tileOverlapInches(), 0);
    // Tiling off: nothing more is read.
    CFRef<CFMutableDictionaryRef> off(newDict());
    setBool(off, "TilingEnabled", false);
    setReal(off, "TilingWidth", 1200);
    ASSERT_EQ(m->readTiling(off), kVXNoErr);
    EXPECT_FALSE(m->tilingEnabled());
    // The switch is kept in the data source as well as in the model, and both have to follow.
    EXPECT_FALSE(m.ds->tilingEnabled());
    // The 1200 pixels in the dictionary would have made this 4 inches.
    EXPECT_EQ(m->tileWidthInches(), 8.0);

    // Gallery wrap off after the switch: thickness and colours are not read.
    CFRef<CFMutableDictionaryRef> w(newDict());
    setBool(w, "GalleryWrapEnabled", false);
    setReal(w, "GalleryWrapThickness", 500);
    setReal(w, "GalleryWrapOverlayColorR", 1);
    ASSERT_EQ(m->readGalleryWrap(w), kVXNoErr);
    // 600 pixels, or 2 inches at 300 per inch, is what the model had before the read.
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), 600, 1e-9);
    EXPECT_EQ(m.ds->overlayRed(), 0);
    // The same dictionary with just the switch turned on now delivers its thickness and colour,
    // which proves that the switch held them back.
    setBool(w, "GalleryWrapEnabled", true);
    ASSERT_EQ(m->readGalleryWrap(w), kVXNoErr);
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), 500, 1e-9);
    EXPECT_EQ(m.ds->overlayRed(), 1);
}

TEST_F(SettingsTest, CropSection) {
    ModelUnderTest m;
    Counted<GXStackBundleCrop> crop(new GXStackBundleCrop());
    crop->setCropInfo(5, {1, 2, 3, 4});
    // Crop rectangle and scene rectangle differ, so it can be seen which of them goes into the
    // unscaled keys once the image counts as cropped.
    m->cropState.overlayRect = {100, 50, 1000, 800};
    m->cropState.imageIsCropped = true;
    m->cropState.cropPresetCategoryName = "Prints";
    CFRef<CFMutableDictionaryRef> d(newDict());
    ASSERT_EQ(m->writeCropState(d, crop.get()), kVXNoErr);
    EXPECT_EQ(MXDictGetDouble(d, CFSTR("WidthUnscaledPref"), 0), 1000); // the crop when cropped
    EXPECT_EQ(MXDictGetDouble(d, CFSTR("CropAnglePref"), 0), 5);

    struct Row {
        int32_t newOrientation;
        bool changed;
    } rows[] = {{6, true}, {1, false}};
    for (const auto& r : rows) {
        // Model and crop bundle are new for each row, so nothing read in the first row can satisfy
        // the checks of the second.
        ModelUnderTest n;
        Counted<GXStackBundleCrop> target(new GXStackBundleCrop());
        // Replaces the number left by the writer or by the previous row. The expected changed flag
        // goes with the number read: set for 6, not set for 1.
        setInt(d, "NewOrientationPref", r.newOrientation);
        ASSERT_EQ(n->readCropState(d, target.get()), kVXNoErr);
        EXPECT_EQ(target->orientationChanged, r.changed);
        EXPECT_EQ(target->newOrientation, r.newOrientation);
        EXPECT_EQ(n->cropState.overlayRect, m->cropState.overlayRect);
        EXPECT_TRUE(n->cropState.imageIsCropped);
        EXPECT_EQ(n->cropState.cropPresetCategoryName, "Prints");
        float angle = 0;
        GXFloatRect info;
        // Angle and rectangle come back through the two pointers. They are kept in the bundle, not
        // in the model's crop state, so a crop section fills two objects.
        target->cropInfo(&angle, &info);
        EXPECT_EQ(angle, 5);
        EXPECT_EQ(info, (GXFloatRect{1, 2, 3, 4}));
    }
    ModelUnderTest n;
    EXPECT_EQ(n->readCropState(d, nullptr), kVXErrBadArgument);
    // A crop value that is no number refuses the section; nothing changes.
    Counted<GXStackBundleCrop> target(new GXStackBundleCrop());
    // Spoils the dictionary for the rest of the test, so this case has to come last.
    setReal(d, "OverlayRectHeightv", std::nan(""));
    EXPECT_EQ(n->readCropState(d, target.get()), kVXErrSizeRefused);
    // All other crop values in the dictionary are good, yet the state still equals a default one.
    // The reader therefore has to check the whole section before it stores any part.
    EXPECT_EQ(n->cropState, GXCropState());
    EXPECT_FALSE(target->orientationChanged);
}

// Each row spoils a copy of a valid preset and applies it to a model with settings of its own. The
// row's code must come back, and neither the model nor the stored preferences may move.
TEST_F(SettingsTest, HostileSettingsAreRefusedAndChangeNothing) {
    ModelUnderTest source;
    configure(source);
    CFRef<CFMutableDictionaryRef> good = presetDictionary(source);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Row {
        const char* what;
        std::function<void(CFMutableDictionaryRef)> spoil;
        VXResult result;
    } rows[] = {
        {"width above the limit", [](CFMutableDictionaryRef d) { setReal(d, "WidthPref", 5e6); },
         kVXErrSizeRefused},
        {"width of 2 pixels", [](CFMutableDictionaryRef d) { setReal(d, "WidthPref", 0.01); },
         kVXErrSizeRefused},
        {"width not a number", [=](CFMutableDictionaryRef d) { setReal(d, "WidthPref", nan); },
         kVXErrSizeRefused},
        {"scale not a number", [=](CFMutableDictionaryRef d) { setReal(d, "WidthMagPref", nan); },
         kVXErrSizeRefused},
        {"scale infinite", [=](CFMutableDictionaryRef d) { setReal(d, "HeightMagPref", inf); },
         kVXErrSizeRefused},
        {"scale above the limit", [](CFMutableDictionaryRef d) { setReal(d, "WidthMagPref", 1000); },
         kVXErrSizeRefused},
        {"resolution above 4000", [](CFMutableDictionaryRef d) { setReal(d, "ResolutionPref", 5000); },
         kVXErrSizeRefused},
        {"resolution infinite", [=](CFMutableDictionaryRef d) { setReal(d, "ResolutionPref", inf); },
         kVXErrSizeRefused},
        {"version not a number", [=](CFMutableDictionaryRef d) { setReal(d, "Version", nan); },
         kVXErrSizeRefused},
        {"negative rectangle", [](CFMutableDictionaryRef d) { setReal(d, "WidthUnscaledPref", -5); },
         kVXErrSizeRefused},
        {"no image size for another photo",
         [](CFMutableDictionaryRef d) {
             // A rectangle is carried to another photo as a fraction of the stored image size, so
             // a size of zero would be the divisor.
             setReal(d, "InitialImageSizeWidth", 0);
             setReal(d, "InitialImageSizeHeight", 0);
         },
         kVXErrSizeRefused},
        {"empty rectangle for another photo",
         [](CFMutableDictionaryRef d) {
             // 6000 differs from the 3000 pixels of the photo under test, so the rectangle has to
             // be mapped, and a width of zero leaves nothing to fit.
             setReal(d, "InitialImageSizeWidth", 6000);
             setReal(d, "WidthUnscaledPref", 0);
         },
         kVXErrSizeRefused},
        {"unknown size unit", [](CFMutableDictionaryRef d) { setInt(d, "UnitsPref", 9); }, kVXErrBadUnit},
        {"unknown resolution unit", [](CFMutableDictionaryRef d) { setInt(d, "DocResUnitsPref", 5); },
         kVXErrBadUnit},
        {"tile width infinite", [=](CFMutableDictionaryRef d) { setReal(d, "TilingWidth", inf); },
         kVXErrSizeRefused},
        {"overlap not a number", [=](CFMutableDictionaryRef d) { setReal(d, "TilingOverlap", nan); },
         kVXErrSizeRefused},
        {"wrap thickness not a number",
         [=](CFMutableDictionaryRef d) { setReal(d, "GalleryWrapThickness", nan); }, kVXErrSizeRefused},
        {"overlay colour infinite",
         [=](CFMutableDictionaryRef d) { setReal(d, "GalleryWrapOverlayColorA", -inf); }, kVXErrSizeRefused},
    };
    for (const auto& r : rows) {
        // The 0 sets no limit on the number of entries. The copy shares its values with the
        // original, but the setters replace values instead of changing them, so the good
        // dictionary stays intact for the next row.
        CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, good));
        r.spoil(d);
        ModelUnderTest m;
        // Unit and size are set away from their defaults, so a refused preset that reset the model
        // would be noticed as well.
        m->setUnits(kMXUnitMillimeters, 19);
        ASSERT_EQ(m->setTargetWidth(150, kMXUnitPercent), kVXNoErr);
        // The unit preference lives outside the model and is not part of the snapshot. It could be
        // written early, before a later section such as the overlay colour fails, so it is checked
        // on its own.
        QVariant unitsPref = MXPrefs::settings()->value("UnitsPref");
        Observed before = Observed::of(m);
        EXPECT_EQ(m->applyPresetDictionary(d), r.result) << r.what;
        // For this to hold, every section must be checked before the first one is applied: in the
        // last row the sizes are fine and only the overlay opacity is bad.
        expectSame(Observed::of(m), before);
        EXPECT_EQ(MXPrefs::settings()->value("UnitsPref"), unitsPref) << r.what;
    }
    // The untouched dictionary applies.
    ModelUnderTest m;
    // Shows that the refusals above came from the spoiled values and not from the dictionary they
    // were copied from.
    EXPECT_EQ(m->applyPresetDictionary(good), kVXNoErr);
}

TEST_F(SettingsTest, PresetDataThatIsNoPreset) {
    ModelUnderTest m;
    Observed before = Observed::of(m);
    // A well-formed property list, so parsing succeeds and only the type of its root is wrong.
    // That gives another code than text that does not parse.
    const std::string array =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><array/></plist>\n";
    EXPECT_EQ(m->applyPresetData(reinterpret_cast<const uint8_t*>(array.data()), array.size()),
              kVXErrBadArgument);
    const std::string junk = "not a property list";
    // Data that yields no property list is reported as kVXErrNoMemory, and so is the null pointer
    // with length 0 below; here the code does not point to a shortage of memory.
    EXPECT_EQ(m->applyPresetData(reinterpret_cast<const uint8_t*>(junk.data()), junk.size()), kVXErrNoMemory);
    EXPECT_EQ(m->applyPresetData(nullptr, 0), kVXErrNoMemory);
    // A file that cannot be read is a failure, not an empty preset.
    EXPECT_EQ(m->applyPresetFile(tempDir() + "/missing.VXResize"), kVXErrUnreadable);
    // One snapshot from the start covers all the failed attempts together, since they ran on the
    // same model.
    expectSame(Observed::of(m), before);
}

TEST_F(SettingsTest, PresetFixtures) {
    const std::string dir = SCALORA_PRESET_FIXTURES;
    ModelUnderTest m;
    ASSERT_EQ(m->applyPresetFile(dir + "/Canvas 16x20.VXResize"), kVXNoErr);
    EXPECT_EQ(m->units(), kMXUnitInches);
    EXPECT_NEAR(m->targetWidth(kMXUnitInches), 16, 1e-9);
    // Proportions are locked, so the width decides and the height follows the 3000 x 2000 photo:
    // about 10.67 inches, not the 20 in the file's name.
    EXPECT_NEAR(m->targetHeight(kMXUnitInches), 16 * 2000.0 / 3000, 1e-9);
    EXPECT_TRUE(m.ds->galleryWrapPreview());
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitInches), 1.5, 1e-9);
    CFStringRef author = nullptr, description = nullptr;

    struct Row {
        const char* file;
        VXResult result;
    } rows[] = {
        {"nan-width.VXResize", kVXErrSizeRefused},
        {"huge-size.VXResize", kVXErrSizeRefused},
        {"zero-image-size.VXResize", kVXErrSizeRefused},
        {"array-root.VXResize", kVXErrBadArgument},
    };
    // A new model for each file, so a change made by one bad preset cannot hide in the snapshot
    // taken for the next.
    for (const auto& r : rows) {
        ModelUnderTest n;
        Observed before = Observed::of(n);
        EXPECT_EQ(n->applyPresetFile(dir + "/" + r.file), r.result) << r.file;
        expectSame(Observed::of(n), before);
    }
    (void)author;
    (void)description;
}
