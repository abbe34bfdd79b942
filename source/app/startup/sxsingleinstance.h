#pragma once
// The single-instance guard. The first process of a product and version
// holds the marker for its whole run; a later start hands its command line
// to the running one over the local link (route "layers", command
// "instance", parameter "arg") and ends.

#include <QString>
#include <QStringList>

#include <memory>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXResult.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

class VXSingleInstanceMarker;

class ISingleInstance {
public:
    virtual ~ISingleInstance() = default;
    // True when this process must not run.
    virtual bool isAnotherInstanceRunning(CFStringRef productName, CFArrayRef commandLine) = 0;
};

class SXSingleInstance : public ISingleInstance {
public:
    // With askDirectly no marker is used: the answer is whether a running
    // instance took the hand-off.
    explicit SXSingleInstance(bool askDirectly);
    ~SXSingleInstance() override;

    bool isAnotherInstanceRunning(CFStringRef productName, CFArrayRef commandLine) override;

    // After isAnotherInstanceRunning answered true: whether the running
    // instance took the command line. When it did not, the caller must not
    // end quietly as if the files had been opened.
    bool handOffSucceeded() const { return mHandOffSucceeded; }
    VXResult handOffResult() const { return mHandOffResult; }
    // When the running instance took the command line but could not open
    // its files now (it keeps them for later): why, in words. Empty when it
    // opened them.
    QString heldReason() const { return mHeldReason; }
    QString markerPath() const;

    // The command line as the running instance must read it. That instance
    // has its own working folder, so every path argument (the program path
    // and each argument that is not an option) is made absolute against
    // this process's working folder; options are handed on unchanged.
    static QStringList resolveArguments(const QStringList& arguments, const QString& workingFolder);
    // The same for a core-library array of strings; a new array for the caller.
    static CFArrayRef createHandOffCommandLine(CFArrayRef commandLine, const QString& workingFolder);

    // How long a later start keeps trying to reach an instance that holds the
    // marker but does not answer yet (it may still be starting).
    static constexpr int kHandOffRetryMs = 5000;
    static constexpr int kHandOffPauseMs = 250;

private:
    VXResult connectAndSend(CFArrayRef commandLine, bool* answered);

    VXSocketOwner mSocket;
    VXStreamOwner mStream;
    VXProductRef mProduct = nullptr;
    std::unique_ptr<VXSingleInstanceMarker> mMarker;
    bool mAskDirectly;
    bool mHandOffSucceeded = false;
    VXResult mHandOffResult = kVXNoErr;
    QString mHeldReason;
};
