#pragma once
// The one-time upgrade of the browse preview disk caches after the catalog
// was converted from an older version: for every photo and version that has
// edit settings, the cache entries held for those settings are dropped, so
// that they are rendered again with the settings as they read now. Runs on
// its own thread under the shared modal progress ("Upgrading Cache",
// indeterminate, no cancel), once: the converted catalog is not converted
// again.

#include <QList>
#include <QThread>

#include <atomic>
#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"

class VXExploreService;
class VXImageCache;
class QWidget;

class BRUpgrade351 : public QThread {
    Q_OBJECT
public:
    // The caches are the browse controller's (not owned; either may be
    // null, in which case it is passed over).
    BRUpgrade351(VXImageCache* primary, VXImageCache* secondary);
    ~BRUpgrade351() override;

    // GUI thread: runs the job under the shared progress over the main
    // window and answers its result.
    VXResult runWithProgress(QWidget* window);
    // The photos and versions of the catalog.
    VXResult findPhotos(QList<VXExploreKey>* photos);
    VXResult result() const { return mResult.load(); }
    // How many photos had settings (their entries were dropped).
    int32_t updatedCount() const { return mUpdated.load(); }

protected:
    // The upgrade; ends the shared progress.
    void run() override;

private:
    VXExploreService* mService = nullptr;
    std::atomic<VXResult> mResult{kVXNoErr};
    std::atomic<int32_t> mUpdated{0};
    VXImageCache* mPrimary = nullptr;
    VXImageCache* mSecondary = nullptr;
};
