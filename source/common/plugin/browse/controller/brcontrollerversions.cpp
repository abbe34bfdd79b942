// The browse controller's photo versions: the grid's and detail view's
// "Create Version", the second window's and the filmstrip's all come here.
// The command makes the versions on its own thread under the module's
// progress and goes on the module's undo stack. GUI thread.

#include <QMutexLocker>
#include <QPointer>
#include <QTimer>

#include <memory>

#include "brcontroller.h"
#include "brcontrollerneighbours.h"
#include "brndmenucontext.h"
#include "brplugin.h"
#include "brviewlocation.h"
#include "sxundocmdcreateversion.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXImageCacheDisk.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/framework/VXQtPath.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFUndoStack.h"

namespace {

// The disk caches' parameters, retained while a command copies previews on
// its own thread (the controller may drop its caches meanwhile).
class CachesHeld {
public:
    CachesHeld(VXImageCacheParams* secondary, VXImageCacheParams* primary) : mParams{secondary, primary} {
        for (VXImageCacheParams* params : mParams)
            if (params) params->AddRef();
    }
    ~CachesHeld() {
        for (VXImageCacheParams* params : mParams)
            if (params) params->Release();
    }
    CachesHeld(const CachesHeld&) = delete;
    CachesHeld& operator=(const CachesHeld&) = delete;

    // Every preview of the photo in each cache, filed again under the
    // version's key; the first failure is answered (the others are still
    // tried).
    VXResult duplicate(const VXExploreKey& source, const VXExploreKey& version) const {
        VXRefOwner<VXImageCacheCollection> collection(VXImageCacheCollection::createCacheCollection(
            nullptr, mParams[0], mParams[1], nullptr, source, nullptr));
        if (!collection) return kVXNoErr; // no cache: the version's previews are made when shown
        const QString from = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(source);
        const QString to = VXPreviewSvcParams::makeDiskCachePKFromExploreKey(version);
        VXResult first = kVXNoErr;
        int32_t copies = 0;
        collection->doForEachCache([&](VXImageCache* cache) {
            if (!cache) return;
            int32_t copied = 0;
            const VXResult err = cache->duplicate(from, to, QString(), QString(), &copied);
            copies += copied;
            if (err && !first) first = err;
        });
        VXLogWithParams(kVXLogInfo, "BRController", first, "The version %s has %d previews of %s.",
                        qPrintable(to), copies, qPrintable(from));
        return first;
    }

private:
    VXImageCacheParams* mParams[2];
};

} // namespace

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
        // asked for: read from the copied previews, or made when the photo
        // had none (or the version was given settings of its own).
        if (created.isEmpty()) return;
        QTimer::singleShot(700, self, [self, created] {
            if (!self || !self->mGridLink) return;
            QStringList asked;
            for (const VXExploreKey& key : created) {
                if (!self->mGridLink->containsKey(key)) continue;
                self->mGridLink->processPreview(key);
                QString guid;
                if (self->mCatalog && self->mCatalog->guidForKey(key, &guid) == kVXNoErr) asked.append(guid);
            }
            QMutexLocker lock(&self->mReprocessMutex);
            for (const QString& guid : asked)
                self->mPendingNames.removeAll(guid);
        });
    };
    auto* progress = new BRNDProgressProvider(this);
    auto* command = new SXUndoCmdCreateVersion(keys, settings, album, progress, completion);
    progress->Release(); // the command holds its own reference
    // A version made with a copy of its photo's settings shows what the
    // photo shows: its previews are copied under the version's key, so its
    // cell and detail view have their picture at once instead of waiting for
    // a new rendering. The caches are held for the command's thread.
    auto caches = std::make_shared<CachesHeld>(mSecondaryParams, mPrimaryParams);
    // The command runs while its redo holds the GUI thread, so the
    // controller outlives every call.
    command->setPreviewDuplicator([this, caches](const VXExploreKey& source, const VXExploreKey& version) {
        const VXResult err = caches->duplicate(source, version);
        QString guid;
        if (!err && mCatalog && mCatalog->guidForKey(version, &guid) == kVXNoErr) addPendingName(guid);
        return err;
    });
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    if (!command->checkCanCreate(parent)) {
        delete command;
        return kVXErrCancelled;
    }
    // The stack runs the first redo; a run that made nothing is dropped.
    plugin->pushUndoCommand(command);
    return SXUndoCmdCreateVersion::lastResult();
}

void BRController::addPendingName(const QString& guid) {
    if (guid.isEmpty()) return;
    QMutexLocker lock(&mReprocessMutex);
    if (!mPendingNames.contains(guid)) mPendingNames.append(guid);
}

QStringList BRController::pendingNames() const {
    QMutexLocker lock(&mReprocessMutex);
    return mPendingNames;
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
