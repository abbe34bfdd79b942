#pragma once
// What the import tests write as a source and read back from the files an
// import wrote.

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QElapsedTimer>
#include <QStringList>
#include <QTest>

#include <functional>

#include <gtest/gtest.h>

#include "brimportmgr.h"
#include "catalog_fixture.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreService.h"

namespace import_test {

// A file of these bytes at path (made afresh); false when it cannot be written.
inline bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

inline QByteArray sha(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Every file under a folder, hidden ones too, relative and sorted.
inline QStringList filesUnder(const QString& folder) {
    QStringList out;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        out << QDir(folder).relativeFilePath(it.next());
    out.sort();
    return out;
}

// Runs the event loop until done() holds or ms passed; done() at the end.
inline bool waitFor(const std::function<bool()>& done, int ms = 15000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(5);
    return done();
}

// What an import runs on, as the application makes it: the shared catalog
// under root/store, a task manager of one thread and the import manager
// over them (its data in root/data); stop() takes them down again.
struct ImportServices {
    VXBackgroundTaskMgr* tasks = nullptr;

    void start(const QString& root) {
        ASSERT_EQ(scalora_test::startSharedCatalog(root + "/store"), kVXNoErr);
        tasks = new VXBackgroundTaskMgr;
        tasks->setThreads(1);
        ASSERT_EQ(tasks->initialize(), kVXNoErr);
        QDir().mkpath(root + "/data");
        ASSERT_EQ(BRImportMgr::createInstance(tasks, root + "/data"), kVXNoErr);
    }
    void stop() {
        if (tasks) {
            tasks->shutdown();
            tasks->Release();
            tasks = nullptr;
        }
        BRImportMgr::destroyInstance();
        if (VXExploreService* c = VXExploreService::sharedInstance()) c->shutdown();
        VXExploreService::setSharedInstance(nullptr);
    }
};

} // namespace import_test
