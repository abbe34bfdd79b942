#pragma once
// The application's one entry to importing: starts import jobs, in the
// background through the task manager (the task area shows "Import
// <source>") or at once on the caller's thread (the tethered pane's
// folder imports), and turns a job's first fatal record into one "Import
// Error" box ("OK", "Show Log"). Made once at start-up; GUI thread.
//
// The test route reaches it as the script object "BRImportMgr": startImport
// takes the parameters' JSON form plus a few keys of its own (below) and
// answers what happened, as JSON text.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreKey.h"

struct BRImportDialogHost;
class BRImportJob;
class BRImportParams;
class IBRImportSourceManager;
class QWidget;

class BRImportMgr : public QObject {
    Q_OBJECT
public:
    // The duplicate record's file in the product's data folder.
    static constexpr const char* kDuplicateDatabaseName = "AlreadyImportedDB";

    // Makes the manager over the task manager (retained; may be null: only
    // synchronous imports then) and opens the duplicate record in
    // dataFolder (none when empty).
    static VXResult createInstance(VXBackgroundTaskMgr* tasks, const QString& dataFolder = QString());
    static BRImportMgr* instance();
    // Tests: the manager goes (a later createInstance makes a new one).
    static void destroyInstance();

    // Starts an import: the checks (a refusal with a message shows it under
    // "Import Error"; job number -1 and 0), then the background job (its
    // number) or the synchronous run. The import dialog passes the source
    // manager and background; the tethered pane none and not background.
    VXResult start(QWidget* parent, BRImportParams* params, IBRImportSourceManager* sources,
                   int64_t* jobNumber, bool background);
    VXResult runImport(QWidget* parent, BRImportParams* params, IBRImportSourceManager* sources,
                       int64_t* jobNumber, bool background) {
        return start(parent, params, sources, jobNumber, background);
    }
    // Runs the import dialog over parent (mode 0 import, 1 tethered
    // download) and answers its QDialog result; in tethered mode *accepted
    // gets the parameters Import handed back (one reference), else null.
    int runImportDialog(const BRImportDialogHost& controller, int32_t mode, QWidget* parent,
                        BRImportParams** accepted = nullptr);
    // A job's end: the first fatal record becomes the box; a synchronous
    // run's copies are announced by updateResultKeys (item order).
    void onJobFinished(BRImportJob* job, VXResult result, const QList<VXBackgroundTaskProgressError>& errors,
                       bool background);

    // What the last finished job did, as JSON text: {result, imported,
    // records: [{level, code, message}], keys: [catalog keys], background,
    // elapsedMs (from the start's checks passed to the job's end)}; empty
    // before any.
    QString lastJobReport() const { return mLastReport; }
    // The texts of the boxes shown ("title: text"), oldest first.
    QStringList boxesShown() const { return mBoxes; }

    // Test route. startImport(json): "params" (the stored JSON form),
    // "source_folder" (a folder on disk imported in place: every catalog
    // file in it) or "device_folder" (a card or chosen folder read through
    // the import-source manager), "background" (bool), "timeout_ms" (the
    // file-request limit) and "pull_card_before_item" (an index: the
    // device folder is moved away just before that item, as a card pulled
    // mid-run). Answers {result, jobNumber, message} as JSON text; the
    // report of a synchronous run is lastJobReport at once.
    Q_INVOKABLE QString startImport(const QString& json);
    Q_INVOKABLE QString lastReport() const { return mLastReport; }
    Q_INVOKABLE QString boxes() const { return mBoxes.join(QLatin1Char('\n')); }
    Q_INVOKABLE int runningImports() const;
    // How many jobs have ended since the manager was made.
    Q_INVOKABLE int finishedJobs() const { return mFinishedJobs; }

signals:
    void fatalError(const QString& message);
    void updateResultKeys(const QList<VXExploreKey>& keys);

public slots:
    void onImportFatalError(const QString& message);

private:
    explicit BRImportMgr(VXBackgroundTaskMgr* tasks);
    ~BRImportMgr() override;
    void showFatalError(const QString& message);

    VXBackgroundTaskMgr* mTasks = nullptr;      // one reference
    IBRImportSourceManager* mSources = nullptr; // one reference
    int32_t mClientId = 0;
    QString mLastReport;
    QStringList mBoxes;
    int mFinishedJobs = 0;
};
