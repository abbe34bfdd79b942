#include <unistd.h>

#include <cstdlib>
#include <string>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"

VXResult VXProductLaunch(VXProductRef product, const char* const* arguments, int32_t count, uint32_t flags,
                         int32_t* processID) {
    if (processID) *processID = 0;
    if (!product || count < 0 || (count > 0 && !arguments))
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string program = SCALORA_INSTALLED_PROGRAM;
    if (const char* own = std::getenv("SCALORA_PRODUCT_PROGRAM"); own && own[0] == '/') program = own;
    if (::access(program.c_str(), X_OK) != 0) {
        VXLogWithParams(kVXLogInfo, "Proxy", kVXErrNotFound, "No program at %s", program.c_str());
        return kVXErrNotFound;
    }
    CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
        nullptr, reinterpret_cast<const UInt8*>(program.c_str()), CFIndex(program.size()), false));
    CFRef<CFMutableArrayRef> args(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    for (int32_t i = 0; i < count; ++i) {
        CFRef<CFStringRef> a(VXCFStringCreateFromStd(arguments[i] ? arguments[i] : ""));
        CFArrayAppendValue(args, a);
    }
    return VXProcessLaunchApplication2(url, args, flags, processID);
}
