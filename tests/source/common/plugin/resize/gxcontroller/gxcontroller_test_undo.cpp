// Undoable changes through the resize controller: a drag bracketed by begin
// and end messages is one undo step, each reset kind undoes and redoes, and
// a refused size or resolution shows the model's text and falls back.

#include <functional>

#include "MXStrings.h"
#include "gxcontroller_test_util.h"
#include "log_capture.h"
#include "vx/framework/VXCoreStackBundles.h"

using namespace ctrltest;
using scalora_test::LogCapture;

// Each row runs begin, change, begin, change, end on a fresh rig and compares whole archives. Undo
// must therefore land before step 0 and not between the steps: the width row goes 300 then 320,
// and one undo has to skip 300 as well.
TEST(ControllerUndo, ADragIsOneUndoStepBackToTheStateBeforeTheFirstBegin) {
    struct Bracket {
        const char* what;
        int32_t begin, end;
        // The step number makes the two changes differ (300 and 320, 3 and 4, 0.5 and 0.6), so a
        // snapshot retaken at the second begin would show up as a wrong undo state.
        std::function<void(Rig&, int step)> change;
    } brackets[] = {
        {"document size", 35, 36, [](Rig& r, int step) { r.send(51, 0, 300 + 20 * step); }},
        {"tiling", 37, 38,
         [](Rig& r, int step) {
             r.send(83, 1);
             r.send(84, 0, 3 + step);
         }},
        {"gallery wrap", 39, 40, [](Rig& r, int step) { r.send(97, 0, 0.5 + 0.1 * step); }},
    };
    for (const Bracket& b : brackets) {
        SCOPED_TRACE(b.what);
        DialogRecorder dialogs;
        Rig r;
        const auto before = r.archive();
        r.send(b.begin);
        b.change(r, 0);
        r.send(b.begin); // a second begin while one is open is ignored
        b.change(r, 1);
        // Read after both changes, so the single extra refresh expected below can come only from
        // the end message.
        const int refreshes = r.view.refreshes;
        r.send(b.end);
        EXPECT_EQ(refreshes + 1, r.view.refreshes);
        ASSERT_EQ(1, r.undo.count());
        const auto after = r.archive();
        // Without this check, changes that had no effect would let the undo comparison pass for
        // nothing.
        EXPECT_FALSE(sameData(before, after));
        r.undo.undo();
        EXPECT_TRUE(sameData(before, r.archive()));
        r.undo.redo();
        EXPECT_TRUE(sameData(after, r.archive()));
    }
}

TEST(ControllerUndo, DragOfTheWidthUndoesTheModelAndThePreviewFollows) {
    DialogRecorder dialogs;
    Rig r; // 200 x 150
    r.send(35);
    r.send(51, 0, 300);
    r.send(51, 0, 320);
    r.send(36);
    EXPECT_EQ(320, r.view.fields.pixelWidth);
    EXPECT_FLOAT_EQ(320.0f, r.stack->documentSizeBundle()->targetRect().width);
    // Taken after the drag, which may have notified the view already, so the increase below
    // belongs to the undo alone.
    const int changes = r.view.modelChanges;
    r.undo.undo();
    EXPECT_EQ(200, r.model()->targetWidth(kMXUnitPixels));
    EXPECT_FLOAT_EQ(200.0f, r.stack->documentSizeBundle()->targetRect().width);
    EXPECT_GT(r.view.modelChanges, changes);
    r.undo.redo();
    EXPECT_EQ(320, r.model()->targetWidth(kMXUnitPixels));
}

// An end with no open bracket returns 0, pushes no step and still refreshes the view, hence two
// refreshes for the two ends. In crop mode a complete bracket behaves the same way at its end.
TEST(ControllerUndo, EndWithoutBeginOnlyRefreshesAndCropModeDropsTheChange) {
    DialogRecorder dialogs;
    Rig r;
    int refreshes = r.view.refreshes;
    EXPECT_EQ(0, r.send(36));
    EXPECT_EQ(0, r.send(38));
    EXPECT_EQ(0, r.undo.count());
    EXPECT_EQ(refreshes + 2, r.view.refreshes);

    // While the crop tool holds the stack, its own command carries the
    // document size.
    r.stack->setCropMode(true);
    r.send(35);
    r.send(51, 0, 260);
    refreshes = r.view.refreshes;
    r.send(36);
    EXPECT_EQ(0, r.undo.count());
    EXPECT_EQ(refreshes + 1, r.view.refreshes);
    // The dropped change does not linger: the next bracket opens afresh.
    r.stack->setCropMode(false);
    // The state is captured anew because the crop-mode messages came in between. If the snapshot
    // of that earlier begin were still held, the begin below would be ignored as a second one, and
    // undo would return to the older state.
    const auto before = r.archive();
    r.send(35);
    r.send(51, 0, 280);
    r.send(36);
    ASSERT_EQ(1, r.undo.count());
    r.undo.undo();
    EXPECT_TRUE(sameData(before, r.archive()));
}

TEST(ControllerUndo, WithoutAnUndoStackTheEndIsRefusedAndNothingBreaks) {
    DialogRecorder dialogs;
    Rig r;
    GXController bare(nullptr);
    // This controller borrows the rig's document and stack, and is detached from both before it
    // goes out of scope.
    bare.setStackCtrlr(r.doc.get(), r.stack);
    LogCapture log;
    // Begin succeeds without an undo stack; the null is reported only where a step has to be
    // pushed, at the end message and at the reset sent by 12.
    EXPECT_EQ(0, bare.SendMessage(35, 0, 0));
    bare.SendMessage(51, 0, 240);
    EXPECT_EQ(kVXErrNullObject, bare.SendMessage(36, 0, 0));
    EXPECT_EQ(kVXErrNullObject, bare.SendMessage(12, 0, 0));
    bare.setStackCtrlr(nullptr, nullptr);
}

TEST(ControllerUndo, EveryResetKindUndoesAndRedoes) {
    struct Route {
        int32_t kind;
        std::function<void(Rig&)> reset;
    } routes[] = {
        {1, [](Rig& r) { r.ctrl->resetSettings(); }},
        {2, [](Rig& r) { r.ctrl->resetAllAndCrop(); }},
        {3, [](Rig& r) { r.ctrl->resetCropSettings(); }},
        {4, [](Rig& r) { r.send(12); }},
        {5, [](Rig& r) { r.send(75); }},
        {6, [](Rig& r) { r.send(116); }},
        {7, [](Rig& r) { r.send(117); }},
        {8, [](Rig& r) { r.send(91); }},
        {9, [](Rig& r) { r.send(100); }},
    };
    for (const Route& route : routes) {
        SCOPED_TRACE(route.kind);
        DialogRecorder dialogs;
        Rig r;
        // Several settings are changed first so that the resets have something to take back.
        r.send(51, 0, 260);
        r.send(45, 5);
        r.send(83, 1);
        r.send(84, 0, 9);
        r.send(96, 1);
        r.stack->sharpeningBundle()->setEnabled(true);
        r.stack->filmGrainBundle()->setEnabled(true);
        r.stack->filmGrainBundle()->setGrainAmount(0.4f);
        const auto before = r.archive();
        // The engine's values are compared apart from the archive, so an undo that restored the
        // saved settings but left the engine behind would fail.
        const auto engine = r.engineValues();
        const int refreshes = r.view.refreshes;
        route.reset(r);
        // This holds for kind 3 too: a crop reset that changes nothing still pushes its step.
        ASSERT_EQ(1, r.undo.count());
        EXPECT_GT(r.view.refreshes, refreshes);
        const auto afterReset = r.archive();
        if (route.kind != 3) { // no crop was made
            EXPECT_FALSE(sameData(before, afterReset));
        }
        // Only kind 1 makes the view fit, and it does so once; this is checked before undo and
        // redo can add to the count.
        EXPECT_EQ(route.kind == 1 ? 1 : 0, r.view.fits);
        r.undo.undo();
        EXPECT_TRUE(sameData(before, r.archive()));
        EXPECT_EQ(engine, r.engineValues());
        r.undo.redo();
        EXPECT_TRUE(sameData(afterReset, r.archive()));
    }
}

TEST(ControllerUndo, ARefusedWidthShowsTheModelsTextAndFallsBackToFourTimes) {
    struct Case {
        const char* what;
        int32_t message;
        int64_t integer;
        double value;
    } cases[] = {
        {"document width in pixels", 1, 100, 2.0e6},
        {"pixel width", 51, 0, 2.0e6},
        {"pixel height", 53, 0, 2.0e6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DialogRecorder dialogs;
        Rig r; // 200 x 150
        // The refusal is still returned although a fallback size has been applied, so an error
        // here does not mean that the model is unchanged.
        EXPECT_EQ(kVXErrSizeRefused, r.send(c.message, c.integer, c.value));
        // Exactly one text is expected: falling back adds no second message. The assertion also
        // protects the read of the first entry below.
        ASSERT_EQ(1, dialogs.texts.size());
        EXPECT_EQ(MXStrings::messageForCode(kVXErrSizeRefused), dialogs.texts[0]);
        // Proportions are kept, so both sides went to 400 %.
        EXPECT_EQ(800, r.model()->targetWidth(kMXUnitPixels));
        EXPECT_EQ(600, r.model()->targetHeight(kMXUnitPixels));
        EXPECT_EQ(800, r.view.fields.pixelWidth);
        EXPECT_EQ(600, r.view.fields.pixelHeight);
    }
}

TEST(ControllerUndo, WhenTheFallBackDoesNotFitEitherTheOldSizeStays) {
    DialogRecorder dialogs;
    Rig r; // 200 x 150, the engine's largest side cut to 600 pixels
    ASSERT_EQ(0, r.model()->setSource(200, 150, 300, 3, 600));
    EXPECT_EQ(0, r.send(51, 0, 300));
    // Four times 200 is 800, which exceeds the limit of 600, so the fallback is refused as well.
    // The width stays at the 300 accepted just before, not at the original 200, and the user still
    // sees one message.
    EXPECT_EQ(kVXErrSizeRefused, r.send(51, 0, 5000));
    EXPECT_EQ(1, dialogs.texts.size());
    EXPECT_EQ(300, r.model()->targetWidth(kMXUnitPixels));
    EXPECT_EQ(300, r.view.fields.pixelWidth);
}

TEST(ControllerUndo, ARefusedResolutionShowsTheModelsTextAndFallsBack) {
    DialogRecorder dialogs;
    Rig r; // 300 ppi
    EXPECT_EQ(kVXErrSizeRefused, r.send(5, 0, 5000));
    ASSERT_EQ(1, dialogs.texts.size());
    EXPECT_EQ(MXStrings::messageForCode(kVXErrSizeRefused), dialogs.texts[0]);
    // The resolution at which the photo is scaled to 400 %.
    EXPECT_EQ(1200, r.model()->resolution(kMXResPerInch));
    EXPECT_EQ(1200, r.view.fields.resolution);
    // The print width is kept: 200 / 300 inch equals 800 / 1200 inch, so four times the resolution
    // gives four times the pixels.
    EXPECT_EQ(800, r.view.fields.pixelWidth);
}

TEST(ControllerUndo, TileOverlapAboveHalfAfterATileChangeIsCorrectedWithItsMessage) {
    // A 2-inch overlap; the tile width then shrinks under it.
    struct Case {
        // The limit is half the tile, inclusive. Half of 3.99999 is just under the 2-inch overlap
        // and forces a correction, while half of 4 is exactly 2 and is accepted.
        double tileWidthInches;
        bool corrected;
    } cases[] = {{3.99999, true}, {4, false}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tileWidthInches);
        DialogRecorder dialogs;
        Rig r;
        r.send(83, 1);
        // The units are set before the values, so that the overlap and the tile width below are
        // taken as inches.
        r.send(89, kGXTileUnitInches);
        r.send(90, kGXTileUnitInches);
        ASSERT_EQ(0, r.send(88, 0, 2));
        r.send(84, 0, c.tileWidthInches);
        EXPECT_EQ(c.corrected ? 1 : 0, dialogs.texts.count(MXStrings::messageForCode(kVXErrOverlapRefused)));
        if (c.corrected) {
            // A corrected overlap is pinned to half the tile, so it is read as a percentage. An
            // accepted one keeps its 2 inches, which would be 50 percent of a 4-inch tile but 40
            // percent of a 5-inch one.
            EXPECT_DOUBLE_EQ(50, r.model()->tilingOverlap(kGXTileUnitPercent));
        } else {
            EXPECT_DOUBLE_EQ(2, r.model()->tilingOverlap(kGXTileUnitInches));
        }
    }
}
