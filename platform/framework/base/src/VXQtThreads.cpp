#include "vx/framework/VXQtThreads.h"

#include <QMetaObject>

#include <cerrno>

#include "vx/core/VXThreads.h"

namespace {

// QThread::run is protected: a member pointer formed through a derived
// class calls it (virtually) on any thread object.
struct RunAccess : QThread {
    static void runHere(QThread* thread) { (thread->*(&RunAccess::run))(); }
};

} // namespace

namespace VXQtThreads {

bool start(QThread* thread, QThread::Priority priority) {
    if (!thread) return false;
    thread->start(priority);
    // A failed start leaves the thread neither running nor finished; one
    // that ran to its end at once is finished.
    if (thread->isRunning() || thread->isFinished()) return true;
    VXThreads::noteStartFailure(thread->objectName().isEmpty() ? thread->metaObject()->className()
                                                               : qPrintable(thread->objectName()),
                                EAGAIN);
    return false;
}

bool startOrRunHere(QThread* thread, QThread::Priority priority) {
    if (!thread) return false;
    if (start(thread, priority)) return true;
    QMetaObject::invokeMethod(thread, "started", Qt::DirectConnection);
    RunAccess::runHere(thread);
    QMetaObject::invokeMethod(thread, "finished", Qt::DirectConnection);
    return false;
}

} // namespace VXQtThreads
