#pragma once
// Carries the previous version's cloud-sync datastore over when the
// cloud-sync service asks for it (its data-migration callback). One
// migrator exists per process, made at the start of the cloud sync's
// start-up with the first-launch flag of the settings.
//
// The service may ask from any thread. An interactive request hands the
// work to the GUI thread (a queued signal) and answers at once with the
// outcome as it stands; the service asks again. A request that is not
// interactive migrates on the calling thread, and then nothing is shown:
// failures are logged. Only the full suite migrates; other products answer
// 0 and never migrate.

#include <QObject>
#include <QString>

#include <atomic>

#include "vx/core/VXResult.h"

class QWidget;

class SXNimbrelMigrator : public QObject {
    Q_OBJECT
public:
    // Makes the process's migrator (a second call keeps the first and
    // answers it). GUI thread.
    static SXNimbrelMigrator* create(bool firstLaunch);
    static SXNimbrelMigrator* instance();
    // Ends the process's migrator (tests).
    static void destroy();

    // The body of the data-migration callback; `done` is set to whether
    // the migration has happened. 1026 when no migrator exists.
    static VXResult migrateData(bool interactive, bool* done);

    bool isDone() const { return mDone.load(); }
    VXResult result() const { return mResult.load(); }
    // Tests: the previous and this version's application-data folders
    // instead of the product registry's, and whether the host counts as
    // the full suite (by default the host configuration says).
    void setFolders(const QString& oldFolder, const QString& newFolder);
    void setSuiteForTesting(int suite) { mSuite = suite; }
    // The window the interactive progress is shown over.
    void setParentWidget(QWidget* parent) { mParent = parent; }

signals:
    void migrateSignal();

public slots:
    void onMigrate();

private:
    explicit SXNimbrelMigrator(bool firstLaunch);
    bool isSuite() const;

    std::atomic<bool> mDone{false};
    std::atomic<VXResult> mResult{kVXNoErr};
    std::atomic<bool> mInteractive{false};
    const bool mFirstLaunch;
    int mSuite = -1; // -1: the host configuration says
    QString mOldFolder, mNewFolder;
    QWidget* mParent = nullptr;
};
