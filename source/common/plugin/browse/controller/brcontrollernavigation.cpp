// The browse controller's navigation: opening paths, keys, folders, albums,
// smart albums and the top levels in the grid through the preview opener;
// breadcrumb jumps; the default source; the shown folder gone from disk;
// recent items; the remembered location; moved folders.
//
// Opens nest when a signal handler run by one open starts another (a pane
// that follows the selection, a breadcrumb rebuilt while the grid fills).
// Only the outermost open does the work; every open leaves the nesting
// stack on its way out, whether it entered or not, so the stack never keeps
// a key of an open that has finished.
//
// GUI thread only.
#include <dirent.h>

#include <cerrno>
#include <cstring>

#include <QDir>
#include <QFile>
#include <QSet>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMutexLocker>
#include <QSignalBlocker>
#include <QStandardPaths>

#include "brbreadcrumbmgr.h"
#include "brcontroller.h"
#include "brplugin.h"
#include "brrecentpane.h"
#include "brdetailviewiterator.h"
#include "brfolderspanemodel.h"
#include "brgridcontroller.h"
#include "brgridview.h"
#include "brlocalviewstrategies.h"
#include "brmodeladaptor.h"
#include "brpreview.h"
#include "brutils.h"
#include "brviewlocation.h"
#include "sxsourcesmodel.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolBrowseOptionsBar.h"
#include "vx/widgets/TessolControls.h"

namespace {

// The user's own order, kept only in albums.
constexpr int32_t kSortCustomOrder = 8;
constexpr int32_t kSortByDate = 4;
constexpr const char* kVXAnalyticsBrowseShowSubFolders = "BrowseShowSubFolders";

bool isContainerType(int32_t itemType) {
    return itemType == kVXExploreItemFolder || itemType == kVXExploreItemStaticAlbum ||
           itemType == kVXExploreItemSmartAlbum;
}

} // namespace

// Enters the nesting stack for one open and leaves it (and clears the open
// flag when it set it) however the open ends.
struct BRController::OpenScope {
    OpenScope(BRController* controller, const VXExploreKey& key)
        : c(controller), outermost(controller->mPendingKeys.push(key)) {
        if (outermost) c->mOpenInProgress = true;
    }
    ~OpenScope() {
        c->mPendingKeys.pop();
        if (outermost) c->mOpenInProgress = false;
    }
    OpenScope(const OpenScope&) = delete;
    OpenScope& operator=(const OpenScope&) = delete;
    BRController* c;
    const bool outermost;
};

void BRController::startupNavigation() {
    if (mBrowseOptionsBar && !mBreadcrumbs) {
        mBreadcrumbs = new BRBreadcrumbMgr(this, mBrowseOptionsBar, mCatalog);
        mBreadcrumbs->setSourceCallback(
            [this](VXExploreKey* key, QString* text) { return breadcrumbSource(key, text); });
        // Entering the detail or compare view adds its photo to the trail
        // (the grid's return rebuilds it without).
        connect(this, &BRController::viewModeChanged, this, [this](int mode) {
            if (mode != kViewModeGrid && mode != kViewModeMap) emit rebuildBreadcrumbsSignal();
        });
    }
    if (TessolCheckBox* box = mHost ? mHost->subfolderCheckbox() : nullptr)
        connect(box, &QCheckBox::clicked, this, &BRController::onShowSubFolderCheckboxClickedSlot);
    // The sort box is the window's, shared with the filmstrip: a choice in
    // it sorts the browse model the filmstrip shows too.
    if (TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr) {
        connect(combo, QOverload<int>::of(&QComboBox::activated), this, &BRController::onSortComboActivated);
        combo->setSortType(int32_t(sortParams().sortType()));
    }
    startupLocationHistory();
    connectSmoothZoomSlider();
}

void BRController::resetFilterForOpen() {
    // The grid's model starts without the previous source's narrowing; the
    // filter pane clears its own controls when it is wired to the
    // controller.
    if (!mModel) return;
    mModel->setSearchNode(nullptr);
}

void BRController::selectAndShowPhoto(const VXExploreKey& key) {
    if (!key.isValid()) return;
    if (mGridController) mGridController->selectBrowseItem(key, true, 1);
    if (mDetailIterator) {
        mDetailIterator->reset(false);
        mDetailIterator->setCurrentKey(key, false);
    }
    openDetailView();
}

// =====================================================================================
// Opening paths and keys
// =====================================================================================

VXResult BRController::openPath(const VXQtPath& path, bool resetFilter, bool selectFirst) {
    if (!mCatalog || !mPreview) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const QFileInfo info(path.toString());
    const bool folder = info.isDir();
    const VXQtPath target(QDir::cleanPath(info.absoluteFilePath()), folder);
    VXExploreKey key;
    VXResult err = kVXNoErr;
    if (folder) {
        // The catalog learns the folder here (a folder not catalogued yet
        // has no key to open).
        err = mCatalog->discoverFolder(target, &key);
    } else if (info.isFile()) {
        bool found = false;
        err = mCatalog->discoverPhoto(target, &found);
        if (err == kVXNoErr) err = found ? mCatalog->keyFromPath(target, &key) : kVXErrNotFound;
    } else {
        err = kVXErrNotFound;
    }
    if (err != kVXNoErr) {
        VXLogWithParams(kVXLogError, nullptr, err,
                        "BRController::openPath() cannot open \"%s\". Error: %d.\n",
                        qUtf8Printable(target.toString()), err);
        updateNavigationButtons();
        return err;
    }
    OpenScope scope(this, key);
    if (!scope.outermost) return kVXNoErr;
    if (resetFilter) resetFilterForOpen();
    if (folder) {
        err = mPreview->openFolder(key, resetFilter, selectFirst);
        if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    } else {
        VXExploreKey folderKey;
        err = mCatalog->keyFromPath(VXQtPath(target.pathOnly().toString(), true), &folderKey);
        if (err == kVXNoErr) {
            mSuppressBreadcrumbs = true;
            err = mPreview->openFolder(folderKey, false, false, {key});
            mSuppressBreadcrumbs = false;
            // The trail names the folder now shown.
            if (err == kVXNoErr) locationChanged();
        }
        if (err == kVXNoErr)
            selectAndShowPhoto(key);
        else if (err != kVXErrCancelled)
            VX_LOG_EVENT(err);
    }
    updateNavigationButtons();
    return err;
}

VXResult BRController::openPath(const VXExploreKey& key, bool resetFilter, bool selectFirst) {
    (void)selectFirst; // a container always opens with its first photo selected
    if (!mCatalog || !mPreview) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    int32_t itemType = 0;
    if (VXResult err = mCatalog->typeFromKey(key, &itemType)) return VX_LOG_EVENT(err);
    VXQtPath path;
    if (!isContainerType(itemType))
        if (VXResult err = mCatalog->pathForKey(key, &path)) return VX_LOG_EVENT(err);
    OpenScope scope(this, key);
    if (!scope.outermost) return kVXNoErr;
    if (resetFilter) resetFilterForOpen();
    VXResult err = kVXNoErr;
    if (isContainerType(itemType)) {
        err = mPreview->openFolder(key, false, true);
        if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
        updateNavigationButtons();
        return err;
    }
    // A photo, a video or a version: its own file's folder, with it
    // selected, then the detail view.
    VXExploreKey folderKey;
    if ((err = mCatalog->keyFromPath(VXQtPath(path.pathOnly().toString(), true), &folderKey)))
        return VX_LOG_EVENT(err);
    if (!mViewLocation || mViewLocation->key() != folderKey) {
        mSuppressBreadcrumbs = true;
        err = mPreview->openFolder(folderKey, false, false, {key});
        mSuppressBreadcrumbs = false;
        if (err != kVXNoErr) {
            if (err != kVXErrCancelled) VX_LOG_EVENT(err);
            updateNavigationButtons();
            return err;
        }
        locationChanged();
    }
    selectAndShowPhoto(key);
    updateNavigationButtons();
    return kVXNoErr;
}

VXResult BRController::openFolder(const VXExploreKey& key, bool selectPrevious) {
    if (!mPreview || !mViewLocation) return VX_LOG_EVENT(kVXErrNullObject);
    const VXExploreKey old = mViewLocation->key();
    if (old == key) return kVXNoErr;
    OpenScope scope(this, key);
    if (!scope.outermost) return kVXNoErr;
    resetFilterForOpen();
    // Going up one level: the folder left is selected in its parent.
    VXExploreKey reselect;
    if (old.isValid() && mCatalog) {
        VXQtPath oldPath, newPath;
        if (mCatalog->pathForKey(old, &oldPath) == kVXNoErr &&
            mCatalog->pathForKey(key, &newPath) == kVXNoErr && !oldPath.isEmpty() &&
            QDir::cleanPath(oldPath.pathOnly().toString()) == QDir::cleanPath(newPath.toString()))
            reselect = old;
    }
    const VXResult err = mPreview->openFolder(key, true, true);
    if (err == kVXNoErr) {
        // Only where the grid lists folders: the first photo stays selected
        // otherwise.
        if (selectPrevious && reselect.isValid() && mGridController &&
            mGridController->resultsContain(reselect)) {
            mGridController->clearSelectedBrowseItems(false);
            mGridController->selectBrowseItem(reselect, true, 1);
        }
    } else if (err != kVXErrCancelled) {
        VX_LOG_EVENT(err);
    }
    return err;
}

VXResult BRController::openSmartAlbum(const VXExploreKey& key, bool keepSelection) {
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mPreview) return VX_LOG_EVENT(kVXErrNullObject);
    // The user's own order belongs to albums: a smart album shows by date.
    if (mModel && mModel->sortParams().sortType() == kSortCustomOrder) {
        VXExploreSortParams params;
        params.setSortType(kSortByDate);
        setSortParams(params);
        if (mGridController) mGridController->setEnableCustomSortOrder(false);
    }
    OpenScope scope(this, key);
    if (!scope.outermost) return kVXNoErr;
    // A stored smart album opens as a container (its strategy reads its
    // search); the opener's open() is for search results.
    const VXResult err = mPreview->openContainer(key, true, !keepSelection);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult BRController::selectAlbum(const VXExploreKey& key, bool force, bool selectFirst) {
    if (!key.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    if (!mPreview) return VX_LOG_EVENT(kVXErrNullObject);
    // Without the albums pane there is no pane selection to follow.
    OpenScope scope(this, key);
    if (!scope.outermost) return kVXNoErr;
    const VXResult err = mPreview->openContainer(key, force, selectFirst);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult BRController::openTopLevel(BRViewStrategyType type, bool resetFilterFirst) {
    if (resetFilterFirst) resetFilterForOpen();
    auto* strategy = dynamic_cast<BRTopLevelViewStrategy*>(viewStrategy(type));
    if (!strategy || strategy->type() != type || !mPreview) return -1;
    const VXExploreKey root = strategy->rootKey();
    OpenScope scope(this, root);
    if (!scope.outermost) return kVXNoErr;
    const VXResult err = mPreview->openContainer(root, true, true);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

VXResult BRController::openTopCatalogs(bool resetSearch) {
    return openTopLevel(kBRViewStrategyTopCatalogs, resetSearch);
}
VXResult BRController::openTopAlbums(bool resetSearch) {
    return openTopLevel(kBRViewStrategyTopAlbums, resetSearch);
}
VXResult BRController::openTopDrives(bool resetSearch) {
    return openTopLevel(kBRViewStrategyTopDrives, resetSearch);
}
VXResult BRController::openCloudSource(bool resetSearch) {
    return openTopLevel(kBRViewStrategyCloudSource, resetSearch);
}
VXResult BRController::openTopNimbrel(bool resetSearch) {
    if (!viewStrategy(kBRViewStrategyTopNimbrel)) return VX_LOG_EVENT(kVXErrNotFound);
    return openTopLevel(kBRViewStrategyTopNimbrel, resetSearch);
}

VXResult BRController::openStoredLocation(BRViewLocation* stored, bool selectFirst) {
    VXResult err = kVXErrNotFound;
    if (stored) {
        switch (stored->locationType()) {
        case BRViewLocation::kFolder: {
            VXQtPath path = stored->path();
            if (path.isEmpty()) path = stored->savedPath();
            if (!path.isEmpty() && QFileInfo(path.toString()).isDir())
                err = openPath(VXQtPath(path.toString(), true), false, selectFirst);
            break;
        }
        case BRViewLocation::kAlbum:
            err = selectAlbum(stored->key(), true, selectFirst);
            break;
        case BRViewLocation::kSmartAlbum:
            err = openSmartAlbum(stored->key(), true);
            break;
        case BRViewLocation::kAllCatalogedFolders:
            err = openTopCatalogs(false);
            break;
        case BRViewLocation::kAllAlbums:
            err = openTopAlbums(false);
            break;
        case BRViewLocation::kDrives:
            err = openTopDrives(false);
            break;
        case BRViewLocation::kCloudSource:
            err = openCloudSource(false);
            break;
        default:
            break;
        }
    }
    // The open may answer 0 without a location (an open nested in another).
    if (err == kVXNoErr && mViewLocation && mViewLocation->key().isValid()) return kVXNoErr;
    selectDefaultSource();
    return err == kVXNoErr ? kVXNoErr : err;
}

// =====================================================================================
// Jumps, the default source and gone folders
// =====================================================================================

void BRController::jumpToDirSlot(const VXExploreKey& key) {
    const VXExploreKey loc = mViewLocation ? mViewLocation->key() : VXExploreKey();
    if (mDetailViewShown || mCompareViewShown) {
        bool shownHere = loc == key;
        if (!shownHere && key.isValid() && mCatalog) {
            VXQtPath path;
            IBRViewStrategy* strategy = currentViewStrategy();
            shownHere =
                strategy && mCatalog->pathForKey(key, &path) == kVXNoErr && strategy->showsFolder(path);
        }
        if (shownHere) {
            showGridView();
            return;
        }
    }
    if (!key.isValid()) return;
    if (!mPreview) return;
    VXResult err = kVXNoErr;
    {
        OpenScope scope(this, key);
        if (scope.outermost) {
            resetFilterForOpen();
            err = mPreview->openFolder(key, true, false);
        }
    }
    if (err == kVXNoErr) {
        // The folder just left stays selected in the one shown now.
        if (loc.isValid() && mGridController && mGridController->resultsContain(loc)) {
            mGridController->clearSelectedBrowseItems(false);
            mGridController->selectBrowseItem(loc, true, 1);
        }
        if (mDetailViewShown || mCompareViewShown || mMapViewShown) showGridView();
    } else if (err != kVXErrCancelled) {
        VX_LOG_EVENT(err);
    }
    updateNavigationButtons();
}

void BRController::selectDefaultSource() {
    if (mShuttingDown) return;
    // The shown folder (or a folder above it) went from the disk: the
    // nearest folder still there wins, as when the folder strategy reports
    // it; one path whichever report comes first.
    if (mViewLocation && mViewLocation->locationType() == BRViewLocation::kFolder) {
        VXQtPath shownPath = mViewLocation->path();
        if (shownPath.isEmpty()) shownPath = mViewLocation->savedPath();
        if (!shownPath.isEmpty() && !QFileInfo(shownPath.toString()).isDir() &&
            openNearestFolder(shownPath.pathOnly()))
            return;
    }
    openFirstSource();
}

void BRController::openFirstSource() {
    // The first catalogued root that exists, the first volume, the first
    // cloud-service folder that exists; else the Pictures folder.
    QList<VXQtPath> candidates;
    if (mFoldersModel) {
        for (const VXQtPath& root : mFoldersModel->catalogFolderPaths())
            if (QFileInfo(root.toString()).isDir()) {
                candidates.append(root);
                break;
            }
        const QList<VXQtPath> volumes = mFoldersModel->volumePaths();
        if (!volumes.isEmpty()) candidates.append(volumes.first());
        for (const VXQtPath& root : mFoldersModel->cloudServicePaths())
            if (QFileInfo(root.toString()).isDir()) {
                candidates.append(root);
                break;
            }
    }
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (!pictures.isEmpty()) candidates.append(VXQtPath(pictures, true));
    // A candidate that cannot be opened (gone since it was listed, a volume
    // not mounted) gives way to the next: the browser keeps a location.
    for (const VXQtPath& path : candidates)
        if (QFileInfo(path.toString()).isDir() && openPath(path, true, true) == kVXNoErr) return;
    // Nothing to open at all: the user picks a folder, or nothing is opened.
    const VXQtPath located = SXSourcesModel::instance()->locateFolder(VXQtPath());
    if (located.isEmpty()) return;
    if (VXResult err = openPath(located, true, true); err != kVXNoErr && err != kVXErrCancelled)
        VX_LOG_EVENT(err);
}

bool BRController::openNearestFolder(const VXQtPath& parent) {
    if (!mCatalog || !mPreview) return false;
    const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    for (const QString& candidate : {parent.toString(), pictures}) {
        if (candidate.isEmpty() || !QFileInfo(candidate).isDir()) continue;
        VXExploreKey key;
        if (VXResult err = mCatalog->discoverFolder(VXQtPath(candidate, true), &key)) {
            VX_LOG_EVENT(err);
            continue;
        }
        if (key.isValid() && mPreview->openFolder(key, false, true) == kVXNoErr) {
            updateNavigationButtons();
            return true;
        }
    }
    return false;
}

void BRController::openAfterFolderGone(const VXQtPath& parent) {
    if (mShuttingDown || !mCatalog || !mPreview) return;
    // The shown location may already have moved on (a second report of the
    // same folder, or the user opened something else meanwhile).
    const VXQtPath shown = mViewLocation ? mViewLocation->path() : VXQtPath();
    if (!shown.isEmpty() && QFileInfo(shown.toString()).isDir()) return;
    // The shown folder's record is gone from the catalog (its key reads no
    // path) while the folder is still on the disk: the folder itself opens
    // again, under a new record, rather than the one above it.
    if (shown.isEmpty() && mViewLocation && mViewLocation->locationType() == BRViewLocation::kFolder) {
        const QString saved = mViewLocation->savedPath().toString();
        if (!saved.isEmpty() && QFileInfo(saved).isDir()) {
            VXLogWithParams(kVXLogInfo, nullptr, kVXNoErr,
                            "BRController: the shown folder %s lost its catalog record; it opens again",
                            qPrintable(saved));
            if (openNearestFolder(VXQtPath(saved, true))) return;
        }
    }
    if (!openNearestFolder(parent)) openFirstSource();
}

void BRController::onShownFolderGone() {
    if (mShuttingDown) return;
    if (!mViewLocation || mViewLocation->locationType() != BRViewLocation::kFolder) {
        selectDefaultSource();
        return;
    }
    VXQtPath shownPath = mViewLocation->path();
    if (shownPath.isEmpty()) shownPath = mViewLocation->savedPath();
    // Another report of the same folder opened a folder that is there:
    // nothing is left to do (the first source must not replace it).
    if (!shownPath.isEmpty() && QFileInfo(shownPath.toString()).isDir()) return;
    openAfterFolderGone(shownPath.pathOnly());
}

void BRController::onGridViewCurrentPathInvalid(const VXQtPath& parent) {
    openAfterFolderGone(parent);
}

void BRController::onGridContainerActivated(const VXExploreKey& key) {
    if (!key.isValid() || !mCatalog) return;
    int32_t itemType = 0;
    if (VXResult err = mCatalog->typeFromKey(key, &itemType)) {
        VX_LOG_EVENT(err);
        return;
    }
    VXResult err = kVXNoErr;
    if (itemType == kVXExploreItemFolder)
        err = openFolder(key, false);
    else if (itemType == kVXExploreItemSmartAlbum)
        err = openSmartAlbum(key, false);
    else
        err = selectAlbum(key, false, true);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

void BRController::onAlbumSelectionChanged(const VXExploreGlobalID& id) {
    VXExploreKey key;
    if (!id.isEmpty() && mCatalog) mCatalog->keyForGuid(id, &key);
    if (!key.isValid()) {
        selectDefaultSource();
        return;
    }
    const bool fromDetail = mDetailViewShown || mCompareViewShown;
    const VXResult err = selectAlbum(key, fromDetail, true);
    if (err != kVXNoErr && err != kVXErrCancelled) {
        VX_LOG_EVENT(err);
        return;
    }
    if (fromDetail) showGridView();
}

int BRController::onSmartAlbumSelectionChanged(const VXExploreGlobalID& id) {
    if (id.isEmpty()) return kVXNoErr;
    // A date album of the "Dates" pane lives in the pane only: opened as a
    // search result of the smart-album view.
    if (VXRefOwner<VXExploreSmartAlbum> date(virtualSmartAlbumCopy(VXExploreKey(id))); date) {
        if (!mPreview) return VX_LOG_EVENT(kVXErrNullObject);
        const bool fromDetail = mDetailViewShown || mCompareViewShown;
        const VXResult err = mPreview->open(date->key(), false);
        if (err != kVXNoErr && err != kVXErrCancelled) return VX_LOG_EVENT(err);
        if (err == kVXNoErr && fromDetail) showGridView();
        return err;
    }
    if (!mCatalog) return kVXNoErr;
    VXExploreKey key;
    if (VXResult err = mCatalog->keyForGuid(id, &key)) return VX_LOG_EVENT(err);
    int32_t itemType = 0;
    if (VXResult err = mCatalog->typeFromKey(key, &itemType)) return VX_LOG_EVENT(err);
    if (itemType != kVXExploreItemSmartAlbum) return kVXNoErr;
    const bool fromDetail = mDetailViewShown || mCompareViewShown;
    // Without selecting a first photo: that selection raced with the search
    // the album runs as it opens, and the grid could end up without its
    // photos.
    const VXResult err = openSmartAlbum(key, true);
    if (err == kVXNoErr && fromDetail) showGridView();
    return err;
}

void BRController::onRecentItemClicked(QListWidgetItem* item) {
    QMutexLocker lock(&mRecentItemMutex);
    if (!item || !mCatalog) return;
    // A row of the recent pane names its item through the pane (and only
    // while the pane lists real items: the placeholder opens nothing); a
    // row of another list carries its key itself.
    VXExploreKey key;
    if (mRecentPane && mRecentPane->listWidget() == item->listWidget()) {
        if (!mRecentPane->hasItems()) return;
        key = mRecentPane->keyForItem(item);
    } else {
        key = VXExploreKey::fromVariant(item->data(kRecentItemKeyRole));
    }
    if (!key.isValid()) return;
    VXQtPath path;
    const VXResult read = mCatalog->pathForKey(key, &path);
    // A version is shown through its own file; any other item whose file
    // is gone is disabled in place of an open.
    const bool version = key.itemType() == kVXExploreItemVersion;
    if (!version && (read != kVXNoErr || path.isEmpty() || !QFileInfo::exists(path.toString()))) {
        item->setFlags(Qt::NoItemFlags);
        return;
    }
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    const VXResult err = openPath(key, true, false);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
}

VXResult BRController::runTileAction(const QString& action) {
    if (action == QLatin1String("openDesktop")) {
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) return VX_LOG_EVENT(kVXErrNotFound);
        return openPath(VXQtPath(desktop, true), true, true);
    }
    if (action == QLatin1String("openDefaultLocation")) {
        selectDefaultSource();
        return kVXNoErr;
    }
    if (action == QLatin1String("showTopCatalogs")) return openTopCatalogs(true);
    if (action == QLatin1String("showTopDrives")) return openTopDrives(true);
    if (action == QLatin1String("showTopAlbums")) return openTopAlbums(true);
    if (action == QLatin1String("showCloudSources")) return openCloudSource(true);
    if (action == QLatin1String("showGettingStarted")) {
        if (BRPlugin* plugin = BRPlugin::existingInstance()) plugin->onShowFirstRun();
        return kVXNoErr;
    }
    if (action == QLatin1String("sortelle")) return showFindSimilar();
    return notBuilt(qPrintable(QStringLiteral("tile ") + action));
}

// =====================================================================================
// Breadcrumbs, arrows and the remembered location
// =====================================================================================

void BRController::locationChanged() {
    IBRViewStrategy* strategy = currentViewStrategy();
    if (!strategy || !mViewLocation) return;
    VXQtPath shown;
    if (mViewLocation->locationType() == BRViewLocation::kFolder && mCatalog)
        mCatalog->pathFromKey(mViewLocation->key(), &shown);
    showFolderReadability(shown);
    if (mBreadcrumbs && !strategy->buildBreadcrumbs(mBreadcrumbs)) {
        mBreadcrumbs->updateBreadcrumbs(mViewStrategyType, mViewLocation->key());
        // The detail and compare views add their photo after the trail.
        mBreadcrumbs->appendSourceBreadcrumb();
    }
    updateSecondaryBreadcrumbs();
    emit folderBrowsed(mViewLocation->key());
}

void BRController::showFolderReadability(const VXQtPath& folder) {
    QString message;
    const QString path = folder.toString();
    if (!path.isEmpty() && QFileInfo(path).isDir()) {
        // Reading the folder itself tells why it cannot be listed; the
        // catalog sees an unreadable folder as an empty one.
        errno = 0;
        DIR* dir = ::opendir(QFile::encodeName(path).constData());
        const int error = dir ? 0 : errno;
        if (dir) ::closedir(dir);
        if (error) {
            const QString why = error == EACCES || error == EPERM
                                    ? tr("You do not have permission to read it.")
                                    : QString::fromLocal8Bit(std::strerror(error));
            message = tr("The folder \"%1\" cannot be read. %2").arg(QDir::toNativeSeparators(path), why);
            static QSet<QString> logged;
            if (!logged.contains(path)) {
                logged.insert(path);
                VXLogWithParams(kVXLogError, "BRController", kVXErrAccessDenied,
                                "The folder %s cannot be read: %s", qUtf8Printable(path),
                                std::strerror(error));
            }
        }
    }
    mFolderMessage = message;
    refreshGridMessage();
}

QString BRController::gridMessage() const {
    return mGridView ? mGridView->message() : QString();
}

void BRController::onRebuildBreadcrumbs() {
    locationChanged();
}

void BRController::saveViewLocation(BRViewLocation* location, bool withSelection) {
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings || !location) return;
    settings->setBrowseLastBrowsedLocationData(location->getData());
    if (withSelection) {
        settings->setBrowseSelectedKeys(selectedKeys(true));
        settings->setBrowseMostSelectedKey(mGridController ? mGridController->mostSelectedKey()
                                                           : VXExploreKey());
        int32_t mode = 1;
        if (mDetailViewShown)
            mode = mHost && mHost->isFilmstripLayout() ? 3 : 2;
        else if (mCompareViewShown)
            mode = 4;
        else if (mMapViewShown)
            mode = 5;
        settings->setBrowsePrimaryWindowViewMode(mode);
    }
    settings->writeAll();
}

// =====================================================================================
// Queries, sources and moved folders
// =====================================================================================

bool BRController::isKeyInCurrentView(const VXExploreKey& key) {
    if (!mViewLocation || !key.isValid()) return false;
    const VXExploreKey shown = mViewLocation->key();
    if (key == shown) return true;
    if (!mShowSubfolders || !shown.isValid() || !mCatalog) return false;
    // The item lies under the shown folder when its path does (whole
    // components): two path reads whatever the size of the tree.
    VXQtPath shownPath, itemPath;
    if (VXResult err = mCatalog->pathForKey(shown, &shownPath)) {
        VX_LOG_EVENT(err);
        return false;
    }
    if (VXResult err = mCatalog->pathForKey(key, &itemPath)) {
        VX_LOG_EVENT(err);
        return false;
    }
    return BRUtils::isSameOrInsidePath(itemPath.toString(), shownPath.toString());
}

VXResult BRController::setShowSubfolders(bool on, bool fromCheckbox) {
    (void)fromCheckbox;
    if (on == mShowSubfolders) return kVXNoErr;
    mShowSubfolders = on;
    if (mGridController) mGridController->setEnableCustomSortOrder(!on);
    if (on && mHost) mHost->trackFeature(QString::fromLatin1(kVXAnalyticsBrowseShowSubFolders));
    if (on && mModel && mModel->sortParams().sortType() == kSortCustomOrder) {
        VXExploreSortParams params = mModel->sortParams();
        params.setSortType(kSortByDate);
        setSortParams(params);
        if (TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr)
            combo->setSortType(kSortByDate);
    }
    // The user's own order is kept only for what the folder itself holds.
    if (TessolSortComboBox* combo = mHost ? mHost->sortComboBox() : nullptr) combo->enableCustomSort(!on);
    // An open searches after the box followed it.
    if (mHoldSubfolderSearch) return kVXNoErr;
    // The shown source's search again, with or without what lies below it.
    return mStrategyLink && currentViewStrategy() ? mStrategyLink->performSearch() : kVXNoErr;
}

VXQtPath BRController::catalogedRootFor(const VXQtPath& folder) const {
    if (!mFoldersModel || folder.isEmpty()) return VXQtPath();
    const QString text = QDir::cleanPath(folder.toString());
    QString best;
    for (const VXQtPath& root : mFoldersModel->catalogFolderPaths()) {
        const QString rootText = QDir::cleanPath(root.toString());
        if (rootText.size() > best.size() && BRUtils::isSameOrInsidePath(text, rootText)) best = rootText;
    }
    return best.isEmpty() ? VXQtPath() : VXQtPath(best, true);
}

void BRController::subfolderCheckboxState(const VXExploreKey& key, bool force, bool* applicable,
                                          bool* checked, QString* text) {
    bool isApplicable = false;
    bool isChecked = false;
    QString label;
    if ((force || mViewStrategyType <= kBRViewStrategyFolder) && key.isValid() && mCatalog) {
        int32_t itemType = 0;
        if (VXResult err = mCatalog->typeFromKey(key, &itemType)) {
            VX_LOG_EVENT(err);
        } else if (itemType == kVXExploreItemFolder) {
            VXQtPath path;
            if (VXResult err = mCatalog->pathForKey(key, &path))
                VX_LOG_EVENT(err);
            else
                isApplicable = !catalogedRootFor(path).isEmpty();
            label = tr("Show Sub-Folder Contents");
        } else if (itemType == kVXExploreItemStaticAlbum) {
            isApplicable = true;
            label = tr("Show Sub-Album Contents");
        }
        if (!isApplicable) label.clear();
        isChecked = isApplicable && showSubfolders();
    }
    if (applicable) *applicable = isApplicable;
    if (checked) *checked = isChecked;
    if (text) *text = label;
}

void BRController::hideShowSubfoldersCheckbox() {
    if (!mHost) return;
    if (TessolCheckBox* box = mHost->subfolderCheckbox()) {
        const QSignalBlocker quiet(box);
        box->setChecked(false);
    }
    mHost->showSubfolderOption(false);
}

void BRController::updateShowSubfoldersCheckbox(const VXExploreKey& key) {
    if (!key.isValid() || mViewStrategyType > kBRViewStrategyFolder) {
        hideShowSubfoldersCheckbox();
        return;
    }
    // A folder opened anew takes the choice remembered for its source root
    // (the root picked in the sources pane, or its catalogued root); while
    // it stays shown the option is what the user or the program last set.
    if (key != mSubfolderKey) {
        mSubfolderKey = key;
        int32_t itemType = 0;
        VXQtPath path;
        SXSettings* settings = SXSettings::sharedInstance();
        if (settings && mCatalog && mCatalog->typeFromKey(key, &itemType) == kVXNoErr &&
            itemType == kVXExploreItemFolder && mCatalog->pathForKey(key, &path) == kVXNoErr &&
            !catalogedRootFor(path).isEmpty()) {
            const QString folder = QDir::cleanPath(path.toString());
            bool remembered = false;
            for (const VXQtPath& listed : settings->subfolderViewRoots())
                if (BRUtils::isSameOrInsidePath(folder, QDir::cleanPath(listed.toString())))
                    remembered = true;
            const bool held = mHoldSubfolderSearch;
            mHoldSubfolderSearch = true;
            setShowSubfolders(remembered);
            mHoldSubfolderSearch = held;
        }
    }
    bool applicable = false, checked = false;
    QString text;
    subfolderCheckboxState(key, false, &applicable, &checked, &text);
    if (mHost) {
        if (TessolCheckBox* box = mHost->subfolderCheckbox()) {
            const QSignalBlocker quiet(box);
            box->setChecked(checked);
            if (!text.isEmpty()) box->setText(text);
        }
        // The box belongs to the grid: the other views hide it.
        mHost->showSubfolderOption(applicable && isGridView());
    }
    const bool held = mHoldSubfolderSearch;
    mHoldSubfolderSearch = true;
    setShowSubfolders(checked);
    mHoldSubfolderSearch = held;
}

void BRController::onShowSubFolderCheckboxClickedSlot(bool checked) {
    // The choice is remembered for the source's root: the root picked in
    // the sources pane, else the catalogued root that holds the folder.
    VXQtPath root;
    if (mCurrentSourceType == 1 && !mCurrentSourcePath.isEmpty())
        root = VXQtPath(QDir::cleanPath(mCurrentSourcePath.toString()), true);
    else if (mViewLocation && mViewLocation->locationType() == BRViewLocation::kFolder && mCatalog) {
        VXQtPath path;
        if (mCatalog->pathForKey(mViewLocation->key(), &path) == kVXNoErr) root = catalogedRootFor(path);
    }
    if (SXSettings* settings = SXSettings::sharedInstance(); settings && !root.isEmpty()) {
        if (checked)
            settings->addSubfolderViewRoot(root);
        else
            settings->removeSubfolderViewRoot(root);
        settings->writeAll();
    }
    if (mViewLocation) mSubfolderKey = mViewLocation->key();
    const VXResult err = setShowSubfolders(checked, true);
    if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    // The box shows what the grid shows.
    if (TessolCheckBox* box = mHost ? mHost->subfolderCheckbox() : nullptr) {
        const QSignalBlocker quiet(box);
        box->setChecked(mShowSubfolders);
    }
}

void BRController::setCurrentSource(const VXQtPath& path, int32_t type, const QString& text) {
    mCurrentSourcePath = path;
    mCurrentSourceType = type;
    mCurrentSourceText = text;
}

void BRController::followRename(const VXQtPath& oldPath, const VXQtPath& newPath) {
    if (!mViewLocation || !mCatalog || oldPath.isEmpty() || newPath.isEmpty()) return;
    const QString oldText = QDir::cleanPath(oldPath.toString());
    // Where the location stands: the catalog's path of its key, unless the
    // catalog already names the new place and only the stored path is the
    // old one. "/a/b" moved holds "/a/b/c", never "/a/bc".
    VXQtPath current;
    if (mCatalog->pathForKey(mViewLocation->key(), &current) != kVXNoErr) current = VXQtPath();
    QString currentText = QDir::cleanPath(current.toString());
    if (current.isEmpty() || !BRUtils::isSameOrInsidePath(currentText, oldText))
        currentText = QDir::cleanPath(mViewLocation->savedPath().toString());
    if (!BRUtils::isSameOrInsidePath(currentText, oldText)) return;
    const QString rest = currentText.mid(oldText.size());
    const VXQtPath moved(QDir::cleanPath(newPath.toString()) + rest, true);
    VXExploreKey key;
    if (VXResult err = mCatalog->keyFromPath(moved, &key)) {
        VX_LOG_EVENT(err);
        return;
    }
    if (key != mViewLocation->key() && mGridController) mGridController->setCurrentContainer(key);
    mViewLocation->setKeyAndType(key, mViewLocation->locationType());
    mViewLocation->setPath(moved);
    locationChanged();
    saveViewLocation(mViewLocation, false);
}

int BRController::navigateUp() {
    if (!mCatalog || !mViewLocation) return kVXErrNullObject;
    VXQtPath path;
    if (VXResult err = mCatalog->pathForKey(mViewLocation->key(), &path)) return err;
    VXExploreKey parent;
    if (VXResult err = mCatalog->keyFromPath(VXQtPath(path.pathOnly().toString(), true), &parent)) return err;
    return openFolder(parent, true);
}

QString BRController::navigationState() const {
    if (!mViewLocation) return QString();
    return QStringLiteral("%1 %2 %3")
        .arg(int(mViewStrategyType))
        .arg(mViewLocation->locationType())
        .arg(mViewLocation->path().toString());
}
