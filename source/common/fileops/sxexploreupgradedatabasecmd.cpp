/*
 * Runs the catalog's database upgrade and keeps its result and the touched keys in the command.
 * With a progress, execute() hands the work to run(), which calls convert() and then ends the
 * progress; without one, convert() runs directly on the caller's thread. mResult and mKeys have no
 * lock, so read them only after execute() or convert() has returned.
 */
#include "sxexploreupgradedatabasecmd.h"

#include <QApplication>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNDService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

bool SXExploreToolsForUpgrade::needsUpgrade(VXExploreBaseItem* item) const {
    // A null item answers false; state 1, for example, answers true and state 2 false.
    return item && item->ndeSettings() != 2;
}

QDateTime SXExploreToolsForUpgrade::settingsModified(const QString& guid) const {
    VXNDService* settings = VXNDService::sharedInstance();
    if (!settings || guid.isEmpty()) return QDateTime();
    VXNDSettingsWrapper* stored = nullptr;
    if (settings->getSettingForPhotoCopy(guid, &stored, QString(), false) != kVXNoErr || !stored)
        return QDateTime();
    // Taken before Release, after which the wrapper may be gone.
    const QDateTime modified = stored->modified();
    stored->Release();
    return modified;
}

SXExploreUpgradeDatabaseCmd::SXExploreUpgradeDatabaseCmd(TessolProgressMgr* progress,
                                                         SXExploreToolsForUpgrade* tools,
                                                         VXExploreService* catalog)
    : mProgress(progress), mTools(tools), mCatalog(catalog) {
    setObjectName(QStringLiteral("Database Upgrade"));
}

VXResult SXExploreUpgradeDatabaseCmd::convert() {
    VXExploreService* catalog = mCatalog ? mCatalog : VXExploreService::sharedInstance();
    // Cleared before the catalog check, so a run that fails there leaves no keys from an earlier
    // one.
    mKeys.clear();
    if (!catalog) return mResult = VX_LOG_EVENT(kVXErrCatalogUnavailable);
    mResult = catalog->upgradeDatabase(&mKeys, mTools);
    // A cancelled upgrade is returned to the caller but not logged.
    if (mResult && mResult != kVXErrCancelled) VX_LOG_EVENT(mResult);
    return mResult;
}

void SXExploreUpgradeDatabaseCmd::run() {
    convert();
    // Ends the indeterminate progress the GUI thread waits in.
    if (mProgress) mProgress->endProgress();
}

VXResult SXExploreUpgradeDatabaseCmd::execute() {
    if (!mProgress) return convert();
    const QString title = QThread::tr("Database Upgrade");
    mProgress->setTitle(title);
    mProgress->beginProgress(TessolApplication::dialogParent(), 0);
    mProgress->setCancelEnabled(false);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(this)) mProgress->endProgress();
    mProgress->runProgressIndeterminate(title);
    // run() ends the progress while its thread is still finishing; joining it here makes mResult
    // and mKeys complete for the caller.
    wait();
    mProgress->endProgress();
    return mResult;
}

#include "moc_sxexploreupgradedatabasecmd.cpp"
