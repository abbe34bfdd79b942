#pragma once
// The stub's data: the configuration resource its communicator is created
// from and the program's version strings.

#include <cstdint>
#include <string>

// The id under which the configuration is registered and created from.
inline constexpr int32_t kLrStubConfigResourceID = 102;
// The host key of the catalog application.
inline constexpr const char* kLrStubHostKey = "lightroom";

struct LrStubVersionInfo {
    const char* fileDescription;
    const char* internalName;
    const char* productName;
    const char* originalFilename;
    const char* fileVersion;
    const char* productVersion;
};
extern const LrStubVersionInfo kLrStubVersion;

// The configuration property list (XML, version 1.0, UTF-8, CR LF line
// ends): "tessolConfig" with the log name, the module plug-in settings and
// the product key. The module id is the one the product registry gives the
// product, so the stub and the application cannot disagree on it. Empty
// when the registry does not know the product.
std::string lrStubConfigurationXML();

// "RegServer", "UnregServer", "RegServerPerUser" or "UnregServerPerUser"
// after "-" or "/", in any case.
bool lrStubIsRegistrationSwitch(const std::string& argument);
