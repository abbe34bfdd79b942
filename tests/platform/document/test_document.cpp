/*
 * Checks documents, layers, masks, metadata and depth conversion on images whose expected samples
 * can be worked out by hand. Most document tests build their input with makeDoc and addSolidLayer
 * and read results through sample8, which answers on the 0 to 255 scale at either depth. Layers
 * added through the document are not released by the tests, while documents, images and profiles
 * created on their own are. Tests that lower a resource limit do so in a forked child through
 * inChild and report by exit code, so the limit ends with the child.
 */
#include "vx/document/VXDoc.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "unprivileged.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"

namespace {

// Lets a DocPtr release its document even when a failed ASSERT returns from the test early.
// unique_ptr does not call the deleter for a null pointer.
struct DocDeleter {
    void operator()(VXDoc* d) const { VXDocRelease(d); }
};
using DocPtr = std::unique_ptr<VXDoc, DocDeleter>;
struct ImageDeleter {
    void operator()(VXImage* i) const { VXImageRelease(i); }
};
using ImagePtr = std::unique_ptr<VXImage, ImageDeleter>;

// Makes an RGB document with four channels, without layers. The pointer is null if creation is
// refused.
DocPtr makeDoc(int w, int h, int depth = 16) {
    return DocPtr(
        VXDocCreateWithParams({0, 0, w, h}, kVXColorSpaceRGB, depth, 4, kVXDensityUnitInch, 300, 300));
}

// A layer filled with one RGBA colour (8-bit values scaled to the depth).
VXLayerRef addSolidLayer(VXDocRef doc, const char* name, VXRect bounds, int r, int g, int b, int a) {
    // The result is a borrowed reference for the tests: they use it while the document lives and
    // do not release it.
    VXLayerRef layer = VXDocAddLayerParams(doc, name, bounds, 1, 1, kVXBlendNormal, -1);
    EXPECT_EQ(VXLayerCreateImage(layer), kVXNoErr);
    VXImageRef image = VXLayerGetImage(layer);
    const int values[4] = {r, g, b, a};
    // Coordinates are those of the document and not relative to the layer, so a layer with bounds
    // {3, 0, 1, 1} is written at x = 3.
    for (int y = bounds.y; y < bounds.y + bounds.height; ++y)
        for (int x = bounds.x; x < bounds.x + bounds.width; ++x)
            for (int p = 0; p < 4; ++p) {
                uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                // The factor 257 spreads 8-bit values over the full 16-bit range: 255 becomes
                // 65535 and 10 becomes 2570.
                if (VXImageGetDepth(image) == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(values[p] * 257);
                else
                    *s = uint8_t(values[p]);
            }
    return layer;
}

// Undoes the scaling by 257, and the added 128 rounds to the nearest value: 2570 gives (2570 +
// 128) / 257 = 10. An 8-bit sample is returned as it is.
int sample8(VXImageRef image, int x, int y, int plane) {
    const uint8_t* s = VXImageGetSamplePointer(image, x, y, plane);
    return VXImageGetDepth(image) == 16 ? (*reinterpret_cast<const uint16_t*>(s) + 128) / 257 : *s;
}

} // namespace

// Each refused call carries one value out of range: a width of 0, a depth of 12, a colour space of
// 9 and a width of 400000.
TEST(VXDoc, CreationRefusesBadParameters) {
    EXPECT_EQ(VXDocCreateWithParams({0, 0, 0, 10}, kVXColorSpaceRGB, 16, 4, 1, 72, 72), nullptr);
    EXPECT_EQ(VXDocCreateWithParams({0, 0, 10, 10}, kVXColorSpaceRGB, 12, 4, 1, 72, 72), nullptr);
    EXPECT_EQ(VXDocCreateWithParams({0, 0, 10, 10}, 9, 16, 4, 1, 72, 72), nullptr);
    EXPECT_EQ(VXDocCreateWithParams({0, 0, 400000, 10}, kVXColorSpaceRGB, 16, 4, 1, 72, 72), nullptr);
    DocPtr doc = makeDoc(10, 10);
    ASSERT_TRUE(doc);
    // Neither was set by the test, so a new document has to come with an image mode matching its
    // colour space and with metadata.
    EXPECT_EQ(VXDocGetImageMode(doc.get()), kVXImageModeRGB);
    EXPECT_NE(VXDocGetMetaData(doc.get()), nullptr);
}

TEST(VXDoc, LayerListIdsAndTarget) {
    DocPtr doc = makeDoc(20, 20);
    VXLayerRef a = addSolidLayer(doc.get(), "a", {0, 0, 20, 20}, 1, 2, 3, 255);
    VXLayerRef b = addSolidLayer(doc.get(), "b", {0, 0, 5, 5}, 1, 2, 3, 255);
    // Created outside the document, so this reference is the test's own and is released once the
    // layer has been added.
    VXLayerRef c = VXLayerCreateWithParams("c", kVXColorSpaceRGB, 16, {0, 0, 2, 2}, 1, 0);
    ASSERT_EQ(VXDocAddLayer(doc.get(), c, 0, 0), kVXNoErr);
    EXPECT_EQ(VXDocAddLayer(doc.get(), c, 0, 0), kVXErrInternal) << "a layer is in a document once";
    VXLayerRelease(c);
    EXPECT_EQ(VXDocGetLayerCount(doc.get()), 3);
    // Inserted at index 0, c pushes a to index 1. The IDs checked below follow the order in which
    // the layers were made and not their place in the list, so c comes first yet has the highest
    // ID.
    EXPECT_EQ(VXDocGetIndexOfLayer(doc.get(), c), 0);
    EXPECT_EQ(VXDocGetIndexOfLayer(doc.get(), a), 1);
    EXPECT_GT(VXLayerGetID(b), VXLayerGetID(a));
    EXPECT_GT(VXLayerGetID(c), VXLayerGetID(b));
    EXPECT_EQ(VXDocGetLayerWithID(doc.get(), VXLayerGetID(b)), b);
    ASSERT_EQ(VXDocSetTargetLayer(doc.get(), b), kVXNoErr);
    ASSERT_EQ(VXDocRemoveLayer(doc.get(), b), kVXNoErr);
    // Removing the target layer must also clear the target, or the document would go on pointing
    // to a layer it no longer holds.
    EXPECT_EQ(VXDocGetTargetLayer(doc.get()), nullptr);
    EXPECT_EQ(VXDocRemoveLayer(doc.get(), b == a ? c : a), kVXNoErr);
    EXPECT_EQ(VXDocGetLayerCount(doc.get()), 1);
}

TEST(VXDoc, CopiesSharePixelsUntilMadeMutable) {
    DocPtr doc = makeDoc(8, 8);
    VXLayerRef layer = addSolidLayer(doc.get(), "base", {0, 0, 8, 8}, 10, 20, 30, 255);
    ASSERT_EQ(VXLayerCreateLayerMask(layer), kVXNoErr);
    VXDocRef copy = nullptr;
    ASSERT_EQ(VXDocCreateCopy(doc.get(), &copy), kVXNoErr);
    DocPtr owned(copy);
    VXLayerRef copied = VXDocGetLayerAtIndex(copy, 0);
    // The same image pointer on both sides shows that copying the document did not duplicate the
    // pixels.
    EXPECT_EQ(VXLayerGetImage(copied), VXLayerGetImage(layer));
    EXPECT_EQ(VXLayerGetName(copied), "base");
    ASSERT_NE(VXLayerGetLayerMask(copied), nullptr);
    // This has to come before the write below. Without it the write would land in the image shared
    // with the original and change its sample from 10 to 255.
    ASSERT_EQ(VXLayerMakeMutable(copied), kVXNoErr);
    EXPECT_NE(VXLayerGetImage(copied), VXLayerGetImage(layer));
    *VXImageGetSamplePointer(VXLayerGetImage(copied), 0, 0, 0) = 0xFF;
    EXPECT_EQ(sample8(VXLayerGetImage(layer), 0, 0, 0), 10) << "the original keeps its pixels";
    // Mask pixels follow the same rule.
    VXMaskRef mask = VXLayerGetLayerMask(copied);
    VXImageRef before = VXMaskGetImage(mask);
    ASSERT_EQ(VXMaskMakeMutable(mask), kVXNoErr);
    EXPECT_NE(VXMaskGetImage(mask), before);
    // Taking the mask off the copy must not reach the original layer, even though the two started
    // out alike.
    ASSERT_EQ(VXLayerRemoveLayerMask(copied), kVXNoErr);
    EXPECT_NE(VXLayerGetLayerMask(layer), nullptr);
}

TEST(VXDoc, FlatteningHonoursOpacityMasksVisibilityAndBlendModes) {
    // Each of the four pixels tests one rule: 0 opacity, 1 the mask, 2 the hidden layer, 3 the
    // multiply blend. Layers are added from the bottom up, so white lies beneath the others.
    DocPtr doc = makeDoc(4, 1, 8);
    addSolidLayer(doc.get(), "white", {0, 0, 4, 1}, 255, 255, 255, 255);
    VXLayerRef grey = addSolidLayer(doc.get(), "grey", {0, 0, 4, 1}, 0, 0, 0, 255);
    // An opacity of 128 out of 255 leaves 255 * (1 - 128 / 255) = 127 of the white below.
    VXLayerSetOpacity(grey, 128);
    // A mask hiding pixel 1.
    VXImageRef maskImage = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 4, 1}, 8, 1, kVXColorSpaceGray, 0, 0, &maskImage), kVXNoErr);
    VXImageFill(maskImage, 255);
    *VXImageGetSamplePointer(maskImage, 1, 0, 0) = 0;
    ASSERT_EQ(VXLayerCreateLayerMask2(grey, maskImage), kVXNoErr);
    VXImageRelease(maskImage);
    VXLayerRef hidden = addSolidLayer(doc.get(), "hidden", {0, 0, 4, 1}, 255, 0, 0, 255);
    VXLayerSetVisible(hidden, false);
    // Covers pixel 3 alone, so the results expected for the other three do not depend on it.
    VXLayerRef multiply = addSolidLayer(doc.get(), "multiply", {3, 0, 1, 1}, 128, 255, 64, 255);
    VXLayerSetBlend(multiply, kVXBlendMultiply);

    VXImageRef flat = nullptr;
    ASSERT_EQ(VXDocCreateFlattenedImage(doc.get(), &flat), kVXNoErr);
    ImagePtr f(flat);
    EXPECT_NEAR(sample8(flat, 0, 0, 0), 127, 1) << "half-opaque black over white";
    EXPECT_EQ(sample8(flat, 1, 0, 0), 255) << "masked out";
    // Had the red layer counted, red would be 255 and green 0 here; equal values mean that only
    // the grey shows.
    EXPECT_EQ(sample8(flat, 2, 0, 1), sample8(flat, 2, 0, 0)) << "the hidden red layer does not count";
    // Multiplying the 127 below by the layer's colour gives 127 * 128 / 255 = 63 in red and 127 *
    // 64 / 255 = 31 in blue. The tolerance of 1 allows for rounding at either step.
    EXPECT_NEAR(sample8(flat, 3, 0, 0), 127 * 128 / 255, 1);
    EXPECT_NEAR(sample8(flat, 3, 0, 2), 127 * 64 / 255, 1);
    EXPECT_EQ(sample8(flat, 3, 0, 3), 255);

    // The normalised document for writing carries the flattened pixels, at 8 bits when asked.
    DocPtr wide = makeDoc(4, 1, 16);
    // The two layers lie side by side, so reading pixels 0 and 3 of the composite proves that both
    // went into it.
    addSolidLayer(wide.get(), "one", {0, 0, 2, 1}, 200, 100, 50, 255);
    addSolidLayer(wide.get(), "two", {2, 0, 2, 1}, 10, 20, 30, 255);
    // The option must be set before normalising, since the depth of the new document's composite
    // depends on it.
    VXDocSetOptions(wide.get(), kVXDocOptionSave8Bit);
    VXDocRef normalized = nullptr;
    ASSERT_EQ(VXDocCreateNormalizedDoc(wide.get(), 1, &normalized), kVXNoErr);
    DocPtr n(normalized);
    ASSERT_EQ(VXDocGetLayerCount(normalized), 1);
    VXImageRef composite = VXDocGetCompositeImage(normalized);
    ASSERT_NE(composite, nullptr);
    EXPECT_EQ(VXImageGetDepth(composite), 8);
    EXPECT_EQ(sample8(composite, 0, 0, 0), 200);
    EXPECT_EQ(sample8(composite, 3, 0, 2), 30);
}

TEST(VXDoc, UncompressedSizeCropAndProfileConversion) {
    DocPtr doc = makeDoc(100, 50);
    VXLayerRef layer = addSolidLayer(doc.get(), "base", {0, 0, 100, 50}, 255, 0, 0, 255);
    ASSERT_EQ(VXLayerCreateLayerMask(layer), kVXNoErr);
    // Composite 100 x 50 x 4 x 2, layer 100 x 50 x (3 + 1 + 1 mask) x 2.
    EXPECT_EQ(VXDocGetUncompressedSize(doc.get()), 100u * 50 * 4 * 2 + 100u * 50 * 5 * 2);

    // The rectangle is given in the old coordinates, and afterwards its corner (10, 5) is the new
    // origin. Layer and mask have to move and shrink together with the document, or they would no
    // longer line up.
    ASSERT_EQ(VXDocCrop(doc.get(), {10, 5, 30, 20}, 0, 0), kVXNoErr);
    EXPECT_TRUE(VXRectEqual(VXDocGetBounds(doc.get()), VXRect{0, 0, 30, 20}));
    EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(layer), VXRect{0, 0, 30, 20}));
    EXPECT_TRUE(
        VXRectEqual(VXImageGetBounds(VXMaskGetImage(VXLayerGetLayerMask(layer))), VXRect{0, 0, 30, 20}));

    VXColorProfileRef srgb = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb), kVXNoErr);
    VXDocSetColorProfile(doc.get(), srgb);
    VXColorProfileRelease(srgb);
    // A conversion that cannot find its profile must change neither the document's profile nor its
    // pixels, which the next two checks confirm.
    EXPECT_EQ(VXDocConvertColorProfileName2(doc.get(), "No Such Profile", 2, nullptr), kVXErrColorProfile);
    EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(doc.get())), kVXColorProfileSRGB);
    EXPECT_EQ(sample8(VXLayerGetImage(layer), 0, 0, 0), 255);
    ASSERT_EQ(VXDocConvertColorProfileName2(doc.get(), kVXColorProfileDisplayNameProPhoto22, 2, nullptr),
              kVXNoErr);
    EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(doc.get())), kVXColorProfileProPhoto22);
    // ProPhoto's gamut is wider, so sRGB red lies inside it: the red sample drops below full and
    // green rises above zero. Alpha is not a colour and stays at 255.
    EXPECT_LT(sample8(VXLayerGetImage(layer), 0, 0, 0), 250) << "sRGB red is not ProPhoto's red";
    EXPECT_GT(sample8(VXLayerGetImage(layer), 0, 0, 1), 20);
    EXPECT_EQ(sample8(VXLayerGetImage(layer), 0, 0, 3), 255);
}

TEST(VXMetaData, CopiesAreIndependent) {
    VXMetaDataRef md = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
    VXMetaDataSetRawXMP(md, "<x:xmpmeta/>");
    VXMetaDataSetOrientation(md, 6);
    VXMetaDataSetCameraTexts(md, "Maker", "Model", "Lens");
    VXMetaDataRef copy = nullptr;
    ASSERT_EQ(VXMetaDataCreateCopy(md, &copy), kVXNoErr);
    // The original is changed only after copying, so a copy that still shared its data would
    // answer 1 instead of 6.
    VXMetaDataSetOrientation(md, 1);
    EXPECT_EQ(VXMetaDataGetOrientation(copy), 6);
    EXPECT_EQ(VXMetaDataGetRawXMP(copy), "<x:xmpmeta/>");
    EXPECT_EQ(VXMetaDataGetLensCopy(copy), "Lens");
    VXMetaDataRelease(copy);
    VXMetaDataRelease(md);
}

TEST(VXMetaData, RotateDirectionsComposeLikeTheTurnsThemselves) {
    // Pixels stored for orientation o become upright with direction o - 1.
    for (int o = 1; o <= 8; ++o)
        EXPECT_EQ(VXMetaDataCalcRotateDirection(o, 1), o - 1) << o;
    // Orientation 6 is shown upright by a clockwise quarter turn, so storing upright pixels that
    // way takes the opposite turn. From 6 to 8 it is a clockwise turn to upright and another one
    // on to 8, together 180 degrees.
    EXPECT_EQ(VXMetaDataCalcRotateDirection(1, 6), kVXRotate90CCW);
    EXPECT_EQ(VXMetaDataCalcRotateDirection(1, 8), kVXRotate90CW);
    EXPECT_EQ(VXMetaDataCalcRotateDirection(6, 8), kVXRotate180);
    // Check against real pixels: turning from `from` to `to` and then upright
    // equals turning from `from` upright directly.
    VXImageRef image = nullptr;
    // Three by two pixels with the values 1 to 6, all different and not square, so that any wrong
    // turn or mirroring changes the result.
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 3, 2}, 8, 1, kVXColorSpaceGray, 0, 0, &image), kVXNoErr);
    for (int i = 0; i < 6; ++i)
        VXImageGetSamplePointer(image, i % 3, i / 3, 0)[0] = uint8_t(i + 1);
    for (int from = 1; from <= 8; ++from)
        for (int to = 1; to <= 8; ++to) {
            VXImageRef direct = nullptr, step = nullptr, upright = nullptr;
            ASSERT_EQ(VXImageCreateRotatedImage(image, VXMetaDataCalcRotateDirection(from, 1), &direct),
                      kVXNoErr);
            ASSERT_EQ(VXImageCreateRotatedImage(image, VXMetaDataCalcRotateDirection(from, to), &step),
                      kVXNoErr);
            ASSERT_EQ(VXImageCreateRotatedImage(step, VXMetaDataCalcRotateDirection(to, 1), &upright),
                      kVXNoErr);
            // Widths are compared before the pixels because a quarter turn makes the image 2 by 3,
            // and the loops take their range from direct alone.
            ASSERT_EQ(VXImageGetWidth(direct), VXImageGetWidth(upright));
            for (int y = 0; y < VXImageGetHeight(direct); ++y)
                for (int x = 0; x < VXImageGetWidth(direct); ++x)
                    ASSERT_EQ(*VXImageGetSamplePointer(direct, x, y, 0),
                              *VXImageGetSamplePointer(upright, x, y, 0))
                        << from << " -> " << to;
            EXPECT_EQ(VXMetaDataCalculateOrientation(from, VXMetaDataCalcRotateDirection(from, to)) > 0,
                      true);
            VXImageRelease(direct);
            VXImageRelease(step);
            VXImageRelease(upright);
        }
    VXImageRelease(image);
}

namespace {

// Runs `body` in a child process and answers how it ended: its exit code,
// or -1 when a signal ended it (an abort, a crash).
int inChild(const std::function<int()>& body) {
    const pid_t child = ::fork();
    // _exit skips the exit handlers and the flushing of stdio buffers that the child inherited
    // from the test process, which would otherwise run or print twice.
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    // Exit codes lie between 0 and 255, so -1 cannot be mistaken for one.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The process's address space in bytes.
long long addressSpace() {
    long long pages = 0;
    // The first field of statm is the total size in pages, hence the multiplication by the page
    // size. If the file cannot be opened or parsed, the answer is 0.
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lld", &pages) != 1) pages = 0;
        std::fclose(f);
    }
    return pages * ::sysconf(_SC_PAGESIZE);
}

} // namespace

// A crop whose second layer cannot be had (no memory left for it) fails and
// leaves the document as it was, its first layer not cropped alone.
TEST(VXDoc, ACropThatFailsPartWayLeavesTheDocumentAsItWas) {
    // A failed EXPECT inside the child would not reach the parent's test result, so the outcome
    // travels as an exit code.
    const int ended = inChild([] {
        // Everything is built before the limit is set, so that the crop alone has to cope with it.
        DocPtr doc = makeDoc(4000, 4000, 8);
        VXLayerRef small = addSolidLayer(doc.get(), "small", {0, 0, 100, 50}, 255, 0, 0, 255);
        addSolidLayer(doc.get(), "large", {0, 0, 4000, 4000}, 0, 255, 0, 255);
        // Room for the small crop, not for the large one's 64 MB.
        const rlim_t limit = rlim_t(addressSpace() + (24LL << 20));
        // RLIMIT_AS counts all memory already mapped, which is why the limit is the present size
        // plus 24 MB. The small crop needs 99 x 49 x 4 = 19404 bytes, the large one 3999 x 3999 x
        // 4, nearly 64 million.
        const rlimit room{limit, limit};
        if (::setrlimit(RLIMIT_AS, &room) != 0) return 3;
        if (VXDocCrop(doc.get(), {1, 1, 3999, 3999}, 0, 0) == kVXNoErr) return 2;
        // The small layer's bounds reveal a half-done crop: they would have become 99 by 49.
        const bool unchanged = VXRectEqual(VXDocGetBounds(doc.get()), VXRect{0, 0, 4000, 4000}) &&
                               VXRectEqual(VXLayerGetBounds(small), VXRect{0, 0, 100, 50});
        return unchanged ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: half cropped, 2: the crop did not fail, 3: no limit, -1: crashed";
}

// Flattening on a system that gives no more threads neither ends the
// process nor fails: the bands run on the calling thread.
TEST(VXDoc, FlatteningWithoutThreadsToBeHadStillFlattens) {
    const int ended = inChild([] {
        DocPtr doc = makeDoc(64, 1024, 8);
        addSolidLayer(doc.get(), "base", {0, 0, 64, 1024}, 10, 20, 30, 255);
        // The superuser is not bound by the process limit: the child runs
        // as another user, whom it binds.
        if (::geteuid() == 0) {
            const scalora_test::UnprivilegedIds ids = scalora_test::unprivilegedIds();
            // The group IDs go first, because a process that has given up the superuser's ID may
            // no longer change its group. Real, effective and saved IDs are all replaced, so
            // nothing of the superuser remains to lift the limit.
            if (::setresgid(ids.gid, ids.gid, ids.gid) != 0 || ::setresuid(ids.uid, ids.uid, ids.uid) != 0)
                return 3;
        }
        // With a limit of 0 the system refuses this user every further thread. The document is
        // already finished, so only the flattening meets the refusal.
        const rlimit none{0, 0};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) return 3;
        VXImageRef flat = nullptr;
        const VXResult err = VXDocCreateFlattenedImage(doc.get(), &flat);
        if (err != kVXNoErr || !flat) return 1;
        // Every band, the last ones too.
        bool right = true;
        // Rows at the top, middle and bottom in the last column: a band left out would miss the
        // expected 10, 20 and 30.
        for (int y : {0, 511, 1023})
            for (int p = 0; p < 3; ++p)
                right = right && *VXImageGetSamplePointer(flat, 63, y, p) == uint8_t(10 * (p + 1));
        VXImageRelease(flat);
        return right ? 0 : 1;
    });
    EXPECT_EQ(ended, 0) << "1: a wrong answer, 3: the limit could not be set, -1: the process ended";
}

// An 8-bit document promoted to 16 bits: every layer and the composite
// hold the full-range values (v * 257), the document says 16, and the
// source depth and options are left to the caller.
TEST(VXDocDepth, ConvertToSixteenBitsPromotesLayersAndComposite) {
    const VXRect bounds{0, 0, 4, 2};
    std::vector<uint8_t> pixels(4 * 2 * 3);
    // The 24 values run from 0 to 230 in steps of 10, all different and without wrapping past 255.
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 10);
    VXImageRef memory = nullptr, image = nullptr;
    ASSERT_EQ(VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory), 0);
    ASSERT_EQ(VXImageCreateCopy(memory, &image), 0);
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    ASSERT_NE(doc, nullptr);
    VXDocSetOriginalDepth(doc, 8);
    // Layer and composite are both set from the same image, and each has to end up widened exactly
    // once.
    VXLayerSetImage(VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1), image);
    VXDocSetCompositeImage(doc, image);
    VXImageRelease(image);

    EXPECT_NE(VXDocConvertToDepth(doc, 12), 0) << "only 8 and 16 bits";
    // The refused conversion to 12 bits must leave the document at its old depth.
    EXPECT_EQ(VXDocGetDepth(doc), 8);
    ASSERT_EQ(VXDocConvertToDepth(doc, 16), 0);
    EXPECT_EQ(VXDocGetDepth(doc), 16);
    EXPECT_EQ(VXDocGetOriginalDepth(doc), 8);
    VXLayerRef layer = VXDocGetLayerAtIndex(doc, 0);
    EXPECT_EQ(VXLayerGetDepth(layer), 16);
    for (VXImageRef converted : {VXLayerGetImage(layer), VXDocGetCompositeImage(doc)}) {
        ASSERT_NE(converted, nullptr);
        EXPECT_EQ(VXImageGetDepth(converted), 16);
        std::vector<uint16_t> wide(4 * 2 * 3);
        ASSERT_EQ(VXImageRead2(converted, bounds, 0, 2, wide.data(), 0, 0), 0);
        // Samples are compared in the order they were filled: 10 must read 2570 and the last one,
        // 230, must read 59110.
        for (size_t i = 0; i < wide.size(); ++i)
            EXPECT_EQ(wide[i], uint16_t(pixels[i] * 257)) << i;
    }
    VXDocRelease(doc);
}
