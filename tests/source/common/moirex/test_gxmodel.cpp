/*
 * Checks the tiling, gallery-wrap, orientation, reset and preference rules of GXModel against
 * numbers worked out by hand. Tests build a ModelUnderTest, by default with a 3000 x 2000 pixel
 * target at 300 ppi, call a setter, then read the result back through the getters and, where the
 * model hands a value on, through its data source `ds`. Limits are tested on both sides: some
 * setters refuse a value and keep the old one, others adjust it and say so in the returned code.
 * Preferences live in one settings object that models share, so they are cleared before each test.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "MXStrings.h"
#include "moirex_test_util.h"
#include "same_bits.h"

using namespace moirextest;

namespace {

// Puts the shared state into a known condition before each test. The language is set to English
// because some tests compare whole message texts, and the preferences are cleared because
// ResetsAndPreferences and RunSettingsAreClamped write values that would otherwise reach the
// models of later tests.
class GXModelTest : public ::testing::Test {
protected:
    void SetUp() override {
        VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
        clearPrefs();
    }
};

} // namespace

TEST_F(GXModelTest, SetupDefaults) {
    ModelUnderTest m;
    EXPECT_EQ(m->tilingFolder, "/tmp/tiles");
    EXPECT_EQ(m->galleryWrapThicknessInches(), 2);
    EXPECT_EQ(m->galleryWrapUnits, kGXTileUnitInches);
    EXPECT_FALSE(m.ds->galleryWrapPreview());
    EXPECT_EQ(m.ds->galleryWrapMethod(), 0);
    // The data source holds the thickness in pixels while the model reports inches: 2 inches at
    // 300 ppi are 600.
    EXPECT_EQ(m.ds->galleryWrapThickness(), 600);
    EXPECT_EQ(m->navigatorMode, 5);
    EXPECT_EQ(m->tilingFileType, 1);
    EXPECT_EQ(m->tileColumns(), 3);
    EXPECT_EQ(m->tileWidthInches(), 8.0);
    EXPECT_EQ(m->colourProfileName, "ProPhoto RGB (Gamma 2.2)");
    EXPECT_EQ(m->moduleValue, 100);
    EXPECT_EQ(m->previewTool, 2);
}

TEST_F(GXModelTest, TileCountsAndSizesAreRefusedOutsideTheirLimits) {
    // The accepted range is 1 to 12, tested at both ends and one step beyond. The last row is the
    // largest unsigned value, which would read as -1 if it were taken as signed, and it has to be
    // refused like 13.
    struct Row {
        uint32_t count;
        VXResult result;
    } rows[] = {{0, kVXErrTileRefused},
                {1, kVXNoErr},
                {12, kVXNoErr},
                {13, kVXErrTileRefused},
                {0xFFFFFFFFu, kVXErrTileRefused}};
    // A new model for each row, so that a refused count can be recognised by the default of 3
    // still being there.
    for (const auto& r : rows) {
        ModelUnderTest m;
        EXPECT_EQ(m->setTileColumns(r.count), r.result);
        EXPECT_EQ(m->setTileRows(r.count), r.result);
        EXPECT_EQ(m->tileColumns(), r.result ? 3 : static_cast<int32_t>(r.count));
        EXPECT_EQ(m->tileRows(), r.result ? 3 : static_cast<int32_t>(r.count));
    }
    // At 300 ppi the smallest tile is 600 pixels (2 inches) in any unit.
    struct Size {
        // The rows sit on and just under the limit in each unit: 5.08 cm / 2.54 is 2 inches, while
        // 5.0 cm is about 1.97; 20 % of 3000 is 600 pixels, 19 % only 570. NaN needs its own row
        // because comparisons such as "less than the minimum" are false for it.
        double value;
        int32_t unit;
        VXResult result;
    } sizes[] = {
        {599, kGXTileUnitPixels, kVXErrTileRefused},
        {600, kGXTileUnitPixels, kVXNoErr},
        {2, kGXTileUnitInches, kVXNoErr},
        {1.99, kGXTileUnitInches, kVXErrTileRefused},
        {5.08, kGXTileUnitCentimeters, kVXNoErr},
        {5.0, kGXTileUnitCentimeters, kVXErrTileRefused},
        {20, kGXTileUnitPercent, kVXNoErr}, // 20 % of the 3000-pixel source width
        {19, kGXTileUnitPercent, kVXErrTileRefused},
        {std::nan(""), kGXTileUnitPixels, kVXErrTileRefused},
    };
    for (const auto& s : sizes) {
        ModelUnderTest m;
        EXPECT_EQ(m->setTileWidth(s.value, s.unit), s.result) << s.value << " unit " << s.unit;
        // The accepted sizes all amount to exactly 2 inches, so one expected value serves them; a
        // refused size leaves the default of 8 inches.
        EXPECT_NEAR(m->tileWidthInches(), s.result ? 8.0 : 2.0, 1e-9);
    }
    EXPECT_EQ(MXStrings::messageForCode(kVXErrTileRefused),
              "Less than the minimum tiling size or greater than maximum rows/columns has been used. The "
              "minimum tile "
              "size is 2 inches or 5.08 centimeters. The maximum number of rows/columns is 12.");
}

TEST_F(GXModelTest, OverlapIsAtMostHalfTheSmallerTile) {
    // Tiles of 8 x 10 inches at 300 ppi: 2400 x 3000 pixels.
    struct Row {
        // The shorter tile side, 2400 pixels, sets the limit of 1200. The same limit is then
        // reached as 50 %, as 4 inches (4 x 300) and as 10.16 cm (also 4 inches). Refused rows
        // read back 0, the overlap of a new model.
        double value;
        int32_t unit;
        VXResult result;
        double overlapPixels;
    } rows[] = {
        {1200, kGXTileUnitPixels, kVXNoErr, 1200},
        {1201, kGXTileUnitPixels, kVXErrOverlapRefused, 0},
        {50, kGXTileUnitPercent, kVXNoErr, 1200},
        {4, kGXTileUnitInches, kVXNoErr, 1200},
        {10.16, kGXTileUnitCentimeters, kVXNoErr, 1200},
        {-10, kGXTileUnitPixels, kVXErrOverlapRefused, 0}, // gaps, not an overlap
        {std::nan(""), kGXTileUnitPixels, kVXErrOverlapRefused, 0},
    };
    for (const auto& r : rows) {
        ModelUnderTest m;
        EXPECT_EQ(m->setTilingOverlap(r.value, r.unit), r.result) << r.value;
        EXPECT_NEAR(m->tilingOverlap(kGXTileUnitPixels), r.overlapPixels, 1e-9) << r.value;
    }
    ModelUnderTest m;
    ASSERT_EQ(m->setTilingOverlap(600, kGXTileUnitPixels), kVXNoErr);
    // Percent is taken of the shorter tile side: 600 of 2400 pixels is 25.
    EXPECT_NEAR(m->tilingOverlap(kGXTileUnitPercent), 25, 1e-9);
    EXPECT_EQ(m->setTilingOverlap(1300, kGXTileUnitPixels), kVXErrOverlapRefused);
    EXPECT_NEAR(m->tilingOverlap(kGXTileUnitPixels), 600, 1e-9); // the old overlap stays
}

TEST_F(GXModelTest, TileCount) {
    // Tiles advance by tile minus overlap, and a remainder adds one more tile: 1000 in steps of
    // 300 leaves 100, so 4; with an overlap of 100 the step is 200, so 5. A remainder of half a
    // pixel (900.5) adds none, one of 2 pixels (902) does. An overlap as large as the tile or
    // larger leaves no forward step and gives 1, as does a length of 0.
    struct Row {
        double length, tile, overlap;
        int32_t count;
    } rows[] = {
        {1000, 300, 0, 4}, {900.5, 300, 0, 3}, {200, 300, 0, 1},    {1000, 300, 300, 1}, {1000, 300, 400, 1},
        {900, 300, 0, 3},  {902, 300, 0, 4},   {1000, 300, 100, 5}, {0, 300, 0, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(GXModel::tileCount(r.length, r.tile, r.overlap), r.count) << r.length;
}

TEST_F(GXModelTest, TileGridBySizeAndByCount) {
    ModelUnderTest m; // target 3000 x 2000
    m->setTilingEnabled(true);
    EXPECT_TRUE(m.ds->tilingEnabled());
    // By size: 2400 x 3000 tiles.
    EXPECT_EQ(m->tileColumnCount(), 2);
    // 3000 / 2400 leaves a remainder, hence two columns, while one 3000-pixel tile already covers
    // the height of 2000. Tiles keep their full size here, so the output, 4800 x 3000, is larger
    // than the target.
    EXPECT_EQ(m->tileRowCount(), 1);
    EXPECT_EQ(m->tiledOutputWidth(), 4800u);
    EXPECT_EQ(m->tiledOutputHeight(), 3000u);
    // The arguments are column, then row, but the rectangle lists top, left, bottom, right.
    // Swapping either order would still compile.
    EXPECT_EQ(m->tileRect(1, 0), (MXRect{0, 2400, 3000, 4800}));
    ASSERT_EQ(m->setTilingOverlap(300, kGXTileUnitPixels), kVXNoErr);
    // With an overlap of 300 the steps are 2100 across and 2700 down, so column 1 starts at 2100
    // and row 2 at 5400. The grid has only one row: the rectangle is computed from the indices
    // without being limited to the grid.
    EXPECT_EQ(m->tileRect(1, 2), (MXRect{5400, 2100, 8400, 4500}));
    EXPECT_EQ(m->tileColumnCount(), 2); // step 2100 on 3000
    // The first tile counts in full and the second adds one step: 2400 + 2100.
    EXPECT_EQ(m->tiledOutputWidth(), 4500u);

    // By count: 3 columns with 150-pixel overlaps cover the target exactly.
    ModelUnderTest c;
    c->setTilingEnabled(true);
    c->setTilingUseCount(true);
    ASSERT_EQ(c->setTileColumns(3), kVXNoErr);
    ASSERT_EQ(c->setTileRows(2), kVXNoErr);
    ASSERT_EQ(c->setTilingOverlap(0.5, kGXTileUnitInches), kVXNoErr);
    // In count mode the size follows from the count: three tiles share the target plus the two
    // overlaps, (3000 + 2 x 150) / 3 = 1100. The height follows in the same way, (2000 + 150) / 2
    // = 1075.
    EXPECT_NEAR(c->tileWidth(kGXTileUnitPixels), 1100, 1e-9);
    EXPECT_NEAR(c->tileWidth(kGXTileUnitInches), 11.0 / 3, 1e-12);
    EXPECT_NEAR(c->tileWidth(kGXTileUnitPercent), 1100.0 / 3000 * 100, 1e-9);
    EXPECT_NEAR(c->tileHeight(kGXTileUnitPixels), 1075, 1e-9); // (2000/300 + 0.5) / 2 inches
    EXPECT_EQ(c->tileColumnCount(), 3);
    EXPECT_EQ(c->tiledOutputWidth(), 3000u);
    EXPECT_EQ(c->tiledOutputHeight(), 2000u);
    // Column 2 starts at 2 x (1100 - 150) = 1900 and row 1 at 1075 - 150 = 925, so this last tile
    // ends exactly at the target's corner.
    EXPECT_EQ(c->tileRect(2, 1), (MXRect{925, 1900, 2000, 3000}));
    // Without tiling the output is the target.
    c->setTilingEnabled(false);
    EXPECT_EQ(c->tiledOutputWidth(), 3000u);
    EXPECT_FALSE(c.ds->tilingEnabled());
}

TEST_F(GXModelTest, GalleryWrapThicknessLimits) {
    // Unlike tile sizes, a thickness outside the limits is not refused: the nearest limit is
    // stored and the code tells which way the value moved. The limits are 64 pixels and the
    // shorter target side, here 2000. So 0.1 inch (30 pixels) becomes 64, and 20 cm (about 2362
    // pixels) becomes 2000.
    struct Row {
        double value;
        int32_t unit;
        VXResult result;
        double pixels;
    } rows[] = {
        {50, kGXTileUnitPixels, kVXErrWrapRaised, 64},
        {5000, kGXTileUnitPixels, kVXErrWrapLowered, 2000},
        {100, kGXTileUnitPixels, kVXNoErr, 100},
        {64, kGXTileUnitPixels, kVXNoErr, 64},
        {2000, kGXTileUnitPixels, kVXNoErr, 2000},
        {1, kGXTileUnitInches, kVXNoErr, 300},
        {2.54, kGXTileUnitCentimeters, kVXNoErr, 300},
        {0.1, kGXTileUnitInches, kVXErrWrapRaised, 64},
        {20, kGXTileUnitCentimeters, kVXErrWrapLowered, 2000},
    };
    for (const auto& r : rows) {
        ModelUnderTest m; // target 3000 x 2000
        EXPECT_EQ(m->setGalleryWrapThickness(r.value, r.unit), r.result) << r.value;
        EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), r.pixels, 1e-9);
        EXPECT_NEAR(m->galleryWrapThicknessInches(), r.pixels / 300, 1e-12);
        EXPECT_EQ(m.ds->galleryWrapThickness(), static_cast<int32_t>(r.pixels));
    }
    // A target shorter than 64 pixels: raised, then lowered to the side.
    ModelUnderTest tiny(50, 40);
    // When both limits apply, the upper one wins and its code is returned: 10 is raised to 64,
    // then cut to 40.
    EXPECT_EQ(tiny->setGalleryWrapThickness(10, kGXTileUnitPixels), kVXErrWrapLowered);
    EXPECT_NEAR(tiny->galleryWrapThickness(kGXTileUnitPixels), 40, 1e-9);
    // Percent and unknown units, and values that are no number, change nothing.
    ModelUnderTest m;
    ASSERT_EQ(m->setGalleryWrapThickness(150, kGXTileUnitPixels), kVXNoErr);
    // Percent can be read but not set: the setter refuses it, while the getter below gives 150 of
    // 2000 as 7.5.
    EXPECT_EQ(m->setGalleryWrapThickness(10, kGXTileUnitPercent), kVXErrBadUnit);
    EXPECT_EQ(m->setGalleryWrapThickness(std::nan(""), kGXTileUnitPixels), kVXErrBadUnit);
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), 150, 1e-9);
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPercent), 7.5, 1e-9); // of the 2000-pixel side
    EXPECT_EQ(MXStrings::messageForCode(kVXErrWrapRaised),
              "Gallery Wrap thickness must be at least 64 pixels. This value will be used instead.");
    EXPECT_EQ(
        MXStrings::messageForCode(kVXErrWrapLowered),
        "The maximum thickness amount has been exceeded. The largest available size will be used instead.");
}

TEST_F(GXModelTest, LengthConversionsInTheTilingUnits) {
    ModelUnderTest m; // 300 ppi
    // 2 inches in each tiling unit, percent of 1200 pixels.
    const double value[4] = {600, 50, 2, 5.08};
    // The loop index is itself the unit code, so the order of `value` has to follow the numbering
    // of the units: pixels, percent, inches, centimetres.
    for (int32_t unit = 0; unit < 4; ++unit) {
        EXPECT_NEAR(m->fromInches(2, unit, 1200), value[unit], 1e-9) << unit;
        EXPECT_NEAR(m->toInches(value[unit], unit, 1200), 2, 1e-9) << unit;
    }
    // An unknown unit is handled differently in each direction: fromInches gives 0, toInches
    // returns the number unchanged.
    EXPECT_EQ(m->fromInches(2, 7, 1200), 0);
    EXPECT_EQ(m->toInches(5, 7, 1200), 5);
    EXPECT_NEAR(m->fromInches(2, kGXTileUnitPercent, 0), 60000, 1e-9); // a reference of 0 is taken as 1
    const int32_t units[3] = {kGXTileUnitPixels, kGXTileUnitInches, kGXTileUnitCentimeters};
    const double lengths[3] = {600, 2, 5.08};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(m->convertLength(lengths[i], units[i], units[j]), lengths[j], 1e-9);
    // convertLength takes no reference length, so percent has no meaning for it and gives 0 in
    // either direction.
    EXPECT_EQ(m->convertLength(5, kGXTileUnitPercent, kGXTileUnitPixels), 0);
    EXPECT_EQ(m->convertLength(5, kGXTileUnitPixels, kGXTileUnitPercent), 0);
}

TEST_F(GXModelTest, TileLengthsKeepTheirFiguresToTheBit) {
    // What convertLength has always given at 300 ppi, pinned exactly: one
    // length from each tiling unit into pixels, inches and centimetres (by
    // way of pixels, even into its own unit).
    ModelUnderTest m;
    const int32_t to[3] = {kGXTileUnitPixels, kGXTileUnitInches, kGXTileUnitCentimeters};
    struct FromUnit {
        int32_t from;
        double value;
        double pinned[3];
    };
    // Hexadecimal literals state the doubles exactly. Rearranging the arithmetic, for example
    // converting inches to centimetres directly instead of through pixels, can change the last bit
    // and fail here although the tolerance test above still passes.
    const FromUnit rows[] = {
        {kGXTileUnitPixels, 50.8, {0x1.9666666666666p+5, 0x1.5acb6f46508ep-3, 0x1.b86de1cc7fe77p-2}},
        {kGXTileUnitInches, 1234.5678, {0x1.69b095c28f5c3p+18, 0x1.34a456d5cfaadp+10, 0x1.87f9abb8800ecp+11}},
        {kGXTileUnitCentimeters, 77.7, {0x1.1ec952a54a953p+13, 0x1.e972e5cb972e6p+4, 0x1.36ccccccccccep+6}},
    };
    for (const FromUnit& r : rows)
        for (int t = 0; t < 3; ++t)
            EXPECT_TRUE(samebits::same(m->convertLength(r.value, r.from, to[t]), r.pinned[t]))
                << r.value << " from " << r.from << " to " << to[t];
}

TEST_F(GXModelTest, OrientationAndAspect) {
    // A quarter turn lies between the group 1, 3 and the group 6, 8, in either order. Pairs within
    // a group, and the pairs here with a code from neither group (0 or 2), give false.
    struct Row {
        int32_t a, b;
        bool quarter;
    } rows[] = {{1, 6, true},  {3, 8, true},  {6, 1, true},  {8, 3, true}, {1, 3, false},
                {6, 8, false}, {1, 1, false}, {2, 6, false}, {0, 0, false}};
    for (const auto& r : rows)
        EXPECT_EQ(GXModel::isQuarterTurn(r.a, r.b), r.quarter) << r.a << "," << r.b;

    ModelUnderTest m;                            // source 3000 x 2000
    // The ratio is turned to match the landscape source, then the largest fitting rectangle is
    // centred: the height of 2000 gives a width of 2000 x 5 / 4 = 2500, and half of the remaining
    // 500 is x.
    GXAspectRect r = m->centredAspectRect(4, 5); // turned to 5 : 4
    EXPECT_FLOAT_EQ(r.width, 2500);
    EXPECT_FLOAT_EQ(r.height, 2000);
    EXPECT_FLOAT_EQ(r.x, 250);
    EXPECT_FLOAT_EQ(r.y, 0);
    r = m->centredAspectRect(2, 1);
    EXPECT_FLOAT_EQ(r.width, 3000);
    EXPECT_FLOAT_EQ(r.height, 1500);
    EXPECT_FLOAT_EQ(r.y, 250);
    EXPECT_FLOAT_EQ(r.scaleX, 1);
    // A zero side in the ratio gives an empty rectangle instead of a division by zero.
    r = m->centredAspectRect(0, 1);
    EXPECT_FLOAT_EQ(r.width, 0);
    EXPECT_FLOAT_EQ(r.height, 0);
}

TEST_F(GXModelTest, ResetsAndPreferences) {
    ModelUnderTest m;
    m->setTilingEnabled(true);
    m->setTilingUseCount(true);
    ASSERT_EQ(m->setTileColumns(7), kVXNoErr);
    m->tilingFileName = "tile";
    m->defaultTilingFolder = "/default";
    // The folder returns to defaultTilingFolder, not to the one set when the model was built, and
    // the file name is emptied.
    m->resetTiling();
    EXPECT_TRUE(m->tilingEnabled()); // the switch stays
    EXPECT_FALSE(m->tilingUseCount());
    EXPECT_EQ(m->tileColumns(), 3);
    EXPECT_EQ(m->tilingFolder, "/default");
    EXPECT_TRUE(m->tilingFileName.isEmpty());

    ASSERT_EQ(m->setGalleryWrapThickness(100, kGXTileUnitPixels), kVXNoErr);
    m.ds->setGalleryWrapOverlayRed(0.5f);
    m->resetGalleryWrap();
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), 600, 1e-9); // min(2000, max(64, 2 x 300))
    EXPECT_EQ(m.ds->overlayRed(), 0);

    m.ds->bias = 6;
    m.ds->setGalleryWrapPreview(true);
    ASSERT_EQ(m->setTargetWidth(50, kMXUnitPercent), kVXNoErr);
    // Goes further than resetTiling: the tiling switch is turned off too, in the model as well as
    // in the data source.
    m->resetAll();
    EXPECT_EQ(m->scaleX(), 1);
    EXPECT_EQ(m.ds->bias, 3);
    EXPECT_FALSE(m->tilingEnabled());
    EXPECT_FALSE(m.ds->tilingEnabled());
    EXPECT_FALSE(m.ds->galleryWrapPreview());

    // Preferences: out-of-range values are clamped, unknown navigator modes are 4.
    QSettings* s = MXPrefs::settings();
    s->setValue("NavigatorModePref", 7);
    s->setValue("BiasYPref", 9);
    s->setValue("ThresholdPref", 1);
    s->setValue("GrainStrengthPref", 150);
    s->setValue("TilingFileName", "stored");
    ASSERT_EQ(m->loadPrefs(), kVXNoErr);
    EXPECT_EQ(m->navigatorMode, 4);
    EXPECT_EQ(m.ds->bias, 6);
    EXPECT_EQ(m.ds->threshold, 10);
    EXPECT_EQ(m.ds->grainStrength, 100);
    EXPECT_EQ(m->tilingFileName, "stored");
    m.ds->smoothness = 40;
    m->tilingFileType = 3;
    // Saving gathers values from both objects, smoothness from the data source and the file type
    // from the model, into the same settings.
    ASSERT_EQ(m->savePrefs(), kVXNoErr);
    EXPECT_EQ(s->value("Smoothness").toInt(), 40);
    EXPECT_EQ(s->value("TilingFileType").toInt(), 3);
}

TEST_F(GXModelTest, RunSettingsAreClamped) {
    ModelUnderTest m;
    MXResizeParams p;
    p.enabled = true;
    p.sizeMode = kMXSizeModePercent;
    p.widthScale = p.heightScale = 1.0f;
    p.grainEnabled = true;
    p.grainStrength = 150;
    p.bias = 0;
    p.threshold = 500;
    p.galleryWrapEnabled = true;
    p.galleryWrapThickness = 10;
    p.galleryWrapMethod = 2;
    p.overlayOpacity = 3;
    p.tilingFolder = CFSTR("/run/folder");
    // Values out of range are brought to the nearest limit and the call still succeeds, even for
    // the thickness, where setGalleryWrapThickness itself would return kVXErrWrapRaised.
    ASSERT_EQ(m->applyRunSettings(p), kVXNoErr);
    EXPECT_EQ(m.ds->grainStrength, 100);
    EXPECT_EQ(m.ds->bias, 1);
    EXPECT_EQ(m.ds->threshold, 100);
    EXPECT_TRUE(m.ds->galleryWrapPreview());
    EXPECT_NEAR(m->galleryWrapThickness(kGXTileUnitPixels), 64, 1e-9);
    EXPECT_EQ(m.ds->galleryWrapMethod(), 2);
    EXPECT_EQ(m.ds->overlayOpacity(), 1.0f);
    EXPECT_EQ(m->tilingFolder, "/run/folder");
    // The run's folder also becomes the default, so a later resetTiling keeps it.
    EXPECT_EQ(m->defaultTilingFolder, "/run/folder");
    // Grain off takes the stored strength.
    MXPrefs::settings()->setValue("GrainStrengthPref", 20);
    p.grainEnabled = false;
    // `p` still carries a strength of 150; with grain off it is ignored, so 20 shows that the
    // value came from the preferences.
    ASSERT_EQ(m->applyRunSettings(p), kVXNoErr);
    EXPECT_EQ(m.ds->grainStrength, 20);
}
