// The browse controller's part in turning photos: the rotate entry of the
// menus, the thumbnails' buttons and the filmstrip, which pushes the rotate
// command onto the browse undo stack, and what the command hands back to
// the views while its thread waits.

#include <QMutex>

#include "brcomparecontroller.h"
#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brplugin.h"
#include "pcundocmdrotate.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFPluginInterface.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolProgressMgr.h"

VXResult BRController::rotate(const QList<VXExploreKey>& keys, int32_t direction) {
    if (keys.isEmpty()) return kVXNoErr;
    if (direction != PCUndoCmdRotate::kRotate90CW && direction != PCUndoCmdRotate::kRotate90CCW)
        return VX_LOG_EVENT(kVXErrBadArgument);
    // One turn at a time: a second request while one runs (or while any
    // modal progress runs) is refused; the GUI thread is in that progress's
    // loop, so the request can only come from inside it.
    static bool sEntered = false;
    if (sEntered || PCUndoCmdRotate::isRunning() || TessolProgressMgr::sharedInstance()->progressRunning()) {
        VXLogWithParams(kVXLogInfo, nullptr, kVXErrCancelled, "rotate refused: another turn is running");
        return kVXErrCancelled;
    }
    if (!mActive) {
        // Another module is shown (the filmstrip's rotate buttons): that
        // module turns its photos itself.
        SXPlugin* current = SXPluginMgr::instance() ? SXPluginMgr::instance()->currentPlugin() : nullptr;
        KMFPluginInterface* module = current ? current->pluginInterface() : nullptr;
        if (!module) return kVXNoErr;
        if (direction == PCUndoCmdRotate::kRotate90CW)
            module->rotate90CW();
        else
            module->rotate90CCW();
        return kVXNoErr;
    }
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin || !plugin->undoStack()) return VX_LOG_EVENT(kVXErrNullObject);
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{sEntered};
    sEntered = true;

    auto* command = new PCUndoCmdRotate();
    const VXResult err = command->initialize(plugin, keys, direction);
    if (err != kVXNoErr) {
        delete command;
        // Only Photoshop files, or nothing to turn: nothing was pushed.
        return err == PCUndoCmdRotate::kNothingToRotate ? kVXNoErr : err;
    }
    // The stack takes the command over and runs its first redo; a failed
    // one turned everything back and was dropped by the stack.
    plugin->pushUndoCommand(command);
    return PCUndoCmdRotate::lastResult();
}

void BRController::applyRotatedItems(const QList<PCUndoCmdRotateItem>& items) {
    for (const PCUndoCmdRotateItem& item : items) {
        if (!item.key.isValid()) continue;
        // The preview service's state machines start over for the new turn.
        if (mPreviewSvc && !mPreviewSvc->isShutDown()) mPreviewSvc->resetFSM(item.key);
        if (mCompareController) {
            if (VXResult err =
                    mCompareController->updateRotation(item.key, item.oldOrientation, item.newOrientation))
                if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        }
        // The old turn's previews in memory go; the grid asks for a new
        // thumbnail and reads the new size and orientation.
        if (mGridLink && mGridLink->containsKey(item.key)) {
            mGridLink->processPreview(item.key);
            mGridLink->scheduleMetadataUpdate(item.key);
        }
        if (mDetailView && !item.shownInDetailView) mDetailView->forgetCachedEntry(item.key);
        // The second window reloads the turned photo it shows and drops the
        // old turn of the others.
        reprocessSecondaryPhotoPreview(item.key);
    }
}

void BRController::showRotatedPreviews(const QList<PCUndoCmdRotateItem>& items) {
    if (!mDetailView) return;
    for (const PCUndoCmdRotateItem& item : items) {
        if (!item.shownInDetailView) continue;
        // A layered document of several layers is shown from its own
        // composite, which the turn does not reach.
        if (mCatalog) {
            VXExplorePhoto* photo = nullptr;
            if (mCatalog->readPhotoCopy(item.key, &photo) == kVXNoErr && photo) {
                const bool layered = photo->isMultiLayerVarnel();
                photo->Release();
                if (layered) continue;
            }
        }
        if (VXResult err = mDetailView->rotate(item.key, item.oldOrientation, item.newOrientation))
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
}

VXResult BRController::purgeCachedPreviews(const VXExploreKey& key, bool remove, bool invalidatePreview,
                                           bool notifyViews) {
    return invalidateCachedPreviewsOnly(key, remove, invalidatePreview, notifyViews);
}

int BRController::rotateSelectedPhotos(int direction) {
    return rotate(targetKeys(false, true), direction);
}

QString BRController::photoTurn(const QString& path) {
    if (!mCatalog) return QString();
    VXExploreKey key;
    if (mCatalog->keyFromPath(VXQtPath(path), &key) != kVXNoErr) return QString();
    VXExplorePhoto* photo = nullptr;
    if (mCatalog->readPhotoCopy(key, &photo) != kVXNoErr || !photo) return QString();
    const VXExploreMetadata& metadata = photo->metadata();
    const QString turn =
        QStringLiteral("%1 %2x%3").arg(metadata.orientation).arg(metadata.width).arg(metadata.height);
    photo->Release();
    return turn;
}
