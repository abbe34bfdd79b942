#include "vx/ipc/CHTTPMessage.h"

#include "ipc_private.h"

CHTTPMessage::CHTTPMessage(int32_t type)
    : mMessage(type == kResponse ? VXHttpMessageCreateResponse()
                                 : VXHttpMessageCreateRequest(nullptr, nullptr)) {}

CHTTPMessage::CHTTPMessage(int32_t method, CFStringRef uri, CFStringRef command)
    : mMessage(VXHttpMessageCreateRequest(uri, command)) {
    mMessage->method = method == kHTTPMethodGet ? "GET" : "POST";
}

CHTTPMessage::CHTTPMessage(VXHttpMessageRef adopted)
    : mMessage(adopted ? adopted : VXHttpMessageCreateRequest(nullptr, nullptr)) {}

CHTTPMessage::~CHTTPMessage() {
    VXHttpMessageRelease(mMessage);
}

VXResult CHTTPMessage::Read(VXStreamRef stream) {
    return VXHttpMessageRead(mMessage, stream);
}
VXResult CHTTPMessage::Write(VXStreamRef stream) {
    return VXHttpMessageWrite(mMessage, stream);
}

VXResult CHTTPMessage::SendResponse(CHTTPMessage* response) {
    if (!response) return kVXErrNullObject;
    VXStreamRef stream = VXHttpMessageGetSourceStream(mMessage);
    if (!stream) return kVXErrNullObject;
    return VXHttpMessageWrite(response->mMessage, stream);
}

int32_t CHTTPMessage::GetParamInt(const char* key, int32_t fallback) const {
    int32_t v = fallback;
    return VXHttpMessageGetParamInt(mMessage, key, &v) == kVXNoErr ? v : fallback;
}
