// Benchmark driver for the scaling engine: loads an 8- or 16-bit PNG or
// PPM/PGM (or generates a test image), resizes it through the handle
// interface and prints megapixels out per second and peak memory.
//
//   scalebench (--in FILE | --generate WxH[x16]) (--scale F | --size WxH)
//              [--quality 16] [--threads N|0=all] [--tiled] [--mode 0xLO00] [--repeat N]
//              [--out FILE.png|.ppm] [--zoom-stats]
//              [--sharpen METHOD] [--sharpen-radius R] [--sharpen-amount A] [--sharpen-level L]
//              [--sharpen-threshold T] [--grain AMOUNT] [--grain-seed N] [--watermark] [--steps G]
//   --grain-seed N fixes the film grain (the same N gives the same image);
//   --steps G sets the reduction scaler's steps per doubling (quality 0).

#include <png.h>
#include <sys/resource.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "scale_api.h"
#include "scale_job.h"
#include "scale_manager.h"
#include "stng_core/simd_dispatch.h"
#include "stng_core/zoom.h"
#include "benchstats.h"

#if SCALEBENCH_WITH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

// Rows are packed without padding, so a filled image holds exactly RowBytes() * height bytes, and
// code elsewhere indexes pixels on that basis. Blank can also return an image with dimensions
// only, whose pixels vector is empty and must not be dereferenced.
struct Image {
    int width = 0, height = 0, channels = 3, bytes = 1;
    std::vector<uint8_t> pixels; // interleaved, top-down, 16-bit samples in host order
    // The cast of width comes first so that the whole product is computed in size_t rather than
    // int.
    size_t RowBytes() const { return size_t(width) * channels * bytes; }
};

// Uses libpng's simplified API in two steps: the first call fills in size and format, then the
// code picks the output format and the second call decodes into the sized buffer. Returns false on
// any libpng failure.
bool ReadPNG(const char* path, Image& img) {
    png_image p;
    std::memset(&p, 0, sizeof p);
    // libpng checks this field and refuses the structure when it is not set.
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path)) return false;
    const bool sixteen = (p.format & PNG_FORMAT_FLAG_LINEAR) != 0 || p.colormap_entries == 0;
    (void)sixteen;
    const bool gray = !(p.format & PNG_FORMAT_FLAG_COLOR);
    // Must be read before p.format is overwritten below, since the format still describes the file
    // at this point.
    const bool deep = PNG_IMAGE_SAMPLE_COMPONENT_SIZE(p.format) == 2;
    // Asking for plain gray or RGB makes libpng do the conversion: palettes are expanded and an
    // alpha channel is removed, so only 1 or 3 channels ever reach the Image. The linear flag is
    // what selects 16-bit samples.
    p.format = (gray ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB) | (deep ? PNG_FORMAT_FLAG_LINEAR : 0);
    img.width = int(p.width);
    img.height = int(p.height);
    img.channels = gray ? 1 : 3;
    img.bytes = deep ? 2 : 1;
    // PNG_IMAGE_SIZE works from p.format, so this has to follow the assignment above; the result
    // then matches RowBytes() * height.
    img.pixels.resize(PNG_IMAGE_SIZE(p));
    // The row stride of 0 means tightly packed rows, which is the layout Image expects.
    if (!png_image_finish_read(&p, nullptr, img.pixels.data(), 0, nullptr)) return false;
    return true;
}

// Accepts binary gray (P5) and RGB (P6) files. The image's fields may already be changed when
// false is returned, so the caller must not use it then.
bool ReadPNM(const char* path, Image& img) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxv = 0;
    in >> magic >> img.width >> img.height >> maxv;
    // Formatted extraction stops right after the maximum value; exactly one whitespace byte
    // separates it from the samples. Skipping more could swallow sample bytes that happen to look
    // like whitespace.
    in.get();
    if (!in || (magic != "P5" && magic != "P6") || img.width <= 0 || img.height <= 0 || maxv <= 0 ||
        maxv > 65535)
        return false;
    img.channels = magic == "P6" ? 3 : 1;
    // A maximum above 255 means two bytes per sample: 255 gives 1 byte, 1023 gives 2.
    img.bytes = maxv > 255 ? 2 : 1;
    img.pixels.resize(img.RowBytes() * img.height);
    in.read(reinterpret_cast<char*>(img.pixels.data()), std::streamsize(img.pixels.size()));
    if (img.bytes == 2) // PNM is big-endian
        for (size_t i = 0; i + 1 < img.pixels.size(); i += 2)
            std::swap(img.pixels[i], img.pixels[i + 1]);
    // A file shorter than the header promises sets the stream's fail bit in read, so truncated
    // data is reported as failure here.
    return bool(in);
}

// Derives the format from channels and bytes the same way ReadPNG does, so the 16-bit flag is used
// in both directions. The pixels must be filled, with no row padding.
bool WritePNG(const char* path, const Image& img) {
    png_image p;
    std::memset(&p, 0, sizeof p);
    p.version = PNG_IMAGE_VERSION;
    p.width = png_uint_32(img.width);
    p.height = png_uint_32(img.height);
    p.format = (img.channels == 1 ? PNG_FORMAT_GRAY : PNG_FORMAT_RGB) |
               (img.bytes == 2 ? PNG_FORMAT_FLAG_LINEAR : 0);
    // The first 0 turns off conversion to 8 bits, so 16-bit images keep their depth; the second 0
    // means packed rows.
    return png_image_write_to_file(&p, path, 0, img.pixels.data(), 0, nullptr) != 0;
}

bool WritePNM(const char* path, const Image& img) {
    std::ofstream out(path, std::ios::binary);
    out << (img.channels == 3 ? "P6" : "P5") << "\n"
        << img.width << " " << img.height << "\n"
        << (img.bytes == 2 ? 65535 : 255) << "\n";
    // The byte swap works on a copy because the image is const and its samples must stay in host
    // order.
    std::vector<uint8_t> data = img.pixels;
    if (img.bytes == 2)
        for (size_t i = 0; i + 1 < data.size(); i += 2)
            std::swap(data[i], data[i + 1]);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
    // Reports only what the stream has seen so far; a failed open also ends up here as false,
    // since the writes before it then do nothing.
    return bool(out);
}

// Always makes three channels, relying on the default of Image::channels. The picture depends only
// on the size and depth, so runs with the same arguments resize identical pixels.
Image Generate(int w, int h, int bytes) {
    Image img;
    img.width = w;
    img.height = h;
    img.bytes = bytes;
    img.pixels.resize(img.RowBytes() * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                // The two waves swing by 0.25 each around 0.5, which keeps v within 0 to 1 and
                // lets the conversions below round without clamping. The channel number changes
                // the horizontal frequency and the vertical phase, so the channels differ.
                double v = 0.5 + 0.25 * std::sin(x * 0.013 * (c + 1)) + 0.25 * std::cos(y * 0.021 + c);
                // Inverts the 64-pixel blocks whose column and row numbers add up to a multiple of
                // 7, for example block (3, 4). This puts hard edges into an otherwise smooth
                // picture, and 1 - v stays within 0 to 1.
                if (((x / 64) + (y / 64)) % 7 == 0) v = 1.0 - v;
                // Counts samples, not bytes: the 16-bit branch applies it to a uint16_t pointer.
                size_t i = (size_t(y) * w + x) * 3 + c;
                if (bytes == 1)
                    img.pixels[i] = uint8_t(v * 255.0 + 0.5);
                else
                    reinterpret_cast<uint16_t*>(img.pixels.data())[i] = uint16_t(v * 65535.0 + 0.5);
            }
    return img;
}

// The image mirrored back and forth until it covers w × h (a photograph of
// any size becomes a benchmark source of a fixed size without seams).
Image Mosaic(const Image& in, int w, int h) {
    Image img;
    img.width = w;
    img.height = h;
    img.channels = in.channels;
    img.bytes = in.bytes;
    img.pixels.resize(img.RowBytes() * h);
    const size_t px = size_t(in.channels) * in.bytes;
    // Maps a non-negative position to a source index, running forward and then backward with the
    // edge sample repeated. For n = 4, positions 0 to 8 give 0 1 2 3 3 2 1 0 0. n must be above 0,
    // or the modulo divides by zero.
    auto fold = [](int v, int n) {
        const int period = 2 * n;
        v %= period;
        return v < n ? v : period - 1 - v;
    };
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = in.pixels.data() + in.RowBytes() * size_t(fold(y, in.height));
        uint8_t* out = img.pixels.data() + img.RowBytes() * size_t(y);
        for (int x = 0; x < w; ++x)
            std::memcpy(out + px * x, row + px * size_t(fold(x, in.width)), px);
    }
    return img;
}

// An image of the source's kind and the given size, zero-filled (without
// pixels when `allocate` is false: a job's size only).
Image Blank(const Image& like, int w, int h, bool allocate = true) {
    Image img;
    img.width = w;
    img.height = h;
    img.channels = like.channels;
    img.bytes = like.bytes;
    // Skipping the allocation keeps the buffer out of the measured peak memory; RunJob touches the
    // destination's pixels only when the plan asks for gathering.
    if (allocate) img.pixels.resize(img.RowBytes() * size_t(h));
    return img;
}

using benchstats::processCpuSeconds;

// Cores kept busy on average during the best repeat of the last RunJob.
double gLastBusy = 0;

using benchstats::peakKiB;

unsigned p_mode(uint32_t format, uint32_t bits) {
    return unsigned(format | bits);
}

// The code is only printed; the return value is 1 in every case, ready to be used as the exit
// status. Bad arguments exit with 2 instead.
int Fail(const char* what, int code) {
    std::fprintf(stderr, "scalebench: %s failed with %d\n", what, code);
    return 1;
}

// One resize as engine jobs, `repeat` times; the best time in seconds, or a
// negative engine code. The destination image receives the last result.
struct JobPlan {
    int quality = 16;
    uint32_t processors = 1;
    bool tiled = false;
    uint32_t modeBits = kScaleRowsTopDown | kScaleLayoutInterleaved;
    int repeat = 1;
    bool gather = false; // copy the result into the destination image's pixels
};

// Lays the source out in client buffers once, then times a fresh job per repeat. Copying into and
// out of these buffers stays outside the timed span. Needs repeat to be at least 1, otherwise the
// starting value of best is returned; gathering needs dst.pixels to be allocated.
double RunJob(const Image& src, Image& dst, const ScaleGlobalOptions& options, const JobPlan& plan) {
    const int dw = dst.width, dh = dst.height;
    const int quality = plan.quality;
    const bool tiled = plan.tiled;
    const uint32_t modeBits = plan.modeBits;
    const uint32_t processors = plan.processors;
    const uint32_t format = src.channels == 1 ? (src.bytes == 2 ? kScaleFormatGray16 : kScaleFormatGray8)
                                              : (src.bytes == 2 ? kScaleFormatRGB16 : kScaleFormatRGB8);
    // The mode word carries the layout in bits 12 to 15 and the row order in bits 8 to 11; the low
    // byte is left for the pixel format, which is merged in when the record is filled.
    const bool planar = (modeBits & 0xF000) == kScaleLayoutPlanar;
    const bool bottomUp = (modeBits & 0x0F00) == kScaleRowsBottomUp;
    // Client buffers in the requested layout and row order.
    struct Side {
        std::vector<std::vector<uint8_t>> planes;
        int32_t stride = 0;
        size_t px = 0;
        int height = 0;
    };
    // Builds one buffer per channel for planar layout, or a single buffer for interleaved. With
    // fill false only the image's dimensions are read, so an image without pixels is acceptable.
    auto layOut = [&](const Image& img, bool fill) {
        Side side;
        side.height = img.height;
        const size_t sample = size_t(img.bytes);
        const int n = planar ? img.channels : 1;
        // Distance in bytes between neighbouring pixels of one buffer: for 16-bit RGB that is 2
        // when planar and 6 when interleaved.
        side.px = planar ? sample : sample * img.channels;
        side.stride = int32_t(side.px * img.width);
        // Each plane sized in place: assigning copies of one temporary would
        // hold the largest buffer twice for a moment and show in the peak.
        side.planes.resize(size_t(n));
        for (auto& plane : side.planes)
            plane.resize(size_t(side.stride) * img.height);
        if (fill)
            for (int y = 0; y < img.height; ++y) {
                // Image row 0 goes to the last memory row when rows are stored bottom-up; with 100
                // rows, image row 10 lands in memory row 89.
                const int memRow = bottomUp ? img.height - 1 - y : y;
                const uint8_t* in = img.pixels.data() + img.RowBytes() * y;
                for (int c = 0; c < n; ++c) {
                    uint8_t* out = side.planes[c].data() + size_t(side.stride) * memRow;
                    if (!planar) {
                        std::memcpy(out, in, img.RowBytes());
                    } else {
                        for (int x = 0; x < img.width; ++x)
                            std::memcpy(out + x * sample, in + (size_t(x) * img.channels + c) * sample,
                                        sample);
                    }
                }
            }
        return side;
    };
    // The inverse of layOut: it undoes the row order and the channel split, so the image is
    // top-down and interleaved again whatever mode the job used. It must apply the same memRow
    // rule.
    auto gather = [&](const Side& side, Image& img) {
        const size_t sample = size_t(img.bytes);
        for (int y = 0; y < img.height; ++y) {
            const int memRow = bottomUp ? img.height - 1 - y : y;
            uint8_t* out = img.pixels.data() + img.RowBytes() * y;
            for (size_t c = 0; c < side.planes.size(); ++c) {
                const uint8_t* in = side.planes[c].data() + size_t(side.stride) * memRow;
                if (!planar) {
                    std::memcpy(out, in, img.RowBytes());
                } else {
                    for (int x = 0; x < img.width; ++x)
                        std::memcpy(out + (size_t(x) * img.channels + c) * sample, in + x * sample, sample);
                }
            }
        }
    };
    // The first byte a run's buffer starts at: the run area's first row in
    // memory (its last image row when rows are stored bottom-up).
    auto runAddress = [&](Side& side, int c, const int32_t r[4]) {
        const int memRow = bottomUp ? side.height - (r[1] + r[3]) : r[1];
        return static_cast<void*>(side.planes[c].data() + size_t(memRow) * side.stride +
                                  size_t(r[0]) * side.px);
    };
    Side srcSide = layOut(src, true);
    Side dstSide = layOut(dst, false);

    double best = 1e30;
    for (int r = 0; r < plan.repeat; ++r) {
        const double cpu0 = processCpuSeconds();
        // The clock covers filling the record, Setup, all runs and End, so setup cost counts
        // towards the reported speed.
        auto t0 = std::chrono::steady_clock::now();
        ScaleParameterRecord p{};
        p.size = sizeof p;
        p.srcWidth = src.width;
        p.srcHeight = src.height;
        p.dstWidth = dw;
        p.dstHeight = dh;
        p.mode = format | modeBits;
        p.quality = quality;
        p.tiled = tiled ? 1 : 0;
        stng::ScaleJob job;
        // Any nonzero engine code leaves at once, negated so that callers can tell it from a time
        // by its sign.
        if (int e = job.Setup(options, &p, processors)) return -double(e);
        while (!job.Done()) {
            // The addresses are rebuilt for each run because SrcTile and DstTile describe the
            // areas of the run about to be made. There is one pointer per plane, so interleaved
            // data passes one-element arrays.
            std::vector<void*> sb, db;
            for (size_t c = 0; c < srcSide.planes.size(); ++c) {
                sb.push_back(runAddress(srcSide, int(c), job.SrcTile()));
                db.push_back(runAddress(dstSide, int(c), job.DstTile()));
            }
            // The strides are passed by address; the same value serves every plane, since all
            // planes of a side have equal width.
            if (int e = job.Run(sb.data(), &srcSide.stride, db.data(), &dstSide.stride)) return -double(e);
        }
        job.End();
        double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        // Compares with the old best, so it has to come before best is updated. CPU time over wall
        // time gives the cores: 2.0 CPU seconds in 0.5 s is 4.0 cores busy.
        if (s < best) gLastBusy = (processCpuSeconds() - cpu0) / s;
        best = std::min(best, s);
    }
    // Runs after the timing loop, so the cost of copying the result out is not part of the
    // returned time.
    if (plan.gather) gather(dstSide, dst);
    return best;
}

// ---------------------------------------------------------------------------
// Side by side with OpenCV, in this process on the same source
// ---------------------------------------------------------------------------

uint32_t AllThreads() {
    // hardware_concurrency may return 0 when the count is unknown, hence the lower bound of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

#if SCALEBENCH_WITH_OPENCV
// cv::resize on the same interleaved pixels, best of `repeat` (after one
// warm-up run, as the engine's first repeat also pays its page faults).
double RunOpenCV(const Image& src, Image& dst, int interpolation, int threads, int repeat) {
    // This setting is process-wide, so it is made on each call and stays in force after the
    // function returns.
    cv::setNumThreads(threads);
    const int type = src.bytes == 2 ? CV_16UC(src.channels) : CV_8UC(src.channels);
    const cv::Mat in(src.height, src.width, type, const_cast<uint8_t*>(src.pixels.data()), src.RowBytes());
    // Wraps dst's own memory. Because size and type already match what cv::resize needs, it writes
    // there without allocating, so dst must come with its pixels allocated.
    cv::Mat out(dst.height, dst.width, type, dst.pixels.data(), dst.RowBytes());
    double best = 1e30;
    // Runs repeat + 1 times; run 0 is left out of the minimum below.
    for (int r = 0; r <= repeat; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        cv::resize(in, out, cv::Size(dst.width, dst.height), 0, 0, interpolation);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (r > 0) best = std::min(best, s);
    }
    return best;
}
#endif

// The same picture in 16-bit samples: each 8-bit value times 257.
Image WidenTo16(const Image& source8) {
    // An image that already has 16-bit samples is returned as an unchanged copy.
    if (source8.bytes != 1) return source8;
    Image wide = Blank(source8, source8.width, source8.height);
    // Blank copied the 8-bit depth, so the depth is changed first and the buffer is then resized
    // with the doubled RowBytes().
    wide.bytes = 2;
    wide.pixels.resize(wide.RowBytes() * size_t(wide.height));
    uint16_t* to = reinterpret_cast<uint16_t*>(wide.pixels.data());
    // The factor 257 maps the full range exactly: 0 stays 0, 128 becomes 32896 and 255 becomes
    // 65535.
    for (size_t i = 0; i < source8.pixels.size(); ++i)
        to[i] = uint16_t(source8.pixels[i] * 257u);
    return wide;
}

// The table of time ratios: each quality against cv::resize with INTER_CUBIC
// (enlargements) or INTER_AREA (reductions), on one thread and all threads,
// for an 8- and a 16-bit version of the source. Enlargements start from
// `source` as given, the reduction from the source enlarged four times by
// mirroring (so every job writes about as many pixels).
int Compare(const Image& source8, int repeat) {
#if SCALEBENCH_WITH_OPENCV
    const ScaleGlobalOptions options = stng::DefaultScaleOptions();
    const int qualities[] = {0, 15, 16, 32};
    const double scales[] = {2.0, 4.0, 0.25};
    const uint32_t all = AllThreads();
    std::printf("engine kernels: %s; OpenCV %s\n", stng::simd::ActiveName(), CV_VERSION);
    std::printf("ratio = our time / OpenCV's time on the same job (below 1: we are faster); best of %d\n",
                repeat);
    std::printf("%-7s %-6s %-7s %-17s %8s | %7s %7s %7s %7s\n", "depth", "scale", "threads", "job", "cv s",
                "q0", "q15", "q16", "q32");
    for (const int bytes : {1, 2}) {
        const Image base = bytes == 2 ? WidenTo16(source8) : source8;
        for (const double scale : scales) {
            // For the 0.25 reduction, a 1000x800 base is mirrored out to 4000x3200 and then
            // reduced to 1000x800.
            const Image src = scale < 1 ? Mosaic(base, base.width * 4, base.height * 4) : base;
            const int dw = std::max(1, int(std::lround(src.width * scale)));
            const int dh = std::max(1, int(std::lround(src.height * scale)));
            // Allocated in full because RunOpenCV writes into these pixels; the engine jobs use
            // only its dimensions.
            Image dst = Blank(src, dw, dh);
            for (const uint32_t threads : {1u, all}) {
                const int interpolation = scale > 1 ? cv::INTER_CUBIC : cv::INTER_AREA;
                const double cv = RunOpenCV(src, dst, interpolation, int(threads), repeat);
                char job[64];
                std::snprintf(job, sizeof job, "%dx%d %s", dw, dh, scale > 1 ? "CUBIC" : "AREA");
                std::printf("%-7s x%-5g %-7u %-17s %8.4f |", bytes == 2 ? "16-bit" : "8-bit", scale, threads,
                            job, cv);
                for (const int q : qualities) {
                    const double ours = RunJob(
                        src, dst, options,
                        JobPlan{q, threads, false, kScaleRowsTopDown | kScaleLayoutInterleaved, repeat});
                    // A negative value is an engine code, not a time, so no ratio may be formed
                    // from it.
                    if (ours < 0)
                        std::printf(" %7s", "fail");
                    else
                        std::printf(" %7.2f", ours / cv);
                    // Shows each cell as soon as it is measured; without the flush a line would
                    // stay buffered until its last job ended.
                    std::fflush(stdout);
                }
                std::printf("\n");
            }
        }
    }
    return 0;
#else
    (void)source8;
    (void)repeat;
    std::fprintf(stderr, "scalebench: built without OpenCV, no comparison\n");
    return 2;
#endif
}

// Megapixels out per second of one job at 1, 2, 4 and 8 workers (and all the
// machine has when that is more), for the bicubic and the reduction scaler.
int ThreadScaling(const Image& src, int dw, int dh, int repeat) {
    const ScaleGlobalOptions options = stng::DefaultScaleOptions();
    // The count 1 must stay first: its time is the baseline for the speedups printed after it. A
    // machine with 12 threads runs 1, 2, 4, 8 and 12; a smaller one still runs up to 8 workers.
    std::vector<uint32_t> counts = {1, 2, 4, 8};
    if (AllThreads() > 8) counts.push_back(AllThreads());
    Image dst = Blank(src, dw, dh, false);
    const double mp = double(dw) * dh / 1e6;
    for (const int q : {16, 0}) {
        std::printf("thread scaling, quality %d, %dx%d -> %dx%d:", q, src.width, src.height, dw, dh);
        double one = 0;
        for (const uint32_t n : counts) {
            const double t = RunJob(
                src, dst, options, JobPlan{q, n, false, kScaleRowsTopDown | kScaleLayoutInterleaved, repeat});
            if (t < 0) return Fail("the scale job", int(-t));
            // Later entries print one / t, so 2.0 s alone against 0.5 s on 8 workers shows as
            // x4.00.
            if (n == 1) one = t;
            std::printf(" %u -> %.1f MP/s (x%.2f, %.1f cores busy)", n, mp / t, one / t, gLastBusy);
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return 0;
}

} // namespace

// Parses the options, builds the source, applies the source changes, then branches into the
// comparison, the scaling table or a single measured job. Exit status is 0 on success, 1 when
// reading, scaling or writing fails, and 2 for unusable arguments or a comparison without OpenCV.
int main(int argc, char** argv) {
    std::string in, out, generate, mosaic;
    double scale = 0;
    int dw = 0, dh = 0, quality = 16, threads = 1, repeat = 1;
    bool tiled = false, zoomStats = false, compare = false, scaling = false, portable = false,
         sixteen = false;
    ScaleGlobalOptions options = stng::DefaultScaleOptions();
    uint32_t modeBits = kScaleRowsTopDown | kScaleLayoutInterleaved;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Advances i, so the loop does not see the value as an option. When the value is missing
        // it yields an empty string, which the numeric options parse as 0; --threads at the end of
        // the line therefore means all threads.
        auto next = [&]() -> const char* { return i + 1 < argc ? argv[++i] : ""; };
        if (a == "--in")
            in = next();
        else if (a == "--out")
            out = next();
        else if (a == "--generate")
            generate = next();
        else if (a == "--mosaic")
            mosaic = next();
        else if (a == "--scale")
            scale = std::atof(next());
        else if (a == "--size")
            std::sscanf(next(), "%dx%d", &dw, &dh);
        else if (a == "--quality")
            quality = std::atoi(next());
        else if (a == "--threads")
            threads = std::atoi(next());
        else if (a == "--tiled")
            tiled = true;
        else if (a == "--mode")
            modeBits = uint32_t(std::strtoul(next(), nullptr, 0)) & 0xFF00;
        else if (a == "--repeat")
            repeat = std::max(1, std::atoi(next()));
        else if (a == "--compare")
            compare = true;
        else if (a == "--thread-scaling")
            scaling = true;
        else if (a == "--portable")
            portable = true;
        else if (a == "--sixteen")
            sixteen = true;
        else if (a == "--zoom-stats")
            zoomStats = true;
        else if (a == "--sharpen")
            options.sharpenOn = 1, options.sharpenMethod = std::atoi(next());
        else if (a == "--sharpen-radius")
            options.sharpenRadius = std::atoi(next());
        else if (a == "--sharpen-amount")
            options.sharpenAmount = std::atof(next());
        else if (a == "--sharpen-level")
            options.sharpenLevel = std::atof(next());
        else if (a == "--sharpen-threshold")
            options.sharpenThreshold = std::atof(next());
        else if (a == "--grain")
            options.filmGrainOn = 1, options.filmGrainAmount = std::atoi(next());
        else if (a == "--grain-seed")
            options.filmGrainSeed = uint32_t(std::strtoul(next(), nullptr, 0));
        else if (a == "--watermark")
            options.watermarkOn = 1;
        else if (a == "--steps")
            options.reductionStepsPerOctave = std::atoi(next());
        else {
            std::fprintf(
                stderr,
                "usage: scalebench (--in FILE | --generate WxH[x16]) (--scale F | --size WxH) "
                "[--quality Q] [--threads N] [--tiled] [--repeat N] [--out FILE.png|.ppm] [--zoom-stats]\n"
                "  [--sixteen] [--portable] [--compare] [--thread-scaling] [--mosaic WxH]\n"
                "  [--sharpen 0|1|2] [--sharpen-radius R] [--sharpen-amount A] [--sharpen-level L]\n"
                "  [--sharpen-threshold T] [--grain PERCENT] [--grain-seed N] [--watermark] [--steps G]\n");
            return 2;
        }
    }
    Image src;
    // --generate wins over --in when both are given.
    if (!generate.empty()) {
        int w = 0, h = 0, depth = 8;
        // The depth is optional: 640x480 matches two numbers and keeps 8, 640x480x16 matches
        // three. Any depth other than 16 produces an 8-bit image.
        if (std::sscanf(generate.c_str(), "%dx%dx%d", &w, &h, &depth) < 2 || w <= 0 || h <= 0) return 2;
        src = Generate(w, h, depth == 16 ? 2 : 1);
    } else if (in.size() > 4 && in.substr(in.size() - 4) == ".png") {
        if (!ReadPNG(in.c_str(), src)) return Fail("reading the PNG", 1);
    } else if (!in.empty()) {
        if (!ReadPNM(in.c_str(), src)) return Fail("reading the PNM", 1);
    } else {
        return 2;
    }
    // Done before widening and before the output size is worked out, so --scale applies to the
    // mosaic's size and not to the size of the file.
    if (!mosaic.empty()) {
        int w = 0, h = 0;
        if (std::sscanf(mosaic.c_str(), "%dx%d", &w, &h) != 2 || w <= 0 || h <= 0) return 2;
        src = Mosaic(src, w, h);
    }
    if (sixteen) src = WidenTo16(src);
    // Has to come before the comparison and scaling branches, so that their jobs run under this
    // setting too.
    if (portable) stng::simd::ForcePortable();
    // Leaves before the size check because the comparison brings its own scales; --scale, --size,
    // --mode and the filter options have no effect on it.
    if (compare) return Compare(src, repeat);
    // A positive --scale replaces any --size. Rounding is to nearest with a floor of 1, so a
    // 5-pixel side at 0.5 becomes 3 and a very small factor still leaves one pixel.
    if (scale > 0) {
        dw = std::max(1, int(std::lround(src.width * scale)));
        dh = std::max(1, int(std::lround(src.height * scale)));
    }
    if (dw <= 0 || dh <= 0) return 2;
    if (scaling) return ThreadScaling(src, dw, dh, repeat);

    const uint32_t processors =
        threads <= 0 ? std::max(1u, std::thread::hardware_concurrency()) : uint32_t(threads);
    // Row order and layout must each be 1 or 2. A --mode value that leaves either at 0 is rejected
    // here, before any job is set up.
    if (((modeBits >> 8) & 0xF) != 1 && ((modeBits >> 8) & 0xF) != 2) return 2;
    if (((modeBits >> 12) & 0xF) != 1 && ((modeBits >> 12) & 0xF) != 2) return 2;
    const uint32_t format = src.channels == 1 ? (src.bytes == 2 ? kScaleFormatGray16 : kScaleFormatGray8)
                                              : (src.bytes == 2 ? kScaleFormatRGB16 : kScaleFormatRGB8);
    // The result is gathered into an image of its own only when it is
    // written out, so the peak memory shows the engine's working memory next
    // to the client buffers and nothing more.
    Image dst = Blank(src, dw, dh, !out.empty());
    // Switched on before the job runs, as the counters are read right after it.
    if (zoomStats) stng::SetZoomCounting(true);
    const double best =
        RunJob(src, dst, options, JobPlan{quality, processors, tiled, modeBits, repeat, !out.empty()});
    if (best < 0) return Fail("the scale job", int(-best));
    if (zoomStats) {
        // Counted over every repeat; the shares and averages do not depend on
        // how many there were.
        const stng::ZoomCounters z = stng::ReadZoomCounters();
        // The counts stay 0 when no such blocks were processed; the test skips the line and also
        // keeps the percentage from dividing by zero. Textured blocks can be 0 on their own, so
        // those divisions are guarded separately.
        if (z.blocks)
            std::printf("fractal blocks %llu: textured %.1f %%, candidates scored per textured block %.1f "
                        "(%.1f completed), no candidate %llu\n",
                        (unsigned long long)z.blocks, 100.0 * double(z.texturedBlocks) / double(z.blocks),
                        z.texturedBlocks ? double(z.candidatesScored) / double(z.texturedBlocks) : 0.0,
                        z.texturedBlocks ? double(z.candidatesCompleted) / double(z.texturedBlocks) : 0.0,
                        (unsigned long long)z.fallbackBlocks);
        if (z.fazooSamples)
            std::printf("fast fractal samples %llu: with an edge %.1f %%\n",
                        (unsigned long long)z.fazooSamples,
                        100.0 * double(z.fazooEdgeSamples) / double(z.fazooSamples));
    }
    // Output pixels, not source pixels: 4000x3000 is 12 MP, and a best time of 0.5 s gives 24
    // MP/s.
    const double mp = double(dw) * dh / 1e6;
    // Quality 0 prints this line even with no filter on, because the steps setting applies to that
    // scaler.
    if (options.sharpenOn || options.filmGrainOn || options.watermarkOn || quality == 0)
        std::printf("filters:%s%s%s steps per doubling %d\n", options.sharpenOn ? " sharpen" : "",
                    options.filmGrainOn ? " grain" : "", options.watermarkOn ? " watermark" : "",
                    options.reductionStepsPerOctave);
    std::printf(
        "%dx%d %s -> %dx%d quality %d threads %u %s mode 0x%04x: %.3f s, %.1f MP/s out, peak %ld MiB\n",
        src.width, src.height, src.bytes == 2 ? "16-bit" : "8-bit", dw, dh, quality, processors,
        tiled ? "tiled" : "untiled", p_mode(format, modeBits), best, mp / best, peakKiB() / 1024);
    // The extension alone picks the writer: .ppm and .pgm both go to WritePNM, which chooses P5 or
    // P6 from the channel count, and any other name is written as PNG.
    const bool pnm =
        out.size() > 4 && (out.substr(out.size() - 4) == ".ppm" || out.substr(out.size() - 4) == ".pgm");
    if (!out.empty() && !(pnm ? WritePNM(out.c_str(), dst) : WritePNG(out.c_str(), dst)))
        return Fail("writing the output", 1);
    return 0;
}
