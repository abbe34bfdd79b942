// What the shared utilities' checks cost their callers:
//
//   - whether a place takes new files (SXUtils::canWriteToLocation) for an
//     existing folder and for a path 20 missing folders below one, against
//     the bare system question (access(2) with W_OK) on the existing folder;
//   - the grid tiles over a 6000 x 4000 rectangle in 256-pixel tiles
//     (SXUtils::tilesForRect), cut to a smaller bounds rectangle.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "sxutils.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

QString missingChain(const QString& root, int levels) {
    QString path = root;
    for (int i = 0; i < levels; ++i)
        path += QStringLiteral("/missing %1").arg(i);
    return path + QStringLiteral("/photo.jpg");
}

void CanWriteToLocation(benchmark::State& state) {
    QTemporaryDir dir;
    const int levels = int(state.range(0));
    const QString path = levels == 0 ? dir.path() : missingChain(dir.path(), levels);
    for (auto _ : state)
        benchmark::DoNotOptimize(SXUtils::canWriteToLocation(path));
    state.SetLabel(levels == 0 ? "existing folder" : "20 missing folders below one");
}
BENCHMARK(CanWriteToLocation)->Arg(0)->Arg(20);

void AccessBaseline(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path());
    for (auto _ : state)
        benchmark::DoNotOptimize(::access(path.constData(), W_OK));
}
BENCHMARK(AccessBaseline);

void TilesForRect(benchmark::State& state) {
    const VXRect rect = VXRectMake(0, 0, 6000, 4000);
    const VXRect bounds = VXRectMake(100, 100, 5000, 3000);
    size_t tiles = 0;
    for (auto _ : state) {
        const QList<VXRect> out = SXUtils::tilesForRect(rect, bounds, 256);
        tiles = size_t(out.size());
        benchmark::DoNotOptimize(out.constFirst());
    }
    state.counters["tiles"] = double(tiles);
}
BENCHMARK(TilesForRect);

} // namespace

BENCHMARK_MAIN();
