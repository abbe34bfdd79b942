// TIFF through libtiff: 8 and 16 bits, grey, RGB, CMYK and Lab with or
// without transparency, strips or tiles, contiguous or separate planes, ICC
// profiles and resolutions; other layouts (palettes, 1-bit, YCbCr JPEG) are
// read through libtiff's RGBA reader at 8 bits. Written with LZW, ZIP or no
// compression (with the horizontal predictor), BigTIFF above 4 GiB; EXIF, IPTC
// and XMP through the metadata module.

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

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
        gLastError[0] = 0;
        TIFFOpenOptions* o = openOptions();
        TiffCloser closer{TIFFClientOpenExt("memory", "rm", &stream, tiffMemRead, tiffMemWrite, tiffMemSeek,
                                            tiffMemClose, tiffMemSize, tiffMemMap, tiffMemUnmap, o)};
        TIFFOpenOptionsFree(o);
        TIFF* tiff = closer.tiff;
        if (!tiff) return logCodecError(kVXErrFormatCorrupt, "TIFF", gLastError);
        uint32_t width = 0, height = 0;
        uint16_t bps = 1, spp = 1, photometric = PHOTOMETRIC_MINISBLACK, planar = PLANARCONFIG_CONTIG,
                 sampleFormat = SAMPLEFORMAT_UINT, compression = COMPRESSION_NONE, inkset = INKSET_CMYK;
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &sampleFormat);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkset);
        if (!TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric))
            photometric = spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
        if (width == 0 || height == 0) return logCodecError(kVXErrFormatCorrupt, "TIFF", "no image size");
        if (VXResult err = VXImageCheckDimensions(width, height, bps == 16 ? 16 : 8,
                                                  std::max<int>(1, std::min<int>(spp, 5))))
            return logCodecError(err, "TIFF", "dimensions beyond the limits");
        uint16_t extraCount = 0;
        uint16_t* extraTypes = nullptr;
        TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extraCount, &extraTypes);

        int32_t colorSpace = kVXColorSpaceNone, colour = 0;
        bool invert = false, labSigned = false;
        switch (photometric) {
        case PHOTOMETRIC_MINISBLACK:
            colorSpace = kVXColorSpaceGray, colour = 1;
            break;
        case PHOTOMETRIC_MINISWHITE:
            colorSpace = kVXColorSpaceGray, colour = 1, invert = true;
            break;
        case PHOTOMETRIC_RGB:
            colorSpace = kVXColorSpaceRGB, colour = 3;
            break;
        case PHOTOMETRIC_SEPARATED:
            if (inkset == INKSET_CMYK && spp >= 4) colorSpace = kVXColorSpaceCMYK, colour = 4;
            break;
        case PHOTOMETRIC_ICCLAB:
            colorSpace = kVXColorSpaceLab, colour = 3;
            break;
        case PHOTOMETRIC_CIELAB:
            colorSpace = kVXColorSpaceLab, colour = 3, labSigned = true;
            break;
        default:
            break;
        }
        const bool direct = colorSpace != kVXColorSpaceNone && (bps == 8 || bps == 16) &&
                            sampleFormat == SAMPLEFORMAT_UINT && spp >= colour && spp <= colour + 1 &&
                            !(compression == COMPRESSION_OJPEG);
        if ((bps == 32 || bps == 64) && sampleFormat == SAMPLEFORMAT_IEEEFP)
            return logCodecError(kVXErrUnsupportedDepth, "TIFF", "floating-point samples");
        if (!direct && bps > 16)
            return logCodecError(kVXErrUnsupportedDepth, "TIFF", "more than 16 bits a sample");

        VXImageOwner image;
        if (!direct) {
            if (VXResult err = readGeneric(tiff, width, height, image.out())) return err;
        } else {
            const int32_t alpha = spp > colour ? 1 : 0;
            const bool associated =
                alpha && extraCount > 0 && extraTypes && extraTypes[0] == EXTRASAMPLE_ASSOCALPHA;
            const int32_t depth = bps;
            if (VXResult err =
                    VXImageCreateWithParams2(VXRect{0, 0, int32_t(width), int32_t(height)}, depth, spp,
                                             colorSpace, alpha, kVXImageInterleaved, image.out()))
                return err;
            if (VXResult err =
                    readPixels(tiff, image, width, height, spp, depth, planar == PLANARCONFIG_SEPARATE))
                return err;
            auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
            const size_t samples = size_t(width) * height * spp;
            if (invert) {
                for (size_t i = 0; i < samples; i += size_t(spp)) {
                    if (depth == 16)
                        reinterpret_cast<uint16_t*>(base)[i] =
                            uint16_t(65535 - reinterpret_cast<uint16_t*>(base)[i]);
                    else
                        base[i] = uint8_t(255 - base[i]);
                }
            }
            if (labSigned) {
                // CIELAB stores a and b as signed numbers; ours are offset by half the range.
                for (size_t i = 0; i < samples; i += size_t(spp))
                    for (int c = 1; c < 3; ++c) {
                        if (depth == 16)
                            reinterpret_cast<uint16_t*>(base)[i + c] ^= 0x8000;
                        else
                            base[i + c] ^= 0x80;
                    }
            }
            if (associated) {
                for (size_t i = 0; i < samples; i += size_t(spp)) {
                    if (depth == 16)
                        unpremultiply(reinterpret_cast<uint16_t*>(base) + i, colour, 65535.0);
                    else
                        unpremultiply(base + i, colour, 255.0);
                }
            }
            VXImageUnlockBuffer(image);
        }

        VXColorProfileOwner profile;
        uint32_t iccSize = 0;
        void* icc = nullptr;
        if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &iccSize, &icc))
            profile.reset(profileFromICC(icc, iccSize));
        if (profile && VXColorProfileGetColorSpaceType(profile) != VXImageGetColorSpaceType(image))
            profile.reset();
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
        return docFromImage(image, profile, md, bps, outDoc);
    }

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner image;
        {
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            const bool save8 = VXDocGetOptions(doc) == kVXDocOptionSave8Bit;
            if (VXResult err = conformImage(flat, true, !save8, 1, image.out())) return err;
        }
        VXResult err = writeImage(path, doc, image, options);
        const VXRect b = VXImageGetBounds(image);
        const bool big = VXImageGetByteSize(image) >= (uint64_t(4) << 30) - (uint64_t(64) << 20);
        image.reset();
        if (err || options.skipMetaData) return err;
        if (big) {
            VXLogWithParams(kVXLogInfo, "VXImageFormat", 0, "BigTIFF written without EXIF, IPTC and XMP");
            return kVXNoErr;
        }
        VXMetaDataOwner md(metaDataForWriting(doc));
        return writeMetaData(path, md, b.width, b.height);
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

    static VXResult writeImage(const std::string& path, VXDocRef doc, VXImageRef image,
                               const VXImageFormatOptions& options) {
        const VXRect b = VXImageGetBounds(image);
        const int32_t cs = VXImageGetColorSpaceType(image), planes = VXImageGetNumPlanes(image);
        const int32_t alpha = VXImageGetTransparency(image), depth = VXImageGetDepth(image);
        uint16_t photometric;
        switch (cs) {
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
        const bool big = VXImageGetByteSize(image) >= (uint64_t(4) << 30) - (uint64_t(64) << 20);
        gLastError[0] = 0;
        TIFFOpenOptions* o = openOptions();
        TiffCloser closer{TIFFOpenExt(path.c_str(), big ? "w8" : "w", o)};
        TIFFOpenOptionsFree(o);
        TIFF* tiff = closer.tiff;
        if (!tiff) return logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(b.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(b.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(depth));
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(planes));
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, photometric);
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        if (cs == kVXColorSpaceCMYK) TIFFSetField(tiff, TIFFTAG_INKSET, INKSET_CMYK);
        if (alpha) {
            uint16_t extra = EXTRASAMPLE_UNASSALPHA;
            TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
        } else if (planes > (cs == kVXColorSpaceGray ? 1 : cs == kVXColorSpaceCMYK ? 4 : 3)) {
            return logCodecError(kVXErrUnsupportedMode, "TIFF",
                                 "planes that are neither colour nor transparency");
        }
        uint16_t compression = options.compressType == kVXCompressNone  ? COMPRESSION_NONE
                               : options.compressType == kVXCompressZIP ? COMPRESSION_ADOBE_DEFLATE
                                                                        : COMPRESSION_LZW;
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, compression);
        if (compression != COMPRESSION_NONE) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
        // Deflate's default level spends several times longer than level 3
        // on photographs for a few per cent of size.
        if (compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(tiff, TIFFTAG_ZIPQUALITY, 3);
        // Strips of about 256 KiB: small enough for readers that load one
        // strip at a time, large enough to keep the strip table short.
        const size_t rowBytes = VXImageGetRowBytes(image);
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
        const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        std::vector<uint8_t> row(rowBytes);
        VXResult err = kVXNoErr;
        for (int32_t y = 0; y < b.height; ++y) {
            // libtiff's predictor works on the buffer it is given: hand it a copy.
            std::memcpy(row.data(), base + size_t(y) * rowBytes, rowBytes);
            if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) {
                err = logCodecError(kVXErrFileWrite, "TIFF", gLastError);
                break;
            }
        }
        VXImageUnlockBuffer(image);
        if (!err && !TIFFWriteDirectory(tiff)) err = logCodecError(kVXErrFileWrite, "TIFF", gLastError);
        TIFFClose(tiff);
        closer.tiff = nullptr;
        if (!err && gLastError[0] && std::strstr(gLastError, "No space")) err = VX_LOG_EVENT(kVXErrFileWrite);
        return err;
    }
};

} // namespace

std::unique_ptr<Codec> makeTiffCodec() {
    return std::make_unique<TiffCodec>();
}

} // namespace vxformats
