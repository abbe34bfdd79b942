// EXIF, IPTC, XMP and orientation survive the writers and readers; sidecars;
// merging.

#include "VXFormatCodec.h"
#include "format_test_util.h"
#include "scratch_folder.h"
#include "vx/imageformats/VXMetaDataIO.h"

#include <exiv2/exiv2.hpp>

#include <dirent.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace fmttest;

namespace {

// A TIFF-structured EXIF block with Make, Model and Orientation 6.
std::vector<uint8_t> exifBlock(const std::string& make, const std::string& model) {
    // The header is 8 bytes and the directory starts right behind it, at offset 8. With 3 entries
    // of 12 bytes, a 2-byte count and a 4-byte link, dataStart is 8 + 2 + 36 + 4 = 50. For
    // "Scalora Test Camera" the make takes 19 characters and a NUL, so the model starts at 70.
    std::vector<uint8_t> v = {'I', 'I', 42, 0, 8, 0, 0, 0};
    // Low byte first, to agree with the "II" mark in the header. The casts drop everything above
    // 16 bits, so le32 has to split its number before it calls this.
    auto le16 = [&](uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
    auto le32 = [&](uint32_t x) { le16(x & 0xFFFF), le16(x >> 16); };
    const uint32_t count = 3, dataStart = 8 + 2 + count * 12 + 4;
    le16(count);
    // Type 2 is ASCII, whose count includes the closing NUL. The value field holds an offset to
    // the text, which TIFF allows only when the value is longer than 4 bytes; a make or model of 3
    // characters or fewer would have to stand in the entry itself.
    le16(0x010F), le16(2), le32(uint32_t(make.size() + 1)), le32(dataStart);
    le16(0x0110), le16(2), le32(uint32_t(model.size() + 1)), le32(dataStart + uint32_t(make.size() + 1));
    // Type 3 is a 16-bit SHORT. One of them fits in the entry's 4-byte value field, so the 6 is
    // stored there directly and followed by two bytes of padding.
    le16(0x0112), le16(3), le32(1), le16(6), le16(0);
    // A zero link ends the chain of directories. Leaving it out would also shift both strings by 4
    // bytes against the offsets already written.
    le32(0);
    // The order must match the offsets in the entries: make, NUL, model, NUL.
    for (char c : make)
        v.push_back(uint8_t(c));
    v.push_back(0);
    for (char c : model)
        v.push_back(uint8_t(c));
    v.push_back(0);
    return v;
}

// IPTC-IIM: record 2 keywords.
std::vector<uint8_t> iptcBlock(const std::vector<std::string>& keywords) {
    // Each dataset is a 0x1C marker, the record number, the dataset number, a 2-byte length and
    // the value. These bytes are record 2, dataset 0, length 2, value 4.
    std::vector<uint8_t> v = {0x1C, 2, 0, 0, 2, 0, 4}; // record version 4
    for (const auto& k : keywords) {
        // Lengths are high byte first here, unlike the little-endian EXIF block above. "cat"
        // becomes 1C 02 19 00 03 followed by its three letters. Keywords have to stay short: the
        // length has 16 bits, and IPTC uses the top one to mark an extended length.
        v.insert(v.end(), {0x1C, 2, 25, uint8_t(k.size() >> 8), uint8_t(k.size())});
        v.insert(v.end(), k.begin(), k.end());
    }
    return v;
}

// Several tests edit a copy of this packet by searching for exact pieces of it: the title text,
// the dc:creator element and xmp:Rating="4". If one of these is reworded, find gives npos and
// replace throws, so change the tests along with it.
const char* kXmp =
    "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
    "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
    "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
    "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmp:Rating=\"4\">"
    "<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Cat on a mat</rdf:li></rdf:Alt></dc:title>"
    "<dc:creator><rdf:Seq><rdf:li>Stefan</rdf:li></rdf:Seq></dc:creator>"
    "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";

// An empty needle counts as found, as with std::string::find, so pass real text.
bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

// Puts in the three raw blocks and then the orientation as a named value, which agrees with the 6
// inside the EXIF block. The metadata block is reached through the document and is not released
// here, unlike the ones that tests get from VXMetaDataCreate.
void fillMetaData(VXDocRef doc) {
    VXMetaDataRef md = VXDocGetMetaData(doc);
    VXMetaDataSetExif(md, exifBlock("Scalora Test Camera", "Model Nine"));
    VXMetaDataSetIPTC(md, iptcBlock({"cat", "mat"}));
    VXMetaDataSetRawXMP(md, kXmp);
    VXMetaDataSetOrientation(md, 6);
}

} // namespace

// Saves one filled document in each format, reads it back through the normal document reader and
// checks both the named getters and the raw blocks, so a loss in either the writer or the reader
// shows.
TEST(MetaData, SurvivesEveryFlatWriter) {
    struct Case {
        int32_t type;
        const char* ext;
        bool iptc;
    } cases[] = {{kVXImageFormatJPEG, "jpg", true},
                 {kVXImageFormatTIFF, "tif", true},
                 {kVXImageFormatPNG, "png", true}};
    for (const auto& c : cases) {
        VXImageRef image = makeImage(32, 24, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
        fillMetaData(doc.get());
        const std::string path = tempPath(std::string("meta.") + c.ext);
        // The trailing c.ext on the checks names the format in a failure message, as all three
        // cases run through the same lines.
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), c.type, nullptr, doc.get(), nullptr), kVXNoErr) << c.ext;
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        VXMetaDataRef md = VXDocGetMetaData(back.get());
        EXPECT_EQ(VXMetaDataGetOrientation(md), 6) << c.ext;
        EXPECT_EQ(VXMetaDataGetMakeCopy(md), "Scalora Test Camera") << c.ext;
        EXPECT_EQ(VXMetaDataGetModelCopy(md), "Model Nine") << c.ext;
        EXPECT_TRUE(contains(VXMetaDataGetRawXMP(md), "Cat on a mat")) << c.ext;
        EXPECT_TRUE(contains(VXMetaDataGetRawXMP(md), "Stefan")) << c.ext;
        if (c.iptc) {
            // The block is searched as plain bytes, so the check does not depend on where the
            // keyword datasets stand or on what else the writer put beside them.
            const auto& iptc = VXMetaDataGetIPTC(md);
            std::string text(iptc.begin(), iptc.end());
            EXPECT_TRUE(contains(text, "cat") && contains(text, "mat")) << c.ext;
        }
        // JPEG is lossy, so a small mean difference has to be allowed. The tests that save only
        // PNG or TIFF ask for exactly 0.0.
        EXPECT_LE(meanDifference(image, compositeOf(back.get())), 1.5)
            << c.ext << ": pixels survive the metadata pass";
        VXImageRelease(image);
    }
}

// A file's metadata carries the pixel size its header gives even when no
// EXIF block notes one (a PNG or TIFF rarely has one): the catalog shows it
// before any preview is made.
TEST(MetaData, TheFilesOwnPixelSizeIsRead) {
    for (const auto& [type, ext] :
         {std::pair{kVXImageFormatJPEG, "jpg"}, std::pair{kVXImageFormatTIFF, "tif"},
          std::pair{kVXImageFormatPNG, "png"}}) {
        // Width and height differ, and neither is a multiple of 8. Swapped values would show, and
        // so would a size rounded up to whole JPEG blocks, which would give 40 by 24 instead of 37
        // by 21.
        VXImageRef image = makeImage(37, 21, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
        const std::string path = tempPath(std::string("size.") + ext);
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr) << ext;
        VXMetaDataRef md = nullptr;
        // Reads only the metadata, without making a document. The caller owns the block it gets
        // and has to release it, as is done below.
        ASSERT_EQ(VXMetaDataCreateFromFile(path, &md), kVXNoErr) << ext;
        int32_t w = 0, h = 0;
        VXMetaDataGetDimensions(md, &w, &h);
        EXPECT_EQ(w, 37) << ext;
        EXPECT_EQ(h, 21) << ext;
        VXMetaDataRelease(md);
        VXImageRelease(image);
    }
}

// The EXIF block and the named value disagree on purpose of the check: the block still says 6
// while the named orientation says 1, and the file has to come back with 1.
TEST(MetaData, NamedValuesWinOverTheBlocks) {
    VXImageRef image = makeImage(32, 24, 8, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    fillMetaData(doc.get());
    // Has to follow fillMetaData, which sets the named orientation to 6 and would overwrite this.
    VXMetaDataSetOrientation(VXDocGetMetaData(doc.get()), 1); // the pixels were turned upright
    const std::string path = tempPath("upright.jpg");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr), kVXNoErr);
    VXMetaDataRef md = nullptr;
    ASSERT_EQ(VXMetaDataCreateFromFile(path, &md), kVXNoErr);
    EXPECT_EQ(VXMetaDataGetOrientation(md), 1);
    double rx = 0, ry = 0;
    VXMetaDataGetResolution(md, &rx, &ry);
    // The 240 is not set in this test. It is the density of the document that makeDoc builds, so a
    // change to that helper has to be followed here.
    EXPECT_NEAR(rx, 240.0, 0.01) << "the document's density is written";
    VXMetaDataRelease(md);
    VXImageRelease(image);
}

// The colour space noted on the block (the pixels' profile once converted)
// becomes EXIF's own: sRGB is 1, any other profile "Uncalibrated", whatever
// the camera's block said before.
TEST(MetaData, TheNotedColourSpaceIsWrittenAsExifsOwn) {
    // The values are compared as the text Exiv2 prints for the tag. 65535 is 0xFFFF, the EXIF
    // number for "Uncalibrated".
    const struct {
        uint32_t space;
        const char* exif;
    } cases[] = {{kVXColorProfileSRGB, "1"}, {kVXColorProfileAdobeRGB, "65535"}};
    for (const auto& c : cases) {
        VXImageRef image = makeImage(32, 24, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
        fillMetaData(doc.get());
        // Only the note on the metadata changes; the document itself keeps its sRGB profile in
        // both rounds. The second case therefore shows that the tag follows the note and not the
        // document's profile.
        VXMetaDataSetColorSpace(VXDocGetMetaData(doc.get()), c.space);
        const std::string path = tempPath("space.jpg");
        ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        // Opened with Exiv2 directly, so the tag is checked as it stands in the file and not as
        // our own reader would present it.
        auto file = Exiv2::ImageFactory::open(path);
        file->readMetadata();
        const auto it = file->exifData().findKey(Exiv2::ExifKey("Exif.Photo.ColorSpace"));
        // Checked with ASSERT because the next line dereferences the iterator, which is not
        // allowed at end().
        ASSERT_NE(it, file->exifData().end()) << c.exif;
        EXPECT_EQ(it->toString(), c.exif);
        VXImageRelease(image);
    }
}

// Runs as one sequence on one sidecar: missing, written, read, merged, removed. The block in read
// is used by the merge and again by the removal, so it is released only at the very end.
TEST(MetaData, SidecarsAndMerging) {
    const std::string image = tempPath("sidecar.cr2");
    VXMetaDataRef md = nullptr;
    // No sidecar has been written yet, and a missing one is an error of its own rather than an
    // empty block. The .cr2 file is never created either; the calls work from its name.
    EXPECT_EQ(VXMetaDataReadXMPSidecarForImage(image, &md), kVXErrFileOpen);
    ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
    VXMetaDataSetRawXMP(md, kXmp);
    VXMetaDataSetOrientation(md, 8);
    ASSERT_EQ(VXMetaDataWriteXMPSidecar2(md, image), kVXNoErr);
    // The sidecar's name is the image's with the extension replaced, not appended: sidecar.cr2
    // gives sidecar.xmp.
    EXPECT_TRUE(std::filesystem::exists(tempPath("sidecar.xmp")));
    VXMetaDataRelease(md);

    VXMetaDataRef read = nullptr;
    ASSERT_EQ(VXMetaDataReadXMPSidecarForImage(image, &read), kVXNoErr);
    // kXmp holds no orientation and a sidecar is nothing but XMP, so the 8 can only have come
    // through the file because the writer put the named value into the packet.
    EXPECT_EQ(VXMetaDataGetOrientation(read), 8);
    EXPECT_TRUE(contains(VXMetaDataGetRawXMP(read), "Cat on a mat"));

    // A newer packet wins for the properties it holds, the rest stays.
    std::string newer = kXmp;
    // 12 is the length of "Cat on a mat". The replacement text happens to be as long, but replace
    // does not need that.
    newer.replace(newer.find("Cat on a mat"), 12, "Dog on a log");
    // Cuts the whole creator element; 13 is the length of its closing tag. The finds are all
    // evaluated before replace changes the text, so the positions fit together. The creator can
    // now reach the merged packet only from the older block.
    newer.replace(newer.find("<dc:creator>"), newer.find("</dc:creator>") + 13 - newer.find("<dc:creator>"),
                  "");
    std::string merged;
    // The first packet takes precedence over the block's own XMP. The result goes to a separate
    // string, where the replaced title must be gone and not kept beside the new one.
    ASSERT_EQ(VXMetaDataMergeXMP(newer, read, &merged), kVXNoErr);
    EXPECT_TRUE(contains(merged, "Dog on a log"));
    EXPECT_FALSE(contains(merged, "Cat on a mat"));
    EXPECT_TRUE(contains(merged, "Stefan"));

    VXMetaDataRef target = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&target), kVXNoErr);
    VXMetaDataSetExif(target, exifBlock("Old Make", "Old Model"));
    VXMetaDataRef source = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&source), kVXNoErr);
    VXMetaDataSetExif(source, exifBlock("New Make", "New Model"));
    VXMetaDataSetRawXMP(source, kXmp);
    // Merges the second block into the first. The target has an EXIF block of its own and no XMP,
    // so this covers both replacing a block and gaining one.
    ASSERT_EQ(VXMetaDataMerge(target, source), kVXNoErr);
    EXPECT_TRUE(contains(VXMetaDataGetRawXMP(target), "Cat on a mat"));
    // Bound once, so that begin and end below come from the same vector.
    const auto& exif = VXMetaDataGetExif(target);
    EXPECT_TRUE(contains(std::string(exif.begin(), exif.end()), "New Make"));
    // The source keeps its valid EXIF and only its XMP is broken. The title looked for afterwards
    // is the one the successful merge brought in.
    VXMetaDataSetRawXMP(source, "<not xmp");
    EXPECT_EQ(VXMetaDataMerge(target, source), kVXErrMetadata);
    EXPECT_TRUE(contains(VXMetaDataGetRawXMP(target), "Cat on a mat")) << "a failed merge changes nothing";
    VXMetaDataRelease(source);
    VXMetaDataRelease(target);

    // The first call removes the sidecar and gives 0. The second finds nothing left to remove and
    // gives 2, so a caller can tell the two apart. It has to come after every read of the sidecar.
    EXPECT_EQ(VXMetaDataRemoveXMPSidecarForImage(read, image, 0), 0);
    EXPECT_EQ(VXMetaDataRemoveXMPSidecarForImage(read, image, 0), 2);
    VXMetaDataRelease(read);
}

// The keywords come from the XMP subject bag, else from the IPTC keywords; a
// sidecar read from disk carries them too; unreadable blocks say so.
TEST(MetaData, Keywords) {
    // The bag holds a plain word, one with blanks around it, one that is only blanks and one with
    // a UTF-8 letter. The expected list is Cat, Mat and the last word with its bytes unchanged:
    // blanks are trimmed and an empty item is dropped.
    const std::string subject =
        "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
        "<dc:subject><rdf:Bag><rdf:li>Cat</rdf:li><rdf:li> Mat </rdf:li><rdf:li> </rdf:li>"
        "<rdf:li>Caf\xC3\xA9</rdf:li></rdf:Bag></dc:subject>"
        "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    struct Case {
        const char* name;
        std::string xmp;
        std::vector<uint8_t> iptc;
        VXResult result;
        std::vector<std::string> keywords;
    };
    // The sources are not mixed: when the XMP has a subject, the IPTC keyword Dog does not appear
    // at all. A packet without a subject lets the IPTC list through, but a packet that does not
    // parse gives an error and no keywords, even though IPTC has one.
    const std::vector<Case> cases = {
        {"nothing", "", {}, kVXNoErr, {}},
        {"xmp subject", subject, {}, kVXNoErr, {"Cat", "Mat", "Caf\xC3\xA9"}},
        {"xmp wins over iptc", subject, iptcBlock({"Dog"}), kVXNoErr, {"Cat", "Mat", "Caf\xC3\xA9"}},
        {"iptc when the xmp has none", kXmp, iptcBlock({"Dog", "Log"}), kVXNoErr, {"Dog", "Log"}},
        {"broken xmp", "<not xmp", iptcBlock({"Dog"}), kVXErrMetadata, {}},
    };
    for (const Case& c : cases) {
        VXMetaDataRef md = nullptr;
        ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
        // An empty field in the table means the setter is not called, so the block stays as
        // VXMetaDataCreate made it.
        if (!c.xmp.empty()) VXMetaDataSetRawXMP(md, c.xmp);
        if (!c.iptc.empty()) VXMetaDataSetIPTC(md, c.iptc);
        // Starts with an old value so that appending to the caller's list, or leaving it alone on
        // an error, shows up as a wrong result.
        std::vector<std::string> keywords = {"stale"};
        EXPECT_EQ(VXMetaDataGetKeywordsCopy(md, &keywords), c.result) << c.name;
        EXPECT_EQ(keywords, c.keywords) << c.name;
        VXMetaDataRelease(md);
    }
    std::vector<std::string> keywords;
    // A null block gives an error code; it is not treated as a photo without keywords.
    EXPECT_EQ(VXMetaDataGetKeywordsCopy(nullptr, &keywords), kVXErrNullObject);

    const std::string image = tempPath("keywords.nef");
    VXMetaDataRef md = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
    VXMetaDataSetRawXMP(md, subject);
    ASSERT_EQ(VXMetaDataWriteXMPSidecar2(md, image), kVXNoErr);
    VXMetaDataRelease(md);
    VXMetaDataRef read = nullptr;
    ASSERT_EQ(VXMetaDataReadXMPSidecarForImage(image, &read), kVXNoErr);
    ASSERT_EQ(VXMetaDataGetKeywordsCopy(read, &keywords), kVXNoErr);
    EXPECT_EQ(keywords, (std::vector<std::string>{"Cat", "Mat", "Caf\xC3\xA9"})) << "the sidecar's keywords";
    VXMetaDataRelease(read);
}

namespace {

// A TIFF-structured EXIF block with DateTime in IFD0 and DateTimeOriginal
// in the EXIF sub-IFD (each 19 characters and a NUL).
std::vector<uint8_t> exifDates(const std::string& changed, const std::string& captured) {
    // The offsets follow from the sizes. The first directory is at 8 with two entries, the
    // sub-directory at 8 + 2 + 24 + 4 = 38 with one entry, and the texts at 38 + 2 + 12 + 4 = 56.
    // The change date is at 56, the capture date at 76, and the block ends at 96.
    std::vector<uint8_t> v = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le16 = [&](uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
    auto le32 = [&](uint32_t x) { le16(x & 0xFFFF), le16(x >> 16); };
    const uint32_t ifd0 = 8, sub = ifd0 + 2 + 2 * 12 + 4, data = sub + 2 + 12 + 4;
    le16(2);
    le16(0x0132), le16(2), le32(20), le32(data);
    // Tag 0x8769 is the pointer to the EXIF sub-directory: a single LONG whose value is an offset
    // from the start of the block.
    le16(0x8769), le16(4), le32(1), le32(sub);
    le32(0);
    le16(1);
    le16(0x9003), le16(2), le32(20), le32(data + 20);
    le32(0);
    // The change date goes first, as the entries above point to it at data and to the capture at
    // data + 20. The arguments have the same order, which is the reverse of
    // VXMetaDataGetDatesCopy, where the capture comes first.
    for (const std::string& t : {changed, captured}) {
        std::string padded = t;
        // Pads or cuts each text to 19 characters, so the fixed count of 20 and the second offset
        // hold for any input. "yesterday" becomes its 9 letters and 10 blanks.
        padded.resize(19, ' ');
        v.insert(v.end(), padded.begin(), padded.end());
        v.push_back(0);
    }
    return v;
}

// The attributes land inside one self-closed description. Only the xmp, exif and photoshop
// prefixes are declared, so an attribute with another prefix has to bring its own xmlns
// declaration or the packet will not parse.
std::string xmpWith(const std::string& attributes) {
    return "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
           "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
           "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
           "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
           "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" "
           "xmlns:photoshop=\"http://ns.adobe.com/photoshop/1.0/\" " +
           attributes + "/></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
}

} // namespace

// Capture and change dates from EXIF and XMP as ISO text; what is no date is
// unknown.
TEST(MetaData, Dates) {
    // The expected values are capture first, then change, while the exifDates calls in the rows
    // give the change first.
    struct Case {
        const char* name;
        std::vector<uint8_t> exif;
        std::string xmp;
        std::string captured, changed;
    };
    // What the source leaves out is filled in: "2023-07-08T09:10Z" gains ":00" seconds, and
    // "2022-02-03" gains "T00:00:00". A time zone is kept as it was written and none is invented
    // when it is missing. For the change date, xmp:ModifyDate goes before EXIF's DateTime.
    const std::vector<Case> cases = {
        {"nothing", {}, "", "", ""},
        {"exif", exifDates("2024:06:02 10:11:12", "2024:05:01 09:30:00"), "", "2024-05-01T09:30:00",
         "2024-06-02T10:11:12"},
        {"xmp change wins over exif", exifDates("2024:06:02 10:11:12", "2024:05:01 09:30:00"),
         xmpWith("xmp:ModifyDate=\"2025-01-02T03:04:05+02:00\""), "2024-05-01T09:30:00",
         "2025-01-02T03:04:05+02:00"},
        {"xmp capture without seconds",
         {},
         xmpWith("exif:DateTimeOriginal=\"2023-07-08T09:10Z\""),
         "2023-07-08T09:10:00Z",
         ""},
        {"photoshop date only",
         {},
         xmpWith("photoshop:DateCreated=\"2022-02-03\""),
         "2022-02-03T00:00:00",
         ""},
        {"zero and free text", exifDates("0000:00:00 00:00:00", "yesterday"), "", "", ""},
        // Applications write XMP dates in EXIF's colon form too.
        {"xmp capture in the colon form",
         {},
         xmpWith("exif:DateTimeOriginal=\"2025:06:07 08:09:10\""),
         "2025-06-07T08:09:10",
         ""},
        {"colon-form xmp beside the exif", exifDates("2025:06:08 00:00:00", "2025:06:07 08:09:10"),
         xmpWith("exif:DateTimeOriginal=\"2025:06:07 08:09:10\" xmp:ModifyDate=\"2025:06:09 10:11:12\""),
         "2025-06-07T08:09:10", "2025-06-09T10:11:12"},
        // A capture that is no date gives way to the next source in order.
        {"exif no date, xmp's", exifDates("2025:06:08 00:00:00", "0000:00:00 00:00:00"),
         xmpWith("photoshop:DateCreated=\"2025-05-04T03:02:01+01:00\""), "2025-05-04T03:02:01+01:00",
         "2025-06-08T00:00:00"},
        {"xmp creation date last",
         {},
         xmpWith("xmp:CreateDate=\"2021:01:02 03:04:05\" photoshop:DateCreated=\"someday\""),
         "2021-01-02T03:04:05",
         ""},
    };
    for (const Case& c : cases) {
        VXMetaDataRef md = nullptr;
        ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
        if (!c.exif.empty()) VXMetaDataSetExif(md, c.exif);
        if (!c.xmp.empty()) VXMetaDataSetRawXMP(md, c.xmp);
        // The old text has to be overwritten even when there is no date. Finding none is a success
        // with two empty strings, as the first row shows.
        std::string captured = "stale", changed = "stale";
        EXPECT_EQ(VXMetaDataGetDatesCopy(md, &captured, &changed), kVXNoErr) << c.name;
        EXPECT_EQ(captured, c.captured) << c.name;
        EXPECT_EQ(changed, c.changed) << c.name;
        VXMetaDataRelease(md);
    }
    VXMetaDataRef broken = nullptr;
    ASSERT_EQ(VXMetaDataCreate(&broken), kVXNoErr);
    // The block has no other source of dates, so the error comes with both outputs emptied.
    VXMetaDataSetRawXMP(broken, "<not xmp");
    std::string captured = "stale", changed = "stale";
    EXPECT_EQ(VXMetaDataGetDatesCopy(broken, &captured, &changed), kVXErrMetadata);
    EXPECT_TRUE(captured.empty() && changed.empty());
    // A packet that does not parse is reported, and the EXIF beside it
    // still gives its dates.
    VXMetaDataSetExif(broken, exifDates("2024:06:02 10:11:12", "2024:05:01 09:30:00"));
    // The error code and usable dates come together here. A caller that drops the outputs on
    // kVXErrMetadata would lose the EXIF dates.
    EXPECT_EQ(VXMetaDataGetDatesCopy(broken, &captured, &changed), kVXErrMetadata);
    EXPECT_EQ(captured, "2024-05-01T09:30:00");
    EXPECT_EQ(changed, "2024-06-02T10:11:12");
    VXMetaDataRelease(broken);
    // IPTC-IIM's date and time of creation (datasets 2:55 and 2:60) when
    // nothing else gives one; EXIF's capture before it.
    auto dataset = [](std::vector<uint8_t>* v, uint8_t number, const std::string& value) {
        // The same layout as in iptcBlock: marker, record 2, dataset number, length with the high
        // byte first, then the value.
        v->insert(v->end(), {0x1C, 2, number, uint8_t(value.size() >> 8), uint8_t(value.size())});
        v->insert(v->end(), value.begin(), value.end());
    };
    // IPTC writes both parts without separators: "20200304" and "102030+0200" join to
    // "2020-03-04T10:20:30+02:00", with a colon put into the zone. Without a time, midnight is
    // given and no zone.
    const struct {
        const char* name;
        std::string date, time;
        bool withExif;
        std::string captured;
    } iptcRows[] = {
        {"iptc date and time", "20200304", "102030+0200", false, "2020-03-04T10:20:30+02:00"},
        {"iptc date alone", "20200304", "", false, "2020-03-04T00:00:00"},
        {"exif before iptc", "20200304", "102030+0200", true, "2024-05-01T09:30:00"},
    };
    for (const auto& r : iptcRows) {
        VXMetaDataRef md = nullptr;
        ASSERT_EQ(VXMetaDataCreate(&md), kVXNoErr);
        std::vector<uint8_t> block = {0x1C, 2, 0, 0, 2, 0, 4};
        dataset(&block, 55, r.date);
        // An empty time leaves the dataset out altogether, which is not the same as writing one of
        // zero length.
        if (!r.time.empty()) dataset(&block, 60, r.time);
        VXMetaDataSetIPTC(md, block);
        if (r.withExif) VXMetaDataSetExif(md, exifDates("2024:06:02 10:11:12", "2024:05:01 09:30:00"));
        EXPECT_EQ(VXMetaDataGetDatesCopy(md, &captured, &changed), kVXNoErr) << r.name;
        EXPECT_EQ(captured, r.captured) << r.name;
        VXMetaDataRelease(md);
    }
}

namespace {

// A camera's EXIF block: make, model, exposure, a maker note, GPS, a user
// comment and the capture date.
std::vector<uint8_t> cameraExif() {
    // Built through Exiv2 and not by hand, as the GPS and photo tags need directories of their own
    // and the encoder lays out their offsets.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Nikon";
    exif["Exif.Image.Model"] = "D850";
    exif["Exif.Image.Orientation"] = uint16_t(1);
    exif["Exif.Photo.DateTimeOriginal"] = "2026:05:01 09:00:00";
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    exif["Exif.Photo.LensModel"] = "50mm f/1.8";
    // "charset=Ascii" is Exiv2's text form for choosing the comment's encoding. It becomes the
    // tag's character code and is not part of the comment.
    exif["Exif.Photo.UserComment"] = "charset=Ascii a comment";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // Degrees, minutes and seconds as three rationals, so this is 48 degrees 51 minutes.
    exif["Exif.GPSInfo.GPSLatitude"] = "48/1 51/1 0/1";
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    return std::vector<uint8_t>(blob.begin(), blob.end());
}

// Gives the names of the tags only. A set folds repeated keys into one, and an empty block gives
// an empty set without being passed to the decoder.
std::set<std::string> keysOf(const std::vector<uint8_t>& block) {
    Exiv2::ExifData exif;
    if (!block.empty()) Exiv2::ExifParser::decode(exif, block.data(), uint32_t(block.size()));
    std::set<std::string> keys;
    for (const auto& datum : exif)
        keys.insert(datum.key());
    return keys;
}

} // namespace

// An export that drops the place keeps the camera's facts, and the other way
// round: the filter takes out only what it was told to.
TEST(MetaData, AnExifFilterDropsOnlyWhatItIsTold) {
    const std::vector<uint8_t> block = cameraExif();
    // The three flags are gps, userComments and camera, in that order, and true means keep.
    // {false, true, true} thus drops only the place. The camera group covers the exposure and the
    // lens as well as make and model.
    const struct {
        VXExifFilter keep;
        std::vector<std::string> kept, dropped;
    } cases[] = {
        {{false, true, true},
         {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.FNumber", "Exif.Photo.UserComment"},
         {"Exif.GPSInfo.GPSLatitude", "Exif.GPSInfo.GPSLatitudeRef"}},
        {{true, false, true}, {"Exif.GPSInfo.GPSLatitude", "Exif.Image.Make"}, {"Exif.Photo.UserComment"}},
        {{true, true, false},
         {"Exif.GPSInfo.GPSLatitude", "Exif.Photo.UserComment"},
         {"Exif.Image.Make", "Exif.Image.Model", "Exif.Photo.FNumber", "Exif.Photo.LensModel"}},
        {{false, false, false},
         {},
         {"Exif.Image.Make", "Exif.GPSInfo.GPSLatitude", "Exif.Photo.UserComment"}},
    };
    for (const auto& c : cases) {
        // Shows the flags as digits in a failure message, such as 011 for the case that drops GPS.
        SCOPED_TRACE(std::to_string(c.keep.gps) + std::to_string(c.keep.userComments) +
                     std::to_string(c.keep.camera));
        std::vector<uint8_t> out;
        ASSERT_EQ(VXMetaDataFilterExif(block, c.keep, &out), kVXNoErr);
        const std::set<std::string> keys = keysOf(out);
        // The date and the orientation always stay.
        EXPECT_TRUE(keys.count("Exif.Photo.DateTimeOriginal"));
        // Checked in every round, the one with all three flags off included, so neither tag may be
        // counted as a camera fact.
        EXPECT_TRUE(keys.count("Exif.Image.Orientation"));
        for (const std::string& k : c.kept)
            EXPECT_TRUE(keys.count(k)) << k;
        for (const std::string& k : c.dropped)
            EXPECT_FALSE(keys.count(k)) << k;
    }
    // Everything kept: the block as it was; a block that is no EXIF: a code
    // and nothing passed on.
    std::vector<uint8_t> out;
    // A default filter keeps everything. The comparison is byte for byte, so a block that was
    // decoded and encoded again would pass only if it came out identical.
    ASSERT_EQ(VXMetaDataFilterExif(block, VXExifFilter{}, &out), kVXNoErr);
    EXPECT_EQ(out, block);
    // The header is a proper little-endian one, but the offset of the first directory reads
    // 0x7FFFFFFF, far beyond the block's 11 bytes.
    const std::vector<uint8_t> junk = {'I', 'I', 42, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3};
    // Either answer will do: the error code, or success with nothing readable in the output. At
    // this point out still holds the full block from the call before, so a success that left it
    // untouched would fail.
    const VXResult err = VXMetaDataFilterExif(junk, VXExifFilter{false, true, true}, &out);
    EXPECT_TRUE(err == kVXErrMetadata || keysOf(out).empty());
}

// What a camera notes of its lens reaches the metadata read with the photo:
// the lens maker, focal length, f-number and 35 mm focal length (the
// develop stage's lens correction needs them).
TEST(MetaData, TheLensNumbersAreRead) {
    VXImageRef image = makeImage(32, 24, 8, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 650D";
    exif["Exif.Photo.LensMake"] = "Canon";
    exif["Exif.Photo.LensModel"] = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    // 45/2 is 22.5 mm and 56/10 is f/5.6; neither is a whole number, so a reader that dropped the
    // fraction would be noticed.
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(45, 2);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(56, 10);
    exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(36);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    VXMetaDataSetExif(VXDocGetMetaData(doc.get()), std::vector<uint8_t>(blob.begin(), blob.end()));
    const std::string path = tempPath("lens.jpg");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr), kVXNoErr);
    DocPtr back = readDoc(path);
    ASSERT_TRUE(back);
    VXMetaDataRef md = VXDocGetMetaData(back.get());
    EXPECT_EQ(VXMetaDataGetLensMakeCopy(md), "Canon");
    EXPECT_EQ(VXMetaDataGetLensModelCopy(md), "Canon EF-S 10-22mm f/3.5-4.5 USM");
    uint32_t numerator = 0, denominator = 0;
    ASSERT_TRUE(VXMetaDataGetFocalLength(md, &numerator, &denominator));
    // Compares the quotient and not the two terms, so an equal fraction such as 225/10 would also
    // pass.
    EXPECT_DOUBLE_EQ(double(numerator) / denominator, 22.5);
    float value = 0;
    ASSERT_TRUE(VXMetaDataGetAperture(md, &value));
    EXPECT_FLOAT_EQ(value, 5.6f);
    ASSERT_TRUE(VXMetaDataGetFocalLength35mm(md, &value));
    EXPECT_FLOAT_EQ(value, 36.0f);
    VXImageRelease(image);
}

namespace {

// JPEGs saved with their metadata on several threads at once (a batch
// exported side by side): each file's bytes are those a save on one thread
// makes, its own XMP (a namespace new to the toolkit) and EXIF read back.
TEST(MetaData, JpegsSavedOnSeveralThreadsAtOnceAreThoseOfOneThread) {
    constexpr int kThreads = 8;
    constexpr int kEach = 12;
    // Builds the same document each time it is given the same t and i. Both passes below rely on
    // that: the bytes can only agree if the inputs do.
    auto docOf = [](int t, int i) {
        VXImageRef image = makeImage(64, 48, 8, kVXColorSpaceRGB, 0);
        DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
        // Released as soon as the document is made; the document is still saved after this, so it
        // does not depend on the caller's reference.
        VXImageRelease(image);
        fillMetaData(doc.get());
        std::string xmp = kXmp;
        const std::string at = "xmp:Rating=\"4\"";
        const std::string prefix = "batch" + std::to_string(t) + "x" + std::to_string(i);
        // Uses the rating attribute as the place to insert at and keeps it. For t = 3 and i = 7 it
        // is followed by a declaration of the prefix batch3x7 and the attribute batch3x7:Note with
        // the value "note batch3x7".
        xmp.replace(xmp.find(at), at.size(),
                    at + " xmlns:" + prefix + "=\"http://example.com/batch/" + prefix + "/\" " + prefix +
                        ":Note=\"note " + prefix + "\"");
        // Has to come after fillMetaData, whose plain packet it replaces.
        VXMetaDataSetRawXMP(VXDocGetMetaData(doc.get()), xmp);
        return doc;
    };
    // A file that cannot be opened reads as an empty string. Two missing files would therefore
    // compare equal, which is why each save is checked before any bytes are compared.
    auto bytesOf = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    auto nameOf = [](const char* kind, int t, int i) {
        return tempPath(std::string(kind) + std::to_string(t) + "-" + std::to_string(i) + ".jpg");
    };
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            DocPtr doc = docOf(t, i);
            ASSERT_EQ(VXImageFormatSaveDoc(nameOf("alone", t, i).c_str(), kVXImageFormatJPEG, nullptr,
                                           doc.get(), nullptr),
                      kVXNoErr);
        }
    // The threads only count their failures, and the main thread asserts on the sum. An ASSERT
    // inside a thread's function would leave just that function and the test would go on.
    std::atomic<int> failed{0};
    std::vector<std::thread> threads;
    // The number t is captured by value because the loop changes it while earlier threads are
    // still running. The rest is captured by reference and has to stay alive until the joins
    // below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                DocPtr doc = docOf(t, i);
                if (VXImageFormatSaveDoc(nameOf("beside", t, i).c_str(), kVXImageFormatJPEG, nullptr,
                                         doc.get(), nullptr) != kVXNoErr)
                    ++failed;
            }
        });
    // Nothing may read the count or the files before all threads are joined. A std::thread
    // destroyed while still joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    ASSERT_EQ(failed.load(), 0);
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            const std::string beside = nameOf("beside", t, i);
            EXPECT_EQ(bytesOf(beside), bytesOf(nameOf("alone", t, i))) << beside;
            DocPtr back = readDoc(beside);
            ASSERT_TRUE(back) << beside;
            VXMetaDataRef md = VXDocGetMetaData(back.get());
            const std::string prefix = "batch" + std::to_string(t) + "x" + std::to_string(i);
            EXPECT_TRUE(contains(VXMetaDataGetRawXMP(md), "note " + prefix)) << beside;
            EXPECT_TRUE(contains(VXMetaDataGetRawXMP(md), "Cat on a mat")) << beside;
            EXPECT_EQ(VXMetaDataGetOrientation(md), 6) << beside;
        }
}

// Photos' XMP is parsed and written on several threads at once (an import's
// metadata helpers): each packet comes out whole and its own, namespaces
// new to the toolkit included.
TEST(MetaData, SidecarBytesAreMadeWholeOnSeveralThreadsAtOnce) {
    // 8 threads with 150 packets each make 1200 packets, every one with a namespace and a value of
    // its own, so text from another thread's packet cannot pass for the right one.
    constexpr int kThreads = 8;
    constexpr int kEach = 150;
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    // wrong is shared by reference and therefore atomic, while t is copied so that each thread
    // keeps its own number.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < kEach; ++i) {
                const std::string ns =
                    "http://example.com/ns" + std::to_string(t) + "-" + std::to_string(i) + "/";
                const std::string value = "value " + std::to_string(t) + "/" + std::to_string(i);
                std::string xmp = kXmp;
                const std::string at = "xmp:Rating=\"4\"";
                const std::string prefix = "own" + std::to_string(t) + "x" + std::to_string(i);
                xmp.replace(xmp.find(at), at.size(),
                            at + " xmlns:" + prefix + "=\"" + ns + "\" " + prefix + ":Note=\"" + value +
                                "\"");
                VXMetaDataRef md = nullptr;
                if (VXMetaDataCreate(&md) != kVXNoErr) {
                    ++wrong;
                    // No block was made in this round, so there is nothing to release.
                    continue;
                }
                VXMetaDataSetRawXMP(md, xmp);
                VXMetaDataSetOrientation(md, 6);
                std::string packet;
                // The packet is made in memory, with no file involved. It has to hold the thread's
                // own value and namespace and also the common title, so a packet that is cut off
                // or mixed up counts as wrong.
                if (VXMetaDataXMPSidecarPacket(md, &packet) != kVXNoErr || !contains(packet, value) ||
                    !contains(packet, ns) || !contains(packet, "Cat on a mat"))
                    ++wrong;
                VXMetaDataRelease(md);
            }
        });
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace

namespace {

// A PNG's chunks by type, in order (IDAT's data left out, its count kept).
std::vector<std::pair<std::string, std::string>> pngChunks(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function instead of a string.
    const std::string d((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::pair<std::string, std::string>> chunks;
    // Starts behind the 8-byte signature. A chunk is a 4-byte length, a 4-byte type, the data and
    // a 4-byte checksum, hence the 12 bytes that have to be left for another round.
    for (size_t at = 8; at + 12 <= d.size();) {
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(d[at + i])); };
        // PNG lengths are high byte first and count the data only. The header chunk has 13 bytes
        // of data, so the next chunk starts at 8 + 12 + 13 = 33.
        const size_t length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const std::string type = d.substr(at + 4, 4);
        // Each IDAT stays in the list as an entry with empty data. If a length runs past the end
        // of the file, substr cuts it short and the loop ends. The checksum is not looked at.
        chunks.emplace_back(type, type == "IDAT" ? std::string() : d.substr(at + 8, length));
        at += 12 + length;
    }
    return chunks;
}

} // namespace

// A PNG carries its metadata in the chunks Exiv2 would have put into the
// finished file, written by the encoder after the header: the whole write's
// file and the one written band by band hold the same EXIF, IPTC and XMP
// chunks, byte for byte, as the file Exiv2 rewrites (which it builds again
// whole in memory, over a gigabyte for a big enlargement), and the same
// pixels.
TEST(MetaData, APngsChunksAreTheOnesExiv2Writes) {
    VXImageRef image = makeImage(64, 40, 16, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXDocSetOptions(doc.get(), 0);
    fillMetaData(doc.get());
    const std::string whole = tempPath("chunks-whole.png"), banded = tempPath("chunks-banded.png"),
                      rewritten = tempPath("chunks-exiv2.png");
    ASSERT_EQ(VXImageFormatSaveDoc(whole.c_str(), kVXImageFormatPNG, nullptr, doc.get(), nullptr), kVXNoErr);
    {
        // A setting for the whole process. At 1 even this small picture goes through the banded
        // path, and it is put back to 0 straight after the writer is created, so later saves are
        // not affected.
        VXImageFormatSetRowsInBandsFrom(1);
        VXImageFormatRowWriterOwner writer;
        // The size, channels, colour space and depth given here have to describe the image that is
        // passed to the writer below. The metadata comes from the document.
        ASSERT_EQ(VXImageFormatRowWriterCreate2(banded.c_str(), kVXImageFormatPNG, nullptr, doc.get(), 64, 40,
                                                3, kVXColorSpaceRGB, 16, 0, writer.out()),
                  kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(0);
        ASSERT_EQ(VXImageFormatRowWriterWrite(writer.get(), image), kVXNoErr);
        ASSERT_EQ(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr);
    }
    {
        // The same pixels without metadata, then Exiv2's rewrite of the file.
        DocPtr bare = makeDoc(image, kVXColorProfileSRGB);
        // The same options as for the document with metadata, so the two files differ in their
        // metadata and not in how they are saved.
        VXDocSetOptions(bare.get(), 0);
        ASSERT_EQ(VXImageFormatSaveDoc(rewritten.c_str(), kVXImageFormatPNG, nullptr, bare.get(), nullptr),
                  kVXNoErr);
        // Takes the block prepared from the filled document, not from the bare one, so Exiv2
        // writes the very metadata the other two files were given. The owner releases it at the
        // end of the scope.
        VXMetaDataOwner md(vxformats::metaDataForWriting(doc.get()));
        ASSERT_EQ(vxformats::writeMetaData(rewritten, md.get(), 64, 40), kVXNoErr);
    }
    // A multiset ignores where the chunks stand in the file but still counts them, so a chunk
    // written twice makes the comparison fail.
    const auto metadataOf = [](const std::string& path) {
        std::multiset<std::pair<std::string, std::string>> found;
        for (const auto& chunk : pngChunks(path))
            if (chunk.first == "zTXt" || chunk.first == "iTXt" || chunk.first == "tEXt" ||
                chunk.first == "eXIf")
                found.insert(chunk);
        return found;
    };
    const auto expected = metadataOf(rewritten);
    // Guards the comparison below: two files without any metadata chunks would also be equal.
    ASSERT_GE(expected.size(), 3u) << "Exiv2 wrote no EXIF, IPTC and XMP chunks";
    for (const std::string& path : {whole, banded}) {
        SCOPED_TRACE(path);
        // Compared inside EXPECT_TRUE, which keeps the binary chunk data out of a failure message.
        EXPECT_TRUE(metadataOf(path) == expected);
        const auto chunks = pngChunks(path);
        ASSERT_FALSE(chunks.empty());
        // PNG requires the header chunk to be first, so the metadata chunks may not be put in
        // front of it.
        EXPECT_EQ(chunks.front().first, "IHDR");
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(meanDifference(image, compositeOf(back.get())), 0.0);
        VXMetaDataRef md = VXDocGetMetaData(back.get());
        EXPECT_EQ(VXMetaDataGetModelCopy(md), "Model Nine");
        EXPECT_TRUE(contains(VXMetaDataGetRawXMP(md), "Cat on a mat"));
        // The thumbnail's decode, which streams a PNG's rows from the file,
        // takes the orientation from the chunks it kept.
        VXImageRef reduced = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        // The reduced image and the profile both belong to the caller and are released below.
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 16, kVXThumbDecodeAccurate, 1, &reduced,
                                                  &profile, &info),
                  kVXNoErr);
        VXImageRelease(reduced);
        VXColorProfileRelease(profile);
        EXPECT_EQ(info.orientation, 6);
        // This is the width as stored in the file. Orientation 6 stands for a quarter turn, and a
        // width taken after turning would be 40.
        EXPECT_EQ(info.fullWidth, 64);
    }
    VXImageRelease(image);
}

namespace {

// A camera's metadata at its richest: EXIF with the exposure, the lens,
// dates, a user comment, GPS and an interoperability directory; IPTC
// keywords and a caption; XMP with a rating, a label and keywords, much of
// it beyond ASCII.
void fillRichMetaData(VXDocRef doc) {
    // The three blocks are encoded by Exiv2 and then handed to the document as raw bytes, the way
    // a reader would find them in a file.
    Exiv2::ExifData exif;
    exif["Exif.Image.Make"] = "Scalora Optics";
    exif["Exif.Image.Model"] = "Model Ten";
    exif["Exif.Image.DateTime"] = "2024:05:01 10:11:12";
    exif["Exif.Image.Artist"] = "Zoë Åberg";
    exif["Exif.Image.Copyright"] = "© 2024 Zoë";
    exif["Exif.Image.ImageDescription"] = "Harbour at dawn";
    exif["Exif.Image.Software"] = "Camera Firmware 1.2";
    exif["Exif.Image.Orientation"] = uint16_t(6);
    exif["Exif.Image.Rating"] = uint16_t(4);
    exif["Exif.Photo.ExposureTime"] = Exiv2::URational(1, 200);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(28, 10);
    // The exposure bias can be negative, so it is a signed rational and not a URational like its
    // neighbours.
    exif["Exif.Photo.ExposureBiasValue"] = Exiv2::Rational(-2, 3);
    exif["Exif.Photo.ISOSpeedRatings"] = uint16_t(400);
    // The version is four raw bytes given as decimal numbers: 48 50 51 50 are the characters
    // "0232".
    exif["Exif.Photo.ExifVersion"] = "48 50 51 50";
    exif["Exif.Photo.DateTimeOriginal"] = "2024:05:01 09:30:00";
    exif["Exif.Photo.DateTimeDigitized"] = "2024:05:01 09:30:00";
    exif["Exif.Photo.OffsetTimeOriginal"] = "+02:00";
    exif["Exif.Photo.SubSecTimeOriginal"] = "42";
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(50, 1);
    exif["Exif.Photo.FocalLengthIn35mmFilm"] = uint16_t(75);
    exif["Exif.Photo.LensMake"] = "Scalora";
    exif["Exif.Photo.LensModel"] = "Scalora 50mm F1.8";
    exif["Exif.Photo.LensSpecification"] = "50/1 50/1 18/10 18/10";
    exif["Exif.Photo.UserComment"] = "charset=Unicode Grüße aus Kiel";
    exif["Exif.Iop.InteroperabilityIndex"] = "R98";
    exif["Exif.GPSInfo.GPSVersionID"] = "2 3 0 0";
    exif["Exif.GPSInfo.GPSLatitudeRef"] = "N";
    // 54 degrees, 19 minutes and 4512/100 = 45.12 seconds. The fraction checks that the hundredths
    // survive.
    exif["Exif.GPSInfo.GPSLatitude"] = "54/1 19/1 4512/100";
    exif["Exif.GPSInfo.GPSLongitudeRef"] = "E";
    exif["Exif.GPSInfo.GPSLongitude"] = "10/1 7/1 3005/100";
    exif["Exif.GPSInfo.GPSAltitudeRef"] = "0";
    exif["Exif.GPSInfo.GPSAltitude"] = Exiv2::URational(125, 10);
    exif["Exif.GPSInfo.GPSTimeStamp"] = "7/1 30/1 0/1";
    exif["Exif.GPSInfo.GPSDateStamp"] = "2024:05:01";
    Exiv2::Blob exifBlob;
    Exiv2::ExifParser::encode(exifBlob, Exiv2::littleEndian, exif);
    Exiv2::IptcData iptc;
    // ESC % G is the IPTC mark for UTF-8. It tells readers how to take the keywords, two of which
    // are not ASCII.
    iptc["Iptc.Envelope.CharacterSet"] = "\x1b%G";
    for (const char* keyword : {"Hafen", "Möwe", "夜明け"}) {
        Exiv2::StringValue value(keyword);
        // add appends a further dataset under the same key. Assigning through operator[] would
        // replace the keyword before it and leave only the last.
        iptc.add(Exiv2::IptcKey("Iptc.Application2.Keywords"), &value);
    }
    iptc["Iptc.Application2.Caption"] = "Der Hafen im Morgenlicht, Kiel";
    const Exiv2::DataBuf iptcBlob = Exiv2::IptcParser::encode(iptc);
    Exiv2::XmpData xmp;
    xmp["Xmp.xmp.Rating"] = "5";
    xmp["Xmp.xmp.Label"] = "Grün";
    Exiv2::XmpArrayValue subject(Exiv2::xmpBag);
    // Each read on an array value appends one item, so the bag ends up with two.
    subject.read("Straße");
    subject.read("東京");
    xmp.add(Exiv2::XmpKey("Xmp.dc.subject"), &subject);
    std::string packet;
    // ASSERT can only be used because this function returns nothing. A failure leaves this
    // function alone, and the document then stays without metadata while the calling test runs on.
    ASSERT_EQ(Exiv2::XmpParser::encode(packet, xmp), 0);
    VXMetaDataRef md = VXDocGetMetaData(doc);
    VXMetaDataSetExif(md, std::vector<uint8_t>(exifBlob.begin(), exifBlob.end()));
    // The buffer frees its bytes at the end of this function, so they are copied into a vector
    // first.
    VXMetaDataSetIPTC(md, std::vector<uint8_t>(iptcBlob.pData_, iptcBlob.pData_ + iptcBlob.size_));
    VXMetaDataSetRawXMP(md, packet);
    VXMetaDataSetOrientation(md, 6);
}

// Every EXIF, IPTC and XMP property our reader finds in a file, key by key
// with its type and value. Rationals are their quotients (a writer may
// store 24000/100 as 240/1), and the links to the EXIF, GPS and
// interoperability directories, which are offsets in the file, are left
// out.
std::map<std::string, std::string> propertiesOf(const std::string& path) {
    std::map<std::string, std::string> found;
    VXMetaDataRef md = nullptr;
    // A file that cannot be read gives an empty map and no failure of its own. Callers therefore
    // have to check that the properties they expect are there.
    if (VXMetaDataCreateFromFile(path, &md) != kVXNoErr) return found;
    const std::vector<uint8_t> exifBlock = VXMetaDataGetExif(md);
    Exiv2::ExifData exif;
    if (!exifBlock.empty()) Exiv2::ExifParser::decode(exif, exifBlock.data(), uint32_t(exifBlock.size()));
    for (const auto& datum : exif) {
        const std::string key = datum.key();
        if (key == "Exif.Image.ExifTag" || key == "Exif.Image.GPSTag" ||
            key == "Exif.Photo.InteroperabilityTag")
            continue;
        std::string value;
        if (datum.typeId() == Exiv2::unsignedRational || datum.typeId() == Exiv2::signedRational) {
            for (long i = 0; i < long(datum.count()); ++i) {
                const Exiv2::Rational r = datum.toRational(i);
                char text[32];
                // Six significant digits are enough to make 4512/100 read 45.12 however the
                // fraction is stored. A zero denominator is printed as 0, which avoids the
                // division.
                std::snprintf(text, sizeof text, "%s%.6g", i ? " " : "",
                              r.second ? double(r.first) / r.second : 0.0);
                value += text;
            }
        } else {
            value = datum.toString();
        }
        // The type's name goes in front of the value, so a tag stored with the same number but
        // another type counts as different.
        found[key] = std::string(Exiv2::TypeInfo::typeName(datum.typeId())) + " " + value;
    }
    const std::vector<uint8_t> iptcBlock = VXMetaDataGetIPTC(md);
    Exiv2::IptcData iptc;
    if (!iptcBlock.empty()) Exiv2::IptcParser::decode(iptc, iptcBlock.data(), uint32_t(iptcBlock.size()));
    // A key may occur several times in IPTC, so the values are appended in brackets in file order:
    // the keywords give "[Hafen][Möwe][夜明け]". A lost, doubled or moved keyword changes the text.
    for (const auto& datum : iptc)
        found[datum.key()] += "[" + datum.toString() + "]";
    Exiv2::XmpData xmp;
    Exiv2::XmpParser::decode(xmp, VXMetaDataGetRawXMP(md));
    for (const auto& datum : xmp)
        found[datum.key()] = datum.toString();
    VXMetaDataRelease(md);
    return found;
}

} // namespace

// A TIFF's EXIF, IPTC and XMP are its own tags and directories, set while
// it is encoded: the whole write, the one band by band and a BigTIFF hold
// the same properties, key by key, as Exiv2's rewrite of the finished file
// (which builds the whole file again in memory, gigabytes for a big
// enlargement, and could not write a BigTIFF at all), with the very pixels.
TEST(MetaData, ATiffsTagsAreTheOnesExiv2Writes) {
    // The last argument is 1 here and not 0 as in the other tests, and it goes with the 4 channels
    // and the final 1 given to the row writer below.
    VXImageRef image = makeImage(64, 40, 16, kVXColorSpaceRGB, 1);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXDocSetOptions(doc.get(), 0);
    fillRichMetaData(doc.get());
    const std::string rewritten = tempPath("tags-exiv2.tif");
    {
        // The same pixels without metadata, then Exiv2's rewrite of the file.
        DocPtr bare = makeDoc(image, kVXColorProfileSRGB);
        VXDocSetOptions(bare.get(), 0);
        ASSERT_EQ(VXImageFormatSaveDoc(rewritten.c_str(), kVXImageFormatTIFF, nullptr, bare.get(), nullptr),
                  kVXNoErr);
        VXMetaDataOwner md(vxformats::metaDataForWriting(doc.get()));
        ASSERT_EQ(vxformats::writeMetaData(rewritten, md.get(), 64, 40), kVXNoErr);
    }
    const auto expected = propertiesOf(rewritten);
    // Makes sure the reference really holds something from every block before it is used as the
    // measure; an empty one would let a file without metadata pass.
    for (const char* key :
         {"Exif.Photo.UserComment", "Exif.GPSInfo.GPSLatitude", "Exif.Iop.InteroperabilityIndex",
          "Iptc.Application2.Keywords", "Xmp.xmp.Label", "Xmp.dc.subject"})
        ASSERT_EQ(expected.count(key), 1u) << "Exiv2 did not write " << key;
    const struct {
        const char* name;
        bool banded, big;
    } cases[] = {
        {"whole", false, false}, {"banded", true, false}, {"big", false, true}, {"big-banded", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath(std::string("tags-") + c.name + ".tif");
        // Another setting for the whole process: at 1 even this small file becomes a BigTIFF.
        // Unlike the band setting, it is put back only after the file is finished.
        if (c.big) vxformats::setBigTiffFrom(1);
        if (c.banded) {
            VXImageFormatSetRowsInBandsFrom(1);
            VXImageFormatRowWriterOwner writer;
            ASSERT_EQ(VXImageFormatRowWriterCreate2(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), 64,
                                                    40, 4, kVXColorSpaceRGB, 16, 1, writer.out()),
                      kVXNoErr);
            VXImageFormatSetRowsInBandsFrom(0);
            ASSERT_EQ(VXImageFormatRowWriterWrite(writer.get(), image), kVXNoErr);
            ASSERT_EQ(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr);
        } else {
            ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), nullptr),
                      kVXNoErr);
        }
        vxformats::setBigTiffFrom(0);
        // Read inside a lambda that is called at once, so the string can be const and the stream
        // is closed before the file is opened again.
        const std::string bytes = [&] {
            std::ifstream in(path, std::ios::binary);
            return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        }();
        ASSERT_GE(bytes.size(), 4u);
        // The version number follows the two byte-order letters: 42 for a classic TIFF, 43 for
        // BigTIFF. Looking at byte 2 relies on the file being little-endian.
        EXPECT_EQ(bytes[2], c.big ? 43 : 42) << "BigTIFF or classic as asked";
        const auto found = propertiesOf(path);
        // The maps are compared in both directions. This loop finds properties that are missing or
        // differ, the next one finds those Exiv2 did not write, and each failure names its key.
        for (const auto& [key, value] : expected) {
            const auto it = found.find(key);
            EXPECT_TRUE(it != found.end() && it->second == value)
                << key << ": Exiv2 wrote \"" << value << "\", this file has "
                << (it == found.end() ? std::string("none") : "\"" + it->second + "\"");
        }
        for (const auto& [key, value] : found)
            EXPECT_EQ(expected.count(key), 1u) << key << " = " << value << " is not Exiv2's";
        DocPtr back = readDoc(path);
        ASSERT_TRUE(back);
        EXPECT_EQ(meanDifference(image, compositeOf(back.get())), 0.0);
        VXMetaDataRef md = VXDocGetMetaData(back.get());
        EXPECT_EQ(VXMetaDataGetModelCopy(md), "Model Ten");
        EXPECT_EQ(VXMetaDataGetOrientation(md), 6);
        if (c.big) continue;
        // Exiv2 still writes into such a file in place (the browser's embed
        // of edited metadata): the new XMP, the rest and the pixels as they
        // were.
        VXMetaDataOwner edited;
        ASSERT_EQ(VXMetaDataCreate(edited.out()), kVXNoErr);
        // The new packet holds a rating and nothing else. The label and the subjects must still be
        // in the file afterwards, so the write has to merge and not replace the whole packet.
        VXMetaDataSetRawXMP(edited.get(),
                            "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                            "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                            "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                            "xmp:Rating=\"2\"/></rdf:RDF></x:xmpmeta>");
        ASSERT_EQ(VXMetaDataWriteXMPIntoFile(path, edited.get()), kVXNoErr);
        auto embedded = propertiesOf(path);
        EXPECT_EQ(embedded["Xmp.xmp.Rating"], "2");
        // Puts the old rating, 5, back into the map that was read. If the rest was left alone, the
        // map then equals the reference in full.
        embedded["Xmp.xmp.Rating"] = expected.at("Xmp.xmp.Rating");
        EXPECT_TRUE(embedded == expected);
        // Read again from disk, as the file was changed since the first comparison of its pixels.
        DocPtr again = readDoc(path);
        ASSERT_TRUE(again);
        EXPECT_EQ(meanDifference(image, compositeOf(again.get())), 0.0);
    }
    VXImageRelease(image);
}

// Metadata that does not parse fails a TIFF's write, whole or band by band,
// before anything is written: the photo that was there stays, and no
// temporary file is left beside it.
TEST(MetaData, ATiffWhoseMetadataDoesNotParseLeavesTheOldFile) {
    // A folder used by this test alone, so that the listing at the end shows only what the writer
    // left there.
    const std::string folder = scalora_test::scratchFolder("tiffmeta");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/photo.tif";
    VXImageRef image = makeImage(64, 40, 8, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    // The packet breaks off in the middle of a tag, so no parser can accept it.
    VXMetaDataSetRawXMP(VXDocGetMetaData(doc.get()), "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF");
    for (const bool banded : {false, true}) {
        SCOPED_TRACE(banded ? "banded" : "whole");
        {
            // Written afresh for each round. The inner scope closes the stream, so the text is on
            // disk before the save starts.
            std::ofstream old(path, std::ios::binary | std::ios::trunc);
            old << "the user's photo";
        }
        if (banded) {
            VXImageFormatSetRowsInBandsFrom(1);
            VXImageFormatRowWriterOwner writer;
            // The error has to come from creating the writer, before any row is handed over. That
            // is the last moment at which the old file is certain to be untouched.
            EXPECT_EQ(VXImageFormatRowWriterCreate2(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), 64,
                                                    40, 3, kVXColorSpaceRGB, 8, 0, writer.out()),
                      kVXErrMetadata);
            VXImageFormatSetRowsInBandsFrom(0);
        } else {
            EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), nullptr),
                      kVXErrMetadata);
        }
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()),
                  "the user's photo");
        std::vector<std::string> names;
        // If the folder cannot be opened, the list stays empty and the comparison below fails, so
        // that case does not pass unnoticed.
        if (DIR* dir = ::opendir(folder.c_str())) {
            while (const dirent* e = ::readdir(dir))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(dir);
        }
        EXPECT_EQ(names, std::vector<std::string>{"photo.tif"});
    }
    VXImageRelease(image);
}

// A tag whose type or count is not the one libtiff's field of it takes is
// brought to the field's type where it is a number that fits (a LONG where
// the field is a RATIONAL, a SHORT where it is a LONG or a BYTE) and
// otherwise left out, logged; the rest of the metadata and the file are
// written as ever.
TEST(MetaData, ATiffTakesTagsOfAnotherTypeOrLeavesThemOut) {
    Exiv2::ExifData exif;
    exif["Exif.Image.Model"] = "Model Ten";
    // Creates the value with an explicit type and then parses the text into it. Assigning a string
    // through operator[] would give the tag its usual type, and there would be no mismatch to
    // test. ExifData keeps its own copy, so the value may go at the end of the lambda.
    const auto add = [&](const char* key, Exiv2::TypeId type, const char* text) {
        const auto value = Exiv2::Value::create(type);
        value->read(text);
        exif.add(Exiv2::ExifKey(key), value.get());
    };
    // A whole number becomes a fraction over 1, so 4 reads back as 4/1 and -1 as -1/1. A wrong
    // count is not filled up: a latitude of two rationals instead of three is left out. One number
    // that does not fit drops the whole tag: 300 is more than a byte holds, so "2 3 0 300" is gone
    // and not cut to its first three.
    const struct {
        const char* key;
        Exiv2::TypeId type;
        const char* written;
        const char* readBack; // empty: left out
    } cases[] = {
        {"Exif.Photo.FNumber", Exiv2::unsignedLong, "4", "4/1"},
        {"Exif.Photo.FocalLengthIn35mmFilm", Exiv2::unsignedLong, "75", "75"},
        {"Exif.Photo.ISOSpeedRatings", Exiv2::asciiString, "four hundred", ""},
        {"Exif.Image.Make", Exiv2::unsignedShort, "7", ""},
        {"Exif.Photo.ExifVersion", Exiv2::unsignedShort, "232", ""},
        {"Exif.GPSInfo.GPSLatitude", Exiv2::unsignedRational, "54/1 19/1", ""},
        {"Exif.GPSInfo.GPSAltitudeRef", Exiv2::unsignedShort, "1", "1"},
        {"Exif.GPSInfo.GPSVersionID", Exiv2::unsignedShort, "2 3 0 300", ""},
        {"Exif.Photo.ExposureBiasValue", Exiv2::signedLong, "-1", "-1/1"},
    };
    for (const auto& c : cases)
        add(c.key, c.type, c.written);
    Exiv2::Blob blob;
    Exiv2::ExifParser::encode(blob, Exiv2::littleEndian, exif);
    VXImageRef image = makeImage(32, 24, 8, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXMetaDataSetExif(VXDocGetMetaData(doc.get()), std::vector<uint8_t>(blob.begin(), blob.end()));
    const std::string path = tempPath("types.tif");
    ASSERT_EQ(VXImageFormatSaveDoc(path.c_str(), kVXImageFormatTIFF, nullptr, doc.get(), nullptr), kVXNoErr);
    auto file = Exiv2::ImageFactory::open(path);
    file->readMetadata();
    const Exiv2::ExifData& back = file->exifData();
    for (const auto& c : cases) {
        const auto it = back.findKey(Exiv2::ExifKey(c.key));
        // A tag that is not in the file gives an empty string, which is what the table has for the
        // ones left out, so a single comparison covers both outcomes.
        const std::string found = it == back.end() ? std::string() : it->toString();
        EXPECT_EQ(found, c.readBack) << c.key;
    }
    // The model has the right type and stands beside the tags that are dropped, so it shows that
    // leaving one out does not cost its neighbours.
    const auto model = back.findKey(Exiv2::ExifKey("Exif.Image.Model"));
    ASSERT_NE(model, back.end());
    EXPECT_EQ(model->toString(), "Model Ten");
    DocPtr again = readDoc(path);
    ASSERT_TRUE(again);
    // The save also has to leave a file our own reader can open, with its pixels unchanged,
    // although several of its tags were refused.
    EXPECT_EQ(meanDifference(image, compositeOf(again.get())), 0.0);
    VXImageRelease(image);
}
