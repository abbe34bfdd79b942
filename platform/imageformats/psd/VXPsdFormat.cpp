// Photoshop documents (PSD) and large documents (PSB), our own codec: no
// Debian library writes layered Photoshop files.
//
// Read: grey, RGB, CMYK and Lab at 8 and 16 bits; layers with bounds, name
// (Unicode when present), visibility, blend mode, opacity, clipping,
// transparency and layer masks (position, default colour, disabled flag);
// layers of 16-bit files kept in the "Lr16" block; the merged composite;
// the ICC profile, resolution, EXIF, IPTC and XMP resources. Raw, RLE, ZIP
// and ZIP-with-prediction channel data. Groups, text, smart objects and
// adjustment layers keep their pixels and mark the document's status as
// holding elements that could not be read.
//
// Written: the layers (RLE channels with transparency and masks), a merged
// composite, the resources above and the target layer. PSD takes up to 30000
// pixels a side and 4 GiB sections; PSB up to 300000 pixels. The writer
// streams one row at a time and fills in channel lengths afterwards, so a
// document above 2 GiB needs no second copy in memory.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

constexpr int32_t kPsdMaxSide = 30000;
constexpr int32_t kPsbMaxSide = 300000;

struct BlendKey {
    int32_t code;
    char key[5];
};
const BlendKey kBlendKeys[] = {
    {kVXBlendNormal, "norm"},      {kVXBlendMultiply, "mul "},    {kVXBlendScreen, "scrn"},
    {kVXBlendOverlay, "over"},     {kVXBlendDarken, "dark"},      {kVXBlendLighten, "lite"},
    {kVXBlendDifference, "diff"},  {kVXBlendColorDodge, "div "},  {kVXBlendColorBurn, "idiv"},
    {kVXBlendSoftLight, "sLit"},   {kVXBlendHardLight, "hLit"},   {kVXBlendExclusion, "smud"},
    {kVXBlendHue, "hue "},         {kVXBlendSaturation, "sat "},  {kVXBlendColor, "colr"},
    {kVXBlendLuminosity, "lum "},  {kVXBlendDissolve, "diss"},    {kVXBlendLinearBurn, "lbrn"},
    {kVXBlendLinearDodge, "lddg"}, {kVXBlendVividLight, "vLit"},  {kVXBlendLinearLight, "lLit"},
    {kVXBlendPinLight, "pLit"},    {kVXBlendHardMix, "hMix"},     {kVXBlendSubtract, "fsub"},
    {kVXBlendDivide, "fdiv"},      {kVXBlendPassThrough, "pass"},
};

int32_t blendFromKey(const char* key) {
    for (const auto& b : kBlendKeys)
        if (std::memcmp(b.key, key, 4) == 0) return b.code;
    return kVXBlendNormal;
}
const char* keyFromBlend(int32_t code) {
    for (const auto& b : kBlendKeys)
        if (b.code == code) return b.key;
    return "norm";
}

int32_t colourPlanes(int32_t cs) {
    return cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3;
}

// ---------------------------------------------------------------------------
// Reading: a bounded big-endian cursor; every read checks the remaining bytes.

class Cursor {
public:
    Cursor(const uint8_t* data, size_t size) : mData(data), mSize(size) {}
    bool ok() const { return mOk; }
    size_t pos() const { return mPos; }
    size_t size() const { return mSize; }
    size_t remaining() const { return mPos <= mSize ? mSize - mPos : 0; }
    const uint8_t* here() const { return mData + std::min(mPos, mSize); }
    bool need(uint64_t n) {
        if (!mOk || n > remaining()) mOk = false;
        return mOk;
    }
    uint8_t u8() { return need(1) ? mData[mPos++] : 0; }
    uint16_t u16() {
        if (!need(2)) return 0;
        uint16_t v = uint16_t((mData[mPos] << 8) | mData[mPos + 1]);
        mPos += 2;
        return v;
    }
    uint32_t u32() {
        if (!need(4)) return 0;
        uint32_t v = (uint32_t(mData[mPos]) << 24) | (uint32_t(mData[mPos + 1]) << 16) |
                     (uint32_t(mData[mPos + 2]) << 8) | mData[mPos + 3];
        mPos += 4;
        return v;
    }
    uint64_t u64() {
        uint64_t hi = u32();
        return (hi << 32) | u32();
    }
    int32_t i32() { return int32_t(u32()); }
    int16_t i16() { return int16_t(u16()); }
    // A length of 4 bytes (PSD) or 8 bytes (PSB).
    uint64_t length(bool big) { return big ? u64() : u32(); }
    void skip(uint64_t n) {
        if (need(n)) mPos += size_t(n);
    }
    void seek(size_t p) {
        if (p > mSize)
            mOk = false;
        else
            mPos = p;
    }
    bool bytes(void* out, size_t n) {
        if (!need(n)) return false;
        std::memcpy(out, mData + mPos, n);
        mPos += n;
        return true;
    }
    void fail() { mOk = false; }

private:
    const uint8_t* mData;
    size_t mSize;
    size_t mPos = 0;
    bool mOk = true;
};

// PackBits: one row into `out` of exactly `outSize` bytes; false on corrupt data.
bool unpackBits(const uint8_t* in, size_t inSize, uint8_t* out, size_t outSize) {
    size_t i = 0, o = 0;
    while (o < outSize) {
        if (i >= inSize) return false;
        const int8_t n = int8_t(in[i++]);
        if (n >= 0) {
            const size_t count = size_t(n) + 1;
            if (i + count > inSize || o + count > outSize) return false;
            std::memcpy(out + o, in + i, count);
            i += count, o += count;
        } else if (n != -128) {
            const size_t count = size_t(1 - n);
            if (i >= inSize || o + count > outSize) return false;
            std::memset(out + o, in[i++], count);
            o += count;
        }
    }
    return true;
}

// Decodes one channel plane of width x height samples (depth 8 or 16) from
// `c`, which stands at the compression field for layer channels (`rleCounts`
// null) or at the row data of the composite (counts given). Writes big-endian
// samples into `plane` (width * height * bytes).
bool decodePlane(Cursor& c, uint16_t compression, int32_t width, int32_t height, int32_t depth, bool big,
                 size_t dataEnd, const std::vector<uint32_t>* rleCounts, size_t firstRow,
                 std::vector<uint8_t>& plane) {
    const size_t rowBytes = size_t(width) * size_t(depth / 8);
    plane.assign(rowBytes * size_t(height), 0);
    if (width == 0 || height == 0) return true;
    switch (compression) {
    case 0:
        return c.bytes(plane.data(), plane.size());
    case 1: {
        std::vector<uint32_t> counts;
        if (!rleCounts) {
            counts.resize(size_t(height));
            for (auto& n : counts)
                n = big ? c.u32() : c.u16();
            if (!c.ok()) return false;
        }
        const std::vector<uint32_t>& rows = rleCounts ? *rleCounts : counts;
        const size_t first = rleCounts ? firstRow : 0;
        for (int32_t y = 0; y < height; ++y) {
            const uint32_t n = rows[first + size_t(y)];
            if (!c.need(n)) return false;
            if (!unpackBits(c.here(), n, plane.data() + size_t(y) * rowBytes, rowBytes)) return false;
            c.skip(n);
        }
        return true;
    }
    case 2:
    case 3: {
        if (dataEnd < c.pos() || dataEnd > c.size()) return false;
        const size_t inSize = dataEnd - c.pos();
        uLongf outSize = uLongf(plane.size());
        z_stream z{};
        if (inflateInit(&z) != Z_OK) return false;
        z.next_in = const_cast<Bytef*>(c.here());
        z.avail_in = uInt(std::min<size_t>(inSize, UINT32_MAX));
        z.next_out = plane.data();
        z.avail_out = uInt(outSize);
        const int rc = inflate(&z, Z_FINISH);
        const bool complete = z.avail_out == 0;
        inflateEnd(&z);
        if (rc != Z_STREAM_END && !(rc == Z_OK && complete) && !(rc == Z_BUF_ERROR && complete)) return false;
        c.skip(inSize);
        if (compression == 3) {
            for (int32_t y = 0; y < height; ++y) {
                uint8_t* row = plane.data() + size_t(y) * rowBytes;
                if (depth == 8) {
                    for (int32_t x = 1; x < width; ++x)
                        row[x] = uint8_t(row[x] + row[x - 1]);
                } else {
                    uint16_t prev = uint16_t((row[0] << 8) | row[1]);
                    for (int32_t x = 1; x < width; ++x) {
                        uint16_t v = uint16_t(((row[2 * x] << 8) | row[2 * x + 1]) + prev);
                        row[2 * x] = uint8_t(v >> 8), row[2 * x + 1] = uint8_t(v);
                        prev = v;
                    }
                }
            }
        }
        return true;
    }
    default:
        return false;
    }
}

// Copies a big-endian plane into plane `p` of an image.
void storePlane(VXImageRef image, int32_t p, const std::vector<uint8_t>& plane, bool invert) {
    const VXRect b = VXImageGetBounds(image);
    const bool sixteen = VXImageGetDepth(image) == 16;
    const size_t colBytes = VXImageGetColBytes(image);
    for (int32_t y = 0; y < b.height; ++y) {
        uint8_t* out = VXImageGetSamplePointer(image, b.x, b.y + y, p);
        const uint8_t* in = plane.data() + size_t(y) * size_t(b.width) * (sixteen ? 2 : 1);
        for (int32_t x = 0; x < b.width; ++x, out += colBytes) {
            if (sixteen) {
                uint16_t v = uint16_t((in[2 * x] << 8) | in[2 * x + 1]);
                *reinterpret_cast<uint16_t*>(out) = invert ? uint16_t(65535 - v) : v;
            } else {
                *out = invert ? uint8_t(255 - in[x]) : in[x];
            }
        }
    }
}

struct ChannelInfo {
    int16_t id;
    uint64_t length;
};

struct LayerRecord {
    int32_t top, left, bottom, right;
    std::vector<ChannelInfo> channels;
    char blend[4];
    uint8_t opacity, clipping, flags;
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    uint8_t maskDefault = 0, maskFlags = 0;
    bool hasMask = false;
    std::string name;
    bool divider = false;     // a group's start or end: no pixels of its own
    bool unsupported = false; // text, smart object, adjustment
    int32_t layerID = 0;
};

const char* const kLongKeys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                 "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
bool isLongKey(const char* key) {
    for (const char* k : kLongKeys)
        if (std::memcmp(k, key, 4) == 0) return true;
    return false;
}

const char* const kUnsupportedKeys[] = {"TySh", "tySh", "SoLd", "PlLd", "SoLE", "levl", "curv",
                                        "brit", "blnc", "hue2", "hue ", "selc", "mixr", "grdm",
                                        "thrs", "post", "nvrt", "vibA", "expA", "phfl", "clrL",
                                        "blwh", "GdFl", "SoCo", "PtFl", "vmsk", "vsms"};

std::string utf16beToUtf8(const uint8_t* p, uint32_t count) {
    std::string out;
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t cp = uint32_t((p[2 * i] << 8) | p[2 * i + 1]);
        if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < count) {
            uint32_t lo = uint32_t((p[2 * i + 2] << 8) | p[2 * i + 3]);
            if (lo >= 0xDC00 && lo < 0xE000) {
                cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
                ++i;
            }
        }
        if (cp == 0) break;
        if (cp < 0x80)
            out += char(cp);
        else if (cp < 0x800)
            out += char(0xC0 | (cp >> 6)), out += char(0x80 | (cp & 0x3F));
        else if (cp < 0x10000)
            out += char(0xE0 | (cp >> 12)), out += char(0x80 | ((cp >> 6) & 0x3F)),
                out += char(0x80 | (cp & 0x3F));
        else
            out += char(0xF0 | (cp >> 18)), out += char(0x80 | ((cp >> 12) & 0x3F)),
                out += char(0x80 | ((cp >> 6) & 0x3F)), out += char(0x80 | (cp & 0x3F));
    }
    return out;
}

std::vector<uint16_t> utf8ToUtf16(const std::string& s) {
    std::vector<uint16_t> out;
    for (size_t i = 0; i < s.size();) {
        uint32_t cp = uint8_t(s[i]);
        int extra = cp >= 0xF0 ? 3 : cp >= 0xE0 ? 2 : cp >= 0xC0 ? 1 : 0;
        if (extra) cp &= (0x3F >> extra);
        ++i;
        for (int k = 0; k < extra && i < s.size(); ++k, ++i)
            cp = (cp << 6) | (uint8_t(s[i]) & 0x3F);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(uint16_t(0xD800 + (cp >> 10)));
            out.push_back(uint16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(uint16_t(cp));
        }
    }
    return out;
}

class PsdReader {
public:
    PsdReader(const uint8_t* data, size_t size, const VXImageFormatOptions& options)
        : c(data, size), mOptions(options) {}

    VXResult read(VXDocRef* outDoc) {
        if (VXResult err = readHeader()) return err;
        // Colour mode data.
        c.skip(c.u32());
        if (VXResult err = readResources()) return err;
        // Layer and mask information.
        const uint64_t layerSectionLength = c.length(mBig);
        const size_t layerSectionStart = c.pos();
        if (!c.ok() || layerSectionLength > c.remaining()) return corrupt("layer section beyond the end");
        const size_t layerSectionEnd = layerSectionStart + size_t(layerSectionLength);
        if (!mOptions.compositeOnly && layerSectionLength > 0) {
            if (VXResult err = readLayerSection(layerSectionEnd)) return err;
        } else if (layerSectionLength > 0) {
            // Only the sign of the layer count: it says whether the composite has transparency.
            const uint64_t infoLength = c.length(mBig);
            if (infoLength > 0) {
                mHadLayerInfo = true;
                mLayerCountNegative = c.i16() < 0;
            }
        }
        c.seek(layerSectionEnd);
        // The merged composite.
        const bool wantComposite = mOptions.compositeOnly || mOptions.alwaysLoadComposite || mLayers.empty();
        if (wantComposite) {
            if (VXResult err = readComposite()) return err;
        } else if (VXResult err = checkComposite()) {
            // Not decoded, but a file cut short in its composite is still a cut file.
            return err;
        }
        return buildDoc(outDoc);
    }

private:
    VXResult corrupt(const char* why) { return logCodecError(kVXErrFormatCorrupt, "PSD", why); }

    VXResult readHeader() {
        char sig[4];
        if (!c.bytes(sig, 4) || std::memcmp(sig, "8BPS", 4) != 0) return corrupt("no signature");
        const uint16_t version = c.u16();
        if (version != 1 && version != 2) return corrupt("unknown version");
        mBig = version == 2;
        c.skip(6);
        mChannels = c.u16();
        mHeight = int32_t(c.u32());
        mWidth = int32_t(c.u32());
        mDepth = c.u16();
        mMode = c.u16();
        if (!c.ok()) return corrupt("short header");
        if (mChannels < 1 || mChannels > 56) return corrupt("bad channel count");
        const int32_t maxSide = mBig ? kPsbMaxSide : kPsdMaxSide;
        if (mWidth <= 0 || mHeight <= 0) return corrupt("empty image");
        if (mWidth > maxSide || mHeight > maxSide)
            return logCodecError(kVXErrImageTooLarge, "PSD", "side beyond the format's limit");
        if (mDepth != 8 && mDepth != 16)
            return logCodecError(kVXErrUnsupportedDepth, "PSD", "only 8 and 16 bits are read");
        switch (mMode) {
        case 1:
            mColorSpace = kVXColorSpaceGray;
            break;
        case 3:
            mColorSpace = kVXColorSpaceRGB;
            break;
        case 4:
            mColorSpace = kVXColorSpaceCMYK;
            break;
        case 9:
            mColorSpace = kVXColorSpaceLab;
            break;
        default:
            return logCodecError(kVXErrUnsupportedMode, "PSD",
                                 "bitmap, indexed, duotone and multichannel are not read");
        }
        if (mChannels < colourPlanes(mColorSpace)) return corrupt("fewer channels than the mode needs");
        if (VXResult err = VXImageCheckDimensions(mWidth, mHeight, mDepth, colourPlanes(mColorSpace) + 1))
            return logCodecError(err, "PSD", "dimensions beyond the limits");
        return kVXNoErr;
    }

    VXResult readResources() {
        const uint32_t length = c.u32();
        if (!c.ok() || length > c.remaining()) return corrupt("resources beyond the end");
        const size_t end = c.pos() + length;
        VXMetaDataCreate(mMetaData.out());
        while (c.ok() && c.pos() + 12 <= end) {
            char sig[4] = {};
            c.bytes(sig, 4);
            const uint16_t id = c.u16();
            const uint8_t nameLength = c.u8();
            c.skip(nameLength + ((nameLength + 1) % 2));
            const uint32_t size = c.u32();
            if (!c.ok() || size > end - std::min(end, c.pos())) return corrupt("resource beyond the end");
            const uint8_t* p = c.here();
            switch (id) {
            case 1039:
                mProfile.reset(profileFromICC(p, size));
                break;
            case 1060:
                VXMetaDataSetRawXMP(mMetaData, std::string(reinterpret_cast<const char*>(p), size));
                break;
            case 1028:
                VXMetaDataSetIPTC(mMetaData, std::vector<uint8_t>(p, p + size));
                break;
            case 1058:
                VXMetaDataSetExif(mMetaData, std::vector<uint8_t>(p, p + size));
                break;
            case 1024:
                if (size >= 2) mTargetIndex = (p[0] << 8) | p[1];
                break;
            case 1005:
                if (size >= 16) {
                    const double h = ((p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]) / 65536.0;
                    const double v = ((p[8] << 24) | (p[9] << 16) | (p[10] << 8) | p[11]) / 65536.0;
                    const int unit = (p[4] << 8) | p[5];
                    if (h > 0 && v > 0) {
                        // Photoshop keeps pixels per inch even when it shows centimetres.
                        mDensityX = h, mDensityY = v;
                        mDensityCm = unit == 2;
                    }
                }
                break;
            default:
                break;
            }
            c.skip(size + (size % 2));
        }
        c.seek(end);
        deriveNamedValues(mMetaData);
        return c.ok() ? kVXNoErr : corrupt("bad resources");
    }

    VXResult readLayerSection(size_t sectionEnd) {
        const uint64_t infoLength = c.length(mBig);
        if (!c.ok() || infoLength > sectionEnd - std::min(sectionEnd, c.pos()))
            return corrupt("layer info beyond its section");
        const size_t infoEnd = c.pos() + size_t(infoLength);
        if (infoLength > 0) {
            if (VXResult err = readLayerInfo(infoEnd)) return err;
            c.seek(infoEnd);
        }
        // Global layer mask info, then tagged blocks: 16-bit files keep their layers in "Lr16".
        const uint32_t maskLength = c.u32();
        if (!c.ok()) return kVXNoErr;
        c.skip(maskLength);
        while (c.ok() && c.pos() + 12 <= sectionEnd) {
            char sig[4] = {}, key[4] = {};
            c.bytes(sig, 4);
            c.bytes(key, 4);
            if (std::memcmp(sig, "8BIM", 4) != 0 && std::memcmp(sig, "8B64", 4) != 0) break;
            const uint64_t length = (mBig && isLongKey(key)) ? c.u64() : c.u32();
            if (!c.ok() || length > sectionEnd - std::min(sectionEnd, c.pos())) break;
            const size_t blockEnd = c.pos() + size_t(length);
            if ((std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0) && mLayers.empty()) {
                if (std::memcmp(key, "Lr32", 4) == 0)
                    return logCodecError(kVXErrUnsupportedDepth, "PSD", "32-bit layers");
                if (VXResult err = readLayerInfo(blockEnd)) return err;
            }
            c.seek(blockEnd);
        }
        return kVXNoErr;
    }

    VXResult readLayerInfo(size_t end) {
        int16_t count = c.i16();
        mHadLayerInfo = true;
        mLayerCountNegative = count < 0;
        if (count < 0) count = int16_t(-count);
        std::vector<LayerRecord> records(static_cast<size_t>(count));
        for (auto& r : records) {
            r.top = c.i32(), r.left = c.i32(), r.bottom = c.i32(), r.right = c.i32();
            const uint16_t channels = c.u16();
            if (!c.ok() || channels > 56) return corrupt("bad layer record");
            for (uint16_t i = 0; i < channels; ++i) {
                ChannelInfo ch;
                ch.id = c.i16();
                ch.length = c.length(mBig);
                r.channels.push_back(ch);
            }
            char sig[4] = {};
            c.bytes(sig, 4);
            c.bytes(r.blend, 4);
            r.opacity = c.u8(), r.clipping = c.u8(), r.flags = c.u8();
            c.skip(1);
            const uint32_t extraLength = c.u32();
            if (!c.ok() || std::memcmp(sig, "8BIM", 4) != 0 || extraLength > end - std::min(end, c.pos()))
                return corrupt("bad layer record");
            const size_t extraEnd = c.pos() + extraLength;
            const uint32_t maskLength = c.u32();
            const size_t maskEnd = c.pos() + maskLength;
            if (maskLength >= 18) {
                r.maskTop = c.i32(), r.maskLeft = c.i32(), r.maskBottom = c.i32(), r.maskRight = c.i32();
                r.maskDefault = c.u8(), r.maskFlags = c.u8();
                r.hasMask = true;
            }
            c.seek(maskEnd);
            c.skip(c.u32()); // blending ranges
            const uint8_t nameLength = c.u8();
            std::string name(reinterpret_cast<const char*>(c.here()),
                             std::min<size_t>(nameLength, c.remaining()));
            c.skip(nameLength);
            r.name = name;
            // Pascal string padded to a multiple of 4 (length byte included).
            c.skip((4 - ((nameLength + 1) % 4)) % 4);
            while (c.ok() && c.pos() + 12 <= extraEnd) {
                char bsig[4] = {}, key[4] = {};
                c.bytes(bsig, 4);
                c.bytes(key, 4);
                const uint64_t length = (mBig && isLongKey(key)) ? c.u64() : c.u32();
                if (!c.ok() || length > extraEnd - std::min(extraEnd, c.pos())) break;
                const size_t blockEnd = c.pos() + size_t(length);
                if (std::memcmp(key, "luni", 4) == 0 && length >= 4) {
                    const uint32_t n = c.u32();
                    if (c.need(uint64_t(n) * 2)) r.name = utf16beToUtf8(c.here(), n);
                } else if (std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) {
                    const uint32_t type = c.u32();
                    if (type >= 1 && type <= 3) r.divider = true;
                } else if (std::memcmp(key, "lyid", 4) == 0) {
                    r.layerID = int32_t(c.u32());
                } else {
                    for (const char* k : kUnsupportedKeys)
                        if (std::memcmp(k, key, 4) == 0) r.unsupported = true;
                }
                c.seek(blockEnd);
            }
            c.seek(extraEnd);
            if (!c.ok()) return corrupt("layer record beyond its section");
        }
        // Channel image data, in record order.
        for (auto& r : records) {
            VXLayerOwner layer;
            if (VXResult err = readLayerPixels(r, end, layer.out())) return err;
            if (layer) mLayers.push_back(std::move(layer));
            if (r.divider || r.unsupported) mStatus = kVXDocStatusUnsupportedElements;
        }
        return kVXNoErr;
    }

    VXResult readLayerPixels(const LayerRecord& r, size_t end, VXLayerRef* outLayer) {
        const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
        const int64_t mw = int64_t(r.maskRight) - r.maskLeft, mh = int64_t(r.maskBottom) - r.maskTop;
        if (w < 0 || h < 0 || w > kPsbMaxSide || h > kPsbMaxSide) return corrupt("bad layer bounds");
        const int32_t colour = colourPlanes(mColorSpace);
        bool hasAlpha = false;
        for (const auto& ch : r.channels)
            hasAlpha |= ch.id == -1;
        VXImageOwner image, mask;
        if (w > 0 && h > 0 && !r.divider) {
            if (VXResult err = VXImageCheckDimensions(w, h, mDepth, colour + 1))
                return logCodecError(err, "PSD", "layer too large");
            // Layer channels hold real data: a layer larger than the data left is corrupt.
            if (uint64_t(w) * uint64_t(h) > uint64_t(c.remaining()) * 256 + 65536)
                return corrupt("layer larger than its data");
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{r.left, r.top, int32_t(w), int32_t(h)}, mDepth,
                                             colour + 1, mColorSpace, 1, kVXImageInterleaved, image.out()))
                return err;
            if (!hasAlpha) VXImageFill(image, 255);
        }
        if (r.hasMask && mw > 0 && mh > 0 && mw <= kPsbMaxSide && mh <= kPsbMaxSide && !r.divider) {
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{r.maskLeft, r.maskTop, int32_t(mw), int32_t(mh)}, mDepth,
                                             1, kVXColorSpaceGray, 0, kVXImageInterleaved, mask.out()))
                return err;
        }
        std::vector<uint8_t> plane;
        VXResult err = kVXNoErr;
        for (const auto& ch : r.channels) {
            const size_t start = c.pos();
            if (ch.length > end - std::min(end, start)) {
                err = corrupt("channel beyond its section");
                break;
            }
            const size_t chEnd = start + size_t(ch.length);
            if (ch.length >= 2) {
                const uint16_t compression = c.u16();
                VXImageRef target = nullptr;
                int32_t planeIndex = 0, pw = 0, ph = 0;
                if (ch.id >= 0 && ch.id < colour && image)
                    target = image.get(), planeIndex = ch.id, pw = int32_t(w), ph = int32_t(h);
                else if (ch.id == -1 && image)
                    target = image.get(), planeIndex = colour, pw = int32_t(w), ph = int32_t(h);
                else if (ch.id == -2 && mask)
                    target = mask.get(), planeIndex = 0, pw = int32_t(mw), ph = int32_t(mh);
                if (target) {
                    if (!decodePlane(c, compression, pw, ph, mDepth, mBig, chEnd, nullptr, 0, plane)) {
                        err = corrupt("bad channel data");
                        break;
                    }
                    storePlane(target, planeIndex, plane, mColorSpace == kVXColorSpaceCMYK && ch.id >= 0);
                }
            }
            c.seek(chEnd);
            if (!c.ok()) {
                err = corrupt("channel beyond the end");
                break;
            }
        }
        if (err || r.divider) return err;
        VXLayerOwner layer(VXLayerCreateWithParams(r.name.c_str(), mColorSpace, mDepth,
                                                   VXRect{r.left, r.top, int32_t(w), int32_t(h)}, 1, 0));
        if (!layer) return kVXErrNoMemory; // the create call logged why
        if (image) VXLayerSetImage(layer, image);
        VXLayerSetBlend(layer, blendFromKey(r.blend));
        VXLayerSetOpacity(layer, r.opacity);
        VXLayerSetVisible(layer, (r.flags & 0x02) == 0);
        VXLayerSetClipping(layer, r.clipping != 0);
        VXLayerSetPSLayerID(layer, r.layerID);
        if (r.hasMask) {
            VXLayerCreateLayerMask2(layer, mask);
            VXMaskRef m = VXLayerGetLayerMask(layer);
            if (!mask)
                VXMaskSetBounds(m, VXRect{r.maskLeft, r.maskTop, int32_t(std::max<int64_t>(0, mw)),
                                          int32_t(std::max<int64_t>(0, mh))});
            VXMaskSetDefaultColor(m, r.maskDefault);
            VXMaskSetEnabled(m, (r.maskFlags & 0x02) == 0);
        }
        *outLayer = layer.release();
        return kVXNoErr;
    }

    VXResult checkComposite() {
        const uint16_t compression = c.u16();
        if (!c.ok()) return corrupt("no image data");
        const int32_t colour = colourPlanes(mColorSpace);
        const bool alpha = mChannels > colour && (!mHadLayerInfo || mLayerCountNegative);
        const uint64_t planes = uint64_t(colour + (alpha ? 1 : 0));
        if (compression == 0) {
            if (uint64_t(mWidth) * uint64_t(mHeight) * uint64_t(mDepth / 8) * planes > c.remaining())
                return corrupt("image data beyond the end");
        } else if (compression == 1) {
            uint64_t total = 0;
            const uint64_t rows = uint64_t(mHeight) * mChannels;
            for (uint64_t i = 0; i < rows && c.ok(); ++i)
                total += mBig ? c.u32() : c.u16();
            if (!c.ok() || total > c.remaining()) return corrupt("image data beyond the end");
        }
        return kVXNoErr;
    }

    VXResult readComposite() {
        const uint16_t compression = c.u16();
        if (!c.ok()) {
            // A file without a composite is usable when it has layers.
            return mLayers.empty() ? corrupt("no image data") : kVXNoErr;
        }
        const int32_t colour = colourPlanes(mColorSpace);
        // The channel after the colour planes is the composite's transparency
        // when the layer count says so, or in a file without layers.
        const bool alpha = mChannels > colour && (!mHadLayerInfo || mLayerCountNegative);
        const int32_t planes = colour + (alpha ? 1 : 0);
        if (compression == 1 && uint64_t(mWidth) * uint64_t(mHeight) > uint64_t(c.remaining()) * 128 * 8)
            return corrupt("far more pixels than data");
        if (compression == 0 && uint64_t(mWidth) * mHeight * (mDepth / 8) * uint64_t(planes) > c.remaining())
            return corrupt("image data beyond the end");
        if (VXResult err =
                VXImageCreateWithParams2(VXRect{0, 0, mWidth, mHeight}, mDepth, planes, mColorSpace,
                                         alpha ? 1 : 0, kVXImageInterleaved, mComposite.out()))
            return err;
        std::vector<uint32_t> counts;
        if (compression == 1) {
            counts.resize(size_t(mHeight) * mChannels);
            for (auto& n : counts)
                n = mBig ? c.u32() : c.u16();
            if (!c.ok()) return corrupt("row counts beyond the end");
        }
        std::vector<uint8_t> plane;
        for (int32_t p = 0; p < planes; ++p) {
            if (!decodePlane(c, compression, mWidth, mHeight, mDepth, mBig, c.size(),
                             compression == 1 ? &counts : nullptr, size_t(p) * size_t(mHeight), plane))
                return corrupt("bad image data");
            storePlane(mComposite, p, plane, mColorSpace == kVXColorSpaceCMYK);
        }
        return kVXNoErr;
    }

    VXResult buildDoc(VXDocRef* outDoc) {
        const int32_t colour = colourPlanes(mColorSpace);
        VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, mWidth, mHeight}, mColorSpace, mDepth, colour + 1,
                                             mDensityCm ? kVXDensityUnitCentimeter : kVXDensityUnitInch,
                                             mDensityCm ? mDensityX / 2.54 : mDensityX,
                                             mDensityCm ? mDensityY / 2.54 : mDensityY));
        if (!doc) return kVXErrNoMemory; // the create call logged why
        VXDocSetOriginalDepth(doc, mDepth);
        VXDocSetColorProfile(doc, mProfile);
        VXMetaDataSetDimensions(mMetaData, mWidth, mHeight);
        VXDocSetMetaData(doc, mMetaData);
        VXDocSetStatus(doc, mStatus);
        VXDocSetImageMode(doc, mMode);
        if (mLayers.empty() && mComposite) {
            VXLayerOwner layer(VXLayerCreateWithParams("Background", mColorSpace, mDepth,
                                                       VXImageGetBounds(mComposite),
                                                       VXImageGetTransparency(mComposite), 0));
            if (!layer) return kVXErrNoMemory; // the create call logged why
            VXLayerSetImage(layer, mComposite);
            mLayers.push_back(std::move(layer));
        }
        for (const VXLayerOwner& layer : mLayers)
            VXDocAddLayer(doc, layer, -1, 0);
        if (mTargetIndex >= 0 && mTargetIndex < int32_t(mLayers.size()))
            VXDocSetTargetLayer(doc, mLayers[size_t(mTargetIndex)]);
        else if (!mLayers.empty())
            VXDocSetTargetLayer(doc, mLayers.back());
        if (mComposite) VXDocSetCompositeImage(doc, mComposite);
        *outDoc = doc.release();
        return kVXNoErr;
    }

    Cursor c;
    const VXImageFormatOptions& mOptions;
    bool mBig = false;
    uint16_t mChannels = 0, mDepth = 8, mMode = 3;
    int32_t mWidth = 0, mHeight = 0, mColorSpace = kVXColorSpaceRGB;
    bool mLayerCountNegative = false;
    bool mHadLayerInfo = false;
    std::vector<VXLayerOwner> mLayers;
    VXImageOwner mComposite;
    VXColorProfileOwner mProfile;
    VXMetaDataOwner mMetaData;
    int32_t mTargetIndex = -1;
    int32_t mStatus = kVXDocStatusOK;
    double mDensityX = 72, mDensityY = 72;
    bool mDensityCm = false;
};

// ---------------------------------------------------------------------------
// Writing: a big-endian file writer that can go back and fill in lengths.

class Writer {
public:
    explicit Writer(const std::string& path) { mFile = std::fopen(path.c_str(), "wb"); }
    ~Writer() {
        if (mFile) std::fclose(mFile);
    }
    bool ok() const { return mFile && !mFailed; }
    bool close() {
        if (!mFile) return false;
        const bool good = !mFailed && std::fflush(mFile) == 0 && !std::ferror(mFile);
        const bool closed = std::fclose(mFile) == 0;
        mFile = nullptr;
        return good && closed;
    }
    void bytes(const void* p, size_t n) {
        if (ok() && n && std::fwrite(p, 1, n, mFile) != n) mFailed = true;
    }
    void u8(uint8_t v) { bytes(&v, 1); }
    void u16(uint16_t v) {
        uint8_t b[2] = {uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 2);
    }
    void u32(uint32_t v) {
        uint8_t b[4] = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
        bytes(b, 4);
    }
    void u64(uint64_t v) {
        u32(uint32_t(v >> 32));
        u32(uint32_t(v));
    }
    void length(bool big, uint64_t v) {
        if (big)
            u64(v);
        else
            u32(uint32_t(v));
    }
    void zeros(size_t n) {
        static const uint8_t z[64] = {};
        while (n) {
            const size_t k = std::min(n, sizeof z);
            bytes(z, k);
            n -= k;
        }
    }
    uint64_t tell() {
        if (!ok()) return 0;
        return uint64_t(ftello(mFile));
    }
    // Writes `value` (4 or 8 bytes) at `at` and comes back to the end.
    void patch(uint64_t at, uint64_t value, bool eight) {
        if (!ok()) return;
        const off_t here = ftello(mFile);
        if (fseeko(mFile, off_t(at), SEEK_SET) != 0) mFailed = true;
        if (eight)
            u64(value);
        else
            u32(uint32_t(value));
        if (fseeko(mFile, here, SEEK_SET) != 0) mFailed = true;
    }
    void patchBytes(uint64_t at, const void* data, size_t n) {
        if (!ok()) return;
        const off_t here = ftello(mFile);
        if (fseeko(mFile, off_t(at), SEEK_SET) != 0) mFailed = true;
        bytes(data, n);
        if (fseeko(mFile, here, SEEK_SET) != 0) mFailed = true;
    }
    // A length field of a PSD holds 32 bits: larger values fail the write.
    void patchLength(uint64_t at, uint64_t value, bool big) {
        if (!big && value > UINT32_MAX) {
            mTooLarge = true;
            mFailed = true;
            return;
        }
        patch(at, value, big);
    }
    bool tooLarge() const { return mTooLarge; }
    void patch16(uint64_t at, uint16_t value) {
        if (!ok()) return;
        const off_t here = ftello(mFile);
        if (fseeko(mFile, off_t(at), SEEK_SET) != 0) mFailed = true;
        u16(value);
        if (fseeko(mFile, here, SEEK_SET) != 0) mFailed = true;
    }

private:
    FILE* mFile = nullptr;
    bool mFailed = false;
    bool mTooLarge = false;
};

// PackBits of one row.
void packBits(const uint8_t* in, size_t n, std::vector<uint8_t>& out) {
    out.clear();
    size_t i = 0;
    while (i < n) {
        size_t run = 1;
        while (i + run < n && run < 128 && in[i + run] == in[i])
            ++run;
        if (run >= 3 || (run == 2 && i + run == n)) {
            out.push_back(uint8_t(int8_t(1 - int(run))));
            out.push_back(in[i]);
            i += run;
            continue;
        }
        size_t start = i, literal = 0;
        while (i < n && literal < 128) {
            if (i + 2 < n && in[i] == in[i + 1] && in[i] == in[i + 2]) break;
            ++i, ++literal;
        }
        out.push_back(uint8_t(literal - 1));
        out.insert(out.end(), in + start, in + start + literal);
    }
}

// Big-endian samples of plane `p` of `rect` row `y` (rows outside the image are `fill`).
void planeRow(VXImageRef image, int32_t p, int32_t y, const VXRect& rect, bool invert,
              std::vector<uint8_t>& row) {
    const bool sixteen = VXImageGetDepth(image) == 16;
    const size_t pb = sixteen ? 2 : 1;
    row.assign(size_t(rect.width) * pb, 0);
    const size_t colBytes = VXImageGetColBytes(image);
    const uint8_t* in = VXImageGetSamplePointer(image, rect.x, y, p);
    if (!in) return;
    for (int32_t x = 0; x < rect.width; ++x, in += colBytes) {
        if (sixteen) {
            uint16_t v = *reinterpret_cast<const uint16_t*>(in);
            if (invert) v = uint16_t(65535 - v);
            row[2 * size_t(x)] = uint8_t(v >> 8), row[2 * size_t(x) + 1] = uint8_t(v);
        } else {
            row[size_t(x)] = invert ? uint8_t(255 - *in) : *in;
        }
    }
}

// Writes one RLE channel (row counts, then rows) of plane `p` of `image` over
// `rect`, or a constant plane when `image` is null. Returns the bytes written.
uint64_t writeRleChannel(Writer& w, bool big, VXImageRef image, int32_t p, const VXRect& rect, int32_t depth,
                         uint8_t constant, bool invert) {
    const uint64_t start = w.tell();
    const size_t countBytes = big ? 4 : 2;
    w.zeros(size_t(rect.height) * countBytes);
    std::vector<uint8_t> row, packed;
    std::vector<uint8_t> table(size_t(rect.height) * countBytes);
    const size_t rowBytes = size_t(rect.width) * size_t(depth / 8);
    for (int32_t y = 0; y < rect.height && w.ok(); ++y) {
        if (image)
            planeRow(image, p, rect.y + y, rect, invert, row);
        else
            row.assign(rowBytes, constant);
        packBits(row.data(), row.size(), packed);
        const uint32_t n = uint32_t(packed.size());
        uint8_t* t = &table[size_t(y) * countBytes];
        if (big)
            t[0] = uint8_t(n >> 24), t[1] = uint8_t(n >> 16), t[2] = uint8_t(n >> 8), t[3] = uint8_t(n);
        else
            t[0] = uint8_t(n >> 8), t[1] = uint8_t(n);
        w.bytes(packed.data(), packed.size());
    }
    const uint64_t end = w.tell();
    w.patchBytes(start, table.data(), table.size());
    return end - start;
}

void put16(std::vector<uint8_t>& v, uint16_t x) {
    v.push_back(uint8_t(x >> 8)), v.push_back(uint8_t(x));
}
void put32(std::vector<uint8_t>& v, uint32_t x) {
    put16(v, uint16_t(x >> 16));
    put16(v, uint16_t(x));
}

void addResource(std::vector<uint8_t>& res, uint16_t id, const uint8_t* data, size_t size) {
    res.insert(res.end(), {'8', 'B', 'I', 'M'});
    put16(res, id);
    res.push_back(0), res.push_back(0); // empty name, padded to even
    put32(res, uint32_t(size));
    res.insert(res.end(), data, data + size);
    if (size % 2) res.push_back(0);
}

bool fullyOpaque(VXImageRef image) {
    if (!VXImageGetTransparency(image)) return true;
    const VXRect b = VXImageGetBounds(image);
    const int32_t a = VXImageGetNumPlanes(image) - 1;
    const uint32_t max = VXImageGetDepth(image) == 16 ? 65535 : 255;
    for (int32_t y = b.y; y < b.y + b.height; ++y)
        for (int32_t x = b.x; x < b.x + b.width; ++x) {
            const uint8_t* s = VXImageGetSamplePointer(image, x, y, a);
            if ((VXImageGetDepth(image) == 16 ? *reinterpret_cast<const uint16_t*>(s) : *s) != max)
                return false;
        }
    return true;
}

// The layer's pixels at the document's depth and colour space (retained or new).
VXResult layerPixels(VXLayerRef layer, int32_t depth, int32_t cs, VXImageRef* out) {
    *out = nullptr;
    VXImageRef image = VXLayerGetImage(layer);
    if (!image) return kVXNoErr;
    if (VXImageGetColorSpaceType(image) != cs ||
        VXImageGetNumPlanes(image) - VXImageGetTransparency(image) != colourPlanes(cs))
        return logCodecError(kVXErrUnsupportedMode, "PSD",
                             "a layer of another colour mode than the document");
    return conformImage(image, depth == 8, depth == 16, 1, out);
}

class PsdCodec final : public Codec {
public:
    const char* formatName() const override { return "PSD"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        return size >= 6 && std::memcmp(data, "8BPS", 4) == 0 && data[4] == 0 &&
               (data[5] == 1 || data[5] == 2);
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        PsdReader reader(data, size, options);
        return reader.read(outDoc);
    }

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override;
};

} // namespace

VXResult PsdCodec::write(const std::string& path, int32_t type, VXDocRef doc,
                         const VXImageFormatOptions& options) {
    const bool big = type == kVXImageFormatPSB;
    const int32_t cs = VXDocGetColorSpaceType(doc);
    const int32_t depth = VXDocGetOptions(doc) == kVXDocOptionSave8Bit ? 8 : VXDocGetDepth(doc);
    const VXRect db = VXDocGetBounds(doc);
    const int32_t colour = colourPlanes(cs);
    uint16_t mode;
    switch (cs) {
    case kVXColorSpaceGray:
        mode = 1;
        break;
    case kVXColorSpaceRGB:
        mode = 3;
        break;
    case kVXColorSpaceCMYK:
        mode = 4;
        break;
    case kVXColorSpaceLab:
        mode = 9;
        break;
    default:
        return logCodecError(kVXErrUnsupportedMode, "PSD", "no colour mode");
    }
    const int32_t maxSide = big ? kPsbMaxSide : kPsdMaxSide;
    if (db.width > maxSide || db.height > maxSide)
        return logCodecError(kVXErrImageTooLarge, "PSD",
                             big ? "a side above 300000 pixels" : "a side above 30000 pixels needs PSB");

    // The composite first: it decides the transparency channel of the file.
    VXImageOwner composite;
    {
        VXImageOwner flat;
        if (VXResult err = flatImage(doc, flat.out())) return err;
        if (VXResult err = conformImage(flat, depth == 8, depth == 16, 1, composite.out())) return err;
    }
    const VXRect cb = VXImageGetBounds(composite);
    if (VXImageGetColorSpaceType(composite) != cs || cb.width != db.width || cb.height != db.height)
        return logCodecError(kVXErrUnsupportedMode, "PSD", "the composite does not match the document");
    const bool compositeAlpha = !fullyOpaque(composite);

    std::vector<VXLayerRef> layers = VXDocGetLayers(doc);
    std::vector<VXImageOwner> pixels(layers.size());
    std::vector<VXImageOwner> maskPixels(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        if (VXResult err = layerPixels(layers[i], depth, cs, pixels[i].out())) return err;
        VXMaskRef mask = VXLayerGetLayerMask(layers[i]);
        if (mask && VXMaskGetImage(mask)) {
            if (VXResult err =
                    conformImage(VXMaskGetImage(mask), depth == 8, depth == 16, 0, maskPixels[i].out()))
                return err;
        }
    }

    Writer w(path);
    if (!w.ok()) return VX_LOG_EVENT(kVXErrFileWrite);
    // Header.
    w.bytes("8BPS", 4);
    w.u16(big ? 2 : 1);
    w.zeros(6);
    w.u16(uint16_t(colour + (compositeAlpha ? 1 : 0)));
    w.u32(uint32_t(db.height));
    w.u32(uint32_t(db.width));
    w.u16(uint16_t(depth));
    w.u16(mode);
    w.u32(0); // colour mode data

    // Image resources.
    std::vector<uint8_t> res;
    {
        double dx = 72, dy = 72;
        densityPerInch(doc, &dx, &dy);
        const bool cm = VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter;
        std::vector<uint8_t> r;
        put32(r, uint32_t(dx * 65536.0 + 0.5)), put16(r, cm ? 2 : 1), put16(r, cm ? 3 : 1);
        put32(r, uint32_t(dy * 65536.0 + 0.5)), put16(r, cm ? 2 : 1), put16(r, cm ? 3 : 1);
        addResource(res, 1005, r.data(), r.size());
    }
    {
        // Version info: the file holds a real merged composite.
        std::vector<uint8_t> r;
        put32(r, 1);
        r.push_back(1);
        const std::vector<uint16_t> writer = utf8ToUtf16("Scalora");
        put32(r, uint32_t(writer.size()));
        for (uint16_t ch : writer)
            put16(r, ch);
        put32(r, uint32_t(writer.size()));
        for (uint16_t ch : writer)
            put16(r, ch);
        put32(r, 1);
        addResource(res, 1057, r.data(), r.size());
    }
    if (VXColorProfileRef profile = VXDocGetColorProfile(doc);
        profile && VXColorProfileGetColorSpaceType(profile) == cs) {
        size_t size = 0;
        const uint8_t* icc = VXColorProfileGetICCData(profile, &size);
        if (icc) addResource(res, 1039, icc, size);
    }
    if (VXLayerRef target = VXDocGetTargetLayer(doc)) {
        const int32_t index = VXDocGetIndexOfLayer(doc, target);
        if (index >= 0) {
            std::vector<uint8_t> r;
            put16(r, uint16_t(index));
            addResource(res, 1024, r.data(), r.size());
        }
    }
    if (VXMetaDataOwner md{metaDataForWriting(doc)}) {
        const std::vector<uint8_t> exif = exifBlockForWriting(md, db.width, db.height);
        if (!exif.empty()) addResource(res, 1058, exif.data(), exif.size());
        const std::vector<uint8_t>& iptc = VXMetaDataGetIPTC(md);
        if (!iptc.empty()) addResource(res, 1028, iptc.data(), iptc.size());
        const std::string xmp = xmpPacketForWriting(md, db.width, db.height);
        if (!xmp.empty()) addResource(res, 1060, reinterpret_cast<const uint8_t*>(xmp.data()), xmp.size());
    }
    w.u32(uint32_t(res.size()));
    w.bytes(res.data(), res.size());

    // Layer and mask information.
    const uint64_t sectionAt = w.tell();
    w.length(big, 0);
    const uint64_t infoAt = w.tell();
    w.length(big, 0);
    const uint64_t infoStart = w.tell();
    const int16_t count = int16_t(layers.size());
    w.u16(uint16_t(compositeAlpha ? -count : count));
    struct Pending {
        std::vector<uint64_t> lengthAt;
    };
    std::vector<Pending> pending(layers.size());
    for (size_t i = 0; i < layers.size(); ++i) {
        VXLayerRef layer = layers[i];
        const VXRect r = pixels[i] ? VXImageGetBounds(pixels[i])
                                   : VXRect{VXLayerGetBounds(layer).x, VXLayerGetBounds(layer).y, 0, 0};
        w.u32(uint32_t(r.y)), w.u32(uint32_t(r.x)), w.u32(uint32_t(r.y + r.height)),
            w.u32(uint32_t(r.x + r.width));
        const int channels = colour + 1 + (maskPixels[i] ? 1 : 0);
        w.u16(uint16_t(channels));
        for (int ch = 0; ch < channels; ++ch) {
            const int16_t id = ch < colour ? int16_t(ch) : ch == colour ? int16_t(-1) : int16_t(-2);
            w.u16(uint16_t(id));
            pending[i].lengthAt.push_back(w.tell());
            w.length(big, 0);
        }
        w.bytes("8BIM", 4);
        w.bytes(keyFromBlend(VXLayerGetBlend(layer)), 4);
        w.u8(uint8_t(VXLayerGetOpacity(layer)));
        w.u8(VXLayerGetClipping(layer) ? 1 : 0);
        w.u8(VXLayerGetVisible(layer) ? 0 : 0x02);
        w.u8(0);
        std::vector<uint8_t> extra;
        if (maskPixels[i]) {
            VXMaskRef mask = VXLayerGetLayerMask(layer);
            const VXRect m = VXImageGetBounds(maskPixels[i]);
            put32(extra, 20);
            put32(extra, uint32_t(m.y)), put32(extra, uint32_t(m.x)), put32(extra, uint32_t(m.y + m.height)),
                put32(extra, uint32_t(m.x + m.width));
            extra.push_back(uint8_t(VXMaskGetDefaultColor(mask)));
            extra.push_back(VXMaskGetEnabled(mask) ? 0 : 0x02);
            extra.push_back(0), extra.push_back(0);
        } else {
            put32(extra, 0);
        }
        put32(extra, 0); // blending ranges
        const std::string name = VXLayerGetName(layer);
        const size_t n = std::min<size_t>(name.size(), 255);
        extra.push_back(uint8_t(n));
        extra.insert(extra.end(), name.begin(), name.begin() + long(n));
        for (size_t pad = (4 - ((n + 1) % 4)) % 4; pad; --pad)
            extra.push_back(0);
        const std::vector<uint16_t> uni = utf8ToUtf16(name);
        extra.insert(extra.end(), {'8', 'B', 'I', 'M', 'l', 'u', 'n', 'i'});
        put32(extra, uint32_t(4 + 2 * uni.size()));
        put32(extra, uint32_t(uni.size()));
        for (uint16_t ch : uni)
            put16(extra, ch);
        w.u32(uint32_t(extra.size()));
        w.bytes(extra.data(), extra.size());
    }
    for (size_t i = 0; i < layers.size() && w.ok(); ++i) {
        const VXRect r = pixels[i] ? VXImageGetBounds(pixels[i]) : VXRect{};
        const bool hasAlpha = pixels[i] && VXImageGetTransparency(pixels[i]);
        for (size_t ch = 0; ch < pending[i].lengthAt.size(); ++ch) {
            const int32_t c = int32_t(ch);
            w.u16(1);
            uint64_t bytes;
            if (c < colour)
                bytes = writeRleChannel(w, big, pixels[i], c, r, depth, 0, cs == kVXColorSpaceCMYK);
            else if (c == colour)
                bytes = writeRleChannel(w, big, hasAlpha ? pixels[i].get() : nullptr, colour, r, depth, 255,
                                        false);
            else
                bytes = writeRleChannel(w, big, maskPixels[i], 0, VXImageGetBounds(maskPixels[i]), depth, 0,
                                        false);
            w.patchLength(pending[i].lengthAt[ch], bytes + 2, big);
        }
    }
    // The layer info is padded to a multiple of 4.
    uint64_t infoLength = w.tell() - infoStart;
    if (infoLength % 4) {
        w.zeros(size_t(4 - infoLength % 4));
        infoLength = w.tell() - infoStart;
    }
    w.patchLength(infoAt, infoLength, big);
    w.u32(0); // global layer mask info
    w.patchLength(sectionAt, w.tell() - sectionAt - (big ? 8 : 4), big);

    // The merged composite: all row counts first, then the rows of each channel.
    const int32_t channels = colour + (compositeAlpha ? 1 : 0);
    w.u16(1);
    const size_t countBytes = big ? 4 : 2;
    const uint64_t countsAt = w.tell();
    w.zeros(size_t(db.height) * size_t(channels) * countBytes);
    std::vector<uint8_t> table(size_t(db.height) * size_t(channels) * countBytes);
    std::vector<uint8_t> row, packed;
    for (int32_t c = 0; c < channels && w.ok(); ++c)
        for (int32_t y = 0; y < db.height && w.ok(); ++y) {
            planeRow(composite, c, cb.y + y, cb, cs == kVXColorSpaceCMYK && c < colour, row);
            packBits(row.data(), row.size(), packed);
            const uint32_t n = uint32_t(packed.size());
            uint8_t* t = &table[(size_t(c) * size_t(db.height) + size_t(y)) * countBytes];
            if (big)
                t[0] = uint8_t(n >> 24), t[1] = uint8_t(n >> 16), t[2] = uint8_t(n >> 8), t[3] = uint8_t(n);
            else
                t[0] = uint8_t(n >> 8), t[1] = uint8_t(n);
            w.bytes(packed.data(), packed.size());
        }
    w.patchBytes(countsAt, table.data(), table.size());
    const bool tooLarge = w.tooLarge();
    const bool good = w.close();
    if (tooLarge) return logCodecError(kVXErrImageTooLarge, "PSD", "more than 4 GiB in a section needs PSB");
    if (!good) return logCodecError(kVXErrFileWrite, "PSD", "the file could not be written");
    return kVXNoErr;
}

std::unique_ptr<Codec> makePsdCodec() {
    return std::make_unique<PsdCodec>();
}

} // namespace vxformats
