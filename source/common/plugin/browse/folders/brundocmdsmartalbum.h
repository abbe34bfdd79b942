#pragma once
// The undoable smart-album commands of the browse undo stack: create (the
// "Smart Album" dialog, then the save), edit (the dialog over the album;
// undo brings back its name and search, redo applies the edit again without
// the dialog) and delete (undo saves it back as it was, published mark
// kept). The saves run on the command's own thread under the shared modal
// progress; the dialog, the progress and the grid run on the GUI thread.
//
// Failures are logged (never a cancel) and kept as the command's result;
// an album deleted meanwhile answers 1016 for an edit or its undo, and is
// never made again behind the user's back. A command without an album
// answers 1003.

#include <QString>

#include <functional>
#include <QThread>
#include <QUndoCommand>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class BRController;
class BRPlugin;
class QWidget;
class VXExploreSearchNode;
class VXExploreService;
class VXExploreSmartAlbum;

namespace BRSmartAlbumCmd {
// No album to work on.
inline constexpr VXResult kErrNoSmartAlbum = 1003;
// The names a new smart album may not take: a smart album's or an album's
// (exact comparison); an edited one only another smart album's.
bool isNameFreeForCreate(const QString& name);
bool isNameFreeForEdit(const QString& name);
// Runs the dialog over the album (null: a new one, handed back) with the
// name check; true when the user accepted. Tests install their own runner
// (an empty one restores the dialog).
using DialogRunner = std::function<bool(QWidget* parent, VXExploreSmartAlbum*& album,
                                        const std::function<bool(const QString&)>& isFree)>;
void setDialogRunner(DialogRunner runner);
bool runDialog(VXExploreSmartAlbum*& album, const std::function<bool(const QString&)>& isFree);
// The user's roads: the command pushed onto the plug-in's undo stack (run
// at once without one). Create answers 0 when the dialog was cancelled;
// edit 1007; delete 1016 when the key names no smart album.
VXResult createSmartAlbum(BRPlugin* plugin);
VXResult editSmartAlbum(BRPlugin* plugin, const VXExploreKey& key);
VXResult deleteSmartAlbum(BRPlugin* plugin, const VXExploreKey& key);
} // namespace BRSmartAlbumCmd

// What the three commands share: the album definition they work on and
// the save on their own thread under the shared progress.
class BRSmartAlbumCmdBase : public QUndoCommand, public QThread {
public:
    ~BRSmartAlbumCmdBase() override;
    VXResult result() const { return mResult; }
    // The definition worked on (no reference added), or null.
    VXExploreSmartAlbum* definition() const { return mAlbum; }
    VXExploreKey albumKey() const;
    // Where the first redo hands its result (then null); a first redo that
    // did nothing marks the command obsolete, so the stack drops it.
    void setResultOut(VXResult* out) { mResultOut = out; }

protected:
    BRSmartAlbumCmdBase();
    void setDefinition(VXExploreSmartAlbum* album); // adds a reference
    // Saves the definition on the command's thread while the progress runs.
    VXResult saveUnderProgress(const QString& title, const QString& stage);
    void run() override;
    VXResult logged(VXResult code, int line) const;
    void firstRedoDone(bool didSomething);

    VXExploreService* mService = nullptr;
    VXExploreSmartAlbum* mAlbum = nullptr;
    VXResult mResult = kVXNoErr;
    VXResult mWorkerResult = kVXNoErr;
    // A save that only replaces an album the catalog still has.
    bool mMustExist = false;
    VXResult* mResultOut = nullptr;
};

class BRUndoCmdCreateSmartAlbum : public BRSmartAlbumCmdBase {
public:
    // album: an accepted definition (tests; one reference added), or null
    // for the dialog at the first redo.
    explicit BRUndoCmdCreateSmartAlbum(VXExploreSmartAlbum* album = nullptr);
    void redo() override;
    void undo() override;
};

class BRUndoCmdEditSmartAlbum : public BRSmartAlbumCmdBase {
public:
    BRUndoCmdEditSmartAlbum(BRController* controller, VXExploreSmartAlbum* album);
    ~BRUndoCmdEditSmartAlbum() override;
    void redo() override;
    void undo() override;
    bool edited() const { return mEdited; }

private:
    VXResult apply(VXExploreSearchNode* node, const QString& name);

    BRController* mController = nullptr;
    VXExploreSearchNode* mBefore = nullptr;
    VXExploreSearchNode* mAfter = nullptr;
    QString mNameBefore, mNameAfter;
    bool mEdited = false;
};

class BRUndoCmdDeleteSmartAlbum : public BRSmartAlbumCmdBase {
public:
    // album: the smart album as it was read before the deletion (null:
    // every step answers 1003).
    explicit BRUndoCmdDeleteSmartAlbum(VXExploreSmartAlbum* album);
    void redo() override;
    void undo() override;
};
