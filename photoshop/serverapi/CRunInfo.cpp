/*
 * Holds the settings of a plug-in run and turns them into a dictionary for the proxy link and
 * back. Names and ids that belong to the host installation come from a property list instead and
 * stay on this side. Core Foundation fields are changed through one helper that keeps the
 * reference counts right, and plug-in entries are counted objects of which the run info owns one
 * reference each. A separate pair of functions packs two settings blobs into one and splits them
 * again.
 */
#include "CRunInfo.h"

#include <cstring>

#include "ProxyProtocol.h"
#include "vx/core/VXLog.h"
#include "vx/core/TessolFileUtils.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"

namespace {

// Retains the new value before releasing the old one, so setting a field to the object it already
// holds works: a count of 1 goes to 2 and back to 1, where the reverse order would free the object
// first. Null clears the field. T is deduced from both arguments, which is why the destructor
// casts its nullptr.
template <typename T> void replace(T& field, T value) {
    if (value) CFRetain(value);
    if (field) CFRelease(field);
    field = value;
}

// The string is treated as borrowed: callers don't release it, and a field that keeps it retains
// it through replace.
CFStringRef stringOrNull(CFDictionaryRef d, const char* key) {
    return VXLinkDictGetString(d, key);
}

} // namespace

// ---------------------------------------------------------------- CPluginInfo

CPluginInfo* CPluginInfo::create(CFURLRef path, CFStringRef id, int32_t type) {
    // The new object's first reference goes to the caller, while path and id are retained by their
    // setters.
    auto* p = new CPluginInfo;
    p->setPath(path);
    p->setID(id);
    p->mType = type;
    return p;
}

CPluginInfo::~CPluginInfo() {
    replace(mPath, CFURLRef(nullptr));
    replace(mID, CFStringRef(nullptr));
}

void CPluginInfo::setPath(CFURLRef path) {
    replace(mPath, path);
}

void CPluginInfo::setPath(CFStringRef path) {
    CFRef<CFURLRef> url(path ? CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false)
                             : nullptr);
    // The field takes its own reference, so the CFRef can drop the created URL on return.
    replace(mPath, url.get());
}

void CPluginInfo::setID(CFStringRef id) {
    replace(mID, id);
}

CFDictionaryRef CPluginInfo::toDictionary() const {
    CFMutableDictionaryRef d = VXLinkDictCreate();
    // The path travels as a URL string, not as a file path, so a space is written as %20.
    // fromDictionary parses it as a URL again; the two must stay in step.
    if (mPath) VXLinkDictSetString(d, "plugin_path", CFURLGetString(mPath));
    if (mID) VXLinkDictSetString(d, "plugin_id", mID);
    VXLinkDictSetInt(d, "plugin_type", mType);
    return d;
}

// Replaces every field: a missing key, or a path that doesn't parse as a URL, leaves null, and a
// missing type becomes 0.
void CPluginInfo::fromDictionary(CFDictionaryRef dict) {
    CFStringRef path = stringOrNull(dict, "plugin_path");
    CFRef<CFURLRef> url(path ? CFURLCreateWithString(nullptr, path, nullptr) : nullptr);
    replace(mPath, url.get());
    replace(mID, stringOrNull(dict, "plugin_id"));
    mType = VXLinkDictGetInt(dict, "plugin_type", int32_t(0));
}

// ------------------------------------------------------------------- CRunInfo

CRunInfo::CRunInfo() = default;

CRunInfo::~CRunInfo() {
    for (CPluginInfo* p : mPlugins)
        p->Release();
    // Clears the retained fields through their addresses, since they differ in type. A new
    // retained field has to be added to this list or it leaks.
    for (CFTypeRef* f :
         {reinterpret_cast<CFTypeRef*>(&mScriptingParams), reinterpret_cast<CFTypeRef*>(&mAppDataFolderName),
          reinterpret_cast<CFTypeRef*>(&mUserAppDataFolderName), reinterpret_cast<CFTypeRef*>(&mExecName),
          reinterpret_cast<CFTypeRef*>(&mPluginID), reinterpret_cast<CFTypeRef*>(&mAutomationID),
          reinterpret_cast<CFTypeRef*>(&mSmartFilterID), reinterpret_cast<CFTypeRef*>(&mHiddenFilterID),
          reinterpret_cast<CFTypeRef*>(&mHiddenSelectionID),
          reinterpret_cast<CFTypeRef*>(&mEngineAutomationID), reinterpret_cast<CFTypeRef*>(&mEngineFilterID),
          reinterpret_cast<CFTypeRef*>(&mPresetPath), reinterpret_cast<CFTypeRef*>(&mHostKey)}) {
        if (*f) CFRelease(*f);
        *f = nullptr;
    }
}

// The caller owns the result. Folder names, program name, host key and the automation, hidden and
// engine ids are not written, so the receiver doesn't get them from here.
CFDictionaryRef CRunInfo::toDictionary() const {
    CFMutableDictionaryRef d = VXLinkDictCreate();
    CFRef<CFMutableArrayRef> plugins(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (CPluginInfo* p : mPlugins) {
        CFRef<CFDictionaryRef> pd(p->toDictionary());
        // The array retains what is appended, so the local reference may go at the end of each
        // pass.
        CFArrayAppendValue(plugins, pd.get());
    }
    VXLinkDictSetValue(d, "plugins", plugins.get());
    if (mScriptingParams) VXLinkDictSetValue(d, "plugin_scripting_params", mScriptingParams);
    VXLinkDictSetInt(d, "plugin_display_options", mDisplayOptions);
    VXLinkDictSetInt(d, "plugin_result", mResult);
    VXLinkDictSetInt(d, "plugin_product_type", mProductType);
    VXLinkDictSetInt(d, "save_doc", mSaveDoc);
    VXLinkDictSetInt(d, "stay_running", mStayRunning);
    VXLinkDictSetInt(d, "selection_doc", mSelectionDoc);
    VXLinkDictSetInt(d, "host_id", mHostID);
    // Sent as a boolean: any non-zero value, say 3, comes back as 1.
    VXLinkDictSetBool(d, "is_smart_object", mIsSmartObject != 0);
    VXLinkDictSetInt(d, "host_supports_resize", mHostSupportsResize);
    if (mPluginID) VXLinkDictSetString(d, "kmf_plugin_id", mPluginID);
    if (mSmartFilterID) VXLinkDictSetString(d, "smart_filter_id", mSmartFilterID);
    // The type is sent only together with a path; without one the receiver reads type 0.
    if (mPresetPath) {
        VXLinkDictSetString(d, "preset_path", mPresetPath);
        VXLinkDictSetInt(d, "preset_type", mPresetType);
    }
    return d;
}

// Plug-ins are appended to those already held, whereas the fields read below are overwritten, with
// null, 0 or false where a key is missing. Fields that toDictionary doesn't write keep their
// values.
void CRunInfo::fromDictionary(CFDictionaryRef dict) {
    if (CFArrayRef plugins = VXLinkDictGetArray(dict, "plugins")) {
        for (CFIndex i = 0; i < CFArrayGetCount(plugins); ++i) {
            const void* item = CFArrayGetValueAtIndex(plugins, i);
            // Null is tested first because CFGetTypeID needs a real object. Entries of another
            // type are skipped and the rest still load.
            if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID()) continue;
            auto* p = new CPluginInfo;
            p->fromDictionary(static_cast<CFDictionaryRef>(item));
            // The list takes over the reference from new, so there is no AddRef as in
            // appendPlugin.
            mPlugins.push_back(p);
        }
    }
    replace(mScriptingParams, VXLinkDictGetData(dict, "plugin_scripting_params"));
    mDisplayOptions = VXLinkDictGetInt(dict, "plugin_display_options", int32_t(0));
    mResult = VXLinkDictGetInt(dict, "plugin_result", int32_t(0));
    mProductType = VXLinkDictGetInt(dict, "plugin_product_type", int32_t(0));
    mSaveDoc = VXLinkDictGetInt(dict, "save_doc", int32_t(0));
    mStayRunning = VXLinkDictGetInt(dict, "stay_running", int32_t(0));
    mSelectionDoc = VXLinkDictGetInt(dict, "selection_doc", int32_t(0));
    mHostID = VXLinkDictGetInt(dict, "host_id", int32_t(0));
    mIsSmartObject = VXLinkDictGetBool(dict, "is_smart_object", false) ? 1 : 0;
    mHostSupportsResize = VXLinkDictGetInt(dict, "host_supports_resize", int32_t(0));
    replace(mPluginID, stringOrNull(dict, "kmf_plugin_id"));
    replace(mSmartFilterID, stringOrNull(dict, "smart_filter_id"));
    replace(mPresetPath, stringOrNull(dict, "preset_path"));
    mPresetType = VXLinkDictGetInt(dict, "preset_type", int32_t(0));
}

VXResult CRunInfo::addPlugin(CFStringRef relativePath, CFStringRef id, int32_t type,
                             const std::string& pluginFolder) {
    CFRef<CFURLRef> url;
    if (relativePath) {
        // The folder is needed only to resolve a relative path. Without a path the plug-in is
        // added with a null URL; with a path but no folder nothing is added.
        if (pluginFolder.empty()) return kVXErrNotFound;
        std::string path = pluginFolder;
        TessolFileUtils::AppendPathComponent(path, VXCFStringToStd(relativePath));
        CFRef<CFStringRef> p(VXCFStringCreateFromStd(path));
        url.reset(CFURLCreateWithFileSystemPath(nullptr, p, kCFURLPOSIXPathStyle, false));
    }
    mPlugins.push_back(CPluginInfo::create(url.get(), id, type));
    return kVXNoErr;
}

void CRunInfo::appendPlugin(CPluginInfo* plugin) {
    if (!plugin) return;
    // The caller keeps its own reference; this one is the list's, released in the destructor.
    plugin->AddRef();
    mPlugins.push_back(plugin);
}

bool CRunInfo::isAutomation() const {
    return firstPlugin() && firstPlugin()->type() == CPluginInfo::kTypeAutomation;
}

// Types 1 to 3 get null here, as does any unknown type; productDisplayName supplies fixed names
// for those three.
VXProductRef CRunInfo::productForType(int32_t productType) {
    CFStringRef name = nullptr;
    switch (productType) {
    case 4:
        name = kVXProductChromix;
        break;
    case 5:
        name = kVXProductTovani;
        break;
    case 6:
        name = kVXProductMaskiv;
        break;
    case 7:
        name = kVXProductMonovel;
        break;
    case 8:
        name = kVXProductGrowix;
        break;
    case 9:
        name = kVXProductCentrix;
        break;
    case 10:
    case 11:
        name = kVXProductDevelop;
        break;
    case 12:
        name = kVXProductHushel;
        break;
    default:
        return nullptr;
    }
    return name ? VXProductGetProduct(name, nullptr) : nullptr;
}

VXProductRef CRunInfo::product() const {
    return productForType(mProductType);
}

std::string CRunInfo::productDisplayName() const {
    switch (mProductType) {
    case 1:
        return "Silhex";
    case 2:
        return "Framela";
    case 3:
        return "Test Plugin";
    default:
        break;
    }
    VXProductRef p = product();
    std::string name = p ? VXCFStringToStd(VXProductGetDisplayName(p)) : std::string();
    // Covers both a type without a product and a product with an empty display name: type 42 gives
    // a null product, an empty string and so "Unknown".
    return name.empty() ? "Unknown" : name;
}

VXResult CRunInfo::loadProxyInfo() {
    // Uses the stored mProduct, not the product that mProductType maps to, so setting the type
    // alone is not enough.
    if (!mProduct) return kVXErrNullObject;
    CFURLRef folder = nullptr;
    if (VXResult err = VXProductGetUserDataFolderCopy(mProduct, &folder)) return err;
    CFRef<CFURLRef> f(folder);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(f, kCFURLPOSIXPathStyle));
    std::string file = VXCFStringToStd(path);
    TessolFileUtils::AppendPathComponent(file, "KMFProxyInfo.plist");
    return loadProxyInfoFromFile(file);
}

VXResult CRunInfo::loadProxyInfoFromFile(const std::string& path) {
    char* bytes = nullptr;
    size_t length = 0;
    if (!TessolFileUtils::ReadFile(path, &bytes, &length)) return kVXErrFileOpen;
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes), CFIndex(length)));
    // CFDataCreate has copied the bytes, so the buffer can go before parsing.
    delete[] bytes;
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data, kCFPropertyListImmutable, nullptr));
    // Nothing has been set up to this point, so a file that fails to parse leaves the run info
    // unchanged.
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kVXErrFormatCorrupt;
    auto d = static_cast<CFDictionaryRef>(plist.get());
    if (CFStringRef s = stringOrNull(d, "appdata_folder_name")) {
        setAppDataFolderName(s);
        // The user folder falls back to the general name only when the file has no key of its own;
        // otherwise the loop below sets it.
        if (!stringOrNull(d, "user_appdata_folder_name")) setUserAppDataFolderName(s);
    }
    struct Key {
        const char* key;
        void (CRunInfo::*set)(CFStringRef);
    } keys[] = {{"user_appdata_folder_name", &CRunInfo::setUserAppDataFolderName},
                {"exec_name_win", &CRunInfo::setExecName},
                {"host_key", &CRunInfo::setHostKey},
                {"kmfpluginid_key", &CRunInfo::setPluginID},
                {"automationid_key", &CRunInfo::setAutomationID},
                {"smartfilterid_key", &CRunInfo::setSmartFilterID},
                {"hiddenfilterid_key", &CRunInfo::setHiddenFilterID},
                {"hiddenselectionid_key", &CRunInfo::setHiddenSelectionID},
                {"engineautomationid_key", &CRunInfo::setEngineAutomationID},
                {"enginefilterid_key", &CRunInfo::setEngineFilterID}};
    // A missing key leaves its field as it was. The setters retain the strings, which therefore
    // outlive the property list.
    for (const auto& k : keys) {
        CFStringRef s = stringOrNull(d, k.key);
        if (!s) continue;
        if (k.set == &CRunInfo::setExecName) {
            // A program name, launched from the plug-in's folder: a name that
            // reaches into another folder is refused.
            const std::string name = VXCFStringToStd(s);
            // Two dots are refused anywhere in the name, so "a..b" fails as well. A refused name
            // is logged and skipped; the other keys still load and the result is still kVXNoErr.
            if (name.empty() || name == "." || name.find("..") != std::string::npos ||
                name.find_first_of("/\\") != std::string::npos) {
                VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
                continue;
            }
        }
        (this->*k.set)(s);
    }
    return kVXNoErr;
}

namespace {

// Writes the lowest byte first whatever the machine's byte order: 300 becomes 2C 01 and six zero
// bytes.
void appendLength(CFMutableDataRef d, uint64_t n) {
    UInt8 b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = UInt8(n >> (8 * i));
    CFDataAppendBytes(d, b, 8);
}

// The inverse of appendLength; the caller makes sure that 8 bytes are there. Each byte is widened
// before the shift, because shifts of 32 and more don't fit an int.
uint64_t readLength(const UInt8* p) {
    uint64_t n = 0;
    for (int i = 0; i < 8; ++i)
        n |= uint64_t(p[i]) << (8 * i);
    return n;
}

} // namespace

// Layout: 8 marker bytes, then each part behind its 8-byte length. Parts of 5 and 3 bytes give 8 +
// 8 + 5 + 8 + 3 = 32 bytes. The caller releases the result.
CFDataRef CRunInfo::makeCombinedSettings(CFDataRef settings, CFDataRef extended) {
    if (!settings || !extended) return nullptr;
    CFMutableDataRef d = CFDataCreateMutable(nullptr, 0);
    CFDataAppendBytes(d, reinterpret_cast<const UInt8*>(ProxyProtocol::kCombinedMagic), 8);
    appendLength(d, uint64_t(CFDataGetLength(settings)));
    CFDataAppendBytes(d, CFDataGetBytePtr(settings), CFDataGetLength(settings));
    appendLength(d, uint64_t(CFDataGetLength(extended)));
    CFDataAppendBytes(d, CFDataGetBytePtr(extended), CFDataGetLength(extended));
    return d;
}

VXResult CRunInfo::splitSettings(CFDataRef data, CFDataRef* settings, CFDataRef* extended) {
    // Outputs are cleared before anything can fail, so every error leaves them null. On success
    // the caller owns what is returned.
    if (settings) *settings = nullptr;
    if (extended) *extended = nullptr;
    if (!data || !settings || !extended) return kVXErrNullObject;
    const UInt8* p = CFDataGetBytePtr(data);
    const uint64_t size = uint64_t(CFDataGetLength(data));
    // Data without the marker is plain settings: it is copied whole and extended stays null. The
    // size test comes first so that memcmp never reads past the end.
    if (size < 8 || std::memcmp(p, ProxyProtocol::kCombinedMagic, 8) != 0) {
        *settings = CFDataCreateCopy(nullptr, data);
        return kVXNoErr;
    }
    // Both lengths come from a peer: each must fit in what is left before
    // anything is copied.
    uint64_t at = 8;
    if (size - at < 8) return kVXErrBadMessage;
    const uint64_t first = readLength(p + at);
    at += 8;
    // Compared with the bytes left, since at + first could wrap around for a huge length. at never
    // exceeds size, so the subtraction can't go below zero. For the 32-byte example, at is 16 here
    // and 5 fits in the remaining 16.
    if (first > size - at) return kVXErrBadMessage;
    const UInt8* firstBytes = p + at;
    at += first;
    if (size - at < 8) return kVXErrBadMessage;
    const uint64_t second = readLength(p + at);
    at += 8;
    // In that example at is now 29 and the second length, 3, just fits. Bytes after the second
    // part would be ignored.
    if (second > size - at) return kVXErrBadMessage;
    *settings = CFDataCreate(nullptr, firstBytes, CFIndex(first));
    *extended = CFDataCreate(nullptr, p + at, CFIndex(second));
    return kVXNoErr;
}

// This and the setters below retain the new value and release the old one; null clears the field.
void CRunInfo::setScriptingParams(CFDataRef data) {
    replace(mScriptingParams, data);
}
// This id has two keys: "kmfpluginid_key" in the property list and "kmf_plugin_id" on the link.
void CRunInfo::setPluginID(CFStringRef id) {
    replace(mPluginID, id);
}
void CRunInfo::setAutomationID(CFStringRef id) {
    replace(mAutomationID, id);
}
void CRunInfo::setSmartFilterID(CFStringRef id) {
    replace(mSmartFilterID, id);
}
void CRunInfo::setHiddenFilterID(CFStringRef id) {
    replace(mHiddenFilterID, id);
}
void CRunInfo::setHiddenSelectionID(CFStringRef id) {
    replace(mHiddenSelectionID, id);
}
void CRunInfo::setEngineAutomationID(CFStringRef id) {
    replace(mEngineAutomationID, id);
}
void CRunInfo::setEngineFilterID(CFStringRef id) {
    replace(mEngineFilterID, id);
}
void CRunInfo::setAppDataFolderName(CFStringRef name) {
    replace(mAppDataFolderName, name);
}
void CRunInfo::setUserAppDataFolderName(CFStringRef name) {
    replace(mUserAppDataFolderName, name);
}
void CRunInfo::setExecName(CFStringRef name) {
    replace(mExecName, name);
}
void CRunInfo::setHostKey(CFStringRef key) {
    replace(mHostKey, key);
}
// Clearing the path also keeps the preset type out of toDictionary.
void CRunInfo::setPresetPath(CFStringRef path) {
    replace(mPresetPath, path);
}
