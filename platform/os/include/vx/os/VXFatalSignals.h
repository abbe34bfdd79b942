#pragma once
// The process's last word before a crash, where Windows had the top-level
// unhandled-exception filter: a function called on the crashing thread when
// a fatal signal arrives (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT; no
// other signal is caught). After the filter the signal's earlier action is
// put back (the default one unless something else had installed its own,
// e.g. a sanitizer) and the signal is raised again, so the process still
// dies of it, with its core dump and exit status.
//
// The filter runs inside the signal handler: it may use only
// async-signal-safe calls (open, write, close...), never allocate, lock or
// call Qt. It runs once per process, for the first fatal signal; a fatal
// signal inside the filter goes straight to the earlier action, and one on
// another thread meanwhile waits for the filter to return (at most a few
// seconds) before it does, so the filter's record is whole.

#include <cstdint>

#include "vx/core/VXResult.h"

// threadID: the kernel's id of the crashing thread (gettid); signalNumber:
// the signal.
using VXFatalSignalFilter = void (*)(uint64_t threadID, int signalNumber);

// Installs the handlers with the filter (null: the handlers stay installed
// and only re-raise). Call early, from the entry function, before threads
// start. 0, or the errno of a failing sigaction (logged).
VXResult VXOSSetFatalSignalFilter(VXFatalSignalFilter filter);
// Puts the earlier actions back (tests).
void VXOSRemoveFatalSignalFilter();

// Helpers for filters: write a text or a decimal number to a descriptor with
// write(2) alone, retrying short writes; false when a write failed (or the
// text is null).
bool VXOSWriteAll(int fd, const char* data, unsigned long length);
bool VXOSWriteText(int fd, const char* text);
bool VXOSWriteDecimal(int fd, uint64_t value);
