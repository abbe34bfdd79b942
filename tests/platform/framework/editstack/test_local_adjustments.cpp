// The local adjustments: each of the three bundle classes in the adjustment
// group changes the photo only where its mask reveals it (an empty mask, or
// none, covers nothing; a painted half changes that half exactly as full
// coverage would; density lies half way), on 8 and 16 bits; painting with a
// colour is opaque; the settings and the mask survive an archive; a reset
// hides the adjustment again; the brush starts from an empty mask and its
// stroke paints the adjustment in.

#include <gtest/gtest.h>

#include <QString>
#include <cmath>

#include "StackTestSupport.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/effects/VXEffectsLinear.h"
#include "vx/effects/VXEffectsRender.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackBundlesLocal.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/moduleframework/KMFUndoStack.h"

using namespace stacktest;

namespace {

PCStackCtrlr* localStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> rendered(VXCoreStackCtrlr* ctrlr, float scale = 1.0f) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(ctrlr->createImage(VXCoreStackCreateImageParams(scale, "test"), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

uint16_t localPhotoLike(int32_t x, int32_t y, int32_t p) {
    const double v =
        0.45 + 0.35 * std::sin(x * 0.23 + p) * std::cos(y * 0.19) + ((x / 6 + y / 6) % 2 ? 0.05 : -0.05);
    return uint16_t(std::clamp(v, 0.0, 1.0) * 60000.0);
}

// The mask's painted bitmap over the w x h photo, `paint(x)` per column.
void paintMask(VXCoreStackBundle* bundle, int32_t w, int32_t h, uint8_t (*paint)(int32_t x, int32_t w),
               int32_t density = 100) {
    CFRef<CFMutableDictionaryRef> info(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    auto setInt = [](CFMutableDictionaryRef d, const char* key, int32_t v) {
        CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
        CFDictionarySetValue(d, k.get(), n.get());
    };
    std::vector<uint8_t> bytes(size_t(w) * size_t(h));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            bytes[size_t(y) * size_t(w) + size_t(x)] = paint(x, w);
    CFRef<CFMutableDictionaryRef> bitmap(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
    setInt(bitmap.get(), "Width", w);
    setInt(bitmap.get(), "Height", h);
    CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes.data(), CFIndex(bytes.size())));
    CFDictionarySetValue(bitmap.get(), CFSTR("Data"), data.get());
    CFDictionarySetValue(info.get(), CFSTR("MaskBitmap"), bitmap.get());
    setInt(info.get(), "MaskDensity", density);
    VXCoreStackMaskGroup* group = nullptr;
    ASSERT_EQ(bundle->stackCtrlr()->makeMask(bundle, group), kVXNoErr);
    ASSERT_EQ(group->loadInfo(info.get()), kVXNoErr);
    bundle->invalidate(2, 2);
}

uint8_t coverAll(int32_t, int32_t) {
    return 255;
}
uint8_t coverLeft(int32_t x, int32_t w) {
    return x < w / 2 ? 255 : 0;
}

struct LocalCase {
    const char* classID;
    const char* item; // the stack item holding the exposure
    const char* exposure;
};
const LocalCase kCases[] = {
    {PCModel::kBundleAdjustmentNew, "VXCoreFilterAdjustmentNew", "AdjustmentRawExposure"},
    {PCModel::kBundleAdjustmentRaw, "VXCoreFilterAdjustmentRaw", "AdjustmentRawExposure"},
    {PCModel::kBundleAdjustment, "VXCoreFilterToneEnhancer", "ToneEnhancerExposure"},
};

VXCoreStackBundleLocalAdjustment* addLocal(PCStackCtrlr* stack, const char* classID) {
    VXCoreStackBundle* made = nullptr;
    EXPECT_EQ(stack->insertBundle(PCStackCtrlr::groupClassForBundle(classID), classID, -1, &made), kVXNoErr);
    EXPECT_TRUE(made && made->group() &&
                made->group()->classID() == QLatin1String(PCModel::kGroupAdjustment));
    return dynamic_cast<VXCoreStackBundleLocalAdjustment*>(made);
}

VXImageRef localPhoto(int32_t w, int32_t h, int32_t depth) {
    VXImageRef image = makeImage(w, h, 3, 0, localPhotoLike);
    if (depth == 8) {
        VXImageRef eight = nullptr;
        EXPECT_EQ(VXImageConvertToDepth(image, 8, &eight), kVXNoErr);
        VXImageRelease(image);
        image = eight;
    }
    return image;
}

} // namespace

TEST(LocalAdjustment, ActsOnlyWhereItsMaskRevealsIt) {
    for (const LocalCase& c : kCases)
        for (int32_t depth : {16, 8}) {
            SCOPED_TRACE(std::string(c.classID) + " " + std::to_string(depth));
            VXImageOwner image(localPhoto(48, 32, depth));
            PCStackCtrlrOwner stack(localStack(image.get()));
            const std::vector<uint16_t> plain = rendered(stack.get());
            VXCoreStackBundleLocalAdjustment* local = addLocal(stack.get(), c.classID);
            ASSERT_TRUE(local);
            VXCoreStackItem* item = local->stackItemWithClassID(QString::fromLatin1(c.item));
            ASSERT_TRUE(item);
            EXPECT_TRUE(item->setParamFloat(c.exposure, 1.0f));
            // No mask yet, then a mask without any source: nothing changes.
            EXPECT_EQ(rendered(stack.get()), plain);
            VXCoreStackMaskGroup* group = nullptr;
            ASSERT_EQ(stack.get()->makeMask(local, group), kVXNoErr);
            EXPECT_EQ(rendered(stack.get()), plain);

            paintMask(local, 48, 32, coverAll);
            const std::vector<uint16_t> covered = rendered(stack.get());
            ASSERT_EQ(covered.size(), plain.size());
            double lighter = 0;
            for (size_t i = 0; i < plain.size(); ++i)
                lighter += double(covered[i]) - double(plain[i]);
            EXPECT_GT(lighter / double(plain.size()), 3000.0);

            paintMask(local, 48, 32, coverLeft);
            const std::vector<uint16_t> half = rendered(stack.get());
            for (size_t i = 0; i < plain.size(); ++i) {
                const int32_t x = int32_t(i / 3) % 48;
                ASSERT_EQ(half[i], x < 24 ? covered[i] : plain[i]) << i;
            }
            paintMask(local, 48, 32, coverAll, 50);
            const std::vector<uint16_t> halfWay = rendered(stack.get());
            const double level = depth == 8 ? 257 : 1;
            for (size_t i = 0; i < plain.size(); ++i)
                ASSERT_NEAR(halfWay[i], (double(plain[i]) + covered[i]) / 2, level) << i;
            // Inverting an empty mask reveals everything.
            ASSERT_EQ(stack.get()->resetMask(local), kVXNoErr);
            local->invalidate(2, 2);
            EXPECT_EQ(rendered(stack.get()), plain);
            ASSERT_EQ(stack.get()->invertMask(local), kVXNoErr);
            EXPECT_EQ(rendered(stack.get()), covered);
        }
}

// A solid paint colour covers the revealed part with that colour, opaque
// whatever alpha was asked for; replace colour keeps the amounts' light.
TEST(LocalAdjustment, PaintsWithAnOpaqueColour) {
    for (const LocalCase& c : kCases) {
        SCOPED_TRACE(c.classID);
        VXImageOwner image(localPhoto(24, 16, 16));
        PCStackCtrlrOwner stack(localStack(image.get()));
        const std::vector<uint16_t> plain = rendered(stack.get());
        VXCoreStackBundleLocalAdjustment* local = addLocal(stack.get(), c.classID);
        ASSERT_TRUE(local);
        local->setPaintColor(VXColor{0.2f, 0.8f, 0.3f, 0.25f});
        EXPECT_EQ(local->paintColor(), (VXColor{0.2f, 0.8f, 0.3f, 1.0f}));
        EXPECT_FALSE(local->paintsWithColor());
        VXCoreStackItem* paint = local->paintStackItem();
        ASSERT_TRUE(paint);
        const QString prefix = paint->classID() == QLatin1String("VXCoreFilterColorEnhancer")
                                   ? QStringLiteral("ColorEnhancer")
                                   : QStringLiteral("AdjustmentRaw");
        paint->setParamBool((prefix + "PaintOpacity").toLatin1().constData(), true);
        EXPECT_TRUE(local->paintsWithColor());
        EXPECT_EQ(rendered(stack.get()), plain); // still nothing revealed
        paintMask(local, 24, 16, coverLeft);
        const std::vector<uint16_t> solid = rendered(stack.get());
        // The painted half is one colour, green the strongest; the other
        // half is untouched.
        for (size_t i = 0; i < plain.size(); i += 3) {
            const int32_t x = int32_t(i / 3) % 24;
            if (x < 12) {
                ASSERT_EQ(solid[i], solid[0]) << i;
                ASSERT_EQ(solid[i + 1], solid[1]) << i;
                ASSERT_EQ(solid[i + 2], solid[2]) << i;
            } else {
                ASSERT_EQ(solid[i], plain[i]) << i;
            }
        }
        EXPECT_GT(solid[1], solid[0]);
        EXPECT_GT(solid[1], solid[2]);
        // Replace colour: the painted pixels follow the photo's light.
        paint->setParamInt((prefix + "PaintMode").toLatin1().constData(), 1);
        EXPECT_EQ(local->paintMode(), 1);
        const std::vector<uint16_t> replaced = rendered(stack.get());
        EXPECT_NE(replaced, solid);
        EXPECT_NE(replaced[0], replaced[3 * 5]);
    }
}

// Settings, paint colour and mask survive an archive; a class this build
// knows renders (output renders do not refuse it); reset drops the mask
// and the adjustment covers nothing again; the brush's first stroke starts
// from an empty bitmap.
TEST(LocalAdjustment, SurvivesAnArchiveAndResetHidesIt) {
    for (const LocalCase& c : kCases) {
        SCOPED_TRACE(c.classID);
        VXImageOwner image(localPhoto(20, 12, 16));
        PCStackCtrlrOwner stack(localStack(image.get()));
        const std::vector<uint16_t> plain = rendered(stack.get());
        VXCoreStackBundleLocalAdjustment* local = addLocal(stack.get(), c.classID);
        ASSERT_TRUE(local);
        VXCoreStackMaskBitmap start;
        ASSERT_EQ(VXCoreStackReadMaskBitmap(stack.get(), local, &start), kVXNoErr);
        ASSERT_EQ(start.data.size(), size_t(20 * 12));
        EXPECT_EQ(std::count(start.data.begin(), start.data.end(), 0), 20 * 12);
        local->stackItemWithClassID(QString::fromLatin1(c.item))->setParamFloat(c.exposure, -0.75f);
        local->setPaintColor(VXColor{0.5f, 0.25f, 1.0f, 1.0f});
        paintMask(local, 20, 12, coverLeft);
        const std::vector<uint16_t> edited = rendered(stack.get());
        ASSERT_NE(edited, plain);

        CFDataRef data = nullptr;
        ASSERT_EQ(stack.get()->createArchive(nullptr, data), kVXNoErr);
        CFRef<CFDataRef> held(data);
        PCStackCtrlrOwner loaded(localStack(image.get()));
        ASSERT_EQ(loaded.get()->loadArchive(data), kVXNoErr);
        EXPECT_FALSE(loaded.get()->hasUnknownNodes());
        EXPECT_EQ(loaded.get()->checkOutputRenderable(), kVXNoErr);
        auto* back = dynamic_cast<VXCoreStackBundleLocalAdjustment*>(loaded.get()->findBundle(c.classID));
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->operator==(*static_cast<VXCoreStackBundle*>(local)));
        EXPECT_EQ(back->paintColor(), (VXColor{0.5f, 0.25f, 1.0f, 1.0f}));
        ASSERT_TRUE(back->maskGroup());
        EXPECT_TRUE(back->maskGroup()->hidesWhenEmpty());
        EXPECT_EQ(rendered(loaded.get()), edited);

        ASSERT_EQ(back->reset(), kVXNoErr);
        EXPECT_FALSE(back->maskGroup());
        back->stackItemWithClassID(QString::fromLatin1(c.item))->setParamFloat(c.exposure, 2.0f);
        EXPECT_EQ(rendered(loaded.get()), plain);
    }
}

// An effect bundle's empty mask still covers everything (the local rule is
// the local adjustments' own).
TEST(LocalAdjustment, OtherBundlesEmptyMasksStillCoverEverything) {
    VXImageOwner image(localPhoto(16, 8, 16));
    PCStackCtrlrOwner stack(localStack(image.get()));
    const std::vector<uint16_t> plain = rendered(stack.get());
    VXCoreStackBundle* tone = nullptr;
    ASSERT_EQ(stack.get()->insertBundle(PCModel::kGroupEffects, PCModel::kBundleToneEnhancer, -1, &tone),
              kVXNoErr);
    tone->stackItemAtIndex(0)->setParamFloat("ToneEnhancerExposure", 1.0f);
    const std::vector<uint16_t> whole = rendered(stack.get());
    ASSERT_NE(whole, plain);
    VXCoreStackMaskGroup* group = nullptr;
    ASSERT_EQ(stack.get()->makeMask(tone, group), kVXNoErr);
    EXPECT_FALSE(group->hidesWhenEmpty());
    EXPECT_EQ(rendered(stack.get()), whole);
}

// The preview at half size looks like the full size reduced, and the
// render does not depend on the tiles or threads.
TEST(LocalAdjustment, PreviewAndTilesAgreeWithTheFullSize) {
    VXImageOwner image(localPhoto(96, 64, 16));
    PCStackCtrlrOwner stack(localStack(image.get()));
    auto* local =
        dynamic_cast<VXCoreStackBundleAdjustmentNew*>(addLocal(stack.get(), PCModel::kBundleAdjustmentNew));
    ASSERT_TRUE(local);
    local->setAmount("AdjustmentRawExposure", 0.6f);
    local->setAmount("AdjustmentRawStructure", 0.5f);
    local->setAmount("AdjustmentRawShadows", 0.4f);
    local->setAmount("AdjustmentRawTemp", 0.3f);
    EXPECT_FLOAT_EQ(local->amount("AdjustmentRawTemp"), 0.3f);
    local->setAmount("AdjustmentRawVibrance", 7.0f); // kept inside its range
    EXPECT_FLOAT_EQ(local->amount("AdjustmentRawVibrance"), 1.0f);
    paintMask(local, 96, 64, coverLeft);
    const VXEffectsRenderOptions saved = VXEffectsGetDefaultRenderOptions();
    VXEffectsSetDefaultRenderOptions(VXEffectsRenderOptions{0, 100000, 1});
    local->invalidate(2, 2);
    const std::vector<uint16_t> reference = rendered(stack.get());
    for (const VXEffectsRenderOptions& o :
         {VXEffectsRenderOptions{32, 16, 0}, VXEffectsRenderOptions{7, 5, 3}}) {
        VXEffectsSetDefaultRenderOptions(o);
        local->invalidate(2, 2);
        EXPECT_EQ(rendered(stack.get()), reference) << o.tileWidth << "x" << o.tileHeight;
    }
    VXEffectsSetDefaultRenderOptions(saved);
    local->invalidate(2, 2);
    const std::vector<uint16_t> preview = rendered(stack.get(), 0.5f);
    ASSERT_EQ(preview.size(), size_t(48 * 32 * 3));
    // The full size reduced by 2 x 2 means, against the preview.
    double err = 0;
    for (int32_t y = 0; y < 32; ++y)
        for (int32_t x = 0; x < 48; ++x)
            for (int32_t p = 0; p < 3; ++p) {
                double sum = 0;
                for (int32_t dy = 0; dy < 2; ++dy)
                    for (int32_t dx = 0; dx < 2; ++dx)
                        sum += reference[(size_t(2 * y + dy) * 96 + size_t(2 * x + dx)) * 3 + size_t(p)];
                const double d = sum / 4 - preview[(size_t(y) * 48 + size_t(x)) * 3 + size_t(p)];
                err += d * d;
            }
    const double mse = err / (48.0 * 32 * 3);
    const double psnr = 10 * std::log10(65535.0 * 65535.0 / std::max(mse, 1e-9));
    EXPECT_GE(psnr, 35.0);
}

// A brush stroke paints a local adjustment in where its dabs fall: the
// flushed stroke tells the stack's listeners (the module renders the view
// again), the dabs' area changes, the far corner does not, and the stroke's
// undo hides the adjustment again.
TEST(LocalAdjustment, ABrushStrokePaintsItInAndTellsTheListeners) {
    VXImageOwner image(localPhoto(64, 40, 16));
    PCStackCtrlrOwner stack(localStack(image.get()));
    const std::vector<uint16_t> plain = rendered(stack.get());
    auto* local =
        dynamic_cast<VXCoreStackBundleAdjustmentNew*>(addLocal(stack.get(), PCModel::kBundleAdjustmentNew));
    ASSERT_TRUE(local);
    local->setAmount("AdjustmentRawExposure", 1.0f);
    int messages = 0;
    stack.get()->addListener([&messages](const VXCoreStackChangeMsg&) { ++messages; });
    VXCoreStackMaskStroke stroke;
    ASSERT_EQ(stroke.begin(stack.get(), local, kVXBrushKindPaint, kVXBrushModeIn, 0), kVXNoErr);
    for (double y = 4; y <= 20; y += 2)
        ASSERT_EQ(stroke.addDab(VXEffectsBrushDab{10, y, 6, 0.2, 1}), kVXNoErr);
    ASSERT_EQ(stroke.flush(), kVXNoErr);
    EXPECT_GT(messages, 0);
    const std::vector<uint16_t> painted = rendered(stack.get());
    auto at = [](const std::vector<uint16_t>& px, int32_t x, int32_t y) {
        return px[(size_t(y) * 64 + x) * 3];
    };
    EXPECT_GT(at(painted, 10, 12), at(plain, 10, 12) + 3000);
    EXPECT_EQ(at(painted, 60, 36), at(plain, 60, 36));
    KMFUndoStack undo;
    VXCoreStackCmd* step = nullptr;
    ASSERT_EQ(stroke.end(&step), kVXNoErr);
    ASSERT_TRUE(step);
    undo.push(step);
    undo.undo();
    EXPECT_EQ(rendered(stack.get()), plain);
}

// A copied mask group keeps the mask as it was when copied: painting,
// loading, edge and hiding changes to the original leave the copy alone and
// the other way round, and putting the copy back on the bundle renders the
// adjustment as it was then (what undo of a mask change relies on).
TEST(LocalAdjustment, ACopiedMaskGroupIsIndependentOfTheOriginal) {
    VXImageOwner image(localPhoto(64, 40, 16));
    PCStackCtrlrOwner stack(localStack(image.get()));
    auto* local =
        dynamic_cast<VXCoreStackBundleAdjustmentNew*>(addLocal(stack.get(), PCModel::kBundleAdjustmentNew));
    ASSERT_TRUE(local);
    local->setAmount("AdjustmentRawExposure", 1.0f);
    paintMask(local, 64, 40, coverLeft);
    const std::vector<uint16_t> half = rendered(stack.get());
    VXCoreStackMaskGroup* original = local->maskGroup();
    ASSERT_TRUE(original);
    original->setDisplayName(QStringLiteral("Mask"));
    original->setEnabled(false);

    EXPECT_NE(original->createCopy(nullptr), kVXNoErr);
    VXCoreStackMaskGroup* made = nullptr;
    ASSERT_EQ(original->createCopy(&made), kVXNoErr);
    ASSERT_TRUE(made && made != original);
    VXCoreStackNodeOwner copyOwner(made);
    VXCoreStackMaskGroup* copy = made;
    EXPECT_TRUE(*copy == *original);
    EXPECT_NE(copy->info(), original->info());
    EXPECT_EQ(copy->uniqueID(), original->uniqueID());
    EXPECT_EQ(copy->displayName(), QStringLiteral("Mask"));
    EXPECT_FALSE(copy->enabled());
    EXPECT_EQ(copy->flags(), original->flags());
    EXPECT_TRUE(copy->hidesWhenEmpty());
    const auto copied = copy->maskSettings();
    EXPECT_EQ(copied->bitmap.size(), size_t(64 * 40));
    EXPECT_EQ(copied->bitmapWidth, 64);
    original->setEnabled(true);

    // The original changes by a brush stroke, a load, its edge and its
    // hiding; the copy keeps its settings, its bytes and its flags.
    VXCoreStackMaskStroke stroke;
    ASSERT_EQ(stroke.begin(stack.get(), local, kVXBrushKindPaint, kVXBrushModeIn, 0), kVXNoErr);
    for (double y = 4; y <= 36; y += 2)
        ASSERT_EQ(stroke.addDab(VXEffectsBrushDab{50, y, 8, 0.2, 1}), kVXNoErr);
    KMFUndoStack undo;
    VXCoreStackCmd* step = nullptr;
    ASSERT_EQ(stroke.end(&step), kVXNoErr);
    ASSERT_TRUE(step);
    undo.push(step);
    ASSERT_EQ(original->setEdge(40, 150), kVXNoErr);
    EXPECT_FALSE(*copy == *original);
    EXPECT_NE(rendered(stack.get()), half);
    EXPECT_EQ(copy->edgeShift(), 0);
    EXPECT_EQ(copy->edgeFade(), 100);
    EXPECT_FALSE(copy->enabled());
    const auto kept = copy->maskSettings();
    ASSERT_EQ(kept->bitmap.size(), size_t(64 * 40));
    for (int32_t y = 0; y < 40; ++y)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(kept->bitmap[size_t(y) * 64 + size_t(x)], x < 32 ? 255 : 0) << x << "," << y;
    original->setHidesWhenEmpty(false);
    EXPECT_TRUE(copy->hidesWhenEmpty());

    // The copy changes; the original does not.
    CFMutableDictionaryRef before = nullptr;
    ASSERT_EQ(original->createInfo(&before), kVXNoErr);
    CFRef<CFMutableDictionaryRef> beforeOwner(before);
    ASSERT_EQ(copy->setEdge(-30, 20), kVXNoErr);
    EXPECT_TRUE(CFEqual(original->info(), before));
    EXPECT_EQ(original->edgeShift(), 40);

    // Back on the bundle, the copy renders the adjustment as it was.
    ASSERT_EQ(copy->setEdge(0, 100), kVXNoErr);
    copy->setEnabled(true);
    local->setMaskGroup(copy);
    EXPECT_EQ(rendered(stack.get()), half);
    EXPECT_EQ(local->maskGroup(), copy);
}

// What the view shows after a stroke is what a fresh render of the same
// settings gives: the renders made while the stroke was painted (one after
// each flush, as the view asks) leave nothing stale behind, wherever the
// stroke crosses the render's tiles, for every kind of brush and for an
// eraser stroke after a paint stroke.
TEST(LocalAdjustment, TheRenderAfterAStrokeIsAFreshRenderOfTheSameMask) {
    constexpr int32_t w = 300, h = 200;
    constexpr float viewScale = 0.75f;
    struct Stroke {
        int32_t kind;
        uint32_t mode;
        double amount;
    };
    struct Case {
        const char* what;
        std::vector<Stroke> strokes;
    };
    const Case cases[] = {
        {"paint", {{kVXBrushKindPaint, kVXBrushModeIn, 0}}},
        {"paint then erase",
         {{kVXBrushKindPaint, kVXBrushModeIn, 0}, {kVXBrushKindPaint, kVXBrushModeOut, 0}}},
        {"paint then blur", {{kVXBrushKindPaint, kVXBrushModeIn, 0}, {kVXBrushKindBlur, kVXBrushModeOut, 4}}},
        {"paint then chisel",
         {{kVXBrushKindPaint, kVXBrushModeIn, 0}, {kVXBrushKindChisel, kVXBrushModeOut, 3}}},
    };
    const VXEffectsRenderOptions saved = VXEffectsGetDefaultRenderOptions();
    // Tiles smaller than the photo, so the strokes cross their borders.
    VXEffectsSetDefaultRenderOptions(VXEffectsRenderOptions{96, 64, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        VXImageOwner image(localPhoto(w, h, 8));
        PCStackCtrlrOwner stack(localStack(image.get()));
        auto* local = dynamic_cast<VXCoreStackBundleAdjustmentNew*>(
            addLocal(stack.get(), PCModel::kBundleAdjustmentNew));
        ASSERT_TRUE(local);
        local->setAmount("AdjustmentRawExposure", -0.5f);
        rendered(stack.get(), viewScale);
        KMFUndoStack undo;
        int32_t n = 0;
        for (const Stroke& s : c.strokes) {
            VXCoreStackMaskStroke stroke;
            ASSERT_EQ(stroke.begin(stack.get(), local, s.kind, s.mode, s.amount), kVXNoErr);
            // Across the photo, a little lower each time: over tile rows and columns.
            for (double x = 20; x <= w - 20; x += 6) {
                const double y = 60 + 0.2 * x + 10 * n;
                ASSERT_EQ(stroke.addDab(VXEffectsBrushDab{x, y, 28, 0.5, 1}), kVXNoErr);
                if (int32_t(x) % 24 == 20) {
                    ASSERT_EQ(stroke.flush(), kVXNoErr);
                    rendered(stack.get(), viewScale);
                }
            }
            VXCoreStackCmd* step = nullptr;
            ASSERT_EQ(stroke.end(&step), kVXNoErr);
            ASSERT_TRUE(step);
            undo.push(step);
            ++n;
        }
        const std::vector<uint16_t> shown = rendered(stack.get(), viewScale);

        // The same settings and mask on a stack that never rendered.
        PCStackCtrlrOwner fresh(localStack(image.get()));
        auto* again = dynamic_cast<VXCoreStackBundleAdjustmentNew*>(
            addLocal(fresh.get(), PCModel::kBundleAdjustmentNew));
        ASSERT_TRUE(again);
        again->setAmount("AdjustmentRawExposure", -0.5f);
        VXCoreStackMaskBitmap mask;
        ASSERT_EQ(VXCoreStackReadMaskBitmap(stack.get(), local, &mask), kVXNoErr);
        ASSERT_EQ(VXCoreStackWriteMaskBitmap(fresh.get(), again, mask), kVXNoErr);
        const std::vector<uint16_t> reference = rendered(fresh.get(), viewScale);
        ASSERT_EQ(shown.size(), reference.size());
        const int32_t rw = int32_t(std::lround(w * viewScale));
        int32_t differ = 0;
        for (size_t i = 0; i < shown.size(); ++i)
            if (shown[i] != reference[i] && differ++ < 3)
                ADD_FAILURE() << "stale at " << (i / 3) % size_t(rw) << "," << (i / 3) / size_t(rw);
        EXPECT_EQ(differ, 0);
    }
    VXEffectsSetDefaultRenderOptions(saved);
}
