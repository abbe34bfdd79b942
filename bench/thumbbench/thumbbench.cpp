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

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <atomic>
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

long residentKiB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Runs work(i) for i in [0, n) on `threads` threads.
template <typename Work> void parallel(int n, int threads, Work&& work) {
    std::atomic<int> next{0};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            for (int i = next++; i < n; i = next++)
                work(i);
        });
    for (auto& t : pool)
        t.join();
}

double engineRun(const QStringList& files, int size, int threads, VXImageCacheParams* params,
                 VXPreviewSvcCounts* out) {
    auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
    svc->setEngineThreads(threads);
    const double start = benchstats::now();
    svc->resume();
    for (const QString& f : files) {
        auto* p = new VXPreviewSvcParams;
        p->setUrl(VXQtPath(f, false));
        const VXExploreKey key(QFileInfo(f).fileName());
        p->setKey(key);
        p->setHighQualityThumbnailSize(QSize(size, size));
        p->setSerial(1);
        p->setCacheOriginal(true);
        p->setStateMachine(svc->getStateMachine("jpg", "accurate"));
        VXImageCacheCollection* c =
            VXImageCacheCollection::createCacheCollection(nullptr, nullptr, params, nullptr, key, nullptr);
        p->setDiskCacheCollection(c);
        if (c) c->Release();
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

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    int files = 48, size = 256, threads = int(std::thread::hardware_concurrency());
    QString dirArg, photosArg;
    bool keep = false;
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
    }
    QTemporaryDir temp;
    const QString dir = dirArg.isEmpty() ? temp.path() : dirArg;
    QDir().mkpath(dir + "/photos");
    QStringList paths;
    const double mps[] = {12, 16, 20, 24};
    double totalMP = 0;
    if (!photosArg.isEmpty()) {
        // The JPEGs of a folder (bench/resources/make-photos writes 2-6 MP
        // ones), their sizes from their headers.
        for (const QFileInfo& fi : QDir(photosArg).entryInfoList({"*.jpg"}, QDir::Files, QDir::Name)) {
            paths << fi.absoluteFilePath();
            const QImageReader reader(fi.absoluteFilePath());
            totalMP += double(reader.size().width()) * reader.size().height() / 1e6;
        }
        files = int(paths.size());
    }
    for (int i = 0; photosArg.isEmpty() && i < files; ++i) {
        int32_t w = 0, h = 0;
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
    const double tCold = engineRun(paths, size, threads, params, &cold);
    const double tWarm = engineRun(paths, size, threads, params, &warm);

    std::atomic<int> failures{0};
    const double tThumb = benchstats::medianTime(1, [&] {
        parallel(files, threads, [&](int i) {
            VXImageRef image = nullptr, fitted = nullptr;
            VXColorProfileRef profile = nullptr;
            VXImageFormatThumbInfo info;
            const QByteArray f = QFile::encodeName(paths[i]);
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
    std::printf("| engine, cold disk cache | %.2f | %.1f | %lld | %lld |\n", tCold, files / tCold,
                (long long)cold.decodes, (long long)cold.diskCacheHits);
    std::printf("| engine, warm disk cache (restart) | %.2f | %.1f | %lld | %lld |\n", tWarm, files / tWarm,
                (long long)warm.decodes, (long long)warm.diskCacheHits);
    std::printf("| direct: thumbnail decode + fit | %.2f | %.1f | | |\n", tThumb, files / tThumb);
    std::printf("| direct: whole decode + fit | %.2f | %.1f | | |\n", tFull, files / tFull);
    const QString vips = QStandardPaths::findExecutable("vipsthumbnail");
    if (!vips.isEmpty()) {
        QDir().mkpath(dir + "/vips");
        const double tVips = benchstats::medianTime(1, [&] {
            parallel(files, threads, [&](int i) {
                QProcess p;
                p.start(vips, {paths[i], "-s", QString::number(size), "-o", dir + "/vips/%s.jpg[Q=90]"});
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
    std::printf(
        "\nengine cold / direct thumbnail decode time: %.2f; engine cold / direct whole decode: %.2f\n",
        tCold / tThumb, tCold / tFull);
    if (failures) std::printf("failures: %d\n", failures.load());

    // Memory per key: 10,000 entries (what the grid's cache hints make),
    // then 10,000 more keys with a waiting job each (the service paused).
    {
        auto* svc = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        auto pathOf = [](int i) {
            return VXQtPath(QString("/photos/folder/IMG_%1.JPG").arg(i, 5, 10, QChar('0')), false);
        };
        auto keyOf = [](int i) {
            return VXExploreKey(QString("{%1-0000-4000-8000-000000000000}").arg(i, 8, 16, QChar('0')));
        };
        const long before = residentKiB();
        for (int i = 0; i < 10000; ++i)
            svc->makeCacheCopy(pathOf(i), keyOf(i))->Release();
        const long entries = residentKiB();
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
        std::printf(
            "memory per key (10,000 keys): an entry %.0f bytes; an entry with a waiting job %.0f bytes; "
            "a %d px thumbnail in memory adds %d bytes\n",
            (entries - before) * 1024.0 / 10000, (queued - entries) * 1024.0 / 10000, size,
            size * (size * 2 / 3) * 3);
        svc->shutdown();
        svc->Release();
    }
    params->Release();
    if (!keep && dirArg.isEmpty()) temp.remove();
    return 0;
}
