// Runs one measurement of the resize benchmarks (moirexbench, stackbench) in
// a child process, so each gets its own peak resident memory.
#pragma once

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <type_traits>

#include "benchstats.h"

namespace benchchild {

using benchstats::peakMiB;

// `job` runs in the child; its result (plain data with a `peak` member) comes
// back over a pipe with the child's peak memory filled in. A child that fails
// gives a default result.
template <typename Result> Result inChild(const std::function<Result()>& job) {
    static_assert(std::is_trivially_copyable_v<Result>, "results cross a pipe as bytes");
    int fds[2];
    if (pipe(fds) != 0) return {};
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        Result m = job();
        m.peak = peakMiB();
        if (write(fds[1], &m, sizeof m) != sizeof m) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    Result m;
    if (read(fds[0], &m, sizeof m) != sizeof m) m = Result{};
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return m;
}

} // namespace benchchild
