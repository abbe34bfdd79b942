#pragma once
// The filter plug-in's end of the proxy link: it connects the command and
// message streams and sends the plug-in's requests on the command stream.
// The application's requests arrive on the message stream; the plug-in
// reads each with ReadRequest and answers it with SendResponse before it
// reads the next.

#include <cstdint>

#include "CRunInfo.h"
#include "vx/ipc/CBaseServerAPI.h"

class CRemotePluginAPI : public CBaseServerAPI {
public:
    CRemotePluginAPI() = default;

    // "localhost" in any case means 127.0.0.1. Two sockets to the port, the
    // first with both time-outs at 30 seconds, the second taking its
    // address; paired on the server. The first failing code.
    using CBaseServerAPI::Connect; // the flags form stays callable
    VXResult Connect(CFStringRef host, uint16_t port);
    VXResult Disconnect() override;

    // "server_info": the three flags (in use cleared first). -1 when the
    // reply has no dictionary.
    VXResult serverInfo(bool* inUse, bool* readyToRun, bool* supportsNonRGB);
    // "get_process_pid": 0 unless the reply names one; -1 without a dictionary.
    VXResult processID(int32_t* pid);
    VXResult applyChanges();
    VXResult proxyCancel();
    VXResult proxyFinished();
    VXResult runPlugin(CRunInfo* runInfo);

    static constexpr int32_t kSocketTimeout = 30;

protected:
    ~CRemotePluginAPI() override = default;

private:
    VXResult send(const char* command, CFDictionaryRef body, CHTTPMessage* response);
};
