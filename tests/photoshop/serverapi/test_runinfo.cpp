/*
 * Checks that a run description survives the trip into a CFDictionary and back, and checks product
 * names, the framing of combined settings, and which fields a proxy info property list may
 * replace. Each direction of the dictionary trip is also tried alone: a fresh writer's output is
 * inspected, and the reader is fed hand-made input. RunRef holds the object under test. The
 * property list tests write their own file first, under SCALORA_TEST_TMP or else /tmp, so that
 * folder must be writable.
 */
#include "CRunInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "ProxyProtocol.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"

namespace {

// Holds the single reference that new gives and drops it at scope end, also when an ASSERT leaves
// the test early. Do not copy one, since both copies would release that same reference.
struct RunRef {
    CRunInfo* r = new CRunInfo;
    ~RunRef() { r->Release(); }
    CRunInfo* operator->() const { return r; }
};

CFDataRef bytes(const std::string& s) {
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(s.data()), CFIndex(s.size()));
}
std::string str(CFDataRef d) {
    return d ? std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)), size_t(CFDataGetLength(d)))
             : "<none>";
}
// Eight bytes, lowest first: le64(3) is 03 followed by seven zero bytes. Shifting keeps this
// independent of the machine's byte order.
std::string le64(uint64_t n) {
    std::string s(8, '\0');
    for (int i = 0; i < 8; ++i)
        s[size_t(i)] = char(n >> (8 * i));
    return s;
}

} // namespace

TEST(CRunInfo, FreshDescriptionWritesDefaultsAndNoOptionalKeys) {
    RunRef run;
    CFRef<CFDictionaryRef> d(run->toDictionary());
    // The fallback differs from the expected value (0 against 1 here, 9 against 0 for the result),
    // so a missing key cannot pass for a written one.
    EXPECT_EQ(VXLinkDictGetInt(d, "plugin_display_options", 0), 1);
    EXPECT_EQ(VXLinkDictGetInt(d, "save_doc", 0), 1);
    EXPECT_EQ(VXLinkDictGetInt(d, "host_supports_resize", 0), 1);
    EXPECT_EQ(VXLinkDictGetInt(d, "plugin_result", 9), 0);
    EXPECT_NE(VXLinkDictGetArray(d, "plugins"), nullptr);
    for (const char* key :
         {"kmf_plugin_id", "smart_filter_id", "preset_path", "preset_type", "plugin_scripting_params"})
        EXPECT_FALSE(CFDictionaryContainsKey(d, CFRef<CFStringRef>(VXCFStringCreateFromStd(key)).get()))
            << key;

    // Setting a path is what brings preset_type into the dictionary; it was absent just above.
    run->setPresetPath(CFSTR("/presets/a.preset"));
    CFRef<CFDictionaryRef> withPreset(run->toDictionary());
    EXPECT_EQ(VXLinkDictGetInt(withPreset, "preset_type", 0), -1); // a fresh one writes -1
}

TEST(CRunInfo, RoundTripKeepsEveryKeyAndAppendsPlugins) {
    RunRef out;
    CFRef<CFStringRef> id(VXCFStringCreateFromStd("plugin.one"));
    ASSERT_EQ(out->addPlugin(nullptr, id, CPluginInfo::kTypeAutomation), 0);
    CFRef<CFDataRef> params(bytes("settings"));
    out->setScriptingParams(params);
    // Display options, result, save_doc and resize get values other than the defaults 1, 0, 1 and
    // 1, so a key that was dropped on the way would show.
    out->mDisplayOptions = 2;
    out->mResult = -128;
    out->mProductType = 8;
    out->mSaveDoc = 0;
    out->mStayRunning = 1;
    out->mSelectionDoc = 1;
    out->mHostID = ProxyProtocol::kHostAffinity;
    out->mIsSmartObject = 1;
    out->mHostSupportsResize = 0;
    out->setPluginID(CFSTR("com.tessolsoftware.kmf.growixplugin"));
    out->setSmartFilterID(CFSTR("smart"));
    out->setPresetPath(CFSTR("/p/x.preset"));
    out->mPresetType = 4;
    CFRef<CFDictionaryRef> d(out->toDictionary());

    RunRef in;
    CFRef<CFStringRef> first(VXCFStringCreateFromStd("already.there"));
    // A plug-in of type 0 is held before reading, which tells appending from replacing and shows
    // whose type isAutomation goes by.
    in->addPlugin(nullptr, first, 0);
    in->fromDictionary(d);
    ASSERT_EQ(in->plugins().size(), 2u); // incoming behind the one held
    EXPECT_EQ(VXCFStringToStd(in->plugins()[1]->id()), "plugin.one");
    EXPECT_FALSE(in->isAutomation()); // the first plug-in decides
    EXPECT_EQ(str(in->scriptingParams()), "settings");
    EXPECT_EQ(in->mDisplayOptions, 2);
    EXPECT_EQ(in->mResult, -128);
    EXPECT_EQ(in->mProductType, 8);
    EXPECT_EQ(in->mSaveDoc, 0);
    EXPECT_EQ(in->mStayRunning, 1);
    EXPECT_EQ(in->mSelectionDoc, 1);
    EXPECT_EQ(in->mHostID, 0x41666650);
    EXPECT_EQ(in->mIsSmartObject, 1);
    EXPECT_EQ(in->mHostSupportsResize, 0);
    EXPECT_EQ(VXCFStringToStd(in->pluginID()), "com.tessolsoftware.kmf.growixplugin");
    EXPECT_EQ(VXCFStringToStd(in->smartFilterID()), "smart");
    EXPECT_EQ(VXCFStringToStd(in->presetPath()), "/p/x.preset");
    EXPECT_EQ(in->mPresetType, 4);
}

TEST(CRunInfo, ReaderTakesAbsentAndMistypedValuesAsZeroOrNone) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetString(d, "plugin_display_options", std::string("1")); // a string, not an integer
    VXLinkDictSetValue(d, "plugins", CFSTR("not an array"));
    VXLinkDictSetInt(d, "preset_type", 5); // without a preset path
    RunRef in;
    in->fromDictionary(d);
    // A fresh description writes 1 for these three, so the zeros show that reading overwrites
    // defaults even where the key is absent or of the wrong type.
    EXPECT_EQ(in->mDisplayOptions, 0);
    EXPECT_EQ(in->mSaveDoc, 0);
    EXPECT_EQ(in->mHostSupportsResize, 0);
    EXPECT_TRUE(in->plugins().empty());
    EXPECT_EQ(in->presetPath(), nullptr);
    EXPECT_EQ(in->mPresetType, 5);
    RunRef empty;
    empty->fromDictionary(CFRef<CFMutableDictionaryRef>(VXLinkDictCreate()));
    EXPECT_EQ(empty->mPresetType, 0); // read without "preset_path": 0
}

TEST(CRunInfo, ProductNamesOfTheTypes) {
    struct Case {
        int32_t type;
        std::string name;
    } cases[] = {{0, "Unknown"},     {1, "Silhex"},   {2, "Framela"},
                 {3, "Test Plugin"}, {13, "Unknown"}, {-4, "Unknown"}};
    for (const auto& c : cases) {
        RunRef run;
        run->mProductType = c.type;
        EXPECT_EQ(run->productDisplayName(), c.name) << c.type;
    }
    RunRef growix;
    growix->mProductType = 8;
    EXPECT_NE(growix->product(), nullptr);
    EXPECT_NE(growix->productDisplayName(), "Unknown");
    EXPECT_EQ(CRunInfo::productForType(10), CRunInfo::productForType(11));
    // Type 3 has a display name in the table above but no product, so a known name does not imply
    // a product.
    EXPECT_EQ(CRunInfo::productForType(3), nullptr);
}

TEST(CRunInfo, CombinedSettingsLengthsAreCheckedAgainstTheBytesThatRemain) {
    // The layout is this marker, a length, the settings, a second length and the extended part.
    // For "abc" and "xy" that makes 8 + 8 + 3 + 8 + 2 = 29 bytes. Data without the full marker
    // counts as settings as a whole.
    const std::string magic = "combined";
    // The huge length would wrap if it were added to an offset, so it has to be compared with the
    // bytes that remain. Where just the second part is bad, the valid first part is not returned
    // either.
    struct Case {
        const char* name;
        std::string data;
        VXResult result;
        std::string settings, extended;
    } cases[] = {
        {"plain", "just settings", 0, "just settings", "<none>"},
        {"short plain", "comb", 0, "comb", "<none>"},
        {"both parts", magic + le64(3) + "abc" + le64(2) + "xy", 0, "abc", "xy"},
        {"both empty", magic + le64(0) + le64(0), 0, "", ""},
        {"first too long", magic + le64(100) + "abc" + le64(0), kVXErrBadMessage, "<none>", "<none>"},
        {"first huge", magic + le64(~uint64_t(0)) + "abc", kVXErrBadMessage, "<none>", "<none>"},
        {"second too long", magic + le64(1) + "a" + le64(5) + "xy", kVXErrBadMessage, "<none>", "<none>"},
        {"second missing", magic + le64(1) + "a", kVXErrBadMessage, "<none>", "<none>"},
        {"lengths cut off", magic + "\x01\x00", kVXErrBadMessage, "<none>", "<none>"},
    };
    for (const auto& c : cases) {
        CFRef<CFDataRef> data(bytes(c.data));
        CFDataRef settings = nullptr, extended = nullptr;
        EXPECT_EQ(CRunInfo::splitSettings(data, &settings, &extended), c.result) << c.name;
        EXPECT_EQ(str(settings), c.settings) << c.name;
        EXPECT_EQ(str(extended), c.extended) << c.name;
        // Returned parts belong to the caller.
        if (settings) CFRelease(settings);
        if (extended) CFRelease(extended);
    }
    CFRef<CFDataRef> a(bytes("abc")), b(bytes("xy"));
    CFRef<CFDataRef> combined(CRunInfo::makeCombinedSettings(a, b));
    EXPECT_EQ(str(combined), magic + le64(3) + "abc" + le64(2) + "xy");
    EXPECT_EQ(CRunInfo::makeCombinedSettings(a, nullptr), nullptr);
}

TEST(CRunInfo, ProxyInfoFileReplacesOnlyThePresentFields) {
    const std::string path =
        std::string(getenv("SCALORA_TEST_TMP") ? getenv("SCALORA_TEST_TMP") : "/tmp") + "/KMFProxyInfo.plist";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // it is loaded.
    std::ofstream(path) << R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><dict>
<key>appdata_folder_name</key><string>Varnel</string>
<key>exec_name_win</key><string>Scalora</string>
<key>kmfpluginid_key</key><string>com.tessolsoftware.kmf.growixplugin</string>
<key>host_key</key><integer>3</integer>
</dict></plist>)";
    RunRef run;
    run->setHostKey(CFSTR("kept"));
    ASSERT_EQ(run->loadProxyInfoFromFile(path), 0);
    EXPECT_EQ(VXCFStringToStd(run->appDataFolderName()), "Varnel");
    EXPECT_EQ(VXCFStringToStd(run->userAppDataFolderName()), "Varnel"); // follows when absent
    EXPECT_EQ(VXCFStringToStd(run->execName()), "Scalora");
    EXPECT_EQ(VXCFStringToStd(run->pluginID()), "com.tessolsoftware.kmf.growixplugin");
    EXPECT_EQ(VXCFStringToStd(run->hostKey()), "kept"); // not a string: left alone
    EXPECT_NE(run->loadProxyInfoFromFile(path + ".missing"), 0);
}

TEST(CRunInfo, ProxyInfoProgramNamesThatLeaveTheFolderAreRefused) {
    const std::string path = std::string(getenv("SCALORA_TEST_TMP") ? getenv("SCALORA_TEST_TMP") : "/tmp") +
                             "/KMFProxyInfo2.plist";
    for (const char* name : {"../Scalora", "bin/Scalora", "..\\Scalora", "C:\\x.exe", "..", ""}) {
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                            << "<key>exec_name_win</key><string>" << name << "</string></dict></plist>";
        RunRef run;
        run->setExecName(CFSTR("Scalora"));
        // A refused name is no error: the load reports success and the name set before stays.
        ASSERT_EQ(run->loadProxyInfoFromFile(path), 0) << name;
        EXPECT_EQ(VXCFStringToStd(run->execName()), "Scalora") << name;
    }
}
