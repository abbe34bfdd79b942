/*
 * Takes photos out of albums on a worker thread and puts them back, keeping two sides of the
 * catalog in step: the album's list of items and each photo's list of memberships. redo() and
 * undo() set mRedoMode and go through runWithProgress(), where run() picks the removal or the
 * restore and leaves its code in mResult. removeFromAlbums() fills mAlbums and mRemoved, and
 * restore() works from exactly those, so an undo needs the redo before it. Photos are written one
 * by one and their album after them, which is why giveBack() exists for a failure in between.
 */
#include "brundocmddeletefromalbum.h"

#include <QSet>

#include "bralbumcmdsupport.h"
#include "brcontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kDeleteFromAlbumSource = "source/common/plugin/brundocmddeletefromalbum.qt";
const QString kRedoContext = QStringLiteral("BRUndoCmdDeleteFromAlbum.redo");
const QString kUndoContext = QStringLiteral("BRUndoCmdDeleteFromAlbum.undo");

// A macro rather than a function, so that __LINE__ is the line of the failing call. It hands the
// code back, which lets callers write return FAIL(err).
#define FAIL(code) BRAlbumCmd::logFailure((code), kDeleteFromAlbumSource, __LINE__)

// Gives photos their membership of an album back (after the album could not
// be written without them).
void giveBack(VXExploreService* service, VXExploreAlbum* album, const std::vector<VXExploreKey>& keys,
              bool published, const QString& context) {
    // Only the photos' side is mended: the write that would have taken them off the album's stored
    // list did not succeed.
    for (const VXExploreKey& key : keys) {
        BRAlbumCmd::ItemRef ref;
        // A photo that cannot be read or is gone is passed over, so the others still get their
        // membership back.
        if (service->readCopy(key, kVXExploreReadWithoutChildren, &ref.item) != kVXNoErr || !ref.item)
            continue;
        {
            VXExploreItemLocker lock(ref.item);
            ref.item->addAlbumMembership(album->key(), album->guid());
            if (published) {
                ref.item->incrementNimbrelRefCount();
                ref.item->setNimbrelState(kVXExploreNimbrelPublished);
            }
        }
        FAIL(BRAlbumCmd::writeItem(service, ref.item, context));
    }
}

} // namespace

BRUndoCmdDeleteFromAlbum::BRUndoCmdDeleteFromAlbum(BRController* controller, const VXExploreKey& albumKey,
                                                   bool includeSubfolders, const QList<VXExploreKey>& keys)
    : mController(controller), mAlbumKey(albumKey), mKeys(keys) {
    setText(tr("Delete from Album"));
}

BRUndoCmdDeleteFromAlbum::~BRUndoCmdDeleteFromAlbum() {
    // The thread works on the albums and members, so it has to end before they go; Qt also aborts
    // when a running QThread is destroyed.
    wait();
    releaseAlbums();
}

void BRUndoCmdDeleteFromAlbum::releaseAlbums() {
    // mRemoved is keyed by the album pointers, so it is emptied before the references behind them
    // are given up.
    mRemoved.clear();
    for (VXExploreAlbum* album : mAlbums)
        album->Release();
    mAlbums.clear();
}

QMap<VXExploreKey, QList<VXExploreKey>> BRUndoCmdDeleteFromAlbum::removed() const {
    QMap<VXExploreKey, QList<VXExploreKey>> out;
    for (const auto& [album, keys] : mRemoved)
        out.insert(album->key(), QList<VXExploreKey>(keys.begin(), keys.end()));
    return out;
}

VXResult BRUndoCmdDeleteFromAlbum::runWithProgress() {
    BRAlbumCmd::runUnderProgress(this, text(), tr("Delete from Album"), mKeys.size());
    // run() sets mResult on the thread, so it is read only after the progress call. On failure the
    // selection and the grid are left as they were.
    if (mResult) return mResult;
    if (mController) {
        if (mRedoMode)
            mController->advanceSelectionAfterRemoval(mKeys);
        else
            mController->setSelectedKeys(mKeys, 0, true);
    }
    BRAlbumCmd::refreshGridIfShowing(mController, mAlbumKey, 0);
    return mResult;
}

void BRUndoCmdDeleteFromAlbum::redo() {
    mRedoMode = true;
    if (runWithProgress() != kVXNoErr) BRAlbumCmd::clearBrowseUndoStack();
}

void BRUndoCmdDeleteFromAlbum::undo() {
    mRedoMode = false;
    if (runWithProgress() != kVXNoErr) BRAlbumCmd::clearBrowseUndoStack();
}

void BRUndoCmdDeleteFromAlbum::run() {
    if (mRedoMode)
        mResult = mAlbumKey.isValid() ? removeFromAlbums() : removeFromAllAlbums();
    else
        mResult = restore();
    // Reached on success and failure alike, because the work methods report by return value. An
    // early return above would leave the progress open.
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult BRUndoCmdDeleteFromAlbum::removeFromAlbums() {
    releaseAlbums();
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginStage(1, tr("Deleting Photos"), mKeys.size());
    VXExploreAlbum* top = nullptr;
    if (VXResult err = service->readAlbumCopy(mAlbumKey, &top)) return FAIL(err);
    // An album that is gone counts as done: mAlbums stays empty and a later undo finds nothing to
    // restore.
    if (!top) return kVXNoErr;
    // The album and every static album nested in it, depth first.
    mAlbums.push_back(top);
    // The stack only borrows; mAlbums holds the references and gets each accepted copy at once, so
    // releaseAlbums() finds them after an early return too. With A holding B and C, B holding D
    // and C holding E, mAlbums ends as A, B, C, E, D.
    std::vector<VXExploreAlbum*> stack{top};
    while (!stack.empty()) {
        VXExploreAlbum* album = stack.back();
        stack.pop_back();
        QList<VXExploreKey> children;
        {
            VXExploreItemLocker lock(album);
            children = album->getChildren();
        }
        for (const VXExploreKey& child : children) {
            if (child.itemType() != kVXExploreItemStaticAlbum) continue;
            VXExploreAlbum* nested = nullptr;
            if (VXResult err = service->readAlbumCopy(child, &nested)) return FAIL(err);
            if (!nested || nested->type() != kVXExploreItemStaticAlbum) {
                if (nested) nested->Release();
                continue;
            }
            mAlbums.push_back(nested);
            stack.push_back(nested);
        }
    }
    for (VXExploreAlbum* album : mAlbums) {
        const bool published = album->getNimbrel() == kVXExploreNimbrelPublished;
        std::vector<VXExploreKey>& removed = mRemoved[album];
        {
            VXExploreItemLocker albumLock(album);
            // Built once per album, so testing a key is a hash lookup instead of a scan through
            // all the album's items.
            QSet<QString> members;
            for (const VXExploreKey& k : album->items())
                members.insert(k.value());
            for (int i = 0; i < mKeys.size(); ++i) {
                // Keys the album does not hold need no read.
                if (!members.contains(mKeys[i].value())) continue;
                BRAlbumCmd::ItemRef ref;
                if (VXResult err = service->readCopy(mKeys[i], kVXExploreReadWithoutChildren, &ref.item)) {
                    // Photos handled earlier in this loop are already written without the album,
                    // while the album itself is not written yet, so they get it back. Clearing the
                    // list keeps undo from adding them again; albums finished before this one keep
                    // their records.
                    giveBack(service, album, removed, published, kRedoContext);
                    removed.clear();
                    return FAIL(err);
                }
                if (!BRAlbumCmd::isMedia(service, ref.item)) continue;
                VXExploreBaseItem* item = ref.item;
                if (album->removeItem(item->key(), item->guid())) removed.push_back(item->key());
                if (album->previewPhotoKey().value() == item->guid())
                    album->setPreviewPhotoKey(VXExploreKey());
                {
                    VXExploreItemLocker itemLock(item);
                    item->removeAlbumMembership(album->key(), album->guid());
                    if (published) {
                        item->decrementNimbrelRefCount();
                        // A photo in two published albums goes from 2 to 1 and stays published;
                        // leaving the second brings 0 and clears the state. A count already at 0
                        // would become -1 and is set back to 0.
                        if (item->nimbrelRefCount() <= 0) {
                            item->setNimbrelRefCount(0);
                            item->setNimbrelState(kVXExploreNimbrelNone);
                        }
                    }
                }
                // A failed photo write is logged and the loop goes on; a failed read or album
                // write ends the run.
                FAIL(BRAlbumCmd::writeItem(service, item, kRedoContext));
                progress->updateStage(i);
            }
        }
        // One write per album, after its photos: taking out 40 photos costs 40 photo writes and a
        // single album write.
        if (VXResult err = service->update(album, kVXExploreWriteAlbum, kRedoContext)) {
            // The album keeps its photos: so do the photos.
            giveBack(service, album, removed, published, kRedoContext);
            removed.clear();
            return FAIL(err);
        }
    }
    return kVXNoErr;
}

VXResult BRUndoCmdDeleteFromAlbum::removeFromAllAlbums() {
    // This path records nothing in mAlbums or mRemoved, so restore() would have nothing to work
    // from.
    mUndoable = false;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    for (const VXExploreKey& key : mKeys) {
        BRAlbumCmd::ItemRef ref;
        if (VXResult err = service->readCopy(key, kVXExploreReadWithoutChildren, &ref.item)) return FAIL(err);
        if (!ref.item) continue;
        // Stricter than removeFromAlbums(), which skips an item that is not media: here it ends
        // the run with an error.
        if (!BRAlbumCmd::isMedia(service, ref.item)) return FAIL(kVXErrNullObject);
        QList<VXExploreKey> albums;
        {
            VXExploreItemLocker lock(ref.item);
            // A copy, because the loop below takes entries out of the photo's own list as it goes.
            albums = ref.item->albumMembership();
        }
        for (const VXExploreKey& albumKey : albums) {
            VXExploreAlbum* album = nullptr;
            if (VXResult err = service->readAlbumCopy(albumKey, &album)) return FAIL(err);
            if (!album) continue;
            {
                VXExploreItemLocker lock(ref.item);
                ref.item->removeAlbumMembership(album->key(), album->guid());
            }
            {
                VXExploreItemLocker lock(album);
                album->removeItem(ref.item->key(), ref.item->guid());
                if (album->previewPhotoKey().value() == ref.item->guid())
                    album->setPreviewPhotoKey(VXExploreKey());
            }
            // The code is kept until the album is released, so the failing path gives up its
            // reference as well.
            const VXResult err = BRAlbumCmd::writeItem(service, album, QString());
            album->Release();
            if (err) return FAIL(err);
        }
        FAIL(BRAlbumCmd::writeItem(service, ref.item, QString()));
    }
    return kVXNoErr;
}

VXResult BRUndoCmdDeleteFromAlbum::restore() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrCatalogUnavailable);
    // The session itself is not used. Asking for one first stops the undo before it changes any
    // album when none can be had.
    VXExploreServiceSession* session = service->makeSession();
    if (!session) return FAIL(BRAlbumCmd::kErrNoSession);
    session->Release();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginStage(1, tr("Restoring Photos"), mKeys.size());
    for (VXExploreAlbum* album : mAlbums) {
        auto found = mRemoved.find(album);
        // Albums that lost nothing, or whose removal was given back, are skipped and not written.
        if (found == mRemoved.end() || found->second.empty()) continue;
        const bool published = album->getNimbrel() == kVXExploreNimbrelPublished;
        {
            VXExploreItemLocker albumLock(album);
            for (const VXExploreKey& key : found->second) {
                BRAlbumCmd::ItemRef ref;
                if (VXResult err = service->readCopy(key, kVXExploreReadWithoutChildren, &ref.item))
                    return FAIL(err);
                if (!BRAlbumCmd::isMedia(service, ref.item)) continue;
                album->addItem(ref.item->key());
                {
                    VXExploreItemLocker lock(ref.item);
                    ref.item->addAlbumMembership(album->key(), album->guid());
                    if (published) {
                        ref.item->incrementNimbrelRefCount();
                        ref.item->setNimbrelState(kVXExploreNimbrelPublished);
                    }
                }
                FAIL(BRAlbumCmd::writeItem(service, ref.item, kUndoContext));
            }
        }
        if (VXResult err = service->update(album, kVXExploreWriteAlbum, kUndoContext)) return FAIL(err);
    }
    return kVXNoErr;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL

#include "moc_brundocmddeletefromalbum.cpp"
