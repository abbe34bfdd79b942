// Archives of a stack: a round trip keeps every group, bundle, item,
// parameter and mask; data that is not an archive of a known version is
// refused and the stack stays as it was. Copies and snapshots build on them.

#include <gtest/gtest.h>

#include <QString>

#include "StackTestSupport.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/PCStackSnapShot.h"
#include "vx/framework/VXCoreStackArchive.h"

using namespace stacktest;

namespace {

// Builds a 16 by 8 picture whose sample is 1000 * x + y in each of its three planes, because the
// plane argument is ignored. With y below 8 no two pixels share a value: (3, 2) gives 3002, and
// the largest, (15, 7), gives 15007, well inside 16 bits.
VXImageOwner grey() {
    return VXImageOwner(makeImage(16, 8, 3, 0, [](int32_t x, int32_t y, int32_t) { return 1000 * x + y; }));
}

// A stack whose bundles all differ from their defaults.
VXCoreStackCtrlr* editedStack(VXImageRef image) {
    // The order of this list fixes the indices used below and in the tests: 0 crop, 1 sharpening,
    // 2 grain, 3 plain. The static_casts that follow are unchecked, so reordering the list means
    // changing every index with it.
    VXCoreStackCtrlr* ctrlr = makeStack(image, {kTestCrop, kTestSharpen, kTestGrain, kTestPlain});
    VXCoreStackGroup* group = ctrlr->groupAtIndex(0);
    auto* crop = static_cast<VXCoreStackBundleCrop*>(group->bundleAtIndex(0));
    crop->setOrientation(8);
    crop->setCropState(VXCoreStackCropState{true, 2.5f, VXRectF{1, 2, 6, 4}});
    auto* sharpen = static_cast<VXCoreStackBundleSharpening*>(group->bundleAtIndex(1));
    sharpen->setProgressiveFilterEnabled(false);
    sharpen->setUnsharpMaskFilterEnabled(true);
    sharpen->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 250);
    sharpen->setOpacity(0.75f);
    sharpen->setPresetStyleID("style-7");
    auto* grain = static_cast<VXCoreStackBundleFilmGrain*>(group->bundleAtIndex(2));
    // The escaped bytes are the UTF-8 form of a long dash, so the name also shows whether text
    // outside ASCII survives. The space after them matters: a hex escape runs on as long as hex
    // digits follow, and "f" is one.
    grain->setGrainName("Grain \xE2\x80\x94 fine");
    grain->filmGrainStackItem()->setParamFloats("FilmGrainColor", {0.1f, 0.2f, 0.3f, 1.0f});
    grain->setEnabled(false);
    VXCoreStackMaskGroup* mask = nullptr;
    ctrlr->makeMask(group->bundleAtIndex(3), mask);
    CFRef<CFMutableDictionaryRef> maskInfo(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(maskInfo.get(), CFSTR("Inverted"), kCFBooleanTrue);
    mask->loadInfo(maskInfo.get());
    // Gives the archive a target to keep. RoundTripKeepsEverySetting looks for this bundle's class
    // after loading.
    ctrlr->setTargetBundle(sharpen);
    return ctrlr;
}

// Compares by position, so the same bundles in another order count as different. The ASSERTs on
// the counts keep the indexing below in range, but a failing one leaves only this helper; the
// calling test goes on.
void expectSameStack(VXCoreStackCtrlr* a, VXCoreStackCtrlr* b) {
    ASSERT_EQ(a->groupCount(), b->groupCount());
    for (int32_t g = 0; g < a->groupCount(); ++g) {
        VXCoreStackGroup* ga = a->groupAtIndex(g);
        VXCoreStackGroup* gb = b->groupAtIndex(g);
        EXPECT_EQ(ga->classID(), gb->classID());
        ASSERT_EQ(ga->bundleCount(), gb->bundleCount());
        for (int32_t i = 0; i < ga->bundleCount(); ++i) {
            SCOPED_TRACE(ga->bundleAtIndex(i)->classID().toStdString());
            // Equality covers the settings, not the identifier: a unique copy compares equal while
            // its uniqueID differs. That is why the identifiers get a check of their own.
            EXPECT_TRUE(*ga->bundleAtIndex(i) == *gb->bundleAtIndex(i));
            EXPECT_EQ(ga->bundleAtIndex(i)->uniqueID(), gb->bundleAtIndex(i)->uniqueID());
        }
    }
}

// Copies the text without its closing zero. The caller owns the returned reference and has to
// release it, here through CFRef.
CFDataRef dataOf(const char* text) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(text), CFIndex(strlen(text)));
}

} // namespace

TEST(StackArchive, RoundTripKeepsEverySetting) {
    VXImageOwner image = grey();
    VXCoreStackCtrlrOwner source(editedStack(image.get()));
    CFDataRef data = nullptr;
    ASSERT_EQ(source.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    // Plain XML, readable by anyone.
    EXPECT_NE(
        std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), size_t(CFDataGetLength(data)))
            .find("<plist"),
        std::string::npos);

    // Starts with no bundles, so whatever the comparison finds here came out of the archive.
    VXCoreStackCtrlrOwner loaded(makeStack(image.get(), {}));
    ASSERT_EQ(loaded.get()->loadArchive(archive.get()), kVXNoErr);
    expectSameStack(source.get(), loaded.get());
    ASSERT_NE(loaded.get()->targetBundle(), nullptr);
    EXPECT_EQ(loaded.get()->targetBundle()->classID(), QString(kTestSharpen));
    EXPECT_EQ(loaded.get()->modelID(), source.get()->modelID());
    // A node added after loading gets an identifier no loaded node has.
    const QString fresh = loaded.get()->newNodeID();
    for (int32_t i = 0; i < loaded.get()->groupAtIndex(0)->bundleCount(); ++i)
        EXPECT_NE(loaded.get()->groupAtIndex(0)->bundleAtIndex(i)->uniqueID(), fresh);
    // The group is checked too, since groups carry identifiers just as bundles do.
    EXPECT_NE(loaded.get()->groupAtIndex(0)->uniqueID(), fresh);
    auto* grain = static_cast<VXCoreStackBundleFilmGrain*>(loaded.get()->groupAtIndex(0)->bundleAtIndex(2));
    EXPECT_EQ(grain->grainName(), QString::fromUtf8("Grain \xE2\x80\x94 fine"));
    EXPECT_FALSE(grain->enabled());
    ASSERT_NE(loaded.get()->groupAtIndex(0)->bundleAtIndex(3)->maskGroup(), nullptr);
    // And both render the same picture.
    VXCoreImage* a = nullptr;
    VXCoreImage* b = nullptr;
    ASSERT_EQ(source.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &a), kVXNoErr);
    ASSERT_EQ(loaded.get()->createImage(VXCoreStackCreateImageParams(1, "t"), &b), kVXNoErr);
    VXCoreImageOwner ao(a), bo(b);
    // Comparing the rendered samples also catches a setting that reads back equal but has no
    // effect on the picture.
    EXPECT_EQ(samples(a->vxImage()), samples(b->vxImage()));
}

TEST(StackArchive, UnknownVersionsAndForeignDataAreRefusedAndChangeNothing) {
    VXImageOwner image = grey();
    // An edited stack rather than an empty one: its one group of four bundles shows whether a
    // refused archive cleared or replaced anything.
    VXCoreStackCtrlrOwner ctrlr(editedStack(image.get()));
    // Each text fails for a different reason. The one with a string for Groups carries version 1
    // as an integer, so only the type of Groups is left to refuse.
    const char* cases[] = {
        // a newer version
        "<?xml version=\"1.0\"?><plist "
        "version=\"1.0\"><dict><key>VXStackArchiveVersion</key><integer>2</integer>"
        "<key>Groups</key><array/></dict></plist>",
        // no version
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>Groups</key><array/></dict></plist>",
        // a version that is not a number
        "<?xml version=\"1.0\"?><plist "
        "version=\"1.0\"><dict><key>VXStackArchiveVersion</key><string>1</string>"
        "</dict></plist>",
        // groups that are not a list
        "<?xml version=\"1.0\"?><plist "
        "version=\"1.0\"><dict><key>VXStackArchiveVersion</key><integer>1</integer>"
        "<key>Groups</key><string>x</string></dict></plist>",
        // not a property list
        "garbage",
        // a property list that is not a dictionary
        "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        CFRef<CFDataRef> data(dataOf(text));
        EXPECT_EQ(ctrlr.get()->loadArchive(data.get()), kVXErrUnreadable);
        // The same stack goes through all the cases. This has to be an ASSERT because the next
        // line reads group 0.
        ASSERT_EQ(ctrlr.get()->groupCount(), 1);
        EXPECT_EQ(ctrlr.get()->groupAtIndex(0)->bundleCount(), 4);
    }
    // No data at all is a different error from data that can't be read.
    EXPECT_EQ(ctrlr.get()->loadArchive(nullptr), kVXErrInternal);
}

TEST(StackArchive, UnknownBundleClassesAreSkippedTheRestLoads) {
    VXImageOwner image = grey();
    VXCoreStackCtrlrOwner source(editedStack(image.get()));
    CFDataRef data = nullptr;
    ASSERT_EQ(source.get()->createArchive(nullptr, data), kVXNoErr);
    CFRef<CFDataRef> archive(data);
    // Set only after the archive was written, so the grain bundle is in the data and is dropped on
    // loading. The list is static and would carry over into later tests.
    PCModel::setUnsupportedBundleIDs({kTestGrain});
    VXCoreStackCtrlrOwner loaded(makeStack(image.get(), {}));
    EXPECT_EQ(loaded.get()->loadArchive(archive.get()), kVXNoErr);
    // Cleared before the first ASSERT below. The load above uses EXPECT for the same reason: an
    // early return there would leave the grain class unsupported.
    PCModel::setUnsupportedBundleIDs({});
    ASSERT_EQ(loaded.get()->groupCount(), 1);
    EXPECT_EQ(loaded.get()->groupAtIndex(0)->bundleCount(), 3);
    EXPECT_EQ(loaded.get()->groupAtIndex(0)->nodeWithClassID(kTestGrain), nullptr);
}

TEST(StackArchive, CopiesShareSettingsAndUniqueCopiesGetNewIdentifiers) {
    VXImageOwner image = grey();
    VXCoreStackCtrlrOwner source(editedStack(image.get()));
    VXCoreStackCtrlr* copy = nullptr;
    ASSERT_EQ(source.get()->createCopy(&copy, false), kVXNoErr);
    VXCoreStackCtrlrOwner copyOwner(copy);
    // A plain copy keeps the identifiers as well, since this helper compares them.
    expectSameStack(source.get(), copy);
    EXPECT_EQ(copy->base100Image(), source.get()->base100Image());

    VXCoreStackCtrlr* unique = nullptr;
    ASSERT_EQ(source.get()->createCopy(&unique, true), kVXNoErr);
    VXCoreStackCtrlrOwner uniqueOwner(unique);
    EXPECT_NE(unique->modelID(), source.get()->modelID());
    VXCoreStackBundle* a = source.get()->groupAtIndex(0)->bundleAtIndex(1);
    VXCoreStackBundle* b = unique->groupAtIndex(0)->bundleAtIndex(1);
    EXPECT_TRUE(*a == *b);
    EXPECT_NE(a->uniqueID(), b->uniqueID());
    // Node identifiers begin with the model's, so a new model identifier also sets the copy's
    // nodes apart from the source's.
    EXPECT_TRUE(b->uniqueID().startsWith(unique->modelID()));
}

TEST(StackSnapShot, KeepsFixedBundlesAsSettingsAndOthersAsCopies) {
    VXImageOwner image = grey();
    VXCoreStackCtrlrOwner ctrlr(editedStack(image.get()));
    VXCoreStackGroup* group = ctrlr.get()->groupAtIndex(0);
    auto* shot = new PCStackSnapShotGroup();
    ASSERT_EQ(shot->load(group), kVXNoErr);
    ASSERT_EQ(shot->items().size(), 4u);
    EXPECT_TRUE(shot->items()[0]->permanent()); // the crop bundle is fixed
    EXPECT_EQ(shot->items()[0]->bundle(), nullptr);
    EXPECT_FALSE(shot->items()[1]->permanent());
    ASSERT_NE(shot->items()[1]->bundle(), nullptr);
    // A different object with equal settings, so the snapshot holds a copy and not the live
    // bundle.
    EXPECT_NE(shot->items()[1]->bundle(), group->bundleAtIndex(1));
    EXPECT_TRUE(*shot->items()[1]->bundle() == *group->bundleAtIndex(1));
    // Later edits of the live bundle do not reach the snapshot.
    group->bundleAtIndex(1)->setOpacity(0.1f);
    EXPECT_FALSE(*shot->items()[1]->bundle() == *group->bundleAtIndex(1));
    PCStackSnapShotOwner all(new PCStackSnapShot());
    all.get()->addGroup(shot);
    // Drops the reference from new. The pointer is still used below, which relies on the snapshot
    // holding the group.
    shot->Release();
    EXPECT_EQ(all.get()->groups().size(), 1u);
    EXPECT_EQ(shot->load(nullptr), kVXErrInternal);
}
