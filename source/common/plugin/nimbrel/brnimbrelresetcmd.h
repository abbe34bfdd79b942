#pragma once
// Resets the user's cloud-sync account: everything published is taken back
// and the originals the service stores are removed; the photos stay on the
// computers that own them. resetAccount is the whole user-facing operation
// (the question, the run under the shared modal progress, the error box);
// the preferences and the browse menu call it. GUI thread, except run.
//
// Without a service that reaches the servers the user is told it is not
// available and the answer is 1025; nothing is asked.

#include <QPointer>
#include <QThread>
#include <QWidget>

#include <atomic>

#include "vx/core/VXResult.h"

class BRNimbrelResetCmd : public QThread {
public:
    explicit BRNimbrelResetCmd(QWidget* parent);
    ~BRNimbrelResetCmd() override;

    // Asks, resets and reports a failure; 0 when the user said Cancel.
    static VXResult resetAccount(QWidget* parent);
    // Runs the reset under the progress and answers its result.
    VXResult execute();

    VXResult result() const { return mResult.load(); }

protected:
    void run() override;

private:
    QPointer<QWidget> mParent; // for the progress, not owned
    std::atomic<VXResult> mResult{kVXNoErr};
};
