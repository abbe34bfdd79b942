#pragma once
// The browse module's grid model: a browser model over the catalog. The
// browser controller asks it, key by key, what a container holds, what each
// item is called and what its cell shows. Cell images come from the
// browser's resized-image cache; when that holds nothing usable the lookup
// answers at once (a placeholder, an older image or nothing) and hands the
// work on: to the cache (a preview the preview service already holds), or to
// the model's fetch thread, which asks the preview service for the photo.
// Lookups never decode, resize or convert colours themselves.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QFileInfo>
#include <QSize>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <cstdint>
#include <list>
#include <unordered_set>

#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXPreviewSvcEntry.h"
#include "vx/framework/VXQtPath.h"
#include "vx/framework/VXQtThreads.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/browser/TessolBrowserModel.h"

class BRGridLatencyMonitor;
class BRModelAdapterPreviewThread;
class TessolBrowserCache;
class TessolBrowserController;
class TessolBrowserRenderContext;
class TessolBrowserSerialModel;
class VXExploreBaseItem;
class VXConfig;
class VXExploreMetadataCopy;
class VXExploreResultView;
class VXExploreSearchNode;
class VXExploreService;
class VXImageCacheCollection;
class VXImageCacheParams;
class VXPreviewSvc;
class VXPreviewSvcFSM;
struct VXPreviewSvcJobResult;

class BRModelAdaptor : public TessolBrowserModel, private IVXPreviewSvcListener {
    Q_OBJECT
public:
    // The catalog and preview services (null: the shared ones), each
    // retained. The fetch thread starts at once.
    explicit BRModelAdaptor(VXExploreService* catalog = nullptr, VXPreviewSvc* previews = nullptr);
    ~BRModelAdaptor() override;

    // --- The base model's questions -----------------------------------
    void clearLocalResizedImageCache() override;
    void removeFromLocalResizedImageCache(const VXExploreKey& key) override;
    bool isContainer(const VXExploreKey& key) override;
    int32_t getTypeByID(const VXExploreKey& key) override;
    VXResult createScene(const VXExploreKey& key, TessolBrowserControllerScene** scene) override;
    VXExploreKey parent(const VXExploreKey& key) override;
    VXExploreKey getObjectIDByPath(const VXQtPath& path) override;
    QImage imageForItem(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                        const QSize& cellSize, bool anySize) override;
    QImage overlayForItem(const VXExploreKey& key) override;
    QString labelForItem(const VXExploreKey& key, TessolBrowserLabelType type) override;
    VXQtPath getObjectPathByID(const VXExploreKey& key) override;
    QString getTooltipByID(const VXExploreKey& key) override;
    void clearThumbnailProcessing() override {}
    void invalidateFullThumbnail(const VXExploreKey&) override {}
    // Brings a folder into the catalog (the folder scan command's work):
    // the catalog's watchers and cataloger and the preview service pause
    // while the folder is explored, and the grid's reports of what the
    // exploration writes wait until it is done. a: recursion depth (above 0:
    // the folders inside too); b and c are accepted for the callers and have
    // no effect here. With withFilterCallback the walk takes, of the files
    // it finds after the first photo, only those whose suffix is not among
    // the filter's extensions (compared with case), and it stops once it
    // has looked at more than `limit` entries (0: no limit); folders always
    // take part. The progress cancels the walk (1007; what was done stays).
    // 1030 without a catalog; otherwise the first failing step's code, else
    // resuming the cataloger's.
    VXResult explorePath(const VXQtPath& path, const VXQtPathFilter& filter, int32_t a, bool b, int32_t c,
                         bool withFilterCallback, int32_t limit, VXProgress* progress,
                         VXExploreKey* outKey) override;
    QImage previewForFolder(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                            const QSize& cellSize, int32_t unused) override;
    void activate() override {}
    void deactivate() override;
    bool setPhotoThumbnail(const VXExploreKey& key, TessolBrowserPreviewParams* params) override;
    // Whether RAW and JPEG pairs are grouped: the setting "GroupRawPlusJpg"
    // as the owner hands it over (the settings live above this library);
    // false without one.
    virtual bool groupRawPlusJpg();
    void setGroupRawPlusJpgSource(std::function<bool()> source) { mGroupRawPlusJpg = std::move(source); }

    // --- Set-up -------------------------------------------------------
    VXExploreSearchNode* searchNode(); // a new reference
    void setSearchNode(VXExploreSearchNode* node);
    void setBrowserCache(TessolBrowserCache* cache); // retained
    TessolBrowserCache* browserCache() const { return mBrowserCache; }
    void setImageCacheParams(VXImageCacheParams* params);
    void setAltImageCacheParams(VXImageCacheParams* params);
    // The disk caches of a photo's previews (the caller releases it).
    VXImageCacheCollection* createCacheCollection(const VXExploreKey& key, VXExploreBaseItem* item);
    void setShowFirstSubPhoto(bool on) { mShowFirstSubPhoto = on; }
    void setShowFolderPreviews(bool on);
    void setPreviewsPaused(bool paused) { mPreviewsPaused.store(paused ? 1 : 0); }
    // Whether a grid's preflight workers run (any thread).
    void setPreflightActive(bool active) { mPreflightActive.exchange(active ? 1 : 0); }
    bool preflightActive() const { return mPreflightActive.load() != 0; }
    void setLatencyMonitor(BRGridLatencyMonitor* monitor) { mLatencyMonitor = monitor; }
    void setLogLevel(int32_t level) { mLogLevel = level; }
    void setThumbnailSize(const QSize& size) { mThumbnailSize = size; }
    // The thumbnail the service makes for a cell whose picture is `picture`
    // on a screen of `ratio` device pixels a point: its long side rounded up
    // to a step of kThumbnailStep (a zoom by a few pixels asks for nothing
    // new), at least kThumbnailStep x 2 and at most the service's preview
    // size (kPreviewSide: larger cells scale that up). Small thumbnails are
    // what makes a large folder quick: a JPEG decodes at 1/8 of its size or
    // from its EXIF thumbnail, and 1,000 of them fit in a few hundred MB.
    static QSize thumbnailSizeForCell(const QSize& picture, qreal ratio);
    static constexpr int32_t kThumbnailStep = 128;
    static constexpr int32_t kPreviewSide = 854;
    // The user request id of a grid cell's own thumbnail request (the
    // folder's preflight asks under its own).
    static constexpr const char* kCellRequestId = "BrowseGridView.queuePreviewImpl";
    QSize thumbnailSize() const { return mThumbnailSize; }
    void setHqSize(const QSize& size) { mHqSize = size; }
    void setClientIds(int32_t clientId, int32_t catalogClientId) {
        mClientId = clientId;
        mCatalogClientId = catalogClientId;
    }
    int32_t clientId() const { return mClientId; }
    int32_t catalogClientId() const { return mCatalogClientId; }
    bool canRenameFiles() const { return true; }
    void resetOptions(int32_t) {}
    void setProductNames(const QStringList&) {}
    void scrollChanged() {}

    // --- Diagnostics ----------------------------------------------------
    // Reads the model's logging switch ("browse"/"browse_model_logging"):
    // level 3 when on, 0 when off. Answers the switch.
    bool readLoggingOption(const VXConfig* config);
    int32_t logLevel() const { return mLogLevel; }

    // --- Extras -----------------------------------------------------------
    // The extras roots of the asset manager: the product's and the user's.
    // The provider answers a root for the user flag (false: the product's).
    void setExtrasFolder(const VXQtPath& path) { mExtrasFolder = path; }
    void setExtrasFolderAlt(const VXQtPath& path) { mExtrasFolderAlt = path; }
    void setExtrasFolderProvider(std::function<VXQtPath(bool user)> provider) {
        mExtrasProvider = std::move(provider);
    }
    // Whether the path lies inside one of the extras roots.
    bool isExtrasPath(const VXQtPath& path);

    // --- Catalog operations -------------------------------------------
    // Makes sure the catalog knows the file (the add-to-album command):
    // outKey receives its key. Files outside the extras are catalogued
    // (their metadata read) at once. 0 without a catalog.
    VXResult discoverFile(const QFileInfo& fileInfo, VXExploreKey* outKey);
    // The item's metadata (one reference for the caller) or null. A photo
    // without metadata is catalogued in the background; out stays null.
    // A photo is catalogued once per shown folder: a file whose metadata
    // cannot be read (empty, damaged, not an image) is not read again for
    // every redraw of its cell.
    VXResult metadataFor(const VXExploreKey& key, VXExploreMetadataCopy** out);
    // True once the background cataloguing of the key ran to its end (with
    // or without metadata): waiting for its record is pointless.
    bool metadataFillDone(const VXExploreKey& key) const;
    int32_t catalogRequestCounter() const { return mCatalogRequestCounter.load(); }
    // Waits for the background cataloguing metadataFor started (tests and
    // shutdown).
    void waitForCatalogRequests();
    // A search node's result (the grid's searches): the scene state is
    // rebuilt from its items; items at excluded paths are dropped from it.
    VXResult searchSync(VXExploreSearchNode* node, VXExploreResultView** out);
    void setExcludedPaths(const QList<VXQtPath>& paths) { mExcludedPaths = paths; }
    QList<VXQtPath> excludedPaths() const { return mExcludedPaths; }

    // --- Serials ------------------------------------------------------
    int32_t makeSerial(const QString& guid);
    int32_t serial(const QString& guid) const;
    int32_t serialForKey(const VXExploreKey& key);
    TessolBrowserSerialModel* serialModel() const { return mSerialModel; }

    // --- Key map: the photos that stand for containers ----------------
    void mapKey(const VXExploreKey& container, const VXExploreKey& photo);
    QList<VXExploreKey> mappedKeys(const VXExploreKey& container) const;
    VXExploreKey sourceKeyFor(const VXExploreKey& photo) const;
    QList<VXExploreKey> allMappedKeys() const;
    void forgetMappedKeys(const VXExploreKey& container);
    VXExploreKey discoverPreviewKey(VXExploreBaseItem* container);
    int32_t keyMapGeneration() const { return mKeyMapGeneration.load(); }
    void resetKeyMapGeneration() { mKeyMapGeneration.store(0); }
    void setContainer(const VXExploreKey& key, bool on);
    void rekey(const VXExploreKey& oldKey, const VXExploreKey& newKey);

    // --- The lookup -------------------------------------------------------
    QImage getPhotoImage(VXExploreBaseItem* item, const QString& ref,
                         TessolBrowserRenderContext* renderContext, const QSize& cellSize, bool anySize,
                         bool forFolder);
    VXResult photoImageForKey(const VXExploreKey& key, TessolBrowserRenderContext* renderContext,
                              const QSize& cellSize, const QString& ref, bool anySize, bool forFolder,
                              QImage* image);
    // The preview service's current image of the photo for the render
    // context's display profile (a new reference), with its serial, and
    // whether the service failed to make one.
    VXResult currentPreview(VXExploreBaseItem* item, TessolBrowserRenderContext* renderContext,
                            VXImageRef* image, int32_t* serial, bool* hadErrors);
    VXResult queueResizeFromCurrentPreview(VXExploreBaseItem* item, const VXExploreKey& key,
                                           TessolBrowserRenderContext* renderContext, const QSize& size,
                                           const QString& ref, bool* queued);
    void applyPhotoOverride(const VXExploreKey& key, int32_t serial);
    // Hands the preview service's current image of the key to the cache
    // again for every registered render context (its size and display
    // profile). Answers how many were handed over.
    int32_t requeueResizes(const VXExploreKey& key);
    // The image fitted into width x height (aspect ratio kept); null for a
    // null image or an empty rectangle.
    QImage thumbnailFromImage(VXImageRef image, const QString& keyText, int32_t width, int32_t height) const;

    // Render contexts that asked for cells, with the device-pixel cell size.
    bool registerRenderContext(TessolBrowserRenderContext* renderContext, const QSize& size,
                               const QString& displayProfile, bool forFolder);
    bool registeredSize(TessolBrowserRenderContext* renderContext, bool forFolder, QSize* size) const;
    QList<TessolBrowserRenderContext*> renderContexts() const;
    bool removeRenderContextsOf(TessolBrowserController* controller);

    // When each key last needed work (process clock, ms).
    void markRequest(const VXExploreKey& key, bool needed);
    bool requestedLongerAgoThan(const VXExploreKey& key, double seconds) const;
    void copyRequestTimes(QMap<VXExploreKey, int32_t>* out) const;
    void clearRequestTimes();

    // --- Fetching -----------------------------------------------------
    VXResult queueThumbnail(VXExploreBaseItem* item, const QSet<QString>& transforms,
                            TessolBrowserRenderContext* renderContext);
    // The newest preview of the key for the render context (the caller
    // releases it) or null; a corrupt photo answers null with valid false.
    // A preview made before the photo's latest change (an older serial) is
    // still answered, as the grid keeps its out-of-date picture on screen,
    // and its renewal is asked for.
    VXImageRef loadThumbnail(const VXExploreKey& key, const QSize& size,
                             TessolBrowserRenderContext* renderContext, bool queueAlways, int32_t unused,
                             bool* valid, int32_t* serial);
    // The lens-correction record of a photo's catalog metadata while the
    // preview service corrects lenses (empty otherwise, or when the catalog
    // names no lens); a request carries it to the render of the settings.
    VXResult lensCorrectionFor(VXExploreBaseItem* item, QByteArray* out) const;
    // Whether the edit settings saved for the photo follow a match
    // reference (their tone matched to a raw's embedded picture, read by
    // loading them into an edit stack): a request carries it, and the
    // render of the settings then reads that picture. False without
    // settings; a failure to read them is logged and ends the request.
    static VXResult followsMatchReference(const QString& guid, bool* out);
    // The fetch thread's work for one request.
    VXResult queuePreviewImpl(const VXExploreKey& key, const QSize& size, const QSet<QString>& transforms,
                              TessolBrowserRenderContext* renderContext, bool forFolder, const QString& ref,
                              bool resetFSM);
    // Asks the preview service at once for a new preview of a photo (its
    // serial is raised first, so older images are renewed); the reprocess
    // command calls it per selected photo. GUI thread.
    VXResult processPreview(VXExploreBaseItem* item, const QSet<QString>& transforms,
                            std::function<void(const VXPreviewSvcJobResult&)> jobDone);
    // Waits (at most 3 s) for pending colour transforms, then stops the
    // fetch thread.
    void shutdown();
    BRModelAdapterPreviewThread* previewThread() const { return mPreviewThread; }

    int32_t pendingTransforms() const { return mPendingTransforms.load(); }
    int32_t lastTransformSerial() const { return mLastTransformSerial.load(); }
    // The badges (tests compare overlays with them).
    QImage folderBadge() const { return mFolderBadge; }
    QImage catalogedFolderBadge() const { return mFavoriteFolderBadge; }
    QImage volumeBadge() const { return mHardDriveBadge; }
    QImage albumBadge() const { return mAlbumBadge; }
    QImage smartAlbumBadge() const { return mSmartAlbumBadge; }
    // The unreadable-photo placeholder's source (tests compare with it).
    QImage imageUnavailable() const { return mImageUnavailable; }

signals:
    // A preview of the key that the preview service finished (or failed to
    // make), on the model's thread.
    void itemChanged(const VXExploreKey& key);

protected:
    // The colour-transform hand-off (tests replace it). The completion must
    // be called once with the serial.
    virtual void startColorTransform(const VXExploreKey& key, const QImage& image, int32_t serial,
                                     const QString& colorProfile, const QString& displayProfile,
                                     const QSize& size, TessolBrowserRenderContext* renderContext);
    // Called by a transform's completion on its thread.
    void colorTransformDone(int32_t serial);
    // The preview quality ("fast", "accurate" or empty).
    virtual QString previewQuality() const;

private:
    // The catalog read flags of the items the adaptor reads.
    static constexpr uint32_t kReadFlags = 64;
    // The preview service finished (or failed) a photo: its cells are asked
    // again on the GUI thread, where the lookup hands the new preview to the
    // cache.
    void previewReady(const VXExploreKey& key, int32_t serial) override;
    void previewFailed(const VXExploreKey& key, const VXQtPath& path, VXResult code) override;
    void notifyItemChanged(const VXExploreKey& key);

    struct RenderContextRecord {
        TessolBrowserRenderContext* renderContext = nullptr;
        QSize size;
        QString displayProfile;
        bool forFolder = false;
    };
    VXResult readItem(const VXExploreKey& key, uint32_t flags, VXExploreBaseItem** item) const;
    QImage folderPreview(VXExploreBaseItem* folder, TessolBrowserRenderContext* renderContext,
                         const QSize& cellSize);
    QImage albumPreview(VXExploreBaseItem* album, TessolBrowserRenderContext* renderContext,
                        const QSize& cellSize);
    QImage smartAlbumPreview(VXExploreBaseItem* album, TessolBrowserRenderContext* renderContext,
                             const QSize& cellSize);
    QImage scaledPlaceholder(const QImage& source, QImage* scaled, const QSize& cellSize);
    void report(const VXExploreKey& key, const QImage& image);
    void noteItem(VXExploreBaseItem* item, int32_t containerPreviewType);
    void resetSceneState();
    // Drops the metadata reads not yet started and waits for those running.
    void stopCatalogRequests();
    QSize requestedSize() const;
    bool log(int32_t level) const { return mLogLevel >= level; }

    VXExploreSearchNode* mSearchNode = nullptr;
    std::function<bool()> mGroupRawPlusJpg;
    QSize mLastItemSize;
    TessolBrowserCache* mBrowserCache = nullptr;
    mutable QMutex mBrowserCacheLock; // the pointer, as the fetch thread reads it
    VXImageCacheParams* mImageCacheParams = nullptr;
    VXImageCacheParams* mAltImageCacheParams = nullptr;
    QSize mThumbnailSize;
    int32_t mLogLevel = 0;
    VXPreviewSvc* mPreviewSvc = nullptr;
    QImage mFolderBadge;
    QImage mFavoriteFolderBadge; // a catalogued folder
    QImage mHardDriveBadge;      // a volume
    QImage mAlbumBadge;
    QImage mSmartAlbumBadge;
    QImage mFolderImage;
    QImage mFolderImageScaled;
    QImage mImageUnavailable;
    QImage mVideoUnavailable;
    QImage mImageUnavailableScaled;
    QImage mVideoUnavailableScaled;
    std::unordered_set<VXExploreKey, TessolExploreKeyHash> mContainers;
    mutable QMutex mContainerLock;
    QMap<VXExploreKey, int32_t> mTypeCache;
    int32_t mClientId = -1;
    int32_t mCatalogClientId = -1;
    bool mShowFirstSubPhoto = false;
    bool mShowFolderPreviews = true;
    QSize mHqSize;
    // Incremented on the GUI thread, decremented and written by the
    // transforms' completions on their own thread: atomics.
    std::atomic<int32_t> mPendingTransforms{0};
    std::atomic<int32_t> mLastTransformSerial{0};
    QMap<VXExploreKey, int32_t> mRequestTimes;
    mutable QMutex mRequestLock;
    VXPreviewSvcFSM* mNimbrelStateMachine = nullptr;
    BRGridLatencyMonitor* mLatencyMonitor = nullptr;
    std::atomic<uint8_t> mPreviewsPaused{0};
    std::atomic<uint8_t> mPreflightActive{0};
    std::list<RenderContextRecord> mRenderContexts;
    mutable QMutex mRenderContextLock;
    QMap<VXExploreKey, QList<VXExploreKey>> mKeyMap;
    std::atomic<int32_t> mKeyMapGeneration{0};
    mutable QMutex mKeyMapLock;
    TessolBrowserSerialModel* mSerialModel = nullptr;
    VXExploreService* mExploreService = nullptr;
    BRModelAdapterPreviewThread* mPreviewThread = nullptr;
    VXQtPath mExtrasFolderAlt;
    VXQtPath mExtrasFolder;
    std::function<VXQtPath(bool)> mExtrasProvider;
    QList<VXQtPath> mExcludedPaths;
    std::atomic<int32_t> mCatalogRequestCounter{0};
    VXQtThreads::Pool mCatalogPool{"the browse cataloguing"}; // background cataloguing of metadataFor
    // The keys metadataFor catalogued in the background since the folder
    // was shown: false while running, true once done.
    mutable QMutex mMetadataFillLock;
    QMap<VXExploreKey, bool> mMetadataFills;
};
