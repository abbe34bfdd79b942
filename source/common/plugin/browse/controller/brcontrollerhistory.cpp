// The browse controller's history of locations: every location the grid
// opens is remembered after the one it replaced, and going back (Ctrl+Up in
// the detail and compare views, and whoever removes the shown location)
// reopens the one before. A location that is gone since (a folder deleted
// or moved away, an album deleted) is skipped, never shown empty.
//
// GUI thread only.
#include <QDir>
#include <QFileInfo>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brpreview.h"
#include "brviewlocation.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

// Enough for any walk back a user makes; older steps are dropped.
constexpr int kHistoryLimit = 64;

} // namespace

struct BRController::LocationHistory {
    struct Entry {
        VXExploreKey key;
        int32_t locationType = BRViewLocation::kNone;
        QString path; // the folder's path when it was shown
    };
    QList<Entry> back;
    Entry current;
    bool hasCurrent = false;
    // Set while going back: the open that follows replaces the current
    // entry without adding the one left.
    bool replaying = false;
};

void BRController::startupLocationHistory() {
    mHistory = std::make_shared<LocationHistory>();
    if (mPreview)
        connect(mPreview.get(), &BRPreview::keyOpen, this,
                [this](VXExploreKey) { recordLocationInHistory(); });
}

void BRController::recordLocationInHistory() {
    if (!mHistory || !mViewLocation || !mViewLocation->key().isValid()) return;
    LocationHistory::Entry entry;
    entry.key = mViewLocation->key();
    entry.locationType = mViewLocation->locationType();
    entry.path = mViewLocation->path().toString();
    LocationHistory& h = *mHistory;
    if (h.hasCurrent && h.current.key == entry.key) {
        h.current = entry;
        return;
    }
    if (h.hasCurrent && !h.replaying) {
        h.back.append(h.current);
        while (h.back.size() > kHistoryLimit)
            h.back.removeFirst();
    }
    h.current = entry;
    h.hasCurrent = true;
}

int BRController::locationHistoryDepth() const {
    return mHistory ? mHistory->back.size() : 0;
}

void BRController::goBack() {
    goBackInHistory();
}

bool BRController::goBackInHistory() {
    // Inside another open (a handler of its signals) nothing would open:
    // the history stays as it is.
    if (!mHistory || !mCatalog || mShuttingDown || mOpenInProgress) return false;
    LocationHistory& h = *mHistory;
    const VXExploreKey shownKey = mViewLocation ? mViewLocation->key() : VXExploreKey();
    while (!h.back.isEmpty()) {
        const LocationHistory::Entry entry = h.back.takeLast();
        if (entry.key == shownKey) continue;
        // The item must still be there: a folder on disk, an album or a
        // smart album in the catalog.
        int32_t itemType = 0;
        const bool topLevel = entry.locationType >= BRViewLocation::kAllCatalogedFolders &&
                              entry.locationType <= BRViewLocation::kCloudSource;
        if (!topLevel && mCatalog->typeFromKey(entry.key, &itemType) != kVXNoErr) continue;
        VXResult err = kVXErrNotFound;
        h.replaying = true;
        switch (entry.locationType) {
        case BRViewLocation::kFolder: {
            VXQtPath path;
            if (mCatalog->pathForKey(entry.key, &path) == kVXNoErr && !path.isEmpty() &&
                QFileInfo(path.toString()).isDir())
                err = openFolder(entry.key, true);
            break;
        }
        case BRViewLocation::kAlbum:
            err = selectAlbum(entry.key, true, true);
            break;
        case BRViewLocation::kSmartAlbum:
            err = openSmartAlbum(entry.key, false);
            break;
        case BRViewLocation::kAllCatalogedFolders:
            err = openTopCatalogs(true);
            break;
        case BRViewLocation::kAllAlbums:
            err = openTopAlbums(true);
            break;
        case BRViewLocation::kDrives:
            err = openTopDrives(true);
            break;
        case BRViewLocation::kCloudSource:
            err = openCloudSource(true);
            break;
        default:
            break;
        }
        h.replaying = false;
        // An open nested in another answers 0 and shows nothing new.
        const bool moved =
            mViewLocation && mViewLocation->key().isValid() && mViewLocation->key() != shownKey;
        if (err == kVXNoErr && moved) {
            if (!isGridView()) showGridView();
            updateNavigationButtons();
            return true;
        }
        if (err != kVXNoErr && err != kVXErrCancelled) VX_LOG_EVENT(err);
    }
    // Nothing left to go back to. The shown location gone (its folder
    // deleted, its album removed): the default source, never an empty
    // browser.
    bool shownGone = !shownKey.isValid();
    if (!shownGone && mViewLocation && mViewLocation->locationType() == BRViewLocation::kFolder) {
        VXQtPath path;
        shownGone = mCatalog->pathForKey(shownKey, &path) != kVXNoErr || path.isEmpty() ||
                    !QFileInfo(path.toString()).isDir();
    } else if (!shownGone && mViewLocation &&
               (mViewLocation->locationType() == BRViewLocation::kAlbum ||
                mViewLocation->locationType() == BRViewLocation::kSmartAlbum)) {
        int32_t itemType = 0;
        shownGone = mCatalog->typeFromKey(shownKey, &itemType) != kVXNoErr;
    }
    if (shownGone) {
        selectDefaultSource();
        return mViewLocation && mViewLocation->key().isValid() && mViewLocation->key() != shownKey;
    }
    // In the detail, compare or map view, back is the grid of the same
    // location.
    if (!isGridView()) {
        showGridView();
        return true;
    }
    return false;
}

QStringList BRController::selectedPaths() {
    QStringList out;
    if (!mCatalog) return out;
    QList<VXExploreKey> keys = selectedKeys(true);
    const VXExploreKey most = mGridController ? mGridController->mostSelectedKey() : VXExploreKey();
    if (most.isValid() && keys.removeAll(most) > 0) keys.prepend(most);
    for (const VXExploreKey& key : keys) {
        VXQtPath path;
        if (mCatalog->pathForKey(key, &path) == kVXNoErr && !path.isEmpty())
            out << QDir::cleanPath(path.toString());
    }
    return out;
}
