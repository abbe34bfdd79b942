/*
 * Pins down how the image size model relates pixels, printed size, scale and resolution, and which
 * preferences it stores. A test usually builds a ModelUnderTest, by default 3000 x 2000 pixels at
 * 300 per inch, changes it through its setters and reads the result back through the getters.
 * Scales are measured against the model's reference, so one change shows up in scale, pixel count
 * and byte size together. The models share one settings store: setters such as setConstrain write
 * to it and new models load from it, so the order of construction and of clearPrefs calls matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "MXStrings.h"
#include "moirex_test_util.h"
#include "same_bits.h"

using namespace moirextest;

namespace {

// Gives each test the same start: English as the default language and no stored preferences.
class ModelTest : public ::testing::Test {
protected:
    // Both steps guard against leftovers. The language decides the default units, and a test here
    // switches it to German; preferences written by one model would be loaded by the next.
    void SetUp() override {
        VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
        clearPrefs();
    }
};

// Reads a preference as an integer, with -99 standing for a key that was never written. No value
// stored by these tests is -99, so a missing key can be told from a stored 0.
int32_t storedInt(const char* key) {
    return MXPrefs::settings()->value(key, -99).toInt();
}

} // namespace

TEST_F(ModelTest, NewModelDefaults) {
    ModelUnderTest m;
    EXPECT_EQ(m->version(), 19.0);
    EXPECT_EQ(m->units(), kMXUnitInches);
    EXPECT_EQ(m->docResUnits(), kMXResPerInch);
    EXPECT_TRUE(m->constrain());
    EXPECT_EQ(m->scaleX(), 1);
    EXPECT_EQ(m->targetPixelWidth(), 3000u);
    EXPECT_EQ(m->targetPixelHeight(), 2000u);
    // Four bytes are counted per pixel, so the default model takes 24,000,000 bytes. The factor is
    // a double, which keeps the product out of integer range limits.
    EXPECT_EQ(m->imageSizeBytes(), 3000.0 * 2000 * 4);
    EXPECT_EQ(m->initialWidth(), 3000);
    EXPECT_FALSE(m->firstSetup());
    // Must stop the test on failure, because the next check dereferences the reference.
    ASSERT_NE(m->reference(), nullptr);
    EXPECT_EQ(m->reference()->scene().width, 3000);

    // German users start in centimetres and pixels per centimetre.
    VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeDE);
    // Models load preferences when they are set up, so the store is emptied again to let the
    // German model fall back on the defaults of its language.
    clearPrefs();
    ModelUnderTest german;
    EXPECT_EQ(german->units(), kMXUnitCentimeters);
    EXPECT_EQ(german->docResUnits(), kMXResPerCentimeter);
    EXPECT_EQ(german->tilingSizeUnits, kGXTileUnitCentimeters);
    VXLocaleSetDefaultLanguageCode(kVXLocaleLanguageCodeEN);
}

TEST_F(ModelTest, TargetSizeInEveryUnit) {
    ModelUnderTest m; // 3000 x 2000 pixels at 300 ppi: 10 x 6.667 inches
    // The expected sizes are 3000 / 300 = 10 inches wide and 2000 / 300 = 6.667 inches high, then
    // times 2.54 or 25.4. In percent both sides are 100, since each is measured against its own
    // reference side.
    struct Row {
        int32_t unit;
        double width, height;
    } rows[] = {
        {kMXUnitPixels, 3000, 2000},
        {kMXUnitInches, 10, 2000.0 / 300},
        {kMXUnitCentimeters, 25.4, 2000 * 2.54 / 300},
        {kMXUnitMillimeters, 254, 2000 * 25.4 / 300},
        {kMXUnitPercent, 100, 100},
    };
    for (const auto& r : rows) {
        EXPECT_NEAR(m->targetWidth(r.unit), r.width, 1e-9) << r.unit;
        EXPECT_NEAR(m->targetHeight(r.unit), r.height, 1e-9) << r.unit;
    }
    // A code that is no unit yields a size of 0 rather than an error.
    EXPECT_EQ(m->targetWidth(9), 0);
    EXPECT_EQ(m->resolution(kMXResPerCentimeter), 300 / 2.54);
}

TEST_F(ModelTest, SetTargetWidthAndHeightInEveryUnit) {
    // Each row asks for twice the size (6000 x 4000 pixels) in one unit.
    struct Row {
        int32_t unit;
        double width, height;
    } rows[] = {
        {kMXUnitPixels, 6000, 4000},
        {kMXUnitInches, 20, 4000.0 / 300},
        {kMXUnitCentimeters, 50.8, 4000 * 2.54 / 300},
        {kMXUnitMillimeters, 508, 4000 * 25.4 / 300},
        {kMXUnitPercent, 200, 200},
    };
    // Each unit gets three new models, so no scale carries over from one way of setting the size
    // to the next.
    for (const auto& r : rows) {
        clearPrefs(); // the free model below stores "ConstrainPref" false
        ModelUnderTest w;
        ASSERT_EQ(w->setTargetWidth(r.width, r.unit), kVXNoErr) << r.unit;
        EXPECT_DOUBLE_EQ(w->scaleX(), 2.0) << r.unit;
        // Only the width was set. The height followed because a new model starts with its
        // proportions constrained.
        EXPECT_DOUBLE_EQ(w->scaleY(), 2.0) << r.unit; // proportions kept
        EXPECT_EQ(w->targetPixelWidth(), 6000u);
        EXPECT_EQ(w->imageSizeBytes(), 6000.0 * 4000 * 4);

        // Built before the free model stores its preference; created after it, this one would
        // start unconstrained and its width would stay put.
        ModelUnderTest h;
        ASSERT_EQ(h->setTargetHeight(r.height, r.unit), kVXNoErr) << r.unit;
        EXPECT_DOUBLE_EQ(h->scaleY(), 2.0) << r.unit;
        EXPECT_DOUBLE_EQ(h->scaleX(), 2.0) << r.unit;

        // With proportions free only the side set changes.
        ModelUnderTest free;
        // Takes effect on this model and is also written to the settings at once, which is why the
        // loop clears them at its top.
        free->setConstrain(false);
        ASSERT_EQ(free->setTargetWidth(r.width, r.unit), kVXNoErr);
        EXPECT_DOUBLE_EQ(free->scaleX(), 2.0);
        EXPECT_DOUBLE_EQ(free->scaleY(), 1.0);
        // The byte size follows the two sides separately: 6000 x 2000 x 4 = 48,000,000, half of
        // what the constrained model reports.
        EXPECT_EQ(free->imageSizeBytes(), 6000.0 * 2000 * 4);
    }
}

TEST_F(ModelTest, SizeLimitsAreRefusedWith4065AndChangeNothing) {
    // A 100 x 100 photo with a largest side of 1000 pixels.
    struct Row {
        // Both limits are inclusive: 4 and 1000 pixels pass, 3 and 1001 do not. NaN has a row of
        // its own because it compares false against either limit, so a plain range test could let
        // it through.
        double pixels;
        VXResult result;
    } rows[] = {{3, kVXErrSizeRefused},
                {4, kVXNoErr},
                {1000, kVXNoErr},
                {1001, kVXErrSizeRefused},
                {-50, kVXErrSizeRefused},
                {std::nan(""), kVXErrSizeRefused},
                {INFINITY, kVXErrSizeRefused}};
    for (const auto& r : rows) {
        // Width and height are checked through their own setters, each on a new model, so a size
        // accepted in one pass cannot affect the next.
        for (bool height : {false, true}) {
            ModelUnderTest m(100, 100, 300, 1000);
            // Kept to show that a refusal leaves the scene exactly as it was, including the side
            // that was not asked for.
            MXScene before = m->scene();
            VXResult err = height ? m->setTargetHeight(r.pixels, kMXUnitPixels)
                                  : m->setTargetWidth(r.pixels, kMXUnitPixels);
            EXPECT_EQ(err, r.result) << r.pixels << " height " << height;
            if (err != kVXNoErr) {
                EXPECT_EQ(m->scene(), before);
                EXPECT_EQ(MXStrings::messageForCode(err), "The maximum scaling amount has been exceeded.");
            } else {
                // The cast is reached only for accepted rows. Converting NaN, infinity or a
                // negative value to an unsigned integer would be undefined.
                EXPECT_EQ(height ? m->targetPixelHeight() : m->targetPixelWidth(),
                          static_cast<uint32_t>(r.pixels));
            }
        }
    }
    // The other side counts too: a width that makes the constrained height
    // too small is refused.
    ModelUnderTest wide(1000, 100, 300, 100000);
    // The sides are 10 to 1, so the height is a tenth of the width. The limit applies to the
    // rounded pixel count, which is why 3.5 passes although it is below 4.
    EXPECT_EQ(wide->setTargetWidth(34, kMXUnitPixels), kVXErrSizeRefused); // height 3.4 rounds to 3
    EXPECT_EQ(wide->setTargetWidth(35, kMXUnitPixels), kVXNoErr);          // height 3.5 rounds to 4
    // An unknown unit is a scale of 0, refused.
    EXPECT_EQ(wide->setTargetWidth(10, 9), kVXErrSizeRefused);
}

TEST_F(ModelTest, ReenteringTheShownValueDoesNotDrift) {
    for (int32_t unit : {kMXUnitInches, kMXUnitCentimeters, kMXUnitMillimeters}) {
        ModelUnderTest m;
        // 333 percent is a scale of 3.33, too far from a whole number for snapping to hide a
        // drift.
        ASSERT_EQ(m->setTargetWidth(333, kMXUnitPercent), kVXNoErr);
        double shown = m->targetWidth(unit);
        double scale = m->scaleX();
        // An entry this close to the shown value counts as the same value. Taken literally, 33.309
        // inches instead of 33.3 would move the scale from 3.33 to 3.3309.
        EXPECT_EQ(m->setTargetWidth(shown + 0.009, unit), kVXNoErr);
        EXPECT_EQ(m->scaleX(), scale) << unit;
        // The height is read back and entered again in the same way, this time slightly below the
        // shown value, so the tolerance is tested on both sides.
        EXPECT_EQ(m->setTargetHeight(m->targetHeight(unit) - 0.009, unit), kVXNoErr);
        EXPECT_EQ(m->scaleY(), scale) << unit;
        // A real change is taken.
        EXPECT_EQ(m->setTargetWidth(shown + 0.5, unit), kVXNoErr);
        // Half a millimetre is the smallest change tried: on a 254 mm reference it moves the scale
        // by about 0.002, and that must still be taken.
        EXPECT_NE(m->scaleX(), scale) << unit;
    }
}

TEST_F(ModelTest, ScalesSnapToWholeNumbers) {
    // The two setters have different tolerances, so 2.004 is kept as a width but becomes 2 as a
    // height. 2.0009 and 2.006 lie just inside the width's tolerance and just outside the
    // height's.
    struct Row {
        bool height;
        double scale;
        double stored;
    } rows[] = {
        {false, 2.0009, 2.0},  // width snaps within 0.001
        {false, 2.004, 2.004}, // ... not within 0.005
        {true, 2.004, 2.0},    // height snaps within 0.005
        {true, 2.006, 2.006},
    };
    for (const auto& r : rows) {
        ModelUnderTest m;
        // With proportions free, the scale read back comes from the setter under test and not from
        // the other side being carried along.
        m->setConstrain(false);
        VXResult err = r.height ? m->setTargetHeight(r.scale * 100, kMXUnitPercent)
                                : m->setTargetWidth(r.scale * 100, kMXUnitPercent);
        ASSERT_EQ(err, kVXNoErr);
        EXPECT_DOUBLE_EQ(r.height ? m->scaleY() : m->scaleX(), r.stored) << r.scale;
    }
}

TEST_F(ModelTest, ResolutionKeepsThePrintedSizeWithinItsLimits) {
    // The accepted range is 1 to 4000 per inch, ends included. Refused rows expect 300, the value
    // the model started with. A unit code that is neither per inch nor per centimetre has its own
    // error, distinct from a value out of range.
    struct Row {
        double value;
        int32_t unit;
        VXResult result;
        double perInch;
    } rows[] = {
        {4000, kMXResPerInch, kVXNoErr, 4000},
        {1, kMXResPerInch, kVXNoErr, 1},
        {4000.5, kMXResPerInch, kVXErrSizeRefused, 300},
        {0.5, kMXResPerInch, kVXErrSizeRefused, 300},
        {118.11, kMXResPerCentimeter, kVXNoErr, 300}, // 299.9994 snaps to 300
        {600, kMXResPerInch, kVXNoErr, 600},
        {300, 2, kVXErrBadUnit, 300},
        {std::nan(""), kMXResPerInch, kVXErrSizeRefused, 300},
    };
    for (const auto& r : rows) {
        ModelUnderTest m;
        double inches = m->targetWidth(kMXUnitInches);
        EXPECT_EQ(m->setResolution(r.value, r.unit), r.result) << r.value;
        // Compared exactly on purpose: 118.11 x 2.54 is 299.9994, and only the snap makes it equal
        // to 300.
        EXPECT_EQ(m->resolution(kMXResPerInch), r.perInch) << r.value;
        EXPECT_NEAR(m->targetWidth(kMXUnitInches), inches, 1e-9); // the print size stays
        // Since the printed size is held, the pixels and therefore the scale move with the
        // resolution: 600 per inch gives 600 / 300 = 2.
        EXPECT_NEAR(m->scaleX(), r.perInch / 300, 1e-12);
    }
    // The pixel count follows the resolution, so the size limit applies.
    ModelUnderTest small(1000, 1000, 300, 2000);
    // 1000 pixels x 601 / 300 is about 2003, over the limit of 2000; 600 gives exactly 2000, which
    // is still allowed.
    EXPECT_EQ(small->setResolution(601, kMXResPerInch), kVXErrSizeRefused);
    EXPECT_EQ(small->setResolution(600, kMXResPerInch), kVXNoErr);
}

TEST_F(ModelTest, FallbackResolutionKeepsBothScalesWithin400Percent) {
    // The new resolution is the old one times 4 over the larger scale. For 2 and 8 that is 300 x 4
    // / 8 = 150, which halves both scales to 1 and 4. Tiny scales would push the resolution up, so
    // it stops at 4000.
    struct Row {
        double sx, sy;
        double resolution;
    } rows[] = {
        {8, 8, 150}, // 300 x 4/8
        {2, 8, 150}, // the larger scale decides
        {8, 2, 150},
        {0.01, 0.01, 4000}, // 120000 is clamped to 4000
    };
    for (const auto& r : rows) {
        ModelUnderTest m;
        // Needed for the rows with unequal scales; under the constraint, setting the height would
        // overwrite the width just set.
        m->setConstrain(false);
        ASSERT_EQ(m->setTargetWidth(r.sx * 100, kMXUnitPercent), kVXNoErr);
        ASSERT_EQ(m->setTargetHeight(r.sy * 100, kMXUnitPercent), kVXNoErr);
        EXPECT_EQ(m->fallbackResolution(), kVXNoErr);
        EXPECT_DOUBLE_EQ(m->resolution(kMXResPerInch), r.resolution) << r.sx << "," << r.sy;
        // The small allowance covers rounding, as the scale is reached through a division.
        EXPECT_LE(m->scaleX(), 4.0 + 1e-12);
        EXPECT_LE(m->scaleY(), 4.0 + 1e-12);
    }
    // The width and height fallbacks are 400 %.
    ModelUnderTest m;
    // The model is at 100 percent here, so this fallback moves the width up to 400 percent; it is
    // not merely an upper limit.
    m->fallbackTargetWidth();
    EXPECT_EQ(m->scaleX(), 4.0);
}

TEST_F(ModelTest, UnitConversionsBetweenAllFiveUnits) {
    // One length in every unit at 300 ppi, percent of 3000 pixels.
    const double value[5] = {600, 2, 5.08, 50.8, 20};
    // The index into the array is the unit code itself, so the values must stay in the order
    // pixels, inches, centimetres, millimetres, percent. At 300 per inch, 600 pixels are 2 inches
    // and 20 percent of 3000.
    for (int32_t from = 0; from < 5; ++from)
        for (int32_t to = 0; to < 5; ++to)
            EXPECT_NEAR(MXModel::convertUnits(value[from], from, to, 300, 3000), value[to], 1e-9)
                << from << " -> " << to;
    // An unknown unit on either side gives -1, unlike targetWidth, which gives 0.
    EXPECT_EQ(MXModel::convertUnits(5, 7, 0, 300, 3000), -1);
    EXPECT_EQ(MXModel::convertUnits(5, 0, 7, 300, 3000), -1);
    // A percent reference of 0 passes the value unchanged, either way.
    EXPECT_EQ(MXModel::convertUnits(42, kMXUnitPercent, kMXUnitPixels, 300, 0), 42);
    EXPECT_EQ(MXModel::convertUnits(42, kMXUnitPixels, kMXUnitPercent, 300, 0), 42);
    // A density of 0 (a PNG without resolution) is taken as 72 ppi instead
    // of dividing by zero.
    EXPECT_EQ(MXModel::convertUnits(1, kMXUnitInches, kMXUnitPixels, 0, 0), 72);
    // A negative density is replaced by 72 as well: 144 / 72 = 2 inches.
    EXPECT_EQ(MXModel::convertUnits(144, kMXUnitPixels, kMXUnitInches, -3, 0), 2);
    // These density codes are not the resolution unit codes and must not be mixed up with them:
    // setResolution refuses 2 as a unit.
    EXPECT_EQ(MXModel::densityUnitFor(kMXResPerInch), 1);
    EXPECT_EQ(MXModel::densityUnitFor(kMXResPerCentimeter), 2);
}

TEST_F(ModelTest, UnitConversionsKeepTheirFiguresToTheBit) {
    // What convertUnits has always given, pinned exactly: settings files
    // and the size fields hold these figures. Units 0-4 are pixels, inches,
    // centimetres, millimetres and percent; resolutions of 0, below 0 or
    // not a number count as 72 per inch.
    struct Row {
        double value;
        int32_t from, to;
        double resolution, percentReference;
        // Written in hexadecimal because such a literal names one exact double, with no decimal
        // rounding in between.
        double pinned;
    };
    // The first 25 rows cover each pair of units at one resolution. Even centimetres to
    // millimetres depends on the resolution in the last bit: 7.77 ends in cd at 71.3 and 240.5 but
    // in cc where NaN is taken as 72. A shortcut that just multiplies by 10 could therefore change
    // a pinned figure.
    const Row rows[] = {
        {1234.5678, 0, 0, 71.3, 1777.7, 0x1.34a456d5cfaadp+10},
        {1234.5678, 0, 1, 71.3, 1777.7, 0x1.150ab78116524p+4},
        {1234.5678, 0, 2, 71.3, 1777.7, 0x1.5fd7d9b0bda0dp+5},
        {1234.5678, 0, 3, 71.3, 1777.7, 0x1.b7cdd01ced08fp+8},
        {1234.5678, 0, 4, 71.3, 1777.7, 0x1.15ca376e4fcbfp+6},
        {3.3, 1, 0, 71.3, 1777.7, 0x1.d6947ae147ae1p+7},
        {3.3, 1, 1, 71.3, 1777.7, 0x1.a666666666666p+1},
        {3.3, 1, 2, 71.3, 1777.7, 0x1.0c395810624ddp+3},
        {3.3, 1, 3, 71.3, 1777.7, 0x1.4f47ae147ae14p+6},
        {3.3, 1, 4, 71.3, 1777.7, 0x1.a78a602adb34dp+3},
        {7.77, 2, 0, 71.3, 1777.7, 0x1.b438a47c2b8a4p+7},
        {7.77, 2, 1, 71.3, 1777.7, 0x1.878f1e3c78f1ep+1},
        {7.77, 2, 2, 71.3, 1777.7, 0x1.f147ae147ae14p+2},
        {7.77, 2, 3, 71.3, 1777.7, 0x1.36ccccccccccdp+6},
        {7.77, 2, 4, 71.3, 1777.7, 0x1.889dc68bc816p+3},
        {77.7, 3, 0, 71.3, 1777.7, 0x1.b438a47c2b8a5p+7},
        {77.7, 3, 1, 71.3, 1777.7, 0x1.878f1e3c78f1fp+1},
        {77.7, 3, 2, 71.3, 1777.7, 0x1.f147ae147ae16p+2},
        {77.7, 3, 3, 71.3, 1777.7, 0x1.36ccccccccccdp+6},
        {77.7, 3, 4, 71.3, 1777.7, 0x1.889dc68bc8161p+3},
        {33.3, 4, 0, 71.3, 1777.7, 0x1.27fcaf4f0d844p+9},
        {33.3, 4, 1, 71.3, 1777.7, 0x1.09aec08be55b1p+3},
        {33.3, 4, 2, 71.3, 1777.7, 0x1.516abc36c9ae9p+4},
        {33.3, 4, 3, 71.3, 1777.7, 0x1.a5c56b447c1a3p+7},
        {33.3, 4, 4, 71.3, 1777.7, 0x1.0a66666666666p+5},
        // Lengths at which dividing by 2.54 or 25.4 and multiplying by its
        // inverse part in the last bit.
        {3.3, 2, 0, 240.5, 0, 0x1.3875ebd7af5ecp+8},
        {3.3, 3, 0, 240.5, 0, 0x1.f3efdfbf7efep+4},
        {2999.9, 0, 2, 240.5, 0, 0x1.faed4dd408b3fp+4},
        {2999.9, 0, 3, 240.5, 0, 0x1.3cd450a485708p+8},
        {1.1, 0, 3, 96, 0, 0x1.2a06d3a06d3ap-2},
        {1234.5678, 0, 2, 240.5, 0, 0x1.a13cdafaad90fp+3},
        {7.77, 2, 3, 240.5, 0, 0x1.36ccccccccccdp+6},
        {3.3, 1, 0, 0, 0, 0x1.db33333333333p+7},
        {1234.5678, 0, 2, -3, 0, 0x1.5c6c26dce39b5p+5},
        {7.77, 2, 3, std::numeric_limits<double>::quiet_NaN(), 0, 0x1.36cccccccccccp+6},
        {33.3, 4, 0, 300, 0, 0x1.0a66666666666p+5},
        {1234.5678, 0, 4, 300, 0, 0x1.34a456d5cfaadp+10},
        {7.77, 2, 4, 300, 0, 0x1.f147ae147ae14p+2},
    };
    // The loop variable has to be a reference: the failure message works out the row number from
    // its address within the array, which a copy would not give.
    for (const Row& r : rows)
        EXPECT_TRUE(samebits::same(
            MXModel::convertUnits(r.value, r.from, r.to, r.resolution, r.percentReference), r.pinned))
            << "pin " << (&r - rows) << ": " << r.value << " from " << r.from << " to " << r.to << " at "
            << r.resolution;
}

TEST_F(ModelTest, DocumentWithoutDensityIsTakenAt72PerInch) {
    // At 72 per inch, 720 pixels are 10 inches, and asking for 20 inches gives 1440 pixels.
    for (double density : {0.0, -1.0, std::nan("")}) {
        ModelUnderTest m(720, 360, density);
        EXPECT_EQ(m->resolution(kMXResPerInch), 72);
        EXPECT_DOUBLE_EQ(m->targetWidth(kMXUnitInches), 10);
        EXPECT_EQ(m->setTargetWidth(20, kMXUnitInches), kVXNoErr);
        EXPECT_EQ(m->targetPixelWidth(), 1440u);
        // Tile sizes are checked too, because a density of 0 used as a divisor would surface there
        // as infinity or NaN.
        EXPECT_TRUE(std::isfinite(m->tileWidth(kGXTileUnitPixels)));
    }
}

TEST_F(ModelTest, ConstrainTakesTheReferenceAspect) {
    ModelUnderTest m; // reference 3000 x 2000
    m->setConstrain(false);
    EXPECT_EQ(storedInt("ConstrainPref"), 0);
    // Set to 2:1 while the reference is 3:2, so the two aspects can be told apart. Turning the
    // constraint on keeps the width and derives the height: 1000 x 2000 / 3000 = 666.67.
    m->setScene(MXScene(1, 1, 0, 0, 1000, 500));
    m->setConstrain(true);
    EXPECT_EQ(m->scene().width, 1000);
    EXPECT_NEAR(m->scene().height, 666.6666667, 1e-6);
    EXPECT_TRUE(MXPrefs::settings()->value("ConstrainPref").toBool());
    // Turning it off changes no size.
    m->setConstrain(false);
    EXPECT_NEAR(m->scene().height, 666.6666667, 1e-6);
}

TEST_F(ModelTest, UnitsOfOlderSettingsAreMapped) {
    // Version 8 numbers the units differently from 9 and 19: there 1 is percent and 2 to 4 are
    // inches, centimetres and millimetres, while 0 and the unknown 7 become pixels. From version 9
    // on, the rows expect the code to be the unit itself.
    struct Row {
        int32_t code;
        double version;
        int32_t units;
    } rows[] = {{1, 8, kMXUnitPercent},     {2, 8, kMXUnitInches},   {3, 8, kMXUnitCentimeters},
                {4, 8, kMXUnitMillimeters}, {0, 8, kMXUnitPixels},   {7, 8, kMXUnitPixels},
                {1, 19, kMXUnitInches},     {4, 19, kMXUnitPercent}, {2, 9, kMXUnitCentimeters}};
    for (const auto& r : rows) {
        ModelUnderTest m;
        m->setUnits(r.code, r.version);
        EXPECT_EQ(m->units(), r.units) << r.code << "@" << r.version;
        // The preference receives the code as it was passed in, not the unit it was mapped to, so
        // it only makes sense together with its version.
        EXPECT_EQ(storedInt("UnitsPref"), r.code);
    }
    // A code that is no unit is refused and nothing is written.
    clearPrefs();
    ModelUnderTest m;
    m->setUnits(9, 19);
    EXPECT_EQ(m->units(), kMXUnitInches);
    // Still the fallback of storedInt, so the key was never written.
    EXPECT_EQ(storedInt("UnitsPref"), -99);
}

namespace {

// Builds a preset holding a width, a height and a nested units dictionary with the unit's name.
// The caller owns the result and wraps it in a CFRef. A null name leaves the key out.
CFMutableDictionaryRef sizePreset(double w, double h, const char* unit, const char* name) {
    CFMutableDictionaryRef d = newDict();
    MXDictAddDouble(d, CFSTR("width"), w);
    MXDictAddDouble(d, CFSTR("height"), h);
    CFRef<CFMutableDictionaryRef> units(newDict());
    MXDictAddString(units, CFSTR("name"), unit);
    CFDictionaryAddValue(d, CFSTR("units"), units);
    if (name) MXDictAddString(d, CFSTR("name"), name);
    return d;
}

} // namespace

TEST_F(ModelTest, SizePresets) {
    {
        // A portrait preset on a landscape photo is used turned.
        ModelUnderTest m;
        CFRef<CFMutableDictionaryRef> p(sizePreset(8, 10, "inches", "8x10"));
        // Switched off first, so the later check shows that applying the preset turned it on.
        m->setConstrain(false);
        // The preset's 8 x 10 inches are used as 10 x 8, which at 300 per inch is 3000 x 2400
        // pixels.
        ASSERT_EQ(m->applySizePreset(p, true), kVXNoErr);
        EXPECT_EQ(m->targetPixelWidth(), 3000u);
        EXPECT_EQ(m->targetPixelHeight(), 2400u);
        EXPECT_TRUE(m->constrain()); // on again after success
        // The exchange is recorded in the dictionary the model holds, which is separate from the
        // one passed in.
        EXPECT_TRUE(MXDictGetBool(m->sizePreset(), CFSTR("exchangeWH"), false));
        EXPECT_FALSE(MXDictGetBool(p, CFSTR("exchangeWH"), false)); // the caller's preset is untouched
        EXPECT_EQ(m->sizePresetName(), "8x10");
        // Null clears the preset and its name.
        EXPECT_EQ(m->applySizePreset(nullptr, false), kVXNoErr);
        EXPECT_EQ(m->sizePreset(), nullptr);
        EXPECT_TRUE(m->sizePresetName().isEmpty());
    }
    clearPrefs();
    {
        // Units by name; an unknown one is malformed.
        const struct {
            const char* unit;
            double w, h;
            uint32_t pw, ph;
            // With false as the second argument no turning takes place, so 127 x 254 mm stays
            // upright at 1500 x 3000. The two sides are set separately and need not keep the
            // photo's 3:2 shape. The unknown unit leaves the original 3000 x 2000.
            VXResult result;
        } rows[] = {{"pixels", 1500, 1000, 1500, 1000, kVXNoErr},
                    {"cm", 25.4, 12.7, 3000, 1500, kVXNoErr},
                    {"mm", 127, 254, 1500, 3000, kVXNoErr},
                    {"percent", 50, 25, 1500, 500, kVXNoErr},
                    {"points", 1, 1, 3000, 2000, kVXErrBadArgument}};
        for (const auto& r : rows) {
            ModelUnderTest m;
            CFRef<CFMutableDictionaryRef> p(sizePreset(r.w, r.h, r.unit, nullptr));
            EXPECT_EQ(m->applySizePreset(p, false), r.result) << r.unit;
            EXPECT_EQ(m->targetPixelWidth(), r.pw) << r.unit;
            EXPECT_EQ(m->targetPixelHeight(), r.ph) << r.unit;
        }
    }
    {
        // A preset whose height is refused leaves nothing applied: the width
        // that was already taken goes back, and so does the constraint.
        ModelUnderTest m;
        CFRef<CFMutableDictionaryRef> p(sizePreset(5, 2000, "inches", "huge"));
        MXScene before = m->scene();
        double bytes = m->imageSizeBytes();
        // The width of 5 inches is an acceptable 1500 pixels; the height of 2000 inches would be
        // 600,000 and is refused.
        EXPECT_EQ(m->applySizePreset(p, false), kVXErrSizeRefused);
        EXPECT_EQ(m->scene(), before);
        EXPECT_EQ(m->imageSizeBytes(), bytes);
        EXPECT_TRUE(m->constrain());
        EXPECT_EQ(m->sizePreset(), nullptr);
        // The same through setTargetSize.
        bool exchanged = false;
        EXPECT_EQ(m->setTargetSize(false, kMXUnitPixels, 1500, 900000, &exchanged), kVXErrSizeRefused);
        EXPECT_EQ(m->scene(), before);
    }
    {
        // Missing parts are malformed.
        ModelUnderTest m;
        // This preset has a width but neither a height nor units.
        CFRef<CFMutableDictionaryRef> p(newDict());
        MXDictAddDouble(p, CFSTR("width"), 5);
        EXPECT_EQ(m->applySizePreset(p, false), kVXErrBadArgument);
    }
}

TEST_F(ModelTest, SetTargetSizeFollowsOrientation) {
    ModelUnderTest m;
    bool exchanged = false;
    // The upright 1000 x 1500 is turned to suit the landscape photo, and the last argument tells
    // the caller that this happened.
    EXPECT_EQ(m->setTargetSize(true, kMXUnitPixels, 1000, 1500, &exchanged), kVXNoErr);
    EXPECT_TRUE(exchanged);
    EXPECT_EQ(m->targetPixelWidth(), 1500u);
    EXPECT_EQ(m->targetPixelHeight(), 1000u);
}

TEST_F(ModelTest, PreferencesAndRunSettings) {
    {
        ModelUnderTest m;
        m->setPixelUnits(kMXUnitPercent);
        m->setPriority(4);
        ASSERT_EQ(m->setTargetWidth(150, kMXUnitPercent), kVXNoErr);
        // The preferences checked below are read after this model's scope has ended, so they come
        // from the settings and not from a live model.
        ASSERT_EQ(m->savePrefs(), kVXNoErr);
    }
    QSettings* s = MXPrefs::settings();
    EXPECT_EQ(s->value("Version").toDouble(), 19.0);
    EXPECT_EQ(s->value("WidthMagPref").toDouble(), 1.5);
    // 150 percent makes the photo 4500 x 3000 pixels, or 54,000,000 bytes.
    EXPECT_EQ(s->value("ImageSizePref").toDouble(), 4500.0 * 3000 * 4);
    EXPECT_EQ(s->value("PixelUnitsPref").toInt(), kMXUnitPercent);
    EXPECT_EQ(s->value("PriorityPref").toInt(), 4);
    ModelUnderTest again; // loads the preferences at set-up
    EXPECT_EQ(again->pixelUnits(), kMXUnitPercent);
    EXPECT_EQ(again->priority(), 4);

    struct Row {
        int32_t mode;
        float ws, hs;
        int32_t wp, hp;
        float res;
        double sx, sy, resolution;
        // Expected after applying the record: each size mode selects its own priority, 2 for
        // percent, 3 for pixels and 4 for resolution.
        int32_t priority;
    } rows[] = {
        {kMXSizeModePercent, 1.5f, 1.5f, 0, 0, 0, 1.5, 1.5, 300, 2},
        {kMXSizeModePixels, 0, 0, 1500, 1000, 0, 0.5, 0.5, 300, 3},
        {kMXSizeModeResolution, 0, 0, 0, 0, 600, 2, 2, 600, 4},
    };
    // Fields that do not belong to the row's mode are 0, which shows that each mode works from its
    // own fields alone. In pixel mode, for instance, 1500 of 3000 gives a scale of 0.5 although
    // both scale fields are 0.
    for (const auto& r : rows) {
        ModelUnderTest m;
        MXResizeParams p;
        p.enabled = true;
        p.sizeMode = r.mode;
        p.widthScale = r.ws;
        p.heightScale = r.hs;
        p.widthPixels = r.wp;
        p.heightPixels = r.hp;
        p.resolution = r.res;
        // The qualified name bypasses virtual dispatch, so the version in MXModel runs even if a
        // derived class overrides it.
        EXPECT_EQ(m->MXModel::applyRunSettings(p), kVXNoErr);
        EXPECT_DOUBLE_EQ(m->scaleX(), r.sx) << r.mode;
        EXPECT_DOUBLE_EQ(m->scaleY(), r.sy) << r.mode;
        EXPECT_EQ(m->resolution(kMXResPerInch), r.resolution);
        EXPECT_EQ(m->priority(), r.priority);
    }
    // A run record without a usable resolution keeps the model's.
    ModelUnderTest m;
    MXResizeParams p;
    p.enabled = true;
    p.sizeMode = kMXSizeModeResolution;
    p.resolution = 0;
    // A resolution of 0 is refused here, whereas a document opened with a density of 0 is taken at
    // 72 per inch.
    EXPECT_EQ(m->MXModel::applyRunSettings(p), kVXErrSizeRefused);
    EXPECT_EQ(m->resolution(kMXResPerInch), 300);
}

TEST_F(ModelTest, NamesOfCodes) {
    struct Row {
        int32_t code;
        const char* name;
    };
    // A marker that shows whether a lookup wrote to its output.
    std::string out = "kept";
    for (const Row& r :
         {Row{0, "DU_PIXELS"}, Row{1, "DU_INCHES"}, Row{2, "DU_CM"}, Row{3, "DU_MM"}, Row{4, "DU_PERCENT"}}) {
        ASSERT_TRUE(MXModel::unitName(r.code, out));
        EXPECT_EQ(out, r.name);
    }
    // The scaling preset codes have a gap: 12 and 14 have names, but 13, checked further down, has
    // none.
    for (const Row& r : {Row{0, "SP_NONE"}, Row{12, "SP_B5"}, Row{14, "SP_CUSTOM"}}) {
        ASSERT_TRUE(MXModel::scalingPresetName(r.code, out));
        EXPECT_EQ(out, r.name);
    }
    for (const Row& r : {Row{1, "BRP_FILE_SIZE"}, Row{4, "BRP_RESOLUTION"}}) {
        ASSERT_TRUE(MXModel::priorityName(r.code, out));
        EXPECT_EQ(out, r.name);
    }
    ASSERT_TRUE(MXModel::resolutionUnitName(1, out));
    EXPECT_EQ(out, "RU_PIXELS_PER_CM");
    // Put back because the successful lookups have overwritten it. A failed lookup must return
    // false and leave the string alone.
    out = "kept";
    EXPECT_FALSE(MXModel::scalingPresetName(13, out));
    EXPECT_FALSE(MXModel::priorityName(0, out));
    EXPECT_FALSE(MXModel::unitName(5, out));
    EXPECT_EQ(out, "kept");
}

TEST_F(ModelTest, ReferenceCopies) {
    ModelUnderTest m;
    ASSERT_EQ(m->setTargetWidth(200, kMXUnitPercent), kVXNoErr);
    // Goes back to the reference size, undoing the 200 percent.
    m->revertToReference();
    EXPECT_EQ(m->scaleX(), 1);
    ASSERT_EQ(m->setTargetWidth(50, kMXUnitPercent), kVXNoErr);
    // The model's own current state, 1500 pixels wide at a scale of 0.5, becomes its new
    // reference.
    m->setReferenceFrom(m.model.get());
    EXPECT_EQ(m->reference()->scaleX(), 0.5);
    // Measured against the new reference, 100 % of its width is its width.
    ASSERT_EQ(m->setTargetWidth(1500, kMXUnitPixels), kVXNoErr);
    // The same 1500 pixels were a scale of 0.5 against the old reference of 3000, so changing the
    // reference changes what a scale means.
    EXPECT_DOUBLE_EQ(m->scaleX(), 1.0);
}
