#include "sxtoolsforfilter.h"

#include "sxphotoservices.h"

VXResult SXToolsForFilter::editSettingsMask(const QString& guid, uint32_t* mask) {
    uint32_t value = 0;
    auto services = SXPhotoServices::shared();
    VXResult err = SXEditSettingsMask(services.get(), guid, &value);
    if (mask) *mask = value;
    // Passed on as it came: the services logged a failure where it arose.
    return err;
}

std::unique_ptr<SXToolsForFilter> SXToolsForFilterFactory::create() {
    return std::make_unique<SXToolsForFilter>();
}
