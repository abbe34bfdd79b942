// The face tool's layer: which part of the face box, or which placed eye
// or mouth corner, lies under a point for what is being placed, and how a
// drag of each part moves what is drawn.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vx/framework/VXCoreViewOverlayPortrait.h"

using Overlay = VXCoreViewOverlayPortrait;

TEST(PortraitOverlay, EachPartIsFoundWhereItLiesForWhatIsPlaced) {
    Overlay overlay;
    overlay.setFace(QRectF(40, 30, 100, 120)); // right 140, bottom 150
    overlay.setEyes({70, 75}, true, {110, 75}, true);
    overlay.setMouth({75, 125}, {105, 125}, true);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        Overlay::Editing editing;
        QPointF at;
        int part;
    } cases[] = {
        {Overlay::kEditingFace, {40, 30}, Overlay::kBoxTopLeft},
        {Overlay::kEditingFace, {146, 24}, Overlay::kBoxTopRight},
        {Overlay::kEditingFace, {140, 150}, Overlay::kBoxBottomRight},
        {Overlay::kEditingFace, {35, 155}, Overlay::kBoxBottomLeft},
        {Overlay::kEditingFace, {90, 27}, Overlay::kBoxTop},
        {Overlay::kEditingFace, {90, 157}, Overlay::kBoxBottom},
        {Overlay::kEditingFace, {43, 90}, Overlay::kBoxLeft},
        {Overlay::kEditingFace, {133, 90}, Overlay::kBoxRight},
        {Overlay::kEditingFace, {90, 90}, Overlay::kBoxInside},
        // The eyes are not taken while the box is placed.
        {Overlay::kEditingFace, {70, 75}, Overlay::kBoxInside},
        {Overlay::kEditingFace, {90, 159}, Overlay::kBoxBeside},
        {Overlay::kEditingFace, {10, 10}, Overlay::kBoxBeside},
        {Overlay::kEditingFace, {nan, 10}, Overlay::kNone},
        {Overlay::kEditingEyes, {72, 77}, Overlay::kLeftEye},
        {Overlay::kEditingEyes, {108, 75}, Overlay::kRightEye},
        {Overlay::kEditingEyes, {90, 75}, Overlay::kNone},
        {Overlay::kEditingEyes, {77, 125}, Overlay::kNone},
        {Overlay::kEditingMouth, {77, 125}, Overlay::kLeftMouth},
        {Overlay::kEditingMouth, {104, 129}, Overlay::kRightMouth},
        {Overlay::kEditingMouth, {40, 30}, Overlay::kNone},
        {Overlay::kEditingNothing, {90, 90}, Overlay::kNone},
    };
    for (const auto& c : cases) {
        overlay.setEditing(c.editing);
        EXPECT_EQ(c.part, overlay.hitTest(c.at, 8)) << c.editing << " at " << c.at.x() << ", " << c.at.y();
    }
    // Of two eyes within reach the nearer; none at all while a click waits
    // for its pair, or for an eye switched off; without a box every press
    // draws one.
    overlay.setEditing(Overlay::kEditingEyes);
    overlay.setEyes({70, 75}, true, {80, 75}, true);
    EXPECT_EQ(Overlay::kRightEye, overlay.hitTest({76, 75}, 8));
    overlay.setPending({{20, 20}});
    EXPECT_EQ(Overlay::kNone, overlay.hitTest({70, 75}, 8));
    overlay.setPending({});
    overlay.setEyes({70, 75}, false, {110, 75}, true);
    EXPECT_EQ(Overlay::kNone, overlay.hitTest({70, 75}, 8));
    overlay.setEditing(Overlay::kEditingFace);
    overlay.setFace(QRectF());
    EXPECT_EQ(Overlay::kBoxBeside, overlay.hitTest({90, 90}, 8));
    // The hit test answers only the codes it names.
    overlay.setFace(QRectF(40, 30, 100, 120));
    for (int y = 0; y < 200; y += 3)
        for (int x = 0; x < 200; x += 3) {
            const int part = overlay.hitTest(QPointF(x, y), 8);
            EXPECT_TRUE((part >= 1 && part <= 4) || (part >= 21 && part <= 26)) << part;
        }
}

TEST(PortraitOverlay, ADragMovesWhatIsDrawnUntilItEnds) {
    Overlay overlay;
    const QRectF box(40, 30, 100, 120);
    overlay.setFace(box);
    overlay.setEyes({70, 75}, true, {110, 75}, true);
    overlay.setMouth({75, 125}, {105, 125}, true);
    const struct {
        int part;
        QRectF shown;
    } boxes[] = {
        {Overlay::kBoxInside, {50, 35, 100, 120}},
        {Overlay::kBoxTopLeft, {50, 35, 90, 115}},
        {Overlay::kBoxTopRight, {40, 35, 110, 115}},
        {Overlay::kBoxBottomRight, {40, 30, 110, 125}},
        {Overlay::kBoxBottomLeft, {50, 30, 90, 125}},
        {Overlay::kBoxTop, {40, 35, 100, 115}},
        {Overlay::kBoxBottom, {40, 30, 100, 125}},
        {Overlay::kBoxLeft, {50, 30, 90, 120}},
        {Overlay::kBoxRight, {40, 30, 110, 120}},
        // Beside: the box the drag spans.
        {Overlay::kBoxBeside, {90, 90, 10, 5}},
    };
    overlay.setEditing(Overlay::kEditingFace);
    for (const auto& c : boxes) {
        // From (90, 90) to (100, 95) in two moves.
        ASSERT_TRUE(overlay.drag({94, 92}, {90, 90}, c.part)) << c.part;
        ASSERT_TRUE(overlay.drag({100, 95}, {94, 92}, c.part)) << c.part;
        EXPECT_EQ(c.shown, overlay.shownFace()) << c.part;
        overlay.endDrag();
        EXPECT_EQ(box, overlay.shownFace()) << c.part;
    }
    // A corner dragged past the far one turns the box the right way.
    ASSERT_TRUE(overlay.drag({160, 170}, {40, 30}, Overlay::kBoxTopLeft));
    EXPECT_EQ(QRectF(140, 150, 20, 20), overlay.shownFace());
    overlay.endDrag();
    // Points move while their part is placed; a box part needs the face.
    EXPECT_FALSE(overlay.drag({1, 1}, {0, 0}, Overlay::kBoxTopRight + 100));
    overlay.setEditing(Overlay::kEditingMouth);
    EXPECT_FALSE(overlay.drag({1, 1}, {0, 0}, Overlay::kBoxInside));
    for (const int part : {int(Overlay::kRightEye), int(Overlay::kLeftEye), int(Overlay::kLeftMouth),
                           int(Overlay::kRightMouth)}) {
        QPointF placed, shown;
        ASSERT_TRUE(overlay.pointOf(part, &placed)) << part;
        ASSERT_TRUE(overlay.drag(placed + QPointF(3, -2), placed, part)) << part;
        ASSERT_TRUE(overlay.shownPointOf(part, &shown));
        EXPECT_EQ(placed + QPointF(3, -2), shown) << part;
        overlay.endDrag();
        ASSERT_TRUE(overlay.shownPointOf(part, &shown));
        EXPECT_EQ(placed, shown) << part;
    }
    overlay.setMouth({75, 125}, {105, 125}, false);
    EXPECT_FALSE(overlay.drag({1, 1}, {0, 0}, Overlay::kLeftMouth));
    EXPECT_FALSE(overlay.pointOf(Overlay::kLeftMouth, nullptr));
}
