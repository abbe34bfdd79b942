#pragma once
// The client end of a two-stream link: on the command stream this side sends
// requests and reads their answers; on the message stream the server sends
// requests and this side answers. Connect opens both and pairs them on the
// server, which then finds the message stream through the connection of
// any request that arrives on the command stream.

#include <mutex>

#include "vx/core/CBaseCore.h"
#include "vx/ipc/CHTTPMessage.h"
#include "vx/ipc/VXStream.h"

class CBaseServerAPI : public CBaseCore {
public:
    CBaseServerAPI() = default;

    // Keep a reference to each stream (the caller releases its own).
    void SetCmdStream(VXStreamRef stream);
    void SetMsgStream(VXStreamRef stream);
    VXStreamRef GetCmdStream() const { return mCmdStream; }
    VXStreamRef GetMsgStream() const { return mMsgStream; }

    // Opens both streams and pairs them; 0 when both are connected.
    virtual VXResult Connect(int32_t flags);
    virtual VXResult Disconnect();
    bool IsConnected() const { return mConnected; }

    // One request and its response on the command stream (one at a time).
    VXResult SendRequest(CHTTPMessage* request, CHTTPMessage* response);
    // The next request of the server on the message stream, and its answer.
    VXResult ReadRequest(CHTTPMessage* request);
    VXResult SendResponse(CHTTPMessage* response);

protected:
    ~CBaseServerAPI() override;

private:
    std::mutex mCmdLock;
    VXStreamRef mCmdStream = nullptr;
    VXStreamRef mMsgStream = nullptr;
    bool mConnected = false;
};
