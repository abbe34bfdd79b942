// Copies and archives of the resize stack: a copy through the archive, a
// unique copy and a copy made from an archive render the same full-size
// pixels as the stack they came from; a unique copy has its own identifiers
// and images while a plain copy shares them; an archive round trip keeps
// every bundle's settings and the processing order; bad archives are
// refused with their codes.

#include <gtest/gtest.h>

#include <cmath>

#include "GXCropState.h"
#include "GXModel.h"
#include "GXStackSettings.h"
#include "MXCustomDataSource.h"
#include "stack_test_util.h"
#include "vx/framework/VXCoreStackBundles.h"

using namespace stacktest;

namespace {

// A non-interactive stack with every kind of setting changed: size,
// crop, sharpening, grain.
void changeEverything(Stack& s) {
    GXStackCtrlr* c = s.ctrlr;
    s.resizeBy(0.5);
    auto* sharpening = c->sharpeningBundle();
    sharpening->setEnabled(true);
    sharpening->setUnsharpMaskFilterEnabled(true);
    sharpening->setProgressiveFilterEnabled(false);
    sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 180);
    c->filmGrainBundle()->setEnabled(true);
    c->filmGrainBundle()->setGrainAmount(0.4f);
    // A crop that acts (as in crop mode): the copies crop alike.
    c->resizeCropBundle()->setCropEnabled(true);
    c->resizeCropBundle()->setCropInfo(0, GXFloatRect{10, 8, 100, 70});
    s.model()->tilingFileName = QStringLiteral("tile");
}

uint64_t renderChecksum(GXStackCtrlr* c, VXRect* bounds = nullptr) {
    VXCoreStackCreateImageParams params(1.0f, QStringLiteral("export"));
    VXCoreImage* out = nullptr;
    EXPECT_EQ(0, c->createImage(params, &out));
    VXCoreImageOwner held(out);
    if (!out) return 0;
    if (bounds) *bounds = out->bounds();
    return checksum(out->vxImage());
}

CFRef<CFDataRef> archiveOf(GXStackCtrlr* c) {
    CFDataRef data = nullptr;
    EXPECT_EQ(0, c->createArchive(nullptr, data));
    return CFRef<CFDataRef>(data);
}

std::vector<QString> bundleIDs(GXStackCtrlr* c) {
    std::vector<QString> ids;
    for (int32_t i = 0; i < c->resizeGroup()->bundleCount(); ++i)
        ids.push_back(c->resizeGroup()->bundleAtIndex(i)->uniqueID());
    return ids;
}

} // namespace

TEST(StackCopies, EveryCopyRendersTheOriginalsPixels) {
    Stack s(makeDoc(240, 160, 16, 1, 3), false);
    changeEverything(s);
    VXRect origBounds{};
    const uint64_t original = renderChecksum(s.ctrlr, &origBounds);
    ASSERT_NE(original, 0u);
    EXPECT_EQ(origBounds.width, 100); // the crop of the half-size photo

    struct Case {
        const char* name;
        bool unique;
        bool fromArchive;
    } cases[] = {{"plain copy", false, false}, {"unique copy", true, false}, {"from archive", false, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        GXStackCtrlr* copy = nullptr;
        if (k.fromArchive) {
            CFRef<CFDataRef> archive = archiveOf(s.ctrlr);
            ASSERT_EQ(0, s.ctrlr->createStackCtrlrWithArchive(archive.get(), &copy, false, false, true));
        } else {
            VXCoreStackCtrlr* made = nullptr;
            ASSERT_EQ(0, s.ctrlr->createCopy(&made, k.unique));
            copy = dynamic_cast<GXStackCtrlr*>(made);
        }
        ASSERT_TRUE(copy);
        GXStackCtrlrOwner held(copy);
        VXRect bounds{};
        EXPECT_EQ(renderChecksum(copy, &bounds), original);
        EXPECT_EQ(bounds.width, origBounds.width);
        EXPECT_EQ(bounds.height, origBounds.height);
        EXPECT_EQ(copy->model()->tilingFileName, QStringLiteral("tile"));
        EXPECT_TRUE(copy->model()->scene() == s.model()->scene());
        copy->prepareToClose();
    }
}

// Entering the module resets the crop tool, which gives the crop bundle the
// photo's own rectangle. Out of crop mode that crop does not act: an
// enlargement or a reduction renders whole, in the stack and in its copies,
// also after the crop bundle is reset.
TEST(StackCopies, OutOfCropModeTheCropToolsRectangleLeavesTheResizedPhotoWhole) {
    const struct {
        double factor;
        bool resetFirst;
    } cases[] = {{2.0, false}, {4.0, false}, {0.5, false}, {2.0, true}};
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "x" << k.factor << (k.resetFirst ? " after a reset" : ""));
        Stack s(makeDoc(120, 90, 16, 1, 3), false);
        GXStackBundleCrop* crop = s.ctrlr->resizeCropBundle();
        ASSERT_TRUE(crop);
        if (k.resetFirst) {
            ASSERT_EQ(0, crop->reset());
        }
        crop->setCropState(VXCoreStackCropState{true, 0, VXRectF{0, 0, 120, 90}});
        s.resizeBy(k.factor);
        const int32_t w = int32_t(std::lround(120 * k.factor)), h = int32_t(std::lround(90 * k.factor));
        VXRect bounds{};
        renderChecksum(s.ctrlr, &bounds);
        EXPECT_EQ(w, bounds.width);
        EXPECT_EQ(h, bounds.height);
        GXStackCtrlr* copy = nullptr;
        ASSERT_EQ(0, s.ctrlr->cloneFromArchive(&copy, false, false));
        GXStackCtrlrOwner held(copy);
        renderChecksum(copy, &bounds);
        EXPECT_EQ(w, bounds.width);
        EXPECT_EQ(h, bounds.height);
        copy->prepareToClose();
    }
}

TEST(StackCopies, UniqueCopyHasNewIdentifiersAndOwnImagesPlainCopyShares) {
    Stack s(makeDoc(120, 90, 16, 1, 3), false);
    changeEverything(s);
    VXCoreStackCtrlr* made = nullptr;
    ASSERT_EQ(0, s.ctrlr->createCopy(&made, false));
    GXStackCtrlrOwner plain(dynamic_cast<GXStackCtrlr*>(made));
    ASSERT_EQ(0, s.ctrlr->createCopy(&made, true));
    GXStackCtrlrOwner unique(dynamic_cast<GXStackCtrlr*>(made));
    ASSERT_TRUE(plain && unique);

    EXPECT_EQ(plain.get()->base100Image(), s.ctrlr->base100Image());
    EXPECT_EQ(plain.get()->documentSizeBundle()->sourceImage(), s.ds()->sourceImage());
    EXPECT_EQ(bundleIDs(plain.get()), bundleIDs(s.ctrlr));

    EXPECT_NE(unique.get()->base100Image(), s.ctrlr->base100Image());
    EXPECT_NE(unique.get()->documentSizeBundle()->sourceImage(), s.ds()->sourceImage());
    EXPECT_EQ(checksum(unique.get()->base100Image()), checksum(s.ctrlr->base100Image()));
    EXPECT_NE(unique.get()->modelID(), s.ctrlr->modelID());
    const std::vector<QString> mine = bundleIDs(s.ctrlr), theirs = bundleIDs(unique.get());
    ASSERT_EQ(mine.size(), theirs.size());
    for (size_t i = 0; i < mine.size(); ++i)
        EXPECT_NE(mine[i], theirs[i]) << i;
    plain.get()->prepareToClose();
    unique.get()->prepareToClose();
}

TEST(StackCopies, ArchiveRoundTripKeepsSettingsAndOrder) {
    Stack s(makeDoc(200, 150, 16, 1, 3), false);
    changeEverything(s);
    // Tiling settings travel only while tiling is on.
    s.model()->setTilingEnabled(true);
    s.model()->setTilingUseCount(true);
    ASSERT_EQ(0, s.model()->setTileColumns(4));
    // An order other than the one a new stack has: film grain before
    // sharpening.
    GXStackGroupResize* group = s.ctrlr->resizeGroup();
    const int32_t grain = group->indexOfNode(s.ctrlr->filmGrainBundle());
    const int32_t sharpening = group->indexOfNode(s.ctrlr->sharpeningBundle());
    ASSERT_EQ(0, group->moveNode(grain, sharpening));
    CFRef<CFDataRef> archive = archiveOf(s.ctrlr);

    Stack t(makeDoc(200, 150, 16, 1, 3), false);
    ASSERT_EQ(0, t.ctrlr->loadArchive(archive.get()));
    GXStackGroupResize* loaded = t.ctrlr->resizeGroup();
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->bundleCount(), group->bundleCount());
    for (int32_t i = 0; i < group->bundleCount(); ++i) {
        VXCoreStackBundle* a = group->bundleAtIndex(i);
        VXCoreStackBundle* b = loaded->bundleAtIndex(i);
        SCOPED_TRACE(a->classID().toStdString());
        EXPECT_EQ(a->classID(), b->classID());
        CFMutableDictionaryRef ai = nullptr, bi = nullptr;
        ASSERT_EQ(0, a->createInfoUndo(&ai));
        ASSERT_EQ(0, b->createInfoUndo(&bi));
        CFRef<CFMutableDictionaryRef> ah(ai), bh(bi);
        EXPECT_TRUE(CFEqual(ai, bi));
    }
    // The loaded stack's own members are its loaded bundles.
    EXPECT_EQ(t.ctrlr->documentSizeBundle()->group(), loaded);
    EXPECT_EQ(t.ctrlr->tilingBundle()->group(), loaded);
    EXPECT_EQ(t.ctrlr->galleryWrapBundle()->group(), loaded);
    EXPECT_EQ(t.model()->tileColumns(), 4);
    // The framework's own load (no delegate) wires the bundles as well.
    Stack u(makeDoc(200, 150, 16, 1, 3), false);
    ASSERT_EQ(0, u.ctrlr->configureArchive(nullptr, archive.get()));
    EXPECT_TRUE(CFEqual(archiveOf(u.ctrlr).get(), archive.get()));
    // And its archive is the same again: a second round keeps the order.
    CFRef<CFDataRef> again = archiveOf(t.ctrlr);
    EXPECT_TRUE(CFEqual(archive.get(), again.get()));
    EXPECT_EQ(renderChecksum(t.ctrlr), renderChecksum(s.ctrlr));
}

TEST(StackCopies, BadArchivesAreRefusedWithTheirCodes) {
    Stack s(makeDoc(64, 48, 16, 1, 3), false);
    EXPECT_EQ(s.ctrlr->loadArchive(nullptr), 1005);
    const char junk[] = "not an archive";
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(junk), sizeof junk));
    EXPECT_EQ(s.ctrlr->loadArchive(data.get()), 1003);
    // The stack is whole after the refusal.
    EXPECT_TRUE(s.ctrlr->documentSizeBundle() && s.ctrlr->tilingBundle() && s.ctrlr->galleryWrapBundle());
    EXPECT_EQ(s.ctrlr->resizeGroup()->bundleCount(), 8);
    GXStackCtrlr* copy = nullptr;
    EXPECT_EQ(s.ctrlr->createStackCtrlrWithArchive(nullptr, &copy, false, false, true), 1005);
    EXPECT_EQ(copy, nullptr);
}

TEST(StackCopies, PresetSettingsSayWhatTheStackHolds) {
    Stack s(makeDoc(64, 48, 16, 1, 3), false);
    GXStackSettingsOwner none(new GXStackSettings(QStringList()));
    EXPECT_FALSE(none.get()->mIncludeResizeGroup);
    GXStackSettingsOwner settings(new GXStackSettings({QString::fromLatin1(PCModel::kGroupResize)}));
    EXPECT_TRUE(settings.get()->mIncludeResizeGroup);
    ASSERT_EQ(0, s.ctrlr->fillStackSettings(settings.get()));
    EXPECT_TRUE(settings.get()->mIncludeResizeGroup);
    EXPECT_FALSE(settings.get()->mCropped);
    EXPECT_EQ(settings.get()->mRect.width, 64);
    s.ctrlr->resizeCropBundle()->setCropInfo(0, GXFloatRect{1, 1, 20, 20});
    ASSERT_EQ(0, s.ctrlr->fillStackSettings(settings.get()));
    EXPECT_TRUE(settings.get()->mCropped);
    EXPECT_FALSE(settings.get()->hasNothingToSave());
}

TEST(StackCopies, MissingBundlesOfAnArchiveAreMadeByTheNextEnsure) {
    Stack s(makeDoc(64, 48, 16, 1, 3), false);
    GXStackGroupResize* group = s.ctrlr->resizeGroup();
    ASSERT_EQ(0, group->removeNode(s.ctrlr->tilingBundle()));
    CFRef<CFDataRef> archive = archiveOf(s.ctrlr);
    Stack t(makeDoc(64, 48, 16, 1, 3), false);
    ASSERT_EQ(0, t.ctrlr->loadArchive(archive.get()));
    EXPECT_EQ(t.ctrlr->tilingBundle(), nullptr); // no stale member of the old group
    EXPECT_EQ(t.ctrlr->resizeGroup()->bundleCount(), 7);
    ASSERT_EQ(0, t.ctrlr->ensureResizeGroup());
    ASSERT_NE(t.ctrlr->tilingBundle(), nullptr);
    EXPECT_EQ(t.ctrlr->tilingBundle()->group(), t.ctrlr->resizeGroup());
    EXPECT_EQ(t.ctrlr->resizeGroup()->bundleCount(), 8);
}

TEST(StackCopies, CopyPlacesItsTargetRectangleByTheScene) {
    Stack s(makeDoc(1100, 700, 16, 1, 3), false);
    s.model()->setScene(MXScene(0.5, 0.5, 11, 21, 1000, 600));
    VXCoreStackCtrlr* made = nullptr;
    ASSERT_EQ(0, s.ctrlr->createCopy(&made, false));
    GXStackCtrlrOwner copy(dynamic_cast<GXStackCtrlr*>(made));
    ASSERT_TRUE(copy);
    const VXRectF r = copy.get()->documentSizeBundle()->targetRect();
    EXPECT_EQ(r.x, 6);
    EXPECT_EQ(r.y, 11);
    EXPECT_EQ(r.width, 500);
    EXPECT_EQ(r.height, 300);
    copy.get()->prepareToClose();
}
