// Bundle undo commands on a module's undo stack: each undo and redo puts
// the bundle (and the group) back exactly as it was; a change pushed after
// it was made is not applied twice.

#include <gtest/gtest.h>

#include <algorithm>

#include "StackTestSupport.h"
#include "vx/framework/VXCoreStackMaskBrush.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/VXCoreStackCmd.h"
#include "vx/moduleframework/KMFUndoStack.h"

using namespace stacktest;

namespace {

CFRef<CFDictionaryRef> infoOf(VXCoreStackBundle* bundle) {
    CFMutableDictionaryRef info = nullptr;
    EXPECT_EQ(bundle->createInfoUndo(&info), kVXNoErr);
    return CFRef<CFDictionaryRef>(info);
}

struct Fixture : ::testing::Test {
    void SetUp() override {
        image.reset(makeImage(8, 8, 3, 0, [](int32_t x, int32_t, int32_t) { return 5000 * x; }));
        ctrlr.reset(makeStack(image.get(), {kTestCrop, kTestSharpen, kTestPlain}));
        group = ctrlr.get()->groupAtIndex(0);
        sharpen = static_cast<VXCoreStackBundleSharpening*>(group->bundleAtIndex(1));
        ctrlr.get()->addListener([this](const VXCoreStackChangeMsg&) { ++messages; });
    }
    VXImageOwner image;
    VXCoreStackCtrlrOwner ctrlr;
    VXCoreStackGroup* group = nullptr;
    VXCoreStackBundleSharpening* sharpen = nullptr;
    KMFUndoStack stack;
    int messages = 0;
};

} // namespace

TEST_F(Fixture, ChangePushedAfterTheEditUndoesAndRedoesExactly) {
    const CFRef<CFDictionaryRef> before = infoOf(sharpen);
    auto* cmd = new VXCoreStackCmdBundleChange(ctrlr.get(), group, sharpen);
    cmd->loadOrigInfoFromBundle();
    // The pane edits the bundle live, then pushes the finished change.
    sharpen->progressiveStackItem()->setParamFloat("SharpenProgressiveAmount", 0.9f);
    sharpen->setEnabled(false);
    cmd->loadInfoFromBundle();
    cmd->setValueText("Amount", "90");
    cmd->setApplied(true);
    const CFRef<CFDictionaryRef> after = infoOf(sharpen);
    stack.push(cmd);
    EXPECT_TRUE(CFEqual(infoOf(sharpen).get(), after.get()));
    EXPECT_EQ(stack.undoText(), QString("Amount 90"));
    EXPECT_EQ(messages, 0); // the push did nothing

    for (int round = 0; round < 2; ++round) {
        stack.undo();
        EXPECT_TRUE(CFEqual(infoOf(sharpen).get(), before.get()));
        EXPECT_TRUE(sharpen->enabled());
        stack.redo();
        EXPECT_TRUE(CFEqual(infoOf(sharpen).get(), after.get()));
        EXPECT_FALSE(sharpen->enabled());
    }
    EXPECT_GT(messages, 0);
}

TEST_F(Fixture, ChangeNotMarkedAppliedIsAppliedByThePush) {
    const CFRef<CFDictionaryRef> before = infoOf(sharpen);
    sharpen->setOpacity(0.5f);
    const CFRef<CFDictionaryRef> after = infoOf(sharpen);
    sharpen->setOpacity(1.0f);
    auto* cmd = new VXCoreStackCmdBundleChange(ctrlr.get(), group, sharpen);
    cmd->setOrigInfo(before.get());
    cmd->setInfo(after.get());
    stack.push(cmd);
    EXPECT_FLOAT_EQ(sharpen->opacity(), 0.5f);
    stack.undo();
    EXPECT_FLOAT_EQ(sharpen->opacity(), 1.0f);
}

TEST_F(Fixture, MaskBeforeAndAfterAreRestored) {
    VXCoreStackBundle* plain = group->bundleAtIndex(2);
    auto* cmd = new VXCoreStackCmdBundleChange(ctrlr.get(), group, plain);
    cmd->setOrigMask(nullptr); // no mask before
    CFRef<CFMutableDictionaryRef> mask(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                 &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(mask.get(), CFSTR("Density"), kCFBooleanTrue);
    cmd->loadOrigInfoFromBundle();
    cmd->loadInfoFromBundle();
    cmd->setMask(mask.get());
    stack.push(cmd);
    ASSERT_NE(plain->maskGroup(), nullptr);
    EXPECT_TRUE(CFEqual(plain->maskGroup()->info(), mask.get()));
    stack.undo();
    EXPECT_EQ(plain->maskGroup(), nullptr);
    stack.redo();
    ASSERT_NE(plain->maskGroup(), nullptr);
}

TEST_F(Fixture, InsertDeleteMoveAndResetRoundTrip) {
    VXCoreStackBundle* plain = group->bundleAtIndex(2);
    const auto order = [this] {
        std::vector<VXCoreStackBundle*> v;
        for (int32_t i = 0; i < group->bundleCount(); ++i)
            v.push_back(group->bundleAtIndex(i));
        return v;
    };
    const std::vector<VXCoreStackBundle*> original = order();

    // Delete keeps the bundle alive and puts it back in its place.
    ctrlr.get()->setTargetBundle(sharpen);
    stack.push(new VXCoreStackCmdBundleDelete(ctrlr.get(), group, sharpen));
    EXPECT_EQ(group->bundleCount(), 2);
    // Named for the Edit menu and the history (an unnamed step showed an
    // empty row there).
    EXPECT_EQ(stack.undoText(), "Delete " + sharpen->displayName());
    EXPECT_EQ(ctrlr.get()->targetBundle(), nullptr);
    stack.undo();
    EXPECT_EQ(order(), original);
    EXPECT_EQ(ctrlr.get()->targetBundle(), sharpen);

    // A fixed bundle is never removed.
    stack.push(new VXCoreStackCmdBundleDelete(ctrlr.get(), group, group->bundleAtIndex(0)));
    EXPECT_EQ(order(), original);

    stack.push(new VXCoreStackCmdBundleMove(ctrlr.get(), group, plain, 0));
    EXPECT_EQ(group->bundleAtIndex(0), plain);
    EXPECT_EQ(stack.undoText(), "Move " + plain->displayName());
    stack.undo();
    EXPECT_EQ(order(), original);

    VXCoreStackBundle* added = nullptr;
    VXCoreStackCtrlr::createBundleInstance(ctrlr.get()->bundleInfoWithClassID(group, kTestGrain), added);
    VXCoreStackBundleOwner addedOwner(added);
    stack.push(new VXCoreStackCmdBundleInsert(ctrlr.get(), group, added, 1));
    EXPECT_EQ(group->bundleAtIndex(1), added);
    // The step is named for the Edit menu.
    EXPECT_EQ(stack.undoText(), "Add " + added->displayName());
    EXPECT_FALSE(added->displayName().isEmpty());
    stack.undo();
    EXPECT_EQ(order(), original);
    stack.redo();
    EXPECT_EQ(group->bundleAtIndex(1), added);
    stack.undo();

    sharpen->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 321);
    sharpen->setUnsharpMaskFilterEnabled(true);
    const CFRef<CFDictionaryRef> edited = infoOf(sharpen);
    auto* reset = new VXCoreStackCmdBundleReset(ctrlr.get(), group, sharpen);
    reset->setBundleClassID(sharpen->classID());
    stack.push(reset);
    EXPECT_FLOAT_EQ(sharpen->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength"), 100);
    EXPECT_FALSE(sharpen->unsharpMaskStackItem()->enabled());
    stack.undo();
    EXPECT_TRUE(CFEqual(infoOf(sharpen).get(), edited.get()));
}

// The mask commands' changes, each recorded as the mask commands do (the
// luminosity mask made before the state before is taken): what the mask
// then holds, and what undo brings back.
TEST_F(Fixture, MaskOperationsChangeTheMaskAndUndoToTheirRecordedState) {
    VXCoreStackBundle* plain = group->bundleAtIndex(2);
    VXCoreStackMaskGroup* made = nullptr;
    struct Case {
        const char* name;
        bool maskBefore; // the bundle has an (empty) mask before
        bool makeFirst;  // made before the state before is recorded
        bool inverted;   // what the mask then says
        bool luminosity;
        bool maskAfter;     // a mask after
        bool maskAfterUndo; // a mask after undo
    };
    const Case cases[] = {
        {"invert without a mask", false, false, true, false, true, false},
        {"invert an empty mask", true, false, true, false, true, true},
        {"luminosity without a mask", false, true, false, true, true, true},
        {"reset", true, false, false, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plain->setMaskGroup(nullptr);
        if (c.maskBefore || c.makeFirst) ASSERT_EQ(ctrlr.get()->makeMask(plain, made), kVXNoErr);
        auto* cmd = new VXCoreStackCmdBundleChange(ctrlr.get(), group, plain);
        cmd->loadOrigInfoFromBundle();
        const QString name = c.name;
        VXResult err = kVXNoErr;
        if (name.startsWith("invert"))
            err = ctrlr.get()->invertMask(plain);
        else if (name.startsWith("luminosity"))
            err = ctrlr.get()->makeLuminosityMask(plain);
        else
            err = ctrlr.get()->resetMask(plain);
        ASSERT_EQ(err, kVXNoErr);
        cmd->loadInfoFromBundle();
        cmd->setApplied(true);
        stack.push(cmd);
        ASSERT_EQ(plain->maskGroup() != nullptr, c.maskAfter);
        if (c.maskAfter) {
            const auto settings = plain->maskGroup()->maskSettings();
            EXPECT_EQ(settings->inverted, c.inverted);
            EXPECT_EQ(settings->luminosity, c.luminosity);
        }
        stack.undo();
        ASSERT_EQ(plain->maskGroup() != nullptr, c.maskAfterUndo);
        if (c.maskAfterUndo) {
            EXPECT_FALSE(plain->maskGroup()->maskSettings()->inverted);
            EXPECT_FALSE(plain->maskGroup()->maskSettings()->luminosity);
        }
        stack.redo();
        EXPECT_EQ(plain->maskGroup() != nullptr, c.maskAfter);
    }
    // Invert twice is the mask as it was.
    plain->setMaskGroup(nullptr);
    ASSERT_EQ(ctrlr.get()->invertMask(plain), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->invertMask(plain), kVXNoErr);
    EXPECT_FALSE(plain->maskGroup()->maskSettings()->inverted);
}

TEST_F(Fixture, ACopiedMaskPastesOntoAnotherBundleAndBadRequestsAreRefused) {
    VXCoreStackBundle* plain = group->bundleAtIndex(2);
    CFDictionaryRef copied = nullptr;
    // Nothing to copy without a mask; null bundles and masks are refused.
    EXPECT_EQ(ctrlr.get()->copyMask(plain, &copied), kVXErrNotFound);
    EXPECT_EQ(copied, nullptr);
    EXPECT_NE(ctrlr.get()->invertMask(nullptr), kVXNoErr);
    EXPECT_NE(ctrlr.get()->pasteMask(plain, nullptr), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->makeLuminosityMask(plain), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->copyMask(plain, &copied), kVXNoErr);
    CFRef<CFDictionaryRef> owner(copied);
    // The pixels come over, baked into a painted bitmap (not the recipe):
    // the ones the mask covered when it was copied (the sharpening masked
    // now changes what the plain filter's luminosity reads).
    VXCoreStackMaskBitmap source, pasted;
    ASSERT_EQ(VXCoreStackReadMaskCoverage(ctrlr.get(), plain, &source), kVXNoErr);
    ASSERT_EQ(ctrlr.get()->pasteMask(sharpen, copied), kVXNoErr);
    ASSERT_NE(sharpen->maskGroup(), nullptr);
    EXPECT_FALSE(sharpen->maskGroup()->maskSettings()->luminosity);
    ASSERT_EQ(VXCoreStackReadMaskCoverage(ctrlr.get(), sharpen, &pasted), kVXNoErr);
    EXPECT_EQ(source.data, pasted.data);
    // The paste is a copy: changing the source leaves it alone.
    ASSERT_EQ(ctrlr.get()->invertMask(plain), kVXNoErr);
    EXPECT_FALSE(sharpen->maskGroup()->maskSettings()->inverted);
}

// Copy Mask and Paste Mask carry the pixels the mask covers: an inverted
// luminosity mask on one photo, pasted onto a filter of another photo
// (another layer), covers the same pixels there. The copy carried the
// mask's settings, so the pasted luminosity read the other photo.
TEST(MaskCopy, APastedMaskCoversThePixelsTheCopiedOneCovers) {
    VXImageOwner left(
        makeImage(8, 8, 3, 0, [](int32_t x, int32_t y, int32_t) { return 4000 * x + 900 * y; }));
    VXImageOwner right(makeImage(8, 8, 3, 0, [](int32_t x, int32_t, int32_t) { return 60000 - 7000 * x; }));
    VXCoreStackCtrlrOwner from(makeStack(left.get(), {kTestPlain}));
    VXCoreStackCtrlrOwner to(makeStack(right.get(), {kTestPlain}));
    VXCoreStackBundle* source = from.get()->groupAtIndex(0)->bundleAtIndex(0);
    VXCoreStackBundle* target = to.get()->groupAtIndex(0)->bundleAtIndex(0);
    ASSERT_EQ(from.get()->makeLuminosityMask(source), kVXNoErr);
    ASSERT_EQ(from.get()->invertMask(source), kVXNoErr);
    CFDictionaryRef copied = nullptr;
    ASSERT_EQ(from.get()->copyMask(source, &copied), kVXNoErr);
    CFRef<CFDictionaryRef> owner(copied);
    ASSERT_EQ(to.get()->pasteMask(target, copied), kVXNoErr);
    VXCoreStackMaskBitmap covered, pasted;
    ASSERT_EQ(VXCoreStackReadMaskCoverage(from.get(), source, &covered), kVXNoErr);
    ASSERT_EQ(VXCoreStackReadMaskCoverage(to.get(), target, &pasted), kVXNoErr);
    ASSERT_EQ(covered.data.size(), size_t(64));
    // Not everything alike: the mask shows the photo's tones.
    EXPECT_NE(*std::min_element(covered.data.begin(), covered.data.end()),
              *std::max_element(covered.data.begin(), covered.data.end()));
    EXPECT_EQ(covered.data, pasted.data);
}

// A change message keeps what it is told in order: the first change, the
// ones that follow it (kept apart from the first until a second comes), the
// bundle's group, and its settings before, held for as long as the
// message or a copy of it lives.
TEST(StackChangeMsg, ChangesComeInTheOrderTheyWereAddedAndCopiesKeepThem) {
    VXImageOwner image(makeImage(8, 8, 3, 0, [](int32_t x, int32_t, int32_t) { return 5000 * x; }));
    VXCoreStackCtrlrOwner ctrlr(makeStack(image.get(), {kTestCrop}));
    VXCoreStackBundle* crop = ctrlr.get()->cropBundle();
    ASSERT_TRUE(crop && crop->group());
    const CFRef<CFDictionaryRef> before = infoOf(crop);
    const CFIndex held = CFGetRetainCount(before.get());

    VXCoreStackChangeMsg empty;
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.changes().begin(), empty.changes().end());

    VXCoreStackChangeMsg msg(QStringLiteral("test"));
    msg.addChange(VXCoreStackChangeMsg::kChangeSettings, crop, before.get());
    ASSERT_EQ(msg.changes().size(), 1u);
    EXPECT_EQ(msg.changes()[0].oldInfo.get(), before.get());
    msg.addChange(VXCoreStackChangeMsg::kChangeStack, nullptr);
    for (int32_t i = 0; i < 5; ++i)
        msg.addChange(VXCoreStackChangeMsg::kChangeMoved, crop->group());
    {
        const VXCoreStackChangeMsg copy = msg;
        for (const VXCoreStackChangeMsg* m : {static_cast<const VXCoreStackChangeMsg*>(&msg), &copy}) {
            std::vector<int32_t> kinds;
            for (const VXCoreStackChangeMsg::Change& change : m->changes())
                kinds.push_back(change.kind);
            EXPECT_EQ(kinds, (std::vector<int32_t>{3, 1, 5, 5, 5, 5, 5}));
            const VXCoreStackChangeMsg::Change& first = m->changes()[0];
            EXPECT_EQ(first.classID, crop->classID());
            EXPECT_EQ(first.uniqueID, crop->uniqueID());
            EXPECT_EQ(first.groupClassID, crop->group()->classID());
            EXPECT_EQ(first.oldInfo.get(), before.get());
            EXPECT_TRUE(m->changes()[1].classID.isEmpty());
            EXPECT_FALSE(m->changes()[1].oldInfo);
            EXPECT_EQ(m->changes()[6].classID, crop->group()->classID());
        }
        EXPECT_EQ(CFGetRetainCount(before.get()), held + 2);
    }
    EXPECT_EQ(CFGetRetainCount(before.get()), held + 1);
}
