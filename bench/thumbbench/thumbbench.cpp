// Thumbnails per second through the preview service's thumbnail engine.
//
//   thumbbench [--files N | --photos FOLDER] [--size S] [--threads T] [--dir FOLDER] [--keep]
//
// Writes N photo-like JPEGs of 12, 16, 20 and 24 megapixels (in turn), then
// times, each on T threads (default: the processors):
//   engine cold   - the engine with an empty disk cache (decode, orient,
//                   fit, sRGB, cache write)
//   engine warm   - a new service over the same disk cache (a restart)
//   direct thumb  - VXImageFormatDecodeForThumbnail + fit, no engine
//   direct full   - VXImageFormatCreateDocFromFile (whole decode) + fit
//   vipsthumbnail - when it is on the PATH (one process per file)
// and the resident memory of 10,000 keys (entries with a queued job each).
//
//   thumbbench --tiff WxH [--depth 8|16] [--size S] [--dir FOLDER] [--keep]
//
// Instead writes one large RGB TIFF in four layouts (LZW strips,
// uncompressed strips, LZW tiles, strips with a reduced image as a SubIFD),
// then times each in a fresh process (so each peak resident size is its
// own): the thumbnail decode + fit, and the whole decode + fit, with the
// peak resident size (VmHWM).

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <thread>
#include <unistd.h>
#include <vector>

#include "benchphoto.h"
#include "benchstats.h"
#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"

namespace {

// The second field of statm is the resident set in pages, so it is scaled by the page size: 2,500
// pages of 4,096 bytes give 2,500 * 4 = 10,000 KiB. This is the size now, which can fall again,
// unlike the peak that benchstats reads. If the file cannot be read the result is 0.
long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs work(i) for i in [0, n) on `threads` threads.
template <typename Work> void parallel(int n, int threads, Work&& work) {
    // Threads draw indexes from one shared counter instead of getting fixed shares, so a thread
    // with small photos goes on to the next while another is still on a large one. `threads` must
    // be at least 1, as the calling thread does no work itself.
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The atomic post-increment hands each index to exactly one thread. Each thread stops
            // on its first index past the end, so with n = 5 and 3 threads the counter finishes at
            // 8.
            for (int i = next++; i < n; i = next++)
                work(i);
        });
    // The workers hold references to `next` and `work`, so they must all end before this function
    // returns. Joining also makes a caller's timing cover the last item.
    for (auto& t : pool)
        t.join();
}

// One service lifetime: queue a thumbnail request per file, wait for all of them, read the
// counters and shut down. Each call makes its own service, so only the disk cache described by
// `params` carries over from one call to the next.
double engineRun(const QStringList& files, int size, int threads, VXImageCacheParams* params,
                 VXPreviewSvcCounts* out) {
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->setEngineThreads(threads);
    // The clock starts after the service is built and its thread count set, and stops before
    // shutdown, so neither end of the service's life is in the figure.
    const double start = benchstats::now();
    svc->resume();
    for (const QString& f : files) {
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(f, false));
        // The key is the bare file name, so a file has the same key in both the cold and the warm
        // run. This needs names that are unique within the list, which holds as the files come
        // from one folder.
        const VXExploreKey key(QFileInfo(f).fileName());
        p->setKey(key);
        p->setHighQualityThumbnailSize(QSize(size, size));
        p->setSerial(1);
        p->setCacheOriginal(true);
        p->setStateMachine(svc->getStateMachine("jpg", "accurate"));
        // The collection may come back null, hence the check before its release. The local
        // reference is given up once the parameters have been handed the collection.
        VXImageCacheCollection* c =
            VXImageCacheCollection::createCacheCollection(nullptr, nullptr, params, nullptr, key, nullptr);
        p->setDiskCacheCollection(c);
        if (c) c->Release();
        // The returned entry is not looked at. The call is made for the work it queues, which
        // waitForThumbnails below waits for.
        if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
        p->Release();
    }
    svc->waitForThumbnails(600000);
    const double took = benchstats::now() - start;
    *out = svc->counts();
    svc->shutdown();
    svc->Release();
    return took;
}

// --- Large TIFFs --------------------------------------------------------------

enum class TiffKind { Strips, Uncompressed, Tiles, StripsWithReduced };

// A photo-like sample: smooth gradients and a soft disc, with a few bits of
// noise below them (16-bit photographs are mostly noise in their low bits,
// which keeps LZW's gain realistic).
inline uint16_t sampleOf(uint32_t x, uint32_t y, int c, uint32_t w, uint32_t h, int depth) {
    // A sample depends only on its position, channel and the picture size, with no random state.
    // So strips and tiles of the same picture hold the same pixels, and neighbouring tiles meet
    // without a seam whatever the order they are written in.
    const double dx = double(x) - w / 2.0, dy = double(y) - h / 2.0;
    // The disc is 1 at the centre and falls to 0 where the squared distance reaches 0.2 * w * w, a
    // radius of about 0.447 of the width: some 447 pixels in a picture 1,000 wide. The max keeps
    // it at 0 beyond that.
    const double disc = std::max(0.0, 1.0 - (dx * dx + dy * dy) / (0.2 * double(w) * w));
    // Every channel stays between 0.1 and 0.9. With the noise added, the largest 8-bit sample is
    // about 0.9 * 250 + 3 = 228 and the largest 16-bit one about 0.9 * 64000 + 31 * 16 = 58,096,
    // so the limits below are not reached.
    const double v = c == 0 ? 0.1 + 0.8 * x / w : c == 1 ? 0.1 + 0.6 * y / h + 0.2 * disc : 0.9 - 0.7 * disc;
    // The unsigned products wrap on purpose, and the shift by 27 keeps the top 5 of 32 bits.
    const uint32_t noise = (x * 2654435761u ^ y * 40503u ^ uint32_t(c) * 97u) >> 27; // 0 ... 31
    if (depth == 8) return uint16_t(std::min(255.0, v * 250 + (noise & 3)));
    return uint16_t(std::min(65535.0, v * 64000 + noise * 16));
}

// Rows [y0, y0 + rows) of columns [x0, x0 + cols) of a picture of w x h,
// interleaved RGB, into `out` (stride `stride` pixels).
void fillRect(std::vector<uint8_t>& out, uint32_t x0, uint32_t y0, uint32_t cols, uint32_t rows,
              uint32_t stride, uint32_t w, uint32_t h, int depth) {
    const size_t pb = size_t(depth / 8);
    // The whole buffer is zeroed first because a tile at the right or bottom edge is only partly
    // covered by the picture. In a picture 1,000 wide, the tile starting at column 512 gets 488
    // real columns and 24 black ones. Repeated calls with the same vector reuse its storage.
    out.assign(size_t(stride) * rows * 3 * pb, 0);
    for (uint32_t y = 0; y < rows && y0 + y < h; ++y)
        for (uint32_t x = 0; x < cols && x0 + x < w; ++x)
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = sampleOf(x0 + x, y0 + y, c, w, h, depth);
                // Byte offset of one sample. For a stride of 512, row 1, column 2, channel 1 and 2
                // bytes a sample it is ((512 + 2) * 3 + 1) * 2 = 3,086.
                uint8_t* at = out.data() + ((size_t(y) * stride + x) * 3 + size_t(c)) * pb;
                // 16-bit samples go in with the machine's own byte order, which is what libtiff
                // expects from its callers.
                if (depth == 16)
                    std::memcpy(at, &v, 2);
                else
                    *at = uint8_t(v);
            }
}

// Writes one complete directory: the tags, then the pixels, then the directory itself. libtiff
// fixes the layout when the first pixels are written, so every tag must be set before that. After
// TIFFWriteDirectory the handle is ready for another directory, which lets writeBigTiff call this
// twice.
bool writeTiffDirectory(TIFF* tiff, uint32_t w, uint32_t h, int depth, bool tiled, bool compressed,
                        uint32_t subfileType) {
    TIFFSetField(tiff, TIFFTAG_SUBFILETYPE, subfileType);
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, uint16_t(depth));
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3));
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, compressed ? COMPRESSION_LZW : COMPRESSION_NONE);
    // The predictor is a tag of the LZW codec, so it can be set only after the compression has
    // been chosen. It stores differences between neighbouring pixels, which are small in a smooth
    // gradient and pack better.
    if (compressed) TIFFSetField(tiff, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    std::vector<uint8_t> buffer;
    if (tiled) {
        const uint32_t side = 512;
        TIFFSetField(tiff, TIFFTAG_TILEWIDTH, side);
        TIFFSetField(tiff, TIFFTAG_TILELENGTH, side);
        for (uint32_t y = 0; y < h; y += side)
            for (uint32_t x = 0; x < w; x += side) {
                // libtiff takes whole tiles even at the edges, so the buffer is always 512 x 512
                // with a stride of 512, however little of it lies inside the picture.
                fillRect(buffer, x, y, side, side, side, w, h, depth);
                if (TIFFWriteTile(tiff, buffer.data(), x, y, 0, 0) < 0) return false;
            }
    } else {
        // Strips of about 256 KiB, as our own writer makes them.
        const uint32_t rowBytes = w * 3 * uint32_t(depth / 8);
        // The rows that fit into 262,144 bytes: at 20,000 pixels wide and 16 bits a row is 120,000
        // bytes, giving 2 rows a strip. At 50,000 wide a row is 300,000 bytes and the division
        // gives 0, so the max raises it to 1.
        TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, std::max<uint32_t>(1, (256u << 10) / rowBytes));
        // Scanlines go in from top to bottom, as compressed strips cannot be written in random
        // order.
        for (uint32_t y = 0; y < h; ++y) {
            fillRect(buffer, 0, y, w, 1, w, w, h, depth);
            if (TIFFWriteScanline(tiff, buffer.data(), y, 0) < 0) return false;
        }
    }
    return TIFFWriteDirectory(tiff) != 0;
}

bool writeBigTiff(const QString& path, uint32_t w, uint32_t h, int depth, TiffKind kind) {
    TIFF* tiff = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tiff) return false;
    // Setting this tag before the main directory is written tells libtiff that the next directory
    // is a SubIFD of it. libtiff then puts the real offset in place of the placeholder. Set later,
    // the reduced image would become an ordinary second page.
    if (kind == TiffKind::StripsWithReduced) {
        uint64_t placeholder = 0;
        TIFFSetField(tiff, TIFFTAG_SUBIFD, uint16_t(1), &placeholder);
    }
    bool ok =
        writeTiffDirectory(tiff, w, h, depth, kind == TiffKind::Tiles, kind != TiffKind::Uncompressed, 0);
    // The reduced image: an eighth of each side (a picture of its own
    // pattern; only its size matters here).
    if (ok && kind == TiffKind::StripsWithReduced)
        ok = writeTiffDirectory(tiff, w / 8, h / 8, depth, false, true, FILETYPE_REDUCEDIMAGE);
    // The handle is closed whether or not the writing succeeded.
    TIFFClose(tiff);
    return ok;
}

using benchstats::resettablePeakKiB;

// One measurement in this (fresh) process: prints seconds, peak KiB and the
// decoder's work bytes.
int measureTiff(const QByteArray& file, const QString& road, int size) {
    // Runs in the child process that tiffBench starts. The road "thumb" takes the first branch and
    // any other word the whole decode.
    const double start = benchstats::now();
    VXImageRef fitted = nullptr;
    VXResult err = kVXNoErr;
    uint64_t work = 0;
    if (road == "thumb") {
        VXImageRef image = nullptr;
        VXColorProfileRef profile = nullptr;
        VXImageFormatThumbInfo info;
        err = VXImageFormatDecodeForThumbnail(file.constData(), size, kVXThumbDecodeAccurate, 1, &image,
                                              &profile, &info);
        // The decoded image may be smaller than the picture, so the fit is also given the full
        // size that the decoder reported. The other road has the full image and needs only the
        // box.
        if (!err)
            err = VXImageFormatCreateThumbnailFromScaledImage(image, info.fullWidth, info.fullHeight, size,
                                                              size, &fitted);
        work = info.workBytes;
        VXImageRelease(image);
        VXColorProfileRelease(profile);
    } else {
        VXDocRef doc = nullptr;
        VXImageFormatOptionsRef options = nullptr;
        VXImageFormatOptionsCreate(&options);
        // One thread here, to match the heading tiffBench prints and to keep the two roads
        // comparable.
        VXImageFormatOptionsSetThreadCount(options, 1);
        VXImageFormatOptionsSetCompositeOnly(options, true);
        err = VXImageFormatCreateDocFromFile(file.constData(), options, nullptr, &doc);
        if (!err)
            err = VXImageFormatCreateThumbnailFromImage(VXDocGetCompositeImage(doc), size, size, &fitted);
        VXDocRelease(doc);
        VXImageFormatOptionsRelease(options);
    }
    // Read after the decoded image or document is released, so freeing it counts towards the time,
    // while releasing the fitted thumbnail does not.
    const double took = benchstats::now() - start;
    VXImageRelease(fitted);
    // tiffBench reads these fields by position, so their order and the single spaces must stay.
    // "0.412 61440 2097152 0" means 0.412 s, a peak of 60 MiB, 2,048 KiB of decoder work and no
    // error. The line is printed on failure too, and the parent quotes it in its message.
    std::printf("%.3f %ld %llu %d\n", took, resettablePeakKiB(), (unsigned long long)work, err);
    return err ? 1 : 0;
}

// Makes each layout's file if it is not there yet, then prints one table row per layout and road
// from three child runs. The first file that cannot be written or run that fails ends the whole
// benchmark with 1.
int tiffBench(const QString& dir, uint32_t w, uint32_t h, int depth, int size) {
    const struct {
        TiffKind kind;
        const char* name;
    } kinds[] = {{TiffKind::Strips, "LZW strips (256 KiB)"},
                 {TiffKind::Uncompressed, "uncompressed strips"},
                 {TiffKind::Tiles, "LZW tiles 512 x 512"},
                 {TiffKind::StripsWithReduced, "LZW strips + 1/8 reduced SubIFD"}};
    std::printf("%u x %u %d-bit RGB TIFF, %d px thumbnails, one thread, a fresh process per run\n\n", w, h,
                depth, size);
    std::printf("| layout | file MiB | road | s (median of 3) | peak RSS MiB | decoder work KiB |\n"
                "|---|---|---|---|---|---|\n");
    for (const auto& k : kinds) {
        // The number in the name is the enum value, so the order of TiffKind decides it: big-0.tif
        // has the LZW strips and big-3.tif the reduced image.
        const QString path = QString("%1/big-%2.tif").arg(dir).arg(int(k.kind));
        if (!QFile::exists(path) && !writeBigTiff(path, w, h, depth, k.kind)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        const double mib = QFileInfo(path).size() / 1048576.0;
        for (const char* road : {"thumb", "whole"}) {
            std::vector<double> times;
            long peak = 0;
            unsigned long long work = 0;
            for (int run = 0; run < 3; ++run) {
                QProcess p;
                // The program starts itself again. These four arguments and the program name make
                // the argc of 5 that main tests for, so both places must change together.
                p.start(QCoreApplication::applicationFilePath(),
                        {"--tiff-one", path, road, QString::number(size)});
                if (!p.waitForFinished(600000) || p.exitCode() != 0) {
                    std::fprintf(stderr, "%s %s failed: %s\n", road, qPrintable(path),
                                 p.readAllStandardOutput().constData());
                    return 1;
                }
                // value() gives an empty string for a missing field, which converts to 0 instead
                // of failing. The fourth field, the error code, is not read, as the exit code has
                // already told of a failure.
                const QStringList f = QString(p.readAllStandardOutput()).split(' ');
                times.push_back(f.value(0).toDouble());
                // The time reported is the median of the runs but the peak is the highest of them,
                // and the work bytes are those of the last run.
                peak = std::max(peak, f.value(1).toLong());
                work = f.value(2).toULongLong();
            }
            // The whole decode reports 0 work bytes and shows as "-". The temporary string behind
            // qPrintable lives until the printf call is complete, so the pointer must not be
            // stored in a variable beforehand.
            std::printf("| %s | %.0f | %s | %.2f | %.0f | %s |\n", k.name, mib,
                        std::strcmp(road, "thumb") == 0 ? "thumbnail decode + fit" : "whole decode + fit",
                        benchstats::median(times), peak / 1024.0,
                        work ? qPrintable(QString::number(work / 1024.0, 'f', 0)) : "-");
        }
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Handled before the ordinary options so that a child goes straight to its one measurement,
    // without making a temporary folder or parsing anything else.
    if (argc == 5 && std::strcmp(argv[1], "--tiff-one") == 0)
        return measureTiff(QFile::encodeName(argv[2]), argv[3], atoi(argv[4]));
    int files = 48, size = 256, threads = int(std::thread::hardware_concurrency());
    QString dirArg, photosArg, tiffArg;
    int depth = 16;
    bool keep = false;
    // An option that takes a value matches only when another argument follows it, and ++i then
    // skips that value. Unknown words are passed over silently. Any depth other than 8 is taken as
    // 16.
    for (int i = 1; i < argc; ++i) {
        const QString a = argv[i];
        if (a == "--files" && i + 1 < argc)
            files = atoi(argv[++i]);
        else if (a == "--size" && i + 1 < argc)
            size = atoi(argv[++i]);
        else if (a == "--threads" && i + 1 < argc)
            threads = atoi(argv[++i]);
        else if (a == "--dir" && i + 1 < argc)
            dirArg = argv[++i];
        else if (a == "--photos" && i + 1 < argc)
            photosArg = argv[++i];
        else if (a == "--keep")
            keep = true;
        else if (a == "--tiff" && i + 1 < argc)
            tiffArg = argv[++i];
        else if (a == "--depth" && i + 1 < argc)
            depth = atoi(argv[++i]) == 8 ? 8 : 16;
    }
    QTemporaryDir temp;
    const QString dir = dirArg.isEmpty() ? temp.path() : dirArg;
    if (!tiffArg.isEmpty()) {
        // "20000x16000" splits into a width of 20,000 and a height of 16,000.
        const QStringList wh = tiffArg.split('x');
        const int result = tiffBench(dir, wh.value(0).toUInt(), wh.value(1).toUInt(), depth, size);
        if (!keep && dirArg.isEmpty()) temp.remove();
        return result;
    }
    QDir().mkpath(dir + "/photos");
    QStringList paths;
    const double mps[] = {12, 16, 20, 24};
    double totalMP = 0;
    if (!photosArg.isEmpty()) {
        // The JPEGs of a folder (bench/resources/make-photos writes 2-6 MP
        // ones), their sizes from their headers.
        for (const QFileInfo& fi : QDir(photosArg).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name)) {
            paths << fi.absoluteFilePath();
            // Asking the reader for its size reads the header without decoding the pixels.
            const QImageReader reader(fi.absoluteFilePath());
            totalMP += double(reader.size().width()) * reader.size().height() / 1e6;
        }
        // The loops and rates below index and divide by `files`, so it must equal the length of
        // `paths`. The number given with --files is thereby replaced.
        files = int(paths.size());
    }
    // The first condition switches off the whole loop when a folder of photos was given.
    for (int i = 0; photosArg.isEmpty() && i < files; ++i) {
        int32_t w = 0, h = 0;
        // The sizes take turns by i % 4. For 24 megapixels the width is sqrt(24e6 * 1.5) = 6,000
        // and the height 4,000.
        benchphoto::sizeForMegapixels(mps[i % 4], &w, &h);
        const QString path = QString("%1/photos/p%2.jpg").arg(dir).arg(i, 4, 10, QChar('0'));
        if (!QFile::exists(path) && !benchphoto::writeJpeg(path, w, h)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        paths << path;
        totalMP += double(w) * h / 1e6;
    }
    std::printf("%d JPEGs (%s, %.0f MP in all), %d px thumbnails, %d threads\n", files,
                photosArg.isEmpty() ? "12-24 MP" : qPrintable(photosArg), totalMP, size, threads);

    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(dir + "/cache", true);
    b.productFolder = "Scalora";
    b.cacheName = "Thumbs";
    b.sizeMap = {{8, {size, size}}};
    VXImageCacheParams* params = nullptr;
    if (VXImageCacheParams::build(b, &params)) return 1;

    VXPreviewSvcCounts cold, warm;
    // The order matters: both runs share `params` and so the same cache folder, and the second can
    // only find what the first has written. The decodes and cache hits in the table show how far
    // each run used the cache.
    const double tCold = engineRun(paths, size, threads, params, &cold);
    const double tWarm = engineRun(paths, size, threads, params, &warm);

    // Atomic because the worker threads raise it. It adds up over all the direct and external
    // roads, so one unreadable file can count several times.
    std::atomic<int> failures{0};
    // With a single run the median is simply that run's time.
    const double tThumb = benchstats::medianTime(1, [&] {
        parallel(files, threads, [&](int i) {
            VXImageRef image = nullptr, fitted = nullptr;
            VXColorProfileRef profile = nullptr;
            VXImageFormatThumbInfo info;
            const QByteArray f = QFile::encodeName(paths[i]);
            // A non-zero result is an error, and || skips the fit when the decode has failed. All
            // three references are given back below on either outcome.
            if (VXImageFormatDecodeForThumbnail(f.constData(), size, kVXThumbDecodeAccurate, 1, &image,
                                                &profile, &info) ||
                VXImageFormatCreateThumbnailFromImage(image, size, size, &fitted))
                ++failures;
            VXImageRelease(fitted);
            VXImageRelease(image);
            VXColorProfileRelease(profile);
        });
    });
    const double tFull = benchstats::medianTime(1, [&] {
        parallel(files, threads, [&](int i) {
            VXDocRef doc = nullptr;
            VXImageRef fitted = nullptr;
            VXImageFormatOptionsRef options = nullptr;
            VXImageFormatOptionsCreate(&options);
            // parallel already spreads the files over the threads, so each decode keeps to one.
            // Otherwise the decoders would compete for the same processors.
            VXImageFormatOptionsSetThreadCount(options, 1);
            const QByteArray f = QFile::encodeName(paths[i]);
            if (VXImageFormatCreateDocFromFile(f.constData(), options, nullptr, &doc) ||
                VXImageFormatCreateThumbnailFromImage(VXDocGetCompositeImage(doc), size, size, &fitted))
                ++failures;
            VXImageRelease(fitted);
            VXDocRelease(doc);
            VXImageFormatOptionsRelease(options);
        });
    });

    std::printf("\n| path | s | thumbnails/s | decodes | cache hits |\n|---|---|---|---|---|\n");
    // Rates are files over seconds: 48 files in 2.4 s are 20 thumbnails a second.
    std::printf("| engine, cold disk cache | %.2f | %.1f | %lld | %lld |\n", tCold, files / tCold,
                (long long)cold.decodes, (long long)cold.diskCacheHits);
    std::printf("| engine, warm disk cache (restart) | %.2f | %.1f | %lld | %lld |\n", tWarm, files / tWarm,
                (long long)warm.decodes, (long long)warm.diskCacheHits);
    std::printf("| direct: thumbnail decode + fit | %.2f | %.1f | | |\n", tThumb, files / tThumb);
    std::printf("| direct: whole decode + fit | %.2f | %.1f | | |\n", tFull, files / tFull);
    // The path is empty when the tool is not installed, and its row is then left out.
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (!vips.isEmpty()) {
        QDir().mkpath(dir + "/vips");
        const double tVips = benchstats::medianTime(1, [&] {
            parallel(files, threads, [&](int i) {
                QProcess p;
                // The %s belongs to vipsthumbnail, which puts the input's base name there. The
                // path is joined with + so that Qt does not treat it as a pattern.
                p.start(vips, {paths[i], "-s", QString::number(size), "-o", dir + "/vips/%s.jpg[Q=90]"});
                // A program that does not start, runs beyond two minutes or exits with an error
                // counts as a failure. The time includes starting a process for each file.
                if (!p.waitForFinished(120000) || p.exitCode() != 0) ++failures;
            });
        });
        std::printf("| vipsthumbnail (a process a file) | %.2f | %.1f | | |\n", tVips, files / tVips);
    }
    const QString magick = QStandardPaths::findExecutable("convert");
    if (!magick.isEmpty()) {
        // ImageMagick with its own scaled JPEG decode (jpeg:size at twice
        // the thumbnail, as its documentation advises) and -thumbnail.
        QDir().mkpath(dir + "/magick");
        // Both %1 markers take the same value, so 256 px thumbnails give "jpeg:size=512x512".
        const QString hint = QString("jpeg:size=%1x%1").arg(size * 2);
        const double tMagick = benchstats::medianTime(1, [&] {
            parallel(files, threads, [&](int i) {
                QProcess p;
                p.start(magick, {"-define", hint, paths[i], "-thumbnail", QString("%1x%1").arg(size),
                                 "-quality", "90", QString("%1/magick/%2.jpg").arg(dir).arg(i)});
                if (!p.waitForFinished(120000) || p.exitCode() != 0) ++failures;
            });
        });
        std::printf("| ImageMagick -define %s -thumbnail (a process a file) | %.2f | %.1f | | |\n",
                    qPrintable(hint), tMagick, files / tMagick);
    }
    // A ratio below 1 means the engine was quicker than the direct road: 2.4 s against 2.0 s
    // prints 1.20.
    std::printf(
        "\nengine cold / direct thumbnail decode time: %.2f; engine cold / direct whole decode: %.2f\n",
        tCold / tThumb, tCold / tFull);
    if (failures) std::printf("failures: %d\n", failures.load());

    // Memory per key: 10,000 entries (what the grid's cache hints make),
    // then 10,000 more keys with a waiting job each (the service paused).
    {
        // This service is never resumed, unlike the one in engineRun, so the requests below stay
        // queued and the made-up paths need not exist.
        auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        auto pathOf = [](int i) {
            return VXQtPath(QString("/photos/folder/IMG_%1.JPG").arg(i, 5, 10, QChar('0')), false);
        };
        // The index becomes the first eight hex digits, so 10,000 gives {00002710-...} and every
        // key is distinct.
        auto keyOf = [](int i) {
            return VXExploreKey(QString("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QChar('0')));
        };
        // Taken after the service exists, so its own fixed cost is not charged to the keys.
        const long before = residentKiB();
        for (int i = 0; i < 10000; ++i)
            svc->makeCacheCopy(pathOf(i), keyOf(i))->Release();
        const long entries = residentKiB();
        // These indexes do not overlap the first loop's, so every request here makes a new entry
        // as well as a job. The second difference is therefore the cost of both together.
        for (int i = 10000; i < 20000; ++i) {
            auto* p = new VXPreviewSvcParams;
            p->setUrl(pathOf(i));
            p->setKey(keyOf(i));
            p->setHighQualityThumbnailSize(QSize(size, size));
            p->setSerial(1);
            p->setStateMachine(svc->getStateMachine("jpg", "accurate"));
            if (VXPreviewSvcEntry* e = svc->getPreviewCopy(p)) e->Release();
            p->Release();
        }
        const long queued = residentKiB();
        // A growth of 4,000 KiB over 10,000 keys prints as 410 bytes each. The thumbnail figure is
        // calculated, not measured, for a 3:2 picture at 3 bytes a pixel: 256 * 170 * 3 = 130,560.
        std::printf(
            "memory per key (10,000 keys): an entry %.0f bytes; an entry with a waiting job %.0f bytes; "
            "a %d px thumbnail in memory adds %d bytes\n",
            (entries - before) * 1024.0 / 10000, (queued - entries) * 1024.0 / 10000, size,
            size * (size * 2 / 3) * 3);
        svc->shutdown();
        svc->Release();
    }
    // Released only here, as both engine runs used these parameters.
    params->Release();
    if (!keep && dirArg.isEmpty()) temp.remove();
    return 0;
}
