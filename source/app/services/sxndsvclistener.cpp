/*
 * One side queues and the other works, sharing a list of GUIDs under one mutex. onNDServiceMessage
 * filters the change records and appends their GUIDs. run swaps the list out and handles it with
 * the mutex free, so the service's thread does not wait for catalog work. processPhoto then does a
 * read, a mask query and an update for one GUID. stop sets a flag that both sides test under the
 * mutex, then joins the thread.
 */
#include "sxndsvclistener.h"

#include <QMutexLocker>

#include "vx/framework/VXQtThreads.h"
#include "vx/core/VXLog.h"

const char* const SXNDSvcListener::kCloudSyncContext = "VXNimbrel";
const char* const SXNDSvcListener::kDeletePhotoContext = "deletePhoto";

SXNDSvcListener::SXNDSvcListener() {
    setObjectName(QStringLiteral("SXNDSvcListener"));
    mServices = SXPhotoServices::shared();
    if (mServices && mServices->hasSettingsService()) mServices->addSettingsListener(this);
    // Without a thread the listener hears nothing (logged).
    VXQtThreads::start(this);
}

SXNDSvcListener::~SXNDSvcListener() {
    stop();
}

void SXNDSvcListener::onNDServiceMessage(const QList<SXNDServiceRecord>& records) {
    bool queued = false;
    for (const SXNDServiceRecord& r : records) {
        if (r.type != 203 && r.type != 208) continue;
        // Records with either of these two contexts queue nothing, so they lead to no catalog
        // write.
        if (r.context != QLatin1String(kCloudSyncContext) &&
            r.context != QLatin1String(kDeletePhotoContext)) {
            QMutexLocker lock(&mMutex);
            if (mStop) return;
            mPending << r.guid;
            queued = true;
        }
        if (mLogLevel.load() > 1) VXLogNoArgs("SXNDSvcListener[INFO] Photo settings changed.");
    }
    if (queued) {
        QMutexLocker lock(&mMutex);
        mWake.wakeAll();
    }
}

QStringList SXNDSvcListener::pending() const {
    QMutexLocker lock(&mMutex);
    return mPending;
}

void SXNDSvcListener::stop() {
    {
        QMutexLocker lock(&mMutex);
        if (mStopped) return;
        mStopped = true;
        mStop = true;
        mWake.wakeAll();
    }
    // The mutex is free by now: run must take it to see mStop, so waiting with it held would never
    // end.
    if (mServices) mServices->removeSettingsListener(this);
    wait();
}

void SXNDSvcListener::run() {
    for (;;) {
        QStringList batch;
        {
            QMutexLocker lock(&mMutex);
            if (mStop) return;
            batch.swap(mPending);
        }
        for (const QString& guid : batch)
            processPhoto(mServices.get(), guid);
        mPasses.fetch_add(1);
        QMutexLocker lock(&mMutex);
        if (mStop) return;
        // The test and the wait share one hold of the mutex, so a GUID appended in between cannot
        // be missed. If some arrived during the pass, the loop goes round at once.
        if (mPending.isEmpty()) mWake.wait(&mMutex, 1000);
    }
}

void SXNDSvcListener::processPhoto(SXPhotoServices* services, const QString& guid) {
    if (!services) return;
    SXCatalogItem item;
    bool found = false;
    // Failures were logged by the services where they arose; the photo is
    // simply left as the catalog has it.
    if (services->readItem(guid, &item, &found) != kVXNoErr) return;
    if (!found || item.deleted) return;
    uint32_t mask = 0;
    if (SXEditSettingsMask(services, guid, &mask) != kVXNoErr) return;
    item.ndeSettings = mask;
    services->update(item, 256, QStringLiteral("SXNDSvcListener"));
}

#include "moc_sxndsvclistener.cpp"
