// Open-to-target latency of a 24-megapixel photo and the open and save of
// five such photos through the document manager (its task queue, the shared
// progress, the checks and the documents' own save). Photos are written
// once into a temporary folder (SCALORA_BENCH_TMP or the system's).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <sys/resource.h>

#include "SXDoc.h"
#include "SXDocMgr.h"
#include "SXEmitter.h"
#include "docmgr_open.h"
#include "docmgr_support.h"
#include "sxdocumenthooks.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "benchstats.h"

namespace {

constexpr int kWidth = 6000, kHeight = 4000; // 24 megapixels

QString benchFolder() {
    static QTemporaryDir* dir = [] {
        const QString root = qEnvironmentVariable("SCALORA_BENCH_TMP", QDir::tempPath());
        return new QTemporaryDir(QDir(root).filePath("docmgrbench-XXXXXX"));
    }();
    return dir->path();
}

// Five 24-megapixel photos of a type, written on first use.
QStringList photos(int32_t type, const char* ext) {
    static QMap<int32_t, QStringList> made;
    if (made.contains(type)) return made[type];
    QStringList out;
    for (int i = 0; i < 5; ++i) {
        const QString p = QDir(benchFolder()).filePath(QStringLiteral("photo%1.%2").arg(i).arg(ext));
        docmgrtest::writePhoto(p, type, kWidth, kHeight);
        out << p;
    }
    made[type] = out;
    return out;
}

int openPhotos(const QStringList& paths) {
    SXOpenInfo info;
    docmgrtest::fillRequest(info, paths);
    return SXDocMgr::instance()->loadDocs(info);
}

void reportPeak(benchmark::State& state) {
    state.counters["peak_MiB"] = benchstats::peakMiB();
}

void BM_OpenToTarget(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    const QStringList paths = photos(type, type == kVXImageFormatJPEG ? "jpg" : "tif").mid(0, 1);
    for (auto _ : state) {
        if (openPhotos(paths) != 1 || !SXDocMgr::instance()->targetDocument())
            state.SkipWithError("not opened");
        state.PauseTiming();
        SXDocMgr::instance()->removeAllDocs();
        state.ResumeTiming();
    }
    reportPeak(state);
}

// Open to target with the application's document hooks installed (Arg 1)
// or not (Arg 0), against a real catalog that holds the photo, reading the
// target's catalog GUID as a module switch does; the ratio of the two is
// what the hooks cost.
void BM_OpenToTargetHooks(benchmark::State& state) {
    const bool hooks = state.range(0) != 0;
    const QStringList paths = photos(kVXImageFormatJPEG, "jpg").mid(0, 1);
    static QTemporaryDir store(QDir(benchFolder()).filePath("catalog-XXXXXX"));
    static VXExploreService* catalog = [] {
        auto* service = new VXExploreService();
        bool upgrade = false;
        service->open(VXQtPath(store.path(), true), &upgrade);
        return service;
    }();
    bool found = false;
    catalog->discoverPhoto(VXQtPath(paths.front()), &found);
    VXExploreService::setSharedInstance(catalog);
    static KMFHost host;
    SXInstallDocumentHooks(hooks ? &host : nullptr);
    for (auto _ : state) {
        SXDoc* target = openPhotos(paths) == 1 ? SXDocMgr::instance()->targetDocument() : nullptr;
        if (!target) state.SkipWithError("not opened");
        if (target && hooks == target->photoGuid().isEmpty()) state.SkipWithError("unexpected GUID");
        state.PauseTiming();
        SXDocMgr::instance()->removeAllDocs();
        state.ResumeTiming();
    }
    SXInstallDocumentHooks(nullptr);
    VXExploreService::setSharedInstance(nullptr);
    reportPeak(state);
}

// The decoder alone, for comparison: what opening adds on top of it.
void BM_DecodeOnly(benchmark::State& state) {
    const QString path = photos(kVXImageFormatJPEG, "jpg").front();
    for (auto _ : state) {
        VXDocRef doc = nullptr;
        VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, &doc);
        VXDocRelease(doc);
    }
    reportPeak(state);
}

void BM_OpenFive(benchmark::State& state) {
    const QStringList paths = photos(kVXImageFormatJPEG, "jpg");
    for (auto _ : state) {
        if (openPhotos(paths) != 5) state.SkipWithError("not opened");
        state.PauseTiming();
        SXDocMgr::instance()->removeAllDocs();
        state.ResumeTiming();
    }
    reportPeak(state);
}

void BM_SaveFive(benchmark::State& state) {
    const int32_t type = int32_t(state.range(0));
    const QStringList paths = photos(kVXImageFormatJPEG, "jpg");
    SXDocMgr* mgr = SXDocMgr::instance();
    mgr->removeAllDocs();
    if (openPhotos(paths) != 5) state.SkipWithError("not opened");
    const QString ext = type == kVXImageFormatJPEG ? "jpg" : type == kVXImageFormatTIFF ? "tif" : "psd";
    for (auto _ : state) {
        for (int i = 0; i < mgr->docCount(); ++i) {
            SXDocSaveOptions options;
            options.fileType = type;
            options.quality = 90;
            options.directSave = true;
            const QString out = QDir(benchFolder()).filePath(QStringLiteral("saved%1.%2").arg(i).arg(ext));
            if (mgr->saveDoc(nullptr, mgr->docAtIndex(i), VXQtPath(out), options) != 0)
                state.SkipWithError("save failed");
        }
    }
    mgr->removeAllDocs();
    reportPeak(state);
}

} // namespace

BENCHMARK(BM_OpenToTarget)
    ->Arg(kVXImageFormatJPEG)
    ->Arg(kVXImageFormatTIFF)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);
BENCHMARK(BM_OpenToTargetHooks)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_DecodeOnly)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OpenFive)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_SaveFive)
    ->Arg(kVXImageFormatJPEG)
    ->Arg(kVXImageFormatTIFF)
    ->Arg(kVXImageFormatPSD)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SXEmitter::registerMetaTypes();
    // Five photos ask first; the bench answers Yes.
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Yes); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
