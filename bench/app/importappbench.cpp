// importappbench: ScaloraSuite headless in a fresh temporary profile, a card
// folder (CARD/DCIM/100TEST) of N JPEGs (hard links of four real photos at
// 1200 x 800 with their capture dates) imported the way a user does it:
// File > "Import from Device...", "Choose..." the card, a destination, the
// rename pane on with "Trip-{date_YYYY}-{seq_nnnn}", Import; the job runs in
// the task area while browse shows the destination. Timed from the Import
// click (the job's own start to end, which the application reports) and
// from the menu item to the job's end, against `cp -r` of the same folder
// to the same file system followed by `sync` in the same run. The imports
// and the copies take turns going first; medians of the runs.
//
// Usage: importappbench [--photos N] [--runs R] [--backup 1]

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

#include "freshprofile.h"
#include "apphost.h"
#include "benchstats.h"

namespace {

using apptest::ask;

// Asks until the expression gives `expected`; false after the limit.
bool waitFor(const QString& expression, const QString& expected, const QElapsedTimer& clock, int limitMs) {
    while (ask(expression) != expected) {
        if (clock.elapsed() > limitMs) return false;
        QThread::msleep(2);
    }
    return true;
}

// Four real photos as 1200 x 800 JPEGs with a capture date each.
QStringList makeSources(const QString& folder) {
    const QString data = QStringLiteral("/usr/lib/python3/dist-packages/skimage/data/");
    const QStringList names = {"astronaut.png", "chelsea.png", "coffee.png", "rocket.jpg"};
    QStringList out;
    for (int i = 0; i < names.size(); ++i) {
        QImage image(data + names[i]);
        if (image.isNull()) {
            image = QImage(1200, 800, QImage::Format_RGB32);
            for (int y = 0; y < 800; ++y)
                for (int x = 0; x < 1200; ++x)
                    image.setPixel(x, y, qRgb(x * 255 / 1200, y * 255 / 800, ((x ^ y) & 31) * 8 + i));
        }
        const QString path = QStringLiteral("%1/source%2.jpg").arg(folder).arg(i);
        if (!image.scaled(1200, 800, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).save(path, "JPEG", 90))
            return {};
        QProcess::execute("exiftool",
                          {"-q", "-overwrite_original",
                           QStringLiteral("-DateTimeOriginal=2026:07:%1 10:00:00").arg(10 + i), path});
        out << path;
    }
    return out;
}

// The job's closing line in the application's log: where its time went.
QString lastPhaseLine() {
    const QStringList lines = AppHost::logText().split(QLatin1Char('\n'));
    for (auto it = lines.crbegin(); it != lines.crend(); ++it)
        if (const qsizetype at = it->indexOf(QLatin1String("Import: "));
            at >= 0 && it->contains(" items in "))
            return it->mid(at + 8);
    return QString();
}

int filesUnder(const QString& folder) {
    int n = 0;
    QDirIterator it(folder, {"*.jpg", "*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    int photos = 500, runs = 5;
    bool backup = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) photos = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--backup") && i + 1 < argc) backup = std::atoi(argv[++i]) != 0;
    }
    QTemporaryDir root;
    benchapp::useFreshProfile(root.path(), {"sources", "imports", "copies"});
    qunsetenv("SCALORA_IMPORT_SIMULATE");

    const QStringList sources = makeSources(root.path() + "/sources");
    if (sources.isEmpty()) return std::fprintf(stderr, "no source photos\n"), 1;
    const QString cardRoot = root.path() + "/CARD";
    const QString card = cardRoot + "/DCIM/100TEST";
    QDir().mkpath(card);
    for (int i = 0; i < photos; ++i) {
        const QString name = QStringLiteral("%1/IMG_%2.JPG").arg(card).arg(i + 1, 4, 10, QChar('0'));
        if (::link(QFile::encodeName(sources[i % sources.size()]).constData(),
                   QFile::encodeName(name).constData()))
            return std::fprintf(stderr, "no link\n"), 1;
    }
    QProcess::execute("sync", {});

    AppHost suite;
    if (!suite.waitForPong() || !apptest::waitFor("BRController.isControllerActive()", "true", 60000) ||
        !apptest::waitFor("typeof BRMenus", "object", 60000)) {
        std::fprintf(stderr, "the application did not start\n%s\n",
                     qPrintable(AppHost::logText().right(3000)));
        return 1;
    }
    if (ask("(BRMenus.refreshMenu(0), BRMenus.itemText(4))") != QLatin1String("Import from Device..."))
        return std::fprintf(stderr, "no Import from Device... item\n"), 1;

    std::vector<double> jobMs, menuMs, cpMs, openMs;
    std::vector<QString> phases;
    int previousReports = 0;
    auto importOnce = [&](int run) {
        const QString destination = QStringLiteral("%1/imports/%2").arg(root.path()).arg(run);
        QDir().mkpath(destination);
        QJsonObject script{{"destination", destination}, {"renamePattern", "Trip-{date_YYYY}-{seq_nnnn}"}};
        // The card is chosen once; the dialog lists it first after that.
        if (run == 0) script.insert("folder", card);
        // Each run imports the whole card again, duplicates or not.
        if (run == 0) script.insert("doNotImportDuplicates", false);
        if (backup) {
            const QString folder = QStringLiteral("%1/imports/backup%2").arg(root.path()).arg(run);
            QDir().mkpath(folder);
            script.insert("backup", folder);
        }
        const QString json = QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact));
        if (ask("BRImportDlg.answerNextDialog(JSON.stringify(" + json + "))") != QLatin1String("true"))
            return false;
        QElapsedTimer clock;
        clock.start();
        ask("BRMenus.triggerItem(4)");
        if (!waitFor("BRImportDlg.nextDialogAnswered()", "true", clock, 120000)) return false;
        const QString ended = QStringLiteral("(BRImportMgr.runningImports() == 0 && "
                                             "BRImportMgr.finishedJobs() > %1)")
                                  .arg(previousReports);
        if (!waitFor(ended, "true", clock, 300000)) return false;
        const double menu = clock.nsecsElapsed() / 1e6;
        ++previousReports;
        const QJsonObject report = QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
        openMs.push_back(QJsonDocument::fromJson(ask("BRImportDlg.state()").toUtf8())
                             .object()
                             .value("openedMs")
                             .toDouble());
        if (run == 0) std::printf("the dialog: %s\n", qPrintable(ask("BRImportDlg.state()").left(600)));
        if (report.value("imported").toInt() != photos) {
            std::fprintf(stderr, "imported %d of %d: %s\n%s\n", report.value("imported").toInt(), photos,
                         qPrintable(ask("BRImportMgr.lastReport()").left(2000)),
                         qPrintable(ask("BRImportDlg.state()").left(2000)));
            return false;
        }
        if (filesUnder(destination) != photos)
            std::fprintf(stderr, "%d files in the destination\n", filesUnder(destination));
        jobMs.push_back(report.value("elapsedMs").toDouble());
        phases.push_back(lastPhaseLine());
        menuMs.push_back(menu);
        return true;
    };
    auto copyOnce = [&](int run) {
        const QString copy = QStringLiteral("%1/copies/%2").arg(root.path()).arg(run);
        QElapsedTimer clock;
        clock.start();
        QProcess::execute("cp", {"-r", card, copy});
        if (backup) QProcess::execute("cp", {"-r", card, copy + "-backup"});
        QProcess::execute("sync", {});
        cpMs.push_back(clock.nsecsElapsed() / 1e6);
    };
    // One import first, not counted: the dialog learns the card, the
    // catalog and the caches are warm.
    if (!importOnce(0)) {
        std::fprintf(stderr, "the first import failed\n%s\n", qPrintable(AppHost::logText().right(3000)));
        return 1;
    }
    std::printf("the first dialog opened %.0f ms after the menu item\n", openMs.front());
    jobMs.clear();
    menuMs.clear();
    openMs.clear();
    phases.clear();
    for (int run = 1; run <= runs; ++run) {
        bool ok = true;
        if (run % 2) {
            ok = importOnce(run);
            copyOnce(run);
        } else {
            copyOnce(run);
            ok = importOnce(run);
        }
        if (!ok) {
            std::fprintf(stderr, "run %d failed\n%s\n", run, qPrintable(AppHost::logText().right(3000)));
            return 1;
        }
    }
    const double job = benchstats::median(jobMs), menu = benchstats::median(menuMs),
                 cp = benchstats::median(cpMs);
    // Each run's import against the copy made beside it (the shared disk's
    // speed moves both).
    std::vector<double> ratios;
    for (size_t i = 0; i < jobMs.size() && i < cpMs.size(); ++i)
        ratios.push_back(jobMs[i] / cpMs[i]);
    std::printf(
        "%d JPEGs through the import dialog%s: the job %.0f ms (%.2f ms a photo), menu to done %.0f ms; "
        "cp -r%s + sync %.0f ms; ratio %.2f (menu to done %.2f; median of the runs' ratios %.2f); %d runs\n",
        photos, backup ? " with a backup" : "", job, job / photos, menu, backup ? " twice" : "", cp, job / cp,
        menu / cp, benchstats::median(ratios), runs);
    std::printf("the dialog opened %.0f ms after the menu item (median)\n", benchstats::median(openMs));
    for (size_t i = 0; i < jobMs.size(); ++i)
        std::printf("  run %zu: job %.0f ms, menu to done %.0f ms, dialog open %.0f ms, cp %.0f ms; %s\n",
                    i + 1, jobMs[i], menuMs[i], openMs[i], cpMs[i], qPrintable(phases[i]));
    apptest::quit(suite);
    return 0;
}
