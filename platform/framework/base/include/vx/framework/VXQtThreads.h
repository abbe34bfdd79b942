#pragma once
// Starting a QThread where the system may have no thread to give (a process
// limit, a short address space). QThread::start then only prints a warning:
// the thread never runs and never emits finished, so a progress loop or a
// wait for its result would last for ever. The Qt side of VXThreads
// (vx/core/VXThreads.h): the same rule, the same one log line.
//
// GUI thread or any thread that owns the QThread.

#include <QThread>

namespace VXQtThreads {

// Starts `thread`: true when it runs (or already ran to its end), false
// when no thread could be made (logged once per process).
bool start(QThread* thread, QThread::Priority priority = QThread::InheritPriority);

// For a thread whose run() is one bounded job: when no thread can be made,
// run() runs here, on the caller, and started and finished are emitted as
// a thread would. Never for a thread that runs an event loop or waits for
// the caller. True when a thread was made, false when the job ran here.
bool startOrRunHere(QThread* thread, QThread::Priority priority = QThread::InheritPriority);

} // namespace VXQtThreads
