#pragma once
// The leader of the recent-photos strip. Its items are the recent-item
// controller's result view (the recent list without photos whose file is
// gone); names and paths come from there. It makes the thumbnails itself
// through the preview service, with each photo's current settings and the
// display's profile, and falls back to the browse model's cached thumbnail
// when a preview job yields nothing. A photo is requested once: a request
// for a key whose job is pending is dropped. Finished previews stay until
// the leader goes.
//
// The three maps are touched on the GUI thread and in the preview
// service's job callbacks (any thread), always under the leader's mutex;
// the strip hears of a finished job on the GUI thread. Reference counted.

#include <QMap>
#include <QMutex>
#include <QObject>

#include <functional>
#include <memory>
#include <mutex>

#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/IFilmstripLeader.h"

class BRModelAdaptor;
class VXExploreBaseItem;
class VXExploreService;
class VXNDPresetWrapper;
class VXNDService;
class VXPreviewSvc;
struct VXPreviewSvcJobResult;

class VXRecentFilmstripLeader : public QObject, public IFilmstripLeader {
    Q_OBJECT
public:
    // What a finished job gave a key.
    static constexpr int32_t kOutcomeImage = 0;
    static constexpr int32_t kOutcomeNone = 1;

    // The services are retained (null: the shared ones, which may be
    // missing).
    explicit VXRecentFilmstripLeader(VXExploreService* catalog = nullptr, VXPreviewSvc* previews = nullptr,
                                     VXNDService* settings = nullptr);

    // The recent items (retained); the strip is refreshed.
    void setResultView(VXExploreResultView* view);
    // The recent-item controller's model (not owned): the fallback
    // thumbnails and the disk-cache collections.
    void setModelAdaptor(BRModelAdaptor* model) { mModel = model; }
    // Called by activateKey (a double click in the strip).
    void setActivationCallback(std::function<void(const VXExploreKey&)> callback) {
        mActivate = std::move(callback);
    }
    // Queues one preview job for the photo unless one is pending for it.
    VXResult requestThumbnail(VXExploreBaseItem* item, const QSize& size, const QString& displayProfile);
    // The photo's current settings as a preset (one reference, null when it
    // has none); 1005 for an empty key.
    VXResult presetFor(const VXExploreKey& key, VXNDPresetWrapper** preset);
    // Drops every finished preview and cancels the pending jobs.
    void clearJobs();
    // A job finished (the preview service's callback, any thread).
    void jobDone(const VXExploreKey& key, const VXPreviewSvcJobResult& result);

    int32_t pendingJobCount() const;
    // -1 while no job finished for the key.
    int32_t outcomeFor(const VXExploreKey& key) const;

    // ---- IFilmstripLeader
    VXExploreKey currentKey() override { return {}; }
    VXExploreResultView* resultView() override { return mResultView; }
    QImage imageForItem(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
                        bool queueAlways, bool& valid, int32_t& serial) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXExploreKey parent(const VXExploreKey&) override { return {}; }
    bool isContainer(const VXExploreKey&) override { return false; }
    bool isVideo(const VXExploreKey&) override { return false; }
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath&) override { return {}; }
    int32_t serialForKey(const VXExploreKey&) override { return 0; }
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override { mListener = filmstrip; }
    void openKey(const VXExploreKey&) override {}
    void activateKey(const VXExploreKey& key) override;
    TessolBrowserItemEditHandler* editHandler() override { return nullptr; }
    TessolBrowserMetadataDelegate* createMetadataDelegate() override { return nullptr; }
    void setPurgeable(const QList<VXExploreKey>&, bool) override {}
    bool isActive() override { return false; }

protected:
    ~VXRecentFilmstripLeader() override;
    // The browse model's cached thumbnail of a key whose job made nothing
    // (null without a model).
    virtual VXImageRef fallbackThumbnail(const VXExploreKey& key, const QSize& size,
                                         TessolBrowserRenderContext* renderContext, bool queueAlways,
                                         bool* valid, int32_t* serial);

private:
    // Job callbacks that arrive after the leader went find it gone here.
    struct Guard {
        std::mutex lock;
        VXRecentFilmstripLeader* leader = nullptr;
    };
    VXExploreBaseItem* viewItemCopy(const VXExploreKey& key) const;
    void notifyImageReady(const VXExploreKey& key);

    VXExploreResultView* mResultView = nullptr;
    BRModelAdaptor* mModel = nullptr;
    std::function<void(const VXExploreKey&)> mActivate;
    VXPreviewSvc* mPreviewSvc = nullptr;
    VXExploreService* mCatalog = nullptr;
    VXNDService* mSettingsSvc = nullptr;
    mutable QMutex mMutex;
    QMap<VXExploreKey, int32_t> mPending;  // key -> job id (-1 while being queued)
    QMap<VXExploreKey, VXImageRef> mReady; // retained
    QMap<VXExploreKey, int32_t> mOutcome;
    IFilmstripLeaderListener* mListener = nullptr;
    std::shared_ptr<Guard> mGuard;
};
