// Malformed PSD and PSB files built byte by byte: each row breaks one field
// of an otherwise good file, so that one check of the reader alone refuses it,
// and pins the code the reader answers. A good file of the same shape opens,
// so a row fails when its check is loosened rather than passing by accident.

#include <sys/resource.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <string>

#include "format_test_util.h"

using namespace fmttest;

namespace {

void be16(std::vector<uint8_t>& v, uint32_t x) {
    v.push_back(uint8_t(x >> 8));
    v.push_back(uint8_t(x));
}
void be32(std::vector<uint8_t>& v, uint32_t x) {
    be16(v, x >> 16);
    be16(v, x & 0xFFFF);
}
void text(std::vector<uint8_t>& v, const char* s) {
    v.insert(v.end(), s, s + std::strlen(s));
}

// One layer record with its channel data, every field of which a row may
// break.
struct PsdLayer {
    int32_t top = 0, left = 0, bottom = 2, right = 2;
    std::vector<int16_t> channelIds = {0, 1, 2};
    const char* signature = "8BIM";
    uint32_t extraLengthDelta = 0;       // added to the true extra-data length
    uint32_t lastChannelLengthDelta = 0; // added to the last channel's length
    uint16_t compression = 0;
};

// A small PSD: header, no colour-mode data, resource blocks, an optional
// layer section and the merged composite, uncompressed unless told.
struct PsdFile {
    uint16_t version = 1;
    uint16_t channels = 3;
    uint32_t height = 2, width = 2;
    uint16_t depth = 8, mode = 3;
    std::vector<uint8_t> resources;    // whole resource blocks
    uint32_t resourcesLengthDelta = 0; // added to their true length
    bool withLayer = false;
    PsdLayer layer;
    std::vector<uint8_t> taggedBlocks; // after the global mask info
    uint32_t layerInfoLengthDelta = 0;
    uint32_t layerSectionLengthDelta = 0;
    bool withComposite = true;
    uint16_t compression = 0;
    int compositePlanes = 3;
    std::vector<uint8_t> compositeOverride; // the composite's bytes after its compression field
    size_t keep = SIZE_MAX;                 // the file is cut to this many bytes

    bool big() const { return version == 2; }
    void length(std::vector<uint8_t>& v, uint64_t n) const {
        if (big()) be32(v, uint32_t(n >> 32));
        be32(v, uint32_t(n));
    }

    std::vector<uint8_t> layerInfo() const {
        std::vector<uint8_t> v;
        const PsdLayer& l = layer;
        const uint64_t w = uint64_t(std::max(0, l.right - l.left)),
                       h = uint64_t(std::max(0, l.bottom - l.top));
        const uint64_t channelBytes = 2 + std::min<uint64_t>(w * h, 4096) * (depth / 8);
        be16(v, 1);
        be32(v, uint32_t(l.top)), be32(v, uint32_t(l.left)), be32(v, uint32_t(l.bottom)),
            be32(v, uint32_t(l.right));
        be16(v, uint32_t(l.channelIds.size()));
        for (size_t i = 0; i < l.channelIds.size(); ++i) {
            be16(v, uint16_t(l.channelIds[i]));
            length(v, channelBytes + (i + 1 == l.channelIds.size() ? l.lastChannelLengthDelta : 0));
        }
        text(v, l.signature);
        text(v, "norm");
        v.insert(v.end(), {255, 0, 0, 0});
        // Extra data: no mask, no blending ranges, the name "abc" padded to 4.
        be32(v, 12 + l.extraLengthDelta);
        be32(v, 0);
        be32(v, 0);
        v.insert(v.end(), {3, 'a', 'b', 'c'});
        for (size_t i = 0; i < l.channelIds.size(); ++i) {
            be16(v, l.compression);
            v.resize(v.size() + size_t(channelBytes - 2), 0x80);
        }
        if (v.size() % 2) v.push_back(0);
        return v;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> v;
        text(v, "8BPS");
        be16(v, version);
        v.resize(v.size() + 6, 0);
        be16(v, channels);
        be32(v, height), be32(v, width);
        be16(v, depth), be16(v, mode);
        be32(v, 0); // colour-mode data
        be32(v, uint32_t(resources.size()) + resourcesLengthDelta);
        v.insert(v.end(), resources.begin(), resources.end());
        std::vector<uint8_t> section;
        if (withLayer || !taggedBlocks.empty()) {
            const std::vector<uint8_t> info = withLayer ? layerInfo() : std::vector<uint8_t>();
            length(section, info.size() + layerInfoLengthDelta);
            section.insert(section.end(), info.begin(), info.end());
            be32(section, 0); // global layer mask info
            section.insert(section.end(), taggedBlocks.begin(), taggedBlocks.end());
        }
        length(v, section.size() + layerSectionLengthDelta);
        v.insert(v.end(), section.begin(), section.end());
        if (withComposite) {
            be16(v, compression);
            if (!compositeOverride.empty()) {
                v.insert(v.end(), compositeOverride.begin(), compositeOverride.end());
            } else {
                v.resize(v.size() + size_t(width) * height * (depth / 8) * size_t(compositePlanes), 0x40);
            }
        }
        if (keep < v.size()) v.resize(keep);
        return v;
    }
};

// A resource block of `id` holding `size` bytes, whose size field says
// `claimed` bytes.
std::vector<uint8_t> resourceBlock(uint16_t id, uint32_t size, uint32_t claimed) {
    std::vector<uint8_t> v;
    text(v, "8BIM");
    be16(v, id);
    be16(v, 0); // empty name, padded
    be32(v, claimed);
    v.resize(v.size() + size + (size % 2), 0);
    return v;
}

VXResult readPsd(const std::vector<uint8_t>& bytes, VXDocRef* out = nullptr) {
    VXDocRef doc = nullptr;
    const VXResult err =
        VXImageFormatCreateDocFromStream(bytes.data(), bytes.size(), kVXImageFormatPSD, nullptr, &doc);
    if (err) {
        EXPECT_EQ(doc, nullptr);
    }
    if (out)
        *out = doc;
    else
        VXDocRelease(doc);
    return err;
}

// While it lives, the process may map at most `headroom` bytes more than it
// has mapped now: a reader that allocates what a bomb claims (even memory it
// never touches) fails to get it, and answers another code than the check
// that should have refused the file first.
class AddressSpaceCap {
public:
    explicit AddressSpaceCap(uint64_t headroom) {
        mSet = getrlimit(RLIMIT_AS, &mOld) == 0;
        std::ifstream status("/proc/self/status");
        std::string key;
        uint64_t kib = 0;
        while (status >> key)
            if (key == "VmSize:" && status >> kib) break;
        if (!mSet || kib == 0) {
            mSet = false;
            return;
        }
        rlimit cap = mOld;
        cap.rlim_cur = rlim_t(kib * 1024 + headroom);
        if (mOld.rlim_max != RLIM_INFINITY && cap.rlim_cur > mOld.rlim_max) cap.rlim_cur = mOld.rlim_max;
        mSet = setrlimit(RLIMIT_AS, &cap) == 0;
    }
    ~AddressSpaceCap() {
        if (mSet) setrlimit(RLIMIT_AS, &mOld);
    }
    AddressSpaceCap(const AddressSpaceCap&) = delete;
    AddressSpaceCap& operator=(const AddressSpaceCap&) = delete;
    bool ok() const { return mSet; }

private:
    rlimit mOld{};
    bool mSet = false;
};

struct Row {
    const char* check;
    std::function<void(PsdFile&)> breakIt;
    VXResult expected;
};

void runRows(const PsdFile& good, const Row* begin, const Row* end) {
    ASSERT_EQ(readPsd(good.bytes()), kVXNoErr) << "the good file must open";
    for (const Row* r = begin; r != end; ++r) {
        PsdFile f = good;
        r->breakIt(f);
        EXPECT_EQ(readPsd(f.bytes()), r->expected) << r->check;
    }
}

} // namespace

// The header and the sections before the layers.
TEST(MalformedPsd, EachHeaderAndResourceCheckRefusesItsField) {
    PsdFile good;
    good.resources = resourceBlock(1000, 2, 2);
    const Row rows[] = {
        {"short header", [](PsdFile& f) { f.keep = 24; }, kVXErrFormatCorrupt},
        {"more than 56 channels", [](PsdFile& f) { f.channels = 57, f.compositePlanes = 4; },
         kVXErrFormatCorrupt},
        {"no width", [](PsdFile& f) { f.width = 0; }, kVXErrFormatCorrupt},
        {"a height that reads as negative",
         [](PsdFile& f) {
             f.height = 0x80000000u, f.compositeOverride = {0, 0};
         },
         kVXErrFormatCorrupt},
        {"wider than a PSD may be", [](PsdFile& f) { f.width = 30001; }, kVXErrImageTooLarge},
        {"1-bit depth", [](PsdFile& f) { f.depth = 1; }, kVXErrUnsupportedDepth},
        {"32-bit depth", [](PsdFile& f) { f.depth = 32; }, kVXErrUnsupportedDepth},
        {"indexed colour", [](PsdFile& f) { f.mode = 2; }, kVXErrUnsupportedMode},
        {"multichannel", [](PsdFile& f) { f.mode = 7; }, kVXErrUnsupportedMode},
        // The fault this table was written for: an RGB header with two
        // channels used to be read as if the third were there.
        {"fewer channels than RGB needs", [](PsdFile& f) { f.channels = 2; }, kVXErrFormatCorrupt},
        {"fewer channels than CMYK needs", [](PsdFile& f) { f.mode = 4, f.compositePlanes = 4; },
         kVXErrFormatCorrupt},
        {"more pixels than memory may hold (PSB)",
         [](PsdFile& f) {
             f.version = 2, f.width = 300000, f.height = 300000, f.depth = 16;
             f.compositeOverride = {0, 0};
         },
         kVXErrImageTooLarge},
        {"resources beyond the end", [](PsdFile& f) { f.resourcesLengthDelta = 100000; },
         kVXErrFormatCorrupt},
        {"a resource beyond its section", [](PsdFile& f) { f.resources = resourceBlock(1000, 2, 16); },
         kVXErrFormatCorrupt},
        {"layer section beyond the end", [](PsdFile& f) { f.layerSectionLengthDelta = 100000; },
         kVXErrFormatCorrupt},
    };
    runRows(good, std::begin(rows), std::end(rows));
    // The channel check is by mode: a CMYK file with its four channels opens.
    PsdFile cmyk = good;
    cmyk.mode = 4, cmyk.channels = 4, cmyk.compositePlanes = 4;
    EXPECT_EQ(readPsd(cmyk.bytes()), kVXNoErr);
}

// Layer records and their channel data.
TEST(MalformedPsd, EachLayerRecordCheckRefusesItsField) {
    PsdFile good;
    good.withLayer = true;
    VXDocRef doc = nullptr;
    ASSERT_EQ(readPsd(good.bytes(), &doc), kVXNoErr);
    EXPECT_EQ(VXDocGetLayerCount(doc), 1);
    VXDocRelease(doc);
    std::vector<int16_t> many = {0, 1, 2};
    for (int16_t id = 3; many.size() < 57; ++id)
        many.push_back(id);
    const Row rows[] = {
        {"a record of more than 56 channels", [&](PsdFile& f) { f.layer.channelIds = many; },
         kVXErrFormatCorrupt},
        {"a record without its signature", [](PsdFile& f) { f.layer.signature = "8BIX"; },
         kVXErrFormatCorrupt},
        // Past the section's end by the composite's first bytes, zeros that a
        // reader without the check would take for an empty global mask.
        {"layer info beyond its section",
         [](PsdFile& f) { f.layerInfoLengthDelta = 6, f.compositeOverride.assign(12, 0); },
         kVXErrFormatCorrupt},
        // One layer with impossible bounds is read empty and the document
        // stands (the structure tests check the other layers and the status).
        {"upside-down bounds", [](PsdFile& f) { f.layer.top = 2, f.layer.bottom = 0; }, kVXNoErr},
        // Channel lengths are checked against the plane before anything is
        // allocated, so a huge layer over a few bytes fails there.
        {"a layer far larger than its data could fill",
         [](PsdFile& f) { f.layer.right = 300000, f.layer.bottom = 300000; }, kVXErrFormatCorrupt},
        {"a channel beyond its section", [](PsdFile& f) { f.layer.lastChannelLengthDelta = 8; },
         kVXErrFormatCorrupt},
        {"an unknown channel compression", [](PsdFile& f) { f.layer.compression = 7; }, kVXErrFormatCorrupt},
        {"32-bit layers",
         [](PsdFile& f) {
             f.withLayer = false;
             text(f.taggedBlocks, "8BIMLr32");
             be32(f.taggedBlocks, 2);
             be16(f.taggedBlocks, 0);
         },
         kVXErrUnsupportedDepth},
        {"a composite cut short behind the layers",
         [](PsdFile& f) {
             f.compositeOverride = {0x40, 0x40};
         },
         kVXErrFormatCorrupt},
    };
    runRows(good, std::begin(rows), std::end(rows));

    // A record claiming 20000 x 20000 pixels (1.6 GB) over a few bytes of
    // data is refused before its pixels are allocated.
    PsdFile bomb = good;
    bomb.layer.right = 20000, bomb.layer.bottom = 20000;
    const std::vector<uint8_t> bytes = bomb.bytes();
    AddressSpaceCap cap(uint64_t(1) << 30);
    ASSERT_TRUE(cap.ok());
    EXPECT_EQ(readPsd(bytes), kVXErrFormatCorrupt) << "the layer's pixels were allocated";
}

// The merged composite of a file without layers.
TEST(MalformedPsd, EachCompositeCheckRefusesItsData) {
    PsdFile good;
    PsdFile rle = good;
    rle.compression = 1;
    // Six rows (three planes of two) of two bytes each: a literal run of two.
    for (int i = 0; i < 6; ++i)
        be16(rle.compositeOverride, 3);
    for (int i = 0; i < 6; ++i)
        rle.compositeOverride.insert(rle.compositeOverride.end(), {1, 0x40, 0x41});
    ASSERT_EQ(readPsd(rle.bytes()), kVXNoErr) << "the good RLE file must open";
    const Row rows[] = {
        {"no composite and no layers", [](PsdFile& f) { f.withComposite = false; }, kVXErrFormatCorrupt},
        {"raw data cut short",
         [](PsdFile& f) {
             f.compositeOverride = {0x40, 0x40, 0x40};
         },
         kVXErrFormatCorrupt},
        {"row counts cut short", [&](PsdFile& f) { f = rle, f.compositeOverride.resize(8); },
         kVXErrFormatCorrupt},
        {"a run longer than its row", [&](PsdFile& f) { f = rle, f.compositeOverride[12] = 5; },
         kVXErrFormatCorrupt},
        {"an unknown compression", [](PsdFile& f) { f.compression = 9; }, kVXErrFormatCorrupt},
    };
    runRows(good, std::begin(rows), std::end(rows));

    // Far more pixels (2.7 GB) than compressed data could hold: refused
    // before the composite is allocated.
    PsdFile bomb = rle;
    bomb.width = 30000, bomb.height = 30000;
    bomb.compositeOverride.resize(16);
    const std::vector<uint8_t> bytes = bomb.bytes();
    AddressSpaceCap cap(uint64_t(1) << 30);
    ASSERT_TRUE(cap.ok());
    EXPECT_EQ(readPsd(bytes), kVXErrFormatCorrupt) << "the composite was allocated";
}
