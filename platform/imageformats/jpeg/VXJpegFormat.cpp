// JPEG through libjpeg-turbo: 8-bit grey, RGB and CMYK, embedded ICC
// profiles, JFIF densities; EXIF, IPTC and XMP through the metadata module.
//
// libjpeg reports errors by longjmp. Every libjpeg call runs inside one of the
// plain C-style step functions below, which hold no C++ object with a
// destructor, so the jump never skips one; the error text is copied into the
// step's state and turned into a result code by the caller.

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include <jpeglib.h>
#include <jerror.h>

#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

constexpr uint64_t kMaxPixelsPerByte = 4096;

struct ErrorTrampoline {
    jpeg_error_mgr manager; // first, so libjpeg's pointer is ours
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    int warnings;
    int endOfData; // the data ended before the image did
};

extern "C" void jpegErrorExit(j_common_ptr info) {
    auto* trampoline = reinterpret_cast<ErrorTrampoline*>(info->err);
    (*info->err->format_message)(info, trampoline->message);
    longjmp(trampoline->jump, 1);
}

extern "C" void jpegOutputMessage(j_common_ptr info) {
    // Warnings (for example a premature end of data) are counted, not printed.
    auto* trampoline = reinterpret_cast<ErrorTrampoline*>(info->err);
    trampoline->warnings++;
    if (info->err->msg_code == JWRN_JPEG_EOF) trampoline->endOfData = 1;
    (*info->err->format_message)(info, trampoline->message);
}

void initTrampoline(ErrorTrampoline* t) {
    jpeg_std_error(&t->manager);
    t->manager.error_exit = jpegErrorExit;
    t->manager.output_message = jpegOutputMessage;
    t->message[0] = 0;
    t->warnings = 0;
    t->endOfData = 0;
}

// --- Decoding ------------------------------------------------------------------

struct DecodeState {
    jpeg_decompress_struct info;
    ErrorTrampoline error;
    const uint8_t* data;
    size_t size;
    bool created;
    JOCTET* icc;
    unsigned int iccSize;
    bool adobeInverted;
    // Set by the caller between the steps.
    uint8_t* pixels;
    size_t rowBytes;
};

// A zeroed state over the bytes, its error manager set (calloc: the state
// holds setjmp buffers and the decoder's C structs); null without memory.
DecodeState* newDecodeState(const uint8_t* data, size_t size) {
    auto* s = static_cast<DecodeState*>(std::calloc(1, sizeof(DecodeState)));
    if (!s) return nullptr;
    initTrampoline(&s->error);
    s->info.err = &s->error.manager;
    s->data = data;
    s->size = size;
    return s;
}

int decodeHeader(DecodeState* s) {
    if (setjmp(s->error.jump)) return -1;
    jpeg_create_decompress(&s->info);
    s->created = true;
    jpeg_mem_src(&s->info, s->data, static_cast<unsigned long>(s->size));
    jpeg_save_markers(&s->info, JPEG_APP0 + 2, 0xFFFF);
    jpeg_read_header(&s->info, TRUE);
    if (!jpeg_read_icc_profile(&s->info, &s->icc, &s->iccSize)) {
        s->icc = nullptr;
        s->iccSize = 0;
    }
    s->adobeInverted = s->info.saw_Adobe_marker && s->info.jpeg_color_space == JCS_YCCK;
    if (s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK) {
        s->info.out_color_space = JCS_CMYK;
        s->adobeInverted = s->info.saw_Adobe_marker;
    } else if (s->info.jpeg_color_space == JCS_GRAYSCALE) {
        s->info.out_color_space = JCS_GRAYSCALE;
    } else {
        s->info.out_color_space = JCS_RGB;
    }
    return 0;
}

int decodePixels(DecodeState* s) {
    if (setjmp(s->error.jump)) return -1;
    // Bounded memory for the coefficient buffers of progressive files.
    s->info.mem->max_memory_to_use = long(std::min<uint64_t>(VXImageMaxBytes(), uint64_t(LONG_MAX)));
    jpeg_start_decompress(&s->info);
    while (s->info.output_scanline < s->info.output_height) {
        // libjpeg would go on padding a truncated file with grey rows; stop
        // at once instead of writing every row of a huge, empty image.
        if (s->error.endOfData) return -3;
        JSAMPROW row = s->pixels + size_t(s->info.output_scanline) * s->rowBytes;
        if (jpeg_read_scanlines(&s->info, &row, 1) != 1) return -2;
    }
    jpeg_finish_decompress(&s->info);
    return 0;
}

void destroyDecode(DecodeState* s) {
    if (setjmp(s->error.jump)) return;
    if (s->created) jpeg_destroy_decompress(&s->info);
    s->created = false;
}

// --- Encoding ------------------------------------------------------------------

// See encodeAll: 512 MB of coefficients, an RGB picture of about 89 MP.
constexpr uint64_t kOptimizeCodingLimit = uint64_t(512) << 20;

struct EncodeState {
    jpeg_compress_struct info;
    ErrorTrampoline error;
    FILE* file;
    bool created;
    int width, height, components;
    J_COLOR_SPACE colorSpace;
    int quality;
    int densityUnit; // 1 per inch
    int densityX, densityY;
    const uint8_t* icc;
    unsigned int iccSize;
    const uint8_t* pixels;
    size_t rowBytes;
};

// Whether a picture of this size is written with the standard Huffman
// tables (see encodeStart).
bool standardTables(uint64_t width, uint64_t height, uint64_t components) {
    return width * height * components * 2u > kOptimizeCodingLimit;
}

int encodeStart(EncodeState* s) {
    if (setjmp(s->error.jump)) return -1;
    jpeg_create_compress(&s->info);
    s->created = true;
    jpeg_stdio_dest(&s->info, s->file);
    s->info.image_width = JDIMENSION(s->width);
    s->info.image_height = JDIMENSION(s->height);
    s->info.input_components = s->components;
    s->info.in_color_space = s->colorSpace;
    jpeg_set_defaults(&s->info);
    jpeg_set_quality(&s->info, s->quality, TRUE);
    if (s->quality >= 90) {
        // Full colour resolution at high quality, as photo editors save.
        for (int c = 0; c < s->info.num_components; ++c)
            s->info.comp_info[c].h_samp_factor = s->info.comp_info[c].v_samp_factor = 1;
    }
    // Huffman tables made for the picture need libjpeg to hold every DCT
    // coefficient until the end (two bytes a sample: 2.3 GB for a 384 MP
    // picture in full colour resolution) instead of streaming the rows; a
    // picture whose coefficients would take more than kOptimizeCodingLimit
    // is written with the standard tables: the same pixels, a file a few
    // per cent larger.
    s->info.optimize_coding =
        standardTables(uint64_t(s->width), uint64_t(s->height), uint64_t(s->components)) ? FALSE : TRUE;
    s->info.density_unit = UINT8(s->densityUnit);
    s->info.X_density = UINT16(s->densityX);
    s->info.Y_density = UINT16(s->densityY);
    jpeg_start_compress(&s->info, TRUE);
    if (s->icc && s->iccSize) jpeg_write_icc_profile(&s->info, s->icc, s->iccSize);
    return 0;
}

// The next `count` rows, `rowBytes` apart from `pixels`.
int encodeRows(EncodeState* s, const uint8_t* pixels, size_t rowBytes, int count) {
    if (setjmp(s->error.jump)) return -1;
    for (int y = 0; y < count && s->info.next_scanline < s->info.image_height; ++y) {
        JSAMPROW row = const_cast<JSAMPROW>(pixels + size_t(y) * rowBytes);
        jpeg_write_scanlines(&s->info, &row, 1);
    }
    return 0;
}

int encodeFinish(EncodeState* s) {
    if (setjmp(s->error.jump)) return -1;
    jpeg_finish_compress(&s->info);
    return 0;
}

int encodeAll(EncodeState* s) {
    if (encodeStart(s) != 0) return -1;
    if (encodeRows(s, s->pixels, s->rowBytes, s->height) != 0) return -1;
    return encodeFinish(s);
}

void destroyEncode(EncodeState* s) {
    if (setjmp(s->error.jump)) return;
    if (s->created) jpeg_destroy_compress(&s->info);
    s->created = false;
}

// A JPEG whose rows come band by band (grey and RGB): libjpeg takes each
// row as it comes, and with the standard Huffman tables holds no more than
// a band of its own, so the picture is never in memory whole.
class JpegRowSink final : public RowSink {
public:
    ~JpegRowSink() override {
        if (mState) {
            destroyEncode(mState);
            std::free(mState);
        }
        if (mFile) std::fclose(mFile);
    }

    VXResult start(const std::string& path, VXDocRef doc, const RowLayout& layout,
                   const VXImageFormatOptions& options) {
        mFile = std::fopen(path.c_str(), "wb");
        if (!mFile) return VX_LOG_EVENT(kVXErrFileWrite);
        mState = static_cast<EncodeState*>(std::calloc(1, sizeof(EncodeState)));
        if (!mState) return VX_LOG_EVENT(kVXErrNoMemory);
        EncodeState* s = mState;
        initTrampoline(&s->error);
        s->info.err = &s->error.manager;
        s->file = mFile;
        s->width = layout.width;
        s->height = layout.height;
        s->components = layout.planes;
        s->colorSpace = layout.colorSpace == kVXColorSpaceGray ? JCS_GRAYSCALE : JCS_RGB;
        s->quality = options.jpegQuality;
        double dx = 72, dy = 72;
        densityPerInch(doc, &dx, &dy);
        s->densityUnit = 1;
        s->densityX = int(std::min(65535.0, dx + 0.5));
        s->densityY = int(std::min(65535.0, dy + 0.5));
        // The profile stays the document's until finish (held by the
        // caller's document).
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(VXDocGetColorProfile(doc), &iccSize);
        if (icc && VXColorProfileGetColorSpaceType(VXDocGetColorProfile(doc)) == layout.colorSpace) {
            s->icc = icc;
            s->iccSize = unsigned(iccSize);
        }
        if (encodeStart(s) != 0) return logCodecError(kVXErrFileWrite, "JPEG", s->error.message);
        return kVXNoErr;
    }

    VXResult rows(const uint8_t* data, size_t rowBytes, int32_t count) override {
        if (!mState || encodeRows(mState, data, rowBytes, count) != 0)
            return logCodecError(kVXErrFileWrite, "JPEG", mState ? mState->error.message : "not started");
        return kVXNoErr;
    }

    VXResult finish() override {
        if (!mState || encodeFinish(mState) != 0)
            return logCodecError(kVXErrFileWrite, "JPEG", mState ? mState->error.message : "not started");
        FILE* file = std::exchange(mFile, nullptr);
        if (std::fclose(file) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
        return kVXNoErr;
    }

private:
    FILE* mFile = nullptr;
    EncodeState* mState = nullptr;
};

class JpegCodec final : public Codec {
public:
    const char* formatName() const override { return "JPEG"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        DecodeState* s = newDecodeState(data, size);
        if (!s) return VX_LOG_EVENT(kVXErrNoMemory);
        VXResult err = kVXNoErr;
        VXImageOwner image;
        VXColorProfileOwner profile;
        if (decodeHeader(s) != 0) {
            err = logCodecError(kVXErrFormatCorrupt, "JPEG", s->error.message);
        } else {
            const int32_t components = s->info.out_color_space == JCS_GRAYSCALE ? 1
                                       : s->info.out_color_space == JCS_CMYK    ? 4
                                                                                : 3;
            const int32_t cs = components == 1   ? kVXColorSpaceGray
                               : components == 4 ? kVXColorSpaceCMYK
                                                 : kVXColorSpaceRGB;
            err = VXImageCheckDimensions(s->info.image_width, s->info.image_height, 8, components);
            if (err) {
                logCodecError(err, "JPEG", "dimensions beyond the limits");
            } else if (uint64_t(s->info.image_width) * s->info.image_height >
                       uint64_t(size) * kMaxPixelsPerByte) {
                // Even a flat black photo needs a few bits per 8 x 8 block: a header
                // that claims far more pixels than its data can hold is a bomb.
                err = logCodecError(kVXErrFormatCorrupt, "JPEG", "far more pixels than data");
            } else {
                err = VXImageCreateWithParams2(
                    VXRect{0, 0, int32_t(s->info.image_width), int32_t(s->info.image_height)}, 8, components,
                    cs, 0, kVXImageInterleaved, image.out());
            }
            if (!err) {
                s->pixels = static_cast<uint8_t*>(VXImageLockBuffer(image));
                s->rowBytes = VXImageGetRowBytes(image);
                const int rc = decodePixels(s);
                VXImageUnlockBuffer(image);
                if (rc != 0)
                    err = logCodecError(kVXErrFormatCorrupt, "JPEG",
                                        rc == -2 ? "missing rows" : s->error.message);
                else if (s->error.warnings && s->info.output_scanline < s->info.output_height)
                    err = logCodecError(kVXErrFormatCorrupt, "JPEG", s->error.message);
            }
            if (!err && s->error.warnings) {
                // libjpeg pads a truncated file with grey and warns: a photo
                // missing its end is corrupt, not complete.
                if (std::strstr(s->error.message, "Premature end") != nullptr)
                    err = logCodecError(kVXErrFormatCorrupt, "JPEG", s->error.message);
            }
            if (!err && cs == kVXColorSpaceCMYK && s->adobeInverted) {
                uint8_t* p = static_cast<uint8_t*>(VXImageLockBuffer(image));
                for (size_t i = 0, n = VXImageGetByteSize(image); i < n; ++i)
                    p[i] = uint8_t(255 - p[i]);
                VXImageUnlockBuffer(image);
            }
            if (!err) profile.reset(profileFromICC(s->icc, s->iccSize));
        }
        if (s->icc) std::free(s->icc);
        const int densityUnit = s->info.density_unit;
        const double dx = s->info.X_density, dy = s->info.Y_density;
        destroyDecode(s);
        std::free(s);
        if (err) return err;
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        if ((densityUnit == 1 || densityUnit == 2) && dx > 0 && dy > 0) {
            VXMetaDataSetResolution(md, dx, dy);
            VXMetaDataSetResolutionUnits(md, densityUnit == 2 ? kVXResolutionUnitCentimeter
                                                              : kVXResolutionUnitInch);
        }
        readMetaData(data, size, md);
        return docFromImage(image, profile, md, 8, outDoc);
    }

    // Rows are streamed where libjpeg would not hold the whole picture's
    // coefficients anyway (the standard tables): the file is the one the
    // whole picture's write makes.
    bool streamsRows(const RowLayout& layout) const override {
        // The shared size rule is the standard tables' (see
        // rowsInBandsAtSize); below it only the tests' seam takes this road,
        // where the tables still follow the size.
        return (layout.colorSpace == kVXColorSpaceGray || layout.colorSpace == kVXColorSpaceRGB) &&
               layout.depth == 8 && layout.alpha == 0 && rowsInBandsAtSize(layout);
    }

    VXResult startRows(const std::string& path, VXDocRef doc, const RowLayout& layout,
                       const VXImageFormatOptions& options, std::unique_ptr<RowSink>* outSink) override {
        if (layout.depth != 8 || layout.alpha != 0 ||
            !((layout.colorSpace == kVXColorSpaceGray && layout.planes == 1) ||
              (layout.colorSpace == kVXColorSpaceRGB && layout.planes == 3)))
            return kVXErrNotSupported; // CMYK and the rest: written whole
        if (layout.width > 65500 || layout.height > 65500)
            return logCodecError(kVXErrImageTooLarge, "JPEG", "a side above 65500 pixels");
        auto sink = std::make_unique<JpegRowSink>();
        if (VXResult err = sink->start(path, doc, layout, options)) return err;
        *outSink = std::move(sink);
        return kVXNoErr;
    }

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner image;
        {
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            if (VXResult err = conformImage(flat, true, false, 0, image.out())) return err;
        }
        const int32_t cs = VXImageGetColorSpaceType(image);
        const int32_t planes = VXImageGetNumPlanes(image);
        if ((cs == kVXColorSpaceGray && planes != 1) || (cs == kVXColorSpaceRGB && planes != 3) ||
            (cs == kVXColorSpaceCMYK && planes != 4) || cs == kVXColorSpaceLab || cs == kVXColorSpaceNone)
            return logCodecError(kVXErrUnsupportedMode, "JPEG", "only grey, RGB and CMYK are written");
        const VXRect b = VXImageGetBounds(image);
        if (b.width > 65500 || b.height > 65500)
            return logCodecError(kVXErrImageTooLarge, "JPEG", "a side above 65500 pixels");
        // Adobe's CMYK JPEGs store inverted samples; write them the way readers expect.
        uint8_t* inverted = nullptr;
        const uint8_t* pixels = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        if (cs == kVXColorSpaceCMYK) {
            inverted = static_cast<uint8_t*>(std::malloc(VXImageGetByteSize(image)));
            if (!inverted) {
                VXImageUnlockBuffer(image);
                return VX_LOG_EVENT(kVXErrNoMemory);
            }
            for (size_t i = 0, n = VXImageGetByteSize(image); i < n; ++i)
                inverted[i] = uint8_t(255 - pixels[i]);
            pixels = inverted;
        }
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) {
            VXImageUnlockBuffer(image);
            std::free(inverted);
            return VX_LOG_EVENT(kVXErrFileWrite);
        }
        VXResult err = kVXNoErr;
        auto* s = static_cast<EncodeState*>(std::calloc(1, sizeof(EncodeState)));
        double dx = 72, dy = 72;
        densityPerInch(doc, &dx, &dy);
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(VXDocGetColorProfile(doc), &iccSize);
        if (icc && VXColorProfileGetColorSpaceType(VXDocGetColorProfile(doc)) != cs)
            icc = nullptr, iccSize = 0;
        int rc = -1;
        if (s) {
            initTrampoline(&s->error);
            s->info.err = &s->error.manager;
            s->file = file;
            s->width = b.width;
            s->height = b.height;
            s->components = planes;
            s->colorSpace = cs == kVXColorSpaceGray   ? JCS_GRAYSCALE
                            : cs == kVXColorSpaceCMYK ? JCS_CMYK
                                                      : JCS_RGB;
            s->quality = options.jpegQuality;
            s->densityUnit = 1;
            s->densityX = int(std::min(65535.0, dx + 0.5));
            s->densityY = int(std::min(65535.0, dy + 0.5));
            s->icc = icc;
            s->iccSize = unsigned(iccSize);
            s->pixels = pixels;
            s->rowBytes = cs == kVXColorSpaceCMYK ? size_t(b.width) * 4 : VXImageGetRowBytes(image);
            rc = encodeAll(s);
            if (rc != 0) err = logCodecError(kVXErrFileWrite, "JPEG", s->error.message);
            destroyEncode(s);
            std::free(s);
        } else {
            err = VX_LOG_EVENT(kVXErrNoMemory);
        }
        if (std::fclose(file) != 0 && !err) err = VX_LOG_EVENT(kVXErrFileWrite);
        VXImageUnlockBuffer(image);
        std::free(inverted);
        if (err) return err;
        VXMetaDataOwner md(metaDataForWriting(doc));
        return writeMetaData(path, md, b.width, b.height);
    }
};

} // namespace

namespace {

int decodeScaledHeader(DecodeState* s, int denom) {
    if (setjmp(s->error.jump)) return -1;
    // 8-bit RGB or grey only: the thumbnail path takes no CMYK (the whole
    // reader does, below).
    if (s->info.jpeg_color_space == JCS_CMYK || s->info.jpeg_color_space == JCS_YCCK) return -4;
    s->info.scale_num = 1;
    s->info.scale_denom = unsigned(denom);
    s->info.dct_method = JDCT_ISLOW;
    jpeg_calc_output_dimensions(&s->info);
    return 0;
}

} // namespace

VXResult decodeJpegScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                          VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight) {
    *outImage = nullptr;
    *outProfile = nullptr;
    DecodeState* s = newDecodeState(data, size);
    if (!s) return VX_LOG_EVENT(kVXErrNoMemory);
    VXResult err = kVXNoErr;
    VXImageOwner image;
    if (decodeHeader(s) != 0) {
        err = logCodecError(kVXErrFormatCorrupt, "JPEG", s->error.message);
    } else {
        const uint64_t w = s->info.image_width, h = s->info.image_height;
        *fullWidth = int32_t(w);
        *fullHeight = int32_t(h);
        // The same bomb checks as the whole reader, before anything is allocated.
        err = VXImageCheckDimensions(int64_t(w), int64_t(h), 8, 3);
        if (err) {
            logCodecError(err, "JPEG", "dimensions beyond the limits");
        } else if (w * h > uint64_t(size) * kMaxPixelsPerByte) {
            err = logCodecError(kVXErrFormatCorrupt, "JPEG", "far more pixels than data");
        } else {
            // The largest reduction that still gives at least minLongSide.
            const uint64_t longSide = std::max(w, h);
            int denom = 1;
            if (minLongSide > 0)
                while (denom < 8 && longSide / uint64_t(denom * 2) >= uint64_t(minLongSide))
                    denom *= 2;
            const int rc = decodeScaledHeader(s, denom);
            if (rc == -4)
                err = kVXErrUnsupportedMode; // the caller falls back to the whole reader
            else if (rc != 0)
                err = logCodecError(kVXErrFormatCorrupt, "JPEG", s->error.message);
        }
        if (!err) {
            const int32_t components = s->info.out_color_space == JCS_GRAYSCALE ? 1 : 3;
            err = VXImageCreateWithParams2(
                VXRect{0, 0, int32_t(s->info.output_width), int32_t(s->info.output_height)}, 8, components,
                components == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB, 0, kVXImageInterleaved, image.out());
            if (!err) {
                s->pixels = static_cast<uint8_t*>(VXImageLockBuffer(image));
                s->rowBytes = VXImageGetRowBytes(image);
                const int rc = decodePixels(s);
                VXImageUnlockBuffer(image);
                if (rc != 0 || s->info.output_scanline < s->info.output_height ||
                    (s->error.warnings && std::strstr(s->error.message, "Premature end") != nullptr))
                    err = logCodecError(kVXErrFormatCorrupt, "JPEG",
                                        rc == -2 ? "missing rows" : s->error.message);
            }
        }
        if (!err) *outProfile = profileFromICC(s->icc, s->iccSize);
    }
    if (s->icc) std::free(s->icc);
    destroyDecode(s);
    std::free(s);
    if (err) return err;
    *outImage = image.release();
    return kVXNoErr;
}

VXResult readJpegHeader(const uint8_t* data, size_t size, int32_t* width, int32_t* height,
                        VXColorProfileRef* outProfile) {
    *width = *height = 0;
    *outProfile = nullptr;
    DecodeState* s = newDecodeState(data, size);
    if (!s) return VX_LOG_EVENT(kVXErrNoMemory);
    VXResult err = kVXNoErr;
    if (decodeHeader(s) != 0) {
        err = kVXErrFormatCorrupt; // the caller decodes the file, which reports it
    } else {
        *width = int32_t(s->info.image_width);
        *height = int32_t(s->info.image_height);
        *outProfile = profileFromICC(s->icc, s->iccSize);
    }
    if (s->icc) std::free(s->icc);
    destroyDecode(s);
    std::free(s);
    return err;
}

std::unique_ptr<Codec> makeJpegCodec() {
    return std::make_unique<JpegCodec>();
}

} // namespace vxformats
