// fileopsworkbench [--files N] [--changes C] [--photos P]
//
// 1. Batch rename of N files (1,000): the dialog's names for a pattern with a
//    sequence number, their checks, then the rename run of the file
//    operations (one group per file); files per second for each part.
// 2. A backlog of C catalog changes (10,000: metadata changes of as many
//    photos) handed to the catalog listener at once; changes per second
//    until its thread has handled them all (sidecar work stubbed, so the
//    figure is the listener's own cost).
// 3. A folder of P catalogued photos (1,000) copied through the file
//    operations without and with the catalog's carry; photos per second.
// Runs offscreen in a temporary folder; never fails.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <utility>
#include <cstring>

#include "SXBatchRenameDialog.h"
#include "SXRenameWidget.h"
#include "sxexploresvclistener.h"
#include "sxfileopservice.h"
#include "sxrenamerules.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolDialogSeam.h"
#include "benchstats.h"

namespace {

using benchstats::argValue;

using benchstats::seconds;

struct NoSidecars : SXExploreSvcListener::SidecarTools {
    VXResult writeSidecar(const QString&) override { return kVXNoErr; }
    VXQtPath sidecarPath(const QString&) override { return VXQtPath(); }
    VXResult forgetSettings(const QString&) override { return kVXNoErr; }
};

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int files = std::max(1, argValue(argc, argv, "--files", 1000));
    const int changes = std::max(1, argValue(argc, argv, "--changes", 10000));
    QTemporaryDir dir;
    qputenv("XDG_DATA_HOME", (dir.path() + "/data").toUtf8());
    TessolDialogSeam::setResponder([](const TessolDialogRequest&) { return int(QMessageBox::Ok); });

    QList<SXFileOpLocation> items;
    SXFileOpItemGroups groups;
    for (int i = 0; i < files; ++i) {
        const QString path = QString("%1/IMG_%2.jpg").arg(dir.path()).arg(i, 5, 10, QChar('0'));
        QFile f(path);
        if (f.open(QIODevice::WriteOnly)) f.write("x");
        items.append(SXFileOpLocation::forPath(VXQtPath(path)));
        SXFileOpItemGroup g;
        g.addItem(items.last(), VXQtPath(), false);
        groups.groups.append(g);
    }
    SXBatchRenameDialog dialog(nullptr, items);
    auto* rules = new SXRenameRules;
    rules->mPattern = "Trip {seq_nnnnn}";
    dialog.renameWidget()->setRenameRules(rules);
    rules->Release();
    QElapsedTimer t;
    t.start();
    int failed = 0;
    const QList<SXBatchRenameDialog::Entry> entries = dialog.computeNewNames(&failed);
    const double names = seconds(t);
    t.restart();
    const bool valid = dialog.validateNewNames(entries);
    const double checks = seconds(t);
    QList<VXQtPath> newPaths;
    for (const SXFileOpLocation& l : items)
        for (const SXBatchRenameDialog::Entry& e : entries)
            if (e.location.path == l.path) {
                newPaths.append(e.newPath);
                break;
            }
    t.restart();
    const VXResult renamed = SXFileOpService::instance()->renameGroups(groups, newPaths);
    const double run = seconds(t);
    std::printf("batch rename of %d files: names %.0f files/s, checks %.0f files/s (valid %d), rename run "
                "%.0f files/s (result %d)\n",
                files, names > 0 ? files / names : 0.0, checks > 0 ? files / checks : 0.0, int(valid),
                run > 0 ? files / run : 0.0, int(renamed));

    NoSidecars tools;
    SXExploreSvcListener listener(nullptr, &tools);
    QList<VXExploreServiceChange> backlog;
    for (int i = 0; i < changes; ++i) {
        VXExploreServiceChange c;
        c.type = kVXExploreChangeMetadata;
        c.kind = 2;
        c.guid = QString("photo-%1").arg(i);
        backlog.append(c);
    }
    t.restart();
    listener.changesReceived(backlog);
    listener.flush();
    const double drained = seconds(t);
    std::printf("listener backlog of %d changes: %.0f changes/s (handled %llu)\n", changes,
                drained > 0 ? changes / drained : 0.0,
                static_cast<unsigned long long>(listener.handledCount()));
    listener.shutdown();

    // 3. A catalogued folder of P photos (each with a label) copied through
    //    the file operations: the same copy with no catalog, then with the
    //    catalog, where the copy is catalogued and each photo takes its
    //    source's label, settings, versions and albums.
    const int photos = std::max(1, argValue(argc, argv, "--photos", 1000));
    const QString shoot = dir.path() + "/shoot";
    QDir().mkpath(shoot);
    for (int i = 0; i < photos; ++i) {
        QFile f(QString("%1/IMG_%2.jpg").arg(shoot).arg(i, 5, 10, QChar('0')));
        if (f.open(QIODevice::WriteOnly)) f.write(QByteArray(4096, 'x'));
    }
    auto copyFolder = [&](const QString& into) {
        QDir().mkpath(into);
        SXFileOpItemGroups folder;
        SXFileOpItemGroup g;
        g.addItem(SXFileOpLocation::forPath(VXQtPath(shoot, true)), VXQtPath(), false);
        g.destination = VXQtPath(into, true);
        folder.groups.append(g);
        QElapsedTimer timer;
        timer.start();
        const VXResult r = SXFileOpService::instance()->copyGroups(folder);
        return std::make_pair(seconds(timer), r);
    };
    const auto plain = copyFolder(dir.path() + "/plain");
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(dir.path() + "/store", true)));
    bool upgrade = false;
    VXExploreService::initialize(nullptr, params, false, &upgrade);
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (catalog && catalog->runLoaderThread() == kVXNoErr) {
        catalog->catalogFolderSync(VXQtPath(shoot, true), true);
        QList<VXExploreKey> keys;
        VXExploreKey folderKey;
        catalog->keyFromPath(VXQtPath(shoot, true), &folderKey);
        catalog->photosInFolder(folderKey, &keys);
        for (const VXExploreKey& key : keys) {
            VXExploreBaseItem* item = nullptr;
            if (catalog->readCopy(key, 0, &item) != kVXNoErr || !item) continue;
            VXExploreMetadata m = item->metadata();
            m.setLabel("Red");
            item->setMetadata(m);
            catalog->update(item, kVXExploreWriteProperties, "bench");
            item->Release();
        }
        const auto carried = copyFolder(dir.path() + "/carried");
        std::printf("folder copy of %d catalogued photos: without catalog %.2f s (%.0f photos/s), with the "
                    "catalog carried %.2f s (%.0f photos/s, %d catalogued; results %d, %d)\n",
                    photos, plain.first, plain.first > 0 ? photos / plain.first : 0.0, carried.first,
                    carried.first > 0 ? photos / carried.first : 0.0, int(keys.size()), int(plain.second),
                    int(carried.second));
        catalog->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
    return 0;
}
