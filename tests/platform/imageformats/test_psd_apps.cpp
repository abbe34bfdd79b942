// Layered Photoshop files written by other applications (GIMP, Krita,
// ImageMagick) read as an independent reader (psd-tools, through
// psd_oracle.py) reads them: layer names, order, bounds, visibility, opacity,
// blend modes and masks, and the stored composite within one level,
// partly transparent pixels included. Also files of our own writer with a
// partly transparent composite, read by the same outside reader.

#include <sstream>

#include "format_test_util.h"

using namespace fmttest;

namespace {

// Checks layered Photoshop files by reading each one twice, with the VX reader and with an outside
// Python script, and comparing the two results. askOracle runs the script and turns its
// tab-separated text and raw sample files into an Oracle, which is usable only when its ok flag is
// set. The parameterized test walks the layers of both sides by index and then hands the stored
// composite to expectSameComposite. Another test makes its own translucent files, and the last one
// compares a composite-only read with a full read by document status.
struct OracleLayer {
    std::string name;
    // Edges, not sizes: right and bottom lie one past the last pixel, so left 10 and right 50 mean
    // a width of 40.
    int left = 0, top = 0, right = 0, bottom = 0;
    bool visible = false;
    int opacity = 0;
    // The four-character key as the file spells it, padding space included, to be compared with
    // what blendKey returns.
    std::string blend;
    bool hasMask = false;
    int maskLeft = 0, maskTop = 0, maskRight = 0, maskBottom = 0, maskDefault = 0;
    bool maskDisabled = false;
    std::vector<uint8_t> maskPixels; // 8 bits over the mask's bounds, when the oracle wrote them
};

struct Oracle {
    // Stays false until the script has succeeded and the composite has exactly the size its header
    // line implies. Tests assert it before calling sample, which does no bounds check of its own.
    bool ok = false;
    int width = 0, height = 0, depth = 0, mode = 0, channels = 0, planes = 0;
    std::vector<OracleLayer> layers;
    std::vector<uint8_t> composite; // interleaved samples, 16-bit little-endian at depth 16

    uint32_t sample(int x, int y, int p) const {
        // Planes is the stride between pixels. With width 40 and 4 planes, plane 1 of pixel (3, 2)
        // is sample (2 * 40 + 3) * 4 + 1 = 333, which at depth 16 is bytes 666 and 667, low byte
        // first.
        const size_t i = (size_t(y) * size_t(width) + size_t(x)) * size_t(planes) + size_t(p);
        return depth == 16 ? uint32_t(composite[2 * i] | (composite[2 * i + 1] << 8)) : composite[i];
    }
};

// Layer names travel as hex so that a tab or line break inside a name cannot split the fields
// askOracle parses. "6869" becomes "hi", and a lone "-" stands for an empty name.
std::string fromHex(const std::string& hex) {
    if (hex == "-") return {};
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += char(std::stoi(hex.substr(i, 2), nullptr, 16));
    return out;
}

// The script gets the path to read and a path for raw samples, and its standard output is
// redirected to a text file. Both outputs are named after the input's file name and placed through
// tempPath, not beside the fixture.
Oracle askOracle(const std::string& path) {
    Oracle o;
    const std::string base = tempPath(std::filesystem::path(path).filename().string());
    const std::string text = base + ".oracle.txt", raw = base + ".oracle.raw";
    // A failed run returns with ok still false, so the calling test reports it through its own
    // assertion.
    if (run(std::string(SCALORA_PYTHON) + " " + SCALORA_PSD_ORACLE + " '" + path + "' '" + raw + "' > '" +
            text + "'") != 0)
        return o;
    std::istringstream lines(std::string([&] {
        std::vector<uint8_t> b = readBytes(text);
        return std::string(b.begin(), b.end());
    }()));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream f(line);
        std::string kind;
        std::getline(f, kind, '\t');
        std::vector<std::string> v;
        for (std::string field; std::getline(f, field, '\t');)
            v.push_back(field);
        // A line counts only with the exact number of fields. A missing doc line leaves width at 0
        // and so ok false; a skipped layer line shows up later as a differing layer count.
        if (kind == "doc" && v.size() == 6) {
            o.width = std::stoi(v[0]), o.height = std::stoi(v[1]), o.depth = std::stoi(v[2]);
            o.mode = std::stoi(v[3]), o.channels = std::stoi(v[4]), o.planes = std::stoi(v[5]);
        } else if (kind == "layer" && v.size() == 15) {
            OracleLayer l;
            l.name = fromHex(v[0]);
            l.left = std::stoi(v[1]), l.top = std::stoi(v[2]), l.right = std::stoi(v[3]),
            l.bottom = std::stoi(v[4]);
            l.visible = v[5] == "1", l.opacity = std::stoi(v[6]), l.blend = v[7];
            l.hasMask = v[8] == "1";
            l.maskLeft = std::stoi(v[9]), l.maskTop = std::stoi(v[10]), l.maskRight = std::stoi(v[11]);
            l.maskBottom = std::stoi(v[12]), l.maskDefault = std::stoi(v[13]), l.maskDisabled = v[14] == "1";
            o.layers.push_back(l);
        }
    }
    // Mask files are numbered by the layer's position in the script's output, so the third layer's
    // mask is ".mask2". A layer without a file keeps an empty vector, which the test's size check
    // catches unless the mask has no area.
    for (size_t i = 0; i < o.layers.size(); ++i)
        if (o.layers[i].hasMask && std::filesystem::exists(raw + ".mask" + std::to_string(i)))
            o.layers[i].maskPixels = readBytes(raw + ".mask" + std::to_string(i));
    o.composite = readBytes(raw);
    // This equality is what keeps sample inside the buffer. A 40 x 24 picture with 4 planes needs
    // 3840 bytes at depth 8 and 7680 at depth 16.
    o.ok = o.width > 0 && o.composite.size() ==
                              size_t(o.width) * size_t(o.height) * size_t(o.planes) * (o.depth == 16 ? 2 : 1);
    return o;
}

// The keys the format gives our blend codes.
std::string blendKey(int32_t code) {
    // Keys shorter than four letters are filled with a space, as in "mul ", and the comparison
    // with the oracle's text is exact.
    static const std::pair<int32_t, const char*> keys[] = {
        {kVXBlendNormal, "norm"},      {kVXBlendMultiply, "mul "},   {kVXBlendScreen, "scrn"},
        {kVXBlendOverlay, "over"},     {kVXBlendDarken, "dark"},     {kVXBlendLighten, "lite"},
        {kVXBlendDifference, "diff"},  {kVXBlendColorDodge, "div "}, {kVXBlendColorBurn, "idiv"},
        {kVXBlendSoftLight, "sLit"},   {kVXBlendHardLight, "hLit"},  {kVXBlendExclusion, "smud"},
        {kVXBlendHue, "hue "},         {kVXBlendSaturation, "sat "}, {kVXBlendColor, "colr"},
        {kVXBlendLuminosity, "lum "},  {kVXBlendDissolve, "diss"},   {kVXBlendLinearBurn, "lbrn"},
        {kVXBlendLinearDodge, "lddg"}, {kVXBlendPassThrough, "pass"}};
    for (const auto& [c, k] : keys)
        if (c == code) return k;
    // No real key is one character long, so a blend code missing from the table fails the
    // comparison instead of matching by accident.
    return "?";
}

// A read error is recorded without stopping the test, so callers must check the returned pointer
// before they use it. The options are needed only during the read and are released right after it.
DocPtr readWithComposite(const std::string& path) {
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    VXImageFormatOptionsSetAlwaysLoadComposite(options, true);
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), options, nullptr, &doc), kVXNoErr) << path;
    VXImageFormatOptionsRelease(options);
    return DocPtr(doc);
}

// Our composite against the oracle's: every colour sample within one level
// where the pixel shows anything, and the transparency where ours has one.
void expectSameComposite(VXImageRef ours, const Oracle& o, const std::string& what, bool partlyTransparent) {
    // A failed ASSERT here leaves only this function; the calling test carries on with its next
    // statement.
    ASSERT_TRUE(ours) << what;
    const VXRect b = VXImageGetBounds(ours);
    ASSERT_EQ(b.width, o.width) << what;
    ASSERT_EQ(b.height, o.height) << what;
    ASSERT_EQ(VXImageGetDepth(ours), o.depth) << what;
    const int planes = VXImageGetNumPlanes(ours);
    const int alpha = VXImageGetTransparency(ours);
    // Transparency counts as 0 or 1 plane and comes after the colours. An RGBA image has 4 - 1 = 3
    // colour planes, numbers 0 to 2, and its alpha is plane 3.
    const int colour = planes - alpha;
    // The oracle may hold more planes than our image, but not fewer, or the indices below would
    // run into the next pixel.
    ASSERT_LE(planes, o.planes) << what;
    int worst = 0, partly = 0;
    for (int y = 0; y < b.height; ++y)
        for (int x = 0; x < b.width; ++x) {
            if (alpha) {
                const uint32_t a = sampleAt(ours, x, y, colour);
                // Alpha is compared before the skip below, so a pixel that is clear in ours but
                // visible in the oracle's still counts as a difference.
                worst = std::max(worst, std::abs(int(a) - int(o.sample(x, y, colour))));
                // A fully transparent pixel shows no colour, so the two readers may disagree on
                // what lies beneath it.
                if (a == 0) continue;
                if (a < (o.depth == 16 ? 65535u : 255u)) ++partly;
            }
            for (int p = 0; p < colour; ++p)
                worst = std::max(worst, std::abs(int(sampleAt(ours, x, y, p)) - int(o.sample(x, y, p))));
        }
    // The limit is one step at the image's own depth: 1 in 255 at 8 bits, 1 in 65535 at 16.
    // Keeping the worst value gives one failure per image instead of one per sample.
    EXPECT_LE(worst, 1) << what;
    // Without this count, a file that turned out wholly opaque would pass and the translucent case
    // would go untested.
    if (partlyTransparent) {
        EXPECT_GT(partly, 0) << what << ": no partly transparent pixels to check";
    }
}

struct AppFile {
    const char* file;
    int depth;
    int32_t colorSpace;
    bool groups;            // the file holds groups, which our flat layer list cannot hold
    bool partlyTransparent; // its composite has partly transparent pixels
};

// GoogleTest accepts only letters, digits and underscores in parameter names, so "gimp-rgb8.psd"
// becomes "gimp_rgb8_psd". Names must also stay unique, so two files may not differ in punctuation
// alone.
std::string appFileName(const ::testing::TestParamInfo<AppFile>& info) {
    std::string name = info.param.file;
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

class PsdFromApps : public ::testing::TestWithParam<AppFile> {};

} // namespace

TEST_P(PsdFromApps, ReadsAsAnIndependentReaderDoes) {
    const AppFile& param = GetParam();
    const std::string path = fixturePath(param.file);
    const Oracle o = askOracle(path);
    // Everything below compares against the oracle, so an unusable one ends the test here.
    ASSERT_TRUE(o.ok) << "psd-tools could not read " << path;
    DocPtr doc = readWithComposite(path);
    ASSERT_TRUE(doc);
    EXPECT_EQ(VXDocGetDepth(doc.get()), param.depth);
    EXPECT_EQ(VXDocGetColorSpaceType(doc.get()), param.colorSpace);
    // Groups do not make the read fail. The document still arrives with its layers, and only its
    // status tells that something was left out.
    EXPECT_EQ(VXDocGetStatus(doc.get()), param.groups ? kVXDocStatusUnsupportedElements : kVXDocStatusOK);

    // Fatal, because the loop pairs layers by index. That pairing also checks the order: two
    // swapped layers would differ in name or bounds.
    ASSERT_EQ(VXDocGetLayerCount(doc.get()), int(o.layers.size()));
    for (size_t i = 0; i < o.layers.size(); ++i) {
        const OracleLayer& want = o.layers[i];
        VXLayerRef layer = VXDocGetLayerAtIndex(doc.get(), int32_t(i));
        SCOPED_TRACE(want.name);
        EXPECT_EQ(VXLayerGetName(layer), want.name);
        const VXRect b = VXLayerGetBounds(layer);
        if (want.right > want.left && want.bottom > want.top) {
            EXPECT_TRUE(
                VXRectEqual(b, VXRect{want.left, want.top, want.right - want.left, want.bottom - want.top}))
                << b.x << "," << b.y << " " << b.width << "x" << b.height;
        } else {
            // For an empty layer only the lack of area is compared, since the two readers may
            // place an empty rectangle differently.
            EXPECT_TRUE(b.width == 0 || b.height == 0);
        }
        EXPECT_EQ(VXLayerGetVisible(layer), want.visible);
        EXPECT_EQ(VXLayerGetOpacity(layer), want.opacity);
        EXPECT_EQ(blendKey(VXLayerGetBlend(layer)), want.blend);
        VXMaskRef mask = VXLayerGetLayerMask(layer);
        // Fatal on a mismatch, since the mask fields on the oracle's side mean something only when
        // both sides have a mask.
        ASSERT_EQ(mask != nullptr, want.hasMask);
        if (mask) {
            EXPECT_TRUE(VXRectEqual(VXMaskGetBounds(mask),
                                    VXRect{want.maskLeft, want.maskTop, want.maskRight - want.maskLeft,
                                           want.maskBottom - want.maskTop}));
            EXPECT_EQ(VXMaskGetDefaultColor(mask), want.maskDefault);
            EXPECT_EQ(VXMaskGetEnabled(mask), !want.maskDisabled);
            const int mw = want.maskRight - want.maskLeft, mh = want.maskBottom - want.maskTop;
            VXImageRef pixels = VXMaskGetImage(mask);
            // Checked before the loop, which indexes maskPixels without a bound. It also catches a
            // mask whose pixel file was never written.
            ASSERT_EQ(want.maskPixels.size(), size_t(mw) * size_t(mh));
            // A mask without an image is accepted only when it covers no area, in which case the
            // loops below never touch the null image.
            ASSERT_TRUE(pixels || mw * mh == 0);
            int worst = 0;
            for (int y = 0; y < mh; ++y)
                for (int x = 0; x < mw; ++x) {
                    // Our mask image is addressed in document coordinates, hence the added left
                    // and top, while the oracle's bytes start at the mask's own corner.
                    uint32_t v = sampleAt(pixels, want.maskLeft + x, want.maskTop + y, 0);
                    // Brings 16 bits to the oracle's 8 with rounding, as 65535 is 255 * 257: 65535
                    // gives 255 and 32768 gives 128.
                    if (VXImageGetDepth(pixels) == 16) v = (v + 128) / 257;
                    worst = std::max(
                        worst, std::abs(int(v) - int(want.maskPixels[size_t(y) * size_t(mw) + size_t(x)])));
                }
            EXPECT_LE(worst, 1) << "mask pixels";
        }
    }
    expectSameComposite(VXDocGetCompositeImage(doc.get()), o, param.file, param.partlyTransparent);
}

// Every GIMP and Krita file here holds groups, and no ImageMagick file does. The last column must
// match the fixture's real pixels, because true demands at least one partly transparent pixel in
// the composite.
INSTANTIATE_TEST_SUITE_P(Formats, PsdFromApps,
                         ::testing::Values(AppFile{"gimp-rgb8.psd", 8, kVXColorSpaceRGB, true, false},
                                           AppFile{"gimp-rgba8.psd", 8, kVXColorSpaceRGB, true, true},
                                           AppFile{"gimp-rgba16.psd", 16, kVXColorSpaceRGB, true, true},
                                           AppFile{"gimp-grey8.psd", 8, kVXColorSpaceGray, true, false},
                                           AppFile{"gimp-greya16.psd", 16, kVXColorSpaceGray, true, true},
                                           AppFile{"krita-rgba8.psd", 8, kVXColorSpaceRGB, true, false},
                                           AppFile{"krita-rgba16.psd", 16, kVXColorSpaceRGB, true, true},
                                           AppFile{"krita-grey8.psd", 8, kVXColorSpaceGray, true, false},
                                           AppFile{"im-cmyk8.psd", 8, kVXColorSpaceCMYK, false, false},
                                           AppFile{"im-cmyk16.psd", 16, kVXColorSpaceCMYK, false, false},
                                           AppFile{"im-grey16.psd", 16, kVXColorSpaceGray, false, false},
                                           AppFile{"im-rgb16.psb", 16, kVXColorSpaceRGB, false, false}),
                         appFileName);

// Our writer mixes a partly transparent composite with white, as the
// format's readers expect: the outside reader gets the true colours back,
// and so do we.
TEST(PsdComposite, PartlyTransparentCompositeKeepsItsColoursBothWays) {
    // Depth and file type both go into the file name, so the four combinations do not overwrite
    // one another.
    for (int depth : {8, 16})
        for (int32_t type : {kVXImageFormatPSD, kVXImageFormatPSB}) {
            DocPtr doc(VXDocCreateWithParams({0, 0, 40, 24}, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch,
                                             72, 72));
            VXLayerRef glass = addLayer(doc.get(), "Glass", {0, 0, 40, 24}, depth, 11, true);
            // Two thirds opaque: a file keeps 8 bits of the matted colour,
            // which gives back the true colour within one level only where
            // the pixel covers at least half.
            const uint32_t max = depth == 16 ? 65535 : 255;
            // Every third column gets alpha 170 of 255, or 43690 of 65535, and the rest keep
            // theirs. At 170, a rounding error of half a level in the matted colour grows by 255 /
            // 170 to 0.75, still within one level; at a quarter coverage it would grow to 2.
            for (int y = 0; y < 24; ++y)
                for (int x = 0; x < 40; ++x)
                    if (x % 3 == 0) setSample(VXLayerGetImage(glass), x, y, 3, max * 2 / 3);
            const std::string path =
                tempPath("glass" + std::to_string(depth) + (type == kVXImageFormatPSB ? ".psb" : ".psd"));
            ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
            VXImageRef expected = nullptr;
            // The reference is flattened from the document in memory and never passes through the
            // file, so an error in the writer cannot hide in both sides of the comparison.
            ASSERT_EQ(VXDocCreateFlattenedImage(doc.get(), &expected), kVXNoErr);
            const Oracle o = askOracle(path);
            ASSERT_TRUE(o.ok);
            expectSameComposite(expected, o, path, true);
            DocPtr back = readWithComposite(path);
            ASSERT_TRUE(back);
            // The second direction: our own reader has to undo the white matte as well, to within
            // the same single step.
            EXPECT_LE(maxDifference(expected, VXDocGetCompositeImage(back.get())), 1) << path;
            VXImageRelease(expected);
        }
}

// A read that wants only the composite still says whether the file holds
// groups or other elements its document lacks, as the full read does: a save
// over the file relies on it.
TEST(PsdFromAppsCompositeOnly, KeepsTheFullReadsStatus) {
    for (const char* name : {"gimp-rgb8.psd", "gimp-rgba16.psd", "gimp-grey8.psd", "krita-rgba8.psd",
                             "krita-rgba16.psd", "im-cmyk8.psd", "im-rgb16.psb"}) {
        const std::string path = fixturePath(name);
        VXDocRef full = nullptr;
        // Fatal, because the status of this full read is the reference for the composite-only one.
        ASSERT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &full), kVXNoErr) << name;
        VXImageFormatOptionsRef options = nullptr;
        VXImageFormatOptionsCreate(&options);
        VXImageFormatOptionsSetCompositeOnly(options, true);
        VXDocRef flat = nullptr;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), options, nullptr, &flat), kVXNoErr) << name;
        VXImageFormatOptionsRelease(options);
        // The composite-only read is checked without stopping the test, so flat may still be null
        // here.
        if (flat) {
            EXPECT_EQ(VXDocGetStatus(flat), VXDocGetStatus(full)) << name;
        }
        // Comparing the two reads alone would pass if both wrongly reported OK, so one file known
        // to hold groups pins the actual value.
        if (std::string(name) == "gimp-rgb8.psd") {
            EXPECT_EQ(VXDocGetStatus(full), kVXDocStatusUnsupportedElements);
        }
        VXDocRelease(flat);
        VXDocRelease(full);
    }
}
