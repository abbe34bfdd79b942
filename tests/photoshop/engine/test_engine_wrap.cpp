// The engine road's preference file, rotated crop and gallery wrap: a file
// named by 'Path' sets the crop, its angle and the wrap; the document ends
// with the crop's geometry and wings of the chosen method around it.

#include <cmath>
#include <fstream>

#include "EngineRoadFixture.h"

using namespace enginetest;

namespace {

// One preference entry: <key>name</key> and an XML value text.
struct Pref {
    const char* key;
    // Written into the file as it stands, without escaping. Its tag sets the type the loader sees,
    // so Real and Int of the same number are different input.
    std::string value;
};

// std::to_string prints six decimals, so 0.0001 becomes 0.000100 and is not lost. A value below
// half a millionth would turn into zero.
std::string Real(double v) {
    return "<real>" + std::to_string(v) + "</real>";
}
std::string Int(int v) {
    return "<integer>" + std::to_string(v) + "</integer>";
}
std::string Bool(bool v) {
    return v ? "<true/>" : "<false/>";
}

// Each run goes through runWith: it writes the entries to a file, plays the action with that
// file's path and deletes the file again. The tests then look at host.doc.
class EngineWrap : public EngineRoad {
protected:
    std::string writePrefs(const std::vector<Pref>& prefs) {
        const std::string path = tmp + "/prefs.plist";
        // The stream closes when the function returns, so the file is complete on disk before the
        // action reads it.
        std::ofstream out(path);
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
        for (const Pref& p : prefs)
            out << "<key>" << p.key << "</key>" << p.value << "\n";
        out << "</dict>\n</plist>\n";
        return path;
    }
    // Runs with the preference file and magnification 1 (the file decides).
    PIErr32 runWith(const std::vector<Pref>& prefs, std::shared_ptr<Descriptor>* recorded = nullptr) {
        Recorded r;
        r.horizMag = r.vertMag = 1.0;
        r.path = writePrefs(prefs);
        const PIErr32 err = host.playAutomation(kEngineAutomation, Parameters(r), kPIDialogSilent, recorded);
        // Deleted whether or not the run succeeded, so it is not around when a test counts what
        // was left behind.
        std::filesystem::remove(r.path);
        return err;
    }
    // Samples lie row by row, so w must be the width of the plane being read: the new document's
    // for results, the old one's for the original. Coordinates are not checked.
    static uint16_t at(const Plane& p, int32_t w, int32_t x, int32_t y) {
        return p[size_t(y) * size_t(w) + size_t(x)];
    }
};

// The overlay colour is pure red, which makes a tint easy to recognise: red full, green empty. An
// overlayAlpha of 0 means no tint.
std::vector<Pref> wrapPrefs(int method, double thickness, double overlayAlpha, bool newLayer) {
    return {{"GalleryWrapEnabled", Bool(true)},
            {"GalleryWrapThickness", Real(thickness)},
            {"GalleryWrapMethod", Int(method)},
            {"GalleryWrapOverlayColorR", Real(1.0)},
            {"GalleryWrapOverlayColorG", Real(0.0)},
            {"GalleryWrapOverlayColorB", Real(0.0)},
            {"GalleryWrapOverlayColorA", Real(overlayAlpha)},
            {"GalleryWrapApplyToNewLayer", Bool(newLayer)}};
}

} // namespace

TEST_F(EngineWrap, PreferenceFileLoadsWithItsTypeRulesAndClamps) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 3);
    std::shared_ptr<Descriptor> recorded;
    // Each entry breaks a rule or confirms a plain value. Grain strength is expected as 40, not
    // 55, since a value of the wrong type leaves the setting as it was.
    ASSERT_EQ(runWith({{"GrainEnabledPref", Bool(true)},
                       {"GrainStrengthPref", Real(55.0)}, // a real where an integer belongs: ignored
                       {"SharpeningEnabledPref", Bool(true)},
                       {"SharpeningPrefRadius", Int(9)}, // clamped to 4
                       {"SharpeningPrefAmount", Int(150)},
                       {"ThresholdPref", Int(5)}, // raised to 10
                       {"BiasYPref", Int(0)},     // raised to 1
                       {"Smoothness", Int(250)}}, // lowered to 100
                      &recorded),
              0);
    ASSERT_TRUE(recorded);
    struct Row {
        const char* key;
        int64_t value;
    } rows[] = {{"mxGE", 1},   {"mxGS", 40}, {"mxSE", 1}, {"mxSR", 4},
                {"mxSA", 150}, {"mxTD", 10}, {"mxBS", 1}, {"mxTS", 100}};
    // The recorded descriptor is read rather than the file, so this shows the values the run ended
    // up with, after the clamps. Switches are compared as 1 through the same integer field.
    for (const Row& row : rows) {
        const Value* v = recorded->find(PICodeOf(row.key));
        ASSERT_NE(v, nullptr) << row.key;
        EXPECT_EQ(v->i, row.value) << row.key;
    }
    EXPECT_EQ(host.doc.width, 40) << "no size keys: the size stays";
}

TEST_F(EngineWrap, RotatedCropEndsWithTheCropsGeometry) {
    host.doc = MakeDocument(Mode::RGB, 8, 120, 90, 5);
    const int32_t before = host.doc.historyStates;
    // The crop starts at (20, 15) in a 120 × 90 document and takes 60 × 40 of it. At 1.5 this
    // gives 90 × 60.
    ASSERT_EQ(runWith({{"WidthPref", Real(120)},
                       {"HeightPref", Real(90)},
                       {"ResolutionPref", Real(300)},
                       {"LeftUnscaledPref", Real(20)},
                       {"TopUnscaledPref", Real(15)},
                       {"WidthUnscaledPref", Real(60)},
                       {"HeightUnscaledPref", Real(40)},
                       {"WidthMagPref", Real(1.5)},
                       {"HeightMagPref", Real(1.5)},
                       {"CropAnglePref", Real(12.0)}}),
              0);
    // The crop, 60 × 40 source pixels at 1.5, rotated back and cut centred.
    EXPECT_EQ(host.doc.width, 90);
    EXPECT_EQ(host.doc.height, 60);
    // Rotating, cropping and resizing still leave one history state.
    EXPECT_EQ(host.doc.historyStates, before + 1);
    // The size alone proves nothing here, since the same crop without an angle would also end at
    // 90 × 60. Only the played rotate event shows that the angle was used.
    bool rotated = false;
    for (const PlayedEvent& e : host.played)
        rotated |= e.event == PIFourCC("Rtte");
    EXPECT_TRUE(rotated);
    EXPECT_EQ(leftovers(), 0u);
}

TEST_F(EngineWrap, AngleOfATenThousandthDoesNotRotate) {
    host.doc = MakeDocument(Mode::Gray, 8, 50, 40, 5);
    ASSERT_EQ(runWith({{"WidthPref", Real(50)},
                       {"HeightPref", Real(40)},
                       {"LeftUnscaledPref", Real(5)},
                       {"TopUnscaledPref", Real(5)},
                       {"WidthUnscaledPref", Real(30)},
                       {"HeightUnscaledPref", Real(20)},
                       {"WidthMagPref", Real(1.0)},
                       {"HeightMagPref", Real(1.0)},
                       {"CropAnglePref", Real(0.0001)}}),
              0);
    // The tiny angle counts as none, but the crop itself still applies: 30 × 20 at a magnification
    // of 1.
    for (const PlayedEvent& e : host.played)
        EXPECT_NE(e.event, PIFourCC("Rtte"));
    EXPECT_EQ(host.doc.width, 30);
    EXPECT_EQ(host.doc.height, 20);
}

TEST_F(EngineWrap, EachMethodBuildsItsWings) {
    // The wings add 8 on each side, so 48 × 36 becomes 64 × 52.
    constexpr int32_t W = 48, H = 36, T = 8;
    struct Row {
        const char* name;
        int method;
        double overlay;
        bool newLayer;
    } rows[] = {{"mirrored", 0, 0.0, false},
                {"mirrored and blurred", 1, 0.0, false},
                {"stretched", 2, 0.0, false},
                {"stretched and blurred", 3, 0.0, true},
                {"tinted", 0, 1.0, true}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        host.doc = MakeDocument(Mode::RGB, 8, W, H, 9);
        const Document original = host.doc;
        ASSERT_EQ(runWith(wrapPrefs(row.method, T, row.overlay, row.newLayer)), 0);
        const Document& d = host.doc;
        ASSERT_EQ(d.width, W + 2 * T);
        ASSERT_EQ(d.height, H + 2 * T);
        // The target is the layer that received the wings: a new one when the preference asks for
        // it, otherwise the document's own layer.
        const Layer& wings = d.layers[size_t(d.target)];
        // Checks both directions: the name must appear when a new layer was asked for and must not
        // when it was not.
        EXPECT_EQ(row.newLayer, wings.name == "Gallery Wrap");
        const Plane& red = wings.channels[0];
        if (row.newLayer) {
            // Opaque wings, the image area left clear on the new layer.
            EXPECT_EQ(at(wings.transparency, d.width, 2, 2), 255);
            EXPECT_EQ(at(wings.transparency, d.width, d.width - 3, d.height / 2), 255);
            EXPECT_EQ(at(wings.transparency, d.width, d.width / 2, d.height / 2), 0);
        } else {
            // The image itself sits unchanged inside the wings.
            EXPECT_EQ(at(red, d.width, T + 5, T + 7), at(original.layers[0].channels[0], W, 5, 7));
        }
        // A full overlay hides the pattern beneath it, so the comparisons further down would mean
        // nothing and are skipped.
        if (row.overlay >= 1.0) {
            EXPECT_EQ(at(red, d.width, 1, 1), 255);
            EXPECT_EQ(at(wings.channels[1], d.width, 1, 1), 0);
            continue;
        }
        // Left wing: column T-1-k mirrors image column k (method 0); the
        // stretched methods spread a quarter-depth strip over the wing.
        int32_t mirrored = 0, compared = 0;
        // Sums of the steps between vertical neighbours, in column 2 of the wing and column 2 of
        // the image. Blurring evens out such steps, so a blurred wing must have the smaller sum.
        double wingVariation = 0, imageVariation = 0;
        // Only rows beside the image are looked at, as the corners have no image pixel next to
        // them.
        for (int32_t y = T; y < T + H; ++y) {
            const uint16_t inner = at(red, d.width, T, y);
            const uint16_t outer = at(red, d.width, T - 1, y);
            // Compares the two columns on either side of the edge, with a tolerance of 12 levels.
            // The count is used only for method 0.
            mirrored += std::abs(int(inner) - int(outer)) <= 12;
            ++compared;
            // The first row is left out because its upper neighbour belongs to a corner.
            if (y > T) {
                wingVariation += std::abs(int(at(red, d.width, 2, y)) - int(at(red, d.width, 2, y - 1)));
                const Plane& image = original.layers[0].channels[0];
                imageVariation += std::abs(int(at(image, W, 2, y - T)) - int(at(image, W, 2, y - T - 1)));
            }
        }
        if (row.method == 0) {
            // With 36 rows the limit is 36 × 9 / 10 = 32 in whole numbers, so at least 33 rows
            // must match.
            EXPECT_GT(mirrored, compared * 9 / 10) << "the wing mirrors the edge";
            // Wing column 2 against document column 13: both lie five columns from their side of
            // the edge. A wing that merely repeats the edge pixel could pass the first check but
            // not this one.
            int32_t deep = 0;
            for (int32_t y = T; y < T + H; ++y)
                deep += std::abs(int(at(red, d.width, T - 1 - 5, y)) - int(at(red, d.width, T + 5, y))) <= 12;
            EXPECT_GT(deep, H * 9 / 10) << "five pixels in, five pixels out";
        }
        if (row.method == 1 || row.method == 3) {
            EXPECT_LT(wingVariation, imageVariation) << "blurred";
        }
        if (row.method == 2) {
            // D = 2: eight wing columns from two strip columns.
            int32_t distinct = 0;
            // Eight columns have seven neighbouring pairs. A plain copy could differ in all seven,
            // while stretching must leave at least one pair equal.
            for (int32_t x = 1; x < T; ++x)
                distinct += at(red, d.width, x, T + 10) != at(red, d.width, x - 1, T + 10);
            EXPECT_LT(distinct, T - 1) << "stretched, not copied";
        }
    }
    EXPECT_EQ(leftovers(), 0u);
    EXPECT_TRUE(prompts.texts.empty());
}

TEST_F(EngineWrap, MethodWithoutStripIsRefusedBeforeTheDocumentChanges) {
    // Method 4 (no strip), and a thickness whose quarter rounds to nothing.
    for (auto prefs : {wrapPrefs(4, 8, 0, false), wrapPrefs(7, 8, 0, false), wrapPrefs(2, 1, 0, false)}) {
        host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 9);
        const Document before = host.doc;
        EXPECT_EQ(runWith(prefs), 1005);
        EXPECT_EQ(host.doc.width, 40);
        // Compares every sample of every channel, so a refusal that came after a first write would
        // show.
        EXPECT_EQ(host.doc.layers[0].channels, before.layers[0].channels);
        EXPECT_EQ(leftovers(), 0u);
    }
}

TEST_F(EngineWrap, SixteenBitWingsStayInTheHostRange) {
    host.doc = MakeDocument(Mode::Gray, 16, 40, 30, 9);
    // Method 0, 6 pixels thick, no tint, on a new layer: the document grows to 52 × 42.
    ASSERT_EQ(runWith(wrapPrefs(0, 6, 0.0, true)), 0);
    const Layer& wings = host.doc.layers[size_t(host.doc.target)];
    // The host's 16-bit samples run from 0 to 32768, not to 65535. The assertion stops at the
    // first sample out of range instead of reporting thousands.
    for (uint16_t v : wings.channels[0])
        ASSERT_LE(v, 32768);
    // The point (1, 1) is inside the corner wing. Opaque is 32768 here, where the 8-bit test
    // expects 255.
    EXPECT_EQ(at(wings.transparency, host.doc.width, 1, 1), 32768) << "opaque in the host's range";
}
