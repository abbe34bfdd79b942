/*
 * Checks file operations on photos, sidecars and folders, asks the user where needed, and runs
 * them as commands on one shared undo stack. Callers come in with paths, catalog keys or ready
 * item groups; the first two are turned into groups, and then folder permissions, the extras
 * folders and mounted volumes are tested before a command is built. Pushing a command runs it at
 * once, so its result can be read straight after the push. Permanent deletes and batch renames run
 * outside the stack and cannot be undone. Apart from that, registered delegates are told of an
 * operation before it runs, after it ran and when it finished.
 */
#include "sxfileopservice.h"

#include <QApplication>
#include <QDir>
#include <QClipboard>
#include <QMimeData>
#include <QUrl>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QPushButton>
#include <QSet>
#include <QUndoStack>

#include <algorithm>
#include <memory>
#include <sys/stat.h>

#include "sxfileop.h"
#include "sxfileopundocmd.h"
#include "SXRenameDialog.h"
#include "sxassetmgr.h"
#include "sxfileutils.h"
#include "sxhostconfig.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXMenuText.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// Selects the delegate callback in notify(), which tests for the first two values and treats
// whatever is left as kDidFinish. A new value needs its own branch there.
enum Hook { kWillRun, kDidRun, kDidFinish };

} // namespace

SXFileOpService* SXFileOpService::instance() {
    // Lives until the process ends; made on first use on the GUI thread.
    static SXFileOpService* service = new SXFileOpService;
    return service;
}

// The stack is a child of the service, so QObject frees it together with its parent and the
// destructor has nothing to do.
SXFileOpService::SXFileOpService() : mUndoStack(new QUndoStack(this)) {
    // Qt accepts an undo limit only while the stack is empty, so it is set here, before a command
    // can be pushed.
    mUndoStack->setUndoLimit(kUndoSteps);
}

SXFileOpService::~SXFileOpService() = default;

// Null and already registered delegates are ignored, so adding one twice does not make it hear
// each event twice. The list holds plain pointers and does not own them: a delegate has to be
// removed before it is destroyed.
void SXFileOpService::addDelegate(SXFileOpServiceDelegate* delegate) {
    if (!delegate) return;
    QMutexLocker guard(&mLock);
    if (!mDelegates.contains(delegate)) mDelegates.append(delegate);
}

void SXFileOpService::removeDelegate(SXFileOpServiceDelegate* delegate) {
    QMutexLocker guard(&mLock);
    mDelegates.removeAll(delegate);
}

// Calls the delegates one after another on the calling thread, lowest order() first. A delegate
// that fails or cancels does not keep the later ones from being called. With no delegates the
// result is kVXNoErr.
VXResult SXFileOpService::notify(SXFileOpMsg& message, int hook) {
    QList<SXFileOpServiceDelegate*> delegates;
    {
        // The lock covers just the copying of the list. The callbacks run without it, so a
        // delegate may call addDelegate() or removeDelegate() from inside one; such a change takes
        // effect with the next notification.
        QMutexLocker guard(&mLock);
        delegates = mDelegates;
    }
    // The sort is stable, so delegates of equal order keep the order they were added in: orders 5,
    // 1, 5 run as the 1, then the first 5, then the second. Sorting the copy leaves mDelegates in
    // order of registration.
    std::stable_sort(
        delegates.begin(), delegates.end(),
        [](SXFileOpServiceDelegate* a, SXFileOpServiceDelegate* b) { return a->order() < b->order(); });
    VXResult last = kVXNoErr;
    for (SXFileOpServiceDelegate* d : delegates) {
        last = hook == kWillRun  ? d->fileOpWillRun(message)
               : hook == kDidRun ? d->fileOpDidRun(message)
                                 : d->fileOpDidFinish(message);
        // Cancelling is a normal answer of the user and is not logged as a failure.
        if (last != kVXNoErr && last != kVXErrCancelled)
            VXLogWithParams(kVXLogError, "sxfileopservice.qt", last,
                            "A file-operation delegate failed (hook %d)", hook);
    }
    return last;
}

VXResult SXFileOpService::notifyWillRun(SXFileOpMsg& message) {
    return notify(message, kWillRun);
}
VXResult SXFileOpService::notifyDidRun(SXFileOpMsg& message) {
    return notify(message, kDidRun);
}
VXResult SXFileOpService::notifyDidFinish(SXFileOpMsg& message) {
    return notify(message, kDidFinish);
}

bool SXFileOpService::canUndo() const {
    return mUndoStack->canUndo();
}
bool SXFileOpService::canRedo() const {
    return mUndoStack->canRedo();
}
// Does nothing on an empty stack. No result comes back, as QUndoStack::undo() returns none.
void SXFileOpService::undo() {
    mUndoStack->undo();
}
void SXFileOpService::redo() {
    mUndoStack->redo();
}
void SXFileOpService::clearUndoStack() {
    mUndoStack->clear();
}

// Queues the clearing on the service's event loop, so it happens once control has returned there.
// A command that fails in its own undo() or redo() should use this and not clearUndoStack().
void SXFileOpService::clearUndoStackLater() {
    // The stack is inside the failing command's undo() or redo(): clearing
    // it there would delete the command under its own feet.
    QMetaObject::invokeMethod(
        this, [this] { mUndoStack->clear(); }, Qt::QueuedConnection);
}

// Gives the command to the stack, which runs its redo() before push returns, and hands the outcome
// back twice, through *result and as the return value. The pointer must come from new, and result
// must not be null.
VXResult SXFileOpService::push(QUndoCommand* command, VXResult* result) {
    // The cast is unchecked: whatever is passed in must derive from SXFileOpUndoCmd, or the calls
    // to result() and undoGroups() below are undefined.
    auto* cmd = static_cast<SXFileOpUndoCmd*>(command);
    mUndoStack->push(cmd);
    // The stack owns the command now; push ran its forward step.
    *result = cmd->result();
    if (*result != kVXNoErr) {
        // A run that stopped half way stays undoable for what it did; one
        // that did nothing leaves nothing to undo or redo.
        bool didSomething = false;
        // Looks for one item marked done. If a copy of three files stops at the third, the first
        // two are done and the command stays on the stack, so that undo can take those two back.
        for (const SXFileOpItemGroup& group : cmd->undoGroups().groups)
            for (const SXFileOpItem& item : group.items)
                didSomething = didSomething || item.done;
        // This drops the whole history, with the earlier commands, and not just the one that
        // failed.
        if (!didSomething) mUndoStack->clear();
        if (*result != kVXErrCancelled) VX_LOG_EVENT(*result);
    }
    return *result;
}

// Tests the folders that hold the items, not the items themselves, and stops at the first one that
// is not writable. It shows no message, so a caller that wants the user to know has to call
// showPermissionDenied() itself.
bool SXFileOpService::sourcesWritable(const SXFileOpItemGroups& groups) const {
    // A photo and its sidecars share a folder: each folder is asked once.
    QSet<QString> writable;
    for (const SXFileOpItemGroup& group : groups.groups)
        for (const SXFileOpItem& item : group.items) {
            // Versions are skipped in this check and in the two other source checks; only items
            // that are not versions have their path tested.
            if (item.location.isVersion) continue;
            // Moving or removing an item changes its folder.
            const VXQtPath folder = item.location.path.pathOnly();
            if (writable.contains(folder.toString())) continue;
            if (!folder.isWriteable()) return false;
            writable.insert(folder.toString());
        }
    return true;
}

// Tells whether an item is the root of a mounted volume, which must not be moved, renamed or
// deleted like a plain folder. It shows the refusal itself before it returns true, so callers just
// return.
bool SXFileOpService::containsMountedVolume(const SXFileOpItemGroups& groups) {
    // An item is a mounted volume when its device is not its folder's; the
    // folder's device is read once per folder.
    QHash<QString, long long> folderDevices; // -1: the folder cannot be read
    for (const SXFileOpItemGroup& group : groups.groups)
        for (const SXFileOpItem& item : group.items) {
            if (item.location.isVersion) continue;
            // lstat() wants the name in the encoding of the file system, not as a QString.
            const QByteArray path = QFile::encodeName(item.location.path.toString());
            struct stat st {};
            // lstat() does not follow links, so a link to a folder on another disk is judged by
            // the link, which lies on the same device as its folder.
            if (::lstat(path.constData(), &st) != 0) continue; // nothing there: no volume
            const QString folder = item.location.path.pathOnly().toString();
            auto at = folderDevices.find(folder);
            if (at == folderDevices.end()) {
                struct stat parent {};
                const bool read = ::lstat(QFile::encodeName(folder).constData(), &parent) == 0;
                // A folder that cannot be read is stored as -1, which does not match an ordinary
                // device number, so its items are refused as if they were volumes. With item
                // device 7 and folder device 3 the item is a volume; with 3 and 3 it is not.
                at = folderDevices.insert(folder, read ? static_cast<long long>(parent.st_dev) : -1);
            }
            if (static_cast<long long>(st.st_dev) != at.value()) {
                showPermissionDenied(true);
                return true;
            }
        }
    return false;
}

// Counts the items that can be renamed and picks the menu text from the two counts. Returns true
// when there is at least one, which callers can use to enable the menu entry; text may be null if
// just that answer is wanted.
bool SXFileOpService::renameMenuText(const QList<SXFileOpLocation>& locations, QString* text) {
    int files = 0;
    int folders = 0;
    for (const SXFileOpLocation& location : locations) {
        // Two of a kind are enough to choose a plural text, so a large selection is not tested for
        // permissions to its end.
        if (files >= 2 || folders >= 2) break;
        // Renaming changes the folder the item is in.
        const VXQtPath parent = location.path.pathOnly();
        if (location.path.isEmpty() || !parent.isWriteable()) continue;
        ++(location.isFile ? files : folders);
    }
    // The general text stays when no item can be renamed. One file and no folder gives the file
    // text, two folders alone give the folders text, and one file with one folder gives the files
    // text.
    const char* which = VXMenuText::kEditMenuRename;
    if (files >= 2 || (files == 1 && folders >= 1))
        which = VXMenuText::kEditMenuRenameFiles;
    else if (files == 1)
        which = VXMenuText::kEditMenuRenameFile;
    else if (folders == 1)
        which = VXMenuText::kEditMenuRenameFolder;
    else if (folders >= 2)
        which = VXMenuText::kEditMenuRenameFolders;
    if (text) *text = VXMenuText::text(which);
    return files + folders > 0;
}

// Tells whether items may be put into or changed in this folder, and shows the reason itself when
// they may not. Callers should not add a second message.
bool SXFileOpService::checkFolderChangeable(const VXQtPath& path) {
    // The extras are tested first because they have a message of their own, which offers the
    // Extras Manager; the permission message would not help there.
    if (SXUtils::isInExtrasFolder(path.toString())) {
        showExtrasRefusal();
        return false;
    }
    // An empty path counts as not changeable and gets the permission message.
    if (!path.isEmpty() && path.isWriteable()) return true;
    showPermissionDenied(true);
    return false;
}

// Unlike sourcesWritable(), this shows its own message, once, for the first item found in the
// extras, and then stops.
bool SXFileOpService::sourcesOutsideExtras(const SXFileOpItemGroups& groups) {
    for (const SXFileOpItemGroup& group : groups.groups)
        for (const SXFileOpItem& item : group.items) {
            if (item.location.isVersion) continue;
            // The item itself counts: an extras folder is refused as a whole.
            if (SXUtils::isInExtrasFolder(item.location.path.toString())) {
                VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "%s lies in the extras",
                                item.location.path.toString().toUtf8().constData());
                showExtrasRefusal();
                return false;
            }
        }
    return true;
}

void SXFileOpService::showExtrasRefusal() {
    const SXHostConfig* config = SXHostConfig::sharedInstance();
    // Without a host configuration the name is empty and the messages are shown without it.
    const QString product = config ? config->displayName() : QString();
    TessolMessageBox box(TessolApplication::dialogParent());
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("The folder cannot be changed, it is used by %1").arg(product));
    box.setText(tr("The folder contains extras (presets, borders, textures, etc.) that %1 uses.\n\nTo modify "
                   "them use the Extras Manager.")
                    .arg(product));
    QPushButton* manage = box.addButton(tr(" Manage Extras... "), QMessageBox::AcceptRole);
    QPushButton* ok = box.addButton(tr("Ok"), QMessageBox::RejectRole);
    // Return opens the Extras Manager, while Escape counts as Ok and leaves everything as it is.
    box.setDefaultButton(manage);
    box.setEscapeButton(ok);
    box.exec();
    if (box.clickedButton() == manage)
        SXAssetMgr::instance()->showExtrasManager(TessolApplication::dialogParent());
}

void SXFileOpService::showPermissionDenied(bool folder) {
    const QString what = folder ? tr("folder") : tr("file");
    TessolMessageBox::warning(
        TessolApplication::dialogParent(), tr("Permission Denied"),
        tr("This %1 can't be modified because it is read-only or you do not have permission.").arg(what),
        QMessageBox::Ok);
}

// Checks the destination of each group before the command is built, so one bad folder among
// several stops the copy before the first file is written.
VXResult SXFileOpService::copyGroups(const SXFileOpItemGroups& groups) {
    for (const SXFileOpItemGroup& group : groups.groups)
        // A read-only folder, or the extras, are refused before anything is
        // written.
        if (group.destination.isEmpty() || !checkFolderChangeable(group.destination)) {
            VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "Cannot write to %s",
                            group.destination.toString().toUtf8().constData());
            return -1;
        }
    VXResult result = kVXNoErr;
    return push(new SXFileOpUndoCmdCopy(groups), &result);
}

namespace {

const char kCannotCopyVersionsTitle[] = "Cannot Copy Versions";
const char kCannotCopyVersionsText[] = "Sorry, only original files can be copied to another folder. When you "
                                       "move an original, the versions go with it.";

} // namespace

// Pastes what the clipboard holds into the folder, as one undoable copy. A clipboard with nothing
// to copy is reported to the user here and returns kVXNoErr, so callers do not report it again.
VXResult SXFileOpService::pasteToFolder(const VXQtPath& folder) {
    QList<SXFileOpLocation> locations;
    // Files first; catalog keys (items without a file here) only when the
    // clipboard names no file.
    for (const VXQtPath& path : SXUtils::clipboardFilePaths())
        locations.append(SXFileOpLocation::forPath(path));
    if (locations.isEmpty()) {
        SXUtils::getPhotoLocationsFromClipboard(&locations);
        if (locations.isEmpty()) {
            TessolMessageBox::warning(TessolApplication::dialogParent(), tr("No items to copy"),
                                      tr("The copy can not be completed because none of the items to be "
                                         "copied exist in their original locations."),
                                      QMessageBox::Ok);
            return kVXNoErr;
        }
        // Versions travel with their photo; they are not copied alone.
        locations.erase(std::remove_if(locations.begin(), locations.end(),
                                       [](const SXFileOpLocation& l) { return l.isVersion; }),
                        locations.end());
        if (locations.isEmpty()) {
            TessolMessageBox::warning(TessolApplication::dialogParent(), tr(kCannotCopyVersionsTitle),
                                      tr(kCannotCopyVersionsText), QMessageBox::Ok);
            return kVXNoErr;
        }
    }
    // The second argument of VXQtPath marks the path as a folder, as in locationsOf(), where
    // isDir() is passed for it.
    return copyGroups(
        SXFileUtils::createFileOpItemGroups(locations, VXQtPath(folder.toString(), true), nullptr));
}

// Asks for the name of a new folder and what to do with the given items, then lets
// createFolderWith() do the work. An empty answer from the dialog means the user cancelled;
// *created is then left untouched.
VXResult SXFileOpService::copyOrMoveToFolder(const VXQtPath& parent, const QList<VXExploreKey>& keys,
                                             const QString& proposedName, VXQtPath* created) {
    // parent may also name a file, for instance the selected photo; the new folder then goes next
    // to it.
    const VXQtPath base =
        QFileInfo(parent.toString()).isDir() ? VXQtPath(parent.toString(), true) : parent.pathOnly();
    // Tested before the dialog opens, so the user does not type a name for a folder that cannot be
    // made.
    if (!checkFolderChangeable(base)) return 1055;
    SXRenameDialog dialog(TessolApplication::dialogParent(), !keys.isEmpty());
    if (keys.isEmpty()) dialog.setWindowTitle(tr("Add Folder"));
    const VXQtPath chosen =
        dialog.getNewPath(base, proposedName.isEmpty() ? QStringLiteral("untitled") : proposedName);
    if (chosen.isEmpty()) return kVXErrCancelled;
    const VXQtPath folder(chosen.toString(), true);
    // Set before the folder exists, so callers must look at the returned result before they use
    // this path.
    if (created) *created = folder;
    const int32_t choice =
        dialog.copySelected() ? kNewFolderCopy : (dialog.moveSelected() ? kNewFolderMove : kNewFolderOnly);
    return createFolderWith(folder, keys, choice);
}

// Creates the folder and, if asked to, copies or moves the items behind the keys into it. The keys
// are resolved to paths first, and one that fails ends the call before anything is created.
VXResult SXFileOpService::createFolderWith(const VXQtPath& folder, const QList<VXExploreKey>& keys,
                                           int32_t choice) {
    const VXQtPath target(folder.toString(), true);
    QList<SXFileOpLocation> locations;
    int versions = 0;
    if (VXExploreService* catalog = VXExploreService::sharedInstance())
        for (const VXExploreKey& key : keys) {
            int32_t type = 0;
            VXResult err = catalog->typeFromKey(key, &type);
            VXQtPath path;
            if (!err && type != kVXExploreItemVersion) err = catalog->pathForKey(key, &path);
            if (err) {
                if (err != kVXErrCancelled) VX_LOG_EVENT(err);
                return err;
            }
            if (type == kVXExploreItemVersion) {
                // Versions are only counted: they have no file of their own to carry over. A mix
                // of photos and versions goes on with the photos.
                ++versions;
                continue;
            }
            SXFileOpLocation location = SXFileOpLocation::forPath(path);
            location.key = key;
            locations.append(location);
        }
    // Without items to carry, the simple path does its own checks and pushes a single command, so
    // no macro is needed.
    if (choice == kNewFolderOnly || keys.isEmpty()) return createFolder(target);
    // When the keys named nothing but versions, the user is told why and the folder is not created
    // either.
    if (locations.isEmpty() && versions > 0) {
        TessolMessageBox::warning(TessolApplication::dialogParent(), tr(kCannotCopyVersionsTitle),
                                  tr(kCannotCopyVersionsText), QMessageBox::Ok);
        clearUndoStack();
        return kVXNoErr;
    }
    // A bad name must be caught before the macro begins. createFolder() runs the same test again
    // and shows the message for it, so here it is called for its refusal.
    if (const VXResult err = VXQtPathUtils::checkNewName(target.filename())) return createFolder(target);
    const SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locations, target, nullptr);
    // One undo step for both parts; a failure of either rolls both back.
    mUndoStack->beginMacro(QStringLiteral("Create Folder and ") +
                           QLatin1String(choice == kNewFolderCopy ? "Copy" : "Move"));
    auto* make = new SXFileOpUndoCmdCreateFolder(target);
    mUndoStack->push(make);
    VXResult err = make->result();
    // The items are carried only if the folder was made, since it is their destination. Each push
    // runs its command at once, so both results are known before the macro is closed.
    if (!err) {
        SXFileOpUndoCmd* carry = choice == kNewFolderCopy
                                     ? static_cast<SXFileOpUndoCmd*>(new SXFileOpUndoCmdCopy(groups))
                                     : new SXFileOpUndoCmdMove(groups);
        mUndoStack->push(carry);
        err = carry->result();
    }
    // Must come before the rollback: Qt reports canUndo() as false and refuses to undo while a
    // macro is still open.
    mUndoStack->endMacro();
    if (err) {
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        if (mUndoStack->canUndo()) mUndoStack->undo();
        // After the undo the macro would still be there to redo, so the stack is emptied. Errors
        // other than a cancel are logged above with their own code and returned as 1.
        mUndoStack->clear();
        return err == kVXErrCancelled ? kVXErrCancelled : 1;
    }
    return kVXNoErr;
}

namespace {

// Makes relative paths absolute against the current directory, so the later tests on the parent
// folder have a full path to work with. A path that does not exist is taken as a file, since
// isDir() is false for it.
QList<SXFileOpLocation> locationsOf(const QStringList& paths) {
    QList<SXFileOpLocation> locations;
    for (const QString& p : paths) {
        const QFileInfo info(p);
        locations.append(SXFileOpLocation::forPath(VXQtPath(info.absoluteFilePath(), info.isDir())));
    }
    return locations;
}

} // namespace

int SXFileOpService::copyPaths(const QStringList& paths, const QString& folder) {
    return copyGroups(
        SXFileUtils::createFileOpItemGroups(locationsOf(paths), VXQtPath(folder, true), nullptr));
}

int SXFileOpService::movePaths(const QStringList& paths, const QString& folder) {
    return moveGroups(
        SXFileUtils::createFileOpItemGroups(locationsOf(paths), VXQtPath(folder, true), nullptr));
}

// Moves the paths to the trash without asking, as an undoable step; deleteGroups() is the way that
// asks first. An empty destination is passed because nothing is copied to a folder of the caller's
// choice.
int SXFileOpService::trashPaths(const QStringList& paths) {
    const SXFileOpItemGroups groups =
        SXFileUtils::createFileOpItemGroups(locationsOf(paths), VXQtPath(), nullptr);
    if (!sourcesOutsideExtras(groups) || !sourcesWritable(groups)) return -1;
    VXResult result = kVXNoErr;
    return push(new SXFileOpUndoRecycle(groups), &result);
}

// Renames one file or folder within its folder. newName is the full name with its extension:
// "b.jpg" for /p/a.jpg gives /p/b.jpg. A path that does not exist or an empty name gives
// kVXErrBadArgument.
int SXFileOpService::renamePath(const QString& path, const QString& newName) {
    const QFileInfo info(path);
    if (!info.exists() || newName.isEmpty()) return kVXErrBadArgument;
    const SXFileOpItemGroups groups =
        SXFileUtils::createFileOpItemGroups(locationsOf({path}), VXQtPath(), nullptr);
    const QString target = info.absoluteDir().filePath(newName);
    return renameGroups(groups, {VXQtPath(target, info.isDir())});
}

// Here the new name comes without an extension, and each item keeps its own: "b" for /p/a.nef and
// /p/a.jpg gives /p/b.nef and /p/b.jpg. If one path does not exist, nothing is renamed.
int SXFileOpService::renamePaths(const QStringList& paths, const QString& newBaseName) {
    if (paths.isEmpty() || newBaseName.isEmpty()) return kVXErrBadArgument;
    SXFileOpItemGroups groups = SXFileUtils::createFileOpItemGroups(locationsOf(paths), VXQtPath(), nullptr);
    QList<VXQtPath> newPaths;
    for (const SXFileOpItemGroup& group : groups.groups) {
        const SXFileOpItem* first = group.firstPrimaryItem();
        if (!first || !QFileInfo::exists(first->location.path.toString())) return kVXErrBadArgument;
        const VXQtPath& path = first->location.path;
        const QString ext = path.extension();
        // The dot is added only when there is an extension, so a name without one does not end in
        // a dot.
        newPaths.append(path.pathOnly().append(ext.isEmpty() ? newBaseName : newBaseName + '.' + ext,
                                               !first->location.isFile));
    }
    // A raw and its JPEG of one stem in one folder: the pair the grid groups.
    if (groups.count() == 2) {
        // Neither pointer can be null here: the loop above has returned already if a group had no
        // primary item.
        const SXFileOpItem* a = groups.groups[0].firstPrimaryItem();
        const SXFileOpItem* b = groups.groups[1].firstPrimaryItem();
        const bool sameStem = a->location.path.pathOnly() == b->location.path.pathOnly() &&
                              a->location.path.baseName() == b->location.path.baseName();
        if (sameStem && a->location.isRaw != b->location.isRaw) {
            // Each group gets the key of the other before renameGroups() asks whether the two are
            // a pair, which decides if the rename can be undone. Two raws, or two files that are
            // not raw, are not linked.
            groups.groups[0].pairedKey = b->location.key;
            groups.groups[1].pairedKey = a->location.key;
        }
    }
    return renameGroups(groups, newPaths);
}

// True means that there was a step to undo and that it was run, not that each file in it could be
// restored.
bool SXFileOpService::undoLast() {
    if (!canUndo()) return false;
    undo();
    return true;
}

// A duplicate lands beside its original, so the folder to test is that of the item itself and not
// a destination.
VXResult SXFileOpService::duplicateGroups(const SXFileOpItemGroups& groups) {
    for (const SXFileOpItemGroup& group : groups.groups)
        if (const SXFileOpItem* first = group.firstPrimaryItem())
            if (!checkFolderChangeable(first->location.path.pathOnly())) {
                VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "Cannot write to %s",
                                first->location.path.pathOnly().toString().toUtf8().constData());
                return -1;
            }
    VXResult result = kVXNoErr;
    return push(new SXFileOpUndoCmdDuplicate(groups), &result);
}

// Leaves out the groups that are already in place and moves the rest as one undo step. If none is
// left, it returns kVXNoErr and the undo stack stays as it was.
VXResult SXFileOpService::moveGroups(const SXFileOpItemGroups& groups) {
    SXFileOpItemGroups moving;
    for (const SXFileOpItemGroup& group : groups.groups) {
        const SXFileOpItem* first = group.firstPrimaryItem();
        if (first && SXFileOp::targetFor(group, *first) == first->location.path) continue; // already there
        if (!group.destination.isEmpty() && !checkFolderChangeable(group.destination)) {
            VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "Cannot write to %s",
                            group.destination.toString().toUtf8().constData());
            return -1;
        }
        moving.groups.append(group);
    }
    if (moving.groups.isEmpty()) return kVXNoErr;
    // From here on only the groups that will move are tested, so a photo that is already in place
    // in a read-only folder does not block the others.
    if (!sourcesOutsideExtras(moving)) return -1;
    if (!sourcesWritable(moving)) {
        VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "The items to move cannot be changed");
        showPermissionDenied(true);
        return -1;
    }
    if (containsMountedVolume(moving)) return -1;
    VXResult result = kVXNoErr;
    return push(new SXFileOpUndoCmdMove(moving), &result);
}

// Checks the items, asks the user, and then either recycles them as an undoable step or deletes
// them for good. The caller may add a button of its own through extra; pressing it runs its
// callback, deletes nothing and returns kVXNoErr.
VXResult SXFileOpService::deleteGroups(const SXFileOpItemGroups& groups, const SXFileOpExtraAction* extra) {
    int primaries = 0;
    int versions = 0;
    QList<VXQtPath> paths;
    for (const SXFileOpItemGroup& group : groups.groups)
        for (const SXFileOpItem& item : group.items) {
            const QString ext = item.location.path.extension().toLower();
            // Sidecars are not counted, so the question gives the number the user expects: a.nef
            // with a.xmp counts as one item.
            if (ext != QLatin1String("xmp") && ext != QLatin1String("varnel") &&
                ext != QLatin1String("varnelx"))
                ++primaries;
            if (item.location.isVersion)
                ++versions;
            else if (!paths.contains(item.location.path))
                paths.append(item.location.path);
        }
    if (!sourcesOutsideExtras(groups)) return -1;
    if (!sourcesWritable(groups)) {
        VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "The items to delete cannot be changed");
        showPermissionDenied(true);
        return -1;
    }
    if (containsMountedVolume(groups)) {
        VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "A mounted volume cannot be deleted");
        return -1;
    }
    const bool recyclable = VXQtPathUtils::canRecycleItems(paths);
    // Has to come before the comparison with versions below: with nothing but sidecars both counts
    // are 0, and the equality would pass them off as versions.
    if (primaries == 0) {
        VXLogWithParams(kVXLogError, "sxfileopservice.qt", -1, "Nothing to delete");
        return -1;
    }
    QString title = tr("Remove Files");
    QString text;
    bool toBin = recyclable;
    // The counts are equal when each counted item is a version, for instance 2 and 2. Versions
    // take the undoable way whatever the trash test said about the files.
    if (versions == primaries) {
        text = tr("Are you sure you want to delete these versions?");
        title = tr("Delete Versions");
        toBin = true;
    } else if (recyclable) {
        text =
            tr("Are you sure you want to move %n items to the Trash? Any associated versions will be moved "
               "as well.",
               nullptr, int(primaries));
    } else {
        text = tr("Are you sure you want to permanently delete %n items? You cannot undo this operation.",
                  nullptr, int(primaries));
    }
    TessolMessageBox box(TessolApplication::dialogParent());
    box.setWindowTitle(title);
    box.setText(text);
    QPushButton* extraButton = extra ? box.addButton(extra->text, QMessageBox::YesRole) : nullptr;
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::AcceptRole);
    // Return confirms the deletion and Escape cancels it.
    box.setDefaultButton(remove);
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() != remove) {
        // clickedButton() can be null, and so is extraButton when no extra was given. Testing the
        // pointer first keeps the two from matching and extra from being read when it is null.
        if (extraButton && box.clickedButton() == extraButton) {
            if (extra->callback) extra->callback();
            return kVXNoErr;
        }
        return kVXErrCancelled;
    }
    if (toBin) {
        VXResult result = kVXNoErr;
        return push(new SXFileOpUndoRecycle(groups), &result);
    }
    return deleteGroupsNow(groups);
}

// Deletes for good, without a question and without the checks made in deleteGroups(); a direct
// caller has to make them first. The operation runs outside the undo stack, so it leaves no step
// to undo.
VXResult SXFileOpService::deleteGroupsNow(const SXFileOpItemGroups& groups) {
    SXFileOpDelete op(groups);
    const VXResult result = op.runWithProgress();
    if (result != kVXNoErr) {
        op.showErrors(result, SXFileOp::titleForType(kSXFileOpDelete));
        if (result != kVXErrCancelled) VX_LOG_EVENT(result);
    }
    return result;
}

// Tests the name before the parent folder, and each refusal shows its own message. Callers get the
// error code and need not tell the user again.
VXResult SXFileOpService::createFolder(const VXQtPath& folder) {
    if (const VXResult err = VXQtPathUtils::checkNewName(folder.filename())) {
        // This operation is never run; it is made only to ask it for the text that belongs to the
        // error.
        SXFileOp* probe = new SXFileOpCreateFolder({});
        TessolMessageBox::warning(TessolApplication::dialogParent(),
                                  SXFileOp::titleForType(kSXFileOpCreateFolder), probe->errorText(err),
                                  QMessageBox::Ok);
        delete probe;
        return err;
    }
    // The folder itself does not exist yet, so the test is on its parent, where the new entry will
    // be written.
    if (!checkFolderChangeable(folder.pathOnly())) return kVXErrAccessDenied;
    VXResult result = kVXNoErr;
    return push(new SXFileOpUndoCmdCreateFolder(folder), &result);
}

namespace {

// A static inside a function is built on first use, so a renamer can be set from start-up code
// without depending on the order in which globals are built.
SXFileOpService::BatchRenamer& batchRenamer() {
    static SXFileOpService::BatchRenamer renamer;
    return renamer;
}

} // namespace

// Replaces the earlier renamer. While none is set, or after an empty one is passed, renaming
// several items at once ends in kVXErrNotSupported.
void SXFileOpService::setBatchRenamer(BatchRenamer renamer) {
    batchRenamer() = std::move(renamer);
}

// Asks for the new names and passes them to renameGroups(). One group or a raw and JPEG pair uses
// the rename dialog; a larger selection goes to the batch renamer. The source checks come first,
// so the user is not asked for names that could not be used.
VXResult SXFileOpService::renameGroupsAsking(const SXFileOpItemGroups& groups, int32_t options,
                                             IQueryToolsForRawPlusJpg* resolver) {
    if (groups.groups.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!sourcesOutsideExtras(groups)) return 1056;
    if (!sourcesWritable(groups)) {
        // Nothing is asked and nothing written in a folder that cannot be
        // changed.
        VXLogWithParams(kVXLogError, "sxfileopservice.qt", 1056, "The items to rename cannot be changed");
        showPermissionDenied(true);
        return 1056;
    }
    if (containsMountedVolume(groups)) return 1056;
    QList<VXQtPath> newPaths;
    const bool pair = SXFileUtils::isRawPlusJpgPair(&groups);
    if (groups.groups.size() == 1 || pair) {
        SXRenameDialog dialog(TessolApplication::dialogParent());
        if (pair) {
            QList<VXQtPath> paths;
            for (const SXFileOpItemGroup& g : groups.groups)
                if (const SXFileOpItem* first = g.firstPrimaryItem()) paths.append(first->location.path);
            newPaths = dialog.getNewPaths(paths);
        } else if (const SXFileOpItem* first = groups.groups.first().firstPrimaryItem()) {
            const VXQtPath chosen = dialog.getNewPathForPath(first->location.path);
            if (!chosen.isEmpty()) newPaths.append(chosen);
        }
        // Empty also when a single group has no primary item; both cases end as a cancel, with
        // nothing renamed.
        if (newPaths.isEmpty()) return kVXErrCancelled;
    } else {
        bool folders = false, files = false;
        QList<SXFileOpLocation> chosen;
        for (const SXFileOpItemGroup& g : groups.groups) {
            (g.allItemsAreFiles() ? files : folders) = true;
            // Only the first primary item of a group is offered for renaming; it stands for the
            // group when the answers are matched below.
            if (const SXFileOpItem* first = g.firstPrimaryItem()) chosen.append(first->location);
        }
        if (folders && files) {
            TessolMessageBox::warning(TessolApplication::dialogParent(), tr("Cannot rename"),
                                      tr("Folders and files cannot be renamed in the same action.\n\nPlease "
                                         "choose only folders or only files and try again."),
                                      QMessageBox::Ok);
            return -1;
        }
        if (!batchRenamer()) return VX_LOG_EVENT(kVXErrNotSupported);
        QList<QPair<VXQtPath, VXQtPath>> answers;
        if (!batchRenamer()(chosen, resolver, &answers)) return kVXErrCancelled;
        // Each group takes the new path given for its own file.
        for (const SXFileOpItemGroup& g : groups.groups) {
            const SXFileOpItem* first = g.firstPrimaryItem();
            VXQtPath found;
            // Answers are matched by path and not by position, so the renamer may return them in a
            // different order. newPaths is then filled in the order of the groups, which
            // renameGroups() relies on.
            for (const auto& [path, newPath] : answers)
                if (first && path == first->location.path) found = newPath;
            if (found.isEmpty()) return VX_LOG_EVENT(kVXErrInternal); // a file without an answer
            newPaths.append(found);
        }
    }
    return renameGroups(groups, newPaths, options);
}

// Renames group i to newPaths[i], so both lists must have the same length and order. An empty list
// of paths means there is nothing to do.
VXResult SXFileOpService::renameGroups(const SXFileOpItemGroups& groups, const QList<VXQtPath>& newPaths,
                                       int32_t options) {
    if (groups.groups.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    // Repeated here because renamePath() and renamePaths() come in directly, without the checks of
    // renameGroupsAsking().
    if (!sourcesOutsideExtras(groups) || !sourcesWritable(groups) || containsMountedVolume(groups))
        return 1056;
    if (newPaths.isEmpty()) return kVXNoErr;
    if (newPaths.size() != groups.groups.size()) return VX_LOG_EVENT(kVXErrInternal);
    auto* cmd = new SXFileOpUndoCmdRename(groups, newPaths);
    // The options must be set before the push, as the push already runs the rename.
    cmd->setOptions(options);
    VXResult result = kVXNoErr;
    // One photo, or a raw+JPEG pair renamed together, is undoable.
    if (groups.groups.size() == 1 || SXFileUtils::isRawPlusJpgPair(&groups)) return push(cmd, &result);
    // A batch rename runs once, outside the stack: it cannot be undone.
    std::unique_ptr<SXFileOpUndoCmdRename> batch(cmd);
    // The stack would call redo() on push; here it is called by hand. The command was not given to
    // the stack, so the unique_ptr deletes it on return.
    batch->redo();
    result = batch->result();
    if (result != kVXNoErr) {
        // A failed or cancelled batch empties the undo history, including the steps from before
        // the batch.
        mUndoStack->clear();
        if (result != kVXErrCancelled) VX_LOG_EVENT(result);
    }
    return result;
}

#include "moc_sxfileopservice.cpp"
