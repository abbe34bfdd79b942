#pragma once
// One file operation of the browse side, run once: on a worker thread of its
// own while the GUI thread shows the shared modal progress, or in place on
// the calling thread. The GUI thread only waits while the worker runs, so the
// item groups are never touched by two threads at once and take no lock.
//
// Steps: prepare (name conflicts of copies and moves are settled here, with a
// question through the dialog seam), the delegates' fileOpWillRun, one
// performGroup per group, fileOpDidRun after a success and fileOpDidFinish in
// every case. The first failure stops the run and keeps what was done (the
// items marked done say what), so an undo command can reverse that much.
//
// Nothing here replaces a file: moves and renames answer 80 when something
// stands at the target, and Replace sets the old target aside first.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QThread>

#include <memory>

#include "sxfileopitems.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPathUtils.h"

class SXFileOp : public QThread {
    Q_OBJECT
public:
    SXFileOp(int32_t type, const SXFileOpItemGroups& groups);
    ~SXFileOp() override;

    int32_t type() const { return mType; }
    void setUndo(bool undo) { mIsUndo = undo; }
    bool isUndo() const { return mIsUndo; }
    void setRunInPlace(bool inPlace) { mRunInPlace = inPlace; }
    // The progress's title in the caller's words; empty: the operation's
    // own (titleForType).
    void setProgressTitle(const QString& title) { mProgressTitle = title; }
    void setOptions(int32_t options) { mOptions = options; }

    // Runs the operation once (GUI thread); returns its result. A Stop in
    // the conflict question runs nothing and returns 0.
    VXResult runWithProgress();
    VXResult result() const { return mResult; }
    // The groups as the run left them (paths, keys, done flags).
    const SXFileOpItemGroups& workGroups() const { return mWorkGroups; }
    int errorCount() const { return mErrorCount; }

    // The error box after a failed run (nothing for 0 and 1007).
    virtual void showErrors(VXResult code, const QString& detail);
    // The text showErrors shows for a code.
    virtual QString errorText(VXResult code) const;

    static QString titleForType(int32_t type);
    static bool isFileExistsError(VXResult code) { return code == kVXErrFileExists; }
    static bool isBusyError(VXResult code) {
        return code == kVXErrAccessDenied || code == kVXErrSharingViolation || code == kVXErrLockViolation;
    }
    static bool isFileNotFoundError(VXResult code) { return code == kVXErrFileNotFound; }

    // Where an item lands: its explicit destination, else the group's folder
    // plus the item's name.
    static VXQtPath targetFor(const SXFileOpItemGroup& group, const SXFileOpItem& item);

    // --- What a copy of a photo or folder carries in the catalog
    // Gives a copied settings archive new edit-stack identities, so that
    // the copy's stack shares no model or node identifier (nor what the
    // photo-settings cache keeps under them) with its source. An empty
    // archive stays empty; 1003 (not logged, the data unchanged) for data
    // that is no edit-stack archive.
    static VXResult makeSettingsUnique(QByteArray* archive);
    // A name not yet among `lowerNames` (lower-case): the name itself, else
    // "base copy.ext", "base copy1.ext", "base copy2.ext", ... (the
    // extension after the last "."; a name without one gets the suffix at
    // its end).
    static QString uniqueCopyName(const QString& name, const QStringList& lowerNames);
    // The lower-case names of the catalog entries in a folder (its photos,
    // videos, versions and folders); empty for a folder the catalog does not
    // know.
    static QStringList folderEntryNames(const VXExploreKey& folder);
    // The colour label of a catalogued item given to a folder's entry (an
    // empty label changes nothing). The catalog's codes.
    static VXResult copyDisplayColor(const VXExploreKey& item, const VXExploreKey& entry);

protected:
    void run() override;
    virtual bool prepare();
    virtual VXResult perform();
    virtual VXResult performGroup(SXFileOpItemGroup& group, int index) = 0;

    // Progress between items: 1007 once the user cancelled. The label
    // shows the first item of each group.
    VXResult step(int index, const QString& name);
    bool cancelRequested() const;

    // Moves a file or folder and lets the catalog follow (same key, new
    // path). A catalog failure moves the file back, so disk and catalog
    // never disagree.
    VXResult moveWithCatalog(SXFileOpItem& item, const VXQtPath& source, const VXQtPath& target);
    // Keeps in the item what the catalog knows of a path (and below it)
    // before it is forgotten, so a restore can write it back.
    static void rememberCatalogState(SXFileOpItem& item, const VXQtPath& path);
    // A hidden free name beside the path, for a target set aside.
    static VXQtPath asideNameFor(const VXQtPath& path);
    // Forgets the catalog entry of a path (nothing when it has none).
    VXResult removeFromCatalog(const VXQtPath& path);

    // The conflict question (GUI thread): false for Stop.
    bool askReplace(int conflicts, SXFileOpItemGroup& group, bool* applyToAll);
    bool resolveConflicts();

    int32_t mType;
    int32_t mOptions = 0;
    // "path: reason" of each source file a folder move across file systems
    // could not remove (moveWithCatalog adds them).
    QStringList mLeftBehind;
    bool mIsUndo = false;
    bool mRunInPlace = false;
    QString mProgressTitle;
    int mShownGroup = -1; // the group whose name the progress shows
    VXResult mResult = kVXNoErr;
    int mErrorCount = 0;
    SXFileOpItemGroups mSourceGroups;
    SXFileOpItemGroups mWorkGroups;
};

// Type 2: moves each group into its folder (or each item to its explicit
// destination). Keep Both takes a free name; Replace sets the old target
// aside (trash, else a hidden temporary name), puts it back when the move
// fails and removes the temporary only after success. A file never goes over
// a folder (1001). A kept sidecar (still used by another photo) is copied.
//
// A folder moved across file systems whose copy stands complete but whose
// source cannot be removed whole counts as moved (the catalog names the
// copy); the move goes on, and ends with 1086 and the source files that
// stayed, each with its reason. Its undo moves back only what moved: the
// copies of the files that stayed are removed, the rest goes back into the
// old folder.
class SXFileOpMove : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpMove(const SXFileOpItemGroups& groups) : SXFileOp(kSXFileOpMove, groups) {}
    QString errorText(VXResult code) const override;
    // "path: reason" of each source file a folder move left behind.
    const QStringList& leftBehind() const { return mLeftBehind; }

protected:
    VXResult perform() override;
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;

private:
    VXResult moveBackWhatMoved(SXFileOpItem& item, const VXQtPath& source, const VXQtPath& target);
};

// Type 3: moves photos, folders and their sidecars to the desktop trash and
// takes them out of the catalog; each item's destination becomes its place
// in the trash. An item whose volume has no trash fails the group with
// kVXErrCannotRecycle (the service asks for a permanent delete instead).
//
// The groups go in batches of about kBatchItems items: the trash's info
// files of a batch are made durable with one sync before its first item
// moves (VXQtPathUtils::RecycleBatch), rather than with one sync per file.
class SXFileOpRecycle : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpRecycle(const SXFileOpItemGroups& groups) : SXFileOp(kSXFileOpRecycle, groups) {}
    ~SXFileOpRecycle() override;

protected:
    VXResult perform() override;
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;

private:
    // Enough that the sync is a small part of a batch's time, few enough
    // that a kill leaves few unused info files behind.
    static constexpr int kBatchItems = 500;
    std::unique_ptr<VXQtPathUtils::RecycleBatch> mBatch;
};

// Type 4: brings recycled items back (destination: the place in the trash;
// sourcePath: where they return) without replacing anything there, and lets
// the catalog find them again.
class SXFileOpRestoreRecycle : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpRestoreRecycle(const SXFileOpItemGroups& groups) : SXFileOp(kSXFileOpRestore, groups) {}

protected:
    bool prepare() override;
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;
};

// Type 5: deletes items for good (links are removed, never followed) and
// forgets them in the catalog. Only "deleted" and "already gone" count as
// deleted.
class SXFileOpDelete : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpDelete(const SXFileOpItemGroups& groups) : SXFileOp(kSXFileOpDelete, groups) {}
    // For the undo of a folder creation: only an empty folder goes.
    void setOnlyEmptyFolders(bool only) { mOnlyEmpty = only; }

protected:
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;

private:
    bool mOnlyEmpty = false;
};

// Type 6: makes the folder of the group's first item (80 when something
// stands there) and its catalog entry.
class SXFileOpCreateFolder : public SXFileOp {
    Q_OBJECT
public:
    explicit SXFileOpCreateFolder(const SXFileOpItemGroups& groups)
        : SXFileOp(kSXFileOpCreateFolder, groups) {}

protected:
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;
};

// Type 7: gives each group the new path of its index; every file of a group
// takes the new base name and keeps its own extension, in its own folder.
// The primary file goes first: when it fails, its sidecars keep their names.
// A rename goes on after a failed group and counts failed items.
class SXFileOpRename : public SXFileOp {
    Q_OBJECT
public:
    SXFileOpRename(const SXFileOpItemGroups& groups, const QList<VXQtPath>& newPaths, bool undo);
    void showErrors(VXResult code, const QString& detail) override;
    QString errorText(VXResult code) const override;
    // The path an item of a group takes for the group's new path.
    static VXQtPath renameTarget(const SXFileOpItem& item, const VXQtPath& newPath);

protected:
    VXResult perform() override;
    VXResult performGroup(SXFileOpItemGroup& group, int index) override;

private:
    QList<VXQtPath> mNewPaths;
};
