// The bundles of the resize stack in rendered previews, checked by pixels
// (the previews go through PNG files as a viewer would get them): rotation,
// crop mode giving each effect bundle back its own state, the tile grid, the
// gallery-wrap border (refined tiles reach it), the rectangles the stack
// answers, and a non-interactive controller rendering the whole result,
// sharpening and grain included, in one shot.

#include <gtest/gtest.h>

#include "GXCropState.h"
#include "GXFilterGalleryWrap.h"
#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "stack_test_util.h"
#include "vx/document/VXMetaData.h"

using namespace stacktest;

namespace {

// The preview written as a 16-bit PNG and read back.
VXImageOwner throughPng(VXImageRef image, const char* name) {
    const QString path = QDir(QString::fromStdString(moirextest::tempDir())).filePath(name);
    const VXRect b = VXImageGetBounds(image);
    VXImageOwner placed;
    EXPECT_EQ(0, VXImageCreateCopy(image, placed.out()));
    VXImageAdjustBounds(placed.get(), VXRect{0, 0, b.width, b.height});
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, b.width, b.height}, VXImageGetColorSpaceType(image),
                                         VXImageGetDepth(image), VXImageGetNumPlanes(image),
                                         kVXDensityUnitInch, 72, 72));
    VXLayerOwner layer(VXLayerCreateWithParams("Preview", VXImageGetColorSpaceType(image),
                                               VXImageGetDepth(image), VXRect{0, 0, b.width, b.height},
                                               VXImageGetTransparency(image), 0));
    EXPECT_EQ(0, VXLayerSetImage(layer.get(), placed.get()));
    EXPECT_EQ(0, VXDocAddLayer(doc.get(), layer.get(), -1, 0));
    EXPECT_EQ(
        0, VXImageFormatSaveDoc(path.toUtf8().constData(), kVXImageFormatPNG, nullptr, doc.get(), nullptr));
    VXDocRef loaded = nullptr;
    EXPECT_EQ(0, VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &loaded));
    VXDocOwner held(loaded);
    return VXImageOwner(VXImageRetain(VXDocGetCompositeOrFirstLayerImage(loaded)));
}

uint16_t at(VXImageRef image, int x, int y, int plane) {
    uint16_t v[5] = {};
    const VXRect b = VXImageGetBounds(image);
    EXPECT_EQ(0, VXImageRead2(image, VXRect{b.x + x, b.y + y, 1, 1}, 0, -1, v, 0, 0));
    return VXImageGetPlaneBytes(image) == 1 ? uint16_t(reinterpret_cast<uint8_t*>(v)[plane]) : v[plane];
}

} // namespace

TEST(StackBundles, RotationShowsAndCropModeGivesEachBundleBackItsState) {
    Stack s(makeDoc(400, 300, 16, 1, 3));
    GXStackCtrlr* c = s.ctrlr;
    VXCoreStackBundle* sharpening = c->sharpeningBundle();
    VXCoreStackBundle* grain = c->filmGrainBundle();
    ASSERT_TRUE(sharpening && grain && c->tilingBundle() && c->galleryWrapBundle() && c->resizeCropBundle());
    sharpening->setEnabled(true);
    grain->setEnabled(false);
    c->tilingBundle()->setEnabled(true);
    c->galleryWrapBundle()->setEnabled(false);

    c->setCropMode(true);
    c->setCropModeBundles(true);
    EXPECT_FALSE(sharpening->enabled() || grain->enabled() || c->tilingBundle()->enabled() ||
                 c->galleryWrapBundle()->enabled());
    EXPECT_TRUE(c->resizeCropBundle()->enabled());
    EXPECT_FALSE(c->documentSizeBundle()->enabled());

    // A quarter turn shows in crop mode: the photo turned, exactly.
    ASSERT_EQ(0, c->rotate(6, false, false, nullptr));
    EXPECT_EQ(c->resizeCropBundle()->newOrientation, 6);
    EXPECT_TRUE(c->cropSwapsSides());
    VXCoreImageOwner turned(s.request(1.0f));
    VXImageOwner expected;
    ASSERT_EQ(0, VXImageCreateRotatedImage(c->originalImageRGBAt100(), VXMetaDataCalcRotateDirection(1, 6),
                                           expected.out()));
    VXImageOwner shown = throughPng(turned.get()->vxImage(), "turned.png");
    EXPECT_EQ(VXImageGetWidth(shown.get()), 300);
    EXPECT_EQ(VXImageGetHeight(shown.get()), 400);
    for (int p = 0; p < 3; ++p)
        EXPECT_EQ(maxDifference(planeValues(shown.get(), p), planeValues(expected.get(), p)), 0);

    c->setCropModeBundles(false);
    c->setCropMode(false);
    EXPECT_TRUE(sharpening->enabled());
    EXPECT_FALSE(grain->enabled());
    EXPECT_TRUE(c->tilingBundle()->enabled());
    EXPECT_FALSE(c->galleryWrapBundle()->enabled());
    EXPECT_TRUE(c->documentSizeBundle()->enabled());
    EXPECT_FALSE(c->resizeCropBundle()->enabled());

    // Four quarter turns the same way come back upright.
    std::vector<int> seen;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(0, c->rotateDirection(kVXRotate90CW, false, false, nullptr));
        seen.push_back(c->resizeCropBundle()->newOrientation);
    }
    EXPECT_EQ(seen, (std::vector<int>{3, 8, 1}));
}

TEST(StackBundles, TheTileGridShowsOverThePreview) {
    Stack s(makeDoc(400, 300, 16, 1, 3));
    GXModel* m = s.model();
    m->setTilingEnabled(true);
    m->setTilingUseCount(true);
    ASSERT_EQ(0, m->setTileColumns(2));
    ASSERT_EQ(0, m->setTileRows(2));
    s.ctrlr->tilingBundle()->setEnabled(true);
    VXCoreImageOwner view(s.request(1.0f));
    VXImageOwner png = throughPng(view.get()->vxImage(), "grid.png");
    const auto photo = planeValues(s.ctrlr->originalImageRGBAt100(), 1);
    // Tile edges at x = 0, 200 and y = 0, 150: a dark band inside a light one.
    for (auto [x, y, v] : {std::tuple{0, 75, 0}, std::tuple{2, 75, 65535}, std::tuple{200, 75, 0},
                           std::tuple{202, 75, 65535}, std::tuple{100, 150, 0}, std::tuple{100, 152, 65535}})
        EXPECT_EQ(at(png.get(), x, y, 1), v) << x << "," << y;
    EXPECT_EQ(at(png.get(), 100, 75, 1), photo[75 * 400 + 100]); // inside a tile: the photo
    // With the gallery-wrap preview on, the grid gives way.
    m->setGalleryWrapPreview(true);
    VXCoreImageOwner plain(s.request(1.0f));
    EXPECT_EQ(at(plain.get()->vxImage(), 200, 75, 1), photo[75 * 400 + 200]);
}

TEST(StackBundles, TheWrapBorderShowsAndRefinedTilesReachIt) {
    Stack s(makeDoc(400, 300, 16, 1, 3));
    GXModel* m = s.model();
    s.resizeBy(2);
    ASSERT_EQ(0, m->setGalleryWrapThickness(64, kGXTileUnitPixels));
    m->setGalleryWrapPreview(true);
    m->dataSource()->setGalleryWrapMethod(0);
    GXStackBundleGalleryWrap* wrap = s.ctrlr->galleryWrapBundle();
    wrap->setEnabled(true);
    // 1/4 of the x2 result: a 200 x 150 quick image, refined by a job.
    VXCoreImageOwner quick(s.request(0.25f));
    const VXRect b = quick.get()->bounds();
    EXPECT_EQ(b.x, -16); // the wings: 64 pixels at 1/4
    EXPECT_EQ(b.width, 200 + 32);
    EXPECT_EQ(wrap->alphaCopies(), 1);
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    processEvents(); // the redraws: the bundles after the preview drop their caches
    VXCoreImageOwner refined(s.request(0.25f));
    EXPECT_EQ(wrap->alphaCopies(), 2); // made again from the refined level
    VXImageOwner level(s.ds()->copyLevel(0.25f));
    VXImageOwner png = throughPng(refined.get()->vxImage(), "wrap.png");
    const auto inner = planeValues(level.get(), 0);
    for (auto [x, y] : {std::pair{0, 0}, std::pair{100, 70}, std::pair{199, 149}})
        EXPECT_EQ(at(png.get(), 16 + x, 16 + y, 0), inner[size_t(y) * 200 + x]) << x << "," << y;
    // The wings mirror the photo's edge (past the darkened fold).
    EXPECT_EQ(at(png.get(), 16 - 8, 16 + 70, 0), inner[size_t(70) * 200 + 7]);
    // With tiling on the border gives way to the grid's rules.
    m->setTilingEnabled(true);
    VXCoreImageOwner tiled(s.request(0.25f));
    EXPECT_EQ(tiled.get()->bounds().x, 0);
}

TEST(StackBundles, RectanglesAtFullSize) {
    for (bool interactive : {true, false}) {
        SCOPED_TRACE(interactive ? "interactive" : "copy");
        Stack s(makeDoc(400, 300, 16, 1, 3), interactive);
        GXModel* m = s.model();
        ASSERT_EQ(0, m->setTargetWidth(4000, kMXUnitPixels));
        s.ds()->updateFromModel();
        ASSERT_EQ(0, m->setGalleryWrapThickness(100, kGXTileUnitPixels));
        m->setGalleryWrapPreview(true);
        const VXRectF r = s.ctrlr->filteredImageRectAt100();
        EXPECT_EQ(r, interactive ? (VXRectF{-100, -100, 4200, 3200}) : (VXRectF{0, 0, 4200, 3200}));
        m->setTilingEnabled(true);
        EXPECT_EQ(s.ctrlr->filteredImageRectAt100(), (VXRectF{0, 0, 4000, 3000}));
    }
}

TEST(StackBundles, ANonInteractiveControllerRendersTheWholeResultInOneShot) {
    Stack s(makeDoc(300, 200, 16, 1, 3), false);
    s.resizeBy(2.5);
    VXCoreImageOwner plain(s.request(1.0f));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain.get()->bounds().width, 750);
    EXPECT_EQ(plain.get()->bounds().height, 500);
    EXPECT_EQ(plain.get()->name(), "GXStackBundleDocumentSize::createFiltersImage_5");
    EXPECT_EQ(s.ds()->resizeMgr()->queuedCount(), 0); // no background job
    const uint64_t resized = checksum(plain.get()->vxImage());
    s.ctrlr->sharpeningBundle()->setEnabled(true);
    VXCoreImageOwner sharpened(s.request(1.0f));
    EXPECT_EQ(sharpened.get()->bounds().width, 750);
    EXPECT_NE(checksum(sharpened.get()->vxImage()), resized);
    s.ctrlr->filmGrainBundle()->setEnabled(true);
    s.ctrlr->filmGrainBundle()->setGrainAmount(0.6f);
    VXCoreImageOwner grained(s.request(1.0f));
    EXPECT_NE(checksum(grained.get()->vxImage()), checksum(sharpened.get()->vxImage()));
    EXPECT_EQ(s.ds()->resizeMgr()->queuedCount(), 0);
    EXPECT_EQ(checksum(plain.get()->vxImage()), resized); // earlier results untouched
}
