// imagecachebench [--thumbs N] [--previews P] [--reads R] [--threads T]
//
// The preview disk cache against plain files holding the same previews:
// 1. writes: N thumbnails (160 × 120) and P large previews (832 × 856), RGB
//    8-bit, through VXImageCache::write (temporary file, rename, index row)
//    against writing the same bytes to one file per preview;
// 2. hits: R random reads of the thumbnails through readCopy (index look-up,
//    file read, image made) against reading the plain file into an image;
// 3. eviction: 2 × N thumbnails into a cache whose quota holds N, so every
//    write past the first N evicts one, against plain writes;
// 4. T threads writing thumbnails at once (the thumbnail engine's workers).
// Prints per-operation times and the cache/plain ratio. Runs in a temporary
// folder; never fails.

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "vx/framework/VXImageCache.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/imaging/VXImage.h"
#include "benchstats.h"

namespace {

using benchstats::argValue;

// Byte i of the samples is (i × 7 + seed) mod 256: with seed 1 the first three are 1, 8 and 15,
// and byte 37 wraps from 260 to 4. The caller owns the image and releases it.
VXImageRef makeImage(int w, int h, int seed) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRectMake(0, 0, w, h), 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    auto* p = static_cast<uint8_t*>(VXImageLockBuffer(image));
    // The samples are filled as one run of w × h × 3 bytes with no step from row to row, so this
    // relies on a buffer without padding between rows. A 160 × 120 thumbnail takes 57,600 bytes.
    for (size_t i = 0; i < size_t(w) * size_t(h) * 3; ++i)
        p[i] = uint8_t((i * 7 + size_t(seed)) & 0xff);
    VXImageUnlockBuffer(image);
    return image;
}

// The plain way: the samples to one file per preview, and back.
void plainWrite(const QString& path, VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    // Copying the samples out of the image is part of the plain time, so that both sides start
    // from an image and not from ready bytes.
    std::vector<char> bytes(size_t(b.width) * size_t(b.height) * 3);
    VXImageRead2(image, b, 0, -1, bytes.data(), 0, 0);
    // Nothing is flushed to the disk here, so the plain figure is the time to hand the bytes to
    // the kernel.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    if (::write(fd, bytes.data(), bytes.size()) < 0) std::perror("write");
    ::close(fd);
}

// Returns null when the file can't be opened or is shorter than w × h × 3 bytes. Otherwise the
// caller owns the image.
VXImageRef plainRead(const QString& path, int w, int h) {
    std::vector<char> bytes(size_t(w) * size_t(h) * 3);
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0) return nullptr;
    const ssize_t n = ::read(fd, bytes.data(), bytes.size());
    ::close(fd);
    if (n != ssize_t(bytes.size())) return nullptr;
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRectMake(0, 0, w, h), 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    VXImageWrite2(image, VXRectMake(0, 0, w, h), 0, -1, bytes.data(), 0, 0);
    return image;
}

// Mean microseconds per operation: 5,000,000 ns over 2,000 operations gives 2.5. A count of 0,
// which reads / 10 yields for fewer than 10 reads, divides by 1 instead.
double us(const QElapsedTimer& t, int count) {
    return t.nsecsElapsed() / 1e3 / std::max(1, count);
}

// A ratio above 1 means the cache is slower: 30 us against 20 us prints 1.50. A plain time of 0
// prints 0.00 rather than dividing by it.
void row(const char* what, double cache, double plain) {
    std::printf("%-44s %10.1f us %10.1f us   ratio %.2f\n", what, cache, plain,
                plain > 0 ? cache / plain : 0.0);
}

// Hands the caller two references, the cache and its parameters, and main releases both. Each part
// of the run passes its own name, which keeps its entries apart from those of the other parts.
VXImageCache* openCache(const QString& root, const QString& name, uint64_t quota,
                        VXImageCacheParams** params) {
    VXImageCacheParams::Build b;
    b.cacheRoot = VXQtPath(root, true);
    b.productFolder = "ScaloraSaImageCache";
    b.cacheName = name;
    VXImageCacheParams::build(b, params);
    (*params)->setQuota(quota);
    VXImageCache* cache = nullptr;
    VXImageCacheMgr::sharedInstance()->getCacheCopy(*params, &cache);
    return cache;
}

} // namespace

// The parts run in a fixed order, because the reads look for the keys and files that the writes
// before them left. One timer serves everything, so each cache figure is stored before the timer
// restarts for the plain side.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The lower bound of 1 keeps the later arithmetic valid: the random range 0 to thumbs - 1, the
    // remainder by previews and the division by threads.
    const int thumbs = std::max(1, argValue(argc, argv, "--thumbs", 2000));
    const int previews = std::max(1, argValue(argc, argv, "--previews", 100));
    const int reads = std::max(1, argValue(argc, argv, "--reads", 5000));
    const int threads = std::max(1, argValue(argc, argv, "--threads", 4));
    QTemporaryDir dir;
    // The plain files go under the same temporary folder that serves as the cache's root, so
    // neither side gains from a different disk.
    const QString plain = dir.path() + "/plain";
    QDir().mkpath(plain);
    std::printf("imagecachebench: %d thumbnails, %d large previews, %d reads, %d threads, in %s\n", thumbs,
                previews, reads, threads, qPrintable(dir.path()));
    std::printf("%-44s %13s %13s\n", "", "cache", "plain");

    // Both images are made before any timing starts and are shared by every write, so only storing
    // them is measured.
    VXImageRef thumb = makeImage(160, 120, 1);
    VXImageRef large = makeImage(832, 856, 2);
    VXImageCacheParams* params = nullptr;
    VXImageCache* cache = openCache(dir.path(), "FastBrowse", 0, &params);

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < thumbs; ++i)
        cache->write(QString("photo-%1").arg(i), 8, 1, QString(), thumb, QString("s%1").arg(i), "sRGB");
    const double cacheThumb = us(t, thumbs);
    t.restart();
    for (int i = 0; i < thumbs; ++i)
        plainWrite(QString("%1/photo-%2-8-1").arg(plain).arg(i), thumb);
    row("write thumbnail 160x120 (57 KB)", cacheThumb, us(t, thumbs));

    t.restart();
    for (int i = 0; i < previews; ++i)
        cache->write(QString("photo-%1").arg(i), 4, 4, QString(), large, QString(), "sRGB");
    const double cacheLarge = us(t, previews);
    t.restart();
    for (int i = 0; i < previews; ++i)
        plainWrite(QString("%1/photo-%2-4-4").arg(plain).arg(i), large);
    row("write large preview 832x856 (2.1 MB)", cacheLarge, us(t, previews));

    // The fixed seed makes the sequence repeat from run to run. It is drawn before the timer
    // starts, and both sides follow it, so they read the same previews in the same order.
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> pick(0, thumbs - 1);
    std::vector<int> order(static_cast<size_t>(reads), 0);
    for (int& k : order)
        k = pick(rng);
    t.restart();
    int hits = 0;
    for (int k : order) {
        VXImageRef image = nullptr;
        int32_t level = 0;
        cache->readCopy(QString("photo-%1").arg(k), 8, 1, QString(), nullptr, &image, &level, nullptr);
        // Counts the reads that gave an image. The total is printed last, where a figure below the
        // number of reads shows that some lookups missed.
        hits += image != nullptr;
        VXImageRelease(image);
    }
    const double cacheHit = us(t, reads);
    t.restart();
    for (int k : order)
        VXImageRelease(plainRead(QString("%1/photo-%2-8-1").arg(plain).arg(k), 160, 120));
    row("hit: read thumbnail (random)", cacheHit, us(t, reads));
    t.restart();
    // A tenth of the reads, going round the previews in turn: the default 5,000 gives 500 reads,
    // five of each of the 100 previews.
    for (int i = 0; i < reads / 10; ++i) {
        VXImageRef image = nullptr;
        cache->readCopy(QString("photo-%1").arg(i % previews), 4, 4, QString(), nullptr, &image, nullptr,
                        nullptr);
        VXImageRelease(image);
    }
    const double cacheLargeHit = us(t, reads / 10);
    t.restart();
    for (int i = 0; i < reads / 10; ++i)
        VXImageRelease(plainRead(QString("%1/photo-%2-4-4").arg(plain).arg(i % previews), 832, 856));
    row("hit: read large preview", cacheLargeHit, us(t, reads / 10));
    t.restart();
    for (int i = 0; i < reads; ++i)
        cache->exists(QString("photo-%1").arg(order[size_t(i)]), 8, 1, QString());
    std::printf("%-44s %10.2f us\n", "exists (index only)", us(t, reads));
    t.restart();
    cache->sync();
    std::printf("%-44s %10.1f ms (%d entries)\n", "sync (check every file)", t.nsecsElapsed() / 1e6,
                cache->entryCount());
    // Both variables are reused for the next cache, so these references must go before they are
    // overwritten.
    cache->Release();
    params->Release();

    // Eviction: the quota holds `thumbs` thumbnails; twice as many go in.
    const uint64_t thumbBytes = 40 + 160 * 120 * 3;
    // By default the quota is 57,640 × 2,000 = 115,280,000 bytes, printed below as 109.9 MB.
    cache = openCache(dir.path(), "Evicting", thumbBytes * uint64_t(thumbs), &params);
    // This fill is not timed. It only brings the cache to its quota, so that the timed loop after
    // it starts with a full cache.
    for (int i = 0; i < thumbs; ++i)
        cache->write(QString("fill-%1").arg(i), 8, 1, QString(), thumb);
    t.restart();
    for (int i = 0; i < thumbs; ++i)
        cache->write(QString("evict-%1").arg(i), 8, 1, QString(), thumb);
    const double cacheEvict = us(t, thumbs);
    const QString plainEvict = dir.path() + "/plain-evict";
    QDir().mkpath(plainEvict);
    t.restart();
    // The plain side deletes nothing, so the ratio carries the whole cost of eviction.
    for (int i = 0; i < thumbs; ++i)
        plainWrite(QString("%1/evict-%2").arg(plainEvict).arg(i), thumb);
    row("write thumbnail at the quota (1 eviction)", cacheEvict, us(t, thumbs));
    std::printf("%-44s %10.1f MB of %.1f MB quota, %d entries\n", "after eviction",
                cache->totalSize() / 1048576.0, thumbBytes * double(thumbs) / 1048576.0, cache->entryCount());
    cache->Release();
    params->Release();

    // Threads writing at once.
    cache = openCache(dir.path(), "Threads", 0, &params);
    // The division rounds down: 2,000 thumbnails on 3 threads make 666 each, 1,998 in all. The
    // rates below therefore use each × threads and not thumbs. With more threads than thumbnails,
    // each thread writes one.
    const int each = std::max(1, thumbs / threads);
    t.restart();
    std::vector<std::thread> workers;
    // The worker number is captured by value because the loop goes on changing it. The rest is
    // captured by reference, which holds since the threads are joined before those variables end.
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < each; ++i)
                cache->write(QString("t%1-%2").arg(w).arg(i), 8, 1, QString(), thumb);
        });
    for (auto& th : workers)
        th.join();
    const double cacheThreads = t.nsecsElapsed() / 1e9;
    const QString plainThreads = dir.path() + "/plain-threads";
    QDir().mkpath(plainThreads);
    // The joined threads must leave the vector before it is filled again, or the second join loop
    // would meet threads that can't be joined and throw.
    workers.clear();
    t.restart();
    for (int w = 0; w < threads; ++w)
        workers.emplace_back([&, w] {
            for (int i = 0; i < each; ++i)
                plainWrite(QString("%1/t%2-%3").arg(plainThreads).arg(w).arg(i), thumb);
        });
    for (auto& th : workers)
        th.join();
    const double plainThreadsS = t.nsecsElapsed() / 1e9;
    // These are rates, so the ratio reads the other way from the rows above: over 1 means the
    // cache is faster. If the cache takes 2 s and the plain files 1 s, it prints 0.50.
    std::printf("%-44s %10.0f /s %10.0f /s   ratio %.2f\n",
                qPrintable(QString("%1 threads writing thumbnails").arg(threads)),
                each * threads / cacheThreads, each * threads / plainThreadsS, plainThreadsS / cacheThreads);
    cache->Release();
    params->Release();
    VXImageRelease(thumb);
    VXImageRelease(large);
    std::printf("hits %d of %d\n", hits, reads);
    return 0;
}
