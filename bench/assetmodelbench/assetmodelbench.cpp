// The preset models over a real preset store: the category model's reload
// and the category-and-preset tree's reload of 2,000 categories and 20,000
// presets, against the same rows read with plain SQL through sqlite3 in the
// same run; a preset list loading a category of 5,000 presets; and 1,000
// presets dragged from the preset list and dropped (moved) onto another
// category; the preset browser's first paint of a category of 5,000.
//
// QT_QPA_PLATFORM=offscreen ./assetmodelbench
#include <QApplication>

#include <benchmark/benchmark.h>

#include <memory>

#include "benchpresettree.h"
#include "vxassetmodelcategory.h"
#include "vxassetmodelcategoryandpreset.h"
#include "vxassetmodelpreset.h"

#include <QPixmap>

#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/TessolPresetBrowser.h"
#include "vx/widgets/browser/TessolPresetBrowserController.h"
#include "vx/widgets/browser/VXNDModelAdapter.h"

namespace {

// The user's own categories (no plug-in ids), so both trees take all of
// them; installed as the shared store the models use.
benchpresettree::Tree& tree() {
    static std::unique_ptr<benchpresettree::Tree> built = [] {
        auto t = std::make_unique<benchpresettree::Tree>(QStringList());
        VXNDService::setSharedInstance(t->service);
        return t;
    }();
    return *built;
}

int64_t rowsBelow(const QAbstractItemModel& model, const QModelIndex& parent) {
    int64_t rows = 0;
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const QModelIndex index = model.index(row, 0, parent);
        rows += 1 + (index.isValid() ? rowsBelow(model, index) : 0);
    }
    return rows;
}

void BM_CategoryModelReload(benchmark::State& state) {
    tree();
    VXAssetModelCategory model;
    for (auto _ : state)
        model.reload();
    state.counters["rows"] = double(rowsBelow(model, QModelIndex()));
}
BENCHMARK(BM_CategoryModelReload)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CategoriesThroughSqlite(benchmark::State& state) {
    benchpresettree::Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(benchpresettree::readWithSqlite(t.file, false));
}
BENCHMARK(BM_CategoriesThroughSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CategoryAndPresetModelReload(benchmark::State& state) {
    tree();
    VXAssetModelCategoryAndPreset model;
    for (auto _ : state)
        model.reload();
    state.counters["rows"] = double(rowsBelow(model, QModelIndex()));
}
BENCHMARK(BM_CategoryAndPresetModelReload)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CategoriesAndPresetsThroughSqlite(benchmark::State& state) {
    benchpresettree::Tree& t = tree();
    for (auto _ : state)
        state.counters["rows"] = double(benchpresettree::readWithSqlite(t.file, true));
}
BENCHMARK(BM_CategoriesAndPresetsThroughSqlite)->Unit(benchmark::kMillisecond)->Iterations(5);

// Two categories of their own in the tree's store: one holding `presets`
// presets, one empty.
struct Pair {
    QString full, empty;
};
Pair makePair(const QString& name, int presets) {
    VXNDService* service = tree().service;
    auto make = [&](const QString& n) {
        VXNDCategoryOwner c(new VXNDPresetCategory);
        c.get()->setName(n);
        c.get()->setUsage(kVXNDUsageMerge);
        c.get()->setType(VXNDPresetCategory::kUserCategoryType);
        service->saveCategory(c.get(), QString());
        return c.get()->uuid();
    };
    Pair pair{make(name + " full"), make(name + " empty")};
    for (int i = 0; i < presets; ++i) {
        VXNDPresetOwner p(new VXNDPresetWrapper(QByteArray(1024, char('a' + i % 26)), kVXNDUsageMerge));
        p.get()->setName(QStringLiteral("%1 %2").arg(name).arg(i));
        p.get()->addCategoryMembership(pair.full);
        service->savePreset(p.get(), false, QString());
    }
    return pair;
}

void BM_LoadPresets5000(benchmark::State& state) {
    static const Pair pair = makePair(QStringLiteral("Load"), 5000);
    VXAssetModelPreset model;
    for (auto _ : state)
        model.loadPresets(pair.full);
    state.counters["rows"] = double(model.rowCount());
}
BENCHMARK(BM_LoadPresets5000)->Unit(benchmark::kMillisecond)->Iterations(5);

// Each run moves the 1,000 presets to the other category of the pair, so
// the next run drops them back.
void BM_Drop1000Presets(benchmark::State& state) {
    static const Pair pair = makePair(QStringLiteral("Drop"), 1000);
    VXAssetModelCategory categories;
    categories.reload();
    VXAssetModelPreset presets;
    bool forth = true;
    for (auto _ : state) {
        state.PauseTiming();
        const QString from = forth ? pair.full : pair.empty;
        const QString to = forth ? pair.empty : pair.full;
        presets.loadPresets(from);
        QModelIndexList dragged;
        for (int row = 0; row < presets.rowCount(); ++row)
            dragged << presets.index(row, 0);
        std::unique_ptr<QMimeData> data(presets.mimeData(dragged));
        QModelIndex target;
        for (int row = 0; row < categories.rowCount() && !target.isValid(); ++row)
            if (categories.index(row, 0).data(256).toString() == to) target = categories.index(row, 0);
        state.ResumeTiming();
        benchmark::DoNotOptimize(categories.dropMimeData(data.get(), Qt::MoveAction, -1, -1, target));
        forth = !forth;
    }
    presets.loadPresets(forth ? pair.full : pair.empty);
    state.counters["moved"] = double(presets.rowCount());
}
BENCHMARK(BM_Drop1000Presets)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace

// The preset browser's first paint of a category of 5,000 presets: from
// entering the category in a shown list-mode browser to the widget drawn
// (the rows read through the store's adapter, laid out and painted).
void BM_PresetBrowserFirstPaint5000(benchmark::State& state) {
    static const Pair pair = makePair(QStringLiteral("Paint"), 5000);
    auto* browser = new TessolPresetBrowser();
    auto* adapter = new VXNDModelAdapter(browser);
    auto* controller = new TessolPresetBrowserController(2, browser->graphicsView(), adapter, true, browser);
    browser->setController(controller);
    browser->addModel(adapter, 8, VXExploreKey(), VXQtPath());
    browser->setListView();
    browser->resize(400, 900);
    browser->show();
    QApplication::processEvents();
    int64_t rows = 0;
    for (auto _ : state) {
        browser->enterPresetCategory(8, VXExploreKey(pair.full));
        const QPixmap drawn = browser->grab();
        benchmark::DoNotOptimize(drawn.cacheKey());
        rows = int64_t(browser->rows().size());
        state.PauseTiming();
        browser->goUp();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["rows"] = double(rows);
    delete browser;
}
BENCHMARK(BM_PresetBrowserFirstPaint5000)->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    VXNDService::setSharedInstance(nullptr);
    return 0;
}
