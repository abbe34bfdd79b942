#pragma once
// Finds, in the background, a photo for each folder of a list so that the
// folders' cells can show one: the folder is brought in step with the disk
// (catalogued), and its first photo — or, when it has none, the first photo
// of its first sub-folders that has one — is handed to the callback.
//
// One thread for the process, made on first use. discover replaces the
// list of folders still to look at, cancels the folder in progress (its
// catalog explore through the thread's progress handle) and wakes the
// thread. Folders that have a preview photo already, and albums, are passed
// over without an explore. The callback runs on the discovery thread, under
// the thread's callback lock: clearCallback returns only when no call for
// that target is under way, so a target that clears its callback before it
// goes is never called afterwards. shutdown stops the thread at the
// application's shutdown; a later use makes a new one.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QThread>
#include <QWaitCondition>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "vx/framework/VXExploreKey.h"

class VXExploreBaseItem;
class VXExploreService;

class BRFolderPreviewDiscoveryThread : public QThread {
    Q_OBJECT
public:
    // The item is the photo found (valid during the call only) and the key
    // of the folder it was found for.
    using Callback = std::function<void(VXExploreBaseItem* photo, const VXExploreKey& folder)>;

    // How deep below a folder without photos the search goes.
    static constexpr int32_t kSearchDepth = 2;

    // The process's thread (made on first use; null without an application
    // object), with the callback that now receives what it finds.
    static BRFolderPreviewDiscoveryThread* setCallback(QObject* target, Callback callback);
    // Drops the target's callback (nothing when another target holds it).
    static void clearCallback(QObject* target);
    // Replaces the folders still to look at and wakes the thread (any
    // thread, once the thread exists).
    static void discover(const QList<VXExploreKey>& folders);
    // The thread, made on first use on the application's thread (null on
    // another thread before it exists, or without an application object).
    static BRFolderPreviewDiscoveryThread* instance();
    // The thread, when it was made.
    static BRFolderPreviewDiscoveryThread* existingInstance();
    // Who holds the callback now (null: nobody).
    static QObject* callbackTarget();
    // Cancels the work in progress, stops the thread, waits for it and
    // forgets it (the application's shutdown; any thread).
    static void shutdown();
    // How many explores were cancelled through the progress handle (tests
    // and the benchmark).
    int32_t cancelledExplores() const { return mCancelledExplores.load(); }

    // Waits until the list is worked off (tests); false on timeout.
    bool waitIdle(int32_t timeoutMs);
    // Stops the thread and waits for it.
    void stop();

    ~BRFolderPreviewDiscoveryThread() override;

protected:
    void run() override;

private:
    BRFolderPreviewDiscoveryThread();
    void setFolders(const QList<VXExploreKey>& folders);
    // The first photo of the folder, searching depth levels of sub-folders;
    // one reference for the caller, or null.
    VXExploreBaseItem* findPhoto(VXExploreService* catalog, const VXExploreKey& folder, int32_t depth);
    void deliver(VXExploreBaseItem* photo, const VXExploreKey& folder);
    // Whether the folder still needs a preview photo: a catalogued folder
    // (not an album, not virtual) that has none.
    bool needsPreviewPhoto(VXExploreService* catalog, const VXExploreKey& folder);
    bool cancelRequested() const { return mCancel.load() || mStopFlag.load(); }
    // Stores the photo as the folder's preview photo when it has none, so
    // that the folder's cell shows it.
    void rememberPreviewPhoto(VXExploreService* catalog, const VXExploreKey& folder,
                              const VXExploreKey& photo);

    QMutex mLock; // mFolders, mBusy, mStop
    QWaitCondition mWake;
    QWaitCondition mIdle;
    QList<VXExploreKey> mFolders;
    bool mBusy = false;
    bool mStop = false;
    // Ends the folder in progress: set by discover and stop, cleared as the
    // next folder is taken (under mLock). Read by the explore's progress.
    std::atomic<bool> mCancel{false};
    std::atomic<bool> mStopFlag{false};
    std::atomic<int32_t> mCancelledExplores{0};

    std::mutex mCallbackLock;
    QObject* mTarget = nullptr;
    Callback mCallback;
};
