// browseexportbench: the real application exports N selected photos of a
// browse folder (default 200) with one stored JPEG preset, two ways, in the
// same process:
//   - from browse: File > Export... (or the command it runs, when the item
//     waits for previews), the dialog answered with the preset (the
//     controller's export over the photos' catalog locations);
//   - through the host's export request, KMFHost::exportPhotos, called
//     directly with the same photos' keys and the same answers.
// Each run clocks from the trigger until the last file is on disk and prints
// the seconds, photos per second and the ratio browse / direct (goal 1.05 or
// less). Runs alternate so that a warm cache favours neither.
//
// Usage: browseexportbench [--photos N] [--runs R] [--size WxH]

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

#include "freshprofile.h"
#include "apphost.h"

namespace {

QString jsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

int countFiles(const QString& folder) {
    return QDir(folder).entryList({"*.jpg"}, QDir::Files).size();
}

// Seconds until `count` files are in the folder (negative on a time-out).
double waitForFiles(const QString& folder, int count, const QElapsedTimer& clock) {
    while (countFiles(folder) < count) {
        if (clock.elapsed() > 600000) return -1;
        QThread::msleep(5);
    }
    return clock.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int photos = 200, runs = 3, width = 2400, height = 1600;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) photos = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--size") && i + 1 < argc) std::sscanf(argv[++i], "%dx%d", &width, &height);
    }
    QTemporaryDir root;
    benchapp::useFreshProfile(root.path(), {"shoot", "out"});

    const QString shoot = root.path() + "/shoot", out = root.path() + "/out";
    QStringList paths;
    for (int i = 0; i < photos; ++i) {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(QColor::fromHsv((i * 37) % 360, 120, 200));
        paths << QStringLiteral("%1/IMG_%2.jpg").arg(shoot).arg(i, 4, 10, QLatin1Char('0'));
        image.save(paths.last(), "JPEG", 90);
    }

    using apptest::ask;
    using apptest::waitFor;
    AppHost scalora;
    if (!scalora.waitForPong() || !waitFor("BRController.isControllerActive()", "true")) {
        std::fprintf(stderr, "the application did not start\n%s\n", qPrintable(AppHost::logText()));
        return 1;
    }
    ask("SXExportDialog.createPreset('{\"name\":\"Bench\",\"fileType\":2,\"quality\":85,\"dest\":1,"
        "\"destFolder\":{\"path\":\"" +
        out + "/\",\"folder\":true}}')");
    if (!waitFor("BRController.openFolderInGrid('" + shoot + "')", QString::number(photos), 300000)) {
        std::fprintf(stderr, "the folder shows %s photos\n",
                     qPrintable(ask("BRController.openFolderInGrid('" + shoot + "')")));
        return 1;
    }
    const QString selected = ask("BRController.selectPaths(" + jsList(paths) + ")");
    if (selected != QString::number(photos)) {
        std::fprintf(stderr, "%s photos selected\n", qPrintable(selected));
        return 1;
    }
    // The File menu offers Export once every selected photo has its grid
    // preview, which the offscreen grid makes for the cells it shows: the
    // browse road is then taken at the command the item runs.
    const bool offered = waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 20000);
    std::printf("File > Export... %s\n", offered ? "offered" : "not offered yet: its command is run");
    // An existing file would be renamed, not replaced: every run starts empty.
    auto clear = [&] {
        for (const QString& f : QDir(out).entryList({"*.jpg"}, QDir::Files))
            QFile::remove(out + "/" + f);
    };
    const QString answers = "SXExportDialog.answerNextDialog('{\"check\":[\"Bench\"]}')";
    std::vector<double> browse, direct;
    for (int r = 0; r < runs; ++r) {
        for (int way = 0; way < 2; ++way) {
            const bool fromBrowse = (r + way) % 2 == 0;
            clear();
            ask(answers);
            QElapsedTimer clock;
            clock.start();
            ask(fromBrowse ? (offered ? "BRMenus.triggerItem(19)" : "BRController.exportSelection()")
                           : "BRController.exportSelectionThroughHost()");
            const double s = waitForFiles(out, photos, clock);
            if (s < 0) {
                std::fprintf(stderr, "time-out: %d of %d files\n", countFiles(out), photos);
                return 1;
            }
            (fromBrowse ? browse : direct).push_back(s);
            std::printf("run %d %-7s %7.2f s  %6.1f photos/s\n", r + 1, fromBrowse ? "browse" : "direct", s,
                        photos / s);
        }
    }
    const double b = *std::min_element(browse.begin(), browse.end());
    const double d = *std::min_element(direct.begin(), direct.end());
    std::printf("%d photos %dx%d: browse best %.2f s, direct best %.2f s, ratio %.3f (goal <= 1.05)\n",
                photos, width, height, b, d, b / d);
    apptest::quit(scalora);
    return 0;
}
