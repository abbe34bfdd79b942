// Browse coming back: the restore at activation (the saved location, the
// selection and the view), what a returning run hands over (a copy it made,
// photos for the shown album, a photo it saved), and the keys another module
// takes along when the user switches to it.
//
// The restore never leaves the browser without a location: a saved location
// of a kind this build does not know, a folder gone from the disk, an album
// or a smart album the catalog cannot read, any open that fails: the
// default source opens instead.

#include "brplugin.h"

#include <QFileInfo>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include "brcontroller.h"
#include "brdetailviewcontroller.h"
#include "brdetailviewiterator.h"
#include "brgridcontroller.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "sxhostconfig.h"
#include "sxplugin.h"
#include "sxpluginmgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFDoc.h"
#include "vx/moduleframework/KMFDocContextMap.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/moduleframework/KMFPluginTransaction.h"

namespace {

// The primary window's view modes the restore reads.
constexpr int32_t kPrimaryDetail = 2;
constexpr int32_t kPrimaryFilmstrip = 3;
constexpr int32_t kPrimaryCompare = 4;
constexpr int32_t kPrimaryMap = 5;

// The last view indexes of a module's run description.
constexpr int32_t kLastViewDetail = 1;
constexpr int32_t kLastViewCompare = 2;
constexpr int32_t kLastViewMap = 3;

} // namespace

bool BRPlugin::itemMadeCopy(const VXQtPath& original, const VXQtPath& result) {
    if (result.isEmpty() || original.isEmpty()) return false;
    if (QFileInfo(result.toString()).absoluteFilePath() == QFileInfo(original.toString()).absoluteFilePath())
        return false;
    // A result beside an original that is gone is the original renamed or
    // replaced, not a copy.
    return QFileInfo::exists(original.toString()) && QFileInfo::exists(result.toString());
}

VXResult BRPlugin::openFolderPath(const VXQtPath& folder, bool force, bool selectFirst) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!mController || !mController->preview()) return VX_LOG_EVENT(kVXErrInternal);
    if (!catalog) return VX_LOG_EVENT(kVXErrNotSupported);
    if (folder.isEmpty() || !QFileInfo(folder.toString()).isDir()) return kVXErrNotFound;
    VXExploreKey key;
    if (catalog->keyFromPath(VXQtPath(folder.toString(), true), &key) != kVXNoErr || !key.isValid()) {
        if (VXResult err = VX_LOG_EVENT(catalog->discoverFolder(VXQtPath(folder.toString(), true), &key)))
            return err;
    }
    return mController->preview()->openFolder(key, force, selectFirst);
}

VXResult BRPlugin::addTransactionToAlbum(const VXExploreKey& album, KMFPluginTransaction* transaction) {
    if (!transaction) return VX_LOG_EVENT(kVXErrInternal);
    if (transaction->canceled()) return kVXNoErr;
    QList<VXQtPath> paths;
    for (int i = 0; i < transaction->numItems(); ++i) {
        KMFPluginTransaction::Item item;
        if (transaction->itemAtIndex(i, &item) && !item.result.isEmpty() &&
            item.result.toString() != item.original.toString())
            paths.append(item.result);
    }
    if (paths.isEmpty()) return kVXNoErr;
    // The results join the album at once, not undoably: the run that made
    // them is not the browser's to undo.
    if (!mController) return VX_LOG_EVENT(kVXErrInternal);
    return VX_LOG_EVENT(mController->addPathsToAlbum(album, paths, false));
}

VXResult BRPlugin::openSavedLocation(BRViewLocation* location, KMFPluginTransaction* transaction,
                                     bool selectFirst) {
    if (!location || !mController) return kVXErrInternal;
    if (location->locationType() == BRViewLocation::kAlbum && transaction)
        addTransactionToAlbum(location->key(), transaction);
    // Navigation opens it by its kind; what cannot open gives the default
    // source there.
    return mController->openStoredLocation(location, selectFirst);
}

void BRPlugin::selectCreatedCopy(KMFPluginTransaction* transaction) {
    if (!transaction || transaction->canceled() || transaction->numItems() != 1 || !mController) return;
    KMFPluginTransaction::Item item;
    if (!transaction->itemAtIndex(0, &item) || !itemMadeCopy(item.original, item.result)) return;
    selectPathInItsFolder(item.result, true);
}

bool BRPlugin::selectPathInItsFolder(const VXQtPath& path, bool inItsFolder) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    BRGridController* grid = mController ? mController->gridController() : nullptr;
    if (!catalog || !grid || path.isEmpty()) return false;
    // Catalogued before its folder opens, so the folder's grid holds it.
    VXExploreKey key;
    if (catalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) {
        bool found = false;
        if (VX_LOG_EVENT(catalog->discoverPhoto(path, &found)) != kVXNoErr || !found) return false;
        if (VX_LOG_EVENT(catalog->keyFromPath(path, &key)) != kVXNoErr) return false;
    }
    const QString folder = QFileInfo(path.toString()).absolutePath();
    // What is selected now (the selection the restore put back, the
    // original of a new file) gives way to the photo once it shows.
    const QList<VXExploreKey> replaceable = grid->selectionKeys();
    if ((inItsFolder && QFileInfo(mController->currentFolder()).absoluteFilePath() != folder) ||
        !grid->resultsContain(key)) {
        // Without a first photo chosen for it: the photo is the selection.
        if (openFolderPath(VXQtPath(folder, true), true, false) != kVXNoErr) return false;
        mController->showGridView();
    }
    mController->selectKey(key);
    grid->ensureKeyVisible(key, true);
    // A photo written since the folder was last listed joins the grid when
    // its search runs again, and a search still under way lists the folder
    // afresh without a selection: the photo is selected once it shows.
    selectWhenShown(key, folder, 0, replaceable);
    return true;
}

void BRPlugin::selectWhenShown(const VXExploreKey& key, const QString& folder, int attempt,
                               const QList<VXExploreKey>& replaceable, int held) {
    // 100 ms apart, a minute at most: a busy machine lists a new photo late.
    constexpr int kAttempts = 600;
    // The selection holds once it has stood this many checks in a row with
    // no search of the grid running or waiting: a search under way when the
    // photo was first selected lists the folder afresh without a selection.
    constexpr int kHeld = 5;
    if (!mController || !mController->isControllerActive() || attempt >= kAttempts) return;
    BRGridController* grid = mController->gridController();
    // The user went elsewhere meanwhile.
    if (!grid || QFileInfo(mController->currentFolder()).absoluteFilePath() != folder) return;
    int next = 0;
    if (grid->gridKeysContains(key)) {
        const QList<VXExploreKey> now = grid->selectionKeys();
        if (!grid->isSelected(key)) {
            // The user chose something else meanwhile: theirs stays.
            if (!now.isEmpty() && now != replaceable) return;
            mController->selectKey(key);
            grid->ensureKeyVisible(key, true);
        } else if (!grid->searchRunning() && !grid->searchPending()) {
            next = held + 1;
            if (next >= kHeld) return;
        }
    } else if (attempt % 10 == 9) {
        mController->refreshShownSource();
    }
    QPointer<BRPlugin> self(this);
    QTimer::singleShot(100, this, [self, key, folder, attempt, replaceable, next] {
        if (self) self->selectWhenShown(key, folder, attempt + 1, replaceable, next);
    });
}

void BRPlugin::selectReturnedPhoto(KMFPluginTransaction* transaction) {
    if (!transaction || !mController) return;
    BRGridController* grid = mController->gridController();
    VXExploreService* catalog = VXExploreService::sharedInstance();
    KMFPluginTransaction::Item item;
    if (!grid || !catalog || transaction->numItems() < 1 || !transaction->itemAtIndex(0, &item)) {
        VXLogWithParams(kVXLogInfo, "BRPlugin", kVXErrNotFound,
                        "The edit module's run names no photo to come back to (%d items).",
                        int(transaction->numItems()));
        return;
    }
    const VXQtPath path = !transaction->canceled() && !item.result.isEmpty() ? item.result : item.original;
    if (path.isEmpty() || !QFileInfo(path.toString()).isFile()) {
        VXLogWithParams(
            kVXLogInfo, "BRPlugin", kVXErrNotFound,
            "The photo the edit module worked on (%s) is not a file: browse stays where it opened.",
            qPrintable(path.toString()));
        return;
    }
    // Shown and selected already (browse was left on its folder): the
    // selection the restore put back stays as it is.
    VXExploreKey key;
    if (catalog->keyFromPath(path, &key) == kVXNoErr && key.isValid() && grid->resultsContain(key)) {
        if (grid->selectionKeys().isEmpty() && !grid->mostSelectedKey().isValid()) {
            mController->selectKey(key);
            grid->ensureKeyVisible(key, true);
        }
        return;
    }
    if (!selectPathInItsFolder(path, false))
        VXLogWithParams(kVXLogInfo, "BRPlugin", kVXErrNotFound,
                        "The photo the edit module worked on (%s) could not be shown in its folder.",
                        qPrintable(path.toString()));
}

void BRPlugin::restoreLocation(KMFPluginTransaction* transaction) {
    if (!mController || !mState) return;
    SXSettings* s = SXSettings::sharedInstance();
    BRGridController* grid = mController->gridController();

    // 1-3: the view and the selection to come back to.
    bool detail = mState->mWasDetailView;
    bool compare = false;
    bool map = false;
    VXExploreKey most = grid ? grid->mostSelectedKey() : VXExploreKey();
    QList<VXExploreKey> selected = grid ? grid->selectionKeys() : QList<VXExploreKey>();
    if (most.isValid()) {
        selected.append(most);
    } else if (s && s->browseMostSelectedKey().isValid()) {
        most = s->browseMostSelectedKey();
        selected = s->browseSelectedKeys();
    } else {
        // What browse kept when it was left (the grid let it go since, and
        // the settings hold none).
        selected = mState->selectedKeys(&most);
    }
    // The detail view comes back on the photo it showed.
    if (detail && mState->mCurrentKey.isValid()) most = mState->mCurrentKey;
    const int32_t primary = s ? s->browsePrimaryWindowViewMode() : 1;
    SXPluginMgr* mgr = SXPluginMgr::instance();
    if (SXPlugin* current = mgr ? mgr->currentPlugin() : nullptr) {
        const int32_t last = current->runInfo().lastViewIndex();
        if (last == kLastViewDetail || primary == kPrimaryDetail || primary == kPrimaryFilmstrip) {
            detail = true;
        } else if (last == kLastViewCompare || primary == kPrimaryCompare) {
            detail = false, compare = true;
        } else if (last == kLastViewMap || primary == kPrimaryMap) {
            detail = false, map = true;
        }
    }

    // 4: what the grid shows now, in case the opens below select nothing.
    const QList<VXExploreKey> previousSelection = grid ? grid->selectionKeys() : QList<VXExploreKey>();
    const VXExploreKey previousMost = grid ? grid->mostSelectedKey() : VXExploreKey();

    // 5: the left tab.
    if (KMFHost* h = host()) {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        if (config && config->isResizeProduct()) {
            h->setLeftTabVisible(QStringLiteral("Presets"), false);
            h->selectLeftTab(QStringLiteral("Browse"));
        } else if (s && !s->lastBrowsedTab().isEmpty()) {
            h->selectLeftTab(s->lastBrowsedTab());
        }
    }

    // 6-7: the location.
    BRViewLocation* saved = nullptr;
    if (s) {
        const QByteArray data = s->browseLastBrowsedLocationData();
        if (!data.isEmpty()) {
            saved = new BRViewLocation();
            if (VX_LOG_EVENT(saved->setData(data)) != kVXNoErr) {
                saved->Release();
                saved = nullptr;
            }
        }
    }
    mRestoreOpenedDefault = false;
    VXLogWithParams(kVXLogInfo, "BRPlugin", kVXNoErr, "Browse opens the stored location %d (%s).",
                    saved ? int(saved->locationType()) : -1,
                    saved ? qPrintable(saved->key().show()) : "none stored");
    if (!saved || saved->locationType() == BRViewLocation::kNone) {
        mRestoreOpenedDefault = true;
        mController->selectDefaultSource();
    } else {
        // The sub-folder switch comes back with the controller's own
        // setting of it (mShowSubfolders is kept for it).
        if (openSavedLocation(saved, transaction, !most.isValid()) != kVXNoErr) mRestoreOpenedDefault = true;
    }
    if (saved) saved->Release();

    // 8: the selection, where the location holds it.
    if (grid) {
        if (most.isValid() && grid->resultsContain(most)) {
            mController->selectKey(most);
            grid->ensureKeyVisible(most, true);
            selected.removeAll(most);
            QList<VXExploreKey> present;
            for (const VXExploreKey& key : std::as_const(selected))
                if (grid->resultsContain(key) && !present.contains(key)) present.append(key);
            if (!present.isEmpty()) mController->setSelectedKeys(present, 2, false);
        }
    }

    // 9: the copy a single-photo run made, else the photo the run worked on.
    selectCreatedCopy(transaction);
    selectReturnedPhoto(transaction);

    // 10: nothing selected now: the grid's earlier selection, where it is.
    if (grid && grid->selectionKeys().isEmpty() && !previousSelection.isEmpty()) {
        QList<VXExploreKey> present;
        for (const VXExploreKey& key : previousSelection)
            if (grid->resultsContain(key)) present.append(key);
        if (!present.isEmpty()) {
            const VXExploreKey first = present.contains(previousMost) ? previousMost : present.first();
            mController->selectKey(first);
            present.removeAll(first);
            if (!present.isEmpty()) mController->setSelectedKeys(present, 2, false);
            grid->ensureKeyVisible(first, true);
        }
    }

    // 12: the view.
    if (detail) {
        if (BRDetailViewIterator* iterator = mController->detailViewIterator()) iterator->reset(true);
        if (KMFHost* h = host(); h && primary == kPrimaryFilmstrip) h->setFilmstripVisible(true);
        mController->showDetailView();
    } else if (compare) {
        if (!mController->openCompareView()) mController->showGridView();
    } else if (map) {
        mController->showMapView();
    } else {
        mController->showGridView();
    }

    // 13-14.
    mController->updateStatusText();
    mController->updateNavigationButtons();
    if (s && s->browseDebug() != 0) {
        if (!mPerformanceStatsTimer) {
            mPerformanceStatsTimer = new QTimer(this);
            mPerformanceStatsTimer->setObjectName(QStringLiteral("mPerformanceStatsTimer"));
            connect(mPerformanceStatsTimer, &QTimer::timeout, this, &BRPlugin::onUpdatePerformanceStats);
        }
        mPerformanceStatsTimer->start(1000);
    }
}

int BRPlugin::filesToOpenOnSwitch(QList<VXExploreKey>& keys, KMFDocContextMap*& contextMap) {
    keys.clear();
    contextMap = nullptr;
    if (!mController || !mController->isStarted()) return kVXNoErr;
    keys = mController->targetKeys(false, false);
    if (keys.isEmpty()) return kVXNoErr;
    contextMap = new KMFDocContextMap();
    const QString view = mController->viewLocation() ? mController->viewLocation()->key().value() : QString();
    auto* context = new KMFDocContext(view, int32_t(mController->currentViewStrategyType()));
    contextMap->setContext(keys.first().value(), context);
    context->Release();
    return kVXNoErr;
}

void BRPlugin::handleFiles(const QList<VXQtPath>& paths) {
    if (paths.isEmpty() || !mController) return;
    const QFileInfo first(paths.first().toString());
    if (first.isDir()) {
        openFolderPath(VXQtPath(first.absoluteFilePath(), true), true, true);
        return;
    }
    const VXQtPath folder(first.absolutePath(), true);
    if (openFolderPath(folder, false, false) != kVXNoErr) return;
    QStringList files;
    for (const VXQtPath& path : paths)
        files.append(path.toString());
    mController->selectPaths(files);
    if (paths.size() == 1) mController->showDetailView();
}

void BRPlugin::docDidSave(const KMFDocSaveMsg& message) {
    struct Count {
        uint32_t& count;
        ~Count() { ++count; }
    } counted{mDocSaveCount};
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog || !mController || message.path.isEmpty()) return;
    const VXQtPath path(message.path);
    VXExploreKey key;
    if (catalog->keyFromPath(path, &key) != kVXNoErr || !key.isValid()) {
        // A new file: the catalog learns of it now.
        bool found = false;
        if (VX_LOG_EVENT(catalog->discoverPhoto(path, &found)) != kVXNoErr || !found) return;
        if (VX_LOG_EVENT(catalog->keyFromPath(path, &key)) != kVXNoErr) return;
    } else {
        mController->invalidateCachedPreview(key, true, true);
    }
    const QString folder = QFileInfo(message.path).absolutePath();
    if (QFileInfo(mController->currentFolder()).absoluteFilePath() == folder) mRefreshGridOnActivate = true;
    // The saved pixels stand upright: the catalog's orientation follows, so
    // the grid does not turn the new rendering a second time.
    VXExploreBaseItem* item = nullptr;
    if (VX_LOG_EVENT(catalog->readCopy(key, 0, &item)) != kVXNoErr || !item) return;
    VXResult written = kVXNoErr;
    if (item->hasMetadata() && item->metadata().orientation != 1) {
        VXExploreMetadata metadata = item->metadata();
        metadata.orientation = 1;
        item->setMetadata(metadata);
        written = VX_LOG_EVENT(catalog->update(item, kVXExploreWriteProperties, QString()));
    }
    item->Release();
    if (written != kVXNoErr) return;
    if (mController->isDetailView())
        if (BRDetailViewIterator* iterator = mController->detailViewIterator();
            iterator && iterator->currentKey() == key)
            if (BRDetailViewController* detail = mController->detailViewController())
                VX_LOG_EVENT(detail->load(key, false, false));
}
