// The bad-file tracker over real files in a temporary application-data
// folder and a real catalog: the list file's format (line breaks, non-ASCII
// names, older files), the start-up step with and without a crash record,
// the crash step as the fatal-signal filter calls it (in-process and in a
// process that really crashes), removals, a list that cannot be written,
// and the user-data migration's check and copy.

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "sxbadfiletracker.h"
#include "sxutils.h"
#include "unprivileged.h"
#include "vx/document/VXDocInProgress.h"
#include "vx/framework/IVXUserDataMigrationTools.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreParams.h"
#include "vx/framework/VXExploreService.h"
#include "vx/os/VXFatalSignals.h"
#include "vx/widgets/TessolDialogSeam.h"

namespace {

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& content) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(content);
}

QStringList texts(const QList<VXQtPath>& paths) {
    QStringList out;
    for (const VXQtPath& p : paths)
        out << p.toString();
    return out;
}

class BadFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        mData = mDir.path() + "/appdata";
        QDir().mkpath(mData);
        tracker = SXBadFileTracker::createInstanceAt(mData);
        tracker->setExclusionSink([this](const QList<VXQtPath>& list) {
            exclusions = texts(list);
            ++exclusionCalls;
        });
        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            dialogs << r.title + "|" + r.text + "|" + r.customButtons.join(",");
            return QMessageBox::Ok;
        });
    }
    void TearDown() override {
        TessolDialogSeam::setResponder({});
        if (VXExploreService::sharedInstance()) {
            VXExploreService::sharedInstance()->shutdown();
            VXExploreService::setSharedInstance(nullptr);
        }
    }
    // A catalog holding the photos (files made on disk).
    void catalog(const QStringList& photos) {
        VXExploreParams params;
        params.setValue(VXExploreParams::kDatastoreLocation,
                        QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
        bool upgrade = false;
        ASSERT_EQ(VXExploreService::initialize(nullptr, params, false, &upgrade), kVXNoErr);
        for (const QString& p : photos) {
            writeFile(p, "jpeg");
            bool found = false;
            ASSERT_EQ(VXExploreService::sharedInstance()->discoverPhoto(VXQtPath(p), &found), kVXNoErr);
        }
    }
    bool corruptInCatalog(const QString& path) {
        VXExploreService* s = VXExploreService::sharedInstance();
        VXExploreKey key;
        if (s->keyFromPath(VXQtPath(path), &key)) return false;
        VXExplorePhoto* photo = nullptr;
        if (s->readPhotoCopy(key, &photo) || !photo) return false;
        const bool corrupt = photo->corrupt();
        photo->Release();
        return corrupt;
    }
    QString list() const { return mData + "/CorruptFiles.log"; }
    QString lastRun() const { return mData + "/LastRunCorruptFiles.log"; }

    QTemporaryDir mDir;
    QString mData;
    SXBadFileTracker* tracker = nullptr;
    QStringList exclusions;
    int exclusionCalls = 0;
    QStringList dialogs;
};

// Every name survives a write and a read, and every entry stays one line:
// a line break in a name must not split it into two entries (or smuggle in
// a second path).
TEST_F(BadFiles, EveryNameSurvivesTheListFileAsOneLine) {
    const QStringList names = {
        "/photos/plain.jpg",
        "/photos/caf\u00e9/\u00dfeite \u65e5\u672c.jpg",
        "/photos/two\nlines.jpg",
        "/photos/carriage\r.jpg",
        "/photos/ends with a break\r\n",
        "/photos/100% real, \"quoted\"#?.jpg",
        "/photos/tab\there.jpg",
        "relative/not/absolute.jpg",
        "file:///looks/like/a/url.jpg",
    };
    QList<VXQtPath> paths;
    for (const QString& n : names)
        paths << VXQtPath(n);
    ASSERT_EQ(SXBadFileTracker::writeList(list(), paths), kVXNoErr);
    const QByteArray content = readAll(list());
    EXPECT_EQ(content.count("\r\n"), names.size()) << content.constData();
    EXPECT_EQ(content.count('\n'), names.size()) << "no line break outside an entry's end";
    EXPECT_TRUE(content.startsWith("/photos/plain.jpg\r\n")) << "plain paths stay readable as they are";
    EXPECT_TRUE(content.contains("/photos/100% real, \"quoted\"#?.jpg\r\n"));
    EXPECT_EQ(texts(SXBadFileTracker::readList(list())), names);
}

TEST_F(BadFiles, OlderFilesWithBlankLinesAndBareLineFeedsReadAsBefore) {
    writeFile(list(), "/a/one.jpg\r\n\r\n\n/a/two.jpg\n/a/caf\xc3\xa9.jpg\r\n\r\n");
    EXPECT_EQ(texts(SXBadFileTracker::readList(list())),
              QStringList({"/a/one.jpg", "/a/two.jpg", "/a/caf\u00e9.jpg"}));
    EXPECT_TRUE(SXBadFileTracker::readList(mData + "/missing.log").isEmpty());
}

TEST_F(BadFiles, AStartWithoutACrashHandsTheListOverAndShowsNothing) {
    writeFile(list(), "/p/one.jpg\r\n/p/two.jpg\r\n");
    EXPECT_EQ(tracker->checkLastRun(), kVXNoErr);
    EXPECT_EQ(exclusions, QStringList({"/p/one.jpg", "/p/two.jpg"}));
    EXPECT_EQ(exclusionCalls, 1);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(tracker->isBadFile(VXQtPath("/p/two.jpg")));
    EXPECT_FALSE(tracker->isBadFile(VXQtPath("/p/three.jpg")));
    EXPECT_EQ(readAll(list()), "/p/one.jpg\r\n/p/two.jpg\r\n");
}

TEST_F(BadFiles, AStartAfterACrashListsMarksTellsAndForgetsTheCrashThenIsQuiet) {
    const QString crashed = mDir.path() + "/photos/broken \u00e9.jpg";
    const QString other = mDir.path() + "/photos/fine.jpg";
    catalog({crashed, other});
    writeFile(list(), QFile::encodeName(other + "\r\n"));
    {
        // The crash step as the filter runs it, on the decoding thread.
        VXDocInProgressScope decoding(QFile::encodeName(crashed).toStdString());
        ASSERT_TRUE(decoding.tracked());
        EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(VXDocCurrentThreadID()), kVXNoErr);
    }
    EXPECT_EQ(texts(SXBadFileTracker::readList(lastRun())), QStringList({crashed}));

    EXPECT_EQ(tracker->checkLastRun(), kVXNoErr);
    EXPECT_EQ(texts(SXBadFileTracker::readList(list())), QStringList({other, crashed}));
    EXPECT_TRUE(corruptInCatalog(crashed));
    EXPECT_FALSE(corruptInCatalog(other));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith("Damaged Photo|The photo " + crashed + " is damaged and caused "))
        << dialogs[0].toStdString();
    EXPECT_TRUE(dialogs[0].endsWith(" to crash. This file will be ignored.|Show in Explorer"))
        << dialogs[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(lastRun()));
    EXPECT_EQ(exclusions, QStringList({other, crashed}));

    dialogs.clear();
    SXBadFileTracker* next = SXBadFileTracker::createInstanceAt(mData);
    EXPECT_EQ(next->checkLastRun(), kVXNoErr);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(texts(next->badFiles()), QStringList({other, crashed}));
}

TEST_F(BadFiles, ACrashedFileAlreadyListedIsNotAddedTwice) {
    writeFile(list(), "/p/one.jpg\r\n");
    writeFile(lastRun(), "/p/one.jpg\r\n");
    EXPECT_EQ(tracker->checkLastRun(), kVXNoErr); // no catalog: nothing to mark
    EXPECT_EQ(readAll(list()), "/p/one.jpg\r\n");
    EXPECT_EQ(dialogs.size(), 1);
}

// The crash step keeps the crashing thread's files only; with decodes on
// other threads alone it leaves an empty record (the next start is quiet),
// and with no decode at all it leaves the files alone.
TEST_F(BadFiles, TheCrashStepRecordsOnlyTheCrashingThreadsDecodes) {
    writeFile(lastRun(), "untouched");
    EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(VXDocCurrentThreadID()), kVXNoErr);
    EXPECT_EQ(readAll(lastRun()), "untouched");

    std::atomic<int> stage{0};
    std::atomic<uint64_t> otherThread{0};
    std::thread other([&] {
        VXDocInProgressScope a("/p/other-thread.jpg");
        otherThread = VXDocCurrentThreadID();
        stage = 1;
        while (stage.load() != 2)
            std::this_thread::yield();
    });
    while (stage.load() != 1)
        std::this_thread::yield();
    {
        EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(VXDocCurrentThreadID()), kVXNoErr);
        EXPECT_EQ(readAll(lastRun()), "");
        VXDocInProgressScope outer("/p/raw.nef");
        VXDocInProgressScope inner("/p/raw.nef\n(embedded)");
        EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(VXDocCurrentThreadID()), kVXNoErr);
        EXPECT_EQ(texts(SXBadFileTracker::readList(lastRun())),
                  QStringList({"/p/raw.nef", "/p/raw.nef\n(embedded)"}));
        EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(0), kVXNoErr);
        EXPECT_EQ(SXBadFileTracker::readList(lastRun()).size(), 3) << "thread 0 takes every decode";
        EXPECT_EQ(SXBadFileTracker::recordFilesInProgress(otherThread.load()), kVXNoErr);
        EXPECT_EQ(texts(SXBadFileTracker::readList(lastRun())), QStringList({"/p/other-thread.jpg"}));
    }
    stage = 2;
    other.join();

    writeFile(lastRun(), "");
    EXPECT_EQ(tracker->checkLastRun(), kVXNoErr);
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(exclusionCalls, 1);
}

// A process that really crashes on a decoding thread leaves the record,
// and still dies of the signal.
TEST_F(BadFiles, ARealCrashOnADecodingThreadLeavesTheRecord) {
    // Forked where it stands, so the child writes into this folder.
    GTEST_FLAG_SET(death_test_style, "fast");
    const QString photo = "/photos/crash\u00e9\nsecond line.jpg";
    EXPECT_EXIT(
        {
            VXOSSetFatalSignalFilter(
                [](uint64_t thread, int) { SXBadFileTracker::recordFilesInProgress(thread); });
            std::thread decoder([&] {
                VXDocInProgressScope scope(photo.toUtf8().toStdString());
                volatile int* nowhere = nullptr;
                *nowhere = 1;
            });
            decoder.join();
        },
        ::testing::KilledBySignal(SIGSEGV), "");
    EXPECT_EQ(texts(SXBadFileTracker::readList(lastRun())), QStringList({photo}));
}

namespace {

// Runs out of stack: the crash step cannot run on a stack that is gone.
int exhaustStack(int depth) {
    volatile char frame[4096];
    frame[0] = char(depth);
    if (depth == std::numeric_limits<int>::max()) return 0;
    return exhaustStack(depth + 1) + frame[0];
}

} // namespace

// A reader that ends the process where the crash step cannot run (its stack
// runs out, or it is killed for its memory) still leaves the file it was
// reading: the next start names it as damaged and the preview service skips
// it. A run that ends in order leaves nothing; nor does a live second
// instance's journal count for a crash.
TEST_F(BadFiles, AReaderThatDiesWithoutTheCrashStepStillLeavesTheRecord) {
    const QString photo = mDir.path() + "/photos/deep.vxphoto";
    catalog({photo});
    struct Row {
        const char* how;
        std::function<void()> die;
    } const rows[] = {
        {"the stack runs out", [] { exhaustStack(0); }},
        {"killed", [] { ::kill(::getpid(), SIGKILL); }},
    };
    for (const Row& r : rows) {
        dialogs.clear();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            VXOSSetFatalSignalFilter(
                [](uint64_t thread, int) { SXBadFileTracker::recordFilesInProgress(thread); });
            std::vector<std::string> left;
            if (VXDocInProgressOpenJournal(QFile::encodeName(mData).constData(), &left) != kVXNoErr) _exit(3);
            VXDocInProgressScope reading(QFile::encodeName(photo).toStdString());
            r.die();
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child) << r.how;
        ASSERT_TRUE(WIFSIGNALED(status)) << r.how;
        ASSERT_EQ(tracker->checkLastRun(), kVXNoErr) << r.how;
        EXPECT_EQ(texts(tracker->lastRunFiles()), QStringList({photo})) << r.how;
        EXPECT_TRUE(tracker->isBadFile(VXQtPath(photo))) << r.how;
        EXPECT_TRUE(exclusions.contains(photo)) << r.how;
        EXPECT_TRUE(corruptInCatalog(photo)) << r.how;
        ASSERT_EQ(dialogs.size(), 1) << r.how;
        EXPECT_TRUE(dialogs[0].startsWith("Damaged Photo|The photo " + photo + " is damaged"))
            << dialogs[0].toStdString();
        VXDocInProgressRemoveJournal();
        ASSERT_EQ(SXBadFileTracker::removeBadFile(VXQtPath(photo)), kVXNoErr);
    }
    // A child that reads and ends in order, and one still reading (a second
    // instance): neither names the photo.
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    std::fflush(nullptr);
    const pid_t orderly = fork();
    if (orderly == 0) {
        std::vector<std::string> left;
        VXDocInProgressOpenJournal(QFile::encodeName(mData).constData(), &left);
        { VXDocInProgressScope reading(QFile::encodeName(photo).toStdString()); }
        VXDocInProgressRemoveJournal(); // as the run's end does
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(orderly, &status, 0), orderly);
    const pid_t running = fork();
    if (running == 0) {
        std::vector<std::string> left;
        VXDocInProgressOpenJournal(QFile::encodeName(mData).constData(), &left);
        VXDocInProgressScope reading(QFile::encodeName(photo).toStdString());
        const char go = 1;
        (void)!write(ready[1], &go, 1);
        pause();
        _exit(0);
    }
    char go = 0;
    ASSERT_EQ(read(ready[0], &go, 1), 1);
    dialogs.clear();
    ASSERT_EQ(tracker->checkLastRun(), kVXNoErr);
    EXPECT_TRUE(tracker->lastRunFiles().isEmpty());
    EXPECT_TRUE(dialogs.isEmpty());
    ::kill(running, SIGTERM);
    waitpid(running, &status, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    VXDocInProgressRemoveJournal();
}

TEST_F(BadFiles, RemovingAPathTakesEveryEntryAndRewritesTheList) {
    writeFile(list(), "/p/a.jpg\r\n/p/b.jpg\r\n/p/a.jpg\r\n");
    ASSERT_EQ(tracker->checkLastRun(), kVXNoErr);
    EXPECT_EQ(SXBadFileTracker::removeBadFile(VXQtPath("/p/a.jpg")), kVXNoErr);
    EXPECT_EQ(texts(tracker->badFiles()), QStringList({"/p/b.jpg"}));
    EXPECT_EQ(readAll(list()), "/p/b.jpg\r\n");
    EXPECT_FALSE(tracker->isBadFile(VXQtPath("/p/a.jpg")));
    EXPECT_EQ(SXBadFileTracker::removeBadFile(VXQtPath("/p/never.jpg")), kVXNoErr);
    tracker->addBadFile(VXQtPath("/p/c.jpg"));
    tracker->addBadFile(VXQtPath("/p/c.jpg"));
    EXPECT_EQ(readAll(list()), "/p/b.jpg\r\n/p/c.jpg\r\n/p/c.jpg\r\n") << "additions are not deduplicated";
}

// A list that cannot be written reports 1001, keeps the change in memory
// and leaves the file that was there whole.
TEST_F(BadFiles, AListThatCannotBeWrittenKeepsTheOldFileWhole) {
    writeFile(list(), "/p/kept.jpg\r\n");
    ASSERT_EQ(tracker->checkLastRun(), kVXNoErr);
    scalora_test::handToUnprivilegedUser(mData.toStdString());
    QFile::setPermissions(mData, QFile::ReadOwner | QFile::ExeOwner);
    QFile::setPermissions(list(), QFile::ReadOwner | QFile::WriteOwner);
    {
        scalora_test::AsUnprivilegedUser nobody;
        ASSERT_TRUE(nobody.ok());
        EXPECT_EQ(SXBadFileTracker::writeList(list(), {VXQtPath("/p/new.jpg")}), 1001);
        tracker->addBadFile(VXQtPath("/p/new.jpg"));
        EXPECT_EQ(SXBadFileTracker::removeBadFile(VXQtPath("/p/kept.jpg")), 1001);
    }
    QFile::setPermissions(mData, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readAll(list()), "/p/kept.jpg\r\n");
    EXPECT_EQ(texts(tracker->badFiles()), QStringList({"/p/new.jpg"}));
}

// On a full volume the old way (truncate, then write) left a cut list; the
// list now goes to a temporary file first, so the old one stays whole.
TEST_F(BadFiles, AFullVolumeNeverLeavesACutList) {
    const QString volume = mDir.path() + "/small";
    QDir().mkpath(volume);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (!scalora_test::privateMountNamespace() ||
            ::mount("tmpfs", volume.toUtf8().constData(), "tmpfs", 0, "size=16k") != 0)
            _exit(77);
        const QString file = volume + "/CorruptFiles.log";
        QList<VXQtPath> before;
        for (int i = 0; i < 20; ++i)
            before << VXQtPath(QStringLiteral("/p/photo-%1.jpg").arg(i));
        if (SXBadFileTracker::writeList(file, before) != kVXNoErr) _exit(2);
        const QByteArray good = readAll(file);
        QList<VXQtPath> after = before;
        after << VXQtPath("/p/" + QString(40000, QLatin1Char('x')));
        if (SXBadFileTracker::writeList(file, after) != 1001) _exit(3);
        _exit(readAll(file) == good && QDir(volume).entryList(QDir::Files | QDir::Hidden).size() == 1 ? 0
                                                                                                      : 4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77) GTEST_SKIP() << "no private mounts here";
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

// A catalog that refuses the mark stops start-up with its code; the list
// keeps the file, and no exclusion list is handed over.
TEST_F(BadFiles, ACatalogThatCannotBeUpdatedStopsTheStepWithItsCode) {
    const QString crashed = mDir.path() + "/photos/broken.jpg";
    catalog({crashed});
    VXExploreService::sharedInstance()->shutdown();
    VXExploreService::setSharedInstance(nullptr);
    VXExploreParams params;
    params.setValue(VXExploreParams::kDatastoreLocation,
                    QVariant::fromValue(VXQtPath(mDir.path() + "/store", true)));
    bool upgrade = false;
    ASSERT_EQ(VXExploreService::initialize(nullptr, params, true, &upgrade), kVXNoErr);
    writeFile(lastRun(), QFile::encodeName(crashed) + "\r\n");
    const VXResult err = tracker->checkLastRun();
    EXPECT_NE(err, kVXNoErr);
    EXPECT_EQ(exclusionCalls, 0);
    EXPECT_FALSE(tracker->exclusionListSet());
    EXPECT_EQ(dialogs.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(lastRun()));
    EXPECT_EQ(texts(SXBadFileTracker::readList(list())), QStringList({crashed}));
}

// "Show in Explorer" reveals the first crashed file; the message as the user
// sees it is saved when SCALORA_SCREENSHOT_DIR names a folder.
TEST_F(BadFiles, TheMessageCanRevealTheFirstCrashedFile) {
    writeFile(lastRun(), "/photos/first.jpg\r\n/photos/second.jpg\r\n");
    QStringList revealed;
    SXUtils::setDesktopHandlerForTesting([&](const QString& action, const QUrl& url) {
        revealed << action + " " + url.toLocalFile();
        return true;
    });
    const QString shots = qEnvironmentVariable("SCALORA_SCREENSHOT_DIR");
    TessolDialogSeam::setResponder([&](const TessolDialogRequest& r) {
        dialogs << r.text;
        if (!shots.isEmpty())
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(w)) {
                    box->show();
                    QCoreApplication::processEvents();
                    box->grab().save(shots + "/damaged-photo-message.png");
                    box->hide();
                }
        return TessolDialogSeam::customButtonAnswer(0);
    });
    EXPECT_EQ(tracker->checkLastRun(), kVXNoErr);
    SXUtils::setDesktopHandlerForTesting({});
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_TRUE(dialogs[0].startsWith("The photo /photos/first.jpg, /photos/second.jpg is damaged"));
    ASSERT_EQ(revealed.size(), 1);
    EXPECT_TRUE(revealed[0].endsWith("/photos/first.jpg")) << revealed[0].toStdString();
}

class FakeMigrationTools : public IVXUserDataMigrationTools {
public:
    VXResult pathProperty(const QString& key, VXQtPath* path) override {
        *path = VXQtPath();
        asked << key;
        if (!known) return 1005;
        *path = VXQtPath(folder, true);
        return kVXNoErr;
    }
    bool known = true;
    QString folder;
    QStringList asked;
};

TEST_F(BadFiles, TheMigrationCopiesTheOldListOnlyWhenThereIsNoNewOne) {
    FakeMigrationTools tools;
    tools.folder = mDir.path() + "/previous";
    bool needed = true;
    EXPECT_EQ(SXBadFileTracker::needsLogMigration(&tools, &needed), kVXNoErr);
    EXPECT_FALSE(needed) << "no old list";
    EXPECT_EQ(tools.asked.value(0), "CorruptFilesLogLocationOld");

    writeFile(tools.folder + "/CorruptFiles.log", "/old/one.jpg\r\n");
    EXPECT_EQ(SXBadFileTracker::needsLogMigration(&tools, &needed), kVXNoErr);
    EXPECT_TRUE(needed);
    EXPECT_EQ(SXBadFileTracker::migrateLog(&tools), kVXNoErr);
    EXPECT_EQ(readAll(list()), "/old/one.jpg\r\n");

    writeFile(tools.folder + "/CorruptFiles.log", "/old/changed.jpg\r\n");
    EXPECT_EQ(SXBadFileTracker::needsLogMigration(&tools, &needed), kVXNoErr);
    EXPECT_FALSE(needed) << "a list of this version is never replaced";
    EXPECT_EQ(SXBadFileTracker::migrateLog(&tools), kVXNoErr);
    EXPECT_EQ(readAll(list()), "/old/one.jpg\r\n");

    tools.known = false;
    needed = true;
    EXPECT_EQ(SXBadFileTracker::needsLogMigration(&tools, &needed), 1005);
    EXPECT_FALSE(needed);
    EXPECT_EQ(SXBadFileTracker::migrateLog(&tools), 1005);
    EXPECT_EQ(SXBadFileTracker::needsLogMigration(nullptr, &needed), 1005);
    EXPECT_EQ(SXBadFileTracker::migrateLog(nullptr), 1005);
}

// The preview service's workers add and ask while the GUI thread removes.
TEST_F(BadFiles, WorkersAddAndAskWhileTheListChanges) {
    QByteArray old;
    for (int i = 0; i < 25; ++i)
        old += QStringLiteral("/gone/%1.jpg\r\n").arg(i).toUtf8();
    writeFile(list(), old);
    ASSERT_EQ(tracker->checkLastRun(), kVXNoErr);
    std::vector<std::thread> workers;
    for (int w = 0; w < 4; ++w)
        workers.emplace_back([this, w] {
            for (int i = 0; i < 25; ++i) {
                const VXQtPath p(QStringLiteral("/w%1/%2.jpg").arg(w).arg(i));
                tracker->addBadFile(p);
                EXPECT_TRUE(tracker->isBadFile(p));
            }
        });
    for (int i = 0; i < 25; ++i)
        EXPECT_EQ(SXBadFileTracker::removeBadFile(VXQtPath(QStringLiteral("/gone/%1.jpg").arg(i))), kVXNoErr);
    for (std::thread& t : workers)
        t.join();
    EXPECT_EQ(tracker->badFiles().size(), 100);
    EXPECT_EQ(texts(SXBadFileTracker::readList(list())), texts(tracker->badFiles()));
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace {

std::atomic<bool> gEnding{false};
std::atomic<bool> gHoldExit{false};

// Registered as the program starts, so in a child that calls exit() it runs
// after every exit handler and static destructor registered since: the
// process is as far into its end as it gets. It lets the reader fault there
// and waits for that fault, which ends the process; a thread left to race
// the rest of exit() could lose under load and see the process end first.
[[maybe_unused]] const bool gExitHoldRegistered = [] {
    std::atexit([] {
        if (!gHoldExit.load()) return;
        gEnding.store(true);
        for (int i = 0; i < 600; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        _exit(4);
    });
    return true;
}();

} // namespace

// A reader that faults while the process runs, one whose fault is followed
// by another thread's while the record is being written, and one that
// faults while the process is ending (its exit handlers and static objects
// going) all leave the photo for the next start, and the process still dies
// of the fault.
TEST_F(BadFiles, AReaderThatFaultsAlsoAsTheProcessEndsLeavesItsPhoto) {
    const QString photo = mDir.path() + "/photos/merge input.tif";
    catalog({photo});
    struct Row {
        const char* how;
        bool whileEnding;
        bool secondFault;
    } const rows[] = {
        {"the reader faults", false, false},
        {"another thread faults while the record is written", false, true},
        {"the reader faults as the process ends", true, false},
    };
    for (const Row& r : rows) {
        dialogs.clear();
        std::fflush(nullptr);
        const pid_t child = fork();
        if (child == 0) {
            VXOSSetFatalSignalFilter(
                [](uint64_t thread, int) { SXBadFileTracker::recordFilesInProgress(thread); });
            std::vector<std::string> left;
            if (VXDocInProgressOpenJournal(QFile::encodeName(mData).constData(), &left) != kVXNoErr) _exit(3);
            std::atomic<bool> reading{false};
            const std::string name = QFile::encodeName(photo).toStdString();
            const bool whileEnding = r.whileEnding;
            std::thread([&reading, name, whileEnding] {
                VXDocInProgressScope scope(name);
                reading.store(true);
                while (whileEnding && !gEnding.load())
                    std::this_thread::yield();
                raise(SIGSEGV);
            }).detach();
            while (!reading.load())
                std::this_thread::yield();
            if (r.secondFault) {
                // The record's file appears as the crash step starts it.
                const QByteArray record = QFile::encodeName(lastRun());
                while (::access(record.constData(), F_OK) != 0)
                    std::this_thread::yield();
                raise(SIGSEGV);
            }
            if (whileEnding) {
                gHoldExit.store(true);
                std::exit(0);
            }
            for (;;)
                pause();
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child) << r.how;
        ASSERT_TRUE(WIFSIGNALED(status)) << r.how;
        EXPECT_EQ(WTERMSIG(status), SIGSEGV) << r.how;
        ASSERT_EQ(tracker->checkLastRun(), kVXNoErr) << r.how;
        EXPECT_EQ(texts(tracker->lastRunFiles()), QStringList({photo})) << r.how;
        EXPECT_TRUE(tracker->isBadFile(VXQtPath(photo))) << r.how;
        EXPECT_EQ(dialogs.size(), 1) << r.how;
        VXDocInProgressRemoveJournal();
        ASSERT_EQ(SXBadFileTracker::removeBadFile(VXQtPath(photo)), kVXNoErr);
    }
}
