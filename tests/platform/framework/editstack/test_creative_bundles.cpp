// The effects group's creative bundles through a real edit stack: each one
// the group offers renders (and its neutral settings pass the photo
// through byte for byte), its settings and enable flags survive an archive
// and an undo, the blur's centre is clamped, colour adjustment moves only
// its range, and a preview looks like the full size reduced.

#include <gtest/gtest.h>

#include <QDir>
#include <QColor>
#include <QFile>
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <cmath>
#include <tuple>

#include "StackTestSupport.h"
#include "log_capture.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreFilterCreative.h"
#include "vx/framework/VXCoreFilterLooks.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesCreative.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXPreviewBugModel.h"
#include "vx/moduleframework/KMFUndoStack.h"

using namespace stacktest;

namespace {

PCStackCtrlr* editStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> pixels(VXCoreStackCtrlr* ctrlr, float scale = 1.0f) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(scale, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

QByteArray archiveOf(VXCoreStackCtrlr* ctrlr) {
    CFDataRef data = nullptr;
    EXPECT_EQ(ctrlr->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> held(data);
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

uint16_t photoLike(int32_t x, int32_t y, int32_t p) {
    const double v =
        0.5 + 0.4 * std::sin(x * 0.21 + p) * std::cos(y * 0.17) + ((x / 8 + y / 8) % 2 ? 0.05 : -0.05);
    return uint16_t(std::clamp(v, 0.0, 1.0) * 60000.0);
}

VXCoreStackBundle* addEffect(PCStackCtrlr* stack, const char* classID) {
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(stack->insertBundle(PCModel::kGroupEffects, classID, -1, &bundle), kVXNoErr) << classID;
    return bundle;
}

} // namespace

// Every creative bundle the effects group lists: the defaults show (or are
// neutral where the filter's defaults are), neutral settings pass through
// byte for byte, and the settings survive an archive.
TEST(CreativeBundles, EachRendersPassesThroughWhenNeutralAndSurvivesAnArchive) {
    struct Case {
        const char* classID;
        bool defaultsShow;
        // Sets the bundle to something visible (after the defaults).
        std::function<void(VXCoreStackBundle*)> set;
        // Makes it neutral again.
        std::function<void(VXCoreStackBundle*)> neutral;
    };
    auto item = [](VXCoreStackBundle* b, int32_t i = 0) { return b->stackItemAtIndex(i); };
    const Case cases[] = {
        {PCModel::kBundleChannelMixer, false,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloats("ChannelMixerMatrix", {0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0});
         },
         [&](VXCoreStackBundle* b) { item(b)->resetParameters(); }},
        {PCModel::kBundleColorBalance, false,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloats("ColorBalanceSettings", {0.1f, 0.5f, 0, 0, 0, 0.2f, 0.6f, 0.8f, 0});
         },
         [&](VXCoreStackBundle* b) { item(b)->resetParameters(); }},
        {PCModel::kBundleEffectsBlackAndWhite, true,
         [&](VXCoreStackBundle* b) {
             auto* bw = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(b);
             bw->blackAndWhiteStackItem()->setParamFloat("BlackAndWhiteHiliteAmount", 0.6f);
             bw->setFilmGrainEnabled(true);
             bw->setAutoAdjust(true, true);
         },
         [&](VXCoreStackBundle* b) { b->setEnabled(false); }},
        {PCModel::kBundleBlur, true,
         [&](VXCoreStackBundle* b) {
             auto* blur = dynamic_cast<VXCoreStackBundleBlur*>(b);
             blur->setGaussianBlurFilterEnabled(false);
             blur->setRadialBlurFilterEnabled(true);
             blur->setRadialBlurCenterPoint(0.25f, 7.0f); // clamped to the image
         },
         [&](VXCoreStackBundle* b) {
             dynamic_cast<VXCoreStackBundleBlur*>(b)->stackItemAtIndex(2)->setParamFloat("RadialBlurZooming",
                                                                                         0);
         }},
        {PCModel::kBundleGlow, true, [&](VXCoreStackBundle* b) { item(b)->setParamInt("GlowStyle", 5); },
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("GlowAmount", 0); }},
        {PCModel::kBundleDynamicContrast, false,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("DynamicContrastSmall", 0.7f);
             item(b)->setParamFloat("DynamicContrastVibrance", 0.4f);
         },
         [&](VXCoreStackBundle* b) { item(b)->resetParameters(); }},
        {PCModel::kBundleBleachBypass, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("BleachBypassTintAmount", 0.5f); },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("BleachBypassAmount", 0);
             item(b)->setParamFloat("BleachBypassTintAmount", 0);
         }},
        {PCModel::kBundleCrossProcess, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("CrossProcessSaturation", 0.3f); },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("CrossProcessAmount", 0);
             item(b)->setParamFloat("CrossProcessSaturation", 0);
         }},
        {PCModel::kBundleAntique, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("AntiqueHaze", 0.8f); },
         [&](VXCoreStackBundle* b) {
             for (const char* k : {"AntiqueSaturation", "AntiqueHaze", "AntiqueGrainAmount",
                                   "AntiqueHiliteAmount", "AntiqueShadowAmount"})
                 item(b)->setParamFloat(k, 0);
         }},
        {PCModel::kBundleGrunge, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("GrungeGlowAmount", 0.5f); },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("GrungeAmount", 0);
             item(b)->setParamFloat("GrungeGlowAmount", 0);
         }},
        {PCModel::kBundleEmpty, false, [](VXCoreStackBundle*) {}, [](VXCoreStackBundle*) {}},
        {PCModel::kBundleVignette, true,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("VignetteBrightness", 0.7f);
             item(b)->setParamInt("VignetteBlendMode", 4);
             dynamic_cast<VXCoreStackBundleVignette*>(b)->setAutoFitToCanvas(false);
         },
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("VignetteBrightness", 0); }},
        {PCModel::kBundleSplitTone, true,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamInt("SplitToneBlendStyle", 1);
             dynamic_cast<VXCoreStackBundleSplitTone*>(b)->setShadowColor(VXColor{0.1f, 0.8f, 0.2f, 1});
         },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("SplitToneHiliteAmount", 0);
             item(b)->setParamFloat("SplitToneShadowAmount", 0);
         }},
        {PCModel::kBundlePhotoFilter, true,
         [&](VXCoreStackBundle* b) {
             auto* photo = dynamic_cast<VXCoreStackBundlePhotoFilter*>(b);
             item(b)->setParamInt("PhotoGradientType", 2);
             photo->updatePosition(45, 0.1f, 0.3f);
             photo->setColor2(VXColor{0.9f, 0.1f, 0.5f, 1});
         },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("PhotoColor1Amount", 0);
             item(b)->setParamFloat("PhotoColor2Amount", 0);
         }},
        {PCModel::kBundleVintage, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("VintageGrainAmount", 0.4f); },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("VintageAmount", 0);
             item(b)->setParamFloat("VintageGrainAmount", 0);
         }},
        {PCModel::kBundleNoiseReduction, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("NoiseReductionLumaAmount", 0.9f); },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("NoiseReductionLumaAmount", 0);
             item(b)->setParamFloat("NoiseReductionColorAmount", 0);
         }},
        {PCModel::kBundleLensBlur, true,
         [&](VXCoreStackBundle* b) {
             item(b)->setParamInt("LensBlurSides", 5);
             item(b)->setParamFloat("LensBlurCurvature", -1);
         },
         [&](VXCoreStackBundle* b) { item(b)->setParamInt("LensBlurRadius", 0); }},
        {PCModel::kBundleReplaceColor, true,
         [&](VXCoreStackBundle* b) {
             auto* replace = dynamic_cast<VXCoreStackBundleReplaceColor*>(b);
             replace->setSourceColor(VXColor{0.2f, 0.5f, 0.8f, 1});
             replace->setDestColor(VXColor{0.8f, 0.2f, 0.5f, 1});
         },
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("ReplaceColorAmount", 0); }},
        {PCModel::kBundleLensFlare, true,
         [&](VXCoreStackBundle* b) {
             auto* flare = dynamic_cast<VXCoreStackBundleLensFlare*>(b);
             flare->setLightSrcCenterPoint(1.2f, -0.1f); // beyond the frame
             flare->setRayCount(300);                    // clamped
             item(b, 2)->setParamFloat("VibranceAmount", 0.5f);
         },
         [&](VXCoreStackBundle* b) {
             item(b)->setParamFloat("LensFlareIntensity", 0);
             item(b, 2)->setParamFloat("VibranceAmount", 0);
         }},
        {PCModel::kBundleSunshine, true,
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("SunshineWarmth", 1); },
         [&](VXCoreStackBundle* b) { item(b)->setParamFloat("SunshineAmount", 0); }},
    };
    VXImageOwner image(makeImage(48, 32, 3, 0, photoLike));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classID);
        PCStackCtrlrOwner stack(editStack(image.get()));
        const std::vector<uint16_t> plain = pixels(stack.get());
        PCStackCtrlr* s = stack.get();
        VXCoreStackBundle* bundle = addEffect(s, c.classID);
        ASSERT_TRUE(bundle);
        ASSERT_TRUE(s->bundleInfoWithClassID(s->effectsGroup(), QString::fromLatin1(c.classID)));
        EXPECT_EQ(pixels(s) != plain, c.defaultsShow);
        c.set(bundle);
        const std::vector<uint16_t> set = pixels(s);
        if (std::string(c.classID) != PCModel::kBundleEmpty) EXPECT_NE(set, plain);
        EXPECT_FALSE(s->hasUnknownNodes());

        const QByteArray text = archiveOf(s);
        PCStackCtrlrOwner loaded(editStack(image.get()));
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size())));
        ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
        EXPECT_FALSE(loaded.get()->hasUnknownNodes());
        VXCoreStackBundle* back = loaded.get()->findBundle(QString::fromLatin1(c.classID));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->operator==(*bundle));
        EXPECT_EQ(pixels(loaded.get()), set);

        c.neutral(bundle);
        EXPECT_EQ(pixels(s), plain);
    }
}

TEST(CreativeBundles, BlurCentreIsClampedAndFlagsComeBackWithUndo) {
    VXImageOwner image(makeImage(40, 30, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    auto* blur = dynamic_cast<VXCoreStackBundleBlur*>(addEffect(stack.get(), PCModel::kBundleBlur));
    ASSERT_TRUE(blur);
    EXPECT_TRUE(blur->isGaussianBlurFilterEnabled());
    EXPECT_FALSE(blur->isMotionBlurFilterEnabled() || blur->isRadialBlurFilterEnabled() ||
                 blur->isSurfaceBlurFilterEnabled() || blur->isBoxBlurFilterEnabled());
    blur->setRadialBlurCenterPoint(-3.0f, std::nanf(""));
    EXPECT_EQ(blur->stackItemAtIndex(2)->paramFloats("RadialBlurCenter"), (std::vector<float>{0.0f, 0.5f}));
    const std::vector<uint16_t> gaussian = pixels(stack.get());

    KMFUndoStack undo;
    auto* cmd = new VXCoreStackCmdBundleChange(stack.get(), stack.get()->effectsGroup(), blur);
    cmd->loadOrigInfoFromBundle();
    blur->setGaussianBlurFilterEnabled(false);
    blur->setBoxBlurFilterEnabled(true);
    blur->stackItemAtIndex(4)->setParamFloat("BoxBlurRadius", 3);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    undo.push(cmd);
    const std::vector<uint16_t> box = pixels(stack.get());
    EXPECT_NE(box, gaussian);
    undo.undo();
    EXPECT_TRUE(blur->isGaussianBlurFilterEnabled());
    EXPECT_FALSE(blur->isBoxBlurFilterEnabled());
    EXPECT_EQ(pixels(stack.get()), gaussian);
    undo.redo();
    EXPECT_EQ(pixels(stack.get()), box);
    blur->reset();
    EXPECT_TRUE(blur->isGaussianBlurFilterEnabled());
    EXPECT_FALSE(blur->isBoxBlurFilterEnabled());
}

// The typed accessors of a stack item's filter are the item's own
// parameters: a write shows in the next render (the bundle's cached output
// is dropped), undo brings back what the accessors read, values keep their
// ranges and refused cells change nothing. A filter held past its item
// keeps a copy of the values.
TEST(CreativeBundles, ItemFilterAccessorsReadAndWriteTheItemsOwnSettings) {
    VXImageOwner image(makeImage(40, 30, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundle* bundle = addEffect(stack.get(), PCModel::kBundleChannelMixer);
    ASSERT_TRUE(bundle);
    VXCoreStackItem* item = bundle->stackItemAtIndex(0);
    auto* mixer = item->filterAs<VXCoreFilterChannelMixer>();
    ASSERT_TRUE(mixer);
    EXPECT_EQ(item->filter(), mixer);
    EXPECT_EQ(mixer->boundItem(), item);
    EXPECT_EQ(mixer->mixture(), QMatrix4x4());
    EXPECT_EQ(pixels(stack.get()), plain);

    KMFUndoStack undo;
    auto* cmd = new VXCoreStackCmdBundleChange(stack.get(), stack.get()->effectsGroup(), bundle);
    cmd->loadOrigInfoFromBundle();
    // Red and blue swapped.
    EXPECT_TRUE(mixer->setMixture(0, 0, 0));
    EXPECT_TRUE(mixer->setMixture(0, 2, 1));
    EXPECT_TRUE(mixer->setMixture(2, 2, 0));
    EXPECT_TRUE(mixer->setMixture(2, 0, 1));
    EXPECT_FALSE(mixer->setMixture(2, 0, 1));
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    undo.push(cmd);
    EXPECT_EQ(item->paramFloats("ChannelMixerMatrix"),
              (std::vector<float>{0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 0}));
    const std::vector<uint16_t> swapped = pixels(stack.get());
    ASSERT_EQ(swapped.size(), plain.size());
    for (size_t i = 0; i + 2 < plain.size(); i += 3) {
        ASSERT_EQ(swapped[i], plain[i + 2]) << i;
        ASSERT_EQ(swapped[i + 2], plain[i]) << i;
    }
    undo.undo();
    EXPECT_EQ(mixer->mixture(), QMatrix4x4());
    EXPECT_EQ(pixels(stack.get()), plain);

    // Out of range, NaN and cells that do not exist.
    EXPECT_TRUE(mixer->setMixture(1, 3, 5));
    EXPECT_FLOAT_EQ(mixer->mixture()(1, 3), 2);
    EXPECT_FALSE(mixer->setMixture(1, 0, std::nanf("")));
    EXPECT_FALSE(mixer->setMixture(3, 0, 1));
    EXPECT_FALSE(mixer->setMixture(0, 4, 1));
    EXPECT_FALSE(mixer->setMixture(-1, 0, 1));
    mixer->setChannel(2);
    EXPECT_EQ(item->paramInt("ChannelMixerChannel"), 2);
    mixer->setChannel(7);
    EXPECT_EQ(mixer->channel(), 2);

    // Colour balance: one cell per range and value, each within its range.
    VXCoreStackBundle* balanceBundle = addEffect(stack.get(), PCModel::kBundleColorBalance);
    ASSERT_TRUE(balanceBundle);
    VXCoreStackItem* balanceItem = balanceBundle->stackItemAtIndex(0);
    auto* balance = balanceItem->filterAs<VXCoreFilterColorBalance>();
    ASSERT_TRUE(balance);
    EXPECT_FALSE(balanceItem->filterAs<VXCoreFilterChannelMixer>());
    EXPECT_TRUE(balance->setSetting(2, 1, 0.5f));
    EXPECT_TRUE(balance->setSetting(2, 2, -3));
    EXPECT_TRUE(balance->setSetting(0, 0, 0.25f));
    EXPECT_FALSE(balance->setSetting(1, 0, -0.5f)); // 0 already
    EXPECT_FALSE(balance->setSetting(0, 3, 1));
    EXPECT_EQ(balanceItem->paramFloats("ColorBalanceSettings"),
              (std::vector<float>{0.25f, 0, 0, 0, 0, 0, 0, 0.5f, -1}));
    EXPECT_FLOAT_EQ(balance->settings()(2, 1), 0.5f);
    balance->setRange(1);
    EXPECT_EQ(balanceItem->paramInt("ColorBalanceRange"), 1);
    EXPECT_EQ(balance->range(), 1);

    // A filter that outlives its item.
    VXCoreStackItem* loose = nullptr;
    ASSERT_EQ(VXCoreStackItem::createItem(QStringLiteral("VXCoreFilterChannelMixer"), &loose), kVXNoErr);
    auto* held = loose->filterAs<VXCoreFilterChannelMixer>();
    ASSERT_TRUE(held);
    held->AddRef();
    EXPECT_TRUE(held->setMixture(0, 1, 0.5f));
    loose->Release();
    EXPECT_FALSE(held->boundItem());
    EXPECT_FLOAT_EQ(held->mixture()(0, 1), 0.5f);
    EXPECT_TRUE(held->setMixture(0, 1, 0.25f));
    EXPECT_FLOAT_EQ(held->mixture()(0, 1), 0.25f);
    held->Release();
}

// Black and white's film grain: a new bundle names no film (the film list's
// "None") and shows no grain; choosing a film, as the pane's list writes it,
// is all it takes for the grain to show; "None" again, switching the grain
// off or a reset bring back the bytes without grain. The film grain effect
// itself passes the photo through with "None".
TEST(CreativeBundles, BlackAndWhiteGrainShowsOnceAFilmIsChosen) {
    VXImageOwner image(makeImage(40, 30, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    auto* bw = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(
        addEffect(stack.get(), PCModel::kBundleEffectsBlackAndWhite));
    ASSERT_TRUE(bw);
    VXCoreStackItem* grain = bw->filmGrainStackItem();
    EXPECT_FALSE(bw->isFilmGrainEnabled());
    EXPECT_EQ(grain->paramString("FilmGrainName"), QString());
    const std::vector<uint16_t> grey = pixels(stack.get());
    grain->setEnabled(false);
    EXPECT_EQ(pixels(stack.get()), grey);
    grain->setEnabled(true);

    CFRef<CFStringRef> film(CFStringCreateWithCString(nullptr, "Fine 400", kCFStringEncodingUTF8));
    grain->setParamCFString("FilmGrainName", film.get());
    EXPECT_TRUE(bw->isFilmGrainEnabled());
    const std::vector<uint16_t> grained = pixels(stack.get());
    EXPECT_NE(grained, grey);

    grain->setParamCFString("FilmGrainName", CFSTR(""));
    EXPECT_EQ(pixels(stack.get()), grey);
    bw->setFilmGrainEnabled(true); // names the default film
    EXPECT_FALSE(grain->paramString("FilmGrainName").isEmpty());
    EXPECT_NE(pixels(stack.get()), grey);
    bw->setFilmGrainEnabled(false);
    EXPECT_FALSE(bw->isFilmGrainEnabled());
    EXPECT_EQ(pixels(stack.get()), grey);
    grain->setParamCFString("FilmGrainName", film.get());
    ASSERT_EQ(bw->reset(), kVXNoErr);
    EXPECT_FALSE(bw->isFilmGrainEnabled());
    EXPECT_EQ(grain->paramString("FilmGrainName"), QString());

    PCStackCtrlrOwner other(editStack(image.get()));
    auto* alone =
        dynamic_cast<VXCoreStackBundleFilmGrain*>(addEffect(other.get(), PCModel::kBundleFilmGrain));
    ASSERT_TRUE(alone);
    alone->setGrainAmount(0.8f);
    EXPECT_NE(pixels(other.get()), plain);
    alone->setGrainName(QString());
    EXPECT_EQ(pixels(other.get()), plain);
}

// The black-and-white toner through the bundle's operations (what the
// toner presets and colour buttons use): a preset's amounts and colours
// read back and tint the grey photo; amounts are clamped and NaN keeps the
// value; zero amounts give the untoned bytes; a reset colour is the
// filter's default again.
TEST(CreativeBundles, BlackAndWhiteTonerOperationsSetWhatTheRenderShows) {
    VXImageOwner image(makeImage(40, 30, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    auto* bw = dynamic_cast<VXCoreStackBundleEffectsBlackAndWhite*>(
        addEffect(stack.get(), PCModel::kBundleEffectsBlackAndWhite));
    ASSERT_TRUE(bw);
    const std::vector<uint16_t> grey = pixels(stack.get());
    const VXColor defaultHilite = bw->tonerHiliteColor();
    const VXColor hilite = VXColor::fromRGBA8(217, 201, 178), shadow = VXColor::fromRGBA8(44, 11, 3);
    bw->updateTonerType(0.6f, 1.0f, 0.47f);
    bw->setTonerHiliteColor(hilite);
    bw->setTonerShadowColor(shadow);
    float balance = 0, hiliteAmount = 0, shadowAmount = 0;
    bw->getTonerType(&balance, &hiliteAmount, &shadowAmount);
    EXPECT_FLOAT_EQ(balance, 0.6f);
    EXPECT_FLOAT_EQ(hiliteAmount, 1.0f);
    EXPECT_FLOAT_EQ(shadowAmount, 0.47f);
    EXPECT_EQ(bw->tonerHiliteColor(), hilite);
    EXPECT_EQ(bw->tonerShadowColor(), shadow);
    const std::vector<uint16_t> toned = pixels(stack.get());
    ASSERT_EQ(toned.size(), grey.size());
    int32_t warm = 0; // red over blue where the grey had none
    for (size_t i = 0; i + 2 < toned.size(); i += 3)
        warm += toned[i] > toned[i + 2] + 200 && grey[i] == grey[i + 2];
    EXPECT_GT(warm, int32_t(toned.size() / 3 / 2));

    bw->updateTonerType(std::nanf(""), 2.0f, -1.0f);
    bw->getTonerType(&balance, &hiliteAmount, &shadowAmount);
    EXPECT_FLOAT_EQ(balance, 0.6f);
    EXPECT_FLOAT_EQ(hiliteAmount, 1.0f);
    EXPECT_FLOAT_EQ(shadowAmount, 0.0f);
    bw->setTonerShadowColor(VXColor{std::nanf(""), 0.5f, 2.0f, 1});
    EXPECT_EQ(bw->tonerShadowColor(), (VXColor{shadow.red, 0.5f, 1.0f, 1}));
    bw->updateTonerType(0.5f, 0, 0);
    EXPECT_EQ(pixels(stack.get()), grey);
    bw->resetTonerHiliteColor();
    EXPECT_EQ(bw->tonerHiliteColor(), defaultHilite);
}

TEST(CreativeBundles, ColorAdjustmentGreysItsRangeOnly) {
    // Left half blue, right half red.
    VXImageOwner image(makeImage(16, 8, 3, 0, [](int32_t x, int32_t, int32_t p) {
        return uint16_t(p == (x < 8 ? 2 : 0) ? 50000 : 5000);
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> before = pixels(stack.get());
    auto* adjust = dynamic_cast<VXCoreStackBundleColorAdjustment*>(
        addEffect(stack.get(), PCModel::kBundleColorAdjustment));
    ASSERT_TRUE(adjust);
    EXPECT_EQ(pixels(stack.get()), before);
    adjust->setSat(5, -1.0f); // blues
    adjust->setSat(12, 1.0f); // not a range: ignored
    const std::vector<uint16_t> after = pixels(stack.get());
    for (int32_t x = 0; x < 16; ++x) {
        const size_t i = size_t(x) * 3;
        if (x < 8) {
            EXPECT_NEAR(after[i], after[i + 2], 2 * 257) << x;
        } else {
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_EQ(after[i + p], before[i + p]) << x;
        }
    }
}

namespace {

// The PSNR (dB) of the stack's preview at 0.5 against its full size
// reduced by 2 x 2 means; `changed` gets the mean difference (levels of
// 65535) of the full size from `plain`.
double halfSizePsnr(VXCoreStackCtrlr* stack, int32_t w, int32_t h, const std::vector<uint16_t>& plain,
                    double* changed) {
    const std::vector<uint16_t> full = pixels(stack, 1.0f), half = pixels(stack, 0.5f);
    EXPECT_EQ(full.size(), size_t(w) * h * 3);
    EXPECT_EQ(half.size() * 4, full.size());
    if (full.size() != size_t(w) * h * 3 || half.size() * 4 != full.size() || plain.size() != full.size())
        return 0;
    double moved = 0;
    for (size_t i = 0; i < full.size(); ++i)
        moved += std::abs(double(full[i]) - plain[i]);
    *changed = moved / double(full.size());
    double se = 0;
    for (int32_t y = 0; y < h / 2; ++y)
        for (int32_t x = 0; x < w / 2; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                double mean = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        mean += full[(size_t(2 * y + dy) * w + size_t(2 * x + dx)) * 3 + c];
                const double d = (mean / 4 - half[(size_t(y) * (w / 2) + x) * 3 + c]) / 65535.0;
                se += d * d;
            }
    return 10 * std::log10(1.0 / std::max(se / (double(w / 2) * (h / 2) * 3), 1e-20));
}

} // namespace

TEST(CreativeBundles, PreviewAtHalfSizeMatchesTheFullSizeReduced) {
    VXImageOwner image(makeImage(128, 96, 3, 0, [](int32_t x, int32_t y, int32_t p) {
        const double v = 0.45 + 0.3 * std::sin(x * 0.05 + p) * std::cos(y * 0.04);
        return uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0);
    }));
    PCStackCtrlrOwner bare(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(bare.get());
    for (const char* id :
         {PCModel::kBundleBlur, PCModel::kBundleGlow, PCModel::kBundleEffectsBlackAndWhite,
          PCModel::kBundleVignette, PCModel::kBundlePhotoFilter, PCModel::kBundleSplitTone,
          PCModel::kBundleNoiseReduction, PCModel::kBundleLensBlur, PCModel::kBundleVintage,
          PCModel::kBundleLensFlare, PCModel::kBundleSunshine, PCModel::kBundleReplaceColor}) {
        SCOPED_TRACE(id);
        PCStackCtrlrOwner stack(editStack(image.get()));
        VXCoreStackBundle* b = addEffect(stack.get(), id);
        if (std::string(id) == PCModel::kBundleBlur)
            b->stackItemAtIndex(0)->setParamFloat("GaussianBlurRadius", 4);
        if (std::string(id) == PCModel::kBundleLensBlur)
            b->stackItemAtIndex(0)->setParamInt("LensBlurRadius", 4);
        double changed = 0;
        EXPECT_GE(halfSizePsnr(stack.get(), 128, 96, plain, &changed), 35.0);
    }

    // The pictures of the extras: a texture and a sun flare, smooth as
    // photographs are, laid over the photo.
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    QImage texture(80, 60, QImage::Format_RGB32), flare(64, 64, QImage::Format_RGB32);
    for (int32_t y = 0; y < 60; ++y)
        for (int32_t x = 0; x < 80; ++x) {
            const int v = int(128 + 100 * std::sin(x * 0.35) * std::cos(y * 0.3));
            texture.setPixelColor(x, y, QColor(v, std::clamp(v + 30, 0, 255), 255 - v));
        }
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x) {
            const double r = std::hypot(x - 31.5, y - 31.5) / 32.0;
            const int v = int(255 * std::clamp(1.0 - r, 0.0, 1.0));
            flare.setPixelColor(x, y, QColor(v, v * 9 / 10, v * 7 / 10));
        }
    for (const auto& [kind, picture] : {std::pair<const char*, const QImage*>{"Textures", &texture},
                                        std::pair<const char*, const QImage*>{"Sun Flares", &flare}}) {
        const QString folder = home.path() + "/Varnel/Photavia/" + kind + "/Large/Test";
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(picture->save(folder + "/Smooth.png"));
    }
    for (const char* id : {PCModel::kBundleTextures, PCModel::kBundleSunFlare}) {
        SCOPED_TRACE(id);
        PCStackCtrlrOwner stack(editStack(image.get()));
        VXCoreStackItem* item = addEffect(stack.get(), id)->stackItemAtIndex(0);
        item->setParamBool("TexturizerUserTexture", true);
        item->setParamCFString("TexturizerCategoryName", CFSTR("Test"));
        item->setParamCFString("TexturizerTextureName", CFSTR("Smooth"));
        item->setParamFloat("TexturizerOpacity", 1);
        item->setParamFloats("TexturizerCenter", {0.4f, 0.45f});
        double changed = 0;
        EXPECT_GE(halfSizePsnr(stack.get(), 128, 96, plain, &changed), 35.0);
        EXPECT_GT(changed, 2000.0); // the picture is there
    }
    VXCoreFilterCreative::setAssetProduct(nullptr);

    // Skin retouching on a skin-toned patch with a few dark blemishes of
    // 5 to 9 pixels and a fine grain: its spot sizes and blur radii follow
    // the preview's scale.
    VXImageOwner skin(makeImage(128, 96, 3, 0, [](int32_t x, int32_t y, int32_t p) {
        const double base[3] = {192 / 255.0, 100 / 255.0, 57 / 255.0};
        double v = base[p] * (0.9 + 0.1 * std::sin(x * 0.07) * std::cos(y * 0.05));
        const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
        v += ((h >> 7) % 1000) / 1000.0 * 0.03 - 0.015;
        for (const auto& [cx, cy, r] :
             {std::tuple<int, int, double>{30, 30, 2.5}, {80, 40, 3.5}, {50, 70, 4.5}, {100, 75, 3.0}})
            if (std::hypot(x - cx, y - cy) <= r) v *= 0.6;
        return uint16_t(std::clamp(v, 0.0, 1.0) * 65535.0);
    }));
    PCStackCtrlrOwner bareSkin(editStack(skin.get()));
    const std::vector<uint16_t> plainSkin = pixels(bareSkin.get());
    for (int32_t method : {0, 1}) {
        SCOPED_TRACE(method);
        PCStackCtrlrOwner stack(editStack(skin.get()));
        VXCoreStackItem* item = addEffect(stack.get(), PCModel::kBundleSkinRetouching)->stackItemAtIndex(0);
        item->setParamInt("PortraitEnhancerMethod", method);
        item->setParamFloat("PortraitEnhancerSmoothing", 0.6f);
        double changed = 0;
        EXPECT_GE(halfSizePsnr(stack.get(), 128, 96, plainSkin, &changed), 35.0);
        EXPECT_GT(changed, 50.0); // the retouch took the skin
    }
}

// Working-space samples (16 bits, RGB) as sRGB floats, unclipped.
static std::vector<float> toSRGB(const std::vector<uint16_t>& working) {
    VXColorProfileOwner prophoto, srgb;
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()), kVXNoErr);
    EXPECT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    std::vector<float> v(working.size());
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = working[i] / 65535.0f;
    EXPECT_EQ(VXColorProfileConvertColorsFloat(prophoto.get(), srgb.get(), v.data(), v.data(), v.size() / 3),
              kVXNoErr);
    return v;
}

// A colour table is found by category and name in the extras folders only;
// names that would leave the folder, missing and malformed tables pass the
// photo through.
TEST(CreativeBundles, ColorTableFromTheExtrasAndUnsafeOrBadNamesPassThrough) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    const QString folder = home.path() + "/Varnel/Photavia/Color Tables/Test";
    ASSERT_TRUE(QDir().mkpath(folder));
    auto write = [&](const QString& name, const QByteArray& text) {
        QFile f(folder + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    };
    QByteArray invert = "LUT_3D_SIZE 2\n";
    for (int32_t i = 0; i < 8; ++i)
        invert += QByteArray::number(1 - (i & 1)) + " " + QByteArray::number(1 - ((i >> 1) & 1)) + " " +
                  QByteArray::number(1 - ((i >> 2) & 1)) + "\n";
    write("Invert.cube", invert);
    write("Broken.cube", "LUT_3D_SIZE 2\n0 0 0\n");
    QFile outside(home.path() + "/Varnel/Photavia/Color Tables/Outside.cube");
    ASSERT_TRUE(outside.open(QIODevice::WriteOnly));
    outside.write(invert);
    outside.close();

    VXImageOwner image(makeImage(24, 16, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundle* lut = addEffect(stack.get(), PCModel::kBundleColorTable);
    ASSERT_TRUE(lut);
    VXCoreStackItem* item = lut->stackItemAtIndex(0);
    EXPECT_EQ(pixels(stack.get()), plain); // no table named
    item->setParamBool("ColorTableUser", true);
    item->setParamCFString("ColorTableCategory", CFSTR("Test"));
    item->setParamCFString("ColorTableName", CFSTR("Invert"));
    // The table is looked up on the sRGB colours (clipped to its gamut, the
    // table's domain): the rendered photo brought to sRGB is the negative of
    // the plain one there.
    const std::vector<float> plainSRGB = toSRGB(plain);
    auto expectNegative = [&](const std::vector<float>& rendered) {
        ASSERT_EQ(rendered.size(), plainSRGB.size());
        for (size_t i = 0; i < plainSRGB.size(); ++i)
            ASSERT_NEAR(rendered[i] * 255, 255 - std::clamp(plainSRGB[i], 0.0f, 1.0f) * 255, 1.5) << i;
    };
    expectNegative(toSRGB(pixels(stack.get())));
    // A 17-point inverting table and an identity one.
    QByteArray invert17 = "LUT_3D_SIZE 17\n", identity17 = "LUT_3D_SIZE 17\n";
    for (int32_t b = 0; b < 17; ++b)
        for (int32_t g = 0; g < 17; ++g)
            for (int32_t r = 0; r < 17; ++r) {
                const auto level = [](int32_t v) { return QByteArray::number(v / 16.0, 'f', 6); };
                invert17 += level(16 - r) + " " + level(16 - g) + " " + level(16 - b) + "\n";
                identity17 += level(r) + " " + level(g) + " " + level(b) + "\n";
            }
    write("Invert17.cube", invert17);
    write("Identity17.cube", identity17);
    item->setParamCFString("ColorTableName", CFSTR("Invert17"));
    expectNegative(toSRGB(pixels(stack.get())));
    item->setParamCFString("ColorTableName", CFSTR("Identity17"));
    // The identity table leaves the colours inside sRGB as they were.
    const std::vector<uint16_t> same = pixels(stack.get());
    ASSERT_EQ(same.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i) {
        const float* px = &plainSRGB[i / 3 * 3];
        if (std::min({px[0], px[1], px[2]}) >= 0.0f && std::max({px[0], px[1], px[2]}) <= 1.0f)
            ASSERT_NEAR(same[i], plain[i], 257) << i;
    }
    for (CFStringRef bad : {CFSTR("../Outside"), CFSTR("/etc/passwd"), CFSTR("Broken"), CFSTR("Missing")}) {
        item->setParamCFString("ColorTableName", bad);
        EXPECT_EQ(pixels(stack.get()), plain);
    }
    item->setParamCFString("ColorTableCategory", CFSTR(".."));
    item->setParamCFString("ColorTableName", CFSTR("Outside"));
    EXPECT_EQ(pixels(stack.get()), plain);
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// A border picture is stretched over the photo, turned by quarter turns
// (converted presets' degrees read as such), flipped; a missing or
// unreadable picture passes the photo through.
TEST(CreativeBundles, BordersTurnFlipAndPassThroughWithoutAPicture) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    const QString folder = home.path() + "/Varnel/Photavia/Borders/Large/Test";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opaque red over the top-left quarter, transparent elsewhere.
    QImage picture(40, 30, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 0, 255));
    ASSERT_TRUE(picture.save(folder + "/Corner.png"));
    QFile junk(folder + "/Junk.png");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();

    VXImageOwner image(makeImage(40, 30, 3, 0, [](int32_t, int32_t, int32_t) { return uint16_t(30000); }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundle* borders = addEffect(stack.get(), PCModel::kBundleBorders);
    ASSERT_TRUE(borders);
    VXCoreStackItem* item = borders->stackItemAtIndex(0);
    item->setParamBool("BordersUser", true);
    item->setParamCFString("BordersCategory", CFSTR("Test"));
    item->setParamCFString("BordersName", CFSTR("Corner"));
    // Whether the pixel at (x, y) is the picture's red (sRGB red in the
    // stack's wider working colours), not the photo's grey.
    auto red = [](const std::vector<uint16_t>& s, int32_t x, int32_t y) {
        const size_t i = (size_t(y) * 40 + size_t(x)) * 3;
        return s[i] > 40000 && s[i + 1] < 26000;
    };
    struct Turn {
        int32_t rotation;
        bool flipH;
        int32_t x, y; // a pixel deep inside the red corner
    };
    const Turn turns[] = {{0, false, 5, 5}, {1, false, 5, 24},  {2, false, 34, 24},   {3, false, 34, 5},
                          {4, false, 5, 5}, {90, false, 5, 24}, {180, false, 34, 24}, {0, true, 34, 5}};
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.rotation);
        item->setParamInt("BordersRotation", t.rotation);
        item->setParamBool("BordersFlipHorizontal", t.flipH);
        const std::vector<uint16_t> out = pixels(stack.get());
        int32_t count = 0;
        for (int32_t y = 0; y < 30; ++y)
            for (int32_t x = 0; x < 40; ++x)
                count += red(out, x, y);
        EXPECT_TRUE(red(out, t.x, t.y));
        EXPECT_NEAR(count, 300, 40); // a quarter of the photo
    }
    // A blend code a document names that no mode answers to blends as
    // normal, and the log says so once.
    {
        item->setParamInt("BordersRotation", 0);
        item->setParamBool("BordersFlipHorizontal", false);
        VXCoreImageOwner input(VXCoreImage::imageFromVXImage(image.get()));
        auto render = [&](int32_t mode) {
            VXCoreFilter* filter = nullptr;
            EXPECT_EQ(item->createFilter(&filter), kVXNoErr);
            VXHandle<VXCoreFilter*, VXCoreRelease<VXCoreFilter>> owner(filter);
            filter->setParamInt("BordersMode", mode);
            filter->setInputImageAtIndex(input.get(), 0);
            VXCoreImage* out = nullptr;
            EXPECT_EQ(filter->outputImage(&out), kVXNoErr);
            VXCoreImageOwner held(out);
            return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
        };
        const std::vector<uint16_t> normal = render(0);
        scalora_test::LogCapture log;
        EXPECT_EQ(render(42), normal);
        EXPECT_EQ(render(42), normal);
        EXPECT_EQ(log.count("Border blend mode 42 is unknown"), 1);
    }
    for (CFStringRef bad : {CFSTR("Junk"), CFSTR("../Test/Corner"), CFSTR("Missing")}) {
        item->setParamCFString("BordersName", bad);
        EXPECT_EQ(pixels(stack.get()), plain);
    }
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// Fit to Canvas stretches the border over the document's canvas, not the
// layer: a layer on a canvas twice its size shows the part of the frame
// that lies over it, and the part follows the layer when it moves. Off, the
// border frames the layer. The bundle's automatic fit survives an archive.
TEST(CreativeBundles, BordersFitToCanvasFollowTheCanvasNotTheLayer) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    const QString folder = home.path() + "/Varnel/Photavia/Borders/Large/Test";
    ASSERT_TRUE(QDir().mkpath(folder));
    // Opaque red over the picture's top-left quarter.
    QImage picture(40, 30, QImage::Format_RGBA8888);
    picture.fill(Qt::transparent);
    for (int32_t y = 0; y < 15; ++y)
        for (int32_t x = 0; x < 20; ++x)
            picture.setPixelColor(x, y, QColor(255, 0, 0, 255));
    ASSERT_TRUE(picture.save(folder + "/Corner.png"));

    VXImageOwner image(makeImage(40, 30, 3, 0, [](int32_t, int32_t, int32_t) { return uint16_t(30000); }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    VXCoreStackLayer* layer = nullptr;
    ASSERT_EQ(doc.get()->addLayer("photo", stack.get(), &layer), kVXNoErr);
    auto* borders = dynamic_cast<VXCoreStackBundleBorders*>(addEffect(stack.get(), PCModel::kBundleBorders));
    ASSERT_TRUE(borders);
    EXPECT_TRUE(borders->followsCanvas());
    VXCoreStackItem* item = borders->stackItemAtIndex(0);
    item->setParamBool("BordersUser", true);
    item->setParamCFString("BordersCategory", CFSTR("Test"));
    item->setParamCFString("BordersName", CFSTR("Corner"));
    // Red pixels of the layer as rendered.
    auto redCount = [&]() {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        const std::vector<uint16_t> s = out ? samples(out->vxImage()) : std::vector<uint16_t>{};
        const size_t planes = out ? size_t(VXImageGetNumPlanes(out->vxImage())) : 3;
        int32_t count = 0;
        for (size_t i = 0; i + 2 < s.size(); i += planes)
            count += s[i] > 40000 && s[i + 1] < 26000; // red in the working colours
        return count;
    };
    // The layer is the canvas: either way a quarter of it.
    EXPECT_NEAR(redCount(), 300, 40);
    EXPECT_TRUE(stack.get()->canvasRect().isEmpty());

    // A canvas twice as wide and high, the layer at its top-left corner:
    // the frame's red quarter covers the whole layer.
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, 80, 60});
    layer->setWholeCanvas(false);
    struct Case {
        QPoint origin;
        bool fit;
        int32_t red;
    };
    const Case cases[] = {{{0, 0}, true, 1200},
                          {{0, 0}, false, 300},
                          {{40, 30}, true, 0},
                          {{40, 30}, false, 300},
                          {{20, 15}, true, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.origin.x() << "," << c.origin.y() << " fit " << c.fit);
        layer->setOrigin(c.origin.x(), c.origin.y());
        item->setParamBool("BordersFitToCanvas", c.fit);
        EXPECT_NEAR(redCount(), c.red, 80); // the picture is sampled smoothly at its edges
    }
    EXPECT_EQ(stack.get()->canvasRect(), (VXRectF{-20, -15, 80, 60}));

    EXPECT_TRUE(borders->autoFitToCanvas());
    borders->setAutoFitToCanvas(false);
    const QByteArray text = archiveOf(stack.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size())));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back = dynamic_cast<VXCoreStackBundleBorders*>(
        loaded.get()->findBundle(QString::fromLatin1(PCModel::kBundleBorders)));
    ASSERT_TRUE(back);
    EXPECT_FALSE(back->autoFitToCanvas());
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// The vignette with Fit to Canvas darkens the canvas's edges, not the
// layer's: a layer in the top-left quarter of the canvas keeps its
// bottom-right corner (the canvas's middle) and loses its top-left one;
// off, every corner of the layer darkens alike. The laid-over pictures'
// bundles follow the canvas too.
TEST(CreativeBundles, VignetteFitToCanvasDarkensTheCanvasEdges) {
    VXImageOwner image(makeImage(40, 30, 3, 0, [](int32_t, int32_t, int32_t) { return uint16_t(40000); }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    VXCoreStackLayer* layer = nullptr;
    ASSERT_EQ(doc.get()->addLayer("photo", stack.get(), &layer), kVXNoErr);
    auto* vignette =
        dynamic_cast<VXCoreStackBundleVignette*>(addEffect(stack.get(), PCModel::kBundleVignette));
    ASSERT_TRUE(vignette);
    EXPECT_TRUE(vignette->followsCanvas());
    VXCoreStackItem* item = vignette->stackItemAtIndex(0);
    item->setParamFloat("VignetteBrightness", -1);
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, 80, 60});
    layer->setWholeCanvas(false);
    // The red of the layer's pixel (x, y) as the document renders it.
    auto at = [&](int32_t x, int32_t y) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(doc.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        if (!out) return 0;
        const std::vector<uint16_t> s = samples(out->vxImage());
        const size_t planes = size_t(VXImageGetNumPlanes(out->vxImage()));
        return int(s[(size_t(y) * 80 + size_t(x)) * planes]);
    };
    item->setParamBool("VignetteFitToCanvas", false);
    const int cornerOff = at(1, 1), middleOff = at(38, 28);
    EXPECT_LT(cornerOff, 30000);
    EXPECT_NEAR(middleOff, cornerOff, 1500);
    item->setParamBool("VignetteFitToCanvas", true);
    EXPECT_LT(at(1, 1), 30000);
    EXPECT_GT(at(38, 28), 38000);

    // A centre picked on the layer's pixel (12, 15) lands on that pixel's
    // centre on the canvas: the vignette darkens alike on either side.
    auto* filter = item->filterAs<VXCoreFilterVignette>();
    ASSERT_TRUE(filter);
    const VXPointF picked = VXPointFMake(12.5f / 40, 15.5f / 30);
    EXPECT_EQ(filter->uncroppedCenterToCroppedCenter(picked, false), picked);
    const VXPointF placed = filter->uncroppedCenterToCroppedCenter(picked, true);
    EXPECT_NEAR(placed.x(), 12.5 / 80, 1e-6);
    EXPECT_NEAR(placed.y(), 15.5 / 60, 1e-6);
    item->setParamFloats("VignetteCenter", {float(placed.x()), float(placed.y())});
    item->setParamFloat("VignetteMidpoint", 0.1f);
    const int left = at(4, 15), right = at(20, 15), up = at(12, 7), down = at(12, 23), centre = at(12, 15);
    EXPECT_LT(left, centre - 1000);
    EXPECT_NEAR(left, right, 300);
    EXPECT_NEAR(up, down, 300);
    // A filter of no stack has no canvas to place on.
    VXCoreFilter* loose = nullptr;
    ASSERT_EQ(VXCoreFilter::createFilterWithClassName("VXCoreFilterVignette", &loose), kVXNoErr);
    EXPECT_EQ(loose->uncroppedCenterToCroppedCenter(picked, true), picked);
    loose->Release();
    for (const char* bundle : {PCModel::kBundleTextures, PCModel::kBundleWeather, PCModel::kBundleSunFlare,
                               PCModel::kBundleBorders})
        EXPECT_TRUE(addEffect(stack.get(), bundle)->followsCanvas()) << bundle;
}

// The finishing looks' bundle operations: the photo filter's converted
// radial renders as the centre type, its placement and colours come back
// through an undo; split tone's colours reset; noise reduction limited to a
// colour leaves the rest byte for byte; the vignette's automatic fit is
// archived and reset.
TEST(CreativeBundles, FinishingLooksBundleOperations) {
    VXImageOwner image(makeImage(48, 32, 3, 0, photoLike));
    {
        PCStackCtrlrOwner stack(editStack(image.get()));
        auto* photo =
            dynamic_cast<VXCoreStackBundlePhotoFilter*>(addEffect(stack.get(), PCModel::kBundlePhotoFilter));
        ASSERT_TRUE(photo);
        photo->stackItemAtIndex(0)->setParamInt("PhotoGradientType", 4);
        const std::vector<uint16_t> centre = pixels(stack.get());
        photo->stackItemAtIndex(0)->setParamInt("PhotoGradientType", 3);
        EXPECT_EQ(photo->getFilterType(), 4);
        EXPECT_EQ(pixels(stack.get()), centre);

        KMFUndoStack undo;
        auto* cmd = new VXCoreStackCmdBundleChange(stack.get(), stack.get()->effectsGroup(), photo);
        cmd->loadOrigInfoFromBundle();
        photo->updatePosition(400, std::nanf(""), 2.0f); // clamped
        photo->setColor1(VXColor{0.1f, 0.2f, 0.9f, 1});
        cmd->loadInfoFromBundle();
        cmd->setApplied(true);
        undo.push(cmd);
        EXPECT_EQ(photo->rotationPosition(), 180);
        EXPECT_EQ(photo->distancePosition(), -1.0f);
        EXPECT_EQ(photo->transitionPosition(), 1.0f);
        undo.undo();
        EXPECT_EQ(photo->rotationPosition(), -90);
        EXPECT_NEAR(photo->color1().red, 0.93f, 1e-6f);
        undo.redo();
        EXPECT_NEAR(photo->color1().blue, 0.9f, 1e-6f);
        photo->resetColor1();
        EXPECT_NEAR(photo->color1().green, 0.55f, 1e-6f);
    }
    {
        PCStackCtrlrOwner stack(editStack(image.get()));
        auto* split =
            dynamic_cast<VXCoreStackBundleSplitTone*>(addEffect(stack.get(), PCModel::kBundleSplitTone));
        ASSERT_TRUE(split);
        const VXColor hilite = split->hiliteColor();
        split->setHiliteColor(VXColor{0.2f, 0.3f, 0.4f, 1});
        EXPECT_NE(split->hiliteColor(), hilite);
        split->resetHiliteColor();
        EXPECT_EQ(split->hiliteColor(), hilite);
    }
    {
        // Left half blue, right half red; only the blues are smoothed.
        VXImageOwner halves(makeImage(32, 16, 3, 0, [](int32_t x, int32_t y, int32_t p) {
            const int32_t n = ((x * 7 + y * 13 + p * 5) % 11 - 5) * 700;
            return uint16_t((p == (x < 16 ? 2 : 0) ? 50000 : 8000) + n);
        }));
        PCStackCtrlrOwner stack(editStack(halves.get()));
        const std::vector<uint16_t> before = pixels(stack.get());
        auto* noise = dynamic_cast<VXCoreStackBundleNoiseReduction*>(
            addEffect(stack.get(), PCModel::kBundleNoiseReduction));
        ASSERT_TRUE(noise);
        noise->noiseStackItem()->setParamFloat("NoiseReductionLumaAmount", 1);
        noise->setBlendApplyColor(VXColor{0.12f, 0.12f, 0.76f, 1});
        noise->blendingStackItem()->setParamFloat("BlendingOptionsApplyRange", 0.3f);
        const std::vector<uint16_t> after = pixels(stack.get());
        bool changedBlue = false;
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 32; ++x)
                for (int32_t p = 0; p < 3; ++p) {
                    const size_t i = (size_t(y) * 32 + size_t(x)) * 3 + size_t(p);
                    if (x >= 20) EXPECT_EQ(after[i], before[i]) << x;
                    if (x < 12 && after[i] != before[i]) changedBlue = true;
                }
        EXPECT_TRUE(changedBlue);
    }
    {
        PCStackCtrlrOwner stack(editStack(image.get()));
        auto* vignette =
            dynamic_cast<VXCoreStackBundleVignette*>(addEffect(stack.get(), PCModel::kBundleVignette));
        ASSERT_TRUE(vignette);
        EXPECT_TRUE(vignette->autoFitToCanvas());
        vignette->setAutoFitToCanvas(false);
        const QByteArray text = archiveOf(stack.get());
        PCStackCtrlrOwner loaded(editStack(image.get()));
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size())));
        ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
        auto* back = dynamic_cast<VXCoreStackBundleVignette*>(
            loaded.get()->findBundle(QString::fromLatin1(PCModel::kBundleVignette)));
        ASSERT_TRUE(back);
        EXPECT_FALSE(back->autoFitToCanvas());
        back->reset();
        EXPECT_TRUE(back->autoFitToCanvas());
    }
}

// A texture from the user's extras lies over the photo; unsafe or missing
// names pass it through; the weather's fog renders without a picture;
// stored turns are quarter turns modulo 4.
TEST(CreativeBundles, TexturesFromTheExtrasAndWeatherFog) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    const QString folder = home.path() + "/Varnel/Photavia/Textures/Large/Test";
    ASSERT_TRUE(QDir().mkpath(folder));
    QImage stripes(16, 16, QImage::Format_RGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            stripes.setPixelColor(x, y, x < 8 ? QColor(250, 250, 250) : QColor(10, 10, 10));
    ASSERT_TRUE(stripes.save(folder + "/Stripes.png"));

    VXImageOwner image(makeImage(32, 24, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundle* texture = addEffect(stack.get(), PCModel::kBundleTextures);
    ASSERT_TRUE(texture);
    VXCoreStackItem* item = texture->stackItemAtIndex(0);
    item->setParamBool("TexturizerUserTexture", true);
    item->setParamCFString("TexturizerCategoryName", CFSTR("Test"));
    item->setParamCFString("TexturizerTextureName", CFSTR("Stripes"));
    item->setParamInt("TexturizerMode", 4); // replace
    item->setParamFloat("TexturizerOpacity", 1);
    const std::vector<uint16_t> striped = pixels(stack.get());
    EXPECT_GT(striped[0], 60000); // left: the light stripe
    // Right: the dark one (sRGB 10 is about 4700 in the working colours).
    EXPECT_LT(striped[(size_t(31)) * 3], 6000);
    item->setParamInt("TexturizerRotation", 2); // half a turn swaps them
    EXPECT_LT(pixels(stack.get())[0], 6000);
    for (CFStringRef bad : {CFSTR("../Stripes"), CFSTR("/etc/passwd"), CFSTR("Missing")}) {
        item->setParamCFString("TexturizerTextureName", bad);
        EXPECT_EQ(pixels(stack.get()), plain);
    }
    EXPECT_EQ(VXCoreFilterBordersQuarterTurns(-1), 3);
    EXPECT_EQ(VXCoreFilterBordersQuarterTurns(4), 0);

    PCStackCtrlrOwner other(editStack(image.get()));
    VXCoreStackBundle* weather = addEffect(other.get(), PCModel::kBundleWeather);
    ASSERT_TRUE(weather);
    weather->stackItemAtIndex(0)->setParamCFString("WeatherTextureName", CFSTR("Missing"));
    EXPECT_EQ(pixels(other.get()), plain);
    weather->stackItemAtIndex(0)->setParamFloat("WeatherFogAmount", 0.8f);
    const std::vector<uint16_t> foggy = pixels(other.get());
    EXPECT_NE(foggy, plain);
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// Pictures from the extras are sRGB: a border, a texture and a sun flare lay
// a saturated green in the stack's working colours, not its sRGB numbers
// read as working ones (which comes out oversaturated).
TEST(CreativeBundles, ExtrasPicturesAreLaidInInTheStacksColours) {
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    VXCoreFilterCreative::setAssetProduct(VXProductGetProduct(kVXProductPhotavia, nullptr));
    const QColor green(40, 200, 60);
    for (const char* kind : {"Borders/Large/Test", "Textures/Large/Test", "Sun Flares/Large/Test"}) {
        const QString folder = home.path() + "/Varnel/Photavia/" + kind;
        ASSERT_TRUE(QDir().mkpath(folder));
        QImage picture(32, 24, QImage::Format_RGB32);
        picture.fill(green);
        ASSERT_TRUE(picture.save(folder + "/Green.png"));
    }
    VXImageOwner image(makeImage(32, 24, 3, 0, [](int32_t, int32_t, int32_t) { return uint16_t(0); }));

    struct Case {
        const char* classID;
        std::function<void(VXCoreStackItem*)> set;
    };
    const Case cases[] = {
        {PCModel::kBundleBorders,
         [](VXCoreStackItem* item) {
             item->setParamBool("BordersUser", true);
             item->setParamCFString("BordersCategory", CFSTR("Test"));
             item->setParamCFString("BordersName", CFSTR("Green"));
         }},
        {PCModel::kBundleTextures,
         [](VXCoreStackItem* item) {
             item->setParamBool("TexturizerUserTexture", true);
             item->setParamCFString("TexturizerCategoryName", CFSTR("Test"));
             item->setParamCFString("TexturizerTextureName", CFSTR("Green"));
             item->setParamInt("TexturizerMode", 4); // replace
             item->setParamFloat("TexturizerOpacity", 1);
         }},
        {PCModel::kBundleSunFlare,
         [](VXCoreStackItem* item) {
             item->setParamBool("TexturizerUserTexture", true);
             item->setParamCFString("TexturizerCategoryName", CFSTR("Test"));
             item->setParamCFString("TexturizerTextureName", CFSTR("Green"));
             item->setParamFloat("TexturizerOpacity", 1);
             item->setParamFloats("TexturizerCenter", {0.5f, 0.5f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.classID);
        PCStackCtrlrOwner stack(editStack(image.get()));
        // The green in the stack's colours, by the profiles.
        VXColorProfileOwner srgb;
        ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
        ASSERT_TRUE(stack.get()->colorProfile());
        uint16_t want[3] = {uint16_t(green.red() * 257), uint16_t(green.green() * 257),
                            uint16_t(green.blue() * 257)};
        const uint16_t raw[3] = {want[0], want[1], want[2]};
        VXImageOwner one;
        ASSERT_EQ(VXImageCreateMemory(VXRect{0, 0, 1, 1}, 16, 3, kVXColorSpaceRGB, 0, want, 0, one.out()),
                  kVXNoErr);
        ASSERT_EQ(VXColorProfileConvertProfile2(srgb.get(), stack.get()->colorProfile(), one.get(), one.get(),
                                                VXRect{0, 0, 1, 1}, 0, 0),
                  kVXNoErr);
        ASSERT_GT(std::abs(int(want[0]) - int(raw[0])), 5000); // the working colours are not sRGB's

        VXCoreStackBundle* bundle = addEffect(stack.get(), c.classID);
        ASSERT_TRUE(bundle);
        c.set(bundle->stackItemAtIndex(0));
        const std::vector<uint16_t> out = pixels(stack.get());
        // The middle eighth of the photo, where each lays the picture in fully.
        double err = 0;
        int32_t n = 0;
        for (int32_t y = 9; y < 15; ++y)
            for (int32_t x = 12; x < 20; ++x, ++n)
                for (int32_t p = 0; p < 3; ++p)
                    err += std::abs(double(out[(size_t(y) * 32 + size_t(x)) * 3 + size_t(p)]) - want[p]);
        EXPECT_LT(err / (3.0 * n), 600.0);
    }
    VXCoreFilterCreative::setAssetProduct(nullptr);
}

// Lens Flare's Fade lifts the shadows and keeps white; its Blooming
// brightens the highlights and keeps the shadows; both with the flare
// itself off.
TEST(CreativeBundles, LensFlareFadeLiftsShadowsAndBloomingBrightensHighlights) {
    VXImageOwner ramp(makeImage(64, 8, 3, 0, [](int32_t x, int32_t, int32_t) { return uint16_t(x * 1040); }));
    struct Case {
        const char* key;
        double darkRise, darkMax;   // the mean rise of the darkest eighth, at least and at most
        double lightRise, lightMax; // the same for the lightest eighth
    };
    const Case cases[] = {
        {"LensFlareShadowFadeAmount", 8000, 20000, 0, 1500},
        {"LensFlareBloomAmount", 0, 0, 2500, 65535},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        PCStackCtrlrOwner stack(editStack(ramp.get()));
        VXCoreStackBundle* flare = addEffect(stack.get(), PCModel::kBundleLensFlare);
        ASSERT_TRUE(flare);
        VXCoreStackItem* item = flare->stackItemAtIndex(0);
        item->setParamFloat("LensFlareIntensity", 0);
        const std::vector<uint16_t> before = pixels(stack.get());
        item->setParamFloat(c.key, 1);
        const std::vector<uint16_t> after = pixels(stack.get());
        ASSERT_EQ(after.size(), before.size());
        auto rise = [&](int32_t x0, int32_t x1) {
            double sum = 0;
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = x0; x < x1; ++x)
                    for (int32_t p = 0; p < 3; ++p) {
                        const size_t i = (size_t(y) * 64 + size_t(x)) * 3 + size_t(p);
                        sum += double(after[i]) - double(before[i]);
                    }
            return sum / (8.0 * (x1 - x0) * 3);
        };
        const double dark = rise(0, 8), light = rise(56, 64);
        EXPECT_GE(dark, c.darkRise);
        EXPECT_LE(dark, c.darkMax);
        EXPECT_GE(light, c.lightRise);
        EXPECT_LE(light, c.lightMax);
    }
}

// Photo Filter's polarizer deepens a clear sky's blue as the stack holds it
// (sRGB sky blues in the working colours) and leaves a grey and a red alone.
TEST(CreativeBundles, PhotoFilterPolarizerDeepensSkyBlueInTheWorkingColours) {
    struct Patch {
        QColor srgb;
        double minDarkening, maxDarkening; // of the mean of the patch's channels
    };
    const Patch patches[] = {{QColor(110, 160, 220), 0.15, 0.5},
                             {QColor(70, 130, 200), 0.15, 0.5},
                             {QColor(128, 128, 128), 0, 0},
                             {QColor(200, 60, 40), 0, 0}};
    const int32_t n = int32_t(std::size(patches));
    // One patch a column of 8 pixels, in the stack's working colours.
    std::vector<uint16_t> working(size_t(n) * 3);
    for (int32_t k = 0; k < n; ++k) {
        working[size_t(k) * 3] = uint16_t(patches[k].srgb.red() * 257);
        working[size_t(k) * 3 + 1] = uint16_t(patches[k].srgb.green() * 257);
        working[size_t(k) * 3 + 2] = uint16_t(patches[k].srgb.blue() * 257);
    }
    VXColorProfileOwner srgb, pro;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, pro.out()), kVXNoErr);
    VXImageOwner row;
    ASSERT_EQ(
        VXImageCreateMemory(VXRect{0, 0, n, 1}, 16, 3, kVXColorSpaceRGB, 0, working.data(), 0, row.out()),
        kVXNoErr);
    ASSERT_EQ(
        VXColorProfileConvertProfile2(srgb.get(), pro.get(), row.get(), row.get(), VXRect{0, 0, n, 1}, 0, 0),
        kVXNoErr);
    VXImageOwner image(makeImage(n * 8, 8, 3, 0, [&](int32_t x, int32_t, int32_t p) {
        return working[size_t(x / 8) * 3 + size_t(p)];
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    auto* photo = addEffect(stack.get(), PCModel::kBundlePhotoFilter);
    ASSERT_TRUE(photo);
    VXCoreStackItem* item = photo->stackItemAtIndex(0);
    item->setParamFloat("PhotoColor1Amount", 0); // the polarizer alone
    const std::vector<uint16_t> before = pixels(stack.get());
    item->setParamFloat("PhotoPolarizeAmount", 1);
    const std::vector<uint16_t> after = pixels(stack.get());
    ASSERT_EQ(after.size(), before.size());
    for (int32_t k = 0; k < n; ++k) {
        SCOPED_TRACE(k);
        const size_t i = (size_t(4) * size_t(n * 8) + size_t(k * 8 + 4)) * 3;
        const double was = (double(before[i]) + before[i + 1] + before[i + 2]) / 3.0,
                     now = (double(after[i]) + after[i + 1] + after[i + 2]) / 3.0;
        const double darkening = 1.0 - now / was;
        EXPECT_GE(darkening, patches[k].minDarkening);
        EXPECT_LE(darkening, patches[k].maxDarkening);
        if (patches[k].maxDarkening == 0)
            for (int32_t p = 0; p < 3; ++p)
                EXPECT_EQ(after[i + size_t(p)], before[i + size_t(p)]);
    }
}

// The lens blur's mask is the scene's depth: a linear gradient from the top
// gives a tilt-shift falloff, the full blur where it covers, the photo to
// the byte where it does not, and between them a narrower blur rather than
// the sharp photo showing through the blurred one.
TEST(CreativeBundles, LensBlurMaskIsTheDepthOfTheBlur) {
    constexpr int32_t W = 120, H = 80;
    VXImageOwner image(makeImage(W, H, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundle* blur = addEffect(stack.get(), PCModel::kBundleLensBlur);
    ASSERT_TRUE(dynamic_cast<VXCoreStackBundleLensBlur*>(blur));
    blur->stackItemAtIndex(0)->setParamInt("LensBlurRadius", 8);
    blur->stackItemAtIndex(0)->setParamFloat("LensBlurBlooming", 0);
    blur->invalidate(2, 2);
    const std::vector<uint16_t> photo = samples(image.get());
    const std::vector<uint16_t> full = pixels(stack.get());

    VXPreviewBugModelRef linear = nullptr;
    ASSERT_EQ(VXPreviewBugModelCreate(&linear), kVXNoErr);
    VXPreviewBugModelSetBugShape(linear, kVXBugShapeLinear);
    VXPreviewBugModelSetBugCenterRI(linear, QPointF(0.5, 0.5));
    VXPreviewBugModelSetVertExtentPercent(linear, 0.1f);
    VXPreviewBugModelSetFeatherAmountPercent(linear, 1.0f);
    stack.get()->setTargetBundle(blur);
    ASSERT_EQ(stack.get()->startBug(), kVXNoErr);
    ASSERT_EQ(stack.get()->addBug(linear), kVXNoErr);
    VXPreviewBugModelRelease(linear);
    VXCoreStackCmd* command = nullptr;
    ASSERT_EQ(stack.get()->endBug(&command), kVXNoErr);
    ASSERT_NE(command, nullptr);
    std::unique_ptr<VXCoreStackCmd> owner(command);
    owner->redo();
    const std::vector<uint16_t> tilted = pixels(stack.get());

    const auto rowsEqual = [&](const std::vector<uint16_t>& a, const std::vector<uint16_t>& b, int32_t y0,
                               int32_t y1) {
        return std::equal(a.begin() + size_t(y0) * W * 3, a.begin() + size_t(y1) * W * 3,
                          b.begin() + size_t(y0) * W * 3);
    };
    EXPECT_TRUE(rowsEqual(tilted, full, 0, 12));
    EXPECT_TRUE(rowsEqual(tilted, photo, 68, H));
    // On the gradient's centre line (coverage one half): a blur of half the
    // radius, far from half the photo mixed over half the blur.
    double fromMix = 0, fromPhoto = 0;
    for (int32_t x = 0; x < W; ++x)
        for (int32_t c = 0; c < 3; ++c) {
            const size_t i = (size_t(H / 2) * W + x) * 3 + c;
            const double mix = 0.5 * (double(photo[i]) + full[i]);
            fromMix += std::fabs(tilted[i] - mix);
            fromPhoto += std::fabs(double(tilted[i]) - photo[i]);
        }
    EXPECT_GT(fromMix / (W * 3), 500.0);
    EXPECT_GT(fromPhoto / (W * 3), 500.0);

    // The step undoes to the unmasked blur.
    owner->undo();
    EXPECT_EQ(pixels(stack.get()), full);
}
