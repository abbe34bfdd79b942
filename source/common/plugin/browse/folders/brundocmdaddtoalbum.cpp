/*
 * Adds photos to an album and takes them out again, keeping two records in step: the album's
 * member list and the membership stored in each photo. Input ends up in mKeys, either directly or
 * from mPaths through resolvePaths, which prepare calls on the GUI thread and addItems on the
 * command's own. redo and undo set mAddMode and go through runWithProgress; run then calls
 * addItems or removeItems and leaves the outcome in mResult. addItems notes what it put in as
 * mAdded, and removeItems works from that list, so an undo has work to do only after a successful
 * add.
 */
#include "brundocmdaddtoalbum.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>

#include "bralbumcmdsupport.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

constexpr const char* kAddToAlbumSource = "source/common/plugin/brundocmdaddtoalbum.qt";
const QString kAddToAlbumContext = QStringLiteral("BRUndoCmdAddToAlbum");

// Answers the code it is given, so it can wrap a returned error as well as a call that may
// succeed. It is a macro because __LINE__ has to be the line of the failing place, not that of a
// shared function.
#define FAIL(code) BRAlbumCmd::logFailure((code), kAddToAlbumSource, __LINE__)

} // namespace

// Only a key or a path is taken from a location, so the locations need not outlive this call. Any
// answer from exists other than kVXNoErr sends the location to its path; one with neither a known
// key nor a path is dropped. Without a service both lists stay empty.
BRUndoCmdAddToAlbum::BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey,
                                         const QList<VXPhotoLocation*>& locations)
    : mController(controller), mAlbumKey(albumKey) {
    setText(tr("Add to Album"));
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return;
    for (VXPhotoLocation* location : locations) {
        if (!location) continue;
        const VXExploreKey key = location->key();
        if (key.isValid() && service->exists(key) == kVXNoErr)
            mKeys.append(key);
        else if (!location->path().isEmpty())
            mPaths.append(location->path());
    }
}

// The keys are taken unchecked here; prepare compares them with the catalog and addItems drops
// those that are not media.
BRUndoCmdAddToAlbum::BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey,
                                         const QList<VXExploreKey>& keys)
    : mController(controller), mAlbumKey(albumKey), mKeys(keys) {
    setText(tr("Add to Album"));
}

BRUndoCmdAddToAlbum::BRUndoCmdAddToAlbum(BRController* controller, const VXExploreKey& albumKey,
                                         const QList<VXQtPath>& paths)
    : mController(controller), mAlbumKey(albumKey), mPaths(paths) {
    setText(tr("Add to Album"));
}

BRUndoCmdAddToAlbum::~BRUndoCmdAddToAlbum() {
    // The wait has to stand in this destructor, while the members used by run still exist, and
    // because Qt does not allow a running QThread to be destroyed. It returns at once when the
    // thread was never started.
    wait();
}

VXResult BRUndoCmdAddToAlbum::ensureFolderCataloged(const VXQtPath& file) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrNotFound);
    if (QFileInfo(file.toString()).isDir()) return FAIL(kVXErrBadArgument);
    // Up from the file's folder to the first folder the catalog knows;
    // discovering a folder makes its parents known too.
    for (VXQtPath folder = file.pathOnly(); !folder.isEmpty(); folder = folder.pathOnly()) {
        VXExploreKey key;
        // For /a/b/c.jpg the walk tries /a/b and then /a. kVXErrNotFound from both the lookup and
        // the discovery moves it one folder up; any other error ends it.
        VXResult err = service->keyFromPath(VXQtPath(folder.toString(), true), &key);
        if (err == kVXNoErr) err = service->exists(key);
        if (err == kVXNoErr) return kVXNoErr;
        if (err != kVXErrNotFound) return FAIL(err);
        err = service->discoverFolder(VXQtPath(folder.toString(), true), &key);
        if (err == kVXNoErr) return kVXNoErr;
        if (err != kVXErrNotFound) return FAIL(err);
        const VXQtPath parent = folder.pathOnly();
        // A root may be its own parent, and without this test the walk would then go on for ever.
        // Running out of folders still counts as success: makePhoto in resolvePaths then decides
        // about the file.
        if (parent == folder) break;
    }
    return kVXNoErr;
}

// Appends a key for each path the catalog knows or can take in, in the order of paths, and stops
// at the first error other than kVXErrNotFound. progress may be null, as in the call from prepare.
VXResult BRUndoCmdAddToAlbum::resolvePaths(const QList<VXQtPath>& paths, QList<VXExploreKey>* keys,
                                           TessolProgressMgr* progress) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrNotFound);
    if (progress) progress->beginStage(1, tr("Resolving Photos"), paths.size());
    for (int i = 0; i < paths.size(); ++i) {
        const VXQtPath& path = paths[i];
        VXExploreKey key;
        VXResult err = service->keyFromPath(path, &key);
        if (err == kVXNoErr) err = service->exists(key);
        if (err != kVXNoErr && err != kVXErrNotFound) return FAIL(err);
        if (err == kVXErrNotFound) {
            // A folder the catalog does not know is skipped before ensureFolderCataloged sees it,
            // since that would answer kVXErrBadArgument and end the whole list.
            if (QFileInfo(path.toString()).isDir()) continue;
            if (VXResult folder = ensureFolderCataloged(path)) return folder;
            // The catalog catalogues the file (and its folder when new); a
            // file it does not keep (gone, not a photo) is left out.
            err = service->makePhoto(path, &key);
            if (err == kVXErrNotFound) continue;
            if (err) return FAIL(err);
        }
        keys->append(key);
        if (progress) progress->updateStage(i);
    }
    return kVXNoErr;
}

// The result and ok say different things: an error code means a check could not be made, while
// kVXNoErr with ok false means it was made and the add should not go on. On an error ok stays
// true, so callers have to test the result first.
VXResult BRUndoCmdAddToAlbum::prepare(bool& ok) {
    ok = true;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrNotFound);
    if (!mPaths.isEmpty()) {
        QList<VXExploreKey> resolved;
        if (VXResult err = resolvePaths(mPaths, &resolved, nullptr)) return err;
        mKeys.append(resolved);
        // Cleared so that addItems does not resolve the same paths a second time.
        mPaths.clear();
    }
    VXExploreAlbum* album = nullptr;
    if (VXResult err = service->readAlbumCopy(mAlbumKey, &album)) return FAIL(err);
    if (!album) {
        ok = false;
        return kVXNoErr;
    }
    const bool published = album->getNimbrel() == kVXExploreNimbrelPublished;
    album->Release();
    // What each photo is, in one pass: a photo gone meanwhile is not
    // visited.
    QSet<QString> wanted;
    for (const VXExploreKey& key : mKeys)
        wanted.insert(key.value());
    int visited = 0;
    bool fromNimbrel = false;
    if (VXResult err = service->readItemFacts(mKeys, [&](const VXExploreItemFacts& facts) {
            ++visited;
            fromNimbrel = fromNimbrel || facts.nimbrelObject;
        }))
        return FAIL(err);
    // The set counts a repeated key once: for the keys A, A, B it holds 2, so the repeat alone
    // does not make the visits fall short. With no keys, 0 < 0 is false and ok stays true.
    if (visited < wanted.size()) {
        ok = false;
    } else if (fromNimbrel && !published) {
        TessolMessageBox::critical(TessolMainWindow::activeWindow(), tr("Cannot Add Photo"),
                                   tr("One or more photos cannot be added because they are from %1.")
                                       .arg(QStringLiteral("VarnelSync")),
                                   TessolMessageBox::Ok);
        ok = false;
    }
    return kVXNoErr;
}

VXResult BRUndoCmdAddToAlbum::runWithProgress() {
    const QString stage = mAddMode ? tr("Adding Items to Album") : tr("Removing Items from Album");
    BRAlbumCmd::runUnderProgress(this, text(), stage, mPaths.size());
    // mResult is written on the other thread, so this relies on runUnderProgress returning only
    // after run has finished. undo does not lower mAddedCount, so the same test lets the grid
    // refresh after an undo too.
    if (mResult == kVXNoErr && mRefreshGrid && mAddedCount > 0)
        BRAlbumCmd::refreshGridIfShowing(mController, mAlbumKey, 500);
    return mResult;
}

void BRUndoCmdAddToAlbum::redo() {
    mAddMode = true;
    if (runWithProgress() != kVXNoErr) BRAlbumCmd::clearBrowseUndoStack();
}

void BRUndoCmdAddToAlbum::undo() {
    mAddMode = false;
    if (runWithProgress() != kVXNoErr) BRAlbumCmd::clearBrowseUndoStack();
}

void BRUndoCmdAddToAlbum::run() {
    mResult = mAddMode ? addItems() : removeItems();
    // Comes after mResult is set, because the GUI thread reads that once the progress is over. It
    // is reached after a failure too, as nothing else in this class ends the progress.
    TessolProgressMgr::sharedInstance()->endProgress();
}

// Works in stages: settle mKeys, read the album, pick the photos new to it, write each photo, then
// write the album. A later redo finds mKeysFiltered set and starts from the settled keys.
VXResult BRUndoCmdAddToAlbum::addItems() {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrNotFound);
    VXExploreServiceSession* session = service->makeSession();
    if (!session) return FAIL(BRAlbumCmd::kErrNoSession);
    // The session is released at once: making it just shows that the catalog can give one before
    // anything is written.
    session->Release();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Paths are resolved here only when there are no keys at all, so a command holding both needs
    // prepare to have merged them first.
    if (mKeys.isEmpty()) {
        if (VXResult err = resolvePaths(mPaths, &mKeys, progress)) return err;
        mPaths.clear();
        mKeysFiltered = true;
    }
    if (!mKeysFiltered) {
        QList<VXExploreBaseItem*> items;
        if (VXResult err = service->readCopy(
                mKeys, kVXExploreReadWithoutChildren | kVXExploreReadWithoutMetadata, &items))
            return FAIL(err);
        // A key's value and the item's GUID are treated as the same string here, as in rollBack.
        // Filtering mKeys by this set, instead of taking keys from the items, keeps the caller's
        // order.
        QSet<QString> media;
        for (VXExploreBaseItem* item : items) {
            if (BRAlbumCmd::isMedia(service, item)) media.insert(item->guid());
            item->Release();
        }
        QList<VXExploreKey> kept;
        for (const VXExploreKey& key : mKeys)
            if (media.contains(key.value())) kept.append(key);
        mKeys = kept;
        mKeysFiltered = true;
    }
    progress->beginStage(1, tr("Preparing Photos"), mKeys.size());

    VXExploreAlbum* album = nullptr;
    if (VXResult err = service->readAlbumCopy(mAlbumKey, &album)) return FAIL(err);
    if (!album) return FAIL(kVXErrNotFound);
    const bool published = album->getNimbrel() == kVXExploreNimbrelPublished;
    QSet<QString> members;
    {
        VXExploreItemLocker lock(album);
        for (const VXExploreKey& k : album->getChildren())
            members.insert(k.value());
    }
    QList<VXExploreKey> toAdd;
    // Present members and repeats are left out: the keys A, B, A with B already in the album give
    // just A. B then does not reach mAdded, so an undo leaves it where it was.
    QSet<QString> seen;
    for (const VXExploreKey& key : mKeys)
        if (!members.contains(key.value()) && !seen.contains(key.value())) {
            toAdd.append(key);
            seen.insert(key.value());
        }

    VXResult err = kVXNoErr;
    QList<VXExploreKey> handled;
    if (!toAdd.isEmpty()) {
        // The album stays locked over the whole loop and each item is locked inside it, so the
        // order is album first, then item. The lock ends before the album is written.
        VXExploreItemLocker albumLock(album);
        for (int i = 0; i < toAdd.size() && !err; ++i) {
            BRAlbumCmd::ItemRef ref;
            err = service->readCopy(toAdd[i], kVXExploreReadWithoutChildren, &ref.item);
            if (err) {
                FAIL(err);
                break;
            }
            if (!ref.item || !BRAlbumCmd::isMedia(service, ref.item)) continue;
            VXExploreBaseItem* item = ref.item;
            // Its position is its place in the member list, which the
            // album write stores: the new member comes last.
            album->addItem(item->key());
            {
                VXExploreItemLocker itemLock(item);
                err = item->addAlbumMembership(album->key(), album->guid());
                if (!err && published) {
                    item->setNimbrelState(kVXExploreNimbrelPublished);
                    // A negative count is first taken as 0: -1 becomes 1, while 2 becomes 3.
                    item->setNimbrelRefCount(std::max(0, item->nimbrelRefCount()) + 1);
                }
            }
            if (!err) err = service->update(item, item->changedMask(), kAddToAlbumContext);
            if (err) {
                FAIL(err);
                break;
            }
            // Noted only after the photo's write went through, so rollBack touches just the photos
            // whose stored membership changed.
            handled.append(item->key());
            // Progress moves at i = 0, 64, 128 and so on, not for each photo.
            if (i % 64 == 0) progress->updateStage(i);
        }
    }
    // The album is written once, after its photos.
    if (!err) err = FAIL(service->update(album, kVXExploreWriteAlbum, kAddToAlbumContext));
    if (err) {
        // Nothing of this run stays: the photos handled so far leave the
        // album again, so no photo names an album that does not list it.
        rollBack(handled, published);
        album->Release();
        return err;
    }
    album->Release();
    // Replaces the list of an earlier run, because undo has to take out what the latest add put
    // in. It is empty when the album already held all the photos.
    mAdded = handled;
    mAddedCount += handled.size();
    return kVXNoErr;
}

// Best effort: a photo that cannot be read is passed over and a failed write does not stop the
// loop, so addItems still answers the error that started it. The album is not touched here, since
// its new member list was not stored.
void BRUndoCmdAddToAlbum::rollBack(const QList<VXExploreKey>& handled, bool published) {
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return;
    for (const VXExploreKey& key : handled) {
        BRAlbumCmd::ItemRef ref;
        if (service->readCopy(key, kVXExploreReadWithoutChildren, &ref.item) != kVXNoErr || !ref.item)
            continue;
        {
            VXExploreItemLocker lock(ref.item);
            ref.item->removeAlbumMembership(mAlbumKey, mAlbumKey.value());
            if (published) ref.item->decrementNimbrelRefCount();
        }
        FAIL(service->update(ref.item, ref.item->changedMask(), kAddToAlbumContext));
    }
}

VXResult BRUndoCmdAddToAlbum::removeItems() {
    if (mKeys.isEmpty()) return FAIL(BRAlbumCmd::kErrNothingToUndo);
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service) return FAIL(kVXErrNotFound);
    VXExploreServiceSession* session = service->makeSession();
    if (!session) return FAIL(BRAlbumCmd::kErrNoSession);
    session->Release();
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    progress->beginStage(1, tr("Removing Photos"), mKeys.size());
    VXExploreAlbum* album = nullptr;
    if (VXResult err = service->readAlbumCopy(mAlbumKey, &album)) return FAIL(err);
    // An album that is gone has no list to correct, so the undo counts as done.
    if (!album) return kVXNoErr;
    const bool published = album->getNimbrel() == kVXExploreNimbrelPublished;
    for (int i = 0; i < mAdded.size(); ++i) {
        BRAlbumCmd::ItemRef ref;
        // A photo that cannot be read is logged and passed over, so that the others still come
        // out.
        if (VXResult err = service->readCopy(mAdded[i], kVXExploreReadWithoutChildren, &ref.item)) {
            FAIL(err);
            continue;
        }
        if (!ref.item || !BRAlbumCmd::isMedia(service, ref.item)) continue;
        {
            // Album and photo are locked one after the other, not nested as in addItems, and both
            // locks are gone before the photo is written.
            VXExploreItemLocker lock(album);
            album->removeItem(ref.item->key(), ref.item->guid());
        }
        {
            VXExploreItemLocker lock(ref.item);
            ref.item->removeAlbumMembership(album->key(), album->guid());
            if (published) ref.item->decrementNimbrelRefCount();
        }
        FAIL(service->update(ref.item, ref.item->changedMask(), kAddToAlbumContext));
        if (i % 64 == 0) progress->updateStage(i);
    }
    // One write stores the shortened member list, and from here on its code alone decides the
    // result.
    const VXResult err = FAIL(service->update(album, kVXExploreWriteAlbum, kAddToAlbumContext));
    album->Release();
    // After a failed write the list is kept, so it still names the photos of that add.
    if (!err) mAdded.clear();
    return err;
}

// FAIL is this file's own: a unity build compiles the next file in the same unit.
#undef FAIL

#include "moc_brundocmdaddtoalbum.cpp"
