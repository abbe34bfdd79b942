// Heal strokes as edit settings: a stroke over a dark dot on a grained
// photo heals it in the stack's render (at 100 % and reduced), survives an
// archive (a restart) with its source still movable, undoes to the photo's
// own pixels, and a stroke read from a file with numbers out of range is
// refused. The retouch operation finds a new stroke's source; the mask
// operation reads a mask group anew.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <QCoreApplication>
#include <QImage>
#include <QPainter>

#include "StackTestSupport.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/framework/VXCoreStackConfig.h"
#include "vx/framework/VXCoreImageBuilder.h"
#include "vx/framework/VXCoreStackHealing.h"

using namespace stacktest;

namespace healstack {

constexpr int32_t kHealW = 160, kHealH = 120, kHealDotX = 80, kHealDotY = 60;

uint16_t grain(int32_t x, int32_t y, int32_t p) {
    if ((x - kHealDotX) * (x - kHealDotX) + (y - kHealDotY) * (y - kHealDotY) <= 16) return 4000;
    const uint32_t h = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u ^ uint32_t(p) * 83492791u;
    return uint16_t(30000 + int32_t(h % 4001u) - 2000);
}

struct HealStack {
    VXImageOwner image{makeImage(kHealW, kHealH, 3, 0, healstack::grain)};
    PCStackCtrlrOwner stack{new PCStackCtrlr()};
    VXCoreStackImageParams params;
    HealStack() {
        params.setBaseImage(image.get());
        EXPECT_EQ(stack.get()->loadImage(&params), kVXNoErr);
        EXPECT_EQ(stack.get()->configure(), kVXNoErr);
    }
    // A stroke of two dabs over the dot, its source found by the retouch
    // operation; in the group at index 0.
    VXCoreStackBundleHealingStroke* addStroke(int32_t mode = 0) {
        VXCoreStackGroup* group = nullptr;
        EXPECT_EQ(stack.get()->makeHealingBrushGroup(&group), kVXNoErr);
        VXCoreStackBundle* made = nullptr;
        EXPECT_EQ(
            VXCoreStackCtrlr::createBundleInstance(
                stack.get()->bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleHealingStroke)),
                made),
            kVXNoErr);
        VXCoreStackBundleOwner owner(made);
        auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
        EXPECT_NE(bundle, nullptr);
        if (!bundle) return nullptr;
        bundle->setStrokeFilter({{kHealDotX - 2.0, double(kHealDotY), 8, 0.3, 1},
                                 {kHealDotX + 2.0, double(kHealDotY), 8, 0.3, 1}},
                                QSize(kHealW, kHealH));
        bundle->setHealMode(mode);
        VXImageOwner pixels;
        EXPECT_EQ(stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
        auto* op = new PCStackConfigOpRetouch();
        op->initSingle(bundle, stack.get()->modelID(), pixels.get());
        op->setSearchRadius(40);
        VXCoreStackConfig config;
        EXPECT_EQ(config.addOp(op), kVXNoErr);
        EXPECT_EQ(config.apply(), kVXNoErr);
        EXPECT_TRUE(op->foundSource());
        EXPECT_NE(op->result(), nullptr);
        op->Release();
        EXPECT_EQ(group->insertNodeAtIndex(bundle, 0), kVXNoErr);
        return bundle;
    }
    // A new stack on the same image from this one's archive (the caller
    // owns it); null when the archive could not be made or read.
    PCStackCtrlr* reloaded() {
        CFDataRef bytes = nullptr;
        EXPECT_EQ(stack.get()->createArchive(nullptr, bytes), kVXNoErr);
        if (!bytes) return nullptr;
        CFRef<CFDataRef> archive(bytes);
        auto* copy = new PCStackCtrlr();
        copy->loadImage(&params);
        copy->configure();
        if (copy->loadArchive(archive.get()) != kVXNoErr) {
            copy->Release();
            return nullptr;
        }
        return copy;
    }
};

std::vector<uint16_t> renderAt(VXCoreStackCtrlr* stack, float mag) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(stack->createImage(VXCoreStackCreateImageParams(mag, "test"), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>();
}

// Plane 0's mean within radius r of (cx, cy) of a rendered w-wide image.
double meanOf(const std::vector<uint16_t>& px, int32_t w, double cx, double cy, double r) {
    double sum = 0;
    int n = 0;
    for (int32_t y = int32_t(cy - r); y <= int32_t(cy + r); ++y)
        for (int32_t x = int32_t(cx - r); x <= int32_t(cx + r); ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r) {
                sum += px[(size_t(y) * size_t(w) + size_t(x)) * 3];
                ++n;
            }
    return sum / n;
}

} // namespace healstack

using namespace healstack;

TEST(StackHealing, AStrokeHealsTheDotInEveryRenderAndUndoBringsThePhotoBack) {
    HealStack s;
    const std::vector<uint16_t> before = renderAt(s.stack.get(), 1);
    ASSERT_LT(meanOf(before, kHealW, kHealDotX, kHealDotY, 3), 10000);
    VXCoreStackBundleHealingStroke* bundle = s.addStroke();
    ASSERT_NE(bundle, nullptr);
    EXPECT_TRUE(bundle->strokeData().hasSource());
    auto* cmd = new VXCoreStackCmdBundleInsert(s.stack.get(), bundle->group(), bundle, 0);
    cmd->setApplied(true);
    cmd->redo();
    const std::vector<uint16_t> healed = renderAt(s.stack.get(), 1);
    EXPECT_NEAR(meanOf(healed, kHealW, kHealDotX, kHealDotY, 3), 30000, 1500);
    // The grain stays: not a flat fill.
    double spread = 0;
    for (int32_t x = kHealDotX - 3; x <= kHealDotX + 3; ++x)
        spread =
            std::max(spread, std::fabs(double(healed[(size_t(kHealDotY) * kHealW + size_t(x)) * 3]) - 30000));
    EXPECT_GT(spread, 200);
    // Far from the stroke nothing changed.
    EXPECT_EQ(healed[(10 * kHealW + 10) * 3], before[(10 * kHealW + 10) * 3]);
    // A preview at half the size heals the dot too.
    const std::vector<uint16_t> half = renderAt(s.stack.get(), 0.5f);
    EXPECT_GT(meanOf(half, kHealW / 2, kHealDotX / 2.0, kHealDotY / 2.0, 1.5), 25000);

    cmd->undo();
    EXPECT_EQ(renderAt(s.stack.get(), 1), before);
    cmd->redo();
    EXPECT_EQ(renderAt(s.stack.get(), 1), healed);
    delete cmd;
}

TEST(StackHealing, ASourceAtThePhotosEdgeStillHealsAtEveryScale) {
    HealStack s;
    VXCoreStackBundleHealingStroke* bundle = s.addStroke();
    ASSERT_NE(bundle, nullptr);
    // The source dragged down until its dabs touch the bottom edge.
    const VXCoreStackHealStrokeData data = bundle->strokeData();
    const double bottom = kHealH - (kHealDotY + 8.0) - 0.25;
    bundle->setSourceOffset100(data.destOffset + QPointF(0, bottom));
    for (const float mag : {1.0f, 0.5f, 0.3f}) {
        SCOPED_TRACE(mag);
        const int32_t w = int32_t(std::lround(kHealW * mag));
        const std::vector<uint16_t> px = renderAt(s.stack.get(), mag);
        EXPECT_GT(meanOf(px, w, kHealDotX * mag, kHealDotY * mag, std::max(1.0, 3.0 * mag)), 24000);
    }
}

// A stack over pixels already shown upright (as browse's previews build
// them) heals a stroke painted on the stored pixels at the same spot of
// the photo, for each orientation.
TEST(StackHealing, PixelsShownUprightAreHealedWhereTheStoredStrokeLies) {
    for (int32_t orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        VXCoreStackHealStrokeData stroke;
        // Off the middle, where every orientation shows it elsewhere.
        stroke.dabs = {{38, 30, 8, 0.3, 1}, {42, 30, 8, 0.3, 1}};
        stroke.imageSize = QSize(kHealW, kHealH);
        stroke.sourceOffset = QPointF(0, 30);
        const VXCoreStackHealStrokeData shown = stroke.shownUpright(orientation);
        // The dot where the orientation shows it: the stroke's centre.
        const double cx = (shown.dabs[0].x + shown.dabs[1].x) / 2,
                     cy = (shown.dabs[0].y + shown.dabs[1].y) / 2;
        const int32_t w = shown.imageSize.width(), h = shown.imageSize.height();
        VXImageOwner upright(makeImage(w, h, 3, 0, [&](int32_t x, int32_t y, int32_t p) {
            if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= 16)
                return uint16_t(4000);
            return healstack::grain(x + 1000, y + 1000, p);
        }));
        PCStackCtrlrOwner stack(new PCStackCtrlr());
        VXCoreStackImageParams params;
        params.setBaseImage(upright.get());
        ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
        ASSERT_EQ(stack.get()->configure(), kVXNoErr);
        stack.get()->setOrientation(orientation);
        VXCoreStackGroup* group = nullptr;
        ASSERT_EQ(stack.get()->makeHealingBrushGroup(&group), kVXNoErr);
        VXCoreStackBundle* made = nullptr;
        ASSERT_EQ(
            VXCoreStackCtrlr::createBundleInstance(
                stack.get()->bundleInfoWithClassID(group, QString::fromLatin1(PCModel::kBundleHealingStroke)),
                made),
            kVXNoErr);
        VXCoreStackBundleOwner owner(made);
        auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
        ASSERT_NE(bundle, nullptr);
        ASSERT_TRUE(bundle->setStrokeData(stroke));
        ASSERT_EQ(group->insertNodeAtIndex(bundle, 0), kVXNoErr);
        const std::vector<uint16_t> px = renderAt(stack.get(), 1);
        EXPECT_NEAR(meanOf(px, w, cx, cy, 3), 30000, 2000);
    }
}

TEST(StackHealing, StrokesSurviveAnArchiveAndTheirSourceStillMoves) {
    HealStack s;
    VXCoreStackBundleHealingStroke* bundle = s.addStroke(1);
    ASSERT_NE(bundle, nullptr);
    bundle->setOpacity(0.8f);
    bundle->setFeather(0.4);
    const VXCoreStackHealStrokeData data = bundle->strokeData();
    const std::vector<uint16_t> healed = renderAt(s.stack.get(), 1);

    PCStackCtrlrOwner loaded(s.reloaded());
    ASSERT_NE(loaded.get(), nullptr);
    VXCoreStackGroup* group = loaded.get()->healingBrushGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->bundleCount(), 1);
    auto* read = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(0));
    ASSERT_NE(read, nullptr);
    EXPECT_TRUE(read->strokeData() == data);
    EXPECT_EQ(read->healMode(), 1);
    EXPECT_EQ(renderAt(loaded.get(), 1), healed);

    // The source moves after the restart: one change, undone to the same
    // pixels.
    auto* cmd = new VXCoreStackCmdBundleChange(loaded.get(), group, read);
    cmd->loadOrigInfoFromBundle();
    read->setSourceOffset100(data.sourceOffset + QPointF(0, data.sourceOffset.y() > 0 ? -30 : 30));
    cmd->loadInfoFromBundle();
    cmd->setApplied(true);
    cmd->redo();
    EXPECT_NE(renderAt(loaded.get(), 1), healed);
    cmd->undo();
    EXPECT_EQ(renderAt(loaded.get(), 1), healed);
    delete cmd;
}

namespace healstack {

std::vector<uint16_t> renderNamed(VXCoreStackCtrlr* stack, const char* renderID) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(stack->createImage(VXCoreStackCreateImageParams(1, renderID), &out), kVXNoErr);
    VXCoreImageOwner owner(out);
    return out ? samples(out->vxImage()) : std::vector<uint16_t>();
}

// Runs posted calls until `done` holds (bounded, so a heal that never ends
// fails the test instead of hanging it).
template <class Done> bool runEventsUntil(Done done) {
    for (int i = 0; i < 600000 && !done(); ++i) {
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    QCoreApplication::processEvents();
    return done();
}

} // namespace healstack

// The view's renders never wait for a heal: the first render after a
// change starts from the pixels before it while the stack's worker heals;
// once done the view is told and renders what a waiting render gives, byte
// for byte. Changes made during a heal are healed after it (the newest
// only), and a stack released during a heal drops its news.
TEST(StackHealing, TheViewsHealRunsOnTheWorkerAndEndsWithTheBytesOfAWaitingRender) {
    // The application outlives this test and keeps reading its arguments
    // (a later test's image writer asks for the program's path).
    static int argc = 1;
    static char arg0[] = "vx_editstack_stack_tests";
    static char* argv[] = {arg0, nullptr};
    if (!QCoreApplication::instance()) new QCoreApplication(argc, argv);
    HealStack s;
    const std::vector<uint16_t> before = renderNamed(s.stack.get(), "view");
    QObject context;
    int told = 0;
    s.stack.get()->setBackgroundHeals(QStringLiteral("view"), &context, [&] { ++told; });
    VXCoreStackBundleHealingStroke* bundle = s.addStroke();
    ASSERT_NE(bundle, nullptr);
    EXPECT_EQ(renderNamed(s.stack.get(), "view"), before);
    ASSERT_TRUE(runEventsUntil([&] { return told > 0 && !s.stack.get()->healsPending(); }));
    EXPECT_NE(s.stack.get()->lastHealThread(), std::thread::id());
    EXPECT_NE(s.stack.get()->lastHealThread(), std::this_thread::get_id());
    const std::vector<uint16_t> healed = renderNamed(s.stack.get(), "view");
    EXPECT_NE(healed, before);
    PCStackCtrlrOwner waiting(s.reloaded());
    ASSERT_NE(waiting.get(), nullptr);
    EXPECT_EQ(renderNamed(waiting.get(), "export"), healed);

    // Two moves of the source in a row: the last one is healed (the first
    // may be skipped).
    told = 0;
    const QPointF source = bundle->strokeData().sourceOffset;
    bundle->setSourceOffset100(source + QPointF(0, source.y() > 0 ? -20 : 20));
    s.stack.get()->updateHealMaps();
    bundle->setSourceOffset100(source + QPointF(source.x() > 0 ? -20 : 20, 0));
    renderNamed(s.stack.get(), "view");
    ASSERT_TRUE(runEventsUntil([&] { return told > 0 && !s.stack.get()->healsPending(); }));
    waiting.reset(s.reloaded());
    ASSERT_NE(waiting.get(), nullptr);
    const std::vector<uint16_t> moved = renderNamed(waiting.get(), "export");
    EXPECT_NE(moved, healed);
    EXPECT_EQ(renderNamed(s.stack.get(), "view"), moved);
    // Other renders wait and agree.
    EXPECT_EQ(renderNamed(s.stack.get(), "export"), moved);

    // Released while it heals: nothing told afterwards, nothing left running.
    told = 0;
    {
        HealStack gone;
        gone.stack.get()->setBackgroundHeals(QStringLiteral("view"), &context, [&] { ++told; });
        ASSERT_NE(gone.addStroke(), nullptr);
        renderNamed(gone.stack.get(), "view");
    }
    QCoreApplication::processEvents();
    EXPECT_EQ(told, 0);
}

TEST(StackHealing, StrokesFromAFileWithNumbersOutOfRangeAreRefused) {
    VXCoreStackHealStrokeData good;
    good.dabs = {{10, 10, 5, 0.5, 1}};
    good.imageSize = QSize(100, 80);
    good.sourceOffset = QPointF(20, 0);
    VXCoreStackHealStrokeData back;
    ASSERT_TRUE(VXCoreStackHealStrokeData::fromString(good.toString(), &back));
    EXPECT_TRUE(back == good);
    const struct {
        const char* name;
        QString text;
    } bad[] = {
        {"not json", QStringLiteral("{")},
        {"negative radius", good.toString().replace("[10,10,5,", "[10,10,-5,")},
        {"opacity above 1", good.toString().replace(",0.5,1]", ",0.5,3]")},
        {"no size", good.toString().replace("\"ImageSize\":[100,80]", "\"ImageSize\":[0,80]")},
        {"feather above 1", good.toString().replace("\"Feather\":0", "\"Feather\":7")},
        {"no dabs", good.toString().replace("[[10,10,5,0.5,1]]", "[]")},
        {"unknown mode", good.toString().replace("\"HealMode\":0", "\"HealMode\":4")},
        {"mode not whole", good.toString().replace("\"HealMode\":0", "\"HealMode\":2.5")},
        {"negative order", good.toString().replace("\"HealMode\":0", "\"HealMode\":0,\"Order\":-1")},
        {"order not whole", good.toString().replace("\"HealMode\":0", "\"HealMode\":0,\"Order\":1.5")},
        {"negative texture size",
         good.toString().replace("\"HealMode\":0", "\"HealMode\":0,\"TextureSize\":-3")},
    };
    for (const auto& c : bad) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.text, good.toString());
        VXCoreStackHealStrokeData out = good;
        out.healMode = 1;
        EXPECT_FALSE(VXCoreStackHealStrokeData::fromString(c.text, &out));
        EXPECT_EQ(out.healMode, 1); // untouched
    }
}

// A stroke set on its bundle is known at once as its stored text reads back
// (the text is not read again): finite numbers as they were, zeros without
// their sign, numbers that are not finite and values out of range as the
// text gives them (a refused stroke reads as no stroke), on a bundle whose
// class fixes the mode and on one whose class does not.
TEST(StackHealing, AStrokeSetOnItsBundleReadsAsItsStoredTextDoes) {
    using D = VXCoreStackHealStrokeData;
    D good;
    good.dabs = {{10.25, 1.0 / 3, 5, 0.5, 1}, {1500, 1e-7, 0.75, 0, 0.3}};
    good.imageSize = QSize(6000, 4000);
    good.healMode = D::kStamp;
    good.feather = 0.35;
    good.sourceOffset = QPointF(20, -0.1);
    good.destOffset = QPointF(1e5, 7);
    good.order = 12;
    good.textureSize = 40;
    const auto with = [&](auto change) {
        D d = good;
        change(d);
        return d;
    };
    const struct {
        const char* what;
        D stroke;
    } cases[] = {
        {"as painted", good},
        {"zeros with a sign", with([](D& d) {
             d.dabs[0].x = -0.0;
             d.sourceOffset = QPointF(-0.0, 0);
             d.feather = -0.0;
         })},
        {"feather not a number", with([](D& d) { d.feather = NAN; })},
        {"feather infinite", with([](D& d) { d.feather = INFINITY; })},
        {"a dab not a number", with([](D& d) { d.dabs[1].y = NAN; })},
        {"a dab of radius 0", with([](D& d) { d.dabs[0].radius = 0; })},
        {"a dab far out", with([](D& d) { d.dabs[0].x = 2e6; })},
        {"a dab's opacity above 1", with([](D& d) { d.dabs[1].opacity = 1.5; })},
        {"an offset infinite", with([](D& d) { d.destOffset = QPointF(INFINITY, 0); })},
        {"no order or texture size", with([](D& d) {
             d.order = -4;
             d.textureSize = -2;
         })},
        {"the last order a double holds", with([](D& d) { d.order = int64_t(1) << 53; })},
        {"an order beyond it", with([](D& d) { d.order = (int64_t(1) << 53) + 2; })},
        {"a mode out of range", with([](D& d) { d.healMode = 7; })},
        {"no size", with([](D& d) { d.imageSize = QSize(); })},
        {"a size far out", with([](D& d) { d.imageSize = QSize(2000000, 5); })},
        {"no dabs", with([](D& d) { d.dabs.clear(); })},
    };
    // Every number with its sign, as bits.
    const auto bits = [](const D& d) {
        std::vector<double> v{d.feather, d.sourceOffset.x(), d.sourceOffset.y(), d.destOffset.x(),
                              d.destOffset.y()};
        for (const VXEffectsBrushDab& a : d.dabs)
            v.insert(v.end(), {a.x, a.y, a.radius, a.feather, a.opacity});
        std::vector<uint64_t> out(v.size());
        std::memcpy(out.data(), v.data(), v.size() * sizeof(double));
        return out;
    };
    HealStack s;
    VXCoreStackGroup* healing = nullptr;
    VXCoreStackGroup* retouch = nullptr;
    ASSERT_EQ(s.stack.get()->makeHealingBrushGroup(&healing), kVXNoErr);
    ASSERT_EQ(s.stack.get()->makeRetouchGroup(&retouch), kVXNoErr);
    for (const auto& [group, classID] : {std::pair{healing, PCModel::kBundleHealingStroke},
                                         std::pair{retouch, PCModel::kBundleRetouchClone}})
        for (const auto& c : cases) {
            SCOPED_TRACE(classID);
            SCOPED_TRACE(c.what);
            VXCoreStackBundle* made = nullptr;
            ASSERT_EQ(VXCoreStackCtrlr::createBundleInstance(
                          s.stack.get()->bundleInfoWithClassID(group, QString::fromLatin1(classID)), made),
                      kVXNoErr);
            VXCoreStackBundleOwner owner(made);
            auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
            ASSERT_NE(bundle, nullptr);
            ASSERT_TRUE(bundle->setStrokeData(c.stroke));
            const D got = bundle->strokeData();
            D want; // no stroke where the text is refused
            VXCoreStackHealStrokeData::fromString(c.stroke.toString(), &want);
            if (bundle->fixedMode() >= 0) want.healMode = bundle->fixedMode();
            want.opacity = got.opacity; // the bundle's, not the text's
            EXPECT_TRUE(got == want);
            EXPECT_EQ(bits(got), bits(want));
            EXPECT_EQ(got.order, want.order);
            EXPECT_EQ(got.textureSize, want.textureSize);
        }
}

TEST(StackHealing, TheRetouchOperationRefusesWhatIsNoStrokeAndTheMaskOperationReadsTheMaskAnew) {
    HealStack s;
    VXImageOwner pixels;
    ASSERT_EQ(s.stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
    {
        auto* op = new PCStackConfigOpRetouch();
        op->initSingle(nullptr, QString(), pixels.get());
        VXCoreStackConfig config;
        config.addOp(op);
        op->Release();
        EXPECT_EQ(config.apply(), kVXErrBadArgument);
    }
    VXCoreStackBundle* made = nullptr;
    ASSERT_EQ(s.stack.get()->insertBundle(QString::fromLatin1(PCModel::kGroupEffects),
                                          QString::fromLatin1(PCModel::kBundleSharpening), -1, &made),
              kVXNoErr);
    VXCoreStackMaskGroup* mask = nullptr;
    ASSERT_EQ(s.stack.get()->makeMask(made, mask), kVXNoErr);
    ASSERT_NE(mask, nullptr);
    const uint64_t generation = mask->generation();
    auto* op = new PCStackConfigOpMask();
    op->init(s.stack.get(), mask);
    VXCoreStackConfig config;
    config.addOp(op);
    op->Release();
    EXPECT_EQ(config.apply(), kVXNoErr);
    EXPECT_GT(mask->generation(), generation);
    // A mask of no bundle of the stack.
    VXCoreStackMaskGroup* stray = new VXCoreStackMaskGroup();
    auto* lost = new PCStackConfigOpMask();
    lost->init(s.stack.get(), stray);
    stray->Release();
    VXCoreStackConfig other;
    other.addOp(lost);
    lost->Release();
    EXPECT_EQ(other.apply(), kVXErrNotFound);
}

namespace healstack {

// A stroke of one dab at (x, y) healed from `dx` pixels to the right.
VXCoreStackHealStrokeData strokeAt(double x, double y, double dx, int32_t mode = 0, double opacity = 1) {
    VXCoreStackHealStrokeData d;
    d.dabs = {{x, y, 9, 0.3, 1}, {x + 4, y + 2, 7, 0.3, 1}};
    d.imageSize = QSize(kHealW, kHealH);
    d.healMode = mode;
    d.sourceOffset = QPointF(dx, 3);
    d.opacity = opacity;
    return d;
}

} // namespace healstack

// Kept heals give what healing every stroke into a fresh copy gives, step
// after step of changes (a middle stroke's source, opacity, mode, one taken
// out, one added, the pixels themselves), with strokes that overlap so a
// later stroke reads what an earlier one wrote; and pixels handed out before
// a change keep their samples while a reader holds them.
TEST(StackHealing, KeptHealsMatchAFreshHealAfterEveryChangeAndSpareWhatReadersHold) {
    VXImageOwner image(makeImage(kHealW, kHealH, 3, 0, healstack::grain));
    VXImageOwner image8(makeImage(kHealW, kHealH, 3, 0, healstack::grain));
    VXImageOwner narrowed;
    ASSERT_EQ(VXImageConvertToDepth(image8.get(), 8, narrowed.out()), kVXNoErr);
    const std::vector<VXCoreStackHealStrokeData> three = {strokeAt(60, 50, 30), strokeAt(70, 55, -25),
                                                          strokeAt(80, 60, 20, 1, 0.7)};
    std::vector<VXCoreStackHealStrokeData> moved = three;
    moved[1].sourceOffset = QPointF(-30, -12);
    std::vector<VXCoreStackHealStrokeData> fainter = moved;
    fainter[0].opacity = 0.4;
    std::vector<VXCoreStackHealStrokeData> stamped = fainter;
    stamped[2].healMode = 0;
    const std::vector<VXCoreStackHealStrokeData> withoutMiddle = {stamped[0], stamped[2]};
    std::vector<VXCoreStackHealStrokeData> added = withoutMiddle;
    added.push_back(strokeAt(75, 58, 35));
    // An erase over the strokes before it and a clone over the erase.
    std::vector<VXCoreStackHealStrokeData> erased = added;
    erased.push_back(strokeAt(72, 56, 0, VXCoreStackHealStrokeData::kErase, 0.8));
    erased.push_back(strokeAt(66, 54, -40, VXCoreStackHealStrokeData::kClone));
    struct Step {
        const char* what;
        VXImageRef pixels;
        std::vector<VXCoreStackHealStrokeData> strokes;
    };
    const Step steps[] = {
        {"three strokes", image.get(), three},
        {"the same again", image.get(), three},
        {"middle source moved", image.get(), moved},
        {"first stroke fainter", image.get(), fainter},
        {"last stroke a heal", image.get(), stamped},
        {"middle stroke out", image.get(), withoutMiddle},
        {"a stroke added", image.get(), added},
        {"an erase and a clone", image.get(), erased},
        {"8-bit erase and clone", narrowed.get(), erased},
        {"back to three", image.get(), three},
        {"8-bit pixels", narrowed.get(), three},
        {"8-bit, middle moved", narrowed.get(), moved},
        {"none", image.get(), {}},
        {"one again", image.get(), {three[0]}},
    };
    VXCoreStackHealCache cache;
    VXImageOwner held;
    std::vector<uint16_t> heldSamples;
    int64_t lastID = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        VXImageOwner fresh;
        ASSERT_EQ(VXCoreStackHealPixels(step.pixels, step.strokes, fresh.out()), kVXNoErr);
        VXImageOwner kept;
        ASSERT_EQ(cache.healedPixels(step.pixels, step.strokes, kept.out()), kVXNoErr);
        EXPECT_EQ(samples(kept.get()), samples(fresh.get()));
        EXPECT_EQ(VXImageGetDepth(kept.get()), VXImageGetDepth(step.pixels));
        // New pixels come under a new id, or caches keyed by it go stale.
        if (std::string(step.what) != "the same again") EXPECT_NE(VXImageGetID(kept.get()), lastID);
        lastID = VXImageGetID(kept.get());
        // Every other step a reader keeps the result across the next change.
        if (held) EXPECT_EQ(samples(held.get()), heldSamples);
        if (held) {
            held = VXImageOwner();
        } else {
            heldSamples = samples(kept.get());
            held = std::move(kept);
        }
    }
    // The photo itself is never healed in place.
    EXPECT_EQ(samples(image.get()), samples(image8.get()));
}

// ---- The retouch group's strokes --------------------------------------------------------

namespace healstack {

// A stroke bundle of `classID` in the stack's group `groupID` at index 0
// (the newest), with `data`'s settings and opacity.
VXCoreStackBundleHealingStroke* addBundle(PCStackCtrlr* stack, const char* groupID, const char* classID,
                                          const VXCoreStackHealStrokeData& data) {
    VXCoreStackGroup* group = nullptr;
    EXPECT_EQ(stack->makeGroup(QString::fromLatin1(groupID), &group), kVXNoErr);
    VXCoreStackBundle* made = nullptr;
    EXPECT_EQ(VXCoreStackCtrlr::createBundleInstance(
                  stack->bundleInfoWithClassID(group, QString::fromLatin1(classID)), made),
              kVXNoErr);
    VXCoreStackBundleOwner owner(made);
    auto* bundle = dynamic_cast<VXCoreStackBundleHealingStroke*>(made);
    EXPECT_NE(bundle, nullptr);
    if (!bundle) return nullptr;
    EXPECT_TRUE(bundle->setStrokeData(data));
    bundle->setOpacity(float(data.opacity));
    EXPECT_EQ(group->insertNodeAtIndex(bundle, 0), kVXNoErr);
    return bundle;
}

// One round dab without feather: full coverage within radius - 1.
VXCoreStackHealStrokeData dabAt(double x, double y, double radius, int32_t mode, QPointF source = {},
                                double opacity = 1, int64_t order = 0) {
    VXCoreStackHealStrokeData d;
    d.dabs = {{x, y, radius, 0, 1}};
    d.imageSize = QSize(kHealW, kHealH);
    d.healMode = mode;
    d.sourceOffset = source;
    d.opacity = opacity;
    d.order = order;
    return d;
}

std::vector<uint16_t> renderPixels(PCStackCtrlr* stack) {
    VXImageOwner pixels;
    EXPECT_EQ(stack->createRenderPixels(pixels.out()), kVXNoErr);
    return pixels ? samples(pixels.get()) : std::vector<uint16_t>();
}

} // namespace healstack

// Under a stroke's full-coverage core a clone at opacity 100 copies the
// source pixels exactly and at 50 halves the way to them; an erase over it
// gives back the photo's own pixels exactly; undo and redo of the erase
// give back each state byte for byte; the photo's pixels are never changed.
TEST(StackRetouch, CloneCopiesOrBlendsItsSourceAndEraseGivesThePhotoBack) {
    using D = VXCoreStackHealStrokeData;
    for (const double opacity : {1.0, 0.5}) {
        SCOPED_TRACE(opacity);
        HealStack s;
        const std::vector<uint16_t> photo = samples(s.image.get());
        const QPointF offset(60, -20);
        VXCoreStackBundleHealingStroke* clone =
            addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchClone, D());
        ASSERT_NE(clone, nullptr);
        clone->setStrokeData(dabAt(50, 60, 10, D::kHeal, {}, opacity, 1));
        clone->setOpacity(float(opacity));
        auto* asClone = dynamic_cast<VXCoreStackBundleRetouchClone*>(clone);
        ASSERT_NE(asClone, nullptr);
        asClone->setOffset(offset);
        EXPECT_EQ(clone->strokeData().healMode, D::kClone) << "the class fixes the mode";
        EXPECT_EQ(asClone->offset(), offset);
        const std::vector<uint16_t> cloned = renderPixels(s.stack.get());
        auto px = [](const std::vector<uint16_t>& v, int32_t x, int32_t y, int32_t p) {
            return int32_t(v[(size_t(y) * kHealW + size_t(x)) * 3 + size_t(p)]);
        };
        for (int32_t y = 52; y < 68; ++y)
            for (int32_t x = 42; x < 58; ++x) {
                if ((x + 0.5 - 50) * (x + 0.5 - 50) + (y + 0.5 - 60) * (y + 0.5 - 60) > 64) continue;
                for (int32_t p = 0; p < 3; ++p) {
                    const int32_t dst = px(photo, x, y, p), src = px(photo, x + 60, y - 20, p);
                    if (opacity == 1.0)
                        ASSERT_EQ(px(cloned, x, y, p), src) << x << "," << y;
                    else
                        ASSERT_NEAR(px(cloned, x, y, p), (dst + src) / 2.0, 1.0) << x << "," << y;
                }
            }
        EXPECT_EQ(px(cloned, 10, 10, 0), px(photo, 10, 10, 0)) << "far from the stroke";

        VXCoreStackBundleHealingStroke* erase =
            addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchErase,
                      dabAt(50, 60, 10, D::kClone, offset, 1, 2));
        ASSERT_NE(erase, nullptr);
        EXPECT_EQ(erase->strokeData().healMode, D::kErase);
        const std::vector<uint16_t> erased = renderPixels(s.stack.get());
        for (int32_t y = 52; y < 68; ++y)
            for (int32_t x = 42; x < 58; ++x)
                if ((x + 0.5 - 50) * (x + 0.5 - 50) + (y + 0.5 - 60) * (y + 0.5 - 60) <= 64)
                    for (int32_t p = 0; p < 3; ++p)
                        ASSERT_EQ(px(erased, x, y, p), px(photo, x, y, p)) << x << "," << y;
        auto* cmd = new VXCoreStackCmdBundleInsert(s.stack.get(), erase->group(), erase, 0);
        cmd->setApplied(true);
        cmd->redo();
        cmd->undo();
        EXPECT_EQ(renderPixels(s.stack.get()), cloned);
        cmd->redo();
        EXPECT_EQ(renderPixels(s.stack.get()), erased);
        delete cmd;
        EXPECT_EQ(samples(s.image.get()), photo) << "the photo itself is never changed";
    }
}

// Heal and retouch strokes apply in the order they were made, whichever
// group keeps them: a heal, an erase over it, a heal again ends healed
// (applied group by group it would end with the dot). The retouch bundles
// come back from an archive with their classes and settings and render the
// same; a blemish stroke's source is found within its texture size.
TEST(StackRetouch, StrokesOfBothGroupsApplyInTheirOrderAndSurviveAnArchive) {
    using D = VXCoreStackHealStrokeData;
    HealStack s;
    const QPointF source(0, 30);
    addBundle(s.stack.get(), PCModel::kGroupHealingBrush, PCModel::kBundleHealingStroke,
              dabAt(kHealDotX, kHealDotY, 8, D::kHeal, source, 1, 1));
    EXPECT_GT(meanOf(renderPixels(s.stack.get()), kHealW, kHealDotX, kHealDotY, 3), 25000);
    addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchErase,
              dabAt(kHealDotX, kHealDotY, 8, D::kErase, {}, 1, s.stack.get()->nextRetouchOrder()));
    EXPECT_LT(meanOf(renderPixels(s.stack.get()), kHealW, kHealDotX, kHealDotY, 3), 10000) << "erased";
    EXPECT_EQ(s.stack.get()->nextRetouchOrder(), 3);
    addBundle(s.stack.get(), PCModel::kGroupHealingBrush, PCModel::kBundleHealingStroke,
              dabAt(kHealDotX, kHealDotY, 8, D::kStamp, source, 1, 3));
    EXPECT_GT(meanOf(renderPixels(s.stack.get()), kHealW, kHealDotX, kHealDotY, 3), 25000) << "healed again";

    // A blemish elsewhere: its source looked for within its texture size.
    VXCoreStackHealStrokeData spot = dabAt(30, 30, 6, D::kHeal, {}, 0.9, 4);
    spot.textureSize = 40;
    VXCoreStackBundleHealingStroke* blemish =
        addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchBlemish, spot);
    ASSERT_NE(blemish, nullptr);
    VXImageOwner pixels;
    ASSERT_EQ(s.stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
    auto* op = new PCStackConfigOpRetouch();
    op->initSingle(blemish, s.stack.get()->modelID(), pixels.get());
    VXCoreStackConfig config;
    config.addOp(op);
    EXPECT_EQ(config.apply(), kVXNoErr);
    EXPECT_TRUE(op->foundSource());
    EXPECT_TRUE(blemish->strokeData().hasSource());
    EXPECT_FALSE(VXRectEmpty(op->tileRect()));
    EXPECT_EQ(op->beforeTile().size(), op->afterTile().size());
    ASSERT_NE(op->result(), nullptr);
    op->Release();
    addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchClone,
              dabAt(120, 40, 6, D::kClone, QPointF(-20, 40), 0.7, 5));
    const std::vector<uint16_t> rendered = renderPixels(s.stack.get());

    PCStackCtrlrOwner loaded(s.reloaded());
    ASSERT_NE(loaded.get(), nullptr);
    VXCoreStackGroup* group = loaded.get()->retouchGroup();
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->bundleCount(), 3);
    const struct {
        const char* classID;
        int32_t mode;
    } expected[] = {{PCModel::kBundleRetouchClone, D::kClone},
                    {PCModel::kBundleRetouchBlemish, D::kHeal},
                    {PCModel::kBundleRetouchErase, D::kErase}};
    VXCoreStackGroup* before = s.stack.get()->retouchGroup();
    for (int32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        auto* read = dynamic_cast<VXCoreStackBundleHealingStroke*>(group->bundleAtIndex(i));
        auto* was = dynamic_cast<VXCoreStackBundleHealingStroke*>(before->bundleAtIndex(i));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->classID(), QString::fromLatin1(expected[i].classID));
        EXPECT_EQ(read->strokeData().healMode, expected[i].mode);
        EXPECT_TRUE(read->strokeData() == was->strokeData());
    }
    EXPECT_EQ(renderPixels(loaded.get()), rendered);
    EXPECT_EQ(loaded.get()->nextRetouchOrder(), 6);
}

// A stroke that would change no pixel is no stroke: beside the photo, an
// erase where nothing is retouched, a clone from beyond the photo or from
// itself.
TEST(StackRetouch, AStrokeThatChangesNoPixelHasNoTile) {
    using D = VXCoreStackHealStrokeData;
    VXImageOwner image(makeImage(kHealW, kHealH, 3, 0, healstack::grain));
    const struct {
        const char* what;
        D stroke;
    } cases[] = {
        {"beside the photo", dabAt(-40, -40, 10, D::kHeal, QPointF(30, 0))},
        {"an erase on the photo's own pixels", dabAt(50, 50, 10, D::kErase)},
        {"a clone from beyond the photo", dabAt(20, 20, 6, D::kClone, QPointF(500, 0))},
        {"a clone from itself", dabAt(50, 50, 10, D::kClone)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        VXRect rect{};
        std::vector<uint16_t> before, after;
        EXPECT_FALSE(VXCoreStackHealStrokeTile(image.get(), image.get(), c.stroke, &rect, &before, &after));
    }
    // The same clone from the photo changes pixels.
    VXRect rect{};
    std::vector<uint16_t> before, after;
    EXPECT_TRUE(VXCoreStackHealStrokeTile(
        image.get(), image.get(), dabAt(20, 20, 6, D::kClone, QPointF(50, 0)), &rect, &before, &after));
    EXPECT_EQ(before.size(), size_t(rect.width) * size_t(rect.height) * 3);
    EXPECT_NE(before, after);
}

// A stroke's border: inside tests over its runs of dabs (a long stroke
// whose dabs fill several runs, points just in and out of a dab, in the gap
// between two parts), the handle's point, and one closed outline per
// separate part on the dabs' rims; the bundle's border follows its scale.
TEST(StrokeBorder, InsideTestsHandlePointAndOutlinesFollowTheDabs) {
    std::vector<VXEffectsBrushDab> dabs;
    for (int i = 0; i < 70; ++i) // one part, three runs
        dabs.push_back({100.0 + i * 2, 50.0, 10.0});
    dabs.push_back({400, 50, 5}); // a second part
    const VXCoreHierarchicalBorder border(dabs);
    const struct {
        QPointF point;
        bool inside;
    } cases[] = {{{100, 50}, true},    {{90.5, 50}, true}, {{89.4, 50}, false}, {{238, 59.9}, true},
                 {{238, 60.2}, false}, {{300, 50}, false}, {{404.9, 50}, true}, {{400, 55.2}, false}};
    for (const auto& c : cases)
        EXPECT_EQ(border.isInteriorPointWS(c.point), c.inside) << c.point.x() << "," << c.point.y();
    EXPECT_EQ(border.representativePointWS(), QPointF(90, 50));
    const QList<QPolygonF> outlines = border.borderVecInWorld();
    ASSERT_EQ(outlines.size(), 2);
    for (const QPolygonF& outline : outlines) {
        EXPECT_TRUE(outline.isClosed());
        for (const QPointF& p : outline) { // on some dab's rim, inside none
            double nearest = 1e9;
            for (const VXEffectsBrushDab& d : dabs)
                nearest = std::min(nearest, std::hypot(p.x() - d.x, p.y() - d.y) - d.radius);
            EXPECT_NEAR(nearest, 0, 0.3) << p.x() << "," << p.y();
        }
    }
    EXPECT_TRUE(border.translated({5, -5}).isInteriorPointWS({95.5, 45}));
    EXPECT_FALSE(VXCoreHierarchicalBorder().isInteriorPointWS({0, 0}));
    EXPECT_TRUE(VXCoreHierarchicalBorder().borderVecInWorld().isEmpty());

    auto* stroke = new VXCoreStackBundleHealingStroke();
    stroke->setStrokeFilter(dabs, QSize(1000, 200));
    const VXCoreHierarchicalBorder half = stroke->strokeBorder(0.5);
    stroke->Release();
    EXPECT_TRUE(half.isInteriorPointWS({200, 25}));
    EXPECT_FALSE(half.isInteriorPointWS({100, 50}));
}

// The image builder draws an outline through its matrix and fills
// rectangles on the image it was given, and nothing without one.
TEST(ImageBuilder, OutlinesAndRectanglesLandWhereTheMatrixPutsThem) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    VXCoreImageBuilder builder;
    builder.fillRect({0, 0, 5, 5}, Qt::red); // no image yet: dropped
    builder.setLatestImage(&image);
    builder.fillRect({30, 30, 5, 5}, Qt::green);
    builder.setPointSet(QPolygonF(QRectF(1, 1, 4, 4)), Qt::white, 1, QTransform::fromScale(4, 4));
    builder.setLatestImage(nullptr);
    EXPECT_EQ(image.pixel(32, 32), qRgb(0, 255, 0));
    EXPECT_EQ(image.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_GT(qGray(image.pixel(4, 10)), 100);  // the left side, at x = 4
    EXPECT_GT(qGray(image.pixel(20, 10)), 100); // the right side, at x = 20
    EXPECT_EQ(image.pixel(12, 12), qRgb(0, 0, 0));
}

// Whether a new stroke may change the pixels is told without solving its
// heal, and agrees with the solved heal: on a flat area, from a source that
// repeats the region or differs from it by a constant, at no opacity or off
// the photo nothing changes; on grain, from a source or from the edge, and
// from a source that does not repeat the region, the heal changes pixels.
TEST(StackHealing, WhetherAStrokeChangesThePixelsIsToldWithoutSolvingItsHeal) {
    using namespace healstack;
    using D = VXCoreStackHealStrokeData;
    using Fill = uint16_t (*)(int32_t, int32_t, int32_t);
    const Fill flat = [](int32_t, int32_t, int32_t p) { return uint16_t(20000 + 1000 * p); };
    // A saw tooth every 40 pixels across on a ramp down.
    const Fill repeating = [](int32_t x, int32_t y, int32_t p) {
        return uint16_t(20000 + (x % 40) * 53 + y * 31 + p * 7);
    };
    struct Case {
        const char* name;
        Fill fill;
        D stroke;
        bool changes;
    } cases[] = {
        {"grain from a source", grain, dabAt(80, 60, 9, D::kHeal, QPointF(30, 3)), true},
        {"grain from the edge", grain, dabAt(80, 60, 9, D::kHeal), true},
        {"flat from a source", flat, dabAt(60, 60, 9, D::kHeal, QPointF(30, 3)), false},
        {"flat from the edge", flat, dabAt(60, 60, 9, D::kHeal), false},
        {"a source repeating the region, lower down", repeating, dabAt(30, 30, 9, D::kHeal, QPointF(40, 30)),
         false},
        {"a source a quarter tooth away", repeating, dabAt(30, 30, 9, D::kHeal, QPointF(10, 0)), true},
        {"grain at no opacity", grain, dabAt(80, 60, 9, D::kHeal, QPointF(30, 3), 0.0), false},
        {"beside the photo", grain, dabAt(-40, -40, 9, D::kHeal, QPointF(30, 0)), false},
        {"a clone of grain", grain, dabAt(80, 60, 9, D::kClone, QPointF(30, 3)), true},
        {"an erase where nothing was retouched", grain, dabAt(80, 60, 9, D::kErase), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXImageOwner image(makeImage(kHealW, kHealH, 3, 0, c.fill));
        EXPECT_EQ(VXCoreStackHealStrokeMayChange(image.get(), image.get(), c.stroke), c.changes);
        VXRect rect{};
        std::vector<uint16_t> before, after;
        EXPECT_EQ(VXCoreStackHealStrokeTile(image.get(), image.get(), c.stroke, &rect, &before, &after),
                  c.changes)
            << "the solved heal";
    }
}

namespace healstack {

// FNV-1a over samples: a short name for a set of bytes.
uint64_t digestOf(const std::vector<uint16_t>& px, uint64_t h = 1469598103934665603ull) {
    for (const uint16_t v : px) {
        h = (h ^ (v & 0xFF)) * 1099511628211ull;
        h = (h ^ (v >> 8)) * 1099511628211ull;
    }
    return h;
}

// A stroke of `n` dabs from (x0, y0) to (x1, y1).
VXCoreStackHealStrokeData lineStroke(double x0, double y0, double x1, double y1, int n, double radius,
                                     double feather, int32_t mode, QPointF offset, double opacity,
                                     int64_t order, double dabOpacityStep = 0) {
    VXCoreStackHealStrokeData d;
    for (int i = 0; i < n; ++i) {
        const double t = n > 1 ? double(i) / (n - 1) : 0.0;
        d.dabs.push_back({x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, radius, feather,
                          std::clamp(1.0 - dabOpacityStep * i, 0.0, 1.0)});
    }
    d.imageSize = QSize(240, 160);
    d.healMode = mode;
    d.feather = feather;
    d.sourceOffset = offset;
    d.opacity = opacity;
    d.order = order;
    return d;
}

uint16_t ripples(int32_t x, int32_t y, int32_t p) {
    const uint32_t h = uint32_t(x) * 2654435761u ^ uint32_t(y) * 40503u ^ uint32_t(p) * 97u;
    return uint16_t(22000 + 9000 * std::sin(x * 0.07 + p) * std::cos(y * 0.05) + int32_t(h % 3001u) - 1500);
}

} // namespace healstack

// The pixels clone, stamp and erase strokes write, followed through the
// commit's road (each stroke's tile on the pixels the strokes before it
// left, the render with it, a render at half size) and back through undo
// (the strokes taken out newest first), on 16-bit and 8-bit pixels, with
// and without transparency: the bytes are the ones these strokes have
// always given (their digests were taken from the plain per-pixel mix
// before the road was made faster), so a faster road changes no pixel;
// the same when the brush hands over each stroke's coverage as it worked it
// out while painting (the half-size render works its own out).
TEST(StackRetouch, CommittedAndUndoneStrokesKeepTheirBytes) {
    using D = VXCoreStackHealStrokeData;
    const struct {
        const char* group;
        const char* classID;
        D stroke;
    } strokes[] = {
        {PCModel::kGroupRetouch, PCModel::kBundleRetouchClone,
         lineStroke(40, 50, 120, 50, 9, 20, 0.5, D::kClone, QPointF(60, 70), 1.0, 1)},
        {PCModel::kGroupRetouch, PCModel::kBundleRetouchClone,
         lineStroke(200, 100, 250, 125, 7, 15, 0.3, D::kClone, QPointF(30, -10), 0.5, 2)},
        {PCModel::kGroupRetouch, PCModel::kBundleRetouchErase,
         lineStroke(60, 45, 90, 58, 5, 12, 0.8, D::kErase, QPointF(), 0.7, 3)},
        {PCModel::kGroupHealingBrush, PCModel::kBundleHealingStroke,
         lineStroke(150, 30, 170, 40, 4, 10, 0.6, D::kStamp, QPointF(-50, 60), 0.8, 4)},
        {PCModel::kGroupRetouch, PCModel::kBundleRetouchClone,
         lineStroke(20, 140, 100, 130, 12, 9.5, 1.0, D::kClone, QPointF(-15, -100), 0.9, 5, 0.05)},
        {PCModel::kGroupRetouch, PCModel::kBundleRetouchClone,
         lineStroke(-5, 10, 30, 12, 6, 14, 0.0, D::kClone, QPointF(40, 5), 1.0, 6)},
    };
    const struct {
        const char* what;
        int32_t depth, planes, transparency;
        uint64_t expected;
    } fixtures[] = {
        {"16-bit RGB", 16, 3, 0, 0x210e5e615c017ec3ull},
        {"8-bit RGB", 8, 3, 0, 0x2088ab366275f1d7ull},
        {"16-bit RGB with transparency", 16, 4, 1, 0xc83b197f390ba127ull},
    };
    for (const bool painted : {false, true})
        for (const auto& f : fixtures) {
            SCOPED_TRACE(f.what);
            SCOPED_TRACE(painted ? "coverage painted" : "coverage worked out");
            VXImageOwner made(
                makeImage(240, 160, f.planes, f.transparency, [&](int32_t x, int32_t y, int32_t p) {
                    return p == 3 ? uint16_t(65535 - x * 100) : ripples(x, y, p);
                }));
            VXImageOwner image;
            if (f.depth == 8)
                ASSERT_EQ(VXImageConvertToDepth(made.get(), 8, image.out()), kVXNoErr);
            else
                image = std::move(made);
            PCStackCtrlrOwner stack(new PCStackCtrlr());
            VXCoreStackImageParams params;
            params.setBaseImage(image.get());
            ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
            ASSERT_EQ(stack.get()->configure(), kVXNoErr);
            const std::vector<uint16_t> photo = renderPixels(stack.get());
            uint64_t h = 1469598103934665603ull;
            std::vector<VXCoreStackBundleHealingStroke*> added;
            for (const auto& s : strokes) {
                if (painted) {
                    auto canvas = std::make_shared<VXEffectsRetouchCoverageCanvas>();
                    for (const VXEffectsBrushDab& d : VXCoreStackHealDabs(s.stroke))
                        canvas->addDab(d);
                    VXCoreStackHealKeepPaintedCoverage(std::move(canvas));
                }
                // The commit: the tile on the pixels as they are, then the render
                // with the stroke.
                VXImageOwner pixels;
                ASSERT_EQ(stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
                VXRect rect{};
                std::vector<uint16_t> before, after;
                const bool changes =
                    VXCoreStackHealStrokeTile(pixels.get(), image.get(), s.stroke, &rect, &before, &after);
                h = digestOf({uint16_t(changes), uint16_t(rect.x), uint16_t(rect.y), uint16_t(rect.width),
                              uint16_t(rect.height)},
                             digestOf(after, digestOf(before, h)));
                // As the tool asks before it commits (a copy keeps its tile for
                // the render).
                EXPECT_EQ(VXCoreStackHealStrokeMayChange(pixels.get(), stack.get()->base100Image(), s.stroke),
                          changes);
                pixels = VXImageOwner();
                added.push_back(addBundle(stack.get(), s.group, s.classID, s.stroke));
                h = digestOf(renderPixels(stack.get()), h);
            }
            h = digestOf(renderAt(stack.get(), 0.5f), h);
            // Undo, newest first.
            while (!added.empty()) {
                VXCoreStackBundleHealingStroke* last = added.back();
                added.pop_back();
                ASSERT_EQ(last->group()->removeNode(last), kVXNoErr);
                h = digestOf(renderPixels(stack.get()), h);
            }
            EXPECT_EQ(renderPixels(stack.get()), photo) << "all undone";
            EXPECT_EQ(h, f.expected) << std::hex << h;
            VXCoreStackHealKeepPaintedCoverage(nullptr);
        }
}

// The tile a copy stroke keeps when asked whether it changes the pixels is
// written by the render that takes the stroke in only onto those very
// pixels: when an earlier stroke is taken out in the same change, the
// stroke is worked out anew on the pixels as they are then.
TEST(StackRetouch, AKeptTileIsWrittenOnlyOntoThePixelsItWasWorkedOutOn) {
    using D = VXCoreStackHealStrokeData;
    HealStack s;
    const D first = lineStroke(40, 50, 90, 60, 6, 14, 0.5, D::kClone, QPointF(50, 30), 1.0, 1);
    VXCoreStackBundleHealingStroke* earlier =
        addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchClone, first);
    ASSERT_NE(earlier, nullptr);
    const D over = lineStroke(50, 55, 80, 55, 4, 12, 0.4, D::kClone, QPointF(-30, 20), 0.75, 2);
    {
        VXImageOwner pixels;
        ASSERT_EQ(s.stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
        EXPECT_TRUE(VXCoreStackHealStrokeMayChange(pixels.get(), s.stack.get()->base100Image(), over));
    }
    // The earlier stroke out and the new one in, in one change.
    ASSERT_EQ(earlier->group()->removeNode(earlier), kVXNoErr);
    addBundle(s.stack.get(), PCModel::kGroupRetouch, PCModel::kBundleRetouchClone, over);
    VXImageOwner fresh;
    ASSERT_EQ(VXCoreStackHealPixels(s.image.get(), {over}, fresh.out()), kVXNoErr);
    EXPECT_EQ(renderPixels(s.stack.get()), samples(fresh.get()));
}

// Clone and erase strokes are mixed into the kept pixels in place: a clone
// whose source overlaps its own destination reads that source as it was
// before the stroke, also where an earlier stroke wrote under it, with or
// without the painted coverage; the renders match each stroke's tile worked
// out on the pixels the strokes before it left, and undoing the strokes
// newest first gives back each state before them byte for byte. The
// painted coverage's runs at full strength, copied without their coverage,
// meet the photo's four edges, a source that leaves the photo, a source
// read as it was before the stroke partway along the run, an opacity below
// full (no run taken) and a transparency plane (the run copies colour
// only: not taken).
TEST(StackRetouch, StrokesMixedInPlaceReadTheirSourceAsItWasBeforeThem) {
    using D = VXCoreStackHealStrokeData;
    const D strokes[] = {
        lineStroke(60, 60, 140, 70, 9, 18, 0.5, D::kClone, QPointF(-40, 30), 1.0, 1),
        // Over the first, its source a few pixels from itself.
        lineStroke(80, 62, 130, 66, 7, 14, 0.4, D::kClone, QPointF(7, 3), 0.8, 2),
        lineStroke(100, 58, 112, 75, 4, 10, 0.6, D::kErase, QPointF(), 1.0, 3),
        // Its source is the row above: each row reads one another band writes.
        lineStroke(70, 90, 170, 100, 11, 16, 0.0, D::kClone, QPointF(0, -1), 1.0, 4),
        // Full cores over the left and the right edge.
        lineStroke(-8, 30, 40, 34, 7, 22, 0.3, D::kClone, QPointF(70, 20), 1.0, 5),
        lineStroke(205, 120, 252, 124, 7, 22, 0.3, D::kClone, QPointF(-80, -10), 1.0, 6),
        // Top to bottom.
        lineStroke(182, -6, 186, 168, 14, 15, 0.2, D::kClone, QPointF(-40, 0), 1.0, 7),
        // A source partly beyond the right edge.
        lineStroke(150, 140, 196, 142, 6, 16, 0.3, D::kClone, QPointF(64, 0), 1.0, 8),
        // Its source in its own rows, a few pixels along: the run reads
        // part of it as it was before the stroke.
        lineStroke(40, 110, 150, 112, 12, 20, 0.25, D::kClone, QPointF(9, 0), 1.0, 9),
        lineStroke(40, 110, 150, 112, 12, 20, 0.25, D::kClone, QPointF(-11, 0), 0.6, 10),
        lineStroke(60, 100, 120, 116, 6, 18, 0.2, D::kErase, QPointF(), 1.0, 11),
    };
    size_t runPixels = 0;
    for (const int32_t planes : {3, 4})
        for (const bool painted : {false, true}) {
            SCOPED_TRACE(painted ? "coverage painted" : "coverage worked out");
            SCOPED_TRACE(planes == 4 ? "with transparency" : "without transparency");
            VXImageOwner image(
                makeImage(240, 160, planes, planes == 4 ? 1 : 0, [](int32_t x, int32_t y, int32_t p) {
                    return p == 3 ? uint16_t(60000 - x * 37 - y * 11) : ripples(x, y, p);
                }));
            PCStackCtrlrOwner stack(new PCStackCtrlr());
            VXCoreStackImageParams params;
            params.setBaseImage(image.get());
            ASSERT_EQ(stack.get()->loadImage(&params), kVXNoErr);
            ASSERT_EQ(stack.get()->configure(), kVXNoErr);
            std::vector<std::vector<uint16_t>> states{renderPixels(stack.get())};
            std::vector<VXCoreStackBundleHealingStroke*> added;
            for (const D& stroke : strokes) {
                // What the stroke should give: its tile on the pixels as they are.
                VXImageOwner pixels;
                ASSERT_EQ(stack.get()->createRenderPixels(pixels.out()), kVXNoErr);
                VXRect rect{};
                std::vector<uint16_t> before, after;
                ASSERT_TRUE(
                    VXCoreStackHealStrokeTile(pixels.get(), image.get(), stroke, &rect, &before, &after));
                VXImageOwner expected;
                ASSERT_EQ(VXImageCreateCopy(pixels.get(), expected.out()), kVXNoErr);
                pixels = VXImageOwner();
                ASSERT_EQ(VXImageWrite2(expected.get(), rect, 0, -1, after.data(), 0, 0), kVXNoErr);
                if (painted) {
                    auto canvas = std::make_shared<VXEffectsRetouchCoverageCanvas>();
                    for (const VXEffectsBrushDab& d : VXCoreStackHealDabs(stroke))
                        canvas->addDab(d);
                    for (int32_t y = canvas->area().y; y < canvas->area().y + canvas->area().height; ++y) {
                        int32_t first = 0, end = 0;
                        canvas->fullRun(y, &first, &end);
                        runPixels += size_t(std::max(0, end - first));
                    }
                    VXCoreStackHealKeepPaintedCoverage(std::move(canvas));
                }
                added.push_back(addBundle(stack.get(), PCModel::kGroupRetouch,
                                          stroke.healMode == D::kErase ? PCModel::kBundleRetouchErase
                                                                       : PCModel::kBundleRetouchClone,
                                          stroke));
                states.push_back(renderPixels(stack.get()));
                EXPECT_EQ(states.back(), samples(expected.get())) << "stroke " << added.size();
            }
            states.pop_back();
            while (!added.empty()) {
                ASSERT_EQ(added.back()->group()->removeNode(added.back()), kVXNoErr);
                added.pop_back();
                EXPECT_EQ(renderPixels(stack.get()), states.back()) << "undone to " << added.size();
                states.pop_back();
            }
            VXCoreStackHealKeepPaintedCoverage(nullptr);
        }
    EXPECT_GT(runPixels, size_t(10000)) << "the painted strokes' cores are runs at full coverage";
}
