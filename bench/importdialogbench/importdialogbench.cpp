// The import dialog over a chosen folder of photos: how long the dialog
// takes from its making to a grid whose every item is listed, and what
// Check All costs per item on a grid of `large` photos against one of
// `small` (no work per change that grows with the grid).
//
//   importdialogbench [small 100] [large 10000] [runs 3]

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

#include "benchstats.h"
#include "brimportdlg.h"
#include "brimportsourcemanager.h"
#include "vx/widgets/TessolControls.h"

using namespace benchstats;

namespace {

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

struct Run {
    double openMs = 0;  // making the dialog to every item listed
    double checkMs = 0; // Check None then Check All, both counted
};

Run runOn(const QString& folder, int files) {
    Run r;
    // Kept while the dialog runs: the chosen folder lives as long as the
    // shared manager.
    IBRImportSourceManager* manager = IBRImportSourceManager::sharedInstance();
    manager->addFolderSource(VXQtPath(folder, true));
    Clock::time_point start = Clock::now();
    {
        BRImportDlg dialog(BRImportDialogHost{VXQtPath(QDir::tempPath(), true), {}},
                           BRImportDlg::kImportMode);
        dialog.show();
        if (!waitUntil([&] { return dialog.gridItems().size() == files; }, 120000))
            std::printf("the grid listed %d of %d\n", int(dialog.gridItems().size()), files);
        r.openMs = ms(start);
        start = Clock::now();
        dialog.checkNoneButton()->click();
        dialog.checkAllButton()->click();
        r.checkMs = ms(start);
        if (dialog.itemCountLabel()->text() != QStringLiteral("%1 of %1 files").arg(files))
            std::printf("label %s\n", qPrintable(dialog.itemCountLabel()->text()));
        dialog.reject();
    }
    manager->Release();
    return r;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int small = argValue(argc, argv, "small", 100);
    const int large = argValue(argc, argv, "large", 10000);
    const int runs = argValue(argc, argv, "runs", 3);
    QTemporaryDir tmp(QDir::currentPath() + "/importdialogbench-XXXXXX");
    QImage image(160, 120, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG");
    for (int n : {small, large}) {
        const QString folder = tmp.path() + QStringLiteral("/card%1").arg(n);
        QDir().mkpath(folder);
        for (int i = 0; i < n; ++i) {
            QFile f(folder + QStringLiteral("/IMG_%1.JPG").arg(i, 5, 10, QLatin1Char('0')));
            if (f.open(QIODevice::WriteOnly)) f.write(jpeg);
        }
    }
    std::vector<double> openSmall, openLarge, checkSmall, checkLarge;
    for (int i = 0; i < runs; ++i) {
        const Run s = runOn(tmp.path() + QStringLiteral("/card%1").arg(small), small);
        const Run l = runOn(tmp.path() + QStringLiteral("/card%1").arg(large), large);
        openSmall.push_back(s.openMs);
        openLarge.push_back(l.openMs);
        checkSmall.push_back(s.checkMs);
        checkLarge.push_back(l.checkMs);
    }
    const double perSmall = median(checkSmall) / small, perLarge = median(checkLarge) / large;
    std::printf("dialog open to every item listed: %d photos %.1f ms, %d photos %.1f ms\n", small,
                median(openSmall), large, median(openLarge));
    std::printf(
        "Check None + Check All: %d items %.2f ms (%.4f ms per item), %d items %.2f ms (%.4f ms per item) = "
        "%.2fx per item\n",
        small, median(checkSmall), perSmall, large, median(checkLarge), perLarge,
        perSmall > 0 ? perLarge / perSmall : 0.0);
    return 0;
}
