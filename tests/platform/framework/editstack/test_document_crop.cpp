// A document of several layers is cropped as a whole: its composite is the
// picture a photo of one layer gives with the same crop, whether its layers
// lie exactly on the canvas (they carry the crop in their own stacks) or are
// placed on it (they are turned and cut with the canvas); the crop's step
// undoes and redoes on every layer, and a layer added later takes the crop.

#include <gtest/gtest.h>

#include <QUndoStack>

#include <cmath>

#include "StackTestSupport.h"
#include "vx/framework/PCStackCmdBundleCrop.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"

using namespace stacktest;

namespace {

constexpr int32_t kPhotoW = 96, kPhotoH = 64;

// Smooth content that changes across the whole photo, three planes.
uint16_t cropPatternAt(int32_t x, int32_t y, int32_t p) {
    return uint16_t(18000 + 9000 * std::sin(x * 0.09 + p) + 8000 * std::cos(y * 0.11 - p) + 150 * x);
}

PCStackCtrlr* cropTestStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    // As the edit module's stacks: a turn turns the pixels.
    ctrlr->setRendersOrientation(true);
    return ctrlr;
}

void setCropOf(VXCoreStackCtrlr* stack, float angle, const VXRectF& rect) {
    VXCoreStackBundleCrop* crop = nullptr;
    ASSERT_EQ(stack->makeCropBundle(&crop), kVXNoErr);
    ASSERT_NE(crop, nullptr);
    crop->setCropState(VXCoreStackCropState{true, angle, rect});
}

struct CropRender {
    int32_t width = 0, height = 0, planes = 0;
    std::vector<uint16_t> px;
    const uint16_t* at(int32_t x, int32_t y) const { return &px[(size_t(y) * width + x) * size_t(planes)]; }
};

CropRender cropRender(VXCoreStackDocCtrlr* doc) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(doc->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    CropRender r;
    if (!out) return r;
    const VXRect b = VXImageGetBounds(out->vxImage());
    r.width = b.width;
    r.height = b.height;
    r.planes = VXImageGetNumPlanes(out->vxImage());
    r.px = samples(out->vxImage());
    return r;
}

// The colour of two renders agrees within `tolerance` of full scale
// wherever the pixel lies `margin` pixels inside both (a turned crop's
// corners are sampled differently near the edge).
void expectSameCroppedPicture(const CropRender& got, const CropRender& want, double tolerance,
                              int32_t margin) {
    ASSERT_EQ(got.width, want.width);
    ASSERT_EQ(got.height, want.height);
    int compared = 0;
    for (int32_t y = margin; y < want.height - margin; ++y)
        for (int32_t x = margin; x < want.width - margin; ++x) {
            const uint16_t *g = got.at(x, y), *w = want.at(x, y);
            if (want.planes == 4 && w[3] < 65535) continue;
            ++compared;
            for (int32_t p = 0; p < 3; ++p)
                ASSERT_NEAR(g[p], w[p], tolerance * 65535) << x << "," << y << " plane " << p;
            if (got.planes == 4) ASSERT_GT(g[3], 65000) << x << "," << y;
        }
    EXPECT_GT(compared, (want.width - 2 * margin) * (want.height - 2 * margin) / 2);
}

} // namespace

// The crop of a two- or three-layer document against the same crop of the
// photo alone. The layers above are the photo again (a duplicate, on the
// canvas) and, in the third row's case, a part of it placed back where it
// was cut from (a layer off the canvas's corner, so the document turns and
// cuts it): the composite is the photo's own crop, pixel for pixel where
// the layers lie on the canvas and within the placed layer's resampling.
TEST(DocumentCrop, SeveralLayersAreCroppedAsTheirPhotoAloneIs) {
    VXImageOwner photo(makeImage(kPhotoW, kPhotoH, 3, 0, cropPatternAt));
    constexpr int32_t px0 = 30, py0 = 14, pw = 40, ph = 30;
    VXImageOwner part(makeImage(
        pw, ph, 3, 0, [](int32_t x, int32_t y, int32_t p) { return cropPatternAt(x + px0, y + py0, p); }));
    struct Case {
        float angle;
        VXRectF rect;
        bool placedLayer;
    } cases[] = {
        {0.0f, VXRectF{12, 6, 60, 44}, false},
        {6.5f, VXRectF{20, 12, 52, 36}, false},
        {0.0f, VXRectF{12, 6, 60, 44}, true},
        {-9.0f, VXRectF{22, 14, 50, 34}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << (c.placedLayer ? " with a placed layer" : ""));
        PCStackDocCtrlrOwner alone(new PCStackDocCtrlr());
        PCStackCtrlrOwner only(cropTestStack(photo.get()));
        ASSERT_EQ(alone.get()->addLayer("photo", only.get()), kVXNoErr);
        ASSERT_NO_FATAL_FAILURE(setCropOf(only.get(), c.angle, c.rect));
        const CropRender want = cropRender(alone.get());
        ASSERT_GT(want.width, 0);

        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        PCStackCtrlrOwner bottom(cropTestStack(photo.get())), copy(cropTestStack(photo.get()));
        ASSERT_EQ(doc.get()->addLayer("photo", bottom.get()), kVXNoErr);
        ASSERT_EQ(doc.get()->addLayer("copy", copy.get()), kVXNoErr);
        PCStackCtrlrOwner placed(cropTestStack(part.get()));
        if (c.placedLayer) {
            VXCoreStackLayer* layer = nullptr;
            ASSERT_EQ(doc.get()->addLayer("part", placed.get(), &layer), kVXNoErr);
            layer->setOrigin(px0, py0);
            layer->setWholeCanvas(false);
        }
        doc.get()->setTargetLayer(doc.get()->layerAtIndex(1));
        ASSERT_TRUE(doc.get()->cropsAsWhole());
        // The crop tool crops the document through its crop stack.
        VXCoreStackCtrlr* cropStack = doc.get()->cropStackCtrlr();
        ASSERT_EQ(cropStack, copy.get());
        ASSERT_NO_FATAL_FAILURE(setCropOf(cropStack, c.angle, c.rect));
        doc.get()->cropDidChange(cropStack);
        ASSERT_NE(bottom.get()->cropBundle(), nullptr);
        EXPECT_EQ(bottom.get()->cropBundle()->cropState(), (VXCoreStackCropState{true, c.angle, c.rect}));
        // The placed layer keeps its own stack uncropped.
        EXPECT_EQ(placed.get()->cropBundle(), nullptr);

        const VXRectF out = doc.get()->outputRectAt100();
        EXPECT_EQ(int32_t(std::lround(out.width)), want.width);
        EXPECT_EQ(int32_t(std::lround(out.height)), want.height);
        const CropRender got = cropRender(doc.get());
        if (c.placedLayer)
            expectSameCroppedPicture(got, want, 0.02, 3);
        else
            expectSameCroppedPicture(got, want, 1.0 / 65535.0, 0);
    }
}

// The crop's one step, made on the crop stack as the crop tool makes it:
// undo takes the crop off every canvas layer and redo puts it back; a layer
// added since (a stack that never had a crop) takes the document's crop at
// the next render.
TEST(DocumentCrop, TheCropsStepActsOnEveryLayerAndALayerAddedLaterTakesIt) {
    VXImageOwner photo(makeImage(kPhotoW, kPhotoH, 3, 0, cropPatternAt));
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    PCStackCtrlrOwner a(cropTestStack(photo.get())), b(cropTestStack(photo.get()));
    ASSERT_EQ(doc.get()->addLayer("a", a.get()), kVXNoErr);
    ASSERT_EQ(doc.get()->addLayer("b", b.get()), kVXNoErr);
    VXCoreStackCtrlr* cropStack = doc.get()->cropStackCtrlr();
    ASSERT_NE(cropStack, nullptr);
    VXCoreStackBundleCrop* bundle = nullptr;
    ASSERT_EQ(cropStack->makeCropBundle(&bundle), kVXNoErr);
    auto* step = new PCStackCmdBundleCrop(cropStack, bundle);
    step->setDocCtrlr(doc.get());
    step->loadOrigStateFromBundle();
    const VXCoreStackCropState cut{true, 4.0f, VXRectF{10, 8, 60, 40}};
    bundle->setCropState(cut);
    doc.get()->cropDidChange(cropStack);
    step->loadStateFromBundle();
    step->setApplied(true);
    QUndoStack undo;
    undo.push(step);

    const auto states = [&] {
        QStringList s;
        for (int32_t i = 0; i < doc.get()->layerCount(); ++i) {
            VXCoreStackBundleCrop* crop = doc.get()->layerAtIndex(i)->imageStackCtrlr()->cropBundle();
            const VXCoreStackCropState st = crop ? crop->cropState() : VXCoreStackCropState{};
            s << QStringLiteral("%1:%2").arg(double(st.angle)).arg(double(st.cropRect.width));
        }
        return s.join(' ');
    };
    EXPECT_EQ(states(), "4:60 4:60");
    const QSize croppedSize(cropRender(doc.get()).width, cropRender(doc.get()).height);
    undo.undo();
    EXPECT_EQ(states(), "0:0 0:0");
    EXPECT_EQ(cropRender(doc.get()).width, kPhotoW);
    undo.redo();
    EXPECT_EQ(states(), "4:60 4:60");

    // A layer made later (a fill layer, say) on the canvas.
    PCStackCtrlrOwner c(cropTestStack(photo.get()));
    VXCoreStackLayer* added = nullptr;
    ASSERT_EQ(doc.get()->addLayer("c", c.get(), &added), kVXNoErr);
    doc.get()->setTargetLayer(added);
    EXPECT_NE(doc.get()->cropStackCtrlr(), c.get()) << "a layer without a crop never gives the crop";
    const CropRender after = cropRender(doc.get());
    EXPECT_EQ(QSize(after.width, after.height), croppedSize);
    EXPECT_EQ(states(), "4:60 4:60 4:60");
    EXPECT_EQ(doc.get()->cropStackCtrlr(), c.get());
}

// A photo whose layers lie off the canvas's corner (its canvas made larger)
// is cropped over the canvas too: the crop tool frames the canvas, the
// composite is the canvas's part the crop keeps (transparent where no layer
// reaches), and a quarter turn of the photo turns that part with it.
TEST(DocumentCrop, APhotoWhoseLayersLieOffTheCanvasCornerIsCroppedOverTheCanvas) {
    constexpr int32_t ox = 10, oy = 5, canvasW = kPhotoW + 20, canvasH = kPhotoH + 10;
    VXImageOwner photo(makeImage(kPhotoW, kPhotoH, 3, 0, cropPatternAt));
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    PCStackCtrlrOwner a(cropTestStack(photo.get())), b(cropTestStack(photo.get()));
    ASSERT_EQ(doc.get()->addLayer("a", a.get()), kVXNoErr);
    ASSERT_EQ(doc.get()->addLayer("b", b.get()), kVXNoErr);
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, canvasW, canvasH});
    for (int32_t i = 0; i < 2; ++i) {
        doc.get()->layerAtIndex(i)->setOrigin(ox, oy);
        doc.get()->layerAtIndex(i)->setWholeCanvas(false);
    }
    ASSERT_TRUE(doc.get()->cropsAsWhole());
    EXPECT_EQ(doc.get()->cropFrameRectAt100(), (VXRectF{0, 0, canvasW, canvasH}));
    VXCoreStackCtrlr* cropStack = doc.get()->cropStackCtrlr();
    const VXRectF cut{4, 2, 60, 40};
    ASSERT_NO_FATAL_FAILURE(setCropOf(cropStack, 0.0f, cut));
    doc.get()->cropDidChange(cropStack);
    EXPECT_EQ(doc.get()->croppedFrameRectAt100(), cut);

    const CropRender got = cropRender(doc.get());
    ASSERT_EQ(got.width, 60);
    ASSERT_EQ(got.height, 40);
    ASSERT_EQ(got.planes, 4);
    for (int32_t y = 0; y < got.height; y += 3)
        for (int32_t x = 0; x < got.width; x += 3) {
            const int32_t px = x + 4 - ox, py = y + 2 - oy;
            const uint16_t* g = got.at(x, y);
            if (px < 0 || py < 0) {
                EXPECT_EQ(g[3], 0) << x << "," << y;
                continue;
            }
            if (px < 2 || py < 2) continue; // the layer's resampled edge
            ASSERT_GT(g[3], 65000) << x << "," << y;
            for (int32_t p = 0; p < 3; ++p)
                ASSERT_NEAR(g[p], cropPatternAt(px, py, p), 2) << x << "," << y;
        }

    // A quarter turn clockwise: the same part of the photo, turned.
    ASSERT_EQ(doc.get()->rotateDirection(kVXRotate90CW, false, true), kVXNoErr);
    const CropRender turned = cropRender(doc.get());
    ASSERT_EQ(turned.width, got.height);
    ASSERT_EQ(turned.height, got.width);
    for (int32_t y = 0; y < turned.height; y += 2)
        for (int32_t x = 0; x < turned.width; x += 2) {
            const uint16_t *t = turned.at(x, y), *o = got.at(y, got.height - 1 - x);
            for (int32_t p = 0; p < 4; ++p)
                ASSERT_NEAR(t[p], o[p], 2) << x << "," << y << " plane " << p;
        }
}
