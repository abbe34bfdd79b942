/*
 * Opens two sockets to one server and sends the plug-in's requests as HTTP messages. Connect comes
 * first: it hands both streams to the base class, whose SendRequest then carries each request.
 * Every request method creates a response object, passes it to send, takes what it needs from the
 * reply and releases it, whether or not the exchange worked.
 */
#include "CRemotePluginAPI.h"

#include <strings.h>

#include "ProxyProtocol.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"

VXResult CRemotePluginAPI::Connect(CFStringRef host, uint16_t port) {
    std::string h = VXCFStringToStd(host);
    if (strcasecmp(h.c_str(), "localhost") == 0) h = "127.0.0.1";
    VXSocketOwner cmdSocket(VXSocketCreate());
    VXSocketOwner msgSocket(VXSocketCreate());
    VXResult err = VXSocketSetAddressHostName(cmdSocket, h.c_str(), port);
    if (!err) err = VXSocketSetTimeouts(cmdSocket, kSocketTimeout, kSocketTimeout);
    if (!err) {
        CFDataRef address = nullptr;
        // The second socket takes the address the first one resolved, so both reach the same
        // machine even when a name has several addresses. The address data is owned here and
        // released even if the second socket refuses it.
        err = VXSocketGetAddressData(cmdSocket, &address);
        if (!err) err = VXSocketSetAddressData(msgSocket, address);
        if (address) CFRelease(address);
    }
    if (!err) {
        // The server API takes its own references to the streams.
        SetCmdStream(VXStreamOwner(VXStreamCreateForSocket(cmdSocket)));
        SetMsgStream(VXStreamOwner(VXStreamCreateForSocket(msgSocket)));
        // Both streams must be set before this call. After an earlier failure neither is set and
        // the first error code is returned.
        err = CBaseServerAPI::Connect(0);
    }
    return err;
}

VXResult CRemotePluginAPI::Disconnect() {
    return CBaseServerAPI::Disconnect();
}

// Only the request is created and released here; the response stays the caller's, who reads it
// afterwards. A null body sends no content.
VXResult CRemotePluginAPI::send(const char* command, CFDictionaryRef body, CHTTPMessage* response) {
    CFRef<CFStringRef> route(VXCFStringCreateFromStd(ProxyProtocol::kRoute));
    CFRef<CFStringRef> cmd(VXCFStringCreateFromStd(command));
    auto* request = new CHTTPMessage(kHTTPMethodPost, route, cmd);
    if (body) request->SetContent(body);
    VXResult err = SendRequest(request, response);
    request->Release();
    return err;
}

VXResult CRemotePluginAPI::serverInfo(bool* inUse, bool* readyToRun, bool* supportsNonRGB) {
    if (inUse) *inUse = false;
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kServerInfo, nullptr, response);
    // The dictionary is borrowed from the response, so it is read before the Release below. On any
    // failure the last two flags keep the caller's values.
    CFDictionaryRef d = response->GetResponse();
    if (!err && !d) err = kVXLinkFailed;
    if (!err) {
        if (inUse) *inUse = VXLinkDictGetInt(d, ProxyProtocol::kInUse, int32_t(0)) != 0;
        if (readyToRun) *readyToRun = VXLinkDictGetInt(d, ProxyProtocol::kReadyToRun, int32_t(0)) != 0;
        if (supportsNonRGB)
            *supportsNonRGB = VXLinkDictGetInt(d, ProxyProtocol::kSupportsNonRGB, int32_t(0)) != 0;
    }
    response->Release();
    return err;
}

VXResult CRemotePluginAPI::processID(int32_t* pid) {
    if (pid) *pid = 0;
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kGetProcessPid, nullptr, response);
    CFDictionaryRef d = response->GetResponse();
    if (!err && !d) err = kVXLinkFailed;
    if (!err && pid) *pid = VXLinkDictGetInt(d, ProxyProtocol::kProcessID, int32_t(0));
    response->Release();
    return err;
}

VXResult CRemotePluginAPI::applyChanges() {
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kApplyChanges, nullptr, response);
    response->Release();
    return err;
}

VXResult CRemotePluginAPI::proxyCancel() {
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kProxyCancel, nullptr, response);
    response->Release();
    return err;
}

VXResult CRemotePluginAPI::proxyFinished() {
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kProxyFinished, nullptr, response);
    response->Release();
    return err;
}

VXResult CRemotePluginAPI::runPlugin(CRunInfo* runInfo) {
    if (!runInfo) return kVXErrNullObject;
    // toDictionary hands over a reference, which the CFRef releases on return.
    CFRef<CFDictionaryRef> body(runInfo->toDictionary());
    auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
    VXResult err = send(ProxyProtocol::kRunPlugin, body, response);
    response->Release();
    return err;
}
