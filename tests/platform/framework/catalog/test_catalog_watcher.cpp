// The catalog's folder watcher on a real temporary folder: creations, writes,
// renames and removals reach the observer from the watcher's thread, by the
// kernel's watches and, beyond the cap, by comparing modification times;
// suspended folders and unwatched observers hear nothing.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QUuid>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXExploreWatcher.h"
#include "file_fixture.h"

namespace {

void write(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Append));
    f.write("x");
}

class Observer : public IVXExploreDSWatcherObserver {
public:
    void dataSourceChangedCallback(const QList<VXExploreDSPathResult>& results,
                                   const VXExploreDSClientInfo& client) override {
        std::lock_guard<std::mutex> lock(mutex);
        for (const VXExploreDSPathResult& r : results)
            got.append(r);
        clients.append(client.clientName);
        thread = std::this_thread::get_id();
        cv.notify_all();
    }
    // Waits for a report of a kind on a path (and second path); false when
    // none came. The bound only keeps a broken build from hanging.
    bool waitFor(int32_t kind, const QString& path, const QString& second = QString()) {
        std::unique_lock<std::mutex> lock(mutex);
        return cv.wait_for(lock, std::chrono::seconds(10), [&] { return has(kind, path, second); });
    }
    bool has(int32_t kind, const QString& path, const QString& second = QString()) const {
        for (const VXExploreDSPathResult& r : got)
            if (r.changeType == kind && r.path.toString() == path &&
                (second.isEmpty() || r.secondPath.toString() == second))
                return true;
        return false;
    }
    bool mentions(const QString& path) {
        std::lock_guard<std::mutex> lock(mutex);
        for (const VXExploreDSPathResult& r : got)
            if (r.path.toString().startsWith(path) || r.secondPath.toString().startsWith(path)) return true;
        return false;
    }
    std::mutex mutex;
    std::condition_variable cv;
    QList<VXExploreDSPathResult> got;
    QStringList clients;
    std::thread::id thread;
};

struct Step {
    const char* what;
    std::function<void(const QString& dir)> act;
    int32_t kind;
    const char* path;
    const char* second;
};

const Step kSteps[] = {
    {"create", [](const QString& d) { write(d + "/a.jpg"); }, kVXExploreDSChangeCreated, "a.jpg", ""},
    {"write", [](const QString& d) { write(d + "/a.jpg"); }, kVXExploreDSChangeModified, "a.jpg", ""},
    {"rename", [](const QString& d) { QFile::rename(d + "/a.jpg", d + "/b.jpg"); }, kVXExploreDSChangeRenamed,
     "a.jpg", "b.jpg"},
    {"make folder", [](const QString& d) { QDir().mkdir(d + "/sub"); }, kVXExploreDSChangeCreated, "sub", ""},
    {"file in new folder", [](const QString& d) { write(d + "/sub/c.jpg"); }, kVXExploreDSChangeCreated,
     "sub/c.jpg", ""},
    {"rename folder", [](const QString& d) { QDir().rename(d + "/sub", d + "/sub2"); },
     kVXExploreDSChangeRenamed, "sub", "sub2"},
    {"file in renamed folder", [](const QString& d) { QFile::remove(d + "/sub2/c.jpg"); },
     kVXExploreDSChangeRemoved, "sub2/c.jpg", ""},
    {"delete", [](const QString& d) { QFile::remove(d + "/b.jpg"); }, kVXExploreDSChangeRemoved, "b.jpg", ""},
};

} // namespace

TEST(CatalogWatcher, KernelWatchesReportEachChangeOnTheWatcherThread) {
    const QString dir = testfiles::tempRoot("watch-");
    // Observers outlive the watcher: its thread may still be reporting to them.
    Observer observer;
    VXExploreWatcher watcher;
    EXPECT_GT(watcher.watchCap(), 0);
    EXPECT_LT(watcher.watchCap(), VXExploreWatcher::systemWatchLimit());
    bool watching = false;
    ASSERT_EQ(watcher.watchPath(VXQtPath(dir, true), &observer, kVXExploreWatchRecursive, false,
                                QStringLiteral("BRFoldersPaneModel"), &watching),
              kVXNoErr);
    EXPECT_TRUE(watching);
    for (const Step& step : kSteps) {
        SCOPED_TRACE(step.what);
        step.act(dir);
        const QString second = *step.second ? dir + "/" + step.second : QString();
        EXPECT_TRUE(observer.waitFor(step.kind, dir + "/" + step.path, second));
    }
    EXPECT_NE(observer.thread, std::this_thread::get_id());
    EXPECT_EQ(observer.clients.first(), QStringLiteral("BRFoldersPaneModel"));
    EXPECT_EQ(watcher.unwatchPath(VXQtPath(dir, true), &observer), kVXNoErr);
    EXPECT_EQ(watcher.watchedFolderCount(), 0);
    EXPECT_EQ(watcher.unwatchPath(VXQtPath(dir, true), &observer), kVXErrNotFound);
}

TEST(CatalogWatcher, FoldersBeyondTheCapAreComparedByModificationTime) {
    const QString dir = testfiles::tempRoot("watch-");
    QDir().mkpath(dir + "/inner");
    write(dir + "/old.jpg");
    // Observers outlive the watcher: its thread may still be reporting to them.
    Observer observer;
    VXExploreWatcher watcher;
    watcher.setWatchCap(1); // the root only; "inner" is compared by time
    watcher.setRescanInterval(20);
    bool watching = false;
    ASSERT_EQ(watcher.watchPath(VXQtPath(dir, true), &observer, kVXExploreWatchRecursive, true, QString(),
                                &watching),
              kVXNoErr);
    EXPECT_TRUE(watching);
    EXPECT_EQ(watcher.watchedFolderCount(), 1);
    EXPECT_EQ(watcher.polledFolderCount(), 1);
    write(dir + "/inner/new.jpg");
    EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeCreated, dir + "/inner/new.jpg"));
    QFile::rename(dir + "/inner/new.jpg", dir + "/inner/renamed.jpg");
    EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeRemoved, dir + "/inner/new.jpg"));
    EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeCreated, dir + "/inner/renamed.jpg"));
    QFile::remove(dir + "/inner/renamed.jpg");
    EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeRemoved, dir + "/inner/renamed.jpg"));
}

TEST(CatalogWatcher, SuspendedFoldersAndUnwatchedObserversHearNothing) {
    const QString dir = testfiles::tempRoot("watch-");
    QDir().mkpath(dir + "/quiet");
    QDir().mkpath(dir + "/quietly"); // shares the start of the name, not the folder
    // Observers outlive the watcher: its thread may still be reporting to them.
    Observer observer;
    Observer gone;
    VXExploreWatcher watcher;
    ASSERT_EQ(
        watcher.watchPath(VXQtPath(dir, true), &observer, kVXExploreWatchRecursive, true, QString(), nullptr),
        kVXNoErr);
    ASSERT_EQ(
        watcher.watchPath(VXQtPath(dir, true), &gone, kVXExploreWatchRecursive, true, QString(), nullptr),
        kVXNoErr);
    ASSERT_EQ(watcher.unwatchPath(VXQtPath(dir, true), &gone), kVXNoErr);
    ASSERT_EQ(watcher.suspendFolder(VXQtPath(dir + "/quiet", true), true, true), kVXNoErr);
    write(dir + "/quiet/hidden.jpg");
    write(dir + "/quietly/seen.jpg");
    // Reports come in the order of the changes: once the later one is in,
    // the earlier would have been too.
    ASSERT_TRUE(observer.waitFor(kVXExploreDSChangeCreated, dir + "/quietly/seen.jpg"));
    EXPECT_FALSE(observer.mentions(dir + "/quiet/"));
    EXPECT_FALSE(gone.mentions(dir));

    ASSERT_EQ(watcher.resumeFolder(VXQtPath(dir + "/quiet", true), true), kVXNoErr);
    EXPECT_EQ(watcher.resumeFolder(VXQtPath(dir + "/quiet", true), true), kVXErrNotFound);
    write(dir + "/quiet/heard.jpg");
    EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeCreated, dir + "/quiet/heard.jpg"));
}

TEST(CatalogWatcher, BadRegistrationsAreRefusedAndTheServiceOwnsOneWatcher) {
    // Observers outlive the watcher: its thread may still be reporting to them.
    Observer observer;
    VXExploreWatcher watcher;
    EXPECT_EQ(watcher.watchPath(VXQtPath(), &observer, 0, true, QString(), nullptr), kVXErrBadArgument);
    EXPECT_EQ(watcher.watchPath(VXQtPath(testfiles::tempRoot("watch-") + "/missing", true), &observer, 0,
                                true, QString(), nullptr),
              kVXErrNotFound);
    EXPECT_EQ(watcher.watchPath(VXQtPath(testfiles::tempRoot("watch-"), true), nullptr, 0, true, QString(),
                                nullptr),
              kVXErrBadArgument);
    auto* service = new VXExploreService();
    IVXExploreWatcher* first = service->dataSourceWatcher();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(service->dataSourceWatcher(), first);
    service->Release();
}

// A watched folder moved as a whole (renamed, its parent renamed, moved
// into another watched folder, into the trash) by another program: its own
// watch says only that it moved. Each is reported as a rename to its new
// path (the trash: as gone), and what happens in it afterwards is reported
// under the new path; cap 0 runs the same moves with the folders compared
// by time.
TEST(CatalogWatcher, AWatchedFolderMovedAsAWholeIsFollowedToItsNewPath) {
    const struct {
        const char* what;
        const char* to; // where "base/shoot" ends up
        std::function<void(const QString& dir)> move;
        bool gone;
    } rows[] = {
        {"renamed", "base/renamed",
         [](const QString& d) { QDir().rename(d + "/base/shoot", d + "/base/renamed"); }, false},
        {"parent renamed", "base2/shoot", [](const QString& d) { QDir().rename(d + "/base", d + "/base2"); },
         false},
        {"into another watched folder", "other/shoot",
         [](const QString& d) { QDir().rename(d + "/base/shoot", d + "/other/shoot"); }, false},
        {"into the trash", ".Trash/files/shoot",
         [](const QString& d) { QDir().rename(d + "/base/shoot", d + "/.Trash/files/shoot"); }, true},
    };
    for (int cap : {1000, 0}) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(row.what) + (cap ? "" : ", compared by time"));
            const QString dir = testfiles::tempRoot("watch-");
            QDir().mkpath(dir + "/base/shoot/day1");
            QDir().mkpath(dir + "/other");
            QDir().mkpath(dir + "/.Trash/files");
            write(dir + "/base/shoot/a.jpg");
            Observer observer;
            Observer other;
            VXExploreWatcher watcher;
            watcher.setWatchCap(cap);
            watcher.setRescanInterval(20);
            bool watching = false;
            ASSERT_EQ(watcher.watchPath(VXQtPath(dir + "/base/shoot", true), &observer,
                                        kVXExploreWatchRecursive, true, QString(), &watching),
                      kVXNoErr);
            ASSERT_EQ(watcher.watchPath(VXQtPath(dir + "/other", true), &other, kVXExploreWatchRecursive,
                                        true, QString(), &watching),
                      kVXNoErr);
            row.move(dir);
            const QString to = dir + "/" + row.to;
            if (row.gone) {
                EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeRemoved, dir + "/base/shoot"));
                continue;
            }
            if (cap == 0 || QLatin1String(row.what) == QLatin1String("parent renamed")) {
                // Nothing tells of it until something changes in it (or its
                // listing is compared).
                write(to + "/day1/b.jpg");
            }
            EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeRenamed, dir + "/base/shoot", to));
            write(to + "/day1/c.jpg");
            EXPECT_TRUE(observer.waitFor(kVXExploreDSChangeCreated, to + "/day1/c.jpg"));
            {
                std::lock_guard<std::mutex> lock(observer.mutex);
                EXPECT_FALSE(observer.has(kVXExploreDSChangeCreated, dir + "/base/shoot/day1/c.jpg"));
            }
            // Moved into a watched folder, it is not news there as well.
            std::lock_guard<std::mutex> lock(other.mutex);
            EXPECT_FALSE(other.has(kVXExploreDSChangeCreated, dir + "/other/shoot"));
        }
    }
}
