// The sky group through a real edit stack: the replacement makes a sky
// bundle that renders a user's sky into a landscape's sky and keeps its
// settings through an archive; a photo without a sky, a missing or unsafe
// sky name leave the photo exactly as it is; a changed photo is looked at
// again rather than given the old photo's sky.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <mutex>

#include "StackTestSupport.h"
#include "thread_shortage.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreFilterSky.h"
#include "vx/framework/VXCoreStackBundles.h"

using namespace stacktest;

namespace {

PCStackCtrlr* skyEditStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> skyPixels(VXCoreStackCtrlr* ctrlr, float scale = 1.0f) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(scale, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

constexpr int32_t W = 160, H = 100;

// Blue sky over textured green hills (the top 40 %), or foliage everywhere.
uint16_t landscape(int32_t x, int32_t y, int32_t p) {
    const double hz = H * (0.4 + 0.05 * std::sin(x * 0.05));
    if (y + 0.5 < hz) {
        const double t = y / hz, c[3] = {0.2 + 0.45 * t, 0.4 + 0.4 * t, 0.85 + 0.1 * t};
        return uint16_t(c[p] * 65535);
    }
    const double v = 0.25 + 0.15 * std::sin(x * 0.9) * std::cos(y * 0.7) + ((x * 7 + y * 13) % 5) * 0.02;
    const double k[3] = {0.6, 1.0, 0.4};
    return uint16_t(std::clamp(v * k[p], 0.0, 1.0) * 65535);
}
uint16_t foliage(int32_t x, int32_t y, int32_t p) {
    const double v = 0.25 + 0.15 * std::sin(x * 0.9) * std::cos(y * 0.7) + ((x * 7 + y * 13) % 5) * 0.02;
    const double k[3] = {0.6, 1.0, 0.4};
    return uint16_t(std::clamp(v * k[p], 0.0, 1.0) * 65535);
}

// A user's sky: pure red, so where it went shows.
QString writeRedSky(const QString& home) {
    const QString folder = home + "/Varnel/Photavia/Skies/Large/Mine";
    if (!QDir().mkpath(folder)) return {};
    QImage red(64, 32, QImage::Format_RGB32);
    red.fill(QColor(250, 0, 0));
    return red.save(folder + "/Red.png") ? folder : QString();
}

// The progress kinds a replacement reports, from any thread, and the kind
// (if any) that answers "cancel". 4 may come before 1 (from the search's
// thread): seen() gives the first kind, then the others in order.
struct ProgressKinds {
    std::function<bool(int32_t)> callback(int32_t cancelAt = -1) {
        return [this, cancelAt](int32_t kind) {
            std::lock_guard<std::mutex> lock(mutex);
            kinds.push_back(kind);
            return kind == cancelAt;
        };
    }
    std::vector<int32_t> seen() {
        std::lock_guard<std::mutex> lock(mutex);
        std::vector<int32_t> ordered = kinds;
        if (ordered.size() > 1) std::sort(ordered.begin() + 1, ordered.end());
        return ordered;
    }
    std::mutex mutex;
    std::vector<int32_t> kinds;
};

VXCoreStackBundle* addSky(PCStackCtrlr* stack) {
    VXCoreStackGroup* group = nullptr;
    EXPECT_EQ(stack->makeSkyGroup(&group), kVXNoErr);
    auto* sky = dynamic_cast<VXCoreStackGroupSky*>(group);
    EXPECT_TRUE(sky);
    if (!sky) return nullptr;
    VXCoreStackBundle* made = nullptr;
    ProgressKinds kinds;
    EXPECT_EQ(sky->replaceSky(stack, &made, kinds.callback()), kVXNoErr);
    EXPECT_EQ(kinds.seen(), (std::vector<int32_t>{0, 1, 4}));
    VXCoreStackBundleOwner held(made);
    EXPECT_TRUE(made);
    if (!made) return nullptr;
    EXPECT_EQ(made->classID(), QString::fromLatin1(PCModel::kBundleSky));
    EXPECT_EQ(group->insertNodeAtIndex(made, -1), kVXNoErr);
    made->invalidate(0, 0);
    VXCoreStackItem* item = made->stackItemAtIndex(0);
    item->setParamBool("SkyUserTexture", true);
    item->setParamCFString("SkyCategoryName", CFSTR("Mine"));
    item->setParamCFString("SkyTextureName", CFSTR("Red"));
    item->setParamBool("SkyLightingEnable", false);
    return made;
}

} // namespace

TEST(SkyBundle, ReplacesTheSkyKeepsItsSettingsAndLeavesPhotosWithoutSkyAlone) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    ASSERT_FALSE(writeRedSky(home.path()).isEmpty());
    VXCoreFilterSky::clearMaskCache();

    VXImageOwner image(makeImage(W, H, 3, 0, landscape));
    PCStackCtrlrOwner stack(skyEditStack(image.get()));
    const std::vector<uint16_t> plain = skyPixels(stack.get());
    VXCoreStackBundle* bundle = addSky(stack.get());
    ASSERT_TRUE(bundle);
    const std::vector<uint16_t> replaced = skyPixels(stack.get());
    // The sky is red now; the hills' bottom is as it was.
    const size_t top = (size_t(5) * W + W / 2) * 3, bottom = (size_t(H - 3) * W + W / 2) * 3;
    // The user's red (sRGB) in the stack's wider working colours.
    EXPECT_GT(replaced[top], plain[top] + 15000);
    EXPECT_LT(replaced[top + 2], plain[top + 2] - 30000);
    for (int c = 0; c < 3; ++c)
        EXPECT_EQ(replaced[bottom + c], plain[bottom + c]);

    // The lighting colour follows the sky; the resets restore their parts.
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    ASSERT_TRUE(VXCoreFilterSky::updateTextureImage(item));
    EXPECT_NEAR(item->paramVXVec3F("SkyLightingColor").x, 250 / 255.0, 0.01);
    EXPECT_NEAR(item->paramVXVec3F("SkyLightingColor").y, 0, 0.01);
    item->setParamFloat("SkyShiftHorizon", 0.4f);
    item->setParamFloat("SkyReflectionAmount", 0.9f);
    VXCoreFilterSky::resetSky(item);
    EXPECT_EQ(item->paramFloat("SkyShiftHorizon"), 0.0f);
    EXPECT_EQ(item->paramFloat("SkyReflectionAmount"), 0.9f);
    VXCoreFilterSky::resetForeground(item);
    EXPECT_EQ(item->paramFloat("SkyReflectionAmount"), 0.5f);
    EXPECT_EQ(item->paramString("SkyTextureName"), QStringLiteral("Red"));

    // Settings through an archive.
    item->setParamFloat("SkyScale", 0.25f);
    item->setParamInt("SkyReflectionMode", 5);
    item->setParamBool("SkyLightingEnable", false);
    CFDataRef data = nullptr;
    ASSERT_EQ(stack.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    PCStackCtrlrOwner loaded(skyEditStack(image.get()));
    ASSERT_EQ(loaded.get()->loadArchive(archive.get()), kVXNoErr);
    VXCoreStackBundle* again = loaded.get()->findBundle(QString::fromLatin1(PCModel::kBundleSky));
    ASSERT_TRUE(again);
    ASSERT_TRUE(dynamic_cast<VXCoreStackGroupSky*>(loaded.get()->skyGroup()));
    VXCoreStackItem* back = again->stackItemAtIndex(0);
    EXPECT_EQ(back->paramFloat("SkyScale"), 0.25f);
    EXPECT_EQ(back->paramInt("SkyReflectionMode"), 5);
    EXPECT_EQ(back->paramString("SkyCategoryName"), QStringLiteral("Mine"));
    EXPECT_EQ(skyPixels(loaded.get()), skyPixels(stack.get()));

    // A strong grain before the sky (the effects group) does not hide the
    // sky: it is found on the photo itself.
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
              kVXNoErr);
    ASSERT_TRUE(dynamic_cast<VXCoreStackBundleFilmGrain*>(grain));
    dynamic_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(1.0f);
    const std::vector<uint16_t> grained = skyPixels(stack.get());
    EXPECT_GT(grained[top], plain[top] + 15000);
    ASSERT_EQ(stack.get()->effectsGroup()->removeNode(grain), kVXNoErr);

    // The edge kept on the bundle's mask: shifted down, more rows are sky;
    // as found (0, 100) the same bytes as without a mask; through an
    // archive.
    VXCoreStackMaskGroup* edge = nullptr;
    ASSERT_EQ(stack.get()->makeMask(bundle, edge), kVXNoErr);
    ASSERT_EQ(edge->setEdge(0, 100), kVXNoErr);
    bundle->invalidate(2, 2);
    EXPECT_EQ(skyPixels(stack.get()), replaced);
    ASSERT_EQ(edge->setEdge(100, 100), kVXNoErr);
    bundle->invalidate(2, 2);
    const std::vector<uint16_t> grown = skyPixels(stack.get());
    auto redRows = [&](const std::vector<uint16_t>& px) {
        int rows = 0;
        for (int32_t y = 0; y < H; ++y)
            rows += px[(size_t(y) * W + W / 2) * 3] > plain[(size_t(y) * W + W / 2) * 3] + 10000;
        return rows;
    };
    EXPECT_GE(redRows(grown), redRows(replaced) + 1);
    CFDataRef edgeData = nullptr;
    ASSERT_EQ(stack.get()->createArchive(nullptr, edgeData), kVXNoErr);
    CFRef<CFDataRef> edgeArchive(edgeData);
    PCStackCtrlrOwner edged(skyEditStack(image.get()));
    ASSERT_EQ(edged.get()->loadArchive(edgeArchive.get()), kVXNoErr);
    VXCoreStackBundle* edgedSky = edged.get()->findBundle(QString::fromLatin1(PCModel::kBundleSky));
    ASSERT_TRUE(edgedSky && edgedSky->maskGroup());
    EXPECT_EQ(edgedSky->maskGroup()->edgeShift(), 100);
    EXPECT_EQ(edgedSky->maskGroup()->edgeFade(), 100);
    ASSERT_EQ(edge->setEdge(0, 100), kVXNoErr);
    bundle->invalidate(2, 2);

    // Missing and unsafe names leave the photo as it is.
    for (CFStringRef bad : {CFSTR("../Mine/Red"), CFSTR("/etc/passwd"), CFSTR("Missing")}) {
        item->setParamCFString("SkyTextureName", bad);
        EXPECT_EQ(skyPixels(stack.get()), plain);
    }

    // No sky: the photo to the byte, though the bundle is there.
    VXImageOwner leaves(makeImage(W, H, 3, 0, foliage));
    PCStackCtrlrOwner woods(skyEditStack(leaves.get()));
    const std::vector<uint16_t> woodsPlain = skyPixels(woods.get());
    ASSERT_TRUE(addSky(woods.get()));
    EXPECT_EQ(skyPixels(woods.get()), woodsPlain);
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// A changed photo of the same size is looked at again: the mask of the
// landscape is not laid over the foliage.
TEST(SkyBundle, CachedMaskFollowsThePixels) {
    VXCoreFilterSky::clearMaskCache();
    VXImageOwner image(makeImage(W, H, 3, 0, landscape));
    VXImageOwner leaves(makeImage(W, H, 3, 0, foliage));
    auto first = VXCoreFilterSky::skyMaskOf(image.get());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->found);
    EXPECT_EQ(VXCoreFilterSky::skyMaskOf(image.get()), first); // from the cache
    auto other = VXCoreFilterSky::skyMaskOf(leaves.get());
    ASSERT_TRUE(other);
    EXPECT_FALSE(other->found);
    EXPECT_LT(other->fraction(), 0.01f);
}

// Create Sky Mask: a filter masked to the found sky changes the sky only;
// on a photo without sky it changes nothing.
TEST(SkyBundle, SkyMaskConfinesAFilterToTheSky) {
    VXCoreFilterSky::clearMaskCache();
    struct Case {
        uint16_t (*fill)(int32_t, int32_t, int32_t);
        bool sky;
    };
    for (const Case& c : {Case{landscape, true}, Case{foliage, false}}) {
        SCOPED_TRACE(c.sky ? "landscape" : "foliage");
        VXImageOwner image(makeImage(W, H, 3, 0, c.fill));
        PCStackCtrlrOwner stack(skyEditStack(image.get()));
        const std::vector<uint16_t> plain = skyPixels(stack.get());
        VXCoreStackBundle* grey = nullptr;
        ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleEffectsBlackAndWhite, -1,
                                            &grey),
                  kVXNoErr);
        bool found = !c.sky;
        ASSERT_EQ(stack.get()->makeSkyMask(grey, &found), kVXNoErr);
        EXPECT_EQ(found, c.sky);
        const std::vector<uint16_t> masked = skyPixels(stack.get());
        ASSERT_EQ(masked.size(), plain.size());
        // The hills' bottom keeps its colours; the sky (top rows) is grey
        // where there is one.
        for (size_t i = size_t(H - 20) * W * 3; i < plain.size(); ++i)
            ASSERT_EQ(masked[i], plain[i]) << i;
        const size_t top = (size_t(3) * W + W / 2) * 3;
        if (c.sky) {
            EXPECT_LT(std::abs(int(masked[top]) - int(masked[top + 2])), 3000);
            EXPECT_GT(std::abs(int(plain[top]) - int(plain[top + 2])), 20000);
        } else {
            EXPECT_EQ(masked, plain);
        }
    }
    // A bundle that takes no mask, and no bundle, are refused.
    VXImageOwner image(makeImage(W, H, 3, 0, landscape));
    PCStackCtrlrOwner stack(skyEditStack(image.get()));
    EXPECT_NE(stack.get()->makeSkyMask(nullptr), kVXNoErr);
}

// Small renders (the filmstrip's, the presets' and the layers' thumbnails)
// show the sky the preview shows: their few pixels are too few to find a
// sky in, so it is found on a larger copy of the photo. A photo without a
// sky stays as it is at every size.
TEST(SkyBundle, SmallRendersShowTheSkyThePreviewShows) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    ASSERT_FALSE(writeRedSky(home.path()).isEmpty());
    VXImageOwner image(makeImage(W, H, 3, 0, landscape));
    VXImageOwner leaves(makeImage(W, H, 3, 0, foliage));
    PCStackCtrlrOwner stack(skyEditStack(image.get()));
    PCStackCtrlrOwner woods(skyEditStack(leaves.get()));
    for (const float scale : {0.75f, 0.5f, 0.25f, 0.125f}) {
        SCOPED_TRACE(scale);
        VXCoreFilterSky::clearMaskCache();
        const int32_t w = int32_t(std::lround(W * scale)), h = int32_t(std::lround(H * scale));
        VXCoreStackGroup* group = stack.get()->skyGroup();
        if (group)
            while (group->bundleCount() > 0)
                ASSERT_EQ(group->removeNode(group->bundleAtIndex(0)), kVXNoErr);
        const std::vector<uint16_t> plain = skyPixels(stack.get(), scale);
        ASSERT_EQ(plain.size(), size_t(w) * size_t(h) * 3);
        ASSERT_TRUE(addSky(stack.get()));
        const std::vector<uint16_t> replaced = skyPixels(stack.get(), scale);
        ASSERT_EQ(replaced.size(), plain.size());
        const size_t top = (size_t(1) * w + w / 2) * 3, bottom = (size_t(h - 1) * w + w / 2) * 3;
        EXPECT_GT(replaced[top], plain[top] + 15000);
        EXPECT_LT(replaced[top + 2], plain[top + 2] - 30000);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(replaced[bottom + c], plain[bottom + c], 2000);

        const std::shared_ptr<const VXEffectsSkyMask> small =
            VXCoreFilterSky::skyMaskOfSource(image.get(), VXRect{0, 0, w, h});
        ASSERT_TRUE(small);
        EXPECT_TRUE(small->found);
        EXPECT_EQ(small->bounds.width, w);
        EXPECT_EQ(small->coverage.size(), size_t(w) * size_t(h));
        EXPECT_NEAR(small->fraction(), 0.4f, 0.06f);

        VXCoreStackGroup* trees = woods.get()->skyGroup();
        if (trees)
            while (trees->bundleCount() > 0)
                ASSERT_EQ(trees->removeNode(trees->bundleAtIndex(0)), kVXNoErr);
        const std::vector<uint16_t> woodsPlain = skyPixels(woods.get(), scale);
        ASSERT_TRUE(addSky(woods.get()));
        EXPECT_EQ(skyPixels(woods.get(), scale), woodsPlain);
    }
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// A replacement tells its progress when it begins, while it looks for the
// sky and when it ends; "cancel" answered at any of them makes nothing
// (1007) and the progress still ends. Without a thread to spare the sky is
// looked for on the caller's thread, which is not held in the progress.
TEST(SkyBundle, TheReplacementReportsItsProgressAndACancelMakesNothing) {
    VXCoreFilterSky::clearMaskCache();
    VXImageOwner image(makeImage(W, H, 3, 0, landscape));
    PCStackCtrlrOwner stack(skyEditStack(image.get()));
    VXCoreStackGroup* group = nullptr;
    ASSERT_EQ(stack.get()->makeSkyGroup(&group), kVXNoErr);
    auto* sky = dynamic_cast<VXCoreStackGroupSky*>(group);
    ASSERT_TRUE(sky);
    struct Row {
        int32_t cancelAt;
        std::vector<int32_t> kinds;
    };
    for (const Row& row : {Row{VXCoreStackGroupSky::kProgressBegin, {0, 4}},
                           Row{VXCoreStackGroupSky::kProgressIndeterminate, {0, 1, 4}},
                           Row{VXCoreStackGroupSky::kProgressEnd, {0, 1, 4}}}) {
        SCOPED_TRACE(row.cancelAt);
        ProgressKinds kinds;
        VXCoreStackBundle* made = reinterpret_cast<VXCoreStackBundle*>(&kinds);
        EXPECT_EQ(sky->replaceSky(stack.get(), &made, kinds.callback(row.cancelAt)), kVXErrCancelled);
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(kinds.seen(), row.kinds);
        EXPECT_EQ(group->bundleCount(), 0);
    }

    const scalora_test::ChildOutcome outcome = scalora_test::withoutNewThreads([&] {
        ProgressKinds kinds;
        VXCoreStackBundle* made = nullptr;
        if (sky->replaceSky(stack.get(), &made, kinds.callback()) != kVXNoErr || !made) return 1;
        VXCoreStackBundleOwner held(made);
        return kinds.seen() == std::vector<int32_t>{0, 4} ? 0 : 2;
    });
    if (outcome.exited && outcome.code == scalora_test::kLimitDidNotBind) return;
    EXPECT_TRUE(outcome.exited && outcome.code == 0) << outcome.describe();
}
