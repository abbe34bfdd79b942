#pragma once
// Deletes a static album with every album and smart-album proxy nested in
// it, and brings them back on undo with every photo's membership. An album
// of the cloud-sync service, or one published to it, is unpublished and
// deleted at once after the user agrees, and cannot be undone; the albums
// nested in it stay, moved up to the album that held it. The work runs on
// the command's thread under an indeterminate modal progress.

#include <QList>
#include <QThread>
#include <QUndoCommand>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRController;
class BRPlugin;
class VXExploreAlbum;
class VXExploreBaseItem;
class VXExploreService;

class BRUndoCmdDeleteAlbum : public QUndoCommand, public QThread {
public:
    // Holds one deleted item (an album or smart-album proxy) for undo.
    class UndoRecord : public CBaseCore {
    public:
        explicit UndoRecord(VXExploreBaseItem* item); // adds a reference
        VXExploreBaseItem* item() const { return mItem; }

    protected:
        ~UndoRecord() override;

    private:
        VXExploreBaseItem* mItem = nullptr;
    };

    // Starts a deletion: pushes the command onto the plug-in's undo stack
    // (which runs redo), or, for a cloud-sync or published album, asks the
    // user and deletes it at once. 0 when there is no such album or the
    // user says no. Without a plug-in the command runs its redo directly
    // (not undoable).
    static VXResult deleteAlbum(BRPlugin* plugin, const VXExploreKey& albumKey);

    BRUndoCmdDeleteAlbum(BRController* controller, const VXExploreKey& albumKey);
    ~BRUndoCmdDeleteAlbum() override;

    // Reads the album into the command; 0 with no album read when there is
    // none.
    VXResult readAlbum();
    VXExploreAlbum* album() const { return mAlbum; }
    bool isNimbrelAlbum() const;

    void redo() override;
    void undo() override;
    VXResult runWithProgress();
    VXResult result() const { return mResult; }
    VXExploreKey albumKey() const { return mAlbumKey; }
    // The deleted items in breadth-first order and the albums that held the
    // album, as collected by the first redo.
    QList<VXExploreKey> recordKeys() const;
    QList<VXExploreKey> parents() const { return mParents; }

protected:
    void run() override;

private:
    // A cloud-sync or published album: unpublished, its nested albums moved
    // out, then removed (not undoable).
    VXResult removePublished();
    VXResult collect();
    VXResult remove();
    VXResult restore();

    [[maybe_unused]] BRController* mController = nullptr;
    VXExploreKey mAlbumKey;
    VXExploreAlbum* mAlbum = nullptr;
    VXResult mResult = kVXNoErr;
    VXExploreService* mService = nullptr;
    QList<UndoRecord*> mRecords;
    QList<VXExploreKey> mParents;
    bool mCollected = false;
    bool mUndoMode = false;
};
