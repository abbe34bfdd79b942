/*
 * Builds the stub's configuration property list from a fixed table of rows and recognises the
 * registration switches. lrStubConfigurationXML first asks the product registry for the module id,
 * then walks kRows in order and turns each row into indented XML. Nesting comes from the order of
 * the Open and Close rows, so the table has to stay balanced. The switch test is independent of
 * this.
 */
#include "lrstub_resources.h"

#include <strings.h>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"

const LrStubVersionInfo kLrStubVersion = {
    "Scalora 2022",        "Scalora 2022.lrstub", "Scalora 2022.lrstub",
    "Scalora 2022.lrstub", "16.0.1.11291",        "16.0.1.11291",
};

namespace {

constexpr const char* kProductKey = "Scalora";

// One row per key of the configuration, in the order they are written.
enum class Value { Text, True, ModuleID, ProductKey, Open, Close };
// depth is the number of leading tabs; the outermost dict is written outside the table at depth 0.
// text is read for Value::Text rows alone, so it may be null in the others.
struct Row {
    int depth;
    const char* key;
    Value value;
    const char* text;
};
constexpr Row kRows[] = {
    {1, "tessolConfig", Value::Open, nullptr},
    {2, "NameForLogMessages", Value::Text, "Scalora Catalog Stub"},
    {2, "Plugins", Value::Open, nullptr},
    {3, "LaunchLayersForSinglePlugin", Value::True, nullptr},
    {3, "SupportsBatch", Value::True, nullptr},
    {3, "KMFPluginID", Value::ModuleID, nullptr},
    {2, nullptr, Value::Close, nullptr},
    {2, "ProductKey", Value::ProductKey, nullptr},
    {1, nullptr, Value::Close, nullptr},
};

std::string escaped(const std::string& text) {
    std::string out;
    for (char c : text) {
        // Works character by character on the input, so the ampersands it inserts are not escaped
        // again: "A&B<C" becomes "A&amp;B&lt;C". Quotes stay as they are, which is enough for
        // element content but not for attributes.
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

} // namespace

std::string lrStubConfigurationXML() {
    CFRef<CFStringRef> key(VXCFStringCreateFromStd(kProductKey));
    VXProductRef product = VXProductGetProduct(key.get(), nullptr);
    CFStringRef module = product ? VXProductGetKMFPluginID(product) : nullptr;
    if (!module) return std::string();
    const std::string moduleID = VXCFStringToStd(module);

    const char* const eol = "\r\n";
    std::string xml = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>") + eol +
                      "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                      "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">" +
                      eol + "<plist version=\"1.0\">" + eol + "<dict>" + eol;
    for (const Row& row : kRows) {
        const std::string indent(size_t(row.depth), '\t');
        // Close rows carry a null key, so they must leave the loop before the key is appended to a
        // string.
        if (row.value == Value::Close) {
            xml += indent + "</dict>" + eol;
            continue;
        }
        xml += indent + "<key>" + row.key + "</key>" + eol;
        switch (row.value) {
        case Value::Open:
            xml += indent + "<dict>" + eol;
            break;
        case Value::Text:
            xml += indent + "<string>" + escaped(row.text) + "</string>" + eol;
            break;
        case Value::True:
            xml += indent + "<true/>" + eol;
            break;
        case Value::ModuleID:
            xml += indent + "<string>" + escaped(moduleID) + "</string>" + eol;
            break;
        case Value::ProductKey:
            xml += indent + "<string>" + kProductKey + "</string>" + eol;
            break;
        case Value::Close:
            break;
        }
    }
    xml += std::string("</dict>") + eol + "</plist>" + eol;
    return xml;
}

bool lrStubIsRegistrationSwitch(const std::string& argument) {
    // At least one character has to follow the prefix, so a lone "-" is no switch.
    if (argument.size() < 2 || (argument[0] != '-' && argument[0] != '/')) return false;
    const char* name = argument.c_str() + 1;
    for (const char* known : {"RegServer", "UnregServer", "RegServerPerUser", "UnregServerPerUser"})
        if (strcasecmp(name, known) == 0) return true;
    return false;
}
