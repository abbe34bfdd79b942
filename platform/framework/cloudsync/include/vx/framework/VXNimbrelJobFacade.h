#pragma once
// The cloud-sync job queue: requests for the sync servers (store an object,
// delete one, move a client's objects to a new client identity after a
// restore) written to a local SQLite file so that they survive until a sync
// client can send them. Nothing on this platform sends them; they stay
// queued, which is the honest outcome of "queue this for later".
//
// Open one with VXNimbrel::createJobDatabase. Calls may come from any
// thread; one connection is shared under a lock.

#include <QString>
#include <QVector>

#include <cstdint>
#include <memory>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class VXNimbrelJobFacade : public CBaseCore {
public:
    // The kinds of job, as stored in the file.
    static constexpr const char* kJobStoreObject = "storeObject";
    static constexpr const char* kJobDeleteObject = "deleteObject";
    static constexpr const char* kJobRestoreFromBackup = "restoreFromBackup";
    // The file's name inside the folder it is opened in.
    static constexpr const char* kFileName = "NimbrelJobs.sqlite";

    struct Job {
        int64_t id = 0;
        QString kind;
        QString guid;          // store: the object's guid; restore: the old client id
        QString key;           // delete: the catalog key's text
        QString newClientGuid; // restore only
        QString newClientName; // restore only
    };

    // Opens (creating when absent) the job file in `folder`. 1003 when the
    // folder or file cannot be made or the file is not a job database.
    static VXResult open(const QString& folder, VXNimbrelJobFacade** out);

    VXResult queueStoreObject(const QString& guid);
    VXResult queueDeleteObject(const QString& keyText);
    VXResult queueRestoreFromBackup(const QString& oldClientGuid, const QString& newClientGuid,
                                    const QString& newClientName);

    // The queued jobs in the order they were queued.
    VXResult jobs(QVector<Job>* out) const;
    QString filePath() const;

private:
    VXNimbrelJobFacade();
    ~VXNimbrelJobFacade() override;
    VXResult insert(const Job& job);

    struct Impl;
    std::unique_ptr<Impl> d;
};
