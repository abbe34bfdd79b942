// The preset operations the metadata pane calls whose store side is not
// built in this library yet: each answers "not supported" and logs once,
// so nothing reports success for work not done.

#include "brmetadatapresets.h"

#include "vx/framework/VXExploreItem.h"

#include <atomic>

#include "vx/core/VXLog.h"

namespace {

VXResult notBuilt(std::atomic_bool& logged, const char* operation) {
    if (!logged.exchange(true))
        VXLogUTF8((std::string("BRMetaDataPresets: not built: ") + operation).c_str());
    return kVXErrNotSupported;
}

} // namespace

VXResult BRMetaDataPresets::loadPresetMetadata(const QByteArray&,
                                               std::optional<VXExploreMetadataProperties>* metadata) {
    static std::atomic_bool logged{false};
    if (metadata) metadata->reset();
    return notBuilt(logged, "loadPresetMetadata");
}

bool BRMetaDataPresets::presetDiffers(const QByteArray&, const VXExploreMetadataProperties&, bool) {
    static std::atomic_bool logged{false};
    notBuilt(logged, "presetDiffers");
    return false;
}

VXResult BRMetaDataPresets::updatePreset(QWidget*, const QByteArray&, const VXExploreMetadataProperties*,
                                         bool* updated) {
    static std::atomic_bool logged{false};
    if (updated) *updated = false;
    return notBuilt(logged, "updatePreset");
}
