#pragma once
// The wait of a proxy run and the host's main-thread task queue.
//
// The wait controller runs on the host's main thread: VXProxyWaitCtrlrRun
// starts the worker on a thread of its own and then waits, draining the
// main-thread queue, until someone stops the wait (with a success flag) or
// cancels it. Nothing is drawn on this platform: an observer (a test or an
// embedding program) sees each wait begin and end, its progress, and can
// cancel it from any thread.
//
// VXProcessRunOnMainThread2 hands a function to the thread that runs the
// current wait; called on that thread the function runs at once. With no
// running wait nothing runs and the answer is 1016, so a function meant for
// the host's thread never runs on another.

#include <cstdint>

#include "vx/proxysupport/VXProxySupport.h"

struct VXProxyWaitCtrlr;
using VXProxyWaitCtrlrRef = VXProxyWaitCtrlr*;
using VXProxyWaitWorker = void (*)(void* data);
using VXMainThreadFunction = void (*)(void* data);

// What an observer is told (text is the title for begin, empty otherwise).
enum VXProxyWaitEvent : int32_t {
    kVXProxyWaitBegin = 1,
    kVXProxyWaitEnd = 2, // value: 1 a normal end, 0 cancelled or failed
    kVXProxyWaitProgressBegin = 3,
    kVXProxyWaitProgressUpdate = 4,
    kVXProxyWaitProgressEnd = 5,
};
using VXProxyWaitObserver = void (*)(VXProxyWaitCtrlrRef ctrlr, VXProxyWaitEvent event, int32_t value,
                                     const char* text, void* context);

extern "C" {

VX_PROXYSUPPORT_API VXProxyWaitObserver VXProxySetWaitObserver(VXProxyWaitObserver observer, void* context);

VX_PROXYSUPPORT_API VXProxyWaitCtrlrRef VXProxyWaitCtrlrCreate();
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrSetParent(VXProxyWaitCtrlrRef ctrlr, void* window);
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrSetActivate(VXProxyWaitCtrlrRef ctrlr, int32_t activate);
// Runs the wait: the worker on its own thread, this thread drains the
// main-thread queue. Returns non-zero for a normal end (stopped with
// success), 0 when cancelled or stopped as failed. Returns only after the
// worker has returned.
VX_PROXYSUPPORT_API int32_t VXProxyWaitCtrlrRun(VXProxyWaitCtrlrRef ctrlr, const char* title, int32_t show,
                                                VXProxyWaitWorker worker, void* data);
// Ends the wait (any thread); the first stop or cancel decides the outcome.
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrStop2(VXProxyWaitCtrlrRef ctrlr, int32_t success);
// The user's cancel (any thread).
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrCancel(VXProxyWaitCtrlrRef ctrlr);
// True once the wait has been stopped or cancelled (any thread).
VX_PROXYSUPPORT_API int32_t VXProxyWaitCtrlrIsDone(VXProxyWaitCtrlrRef ctrlr);
VX_PROXYSUPPORT_API int32_t VXProxyWaitCtrlrIsCancelled(VXProxyWaitCtrlrRef ctrlr);
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrProgressBegin(VXProxyWaitCtrlrRef ctrlr, int32_t value);
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrProgressUpdate(VXProxyWaitCtrlrRef ctrlr, int32_t value);
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrProgressEnd(VXProxyWaitCtrlrRef ctrlr, int32_t value);
VX_PROXYSUPPORT_API void VXProxyWaitCtrlrRelease(VXProxyWaitCtrlrRef ctrlr);

// Runs `function` on the thread of the running wait (see above): 0 when it
// was queued or run, 1016 without a running wait. The two reserved
// arguments are 0.
VX_PROXYSUPPORT_API int32_t VXProcessRunOnMainThread2(VXMainThreadFunction function, void* data, int32_t,
                                                      int32_t);

} // extern "C"
