/*
 * Exercises colour profiles from creation to pixels: making them by code, name, bytes or file,
 * listing the installed ones, converting images, reusing transforms and applying soft-proof cubes.
 * Most conversion tests take a profile from standard(), fill an image with a ramp or a seeded
 * pseudo-random chart, convert it, and compare samples with lcms2's own result or with a second
 * route through the same API. Owning pointers release profiles and images when an ASSERT leaves a
 * test early. Some tests touch state outside themselves: the user's colour folder, the
 * process-wide printer source and lcms2's adaptation state.
 */
#include "vx/imaging/VXColorProfile.h"

#include <gtest/gtest.h>
#include <lcms2.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "image_test_support.h"
#include "printer_profile.h"

namespace {

// Lets a unique_ptr give up its one reference through the C-style release call, so a test that
// returns early from an ASSERT doesn't leak the profile.
struct ProfileDeleter {
    void operator()(VXColorProfile* p) const { VXColorProfileRelease(p); }
};
using ProfilePtr = std::unique_ptr<VXColorProfile, ProfileDeleter>;
// Uses EXPECT rather than ASSERT because a fatal gtest assertion returns without a value and so
// can't stand in a function that returns one. If creation fails, the caller gets an empty pointer,
// which the first test checks before use.
ProfilePtr standard(uint32_t code) {
    VXColorProfileRef p = nullptr;
    EXPECT_EQ(VXColorProfileCreateStandard(code, &p), kVXNoErr);
    return ProfilePtr(p);
}

// Two calls with the same arguments give identical images, so tests convert one and keep the other
// as the original. Plane 0 rises from left to right, plane 1 from top to bottom and plane 2 along
// the diagonal, each reaching full scale in the last pixel.
ImagePtr gradient(int depth, int planes, int transparency, int layout) {
    VXImageRef image = nullptr;
    EXPECT_EQ(VXImageCreateWithParams2({0, 0, 64, 48}, depth, planes, kVXColorSpaceRGB, transparency, layout,
                                       &image),
              kVXNoErr);
    const uint32_t max = depth == 16 ? 65535 : 255;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int p = 0; p < planes; ++p) {
                // The divisors are the largest coordinates: 63 for x, 47 for y and 63 + 47 = 110
                // for the diagonal. A fourth plane is constant, 1234 at 16 bits and 1234 % 256 =
                // 210 at 8 bits, so any change to transparency stands out.
                uint32_t v = p == 0   ? x * max / 63
                             : p == 1 ? y * max / 47
                             : p == 2 ? (x + y) * max / 110
                                      : 1234 % (max + 1);
                // The sample is addressed through the image, so the same loop fills interleaved
                // and planar layouts without knowing where a plane or row starts.
                uint8_t* s = VXImageGetSamplePointer(image, x, y, p);
                if (depth == 16)
                    *reinterpret_cast<uint16_t*>(s) = uint16_t(v);
                else
                    *s = uint8_t(v);
            }
    return ImagePtr(image);
}

} // namespace

TEST(VXColorProfile, StandardProfilesAndNames) {
    struct Case {
        uint32_t code;
        const char* name;
        int colorSpace;
    } cases[] = {
        {kVXColorProfileSRGB, kVXColorProfileDisplayNameSRGB, kVXColorSpaceRGB},
        {kVXColorProfileAdobeRGB, kVXColorProfileDisplayNameAdobeRGB1998, kVXColorSpaceRGB},
        {kVXColorProfileProPhoto, kVXColorProfileDisplayNameProPhoto, kVXColorSpaceRGB},
        {kVXColorProfileProPhoto22, kVXColorProfileDisplayNameProPhoto22, kVXColorSpaceRGB},
        {kVXColorProfileGray22, kVXColorProfileDisplayNameGray22, kVXColorSpaceGray},
        {kVXColorProfileLab, kVXColorProfileDisplayNameLab, kVXColorSpaceLab},
        {kVXColorProfileProPhotoLinear, kVXColorProfileDisplayNameProPhotoLinear, kVXColorSpaceRGB},
    };
    for (const auto& c : cases) {
        ProfilePtr p = standard(c.code);
        ASSERT_TRUE(p);
        EXPECT_TRUE(VXColorProfileIsValid(p.get()));
        // The code must come back from the profile itself; further down a profile built from
        // nothing but the ICC bytes has to report the same code, so recognition can't rest on how
        // the profile was made.
        EXPECT_EQ(VXColorProfileGetStandard(p.get()), c.code);
        EXPECT_EQ(VXColorProfileGetDisplayName(p.get()), c.name);
        EXPECT_EQ(VXColorProfileGetColorSpaceType(p.get()), c.colorSpace);
        // The same profile by name, and again from its own ICC bytes.
        VXColorProfileRef byName = nullptr;
        ASSERT_EQ(VXColorProfileCreateWithName(c.name, &byName), kVXNoErr) << c.name;
        EXPECT_TRUE(VXColorProfileEqual(byName, p.get()));
        VXColorProfileRelease(byName);
        size_t size = 0;
        const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
        VXColorProfileRef fromData = nullptr;
        ASSERT_EQ(VXColorProfileCreateWithICCData(icc, size, &fromData), kVXNoErr);
        EXPECT_EQ(VXColorProfileGetStandard(fromData), c.code);
        VXColorProfileRelease(fromData);
    }
    // The first character takes the highest byte: p is 0x70 and 2 is 0x32, hence 0x70703232.
    EXPECT_EQ(VXFourCC('p', 'p', '2', '2'), 0x70703232u);
    // One handle serves both failing calls and is checked once afterwards, so neither may store
    // anything in it.
    VXColorProfileRef none = nullptr;
    EXPECT_EQ(VXColorProfileCreateWithName("No Such Profile", &none), kVXErrColorProfile);
    EXPECT_EQ(VXColorProfileCreateStandard(VXFourCC('x', 'x', 'x', 'x'), &none), kVXErrColorProfile);
    EXPECT_EQ(none, nullptr);
}

// A profile read from a file another session wrote is that session's
// standard profile: made at another time (the header's date) or with its
// identifier filled in, it is still equal and still the standard one, and
// a standard profile's bytes are the same whenever they are made.
TEST(VXColorProfile, TheSameProfileMadeAtAnotherTimeIsEqual) {
    for (uint32_t code : {kVXColorProfileSRGB, kVXColorProfileAdobeRGB, kVXColorProfileProPhoto22}) {
        SCOPED_TRACE(code);
        ProfilePtr made = standard(code);
        size_t size = 0;
        const uint8_t* data = VXColorProfileGetICCData(made.get(), &size);
        // An ICC header is 128 bytes long; the fixed offsets used below all lie inside it, so this
        // must hold before they are read or changed.
        ASSERT_GT(size, 128u);
        std::vector<uint8_t> bytes(data, data + size);
        // The fixed date: the same bytes in every session.
        EXPECT_EQ(bytes[24], 2020 >> 8);
        // ICC numbers are big-endian: 2020 is 0x07E4, so byte 24 holds 7 and byte 25 holds 0xE4.
        EXPECT_EQ(bytes[25], 2020 & 0xFF);
        std::vector<uint8_t> later = bytes;
        // The header's date is six 16-bit numbers from byte 24 on: year, month, day, hour, minute,
        // second. Byte 27 is the low byte of the month and byte 35 that of the seconds. Bytes 84
        // to 99 are the profile's identifier.
        later[27] = 7;  // another month
        later[35] = 42; // another second
        for (size_t i = 84; i < 100; ++i)
            later[i] = uint8_t(i); // an identifier filled in
        VXColorProfileRef read = nullptr;
        ASSERT_EQ(VXColorProfileCreateWithICCData(later.data(), later.size(), &read), kVXNoErr);
        ProfilePtr other(read);
        EXPECT_TRUE(VXColorProfileEqual(made.get(), other.get()));
        EXPECT_EQ(VXColorProfileGetStandard(other.get()), code);
        // Any other byte makes another profile.
        std::vector<uint8_t> changed = bytes;
        // One bit changes near the end of the tag data and one in the header outside the date and
        // identifier, so a comparison that ignores more than those two fields would be caught.
        changed[size - 5] ^= 0x40;
        changed[44] ^= 1; // the header's flags
        VXColorProfileRef third = nullptr;
        // The altered bytes may be refused as a profile, and then there is nothing to compare. If
        // they are accepted, the result must differ from the original.
        if (VXColorProfileCreateWithICCData(changed.data(), changed.size(), &third) == kVXNoErr) {
            ProfilePtr different(third);
            EXPECT_FALSE(VXColorProfileEqual(made.get(), different.get()));
        }
    }
}

TEST(VXColorProfile, GarbageICCDataIsRefusedAndKeepsTheOldData) {
    ProfilePtr p = standard(kVXColorProfileSRGB);
    // 300 bytes are more than the 128-byte header, so the refusal has to come from the content and
    // not just from a length too small for a header.
    std::vector<uint8_t> garbage(300, 0x5A);
    EXPECT_EQ(VXColorProfileSetICCData(p.get(), garbage.data(), garbage.size()), kVXErrColorProfile);
    // The failed call must leave the profile as it was: it still reports sRGB, and its bytes are
    // still there to be cut in half below.
    EXPECT_EQ(VXColorProfileGetStandard(p.get()), kVXColorProfileSRGB);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
    // A truncated copy of a real profile is refused too.
    VXColorProfileRef cut = nullptr;
    // The header's size field still gives the full length, while half of the bytes are present.
    EXPECT_EQ(VXColorProfileCreateWithICCData(icc, size / 2, &cut), kVXErrColorProfile);
    EXPECT_EQ(cut, nullptr);
}

// A profile whose description claims sixteen million text records in a few
// bytes: reading it must not cost hundreds of megabytes.
TEST(VXColorProfile, ATagClaimingHugeTablesCostsNoMemory) {
    ProfilePtr p = standard(kVXColorProfileSRGB);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
    std::vector<uint8_t> bytes(icc, icc + size);
    // ICC fields are big-endian whatever the processor, so they are put together and taken apart
    // byte by byte. Both helpers look at the vector at the time of the call and so keep working
    // after the insert below has moved its storage.
    auto be32 = [&](size_t at) {
        return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
               bytes[at + 3];
    };
    auto put32 = [&](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
    };
    const uint32_t offset = uint32_t(bytes.size());
    // A multi-localised text tag: its type, four reserved bytes, a record count of 0x01000000 =
    // 16777216 and a record size of 12. One real record follows, for en-US, with 4 bytes of text
    // at offset 16 + 12 = 28: the UTF-16 letters xy. At 12 bytes a record, the claimed table would
    // need about 200 MB, yet the tag has 32 bytes.
    const uint8_t table[] = {'m', 'l', 'u', 'c', 0, 0, 0, 0, 0x01, 0, 0, 0,  0, 0,   0, 12,
                             'e', 'n', 'U', 'S', 0, 0, 0, 4, 0,    0, 0, 28, 0, 'x', 0, 'y'};
    bytes.insert(bytes.end(), std::begin(table), std::end(table));
    bool pointed = false;
    // The tag count stands right after the header at byte 128, and the 12-byte entries start at
    // 132: a four-letter signature, an offset and a size. Entry 2, for example, starts at 132 + 24
    // = 156.
    for (uint32_t i = 0, count = be32(128); i < count; ++i) {
        const size_t entry = 132 + size_t(i) * 12;
        if (std::memcmp(&bytes[entry], "desc", 4) == 0) {
            // The description entry is pointed at the appended table. The old description stays in
            // the file unused, so no other tag moves and no other offset needs changing.
            put32(entry + 4, offset);
            put32(entry + 8, uint32_t(sizeof table));
            pointed = true;
        }
    }
    // Without a redirected description the rest would measure an ordinary profile and pass without
    // testing anything.
    ASSERT_TRUE(pointed);
    // The header's first field is the file size; it has to include the appended table, or the
    // profile could be refused for its length before the description is looked at.
    put32(0, uint32_t(bytes.size()));

    rusage before{}, after{};
    // ru_maxrss is the process's peak memory, in KiB on Linux. It can't fall, so the difference is
    // how far the call pushed the peak up, even if the memory was freed again before returning.
    getrusage(RUSAGE_SELF, &before);
    VXColorProfileRef hostile = nullptr;
    const VXResult err = VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), &hostile);
    getrusage(RUSAGE_SELF, &after);
    // Reading the profile and refusing it are both acceptable; what counts is the memory, where 64
    // * 1024 KiB is 64 MiB.
    EXPECT_TRUE(err == kVXNoErr || err == kVXErrColorProfile) << err;
    VXColorProfileRelease(hostile);
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "KiB";
}

TEST(VXColorProfile, ProfilesFromTheUsersColourFolder) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    // The freedesktop user colour folder.
    const std::filesystem::path folder = (dataHome && *dataHome)
                                             ? std::filesystem::path(dataHome) / "color/icc"
                                             : std::filesystem::path(home) / ".local/share/color/icc";
    std::filesystem::create_directories(folder);
    // The stream is a temporary, destroyed at the end of the statement, so the file is flushed and
    // closed before the folder is scanned.
    std::ofstream(folder / "Damaged.icc", std::ios::binary) << "not a profile";
    ProfilePtr p = standard(kVXColorProfileAdobeRGB);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(p.get(), &size);
    std::ofstream(folder / "MyPrinter.icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(icc), std::streamsize(size));
    VXColorProfileRef byFile = nullptr;
    // The device name is the file's name without folder or extension; the profile's description
    // plays no part in this lookup.
    ASSERT_EQ(VXColorProfileCreateDeviceNamed("MyPrinter", &byFile), kVXNoErr);
    EXPECT_TRUE(VXColorProfileEqual(byFile, p.get()));
    VXColorProfileRelease(byFile);

    // The installed list names it by its description, and leaves out the
    // damaged file.
    std::vector<VXColorProfileDesc> installed;
    ASSERT_EQ(VXColorProfileGetICCProfilesCopy(&installed), kVXNoErr);
    std::vector<std::string> mine;
    // The machine may have other profiles in other folders, so the list is narrowed to this one
    // before it is compared.
    for (const auto& d : installed)
        if (std::filesystem::path(d.path).parent_path() == folder)
            mine.push_back(VXColorProfileDescGetDisplayName(d));
    EXPECT_EQ(mine, std::vector<std::string>{VXColorProfileGetDisplayName(p.get())});
}

TEST(VXColorProfile, RoundTripThroughProPhotoKeepsSixteenBitPixels) {
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    ProfilePtr pp22 = standard(kVXColorProfileProPhoto22);
    // Planar and interleaved images keep their samples in different places, so the round trip and
    // the carried transparency are checked on both.
    for (int layout : {kVXImageInterleaved, kVXImagePlanar}) {
        ImagePtr image = gradient(16, 4, 1, layout);
        ImagePtr original = gradient(16, 4, 1, layout);
        VXRect all = VXImageGetBounds(image.get());
        // Source and destination are the same image, so the conversion overwrites the samples it
        // reads; the untouched twin is needed to compare with.
        ASSERT_EQ(VXColorProfileConvertProfile2(srgb.get(), pp22.get(), image.get(), image.get(), all, 4, 0),
                  kVXNoErr);
        // Guards the round trip: two conversions that did nothing would also bring back the
        // original pixels.
        EXPECT_NE(sample(image.get(), 10, 10, 0), sample(original.get(), 10, 10, 0)) << "pixels changed";
        ASSERT_EQ(VXColorProfileConvertProfile2(pp22.get(), srgb.get(), image.get(), image.get(), all, 4, 0),
                  kVXNoErr);
        int worst = 0;
        for (int y = 0; y < 48; ++y)
            for (int x = 0; x < 64; ++x) {
                for (int p = 0; p < 3; ++p)
                    worst = std::max(worst, std::abs(int(sample(image.get(), x, y, p)) -
                                                     int(sample(original.get(), x, y, p))));
                // Transparency isn't a colour, so unlike the other planes it gets no tolerance;
                // the constant 1234 has to survive both conversions.
                ASSERT_EQ(sample(image.get(), x, y, 3), sample(original.get(), x, y, 3))
                    << "transparency is carried";
            }
        // 96 of 65535 is about 0.146%, which leaves room for rounding to 16 bits twice, once in
        // each direction.
        EXPECT_LE(worst, 96) << "within 0.15% of full range";
    }
}

TEST(VXColorProfile, ThreadedConversionEqualsOneThreadAndNeutralsStayNeutral) {
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    ProfilePtr argb = standard(kVXColorProfileAdobeRGB);
    ImagePtr a = gradient(8, 3, 0, kVXImageInterleaved);
    ImagePtr b = gradient(8, 3, 0, kVXImageInterleaved);
    VXRect all = VXImageGetBounds(a.get());
    ASSERT_EQ(VXColorProfileConvertProfile2(srgb.get(), argb.get(), a.get(), a.get(), all, 1, 0), kVXNoErr);
    // The image has 48 rows, so eight threads have several rows each. The result must not depend
    // on where the rows are split, which is why samples are compared exactly.
    ASSERT_EQ(VXColorProfileConvertProfile2(srgb.get(), argb.get(), b.get(), b.get(), all, 8, 0), kVXNoErr);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x)
            for (int p = 0; p < 3; ++p)
                ASSERT_EQ(sample(a.get(), x, y, p), sample(b.get(), x, y, p));
    // Saturated sRGB red is less saturated in the wider Adobe RGB space: green and blue rise? No: red drops.
    VXImageRef grey = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 2, 1}, 8, 3, kVXColorSpaceRGB, 0, 0, &grey), kVXNoErr);
    ImagePtr g(grey);
    // The image is interleaved, so this pointer reaches both pixels of the row: px[0] to px[2] are
    // the grey one and px[3] to px[5] the red one.
    uint8_t* px = VXImageGetSamplePointer(grey, 0, 0, 0);
    px[0] = px[1] = px[2] = 128;
    px[3] = 255, px[4] = 0, px[5] = 0;
    ASSERT_EQ(VXColorProfileConvertProfile(srgb.get(), argb.get(), grey, grey, VXImageGetBounds(grey), 0),
              kVXNoErr);
    // Equal components are neutral in both profiles, so they must come out equal, though not
    // necessarily at 128.
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    // The sRGB red lies inside the Adobe RGB gamut, so it needs less than full red there. The
    // lower bound catches a conversion that loses the colour altogether.
    EXPECT_LT(px[3], 255);
    EXPECT_GT(px[3], 200);
}

TEST(VXColorProfile, ConversionsAcrossColourSpacesNeedMatchingImages) {
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    ProfilePtr gray = standard(kVXColorProfileGray22);
    ImagePtr rgb = gradient(8, 3, 0, kVXImageInterleaved);
    VXRect all = VXImageGetBounds(rgb.get());
    // A three-plane RGB image can't hold the result of a grey profile, so converting in place is
    // refused; a one-plane grey destination makes the same pair of profiles work below.
    EXPECT_EQ(VXColorProfileConvertProfile2(srgb.get(), gray.get(), rgb.get(), rgb.get(), all, 1, 0),
              kVXErrImageMode);
    VXImageRef g = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2(all, 8, 1, kVXColorSpaceGray, 0, 0, &g), kVXNoErr);
    ImagePtr grey(g);
    ASSERT_EQ(VXColorProfileConvertProfile2(srgb.get(), gray.get(), rgb.get(), g, all, 2, 0), kVXNoErr);
    // In gradient() the three colour planes are all 0 at (0, 0) and all 255 at (63, 47), so the
    // converted grey must be lighter in the last corner.
    EXPECT_GT(sample(g, 63, 47, 0), sample(g, 0, 0, 0));
    VXColorProfileRef empty = nullptr;
    // A newly created profile has no ICC data; it can be held and released, but a conversion from
    // it must be refused.
    ASSERT_EQ(VXColorProfileCreate(&empty), kVXNoErr);
    EXPECT_EQ(VXColorProfileConvertProfile2(empty, srgb.get(), rgb.get(), rgb.get(), all, 1, 0),
              kVXErrColorProfile);
    VXColorProfileRelease(empty);
}

// 16-bit conversions between matrix-shaper profiles run through tables made
// from the profiles' curves; they must give what lcms2's full pipeline gives
// (within one step of the output), across the range, near black (where the
// inverse gamma curves are steepest) and far out of the smaller gamut.
TEST(VXColorProfile, SixteenBitConversionsMatchTheFullPipeline) {
    struct Pair {
        uint32_t from, to;
    } pairs[] = {{kVXColorProfileSRGB, kVXColorProfileProPhoto22},
                 {kVXColorProfileProPhoto22, kVXColorProfileSRGB},
                 {kVXColorProfileAdobeRGB, kVXColorProfileProPhoto22},
                 {kVXColorProfileProPhoto22, kVXColorProfileAdobeRGB},
                 {kVXColorProfileProPhoto, kVXColorProfileSRGB}};
    const int w = 256, h = 192;
    // Every kind of colour: pseudo-random samples, a near-black band and a
    // band of saturated primaries.
    std::vector<uint16_t> pixels(size_t(w) * h * 3);
    // A fixed seed gives the same pixels on each run. The generator wraps at 32 bits by design,
    // and samples are taken from its upper half because the low bits of such a generator repeat
    // after short periods.
    uint32_t seed = 12345;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                uint32_t v = seed >> 16;
                if (y < 32) v %= 1024;                                                   // near black
                // One channel, chosen by x % 3, gets 65280 to 65535 while the two others stay
                // below 64. Neighbouring pixels thus step through red, green and blue primaries,
                // far out of the smaller gamut when the source is the wide space.
                if (y >= 32 && y < 48) v = (x % 3 == c) ? 65535 - (seed >> 24) : v % 64; // saturated
                pixels[(size_t(y) * w + x) * 3 + c] = uint16_t(v);
            }
    for (const Pair& pair : pairs) {
        ProfilePtr from = standard(pair.from), to = standard(pair.to);
        size_t inSize = 0, outSize = 0;
        const uint8_t* inIcc = VXColorProfileGetICCData(from.get(), &inSize);
        const uint8_t* outIcc = VXColorProfileGetICCData(to.get(), &outSize);
        // The reference opens its profiles from the very bytes the tested profiles hold, so a
        // difference can come only from how the pixels are computed.
        cmsHPROFILE in = cmsOpenProfileFromMem(inIcc, cmsUInt32Number(inSize));
        cmsHPROFILE out = cmsOpenProfileFromMem(outIcc, cmsUInt32Number(outSize));
        ASSERT_TRUE(in && out);
        for (int outDepth : {16, 8}) {
            SCOPED_TRACE(std::to_string(pair.from) + " -> " + std::to_string(pair.to) + " at " +
                         std::to_string(outDepth));
            VXImageRef src = nullptr, dst = nullptr;
            ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, 0, &src), kVXNoErr);
            ImagePtr srcHeld(src);
            ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, outDepth, 3, kVXColorSpaceRGB, 0, 0, &dst),
                      kVXNoErr);
            ImagePtr dstHeld(dst);
            // Copied row by row, since an image's rows need not follow each other without padding
            // as the vector's do; 6 bytes are three 16-bit samples.
            for (int y = 0; y < h; ++y)
                std::memcpy(VXImageGetSamplePointer(src, 0, y, 0), &pixels[size_t(y) * w * 3], size_t(w) * 6);
            ASSERT_EQ(VXColorProfileConvertProfile2(from.get(), to.get(), src, dst, {0, 0, w, h}, 2, 0),
                      kVXNoErr);
            // NOOPTIMIZE keeps lcms2 from replacing the pipeline with tables of its own, which
            // would make this a comparison of two approximations. Intent and black point
            // compensation have to match what the tested conversion uses for intent 0.
            cmsHTRANSFORM reference = cmsCreateTransform(
                in, TYPE_RGB_16, out, outDepth == 16 ? TYPE_RGB_16 : TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                cmsFLAGS_BLACKPOINTCOMPENSATION | cmsFLAGS_NOCACHE | cmsFLAGS_NOOPTIMIZE);
            ASSERT_TRUE(reference);
            // The buffer is kept as bytes because its samples are one or two bytes wide by output
            // depth; for 16 bits it is read back below as 16-bit numbers.
            std::vector<uint8_t> expected(size_t(w) * h * 3 * size_t(outDepth / 8));
            cmsDoTransform(reference, pixels.data(), expected.data(), cmsUInt32Number(w * h));
            cmsDeleteTransform(reference);
            int worst = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    for (int c = 0; c < 3; ++c) {
                        const size_t i = (size_t(y) * w + x) * 3 + c;
                        const int want = outDepth == 16
                                             ? reinterpret_cast<const uint16_t*>(expected.data())[i]
                                             : expected[i];
                        // The samples are turned into int before subtracting; as unsigned numbers,
                        // a result one below the expected value would wrap to a huge difference.
                        worst = std::max(worst, std::abs(int(sample(dst, x, y, c)) - want));
                    }
            EXPECT_LE(worst, 1);
        }
        // Closed after both output depths, as each depth makes its own reference transform from
        // these two handles.
        cmsCloseProfile(in);
        cmsCloseProfile(out);
    }
}

// Packed 16-bit rows (a photo going into the working space) may be
// converted many pixels at a time where the processor allows it; they must
// give, sample for sample, what planar rows give one pixel at a time: on
// every 16-bit level, near black, out of the smaller gamut, and on rows of
// a width that is no multiple of sixteen.
TEST(VXColorProfile, PackedSixteenBitRowsConvertLikePlanarOnes) {
    // 509 = 31 * 16 + 13, so a sixteen-pixel loop leaves 13 pixels over in each row. 509 * 200 =
    // 101800 pixels are enough for all 65536 levels and 36264 mixed colours after them.
    const int w = 509, h = 200;
    ImagePtr src[2];
    const int layouts[2] = {kVXImageInterleaved, kVXImagePlanar};
    for (int l = 0; l < 2; ++l) {
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, layouts[l], &image),
                  kVXNoErr);
        src[l].reset(image);
    }
    uint32_t seed = 7;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // A running pixel number across rows: the levels fill rows 0 to 127 and the first 384
            // pixels of row 128, and the random colours start there.
            const uint32_t i = uint32_t(y) * w + x;
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // Channel 0 takes each 16-bit level once. The others take multiples that wrap at
                // 65536, so the channels don't move together: for i = 3, channel 1 gets 3 * 3 *
                // 7919 = 71271, which wraps to 5735.
                uint32_t v = i < 65536 ? (c == 0 ? i : (i * (c + 2) * 7919u) & 0xFFFF) : seed >> 16;
                // The near-black and saturated rows begin after the first 65536 pixels; limiting
                // samples earlier would remove levels from the full sweep of channel 0.
                if (i >= 65536 && y % 5 == 0) v %= 1024;                                        // near black
                if (i >= 65536 && y % 5 == 1) v = (x % 3 == c) ? 65535 - (seed >> 24) : v % 64; // saturated
                // The same value goes into both images, so their contents differ in layout alone
                // and the packed and planar results can be compared sample for sample.
                for (const ImagePtr& image : src)
                    *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image.get(), x, y, c)) = uint16_t(v);
            }
        }
    const uint32_t pairs[][2] = {{kVXColorProfileSRGB, kVXColorProfileProPhoto22},
                                 {kVXColorProfileAdobeRGB, kVXColorProfileProPhoto22},
                                 {kVXColorProfileProPhoto22, kVXColorProfileSRGB},
                                 {kVXColorProfileSRGB, kVXColorProfileProPhotoLinear}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " -> " + std::to_string(pair[1]));
        ProfilePtr from = standard(pair[0]), to = standard(pair[1]);
        ImagePtr dst[2];
        for (int l = 0; l < 2; ++l) {
            VXImageRef image = nullptr;
            ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, layouts[l], &image),
                      kVXNoErr);
            dst[l].reset(image);
            // Each destination has the layout of its source, so index 0 goes packed to packed and
            // index 1 planar to planar.
            ASSERT_EQ(
                VXColorProfileConvertProfile2(from.get(), to.get(), src[l].get(), image, {0, 0, w, h}, 2, 0),
                kVXNoErr);
        }
        // Differences are counted rather than asserted one by one, so a failure reports a single
        // number and not up to 305400 messages. Both roads have to round alike, hence no
        // tolerance.
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    differing += sample(dst[0].get(), x, y, c) != sample(dst[1].get(), x, y, c);
        EXPECT_EQ(differing, 0);
    }
}

// 8-bit results of 16-bit pixels come from tables of their own; they must
// be the 16-bit results reduced to 8 bits as lcms2 reduces them, for every
// grey level and for colours across the range, near black and outside the
// smaller gamut.
TEST(VXColorProfile, EightBitResultsOfSixteenBitPixelsAreTheSixteenBitResultsReduced) {
    // Every grey level, then mixed colours; rows of a width that is no
    // multiple of sixteen, so the rows' ends go through the one-pixel loop
    // after the sixteen-pixel road where a processor has it.
    const int w = 509, h = 260;
    VXImageRef src = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, 0, &src), kVXNoErr);
    ImagePtr srcHeld(src);
    uint32_t seed = 99;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t* p = reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(src, x, y, 0));
            // The running pixel number doubles as the grey level: below 65536 all three channels
            // get i itself, which covers each grey once.
            const uint32_t i = uint32_t(y) * w + x;
            for (int c = 0; c < 3; ++c) {
                seed = seed * 1664525u + 1013904223u;
                // The generator gives each channel its own value, so these are mixed colours and
                // not greys. In every fourth row they are kept below 2048, near black, where the
                // curves are steepest.
                p[c] = i < 65536 ? uint16_t(i) : uint16_t(y % 4 == 0 ? (seed >> 16) % 2048 : seed >> 16);
            }
        }
    const uint32_t pairs[][2] = {{kVXColorProfileProPhoto22, kVXColorProfileSRGB},
                                 {kVXColorProfileProPhoto22, kVXColorProfileAdobeRGB},
                                 {kVXColorProfileSRGB, kVXColorProfileProPhotoLinear}};
    for (const auto& pair : pairs) {
        SCOPED_TRACE(std::to_string(pair[0]) + " -> " + std::to_string(pair[1]));
        ProfilePtr from = standard(pair[0]), to = standard(pair[1]);
        VXImageRef wide = nullptr, narrow = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, 0, &wide), kVXNoErr);
        ImagePtr wideHeld(wide);
        ASSERT_EQ(VXImageCreateWithParams2({0, 0, w, h}, 8, 3, kVXColorSpaceRGB, 0, 0, &narrow), kVXNoErr);
        ImagePtr narrowHeld(narrow);
        // Both results are made from the same untouched source, one at 16 bits and one at 8, so
        // the wide image can serve as the reference for the narrow one.
        ASSERT_EQ(VXColorProfileConvertProfile2(from.get(), to.get(), src, wide, {0, 0, w, h}, 3, 0),
                  kVXNoErr);
        ASSERT_EQ(VXColorProfileConvertProfile2(from.get(), to.get(), src, narrow, {0, 0, w, h}, 3, 0),
                  kVXNoErr);
        int differing = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c) {
                    const uint32_t v = sample(wide, x, y, c);
                    // Divides by 257 and rounds to the nearest, in integers: 65281 is 2^24 / 257
                    // rounded up and 8388608 is half of 2^24. So 128 gives 0, 129 gives 1 and
                    // 65535 gives 255, whose sum still fits in 32 bits.
                    const uint32_t reduced = (v * 65281u + 8388608u) >> 24;
                    differing += sample(narrow, x, y, c) != reduced;
                }
        EXPECT_EQ(differing, 0);
    }
}

// A transform made once converts an image band by band, from several
// threads at once, to the same pixels as one conversion of the whole; the
// same conversion asked for again is the same transform; images of another
// layout than the transform's are refused and left as they were.
TEST(VXColorProfile, ATransformMadeOnceConvertsBandsLikeTheWholeImage) {
    ProfilePtr pp22 = standard(kVXColorProfileProPhoto22);
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    // The two depths ask for different transforms, so each pass makes its own.
    for (int srcDepth : {16, 8}) {
        SCOPED_TRACE("source depth " + std::to_string(srcDepth));
        ImagePtr src = gradient(srcDepth, 3, 0, kVXImageInterleaved);
        const VXRect all = VXImageGetBounds(src.get());
        VXImageRef whole = nullptr, banded = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(all, 8, 3, kVXColorSpaceRGB, 0, 0, &whole), kVXNoErr);
        ImagePtr wholeHeld(whole);
        ASSERT_EQ(VXImageCreateWithParams2(all, 8, 3, kVXColorSpaceRGB, 0, 0, &banded), kVXNoErr);
        ImagePtr bandedHeld(banded);
        // Converted by one thread in one call, this image is what the bands are measured against.
        ASSERT_EQ(VXColorProfileConvertProfile2(pp22.get(), srgb.get(), src.get(), whole, all, 1, 0),
                  kVXNoErr);

        VXColorTransformOwner transform, again;
        ASSERT_EQ(VXColorTransformCreate(pp22.get(), srgb.get(), src.get(), banded, 0, transform.out()),
                  kVXNoErr);
        ASSERT_EQ(VXColorTransformCreate(pp22.get(), srgb.get(), src.get(), banded, 0, again.out()),
                  kVXNoErr);
        // Compares the pointers, not the behaviour: a repeated request must hand out the existing
        // transform, with both owners sharing it.
        EXPECT_EQ(transform.get(), again.get());
        std::vector<std::thread> bands;
        // 48 rows in steps of 7 make seven bands, starting at 0, 7 and so on up to 42. The last
        // asks for rows 42 to 48 although the image ends at 47, so the call has to cut the area to
        // the image. The lambda takes y by value, because the loop changes it while the threads
        // run.
        for (int y = 0; y < all.height; y += 7)
            bands.emplace_back([&, y] {
                EXPECT_EQ(VXColorTransformApply(transform.get(), src.get(), banded, {0, y, all.width, 7}, 1),
                          kVXNoErr);
            });
        // The threads write into the banded image and use local variables by reference, so they
        // must all have finished before the rows are compared.
        for (std::thread& t : bands)
            t.join();
        for (int y = 0; y < all.height; ++y)
            ASSERT_EQ(std::memcmp(VXImageGetSamplePointer(whole, 0, y, 0),
                                  VXImageGetSamplePointer(banded, 0, y, 0), size_t(all.width) * 3),
                      0)
                << "row " << y;

        // The transform was made for an interleaved destination. A planar one has the same depth
        // and number of planes, so it is the layout alone that must bring the refusal.
        ImagePtr planar = gradient(8, 3, 0, kVXImagePlanar);
        const uint32_t before = sample(planar.get(), 20, 20, 0);
        EXPECT_EQ(VXColorTransformApply(transform.get(), src.get(), planar.get(), all, 1), kVXErrImageMode);
        EXPECT_EQ(sample(planar.get(), 20, 20, 0), before);
    }
    // A grey image cannot be the source of an RGB profile's transform.
    VXImageRef grey = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 4, 4}, 8, 1, kVXColorSpaceGray, 0, 0, &grey), kVXNoErr);
    ImagePtr greyHeld(grey);
    VXColorTransformOwner refused;
    // The planes are checked against the source profile when the transform is made; a refused
    // request leaves the owner empty.
    EXPECT_EQ(VXColorTransformCreate(srgb.get(), pp22.get(), grey, grey, 0, refused.out()), kVXErrImageMode);
    EXPECT_FALSE(refused);
}

// A 16-bit image its caller alone holds becomes the 8-bit result in place,
// with the same pixels as a conversion into a second image (heights that
// are and are not powers of two: the rows are taken in rounds; the last
// image is large enough to be mapped from the system, whose unused half is
// given back); an image held twice is left as it was.
TEST(VXColorProfile, ASixteenBitImageHeldOnceIsConvertedToEightBitsInPlace) {
    ProfilePtr pp22 = standard(kVXColorProfileProPhoto22);
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    // At 700 rows the 16-bit samples take 300 * 3 * 2 * 700 = 1260000 bytes, of which the 8-bit
    // result needs half.
    for (int h : {1, 2, 64, 97, 700}) {
        SCOPED_TRACE("height " + std::to_string(h));
        const int w = 300;
        VXImageRef src = nullptr, expected = nullptr;
        // The bounds start at (5, 7) rather than at zero, and samples are addressed in those
        // coordinates, so an in-place conversion that assumes an origin of (0, 0) would show.
        ASSERT_EQ(VXImageCreateWithParams2({5, 7, w, h}, 16, 3, kVXColorSpaceRGB, 0, 0, &src), kVXNoErr);
        ImagePtr srcHeld(src);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                for (int c = 0; c < 3; ++c)
                    *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(src, 5 + x, 7 + y, c)) =
                        uint16_t((x * 211 + y * 977 + c * 5003) * 37 % 65536);
        ASSERT_EQ(VXImageCreateWithParams2({5, 7, w, h}, 8, 3, kVXColorSpaceRGB, 0, 0, &expected), kVXNoErr);
        ImagePtr expectedHeld(expected);
        VXColorTransformOwner transform;
        // The transform is made for a 16-bit source and a separate 8-bit destination; the same one
        // is later applied in place, so both results come from the same tables.
        ASSERT_EQ(VXColorTransformCreate(pp22.get(), srgb.get(), src, expected, 0, transform.out()),
                  kVXNoErr);
        // The reference has to be made first, because the conversion in place destroys the 16-bit
        // pixels.
        ASSERT_EQ(VXColorTransformApply(transform.get(), src, expected, VXImageGetBounds(src), 2), kVXNoErr);

        VXImageRetain(src); // a second holder
        const uint16_t before = *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(src, 5, 7, 0));
        // The question and the attempt must agree: with a second reference, the other holder would
        // see the image change its depth under it. After the refusal, depth and first sample are
        // still the old ones.
        EXPECT_FALSE(VXColorTransformCanApplyInPlace(transform.get(), src));
        EXPECT_EQ(VXColorTransformApplyInPlace(transform.get(), src, 2), kVXErrImageMode);
        EXPECT_EQ(VXImageGetDepth(src), 16);
        EXPECT_EQ(*reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(src, 5, 7, 0)), before);
        // Gives back the extra reference so that srcHeld is the sole holder again, which the
        // conversion in place requires.
        VXImageRelease(src);

        ASSERT_TRUE(VXColorTransformCanApplyInPlace(transform.get(), src));
        ASSERT_EQ(VXColorTransformApplyInPlace(transform.get(), src, 4), kVXNoErr);
        EXPECT_EQ(VXImageGetDepth(src), 8);
        EXPECT_TRUE(VXRectEqual(VXImageGetBounds(src), VXRect{5, 7, w, h}));
        // Sample pointers are fetched again after the conversion: the samples are now one byte
        // wide, so addresses from before no longer fit the image.
        for (int y = 0; y < h; ++y)
            ASSERT_EQ(std::memcmp(VXImageGetSamplePointer(src, 5, 7 + y, 0),
                                  VXImageGetSamplePointer(expected, 5, 7 + y, 0), size_t(w) * 3),
                      0)
                << "row " << y;
    }
}

TEST(VXColorProfile, PrinterProfilesAreTheOutputClassOnes) {
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    const std::filesystem::path folder = (dataHome && *dataHome)
                                             ? std::filesystem::path(dataHome) / "color/icc"
                                             : std::filesystem::path(home) / ".local/share/color/icc";
    std::filesystem::create_directories(folder);
    // A printer-class profile (sRGB primaries marked as an output device)
    // next to a display-class one.
    cmsHPROFILE printer = cmsCreate_sRGBProfile();
    // The device class is a header field and says nothing about the colours: this is sRGB in all
    // but its label, and the printer list must go by the label.
    cmsSetDeviceClass(printer, cmsSigOutputClass);
    cmsMLU* desc = cmsMLUalloc(nullptr, 1);
    cmsMLUsetASCII(desc, "en", "US", "Glossy Paper Test");
    // Replaces the description that comes with lcms2's sRGB profile, since the lists show this
    // text as the name. lcms2 stores its own copy of the tag, so the text object can be freed
    // right after.
    cmsWriteTag(printer, cmsSigProfileDescriptionTag, desc);
    cmsMLUfree(desc);
    cmsUInt32Number bytes = 0;
    // With no buffer the call reports just the size needed; the second call fills a buffer of that
    // size.
    ASSERT_TRUE(cmsSaveProfileToMem(printer, nullptr, &bytes));
    std::vector<char> data(bytes);
    ASSERT_TRUE(cmsSaveProfileToMem(printer, data.data(), &bytes));
    cmsCloseProfile(printer);
    std::ofstream(folder / "GlossyPaper.icc", std::ios::binary).write(data.data(), std::streamsize(bytes));
    ProfilePtr display = standard(kVXColorProfileAdobeRGB);
    size_t size = 0;
    const uint8_t* icc = VXColorProfileGetICCData(display.get(), &size);
    std::ofstream(folder / "Screen.icc", std::ios::binary)
        .write(reinterpret_cast<const char*>(icc), std::streamsize(size));

    std::vector<VXColorProfileDesc> printers, all;
    ASSERT_EQ(VXColorProfileGetPrinterProfilesCopy(&printers), kVXNoErr);
    ASSERT_EQ(VXColorProfileGetICCProfilesCopy(&all), kVXNoErr);
    // Keeps the rows that lie in the test's folder, so profiles installed elsewhere on the machine
    // don't count.
    auto names = [&](const std::vector<VXColorProfileDesc>& list) {
        std::vector<std::string> out;
        for (const auto& d : list)
            if (std::filesystem::path(d.path).parent_path() == folder) out.push_back(d.displayName);
        return out;
    };
    EXPECT_EQ(names(printers), std::vector<std::string>{"Glossy Paper Test"});
    // The general list doesn't filter by class, so it holds the printer profile as well as the
    // display one.
    EXPECT_EQ(names(all).size(), 2u);
    VXColorProfileRef byName = nullptr;
    // The file is called GlossyPaper.icc, so this name can be found only through the description
    // inside the profile.
    ASSERT_EQ(VXColorProfileCreateWithName("Glossy Paper Test", &byName), kVXNoErr);
    VXColorProfileRelease(byName);
}

// The system colour manager's printer profiles follow the folders' ones:
// files outside the folders are listed and open by name; a missing file, a
// relative path, a display-class profile and a name the folders already
// hold are left out.
TEST(VXColorProfile, TheSystemColourManagersPrinterProfilesJoinTheFolders) {
    // The process id keeps test runs going on at the same time from writing into, or removing,
    // each other's folder.
    const std::filesystem::path elsewhere =
        std::filesystem::temp_directory_path() / ("vx-colord-" + std::to_string(::getpid()));
    std::filesystem::create_directories(elsewhere);
    // Builds an sRGB profile with the given description and class, and returns the full path it
    // was written to, in the form the printer source hands out.
    auto writeProfile = [&](const char* file, const char* description, cmsProfileClassSignature cls) {
        cmsHPROFILE p = cmsCreate_sRGBProfile();
        cmsSetDeviceClass(p, cls);
        cmsMLU* desc = cmsMLUalloc(nullptr, 1);
        cmsMLUsetASCII(desc, "en", "US", description);
        cmsWriteTag(p, cmsSigProfileDescriptionTag, desc);
        cmsMLUfree(desc);
        cmsUInt32Number bytes = 0;
        cmsSaveProfileToMem(p, nullptr, &bytes);
        std::vector<char> data(bytes);
        cmsSaveProfileToMem(p, data.data(), &bytes);
        cmsCloseProfile(p);
        std::ofstream((elsewhere / file).string(), std::ios::binary)
            .write(data.data(), std::streamsize(bytes));
        return (elsewhere / file).string();
    };
    const std::string press = writeProfile("press.icc", "Managed Press Test", cmsSigOutputClass);
    const std::string screen = writeProfile("screen.icc", "Managed Screen Test", cmsSigDisplayClass);
    // Press comes twice to show that a repeated path adds no second row. The screen profile has
    // the wrong class, gone.icc was not created, and relative.icc has no folder.
    std::vector<std::string> handed = {press, screen, (elsewhere / "gone.icc").string(), "relative.icc",
                                       press};
    int asked = 0;
    // The source captures local variables by reference and outlives this statement, so it has to
    // be taken away again before the test returns; this is done further down.
    VXColorProfileSetSystemPrinterSource([&] {
        ++asked;
        return handed;
    });
    std::vector<VXColorProfileDesc> printers;
    ASSERT_EQ(VXColorProfileGetPrinterProfilesCopy(&printers), kVXNoErr);
    // At least once, not exactly once: how often the source is consulted for a list is left open.
    EXPECT_GE(asked, 1);
    int pressRows = 0;
    for (const auto& d : printers) {
        EXPECT_NE(d.displayName, "Managed Screen Test");
        if (d.displayName == "Managed Press Test") {
            ++pressRows;
            // The row must carry the path the source gave, because the file lies outside the
            // folders and can't be opened by a search there.
            EXPECT_EQ(d.path, press);
        }
    }
    EXPECT_EQ(pressRows, 1) << "listed once";
    VXColorProfileRef byName = nullptr;
    ASSERT_EQ(VXColorProfileCreateWithName("Managed Press Test", &byName), kVXNoErr);
    VXColorProfileRelease(byName);
    // Without a source only the folders count.
    VXColorProfileSetSystemPrinterSource(nullptr);
    ASSERT_EQ(VXColorProfileGetPrinterProfilesCopy(&printers), kVXNoErr);
    for (const auto& d : printers)
        EXPECT_NE(d.displayName, "Managed Press Test");
    // The released handle is cleared first, so the failing lookup doesn't start with a pointer to
    // a profile already given up.
    byName = nullptr;
    EXPECT_NE(VXColorProfileCreateWithName("Managed Press Test", &byName), kVXNoErr);
    std::filesystem::remove_all(elsewhere);
}

TEST(VXColorProfile, ApplyToImageConvertsIntoSRGBWithEitherIntent) {
    ProfilePtr prophoto = standard(kVXColorProfileProPhoto22);
    ProfilePtr srgb = standard(kVXColorProfileSRGB);
    // Three identical images, since each call below converts in place and would otherwise work on
    // another call's result.
    ImagePtr applied = gradient(16, 3, 0, kVXImageInterleaved);
    ImagePtr expected = gradient(16, 3, 0, kVXImageInterleaved);
    ImagePtr perceptual = gradient(16, 3, 0, kVXImageInterleaved);
    // The call takes no destination profile or intent; it must equal the explicit conversion to
    // sRGB with the relative colorimetric intent, sample for sample.
    ASSERT_EQ(VXColorProfileApplyToImage(prophoto.get(), applied.get()), kVXNoErr);
    const VXRect b = VXImageGetBounds(expected.get());
    ASSERT_EQ(VXColorProfileConvertProfile2(prophoto.get(), srgb.get(), expected.get(), expected.get(), b, 1,
                                            kVXColorProfileIntentRelativeColorimetric),
              kVXNoErr);
    ASSERT_EQ(VXColorProfileConvertProfile2(prophoto.get(), srgb.get(), perceptual.get(), perceptual.get(), b,
                                            1, kVXColorProfileIntentPerceptual),
              kVXNoErr);
    // A sparse grid is enough here: steps of 7 and 9 give 7 rows of 8 points, with the first and
    // last column among them.
    for (int y = 0; y < 48; y += 7)
        for (int x = 0; x < 64; x += 9)
            for (int p = 0; p < 3; ++p) {
                EXPECT_EQ(sample(applied.get(), x, y, p), sample(expected.get(), x, y, p));
                // Matrix-shaper profiles have no perceptual tables: lcms2
                // falls back to the colorimetric transform.
                EXPECT_NEAR(double(sample(perceptual.get(), x, y, p)),
                            double(sample(expected.get(), x, y, p)), 65535 * 0.01);
            }
    // sRGB is left alone; a grey image is refused.
    ImagePtr same = gradient(8, 3, 0, kVXImageInterleaved);
    ASSERT_EQ(VXColorProfileApplyToImage(srgb.get(), same.get()), kVXNoErr);
    // gradient() puts full red at x = 63, so 255 shows that applying sRGB to sRGB left the pixel
    // alone.
    EXPECT_EQ(sample(same.get(), 63, 0, 0), 255u);
    EXPECT_NE(VXColorProfileApplyToImage(prophoto.get(), nullptr), kVXNoErr);
}

TEST(VXColorProfile, ProfileFilesAreDescribedByClassAndCheckedForImport) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("profile-desc-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    // Takes over the profile handle and closes it, so the handles made below must not be used or
    // closed again after their row in the table. The returned path goes straight into that row.
    auto save = [&dir](cmsHPROFILE p, const char* name) {
        cmsUInt32Number bytes = 0;
        EXPECT_TRUE(cmsSaveProfileToMem(p, nullptr, &bytes));
        std::vector<char> data(bytes);
        EXPECT_TRUE(cmsSaveProfileToMem(p, data.data(), &bytes));
        cmsCloseProfile(p);
        std::ofstream((dir / name).string(), std::ios::binary).write(data.data(), std::streamsize(bytes));
        return (dir / name).string();
    };
    cmsHPROFILE output = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(output, cmsSigOutputClass);
    cmsHPROFILE input = cmsCreate_sRGBProfile();
    cmsSetDeviceClass(input, cmsSigInputClass);
    cmsHPROFILE lab = cmsCreateLab4Profile(nullptr);
    const std::string corrupt = (dir / "corrupt.icc").string();
    // 300 letters are enough to fill a header, so the file must fail on its content and not
    // because it is empty or too short.
    std::ofstream(corrupt, std::ios::binary) << std::string(300, 'x');
    // The type column follows the profile's class: input is 1, output 2, display 3 and abstract 5.
    // Files that give no description have type 0.
    struct Case {
        std::string path;
        VXResult made;
        int32_t type;
        bool valid;
    } cases[] = {
        {save(cmsCreate_sRGBProfile(), "display.icc"), kVXNoErr, 3, true},
        {save(input, "camera.icm"), kVXNoErr, 1, true},
        {save(output, "printer.icc"), kVXNoErr, 2, true},
        {save(lab, "lab.icc"), kVXNoErr, 5, false}, // lcms2 makes it an abstract profile
        {corrupt, kVXErrColorProfile, 0, false},
        {(dir / "missing.icc").string(), kVXErrNotFound, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        VXColorProfileDesc* desc = nullptr;
        // The first two failures are told apart: a file that exists but isn't a profile gives a
        // profile error, a path with no file gives not found. Either way the type read afterwards
        // must be 0.
        EXPECT_EQ(VXColorProfileDescMakeFromPath(c.path, &desc), c.made);
        EXPECT_EQ(VXColorProfileDescGetType(desc), c.type);
        if (desc) {
            EXPECT_EQ(desc->path, c.path);
            EXPECT_FALSE(desc->displayName.empty());
        }
        VXColorProfileDescRelease(desc);
        // Starts as true, so a call that forgot to write its answer would fail on the three rows
        // that expect false.
        bool valid = true;
        // The result and the answer are separate: a corrupt file is a successful check with the
        // answer false, and a missing file is the one error. The Lab profile is readable and can
        // be described, yet isn't accepted for import.
        EXPECT_EQ(VXColorProfileUserColorProfileValid(c.path, &valid),
                  c.made == kVXErrNotFound ? kVXErrNotFound : kVXNoErr);
        EXPECT_EQ(valid, c.valid);
    }
    std::filesystem::remove_all(dir);
}

namespace {

// Makes a profile from bytes the test holds; as in standard(), a failure is reported by EXPECT and
// the pointer comes back empty.
ProfilePtr fromBytes(const std::vector<uint8_t>& bytes) {
    VXColorProfileRef p = nullptr;
    EXPECT_EQ(VXColorProfileCreateWithICCData(bytes.data(), bytes.size(), &p), kVXNoErr);
    return ProfilePtr(p);
}

// Owns one reference to a cube and drops it when the scope ends, also when an ASSERT returns
// early. The field is handed out by address for the create call to fill, so a holder should be
// empty at that point or the cube it had would leak.
struct CubeHolder {
    CFDataRef cube = nullptr;
    ~CubeHolder() {
        if (cube) CFRelease(cube);
    }
};

} // namespace

// The cube stands in for lcms2's own proofing transform (which, optimised,
// interpolates a grid of its own): a chart of a photo's moderate colours in
// the working space, through the cube, lands within 2 levels of 255 of what
// the transform gives (99 in 100 samples; none beyond 4), for 8- and 16-bit
// images, both intents and with paper and ink simulated or not; over the
// whole sRGB range, where the printer's clipping bends the proof between
// grid nodes, within a level on average. Printers: sRGB itself, a narrow-gamut RGB
// printer, and a CMYK press profile where the system has one.
TEST(VXColorProfile, SoftProofCubeMatchesTheProofingTransform) {
    std::vector<std::vector<uint8_t>> printers = {narrowPrinterProfile()};
    {
        ProfilePtr srgb = standard(kVXColorProfileSRGB);
        size_t n = 0;
        const uint8_t* d = VXColorProfileGetICCData(srgb.get(), &n);
        // The bytes are copied because they belong to the profile, which goes away at the end of
        // this block. Put in front, sRGB becomes printer 0 in the trace messages and the narrow
        // one printer 1.
        printers.insert(printers.begin(), std::vector<uint8_t>(d, d + n));
    }
    const char* cmyk = "/usr/share/color/icc/ghostscript/default_cmyk.icc";
    // The CMYK profile isn't part of the test data, so on a system without this file the test runs
    // with the two RGB printers.
    if (std::filesystem::exists(cmyk)) {
        std::ifstream in(cmyk, std::ios::binary);
        printers.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    ProfilePtr working = standard(kVXColorProfileProPhoto22), screen = standard(kVXColorProfileSRGB);
    size_t workingSize = 0, screenSize = 0;
    const uint8_t* workingIcc = VXColorProfileGetICCData(working.get(), &workingSize);
    const uint8_t* screenIcc = VXColorProfileGetICCData(screen.get(), &screenSize);
    cmsHPROFILE in = cmsOpenProfileFromMem(workingIcc, cmsUInt32Number(workingSize));
    cmsHPROFILE out = cmsOpenProfileFromMem(screenIcc, cmsUInt32Number(screenSize));
    ASSERT_TRUE(in && out);
    const int w = 128, h = 64;
    const size_t count = size_t(w) * h;
    // 16-bit working colours of random sRGB ones, and the same reduced to
    // 8 bits (the 8-bit image's own colours, as 16-bit values).
    // Moderate colours (sRGB components between a quarter and three
    // quarters, as most of a photo is) and the whole sRGB range.
    auto makeChart = [&](bool moderate) {
        // The chart starts as sRGB colours and is then moved into the working space, so each of
        // them is one a screen can show. The seed restarts on each call, which gives both depths
        // the same colours.
        std::vector<uint16_t> chart(count * 3);
        uint32_t seed = 777;
        for (auto& v : chart) {
            seed = seed * 1664525u + 1013904223u;
            // Shifting by 17 leaves 0 to 32767, so moderate samples run from 16384 to 49151, a
            // quarter to three quarters of full scale.
            v = moderate ? uint16_t(16384 + (seed >> 17)) : uint16_t(seed >> 16);
        }
        // The roles are swapped here: sRGB, opened as the screen's profile, is the source, and the
        // working space is the destination. Input and output have the same sample format, so the
        // buffer can be converted onto itself.
        cmsHTRANSFORM t = cmsCreateTransform(out, TYPE_RGB_16, in, TYPE_RGB_16, INTENT_RELATIVE_COLORIMETRIC,
                                             cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE);
        cmsDoTransform(t, chart.data(), chart.data(), cmsUInt32Number(count));
        cmsDeleteTransform(t);
        return chart;
    };
    // The paper's white shows as it is (no adaptation to it), as the cube
    // builds it.
    const double adaptation = cmsSetAdaptationState(0.0);
    for (size_t p = 0; p < printers.size(); ++p) {
        ProfilePtr printer = fromBytes(printers[p]);
        cmsHPROFILE proof = cmsOpenProfileFromMem(printers[p].data(), cmsUInt32Number(printers[p].size()));
        ASSERT_TRUE(proof);
        for (int intent : {kVXColorProfileIntentPerceptual, kVXColorProfileIntentRelativeColorimetric})
            for (bool simulate : {false, true}) {
                // Declared inside the loop, so each combination of intent and simulation starts
                // with an empty holder and frees its cube before the next one.
                CubeHolder cube;
                ASSERT_EQ(VXColorProfileCreateRGBColorCubeSoftProof(working.get(), printer.get(), intent,
                                                                    nullptr, 2, false, simulate, 32,
                                                                    &cube.cube),
                          kVXNoErr);
                // 32 nodes along each of three axes, with three samples of two bytes at each node:
                // 196608 bytes.
                ASSERT_EQ(CFDataGetLength(cube.cube), CFIndex(32 * 32 * 32 * 3 * 2));
                // The first intent governs the way into the printer's space, the second the way
                // from there to the screen. Absolute colorimetric on the second leg keeps the
                // colour of paper and ink visible; without simulation white is mapped to white and
                // black point compensation does the same for black.
                auto reference = [&] {
                    return cmsCreateProofingTransform(
                        in, TYPE_RGB_16, out, TYPE_RGB_16, proof,
                        intent == kVXColorProfileIntentPerceptual ? INTENT_PERCEPTUAL
                                                                  : INTENT_RELATIVE_COLORIMETRIC,
                        simulate ? INTENT_ABSOLUTE_COLORIMETRIC : INTENT_RELATIVE_COLORIMETRIC,
                        cmsFLAGS_SOFTPROOFING | cmsFLAGS_NOCACHE |
                            (simulate ? 0 : cmsFLAGS_BLACKPOINTCOMPENSATION));
                };
                for (int depth : {16, 8})
                    for (bool moderate : {true, false}) {
                        SCOPED_TRACE("printer " + std::to_string(p) + " intent " + std::to_string(intent) +
                                     (simulate ? " simulated" : "") + " depth " + std::to_string(depth) +
                                     (moderate ? " moderate" : " full"));
                        std::vector<uint16_t> chart = makeChart(moderate);
                        // Rounds each sample to 8 bits and widens it again, so lcms2 sees exactly
                        // the colours the 8-bit image can hold: 30000 becomes 117, then 117 * 257
                        // = 30069. Otherwise the rounding would be counted as an error of the
                        // cube.
                        if (depth == 8)
                            for (auto& v : chart)
                                v = uint16_t((v * 255u + 32767u) / 65535u * 257u);
                        std::vector<uint16_t> expected(chart.size());
                        cmsHTRANSFORM lcms = reference();
                        ASSERT_TRUE(lcms);
                        cmsDoTransform(lcms, chart.data(), expected.data(), cmsUInt32Number(count));
                        cmsDeleteTransform(lcms);
                        VXImageRef image = nullptr;
                        ASSERT_EQ(
                            VXImageCreateWithParams2({0, 0, w, h}, depth, 3, kVXColorSpaceRGB, 0, 0, &image),
                            kVXNoErr);
                        ImagePtr held(image);
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x)
                                for (int c = 0; c < 3; ++c) {
                                    const uint16_t v = chart[(size_t(y) * w + x) * 3 + c];
                                    uint8_t* s = VXImageGetSamplePointer(image, x, y, c);
                                    // At 8 bits the chart holds exact multiples of 257, so the
                                    // division loses nothing.
                                    if (depth == 16)
                                        *reinterpret_cast<uint16_t*>(s) = v;
                                    else
                                        *s = uint8_t(v / 257);
                                }
                        // The size passed must be the 32 the cube was built with; the cube is
                        // plain data and its length is all that could tell.
                        ASSERT_EQ(VXColorCubeApplyToImage(cube.cube, 32, image, {0, 0, w, h}, 3), kVXNoErr);
                        double sum = 0;
                        std::vector<double> diffs;
                        for (int y = 0; y < h; ++y)
                            for (int x = 0; x < w; ++x) {
                                const size_t i = (size_t(y) * w + x) * 3;
                                for (int c = 0; c < 3; ++c) {
                                    // 65535 / 257 = 255, so both depths are compared on the 0 to
                                    // 255 scale, with the fractions of a 16-bit result kept.
                                    const double want = expected[i + c] / 257.0;
                                    const double got = depth == 16 ? sample(image, x, y, c) / 257.0
                                                                   : double(sample(image, x, y, c));
                                    const double d = std::abs(got - want);
                                    sum += d;
                                    diffs.push_back(d);
                                }
                            }
                        // Sorting turns the limits into lookups: of the 24576 differences, the one
                        // at index 24330 has 99 in 100 at or below it, and the last is the worst.
                        std::sort(diffs.begin(), diffs.end());
                        if (moderate) {
                            EXPECT_LE(diffs[diffs.size() * 99 / 100], 2.0);
                            EXPECT_LE(diffs.back(), 4.0);
                        }
                        // The mean is checked for both charts. For the full range it is the one
                        // limit, since single colours near the printer's clipping may lie further
                        // off.
                        EXPECT_LE(sum / double(count * 3), 1.0);
                    }
            }
        cmsCloseProfile(proof);
    }
    // Put back after the last proofing transform, as each of them takes the setting at the time it
    // is made.
    cmsSetAdaptationState(adaptation);
    cmsCloseProfile(in);
    cmsCloseProfile(out);
}

// Gamut check greys what the printer cannot reach and leaves reachable
// colours alone; the single-colour conversion gives the paper's white.
TEST(VXColorProfile, SoftProofGamutCheckGreysUnprintableColours) {
    ProfilePtr working = standard(kVXColorProfileProPhoto22);
    ProfilePtr printer = fromBytes(narrowPrinterProfile());
    CubeHolder cube;
    // Of the two flags, the first asks for the gamut check and the second for paper and ink to be
    // simulated; the cube comparison above passes false for the first.
    ASSERT_EQ(VXColorProfileCreateRGBColorCubeSoftProof(working.get(), printer.get(),
                                                        kVXColorProfileIntentRelativeColorimetric, nullptr, 2,
                                                        true, true, 32, &cube.cube),
              kVXNoErr);
    VXImageRef image = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 2, 1}, 16, 3, kVXColorSpaceRGB, 0, 0, &image), kVXNoErr);
    ImagePtr held(image);
    const uint16_t colours[2][3] = {{0, 65535, 0}, {30000, 30000, 30000}}; // a pure green, a middle grey
    for (int x = 0; x < 2; ++x)
        for (int c = 0; c < 3; ++c)
            *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image, x, 0, c)) = colours[x][c];
    ASSERT_EQ(VXColorCubeApplyToImage(cube.cube, 32, image, {0, 0, 2, 1}, 1), kVXNoErr);
    // The alarm colour is middle grey, 0x8000 in each channel. The margin of 257 is one 8-bit
    // level and allows for interpolation between nodes.
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(int(sample(image, 0, 0, c)), 0x8000, 257) << c;
    // The grey is printable: it shows as printed (on the simulated paper,
    // tinted by its white), not as the alarm.
    int away = 0;
    // The largest distance over the three channels is taken, since a tinted grey may come near the
    // alarm value in one channel and still be a different colour.
    for (int c = 0; c < 3; ++c)
        away = std::max(away, std::abs(int(sample(image, 1, 0, c)) - 0x8000));
    EXPECT_GT(away, 1000);

    VXVec3F paper;
    ASSERT_EQ(VXColorProfileConvertColorSoftProofVXVec3F(working.get(), printer.get(),
                                                         kVXColorProfileIntentRelativeColorimetric, nullptr,
                                                         false, VXVec3F{1, 1, 1}, &paper),
              kVXNoErr);
    // White in the working space should come out as the paper, which is close to white but need
    // not be exactly 1 in each component.
    EXPECT_GT(paper.x, 0.97f);
    EXPECT_GT(paper.y, 0.97f);
    EXPECT_GT(paper.z, 0.97f);
}

TEST(VXColorProfile, SoftProofCubesRefuseWhatTheyCannotHold) {
    ProfilePtr working = standard(kVXColorProfileProPhoto22);
    ProfilePtr printer = fromBytes(narrowPrinterProfile());
    ProfilePtr gray = standard(kVXColorProfileGray22);
    CubeHolder cube;
    // Each row breaks one condition and keeps the others valid, so the expected error can come
    // from that condition alone.
    struct Case {
        VXColorProfileRef src, proof;
        int32_t bytes, size;
        VXResult want;
    } cases[] = {
        {working.get(), printer.get(), 1, 32, kVXErrBadArgument}, // only 16-bit samples
        {working.get(), printer.get(), 2, 1, kVXErrBadArgument},  // no cube of one node
        {working.get(), printer.get(), 2, 200, kVXErrBadArgument},
        {gray.get(), printer.get(), 2, 32, kVXErrImageMode}, // the source must be RGB
        {working.get(), nullptr, 2, 32, kVXErrNullObject},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VXColorProfileCreateRGBColorCubeSoftProof(c.src, c.proof, 1, nullptr, c.bytes, false, false,
                                                            c.size, &cube.cube),
                  c.want);
        // The one holder is shared by all the rows, so a refused call that stored anything would
        // show here, and the valid call below starts from an empty one.
        EXPECT_EQ(cube.cube, nullptr);
    }
    // A real cube, so that the refusals below come from how it is applied and not from a missing
    // cube.
    ASSERT_EQ(VXColorProfileCreateRGBColorCubeSoftProof(working.get(), printer.get(), 1, nullptr, 2, false,
                                                        false, 8, &cube.cube),
              kVXNoErr);
    VXImageRef rgb = nullptr, grey = nullptr;
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 4, 4}, 8, 3, kVXColorSpaceRGB, 0, 0, &rgb), kVXNoErr);
    ImagePtr rgbHeld(rgb);
    ASSERT_EQ(VXImageCreateWithParams2({0, 0, 4, 4}, 8, 1, kVXColorSpaceGray, 0, 0, &grey), kVXNoErr);
    ImagePtr greyHeld(grey);
    // The cube has 8 * 8 * 8 * 6 = 3072 bytes, while a size of 32 would need 196608; the length
    // must be checked before any node is read.
    EXPECT_EQ(VXColorCubeApplyToImage(cube.cube, 32, rgb, {0, 0, 4, 4}, 1), kVXErrBadArgument); // wrong size
    EXPECT_EQ(VXColorCubeApplyToImage(cube.cube, 8, grey, {0, 0, 4, 4}, 1), kVXErrImageMode);
    // An area that misses the 4x4 image altogether is cut down to nothing and counts as success,
    // unlike a wrong size or a grey image.
    EXPECT_EQ(VXColorCubeApplyToImage(cube.cube, 8, rgb, {10, 10, 4, 4}, 1),
              kVXNoErr); // outside: nothing to do
}
