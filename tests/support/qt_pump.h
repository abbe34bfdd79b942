#pragma once
// Turning the Qt event loop from a test: work that other threads post to the
// GUI thread (queued signals, timers, socket notifiers) only lands while the
// test's own thread processes events.
//
// Header-only: test programs add tests/support to their include folders and
// link Qt Core.

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <functional>

namespace scalora_test {

// Processes events until `done` holds; false when `timeoutMs` pass first.
inline bool pumpUntil(const std::function<bool()>& done, int timeoutMs = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > timeoutMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Processes events for `ms` milliseconds, for work that gives no sign of
// being done (or must be given the chance to go wrong).
inline void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

} // namespace scalora_test
