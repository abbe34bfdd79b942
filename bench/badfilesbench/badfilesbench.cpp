// What the crash record and the bad-file list cost the work they watch:
//
//   - a decode's entry in the table (claim and release), from one thread
//     and from eight at once (each scan starts at the first slot);
//   - the preview service's question "is this a bad file?" against lists of
//     100 and 10,000 paths, and an addition, which rewrites the whole list;
//   - the grid latency monitor's marks, and its file of 10,000 records.

#include <benchmark/benchmark.h>

#include <QDir>
#include <QTemporaryDir>

#include <string>

#include "brgridlatencymonitor.h"
#include "sxbadfiletracker.h"
#include "vx/core/VXLog.h"
#include "vx/document/VXDocInProgress.h"

namespace {

void quiet(std::string_view, void*) {}

void DecodeEntry(benchmark::State& state) {
    const std::string path =
        "/Users/someone/Pictures/2026/holiday/IMG_" + std::to_string(state.thread_index()) + ".CR3";
    for (auto _ : state) {
        VXDocInProgressScope scope(path);
        benchmark::DoNotOptimize(scope.tracked());
    }
}
BENCHMARK(DecodeEntry)->Threads(1)->Threads(8)->UseRealTime();

SXBadFileTracker* trackerWith(int paths, QTemporaryDir& dir) {
    auto* tracker = new SXBadFileTracker(dir.path());
    QList<VXQtPath> list;
    for (int i = 0; i < paths; ++i)
        list << VXQtPath(QStringLiteral("/Users/someone/Pictures/folder %1/IMG_%2.JPG").arg(i / 100).arg(i));
    SXBadFileTracker::writeList(tracker->badFilesLogPath(), list);
    tracker->checkLastRun();
    return tracker;
}

void IsBadFile(benchmark::State& state) {
    QTemporaryDir dir;
    SXBadFileTracker* tracker = trackerWith(static_cast<int>(state.range(0)), dir);
    const VXQtPath missing("/Users/someone/Pictures/not/listed.jpg");
    for (auto _ : state)
        benchmark::DoNotOptimize(tracker->isBadFile(missing));
    delete tracker;
}
BENCHMARK(IsBadFile)->Arg(100)->Arg(10000);

void AddBadFile(benchmark::State& state) {
    QTemporaryDir dir;
    SXBadFileTracker* tracker = trackerWith(static_cast<int>(state.range(0)), dir);
    int i = 0;
    for (auto _ : state)
        tracker->addBadFile(VXQtPath(QStringLiteral("/new/%1.jpg").arg(i++)));
    delete tracker;
}
BENCHMARK(AddBadFile)->Arg(100)->Arg(10000)->Unit(benchmark::kMicrosecond);

void LatencyMarks(benchmark::State& state) {
    BRGridLatencyMonitor monitor;
    int i = 0;
    for (auto _ : state) {
        const VXExploreKey key(QString::number(i++));
        monitor.startKey(key);
        monitor.markStage(key, 0, 0);
        monitor.markDelivered(key, 8);
        monitor.markStage(key, 0, 2);
        monitor.finishKey(key);
    }
}
BENCHMARK(LatencyMarks);

void LatencyFile(benchmark::State& state) {
    QTemporaryDir dir;
    BRGridLatencyMonitor monitor;
    monitor.setPathForKey(
        [](const VXExploreKey& k) { return "/Users/someone/Pictures/" + k.value() + ".jpg"; });
    for (int i = 0; i < 10000; ++i) {
        const VXExploreKey key(QString::number(i));
        monitor.startKey(key);
        monitor.finishKey(key);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(monitor.writeCsv(dir.filePath("grid.csv")));
}
BENCHMARK(LatencyFile)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    VXLogSetSink(quiet, nullptr);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
