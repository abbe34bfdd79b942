// The filter host program. Started by the application without arguments;
// the application is its parent process, whose local server it finds in
// the runtime files of the product registry. The exit code is 0 when the
// run was reported, 1 otherwise (the application then sees a host that
// ended without reporting).

#include <unistd.h>

#include "FilterHostClient.h"
#include "vx/core/VXLog.h"
#include "vx/ipc/VXSocket.h"

int main() {
    VXLogSetDefaultCategory("FilterHost");
    VXSocketInitialize();
    FilterHostClient client;
    if (client.connect(int32_t(::getppid())) != kVXNoErr) return 1;
    return runFilterHost(client) == kVXNoErr ? 0 : 1;
}
