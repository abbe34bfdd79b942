/*
 * Works through a list of catalog identifiers on a worker thread. sync fills the list and blocks
 * under the modal progress, while run takes one identifier at a time and passes it to syncOne,
 * which marks the item in the catalog and then asks the service to sync it. The list is shared
 * between threads and guarded by mListMutex; the result travels back in an atomic.
 */
#include "brnimbrelsynccmd.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include "brnimbrelsupport.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The priority the browse module's own sync requests carry.
constexpr int32_t kSyncPriority = 80;

} // namespace

BRNimbrelSyncCmd::BRNimbrelSyncCmd() : mExploreService(VXExploreService::sharedInstanceAddRef()) {}

BRNimbrelSyncCmd::~BRNimbrelSyncCmd() {
    // The worker reads the catalog through mExploreService, so it must be finished before the
    // release.
    wait();
    if (mExploreService) mExploreService->Release();
}

QStringList BRNimbrelSyncCmd::remaining() const {
    QMutexLocker lock(&mListMutex);
    return mGlobalIDs;
}

VXResult BRNimbrelSyncCmd::sync(const QStringList& globalIDs) {
    {
        QMutexLocker lock(&mListMutex);
        mGlobalIDs = globalIDs;
    }
    const QString title = QCoreApplication::translate("BRNimbrelSyncCmd", "Sync to Nimbrel");
    QWidget* window = BRNimbrelSupport::activeWindow();
    mNimbrel = BRNimbrelSupport::availableService(window, title);
    if (!mNimbrel) return kVXErrNotSupported;
    BRNimbrelSupport::runUnderProgress(this, window, title, false);
    return mResult.load();
}

void BRNimbrelSyncCmd::run() {
    VXResult err = kVXNoErr;
    for (;;) {
        QString globalID;
        {
            // The lock covers only the removal, not the sync, so remaining() can answer while an
            // item is being processed.
            QMutexLocker lock(&mListMutex);
            if (mGlobalIDs.isEmpty()) break;
            globalID = mGlobalIDs.takeFirst();
        }
        bool stop = false;
        err = syncOne(globalID, &stop);
        // The failing identifier is already off the list. With A, B and C, where B fails, C
        // remains and the result is B's code.
        if (stop) break;
    }
    TessolProgressMgr::sharedInstance()->endProgress();
    mResult = err;
}

// stop is true on entry and cleared only where the run may go on, so each early return with an
// error ends the run, a cancelled call included.
VXResult BRNimbrelSyncCmd::syncOne(const QString& globalID, bool* stop) {
    *stop = true;
    if (!mExploreService) return BR_NIMBREL_LOG(kVXErrCatalogUnavailable);
    if (!mNimbrel) return BR_NIMBREL_LOG(kVXErrNotSupported);
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mExploreService->readCopy(globalID, 0, item.out())) return BR_NIMBREL_LOG(err);
    *stop = false;
    // An identifier without an item is skipped, and the run goes on to the next one.
    if (!item) return kVXNoErr;
    *stop = true;
    // This computer syncs the item from now on.
    item->setNimbrelClientGUID(mNimbrel->clientGUID());
    item->setNimbrelState(kVXExploreNimbrelPublished);
    // The mark is written before the service is called; when the write fails, no sync is requested
    // for the item.
    if (VXResult err = mExploreService->update(item.get(), kVXExploreWriteCloud, QString()))
        return BR_NIMBREL_LOG(err);
    VXResult err = kVXNoErr;
    // An item of a type not listed here is marked in the catalog but not handed to the service,
    // and counts as a success.
    switch (item->type()) {
    case kVXExploreItemFolder:
    case kVXExploreItemStaticAlbum:
        err = mNimbrel->syncContainer(item->guid());
        break;
    case kVXExploreItemVideo:
        err = mNimbrel->syncObject(item->guid(), false, false, kSyncPriority);
        break;
    case kVXExploreItemVersion:
        err = mNimbrel->syncObject(item->guid(), true, false, kSyncPriority);
        break;
    case kVXExploreItemPhoto:
        err = mNimbrel->syncObject(item->guid(), true, true, kSyncPriority);
        break;
    default:
        break;
    }
    if (err) return BR_NIMBREL_LOG(err);
    *stop = false;
    return kVXNoErr;
}
