#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "log_capture.h"
#include "same_bits.h"
#include "sxresizepreset.h"

namespace {

struct Size {
    int fit;
    double W, H;
    int units;
    double resolution;
    int resUnits;
    double srcW, srcH;
    double expectW, expectH;
    const char* what;
};

} // namespace

TEST(ResizePreset, TargetSizesForEveryFitModeAndUnit) {
    using P = SXResizePreset;
    const Size cases[] = {
        // Orientation fit: the target's long side follows the photo.
        {P::kFitOrientation, 3000, 2000, P::kUnitPixels, 300, 0, 2000, 3000, 2000, 3000, "portrait"},
        {P::kFitOrientation, 3000, 2000, P::kUnitPixels, 300, 0, 3000, 2000, 3000, 2000, "landscape"},
        {P::kFitOrientation, 3000, 2000, P::kUnitPixels, 300, 0, 2000, 2000, 3000, 2000, "square"},
        {P::kFitOrientation, 4, 6, P::kUnitInches, 300, 0, 3000, 2000, 1800, 1200, "inches per inch"},
        {P::kFitOrientation, 10, 15, P::kUnitCentimeters, 118.11, 1, 2000, 3000, 1181.1, 1771.65,
         "cm per cm"},
        // Long side and short side.
        {P::kFitLongSide, 0, 1000, P::kUnitPixels, 300, 0, 3000, 2000, 1000, 666.667, "long side, landscape"},
        {P::kFitLongSide, 0, 1000, P::kUnitPixels, 300, 0, 2000, 3000, 666.667, 1000, "long side, portrait"},
        {P::kFitShortSide, 0, 1000, P::kUnitPixels, 300, 0, 3000, 2000, 1500, 1000, "short side, landscape"},
        {P::kFitShortSide, 0, 1000, P::kUnitPixels, 300, 0, 2000, 3000, 1000, 1500, "short side, portrait"},
        {P::kFitLongSide, 0, 10, P::kUnitMillimeters, 118.11, 1, 500, 500, 118.11, 118.11, "mm per cm"},
        {P::kFitLongSide, 0, 10, P::kUnitMillimeters, 300, 0, 500, 500, 118.11, 118.11, "mm per inch"},
        {P::kFitLongSide, 0, 1, P::kUnitInches, 100, 1, 500, 500, 254, 254, "inches per cm"},
        {P::kFitLongSide, 0, 2, P::kUnitCentimeters, 300, 0, 500, 500, 236.22, 236.22, "cm per inch"},
        // Exact: the values as they are, whatever the unit.
        {P::kFitExact, 640, 480, P::kUnitInches, 300, 0, 3000, 2000, 640, 480, "exact"},
        // No size: the photo's own.
        {P::kFitOrientation, 0, 0, P::kUnitPixels, 300, 0, 1234, 567, 1234, 567, "no size"},
        // A photo of height 0 counts as square rather than infinitely wide.
        {P::kFitLongSide, 0, 100, P::kUnitPixels, 300, 0, 50, 0, 100, 100, "photo of height 0"},
        // Negative sizes size nothing.
        {P::kFitOrientation, -3000, 2000, P::kUnitPixels, 300, 0, 800, 600, 800, 600, "negative width"},
        {P::kFitLongSide, 0, 4, P::kUnitInches, -300, 0, 800, 600, 800, 600, "negative resolution"},
    };
    for (const Size& c : cases) {
        SCOPED_TRACE(c.what);
        SXResizePreset preset;
        preset.setResizeToFit(c.fit);
        preset.setWidthPref(c.W);
        preset.setHeightPref(c.H);
        preset.setUnitsPref(c.units);
        preset.setResolutionPref(c.resolution);
        preset.setDocResUnitsPref(c.resUnits);
        const QSizeF size = preset.computeTargetSize(c.srcW, c.srcH);
        EXPECT_NEAR(c.expectW, size.width(), 0.01 * std::max(1.0, c.expectW / 1000));
        EXPECT_NEAR(c.expectH, size.height(), 0.01 * std::max(1.0, c.expectH / 1000));
        EXPECT_TRUE(std::isfinite(size.width()) && std::isfinite(size.height()));
    }
}

TEST(ResizePreset, PixelsOfAStoredLengthKeepTheirFiguresToTheBit) {
    // What convertToPixels has always given, pinned exactly (stored resize
    // presets size photos by it): 7.77 in units 0-3 (pixels, inches,
    // centimetres, millimetres) and 7 (none) at 71.3 per inch (0), per
    // centimetre (1) or per unit 5 (none); a unit or resolution unit that
    // is none leaves the value as it is.
    struct Pin {
        int32_t unit, resolutionUnit;
        double pinned;
    };
    const Pin pins[] = {
        {0, 0, 0x1.f147ae147ae14p+2}, {0, 1, 0x1.f147ae147ae14p+2},  {0, 5, 0x1.f147ae147ae14p+2},
        {1, 0, 0x1.150020c49ba5ep+9}, {1, 1, 0x1.5fca66b588312p+10}, {1, 5, 0x1.f147ae147ae14p+2},
        {2, 0, 0x1.b438a3d667efap+7}, {2, 1, 0x1.150020c49ba5ep+9},  {2, 5, 0x1.f147ae147ae14p+2},
        {3, 0, 0x1.5cfa1d1a53333p+4}, {3, 1, 0x1.bb3367a0f9096p+5},  {3, 5, 0x1.f147ae147ae14p+2},
        {7, 0, 0x1.f147ae147ae14p+2}, {7, 1, 0x1.f147ae147ae14p+2},  {7, 5, 0x1.f147ae147ae14p+2},
    };
    for (const Pin& p : pins)
        EXPECT_TRUE(
            samebits::same(SXResizePreset::convertToPixels(7.77, p.unit, 71.3, p.resolutionUnit), p.pinned))
            << "unit " << p.unit << " at 71.3/" << p.resolutionUnit;
    // No resolution gives no pixels; millimetres per centimetre are tenths.
    EXPECT_TRUE(samebits::same(SXResizePreset::convertToPixels(1234.5678, 2, 0, 0), 0x0p+0));
    EXPECT_TRUE(samebits::same(SXResizePreset::convertToPixels(0.1, 3, 300, 1), 0x1.8p+1));
}

TEST(ResizePreset, LoadCopiesEveryKeyWithItsStoredType) {
    VXPresetData source;
    source.setString(VXPreset::kNameKey, "Web 1200");
    source.setInt("PhotoSizeEnabled", 1);
    source.setDouble("WidthPref", 1200.5);
    source.setDouble("SharpeningPrefAmount", 42.75); // kept as an integer
    source.setString("TilingFileName", "tile");
    source.setDouble("GalleryWrapOverlayColorA", 0.5);
    SXResizePreset preset;
    ASSERT_EQ(kVXNoErr, preset.initWithPresetData(source.dictionary()));
    EXPECT_EQ("Web 1200", preset.name());
    EXPECT_TRUE(preset.isPhotoSizeEnabled());
    EXPECT_DOUBLE_EQ(1200.5, preset.getWidthPref());
    EXPECT_EQ(42.0f, preset.getSharpeningPrefAmount());
    EXPECT_EQ("tile", preset.getTilingFileName());
    EXPECT_DOUBLE_EQ(0.5, preset.getGalleryWrapOverlayColorA());
    // Absent keys are there as 0 or empty.
    EXPECT_TRUE(preset.data().hasKey("TilingRows"));
    EXPECT_EQ(0, preset.getTilingRows());
    EXPECT_FALSE(preset.getGalleryWrapEnabled());
    // A fractional value set as a float stays fractional.
    preset.setSharpeningPrefAmount(42.75f);
    EXPECT_EQ(42.75f, preset.getSharpeningPrefAmount());
    preset.setTilingEnabled(true);
    EXPECT_EQ(1, preset.data().intValue("TilingEnabled"));

    // A value that is not finite refuses the load; the preset keeps its data.
    VXPresetData bad;
    bad.setDouble("HeightPref", std::numeric_limits<double>::quiet_NaN());
    {
        scalora_test::LogCapture log;
        EXPECT_EQ(kVXErrBadArgument, preset.initWithPresetData(bad.dictionary()));
        EXPECT_EQ(1, log.count("1005"));
    }
    EXPECT_DOUBLE_EQ(1200.5, preset.getWidthPref());
    EXPECT_EQ("Web 1200", preset.name());

    SXResizePresetFactory factory;
    auto made = factory.createPreset();
    ASSERT_NE(nullptr, dynamic_cast<SXResizePreset*>(made.get()));
}
