// Export presets: 1,000 full presets (every sub-preset, two watermark
// entries, four finish actions) written to and read from their stored JSON
// form, and the list of 500 presets stored in a preset store of its own in
// a temporary folder (each read back from its JSON).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <vector>

#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXNDService.h"

namespace {

// Builds a preset whose values depend only on i, so repeated calls give the same data. The caller
// owns the returned object, and the callers here hand it straight to an SXExportOwner.
SXExportParams2* makePreset(int i) {
    auto* p = new SXExportParams2();
    p->mName = QStringLiteral("Preset %1").arg(i);
    // Quality cycles through 50 to 99: i = 73 gives 50 + 23 = 73, and i = 100 starts again at 50.
    p->mQuality = 50 + i % 50;
    p->mDestFolder = VXQtPath(QStringLiteral("/photos/export/%1").arg(i), true);
    p->generateSubfolderRules()->mPattern = "{year}/{month}";
    p->renameRules()->mPattern = "{name}-{seq}";
    p->resizeParams()->mLongEdge = 2000 + i;
    p->sharpeningParams()->mAmount = 120;
    p->metadata()->mExifGps = false;
    // Both entries get a text and a file name whatever their type, so each one carries both
    // strings.
    for (int type : {SXExportWatermarkEntry::kTypeText, SXExportWatermarkEntry::kTypeLogo}) {
        SXExportOwner<SXExportWatermarkEntry> entry(new SXExportWatermarkEntry());
        entry.get()->mType = type;
        entry.get()->mText = "© Photographer";
        entry.get()->mFile = "logo.png";
        p->watermarkParams()->addEntry(entry.get());
    }
    p->setCreateZip(true);
    p->setRevealInFileBrowser(true);
    p->setOpenIn("viewer");
    p->setRunScript(true, "/usr/local/bin/upload.sh");
    return p;
}

// The presets are built before the timed loop, so only toData and the length sum are measured.
void BM_Write1000PresetsAsJson(benchmark::State& state) {
    std::vector<SXExportOwner<SXExportParams2>> presets;
    for (int i = 0; i < 1000; ++i)
        presets.emplace_back(makePreset(i));
    int64_t bytes = 0;
    for (auto _ : state) {
        // Starting from zero on each pass keeps the counter at the size of one pass, however many
        // iterations the library picks. The 1000 it is divided by must match the number of presets
        // built above.
        bytes = 0;
        for (const auto& p : presets) {
            CFRef<CFDataRef> data(p.get()->toData());
            bytes += CFDataGetLength(data.get());
        }
    }
    state.counters["bytes_per_preset"] = double(bytes) / 1000;
}

void BM_Read1000PresetsFromJson(benchmark::State& state) {
    std::vector<CFRef<CFDataRef>> blobs;
    for (int i = 0; i < 1000; ++i) {
        SXExportOwner<SXExportParams2> p(makePreset(i));
        blobs.emplace_back(p.get()->toData());
    }
    for (auto _ : state) {
        for (const auto& blob : blobs) {
            // Each blob is read into a new preset, so the time includes constructing and releasing
            // it.
            SXExportOwner<SXExportParams2> p(new SXExportParams2());
            benchmark::DoNotOptimize(p.get()->fromData(blob.get()));
        }
    }
}

// Saving is setup and only the listing is timed. The temporary folder is declared first so that it
// outlives the store and the manager.
void BM_List500StoredPresets(benchmark::State& state) {
    QTemporaryDir dir;
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    auto* store = new VXNDService();
    // A nonzero result from open means failure.
    if (store->open(params)) {
        state.SkipWithError("the preset store did not open");
        return;
    }
    params->Release();
    // The manager is given no store, so the shared instance is set before it is created.
    VXNDService::setSharedInstance(store);
    SXExportMgr mgr;
    for (int i = 0; i < 500; ++i) {
        SXExportOwner<SXExportParams2> p(makePreset(i));
        mgr.saveExportPreset(p.get(), nullptr);
    }
    size_t listed = 0;
    for (auto _ : state) {
        std::vector<SXExportOwner<SXExportParams2>> presets;
        mgr.getExportPresets(&presets);
        // Keeps the count of the last pass, to be compared with the 500 saved.
        listed = presets.size();
    }
    state.counters["listed"] = double(listed);
    // The shared pointer is cleared before the release so that it never refers to a store given up
    // here.
    VXNDService::setSharedInstance(nullptr);
    store->Release();
}

} // namespace

BENCHMARK(BM_Write1000PresetsAsJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read1000PresetsFromJson)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_List500StoredPresets)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QTemporaryDir home;
    // The home and XDG folders are redirected before QApplication exists, so settings and data
    // paths resolve inside the temporary folder.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    // A platform already chosen in the environment wins; otherwise no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::benchmark::Initialize(&argc, argv);
    ::benchmark::RunSpecifiedBenchmarks();
    return 0;
}
