#pragma once
// The one place where the settings the application returns meet the
// plug-in's engine. A resize-product run returns the resize module's
// settings as "plugin_scripting_params", plain (the settings' XML property
// list) or combined (settings and extended settings, see ProxyProtocol.h);
// the engine replay reads the settings part as its preference list. The
// same bytes are what a recorded action keeps under 'PrSt'.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace mxps {

// The preference list (an XML property-list dictionary) inside scripting
// parameters: 0 and its bytes; 1040 for combined data whose lengths do not
// fit, or settings that are no property-list dictionary; 1026 without data.
VXResult EnginePreferencesFromScriptingParams(CFDataRef params, std::vector<uint8_t>* preferences);

} // namespace mxps
