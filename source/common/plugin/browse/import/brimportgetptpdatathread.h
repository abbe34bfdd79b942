#pragma once
// The worker that fetches data from a camera or phone for the source
// manager: thumbnails for the camera browser and whole files for the import
// job. Requests come from several threads as jobs; every waiting thumbnail
// job is served before any file job, and a request for a key already waiting
// in the same queue is dropped. The manager does each transfer
// (processDataJob) with no lock of this class held.

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <functional>

#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"

class BRImportSourceManagerLinux;

enum BRImportDataKind : int32_t { kBRImportDataThumbnail = 1, kBRImportDataFile = 2 };

class BRImportGetPtpDataThreadJobData : public CBaseCore {
public:
    using Callback = std::function<void(const QString& key)>;
    BRImportGetPtpDataThreadJobData(const QString& sourceId, const QString& key, const QList<int32_t>& kinds,
                                    Callback callback, const QString& workingFolder = QString())
        : sourceId(sourceId), key(key), kinds(kinds), callback(std::move(callback)),
          workingFolder(workingFolder) {}
    QString sourceId;
    QString key;
    QList<int32_t> kinds; // a queued job carries exactly one
    Callback callback;
    QString workingFolder; // where a file job writes the file

protected:
    ~BRImportGetPtpDataThreadJobData() override = default;
};

class BRImportGetPtpDataThread : public QThread {
public:
    explicit BRImportGetPtpDataThread(BRImportSourceManagerLinux* manager);
    ~BRImportGetPtpDataThread() override;

    // Queues a job (one reference taken): 0, also for a dropped duplicate;
    // 1005 for a job without source, key or exactly one kind. Any thread.
    VXResult addJob(BRImportGetPtpDataThreadJobData* job);
    // Drops the waiting thumbnail jobs (a device session closed); file jobs
    // stay.
    void clearThumbnailQueue();
    // Ends the thread: false when it did not end within 2 s (logged 1003).
    bool stop();
    int32_t waitingJobs();

protected:
    void run() override;

private:
    BRImportGetPtpDataThreadJobData* takeJob();

    QMutex mQueueLock;
    QMutex mWakeLock;
    QWaitCondition mWake;
    QList<BRImportGetPtpDataThreadJobData*> mThumbnailQueue;
    QMap<QString, BRImportGetPtpDataThreadJobData*> mThumbnailIndex;
    QList<BRImportGetPtpDataThreadJobData*> mDataQueue;
    QMap<QString, BRImportGetPtpDataThreadJobData*> mDataIndex;
    bool mStop = false;
    bool mIdle = false;
    BRImportSourceManagerLinux* mManager;
};
