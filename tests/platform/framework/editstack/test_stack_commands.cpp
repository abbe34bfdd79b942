// Bundle undo commands on a module's undo stack: each undo and redo puts
// the bundle (and the group) back exactly as it was; a change pushed after
// it was made is not applied twice.

#include <gtest/gtest.h>

#include "StackTestSupport.h"
#include "vx/corefoundation/CoreFoundation.h"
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
    EXPECT_EQ(ctrlr.get()->targetBundle(), nullptr);
    stack.undo();
    EXPECT_EQ(order(), original);
    EXPECT_EQ(ctrlr.get()->targetBundle(), sharpen);

    // A fixed bundle is never removed.
    stack.push(new VXCoreStackCmdBundleDelete(ctrlr.get(), group, group->bundleAtIndex(0)));
    EXPECT_EQ(order(), original);

    stack.push(new VXCoreStackCmdBundleMove(ctrlr.get(), group, plain, 0));
    EXPECT_EQ(group->bundleAtIndex(0), plain);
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
