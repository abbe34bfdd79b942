// The resize model's parts that copies and undo rely on: fitting into a box
// (both orientations, the box turned to the photo), a full copy of the
// model, and the tiling preview switch reaching the data source.

#include <gtest/gtest.h>

#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "moirex_test_util.h"

using moirextest::ModelUnderTest;

TEST(ModelPersist, FitToSizeKeepsProportionsAndTurnsTheBox) {
    struct Case {
        int32_t w, h;
        double boxW, boxH;
        bool match;
        uint32_t outW, outH;
        bool swapped;
    } cases[] = {
        {3000, 2000, 600, 600, true, 600, 400, false},  // square box: the long side fits
        {3000, 2000, 400, 600, true, 600, 400, true},   // a tall box turned to the wide photo
        {3000, 2000, 400, 600, false, 400, 267, false}, // not turned: fits the width
        {2000, 3000, 600, 400, true, 400, 600, true},
        {3000, 2000, 900, 300, true, 450, 300, false}, // the height decides
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(::testing::Message() << k.w << "x" << k.h << " into " << k.boxW << "x" << k.boxH);
        ModelUnderTest m(k.w, k.h);
        bool swapped = false;
        EXPECT_EQ(m->fitToSize(k.match, kMXUnitPixels, k.boxW, k.boxH, &swapped), 0);
        EXPECT_EQ(m->targetPixelWidth(), k.outW);
        EXPECT_EQ(m->targetPixelHeight(), k.outH);
        EXPECT_EQ(swapped, k.swapped);
        EXPECT_TRUE(m->constrain());
        EXPECT_DOUBLE_EQ(m->scaleX(), m->scaleY());
    }
    // A box the engine cannot make is refused with the setter's code.
    ModelUnderTest m(3000, 2000);
    EXPECT_EQ(m->fitToSize(false, kMXUnitPixels, 2, 2, nullptr), 4065);
}

TEST(ModelPersist, CopySettingsCopiesTheWholeModel) {
    ModelUnderTest a(3000, 2000), b(1000, 800);
    ASSERT_EQ(0, a->setTargetWidth(1500, kMXUnitPixels));
    a->setTilingEnabled(true);
    a->setTilingUseCount(true);
    ASSERT_EQ(0, a->setTileColumns(5));
    a->tilingFileName = QStringLiteral("poster");
    a->tilingFileType = 3;
    a->cropState.imageIsCropped = true;
    a->cropState.cropPresetCategoryName = QStringLiteral("Prints");
    a->setTilingPreview(true);
    GXModel::copySettings(b.model.get(), a.model.get());
    EXPECT_TRUE(b->scene() == a->scene());
    EXPECT_EQ(b->targetPixelWidth(), 1500u);
    EXPECT_TRUE(b->tilingEnabled());
    EXPECT_EQ(b->tileColumns(), 5);
    EXPECT_EQ(b->tilingFileName, QStringLiteral("poster"));
    EXPECT_EQ(b->tilingFileType, 3);
    EXPECT_TRUE(b->cropState == a->cropState);
    EXPECT_TRUE(b->tilingPreview());
    // Each keeps its own data source.
    EXPECT_EQ(b->dataSource(), b.ds.get());
}

TEST(ModelPersist, TilingPreviewReachesTheDataSource) {
    ModelUnderTest m;
    EXPECT_FALSE(m->tilingPreview());
    m->setTilingPreview(true);
    EXPECT_TRUE(m->tilingPreview());
    EXPECT_TRUE(m.ds->tilingEnabled());
    m->setTilingPreview(false);
    EXPECT_FALSE(m.ds->tilingEnabled());
}
