// Importing 500 preset files (one preset each) into a category of a real
// preset store, through the import command without its dialogs; and reading
// a tree of 2,000 categories and 20,000 presets back from the store as the
// category and category-and-preset models reload it, against the same rows
// read with plain SQL through sqlite3.
//
// QT_QPA_PLATFORM=offscreen ./presetbench
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <functional>
#include <memory>

#include "benchpresettree.h"
#include "sximportpresetcmd.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Each iteration builds its own store, category and files, so an import never meets the presets of
// the one before. The set-up is kept out of the time by pausing the timer.
void BM_Import500PresetFiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto* service = new VXNDService;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        service->open(params);
        params->Release();
        // The command below is given only file names, so the new store is made the shared one
        // before it runs.
        VXNDService::setSharedInstance(service);
        VXNDCategoryOwner category(new VXNDPresetCategory);
        category.get()->setName(QStringLiteral("Imported"));
        category.get()->setUsage(2);
        category.get()->setType(QStringLiteral("User"));
        category.get()->setPluginIDs({QStringLiteral("develop")});
        service->saveCategory(category.get(), QString());
        const QString id = category.get()->getUUID();
        // Answers a request for a value with the category's id, in place of a user choosing one.
        // The id is captured by value, and the responder stays installed until it is cleared after
        // the import.
        TessolDialogSeam::setValueResponder([id](const TessolValueDialogRequest&, QVariant* value) {
            *value = id;
            return true;
        });
        QStringList files;
        for (int i = 0; i < 500; ++i) {
            // 2048 bytes of one letter, which repeats every 26 files: presets 0 and 26 both hold
            // 'a', but their names differ.
            auto* preset = new VXNDPresetWrapper(QByteArray(2048, char('a' + i % 26)), kVXNDUsageMerge);
            preset->setName(QStringLiteral("Preset %1").arg(i));
            const QString path = dir.filePath(QStringLiteral("p%1.vxrawpreset").arg(i));
            VXNDPresetFile::writePresetFile(path, {QStringLiteral("lumora.preset")}, {preset});
            preset->Release();
            files << path;
        }
        state.ResumeTiming();
        SXImportPresetCmd cmd(files);
        cmd.setInteractive(false);
        cmd.redo();
        benchmark::DoNotOptimize(cmd.importedCount());
        state.PauseTiming();
        // The responder and the shared pointer outlive this iteration, so both are cleared before
        // the service is released; otherwise the pointer would be left to a service given up here.
        TessolDialogSeam::setValueResponder({});
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
        state.ResumeTiming();
    }
}
// A fixed count keeps the library from repeating the costly set-up until it has enough timed work.
BENCHMARK(BM_Import500PresetFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

using Tree = benchpresettree::Tree;

Tree& tree() {
    // Built on the first call and then shared by the four reload benchmarks. They call this ahead
    // of their timed loops, so building is not measured, and a run filtered to the import alone
    // never builds it.
    static std::unique_ptr<Tree> built(new Tree({QStringLiteral("resize")}));
    return *built;
}

// The category model's reload: the sub-categories of each category, from
// the top, through the store's iterators; with presets, each category's
// member presets as well (the category-and-preset tree).
int64_t reloadThroughStore(VXNDService* service, bool presets) {
    int64_t rows = 0;
    // A std::function, since the lambda has to call itself by name; rows is shared by all depths
    // of the recursion.
    std::function<void(const QString&)> below = [&](const QString& parent) {
        VXNDCategoryIterator* it = nullptr;
        // Non-zero means no iterator was made: this level adds no rows and the walk goes on with
        // its siblings.
        if (VXNDUtilities::categoryIteratorCreate(parent, false, true, &it, service)) return;
        VXNDPresetCategory* c = nullptr;
        while (it->next(&c)) {
            ++rows;
            if (presets) {
                VXNDPresetIterator* members = nullptr;
                // Zero is success here. The presets are counted through the iterator, not visited
                // one by one: a category with 10 members adds 11 rows, itself included.
                if (!VXNDUtilities::presetIteratorCreate(c->uuid(), &members, service)) {
                    rows += members->count();
                    members->Release();
                }
            }
            // Asking first spares a leaf category an iterator of its own. The current iterator
            // stays open during the descent, so there are as many open at once as the tree is
            // deep.
            if (VXNDUtilities::hasCategories(c->uuid(), service)) below(c->uuid());
        }
        it->Release();
    };
    below(QString());
    return rows;
}

void BM_ReloadCategoriesThroughStore(benchmark::State& state) {
    Tree& t = tree();
    // The counter is overwritten, not summed, so it shows the rows of one reload and can be held
    // against the SQL benchmark's count.
    for (auto _ : state)
        state.counters["rows"] = double(reloadThroughStore(t.service, false));
}
BENCHMARK(BM_ReloadCategoriesThroughStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReloadCategoriesThroughSqlite(benchmark::State& state) {
    Tree& t = tree();
    // Reads the file of the same tree directly, without going through the service.
    for (auto _ : state)
        state.counters["rows"] = double(benchpresettree::readWithSqlite(t.file, false));
}
BENCHMARK(BM_ReloadCategoriesThroughSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReloadCategoriesAndPresetsThroughStore(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(reloadThroughStore(t.service, true));
}
BENCHMARK(BM_ReloadCategoriesAndPresetsThroughStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReloadCategoriesAndPresetsThroughSqlite(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(benchpresettree::readWithSqlite(t.file, true));
}
BENCHMARK(BM_ReloadCategoriesAndPresetsThroughSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    // Created first, so Qt takes its own options out of argv before the benchmark library parses
    // the rest.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
