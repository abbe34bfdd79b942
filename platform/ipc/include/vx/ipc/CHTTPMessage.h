#pragma once
// The message object of the link's C++ users (the filter plug-in, the
// camera client, the stub): a reference-counted wrapper of VXHttpMessage.

#include <cstdint>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/CBaseCore.h"
#include "vx/ipc/VXHttpMessage.h"

inline constexpr int32_t kHTTPMethodGet = 0;
inline constexpr int32_t kHTTPMethodPost = 1;

class CHTTPMessage : public CBaseCore {
public:
    enum Type : int32_t { kRequest = 0, kResponse = 1 };
    // An empty request (type 0) or response (type 1), ready to be read into
    // or filled.
    explicit CHTTPMessage(int32_t type = kRequest);
    // A request of a route and a command.
    CHTTPMessage(int32_t method, CFStringRef uri, CFStringRef command);
    // Takes over one reference of a message.
    explicit CHTTPMessage(VXHttpMessageRef adopted);

    VXHttpMessageRef GetMessage() const { return mMessage; }
    bool IsRequest() const { return VXHttpMessageIsRequest(mMessage); }

    VXResult Read(VXStreamRef stream);
    VXResult Write(VXStreamRef stream);
    // Writes a response to the stream this request was read from.
    VXResult SendResponse(CHTTPMessage* response);

    CFStringRef GetUri() const { return VXHttpMessageGetUri(mMessage); }
    CFStringRef GetParamCmd() const { return VXHttpMessageGetParamCmd(mMessage); }
    CFStringRef GetParam(const char* key) const { return VXHttpMessageGetParamString(mMessage, key); }
    VXResult GetParamInt(const char* key, int32_t* value) const {
        return VXHttpMessageGetParamInt(mMessage, key, value);
    }
    int32_t GetParamInt(const char* key, int32_t fallback = 0) const;
    CFTypeRef GetParamObj(const char* key) const { return VXHttpMessageGetParamObj(mMessage, key); }
    VXResult SetParam(const char* key, CFStringRef value) {
        return VXHttpMessageAddParamString(mMessage, key, value);
    }
    VXResult SetParam(const char* key, const char* value) {
        return VXHttpMessageAddParamString(mMessage, key, value);
    }
    VXResult SetParam(const char* key, int32_t value) {
        return VXHttpMessageAddParamInt(mMessage, key, value);
    }
    VXResult SetParam(const char* key, uint32_t value) {
        return VXHttpMessageAddParamInt(mMessage, key, value);
    }
    VXResult SetParamObj(const char* key, CFTypeRef value) {
        return VXHttpMessageAddParams(mMessage, key, value);
    }

    // The body dictionary (null when there is none); not retained.
    CFDictionaryRef GetResponse() const { return VXHttpMessageGetContent(mMessage); }
    void SetContent(CFDictionaryRef content) { VXHttpMessageSetContent(mMessage, content); }
    VXResult SetContentBinary(CFDataRef data) { return VXHttpMessageSetContentBinary(mMessage, data); }
    CFDataRef GetRawContent() const { return VXHttpMessageGetRawContent(mMessage); }

protected:
    ~CHTTPMessage() override;

private:
    VXHttpMessageRef mMessage;
};
