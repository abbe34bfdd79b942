// The resize stack's preview cache and its filters on the processor: the
// mip-map cache keeps one copy per exact scale; the crop, document-size,
// tiling and gallery-wrap filters give their extents and draw or render
// their output.

#include <gtest/gtest.h>

#include <QDir>

#include "GXFilterGalleryWrap.h"
#include "GXMipMap.h"
#include "MXAction.h"
#include "glue_test_util.h"

using namespace gluetest;

namespace {

template <typename F> struct Held {
    F* p;
    explicit Held(F* f) : p(f) {}
    ~Held() { p->Release(); }
    F* operator->() const { return p; }
    F* get() const { return p; }
};

VXImageRef blankImage(const VXRect& bounds, int depth = 8, int planes = 3) {
    VXImageRef image = nullptr;
    EXPECT_EQ(0, VXImageCreateWithParams2(bounds, depth, planes,
                                          planes >= 3 ? kVXColorSpaceRGB : kVXColorSpaceGray, 0,
                                          kVXImageInterleaved, &image));
    return image;
}

// Sample (x, y) of plane p in the image's own coordinates (bounds origin included).
int sampleAt(VXImageRef image, int x, int y, int p) {
    const VXRect b = VXImageGetBounds(image);
    return planeValues(image, p)[size_t(y - b.y) * b.width + (x - b.x)];
}

} // namespace

// --- Mip-map cache -------------------------------------------------------------------------

TEST(GlueMipMap, OneCopyPerExactScale) {
    VXImageRef source = patternImage(64, 48, 8, 3, 0, 0);
    GXMipMap cache;
    cache.cacheImage(source, 0.5f, MXRectF{0, 0, 32, 24}, kVXBlitSmooth);
    VXImageRef first = cache.imageForScale(0.5f);
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(VXRectEqual(VXRect{0, 0, 32, 24}, VXImageGetBounds(first)));
    EXPECT_STREQ("GXMipMap::cacheImage_0.5", VXImageGetName(first));
    // The same whole-pixel bounds: the copy is kept, not made again.
    cache.cacheImage(source, 0.5f, MXRectF{0.0004, 0, 31.9997, 24}, kVXBlitSmooth);
    EXPECT_EQ(first, cache.imageForScale(0.5f));
    // New bounds: a new copy under the same key.
    cache.cacheImage(source, 0.5f, MXRectF{0, 0, 33, 24}, kVXBlitNearest);
    EXPECT_NE(first, cache.imageForScale(0.5f));
    EXPECT_EQ(1, cache.count());
    // Scales a bit apart are separate entries; names use six significant digits.
    cache.cacheImage(source, 0.5000001f, MXRectF{0, 0, 32, 24}, kVXBlitSmooth);
    cache.cacheImage(source, 0.125f, MXRectF{0, 0, 8, 6}, kVXBlitSmooth);
    cache.cacheImage(source, 1.0f, MXRectF{0, 0, 64, 48}, kVXBlitCopy);
    cache.setImage(0.9995f, source);
    EXPECT_EQ(5, cache.count());
    EXPECT_STREQ("GXMipMap::cacheImage_0.125", VXImageGetName(cache.imageForScale(0.125f)));
    EXPECT_STREQ("GXMipMap::cacheImage_1", VXImageGetName(cache.imageForScale(1.0f)));
    // The 1:1 copy holds the source's pixels.
    EXPECT_EQ(planeValues(source, 2), planeValues(cache.imageForScale(1.0f), 2));

    VXImageRef copy = cache.copyImageForScale(0.125f);
    EXPECT_EQ(nullptr, cache.copyImageForScale(0.25f));
    cache.purgeAllButFullSize();
    EXPECT_EQ(2, cache.count()); // 1 and 0.9995 (within 0.001)
    EXPECT_NE(nullptr, cache.imageForScale(0.9995f));
    EXPECT_EQ(nullptr, cache.imageForScale(0.125f));
    EXPECT_EQ(8, VXImageGetWidth(copy)); // the caller's reference outlives the entry
    VXImageRelease(copy);

    // Without a source, or with bounds no image can have, the entry stays.
    cache.cacheImage(nullptr, 1.0f, MXRectF{0, 0, 10, 10}, kVXBlitCopy);
    cache.cacheImage(source, 1.0f, MXRectF{0, 0, 0, 10}, kVXBlitCopy);
    EXPECT_EQ(64, VXImageGetWidth(cache.imageForScale(1.0f)));
    EXPECT_EQ(nullptr, cache.createScaledImage(nullptr, VXRect{0, 0, 4, 4}, kVXBlitCopy));
    cache.clear();
    EXPECT_EQ(0, cache.count());
    VXImageRelease(source);
}

// --- Crop -------------------------------------------------------------------------------------

TEST(GlueFilters, CropPassesTheInputThroughInsideTheCropRectangle) {
    Held<GXFilterCrop> crop(new GXFilterCrop);
    VXImageRef input = patternImage(200, 100, 8, 3, 0, 0);
    crop->setInputImage(GXFilterImage{MXRectF{0, 0, 200, 100}, input});
    MXRectF extent;
    // The default rectangle lets everything through, and no more: the
    // output never reaches past the input.
    ASSERT_TRUE(crop->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 200, 100}), extent);
    crop->setCropRect(MXRectF{10, 10, 101, 51});
    crop->setScaleFactor(0.5f);
    ASSERT_TRUE(crop->outputExtent(&extent));
    EXPECT_EQ((MXRectF{5, 5, 51, 26}), extent); // (5, 5, 50.5, 25.5) made whole
    crop->ignoreCrop = true;
    ASSERT_TRUE(crop->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 200, 100}), extent);
    crop->ignoreCrop = false;
    EXPECT_EQ("CropFilter", crop->name());
    EXPECT_EQ(QStringLiteral("Crop"),
              crop->attributes().value(QStringLiteral("FilterDisplayName")).toString());
    EXPECT_TRUE(crop->description().startsWith(QStringLiteral("CROP filter<")));

    // Drawn: the input's pixels inside (5, 5, 51, 26), the rest untouched.
    VXImageRef out = blankImage(VXRect{0, 0, 80, 40});
    ASSERT_EQ(0, crop->renderPreview(out, MXRectF{0, 0, 80, 40}));
    for (auto [x, y] : {std::pair{5, 5}, std::pair{55, 30}, std::pair{20, 17}})
        EXPECT_EQ(samplePattern(x, y, 1, 0, 1), sampleAt(out, x, y, 1)) << x << "," << y;
    for (auto [x, y] : {std::pair{4, 5}, std::pair{56, 30}, std::pair{20, 31}, std::pair{70, 2}})
        EXPECT_EQ(0, sampleAt(out, x, y, 1)) << x << "," << y;
    Held<GXFilterCrop> copy(crop->makeCopy());
    ASSERT_TRUE(copy->outputExtent(&extent));
    EXPECT_EQ((MXRectF{5, 5, 51, 26}), extent);
    VXImageRelease(out);
    VXImageRelease(input);
}

// --- Document size ----------------------------------------------------------------------------

namespace {

struct StackRun {
    Counted<SXDoc> doc;
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    Counted<GXModel> model{new GXModel()};
    Counted<MXAction> action{new MXAction()};
    VXImageRef input = nullptr;
    DocHost host; // makes the tile documents
    int w, h;

    StackRun(int width, int height, double resolution = 300)
        : doc(makeDoc(width, height, 8, 1)), w(width), h(height) {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &input));
        model->setup(ds.get(), w, h, resolution, 3, kGXMaxDimension,
                     QString::fromStdString(moirextest::tempDir()));
    }
    ~StackRun() { VXImageRelease(input); }
    GXFilterObjects objects() {
        return GXFilterObjects{doc.get(), &host, model.get(), action.get(), ds.get()};
    }
};

} // namespace

TEST(GlueFilters, DocumentSizeBlitsReductionsAndUsesTheEngineForEveryEnlargement) {
    moirextest::clearPrefs();
    struct Case {
        int dw, dh;
        bool engine;
    };
    // The same size and any reduction: the plain blit; a pixel more on
    // either side, also within twice the photo: the engine.
    for (const Case& c : {Case{100, 80, false}, Case{50, 40, false}, Case{101, 40, true},
                          Case{150, 120, true}, Case{200, 160, true}, Case{250, 200, true}}) {
        SCOPED_TRACE(::testing::Message() << c.dw << " x " << c.dh);
        StackRun run(100, 80);
        Held<GXFilterDocumentSize> filter(
            new GXFilterDocumentSize(MXRectF{0, 0, double(c.dw), double(c.dh)}, run.objects()));
        filter->setInputImage(GXFilterImage{MXRectF{0, 0, 100, 80}, run.input});
        MXRectF extent;
        ASSERT_TRUE(filter->outputExtent(&extent));
        EXPECT_EQ((MXRectF{0, 0, double(c.dw), double(c.dh)}), extent);
        VXImageRef out = blankImage(VXRect{0, 0, c.dw, c.dh});
        ASSERT_EQ(0, filter->applyToCPUImage(out, extent, nullptr));
        EXPECT_EQ(c.engine, filter->usedEngine());
        EXPECT_EQ(c.engine, run.ds->lastBandCount() > 0);
        if (c.engine) { // the engine's own result on the same pixels
            for (int p = 0; p < 3; ++p)
                EXPECT_LE(
                    maxDifference(planeValues(out, p), directPlane(planeValues(run.input, p), 100, 80, c.dw,
                                                                   c.dh, 1, run.ds->lastQuality())),
                    1)
                    << "plane " << p;
        } else { // the library's smooth blit
            VXImageRef expected = blankImage(VXRect{0, 0, c.dw, c.dh});
            ASSERT_EQ(0, VXImageBlit(run.input, VXRect{0, 0, 100, 80}, expected, VXRect{0, 0, c.dw, c.dh},
                                     kVXBlitSmooth));
            EXPECT_EQ(planeValues(expected, 0), planeValues(out, 0));
            VXImageRelease(expected);
        }
        // The document itself is not resized by a render.
        EXPECT_EQ(100, VXDocGetBounds(run.doc->document()).width);
        VXImageRelease(out);
    }
    // Without an action nothing can be rendered: said so, not passed as done.
    Held<GXFilterDocumentSize> bare(new GXFilterDocumentSize(MXRectF{0, 0, 10, 10}, GXFilterObjects{}));
    VXImageRef out = blankImage(VXRect{0, 0, 10, 10});
    EXPECT_EQ(kVXErrNullObject, bare->applyToCPUImage(out, MXRectF{0, 0, 10, 10}, nullptr));
    MXRectF e;
    Held<GXFilterDocumentSize> empty(new GXFilterDocumentSize(MXRectF{}, GXFilterObjects{}));
    EXPECT_FALSE(empty->outputExtent(&e));
    VXImageRelease(out);
}

// --- Tiling ----------------------------------------------------------------------------------

TEST(GlueFilters, TilingGridFollowsThePreviewScaleAndIsDrawn) {
    moirextest::clearPrefs();
    {
        // 3000 x 2000 tiles with 100 of overlap on a 12000 x 8000 print,
        // shown at several preview scales (never above full size).
        StackRun run(120, 80);
        ASSERT_EQ(0, run.model->setupGeometry(12000, 8000, 300, 3, kGXMaxDimension));
        Held<GXFilterTiling> tiling(new GXFilterTiling(run.objects()));
        tiling->setInputImage(GXFilterImage{MXRectF{0, 0, 120, 80}, run.input});
        run.model->setTilingUseCount(false);
        ASSERT_EQ(0, run.model->setTileWidth(3000, kGXTileUnitPixels));
        ASSERT_EQ(0, run.model->setTileHeight(2000, kGXTileUnitPixels));
        ASSERT_EQ(0, run.model->setTilingOverlap(100, kGXTileUnitPixels));
        struct Case {
            float scale;
            double w, h, overlap;
        };
        for (const Case& c :
             {Case{0.25f, 750, 500, 25}, Case{2.0f, 3000, 2000, 100}, Case{1.0f, 3000, 2000, 100}}) {
            SCOPED_TRACE(c.scale);
            tiling->setScaleFactor(c.scale);
            GXTileGrid g;
            ASSERT_TRUE(tiling->grid(&g));
            EXPECT_NEAR(c.w, g.tileWidth, 1e-6);
            EXPECT_NEAR(c.h, g.tileHeight, 1e-6);
            EXPECT_NEAR(c.overlap, g.overlap, 1e-6);
        }
        tiling->setScaleFactor(0.0f);
        EXPECT_FALSE(tiling->grid(nullptr)); // tiles of no size at this scale: no grid
    }
    // Tiles of 60 x 50 with 10 of overlap on the 120 x 80 image at scale 1
    // (10 pixels an inch, so the tiles are big enough to print): outlines
    // from x = 0, 50, 100 and y = 0, 40; pixels inside a tile keep the
    // image's values.
    StackRun run(120, 80, 10);
    Held<GXFilterTiling> tiling(new GXFilterTiling(run.objects()));
    tiling->setInputImage(GXFilterImage{MXRectF{0, 0, 120, 80}, run.input});
    run.model->setTilingUseCount(false);
    ASSERT_EQ(0, run.model->setTileWidth(60, kGXTileUnitPixels));
    ASSERT_EQ(0, run.model->setTileHeight(50, kGXTileUnitPixels));
    ASSERT_EQ(0, run.model->setTilingOverlap(10, kGXTileUnitPixels));
    GXTileGrid g;
    ASSERT_TRUE(tiling->grid(&g));
    ASSERT_NEAR(60, g.tileWidth, 1e-6);
    ASSERT_EQ(3, g.columns);
    ASSERT_EQ(2, g.rows);
    VXImageRef out = blankImage(VXRect{0, 0, 120, 80});
    ASSERT_EQ(0, tiling->renderPreview(out, MXRectF{0, 0, 120, 80}));
    EXPECT_EQ(0, sampleAt(out, 0, 20, 0)); // a tile's left edge: the dark line
    EXPECT_EQ(0, sampleAt(out, 1, 20, 0));
    EXPECT_EQ(255, sampleAt(out, 2, 20, 0)); // then the light one
    EXPECT_EQ(0, sampleAt(out, 50, 20, 1));  // the second column starts at 50
    EXPECT_EQ(0, sampleAt(out, 30, 40, 2));  // the second row starts at 40
    EXPECT_EQ(samplePattern(25, 20, 1, 0, 1), sampleAt(out, 25, 20, 1));
    // Without the grid: the input unchanged.
    tiling->showGrid = false;
    VXImageRef plain = blankImage(VXRect{0, 0, 120, 80});
    ASSERT_EQ(0, tiling->renderPreview(plain, MXRectF{0, 0, 120, 80}));
    EXPECT_EQ(planeValues(run.input, 0), planeValues(plain, 0));

    // Full size: the tile files are written and the image passes through.
    const QString folder = QString::fromStdString(moirextest::tempDir()) + QStringLiteral("/filter-tiles");
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
    run.model->tilingFolder = folder;
    run.model->setTilingEnabled(true);
    VXImageRef full = blankImage(VXRect{0, 0, 120, 80});
    ASSERT_EQ(0, run.ds->setImages(120, 80, run.doc.get(), run.input, full));
    ASSERT_EQ(0, run.action->prepare(run.doc.get(), &run.host, run.model.get(), run.ds.get(), nullptr));
    ASSERT_EQ(0, tiling->applyToCPUImage(full, MXRectF{0, 0, 120, 80}, nullptr));
    EXPECT_EQ(planeValues(run.input, 2), planeValues(full, 2));
    EXPECT_EQ(6, QDir(folder).entryList(QDir::Files).size());
    VXImageRelease(out);
    VXImageRelease(plain);
    VXImageRelease(full);
}

// --- Gallery wrap ----------------------------------------------------------------------------

TEST(GlueFilters, WingsMirrorOrStretchTheEdgesAroundTheImage) {
    VXImageRef input = patternImage(40, 30, 8, 3, 0, 0);
    Held<GXFilterGalleryWrapWings> wings(new GXFilterGalleryWrapWings);
    wings->setInputImage(GXFilterImage{MXRectF{0, 0, 40, 30}, input});
    MXRectF extent;
    ASSERT_TRUE(wings->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 40, 30}), extent); // wrap size 0: no wings
    wings->setParamFloat("gxGalleryWrapFilterWrapSize", 16);
    wings->setScaleFactor(0.5f);
    ASSERT_TRUE(wings->outputExtent(&extent));
    EXPECT_EQ((MXRectF{-8, -8, 56, 46}), extent);
    EXPECT_EQ(QStringLiteral("Gallery Wrap Component"),
              wings->attributes().value(QStringLiteral("FilterDisplayName")).toString());

    for (bool stretch : {false, true}) {
        SCOPED_TRACE(stretch);
        wings->setParamFloat("gxGalleryWrapFilterWrapStretch", stretch ? 1 : 0);
        VXImageRef out = blankImage(VXRect{-8, -8, 56, 46});
        ASSERT_EQ(0, wings->renderPreview(out, extent));
        struct Probe {
            int x, y, sx, sy;
        };
        const std::vector<Probe> probes =
            stretch ? std::vector<Probe>{{-1, 5, 0, 5},  {-8, 5, 1, 5},    {40, 5, 39, 5},  {47, 5, 38, 5},
                                         {-8, -8, 1, 1}, {47, 37, 38, 28}, {10, 10, 10, 10}}
                    : std::vector<Probe>{{-1, 5, 0, 5},  {-8, 5, 7, 5},    {40, 5, 39, 5},   {47, 5, 32, 5},
                                         {-8, -8, 7, 7}, {47, 37, 32, 22}, {10, 10, 10, 10}, {5, 30, 5, 29}};
        for (const Probe& q : probes)
            for (int p = 0; p < 3; ++p)
                EXPECT_EQ(samplePattern(q.sx, q.sy, p, 0, 1), sampleAt(out, q.x, q.y, p))
                    << q.x << "," << q.y;
        VXImageRelease(out);
    }
    VXImageRelease(input);
}

TEST(GlueFilters, GalleryWrapPreviewSoftensTintsAndKeepsThePhoto) {
    StackRun run(40, 30);
    Held<GXFilterGalleryWrap> wrap(new GXFilterGalleryWrap(run.objects()));
    wrap->setInputImage(GXFilterImage{MXRectF{0, 0, 40, 30}, run.input});
    wrap->setScaleFactor(0.25f);
    GXFilterGalleryWrapWings* wings = wrap->wings();
    EXPECT_FLOAT_EQ(0.25f, wings->scaleFactor());
    wings->setParamFloat("gxGalleryWrapFilterWrapSize", 40); // 10 preview pixels
    MXRectF extent;
    ASSERT_TRUE(wrap->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 40, 30}), extent); // the preview draws around its input

    VXImageRef hard = blankImage(VXRect{-10, -10, 60, 50});
    ASSERT_EQ(0, wrap->renderPreview(hard, MXRectF{-10, -10, 60, 50}));
    EXPECT_FALSE(wrap->lastPreviewBlurred());
    EXPECT_FALSE(wrap->lastPreviewTinted());
    // Colour without opacity: no tint.
    wings->setParamFloat("gxGalleryWrapFilterColorR", 1);
    wings->setParamFloat("gxGalleryWrapFilterSoft", 1);
    VXImageRef soft = blankImage(VXRect{-10, -10, 60, 50});
    ASSERT_EQ(0, wrap->renderPreview(soft, MXRectF{-10, -10, 60, 50}));
    EXPECT_TRUE(wrap->lastPreviewBlurred()); // radius 0.25 x 5 = 1
    EXPECT_FALSE(wrap->lastPreviewTinted());
    wings->setParamFloat("gxGalleryWrapFilterColorA", 1);
    wings->setParamFloat("gxGalleryWrapFilterSoft", 0);
    VXImageRef red = blankImage(VXRect{-10, -10, 60, 50});
    ASSERT_EQ(0, wrap->renderPreview(red, MXRectF{-10, -10, 60, 50}));
    EXPECT_TRUE(wrap->lastPreviewTinted());
    for (int p = 0; p < 3; ++p) {
        // The photo is never softened or tinted.
        for (auto [x, y] : {std::pair{0, 0}, std::pair{39, 29}, std::pair{20, 15}}) {
            EXPECT_EQ(samplePattern(x, y, p, 0, 1), sampleAt(hard, x, y, p));
            EXPECT_EQ(samplePattern(x, y, p, 0, 1), sampleAt(soft, x, y, p));
            EXPECT_EQ(samplePattern(x, y, p, 0, 1), sampleAt(red, x, y, p));
        }
        // Past the fold band the hard border mirrors the photo; the tinted one is red.
        EXPECT_EQ(samplePattern(7, 12, p, 0, 1), sampleAt(hard, -8, 12, p));
        EXPECT_EQ(p == 0 ? 255 : 0, sampleAt(red, -8, 12, p));
        // The fold band just outside the photo is darkened by half.
        EXPECT_EQ(samplePattern(0, 12, p, 0, 1) / 2, sampleAt(hard, -1, 12, p));
    }
    // The soft border differs from the hard one past the fold.
    EXPECT_NE(planeValues(hard, 1), planeValues(soft, 1));
    VXImageRelease(hard);
    VXImageRelease(soft);
    VXImageRelease(red);
}

TEST(GlueFilters, GalleryWrapRenderBuildsTheBorderAndCopiesThePhotoIn) {
    moirextest::clearPrefs();
    StackRun run(160, 120);
    ASSERT_EQ(0, run.model->setGalleryWrapThickness(64, kGXTileUnitPixels));
    run.ds->setGalleryWrapMethod(0);
    Held<GXFilterGalleryWrap> wrap(new GXFilterGalleryWrap(run.objects()));
    wrap->setInputImage(GXFilterImage{MXRectF{0, 0, 160, 120}, run.input});
    wrap->gpuPreview = false;
    wrap->setScaleFactor(0.5f);
    MXRectF extent;
    ASSERT_TRUE(wrap->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 224, 184}), extent); // 2 x 64 x 0.5 added right and down
    wrap->setScaleFactor(1.0f);
    ASSERT_TRUE(wrap->outputExtent(&extent));
    EXPECT_EQ((MXRectF{0, 0, 288, 248}), extent);

    // Gallery wrap off in the run: the input is copied through.
    VXImageRef plain = blankImage(VXRect{0, 0, 160, 120});
    ASSERT_EQ(0, run.ds->setImages(160, 120, run.doc.get(), run.input, plain));
    ASSERT_EQ(0, run.action->prepare(run.doc.get(), nullptr, run.model.get(), run.ds.get(), nullptr));
    ASSERT_FALSE(run.action->runRecord()->params.galleryWrapEnabled);
    ASSERT_EQ(0, wrap->applyToCPUImage(plain, MXRectF{0, 0, 160, 120}, nullptr));
    EXPECT_EQ(planeValues(run.input, 1), planeValues(plain, 1));

    // On: the border from the engine glue, the photo in the middle.
    run.ds->setGalleryWrapPreview(true);
    ASSERT_EQ(0, run.action->prepare(run.doc.get(), nullptr, run.model.get(), run.ds.get(), nullptr));
    ASSERT_TRUE(run.action->runRecord()->params.galleryWrapEnabled);
    ASSERT_EQ(64, run.action->runRecord()->params.galleryWrapThickness);
    VXImageRef out = blankImage(VXRect{0, 0, 288, 248});
    ASSERT_EQ(0, wrap->applyToCPUImage(out, extent, nullptr));
    for (int p = 0; p < 3; ++p) {
        const auto src = planeValues(run.input, p);
        for (auto [x, y] : {std::pair{0, 0}, std::pair{159, 119}, std::pair{77, 31}})
            EXPECT_EQ(src[size_t(y) * 160 + x], sampleAt(out, 64 + x, 64 + y, p));
        // Method 0: the border mirrors the image's edges (a unit either way
        // from the engine's 1:1 strip render).
        for (auto [x, y, sx, sy] : {std::tuple{63, 100, 0, 36}, std::tuple{0, 100, 63, 36},
                                    std::tuple{224, 70, 159, 6}, std::tuple{10, 10, 53, 53}})
            EXPECT_NEAR(src[size_t(sy) * 160 + sx], sampleAt(out, x, y, p), 1) << x << "," << y;
    }
    VXImageRelease(plain);
    VXImageRelease(out);
}
