// fileopsworkbench [--files N] [--changes C]
//
// 1. Batch rename of N files (1,000): the dialog's names for a pattern with a
//    sequence number, their checks, then the rename run of the file
//    operations (one group per file); files per second for each part.
// 2. A backlog of C catalog changes (10,000: metadata changes of as many
//    photos) handed to the catalog listener at once; changes per second
//    until its thread has handled them all (sidecar work stubbed, so the
//    figure is the listener's own cost).
// Runs offscreen in a temporary folder; never fails.

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>

#include "SXBatchRenameDialog.h"
#include "SXRenameWidget.h"
#include "sxexploresvclistener.h"
#include "sxfileopservice.h"
#include "sxrenamerules.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

int argValue(int argc, char** argv, const char* name, int fallback) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], name) == 0) return std::atoi(argv[i + 1]);
    return fallback;
}

double seconds(const QElapsedTimer& t) {
    return t.nsecsElapsed() / 1e9;
}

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
    return 0;
}
