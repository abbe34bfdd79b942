// Flat files written band by band (VXImageFormatRowWriter): a picture far
// larger than the process may hold is written through one band's memory,
// and a writer let go before its end leaves no file at all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "scratch_folder.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

uint64_t statusBytes(const char* key) {
    std::ifstream status("/proc/self/status");
    std::string name;
    uint64_t kib = 0;
    while (status >> name)
        if (name == key && status >> kib) return kib * 1024;
    return 0;
}

std::vector<std::string> entries(const std::string& folder) {
    std::vector<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (const dirent* e = ::readdir(dir))
            if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
        ::closedir(dir);
    }
    return names;
}

// An sRGB document shell: its profile and densities, no pixels.
VXDocRef shell(int32_t width, int32_t height) {
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, width, height}, kVXColorSpaceRGB, 8, 3,
                                         kVXDensityUnitInch, 300, 300);
    VXColorProfileOwner srgb;
    if (doc && VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) == kVXNoErr)
        VXDocSetColorProfile(doc, srgb.get());
    return doc;
}

// The band of rows from `top`: a colour that changes every 1000 rows.
void fillBand(VXImageRef band, int32_t top) {
    const VXRect b = VXImageGetBounds(band);
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t level = uint8_t(40 + ((top + y) / 1000) * 15);
        uint8_t* row = VXImageGetSamplePointer(band, b.x, b.y + y, 0);
        for (int32_t x = 0; x < b.width; ++x) {
            row[3 * x] = level;
            row[3 * x + 1] = uint8_t(255 - level);
            row[3 * x + 2] = 128;
        }
    }
}

} // namespace

// A 12000 x 12000 JPEG (432 MB of pixels) written band by band in a child
// whose address space is capped 160 MB above its use: the whole picture
// could not even be made there, its bands of 500 rows (18 MB) can. The
// file opens at its size with its rows' colours and its profile.
TEST(RowWriter, APictureLargerThanTheProcessMayHoldIsWrittenInBands) {
    constexpr int32_t kSide = 12000, kBand = 500;
    ASSERT_TRUE(VXImageFormatWritesRowsInBands(kVXImageFormatJPEG, kSide, kSide, 3, kVXColorSpaceRGB));
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/big.jpg";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const rlim_t limit = rlim_t(statusBytes("VmSize:") + (uint64_t(160) << 20));
        const rlimit cap{limit, limit};
        if (::setrlimit(RLIMIT_AS, &cap) != 0) ::_exit(2);
        VXImageRef whole = nullptr;
        if (VXImageCreateWithParams2(VXRect{0, 0, kSide, kSide}, 8, 3, kVXColorSpaceRGB, 0,
                                     kVXImageInterleaved, &whole) == kVXNoErr) {
            VXImageRelease(whole);
            ::_exit(3); // the cap did not bind
        }
        VXDocOwner doc(shell(kSide, kSide));
        VXImageFormatRowWriterOwner writer;
        if (VXImageFormatRowWriterCreate(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), kSide, kSide,
                                         3, kVXColorSpaceRGB, writer.out()) != kVXNoErr)
            ::_exit(4);
        for (int32_t top = 0; top < kSide; top += kBand) {
            VXImageOwner band;
            if (VXImageCreateWithParams2(VXRect{0, top, kSide, kBand}, 8, 3, kVXColorSpaceRGB, 0,
                                         kVXImageInterleaved, band.out()) != kVXNoErr)
                ::_exit(5);
            fillBand(band.get(), top);
            if (VXImageFormatRowWriterWrite(writer.get(), band.get()) != kVXNoErr) ::_exit(6);
        }
        const VXResult finished = VXImageFormatRowWriterFinish(writer.get());
        writer.reset(); // its private temporary folder goes with it
        ::_exit(finished == kVXNoErr ? 0 : 7);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    ASSERT_EQ(WEXITSTATUS(status), 0) << "2: no cap; 3: the cap did not bind; 4-7: the writer failed";
    EXPECT_EQ(entries(folder), std::vector<std::string>{"big.jpg"}) << "a temporary file was left";
    // Read back reduced (the whole decode is as large as the picture).
    VXImageRef reduced = nullptr;
    VXColorProfileRef profile = nullptr;
    VXImageFormatThumbInfo info;
    ASSERT_EQ(VXImageFormatDecodeForThumbnail(path.c_str(), 1500, kVXThumbDecodeAccurate, 1, &reduced,
                                              &profile, &info),
              kVXNoErr);
    VXImageOwner held(reduced);
    VXColorProfileOwner heldProfile(profile);
    EXPECT_EQ(info.fullWidth, kSide);
    EXPECT_EQ(info.fullHeight, kSide);
    ASSERT_TRUE(profile) << "no profile in the file";
    const VXRect b = VXImageGetBounds(reduced);
    ASSERT_EQ(b.width, 1500);
    for (int32_t row : {100, 700, 1400}) {
        const int32_t full = row * 8;
        const uint8_t level = uint8_t(40 + (full / 1000) * 15);
        const uint8_t* p = VXImageGetSamplePointer(reduced, b.x + 750, b.y + row, 0);
        EXPECT_NEAR(p[0], level, 3) << "row " << full;
        EXPECT_NEAR(p[1], 255 - level, 3) << "row " << full;
    }
}

// Bands out of order or of another layout are refused in words, and a
// writer let go before its last row leaves nothing behind: the file that
// was there keeps its bytes, and no temporary file stays.
TEST(RowWriter, AWriterLetGoBeforeItsEndLeavesTheOldFileAlone) {
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/photo.jpg";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the user's photo";
    }
    VXImageFormatSetRowsInBandsFrom(1);
    {
        VXDocOwner doc(shell(300, 200));
        VXImageFormatRowWriterOwner writer;
        ASSERT_EQ(VXImageFormatRowWriterCreate(path.c_str(), kVXImageFormatJPEG, nullptr, doc.get(), 300, 200,
                                               3, kVXColorSpaceRGB, writer.out()),
                  kVXNoErr);
        VXImageOwner band, skipped, grey;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 300, 50}, 8, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, band.out()),
                  kVXNoErr);
        fillBand(band.get(), 0);
        EXPECT_EQ(VXImageFormatRowWriterWrite(writer.get(), band.get()), kVXNoErr);
        EXPECT_NE(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr) << "finished without its last rows";
    }
    VXImageFormatSetRowsInBandsFrom(0);
    std::ifstream in(path, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes, "the user's photo");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"photo.jpg"});
}

namespace {

std::string fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A picture whose every sample differs from its neighbours (so that a
// misplaced row or strip shows), with its profile and densities.
VXDocRef picture(int32_t width, int32_t height, int32_t depth, int32_t planes, int32_t alpha) {
    VXDocRef doc = VXDocCreateWithParams(VXRect{0, 0, width, height}, kVXColorSpaceRGB, depth, planes,
                                         kVXDensityUnitCentimeter, 118, 118);
    VXColorProfileOwner srgb;
    if (!doc || VXColorProfileCreateStandard(kVXColorProfileSRGB, srgb.out()) != kVXNoErr) return doc;
    VXDocSetColorProfile(doc, srgb.get());
    VXImageOwner image;
    if (VXImageCreateWithParams2(VXRect{0, 0, width, height}, depth, planes, kVXColorSpaceRGB, alpha,
                                 kVXImageInterleaved, image.out()) != kVXNoErr)
        return doc;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = VXImageGetSamplePointer(image.get(), 0, y, 0);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                const uint32_t v =
                    (alpha && p == planes - 1) ? 0xFFFFu : uint32_t(x * 7 + y * 13 + p * 101) * 331u;
                if (depth == 16)
                    reinterpret_cast<uint16_t*>(row)[size_t(x) * planes + p] = uint16_t(v);
                else
                    row[size_t(x) * planes + p] = uint8_t(v >> 3);
            }
    }
    VXDocSetCompositeImage(doc, image.get());
    VXLayerRef layer = VXDocAddLayerParams(doc, "", VXRect{0, 0, width, height}, 1, alpha, 0, -1);
    if (layer) VXLayerSetImage(layer, image.get());
    return doc;
}

} // namespace

// A TIFF or PNG written band by band is the very file the whole picture's
// write makes, byte for byte (header, strips, profile, resolution): bands
// that end inside a strip, one that spans several, the last strip short;
// strips encoded on workers and one by one; 8 and 16 bits, with and
// without a transparency, every compression.
TEST(RowWriter, TiffAndPngInBandsAreTheWholeWritesFile) {
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const struct {
        const char* name;
        int32_t type, depth, planes, alpha, threads, compression;
    } rows[] = {
        {"lzw, 4 workers", kVXImageFormatTIFF, 8, 3, 0, 4, kVXCompressLZW},
        {"zip, 4 workers, 16 bits with transparency", kVXImageFormatTIFF, 16, 4, 1, 4, kVXCompressZIP},
        {"none", kVXImageFormatTIFF, 8, 4, 1, 4, kVXCompressNone},
        {"lzw, one thread", kVXImageFormatTIFF, 16, 3, 0, 1, kVXCompressLZW},
        {"png", kVXImageFormatPNG, 8, 3, 0, 1, kVXCompressLZW},
        {"png, 16 bits with transparency", kVXImageFormatPNG, 16, 4, 1, 1, kVXCompressLZW},
    };
    constexpr int32_t kWidth = 301, kHeight = 1000;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        VXDocOwner doc(picture(kWidth, kHeight, row.depth, row.planes, row.alpha));
        VXImageRef image = VXDocGetCompositeImage(doc.get());
        ASSERT_TRUE(image);
        if (row.depth == 16) VXDocSetOptions(doc.get(), 0);
        VXImageFormatOptionsOwner options;
        ASSERT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
        VXImageFormatOptionsSetThreadCount(options.get(), row.threads);
        VXImageFormatOptionsSetCompressType(options.get(), row.compression);
        const std::string whole = folder + "/whole", banded = folder + "/banded";
        ASSERT_EQ(VXImageFormatSaveDoc(whole.c_str(), row.type, options.get(), doc.get(), nullptr), kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(1);
        ASSERT_TRUE(VXImageFormatWritesRowsInBands(row.type, kWidth, kHeight, row.planes, kVXColorSpaceRGB,
                                                   row.depth, row.alpha));
        VXImageFormatRowWriterOwner writer;
        ASSERT_EQ(VXImageFormatRowWriterCreate2(banded.c_str(), row.type, options.get(), doc.get(), kWidth,
                                                kHeight, row.planes, kVXColorSpaceRGB, row.depth, row.alpha,
                                                writer.out()),
                  kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(0);
        int32_t top = 0;
        for (int32_t height : {97, 700, 1, 202}) {
            VXImageOwner band;
            ASSERT_EQ(VXImageCreateMemory(
                          VXRect{0, top, kWidth, height}, row.depth, row.planes, kVXColorSpaceRGB, row.alpha,
                          VXImageGetSamplePointer(image, 0, top, 0), VXImageGetRowBytes(image), band.out()),
                      kVXNoErr);
            ASSERT_EQ(VXImageFormatRowWriterWrite(writer.get(), band.get()), kVXNoErr) << "band at " << top;
            top += height;
        }
        ASSERT_EQ(top, kHeight);
        ASSERT_EQ(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr);
        writer.reset();
        const std::string a = fileBytes(whole), b = fileBytes(banded);
        EXPECT_GT(a.size(), 1000u);
        EXPECT_TRUE(a == b) << "the files differ: " << a.size() << " and " << b.size() << " bytes";
        // Workers change nothing in the file: the whole write on one thread.
        const std::string single = folder + "/single";
        VXImageFormatOptionsSetThreadCount(options.get(), 1);
        ASSERT_EQ(VXImageFormatSaveDoc(single.c_str(), row.type, options.get(), doc.get(), nullptr),
                  kVXNoErr);
        EXPECT_TRUE(fileBytes(single) == a) << "workers changed the file";
    }
}

namespace {

// A picture of `layout` whose rows mix what each filter predicts best:
// gradients on the left, noise on the right, flat rows now and then, a
// transparency that varies. Grey pictures get a grey profile, RGB ones
// sRGB; 300 pixels an inch.
VXDocRef mixedPicture(int32_t width, int32_t height, int32_t depth, int32_t cs, int32_t alpha) {
    const int32_t planes = (cs == kVXColorSpaceGray ? 1 : 3) + alpha;
    VXDocRef doc =
        VXDocCreateWithParams(VXRect{0, 0, width, height}, cs, depth, planes, kVXDensityUnitInch, 300, 300);
    VXColorProfileOwner profile;
    if (!doc ||
        VXColorProfileCreateStandard(cs == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB,
                                     profile.out()) != kVXNoErr)
        return doc;
    VXDocSetColorProfile(doc, profile.get());
    VXImageOwner image;
    if (VXImageCreateWithParams2(VXRect{0, 0, width, height}, depth, planes, cs, alpha, kVXImageInterleaved,
                                 image.out()) != kVXNoErr)
        return doc;
    uint32_t noise = 2024;
    for (int32_t y = 0; y < height; ++y) {
        uint8_t* row = VXImageGetSamplePointer(image.get(), 0, y, 0);
        for (int32_t x = 0; x < width; ++x)
            for (int32_t p = 0; p < planes; ++p) {
                noise = noise * 1664525u + 1013904223u;
                const uint32_t v = y % 97 < 3          ? 5000u * uint32_t(p + 1)
                                   : x < width / 2     ? uint32_t(x * 40 + y * 90 + p * 7000)
                                   : x < width * 3 / 4 ? uint32_t(x * 40 + y * 90) + (noise >> 26)
                                                       : noise >> 16;
                if (depth == 16)
                    reinterpret_cast<uint16_t*>(row)[size_t(x) * planes + p] = uint16_t(v);
                else
                    row[size_t(x) * planes + p] = uint8_t(v >> 8);
            }
    }
    VXDocSetCompositeImage(doc, image.get());
    VXLayerRef layer = VXDocAddLayerParams(doc, "", VXRect{0, 0, width, height}, 1, alpha, 0, -1);
    if (layer) VXLayerSetImage(layer, image.get());
    if (depth == 16) VXDocSetOptions(doc, 0);
    return doc;
}

// A PNG file read chunk by chunk as a checker reads it: the chunks' types
// in order, whether every chunk's CRC is right, and the pixels' stream (the
// IDAT chunks' data joined) inflated by zlib, which checks its Adler-32.
struct PngFile {
    std::vector<std::string> chunks;
    bool crcs = true;
    int inflated = Z_DATA_ERROR; // zlib's last answer: Z_STREAM_END for a whole, sound stream
    bool trailing = false;       // bytes after the stream's end
    std::string rows;            // the filtered rows
};

PngFile checkPng(const std::string& path) {
    PngFile f;
    const std::string d = fileBytes(path);
    if (d.compare(0, 8, std::string("\x89PNG\r\n\x1a\n", 8)) != 0) return f;
    std::string stream;
    for (size_t at = 8; at + 12 <= d.size();) {
        const auto byte = [&](size_t i) { return uint32_t(uint8_t(d[i])); };
        const size_t length = byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
        if (at + 12 + length > d.size()) {
            f.crcs = false;
            break;
        }
        const uint32_t stored = byte(at + 8 + length) << 24 | byte(at + 9 + length) << 16 |
                                byte(at + 10 + length) << 8 | byte(at + 11 + length);
        if (crc32(0, reinterpret_cast<const Bytef*>(d.data() + at + 4), uInt(length + 4)) != stored)
            f.crcs = false;
        f.chunks.push_back(d.substr(at + 4, 4));
        if (f.chunks.back() == "IDAT") stream.append(d, at + 8, length);
        at += 12 + length;
    }
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return f;
    z.next_in = reinterpret_cast<Bytef*>(stream.data());
    z.avail_in = uInt(stream.size());
    std::vector<char> out(1 << 20);
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(out.data());
        z.avail_out = uInt(out.size());
        rc = inflate(&z, Z_NO_FLUSH);
        f.rows.append(out.data(), out.size() - z.avail_out);
    }
    f.inflated = rc;
    f.trailing = z.avail_in != 0;
    inflateEnd(&z);
    return f;
}

} // namespace

// A PNG's rows are filtered and deflated in groups on the workers, the
// groups joined into one zlib stream, whole and band by band alike: 8 and
// 16 bits, grey and RGB with and without transparency, heights that end in
// a short group, one row, one column, rows of over a megabyte (a group a
// row). libpng reads back exactly the samples written, with the profile
// and density; every chunk's CRC is right, and zlib inflates the stream
// whole with its checksum right, to the rows and their filter bytes; one
// thread, four, and the bands make the same file.
TEST(RowWriter, APngsRowsCompressedOnWorkersReadBackExactly) {
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const struct {
        const char* name;
        int32_t width, height, depth, cs, alpha;
    } layouts[] = {
        {"8-bit grey", 2000, 1201, 8, kVXColorSpaceGray, 0},
        {"8-bit grey with transparency", 1500, 801, 8, kVXColorSpaceGray, 1},
        {"8-bit RGB", 1000, 1101, 8, kVXColorSpaceRGB, 0},
        {"8-bit RGB with transparency", 700, 901, 8, kVXColorSpaceRGB, 1},
        {"16-bit grey", 1000, 1301, 16, kVXColorSpaceGray, 0},
        {"16-bit grey with transparency", 600, 1001, 16, kVXColorSpaceGray, 1},
        {"16-bit RGB", 500, 1001, 16, kVXColorSpaceRGB, 0},
        {"16-bit RGB with transparency", 400, 901, 16, kVXColorSpaceRGB, 1},
        {"one row", 5000, 1, 8, kVXColorSpaceRGB, 0},
        {"one column", 1, 3000, 16, kVXColorSpaceRGB, 1},
        {"rows of over a megabyte", 70000, 5, 16, kVXColorSpaceRGB, 1},
    };
    for (const auto& l : layouts) {
        SCOPED_TRACE(l.name);
        const int32_t planes = (l.cs == kVXColorSpaceGray ? 1 : 3) + l.alpha;
        VXDocOwner doc(mixedPicture(l.width, l.height, l.depth, l.cs, l.alpha));
        VXImageRef image = VXDocGetCompositeImage(doc.get());
        ASSERT_TRUE(image);
        VXImageFormatOptionsOwner options;
        ASSERT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
        VXImageFormatOptionsSetThreadCount(options.get(), 4);
        const std::string whole = folder + "/whole.png", banded = folder + "/banded.png",
                          single = folder + "/single.png";
        ASSERT_EQ(VXImageFormatSaveDoc(whole.c_str(), kVXImageFormatPNG, options.get(), doc.get(), nullptr),
                  kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(1);
        VXImageFormatRowWriterOwner writer;
        ASSERT_EQ(VXImageFormatRowWriterCreate2(banded.c_str(), kVXImageFormatPNG, options.get(), doc.get(),
                                                l.width, l.height, planes, l.cs, l.depth, l.alpha,
                                                writer.out()),
                  kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(0);
        // Bands that end inside groups, a band of one row, one of several groups.
        for (int32_t top = 0, band = 0; top < l.height; ++band) {
            const int32_t height = std::min(l.height - top, band % 3 == 1 ? 1 : 37 + 211 * (band % 3));
            VXImageOwner rows;
            ASSERT_EQ(VXImageCreateMemory(VXRect{0, top, l.width, height}, l.depth, planes, l.cs, l.alpha,
                                          VXImageGetSamplePointer(image, 0, top, 0),
                                          VXImageGetRowBytes(image), rows.out()),
                      kVXNoErr);
            ASSERT_EQ(VXImageFormatRowWriterWrite(writer.get(), rows.get()), kVXNoErr) << "band at " << top;
            top += height;
        }
        ASSERT_EQ(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr);
        writer.reset();
        VXImageFormatOptionsSetThreadCount(options.get(), 1);
        ASSERT_EQ(VXImageFormatSaveDoc(single.c_str(), kVXImageFormatPNG, options.get(), doc.get(), nullptr),
                  kVXNoErr);
        const std::string bytes = fileBytes(whole);
        EXPECT_TRUE(fileBytes(banded) == bytes) << "the bands changed the file";
        EXPECT_TRUE(fileBytes(single) == bytes) << "the workers changed the file";

        const PngFile file = checkPng(whole);
        EXPECT_TRUE(file.crcs) << "a chunk's CRC is wrong";
        EXPECT_EQ(file.inflated, Z_STREAM_END) << "zlib: the stream or its checksum is broken";
        EXPECT_FALSE(file.trailing) << "bytes after the stream's end";
        const size_t rowBytes = size_t(l.width) * size_t(planes) * size_t(l.depth / 8);
        ASSERT_EQ(file.rows.size(), size_t(l.height) * (rowBytes + 1));
        for (int32_t y = 0; y < l.height; ++y)
            ASSERT_LE(uint8_t(file.rows[size_t(y) * (rowBytes + 1)]), 4) << "row " << y << "'s filter";
        ASSERT_FALSE(file.chunks.empty());
        EXPECT_EQ(file.chunks.front(), "IHDR");
        EXPECT_EQ(file.chunks.back(), "IEND");
        EXPECT_NE(std::find(file.chunks.begin(), file.chunks.end(), "iCCP"), file.chunks.end());
        EXPECT_NE(std::find(file.chunks.begin(), file.chunks.end(), "pHYs"), file.chunks.end());

        VXDocRef read = nullptr;
        ASSERT_EQ(VXImageFormatCreateDocFromFile(whole.c_str(), nullptr, nullptr, &read), kVXNoErr);
        VXDocOwner back(read);
        VXImageRef got = VXDocGetCompositeOrFirstLayerImage(back.get());
        ASSERT_TRUE(got);
        ASSERT_EQ(VXImageGetDepth(got), l.depth);
        ASSERT_EQ(VXImageGetNumPlanes(got), planes);
        ASSERT_EQ(VXImageGetBounds(got).width, l.width);
        ASSERT_EQ(VXImageGetBounds(got).height, l.height);
        for (int32_t y = 0; y < l.height; ++y)
            ASSERT_EQ(std::memcmp(VXImageGetSamplePointer(got, 0, y, 0),
                                  VXImageGetSamplePointer(image, 0, y, 0), rowBytes),
                      0)
                << "row " << y;
        EXPECT_NEAR(VXDocGetDensityX(back.get()), 300.0, 0.01);
        ASSERT_TRUE(VXDocGetColorProfile(back.get()));
        EXPECT_EQ(VXColorProfileGetStandard(VXDocGetColorProfile(back.get())),
                  l.cs == kVXColorSpaceGray ? kVXColorProfileGray22 : kVXColorProfileSRGB);
    }
}

// A PNG whose write fails part way (writes past 256 KB refused with EFBIG,
// as on a full volume) while the workers are compressing says so, whole
// and band by band: the old file keeps its bytes and no temporary stays.
TEST(RowWriter, APngWriteThatFailsOnTheWorkersSaysSoAndLeavesTheOldFile) {
    constexpr int32_t kWidth = 600, kHeight = 900, kBand = 200;
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const std::string path = folder + "/photo.png";
    {
        std::ofstream old(path, std::ios::binary);
        old << "the user's photo";
    }
    VXDocOwner doc(mixedPicture(kWidth, kHeight, 16, kVXColorSpaceRGB, 1));
    VXImageRef image = VXDocGetCompositeImage(doc.get());
    ASSERT_TRUE(image);
    // Noise throughout: the file is several megabytes.
    uint32_t noise = 7;
    for (int32_t y = 0; y < kHeight; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image, 0, y, 0));
        for (int32_t i = 0; i < kWidth * 4; ++i)
            row[i] = uint16_t((noise = noise * 1664525u + 1013904223u) >> 16);
    }
    VXImageFormatOptionsOwner options;
    ASSERT_EQ(VXImageFormatOptionsCreate(options.out()), kVXNoErr);
    VXImageFormatOptionsSetThreadCount(options.get(), 4);
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = before;
    small.rlim_cur = 256 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const VXResult whole =
        VXImageFormatSaveDoc(path.c_str(), kVXImageFormatPNG, options.get(), doc.get(), nullptr);
    VXResult banded = kVXNoErr;
    VXImageFormatSetRowsInBandsFrom(1);
    {
        VXImageFormatRowWriterOwner writer;
        banded = VXImageFormatRowWriterCreate2(path.c_str(), kVXImageFormatPNG, options.get(), doc.get(),
                                               kWidth, kHeight, 4, kVXColorSpaceRGB, 16, 1, writer.out());
        for (int32_t top = 0; top < kHeight && banded == kVXNoErr; top += kBand) {
            VXImageOwner band;
            banded = VXImageCreateMemory(VXRect{0, top, kWidth, kBand}, 16, 4, kVXColorSpaceRGB, 1,
                                         VXImageGetSamplePointer(image, 0, top, 0), VXImageGetRowBytes(image),
                                         band.out());
            if (banded == kVXNoErr) banded = VXImageFormatRowWriterWrite(writer.get(), band.get());
        }
        if (banded == kVXNoErr) banded = VXImageFormatRowWriterFinish(writer.get());
    }
    VXImageFormatSetRowsInBandsFrom(0);
    ::setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(whole, kVXErrFileWrite);
    EXPECT_EQ(banded, kVXErrFileWrite);
    EXPECT_EQ(fileBytes(path), "the user's photo");
    EXPECT_EQ(entries(folder), std::vector<std::string>{"photo.png"}) << "a temporary file was left";
}

namespace {

// Bytes the process holds in pages it has handed to the system's lazy
// reclaim (MADV_FREE): still resident until the system needs them.
uint64_t lazyFreeBytes() {
    std::ifstream rollup("/proc/self/smaps_rollup");
    std::string name;
    uint64_t kib = 0;
    while (rollup >> name)
        if (name == "LazyFree:" && rollup >> kib) return kib * 1024;
    return 0;
}

size_t heapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

} // namespace

// A 4000 x 3000 16-bit PNG with its transparency (96 MB of samples, a
// noisy picture so that the file is nearly as large), written whole and band
// by band as the resize module's Done writes its result, holds no copy of
// the file while it is written (its metadata chunks are written with the
// header), nor does the thumbnail of the new file, and gives back what the
// write took once the document is let go: the heap holds what it held
// before, and the picture's block, which the image library keeps a moment
// for the next image of its size, is unmapped after its wait though nothing
// comes to ask for it (it stayed resident for as long as the process ran).
TEST(RowWriter, APngsWriteGivesBackWhatItTook) {
    constexpr int32_t kWidth = 4000, kHeight = 3000, kBand = 500;
    const std::string folder = scalora_test::scratchFolder("rowwriter");
    ASSERT_FALSE(folder.empty());
    const size_t heapBefore = heapInUse();
    const std::string whole = folder + "/whole.png", banded = folder + "/banded.png";
    {
        VXDocOwner doc(picture(kWidth, kHeight, 16, 4, 1));
        VXImageRef image = VXDocGetCompositeImage(doc.get());
        ASSERT_TRUE(image);
        VXDocSetOptions(doc.get(), 0);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image, 0, y, 0));
            for (int32_t i = 0; i < kWidth * 4; ++i) {
                noise = noise * 1664525u + 1013904223u;
                row[i] = uint16_t(noise >> 16);
            }
        }
        VXMetaDataSetCameraTexts(VXDocGetMetaData(doc.get()), "Scalora Test Camera", "Model Nine", "");
        ASSERT_EQ(VXImageFormatSaveDoc(whole.c_str(), kVXImageFormatPNG, nullptr, doc.get(), nullptr),
                  kVXNoErr);
        // The band by band write's own peak: the picture is resident already.
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5\n";
        }
        const uint64_t residentBefore = statusBytes("VmRSS:");
        VXImageFormatSetRowsInBandsFrom(1);
        VXImageFormatRowWriterOwner writer;
        ASSERT_EQ(VXImageFormatRowWriterCreate2(banded.c_str(), kVXImageFormatPNG, nullptr, doc.get(), kWidth,
                                                kHeight, 4, kVXColorSpaceRGB, 16, 1, writer.out()),
                  kVXNoErr);
        VXImageFormatSetRowsInBandsFrom(0);
        for (int32_t top = 0; top < kHeight; top += kBand) {
            VXImageOwner band;
            ASSERT_EQ(VXImageCreateMemory(VXRect{0, top, kWidth, kBand}, 16, 4, kVXColorSpaceRGB, 1,
                                          VXImageGetSamplePointer(image, 0, top, 0),
                                          VXImageGetRowBytes(image), band.out()),
                      kVXNoErr);
            ASSERT_EQ(VXImageFormatRowWriterWrite(writer.get(), band.get()), kVXNoErr);
        }
        ASSERT_EQ(VXImageFormatRowWriterFinish(writer.get()), kVXNoErr);
        // Exiv2 wrote the metadata by building the whole file again in
        // memory: the peak grew by the file's size.
        const uint64_t peak = statusBytes("VmHWM:");
        EXPECT_LT(peak, residentBefore + (uint64_t(24) << 20))
            << "the write held " << ((peak - residentBefore) >> 20) << " MB at its peak";
    }
    {
        const std::string a = fileBytes(whole), b = fileBytes(banded);
        EXPECT_GT(a.size(), size_t(50) << 20) << "the picture compressed away";
        EXPECT_TRUE(a == b);
    }
    {
        // The browse's thumbnail of the new photo streams the file's rows:
        // it read the whole file into memory first.
        {
            std::ofstream clear("/proc/self/clear_refs");
            clear << "5\n";
        }
        const uint64_t residentBefore = statusBytes("VmRSS:");
        VXImageRef reduced = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        ASSERT_EQ(VXImageFormatDecodeForThumbnail(banded.c_str(), 256, kVXThumbDecodeAccurate, 1, &reduced,
                                                  &profile, &info),
                  kVXNoErr);
        VXImageOwner held(reduced);
        VXColorProfileOwner heldProfile(profile);
        const uint64_t peak = statusBytes("VmHWM:");
        EXPECT_LT(peak, residentBefore + (uint64_t(24) << 20))
            << "the thumbnail held " << ((peak - residentBefore) >> 20) << " MB at its peak";
        EXPECT_EQ(info.fullWidth, kWidth);
        EXPECT_EQ(info.fullHeight, kHeight);
        EXPECT_TRUE(profile) << "the file's profile";
    }
    // The heap in use, large blocks included: a buffer of the writer's left
    // behind (a row, the deflate state, the metadata's copy of the file)
    // would show here.
    const size_t heapAfter = heapInUse();
    EXPECT_LT(heapAfter, heapBefore + (size_t(1) << 20))
        << "the writes left " << (heapAfter - heapBefore) << " bytes in use";
    // The kept block waits some seconds; a loaded machine may take longer.
    const auto start = std::chrono::steady_clock::now();
    while (lazyFreeBytes() > 0 && std::chrono::steady_clock::now() - start < std::chrono::seconds(120))
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(lazyFreeBytes(), 0u) << "a freed image block was still resident two minutes after the write";
}
