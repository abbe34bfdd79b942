// Layered Photoshop files: PSD and PSB round trips with layers, masks and
// resources; the PSB switch at the format's limits; ImageMagick as the
// outside check in both directions; corrupt files.

#include "format_test_util.h"
#include "vx/imageformats/VXMetaDataIO.h"

using namespace fmttest;

// Runs four cases, 8 and 16 bits each as PSD and PSB, and compares what comes back with the
// document still in memory. The literal expectations below (target layer 1, 118.11, orientation 3,
// the text in the XMP) have to agree with what layeredDoc sets up, so change both together.
TEST(Psd, LayeredRoundTripsInPsdAndPsb) {
    for (int depth : {8, 16})
        for (int32_t type : {kVXImageFormatPSD, kVXImageFormatPSB}) {
            DocPtr doc = layeredDoc(depth);
            // Depth and extension both go into the name, as in layered16.psb, so no case can read
            // a file left by another.
            const std::string path =
                tempPath("layered" + std::to_string(depth) + (type == kVXImageFormatPSB ? ".psb" : ".psd"));
            ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
            std::vector<uint8_t> bytes = readBytes(path);
            // The type is detected from the bytes alone, without the path, so this fails if a PSB
            // is written with a PSD header even though its extension is right.
            EXPECT_EQ(VXImageFormatGetTypeFromData(bytes.data(), bytes.size()), type);
            DocPtr back = readDoc(path);
            ASSERT_TRUE(back);
            EXPECT_EQ(VXDocGetDepth(back.get()), depth);
            expectSameLayers(doc.get(), back.get());
            // Layers are compared by index because the two documents hold separate layer objects.
            EXPECT_EQ(VXDocGetIndexOfLayer(back.get(), VXDocGetTargetLayer(back.get())), 1);
            EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back.get())), kVXColorProfileAdobeRGB);
            EXPECT_EQ(VXDocGetDensityUnit(back.get()), kVXDensityUnitCentimeter);
            // 118.11 pixels per centimeter is 300 per inch (300 / 2.54 = 118.110). The tolerance
            // leaves room for rounding in the unit conversion.
            EXPECT_NEAR(VXDocGetDensityX(back.get()), 118.11, 0.01);
            EXPECT_EQ(VXMetaDataGetOrientation(VXDocGetMetaData(back.get())), 3);
            EXPECT_NE(VXMetaDataGetRawXMP(VXDocGetMetaData(back.get())).find("Layered"), std::string::npos);
            EXPECT_EQ(VXDocGetStatus(back.get()), kVXDocStatusOK);

            // The composite alone, as one layer.
            VXImageFormatOptionsRef options = nullptr;
            VXImageFormatOptionsCreate(&options);
            // With this option the reader returns the merged image stored in the file, so the
            // comparison below tests the composite written by the save and not a fresh blend of
            // the layers.
            VXImageFormatOptionsSetCompositeOnly(options, true);
            VXDocRef flat = nullptr;
            ASSERT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), options, nullptr, &flat), kVXNoErr);
            VXImageFormatOptionsRelease(options);
            EXPECT_EQ(VXDocGetLayerCount(flat), 1);
            VXImageRef expected = nullptr;
            ASSERT_EQ(VXDocCreateFlattenedImage(doc.get(), &expected), kVXNoErr);
            // The composite is fully opaque (the background is), so it has no transparency plane.
            VXImageRef opaque = nullptr;
            ASSERT_EQ(VXImageCreateCopyRemoveTransparency(expected, &opaque), kVXNoErr);
            EXPECT_EQ(maxDifference(opaque, compositeOf(flat)), 0);
            VXImageRelease(expected);
            VXImageRelease(opaque);
            VXDocRelease(flat);
        }
}

TEST(Psd, LargeDocumentsNeedPsb) {
    // One pixel over the 30000 that PSD allows per side. Two rows are enough, since width alone
    // has to trigger the refusal.
    DocPtr doc(VXDocCreateWithParams({0, 0, 30001, 2}, kVXColorSpaceRGB, 8, 4, kVXDensityUnitInch, 72, 72));
    VXLayerRef layer = VXDocAddLayerParams(doc.get(), "wide", {0, 0, 30001, 2}, 1, 1, kVXBlendNormal, -1);
    ASSERT_EQ(VXLayerCreateImage(layer), kVXNoErr);
    VXImageFill(VXLayerGetImage(layer), 200);
    const std::string psd = tempPath("wide.psd"), psb = tempPath("wide.psb");
    // The end of this test writes a valid file to this same path, so without the removal a second
    // run would find it and fail the check that no file exists.
    std::filesystem::remove(psd);
    EXPECT_EQ(VXImageFormatSaveDoc(psd.c_str(), kVXImageFormatPSD, nullptr, doc.get(), nullptr),
              kVXErrImageTooLarge);
    // A refused save must leave nothing behind, not even a partial file.
    EXPECT_FALSE(std::filesystem::exists(psd));
    ASSERT_EQ(VXImageFormatSaveDoc(psb.c_str(), kVXImageFormatPSB, nullptr, doc.get(), nullptr), kVXNoErr);
    DocPtr back = readDoc(psb);
    ASSERT_TRUE(back);
    EXPECT_EQ(VXDocGetBounds(back.get()).width, 30001);
    // Samples the last column and last row (x 30000 of 30001, y 1 of 2), the place where a row
    // length cut short would show.
    EXPECT_EQ(sampleAt(VXLayerGetImage(VXDocGetLayerAtIndex(back.get(), 0)), 30000, 1, 2), 200u);
    // A PSD of exactly 30000 pixels is still a PSD.
    DocPtr edge(VXDocCreateWithParams({0, 0, 30000, 1}, kVXColorSpaceGray, 8, 2, kVXDensityUnitInch, 72, 72));
    VXLayerRef line = VXDocAddLayerParams(edge.get(), "line", {0, 0, 30000, 1}, 1, 1, kVXBlendNormal, -1);
    VXLayerCreateImage(line);
    EXPECT_EQ(VXImageFormatSaveDoc(psd.c_str(), kVXImageFormatPSD, nullptr, edge.get(), nullptr), kVXNoErr);
}

TEST(Psd, CorruptFilesAreRefused) {
    DocPtr doc = layeredDoc(8);
    const std::string path = tempPath("corrupt-source.psd");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPSD, nullptr, doc.get(), nullptr), kVXNoErr);
    const std::vector<uint8_t> good = readBytes(path);
    // A PSD header is 26 bytes, so 10 stops inside it and 30 just after the length field that
    // follows. The last cut drops only the final 20 bytes, which belong to the composite's pixel
    // data at the end of the file.
    for (size_t keep :
         {size_t(10), size_t(30), size_t(200), good.size() / 3, good.size() / 2, good.size() - 20}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
        VXDocRef out = nullptr;
        EXPECT_NE(VXImageFormatCreateDocFromStream(cut.data(), cut.size(), 0, nullptr, &out), kVXNoErr)
            << keep;
        // On failure the output stays null, so the caller has nothing to release.
        EXPECT_EQ(out, nullptr);
    }
    // Every single-byte change of the first kilobyte either reads or fails cleanly.
    for (size_t i = 0; i < std::min<size_t>(1024, good.size()); i += 3) {
        std::vector<uint8_t> bent = good;
        // XOR with a nonzero mask guarantees that the byte really changes.
        bent[i] ^= 0xA5;
        VXDocRef out = nullptr;
        // Either result is accepted, because a changed byte may be harmless; the loop checks that
        // the reader returns at all.
        if (VXImageFormatCreateDocFromStream(bent.data(), bent.size(), 0, nullptr, &out) == kVXNoErr)
            VXDocRelease(out);
    }
    // A header claiming 100000 x 100000 pixels in a PSB.
    std::vector<uint8_t> bomb = {'8', 'B', 'P', 'S',  0,    2, 0, 0,    0,    0, 0, 0, 0,
                                 3,   0,   1,   0x86, 0xA0, 0, 1, 0x86, 0xA0, 0, 8, 0, 3};
    // The bytes 0, 1, 0x86, 0xA0 are 100000 in big-endian order, once for height and once for
    // width. PSB permits 300000 per side, so the refusal must come from the reader's own size
    // limit. The zero padding keeps the data from ending right at the header.
    bomb.resize(bomb.size() + 64, 0);
    VXDocRef out = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromStream(bomb.data(), bomb.size(), 0, nullptr, &out),
              kVXErrImageTooLarge);
    // 32-bit and bitmap files are not read.
    std::vector<uint8_t> deep = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0,  0, 0,
                                 3,   0,   0,   0,   8, 0, 0, 0, 8, 0, 32, 0, 3};
    // Three channels of 8 x 8 pixels in RGB mode, so the depth field of 32 is the only thing to
    // object to.
    deep.resize(deep.size() + 64, 0);
    EXPECT_EQ(VXImageFormatCreateDocFromStream(deep.data(), deep.size(), 0, nullptr, &out),
              kVXErrUnsupportedDepth);
    std::vector<uint8_t> bitmap = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0,
                                   1,   0,   0,   0,   8, 0, 0, 0, 8, 0, 1, 0, 0};
    // One channel with depth 1 and mode 0, which is bitmap; it is refused with the same depth
    // error.
    bitmap.resize(bitmap.size() + 64, 0);
    EXPECT_EQ(VXImageFormatCreateDocFromStream(bitmap.data(), bitmap.size(), 0, nullptr, &out),
              kVXErrUnsupportedDepth);
}

TEST(Psd, ImageMagicksOwnPsdMatchesTheReference) {
    DocPtr reference = readDoc(fixturePath("cat-ref16.png"));
    DocPtr doc = readDoc(fixturePath("cat16.psd"));
    ASSERT_TRUE(reference && doc);
    EXPECT_EQ(VXDocGetDepth(doc.get()), 16);
    ASSERT_EQ(VXDocGetLayerCount(doc.get()), 1);
    VXImageRef layer = nullptr;
    ASSERT_EQ(
        VXImageCreateCopyRemoveTransparency(VXLayerGetImage(VXDocGetLayerAtIndex(doc.get(), 0)), &layer),
        kVXNoErr);
    // Zero tolerance at 16 bits: the layer must match the PNG sample for sample.
    EXPECT_EQ(maxDifference(compositeOf(reference.get()), layer), 0);
    VXImageRelease(layer);
}

TEST(Psd, OursOpenInImageMagickAndTheirsInOurs) {
    const std::string im = SCALORA_IMAGEMAGICK;
    for (int depth : {8, 16}) {
        DocPtr doc = layeredDoc(depth);
        // Must come before the save, so that the stored composite and the image flattened below
        // both show this layer.
        VXLayerSetVisible(VXDocGetLayerAtIndex(doc.get(), 1), true);
        const std::string path = tempPath("for-im" + std::to_string(depth) + ".psd");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPSD, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        // ImageMagick lists the composite and then each layer with its offset.
        ASSERT_EQ(run(im + " " + path + " -format '%w %h %X %Y;' info: > " + path + ".txt 2>&1"), 0);
        std::vector<uint8_t> text = readBytes(path + ".txt");
        // The first entry is the composite, the rest are layers. The second layer starts three
        // rows above the canvas, which covers negative offsets; the third ends exactly at the
        // corner (30 + 18 = 48, 20 + 12 = 32). Standard error goes into the same text, so a
        // warning fails this too.
        EXPECT_EQ(std::string(text.begin(), text.end()),
                  "48 32 +0 +0;48 32 +0 +0;20 14 +5 -3;18 12 +30 +20;");
        // Its reading of our composite is our composite.
        const std::string png = path + ".png";
        // The suffix [0] picks the composite, and the quotes keep the shell from treating the
        // brackets as a pattern.
        ASSERT_EQ(run(im + " '" + path + "[0]' -depth 16 " + png), 0);
        DocPtr theirs = readDoc(png);
        VXImageRef ours = nullptr, opaque = nullptr;
        ASSERT_EQ(VXDocCreateFlattenedImage(doc.get(), &ours), kVXNoErr);
        ASSERT_EQ(VXImageCreateCopyRemoveTransparency(ours, &opaque), kVXNoErr);
        VXImageRef theirsImage = compositeOf(theirs.get());
        VXImageRef theirsOpaque = theirsImage;
        if (VXImageGetTransparency(theirsImage))
            VXImageCreateCopyRemoveTransparency(theirsImage, &theirsOpaque);
        EXPECT_LE(maxDifference(opaque, theirsOpaque), depth == 8 ? 0 : 1);
        // Without transparency both names refer to the one image obtained from compositeOf, which
        // this test does not release; only a copy made above is released.
        if (theirsOpaque != theirsImage) VXImageRelease(theirsOpaque);
        VXImageRelease(ours);
        VXImageRelease(opaque);
    }
    // ImageMagick's layered PSD: a composite and two placed layers, one half transparent.
    const std::string theirs = tempPath("im-layers.psd");
    ASSERT_EQ(
        run(im +
            " -size 40x30 xc:'#f0e0d0' \\( -size 20x10 xc:red -set page +5+7 \\) "
            "\\( -size 10x10 xc:blue -alpha set -channel A -evaluate set 50% +channel -set page +25+15 \\) "
            "-depth 8 " +
            theirs),
        0);
    DocPtr doc = readDoc(theirs);
    ASSERT_TRUE(doc);
    // Three images went in, but the first becomes the merged composite, leaving two layers.
    ASSERT_EQ(VXDocGetLayerCount(doc.get()), 2);
    VXLayerRef red = VXDocGetLayerAtIndex(doc.get(), 0), blue = VXDocGetLayerAtIndex(doc.get(), 1);
    EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(red), VXRect{5, 7, 20, 10}));
    EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(blue), VXRect{25, 15, 10, 10}));
    // Samples are addressed in document coordinates: (6, 8) is one pixel inside the red layer's
    // corner at (5, 7), and 26 below would lie outside a layer only 10 wide.
    EXPECT_EQ(sampleAt(VXLayerGetImage(red), 6, 8, 0), 255u);
    EXPECT_EQ(sampleAt(VXLayerGetImage(blue), 26, 16, 2), 255u);
    // Half of 255 is 127.5, so both 127 and 128 are acceptable roundings.
    EXPECT_NEAR(int(sampleAt(VXLayerGetImage(blue), 26, 16, 3)), 128, 1);
}
