#pragma once
// Synchronises catalog items with the cloud-sync service, one after the
// other on a thread of its own under the shared modal progress: each item
// is marked as synced by this computer in the catalog, then handed to the
// service (folders and albums as containers, photos, versions and videos as
// objects). The first failure ends the run; the identifiers after it stay
// in the command's list. Made on the GUI thread, run once, released by its
// maker.
//
// Without a service that reaches the servers the command tells the user it
// is not available and answers 1025 without starting.

#include <QMutex>
#include <QStringList>
#include <QThread>

#include <atomic>

#include "vx/core/VXResult.h"

class VXExploreService;
class VXNimbrel;

class BRNimbrelSyncCmd : public QThread {
public:
    BRNimbrelSyncCmd();
    ~BRNimbrelSyncCmd() override;

    // Copies the global identifiers into the command, runs it under the
    // progress and answers the last result.
    VXResult sync(const QStringList& globalIDs);

    VXResult result() const { return mResult.load(); }
    // The identifiers not synchronised (after a failure).
    QStringList remaining() const;

protected:
    void run() override;

private:
    VXResult syncOne(const QString& globalID, bool* stop);

    std::atomic<VXResult> mResult{kVXNoErr};
    mutable QMutex mListMutex;
    QStringList mGlobalIDs;
    VXExploreService* mExploreService = nullptr; // retained
    VXNimbrel* mNimbrel = nullptr;               // the shared instance, not retained
};
