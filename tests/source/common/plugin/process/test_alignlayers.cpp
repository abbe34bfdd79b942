// Align Visible Layers: a layer whose photo is the lowest one's moved by a
// few pixels goes to the place where the two lie on each other; the
// command moves it there as one step and undo puts it back.

#include <gtest/gtest.h>

#include <QUndoStack>

#include <algorithm>
#include <array>
#include <cmath>

#include "pcalignlayers.h"
#include "pcundocmdalignlayers.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackDocBuilder.h"
#include "vx/imaging/VXImage.h"

namespace {

// A textured scene seen with its origin at (dx, dy).
VXImageRef render(int w, int h, double dx, double dy) {
    VXImageRef image = nullptr;
    EXPECT_EQ(
        VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image),
        0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const double px = x + 0.5 - dx, py = y + 0.5 - dy;
            double v = 0.5 + 0.15 * std::sin(px * 0.071 + py * 0.023) +
                       0.1 * std::sin(px * -0.031 + py * 0.093) + 0.08 * std::sin((px + 0.6 * py) * 0.19);
            for (const auto& b : {std::array<double, 3>{60, 50, 14}, {190, 80, 20}, {120, 150, 11}}) {
                const double ex = px - b[0], ey = py - b[1];
                v += 0.25 * std::exp(-(ex * ex + ey * ey) / (2 * b[2] * b[2]));
            }
            const uint8_t s = uint8_t(std::lround(std::clamp(v, 0.0, 1.0) * 255));
            for (int c = 0; c < 3; ++c)
                *VXImageGetSamplePointer(image, x, y, c) = s;
        }
    return image;
}

VXCoreStackLayer* layerOf(VXImageRef image, const QString& name) {
    VXCoreStackLayer* layer = nullptr;
    EXPECT_EQ(VXCoreStackDocBuilder::createLayer(image, nullptr, name, &layer), kVXNoErr);
    VXImageRelease(image);
    return layer;
}

} // namespace

TEST(PCAlignLayers, AMovedLayerGoesWhereItLiesOnTheLowestAndUndoPutsItBack) {
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    VXCoreStackLayerOwner bottom(layerOf(render(240, 180, 0, 0), "Bottom"));
    VXCoreStackLayerOwner moved(layerOf(render(240, 180, 6, -4), "Moved"));
    ASSERT_TRUE(bottom.get() && moved.get());
    ASSERT_EQ(doc.get()->insertLayerAtIndex(bottom.get(), 0), kVXNoErr);
    ASSERT_EQ(doc.get()->insertLayerAtIndex(moved.get(), 1), kVXNoErr);
    const QList<VXCoreStackLayer*> layers{bottom.get(), moved.get()};

    PCAlignLayers align(doc.get(), layers);
    ASSERT_EQ(align.align(), kVXNoErr);
    ASSERT_EQ(align.origins().size(), 2);
    EXPECT_EQ(align.origins().at(0), QPoint(0, 0)) << "the lowest stays";
    EXPECT_EQ(align.origins().at(1), QPoint(-6, 4));

    int changed = 0;
    QUndoStack undo;
    undo.push(new PCUndoCmdAlignLayers(doc.get(), layers, align.origins(), [&changed] { ++changed; }));
    EXPECT_EQ(undo.undoText(), "Align Layers");
    EXPECT_EQ(moved.get()->origin(), QPoint(-6, 4));
    EXPECT_FALSE(moved.get()->wholeCanvas());
    undo.undo();
    EXPECT_EQ(moved.get()->origin(), QPoint(0, 0));
    EXPECT_TRUE(moved.get()->wholeCanvas());
    undo.redo();
    EXPECT_EQ(moved.get()->origin(), QPoint(-6, 4));
    EXPECT_EQ(changed, 3);

    // One layer, or a layer the document does not hold: refused.
    EXPECT_EQ(PCAlignLayers(doc.get(), {bottom.get()}).align(), kVXErrBadArgument);
    VXCoreStackLayerOwner stray(layerOf(render(240, 180, 0, 0), "Stray"));
    EXPECT_EQ(PCAlignLayers(doc.get(), {bottom.get(), stray.get()}).align(), kVXErrNullObject);
}
