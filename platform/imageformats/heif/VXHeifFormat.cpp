// HEIC through libheif: the primary image at 8 bits, or at 16 bits for
// files of more than 8 bits (10 and 12 bits are scaled to the full range),
// with transparency, the ICC profile and the EXIF and XMP blocks. Written as
// HEVC (x265): 8 bits, or 10 bits for 16-bit documents.

#include <libheif/heif.h>

#include <algorithm>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

// Allocates the context on construction; the allocation can fail, so users test ctx before going
// on. Declared first in read and encode, it is destroyed last, after the handles and images
// obtained through it.
struct ContextHolder {
    heif_context* ctx = heif_context_alloc();
    ~ContextHolder() {
        if (ctx) heif_context_free(ctx);
    }
};
// Starts empty and is filled by passing the address of handle to libheif, which hands over a
// reference that is released here.
struct HandleHolder {
    heif_image_handle* handle = nullptr;
    ~HandleHolder() {
        if (handle) heif_image_handle_release(handle);
    }
};
struct ImageHolder {
    heif_image* image = nullptr;
    ~ImageHolder() {
        if (image) heif_image_release(image);
    }
};

// Pairs the error code that the caller chooses with libheif's own message, so the log keeps the
// precise reason.
VXResult heifError(VXResult code, const heif_error& e) {
    return logCodecError(code, "HEIC", e.message);
}

// libheif allocates some images (grids and overlays) at the size their own
// boxes give before we see any pixels, and it checks that size only against
// its side limit. Keep that side within what our byte limit could hold as a
// square 16-bit RGBA image, so a small file cannot claim gigabytes.
uint32_t heifSideLimit() {
    // The 8 is the bytes of one 16-bit RGBA pixel (4 * 2). A byte limit of 2 GiB, for example,
    // would give sqrt(2147483648 / 8) = 16384. The clamp keeps the result between 1 and
    // kVXImageMaxDimension, so the cast to an integer stays in range.
    const double side = std::sqrt(double(VXImageMaxBytes()) / 8.0);
    return uint32_t(std::clamp(side, 1.0, double(kVXImageMaxDimension)));
}

// Reading goes from the container to a primary image handle, then to a decoded interleaved plane
// that is copied into a document image. Writing takes the reverse path in encode, once write has
// settled depth and colour mode.
class HeifCodec final : public Codec {
public:
    const char* formatName() const override { return "HEIC"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        // Looks only at the first box: bytes 4 to 7 must be "ftyp" and bytes 8 to 11 the major
        // brand. The minimum of 12 bytes is exactly what these comparisons touch.
        if (size < 12 || std::memcmp(data + 4, "ftyp", 4) != 0) return false;
        static const char* const brands[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
        for (const char* b : brands)
            if (std::memcmp(data + 8, b, 4) == 0) return true;
        return false;
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        ContextHolder c;
        if (!c.ctx) return VX_LOG_EVENT(kVXErrNoMemory);
        // Has to be set before the data is read, because the limit is meant to apply while the
        // boxes are parsed.
        heif_context_set_maximum_image_size_limit(c.ctx, heifSideLimit());
        // The context keeps pointing into data instead of copying it, so the buffer must stay
        // alive as long as c does.
        heif_error e = heif_context_read_from_memory_without_copy(c.ctx, data, size, nullptr);
        if (e.code != heif_error_Ok) return heifError(kVXErrFormatCorrupt, e);
        HandleHolder h;
        e = heif_context_get_primary_image_handle(c.ctx, &h.handle);
        if (e.code != heif_error_Ok) return heifError(kVXErrFormatCorrupt, e);
        const int width = heif_image_handle_get_width(h.handle),
                  height = heif_image_handle_get_height(h.handle);
        const bool alpha = heif_image_handle_has_alpha_channel(h.handle) != 0;
        const int bits = heif_image_handle_get_luma_bits_per_pixel(h.handle);
        // Anything above 8 bits gets a 16-bit image, so 10-bit and 12-bit files both end up with
        // two bytes per sample.
        const int depth = bits > 8 ? 16 : 8;
        // Checked against the declared size before decoding, so an oversized image is refused
        // before its pixels are unpacked.
        if (VXResult err = VXImageCheckDimensions(width, height, depth, alpha ? 4 : 3))
            return logCodecError(err, "HEIC", "dimensions beyond the limits");
        // Asks for the same interleaved layout as the destination image, so rows can be copied
        // without reordering channels. The 16-bit variants are little-endian, which the uint16_t
        // access below depends on.
        const heif_chroma chroma =
            depth == 16 ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                        : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        ImageHolder img;
        e = heif_decode_image(h.handle, &img.image, heif_colorspace_RGB, chroma, nullptr);
        if (e.code != heif_error_Ok) return heifError(kVXErrFormatCorrupt, e);
        int stride = 0;
        // The plane belongs to img and is valid only until that is released. Its stride may be
        // larger than the pixel data of a row.
        const uint8_t* plane = heif_image_get_plane_readonly(img.image, heif_channel_interleaved, &stride);
        if (!plane) return logCodecError(kVXErrFormatCorrupt, "HEIC", "no pixels");
        // The scaling below uses the range of the decoded plane and not the bit count declared by
        // the handle.
        const int planeBits = heif_image_get_bits_per_pixel_range(img.image, heif_channel_interleaved);
        // The decoded plane decides the size: a damaged file may describe another one.
        const int decodedWidth = heif_image_get_width(img.image, heif_channel_interleaved);
        const int decodedHeight = heif_image_get_height(img.image, heif_channel_interleaved);
        const size_t pixelBytes = size_t(alpha ? 4 : 3) * size_t(depth / 8);
        // The copy loop depends on these conditions. With 100 pixels of 16-bit RGBA, for example,
        // the stride must be at least 100 * 8 = 800 bytes. A planeBits of 1 to 16 keeps the
        // divisor above zero and the scaling within 32 bits.
        if (decodedWidth != width || decodedHeight != height || stride < 0 ||
            size_t(stride) < size_t(width) * pixelBytes || planeBits < 1 || planeBits > 16)
            return logCodecError(kVXErrFormatCorrupt, "HEIC", "decoded image does not match its description");
        VXImageOwner image;
        if (VXResult err =
                VXImageCreateWithParams2(VXRect{0, 0, width, height}, depth, alpha ? 4 : 3, kVXColorSpaceRGB,
                                         alpha ? 1 : 0, kVXImageInterleaved, image.out()))
            return err;
        auto* out = static_cast<uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        for (int y = 0; y < height; ++y) {
            const uint8_t* in = plane + size_t(y) * size_t(stride);
            uint8_t* o = out + size_t(y) * rowBytes;
            if (depth == 8) {
                std::memcpy(o, in, rowBytes);
            } else {
                // Samples of `planeBits` bits, scaled to the full 16-bit range.
                const auto* s = reinterpret_cast<const uint16_t*>(in);
                auto* d = reinterpret_cast<uint16_t*>(o);
                const uint32_t max = (1u << planeBits) - 1;
                // Adding max / 2 rounds to nearest. For 10 bits, max is 1023: 1023 becomes 65535
                // and 512 becomes (512 * 65535 + 511) / 1023 = 32800. Samples above max are
                // clamped first, and even at 16 bits the largest sum, 65535 * 65535 + 32767, fits
                // in uint32_t.
                for (size_t i = 0; i < rowBytes / 2; ++i)
                    d[i] = uint16_t((std::min<uint32_t>(s[i], max) * 65535u + max / 2) / max);
            }
        }
        VXImageUnlockBuffer(image);

        VXColorProfileOwner profile;
        const heif_color_profile_type type = heif_image_handle_get_color_profile_type(h.handle);
        // Only embedded ICC data is used. With any other profile type, or if fetching the data
        // fails, profile stays empty and the read still goes on.
        if (type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) {
            std::vector<uint8_t> icc(heif_image_handle_get_raw_color_profile_size(h.handle));
            if (!icc.empty() &&
                heif_image_handle_get_raw_color_profile(h.handle, icc.data()).code == heif_error_Ok)
                profile.reset(profileFromICC(icc.data(), icc.size()));
        }
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        // Returns no status, so missing or unusable metadata blocks do not stop the image from
        // opening.
        readBlocks(h.handle, md);
        return docFromImage(image, profile, md, bits > 8 ? 16 : 8, outDoc);
    }

    // Flattens and conforms the document before encode sees it. Unlike the DNG writer it does no
    // colour conversion: the pixels keep their values and encode embeds the document's profile.
    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner image;
        {
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            // The save-as-8-bit option acts through conformImage; encode then chooses 8 or 10 bits
            // from the depth of the resulting image.
            const bool save8 = VXDocGetOptions(doc) == kVXDocOptionSave8Bit;
            if (VXResult err = conformImage(flat, true, !save8, 1, image.out())) return err;
        }
        // Subtracting the transparency planes lets both RGB (3 - 0) and RGB with alpha (4 - 1)
        // pass, while gray with alpha (2 - 1) is refused.
        if (VXImageGetColorSpaceType(image) != kVXColorSpaceRGB ||
            VXImageGetNumPlanes(image) - VXImageGetTransparency(image) != 3)
            return logCodecError(kVXErrUnsupportedMode, "HEIC", "only RGB is written");
        return encode(path, doc, image, options);
    }

private:
    // Stores the raw Exif and XMP blocks in md and derives the named values from them last. At
    // most 16 items of each kind are considered.
    static void readBlocks(heif_image_handle* handle, VXMetaDataRef md) {
        heif_item_id ids[16];
        const int exifCount = heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", ids, 16);
        for (int i = 0; i < exifCount; ++i) {
            std::vector<uint8_t> block(heif_image_handle_get_metadata_size(handle, ids[i]));
            // At least 4 bytes are needed for the offset field. A block that is too short or
            // cannot be fetched is skipped and the next one is tried; the first usable block ends
            // the loop.
            if (block.size() < 4 ||
                heif_image_handle_get_metadata(handle, ids[i], block.data()).code != heif_error_Ok)
                continue;
            // A 4-byte offset to the TIFF header comes first.
            size_t offset = 4 + ((size_t(block[0]) << 24) | (size_t(block[1]) << 16) |
                                 (size_t(block[2]) << 8) | block[3]);
            // The offset comes from the file and can be any 32-bit value, so it is checked before
            // it is used to index the block.
            if (offset >= block.size()) continue;
            // The offset may lead to an "Exif\0\0" marker instead of the TIFF header itself. With
            // an offset field of 0 and the marker right after it, offset goes from 4 to 10, where
            // the header starts.
            if (block.size() - offset >= 6 && std::memcmp(block.data() + offset, "Exif\0\0", 6) == 0)
                offset += 6;
            VXMetaDataSetExif(md, std::vector<uint8_t>(block.begin() + long(offset), block.end()));
            break;
        }
        const int mimeCount = heif_image_handle_get_list_of_metadata_block_IDs(handle, "mime", ids, 16);
        for (int i = 0; i < mimeCount; ++i) {
            const char* content = heif_image_handle_get_metadata_content_type(handle, ids[i]);
            // Items of type "mime" can hold other content, so only RDF/XML is taken as XMP. The
            // first such item ends the search, even if it is empty or unreadable.
            if (!content || std::strcmp(content, "application/rdf+xml") != 0) continue;
            std::vector<uint8_t> block(heif_image_handle_get_metadata_size(handle, ids[i]));
            if (!block.empty() &&
                heif_image_handle_get_metadata(handle, ids[i], block.data()).code == heif_error_Ok)
                VXMetaDataSetRawXMP(md, std::string(block.begin(), block.end()));
            break;
        }
        deriveNamedValues(md);
    }

    // Builds the whole file inside the libheif context: encoder, image, plane, profile, encoded
    // item, then metadata. The disk is touched only by the last call, so an earlier failure leaves
    // the path as it was.
    static VXResult encode(const std::string& path, VXDocRef doc, VXImageRef image,
                           const VXImageFormatOptions& options) {
        const VXRect b = VXImageGetBounds(image);
        const bool alpha = VXImageGetTransparency(image) > 0;
        const bool sixteen = VXImageGetDepth(image) == 16;
        ContextHolder c;
        if (!c.ctx) return VX_LOG_EVENT(kVXErrNoMemory);
        heif_encoder* encoder = nullptr;
        heif_error e = heif_context_get_encoder_for_format(c.ctx, heif_compression_HEVC, &encoder);
        // Fails when the libheif in use has no HEVC encoder, hence the "not supported" code.
        if (e.code != heif_error_Ok) return heifError(kVXErrNotSupported, e);
        // Declared only after the encoder was obtained, so it never releases null. Being declared
        // after c, it is also destroyed before the context.
        struct EncoderHolder {
            heif_encoder* e;
            ~EncoderHolder() { heif_encoder_release(e); }
        } encoderHolder{encoder};
        // HEIC has no quality setting of its own here; the JPEG quality option serves for both.
        heif_encoder_set_lossy_quality(encoder, options.jpegQuality);
        // x265's "slow" default costs minutes on a 24-megapixel photo for a
        // few per cent of file size; "fast" keeps a save interactive.
        heif_encoder_set_parameter_string(encoder, "preset", "fast");
        ImageHolder img;
        const heif_chroma chroma =
            sixteen ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
        e = heif_image_create(b.width, b.height, heif_colorspace_RGB, chroma, &img.image);
        if (e.code != heif_error_Ok) return heifError(kVXErrNoMemory, e);
        const int bits = sixteen ? 10 : 8;
        e = heif_image_add_plane(img.image, heif_channel_interleaved, b.width, b.height, bits);
        if (e.code != heif_error_Ok) return heifError(kVXErrNoMemory, e);
        int stride = 0;
        uint8_t* plane = heif_image_get_plane(img.image, heif_channel_interleaved, &stride);
        const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        for (int32_t y = 0; y < b.height; ++y) {
            const uint8_t* in = base + size_t(y) * rowBytes;
            // Source and destination rows are addressed separately, since libheif's stride can
            // include padding that the image's row size lacks.
            uint8_t* out = plane + size_t(y) * size_t(stride);
            if (!sixteen) {
                std::memcpy(out, in, rowBytes);
            } else {
                const auto* s = reinterpret_cast<const uint16_t*>(in);
                auto* d = reinterpret_cast<uint16_t*>(out);
                // Scales 16 bits to 10 with rounding: 65535 becomes 1023 and 32768 becomes (32768
                // * 1023 + 32767) / 65535 = 512. Reading 512 back gives 32800, so the reduction
                // alone already changes values slightly.
                for (size_t i = 0; i < rowBytes / 2; ++i)
                    d[i] = uint16_t((uint32_t(s[i]) * 1023u + 32767u) / 65535u);
            }
        }
        VXImageUnlockBuffer(image);
        VXColorProfileRef profile = VXDocGetColorProfile(doc);
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(profile, &iccSize);
        // A profile for another colour space would not describe these RGB pixels, so the file then
        // goes without one.
        if (icc && VXColorProfileGetColorSpaceType(profile) == kVXColorSpaceRGB)
            heif_image_set_raw_color_profile(img.image, "prof", icc, iccSize);
        heif_encoding_options* encodingOptions = heif_encoding_options_alloc();
        HandleHolder h;
        e = heif_context_encode_image(c.ctx, img.image, encoder, encodingOptions, &h.handle);
        // Freed before the result is tested, so the options are released on failure as well.
        heif_encoding_options_free(encodingOptions);
        if (e.code != heif_error_Ok) return heifError(kVXErrFileWrite, e);
        // Metadata is attached to the encoded item through its handle, so this must come after
        // encoding and before the file is written. The block is skipped when there is no metadata
        // to write.
        if (VXMetaDataOwner md{metaDataForWriting(doc)}) {
            const std::vector<uint8_t> exif = exifBlockForWriting(md, b.width, b.height);
            if (!exif.empty()) heif_context_add_exif_metadata(c.ctx, h.handle, exif.data(), int(exif.size()));
            const std::string xmp = xmpPacketForWriting(md, b.width, b.height);
            if (!xmp.empty()) heif_context_add_XMP_metadata(c.ctx, h.handle, xmp.data(), int(xmp.size()));
        }
        e = heif_context_write_to_file(c.ctx, path.c_str());
        if (e.code != heif_error_Ok) return heifError(kVXErrFileWrite, e);
        return kVXNoErr;
    }
};

} // namespace

std::unique_ptr<Codec> makeHeifCodec() {
    return std::make_unique<HeifCodec>();
}

} // namespace vxformats
