#pragma once
// Starting threads without letting a shortage end the program. The system
// refuses a new thread when a process or user limit is reached or the
// address space is short (std::thread then throws std::system_error,
// "Resource temporarily unavailable", which uncaught ends the program).
// Every place that starts a thread goes through here: a share of work whose
// thread cannot be made runs on the calling thread, and a long-lived thread
// that cannot be made makes its owner fail with a code. The first refusal
// of a process is logged (once: under a shortage every start fails alike).
//
// Thread-safe; nothing here throws.

#include <functional>
#include <system_error>
#include <thread>
#include <utility>

namespace VXThreads {

// Logs the first refusal of the process (what: who asked, err: the errno).
void noteStartFailure(const char* what, int err) noexcept;

// Starts `fn` on a new thread in *out: true, or false with nothing started
// and *out untouched when no thread could be made (logged). `fn` is copied
// when it is an lvalue, so the caller can still run it itself.
template <class F> bool tryStart(std::thread* out, const char* what, F&& fn) noexcept {
    try {
        *out = std::thread(std::forward<F>(fn));
        return true;
    } catch (const std::system_error& e) {
        noteStartFailure(what, e.code().value());
    } catch (...) {
        noteStartFailure(what, 0);
    }
    return false;
}

// Runs work(0) … work(parts - 1) and returns when all are done: the first
// part on the caller, the others on threads of their own; a part whose
// thread cannot be made runs on the caller after its own, so parts must
// never wait for each other. The number of
// threads that could be made.
int runParts(int parts, const char* what, const std::function<void(int)>& work);

// Runs `work` on a thread of its own while the caller runs `meanwhile`
// (a progress loop that returns once `work` has ended it), then waits for
// `work`. When no thread can be made, `work` runs on the caller instead and
// `meanwhile` does not run. True when a thread was made.
bool runBeside(const char* what, const std::function<void()>& work, const std::function<void()>& meanwhile);

// Keeps the OpenMP loops of the libraries this thread calls (LibRaw's) on
// this thread. OpenMP's runtime (libgomp) ends the process when the system
// refuses it a thread ("Thread creation failed", exit status 1), which no
// caller can catch, so its loops cannot share out work under this rule;
// photos are decoded side by side on threads made here instead. Per thread
// (OpenMP keeps the count for each thread that calls it): call it on the
// thread that calls the library. Nothing happens where no OpenMP runtime is
// loaded.
void keepOpenMPOnCaller() noexcept;

} // namespace VXThreads
