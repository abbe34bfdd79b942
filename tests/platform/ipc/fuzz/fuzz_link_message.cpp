// Feeds outside bytes to the link's message parser as a server reads a
// request (head, token check, body) and as a client reads a response, then
// reads the typed values a handler would take from what was parsed.

#include <cstddef>
#include <cstdint>

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXStream.h"

namespace {

void readBack(VXHttpMessageRef m) {
    CFDictionaryRef d = VXHttpMessageGetContent(m);
    int32_t i = 0;
    int64_t l = 0;
    for (const char* key :
         {"result", "x", "width", "planes", "data", "plugins", "layer_id", "plugin_scripting_params"}) {
        VXLinkDictGetInt(d, key, &i);
        VXLinkDictGetInt64(d, key, &l);
        VXLinkDictGetBool(d, key, false);
        VXLinkDictGetStdString(d, key);
        if (CFDataRef data = VXLinkDictGetData(d, key)) (void)CFDataGetLength(data);
        VXLinkDictGetArray(d, key);
        VXLinkDictGetDict(d, key);
        VXHttpMessageGetParamInt(m, key, &i);
        if (CFArrayRef a = VXHttpMessageGetParamAsArrayCopy(m, key)) CFRelease(a);
        VXHttpMessageGetParamObj(m, key);
    }
    VXHttpMessageGetParamCmd(m);
    VXHttpMessageGetRawContent(m);
    VXLinkReplyResult(m);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    CFDataRef data = CFDataCreate(nullptr, bytes, CFIndex(size));
    for (bool request : {true, false}) {
        VXStreamRef stream = VXStreamCreateForData(data);
        VXHttpMessageRef m =
            request ? VXHttpMessageCreateRequest(nullptr, nullptr) : VXHttpMessageCreateResponse();
        // Two messages in a row, as a connection carries them.
        for (int n = 0; n < 2; ++n) {
            if (VXHttpMessageReadHead(m, stream) != kVXNoErr) break;
            if (VXHttpMessageReadBody(m, stream) != kVXNoErr) break;
            readBack(m);
            // What was read must write again.
            VXStreamRef out = VXStreamCreateForData(nullptr);
            VXHttpMessageWrite(m, out);
            VXStreamRelease(out);
        }
        VXHttpMessageRelease(m);
        VXStreamRelease(stream);
    }
    CFRelease(data);
    return 0;
}
