#pragma once
// The leader of the main window's filmstrip while it shows photos opened
// for editing from outside the catalog browser (the light browse front
// end). It answers the strip from the result view of the stand-alone edit
// list, supplies the cells' images from the preview service (and its own
// store of finished previews), answers the strip's metadata delegate about
// photo settings, opens a photo the user picks in the current module, and
// follows the settings service: a photo whose settings change has its
// previews made again on the next one-second tick, once however many
// changes came.
//
// The filmstrip asks for images on every paint, so imageForItem never waits:
// without a finished preview it queues one request for the key (never a
// second while one is pending) and answers no image. Requests finish on the
// preview service's threads; the leader files the result there under its
// previews lock and tells the filmstrip afterwards, on the GUI thread.
//
// Made, owned and destroyed on the GUI thread by the light-browse
// controller; reference counted like every filmstrip leader.

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "ibrowsemetadatainfo.h"
#include "vx/framework/VXNDService.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/IFilmstripLeader.h"

class BRModelAdaptor;
class VXExploreBaseItem;
class VXExploreService;
class VXImageCacheParams;
class VXPreviewSvc;
class VXStandaloneItemEditHandler;
struct VXPreviewSvcJobResult;

// What the leader asks of the light-browse controller that made it. The
// defaults stand for a controller without image caches or a display
// profile, and open photos through the module manager.
class VXStandaloneEditLeaderOwner {
public:
    virtual ~VXStandaloneEditLeaderOwner() = default;
    // The controller's image-cache parameters (not retained); null: none.
    virtual VXImageCacheParams* imageCacheParams() { return nullptr; }
    // Its display transforms: the display profile, none when it is empty.
    virtual QSet<QString> displayTransforms() { return {}; }
    // Makes the photo the current module's photo.
    virtual VXResult switchPhoto(const VXExploreKey& key);
};

// The main window's filmstrip, as the leader tells it of a changed photo.
// The window installs it (VXStandaloneEditFilmstripLeader::setMainFilmstrip);
// while none is installed nothing is told.
class VXStandaloneEditMainFilmstrip {
public:
    virtual ~VXStandaloneEditMainFilmstrip() = default;
    // The key's badges are read again.
    virtual void updateMetadata(const VXExploreKey& key) = 0;
    // The strip's model drops the key's full-size thumbnail.
    virtual void invalidateFullThumbnail(const VXExploreKey& key) = 0;
    // The strip has the key's preview made again.
    virtual void reprocessPreview(const VXExploreKey& key) = 0;
    // The strip's controller redraws the key's cell soon.
    virtual void scheduleBrowserItemUpdate(const VXExploreKey& key) = 0;
};

class VXStandaloneEditFilmstripLeader : public QObject, public IFilmstripLeader, public IBrowseMetadataInfo {
    Q_OBJECT
public:
    // The interval of the reprocess step.
    static constexpr int kReprocessIntervalMs = 1000;
    // The box a requested preview is fitted into.
    static constexpr int kPreviewWidth = 800;
    static constexpr int kPreviewHeight = 600;
    // The preview states of a finished key.
    static constexpr uint8_t kPreviewStored = 0;
    static constexpr uint8_t kPreviewNone = 1;

    // The services are retained (null: the shared ones, which may be
    // missing). Registers with the settings service and starts the
    // reprocess timer.
    explicit VXStandaloneEditFilmstripLeader(VXExploreService* catalog = nullptr,
                                             VXPreviewSvc* previews = nullptr,
                                             VXNDService* settings = nullptr);

    // The main window's filmstrip (not owned; null: none). GUI thread.
    static void setMainFilmstrip(VXStandaloneEditMainFilmstrip* filmstrip);
    // Refreshes one key in the main window's filmstrip: its full-size
    // thumbnail goes, its preview is made again and its cell redrawn.
    static void refreshKey(const VXExploreKey& key);

    // --- Set by the light-browse controller ------------------------------
    // The controller (not owned; null: the defaults).
    void setOwner(VXStandaloneEditLeaderOwner* owner) { mOwner = owner; }
    // The stand-alone list's browse model (not owned; null: none).
    void setModel(BRModelAdaptor* model) { mModel = model; }
    BRModelAdaptor* model() const { return mModel; }
    // Called with the key a user activates in the strip (double click).
    void setActivationCallback(std::function<void(const VXExploreKey&)> callback) {
        mActivation = std::move(callback);
    }
    // Holds the new view (retained; the old one is released) and tells the
    // filmstrip to refresh.
    void setResultView(VXExploreResultView* view);

    // Re-reads a photo's settings, refreshes every view of it and queues
    // its previews to be made again; the controller calls it when a
    // preview of the key is ready.
    void updatePhotoSettings(const VXExploreKey& key);
    // Queues a photo (by its GUID) for the next reprocess step, once.
    void queueReprocess(const QString& guid);
    // Queues one preview of the item's photo at the size for a display
    // profile; 0 and nothing queued while one is pending for the key or
    // without a preview service.
    VXResult requestPreview(VXExploreBaseItem* item, const QSize& size, const QString& displayProfile);
    // The photo's settings as a preset (one reference for the caller; null
    // when it has none); the photo-settings lookup learns them. 1005 for
    // an empty key.
    VXResult settingsFor(const VXExploreKey& key, VXNDPresetWrapper** preset);

    // --- IFilmstripLeader ------------------------------------------------
    VXExploreKey currentKey() override { return {}; }
    VXExploreResultView* resultView() override { return mResultView; }
    QImage imageForItem(const VXExploreKey& key, const QSize& size, TessolBrowserRenderContext* renderContext,
                        bool queueAlways, bool& valid, int32_t& serial) override;
    // The name of the view's item for the key (empty when it has none).
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXExploreKey parent(const VXExploreKey&) override { return {}; }
    bool isContainer(const VXExploreKey&) override { return false; }
    bool isVideo(const VXExploreKey&) override { return false; }
    // The path of the view's item for the key (empty when it has none).
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath&) override { return {}; }
    int32_t serialForKey(const VXExploreKey&) override { return 0; }
    void setFilmstrip(IFilmstripLeaderListener* filmstrip) override { mClient = filmstrip; }
    void openKey(const VXExploreKey& key) override;
    void activateKey(const VXExploreKey& key) override;
    TessolBrowserItemEditHandler* editHandler() override;
    TessolBrowserMetadataDelegate* createMetadataDelegate() override;
    void setPurgeable(const QList<VXExploreKey>&, bool) override {}
    bool isActive() override { return false; }

    // --- IBrowseMetadataInfo ---------------------------------------------
    // A photo of the model whose lookup entry has any settings bit.
    bool hasPhotoSettings(const VXExploreKey& key) override;
    bool hasGroupedJpg(const VXExploreKey&) override { return false; }
    // Bit 8 of the photo's settings bits.
    bool photoSettingsFlag(const VXExploreKey& key) override;

    // --- The settings service --------------------------------------------
    // 203 (settings changed): the photo's views are refreshed and it is
    // queued; 208 (settings removed): its lookup entry is cleared. GUI
    // thread: the service's own reports are brought here.
    void settingsChanged(const VXNDServiceMsg& message);

    // --- What tests and the benchmark look at ----------------------------
    int pendingCount() const;
    bool isPending(const VXExploreKey& key) const;
    bool hasFinishedPreview(const VXExploreKey& key) const;
    // -1 when the key has no state yet.
    int previewState(const VXExploreKey& key) const;
    QStringList reprocessQueue() const;
    QTimer* reprocessTimer() { return &mReprocessTimer; }

protected:
    // Stops the timer, cancels pending requests and lets the services, the
    // view and the handler go; the filmstrip is told to refresh.
    ~VXStandaloneEditFilmstripLeader() override;

private:
    // Lets job callbacks and settings reports that outlive the leader find
    // it gone.
    struct Guard {
        std::mutex lock;
        VXStandaloneEditFilmstripLeader* leader = nullptr;
    };
    // Registered with the settings service in the leader's place: the bus
    // retains what it holds, and a leader it held would never be released.
    class SettingsListener;

    std::function<void(const VXPreviewSvcJobResult&)> jobDoneCallback(const VXExploreKey& key);
    // Files a finished request (any thread, under the guard's lock).
    void jobDone(const VXExploreKey& key, const VXPreviewSvcJobResult& result);
    // The filmstrip hears of a key's new image (GUI thread).
    void notifyImageReady(const VXExploreKey& key);
    // Makes the previews of the queued photos again (the timer's step).
    void reprocess();
    // The view's item for the key (one reference), or null.
    VXExploreBaseItem* viewItemCopy(const VXExploreKey& key) const;
    VXStandaloneEditLeaderOwner* owner() const;
    bool photoOfModel(const VXExploreKey& key) const;

    VXExploreResultView* mResultView = nullptr; // one reference
    BRModelAdaptor* mModel = nullptr;
    std::function<void(const VXExploreKey&)> mActivation;
    VXPreviewSvc* mPreviewSvc = nullptr;  // one reference
    VXExploreService* mCatalog = nullptr; // one reference
    VXNDService* mSettingsSvc = nullptr;  // one reference
    mutable QMutex mPreviewsLock;         // the next three maps
    QMap<VXExploreKey, int32_t> mPendingJobs;
    QMap<VXExploreKey, VXImageRef> mFinishedPreviews; // one reference each
    QMap<VXExploreKey, uint8_t> mPreviewStates;
    IFilmstripLeaderListener* mClient = nullptr;
    QMutex mOpenLock;
    QStringList mReprocessQueue; // under mReprocessLock
    mutable QMutex mReprocessLock;
    QTimer mReprocessTimer;
    VXStandaloneItemEditHandler* mEditHandler = nullptr; // one reference
    VXStandaloneEditLeaderOwner* mOwner = nullptr;
    std::shared_ptr<Guard> mGuard;
    SettingsListener* mSettingsListener = nullptr; // one reference
};
