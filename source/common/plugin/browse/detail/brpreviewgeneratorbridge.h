#pragma once
// The browse module's preview generator for the catalog: the catalog asks it
// for the previews of its photos; it hands each request to its favourite-
// preview strategy with what the strategy needs (sizes, the browse disk
// cache, its own preview-service client), relays the preview service's word
// about its jobs back to the catalog, drops a photo's cached previews when
// the catalog asks, cancels the jobs of a folder leaving the catalog and
// limits the preview service's threads for its client.
//
// Threads: the catalog calls generatePreview, invalidatePreview and
// removePreview on its own threads; the preview service tells jobDone on its
// workers; the browse controller sets it up and stops it on the GUI thread.

#include <QList>
#include <QMutex>
#include <QSize>

#include <atomic>
#include <cstdint>
#include <map>
#include <set>

#include "vx/framework/IExplorePreviewBridge.h"
#include "vx/framework/VXPreviewSvcEntry.h"

class IFavoritePreviewStrategy;
class VXConfig;
class VXExploreService;
class VXImageCache;
class VXImageCacheParams;
class VXPreviewSvc;

// The priorities of the catalog's preview jobs: photos on screen first, then
// the photos seen most recently. The browse controller tells it what the
// grid shows; the strategy asks it from any thread.
class BRPreviewPriorities {
public:
    static constexpr int32_t kVisible = 1 << 30;
    void setVisibleKeys(const QList<VXExploreKey>& keys);
    int32_t priority(const VXExploreKey& key) const;

private:
    // Beyond this many remembered photos the oldest are forgotten.
    static constexpr size_t kRemembered = 20000;
    mutable QMutex mLock;
    std::map<VXExploreKey, int32_t> mSeen; // key -> the stamp of the last time it was shown
    std::set<VXExploreKey> mVisible;
    int32_t mStamp = 0;
};

class BRPreviewGeneratorBridge : public IExplorePreviewBridge, public IVXPreviewSvcListener {
public:
    static constexpr const char* kClientName = "BRPreviewGeneratorBridge";
    // The answer to a request while the browse disk cache is not known.
    static constexpr VXResult kErrNoCacheParams = 1044;

    // Takes a reference to both services, registers a preview-service
    // client and listens to the service.
    BRPreviewGeneratorBridge(VXExploreService* catalog, VXPreviewSvc* previews);

    void setImageCacheParams(VXImageCacheParams* params);         // retained
    void setFavoriteStrategy(IFavoritePreviewStrategy* strategy); // retained; null: none
    void setMagicSize(const QSize& size);
    void setModelSize(const QSize& size);
    // The thread limit and the diagnostics switches (again whenever the
    // diagnostics configuration changes).
    VXResult readOptions(VXConfig* config);
    int32_t clientID() const { return mClientID; }
    int32_t threadLimit() const { return mThreadLimit.load(); }
    int32_t invalidationCount() const { return mInvalidations.load(); }
    // Installs the bridge as the catalog's preview generator; uninstall
    // takes it out again when it is the one installed.
    void install();
    void uninstall();
    // Set at shutdown: no more relaying, folder walks end.
    void stop() { mStopped.store(true); }
    bool isStopped() const { return mStopped.load(); }

    // The thread limit from the option "browse"/"catalog_cores" (-1:
    // automatic, half the processors kept to what the memory allows), the
    // processors and the physical memory; never below 1.
    static int32_t threadLimitFor(int32_t option, int32_t processors, uint64_t physicalBytes);

    // IExplorePreviewBridge
    VXResult generatePreview(const VXExplorePreviewRequest* request, bool* cached, bool* again) override;
    VXResult invalidatePreview(const VXExplorePreviewRequest* request) override;
    VXResult removePreview(const VXExplorePreviewRequest* request) override;

    // IVXPreviewSvcListener: the thumbnail engine's entries are the grid's;
    // the bridge relays its own queued jobs.
    void previewReady(const VXExploreKey& key, int32_t serial) override;
    void previewFailed(const VXExploreKey& key, const VXQtPath& path, VXResult code) override;
    void jobDone(const VXPreviewSvcInfo& info) override;
    void previewReady(const VXPreviewSvcInfo& info);
    void previewError(const VXPreviewSvcInfo& info);

    // Cancels the bridge's waiting jobs for the photos of a folder (and of
    // the folders inside it when recursive), after the folder has left the
    // catalog's roots. The last code.
    VXResult cancelJobsUnderFolder(const VXQtPath& folder, bool recursive);

protected:
    ~BRPreviewGeneratorBridge() override;

private:
    VXExploreService* mCatalog; // one reference
    VXPreviewSvc* mPreviews;    // one reference
    int32_t mClientID = 0;
    std::atomic<bool> mStopped{false};
    std::atomic<int32_t> mInvalidations{0};
    std::atomic<int32_t> mThreadLimit{1};
    std::atomic<bool> mCatalogValidation{false};
    mutable QMutex mLock; // the members below
    QSize mMagicSize;
    QSize mModelSize;
    VXImageCacheParams* mCacheParams = nullptr;    // one reference
    VXImageCache* mImageCache = nullptr;           // one reference
    IFavoritePreviewStrategy* mStrategy = nullptr; // one reference
};
