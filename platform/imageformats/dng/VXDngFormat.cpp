// DNG: read through LibRaw (as the other raw files); written as a linear DNG
// through libtiff: 16-bit RGB in linear ProPhoto primaries (LinearRaw, no
// mosaic), with the colour matrix that maps XYZ (D50) to those primaries, a
// neutral white balance, and EXIF and XMP through the metadata module.

#include <tiffio.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {

// Parses just enough TIFF to find the DNGVersion tag in the first directory, without libtiff.
// Bytes 0 and 1 give the byte order, bytes 2 and 3 must hold 42, and bytes 4 to 7 give the
// directory offset. The two lambdas return 0 for a read past the end, so a truncated file or a
// wild offset ends in false instead of reading outside the buffer.
bool isDng(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    const bool le = data[0] == 'I' && data[1] == 'I';
    if (!le && !(data[0] == 'M' && data[1] == 'M')) return false;
    auto u16 = [&](size_t at) -> uint32_t {
        return at + 2 > size ? 0
               : le          ? uint32_t(data[at] | (data[at + 1] << 8))
                             : uint32_t((data[at] << 8) | data[at + 1]);
    };
    auto u32 = [&](size_t at) -> uint32_t {
        return at + 4 > size ? 0 : le ? (u16(at) | (u16(at + 2) << 16)) : ((u16(at) << 16) | u16(at + 2));
    };
    if (u16(2) != 42) return false;
    const size_t ifd = u32(4);
    const uint32_t count = u16(ifd);
    // A directory is a 2-byte count followed by 12-byte entries that begin with their tag, so
    // entry 3 starts at ifd + 2 + 36. The cap of 1000 bounds the work when a damaged file gives a
    // huge count.
    for (uint32_t i = 0; i < count && i < 1000; ++i)
        if (u16(ifd + 2 + size_t(i) * 12) == 50706) return true; // DNGVersion
    return false;
}

namespace {

// XYZ (D50) to linear ProPhoto RGB: the inverse of ProPhoto's primaries matrix.
const double kXYZToProPhoto[9] = {1.3459433, -0.2556075, -0.0511118, -0.5445989, 1.5081673,
                                  0.0205351, 0.0,        0.0,        1.2118128};

// Cursor over the caller's bytes, passed to libtiff as its file handle. It owns nothing, so the
// data must outlive the TIFF opened on it.
struct LinearStream {
    const uint8_t* data;
    size_t size;
    size_t offset;
};
extern "C" tmsize_t linRead(thandle_t h, void* buf, tmsize_t size) {
    auto* m = static_cast<LinearStream*>(h);
    if (size <= 0) return 0;
    // Clamping the offset first keeps the subtraction from wrapping after a seek past the end.
    // With 100 bytes, offset 90 and a request for 20, n is 10; with offset 120 it is 0.
    const size_t n = std::min(size_t(size), m->size - std::min(m->offset, m->size));
    std::memcpy(buf, m->data + m->offset, n);
    m->offset += n;
    return tmsize_t(n);
}
extern "C" tmsize_t linWrite(thandle_t, void*, tmsize_t) {
    return 0;
}
// Seeking past the end is allowed and moves only the cursor; linRead then delivers nothing.
extern "C" toff_t linSeek(thandle_t h, toff_t off, int whence) {
    auto* m = static_cast<LinearStream*>(h);
    const uint64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->offset : m->size;
    m->offset = size_t(base + off);
    return m->offset;
}
// The bytes belong to the caller of read, so closing has nothing to release.
extern "C" int linClose(thandle_t) {
    return 0;
}
extern "C" toff_t linSize(thandle_t h) {
    return static_cast<LinearStream*>(h)->size;
}
extern "C" int linMap(thandle_t h, void** base, toff_t* size) {
    auto* m = static_cast<LinearStream*>(h);
    *base = const_cast<uint8_t*>(m->data);
    *size = m->size;
    return 1;
}
extern "C" void linUnmap(thandle_t, void*, toff_t) {}
// Files that are not our linear DNGs go on to LibRaw: libtiff's complaints
// about them are not errors of ours.
extern "C" int linHandler(TIFF*, void*, const char*, const char*, va_list) {
    // Returning 1 tells libtiff the message has been handled, which keeps its global handlers from
    // reporting it too.
    return 1;
}

// Closes the TIFF on every return path, and copes with the null that a failed open gives. For a
// written file the close happens when writeLinear returns, which write relies on before it adds
// metadata.
struct TiffCloser {
    TIFF* tiff;
    ~TiffCloser() {
        if (tiff) TIFFClose(tiff);
    }
};

class DngCodec final : public Codec {
public:
    const char* formatName() const override { return "DNG"; }

    bool validFile(const uint8_t* data, size_t size) const override { return isDng(data, size); }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        // Linear DNGs in our own primaries come back exactly; every other DNG
        // (mosaic sensors, other primaries) goes through LibRaw's pipeline.
        VXResult err = readOwnLinear(data, size, outDoc);
        // Only kVXErrNotSupported means "not one of ours". Success and all other errors end here,
        // so a linear DNG with a missing row is reported as corrupt and not tried again through
        // LibRaw.
        if (err != kVXErrNotSupported) return err;
        return decodeRaw(data, size, options, outDoc);
    }

    // Flattens the document, converts a 16-bit RGB copy to linear ProPhoto, lets writeLinear
    // produce the file, and then adds metadata to it by path.
    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner linear;
        {
            // The scopes release the flattened and conformed images as soon as they have been
            // used, so only the copy in linear remains during conversion and writing.
            VXImageOwner image;
            {
                VXImageOwner flat;
                if (VXResult err = flatImage(doc, flat.out())) return err;
                if (VXResult err = conformImage(flat, false, true, 0, image.out())) return err;
            }
            // Exactly three planes are required because writeLinear declares three samples per
            // pixel and copies whole rows.
            if (VXImageGetColorSpaceType(image) != kVXColorSpaceRGB || VXImageGetNumPlanes(image) != 3)
                return logCodecError(kVXErrUnsupportedMode, "DNG", "only RGB is written");
            // Linear light in ProPhoto primaries, from the document's profile (sRGB when it has none).
            if (VXResult err = VXImageCreateCopy(image, linear.out())) return err;
        }
        // Retained because the owner releases its reference at the end. A profile that is invalid
        // or not RGB, such as a gray one, is replaced by sRGB just like a missing one.
        VXColorProfileOwner from(VXColorProfileRetain(VXDocGetColorProfile(doc)));
        // A profile that cannot be made fails the save: converting with a
        // missing one would write pixels in the wrong colours.
        if (!VXColorProfileIsValid(from) || VXColorProfileGetColorSpaceType(from) != kVXColorSpaceRGB)
            if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileSRGB, from.out()))
                return logCodecError(err, "DNG", "the sRGB profile cannot be made");
        VXColorProfileOwner to;
        if (VXResult err = VXColorProfileCreateStandard(kVXColorProfileProPhotoLinear, to.out()))
            return logCodecError(err, "DNG", "the linear ProPhoto profile cannot be made");
        if (!VXColorProfileIsValid(from) || !VXColorProfileIsValid(to))
            return logCodecError(kVXErrColorProfile, "DNG", "no valid profile to convert with");
        // Source and destination are the same image, so the conversion overwrites the copy in
        // place.
        VXResult err =
            VXColorProfileConvertProfile2(from, to, linear, linear, VXImageGetBounds(linear), 0, 0);
        if (!err) err = writeLinear(path, doc, linear);
        // The bounds are taken before the pixels are released, since writeMetaData still needs the
        // width and height.
        const VXRect b = VXImageGetBounds(linear);
        linear.reset();
        if (err) return err;
        VXMetaDataOwner md(metaDataForWriting(doc));
        return writeMetaData(path, md, b.width, b.height);
    }

private:
    // Opens the bytes with libtiff and accepts them only if layout and colour matrix match what
    // writeLinear produces. Until the matrix has matched, each mismatch returns kVXErrNotSupported
    // so that read can turn to LibRaw.
    static VXResult readOwnLinear(const uint8_t* data, size_t size, VXDocRef* outDoc) {
        LinearStream stream{data, size, 0};
        TIFFOpenOptions* o = TIFFOpenOptionsAlloc();
        TIFFOpenOptionsSetErrorHandlerExtR(o, linHandler, nullptr);
        TIFFOpenOptionsSetWarningHandlerExtR(o, linHandler, nullptr);
        // Limits any single libtiff allocation to 2 GiB (1 << 31 bytes), whatever sizes the tags
        // claim.
        TIFFOpenOptionsSetMaxSingleMemAlloc(o, tmsize_t(1) << 31);
        // The "m" in the mode turns memory mapping off, so libtiff fetches data through linRead
        // and linSeek.
        TiffCloser closer{TIFFClientOpenExt("memory", "rm", &stream, linRead, linWrite, linSeek, linClose,
                                            linSize, linMap, linUnmap, o)};
        TIFFOpenOptionsFree(o);
        TIFF* tiff = closer.tiff;
        if (!tiff) return kVXErrNotSupported;
        uint16_t photometric = 0, bps = 0, spp = 0, planar = PLANARCONFIG_CONTIG, compression = 0;
        uint32_t width = 0, height = 0;
        uint16_t count = 0;
        // libtiff owns the array this will point to; it is valid only while closer keeps the file
        // open and must not be freed.
        float* matrix = nullptr;
        // Photometric has no default in libtiff, so a file without the tag leaves 0 here and fails
        // the test below.
        TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bps);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &spp);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
        TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
        TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
        if (photometric != 34892 || bps != 16 || spp != 3 || planar != PLANARCONFIG_CONTIG ||
            compression != COMPRESSION_NONE || !TIFFGetField(tiff, TIFFTAG_COLORMATRIX1, &count, &matrix) ||
            count != 9)
            return kVXErrNotSupported;
        // The file stores the matrix as rationals, so the values may come back slightly rounded.
        // For the first entry, 1.3459433, a stored 1.3460 passes (off by 0.00006) and 1.3461 does
        // not (off by 0.00016).
        for (int i = 0; i < 9; ++i)
            if (std::fabs(matrix[i] - float(kXYZToProPhoto[i])) > 1e-4f) return kVXErrNotSupported;
        if (VXResult err = VXImageCheckDimensions(width, height, 16, 3))
            return logCodecError(err, "DNG", "dimensions beyond the limits");
        VXImageOwner image;
        if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, int32_t(width), int32_t(height)}, 16, 3,
                                                    kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out()))
            return err;
        auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        // From the lock to the unlock, errors are kept in err instead of returned, so the buffer
        // is unlocked on every path.
        VXResult err = kVXNoErr;
        // Scanlines are decoded straight into the image, so both row sizes must agree. A 100-pixel
        // row is 100 * 3 * 2 = 600 bytes; on a mismatch no row is read.
        if (size_t(TIFFScanlineSize(tiff)) != rowBytes)
            err = logCodecError(kVXErrFormatCorrupt, "DNG", "bad row size");
        for (uint32_t y = 0; y < height && !err; ++y)
            if (TIFFReadScanline(tiff, base + size_t(y) * rowBytes, y, 0) < 0)
                err = logCodecError(kVXErrFormatCorrupt, "DNG", "a row is missing");
        VXImageUnlockBuffer(image);
        VXColorProfileOwner linear, working;
        // The stored samples are linear, but the document gets pixels converted to the working
        // profile. The profile handed to docFromImage must stay the one converted to here.
        if (!err) err = VXColorProfileCreateStandard(kVXColorProfileProPhotoLinear, linear.out());
        if (!err) err = VXColorProfileCreateStandard(kVXColorProfileProPhoto22, working.out());
        if (!err)
            err = VXColorProfileConvertProfile2(linear, working, image, image, VXImageGetBounds(image), 0, 0);
        if (err) return err;
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        // Metadata is parsed from the original bytes, independently of the open TIFF.
        readMetaData(data, size, md);
        return docFromImage(image, working, md, 16, outDoc);
    }

    // Writes tags first, then the rows, then the directory. The tags must be set before the first
    // scanline, because libtiff lays out the strips from them. readOwnLinear tests several of
    // these values, so a change here has to be matched there.
    static VXResult writeLinear(const std::string& path, VXDocRef doc, VXImageRef image) {
        const VXRect b = VXImageGetBounds(image);
        TiffCloser closer{TIFFOpen(path.c_str(), "w")};
        TIFF* tiff = closer.tiff;
        if (!tiff) return VX_LOG_EVENT(kVXErrFileWrite);
        static const uint8_t version[4] = {1, 4, 0, 0}, backward[4] = {1, 1, 0, 0};
        TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, 0);
        TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(b.width));
        TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(b.height));
        TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
        TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
        TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
        TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, 34892); // LinearRaw
        TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
        TIFFSetField(tiff, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
        // Aims at strips of about 256 KiB. At 4000 pixels a row is 24000 bytes, giving 262144 /
        // 24000 = 10 rows; a row longer than 256 KiB gives 0, which the outer max raises to 1. The
        // inner max prevents a division by zero.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP,
                     uint32_t(std::max(1, (256 << 10) / std::max(1, b.width * 6))));
        TIFFSetField(tiff, TIFFTAG_MAKE, "Scalora");
        TIFFSetField(tiff, TIFFTAG_MODEL, "Linear DNG");
        TIFFSetField(tiff, TIFFTAG_SOFTWARE, "Scalora");
        TIFFSetField(tiff, TIFFTAG_DNGVERSION, version);
        TIFFSetField(tiff, TIFFTAG_DNGBACKWARDVERSION, backward);
        TIFFSetField(tiff, TIFFTAG_UNIQUECAMERAMODEL, "Scalora Linear DNG");
        float matrix[9];
        // Uses the same table that readOwnLinear compares with. Changing it would make files
        // written earlier fail that comparison and go through LibRaw.
        for (int i = 0; i < 9; ++i)
            matrix[i] = float(kXYZToProPhoto[i]);
        TIFFSetField(tiff, TIFFTAG_COLORMATRIX1, 9, matrix);
        TIFFSetField(tiff, TIFFTAG_CALIBRATIONILLUMINANT1, 23); // D50
        // Equal values fit the matrix: it maps D50 white (0.9642, 1, 0.8249) to about 1 in each
        // channel, so white needs no further balancing.
        const float neutral[3] = {1.0f, 1.0f, 1.0f};
        TIFFSetField(tiff, TIFFTAG_ASSHOTNEUTRAL, 3, neutral);
        const uint32_t white[3] = {65535, 65535, 65535};
        TIFFSetField(tiff, TIFFTAG_WHITELEVEL, 3, white);
        TIFFSetField(tiff, TIFFTAG_BASELINEEXPOSURE, 0.0);
        const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        // TIFFWriteScanline takes a non-const buffer and may alter it, so each row is passed as a
        // scratch copy and the image stays untouched.
        std::vector<uint8_t> row(rowBytes);
        VXResult err = kVXNoErr;
        for (int32_t y = 0; y < b.height; ++y) {
            std::memcpy(row.data(), base + size_t(y) * rowBytes, rowBytes);
            if (TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) < 0) {
                err = logCodecError(kVXErrFileWrite, "DNG", "a row could not be written");
                // Leaves the loop instead of returning, so that the buffer is still unlocked.
                break;
            }
        }
        VXImageUnlockBuffer(image);
        // Written explicitly because TIFFClose returns no status, so a failure there would go
        // unnoticed.
        if (!err && !TIFFWriteDirectory(tiff))
            err = logCodecError(kVXErrFileWrite, "DNG", "the directory could not be written");
        return err;
    }
};

} // namespace

std::unique_ptr<Codec> makeDngCodec() {
    return std::make_unique<DngCodec>();
}

} // namespace vxformats
