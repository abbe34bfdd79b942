// A full-size render that comes out as a document's pixels: the engine's
// bands converted into the document's profile and depth as they are
// written must give exactly the pixels of the render in the working
// profile converted afterwards, for 8- and 16-bit documents and several
// profiles; renders the bands cannot serve (a reduction, a bundle after
// the document size that changes the pixels) keep the working pixels and
// are converted afterwards as before.

#include <gtest/gtest.h>

#include "GXCropState.h"
#include "GXModel.h"
#include "MXCustomDataSource.h"
#include "stack_test_util.h"
#include "vx/framework/VXCoreStackBundles.h"
#include "vx/imaging/VXColorProfile.h"

using namespace stacktest;

namespace {

// A copy of the stack renders at full size, as Done's render does; with a
// profile it is asked for the document's pixels.
VXImageOwner renderCopy(GXStackCtrlr* stack, VXColorProfileRef profile, int32_t depth, bool* asDocument) {
    *asDocument = false;
    GXStackCtrlr* copy = nullptr;
    EXPECT_EQ(0, stack->cloneFromArchive(&copy, false, false));
    GXStackCtrlrOwner held(copy);
    if (!copy) return VXImageOwner();
    if (profile) copy->setDocumentOutput(profile, depth);
    VXCoreImage* out = nullptr;
    EXPECT_EQ(
        0, copy->createImage(VXCoreStackCreateImageParams(1.0f, QStringLiteral("createVXImage100")), &out));
    VXCoreImageOwner image(out);
    copy->prepareToClose();
    if (!out) return VXImageOwner();
    *asDocument = copy->isDocumentOutput(out->vxImage());
    return VXImageOwner(VXImageRetain(out->vxImage()));
}

// Every sample the same, else where the first difference is.
::testing::AssertionResult samePixels(VXImageRef a, VXImageRef b) {
    const VXRect ba = VXImageGetBounds(a), bb = VXImageGetBounds(b);
    if (!VXRectEqual(ba, bb)) return ::testing::AssertionFailure() << "the bounds differ";
    if (VXImageGetDepth(a) != VXImageGetDepth(b) || VXImageGetNumPlanes(a) != VXImageGetNumPlanes(b))
        return ::testing::AssertionFailure() << "the layouts differ";
    for (int p = 0; p < VXImageGetNumPlanes(a); ++p) {
        const std::vector<uint16_t> va = planeValues(a, p), vb = planeValues(b, p);
        for (size_t i = 0; i < va.size(); ++i)
            if (va[i] != vb[i])
                return ::testing::AssertionFailure()
                       << "plane " << p << " pixel " << i % size_t(ba.width) << "," << i / size_t(ba.width)
                       << ": " << va[i] << " against " << vb[i];
    }
    return ::testing::AssertionSuccess();
}

} // namespace

TEST(StackDocumentOutput, BandsConvertedAsWrittenAreTheWholeRenderConvertedAfterwards) {
    struct Case {
        const char* name;
        int width, height;
        double factor;
        uint32_t profile;
        int32_t depth;
        bool sharpen;
        bool inBands; // whether the render gives the document's pixels itself
    };
    const Case cases[] = {
        {"x2 to sRGB, 8-bit", 97, 61, 2, kVXColorProfileSRGB, 8, false, true},
        {"x2 to sRGB, 16-bit", 97, 61, 2, kVXColorProfileSRGB, 16, false, true},
        {"x3 to Adobe RGB, 8-bit", 64, 43, 3, kVXColorProfileAdobeRGB, 8, false, true},
        {"x2 to linear ProPhoto, 16-bit", 64, 43, 2, kVXColorProfileProPhotoLinear, 16, false, true},
        // Wide enough for bands side by side, rows converted in small groups.
        {"wide x2 to sRGB, 8-bit", 4100, 12, 2, kVXColorProfileSRGB, 8, false, true},
        {"wide x2 to Adobe RGB, 16-bit", 4100, 12, 2, kVXColorProfileAdobeRGB, 16, false, true},
        // Sharpening works on the working pixels after the resize.
        {"x2 sharpened, 8-bit", 97, 61, 2, kVXColorProfileSRGB, 8, true, false},
        // A reduction is the scaled blit's, converted afterwards.
        {"x0.5 to sRGB, 8-bit", 97, 61, 0.5, kVXColorProfileSRGB, 8, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Stack s(makeDoc(k.width, k.height, 8, 1, 3), false);
        s.resizeBy(k.factor);
        auto* sharpening = s.ctrlr->sharpeningBundle();
        ASSERT_TRUE(sharpening);
        if (k.sharpen) {
            sharpening->setEnabled(true);
            sharpening->setUnsharpMaskFilterEnabled(true);
            sharpening->unsharpMaskStackItem()->setParamFloat("UnsharpMaskStrength", 150);
        }
        VXColorProfileOwner profile;
        ASSERT_EQ(0, VXColorProfileCreateStandard(k.profile, profile.out()));

        // The render in the working profile, converted afterwards.
        bool asDocument = true;
        VXImageOwner working = renderCopy(s.ctrlr, nullptr, 0, &asDocument);
        ASSERT_TRUE(working);
        EXPECT_FALSE(asDocument);
        EXPECT_EQ(16, VXImageGetDepth(working.get()));
        VXImageOwner expected;
        ASSERT_EQ(0,
                  GXStackCtrlr::createDocumentPixels(working.get(), profile.get(), k.depth, expected.out()));
        EXPECT_EQ(k.depth, VXImageGetDepth(expected.get()));

        // The render asked for the document's pixels, finished as Done
        // finishes it.
        VXImageOwner rendered = renderCopy(s.ctrlr, profile.get(), k.depth, &asDocument);
        ASSERT_TRUE(rendered);
        EXPECT_EQ(k.inBands, asDocument);
        EXPECT_EQ(asDocument ? k.depth : 16, VXImageGetDepth(rendered.get()));
        VXImageOwner written;
        ASSERT_EQ(0, GXStackCtrlr::createDocumentPixels(std::move(rendered),
                                                        asDocument ? nullptr : profile.get(),
                                                        asDocument ? 0 : k.depth, written.out()));
        EXPECT_TRUE(samePixels(written.get(), expected.get()));
    }
}
