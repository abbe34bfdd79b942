// The engine road inside the host: a recorded action resizes the document
// with the plug-in's engine, band by band through scratch tile files, and
// the result equals a direct engine run over the same pixels.

#include <algorithm>
#include <tuple>

#include "EngineRoadFixture.h"
#include "PSTestHostDocument.h"

using namespace enginetest;

namespace {

// Depth is bits per channel, 8 or 16 in the cases below.
struct Case {
    Mode mode;
    int32_t depth;
};

// The mode's enum value indexes the name table, so Gray, RGB, CMYK and Lab must keep the values 0
// to 3 in this order. A 16-bit RGB case becomes "RGB16", which stays within the letters and digits
// that googletest accepts in a test name.
std::string caseName(const ::testing::TestParamInfo<Case>& info) {
    const char* modes[] = {"Gray", "RGB", "CMYK", "Lab"};
    return std::string(modes[int(info.param.mode)]) + std::to_string(info.param.depth);
}

// Adds the case parameter to the shared fixture. The TEST_F tests below use EngineRoad directly
// and so run once, not once per case.
class EngineRoadModes : public EngineRoad, public ::testing::WithParamInterface<Case> {};

// The mode plays no part because DirectRun gets one channel plane at a time. Any depth other than
// 8 takes the second code.
uint32_t layerFormat(int32_t depth) {
    return depth == 8 ? 0x110E : 0x1115;
}
// Alphas go to the engine under codes of their own, chosen by depth in the same way.
uint32_t alphaFormat(int32_t depth) {
    return depth == 8 ? 0x210E : 0x2115;
}

} // namespace

TEST_P(EngineRoadModes, RecordedActionEqualsADirectEngineRun) {
    const Case c = GetParam();
    // Three ways to name the same target: 61 × 45 → 150 × 110 or so.
    struct Way {
        const char* name;
        Recorded r;
    };
    // scaleBy is not set here, so this way runs on the default of Recorded.
    Recorded byMag;
    byMag.horizMag = byMag.vertMag = 2.5;
    byMag.sharpen = true;
    byMag.amount = 80;
    byMag.textureAmount = 5;
    Recorded byPixels;
    byPixels.scaleBy = 3;
    byPixels.widthPixels = 150;
    byPixels.heightPixels = 111;
    // 150 / 61 is about 2.459 and 111 / 45 about 2.467, so with proportions held the two sides
    // could not both be met as given.
    byPixels.constrain = false;
    Recorded byResolution;
    byResolution.scaleBy = 4;
    byResolution.resolution = 750; // the document is 300 ppi
    for (const Way& way :
         {Way{"magnification", byMag}, Way{"pixel dimensions", byPixels}, Way{"resolution", byResolution}}) {
        SCOPED_TRACE(way.name);
        host.doc = RichDocument(c.mode, c.depth, 61, 45);
        // The run changes host.doc in place, so this copy is the source for both the direct engine
        // run and the nearest resample.
        const Document before = host.doc;
        host.progress.clear();
        std::shared_ptr<Descriptor> recorded;
        ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(way.r), kPIDialogSilent, &recorded), 0);

        const Document& after = host.doc;
        const int32_t dw = after.width, dh = after.height;
        if (way.r.scaleBy == 3) {
            EXPECT_EQ(dw, 150);
            EXPECT_EQ(dh, 111);
        } else {
            // 61 × 2.5 = 152.5 and 45 × 2.5 = 112.5, which end as 153 and 113. The resolution way
            // gives the same factor, 750 / 300 = 2.5.
            EXPECT_EQ(dw, way.r.scaleBy == 2 ? 153 : 153);
            EXPECT_EQ(dh, 113);
        }
        const ScaleGlobalOptions options = mxps::MXEngineOptions(SettingsOf(way.r));
        // The nearest resample at the final size has two uses: the exact expectation for layers
        // the engine does not handle, and the contrast that an engine result must differ from.
        Document resampled = before;
        ResampleNearest(resampled, dw, dh);
        for (size_t k = 0; k < after.layers.size(); ++k) {
            const Layer& l = after.layers[k];
            SCOPED_TRACE(l.name);
            // Only pixel and background layers go through the engine. Every other kind is held to
            // the nearest resample with no tolerance.
            const bool engine = l.kind == LayerKind::Pixel || l.kind == LayerKind::Background;
            for (size_t ch = 0; ch < l.channels.size(); ++ch) {
                const Plane expected =
                    engine ? DirectRun(before.layers[k].channels[ch], before.width, before.height, dw, dh,
                                       c.depth, options, layerFormat(c.depth))
                           : resampled.layers[k].channels[ch];
                // An engine sample may be one level off, since the banded run is compared with a
                // run over the whole plane.
                EXPECT_LE(MaxDiff(l.channels[ch], expected), engine ? 1 : 0) << "channel " << ch;
                // The engine's result is not the host's own resample, so a
                // write that never happened cannot pass.
                if (engine) {
                    // This works together with the check above: a plane left as the nearest
                    // resample would be more than 1 away from the expected one and fail there.
                    EXPECT_GT(MaxDiff(expected, resampled.layers[k].channels[ch]), 1);
                }
            }
            EXPECT_EQ(l.visible, before.layers[k].visible) << "visibility kept";
        }
        // Alphas are expected without grain and sharpening, whatever was recorded. The other
        // options, texture among them, stay as they are for the layers.
        ScaleGlobalOptions alphaOptions = options;
        alphaOptions.filmGrainOn = 0;
        alphaOptions.sharpenOn = 0;
        for (size_t a = 0; a < after.alphas.size(); ++a) {
            SCOPED_TRACE(after.alphas[a].name);
            EXPECT_LE(MaxDiff(after.alphas[a].plane,
                              DirectRun(before.alphas[a].plane, before.width, before.height, dw, dh, c.depth,
                                        alphaOptions, alphaFormat(c.depth))),
                      1);
            EXPECT_EQ(after.alphas[a].visible, before.alphas[a].visible);
        }
        // However many steps the resize takes, the user gets a single undo.
        EXPECT_EQ(after.historyStates, before.historyStates + 1) << "one history state";
        ASSERT_TRUE(recorded);
        // Asserted rather than expected, because the pointer is dereferenced on the next line.
        const Value* scaleBy = recorded->find(PIFourCC("mxBP"));
        ASSERT_NE(scaleBy, nullptr);
        EXPECT_EQ(scaleBy->enumValue, way.r.scaleBy == 2   ? PIFourCC("bpMN")
                                      : way.r.scaleBy == 3 ? PIFourCC("bpPD")
                                                           : PIFourCC("bpRN"));
        // The key is present only when sharpening is on, so of the three ways only the
        // magnification one records it.
        EXPECT_EQ(recorded->has(PIFourCC("mxSE")), way.r.sharpen);
        EXPECT_FALSE(recorded->has(PIFourCC("mxGE"))) << "grain off records no grain keys";
        ASSERT_NE(recorded->find(PIFourCC("mxBS")), nullptr);
        EXPECT_EQ(recorded->find(PIFourCC("mxBS"))->i, way.r.textureAmount);
        ASSERT_FALSE(host.progress.empty());
        EXPECT_EQ(host.progress.back(), 100);
        EXPECT_EQ(host.liveBuffers, 0) << "every host buffer freed";
        EXPECT_EQ(leftovers(), 0u) << "no scratch left";
        EXPECT_TRUE(prompts.texts.empty());
    }
}

// Four modes at two depths make eight cases, and each plays the action three times.
INSTANTIATE_TEST_SUITE_P(AllModes, EngineRoadModes,
                         ::testing::Values(Case{Mode::Gray, 8}, Case{Mode::Gray, 16}, Case{Mode::RGB, 8},
                                           Case{Mode::RGB, 16}, Case{Mode::CMYK, 8}, Case{Mode::CMYK, 16},
                                           Case{Mode::Lab, 8}, Case{Mode::Lab, 16}),
                         caseName);

TEST_F(EngineRoad, LargeDocumentSpansSeveralStoredTiles) {
    // 700 × 530: two by two records in each scratch file, bands across them.
    host.doc = MakeDocument(Mode::Gray, 16, 700, 530, 3);
    // The plane is made from host.doc, so the document must exist first. Its seed differs from the
    // document's, so a mixed-up plane would show.
    host.doc.alphas.push_back(AlphaChannel{"Alpha 1", true, MakePlane(host.doc, 5)});
    const Document before = host.doc;
    Recorded r;
    r.horizMag = r.vertMag = 1.3;
    ASSERT_EQ(host.playAutomation(kEngineAutomation, Parameters(r), kPIDialogSilent), 0);
    // 700 × 1.3 = 910 and 530 × 1.3 = 689, with no rounding involved.
    ASSERT_EQ(host.doc.width, 910);
    ASSERT_EQ(host.doc.height, 689);
    const ScaleGlobalOptions options = mxps::MXEngineOptions(SettingsOf(r));
    EXPECT_LE(MaxDiff(host.doc.layers[0].channels[0], DirectRun(before.layers[0].channels[0], 700, 530, 910,
                                                                689, 16, options, layerFormat(16))),
              1);
    EXPECT_LE(MaxDiff(host.doc.alphas[0].plane,
                      DirectRun(before.alphas[0].plane, 700, 530, 910, 689, 16, options, alphaFormat(16))),
              1);
    EXPECT_EQ(host.liveBuffers, 0);
    EXPECT_EQ(leftovers(), 0u);
}

TEST_F(EngineRoad, GrainSharpeningAndTextureReachTheEngine) {
    const Document original = MakeDocument(Mode::RGB, 8, 64, 48, 21);
    // Every run starts from the same original, so settings never build up from one run to the
    // next. The check inside is an EXPECT because a googletest ASSERT cannot be used in a lambda
    // that returns a value.
    auto run = [&](const Recorded& r) {
        host.doc = original;
        EXPECT_EQ(host.playAutomation(kEngineAutomation, Parameters(r), kPIDialogSilent), 0);
        return host.doc.layers[0].channels[1];
    };
    Recorded plain;
    const Plane base = run(plain);
    Recorded sharp = plain;
    sharp.sharpen = true;
    sharp.amount = 200;
    sharp.radius = 3;
    Recorded textured = plain;
    textured.textureAmount = 6;
    textured.textureThreshold = 90;
    textured.textureSmoothness = 80;
    // Each variant departs from the plain run in one group of settings, so a difference can be put
    // down to that group.
    for (const Recorded& r : {sharp, textured}) {
        const Plane out = run(r);
        EXPECT_GT(MaxDiff(out, base), 1) << "the setting changes the result";
        EXPECT_LE(MaxDiff(out, DirectRun(original.layers[0].channels[1], 64, 48, 128, 96, 8,
                                         mxps::MXEngineOptions(SettingsOf(r)), layerFormat(8))),
                  1);
    }
    // Grain draws its own seed per job: the result differs from the plain
    // run and from a second grained run, and stays near the plain one.
    Recorded grained = plain;
    grained.grain = true;
    grained.grainStrength = 100;
    const Plane g1 = run(grained);
    const Plane g2 = run(grained);
    EXPECT_GT(MaxDiff(g1, base), 1);
    EXPECT_NE(g1, g2);
    int64_t sum = 0;
    for (size_t i = 0; i < base.size(); ++i)
        sum += std::abs(int(g1[i]) - int(base[i]));
    // The result has 128 × 96 = 12288 samples, so the summed difference must stay below 491520.
    // The division drops the fraction, so a mean of 39.9 still passes.
    EXPECT_LT(sum / int64_t(base.size()), 40) << "grain, not garbage";
}
