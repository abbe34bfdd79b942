// Previews of photos: the pictures files embed (EXIF thumbnails through
// Exiv2's preview manager, the JPEG previews of camera raw files through
// Exiv2 or, for raw files Exiv2 does not take apart, LibRaw), or a thumbnail
// of the decoded file when it embeds none.
//
// Exiv2 reports failures by exception; they are caught here, and a file
// whose embedded preview cannot be found or decoded simply has none.

#include <exiv2/exiv2.hpp>
#include <libraw/libraw.h>

#include <memory>
#include <mutex>
#include <string>

#include "../src/VXFileUtil.h"
#include "../src/VXFormatCodec.h"
#include "VXExiv2Init.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"

namespace vxformats {
namespace {

void initExiv2Once() {
    initExiv2();
}

// The bytes of the largest preview the file embeds (a JPEG or TIFF stream);
// empty when it embeds none.
std::string largestEmbeddedPreview(const uint8_t* data, size_t size) {
    initExiv2Once();
    try {
        // Reading the file's XMP goes through the namespaces Exiv2 keeps for
        // the whole process: one such piece of work at a time.
        const auto work = vxformats::lockXmpWork();
        std::unique_ptr<Exiv2::Image> image = Exiv2::ImageFactory::open(data, long(size));
        if (image.get()) {
            image->readMetadata();
            Exiv2::PreviewManager manager(*image);
            Exiv2::PreviewPropertiesList list = manager.getPreviewProperties();
            // The list is sorted by size, smallest first.
            for (auto it = list.rbegin(); it != list.rend(); ++it) {
                Exiv2::PreviewImage preview = manager.getPreviewImage(*it);
                if (preview.size() > 0)
                    return std::string(reinterpret_cast<const char*>(preview.pData()), preview.size());
            }
        }
    } catch (const Exiv2::AnyError&) {
        // Not a file Exiv2 takes apart: LibRaw may still find a preview.
    }
    if (VXImageFormatGetTypeFromData(data, size) != kVXImageFormatCameraRaw) return {};
    auto raw = std::make_unique<LibRaw>(LIBRAW_OPTIONS_NONE);
    if (raw->open_buffer(const_cast<uint8_t*>(data), size) != LIBRAW_SUCCESS) return {};
    if (raw->unpack_thumb() != LIBRAW_SUCCESS) return {};
    int err = 0;
    libraw_processed_image_t* thumb = raw->dcraw_make_mem_thumb(&err);
    if (!thumb) return {};
    std::string bytes;
    // Only compressed previews; the rare bitmap thumbnails are left out.
    if (thumb->type == LIBRAW_IMAGE_JPEG)
        bytes.assign(reinterpret_cast<const char*>(thumb->data), thumb->data_size);
    LibRaw::dcraw_clear_mem(thumb);
    return bytes;
}

} // namespace

VXResult previewFromData(const uint8_t* data, size_t size, int32_t maxSize, int32_t types, int32_t threads,
                         VXDocRef* outDoc) {
    VXImageOwner picture;
    VXColorProfileOwner profile;
    int32_t depth = 8;
    const std::string embedded = largestEmbeddedPreview(data, size);
    VXDocOwner source;
    if (!embedded.empty()) {
        // A preview that does not decode counts as none.
        if (VXImageFormatCreateDocFromStream(embedded.data(), embedded.size(), 0, nullptr, source.out()) !=
            kVXNoErr)
            source.reset();
    }
    // The photo's own size when a reduced decode stands in for it.
    int32_t fullWidth = 0, fullHeight = 0;
    const int32_t type = VXImageFormatGetTypeFromData(data, size);
    if (!source && !(types & kVXPreviewTypeEmbeddedOnly) && maxSize > 0 &&
        (type == kVXImageFormatJPEG || type == kVXImageFormatTIFF || type == kVXImageFormatPNG)) {
        // A JPEG decodes at the DCT reduction that still covers maxSize, a
        // TIFF from a reduced image or strip by strip and a PNG row by row
        // (or pass by pass) into a downsample; what they do not take
        // (kVXErrUnsupportedMode, not logged: CMYK JPEGs, YCbCr TIFFs)
        // takes the whole reader.
        const VXResult err =
            type == kVXImageFormatJPEG
                ? decodeJpegScaled(data, size, maxSize, picture.out(), profile.out(), &fullWidth, &fullHeight)
            : type == kVXImageFormatPNG ? decodePngScaled(data, size, maxSize, picture.out(), profile.out(),
                                                          &fullWidth, &fullHeight, nullptr)
                                        : decodeTiffScaled(data, size, maxSize, picture.out(), profile.out(),
                                                           &fullWidth, &fullHeight, nullptr);
        if (err != kVXNoErr && err != kVXErrUnsupportedMode) return err; // logged by the decoder
        if (err != kVXNoErr) fullWidth = fullHeight = 0;
    }
    if (!source && !picture) {
        if (types & kVXPreviewTypeEmbeddedOnly) return kVXErrNotFound; // the caller records it; not a fault
        VXImageFormatOptionsRef options = nullptr;
        VXImageFormatOptionsCreate(&options);
        VXImageFormatOptionsSetThreadCount(options, threads);
        VXImageFormatOptionsSetCompositeOnly(options, true);
        const VXResult err = VXImageFormatCreateDocFromStream(data, size, 0, options, source.out());
        VXImageFormatOptionsRelease(options);
        if (err) return err; // logged where it was found
        depth = VXDocGetOriginalDepth(source);
    }
    if (source) {
        if (VXResult err = flatImage(source, picture.out())) return err;
        if (VXColorProfileRef p = VXDocGetColorProfile(source)) profile.reset(VXColorProfileRetain(p));
        fullWidth = VXImageGetWidth(picture);
        fullHeight = VXImageGetHeight(picture);
    }
    if (maxSize > 0 && (fullWidth > maxSize || fullHeight > maxSize)) {
        VXImageOwner scaled;
        if (VXResult err = VXImageFormatCreateThumbnailFromScaledImage(picture, fullWidth, fullHeight,
                                                                       maxSize, maxSize, scaled.out()))
            return err;
        picture = std::move(scaled);
    }
    // The photo's own metadata (camera, date), not the preview stream's.
    VXMetaDataOwner md;
    VXMetaDataCreate(md.out());
    readMetaData(data, size, md);
    if (VXResult err = docFromImage(picture, profile, md, depth, outDoc)) return err;
    VXDocSetThumbnail(*outDoc, picture);
    return kVXNoErr;
}

} // namespace vxformats
