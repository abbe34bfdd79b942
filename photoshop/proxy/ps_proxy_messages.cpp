#include "ps_proxy_messages.h"

#include <cstring>

#include "vx/core/VXLog.h"
#include "vx/proxysupport/VXProxySupport.h"

namespace mxps {

std::string LocalizedString(const char* key) {
    if (!key) return {};
    for (const char* known :
         {kPSMessageModesRGB, kPSMessageModesGrowix, kPSMessageInUse, kPSMessageNoConnection})
        if (std::strcmp(known, key) == 0) return known;
    VXLogWithParams(kVXLogInfo, "Proxy", 0, "WARNING: Missing string: '%s'.", key);
    return key;
}

void ShowPluginMessage(const std::string& pluginName, const char* key) {
    std::string text = LocalizedString(key);
    const size_t at = text.find("%@");
    if (at != std::string::npos) text.replace(at, 2, pluginName);
    VXUtilsMessageBoxOK(pluginName.c_str(), text.c_str());
}

} // namespace mxps
