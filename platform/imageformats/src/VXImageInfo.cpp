// Header information: the size and sample layout of a picture from the
// first bytes of its file, so a caller can tell what opening it will cost
// before anything is decoded.

#include <tiffio.h>

#include <libraw/libraw.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "VXFileUtil.h"
#include "VXFormatCodec.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<FILE, FileCloser>;

uint32_t be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}
uint16_t be16(const uint8_t* p) {
    return uint16_t(p[0] << 8 | p[1]);
}

int32_t bytesFor(int32_t bits) {
    return bits > 8 ? 2 : 1;
}

VXResult corrupt(const char* what, const char* path) {
    VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "%s header unreadable: %s",
                     what, path);
    return kVXErrFormatCorrupt;
}

VXResult pngInfo(const uint8_t* head, size_t size, const char* path, VXImageFormatImageInfo* info) {
    // Signature (8), IHDR length and name (8), then width, height, depth, colour type.
    if (size < 26 || std::memcmp(head + 12, "IHDR", 4) != 0) return corrupt("PNG", path);
    info->width = int32_t(be32(head + 16) & 0x7fffffffu);
    info->height = int32_t(be32(head + 20) & 0x7fffffffu);
    const int32_t depth = head[24];
    switch (head[25]) {
    case 0:
        info->channels = 1;
        break;
    case 2:
        info->channels = 3;
        break;
    case 3:
        info->channels = 3;
        break; // a palette reads as RGB
    case 4:
        info->channels = 2;
        break;
    case 6:
        info->channels = 4;
        break;
    default:
        return corrupt("PNG", path);
    }
    info->bytesPerSample = head[25] == 3 ? 1 : bytesFor(depth);
    info->colorSpace = info->channels <= 2 ? kVXColorSpaceGray : kVXColorSpaceRGB;
    return kVXNoErr;
}

VXResult psdInfo(const uint8_t* head, size_t size, const char* path, VXImageFormatImageInfo* info) {
    // "8BPS", version, 6 reserved, channels, height, width, depth, mode.
    if (size < 26) return corrupt("PSD", path);
    info->channels = be16(head + 12);
    info->height = int32_t(be32(head + 14) & 0x7fffffffu);
    info->width = int32_t(be32(head + 18) & 0x7fffffffu);
    const int32_t depth = be16(head + 22);
    // 32-bit documents are read as 16.
    info->bytesPerSample = bytesFor(depth);
    if (info->channels < 1) return corrupt("PSD", path);
    // Layers are read with a transparency plane even where the file's
    // composite has none.
    const uint16_t mode = be16(head + 24);
    const int32_t colour = mode == 4 ? 4 : (mode == 1 || mode == 8 || mode == 2) ? 1 : 3;
    info->colorSpace = mode == 3   ? kVXColorSpaceRGB
                       : mode == 4 ? kVXColorSpaceCMYK
                       : mode == 9 ? kVXColorSpaceLab
                                   : kVXColorSpaceGray;
    if (info->channels < colour + 1) info->channels = colour + 1;
    return kVXNoErr;
}

VXResult jpegInfo(FILE* f, const char* path, VXImageFormatImageInfo* info) {
    // Markers up to the first frame header; the segments before it (EXIF,
    // ICC, XMP) are skipped by their lengths.
    if (std::fseek(f, 2, SEEK_SET) != 0) return corrupt("JPEG", path);
    for (int guard = 0; guard < 4096; ++guard) {
        int c = std::fgetc(f);
        if (c != 0xFF) return corrupt("JPEG", path);
        int marker;
        do {
            marker = std::fgetc(f);
        } while (marker == 0xFF);
        if (marker == EOF) return corrupt("JPEG", path);
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) continue;
        uint8_t len[2];
        if (std::fread(len, 1, 2, f) != 2) return corrupt("JPEG", path);
        const uint16_t length = be16(len);
        if (length < 2) return corrupt("JPEG", path);
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            uint8_t sof[6];
            if (length < 8 || std::fread(sof, 1, 6, f) != 6) return corrupt("JPEG", path);
            info->bytesPerSample = bytesFor(sof[0]);
            info->height = be16(sof + 1);
            info->width = be16(sof + 3);
            info->channels = sof[5];
            if (info->channels < 1) return corrupt("JPEG", path);
            info->colorSpace = info->channels == 1   ? kVXColorSpaceGray
                               : info->channels == 4 ? kVXColorSpaceCMYK
                                                     : kVXColorSpaceRGB;
            return kVXNoErr;
        }
        if (marker == 0xD9 || marker == 0xDA) return corrupt("JPEG", path); // no frame before the scan
        if (std::fseek(f, length - 2, SEEK_CUR) != 0) return corrupt("JPEG", path);
    }
    return corrupt("JPEG", path);
}

void quietTiff(const char*, const char*, va_list) {}

VXResult tiffInfo(const char* path, VXImageFormatImageInfo* info) {
    // Reading the first directory touches no strip or tile.
    TIFFErrorHandler oldError = TIFFSetErrorHandler(quietTiff);
    TIFFErrorHandler oldWarning = TIFFSetWarningHandler(quietTiff);
    TIFF* tiff = TIFFOpen(path, "rm");
    TIFFSetErrorHandler(oldError);
    TIFFSetWarningHandler(oldWarning);
    if (!tiff) return corrupt("TIFF", path);
    uint32_t width = 0, height = 0;
    uint16_t samples = 1, bits = 1, photometric = 0, format = SAMPLEFORMAT_UINT, compression = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
        photometric = samples >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    TIFFClose(tiff);
    if (!width || !height || !samples) return corrupt("TIFF", path);
    info->width = int32_t(width & 0x7fffffffu);
    info->height = int32_t(height & 0x7fffffffu);
    // As the reader takes it: samples of 8 or 16 bits in grey, RGB, CMYK or
    // Lab are read as they are; everything else (palettes, 1-bit, YCbCr,
    // old-style JPEG) through libtiff's RGBA reader, 8-bit RGB with
    // transparency whatever the file stores.
    int32_t space = 0, colour = 0;
    switch (photometric) {
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        space = kVXColorSpaceGray, colour = 1;
        break;
    case PHOTOMETRIC_RGB:
        space = kVXColorSpaceRGB, colour = 3;
        break;
    case PHOTOMETRIC_SEPARATED:
        space = samples >= 4 ? kVXColorSpaceCMYK : 0, colour = 4;
        break;
    case PHOTOMETRIC_ICCLAB:
    case PHOTOMETRIC_CIELAB:
        space = kVXColorSpaceLab, colour = 3;
        break;
    default:
        break;
    }
    const bool direct = space != 0 && (bits == 8 || bits == 16) && format == SAMPLEFORMAT_UINT &&
                        samples >= colour && samples <= colour + 1 && compression != COMPRESSION_OJPEG;
    info->channels = direct ? samples : 4;
    info->bytesPerSample = direct ? bytesFor(bits) : 1;
    info->colorSpace = direct ? space : kVXColorSpaceRGB;
    return kVXNoErr;
}

VXResult rawInfo(const char* path, VXImageFormatImageInfo* info) {
    // Opening parses the metadata only; nothing is unpacked.
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_file(path) != LIBRAW_SUCCESS) return corrupt("Camera raw", path);
    info->width = raw->imgdata.sizes.width;
    info->height = raw->imgdata.sizes.height;
    // Developed to 16-bit RGB.
    info->channels = 3;
    info->bytesPerSample = 2;
    info->colorSpace = kVXColorSpaceRGB;
    return info->width > 0 && info->height > 0 ? kVXNoErr : corrupt("Camera raw", path);
}

} // namespace

uint64_t VXImageFormatImageInfoBytes(const VXImageFormatImageInfo& info) {
    if (info.width <= 0 || info.height <= 0 || info.channels <= 0 || info.bytesPerSample <= 0) return 0;
    return uint64_t(info.width) * uint64_t(info.height) * uint64_t(info.channels) *
           uint64_t(info.bytesPerSample);
}

VXResult VXImageFormatGetImageInfo(const char* path, VXImageFormatImageInfo* outInfo) {
    if (!path || !*path || !outInfo) return VX_LOG_EVENT(kVXErrNullObject);
    *outInfo = VXImageFormatImageInfo();
    File f(std::fopen(path, "rb"));
    if (!f) {
        const int e = errno;
        if (e == ENOENT || e == ENOTDIR) return kVXErrFileNotFound;
        VXLogFileFailure(path, kVXLogError, "VXImageFormat", kVXErrFileOpen, "Could not open %s: %s", path,
                         std::strerror(e));
        return kVXErrFileOpen;
    }
    vxformats::FileReadScope reading(path);
    uint8_t head[64] = {};
    const size_t size = std::fread(head, 1, sizeof head, f.get());
    VXImageFormatImageInfo info;
    info.type = VXImageFormatGetTypeFromData(head, size);
    const int32_t byName = VXImageFormatGetTypeFromPath(path);
    // A DNG opens as a TIFF in its first bytes (its version tag may lie
    // further on): a raw's or a DNG's name says what it is.
    if ((info.type == kVXImageFormatTIFF || info.type == kVXImageFormatNone) &&
        (byName == kVXImageFormatCameraRaw || byName == kVXImageFormatDNG))
        info.type = byName;
    VXResult err = kVXNoErr;
    switch (info.type) {
    case kVXImageFormatPNG:
        err = pngInfo(head, size, path, &info);
        break;
    case kVXImageFormatPSD:
    case kVXImageFormatPSB:
        err = psdInfo(head, size, path, &info);
        break;
    case kVXImageFormatJPEG:
        err = jpegInfo(f.get(), path, &info);
        break;
    case kVXImageFormatTIFF:
        err = tiffInfo(path, &info);
        break;
    case kVXImageFormatDNG:
    case kVXImageFormatCameraRaw:
        err = rawInfo(path, &info);
        break;
    case kVXImageFormatVXPhoto: {
        // The size is in the archive's manifest, at its end.
        vxformats::MappedFile file;
        err = file.open(path);
        const vxformats::FormatEntry* entry = vxformats::entryForType(info.type);
        if (!err)
            err = entry ? entry->factory()->readOwnInfo(file.data(), file.size(), &info) : kVXErrNotSupported;
        break;
    }
    case kVXImageFormatNone:
        return kVXErrFormatUnknown;
    default: {
        // Each format without a header reader is logged once a session.
        static std::atomic<uint32_t> logged{0};
        const uint32_t bit = 1u << (uint32_t(info.type) & 31u);
        if (!(logged.fetch_or(bit) & bit))
            VXLogWithParams(
                kVXLogInfo, "VXImageFormat", kVXErrNotSupported,
                "No header reader for file type %d; its decoded size is not known before it opens.",
                int(info.type));
        outInfo->type = info.type;
        return kVXErrNotSupported;
    }
    }
    if (err) return err;
    *outInfo = info;
    return kVXNoErr;
}
