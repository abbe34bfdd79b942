/*
 * Answers a text command that arrives in an action descriptor by writing a text back into the same
 * descriptor. For the preset list, the product name is read, the language is chosen, the installed
 * presets are collected into Core Foundation dictionaries and arrays, and that tree is written out
 * as JSON-like text. AnswerPresetCommand runs these steps in order.
 */
#include "ps_preset_catalogue.h"

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "ps_host_context.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXInstalledPresets.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"

namespace mxps {

namespace {

constexpr const char* kPresetCatalogueSource = "photoshop/proxy/ps_preset_catalogue";

// Ties a preset kind to the two catalogue entries it produces: key holds the list of categories,
// pathKey the folder they come from.
struct KindKeys {
    int32_t kind;
    const char* key;
    const char* pathKey;
};
constexpr KindKeys kKinds[] = {{0, "user", "user_path"},
                               {1, "factory", "factory_path"},
                               {2, "favorite", "favorite_path"},
                               {3, "filter", "filter_path"}};

// Only an exact match of a known category name is translated; other names pass through unchanged.
std::string localised(const std::string& name, bool german) {
    if (!german) return name;
    if (name == "My Favorites") return "Meine Favoriten";
    if (name == "Tessol Favorite Looks") return "Bevorzugte Tessol-Looks";
    return name;
}

// The standard callbacks make the dictionary retain what is put in, so callers can release their
// own references right after adding. The caller owns the result.
CFMutableDictionaryRef newDict() {
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}

void setString(CFMutableDictionaryRef d, const char* key, const std::string& value) {
    CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
    CFRef<CFStringRef> v(VXCFStringCreateFromStd(value));
    CFDictionarySetValue(d, k, v);
}

// Writes one quoted string in one of two forms. File URLs get backslash escapes, and all other
// text gets percent escapes, where a quote becomes %22 and so cannot end the string. "Black &
// White" comes out as "Black%20%26%20White", which the receiver has to decode.
void writeText(const std::string& text, std::string& out) {
    out += '"';
    if (text.rfind("file://", 0) == 0) {
        // A URL's text stays readable, but it can never end the string.
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
    } else {
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(text));
        CFRef<CFStringRef> escaped(
            CFURLCreateStringByAddingPercentEscapes(nullptr, s, nullptr, CFSTR("&"), kCFStringEncodingUTF8));
        out += VXCFStringToStd(escaped.get());
    }
    out += '"';
}

// Recurses through the three types the catalogue is made of: dictionaries, arrays and strings. A
// null or a value of another type adds no text.
void writeValue(CFTypeRef value, std::string& out) {
    if (!value) return;
    if (CFGetTypeID(value) == CFDictionaryGetTypeID()) {
        auto d = static_cast<CFDictionaryRef>(value);
        const CFIndex n = CFDictionaryGetCount(d);
        std::vector<const void*> keys(static_cast<size_t>(n)), values(static_cast<size_t>(n));
        // The dictionary gives its entries in no promised order, so a reader of the text must look
        // them up by key and not by position.
        CFDictionaryGetKeysAndValues(d, keys.data(), values.data());
        out += '{';
        for (CFIndex i = 0; i < n; ++i) {
            if (i) out += ',';
            writeValue(static_cast<CFTypeRef>(keys[size_t(i)]), out);
            out += " : ";
            writeValue(static_cast<CFTypeRef>(values[size_t(i)]), out);
        }
        out += '}';
    } else if (CFGetTypeID(value) == CFArrayGetTypeID()) {
        auto a = static_cast<CFArrayRef>(value);
        out += '[';
        for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
            if (i) out += ',';
            writeValue(CFArrayGetValueAtIndex(a, i), out);
        }
        out += ']';
    } else if (CFGetTypeID(value) == CFStringGetTypeID()) {
        writeText(VXCFStringToStd(static_cast<CFStringRef>(value)), out);
    }
}

VXResult readText(PIActionDescriptor d, PICode key, std::string& out) {
    const PIActionDescriptorProcs* p = PSActionDescriptorSuite();
    uint32_t length = 0;
    if (PIErr32 err = p->GetStringLength(d, key, &length)) return PSWiden(err);
    // The length comes from the descriptor, so it is limited before memory is allocated for it.
    if (length > 4096) return VXLogEvent(kVXErrBadArgument, kPresetCatalogueSource, __LINE__);
    std::string text(size_t(length) + 1, '\0');
    if (PIErr32 err = p->GetString(d, key, text.data(), length + 1)) return PSWiden(err);
    // The text ends at its first zero byte, even if the reported length was greater. out is
    // assigned only after both host calls have succeeded.
    text.resize(std::char_traits<char>::length(text.c_str()));
    out = text;
    return 0;
}

VXResult putText(PIActionDescriptor d, const std::string& text) {
    PIZString z = nullptr;
    if (PIErr32 err = PSZStringSuite()->MakeFromCString(text.c_str(), text.size(), &z)) return PSWiden(err);
    PIErr32 err = PSActionDescriptorSuite()->PutZString(d, PIFourCC("Plst"), z);
    // Released whether or not the put worked; the put's error is kept and returned afterwards.
    PSZStringSuite()->Release(z);
    return PSWiden(err);
}

} // namespace

// The environment gives the first answer, and the language entry in locale.plist can overrule it.
// Each failure on the way to that entry falls back to the environment's answer.
bool PresetCatalogueGerman(const std::string& productName) {
    const char* lang = std::getenv("LC_ALL");
    // An empty variable counts as unset, so the next one is tried. Only the first two letters are
    // compared: "de_DE.UTF-8" selects German.
    if (!lang || !*lang) lang = std::getenv("LC_MESSAGES");
    if (!lang || !*lang) lang = std::getenv("LANG");
    bool german = lang && lang[0] == 'd' && lang[1] == 'e';
    CFRef<CFStringRef> name(VXCFStringCreateFromStd(productName));
    const std::string folder = VXProductGetSupportPath(VXProductGetProduct(name, nullptr), 1, 1);
    const size_t slash = folder.rfind('/');
    if (folder.empty() || slash == std::string::npos) return german;
    // The file lies beside the support folder, not in it: for /a/b/Folder it is /a/b/locale.plist.
    std::ifstream in(folder.substr(0, slash) + "/locale.plist", std::ios::binary);
    if (!in) return german;
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    CFRef<CFDataRef> data(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return german;
    auto language = static_cast<CFStringRef>(
        CFDictionaryGetValue(static_cast<CFDictionaryRef>(plist.get()), CFSTR("language")));
    if (!language || CFGetTypeID(language) != CFStringGetTypeID()) return german;
    const std::string value = VXCFStringToStd(language);
    // Only these two exact values decide; another one, such as "French", leaves the environment's
    // answer in force.
    if (value == "English") return false;
    if (value == "German") return true;
    return german;
}

// The caller owns the returned dictionary and must release it. An unknown product gives null.
CFDictionaryRef BuildPresetCatalogue(const std::string& productName, bool german) {
    CFRef<CFStringRef> name(VXCFStringCreateFromStd(productName));
    VXProductRef product = VXProductGetProduct(name, nullptr);
    if (!product) return nullptr;
    // Products are compared by reference, and only these two get the "filter" entries.
    const bool filters = product == VXProductGetProduct(kVXProductChromix, nullptr) ||
                         product == VXProductGetProduct(kVXProductChromixFree, nullptr);
    CFMutableDictionaryRef catalogue = newDict();
    for (const KindKeys& k : kKinds) {
        if (k.kind == 3 && !filters) continue;
        VXInstalledPresets manager(product, k.kind);
        CFRef<CFMutableArrayRef> categories(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        const std::string extension = manager.getFileExtension();
        for (const std::string& category : manager.getCategories()) {
            CFRef<CFMutableDictionaryRef> entry(newDict());
            // The translation affects only the displayed name; the presets below are still looked
            // up by the original category name.
            setString(entry, "name", localised(category, german));
            CFRef<CFMutableArrayRef> children(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
            for (const std::string& preset : manager.getPresets(category)) {
                CFRef<CFMutableDictionaryRef> child(newDict());
                setString(child, "name", preset + extension);
                CFArrayAppendValue(children, child);
            }
            // An empty category still gets its children array, so each category entry has both
            // keys.
            CFDictionarySetValue(entry, CFSTR("children"), children);
            CFArrayAppendValue(categories, entry);
        }
        CFRef<CFStringRef> key(VXCFStringCreateFromStd(k.key));
        CFDictionarySetValue(catalogue, key, categories);
        std::string path = manager.getModuleDataPath() + "/" + manager.getPresetFolderName();
        // Backslashes become forward slashes, so the path has one separator style.
        for (char& c : path)
            if (c == '\\') c = '/';
        setString(catalogue, k.pathKey, path);
    }
    return catalogue;
}

// A null value gives an empty text, so get_presets for an unknown product answers with an empty
// string and not with an error.
std::string WritePresetCatalogueText(CFTypeRef value) {
    std::string out;
    writeValue(value, out);
    return out;
}

VXResult AnswerPresetCommand(PIActionDescriptor descriptor) {
    if (!descriptor) return kVXErrPSNoDescriptor;
    try {
        std::string command;
        if (VXResult err = readText(descriptor, PIFourCC("PcMd"), command)) return err;
        if (command == "get_loaded_plugins") return putText(descriptor, "Here they are");
        // An unknown command counts as success and leaves the descriptor without an answer.
        if (command != "get_presets") return 0;
        std::string product;
        if (VXResult err = readText(descriptor, PIFourCC("PrId"), product)) return err;
        CFRef<CFDictionaryRef> catalogue(BuildPresetCatalogue(product, PresetCatalogueGerman(product)));
        return putText(descriptor, WritePresetCatalogueText(catalogue.get()));
    } catch (...) {
        return -1;
    }
}

} // namespace mxps
