// Resets of the resize stack and the two resize undo commands on the
// module's undo stack: each reset kind changes what it names and nothing
// else, undo brings the whole stack and model back (bundles, enabled states,
// crop, previews), redo replays; a crop and settings taken over from another
// stack likewise. No view, panes or crop tool exist here: the commands must
// still do their work, and call the parts that are given.

#include <gtest/gtest.h>

#include "GXModel.h"
#include "GXUndoCmdCropAndPreset.h"
#include "GXUndoCmdResetSettings.h"
#include "MXCustomDataSource.h"
#include "stack_test_util.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/moduleframework/KMFUndoStack.h"

using namespace stacktest;

namespace {

// What the resets name, read from a stack.
struct Fingerprint {
    uint32_t width = 0, height = 0; // size
    float cropWidth = 0;            // crop
    bool cropped = false;           //
    bool sharpening = false;        // sharpening
    float strength = 0;             //
    bool grain = false;             // grain
    float grainAmount = 0;          //
    bool tilingBundle = false;      // tiling
    bool tiling = false;            //
    int32_t columns = 0;            //
    bool wrapBundle = false;        // gallery wrap
    bool wrapPreview = false;       //
    double wrapThickness = 0;       //
    int32_t bias = 0;               // engine
};

// One value for each thing a reset can name. kParts is the count that ends the loops over the
// parts; a new part goes before it and needs its own case in samePart, whose default compares the
// engine.
enum Part { kSize, kCrop, kSharpening, kGrain, kTiling, kWrap, kEngine, kParts };

// Reads the state from the places that hold it: the bundles, the model and its data source. Crop
// and tiling each sit in a bundle and in the model, so both are read, and a reset that clears one
// alone is caught.
Fingerprint read(GXStackCtrlr* c) {
    Fingerprint f;
    GXModel* m = c->model();
    f.width = m->targetPixelWidth();
    f.height = m->targetPixelHeight();
    GXFloatRect rect;
    c->resizeCropBundle()->cropInfo(nullptr, &rect);
    f.cropWidth = rect.width;
    f.cropped = m->cropState.imageIsCropped;
    f.sharpening = c->sharpeningBundle()->enabled();
    f.strength = c->sharpeningBundle()->unsharpMaskStackItem()->paramFloat("UnsharpMaskStrength");
    f.grain = c->filmGrainBundle()->enabled();
    f.grainAmount = c->filmGrainBundle()->grainAmount();
    f.tilingBundle = c->tilingBundle()->enabled();
    f.tiling = m->tilingEnabled();
    f.columns = m->tileColumns();
    f.wrapBundle = c->galleryWrapBundle()->enabled();
    f.wrapPreview = m->dataSource()->galleryWrapPreview();
    f.wrapThickness = m->galleryWrapThickness(kGXTileUnitPixels);
    f.bias = m->dataSource()->bias;
    return f;
}

// `exact` compares the wrap thickness too; a reset gives the thickness that
// suits the size at the time, not the one a new stack starts with.
bool samePart(const Fingerprint& a, const Fingerprint& b, int part, bool exact = true) {
    switch (part) {
    case kSize:
        return a.width == b.width && a.height == b.height;
    case kCrop:
        return a.cropWidth == b.cropWidth && a.cropped == b.cropped;
    case kSharpening:
        return a.sharpening == b.sharpening && a.strength == b.strength;
    case kGrain:
        return a.grain == b.grain && a.grainAmount == b.grainAmount;
    case kTiling:
        return a.tilingBundle == b.tilingBundle && a.tiling == b.tiling && a.columns == b.columns;
    case kWrap:
        return a.wrapBundle == b.wrapBundle && a.wrapPreview == b.wrapPreview &&
               (!exact || std::abs(a.wrapThickness - b.wrapThickness) < 1e-6);
    default:
        return a.bias == b.bias;
    }
}

// Compares the wrap thickness as well, since undo and redo must bring back the number itself.
bool sameAll(const Fingerprint& a, const Fingerprint& b) {
    for (int p = 0; p < kParts; ++p)
        if (!samePart(a, b, p)) return false;
    return true;
}

// Size, crop, sharpening, grain, tiling, gallery wrap and engine changed.
void changeEverythingOnce(Stack& s, double factor = 0.5, float strength = 180, int32_t columns = 4) {
    GXStackCtrlr* c = s.ctrlr;
    GXModel* m = s.model();
    s.resizeBy(factor);
    // The crop lives in the bundle and again in the model's cropState, so both are set, as read
    // looks at both.
    c->resizeCropBundle()->setCropInfo(0, GXFloatRect{4, 4, 60, 40});
    m->cropState.imageIsCropped = true;
    m->cropState.overlayRect = GXFloatRect{4, 4, 60, 40};
    m->cropState.cropMode = 2;
    m->cropState.cropPresetCategoryName = QStringLiteral("Prints");
    m->cropState.cropPresetCategoryIndex = 3;
    auto* sharpening = c->sharpeningBundle();
    sharpening->setEnabled(true);
    sharpening->setUnsharpMaskFilterEnabled(true);
    sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", strength);
    c->filmGrainBundle()->setEnabled(true);
    c->filmGrainBundle()->setGrainAmount(0.4f);
    m->setTilingEnabled(true);
    m->setTilingUseCount(true);
    // A failed ASSERT leaves this helper, not the test that called it, and the settings below it
    // stay unset.
    ASSERT_EQ(0, m->setTileColumns(uint32_t(columns)));
    c->tilingBundle()->setEnabled(true);
    m->setGalleryWrapPreview(true);
    m->setGalleryWrapThickness(80, kGXTileUnitPixels);
    c->galleryWrapBundle()->setEnabled(true);
    // bias is a plain field, so setting it tells nobody; the call after it makes the change known
    // to the data source.
    m->dataSource()->bias = 5;
    m->dataSource()->engineSettingsChanged();
}

// The stack as bytes, so that CFEqual on two archives also covers state that Fingerprint does not
// read. The CFRef takes over the created data.
CFRef<CFDataRef> undoArchiveOf(GXStackCtrlr* c) {
    CFDataRef data = nullptr;
    EXPECT_EQ(0, c->createArchive(nullptr, data));
    return CFRef<CFDataRef>(data);
}

} // namespace

// For each of the kinds 1 to 9: take a new stack, change the seven parts, push the reset, then
// undo, redo and undo again. Fingerprints tell which part went wrong, archives whether something
// else did.
TEST(StackUndo, EachResetKindChangesWhatItNamesUndoRestoresRedoReplays) {
    struct Case {
        int32_t kind;
        std::vector<int> parts; // the parts the reset brings back to a new stack's
    } cases[] = {
        {1, {kSize, kCrop, kSharpening, kGrain, kTiling, kWrap, kEngine}},
        {2, {kSize, kCrop, kSharpening, kGrain, kTiling, kWrap, kEngine}},
        {3, {kCrop}},
        {4, {kSize, kCrop}},
        {5, {kEngine}},
        {6, {kSharpening}},
        {7, {kGrain}},
        {8, {kTiling}},
        {9, {kWrap}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.kind);
        Stack s(makeDoc(200, 150, 16, 1, 3), false);
        const Fingerprint fresh = read(s.ctrlr);
        changeEverythingOnce(s);
        const Fingerprint changed = read(s.ctrlr);
        // If a part still equalled the fresh state, the check after the reset could not tell a
        // restored part from an untouched one.
        for (int p = 0; p < kParts; ++p)
            ASSERT_FALSE(samePart(fresh, changed, p)) << "part " << p << " was not changed";
        CFRef<CFDataRef> before = undoArchiveOf(s.ctrlr);

        int refreshes = 0, crops = 0;
        GXUndoCmdHooks hooks;
        hooks.refreshView = [&] { ++refreshes; };
        hooks.resetCrop = [&] { ++crops; };
        KMFUndoStack undo;
        // Made after the changes, so the state that undo brings back is changed and not fresh.
        auto* cmd = new GXUndoCmdResetSettings(k.kind, s.ctrlr, hooks);
        ASSERT_TRUE(cmd->isValid());
        undo.push(cmd); // runs redo
        const Fingerprint reset = read(s.ctrlr);
        for (int p = 0; p < kParts; ++p) {
            // Named parts must equal a new stack's, the others must be as the changes left them.
            // Kind 4, for example, resets size and crop, and the wrap thickness in pixels has to
            // stay the same although the size is new.
            const bool named = std::find(k.parts.begin(), k.parts.end(), p) != k.parts.end();
            EXPECT_TRUE(samePart(reset, named ? fresh : changed, p, !named)) << "part " << p;
        }
        EXPECT_GT(refreshes, 0);
        // The crop hook runs once for kinds 1 to 4, whose parts include the crop; from kind 5 on
        // it must stay silent.
        EXPECT_EQ(crops, k.kind <= 4 ? 1 : 0);
        CFRef<CFDataRef> afterReset = undoArchiveOf(s.ctrlr);

        undo.undo();
        EXPECT_TRUE(sameAll(read(s.ctrlr), changed));
        EXPECT_TRUE(CFEqual(undoArchiveOf(s.ctrlr).get(), before.get()));
        EXPECT_TRUE(s.model()->cropState.imageIsCropped);
        // The category index is not in Fingerprint, so it is checked by itself.
        EXPECT_EQ(s.model()->cropState.cropPresetCategoryIndex, 3);

        undo.redo();
        EXPECT_TRUE(sameAll(read(s.ctrlr), reset));
        EXPECT_TRUE(CFEqual(undoArchiveOf(s.ctrlr).get(), afterReset.get()));
        // A second undo shows that the redo did not spoil the stored state.
        undo.undo();
        EXPECT_TRUE(sameAll(read(s.ctrlr), changed));
    }
}

TEST(StackUndo, CropAndPresetFromAnotherStackUndoesAndReplays) {
    Stack s(makeDoc(200, 150, 16, 1, 3), false);
    Stack other(makeDoc(200, 150, 16, 1, 3), false);
    changeEverythingOnce(other, 0.75, 320, 6);
    const Fingerprint mine = read(s.ctrlr), theirs = read(other.ctrlr);
    ASSERT_FALSE(sameAll(mine, theirs));
    CFRef<CFDataRef> before = undoArchiveOf(s.ctrlr);

    QString shownCategory;
    GXUndoCmdHooks hooks;
    hooks.setCropPresetByName = [&](const QString& category, int32_t) { shownCategory = category; };
    KMFUndoStack undo;
    undo.push(new GXUndoCmdCropAndPreset(s.ctrlr, other.ctrlr, hooks));
    EXPECT_TRUE(sameAll(read(s.ctrlr), theirs));
    EXPECT_EQ(shownCategory, QStringLiteral("Prints")); // crop mode 2 shows its category
    EXPECT_TRUE(s.model()->scene() == other.model()->scene());
    const VXRectF target = s.ds()->targetRect();
    EXPECT_EQ(target.width, other.ds()->targetRect().width);
    CFRef<CFDataRef> taken = undoArchiveOf(s.ctrlr);

    // The other stack changes afterwards: a redo replays what was taken.
    other.resizeBy(0.25);
    undo.undo();
    EXPECT_TRUE(sameAll(read(s.ctrlr), mine));
    EXPECT_TRUE(CFEqual(undoArchiveOf(s.ctrlr).get(), before.get()));
    // The test sets no category on s, so undo passes Freeform to the hook, in place of Prints.
    EXPECT_EQ(shownCategory, QStringLiteral("Freeform"));
    undo.redo();
    // theirs was read before other was resized again, so a redo that looked at other now would
    // show a different width.
    EXPECT_EQ(read(s.ctrlr).width, theirs.width);
}

TEST(StackUndo, CropCommandWithoutTargetReplaysTheCropTakenAtFirstRedo) {
    Stack s(makeDoc(200, 150, 16, 1, 3), false);
    const Fingerprint plain = read(s.ctrlr);
    // Without a second stack the command keeps the state at construction for undo and takes the
    // crop to replay at its first redo. It therefore has to be built before the crop is made;
    // built later, undo would return to the cropped stack.
    auto* cmd = new GXUndoCmdCropAndPreset(s.ctrlr, nullptr, {});
    // The crop made with the crop tool before the command is pushed.
    s.ctrlr->resizeCropBundle()->setCropInfo(0, GXFloatRect{2, 2, 50, 30});
    s.model()->cropState.imageIsCropped = true;
    s.model()->cropState.overlayRect = GXFloatRect{2, 2, 50, 30};
    KMFUndoStack undo;
    undo.push(cmd);
    const Fingerprint cropped = read(s.ctrlr);
    EXPECT_EQ(cropped.cropWidth, 50);
    undo.undo();
    EXPECT_TRUE(sameAll(read(s.ctrlr), plain));
    undo.redo();
    EXPECT_TRUE(sameAll(read(s.ctrlr), cropped));
}

// Both commands are local objects called directly, with no undo stack between. With a null
// controller, redo and undo must return without using it, and the hooks are empty as well.
TEST(StackUndo, CommandsWithoutAStackDoNothing) {
    GXUndoCmdResetSettings reset(1, nullptr, {});
    EXPECT_FALSE(reset.isValid());
    reset.redo();
    reset.undo();
    GXUndoCmdCropAndPreset crop(nullptr, nullptr, {});
    EXPECT_FALSE(crop.isValid());
    crop.redo();
    crop.undo();
}

TEST(StackUndo, SnapshotOfAMissingGroupAndUnknownBundle) {
    Stack s(makeDoc(64, 48, 16, 1, 3), false);
    EXPECT_EQ(s.ctrlr->restoreSnapShot(nullptr), 1005);
    PCStackSnapShot* shot = nullptr;
    // An unknown group gives an error and leaves shot null, so there is nothing to release.
    EXPECT_EQ(s.ctrlr->createSnapShot({QStringLiteral("NoSuchGroup")}, &shot), 1016);
    EXPECT_EQ(shot, nullptr);
    // Kinds beyond the table do nothing.
    const Fingerprint f = read(s.ctrlr);
    // 42 is past the kinds 1 to 9 used above. It is not an error, so the return value does not
    // tell a caller that nothing was reset.
    EXPECT_EQ(s.ctrlr->resetSettings(42), 0);
    EXPECT_TRUE(sameAll(read(s.ctrlr), f));
}
