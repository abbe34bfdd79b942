// The edit module's stack and document: groups in processing order, the
// effect bundles rendering as the resize stack's do, settings of classes
// this build lacks kept and written back (and refused by output renders),
// documents built from layered files, copies, native documents and what
// saved settings leave of a photo.

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "StackTestSupport.h"
#include "exposed_photo.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/document/VXMetaData.h"
#include "vx/framework/PCStackCmdBundleCanvasSize.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackBundlesDevelop.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreLensCorrection.h"
#include "vx/framework/VXCoreStackRetouch.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/rawprocessing/VXLumoraLens.h"
#include "vx/rawprocessing/VXLumoraRawData.h"

using namespace stacktest;

namespace {

VXImageOwner testPattern(int32_t w = 24, int32_t h = 16, int32_t x0 = 0, int32_t y0 = 0) {
    return VXImageOwner(makeImage(
        w, h, 3, 0, [](int32_t x, int32_t y, int32_t p) { return 9000 + 1500 * x + 700 * y + 3000 * p; }, x0,
        y0));
}

PCStackCtrlr* loadedEditStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> pixelsOf(VXCoreStackCtrlr* ctrlr) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

std::vector<uint16_t> pixelsOf(VXCoreStackDocCtrlr* doc) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(doc->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

CFDataRef bytesData(const QByteArray& text) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text.constData()), CFIndex(text.size()));
}

QByteArray bytesOf(CFDataRef data) {
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
}

QByteArray archiveText(VXCoreStackCtrlr* ctrlr) {
    CFDataRef data = nullptr;
    EXPECT_EQ(ctrlr->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> held(data);
    return data ? bytesOf(data) : QByteArray();
}

} // namespace

TEST(PCStackCtrlr, GroupsComeInProcessingOrderWhateverOrderTheyAreMade) {
    PCStackCtrlrOwner ctrlr(new PCStackCtrlr());
    ASSERT_EQ(ctrlr.get()->makeSkyGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeDevelopGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeOverallSettingsGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeEffectsGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeAdjustmentGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makePortraitGroup(), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeLayerGroup(), kVXNoErr);
    VXCoreStackGroup* again = nullptr;
    ASSERT_EQ(ctrlr.get()->makeEffectsGroup(&again), kVXNoErr);
    EXPECT_EQ(again, ctrlr.get()->effectsGroup());
    const char* order[] = {PCModel::kGroupDevelop,        PCModel::kGroupAdjustment, PCModel::kGroupPortrait,
                           PCModel::kGroupEffects,        PCModel::kGroupSky,        PCModel::kGroupLayer,
                           PCModel::kGroupOverallSettings};
    ASSERT_EQ(ctrlr.get()->groupCount(), 7);
    for (int32_t i = 0; i < 7; ++i)
        EXPECT_EQ(ctrlr.get()->groupAtIndex(i)->classID(), QString::fromLatin1(order[i]));
    EXPECT_EQ(ctrlr.get()->makeGroup("NoSuchGroup"), kVXErrNotFound);
    // The develop group offers no bundle yet; the effects group no crop.
    EXPECT_EQ(ctrlr.get()->insertBundle(PCModel::kGroupDevelop, PCModel::kBundleFilmGrain, -1),
              kVXErrNotFound);
    EXPECT_EQ(ctrlr.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleCrop, -1), kVXErrNotFound);
}

TEST(PCStackCtrlr, FilmGrainAndSharpeningRenderExactlyAsTheSameBundlesElsewhere) {
    VXImageOwner image = testPattern();
    PCStackCtrlrOwner edit(loadedEditStack(image.get()));
    const std::vector<uint16_t> plain = pixelsOf(edit.get());
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(edit.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
              kVXNoErr);
    EXPECT_EQ(edit.get()->targetBundle(), grain);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.8f);
    VXCoreStackBundle* sharpen = nullptr;
    ASSERT_EQ(edit.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleSharpening, 0, &sharpen),
              kVXNoErr);
    const std::vector<uint16_t> edited = pixelsOf(edit.get());
    EXPECT_NE(edited, plain);

    // The same bundle classes with the same settings in another stack (the
    // resize stack registers them too) give the very same samples.
    VXCoreStackCtrlrOwner other(makeStack(image.get(), {kTestSharpen, kTestGrain}));
    VXCoreStackGroup* group = other.get()->groupAtIndex(0);
    CFMutableDictionaryRef info = nullptr;
    for (int32_t i = 0; i < 2; ++i) {
        VXCoreStackBundle* from = edit.get()->effectsGroup()->bundleAtIndex(i);
        ASSERT_EQ(from->createInfoUndo(&info), kVXNoErr);
        CFRef<CFMutableDictionaryRef> held(info);
        ASSERT_EQ(group->bundleAtIndex(i)->reloadInfo(info), kVXNoErr);
        group->bundleAtIndex(i)->setEnabled(true);
    }
    EXPECT_EQ(pixelsOf(other.get()), edited);
}

TEST(PCStackCtrlr, SettingsOfClassesThisBuildLacksAreKeptAndWrittenBackInPlace) {
    VXImageOwner image = testPattern();
    PCStackCtrlrOwner source(loadedEditStack(image.get()));
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(source.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.6f);
    QByteArray text = archiveText(source.get());
    // A newer version's group before the effects group and its bundle
    // before the grain.
    const QByteArray futureGroup = "<dict><key>ClassID</key><string>PCGroupFuture</string>"
                                   "<key>Bundles</key><array/><key>Tag</key><string>kept</string></dict>";
    const QByteArray futureBundle = "<dict><key>ClassID</key><string>PCBundleFutureGlow</string>"
                                    "<key>Glow</key><real>0.25</real></dict>";
    const int groups = text.indexOf("<key>Groups</key>");
    ASSERT_GT(groups, 0);
    const int arrayOpen = text.indexOf("<array>", groups) + int(strlen("<array>"));
    text.insert(arrayOpen, futureGroup);
    const int effects = text.indexOf(PCModel::kGroupEffects, arrayOpen + futureGroup.size());
    ASSERT_GT(effects, 0);
    const int bundles = text.indexOf("<key>Bundles</key>", effects);
    ASSERT_GT(bundles, 0);
    text.insert(text.indexOf("<array>", bundles) + int(strlen("<array>")), futureBundle);
    CFRef<CFDataRef> edited(bytesData(text));

    PCStackCtrlrOwner loaded(loadedEditStack(image.get()));
    ASSERT_EQ(loaded.get()->loadArchive(edited.get()), kVXNoErr);
    EXPECT_TRUE(loaded.get()->hasUnknownNodes());
    EXPECT_EQ(loaded.get()->unknownNodeClassIDs(), QStringList({"PCGroupFuture", "PCBundleFutureGlow"}));
    // The view shows the rest: the grain renders as in the source.
    EXPECT_EQ(pixelsOf(loaded.get()), pixelsOf(source.get()));
    // An output render refuses rather than drop the filters.
    EXPECT_EQ(loaded.get()->checkOutputRenderable(), kVXErrNotSupported);
    EXPECT_EQ(source.get()->checkOutputRenderable(), kVXNoErr);

    // Written back verbatim and in place: the next save loses nothing.
    const QByteArray written = archiveText(loaded.get());
    const int g = written.indexOf("PCGroupFuture");
    const int e = written.indexOf(PCModel::kGroupEffects);
    const int grainAt = written.indexOf(PCModel::kBundleFilmGrain);
    const int glow = written.indexOf("PCBundleFutureGlow");
    ASSERT_GT(g, 0);
    ASSERT_GT(glow, 0);
    EXPECT_LT(g, e);
    EXPECT_LT(e, glow);
    EXPECT_LT(glow, grainAt);
    EXPECT_TRUE(written.contains("<string>kept</string>"));
    EXPECT_TRUE(written.contains("<key>Glow</key>"));
    // A copy (as a save makes) keeps them too.
    VXCoreStackCtrlr* copy = nullptr;
    ASSERT_EQ(loaded.get()->createCopy(&copy, false), kVXNoErr);
    VXCoreStackCtrlrOwner copyOwner(copy);
    EXPECT_TRUE(copy->hasUnknownNodes());
    EXPECT_EQ(archiveText(copy), written);
}

TEST(PCStackDocCtrlr, LayeredDocumentsKeepNamesBlendModesOpacitiesAndOrigins) {
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 24, 16}, kVXColorSpaceRGB, 16, 4, 1, 72, 72));
    struct Row {
        const char* name;
        VXRect bounds;
        int32_t blend;
        int32_t opacity;
    } rows[] = {{"Background", {0, 0, 24, 16}, 0, 255},
                {"Glow", {4, 2, 8, 6}, 3, 128},
                {"Top", {10, 8, 6, 5}, 0, 51}};
    for (const Row& row : rows) {
        VXImageOwner image = testPattern(row.bounds.width, row.bounds.height, row.bounds.x, row.bounds.y);
        VXLayerRef layer = VXDocAddLayerParams(doc.get(), row.name, row.bounds, 1, 0, row.blend, -1);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
        VXLayerSetOpacity(layer, row.opacity);
    }
    VXDocSetPath(doc.get(), "/photos/three.psd");
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, true, true, false,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    ASSERT_EQ(ctrlr.get()->layerCount(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name);
        VXCoreStackLayer* layer = ctrlr.get()->layerAtIndex(i);
        EXPECT_EQ(layer->name(), QString::fromLatin1(rows[i].name));
        EXPECT_EQ(layer->blendMode(), rows[i].blend);
        EXPECT_NEAR(layer->opacity(), rows[i].opacity / 255.0f, 1e-6);
        EXPECT_EQ(layer->originX(), rows[i].bounds.x);
        EXPECT_EQ(layer->originY(), rows[i].bounds.y);
    }
    EXPECT_TRUE(ctrlr.get()->hasPixels());
    // The composite: the top layer at 20 % over the background at (11, 9).
    const std::vector<uint16_t> composite = pixelsOf(ctrlr.get());
    ASSERT_EQ(composite.size(), size_t(24 * 16 * 4));
    const size_t at = (size_t(9) * 24 + 11) * 4;
    EXPECT_EQ(composite[at + 3], 65535);

    // The merged composite road gives one layer.
    PCStackDocCtrlr* flat = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, true, true, true,
                                                  nullptr, &flat),
              kVXNoErr);
    PCStackDocCtrlrOwner flatOwner(flat);
    EXPECT_EQ(flat->layerCount(), 1);

    // The native document gives the layers back as they came.
    VXDoc* native = nullptr;
    ASSERT_EQ(ctrlr.get()->createNativeDoc(0, &native), kVXNoErr);
    VXDocOwner nativeOwner(native);
    ASSERT_EQ(VXDocGetLayerCount(native), 3);
    for (int32_t i = 0; i < 3; ++i) {
        VXLayerRef layer = VXDocGetLayerAtIndex(native, i);
        EXPECT_EQ(VXLayerGetName(layer), rows[i].name);
        EXPECT_EQ(VXLayerGetBlend(layer), rows[i].blend);
        EXPECT_EQ(VXLayerGetOpacity(layer), rows[i].opacity);
        const VXRect b = VXLayerGetBounds(layer);
        EXPECT_EQ(b.x, rows[i].bounds.x);
        EXPECT_EQ(b.y, rows[i].bounds.y);
        EXPECT_EQ(samples(VXLayerGetImage(layer)),
                  samples(VXLayerGetImage(VXDocGetLayerAtIndex(doc.get(), i))));
    }
    EXPECT_EQ(ctrlr.get()->createNativeDoc(2, &native), kVXErrInternal);
}

TEST(PCStackDocCtrlr, CopiesShareNothingAndKeepEverything) {
    VXImageOwner image = testPattern();
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    PCStackCtrlrOwner stack(loadedEditStack(image.get()));
    ASSERT_EQ(doc.get()->addLayer("photo.jpg", stack.get()), kVXNoErr);
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.5f);
    doc.get()->setOriginalOrientation(6);
    doc.get()->setSettingsOrientation(3);
    doc.get()->setDocPath(VXQtPath(QStringLiteral("/photos/photo.jpg")));
    PCStackDocCtrlr* copy = nullptr;
    ASSERT_EQ(doc.get()->createCopy(&copy), kVXNoErr);
    PCStackDocCtrlrOwner copyOwner(copy);
    EXPECT_EQ(copy->originalOrientation(), 6);
    EXPECT_EQ(copy->settingsOrientation(), 3);
    EXPECT_EQ(copy->docPath().toString(), QStringLiteral("/photos/photo.jpg"));
    EXPECT_EQ(copy->layerAtIndex(0)->name(), QStringLiteral("photo.jpg"));
    EXPECT_NE(copy->targetStackCtrlr(), doc.get()->targetStackCtrlr());
    const std::vector<uint16_t> before = pixelsOf(doc.get());
    EXPECT_EQ(pixelsOf(copy), before);
    // Editing the original leaves the copy as it was.
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.9f);
    EXPECT_NE(pixelsOf(doc.get()), before);
    EXPECT_EQ(pixelsOf(copy), before);
}

// A layered save writes every layer under the document's profile: a layer
// whose pixels are in another one (a merge's or a filter's in the working
// space, a layer from an sRGB photo, a retouched photo's working pixels) is
// written converted into it, so that it opens again in the colours it
// showed. A copy of the document, which is what a save writes from, writes
// the same.
TEST(PCStackDocCtrlr, ANativeDocumentHoldsEveryLayerInTheDocumentsProfile) {
    VXColorProfileOwner adobe;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), kVXNoErr);
    // Saturated blue, green and red patches over a grey ramp, in Adobe RGB
    // (made in sRGB, so that every profile below holds them).
    const uint16_t colours[3][3] = {{6000, 14000, 52000}, {9000, 50000, 8000}, {54000, 8000, 6000}};
    VXImageOwner photo(makeImage(24, 16, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
        return x < 18 ? colours[x / 6][p] : 4000 * y;
    }));
    ASSERT_EQ(VXColorProfileConvertImageInPlace(photo.get(), VXColorProfileSharedSRGB(), adobe.get(), 1),
              kVXNoErr);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    doc.get()->setDocColorProfile(adobe.get());
    doc.get()->setDocDepth(16);
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, 24, 16});
    // Table: the profile each layer's pixels are in (the same colours).
    const struct {
        const char* name;
        uint32_t standard;
        bool retouched;
    } rows[] = {{"the document's", kVXColorProfileAdobeRGB, false},
                {"the working space", kVXColorProfileProPhoto22, false},
                {"sRGB", kVXColorProfileSRGB, false},
                {"retouched", kVXColorProfileAdobeRGB, true}};
    for (const auto& row : rows) {
        VXColorProfileOwner own;
        ASSERT_EQ(VXColorProfileCreateStandard(row.standard, own.out()), kVXNoErr);
        VXImageOwner pixels;
        ASSERT_EQ(VXImageCreateCopy(photo.get(), pixels.out()), kVXNoErr);
        ASSERT_EQ(VXColorProfileConvertImageInPlace(pixels.get(), adobe.get(), own.get(), 1), kVXNoErr);
        VXCoreStackLayer* layer = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::createLayer(pixels.get(), own.get(), row.name, &layer), kVXNoErr);
        VXCoreStackLayerOwner held(layer);
        ASSERT_EQ(doc.get()->insertLayerAtIndex(layer, -1), kVXNoErr);
        if (row.retouched) {
            // A stroke that changes nothing still leaves the working pixels.
            VXCoreStackCtrlr* stack = layer->imageStackCtrlr();
            const std::vector<uint16_t> tile = samples(stack->chromaPixels());
            std::unique_ptr<VXCoreStackCmdRetouch> stroke(
                VXCoreStackMakeRetouchChange(stack, 0, 0, 24, 16, tile, tile, nullptr, false));
            ASSERT_TRUE(stroke);
            ASSERT_EQ(stack->base100Image(), stack->chromaPixels());
        }
    }
    PCStackDocCtrlr* copy = nullptr;
    ASSERT_EQ(doc.get()->createCopy(&copy), kVXNoErr);
    PCStackDocCtrlrOwner copyOwner(copy);
    const std::vector<uint16_t> want = samples(photo.get());
    for (PCStackDocCtrlr* from : {doc.get(), copy}) {
        SCOPED_TRACE(from == copy ? "copy" : "document");
        VXDoc* native = nullptr;
        ASSERT_EQ(from->createNativeDoc(PCStackDocCtrlr::kPCNativeDocAsStored, &native), kVXNoErr);
        VXDocOwner nativeOwner(native);
        EXPECT_TRUE(VXColorProfileEqual(VXDocGetColorProfile(native), adobe.get()));
        ASSERT_EQ(VXDocGetLayerCount(native), 4);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(rows[i].name);
            VXImageRef written = VXLayerGetImage(VXDocGetLayerAtIndex(native, i));
            ASSERT_TRUE(written);
            const std::vector<uint16_t> got = samples(written);
            ASSERT_EQ(got.size(), want.size());
            // Into another profile and back: within a few of 65535 levels.
            int worst = 0;
            for (size_t k = 0; k < got.size(); ++k)
                worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
            EXPECT_LE(worst, 64);
        }
    }
}

TEST(PCStackDocCtrlr, BuilderLoadsSettingsAndOpensWithDefaultsWhenTheyCannotBeRead) {
    VXImageOwner image = testPattern();
    PCStackCtrlrOwner edited(loadedEditStack(image.get()));
    VXCoreStackBundle* grain = nullptr;
    ASSERT_EQ(edited.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleFilmGrain, -1, &grain),
              kVXNoErr);
    static_cast<VXCoreStackBundleFilmGrain*>(grain)->setGrainAmount(0.7f);
    CFDataRef archive = nullptr;
    ASSERT_EQ(edited.get()->createArchive(nullptr, archive), kVXNoErr);
    CFRef<CFDataRef> settings(archive);

    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 24, 16}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    VXDocSetCompositeImage(doc.get(), image.get());
    // In the working space, as the reference stack above takes its pixels.
    VXColorProfileOwner working;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out()), kVXNoErr);
    VXDocSetColorProfile(doc.get(), working.get());
    struct Case {
        const char* name;
        CFDataRef settings;
        bool grained;
        VXResult settingsResult;
    };
    CFRef<CFDataRef> junk(bytesData("not an archive"));
    const Case cases[] = {{"saved", settings.get(), true, kVXNoErr},
                          {"none", nullptr, false, kVXNoErr},
                          {"unreadable", junk.get(), false, kVXErrUnreadable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXCoreStackDocBuilderOwner builder(new VXCoreStackDocBuilder());
        builder.get()->setDoc(doc.get());
        builder.get()->setPhotoSettings(c.settings);
        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(builder.get()->createDocCtrlr(&made), kVXNoErr);
        PCStackDocCtrlrOwner ctrlr(made);
        EXPECT_EQ(builder.get()->settingsResult(), c.settingsResult);
        EXPECT_EQ(pixelsOf(ctrlr.get()) == pixelsOf(edited.get()), c.grained);
        EXPECT_TRUE(builder.get()->isValidDepthAndColor());
    }
    VXCoreStackDocBuilderOwner empty(new VXCoreStackDocBuilder());
    PCStackDocCtrlr* none = nullptr;
    EXPECT_EQ(empty.get()->createDocCtrlr(&none), kVXErrNullObject);
    EXPECT_EQ(none, nullptr);
}

TEST(PCStackDocCtrlr, AvailableSettingsGiveTheAreaAfterTheTurnAndCrop) {
    VXImageOwner image = testPattern(40, 30);
    struct Case {
        const char* name;
        int32_t orientation;
        VXRectF crop;
        VXRect expected;
    } cases[] = {
        {"no crop", 1, VXRectF{}, VXRect{0, 0, 40, 30}},
        {"turned", 6, VXRectF{}, VXRect{0, 0, 30, 40}},
        {"cropped", 1, VXRectF{2, 3, 20, 10}, VXRect{0, 0, 20, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
        auto* crop = static_cast<VXCoreStackBundleCrop*>(ctrlr.get()->groupAtIndex(0)->bundleAtIndex(0));
        crop->setOrientation(c.orientation);
        if (!c.crop.isEmpty()) crop->setCropState(VXCoreStackCropState{true, 0, c.crop});
        CFDataRef data = nullptr;
        ASSERT_EQ(ctrlr.get()->createArchive(nullptr, data), kVXNoErr);
        CFRef<CFDataRef> archive(data);
        VXRect rect{0, 0, 40, 30};
        PCStackSettings* parsed = nullptr;
        ASSERT_EQ(PCStackDocCtrlr::availableSettings(archive.get(), rect, &parsed), kVXNoErr);
        PCStackSettingsOwner held(parsed);
        EXPECT_EQ(rect.width, c.expected.width);
        EXPECT_EQ(rect.height, c.expected.height);
        EXPECT_TRUE(parsed->hasCrop());
    }
    VXRect rect{0, 0, 40, 30};
    CFRef<CFDataRef> junk(bytesData("<plist><dict></dict></plist>"));
    EXPECT_EQ(PCStackDocCtrlr::availableSettings(junk.get(), rect), kVXErrUnreadable);
    EXPECT_EQ(rect.width, 40);
    EXPECT_EQ(PCStackDocCtrlr::availableSettings(nullptr, rect), kVXErrInternal);
}

// The views that show a photo small build its stack over a preview: the
// stack is the one the photo itself builds (working space, settings), so a
// saturated colour pushed past the top clips to the same colour.
TEST(VXCoreStackDocBuilder, APreviewBuildsTheStackThePhotoItselfBuilds) {
    const auto disc = [](int32_t, int32_t, int32_t p) {
        return uint16_t((p == 0 ? 200 : p == 1 ? 60 : 40) * 257);
    };
    VXImageOwner photo(makeImage(32, 24, 3, 0, disc));
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 32, 24}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    VXDocSetCompositeImage(doc.get(), photo.get());
    VXDocSetPath(doc.get(), "/photos/disc.jpg");
    VXImageOwner preview(makeImage(16, 12, 3, 0, disc));
    // The photo's RGB as the screen gets it: the render out of its stack's
    // profile into sRGB.
    VXColorProfileOwner srgb;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()), kVXNoErr);
    const auto shown = [&srgb](PCStackDocCtrlr* ctrlr) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        VXImageOwner copy;
        if (!out || VXImageCreateCopy(out->vxImage(), copy.out())) return std::vector<int>{};
        EXPECT_EQ(VXColorProfileConvertProfile2(ctrlr->targetStackCtrlr()->colorProfile(), srgb.get(),
                                                copy.get(), copy.get(), VXImageGetBounds(copy.get()), 1, 0),
                  kVXNoErr);
        const std::vector<uint16_t> px = samples(copy.get());
        return px.size() >= 3 ? std::vector<int>{px[0] / 257, px[1] / 257, px[2] / 257} : std::vector<int>{};
    };
    for (const float exposure : {1.0f, 3.0f}) {
        SCOPED_TRACE(exposure);
        // The settings: the exposure on the photo's own stack.
        edittest::ExposedPhoto edited;
        edittest::exposePhoto(doc.get(), exposure, &edited);
        PCStackDocCtrlr* made = edited.ctrlr.get();
        ASSERT_TRUE(made);
        const CFRef<CFDataRef>& settings = edited.settings;
        const std::vector<int> own = shown(made);
        ASSERT_EQ(own.size(), 3u);

        PCStackDocCtrlr* overPreview = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makePreviewDocCtrlr(doc.get(), preview.get(), settings.get(),
                                                             VXExploreKey(), 2, VXRectF{0, 0, 32, 24},
                                                             &overPreview),
                  kVXNoErr);
        PCStackDocCtrlrOwner held(overPreview);
        const std::vector<int> small = shown(overPreview);
        ASSERT_EQ(small.size(), 3u);
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(small[p], own[p], 2)
                << "plane " << p << ": " << small[0] << "," << small[1] << "," << small[2] << " against "
                << own[0] << "," << own[1] << "," << own[2];
        // The preview stands for the whole photo; the document stays as it was.
        EXPECT_EQ(overPreview->canvasRectAt100().width, 32);
        EXPECT_EQ(VXImageGetWidth(overPreview->targetStackCtrlr()->base100Image()), 16);
        EXPECT_EQ(VXDocGetCompositeImage(doc.get()), photo.get());
        EXPECT_EQ(overPreview->docPath().filename(), QStringLiteral("disc.jpg"));
    }
    // Without other pixels, the document's own; without any, none.
    PCStackDocCtrlr* own = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makePreviewDocCtrlr(doc.get(), nullptr, nullptr, VXExploreKey(), 2,
                                                         VXRectF{}, &own),
              kVXNoErr);
    PCStackDocCtrlrOwner ownHeld(own);
    EXPECT_EQ(VXImageGetWidth(own->targetStackCtrlr()->base100Image()), 32);
    VXDocOwner empty(VXDocCreateWithParams(VXRect{0, 0, 8, 6}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    PCStackDocCtrlr* none = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::makePreviewDocCtrlr(empty.get(), nullptr, nullptr, VXExploreKey(), 2,
                                                         VXRectF{}, &none),
              kVXErrNullObject);
    EXPECT_EQ(none, nullptr);
}

// A preview the preview service decoded names no camera or lens: the stack
// over it takes the lens the catalog's record names (with the focal length
// and f-number), so the develop stage corrects the lens the edit module
// corrects; the document's own lens comes first; with lens correction off
// the stack corrects no lens from the database.
TEST(VXCoreStackDocBuilder, AStackOverAPreviewTakesTheCataloguedLens) {
    VXImageOwner pixels(makeImage(16, 12, 3, 0, [](int32_t, int32_t, int32_t) { return 30000; }));
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 16, 12}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    VXDocSetCompositeImage(doc.get(), pixels.get());
    VXExploreMetadata catalogued;
    catalogued.make = "Canon";
    catalogued.model = "Canon EOS 650D";
    catalogued.lensMake = "Canon";
    catalogued.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    catalogued.focalLengthString = "10 mm";
    catalogued.apertureString = "f/8";
    QByteArray record;
    ASSERT_EQ(VXExploreMetadataCreateLensCorrectionData(catalogued, &record), kVXNoErr);
    const auto lensOf = [&](VXDocRef over, bool apply, const QByteArray& lens, bool* enabled) {
        PCStackDocCtrlr* made = nullptr;
        EXPECT_EQ(VXCoreStackDocBuilder::makePreviewDocCtrlr(over, nullptr, nullptr, VXExploreKey(), 1,
                                                             VXRectF{}, &made, apply, lens),
                  kVXNoErr);
        PCStackDocCtrlrOwner held(made);
        VXLumoraLensQuery q;
        if (made) {
            made->targetPCStackCtrlr()->originalLensData(&q);
            *enabled = made->targetPCStackCtrlr()->lensCorrectionEnabled();
        }
        return q;
    };
    bool enabled = false;
    VXLumoraLensQuery q = lensOf(doc.get(), true, record, &enabled);
    EXPECT_EQ(q.cameraModel, "Canon EOS 650D");
    EXPECT_EQ(q.lensModel, "Canon EF-S 10-22mm f/3.5-4.5 USM");
    EXPECT_EQ(q.data.focalLength, 10.0f);
    EXPECT_EQ(q.data.fNumber, 8.0f);
    EXPECT_TRUE(enabled);
    q = lensOf(doc.get(), false, record, &enabled);
    EXPECT_FALSE(enabled);
    q = lensOf(doc.get(), true, QByteArray(), &enabled);
    EXPECT_TRUE(q.lensModel.empty()) << "no record, no lens";
    // A document that names its lens keeps it.
    VXDocOwner named;
    ASSERT_EQ(VXDocCreateShallowCopy(doc.get(), named.out()), kVXNoErr);
    VXMetaDataOwner md;
    ASSERT_EQ(VXMetaDataCreate(md.out()), kVXNoErr);
    VXMetaDataSetCameraTexts(md.get(), "Nikon", "Z 8", "NIKKOR Z 24-120mm f/4 S");
    VXDocSetMetaData(named.get(), md.get());
    q = lensOf(named.get(), true, record, &enabled);
    EXPECT_EQ(q.lensModel, "NIKKOR Z 24-120mm f/4 S");
}

TEST(VXCoreStackDocBuilder, APhotoWithoutAProfileIsTakenAsSRGB) {
    // A strong red without an embedded profile: taken as the working space,
    // it would come back far more saturated once brought out of it.
    VXImageOwner red(
        makeImage(8, 6, 3, 0, [](int32_t, int32_t, int32_t p) { return p == 0 ? 52000 : 9000; }));
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 8, 6}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "photo", VXRect{0, 0, 8, 6}, 1, 0, 0, -1);
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(VXLayerSetImage(layer, red.get()), kVXNoErr);
    VXDocSetCompositeImage(doc.get(), red.get());
    ASSERT_EQ(VXDocGetColorProfile(doc.get()), nullptr);
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, false, true, true,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    ASSERT_NE(made->docColorProfile(), nullptr);
    EXPECT_EQ(VXColorProfileGetStandard(made->docColorProfile()), kVXColorProfileSRGB);
    // The stack's render, brought back into the document's profile, is the
    // photo as it came.
    VXCoreImage* out = nullptr;
    ASSERT_EQ(made->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    VXImageOwner back;
    ASSERT_EQ(VXImageCreateCopy(out->vxImage(), back.out()), kVXNoErr);
    ASSERT_EQ(VXColorProfileConvertProfile2(made->targetStackCtrlr()->colorProfile(), made->docColorProfile(),
                                            back.get(), back.get(), VXImageGetBounds(back.get()), 1, 0),
              kVXNoErr);
    const std::vector<uint16_t> px = samples(back.get());
    ASSERT_GE(px.size(), size_t(3));
    EXPECT_NEAR(px[0], 52000, 300);
    EXPECT_NEAR(px[1], 9000, 300);
    EXPECT_NEAR(px[2], 9000, 300);
    // A layer made from an image without a profile takes sRGB too.
    VXCoreStackLayer* made2 = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::createLayer(red.get(), nullptr, QString(), &made2), kVXNoErr);
    VXCoreStackLayerOwner layer2(made2);
    PCStackDocCtrlrOwner single(new PCStackDocCtrlr());
    ASSERT_EQ(single.get()->insertLayerAtIndex(made2, -1), kVXNoErr);
    single.get()->setTargetLayer(made2);
    single.get()->setCanvasRectAt100(VXRectF{0, 0, 8, 6});
    EXPECT_EQ(pixelsOf(single.get()), pixelsOf(made));
}

// The open photo turns on screen and in what is written: the edit module's
// stacks hold the pixels as the file stores them and render their
// orientation; the canvas and the layers' places turn with the document.
TEST(PCStackDocCtrlr, TurnedDocumentsRenderTurnedAndTurnBack) {
    VXImageOwner image = testPattern(24, 16);
    const auto at = [](const std::vector<uint16_t>& px, int32_t width, int32_t x, int32_t y) {
        return px[(size_t(y) * width + x) * 3];
    };
    const auto upright = [&image] { return samples(image.get()); };
    struct Row {
        const char* what;
        int32_t catalogOrientation; // how the catalog shows the photo when it opens
        int32_t turn;               // then a rotate by this direction (0: none)
        int32_t width, height;      // what the render shows
        int32_t x, y;               // the stored pixel at the render's top-left corner
    } rows[] = {
        {"as stored", 1, 0, 24, 16, 0, 0},
        {"rotate clockwise", 1, kVXRotate90CW, 16, 24, 0, 15},
        {"rotate counter-clockwise", 1, kVXRotate90CCW, 16, 24, 23, 0},
        {"opened turned by the catalog", 6, 0, 16, 24, 0, 15},
        {"opened upside down, then turned", 3, kVXRotate90CW, 16, 24, 23, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PCStackCtrlrOwner stack(loadedEditStack(image.get()));
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        ASSERT_EQ(doc.get()->addLayer(QStringLiteral("photo"), stack.get()), kVXNoErr);
        ASSERT_EQ(doc.get()->orientAsCatalog(row.catalogOrientation), kVXNoErr);
        const int32_t opened = doc.get()->orientation();
        if (row.turn) ASSERT_EQ(doc.get()->rotateDirection(row.turn, false, true), kVXNoErr);
        const std::vector<uint16_t> shown = pixelsOf(doc.get());
        ASSERT_EQ(shown.size(), size_t(row.width) * row.height * 3);
        EXPECT_EQ(at(shown, row.width, 0, 0), at(upright(), 24, row.x, row.y));
        EXPECT_EQ(doc.get()->canvasSize(), QSize(row.width, row.height));
        // A copy (what a save or an export renders) shows the same.
        PCStackDocCtrlr* copy = nullptr;
        ASSERT_EQ(doc.get()->createCopy(&copy), kVXNoErr);
        PCStackDocCtrlrOwner copyOwner(copy);
        EXPECT_EQ(pixelsOf(copy), shown);
        // Undoing the turn shows the photo as it opened.
        if (row.turn) {
            const int32_t back = row.turn == kVXRotate90CW ? kVXRotate90CCW : kVXRotate90CW;
            ASSERT_EQ(doc.get()->rotateDirection(back, false, true), kVXNoErr);
            EXPECT_EQ(doc.get()->orientation(), opened);
        }
        if (row.catalogOrientation == 1) EXPECT_EQ(pixelsOf(doc.get()), upright());
    }

    // Stacks built over pixels already upright (browse's previews) keep
    // drawing them as they lie.
    PCStackCtrlrOwner preview(loadedEditStack(image.get()));
    ASSERT_EQ(preview.get()->rotate(6, false, true, nullptr), kVXNoErr);
    EXPECT_EQ(pixelsOf(preview.get()), upright());
}

TEST(PCStackDocCtrlr, LayersKeepTheirPlaceOnATurnedCanvas) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    VXImageOwner background = testPattern(24, 16);
    VXImageOwner small = testPattern(8, 6);
    PCStackCtrlrOwner a(loadedEditStack(background.get()));
    PCStackCtrlrOwner b(loadedEditStack(small.get()));
    ASSERT_EQ(doc.get()->addLayer(QStringLiteral("background"), a.get()), kVXNoErr);
    VXCoreStackLayer* top = nullptr;
    ASSERT_EQ(doc.get()->addLayer(QStringLiteral("top"), b.get(), &top), kVXNoErr);
    top->setOrigin(4, 2);
    ASSERT_EQ(doc.get()->orientAsCatalog(0), kVXNoErr);
    // Whoever shows a stack hears each turn (the view re-renders on an
    // undo as on the command).
    int heard = 0;
    a.get()->addListener([&heard](const VXCoreStackChangeMsg&) { ++heard; });
    // Clockwise: (x, y, w, h) goes to (H - y - h, x, h, w) on the turned
    // canvas; counter-clockwise brings it back.
    ASSERT_EQ(doc.get()->rotateDirection(kVXRotate90CW, false, true), kVXNoErr);
    EXPECT_EQ(doc.get()->canvasSize(), QSize(16, 24));
    EXPECT_EQ(top->origin(), QPoint(8, 4));
    EXPECT_EQ(b.get()->orientation(), 6);
    ASSERT_EQ(doc.get()->rotateDirection(kVXRotate90CCW, false, true), kVXNoErr);
    EXPECT_EQ(top->origin(), QPoint(4, 2));
    EXPECT_EQ(doc.get()->canvasSize(), QSize(24, 16));
    EXPECT_EQ(heard, 2);
    EXPECT_EQ(doc.get()->rotate(9, false, true), kVXErrInternal);
}

// A layer's blend mode mixes it with the layer below in the composite (the
// view and the merged layer both come from it): uniform layers give the
// mode's formula, at the layer's opacity.
TEST(PCStackDocCtrlr, CompositeMixesEachLayerByItsBlendMode) {
    auto uniform = [](uint16_t v) {
        return VXImageOwner(makeImage(6, 4, 3, 0, [v](int32_t, int32_t, int32_t) { return v; }));
    };
    const double a = 40000, b = 30000, n = 65535;
    const struct {
        int32_t mode;
        float opacity;
        double expected;
    } cases[] = {
        {0, 1.0f, b},
        {1, 1.0f, a * b / n},                 // multiply
        {2, 1.0f, n - (n - a) * (n - b) / n}, // screen
        {4, 1.0f, b},                         // darken
        {5, 1.0f, a},                         // lighten
        {6, 1.0f, a - b},                     // difference
        {1, 0.5f, (a + a * b / n) / 2},       // multiply at half opacity
        {25, 1.0f, b},                        // pass-through lies over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        VXImageOwner bottom = uniform(uint16_t(a)), top = uniform(uint16_t(b));
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        PCStackCtrlrOwner s1(loadedEditStack(bottom.get())), s2(loadedEditStack(top.get()));
        ASSERT_EQ(doc.get()->addLayer("bottom", s1.get()), kVXNoErr);
        ASSERT_EQ(doc.get()->addLayer("top", s2.get()), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, 6, 4});
        VXCoreStackLayer* layer = doc.get()->layerAtIndex(1);
        layer->setBlendMode(c.mode);
        layer->setOpacity(c.opacity);
        const std::vector<uint16_t> px = pixelsOf(doc.get());
        ASSERT_EQ(px.size(), size_t(6 * 4 * 4));
        for (int p = 0; p < 3; ++p)
            EXPECT_NEAR(px[p], c.expected, 200) << p;
        EXPECT_EQ(px[3], 65535);
    }
}

// A photo turned by its orientation gets a crop bundle that turns it the
// same way; switching that bundle off and on (a crop session) never shows a
// base turned for the other state.
TEST(PCStackCtrlr, ACropBundleMadeForATurnedPhotoKeepsItsTurnThroughASession) {
    VXImageOwner image = testPattern(24, 16);
    PCStackCtrlrOwner stack(loadedEditStack(image.get()));
    stack.get()->setRendersOrientation(true);
    ASSERT_EQ(stack.get()->rotate(6, false, true, nullptr), kVXNoErr);
    const std::vector<uint16_t> shown = pixelsOf(stack.get());
    ASSERT_FALSE(shown.empty());
    // Shown turned clockwise: the top-left pixel is the stored bottom-left.
    EXPECT_EQ(shown[0], 9000 + 700 * 15);

    VXCoreStackBundleCrop* crop = nullptr;
    ASSERT_EQ(stack.get()->makeCropBundle(&crop), kVXNoErr);
    ASSERT_NE(crop, nullptr);
    EXPECT_EQ(crop, stack.get()->cropBundle());
    EXPECT_EQ(crop->group(), stack.get()->developGroup());
    EXPECT_EQ(crop->orientation(), 6);
    EXPECT_TRUE(crop->isFixed());
    VXCoreStackBundleCrop* again = nullptr;
    ASSERT_EQ(stack.get()->makeCropBundle(&again), kVXNoErr);
    EXPECT_EQ(again, crop);
    for (const bool on : {true, false, true}) {
        SCOPED_TRACE(on);
        crop->setCropState(VXCoreStackCropState{on, 0, VXRectF{}});
        EXPECT_EQ(pixelsOf(stack.get()), shown);
    }
    // A crop of the shown photo keeps the shown pixels inside it.
    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{0, 0, 10, 12}});
    EXPECT_EQ(stack.get()->filteredImageRectAt100(), (VXRectF{0, 0, 10, 12}));
    EXPECT_EQ(pixelsOf(stack.get())[0], shown[0]);
}

// A canvas change keeps the layers centred on the new canvas, renders the
// photo on it (transparent where nothing covers it), writes the photo's new
// size and its resolution exactly (a per-centimetre density is not rounded
// to whole pixels), and its undo puts back the very canvas, places and
// metadata.
TEST(PCStackCmdBundleCanvasSize, TheCanvasChangesAroundTheLayersAndUndoPutsItBack) {
    VXImageOwner background = testPattern(24, 16);
    VXImageOwner small = testPattern(8, 6);
    const auto value = [](const std::vector<uint16_t>& px, int32_t planes, int32_t width, int32_t x,
                          int32_t y, int32_t p) { return px[(size_t(y) * width + x) * planes + p]; };
    const std::vector<uint16_t> stored = samples(background.get());
    struct Row {
        const char* what;
        int32_t width, height; // the new canvas
        int32_t dx, dy;        // where the photo's top-left corner lands
        bool twoLayers;
    } rows[] = {
        {"wider", 30, 16, 3, 0, false},
        {"smaller", 20, 12, -2, -2, false},
        {"an odd growth rounds down", 25, 19, 0, 1, false},
        {"same size, new resolution only", 24, 16, 0, 0, false},
        {"two layers move together", 28, 20, 2, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        PCStackCtrlrOwner stack(loadedEditStack(background.get()));
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        ASSERT_EQ(doc.get()->addLayer(QStringLiteral("photo"), stack.get()), kVXNoErr);
        VXCoreStackLayer* top = nullptr;
        PCStackCtrlrOwner topStack(loadedEditStack(small.get()));
        if (row.twoLayers) {
            ASSERT_EQ(doc.get()->addLayer(QStringLiteral("top"), topStack.get(), &top), kVXNoErr);
            top->setOrigin(4, 2);
            top->setWholeCanvas(false);
        }
        VXMetaDataOwner meta;
        ASSERT_EQ(VXMetaDataCreate(meta.out()), kVXNoErr);
        VXMetaDataSetResolutionUnits(meta.get(), kVXResolutionUnitInch);
        VXMetaDataSetResolution(meta.get(), 300, 300);
        doc.get()->setDocMetaData(meta.get());
        doc.get()->setDocResolution(300, 300);
        doc.get()->setDocDensityUnits(kVXDensityUnitInch);
        const std::vector<uint16_t> before = pixelsOf(doc.get());

        int told = 0;
        auto* cmd = new PCStackCmdBundleCanvasSize(stack.get(), stack.get()->cropBundle(), doc.get());
        std::unique_ptr<PCStackCmdBundleCanvasSize> owner(cmd);
        cmd->setCanvasRects(doc.get()->canvasRectAt100(), VXRectF{0, 0, float(row.width), float(row.height)});
        // 300 per inch shown per centimetre: 118.11... per centimetre.
        cmd->setResolutions(300, kVXDensityUnitInch, 300, kVXDensityUnitCentimeter);
        cmd->setChanged([&told] { ++told; });
        for (int pass = 0; pass < 2; ++pass) {
            SCOPED_TRACE(pass == 0 ? "first redo" : "redo after undo");
            cmd->redo();
            EXPECT_EQ(cmd->text(), QStringLiteral("Resize Canvas"));
            EXPECT_EQ(doc.get()->canvasSize(), QSize(row.width, row.height));
            EXPECT_EQ(doc.get()->layerAtIndex(0)->origin(), QPoint(row.dx, row.dy));
            if (top) EXPECT_EQ(top->origin(), QPoint(4 + row.dx, 2 + row.dy));
            const bool sameSize = row.width == 24 && row.height == 16;
            EXPECT_EQ(doc.get()->rendersCanvas(), !sameSize || row.twoLayers);
            EXPECT_EQ(doc.get()->outputRectAt100().width, float(row.width));
            const std::vector<uint16_t> shown = pixelsOf(doc.get());
            const int32_t planes = doc.get()->rendersCanvas() ? 4 : 3;
            ASSERT_EQ(shown.size(), size_t(row.width) * row.height * planes);
            // A pixel of the photo lands where the photo moved.
            const int32_t cx = std::max(1, row.dx + 1), cy = std::max(1, row.dy + 1);
            EXPECT_EQ(value(shown, planes, row.width, cx, cy, 0),
                      value(stored, 3, 24, cx - row.dx, cy - row.dy, 0));
            if (row.dx > 0)
                EXPECT_EQ(value(shown, planes, row.width, 0, 0, 3), 0) << "uncovered is transparent";
            VXMetaDataRef written = doc.get()->docMetaData();
            ASSERT_NE(written, meta.get()) << "a copy is swapped in; the one a save may hold stays";
            int32_t w = 0, h = 0;
            VXMetaDataGetDimensions(written, &w, &h);
            EXPECT_EQ(QSize(w, h), QSize(row.width, row.height));
            double rx = 0, ry = 0;
            VXMetaDataGetResolution(written, &rx, &ry);
            EXPECT_NEAR(rx, 300 / 2.54, 1e-9);
            EXPECT_EQ(VXMetaDataGetResolutionUnits(written), kVXResolutionUnitCentimeter);
            EXPECT_EQ(doc.get()->docDensityUnits(), kVXDensityUnitCentimeter);
            EXPECT_NEAR(doc.get()->docResolutionX(), 300 / 2.54, 1e-4);

            cmd->undo();
            EXPECT_EQ(doc.get()->canvasSize(), QSize(24, 16));
            EXPECT_EQ(doc.get()->layerAtIndex(0)->origin(), QPoint(0, 0));
            EXPECT_TRUE(doc.get()->layerAtIndex(0)->wholeCanvas());
            if (top) EXPECT_EQ(top->origin(), QPoint(4, 2));
            EXPECT_EQ(doc.get()->docMetaData(), meta.get());
            double ox = 0, oy = 0;
            VXMetaDataGetResolution(meta.get(), &ox, &oy);
            EXPECT_EQ(ox, 300);
            EXPECT_EQ(doc.get()->docDensityUnits(), kVXDensityUnitInch);
            EXPECT_EQ(pixelsOf(doc.get()), before);
        }
        EXPECT_EQ(told, 4);
    }
}

// A new canvas is written as a layered photo without layers: it opens as one
// transparent layer over the whole canvas.
TEST(VXCoreStackDocBuilder, ALayeredFileWithoutLayersOpensAsOneTransparentLayer) {
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 30, 20}, kVXColorSpaceRGB, 16, 4, 1, 300, 300));
    VXDocSetPath(doc.get(), "/photos/Canvas 1.vxphoto");
    PCStackDocCtrlr* made = nullptr;
    ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 2, true, true, false,
                                                  nullptr, &made),
              kVXNoErr);
    PCStackDocCtrlrOwner ctrlr(made);
    ASSERT_EQ(made->layerCount(), 1);
    EXPECT_EQ(made->canvasSize(), QSize(30, 20));
    EXPECT_EQ(made->targetLayer(), made->layerAtIndex(0));
    const std::vector<uint16_t> px = pixelsOf(made);
    ASSERT_EQ(px.size(), size_t(30 * 20 * 4));
    for (size_t i = 3; i < px.size(); i += 4)
        ASSERT_EQ(px[i], 0) << "transparent at sample " << i;
}

// Settings made on the whole photo, loaded over a reduced copy of it (the
// browse module's thumbnail and previews): the crop lands on the same part
// of the photo, turned as the settings say, not on the copy's corner.
TEST(PCStackCtrlr, SettingsLoadedOverAReducedPhotoCropTheSamePartOfIt) {
    VXImageOwner full = testPattern(48, 32);
    PCStackCtrlrOwner made(loadedEditStack(full.get()));
    made.get()->setRendersOrientation(true);
    ASSERT_EQ(made.get()->rotate(6, false, true, nullptr), kVXNoErr);
    VXCoreStackBundleCrop* crop = nullptr;
    ASSERT_EQ(made.get()->makeCropBundle(&crop), kVXNoErr);
    // The shown (turned) photo is 32 x 48; its middle part.
    crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{8, 12, 16, 24}});
    const QByteArray archive = archiveText(made.get());

    for (const int32_t divisor : {1, 2, 4}) {
        SCOPED_TRACE(divisor);
        VXImageOwner reduced = testPattern(48 / divisor, 32 / divisor);
        PCStackCtrlrOwner shown(loadedEditStack(reduced.get()));
        shown.get()->setRendersOrientation(true);
        CFRef<CFDataRef> data(bytesData(archive));
        ASSERT_EQ(shown.get()->loadArchive(data.get()), kVXNoErr);
        const VXCoreStackCropState state = shown.get()->cropBundle()->cropState();
        const float k = 1.0f / float(divisor);
        EXPECT_EQ(state.cropRect, (VXRectF{8 * k, 12 * k, 16 * k, 24 * k}));
        VXCoreImage* out = nullptr;
        ASSERT_EQ(shown.get()->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
        VXCoreImageOwner held(out);
        EXPECT_EQ(VXImageGetWidth(out->vxImage()), 16 / divisor);
        EXPECT_EQ(VXImageGetHeight(out->vxImage()), 24 / divisor);
    }
}

// A raw photo's record reaches its edit stack: the stack holds it (and its
// copies share it), the lens the file names stands in where the metadata
// names none, pixels already corrected are not corrected again, and the
// record decides whether a lens profile may be applied.
TEST(StackDocBuilder, ARawsRecordReachesItsStackAndDecidesTheLensProfile) {
    struct Case {
        const char* name;
        bool embedded, applied, known;
        bool allows;
    } cases[] = {
        {"an unknown lens", false, false, false, false},
        {"a lens the database knows", false, false, true, true},
        {"the file's own correction", true, false, false, true},
        {"corrected already", false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, 12, 8}, kVXColorSpaceRGB, 16, 3, 1, 72, 72));
        VXImageOwner image = testPattern(12, 8, 0, 0);
        VXLayerRef layer = VXDocAddLayerParams(doc.get(), "Background", VXRect{0, 0, 12, 8}, 1, 0, 0, -1);
        ASSERT_NE(layer, nullptr);
        ASSERT_EQ(VXLayerSetImage(layer, image.get()), kVXNoErr);
        auto* data = new VXLumoraRawData;
        data->lens.cameraMaker = "Testcam";
        data->lens.cameraModel = "Testcam Bracket One";
        data->lens.data.focalLength = 35;
        if (c.embedded) data->lensCorrection = new VXLensData{35, 8, 1};
        data->lensCorrectionApplied = c.applied;
        data->lensKnown = c.known;
        VXDocRawDataRef record = VXDocRawDataCreate(data, VXLumoraReleaseOpaque);
        ASSERT_NE(record, nullptr);
        VXDocSetRawRecord(doc.get(), record);
        VXDocRawDataRelease(record);

        PCStackDocCtrlr* made = nullptr;
        ASSERT_EQ(VXCoreStackDocBuilder::makeDocCtrlr(doc.get(), nullptr, VXExploreKey(), 1, true, true,
                                                      false, nullptr, &made),
                  kVXNoErr);
        PCStackDocCtrlrOwner ctrlr(made);
        auto* stack = dynamic_cast<PCStackCtrlr*>(ctrlr.get()->layerAtIndex(0)->imageStackCtrlr());
        ASSERT_TRUE(stack);
        EXPECT_EQ(stack->rawData(), record);
        EXPECT_EQ(stack->rawDataAllowsLensProfile(), c.allows);
        EXPECT_EQ(stack->lensCorrectionEnabled(), !c.applied);
        VXLumoraLensQuery lens;
        ASSERT_EQ(stack->originalLensData(&lens), kVXNoErr);
        EXPECT_EQ(lens.cameraModel, "Testcam Bracket One");
        EXPECT_EQ(lens.data.focalLength, 35.0f);
        // The record outlives the document while a stack holds it.
        doc.reset();
        EXPECT_EQ(static_cast<VXLumoraRawData*>(VXDocRawDataGetLumoraData(stack->rawData())), data);
    }
    // Without a record every lens profile is allowed, as before.
    PCStackCtrlrOwner plain(new PCStackCtrlr());
    EXPECT_EQ(plain.get()->rawData(), nullptr);
    EXPECT_TRUE(plain.get()->rawDataAllowsLensProfile());
    VXLumoraLensQuery none;
    EXPECT_EQ(plain.get()->originalLensData(&none), kVXErrNotFound);
}
