#pragma once
// The proxy road's message texts (English, compiled in) and the message box
// that shows them with the plug-in's name put in.

#include <string>

namespace mxps {

inline constexpr const char* kPSMessageModesRGB = "%@ supports 8 and 16 bit RGB Images only.";
inline constexpr const char* kPSMessageModesGrowix =
    "%@ supports 8 and 16 bit RGB, CMYK Gray Scale, and Lab images only.";
inline constexpr const char* kPSMessageInUse =
    "This plug-in is in use by another application. Please close it and try again.";
inline constexpr const char* kPSMessageNoConnection =
    "Could not connect to the helper application. Please check your firewall exclusions. Error = %d.";

// The text of a key of the table; a key not in the table is logged as
// missing and comes back unchanged.
std::string LocalizedString(const char* key);
// Message box titled with the plug-in's name, the key's text with the name
// in place of "%@".
void ShowPluginMessage(const std::string& pluginName, const char* key);

} // namespace mxps
