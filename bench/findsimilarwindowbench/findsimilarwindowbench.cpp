// The find-similar window's figures (printed, never a pass or fail):
//  - installing the results of G groups of two photos in the window (the
//    grid's scene, rows and cell sizes, the marks, the caption), in a new
//    window and in place of earlier results, against the results' scene
//    built alone, the grid model's build of the same results alone and the
//    model shown in a bare table view (Qt's own reset of its rows), in the
//    same run;
//  - "Delete All Marked" of N photos (every group's second photo marked,
//    the question answered, the files to the trash of a private home)
//    against the file operations' undoable recycle of the same files;
//  - a reject of N photos (the catalog's user flag of each) against the
//    same catalog updates made directly;
//  - switching the compare view's group (two photos of 1200 x 800).
// Each pair is run R times, the files and flags put back between runs.
//
//   findsimilarwindowbench [--groups 1000] [--photos 1000] [--runs 5]
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QUndoStack>

#include <cstdio>
#include <vector>

#include "benchphoto.h"
#include "benchstats.h"
#include "brfindsimilardlg.h"
#include "brfindsimilargridmodel.h"
#include "brfindsimilarresults.h"
#include "brfindsimilarundocmds.h"
#include "catalog_fixture.h"
#include "sxfileopundocmd.h"
#include "sxfileutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

namespace {

void quiet(std::string_view, void*) {}

// Results of the keys taken two at a time; with `markSecond` the second of
// each group marked.
BRFindSimilarResults* pairsOf(const QList<VXExploreKey>& keys, bool markSecond) {
    auto* results = new BRFindSimilarResults();
    for (int i = 0; i + 1 < keys.size(); i += 2) {
        auto* group = new BRFindSimilarResultsGroup();
        group->setName(QStringLiteral("Group %1").arg(i / 2 + 1));
        group->addKey(keys[i]);
        group->addKey(keys[i + 1]);
        if (markSecond) group->setMarked(keys[i + 1], true);
        results->appendGroup(group);
        group->Release();
    }
    return results;
}

QList<VXExploreKey> addPhotos(VXExploreService* catalog, const QString& folder, int count, int w, int h) {
    QList<VXExploreKey> keys;
    QDir().mkpath(folder);
    QList<VXQtPath> paths;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 6, 10, QChar('0'));
        if (!benchphoto::writeJpeg(path, w, h)) return {};
        paths.append(VXQtPath(path));
    }
    int32_t added = 0;
    if (catalog->addPhotos(paths, &added) != kVXNoErr) return {};
    for (const VXQtPath& path : paths) {
        VXExploreKey key;
        if (catalog->keyFromPath(path, &key) != kVXNoErr) return {};
        keys.append(key);
    }
    return keys;
}

// The catalog's user flag of each photo set directly, as the reject does.
void setFlags(VXExploreService* catalog, const QList<VXExploreKey>& keys, int flag) {
    for (const VXExploreKey& key : keys) {
        VXExploreBaseItem* item = nullptr;
        if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) continue;
        {
            VXExploreItemLocker lock(item);
            VXExploreMetadataProperties metadata = item->metadata();
            metadata.setUserFlag(flag);
            item->setMetadata(metadata);
        }
        bool written = false;
        catalog->update(item, kVXExploreWriteSidecar, QStringLiteral("bench"), &written);
        item->Release();
    }
}

void line(const char* what, double measured, double baseline, const char* baselineName) {
    std::printf("%-34s %9.2f ms   %-28s %9.2f ms   ratio %.2f\n", what, measured * 1e3, baselineName,
                baseline * 1e3, baseline > 0 ? measured / baseline : 0.0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The deletes go to the trash of a private home, never the user's.
    QTemporaryDir home;
    if (!home.isValid()) return 1;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/data").toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("XDG_CACHE_HOME", (home.path() + "/cache").toUtf8());
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int groups = benchstats::argValue(args, "--groups", 1000);
    const int photos = benchstats::argValue(args, "--photos", 1000) / 2 * 2;
    const int runs = benchstats::argValue(args, "--runs", 5);
    VXLogSetSink(quiet, nullptr);

    if (scalora_test::startSharedCatalog(home.path() + "/store") != kVXNoErr) return 1;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    // "Delete Photos" is answered Delete.
    TessolDialogSeam::setResponder([](const TessolDialogRequest& r) {
        const int i = r.customButtons.indexOf(QStringLiteral("Delete"));
        return i >= 0 ? TessolDialogSeam::customButtonAnswer(i) : int(QMessageBox::Ok);
    });

    // ---- installing results
    {
        const QList<VXExploreKey> keys = addPhotos(catalog, home.path() + "/install", groups * 2, 16, 12);
        if (keys.size() != groups * 2) return 1;
        std::vector<double> window, freed, fresh, model, table, scene;
        QUndoStack stack;
        BRFindSimilarDlg dialog(nullptr, &stack, {});
        dialog.resize(1200, 760);
        BRFindSimilarGridModel shown;
        QTableView bare;
        bare.resize(800, 600);
        bare.setModel(shown.table());
        for (int r = 0; r < runs; ++r) {
            BRFindSimilarResults* results = pairsOf(keys, true);
            // What the last round let go is freed before this one starts.
            QCoreApplication::processEvents();
            double start;
            {
                // A search's results in a window that shows none yet.
                BRFindSimilarDlg first(nullptr, &stack, {});
                first.resize(1200, 760);
                start = benchstats::now();
                first.installResultsForTest(results);
                fresh.push_back(benchstats::now() - start);
            }
            // Results in place of earlier ones; the earlier ones are freed
            // at the event loop's next turn (timed on its own).
            start = benchstats::now();
            dialog.installResultsForTest(results);
            window.push_back(benchstats::now() - start);
            start = benchstats::now();
            QCoreApplication::processEvents();
            freed.push_back(benchstats::now() - start);
            BRFindSimilarGridModel alone;
            start = benchstats::now();
            alone.setResults(results);
            model.push_back(benchstats::now() - start);
            start = benchstats::now();
            shown.setResults(results);
            table.push_back(benchstats::now() - start);
            TessolBrowserControllerScene* built = nullptr;
            start = benchstats::now();
            results->buildScene(&built);
            scene.push_back(benchstats::now() - start);
            if (built) built->Release();
            results->Release();
        }
        char what[64];
        std::snprintf(what, sizeof what, "install %d groups (new window)", groups);
        line(what, benchstats::median(fresh), benchstats::median(scene), "the results' scene alone");
        std::snprintf(what, sizeof what, "install %d groups (window)", groups);
        line(what, benchstats::median(window), benchstats::median(scene), "the results' scene alone");
        line(what, benchstats::median(window), benchstats::median(model), "grid model build alone");
        line(what, benchstats::median(window), benchstats::median(table), "the model in a bare table");
        std::snprintf(what, sizeof what, "free %d earlier groups (next turn)", groups);
        line(what, benchstats::median(freed), benchstats::median(scene), "the results' scene alone");
    }

    // ---- delete all marked, reject
    const QList<VXExploreKey> keys = addPhotos(catalog, home.path() + "/resolve", photos * 2, 16, 12);
    if (keys.size() != photos * 2) return 1;
    QList<VXExploreKey> marked;
    for (int i = 1; i < keys.size(); i += 2)
        marked.append(keys[i]);
    {
        std::vector<double> window, direct;
        QList<SXFileOpLocation> locations;
        if (!BRFindSimilarLocations(marked, &locations)) return 1;
        for (int r = 0; r < runs; ++r) {
            QUndoStack stack;
            {
                BRFindSimilarDlg dialog(nullptr, &stack, {});
                BRFindSimilarResults* results = pairsOf(keys, true);
                dialog.installResultsForTest(results);
                results->Release();
                dialog.setRejectMode(1);
                const double start = benchstats::now();
                if (!dialog.resolveAllMarked()) return 1;
                window.push_back(benchstats::now() - start);
            }
            stack.undo();
            SXFileOpUndoRecycle recycle(SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr));
            const double start = benchstats::now();
            recycle.redo();
            direct.push_back(benchstats::now() - start);
            recycle.undo();
            if (!QFile::exists(locations.first().path.toString())) return 1;
        }
        char what[64];
        std::snprintf(what, sizeof what, "Delete All Marked %d photos", int(marked.size()));
        line(what, benchstats::median(window), benchstats::median(direct), "file operations' recycle");
    }
    {
        std::vector<double> command, direct;
        for (int r = 0; r < runs; ++r) {
            QUndoStack stack;
            BRFindSimilarGridModel model;
            BRFindSimilarResults* results = pairsOf(keys, true);
            model.setResults(results);
            results->Release();
            auto* reject = new BRFindSimilarRejectUndoCmd(&model, nullptr, marked);
            reject->prepare();
            double start = benchstats::now();
            stack.push(reject);
            command.push_back(benchstats::now() - start);
            stack.undo();
            start = benchstats::now();
            setFlags(catalog, marked, 2);
            direct.push_back(benchstats::now() - start);
            setFlags(catalog, marked, 0);
        }
        char what[64];
        std::snprintf(what, sizeof what, "reject %d photos", int(marked.size()));
        line(what, benchstats::median(command), benchstats::median(direct), "the catalog updates alone");
    }

    // ---- switching the compare view's group
    {
        const int compared = 20;
        const QList<VXExploreKey> big = addPhotos(catalog, home.path() + "/compare", compared * 2, 1200, 800);
        if (big.size() != compared * 2) return 1;
        // The compare view loads its photos through the preview service (a
        // step is the switch: the loads it starts run on after it).
        auto* previews = new VXPreviewSvc("Scalora", "sRGB IEC61966-2.1");
        previews->resume();
        VXPreviewSvc::setSharedInstance(previews);
        QUndoStack stack;
        BRFindSimilarDlg dialog(nullptr, &stack, {});
        dialog.resize(1200, 760);
        dialog.show();
        BRFindSimilarResults* results = pairsOf(big, false);
        dialog.installResultsForTest(results);
        results->Release();
        dialog.setViewMode(BRFindSimilarDlg::kCompareView);
        QCoreApplication::processEvents();
        std::vector<double> each;
        for (int r = 0; r < runs; ++r) {
            dialog.setCurrentGroup(0);
            for (int g = 1; g < compared; ++g) {
                const double start = benchstats::now();
                dialog.onNextGroup();
                QCoreApplication::processEvents();
                each.push_back(benchstats::now() - start);
            }
        }
        std::printf("%-34s %9.2f ms   (median of %d, p90 %.2f ms)\n", "compare view: next group",
                    benchstats::median(each) * 1e3, int(each.size()),
                    benchstats::percentile(each, 0.9) * 1e3);
        dialog.setViewMode(BRFindSimilarDlg::kGridView);
        VXPreviewSvc::setSharedInstance(nullptr);
        previews->shutdown();
        previews->Release();
    }
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    TessolDialogSeam::setResponder({});
    catalog->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    return 0;
}
