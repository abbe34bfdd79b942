// PNG through libpng: 8 and 16 bits, grey and RGB with or without
// transparency (palettes and low bit depths are expanded on reading),
// interlaced files, ICC profiles (iCCP, and sRGB chunks as the sRGB profile),
// densities (pHYs); EXIF and XMP through the metadata module.
//
// libpng reports errors by longjmp: its calls run only inside the C-style
// step functions below, which hold no C++ object with a destructor.

#include <png.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <condition_variable>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "../src/VXFormatCodec.h"
#include "../src/VXRowDownsample.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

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
    return 0;
}

// One IDAT chunk of `head`, `data` and `tail` (the zlib stream's header
// before the first group's bytes, its checksum after the last's).
int writeIdat(PngState* s, const uint8_t* head, size_t headSize, const uint8_t* data, size_t size,
              const uint8_t* tail, size_t tailSize) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    static const png_byte kIdat[5] = {'I', 'D', 'A', 'T', 0};
    png_write_chunk_start(s->png, kIdat, png_uint_32(headSize + size + tailSize));
    if (headSize) png_write_chunk_data(s->png, head, headSize);
    if (size) png_write_chunk_data(s->png, data, size);
    if (tailSize) png_write_chunk_data(s->png, tail, tailSize);
    png_write_chunk_end(s->png);
    return 0;
}

// The file's end. The pixels' chunks were written here rather than by
// libpng's rows, so png_write_end would take the picture for empty
// ("No IDATs written into file"): nothing the writer sets goes after the
// pixels, so IEND is all it would add.
int writeEnd(PngState* s) {
    if (setjmp(png_jmpbuf(s->png))) return -1;
    static const png_byte kIend[5] = {'I', 'E', 'N', 'D', 0};
    png_write_chunk(s->png, kIend, nullptr, 0);
    png_write_flush(s->png);
    return 0;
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

// A row's filter as libpng chooses it (the heuristic it applies when every
// filter is allowed): of None, Sub, Up, Average and Paeth, the one whose
// bytes, read as signed, have the least sum of magnitudes (the first of
// equals). `out` takes the filter's byte, then the row's `n` filtered bytes;
// `prev` is the row above (zeros above the first), `bpp` the bytes of a pixel.
inline uint32_t magnitude(uint8_t v) {
    return v < 128 ? v : 256u - v;
}

inline uint8_t paeth(uint8_t a, uint8_t b, uint8_t c) {
    const int pa = std::abs(int(b) - int(c)), pb = std::abs(int(a) - int(c));
    const int pc = std::abs(int(a) + int(b) - 2 * int(c));
    return (pa <= pb && pa <= pc) ? a : pb <= pc ? b : c;
}

void filterRow(const uint8_t* cur, const uint8_t* prev, size_t n, size_t bpp, uint8_t* out) {
    uint64_t sums[5] = {0, 0, 0, 0, 0};
    const size_t lead = std::min(n, bpp);
    for (size_t i = 0; i < lead; ++i) {
        const uint8_t x = cur[i], b = prev[i];
        sums[0] += magnitude(x);
        sums[1] += magnitude(x);
        sums[2] += magnitude(uint8_t(x - b));
        sums[3] += magnitude(uint8_t(x - (b >> 1)));
        sums[4] += magnitude(uint8_t(x - b));
    }
    // In blocks whose sums fit 32 bits (128 a byte), which the compiler
    // keeps in vector registers.
    for (size_t from = lead; from < n;) {
        const size_t to = std::min(n, from + (size_t(1) << 24));
        uint32_t s0 = 0, s1 = 0, s2 = 0, s3 = 0, s4 = 0;
        for (size_t i = from; i < to; ++i) {
            const uint8_t x = cur[i], a = cur[i - bpp], b = prev[i], c = prev[i - bpp];
            s0 += magnitude(x);
            s1 += magnitude(uint8_t(x - a));
            s2 += magnitude(uint8_t(x - b));
            s3 += magnitude(uint8_t(x - ((unsigned(a) + b) >> 1)));
            s4 += magnitude(uint8_t(x - paeth(a, b, c)));
        }
        sums[0] += s0, sums[1] += s1, sums[2] += s2, sums[3] += s3, sums[4] += s4;
        from = to;
    }
    int best = 0;
    for (int f = 1; f < 5; ++f)
        if (sums[f] < sums[best]) best = f;
    out[0] = uint8_t(best);
    uint8_t* o = out + 1;
    switch (best) {
    case 0:
        std::memcpy(o, cur, n);
        break;
    case 1:
        std::memcpy(o, cur, lead);
        for (size_t i = lead; i < n; ++i)
            o[i] = uint8_t(cur[i] - cur[i - bpp]);
        break;
    case 2:
        for (size_t i = 0; i < n; ++i)
            o[i] = uint8_t(cur[i] - prev[i]);
        break;
    case 3:
        for (size_t i = 0; i < lead; ++i)
            o[i] = uint8_t(cur[i] - (prev[i] >> 1));
        for (size_t i = lead; i < n; ++i)
            o[i] = uint8_t(cur[i] - ((unsigned(cur[i - bpp]) + prev[i]) >> 1));
        break;
    default:
        for (size_t i = 0; i < lead; ++i)
            o[i] = uint8_t(cur[i] - prev[i]);
        for (size_t i = lead; i < n; ++i)
            o[i] = uint8_t(cur[i] - paeth(cur[i - bpp], prev[i], prev[i - bpp]));
        break;
    }
}

// The pixels' stream (the IDAT chunks) made on several threads; libpng made
// it row by row on one, a minute for a big enlargement. Each row is filtered
// as libpng filters it, against the row above whatever group or band that
// row is in. Groups of rows of about a megabyte are deflated on the workers
// as raw streams, each primed with the 32 KiB of filtered rows before it
// (what the decoder's window holds there, so a group's start compresses as
// well as in one stream) and ending on a byte boundary (a sync flush; the
// last group ends the stream). Written in order, one IDAT chunk a group,
// they are one zlib stream: its header before the first, the Adler-32 of
// the whole (the groups' combined) after the last. The groups are the
// picture's rows, not the bands', so the file written whole, in bands or on
// any number of threads is the same.
class IdatEncoder {
public:
    // Where a call's rows are: from `bandTop` in `band`, `bandStride` apart,
    // and the rows above it that the call still reads (the start of a group
    // the band before left open, and the rows its filter and dictionary
    // look back on) in `carry` from `carryTop`.
    struct Rows {
        const uint8_t* band = nullptr;
        size_t bandStride = 0;
        uint32_t bandTop = 0;
        const uint8_t* carry = nullptr;
        size_t carryStride = 0;
        uint32_t carryTop = 0;
        const uint8_t* row(uint32_t y) const {
            return y >= bandTop ? band + size_t(y - bandTop) * bandStride
                                : carry + size_t(y - carryTop) * carryStride;
        }
    };

    // The picture's layout and the threads that may encode it (1: the
    // caller's alone).
    void start(uint32_t width, uint32_t height, int bitDepth, int channels, int32_t threads) {
        mHeight = height;
        mBpp = size_t(channels) * size_t(bitDepth / 8);
        mRowBytes = size_t(width) * mBpp;
        mSwap = bitDepth == 16;
        const size_t line = mRowBytes + 1;
        mGroupRows = uint32_t(std::max<size_t>(1, std::min<size_t>(kGroupBytes / line, height)));
        mDictRows = uint32_t(std::min<size_t>((kWindow + line - 1) / line, height));
        mZeros.assign(mRowBytes, 0);
        const int32_t workers = std::max(1, std::min(threads, 64));
        mWorkers.clear();
        for (int32_t i = 0; i < workers; ++i)
            mWorkers.push_back(std::make_unique<Worker>());
        // Twice the workers: each can start its next group while the ones
        // before are written.
        mSlots.clear();
        mSlots.resize(size_t(workers) * 2);
        mAdler = adler32(0, nullptr, 0);
    }

    uint32_t groupCount() const { return (mHeight + mGroupRows - 1) / mGroupRows; }
    uint32_t groupTop(uint32_t g) const { return g * mGroupRows; }
    uint32_t groupEnd(uint32_t g) const { return std::min(mHeight, (g + 1) * mGroupRows); }
    // The groups whose rows all come before row `end`.
    uint32_t groupsBefore(uint32_t end) const { return end >= mHeight ? groupCount() : end / mGroupRows; }
    // The rows above a group that its encoding reads.
    uint32_t lookBack() const { return mDictRows + 1; }
    size_t rowBytes() const { return mRowBytes; }

    // Groups first ... end - 1 encoded and written in order, each as it is
    // ready; no more than the slots' groups are held at once.
    VXResult encode(PngState* s, const Rows& rows, uint32_t first, uint32_t end) {
        if (end <= first) return kVXNoErr;
        const uint32_t window = uint32_t(mSlots.size());
        std::mutex lock;
        std::condition_variable changed;
        uint32_t nextTake = first, nextWrite = first;
        bool failed = false, wrote = true;
        const auto mayTake = [&] { return !failed && nextTake < end && nextTake < nextWrite + window; };
        // The next group encoded by `w` (the lock held on entry and return).
        const auto encodeNext = [&](std::unique_lock<std::mutex>& held, Worker& w) {
            const uint32_t g = nextTake++;
            Slot& slot = mSlots[g % window];
            held.unlock();
            const bool ok = encodeGroup(w, rows, g, slot);
            held.lock();
            slot.done = true;
            if (!ok) failed = true;
            changed.notify_all();
        };
        const auto work = [&](Worker* w) {
            std::unique_lock<std::mutex> held(lock);
            for (;;) {
                changed.wait(held, [&] { return failed || nextTake >= end || mayTake(); });
                if (!mayTake()) return;
                encodeNext(held, *w);
            }
        };
        // Groups a worker that cannot be made would take go to the others
        // and the caller.
        std::vector<std::thread> pool;
        const uint32_t helpers = std::min<uint32_t>(uint32_t(mWorkers.size()), end - first) - 1;
        for (uint32_t i = 1; i <= helpers; ++i) {
            std::thread t;
            Worker* w = mWorkers[i].get();
            if (!VXThreads::tryStart(&t, "the PNG row encoder", [&work, w] { work(w); })) break;
            pool.push_back(std::move(t));
        }
        // The caller writes the groups in order, and encodes while the next
        // to write is not ready.
        {
            std::unique_lock<std::mutex> held(lock);
            while (nextWrite < end && !failed) {
                Slot& slot = mSlots[nextWrite % window];
                if (slot.done) {
                    held.unlock();
                    wrote = writeGroup(s, nextWrite, slot);
                    held.lock();
                    slot.done = false;
                    if (!wrote) failed = true;
                    ++nextWrite;
                    changed.notify_all();
                } else if (mayTake()) {
                    encodeNext(held, *mWorkers[0]);
                } else {
                    changed.wait(held);
                }
            }
        }
        for (auto& t : pool)
            t.join();
        for (Slot& slot : mSlots)
            slot.done = false;
        if (!wrote) return logCodecError(kVXErrFileWrite, "PNG", s->message);
        if (failed) return logCodecError(kVXErrNoMemory, "PNG", "rows could not be compressed");
        return kVXNoErr;
    }

private:
    // Deflate's gain at level 3 is most of the higher levels' on
    // photographs at a fraction of their time (16-bit photos are mostly
    // noise bits); the filtered strategy is libpng's own for filtered rows.
    static constexpr int kLevel = 3;
    static constexpr size_t kGroupBytes = size_t(1) << 20;
    static constexpr size_t kWindow = 32768;

    struct Worker {
        z_stream z{};
        bool ready = false;
        std::vector<uint8_t> swapped[2]; // 16-bit rows in the file's byte order
        std::vector<uint8_t> line;       // a filtered row: its filter's byte, then the row
        std::vector<uint8_t> dictionary;
        ~Worker() {
            if (ready) deflateEnd(&z);
        }
    };

    // A group's compressed bytes, held until written.
    struct Slot {
        std::vector<uint8_t> bytes;
        size_t size = 0;
        uLong adler = 0;
        uint64_t length = 0; // its filtered rows' bytes
        bool done = false;
    };

    bool encodeGroup(Worker& w, const Rows& rows, uint32_t g, Slot& out) const noexcept {
        try {
            const size_t n = mRowBytes, line = n + 1;
            if (!w.ready) {
                if (deflateInit2(&w.z, kLevel, Z_DEFLATED, -15, 8, Z_FILTERED) != Z_OK) return false;
                w.ready = true;
            } else if (deflateReset(&w.z) != Z_OK) {
                return false;
            }
            w.line.resize(line);
            if (mSwap) {
                w.swapped[0].resize(n);
                w.swapped[1].resize(n);
            }
            int which = 0;
            // Row y in the file's byte order (16-bit samples big-endian).
            const auto fileRow = [&](uint32_t y) {
                const uint8_t* r = rows.row(y);
                if (!mSwap) return r;
                uint8_t* to = w.swapped[which].data();
                which ^= 1;
                for (size_t i = 0; i + 1 < n; i += 2) {
                    to[i] = r[i + 1];
                    to[i + 1] = r[i];
                }
                return static_cast<const uint8_t*>(to);
            };
            const uint32_t top = groupTop(g), end = groupEnd(g);
            const uint8_t* prev = mZeros.data();
            if (top > 0) {
                const uint32_t from = top > mDictRows ? top - mDictRows : 0;
                if (from > 0) prev = fileRow(from - 1);
                w.dictionary.resize(size_t(top - from) * line);
                for (uint32_t y = from; y < top; ++y) {
                    const uint8_t* cur = fileRow(y);
                    filterRow(cur, prev, n, mBpp, w.dictionary.data() + size_t(y - from) * line);
                    prev = cur;
                }
                const size_t d = std::min(w.dictionary.size(), kWindow);
                if (deflateSetDictionary(&w.z, w.dictionary.data() + w.dictionary.size() - d, uInt(d)) !=
                    Z_OK)
                    return false;
            }
            const size_t bound = deflateBound(&w.z, uLong(size_t(end - top) * line)) + 64;
            if (out.bytes.size() < bound) out.bytes.resize(bound);
            w.z.next_out = out.bytes.data();
            w.z.avail_out = uInt(out.bytes.size());
            out.adler = adler32(0, nullptr, 0);
            out.length = 0;
            for (uint32_t y = top; y < end; ++y) {
                const uint8_t* cur = fileRow(y);
                filterRow(cur, prev, n, mBpp, w.line.data());
                prev = cur;
                out.adler = adler32(out.adler, w.line.data(), uInt(line));
                out.length += line;
                const int flush = y + 1 < end ? Z_NO_FLUSH : end == mHeight ? Z_FINISH : Z_SYNC_FLUSH;
                w.z.next_in = w.line.data();
                w.z.avail_in = uInt(line);
                for (;;) {
                    const int rc = deflate(&w.z, flush);
                    if (rc == Z_STREAM_ERROR) return false;
                    const bool done = flush == Z_FINISH     ? rc == Z_STREAM_END
                                      : flush == Z_NO_FLUSH ? w.z.avail_in == 0
                                                            : w.z.avail_in == 0 && w.z.avail_out != 0;
                    if (done) break;
                    if (w.z.avail_out != 0) return false; // no progress with room to write
                    const size_t used = out.bytes.size();
                    out.bytes.resize(used * 2);
                    w.z.next_out = out.bytes.data() + used;
                    w.z.avail_out = uInt(out.bytes.size() - used);
                }
            }
            out.size = out.bytes.size() - w.z.avail_out;
            return true;
        } catch (...) {
            return false;
        }
    }

    // Group g's chunk: the stream's header before the first, its checksum
    // after the last.
    bool writeGroup(PngState* s, uint32_t g, const Slot& slot) {
        uint8_t head[2] = {0, 0}, tail[4] = {0, 0, 0, 0};
        size_t headSize = 0, tailSize = 0;
        if (g == 0) {
            // A 32 KiB window; level 3 is of the "fast" kind (2 in the
            // header's level field is the default's). The header's 16 bits
            // are a multiple of 31.
            const unsigned cmf = 0x78, flags = 1u << 6;
            const unsigned check = 31 - (cmf * 256 + flags) % 31;
            head[0] = uint8_t(cmf);
            head[1] = uint8_t(flags | (check % 31));
            headSize = 2;
            mAdler = slot.adler;
        } else {
            mAdler = adler32_combine(mAdler, slot.adler, z_off_t(slot.length));
        }
        if (groupEnd(g) == mHeight) {
            for (int i = 0; i < 4; ++i)
                tail[i] = uint8_t(mAdler >> (24 - 8 * i));
            tailSize = 4;
        }
        return writeIdat(s, head, headSize, slot.bytes.data(), slot.size, tail, tailSize) == 0;
    }

    uint32_t mHeight = 0, mGroupRows = 1, mDictRows = 1;
    size_t mBpp = 1, mRowBytes = 0;
    bool mSwap = false;
    std::vector<uint8_t> mZeros;
    std::vector<std::unique_ptr<Worker>> mWorkers;
    std::vector<Slot> mSlots;
    uLong mAdler = 0;
};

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

int channelsOf(int colorType) {
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// A PNG whose rows come band by band (grey or RGB, 8 or 16 bits): each
// group of rows is compressed once the band that completes it has come, the
// rows of a group the band leaves open (and the few above it that its
// filter and dictionary read) kept until the next, so the picture is never
// in memory whole. The header, profile, density and groups are the whole
// write's, so the file is the same.
class PngRowSink final : public RowSink {
public:
    ~PngRowSink() override {
        if (mState) {
            destroyWrite(mState);
            std::free(mState);
        }
        if (mFile) std::fclose(mFile);
    }

    VXResult start(const std::string& path, VXDocRef doc, const RowLayout& layout,
                   const VXImageFormatOptions& options) {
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
        mEncoder.start(mState->width, mState->height, mState->bitDepth, channelsOf(mState->colorType),
                       options.threads);
        return kVXNoErr;
    }

    bool writesMetaData() const override { return true; }

    VXResult rows(const uint8_t* data, size_t rowBytes, int32_t count) override {
        if (!mState) return logCodecError(kVXErrFileWrite, "PNG", "not started");
        if (count <= 0 || uint64_t(mNextRow) + uint64_t(count) > mState->height)
            return logCodecError(kVXErrFileWrite, "PNG", "rows beyond the picture");
        IdatEncoder::Rows rows;
        rows.band = data;
        rows.bandStride = rowBytes;
        rows.bandTop = mNextRow;
        rows.carry = mCarry.data();
        rows.carryStride = mEncoder.rowBytes();
        rows.carryTop = mCarryTop;
        const uint32_t bandEnd = mNextRow + uint32_t(count);
        const uint32_t end = mEncoder.groupsBefore(bandEnd);
        if (VXResult err = mEncoder.encode(mState, rows, mNextGroup, end)) return err;
        mNextGroup = end;
        if (mNextGroup < mEncoder.groupCount()) {
            // What the groups to come read of the rows so far.
            const uint32_t top = mEncoder.groupTop(mNextGroup), back = mEncoder.lookBack();
            const uint32_t from = top > back ? top - back : 0;
            const size_t n = mEncoder.rowBytes();
            mKept.resize(size_t(bandEnd - from) * n);
            for (uint32_t y = from; y < bandEnd; ++y)
                std::memcpy(mKept.data() + size_t(y - from) * n, rows.row(y), n);
            mCarry.swap(mKept);
            mCarryTop = from;
        }
        mNextRow = bandEnd;
        return kVXNoErr;
    }

    VXResult finish() override {
        if (!mState) return logCodecError(kVXErrFileWrite, "PNG", "not started");
        if (mNextRow != mState->height)
            return logCodecError(kVXErrFileWrite, "PNG", "the picture's last rows did not come");
        if (writeEnd(mState) != 0) return logCodecError(kVXErrFileWrite, "PNG", mState->message);
        std::vector<uint8_t>().swap(mCarry);
        std::vector<uint8_t>().swap(mKept);
        FILE* file = std::exchange(mFile, nullptr);
        if (std::fclose(file) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
        return kVXNoErr;
    }

private:
    FILE* mFile = nullptr;
    PngState* mState = nullptr;
    IdatEncoder mEncoder;
    uint32_t mNextRow = 0, mNextGroup = 0;
    std::vector<uint8_t> mCarry, mKept; // the rows kept for the next band, from mCarryTop
    uint32_t mCarryTop = 0;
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
                       const VXImageFormatOptions& options, std::unique_ptr<RowSink>* outSink) override {
        if (!takesRows(layout)) return kVXErrNotSupported; // CMYK and the rest: written whole
        auto sink = std::make_unique<PngRowSink>();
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
        if (!s) {
            std::fclose(file);
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
        describeForWriting(s, doc, b.width, b.height, VXImageGetDepth(image), cs, alpha);
        s->file = file;
        MetaChunks chunks;
        VXResult err = metaChunksFor(doc, b.width, b.height, &chunks);
        takeMetaChunks(s, &chunks);
        if (!err && writeStart(s) != 0) err = logCodecError(kVXErrFileWrite, "PNG", s->message);
        if (!err) {
            // The groups of the whole picture, as a banded write makes them.
            IdatEncoder encoder;
            encoder.start(s->width, s->height, s->bitDepth, channelsOf(s->colorType), options.threads);
            IdatEncoder::Rows rows;
            rows.band = static_cast<const uint8_t*>(VXImageLockBuffer(image));
            rows.bandStride = VXImageGetRowBytes(image);
            err = encoder.encode(s, rows, 0, encoder.groupCount());
            VXImageUnlockBuffer(image);
        }
        if (!err && writeEnd(s) != 0) err = logCodecError(kVXErrFileWrite, "PNG", s->message);
        destroyWrite(s);
        std::free(s);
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
