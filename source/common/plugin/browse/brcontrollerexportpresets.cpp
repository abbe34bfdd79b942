// Export with one stored export preset, as the File menu's "Export with
// Preset" submenu offers it: the presets the store holds (by name), and the
// export of the selection with the chosen one.

#include <QMutex>
#include <QWidget>

#include <set>
#include <vector>

#include "brcontroller.h"
#include "brgridview.h"
#include "sxexportmgr.h"
#include "sxexportparams2.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXPhotoLocation.h"

QList<QPair<QString, QString>> BRController::exportPresetChoices() {
    QList<QPair<QString, QString>> choices;
    std::vector<SXExportOwner<SXExportParams2>> presets;
    if (SXExportMgr::instance()->getExportPresets(&presets) != kVXNoErr) return choices;
    for (const auto& preset : presets)
        if (preset.get() && !preset.get()->mUuid.isEmpty())
            choices.append({QString::fromUtf8(preset.get()->mUuid), preset.get()->mName});
    std::sort(choices.begin(), choices.end(), [](const auto& a, const auto& b) {
        return QString::localeAwareCompare(a.second, b.second) < 0;
    });
    return choices;
}

VXResult BRController::exportWithPreset(const QString& presetID) {
    if (presetID.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    QList<VXPhotoLocation*> locations;
    selectedPhotoLocations(&locations);
    if (locations.isEmpty()) return VX_LOG_EVENT(kVXErrBadArgument);
    bool background = false;
    SXExportMgr* exports = SXExportMgr::instance();
    exports->getEnabledPresets(nullptr, &background);
    const std::vector<VXPhotoLocation*> list(locations.begin(), locations.end());
    QWidget* parent = mGridView ? mGridView->window() : nullptr;
    const VXResult result = exports->exportPhotosWithPresets(list, {presetID}, background, parent);
    releasePhotoLocations(&locations);
    return result;
}
