#pragma once
// The host program's side of the route "run_photoshop_plugin": one
// connection to the application's local server (the launch token is sent
// by the socket), one request at a time.

#include <cstdint>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

class FilterHostClient {
public:
    // Connects to the local server of the program with process id `appPid`
    // (the program that started this one): 0, or 1016 when no product of
    // the registry publishes a port owned by it.
    VXResult connect(int32_t appPid);
    // Sends a command with an optional dictionary body and an optional
    // integer parameter; `reply` (may be null) receives the reply's
    // dictionary (retained; null when the reply has none).
    VXResult send(const char* command, CFDictionaryRef content, CFDictionaryRef* reply,
                  const char* intKey = nullptr, int32_t intValue = 0);

private:
    VXSocketOwner mSocket;
    VXStreamOwner mStream;
};

// The whole run: 0 when the filter ran and its result was reported.
VXResult runFilterHost(FilterHostClient& client);
