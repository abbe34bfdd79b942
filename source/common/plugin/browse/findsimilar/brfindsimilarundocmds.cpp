/*
 * Carries out and takes back what the user does with similar photos: reject, delete, move to a
 * sub-folder, or skip a whole group. For the first three, prepare() comes first and a false result
 * means the command must not run; for delete and move it also builds the file groups that redo()
 * and undo() work on. After the work, the grid model hides or shows just the photos that really
 * changed, judged by the catalog's answer for reject and by the files on disk for delete and move.
 * A partial failure therefore leaves the grid in step with the photos.
 */
#include "brfindsimilarundocmds.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QSet>
#include <QThread>

#include <exception>

#include "brfindsimilargridmodel.h"
#include "sxfileop.h"
#include "sxfileopundocmd.h"
#include "sxfileutils.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

QString tr(const char* text) {
    return QCoreApplication::translate("BRFindSimilar", text);
}

// The photos whose original file is gone (the operation took them away),
// or, with `present`, those whose file is back.
QList<VXExploreKey> photosWhere(const QHash<VXExploreKey, QString>& paths, const QList<VXExploreKey>& photos,
                                bool present) {
    QList<VXExploreKey> out;
    for (const VXExploreKey& key : photos) {
        // The disk decides, not the operation's result: if a move takes two photos of three and
        // fails on the other, those two are returned as gone. A photo without a known path is left
        // out in both modes.
        const QString path = paths.value(key);
        if (!path.isEmpty() && QFileInfo::exists(path) == present) out.append(key);
    }
    return out;
}

// These are the paths from before the operation, as prepare() recorded them, so they serve undo()
// as well as redo(). Only the first primary item of a group gives an entry.
QHash<VXExploreKey, QString> pathsOf(const SXFileOpItemGroups& groups) {
    QHash<VXExploreKey, QString> paths;
    for (const SXFileOpItemGroup& group : groups.groups)
        if (const SXFileOpItem* item = group.firstPrimaryItem())
            paths.insert(item->location.key, item->location.path.toString());
    return paths;
}

// Every distinct folder of the photos that cannot be written, in order.
QStringList unwritableFolders(const QList<SXFileOpLocation>& locations) {
    QStringList seen, out;
    for (const SXFileOpLocation& location : locations) {
        const QString folder = QFileInfo(location.path.toString()).absolutePath();
        // Many photos usually share a folder, so each folder is tested on disk only once.
        if (seen.contains(folder)) continue;
        seen.append(folder);
        if (!QFileInfo(folder).isWritable()) out.append(folder);
    }
    return out;
}

bool refuseUnwritable(QWidget* window, const QList<SXFileOpLocation>& locations) {
    const QStringList folders = unwritableFolders(locations);
    // True means refused, with the user already told; the message names only the first folder of
    // the list.
    if (folders.isEmpty()) return false;
    VXLogWithParams(kVXLogError, "BRFindSimilar", kVXErrAccessDenied, "The folder %s is not writeable",
                    qPrintable(folders.first()));
    TessolMessageBox::warning(
        BRFindSimilarMessageParent(window), tr("Folder is not writeable"),
        tr("The folder %1 is not writeable.").arg(QDir::toNativeSeparators(folders.first())),
        QMessageBox::Ok);
    return true;
}

} // namespace

// Runs the work on a second thread while the calling thread shows the progress, and returns only
// when the work is done. Everything is captured by reference, so the locals must outlive the
// thread.
VXResult BRFindSimilarRunUnderProgress(QWidget* parent, const QString& title,
                                       const std::function<VXResult()>& work) {
    VXResult result = kVXNoErr;
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    auto body = [&] {
        // An exception that left the thread's function would end the program, so it becomes an
        // error code here.
        try {
            result = work();
        } catch (const std::exception&) {
            result = 1001;
        } catch (...) {
            result = 1001;
        }
    };
    // Without a progress manager the work runs directly on the calling thread.
    if (!progress) {
        body();
        return result;
    }
    // The progress begins before the thread starts; otherwise quick work could call endProgress()
    // before there was anything to end.
    progress->beginProgress(parent, 0);
    progress->setTitle(title);
    progress->setCancelButtonVisible(false);
    QThread* thread = QThread::create([&] {
        body();
        // body() lets no exception out, so this is reached however the work ends.
        progress->endProgress();
    });
    thread->start(QThread::InheritPriority);
    progress->runProgressIndeterminate(title);
    // The wait makes the result complete before it is read, and a QThread must not be deleted
    // while it runs.
    thread->wait();
    delete thread;
    return result;
}

QWidget* BRFindSimilarMessageParent(QWidget* window) {
    return window ? window : TessolApplication::dialogParent();
}

// All or nothing for the caller: the first photo that cannot be read ends the loop with false, and
// the list may then hold the photos before it, so it should not be used.
bool BRFindSimilarLocations(const QList<VXExploreKey>& photos, QList<SXFileOpLocation>* locations) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    for (const VXExploreKey& key : photos) {
        VXPhotoLocation* made = nullptr;
        VXResult err = VXPhotoLocationFactory::initialize(key, &made);
        int32_t type = 0;
        if (!err && catalog) err = catalog->typeFromKey(key, &type);
        if (!err && (!made || made->path().isEmpty())) err = kVXErrNotFound;
        if (err) {
            // The factory may have handed out an object even though a later check failed, so it is
            // released on this path too.
            if (made) made->Release();
            VXLogWithParams(kVXLogError, "BRFindSimilar", err, "A photo's catalog item cannot be read (%s)",
                            qPrintable(key.value()));
            return false;
        }
        SXFileOpLocation location = SXFileOpLocation::forPath(VXQtPath(made->path().toString(), false));
        location.key = key;
        location.isFile = true;
        location.isVersion = type == kVXExploreItemVersion;
        location.isVideo = type == kVXExploreItemVideo;
        made->Release();
        locations->append(location);
    }
    return true;
}

// ---- shared

BRFindSimilarUndoCmd::BRFindSimilarUndoCmd(BRFindSimilarGridModel* model, QWidget* window,
                                           const QList<VXExploreKey>& photos)
    : mModel(model), mWindow(window), mPhotos(photos) {}

// ---- reject

BRFindSimilarRejectUndoCmd::BRFindSimilarRejectUndoCmd(BRFindSimilarGridModel* model, QWidget* window,
                                                       const QList<VXExploreKey>& photos)
    : BRFindSimilarUndoCmd(model, window, photos) {}

bool BRFindSimilarRejectUndoCmd::prepare() {
    // Nothing has to be asked or built beforehand, since work() reads each photo from the catalog
    // when it runs.
    return true;
}

// Sets the flags when rejecting, or puts the saved ones back. It runs on the progress thread, so
// it leaves the grid model and the messages to redo() and undo().
VXResult BRFindSimilarRejectUndoCmd::work(bool reject) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    SXSettings* settings = SXSettings::sharedInstance();
    // Without settings the change goes to the sidecar.
    const uint32_t mask = !settings || settings->writeNonDestructiveSidecars() ? kVXExploreWriteSidecar
                                                                               : kVXExploreWriteProperties;
    VXResult first = kVXNoErr;
    // Rejecting goes through all the photos, restoring only through those whose flag was really
    // changed.
    const QList<VXExploreKey> photos = reject ? mPhotos : mChanged;
    QList<VXExploreKey> changed;
    for (const VXExploreKey& key : photos) {
        VXExploreBaseItem* item = nullptr;
        VXResult err = catalog->readCopy(key, 0, &item);
        if (!err && !item) err = kVXErrNotFound;
        if (!err) {
            int32_t before = 0;
            {
                VXExploreItemLocker lock(item);
                VXExploreMetadataProperties metadata = item->metadata();
                // The old flag is read under the same lock that sets the new one. A photo with
                // flag 1 is saved as 1 and set to 2; undo writes 1 again.
                before = metadata.userFlag;
                metadata.setUserFlag(reject ? 2 : mSavedFlags.value(key, 0));
                item->setMetadata(metadata);
            }
            bool written = false;
            err = catalog->update(item, mask, QStringLiteral("BRFindSimilarRejectUndoCmd"), &written);
            // A sidecar that could not be written leaves the catalog's flag
            // changed: the photo counts as changed, the failure is told.
            if (written) {
                changed.append(key);
                if (reject) mSavedFlags.insert(key, before);
            }
        }
        if (item) item->Release();
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        // One failing photo does not stop the others; the first error is the one returned.
        if (err && !first) first = err;
    }
    if (reject) {
        mChanged = changed;
    } else {
        // What could not be restored stays flagged (and hidden).
        QList<VXExploreKey> left;
        for (const VXExploreKey& key : mChanged)
            if (!changed.contains(key)) left.append(key);
        // If 4 of 5 photos were rejected and undo restores 3 of them, one key stays here, so
        // another undo would try only that one.
        mChanged = left;
    }
    return first;
}

void BRFindSimilarRejectUndoCmd::redo() {
    mResult = BRFindSimilarRunUnderProgress(mWindow, tr("Rejecting Photos"), [this] { return work(true); });
    // Only the photos that were changed are hidden; one that failed stays in view.
    if (mModel) mModel->setKeysHidden(mChanged, true);
    if (mResult)
        TessolMessageBox::warning(
            BRFindSimilarMessageParent(mWindow), tr("Cannot Mark Photos Rejected"),
            tr("Sorry, an error occured marking the photos rejected (%1).").arg(mResult), QMessageBox::Ok);
}

void BRFindSimilarRejectUndoCmd::undo() {
    // work(false) shrinks the list of changed photos, so the old list is kept to find by
    // comparison which ones were restored.
    const QList<VXExploreKey> before = mChanged;
    mResult = BRFindSimilarRunUnderProgress(mWindow, tr("Rejecting Photos"), [this] { return work(false); });
    QList<VXExploreKey> restored;
    for (const VXExploreKey& key : before)
        if (!mChanged.contains(key)) restored.append(key);
    if (mModel) mModel->setKeysHidden(restored, false);
    if (mResult)
        TessolMessageBox::warning(
            BRFindSimilarMessageParent(mWindow), tr("Cannot Mark Photos Rejected"),
            tr("Sorry, an error occured marking the photos rejected (%1).").arg(mResult), QMessageBox::Ok);
}

// ---- delete

BRFindSimilarRecycleUndoCmd::BRFindSimilarRecycleUndoCmd(BRFindSimilarGridModel* model, QWidget* window,
                                                         const QList<VXExploreKey>& photos)
    : BRFindSimilarUndoCmd(model, window, photos) {}

BRFindSimilarRecycleUndoCmd::~BRFindSimilarRecycleUndoCmd() = default;

// False means the delete must not run: there are no photos, one cannot be read, a folder cannot be
// written, or the user did not confirm.
bool BRFindSimilarRecycleUndoCmd::prepare(bool ask) {
    if (mPhotos.isEmpty()) return false;
    QList<SXFileOpLocation> locations;
    if (!BRFindSimilarLocations(mPhotos, &locations)) return false;
    if (refuseUnwritable(mWindow, locations)) return false;
    mGroups = SXFileUtils::createFileOpItemGroups(locations, VXQtPath(), nullptr);
    QList<VXQtPath> paths;
    for (const SXFileOpLocation& location : locations)
        paths.append(location.path);
    // One answer covers the whole set, so a single command never mixes recycling with deleting for
    // good.
    mPermanent = !VXQtPathUtils::canRecycleItems(paths);
    // A delete for good is always asked, Shift or not.
    if (!ask && !mPermanent) return true;
    TessolMessageBox box(BRFindSimilarMessageParent(mWindow));
    box.setWindowTitle(tr("Delete Photos"));
    box.setText(tr("Are you sure you want to delete these photos?") +
                (mPermanent ? tr(" This is not undoable.") : QString()));
    QPushButton* cancel = box.addButton(tr("Cancel"), QMessageBox::RejectRole);
    QPushButton* remove = box.addButton(tr("Delete"), QMessageBox::AcceptRole);
    box.setDefaultButton(remove);
    // Escape or closing the box counts as Cancel, and only the Delete button gives true.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

void BRFindSimilarRecycleUndoCmd::redo() {
    const QHash<VXExploreKey, QString> paths = pathsOf(mGroups);
    if (mPermanent) {
        // Deleted for good once; a redo from the stack does nothing more.
        if (mDone) return;
        // Set before the delete runs, so even a failed or cancelled one is not started again by a
        // later redo.
        mDone = true;
        SXFileOpDelete op(mGroups);
        op.setProgressTitle(tr("Delete"));
        mResult = op.runWithProgress();
        if (mResult && mResult != kVXErrCancelled)
            op.showErrors(mResult, SXFileOp::titleForType(kSXFileOpDelete));
    } else {
        // The recycle command is made on the first redo and then kept, because undo() has to work
        // on the same object that did the recycling.
        if (!mRecycle) {
            mRecycle = std::make_unique<SXFileOpUndoRecycle>(mGroups);
            mRecycle->setProgressTitle(tr("Delete"));
        }
        mRecycle->redo();
        mResult = mRecycle->result();
    }
    if (mModel) {
        const QList<VXExploreKey> gone = photosWhere(paths, mPhotos, false);
        mModel->setKeysHidden(gone, true);
    }
}

void BRFindSimilarRecycleUndoCmd::undo() {
    // There is nothing to bring back after a delete for good, or when redo() never ran.
    if (mPermanent || !mRecycle) return;
    mRecycle->undo();
    mResult = mRecycle->result();
    // Photos whose file did not come back stay hidden.
    if (mModel) mModel->setKeysHidden(photosWhere(pathsOf(mGroups), mPhotos, true), false);
}

// ---- move

BRFindSimilarMoveCmd::BRFindSimilarMoveCmd(BRFindSimilarGridModel* model, QWidget* window,
                                           const QList<VXExploreKey>& photos, const QString& subfolderName)
    : BRFindSimilarUndoCmd(model, window, photos), mName(subfolderName) {}

BRFindSimilarMoveCmd::~BRFindSimilarMoveCmd() = default;

bool BRFindSimilarMoveCmd::isSafeFolderName(const QString& name) {
    // Trimming serves only this test; a name with spaces around it is otherwise kept as it is.
    if (name.trimmed().isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) return false;
    // The limit counts UTF-8 bytes, not characters: 127 letters "é" take 254 bytes and pass, 128
    // take 256 and are refused.
    if (name.toUtf8().size() > 255) return false;
    // A separator would turn the name into a path, which could lead away from the photos' folder
    // when prepare() joins the two.
    for (const QChar c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    return true;
}

bool BRFindSimilarMoveCmd::prepare() {
    if (mPhotos.isEmpty()) return false;
    if (!isSafeFolderName(mName)) {
        VXLogWithParams(kVXLogError, "BRFindSimilar", kVXErrBadArgument, "Not a folder name: \"%s\"",
                        qPrintable(mName));
        TessolMessageBox::warning(BRFindSimilarMessageParent(mWindow), tr("Cannot Move Photos"),
                                  tr("\"%1\" cannot be the name of a folder.").arg(mName), QMessageBox::Ok);
        return false;
    }
    QList<SXFileOpLocation> locations;
    if (!BRFindSimilarLocations(mPhotos, &locations)) return false;
    if (refuseUnwritable(mWindow, locations)) return false;
    const QString parent = QFileInfo(locations.first().path.toString()).absolutePath();
    // The sub-folder lies beside the photos: photos of another folder would
    // be carried away from theirs.
    for (const SXFileOpLocation& location : locations) {
        if (QFileInfo(location.path.toString()).absolutePath() == parent) continue;
        VXLogWithParams(kVXLogError, "BRFindSimilar", kVXErrBadArgument,
                        "The photos to move are in more than one folder (%s, %s)", qPrintable(parent),
                        qPrintable(QFileInfo(location.path.toString()).absolutePath()));
        TessolMessageBox::warning(BRFindSimilarMessageParent(mWindow), tr("Cannot Move Photos"),
                                  tr("The marked photos are in more than one folder."), QMessageBox::Ok);
        return false;
    }
    // Only the path is settled here; the folder itself is made by redo(), so preparing leaves the
    // disk unchanged.
    mFolder = VXQtPath(QDir(parent).filePath(mName), true);
    mGroups = SXFileUtils::createFileOpItemGroups(locations, mFolder, nullptr);
    return true;
}

void BRFindSimilarMoveCmd::redo() {
    const QString folder = mFolder.toString();
    // A folder that already exists is used as it is and not noted as made here, so undo() will not
    // try to remove it.
    if (!QFileInfo(folder).isDir()) {
        if (!QDir().mkpath(folder)) {
            // A first redo that stops here has made no move command, so undo() then does nothing.
            mResult = kVXErrAccessDenied;
            TessolMessageBox::warning(BRFindSimilarMessageParent(mWindow), tr("Cannot Move Photos"),
                                      tr("Sorry, an error occured moving the photos (%1).").arg(mResult),
                                      QMessageBox::Ok);
            return;
        }
        mMadeFolder = true;
    }
    if (!mMove) {
        mMove = std::make_unique<SXFileOpUndoCmdMove>(mGroups);
        // One box for a failed move: "Cannot Move Photos" below.
        mMove->setShowsErrors(false);
        mMove->setProgressTitle(tr("Move to Sub-Folder"));
    }
    mMove->redo();
    mResult = mMove->result();
    // The grid is updated before any message, and also after a failure or a cancel, since some
    // photos may have moved by then.
    if (mModel) mModel->setKeysHidden(photosWhere(pathsOf(mGroups), mPhotos, false), true);
    if (mResult && mResult != kVXErrCancelled)
        TessolMessageBox::warning(BRFindSimilarMessageParent(mWindow), tr("Cannot Move Photos"),
                                  tr("Sorry, an error occured moving the photos (%1).").arg(mResult),
                                  QMessageBox::Ok);
}

void BRFindSimilarMoveCmd::undo() {
    if (!mMove) return;
    mMove->undo();
    mResult = mMove->result();
    if (mModel) mModel->setKeysHidden(photosWhere(pathsOf(mGroups), mPhotos, true), false);
    // Only a folder this command made goes, and only while it is empty; a
    // folder left behind is logged, not a failure.
    if (mMadeFolder) {
        const QString folder = mFolder.toString();
        // rmdir() removes only an empty folder. When it fails, the flag stays set and a later undo
        // tries again; when it succeeds, the next redo makes the folder anew.
        if (QDir().rmdir(folder))
            mMadeFolder = false;
        else
            VXLogWithParams(kVXLogInfo, "BRFindSimilar", 0, "The sub-folder %s was kept (not empty)",
                            qPrintable(folder));
    }
}

// ---- skip

BRFindSimilarSkipGroupUndoCmd::BRFindSimilarSkipGroupUndoCmd(BRFindSimilarGridModel* model, int32_t group)
    : mModel(model), mGroup(group) {}

// Skipping touches only the grid model; the photos and the catalog stay as they are, so there is
// no result to keep.
void BRFindSimilarSkipGroupUndoCmd::redo() {
    if (mModel) mModel->setGroupHidden(mGroup, true);
}

void BRFindSimilarSkipGroupUndoCmd::undo() {
    if (mModel) mModel->setGroupHidden(mGroup, false);
}
