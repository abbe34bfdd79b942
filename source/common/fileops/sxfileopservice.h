#pragma once
// The one place through which the browse side copies, duplicates, moves,
// renames, recycles, restores and deletes photos and folders and creates
// folders. It keeps an undo stack of one command: a new command drops the
// older one. A command that fails before doing anything, or whose undo or
// later redo fails, clears the stack; one that stopped half way stays
// undoable for what it did.
//
// Delegates are told before, after a success, and at the end of every
// operation, in ascending order(); the list is guarded by a mutex and the
// hooks run on a copy, outside the lock. A delegate's failure is logged and
// the next one is still told.
//
// GUI thread, except addDelegate, removeDelegate and the notifications.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class IQueryToolsForRawPlusJpg;
class QUndoCommand;
class QUndoStack;

// An extra button of the delete confirmation: its text and what it does.
struct SXFileOpExtraAction {
    QString text;
    std::function<void()> callback;
};

class SXFileOpService : public QObject {
    Q_OBJECT
public:
    // How many file operations can be undone one after another. Browse
    // keeps as many steps on its own stack, where each file operation has
    // its place among the catalog changes, so the two go back in step.
    static constexpr int kUndoSteps = 50;

    static SXFileOpService* instance();

    void addDelegate(SXFileOpServiceDelegate* delegate);
    void removeDelegate(SXFileOpServiceDelegate* delegate);
    VXResult notifyWillRun(SXFileOpMsg& message);
    VXResult notifyDidRun(SXFileOpMsg& message);
    VXResult notifyDidFinish(SXFileOpMsg& message);

    bool canUndo() const;
    bool canRedo() const;
    void undo();
    void redo();
    void clearUndoStack();
    QUndoStack* undoStack() const { return mUndoStack; }

    // Undoable copy into each group's folder (the conflict question decides
    // what happens to names already there); -1 when a destination cannot be
    // written.
    VXResult copyGroups(const SXFileOpItemGroups& groups);
    // Undoable copy of each group beside its photo, under a free name.
    VXResult duplicateGroups(const SXFileOpItemGroups& groups);
    // Paste: copies the files and folders the clipboard names (file URLs
    // of things that exist) into a folder, through copyGroups. Nothing to
    // copy: the "No items to copy" warning and 0.
    VXResult pasteToFolder(const VXQtPath& folder);
    // A new folder under a parent, named through the rename dialog with its
    // copy and move choices (offered when items are given); 1055 for a
    // parent that cannot be changed, 1007 for Cancel. The new folder's path
    // goes to `created` (also when making it failed).
    VXResult copyOrMoveToFolder(const VXQtPath& parent, const QList<VXExploreKey>& keys,
                                const QString& proposedName, VXQtPath* created);
    // What copyOrMoveToFolder does once the name and choice are known: one
    // undo step "Create Folder and Copy" / "... and Move" that makes the
    // folder and copies or moves the items (versions stay: they travel with
    // their photo), or only makes the folder. A failure of either part
    // undoes both and answers 1. Only versions chosen: "Cannot Copy
    // Versions", nothing made, 0.
    enum NewFolderChoice : int32_t { kNewFolderOnly = 0, kNewFolderCopy = 1, kNewFolderMove = 2 };
    VXResult createFolderWith(const VXQtPath& folder, const QList<VXExploreKey>& keys, int32_t choice);

    // Undoable move of the groups that are not already in place; -1 when a
    // destination cannot be written. 0 when nothing needed moving.
    VXResult moveGroups(const SXFileOpItemGroups& groups);
    // Confirmed move to the trash (undoable) or, where a volume has no
    // trash, a confirmed permanent delete. 1007 for Cancel; an extra
    // button runs its callback and returns 0.
    VXResult deleteGroups(const SXFileOpItemGroups& groups, const SXFileOpExtraAction* extra = nullptr);
    // Permanent delete without question or undo.
    VXResult deleteGroupsNow(const SXFileOpItemGroups& groups);
    // Undoable creation of one folder; its name is checked first.
    VXResult createFolder(const VXQtPath& folder);
    // Renames each group to its new path (paired by index). One group, or
    // a raw+JPEG pair, is undoable; more run once outside the stack (a
    // batch rename cannot be undone). 1005 without groups, 1056 when a source cannot be written.
    VXResult renameGroups(const SXFileOpItemGroups& groups, const QList<VXQtPath>& newPaths,
                          int32_t options = 0);

    // ---- For functional-test scripts (the test route, behind its token) ----
    // Copies files and folders into a folder (their sidecars with them);
    // the result code.
    Q_INVOKABLE int copyPaths(const QStringList& paths, const QString& folder);
    // Moves files and folders (their sidecars with them) into a folder, as
    // a drop would (undoable); the result code.
    Q_INVOKABLE int movePaths(const QStringList& paths, const QString& folder);
    // Moves files and folders to the trash as a confirmed delete would
    // (undoable); the result code.
    Q_INVOKABLE int trashPaths(const QStringList& paths);
    // Renames one file or folder (its sidecars with it) to a new name in the
    // same folder, undoable as a rename from a command is; the result code.
    Q_INVOKABLE int renamePath(const QString& path, const QString& newName);
    // Renames photos together to one new base name, each keeping its own
    // extension in its own folder (their sidecars with them); a raw and its
    // JPEG of one stem are renamed as the browse rename of a grouped pair
    // is, as one undoable step. The result code.
    Q_INVOKABLE int renamePaths(const QStringList& paths, const QString& newBaseName);
    // Undoes the last command; false when there is none.
    Q_INVOKABLE bool undoLast();
    Q_INVOKABLE bool undoAvailable() const { return canUndo(); }

    // Asks for the new names, then renames (renameGroups): one group through
    // the rename dialog (its name offered), a raw+JPEG pair through it
    // once; more through the batch renamer, whose answers are paired with
    // the groups by file, not by order. Folders and files together are
    // refused ("Cannot rename", -1); 1007 when the user cancels; 1025
    // without a batch renamer.
    VXResult renameGroupsAsking(const SXFileOpItemGroups& groups, int32_t options,
                                IQueryToolsForRawPlusJpg* resolver = nullptr);
    // The batch rename dialog, installed by whoever links it: runs it for
    // the files and gives each file's new path (by its path); false when
    // cancelled.
    using BatchRenamer =
        std::function<bool(const QList<SXFileOpLocation>& files, IQueryToolsForRawPlusJpg* resolver,
                           QList<QPair<VXQtPath, VXQtPath>>* newPaths)>;
    static void setBatchRenamer(BatchRenamer renamer);

    // The rename command's text for a selection ("Rename File", "Rename
    // Folders", ...) and whether it is enabled: true when at least one
    // location may be changed (its folder writable). Counts stop at two
    // files and two folders; a version counts as a file.
    static bool renameMenuText(const QList<SXFileOpLocation>& locations, QString* text);

    // Whether files may be put into, renamed in or taken out of a folder;
    // a refusal is explained. The extras folders belong to the Extras
    // Manager: a box says so and offers to open it ("The folder cannot be
    // changed, it is used by ..."). Any other folder that cannot be written
    // gives "Permission Denied".
    bool checkFolderChangeable(const VXQtPath& path);
    // The "Permission Denied" warning.
    void showPermissionDenied(bool folder);
    // Deferred, so an undo command can ask from inside its own step.
    void clearUndoStackLater();

private:
    SXFileOpService();
    ~SXFileOpService() override;
    VXResult notify(SXFileOpMsg& message, int hook);
    VXResult push(QUndoCommand* command, VXResult* result);
    bool sourcesWritable(const SXFileOpItemGroups& groups) const;
    // False, after the extras box, when an item is an extras folder or lies
    // in one.
    bool sourcesOutsideExtras(const SXFileOpItemGroups& groups);
    void showExtrasRefusal();
    bool containsMountedVolume(const SXFileOpItemGroups& groups);

    QUndoStack* mUndoStack;
    QMutex mLock;
    QList<SXFileOpServiceDelegate*> mDelegates;
};

// The plain form of a delegate with its place among the others (order 1):
// told of every operation, it does nothing with it. Registered at start-up.
class SXFileOpServiceDelegateShared : public QObject, public SXFileOpServiceDelegate {
    Q_OBJECT
public:
    explicit SXFileOpServiceDelegateShared(QObject* parent = nullptr) : QObject(parent) {}
    int32_t order() const override { return 1; }
    VXResult fileOpWillRun(SXFileOpMsg&) override { return kVXNoErr; }
    VXResult fileOpDidRun(SXFileOpMsg&) override { return kVXNoErr; }
    VXResult fileOpDidFinish(SXFileOpMsg&) override { return kVXNoErr; }
};
