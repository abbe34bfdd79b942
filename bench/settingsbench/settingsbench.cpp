// Settings: the first load of a fresh store (every default written), a load
// of a full store read from the file's text, writeAll of every held key, and
// save (writeAll, the atomic file replacement and the round-trip file).
// Reports the INI file's size and key count. Runs in a temporary HOME, so
// the user's own settings are never touched.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

#include "sxsecretstore.h"
#include "sxsettings.h"
#include "vx/moduleframework/KMFSettings.h"

namespace {

QString gIni;

// QSettings keeps parsed files in memory; an older modification time makes
// the next store parse the file's text again, as a new process would.
void forceReparse() {
    static int step = 0;
    QFile f(gIni);
    if (f.open(QIODevice::ReadWrite))
        f.setFileTime(QDateTime::currentDateTime().addSecs(-3600 - (++step % 3000)),
                      QFileDevice::FileModificationTime);
}

void BM_FirstLoadOfAFreshStore(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QFile::remove(gIni);
        state.ResumeTiming();
        SXSettings s(SXSettingsProduct::thisBuild());
        s.load();
        s.writeAllIfFileMissing(); // writes every default and syncs
        benchmark::DoNotOptimize(s.browseSortType());
    }
    state.counters["ini_bytes"] = static_cast<double>(QFileInfo(gIni).size());
}

void BM_LoadOfAFullStore(benchmark::State& state) {
    {
        SXSettings s(SXSettingsProduct::thisBuild());
        s.load();
        s.save();
    }
    for (auto _ : state) {
        state.PauseTiming();
        forceReparse();
        state.ResumeTiming();
        SXSettings s(SXSettingsProduct::thisBuild());
        s.load();
        benchmark::DoNotOptimize(s.browseSortType());
    }
}

void BM_WriteAll(benchmark::State& state) {
    SXSettings s(SXSettingsProduct::thisBuild());
    s.load();
    int n = 0;
    for (auto _ : state) {
        s.setBrowseSortType(++n);
        s.writeAll();
    }
    state.counters["keys"] = static_cast<double>(s.heldKeys().size());
}

void BM_Save(benchmark::State& state) {
    SXSettings s(SXSettingsProduct::thisBuild());
    s.load();
    int n = 0;
    for (auto _ : state) {
        s.setBrowseSortType(++n);
        benchmark::DoNotOptimize(s.save());
    }
    state.counters["ini_bytes"] = static_cast<double>(QFileInfo(gIni).size());
    state.counters["keys"] = static_cast<double>(s.store()->allKeys().size());
}

BENCHMARK(BM_FirstLoadOfAFreshStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadOfAFullStore)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteAll)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        const QByteArray dir = QFile::encodeName(home.path() + QLatin1Char('/') + QString::fromLatin1(var));
        QDir().mkpath(QString::fromLocal8Bit(dir));
        ::setenv(var, dir.constData(), 1);
    }
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    SXSecretStore::setKeyringEnabled(false);
    {
        SXSettings probe(SXSettingsProduct::thisBuild());
        gIni = probe.store()->fileName();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
