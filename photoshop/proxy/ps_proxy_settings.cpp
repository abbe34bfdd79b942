/*
 * Cuts the settings part out of scripting parameters and returns its bytes once they have parsed
 * as an XML property-list dictionary, leaving the caller's vector empty on failure.
 */
#include "ps_proxy_settings.h"

#include "CRunInfo.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"

namespace mxps {

VXResult EnginePreferencesFromScriptingParams(CFDataRef params, std::vector<uint8_t>* preferences) {
    if (preferences) preferences->clear();
    if (!params || !preferences) return kVXErrNullObject;
    CFDataRef settings = nullptr, extended = nullptr;
    if (VXResult err = CRunInfo::splitSettings(params, &settings, &extended)) return err;
    CFRef<CFDataRef> s(settings), e(extended);
    if (!s) return kVXErrBadMessage;
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, s, kCFPropertyListImmutable, nullptr));
    // The null test has to come first, because CFGetTypeID crashes on a null reference.
    if (!plist || CFGetTypeID(plist) != CFDictionaryGetTypeID()) return kVXErrBadMessage;
    const UInt8* bytes = CFDataGetBytePtr(s);
    preferences->assign(bytes, bytes + CFDataGetLength(s));
    return kVXNoErr;
}

} // namespace mxps
