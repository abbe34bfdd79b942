// PNG through libpng: 8 and 16 bits, grey and RGB with or without
// transparency (palettes and low bit depths are expanded on reading),
// interlaced files, ICC profiles (iCCP, and sRGB chunks as the sRGB profile),
// densities (pHYs); EXIF and XMP through the metadata module.
//
// libpng reports errors by longjmp: its calls run only inside the C-style
// step functions below, which hold no C++ object with a destructor.

#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "../src/VXRowDownsample.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

struct PngState {
    png_structp png;
    png_infop info;
    char message[256];
    bool writing;
    // Reading from a file (the rows through stdio's buffer), or else from
    // memory.
    FILE* in;
    const uint8_t* data;
    size_t size;
    size_t offset;
    // Header.
    png_uint_32 width, height;
    int bitDepth, colorType, interlace;
    int channels;
    int fileChannels, fileBitDepth; // as stored, before expansion
    png_bytep icc;
    png_uint_32 iccSize;
    bool srgb;
    png_uint_32 resX, resY;
    int resUnit;
    // Read the seven passes of an interlaced file as they are stored,
    // each row of a pass on its own (set before readHeader).
    bool passRows;
    // Pixels (set by the caller between the steps).
    png_bytep* rows;
    // Writing.
    FILE* file;
    const uint8_t* iccOut;
    png_uint_32 iccOutSize;
    // The metadata's chunks, written after the header (pointers into the
    // caller's chunks, which outlive the write's start).
    png_unknown_chunkp metaChunks;
    int metaChunkCount;
};

extern "C" void pngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

extern "C" void pngWarning(png_structp, png_const_charp) {}

extern "C" void pngRead(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (length > s->size - s->offset) png_error(png, "unexpected end of data");
    std::memcpy(out, s->data + s->offset, length);
    s->offset += length;
}

extern "C" void pngReadFile(png_structp png, png_bytep out, png_size_t length) {
    auto* s = static_cast<PngState*>(png_get_io_ptr(png));
    if (std::fread(out, 1, length, s->in) != length) png_error(png, "unexpected end of data");
}

int readHeader(PngState* s) {
    s->png = png_create_read_struct(PNG_LIBPNG_VER_STRING, s, pngError, pngWarning);
    if (!s->png) return -1;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return -1;
    if (setjmp(png_jmpbuf(s->png))) return -1;
    // Bounded memory for text and profile chunks of hostile files.
    png_set_user_limits(s->png, 300000, 300000);
    png_set_chunk_malloc_max(s->png, 64u << 20);
    png_set_read_fn(s->png, s, s->in ? pngReadFile : pngRead);
    png_read_info(s->png, s->info);
    png_get_IHDR(s->png, s->info, &s->width, &s->height, &s->bitDepth, &s->colorType, &s->interlace, nullptr,
                 nullptr);
    s->fileChannels = png_get_channels(s->png, s->info);
    s->fileBitDepth = s->bitDepth;
    png_charp name = nullptr;
    int compression = 0;
    if (png_get_valid(s->png, s->info, PNG_INFO_iCCP))
        png_get_iCCP(s->png, s->info, &name, &compression, &s->icc, &s->iccSize);
    int intent = 0;
    s->srgb = png_get_sRGB(s->png, s->info, &intent) != 0;
    png_get_pHYs(s->png, s->info, &s->resX, &s->resY, &s->resUnit);
    if (s->colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(s->png);
    if (s->colorType == PNG_COLOR_TYPE_GRAY && s->bitDepth < 8) png_set_expand_gray_1_2_4_to_8(s->png);
    if (png_get_valid(s->png, s->info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(s->png);
    if (s->bitDepth == 16) png_set_swap(s->png);
    if (!s->passRows) png_set_interlace_handling(s->png);
    png_read_update_info(s->png, s->info);
    s->channels = png_get_channels(s->png, s->info);
    s->bitDepth = png_get_bit_depth(s->png, s->info);
    return 0;
}

int readPixels(PngState* s) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_read_image(s->png, s->rows);
    png_read_end(s->png, nullptr);
    return 0;
}

int readRow(PngState* s, png_bytep row) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_read_row(s->png, row, nullptr);
    return 0;
}

void destroyRead(PngState* s) {
    if (s->png) png_destroy_read_struct(&s->png, s->info ? &s->info : nullptr, nullptr);
}

// The header, the profile and the density: what comes before the rows.
int writeStart(PngState* s) {
    s->png = png_create_write_struct(PNG_LIBPNG_VER_STRING, s, pngError, pngWarning);
    if (!s->png) return -1;
    s->info = png_create_info_struct(s->png);
    if (!s->info) return -1;
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_init_io(s->png, s->file);
    // Level 3: most of deflate's gain on photographs at a fraction of the
    // time of the higher levels (16-bit photos are mostly noise bits).
    png_set_compression_level(s->png, 3);
    png_set_IHDR(s->png, s->info, s->width, s->height, s->bitDepth, s->colorType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s->iccOut && s->iccOutSize) png_set_iCCP(s->png, s->info, "ICC Profile", 0, s->iccOut, s->iccOutSize);
    if (s->resX && s->resY) png_set_pHYs(s->png, s->info, s->resX, s->resY, PNG_RESOLUTION_METER);
    if (s->metaChunkCount > 0) {
        // Text chunks (zTXt, iTXt) as they are: libpng writes a chunk of its
        // list whatever its type.
        png_set_keep_unknown_chunks(s->png, PNG_HANDLE_CHUNK_ALWAYS, nullptr, 0);
        png_set_unknown_chunks(s->png, s->info, s->metaChunks, s->metaChunkCount);
    }
    png_write_info(s->png, s->info);
    if (s->bitDepth == 16) png_set_swap(s->png);
    return 0;
}

// The next `count` rows, `rowBytes` apart (a file without interlacing takes
// its rows one by one, as png_write_image hands them on).
int writeRows(PngState* s, const uint8_t* pixels, size_t rowBytes, int32_t count) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    for (int32_t y = 0; y < count; ++y)
        png_write_row(s->png, const_cast<png_bytep>(pixels + size_t(y) * rowBytes));
    return 0;
}

int writeFinish(PngState* s) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_write_end(s->png, s->info);
    return 0;
}

int writeAll(PngState* s) {
    if (writeStart(s) != 0) return -1;
    if (setjmp(png_jmpbuf(s->png))) return -1;
    png_write_image(s->png, s->rows);
    return writeFinish(s);
}

void destroyWrite(PngState* s) {
    if (s->png) png_destroy_write_struct(&s->png, s->info ? &s->info : nullptr);
}

// The header fields, profile and density the writer takes from a document
// and the layout of its pixels (the whole picture's write and the rows'
// alike). The profile is the document's, held by it until the end.
void describeForWriting(PngState* s, VXDocRef doc, int32_t width, int32_t height, int32_t depth, int32_t cs,
                        int32_t alpha) {
    double dx = 72, dy = 72;
    densityPerInch(doc, &dx, &dy);
    size_t iccSize = 0;
    const uint8_t* icc = VXColorProfileGetICCData(VXDocGetColorProfile(doc), &iccSize);
    if (icc && VXColorProfileGetColorSpaceType(VXDocGetColorProfile(doc)) != cs) icc = nullptr, iccSize = 0;
    s->writing = true;
    s->width = png_uint_32(width);
    s->height = png_uint_32(height);
    s->bitDepth = depth;
    s->colorType = cs == kVXColorSpaceGray ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                                           : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
    s->iccOut = icc;
    s->iccOutSize = png_uint_32(iccSize);
    s->resX = png_uint_32(dx / 0.0254 + 0.5);
    s->resY = png_uint_32(dy / 0.0254 + 0.5);
}

// The metadata of the document as the PNG's chunks: `bytes` holds them
// whole (pngMetaDataChunks), `list` points into it for libpng, which writes
// them after the header (and the profile).
struct MetaChunks {
    std::string bytes;
    std::vector<png_unknown_chunk> list;
};

VXResult metaChunksFor(VXDocRef doc, int32_t width, int32_t height, MetaChunks* out) {
    VXMetaDataOwner md(metaDataForWriting(doc));
    if (!md) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = pngMetaDataChunks(md, width, height, &out->bytes)) return err;
    auto* bytes = reinterpret_cast<uint8_t*>(out->bytes.data());
    for (size_t at = 0; at + 12 <= out->bytes.size();) {
        const size_t length = size_t(bytes[at]) << 24 | size_t(bytes[at + 1]) << 16 |
                              size_t(bytes[at + 2]) << 8 | bytes[at + 3];
        png_unknown_chunk chunk{};
        std::memcpy(chunk.name, bytes + at + 4, 4);
        chunk.data = bytes + at + 8;
        chunk.size = length;
        chunk.location = PNG_HAVE_IHDR;
        out->list.push_back(chunk);
        at += 12 + length;
    }
    return kVXNoErr;
}

void takeMetaChunks(PngState* s, MetaChunks* chunks) {
    s->metaChunks = chunks->list.empty() ? nullptr : chunks->list.data();
    s->metaChunkCount = int(chunks->list.size());
}

// Walks the chunk list before libpng sees it. libpng allocates a text or
// unknown chunk's buffer from its declared length before reading it, so a
// header declaring gigabytes in a file of a few bytes would cost gigabytes;
// every chunk up to IEND must fit in the data that is there. (libpng reads
// each chunk through IEND, so a file this refuses would fail later anyway.)
bool chunksFitData(const uint8_t* data, size_t size) {
    if (size < 8) return false;
    size_t at = 8;
    while (size - at >= 12) {
        const uint32_t length = uint32_t(data[at]) << 24 | uint32_t(data[at + 1]) << 16 |
                                uint32_t(data[at + 2]) << 8 | data[at + 3];
        if (length > size - at - 12) return false;
        if (std::memcmp(data + at + 4, "IEND", 4) == 0) return true;
        at += 12 + size_t(length);
    }
    return at == size; // a trailing partial chunk header is truncation
}

// A PNG whose rows come band by band (grey or RGB, 8 or 16 bits): libpng deflates each row as it comes, so
// the picture is never in memory whole. The header, profile and density are the whole write's (writeStart),
// so the file is the same.
class PngRowSink final : public RowSink {
public:
    ~PngRowSink() override {
        if (mState) {
            destroyWrite(mState);
            std::free(mState);
        }
        if (mFile) std::fclose(mFile);
    }

    VXResult start(const std::string& path, VXDocRef doc, const RowLayout& layout) {
        mFile = std::fopen(path.c_str(), "wb");
        if (!mFile) return VX_LOG_EVENT(kVXErrFileWrite);
        mState = static_cast<PngState*>(std::calloc(1, sizeof(PngState)));
        if (!mState) return VX_LOG_EVENT(kVXErrNoMemory);
        describeForWriting(mState, doc, layout.width, layout.height, layout.depth, layout.colorSpace,
                           layout.alpha);
        MetaChunks chunks;
        if (VXResult err = metaChunksFor(doc, layout.width, layout.height, &chunks)) return err;
        takeMetaChunks(mState, &chunks);
        mState->file = mFile;
        if (writeStart(mState) != 0) return logCodecError(kVXErrFileWrite, "PNG", mState->message);
        return kVXNoErr;
    }

    bool writesMetaData() const override { return true; }

    VXResult rows(const uint8_t* data, size_t rowBytes, int32_t count) override {
        if (!mState || writeRows(mState, data, rowBytes, count) != 0)
            return logCodecError(kVXErrFileWrite, "PNG", mState ? mState->message : "not started");
        return kVXNoErr;
    }

    VXResult finish() override {
        if (!mState || writeFinish(mState) != 0)
            return logCodecError(kVXErrFileWrite, "PNG", mState ? mState->message : "not started");
        FILE* file = std::exchange(mFile, nullptr);
        if (std::fclose(file) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
        return kVXNoErr;
    }

private:
    FILE* mFile = nullptr;
    PngState* mState = nullptr;
};

class PngCodec final : public Codec {
public:
    const char* formatName() const override { return "PNG"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        auto* s = static_cast<PngState*>(std::calloc(1, sizeof(PngState)));
        if (!s) return VX_LOG_EVENT(kVXErrNoMemory);
        s->data = data;
        s->size = size;
        VXResult err = kVXNoErr;
        VXImageOwner image;
        VXColorProfileOwner profile;
        if (!chunksFitData(data, size)) {
            err = logCodecError(kVXErrFormatCorrupt, "PNG", "a chunk runs past the end of the data");
        } else if (readHeader(s) != 0) {
            err = logCodecError(kVXErrFormatCorrupt, "PNG", s->message);
        } else if (s->bitDepth != 8 && s->bitDepth != 16) {
            err = logCodecError(kVXErrUnsupportedDepth, "PNG", "unsupported bit depth");
        } else if ((err = VXImageCheckDimensions(s->width, s->height, s->bitDepth, s->channels))) {
            logCodecError(err, "PNG", "dimensions beyond the limits");
        } else if (uint64_t(s->height) *
                       (1 + (uint64_t(s->width) * s->fileChannels * s->fileBitDepth + 7) / 8) >
                   uint64_t(size) * 1032) {
            // Deflate shrinks at most 1032:1: a header whose rows need more
            // bytes than the data could inflate to is a bomb.
            err = logCodecError(kVXErrFormatCorrupt, "PNG", "far more pixels than data");
        } else {
            const bool grey = s->channels <= 2;
            const int32_t alpha = (s->channels == 2 || s->channels == 4) ? 1 : 0;
            err = VXImageCreateWithParams2(VXRect{0, 0, int32_t(s->width), int32_t(s->height)}, s->bitDepth,
                                           s->channels, grey ? kVXColorSpaceGray : kVXColorSpaceRGB, alpha,
                                           kVXImageInterleaved, image.out());
            if (!err) {
                s->rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * s->height));
                if (!s->rows) err = VX_LOG_EVENT(kVXErrNoMemory);
            }
            if (!err) {
                auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
                for (png_uint_32 y = 0; y < s->height; ++y)
                    s->rows[y] = base + size_t(y) * VXImageGetRowBytes(image);
                if (readPixels(s) != 0) err = logCodecError(kVXErrFormatCorrupt, "PNG", s->message);
                VXImageUnlockBuffer(image);
            }
            if (!err) {
                profile.reset(profileFromICC(s->icc, s->iccSize));
                if (!profile && s->srgb) VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out());
            }
        }
        const png_uint_32 resX = s->resX, resY = s->resY;
        const int resUnit = s->resUnit;
        const int depth = s->bitDepth;
        std::free(s->rows);
        destroyRead(s);
        std::free(s);
        if (err) return err;
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        readMetaData(data, size, md);
        if (resUnit == PNG_RESOLUTION_METER && resX && resY) {
            VXMetaDataSetResolution(md, resX * 0.0254, resY * 0.0254);
            VXMetaDataSetResolutionUnits(md, kVXResolutionUnitInch);
        }
        return docFromImage(image, profile, md, depth, outDoc);
    }

    // Grey or RGB, with or without a transparency, 8 or 16 bits, above the
    // shared size: the rows are deflated as they come, the file the whole
    // write's.
    static bool takesRows(const RowLayout& l) {
        const int32_t colour = l.planes - l.alpha;
        return (l.depth == 8 || l.depth == 16) && (l.alpha == 0 || l.alpha == 1) &&
               ((l.colorSpace == kVXColorSpaceGray && colour == 1) ||
                (l.colorSpace == kVXColorSpaceRGB && colour == 3));
    }

    bool streamsRows(const RowLayout& layout) const override {
        return takesRows(layout) && rowsInBandsAtSize(layout);
    }

    VXResult startRows(const std::string& path, VXDocRef doc, const RowLayout& layout,
                       const VXImageFormatOptions&, std::unique_ptr<RowSink>* outSink) override {
        if (!takesRows(layout)) return kVXErrNotSupported; // CMYK and the rest: written whole
        auto sink = std::make_unique<PngRowSink>();
        if (VXResult err = sink->start(path, doc, layout)) return err;
        *outSink = std::move(sink);
        return kVXNoErr;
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
        const int32_t cs = VXImageGetColorSpaceType(image), planes = VXImageGetNumPlanes(image);
        const int32_t alpha = VXImageGetTransparency(image);
        if ((cs != kVXColorSpaceGray && cs != kVXColorSpaceRGB) ||
            planes - alpha != (cs == kVXColorSpaceGray ? 1 : 3))
            return logCodecError(kVXErrUnsupportedMode, "PNG", "only grey and RGB are written");
        FILE* file = std::fopen(path.c_str(), "wb");
        if (!file) return VX_LOG_EVENT(kVXErrFileWrite);
        const VXRect b = VXImageGetBounds(image);
        auto* s = static_cast<PngState*>(std::calloc(1, sizeof(PngState)));
        png_bytep* rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * size_t(b.height)));
        if (!s || !rows) {
            std::free(s);
            std::free(rows);
            std::fclose(file);
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
        auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
        for (int32_t y = 0; y < b.height; ++y)
            rows[y] = base + size_t(y) * VXImageGetRowBytes(image);
        describeForWriting(s, doc, b.width, b.height, VXImageGetDepth(image), cs, alpha);
        s->file = file;
        s->rows = rows;
        MetaChunks chunks;
        VXResult err = metaChunksFor(doc, b.width, b.height, &chunks);
        takeMetaChunks(s, &chunks);
        if (!err && writeAll(s) != 0) err = logCodecError(kVXErrFileWrite, "PNG", s->message);
        destroyWrite(s);
        std::free(s);
        std::free(rows);
        VXImageUnlockBuffer(image);
        if (std::fclose(file) != 0 && !err) err = VX_LOG_EVENT(kVXErrFileWrite);
        return err;
    }
};

// The header checks the whole reader and the scaled one share: 0, or the
// logged failure.
VXResult checkHeader(PngState* s, bool chunksFit, uint64_t size) {
    if (!chunksFit) return logCodecError(kVXErrFormatCorrupt, "PNG", "a chunk runs past the end of the data");
    if (readHeader(s) != 0) return logCodecError(kVXErrFormatCorrupt, "PNG", s->message);
    if (s->bitDepth != 8 && s->bitDepth != 16)
        return logCodecError(kVXErrUnsupportedDepth, "PNG", "unsupported bit depth");
    if (s->width == 0 || s->height == 0 || s->width > 0x7fffffffu || s->height > 0x7fffffffu)
        return logCodecError(kVXErrFormatCorrupt, "PNG", "dimensions beyond the limits");
    // Deflate shrinks at most 1032:1: a header whose rows need more bytes
    // than the data could inflate to is a bomb.
    if (uint64_t(s->height) * (1 + (uint64_t(s->width) * s->fileChannels * s->fileBitDepth + 7) / 8) >
        size * 1032)
        return logCodecError(kVXErrFormatCorrupt, "PNG", "far more pixels than data");
    return kVXNoErr;
}

// chunksFitData for a file read from its start: the chunks' headers alone
// are read. Every chunk but the pixels' (IDAT) is copied into `skeleton`
// after the signature (a few kilobytes: the header, profile and metadata), a
// PNG without pixels that the metadata reader takes in place of the file.
bool chunksFitFile(FILE* in, uint64_t size, std::string* skeleton) {
    skeleton->clear();
    uint8_t head[8];
    if (size < 8 || std::fread(head, 1, 8, in) != 8) return false;
    skeleton->append(reinterpret_cast<const char*>(head), 8);
    uint64_t at = 8;
    bool fits = false;
    while (size - at >= 12) {
        if (fseeko(in, off_t(at), SEEK_SET) != 0 || std::fread(head, 1, 8, in) != 8) break;
        const uint32_t length =
            uint32_t(head[0]) << 24 | uint32_t(head[1]) << 16 | uint32_t(head[2]) << 8 | head[3];
        if (length > size - at - 12) break;
        const bool end = std::memcmp(head + 4, "IEND", 4) == 0;
        // A chunk of metadata runs to a few megabytes at most; larger ones
        // (the pixels', or what libpng's own limits refuse) stay out.
        if (std::memcmp(head + 4, "IDAT", 4) != 0 && length <= (16u << 20)) {
            const size_t from = skeleton->size();
            skeleton->resize(from + 12 + length);
            std::memcpy(skeleton->data() + from, head, 8);
            if (std::fread(skeleton->data() + from + 8, 1, length + 4, in) != length + 4) break;
        }
        if (end) {
            fits = true;
            break;
        }
        at += 12 + uint64_t(length);
    }
    if (!fits) fits = at == size; // a trailing partial chunk header is truncation
    return std::fseek(in, 0, SEEK_SET) == 0 && fits;
}

} // namespace

namespace {

// The reduced decode of decodePngScaled, reading from `in` when given (whose
// chunks were checked as chunksFitFile checks them), else from `data`.
VXResult decodeScaled(FILE* in, bool fits, const uint8_t* data, uint64_t size, int32_t minLongSide,
                      VXImageRef* outImage, VXColorProfileRef* outProfile, int32_t* fullWidth,
                      int32_t* fullHeight, uint64_t* workBytes) {
    *outImage = nullptr;
    *outProfile = nullptr;
    if (workBytes) *workBytes = 0;
    auto* s = static_cast<PngState*>(std::calloc(1, sizeof(PngState)));
    if (!s) return VX_LOG_EVENT(kVXErrNoMemory);
    s->in = in;
    s->data = data;
    s->size = size_t(size);
    // Interlaced files are read pass by pass (see below); the header says
    // which, and the transforms it sets apply to the rows of either.
    s->passRows = true;
    VXImageOwner image;
    VXColorProfileOwner profile;
    VXResult err = checkHeader(s, fits, size);
    uint8_t* row = nullptr;
    if (!err) {
        if (fullWidth) *fullWidth = int32_t(s->width);
        if (fullHeight) *fullHeight = int32_t(s->height);
    }
    if (!err) {
        const uint32_t w = s->width, h = s->height;
        const int32_t channels = s->channels;
        const size_t rowBytes = png_get_rowbytes(s->png, s->info);
        const bool grey = channels <= 2;
        const int32_t space = grey ? kVXColorSpaceGray : kVXColorSpaceRGB;
        const int32_t alpha = (channels == 2 || channels == 4) ? 1 : 0;
        const uint32_t factor = RowDownsample::factorFor(w, h, minLongSide);
        row = static_cast<uint8_t*>(std::malloc(rowBytes));
        if (!row) err = VX_LOG_EVENT(kVXErrNoMemory);
        if (!err && s->interlace == PNG_INTERLACE_NONE) {
            RowDownsample downsample;
            err = downsample.start(w, h, factor, s->bitDepth, channels, space, alpha);
            if (workBytes) *workBytes = rowBytes + downsample.workBytes();
            for (uint32_t y = 0; y < h && !err; ++y) {
                if (readRow(s, row) != 0) {
                    err = logCodecError(kVXErrFormatCorrupt, "PNG", s->message);
                    break;
                }
                downsample.addRow(row);
            }
            if (!err) image.reset(downsample.finish());
        } else if (!err) {
            // Adam7 spreads every band of rows over seven passes, so a band
            // is complete only in the last one: rather than hold the whole
            // picture (libpng's own interlace handling), every output cell
            // keeps its running sum, and each pass row adds its pixels to
            // the cells they fall in. The sums are the output's size, a
            // fraction (1 / factor squared) of the picture's.
            CellDownsample cells;
            err = cells.start(w, h, factor, s->bitDepth, channels, space, alpha, kVXThumbWholeDecodeMaxBytes);
            if (workBytes) *workBytes = rowBytes + cells.workBytes();
            for (int pass = 0; pass < 7 && !err; ++pass) {
                const uint32_t cols = PNG_PASS_COLS(w, pass), rows = PNG_PASS_ROWS(h, pass);
                if (cols == 0 || rows == 0) continue; // libpng skips an empty pass
                for (uint32_t r = 0; r < rows; ++r) {
                    if (readRow(s, row) != 0) {
                        err = logCodecError(kVXErrFormatCorrupt, "PNG", s->message);
                        break;
                    }
                    cells.addPixels(row, PNG_ROW_FROM_PASS_ROW(r, pass), PNG_PASS_START_COL(pass),
                                    PNG_PASS_COL_OFFSET(pass), cols);
                }
            }
            if (!err) image.reset(cells.finish());
        }
        if (!err && !image) err = VX_LOG_EVENT(kVXErrInternal);
        if (!err) {
            profile.reset(profileFromICC(s->icc, s->iccSize));
            if (!profile && s->srgb) VXColorProfileCreateStandard(kVXColorProfileSRGB, profile.out());
        }
    }
    std::free(row);
    destroyRead(s);
    std::free(s);
    if (err) return err;
    *outImage = image.release();
    *outProfile = profile.release();
    return kVXNoErr;
}

} // namespace

VXResult decodePngScaled(const uint8_t* data, size_t size, int32_t minLongSide, VXImageRef* outImage,
                         VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                         uint64_t* workBytes) {
    return decodeScaled(nullptr, chunksFitData(data, size), data, size, minLongSide, outImage, outProfile,
                        fullWidth, fullHeight, workBytes);
}

VXResult decodePngScaledFromFile(int fd, uint64_t size, int32_t minLongSide, VXImageRef* outImage,
                                 VXColorProfileRef* outProfile, int32_t* fullWidth, int32_t* fullHeight,
                                 uint64_t* workBytes, std::string* skeleton) {
    *outImage = nullptr;
    *outProfile = nullptr;
    const int own = ::dup(fd);
    FILE* in = own >= 0 ? ::fdopen(own, "rb") : nullptr;
    if (!in) {
        if (own >= 0) ::close(own);
        return VX_LOG_EVENT(kVXErrFileOpen);
    }
    const bool fits = chunksFitFile(in, size, skeleton);
    const VXResult err = decodeScaled(in, fits, nullptr, size, minLongSide, outImage, outProfile, fullWidth,
                                      fullHeight, workBytes);
    std::fclose(in);
    return err;
}

std::unique_ptr<Codec> makePngCodec() {
    return std::make_unique<PngCodec>();
}

} // namespace vxformats
