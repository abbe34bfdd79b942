// The edit stack's colour-tone bundle: it renders tone, white balance and
// colour through the develop filters (neutral passes the photo through,
// exposure doubles light, a grey pick neutralises, automatic tone finds
// middle grey), its settings survive an archive, bad stored values are
// clamped, and a preview looks like the full size reduced.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <cmath>
#include <cstring>

#include "StackTestSupport.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsWarp.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/rawprocessing/VXLumoraLens.h"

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

VXCoreStackBundleColorTone* addColorTone(PCStackCtrlr* stack) {
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(stack->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleColorTone, -1, &bundle), kVXNoErr);
    return dynamic_cast<VXCoreStackBundleColorTone*>(bundle);
}

VXCoreImageOwner renderAt(VXCoreStackCtrlr* ctrlr, float scale) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(scale, "test"), &out), kVXNoErr);
    return VXCoreImageOwner(out);
}

std::vector<uint16_t> pixels(VXCoreStackCtrlr* ctrlr) {
    VXCoreImageOwner out = renderAt(ctrlr, 1.0f);
    return out.get() ? samples(out.get()->vxImage()) : std::vector<uint16_t>{};
}

uint16_t photoLike(int32_t x, int32_t y, int32_t p) {
    const double v =
        0.5 + 0.4 * std::sin(x * 0.21 + p) * std::cos(y * 0.17) + ((x / 8 + y / 8) % 2 ? 0.05 : -0.05);
    return uint16_t(std::clamp(v, 0.0, 1.0) * 60000.0);
}

QByteArray archiveOf(VXCoreStackCtrlr* ctrlr) {
    CFDataRef data = nullptr;
    EXPECT_EQ(ctrlr->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> held(data);
    return data
               ? QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)))
               : QByteArray();
}

CFDataRef dataOf(const QByteArray& text) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size()));
}

} // namespace

TEST(ColorToneBundle, NeutralPassesThroughAndExposureDoublesLight) {
    VXImageOwner image(makeImage(64, 48, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone);
    EXPECT_EQ(pixels(stack.get()), plain);
    tone->setExposure(1);
    const std::vector<uint16_t> brighter = pixels(stack.get());
    const auto curve = VXEffectsToneCurve::forProfile(stack.get()->colorProfile());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(brighter[i], curve->encode(std::min(1.0f, 2.0f * curve->decode(plain[i]))), 64) << i;
    tone->setExposure(0);
    EXPECT_EQ(pixels(stack.get()), plain);
}

TEST(ColorToneBundle, GreyPickMakesATintedGreyNeutral) {
    // A grey patch under a warm cast, beside colour the pick must not change
    // the meaning of.
    VXImageOwner image(makeImage(40, 40, 3, 0, [](int32_t x, int32_t, int32_t p) {
        if (x < 20) return p == 0 ? 30000 : p == 1 ? 26000 : 19000;
        return p == 2 ? 40000 : 12000;
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    EXPECT_EQ(stack.get()->setCustomWB(-3, 5), kVXErrInternal); // outside
    ASSERT_EQ(stack.get()->setCustomWB(10, 20), kVXNoErr);
    auto* tone =
        dynamic_cast<VXCoreStackBundleColorTone*>(stack.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(tone);
    EXPECT_TRUE(tone->customWB());
    VXCoreImageOwner out = renderAt(stack.get(), 1.0f);
    const auto curve = VXEffectsToneCurve::forProfile(stack.get()->colorProfile());
    uint16_t px[3];
    VXImageRead2(out.get()->vxImage(), VXRect{10, 20, 1, 1}, 0, 2, px, 0, 0);
    // a* and b* of the result (linear light through the profile's XYZ).
    const float* m = curve->rgbToXYZ();
    double lin[3], xyz[3];
    for (int32_t c = 0; c < 3; ++c)
        lin[c] = curve->decode(px[c]);
    for (int32_t r = 0; r < 3; ++r)
        xyz[r] = m[r * 3] * lin[0] + m[r * 3 + 1] * lin[1] + m[r * 3 + 2] * lin[2];
    const double white[3] = {0.9642, 1.0, 0.8249};
    auto f = [](double t) { return t > 216.0 / 24389 ? std::cbrt(t) : (24389.0 / 27 * t + 16) / 116; };
    const double fx = f(xyz[0] / white[0]), fy = f(xyz[1] / white[1]), fz = f(xyz[2] / white[2]);
    EXPECT_NEAR(500 * (fx - fy), 0, 1.0);
    EXPECT_NEAR(200 * (fy - fz), 0, 1.0);
}

TEST(ColorToneBundle, KelvinAndRelativeUnitsConvertBothWays) {
    for (float kelvin : {2500.0f, 3200.0f, 5500.0f, 7500.0f, 12000.0f}) {
        for (float tint : {-60.0f, 0.0f, 90.0f}) {
            float t = 0, m = 0, k = 0, kt = 0;
            VXCoreFilterRAWDecodeStage2::kelvinToRelative(kelvin, tint, &t, &m);
            VXCoreFilterRAWDecodeStage2::relativeToKelvin(t, m, &k, &kt);
            EXPECT_NEAR(k, kelvin, kelvin * 0.01f);
            EXPECT_NEAR(kt, tint, 1.5f);
        }
    }
    VXImageOwner image(makeImage(8, 8, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    tone->setTemperature(false, 1.5f);
    const std::vector<uint16_t> relative = pixels(stack.get());
    tone->setUseKelvin(true);
    EXPECT_GT(tone->temperature(true), VXCoreFilterRAWDecodeStage2::kReferenceKelvin);
    // The same light in the other unit renders alike.
    const std::vector<uint16_t> kelvin = pixels(stack.get());
    for (size_t i = 0; i < relative.size(); ++i)
        ASSERT_NEAR(kelvin[i], relative[i], 2) << i;
    tone->setUseKelvin(false);
    EXPECT_NEAR(tone->temperature(false), 1.5f, 0.015f);
}

// A raw photo comes balanced for its camera's as-shot light: As Shot leaves
// it alone, the Kelvin sliders start at that light, a preset adapts from its
// own light to it (Daylight warms a photo shot for tungsten, and is neutral
// on a photo balanced for daylight), and the units convert about it.
TEST(ColorToneBundle, RawPresetsAndKelvinStartFromTheAsShotLight) {
    VXImageOwner image(makeImage(16, 16, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone);
    // Not raw: daylight is the light the pixels are balanced for.
    tone->setWhiteBalance(kVXWBDaylight);
    EXPECT_EQ(pixels(stack.get()), plain);
    tone->setWhiteBalance(kVXWBAsShot);
    stack.get()->setAsShotWhite(3200, 10);
    float k = 0, t = 0;
    tone->referenceWhite(&k, &t);
    EXPECT_EQ(k, 3200);
    EXPECT_EQ(t, 10);
    EXPECT_EQ(pixels(stack.get()), plain);
    EXPECT_NEAR(tone->temperature(true), 3200, 1);
    EXPECT_NEAR(tone->tint(true), 10, 0.01);
    auto redOverBlue = [](const std::vector<uint16_t>& px) {
        double r = 0, b = 0;
        for (size_t i = 0; i + 2 < px.size(); i += 3) {
            r += px[i];
            b += px[i + 2];
        }
        return r / b;
    };
    tone->setWhiteBalance(kVXWBDaylight);
    EXPECT_GT(redOverBlue(pixels(stack.get())), redOverBlue(plain) * 1.1);
    tone->setWhiteBalance(kVXWBTungsten);
    const double tungsten = redOverBlue(pixels(stack.get()));
    EXPECT_LT(tungsten, redOverBlue(plain)) << "2850 K is a little warmer than 3200 K: the photo cools";
    EXPECT_GT(tungsten, redOverBlue(plain) * 0.8);
    // The Kelvin sliders at the as-shot light render the photo untouched;
    // relative 0 is the as-shot light too.
    tone->setWhiteBalance(kVXWBAsShot);
    tone->setUseKelvin(true);
    EXPECT_NEAR(tone->temperature(true), 3200, 1);
    EXPECT_NEAR(tone->tint(true), 10, 0.01);
    const std::vector<uint16_t> atAsShot = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(atAsShot[i], plain[i], 2) << i;
    // A preset chosen while the Kelvin sliders show moves them to its light,
    // As Shot back to the photo's.
    tone->setWhiteBalance(kVXWBDaylight);
    EXPECT_EQ(tone->temperature(true), 5500);
    EXPECT_EQ(tone->tint(true), 0);
    EXPECT_GT(redOverBlue(pixels(stack.get())), redOverBlue(plain) * 1.1);
    tone->setWhiteBalance(kVXWBAsShot);
    EXPECT_NEAR(tone->temperature(true), 3200, 1);
    const std::vector<uint16_t> backAtAsShot = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(backAtAsShot[i], plain[i], 2) << i;
    tone->setTemperature(true, 5500);
    tone->setTint(true, 10);
    const std::vector<uint16_t> kelvin5500 = pixels(stack.get());
    EXPECT_GT(redOverBlue(kelvin5500), redOverBlue(plain) * 1.1);
    tone->setUseKelvin(false);
    EXPECT_NEAR(tone->tint(false), 0, 0.01);
    EXPECT_GT(tone->temperature(false), 0) << "a light bluer than the as-shot one warms";
    const std::vector<uint16_t> relative = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(relative[i], kelvin5500[i], 2) << i;
    EXPECT_NEAR(tone->temperature(true), 5500, 55);
    for (float kelvin : {2500.0f, 4000.0f, 9000.0f}) {
        float rt = 0, rm = 0, back = 0, backTint = 0;
        VXCoreFilterRAWDecodeStage2::kelvinToRelative(kelvin, 30, &rt, &rm, 3200, 10);
        VXCoreFilterRAWDecodeStage2::relativeToKelvin(rt, rm, &back, &backTint, 3200, 10);
        EXPECT_NEAR(back, kelvin, kelvin * 0.01f);
        EXPECT_NEAR(backTint, 30, 1.5f);
    }
    // The settings keep the light they were made against: a stack that sees
    // only them and the pixels (the thumbnails' and previews' renders)
    // balances alike; a kept light that is not a number is none.
    tone->setUseKelvin(false);
    tone->setWhiteBalance(kVXWBDaylight);
    const std::vector<uint16_t> daylight = pixels(stack.get());
    const QByteArray text = archiveOf(stack.get());
    ASSERT_TRUE(text.contains("AsShotKelvin"));
    for (bool damaged : {false, true}) {
        QByteArray archive = text;
        if (damaged) {
            const int at = archive.indexOf("<key>AsShotKelvin</key>");
            const int from = archive.indexOf("<real>", at), to = archive.indexOf("</real>", at);
            archive.replace(from, to + 7 - from, "<real>nan</real>");
        }
        PCStackCtrlrOwner elsewhere(editStack(image.get()));
        CFRef<CFDataRef> data(dataOf(archive));
        ASSERT_EQ(elsewhere.get()->loadArchive(data.get()), kVXNoErr);
        auto* kept =
            dynamic_cast<VXCoreStackBundleColorTone*>(elsewhere.get()->findBundle(PCModel::kBundleColorTone));
        ASSERT_TRUE(kept);
        kept->referenceWhite(&k, &t);
        EXPECT_EQ(k, damaged ? VXCoreFilterRAWDecodeStage2::kReferenceKelvin : 3200.0f);
        if (!damaged) EXPECT_EQ(pixels(elsewhere.get()), daylight);
    }
    // A stack's as-shot light that is not finite is none.
    stack.get()->setAsShotWhite(NAN, 0);
    EXPECT_FALSE(stack.get()->asShotWhite(&k, &t));
}

// Remove Hot Pixels: the raw item's switch takes a stuck photosite out before
// the other steps; off, the photo passes through. A stack whose photo brought
// an as-shot light is a raw photo's (the Details pane offers the switch).
TEST(ColorToneBundle, RemovesHotPixelsOfARawPhoto) {
    VXImageOwner image(makeImage(12, 12, 3, 0, [](int32_t x, int32_t y, int32_t p) {
        return x == 6 && y == 5 ? 65535 : 20000 + 500 * p;
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone);
    EXPECT_FALSE(tone->isRaw());
    stack.get()->setAsShotWhite(5000, 0);
    EXPECT_TRUE(tone->isRaw());
    stack.get()->clearAsShotWhite();
    EXPECT_EQ(pixels(stack.get()), plain);
    tone->rawStackItem()->setParamBool("RAWDecodeRemoveHotPixelsKey", true);
    const std::vector<uint16_t> cleaned = pixels(stack.get());
    for (int32_t p = 0; p < 3; ++p)
        EXPECT_EQ(cleaned[(size_t(5) * 12 + 6) * 3 + size_t(p)], 20000 + 500 * p) << p;
    tone->rawStackItem()->setParamBool("RAWDecodeRemoveHotPixelsKey", false);
    EXPECT_EQ(pixels(stack.get()), plain);
}

TEST(ColorToneBundle, AutomaticToneBringsAnUnderExposedRampToMiddleGrey) {
    VXImageOwner image(makeImage(200, 50, 3, 0, [](int32_t x, int32_t, int32_t) {
        // Linear light 0 ... 0.06 in the working space's gamma 2.2.
        return int32_t(std::pow(0.06 * x / 199.0, 1 / 2.2) * 65535.0);
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    tone->setAutoTone(1);
    const std::vector<uint16_t> out = pixels(stack.get());
    const auto curve = VXEffectsToneCurve::forProfile(stack.get()->colorProfile());
    std::vector<float> luma;
    size_t clipped = 0;
    for (size_t i = 0; i < out.size(); i += 3) {
        luma.push_back(curve->decode(out[i]));
        if (out[i] >= 65535) ++clipped;
    }
    std::nth_element(luma.begin(), luma.begin() + luma.size() / 2, luma.end());
    EXPECT_NEAR(luma[luma.size() / 2], 0.18, 0.02);
    EXPECT_LE(clipped, luma.size() / 1000);
    tone->setAutoTone(2); // no embedded preview to match: manual
    EXPECT_EQ(tone->autoTone(), 0);
}

TEST(ColorToneBundle, SettingsRoundTripAndBadStoredValuesAreClamped) {
    VXImageOwner image(makeImage(16, 16, 3, 0, photoLike));
    PCStackCtrlrOwner source(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(source.get());
    tone->setExposure(-1.25f);
    tone->setContrast(0.4f);
    tone->setWhiteBalance(kVXWBTungsten);
    tone->setAutoToneFade(0.5f);
    tone->colorStackItem()->setParamFloat("ColorEnhancerVibrance", 0.3f);
    // Not a number changes nothing; a value past the range stops at it.
    EXPECT_FALSE(tone->rawStackItem()->setParamFloat("ToneEnhancerShadows", std::nanf("")));
    tone->rawStackItem()->setParamFloat("ToneEnhancerHilites", 7);
    EXPECT_EQ(tone->hilites(), 1.0f);
    const QByteArray text = archiveOf(source.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    EXPECT_FALSE(loaded.get()->hasUnknownNodes());
    auto* back =
        dynamic_cast<VXCoreStackBundleColorTone*>(loaded.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(tone)));
    EXPECT_EQ(pixels(loaded.get()), pixels(source.get()));
    EXPECT_EQ(loaded.get()->checkOutputRenderable(), kVXNoErr);

    // A stored exposure of 40 and a contrast that is not a number.
    QByteArray bad = text;
    const QByteArray exposure = "<key>ToneEnhancerExposure</key>";
    const int at = bad.indexOf(exposure);
    ASSERT_GE(at, 0);
    const int valueStart = bad.indexOf("<real>", at), valueEnd = bad.indexOf("</real>", at);
    bad.replace(valueStart, valueEnd + 7 - valueStart, "<real>40</real>");
    const int c = bad.indexOf("<key>ToneEnhancerContrast</key>");
    const int cs = bad.indexOf("<real>", c), ce = bad.indexOf("</real>", c);
    bad.replace(cs, ce + 7 - cs, "<real>nan</real>");
    PCStackCtrlrOwner clamped(editStack(image.get()));
    CFRef<CFDataRef> badData(dataOf(bad));
    ASSERT_EQ(clamped.get()->loadArchive(badData.get()), kVXNoErr);
    auto* fixed =
        dynamic_cast<VXCoreStackBundleColorTone*>(clamped.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->exposure(), 5.0f);
    EXPECT_TRUE(std::isfinite(fixed->contrast()));
    for (uint16_t s : pixels(clamped.get()))
        ASSERT_LE(s, 65535);
}

namespace {

// PSNR of a half-size render against the full size reduced by 2 x 2 means.
// PSNR of a render at half size against the whole render reduced (means
// of 2 x 2).
double againstHalf(VXCoreImage* full, VXCoreImage* half) {
    if (!full || !half) return 0;
    const VXRect fb = full->bounds(), hb = half->bounds();
    if (hb.width != fb.width / 2 || hb.height != fb.height / 2) return 0;
    const std::vector<uint16_t> f = samples(full->vxImage()), h = samples(half->vxImage());
    double se = 0;
    for (int32_t y = 0; y < hb.height; ++y)
        for (int32_t x = 0; x < hb.width; ++x)
            for (int32_t c = 0; c < 3; ++c) {
                double mean = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        mean += f[(size_t(2 * y + dy) * size_t(fb.width) + size_t(2 * x + dx)) * 3 + c];
                const double d = (mean / 4 - h[(size_t(y) * hb.width + x) * 3 + c]) / 65535.0;
                se += d * d;
            }
    return 10 * std::log10(1.0 / (se / (double(hb.width) * hb.height * 3)));
}

double halfSizePSNR(VXCoreStackCtrlr* stack) {
    VXCoreImageOwner full = renderAt(stack, 1.0f), half = renderAt(stack, 0.5f);
    return againstHalf(full.get(), half.get());
}

// The stack's settings archived and loaded over the photo reduced to half
// (as the grid's thumbnails and browse's previews are rendered), rendered
// whole, against the whole photo's render reduced: lengths the settings give
// at 100 % must reach as far across the reduced picture.
double reducedPhotoPSNR(VXCoreStackCtrlr* stack, VXImageRef photo) {
    const std::vector<uint16_t> src = samples(photo);
    const int32_t w = VXImageGetWidth(photo) / 2, h = VXImageGetHeight(photo) / 2;
    const int32_t sw = VXImageGetWidth(photo);
    VXImageOwner half(makeImage(w, h, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
        int32_t sum = 0;
        for (int32_t dy = 0; dy < 2; ++dy)
            for (int32_t dx = 0; dx < 2; ++dx)
                sum += src[(size_t(2 * y + dy) * size_t(sw) + size_t(2 * x + dx)) * 3 + size_t(p)];
        return sum / 4;
    }));
    PCStackCtrlrOwner reduced(editStack(half.get()));
    CFRef<CFDataRef> archive(dataOf(archiveOf(stack)));
    if (reduced.get()->loadArchive(archive.get()) != kVXNoErr) return 0;
    VXCoreImageOwner full = renderAt(stack, 1.0f), small = renderAt(reduced.get(), 1.0f);
    return againstHalf(full.get(), small.get());
}

VXImageRef smoothPhoto() {
    return makeImage(256, 192, 3, 0, [](int32_t x, int32_t y, int32_t p) {
        const double v = 0.45 + 0.3 * std::sin(x * 0.05 + p) * std::cos(y * 0.04) + 0.1 * std::sin(x * 0.011);
        return int32_t(std::clamp(v, 0.0, 1.0) * 65535.0);
    });
}

} // namespace

// A preview at half size looks like the full size reduced, and so does the
// photo's settings rendered over a reduced copy of it: the local passes
// reach by lengths at 100 %.
TEST(ColorToneBundle, PreviewAtHalfSizeMatchesTheFullSizeReduced) {
    VXImageOwner image(smoothPhoto());
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    tone->rawStackItem()->setParamFloat("ToneEnhancerClarity", 0.8f);
    tone->setContrast(0.3f);
    tone->rawStackItem()->setParamFloat("RAWDecodeDehaze", 0.3f);
    EXPECT_GE(halfSizePSNR(stack.get()), 35.0);
    EXPECT_GE(reducedPhotoPSNR(stack.get(), image.get()), 35.0);
    // Sharpening and noise reduction too.
    tone->rawStackItem()->setParamFloat("RAWDecodeSharpnessKey", 0.7f);
    tone->rawStackItem()->setParamFloat("RAWDecodeDenoiseLuminanceKey", 0.5f);
    tone->rawStackItem()->setParamFloat("RAWDecodeDenoiseChromaKey", 0.5f);
    EXPECT_GE(halfSizePSNR(stack.get()), 35.0);
}

TEST(HDRLookBundle, RendersInTheEffectsGroupAndItsPreviewMatchesTheFullSize) {
    VXImageOwner image(smoothPhoto());
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    EXPECT_EQ(PCStackCtrlr::groupClassForBundle(PCModel::kBundleHDRLook), PCModel::kGroupEffects);
    VXCoreStackBundle* look = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1, &look),
              kVXNoErr);
    ASSERT_TRUE(dynamic_cast<VXCoreStackBundleHDRLook*>(look));
    EXPECT_NE(pixels(stack.get()), plain); // the defaults show
    EXPECT_GE(halfSizePSNR(stack.get()), 35.0);
    // A thumbnail rendered with the photo's settings looks like the photo
    // reduced: the look's glow, clarity and range compression reach as far
    // across it (they spread over four times the picture before).
    EXPECT_GE(reducedPhotoPSNR(stack.get(), image.get()), 35.0);
    for (const char* key : {"HDRLookCompression", "HDRLookDetail", "HDRLookClarity", "HDRLookHilights",
                            "HDRLookShadows", "HDRLookGlow", "HDRLookGrunge"})
        look->stackItemAtIndex(0)->setParamFloat(key, 0);
    EXPECT_EQ(pixels(stack.get()), plain);
}

namespace {

// A flat dark half and a flat bright half under grain (uniform, about 2.3 %
// of full scale), the same for every call.
uint16_t grainy(int32_t x, int32_t y, int32_t p) {
    uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p + 1) * 83492791u;
    h = (h ^ (h >> 13)) * 0x5bd1e995u;
    h ^= h >> 15;
    const double grain = (double(h % 10001) / 10000.0 - 0.5) * 0.08;
    return uint16_t(std::clamp((x < 32 ? 0.3 : 0.6) + grain, 0.0, 1.0) * 65535.0);
}

// The spread of plane 1 over the flat part of the dark half.
double flatSpread(const std::vector<uint16_t>& px, int32_t w, int32_t h) {
    double sum = 0, sq = 0;
    int n = 0;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 4; x < 28; ++x) {
            const double v = px[size_t((y * w + x) * 3 + 1)];
            sum += v;
            sq += v * v;
            ++n;
        }
    return std::sqrt(sq / n - (sum / n) * (sum / n));
}

} // namespace

TEST(DenoiseAIBundle, ReducesTheGrainAdjustsWithoutAnalysingAgainAndComesBackFromItsSettings) {
    VXImageOwner image(makeImage(64, 48, 3, 0, grainy));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    EXPECT_EQ(stack.get()->denoiseBundle(), nullptr);
    ASSERT_EQ(stack.get()->configureDenoiseAI(nullptr, true, false), kVXNoErr);
    VXCoreStackBundleDenoiseAI* denoise = stack.get()->denoiseBundle();
    ASSERT_TRUE(denoise);
    EXPECT_EQ(denoise->displayName(), QString::fromLatin1(VXCoreStackBundleDenoiseAI::kProductName));
    EXPECT_TRUE(denoise->enabled());
    EXPECT_TRUE(denoise->isAdjustable());
    EXPECT_TRUE(denoise->autoLuma());
    EXPECT_GT(denoise->lumaAmount(), 0.65f) << "heavy grain: a strong automatic luminance";
    const std::vector<uint16_t> clean = pixels(stack.get());
    EXPECT_LT(flatSpread(clean, 64, 48), flatSpread(plain, 64, 48) / 3.0);
    // The step between the halves stays.
    const size_t row = size_t(20 * 64);
    EXPECT_GT(int(clean[(row + 34) * 3 + 1]) - int(clean[(row + 29) * 3 + 1]), int(0.25 * 65535));

    // Other amounts: the analysis kept is blended again, and all amounts 0
    // give the photo's own pixels.
    VXEffectsDenoiseAnalysisRef kept = VXCoreStackDenoiseAnalysisFor(stack.get()->chromaPixels());
    ASSERT_TRUE(kept);
    for (const char* key : {"LumaAmount", "ColorAmount", "DetailAmount", "SharpenAmount"})
        denoise->denoiseStackItem()->setParamFloat(key, 0);
    EXPECT_EQ(pixels(stack.get()), plain);
    EXPECT_EQ(VXCoreStackDenoiseAnalysisFor(stack.get()->chromaPixels()), kept) << "not analysed again";
    denoise->setAutoLuma(true);
    EXPECT_FLOAT_EQ(denoise->lumaAmount(), kept->autoLuma());
    // The luminance alone: less grain than the photo's, more than with the
    // colour noise removed as well.
    const double lumaOnly = flatSpread(pixels(stack.get()), 64, 48);
    EXPECT_LT(lumaOnly, 0.8 * flatSpread(plain, 64, 48));
    EXPECT_GT(lumaOnly, flatSpread(clean, 64, 48));
    EXPECT_EQ(stack.get()->configureForEditing(nullptr, 1.0f), kVXNoErr);
    EXPECT_FALSE(denoise->isAdjustable()) << "editing again ends the adjustment";
    const std::vector<uint16_t> settled = pixels(stack.get());

    // Saved and loaded: on, its amounts and automatic luminance kept, and the
    // first render analyses the photo it opened.
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(archiveOf(stack.get())));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    VXCoreStackBundleDenoiseAI* back = loaded.get()->denoiseBundle();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->enabled());
    EXPECT_FALSE(back->isAdjustable());
    EXPECT_TRUE(back->autoLuma());
    EXPECT_EQ(back->settingsKey(), denoise->settingsKey());
    // An opening photo's analysis is made before its first render (the
    // edit module's load does it under its progress); a cancel makes none.
    EXPECT_FALSE(VXCoreStackDenoiseAnalysisFor(loaded.get()->chromaPixels()));
    EXPECT_EQ(loaded.get()->prepareDenoise([](float) { return false; }), kVXErrCancelled);
    EXPECT_FALSE(VXCoreStackDenoiseAnalysisFor(loaded.get()->chromaPixels()));
    EXPECT_EQ(loaded.get()->prepareDenoise(), kVXNoErr);
    EXPECT_TRUE(VXCoreStackDenoiseAnalysisFor(loaded.get()->chromaPixels()));
    EXPECT_EQ(pixels(loaded.get()), settled);
    EXPECT_EQ(loaded.get()->checkOutputRenderable(), kVXNoErr);
}

TEST(DenoiseAIBundle, ACancelledAnalysisLeavesThePhotoAsItWas) {
    VXImageOwner image(makeImage(64, 48, 3, 0, grainy));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXProgressOwner progress;
    ASSERT_EQ(VXProgressCreate(progress.out()), kVXNoErr);
    VXProgressCancel(progress.get());
    VXCoreStackConfig config;
    config.setProgress(progress.get());
    EXPECT_EQ(stack.get()->configureDenoiseAI(&config, true, true), kVXErrCancelled);
    VXCoreStackBundleDenoiseAI* denoise = stack.get()->denoiseBundle();
    ASSERT_TRUE(denoise) << "made, and left off";
    EXPECT_FALSE(denoise->enabled());
    EXPECT_FALSE(denoise->isAdjustable());
    EXPECT_EQ(pixels(stack.get()), plain);
    EXPECT_FALSE(VXCoreStackDenoiseAnalysisFor(stack.get()->chromaPixels()));
    EXPECT_EQ(stack.get()->prepareDenoise(), kVXNoErr) << "off: nothing to make";
    EXPECT_FALSE(VXCoreStackDenoiseAnalysisFor(stack.get()->chromaPixels()));
}

TEST(ColorToneBundle, TheHDRMergeMarkSurvivesSaveAndLoad) {
    VXImageOwner image(makeImage(16, 16, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    const QByteArray unmarked = archiveOf(stack.get());
    EXPECT_FALSE(unmarked.contains("HDRMerge")); // settings without it keep their bytes
    tone->setHDRMerge(true);
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(archiveOf(stack.get())));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back = loaded.get()->findBundle(PCModel::kBundleColorTone);
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isHDRMerge());
    EXPECT_FALSE(back->operator==(*static_cast<VXCoreStackBundle*>(addColorTone(loaded.get()))));
}

TEST(ColorToneBundle, AnHDRMergesExposureKeepsTheLightItRaisesAboveWhite) {
    // A ramp over the whole range, raised four stops (an HDR look's start
    // from the base bracket): unmarked, everything above a sixteenth of
    // white clips; an HDR merge's tone keeps its top as a rising ramp under
    // white and leaves the tones below half of white as the exposure makes
    // them.
    constexpr int32_t kW = 256;
    VXImageOwner image(
        makeImage(kW, 4, 3, 0, [](int32_t x, int32_t, int32_t) { return uint16_t(x * 65535 / (kW - 1)); }));
    auto render = [&](bool merged) {
        PCStackCtrlrOwner stack(editStack(image.get()));
        VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
        EXPECT_TRUE(tone);
        if (!tone) return std::vector<uint16_t>{};
        tone->setHDRMerge(merged);
        tone->setExposure(4.0f);
        return pixels(stack.get());
    };
    const std::vector<uint16_t> clipped = render(false), kept = render(true);
    ASSERT_EQ(clipped.size(), size_t(kW) * 4 * 3);
    ASSERT_EQ(kept.size(), clipped.size());
    auto green = [](const std::vector<uint16_t>& px, int32_t x) { return int32_t(px[size_t(x) * 3 + 1]); };
    int32_t clippedWhite = 0, knee = -1;
    for (int32_t x = 0; x < kW; ++x) {
        if (green(clipped, x) >= 65535) ++clippedWhite;
        if (knee < 0 && green(clipped, x) >= 0.5 * 65535) knee = x;
    }
    EXPECT_GT(clippedWhite, kW / 2);
    ASSERT_GT(knee, 0);
    for (int32_t x = 0; x + 1 < knee; ++x)
        EXPECT_NEAR(green(kept, x), green(clipped, x), 300) << x;
    for (int32_t x = knee + 1; x + 1 < kW; ++x) {
        EXPECT_GT(green(kept, x), green(kept, x - 1)) << x;
        EXPECT_LT(green(kept, x), 65535) << x;
    }
}

namespace {

VXCoreStackBundleToneEnhancer* addToneEnhancer(PCStackCtrlr* stack) {
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(stack->insertBundle(PCModel::kGroupEffects, PCModel::kBundleCurves, -1, &bundle), kVXNoErr);
    return dynamic_cast<VXCoreStackBundleToneEnhancer*>(bundle);
}

// A curve of `type` through (x, output level up) pairs.
VXBezierCurve* makeCurve(int32_t type, std::initializer_list<std::pair<float, float>> points) {
    auto* c = new VXBezierCurve(type, 210, 11);
    std::vector<VXBezierCurve::Point> p;
    for (auto [x, out] : points)
        p.push_back({x * 209, (1 - out) * 209});
    c->setControlPoints(p);
    return c;
}

} // namespace

TEST(ToneEnhancerBundle, CurvesRenderLiveAndCommittedAndUndoBringsTheOldPixelsBack) {
    VXImageOwner image(makeImage(40, 30, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleToneEnhancer* tone = addToneEnhancer(stack.get());
    ASSERT_TRUE(tone);
    EXPECT_TRUE(tone->curvesAreIdentity());
    EXPECT_EQ(pixels(stack.get()), plain);

    // Dragging an inverting red curve: the render follows, the set does not.
    VXBezierCurve* red = makeCurve(1, {{0, 1}, {1, 0}});
    tone->updateCurves(1, red);
    const std::vector<uint16_t> live = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(live[i], i % 3 == 0 ? 65535 - plain[i] : plain[i], 1) << i;
    EXPECT_TRUE(tone->curvesAreIdentity());

    // The committed edit is one undo step; undoing it restores the pixels.
    KMFUndoStack undo;
    VXCoreStackGroup* group = VXCoreStackGroupFromBundle(tone);
    auto* cmd = new VXCoreStackCmdBundleChange(stack.get(), group, tone);
    cmd->loadOrigInfoFromBundle();
    tone->setCurve(1, red);
    tone->updateCurves(1, red);
    red->Release();
    cmd->setValueTextCurve(1);
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    undo.push(cmd);
    EXPECT_EQ(undo.undoText(), QString("Red Curve"));
    EXPECT_FALSE(tone->curvesAreIdentity());
    EXPECT_EQ(pixels(stack.get()), live);
    undo.undo();
    EXPECT_TRUE(tone->curvesAreIdentity());
    EXPECT_EQ(pixels(stack.get()), plain);
    undo.redo();
    EXPECT_EQ(pixels(stack.get()), live);
}

// A composite curve through (0.5, 0.6) lifts middle grey to 0.6 (within one
// 8-bit level) in every plane, keeps black and white, and stays monotone.
TEST(ToneEnhancerBundle, CompositeCurveThroughAPointMovesMiddleGreyThere) {
    VXImageOwner image(
        makeImage(256, 2, 3, 0, [](int32_t x, int32_t, int32_t) { return uint16_t(x * 257); }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleToneEnhancer* tone = addToneEnhancer(stack.get());
    ASSERT_TRUE(tone);
    VXBezierCurve* lift = makeCurve(0, {{0, 0}, {0.5f, 0.6f}, {1, 1}});
    tone->setCurve(0, lift);
    tone->updateCurves(0, lift);
    lift->Release();
    const std::vector<uint16_t> out = pixels(stack.get());
    ASSERT_EQ(out.size(), size_t(256 * 2 * 3));
    auto at = [&](int32_t x, int32_t c) { return int32_t(out[size_t(x) * 3 + size_t(c)]); };
    // Input 0.5 lies between levels 127 and 128 of the ramp.
    for (int32_t c = 0; c < 3; ++c) {
        const double mid = (at(127, c) + at(128, c)) / 2.0;
        EXPECT_NEAR(mid, 0.6 * 65535, 257) << c;
        EXPECT_NEAR(at(0, c), 0, 257) << c;
        EXPECT_NEAR(at(255, c), 65535, 257) << c;
        for (int32_t x = 1; x < 256; ++x)
            ASSERT_GE(at(x, c), at(x - 1, c)) << x;
    }
}

TEST(ToneEnhancerBundle, CurvesSurviveAnArchiveAndBrokenCurveDataLoadsAsTheIdentity) {
    VXImageOwner image(makeImage(24, 16, 3, 0, photoLike));
    PCStackCtrlrOwner source(editStack(image.get()));
    VXCoreStackBundleToneEnhancer* tone = addToneEnhancer(source.get());
    ASSERT_TRUE(tone);
    VXBezierCurve* s = makeCurve(0, {{0, 0}, {0.25, 0.15}, {0.75, 0.85}, {1, 1}});
    VXBezierCurve* blue = makeCurve(3, {{0, 0.1}, {1, 0.9}});
    tone->updateCurves(s, nullptr, nullptr, blue);
    tone->setCurve(0, s);
    tone->setCurve(3, blue);
    s->Release();
    blue->Release();
    tone->curveType = 3;
    tone->toneStackItem()->setParamFloat("ToneEnhancerExposure", 0.5f);
    const std::vector<uint16_t> rendered = pixels(source.get());
    const QByteArray text = archiveOf(source.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back =
        dynamic_cast<VXCoreStackBundleToneEnhancer*>(loaded.get()->findBundle(PCModel::kBundleCurves));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(tone)));
    EXPECT_EQ(back->curveType, 3);
    EXPECT_EQ(pixels(loaded.get()), rendered);

    // The composite curve's data replaced by a number (its dictionary moved
    // aside under another key) and a curve type of 9.
    QByteArray bad = text;
    const int at = bad.indexOf("<key>curveComposite</key>");
    ASSERT_GE(at, 0);
    bad.replace(at, int(strlen("<key>curveComposite</key>")),
                "<key>curveComposite</key><real>nan</real><key>movedAside</key>");
    const int ct = bad.indexOf("<key>curveType</key>");
    const int cs = bad.indexOf("<integer>", ct), ce = bad.indexOf("</integer>", ct);
    bad.replace(cs, ce + 10 - cs, "<integer>9</integer>");
    PCStackCtrlrOwner broken(editStack(image.get()));
    CFRef<CFDataRef> badData(dataOf(bad));
    ASSERT_EQ(broken.get()->loadArchive(badData.get()), kVXNoErr);
    auto* fixed =
        dynamic_cast<VXCoreStackBundleToneEnhancer*>(broken.get()->findBundle(PCModel::kBundleCurves));
    ASSERT_TRUE(fixed);
    EXPECT_TRUE(fixed->curve(0)->isIdentity());
    EXPECT_FALSE(fixed->curve(3)->isIdentity());
    EXPECT_EQ(fixed->curveType, 0);
    // Reset brings the identity back, and the photo with it.
    tone->reset();
    EXPECT_TRUE(tone->curvesAreIdentity());
}

namespace {

// A mask over a w x h photo painted with `paint(x)` (0 ... 255) per column,
// with extra entries given as (key, integer) pairs.
void setMask(VXCoreStackBundle* bundle, int32_t w, int32_t h, uint8_t (*paint)(int32_t x, int32_t w),
             std::initializer_list<std::pair<const char*, int32_t>> extra = {}) {
    CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    auto setInt = [](CFMutableDictionaryRef d, const char* key, int32_t v) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
        CFDictionarySetValue(d, k.get(), n.get());
    };
    if (paint) {
        std::vector<uint8_t> bytes(size_t(w) * size_t(h));
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x)
                bytes[size_t(y) * size_t(w) + size_t(x)] = paint(x, w);
        CFRef<CFMutableDictionaryRef> bitmap(CFDictionaryCreateMutable(
            nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
        setInt(bitmap.get(), "Width", w);
        setInt(bitmap.get(), "Height", h);
        CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
        CFDictionarySetValue(bitmap.get(), CFSTR("Data"), data.get());
        CFDictionarySetValue(info.get(), CFSTR("MaskBitmap"), bitmap.get());
    }
    for (auto [key, value] : extra)
        setInt(info.get(), key, value);
    if (!bundle->maskGroup()) {
        auto* group = new VXCoreStackMaskGroup();
        bundle->setMaskGroup(group);
        group->Release();
    }
    ASSERT_EQ(bundle->maskGroup()->loadInfo(info.get()), kVXNoErr);
}

uint8_t none(int32_t, int32_t) {
    return 0;
}
uint8_t all(int32_t, int32_t) {
    return 255;
}
uint8_t leftHalf(int32_t x, int32_t w) {
    return x < w / 2 ? 255 : 0;
}

} // namespace

// A local adjustment acts where its mask lets it: coverage 0 leaves the
// photo's bytes, coverage 1 gives the unmasked result, density 50 lies half
// way, a painted half changes only that half; a mask that cannot be read
// covers nothing; a change of the mask renders again. 8 and 16 bits.
TEST(MaskedAdjustment, RendersThroughItsMaskCoverage) {
    for (int32_t depth : {16, 8}) {
        VXImageOwner image(makeImage(48, 32, 3, 0, photoLike));
        if (depth == 8) {
            VXImageRef eight = nullptr;
            ASSERT_EQ(VXImageConvertToDepth(image.get(), 8, &eight), kVXNoErr);
            image.reset(eight);
        }
        PCStackCtrlrOwner stack(editStack(image.get()));
        const std::vector<uint16_t> plain = pixels(stack.get());
        VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
        ASSERT_TRUE(tone);
        tone->setExposure(1);
        const std::vector<uint16_t> unmasked = pixels(stack.get());
        ASSERT_NE(unmasked, plain);

        setMask(tone, 48, 32, none);
        EXPECT_EQ(pixels(stack.get()), plain) << depth;
        setMask(tone, 48, 32, all);
        EXPECT_EQ(pixels(stack.get()), unmasked) << depth;
        setMask(tone, 48, 32, all, {{"MaskDensity", 50}});
        const std::vector<uint16_t> halfWay = pixels(stack.get());
        const double level = depth == 8 ? 257 : 1;
        for (size_t i = 0; i < plain.size(); ++i)
            ASSERT_NEAR(halfWay[i], (double(plain[i]) + unmasked[i]) / 2, level) << depth << " " << i;
        setMask(tone, 48, 32, leftHalf);
        const std::vector<uint16_t> half = pixels(stack.get());
        for (size_t i = 0; i < plain.size(); ++i) {
            const int32_t x = int32_t(i / 3) % 48;
            ASSERT_EQ(half[i], x < 24 ? unmasked[i] : plain[i]) << depth << " " << i;
        }
        // Inverted: the other half.
        setMask(tone, 48, 32, leftHalf, {{"MaskInverted", 1}});
        const std::vector<uint16_t> other = pixels(stack.get());
        for (size_t i = 0; i < plain.size(); ++i) {
            const int32_t x = int32_t(i / 3) % 48;
            ASSERT_EQ(other[i], x < 24 ? plain[i] : unmasked[i]) << depth << " " << i;
        }
        // A bitmap whose data does not fit its size.
        setMask(tone, 48, 32, all, {{"Width", 0}});
        CFRef<CFMutableDictionaryRef> broken(
            CFDictionaryCreateMutableCopy(nullptr, 0, tone->maskGroup()->info()));
        CFRef<CFMutableDictionaryRef> bitmap(CFDictionaryCreateMutableCopy(
            nullptr, 0, CFDictionaryRef(CFDictionaryGetValue(broken.get(), CFSTR("MaskBitmap")))));
        const int32_t wrong = 47;
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &wrong));
        CFDictionarySetValue(bitmap.get(), CFSTR("Width"), n.get());
        CFDictionarySetValue(broken.get(), CFSTR("MaskBitmap"), bitmap.get());
        ASSERT_EQ(tone->maskGroup()->loadInfo(broken.get()), kVXNoErr);
        EXPECT_EQ(pixels(stack.get()), plain) << depth;
        // Without a mask: the whole photo again.
        tone->setMaskGroup(nullptr);
        EXPECT_EQ(pixels(stack.get()), unmasked) << depth;
    }
}

// The blending options item and the bundle's own opacity and blend mode mix
// the result over the bundle's input.
TEST(MaskedAdjustment, BlendingOptionsMixByOpacityModeAndRange) {
    VXImageOwner image(makeImage(40, 24, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    tone->setExposure(1);
    const std::vector<uint16_t> unmasked = pixels(stack.get());
    VXCoreStackBundleHDRLook* look = nullptr;
    {
        VXCoreStackBundle* made = nullptr;
        ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1, &made),
                  kVXNoErr);
        look = dynamic_cast<VXCoreStackBundleHDRLook*>(made);
    }
    ASSERT_TRUE(look);
    const std::vector<uint16_t> looked = pixels(stack.get());
    VXCoreStackItem* options = nullptr;
    ASSERT_EQ(
        look->insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterBlendingOptions"), -1, &options),
        kVXNoErr);
    ASSERT_TRUE(options);
    EXPECT_EQ(pixels(stack.get()), looked); // the defaults change nothing
    options->setParamFloat("BlendingOptionsOpacity", 0);
    EXPECT_EQ(pixels(stack.get()), unmasked);
    options->setParamFloat("BlendingOptionsOpacity", 0.5f);
    const std::vector<uint16_t> halfWay = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(halfWay[i], (double(unmasked[i]) + looked[i]) / 2, 1) << i;
    // Darken at full opacity: never lighter than the input.
    options->setParamFloat("BlendingOptionsOpacity", 1);
    options->setParamInt("BlendingOptionsBlendMode", 4);
    const std::vector<uint16_t> darker = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(darker[i], std::min(unmasked[i], looked[i])) << i;
    // The bundle's own blend mode and opacity (the options back to neutral).
    options->setParamInt("BlendingOptionsBlendMode", 0);
    look->setBlendMode(5);
    const std::vector<uint16_t> lighter = pixels(stack.get());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(lighter[i], std::max(unmasked[i], looked[i])) << i;
    look->setBlendMode(0);
    look->setOpacity(0);
    EXPECT_EQ(pixels(stack.get()), unmasked);
}

// The master opacity mixes the whole edit (every bundle before it) over the
// unedited photo: 1 shows the edit, 0 the photo as it came, between mixes.
TEST(MaskedAdjustment, TheMasterOpacityMixesTheWholeEditOverTheUneditedPhoto) {
    VXImageOwner image(makeImage(40, 24, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    addColorTone(stack.get())->setExposure(1);
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleHDRLook, -1), kVXNoErr);
    const std::vector<uint16_t> edited = pixels(stack.get());
    ASSERT_NE(edited, plain);
    EXPECT_FALSE(stack.get()->overallSettingsBundle());
    VXCoreStackBundleOverallSettings* overall = nullptr;
    ASSERT_EQ(stack.get()->makeOverallSettingsBundle(&overall), kVXNoErr);
    ASSERT_TRUE(overall);
    VXCoreStackBundleOverallSettings* again = nullptr;
    ASSERT_EQ(stack.get()->makeOverallSettingsBundle(&again), kVXNoErr);
    EXPECT_EQ(again, overall) << "one bundle per stack";
    EXPECT_EQ(stack.get()->overallSettingsGroup()->bundleCount(), 1);
    EXPECT_FLOAT_EQ(overall->masterOpacity(), 1);
    EXPECT_EQ(pixels(stack.get()), edited);
    overall->setMasterOpacity(0);
    EXPECT_EQ(pixels(stack.get()), plain);
    overall->setMasterOpacity(0.5f);
    const std::vector<uint16_t> halfWay = pixels(stack.get());
    ASSERT_EQ(halfWay.size(), plain.size());
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(halfWay[i], (double(plain[i]) + edited[i]) / 2, 1) << i;
    // Set through its item, as the preset browser's command does.
    overall->blendingOptionsStackItem()->setParamFloat("BlendingOptionsOpacity", 0);
    EXPECT_EQ(pixels(stack.get()), plain);
    overall->setMasterOpacity(7);
    EXPECT_FLOAT_EQ(overall->masterOpacity(), 1) << "clamped";
    EXPECT_EQ(pixels(stack.get()), edited);
}

namespace {

VXCoreStackBundleTransform* addTransform(PCStackCtrlr* stack) {
    VXCoreStackBundle* bundle = nullptr;
    EXPECT_EQ(stack->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleTransform, -1, &bundle), kVXNoErr);
    return dynamic_cast<VXCoreStackBundleTransform*>(bundle);
}

// The keystone picture: a grid (lines every 40 px across, 30 px down) of a
// 200 x 150 rectangle, seen through a projective map onto a quadrilateral.
const double kQuad[8] = {20, 10, 182, 2, 198, 148, 4, 138};
const double kRect[8] = {0, 0, 200, 0, 200, 150, 0, 150};

VXImageRef keystonedGrid() {
    VXEffectsHomography toQuad, fromQuad;
    EXPECT_TRUE(VXEffectsHomography::fromQuad(kRect, kQuad, &toQuad));
    EXPECT_TRUE(toQuad.inverse(&fromQuad));
    return makeImage(200, 150, 3, 0, [fromQuad](int32_t x, int32_t y, int32_t) {
        double u = 0, v = 0;
        fromQuad.map(x + 0.5, y + 0.5, &u, &v);
        const double dx = std::fabs(u - 40 * std::round(u / 40)), dy = std::fabs(v - 30 * std::round(v / 30));
        const double d = std::min(dx, dy);
        return int32_t(65535 * (1 - std::exp(-(d / 1.5) * (d / 1.5))));
    });
}

} // namespace

// Geometry: a keystone quadrilateral becomes the rectangle again (its grid's
// lines straight and in place within half a pixel); both mappings agree;
// degenerate corners mean no keystone; settings survive an archive; a
// preview at half size looks like the full size reduced.
TEST(TransformBundle, KeystoneStraightensAndTheMappingsAgree) {
    VXImageOwner image(keystonedGrid());
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleTransform* transform = addTransform(stack.get());
    ASSERT_TRUE(transform);
    EXPECT_EQ(pixels(stack.get()), plain);

    // Not a quadrilateral: three corners on a line, or crossing sides.
    transform->setKeystoneCorners(QPointF(0, 0), QPointF(100, 0), QPointF(200, 0), QPointF(0, 150));
    EXPECT_FALSE(transform->isKeystoneDefined());
    transform->setKeystoneCorners(QPointF(0, 0), QPointF(200, 150), QPointF(200, 0), QPointF(0, 150));
    EXPECT_FALSE(transform->isKeystoneDefined());
    transform->setKeystoneCorners(QPointF(std::nan(""), 0), QPointF(200, 0), QPointF(200, 150),
                                  QPointF(0, 150));
    EXPECT_FALSE(transform->isKeystoneDefined());
    EXPECT_EQ(pixels(stack.get()), plain);

    transform->setKeystoneCorners(QPointF(kQuad[0], kQuad[1]), QPointF(kQuad[2], kQuad[3]),
                                  QPointF(kQuad[4], kQuad[5]), QPointF(kQuad[6], kQuad[7]));
    ASSERT_TRUE(transform->isKeystoneDefined());
    VXCoreImageOwner out = renderAt(stack.get(), 1.0f);
    ASSERT_TRUE(out.get());
    EXPECT_TRUE(VXRectEqual(out.get()->bounds(), VXRect{0, 0, 200, 150})); // extent kept
    const std::vector<uint16_t> s = samples(out.get()->vxImage());
    auto dark = [&](int32_t x, int32_t y) { return 65535.0 - s[(size_t(y) * 200 + size_t(x)) * 3]; };
    for (int32_t line : {40, 80, 120, 160}) // vertical lines, row by row
        for (int32_t y = 8; y < 142; y += 7) {
            double sum = 0, at = 0;
            for (int32_t x = line - 8; x < line + 8; ++x) {
                sum += dark(x, y);
                at += dark(x, y) * (x + 0.5);
            }
            ASSERT_NEAR(at / sum, line, 0.5) << line << " " << y;
        }
    for (int32_t line : {30, 60, 90, 120}) // horizontal lines, column by column
        for (int32_t x = 8; x < 192; x += 9) {
            double sum = 0, at = 0;
            for (int32_t y = line - 7; y < line + 7; ++y) {
                sum += dark(x, y);
                at += dark(x, y) * (y + 0.5);
            }
            ASSERT_NEAR(at / sum, line, 0.5) << line << " " << x;
        }
    // Forward and backward agree, and the corners land on the rectangle's.
    transform->perspectiveStackItem()->setParamFloat("PerspectiveTransformVerticalAmount", 0.3f);
    transform->rotationStackItem()->setParamFloat("RotationAngle", 7);
    transform->setScale(20);
    transform->setShiftRiseAmount(0.1f, -0.05f);
    for (QPointF p : {QPointF(10, 10), QPointF(100, 75), QPointF(190, 140)}) {
        const QPointF back = transform->mapPoint(transform->mapPointBackward(p));
        EXPECT_NEAR(back.x(), p.x(), 0.01);
        EXPECT_NEAR(back.y(), p.y(), 0.01);
    }
    transform->perspectiveStackItem()->setParamFloat("PerspectiveTransformVerticalAmount", 0);
    transform->rotationStackItem()->setParamFloat("RotationAngle", 0);
    transform->setScale(0);
    transform->setShiftRiseAmount(0, 0);
    const QPointF corner = transform->mapPoint(QPointF(kQuad[4], kQuad[5]));
    EXPECT_NEAR(corner.x(), 200, 0.01);
    EXPECT_NEAR(corner.y(), 150, 0.01);
    // Scale 100 doubles distances from the centre.
    transform->resetKeystoneCorners();
    transform->setScale(100);
    const QPointF doubled = transform->mapPoint(QPointF(110, 75));
    EXPECT_NEAR(doubled.x(), 120, 1e-4);
    EXPECT_NEAR(doubled.y(), 75, 1e-4);
}

// A positive rotation turns the photo clockwise as shown (image y grows
// down): a point right of the centre moves down, one above it moves right.
// The level tool's angle of a line rising to the right is positive, so
// adding it levels the line.
TEST(TransformBundle, APositiveRotationTurnsClockwise) {
    VXImageOwner image(keystonedGrid());
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleTransform* transform = addTransform(stack.get());
    ASSERT_TRUE(transform);
    const VXRectF r = stack->origImageRectAt100();
    const QPointF c(r.x + r.width / 2, r.y + r.height / 2);
    transform->rotationStackItem()->setParamFloat("RotationAngle", 10);
    const QPointF right = transform->mapPoint(c + QPointF(50, 0));
    EXPECT_GT(right.y(), c.y() + 5);
    const QPointF above = transform->mapPoint(c + QPointF(0, -50));
    EXPECT_GT(above.x(), c.x() + 5);
}

TEST(TransformBundle, SettingsRoundTripAndThePreviewMatchesTheFullSize) {
    VXImageOwner image(smoothPhoto());
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleTransform* transform = addTransform(stack.get());
    ASSERT_TRUE(transform);
    transform->rotationStackItem()->setParamFloat("RotationAngle", 60); // kept at 45
    EXPECT_EQ(transform->rotationStackItem()->paramFloat("RotationAngle"), 45.0f);
    transform->rotationStackItem()->setParamFloat("RotationAngle", -4);
    transform->perspectiveStackItem()->setParamFloat("PerspectiveTransformHorizontalAmount", -0.4f);
    transform->setScale(30);
    transform->setAspectScale(1.2f, 1);
    transform->setShiftRiseAmount(-0.1f, 0.2f);
    transform->setKeystoneCorners(QPointF(5, 3), QPointF(250, 0), QPointF(256, 192), QPointF(0, 185));
    EXPECT_GE(halfSizePSNR(stack.get()), 35.0);
    const std::vector<uint16_t> rendered = pixels(stack.get());
    for (uint16_t v : rendered)
        ASSERT_LE(v, 65535);
    const QByteArray text = archiveOf(stack.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back =
        dynamic_cast<VXCoreStackBundleTransform*>(loaded.get()->findBundle(PCModel::kBundleTransform));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(transform)));
    EXPECT_EQ(pixels(loaded.get()), rendered);
    // Stored values past their ranges come back inside them; corners that
    // cross give no keystone.
    QByteArray bad = text;
    const int at = bad.indexOf("<key>TransformScale</key>");
    ASSERT_GE(at, 0);
    const int vs = bad.indexOf("<integer>", at), ve = bad.indexOf("</integer>", at);
    bad.replace(vs, ve + 10 - vs, "<integer>900</integer>");
    const int k = bad.indexOf("<key>KeystoneCorners</key>");
    const int ks = bad.indexOf("<array>", k), ke = bad.indexOf("</array>", k);
    bad.replace(
        ks, ke + 8 - ks,
        "<array><real>0</real><real>0</real><real>256</real><real>192</real><real>256</real><real>0</real>"
        "<real>0</real><real>192</real></array>");
    PCStackCtrlrOwner clamped(editStack(image.get()));
    CFRef<CFDataRef> badData(dataOf(bad));
    ASSERT_EQ(clamped.get()->loadArchive(badData.get()), kVXNoErr);
    auto* fixed =
        dynamic_cast<VXCoreStackBundleTransform*>(clamped.get()->findBundle(PCModel::kBundleTransform));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->getScale(), 100);
    EXPECT_FALSE(fixed->isKeystoneDefined());
    transform->reset();
    EXPECT_TRUE(transform->isNeutral());
}

// Lens correction in the develop bundle: the database's correction for the
// lens the photo names (as the raw-processing layer gives it), nothing for an
// unknown lens or with correction off; manual vignette and distortion keep
// the centre and reach the corners; a preview looks like the full size.
TEST(ColorToneBundle, CorrectsTheLensThePhotoNames) {
    VXLumoraLensQuery lens;
    lens.cameraMaker = "Canon";
    lens.cameraModel = "Canon EOS 650D";
    lens.lensMaker = "Canon";
    lens.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    lens.data.focalLength = 10;
    lens.data.fNumber = 8;
    VXImageOwner flat(makeImage(180, 120, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    VXImageOwner shot(makeImage(180, 120, 3, 0, [](int32_t, int32_t, int32_t) { return 0; }));
    bool applied = false;
    ASSERT_EQ(VXLumoraCorrectLens(flat.get(), shot.get(), lens, kVXLumoraCorrectVignetting, true, &applied),
              kVXNoErr);
    ASSERT_TRUE(applied); // the database knows the lens: a vignetted flat field
    PCStackCtrlrOwner stack(editStack(shot.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXLumoraLensQuery none;
    EXPECT_EQ(stack.get()->originalLensData(&none), kVXErrNotFound);
    stack.get()->setLensData(lens);
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone);
    VXLumoraLensQuery back;
    ASSERT_EQ(stack.get()->originalLensData(&back), kVXNoErr);
    EXPECT_EQ(back.lensModel, lens.lensModel);
    const std::vector<uint16_t> corrected = pixels(stack.get());
    EXPECT_NE(corrected, plain);
    // The corners come up to the centre's level (within 1 %).
    const auto at = [&](const std::vector<uint16_t>& s, int32_t x, int32_t y) {
        return double(s[(size_t(y) * 180 + size_t(x)) * 3 + 1]);
    };
    EXPECT_LT(at(plain, 2, 2), at(plain, 90, 60) * 0.97);
    EXPECT_NEAR(at(corrected, 2, 2), at(corrected, 90, 60), at(corrected, 90, 60) * 0.01);

    // Correction off, or a lens the database does not know: nothing.
    stack.get()->setLensCorrectionEnabled(false);
    tone->invalidate(2, 2);
    EXPECT_EQ(pixels(stack.get()), plain);
    stack.get()->setLensCorrectionEnabled(true);
    VXLumoraLensQuery unknown = lens;
    unknown.lensModel = "Nobody's Lens 12mm";
    unknown.cameraModel = "Nobody's Camera";
    stack.get()->setLensData(unknown);
    tone->invalidate(2, 2);
    EXPECT_EQ(pixels(stack.get()), plain);

    // Manual vignette: the centre stays, the corners come up.
    tone->rawStackItem()->setParamFloat("RAWDecodeVignetteKey", 0.6f);
    const std::vector<uint16_t> lifted = pixels(stack.get());
    EXPECT_EQ(at(lifted, 90, 60), at(plain, 90, 60));
    EXPECT_GT(at(lifted, 1, 1), at(plain, 1, 1) * 1.2);
    tone->rawStackItem()->setParamFloat("RAWDecodeVignetteKey", 0);
    EXPECT_EQ(pixels(stack.get()), plain);
}

TEST(ColorToneBundle, ManualLensCorrectionsPreviewLikeTheFullSize) {
    VXImageOwner image(smoothPhoto());
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    // Pincushion taken out (every output pixel has a source: no hard edge
    // of uncovered corners).
    tone->rawStackItem()->setParamFloat("RAWDecodeDistortionKey", -0.5f);
    tone->rawStackItem()->setParamFloat("RAWDecodeVignetteKey", -0.5f);
    tone->rawStackItem()->setParamFloat("RAWDecodeVignetteMidPointKey", 0.3f);
    EXPECT_GE(halfSizePSNR(stack.get()), 35.0);
    // The centre pixel stays where it is under distortion alone.
    tone->rawStackItem()->setParamFloat("RAWDecodeVignetteKey", 0);
    const std::vector<uint16_t> bent = pixels(stack.get());
    tone->rawStackItem()->setParamFloat("RAWDecodeDistortionKey", 0);
    const std::vector<uint16_t> plain = pixels(stack.get());
    const size_t centre = (size_t(96) * 256 + 128) * 3;
    EXPECT_NEAR(bent[centre], plain[centre], 64);
    EXPECT_NE(bent, plain);
}

// The tone enhancer's detail, noise and compression keys render: detail
// steepens an edge, noise evens out a noisy flat, compression narrows the
// range between dark and light.
TEST(ToneEnhancerBundle, DetailNoiseAndCompressionRender) {
    VXImageOwner image(makeImage(64, 32, 3, 0, [](int32_t x, int32_t y, int32_t) {
        const uint32_t h = (uint32_t(x) * 73856093u) ^ (uint32_t(y) * 19349663u);
        return int32_t((x < 32 ? 12000 : 52000) + int32_t(h % 4000) - 2000);
    }));
    PCStackCtrlrOwner stack(editStack(image.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    VXCoreStackBundleToneEnhancer* tone = addToneEnhancer(stack.get());
    ASSERT_TRUE(tone);
    auto spread = [](const std::vector<uint16_t>& s, int32_t x0) {
        double sum = 0, sq = 0;
        int n = 0;
        for (int32_t y = 4; y < 28; ++y)
            for (int32_t x = x0; x < x0 + 16; ++x) {
                const double v = s[(size_t(y) * 64 + size_t(x)) * 3 + 1];
                sum += v, sq += v * v, ++n;
            }
        return std::sqrt(sq / n - (sum / n) * (sum / n));
    };
    auto mean = [](const std::vector<uint16_t>& s, int32_t x0) {
        double sum = 0;
        for (int32_t y = 4; y < 28; ++y)
            for (int32_t x = x0; x < x0 + 16; ++x)
                sum += s[(size_t(y) * 64 + size_t(x)) * 3 + 1];
        return sum / (24 * 16);
    };
    VXCoreStackItem* item = tone->toneStackItem();
    item->setParamFloat("ToneEnhancerNoise", 1);
    EXPECT_LT(spread(pixels(stack.get()), 40), spread(plain, 40) * 0.7);
    item->setParamFloat("ToneEnhancerNoise", 0);
    item->setParamFloat("ToneEnhancerDetail", 1);
    EXPECT_GT(spread(pixels(stack.get()), 40), spread(plain, 40) * 1.1);
    item->setParamFloat("ToneEnhancerDetail", 0);
    EXPECT_EQ(pixels(stack.get()), plain);
    item->setParamFloat("ToneEnhancerCompression", 1);
    const std::vector<uint16_t> compressed = pixels(stack.get());
    EXPECT_LT(mean(compressed, 40) - mean(compressed, 8), (mean(plain, 40) - mean(plain, 8)) * 0.9);
}

// The lens-correction bundle: a lens profile chosen from the database
// corrects a photo whose EXIF names no lens; while the bundle is there the
// colour-tone bundle does not correct the lens a second time; its settings
// survive an archive and a reset goes back to the photo's own lens.
TEST(LensCorrectionBundle, AChosenProfileCorrectsOnceAndSurvivesAnArchive) {
    VXLumoraLensQuery lens;
    lens.cameraMaker = "Canon";
    lens.cameraModel = "Canon EOS 650D";
    lens.lensMaker = "Canon";
    lens.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    lens.data.focalLength = 10;
    lens.data.fNumber = 8;
    VXImageOwner flat(makeImage(120, 80, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    VXImageOwner shot(makeImage(120, 80, 3, 0, [](int32_t, int32_t, int32_t) { return 0; }));
    bool applied = false;
    ASSERT_EQ(VXLumoraCorrectLens(flat.get(), shot.get(), lens, kVXLumoraCorrectVignetting, true, &applied),
              kVXNoErr);
    PCStackCtrlrOwner stack(editStack(shot.get()));
    const std::vector<uint16_t> plain = pixels(stack.get());
    // The photo names its camera and focal length but no lens.
    VXLumoraLensQuery camera = lens;
    camera.lensMaker.clear();
    camera.lensModel.clear();
    stack.get()->setLensData(camera);
    VXCoreStackBundle* made = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleLensCorrection, -1, &made),
              kVXNoErr);
    auto* correction = dynamic_cast<VXCoreStackBundleChildLensCorrection*>(made);
    ASSERT_TRUE(correction);
    EXPECT_EQ(pixels(stack.get()), plain); // an unknown lens: nothing
    correction->setLensData("Canon", "Canon EOS 650D", "Canon", QString::fromStdString(lens.lensModel));
    const std::vector<uint16_t> corrected = pixels(stack.get());
    ASSERT_NE(corrected, plain);
    EXPECT_FALSE(correction->hasManualSettings());
    // The colour-tone bundle added: the lens is not corrected twice.
    stack.get()->setLensData(lens);
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone);
    EXPECT_EQ(pixels(stack.get()), corrected);
    correction->saveAutoSettings("Canon", "Canon EOS 650D", "Canon", QString::fromStdString(lens.lensModel),
                                 10, 8, 1.6f);
    correction->lensStackItem()->setParamFloat("RAWDecodeVignetteKey", 0.2f);
    EXPECT_TRUE(correction->hasManualSettings());
    const std::vector<uint16_t> both = pixels(stack.get());
    const QByteArray text = archiveOf(stack.get());
    PCStackCtrlrOwner loaded(editStack(shot.get()));
    loaded.get()->setLensData(lens);
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back = dynamic_cast<VXCoreStackBundleChildLensCorrection*>(
        loaded.get()->findBundle(PCModel::kBundleLensCorrection));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(correction)));
    EXPECT_EQ(pixels(loaded.get()), both);
    correction->reset();
    EXPECT_TRUE(correction->lensModel().isEmpty());
}

// The colour enhancer keeps hue, saturation, brightness and range once per
// colour range: the keys show the selected range's values, they survive the
// archive (stored values past the range are clamped), and a green range's
// change moves the green patch and leaves the red one alone.
TEST(ColorToneBundle, ColorRangesAreKeptPerRangeAndMoveOnlyTheirColours) {
    VXImageOwner image(makeImage(16, 8, 3, 0, [](int32_t x, int32_t, int32_t p) {
        // Left red, right green.
        const bool red = x < 8;
        return uint16_t(p == (red ? 0 : 1) ? 40000 : 6000);
    }));
    PCStackCtrlrOwner source(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(source.get());
    const std::vector<uint16_t> before = pixels(source.get());
    VXCoreStackItem* color = tone->colorStackItem();
    ASSERT_TRUE(color);
    color->setParamInt("ColorEnhancerColorIndex", 3); // green
    color->setParamFloat("ColorEnhancerHue", 0.5f);
    color->setParamFloat("ColorEnhancerSat", 0.4f);
    color->setParamInt("ColorEnhancerColorIndex", 0); // red: its own values
    EXPECT_EQ(color->paramFloat("ColorEnhancerHue"), 0.0f);
    color->setParamFloat("ColorEnhancerBrightness", -0.25f);
    color->setParamFloat("ColorEnhancerBrightness", 0.0f);
    color->setParamInt("ColorEnhancerColorIndex", 3);
    EXPECT_EQ(color->paramFloat("ColorEnhancerHue"), 0.5f);
    EXPECT_EQ(color->paramFloat("ColorEnhancerSat"), 0.4f);
    EXPECT_EQ(color->paramFloat("ColorEnhancerBrightness"), 0.0f);

    const std::vector<uint16_t> after = pixels(source.get());
    ASSERT_EQ(after.size(), before.size());
    const size_t planes = after.size() / (16 * 8);
    bool greenMoved = false;
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 16; ++x)
            for (size_t p = 0; p < 3; ++p) {
                const size_t i = (size_t(y) * 16 + size_t(x)) * planes + p;
                if (x < 8)
                    ASSERT_EQ(after[i], before[i]) << x << "," << y;
                else
                    greenMoved |= after[i] != before[i];
            }
    EXPECT_TRUE(greenMoved);

    const QByteArray text = archiveOf(source.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back =
        dynamic_cast<VXCoreStackBundleColorTone*>(loaded.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(tone)));
    EXPECT_EQ(pixels(loaded.get()), after);

    // A stored green hue of 7 comes back as 1, and the key shows it.
    QByteArray bad = text;
    const int at = bad.indexOf("<key>ColorEnhancerHueByIndex</key>");
    ASSERT_GE(at, 0);
    const int first = bad.indexOf("<real>0.5</real>", at);
    ASSERT_GE(first, 0);
    bad.replace(first, 16, "<real>7</real>");
    PCStackCtrlrOwner clamped(editStack(image.get()));
    CFRef<CFDataRef> badData(dataOf(bad));
    ASSERT_EQ(clamped.get()->loadArchive(badData.get()), kVXNoErr);
    auto* fixed =
        dynamic_cast<VXCoreStackBundleColorTone*>(clamped.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(fixed);
    EXPECT_EQ(fixed->colorStackItem()->paramFloat("ColorEnhancerHue"), 1.0f);
    EXPECT_EQ(fixed->colorStackItem()->paramFloats("ColorEnhancerHueByIndex").at(3), 1.0f);
}

namespace {

// Mean chroma (the spread of red, green and blue about their mean) and the
// spread of luminance of a render, in encoded levels.
struct Spread {
    double chroma = 0, luma = 0;
};
Spread spreadOf(const std::vector<uint16_t>& px) {
    Spread s;
    double sum = 0, sum2 = 0;
    const size_t n = px.size() / 3;
    for (size_t i = 0; i < px.size(); i += 3) {
        const double m = (px[i] + px[i + 1] + px[i + 2]) / 3.0;
        s.chroma += std::max({std::abs(px[i] - m), std::abs(px[i + 1] - m), std::abs(px[i + 2] - m)});
        sum += m;
        sum2 += m * m;
    }
    s.chroma /= double(n);
    s.luma = std::sqrt(std::max(0.0, sum2 / double(n) - (sum / double(n)) * (sum / double(n))));
    return s;
}

void writeProfile(const QString& path, uint32_t code) {
    VXColorProfileOwner profile;
    ASSERT_EQ(VXColorProfileCreateStandard(code, profile.out()), kVXNoErr);
    size_t size = 0;
    const uint8_t* data = VXColorProfileGetICCData(profile.get(), &size);
    ASSERT_TRUE(data);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(data), qint64(size));
}

} // namespace

TEST(ColorToneBundle, CameraProfilesRenderTheirLookAndSurviveAnArchive) {
    QTemporaryDir folder;
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(folder.path());
    // A wide profile read as the photo's colours saturates them; the
    // working profile itself changes next to nothing.
    writeProfile(folder.filePath("Wide.icc"), kVXColorProfileAdobeRGB);
    writeProfile(folder.filePath("Same.icm"), kVXColorProfileSRGB);
    EXPECT_EQ(VXCoreFilterRAWDecodeStage2::customCameraProfiles(), (QStringList{"Same", "Wide"}));
    EXPECT_EQ(VXCoreFilterRAWDecodeStage2::loadCustomCameraProfiles("Wide.icc"), "Wide");

    VXImageOwner image(makeImage(48, 32, 3, 0, photoLike));
    PCStackCtrlrOwner stack(editStack(image.get()));
    VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
    ASSERT_TRUE(tone && tone->supportsCameraProfiles());
    const std::vector<uint16_t> plain = pixels(stack.get());
    const Spread base = spreadOf(plain);
    auto renderWith = [&](const QString& name) {
        tone->setCameraProfile(name);
        EXPECT_EQ(tone->cameraProfile(), name);
        return pixels(stack.get());
    };
    struct Case {
        const char* name;
        double chroma; // against the standard rendering's, 1 the same
        double luma;
    };
    // Ratios: below 1 less, above 1 more; 0 for none at all.
    const Case cases[] = {{"Vivid", 1.2, 1.02},          {"Neutral", 0.9, 0.95}, {"Monochrome", 0, 1},
                          {"Varnel Linear Raw", 1, 0.9}, {"Wide", 1.05, 1},      {"Same", 1, 1}};
    for (const Case& c : cases) {
        const Spread s = spreadOf(renderWith(QString::fromLatin1(c.name)));
        if (c.chroma == 0)
            EXPECT_LT(s.chroma, 1.0) << c.name; // grey within a level
        else if (c.chroma > 1)
            EXPECT_GT(s.chroma, base.chroma * c.chroma) << c.name;
        else if (c.chroma < 1)
            EXPECT_LT(s.chroma, base.chroma * c.chroma) << c.name;
        else
            EXPECT_NEAR(s.chroma, base.chroma, base.chroma * 0.05) << c.name;
        if (c.luma > 1)
            EXPECT_GT(s.luma, base.luma * c.luma) << c.name;
        else if (c.luma < 1)
            EXPECT_LT(s.luma, base.luma * c.luma) << c.name;
    }
    // The working profile as a camera profile: within a few levels.
    const std::vector<uint16_t> same = renderWith("Same");
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_NEAR(same[i], plain[i], 160) << i;
    // Names that are no profile, or that reach outside the folder, render
    // the standard way and stay as stored.
    for (const char* name : {"Missing", "../Wide", "/etc/Wide", "Wide/.."})
        EXPECT_EQ(renderWith(QString::fromLatin1(name)), plain) << name;
    EXPECT_TRUE(VXCoreFilterRAWDecodeStage2::customCameraProfilePath("../Wide").isEmpty());
    // A profile that stops reading: the standard rendering.
    QFile::remove(folder.filePath("Wide.icc"));
    {
        QFile broken(folder.filePath("Wide.icc"));
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("not a profile");
    }
    EXPECT_EQ(renderWith("Wide"), plain);
    EXPECT_EQ(renderWith(QString()), plain);

    const std::vector<uint16_t> vivid = renderWith("Vivid");
    const QByteArray text = archiveOf(stack.get());
    PCStackCtrlrOwner loaded(editStack(image.get()));
    CFRef<CFDataRef> data(dataOf(text));
    ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
    auto* back =
        dynamic_cast<VXCoreStackBundleColorTone*>(loaded.get()->findBundle(PCModel::kBundleColorTone));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->cameraProfile(), "Vivid");
    EXPECT_EQ(pixels(loaded.get()), vivid);
    VXCoreFilterRAWDecodeStage2::setCustomCameraProfilesFolder(QString());
}

namespace {

// Luminance percentiles (perceptual, Y^(1/2.4)) of a 16-bit render.
std::vector<double> tonePercentiles(const std::vector<uint16_t>& px, const VXEffectsToneCurve& curve) {
    std::vector<double> y;
    const float* w = curve.lumaWeights();
    for (size_t i = 0; i + 2 < px.size(); i += 3)
        y.push_back(std::pow(w[0] * curve.decode(px[i]) + w[1] * curve.decode(px[i + 1]) +
                                 w[2] * curve.decode(px[i + 2]),
                             1.0 / 2.4));
    std::sort(y.begin(), y.end());
    std::vector<double> at;
    for (double f : {0.1, 0.25, 0.5, 0.75})
        at.push_back(y[std::min(y.size() - 1, size_t(f * double(y.size())))]);
    return at;
}

// A scene's linear light at a pixel: a wide ramp with texture.
double sceneLight(int32_t x, int32_t y, int32_t p) {
    const double ramp = std::pow(double(x) / 63.0, 2.2) * 0.9 + 0.005;
    const double texture = 1.0 + 0.15 * std::sin(y * 0.7 + p);
    return ramp * texture;
}

} // namespace

TEST(ColorToneBundle, MatchedToneFollowsTheEmbeddedPictureOfAnUnderOrOverExposedRaw) {
    const auto linearCurve = VXEffectsToneCurve::forProfile(nullptr);
    VXColorProfileOwner srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    const auto srgbCurve = VXEffectsToneCurve::forProfile(srgb.get());
    // The camera's picture: the scene with an S-curve of its own, in sRGB.
    VXImageOwner preview(makeImage(64, 48, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
        const double v = std::pow(std::min(1.0, sceneLight(x, y, p)), 1 / 2.4);
        const double s = v - 0.05 * std::sin(v * 2 * M_PI);
        return srgbCurve->encode(float(std::pow(std::clamp(s, 0.0, 1.0), 2.4)));
    }));
    const std::vector<double> wanted = tonePercentiles(samples(preview.get()), *srgbCurve);
    for (double exposure : {0.25, 1.5}) {
        // The raw's pixels two stops under, or over (its top clipped) the
        // scene.
        VXImageOwner image(makeImage(128, 96, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
            return linearCurve->encode(float(std::min(1.0, sceneLight(x / 2, y / 2, p) * exposure)));
        }));
        PCStackCtrlrOwner stack(editStack(image.get()));
        VXCoreStackBundleColorTone* tone = addColorTone(stack.get());
        ASSERT_TRUE(tone);
        EXPECT_FALSE(tone->supportsAiMatch());
        stack.get()->setMatchPreview(preview.get());
        ASSERT_TRUE(tone->supportsAiMatch());
        const std::vector<double> before = tonePercentiles(pixels(stack.get()), *linearCurve);
        tone->setAutoTone(2);
        EXPECT_EQ(tone->autoTone(), 2);
        const std::vector<double> matched = tonePercentiles(pixels(stack.get()), *linearCurve);
        double was = 0, now = 0;
        for (size_t i = 0; i < wanted.size(); ++i) {
            EXPECT_NEAR(matched[i], wanted[i], 0.04) << "exposure " << exposure << " percentile " << i;
            was = std::max(was, std::abs(before[i] - wanted[i]));
            now = std::max(now, std::abs(matched[i] - wanted[i]));
        }
        EXPECT_LT(now, was / 2) << exposure;
        // The sliders keep their own values; half the fade goes half way.
        EXPECT_EQ(tone->exposure(), 0.0f);
        tone->setAutoToneFade(0.5f);
        const std::vector<double> half = tonePercentiles(pixels(stack.get()), *linearCurve);
        EXPECT_GT(std::abs(half[2] - wanted[2]), std::abs(matched[2] - wanted[2]));
        EXPECT_LT(std::abs(half[2] - wanted[2]), std::abs(before[2] - wanted[2]));
        tone->setAutoToneFade(1.0f);

        // Kept in an archive; a stack without the picture renders the
        // automatic exposure instead (median near middle grey).
        const QByteArray text = archiveOf(stack.get());
        PCStackCtrlrOwner loaded(editStack(image.get()));
        CFRef<CFDataRef> data(dataOf(text));
        ASSERT_EQ(loaded.get()->loadArchive(data.get()), kVXNoErr);
        auto* back =
            dynamic_cast<VXCoreStackBundleColorTone*>(loaded.get()->findBundle(PCModel::kBundleColorTone));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->autoTone(), 2);
        EXPECT_FALSE(back->supportsAiMatch());
        tone->setAutoTone(1);
        EXPECT_EQ(pixels(loaded.get()), pixels(stack.get()));
    }
}
