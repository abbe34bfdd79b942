#pragma once
// A start-up chain: named steps run in a fixed order, each answering a
// result code. The first non-zero code stops the chain; the steps after it
// do not run. Each step writes its progress line (ending in ">") before it
// runs, so a start-up that stops shows its last step in the log.
//
// A failing step may leave a message for the user and the log
// (SXInitChain::setFailureMessage); without one the chain makes a plain
// one from the step's name and code.
//
// Tests make any step fail on purpose with a failure injector: a step whose
// name it answers with a non-zero code does not run and fails with that
// code. Nothing else ever installs one.

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "vx/core/VXResult.h"

struct SXInitChainResult {
    VXResult code = kVXNoErr;
    QString failedStep;        // empty on success
    QString message;           // empty on success
    bool messageShown = false; // the failing step showed the message to the user already
    QStringList ran;           // the steps that ran (the failing one last), in order
};

class SXInitChain {
public:
    using Step = std::function<VXResult()>;
    using FailureInjector = std::function<VXResult(const QString& stepName)>;

    // logLine empty: no progress line for this step.
    void add(const QString& name, const QString& logLine, Step step);
    // A step whose failure is logged and does not stop the chain.
    void addOptional(const QString& name, const QString& logLine, Step step);
    QStringList stepNames() const;
    SXInitChainResult run();

    // For a step to say why it failed (kept until the chain reads it; the
    // last one set wins); shown: the step showed it to the user itself.
    static void setFailureMessage(const QString& message, bool shown = false);
    // Tests only: see above. An empty function removes it.
    static void setFailureInjector(FailureInjector injector);
    static VXResult injectedFailure(const QString& stepName);
    // Every step run by any chain of this process, in order (tests read it
    // to see the order across nested chains).
    static QStringList trace();
    static void clearTrace();

private:
    struct Entry {
        QString name;
        QString logLine;
        Step step;
        bool fatal = true;
    };
    std::vector<Entry> mSteps;
};
