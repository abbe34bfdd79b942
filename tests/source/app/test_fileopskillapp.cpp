// A folder move killed half way: the application is killed (SIGKILL) while
// it moves a catalogued folder of photos and sidecars, on one file system
// and across two, and started again. Every photo and sidecar is then at its
// old place or its new one, once and whole; moving again finishes the move;
// the next operations into the folders leave none of the application's
// temporaries; the catalog passes SQLite's integrity check.

#include "apphost.h"
#include "apptestfiles.h"
#include "file_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <csignal>
#include <iostream>
#include <sys/mount.h>
#include <thread>

#include "unprivileged.h"

namespace {

using testfiles::read;
using testfiles::write;

constexpr int kPhotos = 400;
const QStringList kExtensions{"jpg", "xmp", "varnel"};

// Each file's own bytes, so a file in the wrong place or cut short shows.
QByteArray bytesOf(const QString& name) {
    const int size = name.endsWith(".jpg") ? 32 * 1024 : 1024;
    QByteArray out = name.toUtf8() + ' ';
    while (out.size() < size)
        out += out;
    return out.left(size);
}

QStringList expectedNames() {
    QStringList names;
    for (int i = 0; i < kPhotos; ++i)
        for (const QString& ext : kExtensions)
            names << QString("IMG_%1.%2").arg(i).arg(ext);
    return names;
}

int runCode(const QString& name, const QString& call) {
    const QString script = QString("var r = %1;\ntestlog('' + r);\nsuccess = true;\n").arg(call);
    const auto answer = AppHost::runScript(name + ".js", script, AppHost::testToken());
    bool ok = false;
    const int code = answer.value("Test Message").trimmed().toInt(&ok);
    return ok ? code : -12345;
}

QStringList visibleNames(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
}

// Every expected file at exactly one of the two places with its own bytes,
// and nothing else shown there; the faults found, in words (the first few).
std::string faults(const QString& source, const QString& target) {
    QStringList found;
    const QStringList atSource = visibleNames(source), atTarget = visibleNames(target);
    for (const QString& name : expectedNames()) {
        const int copies = int(atSource.contains(name)) + int(atTarget.contains(name));
        if (copies != 1) {
            found << QString("%1 is there %2 times").arg(name).arg(copies);
            continue;
        }
        const QString path = (atSource.contains(name) ? source : target) + "/" + name;
        if (read(path) != bytesOf(name)) found << name + " does not hold its bytes";
    }
    for (const QString& name : atSource + atTarget)
        if (!expectedNames().contains(name)) found << name + " is not one of the photos' files";
    if (found.size() > 5) found = found.mid(0, 5) << QString("... %1 faults in all").arg(found.size());
    return found.join("; ").toStdString();
}

// Paths below `root` whose name starts with the application's temporary
// prefix.
std::string temporariesBelow(const QString& root) {
    QStringList out;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (it.fileName().startsWith(".scalora-tmp-")) out << path;
    }
    return out.join(", ").toStdString();
}

// A folder of ours in `folder` holding at least `count` entries: the copy
// of a move across file systems, under way.
bool copyUnderWay(const QString& folder, int count) {
    for (const QString& name : QDir(folder).entryList({".scalora-tmp-*"}, QDir::Dirs | QDir::Hidden))
        if (QDir(folder + "/" + name).entryList(QDir::Files | QDir::Hidden).size() >= count) return true;
    return false;
}

} // namespace

TEST(ScaloraFileOpsKill, AFolderMoveKilledHalfWayLosesNothingAndIsFinishedByMovingAgain) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/killmove-XXXXXX");
    const QString root = dir.path();
    // The other file system, mounted before the application starts so that
    // it sees it too.
    const QString far = root + "/far";
    QDir().mkpath(far);
    QString farSkipped;
    if (!scalora_test::privateMountNamespace())
        farSkipped = "no mount namespace of our own here";
    else if (::mount("tmpfs", QFile::encodeName(far).constData(), "tmpfs", 0, "size=64m,mode=0777") != 0)
        farSkipped = "tmpfs cannot be mounted here";
    enum When { kArrived, kCopying, kSourceGoing };
    struct Row {
        const char* what;
        bool sourceFar, targetFar;
        When when;
    } rows[] = {
        {"one file system, killed once the folder is at its new place", false, false, kArrived},
        {"across file systems, killed while the copy is written", true, false, kCopying},
        {"across file systems, killed while the source goes", false, true, kSourceGoing},
    };
    const QString catalog = apptest::catalogPath();
    int n = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        if ((row.sourceFar || row.targetFar) && !farSkipped.isEmpty()) continue;
        const QString shoot = QString("%1/r%2/shoot").arg(row.sourceFar ? far : root).arg(n);
        const QString dest = QString("%1/r%2/dest").arg(row.targetFar ? far : root).arg(n);
        ++n;
        const QString trip = shoot + "/trip", moved = dest + "/trip";
        for (const QString& name : expectedNames())
            write(trip + "/" + name, bytesOf(name));
        QDir().mkpath(dest);

        {
            AppHost app;
            ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
            ASSERT_TRUE(apptest::waitFor("BRPlugin.isModuleActive()", "true"));
            // The folder and its photos are in the catalog, which follows the move.
            ASSERT_EQ(apptest::ask("BRController.navigateToPath('" + trip + "')"), "0");
            ASSERT_TRUE(apptest::waitFor("BRController.selectPaths(['" + trip + "/IMG_0.jpg'])", "1"))
                << AppHost::logText().right(3000).toStdString();
            std::atomic<bool> answered{false};
            std::thread move([&] {
                runCode("move", "SXFileOpService.movePaths(['" + trip + "'], '" + dest + "')");
                answered = true;
            });
            QElapsedTimer clock;
            clock.start();
            bool killed = false;
            while (!answered && clock.elapsed() < 120000) {
                const bool now = row.when == kArrived ? QFileInfo::exists(moved)
                                 : row.when == kCopying
                                     ? copyUnderWay(dest, kPhotos)
                                     : !QFileInfo::exists(trip) || visibleNames(trip).size() < 3 * kPhotos;
                if (now) {
                    ::kill(static_cast<pid_t>(app.process().processId()), SIGKILL);
                    killed = true;
                    break;
                }
                QThread::usleep(200);
            }
            move.join();
            app.process().waitForFinished(10000);
            if (!killed) std::cout << "[     NOTE ] " << row.what << ": the move ended before the kill\n";
        }
        EXPECT_EQ(faults(trip, moved), "") << "after the kill";

        AppHost again;
        ASSERT_TRUE(again.waitForPong()) << AppHost::logText().toStdString();
        // What is still at the old place moves again, into the same folder.
        if (QFileInfo::exists(trip)) {
            EXPECT_EQ(runCode("again", "SXFileOpService.movePaths(['" + trip + "'], '" + dest + "')"), 0);
        }
        EXPECT_FALSE(QFileInfo::exists(trip));
        EXPECT_EQ(visibleNames(moved).size(), 3 * kPhotos);
        EXPECT_EQ(faults(trip, moved), "") << "after moving again";
        // The next operation into each folder removes what the killed run left.
        const QString extra = root + QString("/extra%1.jpg").arg(n);
        write(extra, "extra");
        EXPECT_EQ(runCode("copy", "SXFileOpService.copyPaths(['" + extra + "'], '" + dest + "')"), 0);
        EXPECT_EQ(runCode("copy", "SXFileOpService.copyPaths(['" + extra + "'], '" + shoot + "')"), 0);
        EXPECT_EQ(temporariesBelow(QFileInfo(shoot).path()), "");
        EXPECT_EQ(temporariesBelow(QFileInfo(dest).path()), "");
        apptest::quit(again);
        EXPECT_EQ(apptest::integrityOf(catalog).toStdString(), "ok");
    }
    if (!farSkipped.isEmpty())
        std::cout << "[  SKIPPED ] the moves across file systems: " << farSkipped.toStdString() << "\n";
}
