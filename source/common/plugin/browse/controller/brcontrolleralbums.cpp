// The browse controller's part of the albums: the albums pane is made at
// start-up below the folders pane and wired (its click opens the album,
// the album opened elsewhere is marked in it), and the album operations of
// the menus, the grid and the file operations reach the album commands here.
#include <QFileInfo>
#include <QList>
#include <QUrl>

#include "bralbumspane.h"
#include "brsmartalbumspane.h"
#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brcontrollerneighbours.h"
#include "brplugin.h"
#include "brpreview.h"
#include "brundocmdaddtoalbum.h"
#include "brundocmdcreatealbum.h"
#include "brundocmddeletefromalbum.h"
#include "brundocmdsmartalbum.h"
#include "brviewlocation.h"
#include "sxfileopitems.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXHandle.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolPanes.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {
// A cancelled command is a normal end, so only other errors reach the log. Callers pass their own
// __LINE__, which makes the entry point at the call that failed and not at this helper.
void logAlbumsFailure(VXResult err, int line) {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, "brcontrolleralbums.cpp", line);
}

// What an album can hold: a photo or video the catalog keeps (a location
// without a path is a catalog key, judged by the command).
bool isAlbumMember(const VXQtPath& path) {
    // Only the file name is judged; the folder part plays no role. The empty path is accepted
    // before any name is looked at, so a caller that has no key to fall back on must drop empty
    // paths itself, as addPathsToAlbum does.
    return path.isEmpty() || VXExploreService::isCatalogFile(QFileInfo(path.toString()).fileName());
}

// Runs a prepared add: pushed (undoable) or at once, deleted later.
VXResult runAdd(BRUndoCmdAddToAlbum* command, bool undoable, bool browseActive) {
    // Must come before the command runs: with browse not active, the add is told to leave the grid
    // alone.
    if (!browseActive) command->setRefreshGrid(false);
    bool ok = false;
    const VXResult err = command->prepare(ok);
    // prepare can decline without an error (ok stays false). The caller then gets kVXNoErr
    // although nothing was added, so that result alone does not prove that photos joined the
    // album.
    if (err != kVXNoErr || !ok) {
        logAlbumsFailure(err, __LINE__);
        command->deleteLater();
        return err;
    }
    BRPlugin* plugin = BRPlugin::existingInstance();
    // A pushed command is not deleted here, unlike on the other two paths, because the plugin has
    // it for undo. Its result is returned unlogged, and callers that care log it. Without a
    // plugin, an undoable add falls through and runs at once, with no undo.
    if (undoable && plugin) {
        plugin->pushUndoCommand(command);
        return command->result();
    }
    const VXResult run = command->runWithProgress();
    logAlbumsFailure(run, __LINE__);
    command->deleteLater();
    return run;
}
} // namespace

// A second call does nothing while the pane exists. The frame made here is counted by
// startupSmartAlbumsPane when it places its own pane, so this one has to run first.
void BRController::startupAlbumsPane() {
    if (mAlbumsPane) return;
    auto* pane = new BRAlbumsPane();
    pane->setController(this);
    pane->setPaneID(QStringLiteral("BRAlbumsPane"));
    mAlbumsPane = pane;
    connect(pane, &BRAlbumsPane::albumSelectionChanged, this,
            [this](const QString& guid) { onAlbumSelectionChanged(guid); });
    // The pane is the connection's context object, so Qt drops the connection when the pane is
    // destroyed and the captured pointer is not used after that.
    if (mPreview)
        connect(mPreview.get(), &BRPreview::preViewOpen, pane,
                [pane](BRViewStrategyType, VXExploreKey key) { pane->onFolderOpened(key); });
    if (SXSettings* s = SXSettings::sharedInstance()) pane->setExpanded(s->browseAlbumsPaneExpanded());
    QWidget* header = pane->createHeader();
    // Without a host column the pane gets no frame, yet it is still wired and activated;
    // releaseAlbumsPane then deletes the pane itself.
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        frame->setRightHeaderWidget(header);
        mAlbumsPaneFrame = frame;
        pane->setHost(frame);
        // Index 1 puts the pane right after the folders pane; without a folders frame it becomes
        // the first one, at 0.
        column->insertPane(frame, mFoldersPaneFrame ? 1 : 0);
    }
    pane->activatePane();
}

// Takes the pane out of use before destroying it: it is deactivated, loses its controller pointer
// and has its signals to this object cut, so nothing it emits while being torn down comes back
// here.
void BRController::releaseAlbumsPane() {
    if (!mAlbumsPane) return;
    mAlbumsPane->deactivatePane();
    mAlbumsPane->setController(nullptr);
    disconnect(mAlbumsPane, nullptr, this, nullptr);
    if (mAlbumsPaneFrame) delete mAlbumsPaneFrame.data();
    // The pane was the frame's body, so deleting the frame may have taken the pane along. The
    // pointer is therefore tested again, and only a pane that is still there is deleted.
    if (mAlbumsPane) delete mAlbumsPane.data();
}

// Unlike the albums pane, this one is given no controller pointer; its requests come back through
// the signals connected below.
void BRController::startupSmartAlbumsPane() {
    if (mSmartAlbumsPane) return;
    auto* pane = new BRSmartAlbumsPane();
    pane->setPaneID(QStringLiteral("BRSmartAlbumsPane"));
    mSmartAlbumsPane = pane;
    // A click opens the period's photos; the grid's open marks its row.
    connect(pane, &BRSmartAlbumsPane::smartAlbumSelectionChanged, this,
            [this](const QString& guid) { onSmartAlbumSelectionChanged(guid); });
    connect(pane, &BRSmartAlbumsPane::defaultSourceRequested, this, &BRController::selectDefaultSource);
    // "+" and the rows' menu make and edit smart albums through their
    // dialog, as the Album menu does.
    connect(pane, &BRSmartAlbumsPane::newSmartAlbumRequested, this, [this] { createSmartAlbum(); });
    connect(pane, &BRSmartAlbumsPane::editSmartAlbumRequested, this, [](const VXExploreKey& key) {
        BRSmartAlbumCmd::editSmartAlbum(BRPlugin::existingInstance(), key);
    });
    if (mPreview) connect(mPreview.get(), &BRPreview::keyOpen, pane, &BRSmartAlbumsPane::onFolderOpened);
    if (SXSettings* s = SXSettings::sharedInstance()) pane->setExpanded(s->browseSmartAlbumsPaneExpanded());
    QWidget* header = pane->createHeader();
    if (TessolPanes* column = mHost ? mHost->panes() : nullptr) {
        auto* frame = new TessolPane();
        frame->setBody(pane);
        frame->setRightHeaderWidget(header);
        mSmartAlbumsPaneFrame = frame;
        pane->setHost(frame);
        // Below the albums pane (or the folders pane without it).
        column->insertPane(frame, (mFoldersPaneFrame ? 1 : 0) + (mAlbumsPaneFrame ? 1 : 0));
    }
    pane->activatePane();
}

void BRController::releaseSmartAlbumsPane() {
    if (!mSmartAlbumsPane) return;
    mSmartAlbumsPane->deactivatePane();
    mSmartAlbumsPane->disconnectAll();
    disconnect(mSmartAlbumsPane, nullptr, this, nullptr);
    if (mSmartAlbumsPaneFrame) delete mSmartAlbumsPaneFrame.data();
    if (mSmartAlbumsPane) delete mSmartAlbumsPane.data();
}

int BRController::createSmartAlbum() {
    return BRSmartAlbumCmd::createSmartAlbum(BRPlugin::existingInstance());
}

int BRController::editSmartAlbum(const QString& key) {
    // The string is an album's guid, so the key is built as a catalog smart album and then flagged
    // as holding a guid before the command gets it.
    VXExploreKey k(key, VXExploreKey::kOriginCatalog, kVXExploreItemSmartAlbum);
    k.setGuid(true);
    return BRSmartAlbumCmd::editSmartAlbum(BRPlugin::existingInstance(), k);
}

VXExploreKey BRController::editableSmartAlbumKey() const {
    // The grid shows one of the catalog's smart albums (a date album of the
    // Dates pane has no definition to edit).
    if (!mViewLocation || currentViewStrategyType() != kBRViewStrategySmartAlbum) return VXExploreKey();
    const VXExploreKey key = mViewLocation->key();
    if (key.itemType() != kVXExploreItemSmartAlbum) return VXExploreKey();
    // Only the existence of the copy matters: a date album yields one, and the owner releases it
    // on return. Without the smart albums pane there is no copy, and the key counts as editable.
    VXRefOwner<VXExploreSmartAlbum> date(virtualSmartAlbumCopy(key));
    return date ? VXExploreKey() : key;
}

int BRController::editShownSmartAlbum() {
    const VXExploreKey key = editableSmartAlbumKey();
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrNotFound);
    return BRSmartAlbumCmd::editSmartAlbum(BRPlugin::existingInstance(), key);
}

int BRController::openAlbumsTopLevel() {
    return openTopAlbums(true);
}

// Guids the catalog cannot resolve are skipped silently. With three guids, one unknown and one not
// listed in the grid, the result is 1.
int BRController::selectAlbums(const QStringList& guids) {
    if (!mCatalog) return 0;
    QList<VXExploreKey> keys;
    for (const QString& guid : guids) {
        VXExploreKey key;
        if (mCatalog->keyForGuid(guid, &key) == kVXNoErr && key.isValid()) keys << key;
    }
    setSelectedKeys(keys, 1, true);
    // The albums the grid shows and now selects (one the grid does not list
    // yet is not selected).
    int selected = 0;
    // Counts what the grid reports back as selected, not what was asked for, so a guid passed
    // twice does not raise the count.
    for (const VXExploreKey& key : selectedKeys(true))
        if (keys.contains(key)) ++selected;
    return selected;
}

BRSmartAlbumsPane* BRController::smartAlbumsPane() const {
    return mSmartAlbumsPane.data();
}

QObject* BRController::smartAlbumsPaneObject() const {
    return mSmartAlbumsPane.data();
}

// A caller that gets a copy has to release it, as editableSmartAlbumKey does through VXRefOwner.
// The result is null without the pane.
VXExploreSmartAlbum* BRController::virtualSmartAlbumCopy(const VXExploreKey& key) const {
    return mSmartAlbumsPane ? mSmartAlbumsPane->dateAlbumCopy(key) : nullptr;
}

BRAlbumsPane* BRController::albumsPane() const {
    return mAlbumsPane.data();
}

QObject* BRController::albumsPaneObject() const {
    return mAlbumsPane.data();
}

bool BRController::isTopLevelAlbum(const VXExploreKey& key) const {
    // Without the pane there is nothing to ask, and every album counts as top level.
    return mAlbumsPane ? mAlbumsPane->isTopLevelAlbum(key) : true;
}

void BRController::reloadAlbumsPane() {
    if (mAlbumsPane) mAlbumsPane->reload();
}

// Returns whether the grid shows the album, directly or through a parent; the refresh itself is
// only scheduled, after delayMs.
bool BRController::refreshGridIfShowing(const VXExploreKey& album, int32_t delayMs) {
    if (!mGridLink || !mViewLocation || !album.isValid()) return false;
    const VXExploreKey shown = mViewLocation->key();
    if (!shown.isValid()) return false;
    bool showing = shown.value() == album.value();
    // With sub-album contents shown, an album above the changed one shows
    // its photos too: climb from the album through the albums that hold it.
    if (!showing && mShowSubfolders && mCatalog) {
        VXExploreKey walk = album;
        // With album C in B and B in A, and the grid showing A, the first pass tests B, the second
        // finds A and the loop ends. The guard bounds the climb should the parent links ever form
        // a circle.
        for (int guard = 0; !showing && guard < 10000; ++guard) {
            VXExploreKey parent;
            if (mCatalog->getParentKey(walk, &parent) != kVXNoErr || !parent.isValid()) break;
            // The climb ends at the first parent that is not an album, before that parent is
            // compared with the shown key.
            if (parent.itemType() != kVXExploreItemStaticAlbum &&
                parent.itemType() != kVXExploreItemSmartAlbum)
                break;
            showing = parent.value() == shown.value();
            walk = parent;
        }
    }
    if (showing) mGridLink->scheduleRefreshGrid(delayMs);
    return showing;
}

void BRController::deleteSelectedAlbum() {
    if (mAlbumsPane) mAlbumsPane->deleteAlbum(nullptr);
}

// Null locations and files the catalog does not keep are dropped; a location without a path stays.
// If nothing is left, the result is kVXNoErr, the same as for a completed add.
VXResult BRController::addPhotosToAlbum(const VXExploreKey& album, const QList<VXPhotoLocation*>& locations,
                                        bool undoable) {
    QList<VXPhotoLocation*> kept;
    for (VXPhotoLocation* location : locations)
        if (location && isAlbumMember(location->path())) kept.append(location);
    if (kept.isEmpty() || !album.isValid()) return kVXNoErr;
    return runAdd(new BRUndoCmdAddToAlbum(this, album, kept), undoable, isActive());
}

VXResult BRController::addPathsToAlbum(const VXExploreKey& album, const QList<VXQtPath>& paths,
                                       bool undoable) {
    QList<VXQtPath> kept;
    // A bare path has no catalog key behind it, so empty ones are dropped here although
    // isAlbumMember would accept them.
    for (const VXQtPath& path : paths)
        if (!path.isEmpty() && isAlbumMember(path)) kept.append(path);
    if (kept.isEmpty() || !album.isValid()) return kVXNoErr;
    return runAdd(new BRUndoCmdAddToAlbum(this, album, kept), undoable, isActive());
}

void BRController::pastePhotosIntoAlbum() {
    if (!mViewLocation || !mViewLocation->key().isValid()) return;
    const VXExploreKey album = mViewLocation->key();
    QList<SXFileOpLocation> locations;
    SXUtils::getPhotoLocationsFromClipboard(&locations);
    // Photos copied in browse come by their catalog keys (a version too);
    // files copied elsewhere by their paths. Folders join no album.
    QList<VXExploreKey> keys;
    QList<VXQtPath> paths;
    for (const SXFileOpLocation& location : locations) {
        if (!location.isFile) continue;
        // The key wins over the path, so a location carrying both is added once, by its key.
        if (location.key.isValid() && location.key.origin() == VXExploreKey::kOriginCatalog)
            keys.append(location.key);
        else if (!location.path.isEmpty())
            paths.append(location.path);
    }
    // A mixed clipboard runs as two separate commands, keys first, so it takes two undo steps. A
    // failure of the first is logged and does not stop the second.
    if (!keys.isEmpty()) logAlbumsFailure(addKeysToAlbum(album, keys), __LINE__);
    if (!paths.isEmpty()) logAlbumsFailure(addPathsToAlbum(album, paths, true), __LINE__);
}

VXResult BRController::addKeysToAlbum(const VXExploreKey& album, const QList<VXExploreKey>& keys) {
    if (keys.isEmpty() || !album.isValid()) return kVXNoErr;
    return runAdd(new BRUndoCmdAddToAlbum(this, album, keys), true, isActive());
}

void BRController::addSelectionToAlbum(const VXExploreKey& album) {
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (keys.isEmpty() || !album.isValid()) return;
    logAlbumsFailure(runAdd(new BRUndoCmdAddToAlbum(this, album, keys), true, isActive()), __LINE__);
}

VXResult BRController::dropUrls(const VXExploreKey& targetKey, const QList<QUrl>& urls, bool undoable) {
    QList<VXQtPath> paths;
    for (const QUrl& url : urls)
        if (url.isLocalFile()) paths.append(VXQtPath(url.toLocalFile()));
    return addPathsToAlbum(targetKey, paths, undoable);
}

void BRController::onAddSubalbum() {
    const VXExploreKey parent = mViewLocation ? mViewLocation->key() : VXExploreKey();
    BRUndoCmdCreateAlbum::createAndPush(this, mHost ? mHost->mainWindow() : nullptr, false, parent, {});
}

void BRController::removeSelectionFromAlbum(bool ignoreBusy) {
    if (TessolProgressMgr::sharedInstance()->progressRunning()) return;
    // ignoreBusy lets a call through while the flag is set, but it does not override the progress
    // check above.
    if (mAlbumCommandRunning && !ignoreBusy) return;
    // The old value is kept so that a nested call puts back true at the end and leaves the outer
    // command marked as running; simply clearing the flag would open the door too early.
    const bool wasRunning = std::exchange(mAlbumCommandRunning, true);
    const QList<VXExploreKey> keys = targetKeys(true, true);
    if (keys.isEmpty()) VXLogMessage("BRController::removeSelectionFromAlbum: no photos selected");
    // An empty selection skips this block instead of returning, so the flag is still restored
    // below.
    if (!keys.isEmpty()) {
        const VXExploreKey album = mViewLocation ? mViewLocation->key() : VXExploreKey();
        auto* command = new BRUndoCmdDeleteFromAlbum(this, album, showSubfolders(), keys);
        BRPlugin* plugin = BRPlugin::existingInstance();
        // With a plugin the command is handed over by the push and not deleted here. Without one
        // it is run directly, its result logged, and it is deleted on the spot, with no undo.
        if (plugin) {
            plugin->pushUndoCommand(command);
            // A removal that cannot be undone leaves nothing to take back.
            if (!command->isUndoable()) plugin->clearUndoStack();
        } else {
            command->redo();
            logAlbumsFailure(command->result(), __LINE__);
            delete command;
        }
        if (showSubfolders() && mGridLink) mGridLink->scheduleRefreshGrid(500);
    }
    mAlbumCommandRunning = wasRunning;
}
