#pragma once
// The preset catalogue a host script asks for: the automation event played
// with 'PcMd' in its descriptor is answered in the same descriptor under
// 'Plst', without the application. "get_loaded_plugins" answers "Here they
// are"; "get_presets" lists the product ('PrId') presets by kind as text;
// any other command answers nothing.

#include <string>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/hostapi/VXHostAPI.h"

namespace mxps {

VXResult AnswerPresetCommand(PIActionDescriptor descriptor);

// The catalogue of a product (name as the registry knows it): for each kind,
// "<kind>" -> [{"name", "children": [{"name": preset + extension}]}] and
// "<kind>_path" -> the folder. Null for an unknown product. German names the
// two favourite categories in German.
CFDictionaryRef BuildPresetCatalogue(const std::string& productName, bool german);
// The catalogue's text form: objects, arrays and strings; a string starting
// with "file://" keeps its characters but has quotes and backslashes
// escaped, any other string is percent-escaped ("&" too).
std::string WritePresetCatalogueText(CFTypeRef value);
// German when the user's language is German, unless "locale.plist" beside
// the product's support folder says otherwise.
bool PresetCatalogueGerman(const std::string& productName);

} // namespace mxps
