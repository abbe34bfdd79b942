// JPEG 2000 through OpenJPEG: JP2 files and raw J2K codestreams, grey and RGB
// with transparency, 1 to 16 bits a sample (up to 8 read as 8 bits, more as
// 16), sYCC converted to RGB, embedded ICC profiles; EXIF and XMP through the
// metadata module. Written as JP2: lossless (reversible 5/3 wavelet) at
// quality 100, otherwise the irreversible 9/7 wavelet at a quality-derived
// rate.

#include <openjpeg.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "../src/VXFileUtil.h"
#include "../src/VXFormatCodec.h"
#include "vx/core/VXLog.h"

namespace vxformats {
namespace {

// The read position over a borrowed byte buffer, handed to the three OpenJPEG callbacks below as
// their user pointer. They keep offset at or below size, and the bytes must outlive the stream.
struct MemoryStream {
    const uint8_t* data;
    size_t size;
    size_t offset;
};

extern "C" OPJ_SIZE_T jp2MemRead(void* buffer, OPJ_SIZE_T bytes, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    // OpenJPEG takes a size of -1 as the end of the stream, so an exhausted buffer must answer
    // that and not 0. A request that runs past the end is cut short: 100 bytes asked with 30 left
    // copies 30.
    if (m->offset >= m->size) return OPJ_SIZE_T(-1);
    const size_t n = std::min<size_t>(bytes, m->size - m->offset);
    std::memcpy(buffer, m->data + m->offset, n);
    m->offset += n;
    return n;
}
extern "C" OPJ_OFF_T jp2MemSkip(OPJ_OFF_T bytes, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    if (bytes < 0) {
        // Going back stops at the start of the buffer and returns the distance really moved: at
        // offset 10, a skip of -25 moves to 0 and returns -10.
        const size_t back = std::min<size_t>(size_t(-bytes), m->offset);
        m->offset -= back;
        return -OPJ_OFF_T(back);
    }
    // The inner min keeps the unsigned subtraction from wrapping. A forward skip is clamped to the
    // bytes left, so 50 asked with 20 left moves and returns 20.
    const size_t n = std::min<size_t>(size_t(bytes), m->size - std::min(m->offset, m->size));
    m->offset += n;
    return OPJ_OFF_T(n);
}
extern "C" OPJ_BOOL jp2MemSeek(OPJ_OFF_T position, void* user) {
    auto* m = static_cast<MemoryStream*>(user);
    // A position equal to size is accepted; the next read then reports the end.
    if (position < 0 || size_t(position) > m->size) return OPJ_FALSE;
    m->offset = size_t(position);
    return OPJ_TRUE;
}

// The last error text of the calling thread, so codecs at work on different threads don't
// overwrite each other's text. read and encode empty it first, which lets them tell a real message
// from none and fall back to a fixed text.
thread_local char gMessage[256];
extern "C" void jp2Error(const char* msg, void*) {
    std::snprintf(gMessage, sizeof gMessage, "%s", msg ? msg : "error");
    // OpenJPEG ends its messages with a newline; it is cut off because the text goes into a log
    // line.
    const size_t n = std::strlen(gMessage);
    if (n && gMessage[n - 1] == '\n') gMessage[n - 1] = 0;
}
extern "C" void jp2Quiet(const char*, void*) {}

// Owns the OpenJPEG objects of one read or write, so that each early return releases whatever
// exists by then. Code that destroys a member itself must set it to null, as encode does with the
// stream.
struct CodecHolder {
    opj_codec_t* codec = nullptr;
    opj_stream_t* stream = nullptr;
    opj_image_t* image = nullptr;
    ~CodecHolder() {
        if (image) opj_image_destroy(image);
        if (stream) opj_stream_destroy(stream);
        if (codec) opj_destroy_codec(codec);
    }
};

int32_t clampSample(int32_t v, int32_t max) {
    return v < 0 ? 0 : v > max ? max : v;
}

// Converts one full-range sYCC pixel to RGB at the samples' own precision; offset is the chroma
// zero point, half the range. With 8 bits, offset 128 and max 255, (100, 128, 228) has Cb 0 and Cr
// 100 and gives (240, 29, 100). Strong chroma can leave the range, hence the clamp.
void syccToRgb(int32_t y, int32_t cb, int32_t cr, int32_t offset, int32_t max, int32_t* rgb) {
    const double Y = y, Cb = cb - offset, Cr = cr - offset;
    rgb[0] = clampSample(int32_t(std::lround(Y + 1.402 * Cr)), max);
    rgb[1] = clampSample(int32_t(std::lround(Y - 0.344136 * Cb - 0.714136 * Cr)), max);
    rgb[2] = clampSample(int32_t(std::lround(Y + 1.772 * Cb)), max);
}

class Jp2Codec final : public Codec {
public:
    const char* formatName() const override { return "JPEG 2000"; }

    bool validFile(const uint8_t* data, size_t size) const override {
        static const uint8_t jp2[] = {0, 0, 0, 0x0C, 'j', 'P', ' ', ' ', 0x0D, 0x0A, 0x87, 0x0A};
        static const uint8_t j2k[] = {0xFF, 0x4F, 0xFF, 0x51};
        // Each length test comes before its memcmp, so a short buffer is not read past its end.
        return (size >= sizeof jp2 && std::memcmp(data, jp2, sizeof jp2) == 0) ||
               (size >= sizeof j2k && std::memcmp(data, j2k, sizeof j2k) == 0);
    }

    VXResult read(const uint8_t* data, size_t size, const VXImageFormatOptions& options,
                  VXDocRef* outDoc) override {
        // The two signatures accepted by validFile differ in their first byte, which is enough to
        // choose the decoder. The buffer must hold at least that byte.
        const bool codestream = data[0] == 0xFF;
        // Declared before the holder, so it is destroyed after the stream that points to it.
        MemoryStream memory{data, size, 0};
        CodecHolder h;
        gMessage[0] = 0;
        h.codec = opj_create_decompress(codestream ? OPJ_CODEC_J2K : OPJ_CODEC_JP2);
        h.stream = opj_stream_create(64 * 1024, OPJ_TRUE);
        if (!h.codec || !h.stream) return VX_LOG_EVENT(kVXErrNoMemory);
        // The null free function leaves the memory struct to this function; OpenJPEG only borrows
        // it.
        opj_stream_set_user_data(h.stream, &memory, nullptr);
        // OpenJPEG works out the bytes left from this length, which a callback stream cannot tell
        // it otherwise.
        opj_stream_set_user_data_length(h.stream, size);
        opj_stream_set_read_function(h.stream, jp2MemRead);
        opj_stream_set_skip_function(h.stream, jp2MemSkip);
        opj_stream_set_seek_function(h.stream, jp2MemSeek);
        opj_set_error_handler(h.codec, jp2Error, nullptr);
        opj_set_warning_handler(h.codec, jp2Quiet, nullptr);
        opj_set_info_handler(h.codec, jp2Quiet, nullptr);
        opj_dparameters_t params;
        opj_set_default_decoder_parameters(&params);
        if (!opj_setup_decoder(h.codec, &params))
            return logCodecError(kVXErrFormatCorrupt, "JPEG 2000", gMessage);
        // Threads have to be set after the decoder's setup and before the header is read.
        // hardware_concurrency may return 0 when the count is unknown, hence the max with 1.
        opj_codec_set_threads(h.codec, options.threads > 0
                                           ? options.threads
                                           : int(std::max(1u, std::thread::hardware_concurrency())));
        if (!opj_read_header(h.stream, h.codec, &h.image) || !h.image)
            return logCodecError(kVXErrFormatCorrupt, "JPEG 2000", gMessage);
        opj_image_t* im = h.image;
        // The image area may start away from the origin, so the size is a difference of corners:
        // x0 = 100 and x1 = 740 give a width of 640. The corners are unsigned 32-bit, and 64-bit
        // arithmetic lets a reversed pair come out negative and be refused below.
        const int64_t width = int64_t(im->x1) - im->x0, height = int64_t(im->y1) - im->y0;
        const uint32_t comps = im->numcomps;
        if (width <= 0 || height <= 0 || comps == 0)
            return logCodecError(kVXErrFormatCorrupt, "JPEG 2000", "no image");
        // The pixel loop collects its samples in an array of four.
        if (comps > 4) return logCodecError(kVXErrUnsupportedMode, "JPEG 2000", "more than four components");
        uint32_t prec = 0;
        for (uint32_t c = 0; c < comps; ++c) {
            // With steps of 1 each component has a sample for each pixel, which the pixel loop
            // relies on when it indexes them all by the same x and y.
            if (im->comps[c].dx != 1 || im->comps[c].dy != 1)
                return logCodecError(kVXErrUnsupportedMode, "JPEG 2000", "subsampled components");
            // The deepest component sets the depth of the whole image; shallower ones are scaled
            // up to it later. Components of 8, 8 and 12 bits make a 16-bit image.
            prec = std::max(prec, im->comps[c].prec);
        }
        if (prec == 0 || prec > 16)
            return logCodecError(kVXErrUnsupportedDepth, "JPEG 2000", "more than 16 bits a sample");
        const int32_t depth = prec > 8 ? 16 : 8;
        // Checked on the header alone, before opj_decode allocates sample buffers for a size the
        // file merely claims.
        if (VXResult err = VXImageCheckDimensions(width, height, depth, int32_t(comps)))
            return logCodecError(err, "JPEG 2000", "dimensions beyond the limits");
        if (!opj_decode(h.codec, h.stream, im) || !opj_end_decompress(h.codec, h.stream))
            return logCodecError(kVXErrFormatCorrupt, "JPEG 2000",
                                 gMessage[0] ? gMessage : "decoding failed");
        // The pixel loop dereferences these pointers unchecked, so a component left without
        // samples has to be refused here.
        for (uint32_t c = 0; c < comps; ++c)
            if (!im->comps[c].data)
                return logCodecError(kVXErrFormatCorrupt, "JPEG 2000", "missing component data");

        const bool grey = comps <= 2;
        // The component count decides the layout: an even count means that the last component is
        // transparency, so 2 is grey with alpha and 4 is RGB with alpha.
        const int32_t alpha = (comps == 2 || comps == 4) ? 1 : 0;
        VXImageOwner image;
        if (VXResult err = VXImageCreateWithParams2(
                VXRect{0, 0, int32_t(width), int32_t(height)}, depth, int32_t(comps),
                grey ? kVXColorSpaceGray : kVXColorSpaceRGB, alpha, kVXImageInterleaved, image.out()))
            return err;
        const int32_t outMax = depth == 16 ? 65535 : 255;
        const bool sycc = im->color_space == OPJ_CLRSPC_SYCC && comps >= 3;
        auto* base = static_cast<uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        for (int64_t y = 0; y < height; ++y)
            for (int64_t x = 0; x < width; ++x) {
                int32_t v[4];
                for (uint32_t c = 0; c < comps; ++c) {
                    const opj_image_comp_t& comp = im->comps[c];
                    int32_t s = comp.data[size_t(y) * comp.w + size_t(x)];
                    // Signed samples are centred on zero; adding half the range makes them
                    // unsigned. An 8-bit -128 becomes 0 and 127 becomes 255, and signed chroma
                    // gets the same midpoint that syccToRgb subtracts.
                    if (comp.sgnd) s += 1 << (comp.prec - 1);
                    const int32_t max = (1 << comp.prec) - 1;
                    v[c] = clampSample(s, max);
                    // Rescales from the component's range to the output's, rounding to nearest: a
                    // 4-bit 7 gives (7 * 255 + 7) / 15 = 119, and 15 gives exactly 255. The
                    // product needs 64 bits, as 65535 * 65535 overflows int32_t. sYCC colour
                    // samples wait until after the conversion, which works at their own precision;
                    // alpha is scaled here in either case.
                    if (!sycc || c >= 3) v[c] = int32_t((int64_t(v[c]) * outMax + max / 2) / max);
                }
                if (sycc) {
                    const int32_t max = (1 << im->comps[0].prec) - 1;
                    int32_t rgb[3];
                    syccToRgb(v[0], v[1], v[2], 1 << (im->comps[0].prec - 1), max, rgb);
                    // Now RGB, the three colour samples get the scaling that was put off above;
                    // v[3] already has its final value.
                    for (int c = 0; c < 3; ++c)
                        v[c] = int32_t((int64_t(rgb[c]) * outMax + max / 2) / max);
                }
                uint8_t* px = base + size_t(y) * rowBytes + size_t(x) * comps * size_t(depth / 8);
                for (uint32_t c = 0; c < comps; ++c) {
                    if (depth == 16)
                        reinterpret_cast<uint16_t*>(px)[c] = uint16_t(v[c]);
                    else
                        px[c] = uint8_t(v[c]);
                }
            }
        VXImageUnlockBuffer(image);
        VXColorProfileOwner profile(profileFromICC(im->icc_profile_buf, im->icc_profile_len));
        // A profile for another colour space, such as a grey one on an RGB image, cannot describe
        // these pixels and is dropped; the image is still read.
        if (profile && VXColorProfileGetColorSpaceType(profile) != VXImageGetColorSpaceType(image))
            profile.reset();
        VXMetaDataOwner md;
        VXMetaDataCreate(md.out());
        // A raw codestream has no JP2 boxes around it that could carry metadata, so md stays as
        // created.
        if (!codestream) readMetaData(data, size, md);
        // Passes on the file's own precision, for example 12, although the pixels are now stored
        // in 16 bits.
        return docFromImage(image, profile, md, int32_t(prec), outDoc);
    }

    VXResult write(const std::string& path, int32_t type, VXDocRef doc,
                   const VXImageFormatOptions& options) override {
        VXImageOwner image;
        {
            // The flattened image is needed only to make the conformed one; the inner block lets
            // go of it before the encoder allocates its own copy of the samples.
            VXImageOwner flat;
            if (VXResult err = flatImage(doc, flat.out())) return err;
            const bool save8 = VXDocGetOptions(doc) == kVXDocOptionSave8Bit;
            if (VXResult err = conformImage(flat, true, !save8, 1, image.out())) return err;
        }
        const int32_t cs = VXImageGetColorSpaceType(image);
        const int32_t comps = VXImageGetNumPlanes(image), alpha = VXImageGetTransparency(image);
        // Leaves one grey or three RGB planes, plus transparency if present. encode relies on this
        // for its four parameter slots and its choice of colour space.
        if ((cs != kVXColorSpaceGray && cs != kVXColorSpaceRGB) ||
            comps - alpha != (cs == kVXColorSpaceGray ? 1 : 3))
            return logCodecError(kVXErrUnsupportedMode, "JPEG 2000", "only grey and RGB are written");
        if (VXResult err = encode(path, doc, image, options)) return err;
        // The pixels are no longer needed once encoded. Metadata comes last because it is written
        // by path into the finished file.
        image.reset();
        VXMetaDataOwner md(metaDataForWriting(doc));
        return writeMetaData(path, md, VXDocGetBounds(doc).width, VXDocGetBounds(doc).height);
    }

private:
    static VXResult encode(const std::string& path, VXDocRef doc, VXImageRef image,
                           const VXImageFormatOptions& options) {
        const VXRect b = VXImageGetBounds(image);
        const int32_t comps = VXImageGetNumPlanes(image), depth = VXImageGetDepth(image);
        opj_image_cmptparm_t parms[4];
        std::memset(parms, 0, sizeof parms);
        for (int32_t c = 0; c < comps; ++c) {
            parms[c].dx = parms[c].dy = 1;
            parms[c].w = OPJ_UINT32(b.width);
            parms[c].h = OPJ_UINT32(b.height);
            parms[c].prec = OPJ_UINT32(depth);
            parms[c].sgnd = 0;
        }
        CodecHolder h;
        gMessage[0] = 0;
        h.image = opj_image_create(OPJ_UINT32(comps), parms, comps >= 3 ? OPJ_CLRSPC_SRGB : OPJ_CLRSPC_GRAY);
        if (!h.image) return VX_LOG_EVENT(kVXErrNoMemory);
        h.image->x0 = h.image->y0 = 0;
        // opj_image_create sizes the components from parms but leaves the image area to the
        // caller, and the encoder takes the picture's size from that area.
        h.image->x1 = OPJ_UINT32(b.width);
        h.image->y1 = OPJ_UINT32(b.height);
        // Marks the last component as opacity, which makes OpenJPEG describe it as such in the JP2
        // header.
        if (VXImageGetTransparency(image)) h.image->comps[comps - 1].alpha = 1;
        const auto* base = static_cast<const uint8_t*>(VXImageLockBuffer(image));
        const size_t rowBytes = VXImageGetRowBytes(image);
        for (int32_t y = 0; y < b.height; ++y)
            for (int32_t x = 0; x < b.width; ++x)
                for (int32_t c = 0; c < comps; ++c) {
                    // Takes the interleaved pixels apart into one plane per component. For 16-bit
                    // RGB, x = 2 and c = 1 lie (2 * 3 + 1) * 2 = 14 bytes into the row.
                    const uint8_t* px = base + size_t(y) * rowBytes +
                                        (size_t(x) * size_t(comps) + size_t(c)) * size_t(depth / 8);
                    h.image->comps[c].data[size_t(y) * size_t(b.width) + size_t(x)] =
                        depth == 16 ? *reinterpret_cast<const uint16_t*>(px) : *px;
                }
        VXImageUnlockBuffer(image);
        // The ICC profile goes into the colour box afterwards (embedProfile):
        // OpenJPEG 2.5.0 asserts when it is handed one to write.
        opj_cparameters_t params;
        opj_set_default_encoder_parameters(&params);
        params.tcp_numlayers = 1;
        // Turns on allocation by rate, without which the ratio in tcp_rates would not be applied.
        params.cp_disto_alloc = 1;
        if (options.jpegQuality >= 100) {
            params.irreversible = 0;
            params.tcp_rates[0] = 0; // lossless
        } else {
            params.irreversible = 1;
            // Quality 1 ... 99 as a compression ratio of about 100:1 ... 3:1.
            params.tcp_rates[0] = float(std::max(2.0, 100.0 * std::pow(0.965, options.jpegQuality)));
        }
        // Small pictures get fewer wavelet levels: a short side of 32 gives 5 - 1 = 4 resolutions,
        // 1000 gives 8, capped to 6, and 1 gives -1, raised to 1. The inner max keeps log2 away
        // from zero.
        params.numresolution =
            std::max(1, std::min(6, int(std::log2(std::max(1, std::min(b.width, b.height)))) - 1));
        // The colour transform mixes the first three components, so grey, with or without alpha,
        // must go without it; a fourth component is left out of it.
        if (comps >= 3) params.tcp_mct = 1;
        h.codec = opj_create_compress(OPJ_CODEC_JP2);
        if (!h.codec) return VX_LOG_EVENT(kVXErrNoMemory);
        opj_set_error_handler(h.codec, jp2Error, nullptr);
        opj_set_warning_handler(h.codec, jp2Quiet, nullptr);
        opj_set_info_handler(h.codec, jp2Quiet, nullptr);
        if (!opj_setup_encoder(h.codec, &params, h.image))
            return logCodecError(kVXErrFileWrite, "JPEG 2000", gMessage);
        opj_codec_set_threads(h.codec, int(std::max(1u, std::thread::hardware_concurrency())));
        h.stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
        if (!h.stream) return VX_LOG_EVENT(kVXErrFileWrite);
        if (!opj_start_compress(h.codec, h.image, h.stream) || !opj_encode(h.codec, h.stream) ||
            !opj_end_compress(h.codec, h.stream))
            return logCodecError(kVXErrFileWrite, "JPEG 2000", gMessage[0] ? gMessage : "encoding failed");
        // Closes the file so that its last bytes are on disk before embedProfile reads it back.
        // The null keeps the holder from destroying the stream again.
        opj_stream_destroy(h.stream);
        h.stream = nullptr;
        VXColorProfileRef profile = VXDocGetColorProfile(doc);
        size_t iccSize = 0;
        const uint8_t* icc = VXColorProfileGetICCData(profile, &iccSize);
        if (icc && VXColorProfileGetColorSpaceType(profile) == VXImageGetColorSpaceType(image))
            return embedProfile(path, icc, iccSize);
        return kVXNoErr;
    }

    // Replaces the enumerated colour box inside the JP2 header box by one
    // that carries the ICC profile (method 2). Boxes hold no absolute
    // offsets, so only the header box's length changes.
    static VXResult embedProfile(const std::string& path, const uint8_t* icc, size_t iccSize) {
        std::string file;
        if (!readWholeFile(path, &file)) return VX_LOG_EVENT(kVXErrFileWrite);
        // Reads a big-endian 32-bit number, or 0 when it would pass the end. The walks below take
        // 0 as a bad length and stop.
        auto be32 = [&](size_t at) -> uint32_t {
            return at + 4 > file.size()
                       ? 0
                       : (uint32_t(uint8_t(file[at])) << 24) | (uint32_t(uint8_t(file[at + 1])) << 16) |
                             (uint32_t(uint8_t(file[at + 2])) << 8) | uint8_t(file[at + 3]);
        };
        auto put32 = [](std::string& s, size_t at, uint32_t v) {
            s[at] = char(v >> 24), s[at + 1] = char(v >> 16), s[at + 2] = char(v >> 8), s[at + 3] = char(v);
        };
        for (size_t box = 0; box + 8 <= file.size();) {
            const uint32_t length = be32(box);
            // A length below the 8-byte box header would stall the walk or misplace it, and one
            // past the end would lead outside the file. Both end the search, and the function then
            // reports that no colour box was found.
            if (length < 8 || box + length > file.size()) break;
            if (file.compare(box + 4, 4, "jp2h") == 0) {
                for (size_t inner = box + 8; inner + 8 <= box + length;) {
                    const uint32_t innerLength = be32(inner);
                    if (innerLength < 8 || inner + innerLength > box + length) break;
                    if (file.compare(inner + 4, 4, "colr") == 0) {
                        // Length, type, method, precedence and approximation take 4 + 4 + 1 + 1 +
                        // 1 = 11 bytes, with the last two left at zero; the profile follows.
                        std::string colr(11, '\0');
                        put32(colr, 0, uint32_t(11 + iccSize));
                        colr.replace(4, 4, "colr");
                        colr[8] = 2; // method: restricted ICC profile
                        colr.append(reinterpret_cast<const char*>(icc), iccSize);
                        file.replace(inner, innerLength, colr);
                        // The header box starts before the replaced bytes, so box is still a valid
                        // offset. If its length was 45, a 15-byte colour box replaced by one of
                        // 3155 makes it 45 - 15 + 3155 = 3185.
                        put32(file, box, uint32_t(length - innerLength + colr.size()));
                        std::FILE* out = std::fopen(path.c_str(), "wb");
                        if (!out) return VX_LOG_EVENT(kVXErrFileWrite);
                        const bool ok = std::fwrite(file.data(), 1, file.size(), out) == file.size();
                        // fclose stands first so that the file is closed even after a short write;
                        // it can also fail itself when buffered bytes cannot be written.
                        if (std::fclose(out) != 0 || !ok) return VX_LOG_EVENT(kVXErrFileWrite);
                        return kVXNoErr;
                    }
                    inner += innerLength;
                }
            }
            box += length;
        }
        return logCodecError(kVXErrFileWrite, "JPEG 2000", "no colour box to hold the profile");
    }
};

} // namespace

std::unique_ptr<Codec> makeJp2Codec() {
    return std::make_unique<Jp2Codec>();
}

} // namespace vxformats
