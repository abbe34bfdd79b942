// The layered photo format (".vxphoto"), DNG and camera raw.

#include <zip.h>

#include "format_test_util.h"

using namespace fmttest;

TEST(LayeredPhoto, RoundTripKeepsLayersMasksProfileAndMetadata) {
    for (int depth : {8, 16}) {
        DocPtr doc = layeredDoc(depth);
        const std::string path = tempPath("layers" + std::to_string(depth) + ".vxphoto");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        std::vector<uint8_t> bytes = readBytes(path);
        EXPECT_EQ(VXImageFormatGetTypeFromData(bytes.data(), bytes.size()), kVXImageFormatVXPhoto);
        EXPECT_EQ(VXImageFormatGetTypeFromPath(path.c_str()), kVXImageFormatVXPhoto);
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(VXDocGetDepth(back.get()), depth);
        expectSameLayers(doc.get(), back.get());
        EXPECT_EQ(VXDocGetIndexOfLayer(back.get(), VXDocGetTargetLayer(back.get())), 1);
        EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back.get())), kVXColorProfileAdobeRGB);
        EXPECT_EQ(VXMetaDataGetOrientation(VXDocGetMetaData(back.get())), 3);
        EXPECT_NE(VXMetaDataGetRawXMP(VXDocGetMetaData(back.get())).find("Layered"), std::string::npos);
        EXPECT_NEAR(VXDocGetDensityX(back.get()), 118.11, 1e-6);
        // No scratch files are left beside the file.
        for (const auto& name : filesIn(tempDir()))
            EXPECT_EQ(name.rfind(".vxphoto-", 0), std::string::npos) << name;
    }
}

TEST(LayeredPhoto, DamagedArchivesAreRefused) {
    DocPtr doc = layeredDoc(8);
    const std::string path = tempPath("damaged.vxphoto");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
              kVXNoErr);
    const std::vector<uint8_t> good = readBytes(path);
    for (size_t keep : {size_t(60), good.size() / 2, good.size() - 30}) {
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
        VXDocRef out = nullptr;
        EXPECT_EQ(VXImageFormatCreateDocFromStream(cut.data(), cut.size(), 0, nullptr, &out),
                  kVXErrFormatCorrupt)
            << keep;
        EXPECT_EQ(out, nullptr);
    }
    // A manifest from a newer version, and one whose layer image is missing.
    auto rewrite = [&](const std::string& name, const std::string& manifest) {
        const std::string copy = tempPath(name);
        writeBytes(copy, good);
        int error = 0;
        zip_t* z = zip_open(copy.c_str(), 0, &error);
        EXPECT_NE(z, nullptr);
        zip_source_t* s = zip_source_buffer(z, manifest.data(), manifest.size(), 0);
        zip_file_add(z, "manifest.plist", s, ZIP_FL_OVERWRITE);
        zip_close(z);
        VXDocRef out = nullptr;
        VXResult err = VXImageFormatCreateDocFromFile(copy.c_str(), nullptr, nullptr, &out);
        VXDocRelease(out);
        return err;
    };
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    EXPECT_EQ(rewrite("newer.vxphoto", head + "<key>version</key><integer>99</integer></dict></plist>"),
              kVXErrFormatUnknown);
    EXPECT_EQ(rewrite("missing.vxphoto",
                      head +
                          "<key>version</key><integer>1</integer><key>width</key><integer>8</integer>"
                          "<key>height</key><integer>8</integer><key>depth</key><integer>8</integer>"
                          "<key>colorSpace</key><integer>2</integer><key>layers</key><array><dict>"
                          "<key>bounds</key><array><integer>0</integer><integer>0</integer>"
                          "<integer>8</integer><integer>8</integer></array>"
                          "<key>image</key><string>../../etc/passwd</string></dict></array></dict></plist>"),
              kVXErrFormatCorrupt);
    EXPECT_EQ(rewrite("garbage.vxphoto", "not a property list"), kVXErrFormatCorrupt);
}

TEST(Dng, LinearDngRoundTripThroughLibRaw) {
    VXImageRef image = makeImage(64, 48, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileProPhoto22);
    VXMetaDataSetOrientation(VXDocGetMetaData(doc.get()), 6);
    const std::string path = tempPath("linear.dng");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr), kVXNoErr);
    std::vector<uint8_t> bytes = readBytes(path);
    EXPECT_EQ(VXImageFormatGetTypeFromData(bytes.data(), bytes.size()), kVXImageFormatDNG);
    EXPECT_TRUE(VXImageFormatIsDNGRaw(path.c_str()));
    DocPtr back = readDoc(path);
    ASSERT_TRUE(back);
    VXImageRef got = compositeOf(back.get());
    EXPECT_EQ(VXImageGetDepth(got), 16);
    EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back.get())), kVXColorProfileProPhoto22);
    EXPECT_EQ(VXMetaDataGetOrientation(VXDocGetMetaData(back.get())), 6);
    VXImageRef a = nullptr, b = nullptr;
    ASSERT_EQ(VXImageConvertToDepth(image, 8, &a), kVXNoErr);
    ASSERT_EQ(VXImageConvertToDepth(got, 8, &b), kVXNoErr);
    EXPECT_LE(meanDifference(a, b), 2.0) << "LibRaw renders the linear DNG back to ProPhoto 2.2";
    EXPECT_LE(maxDifference(a, b), 8);
    VXImageRelease(a);
    VXImageRelease(b);
    VXImageRelease(image);
}

TEST(Dng, DamagedRawFilesAreRefused) {
    VXImageRef image = makeImage(32, 24, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileProPhoto22);
    VXImageRelease(image);
    const std::string path = tempPath("cut.dng");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr), kVXNoErr);
    std::vector<uint8_t> bytes = readBytes(path);
    bytes.resize(bytes.size() / 3);
    writeBytes(tempPath("cut.nef"), bytes);
    VXDocRef out = nullptr;
    EXPECT_NE(VXImageFormatCreateDocFromFile(tempPath("cut.nef").c_str(), nullptr, nullptr, &out), kVXNoErr);
    EXPECT_EQ(out, nullptr);
    writeBytes(tempPath("noise.cr2"), std::vector<uint8_t>(4096, 0x49));
    EXPECT_NE(VXImageFormatCreateDocFromFile(tempPath("noise.cr2").c_str(), nullptr, nullptr, &out),
              kVXNoErr);
    EXPECT_EQ(out, nullptr);
}
