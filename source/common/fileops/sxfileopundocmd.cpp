/*
 * Runs file operations forward and backward as steps on a QUndoStack. Pushing a command makes the
 * stack call redo(), which asks the subclass for a fresh operation through createOperation(), runs
 * it and stores the groups it worked on in mUndoGroups. undo() calls the subclass's runUndo(),
 * which reads that record: move, create folder and rename turn it round with reversed(), while
 * copy and recycle use it directly. A later redo starts from mGroups again and overwrites the
 * record, so an undo always answers the latest forward run. Results stay in mResult for the
 * caller.
 */
#include "sxfileopundocmd.h"

#include "sxexploreitemanddescendants.h"

#include <QApplication>
#include <QCoreApplication>

#include <memory>

#include <QFileInfo>

#include "SXFileOpCopy.h"
#include "sxfileop.h"
#include "sxfileopservice.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXQtErrorText.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"

namespace {

// The step's name on an Edit menu ("Undo Move").
QString stepName(int32_t type) {
    // Types without a case keep this text. Recycle and delete share one name, so the menu reads
    // the same whichever of the two ran.
    const char* name = "File Operation";
    switch (type) {
    case kSXFileOpCopy:
        name = "Copy";
        break;
    case kSXFileOpMove:
        name = "Move";
        break;
    case kSXFileOpRecycle:
    case kSXFileOpDelete:
        name = "Delete";
        break;
    case kSXFileOpRestore:
        name = "Restore";
        break;
    case kSXFileOpCreateFolder:
        name = "New Folder";
        break;
    case kSXFileOpRename:
        name = "Rename";
        break;
    case kSXFileOpDuplicate:
        name = "Duplicate";
        break;
    default:
        break;
    }
    return QCoreApplication::translate("SXFileOpUndoCmd", name);
}

} // namespace

SXFileOpUndoCmd::SXFileOpUndoCmd(int32_t type, const SXFileOpItemGroups& groups)
    : mType(type), mGroups(groups) {
    setText(stepName(type));
}

namespace {

// Brings back what a Replace set aside in the trash, with its catalog
// records, settings, albums and covers.
VXResult restoreReplaced(const SXFileOpItem& item) {
    // The file has to be back at destinationPath before its catalog state is restored; on an error
    // the catalog state is left alone.
    if (const VXResult err = VXQtPathUtils::restoreRecycledItem(item.destinationPath, item.replacedPath))
        return err;
    if (item.catalogState) item.catalogState->restore(); // the file is back; failures are logged
    return kVXNoErr;
}

} // namespace

// Swaps the ends of each item: one moved from /a/x.jpg to /b/x.jpg comes out with location and
// source /b/x.jpg and destination /a/x.jpg. Flags that describe the forward run are reset, because
// the inverse operation has done nothing yet and has replaced nothing.
SXFileOpItemGroups SXFileOpUndoCmd::reversed(const SXFileOpItemGroups& done) {
    SXFileOpItemGroups out;
    for (const SXFileOpItemGroup& group : done.groups) {
        SXFileOpItemGroup back;
        back.mode = group.mode;
        back.conflict = false;
        for (const SXFileOpItem& item : group.items) {
            if (!item.done || item.destinationPath.isEmpty()) continue; // the run did not place it
            SXFileOpItem r = item;
            r.location.path = item.destinationPath;
            r.sourcePath = item.destinationPath;
            r.destinationPath = item.sourcePath;
            r.done = false;
            r.replacedPath = VXQtPath();
            back.items.append(r);
        }
        // Groups with no placed item are dropped, so a run that did nothing gives an empty result.
        if (!back.items.isEmpty()) out.groups.append(back);
    }
    return out;
}

QString SXFileOpUndoCmd::undoErrorText(VXResult code, const QString& title) {
    if (code == kVXErrFileExists)
        return QCoreApplication::translate(
                   "SXFileOpUndoCmd",
                   "Cannot undo %1\n\n There are files or folders blocking them from being "
                   "returned to their original locations.")
            .arg(title);
    if (code == kVXErrFileNotFound)
        return QCoreApplication::translate("SXFileOpUndoCmd",
                                           "Cannot undo %1\n\n The files or folders cannot be found, they "
                                           "may have been moved or deleted.")
            .arg(title);
    // The two-argument arg() fills both places in one pass, so a percent sign inside the title is
    // not taken for a placeholder of the error text.
    return QCoreApplication::translate(
               "SXFileOpUndoCmd",
               "Cannot undo %1\n\n The undo operation could not be performed because:\n\n%2")
        .arg(title, VXQtErrorText::getFileSystemErrorText(code));
}

void SXFileOpUndoCmd::redo() {
    // The operation lives for this one run. It is built from mGroups, the original request, and
    // not from what an earlier run left in mUndoGroups.
    std::unique_ptr<SXFileOp> op(createOperation());
    if (mType == kSXFileOpCreateFolder || mRunInPlace) op->setRunInPlace(true);
    // The options count for the first run only; a redo after an undo runs with the operation's
    // defaults.
    if (mRunCount == 0) op->setOptions(mOptions);
    if (!mProgressTitle.isEmpty()) op->setProgressTitle(mProgressTitle);
    mResult = op->runWithProgress();
    // What the run did, also when it stopped half way: undo reverses that.
    mUndoGroups = op->workGroups();
    if (mResult != kVXNoErr) {
        if (mShowsErrors) op->showErrors(mResult, SXFileOp::titleForType(mType));
        // mRunCount is still 0 during the first run, so a first failure leaves the stack to the
        // caller, who reads result(). The clearing is deferred because emptying the stack now
        // would destroy this command while its redo() is executing.
        if (mRunCount > 0) SXFileOpService::instance()->clearUndoStackLater();
    }
    ++mRunCount;
}

void SXFileOpUndoCmd::undo() {
    mResult = runUndo();
    if (mResult == kVXNoErr) return;
    TessolMessageBox::warning(TessolApplication::dialogParent(),
                              QCoreApplication::translate("SXFileOpUndoCmd", "Undo Error"),
                              undoErrorText(mResult, SXFileOp::titleForType(mType)), QMessageBox::Ok);
    // The warning above still uses mResult and mType, and this command must outlive its own
    // undo(), so here too the stack is cleared later.
    SXFileOpService::instance()->clearUndoStackLater();
}

// ---- Copy and duplicate ---------------------------------------------------------------------------

SXFileOp* SXFileOpUndoCmdCopy::createOperation() {
    // The conflict question is switched on for every run, so a redo asks again if names are taken
    // by then. The caller owns the returned operation.
    auto* copy = new SXFileOpCopy(mGroups);
    copy->setAskOnConflict(true);
    return copy;
}

SXFileOp* SXFileOpUndoCmdDuplicate::createOperation() {
    // Only the forward run differs from a plain copy; the undo is the inherited one.
    return new SXFileOpDuplicate(mGroups);
}

// Sorts the copies into unchanged ones, which are deleted, and changed ones, which are recycled,
// then puts replaced items back. One group can end up split over both lists. The first error skips
// all later stages.
VXResult SXFileOpUndoCmdCopy::runUndo() {
    SXFileOpItemGroups unchanged;
    SXFileOpItemGroups changed;
    for (const SXFileOpItemGroup& group : mUndoGroups.groups) {
        SXFileOpItemGroup keep, trash;
        for (const SXFileOpItem& item : group.items) {
            if (!item.done || item.destinationPath.isEmpty()) continue;
            SXFileOpItem copy = item;
            copy.location.path = item.destinationPath;
            copy.sourcePath = item.destinationPath;
            copy.done = false;
            // A folder counts as changed when anything below it changed:
            // what someone put into it must not go for good.
            qint64 size = 0, time = 0;
            // The stamp is compared with the one kept at copy time: a copy recorded with 5000
            // bytes that now has 5200 goes to the trash list, and so does one of equal size with
            // another time.
            SXFileOpCopy::contentStamp(item.destinationPath.toString(), &size, &time);
            const QFileInfo info(item.destinationPath.toString());
            // exists() follows links and is false for a link whose target is missing, so
            // isSymLink() is needed to tell such a link, which is still there, from a copy that
            // has gone.
            const bool gone = !info.exists() && !info.isSymLink(); // the delete finds it gone: fine
            const bool same = gone || (size == item.copiedSize && time == item.copiedTime);
            (same ? keep : trash).items.append(copy);
        }
        if (!keep.items.isEmpty()) unchanged.groups.append(keep);
        if (!trash.items.isEmpty()) changed.groups.append(trash);
    }
    VXResult err = kVXNoErr;
    if (!unchanged.groups.isEmpty()) {
        SXFileOpDelete remove(unchanged);
        remove.setUndo(true);
        err = remove.runWithProgress();
    }
    if (!err && !changed.groups.isEmpty()) {
        VXLogWithParams(kVXLogInfo, "SXFileOpUndoCmd", 0, "%d changed copies go to the trash, not away",
                        int(changed.groups.size()));
        SXFileOpRecycle recycle(changed);
        recycle.setUndo(true);
        err = recycle.runWithProgress();
    }
    // What Replace sent to the trash comes back to its place.
    for (const SXFileOpItemGroup& group : mUndoGroups.groups)
        for (const SXFileOpItem& item : group.items)
            if (!err && !item.replacedPath.isEmpty()) err = restoreReplaced(item);
    // The replaced items are restored last because the copies occupied their places. The loop
    // tests replacedPath and not done, so an item set aside for a copy that then failed comes back
    // too.
    return err;
}

// ---- Move ------------------------------------------------------------------------------------------

SXFileOp* SXFileOpUndoCmdMove::createOperation() {
    return new SXFileOpMove(mGroups);
}

VXResult SXFileOpUndoCmdMove::runUndo() {
    SXFileOpMove back(reversed(mUndoGroups));
    back.setUndo(true);
    // Items go back in one move built from the record, so those the forward run never placed are
    // not touched. If this move fails, nothing is fetched from the trash.
    VXResult err = back.runWithProgress();
    // Items Replace sent to the trash come back once their place is free.
    for (const SXFileOpItemGroup& group : mUndoGroups.groups)
        for (const SXFileOpItem& item : group.items)
            if (!err && !item.replacedPath.isEmpty()) err = restoreReplaced(item);
    return err;
}

// ---- Recycle ---------------------------------------------------------------------------------------

SXFileOp* SXFileOpUndoRecycle::createOperation() {
    return new SXFileOpRecycle(mGroups);
}

VXResult SXFileOpUndoRecycle::runUndo() {
    // The record is handed over as the recycle run left it, not reversed, since the restore works
    // from what that run noted.
    SXFileOpRestoreRecycle restore(mUndoGroups);
    restore.setUndo(true);
    return restore.runWithProgress();
}

// ---- Create folder ---------------------------------------------------------------------------------

namespace {

// Wraps one folder as a single group with a single item, the shape the operations take. The item
// starts without a destination path; the parent folder is the group's destination.
SXFileOpItemGroups folderGroups(const VXQtPath& folder) {
    SXFileOpItemGroups groups;
    SXFileOpItemGroup group;
    SXFileOpLocation location;
    location.path = VXQtPath(folder.toString(), true);
    location.isFile = false;
    group.addItem(location, VXQtPath(), false);
    group.destination = folder.pathOnly();
    groups.groups.append(group);
    return groups;
}

} // namespace

SXFileOpUndoCmdCreateFolder::SXFileOpUndoCmdCreateFolder(const VXQtPath& folder)
    : SXFileOpUndoCmd(kSXFileOpCreateFolder, folderGroups(folder)) {}

SXFileOp* SXFileOpUndoCmdCreateFolder::createOperation() {
    return new SXFileOpCreateFolder(mGroups);
}

VXResult SXFileOpUndoCmdCreateFolder::runUndo() {
    // reversed() keeps the folder only if the forward run marked it done and gave it a destination
    // path, so a folder that was not made is not removed here.
    SXFileOpDelete remove(reversed(mUndoGroups));
    remove.setUndo(true);
    remove.setRunInPlace(true);
    // Something put into the new folder meanwhile keeps it.
    remove.setOnlyEmptyFolders(true);
    return remove.runWithProgress();
}

// ---- Rename ----------------------------------------------------------------------------------------

SXFileOp* SXFileOpUndoCmdRename::createOperation() {
    return new SXFileOpRename(mGroups, mNewPaths, false);
}

VXResult SXFileOpUndoCmdRename::runUndo() {
    // The same list of new paths serves both directions; the last argument, false in
    // createOperation() and true here, tells the operation which way it runs.
    SXFileOpRename back(reversed(mUndoGroups), mNewPaths, true);
    return back.runWithProgress();
}
