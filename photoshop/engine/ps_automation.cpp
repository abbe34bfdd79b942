// The library's visible command and the proxy road's filter entries, and the
// lookup through which a host reads the library's resources.

#include <cstring>
#include <string>

#include "CRunInfo.h"
#include "mx_action.h"
#include "mx_filter.h"
#include "ps_ctrlr.h"
#include "ps_doc_builder.h"
#include "ps_host_context.h"
#include "resources/ps_resource_table.h"
#include "resources/ps_resources.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/proxysupport/VXProxySupport.h"

#define PS_EXPORT extern "C" __attribute__((visibility("default")))

namespace mxps {

namespace {

// One identifier of the run: its built-in value, the CRunInfo setter that stores it and the getter
// that reads it back, with a log label for each of the two moments. doIt walks the rows, so a new
// identifier needs only a new row.
struct IdentifierRow {
    const char* label;
    const char* effectiveLabel;
    const char* value;
    void (CRunInfo::*set)(CFStringRef);
    CFStringRef (CRunInfo::*get)() const;
};

const IdentifierRow kIdentifiers[] = {
    {"kModuleKMFPluginID: %s", "KMFPluginID: %s", "com.tessolsoftware.kmf.growixplugin",
     &CRunInfo::setPluginID, &CRunInfo::pluginID},
    {"kPlugInUniqueIDAutomation: %s", "AutomationID: %s", psres::kScopeAutomation, &CRunInfo::setAutomationID,
     &CRunInfo::automationID},
    {"kPlugInUniqueIDHiddenFilter: %s", "HiddenFilterID: %s", psres::kScopeFilter,
     &CRunInfo::setHiddenFilterID, &CRunInfo::hiddenFilterID},
    {"kPlugInUniqueIDHiddenSelection: %s", "HiddenSelectionID: %s",
     "com.tessolsoftware.growixstandalone.16.plugin.hiddenselection", &CRunInfo::setHiddenSelectionID,
     &CRunInfo::hiddenSelectionID},
    {"kPlugInUniqueIDEngineAutomation: %s", "EngineAutomationID: %s", psres::kScopeEngineAutomation,
     &CRunInfo::setEngineAutomationID, &CRunInfo::engineAutomationID},
    {"kPlugInUniqueIDEngineFilter: %s", "EngineFilterID: %s", psres::kScopeEngineFilter,
     &CRunInfo::setEngineFilterID, &CRunInfo::engineFilterID},
};

// The library's own version data: the string of `name`, empty when absent.
std::string versionString(const char* name) {
    for (size_t i = 0; i < kPSResourceCount; ++i) {
        const PSResourceEntry& r = kPSResources[i];
        if (r.type != PIFourCC("VERS")) continue;
        // 52 bytes of fixed numbers, language and code page, a count, then
        // name/value pairs of zero-terminated texts.
        size_t at = 52 + 4;
        // The pairs start after byte 60: 52 fixed bytes, 4 more, then the 4-byte count. A resource
        // too short to hold the count gives an empty string.
        if (r.size < at + 4) return {};
        uint32_t count = 0;
        // Copied rather than read through a cast, because the resource bytes need not be aligned
        // for a uint32_t.
        std::memcpy(&count, r.data + at, 4);
        at += 4;
        // Reads one text and moves `at` past its terminator. The search is limited to the bytes
        // left, so a text with no terminator ends the lookup instead of running past the resource.
        auto next = [&](std::string& out) {
            const void* end = std::memchr(r.data + at, 0, r.size - at);
            if (!end) return false;
            out.assign(reinterpret_cast<const char*>(r.data + at));
            at = size_t(static_cast<const uint8_t*>(end) - r.data) + 1;
            return true;
        };
        for (uint32_t k = 0; k < count; ++k) {
            std::string key, value;
            // Both texts are read before the name is compared, which keeps `at` on a pair boundary
            // for the next round.
            if (!next(key) || !next(value)) return {};
            if (key == name) return value;
        }
    }
    return {};
}

void about() {
    // The module lookup of the host's access suite; its answer is not needed
    // on this platform (the resources are in the library's own memory).
    try {
        void* access = nullptr;
        void* resource = nullptr;
        void* fallback = nullptr;
        const PIAccessProcs* a = PSAccessSuite();
        if (a->GetPluginAccess(HostContext().pluginRef, &access) == 0)
            a->GetAccessInfo(access, &resource, &fallback);
    } catch (...) {
    }
    const std::string description = versionString("FileDescription");
    const std::string version = versionString("ProductVersion");
    // Both texts are needed for the box, so nothing is shown when either is absent.
    if (description.empty() || version.empty()) return;
    // A host without the UI hooks suite makes the accessor throw; the parent then stays null and
    // the box is still created.
    PIWindow parent = nullptr;
    try {
        parent = PSUIHooksSuite()->MainAppWindow();
    } catch (...) {
    }
    VXProxyAboutCtrlrRef box = VXProxyAboutCtrlrCreate(description.c_str());
    if (!box) return;
    VXProxyAboutCtrlrSetVersionString(box, version.c_str());
    VXProxyAboutCtrlrSetParent(box, parent);
    VXProxyAboutCtrlrDoAbout(box);
    VXProxyAboutCtrlrRelease(box);
}

// Runs the visible command: fills a CRunInfo with the product and the identifiers, lets
// loadProxyInfo work on it, adds this automation as a plug-in and hands the whole to
// RunRemotePluginProxy, whose result goes back to the host.
VXResult doIt(PIActionsMessage* message) {
    bool smart = false;
    PSIsTargetSmartObject(smart); // a failure counts as "not a smart object"
    CRunInfo* info = new CRunInfo();
    info->mProductType = 8;
    info->mProduct = CRunInfo::productForType(8);
    const std::string category = info->productDisplayName();
    for (const IdentifierRow& row : kIdentifiers)
        VXLogWithParams(kVXLogInfo, category.c_str(), 0, row.label, row.value);
    for (const IdentifierRow& row : kIdentifiers) {
        CFRef<CFStringRef> id(CFStringCreateWithCString(nullptr, row.value, kCFStringEncodingUTF8));
        (info->*row.set)(id);
    }
    // Must come after the built-in identifiers are set and before they are read back, so that the
    // second log shows the values the run will really use.
    info->loadProxyInfo();
    for (const IdentifierRow& row : kIdentifiers)
        VXLogWithParams(kVXLogInfo, category.c_str(), 0, row.effectiveLabel,
                        VXCFStringToStd((info->*row.get)()).c_str());
    info->mSelectionDoc = 1;
    // Cleared after loadProxyInfo, so an ID set there does not stay for a target that is not a
    // smart object.
    if (!smart) info->setSmartFilterID(nullptr);
    CPluginInfo* plugin = CPluginInfo::create(nullptr, info->automationID(), CPluginInfo::kTypeAutomation);
    if (plugin) {
        info->appendPlugin(plugin);
        // Gives up the reference that create returned; the run info is what carries the plug-in
        // from here.
        plugin->Release();
    }
    ProxyRun run;
    run.runInfo = info;
    VXResult result = RunRemotePluginProxy(run, message);
    // Released only after the proxy call returns, because `run` holds the bare pointer during the
    // call.
    info->Release();
    return result;
}

} // namespace

} // namespace mxps

// The host's entry for the command. It stores the message's basic suite and plug-in reference
// before anything else, since the suite accessors take them from HostContext. Callers and
// selectors it does not know are answered with 0, which the host reads as success.
PS_EXPORT PIErr32 GrowixMainAutomation(const char* caller, const char* selector, void* message) {
    using namespace mxps;
    if (!message) return 0;
    auto* data = static_cast<PIMessageData*>(message);
    HostContext().basic = data->basic;
    HostContext().pluginRef = data->self;
    try {
        const PIBasicSuite* basic = data->basic;
        if (!basic) return 0;
        if (basic->IsEqual(caller, kPICallerAccess)) {
            // The cached suites are given back through the basic suite of this very message,
            // stored just above.
            if (basic->IsEqual(selector, kPISelectorUnload)) ReleaseAllSuites();
            return 0;
        }
        if (basic->IsEqual(caller, kPICallerInterface)) {
            if (basic->IsEqual(selector, kPISelectorAbout)) about();
            return 0;
        }
        if (basic->IsEqual(caller, kPICallerActions) && basic->IsEqual(selector, kPISelectorDoIt))
            return doIt(static_cast<PIActionsMessage*>(message));
        return 0;
    } catch (...) {
        // Nothing may be thrown across the C entry into the host, so any exception ends here as an
        // error code.
        return kVXErrPSBadParameter;
    }
}

PS_EXPORT void PluginMainFilter(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    using namespace mxps;
    if (!result) return;
    *result = 0;
    // Left before the cast: the about selector is answered with result 0 and its record is not
    // looked at as a filter record.
    if (!record || !data || selector == kPIFilterAbout) return;
    auto* filter = static_cast<PIFilterRecord*>(record);
    // The filter record's basic suite for this call (a nested call inside
    // the automation's Play), the previous one again afterwards.
    const PIBasicSuite* previous = HostContext().basic;
    // Done before the swap, so that suites acquired through the previous basic suite are also
    // released through it. The filter call then starts with an empty cache and acquires its own.
    ReleaseAllSuites();
    HostContext().basic = filter->sSPBasic;
    *result = CDocBuilder::RunFilterCall(selector, filter, data);
    // The same order in reverse: the suites of this call go back while its basic suite is still
    // current. The outer call acquires again when it next asks an accessor.
    ReleaseAllSuites();
    HostContext().basic = previous;
}

PS_EXPORT void PluginMainSelection(int16_t selector, PISelectionParams* params, intptr_t* data,
                                   int16_t* result) {
    using namespace mxps;
    if (!result) return;
    *result = 0;
    // Other selectors are answered with the 0 already stored in the result.
    if (!params || !data || selector != 1) return;
    const PIBasicSuite* previous = HostContext().basic;
    HostContext().basic = params->sSPBasic;
    // The command keeps nothing between calls, so the record lives for this
    // call only and the host's slot stays empty (the host never says when
    // a selection plug-in is done with it).
    CDocBuilder builder;
    builder.selectionRecord = params;
    *result = int16_t(builder.RunCommand());
    HostContext().basic = previous;
}

PS_EXPORT PIErr32 GrowixMainEngineAutomation(const char* caller, const char* selector, void* message) {
    return mxps::EngineAutomationEntry(caller, selector, message);
}

PS_EXPORT void GrowixMainEngineFilter(int16_t selector, void* record, intptr_t* data, int16_t* result) {
    mxps::EngineFilterEntry(selector, record, data, result);
}

// Finds a resource by type and ID and returns a pointer into the library's own table, which the
// caller must not free. When nothing matches, both outputs are cleared, so an old pointer is not
// mistaken for an answer.
PS_EXPORT PIErr32 ScaloraPluginResource(PICode type, int32_t id, const uint8_t** data, uint32_t* size) {
    if (!data || !size) return kVXErrPSParam;
    for (size_t i = 0; i < kPSResourceCount; ++i)
        if (kPSResources[i].type == type && kPSResources[i].id == id) {
            *data = kPSResources[i].data;
            *size = uint32_t(kPSResources[i].size);
            return 0;
        }
    *data = nullptr;
    *size = 0;
    return kVXErrNotFound;
}
