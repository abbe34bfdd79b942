#pragma once
// The threads and the listener of the Linux source manager's device half.

#include <QObject>
#include <QThread>

#include <functional>

#include "vx/core/VXResult.h"

class BRImportSourceManagerLinux;

// Runs the walk of the current device session.
class BRPtpEnumThreadLinux : public QThread {
public:
    explicit BRPtpEnumThreadLinux(std::function<VXResult()> walk) : mWalk(std::move(walk)) {}
    VXResult result() const { return mResult; }

protected:
    void run() override { mResult = mWalk(); }

private:
    std::function<VXResult()> mWalk;
    VXResult mResult = kVXNoErr;
};

// Receives the application's deviceConfigChanged() on the GUI thread.
class BRImportSourcesManagerLinuxDeviceChangeListener : public QObject {
    Q_OBJECT
public:
    explicit BRImportSourcesManagerLinuxDeviceChangeListener(BRImportSourceManagerLinux* manager);
    ~BRImportSourcesManagerLinuxDeviceChangeListener() override;

public slots:
    void onDeviceChangedSlot();

private:
    BRImportSourceManagerLinux* mManager;
    bool mBusy = false;
};
