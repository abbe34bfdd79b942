#pragma once
// The run description of a proxy session and the description of one
// plug-in, with their dictionary forms. Shared by the application and the
// filter plug-in; both ends read what the other wrote, so readers take every
// key that is present, leave the rest at their defaults and ignore values
// of the wrong type.

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"

class CPluginInfo : public CBaseCore {
public:
    // A new description holding the values (each may be null).
    static CPluginInfo* create(CFURLRef path, CFStringRef id, int32_t type);

    CFDictionaryRef toDictionary() const; // the caller releases it
    void fromDictionary(CFDictionaryRef dict);

    void setPath(CFURLRef path);
    void setPath(CFStringRef path); // a file-system path, made into a URL
    void setID(CFStringRef id);
    void setType(int32_t type) { mType = type; }

    CFURLRef path() const { return mPath; }
    CFStringRef id() const { return mID; }
    int32_t type() const { return mType; }

    static constexpr int32_t kTypeAutomation = 3;

protected:
    ~CPluginInfo() override;

private:
    CFURLRef mPath = nullptr;
    CFStringRef mID = nullptr;
    int32_t mType = 0;
};

class CRunInfo : public CBaseCore {
public:
    CRunInfo();

    // The dictionary in the order the link gives; optional keys only when set.
    CFDictionaryRef toDictionary() const;
    // Appends the incoming plug-ins behind those held and takes every other
    // key that is present.
    void fromDictionary(CFDictionaryRef dict);

    // Adds a plug-in; a relative path is taken inside `pluginFolder` (the
    // product's plug-in folder; 1016 when it is empty and a path is given).
    VXResult addPlugin(CFStringRef relativePath, CFStringRef id, int32_t type,
                       const std::string& pluginFolder = {});
    void appendPlugin(CPluginInfo* plugin); // one more reference
    CPluginInfo* firstPlugin() const { return mPlugins.empty() ? nullptr : mPlugins.front(); }
    const std::vector<CPluginInfo*>& plugins() const { return mPlugins; }
    bool isAutomation() const;

    // The registry's product of the product type (none outside 4 ... 12).
    VXProductRef product() const;
    static VXProductRef productForType(int32_t productType);
    // "Silhex", "Framela", "Test Plugin", the product's display name, or
    // "Unknown".
    std::string productDisplayName() const;

    // Reads "KMFProxyInfo.plist" (all values strings): each key present
    // replaces its field. loadProxyInfo() looks in the product's data folder;
    // the code of the lookup or of the read is returned.
    VXResult loadProxyInfo();
    VXResult loadProxyInfoFromFile(const std::string& path);

    // Settings data: plain, or combined (settings and extended settings).
    // makeCombined gives null when either part is missing.
    static CFDataRef makeCombinedSettings(CFDataRef settings, CFDataRef extended);
    // Splits settings data: plain data comes back whole as the settings.
    // Combined data whose lengths do not fit the bytes that follow fails
    // with 1040 and hands out nothing. The caller releases the outputs.
    static VXResult splitSettings(CFDataRef data, CFDataRef* settings, CFDataRef* extended);

    // Setters retain the new value and release the old one.
    void setScriptingParams(CFDataRef data);
    void setPluginID(CFStringRef id);
    void setAutomationID(CFStringRef id);
    void setSmartFilterID(CFStringRef id);
    void setHiddenFilterID(CFStringRef id);
    void setHiddenSelectionID(CFStringRef id);
    void setEngineAutomationID(CFStringRef id);
    void setEngineFilterID(CFStringRef id);
    void setAppDataFolderName(CFStringRef name);
    void setUserAppDataFolderName(CFStringRef name);
    void setExecName(CFStringRef name);
    void setHostKey(CFStringRef key);
    void setPresetPath(CFStringRef path);

    CFDataRef scriptingParams() const { return mScriptingParams; }
    CFStringRef pluginID() const { return mPluginID; }
    CFStringRef automationID() const { return mAutomationID; }
    CFStringRef smartFilterID() const { return mSmartFilterID; }
    CFStringRef hiddenFilterID() const { return mHiddenFilterID; }
    CFStringRef hiddenSelectionID() const { return mHiddenSelectionID; }
    CFStringRef engineAutomationID() const { return mEngineAutomationID; }
    CFStringRef engineFilterID() const { return mEngineFilterID; }
    CFStringRef appDataFolderName() const { return mAppDataFolderName; }
    CFStringRef userAppDataFolderName() const { return mUserAppDataFolderName; }
    CFStringRef execName() const { return mExecName; }
    CFStringRef hostKey() const { return mHostKey; }
    CFStringRef presetPath() const { return mPresetPath; }

    int32_t mDisplayOptions = 1;
    VXProductRef mProduct = nullptr;
    int32_t mResult = 0;
    int32_t mProductType = 0;
    int32_t mStayRunning = 0;
    int32_t mSaveDoc = 1;
    uint8_t mLaunchByPath = 0;
    uint8_t mIsSmartObject = 0;
    int32_t mSelectionDoc = 0;
    int32_t mPresetType = -1;
    int32_t mHostID = 0;
    int32_t mHostSupportsResize = 1;

protected:
    ~CRunInfo() override;

private:
    std::vector<CPluginInfo*> mPlugins;
    CFDataRef mScriptingParams = nullptr;
    CFStringRef mAppDataFolderName = nullptr;
    CFStringRef mUserAppDataFolderName = nullptr;
    CFStringRef mExecName = nullptr;
    CFStringRef mPluginID = nullptr;
    CFStringRef mAutomationID = nullptr;
    CFStringRef mSmartFilterID = nullptr;
    CFStringRef mHiddenFilterID = nullptr;
    CFStringRef mHiddenSelectionID = nullptr;
    CFStringRef mEngineAutomationID = nullptr;
    CFStringRef mEngineFilterID = nullptr;
    CFStringRef mPresetPath = nullptr;
    CFStringRef mHostKey = nullptr;
};
