#include "brsortcmd.h"

#include "vx/framework/VXQtThreads.h"
#include "brgridcontrollerbase.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

BRSortCmd::BRSortCmd(BRGridControllerBase* grid) : mGrid(grid) {
    setObjectName(QStringLiteral("BRSortCmd"));
}

BRSortCmd::~BRSortCmd() {
    wait();
}

VXResult BRSortCmd::sort(const VXExploreSortParams& params, bool showProgress) {
    mParams = params;
    mSorted = false;
    mCatalogResult = kVXNoErr;
    // Only the catalog update runs on the thread: without one there is
    // nothing to wait for, and no dialog flashes up.
    const bool updatesCatalog = mParams.requiresMetadata() && mParams.parentView().isValid();
    if (showProgress && updatesCatalog) {
        TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
        progress->beginProgress(TessolMainWindow::activeWindow(), 0);
        progress->setCancelEnabled(false);
        progress->setCancelButtonVisible(false);
        const QString title = QObject::tr("Sorting...");
        progress->setTitle(title);
        // No thread to be had: the job runs here, and the progress ends.
        if (!VXQtThreads::startOrRunHere(this)) progress->endProgress();
        // Returns when the thread ends the progress. The dialog says it too
        // where no window manager shows its title.
        progress->runProgressIndeterminate(title);
        progress->endProgress();
        wait();
        if (mCatalogResult.load() == kVXNoErr) applyToGrid();
    } else {
        run();
    }
    if (mGrid) mGrid->relayout(false);
    return kVXNoErr;
}

void BRSortCmd::run() {
    const bool ownThread = QThread::currentThread() == this;
    mCatalogResult = bringCatalogUpToDate();
    if (ownThread) {
        TessolProgressMgr::sharedInstance()->endProgress();
        return;
    }
    if (mCatalogResult.load() == kVXNoErr) applyToGrid();
}

VXResult BRSortCmd::bringCatalogUpToDate() {
    if (!mParams.requiresMetadata() || !mParams.parentView().isValid()) return kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstanceAddRef();
    if (!catalog) return VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
    VXResult err = kVXNoErr;
    int32_t type = mParams.parentView().itemType();
    if (type == 0) catalog->typeFromKey(mParams.parentView(), &type);
    // Only a folder has entries on disk to bring up to date; an album's
    // photos are read where they live.
    if (type == kVXExploreItemFolder) {
        VXQtPath folder;
        err = catalog->pathForKey(mParams.parentView(), &folder);
        if (!err) err = catalog->catalogFolderSync(VXQtPath(folder.toString(), true), false);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    catalog->Release();
    return err;
}

void BRSortCmd::applyToGrid() {
    if (!mGrid) return;
    mGrid->applySort(mParams, 0);
    mSorted = true;
}

#include "moc_brsortcmd.cpp"
