// Change records and folder watching, timed.
//
//   catalogchangebench [items] [runs]
//
// Records: a catalog of `items` photos (default 1,000); every photo is
// updated once (one update call each, as the metadata pane does for a
// selection), then flushMessages waits until a listener has every record.
// Prints records per second from the first update to the last delivery, and
// the updates per second the writer saw (writers only queue).
//
// Watcher: a file is made in a watched temporary folder and the time until
// the observer hears of it is taken, once by the kernel's watches and once
// beyond the watch cap (modification-time comparison every 100 ms).

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <vector>

#include "benchstats.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExploreWatcher.h"

namespace {

void quiet(std::string_view, void*) {}

using benchstats::median;

class Counter : public IVXExploreServiceListener {
public:
    void messagesReceived(const QList<VXExploreServiceChange>& batch) override {
        count += batch.size();
        ++batches;
    }
    std::atomic<int> count{0};
    std::atomic<int> batches{0};
};

class Waiter : public IVXExploreDSWatcherObserver {
public:
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo&) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const VXExploreDSPathResult& r : results)
            if (r.changeType == kVXExploreDSChangeCreated && r.path.toString() == expected) {
                arrived = std::chrono::steady_clock::now();
                done = true;
                cv.notify_all();
            }
    }
    std::mutex mutex;
    std::condition_variable cv;
    QString expected;
    bool done = false;
    std::chrono::steady_clock::time_point arrived;
};

// Milliseconds from making a file to its report; -1 when none came in 10 s.
double watchLatency(VXExploreWatcher& watcher, const QString& folder, int i) {
    Waiter waiter;
    if (watcher.watchPath(VXQtPath(folder, true), &waiter, kVXExploreWatchRecursive, true, QString(),
                          nullptr))
        return -1;
    waiter.expected = folder + QStringLiteral("/inner/photo-%1.jpg").arg(i);
    const auto start = std::chrono::steady_clock::now();
    {
        QFile f(waiter.expected);
        f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    std::unique_lock<std::mutex> lock(waiter.mutex);
    const bool got = waiter.cv.wait_for(lock, std::chrono::seconds(10), [&] { return waiter.done; });
    lock.unlock();
    watcher.unwatchPath(VXQtPath(folder, true), &waiter);
    if (!got) return -1;
    return std::chrono::duration<double, std::milli>(waiter.arrived - start).count();
}

} // namespace

int main(int argc, char** argv) {
    VXLogSetSink(&quiet, nullptr);
    const int items = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;

    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/store");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(dir.path() + "/store", true), &upgrade)) {
        std::fprintf(stderr, "cannot open a catalog\n");
        return 1;
    }
    QList<VXQtPath> paths;
    for (int i = 0; i < items; ++i)
        paths.append(VXQtPath(dir.path() + QStringLiteral("/photos/p%1.jpg").arg(i)));
    int32_t added = 0;
    catalog->addPhotos(paths, &added);
    QList<VXExploreBaseItem*> copies;
    for (const VXQtPath& p : paths) {
        VXExploreKey key;
        VXExploreBaseItem* item = nullptr;
        if (!catalog->keyFromPath(p, &key) && !catalog->readCopy(key, 0, &item) && item) copies.append(item);
    }

    std::vector<double> delivered, written;
    for (int run = 0; run < runs; ++run) {
        auto* counter = new Counter();
        catalog->addListener(counter);
        QElapsedTimer timer;
        timer.start();
        for (VXExploreBaseItem* item : copies) {
            item->setNdeSettings(run + 1);
            catalog->update(item, kVXExploreWriteProperties, QStringLiteral("bench"));
        }
        const double writeSeconds = timer.nsecsElapsed() / 1e9;
        catalog->flushMessages();
        const double allSeconds = timer.nsecsElapsed() / 1e9;
        delivered.push_back(counter->count.load() / allSeconds);
        written.push_back(copies.size() / writeSeconds);
        catalog->removeListener(counter);
        counter->Release();
    }
    for (VXExploreBaseItem* item : copies)
        item->Release();
    std::printf("change records: %d items updated one by one, median of %d runs\n", int(copies.size()), runs);
    std::printf("  records delivered per second (first update to last delivery): %.0f\n", median(delivered));
    std::printf("  updates per second seen by the writer: %.0f\n", median(written));
    catalog->shutdown();
    catalog->Release();

    const QString watched = dir.path() + "/watched";
    QDir().mkpath(watched + "/inner");
    std::vector<double> kernel, polled;
    {
        VXExploreWatcher watcher;
        for (int i = 0; i < runs; ++i)
            kernel.push_back(watchLatency(watcher, watched, i));
    }
    {
        VXExploreWatcher watcher;
        watcher.setWatchCap(1);
        watcher.setRescanInterval(100);
        for (int i = 0; i < runs; ++i)
            polled.push_back(watchLatency(watcher, watched, 100 + i));
    }
    std::printf("watcher latency, median of %d files (-1: none arrived)\n", runs);
    std::printf("  kernel watches: %.2f ms\n", median(kernel));
    std::printf("  beyond the cap (compared every 100 ms): %.1f ms\n", median(polled));
    return 0;
}
