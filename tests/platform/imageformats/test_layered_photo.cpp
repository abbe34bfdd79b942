// The layered photo format (".vxphoto"), DNG and camera raw.

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

#include "format_test_util.h"
#include "huge_images.h"
#include "raw_brackets.h"
#include "vx/imageformats/VXMetaDataIO.h"

using namespace fmttest;

// Saves layeredDoc at 8 and at 16 bits and reads the file back. The values expected below (target
// layer 1, Adobe RGB, orientation 3, density 118.11, "Layered" in the XMP) are not set in this
// test: they have to agree with what layeredDoc builds, so a change to that helper must be matched
// here.
TEST(LayeredPhoto, RoundTripKeepsLayersMasksProfileAndMetadata) {
    for (int depth : {8, 16}) {
        DocPtr doc = layeredDoc(depth);
        const std::string path = tempPath("layers" + std::to_string(depth) + ".vxphoto");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        std::vector<uint8_t> bytes = readBytes(path);
        // The type is asked for twice because the two calls take different evidence: this one gets
        // only the bytes, the next one gets the path.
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

namespace {

// One entry of an archive file, empty when it has none of that name.
std::vector<uint8_t> entryOf(const std::string& archive, const char* name) {
    // Answers an empty vector for an archive that does not open, for a missing name and for a
    // short read alike, so a caller that needs the entry must check the size or compare it with
    // known bytes.
    int error = 0;
    zip_t* z = zip_open(archive.c_str(), ZIP_RDONLY, &error);
    if (!z) return {};
    std::vector<uint8_t> bytes;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0)
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            bytes.resize(size_t(st.size));
            // The size comes from the entry's record and counts inflated bytes, so one read is
            // meant to give the whole entry. Fewer bytes clear the result, so a half-read entry is
            // never compared as if it were whole.
            if (zip_fread(f, bytes.data(), st.size) != zip_int64_t(st.size)) bytes.clear();
            zip_fclose(f);
        }
    // Discarding closes the archive without writing anything, which is all that is wanted after a
    // read.
    zip_discard(z);
    return bytes;
}

} // namespace

// The images inside are Zstandard TIFFs (LZW where libtiff lacks it), the
// same bytes whatever the number of workers that encode their strips; a
// composite that is the only layer's own image is encoded once and stored
// under both names. Everything reads back exactly, whole or composite only.
TEST(LayeredPhoto, ItsImagesAreTheSameOnAnyWorkerCountAndAnOnlyLayerIsEncodedOnce) {
    // At 700 pixels of three 16-bit samples a row is 4200 bytes, so the 611 rows come to about 2.5
    // MB. The image must stay big enough for several strips, or five workers would have nothing to
    // share out and the comparison of the two files would prove little.
    VXImageRef image = makeImage(700, 611, 16, kVXColorSpaceRGB, 0); // ten strips or so
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    std::vector<std::vector<uint8_t>> files;
    // One save uses a single worker and one uses five. Both files are kept in memory and compared
    // after the loop, once each has passed the checks on its own.
    for (int threads : {1, 5}) {
        const std::string path = tempPath("workers-" + std::to_string(threads) + ".vxphoto");
        VXImageFormatOptionsRef options = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&options), kVXNoErr);
        VXImageFormatOptionsSetThreadCount(options, threads);
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, options, doc.get(), nullptr),
                  kVXNoErr);
        VXImageFormatOptionsRelease(options);
        files.push_back(readBytes(path));

        const std::vector<uint8_t> layer = entryOf(path, "layers/0.tif");
        ASSERT_GT(layer.size(), 1000u);
        // Equal bytes under both names show that the composite is the layer's encoded image again.
        // The comparison stands inside EXPECT_TRUE, so a failure prints a plain false and not two
        // entries of many thousand bytes.
        EXPECT_TRUE(layer == entryOf(path, "composite.tif"));
        // TIFFOpen takes a path, so the entry is written out before its compression tag and strip
        // count can be read. Both rounds use the same scratch name, and the handle is closed
        // before the next round overwrites it.
        const std::string tif = tempPath("entry.tif");
        writeBytes(tif, layer);
        TIFF* t = TIFFOpen(tif.c_str(), "r");
        ASSERT_NE(t, nullptr);
        // Starting from 0 makes a file without the tag fail the check below, since 0 is neither of
        // the two codes it accepts.
        uint16_t compression = 0;
        TIFFGetField(t, TIFFTAG_COMPRESSION, &compression);
        EXPECT_GT(TIFFNumberOfStrips(t), 5u);
        TIFFClose(t);
        // The expected codec is asked of the libtiff that is running, so the test holds on a build
        // with Zstandard and on one without it.
        EXPECT_EQ(compression, TIFFIsCODECConfigured(COMPRESSION_ZSTD) ? COMPRESSION_ZSTD : COMPRESSION_LZW);

        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        ASSERT_EQ(VXDocGetLayerCount(back.get()), 1);
        EXPECT_EQ(maxDifference(image, VXLayerGetImage(VXDocGetLayerAtIndex(back.get(), 0))), 0);
        // A second read asks for the composite only and is compared with the same source image.
        // The full read above checks the layer's pixels, this one the pixels under the other name.
        VXImageFormatOptionsRef compositeOnly = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&compositeOnly), kVXNoErr);
        VXImageFormatOptionsSetCompositeOnly(compositeOnly, true);
        VXDocRef flat = nullptr;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), compositeOnly, nullptr, &flat), kVXNoErr);
        VXImageFormatOptionsRelease(compositeOnly);
        DocPtr flatOwner(flat);
        EXPECT_EQ(maxDifference(image, compositeOf(flat)), 0);
    }
    // This compares the whole archives and not just their images, so a difference in the order of
    // entries or in a stored time between the two saves would fail it too.
    EXPECT_TRUE(files[0] == files[1]);
    VXImageRelease(image);
}

// The same document whether its images wait for the archive in memory or
// in scratch files (which go with the save), or the whole file is made in
// memory; only the layered format makes its file in memory.
TEST(LayeredPhoto, ItIsTheSameDocumentWrittenThroughMemoryScratchFilesOrToBytes) {
    DocPtr doc = layeredDoc(16, 300, 200);
    // The folder is emptied first because its whole listing is compared below. A file left by an
    // earlier run would look like a scratch file the save forgot.
    const std::string folder = tempPath("held");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    // The two limits sit at the ends: 512 << 20 is 536870912 bytes, far more than this small
    // document needs, and 0 lets nothing be held in memory. The number becomes part of the file
    // name, which is where the names in the listing below come from.
    for (uint64_t held : {uint64_t(512) << 20, uint64_t(0)}) {
        SCOPED_TRACE(held);
        const std::string path = folder + "/held-" + std::to_string(held) + ".vxphoto";
        VXImageFormatOptionsRef options = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&options), kVXNoErr);
        VXImageFormatOptionsSetHeldEntryBytes(options, held);
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, options, doc.get(), nullptr),
                  kVXNoErr);
        VXImageFormatOptionsRelease(options);
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        expectSameLayers(doc.get(), back.get());
    }
    // The two files and nothing else: no scratch folder is left.
    std::vector<std::string> names = filesIn(folder);
    // The listing is sorted before it is compared, so the order in which the folder gives its
    // names does not matter. As text "held-0" comes before "held-5".
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"held-0.vxphoto", "held-536870912.vxphoto"}));

    std::vector<uint8_t> bytes;
    ASSERT_EQ(VXImageFormatSaveDocToStream(kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr, &bytes),
              kVXNoErr);
    EXPECT_EQ(VXImageFormatGetTypeFromData(bytes.data(), bytes.size()), kVXImageFormatVXPhoto);
    VXDocRef fromBytes = nullptr;
    // The type is given as 0 here and not as kVXImageFormatVXPhoto, so the caller does not tell
    // the reader which format the bytes hold.
    ASSERT_EQ(VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), 0, nullptr, &fromBytes), kVXNoErr);
    DocPtr fromBytesOwner(fromBytes);
    expectSameLayers(doc.get(), fromBytes);
    // The vector still holds the good archive from above when the JPEG save is tried. It has to
    // come back empty, so a caller that overlooks the code cannot take the earlier file for the
    // result of this call.
    EXPECT_EQ(VXImageFormatSaveDocToStream(kVXImageFormatJPEG, nullptr, doc.get(), nullptr, &bytes),
              kVXErrNotSupported);
    EXPECT_TRUE(bytes.empty());
}

// The catalog and the Info pane read a layered photo's metadata and size
// from its archive, as they read a JPEG's from its header, without
// decoding a layer; a damaged archive gives its code and nothing.
TEST(LayeredPhoto, ItsMetadataAndSizeAreReadWithoutDecodingIt) {
    for (int depth : {8, 16}) {
        SCOPED_TRACE(depth);
        DocPtr doc = layeredDoc(depth);
        const std::string path = tempPath("info" + std::to_string(depth) + ".vxphoto");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        const VXRect bounds = VXDocGetBounds(doc.get());
        // This reference is released by hand after its checks, and the variable is set to null
        // again before the damaged file is read. Without that reset the later null check would
        // look at the old pointer.
        VXMetaDataRef md = nullptr;
        ASSERT_EQ(VXMetaDataReadFromFile(path, &md), kVXNoErr);
        int32_t width = 0, height = 0;
        VXMetaDataGetDimensions(md, &width, &height);
        EXPECT_EQ(width, bounds.width);
        EXPECT_EQ(height, bounds.height);
        EXPECT_EQ(VXMetaDataGetOrientation(md), 3);
        EXPECT_NE(VXMetaDataGetRawXMP(md).find("Layered"), std::string::npos);
        VXMetaDataRelease(md);

        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(path.c_str(), &info), kVXNoErr);
        // The full read is there only for comparison: channel count and colour space are checked
        // against the composite that really gets decoded, not against numbers written into the
        // test.
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        VXImageRef composite = compositeOf(back.get());
        ASSERT_NE(composite, nullptr);
        EXPECT_EQ(info.type, kVXImageFormatVXPhoto);
        EXPECT_EQ(info.width, bounds.width);
        EXPECT_EQ(info.height, bounds.height);
        EXPECT_EQ(info.channels, VXImageGetNumPlanes(composite));
        EXPECT_EQ(info.bytesPerSample, depth / 8);
        EXPECT_EQ(info.colorSpace, VXImageGetColorSpaceType(composite));

        // A zip archive keeps its directory at the end, so the first half of the file has local
        // entries but no directory to find them by. The metadata reader answers kVXErrMetadata for
        // it and the size reader kVXErrFormatCorrupt, and both leave their output empty.
        const std::vector<uint8_t> good = readBytes(path);
        const std::string cut = tempPath("info-cut.vxphoto");
        writeBytes(cut, std::vector<uint8_t>(good.begin(), good.begin() + long(good.size() / 2)));
        md = nullptr;
        EXPECT_EQ(VXMetaDataReadFromFile(cut, &md), kVXErrMetadata);
        EXPECT_EQ(md, nullptr);
        VXImageFormatImageInfo none;
        EXPECT_EQ(VXImageFormatGetImageInfo(cut.c_str(), &none), kVXErrFormatCorrupt);
        EXPECT_EQ(none.width, 0);
    }
}

// Damages one good archive in two ways: by cutting its end off, and by putting another manifest in
// place of its own while the images stay. Each kind of damage has its own code, and a manifest of
// a later version is told apart from a broken one.
TEST(LayeredPhoto, DamagedArchivesAreRefused) {
    DocPtr doc = layeredDoc(8);
    const std::string path = tempPath("damaged.vxphoto");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
              kVXNoErr);
    const std::vector<uint8_t> good = readBytes(path);
    // The record that ends a zip directory takes 22 bytes when it has no comment, so dropping 30
    // bytes already breaks it. At the other end, a local header of 30 bytes, the name "mimetype"
    // of 8 and the 21 characters of the type make 59, so 60 bytes can still hold the type entry
    // when it comes first and is stored. That would explain why the code is corrupt and not
    // unknown.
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
        // Each call starts again from the undamaged bytes under a new name, so one replaced
        // manifest has no effect on the next.
        const std::string copy = tempPath(name);
        writeBytes(copy, good);
        int error = 0;
        zip_t* z = zip_open(copy.c_str(), 0, &error);
        EXPECT_NE(z, nullptr);
        // The source refers to the string's own bytes and does not free them (the last argument is
        // 0). libzip reads them when the archive is closed, so the manifest has to live until
        // then.
        zip_source_t* s = zip_source_buffer(z, manifest.data(), manifest.size(), 0);
        // The entry is already in the archive, and without ZIP_FL_OVERWRITE adding a second one of
        // the same name fails and the old manifest would stay.
        zip_file_add(z, "manifest.plist", s, ZIP_FL_OVERWRITE);
        zip_close(z);
        VXDocRef out = nullptr;
        VXResult err = VXImageFormatCreateDocFromFile(copy.c_str(), nullptr, nullptr, &out);
        VXDocRelease(out);
        return err;
    };
    // The opening that both hand-written manifests share. It leaves the dictionary open, so each
    // text added to it must close the dict and the plist itself.
    const std::string head = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>";
    EXPECT_EQ(rewrite("newer.vxphoto", head + "<key>version</key><integer>99</integer></dict></plist>"),
              kVXErrFormatUnknown);
    // Size, depth, colour space and bounds have the same values as the good manifest used further
    // down, which leaves the image's name as the reason for the refusal. The name is looked for
    // among the archive's entries, and none has it.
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

// Saves a 16-bit ProPhoto 2.2 document as a linear DNG and reads it again. Depth, profile and
// orientation must come back exactly, while the pixels may differ a little, so they are compared
// within a tolerance.
TEST(Dng, LinearDngRoundTripThroughLibRaw) {
    VXImageRef image = makeImage(64, 48, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileProPhoto22);
    // The orientation is set on the document's own metadata before the save. The value 6 read back
    // below can therefore only have come through the file.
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
    // Both images are brought to 8 bits so the tolerances count in 8-bit steps: a mean difference
    // of at most 2 and no sample more than 8 away, out of 255. The two converted images are new
    // references of this test and are released below, while `got` belongs to `back`.
    ASSERT_EQ(VXImageConvertToDepth(image, 8, &a), kVXNoErr);
    ASSERT_EQ(VXImageConvertToDepth(got, 8, &b), kVXNoErr);
    EXPECT_LE(meanDifference(a, b), 2.0) << "LibRaw renders the linear DNG back to ProPhoto 2.2";
    EXPECT_LE(maxDifference(a, b), 8);
    VXImageRelease(a);
    VXImageRelease(b);
    VXImageRelease(image);
}

// A camera raw decoded on a worker thread after one on the first thread
// (the edit module's background load after the browser's) gives the same
// bytes, and LibRaw's parallel loops run on the OpenMP runtime LibRaw loads
// for itself. A second runtime in the process (LLVM's, which clang's
// -fopenmp links) takes over those loops: its workers for the second thread
// spin and yield on a busy machine until the decode takes up to twice as
// long as on the first thread.
TEST(Dng, ACfaRawDecodesAlikeOnAWorkerThreadOnLibRawsOwnOpenMPRuntime) {
    stng::testing::RawBracketSpec spec;
    spec.width = 192;
    spec.height = 128;
    // The light changes with the column, the row and the plane, so rows or colours that one decode
    // put in another place would show as a difference between the two results.
    spec.light = [](int x, int y, int plane) { return 0.05 + 0.003 * x + 0.002 * y + 0.1 * plane; };
    const std::string path = tempPath("cfa-threads.dng");
    ASSERT_TRUE(stng::testing::writeCfaDng(path, spec));
    DocPtr first = readDoc(path);
    ASSERT_TRUE(first);
    DocPtr second;
    // The thread is joined at once, so the two decodes never overlap: the test is about the second
    // thread coming after the first, not about both at the same time. The lambda only assigns, and
    // the check of the result waits until the join has made it readable here.
    std::thread([&] { second = readDoc(path); }).join();
    ASSERT_TRUE(second);
    EXPECT_EQ(maxDifference(compositeOf(first.get()), compositeOf(second.get())), 0);

    // This looks up the symbol that the process really resolves, and dladdr then names the library
    // it lies in. It has to come after the decodes, when LibRaw and its runtime are loaded. LLVM's
    // runtime offers a GOMP_parallel too, so finding the symbol is not enough and the file name is
    // checked as well.
    void* entry = dlsym(RTLD_DEFAULT, "GOMP_parallel");
    ASSERT_NE(entry, nullptr) << "LibRaw's parallel loops need an OpenMP runtime";
    Dl_info info{};
    ASSERT_NE(dladdr(entry, &info), 0);
    EXPECT_NE(std::string(info.dli_fname).find("libgomp"), std::string::npos) << info.dli_fname;
    // RTLD_NOLOAD answers a handle only for a library that is already in the process, so the
    // question does not itself load the runtime it asks about. A handle that does come back holds
    // a reference, hence the dlclose below.
    void* llvm = dlopen("libomp.so.5", RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(llvm, nullptr) << "a second OpenMP runtime is loaded";
    if (llvm) dlclose(llvm);
}

// Two kinds of damage under camera raw extensions: a real DNG cut to a third, and a file that
// never was an image. The exact code is left open, but a failure must be reported and no document
// handed out.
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
    // The byte 0x49 is the letter I, so the file begins with the "II" of a little-endian TIFF, but
    // the number 42 that must follow is not there. It passes a glance at the first two bytes and
    // nothing deeper.
    writeBytes(tempPath("noise.cr2"), std::vector<uint8_t>(4096, 0x49));
    EXPECT_NE(VXImageFormatCreateDocFromFile(tempPath("noise.cr2").c_str(), nullptr, nullptr, &out),
              kVXNoErr);
    EXPECT_EQ(out, nullptr);
}

namespace {

// The parts of a layered photo's manifest, as property-list text, that the
// rows below break one at a time.
struct Manifest {
    // The defaults together describe an archive that opens: one 8 x 8 layer of 8 bits with a mask
    // of the same size. The values are property-list nodes put into the text as they are, so a row
    // may change the type of a node as well as its number, and clearing one of these five leaves
    // out its key too.
    std::string version = "<integer>1</integer>";
    std::string width = "<integer>8</integer>";
    std::string height = "<integer>8</integer>";
    std::string depth = "<integer>8</integer>";
    std::string colorSpace = "<integer>2</integer>";
    std::string bounds = "<array><integer>0</integer><integer>0</integer><integer>8</integer>"
                         "<integer>8</integer></array>";
    std::string image = "layers/0.tif";
    // This copies the default bounds when the object is made, so it must be declared after them.
    // Changing `bounds` later leaves the mask's bounds good, and a row that breaks one does not
    // break the other.
    std::string maskBounds = bounds;
    std::string maskImage = "layers/0-mask.tif";
    std::string linearInfo; // when set, the layer's linear image info node
    std::string settings;   // when set, the layer's settings node
    std::string layers;     // when set, the whole layer list
    // This one is read by layeredPhoto and not by text(): when it is false the archive gets no
    // manifest entry at all, which is not the same as an empty one.
    bool withManifest = true;
    std::string whole; // when set, the manifest's whole text

    // The widest replacement wins: `whole` stands for everything, then `layers` for the list, and
    // only without both is the single layer put together from its parts. Setting a narrower field
    // beside a wider one therefore has no effect.
    std::string text() const {
        if (!whole.empty()) return whole;
        std::string layerList = layers;
        if (layerList.empty()) {
            // Only the mask's bounds, the linear info and the settings drop out when empty. The
            // image names are written even when empty, as an empty string, and the mask dictionary
            // is there in every case.
            layerList = "<array><dict><key>bounds</key>" + bounds + "<key>image</key><string>" + image +
                        "</string><key>mask</key><dict>" +
                        (maskBounds.empty() ? "" : "<key>bounds</key>" + maskBounds) +
                        "<key>image</key><string>" + maskImage + "</string></dict>" +
                        (linearInfo.empty() ? "" : "<key>linearInfo</key>" + linearInfo) +
                        (settings.empty() ? "" : "<key>settings</key>" + settings) + "</dict></array>";
        }
        // For "width" and "<integer>8</integer>" this gives
        // "<key>width</key><integer>8</integer>", and for an empty value nothing. A key without a
        // value would break the property list itself, and the row would then test the parser and
        // not the missing field.
        auto entry = [](const char* key, const std::string& value) {
            return value.empty() ? std::string() : "<key>" + std::string(key) + "</key>" + value;
        };
        return "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + entry("version", version) +
               entry("width", width) + entry("height", height) + entry("depth", depth) +
               entry("colorSpace", colorSpace) + "<key>layers</key>" + layerList + "</dict></plist>";
    }
};

// A TIFF of the image, as the archive keeps its layer pixels.
std::vector<uint8_t> tiffOf(int width, int height, int colorSpace) {
    // The document keeps its own hold on the image, so this function's reference can go before the
    // save. All calls write to one scratch path, which works because the bytes are in memory
    // before the next call overwrites the file.
    VXImageRef image = makeImage(width, height, 8, colorSpace, 0);
    DocPtr doc = makeDoc(image, 0);
    VXImageRelease(image);
    const std::string path = tempPath("part.tif");
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), nullptr), kVXNoErr);
    return readBytes(path);
}

// A layered photo archive: the type entry first and stored, then the
// manifest and the images.
std::vector<uint8_t> layeredPhoto(const Manifest& manifest,
                                  const std::vector<std::pair<std::string, std::vector<uint8_t>>>& images) {
    const std::string path = tempPath("built.vxphoto");
    std::filesystem::remove(path);
    int error = 0;
    zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    EXPECT_NE(z, nullptr);
    static const char kType[] = "application/x-vxphoto";
    // Entries keep the order in which they are added, so this one has to be first. The size leaves
    // out the string's closing zero byte, which would otherwise become part of the type.
    zip_int64_t at = zip_file_add(z, "mimetype", zip_source_buffer(z, kType, sizeof kType - 1, 0), 0);
    // Stored means not deflated, so the type stands as plain text near the front of the file and
    // can be read there without opening the archive.
    zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
    // The text gets a name because libzip only reads it in zip_close. A temporary would be gone by
    // then, and for the same reason the caller's images must outlive this call.
    const std::string text = manifest.text();
    if (manifest.withManifest)
        zip_file_add(z, "manifest.plist", zip_source_buffer(z, text.data(), text.size(), 0), 0);
    for (const auto& [name, bytes] : images)
        zip_file_add(z, name.c_str(), zip_source_buffer(z, bytes.data(), bytes.size(), 0), 0);
    // The archive is really written here: the calls above only queue entries. EXPECT is used in
    // this helper because gtest's ASSERT returns without a value, which a function that returns a
    // vector cannot do.
    EXPECT_EQ(zip_close(z), 0);
    return readBytes(path);
}

} // namespace

// Each check of the manifest and of the layer records, with the one field
// that only it refuses; the good archive of the same shape opens.
TEST(LayeredPhoto, EachManifestAndLayerCheckRefusesItsField) {
    // All the images go into each archive, good or bad, and a row only points the manifest at
    // another one. Each spare differs from the right image in one respect: 4 x 8 for the size,
    // grey for the colour space, and 200 letters for an entry that is no TIFF.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {
        {"layers/0.tif", tiffOf(8, 8, kVXColorSpaceRGB)},
        {"layers/0-mask.tif", tiffOf(8, 8, kVXColorSpaceGray)},
        {"layers/small.tif", tiffOf(4, 8, kVXColorSpaceRGB)},
        {"layers/grey.tif", tiffOf(8, 8, kVXColorSpaceGray)},
        {"layers/small-grey.tif", tiffOf(4, 8, kVXColorSpaceGray)},
        {"layers/text.tif", std::vector<uint8_t>(200, 'x')},
    };
    // Runs one manifest through writer and reader and answers the code. It also checks, for each
    // refused row, that the failing call handed out no document.
    auto read = [&](const Manifest& m) {
        const std::vector<uint8_t> bytes = layeredPhoto(m, images);
        VXDocRef doc = nullptr;
        const VXResult err = VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(),
                                                              kVXImageFormatVXPhoto, nullptr, &doc);
        if (err) {
            EXPECT_EQ(doc, nullptr);
        }
        VXDocRelease(doc);
        return err;
    };
    // The rows below prove something only if the unbroken manifest opens. Otherwise each of them
    // could be refused for a fault they all share, so the test stops here.
    ASSERT_EQ(read(Manifest()), kVXNoErr) << "the good archive must open";
    std::string manyLayers = "<array>";
    // One layer over the bound of 10000. The layers are as small as they can be, with 1 x 1 bounds
    // and no image, so the list's length is the thing that stands out.
    for (int i = 0; i < 10001; ++i)
        manyLayers +=
            "<dict><key>bounds</key><array><integer>0</integer><integer>0</integer><integer>1</integer>"
            "<integer>1</integer></array></dict>";
    manyLayers += "</array>";
    const std::string rect3 = "<array><integer>0</integer><integer>0</integer><integer>8</integer></array>";
    // `breakIt` changes a fresh Manifest and `expected` is the code for that one change. A new
    // check in the reader needs a row here whose change no other check would refuse first.
    struct Row {
        const char* check;
        std::function<void(Manifest&)> breakIt;
        VXResult expected;
    } const rows[] = {
        {"no manifest", [](Manifest& m) { m.withManifest = false; }, kVXErrFormatCorrupt},
        {"a manifest that is no dictionary",
         [](Manifest& m) { m.whole = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>"; },
         kVXErrFormatCorrupt},
        {"no format version", [](Manifest& m) { m.version.clear(); }, kVXErrFormatCorrupt},
        {"a newer format version", [](Manifest& m) { m.version = "<integer>2</integer>"; },
         kVXErrFormatUnknown},
        {"no width", [](Manifest& m) { m.width = "<integer>0</integer>"; }, kVXErrFormatCorrupt},
        {"a negative height", [](Manifest& m) { m.height = "<integer>-8</integer>"; }, kVXErrFormatCorrupt},
        {"a depth other than 8 or 16", [](Manifest& m) { m.depth = "<integer>12</integer>"; },
         kVXErrFormatCorrupt},
        {"an unknown colour space", [](Manifest& m) { m.colorSpace = "<integer>9</integer>"; },
         kVXErrFormatCorrupt},
        {"more pixels than memory may hold",
         [](Manifest& m) {
             // In RGB with 16-bit samples this is 300000 x 300000 x 3 x 2 bytes, 540 GB. The
             // number of pixels alone, 90,000,000,000, no longer fits 32 bits, so a product that
             // wrapped round could pass for a small image. The comma makes the two assignments one
             // statement.
             m.width = m.height = "<integer>300000</integer>", m.depth = "<integer>16</integer>";
         },
         kVXErrImageTooLarge},
        {"more than 10000 layers", [&](Manifest& m) { m.layers = manyLayers; }, kVXErrFormatCorrupt},
        {"a layer that is no dictionary", [](Manifest& m) { m.layers = "<array><string>x</string></array>"; },
         kVXErrFormatCorrupt},
        {"a layer without its bounds", [](Manifest& m) { m.layers = "<array><dict/></array>"; },
         kVXErrFormatCorrupt},
        {"bounds of three numbers", [&](Manifest& m) { m.bounds = rect3; }, kVXErrFormatCorrupt},
        {"a layer image not in the archive", [](Manifest& m) { m.image = "layers/9.tif"; },
         kVXErrFormatCorrupt},
        {"a layer image that is no image", [](Manifest& m) { m.image = "layers/text.tif"; },
         kVXErrFormatCorrupt},
        {"a layer image of another size", [](Manifest& m) { m.image = "layers/small.tif"; },
         kVXErrFormatCorrupt},
        {"a layer image of another colour space", [](Manifest& m) { m.image = "layers/grey.tif"; },
         kVXErrFormatCorrupt},
        {"a mask without its bounds", [](Manifest& m) { m.maskBounds.clear(); }, kVXErrFormatCorrupt},
        {"a mask image of more than one plane", [](Manifest& m) { m.maskImage = "layers/0.tif"; },
         kVXErrFormatCorrupt},
        {"a mask image of another size", [&](Manifest& m) { m.maskImage = "layers/small-grey.tif"; },
         kVXErrFormatCorrupt},
    };
    for (const Row& r : rows) {
        // The manifest is made anew for each row, so a change never carries over into the next.
        Manifest m;
        r.breakIt(m);
        EXPECT_EQ(read(m), r.expected) << r.check;
    }
}

namespace {

// The first directory's entry of `tag` in a TIFF-structured file: where its
// value (or the offset of its values) lies, its type and count. 0 when absent.
struct TiffEntry {
    // Offset 0 can mean "absent" because a TIFF begins with its header, and no entry's value can
    // lie there.
    size_t valueAt = 0;
    uint16_t type = 0;
    uint32_t count = 0;
};
// Follows the TIFF layout and expects a well-formed file: the offset of the first directory stands
// at byte 4, the directory opens with a 16-bit count, and entries of 12 bytes follow. Only that
// first directory is searched.
TiffEntry findTiffEntry(const std::vector<uint8_t>& f, uint16_t tag) {
    const bool little = f[0] == 'I';
    // The byte order is the file's own, told by its first letter. The bytes 01 11 are 0x1101 in a
    // little-endian file and 0x0111, which is 273, in a big-endian one.
    auto u16 = [&](size_t at) {
        return uint16_t(little ? f[at] | (f[at + 1] << 8) : (f[at] << 8) | f[at + 1]);
    };
    auto u32 = [&](size_t at) {
        return little ? uint32_t(u16(at)) | (uint32_t(u16(at + 2)) << 16)
                      : (uint32_t(u16(at)) << 16) | uint32_t(u16(at + 2));
    };
    const size_t ifd = u32(4);
    for (size_t i = 0, n = u16(ifd); i < n; ++i) {
        // Within an entry the tag is at 0, the type at 2, the count at 4 and the value at 8. With
        // the directory at 8, the third entry (i = 2) starts at 8 + 2 + 24 = 34 and its value at
        // 42. Values longer than four bytes do not fit there, and the field then holds their
        // offset.
        const size_t e = ifd + 2 + i * 12;
        if (u16(e) == tag) return {e + 8, u16(e + 2), u32(e + 4)};
    }
    return {};
}
void putTiff32(std::vector<uint8_t>& f, size_t at, uint32_t v) {
    // Writes in the file's byte order: 0x1234 becomes 34 12 00 00 in a little-endian file and 00
    // 00 12 34 in a big-endian one.
    const bool little = f[0] == 'I';
    for (int i = 0; i < 4; ++i)
        f[at + size_t(i)] = uint8_t(little ? v >> (8 * i) : v >> (8 * (3 - i)));
}
// Makes a one-value entry a 32-bit one holding `v`.
void putTiffLong(std::vector<uint8_t>& f, const TiffEntry& e, uint32_t v) {
    const bool little = f[0] == 'I';
    // The type field starts six bytes before the value, and 4 is the code of a 32-bit number. It
    // has to be set because a width may be stored as a 16-bit value, which ends at 65535 and
    // cannot hold the 299999 written below. The count is left alone, so the entry must already
    // hold one value.
    f[e.valueAt - 6] = little ? 4 : 0;
    f[e.valueAt - 5] = little ? 0 : 4;
    putTiff32(f, e.valueAt, v);
}

} // namespace

// A profile the writer cannot make fails the save with the profile's error
// (not a later null-profile refusal, and never pixels converted without
// it): nothing is left in an empty folder, and a file already at the target
// keeps its bytes.
TEST(Dng, AProfileThatCannotBeMadeFailsTheSaveAndLeavesTheTargetAlone) {
    struct Case {
        const char* name;
        uint32_t docProfile; // 0: none, so the writer makes sRGB
        uint32_t failing;
    };
    const Case cases[] = {
        {"no document profile, sRGB cannot be made", 0, kVXColorProfileSRGB},
        {"ProPhoto 2.2 document, linear ProPhoto cannot be made", kVXColorProfileProPhoto22,
         kVXColorProfileProPhotoLinear},
    };
    // Clears the forced failure whenever the test is left, also by an ASSERT that returns early.
    // The setting is not tied to one document, so left on it would reach into the tests that run
    // later.
    struct Restore {
        ~Restore() { VXColorProfileFailStandardForTesting(0); }
    } restore;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VXImageRef image = makeImage(32, 24, 16, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(image, c.docProfile);
        VXImageRelease(image);
        const std::string dir = tempPath("dng-noprofile");
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        const std::string fresh = dir + "/fresh.dng";
        const std::string existing = dir + "/existing.dng";
        // What the bytes are does not matter, only that no DNG would look like them: 300 equal
        // bytes show at once if the save has begun to write over the target.
        const std::vector<uint8_t> before(300, 0x5A);
        writeBytes(existing, before);
        // Switched on after the document is built and off again before the last save, so only the
        // two saves between see the failure.
        VXColorProfileFailStandardForTesting(c.failing);
        EXPECT_EQ(VXImageFormatSaveDoc(fresh.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr),
                  kVXErrColorProfile);
        EXPECT_EQ(VXImageFormatSaveDoc(existing.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr),
                  kVXErrColorProfile);
        VXColorProfileFailStandardForTesting(0);
        // The exact listing covers two things at once: no fresh.dng was begun, and no temporary
        // file was left beside the target.
        EXPECT_EQ(filesIn(dir), std::vector<std::string>{"existing.dng"});
        EXPECT_EQ(readBytes(existing), before);
        // The same document saves once the profile can be made.
        EXPECT_EQ(VXImageFormatSaveDoc(fresh.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr),
                  kVXNoErr);
    }
}

// Our own linear DNG is read without LibRaw; its checks refuse a file whose
// rows are not there and one larger than memory may hold.
TEST(Dng, EachCheckOfTheOwnLinearReaderRefusesItsField) {
    VXImageRef image = makeImage(8, 6, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileProPhoto22);
    VXImageRelease(image);
    const std::string path = tempPath("own.dng");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatDNG, nullptr, doc.get(), nullptr), kVXNoErr);
    const std::vector<uint8_t> good = readBytes(path);
    // The type is given, so the bytes go to the DNG reader whatever has been done to them. A
    // refused file must also leave the output null.
    auto read = [](const std::vector<uint8_t>& bytes) {
        VXDocRef out = nullptr;
        const VXResult err =
            VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatDNG, nullptr, &out);
        if (err) {
            EXPECT_EQ(out, nullptr);
        }
        VXDocRelease(out);
        return err;
    };
    ASSERT_EQ(read(good), kVXNoErr);
    // The three tags are the strip offsets, the width and the height. They are looked up once in
    // the good file. The positions stay right for the damaged copies because the patches overwrite
    // bytes and never move any.
    const TiffEntry offsets = findTiffEntry(good, 273), width = findTiffEntry(good, 256),
                    height = findTiffEntry(good, 257);
    ASSERT_NE(offsets.valueAt, 0u);
    // With several strips the entry would hold the offset of a list, and the patch below would
    // change where the list is and not where the rows are.
    ASSERT_EQ(offsets.count, 1u) << "one strip: its offset sits in the entry";
    ASSERT_NE(width.valueAt, 0u);
    ASSERT_NE(height.valueAt, 0u);
    struct Row {
        const char* check;
        std::function<void(std::vector<uint8_t>&)> breakIt;
        VXResult expected;
    } const rows[] = {
        {"rows beyond the end of the file",
         [&](std::vector<uint8_t>& f) { putTiffLong(f, offsets, uint32_t(f.size()) + 4096); },
         kVXErrFormatCorrupt},
        {"more pixels than memory may hold",
         [&](std::vector<uint8_t>& f) { putTiffLong(f, width, 299999), putTiffLong(f, height, 299999); },
         kVXErrImageTooLarge},
    };
    for (const Row& r : rows) {
        std::vector<uint8_t> bad = good;
        r.breakIt(bad);
        EXPECT_EQ(read(bad), r.expected) << r.check;
    }
}

// A camera's linear DNG whose as-shot neutral is a tungsten light: the
// decoder balances for it and hands the white it balanced for (XYZ through
// the camera's matrix) to the metadata; a photo that is not raw has none.
TEST(Dng, RawDecodeCarriesTheAsShotWhiteBalance) {
    // The camera's matrix from XYZ: linear sRGB's.
    const float toCamera[9] = {3.2406f, -1.5372f, -0.4986f, -0.9689f, 1.8758f,
                               0.0415f, 0.0557f,  -0.2040f, 1.0570f};
    const double tungsten[3] = {1.09850, 1.0, 0.35585}; // illuminant A
    // This is what the camera would record for a white object under that light: the matrix times
    // the light's XYZ, about 1.845, 0.826 and 0.233. Divided by the largest it becomes 1, 0.448
    // and 0.126, strong in red and weak in blue.
    float neutral[3];
    for (int r = 0; r < 3; ++r)
        neutral[r] = float(toCamera[r * 3] * tungsten[0] + toCamera[r * 3 + 1] * tungsten[1] +
                           toCamera[r * 3 + 2] * tungsten[2]);
    const float top = std::max({neutral[0], neutral[1], neutral[2]});
    for (float& n : neutral)
        n /= top;
    const std::string path = tempPath("tungsten.dng");
    {
        // The file is written in a block of its own and closed at its end, because the reader
        // below opens it by path and needs the finished directory. The tags come before the first
        // row, since libtiff fixes the layout once rows are written.
        TIFF* tiff = TIFFOpen(path.c_str(), "w");
        ASSERT_TRUE(tiff);
        static const uint8_t version[4] = {1, 4, 0, 0};
        const uint32_t w = 32, h = 24;
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        // One strip holds the whole image, so the rows follow one another without a break.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, h);
        TIFFSetField(tiff, TIFFTAG_MAKE, "Testcam");
        TIFFSetField(tiff, TIFFTAG_MODEL, "Linear One");
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Testcam Linear One");
        TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, toCamera);
        TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 21);
        TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        const uint32_t white[3] = {65535, 65535, 65535};
        TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 3, white);
        std::vector<uint16_t> row(w * 3);
        for (uint32_t y = 0; y < h; ++y) {
            // Each pixel is a grey under the tungsten light: a level that rises from left to
            // right, times the neutral. At x = 20 the level is 20000 x 0.8125 = 16250, which is
            // stored as 16250, 7276 and 2054. Everything stays at or below 20000 and so well under
            // the white level of 65535.
            for (uint32_t x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    row[x * 3 + c] = uint16_t(20000.0f * neutral[c] * (0.5f + 0.5f * float(x) / w));
            ASSERT_GE(TIFFWriteScanline(tiff, row.data(), y, 0), 0);
        }
        ASSERT_TRUE(TIFFWriteDirectory(tiff));
        TIFFClose(tiff);
    }
    DocPtr doc = readDoc(path);
    ASSERT_TRUE(doc);
    float multipliers[3] = {0, 0, 0};
    double got[3] = {0, 0, 0};
    ASSERT_TRUE(VXMetaDataGetAsShotWhiteBalance(VXDocGetMetaData(doc.get()), multipliers, got));
    // The multipliers are scaled to green. They undo the neutral, so red is about 0.448 and blue
    // about 3.54, and red over blue is again the neutral's blue over red, 0.126.
    EXPECT_NEAR(multipliers[1], 1.0f, 1e-6f);
    EXPECT_NEAR(multipliers[0] / multipliers[2], neutral[2] / neutral[0], 0.01f);
    // The allowance is one percent of each component, not a fixed amount, because Z is only about
    // a third of X.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(got[c], tungsten[c], tungsten[c] * 0.01) << c;
    // The pixels are balanced: the tungsten-lit grey comes out grey.
    VXImageRef image = compositeOf(doc.get());
    // The unbalanced samples at this column stand at about 1 : 0.448 : 0.126, so ratios within 3
    // percent of 1 can only come from the balancing. The comparison with green leaves the overall
    // brightness free.
    const uint32_t r = sampleAt(image, 20, 10, 0), g = sampleAt(image, 20, 10, 1),
                   b = sampleAt(image, 20, 10, 2);
    EXPECT_NEAR(double(r) / g, 1.0, 0.03);
    EXPECT_NEAR(double(b) / g, 1.0, 0.03);
    // The metadata's copy keeps it; a photo that is not raw has none.
    VXMetaDataRef copy = nullptr;
    ASSERT_EQ(VXMetaDataCreateCopy(VXDocGetMetaData(doc.get()), &copy), kVXNoErr);
    // Null for both outputs asks only whether there is a white balance.
    EXPECT_TRUE(VXMetaDataGetAsShotWhiteBalance(copy, nullptr, nullptr));
    // One component that is not a number makes the whole setting unusable. The copy must then have
    // no white balance at all: neither the old one, which was still there a line above, nor one
    // with a NaN in it.
    const double bad[3] = {1, NAN, 1};
    VXMetaDataSetAsShotWhiteBalance(copy, multipliers, bad);
    EXPECT_FALSE(VXMetaDataGetAsShotWhiteBalance(copy, nullptr, nullptr));
    VXMetaDataRelease(copy);
    VXImageRef plain = makeImage(16, 8, 16, kVXColorSpaceRGB, 0);
    DocPtr tiffDoc = makeDoc(plain, kVXColorProfileSRGB);
    const std::string tif = tempPath("plain.tif");
    ASSERT_EQ(VXImageFormatSaveDoc(tif.c_str(), kVXImageFormatTIFF, nullptr, tiffDoc.get(), nullptr),
              kVXNoErr);
    // The ordinary photo goes through a file as well, so the answer is the TIFF reader's and not
    // just that of metadata that was never filled.
    DocPtr back = readDoc(tif);
    ASSERT_TRUE(back);
    EXPECT_FALSE(VXMetaDataGetAsShotWhiteBalance(VXDocGetMetaData(back.get()), nullptr, nullptr));
    VXImageRelease(plain);
}

// A layer of scene light keeps its linear image info through a save and an
// open; a file without one (as every file before them) opens as before, and
// an info that cannot be read leaves the layer's pixels to open without it.
TEST(LayeredPhoto, ALayersLinearImageInfoComesBackAndFilesWithoutOneOpenAsBefore) {
    DocPtr doc = layeredDoc(16);
    std::vector<uint8_t> record(300);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = uint8_t(i * 7); // zeros and high bytes among them
    VXLinearImageInfoOwner info(VXLinearImageInfoCreate(kVXLinearImageInfoVersion));
    ASSERT_TRUE(VXLinearImageInfoSetProxyData(info.get(), record));
    EXPECT_FALSE(
        VXLinearImageInfoSetProxyData(info.get(), std::vector<uint8_t>(kVXLinearImageInfoMaxBytes + 1)));
    EXPECT_EQ(VXLinearImageInfoGetProxyData(info.get()), record) << "a refused record leaves the old one";
    // A version later than the one this code knows gives no object, so an info that cannot be
    // understood is never attached to a layer.
    EXPECT_EQ(VXLinearImageInfoCreate(kVXLinearImageInfoVersion + 1), nullptr);
    VXLayerRef first = VXDocGetLayerAtIndex(doc.get(), 0);
    VXLayerSetLinearImageInfo(first, info.get());
    VXLayerRef copy = nullptr;
    // The copy is compared by pointer: both layers refer to the same info object and not to two
    // equal ones. Code that changed an info in place would change it for both.
    ASSERT_EQ(VXLayerCreateCopy(first, &copy), kVXNoErr);
    EXPECT_EQ(VXLayerGetLinearImageInfo(copy), info.get());
    VXLayerRelease(copy);

    const std::string path = tempPath("linear.vxphoto");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
              kVXNoErr);
    DocPtr back = readDoc(path);
    ASSERT_TRUE(back);
    expectSameLayers(doc.get(), back.get());
    VXLinearImageInfoRef read = VXLayerGetLinearImageInfo(VXDocGetLayerAtIndex(back.get(), 0));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(VXLinearImageInfoGetVersion(read), kVXLinearImageInfoVersion);
    EXPECT_EQ(VXLinearImageInfoGetProxyData(read), record);
    // Only the first layer was given an info, so the others must come back with none. That shows
    // the record is tied to its layer and not to the document.
    for (int32_t i = 1; i < VXDocGetLayerCount(back.get()); ++i)
        EXPECT_EQ(VXLayerGetLinearImageInfo(VXDocGetLayerAtIndex(back.get(), i)), nullptr) << i;

    // The smallest archive the manifest accepts, made by hand so that the info node can take
    // shapes the writer would not produce.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {
        {"layers/0.tif", tiffOf(8, 8, kVXColorSpaceRGB)},
        {"layers/0-mask.tif", tiffOf(8, 8, kVXColorSpaceGray)},
    };
    // `kept` says whether the info survives. It does not say whether the file opens: each row has
    // to open, and that is what sets these apart from the manifest rows above.
    struct Row {
        const char* what;
        std::string node;
        bool kept;
    } const rows[] = {
        {"a file from before linear layers", "", false},
        {"an info of this version",
         "<dict><key>version</key><integer>1</integer><key>data</key><data>AQID</data></dict>", true},
        {"an info that is no dictionary", "<string>AQID</string>", false},
        {"an info of a later version",
         "<dict><key>version</key><integer>9</integer><key>data</key><data>AQID</data></dict>", false},
        {"an info without its data", "<dict><key>version</key><integer>1</integer></dict>", false},
        {"an info whose data is text",
         "<dict><key>version</key><integer>1</integer><key>data</key><string>AQID</string></dict>", false},
    };
    for (const Row& r : rows) {
        Manifest m;
        m.linearInfo = r.node;
        const std::vector<uint8_t> bytes = layeredPhoto(m, images);
        VXDocRef opened = nullptr;
        ASSERT_EQ(VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatVXPhoto, nullptr,
                                                   &opened),
                  kVXNoErr)
            << r.what;
        // Takes over the opened document so that it is released at the end of each round. The
        // layer and its info below belong to it and must not be used after it.
        DocPtr held(opened);
        VXLayerRef layer = VXDocGetLayerAtIndex(opened, 0);
        ASSERT_NE(VXLayerGetImage(layer), nullptr) << r.what;
        VXLinearImageInfoRef got = VXLayerGetLinearImageInfo(layer);
        EXPECT_EQ(got != nullptr, r.kept) << r.what;
        if (got) EXPECT_EQ(VXLinearImageInfoGetProxyData(got), (std::vector<uint8_t>{1, 2, 3})) << r.what;
    }
}

// A layer's edit-stack settings travel with the layer as bytes the format
// does not read; a file without them, or whose record is missing, damaged
// or of the wrong kind, opens with the layer's pixels and no settings.
TEST(LayeredPhoto, ALayersStackSettingsComeBackAndUnreadableOnesLeaveItsPixels) {
    DocPtr doc = layeredDoc(16);
    // At 5000 bytes the record goes through each byte value many times, so a reader that stopped
    // at a zero or treated the bytes as text would not give it back whole.
    std::vector<uint8_t> record(5000);
    for (size_t i = 0; i < record.size(); ++i)
        record[i] = uint8_t(i * 13); // zeros and high bytes among them
    VXLayerRef second = VXDocGetLayerAtIndex(doc.get(), 1);
    ASSERT_TRUE(VXLayerSetStackSettings(second, record));
    // One byte over the limit is refused as a whole and not cut to fit. The check after it makes
    // sure the layer still has its earlier record.
    EXPECT_FALSE(VXLayerSetStackSettings(second, std::vector<uint8_t>(kVXLayerStackSettingsMaxBytes + 1)));
    EXPECT_EQ(VXLayerGetStackSettings(second), record) << "a refused record leaves the old one";
    VXLayerRef copy = nullptr;
    ASSERT_EQ(VXLayerCreateCopy(second, &copy), kVXNoErr);
    EXPECT_EQ(VXLayerGetStackSettings(copy), record);
    VXLayerRelease(copy);

    const std::string path = tempPath("settings.vxphoto");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
              kVXNoErr);
    // The record is found under the layer's index, here 1, and byte for byte as it was set:
    // nothing is wrapped round it inside the entry.
    EXPECT_EQ(entryOf(path, "layers/1-settings"), record);
    DocPtr back = readDoc(path);
    ASSERT_TRUE(back);
    expectSameLayers(doc.get(), back.get());
    for (int32_t i = 0; i < VXDocGetLayerCount(back.get()); ++i)
        EXPECT_EQ(VXLayerGetStackSettings(VXDocGetLayerAtIndex(back.get(), i)),
                  i == 1 ? record : std::vector<uint8_t>())
            << i;
    // Written through memory, the same.
    VXDocRef fromBytes = nullptr;
    {
        // The bytes live only in this block and the settings are read after it has ended. A
        // document that still pointed into the caller's buffer would fail here, so the reader has
        // to keep a copy of its own.
        std::vector<uint8_t> bytes;
        ASSERT_EQ(VXImageFormatSaveDocToStream(kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr, &bytes),
                  kVXNoErr);
        ASSERT_EQ(VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatVXPhoto, nullptr,
                                                   &fromBytes),
                  kVXNoErr);
    }
    DocPtr fromBytesHeld(fromBytes);
    EXPECT_EQ(VXLayerGetStackSettings(VXDocGetLayerAtIndex(fromBytes, 1)), record);

    // The settings entry is present in each of these archives. The rows differ only in how the
    // manifest names it, so losing the settings is due to the name and not to the entry.
    const std::vector<std::pair<std::string, std::vector<uint8_t>>> images = {
        {"layers/0.tif", tiffOf(8, 8, kVXColorSpaceRGB)},
        {"layers/0-mask.tif", tiffOf(8, 8, kVXColorSpaceGray)},
        {"layers/0-settings", {1, 2, 3}},
    };
    // The manifest holds the name of an entry and not the settings themselves, so a row can be
    // wrong in two ways: a node that is no string, or a string that no entry goes by.
    struct Row {
        const char* what;
        std::string node;
        bool kept;
    } const rows[] = {
        {"a file from before layer settings", "", false},
        {"settings in their entry", "<string>layers/0-settings</string>", true},
        {"settings whose entry is not in the archive", "<string>layers/7-settings</string>", false},
        {"settings named by no string", "<integer>3</integer>", false},
        {"settings whose name climbs out of the archive", "<string>../0-settings</string>", false},
    };
    for (const Row& r : rows) {
        Manifest m;
        m.settings = r.node;
        const std::vector<uint8_t> bytes = layeredPhoto(m, images);
        VXDocRef opened = nullptr;
        ASSERT_EQ(VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatVXPhoto, nullptr,
                                                   &opened),
                  kVXNoErr)
            << r.what;
        DocPtr held(opened);
        VXLayerRef layer = VXDocGetLayerAtIndex(opened, 0);
        ASSERT_NE(VXLayerGetImage(layer), nullptr) << r.what;
        // The pixels have been checked just before, so an empty record here means the layer opened
        // without settings and not that the layer was dropped.
        EXPECT_EQ(VXLayerGetStackSettings(layer),
                  (r.kept ? std::vector<uint8_t>{1, 2, 3} : std::vector<uint8_t>()))
            << r.what;
    }
}

namespace {

// Runs `work` in a child process that may map at most `headroom` bytes more
// than this one has mapped now, and answers its exit code: -1 when the child
// died (a crash, or an allocation the cap refused that nothing caught).
int inCappedChild(uint64_t headroom, const std::function<int()>& work) {
    // A forked child inherits whatever is still buffered and might print it a second time, so the
    // buffers are emptied first.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        // The limit set below covers the whole address space, including what the child has
        // inherited, so the present size is needed as a base. The loop reads word by word until
        // "VmSize:" and takes the number after it, which is in units of 1024 bytes.
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        // Reading the limits first keeps the hard limit as it is, and only the soft one is
        // lowered. If 200000 kB are mapped and the headroom is 512 MB, the cap is 204,800,000 +
        // 536,870,912 bytes. A headroom of 0 sets no cap, for work that needs only the separate
        // process.
        rlimit cap{};
        getrlimit(RLIMIT_AS, &cap);
        if (headroom) {
            cap.rlim_cur = rlim_t(kib * 1024 + headroom);
            setrlimit(RLIMIT_AS, &cap);
        }
        // The child leaves by _exit so that it does not return into the test runner or run its
        // exit handlers a second time. An exit status keeps only eight bits, so `work` should
        // answer a small number that is not negative.
        _exit(work());
    }
    int status = 0;
    // The answer -2 is for a child that could not be started or waited for, and it is kept apart
    // from -1 so that trouble with the harness does not read as a crash in the reader.
    if (pid < 0 || waitpid(pid, &status, 0) != pid) return -2;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A zip source of `size` zero bytes made as they are read, so an archive
// holding a huge entry is written without the entry in memory.
struct Zeros {
    // `at` is how far the zeros have been handed out. The object belongs to the caller and must
    // live until zip_close, which is when libzip reads from it.
    uint64_t size = 0, at = 0;
};
zip_int64_t zerosSource(void* user, void* data, zip_uint64_t length, zip_source_cmd_t cmd) {
    auto* z = static_cast<Zeros*>(user);
    switch (cmd) {
    case ZIP_SOURCE_OPEN:
        // Going back to the start on each opening lets libzip read the source more than once.
        z->at = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        // Hands out what is left and no more. A source of 10 bytes asked for 8 at a time gives 8,
        // then 2, then 0, and that 0 is the end of the data.
        const uint64_t n = std::min<uint64_t>(length, z->size - z->at);
        std::memset(data, 0, size_t(n));
        z->at += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_STAT: {
        // Only the size is filled in, and the valid bit tells libzip that this field may be relied
        // on. The other fields stay marked as unknown.
        auto* st = static_cast<zip_stat_t*>(data);
        zip_stat_init(st);
        st->size = z->size;
        st->valid |= ZIP_STAT_SIZE;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_ERROR:
        return 2 * sizeof(int);
    case ZIP_SOURCE_SUPPORTS:
        // The list names the commands answered above and ends with -1, as the call requires.
        // Seeking is not among them, so libzip has to read the source from front to back.
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, -1);
    default:
        return -1;
    }
}

} // namespace

// A manifest nested a million arrays deep (69 KB deflated) is refused in
// words before the property-list library builds (and recursively frees)
// its tree; it used to overflow the stack, here in a child process. Its
// size and metadata readers say the same.
TEST(LayeredPhoto, AManifestNestedTooDeeplyIsRefusedWithoutExhaustingTheStack) {
    Manifest deep;
    // The arrays go in as the value of "layers", after a version that is right, so the version
    // check gives no reason to refuse this text early.
    deep.whole = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>version</key><integer>1</integer>"
                 "<key>layers</key>";
    for (int i = 0; i < 1000000; ++i)
        deep.whole += "<array>";
    for (int i = 0; i < 1000000; ++i)
        deep.whole += "</array>";
    deep.whole += "</dict></plist>";
    const std::vector<uint8_t> bytes = layeredPhoto(deep, {{"layers/0.tif", tiffOf(8, 8, kVXColorSpaceRGB)}});
    const std::string path = tempPath("deep.vxphoto");
    writeBytes(path, bytes);
    // The headroom is 0, so memory is not capped: the child is there because an exhausted stack
    // would end the whole test program. It would show here as -1 and not as the expected 0.
    EXPECT_EQ(inCappedChild(0,
                            [&] {
                                VXDocRef doc = nullptr;
                                const VXResult err = VXImageFormatCreateDocFromStream(
                                    bytes.data(), bytes.size(), kVXImageFormatVXPhoto, nullptr, &doc);
                                VXImageFormatImageInfo info;
                                // The size reader takes a path, which is why the same bytes were
                                // also written to a file. The child can report only one number, so
                                // all the conditions are joined and any one that fails gives 1.
                                const VXResult infoErr = VXImageFormatGetImageInfo(path.c_str(), &info);
                                return err == kVXErrFormatCorrupt && infoErr == kVXErrFormatCorrupt && !doc
                                           ? 0
                                           : 1;
                            }),
              0);
    // Nested within the bound it still reads as any manifest does.
    std::string nest;
    // A manifest nested 200 deep must pass, so the bound on nesting cannot be set so low that it
    // refuses this.
    for (int i = 0; i < 200; ++i)
        nest += "<array>";
    for (int i = 0; i < 200; ++i)
        nest += "</array>";
    Manifest fine;
    // text() puts `layers` straight after its key, so this value can close the layer list and go
    // on with one more key of the outer dictionary. The nest hangs there, under a key the layers
    // do not use, and the layer itself stays ordinary.
    fine.layers = "<array><dict><key>bounds</key>" + fine.bounds +
                  "<key>image</key><string>layers/0.tif</string></dict></array><key>deep</key>" + nest;
    const std::vector<uint8_t> ok = layeredPhoto(fine, {{"layers/0.tif", tiffOf(8, 8, kVXColorSpaceRGB)}});
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromStream(ok.data(), ok.size(), kVXImageFormatVXPhoto, nullptr, &doc),
              kVXNoErr);
    VXDocRelease(doc);
}

// A layer entry is held to the image its manifest declares for it: a 1 GiB
// entry of zeros (1 MB deflated) for an 8 × 8 layer, or a small TIFF that
// declares 20000 × 20000 pixels, is refused before it is inflated or
// decoded. Read in a child that may map only 512 MB more, where inflating
// or decoding either whole would fail.
TEST(LayeredPhoto, ALayerEntryLargerThanItsDeclaredImageIsRefusedBeforeItIsInflated) {
    const std::string hugeTiff = tempPath("huge-layer.tif");
    // At three one-byte samples a pixel, 20000 x 20000 comes to 1.2 GB once decoded, more than
    // twice the 536,870,912 bytes the child may add.
    ASSERT_TRUE(scalora_test::writeHugeTiff(hugeTiff, 20000, 20000, 3, 8, 0, 0));
    struct Row {
        const char* what;
        std::function<void(zip_t*, Zeros*)> addLayer;
    } const rows[] = {
        {"a 1 GiB entry of zeros",
         [](zip_t* z, Zeros* zeros) {
             // 1 << 30 is twice what the child may map. The zeros are made piece by piece while
             // the archive is written, so this process never holds the entry whole either.
             zeros->size = uint64_t(1) << 30;
             zip_source_t* s = zip_source_function(z, zerosSource, zeros);
             const zip_int64_t at = zip_file_add(z, "layers/0.tif", s, 0);
             zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_DEFLATE, 1);
         }},
        {"a TIFF declaring 20000 x 20000 pixels",
         [&](zip_t* z, Zeros*) {
             // The TIFF is read from its file when the archive is closed, from offset 0 and, with
             // a length of 0, to its end. The file must stay in place until then.
             zip_file_add(z, "layers/0.tif", zip_source_file(z, hugeTiff.c_str(), 0, 0), 0);
         }},
    };
    for (const Row& r : rows) {
        const std::string path = tempPath("bomb.vxphoto");
        std::filesystem::remove(path);
        int error = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
        ASSERT_NE(z, nullptr);
        static const char kType[] = "application/x-vxphoto";
        const zip_int64_t at =
            zip_file_add(z, "mimetype", zip_source_buffer(z, kType, sizeof kType - 1, 0), 0);
        zip_set_file_compression(z, zip_uint64_t(at), ZIP_CM_STORE, 0);
        Manifest m;
        // The archive has no mask entry, so the mask's image name is emptied and the layer's entry
        // is the only image the manifest points at.
        m.maskImage.clear();
        const std::string text = m.text();
        zip_file_add(z, "manifest.plist", zip_source_buffer(z, text.data(), text.size(), 0), 0);
        // Declared in the loop body and not inside the row's lambda, since the source still reads
        // from it in zip_close, long after the lambda has returned.
        Zeros zeros;
        r.addLayer(z, &zeros);
        ASSERT_EQ(zip_close(z), 0) << r.what;
        const std::vector<uint8_t> bytes = readBytes(path);
        // Makes sure the archive itself is small, under 8,388,608 bytes. If it were not, the entry
        // would not be a small one that grows, and the test would miss its point.
        ASSERT_LT(bytes.size(), size_t(8) << 20) << r.what;
        EXPECT_EQ(inCappedChild(uint64_t(512) << 20,
                                [&] {
                                    VXDocRef doc = nullptr;
                                    const VXResult err = VXImageFormatCreateDocFromStream(
                                        bytes.data(), bytes.size(), kVXImageFormatVXPhoto, nullptr, &doc);
                                    // Only a refusal with the right code counts. Running into the
                                    // cap would end the child or bring another code, and neither
                                    // gives the 0 that is expected.
                                    return err == kVXErrFormatCorrupt && !doc ? 0 : 1;
                                }),
                  0)
            << r.what;
    }
}

// A photo cropped or turned as a whole keeps the composite of what shows,
// which may be smaller than its canvas or turned: it opens as it was
// saved. A composite of more pixels than the canvas is no composite of it.
TEST(LayeredPhoto, ACompositeOfACroppedOrTurnedPhotoOpensAndALargerOneIsRefused) {
    struct Case {
        int32_t width, height;
        bool opens;
    };
    // The canvas has 300 x 200 = 60000 pixels. The cropped composite has 9600 and the turned one
    // 60000 again, though it is taller than the canvas, so the sides cannot be compared one by
    // one. The last has 60200, a single column too many, and is refused.
    for (const Case& c :
         {Case{300, 200, true}, Case{120, 80, true}, Case{200, 300, true}, Case{301, 200, false}}) {
        VXImageRef layer = makeImage(300, 200, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(layer, kVXColorProfileSRGB);
        VXImageRef shown = makeImage(c.width, c.height, 8, kVXColorSpaceRGB, 0);
        // The composite is set by hand and the layer stays 300 x 200, which gives a file whose two
        // sizes differ, as after a crop or a turn.
        VXDocSetCompositeImage(doc.get(), shown);
        const std::string path =
            tempPath("composite-" + std::to_string(c.width) + "x" + std::to_string(c.height) + ".vxphoto");
        // The save succeeds in all four cases, also with the composite that is too large, so the
        // refusal below is the reader's.
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatVXPhoto, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        VXImageFormatOptionsRef compositeOnly = nullptr;
        ASSERT_EQ(VXImageFormatOptionsCreate(&compositeOnly), kVXNoErr);
        // Asking for the composite alone makes the reader hand out the stored picture, the one
        // whose size is in question here.
        VXImageFormatOptionsSetCompositeOnly(compositeOnly, true);
        VXDocRef flat = nullptr;
        const VXResult err = VXImageFormatCreateDocFromFile(path.c_str(), compositeOnly, nullptr, &flat);
        VXImageFormatOptionsRelease(compositeOnly);
        // Ownership is taken before the branch, so the document is released whichever way the case
        // goes.
        DocPtr flatOwner(flat);
        if (c.opens) {
            ASSERT_EQ(err, kVXNoErr) << c.width << " x " << c.height;
            EXPECT_EQ(maxDifference(shown, compositeOf(flat)), 0);
        } else {
            // Any error will do here: the test settles that the larger composite does not open,
            // not which code says so.
            EXPECT_NE(err, kVXNoErr) << c.width << " x " << c.height;
        }
        VXImageRelease(shown);
        VXImageRelease(layer);
    }
}
