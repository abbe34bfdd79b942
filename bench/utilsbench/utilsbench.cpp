// What the shared utilities' checks cost their callers:
//
//   - whether a place takes new files (SXUtils::canWriteToLocation) for an
//     existing folder and for a path 20 missing folders below one, against
//     the bare system question (access(2) with W_OK) on the existing folder;
//   - the grid tiles over a 6000 x 4000 rectangle in 256-pixel tiles
//     (SXUtils::tilesForRect), cut to a smaller bounds rectangle;
//   - one batch of 1,000 asset messages (extras added, half of them with a
//     small copy, and removed) through the cloud sync's asset listener
//     into the recording fake of the sync servers.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "nimbrel_fake.h"
#include "sxassetmgrlistener.h"
#include "sxutils.h"
#include "vx/imaging/VXImagingTypes.h"

namespace {

void AssetListenerBatch(benchmark::State& state) {
    QTemporaryDir dir;
    QList<KMFAssetMessage> batch;
    for (int i = 0; i < 1000; ++i) {
        const QString folder = dir.path() + QStringLiteral("/Textures/Large/Category %1").arg(i % 20);
        const QString file = folder + QStringLiteral("/Texture %1.png").arg(i);
        if (i % 2 == 0) {
            QDir().mkpath(folder + QStringLiteral("/Small"));
            QFile(file).open(QIODevice::WriteOnly);
            QFile(folder + QStringLiteral("/Small/Texture %1.png").arg(i)).open(QIODevice::WriteOnly);
        }
        KMFAssetMessage m;
        m.kind = i % 4 == 3 ? KMFAssetMessage::kAssetRemoved : KMFAssetMessage::kAssetAdded;
        m.assetType = 8;
        m.path = VXQtPath(file);
        m.user = true;
        batch.append(m);
    }
    scalora_test::FakeNimbrelScope cloud;
    auto* listener = new SXAssetMgrListener;
    for (auto _ : state)
        listener->messagesReceived(batch);
    listener->Release();
    state.SetItemsProcessed(state.iterations() * batch.size());
}
BENCHMARK(AssetListenerBatch)->Unit(benchmark::kMillisecond);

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
