#pragma once
// Watches the process's mount table and calls back, on its own thread, each
// time a file system is mounted or unmounted. Linux marks /proc/self/mounts
// with a priority event on every change of the table, so the thread sleeps
// in poll() and costs nothing while the volumes stay as they are.

#include <functional>
#include <memory>
#include <thread>

class VXMountWatcher {
public:
    explicit VXMountWatcher(std::function<void()> changed);
    ~VXMountWatcher(); // stops the thread
    // False when the mount table cannot be watched (no /proc): the caller
    // then only sees what it asks for itself.
    bool start();
    // Waits for the thread, unless called from inside the callback: the
    // thread then ends on its own once the callback returns.
    void stop();
    bool running() const { return mThread.joinable(); }

    struct State; // shared with the thread, which may outlive a stop from inside it

private:
    std::function<void()> mChanged;
    std::shared_ptr<State> mState;
    std::thread mThread;
};
