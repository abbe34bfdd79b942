// The develop-settings migration's stack factory on fresh edit stacks: the
// value readers over bad texts, the range map, the metadata helpers, each
// apply step's bundles and values, the crop geometry, and the tone matcher
// solving a reference one stop brighter back to about +1 EV; heal and clone
// spots become healing strokes that heal the rendered photo.

#include <QCoreApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QFile>
#include <cmath>

#include <gtest/gtest.h>

#include "sxlrmigration.h"
#include "sxmigrationstackfactory.h"
#include "vx/core/VXBezierCurve.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/effects/VXEffectsDevelop.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreFilterDevelop.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackHealing.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/framework/VXPreviewBugModel.h"
#include "vx/rawprocessing/ImageMatch.h"

using F = SXMigrationStackFactory;

namespace {

// Fills the crs map and leaves the other maps as constructed. Tests that need a camera, a photo
// size or an orientation from elsewhere set m.exif or m.xmp on the result afterwards.
SXLrMetadata crsOf(const QVariantMap& crs) {
    SXLrMetadata m;
    m.crs = crs;
    return m;
}

// Looks the bundle up by class ID and then checks its type, so the result is null both when the
// stack has no such bundle and when the bundle is of another type. Callers assert on the pointer
// before using it.
template <class T> T* bundleOf(PCStackCtrlr* stack, const char* classID) {
    return dynamic_cast<T*>(stack->findBundle(QString::fromLatin1(classID)));
}

// Gives NAN when the colour-tone bundle or its raw item is missing. NAN compares unequal to every
// number, so a caller's EXPECT_FLOAT_EQ fails with a message and the test does not crash on a null
// pointer.
float rawParam(PCStackCtrlr* stack, const char* key) {
    auto* tone = F::colorToneBundle(stack);
    return tone && tone->rawStackItem() ? tone->rawStackItem()->paramFloat(key) : NAN;
}

// A missing item or a list shorter than the index reads as 0. An expectation of a non-zero value
// therefore also proves that the entry exists, while an expected 0 accepts both a stored zero and
// an absent entry.
float indexed(VXCoreStackItem* item, const char* key, int32_t index) {
    const std::vector<float> v = item ? item->paramFloats(key) : std::vector<float>{};
    return size_t(index) < v.size() ? v[size_t(index)] : 0.0f;
}

// The stack an archive gives back.
PCStackCtrlrOwner reopen(PCStackCtrlr* stack) {
    // createArchive hands its data back through this reference and the helper has to release it.
    // It starts as null so that the release further down can be skipped when no archive was made.
    CFDataRef data = nullptr;
    // EXPECT is used here and not ASSERT, because a fatal gtest assertion returns without a value
    // and so does not compile in a function that returns something.
    EXPECT_EQ(kVXNoErr, stack->createArchive(nullptr, data));
    PCStackCtrlrOwner out(new PCStackCtrlr());
    EXPECT_EQ(kVXNoErr, out.get()->loadArchive(data));
    // Released once loadArchive has read it. The null test is needed because CFRelease must not be
    // given a null reference.
    if (data) CFRelease(data);
    return out;
}

} // namespace

// The mapping is linear and not clamped: 25 in -100..100 lies at 0.625 of the range, and onto
// 1..-1 that is 1 - 0.625 * 2 = -0.25, while -50 of 0..100 goes below the target range to -0.5.
// Reversed ranges work on either side. A range of zero length, source or target, answers -1, which
// avoids a division by zero.
TEST(MigrationReaders, MapRangeTable) {
    struct Row {
        float v, fromA, fromB, toA, toB, expected;
    } rows[] = {
        {50, 0, 100, 0, 1, 0.5f},      {-50, 0, 100, 0, 1, -0.5f}, {25, -100, 100, 1, -1, -0.25f},
        {7, 0, 0, 0, 1, -1},           {7, 0, 1, 2, 2, -1},        {50, -100, 100, 1, -1, -0.5f},
        {25, 0, 100, 0.5f, 2, 0.875f}, {150, 0, 150, 0, 1, 1},     {0, 100, 0, 0, 1, 1},
    };
    for (const Row& r : rows)
        EXPECT_NEAR(r.expected, F::mapRange(r.v, r.fromA, r.fromB, r.toA, r.toB), 1e-6)
            << r.v << " of " << r.fromA << ".." << r.fromB << " onto " << r.toA << ".." << r.toB;
    // NAN answers 0, unlike the -1 of an empty range, so a bad number does not spread into a stack
    // value.
    EXPECT_EQ(0.0f, F::mapRange(NAN, 0, 1, 0, 1));
}

// The readers have no error result: a missing key, a wrong type or a text that is no finite number
// gives the same 0 as a stored zero. Code that must tell "absent" from "zero" cannot learn it from
// these functions.
TEST(MigrationReaders, TextsThatAreNotFiniteNumbersReadZero) {
    const QVariantMap map{{"empty", ""},   {"abc", "abc"},   {"nan", "nan"},   {"inf", "inf"},
                          {"big", "1e40"}, {"frac", "12.5"}, {"num", 3.25},    {"list", QVariantList{1, 2}},
                          {"yes", true},   {"True", "True"}, {"true", "true"}, {"spaced", " 4 "}};
    for (const char* key : {"missing", "empty", "abc", "nan", "inf", "list"}) {
        EXPECT_EQ(0.0f, F::readFloat(map, key)) << key;
        EXPECT_EQ(0.0, F::readDouble(map, key)) << key;
        EXPECT_EQ(0, F::readInt(map, key)) << key;
    }
    EXPECT_EQ(0.0f, F::readFloat(map, "big")); // beyond a float: infinite
    // The whole text has to be an integer. "12.5" reads as 0 and is not cut to 12, although
    // readFloat accepts the same text; spaces around the number do no harm.
    EXPECT_EQ(0, F::readInt(map, "frac"));
    EXPECT_FLOAT_EQ(12.5f, F::readFloat(map, "frac"));
    EXPECT_FLOAT_EQ(3.25f, F::readFloat(map, "num"));
    EXPECT_EQ(4, F::readInt(map, "spaced"));
    // readSwitch and readBool differ on purpose in this table. The switch takes a real true or
    // exactly the lower-case text "true", so "True" is off; readBool takes "True" as on. Swapping
    // one for the other changes which settings are migrated.
    EXPECT_TRUE(F::readSwitch(map, "yes"));
    EXPECT_TRUE(F::readSwitch(map, "true"));
    EXPECT_FALSE(F::readSwitch(map, "True"));
    EXPECT_FALSE(F::readSwitch(map, "missing"));
    EXPECT_TRUE(F::readBool(map, "True"));
    // The texts that readBool takes as off, whatever their case, together with a missing key.
    const QVariantMap offs{{"a", "0"}, {"b", "FALSE"}, {"c", ""}};
    for (const char* key : {"a", "b", "c", "missing"})
        EXPECT_FALSE(F::readBool(offs, key)) << key;
}

TEST(MigrationReaders, MetadataHelpers) {
    // The two letters are matched with their case, so "bc" is unknown and falls back to 1, the
    // upright orientation, just as a missing entry does.
    const std::pair<const char*, int32_t> orientations[] = {
        {"BC", 6}, {"CD", 3}, {"DA", 8}, {"AB", 1}, {"bc", 1}};
    for (const auto& [letters, code] : orientations)
        EXPECT_EQ(code, crsOf({{"orientation", letters}}).orientation()) << letters;
    EXPECT_EQ(1, crsOf({}).orientation());
    // An empty Temperature counts as not given and the incremental value is used. When both hold a
    // value, Temperature wins.
    EXPECT_EQ(12, crsOf({{"Temperature", ""}, {"IncrementalTemperature", "12"}}).temperature());
    EXPECT_EQ(5500, crsOf({{"Temperature", "5500"}, {"IncrementalTemperature", "12"}}).temperature());
    // Temperature is read as an integer, so a fraction makes the whole text unreadable and gives
    // 0.
    EXPECT_EQ(0, crsOf({{"Temperature", "5500.5"}}).temperature());
    EXPECT_EQ(0, crsOf({}).temperature());
    // Tint goes another way than temperature: a fraction is allowed and cut towards zero, so -7.8
    // becomes -7 and not -8 or 0.
    EXPECT_EQ(-7, crsOf({{"Tint", "-7.8"}}).tint());
    EXPECT_EQ(4, crsOf({{"IncrementalTint", "4"}}).tint());
    EXPECT_EQ(0, crsOf({{"Tint", "nan"}}).tint());
}

// Takes one set of develop settings through createStack and checks every value twice, on the stack
// just built and on a second one loaded from its archive. A value that is set on a bundle but not
// archived fails in the second round.
TEST(MigrationStack, DevelopValues) {
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    const SXLrMetadata m = crsOf({{"Saturation", "40"},
                                  {"Clarity2012", "-20"},
                                  {"Vibrance", "10"},
                                  {"Dehaze", "50"},
                                  {"IncrementalTemperature", "-40"},
                                  {"EnableDetail", "true"},
                                  {"Sharpness", "75"},
                                  {"EnableColorAdjustments", "true"},
                                  {"HueAdjustmentOrange", "100"},
                                  {"SaturationAdjustmentBlue", "-50"},
                                  {"LuminanceAdjustmentMagenta", "20"}});
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
    PCStackCtrlrOwner back = reopen(stack.get());
    for (PCStackCtrlr* s : {stack.get(), back.get()}) {
        EXPECT_FLOAT_EQ(0.4f, rawParam(s, "ColorEnhancerSaturation"));
        EXPECT_FLOAT_EQ(-0.2f, rawParam(s, "ToneEnhancerClarity"));
        // Dehaze 50 is a haze of -0.5: our key takes haze away when positive.
        EXPECT_FLOAT_EQ(0.5f, rawParam(s, "RAWDecodeDehaze"));
        // Sharpness is not a percentage: 75 gives 0.5, which fits a source range of 0 to 150. The
        // detail switch is on in the metadata above.
        EXPECT_FLOAT_EQ(0.5f, rawParam(s, "RAWDecodeSharpnessKey"));
        auto* tone = F::colorToneBundle(s);
        ASSERT_TRUE(tone);
        // The metadata has an incremental temperature but no absolute one, so the white balance is
        // stored as a relative shift. -40 becomes -0.4 and is then multiplied by the bundle's
        // relative scale.
        EXPECT_FALSE(tone->useKelvin());
        EXPECT_FLOAT_EQ(-0.4f * F::kRelativeWhiteScale, tone->temperature(false));
        EXPECT_EQ(kVXWBCustom, tone->whiteBalance());
        EXPECT_FLOAT_EQ(0.1f, tone->colorStackItem()->paramFloat("ColorEnhancerVibrance"));
        auto* adjust = bundleOf<VXCoreStackBundleColorAdjustment>(s, PCModel::kBundleColorAdjustment);
        ASSERT_TRUE(adjust);
        // Hue moves at half the rate of the other two: orange 100 becomes 0.5, while saturation
        // -50 becomes -0.5 and luminance 20 becomes 0.2. The index is the band's place in the
        // order red, orange, yellow, green, aqua, blue, purple, magenta, hence 1, 5 and 7.
        EXPECT_FLOAT_EQ(0.5f, indexed(adjust->colorStackItem(), "ColorEnhancerHueByIndex", 1));
        EXPECT_FLOAT_EQ(-0.5f, indexed(adjust->colorStackItem(), "ColorEnhancerSatByIndex", 5));
        EXPECT_FLOAT_EQ(0.2f, indexed(adjust->colorStackItem(), "ColorEnhancerBrightnessByIndex", 7));
        // Red was not in the metadata, so its slot has to stay 0 when its neighbour orange is
        // written.
        EXPECT_FLOAT_EQ(0.0f, indexed(adjust->colorStackItem(), "ColorEnhancerHueByIndex", 0));
    }
}

// Covers the three outcomes for an absolute temperature: kept in Kelvin, turned into a shift
// against the reference picture, or left out. Relative shifts are counted in mired (a million
// divided by Kelvin), one hundred mired to a unit. Daylight at 5500 K is 181.8 mired and tungsten
// at 3200 K is 312.5, so over a grey rendering tungsten gives 181.8 - 312.5 = -130.7, or -1.307,
// which is held at -1.
TEST(MigrationStack, WhiteBalanceBranches) {
    // Lightroom's Kelvin light: kept as it is on a raw whose camera colour
    // we know; else taken relative to the light its rendering shows.
    auto flat = [](QRgb c) {
        // A picture of one colour makes the light estimated from the reference independent of its
        // size and of where the pixels are.
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(c);
        return image;
    };
    const QImage grey = flat(qRgb(128, 128, 128)), warm = flat(qRgb(140, 128, 116));
    const struct {
        const char* name;
        QVariantMap crs;
        bool tier1;
        QImage reference;
        // kelvin is the unit the bundle should report afterwards; written is false where no
        // temperature may have been stored.
        bool kelvin, written;
        float temperature, tint; // expected, Kelvin or relative (-1 ... 1)
    } rows[] = {
        {"a tier-1 raw keeps Kelvin",
         {{"isRaw", "true"}, {"Temperature", "3200"}, {"Tint", "10"}},
         true,
         grey,
         true,
         true,
         3200,
         10},
        {"daylight over a neutral rendering",
         {{"Temperature", "5500"}, {"Tint", "10"}},
         false,
         grey,
         false,
         true,
         0,
         0.1f},
        {"tungsten over a neutral rendering: cooler",
         {{"Temperature", "3200"}},
         false,
         grey,
         false,
         true,
         -1,
         0},
        {"daylight over a warm rendering: warmer",
         {{"Temperature", "5500"}},
         false,
         warm,
         false,
         true,
         0.451f,
         0},
        {"no rendering: no white balance",
         {{"Temperature", "5500"}, {"Tint", "10"}},
         false,
         QImage(),
         false,
         false,
         0,
         0},
    };
    // Each row gets its own stack, since createStack adds to the stack it is given and an earlier
    // row's white balance would show in the next one.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m = crsOf(row.crs);
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, row.tier1, row.reference, QSize()));
        auto* tone = F::colorToneBundle(stack.get());
        ASSERT_TRUE(tone);
        EXPECT_EQ(tone->useKelvin(), row.kelvin);
        // The mode is custom in every row, also in the one without a reference, where no
        // temperature was written.
        EXPECT_EQ(kVXWBCustom, tone->whiteBalance());
        if (!row.written) {
            EXPECT_FLOAT_EQ(0, tone->temperature(false));
            continue;
        }
        // Kelvin values are compared as they are. Relative ones are stored multiplied by the
        // scale, so the expected number and its tolerance are multiplied too, which keeps the
        // allowed error at 0.01 of the -1 to 1 range.
        const float scale = row.kelvin ? 1.0f : F::kRelativeWhiteScale;
        EXPECT_NEAR(row.temperature * scale, tone->temperature(row.kelvin), 0.01f * scale);
        EXPECT_NEAR(row.tint * scale, tone->tint(row.kelvin), 0.001f * scale);
    }
    // Three decimals, cut towards zero, within -1 ... 1.
    float t = 0, n = 0;
    // 5000 K is 200 mired, and (181.8 - 200) / 100 = -0.1818, which is cut to -0.181; rounding
    // would give -0.182. The tint is passed in already scaled to -1..1, and 0.12345 is cut to
    // 0.123.
    ASSERT_EQ(kVXNoErr, F::relativeTempTint(grey, 5000, 0.12345f, &t, &n));
    EXPECT_FLOAT_EQ(-0.181f, t); // 181.8 - 200 mired
    EXPECT_FLOAT_EQ(0.123f, n);
    // Both results pass their limit here: 2000 K is 500 mired, a shift of about -3.18, and the
    // tint is -3. Each is held at -1.
    ASSERT_EQ(kVXNoErr, F::relativeTempTint(grey, 2000, -3, &t, &n));
    EXPECT_FLOAT_EQ(-1, t);
    EXPECT_FLOAT_EQ(-1, n);
}

// Settings that are switched off, neutral or malformed must not leave an empty bundle behind, and
// they are not errors either: createStack still answers kVXNoErr. Some rows hold a value that
// would count if its gate were open, such as a bent red curve under the name "Linear", a grain
// size with an amount of 0, or crop edges without isCropped.
TEST(MigrationStack, NothingToMigrateMakesNoBundle) {
    struct Row {
        const char* what;
        QVariantMap crs;
        // The class ID that must not be found. Other bundles may be present, since a row tests
        // just this one.
        const char* absentBundle;
    } rows[] = {
        {"colour adjustments all 0",
         {{"EnableColorAdjustments", "true"}, {"HueAdjustmentRed", "0"}},
         PCModel::kBundleColorAdjustment},
        {"colour adjustments off",
         {{"EnableColorAdjustments", "false"}, {"HueAdjustmentRed", "30"}},
         PCModel::kBundleColorAdjustment},
        {"colour grain 0", {{"GrainAmount", "0"}, {"GrainSize", "25"}}, PCModel::kBundleFilmGrain},
        {"vignette 0", {{"PostCropVignetteAmount", "0"}}, PCModel::kBundleVignette},
        {"split tone off",
         {{"EnableSplitToning", "false"}, {"SplitToningHighlightSaturation", "50"}},
         PCModel::kBundleSplitTone},
        {"split tone all 0", {{"EnableSplitToning", "1"}}, PCModel::kBundleSplitTone},
        {"linear curve name",
         {{"ToneCurveName2012", "Linear"}, {"ToneCurvePV2012Red", QVariantList{0, 10, 255, 200}}},
         PCModel::kBundleToneEnhancer},
        {"straight curve",
         {{"ToneCurveName2012", "Custom"}, {"ToneCurvePV2012", QVariantList{0, 0, 255, 255}}},
         PCModel::kBundleToneEnhancer},
        {"odd curve",
         {{"ToneCurveName2012", "Custom"}, {"ToneCurvePV2012", QVariantList{0, 0, 128}}},
         PCModel::kBundleToneEnhancer},
        {"empty curve",
         {{"ToneCurveName2012", "Custom"}, {"ToneCurvePV2012", QVariantList{}}},
         PCModel::kBundleToneEnhancer},
        {"curve of words",
         {{"ToneCurveName2012", "Custom"}, {"ToneCurvePV2012", QVariantList{"a", "b", "c", "d"}}},
         PCModel::kBundleToneEnhancer},
        {"not cropped",
         {{"CropLeft", "0.1"}, {"CropRight", "0.5"}, {"pixelWidth", "400"}, {"pixelHeight", "300"}},
         PCModel::kBundleCrop},
        {"no lens profile", {{"EnableLensCorrections", "false"}}, PCModel::kBundleLensCorrection},
    };
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m = crsOf(r.crs);
        EXPECT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize())) << r.what;
        EXPECT_EQ(nullptr, stack.get()->findBundle(QString::fromLatin1(r.absentBundle))) << r.what;
    }
}

TEST(MigrationStack, ToneCurves) {
    // A faded black (four entries, first 0) is a real curve.
    const QVariantList faded{0, 20, 255, 255};
    // The first entry alone does not decide. {0, 20, 255, 255} starts at 0 like the straight line,
    // but input 0 goes to output 20, so it has to be kept; only the exact diagonal is a default,
    // as numbers or as texts.
    EXPECT_FALSE(F::isDefaultCurve(faded));
    EXPECT_TRUE(F::isDefaultCurve({0, 0, 255, 255}));
    EXPECT_TRUE(F::isDefaultCurve({"0", "0", "255", "255"}));

    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // The curve lists come in three forms here: numbers, a string list and one comma-separated
    // text. ToneCurve and ToneCurvePV2012 disagree on purpose: the first lifts black to 30, the
    // second leaves it at 0, and the expected points below are those of the second.
    const SXLrMetadata m = crsOf({{"ToneCurveName2012", "Custom"},
                                  {"ToneCurve", QVariantList{0, 30, 255, 255}},
                                  // Property-list arrays of texts arrive as string lists.
                                  {"ToneCurvePV2012", QStringList{"0", "0", "128", "150", "255", "255"}},
                                  {"ToneCurvePV2012Blue", "0, 20, 255, 255"}});
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
    PCStackCtrlrOwner back = reopen(stack.get());
    auto* tone = bundleOf<VXCoreStackBundleToneEnhancer>(back.get(), PCModel::kBundleToneEnhancer);
    ASSERT_TRUE(tone);
    // Control points in curve units (0 ... 1, y down).
    constexpr float g = 1.0f;
    // Each pair of 0..255 values becomes x = in / 255 and y = 1 - out / 255. The middle pair 128,
    // 150 gives 0.502 and 1 - 0.588 = 0.412, and black at 0, 0 lands on (0, 1).
    const std::vector<VXBezierCurve::Point> master = tone->curve(0)->controlPoints();
    ASSERT_EQ(3u, master.size());
    const float expected[3][2] = {{0, 1}, {0.502f, 0.412f}, {1, 0}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_NEAR(expected[i][0], master[i].x / g, 2e-3) << i;
        EXPECT_NEAR(expected[i][1], master[i].y / g, 2e-3) << i;
    }
    // Curve 3 is the blue channel, read from the comma-separated text. It starts at y = 1 - 20 /
    // 255, about 0.922. Curve 1 was given no list and must remain the identity.
    const std::vector<VXBezierCurve::Point> blue = tone->curve(3)->controlPoints();
    ASSERT_EQ(2u, blue.size());
    EXPECT_NEAR(1 - 20 / 255.0, blue[0].y / g, 2e-3);
    EXPECT_TRUE(tone->curve(1)->isIdentity());
}

TEST(MigrationStack, BlackAndWhiteGrainSplitToneVignette) {
    {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        // A black and white conversion gets its own bundle with its own grain item, so the
        // separate colour grain bundle must be absent.
        const SXLrMetadata m =
            crsOf({{"ConvertToGrayscale", "true"}, {"GrainAmount", "0"}, {"GrayMixerRed", "-50"}});
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        auto* bw = bundleOf<VXCoreStackBundleEffectsBlackAndWhite>(stack.get(),
                                                                   PCModel::kBundleEffectsBlackAndWhite);
        ASSERT_TRUE(bw);
        // No grain size is in the metadata, so it reads as 0, and the size range 0..100 starts at
        // 0.5 on our side. The size is set even though the amount is 0.
        EXPECT_FLOAT_EQ(0.5f, bw->filmGrainStackItem()->paramFloat("FilmGrainSize"));
        EXPECT_FLOAT_EQ(0.0f, bw->filmGrainStackItem()->paramFloat("FilmGrainAmount", -1));
        EXPECT_FLOAT_EQ(-0.5f, bw->colorResponseStackItem()->paramFloat("BlackAndWhiteColorResponseRed"));
        EXPECT_EQ(nullptr, stack.get()->findBundle(QString::fromLatin1(PCModel::kBundleFilmGrain)));
    }
    {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m = crsOf({{"GrainAmount", "40"}, {"GrainSize", "25"}});
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        auto* grain = bundleOf<VXCoreStackBundleFilmGrain>(stack.get(), PCModel::kBundleFilmGrain);
        ASSERT_TRUE(grain);
        // The size maps from 0..100 onto 0.5..2: 0.5 + 0.25 * 1.5 = 0.875. The amount is a plain
        // percentage.
        EXPECT_FLOAT_EQ(0.875f, grain->grainSize());
        EXPECT_FLOAT_EQ(0.4f, grain->grainAmount());
        EXPECT_EQ(QString::fromUtf8(F::kGrainName), grain->grainName());
    }
    // The expected values fit 0.5 + balance / 100 held within 0..1. A balance of 30 gives 0.8,
    // where a straight map of -100..100 onto 0..1 would give 0.65; -100 and 100 run past the ends
    // and are held at 0 and 1.
    struct Split {
        float balance, expected;
    } splits[] = {{-100, 0}, {100, 1}, {30, 0.8f}};
    for (const Split& row : splits) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m = crsOf({{"EnableSplitToning", "True"},
                                      {"SplitToningHighlightHue", "0"},
                                      {"SplitToningHighlightSaturation", "100"},
                                      {"SplitToningBalance", QString::number(row.balance)}});
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        auto* split = bundleOf<VXCoreStackBundleSplitTone>(stack.get(), PCModel::kBundleSplitTone);
        ASSERT_TRUE(split) << row.balance;
        // Hue 0 at full saturation is pure red. A saturation above 0 is also what makes the split
        // tone worth a bundle at all.
        EXPECT_EQ(255, split->hiliteColor().red8());
        EXPECT_EQ(0, split->hiliteColor().green8());
        EXPECT_EQ(0, split->hiliteColor().blue8());
        EXPECT_FLOAT_EQ(row.expected, split->stackItemAtIndex(0)->paramFloat("SplitToneBalance"))
            << row.balance;
    }
    // Several source styles share a blend mode: 1 and 2 both become mode 4, while 3 becomes mode
    // 1. The amount is a percentage that keeps its sign, so -30 stays a darkening of -0.3.
    struct Vignette {
        const char* style;
        int32_t mode;
    } vignettes[] = {{"3", 1}, {"2", 4}, {"1", 4}, {"", 1}};
    for (const Vignette& row : vignettes) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m =
            crsOf({{"PostCropVignetteAmount", "-30"}, {"PostCropVignetteStyle", row.style}});
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        auto* v = bundleOf<VXCoreStackBundleVignette>(stack.get(), PCModel::kBundleVignette);
        ASSERT_TRUE(v);
        EXPECT_FLOAT_EQ(-0.3f, v->stackItemAtIndex(0)->paramFloat("VignetteBrightness"));
        EXPECT_EQ(row.mode, v->stackItemAtIndex(0)->paramInt("VignetteBlendMode")) << row.style;
    }
}

// The crop edges are fractions of the photo as shot, while the rectangle is in pixels of the photo
// as displayed. On 4000 x 3000 the edges 0.1, 0.2, 0.5, 0.6 give x 400..2000 and y 600..1800. A
// quarter turn clockwise (6) puts the bottom edge on the left: x = 3000 - 1800 = 1200, y = 400,
// and width and height change places.
TEST(MigrationStack, CropGeometry) {
    struct Row {
        // 5 is one of the mirrored orientations. It is treated like 1, so its expected rectangle
        // is the unturned one.
        int32_t orientation;
        QRectF expected;
    } rows[] = {{1, {400, 600, 1600, 1200}},
                {3, {2000, 1200, 1600, 1200}},
                {6, {1200, 400, 1200, 1600}},
                {8, {600, 2000, 1200, 1600}},
                {5, {400, 600, 1600, 1200}}};
    for (const Row& r : rows) {
        const QRectF got = F::cropRectForOrientation(QSize(4000, 3000), r.orientation, 0.1f, 0.2f, 0.5f, 0.6f,
                                                     0, QPointF(0.5, 0.5));
        EXPECT_NEAR(r.expected.x(), got.x(), 0.01) << r.orientation;
        EXPECT_NEAR(r.expected.y(), got.y(), 0.01) << r.orientation;
        EXPECT_NEAR(r.expected.width(), got.width(), 0.01) << r.orientation;
        EXPECT_NEAR(r.expected.height(), got.height(), 0.01) << r.orientation;
    }
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    SXLrMetadata m = crsOf({{"isCropped", true},
                            {"CropLeft", "0.1"},
                            {"CropTop", "0.2"},
                            {"CropRight", "0.5"},
                            {"CropBottom", "0.6"},
                            {"CropAngle", "10"}});
    // The orientation comes from the xmp map here, apart from the crop values in crs. Both are
    // needed before the rectangle can be placed.
    m.xmp = {{"orientation", "6"}};
    // The metadata holds no dimensions, so the size in the last argument is the one the crop is
    // computed from.
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize(4000, 3000)));
    PCStackCtrlrOwner back = reopen(stack.get());
    VXCoreStackBundleCrop* crop = back.get()->cropBundle();
    ASSERT_TRUE(crop);
    EXPECT_EQ(6, crop->orientation());
    // The angle changes sign on the way: a CropAngle of 10 is stored as -10. The same -10 goes
    // into the geometry call below, so the stored rectangle and the stored angle belong to one
    // rotation.
    EXPECT_FLOAT_EQ(-10.0f, crop->cropState().angle);
    const QRectF turned =
        F::cropRectForOrientation(QSize(4000, 3000), 6, 0.1f, 0.2f, 0.5f, 0.6f, -10, QPointF(0.5, 0.5));
    EXPECT_NEAR(turned.width(), crop->cropState().cropRect.width, 0.01);
    EXPECT_NEAR(turned.x(), crop->cropState().cropRect.x, 0.01);
    // No size anywhere: no crop.
    PCStackCtrlrOwner sizeless(new PCStackCtrlr());
    // The same metadata as above with no photo size. The fractions cannot become pixels, so the
    // crop is skipped and the call still succeeds.
    ASSERT_EQ(kVXNoErr, F::createStack(sizeless.get(), &m, nullptr, false, QImage(), QSize()));
    EXPECT_EQ(nullptr, sizeless.get()->cropBundle());
}

// createStack also works without metadata, from a tone match result alone. That result then goes
// straight to the colour-tone bundle, with no other settings in play.
TEST(MigrationStack, ToneMatchResultOnly) {
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXRAWPARAMETERS match{};
    match.exposureCompensation = 0.4f;
    match.highlights = -0.2f;
    // A result that is not a number must end up as 0 in the bundle, without losing the finite
    // values beside it.
    match.blacks = NAN;
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), nullptr, &match, false, QImage(), QSize()));
    auto* tone = F::colorToneBundle(stack.get());
    ASSERT_TRUE(tone);
    EXPECT_FLOAT_EQ(0.4f, tone->exposure());
    EXPECT_FLOAT_EQ(-0.2f, tone->hilites());
    EXPECT_FLOAT_EQ(0.0f, tone->blacks());
    // Auto tone has to be off, or it would compete with the values just written.
    EXPECT_EQ(0, tone->autoTone());
    // Nothing but the develop group's colour-tone bundle.
    EXPECT_EQ(nullptr, stack.get()->effectsGroup());
}

// A reference wider than 600 is brought down to 600, and a narrower one is not enlarged. With 0 as
// the second argument the width stays at 700. The pixels are left unfilled since only widths are
// compared.
TEST(MigrationMatch, ReferenceScaling) {
    const QImage wide(700, 400, QImage::Format_RGB32), narrow(500, 300, QImage::Format_RGB32);
    EXPECT_EQ(600, SXLrMigration::scaledReference(wide, 4000).width());
    EXPECT_EQ(500, SXLrMigration::scaledReference(narrow, 4000).width());
    EXPECT_EQ(700, SXLrMigration::scaledReference(wide, 0).width());
}

namespace {

// The sRGB curve undone: an 8-bit level becomes linear light from 0 to 1, with the straight piece
// near black. Level 128 is 0.502 and comes out at about 0.216. The tone operator is applied to
// this linear value, not to the 8-bit level.
double toLinear(int v) {
    const double c = v / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
int toSrgb(double y) {
    // Clamped before encoding, so light pushed above white ends at level 255 and a negative value
    // cannot reach pow.
    y = std::clamp(y, 0.0, 1.0);
    const double c = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
    return int(std::lround(c * 255));
}

// Each pixel through the tone operator on its luminance (grey pictures:
// luminance is the channel).
QImage toned(const QImage& grey, const ImageMatch::ToneValues& v) {
    QImage out(grey.size(), QImage::Format_RGB32);
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x) {
            // Reads the red channel alone and writes the result to all three, which is right only
            // for grey pictures. Each pixel is decoded, run through the operator and encoded
            // again, so rounding to 8 bits happens here.
            const int g = toSrgb(SXLrMigration::toneOperator(v, toLinear(qRed(grey.pixel(x, y)))));
            out.setPixel(x, y, qRgb(g, g, g));
        }
    return out;
}

// Passes the address of the image's own bits without copying them here, so the image must outlive
// the call that uses the view. The row length is passed separately because QImage pads its rows to
// 32 bits, and the width alone need not give it.
ImageMatch::Pixels pixels(const QImage& image) {
    return {image.constBits(), image.width(), image.height(), int32_t(image.bytesPerLine())};
}

} // namespace

TEST(MigrationMatch, OneStopBrighterSolvesToAboutOneEV) {
    // A scene of dark and middle tones, so a stop up clips little.
    QImage photo(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            // A ramp across with a small step pattern down. The levels run from 10 to 10 + 149 + 6
            // = 165. Level 165 is about 0.38 in linear light, so doubling it gives about 0.75,
            // still below white.
            const int g = 10 + (x * 150) / photo.width() + (y % 7);
            photo.setPixel(x, y, qRgb(g, g, g));
        }
    ImageMatch::ToneValues oneStop;
    oneStop.exposure = 1;
    // The reference mirrored: tone distributions do not care where pixels are.
    const QImage reference = toned(photo, oneStop).mirrored(true, false);
    // The matcher is given the same operator that made the reference, so an exact answer exists:
    // exposure 1 and the rest neutral.
    ImageMatch matcher(&SXLrMigration::toneOperator);
    // The order is load, setup, solve. compare, generations and solved are read after solve, since
    // they report on its result.
    ASSERT_TRUE(matcher.load(pixels(photo), pixels(reference), 0));
    ASSERT_TRUE(matcher.setup(true));
    VXRAWPARAMETERS out{};
    ASSERT_TRUE(matcher.solve(&out, false));
    // The search works on tone distributions from 8-bit pictures and need not land exactly on 1,
    // hence a tolerance of 0.15 EV.
    EXPECT_NEAR(1.0, out.exposureCompensation, 0.15);
    EXPECT_GT(matcher.compare(false), 0.97);
    EXPECT_GT(matcher.generations(), 0);
    // Rendered back within 4 levels on average of the reference's tones.
    const QImage back = toned(photo, matcher.solved()).mirrored(true, false);
    double diff = 0;
    for (int y = 0; y < back.height(); ++y)
        for (int x = 0; x < back.width(); ++x)
            diff += std::abs(qRed(back.pixel(x, y)) - qRed(reference.pixel(x, y)));
    EXPECT_LT(diff / (back.width() * back.height()), 4.0);

    // A cancelled search answers false; an empty image does not load.
    std::atomic<bool> cancel{true};
    ImageMatch cancelled(&SXLrMigration::toneOperator);
    // The matcher gets a pointer to the flag, so the flag must live as long as the matcher may
    // read it. It is already true here, yet load and setup still succeed: cancelling shows in the
    // result of solve.
    cancelled.setCancelFlag(&cancel);
    ASSERT_TRUE(cancelled.load(pixels(photo), pixels(reference), 0));
    ASSERT_TRUE(cancelled.setup(true));
    EXPECT_FALSE(cancelled.solve(&out, false));
    ImageMatch empty(&SXLrMigration::toneOperator);
    // A failed load leaves the matcher unusable, and setup reports that by answering false as
    // well.
    EXPECT_FALSE(empty.load(pixels(QImage()), pixels(reference), 0));
    EXPECT_FALSE(empty.setup(true));
}

// The edit distance ignores case, so "canon" and "CANON" are 0 apart. "Nikon" to "Nikkor" takes
// one inserted k and one n replaced by r, which makes 2. Against an empty name the distance is the
// length of the other one.
TEST(MigrationNames, EditDistanceAndSimilarity) {
    struct Distance {
        const char *a, *b;
        uint32_t d;
    } distances[] = {{"canon", "CANON", 0}, {"Nikon", "Nikkor", 2}, {"", "abc", 3}, {"Sigma", "", 5}};
    for (const Distance& r : distances)
        EXPECT_EQ(r.d, F::levenshteinDistance(r.a, r.b)) << r.a << " / " << r.b;
    // MARTHA and MARHTA share six letters with one transposition: (1 + 1 + 5/6) / 3 = 0.9444.
    // Winkler adds 0.1 for each letter of the common start, here three, times the missing 0.0556,
    // which gives 0.9611. In AB and BA the search window is zero wide, so no letter matches and
    // both scores are 0.
    struct Similar {
        const char *a, *b;
        double jaro, winkler;
    } similar[] = {{"MARTHA", "MARHTA", 0.9444, 0.9611},
                   {"ABC", "XYZ", 0, 0},
                   {"", "ABC", 0, 0},
                   {"NEUTRAL", "NEUTRAL", 1, 1},
                   // Jaro-Winkler adds nothing at 0.7 or below.
                   {"AB", "BA", 0, 0}};
    for (const Similar& r : similar) {
        EXPECT_NEAR(r.jaro, F::jaroSimilarity(r.a, r.b), 1e-4) << r.a << " / " << r.b;
        EXPECT_NEAR(r.winkler, F::jaroWinklerSimilarity(r.a, r.b), 1e-4) << r.a << " / " << r.b;
    }
}

TEST(MigrationNames, NearestLensNamesAndProfiles) {
    // Equal distances: the first wins; "Zoom-" is compared without, kept in
    // the choice; an empty list gives the fallback.
    EXPECT_EQ("CANON", F::nearestName("Canon", {"Sigma", "CANON", "Canon"}, false, "", nullptr));
    // With the flag set, "Zoom-EF 24-70mm" is compared as "EF 24-70mm" at distance 0 and beats "EF
    // 24-105mm" at distance 2. The name handed back is the full entry from the list.
    EXPECT_EQ("Zoom-EF 24-70mm",
              F::nearestName("EF 24-70mm", {"EF 24-105mm", "Zoom-EF 24-70mm"}, true, "x", nullptr));
    // With the flag off the same prefix counts as text. The second entry is 16 insertions away,
    // the first just 2 edits, so the first wins though its focal range is wrong.
    EXPECT_EQ("EF 24-105mm", F::nearestName("EF 24-70mm", {"EF 24-105mm", "Zoom-EF 24-70mm Zoom-Zoom-"},
                                            false, "x", nullptr));
    EXPECT_EQ("mine", F::nearestName("EF 24-70mm", {}, true, "mine", nullptr));

    // Two steps are tested: the rewriting of the name and the search with it. "Adobe" is exchanged
    // for the maker's own word, and "Camera" is removed with the blank after it kept, so "
    // Neutral" begins with a space. A name with nothing near enough among the candidates, such as
    // "Embedded", ends at the standard profile.
    struct Profile {
        const char* lightroom;
        const char* lookup;
        const char* chosen;
    } rows[] = {{"Adobe Standard", "Varnel Standard", "Varnel Standard"},
                {"Adobe Color", "Varnel Color", "Varnel Standard"},
                {"Camera Neutral", " Neutral", "Neutral"},
                {"Camera Vivid", " Vivid", "Vivid"},
                {"Camera Landscape", " Landscape", "Landscape"},
                // Replaced only in exactly that case (still near enough).
                {"adobe monochrome", "adobe monochrome", "Monochrome"},
                {"Embedded", "Embedded", "Varnel Standard"}};
    // The standard profile is added to the generic looks, so a name that matches it exactly can
    // win on its own score.
    QStringList candidates = VXCoreFilterRAWDecodeStage2::genericCameraProfiles();
    candidates << F::kStandardProfile;
    for (const Profile& r : rows) {
        EXPECT_EQ(r.lookup, F::profileLookupName(r.lightroom)) << r.lightroom;
        EXPECT_EQ(r.chosen, F::bestProfile(F::profileLookupName(r.lightroom), candidates)) << r.lightroom;
    }
}

// The lens model is taken from the parentheses in the profile's file name. A file name without
// them makes no bundle. When they hold just the maker or a lens that is not in the database, the
// bundle is made and enabled but its model stays empty.
TEST(MigrationStack, LensProfileAndCameraProfile) {
    struct Row {
        const char* file;
        bool bundle;       // a lens bundle made
        const char* model; // the lens model set ("" none)
    } rows[] = {
        {"Canon EOS 5D Mark III (Canon EF 24-70mm f/2.8L II USM) - RAW.lcp", true,
         "Canon EF 24-70mm f/2.8L II USM"},
        {"Canon (Canon) - RAW.lcp", true, ""},
        {"Canon EF 24-70mm.lcp", false, ""},
        // A lens the database does not know: enabled, the photo's own lens.
        {"Nobody (Nobody Dream 7mm f/0.5) - RAW.lcp", true, ""},
    };
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        SXLrMetadata m = crsOf({{"EnableLensCorrections", "true"},
                                {"LensProfileFilename", r.file},
                                {"LensManualDistortionAmount", "50"},
                                {"VignetteMidpoint", "25"},
                                {"DefringePurpleAmount", "10"}});
        // The camera is described in the exif map under lower-case keys. These entries are the
        // same in every row, so the file name is what makes the rows differ.
        m.exif = {
            {"cameramake", "Canon"}, {"cameramodel", "Canon EOS 5D Mark III"}, {"ScaleFactor35efl", "1"}};
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize())) << r.file;
        PCStackCtrlrOwner back = reopen(stack.get());
        for (PCStackCtrlr* s : {stack.get(), back.get()}) {
            auto* lens = bundleOf<VXCoreStackBundleChildLensCorrection>(s, PCModel::kBundleLensCorrection);
            ASSERT_EQ(r.bundle, lens != nullptr) << r.file;
            if (!lens) continue;
            EXPECT_TRUE(lens->enabled()) << r.file;
            EXPECT_EQ(QString(r.model), lens->lensModel()) << r.file;
            // Maker, camera and amounts are checked just where a model was found. Distortion 50
            // becomes 0.5; a vignette midpoint of 25 lies a quarter into 0..100, and onto -1..1
            // that is -0.5; purple defringe 10 becomes 0.5, which fits a source range of 0 to 20.
            if (*r.model) {
                EXPECT_EQ("Canon", lens->lensMaker());
                EXPECT_EQ("Canon", lens->cameraMake());
                EXPECT_FLOAT_EQ(0.5f, lens->lensStackItem()->paramFloat("RAWDecodeDistortionKey"));
                EXPECT_FLOAT_EQ(-0.5f, lens->lensStackItem()->paramFloat("RAWDecodeVignetteMidPointKey"));
                EXPECT_FLOAT_EQ(0.5f, lens->lensStackItem()->paramFloat("RAWDecodeDefringePurpleKey"));
            }
        }
    }

    // The name inside the Look map takes precedence over CameraProfile. The standard profile is
    // expressed as an empty profile name, so "" is the expected result there and does not mean
    // that the setting was lost.
    struct Look {
        QVariantMap crs;
        const char* profile;
    } looks[] = {
        {{{"CameraProfile", "Camera Vivid"}}, "Vivid"},
        {{{"CameraProfile", "Adobe Standard"}}, ""},
        {{{"CameraProfile", "Adobe Standard"}, {"Look", QVariantMap{{"Name", "Camera Portrait"}}}},
         "Portrait"},
        // A look without a name keeps the profile's.
        {{{"CameraProfile", "Camera Monochrome"}, {"Look", QVariantMap{{"Amount", "1"}}}}, "Monochrome"},
    };
    for (const Look& l : looks) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const SXLrMetadata m = crsOf(l.crs);
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        PCStackCtrlrOwner back = reopen(stack.get());
        for (PCStackCtrlr* s : {stack.get(), back.get()}) {
            auto* tone = F::colorToneBundle(s);
            ASSERT_TRUE(tone);
            EXPECT_EQ(QString(l.profile), tone->cameraProfile()) << l.profile;
        }
    }
}

// Profiles the user imported for a camera are named for it: they are the
// camera's own candidates, looked for by the model's whole words, scored
// without the camera's name and chosen before the looks every photo has.
TEST(MigrationStack, ACamerasOwnImportedProfilesComeFirst) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The Canon pair differs only in its last word, and D5 and D850 share a beginning, so matching
    // on a prefix or a part of a word would mix the cameras up. Three bytes of content are enough
    // because the test works with the names.
    for (const char* name : {"Canon EOS 5D Mark III Faithful.icc", "Canon EOS 5D Mark IV Faithful.icc",
                             "Nikon D850 Vivid.icc", "Nikon D5 Flat.icc"}) {
        QFile f(folder.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("icc") == 3);
    }
    // A static setting that is shared by the whole process, so it is put back to an empty path at
    // the end of the test.
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(folder.path());
    // Each row is what one camera should be offered. Case is ignored, but the model has to appear
    // as whole words. A model that is empty or merely repeats the maker matches nothing; otherwise
    // the word "Nikon" alone would bring in every Nikon profile. An alternative name equal to the
    // model must not list a profile twice.
    const struct {
        const char* make;
        const char* model;
        const char* altId; // the raw layer's name of the camera
        QStringList profiles;
    } lists[] = {
        {"Canon", "Canon EOS 5D Mark III", "", {"Canon EOS 5D Mark III Faithful"}},
        {"CANON", "canon eos 5d mark iv", "", {"Canon EOS 5D Mark IV Faithful"}},
        {"Nikon", "D5", "", {"Nikon D5 Flat"}}, // not the D850's
        {"Nikon", "", "", {}},
        {"Nikon", "Nikon", "", {}},
        // A camera sold under two names finds the profiles of both, once.
        {"NIKON CORPORATION", "NIKON D5", "Nikon D850", {"Nikon D5 Flat", "Nikon D850 Vivid"}},
        {"Canon", "Canon EOS 5D Mark III", "Canon EOS 5D Mark III", {"Canon EOS 5D Mark III Faithful"}},
    };
    for (const auto& l : lists)
        EXPECT_EQ(VXCoreFilterRAWDecodeStage2::profileListForCamera(l.make, l.model, l.altId), l.profiles)
            << l.model;

    // A camera's own "Vivid" beats the generic one. The Canon has no "Vivid" of its own and takes
    // the generic look, as its "Faithful" is not near enough. The D850 has no "Faithful", and no
    // other camera's profile or generic look is taken in its place, so the name stays empty.
    const struct {
        const char* profile;
        const char* make;
        const char* model;
        const char* chosen;
        // The default lets the rows that have a single camera name leave this field out.
        const char* altId = "";
    } rows[] = {
        {"Camera Faithful", "Canon", "Canon EOS 5D Mark III", "Canon EOS 5D Mark III Faithful"},
        // Another camera's profile is never chosen.
        {"Camera Faithful", "Nikon", "Nikon D850", ""},
        {"Camera Vivid", "Nikon", "Nikon D850", "Nikon D850 Vivid"},
        {"Camera Vivid", "Canon", "Canon EOS 5D Mark III", "Vivid"},
        // The raw layer's other name of the camera brings its profiles.
        {"Camera Vivid", "NIKON CORPORATION", "NIKON D5", "Nikon D850 Vivid", "Nikon D850"},
    };
    for (const auto& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        SXLrMetadata m = crsOf({{"CameraProfile", r.profile}});
        m.exif = {{"cameramake", r.make}, {"cameramodel", r.model}};
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize(),
                                           QString::fromLatin1(r.altId)));
        auto* tone = F::colorToneBundle(stack.get());
        ASSERT_TRUE(tone);
        EXPECT_EQ(QString(r.chosen), tone->cameraProfile()) << r.profile << " " << r.model;
    }
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(QString());
}

namespace {

// Walks the adjustment group from index 0, so the result follows the group's order and the tests
// can use local[0] for the first correction in the metadata. A stack without the group gives an
// empty list, and bundles of other types are passed over.
std::vector<VXCoreStackBundleAdjustmentRaw*> localAdjustments(PCStackCtrlr* stack) {
    std::vector<VXCoreStackBundleAdjustmentRaw*> out;
    if (VXCoreStackGroup* g = stack->adjustmentGroup())
        for (int32_t i = 0; i < g->bundleCount(); ++i)
            if (auto* b = dynamic_cast<VXCoreStackBundleAdjustmentRaw*>(g->bundleAtIndex(i)))
                out.push_back(b);
    return out;
}

// The mask bug of a bundle as it renders on a photo of that size.
bool bugOf(PCStackCtrlr* stack, VXCoreStackBundle* bundle, int32_t index, double w, double h,
           VXEffectsMaskBug* out, VXPreviewBugModelRef* model = nullptr) {
    // The bug calls work on the target bundle, so the bundle has to be targeted first. The stack
    // keeps that target after the return. An index past the last bug answers false and leaves the
    // output untouched.
    stack->setTargetBundle(bundle);
    if (stack->bugCount() <= index) return false;
    VXPreviewBugModelRef m = stack->bugModelAtIndex(index);
    if (model) *model = m;
    *out = VXPreviewBugModelGetMaskBug(m, w, h);
    return true;
}

} // namespace

// Without an absolute white balance the local temperature is damped unevenly: cooling is halved,
// -40 to -20, and warming goes down to a fifth, 40 to 8. With one, the value passes through
// unchanged.
TEST(MigrationLocal, LocalTemperatureTable) {
    struct Row {
        float value;
        bool whiteBalance;
        float expected;
    } rows[] = {{-40, false, -20}, {40, false, 8}, {-40, true, -40}, {40, true, 40}, {0, false, 0}};
    for (const Row& r : rows)
        EXPECT_FLOAT_EQ(r.expected, F::localTemperature(r.value, r.whiteBalance)) << r.value;
    // Either an absolute temperature or isRaw as the exact text "true" counts. An incremental
    // temperature does not, and neither does "True".
    EXPECT_TRUE(F::hasWhiteBalance(crsOf({{"Temperature", "5000"}})));
    EXPECT_TRUE(F::hasWhiteBalance(crsOf({{"isRaw", "true"}})));
    EXPECT_FALSE(F::hasWhiteBalance(crsOf({{"isRaw", "True"}, {"IncrementalTemperature", "4"}})));
}

TEST(MigrationLocal, GraduatedCorrectionsBecomeLocalAdjustmentsWithALinearBug) {
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // Each correction becomes one adjustment and each of its masks one bug in that adjustment, in
    // the order given. The first mask runs from top to bottom and the second from left to right.
    const QVariantMap gradient{
        {"LocalExposure2012", "0.2"},
        {"LocalContrast2012", "0.3"},
        {"LocalTemperature", "-40"},
        {"LocalTint", "10"},
        {"CorrectionMasks",
         QVariantList{QVariantMap{{"ZeroX", "0.5"}, {"ZeroY", "0"}, {"FullX", "0.5"}, {"FullY", "1"}},
                      QVariantMap{{"ZeroX", "0"}, {"ZeroY", "0.5"}, {"FullX", "1"}, {"FullY", "0.5"}}}}};
    // A correction without masks still gets its adjustment.
    const QVariantMap bare{{"LocalSaturation", "-0.5"}};
    // No absolute temperature and no isRaw are given, so the damped local scale applies: -40
    // becomes -20 and is stored as -0.2.
    const SXLrMetadata m = crsOf({{"GradientBasedCorrections", QVariantList{gradient, bare}},
                                  {"pixelWidth", "400"},
                                  {"pixelHeight", "300"}});
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
    PCStackCtrlrOwner back = reopen(stack.get());
    for (PCStackCtrlr* s : {stack.get(), back.get()}) {
        const auto local = localAdjustments(s);
        ASSERT_EQ(2u, local.size());
        // Local exposure is a fraction of five stops, so 0.2 becomes 1.0 EV. Contrast and
        // saturation are already fractions and pass unchanged, while temperature and tint are
        // divided by 100.
        EXPECT_FLOAT_EQ(1.0f, local[0]->amount("AdjustmentRawExposure"));
        EXPECT_FLOAT_EQ(0.3f, local[0]->amount("AdjustmentRawContrast"));
        EXPECT_FLOAT_EQ(-0.2f, local[0]->amount("AdjustmentRawTemp"));
        EXPECT_FLOAT_EQ(0.1f, local[0]->amount("AdjustmentRawTint"));
        EXPECT_FLOAT_EQ(-0.5f, local[1]->amount("AdjustmentRawSaturation"));
        VXEffectsMaskBug bug;
        VXPreviewBugModelRef model = nullptr;
        ASSERT_TRUE(bugOf(s, local[0], 0, 400, 300, &bug, &model));
        // Lightroom's rotation of 2 pi (pi - theta) is theta = -pi in ours.
        EXPECT_NEAR(0, std::remainder(VXPreviewBugModelGetRotationAngle(model) + M_PI, 2 * M_PI), 1e-5);
        EXPECT_NEAR(0.5, VXPreviewBugModelGetBugCenterRI(model).x(), 1e-6);
        EXPECT_NEAR(0.5, VXPreviewBugModelGetBugCenterRI(model).y(), 1e-6);
        EXPECT_NEAR(1.0, VXPreviewBugModelGetFeatherAmountPercent(model), 1e-6);
        EXPECT_EQ(kVXBugShapeLinear, VXPreviewBugModelGetBugShape(model));
        // No effect where Lightroom's gradient starts, the full effect
        // where it ends.
        EXPECT_LT(VXEffectsMaskBugCoverage(bug, 200, 3), 0.05);
        EXPECT_GT(VXEffectsMaskBugCoverage(bug, 200, 297), 0.95);
        // A gradient from the left edge to the right one.
        ASSERT_TRUE(bugOf(s, local[0], 1, 400, 300, &bug));
        EXPECT_LT(VXEffectsMaskBugCoverage(bug, 3, 150), 0.05);
        EXPECT_GT(VXEffectsMaskBugCoverage(bug, 397, 150), 0.95);
        stack->setTargetBundle(nullptr);
        VXEffectsMaskBug none;
        // The second correction has no masks: its adjustment exists and carries the amount, but
        // there is no bug to fetch.
        EXPECT_FALSE(bugOf(s, local[1], 0, 400, 300, &none));
    }
}

TEST(MigrationLocal, AGraduatedCorrectionTurnsWithThePhoto) {
    // Top to bottom as shot; turned a quarter clockwise for display (6) the
    // full effect is on the left, turned the other way (8) on the right,
    // upside down (3) at the top.
    struct Row {
        const char* orientation;
        double fullX, fullY, noneX, noneY; // display fractions
    } rows[] = {{"1", 0.5, 0.99, 0.5, 0.01},
                {"6", 0.01, 0.5, 0.99, 0.5},
                {"8", 0.99, 0.5, 0.01, 0.5},
                {"3", 0.5, 0.01, 0.5, 0.99}};
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        const QVariantMap gradient{
            {"CorrectionMasks",
             QVariantList{QVariantMap{{"ZeroX", "0.5"}, {"ZeroY", "0"}, {"FullX", "0.5"}, {"FullY", "1"}}}}};
        SXLrMetadata m = crsOf({{"GradientBasedCorrections", QVariantList{gradient}},
                                {"pixelWidth", "400"},
                                {"pixelHeight", "300"}});
        m.xmp = {{"orientation", r.orientation}};
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        const auto local = localAdjustments(stack.get());
        ASSERT_EQ(1u, local.size());
        // For 6 and 8 the displayed photo is 300 x 400. The mask is rendered at that size and the
        // sample points are fractions of it, so with unswapped sides the points would miss the
        // edges.
        const bool turned = r.orientation[0] == '6' || r.orientation[0] == '8';
        const double w = turned ? 300 : 400, h = turned ? 400 : 300;
        VXEffectsMaskBug bug;
        ASSERT_TRUE(bugOf(stack.get(), local[0], 0, w, h, &bug));
        EXPECT_GT(VXEffectsMaskBugCoverage(bug, r.fullX * w, r.fullY * h), 0.95) << r.orientation;
        EXPECT_LT(VXEffectsMaskBugCoverage(bug, r.noneX * w, r.noneY * h), 0.05) << r.orientation;
    }
}

TEST(MigrationLocal, RadialCorrectionsBecomeLocalAdjustmentsWithAnEllipse) {
    struct Row {
        const char* flipped;
        bool inverted;
    } rows[] = {{"false", true}, {"true", false}};
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        // Exposure -0.4 of five stops is -2 EV. Hue 120 at full saturation is pure green, which
        // becomes the paint colour of the adjustment.
        const QVariantMap radial{{"LocalExposure2012", "-0.4"},
                                 {"LocalToningHue", "120"},
                                 {"LocalToningSaturation", "1"},
                                 {"CorrectionMasks", QVariantList{QVariantMap{{"Top", "0.25"},
                                                                              {"Left", "0.25"},
                                                                              {"Bottom", "0.75"},
                                                                              {"Right", "0.75"},
                                                                              {"Angle", "0"},
                                                                              {"Feather", "50"},
                                                                              {"Flipped", r.flipped}}}}};
        SXLrMetadata m = crsOf({{"CircularGradientBasedCorrections", QVariantList{radial}}});
        // Here the photo size comes from the exif text. It is read with blanks around the x and,
        // further down, without them.
        m.exif = {{"dimensions", "4000 x 3000"}};
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
        const auto local = localAdjustments(stack.get());
        ASSERT_EQ(1u, local.size());
        EXPECT_FLOAT_EQ(-2.0f, local[0]->amount("AdjustmentRawExposure"));
        EXPECT_EQ(VXColor::fromRGBA8(0, 255, 0, 255), local[0]->paintColor());
        VXEffectsMaskBug bug;
        VXPreviewBugModelRef model = nullptr;
        ASSERT_TRUE(bugOf(stack.get(), local[0], 0, 4000, 3000, &bug, &model));
        EXPECT_EQ(kVXBugShapeRadial, VXPreviewBugModelGetBugShape(model));
        // The two programs count the opposite way: a filter that is not flipped works outside the
        // ellipse, which is an inverted bug here. The centre and the far corner are sampled with
        // their roles swapped accordingly.
        EXPECT_EQ(r.inverted, VXPreviewBugModelGetInverted(model));
        EXPECT_NEAR(0.5, VXPreviewBugModelGetBugCenterRI(model).x(), 1e-6);
        EXPECT_NEAR(0.5, VXPreviewBugModelGetBugCenterRI(model).y(), 1e-6);
        // Feather 50: the radii shrink by a seventh (0.5 / 3.5).
        EXPECT_NEAR(0.5 * (1 - 0.5 / 3.5), VXPreviewBugModelGetHorzRadiusPercent(model), 1e-5);
        // Lightroom's radial filter acts outside its ellipse unless flipped.
        const double centre = VXEffectsMaskBugCoverage(bug, 2000, 1500),
                     corner = VXEffectsMaskBugCoverage(bug, 20, 20);
        EXPECT_GT(r.inverted ? corner : centre, 0.95) << r.flipped;
        EXPECT_LT(r.inverted ? centre : corner, 0.05) << r.flipped;
    }
    // No toning without a hue; without a size nothing is placed.
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // A toning hue of 0 means no toning, even with the saturation at 1, so the adjustment is made
    // without a paint colour.
    const QVariantMap plain{{"LocalToningHue", "0"}, {"LocalToningSaturation", "1"}};
    const SXLrMetadata sized = [&] {
        SXLrMetadata m = crsOf({{"CircularGradientBasedCorrections", QVariantList{plain}}});
        m.exif = {{"dimensions", "600x400"}};
        return m;
    }();
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &sized, nullptr, false, QImage(), QSize()));
    ASSERT_EQ(1u, localAdjustments(stack.get()).size());
    EXPECT_FALSE(localAdjustments(stack.get())[0]->paintsWithColor());
    PCStackCtrlrOwner unsized(new PCStackCtrlr());
    const SXLrMetadata noSize = crsOf({{"CircularGradientBasedCorrections", QVariantList{plain}}});
    // With no size from any source the correction is dropped as a whole, adjustment included, and
    // the call still reports success.
    EXPECT_EQ(kVXNoErr, F::createStack(unsized.get(), &noSize, nullptr, false, QImage(), QSize()));
    EXPECT_TRUE(localAdjustments(unsized.get()).empty());
}

TEST(MigrationLocal, BrushDabsCentreWeightsAndPlaces) {
    // A centre weight of 1 is a hard brush with feather 0, and 0 is a fully soft one. Between the
    // ends the feather is interpolated in a table: 0.5 lies 94 percent of the way from 0.344164
    // (feather 0.3) to 0.509608 (feather 0.2), which gives about 0.206. A weight above the range,
    // such as 7, is treated like 1.
    struct Weight {
        double cw, feather;
    } weights[] = {
        {1, 0}, {0, 1}, {0.5, 0.3 + (0.5 - 0.344164) / (0.509608 - 0.344164) * (0.2 - 0.3)}, {7, 0}};
    for (const Weight& r : weights)
        EXPECT_NEAR(r.feather, F::centerWeightFeather(r.cw), 1e-5) << r.cw;
    // The fractions are turned first and then multiplied by the size, so the size passed in has to
    // be the displayed one. This differs from the crop, which starts from the size as shot. For 6
    // the point (0.1, 0.2) becomes (0.8, 0.1), and on 6000 x 4000 that is (4800, 400).
    struct Place {
        int32_t orientation;
        double x, y;
    } places[] = {{1, 600, 800}, {6, 4800, 400}, {8, 1200, 3600}, {3, 5400, 3200}, {5, 600, 800}};
    for (const Place& r : places) {
        const QPointF at = F::dabPosition(0.1, 0.2, 6000, 4000, r.orientation);
        EXPECT_NEAR(r.x, at.x(), 1e-9) << r.orientation;
        EXPECT_NEAR(r.y, at.y(), 1e-9) << r.orientation;
    }
}

TEST(MigrationLocal, BrushCorrectionsPaintTheirAdjustmentsMask) {
    struct Row {
        const char* maskValue;
        bool painted;
    } rows[] = {{"1", true}, {"0.5", true}, {"0", false}};
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        // The radius is a fraction of the photo's longer side, 0.05 * 600 = 30 pixels. Of the four
        // dab texts two are valid; the one with another letter form and the one with a word in
        // place of a number are skipped without spoiling the stroke.
        const QVariantMap brush{
            {"LocalExposure2012", "0.5"},
            {"CorrectionMasks", QVariantList{QVariantMap{{"Radius", "0.05"},
                                                         {"CenterWeight", "1"},
                                                         {"MaskValue", r.maskValue},
                                                         {"Dabs", QVariantList{"d 0.1 0.2", "d 0.12 0.2",
                                                                               "short 0.5", "d x 0.5"}}},
                                             // A mask without dabs adds nothing.
                                             QVariantMap{{"Radius", "0.05"}}}}};
        SXLrMetadata m = crsOf({{"PaintBasedCorrections", QVariantList{brush}}});
        m.exif = {{"dimensions", "600 x 400"}};
        ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()))
            << r.maskValue;
        PCStackCtrlrOwner back = reopen(stack.get());
        for (PCStackCtrlr* s : {stack.get(), back.get()}) {
            const auto local = localAdjustments(s);
            ASSERT_EQ(1u, local.size());
            // The amount is written in every row, also where a mask value of 0 paints nothing. The
            // correction then exists with an empty mask.
            EXPECT_FLOAT_EQ(2.5f, local[0]->amount("AdjustmentRawExposure"));
            VXCoreStackMaskBitmap bitmap;
            ASSERT_EQ(kVXNoErr, VXCoreStackReadMaskBitmap(s, local[0], &bitmap));
            ASSERT_EQ(600, bitmap.width);
            ASSERT_EQ(400, bitmap.height);
            // The mask is stored row by row, one value per pixel, at the full size of the photo.
            // The width 600 is asserted above, which this index relies on.
            auto at = [&](int x, int y) { return int(bitmap.data[size_t(y) * 600 + size_t(x)]); };
            // Dabs at (60, 80) and (72, 80) of radius 30, nothing elsewhere.
            if (r.painted) {
                EXPECT_GT(at(60, 80), 100) << r.maskValue;
                EXPECT_GT(at(72, 80), 100) << r.maskValue;
            } else {
                EXPECT_EQ(0, at(60, 80));
            }
            EXPECT_EQ(0, at(300, 300));
        }
    }
    // Without the photo's size the corrections are left out.
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    const SXLrMetadata m =
        crsOf({{"PaintBasedCorrections", QVariantList{QVariantMap{{"LocalExposure2012", "1"}}}}});
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));
    EXPECT_TRUE(localAdjustments(stack.get()).empty());
}

namespace {

// The heal strokes and the retouch group's strokes, in the order they
// apply (their order; a group keeps its newest stroke first).
std::vector<VXCoreStackBundleHealingStroke*> healStrokes(PCStackCtrlr* stack) {
    // Two groups hold strokes, heals and clones, and each keeps the newest first. Walking each
    // from its end gives oldest first, and the sort by order then merges the two into the sequence
    // in which they apply. A missing group starts at -1 and adds nothing.
    std::vector<VXCoreStackBundleHealingStroke*> out;
    for (VXCoreStackGroup* group : {stack->healingBrushGroup(), stack->retouchGroup()})
        for (int32_t i = group ? group->bundleCount() - 1 : -1; i >= 0; --i)
            if (auto* b = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(i)))
                out.push_back(b);
    // Stable, so strokes with equal order keep the sequence in which they were collected.
    std::stable_sort(out.begin(), out.end(),
                     [](auto* a, auto* b) { return a->strokeData().order < b->strokeData().order; });
    return out;
}

// A null sx or sy leaves that source entry out of the map altogether, which is how the tests make
// a spot without a source. The source's horizontal place is stored under SourceX and its vertical
// one under OffsetY.
QVariantMap spot(const char* type, const char* opacity, const char* feather, const char* sx, const char* sy,
                 const QVariantList& masks) {
    QVariantMap area{{"SpotType", type}, {"Opacity", opacity}, {"Feather", feather}, {"Masks", masks}};
    if (sx) area.insert("SourceX", sx);
    if (sy) area.insert("OffsetY", sy);
    return area;
}

constexpr int32_t kSpotW = 160, kSpotH = 120;

// Grained grey with two dark dots, at (40, 30) and (120, 90).
VXImageRef spottedPhoto() {
    // The caller owns the returned image and wraps it in an owner. It is 16 bits per channel with
    // three interleaved channels.
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, kSpotW, kSpotH}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &image);
    std::vector<uint16_t> px(size_t(kSpotW) * kSpotH * 3);
    for (int32_t y = 0; y < kSpotH; ++y)
        for (int32_t x = 0; x < kSpotW; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                // Each dot is a disc of radius 4, since 16 is the squared distance.
                const bool dot = (x - 40) * (x - 40) + (y - 30) * (y - 30) <= 16 ||
                                 (x - 120) * (x - 120) + (y - 90) * (y - 90) <= 16;
                // A hash of position and channel gives the same grain in every run, from 28000 to
                // 32000 around a mean of 30000. The products wrap, which is defined for unsigned
                // numbers. The remainder is turned into a signed value before 2000 is taken off,
                // so the grain can go below the mean.
                const uint32_t h =
                    uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
                px[(size_t(y) * kSpotW + size_t(x)) * 3 + size_t(p)] =
                    dot ? 4000 : uint16_t(30000 + int32_t(h % 4001u) - 2000);
            }
    VXImageWrite2(image, VXRect{0, 0, kSpotW, kSpotH}, 0, -1, px.data(), 0, 0);
    return image;
}

// Averages the first channel over a disc of the rendered photo. The disc is not clipped to the
// picture, so callers have to keep it inside. A failed render gives 0 after the failed
// expectation.
double renderedMean(PCStackCtrlr* stack, double cx, double cy, double r) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(kVXNoErr, stack->createImage(VXCoreStackCreateImageParams(1, "test"), &out));
    // Takes ownership at once, so the image is released on the early return too.
    VXCoreImageOwner owner(out);
    if (!out) return 0;
    const VXRect b = VXImageGetBounds(out->vxImage());
    EXPECT_EQ(kSpotW, b.width);
    std::vector<uint16_t> px(size_t(b.width) * b.height * 3);
    VXImageRead2(out->vxImage(), b, 0, -1, px.data(), 0, 0);
    double sum = 0;
    int n = 0;
    for (int32_t y = int32_t(cy - r); y <= int32_t(cy + r); ++y)
        for (int32_t x = int32_t(cx - r); x <= int32_t(cx + r); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                sum += px[(size_t(y) * size_t(b.width) + size_t(x)) * 3];
                ++n;
            }
    return n ? sum / n : 0;
}

} // namespace

TEST(MigrationRetouch, TwoSpotsBecomeTwoHealingStrokesThatHealTheRenderedPhoto) {
    VXImageOwner image(spottedPhoto());
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    VXCoreStackImageParams params;
    params.setBaseImage(image.get());
    ASSERT_EQ(kVXNoErr, stack.get()->loadImage(&params));
    ASSERT_EQ(kVXNoErr, stack.get()->configure());
    // The measured disc of radius 3 lies within the dot of radius 4, so its mean is that of the
    // dark dot. This shows the photo is spotted before the migration; otherwise the checks after
    // it would prove nothing.
    ASSERT_LT(renderedMean(stack.get(), 40, 30, 3), 10000);
    ASSERT_LT(renderedMean(stack.get(), 120, 90, 3), 10000);

    // Sixteen entries of which two are usable. Places are fractions of 160 x 120, so (0.25, 0.25)
    // is (40, 30), while the radius is a fraction of the longer side: 0.05 * 160 = 8. The bad ones
    // differ in a single fault each where possible, such as a place outside the photo, a missing
    // size, a radius of 0 or an unknown type.
    const QVariantList areas{
        // A heal spot over (40, 30), radius 8, healed from (80, 30).
        spot("heal", "1", "0.5", "0.5", "0.25",
             {QVariantMap{{"X", "0.25"}, {"Y", "0.25"}, {"SizeY", "0.05"}}}),
        // A clone spot of dabs over (120, 90) and (122, 90), cloned from (80, 90).
        spot("clone", "0.8", "0.25", "0.5", "0.75",
             {QVariantMap{{"Radius", "0.05"}, {"Dabs", QVariantList{"d 0.75 0.75", "d 0.7625 0.75"}}}}),
        // Bad spots: each is skipped, nothing else is lost.
        spot("heal", "1", "nan", "0.5", "0.5", {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        spot("heal", "inf", "0.5", "0.5", "0.5",
             {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        spot("heal", "1", "0.5", "0.5", "0.5", {QVariantMap{{"X", "1.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        spot("heal", "1", "0.5", "0.5", "0.5", {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}}}),
        spot("heal", "1", "0.5", "0.5", "0.5", {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "-1"}}}),
        spot("clone", "1", "0.5", nullptr, nullptr,
             {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        spot("clone", "1", "0.5", "7", "0.5", {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        spot("clone", "1", "0.5", "0.5", "0.5",
             {QVariantMap{{"Radius", "0.05"}, {"Dabs", QVariantList{"d 0.5", "x 0.5 0.5", "d nan 0.5", 7}}}}),
        spot("clone", "1", "0.5", "0.5", "0.5",
             {QVariantMap{{"Radius", "0"}, {"Dabs", QVariantList{"d 0.5 0.5"}}}}),
        spot("blur", "1", "0.5", "0.5", "0.5", {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}}),
        QVariantMap{{"SpotType", "heal"}, {"Opacity", "1"}, {"Feather", "0.5"}},
        QVariantMap{{"SpotType", "heal"}, {"Feather", "0.5"}, {"Masks", QVariantList{}}},
        spot("heal", "1", "0.5", "0.5", "0.5", {}),
        QVariant(3),
    };
    SXLrMetadata m = crsOf({{"RetouchAreas", areas}});
    m.exif = {{"dimensions", "160 x 120"}};
    // The stack already holds a loaded and configured photo, so the strokes can be rendered below
    // with no further setup.
    ASSERT_EQ(kVXNoErr, F::createStack(stack.get(), &m, nullptr, false, QImage(), QSize()));

    PCStackCtrlrOwner back = reopen(stack.get());
    for (PCStackCtrlr* s : {stack.get(), back.get()}) {
        const auto strokes = healStrokes(s);
        ASSERT_EQ(2u, strokes.size());
        const VXCoreStackHealStrokeData heal = strokes[0]->strokeData();
        ASSERT_EQ(1u, heal.dabs.size());
        EXPECT_DOUBLE_EQ(40, heal.dabs[0].x);
        EXPECT_DOUBLE_EQ(30, heal.dabs[0].y);
        EXPECT_DOUBLE_EQ(8, heal.dabs[0].radius);
        EXPECT_EQ(QSize(kSpotW, kSpotH), heal.imageSize);
        EXPECT_EQ(0, heal.healMode);
        EXPECT_EQ(QString::fromLatin1(PCModel::kBundleHealingStroke), strokes[0]->classID());
        EXPECT_DOUBLE_EQ(0.5, heal.feather);
        // The offset is the source minus the first dab: 80 - 40 = 40 for the heal, and 80 - 120 =
        // -40 for the clone further down. The second dab of the clone uses the same offset and
        // does not get one of its own.
        EXPECT_EQ(QPointF(40, 0), heal.sourceOffset);
        EXPECT_EQ(QPointF(), heal.destOffset);
        EXPECT_FLOAT_EQ(1.0f, strokes[0]->opacity());

        const VXCoreStackHealStrokeData clone = strokes[1]->strokeData();
        ASSERT_EQ(2u, clone.dabs.size());
        EXPECT_DOUBLE_EQ(120, clone.dabs[0].x);
        EXPECT_DOUBLE_EQ(90, clone.dabs[0].y);
        EXPECT_DOUBLE_EQ(122, clone.dabs[1].x);
        // A clone spot is a clone stroke of the retouch group.
        EXPECT_EQ(VXCoreStackHealStrokeData::kClone, clone.healMode);
        EXPECT_EQ(QString::fromLatin1(PCModel::kBundleRetouchClone), strokes[1]->classID());
        // The two strokes are in different groups, so their order number is what decides which one
        // is applied first. It has to follow the order of the spots in the metadata.
        EXPECT_LT(heal.order, clone.order);
        EXPECT_DOUBLE_EQ(0.25, clone.feather);
        EXPECT_EQ(QPointF(-40, 0), clone.sourceOffset);
        EXPECT_FLOAT_EQ(0.8f, strokes[1]->opacity());
    }
    // The rendered photo has both spots healed.
    EXPECT_NEAR(renderedMean(stack.get(), 40, 30, 3), 30000, 2000);
    // The clone has opacity 0.8, so some of the dot remains: 0.8 * 30000 + 0.2 * 4000 is about
    // 24800. The limit of 19200 leaves room for the feather and still lies far above the dark dot.
    EXPECT_GT(renderedMean(stack.get(), 120, 90, 3), 0.8 * 30000 * 0.8);
}

TEST(MigrationRetouch, SpotPlacesOffsetsAndWhichSpotsClone) {
    // The source is 0.1 of the width to the right of the dab. As shot that is 600 pixels; turned
    // clockwise (6) the fraction points down and is taken of the height, 0.1 * 4000 = 400. The
    // orientations 8 and 3 give the opposite signs.
    struct Row {
        int32_t orientation;
        const char *type, *opacity;
        double x, y, dx, dy;
        // 3 is the clone mode and 0 the heal mode. A heal spot that is partly transparent becomes
        // a clone: opacity 0.5 and 0.9 do, 0.95 and 1 stay heals, so the limit lies between 0.9
        // and 0.95.
        int32_t mode;
    } rows[] = {
        {1, "clone", "1", 3000, 2000, 600, 0, 3},  {6, "clone", "1", 3000, 2000, 0, 400, 3},
        {8, "clone", "1", 3000, 2000, 0, -400, 3}, {3, "clone", "1", 3000, 2000, -600, 0, 3},
        {1, "heal", "1", 3000, 2000, 600, 0, 0},   {1, "heal", "0.5", 3000, 2000, 600, 0, 3},
        {1, "heal", "0.9", 3000, 2000, 600, 0, 3}, {5, "heal", "0.95", 3000, 2000, 600, 0, 0},
    };
    for (const Row& r : rows) {
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        SXLrMetadata m = crsOf(
            {{"RetouchAreas",
              QVariantList{spot(r.type, r.opacity, "0.25", "0.6", "0.5",
                                {QVariantMap{{"Radius", "0.01"}, {"Dabs", QVariantList{"d 0.5 0.5"}}}})}}});
        m.exif = {{"dimensions", "6000 x 4000"}};
        m.xmp = {{"orientation", r.orientation}};
        // Calls the single step directly on an empty stack. No photo has to be loaded, as the
        // places come from the metadata alone.
        ASSERT_EQ(kVXNoErr, F::applyRetouchCorrections(stack.get(), m));
        const auto strokes = healStrokes(stack.get());
        ASSERT_EQ(1u, strokes.size()) << r.orientation << r.type << r.opacity;
        const VXCoreStackHealStrokeData d = strokes[0]->strokeData();
        ASSERT_EQ(1u, d.dabs.size());
        EXPECT_NEAR(r.x, d.dabs[0].x, 1e-6) << r.orientation;
        EXPECT_NEAR(r.y, d.dabs[0].y, 1e-6) << r.orientation;
        // The radius is 0.01 * 6000 = 60 in every orientation, because it follows the longer side
        // and not the turned width.
        EXPECT_NEAR(60, d.dabs[0].radius, 1e-6);
        EXPECT_NEAR(r.dx, d.sourceOffset.x(), 1e-6) << r.orientation;
        EXPECT_NEAR(r.dy, d.sourceOffset.y(), 1e-6) << r.orientation;
        EXPECT_EQ(r.mode, d.healMode) << r.type << r.opacity;
    }
    // Without the photo's size nothing is added.
    PCStackCtrlrOwner stack(new PCStackCtrlr());
    // A valid spot, so the missing photo size is the one reason why no stroke is added. The step
    // still reports success.
    const SXLrMetadata m = crsOf(
        {{"RetouchAreas", QVariantList{spot("heal", "1", "0.5", "0.5", "0.5",
                                            {QVariantMap{{"X", "0.5"}, {"Y", "0.5"}, {"SizeY", "0.05"}}})}}});
    ASSERT_EQ(kVXNoErr, F::applyRetouchCorrections(stack.get(), m));
    EXPECT_TRUE(healStrokes(stack.get()).empty());
}
