/*
 * Reads a photo's edit-settings mask through the shared photo services and supplies the factory
 * for this tool.
 */
#include "sxtoolsforfilter.h"

#include "sxphotoservices.h"
#include "vx/core/VXLog.h"

VXResult SXToolsForFilter::editSettingsMask(const QString& guid, uint32_t* mask) {
    uint32_t value = 0;
    auto services = SXPhotoServices::shared();
    VXResult err = SXEditSettingsMask(services.get(), guid, &value);
    if (mask) *mask = value;
    // Cancellation and an unavailable catalog are still returned, just not logged.
    if (err && err != kVXErrCancelled && err != kVXErrCatalogUnavailable)
        VXLogEvent(err, "sxtoolsforfilter.qt", __LINE__);
    return err;
}

std::unique_ptr<SXToolsForFilter> SXToolsForFilterFactory::create() {
    return std::make_unique<SXToolsForFilter>();
}
