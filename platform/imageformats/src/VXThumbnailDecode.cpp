// Decoding for thumbnails: each format at the smallest size it can give
// cheaply that still covers the thumbnail, by the file's content.

#include <libraw/libraw.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "VXFileUtil.h"
#include "VXFormatCodec.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXImagingTypes.h"

using namespace vxformats;

namespace {

int32_t orientationOf(const uint8_t* data, size_t size, VXMetaDataRef known) {
    if (known) {
        const int32_t o = VXMetaDataGetOrientation(known);
        return o >= 1 && o <= 8 ? o : 0;
    }
    VXMetaDataOwner md;
    if (VXMetaDataCreate(md.out()) != kVXNoErr) return 0;
    readMetaData(data, size, md);
    const int32_t o = VXMetaDataGetOrientation(md);
    return o >= 1 && o <= 8 ? o : 0;
}

// The pixels and profile of a decoded document.
VXResult takeDoc(VXDocRef doc, VXImageRef* outImage, VXColorProfileRef* outProfile) {
    if (VXResult err = flatImage(doc, outImage)) return err;
    if (VXColorProfileRef p = VXDocGetColorProfile(doc)) *outProfile = VXColorProfileRetain(p);
    return kVXNoErr;
}

} // namespace

bool VXImageFormatIsVideoData(const void* data, size_t size) {
    if (!data || size < 12) return false;
    const auto* b = static_cast<const uint8_t*>(data);
    // ISO base media (MP4, QuickTime): an "ftyp" box whose brand is not an
    // image brand (HEIF and AVIF are photos).
    if (std::memcmp(b + 4, "ftyp", 4) == 0) {
        static const char* const imageBrands[] = {"heic", "heix", "heim", "heis", "hevc", "hevx",
                                                  "mif1", "msf1", "avif", "avis"};
        for (const char* brand : imageBrands)
            if (std::memcmp(b + 8, brand, 4) == 0) return false;
        return true;
    }
    // QuickTime files that start with another atom.
    if (std::memcmp(b + 4, "moov", 4) == 0 || std::memcmp(b + 4, "mdat", 4) == 0 ||
        std::memcmp(b + 4, "wide", 4) == 0)
        return true;
    // Matroska / WebM (EBML), AVI.
    if (b[0] == 0x1A && b[1] == 0x45 && b[2] == 0xDF && b[3] == 0xA3) return true;
    if (std::memcmp(b, "RIFF", 4) == 0 && std::memcmp(b + 8, "AVI ", 4) == 0) return true;
    return false;
}

VXResult VXImageFormatOrientImage(VXImageRef image, int32_t orientation, VXImageRef* outImage) {
    if (outImage) *outImage = nullptr;
    if (!image || !outImage) return VX_LOG_EVENT(kVXErrNullObject);
    if (orientation <= 1 || orientation > 8) {
        *outImage = VXImageRetain(image);
        return kVXNoErr;
    }
    // The turns are numbered as the orientation they undo, minus one.
    return VXImageCreateRotatedImage(image, orientation - 1, outImage);
}

VXResult VXImageFormatDecodeForThumbnail(const char* path, int32_t minLongSide, int32_t mode, int32_t threads,
                                         VXImageRef* outImage, VXColorProfileRef* outProfile,
                                         VXImageFormatThumbInfo* info) {
    if (outImage) *outImage = nullptr;
    if (outProfile) *outProfile = nullptr;
    if (!path || !*path || !outImage || !outProfile) return VX_LOG_EVENT(kVXErrNullObject);
    VXImageFormatThumbInfo found;
    MappedFile file;
    if (VXResult err = file.open(path)) return err; // logged by open
    const uint8_t* data = file.data();
    const size_t size = file.size();
    found.type = VXImageFormatGetTypeFromData(data, size);
    if (found.type == kVXImageFormatNone && VXImageFormatIsVideoData(data, size)) {
        found.type = kVXImageFormatVideo;
        const VXResult err =
            VXImageFormatDecodeVideoFrame(path, minLongSide, outImage, &found.fullWidth, &found.fullHeight);
        if (info) *info = found;
        return err;
    }
    // Camera raws are mostly TIFF-structured: only their extension tells.
    const int32_t byName = VXImageFormatGetTypeFromPath(path);
    const bool raw = found.type == kVXImageFormatCameraRaw || found.type == kVXImageFormatDNG ||
                     (found.type == kVXImageFormatTIFF && byName == kVXImageFormatCameraRaw);
    if (raw) found.type = found.type == kVXImageFormatDNG ? kVXImageFormatDNG : kVXImageFormatCameraRaw;
    if (found.type == kVXImageFormatNone) {
        if (byName == kVXImageFormatCameraRaw) {
            found.type = kVXImageFormatCameraRaw;
        } else {
            VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFormatUnknown, "Not an image file: %s", path);
            if (info) *info = found;
            return kVXErrFormatUnknown;
        }
    }

    VXResult err = kVXNoErr;
    if (mode == kVXThumbDecodeEmbedded && found.type != kVXImageFormatPNG) {
        VXDocOwner doc;
        if (previewFromData(data, size, 0, kVXPreviewTypeEmbeddedOnly, threads, doc.out()) == kVXNoErr) {
            if ((err = takeDoc(doc, outImage, outProfile)) == kVXNoErr) {
                found.embedded = true;
                found.orientation = orientationOf(data, size, VXDocGetMetaData(doc));
                if (info) *info = found;
                return kVXNoErr;
            }
            VXImageRelease(std::exchange(*outImage, nullptr));
            VXColorProfileRelease(std::exchange(*outProfile, nullptr));
        }
        // No embedded preview: decode the file.
    }

    if (found.type == kVXImageFormatJPEG) {
        VXImageOwner image;
        VXColorProfileOwner profile;
        err = decodeJpegScaled(data, size, minLongSide, image.out(), profile.out(), &found.fullWidth,
                               &found.fullHeight);
        if (err == kVXNoErr) {
            found.orientation = orientationOf(data, size, nullptr);
            *outImage = image.release();
            *outProfile = profile.release();
            if (info) *info = found;
            return kVXNoErr;
        }
        if (err != kVXErrUnsupportedMode) {
            if (info) *info = found;
            return err; // logged by the decoder
        }
    }
    VXImageFormatOptions options;
    options.threads = threads;
    options.compositeOnly = true;
    options.rawHalfSize = raw;
    VXDocOwner doc;
    err = VXImageFormatCreateDocFromStream(data, size, raw ? kVXImageFormatCameraRaw : found.type, &options,
                                           doc.out());
    if (err == kVXNoErr) err = takeDoc(doc, outImage, outProfile);
    if (err == kVXNoErr) {
        found.fullWidth = VXDocGetBounds(doc).width;
        found.fullHeight = VXDocGetBounds(doc).height;
        if (raw) {
            // Developed at half size: the sensor's own size from the header.
            auto header = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
            if (header->open_buffer(const_cast<uint8_t*>(data), size) == LIBRAW_SUCCESS) {
                found.fullWidth = header->imgdata.sizes.width;
                found.fullHeight = header->imgdata.sizes.height;
            }
        }
        found.orientation = orientationOf(data, size, VXDocGetMetaData(doc));
    }
    if (info) *info = found;
    return err;
}
