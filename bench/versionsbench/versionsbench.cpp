// Photo versions (SXUndoCmdCreateVersion) of 500 catalogued photos, each
// with stored edit settings (a film grain), made by one command (names, catalog records,
// settings copies) and undone, over a real catalog and settings store.
//
// QT_QPA_PLATFORM=offscreen ./versionsbench
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

#include "benchsettings.h"
#include "catalog_fixture.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/PCStackCtrlr.h"
#include "vx/framework/PCStackDocCtrlr.h"
#include "sxundocmdcreateversion.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

// Times one command that creates a version of each of 500 photos and then takes them back. The
// benchmark gets its photos from store(), whose first call builds a temporary catalog and settings
// store and whose later calls return the same one. Each iteration ends with undo, so the next redo
// starts from the same photo list. main creates the application and sets the dialog responder
// before it runs the benchmark.
constexpr int kPhotos = 500;

struct Store {
    QTemporaryDir dir;
    QList<VXExploreKey> photos;
    Store() {
        scalora_test::startSharedCatalog(dir.filePath("catalog"));
        auto* params = new VXNDServiceParams();
        params->setDatabaseLocation(VXQtPath(dir.filePath("NDService"), true));
        VXNDService::initialize(params);
        params->Release();
        QDir().mkpath(dir.filePath("photos"));
        const QByteArray settings = benchsettings::archive(60, 40, true);
        QImage image(60, 40, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        for (int i = 0; i < kPhotos; ++i) {
            // The number is padded to four digits: i = 7 gives photos/IMG_0007.jpg.
            const QString path =
                dir.filePath(QStringLiteral("photos/IMG_%1.jpg").arg(i, 4, 10, QLatin1Char('0')));
            image.save(path, "JPG");
            VXExploreKey key;
            VXExploreService::sharedInstance()->makePhoto(VXQtPath(path, false), &key);
            QString guid;
            VXExploreService::sharedInstance()->guidForKey(key, &guid);
            // Settings are stored by guid, not by catalog key, so the key from makePhoto is turned
            // into a guid first.
            VXNDService::sharedInstance()->setSettingForPhoto(guid, settings, QString(), QString());
            photos << key;
        }
    }
};

Store& store() {
    // Built on first use, which comes before the timed loop and after QApplication exists, so the
    // setup is not part of the measured time.
    static std::unique_ptr<Store> made(new Store);
    return *made;
}

void BM_Create500VersionsAndUndo(benchmark::State& state) {
    Store& s = store();
    int64_t made = 0;
    for (auto _ : state) {
        SXUndoCmdCreateVersion command(s.photos, {}, VXExploreKey(), nullptr, {});
        command.redo();
        made = command.created().size();
        if (command.result() != kVXNoErr || made != kPhotos) {
            fprintf(stderr, "result %d, %d made of %d\n", int(command.result()), int(made),
                    int(s.photos.size()));
            state.SkipWithError("the versions were not made");
        }
        // Undo is timed together with redo, and it also runs when the check above has failed.
        command.undo();
    }
    state.counters["versions"] = double(made);
    // Three iterations report 1500 items, and UseRealTime makes the rate one per wall-clock
    // second.
    state.SetItemsProcessed(state.iterations() * kPhotos);
}
BENCHMARK(BM_Create500VersionsAndUndo)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
