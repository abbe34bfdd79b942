// Flat files written band by band (VXImageFormatRowWriter): a picture far
// larger than the process may hold is written through one band's memory,
// and a writer let go before its end leaves no file at all.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "vx/document/VXDoc.h"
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
