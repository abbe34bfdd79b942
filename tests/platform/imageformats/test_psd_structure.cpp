// The structure of a layered Photoshop file as the reader follows it: every
// length is taken from the section that holds it and checked against what
// remains there; a layer section may end right after the layer records; one
// layer with impossible bounds is read empty while the others stand; a file
// cut inside its layer section is refused before any layer's pixels are
// allocated. The files are our own writer's, taken apart by a small map of
// the format, so each case states a rule rather than a byte position.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "format_test_util.h"

using namespace fmttest;

namespace {

uint64_t getBE(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | b[at + size_t(i)];
    return v;
}
void putBE(std::vector<uint8_t>& b, size_t at, int n, uint64_t v) {
    for (int i = n - 1; i >= 0; --i, v >>= 8)
        b[at + size_t(i)] = uint8_t(v);
}

// Where the parts of a PSD or PSB lie.
struct PsdMap {
    bool big = false;
    int lengthBytes = 4;
    size_t sectionLengthAt = 0, sectionStart = 0, sectionEnd = 0;
    size_t infoLengthAt = 0, infoStart = 0, infoEnd = 0;
    struct Record {
        size_t at = 0; // the bounds: top, left, bottom, right
        std::vector<size_t> channelLengthAt;
        size_t extraLengthAt = 0; // the length of the mask, ranges, name and blocks
        size_t maskLengthAt = 0;
    };
    std::vector<Record> records;
    size_t channelDataStart = 0;
};

PsdMap mapPsd(const std::vector<uint8_t>& b) {
    PsdMap m;
    m.big = getBE(b, 4, 2) == 2;
    m.lengthBytes = m.big ? 8 : 4;
    size_t p = 26;
    p += 4 + getBE(b, p, 4); // colour mode data
    p += 4 + getBE(b, p, 4); // resources
    m.sectionLengthAt = p;
    m.sectionStart = p + size_t(m.lengthBytes);
    m.sectionEnd = m.sectionStart + getBE(b, p, m.lengthBytes);
    m.infoLengthAt = m.sectionStart;
    m.infoStart = m.infoLengthAt + size_t(m.lengthBytes);
    m.infoEnd = m.infoStart + getBE(b, m.infoLengthAt, m.lengthBytes);
    const int count = std::abs(int16_t(getBE(b, m.infoStart, 2)));
    p = m.infoStart + 2;
    for (int i = 0; i < count; ++i) {
        PsdMap::Record r;
        r.at = p;
        p += 16;
        const size_t channels = getBE(b, p, 2);
        p += 2;
        for (size_t c = 0; c < channels; ++c) {
            r.channelLengthAt.push_back(p + 2);
            p += 2 + size_t(m.lengthBytes);
        }
        p += 12;
        r.extraLengthAt = p;
        r.maskLengthAt = p + 4;
        p += 4 + getBE(b, p, 4);
        m.records.push_back(r);
    }
    m.channelDataStart = p;
    return m;
}

std::vector<uint8_t> writtenFile(int32_t type, int depth) {
    DocPtr doc = layeredDoc(depth);
    const std::string path = tempPath(std::string("structure") + std::to_string(depth) +
                                      (type == kVXImageFormatPSB ? ".psb" : ".psd"));
    EXPECT_EQ(VXImageFormatSaveDoc(path.c_str(), type, nullptr, doc.get(), nullptr), kVXNoErr);
    return readBytes(path);
}

DocPtr readBytesAsDoc(const std::vector<uint8_t>& bytes, VXResult expected) {
    VXDocRef doc = nullptr;
    EXPECT_EQ(VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), 0, nullptr, &doc), expected);
    if (expected != kVXNoErr) {
        EXPECT_EQ(doc, nullptr);
    }
    return DocPtr(doc);
}

void expectSameLayer(VXLayerRef a, VXLayerRef b) {
    EXPECT_EQ(VXLayerGetName(a), VXLayerGetName(b));
    EXPECT_TRUE(VXRectEqual(VXLayerGetBounds(a), VXLayerGetBounds(b)));
    EXPECT_EQ(VXLayerGetVisible(a), VXLayerGetVisible(b));
    EXPECT_EQ(VXLayerGetOpacity(a), VXLayerGetOpacity(b));
    EXPECT_EQ(VXLayerGetBlend(a), VXLayerGetBlend(b));
    EXPECT_EQ(VXLayerGetLayerMask(a) != nullptr, VXLayerGetLayerMask(b) != nullptr);
    if (VXLayerGetImage(a) && VXLayerGetImage(b)) {
        EXPECT_EQ(maxDifference(VXLayerGetImage(a), VXLayerGetImage(b)), 0);
    } else {
        EXPECT_EQ(VXLayerGetImage(a), VXLayerGetImage(b));
    }
}

struct Variant {
    int32_t type;
    int depth;
};
const Variant kVariants[] = {{kVXImageFormatPSD, 8}, {kVXImageFormatPSD, 16}, {kVXImageFormatPSB, 8}};

} // namespace

// Some writers (GIMP among them) end the layer and mask section right after
// the layer records, with no global layer-mask block: the reader must stop at
// the section's end instead of reading a length out of the composite after it.
TEST(PsdStructure, SectionEndingAfterTheLayerRecordsReads) {
    for (const Variant& v : kVariants) {
        const std::vector<uint8_t> good = writtenFile(v.type, v.depth);
        const PsdMap m = mapPsd(good);
        ASSERT_LT(m.infoEnd, m.sectionEnd);
        DocPtr expected = readBytesAsDoc(good, kVXNoErr);
        ASSERT_TRUE(expected);
        std::vector<uint8_t> cut(good.begin(), good.begin() + long(m.infoEnd));
        cut.insert(cut.end(), good.begin() + long(m.sectionEnd), good.end());
        std::vector<uint8_t> gimpLike = cut;
        putBE(gimpLike, m.sectionLengthAt, m.lengthBytes, m.infoEnd - m.sectionStart);
        DocPtr doc = readBytesAsDoc(gimpLike, kVXNoErr);
        ASSERT_TRUE(doc) << v.depth;
        ASSERT_EQ(VXDocGetLayerCount(doc.get()), VXDocGetLayerCount(expected.get()));
        for (int i = 0; i < VXDocGetLayerCount(doc.get()); ++i)
            expectSameLayer(VXDocGetLayerAtIndex(doc.get(), i), VXDocGetLayerAtIndex(expected.get(), i));
        EXPECT_EQ(VXDocGetStatus(doc.get()), kVXDocStatusOK);
        // The composite after the section is still found.
        VXImageFormatOptionsRef options = nullptr;
        VXImageFormatOptionsCreate(&options);
        VXImageFormatOptionsSetCompositeOnly(options, true);
        VXDocRef flat = nullptr;
        EXPECT_EQ(VXImageFormatCreateDocFromStream(gimpLike.data(), gimpLike.size(), 0, options, &flat),
                  kVXNoErr);
        VXImageFormatOptionsRelease(options);
        if (flat) VXDocRelease(flat);
    }
}

// A length that claims more than what remains of the section holding it is
// refused, whichever length it is; nothing is read from the next section.
TEST(PsdStructure, LengthsBeyondTheirSectionAreRefused) {
    for (const Variant& v : kVariants) {
        const std::vector<uint8_t> good = writtenFile(v.type, v.depth);
        const PsdMap m = mapPsd(good);
        ASSERT_EQ(m.records.size(), 3u);
        struct Case {
            const char* what;
            size_t at;
            int bytes;
            uint64_t value;
        };
        const PsdMap::Record& r = m.records[1];
        const Case cases[] = {
            {"layer section", m.sectionLengthAt, m.lengthBytes, good.size() - m.sectionStart + 1},
            {"layer info", m.infoLengthAt, m.lengthBytes, m.sectionEnd - m.infoStart + 1},
            {"layer record", r.extraLengthAt, 4, m.infoEnd - (r.extraLengthAt + 4) + 1},
            {"layer mask", r.maskLengthAt, 4, getBE(good, r.extraLengthAt, 4) - 4 + 1},
            {"channel data", r.channelLengthAt[0], m.lengthBytes, m.infoEnd - m.channelDataStart + 1},
        };
        for (const Case& c : cases) {
            std::vector<uint8_t> bad = good;
            putBE(bad, c.at, c.bytes, c.value);
            SCOPED_TRACE(c.what);
            readBytesAsDoc(bad, kVXErrFormatCorrupt);
        }
    }
}

// One layer whose bounds cannot be (bottom above top, right left of left)
// reads as an empty layer; the others keep their pixels, and the document
// says some of its elements could not be read.
TEST(PsdStructure, ImpossibleLayerBoundsGiveAnEmptyLayer) {
    for (const Variant& v : kVariants) {
        const std::vector<uint8_t> good = writtenFile(v.type, v.depth);
        const PsdMap m = mapPsd(good);
        DocPtr expected = readBytesAsDoc(good, kVXNoErr);
        ASSERT_TRUE(expected);
        const size_t at = m.records[1].at;
        const int32_t top = int32_t(getBE(good, at, 4)), left = int32_t(getBE(good, at + 4, 4));
        const struct {
            const char* what;
            size_t field;
            int32_t value;
        } cases[] = {{"bottom above top", at + 8, top - 5}, {"right left of left", at + 12, left - 1}};
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what);
            std::vector<uint8_t> bad = good;
            putBE(bad, c.field, 4, uint32_t(c.value));
            DocPtr doc = readBytesAsDoc(bad, kVXNoErr);
            ASSERT_TRUE(doc);
            ASSERT_EQ(VXDocGetLayerCount(doc.get()), 3);
            VXLayerRef broken = VXDocGetLayerAtIndex(doc.get(), 1);
            EXPECT_EQ(VXLayerGetName(broken), VXLayerGetName(VXDocGetLayerAtIndex(expected.get(), 1)));
            EXPECT_EQ(VXLayerGetImage(broken), nullptr);
            EXPECT_EQ(VXLayerGetBounds(broken).width * VXLayerGetBounds(broken).height, 0);
            expectSameLayer(VXDocGetLayerAtIndex(doc.get(), 0), VXDocGetLayerAtIndex(expected.get(), 0));
            expectSameLayer(VXDocGetLayerAtIndex(doc.get(), 2), VXDocGetLayerAtIndex(expected.get(), 2));
            EXPECT_EQ(VXDocGetStatus(doc.get()), kVXDocStatusUnsupportedElements);
        }
        // A mask with impossible bounds is left out; its layer keeps its pixels.
        std::vector<uint8_t> bad = good;
        const size_t mask = m.records[1].maskLengthAt + 4;
        putBE(bad, mask + 8, 4, uint32_t(int32_t(getBE(good, mask, 4)) - 3));
        DocPtr doc = readBytesAsDoc(bad, kVXNoErr);
        ASSERT_TRUE(doc);
        VXLayerRef layer = VXDocGetLayerAtIndex(doc.get(), 1);
        EXPECT_EQ(VXLayerGetLayerMask(layer), nullptr);
        ASSERT_TRUE(VXLayerGetImage(layer));
        EXPECT_EQ(
            maxDifference(VXLayerGetImage(layer), VXLayerGetImage(VXDocGetLayerAtIndex(expected.get(), 1))),
            0);
        EXPECT_EQ(VXDocGetStatus(doc.get()), kVXDocStatusUnsupportedElements);
    }
}

// A file cut anywhere inside its layer section is refused with the
// corrupt-data code.
TEST(PsdStructure, FileCutInsideTheLayerSectionIsRefused) {
    for (const Variant& v : kVariants) {
        const std::vector<uint8_t> good = writtenFile(v.type, v.depth);
        const PsdMap m = mapPsd(good);
        const size_t span = m.sectionEnd - m.sectionStart;
        for (size_t k = 1; k < 8; ++k) {
            const size_t keep = m.sectionStart + span * k / 8;
            std::vector<uint8_t> cut(good.begin(), good.begin() + long(keep));
            SCOPED_TRACE(keep);
            readBytesAsDoc(cut, kVXErrFormatCorrupt);
        }
    }
}

#if defined(__SANITIZE_ADDRESS__)
#define SCALORA_NO_ADDRESS_LIMIT 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define SCALORA_NO_ADDRESS_LIMIT 1
#endif
#endif

// A record that claims a layer far larger than its data could fill, in a
// file cut inside its layer section whose lengths were made to agree: the
// read is refused before anything of the claimed size is allocated. Run in a
// child process whose address space is capped well below that size.
TEST(PsdStructure, NothingIsAllocatedBeyondTheData) {
#ifdef SCALORA_NO_ADDRESS_LIMIT
    GTEST_SKIP() << "the address sanitizer reserves more address space than the cap allows";
#else
    const std::vector<uint8_t> good = writtenFile(kVXImageFormatPSD, 16);
    const PsdMap m = mapPsd(good);
    std::vector<std::vector<uint8_t>> files;
    {
        // 30000 x 30000 pixels of 16-bit RGBA (7.2 GB) from a few hundred bytes.
        std::vector<uint8_t> huge = good;
        putBE(huge, m.records[2].at + 8, 4, 30000);
        putBE(huge, m.records[2].at + 12, 4, 30000);
        files.push_back(huge);
    }
    {
        // The same, cut in the middle of its channel data, with the section
        // and info lengths shortened to the cut.
        std::vector<uint8_t> cut = files.back();
        const size_t keep = (m.channelDataStart + m.infoEnd) / 2;
        cut.resize(keep);
        putBE(cut, m.sectionLengthAt, m.lengthBytes, keep - m.sectionStart);
        putBE(cut, m.infoLengthAt, m.lengthBytes, keep - m.infoStart);
        files.push_back(cut);
    }
    for (const auto& bytes : files) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            rlimit limit{};
            getrlimit(RLIMIT_AS, &limit);
            // What the process holds now plus 512 MB: far below the claim.
            std::vector<uint8_t> status = readBytes("/proc/self/statm");
            const long pages = std::stol(std::string(status.begin(), status.end()));
            limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(512) << 20);
            setrlimit(RLIMIT_AS, &limit);
            VXDocRef doc = nullptr;
            const VXResult err =
                VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), 0, nullptr, &doc);
            _exit(err == kVXErrFormatCorrupt && !doc ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
    }
#endif
}
