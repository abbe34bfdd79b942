// Preferences: building and filling the dialog (every tab of this product);
// the raw-correction toggle over a catalog of 10,000 photos (half raw, each
// with a cached preview) in photos per second, against the bare settings
// lookup a preview maker does per photo. Runs in a temporary HOME.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <cstdlib>

#include "sxpreferencesdialog.h"
#include "sxsecretstore.h"
#include "sxsettings.h"
#include "sxtogglelenscorrectioncmd.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"

namespace {

constexpr int kPhotos = 10000;
QList<VXQtPath> gPaths;

void BM_DialogConstructionAndFill(benchmark::State& state) {
    for (auto _ : state) {
        SXPreferencesDialog dialog(nullptr);
        benchmark::DoNotOptimize(dialog.findChild<QWidget*>("tabWidget"));
    }
}

void BM_LensToggleOverTenThousandPhotos(benchmark::State& state) {
    VXPreviewSvc* previews = VXPreviewSvc::sharedInstance();
    QImage preview(4, 4, QImage::Format_RGB32);
    preview.fill(Qt::gray);
    for (auto _ : state) {
        state.PauseTiming();
        for (const VXQtPath& p : gPaths)
            previews->cachePreview(p, preview);
        state.ResumeTiming();
        SXToggleLensCorrectionCmd cmd;
        benchmark::DoNotOptimize(cmd.execute(true));
    }
    state.counters["photos_per_s"] =
        benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}

// What a preview maker asks per photo: the two raw development switches.
void BM_BareSettingsLookupPerPhoto(benchmark::State& state) {
    SXSettings* s = SXSettings::sharedInstance();
    for (auto _ : state) {
        for (int i = 0; i < kPhotos; ++i) {
            benchmark::DoNotOptimize(s->applyLensCorrectionToRaw());
            benchmark::DoNotOptimize(s->disableBaseCorrectionOnRawV2());
        }
    }
    state.counters["photos_per_s"] =
        benchmark::Counter(double(kPhotos) * state.iterations(), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_DialogConstructionAndFill)->Unit(benchmark::kMillisecond);
// The work runs on the command's thread: wall time is what counts.
BENCHMARK(BM_LensToggleOverTenThousandPhotos)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSettingsLookupPerPhoto)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    QTemporaryDir home;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray dir = (home.path() + "/" + var).toUtf8();
        QDir().mkpath(QString::fromUtf8(dir));
        ::setenv(var, dir.constData(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SXSecretStore::setKeyringEnabled(false);

    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(home.path(), true), &upgrade) != 0) return 1;
    VXExploreService::setSharedInstance(catalog);
    VXPreviewSvc::setSharedInstance(new VXPreviewSvc(QStringLiteral("Scalora"), QStringLiteral("sRGB")));
    for (int i = 0; i < kPhotos; ++i)
        gPaths << VXQtPath(
            QStringLiteral("/photos/%1/IMG_%2.%3").arg(i / 500).arg(i).arg(i % 2 ? "NEF" : "jpg"));
    int32_t added = 0;
    if (catalog->addPhotos(gPaths, &added) != 0) return 1;

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    VXPreviewSvc::setSharedInstance(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
