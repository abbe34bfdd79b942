// Image data providers: the nearest mip level per magnification (with the
// bilinear post-scale on top when asked), portrait and landscape rectangles,
// rotation, providers without an image, and the slide-show wrapper that keeps
// its last image.

#include <gtest/gtest.h>

#include "SXImageDataProvider.h"
#include "documentui_test_util.h"
#include "vx/framework/VXCoreImage.h"
#include "vx/framework/VXCoreStackMips.h"

using namespace docuitest;

namespace {

using ProviderOwner = VXHandle<SXImageDataProvider*, VXCoreRelease<SXImageDataProvider>>;

VXRect request(VXCoreViewDataProvider* provider, float scale, bool post = false, float factor = 1.0f,
               VXResult* result = nullptr, QString* name = nullptr) {
    VXCoreStackCreateImageParams params(scale, QStringLiteral("view"));
    params.setPostScale(post, factor);
    VXCoreImage* out = nullptr;
    const VXResult err = provider->createImage(params, &out);
    if (result) *result = err;
    VXCoreImageOwner held(out);
    if (name && out) *name = out->name();
    return out ? out->bounds() : VXRect{};
}

} // namespace

TEST(ImageDataProvider, PicksTheNearestLevelPerMagnification) {
    ProviderOwner provider(new SXImageDataProvider());
    VXImageOwner image(gradientImage(1600, 1200, 8));
    ASSERT_EQ(0, provider.get()->setImage(image.get()));
    EXPECT_TRUE(provider.get()->imageLoaded());
    // Levels down to a longer side of 256 at most: 1600, 800, 400, 200.
    EXPECT_EQ(4, provider.get()->mips().levelCount());
    provider.get()->setImageRect(VXRectF{0, 0, 1600, 1200});
    struct Row {
        float mag;
        int width;
    } rows[] = {{2.0f, 1600}, {1.0f, 1600},  {0.75f, 1600}, {0.5f, 800},
                {0.3f, 800},  {0.125f, 200}, {0.01f, 200}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.mag);
        QString name;
        EXPECT_EQ(r.width, request(provider.get(), r.mag, false, 1.0f, nullptr, &name).width);
        EXPECT_EQ(QStringLiteral("static_image"), name);
    }
    // A shown rectangle twice the pixels: magnifications are measured
    // against it.
    provider.get()->setImageRect(VXRectF{0, 0, 3200, 2400});
    EXPECT_EQ(800, request(provider.get(), 0.25f).width);
    // The post-scale takes the level the rest of the way.
    provider.get()->setImageRect(VXRectF{0, 0, 1600, 1200});
    const VXRect scaled = request(provider.get(), 0.3f, true, 0.6f);
    EXPECT_EQ(480, scaled.width);
    EXPECT_EQ(360, scaled.height);
}

TEST(ImageDataProvider, SwapsRectanglesThatDisagreeWithTheImage) {
    ProviderOwner provider(new SXImageDataProvider());
    VXImageOwner landscape(gradientImage(60, 40, 8));
    ASSERT_EQ(0, provider.get()->setImage(landscape.get()));
    struct Row {
        VXRectF given;
        VXRectF stored;
    } rows[] = {
        {{0, 0, 400, 600}, {0, 0, 600, 400}}, // portrait for a landscape image
        {{0, 0, 600, 400}, {0, 0, 600, 400}},
        {{0, 0, 500, 500}, {0, 0, 500, 500}}, // a square says nothing
    };
    for (const Row& r : rows) {
        provider.get()->setImageRect(r.given);
        EXPECT_EQ(r.stored, provider.get()->origImageRectAt100());
        EXPECT_EQ(r.stored, provider.get()->filteredImageRectAt100());
    }
}

TEST(ImageDataProvider, RotatesOrKeepsEverythingOnFailure) {
    ProviderOwner provider(new SXImageDataProvider());
    VXImageOwner image(gradientImage(60, 40, 8));
    ASSERT_EQ(0, provider.get()->setImage(image.get()));
    provider.get()->setImageRect(VXRectF{0, 0, 600, 400});
    ASSERT_EQ(0, provider.get()->rotate(1, 6, QSizeF(400, 600))); // a quarter turn
    EXPECT_EQ(40, VXImageGetBounds(provider.get()->image()).width);
    EXPECT_EQ(60, VXImageGetBounds(provider.get()->image()).height);
    EXPECT_EQ(VXRectF({0, 0, 400, 600}), provider.get()->origImageRectAt100());

    ProviderOwner empty(new SXImageDataProvider());
    EXPECT_NE(0, empty.get()->rotate(1, 6, QSizeF(10, 10)));
    EXPECT_FALSE(empty.get()->imageLoaded());
    EXPECT_EQ(VXRectF{}, empty.get()->origImageRectAt100());
    VXResult err = 0;
    EXPECT_EQ(0, request(empty.get(), 1.0f, false, 1.0f, &err).width);
    EXPECT_EQ(kVXErrNullObject, err);
}

TEST(SlideshowImageDataProvider, KeepsTheLastImageAndForwards) {
    ProviderOwner source(new SXImageDataProvider());
    VXImageOwner image(gradientImage(600, 400, 8));
    ASSERT_EQ(0, source.get()->setImage(image.get()));
    source.get()->setImageRect(VXRectF{0, 0, 600, 400});
    using SlideOwner = VXHandle<SXSlideshowImageDataProvider*, VXCoreRelease<SXSlideshowImageDataProvider>>;
    SlideOwner slide(new SXSlideshowImageDataProvider(source.get()));
    EXPECT_TRUE(slide.get()->imageLoaded());
    EXPECT_EQ(VXRectF({0, 0, 600, 400}), slide.get()->origImageRectAt100());
    EXPECT_EQ(600, request(slide.get(), 1.0f).width);
    ASSERT_TRUE(slide.get()->lastImage());
    EXPECT_EQ(300, request(slide.get(), 0.5f).width);
    EXPECT_EQ(300, slide.get()->lastImage()->bounds().width);
    // The source drops its image: the failure comes back, the last image
    // is what the source handed out (nothing).
    source.get()->setImage(nullptr);
    VXResult err = 0;
    request(slide.get(), 1.0f, false, 1.0f, &err);
    EXPECT_EQ(kVXErrNullObject, err);
    EXPECT_EQ(nullptr, slide.get()->lastImage());

    SlideOwner none(new SXSlideshowImageDataProvider(nullptr));
    EXPECT_FALSE(none.get()->imageLoaded());
    EXPECT_EQ(VXRectF{}, none.get()->filteredImageRectAt100());
    none.get()->invalidateCache();
}
