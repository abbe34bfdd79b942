/*
 * Publishes or unpublishes one catalog item through the cloud-sync service. setPublishing stores
 * the direction, runs the thread under the modal progress and blocks until it has finished; run
 * calls publishStep, which reads the item and makes the service call. The worker hands its outcome
 * back in two atomics, mResult and mPublishedType. setPublishing does not call checkAlbumName, so
 * a caller that wants the name check makes it first.
 */
#include "brnimbrelpublishcmd.h"

#include <QCoreApplication>

#include "brcontroller.h"
#include "brnimbrelsupport.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString trText(const char* text) {
    return QCoreApplication::translate("BRNimbrelPublishCmd", text);
}

} // namespace

BRNimbrelPublishCmd::BRNimbrelPublishCmd(const QString& globalID, BRController* controller)
    : BRNimbrelPublishCmd(globalID, 1, controller) {}

BRNimbrelPublishCmd::BRNimbrelPublishCmd(const QString& globalID, int32_t policy, BRController* controller)
    : mGlobalID(globalID), mExploreService(VXExploreService::sharedInstanceAddRef()), mController(controller),
      mNimbrel(VXNimbrel::sharedInstance()), mPolicy(policy) {}

BRNimbrelPublishCmd::~BRNimbrelPublishCmd() {
    // run uses mExploreService, so the thread must have ended before the reference is released.
    // For a thread that never started, wait returns at once.
    wait();
    if (mExploreService) mExploreService->Release();
}

VXResult BRNimbrelPublishCmd::checkAlbumName(QWidget* parent) {
    if (!mExploreService) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mExploreService->readCopy(mGlobalID, 0, item.out())) return BR_NIMBREL_LOG(err);
    // Only static albums are checked: a folder, or an identifier that yields no item, passes.
    if (!item || item->type() != kVXExploreItemStaticAlbum) return kVXNoErr;
    VXNimbrel* service = VXNimbrel::sharedInstance();
    if (!service) return kVXNoErr; // nothing is published without a service
    QList<VXNimbrelAlbumInfo> albums;
    if (VXResult err = service->publishedAlbums(&albums)) return BR_NIMBREL_LOG(err);
    for (const VXNimbrelAlbumInfo& album : albums) {
        // The album itself, published before, does not count against it.
        if (album.guid == item->guid()) continue;
        // The comparison is exact and case-sensitive: "Trip" and "trip" count as two names.
        if (album.name == item->name()) {
            TessolMessageBox::warning(
                parent, trText("Duplicate Album Name"),
                trText("This album cannot be published because there is already an album with that name."),
                QMessageBox::Ok);
            return kVXErrNameInUse;
        }
    }
    return kVXNoErr;
}

VXResult BRNimbrelPublishCmd::setPublishing(bool publish) {
    mPublish = publish;
    const QString title =
        publish ? trText("Publish to %1").arg(BRNimbrelSupport::serviceName()) : trText("Unpublish");
    QWidget* window = BRNimbrelSupport::activeWindow();
    mNimbrel = BRNimbrelSupport::availableService(window, title);
    if (!mNimbrel) return kVXErrNotSupported;
    // Returns only after the thread has finished, so both atomics hold their final values below.
    BRNimbrelSupport::runUnderProgress(this, window, title, false);
    // The usage event goes through the module host on the GUI thread.
    const int32_t published = mPublishedType.load();
    // The type stays unknown after an unpublish, a failure or a skipped item, so none of these
    // sends a usage event.
    if (published != kVXExploreItemUnknown && mController) {
        if (KMFHost* host = mController->host())
            host->trackFeature(QString::fromLatin1(published == kVXExploreItemFolder
                                                       ? kVXAnalyticsVarnelSyncPublishFolder
                                                       : kVXAnalyticsVarnelSyncPublishAlbum));
    }
    return mResult.load();
}

void BRNimbrelPublishCmd::run() {
    const VXResult err = BR_NIMBREL_LOG(publishStep());
    // This lets the progress loop on the GUI thread end. The result may still be stored
    // afterwards, because runUnderProgress goes on to wait for the thread itself.
    TessolProgressMgr::sharedInstance()->endProgress();
    mResult = err;
}

VXResult BRNimbrelPublishCmd::publishStep() {
    if (!mExploreService) return kVXErrCatalogUnavailable;
    if (!mNimbrel) return kVXErrNotSupported;
    VXRefOwner<VXExploreBaseItem> item;
    if (VXResult err = mExploreService->readCopy(mGlobalID, 0, item.out())) return err;
    if (!item) return kVXNoErr;
    const VXExploreItemType type = item->type();
    // A missing item or one of another type ends as success without a service call.
    if (type != kVXExploreItemFolder && type != kVXExploreItemStaticAlbum) return kVXNoErr;
    // The policy matters only for publishing; unpublishing takes just the item's guid.
    const VXResult err =
        mPublish ? mNimbrel->publishObject(item->guid(), mPolicy) : mNimbrel->unpublishObject(item->guid());
    if (err) return err;
    if (mPublish) mPublishedType = type;
    return kVXNoErr;
}
