/*
 * Carries an open from a catalog key to a filled grid. openFolder scans a disk folder and hands
 * over to openContainer, which finds the strategy and location type, loads them and fills the
 * grid, while open runs a search into a smart-album view instead. The reveal methods and
 * onCurrentPathInvalid turn a position, item or path into a folder key for openFolder. They share
 * the controller's one location, strategy and grid, so the order matters: strategy type, location,
 * the strategy's open, then the grid. Work that had to wait compares mOpenGeneration to learn
 * whether a later open took over.
 */
#include "brpreview.h"

#include <QFileInfo>
#include <QStandardPaths>

#include "brviewlocation.h"
#include "ibrviewstrategycontroller.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

BRPreview::BRPreview(IBRViewStrategyController* controller, QObject* parent)
    : QObject(parent), mController(controller) {}

BRPreview::~BRPreview() = default;

// An invalid key, or the key already shown without force, is a quiet success, so callers may pass
// either without checking. Albums and other items that are no folders skip the scan and go
// straight to openContainer, which repeats the same-location test.
VXResult BRPreview::openFolder(const VXExploreKey& key, bool force, bool selectFirst,
                               const QList<VXExploreKey>& keysToSelect) {
    if (!key.isValid() || !mController) return kVXNoErr;
    BRViewLocation* location = mController->viewLocation();
    if (location && location->key() == key && !force) return kVXNoErr;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // The stored type and path (a folder's whole item would list its
    // photos).
    int32_t itemType = 0;
    if (VXResult err = catalog->typeFromKey(key, &itemType)) return VX_LOG_EVENT(err);
    VXQtPath folderPath;
    if (itemType == kVXExploreItemFolder)
        if (VXResult err = catalog->pathForKey(key, &folderPath)) return VX_LOG_EVENT(err);
    // Taken only after the catalog lookups, so a key that cannot be resolved does not displace an
    // open still waiting. If this call gets 5 and another open raises the counter to 6 during the
    // scan, the comparison after the scan no longer matches.
    const uint64_t generation = ++mOpenGeneration;
    if (itemType == kVXExploreItemFolder && !folderPath.isEmpty()) {
        // The folder's entries are brought in step with the disk before the
        // grid shows it.
        const VXResult err = mController->scanFolder(folderPath, mController->showSubfolders());
        // Tested before the scan's error, because the place already belongs to the newer open and
        // a failure of the older scan no longer concerns what is shown.
        if (generation != mOpenGeneration) return kVXNoErr;
        if (err != kVXNoErr) {
            VXLogWithParams(
                kVXLogError, nullptr, err,
                "BRPreview::openFolder() call to TessolProcessDirCmd::process() failed. Error: %d.\n", err);
            return err;
        }
    }
    const VXResult err = openContainer(key, force, selectFirst, keysToSelect);
    if (err != kVXNoErr) VX_LOG_EVENT(err);
    return err;
}

// The location is set back first because the former strategy is then opened from it. When the
// failed open used the same strategy type, only the location is put back. Callers have already
// checked mController, which is used here without a test.
void BRPreview::restore(BRViewStrategyType type, const VXExploreKey& key, int32_t locationType) {
    BRViewLocation* location = mController->viewLocation();
    if (location) location->setKeyAndType(key, locationType);
    if (mController->currentViewStrategyType() != type) {
        mController->setViewStrategyType(type, false);
        // The strategy shown before loads its source again (its grid was
        // never touched).
        if (IBRViewStrategy* strategy = mController->currentStrategy(); strategy && location && key.isValid())
            strategy->open(location);
    }
}

VXResult BRPreview::openContainer(const VXExploreKey& key, bool force, bool selectFirst,
                                  const QList<VXExploreKey>& keysToSelect) {
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    BRViewLocation* location = mController->viewLocation();
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    if (location->key() == key && !force) return kVXNoErr;
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Raised here as well as in openFolder, so opening an album directly also outdates a folder
    // scan or search still waiting. openFolder has done its comparison by the time it calls this
    // method, so its own open is not affected.
    ++mOpenGeneration;
    if (VXResult err = mController->gridRemovePreviewCacheHints()) return VX_LOG_EVENT(err);

    // What is shown now, put back when the open fails.
    const BRViewStrategyType previousType = mController->currentViewStrategyType();
    // A copy, because setKeyAndType below overwrites the location it is read from.
    const VXExploreKey previousKey = location->key();
    const int32_t previousLocationType = location->locationType();

    // Both types are worked out before the strategy or location changes, so a key that fits
    // neither returns without needing restore.
    const BRViewStrategyType type = mController->strategyTypeForKey(key);
    if (type == kBRViewStrategyNone) return VX_LOG_EVENT(kBRErrNothingToOpen);
    int32_t locationType = 0;
    if (VXResult err = BRViewLocation::locationTypeForKey(key, &locationType)) return VX_LOG_EVENT(err);
    // The top levels are no catalog items of a kind: their strategy sets
    // the location's type.
    const bool topLevel = type == kBRViewStrategyTopCatalogs || type == kBRViewStrategyTopAlbums ||
                          type == kBRViewStrategyTopDrives || type == kBRViewStrategyCloudSource ||
                          type == kBRViewStrategyTopNimbrel;
    // An album key with location type 0 stops here, while a key whose strategy is
    // kBRViewStrategyTopDrives goes on with 0.
    if (locationType == 0 && !topLevel) return VX_LOG_EVENT(kBRErrNothingToOpen);

    mController->setViewStrategyType(type, false);
    const BRViewStrategyType current = mController->currentViewStrategyType();
    location->setKeyAndType(key, locationType);
    IBRViewStrategy* strategy = mController->currentStrategy();
    if (!strategy) {
        restore(previousType, previousKey, previousLocationType);
        return VX_LOG_EVENT(kBRErrNoCurrentStrategy);
    }
    if (VXResult err = strategy->open(location)) {
        VX_LOG_EVENT(err);
        restore(previousType, previousKey, previousLocationType);
        return err;
    }
    mController->reapplySearchNode();
    mController->updateShowSubfoldersCheckbox(key);
    if (!mController->isOpeningPhotoFolder()) mController->locationChanged();
    // Listeners hear preViewOpen once the strategy has loaded but before the grid changes; keyOpen
    // follows when the grid has taken the container.
    emit preViewOpen(current, key);

    mController->gridClearSelection(true);
    const VXResult gridErr = mController->gridOpenContainer(key);
    if (gridErr == kBRGridBusy) {
        // A modal progress runs (a file operation's): the container is the
        // grid's now and its search runs once the progress ends, so the
        // open succeeded; there is nothing to select yet.
        mController->containerOpened();
        emit keyOpen(key);
        return kVXNoErr;
    }
    if (gridErr != kVXNoErr) {
        VX_LOG_EVENT(gridErr);
        return gridErr;
    }
    mController->containerOpened();
    for (const VXExploreKey& k : keysToSelect)
        mController->gridSelect(k);
    // Keys given by the caller take precedence: with any in the list, selectFirst is ignored and
    // the plugin buttons are not updated here. With an empty list the buttons are updated even if
    // nothing gets selected, and then receive false.
    if (keysToSelect.isEmpty()) {
        const VXExploreKey first = selectFirst ? firstPhotoKey() : VXExploreKey();
        if (first.isValid()) mController->gridSelect(first);
        mController->updatePluginButtons(first.isValid());
    }
    VXResult result = kVXNoErr;
    // A failed discovery is logged and returned, yet keyOpen is still emitted because the
    // container is already open. An error from this method therefore does not by itself mean that
    // the old source is still shown.
    if (strategy->wantsFolderPreviewDiscovery()) {
        result = mController->discoverFolderPreviews(mController->gridKeys());
        if (result != kVXNoErr) VX_LOG_EVENT(result);
    }
    emit keyOpen(key);
    return result;
}

// The strategy and location types are fixed here, and the search fills the grid rather than
// gridOpenContainer. There is no shortcut for a key already shown, so calling this again repeats
// the search. Cancellation is handed back without logging, as it is no failure.
VXResult BRPreview::open(const VXExploreKey& key, bool keepSelection) {
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    const uint64_t generation = ++mOpenGeneration;
    const VXResult hints = mController->gridRemovePreviewCacheHints();
    if (hints == kVXErrCancelled) return hints;
    if (hints != kVXNoErr) return VX_LOG_EVENT(hints);
    if (!keepSelection) {
        const VXExploreKey first = firstPhotoKey();
        if (first.isValid())
            mController->gridSelect(first);
        else
            mController->gridClearSelection(false);
        mController->updatePluginButtons(first.isValid());
    }
    mController->setViewStrategyType(kBRViewStrategySmartAlbum, false);
    mController->hideShowSubfoldersCheckbox();
    BRViewLocation* location = mController->viewLocation();
    if (!location) return VX_LOG_EVENT(kVXErrNullObject);
    location->setKeyAndType(key, BRViewLocation::kSmartAlbum);
    IBRViewStrategy* strategy = mController->currentStrategy();
    if (!strategy) return VX_LOG_EVENT(kBRErrNothingToOpen);
    VXResult err = strategy->open(location);
    if (err == kVXErrCancelled) return err;
    if (err != kVXNoErr) return VX_LOG_EVENT(err);
    err = mController->performSearch();
    // Another open ran while the search waited (events run under its
    // progress): the place is that open's, and this one never opened.
    if (generation != mOpenGeneration) return kVXNoErr;
    if (err == kVXErrCancelled) return err;
    if (err != kVXNoErr) return VX_LOG_EVENT(err);
    // An empty result alone brings no message; it appears only when the catalog answers that it
    // has no root folders at all. A failed query is ignored, so it does not turn a finished search
    // into an error.
    if (mController->gridKeys().isEmpty()) {
        QList<VXExploreFolder*> roots;
        if (VXExploreService* catalog = VXExploreService::sharedInstance();
            catalog && catalog->getRootCatalogedFolders(&roots) == kVXNoErr) {
            if (roots.isEmpty()) mController->showNoCatalogedFoldersMessage();
            // The list comes with a reference on each folder, which this caller has to give back
            // although it only needed to know whether there were any.
            for (VXExploreFolder* folder : roots)
                folder->Release();
        }
    }
    // The grid already holds the search's keys, so it is only told which container they belong to.
    mController->gridSetContainerKey(key);
    mController->containerOpened();
    emit keyOpen(key);
    return kVXNoErr;
}

// A missing parent, an invalid key or a failed open all fall through to the Pictures folder. If
// that is missing too, nothing further is opened.
void BRPreview::onCurrentPathInvalid(const VXQtPath& parent) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !mController) return;
    // The nearest folder that is still there; then the Pictures folder.
    if (!parent.isEmpty() && QFileInfo(parent.toString()).isDir()) {
        VXExploreKey key;
        if (catalog->discoverFolder(VXQtPath(parent.toString(), true), &key) == kVXNoErr && key.isValid() &&
            openFolder(key, false, true) == kVXNoErr)
            return;
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (pictures.isEmpty() || !QFileInfo(pictures).isDir()) return;
    VXExploreKey key;
    if (VXResult err = catalog->discoverFolder(VXQtPath(pictures, true), &key)) {
        VX_LOG_EVENT(err);
        return;
    }
    if (key.isValid()) openFolder(key, false, true);
}

VXExploreKey BRPreview::firstPhotoKey() {
    if (!mController) return VXExploreKey();
    return mController->gridFirstPhotoKey();
}

// A position with no item under it counts as success and does nothing.
VXResult BRPreview::revealInFolders(const QPoint& position) {
    if (!mController) return VX_LOG_EVENT(kVXErrNullObject);
    const VXExploreKey key = mController->gridKeyAt(position);
    if (!key.isValid()) return kVXNoErr;
    return revealKeyInFolders(key);
}

VXResult BRPreview::revealKeyInFolders(const VXExploreKey& key) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !mController) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // Decided now, since opening the folder clears the grid's selection. Only the most selected
    // item is selected again afterwards; for another key the folder is opened without a selection.
    const VXExploreKey toSelect = key == mController->gridMostSelectedKey() ? key : VXExploreKey();
    VXQtPath path;
    if (VXResult err = catalog->pathFromKey(key, &path)) return VX_LOG_EVENT(err);
    if (key.itemType() == kVXExploreItemVersion) {
        // A version has the file of the photo it was made from.
        VXRefOwner<VXExplorePhoto> version;
        if (catalog->readPhotoCopy(key, version.out()) == kVXNoErr && version &&
            version->type() == kVXExploreItemVersion) {
            VXExploreKey original;
            if (catalog->keyForGuid(static_cast<VXExploreVersion*>(version.get())->original(), &original) ==
                kVXNoErr)
                catalog->pathFromKey(original, &path);
        }
    }
    if (path.isEmpty()) return kVXNoErr;
    const VXQtPath folder = path.pathOnly();
    mController->revealFolderInFoldersPane(folder);
    // For a directory the folders pane is all that changes. A file such as /photos/trip/a.jpg goes
    // on to have /photos/trip opened in the grid.
    if (QFileInfo(path.toString()).isDir()) return kVXNoErr;
    VXExploreKey folderKey;
    if (VXResult err = catalog->keyFromPath(VXQtPath(folder.toString(), true), &folderKey))
        return VX_LOG_EVENT(err);
    if (!folderKey.isValid()) return kVXNoErr;
    const VXResult err = openFolder(
        folderKey, false, false, toSelect.isValid() ? QList<VXExploreKey>{toSelect} : QList<VXExploreKey>{});
    // openFolder returns at once when this folder is already shown, without touching the
    // selection, so the item has to be selected here as well.
    if (err == kVXNoErr && toSelect.isValid()) mController->gridSelect(toSelect);
    return err;
}

#include "moc_brpreview.cpp"
