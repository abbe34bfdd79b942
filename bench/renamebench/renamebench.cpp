// renamebench [--names N] [--threads T] [--pattern P] [--screenshots FOLDER]
//
// Expands a six-token metadata pattern for one catalogued photo: the catalog
// read of the item (readCopy plus metadataCopy), then names per second on
// one thread and on T threads sharing one engine (each worker takes its
// number in one step), and the ratio of one expansion to one read. Then the
// pattern editor's example refresh per keystroke, offscreen.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QTextCursor>

#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include "SXRenameDialog.h"
#include "SXRenameEngine.h"
#include "SXRenameWidget.h"
#include "sxrenamerules.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolTokenBox.h"

namespace {

QString kPattern =
    QStringLiteral("{date_YYYY_MM_DD}_{camera_model}_{iptc_city}_{exposure}_{iso}_{seq_nnnnn}");

// Each worker names its own copy of the photo, as export workers read their
// own photos; all share the engine and its number.
double namesPerSecond(SXRenameEngine& engine, VXExploreService* catalog, const VXExploreKey& key, int names,
                      int threads) {
    QElapsedTimer timer;
    timer.start();
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    for (int t = 0; t < threads; ++t)
        workers.emplace_back([&] {
            SXRenameEngine::RenameEngineContext mine;
            VXExploreBaseItem* own = nullptr;
            catalog->readCopy(key, 0, &own);
            mine.setItem(own);
            if (own) own->Release();
            QString name;
            for (int i = 0; i < names / threads; ++i)
                if (engine.makeName(engine.takeSequenceNumber(), kPattern, &name, mine)) ++failures;
        });
    for (std::thread& w : workers)
        w.join();
    if (failures) std::printf("  %d expansions failed\n", failures.load());
    return double(names) / (double(timer.nsecsElapsed()) / 1e9);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    int names = 200000;
    QString shots;
    int threads = int(std::thread::hardware_concurrency());
    for (int i = 1; i + 1 < argc; ++i) {
        if (QByteArray(argv[i]) == "--names") names = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--threads") threads = QByteArray(argv[i + 1]).toInt();
        if (QByteArray(argv[i]) == "--pattern") kPattern = QString::fromUtf8(argv[i + 1]);
        if (QByteArray(argv[i]) == "--screenshots") shots = QString::fromUtf8(argv[i + 1]);
    }
    if (threads < 1) threads = 1;
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/catalog");
    auto* catalog = new VXExploreService();
    bool upgrade = false;
    if (catalog->open(VXQtPath(dir.path() + "/catalog", true), &upgrade)) return 1;
    VXExploreBaseItem* photo = VXExploreBaseItem::create(kVXExploreItemPhoto);
    photo->setPath(VXQtPath(dir.path() + "/IMG_0042.jpg"));
    photo->setName("IMG_0042.jpg");
    VXExploreMetadataProperties m;
    m.captureDate = QDateTime(QDate(2021, 7, 4), QTime(9, 30));
    m.model = "Rover X1";
    m.contactCity = "Porto";
    m.shutterSpeed = "1/250 s";
    m.apertureString = "f/5.6";
    m.iso = "ISO 200";
    photo->setMetadata(m);
    if (catalog->update(photo, kVXExploreWriteAll, "bench")) return 1;
    const VXExploreKey key = photo->key();
    photo->Release();

    // The catalog read a caller makes before it expands.
    const int reads = 20000;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < reads; ++i) {
        VXExploreBaseItem* item = nullptr;
        catalog->readCopy(key, 0, &item);
        VXExploreMetadataCopyOwner copy(item ? item->metadataCopy() : nullptr);
        if (item) item->Release();
    }
    const double readsPerSecond = reads / (double(timer.nsecsElapsed()) / 1e9);

    VXExploreBaseItem* item = nullptr;
    catalog->readCopy(key, 0, &item);
    SXRenameEngine::RenameEngineContext context;
    context.setItem(item);
    item->Release();
    SXRenameEngine engine;
    engine.totalCount = names;
    QString sample;
    engine.makeName({1, names}, kPattern, &sample, context);
    const double one = namesPerSecond(engine, catalog, key, names, 1);
    const double all = namesPerSecond(engine, catalog, key, names, threads);
    std::printf("pattern %s\n  e.g. %s\n", qPrintable(kPattern), qPrintable(sample));
    std::printf("catalog read (readCopy + metadataCopy): %.0f items/s\n", readsPerSecond);
    std::printf("names, 1 thread:   %.0f names/s  (expansion/read time ratio %.2f)\n", one,
                readsPerSecond / one);
    std::printf("names, %d threads: %.0f names/s  (%.2fx one thread)\n", threads, all, all / one);

    // The editor's example refresh: one keystroke at the end of the pattern.
    auto* params = new VXNDServiceParams();
    params->setDatabaseLocation(VXQtPath(dir.path() + "/NDService", true));
    auto* store = new VXNDService();
    store->open(params);
    params->Release();
    VXNDService::setSharedInstance(store);
    if (!shots.isEmpty()) {
        // Pictures of the editor with chips and of the dialog, for a look.
        SXRenameWidget widget(SXRenameRules::kFileNamingCategory);
        auto* rules = new SXRenameRules();
        rules->mPattern = kPattern;
        rules->mSequenceStart = 7;
        rules->mCapitalizeExtension = true;
        SXRenameSettings settings;
        settings.fileType = 2; // JPEG
        settings.itemCount = 12;
        widget.setRenameContext(settings);
        widget.setRenameRules(rules);
        rules->Release();
        widget.resize(460, 170);
        widget.show();
        QApplication::processEvents();
        widget.grab().save(shots + "/rename-widget.png");
        SXRenameDialog dialog(nullptr, true);
        dialog.setCurrentName("Harbour picks");
        dialog.show();
        QApplication::processEvents();
        dialog.grab().save(shots + "/rename-dialog.png");
        dialog.hide();
    }
    {
        SXRenameWidget widget(SXRenameRules::kFileNamingCategory);
        widget.tokenBox()->setParsedText(kPattern);
        const int keys = 300;
        timer.restart();
        for (int i = 0; i < keys; ++i) {
            QTextCursor end(widget.tokenBox()->document());
            end.movePosition(QTextCursor::End);
            widget.tokenBox()->setTextCursor(end);
            widget.tokenBox()->insertPlainText(QStringLiteral("x"));
        }
        const double ms = double(timer.nsecsElapsed()) / 1e6 / keys;
        std::printf("example refresh per keystroke: %.3f ms (a 60 Hz frame is 16.7 ms)\n", ms);
    }
    VXNDService::setSharedInstance(nullptr);
    store->Release();
    catalog->shutdown();
    catalog->Release();
    return 0;
}
