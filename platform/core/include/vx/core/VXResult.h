#pragma once
// The one table of result codes shared by the application, the engine, the
// filter plug-in and the stub. 0 is success; layers add their codes here.

#include <cstdint>

using VXResult = int32_t;

enum : VXResult {
    kVXNoErr = 0,
    kVXErrSystemObject = 1,     // a system object (semaphore, thread) could not be made
    kVXErrNoWorker = 1003,      // no worker could be assigned
    kVXErrInternal = 1005,      // an impossible internal state
    kVXErrCancelled = 1007,     // the user cancelled; never logged
    kVXErrNotSupported = 1025,  // the operation is not built on this platform
    kVXErrNullObject = 1026,    // a required object is missing
};
