// Raw files through our own stages: CFA DNGs of a known linear scene
// decode to that light (white balanced, in sRGB primaries) at full and half
// size and upright by their orientation; brackets of them merge to the
// scene's light; bad files and a raised cancel answer their codes and give
// no image.

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <thread>

#include "raw_brackets.h"
#include "vx/rawprocessing/VXLumoraRawData.h"
#include "vx/rawprocessing/VXRawFileSupport.h"
#include "vx/rawprocessing/VXRawMergeHDR.h"

namespace {

using stng::testing::rawBracketNeutral;
using stng::testing::RawBracketSpec;
using stng::testing::writeCfaDng;

constexpr int kRawW = 96, kRawH = 64;

// A folder of its own, removed with everything in it.
struct RawTempDir {
    std::filesystem::path root;
    RawTempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "rawdecodeXXXXXX").string();
        root = mkdtemp(t.data()) ? t : std::string();
    }
    ~RawTempDir() {
        std::error_code ec;
        if (!root.empty()) std::filesystem::remove_all(root, ec);
    }
    std::string filePath(const std::string& name) const { return (root / name).string(); }
};

// Four colour patches over a left-to-right ramp of six stops.
double rawPatchLight(int x, int y, int plane) {
    static const double colours[4][3] = {{0.8, 0.8, 0.8}, {0.9, 0.3, 0.2}, {0.2, 0.7, 0.3}, {0.25, 0.3, 0.9}};
    const int patch = (x >= kRawW / 2 ? 1 : 0) + (y >= kRawH / 2 ? 2 : 0);
    return colours[patch][plane] * std::exp2(-6.0 + 6.0 * (x % (kRawW / 2)) / (kRawW / 2));
}

double rawSample(VXImageRef image, int x, int y, int plane) {
    return *reinterpret_cast<const uint16_t*>(VXImageGetSamplePointer(image, x, y, plane)) / 65535.0;
}

} // namespace

TEST(RawDecode, CfaDngGivesTheScenesLightAtEverySizeAndOrientation) {
    RawTempDir dir;
    struct Case {
        const char* name;
        int orientation;
        bool half;
        double maxStops; // at half size red and blue come from one site of a cell
    } cases[] = {
        {"full size", 1, false, 0.15}, {"half size", 1, true, 0.3}, {"turned right", 6, false, 0.15}};
    VXImageOwner upright; // the full-size decode of orientation 1
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawBracketSpec spec;
        spec.width = kRawW;
        spec.height = kRawH;
        spec.orientation = c.orientation;
        spec.light = rawPatchLight;
        const std::string path = dir.filePath(std::to_string(c.orientation) + ".dng");
        ASSERT_TRUE(writeCfaDng(path, spec));
        VXImageRef image = nullptr;
        ASSERT_EQ(VXLumoraDecodeForHDR(path, c.half, 3, nullptr, &image), 0);
        VXImageOwner held(image);
        const bool turned = c.orientation == 6;
        const int k = c.half ? 2 : 1;
        ASSERT_EQ(VXImageGetWidth(image), (turned ? kRawH : kRawW) / k);
        ASSERT_EQ(VXImageGetHeight(image), (turned ? kRawW : kRawH) / k);
        ASSERT_EQ(VXImageGetPlaneBytes(image), 2);
        // Inside each patch, away from its edges, the light and its colour.
        double worst = 0;
        for (int y = 4; y < kRawH - 4; y += 3)
            for (int x = 4; x < kRawW - 4; x += 3) {
                if (std::abs(x - kRawW / 2) < 3 || std::abs(y - kRawH / 2) < 3 || x % (kRawW / 2) < 8)
                    continue;
                // Orientation 6: the stored row y is shown as column (h - 1 - y).
                const int ox = turned ? (kRawH - 1 - y) : x, oy = turned ? x : y;
                for (int p = 0; p < 3; ++p) {
                    // At half size a pixel is its 2x2 cell's light.
                    double truth = rawPatchLight(x, y, p);
                    if (c.half)
                        truth = (rawPatchLight(x & ~1, y & ~1, p) + rawPatchLight(x | 1, y & ~1, p) +
                                 rawPatchLight(x & ~1, y | 1, p) + rawPatchLight(x | 1, y | 1, p)) /
                                4;
                    const double got = rawSample(image, ox / k, oy / k, p);
                    worst = std::max(worst, std::abs(std::log2(std::max(got, 1e-6) / truth)));
                }
            }
        EXPECT_LT(worst, c.maxStops);
        if (!turned && !c.half) upright.reset(VXImageRetain(image));
        // The same sensor's samples, only turned: the upright decode, written
        // straight into its image, and the turned one, turned from a buffer,
        // hold the same bytes.
        if (turned && upright) {
            int differing = 0;
            for (int y = 0; y < kRawH; ++y)
                for (int x = 0; x < kRawW; ++x)
                    for (int p = 0; p < 3; ++p)
                        differing +=
                            rawSample(image, kRawH - 1 - y, x, p) != rawSample(upright.get(), x, y, p);
            EXPECT_EQ(differing, 0);
        }
    }
}

TEST(RawDecode, RawBracketsMergeToTheScenesLight) {
    RawTempDir dir;
    VXRawFileSet set;
    const char* times[] = {"1/240", "1/60", "1/15"};
    for (int i = 0; i < 3; ++i) {
        RawBracketSpec spec;
        spec.width = kRawW;
        spec.height = kRawH;
        spec.seed = uint32_t(i + 1);
        spec.exposureTime = times[i];
        const double gain = std::exp2(2.0 * (i - 1));
        // Twelve stops across: the bright end clips in the base frame.
        spec.light = [gain](int x, int, int) { return std::exp2(-9.0 + 12.0 * x / kRawW) * gain; };
        const std::string path = dir.filePath("b" + std::to_string(i) + ".dng");
        ASSERT_TRUE(writeCfaDng(path, spec));
        VXImageRef image = nullptr;
        ASSERT_EQ(VXLumoraDecodeForHDR(path, false, 0, nullptr, &image), 0);
        VXImageOwner held(image);
        ASSERT_TRUE(set.add(image, float(2 * (i - 1)), true));
    }
    VXRawMergeHDR merger;
    merger.mAlign = false;
    merger.setGhostLevel(0);
    VXImageRef merged = nullptr;
    ASSERT_EQ(merger.mergeSet(set, false, &merged), 0);
    VXImageOwner held(merged);
    EXPECT_GT(merger.mLevel, 1.5f);
    const double k = std::exp2(double(merger.mLevel));
    double sum = 0;
    int count = 0;
    for (int y = 4; y < kRawH - 4; ++y)
        for (int x = 4; x < kRawW - 4; ++x) {
            const double truth = std::exp2(-9.0 + 12.0 * x / kRawW);
            if (truth < std::exp2(-7.0) || truth > 3.5) continue;
            sum += std::abs(std::log2(std::max(rawSample(merged, x, y, 1) * k, 1e-9)) - std::log2(truth));
            ++count;
        }
    ASSERT_GT(count, 0);
    EXPECT_LT(sum / count, 0.1);
}

TEST(RawDecode, BadFilesAndCancelAnswerTheirCodes) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.light = rawPatchLight;
    const std::string good = dir.filePath("good.dng");
    ASSERT_TRUE(writeCfaDng(good, spec));
    std::ifstream in(good, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(bytes.size(), 1000u);
    auto write = [&](const char* name, const std::string& data) {
        const std::string path = dir.filePath(name);
        std::ofstream(path, std::ios::binary) << data;
        return path;
    };
    const std::string cases[] = {
        dir.filePath("missing.dng"),
        write("text.dng", "not a raw file at all"),
        write("empty.nef", std::string()),
        write("cut.dng", bytes.substr(0, bytes.size() / 3)),
    };
    for (const std::string& path : cases) {
        SCOPED_TRACE(path);
        VXImageRef image = reinterpret_cast<VXImageRef>(1);
        EXPECT_NE(VXLumoraDecodeForHDR(path, false, 0, nullptr, &image), 0);
        EXPECT_EQ(image, nullptr);
    }
    std::atomic<bool> cancel{true};
    VXImageRef image = nullptr;
    EXPECT_EQ(VXLumoraDecodeForHDR(good, false, 0, &cancel, &image), 1007);
    EXPECT_EQ(image, nullptr);
    // A builder without a decoded file.
    VXRawFileSupport file;
    VXRawProxyBuilder builder;
    EXPECT_EQ(builder.buildLinearImage(file, false, 0, &image), 1005);
}

// LibRaw's OpenMP loops keep to the thread that decodes: OpenMP's runtime
// ends the process (exit status 1) when the system refuses it a thread, so
// its team would break the rule every other thread of the program keeps.
// After a decode on a thread of its own, that thread's OpenMP count is one;
// before, it was the machine's cores.
TEST(RawDecode, LibRawsOpenMPKeepsToTheDecodingThread) {
    using MaxThreads = int (*)();
    const auto maxThreads = reinterpret_cast<MaxThreads>(dlsym(RTLD_DEFAULT, "omp_get_max_threads"));
    ASSERT_NE(maxThreads, nullptr) << "LibRaw of this system is built with OpenMP";
    RawTempDir dir;
    RawBracketSpec spec;
    spec.light = rawPatchLight;
    const std::string path = dir.filePath("one.dng");
    ASSERT_TRUE(writeCfaDng(path, spec));
    int before = 0, after = 0;
    VXResult decoded = -1;
    std::thread decoder([&] {
        before = maxThreads();
        VXImageRef image = nullptr;
        decoded = VXLumoraDecodeForHDR(path, false, 0, nullptr, &image);
        if (image) VXImageRelease(image);
        after = maxThreads();
    });
    decoder.join();
    EXPECT_EQ(decoded, 0);
    EXPECT_EQ(after, 1) << "OpenMP offered " << before << " threads before the decode";
}

// A raw's record: the decode's own pixels and info, the file's camera and
// shot, a proxy the caller may keep, and a lens the database does not know.
TEST(RawDecode, ARawsRecordHoldsTheDecodeAndItsLens) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.light = rawPatchLight;
    const std::string path = dir.filePath("record.dng");
    ASSERT_TRUE(writeCfaDng(path, spec));
    VXImageRef plain = nullptr;
    VXRawLinearImageInfo plainInfo;
    ASSERT_EQ(VXLumoraDecodeForHDR(path, false, 0, nullptr, &plain, &plainInfo), 0);
    VXImageOwner plainHeld(plain);
    VXLumoraRawData* data = nullptr;
    ASSERT_EQ(VXLumoraDecodeForRaw(path, false, 0, nullptr, &data), 0);
    std::unique_ptr<VXLumoraRawData, void (*)(VXLumoraRawData*)> held(data, VXLumoraRelease);
    ASSERT_TRUE(data->image);
    const VXRect b = VXImageGetBounds(plain);
    ASSERT_TRUE(VXRectEqual(b, VXImageGetBounds(data->image)));
    for (int y = 0; y < b.height; ++y)
        ASSERT_EQ(std::memcmp(VXImageGetSamplePointer(plain, 0, y, 0),
                              VXImageGetSamplePointer(data->image, 0, y, 0), size_t(b.width) * 6),
                  0)
            << y;
    EXPECT_TRUE(data->info.rawFile());
    EXPECT_EQ(data->info.calibrateInfo().cameraName, plainInfo.calibrateInfo().cameraName);
    EXPECT_FALSE(data->lens.cameraModel.empty());
    EXPECT_EQ(data->lensCorrection, nullptr);
    EXPECT_FALSE(data->lensCorrectionApplied);
    EXPECT_FALSE(data->lensKnown);
    std::unique_ptr<VXRawProxyBuilder> proxy(data->takeProxy());
    ASSERT_TRUE(proxy);
    EXPECT_EQ(data->proxy, nullptr);
    EXPECT_EQ(proxy->whiteBalance()[1], 1.0f);

    std::atomic<bool> cancel{true};
    data = reinterpret_cast<VXLumoraRawData*>(1);
    EXPECT_EQ(VXLumoraDecodeForRaw(path, false, 0, &cancel, &data), 1007);
    EXPECT_EQ(data, nullptr);
    EXPECT_NE(VXLumoraDecodeForRaw(dir.filePath("missing.dng"), false, 0, nullptr, &data), 0);
    EXPECT_EQ(data, nullptr);
}

TEST(RawSource, TierOneCameraNameAndTheLightOfARawOrAnImage) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.light = rawPatchLight;
    const std::string dng = dir.filePath("camera.dng");
    ASSERT_TRUE(writeCfaDng(dng, spec));
    const std::string text = dir.filePath("text.cr2");
    std::ofstream(text) << "not a raw file at all";
    // Tier 1: LibRaw reads the file and knows its camera's colour (the
    // DNG's colour matrix).
    EXPECT_TRUE(VXLumoraIsRawTier1(dng));
    EXPECT_FALSE(VXLumoraIsRawTier1(text));
    EXPECT_FALSE(VXLumoraIsRawTier1(dir.filePath("missing.dng")));

    // The file's as-shot light: the inverse of its as-shot neutral (the
    // camera's planes are sRGB's), so bluer than daylight: fewer mired.
    VXRawFileSupport file;
    ASSERT_TRUE(file.parseFile(dng));
    VXRawProxyBuilder fromFile;
    EXPECT_TRUE(fromFile.altId().empty());
    ASSERT_TRUE(fromFile.setupSource(&file));
    EXPECT_NE(fromFile.altId().find("Bracket One"), std::string::npos) << fromFile.altId();
    const double expected = VXRawProxyBuilder::kDaylightMired +
                            VXRawProxyBuilder::kMiredPerStop *
                                std::log2(double(rawBracketNeutral()[0]) / double(rawBracketNeutral()[2]));
    EXPECT_NEAR(fromFile.sourceMired(), expected, 2.0);

    // An image's light by its mean colour; relative values take it to the
    // Kelvin light asked for (a unit 100 mired; the tint passes through).
    auto image = [](uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> px(size_t(8) * 6 * 3);
        for (size_t i = 0; i < px.size(); i += 3) {
            px[i] = r;
            px[i + 1] = g;
            px[i + 2] = b;
        }
        return px;
    };
    const struct {
        const char* name;
        std::vector<uint8_t> pixels;
        float kelvin, tint;
        float temperature, outTint; // expected, within 0.01
    } rows[] = {
        {"grey under daylight settings", image(128, 128, 128), 5500, 0.1f, 0.0f, 0.1f},
        {"grey, tungsten settings: cooler", image(128, 128, 128), 3000, 0, -1.0f, 0},
        {"grey, shade settings: warmer", image(128, 128, 128), 7500, -0.2f, 0.485f, -0.2f},
        {"a warm image under daylight settings: warmer", image(140, 128, 116), 5500, 0, 0.452f, 0},
        {"only clipped and black pixels: daylight", image(255, 255, 255), 5500, 0, 0, 0},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VXRawProxyBuilder builder;
        ASSERT_TRUE(builder.setAuxRAWData(row.pixels.data(), 8, 6, 24));
        builder.setupSource(nullptr);
        float t = 9, n = 9;
        builder.relativeTempTintFromKelvinTempTint(row.kelvin, row.tint, &t, &n);
        EXPECT_NEAR(t, row.temperature, 0.01);
        EXPECT_NEAR(n, row.outTint, 0.01);
    }
    // Pixels it cannot take: nothing kept, nothing measured.
    VXRawProxyBuilder bad;
    const std::vector<uint8_t> px = image(10, 20, 30);
    EXPECT_FALSE(bad.setAuxRAWData(nullptr, 8, 6, 24));
    EXPECT_FALSE(bad.setAuxRAWData(px.data(), 1, 6, 3));
    EXPECT_FALSE(bad.setAuxRAWData(px.data(), 8, 6, 23));
    EXPECT_FALSE(bad.setupSource(nullptr));
    EXPECT_DOUBLE_EQ(bad.sourceMired(), VXRawProxyBuilder::kDaylightMired);
}

// The record kept with linear pixels: what a decode says of them, every
// field through the bytes and back, and bytes that are no such record
// refused without touching the record read into.
TEST(RawLinearInfo, TheRecordComesBackFromItsBytesAndDamagedBytesAreRefused) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.light = rawPatchLight;
    const std::string dng = dir.filePath("info.dng");
    ASSERT_TRUE(writeCfaDng(dng, spec));
    VXImageRef image = nullptr;
    VXRawLinearImageInfo decoded;
    ASSERT_EQ(VXLumoraDecodeForHDR(dng, true, 2, nullptr, &image, &decoded), 0);
    VXImageOwner held(image);
    EXPECT_TRUE(decoded.rawFile());
    EXPECT_EQ(decoded.encoding(), VXRawLinearImageInfo::kEncodingLinear);
    ASSERT_TRUE(decoded.hasCalibrateInfo());
    EXPECT_NE(decoded.calibrateInfo().cameraName.find("Bracket One"), std::string::npos);
    EXPECT_FLOAT_EQ(decoded.calibrateInfo().whiteBalance[1], 1.0f);
    // The file's neutral is not grey: its gains are not all one.
    EXPECT_NE(decoded.calibrateInfo().whiteBalance[0], decoded.calibrateInfo().whiteBalance[2]);
    EXPECT_GT(decoded.calibrateInfo().sourceMired, 0);
    VXRawLinearImageInfo none;
    VXRawProxyBuilder().createLinearImageInfo(&none);
    EXPECT_FALSE(none.rawFile());
    EXPECT_FALSE(none.hasCalibrateInfo());

    VXRawLinearImageInfo info = decoded;
    info.setDNG(true);
    info.setEncoding(VXRawLinearImageInfo::kEncodingSRGB);
    info.setMergeLevel(2.75f);
    info.setLensInfo("Bracket One", "50 mm f/1.8", 50, 8, -1);
    const std::vector<uint8_t> bytes = info.createInfo();
    VXRawLinearImageInfo back;
    ASSERT_TRUE(back.readInfo(bytes));
    EXPECT_EQ(back, info);
    EXPECT_FLOAT_EQ(back.distance(), 0) << "an unknown distance stays unknown";
    // A sample of 1 is the merged white: 2.75 stops above the base's.
    EXPECT_NEAR(back.sceneLight(1.0), std::exp2(2.75), 1e-9);
    EXPECT_NEAR(back.sceneLight(0.5), 0.21404 * std::exp2(2.75), 1e-4);

    // A field a later build adds is skipped by this one.
    std::vector<uint8_t> later = bytes;
    later.insert(later.end(), {99, 3, 0, 0, 0, 7, 7, 7});
    VXRawLinearImageInfo fromLater;
    ASSERT_TRUE(fromLater.readInfo(later));
    EXPECT_EQ(fromLater, info);

    auto with = [&](size_t at, uint8_t v) {
        std::vector<uint8_t> b = bytes;
        b[at] = v;
        return b;
    };
    std::vector<uint8_t> nanLevel = bytes;
    {
        // The merge level's field follows the flags (4 + 2 + 6) and the
        // encoding (9): tag, length, then its four bytes.
        const float nan = std::nanf("");
        std::memcpy(&nanLevel[4 + 2 + 6 + 9 + 5], &nan, 4);
    }
    const struct {
        const char* what;
        std::vector<uint8_t> bytes;
    } rows[] = {
        {"nothing", {}},
        {"another magic", with(0, 'Q')},
        {"a newer version", with(4, 2)},
        {"cut short inside a field", std::vector<uint8_t>(bytes.begin(), bytes.end() - 3)},
        {"a field longer than the bytes", with(7, 0xff)},
        {"a non-finite merge level", nanLevel},
    };
    for (const auto& row : rows) {
        VXRawLinearImageInfo kept = info;
        EXPECT_FALSE(kept.readInfo(row.bytes)) << row.what;
        EXPECT_EQ(kept, info) << row.what;
    }
}

namespace {

// A scene that shows a demosaic's faults: grey fine lines and a zone plate
// (where a plain average of neighbours makes false colour), sharp edges
// between saturated colours (zippers), a diagonal edge and smooth shading.
constexpr int kDemW = 192, kDemH = 128;
double demosaicScene(int x, int y, int plane) {
    const double u = x + 0.5, v = y + 0.5;
    if (x < kDemW / 2 && y < kDemH / 2) {
        // A grey zone plate: rings ever finer towards the corner.
        const double r2 = (u * u + v * v) / (kDemW * 2.2);
        return 0.3 + 0.25 * std::cos(r2 * 3.14159);
    }
    if (x >= kDemW / 2 && y < kDemH / 2) {
        // Grey stripes of five and seven pixels, upright and level.
        const bool on = (y < kDemH / 4) ? ((x / 5) % 2) != 0 : ((y / 7) % 2) != 0;
        return on ? 0.55 : 0.06;
    }
    if (x < kDemW / 2) {
        // Blocks of saturated colours meeting at sharp edges.
        static const double colours[4][3] = {
            {0.6, 0.08, 0.05}, {0.05, 0.5, 0.1}, {0.08, 0.1, 0.6}, {0.55, 0.5, 0.08}};
        const int i = ((x / 16) + (y / 16)) % 4;
        return colours[i][plane];
    }
    // A diagonal edge over shading.
    const double shade = 0.1 + 0.4 * (x - kDemW / 2) / double(kDemW / 2);
    const double tint[3] = {1.0, 0.8, 0.6};
    return (u - kDemW / 2 > v - kDemH / 2 ? shade : 0.5 - shade * 0.6) * tint[plane];
}

double encodeSRGB(double v) {
    v = std::clamp(v, 0.0, 1.0);
    return v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1 / 2.4) - 0.055;
}

// The plain demosaic the stages replaced: each missing colour the mean of
// its 3x3 neighbours of that colour, from the scene's own sites (RGGB).
double bilinearAt(int x, int y, int plane) {
    auto colourAt = [](int r, int c) { return (r & 1) ? ((c & 1) ? 2 : 1) : ((c & 1) ? 1 : 0); };
    if (colourAt(y, x) == plane) return demosaicScene(x, y, plane);
    double sum = 0;
    int n = 0;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int r = y + dy, c = x + dx;
            if (r < 0 || r >= kDemH || c < 0 || c >= kDemW || colourAt(r, c) != plane) continue;
            sum += demosaicScene(c, r, plane);
            ++n;
        }
    return n ? sum / n : 0;
}

struct DemosaicScore {
    double psnr = 0;        // over the whole inside, sRGB-coded
    double falseColour = 0; // mean |R - G| + |B - G| over the grey parts, sRGB-coded
};

template <typename Pixel> DemosaicScore score(Pixel pixel) {
    double squared = 0, colour = 0;
    int n = 0, grey = 0;
    for (int y = 3; y < kDemH - 3; ++y)
        for (int x = 3; x < kDemW - 3; ++x) {
            double got[3];
            for (int p = 0; p < 3; ++p) {
                got[p] = encodeSRGB(pixel(x, y, p));
                const double d = got[p] - encodeSRGB(demosaicScene(x, y, p));
                squared += d * d;
                ++n;
            }
            if (y < kDemH / 2) {
                colour += std::abs(got[0] - got[1]) + std::abs(got[2] - got[1]);
                ++grey;
            }
        }
    return {10 * std::log10(1.0 / (squared / n)), colour / grey};
}

} // namespace

// The full-size stages against the plain average they replaced, on the same
// mosaic of a known scene: closer to the scene overall and much less false
// colour on grey detail; each stage does its part (the chain without the
// smoothing is worse than with it).
TEST(RawStages, TheDemosaicBeatsThePlainAverageOnAKnownScene) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.width = kDemW;
    spec.height = kDemH;
    spec.light = demosaicScene;
    const std::string path = dir.filePath("scene.dng");
    ASSERT_TRUE(writeCfaDng(path, spec));
    VXImageRef image = nullptr;
    ASSERT_EQ(VXLumoraDecodeForHDR(path, false, 3, nullptr, &image), 0);
    VXImageOwner held(image);
    ASSERT_EQ(VXImageGetWidth(image), kDemW);
    const DemosaicScore ours = score([&](int x, int y, int p) { return rawSample(image, x, y, p); });
    const DemosaicScore plain = score(bilinearAt);

    // The chain without its smoothing stage, over the same file.
    VXRawFileSupport file;
    ASSERT_TRUE(file.parseFile(path) && file.decodeFile());
    VXRawProxyBuilder builder;
    VXImageRef again = nullptr;
    ASSERT_EQ(builder.buildLinearImage(file, false, 2, &again), 0);
    VXImageRelease(again);
    VXRawSimpleDebayer debayer;
    ASSERT_TRUE(debayer.setupTransforms(builder));
    VXRawChroma chroma;
    ASSERT_TRUE(chroma.setupTransforms(builder));
    chroma.setSource(&debayer);
    VXRawColorAdv colour;
    ASSERT_TRUE(colour.setupTransforms(builder));
    colour.setSource(&chroma);
    VXRawOutput output;
    output.setSource(&colour);
    std::vector<uint16_t> unsmoothed(size_t(kDemW) * kDemH * 3);
    for (int y = 0; y < kDemH; y += 40)
        ASSERT_EQ(output.renderStrip(0, y, kDemW, std::min(40, kDemH - y), &unsmoothed[size_t(y) * kDemW * 3],
                                     size_t(kDemW) * 3),
                  0);
    const DemosaicScore rough =
        score([&](int x, int y, int p) { return unsmoothed[(size_t(y) * kDemW + x) * 3 + p] / 65535.0; });
    // (About 33.6 against 23.7 dB, and a fifth of the false colour.)
    EXPECT_GT(ours.psnr, plain.psnr + 6.0) << ours.psnr << " against " << plain.psnr;
    EXPECT_LT(ours.falseColour, plain.falseColour * 0.4)
        << ours.falseColour << " against " << plain.falseColour;
    EXPECT_GT(ours.psnr, rough.psnr) << rough.psnr;
    EXPECT_LE(ours.falseColour, rough.falseColour);

    // The bands do not show: the whole chain in strips of 7 rows gives the
    // decode's bytes (bands of its own on three threads).
    VXRawGradientSmooth smooth;
    smooth.setMosaic(debayer.sensor().colour);
    smooth.setSource(&debayer);
    chroma.setSource(&smooth);
    chroma.setRawSource(&debayer);
    std::vector<uint16_t> strips(size_t(kDemW) * kDemH * 3), decoded(strips.size());
    for (int y = 0; y < kDemH; y += 7)
        ASSERT_EQ(output.renderStrip(0, y, kDemW, std::min(7, kDemH - y), &strips[size_t(y) * kDemW * 3],
                                     size_t(kDemW) * 3),
                  0);
    VXImageRead2(image, VXRect{0, 0, kDemW, kDemH}, 0, -1, decoded.data(), 0, 0);
    EXPECT_TRUE(strips == decoded);

    // Whole rows only; the stages answer for bad rows and a cancel.
    EXPECT_NE(output.renderStrip(2, 0, kDemW - 2, 4, unsmoothed.data(), size_t(kDemW) * 3), 0);
    EXPECT_NE(output.renderStrip(0, kDemH - 2, kDemW, 4, unsmoothed.data(), size_t(kDemW) * 3), 0);
    std::atomic<bool> cancel{true};
    debayer.setCancelPtr(&cancel);
    EXPECT_EQ(output.renderStrip(0, 0, kDemW, 4, unsmoothed.data(), size_t(kDemW) * 3), kVXErrCancelled);
    VXRawSimpleDebayer unset;
    VXRawStrip strip;
    EXPECT_NE(unset.render(0, 4, &strip), 0);
}

// In a flat dark place the sensor's noise is all there is: the weights that
// keep colour from crossing edges must not chase it, or the noise turns
// into coloured speckles the looks then lift. The colour noise stays below
// the plain average's.
TEST(RawStages, FlatDarkPlacesGetNoMoreColourNoiseThanThePlainAverage) {
    RawTempDir dir;
    RawBracketSpec spec;
    spec.width = 96;
    spec.height = 64;
    spec.seed = 5;
    spec.light = [](int, int, int) { return 0.01; };
    const std::string path = dir.filePath("dark.dng");
    ASSERT_TRUE(writeCfaDng(path, spec));
    VXRawFileSupport file;
    ASSERT_TRUE(file.parseFile(path) && file.decodeFile());
    VXRawProxyBuilder builder;
    VXImageRef image = nullptr;
    ASSERT_EQ(builder.buildLinearImage(file, false, 2, &image), 0);
    VXImageOwner held(image);
    // The chain up to red and blue (before the colour matrix), and each
    // site's own light from the debayer for the plain average.
    VXRawSimpleDebayer debayer;
    ASSERT_TRUE(debayer.setupTransforms(builder));
    VXRawGradientSmooth smooth;
    smooth.setMosaic(debayer.sensor().colour);
    smooth.setSource(&debayer);
    VXRawChroma chroma;
    ASSERT_TRUE(chroma.setupTransforms(builder));
    chroma.setSource(&smooth);
    VXRawStrip sites, ours;
    ASSERT_EQ(debayer.render(0, 64, &sites), 0);
    ASSERT_EQ(chroma.render(0, 64, &ours), 0);
    auto own = [&](int x, int y) {
        const int k = debayer.sensor().colour[y & 1][x & 1];
        return std::pair<int, float>(k, sites.row(y)[x * 3 + k]);
    };
    auto plain = [&](int x, int y, int plane) {
        double sum = 0;
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                const auto [k, v] = own(x + dx, y + dy);
                if (k != plane || ((dx || dy) && own(x, y).first == plane)) continue;
                sum += v;
                ++n;
            }
        return sum / n;
    };
    auto spread = [](const std::vector<double>& v) {
        double mean = 0, sq = 0;
        for (double d : v)
            mean += d;
        mean /= double(v.size());
        for (double d : v)
            sq += (d - mean) * (d - mean);
        return std::sqrt(sq / double(v.size()));
    };
    std::vector<double> oursRG, oursBG, plainRG, plainBG;
    for (int y = 4; y < 60; ++y)
        for (int x = 4; x < 92; ++x) {
            const float* p = ours.row(y) + x * 3;
            oursRG.push_back(p[0] - p[1]);
            oursBG.push_back(p[2] - p[1]);
            plainRG.push_back(plain(x, y, 0) - plain(x, y, 1));
            plainBG.push_back(plain(x, y, 2) - plain(x, y, 1));
        }
    // (About 0.6 of the plain average's.)
    EXPECT_LT(spread(oursRG), 1.0 * spread(plainRG));
    EXPECT_LT(spread(oursBG), 1.0 * spread(plainBG));
}
