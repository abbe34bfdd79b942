/*
 * Runs a thread that waits on the mount table and a pipe at once, and ends it through that pipe.
 * start() gives the thread a State with its own copy of the callback; stop() sets the flag, writes
 * a byte to end the wait, then joins or detaches. Both change mThread and mState without a lock,
 * so their calls must not overlap.
 */
#include "VXMountWatcher.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/core/VXThreads.h"

// Owned jointly by the watcher and the thread's lambda. The descriptors close with the last owner,
// so a detached thread never polls a number that was closed and reused.
struct VXMountWatcher::State {
    std::function<void()> changed;
    std::atomic<bool> stop{false};
    int mounts = -1;
    int wake[2] = {-1, -1};
    ~State() {
        for (int fd : {mounts, wake[0], wake[1]})
            if (fd >= 0) ::close(fd);
    }
};

namespace {

void run(const std::shared_ptr<VXMountWatcher::State>& s);

} // namespace

VXMountWatcher::VXMountWatcher(std::function<void()> changed) : mChanged(std::move(changed)) {}

VXMountWatcher::~VXMountWatcher() {
    stop();
}

bool VXMountWatcher::start() {
    if (mThread.joinable()) return true;
    auto state = std::make_shared<State>();
    state->changed = mChanged;
    state->mounts = ::open("/proc/self/mounts", O_RDONLY | O_CLOEXEC);
    if (state->mounts < 0 || ::pipe2(state->wake, O_CLOEXEC) != 0) {
        VXLogWithParams(kVXLogInfo, "VXExploreService", kVXErrFileOpen,
                        "The mount table cannot be watched (errno %d); volume changes are not followed.",
                        errno);
        return false;
    }
    // The lambda holds its own reference; if no thread starts, State goes away here and closes its
    // descriptors.
    if (!VXThreads::tryStart(&mThread, "the mount watcher", [state] { run(state); })) return false;
    mState = state;
    return true;
}

void VXMountWatcher::stop() {
    if (!mThread.joinable()) return;
    mState->stop = true;
    const char byte = 1;
    [[maybe_unused]] ssize_t n = ::write(mState->wake[1], &byte, 1);
    // A thread cannot join itself, so a stop from inside the callback detaches.
    if (mThread.get_id() == std::this_thread::get_id())
        mThread.detach();
    else
        mThread.join();
    mState.reset();
}

namespace {

void run(const std::shared_ptr<VXMountWatcher::State>& s) {
    while (!s->stop) {
        pollfd fds[2] = {{s->mounts, POLLPRI, 0}, {s->wake[0], POLLIN, 0}};
        const int n = ::poll(fds, 2, -1);
        if (n < 0) {
            if (errno == EINTR) continue;
            VXLogWithParams(kVXLogError, "VXExploreService", kVXErrFileOpen,
                            "Watching the mount table failed (errno %d).", errno);
            return;
        }
        // Checked before the mount event: when both arrive together, stopping wins and the
        // callback is not run.
        if (s->stop || (fds[1].revents & POLLIN)) return;
        // The kernel reports a change once per poll; the next poll waits for
        // the next change.
        if (fds[0].revents & (POLLPRI | POLLERR)) s->changed();
    }
}

} // namespace
