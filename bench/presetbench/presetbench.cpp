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
#include <sqlite3.h>

#include <functional>
#include <memory>

#include "sximportpresetcmd.h"
#include "vx/framework/VXNDPresetFile.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

void BM_Import500PresetFiles(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        auto* service = new VXNDService;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        service->open(params);
        params->Release();
        VXNDService::setSharedInstance(service);
        VXNDCategoryOwner category(new VXNDPresetCategory);
        category.get()->setName(QStringLiteral("Imported"));
        category.get()->setUsage(2);
        category.get()->setType(QStringLiteral("User"));
        category.get()->setPluginIDs({QStringLiteral("develop")});
        service->saveCategory(category.get(), QString());
        const QString id = category.get()->getUUID();
        TessolDialogSeam::setValueResponder([id](const TessolValueDialogRequest&, QVariant* value) {
            *value = id;
            return true;
        });
        QStringList files;
        for (int i = 0; i < 500; ++i) {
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
        TessolDialogSeam::setValueResponder({});
        VXNDService::setSharedInstance(nullptr);
        service->shutdown();
        service->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import500PresetFiles)->Unit(benchmark::kMillisecond)->Iterations(3);

// The tree the reload figures read: 200 top-level user categories with 9
// sub-categories each (2,000 in all), 10 presets of a 1 KB archive in each
// category (20,000), every tenth preset also in a second category.
struct Tree {
    QTemporaryDir dir;
    VXNDService* service = nullptr;
    QString file;

    Tree() {
        service = new VXNDService;
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        service->open(params);
        params->Release();
        file = dir.filePath("NDService/") + VXNDService::kDatabaseFileName;
        QStringList all;
        auto make = [&](const QString& name, const QString& parent) {
            VXNDCategoryOwner c(new VXNDPresetCategory);
            c.get()->setName(name);
            c.get()->setUsage(kVXNDUsageMerge);
            c.get()->setType(VXNDPresetCategory::kUserCategoryType);
            c.get()->setParentUUID(parent);
            c.get()->setPluginIDs({QStringLiteral("resize")});
            service->saveCategory(c.get(), QString());
            all << c.get()->uuid();
            return c.get()->uuid();
        };
        for (int top = 0; top < 200; ++top) {
            const QString parent = make(QStringLiteral("Category %1").arg(top), QString());
            for (int sub = 0; sub < 9; ++sub)
                make(QStringLiteral("Sub %1").arg(sub), parent);
        }
        for (int i = 0; i < 20000; ++i) {
            VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray(1024, char('a' + i % 26)), kVXNDUsageMerge));
            p.get()->setName(QStringLiteral("Preset %1").arg(i));
            p.get()->addCategoryMembership(all[i % all.size()]);
            if (i % 10 == 0) p.get()->addCategoryMembership(all[(i / 10) % all.size()]);
            service->savePreset(p.get(), false, QString());
        }
    }
    ~Tree() {
        service->shutdown();
        service->Release();
    }
};

Tree& tree() {
    static std::unique_ptr<Tree> built(new Tree);
    return *built;
}

// The category model's reload: the sub-categories of each category, from
// the top, through the store's iterators; with presets, each category's
// member presets as well (the category-and-preset tree).
int64_t reloadThroughStore(VXNDService* service, bool presets) {
    int64_t rows = 0;
    std::function<void(const QString&)> below = [&](const QString& parent) {
        VXNDCategoryIterator* it = nullptr;
        if (VXNDUtilities::categoryIteratorCreate(parent, false, true, &it, service)) return;
        VXNDPresetCategory* c = nullptr;
        while (it->next(&c)) {
            ++rows;
            if (presets) {
                VXNDPresetIterator* members = nullptr;
                if (!VXNDUtilities::presetIteratorCreate(c->uuid(), &members, service)) {
                    rows += members->count();
                    members->Release();
                }
            }
            if (VXNDUtilities::hasCategories(c->uuid(), service)) below(c->uuid());
        }
        it->Release();
    };
    below(QString());
    return rows;
}

// The same rows with plain SQL: every category, then (with presets) every
// membership's preset record with its archive, each column copied out.
int64_t reloadThroughSqlite(const QString& file, bool presets) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    int64_t rows = 0;
    auto run = [&](const char* sql, int columns) {
        sqlite3_stmt* s = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &s, nullptr);
        while (sqlite3_step(s) == SQLITE_ROW) {
            for (int i = 0; i < columns; ++i) {
                const void* bytes = sqlite3_column_blob(s, i);
                benchmark::DoNotOptimize(bytes);
                benchmark::DoNotOptimize(sqlite3_column_bytes(s, i));
            }
            ++rows;
        }
        sqlite3_finalize(s);
    };
    run("SELECT id, usage, name, type, visible, plugins, default_preset, parent, user_hidden FROM "
        "preset_categories ORDER BY parent, name, id",
        9);
    if (presets)
        run("SELECT p.id, p.name, p.archive, p.factory, p.usage, p.visible, p.plugins, m.category_id FROM "
            "preset_category_members m JOIN presets p ON p.id = m.preset_id ORDER BY m.category_id, p.name",
            8);
    sqlite3_close(db);
    return rows;
}

void BM_ReloadCategoriesThroughStore(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(reloadThroughStore(t.service, false));
}
BENCHMARK(BM_ReloadCategoriesThroughStore)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_ReloadCategoriesThroughSqlite(benchmark::State& state) {
    Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(reloadThroughSqlite(t.file, false));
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
        state.counters["rows"] = double(reloadThroughSqlite(t.file, true));
}
BENCHMARK(BM_ReloadCategoriesAndPresetsThroughSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
