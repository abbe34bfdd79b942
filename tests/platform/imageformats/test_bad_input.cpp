// Bad input: truncated and corrupt files, dimension bombs, unsupported depths
// and modes get clear codes with bounded memory, and nothing crashes.

#include <sys/resource.h>

#include <algorithm>
#include <cstring>
#include <string_view>

#include "format_test_util.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXMetaDataIO.h"

using namespace fmttest;

namespace {

// Feeds damaged, oversized and unsupported files to the image readers and writers, and checks the
// result code, the null document, the memory peak and the log. pngHeader and tiffFile build files
// byte by byte whose headers may claim far more than they hold, while writeSample saves a real
// file for the tests to cut or patch. readBuffer reads from memory and gives back the code; the
// log tests read by path instead, because the entries have to name the file. A LogLines object
// must be alive during the calls whose entries are counted.
uint32_t crc32(const uint8_t* data, size_t size, uint32_t crc = 0) {
    // Inverting on entry and again on return lets an earlier result be passed in as crc to carry
    // on over more data.
    crc = ~crc;
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        // Eight shifts a byte, low bit first. Subtracting the low bit from zero gives a mask of
        // all ones or all zeros, so the polynomial is applied just when the bit shifted out is 1.
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Highest byte first, as PNG stores its numbers: 258 is appended as 0, 0, 1, 2.
void put32be(std::vector<uint8_t>& v, uint32_t x) {
    for (int i = 3; i >= 0; --i)
        v.push_back(uint8_t(x >> (8 * i)));
}

// A PNG signature and IHDR chunk, then `tail` as an IDAT chunk and IEND.
std::vector<uint8_t> pngHeader(uint32_t w, uint32_t h, uint8_t depth, uint8_t colorType,
                               const std::vector<uint8_t>& tail) {
    std::vector<uint8_t> v = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    auto chunk = [&](const char* type, const std::vector<uint8_t>& body) {
        // The length counts the body alone, while the checksum further down covers the type and
        // the body; that is why the two are joined in typed first.
        put32be(v, uint32_t(body.size()));
        std::vector<uint8_t> typed(type, type + 4);
        typed.insert(typed.end(), body.begin(), body.end());
        v.insert(v.end(), typed.begin(), typed.end());
        put32be(v, crc32(typed.data(), typed.size()));
    };
    std::vector<uint8_t> ihdr;
    put32be(ihdr, w);
    put32be(ihdr, h);
    // With the two sizes this makes the 13 bytes of an IHDR body. The whole chunk is then 4 + 4 +
    // 13 + 4 = 25 bytes, so the next one starts at offset 33, which the huge text case relies on.
    ihdr.insert(ihdr.end(), {depth, colorType, 0, 0, 0});
    chunk("IHDR", ihdr);
    chunk("IDAT", tail);
    chunk("IEND", {});
    return v;
}

// A little-endian, uncompressed, single-strip TIFF.
std::vector<uint8_t> tiffFile(uint32_t w, uint32_t h, uint16_t bps, uint16_t spp, uint16_t photometric,
                              uint16_t sampleFormat, size_t pixelBytes) {
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // TIFF asks for entries in ascending tag order, and the strip offset is patched by its index,
    // 5, so a new entry placed before it must move that index too. The pixel byte count is taken
    // as given and not checked against w and h, which lets a test claim a huge picture with few
    // bytes behind it.
    std::vector<Entry> entries = {
        {256, 4, 1, w},
        {257, 4, 1, h},
        {258, 3, 1, bps},
        {259, 3, 1, 1},
        {262, 3, 1, photometric},
        {273, 4, 1, 0 /* strip offset, below */},
        {277, 3, 1, spp},
        {278, 4, 1, h},
        {279, 4, 1, uint32_t(pixelBytes)},
        {339, 3, 1, sampleFormat},
    };
    // A 2-byte count, 12 bytes an entry and a 4-byte link: 2 + 10 * 12 + 4 = 126, so the pixels
    // start at 8 + 126 = 134.
    const uint32_t ifdSize = 2 + uint32_t(entries.size()) * 12 + 4;
    const uint32_t dataOffset = 8 + ifdSize;
    entries[5].value = dataOffset;
    std::vector<uint8_t> v = {'I', 'I', 42, 0, 8, 0, 0, 0};
    auto le16 = [&](uint32_t x) { v.push_back(uint8_t(x)), v.push_back(uint8_t(x >> 8)); };
    auto le32 = [&](uint32_t x) { le16(x & 0xFFFF), le16(x >> 16); };
    le16(uint32_t(entries.size()));
    for (const auto& e : entries) {
        le16(e.tag), le16(e.type), le32(e.count);
        // Each value field is four bytes wide; a two-byte value sits in the first two and the rest
        // is padding, which keeps the entry at 12 bytes.
        if (e.type == 3) {
            le16(e.value), le16(0);
        } else {
            le32(e.value);
        }
    }
    // A zero link ends the chain of directories. The buffer is now 134 bytes long, so the pixels
    // appended next land at the offset written above.
    le32(0);
    v.resize(v.size() + pixelBytes, 0x40);
    return v;
}

VXResult readBuffer(const std::vector<uint8_t>& bytes) {
    VXDocRef doc = nullptr;
    VXResult err = VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), 0, nullptr, &doc);
    if (err) {
        // A failed read must not hand out a half-built document.
        EXPECT_EQ(doc, nullptr);
    }
    VXDocRelease(doc);
    return err;
}

// Saves a 64 x 48 RGB picture and returns its bytes. Calls with the same extension write to the
// same path, so callers work from the returned copy and not from the file.
std::vector<uint8_t> writeSample(int32_t type, const char* ext, int depth) {
    VXImageRef image = makeImage(64, 48, depth, kVXColorSpaceRGB, 0);
    DocPtr doc = makeDoc(image, kVXColorProfileSRGB);
    VXImageRelease(image);
    const std::string path = tempPath(std::string("sample.") + ext);
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
    return readBytes(path);
}

// This is a high-water mark for the whole process and never falls. The difference of two readings
// tells how far the peak rose between them, not how much is held now.
long peakResidentKiB() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace

TEST(BadInput, TruncatedAndCorruptFiles) {
    struct Case {
        int32_t type;
        const char* ext;
    } cases[] = {{kVXImageFormatJPEG, "jpg"}, {kVXImageFormatPNG, "png"}, {kVXImageFormatTIFF, "tif"}};
    for (const auto& c : cases) {
        const std::vector<uint8_t> good = writeSample(c.type, c.ext, 8);
        // The cuts below at 120 and 12 bytes, and at half the size, are real cuts only if the file
        // is longer than that.
        ASSERT_GT(good.size(), 200u);
        for (size_t keep : {good.size() / 2, size_t(120), size_t(12)}) {
            std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
            EXPECT_EQ(readBuffer(cut), kVXErrFormatCorrupt) << c.ext << " cut to " << keep;
        }
        // Garbage after the signature.
        std::vector<uint8_t> garbage(good.begin(), good.begin() + 8);
        // A fixed pattern keeps the run repeatable. The step of 37 is odd, so the first 256 bytes
        // take each value once: 11, 48, 85 and so on.
        for (int i = 0; i < 400; ++i)
            garbage.push_back(uint8_t(i * 37 + 11));
        EXPECT_EQ(readBuffer(garbage), kVXErrFormatCorrupt) << c.ext;
    }
    // With no signature and no file name there is nothing to tell the type by, hence unknown and
    // not corrupt.
    EXPECT_EQ(readBuffer({'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}), kVXErrFormatUnknown);
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromFile(tempPath("does-not-exist.jpg").c_str(), nullptr, nullptr, &doc),
              kVXErrFileOpen);
    writeBytes(tempPath("empty.png"), {});
    EXPECT_EQ(VXImageFormatCreateDocFromFile(tempPath("empty.png").c_str(), nullptr, nullptr, &doc),
              kVXErrFormatCorrupt);
    // The same pointer went through both failed opens, so one check covers them.
    EXPECT_EQ(doc, nullptr);
}

TEST(BadInput, DimensionBombsAreRefusedWithBoundedMemory) {
    const long before = peakResidentKiB();
    // Headers claiming 100000 x 100000 pixels.
    EXPECT_EQ(readBuffer(pngHeader(100000, 100000, 16, 6, {0x78, 0x9C, 0x03, 0x00})), kVXErrImageTooLarge);
    // Three 16-bit samples a pixel would come to 60 GB, with 64 bytes of data in the file.
    EXPECT_EQ(readBuffer(tiffFile(100000, 100000, 16, 3, 2, 1, 64)), kVXErrImageTooLarge);
    // Within the limits but far more pixels than the data could hold.
    EXPECT_EQ(readBuffer(pngHeader(30000, 30000, 8, 2, {0x78, 0x9C, 0x03, 0x00})), kVXErrFormatCorrupt);
    // A text chunk after IHDR declaring 2 GB in a file of a hundred bytes.
    std::vector<uint8_t> hugeText = pngHeader(16, 12, 16, 6, {0x78, 0x9C, 0x03, 0x00});
    // The length 0x7A00001A is 2046820378, yet the bytes end soon after: a keyword, its
    // terminator, a method byte and two bytes of data. The whole file is 61 + 15 = 76 bytes.
    const uint8_t textHeader[] = {0x7A, 0x00, 0x00, 0x1A, 'z', 'T',  'X', 't',
                                  'R',  'a',  'w',  0,    0,   0x78, 0x9C};
    // Offset 33 is the 8-byte signature plus the 25-byte IHDR chunk, so the text lands between
    // IHDR and IDAT.
    hugeText.insert(hugeText.begin() + 33, std::begin(textHeader), std::end(textHeader));
    EXPECT_EQ(readBuffer(hugeText), kVXErrFormatCorrupt);
    std::vector<uint8_t> jpeg = writeSample(kVXImageFormatJPEG, "jpg", 8);
    // Looks for the first frame header. After the two marker bytes come a 2-byte length and the
    // precision, so height is at i + 5 and width at i + 7. 0xFDE8 is 253 * 256 + 232 = 65000. The
    // loop bound keeps i + 8 inside the buffer.
    for (size_t i = 0; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && (jpeg[i + 1] == 0xC0 || jpeg[i + 1] == 0xC1 || jpeg[i + 1] == 0xC2)) {
            jpeg[i + 5] = 0xFD, jpeg[i + 6] = 0xE8; // height 65000
            jpeg[i + 7] = 0xFD, jpeg[i + 8] = 0xE8; // width 65000
            break;
        }
    EXPECT_EQ(readBuffer(jpeg), kVXErrFormatCorrupt);
    // An uncompressed TIFF whose strip lies beyond the end of the file.
    std::vector<uint8_t> shortTiff = tiffFile(20000, 20000, 8, 3, 2, 1, 300);
    // At three bytes a pixel this picture needs 1.2 GB, against 300 bytes of pixels.
    EXPECT_EQ(readBuffer(shortTiff), kVXErrFormatCorrupt);
    // In KiB this is 256 MiB, and it covers the whole test, writing the JPEG sample included.
    EXPECT_LT(peakResidentKiB() - before, 256 * 1024) << "no bomb may take a quarter gigabyte";
}

TEST(BadInput, UnsupportedDepthsAndModes) {
    // The pixel data is complete, 256 bytes, so the depth is the reason for the refusal and not a
    // short file. The two calls differ just in the sample format.
    EXPECT_EQ(readBuffer(tiffFile(8, 8, 32, 1, 1, 3, 8 * 8 * 4)), kVXErrUnsupportedDepth) << "floating point";
    EXPECT_EQ(readBuffer(tiffFile(8, 8, 32, 1, 1, 1, 8 * 8 * 4)), kVXErrUnsupportedDepth)
        << "32-bit integers";
    // Low depths are expanded to 8 bits: a 1-bit grey TIFF and PNG open.
    {
        VXDocRef doc = nullptr;
        // Sixteen 1-bit pixels fill 2 bytes a row, so four rows take 8 bytes.
        std::vector<uint8_t> bits = tiffFile(16, 4, 1, 1, 1, 1, 2 * 4);
        ASSERT_EQ(VXImageFormatCreateDocFromStream(bits.data(), bits.size(), 0, nullptr, &doc), kVXNoErr);
        EXPECT_EQ(VXImageGetDepth(compositeOf(doc)), 8);
        VXDocRelease(doc);
    }
    // JPEG holds no Lab and no 16 bits of Lab: refused on writing.
    VXImageRef lab = makeImage(8, 8, 8, kVXColorSpaceLab, 0);
    DocPtr doc = makeDoc(lab, 0);
    VXImageRelease(lab);
    EXPECT_EQ(
        VXImageFormatSaveDoc(tempPath("lab.jpg").c_str(), kVXImageFormatJPEG, nullptr, doc.get(), nullptr),
        kVXErrUnsupportedMode);
    // A refused save must not leave an empty or partial file behind.
    EXPECT_FALSE(std::filesystem::exists(tempPath("lab.jpg")));
}

namespace {

// The log entries written while it lives.
class LogLines {
public:
    // A file that failed before in this process is logged once only: the
    // counts start afresh so each case sees its own first failure.
    LogLines() {
        // This runs before the sink is set, so anything it logs about earlier files stays out of
        // entries.
        VXLogWriteFileFailureRepeats();
        VXLogSetSink(&LogLines::sink, this);
    }
    // The sink holds a pointer to this object, so it has to be detached before the object goes.
    // Copying is disabled for the same reason: a copy's destructor would detach the sink of the
    // original.
    ~LogLines() { VXLogSetSink(nullptr, nullptr); }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    std::vector<std::string> entries;

private:
    static void sink(std::string_view entry, void* self) {
        // The view is copied into a string, so the entry can be read after the call that logged it
        // has returned.
        static_cast<LogLines*>(self)->entries.emplace_back(entry);
    }
};

std::string joined(const std::vector<std::string>& entries) {
    std::string all;
    for (const auto& e : entries)
        all += e + "\n";
    return all;
}

} // namespace

// A failure is logged once, where it is found, and named by its file: the
// entry points pass the code up without a second line.
TEST(BadInput, AFailedReadOrWriteLeavesOneLogLineNamingTheFile) {
    // The samples are made before any LogLines exists, so whatever saving them may log is not
    // counted.
    const std::vector<uint8_t> jpeg = writeSample(kVXImageFormatJPEG, "jpg", 8);
    const std::vector<uint8_t> png = writeSample(kVXImageFormatPNG, "png", 8);
    const std::vector<uint8_t> tiff = writeSample(kVXImageFormatTIFF, "tif", 16);
    const std::vector<uint8_t> psd = writeSample(kVXImageFormatPSD, "psd", 8);
    // The two text cases hold the same bytes and differ by name: with .jpg the file is expected to
    // be a corrupt JPEG, with .xyz an unknown format.
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        VXResult expected;
    } cases[] = {
        {"cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2)),
         kVXErrFormatCorrupt},
        {"cut.png", std::vector<uint8_t>(png.begin(), png.begin() + long(png.size() / 2)),
         kVXErrFormatCorrupt},
        {"cut.tif", std::vector<uint8_t>(tiff.begin(), tiff.begin() + 120), kVXErrFormatCorrupt},
        {"cut.psd", std::vector<uint8_t>(psd.begin(), psd.begin() + 40), kVXErrFormatCorrupt},
        {"text.jpg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, kVXErrFormatCorrupt},
        {"text.xyz", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, kVXErrFormatUnknown},
        {"empty.png", {}, kVXErrFormatCorrupt},
    };
    for (const auto& c : cases) {
        const std::string path = tempPath(c.name);
        writeBytes(path, c.bytes);
        VXDocRef doc = nullptr;
        // A new object for each case, so the count below belongs to this read alone.
        LogLines log;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &doc), c.expected) << c.name;
        EXPECT_EQ(doc, nullptr) << c.name;
        // This has to stop the test on failure, because the next check reads the first entry.
        ASSERT_EQ(log.entries.size(), 1u) << c.name << "\n" << joined(log.entries);
        EXPECT_NE(log.entries[0].find(path), std::string::npos)
            << log.entries[0] << " does not name the file";
    }
    {
        VXDocRef doc = nullptr;
        LogLines log;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(tempPath("missing.jpg").c_str(), nullptr, nullptr, &doc),
                  kVXErrFileOpen);
        EXPECT_EQ(log.entries.size(), 1u) << joined(log.entries);
    }
    // Writing: a folder that is not there, and a mode the format does not take.
    VXImageRef rgb = makeImage(16, 12, 8, kVXColorSpaceRGB, 0);
    DocPtr rgbDoc = makeDoc(rgb, 0);
    VXImageRelease(rgb);
    VXImageRef lab = makeImage(16, 12, 8, kVXColorSpaceLab, 0);
    DocPtr labDoc = makeDoc(lab, 0);
    VXImageRelease(lab);
    struct WriteCase {
        std::string path;
        int32_t type;
        // Borrowed from rgbDoc and labDoc, which stay alive until the end of the test.
        VXDocRef doc;
        VXResult expected;
    } writes[] = {
        {tempPath("no-such-folder/out.jpg"), kVXImageFormatJPEG, rgbDoc.get(), kVXErrFileWrite},
        {tempPath("lab.png"), kVXImageFormatPNG, labDoc.get(), kVXErrUnsupportedMode},
        {tempPath("lab.jpg"), kVXImageFormatJPEG, labDoc.get(), kVXErrUnsupportedMode},
    };
    for (const auto& w : writes) {
        LogLines log;
        EXPECT_EQ(VXImageFormatSaveDoc(w.path.c_str(), w.type, nullptr, w.doc, nullptr), w.expected)
            << w.path;
        EXPECT_EQ(log.entries.size(), 1u) << w.path << "\n" << joined(log.entries);
        EXPECT_FALSE(std::filesystem::exists(w.path)) << w.path;
    }
}

// A damaged photo is asked for again and again in a session (every redraw
// of its cell, every view of it, its metadata): each kind of failure is
// written once for the file, the repeats only counted, whichever reader
// met it first (the document read, the thumbnail decode, the metadata).
TEST(BadInput, ADamagedFileIsLoggedOncePerKindHoweverOftenItIsRead) {
    const std::vector<uint8_t> jpeg = writeSample(kVXImageFormatJPEG, "jpg", 8);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"again-cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + long(jpeg.size() / 2))},
        {"again-noise.jpg", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', 0x01, 0x02}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = tempPath(c.name);
        writeBytes(path, c.bytes);
        LogLines log;
        // Five rounds of three readers make 15 reads of the same file under one log. The document
        // and thumbnail reads must fail each time, so at least 10 failures are met.
        for (int i = 0; i < 5; ++i) {
            VXDocRef doc = nullptr;
            EXPECT_NE(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &doc), kVXNoErr);
            VXImageRef image = nullptr;
            VXColorProfileRef profile = nullptr;
            EXPECT_NE(VXImageFormatDecodeForThumbnail(path.c_str(), 64, kVXThumbDecodeAccurate, 1, &image,
                                                      &profile, nullptr),
                      kVXNoErr);
            VXMetaDataRef md = nullptr;
            // The result is left open: metadata may still be readable in a cut photo, and then it
            // has to be released.
            if (VXMetaDataReadFromFile(path, &md) == kVXNoErr) VXMetaDataRelease(md);
        }
        std::vector<std::string> kinds;
        for (const std::string& e : log.entries) {
            EXPECT_NE(e.find(path), std::string::npos) << e << " does not name the file";
            // The kind is the text from the first bracket up to the path. Dropping what stands
            // before it lets two entries of different times compare equal. An entry without a
            // bracket makes substr throw, which fails the test.
            const size_t from = e.find('[');
            const std::string kind = e.substr(from, e.find(path) - from); // without the time
            EXPECT_EQ(std::count(kinds.begin(), kinds.end(), kind), 0) << "written again: " << e;
            kinds.push_back(kind);
        }
        EXPECT_LE(log.entries.size(), 3u) << joined(log.entries);
        // Read while the log object still lives, since making the next one starts the counts
        // afresh. A count above zero shows that the repeats were noted and not just dropped.
        EXPECT_GT(VXLogFileFailureRepeatCount(path.c_str()), 0);
    }
}
