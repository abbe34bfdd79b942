/*
 * Keeps the application's single import manager: it turns import parameters into a job, runs that
 * job on the task manager or at once on the caller's thread, and turns its end into a JSON report
 * and signals. Both ways of running end in onJobFinished, which writes the report first and then
 * announces a fatal record. That announcement goes through a queued signal, so its message box
 * opens from the event loop and not inside the job's completion. A JSON entry point for tests
 * builds parameters and sources itself, then goes through the same start as the user interface.
 */
#include "brimportmgr.h"

#include "brimportdlg.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <functional>

#include "brimportjob.h"
#include "brimportparams.h"
#include "brimportsourcemanager.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// Set by createInstance and cleared by the destructor, so instance() returns null before the first
// and after the last.
BRImportMgr* gImportMgr = nullptr;
// Set up of the next job the test route starts (time-out, the pulled card).
std::function<void(BRImportJob*)> gImportNextJobSetup;

QString trMgr(const char* text) {
    return QCoreApplication::translate("BRImportMgr", text);
}

// How long a fatal error waits while a modal progress is shown before it
// looks again.
constexpr int kFatalErrorRetryMs = 250;

} // namespace

// Takes one reference on the task manager, which may be null: start then runs each import on the
// caller's thread. The client ID marks this manager's tasks, so runningImports counts them alone.
BRImportMgr::BRImportMgr(VXBackgroundTaskMgr* tasks) : mTasks(tasks) {
    if (mTasks) {
        mTasks->AddRef();
        mClientId = mTasks->makeClientID();
    }
    // Queued, because showFatalError runs a nested event loop. A direct call would hold up
    // onJobFinished, and with it start or the job's completion, until the user closed the box.
    connect(this, &BRImportMgr::fatalError, this, &BRImportMgr::onImportFatalError, Qt::QueuedConnection);
}

BRImportMgr::~BRImportMgr() {
    if (mSources) mSources->Release();
    if (mTasks) mTasks->Release();
    if (gImportMgr == this) gImportMgr = nullptr;
}

// A second call keeps the existing manager with its first task manager and only applies the data
// folder. An empty folder sets up no duplicate record here.
VXResult BRImportMgr::createInstance(VXBackgroundTaskMgr* tasks, const QString& dataFolder) {
    if (!gImportMgr) {
        gImportMgr = new BRImportMgr(tasks);
        // The sources, their sessions and the duplicate record live as long
        // as the import does, not only while a job or a dialog holds them.
        gImportMgr->mSources = IBRImportSourceManager::instanceAddRef();
    }
    if (!dataFolder.isEmpty()) {
        QDir().mkpath(dataFolder);
        const VXResult err = gImportMgr->mSources->createDuplicateDetector(
            QDir(dataFolder).filePath(QLatin1String(kDuplicateDatabaseName)));
        // Without the record every photo looks new: logged, never fatal.
        if (err) VXLogEvent(err, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

BRImportMgr* BRImportMgr::instance() {
    return gImportMgr;
}

// The callback of a background job holds a plain pointer to the manager, so no job may still be
// due to finish when this runs.
void BRImportMgr::destroyInstance() {
    delete gImportMgr;
    gImportMgr = nullptr;
}

// Imports run on the caller's thread never reach the task manager and are not counted.
int BRImportMgr::runningImports() const {
    return mTasks ? mTasks->activeTaskCount(mClientId) : 0;
}

// The return value tells whether the job could be started, not how the import went. A job refused
// by canStart gives kVXNoErr with the job number left at -1, and an import run at once also gives
// kVXNoErr, its own result going into the last report.
VXResult BRImportMgr::start(QWidget* parent, BRImportParams* params, IBRImportSourceManager* sources,
                            int64_t* jobNumber, bool background) {
    if (jobNumber) *jobNumber = -1;
    if (!params) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    auto* job = new BRImportJob(trMgr("Import %1").arg(params->mSourceName));
    job->setSourceManager(sources);
    job->setParams(params);
    // Used up by this one job, even if the checks below refuse it, so a setup never reaches a
    // later import.
    if (gImportNextJobSetup) {
        gImportNextJobSetup(job);
        gImportNextJobSetup = nullptr;
    }
    QString message;
    if (!job->canStart(parent, &message)) {
        // An empty message means the user declined in the checks, so there is nothing more to
        // tell.
        if (!message.isEmpty()) {
            mBoxes << trMgr("Import Error") + QStringLiteral(": ") + message;
            TessolMessageBox::warning(parent, trMgr("Import Error"), message, QMessageBox::Ok,
                                      QMessageBox::NoButton);
        }
        job->Release();
        return kVXNoErr;
    }
    VXResult result = kVXNoErr;
    // Started after the checks, so time the user spends answering their questions is not counted
    // as waiting.
    job->mStartClock.start();
    if (background && mTasks) {
        job->setFinishedCallback(
            [this](BRImportJob* done, VXResult r) { onJobFinished(done, r, done->progressErrors(), true); });
        result = mTasks->addTask(mClientId, job);
        if (result) {
            // A cancelled start is handed back to the caller but is no error worth a log line.
            if (result != kVXErrCancelled) VXLogEvent(result, __FILE__, __LINE__);
        } else if (jobNumber) {
            *jobNumber = job->taskID();
        }
    } else {
        // Also reached when a background run was asked for without a task manager. The flag must
        // be set before run, which otherwise would heed cancelling.
        job->setSynchronous(true);
        const VXResult r = job->run();
        onJobFinished(job, r, job->progressErrors(), false);
    }
    job->Release();
    return result;
}

// The accepted parameters come with a reference that passes to the caller through `accepted`.
// Without that pointer the reference is dropped here.
int BRImportMgr::runImportDialog(const BRImportDialogHost& controller, int32_t mode, QWidget* parent,
                                 BRImportParams** accepted) {
    if (accepted) *accepted = nullptr;
    BRImportDlg dialog(controller, mode, parent);
    const int result = dialog.exec();
    BRImportParams* params = dialog.takeAcceptedParams();
    if (accepted)
        *accepted = params;
    else if (params)
        params->Release();
    return result;
}

// Builds the compact JSON report from the job's records and result keys. The finished count goes
// up only after the report is stored, so whoever sees the new count finds the matching report.
void BRImportMgr::onJobFinished(BRImportJob* job, VXResult result,
                                const QList<VXBackgroundTaskProgressError>& errors, bool background) {
    QJsonArray records;
    for (const VXBackgroundTaskProgressError& e : errors)
        records.append(QJsonObject{{"level", int(e.kind)}, {"code", int(e.code)}, {"message", e.message}});
    QJsonArray keys;
    QList<VXExploreKey> resultKeys = job ? job->resultKeys() : QList<VXExploreKey>();
    for (const VXExploreKey& k : resultKeys)
        keys.append(k.value());
    // How long the user waited, from the checks passed to this end.
    const double elapsed = job && job->mStartClock.isValid() ? double(job->mStartClock.elapsed()) : -1.0;
    mLastReport = QString::fromUtf8(QJsonDocument(QJsonObject{{"result", int(result)},
                                                              {"imported", job ? job->importedCount() : 0},
                                                              {"records", records},
                                                              {"keys", keys},
                                                              {"background", background},
                                                              {"elapsedMs", elapsed}})
                                        .toJson(QJsonDocument::Compact));
    ++mFinishedJobs;
    // One box per import: with records of levels 2, 3 and 3, the message of the second record is
    // shown and the third stays in the report.
    for (const VXBackgroundTaskProgressError& e : errors)
        if (e.kind >= BRImportJob::kLevelFatal) {
            emit fatalError(e.message);
            break;
        }
    // After a background run the keys are found only in the report; this signal serves the
    // synchronous caller.
    if (!background && !resultKeys.isEmpty()) emit updateResultKeys(resultKeys);
}

void BRImportMgr::onImportFatalError(const QString& message) {
    // While a modal progress runs the box waits; it looks again a moment
    // later instead of coming straight back through the queue (which would
    // spin).
    if (TessolProgressMgr::sharedInstance()->progressRunning()) {
        // With the manager as the timer's context, a pending retry is dropped when the manager is
        // destroyed.
        QTimer::singleShot(kFatalErrorRetryMs, this, [this, message] { onImportFatalError(message); });
        return;
    }
    showFatalError(message);
}

void BRImportMgr::showFatalError(const QString& message) {
    TessolMessageBox box(TessolApplication::dialogParent());
    box.setWindowTitle(trMgr("Import Error"));
    box.setIcon(QMessageBox::Warning);
    box.setText(message);
    box.addButton(trMgr("OK"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(trMgr("Show Log"), QMessageBox::RejectRole);
    // Noted before exec, which returns only when the box is closed, so the entry can be seen while
    // the box is still open.
    mBoxes << trMgr("Import Error") + QStringLiteral(": ") + message;
    box.exec();
    if (box.clickedButton() == showLog) SXUtils::showLogFile();
}

namespace {

// Opens a device source, waits (bounded) for its walk and prepares its
// import session: the walk's result.
VXResult openDeviceForImport(IBRImportSourceManager* sources, const QString& id, bool skipDuplicates) {
    // The walk and session calls below are made on the Linux manager's own class, so a manager of
    // another kind is answered with kVXErrNotSupported.
    auto* devices = dynamic_cast<BRImportSourceManagerLinux*>(sources);
    if (!devices) return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    devices->refreshSources();
    if (VXResult err = devices->openSource(id)) return err;
    VXResult result = kVXNoErr;
    // Looks every 10 ms, at most 6,000 times, which is about a minute. The calling thread is
    // blocked meanwhile.
    for (int waited = 0; !devices->readStopped(id, &result) && waited < 60000; waited += 10)
        QThread::msleep(10);
    if (result) return result;
    if (VXResult err = devices->takeFoundItems(id, nullptr, skipDuplicates)) return err;
    // A session already open for this source is kept instead of opening a second one.
    return devices->isImporting(id) ? kVXNoErr : devices->openSession(id);
}

} // namespace

// Picks one source in a fixed order: source_folder, then device_folder, then device_id, the later
// ones being ignored when an earlier one is given. Text that is not a JSON object reads as an
// empty one, so every setting falls back to its default.
QString BRImportMgr::startImport(const QString& json) {
    const QJsonObject in = QJsonDocument::fromJson(json.toUtf8()).object();
    auto answer = [](VXResult result, int64_t job, const QString& message) {
        return QString::fromUtf8(
            QJsonDocument(
                QJsonObject{{"result", int(result)}, {"jobNumber", double(job)}, {"message", message}})
                .toJson(QJsonDocument::Compact));
    };
    auto* params = new BRImportParams();
    params->fromJson(in.value(QStringLiteral("params")).toObject());
    IBRImportSourceManager* sources = nullptr;
    const QString sourceFolder = in.value(QStringLiteral("source_folder")).toString();
    const QString deviceFolder = in.value(QStringLiteral("device_folder")).toString();
    VXResult err = kVXNoErr;
    // Files read in place need no source manager, so `sources` stays null. Their keys come from
    // the catalog, which therefore has to exist.
    if (!sourceFolder.isEmpty()) {
        VXExploreService* catalog = VXExploreService::sharedInstance();
        if (!catalog) {
            params->Release();
            return answer(kVXErrCatalogUnavailable, -1, QStringLiteral("no catalog"));
        }
        params->mSourceFolder = VXQtPath(QDir::cleanPath(sourceFolder), true);
        if (params->mSourceName.isEmpty()) params->mSourceName = QFileInfo(sourceFolder).fileName();
        // Only the folder's own files, in name order, which becomes the order of the job's items.
        // A file the catalog does not find or has no key for is left out without an error.
        const QFileInfoList files = QDir(sourceFolder).entryInfoList(QDir::Files, QDir::Name);
        for (const QFileInfo& f : files) {
            if (!VXExploreService::isCatalogFile(f.fileName())) continue;
            const VXQtPath path(f.absoluteFilePath());
            bool found = false;
            VXExploreKey key;
            if (catalog->discoverPhoto(path, &found) == kVXNoErr && found &&
                catalog->keyFromPath(path, &key) == kVXNoErr)
                params->mItemKeys << key;
        }
    } else if (!deviceFolder.isEmpty()) {
        sources = IBRImportSourceManager::instanceAddRef();
        const VXQtPath folder(QDir::cleanPath(deviceFolder), true);
        err = sources->setFolderSource(folder);
        const QString id = sources->folderSourceId();
        // Each step runs only if the one before it succeeded, and the first error is what the
        // caller gets.
        if (!err) err = sources->openSource(id);
        if (!err)
            err = sources->fillVolumeContent(id, params->mIncludeSubfolders, params->mDoNotImportDuplicates);
        if (!err && !sources->isImporting(id)) err = sources->openSession(id);
        params->mSourceId = id;
        if (params->mSourceName.isEmpty()) params->mSourceName = QFileInfo(deviceFolder).fileName();
    }
    const QString deviceId = in.value(QStringLiteral("device_id")).toString();
    if (!deviceId.isEmpty() && sourceFolder.isEmpty() && deviceFolder.isEmpty()) {
        // A camera or phone: its walk read whole, as its browser would.
        sources = IBRImportSourceManager::instanceAddRef();
        err = openDeviceForImport(sources, deviceId, params->mDoNotImportDuplicates);
        params->mSourceId = deviceId;
        if (params->mSourceName.isEmpty()) params->mSourceName = deviceId;
    }
    if (err) {
        if (sources) sources->Release();
        params->Release();
        return answer(err, -1, QStringLiteral("the source could not be opened"));
    }
    const int timeout = in.value(QStringLiteral("timeout_ms")).toInt(0);
    const int pullAt = in.value(QStringLiteral("pull_card_before_item")).toInt(-1);
    const int delayMs = qBound(0, in.value(QStringLiteral("item_delay_ms")).toInt(0), 10000);
    // Values are captured by copy because a background job calls its hook after this function has
    // returned. With pull_card_before_item 2, items 0 and 1 are read normally, then the folder is
    // renamed just before item 2 as if the card had been pulled. The default of -1 matches no
    // item, and a time-out of 0 keeps the job's own.
    gImportNextJobSetup = [timeout, pullAt, delayMs, deviceFolder](BRImportJob* job) {
        if (timeout > 0) job->mDownloadTimeoutMs = timeout;
        job->mBeforeItemHook = [pullAt, delayMs, deviceFolder](int32_t index) {
            if (delayMs > 0) QThread::msleep(uint32_t(delayMs));
            if (index == pullAt && !deviceFolder.isEmpty())
                QDir().rename(deviceFolder, deviceFolder + QStringLiteral(".pulled"));
        };
    };
    int64_t job = -1;
    const bool background = in.value(QStringLiteral("background")).toBool(true);
    // A refused start returns no error, so a box added during the call is how its message reaches
    // the answer. A fatal error's box opens later from the event loop and is not included.
    const int boxesBefore = mBoxes.size();
    err = start(TessolApplication::dialogParent(), params, sources, &job, background);
    // Start clears this only once it has made a job; clearing it again keeps an unused setup from
    // reaching the next import.
    gImportNextJobSetup = nullptr;
    if (sources) sources->Release();
    params->Release();
    return answer(err, job, mBoxes.size() > boxesBefore ? mBoxes.last() : QString());
}
