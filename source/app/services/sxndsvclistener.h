#pragma once
// Keeps the catalog's per-photo mask of settings kinds current: the
// settings service tells it which photos' settings changed, and its own
// thread reads each photo's settings and writes the mask into the catalog.
// GUIDs that arrive while it works are taken in its next pass, at most one
// second later; the same GUID queued twice is processed twice.

#include <QList>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <memory>

#include "sxphotoservices.h"

class SXNDSvcListener : public QThread {
    Q_OBJECT
public:
    // The contexts whose changes are not the user's edits.
    static const char* const kCloudSyncContext;
    static const char* const kDeletePhotoContext;

    // Registers with the settings service (when one runs) and starts the
    // thread.
    SXNDSvcListener();
    // Stops the thread when stop was not called.
    ~SXNDSvcListener() override;

    // From the settings service's thread.
    void onNDServiceMessage(const QList<SXNDServiceRecord>& records);
    // Unregisters, ends the loop after the current pass and waits for it.
    void stop();

    void setLogLevel(int level) { mLogLevel = level; }
    // Passes finished (tests wait on it).
    int passes() const { return mPasses.load(); }
    QStringList pending() const;

protected:
    void run() override;

private:
    void processPhoto(SXPhotoServices* services, const QString& guid);

    mutable QMutex mMutex;
    QWaitCondition mWake;
    QStringList mPending;
    bool mStop = false;
    bool mStopped = false;
    std::atomic<int> mLogLevel{0};
    std::atomic<int> mPasses{0};
    std::shared_ptr<SXPhotoServices> mServices;
};
