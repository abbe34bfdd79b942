#pragma once
// Takes photos out of the album shown and every album nested in it, and
// puts them back on undo. Outside an album (an empty album key) the photos
// leave every album they belong to, and that form is not undoable. The
// catalog work runs on the command's thread under the shared progress.
//
// A failed album write leaves the album and its photos agreeing: the photos
// of that album get their membership back before the code is answered.

#include <QList>
#include <QThread>
#include <QUndoCommand>

#include <map>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRController;
class VXExploreAlbum;

class BRUndoCmdDeleteFromAlbum : public QThread, public QUndoCommand {
    Q_OBJECT
public:
    BRUndoCmdDeleteFromAlbum(BRController* controller, const VXExploreKey& albumKey, bool includeSubfolders,
                             const QList<VXExploreKey>& keys);
    ~BRUndoCmdDeleteFromAlbum() override;

    VXResult runWithProgress();
    void redo() override;
    void undo() override;

    VXResult result() const { return mResult; }
    bool isUndoable() const { return mUndoable; }
    // Per album key, the photos the last redo took out of it.
    QMap<VXExploreKey, QList<VXExploreKey>> removed() const;

protected:
    void run() override;

private:
    VXResult removeFromAlbums();
    VXResult removeFromAllAlbums();
    VXResult restore();
    void releaseAlbums();

    BRController* mController = nullptr;
    VXExploreKey mAlbumKey;
    QList<VXExploreKey> mKeys;
    bool mRedoMode = true;
    VXResult mResult = kVXNoErr;
    bool mUndoable = true;
    std::vector<VXExploreAlbum*> mAlbums; // one reference each
    std::map<VXExploreAlbum*, std::vector<VXExploreKey>> mRemoved;
};
