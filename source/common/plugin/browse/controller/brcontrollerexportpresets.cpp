// Export with one stored export preset, as the File menu's "Export with
// Preset" submenu offers it: the presets the store holds (by name), and the
// export of the selection with the chosen one.

#include <QMutex>
#include <QWidget>

#include <set>
#include <vector>

#include "brcontroller.h"
#include "vx/widgets/TessolMessageBox.h"
#include "brgridview.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPhotoLocation.h"
#include "vx/moduleframework/KMFExportItem.h"
#include "vx/moduleframework/KMFHost.h"

// Runs exports of the grid's selected photos by two routes. Both preset commands settle the preset
// IDs and the background flag, then meet in exportSelectionWith, which collects the photo
// locations, calls the shared export manager and releases them. The host route skips presets and
// hands over items built from the selected keys.
QList<QPair<QString, QString>> BRController::exportPresetChoices() {
    return SXExportMgr::instance()->exportPresetChoices();
}

VXResult BRController::exportWithPreset(const QString& presetID) {
    if (presetID.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    bool background = false;
    // Only the background flag is wanted here, so the preset list is passed as null; the result is
    // ignored, and the flag stays false unless the call sets it.
    SXExportMgr::instance()->getEnabledPresets(nullptr, &background);
    return exportSelectionWith({presetID}, background);
}

VXResult BRController::exportWithPrevious() {
    QStringList presets;
    bool background = false;
    // Nothing exported yet: nothing to repeat, and the user is told how to
    // begin.
    if (!SXExportMgr::instance()->getEnabledPresets(&presets, &background) || presets.isEmpty()) {
        TessolMessageBox::information(mHost ? mHost->mainWindow() : nullptr, tr("Export with Previous"),
                                      tr("Nothing has been exported yet. Choose File > Export... to choose "
                                         "how the photos are exported; this item then repeats it."));
        return kVXErrNotFound;
    }
    return exportSelectionWith(presets, background);
}

VXResult BRController::exportSelectionWith(const QStringList& presetIDs, bool background) {
    QList<VXPhotoLocation*> locations;
    selectedPhotoLocations(&locations);
    if (locations.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    const std::vector<VXPhotoLocation*> list(locations.begin(), locations.end());
    // The parent is the main window, else the grid's top-level window, else null.
    QWidget* parent = mHost && mHost->mainWindow() ? mHost->mainWindow()
                      : mGridView                  ? mGridView->window()
                                                   : nullptr;
    const VXResult result =
        SXExportMgr::instance()->exportPhotosWithPresets(list, presetIDs, background, parent);
    // Reached on success, cancel and failure alike; the early return above leaves an empty list,
    // with nothing to release.
    releasePhotoLocations(&locations);
    // A cancel still goes back to the caller but is not logged as an error.
    if (result != kVXNoErr && result != kVXErrCancelled) VX_LOG_EVENT(result);
    return result;
}

int BRController::exportSelectionThroughHost() {
    if (!mHost || !mGridLink) return kVXErrNullObject;
    std::vector<KMFExportItem> items;
    for (const VXExploreKey& key : mGridLink->selectedPhotoKeys()) {
        KMFExportItem item;
        item.key = key;
        items.push_back(item);
    }
    // Addresses are taken only once the vector is full, since push_back may reallocate and leave
    // earlier pointers dangling. They last only as long as the local vector.
    QList<KMFExportItem*> list;
    for (KMFExportItem& item : items)
        list.append(&item);
    return mHost->exportPhotos(list, false, false);
}
