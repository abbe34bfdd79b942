#pragma once
// Keeps the program's own settings sidecars in step with the catalog for the
// whole run: a photo whose metadata, version name or XMP sidecar changed has
// its settings sidecar written again; a photo that left the catalog loses
// its settings sidecar only when the photo file itself is gone from disk (a
// folder taken out of the catalog keeps its sidecars); a photo nobody has
// edited whose metadata was read or changed (a new photo's camera is known
// from then on) gets its camera's default preset when the per-camera table
// names one; the
// cloud-sync account's request to log out becomes logoutAndQuitApp(), once
// per request.
//
// The catalog delivers its changes on its notifier thread; they are queued
// (under the mutex) and handled on this thread, in the order they came, so
// a photo's later change is never undone by an earlier one. Work runs
// outside the lock. shutdown() stops the thread; changes still queued then
// are dropped.

#include <QList>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>

#include <atomic>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreServiceChange.h"
#include "vx/framework/VXQtPath.h"

class VXExploreService;

class SXExploreSvcListener : public QThread {
    Q_OBJECT
public:
    // What is done for one photo, in arrival order.
    struct Work {
        enum Kind : int32_t { kWriteSidecar = 1, kDeleteSidecar = 2, kApplyCameraDefaults = 3 };
        int32_t kind = 0;
        QString guid;
    };
    // How the work is done: by default through the settings service.
    class SidecarTools {
    public:
        virtual ~SidecarTools() = default;
        // Writes the photo's settings sidecar again.
        virtual VXResult writeSidecar(const QString& guid);
        // The settings sidecar of a photo (empty when none was written).
        virtual VXQtPath sidecarPath(const QString& guid);
        // Forgets the settings of a photo whose file is gone.
        virtual VXResult forgetSettings(const QString& guid);
        // Gives a photo nobody has edited its camera's default preset
        // (SXSetPerCameraDefaultsCmd); nothing while the table is empty.
        virtual VXResult applyCameraDefaults(const QString& guid);
    };

    // Registers with the catalog (when there is one) and starts the thread.
    // The tools (not owned; null: the settings service) must outlive the
    // listener.
    explicit SXExploreSvcListener(QObject* parent = nullptr, SidecarTools* tools = nullptr);
    ~SXExploreSvcListener() override;

    // Unregisters, stops the thread and waits for it (GUI thread).
    void shutdown();

    // One batch of the catalog's changes (any thread).
    void changesReceived(const QList<VXExploreServiceChange>& changes);
    // The changes the thread has handled so far (tests and benchmarks).
    quint64 handledCount() const { return mHandled.load(); }
    // Waits until everything queued before the call has been handled.
    void flush();

signals:
    void logoutAndQuitApp();

protected:
    void run() override;

private:
    class ListenerProxy;
    void handle(const Work& work);
    // True when a file of the sidecar's base name other than a sidecar
    // still lies beside it (the photo, or a photo sharing the base name).
    static bool photoStillThere(const VXQtPath& sidecar);

    ListenerProxy* mProxy = nullptr;
    VXExploreService* mCatalog = nullptr;
    SidecarTools* mTools;
    SidecarTools mDefaultTools;
    QMutex mMutex;
    QWaitCondition mWake;
    QWaitCondition mIdle;
    QList<Work> mQueue;
    quint64 mQueued = 0;
    std::atomic<quint64> mHandled{0};
    std::atomic<bool> mQuitRequest{false};
    bool mStop = false;
};
