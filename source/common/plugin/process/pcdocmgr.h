#pragma once
// The photos the edit module has opened, one item per catalog key, and the
// first stage of opening one: the photo's catalog facts, the offer to
// resume from a crash backup, a preview to show at once and the photo's
// saved edit settings. The full photo is then loaded as a background job
// (loadDoc); its end is reported with docReady.
//
// The backup question is asked before the manager's lock is taken: the
// load jobs' completion takes the same lock, so no modal loop runs under it.
//
// GUI thread, except the load jobs' completion.

#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QRecursiveMutex>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>

#include "pcbackupmgr.h"
#include "vx/core/CBaseCore.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

class KMFHost;
class PCStackDocCtrlr;
class VXExploreService;
class VXNDService;
class VXPhotoLocation;
class VXPreviewSvc;

// One finished load: the key, its code (0 also for a cancelled load) and
// whether the module resets all settings of the loaded stack.
struct PCDocMsg {
    PCDocMsg() = default;
    PCDocMsg(const VXExploreKey& k, int r, bool reset) : result(r), key(k), resetAll(reset) {}
    virtual ~PCDocMsg() = default;
    PCDocMsg(const PCDocMsg&) = default;
    PCDocMsg& operator=(const PCDocMsg&) = default;
    int result = 0;
    VXExploreKey key;
    bool resetAll = false;
};
Q_DECLARE_METATYPE(PCDocMsg)

class PCDocItem : public CBaseCore {
public:
    PCDocItem();

    // The catalog facts of the location's photo: 1026 without a service or
    // location, 1005 for an item that is not a photo; then looks for a
    // backup of it.
    VXResult initFromCatalog(VXExploreService* service, VXPhotoLocation* location);
    // The image shown while the photo loads: the preview cache's thumbnail,
    // else the unavailable picture (1016 when not even that can be had).
    VXResult loadPreview(VXPreviewSvc* previews);
    // The unavailable picture of the widget library, with `reason` in words
    // under it when given (null when it cannot be made).
    static VXImageRef unavailableImage(const QString& reason = QString());

    const VXExploreKey& key() const { return mKey; }
    const QString& guid() const { return mGuid; }
    const VXQtPath& path() const { return mPath; }
    QSize size() const { return mSize; }
    int32_t orientation() const { return mOrientation; }
    const QString& make() const { return mMake; }
    const QString& model() const { return mModel; }
    bool isTier1Raw() const { return mTier1Raw; }
    VXImageRef preview() const { return mPreview.get(); }
    // The photo's edit settings archive (backup or stored), or null.
    CFDataRef settings() const { return mSettings.get(); }
    void setSettings(CFDataRef settings) { mSettings = CFRef<CFDataRef>::retain(settings); }
    bool hasNewerSettings() const { return mNewerSettings; }
    void setNewerSettings(bool on) { mNewerSettings = on; }
    int jobId() const { return mJobId; }
    void setJobId(int id) { mJobId = id; }
    bool isLoading() const { return mJobId != -1; }
    bool isIdle() const { return mJobId == -1 && !mEditing; }
    void setEditing(bool on) { mEditing = on; }
    bool isBackground() const { return mBackground; }
    void setBackground(bool on) { mBackground = on; }

    // The controller the load produced (borrowed; null before).
    PCStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    void setDocCtrlr(PCStackDocCtrlr* ctrlr);
    // The photo's document as the load read it (borrowed; null before), the
    // one the window opens for the module.
    VXDocRef doc() const { return mDoc.get(); }
    void setDoc(VXDocRef doc);
    // Where the photo is (borrowed; set by PCDocMgr::openDoc).
    VXPhotoLocation* location() const { return mLocation; }
    // Set by a cancel of the item's load (the job stops at its next step).
    std::shared_ptr<std::atomic<bool>> cancelFlag() const { return mCancel; }

    PCBackupMgr* backupMgr() const { return mBackupMgr; }
    bool hasBackup() const { return mBackupMgr->hasBackup(); }
    void discardBackup() { mBackupMgr->discard(); }

protected:
    ~PCDocItem() override;

private:
    VXExploreKey mKey;
    QString mGuid;
    VXQtPath mPath;
    QSize mSize;
    int32_t mOrientation = 1;
    QString mMake, mModel;
    bool mTier1Raw = false;
    VXImageOwner mPreview;
    CFRef<CFDataRef> mSettings;
    int mJobId = -1;
    bool mEditing = false;
    bool mBackground = false;
    bool mNewerSettings = false;
    PCBackupMgr* mBackupMgr;              // owned
    PCStackDocCtrlr* mDocCtrlr = nullptr; // one reference
    VXDocOwner mDoc;
    VXPhotoLocation* mLocation = nullptr; // one reference
    friend class PCDocMgr;
    std::shared_ptr<std::atomic<bool>> mCancel = std::make_shared<std::atomic<bool>>(false);
};

class PCDocMgr : public QObject {
    Q_OBJECT
public:
    PCDocMgr();
    ~PCDocMgr() override;

    // The backup question: true keeps (uses) the backup. The default asks
    // "Use Backup?" with a message box (through the dialog seam).
    using BackupQuestion = std::function<bool(const PCDocItem& item)>;
    void setBackupQuestion(BackupQuestion question) { mBackupQuestion = std::move(question); }

    // Takes the shared catalog, preview and settings services and the host;
    // active until shutdown. May be called again after a shutdown.
    VXResult initialize(KMFHost* host);
    VXResult shutdown();
    bool isActive() const;

    // Stage one (see above). 1026 for a null location, 1006 when the key is
    // already open, 1005 for a catalog item that is not a photo. `out` gets
    // the new item with a reference for the caller.
    VXResult openDoc(VXPhotoLocation* location, PCDocItem** out);
    // What a load job runs on a worker thread: the item's photo into a new
    // stack document controller (`out`, one reference), with the item's
    // settings, and the document read (`doc`, one reference; may stay
    // null); `cancel` asks it to stop (1007). The edit module installs
    // it; without one loadDoc answers 1025.
    struct LoadRequest {
        VXExploreKey key;
        VXQtPath path;
        CFRef<CFDataRef> settings;
        VXQtPath backupPhoto;    // a layered backup to start from, or empty
        int32_t orientation = 0; // how the catalog shows the photo (EXIF code), 0 when unknown
        std::shared_ptr<std::atomic<bool>> cancel;
    };
    using Loader = std::function<VXResult(const LoadRequest& request, PCStackDocCtrlr** out, bool* resetAll,
                                          VXDocRef* doc)>;
    void setLoader(Loader loader) { mLoader = std::move(loader); }
    // Stage two: queues the item's load; docReady follows on this object's
    // thread. `exclusive` cancels the other loads first and lets go of the
    // idle items.
    VXResult loadDoc(PCDocItem* item, bool exclusive);
    // Waits until no load job runs (tests, shutdown).
    void waitForLoads();
    // The item of a key with a reference for the caller, or null.
    PCDocItem* findDoc(const VXExploreKey& key);
    VXResult closeDoc(const VXExploreKey& key);
    void cancelAllJobs();
    void releaseAllDocs();
    bool isLoading(const VXExploreKey& key);
    bool isInCatalog(const VXExploreKey& key) const;
    int openCount();

signals:
    void docReady(PCDocMsg message);

private:
    VXResult findSettings(PCDocItem* item);
    void onLoadJobDone(const VXExploreKey& key, int jobId, VXResult result, PCStackDocCtrlr* ctrlr,
                       bool resetAll, VXDocRef doc);

    mutable QRecursiveMutex mMutex;
    QMap<VXExploreKey, PCDocItem*> mDocs; // one reference each
    VXExploreService* mExplore = nullptr; // one reference each while active
    VXPreviewSvc* mPreviews = nullptr;
    VXNDService* mSettingsSvc = nullptr;
    KMFHost* mHost = nullptr;
    bool mActive = false;
    BackupQuestion mBackupQuestion;
    Loader mLoader;
    QThreadPool mPool;
    int mNextJobId = 0;
};
