// TIFF through libtiff: 8 and 16 bits, grey, RGB, CMYK and Lab with or
// without transparency, strips or tiles, contiguous or separate planes, ICC
// profiles and resolutions; other layouts (palettes, 1-bit, YCbCr JPEG) are
// read through libtiff's RGBA reader at 8 bits. Written with LZW, ZIP or no
// compression (with the horizontal predictor; Zstandard for the entries of
// our own layered files), BigTIFF above 4 GiB; EXIF, IPTC
// and XMP from the metadata module, set as the file's own tags and
// directories while it is encoded. Thumbnails come from a reduced image
// the file carries or stream the photo a strip or a row of tiles at a time
// into the downsample the PNG thumbnails use.

#include <tiffio.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "../src/VXRowDownsample.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/document/VXMetaData.h"

namespace vxformats {
namespace {

struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

extern "C" tmsize_t tiffMemRead(thandle_t h, void* buf, tmsize_t size) {
    auto* m = static_cast<MemoryStream*>(h);
    if (size <= 0) return 0;
    const size_t n = std::min(size_t(size), m->size - std::min(m->offset, m->size));
    std::memcpy(buf, m->data + m->offset, n);
    m->offset += n;
    return tmsize_t(n);
}
extern "C" tmsize_t tiffMemWrite(thandle_t, void*, tmsize_t) {
    return 0;
}
extern "C" toff_t tiffMemSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<MemoryStream*>(h);
    uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->offset : m->size;
    uint64_t pos = base + off;
    if (whence != SEEK_SET && int64_t(off) < 0) pos = base - uint64_t(-int64_t(off));
    m->offset = size_t(pos);
    return pos;
}
extern "C" int tiffMemClose(thandle_t) {
    return 0;
}
extern "C" toff_t tiffMemSize(thandle_t h) {
    return static_cast<MemoryStream*>(h)->size;
}
extern "C" int tiffMemMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<MemoryStream*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}
extern "C" void tiffMemUnmap(thandle_t, void*, toff_t) {}

// The Zstandard level of the TIFFs written with it: level 1 is several
// times faster than LZW on 16-bit photographs and smaller; higher levels
// cost much more time for a few per cent.
constexpr int kZstdLevel = 1;

// A growing buffer libtiff writes into: the strips encoded on workers.
struct WriteStream {
    std::vector<uint8_t> bytes;
    size_t offset = 0;
};

extern "C" tmsize_t tiffSinkRead(thandle_t, void*, tmsize_t) {
    return 0;
}
extern "C" tmsize_t tiffSinkWrite(thandle_t h, void* buf, tmsize_t size) {
    auto* m = static_cast<WriteStream*>(h);
    if (size <= 0) return 0;
    if (m->offset + size_t(size) > m->bytes.size()) m->bytes.resize(m->offset + size_t(size));
    std::memcpy(m->bytes.data() + m->offset, buf, size_t(size));
    m->offset += size_t(size);
    return size;
}
extern "C" toff_t tiffSinkSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<WriteStream*>(h);
    const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->offset : m->bytes.size();
    m->offset = size_t(whence != SEEK_SET && int64_t(off) < 0 ? base - uint64_t(-int64_t(off)) : base + off);
    return m->offset;
}
extern "C" toff_t tiffSinkSize(thandle_t h) {
    return static_cast<WriteStream*>(h)->bytes.size();
}
extern "C" int tiffSinkMap(thandle_t, void**, toff_t*) {
    return 0;
}

// libtiff's messages go to the thread's last-error text and the log. Every
// error is counted: some decoders report a corrupt strip and still answer
// success, so a read checks the count as well as the result.
thread_local char gLastError[512];
thread_local unsigned gErrorCount = 0;

extern "C" int tiffError(TIFF*, void*, const char* module, const char* fmt, va_list ap) {
    std::vsnprintf(gLastError, sizeof gLastError, fmt, ap);
    if (!gLastError[0] && module) std::snprintf(gLastError, sizeof gLastError, "%s: corrupt data", module);
    ++gErrorCount;
    return 1;
}
extern "C" int tiffWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

TIFFOpenOptions* openOptions() {
    TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
    TIFFOpenOptionsSetErrorHandlerExtR(o, tiffError, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(o, tiffWarning, nullptr);
    // No single allocation of a hostile header beyond this.
    TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(1) << 31);
    return o;
}

struct TiffCloser {
    TIFF* tiff;
    ~TiffCloser() {
        if (tiff) TIFFClose(tiff);
    }
};

template <typename T> void unpremultiply(T* px, int colour, double max) {
    const double a = px[colour];
    if (a <= 0 || a >= max) return;
    for (int c = 0; c < colour; ++c)
        px[c] = T(std::min(max, px[c] * max / a + 0.5));
}

VXResult readGeneric(TIFF* tiff, uint32_t width, uint32_t height, VXImageRef* outImage) {
    // libtiff's RGBA reader covers what the direct path does not.
    if (VXResult err = VXImageCheckDimensions(width, height, 8, 4)) return err;
    VXImageOwner image;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, int32_t(width), int32_t(height)}, 8, 4,
                                                kVXColorSpaceRGB, 1, kVXImageInterleaved, image.out()))
        return err;
    auto* raster = static_cast<uint32_t*>(VXImageLockBuffer(image));
    // Stop at the first error: carrying on would fill a corrupt strip with
    // blank pixels and answer success.
    const unsigned errorsBefore = gErrorCount;
    const int ok = TIFFReadRGBAImageOriented(tiff, width, height, raster, ORIENTATION_TOPLEFT, 1);
    VXImageUnlockBuffer(image);
    if (!ok || gErrorCount != errorsBefore) return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
    // ABGR in a little-endian word is R, G, B, A in memory: already our order.
    *outImage = image.release();
    return kVXNoErr;
}

// A directory's pixel layout, as both the whole reader and the thumbnail
// reader take it.
struct Layout {
    uint32_t width = 0, height = 0;
    uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
             sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE, inkset = INKSET_CMYK;
    int32_t colorSpace = kVXColorSpaceNone, colour = 0, alpha = 0;
    bool invert = false, labSigned = false, associated = false;
    // Samples we take as they are (8 or 16 bits, unsigned, our colour
    // spaces); the others go through libtiff's RGBA reader.
    bool direct = false;
    // One sample of 1, 2 or 4 bits of grey, or a palette index of up to 8
    // bits, packed in rows: the thumbnail reader expands these itself (to
    // 8-bit grey, or 8-bit RGB through the colour map) a row at a time,
    // where the whole reader takes libtiff's RGBA reader.
    bool packed = false;
    const uint16_t* colorMap[3] = {nullptr, nullptr, nullptr};
    bool colorMap16 = false; // entries span 16 bits (else writers stored 8-bit values)
    bool separate() const { return planar == PLANARCONFIG_SEPARATE && spp > 1; }
};

// The layout of the current directory: 0, or the failure and its words in
// *why (not logged: the caller decides whether it is one).
VXResult readLayout(TIFF* tiff, Layout* l, const char** why) {
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &l->width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &l->height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &l->bps);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &l->spp);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &l->planar);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &l->sampleFormat);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &l->compression);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &l->inkset);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &l->photometric))
        l->photometric = l->spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    if (l->width == 0 || l->height == 0) {
        *why = "no image size";
        return kVXErrFormatCorrupt;
    }
    if (VXResult err = VXImageCheckDimensions(l->width, l->height, l->bps == 16 ? 16 : 8,
                                              std::max<int>(1, std::min<int>(l->spp, 5)))) {
        *why = "dimensions beyond the limits";
        return err;
    }
    uint16_t extraCount = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);
    switch (l->photometric) {
    case PHOTOMETRIC_MINISBLACK:
        l->colorSpace = kVXColorSpaceGray, l->colour = 1;
        break;
    case PHOTOMETRIC_MINISWHITE:
        l->colorSpace = kVXColorSpaceGray, l->colour = 1, l->invert = true;
        break;
    case PHOTOMETRIC_RGB:
        l->colorSpace = kVXColorSpaceRGB, l->colour = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        if (l->inkset == INKSET_CMYK && l->spp >= 4) l->colorSpace = kVXColorSpaceCMYK, l->colour = 4;
        break;
    case PHOTOMETRIC_ICCLAB:
        l->colorSpace = kVXColorSpaceLab, l->colour = 3;
        break;
    case PHOTOMETRIC_CIELAB:
        l->colorSpace = kVXColorSpaceLab, l->colour = 3, l->labSigned = true;
        break;
    default:
        break;
    }
    l->direct = l->colorSpace != kVXColorSpaceNone && (l->bps == 8 || l->bps == 16) &&
                l->sampleFormat == SAMPLEFORMAT_UINT && l->spp >= l->colour && l->spp <= l->colour + 1 &&
                !(l->compression == COMPRESSION_OJPEG);
    if ((l->bps == 32 || l->bps == 64) && l->sampleFormat == SAMPLEFORMAT_IEEEFP) {
        *why = "floating-point samples";
        return kVXErrUnsupportedDepth;
    }
    if (!l->direct && l->bps > 16) {
        *why = "more than 16 bits a sample";
        return kVXErrUnsupportedDepth;
    }
    if (!l->direct && l->spp == 1 && l->sampleFormat == SAMPLEFORMAT_UINT &&
        l->compression != COMPRESSION_OJPEG) {
        if ((l->photometric == PHOTOMETRIC_MINISBLACK || l->photometric == PHOTOMETRIC_MINISWHITE) &&
            (l->bps == 1 || l->bps == 2 || l->bps == 4))
            l->packed = true;
        uint16_t *r = nullptr, *g = nullptr, *b = nullptr;
        if (l->photometric == PHOTOMETRIC_PALETTE && l->bps <= 8 && 8 % l->bps == 0 &&
            TIFFGetField(tiff, TIFFTAG_COLORMAP, &r, &g, &b) && r && g && b) {
            l->packed = true;
            l->colorMap[0] = r, l->colorMap[1] = g, l->colorMap[2] = b;
            // As libtiff's RGBA reader: a map whose entries all fit in 8
            // bits was written by an 8-bit writer.
            const size_t entries = size_t(1) << l->bps;
            for (size_t i = 0; i < entries && !l->colorMap16; ++i)
                l->colorMap16 = r[i] >= 256 || g[i] >= 256 || b[i] >= 256;
        }
    }
    l->alpha = l->spp > l->colour ? 1 : 0;
    l->associated = l->alpha && extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
    return kVXNoErr;
}

// Turns `pixels` interleaved pixels of a direct layout into ours: grey
// stored white-is-zero inverted, CIELAB's signed a and b offset by half the
// range, associated transparency unpremultiplied.
void conformSamples(uint8_t* base, size_t pixels, const Layout& l) {
    const size_t spp = l.spp, samples = pixels * spp;
    const bool wide = l.bps == 16;
    auto* wbase = reinterpret_cast<uint16_t*>(base);
    if (l.invert) {
        for (size_t i = 0; i < samples; i += spp) {
            if (wide)
                wbase[i] = uint16_t(65535 - wbase[i]);
            else
                base[i] = uint8_t(255 - base[i]);
        }
    }
    if (l.labSigned) {
        for (size_t i = 0; i < samples; i += spp)
            for (int c = 1; c < 3; ++c) {
                if (wide)
                    wbase[i + c] ^= 0x8000;
                else
                    base[i + c] ^= 0x80;
            }
    }
    if (l.associated) {
        for (size_t i = 0; i < samples; i += spp) {
            if (wide)
                unpremultiply(wbase + i, l.colour, 65535.0);
            else
                unpremultiply(base + i, l.colour, 255.0);
        }
    }
}

// Expands one packed row of a `packed` layout (w pixels) into 8-bit grey
// or RGB samples.
void expandPacked(const uint8_t* src, uint8_t* out, uint32_t w, const Layout& l) {
    const unsigned bps = l.bps, perByte = 8 / bps, mask = (1u << bps) - 1;
    const bool palette = l.colorMap[0] != nullptr;
    const unsigned scale = 255 / mask; // 1 bit: 255, 2: 85, 4: 17
    for (uint32_t x = 0; x < w; ++x) {
        const unsigned shift = 8 - bps * (x % perByte + 1);
        const unsigned v = (src[x / perByte] >> shift) & mask;
        if (palette) {
            for (int c = 0; c < 3; ++c) {
                const unsigned e = l.colorMap[c][v];
                out[size_t(x) * 3 + c] = uint8_t(l.colorMap16 ? e >> 8 : e);
            }
        } else {
            const unsigned grey = v * scale;
            out[x] = uint8_t(l.invert ? 255 - grey : grey);
        }
    }
}

// An embedded colour profile larger than this is left out: real ones are
// a few hundred kilobytes, the largest device-link tables a few megabytes.
constexpr uint64_t kMaxProfileBytes = uint64_t(16) << 20;

// The largest colour profile (tag 34675) any directory of the file declares,
// read from the directories themselves before libtiff takes a byte for one:
// libtiff reads a directory's tags whole as it opens it. 0 when none, or
// when the directories cannot be walked (libtiff then says why).
uint64_t largestDeclaredProfile(const uint8_t* data, size_t size) {
    if (size < 8 || !((data[0] == 'I' && data[1] == 'I') || (data[0] == 'M' && data[1] == 'M'))) return 0;
    const bool little = data[0] == 'I';
    const auto get = [&](uint64_t at, int bytes, uint64_t* out) {
        if (at > size || uint64_t(bytes) > size - at) return false;
        uint64_t v = 0;
        for (int i = 0; i < bytes; ++i)
            v |= uint64_t(data[at + uint64_t(little ? i : bytes - 1 - i)]) << (8 * i);
        *out = v;
        return true;
    };
    uint64_t magic = 0;
    get(2, 2, &magic);
    const bool big = magic == 43;
    if (magic != 42 && !big) return 0;
    const int offsetBytes = big ? 8 : 4, countBytes = big ? 8 : 2, entryBytes = big ? 20 : 12;
    uint64_t ifd = 0;
    if (!get(big ? 8 : 4, offsetBytes, &ifd)) return 0;
    uint64_t largest = 0;
    // A chain that loops or runs long is libtiff's to refuse.
    for (int directory = 0; ifd != 0 && directory < 256; ++directory) {
        uint64_t count = 0;
        if (!get(ifd, countBytes, &count) || count > 65535) break;
        for (uint64_t i = 0; i < count; ++i) {
            const uint64_t entry = ifd + uint64_t(countBytes) + i * uint64_t(entryBytes);
            uint64_t tag = 0, values = 0;
            if (!get(entry, 2, &tag) || !get(entry + 4, offsetBytes, &values)) return largest;
            if (tag == TIFFTAG_ICCPROFILE) largest = std::max(largest, values); // bytes (BYTE or UNDEFINED)
        }
        if (!get(ifd + uint64_t(countBytes) + count * uint64_t(entryBytes), offsetBytes, &ifd)) break;
    }
    return largest;
}

// Opens a file held in memory for reading; null (the words in gLastError)
// when libtiff refuses it.
TIFF* openMemory(MemoryStream* stream) {
    gLastError[0] = 0;
    TIFFOpenOptions* o = openOptions();
    // A profile declared far larger than any real one would be read whole
    // with its directory: no single allocation may then reach it, so
    // libtiff leaves the profile out (its pixels come from the mapped file,
    // never from an allocation of that size) and the photo opens without.
    const uint64_t profile = largestDeclaredProfile(stream->data, stream->size);
    if (profile > kMaxProfileBytes) {
        if (const char* path = codecFilePath())
            VXLogFileFailure(
                path, kVXLogError, "VXImageFormat", kVXErrFormatCorrupt,
                "TIFF: the embedded colour profile of %s declares %llu bytes, more than %llu; it is "
                "left out",
                path, static_cast<unsigned long long>(profile),
                static_cast<unsigned long long>(kMaxProfileBytes));
        TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(kMaxProfileBytes));
    }
    TIFF* tiff = TIFFClientOpenExt("memory", "rm", stream, tiffMemRead, tiffMemWrite, tiffMemSeek,
                                   tiffMemClose, tiffMemSize, tiffMemMap, tiffMemUnmap, o);
    TIFFOpenOptionsFree(o);
    return tiff;
}

// The embedded profile of the current directory when it is of the colour
// space, else null.
VXColorProfileRef profileOf(TIFF* tiff, int32_t colorSpace) {
    uint32_t iccSize = 0;
    void* icc = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc)) return nullptr;
    VXColorProfileRef profile = profileFromICC(icc, iccSize);
    if (profile && VXColorProfileGetColorSpaceType(profile) != colorSpace) {
        VXColorProfileRelease(profile);
        profile = nullptr;
    }
    return profile;
}

// The size from which files are BigTIFF (setBigTiffFrom; 0: the size rule).
std::atomic<uint64_t> gBigTiffFrom{0};

// Tags of the first directory that are the writer's own (the pixels'
// layout, the resolution and profile it writes from the document, the
// links and blocks it sets itself) or that libtiff keeps outside its
// custom fields, where they take arguments of their own: a tag of these
// the metadata carries is not set from it.
bool writersOwnTag(uint32_t tag) {
    static constexpr uint16_t kTags[] = {254, 255, 256,   257,   258,   259,   262,   263,   266,   273,  277,
                                         278, 279, 280,   281,   282,   283,   284,   286,   287,   296,  297,
                                         301, 317, 320,   321,   322,   323,   324,   325,   330,   332,  333,
                                         334, 336, 338,   339,   340,   341,   347,   513,   514,   530,  531,
                                         532, 700, 32996, 32997, 32998, 33723, 34377, 34665, 34675, 34853};
    return std::find(std::begin(kTags), std::end(kTags), tag) != std::end(kTags);
}

// The integers below are laid out as a little-endian host holds them.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "integer values are laid out little-endian");

// libtiff's field of the tag on the current directory; a tag libtiff does
// not know is registered as one of its own type and any count.
const TIFFField* fieldFor(TIFF* tiff, const TiffMetaTag& t) {
    if (const TIFFField* f = TIFFFindField(tiff, t.tag, TIFF_ANY)) return f;
    static char name[] = "EXIF tag";
    const TIFFFieldInfo info{t.tag, TIFF_VARIABLE2, TIFF_VARIABLE2, TIFFDataType(t.type), FIELD_CUSTOM, 1, 1,
                             name};
    if (TIFFMergeFieldInfo(tiff, &info, 1) != 0) return nullptr;
    return TIFFFindField(tiff, t.tag, TIFF_ANY);
}

// Sets `t` on the current directory as libtiff's field of the tag takes
// it: the numbers in the field's own storage type, the count as the field
// wants it (before the values, or fixed by the field). A tag whose values
// the field cannot take (text for numbers, another count) is left out,
// logged: the rest of the metadata is still written.
bool setMetaTag(TIFF* tiff, const TiffMetaTag& t, const char* where) {
    const auto leftOut = [&](const char* why) {
        VXLogWithParams(kVXLogInfo, "VXImageFormat", 0, "TIFF: EXIF tag %u of the %s left out: %s", t.tag,
                        where, why);
        return false;
    };
    const TIFFField* f = fieldFor(tiff, t);
    if (!f) return leftOut("libtiff has no field for it");
    const TIFFDataType type = TIFFFieldDataType(f);
    const int passCount = TIFFFieldPassCount(f), writeCount = TIFFFieldWriteCount(f);
    const unsigned errorsBefore = gErrorCount;
    int ok = 0;
    if (type == TIFF_ASCII) {
        if (!t.isBytes()) return leftOut("numbers where the field takes text");
        const std::string text(t.bytes.begin(), std::find(t.bytes.begin(), t.bytes.end(), uint8_t(0)));
        ok = passCount ? TIFFSetField(tiff, t.tag, uint32_t(text.size() + 1), text.c_str())
                       : TIFFSetField(tiff, t.tag, text.c_str());
        return ok && gErrorCount == errorsBefore ? true : leftOut(gLastError);
    }
    const bool byteField = type == TIFF_BYTE || type == TIFF_SBYTE || type == TIFF_UNDEFINED;
    const bool realField =
        type == TIFF_RATIONAL || type == TIFF_SRATIONAL || type == TIFF_FLOAT || type == TIFF_DOUBLE;
    // Small whole numbers where the field takes BYTE or SBYTE ones are those bytes.
    std::vector<uint8_t> asBytes;
    if (byteField && !t.isBytes() && type != TIFF_UNDEFINED) {
        for (double v : t.numbers) {
            const bool whole = std::isfinite(v) && v == std::floor(v);
            if (!whole || v < (type == TIFF_SBYTE ? -128 : 0) || v > (type == TIFF_SBYTE ? 127 : 255))
                return leftOut("a value outside the field's type");
            asBytes.push_back(uint8_t(int(v)));
        }
    } else if (byteField != t.isBytes()) {
        return leftOut(byteField ? "numbers where the field takes bytes"
                                 : "bytes where the field takes numbers");
    }
    const std::vector<uint8_t>& bytes = byteField && !t.isBytes() ? asBytes : t.bytes;
    const size_t n = byteField ? bytes.size() : t.numbers.size();
    const bool variable = writeCount == TIFF_VARIABLE || writeCount == TIFF_VARIABLE2;
    size_t count = 0;
    if (passCount) {
        count = n;
        if (writeCount != TIFF_VARIABLE2 && count > 65535) return leftOut("more values than the field takes");
    } else if (variable) {
        count = 1;
    } else if (writeCount > 0) {
        count = size_t(writeCount);
        if (n != count) return leftOut("not the field's count of values");
    } else {
        return leftOut("a value for each sample");
    }
    const int size = TIFFFieldSetGetSize(f);
    if (n == 0 || count == 0 || size <= 0 || (byteField && size != 1) ||
        (realField && size != 4 && size != 8))
        return leftOut("no values libtiff can hold");
    std::vector<uint8_t> values(count * size_t(size));
    const bool signedField = type == TIFF_SBYTE || type == TIFF_SSHORT || type == TIFF_SLONG ||
                             type == TIFF_SLONG8 || type == TIFF_SRATIONAL;
    for (size_t i = 0; i < count; ++i) {
        uint8_t* to = values.data() + i * size_t(size);
        if (byteField) {
            *to = bytes[i];
            continue;
        }
        const double v = t.numbers[i];
        if (realField) {
            if (size == 4) {
                const float fv = float(v);
                std::memcpy(to, &fv, 4);
            } else {
                std::memcpy(to, &v, 8);
            }
            continue;
        }
        if (!std::isfinite(v) || (!signedField && v < 0)) return leftOut("a value outside the field's type");
        const int64_t iv = int64_t(std::llround(v));
        const uint64_t bits = uint64_t(iv);
        for (int b = 0; b < size; ++b) // libtiff holds its values in the host's order
            to[b] = uint8_t(bits >> (8 * b));
    }
    if (passCount) {
        ok = writeCount == TIFF_VARIABLE2 ? TIFFSetField(tiff, t.tag, uint32_t(count), values.data())
                                          : TIFFSetField(tiff, t.tag, int(count), values.data());
    } else if (count > 1 || variable) {
        ok = TIFFSetField(tiff, t.tag, values.data());
    } else if (realField) {
        ok = TIFFSetField(tiff, t.tag, t.numbers[0]);
    } else if (size == 8) {
        uint64_t v = 0;
        std::memcpy(&v, values.data(), 8);
        ok = TIFFSetField(tiff, t.tag, v);
    } else if (size == 4) {
        uint32_t v = 0;
        std::memcpy(&v, values.data(), 4);
        ok = TIFFSetField(tiff, t.tag, v);
    } else if (size == 2) {
        uint16_t v = 0;
        std::memcpy(&v, values.data(), 2);
        ok = TIFFSetField(tiff, t.tag, int(signedField ? int(int16_t(v)) : int(v)));
    } else {
        ok = TIFFSetField(tiff, t.tag, int(signedField ? int(int8_t(values[0])) : int(values[0])));
    }
    return ok && gErrorCount == errorsBefore ? true : leftOut(gLastError);
}

// The EXIF, GPS and interoperability directories of the metadata, written
// before the picture's own: libtiff writes a custom directory where the
// file ends and links it nowhere, and the first directory, written after
// the pixels, points to the EXIF and GPS ones (the EXIF one to the
// interoperability one). Their offsets, 0 for a directory not written;
// the current directory is a new one for the picture afterwards.
VXResult writeMetaDirectories(TIFF* tiff, const TiffMetaData& meta, uint64_t* exif, uint64_t* gps) {
    *exif = *gps = 0;
    uint64_t interop = 0;
    bool created = false; // the current directory is a custom one
    const auto write = [&](const std::vector<TiffMetaTag>& tags, bool gpsFields, const char* where,
                           uint64_t link, uint64_t* offset) -> VXResult {
        if (tags.empty() && !link) return kVXNoErr;
        if ((gpsFields ? TIFFCreateGPSDirectory(tiff) : TIFFCreateEXIFDirectory(tiff)) != 0)
            return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        created = true;
        bool any = false;
        for (const TiffMetaTag& t : tags)
            any = setMetaTag(tiff, t, where) || any;
        if (link) {
            TiffMetaTag pointer;
            pointer.tag = TIFFTAG_INTEROPERABILITYIFD;
            pointer.type = TIFF_IFD;
            pointer.numbers = {double(link)};
            any = setMetaTag(tiff, pointer, where) || any;
        }
        if (any && !TIFFWriteCustomDirectory(tiff, offset))
            return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        return kVXNoErr;
    };
    if (VXResult err = write(meta.interop, false, "interoperability directory", 0, &interop)) return err;
    if (VXResult err = write(meta.exif, false, "EXIF directory", interop, exif)) return err;
    if (VXResult err = write(meta.gps, true, "GPS directory", 0, gps)) return err;
    // The picture's own directory, also after a custom one whose every tag
    // was left out (and which was not written).
    if (created) TIFFCreateDirectory(tiff);
    return kVXNoErr;
}

// The metadata's tags of the first directory (the metadata's orientation
// and software over the writer's), the links to the EXIF and GPS
// directories, the IPTC-IIM block and the XMP packet.
void setImageMetaTags(TIFF* tiff, const TiffMetaData& meta, uint64_t exif, uint64_t gps) {
    for (const TiffMetaTag& t : meta.image) {
        if (t.tag == TIFFTAG_ORIENTATION) {
            if (!t.numbers.empty() && t.numbers[0] >= 1 && t.numbers[0] <= 8)
                TIFFSetField(tiff, TIFFTAG_ORIENTATION, int(t.numbers[0]));
            continue;
        }
        if (!writersOwnTag(t.tag)) setMetaTag(tiff, t, "first directory");
    }
    for (const auto& [tag, offset] : {std::pair{TIFFTAG_EXIFIFD, exif}, std::pair{TIFFTAG_GPSIFD, gps}})
        if (offset) {
            TiffMetaTag pointer;
            pointer.tag = uint16_t(tag);
            pointer.type = TIFF_IFD;
            pointer.numbers = {double(offset)};
            setMetaTag(tiff, pointer, "first directory");
        }
    // libtiff's IPTC field is UNDEFINED bytes since 4.5 and was LONG values
    // before (the block padded to whole values): readers take either.
    const TIFFField* iptc = TIFFFindField(tiff, TIFFTAG_RICHTIFFIPTC, TIFF_ANY);
    if (!meta.iptc.empty() && iptc && TIFFFieldDataType(iptc) == TIFF_LONG) {
        std::vector<uint32_t> words((meta.iptc.size() + 3) / 4, 0);
        std::memcpy(words.data(), meta.iptc.data(), meta.iptc.size());
        TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, uint32_t(words.size()), words.data());
    } else if (!meta.iptc.empty() && iptc) {
        TIFFSetField(tiff, TIFFTAG_RICHTIFFIPTC, uint32_t(meta.iptc.size()), meta.iptc.data());
    }
    if (!meta.xmp.empty()) TIFFSetField(tiff, TIFFTAG_XMLPACKET, uint32_t(meta.xmp.size()), meta.xmp.data());
    if (meta.makerNoteLeftOut)
        VXLogWithParams(kVXLogInfo, "VXImageFormat", 0,
                        "TIFF: the camera's maker note is left out (its offsets may point into the file "
                        "it came from)");
}

class TiffCodec final : public Codec {
public:
    const char* formatName() const override { return "TIFF"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        if (size < 8) return false;
        const bool ii = data[0] == 'I' && data[1] == 'I', mm = data[0] == 'M' && data[1] == 'M';
        if (!ii && !mm) return false;
        const int magic = ii ? data[2] | (data[3] << 8) : (data[2] << 8) | data[3];
        return magic == 42 || magic == 43;
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        MemoryStream stream{data, size, 0};
        TiffCloser closer{openMemory(&stream)};
        TIFF* tiff = closer.tiff;
        if (!tiff) return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
        Layout l;
        const char* why = "";
        if (VXResult err = readLayout(tiff, &l, &why)) return logCodecError(err, "TIFF", why);

        VXImageOwner image;
        if (!l.direct) {
            if (VXResult err = readGeneric(tiff, l.width, l.height, image.out())) return err;
        } else {
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{0, 0, int32_t(l.width), int32_t(l.height)}, l.bps, l.spp,
                                             l.colorSpace, l.alpha, kVXImageInterleaved, image.out()))
                return err;
            if (VXResult err = readPixels(tiff, image, l.width, l.height, l.spp, l.bps, l.separate()))
                return err;
            conformSamples(static_cast<uint8_t*>(VXImageLockBuffer(image)), size_t(l.width) * l.height, l);
            VXImageUnlockBuffer(image);
        }

        VXColorProfileOwner profile(profileOf(tiff, VXImageGetColorSpaceType(image)));
        float rx = 0, ry = 0;
        uint16_t unit = RESUNIT_INCH;
        const bool hasRes =
            TIFFGetField(tiff, TIFFTAG_XRESOLUTION, &rx) && TIFFGetField(tiff, TIFFTAG_YRESOLUTION, &ry);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_RESOLUTIONUNIT, &unit);
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        readMetaData(data, size, md);
        if (hasRes && rx > 0 && ry > 0 && unit != RESUNIT_NONE) {
            VXMetaDataSetResolution(md, rx, ry);
            VXMetaDataSetResolutionUnits(md, unit == RESUNIT_CENTIMETER ? kVXResolutionUnitCentimeter
                                                                        : kVXResolutionUnitInch);
        }
        return docFromImage(image, profile, md, l.bps, outDoc);
    }

    // The first directory's size and samples, from its header alone (a
    // container holding TIFFs checks them against what it declares before
    // any pixel is decoded).
    VXResult readOwnInfo(const uint8_t* data, size_t size, VXImageFormatImageInfo* info) override {
        MemoryStream stream{data, size, 0};
        TiffCloser closer{openMemory(&stream)};
        if (!closer.tiff) return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
        Layout l;
        const char* why = "";
        if (VXResult err = readLayout(closer.tiff, &l, &why)) return logCodecError(err, "TIFF", why);
        info->type = kVXImageFormatTIFF;
        info->width = int32_t(l.width);
        info->height = int32_t(l.height);
        info->channels = l.direct ? l.spp : 4;
        info->bytesPerSample = l.direct && l.bps == 16 ? 2 : 1;
        info->colorSpace = l.direct ? l.colorSpace : kVXColorSpaceRGB;
        return kVXNoErr;
    }

    // Grey or RGB, with or without a transparency, 8 or 16 bits, BigTIFF
    // or not: each strip is encoded as its rows come, the file the whole
    // write's.
    static bool takesRows(const RowLayout& layout) {
        const int32_t colour = layout.planes - layout.alpha;
        return (layout.depth == 8 || layout.depth == 16) && (layout.alpha == 0 || layout.alpha == 1) &&
               ((layout.colorSpace == kVXColorSpaceGray && colour == 1) ||
                (layout.colorSpace == kVXColorSpaceRGB && colour == 3));
    }

    bool streamsRows(const RowLayout& layout) const override {
        return takesRows(layout) && rowsInBandsAtSize(layout);
    }

    VXResult startRows(const std::string& path, VXDocRef doc, const RowLayout& layout,
                       const VXImageFormatOptions& options, std::unique_ptr<RowSink>* outSink) override;

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner image;
        {
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            const bool save8 = VXDocGetOptions(doc) == kVXDocOptionSave8Bit;
            if (VXResult err = conformImage(flat, true, !save8, 1, image.out())) return err;
        }
        // The metadata goes into the file's directories as it is written.
        return writeImage(path, nullptr, doc, image, options);
    }

    // Only without metadata: the entries of our own layered files.
    VXResult writeToMemory(int32_t, VXDocRef doc, const VXImageFormatOptions& options,
                           std::vector<uint8_t>* outBytes) override {
        outBytes->clear();
        if (!options.skipMetaData) return kVXErrNotSupported;
        VXImageOwner image;
        {
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            const bool save8 = VXDocGetOptions(doc) == kVXDocOptionSave8Bit;
            if (VXResult err = conformImage(flat, true, !save8, 1, image.out())) return err;
        }
        WriteStream sink;
        // Room for the pixels as they are (compressed they take less): the
        // buffer grows without copies, and pages never written are never
        // touched.
        sink.bytes.reserve(size_t(VXImageGetByteSize(image)) + (size_t(1) << 20));
        if (VXResult err = writeImage(std::string(), &sink, doc, image, options)) return err;
        sink.bytes.resize(std::max(sink.offset, sink.bytes.size()));
        *outBytes = std::move(sink.bytes);
        return kVXNoErr;
    }

private:
    static VXResult readPixels(TIFF* tiff, VXImageRef image, uint32_t width, uint32_t height, int spp,
                               int depth, bool separate) {
        const size_t pb = size_t(depth / 8);
        // A decoder that reports an error ends the read even when it answers
        // with data: nothing half-decoded may reach a document.
        const unsigned errorsBefore = gErrorCount;
        auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        VXResult err = kVXNoErr;
        if (TIFFIsTiled(tiff)) {
            uint32_t tw = 0, th = 0;
            TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
            TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
            const tmsize_t tileSize = TIFFTileSize(tiff);
            if (tw == 0 || th == 0 || tileSize <= 0) {
                VXImageUnlockBuffer(image);
                return logCodecError(kVXErrFormatCorrupt, "TIFF", "bad tile size");
            }
            std::vector<uint8_t> tile(static_cast<size_t>(tileSize));
            const int planes = separate ? spp : 1;
            for (int plane = 0; plane < planes && !err; ++plane)
                for (uint32_t ty = 0; ty < height && !err; ty += th)
                    for (uint32_t tx = 0; tx < width && !err; tx += tw) {
                        if (TIFFReadTile(tiff, tile.data(), tx, ty, 0, uint16_t(plane)) < 0 ||
                            gErrorCount != errorsBefore) {
                            err = logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
                            break;
                        }
                        const uint32_t w = std::min(tw, width - tx), h = std::min(th, height - ty);
                        const size_t tilePixel = separate ? pb : pb * size_t(spp);
                        for (uint32_t y = 0; y < h; ++y) {
                            const uint8_t* src = tile.data() + size_t(y) * tw * tilePixel;
                            uint8_t* dst = base + size_t(ty + y) * rowBytes + size_t(tx) * pb * size_t(spp);
                            if (!separate) {
                                std::memcpy(dst, src, size_t(w) * tilePixel);
                            } else {
                                for (uint32_t x = 0; x < w; ++x)
                                    std::memcpy(dst + (size_t(x) * size_t(spp) + size_t(plane)) * pb,
                                                src + size_t(x) * pb, pb);
                            }
                        }
                    }
        } else {
            const tmsize_t scanline = TIFFScanlineSize(tiff);
            std::vector<uint8_t> row(size_t(std::max<tmsize_t>(scanline, 1)));
            const int planes = separate ? spp : 1;
            for (int plane = 0; plane < planes && !err; ++plane)
                for (uint32_t y = 0; y < height; ++y) {
                    if (TIFFReadScanline(tiff, row.data(), y, uint16_t(plane)) < 0 ||
                        gErrorCount != errorsBefore) {
                        err = logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
                        break;
                    }
                    uint8_t* dst = base + size_t(y) * rowBytes;
                    if (!separate) {
                        std::memcpy(dst, row.data(), std::min(rowBytes, row.size()));
                    } else {
                        for (uint32_t x = 0; x < width; ++x)
                            std::memcpy(dst + (size_t(x) * size_t(spp) + size_t(plane)) * pb,
                                        row.data() + size_t(x) * pb, pb);
                    }
                }
        }
        VXImageUnlockBuffer(image);
        if (!err && gErrorCount != errorsBefore) err = logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
        return err;
    }

    // One strip of `tiff` encoded as the file would encode it: a TIFF in
    // memory of the strip's rows with the same fields, its strip's bytes.
    static bool encodeStrip(TIFF* like, const uint8_t* rows, size_t rowBytes, uint32_t count,
                            uint32_t rowsPerStrip, std::vector<uint8_t>* out) {
        WriteStream sink;
        TIFFOpenOptions* o = openOptions();
        TiffCloser closer{TIFFClientOpenExt("strip", "w", &sink, tiffSinkRead, tiffSinkWrite, tiffSinkSeek,
                                            tiffMemClose, tiffSinkSize, tiffSinkMap, tiffMemUnmap, o)};
        TIFFOpenOptionsFree(o);
        TIFF* t = closer.tiff;
        if (!t) return false;
        uint32_t width = 0;
        uint16_t bps = 0, spp = 0, photometric = 0, compression = 0, predictor = 0;
        TIFFGetField(like, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(like, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetField(like, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetField(like, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetField(like, TIFFTAG_COMPRESSION, &compression);
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, count);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bps);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spp);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
        if (TIFFGetField(like, TIFFTAG_PREDICTOR, &predictor)) TIFFSetField(t, TIFFTAG_PREDICTOR, predictor);
        if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, 3);
        if (compression == COMPRESSION_ZSTD) TIFFSetField(t, TIFFTAG_ZSTD_LEVEL, kZstdLevel);
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
        std::vector<uint8_t> row(rowBytes);
        for (uint32_t y = 0; y < count; ++y) {
            std::memcpy(row.data(), rows + size_t(y) * rowBytes, rowBytes);
            if (TIFFWriteScanline(t, row.data(), y, 0) < 0) return false;
        }
        if (!TIFFFlushData(t)) return false;
        const uint64_t at = TIFFGetStrileOffset(t, 0), size = TIFFGetStrileByteCount(t, 0);
        if (size == 0 || at + size > sink.bytes.size()) return false;
        out->assign(sink.bytes.begin() + std::ptrdiff_t(at), sink.bytes.begin() + std::ptrdiff_t(at + size));
        return true;
    }

public:
    // Strips first ... last - 1 of `tiff` encoded on `threads` workers and
    // written in order, a batch at a time (the encoded batch is held, not
    // the file). `base` is the first row of strip `first`, the strips'
    // rows `rowBytes` apart; `height` is the file's.
    static VXResult writeStripsInParallel(TIFF* tiff, const uint8_t* base, size_t rowBytes, uint32_t height,
                                          uint32_t rowsPerStrip, uint32_t firstStrip, uint32_t endStrip,
                                          int32_t threads) {
        if (endStrip <= firstStrip) return kVXNoErr;
        const uint32_t strips = endStrip - firstStrip;
        const uint32_t workers = std::min<uint32_t>(uint32_t(std::min(threads, 64)), strips);
        const uint32_t batch = std::max<uint32_t>(1, workers * 8);
        const uint32_t top = firstStrip * rowsPerStrip;
        std::vector<std::vector<uint8_t>> encoded(batch);
        for (uint32_t first = firstStrip; first < endStrip; first += batch) {
            const uint32_t last = std::min(endStrip, first + batch);
            std::atomic<uint32_t> next{first};
            std::atomic<bool> failed{false};
            const auto work = [&]() {
                for (uint32_t s = next++; s < last && !failed; s = next++) {
                    const uint32_t y = s * rowsPerStrip, count = std::min(rowsPerStrip, height - y);
                    if (!encodeStrip(tiff, base + size_t(y - top) * rowBytes, rowBytes, count, rowsPerStrip,
                                     &encoded[s - first]))
                        failed = true;
                }
            };
            // Strips a worker that cannot be made would take go to the others
            // and the caller.
            std::vector<std::thread> pool;
            for (uint32_t i = 1; i < std::min(workers, last - first); ++i) {
                std::thread t;
                if (!VXThreads::tryStart(&t, "the TIFF strip encoder", work)) break;
                pool.push_back(std::move(t));
            }
            work();
            for (auto& t : pool)
                t.join();
            if (failed) return logCodecError(kVXErrFileWrite, "TIFF", "a strip could not be encoded");
            for (uint32_t s = first; s < last; ++s) {
                std::vector<uint8_t>& bytes = encoded[s - first];
                if (TIFFWriteRawStrip(tiff, s, bytes.data(), tmsize_t(bytes.size())) < 0)
                    return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
                std::vector<uint8_t>().swap(bytes);
            }
        }
        return kVXNoErr;
    }

    // What a file's fields are made of: the pixels' layout (interleaved,
    // rows of width x planes samples, unpadded).
    struct WriteLayout {
        int32_t width = 0, height = 0, depth = 8, planes = 0, colorSpace = 0, alpha = 0;
        size_t rowBytes() const { return size_t(width) * size_t(planes) * size_t(depth / 8); }
        uint64_t byteSize() const { return uint64_t(rowBytes()) * uint64_t(height); }
        // BigTIFF from here (a classic file's offsets end at 4 GiB).
        bool big() const {
            const uint64_t from = gBigTiffFrom.load();
            return byteSize() >= (from ? from : (uint64_t(4) << 30) - (uint64_t(64) << 20));
        }
    };

    static WriteLayout writeLayoutOf(const RowLayout& r) {
        WriteLayout l;
        l.width = r.width;
        l.height = r.height;
        l.depth = r.depth;
        l.planes = r.planes;
        l.colorSpace = r.colorSpace;
        l.alpha = r.alpha;
        return l;
    }

    // The file at `path` (or `sink` when there is one) opened with every
    // field of `l` and of the document (profile, resolution): the whole
    // picture's write and the rows' alike. Parallel: its strips are encoded
    // on workers (each strip is compressed on its own, so the file is the
    // same as a row by row write).
    static VXResult openForWriting(const std::string& path, WriteStream* sink, VXDocRef doc,
                                   const WriteLayout& l, const VXImageFormatOptions& options, TIFF** outTiff,
                                   bool* parallel) {
        *outTiff = nullptr;
        *parallel = false;
        uint16_t photometric;
        switch (l.colorSpace) {
        case kVXColorSpaceGray:
            photometric = PHOTOMETRIC_MINISBLACK;
            break;
        case kVXColorSpaceRGB:
            photometric = PHOTOMETRIC_RGB;
            break;
        case kVXColorSpaceCMYK:
            photometric = PHOTOMETRIC_SEPARATED;
            break;
        case kVXColorSpaceLab:
            photometric = PHOTOMETRIC_ICCLAB;
            break;
        default:
            return logCodecError(kVXErrUnsupportedMode, "TIFF", "no colour space");
        }
        const int32_t cs = l.colorSpace;
        if (!l.alpha && l.planes > (cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3))
            return logCodecError(kVXErrUnsupportedMode, "TIFF",
                                 "planes that are neither colour nor transparency");
        // The metadata is made before the file is opened: a block that does
        // not parse fails the write before anything is written.
        TiffMetaData meta;
        if (!options.skipMetaData) {
            VXMetaDataOwner md(metaDataForWriting(doc));
            if (!md) return VX_LOG_EVENT(kVXErrNoMemory);
            if (VXResult err = tiffMetaDataForWriting(md, l.width, l.height, &meta)) return err;
        }
        const bool big = l.big();
        gLastError[0] = 0;
        TIFFOpenOptions* o = openOptions();
        TiffCloser closer{sink ? TIFFClientOpenExt("memory", big ? "w8" : "w", sink, tiffSinkRead,
                                                   tiffSinkWrite, tiffSinkSeek, tiffMemClose, tiffSinkSize,
                                                   tiffSinkMap, tiffMemUnmap, o)
                               : TIFFOpenExt(path.c_str(), big ? "w8" : "w", o)};
        TIFFOpenOptionsFree(o);
        TIFF* tiff = closer.tiff;
        if (!tiff) return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        uint64_t exifOffset = 0, gpsOffset = 0;
        if (VXResult err = writeMetaDirectories(tiff, meta, &exifOffset, &gpsOffset)) return err;
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(l.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(l.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(l.depth));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(l.planes));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        if (cs == kVXColorSpaceCMYK) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        if (l.alpha) {
            uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        }
        // Zstandard only where this library's libtiff has it (LZW otherwise).
        const bool zstd =
            options.compressType == kVXCompressZSTDInternal && TIFFIsCODECConfigured(COMPRESSION_ZSTD);
        uint16_t compression = options.compressType == kVXCompressNone  ? COMPRESSION_NONE
                               : options.compressType == kVXCompressZIP ? COMPRESSION_ADOBE_DEFLATE
                               : zstd                                   ? COMPRESSION_ZSTD
                                                                        : COMPRESSION_LZW;
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        if (compression != COMPRESSION_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Deflate's default level spends several times longer than level 3
        // on photographs for a few per cent of size; Zstandard's default (9)
        // several times longer than level 1.
        if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 3);
        if (compression == COMPRESSION_ZSTD) TIFFSetField(tiff, TIFFTAG_ZSTD_LEVEL, kZstdLevel);
        // Strips of about 256 KiB: small enough for readers that load one
        // strip at a time, large enough to keep the strip table short.
        const size_t rowBytes = l.rowBytes();
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     uint32_t(std::max<size_t>(1, (256u << 10) / std::max<size_t>(1, rowBytes))));
        double dx = 72, dy = 72;
        densityPerInch(doc, &dx, &dy);
        if (VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter) {
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_CENTIMETER));
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(VXDocGetDensityX(doc)));
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(VXDocGetDensityY(doc)));
        } else {
            TIFFSetField(tiff, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH));
            TIFFSetField(tiff, TIFFTAG_XRESOLUTION, float(dx));
            TIFFSetField(tiff, TIFFTAG_YRESOLUTION, float(dy));
        }
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Scalora");
        VXColorProfileRef profile = VXDocGetColorProfile(doc);
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(profile, &iccSize);
        if (icc && VXColorProfileGetColorSpaceType(profile) == cs)
            TIFFSetField(tiff, TIFFTAG_ICCPROFILE, uint32_t(iccSize), icc);
        setImageMetaTags(tiff, meta, exifOffset, gpsOffset);
        *parallel = compression != COMPRESSION_NONE && options.threads > 1 && TIFFNumberOfStrips(tiff) > 1;
        *outTiff = std::exchange(closer.tiff, nullptr);
        return kVXNoErr;
    }

    // After the last strip: the directory, the file closed, and a volume
    // that filled up on the way said so.
    static VXResult closeWritten(TIFF* tiff, VXResult err) {
        if (!err && !TIFFWriteDirectory(tiff)) err = logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        TIFFClose(tiff);
        if (!err && gLastError[0] && std::strstr(gLastError, "No space")) err = VX_LOG_EVENT(kVXErrFileWrite);
        return err;
    }

private:
    // Into the file at `path`, or into `sink` when there is one.
    static VXResult writeImage(const std::string& path, WriteStream* sink, VXDocRef doc, VXImageRef image,
                               const VXImageFormatOptions& options) {
        const VXRect b = VXImageGetBounds(image);
        WriteLayout l;
        l.width = b.width;
        l.height = b.height;
        l.depth = VXImageGetDepth(image);
        l.planes = VXImageGetNumPlanes(image);
        l.colorSpace = VXImageGetColorSpaceType(image);
        l.alpha = VXImageGetTransparency(image);
        VX_SOFT_ASSERT(VXImageGetRowBytes(image) == l.rowBytes(), return kVXErrInternal);
        TIFF* tiff = nullptr;
        bool parallel = false;
        if (VXResult err = openForWriting(path, sink, doc, l, options, &tiff, &parallel)) return err;
        const size_t rowBytes = l.rowBytes();
        const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        VXResult err = kVXNoErr;
        if (parallel) {
            uint32_t rowsPerStrip = 0;
            TIFFGetField(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
            err = writeStripsInParallel(tiff, base, rowBytes, uint32_t(b.height), rowsPerStrip, 0,
                                        TIFFNumberOfStrips(tiff), options.threads);
        } else {
            std::vector<uint8_t> row(rowBytes);
            for (int32_t y = 0; y < b.height; ++y) {
                // libtiff's predictor works on the buffer it is given: hand it a copy.
                std::memcpy(row.data(), base + size_t(y) * rowBytes, rowBytes);
                if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) {
                    err = logCodecError(kVXErrFileWrite, "TIFF", gLastError);
                    break;
                }
            }
        }
        VXImageUnlockBuffer(image);
        return closeWritten(tiff, err);
    }
};

// A TIFF whose rows come band by band: each whole strip is encoded as
// it is complete (on workers where the whole write uses them), the rows of
// a strip that spans two bands kept until the next, so no more than a band
// and a strip is ever held. The fields are the whole write's
// (openForWriting), so the file is the same.
class TiffRowSink final : public RowSink {
public:
    ~TiffRowSink() override {
        if (mTiff) TIFFClose(mTiff);
    }

    VXResult start(const std::string& path, VXDocRef doc, const RowLayout& layout,
                   const VXImageFormatOptions& options) {
        mLayout = TiffCodec::writeLayoutOf(layout);
        mThreads = options.threads;
        if (VXResult err =
                TiffCodec::openForWriting(path, nullptr, doc, mLayout, options, &mTiff, &mParallel))
            return err;
        TIFFGetField(mTiff, TIFFTAG_ROWSPERSTRIP, &mRowsPerStrip);
        if (mRowsPerStrip == 0) return VX_LOG_EVENT(kVXErrInternal);
        return kVXNoErr;
    }

    bool writesMetaData() const override { return true; }

    VXResult rows(const uint8_t* data, size_t rowBytes, int32_t count) override {
        if (!mTiff) return VX_LOG_EVENT(kVXErrInternal);
        const size_t fileRowBytes = mLayout.rowBytes();
        if (!mParallel) {
            mRow.resize(fileRowBytes);
            for (int32_t y = 0; y < count; ++y, ++mNextRow) {
                // libtiff's predictor works on the buffer it is given: hand it a copy.
                std::memcpy(mRow.data(), data + size_t(y) * rowBytes, fileRowBytes);
                if (TIFFWriteScanline(mTiff, mRow.data(), mNextRow, 0) < 0)
                    return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
            }
            return kVXNoErr;
        }
        int32_t used = 0;
        // The strip the last band left open, completed first.
        if (mHeld > 0) {
            const int32_t take = std::min(count, int32_t(mRowsPerStrip) - mHeld);
            for (int32_t y = 0; y < take; ++y)
                std::memcpy(mCarry.data() + size_t(mHeld + y) * fileRowBytes, data + size_t(y) * rowBytes,
                            fileRowBytes);
            mHeld += take;
            used = take;
            if (VXResult err = flushHeld(false)) return err;
        }
        // The band's whole strips straight from its rows.
        const uint32_t top = mNextRow;
        const uint32_t rowsLeft = uint32_t(count - used);
        uint32_t whole = rowsLeft / mRowsPerStrip;
        // The file's last strip may be short: it is whole when the band ends
        // the picture.
        if (top + rowsLeft == uint32_t(mLayout.height) && rowsLeft % mRowsPerStrip) ++whole;
        if (whole > 0 && mHeld == 0) {
            const uint32_t first = top / mRowsPerStrip;
            const uint32_t end = std::min<uint32_t>(first + whole, TIFFNumberOfStrips(mTiff));
            if (VXResult err = TiffCodec::writeStripsInParallel(mTiff, data + size_t(used) * rowBytes,
                                                                rowBytes, uint32_t(mLayout.height),
                                                                mRowsPerStrip, first, end, mThreads))
                return err;
            const uint32_t written = std::min(rowsLeft, (end - first) * mRowsPerStrip);
            used += int32_t(written);
            mNextRow += written;
        }
        // The start of a strip the next band completes.
        if (used < count) {
            mCarry.resize(fileRowBytes * mRowsPerStrip);
            for (int32_t y = used; y < count; ++y)
                std::memcpy(mCarry.data() + size_t(mHeld + y - used) * fileRowBytes,
                            data + size_t(y) * rowBytes, fileRowBytes);
            mHeld += count - used;
        }
        return kVXNoErr;
    }

    VXResult finish() override {
        if (!mTiff) return VX_LOG_EVENT(kVXErrInternal);
        VXResult err = mHeld > 0 ? flushHeld(true) : kVXNoErr;
        if (!err && mNextRow != uint32_t(mLayout.height)) err = VX_LOG_EVENT(kVXErrInternal);
        return TiffCodec::closeWritten(std::exchange(mTiff, nullptr), err);
    }

private:
    // The held rows as their strip once it is complete (or, at the end, the
    // file's last and shorter strip).
    VXResult flushHeld(bool last) {
        const uint32_t held = uint32_t(mHeld);
        if (held == 0 || (!last && held < mRowsPerStrip && mNextRow + held < uint32_t(mLayout.height)))
            return kVXNoErr;
        const uint32_t first = mNextRow / mRowsPerStrip;
        if (VXResult err = TiffCodec::writeStripsInParallel(mTiff, mCarry.data(), mLayout.rowBytes(),
                                                            uint32_t(mLayout.height), mRowsPerStrip, first,
                                                            first + 1, 1))
            return err;
        mNextRow += held;
        mHeld = 0;
        return kVXNoErr;
    }

    TIFF* mTiff = nullptr;
    TiffCodec::WriteLayout mLayout;
    bool mParallel = false;
    int32_t mThreads = 1;
    uint32_t mRowsPerStrip = 0;
    uint32_t mNextRow = 0; // rows in the file
    std::vector<uint8_t> mRow;
    std::vector<uint8_t> mCarry; // rows of a strip not yet complete
    int32_t mHeld = 0;
};

VXResult TiffCodec::startRows(const std::string& path, VXDocRef doc, const RowLayout& layout,
                              const VXImageFormatOptions& options, std::unique_ptr<RowSink>* outSink) {
    if (!takesRows(layout)) return kVXErrNotSupported; // CMYK, Lab and the rest: written whole
    auto sink = std::make_unique<TiffRowSink>();
    if (VXResult err = sink->start(path, doc, layout, options)) return err;
    *outSink = std::move(sink);
    return kVXNoErr;
}

// --- Thumbnails ----------------------------------------------------------------

// Strips above this are read a scanline at a time (one strip of a whole
// compressed photo would be the photo); below it a strip is one call. Our
// writer's strips are 256 KiB, and most writers' are smaller than this.
constexpr tmsize_t kMaxStripBytes = tmsize_t(4) << 20;
// Reduced images looked at: SubIFDs of the first directory and directories
// after it (writers put a few; a hostile chain is cut short).
constexpr int kMaxReducedCandidates = 16;

// Reads the current directory, a direct layout, a strip or a tile row at a
// time into a running downsample whose long side stays at least
// minLongSide. 0, kVXErrUnsupportedMode before anything is decoded for
// separate planes in strips too large to hold (the whole reader takes
// them), or the failure with its words in *why (not logged).
VXResult streamDirectory(TIFF* tiff, const Layout& l, int32_t minLongSide, VXImageRef* outImage,
                         uint64_t* workBytes, const char** why) {
    const uint32_t w = l.width, h = l.height;
    // Packed rows are read as bytes (a whole number of them a row, as TIFF
    // pads each row) and expanded a row at a time; tiles are at least 16
    // pixels wide in steps of 16, so each starts on a byte.
    const bool packed = l.packed;
    const size_t pb = packed ? 1 : l.bps / 8, spp = l.spp;
    const bool separate = !packed && l.separate();
    const int planes = separate ? int(spp) : 1;
    const size_t planeSamples = separate ? 1 : spp;
    const size_t pixelBytes = pb * spp;
    const size_t planeRowBytes = packed ? (size_t(w) * l.bps + 7) / 8 : size_t(w) * pb * planeSamples;
    const size_t rowBytes = packed ? planeRowBytes : size_t(w) * pixelBytes;
    const int32_t outChannels = packed ? (l.colorMap[0] ? 3 : 1) : int32_t(l.spp);
    const int32_t outSpace = packed ? (l.colorMap[0] ? kVXColorSpaceRGB : kVXColorSpaceGray) : l.colorSpace;
    // A decoder that reports an error ends the read even when it answers
    // with data, as in the whole reader.
    const unsigned errorsBefore = gErrorCount;
    auto failed = [&](tmsize_t got, tmsize_t wanted) {
        if (got >= wanted && gErrorCount == errorsBefore) return false;
        *why = gLastError[0] ? gLastError : "truncated data";
        return true;
    };
    RowDownsample downsample;
    std::unique_ptr<uint8_t[]> buffer, row;
    size_t held = 0;
    const auto allocate = [&](std::unique_ptr<uint8_t[]>& to, size_t bytes) {
        to.reset(new (std::nothrow) uint8_t[std::max<size_t>(bytes, 1)]);
        held += bytes;
        return to != nullptr;
    };
    std::unique_ptr<uint8_t[]> expanded;
    const auto begin = [&]() {
        if (packed && !allocate(expanded, size_t(w) * size_t(outChannels)))
            return VX_LOG_EVENT(kVXErrNoMemory);
        return downsample.start(w, h, RowDownsample::factorFor(w, h, minLongSide), packed ? 8 : l.bps,
                                outChannels, outSpace, packed ? 0 : l.alpha);
    };
    // One stored row into the downsample.
    const auto add = [&](uint8_t* r) {
        if (packed) {
            expandPacked(r, expanded.get(), w, l);
            downsample.addRow(expanded.get());
        } else {
            conformSamples(r, w, l);
            downsample.addRow(r);
        }
    };
    if (TIFFIsTiled(tiff)) {
        uint32_t tw = 0, th = 0;
        TIFFGetField(tiff, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &th);
        const tmsize_t tileSize = TIFFTileSize(tiff);
        const size_t tileRowBytes = packed ? (size_t(tw) * l.bps + 7) / 8 : size_t(tw) * pb * planeSamples;
        if (tw == 0 || th == 0 || tileSize <= 0 || uint64_t(tileSize) < uint64_t(tileRowBytes) * th ||
            (packed && (size_t(tw) * l.bps) % 8 != 0)) {
            *why = "bad tile size";
            return kVXErrFormatCorrupt;
        }
        // A row of tiles, interleaved as our rows are.
        const uint32_t bandRows = std::min(th, h);
        if (VXResult err = begin()) return err;
        std::unique_ptr<uint8_t[]> tile;
        if (!allocate(tile, size_t(tileSize)) || !allocate(buffer, rowBytes * bandRows))
            return VX_LOG_EVENT(kVXErrNoMemory);
        *workBytes = held + downsample.workBytes();
        const size_t tilePixel = pb * planeSamples;
        for (uint32_t ty = 0; ty < h; ty += th) {
            const uint32_t rows = std::min(th, h - ty);
            for (int plane = 0; plane < planes; ++plane)
                for (uint32_t tx = 0; tx < w; tx += tw) {
                    if (failed(TIFFReadTile(tiff, tile.get(), tx, ty, 0, uint16_t(plane)), tileSize))
                        return kVXErrFormatCorrupt;
                    const uint32_t cols = std::min(tw, w - tx);
                    for (uint32_t y = 0; y < rows; ++y) {
                        const uint8_t* src = tile.get() + size_t(y) * tileRowBytes;
                        uint8_t* dst = buffer.get() + size_t(y) * rowBytes +
                                       (packed ? size_t(tx) * l.bps / 8 : size_t(tx) * pixelBytes);
                        if (packed) {
                            std::memcpy(dst, src, (size_t(cols) * l.bps + 7) / 8);
                        } else if (!separate) {
                            std::memcpy(dst, src, size_t(cols) * tilePixel);
                        } else {
                            for (uint32_t x = 0; x < cols; ++x)
                                std::memcpy(dst + size_t(x) * pixelBytes + size_t(plane) * pb,
                                            src + size_t(x) * pb, pb);
                        }
                    }
                }
            for (uint32_t y = 0; y < rows; ++y)
                add(buffer.get() + size_t(y) * rowBytes);
        }
    } else {
        uint32_t rps = h;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rps);
        rps = std::max<uint32_t>(1, std::min(rps, h));
        const tmsize_t stripSize = TIFFStripSize(tiff);
        if (stripSize <= 0 || uint64_t(stripSize) < uint64_t(rps) * planeRowBytes) {
            *why = "bad strip size";
            return kVXErrFormatCorrupt;
        }
        if (stripSize > kMaxStripBytes) {
            // Planes one after the other in huge strips: a row would need
            // every plane's strip decoded up to it.
            if (separate) return kVXErrUnsupportedMode;
            const tmsize_t scanline = TIFFScanlineSize(tiff);
            if (scanline <= 0 || size_t(scanline) < rowBytes) {
                *why = "bad scanline size";
                return kVXErrFormatCorrupt;
            }
            if (VXResult err = begin()) return err;
            if (!allocate(row, size_t(scanline))) return VX_LOG_EVENT(kVXErrNoMemory);
            *workBytes = held + downsample.workBytes();
            for (uint32_t y = 0; y < h; ++y) {
                if (failed(TIFFReadScanline(tiff, row.get(), y, 0) < 0 ? -1 : 0, 0))
                    return kVXErrFormatCorrupt;
                add(row.get());
            }
        } else {
            if (VXResult err = begin()) return err;
            if (!allocate(buffer, size_t(stripSize) * size_t(planes)) ||
                (separate && !allocate(row, rowBytes)))
                return VX_LOG_EVENT(kVXErrNoMemory);
            *workBytes = held + downsample.workBytes();
            for (uint32_t y0 = 0; y0 < h; y0 += rps) {
                const uint32_t rows = std::min(rps, h - y0);
                for (int plane = 0; plane < planes; ++plane) {
                    const uint32_t strip = TIFFComputeStrip(tiff, y0, uint16_t(plane));
                    uint8_t* to = buffer.get() + size_t(plane) * size_t(stripSize);
                    if (failed(TIFFReadEncodedStrip(tiff, strip, to, stripSize),
                               tmsize_t(rows * planeRowBytes)))
                        return kVXErrFormatCorrupt;
                }
                for (uint32_t r = 0; r < rows; ++r) {
                    uint8_t* out = buffer.get() + size_t(r) * planeRowBytes;
                    if (separate) {
                        for (int plane = 0; plane < planes; ++plane) {
                            const uint8_t* src =
                                buffer.get() + size_t(plane) * size_t(stripSize) + size_t(r) * planeRowBytes;
                            for (uint32_t x = 0; x < w; ++x)
                                std::memcpy(row.get() + size_t(x) * pixelBytes + size_t(plane) * pb,
                                            src + size_t(x) * pb, pb);
                        }
                        out = row.get();
                    }
                    add(out);
                }
            }
        }
    }
    if (gErrorCount != errorsBefore) {
        *why = gLastError;
        return kVXErrFormatCorrupt;
    }
    *outImage = downsample.finish();
    return *outImage ? kVXNoErr : VX_LOG_EVENT(kVXErrInternal);
}

// Where a reduced image lies: a directory of the main chain, or a SubIFD.
struct Reduced {
    bool found = false;
    bool subIFD = false;
    tdir_t index = 0;
    uint64_t offset = 0;
    uint32_t longSide = 0;
};

// Whether the current directory is a reduced image of `main` that can stand
// in for it at minLongSide: flagged as one, read directly, the same colour
// space and planes, the same shape (within the rounding of its size), no
// smaller than asked and smaller than the photo.
bool standsIn(TIFF* tiff, const Layout& main, int32_t minLongSide, uint32_t* longSide) {
    uint32_t subfile = 0;
    if (!TIFFGetField(tiff, TIFFTAG_SUBFILETYPE, &subfile) || !(subfile & FILETYPE_REDUCEDIMAGE))
        return false;
    Layout l;
    const char* why = "";
    if (readLayout(tiff, &l, &why) != kVXNoErr || !l.direct) return false;
    if (l.colorSpace != main.colorSpace || l.spp != main.spp) return false;
    const uint64_t cross = uint64_t(l.width) * main.height, other = uint64_t(l.height) * main.width;
    if ((cross > other ? cross - other : other - cross) > std::max(main.width, main.height)) return false;
    *longSide = std::max(l.width, l.height);
    return *longSide >= uint32_t(minLongSide) && *longSide < std::max(main.width, main.height);
}

// The smallest reduced image that stands in for the first directory at
// minLongSide. Leaves the first directory current.
Reduced findReduced(TIFF* tiff, const Layout& main, int32_t minLongSide) {
    Reduced best;
    const auto consider = [&](bool subIFD, tdir_t index, uint64_t offset) {
        uint32_t longSide = 0;
        if (standsIn(tiff, main, minLongSide, &longSide) && (!best.found || longSide < best.longSide))
            best = Reduced{true, subIFD, index, offset, longSide};
    };
    uint16_t count = 0;
    uint64_t* offsets = nullptr;
    std::vector<uint64_t> subIFDs;
    if (TIFFGetField(tiff, TIFFTAG_SUBIFD, &count, &offsets) && offsets)
        subIFDs.assign(offsets, offsets + std::min<int>(count, kMaxReducedCandidates));
    int looked = 0;
    for (uint64_t offset : subIFDs)
        if (TIFFSetSubDirectory(tiff, offset) && ++looked) consider(true, 0, offset);
    if (TIFFSetDirectory(tiff, 0))
        for (tdir_t index = 1; looked < kMaxReducedCandidates && TIFFReadDirectory(tiff); ++index, ++looked)
            consider(false, index, 0);
    TIFFSetDirectory(tiff, 0);
    return best;
}

} // namespace

namespace {

// The thumbnail decode of an open file: see decodeTiffScaled.
VXResult decodeScaled(TIFF* tiff, int32_t minLongSide, VXImageRef* outImage, VXColorProfileRef* outProfile,
                      int32_t* fullWidth, int32_t* fullHeight, uint64_t* workBytes) {
    *outImage = nullptr;
    *outProfile = nullptr;
    uint64_t work = 0;
    if (workBytes) *workBytes = 0;
    if (!tiff) return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
    Layout main;
    const char* why = "";
    if (VXResult err = readLayout(tiff, &main, &why)) return logCodecError(err, "TIFF", why);
    if (fullWidth) *fullWidth = int32_t(main.width);
    if (fullHeight) *fullHeight = int32_t(main.height);
    if (!main.direct && !main.packed) return kVXErrUnsupportedMode;
    VXColorProfileOwner profile(
        profileOf(tiff, main.colorMap[0] ? int32_t(kVXColorSpaceRGB) : main.colorSpace));
    VXImageOwner image;
    VXResult err = kVXErrNotFound;
    const Reduced reduced = minLongSide > 0 ? findReduced(tiff, main, minLongSide) : Reduced{};
    if (reduced.found && (reduced.subIFD ? TIFFSetSubDirectory(tiff, reduced.offset)
                                         : TIFFSetDirectory(tiff, reduced.index))) {
        Layout l;
        if (readLayout(tiff, &l, &why) == kVXNoErr)
            err = streamDirectory(tiff, l, minLongSide, image.out(), &work, &why);
    }
    // Without a reduced image, or with one that does not read: the photo itself.
    if (err && reduced.found && !TIFFSetDirectory(tiff, 0))
        return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
    if (err) err = streamDirectory(tiff, main, minLongSide, image.out(), &work, &why);
    if (workBytes) *workBytes = work;
    if (err == kVXErrUnsupportedMode) return err;
    if (err) return logCodecError(err, "TIFF", why);
    *outImage = image.release();
    *outProfile = profile.release();
    return kVXNoErr;
}

// Reading an open file by pread, never mapped: a photo that shrinks while it
// is read (one still being copied into the folder) reads short and fails as
// truncated, where a mapping would fault on the pages that are gone.
struct FileStream {
    int fd;
    uint64_t size;
    uint64_t offset;
};

extern "C" tmsize_t tiffFileRead(thandle_t h, void* buf, tmsize_t size) {
    auto* f = static_cast<FileStream*>(h);
    size_t done = 0;
    while (size > 0 && done < size_t(size)) {
        const ssize_t got =
            pread(f->fd, static_cast<uint8_t*>(buf) + done, size_t(size) - done, off_t(f->offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += size_t(got);
    }
    f->offset += done;
    return tmsize_t(done);
}
extern "C" toff_t tiffFileSeek(thandle_t h, toff_t off, int whence) {
    auto* f = static_cast<FileStream*>(h);
    const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? f->offset : f->size;
    f->offset = whence != SEEK_SET && int64_t(off) < 0 ? base - uint64_t(-int64_t(off)) : base + off;
    return f->offset;
}
extern "C" toff_t tiffFileSize(thandle_t h) {
    return static_cast<FileStream*>(h)->size;
}
extern "C" int tiffFileMap(thandle_t, void**, toff_t*) {
    return 0;
}

// The orientation the whole decode's metadata gives: the first directory's
// Orientation tag (EXIF's), else its XMP packet's.
int32_t orientationOf(TIFF* tiff) {
    uint16_t orientation = 0;
    if (TIFFGetField(tiff, TIFFTAG_ORIENTATION, &orientation) && orientation >= 1 && orientation <= 8)
        return orientation;
    uint32_t size = 0;
    const char* packet = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_XMLPACKET, &size, &packet) || !packet || size == 0) return 0;
    VXMetaDataOwner md;
    if (VXMetaDataCreate(md.out()) != kVXNoErr) return 0;
    VXMetaDataSetRawXMP(md, std::string(packet, size));
    deriveNamedValues(md);
    const int32_t o = VXMetaDataGetOrientation(md);
    return o >= 1 && o <= 8 ? o : 0;
}

} // namespace

VXResult decodeTiffScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                          VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                          uint64_t* workBytes) {
    MemoryStream stream{data, size, 0};
    TiffCloser closer{openMemory(&stream)};
    return decodeScaled(closer.tiff, minLongSide, outImage, outProfile, fullWidth, fullHeight, workBytes);
}

VXResult decodeTiffScaledFromFile(int fd, uint64_t size, int32_t minLongSide, VXImageRef* outImage,
                                  VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                                  uint64_t* workBytes, int32_t* orientation) {
    *outImage = nullptr;
    *outProfile = nullptr;
    *orientation = 0;
    FileStream stream{fd, size, 0};
    gLastError[0] = 0;
    TIFFOpenOptions* o = openOptions();
    TiffCloser closer{TIFFClientOpenExt("file", "rm", &stream, tiffFileRead, tiffMemWrite, tiffFileSeek,
                                        tiffMemClose, tiffFileSize, tiffFileMap, tiffMemUnmap, o)};
    TIFFOpenOptionsFree(o);
    // A DNG is developed by the raw reader.
    uint8_t* dngVersion = nullptr;
    if (closer.tiff && TIFFGetField(closer.tiff, TIFFTAG_DNGVERSION, &dngVersion))
        return kVXErrUnsupportedMode;
    const VXResult err =
        decodeScaled(closer.tiff, minLongSide, outImage, outProfile, fullWidth, fullHeight, workBytes);
    if (err == kVXNoErr) *orientation = orientationOf(closer.tiff);
    return err;
}

void setBigTiffFrom(uint64_t bytes) {
    gBigTiffFrom.store(bytes);
}

std::unique_ptr<Codec> makeTiffCodec() {
    return std::make_unique<TiffCodec>();
}

} // namespace vxformats
