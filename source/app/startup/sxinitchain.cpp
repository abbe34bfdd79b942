/*
 * Runs queued steps in turn and turns the first fatal failure into a result naming the step and
 * carrying a message. A step reaches the chain through one process-wide message slot behind
 * gMutex, which run() empties before each step and reads only after a fatal failure. Injector and
 * trace are process-wide too, so a chain run inside another's step adds to the same trace.
 */
#include "sxinitchain.h"

#include <QMutex>
#include <QMutexLocker>

#include "sxutils.h"
#include "vx/core/VXLog.h"

namespace {

QMutex gMutex;
QString gMessage;
bool gMessageShown = false;
SXInitChain::FailureInjector gInjector;
QStringList gTrace;

} // namespace

void SXInitChain::add(const QString& name, const QString& logLine, Step step) {
    mSteps.push_back(Entry{name, logLine, std::move(step), true});
}

void SXInitChain::addOptional(const QString& name, const QString& logLine, Step step) {
    mSteps.push_back(Entry{name, logLine, std::move(step), false});
}

QStringList SXInitChain::stepNames() const {
    QStringList names;
    for (const Entry& e : mSteps)
        names << e.name;
    return names;
}

SXInitChainResult SXInitChain::run() {
    SXInitChainResult result;
    for (const Entry& e : mSteps) {
        if (!e.logLine.isEmpty()) SXUtils::logMessage(e.logLine);
        {
            // The lock ends with this block because the step may call setFailureMessage() or run a
            // chain of its own; both take this non-recursive mutex and would deadlock if it were
            // still held.
            QMutexLocker lock(&gMutex);
            gMessage.clear();
            gMessageShown = false;
            gTrace << e.name;
        }
        result.ran << e.name;
        VXResult err = injectedFailure(e.name);
        const bool injected = err != kVXNoErr;
        if (!injected) err = e.step ? e.step() : kVXNoErr;
        if (err == kVXNoErr) continue;
        if (!e.fatal) {
            if (err != kVXErrCancelled)
                VXLogWithParams(kVXLogInfo, "SXMainWindow", err, "%s failed; start-up goes on.",
                                e.name.toUtf8().constData());
            continue;
        }
        result.code = err;
        result.failedStep = e.name;
        QMutexLocker lock(&gMutex);
        result.messageShown = !gMessage.isEmpty() && gMessageShown;
        if (!gMessage.isEmpty())
            result.message = gMessage;
        else if (injected)
            result.message = QStringLiteral("%1 failed (injected, code %2).").arg(e.name).arg(err);
        else
            result.message = QStringLiteral("%1 failed (code %2).").arg(e.name).arg(err);
        // An outer chain whose step ran this one therefore finds the slot empty and makes a
        // generic text; the real message lives on only in this result.
        gMessage.clear();
        gMessageShown = false;
        return result;
    }
    return result;
}

void SXInitChain::setFailureMessage(const QString& message, bool shown) {
    QMutexLocker lock(&gMutex);
    gMessage = message;
    gMessageShown = shown;
}

void SXInitChain::setFailureInjector(FailureInjector injector) {
    QMutexLocker lock(&gMutex);
    gInjector = std::move(injector);
}

VXResult SXInitChain::injectedFailure(const QString& stepName) {
    FailureInjector injector;
    {
        QMutexLocker lock(&gMutex);
        // Copied so that the injector runs without the lock.
        injector = gInjector;
    }
    return injector ? injector(stepName) : kVXNoErr;
}

QStringList SXInitChain::trace() {
    QMutexLocker lock(&gMutex);
    return gTrace;
}

void SXInitChain::clearTrace() {
    QMutexLocker lock(&gMutex);
    gTrace.clear();
}
