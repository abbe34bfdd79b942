// Importing 500 preset files (one preset each) into a category of a real
// preset store, through the import command without its dialogs.
//
// QT_QPA_PLATFORM=offscreen ./presetbench
#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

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

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
