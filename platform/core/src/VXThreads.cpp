#include "vx/core/VXThreads.h"

#include <atomic>
#include <cstring>
#include <vector>

#include <dlfcn.h>

#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"

namespace VXThreads {

void noteStartFailure(const char* what, int err) noexcept {
    static std::atomic<bool> logged{false};
    if (logged.exchange(true)) return;
    VXLogWithParams(
        kVXLogError, "VXThreads", kVXErrSystemObject,
        "No new thread could be made for %s (%s); its work runs on the calling thread or answers a code.",
        what ? what : "a worker", err ? std::strerror(err) : "unknown failure");
}

int runParts(int parts, const char* what, const std::function<void(int)>& work) {
    if (parts <= 0) return 0;
    std::vector<std::thread> workers;
    std::vector<int> onCaller;
    try {
        workers.reserve(size_t(parts - 1));
        onCaller.reserve(size_t(parts - 1));
    } catch (...) {
        // Not even the bookkeeping: every part on the caller.
        for (int i = 0; i < parts; ++i)
            work(i);
        return 0;
    }
    for (int i = 1; i < parts; ++i) {
        std::thread t;
        if (tryStart(&t, what, [&work, i] { work(i); }))
            workers.push_back(std::move(t));
        else
            onCaller.push_back(i);
    }
    work(0);
    for (int i : onCaller)
        work(i);
    for (std::thread& t : workers)
        t.join();
    return int(workers.size());
}

void keepOpenMPOnCaller() noexcept {
    using SetThreads = void (*)(int);
    static const auto set = reinterpret_cast<SetThreads>(dlsym(RTLD_DEFAULT, "omp_set_num_threads"));
    thread_local bool kept = false;
    if (!set || kept) return;
    set(1);
    kept = true;
}

bool runBeside(const char* what, const std::function<void()>& work, const std::function<void()>& meanwhile) {
    std::thread worker;
    if (!tryStart(&worker, what, [&work] { work(); })) {
        work();
        return false;
    }
    if (meanwhile) meanwhile();
    worker.join();
    return true;
}

} // namespace VXThreads
