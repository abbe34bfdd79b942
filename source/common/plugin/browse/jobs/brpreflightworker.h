#pragma once
// A background pass over a grid's keys that asks the preview service ahead
// of display for the thumbnails that are not there yet ("preflight"). It
// runs on the global thread pool; the requests of one pass go as one batch
// to the grid's preflight controller, which runs them on its own thread.
// When it ends it removes itself from the grid's list of running workers.
//
// Constructed and started on the GUI thread; run on a pool thread; cancel
// from any thread.

#include <QList>
#include <QRunnable>
#include <QSet>
#include <QString>

#include <atomic>
#include <cstdint>

#include "vx/framework/VXExploreKey.h"

class BRBrowsePreflightController;
class BRGridControllerBase;
class VXExploreService;
class VXNDService;
class VXPreviewSvc;

class BRPreflightWorker : public QRunnable {
public:
    static constexpr int32_t kBasePriority = 100;
    static constexpr int32_t kVisibleBoost = 20;
    static constexpr const char* kUserRequestId = "Preflight";

    // The services: null takes the shared ones (each retained).
    BRPreflightWorker(BRGridControllerBase* grid, BRBrowsePreflightController* preflightController,
                      const QList<VXExploreKey>& keys, VXExploreService* catalog = nullptr,
                      VXPreviewSvc* previews = nullptr, VXNDService* settings = nullptr);

    // The preview quality of browse's preview mode ("BrowsePreviewMode"):
    // empty for 0 or less, "fast" for 1, "accurate" above.
    static QString qualityForPreviewMode(int32_t mode);
    ~BRPreflightWorker() override;

    void setDisplayProfiles(const QSet<QString>& profiles) { mDisplayProfiles = profiles; }
    const QSet<QString>& displayProfiles() const { return mDisplayProfiles; }
    void setClientID(int32_t clientID) { mClientID = clientID; }
    int32_t clientID() const { return mClientID; }
    int32_t basePriority() const { return mBasePriority; }
    // Set before the start, from browse's preview mode (default accurate).
    void setPreviewMode(int32_t mode) { mQuality = qualityForPreviewMode(mode); }
    const QString& previewQuality() const { return mQuality; }

    // Any thread.
    void cancel() { mCancelled.exchange(1); }
    bool isCancelled() const { return mCancelled.load() != 0; }

    void run() override;

    // The number of requests the last run handed over (tests).
    int32_t requestsQueued() const { return mRequestsQueued.load(); }

protected:
    // Drops the service references (a subclass's run ends with it too).
    void releaseServices();

private:
    bool shouldStop() const;
    // The preview service's state machines wait while the run queues.
    void pauseFSM();
    void resumeFSM();
    // Whether the photo has main edit settings (a failed read is logged and
    // answers false).
    bool hasEditSettings(const QString& guid) const;

    BRGridControllerBase* mGrid;
    BRBrowsePreflightController* mPreflightController;
    QList<VXExploreKey> mKeys;
    VXExploreService* mCatalog = nullptr;
    VXPreviewSvc* mPreviews = nullptr;
    VXNDService* mSettings = nullptr;
    QString mQuality = QStringLiteral("accurate");
    int32_t mFSMClient = -1;
    int32_t mBasePriority = kBasePriority;
    QSet<QString> mDisplayProfiles;
    int32_t mClientID = -1;
    std::atomic<int32_t> mCancelled{0};
    std::atomic<int32_t> mRequestsQueued{0};
};
