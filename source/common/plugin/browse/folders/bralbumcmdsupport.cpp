/*
 * Turns a worker thread into a call that blocks its GUI-thread caller while events still run, and
 * wraps small calls to the catalog, the undo stack and the sync service. The wrappers keep no
 * state and test for a missing service, plug-in or controller themselves, so a command can call
 * them without checking first.
 */
#include "bralbumcmdsupport.h"

#include <QCoreApplication>
#include <QThread>

#include "vx/framework/VXQtThreads.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace BRAlbumCmd {

void runUnderProgress(QThread* thread, const QString& title, const QString& stageText, int count) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginProgress(TessolMainWindow::activeWindow(), 0);
    progress->setCancelEnabled(false);
    progress->setCancelButtonVisible(false);
    progress->setTitle(title);
    progress->beginStage(0, stageText, count);
    // No thread to be had: the job runs here, and the progress ends.
    if (!VXQtThreads::startOrRunHere(thread)) progress->endProgress();
    // The thread ends the progress as its last step, which ends this loop;
    // a thread that ended before the loop began makes it return at once.
    progress->runProgressIndeterminate(stageText);
    // Waiting in slices of 50 ms lets events run in between. One unbounded wait would freeze the
    // windows, and would never return if the thread's last steps needed the GUI thread to handle
    // something.
    while (!thread->wait(50))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // Delivers what the thread posted between the last pass of the loop and its end, so the caller
    // sees those results on return.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

ItemRef::~ItemRef() {
    if (item) item->Release();
}

VXResult logFailure(VXResult code, const char* source, int line) {
    if (code != kVXNoErr && code != kVXErrCancelled) VXLogEvent(code, source, line);
    return code;
}

// The mask is read at the moment of the call, so the setters must have run before it.
VXResult writeItem(VXExploreService* service, VXExploreBaseItem* item, const QString& context) {
    if (!service || !item) return kVXErrNullObject;
    return service->update(item, item->changedMask(), context);
}

bool isAlbum(const VXExploreBaseItem* item) {
    return item && (item->type() == kVXExploreItemStaticAlbum || item->type() == kVXExploreItemSmartAlbum);
}

// Without a service a photo is not recognised, since only the service can tell one by its key; a
// video still is, by its type.
bool isMedia(VXExploreService* service, const VXExploreBaseItem* item) {
    if (!item) return false;
    const VXExploreKey key = item->key();
    return (service && service->isPhotoAnalog(key)) || item->type() == kVXExploreItemVideo;
}

void clearBrowseUndoStack() {
    if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->clearUndoStack();
}

bool refreshGridIfShowing(BRController* controller, const VXExploreKey& album, int delayMs) {
    return controller && controller->refreshGridIfShowing(album, delayMs);
}

bool isNimbrelOn() {
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    return nimbrel && nimbrel->isServiceAvailable();
}

VXResult nimbrelPublish(const QString& globalID, int32_t policy) {
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!nimbrel) return kVXErrNotSupported;
    return nimbrel->publishObject(globalID, policy);
}

VXResult nimbrelUnpublish(const QString& globalID) {
    VXNimbrel* nimbrel = VXNimbrel::sharedInstance();
    if (!nimbrel) return kVXErrNotSupported;
    return nimbrel->unpublishObject(globalID);
}

} // namespace BRAlbumCmd
