#pragma once
// Puts photos into a static album, undoably: the catalog work runs on the
// command's own thread while the GUI thread shows the shared modal
// progress. Photos come as catalog keys, as file paths (files the catalog
// does not know are catalogued on the way, with their folders) or as photo
// locations. Undo takes out exactly the photos the last add put in.
//
// A failure inside the add leaves the album as it was: the photos handled
// before it lose their new membership again, then the code is answered.
// A redo or undo that fails clears the browse undo stack.
//
// Creators: construct, call prepare; on failure or ok false delete the
// command; else push it (the push runs redo) or runWithProgress and delete
// it later.

#include <QList>
#include <QThread>
#include <QUndoCommand>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRController;
class TessolProgressMgr;
class VXExploreServiceSession;
class VXPhotoLocation;

class BRUndoCmdAddToAlbum : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    // The catalog says for each location whether its key is known: known
    // keys are added as keys, the others by their file paths.
    BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey,
                        const QList<VXPhotoLocation*>& locations);
    BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey,
                        const QList<VXExploreKey>& keys);
    BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey, const QList<VXQtPath>& paths);
    ~BRUndoCmdAddToAlbum() override;

    // GUI thread, before running: resolves the paths, reads the album and
    // every photo. ok turns false for a photo gone meanwhile, or one of the
    // cloud-sync service unless the album is published (the user is told).
    VXResult prepare(bool& ok);
    VXResult runWithProgress();
    void redo() override;
    void undo() override;

    void setRefreshGrid(bool refresh) { mRefreshGrid = refresh; }
    VXResult result() const { return mResult; }
    int32_t addedCount() const { return mAddedCount; }
    // The photos the last add put into the album.
    QList<VXExploreKey> addedKeys() const { return mAdded; }
    QList<VXExploreKey> keys() const { return mKeys; }

    // Makes sure the folders above a file are catalogued, walking up until
    // a folder the catalog knows. 1005 for a folder, 1016 without a catalog.
    static VXResult ensureFolderCataloged(const VXQtPath& file);

protected:
    void run() override;

private:
    VXResult resolvePaths(const QList<VXQtPath>& paths, QList<VXExploreKey>* keys,
                          TessolProgressMgr* progress);
    VXResult addItems();
    VXResult removeItems();
    // Takes the album membership given by this run out of the photos again.
    void rollBack(const QList<VXExploreKey>& handled, bool published);

    BRController* mController = nullptr;
    VXExploreKey mAlbumKey;
    QList<VXQtPath> mPaths;
    QList<VXExploreKey> mKeys;
    bool mKeysFiltered = false;
    bool mAddMode = true;
    bool mRefreshGrid = true;
    VXResult mResult = kVXNoErr;
    int32_t mAddedCount = 0;
    QList<VXExploreKey> mAdded;
};
