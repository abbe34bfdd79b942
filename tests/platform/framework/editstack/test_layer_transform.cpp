// A layer's transform (scale, turn, flip, move about its centre) in the
// document's composite, its native document and its undo step: the
// composite agrees with OpenCV's bicubic warpAffine of the same layer, a
// flip is exact, and the step takes the layer back and forth.

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <cmath>

#include "StackTestSupport.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "vx/framework/VXCoreStackLayerCmd.h"

using namespace stacktest;

namespace {

// Smooth content with some curvature, three planes.
uint16_t patternAt(int32_t x, int32_t y, int32_t p) {
    return uint16_t(20000 + 9000 * std::sin(x * 0.11 + p) + 8000 * std::cos(y * 0.13 - p) + 200 * x);
}

VXImageOwner pattern(int32_t w, int32_t h) {
    return VXImageOwner(makeImage(w, h, 3, 0, patternAt));
}

PCStackCtrlr* loadedStack(VXImageRef image) {
    auto* ctrlr = new PCStackCtrlr();
    VXCoreStackImageParams params;
    params.setBaseImage(image);
    ctrlr->loadImage(&params);
    ctrlr->configure();
    return ctrlr;
}

std::vector<uint16_t> composite(VXCoreStackDocCtrlr* doc, int32_t* planes = nullptr) {
    VXCoreImage* out = nullptr;
    EXPECT_EQ(doc->createImage(VXCoreStackCreateImageParams(1.0f, "test"), &out), kVXNoErr);
    VXCoreImageOwner held(out);
    if (planes) *planes = out ? VXImageGetNumPlanes(out->vxImage()) : 0;
    return out ? samples(out->vxImage()) : std::vector<uint16_t>{};
}

} // namespace

// The top layer of a two-layer document, scaled, turned and moved, lies on
// the canvas as cv::warpAffine (bicubic) puts the same pixels, within 2 % of
// full scale where both sample wholly inside the layer (the two cubic
// kernels differ slightly); where the layer does not reach, the bottom
// layer shows unchanged.
TEST(LayerTransform, TheCompositeMatchesOpenCVsBicubicWarpOfTheLayer) {
    constexpr int32_t W = 90, H = 70, w = 40, h = 30, ox = 12, oy = 9;
    VXImageOwner grey(makeImage(W, H, 3, 0, [](int32_t, int32_t, int32_t) { return 5000; }));
    VXImageOwner top = pattern(w, h);
    struct Case {
        double scale, rotation, dx, dy;
    } cases[] = {{1.0, 0.0, 7, -3}, {1.3, 20.0, 3, -2}, {0.7, -35.0, -4, 5}, {1.6, 90.0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scale << " " << c.rotation);
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        PCStackCtrlrOwner s1(loadedStack(grey.get())), s2(loadedStack(top.get()));
        ASSERT_EQ(doc.get()->addLayer("bottom", s1.get()), kVXNoErr);
        ASSERT_EQ(doc.get()->addLayer("top", s2.get()), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, W, H});
        VXCoreStackLayer* layer = doc.get()->layerAtIndex(1);
        layer->setOrigin(ox, oy);
        VXLayerTransform t;
        t.scaleX = t.scaleY = c.scale;
        t.rotation = c.rotation;
        t.dx = c.dx;
        t.dy = c.dy;
        layer->setLayerTransform(t);
        int32_t planes = 0;
        const std::vector<uint16_t> got = composite(doc.get(), &planes);
        ASSERT_EQ(got.size(), size_t(W) * H * size_t(planes));

        // OpenCV's own map: about the layer's centre (pixel centres at whole
        // numbers there), counter-clockwise angles; edges repeated as ours are.
        cv::Mat src(h, w, CV_32FC3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int p = 0; p < 3; ++p)
                    src.at<cv::Vec3f>(y, x)[p] = float(patternAt(x, y, p));
        const cv::Point2f centre((w - 1) / 2.0f, (h - 1) / 2.0f);
        cv::Mat m = cv::getRotationMatrix2D(centre, -c.rotation, c.scale);
        m.at<double>(0, 2) += ox + c.dx;
        m.at<double>(1, 2) += oy + c.dy;
        cv::Mat expected, reach;
        cv::warpAffine(src, expected, m, cv::Size(W, H), cv::INTER_CUBIC, cv::BORDER_REPLICATE);
        cv::Mat ones(h, w, CV_8U, cv::Scalar(255));
        cv::warpAffine(ones, reach, m, cv::Size(W, H), cv::INTER_NEAREST, cv::BORDER_CONSTANT, 0);
        cv::Mat inner;
        cv::erode(reach, inner, cv::Mat::ones(5, 5, CV_8U));
        int compared = 0, outside = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const uint16_t* g = &got[(size_t(y) * W + x) * size_t(planes)];
                if (inner.at<uint8_t>(y, x)) {
                    ++compared;
                    for (int p = 0; p < 3; ++p)
                        ASSERT_NEAR(g[p], expected.at<cv::Vec3f>(y, x)[p], 0.02 * 65535) << x << "," << y;
                } else if (!reach.at<uint8_t>(y, x)) {
                    ++outside;
                    // Well away from the layer only the bottom layer shows.
                    bool near = false;
                    for (int j = -2; j <= 2 && !near; ++j)
                        for (int i = -2; i <= 2 && !near; ++i) {
                            const int xx = x + i, yy = y + j;
                            near = xx >= 0 && yy >= 0 && xx < W && yy < H && reach.at<uint8_t>(yy, xx);
                        }
                    if (!near) ASSERT_NEAR(g[0], 5000, 1) << x << "," << y;
                }
            }
        EXPECT_GT(compared, 300);
        EXPECT_GT(outside, 300);
    }
}

// A mirror at scale 1 samples pixel centres: exact. It is a one-layer
// photo's own frame, and the native document written for saves carries the
// mirrored pixels (other programs know no transform).
TEST(LayerTransform, AFlipIsExactInTheFrameAndWrittenIntoTheNativeDocument) {
    constexpr int32_t w = 24, h = 16;
    VXImageOwner image = pattern(w, h);
    for (const bool horizontal : {true, false}) {
        SCOPED_TRACE(horizontal);
        PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
        PCStackCtrlrOwner stack(loadedStack(image.get()));
        ASSERT_EQ(doc.get()->addLayer("only", stack.get()), kVXNoErr);
        doc.get()->setCanvasRectAt100(VXRectF{0, 0, w, h});
        VXLayerTransform t;
        (horizontal ? t.flipH : t.flipV) = true;
        doc.get()->layerAtIndex(0)->setLayerTransform(t);
        int32_t planes = 0;
        const std::vector<uint16_t> got = composite(doc.get(), &planes);
        ASSERT_EQ(got.size(), size_t(w) * h * size_t(planes));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int sx = horizontal ? w - 1 - x : x, sy = horizontal ? y : h - 1 - y;
                for (int p = 0; p < 3; ++p)
                    ASSERT_EQ(got[(size_t(y) * w + x) * size_t(planes) + p], patternAt(sx, sy, p))
                        << x << "," << y;
            }
        VXDoc* native = nullptr;
        ASSERT_EQ(doc.get()->createNativeDoc(0, &native), kVXNoErr);
        VXDocOwner nativeOwner(native);
        VXLayerRef layer = VXDocGetLayerAtIndex(native, 0);
        ASSERT_NE(layer, nullptr);
        VXImageRef written = VXLayerGetImage(layer);
        ASSERT_NE(written, nullptr);
        EXPECT_EQ(sampleAt(written, 0, 0, 0), horizontal ? patternAt(w - 1, 0, 0) : patternAt(0, h - 1, 0));
    }
}

// The step sets the layer's transform and takes it back, telling the
// module each time; a transform with a zero size is refused by the layer.
TEST(LayerTransform, TheStepUndoesAndRedoesAndAZeroSizeIsRefused) {
    VXImageOwner image = pattern(8, 6);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    PCStackCtrlrOwner stack(loadedStack(image.get()));
    ASSERT_EQ(doc.get()->addLayer("only", stack.get()), kVXNoErr);
    VXCoreStackLayer* layer = doc.get()->layerAtIndex(0);
    VXLayerTransform after;
    after.rotation = 30;
    after.scaleX = 2;
    int told = 0;
    VXCoreStackUndoCmdLayerTransform cmd(doc.get(), layer, VXLayerTransform(), after, [&] { ++told; });
    EXPECT_EQ(cmd.text(), QStringLiteral("Transform Layer"));
    cmd.redo();
    EXPECT_EQ(layer->layerTransform(), after);
    cmd.undo();
    EXPECT_TRUE(layer->layerTransform().isIdentity());
    cmd.redo();
    EXPECT_EQ(layer->layerTransform(), after);
    EXPECT_EQ(told, 3);

    VXLayerTransform zero = after;
    zero.scaleY = 0;
    layer->setLayerTransform(zero);
    EXPECT_EQ(layer->layerTransform(), after);
    zero.scaleY = std::nan("");
    layer->setLayerTransform(zero);
    EXPECT_EQ(layer->layerTransform(), after);

    // The record other users read: the matrix of a 30 degree turn at twice
    // the width.
    const VXOrientation r = after.record(8, 6);
    EXPECT_NEAR(r.a, 2 * std::cos(M_PI / 6), 1e-9);
    EXPECT_NEAR(r.c, 2 * std::sin(M_PI / 6), 1e-9);
}

// One layer's own render is that layer alone at its own size: the bottom
// layer's grey shows under the top layer's place, the top layer's render
// is its own pixels. A layer the document does not hold is refused.
TEST(LayerTransform, ASingleLayersImageIsThatLayerAlone) {
    constexpr int32_t W = 60, H = 40, w = 20, h = 16, ox = 12, oy = 9;
    VXImageOwner grey(makeImage(W, H, 3, 0, [](int32_t, int32_t, int32_t) { return 5000; }));
    VXImageOwner top = pattern(w, h);
    PCStackDocCtrlrOwner doc(new PCStackDocCtrlr());
    PCStackCtrlrOwner s1(loadedStack(grey.get())), s2(loadedStack(top.get())), other(loadedStack(top.get()));
    ASSERT_EQ(doc.get()->addLayer("bottom", s1.get()), kVXNoErr);
    ASSERT_EQ(doc.get()->addLayer("top", s2.get()), kVXNoErr);
    doc.get()->setCanvasRectAt100(VXRectF{0, 0, W, H});
    doc.get()->layerAtIndex(1)->setOrigin(ox, oy);
    const VXCoreStackCreateImageParams params(1.0f, "test");
    auto single = [&](VXCoreStackLayer* layer, int32_t width, int32_t height, int32_t* planes) {
        VXCoreImage* out = nullptr;
        EXPECT_EQ(doc.get()->createSingleLayerImage(params, layer, &out), kVXNoErr);
        VXCoreImageOwner held(out);
        EXPECT_NE(out, nullptr);
        if (!out) return std::vector<uint16_t>{};
        const VXRect b = VXImageGetBounds(out->vxImage());
        EXPECT_EQ(b.width, width);
        EXPECT_EQ(b.height, height);
        *planes = VXImageGetNumPlanes(out->vxImage());
        return samples(out->vxImage());
    };
    int32_t planes = 0;
    const std::vector<uint16_t> bottom = single(doc.get()->layerAtIndex(0), W, H, &planes);
    ASSERT_EQ(bottom.size(), size_t(W) * H * size_t(planes));
    EXPECT_EQ(bottom[(size_t(oy + 3) * W + ox + 3) * size_t(planes)], 5000) << "the top layer is not in it";
    const std::vector<uint16_t> upper = single(doc.get()->layerAtIndex(1), w, h, &planes);
    ASSERT_EQ(upper.size(), size_t(w) * h * size_t(planes));
    for (int p = 0; p < 3; ++p)
        EXPECT_NEAR(upper[(size_t(3) * w + 3) * size_t(planes) + p], patternAt(3, 3, p), 2) << p;

    VXCoreImage* out = nullptr;
    PCStackDocCtrlrOwner elsewhere(new PCStackDocCtrlr());
    ASSERT_EQ(elsewhere.get()->addLayer("other", other.get()), kVXNoErr);
    EXPECT_EQ(doc.get()->createSingleLayerImage(params, elsewhere.get()->layerAtIndex(0), &out),
              kVXErrBadArgument);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(doc.get()->createSingleLayerImage(params, nullptr, &out), kVXErrBadArgument);
}
