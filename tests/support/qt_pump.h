#pragma once
// Turning the Qt event loop from a test: work that other threads post to the
// GUI thread (queued signals, timers, socket notifiers) only lands while the
// test's own thread processes events.
//
// The thread sleeps in its event dispatcher between passes, until the next
// event comes or a short tick passes: a condition that no event announces
// (another thread's flag, a file appearing) is still seen within a couple
// of milliseconds, and a waiting test leaves the processor to the work it
// waits for. (Processing events in a loop without waiting would keep a core
// busy for the whole wait, which on a machine running several tests at once
// slows every one of them.)
//
// Header-only: test programs add tests/support to their include folders and
// link Qt Core.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <functional>
#include <memory>

namespace scalora_test {

namespace detail {

// One pass: the events that are waiting, else a sleep until one comes or
// the caller's tick fires. A thread without an event dispatcher (a plain
// std::thread) has no events to serve and no tick: it sleeps a millisecond.
inline void pumpOnce(bool canWait) {
    if (canWait)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    else
        QThread::msleep(1);
}

// The tick that bounds each wait, on the calling thread; none where the
// thread cannot have timers.
inline std::unique_ptr<QTimer> startTick() {
    if (!QCoreApplication::instance() || !QAbstractEventDispatcher::instance()) return nullptr;
    auto tick = std::make_unique<QTimer>();
    tick->setTimerType(Qt::PreciseTimer);
    tick->start(2);
    return tick;
}

} // namespace detail

// Processes events until `done` holds; false when `timeoutMs` pass first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QTimer> tick = detail::startTick();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        detail::pumpOnce(tick != nullptr);
    }
    return true;
}

// Processes the events waiting now, then events for `ms` milliseconds, for
// work that gives no sign of being done (or must be given the chance to go
// wrong).
inline void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    const std::unique_ptr<QTimer> tick = detail::startTick();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (timer.elapsed() < ms)
        detail::pumpOnce(tick != nullptr);
}

} // namespace scalora_test
