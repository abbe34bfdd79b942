// The data source's full-size write-back: every plane of a layer resampled
// band by band by one engine job that runs the planes alike, straight into
// the destination image.

#include <QCoreApplication>
#include <algorithm>
#include <atomic>
#include <cstring>
#include <sys/mman.h>
#include <thread>
#include <vector>
#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include "MXCustomDataSource.h"
#include "MXGlueShared.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/moduleframework/KMFDoc.h"

using mxglue::nearlyOne;

namespace {

// How many bytes of engine output are interleaved before they are
// converted: a few rows, well inside a core's second-level cache.
constexpr size_t kConvertRowsBytes = size_t(128) << 10;

// Runs fn(first, end) over row ranges: on this thread, or split over the
// processors when the job runs on all of them (the engine's bands are then
// large, and one thread moving their samples would idle the others).
template <typename Fn>
void forRows(int32_t rows, bool parallel, const Fn& fn, int32_t minRowsPerWorker = 64) {
    const int32_t workers = parallel ? std::clamp(int32_t(std::thread::hardware_concurrency()), 1,
                                                  std::max(1, rows / std::max(1, minRowsPerWorker)))
                                     : 1;
    if (workers <= 1) {
        fn(0, rows);
        return;
    }
    // A band whose thread cannot be made runs on the caller.
    const int32_t step = (rows + workers - 1) / workers;
    VXThreads::runParts(workers, "writing back rows", [&fn, rows, step](int w) {
        const int32_t a = std::min(rows, w * step), b = std::min(rows, a + step);
        if (a < b) fn(a, b);
    });
}

// Moving samples between one band's planes and interleaved rows. The
// sample size and the plane count are fixed at compile time and every
// pointer and count is a local, so the loops keep them in registers and
// vectorise; a run-time count (or a count read through a reference, which a
// byte store might alias) costs more than the sample it moves.
template <typename T, int N> void splitRowN(const uint8_t* src, uint8_t* const* planes, int32_t w) {
    constexpr size_t kS = sizeof(T);
    if constexpr (N == 1) {
        std::memcpy(planes[0], src, size_t(w) * kS);
    } else {
        uint8_t* p[N];
        for (int i = 0; i < N; ++i)
            p[i] = planes[i];
        for (int32_t x = 0; x < w; ++x)
            for (int i = 0; i < N; ++i)
                std::memcpy(p[i] + size_t(x) * kS, src + (size_t(x) * N + i) * kS, kS);
    }
}

#if defined(__x86_64__)
// Three planes into RGB rows with byte shuffles: 16 bytes of each plane
// give 48 bytes of output in nine shuffles. The compiler does not find this
// for a group of three (it does for two and four).
template <size_t S> struct Interleave3Masks {
    alignas(16) uint8_t m[3][3][16]; // [output block][plane][byte]
    constexpr Interleave3Masks() : m{} {
        for (int c = 0; c < 3; ++c)
            for (int plane = 0; plane < 3; ++plane)
                for (int k = 0; k < 16; ++k) {
                    const int j = 16 * c + k, sample = j / int(S);
                    m[c][plane][k] =
                        sample % 3 == plane ? uint8_t(int(S) * (sample / 3) + j % int(S)) : uint8_t(0x80);
                }
    }
};

template <size_t S>
__attribute__((target("ssse3"))) int32_t interleave3Ssse3(const uint8_t* r, const uint8_t* g,
                                                          const uint8_t* b, uint8_t* dst, int32_t w) {
    static constexpr Interleave3Masks<S> kMasks;
    constexpr int32_t kStep = int32_t(16 / S); // pixels per block
    int32_t x = 0;
    for (; x + kStep <= w; x += kStep) {
        const size_t at = size_t(x) * S;
        const __m128i R = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r + at));
        const __m128i G = _mm_loadu_si128(reinterpret_cast<const __m128i*>(g + at));
        const __m128i B = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at));
        for (int c = 0; c < 3; ++c) {
            const __m128i* m = reinterpret_cast<const __m128i*>(kMasks.m[c]);
            const __m128i v = _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(R, _mm_load_si128(m)),
                                                        _mm_shuffle_epi8(G, _mm_load_si128(m + 1))),
                                           _mm_shuffle_epi8(B, _mm_load_si128(m + 2)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + at * 3 + 16 * size_t(c)), v);
        }
    }
    return x; // the pixels done; the caller finishes the row
}

bool haveSsse3() {
    static const bool have = __builtin_cpu_supports("ssse3");
    return have;
}
#endif

template <typename T, int N> void interleaveRowN(const uint8_t* const* planes, uint8_t* dst, int32_t w) {
    constexpr size_t kS = sizeof(T);
    int32_t first = 0;
#if defined(__x86_64__)
    if constexpr (N == 3)
        if (haveSsse3()) first = interleave3Ssse3<kS>(planes[0], planes[1], planes[2], dst, w);
#endif
    if constexpr (N == 1) {
        std::memcpy(dst, planes[0], size_t(w) * kS);
    } else {
        const uint8_t* p[N];
        for (int i = 0; i < N; ++i)
            p[i] = planes[i];
        for (int32_t x = first; x < w; ++x)
            for (int i = 0; i < N; ++i)
                std::memcpy(dst + (size_t(x) * N + i) * kS, p[i] + size_t(x) * kS, kS);
    }
}

template <typename T> void splitRowAny(const uint8_t* src, uint8_t* const* planes, int32_t n, int32_t w) {
    constexpr size_t kS = sizeof(T);
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* d = planes[i];
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(d + size_t(x) * kS, src + (size_t(x) * n + i) * kS, kS);
    }
}

template <typename T>
void interleaveRowAny(const uint8_t* const* planes, uint8_t* dst, int32_t n, int32_t w) {
    constexpr size_t kS = sizeof(T);
    for (int32_t i = 0; i < n; ++i) {
        const uint8_t* s = planes[i];
        for (int32_t x = 0; x < w; ++x)
            std::memcpy(dst + (size_t(x) * n + i) * kS, s + size_t(x) * kS, kS);
    }
}

template <typename T> void splitRow(const uint8_t* src, uint8_t* const* planes, int32_t n, int32_t w) {
    switch (n) {
    case 1:
        return splitRowN<T, 1>(src, planes, w);
    case 2:
        return splitRowN<T, 2>(src, planes, w);
    case 3:
        return splitRowN<T, 3>(src, planes, w);
    case 4:
        return splitRowN<T, 4>(src, planes, w);
    default:
        return splitRowAny<T>(src, planes, n, w);
    }
}

template <typename T> void interleaveRow(const uint8_t* const* planes, uint8_t* dst, int32_t n, int32_t w) {
    switch (n) {
    case 1:
        return interleaveRowN<T, 1>(planes, dst, w);
    case 2:
        return interleaveRowN<T, 2>(planes, dst, w);
    case 3:
        return interleaveRowN<T, 3>(planes, dst, w);
    case 4:
        return interleaveRowN<T, 4>(planes, dst, w);
    default:
        return interleaveRowAny<T>(planes, dst, n, w);
    }
}

// Rows [y0, y1) of a band: `src` interleaved rows of n samples a pixel into
// n planes of w samples a row (plane i at planes + i * planeBytes).
void splitRows(const uint8_t* src, size_t srcRowBytes, uint8_t* planes, size_t planeBytes, int32_t n,
               int32_t bytes, int32_t w, int32_t y0, int32_t y1) {
    std::vector<uint8_t*> row(static_cast<size_t>(n));
    const size_t planeRowBytes = size_t(w) * size_t(bytes);
    for (int32_t y = y0; y < y1; ++y) {
        for (int32_t i = 0; i < n; ++i)
            row[size_t(i)] = planes + planeBytes * size_t(i) + size_t(y) * planeRowBytes;
        const uint8_t* s = src + size_t(y) * srcRowBytes;
        if (bytes == 2)
            splitRow<uint16_t>(s, row.data(), n, w);
        else
            splitRow<uint8_t>(s, row.data(), n, w);
    }
}

// The reverse, in place: rows [y0, y1) of `rows` hold n planes of w
// samples one after the other (plane i at i x w samples into the row);
// each row comes out interleaved. A row is copied aside first (it stays in
// cache) and interleaved back from the copy. After every `group` rows,
// rowsDone(first, end) gets them while they are still in cache; false
// stops.
template <typename Fn>
bool interleaveRowsInPlace(uint8_t* rows, size_t rowBytes, int32_t n, int32_t bytes, int32_t w, int32_t y0,
                           int32_t y1, int32_t group, const Fn& rowsDone) {
    const size_t planeRowBytes = size_t(w) * size_t(bytes);
    std::vector<uint8_t> copy(planeRowBytes * size_t(n));
    std::vector<const uint8_t*> planes(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        planes[size_t(i)] = copy.data() + planeRowBytes * size_t(i);
    group = std::max(1, group);
    for (int32_t first = y0; first < y1; first += group) {
        const int32_t end = std::min(y1, first + group);
        for (int32_t y = first; y < end; ++y) {
            uint8_t* d = rows + size_t(y) * rowBytes;
            std::memcpy(copy.data(), d, copy.size());
            if (bytes == 2)
                interleaveRow<uint16_t>(planes.data(), d, n, w);
            else
                interleaveRow<uint8_t>(planes.data(), d, n, w);
        }
        if (!rowsDone(first, end)) return false;
    }
    return true;
}

} // namespace

namespace {

// 16-bit samples to 8 bits exactly as the file writers bring a 16-bit
// picture to 8 bits (the nearest step of v / 65535 x 255, in doubles).
void roundRowTo8(const uint8_t* from, uint8_t* to, size_t samples) {
    for (size_t i = 0; i < samples; ++i) {
        uint16_t v;
        std::memcpy(&v, from + 2 * i, 2);
        to[i] = uint8_t(uint32_t(double(v) / 65535.0 * 255.0 + 0.5));
    }
}

} // namespace

VXResult MXCustomDataSource::writeLayerPlanes(const MXLayerRecord& record) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    VXImageRef layerImage = record.layerImage ? record.layerImage : mAccess.source;
    VXImageRef destination = record.destination ? record.destination : mAccess.destination;
    if (!layerImage || !destination) return VX_LOG_EVENT(kVXErrNullObject);
    const int32_t n = VXImageGetNumPlanes(destination);
    VX_SOFT_ASSERT(n > 0, return kVXErrInternal);

    bool stageBegun = false;
    if (useWaitCursor) {
        if (mDocument) mDocument->beginBusyCursor(0);
    } else if (mProgress) {
        QString name = mDocument ? mDocument->layerNameText(record.layerId) : QString();
        const QString text = QCoreApplication::translate("MXCustomDataSource", "Writing RGBA channels: %1")
                                 .arg(name, 0, QChar(' '));
        if (!mProgress->beginStage(text, 100)) return kVXErrCancelled;
        stageBegun = true;
    }
    VXResult err = kVXNoErr;
    err = writeLayerBands(record, layerImage, destination);
    if (useWaitCursor) {
        if (mDocument) mDocument->endBusyCursor();
    } else if (stageBegun) {
        if (!err && !mProgress->updateStage(100)) err = kVXErrCancelled;
        mProgress->endStage();
    }
    return err;
}

VXResult MXCustomDataSource::writeLayerBands(const MXLayerRecord& record, VXImageRef layerImage,
                                             VXImageRef output) {
    // Where the bands go: the output, or with a row sink the image of the
    // band of rows in progress (the output then gives the origin and the
    // layout only).
    VXImageRef destination = output;
    const MXRowSink* sink = record.rowSink;
    VXImageOwner rowBand;
    const VXRect origin = VXImageGetBounds(output);
    // A finished band goes to the sink on a thread of its own while the
    // engine makes the next band into the other row buffer: the file's
    // encoder (one core) no longer holds up every worker at the end of each
    // band, so the bands can be short. One band is written at a time, in
    // order; its buffer is taken again only once it is written.
    struct Writer {
        std::thread thread;
        VXImageOwner band;
        VXResult result = kVXNoErr;
        VXResult wait() {
            if (thread.joinable()) thread.join();
            band.reset();
            return result;
        }
        ~Writer() { wait(); }
    } writer;
    int32_t rowBuffer = 0; // the buffer the band in progress is made in
    auto handOn = [&]() -> VXResult {
        if (!rowBand) return kVXNoErr;
        VXImageOwner done(rowBand.release());
        destination = output;
        if (VXResult e = writer.wait()) return e; // the band before, written or failed
        writer.band = std::move(done);
        rowBuffer ^= 1;
        const auto write = [&writer, sink]() { writer.result = (*sink)(writer.band.get()); };
        if (!VXThreads::tryStart(&writer.thread, "the band writer", write)) write();
        return kVXNoErr;
    };
    const MXScene& D = record.scene;
    const int32_t n = VXImageGetNumPlanes(destination);
    // The engine's samples are the layer's; without a conversion the
    // destination's must be the same.
    VXColorTransformRef conversion = record.conversion;
    // Rounded from 16 bits: the destination keeps the engine's 16-bit
    // samples' rows interleaved, 8 bits a sample.
    const bool rounded = conversion && record.roundAfterConversion;
    if (rounded &&
        (VXImageGetPlaneBytes(destination) != 1 || VXImageGetDataSourceType(destination) == kVXImagePlanar ||
         VXImageGetColBytes(destination) != size_t(VXImageGetNumPlanes(destination))))
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    const int32_t bytes = VXImageGetPlaneBytes(layerImage);
    if (bytes != 1 && bytes != 2) return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    if (!conversion && VXImageGetPlaneBytes(destination) != bytes)
        return VX_LOG_EVENT(kVXErrUnsupportedDepth);
    const int32_t srcX = mxPixelStart(D.left, 1), srcY = mxPixelStart(D.top, 1);
    const int32_t srcW = mxPixelCount(D.left, D.width, 1), srcH = mxPixelCount(D.top, D.height, 1);
    const int32_t dstW = mxPixelCount(D.left, D.width, D.scaleX),
                  dstH = mxPixelCount(D.top, D.height, D.scaleY);
    if (srcW < 1 || srcH < 1 || dstW < 1 || dstH < 1) return VX_LOG_EVENT(kVXErrBadArgument);

    const ScaleGlobalOptions options = record.engine.jobOptions();
    const int32_t quality = engineQuality >= 0 ? engineQuality : (nearlyOne(zoom) && algorithm == 0 ? 0 : 16);
    // Every plane is scaled as a single-channel picture, all of them by one
    // job that runs them alike: one set of workers and working stores for
    // the band's planes (a job per plane kept a set each, three times the
    // engine's memory for one plane's work at a time), and each band's
    // cells of every plane shared among the workers at once.
    const uint32_t mode =
        kScaleLayoutPlanar | kScaleRowsTopDown | (bytes == 1 ? kScaleFormatGray8 : kScaleFormatGray16);
    // Planes the layer lacks (a transparency the destination has) are opaque.
    const int32_t present = std::min(n, VXImageGetNumPlanes(layerImage));
    Job job;
    mLastBandCount = 0;
    VXResult err = setupJob(options, srcW, srcH, dstW, dstH, mode, quality, &job, n, sink != nullptr);
    // One band of every plane is read in one pass over the layer and
    // written in one pass over the destination, instead of one pass per
    // plane over images far larger than any cache.
    std::vector<void*> srcPlanes(static_cast<size_t>(n)), dstPlanes(static_cast<size_t>(n));
    std::vector<int32_t> srcStrides(static_cast<size_t>(n)), dstStrides(static_cast<size_t>(n));
    while (!err) {
        const Job& lead = job;
        mInputTile.setup(MXScene(1, 1, srcX + lead.srcRect()[0], srcY + lead.srcRect()[1], lead.srcRect()[2],
                                 lead.srcRect()[3]),
                         present, bytes, false);
        mStripTile.setup(
            MXScene(1, 1, lead.dstRect()[0], lead.dstRect()[1], lead.dstRect()[2], lead.dstRect()[3]), n,
            bytes, false);
        const int32_t iw = mInputTile.pixelWidth(), ih = mInputTile.pixelHeight();
        const int32_t ow = mStripTile.pixelWidth(), oh = mStripTile.pixelHeight();
        const size_t inPlane = size_t(iw) * ih * bytes;
        const size_t need = inPlane * size_t(n);
        if (mPlaneScratch.size < need) {
            // Made once for the largest band the engine announced: the first
            // band is often smaller than the rest, and growing means a second
            // mapping and a second round of page faults.
            // No band reads more than the whole source: the engine's bound
            // (its band side with the kernel's margins, squared) can be ten
            // times the source of an enlargement, and every byte reserved
            // is faulted in.
            const int64_t wholeSource = int64_t(srcW) * int64_t(srcH);
            const size_t largest =
                size_t(std::clamp<int64_t>(lead.maxSrcPixels, 0, wholeSource)) * size_t(bytes) * size_t(n);
            const bool parallel = options.multiThreaded != 0;
            if (!mPlaneScratch.reserve(std::max(need, largest), parallel) &&
                !mPlaneScratch.reserve(need, parallel)) {
                err = VX_LOG_EVENT(kVXErrNoMemory);
                break;
            }
        }
        uint8_t* inBase = mPlaneScratch.data;
        // Where the band's output goes: straight into the destination's rows
        // when it keeps exactly these planes side by side, else into the
        // strip tile. Each plane's step writes its samples side by side in
        // the band's own rows (plane i at i x width samples into each row),
        // and one pass then interleaves each row in place: no scratch planes
        // as large as the output band, whose fresh pages would cost more to
        // fault in than the engine spends on them.
        const VXRect w = mxImageRect(output, mStripTile.pixelLeft(), mStripTile.pixelTop(), ow, oh);
        if (sink) {
            // The engine's tiles run along each row of tiles before the next
            // (all of a row's tiles share its rows): a tile below the band
            // in progress means the band is finished.
            if (rowBand && w.y != VXImageGetBounds(rowBand.get()).y && (err = handOn())) break;
            if (!rowBand) {
                const VXRect rows{origin.x, w.y, dstW, oh};
                if (VXImageGetDataSourceType(output) != kVXImagePlanar) {
                    // Every band in one of two buffers taken in turn (see
                    // Writer), each made for the tallest band the engine
                    // names: a fresh image a band would take fresh pages
                    // each time, and the image library keeps a freed one a
                    // while for reuse (resident still), so more bands'
                    // memory was held than are in use.
                    const size_t rowBytes =
                        size_t(dstW) * size_t(n) * size_t((VXImageGetDepth(output) + 7) / 8);
                    const size_t need = rowBytes * size_t(oh);
                    PlaneScratch& scratch = mRowScratch[rowBuffer];
                    if (scratch.size < need &&
                        !scratch.reserve(rowBytes * size_t(std::max(oh, lead.maxDstRows)),
                                         options.multiThreaded != 0) &&
                        !scratch.reserve(need, options.multiThreaded != 0)) {
                        err = VX_LOG_EVENT(kVXErrNoMemory);
                        break;
                    }
                    if ((err = VXImageCreateMemory(
                             rows, VXImageGetDepth(output), n, VXImageGetColorSpaceType(output),
                             VXImageGetTransparency(output), scratch.data, rowBytes, rowBand.out()))) {
                        err = VX_LOG_EVENT(err);
                        break;
                    }
                } else if ((err = VXImageCreateWithParams2(
                                rows, VXImageGetDepth(output), n, VXImageGetColorSpaceType(output),
                                VXImageGetTransparency(output), kVXImagePlanar, rowBand.out()))) {
                    break; // logged by the image library
                }
                destination = rowBand.get();
            }
            const VXRect band = VXImageGetBounds(rowBand.get());
            VX_SOFT_ASSERT(w.y + oh == band.y + band.height && VXRectContains(band, w), err = kVXErrInternal);
            if (err) break;
        }
        uint8_t* direct = nullptr;
        size_t directRowBytes = 0;
        if (VXImageGetDataSourceType(destination) != kVXImagePlanar &&
            VXImageGetColBytes(destination) == size_t(n) * size_t(bytes) &&
            VXRectContains(VXImageGetBounds(destination), w) &&
            VXImageGetRowBytes(destination) <= size_t(INT32_MAX)) {
            direct = VXImageGetSamplePointer(destination, w.x, w.y, 0);
            directRowBytes = VXImageGetRowBytes(destination);
        }
        uint8_t* target = direct;
        size_t targetRowBytes = directRowBytes;
        VXImageOwner band; // with a conversion: the band's engine samples as an image
        if (!direct && conversion) {
            // The band goes through the conversion into samples of another
            // size: the engine writes it into a scratch band, mapped for
            // this band and grown only for a larger one (the engine's
            // largest band is an upper bound that can be several times
            // the bands it names, and every byte of it would be touched).
            const size_t bandBytes = size_t(ow) * size_t(oh) * size_t(n) * size_t(bytes);
            if (mBandScratch.size < bandBytes &&
                !mBandScratch.reserve(bandBytes, options.multiThreaded != 0)) {
                err = VX_LOG_EVENT(kVXErrNoMemory);
                break;
            }
            target = mBandScratch.data;
            targetRowBytes = size_t(ow) * size_t(n) * size_t(bytes);
        } else if (!direct) {
            if (mStripTile.reserve() != 0) {
                err = VX_LOG_EVENT(kVXErrNoMemory);
                break;
            }
            target = mStripTile.data();
            targetRowBytes = size_t(mStripTile.rowBytes);
        }
        if (conversion) {
            // Converted in place when the engine wrote straight into the
            // destination (the conversion then keeps the layout).
            if (direct) {
                band.reset(VXImageRetain(destination));
            } else if ((err = VXImageCreateMemory(w, 8 * bytes, n, VXImageGetColorSpaceType(destination),
                                                  VXImageGetTransparency(destination), target, targetRowBytes,
                                                  band.out()))) {
                err = VX_LOG_EVENT(err);
                break;
            }
        }
        // The band's pixels: straight from the layer's rows when it keeps
        // exactly these planes side by side, else read into the input tile.
        const VXRect r = mxImageRect(layerImage, mInputTile.pixelLeft(), mInputTile.pixelTop(), iw, ih);
        const uint8_t* tile = nullptr;
        size_t tileRowBytes = 0;
        if (VXImageGetDataSourceType(layerImage) != kVXImagePlanar &&
            VXImageGetColBytes(layerImage) == size_t(present) * size_t(bytes) &&
            VXRectContains(VXImageGetBounds(layerImage), r)) {
            tile = VXImageGetSamplePointer(layerImage, r.x, r.y, 0);
            tileRowBytes = VXImageGetRowBytes(layerImage);
        }
        if (!tile) {
            if (mInputTile.reserve() != 0) {
                err = VX_LOG_EVENT(kVXErrNoMemory);
                break;
            }
            if ((err = VXImageRead2(layerImage, r, 0, present - 1, mInputTile.data(),
                                    size_t(mInputTile.rowBytes), 0)))
                break;
            tile = mInputTile.data();
            tileRowBytes = size_t(mInputTile.rowBytes);
        }
        // Split the band into its planes in one pass over it, then run each
        // plane's step.
        {
            forRows(ih, options.multiThreaded != 0, [=](int32_t y0, int32_t y1) {
                splitRows(tile, tileRowBytes, inBase, inPlane, present, bytes, iw, y0, y1);
            });
        }
        for (int32_t i = present; i < n; ++i)
            std::memset(inBase + inPlane * size_t(i), 0xFF, inPlane);
        for (int32_t i = 0; i < n; ++i) {
            srcPlanes[size_t(i)] = inBase + inPlane * size_t(i);
            srcStrides[size_t(i)] = iw * bytes;
            dstPlanes[size_t(i)] = target + size_t(i) * size_t(ow) * size_t(bytes);
            dstStrides[size_t(i)] = int32_t(targetRowBytes);
        }
        if ((err = runPlanesStep(srcPlanes.data(), srcStrides.data(), dstPlanes.data(), dstStrides.data(),
                                 &job)))
            break;
        ++mLastBandCount;
        if (conversion) {
            // A few rows at a time, interleaved and converted while they are
            // in cache: no second pass over the whole result.
            const int32_t group = int32_t(std::max<size_t>(1, kConvertRowsBytes / targetRowBytes));
            std::atomic<VXResult> failed{kVXNoErr};
            VXImageRef src = band.get();
            forRows(oh, options.multiThreaded != 0, [&, src](int32_t y0, int32_t y1) {
                interleaveRowsInPlace(
                    target, targetRowBytes, n, bytes, ow, y0, y1, group, [&](int32_t first, int32_t end) {
                        const VXRect rows{w.x, w.y + first, w.width, end - first};
                        VXResult e = kVXNoErr;
                        if (rounded) {
                            // In 16 bits in place, then rounded into the
                            // destination's 8 as the file writers round.
                            e = VXColorTransformApply(conversion, src, src, rows, 1);
                            for (int32_t y = first; !e && y < end; ++y)
                                roundRowTo8(target + size_t(y) * targetRowBytes,
                                            VXImageGetSamplePointer(destination, w.x, w.y + y, 0),
                                            size_t(ow) * size_t(n));
                        } else {
                            e = VXColorTransformApply(conversion, src, destination, rows, 1);
                        }
                        if (e) failed.store(e);
                        return e == kVXNoErr && failed.load() == kVXNoErr;
                    });
            });
            if ((err = failed.load())) break; // logged by the conversion
        } else {
            if (n > 1)
                forRows(oh, options.multiThreaded != 0, [=](int32_t y0, int32_t y1) {
                    interleaveRowsInPlace(target, targetRowBytes, n, bytes, ow, y0, y1, oh,
                                          [](int32_t, int32_t) { return true; });
                });
            if (!direct && (err = VXImageWrite2(destination, w, 0, n - 1, mStripTile.data(),
                                                size_t(mStripTile.rowBytes), 0)))
                break;
        }
        if (!useWaitCursor && mProgress && !mProgress->updateStage(lead.percent())) {
            err = kVXErrCancelled; // the user's cancel: stop between bands
            break;
        }
        if (lead.done()) {
            if (sink) err = handOn();
            break;
        }
    }
    // The last band written (or the one being written when the engine
    // failed let finish) before its buffer goes.
    if (VXResult written = writer.wait(); !err) err = written;
    // The engine's workers and their working stores go with the job.
    endJob(&job);
    // The converted road's scratch band and the bands handed on are each as
    // large as a band of the enlarged result: given back at once.
    rowBand.reset();
    mBandScratch.release();
    mRowScratch[0].release();
    mRowScratch[1].release();
    return err;
}

bool MXCustomDataSource::PlaneScratch::reserve(size_t bytes, bool parallel) {
    release();
    if (bytes == 0) return false;
    void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return false;
    // Huge pages where the system grants them: a band's planes run to
    // hundreds of megabytes, and taking them in 4 KiB faults costs more
    // than a whole band of engine work (each fault is a trap, and under a
    // hypervisor a slow one).
    madvise(p, bytes, MADV_HUGEPAGE);
    data = static_cast<uint8_t*>(p);
    size = bytes;
    // Touched once here, before any engine worker writes to it, in slices
    // of whole huge pages (each slice's faults are its own).
    constexpr size_t kSlice = size_t(2) << 20;
    const size_t slices = (size + kSlice - 1) / kSlice;
    uint8_t* base = data;
    const size_t total = size;
    forRows(
        int32_t(std::min<size_t>(slices, INT32_MAX)), parallel,
        [base, total](int32_t a, int32_t b) {
            const size_t from = size_t(a) * kSlice, to = std::min(total, size_t(b) * kSlice);
            if (from < to) std::memset(base + from, 0, to - from);
        },
        4);
    return true;
}

void MXCustomDataSource::PlaneScratch::release() {
    if (data) munmap(data, size);
    data = nullptr;
    size = 0;
}
