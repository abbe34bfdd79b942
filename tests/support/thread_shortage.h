#pragma once
// Running a piece of code where the system makes no new thread, as under a
// process limit or a short address space: in a child process (fork) whose
// RLIMIT_NPROC is lowered below what its user already runs. The superuser
// passes that limit, so the child first becomes the unprivileged user of
// unprivileged.h. What the child reports comes back as its exit status; an
// uncaught exception or abort in it comes back as the signal that ended it.
//
// Header-only: test programs add tests/support to their include folders.

#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <exception>
#include <functional>
#include <string>
#include <system_error>
#include <thread>

#include "unprivileged.h"

namespace scalora_test {

struct ChildOutcome {
    bool exited = false; // false: ended by a signal (an abort, a crash)
    int code = -1;       // the exit status, or the signal
    std::string describe() const {
        return exited ? "exit status " + std::to_string(code) : "ended by signal " + std::to_string(code);
    }
};

// The exit status the child gives when the limit did not bind (a thread
// could still be made): the test cannot show anything then.
inline constexpr int kLimitDidNotBind = 99;

// Runs `body` in a child that cannot make threads; its answer is the exit
// status (0 for success). The child never returns into the test framework.
inline ChildOutcome withoutNewThreads(const std::function<int()>& body) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0) {
            const UnprivilegedIds ids = unprivilegedIds();
            const gid_t groups[] = {ids.gid};
            if (::syscall(SYS_setgroups, 1, groups) != 0 ||
                ::syscall(SYS_setresgid, ids.gid, ids.gid, ids.gid) != 0 ||
                ::syscall(SYS_setresuid, ids.uid, ids.uid, ids.uid) != 0)
                ::_exit(kLimitDidNotBind);
        }
        const rlimit none{1, 1};
        if (::setrlimit(RLIMIT_NPROC, &none) != 0) ::_exit(kLimitDidNotBind);
        try {
            std::thread probe([] {});
            probe.join();
            ::_exit(kLimitDidNotBind);
        } catch (const std::system_error&) {
        }
        // An exception out of the body would end the program outside a
        // test (nothing catches it there): it ends the child the same way.
        try {
            ::_exit(body());
        } catch (...) {
            std::terminate();
        }
    }
    ChildOutcome outcome;
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return outcome;
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return outcome;
}

} // namespace scalora_test
