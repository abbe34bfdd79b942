#include "vx/ipc/CBaseServerAPI.h"

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"

CBaseServerAPI::~CBaseServerAPI() {
    Disconnect();
    VXStreamRelease(mCmdStream);
    VXStreamRelease(mMsgStream);
}

void CBaseServerAPI::SetCmdStream(VXStreamRef stream) {
    VXStreamRetain(stream);
    VXStreamRelease(mCmdStream);
    mCmdStream = stream;
}

void CBaseServerAPI::SetMsgStream(VXStreamRef stream) {
    VXStreamRetain(stream);
    VXStreamRelease(mMsgStream);
    mMsgStream = stream;
}

VXResult CBaseServerAPI::Connect(int32_t) {
    if (!mCmdStream || !mMsgStream) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Pair the streams on the server under a random link name: first the
    // message stream announces itself, then the command stream claims it.
    // Each stream is opened just before its request: the server gives a
    // new connection only a few seconds to send its first request, and the
    // first exchange may wait that long for a busy application.
    std::string link = VXProductGenerateIPCToken();
    CFRef<CFStringRef> linkName(VXCFStringCreateFromStd(link));
    for (auto [stream, command] :
         {std::pair{mMsgStream, CFSTR("listen")}, std::pair{mCmdStream, CFSTR("command")}}) {
        auto* request = new CHTTPMessage(kHTTPMethodPost, CFSTR("_link"), command);
        auto* response = new CHTTPMessage(CHTTPMessage::kResponse);
        request->SetParam("link", linkName.get());
        VXResult err = VXStreamOpen(stream);
        if (!err) err = request->Write(stream);
        if (!err) err = response->Read(stream);
        request->Release();
        response->Release();
        if (err) {
            VXStreamClose(mCmdStream);
            VXStreamClose(mMsgStream);
            return err;
        }
    }
    mConnected = true;
    return kVXNoErr;
}

VXResult CBaseServerAPI::Disconnect() {
    VXStreamClose(mCmdStream);
    VXStreamClose(mMsgStream);
    mConnected = false;
    return kVXNoErr;
}

VXResult CBaseServerAPI::SendRequest(CHTTPMessage* request, CHTTPMessage* response) {
    if (!request || !response || !mCmdStream) return kVXErrNullObject;
    std::lock_guard<std::mutex> guard(mCmdLock);
    if (VXResult err = request->Write(mCmdStream)) return err;
    return response->Read(mCmdStream);
}

VXResult CBaseServerAPI::ReadRequest(CHTTPMessage* request) {
    if (!request || !mMsgStream) return kVXErrNullObject;
    return request->Read(mMsgStream);
}

VXResult CBaseServerAPI::SendResponse(CHTTPMessage* response) {
    if (!response || !mMsgStream) return kVXErrNullObject;
    return response->Write(mMsgStream);
}
