#include "vx/os/VXFatalSignals.h"

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "vx/core/VXLog.h"

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = sizeof(kFatalSignals) / sizeof(kFatalSignals[0]);

std::atomic<VXFatalSignalFilter> gFilter{nullptr};
// Set by the first fatal signal: the filter runs once per process.
std::atomic<bool> gEntered{false};
// Set once that signal's filter has returned. A fatal signal on another
// thread meanwhile (two threads often fault together when memory went bad)
// waits for it: going straight to the earlier action would end the process
// in the middle of the filter's record.
std::atomic<bool> gFilterDone{false};
// The longest such a second thread waits: a filter that hangs must not keep
// a crashed process alive.
constexpr int kWaitForFilterMs = 5000;
bool gInstalled = false;
struct sigaction gPrevious[kSignalCount];

int indexOf(int signalNumber) {
    for (int i = 0; i < kSignalCount; ++i)
        if (kFatalSignals[i] == signalNumber) return i;
    return -1;
}

void restoreEarlier(int signalNumber) {
    const int i = indexOf(signalNumber);
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    if (i >= 0 && gInstalled) action = gPrevious[i];
    // An earlier "ignore" would let a fault return into the faulting
    // instruction again and again: a fatal signal always ends the process.
    if (!(action.sa_flags & SA_SIGINFO) && action.sa_handler == SIG_IGN) {
        std::memset(&action, 0, sizeof action);
        action.sa_handler = SIG_DFL;
    }
    sigaction(signalNumber, &action, nullptr);
}

void waitForFilter() {
    // nanosleep is async-signal-safe; the fatal signals of this thread stay
    // blocked meanwhile, so a fault here cannot re-enter.
    const struct timespec step = {0, 1000 * 1000};
    for (int waited = 0; waited < kWaitForFilterMs && !gFilterDone.load(); ++waited)
        nanosleep(&step, nullptr);
}

void onFatalSignal(int signalNumber) {
    const int savedErrno = errno;
    if (!gEntered.exchange(true)) {
        // One load: the filter called is the one checked.
        if (const VXFatalSignalFilter filter = gFilter.load())
            filter(static_cast<uint64_t>(gettid()), signalNumber);
        gFilterDone.store(true);
    } else {
        waitForFilter();
    }
    restoreEarlier(signalNumber);
    errno = savedErrno;
    // The signal is blocked while its handler runs, so the raise stays
    // pending and is delivered to this thread, with the earlier action, as
    // soon as the handler returns. A fault returns into the faulting
    // instruction, which then faults again under that action as well.
    raise(signalNumber);
}

} // namespace

VXResult VXOSSetFatalSignalFilter(VXFatalSignalFilter filter) {
    gFilter.store(filter);
    gFilterDone.store(false);
    gEntered.store(false);
    if (gInstalled) return kVXNoErr;
    for (int i = 0; i < kSignalCount; ++i) {
        struct sigaction action;
        std::memset(&action, 0, sizeof action);
        action.sa_handler = onFatalSignal;
        sigemptyset(&action.sa_mask);
        // The other fatal signals wait while the filter writes.
        for (int other : kFatalSignals)
            sigaddset(&action.sa_mask, other);
        action.sa_flags = 0;
        if (sigaction(kFatalSignals[i], &action, &gPrevious[i]) != 0) {
            const int err = errno;
            VXLogWithParams(kVXLogError, nullptr, err, "The handler of signal %d cannot be installed.",
                            kFatalSignals[i]);
            for (int j = 0; j < i; ++j)
                sigaction(kFatalSignals[j], &gPrevious[j], nullptr);
            return err;
        }
    }
    gInstalled = true;
    return kVXNoErr;
}

void VXOSRemoveFatalSignalFilter() {
    if (!gInstalled) return;
    for (int i = 0; i < kSignalCount; ++i)
        sigaction(kFatalSignals[i], &gPrevious[i], nullptr);
    gInstalled = false;
    gFilter.store(nullptr);
}

bool VXOSWriteAll(int fd, const char* data, unsigned long length) {
    if (!data && length > 0) return false;
    while (length > 0) {
        const ssize_t n = write(fd, data, length);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return false;
        data += n;
        length -= static_cast<unsigned long>(n);
    }
    return true;
}

bool VXOSWriteText(int fd, const char* text) {
    if (!text) return false;
    return VXOSWriteAll(fd, text, std::strlen(text));
}

bool VXOSWriteDecimal(int fd, uint64_t value) {
    char digits[24];
    int at = sizeof digits;
    do {
        digits[--at] = static_cast<char>('0' + value % 10);
        value /= 10;
    } while (value > 0);
    return VXOSWriteAll(fd, digits + at, sizeof digits - at);
}
