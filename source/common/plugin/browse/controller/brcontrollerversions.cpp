// The browse controller's photo versions: the grid's and detail view's
// "Create Version", the second window's and the filmstrip's all come here.
// The command makes the versions on its own thread under the module's
// progress and goes on the module's undo stack. GUI thread.

#include <QPointer>
#include <QTimer>

#include "brcontroller.h"
#include "brcontrollerneighbours.h"
#include "brndmenucontext.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "sxundocmdcreateversion.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

VXResult BRController::createVersions(const QList<VXExploreKey>& keys, const QList<QByteArray>& settings) {
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (keys.isEmpty() || !plugin || !plugin->undoStack()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Made in an album, the versions join it right after their photos.
    VXExploreKey album;
    if (mViewLocation) {
        const VXExploreKey shown = mViewLocation->key();
        if (shown.isValid() && shown.itemType() == kVXExploreItemStaticAlbum) album = shown;
    }
    QPointer<BRController> self(this);
    const VXExploreKey shownAlbum = album;
    auto completion = [self, shownAlbum](const QList<VXExploreKey>& created) {
        if (!self) return;
        if (shownAlbum.isValid())
            self->refreshGridIfShowing(shownAlbum, 500);
        else if (self->mGridLink)
            self->mGridLink->scheduleRefreshGrid(500);
        // Once the rebuilt grid holds the new versions, their pictures are
        // asked for (no preview of theirs is cached yet).
        if (created.isEmpty()) return;
        QTimer::singleShot(700, self, [self, created] {
            if (!self || !self->mGridLink) return;
            for (const VXExploreKey& key : created)
                if (self->mGridLink->containsKey(key)) self->mGridLink->processPreview(key);
        });
    };
    auto* progress = new BRNDProgressProvider(this);
    auto* command = new SXUndoCmdCreateVersion(keys, settings, album, progress, completion);
    progress->Release(); // the command holds its own reference
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    if (!command->checkCanCreate(parent)) {
        delete command;
        return kVXErrCancelled;
    }
    // The stack runs the first redo; a run that made nothing is dropped.
    plugin->pushUndoCommand(command);
    return SXUndoCmdCreateVersion::lastResult();
}

void BRController::createVersionForTargets() {
    const QList<VXExploreKey> keys = targetKeys(false, true);
    if (keys.isEmpty()) return;
    createVersions(keys, {});
}

int BRController::createVersion(const QStringList& paths) {
    if (!mCatalog) return kVXErrNullObject;
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        VXExploreKey key;
        if (VXResult err = mCatalog->keyFromPath(VXQtPath(path, false), &key)) return err;
        if (key.isValid()) keys.append(key);
    }
    return createVersions(keys, {});
}
