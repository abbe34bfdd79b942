// The non-destructive service's preset processor: what it renders without
// the edit stack, the depth it answers at, and the honest refusal of
// settings it cannot render.

#include <gtest/gtest.h>

#include "SXPresetProcessor.h"
#include "docmgr_support.h"

using namespace docmgrtest;

namespace {
struct Processor {
    SXPresetProcessor* p = new SXPresetProcessor();
    ~Processor() { p->Release(); }
};
} // namespace

TEST(SXPresetProcessorTest, RendersWhatItCanAndRefusesTheRest) {
    Processor proc;
    VXImageRef out = nullptr;
    EXPECT_EQ(kVXErrBadArgument, proc.p->createRenderedImage(nullptr, &out));

    VXDocRef doc = makeGradientDoc(20, 10, 16);
    VXNDApplyParams params;
    params.doc = doc;
    params.depth = 8;
    ASSERT_EQ(0, proc.p->createRenderedImage(&params, &out));
    ASSERT_TRUE(out);
    EXPECT_EQ(8, VXImageGetDepth(out)); // 16-bit result asked at 8
    EXPECT_EQ(20, params.filteredRectAt100.width);
    VXImageRelease(out);

    // A source image without bounds takes its own; at depth 16 an 8-bit image stays 8.
    VXImageRef source = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, 6, 4}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &source);
    VXNDApplyParams plain;
    plain.sourceImage = source;
    plain.depth = 16;
    ASSERT_EQ(0, proc.p->createRenderedImage(&plain, &out));
    EXPECT_EQ(source, out);
    EXPECT_EQ(8, VXImageGetDepth(out));
    VXImageRelease(out);

    // Settings or a preset need the edit stack: refused, never ignored.
    VXNDApplyParams withPreset;
    withPreset.sourceImage = source;
    withPreset.preset.data = "archive";
    withPreset.preset.usage = 2;
    EXPECT_EQ(kVXErrNotSupported, proc.p->createRenderedImage(&withPreset, &out));
    EXPECT_EQ(nullptr, out);

    VXNDApplyParams empty;
    EXPECT_EQ(1072, proc.p->createRenderedImage(&empty, &out));
    VXImageRelease(source);
    VXDocRelease(doc);
}
