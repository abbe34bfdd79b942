/*
 * Deletes an album and, unless it is a published one, can bring it back with the albums nested in
 * it. deleteAlbum reads the album and picks the road: a published one is confirmed by the user and
 * deleted at once, another goes onto the undo stack, or is deleted directly without a plugin. redo
 * and undo set mUndoMode, and run chooses between remove, removePublished and restore. The first
 * remove has collect fill mParents and mRecords before it changes anything, and restore rebuilds
 * from those. readAlbum has to come first, as run fails without mAlbum.
 */
#include "brundocmddeletealbum.h"

#include <QCoreApplication>

#include "bralbumcmdsupport.h"
#include "brplugin.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kDeleteAlbumSource = "source/common/plugin/brundocmddeletealbum";

#define FAIL(code) BRAlbumCmd::logFailure((code), kDeleteAlbumSource, __LINE__)

QString trDelete(const char* text) {
    return QCoreApplication::translate("BRUndoCmdDeleteAlbum", text);
}

} // namespace

// Takes a reference of its own, so that collect can let go of the one its queue holds.
BRUndoCmdDeleteAlbum::UndoRecord::UndoRecord(VXExploreBaseItem* item) : mItem(item) {
    if (mItem) mItem->AddRef();
}

BRUndoCmdDeleteAlbum::UndoRecord::~UndoRecord() {
    if (mItem) mItem->Release();
}

VXResult BRUndoCmdDeleteAlbum::deleteAlbum(BRPlugin* plugin, const VXExploreKey& albumKey) {
    auto* command = new BRUndoCmdDeleteAlbum(plugin ? plugin->controller() : nullptr, albumKey);
    const VXResult read = command->readAlbum();
    // An album that is already gone reads as kVXNoErr with a null album: there is nothing to
    // delete, and the call answers success.
    if (read || !command->album()) {
        delete command;
        return read;
    }
    if (command->isNimbrelAlbum()) {
        const auto answer = TessolMessageBox::question(
            TessolMainWindow::activeWindow(), trDelete("Delete Album"),
            trDelete("Deleting this album is not undoable. Do you want to continue?"),
            TessolMessageBox::Yes | TessolMessageBox::No);
        // Nothing has been changed yet, so any answer but Yes leaves the album as it was.
        if (answer != TessolMessageBox::Yes) {
            delete command;
            return kVXNoErr;
        }
        command->redo();
        const VXResult result = FAIL(command->result());
        delete command;
        return result;
    }
    if (!plugin) {
        command->redo();
        const VXResult result = command->result();
        delete command;
        return result;
    }
    plugin->pushUndoCommand(command);
    return kVXNoErr;
}

BRUndoCmdDeleteAlbum::BRUndoCmdDeleteAlbum(BRController* controller, const VXExploreKey& albumKey)
    : mController(controller), mAlbumKey(albumKey), mService(VXExploreService::sharedInstanceAddRef()) {
    setObjectName(QStringLiteral("BRUndoCmdDeleteAlbum"));
    setText(QCoreApplication::translate("BRUndoCmdDeleteAlbum", "Delete Album"));
}

BRUndoCmdDeleteAlbum::~BRUndoCmdDeleteAlbum() {
    // run uses the album, the records and the service on the command's thread, so it has to be
    // finished before they are released.
    wait();
    for (UndoRecord* record : mRecords)
        record->Release();
    if (mAlbum) mAlbum->Release();
    if (mService) mService->Release();
}

// May be called again: the earlier copy is released and the pointer cleared before the new read.
VXResult BRUndoCmdDeleteAlbum::readAlbum() {
    if (!mService) return FAIL(kVXErrCatalogUnavailable);
    if (mAlbum) mAlbum->Release();
    mAlbum = nullptr;
    return FAIL(mService->readAlbumCopy(mAlbumKey, &mAlbum));
}

// Either mark is enough. deleteAlbum asks its question by this test and run picks removePublished
// by it, so an album that cannot be restored is the one the user was asked about.
bool BRUndoCmdDeleteAlbum::isNimbrelAlbum() const {
    return mAlbum && (mAlbum->isNimbrelObject() || mAlbum->getNimbrel() == kVXExploreNimbrelPublished);
}

// The deleted album's key comes first, then those of the nested albums level by level. The list is
// empty until collect has succeeded.
QList<VXExploreKey> BRUndoCmdDeleteAlbum::recordKeys() const {
    QList<VXExploreKey> keys;
    for (const UndoRecord* record : mRecords)
        keys.append(record->item()->key());
    return keys;
}

void BRUndoCmdDeleteAlbum::redo() {
    mUndoMode = false;
    runWithProgress();
}

void BRUndoCmdDeleteAlbum::undo() {
    mUndoMode = true;
    runWithProgress();
}

VXResult BRUndoCmdDeleteAlbum::runWithProgress() {
    BRAlbumCmd::runUnderProgress(this, trDelete("Deleting Album"), trDelete("Deleting Album"), 0);
    return mResult;
}

void BRUndoCmdDeleteAlbum::run() {
    // Tested before the mode, so redo and undo fail alike when readAlbum was not called or found
    // no album.
    if (!mService || !mAlbum) {
        mResult = FAIL(kVXErrNotFound);
    } else if (mUndoMode) {
        mResult = restore();
    } else if (isNimbrelAlbum()) {
        mResult = removePublished();
    } else {
        mResult = remove();
    }
    // Each branch above sets mResult first, since runWithProgress reads it when the progress is
    // over.
    TessolProgressMgr::sharedInstance()->endProgress();
}

VXResult BRUndoCmdDeleteAlbum::removePublished() {
    // Unpublishing comes first: when it fails, none of the moves or the removal below has been
    // started.
    if (VXResult err = BRAlbumCmd::nimbrelUnpublish(mAlbum->guid())) return FAIL(err);
    // The catalog removes an album with everything nested in it, and this
    // deletion cannot be undone: the albums and smart albums inside it move
    // up to the album that held it (or to the top level) first, so only the
    // album itself goes.
    BRAlbumCmd::ItemRef fresh;
    if (VXResult err = mService->readCopy(mAlbum->key(), 0, &fresh.item)) return FAIL(err);
    if (!fresh.item) return kVXNoErr; // gone meanwhile
    VXExploreKey holder;
    if (VXResult err = mService->getParentKey(mAlbum->key(), &holder)) return FAIL(err);
    // A holder that is not a static album is replaced by an empty key, which stands for the top
    // level in the moves below.
    if (holder.itemType() != kVXExploreItemStaticAlbum) holder = VXExploreKey();
    QList<VXExploreKey> members;
    {
        VXExploreItemLocker lock(fresh.item);
        // mAlbum was read before the user answered, so the members come from the new copy. The
        // lock covers just this call and is gone before the albums are moved.
        members = fresh.item->getChildren();
    }
    for (const VXExploreKey& key : members) {
        const int type = key.itemType();
        if (type != kVXExploreItemStaticAlbum && type != kVXExploreItemSmartAlbum) continue;
        // A failed move returns before the removal, so a nested album that could not be moved is
        // not deleted along with its holder.
        if (VXResult err = mService->moveAlbum(key, holder)) return FAIL(err);
    }
    return FAIL(mService->remove(mAlbum->key(), QString(), false, nullptr));
}

// Walks the album breadth-first and makes one record for each album met: A holding B and C, with D
// inside B, gives A, B, C, D. remove and restore rely on the deleted album being first and on
// holders coming before what they hold.
VXResult BRUndoCmdDeleteAlbum::collect() {
    {
        VXExploreItemLocker lock(mAlbum);
        mParents = mAlbum->albumMembership();
    }
    QList<VXExploreBaseItem*> queue;
    // Each queue entry owns one reference, released at the end of its turn. This one balances that
    // release for mAlbum, which the command still needs.
    mAlbum->AddRef();
    queue.append(mAlbum);
    VXResult err = kVXNoErr;
    while (!queue.isEmpty()) {
        VXExploreBaseItem* item = queue.takeFirst();
        // After an error the loop runs on only to empty the queue and release what is in it.
        if (!err) {
            auto* record = new UndoRecord(item);
            QList<VXExploreKey> members;
            {
                VXExploreItemLocker lock(item);
                members = item->getChildren();
            }
            for (const VXExploreKey& key : members) {
                const int type = key.itemType();
                if (type != kVXExploreItemStaticAlbum && type != kVXExploreItemSmartAlbum) continue;
                VXExploreBaseItem* member = nullptr;
                if ((err = mService->readCopy(key, 0, &member))) {
                    FAIL(err);
                    break;
                }
                if (BRAlbumCmd::isAlbum(member))
                    queue.append(member);
                else if (member)
                    member->Release();
            }
            // Appended even when a member could not be read, so that the clean-up after the loop
            // releases this record too.
            mRecords.append(record);
        }
        item->Release();
    }
    if (err) {
        for (UndoRecord* record : mRecords)
            record->Release();
        mRecords.clear();
        return err;
    }
    mCollected = true;
    return kVXNoErr;
}

VXResult BRUndoCmdDeleteAlbum::remove() {
    // Collecting has to come before the first deletion, while the catalog can still read the
    // nested albums. A redo after an undo uses the same records.
    if (!mCollected)
        if (VXResult err = collect()) return err;
    for (const VXExploreKey& parentKey : mParents) {
        VXExploreAlbum* parent = nullptr;
        if (VXResult err = mService->readAlbumCopy(parentKey, &parent)) return FAIL(err);
        // A parent gone meanwhile has no list to correct.
        if (!parent) continue;
        {
            VXExploreItemLocker lock(parent);
            parent->removeItem(mAlbum->key(), mAlbum->guid());
        }
        const VXResult err = mService->update(parent, kVXExploreWriteAlbum, QString());
        parent->Release();
        if (err) return FAIL(err);
    }
    // The catalog removes an album with what it holds: the first record
    // takes the nested ones along; those already gone need no second call.
    for (UndoRecord* record : mRecords) {
        const VXResult err = mService->remove(record->item()->key(), QString(), false, nullptr);
        // With B inside A, removing A takes B along, and the call for B answers kVXErrNotFound,
        // which is passed over. The same answer for A itself is an error.
        if (err == kVXErrNotFound && record != mRecords.first()) continue;
        if (err) return FAIL(err);
    }
    return kVXNoErr;
}

VXResult BRUndoCmdDeleteAlbum::restore() {
    if (mRecords.isEmpty()) return FAIL(BRAlbumCmd::kErrNothingToUndo);
    // Parents first (breadth-first order): each album comes back whole,
    // under its own GUID, with its members and the album it sits in.
    for (UndoRecord* record : mRecords) {
        VXExploreBaseItem* item = record->item();
        if (VXResult err = mService->restoreItem(item, QString())) return FAIL(err);
        const bool published = item->getNimbrel() == kVXExploreNimbrelPublished;
        QList<VXExploreKey> members;
        {
            VXExploreItemLocker lock(item);
            // The list is copied under the lock, so the album is not held locked while its photos
            // are read and written.
            members = BRAlbumCmd::isAlbum(item) ? static_cast<VXExploreAlbum*>(item)->items()
                                                : QList<VXExploreKey>();
        }
        for (const VXExploreKey& key : members) {
            VXExplorePhoto* photo = nullptr;
            if (VXResult err = mService->readPhotoCopy(key, &photo)) return FAIL(err);
            // A member for which no photo comes back is passed over and does not end the undo.
            if (!photo) continue;
            {
                VXExploreItemLocker lock(photo);
                photo->addAlbumMembership(item->key(), item->guid());
                // The count goes up together with the membership, as it does when addItems puts a
                // photo into a published album.
                if (published) photo->incrementNimbrelRefCount();
            }
            const VXResult err = BRAlbumCmd::writeItem(mService, photo, QString());
            photo->Release();
            if (err) return FAIL(err);
        }
    }
    // The parents are written last, once the album is back, so that their stored lists do not name
    // it while it is still missing.
    for (const VXExploreKey& parentKey : mParents) {
        VXExploreAlbum* parent = nullptr;
        if (VXResult err = mService->readAlbumCopy(parentKey, &parent)) return FAIL(err);
        if (!parent) continue;
        {
            VXExploreItemLocker lock(parent);
            parent->addItem(mAlbum->key());
        }
        const VXResult err = mService->update(parent, kVXExploreWriteAlbum, QString());
        parent->Release();
        if (err) return FAIL(err);
    }
    // The first record is the deleted album itself; its key is taken over so that a later
    // readAlbum looks for the restored one.
    mAlbumKey = mRecords.first()->item()->key();
    return kVXNoErr;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL
