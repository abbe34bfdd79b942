// TIFF files with a damaged strip, in every compression a photo or a scan
// comes in (LZW, deflate, PackBits, CCITT fax 3 and 4): whenever libtiff
// itself reports an error decoding the file's strips, our reader refuses the
// file with the corrupt-data code and hands out no document, whichever of
// its paths (direct samples or libtiff's RGBA reader) decodes it, and so
// does the thumbnail decode, which streams the strips into a downsample.

#include <tiffio.h>

#include <cstdarg>
#include <string_view>

#include "format_test_util.h"
#include "vx/core/VXLog.h"

using namespace fmttest;

namespace {

thread_local int gLibtiffErrors = 0;

extern "C" int countError(TIFF*, void*, const char*, const char*, va_list) {
    ++gLibtiffErrors;
    return 1;
}
extern "C" int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFF* openQuiet(const std::string& path) {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, countError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, ignoreWarning, nullptr);
    TIFF* tiff = TIFFOpenExt(path.c_str(), "r", o);
    TIFFOpenOptionsFree(o);
    return tiff;
}

struct Strip {
    uint64_t offset = 0, bytes = 0;
};

// Where a strip of the file lies.
Strip stripOf(const std::string& path, uint32_t strip) {
    Strip s;
    if (TIFF* tiff = openQuiet(path)) {
        if (strip < TIFFNumberOfStrips(tiff)) {
            s.offset = TIFFGetStrileOffset(tiff, strip);
            s.bytes = TIFFGetStrileByteCount(tiff, strip);
        }
        TIFFClose(tiff);
    }
    return s;
}

// Whether libtiff, decoding every strip of the file, reports an error.
bool libtiffReportsError(const std::string& path) {
    gLibtiffErrors = 0;
    TIFF* tiff = openQuiet(path);
    if (!tiff) return true;
    std::vector<uint8_t> buffer(size_t(TIFFStripSize(tiff)));
    for (uint32_t s = 0; s < TIFFNumberOfStrips(tiff); ++s)
        if (TIFFReadEncodedStrip(tiff, s, buffer.data(), tmsize_t(buffer.size())) < 0) ++gLibtiffErrors;
    TIFFClose(tiff);
    return gLibtiffErrors > 0;
}

// Rewrites the 4-byte strip byte count of `strip` (classic TIFF, either byte order).
bool setStripByteCount(std::vector<uint8_t>& bytes, const std::string& path, uint32_t strip, uint32_t count) {
    TIFF* tiff = openQuiet(path);
    if (!tiff) return false;
    const bool bigEndianFile = TIFFIsBigEndian(tiff);
    TIFFClose(tiff);
    // Find the tag entry 279 (StripByteCounts) in the first directory.
    auto rd16 = [&](size_t at) {
        return bigEndianFile ? uint32_t(bytes[at] << 8 | bytes[at + 1])
                             : uint32_t(bytes[at] | bytes[at + 1] << 8);
    };
    auto rd32 = [&](size_t at) {
        return bigEndianFile ? (uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 |
                                uint32_t(bytes[at + 2]) << 8 | bytes[at + 3])
                             : (uint32_t(bytes[at + 3]) << 24 | uint32_t(bytes[at + 2]) << 16 |
                                uint32_t(bytes[at + 1]) << 8 | bytes[at]);
    };
    const size_t ifd = rd32(4);
    const uint32_t entries = rd16(ifd);
    for (uint32_t e = 0; e < entries; ++e) {
        const size_t at = ifd + 2 + size_t(e) * 12;
        const uint32_t type = rd16(at + 2);
        if (rd16(at) != 279 || (type != 3 && type != 4)) continue;
        const size_t size = type == 3 ? 2 : 4;
        const uint32_t n = rd32(at + 4);
        const size_t where =
            n * size <= 4 ? at + 8 + size_t(strip) * size : size_t(rd32(at + 8)) + size_t(strip) * size;
        if (type == 3 && count > 0xFFFF) return false;
        for (size_t i = 0; i < size; ++i) {
            const int shift = bigEndianFile ? int(8 * (size - 1 - i)) : int(8 * i);
            bytes[where + i] = uint8_t(count >> shift);
        }
        return true;
    }
    return false;
}

struct Compression {
    const char* name;
    const char* options; // ImageMagick options that write it
};

class TiffCorruptStrip : public ::testing::TestWithParam<Compression> {};

std::string compressionName(const ::testing::TestParamInfo<Compression>& info) {
    return info.param.name;
}

} // namespace

TEST_P(TiffCorruptStrip, IsRefusedWheneverLibtiffReportsAnError) {
    const Compression& c = GetParam();
    const std::string good = tempPath(std::string("strips-") + c.name + ".tif");
    ASSERT_EQ(run(std::string(SCALORA_IMAGEMAGICK) + " -size 64x48 gradient:'#d02010'-'#1040e0' " +
                  c.options + " -define tiff:rows-per-strip=8 " + good),
              0);
    {
        DocPtr doc = readDoc(good);
        ASSERT_TRUE(doc) << "the undamaged file must read";
    }
    const std::vector<uint8_t> original = readBytes(good);
    uint32_t strips = 0;
    if (TIFF* tiff = openQuiet(good)) {
        strips = TIFFNumberOfStrips(tiff);
        TIFFClose(tiff);
    }
    const uint32_t which = strips / 2;
    const Strip middle = stripOf(good, which);
    ASSERT_GT(middle.bytes, 0u);
    ASSERT_LE(middle.offset + middle.bytes, original.size());

    // Damage of several kinds to one strip in the middle: bytes that no
    // encoder writes, a strip of nothing but no-op or zero codes, and a strip
    // whose recorded length is cut short.
    struct Damage {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    std::vector<Damage> damages;
    for (uint8_t fill : {uint8_t(0xFF), uint8_t(0x00), uint8_t(0x80), uint8_t(0x5A)}) {
        std::vector<uint8_t> b = original;
        std::fill(b.begin() + long(middle.offset), b.begin() + long(middle.offset + middle.bytes), fill);
        damages.push_back({"filled", std::move(b)});
    }
    {
        std::vector<uint8_t> b = original;
        for (uint64_t i = middle.bytes / 3; i < middle.bytes; ++i)
            b[size_t(middle.offset + i)] = uint8_t(i * 37 + 11);
        damages.push_back({"scrambled", std::move(b)});
    }
    {
        std::vector<uint8_t> b = original;
        ASSERT_TRUE(setStripByteCount(b, good, which, uint32_t(std::max<uint64_t>(1, middle.bytes / 4))));
        damages.push_back({"short", std::move(b)});
    }
    int reported = 0;
    for (size_t i = 0; i < damages.size(); ++i) {
        const std::string path =
            tempPath(std::string("strips-") + c.name + "-bad" + std::to_string(i) + ".tif");
        writeBytes(path, damages[i].bytes);
        if (!libtiffReportsError(path)) continue; // damage a decoder cannot see
        ++reported;
        VXDocRef doc = nullptr;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &doc), kVXErrFormatCorrupt)
            << c.name << " " << damages[i].what << " #" << i;
        EXPECT_EQ(doc, nullptr);
        if (doc) VXDocRelease(doc);
        VXImageRef thumb = nullptr;
        VXColorProfileRef profile = nullptr;
        EXPECT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 16, kVXThumbDecodeAccurate, 1, &thumb,
                                                  &profile, nullptr),
                  kVXErrFormatCorrupt)
            << c.name << " " << damages[i].what << " #" << i << " (thumbnail)";
        EXPECT_EQ(thumb, nullptr);
        VXImageRelease(thumb);
        VXColorProfileRelease(profile);
    }
    EXPECT_GT(reported, 0) << "no damage of " << c.name << " was seen by libtiff: the test checks nothing";
}

INSTANTIATE_TEST_SUITE_P(Formats, TiffCorruptStrip,
                         ::testing::Values(Compression{"lzw", "-compress LZW"},
                                           Compression{"deflate", "-compress Zip"},
                                           Compression{"packbits", "-compress RLE"},
                                           Compression{"fax3", "-monochrome -compress Fax"},
                                           Compression{"fax4", "-monochrome -compress Group4"},
                                           Compression{"lzw16", "-depth 16 -compress LZW"}),
                         compressionName);

// A TIFF whose colour profile declares far more than any real profile (here
// 17 MB of it) opens without the profile, the size checked from the
// directory before libtiff reads a byte of it, with a line that says so; a
// profile of ordinary size is still read.
TEST(TiffProfile, AProfileFarLargerThanAnyRealOneIsLeftOutAndThePhotoStillOpens) {
    for (const size_t bytes : {size_t(17) << 20, size_t(3000)}) {
        SCOPED_TRACE(bytes);
        const std::string path = tempPath("icc-" + std::to_string(bytes) + ".tif");
        {
            TIFF* tiff = TIFFOpen(path.c_str(), "w");
            ASSERT_NE(tiff, nullptr);
            TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, 8);
            TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, 4);
            TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
            TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
            TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
            TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
            TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, 4);
            std::vector<uint8_t> icc(bytes, 0x5a);
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(icc.size()), icc.data());
            std::vector<uint8_t> pixels(8 * 4 * 3, 0x80);
            ASSERT_GE(TIFFWriteEncodedStrip(tiff, 0, pixels.data(), tmsize_t(pixels.size())), 0);
            TIFFClose(tiff);
        }
        std::string logged;
        VXLogSetSink([](std::string_view entry, void* all) { static_cast<std::string*>(all)->append(entry); },
                     &logged);
        VXDocRef doc = nullptr;
        EXPECT_EQ(VXImageFormatCreateDocFromFile(path.c_str(), nullptr, nullptr, &doc), kVXNoErr);
        VXLogSetSink(nullptr, nullptr);
        EXPECT_NE(doc, nullptr);
        if (doc) VXDocRelease(doc);
        EXPECT_EQ(logged.find("the embedded colour profile of " + path) != std::string::npos,
                  bytes > (size_t(16) << 20))
            << logged;
    }
}
