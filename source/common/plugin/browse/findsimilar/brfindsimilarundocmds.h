#pragma once
// The commands that resolve find-similar groups, each one step on browse's
// undo stack: reject (the catalog's user flag 2, "Disliked"), delete (to the
// desktop trash through the undoable file operations, or for good on a
// volume without one), move into a sub-folder beside the photos, and skip
// a group. A redo hides what it resolved in the window's grid, an undo
// shows it again.
//
// The commands outlive the window: they keep the grid model through a
// guarded pointer, so an undo or redo after the window closed does only
// the catalog and file work, and its messages go to the main window.
//
// GUI thread. The catalog work of a reject runs on a worker thread under
// the shared modal progress; file work runs under the file operations' own
// progress.

#include <QHash>
#include <QList>
#include <QPointer>
#include <QString>
#include <QUndoCommand>

#include <cstdint>
#include <functional>
#include <memory>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class BRFindSimilarGridModel;
class QWidget;
class SXFileOpUndoCmd;

// Runs `work` on a worker thread while the shared modal progress titled
// `title` shows over `parent`; its code (1001 when it threw).
VXResult BRFindSimilarRunUnderProgress(QWidget* parent, const QString& title,
                                       const std::function<VXResult()>& work);

// The parent of a command's message box: the window while it exists, else
// the application's dialog parent (the main window).
QWidget* BRFindSimilarMessageParent(QWidget* window);

class BRFindSimilarUndoCmd : public QUndoCommand {
public:
    BRFindSimilarUndoCmd(BRFindSimilarGridModel* model, QWidget* window, const QList<VXExploreKey>& photos);

    const QList<VXExploreKey>& photos() const { return mPhotos; }
    VXResult result() const { return mResult; }

protected:
    QPointer<BRFindSimilarGridModel> mModel;
    QPointer<QWidget> mWindow;
    QList<VXExploreKey> mPhotos;
    VXResult mResult = kVXNoErr;
};

class BRFindSimilarRejectUndoCmd : public BRFindSimilarUndoCmd {
public:
    BRFindSimilarRejectUndoCmd(BRFindSimilarGridModel* model, QWidget* window,
                               const QList<VXExploreKey>& photos);
    // Always true (photos the catalog cannot read are left out, logged).
    bool prepare();
    void redo() override;
    void undo() override;

    // The photos the last redo flagged (those that kept their flag are not
    // hidden and not restored).
    const QList<VXExploreKey>& changed() const { return mChanged; }

private:
    VXResult work(bool reject);

    QHash<VXExploreKey, int32_t> mSavedFlags;
    QList<VXExploreKey> mChanged;
};

class BRFindSimilarRecycleUndoCmd : public BRFindSimilarUndoCmd {
public:
    BRFindSimilarRecycleUndoCmd(BRFindSimilarGridModel* model, QWidget* window,
                                const QList<VXExploreKey>& photos);
    ~BRFindSimilarRecycleUndoCmd() override;
    // Refuses (false) photos whose catalog items cannot be read or whose
    // folder cannot be written ("Folder is not writeable", every folder
    // checked), then asks "Delete Photos" (a delete for good says so and is
    // asked also when `ask` is false, as with Shift held). False when the
    // user cancels.
    bool prepare(bool ask = true);
    void redo() override;
    void undo() override;
    // No trash for these photos: deleted for good, undo does nothing.
    bool permanent() const { return mPermanent; }

private:
    SXFileOpItemGroups mGroups;
    std::unique_ptr<SXFileOpUndoCmd> mRecycle;
    bool mPermanent = false;
    bool mDone = false;
};

class BRFindSimilarMoveCmd : public BRFindSimilarUndoCmd {
public:
    BRFindSimilarMoveCmd(BRFindSimilarGridModel* model, QWidget* window, const QList<VXExploreKey>& photos,
                         const QString& subfolderName);
    ~BRFindSimilarMoveCmd() override;
    // The folder is `subfolderName` beside the photos; false for a name
    // that is not one safe component, photos the catalog cannot read, a
    // folder that cannot be written or photos of more than one folder.
    bool prepare();
    void redo() override;
    void undo() override;
    VXQtPath folder() const { return mFolder; }

    // One safe folder name: not empty, not "." or "..", no "/" or "\\", no
    // control characters, at most 255 bytes.
    static bool isSafeFolderName(const QString& name);

private:
    QString mName;
    VXQtPath mFolder;
    SXFileOpItemGroups mGroups;
    std::unique_ptr<SXFileOpUndoCmd> mMove;
    bool mMadeFolder = false;
};

class BRFindSimilarSkipGroupUndoCmd : public QUndoCommand {
public:
    BRFindSimilarSkipGroupUndoCmd(BRFindSimilarGridModel* model, int32_t group);
    void redo() override;
    void undo() override;

private:
    QPointer<BRFindSimilarGridModel> mModel;
    int32_t mGroup;
};

// The file operations' locations of catalog photos; false when any photo's
// catalog item cannot be read (logged).
bool BRFindSimilarLocations(const QList<VXExploreKey>& photos, QList<SXFileOpLocation>* locations);
