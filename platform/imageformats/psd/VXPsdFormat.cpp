// Photoshop documents (PSD) and large documents (PSB), our own codec: no
// Debian library writes layered Photoshop files.
//
// Read: grey, RGB, CMYK and Lab at 8 and 16 bits; layers with bounds, name
// (Unicode when present), visibility, blend mode, opacity, clipping,
// transparency and layer masks (position, default colour, disabled flag);
// layers of 16-bit files kept in the "Lr16" block; the merged composite;
// the ICC profile, resolution, EXIF, IPTC and XMP resources. Raw, RLE, ZIP
// and ZIP-with-prediction channel data. Our layer list is flat: the layers
// of groups and artboards are kept with the group's visibility and opacity
// folded in. Groups, artboards, text, smart objects, adjustment layers and
// layers whose records cannot be used keep what pixels they have and mark
// the document's status as holding elements that could not be read. The
// composite is stored mixed with white where partly transparent; it is read
// back to true colours.
//
// Written: the layers (RLE channels with transparency and masks), a merged
// composite, the resources above and the target layer. PSD takes up to 30000
// pixels a side and 4 GiB sections; PSB up to 300000 pixels. The writer
// streams one row at a time and fills in channel lengths afterwards, so a
// document above 2 GiB needs no second copy in memory.
//
// A smart photo (VXDocIsSmartPhoto), when the options ask for it, carries in
// one image resource of the range kept for plug-ins (kSmartPhotoResource)
// the photo's settings and the document it was made from as a layered photo
// (".vxphoto") file:
//   "VXSP", version (u32, 1), the settings' version text (u32 length, UTF-8),
//   the time they were made (u64, ms since 1970 UTC), the settings (u32
//   length, bytes), the layered photo (u32 length, bytes).
// Other programs skip the resource and show the flattened picture. Read
// (unless only the composite is asked for), it becomes the document's child
// and photo settings again; a resource that cannot be read is logged and
// the file opens as the flattened picture it also is.

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

constexpr int32_t kPsdMaxSide = 30000;
constexpr int32_t kPsbMaxSide = 300000;
constexpr uint16_t kSmartPhotoResource = 4021;
constexpr uint32_t kSmartPhotoVersion = 1;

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
// A section of the file (resources, the layer section, one layer record, one
// channel) is read through a cursor of its own (`sub`), so a length found
// inside a section is checked against what remains of that section and no
// read can run past its end into the next one.

class Cursor {
public:
    Cursor() = default;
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
    // Skips up to `n` bytes: padding that a writer may leave out at the end of a section.
    void skipPadding(uint64_t n) { mPos += size_t(std::min<uint64_t>(n, remaining())); }
    bool bytes(void* out, size_t n) {
        if (!need(n)) return false;
        std::memcpy(out, mData + mPos, n);
        mPos += n;
        return true;
    }
    // The next `n` bytes as a cursor of their own; this cursor moves past
    // them. A section longer than what remains fails this cursor.
    Cursor sub(uint64_t n) {
        if (!need(n)) return Cursor(mData, 0).failed();
        Cursor s(mData + mPos, size_t(n));
        mPos += size_t(n);
        return s;
    }
    void fail() { mOk = false; }

private:
    Cursor failed() {
        mOk = false;
        return *this;
    }
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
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

// The most bytes `payload` bytes of channel data in `compression` can decode
// to: PackBits turns two bytes into at most 128, deflate at most about 1032
// times its input. Lets a reader refuse a plane before allocating it when the
// data could never fill it.
uint64_t maxDecodedBytes(uint16_t compression, uint64_t payload) {
    switch (compression) {
    case 0:
        return payload;
    case 1:
        return payload * 64;
    case 2:
    case 3:
        return payload * 1032 + 64;
    default:
        return 0;
    }
}

// Copies one row of big-endian samples into plane `p` of an image's row `y`
// (relative to the image's bounds), inverted for CMYK inks.
void storeRow(VXImageRef image, int32_t p, int32_t y, const uint8_t* in, bool invert) {
    const VXRect b = VXImageGetBounds(image);
    const size_t colBytes = VXImageGetColBytes(image);
    uint8_t* out = VXImageGetSamplePointer(image, b.x, b.y + y, p);
    if (VXImageGetDepth(image) == 16) {
        const uint16_t flip = invert ? 0xFFFF : 0;
        for (int32_t x = 0; x < b.width; ++x, out += colBytes, in += 2)
            *reinterpret_cast<uint16_t*>(out) = uint16_t(((in[0] << 8) | in[1]) ^ flip);
    } else {
        const uint8_t flip = invert ? 0xFF : 0;
        for (int32_t x = 0; x < b.width; ++x, out += colBytes)
            *out = uint8_t(in[x] ^ flip);
    }
}

// The rows of one channel, decoded one at a time: raw and PackBits rows come
// straight from the data, deflate is inflated whole first. `c` holds exactly
// the channel's data after its compression field (`rleCounts` null; the row
// counts come first), or stands at the rows of the composite (counts given).
class ChannelRows {
public:
    bool begin(Cursor& c, uint16_t compression, bool big, int32_t width, int32_t height, int32_t depth,
               const std::vector<uint32_t>* rleCounts, size_t firstRow) {
        mCursor = &c, mCompression = compression, mDepth = depth, mWidth = width;
        mRowBytes = size_t(width) * size_t(depth / 8);
        switch (compression) {
        case 0:
            return true;
        case 1:
            mRow.resize(mRowBytes);
            if (rleCounts) {
                mCounts = rleCounts;
                mFirst = firstRow;
                return true;
            }
            if (!c.need(uint64_t(height) * (big ? 4 : 2))) return false;
            mOwnCounts.resize(size_t(height));
            for (auto& n : mOwnCounts)
                n = big ? c.u32() : c.u16();
            return c.ok();
        case 2:
        case 3: {
            mPlane.resize(mRowBytes * size_t(height));
            const size_t inSize = c.remaining();
            z_stream z{};
            if (inflateInit(&z) != Z_OK) return false;
            z.next_in = const_cast<Bytef*>(c.here());
            z.avail_in = uInt(std::min<size_t>(inSize, UINT32_MAX));
            z.next_out = mPlane.data();
            z.avail_out = uInt(mPlane.size());
            const int rc = inflate(&z, Z_FINISH);
            const bool complete = z.avail_out == 0;
            inflateEnd(&z);
            if (!complete || (rc != Z_STREAM_END && rc != Z_OK && rc != Z_BUF_ERROR)) return false;
            c.skip(inSize);
            return true;
        }
        default:
            return false;
        }
    }

    // The next row's big-endian samples, or null on corrupt data.
    const uint8_t* next() {
        Cursor& c = *mCursor;
        const uint8_t* out = nullptr;
        switch (mCompression) {
        case 0:
            if (!c.need(mRowBytes)) return nullptr;
            out = c.here();
            c.skip(mRowBytes);
            break;
        case 1: {
            const uint32_t n = (mCounts ? *mCounts : mOwnCounts)[mFirst + mY];
            if (!c.need(n) || !unpackBits(c.here(), n, mRow.data(), mRowBytes)) return nullptr;
            c.skip(n);
            out = mRow.data();
            break;
        }
        default: {
            uint8_t* row = mPlane.data() + mY * mRowBytes;
            if (mCompression == 3) {
                if (mDepth == 8) {
                    for (int32_t x = 1; x < mWidth; ++x)
                        row[x] = uint8_t(row[x] + row[x - 1]);
                } else {
                    uint16_t prev = uint16_t((row[0] << 8) | row[1]);
                    for (int32_t x = 1; x < mWidth; ++x) {
                        uint16_t v = uint16_t(((row[2 * x] << 8) | row[2 * x + 1]) + prev);
                        row[2 * x] = uint8_t(v >> 8), row[2 * x + 1] = uint8_t(v);
                        prev = v;
                    }
                }
            }
            out = row;
            break;
        }
        }
        ++mY;
        return out;
    }

private:
    Cursor* mCursor = nullptr;
    uint16_t mCompression = 0;
    int32_t mDepth = 8, mWidth = 0;
    size_t mRowBytes = 0, mFirst = 0, mY = 0;
    const std::vector<uint32_t>* mCounts = nullptr; // the composite's shared table, or null for our own
    std::vector<uint32_t> mOwnCounts;
    std::vector<uint8_t> mRow, mPlane;
};

// Decodes one channel into plane `p` of `image` (whose bounds give the
// width and height; depth 8 or 16).
bool decodeChannel(Cursor& c, uint16_t compression, bool big, const std::vector<uint32_t>* rleCounts,
                   size_t firstRow, VXImageRef image, int32_t p, bool invert) {
    const VXRect b = VXImageGetBounds(image);
    if (b.width == 0 || b.height == 0) return true;
    ChannelRows rows;
    if (!rows.begin(c, compression, big, b.width, b.height, VXImageGetDepth(image), rleCounts, firstRow))
        return false;
    for (int32_t y = 0; y < b.height; ++y) {
        const uint8_t* row = rows.next();
        if (!row) return false;
        storeRow(image, p, y, row, invert);
    }
    return true;
}

// The colour a fully transparent pixel of the stored composite shows: the
// file keeps partly transparent colours mixed with white. In our samples
// (CMYK already turned into ink amounts) white is the maximum of grey and RGB,
// no ink in CMYK, and full lightness with neutral a and b in Lab.
uint32_t matteValue(int32_t colorSpace, int32_t plane, uint32_t max) {
    switch (colorSpace) {
    case kVXColorSpaceCMYK:
        return 0;
    case kVXColorSpaceLab:
        return plane == 0 ? max : (max + 1) / 2;
    default:
        return max;
    }
}

// Mixes the colour planes of a transparent image with the matte (`toMatte`)
// or takes the matte out again: stored = colour * a + matte * (1 - a).
// Fully transparent pixels are the matte itself in the file and read back
// as 0: they show nothing.
template <typename T>
void matteSamples(T* px, int32_t colour, int32_t colorSpace, uint32_t max, bool toMatte) {
    const uint32_t a = px[colour];
    if (a >= max) return;
    for (int32_t p = 0; p < colour; ++p) {
        const int64_t m = matteValue(colorSpace, p, max);
        const int64_t v = px[p];
        int64_t out;
        if (toMatte) {
            out = (v * a + m * (max - a) + max / 2) / max;
        } else if (a == 0) {
            out = 0;
        } else {
            // (stored - matte * (1 - a)) / a, rounded to the nearest level.
            const int64_t num = (v - m) * int64_t(max) + m * int64_t(a);
            out = num >= 0 ? (2 * num + a) / (2 * int64_t(a)) : -((-2 * num + a) / (2 * int64_t(a)));
        }
        px[p] = T(std::clamp<int64_t>(out, 0, max));
    }
}

void matteImage(VXImageRef image, bool toMatte) {
    if (!image || !VXImageGetTransparency(image)) return;
    const VXRect b = VXImageGetBounds(image);
    const int32_t colour = VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
    const int32_t cs = VXImageGetColorSpaceType(image);
    const bool sixteen = VXImageGetDepth(image) == 16;
    for (int32_t y = b.y; y < b.y + b.height; ++y) {
        uint8_t* px = VXImageGetSamplePointer(image, b.x, y, 0);
        const size_t colBytes = VXImageGetColBytes(image);
        for (int32_t x = 0; x < b.width; ++x, px += colBytes) {
            if (sixteen)
                matteSamples(reinterpret_cast<uint16_t*>(px), colour, cs, 65535, toMatte);
            else
                matteSamples(px, colour, cs, 255, toMatte);
        }
    }
}

struct ChannelInfo {
    int16_t id;
    uint64_t length;
};

// Kinds of layer records a group or artboard leaves in the flat list.
enum class Section { None, GroupStart, GroupEnd };

struct LayerRecord {
    int32_t top, left, bottom, right;
    std::vector<ChannelInfo> channels;
    char blend[4];
    uint8_t opacity, clipping, flags;
    int32_t maskTop = 0, maskLeft = 0, maskBottom = 0, maskRight = 0;
    uint8_t maskDefault = 0, maskFlags = 0;
    bool hasMask = false;
    std::string name;
    // A group is stored as the records of its layers between a closing
    // divider (below, GroupEnd) and the group's own record (above,
    // GroupStart, which holds the group's name, visibility and opacity).
    Section section = Section::None;
    bool unsupported = false; // text, smart object, adjustment, artboard
    int32_t layerID = 0;
    // Folded in from the groups holding the layer.
    bool hiddenByGroup = false;
    uint32_t groupOpacity = 255;
};

const char* const kLongKeys[] = {"LMsk", "Lr16", "Lr32", "Layr", "Mt16", "Mt32", "Mtrn",
                                 "Alph", "FMsk", "lnk2", "FEid", "FXid", "PxSD"};
bool isLongKey(const char* key) {
    for (const char* k : kLongKeys)
        if (std::memcmp(k, key, 4) == 0) return true;
    return false;
}

const char* const kUnsupportedKeys[] = {"TySh", "tySh", "SoLd", "PlLd", "SoLE", "levl", "curv", "brit",
                                        "blnc", "hue2", "hue ", "selc", "mixr", "grdm", "thrs", "post",
                                        "nvrt", "vibA", "expA", "phfl", "clrL", "blwh", "GdFl", "SoCo",
                                        "PtFl", "vmsk", "vsms", "artb", "artd", "abdd"};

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
        // Colour mode data (the palette of indexed files, which are not read).
        const uint32_t modeLength = c.u32();
        if (!c.ok() || modeLength > c.remaining()) return corrupt("colour mode data beyond the end");
        c.skip(modeLength);
        if (VXResult err = readResources()) return err;
        // Layer and mask information.
        const uint64_t layerSectionLength = c.length(mBig);
        if (!c.ok() || layerSectionLength > c.remaining()) return corrupt("layer section beyond the end");
        Cursor section = c.sub(layerSectionLength);
        if (!mOptions.compositeOnly && layerSectionLength > 0) {
            if (VXResult err = readLayerSection(section)) return err;
        } else if (layerSectionLength > 0) {
            // The layers' records, without their pixels: whether the file
            // holds groups or other elements a composite-only document lacks
            // too. A save over the file must know it; a damaged layer section
            // does not stop a read that wants only the composite.
            Cursor records = section;
            mRecordsOnly = true;
            (void)readLayerSection(records);
            mRecordsOnly = false;
            mHadLayerInfo = false;
            mLayerCountNegative = false;
            // Only the sign of the layer count: it says whether the composite has transparency.
            const uint64_t infoLength = section.length(mBig);
            if (section.ok() && infoLength >= 2 && infoLength <= section.remaining()) {
                mHadLayerInfo = true;
                mLayerCountNegative = section.i16() < 0;
            }
        }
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
    VXResult corrupt(const char* why) {
        // A records-only scan is a hint: its failures are not the read's.
        if (mRecordsOnly) return kVXErrFormatCorrupt;
        return logCodecError(kVXErrFormatCorrupt, "PSD", why);
    }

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

    // The smart photo's settings and the document it was made from. What
    // cannot be read leaves the file the flattened picture it also is.
    void readSmartPhoto(const uint8_t* p, uint32_t size) {
        Cursor r(p, size);
        char magic[4] = {};
        r.bytes(magic, 4);
        const uint32_t version = r.u32();
        auto block = [&r](std::vector<uint8_t>* out, size_t limit) {
            const uint32_t length = r.u32();
            if (!r.ok() || length > r.remaining() || length > limit) return false;
            out->assign(r.here(), r.here() + length);
            r.skip(length);
            return r.ok();
        };
        std::vector<uint8_t> text, settings, child;
        bool good = r.ok() && std::memcmp(magic, "VXSP", 4) == 0 && version == kSmartPhotoVersion &&
                    block(&text, 4096);
        const uint64_t high = good ? r.u32() : 0, low = good ? r.u32() : 0;
        good = good && r.ok() && block(&settings, kVXDocPhotoSettingsMaxBytes) &&
               block(&child, std::numeric_limits<uint32_t>::max()) && !child.empty();
        VXDocOwner made;
        VXDocPhotoSettingsOwner photo;
        if (good) {
            VXImageFormatOptionsOwner options;
            good = !VXImageFormatOptionsCreate(options.out()) &&
                   !VXImageFormatCreateDocFromStream(child.data(), child.size(), kVXImageFormatVXPhoto,
                                                     options.get(), made.out()) &&
                   !VXDocPhotoSettingsCreate(settings, std::string(text.begin(), text.end()),
                                             int64_t((high << 32) | low), photo.out());
        }
        if (!good) {
            logCodecError(kVXErrFormatCorrupt, "PSD",
                          "the smart photo's settings cannot be read; the photo opens flattened");
            return;
        }
        mChild = std::move(made);
        mPhotoSettings = std::move(photo);
    }

    VXResult readResources() {
        const uint32_t length = c.u32();
        if (!c.ok() || length > c.remaining()) return corrupt("resources beyond the end");
        Cursor r = c.sub(length);
        VXMetaDataCreate(mMetaData.out());
        while (r.ok() && r.remaining() >= 12) {
            char sig[4] = {};
            r.bytes(sig, 4);
            const uint16_t id = r.u16();
            const uint8_t nameLength = r.u8();
            r.skip(nameLength + ((nameLength + 1) % 2));
            const uint32_t size = r.u32();
            if (!r.ok() || size > r.remaining()) return corrupt("resource beyond its section");
            Cursor res = r.sub(size);
            r.skipPadding(size % 2);
            const uint8_t* p = res.here();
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
            case kSmartPhotoResource:
                if (!mOptions.compositeOnly) readSmartPhoto(p, size);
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
        }
        deriveNamedValues(mMetaData);
        return r.ok() ? kVXNoErr : corrupt("bad resources");
    }

    // The layer and mask section: the layer info, then (when the section
    // goes on) the global layer mask and tagged blocks. Some writers end
    // the section right after the layer info.
    VXResult readLayerSection(Cursor& s) {
        const uint64_t infoLength = s.length(mBig);
        if (!s.ok() || infoLength > s.remaining()) return corrupt("layer info beyond its section");
        Cursor info = s.sub(infoLength);
        if (infoLength > 0) {
            if (VXResult err = readLayerInfo(info)) return err;
        }
        if (s.remaining() >= 4) {
            const uint32_t maskLength = s.u32();
            if (maskLength > s.remaining()) return corrupt("global layer mask beyond its section");
            s.skip(maskLength);
        }
        // Tagged blocks: 16-bit files keep their layers in "Lr16". A block
        // is padded to a multiple of 4; the padding of the last may be left out.
        while (s.ok() && s.remaining() >= 12) {
            char sig[4] = {}, key[4] = {};
            s.bytes(sig, 4);
            s.bytes(key, 4);
            if (std::memcmp(sig, "8BIM", 4) != 0 && std::memcmp(sig, "8B64", 4) != 0) break;
            const uint64_t length = (mBig && isLongKey(key)) ? s.u64() : s.u32();
            if (!s.ok() || length > s.remaining()) return corrupt("tagged block beyond its section");
            Cursor block = s.sub(length);
            s.skipPadding((4 - length % 4) % 4);
            if ((std::memcmp(key, "Lr16", 4) == 0 || std::memcmp(key, "Lr32", 4) == 0) && mLayers.empty()) {
                if (std::memcmp(key, "Lr32", 4) == 0)
                    return mRecordsOnly ? kVXErrUnsupportedDepth
                                        : logCodecError(kVXErrUnsupportedDepth, "PSD", "32-bit layers");
                if (length > 0) {
                    if (VXResult err = readLayerInfo(block)) return err;
                }
            }
        }
        return kVXNoErr;
    }

    // One layer record, read through the cursor of the layer info.
    VXResult readRecord(Cursor& info, LayerRecord& r) {
        r.top = info.i32(), r.left = info.i32(), r.bottom = info.i32(), r.right = info.i32();
        const uint16_t channels = info.u16();
        if (!info.ok() || channels > 56) return corrupt("bad layer record");
        if (uint64_t(channels) * (mBig ? 10 : 6) > info.remaining())
            return corrupt("layer record beyond its section");
        for (uint16_t i = 0; i < channels; ++i) {
            ChannelInfo ch;
            ch.id = info.i16();
            ch.length = info.length(mBig);
            r.channels.push_back(ch);
        }
        char sig[4] = {};
        info.bytes(sig, 4);
        info.bytes(r.blend, 4);
        r.opacity = info.u8(), r.clipping = info.u8(), r.flags = info.u8();
        info.skip(1);
        const uint32_t extraLength = info.u32();
        if (!info.ok() || extraLength > info.remaining()) return corrupt("layer record beyond its section");
        if (std::memcmp(sig, "8BIM", 4) != 0) return corrupt("bad layer record");
        Cursor extra = info.sub(extraLength);
        // The mask and the blending ranges: each a length and its data.
        const uint32_t maskLength = extra.u32();
        if (!extra.ok() || maskLength > extra.remaining()) return corrupt("layer mask beyond its record");
        Cursor mask = extra.sub(maskLength);
        if (maskLength >= 18) {
            r.maskTop = mask.i32(), r.maskLeft = mask.i32(), r.maskBottom = mask.i32(),
            r.maskRight = mask.i32();
            r.maskDefault = mask.u8(), r.maskFlags = mask.u8();
            r.hasMask = true;
        }
        const uint32_t rangesLength = extra.u32();
        if (!extra.ok() || rangesLength > extra.remaining())
            return corrupt("blending ranges beyond their record");
        extra.skip(rangesLength);
        // Pascal string padded to a multiple of 4 (length byte included).
        const uint8_t nameLength = extra.u8();
        if (!extra.ok() || nameLength > extra.remaining()) return corrupt("layer name beyond its record");
        r.name.assign(reinterpret_cast<const char*>(extra.here()), nameLength);
        extra.skip(nameLength);
        extra.skipPadding((4 - ((nameLength + 1) % 4)) % 4);
        // Tagged blocks of the layer. A block that does not fit what is left
        // of the record ends them; the record's own end is known, so the
        // layers after it still read.
        while (extra.ok() && extra.remaining() >= 12) {
            char bsig[4] = {}, key[4] = {};
            extra.bytes(bsig, 4);
            extra.bytes(key, 4);
            if (std::memcmp(bsig, "8BIM", 4) != 0 && std::memcmp(bsig, "8B64", 4) != 0) break;
            const uint64_t length = (mBig && isLongKey(key)) ? extra.u64() : extra.u32();
            if (!extra.ok() || length > extra.remaining()) {
                r.unsupported = true;
                break;
            }
            Cursor block = extra.sub(length);
            if (std::memcmp(key, "luni", 4) == 0) {
                const uint32_t n = block.u32();
                if (block.ok() && uint64_t(n) * 2 <= block.remaining())
                    r.name = utf16beToUtf8(block.here(), n);
            } else if (std::memcmp(key, "lsct", 4) == 0 || std::memcmp(key, "lsdk", 4) == 0) {
                const uint32_t type = block.u32();
                if (block.ok() && (type == 1 || type == 2)) r.section = Section::GroupStart;
                if (block.ok() && type == 3) r.section = Section::GroupEnd;
                // A group's own blend mode follows the type.
                char blendSig[4] = {};
                if (block.remaining() >= 8 && block.bytes(blendSig, 4) &&
                    std::memcmp(blendSig, "8BIM", 4) == 0)
                    block.bytes(r.blend, 4);
            } else if (std::memcmp(key, "lyid", 4) == 0) {
                r.layerID = int32_t(block.u32());
            } else {
                for (const char* k : kUnsupportedKeys)
                    if (std::memcmp(k, key, 4) == 0) r.unsupported = true;
            }
        }
        return kVXNoErr;
    }

    VXResult readLayerInfo(Cursor& info) {
        int16_t stored = info.i16();
        if (!info.ok()) return corrupt("no layer count");
        mHadLayerInfo = true;
        mLayerCountNegative = stored < 0;
        const int32_t count = std::abs(int32_t(stored));
        // A record takes at least 46 bytes: a count the section cannot hold
        // is refused before anything is allocated for it.
        if (uint64_t(count) * 46 > info.remaining()) return corrupt("more layers than the section holds");
        std::vector<LayerRecord> records(static_cast<size_t>(count));
        for (auto& r : records)
            if (VXResult err = readRecord(info, r)) return err;
        // The channel data of every layer lies in this section: a file cut
        // inside it is refused before any layer's pixels are allocated.
        uint64_t total = 0;
        for (const auto& r : records)
            for (const auto& ch : r.channels) {
                if (ch.length > info.remaining() - std::min<uint64_t>(total, info.remaining()))
                    return corrupt("channel data beyond its section");
                total += ch.length;
            }
        if (mRecordsOnly) {
            for (const auto& r : records)
                if (r.section != Section::None || r.unsupported) mStatus = kVXDocStatusUnsupportedElements;
            return kVXNoErr;
        }
        foldGroups(records);
        // Channel image data, in record order.
        for (auto& r : records) {
            VXLayerOwner layer;
            if (VXResult err = readLayerPixels(r, info, layer.out())) return err;
            if (layer) mLayers.push_back(std::move(layer));
            if (r.section != Section::None || r.unsupported) mStatus = kVXDocStatusUnsupportedElements;
        }
        return kVXNoErr;
    }

    // Our layers form one flat list: a group's records stay as its layers,
    // and what a group does to all of them, hide them or fade them, goes
    // into each. Records are stored bottom up, so a group's own record
    // comes after its layers: walk from the top.
    static void foldGroups(std::vector<LayerRecord>& records) {
        struct Open {
            bool visible;
            uint32_t opacity;
        };
        std::vector<Open> open;
        for (auto it = records.rbegin(); it != records.rend(); ++it) {
            LayerRecord& r = *it;
            bool hidden = false;
            uint32_t opacity = 255;
            for (const Open& g : open) {
                hidden |= !g.visible;
                opacity = (opacity * g.opacity + 127) / 255;
            }
            if (r.section == Section::GroupStart) {
                open.push_back(Open{(r.flags & 0x02) == 0, r.opacity});
            } else if (r.section == Section::GroupEnd) {
                if (!open.empty()) open.pop_back();
            } else {
                r.hiddenByGroup = hidden;
                r.groupOpacity = opacity;
            }
        }
    }

    // Checks that a channel's data could fill a plane of `planeBytes` and
    // reads its compression; false when it could not.
    bool channelCanFill(Cursor data, uint64_t planeBytes, int32_t height) {
        if (data.size() < 2) return false;
        const uint16_t compression = data.u16();
        uint64_t payload = data.remaining();
        if (compression == 1) {
            const uint64_t table = uint64_t(height) * (mBig ? 4 : 2);
            if (table > payload) return false;
            payload -= table;
        }
        return maxDecodedBytes(compression, payload) >= planeBytes;
    }

    VXResult readLayerPixels(const LayerRecord& r, Cursor& info, VXLayerRef* outLayer) {
        int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
        const int64_t mw = int64_t(r.maskRight) - r.maskLeft, mh = int64_t(r.maskBottom) - r.maskTop;
        const bool group = r.section != Section::None;
        // Impossible bounds make an empty layer: its channel lengths still
        // say where the next layer's data starts, so the others read.
        bool broken = w < 0 || h < 0 || w > kPsbMaxSide || h > kPsbMaxSide;
        const bool maskBroken = r.hasMask && (mw < 0 || mh < 0 || mw > kPsbMaxSide || mh > kPsbMaxSide);
        const int32_t colour = colourPlanes(mColorSpace);
        const uint64_t sampleBytes = uint64_t(mDepth / 8);
        // The data of each channel, and whether it can fill its plane.
        std::vector<Cursor> data;
        bool anyPixels = false, hasAlpha = false;
        for (const auto& ch : r.channels) {
            data.push_back(info.sub(ch.length));
            if (!info.ok()) return corrupt("channel data beyond its section");
            const bool imagePlane = (ch.id >= 0 && ch.id < colour) || ch.id == -1;
            if (!broken && !group && imagePlane && w > 0 && h > 0) {
                // A channel without data leaves its plane as it starts: colour
                // 0, transparency opaque.
                if (data.back().size() >= 2) anyPixels = true, hasAlpha |= ch.id == -1;
                if (data.back().size() >= 2 &&
                    !channelCanFill(data.back(), uint64_t(w) * uint64_t(h) * sampleBytes, int32_t(h)))
                    return corrupt("channel data too short for its layer");
            }
            if (ch.id == -2 && r.hasMask && !maskBroken && !group && mw > 0 && mh > 0 &&
                data.back().size() >= 2 &&
                !channelCanFill(data.back(), uint64_t(mw) * uint64_t(mh) * sampleBytes, int32_t(mh)))
                return corrupt("mask data too short for its mask");
        }
        if (group) return kVXNoErr;
        if (broken) {
            // Not a failure: the document opens, marked as not holding all of the file.
            VXLogWithParams(kVXLogInfo, "VXImageFormat", 0,
                            "PSD: a layer with impossible bounds is read empty");
            mStatus = kVXDocStatusUnsupportedElements;
            w = h = 0;
        }
        VXImageOwner image, mask;
        if (w > 0 && h > 0 && anyPixels) {
            if (VXResult err = VXImageCheckDimensions(w, h, mDepth, colour + 1))
                return logCodecError(err, "PSD", "layer too large");
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{r.left, r.top, int32_t(w), int32_t(h)}, mDepth,
                                             colour + 1, mColorSpace, 1, kVXImageInterleaved, image.out()))
                return err;
            if (!hasAlpha) VXImageFill(image, 255);
        }
        if (maskBroken) {
            VXLogWithParams(kVXLogInfo, "VXImageFormat", 0,
                            "PSD: a layer mask with impossible bounds is left out");
            mStatus = kVXDocStatusUnsupportedElements;
        }
        const bool maskUsable = r.hasMask && !maskBroken;
        if (maskUsable && mw > 0 && mh > 0) {
            bool maskData = false;
            for (size_t i = 0; i < r.channels.size(); ++i)
                maskData |= r.channels[i].id == -2 && data[i].size() >= 2;
            if (maskData) {
                if (VXResult err = VXImageCheckDimensions(mw, mh, mDepth, 1))
                    return logCodecError(err, "PSD", "layer mask too large");
                if (VXResult err = VXImageCreateWithParams2(
                        VXRect{r.maskLeft, r.maskTop, int32_t(mw), int32_t(mh)}, mDepth, 1, kVXColorSpaceGray,
                        0, kVXImageInterleaved, mask.out()))
                    return err;
                // Every byte 0xFF: a white mask at either depth.
                VXImageFill(mask, 0xFF);
            }
        }
        // The image's channels are decoded a row of each at a time, so each
        // row of the interleaved image is filled while it is in the cache;
        // the mask has bounds of its own.
        struct ImageChannel {
            ChannelRows rows;
            int32_t plane;
            bool invert;
        };
        std::vector<ImageChannel> imageChannels;
        imageChannels.reserve(r.channels.size());
        for (size_t i = 0; i < r.channels.size(); ++i) {
            const ChannelInfo& ch = r.channels[i];
            Cursor& d = data[i];
            if (d.size() < 2) continue;
            const uint16_t compression = d.u16();
            if (ch.id == -2 && mask) {
                if (!decodeChannel(d, compression, mBig, nullptr, 0, mask, 0, false))
                    return corrupt("bad mask data");
            } else if (image && ((ch.id >= 0 && ch.id < colour) || ch.id == -1)) {
                imageChannels.push_back(ImageChannel{ChannelRows(), ch.id == -1 ? colour : ch.id,
                                                     mColorSpace == kVXColorSpaceCMYK && ch.id >= 0});
                if (!imageChannels.back().rows.begin(d, compression, mBig, int32_t(w), int32_t(h), mDepth,
                                                     nullptr, 0))
                    return corrupt("bad channel data");
            }
        }
        for (int32_t y = 0; y < int32_t(h) && !imageChannels.empty(); ++y)
            for (ImageChannel& ic : imageChannels) {
                const uint8_t* row = ic.rows.next();
                if (!row) return corrupt("bad channel data");
                storeRow(image, ic.plane, y, row, ic.invert);
            }
        // A layer without pixel data shows nothing: it keeps no size, so
        // nothing later allocates pixels the file never held.
        VXLayerOwner layer(
            VXLayerCreateWithParams(r.name.c_str(), mColorSpace, mDepth,
                                    image ? VXRect{r.left, r.top, int32_t(w), int32_t(h)}
                                          : VXRect{broken ? 0 : r.left, broken ? 0 : r.top, 0, 0},
                                    1, 0));
        if (!layer) return kVXErrNoMemory; // the create call logged why
        if (image) VXLayerSetImage(layer, image);
        VXLayerSetBlend(layer, blendFromKey(r.blend));
        VXLayerSetOpacity(layer, int32_t((uint32_t(r.opacity) * r.groupOpacity + 127) / 255));
        VXLayerSetVisible(layer, (r.flags & 0x02) == 0 && !r.hiddenByGroup);
        VXLayerSetClipping(layer, r.clipping != 0);
        VXLayerSetPSLayerID(layer, r.layerID);
        if (maskUsable) {
            VXLayerCreateLayerMask2(layer, mask);
            VXMaskRef m = VXLayerGetLayerMask(layer);
            // A mask without pixel data is all its default colour.
            if (!mask) VXMaskSetBounds(m, VXRect{r.maskLeft, r.maskTop, 0, 0});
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
            if (rows * (mBig ? 4 : 2) > c.remaining()) return corrupt("row counts beyond the end");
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
        const uint64_t planeBytes = uint64_t(mWidth) * uint64_t(mHeight) * uint64_t(mDepth / 8);
        std::vector<uint32_t> counts;
        if (compression == 1) {
            const uint64_t rows = uint64_t(mHeight) * mChannels;
            if (rows * (mBig ? 4 : 2) > c.remaining()) return corrupt("row counts beyond the end");
            counts.resize(size_t(rows));
            for (auto& n : counts)
                n = mBig ? c.u32() : c.u16();
            if (!c.ok()) return corrupt("row counts beyond the end");
        }
        if (maxDecodedBytes(compression, c.remaining()) < planeBytes * uint64_t(planes))
            return corrupt("image data beyond the end");
        if (VXResult err =
                VXImageCreateWithParams2(VXRect{0, 0, mWidth, mHeight}, mDepth, planes, mColorSpace,
                                         alpha ? 1 : 0, kVXImageInterleaved, mComposite.out()))
            return err;
        for (int32_t p = 0; p < planes; ++p) {
            // CMYK keeps its inks inverted; its transparency is stored as it is.
            if (!decodeChannel(c, compression, mBig, compression == 1 ? &counts : nullptr,
                               size_t(p) * size_t(mHeight), mComposite, p,
                               mColorSpace == kVXColorSpaceCMYK && p < colour))
                return corrupt("bad image data");
        }
        // The file keeps partly transparent colours mixed with white; the
        // document holds true colours, as its layers do.
        if (alpha) matteImage(mComposite, false);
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
        if (mChild && mPhotoSettings) VXDocSetSmartPhoto(doc, mChild, mPhotoSettings);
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
    VXDocOwner mChild;
    VXDocPhotoSettingsOwner mPhotoSettings;
    int32_t mTargetIndex = -1;
    int32_t mStatus = kVXDocStatusOK;
    bool mRecordsOnly = false; // reading the layers' records for the status, not their pixels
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
    if (compositeAlpha) {
        // Readers of the format take partly transparent composite colours
        // as mixed with white; the mix goes into a copy, never into pixels
        // the document shares.
        VXImageOwner matted;
        if (VXResult err = VXImageCreateCopy(composite, matted.out())) return err;
        matteImage(matted, true);
        composite = std::move(matted);
    }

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
    if (options.writeSmartPhoto && !VXDocIsSmartPhoto(doc))
        return logCodecError(kVXErrInternal, "PSD", "a smart photo was asked for a document that is none");
    if (options.writeSmartPhoto) {
        // The document the photo was made from, as a layered photo file.
        std::vector<uint8_t> child;
        VXImageFormatOptionsOwner childOptions;
        if (VXResult err = VXImageFormatOptionsCreate(childOptions.out())) return VX_LOG_EVENT(err);
        VXImageFormatOptionsSetThreadCount(childOptions.get(), options.threads);
        if (VXResult err = VXImageFormatSaveDocToStream(kVXImageFormatVXPhoto, childOptions.get(),
                                                        VXDocGetChildDoc(doc), nullptr, &child))
            return err; // logged there
        VXDocPhotoSettingsRef settings = VXDocGetPhotoSettings(doc);
        const std::string text = VXDocPhotoSettingsGetVersion(settings);
        const std::vector<uint8_t>& data = VXDocPhotoSettingsGetData(settings);
        const uint64_t modified = uint64_t(VXDocPhotoSettingsGetModified(settings));
        const uint64_t total = 4 + 4 + 4 + text.size() + 8 + 4 + data.size() + 4 + child.size();
        if (total > std::numeric_limits<uint32_t>::max() - res.size() - 64)
            return logCodecError(kVXErrImageTooLarge, "PSD", "a smart photo above 4 GiB");
        std::vector<uint8_t> r;
        r.reserve(size_t(total));
        r.insert(r.end(), {'V', 'X', 'S', 'P'});
        put32(r, kSmartPhotoVersion);
        put32(r, uint32_t(text.size()));
        r.insert(r.end(), text.begin(), text.end());
        put32(r, uint32_t(modified >> 32)), put32(r, uint32_t(modified));
        put32(r, uint32_t(data.size()));
        r.insert(r.end(), data.begin(), data.end());
        put32(r, uint32_t(child.size()));
        r.insert(r.end(), child.begin(), child.end());
        addResource(res, kSmartPhotoResource, r.data(), r.size());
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
