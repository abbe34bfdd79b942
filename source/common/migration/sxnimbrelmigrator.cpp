/*
 * Carries the cloud-sync datastore over from the old user-data location through a single shared
 * migrator object. A request enters through the static entry point, which either runs the
 * migration directly on the calling thread or, when interactive, queues it to the migrator's own
 * thread. The run leaves its outcome in two members that the entry point reads back, so the object
 * has to be created before any request.
 */
#include "sxnimbrelmigrator.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QThread>

#include "sxhostconfig.h"
#include "sxmigrateuserdata.h"
#include "sxthreadedprogresscmd.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

SXNimbrelMigrator* gNimbrelMigrator = nullptr;

bool onAppThread() {
    QCoreApplication* app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

VXResult migratorLog(VXResult err) {
    // Cancelling is passed on to the caller but not logged as an error.
    if (err != kVXNoErr && err != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "SXNimbrelMigrator", err, "The cloud-sync data could not be migrated.");
    return err;
}

} // namespace

SXNimbrelMigrator::SXNimbrelMigrator(bool firstLaunch) : mFirstLaunch(firstLaunch) {
    // Queued: an interactive request from any thread runs here on the GUI
    // thread, never inside the service's call.
    connect(this, &SXNimbrelMigrator::migrateSignal, this, &SXNimbrelMigrator::onMigrate,
            Qt::QueuedConnection);
}

SXNimbrelMigrator* SXNimbrelMigrator::create(bool firstLaunch) {
    // A later call returns the existing object and ignores its firstLaunch argument.
    if (!gNimbrelMigrator) gNimbrelMigrator = new SXNimbrelMigrator(firstLaunch);
    return gNimbrelMigrator;
}

SXNimbrelMigrator* SXNimbrelMigrator::instance() {
    return gNimbrelMigrator;
}

void SXNimbrelMigrator::destroy() {
    delete gNimbrelMigrator;
    gNimbrelMigrator = nullptr;
}

void SXNimbrelMigrator::setFolders(const QString& oldFolder, const QString& newFolder) {
    mOldFolder = oldFolder;
    mNewFolder = newFolder;
}

bool SXNimbrelMigrator::isSuite() const {
    // A negative value means no override, so the host configuration decides; without a
    // configuration the answer is no.
    if (mSuite >= 0) return mSuite != 0;
    SXHostConfig* config = SXHostConfig::sharedInstance();
    return config && config->isSuiteProduct();
}

VXResult SXNimbrelMigrator::migrateData(bool interactive, bool* done) {
    SXNimbrelMigrator* migrator = gNimbrelMigrator;
    if (!migrator) return kVXErrNullObject;
    if (!migrator->isSuite()) return kVXNoErr;
    migrator->mInteractive = interactive;
    if (interactive)
        emit migrator->migrateSignal();
    else
        migrator->onMigrate();
    // An interactive request is only queued, so these values can still be those from before it
    // runs.
    if (done) *done = migrator->mDone.load();
    return migratorLog(migrator->mResult.load());
}

void SXNimbrelMigrator::onMigrate() {
    const bool gui = onAppThread();
    // Progress and messages are used only on the application's thread; elsewhere the tools get a
    // null progress manager.
    TessolProgressMgr* progress = gui ? TessolProgressMgr::sharedInstance() : nullptr;
    SXMigrateUserData tools(progress);
    tools.setMessagesShown(gui);
    if (!mOldFolder.isEmpty()) tools.setFolders(mOldFolder, mNewFolder);
    if (VXResult err = tools.prepareProperties()) migratorLog(err); // the migration goes on
    VXQtPath oldRoot;
    if (VXResult err = tools.pathProperty(
            QString::fromLatin1(IVXUserDataMigrationTools::kPropertyKeyOrbisLocationOld), &oldRoot))
        migratorLog(err);
    const QString old = QDir(oldRoot.toString()).filePath(VXNimbrel::getDatastoreName());
    // The empty root is tested too, because the joined path would then be relative to the working
    // directory. Returning here leaves the done flag and result as they were.
    if (oldRoot.isEmpty() || !QFileInfo(old).isDir()) return; // nothing to carry; asked again later
    VXResult result = kVXNoErr;
    const bool firstLaunch = mFirstLaunch;
    if (mInteractive.load() && gui) {
        SXThreadedProgressCmd command;
        command.setCancelEnabled(false);
        result = command.execute(
            QCoreApplication::translate("SXNimbrelMigrator", "Migrating %1 Data")
                .arg(VXNimbrel::displayName()),
            true,
            [&tools, firstLaunch](TessolProgressMgr*) {
                return VXNimbrel::migrateUserData(firstLaunch, &tools);
            },
            mParent);
    } else {
        result = VXNimbrel::migrateUserData(firstLaunch, &tools);
    }
    // Stored before the flag, while the entry point reads the flag first. Done means the run
    // ended, even with an error.
    mResult = result;
    mDone = true;
}
