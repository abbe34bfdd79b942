// The progressive preview of the resize stack, headless: a 24-megapixel
// 16-bit TIFF and a PNG with transparency, resized x2 and viewed at two
// magnifications. The quick image comes at once; then only the visible tiles
// not clean at that magnification are refined, one redraw per tile and one
// at the end, to the engine's own result; a pan cancels between tiles;
// prepareToClose stops and joins the job; the image handed in is unchanged.

#include <gtest/gtest.h>

#include "stack_test_util.h"

using namespace stacktest;

namespace {

// The engine's own resize of the whole photo in one job (interleaved RGB,
// as the preview renderer hands it its tiles, with its options and scaler);
// one plane of the result.
std::vector<uint16_t> engineResize(VXImageRef image, int plane, int dw, int dh, MXCustomDataSource* ds) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint16_t> src(size_t(b.width) * b.height * 3), out(size_t(dw) * dh * 3);
    EXPECT_EQ(0, VXImageRead2(image, b, 0, 2, src.data(), 0, 0));
    uint32_t format = 0;
    EXPECT_EQ(0, mxEnginePixelFormat(2, kVXImageModeRGB, 3, &format));
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = b.width;
    p.srcHeight = b.height;
    p.dstWidth = dw;
    p.dstHeight = dh;
    p.mode = kScaleLayoutInterleaved | kScaleRowsTopDown | format;
    p.quality = 16;
    stng::ScaleJob job;
    EXPECT_EQ(0, job.Setup(ds->engineSettings(false).jobOptions(), &p));
    EXPECT_EQ(0, job.RunWhole(reinterpret_cast<const uint8_t*>(src.data()), b.width * 6, 6,
                              reinterpret_cast<uint8_t*>(out.data()), dw * 6, 6));
    std::vector<uint16_t> result(size_t(dw) * dh);
    for (size_t i = 0; i < result.size(); ++i)
        result[i] = out[i * 3 + plane];
    return result;
}

int regionDifference(const std::vector<uint16_t>& a, int aw, const std::vector<uint16_t>& b, int bw,
                     const VXRect& r) {
    int worst = 0, wx = 0, wy = 0;
    for (int y = r.y; y < r.y + r.height; ++y)
        for (int x = r.x; x < r.x + r.width; ++x) {
            const int d = std::abs(int(a[size_t(y) * aw + x]) - int(b[size_t(y) * bw + x]));
            if (d > worst) worst = d, wx = x, wy = y;
        }
    if (worst > 1) ADD_FAILURE() << "largest difference at " << wx << "," << wy;
    return worst;
}

} // namespace

TEST(StackPreview, A24MegapixelTiffIsAnsweredAtOnceThenRefinedTileByTile) {
    const int W = 6000, H = 4000;
    VXImageOwner pattern(patternImage(W, H, 16, 3, 0, 0));
    Stack s(openedAsFile(pattern.get(), kVXImageFormatTIFF, "photo24.tiff"));
    const uint64_t before = checksum(s.photo.get());
    s.resizeBy(2);
    EXPECT_EQ(s.ds()->targetRect().width, 12000);

    // Magnification 1/8: the level is 1500 x 1000; the view shows 1000 x 700
    // of it, four tiles.
    const float m1 = 0.125f;
    VXCoreImageOwner quick(s.request(m1, VXRectF{0, 0, 1000, 700}));
    ASSERT_TRUE(quick);
    EXPECT_EQ(quick.get()->name(), "GXStackBundleDocumentSize::createFiltersImage_1");
    EXPECT_EQ(quick.get()->bounds().width, 1500);
    EXPECT_EQ(quick.get()->bounds().height, 1000);
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    processEvents();
    // One redraw per refined tile and one at the end; no redraw per request.
    EXPECT_EQ(s.controller.imageUpdates, 5);
    GXTileTracker* tracker = s.ctrlr->tileTracker();
    for (auto [r, c] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}, std::pair{1, 1}})
        EXPECT_FALSE(tracker->isDirty(r, c, m1));
    EXPECT_TRUE(tracker->isDirty(0, 2, m1)); // not visible: not rendered
    // The refined region is the engine's own resize of the photo (±1).
    {
        VXImageOwner level(s.ds()->copyLevel(m1));
        std::lock_guard<std::mutex> lock(s.ds()->previewMutex());
        for (int plane : {0, 2}) {
            const auto direct =
                engineResize(s.ctrlr->originalImageRGBAt100(), plane, 1500, 1000, s.ds()->dataSource());
            EXPECT_LE(regionDifference(planeValues(level.get(), plane), 1500, direct, 1500,
                                       VXRect{0, 0, 1000, 700}),
                      1)
                << "plane " << plane;
        }
    }
    // The same view again: nothing left to do, no job, the level as it is.
    const int jobs = s.ds()->resizeMgr()->queuedCount();
    VXCoreImageOwner again(s.request(m1, VXRectF{0, 0, 1000, 700}));
    EXPECT_EQ(again.get()->name(), "GXStackBundleDocumentSize::createFiltersImage_2");
    EXPECT_EQ(s.ds()->resizeMgr()->queuedCount(), jobs);

    // Magnification 3/8: its own tiles; those of 1/8 stay clean.
    const float m2 = 0.375f;
    VXCoreImageOwner second(s.request(m2, VXRectF{512, 0, 1024, 512}));
    EXPECT_EQ(second.get()->bounds().width, 4500);
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    processEvents();
    EXPECT_FALSE(tracker->isDirty(0, 1, m2));
    EXPECT_FALSE(tracker->isDirty(0, 2, m2));
    EXPECT_TRUE(tracker->isDirty(0, 0, m2));
    EXPECT_FALSE(tracker->isDirty(1, 1, m1));
    EXPECT_EQ(s.controller.imageUpdates, 5 + 3);

    // At 1/2 the x2 result is the photo one to one: the photo itself, at once.
    VXCoreImageOwner oneToOne(s.request(0.5f, VXRectF{0, 0, 1000, 1000}));
    EXPECT_EQ(oneToOne.get()->name(), "GXStackBundleDocumentSize::createFiltersImage_4");
    EXPECT_EQ(oneToOne.get()->bounds().width, 6000);
    EXPECT_TRUE(s.idle());

    // A pan while a job runs: it stops between tiles, and the next request
    // refines the new region.
    const int redrawsBefore = s.controller.imageUpdates;
    VXCoreImageOwner wide(s.request(m2, VXRectF{0, 512, 4500, 2488})); // 45 tiles
    ASSERT_TRUE(waitFor([&] { return s.controller.imageUpdates > redrawsBefore; }));
    VXCoreImageOwner panned(s.request(m2, VXRectF{0, 0, 512, 512}));
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    processEvents();
    int doneInWide = 0;
    for (const auto& t : GXTileTracker::tileRange(VXRect{0, 512, 4500, 2488}))
        doneInWide += tracker->isDirty(t.row, t.column, m2) ? 0 : 1;
    EXPECT_LT(doneInWide, 20);        // cancelled long before the 45th tile
    EXPECT_EQ(s.controller.draws, 0); // the job's own redraws only
    VXCoreImageOwner refined(s.request(m2, VXRectF{0, 0, 512, 512}));
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    EXPECT_FALSE(tracker->isDirty(0, 0, m2));

    // Closing: the running job is stopped and joined; requests pass through.
    VXCoreImageOwner busy(s.request(m2, VXRectF{0, 512, 4500, 2488}));
    s.ctrlr->prepareToClose();
    EXPECT_TRUE(s.idle());
    VXCoreImageOwner closed(s.request(m2));
    EXPECT_NE(closed.get()->name(), "GXStackBundleDocumentSize::createFiltersImage_3");
    EXPECT_EQ(closed.get()->bounds().width, 2250); // the photo at 3/8, not resized

    EXPECT_EQ(checksum(s.photo.get()), before); // the image handed in is unchanged
}

TEST(StackPreview, APngWithTransparencyIsPremultipliedInACopy) {
    const int W = 900, H = 600;
    VXImageOwner rgba(patternImage(W, H, 8, 4, 1, 0));
    Stack s(openedAsFile(rgba.get(), kVXImageFormatPNG, "alpha.png"));
    const uint64_t before = checksum(s.photo.get());
    const auto alpha = planeValues(s.photo.get(), 3);
    const auto red = planeValues(s.photo.get(), 0);
    s.resizeBy(2);
    // Several refreshes must not darken anything: the caller's pixels stay.
    for (int i = 0; i < 3; ++i)
        s.ds()->refreshImage100();
    s.resizeBy(2);
    // At 1/2 the x2 result is the photo one to one: the opaque working copy.
    VXCoreImageOwner view(s.request(0.5f));
    EXPECT_EQ(checksum(s.photo.get()), before);
    VXImageRef shown = view.get()->vxImage();
    EXPECT_EQ(VXImageGetNumPlanes(shown), 3); // opaque
    EXPECT_EQ(VXImageGetTransparency(shown), 0);
    // Premultiplied: a pixel's colour is its colour times its alpha, so
    // where the photo is transparent the preview is dark.
    const auto red16 = planeValues(shown, 0);
    int checked = 0;
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 11) {
            const double expected = red[size_t(y) * W + x] * 257.0 * alpha[size_t(y) * W + x] / 255.0;
            ASSERT_NEAR(red16[size_t(y) * W + x], expected, 1.0) << x << "," << y;
            ++checked;
        }
    // Refined tiles of the x2 result come from the opaque copy too.
    VXCoreImageOwner quarter(s.request(0.25f));
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    EXPECT_EQ(checksum(s.photo.get()), before);
    EXPECT_GT(checked, 5);
}

// A full-size request of the interactive stack that is not the view's (a
// save of the module's document): the whole result, as a stack that is no
// preview renders it, never the quick image the view is answered with
// first (the half-size level scaled up by repeating pixels).
TEST(StackPreview, AFullSizeRequestThatIsNotTheViewsIsTheWholeResult) {
    VXImageOwner pattern(patternImage(300, 200, 16, 3, 0, 0));
    Stack live(openedAsFile(pattern.get(), kVXImageFormatTIFF, "live.tiff"));
    Stack still(openedAsFile(pattern.get(), kVXImageFormatTIFF, "still.tiff"), false);
    live.resizeBy(2);
    still.resizeBy(2);
    VXCoreImageOwner quick(live.request(1.0f));
    VXCoreImageOwner saved(live.request(1.0f, VXRectF{}, "VXCoreStackDocSave"));
    VXCoreImageOwner whole(still.request(1.0f, VXRectF{}, "VXCoreStackDocSave"));
    ASSERT_TRUE(quick && saved && whole);
    EXPECT_TRUE(VXRectEqual(saved.get()->bounds(), whole.get()->bounds()));
    EXPECT_EQ(VXImageGetWidth(saved.get()->vxImage()), 600);
    EXPECT_EQ(checksum(saved.get()->vxImage()), checksum(whole.get()->vxImage()));
    EXPECT_NE(checksum(quick.get()->vxImage()), checksum(whole.get()->vxImage()));
    // The view's stack is still the view's: its own job runs on.
    EXPECT_TRUE(live.ctrlr->interactive());
    ASSERT_TRUE(waitFor([&] { return live.idle(); }));
}

TEST(StackPreview, RequestsOutsideTheRules) {
    VXImageOwner pattern(patternImage(800, 600, 16, 3, 0, 0));
    Stack s(openedAsFile(pattern.get(), kVXImageFormatTIFF, "rules.tiff"));
    s.resizeBy(2);
    // An empty visible rectangle: the whole image at that magnification.
    VXCoreImageOwner whole(s.request(0.25f));
    ASSERT_TRUE(waitFor([&] { return s.idle(); }));
    for (const auto& t : GXTileTracker::tileRange(VXRect{0, 0, 400, 300}))
        EXPECT_FALSE(s.ctrlr->tileTracker()->isDirty(t.row, t.column, 0.25f));
    // The bundle's own render identifier never queues a job.
    const int jobs = s.ds()->resizeMgr()->queuedCount();
    VXCoreImageOwner own(s.request(0.75f, VXRectF{}, "GXResizeView"));
    EXPECT_EQ(s.ds()->resizeMgr()->queuedCount(), jobs);
    // A size beyond the limits: refused, nothing changed.
    const VXRectF target = s.ds()->targetRect();
    EXPECT_EQ(s.model()->setTargetWidth(400000, kMXUnitPixels), kVXErrSizeRefused);
    s.ds()->updateFromModel();
    EXPECT_EQ(s.ds()->targetRect(), target);
    // No image, no such group, no such image type.
    EXPECT_EQ(s.ds()->updateImage100(nullptr), kVXErrInternal);
    EXPECT_EQ(s.ctrlr->configureNonRaw(nullptr, nullptr, nullptr), kVXErrInternal);
    VXCoreStackGroup* group = nullptr;
    EXPECT_EQ(s.ctrlr->ensureGroup(QString::fromLatin1(PCModel::kGroupDevelop), &group), kVXErrNotFound);
    VXCoreStackCreateImageParams params(1, "view");
    params.setImageType("no_such_image");
    VXCoreImage* none = nullptr;
    EXPECT_EQ(s.ctrlr->createImage(params, &none), kVXErrNotFound);
    EXPECT_EQ(none, nullptr);
}

TEST(StackPreview, ManyControllersRegisterTheStackOnceFromAnyThread) {
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int i = 0; i < 4; ++i)
        threads.emplace_back([&] {
            GXStackCtrlrOwner c(new GXStackCtrlr(nullptr, nullptr, QStringLiteral("Nothing"), nullptr));
            if (c.get()->configureModel() != 0) ++failures;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(failures, 0);
    EXPECT_TRUE(VXCoreStackNode::isNodeRegistered(QString::fromLatin1(PCModel::kBundleDocumentSize)));
}

TEST(StackPreview, PansZoomsAndClosesWhileJobsRun) {
    VXImageOwner pattern(patternImage(2400, 1600, 16, 3, 0, 0));
    Stack s(openedAsFile(pattern.get(), kVXImageFormatTIFF, "busy.tiff"));
    s.resizeBy(2);
    const float mags[] = {0.125f, 0.25f, 0.375f, 0.3f};
    // A view that keeps moving: every request may cancel the running job,
    // the redraws of finished tiles arrive in between.
    for (int i = 0; i < 40; ++i) {
        const float mag = mags[i % 4];
        const float x = float((i * 397) % 1200) * mag, y = float((i * 211) % 800) * mag;
        VXCoreImageOwner view(s.request(mag, VXRectF{x, y, 700, 500}));
        ASSERT_TRUE(view);
        {
            // The view reads what it shows under the preview lock.
            std::lock_guard<std::mutex> lock(s.ds()->previewMutex());
            EXPECT_GT(checksum(view.get()->vxImage()), 0u);
        }
        processEvents();
        if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(3));
    }
    // A new photo and everything thrown away while a job may run.
    VXCoreImageOwner busy(s.request(0.375f, VXRectF{0, 0, 1800, 1200}));
    s.ds()->invalidateAll();
    EXPECT_TRUE(s.idle());
    VXCoreImageOwner again(s.request(0.375f, VXRectF{0, 0, 1800, 1200}));
    s.ctrlr->setSourceImage(s.ctrlr->originalImageRGBAt100(), true);
    EXPECT_TRUE(s.idle());
    VXCoreImageOwner last(s.request(0.25f, VXRectF{0, 0, 1200, 800}));
    s.ctrlr->prepareToClose();
    EXPECT_TRUE(s.idle());
}
