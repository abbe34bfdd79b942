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
// With --big MB, then a card holding one file of that size (a video) is
// imported the same way, against `cp -r` + `sync` of it: MB/s of each, and
// how far the suite's peak resident size rose during the import. With
// --lookups N, a card of N small photos is imported once, and the dialog is
// then opened over it again (and cancelled): every file is looked up in
// the duplicate record while the dialog lists the card (the application
// logs the time those checks took), against the same N indexed queries
// made directly through SQLite's C API on the same record file.
//
// Usage: importappbench [--photos N] [--runs R] [--backup 1] [--big MB] [--lookups N]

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
#include <fcntl.h>
#include <sqlite3.h>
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

// A line of /proc/<pid>/status in KiB ("VmHWM", "VmRSS"); -1 unknown.
long statusKiB(qint64 pid, const char* field) {
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').value(0).toLong();
    return -1;
}

// The processor time (user and system) a process, or one of its threads,
// has used so far in ms; -1 unknown.
double cpuMs(qint64 pid, qint64 tid = 0) {
    QFile stat(tid ? QStringLiteral("/proc/%1/task/%2/stat").arg(pid).arg(tid)
                   : QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly)) return -1;
    const QByteArray line = stat.readAll();
    // The fields after the command's name (which may hold spaces).
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13) return -1;
    return (fields[11].toDouble() + fields[12].toDouble()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// The duplicate checks' times of the listings of a card in the log.
std::vector<double> listingCheckMs(const QString& card, int files) {
    std::vector<double> out;
    const QString head = QStringLiteral("Import: listed %1 files of %2").arg(files).arg(card);
    for (const QString& line : AppHost::logText().split(QLatin1Char('\n'))) {
        const qsizetype at = line.indexOf(head);
        const qsizetype check = line.indexOf(QLatin1String("(the duplicate check "));
        if (at >= 0 && check > at)
            out.push_back(line.mid(check + 21).section(QLatin1Char(' '), 0, 0).toDouble());
    }
    return out;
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
    int photos = 500, runs = 5, bigMB = 0, lookups = 0;
    bool backup = false;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--photos") && i + 1 < argc) photos = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--runs") && i + 1 < argc) runs = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--backup") && i + 1 < argc) backup = std::atoi(argv[++i]) != 0;
        if (!std::strcmp(argv[i], "--big") && i + 1 < argc) bigMB = std::atoi(argv[++i]);
        if (!std::strcmp(argv[i], "--lookups") && i + 1 < argc) lookups = std::atoi(argv[++i]);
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

    std::vector<double> jobMs, menuMs, cpMs, openMs, cpuAllMs, cpuWindowMs;
    const qint64 suitePid = suite.process().processId();
    std::vector<QString> phases;
    int previousReports = 0;
    // Runs the dialog from the menu item with a script and waits for the
    // job's end: the time from the menu item, -1 when it never came; the
    // job's report.
    auto runDialog = [&](const QJsonObject& script, QJsonObject* report) -> double {
        const QString json = QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact));
        if (ask("BRImportDlg.answerNextDialog(JSON.stringify(" + json + "))") != QLatin1String("true"))
            return -1;
        QElapsedTimer clock;
        clock.start();
        ask("BRMenus.triggerItem(4)");
        if (!waitFor("BRImportDlg.nextDialogAnswered()", "true", clock, 120000)) return -1;
        const QString ended = QStringLiteral("(BRImportMgr.runningImports() == 0 && "
                                             "BRImportMgr.finishedJobs() > %1)")
                                  .arg(previousReports);
        if (!waitFor(ended, "true", clock, 900000)) return -1;
        const double menu = clock.nsecsElapsed() / 1e6;
        ++previousReports;
        *report = QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
        return menu;
    };
    // Imports a card through the dialog (chosen with "Choose..." when
    // chosen is given): whether the job took `expected` files.
    auto importCard = [&](const QString& destination, const QString& chosen, int expected,
                          QJsonObject* report) {
        QDir().mkpath(destination);
        QJsonObject script{{"destination", destination}, {"doNotImportDuplicates", false}};
        if (!chosen.isEmpty()) script.insert("folder", chosen);
        return runDialog(script, report) >= 0 && report->value("imported").toInt() == expected;
    };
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
        QJsonObject report;
        const double cpuBefore = cpuMs(suitePid), windowBefore = cpuMs(suitePid, suitePid);
        const double menu = runDialog(script, &report);
        if (menu < 0) return false;
        cpuAllMs.push_back(cpuMs(suitePid) - cpuBefore);
        cpuWindowMs.push_back(cpuMs(suitePid, suitePid) - windowBefore);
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
    cpuAllMs.clear();
    cpuWindowMs.clear();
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
    std::printf(
        "the suite's processor time from the menu item to the job's end: %.0f ms, the window's thread "
        "%.0f ms (medians)\n",
        benchstats::median(cpuAllMs), benchstats::median(cpuWindowMs));
    for (size_t i = 0; i < jobMs.size(); ++i)
        std::printf(
            "  run %zu: job %.0f ms, menu to done %.0f ms, dialog open %.0f ms, cp %.0f ms, processor "
            "%.0f ms (window %.0f); %s\n",
            i + 1, jobMs[i], menuMs[i], openMs[i], cpMs[i], cpuAllMs[i], cpuWindowMs[i],
            qPrintable(phases[i]));
    const qint64 pid = suite.process().processId();
    if (bigMB > 0) {
        // One large file on a card of its own, beside the rest (the same
        // file system as the destination).
        const QString bigCard = root.path() + "/BIGCARD/DCIM/100TEST";
        QDir().mkpath(bigCard);
        const QString big = bigCard + "/MVI_0001.MP4";
        {
            QFile out(big);
            if (!out.open(QIODevice::WriteOnly)) return std::fprintf(stderr, "no big file\n"), 1;
            QByteArray block(1 << 20, '\0');
            for (int i = 0; i < block.size(); ++i)
                block[i] = char((i * 131 + (i >> 9)) & 0xff);
            for (int mb = 0; mb < bigMB; ++mb)
                if (out.write(block) != block.size())
                    return std::fprintf(stderr, "no room for the big file\n"), 1;
        }
        QProcess::execute("sync", {});
        std::vector<double> importMBs, cpMBs, growthMiB;
        for (int run = 0; run < 3; ++run) {
            // The peak resident size starts again from the present one.
            QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
            if (clear.open(QIODevice::WriteOnly)) clear.write("5");
            clear.close();
            const long before = statusKiB(pid, "VmRSS:");
            const QString destination = QStringLiteral("%1/imports/big%2").arg(root.path()).arg(run);
            QJsonObject report;
            if (!importCard(destination, run == 0 ? bigCard : QString(), 1, &report)) {
                std::fprintf(stderr, "the big import failed: %s\n%s\n",
                             qPrintable(ask("BRImportMgr.lastReport()")),
                             qPrintable(AppHost::logText().right(3000)));
                return 1;
            }
            const long peak = statusKiB(pid, "VmHWM:");
            importMBs.push_back(bigMB / (report.value("elapsedMs").toDouble() / 1000.0));
            growthMiB.push_back(before >= 0 && peak >= 0 ? (peak - before) / 1024.0 : -1);
            QDir(destination).removeRecursively();
            const QString copy = QStringLiteral("%1/copies/big%2").arg(root.path()).arg(run);
            QElapsedTimer clock;
            clock.start();
            QProcess::execute("cp", {"-r", bigCard, copy});
            QProcess::execute("sync", {});
            cpMBs.push_back(bigMB / (clock.nsecsElapsed() / 1e9));
            QDir(copy).removeRecursively();
            QProcess::execute("sync", {});
        }
        std::printf("one %d MB file through the import dialog: %.0f MB/s; cp -r + sync %.0f MB/s; ratio %.2f "
                    "(at least 0.8 wanted); the suite's peak resident size rose %.1f MiB (median of 3)\n",
                    bigMB, benchstats::median(importMBs), benchstats::median(cpMBs),
                    benchstats::median(importMBs) / benchstats::median(cpMBs), benchstats::median(growthMiB));
        QFile::remove(big);
    }
    if (lookups > 0) {
        const QString small = root.path() + "/sources/small.jpg";
        QImage(160, 120, QImage::Format_RGB32).save(small, "JPEG", 80);
        QProcess::execute("exiftool",
                          {"-q", "-overwrite_original", "-DateTimeOriginal=2026:07:20 10:00:00", small});
        const QString dupCard = root.path() + "/DUPCARD/DCIM/100TEST";
        QDir().mkpath(dupCard);
        for (int i = 0; i < lookups; ++i) {
            const QString name = QStringLiteral("%1/DUP_%2.JPG").arg(dupCard).arg(i, 5, 10, QChar('0'));
            if (::link(QFile::encodeName(small).constData(), QFile::encodeName(name).constData()))
                return std::fprintf(stderr, "no link\n"), 1;
        }
        QJsonObject report;
        if (!importCard(root.path() + "/imports/dups", dupCard, lookups, &report)) {
            std::fprintf(stderr, "the import of %d photos failed: %s\n", lookups,
                         qPrintable(ask("BRImportMgr.lastReport()").left(2000)));
            return 1;
        }
        // The dialog over the same card again, cancelled: it lists the card,
        // every file found in the record.
        for (int run = 0; run < 5; ++run) {
            if (ask("BRImportDlg.answerNextDialog(JSON.stringify({\"cancel\": true}))") !=
                QLatin1String("true"))
                return 1;
            QElapsedTimer clock;
            clock.start();
            ask("BRMenus.triggerItem(4)");
            if (!waitFor("BRImportDlg.nextDialogAnswered()", "true", clock, 120000))
                return std::fprintf(stderr, "the dialog did not end\n"), 1;
        }
        std::vector<double> checks = listingCheckMs(dupCard, lookups);
        // The last listings are the dialogs' over the imported card.
        if (checks.size() > 5) checks.erase(checks.begin(), checks.end() - 5);
        QString record;
        QDirIterator it(root.path(), {"AlreadyImportedDB"}, QDir::Files, QDirIterator::Subdirectories);
        if (it.hasNext()) record = it.next();
        sqlite3* db = nullptr;
        if (record.isEmpty() || sqlite3_open_v2(QFile::encodeName(record).constData(), &db,
                                                SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
            return std::fprintf(stderr, "no duplicate record\n"), 1;
        std::vector<std::pair<QByteArray, qint64>> keys;
        sqlite3_stmt* all = nullptr;
        sqlite3_prepare_v2(db, "SELECT name, captured FROM imported WHERE name LIKE 'DUP\\_%' ESCAPE '\\'",
                           -1, &all, nullptr);
        while (sqlite3_step(all) == SQLITE_ROW)
            keys.emplace_back(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(all, 0))),
                              sqlite3_column_int64(all, 1));
        sqlite3_finalize(all);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, "SELECT 1 FROM imported WHERE name = ?1 AND captured = ?2", -1, &st, nullptr);
        std::vector<double> direct;
        int found = 0;
        for (int run = 0; run < 5 && !keys.empty(); ++run) {
            QElapsedTimer clock;
            clock.start();
            found = 0;
            for (int i = 0; i < lookups; ++i) {
                const auto& k = keys[size_t(i) % keys.size()];
                // The name as the listing has it, a text of its own each time.
                const QByteArray name = QString::fromUtf8(k.first).toUtf8();
                sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
                sqlite3_bind_int64(st, 2, k.second);
                found += sqlite3_step(st) == SQLITE_ROW;
                sqlite3_reset(st);
            }
            direct.push_back(clock.nsecsElapsed() / 1e6);
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
        if (checks.empty() || direct.empty()) return std::fprintf(stderr, "no figures for the lookups\n"), 1;
        std::printf("%d duplicate lookups while the dialog lists the card: %.1f ms (median of %zu); direct "
                    "SQLite: %.1f ms (%d of %zu found); ratio %.2f (at most 2 wanted)\n",
                    lookups, benchstats::median(checks), checks.size(), benchstats::median(direct), found,
                    keys.size(), benchstats::median(checks) / benchstats::median(direct));
    }
    apptest::quit(suite);
    return 0;
}
