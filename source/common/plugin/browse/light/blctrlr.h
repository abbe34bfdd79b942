#pragma once
// The light front end's controller: the start module of the single-purpose
// products built from this code (HDR, effects, portrait, noise reduction).
// It knows which product it serves (by the host configuration's module id),
// keeps the recent photos ("RecentList2", at most 9, newest first), decides
// which drops may be opened, and turns a request to open photos into the
// product's module switch. One shared object, made on first use, never
// deleted. GUI thread only.
//
// The HDR merge (BLHDRMgr) and its batch (BRHDRBatchMgr) and the portrait
// batch (BRPortraitBatchMgr) run here; their new photos join the recent
// list. Modules this build does not have answer "not built" (1025, logged
// once); none of them answers success.

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"

class KMFHost;
class SXPluginSwitchInfo;
class BRModelAdaptor;
class VXImageCacheParams;
class VXPhotoLocation;
class VXStandaloneEditFilmstripLeader;
class VXStandaloneEditItemController;
class VXPreviewSvcEntry;

class BLCtrlr : public QObject {
    Q_OBJECT
public:
    static BLCtrlr* sharedInstance();

    // The controller of the configured product (the host configuration's
    // module id), or of the given module id (tests).
    BLCtrlr();
    explicit BLCtrlr(const QString& pluginID);
    ~BLCtrlr() override;

    void setHost(KMFHost* host) { mHost = host; }
    KMFHost* host() const { return mHost; }
    QString pluginID() const { return mPluginID; }

    // The product tests, by module id. The effects and noise products also
    // answer to their own products' ids.
    bool isHDRModule() const;
    bool isResizeModule() const;
    bool isEffectsModule() const;
    bool isPortraitModule() const;
    bool isNoiseModule() const;

    // --- Image cache: <disk cache>/<product folder>/FastBrowse(.db)
    // The product folder by the product: "EffectsSaImageCache",
    // "HdrSaImageCache", "PortraitSaImageCache", "HushelSaImageCache" (in
    // that order of precedence), else none.
    static QString productCacheFolderName(bool effects, bool hdr, bool portrait, bool noise);
    static VXQtPath imageCacheFolder(const VXQtPath& root);
    // New parameters (one reference for the caller), null when the folder
    // cannot be made (logged).
    static VXImageCacheParams* createImageCacheParams();
    VXImageCacheParams* imageCacheParams() const { return mCacheParams; }
    // Where the browse disk cache lives (the main window sets the verified
    // folder; default: the user's cache folder).
    static void setDiskCacheFolderProvider(std::function<QString()> provider);
    static QString diskCacheFolder();

    QString displayProfile() const { return mDisplayProfile; }
    void setDisplayProfile(const QString& profile) { mDisplayProfile = profile; }
    QSet<QString> displayProfiles() const;

    // --- Opening photos
    void openPhotos();
    virtual QStringList chooseFilesToOpen();
    // Files and folders (a folder gives its own supported files, links not
    // followed, sub-folders not entered) to photo locations, then the
    // product dispatch.
    VXResult openPhotosForHdr(const QStringList& paths);
    VXResult openPhotoLocations(const QList<VXPhotoLocation*>& locations);
    VXResult openRecentPhoto(const VXExploreKey& key);
    VXResult openSamplePhoto();
    VXResult openSingleForHdr(VXPhotoLocation* location);
    VXResult openSingleForEffects(VXPhotoLocation* location);
    VXResult openSingleForPortrait(VXPhotoLocation* location);
    VXResult openSingleForResize(VXPhotoLocation* location);
    VXResult openInStandaloneEdit(const QList<VXPhotoLocation*>& locations);

    // --- The HDR merge (the dialog; an accepted merge opens in Effects, or
    // the completion decides), its batch (asks for a folder), the portrait
    // batch
    VXResult createHdr(const QList<VXPhotoLocation*>& locations);
    VXResult createHdrFromPaths(const QStringList& paths,
                                const std::function<void(const QString&, const VXExploreKey&)>& completion);
    VXResult runHdrBatch();
    VXResult runPortraitBatch();
    // The noise product's batch: every photo of a folder noise-reduced.
    VXResult runNoiseBatch();

    // --- Recent photos
    void addRecentPhoto(const VXExploreKey& key);
    // Moves the photo to the trash through the file operations (a file
    // already gone is fine) and takes it off the list; false when the
    // delete was declined or failed.
    bool removeRecentPhoto(const VXExploreKey& key);
    // The stored list without the photos whose files are gone (written
    // back).
    QList<VXExploreKey> existingRecentKeys();
    bool hasRecentPhotos() { return !existingRecentKeys().isEmpty(); }
    void photoCacheUpdated(const VXExploreKey& key);
    VXResult showPhotoLocation(const VXExploreKey& key);

    // --- The noise product's photos opened for editing: the list of them
    // (the stand-alone edit items) and the main window filmstrip's leader
    // over it, with the strip's cells in their own style. Made once (the
    // view does it for the noise product); openInStandaloneEdit needs them.
    void setupStandaloneEdit();
    VXStandaloneEditItemController* standaloneEditItems() const { return mStandaloneItems; }
    VXStandaloneEditFilmstripLeader* standaloneEditLeader() const { return mStandaloneLeader; }
    // The list's browse model (the main window filmstrip's context menu
    // reads the photos through it); null before the set-up.
    BRModelAdaptor* modelAdaptor() const;
    // Redraws the photo's cell in the main window's filmstrip (the edit
    // module turned it); nothing before the set-up.
    void refreshStandaloneEditItem(const VXExploreKey& key);

    // --- Drops, export, closing
    bool canOpenDroppedUrls(const QList<QUrl>& urls) const;
    void exportPhotos() {}
    void closeMainWindow();

    // The photo the catalog application asked for while it hosts (an HDR
    // result): its file and sidecar are deleted once that request ends,
    // and the key is cleared with them.
    void setLightroomKey(const VXExploreKey& key) { mLightroomKey = key; }
    VXExploreKey lightroomKey() const { return mLightroomKey; }
    void deleteTemporaryLightroomFile();

    // The recent list is kept only outside the noise product and while the
    // catalog application does not host (tests set the latter).
    static void setHostIsLightroomForTesting(int state); // -1: ask the conduit

signals:
    void updateRecentFileSignal(const VXExploreKey& key);

protected:
    // The module switches (virtual for tests).
    VXResult editPhoto(VXPhotoLocation* location, const QString& personality, bool saveIntermediate);
    // An edit run over the photos, the first opened (never empty).
    virtual VXResult editPhotos(const QList<VXPhotoLocation*>& locations, const QString& personality,
                                bool saveIntermediate);
    virtual VXResult switchToPlugin(SXPluginSwitchInfo& info);
    static bool hostIsLightroom();

private:
    // The portrait or the noise batch; its photos join the recent photos.
    VXResult runPhotoBatch(bool noise);
    KMFHost* mHost = nullptr;
    QString mPluginID;
    VXImageCacheParams* mCacheParams = nullptr;
    QString mDisplayProfile;
    VXExploreKey mLightroomKey;
    VXStandaloneEditItemController* mStandaloneItems = nullptr;
    VXStandaloneEditFilmstripLeader* mStandaloneLeader = nullptr; // one reference
    class LeaderOwner;
    std::unique_ptr<LeaderOwner> mLeaderOwner;
};
