#pragma once
// The run description of one module: everything the module is told when it
// becomes current (how it was started, the photos, preset, settings store,
// stack path and document controller to use, which commands are available)
// and what it is told when it is left. One per module record, reused from run
// to run; GUI thread only.
//
// Ownership: the settings store belongs to the run description (replacing
// it deletes the old one; takeSettings hands it out). Presets, document
// controllers, transactions and photo locations are retained while held.

#include <QList>
#include <QString>

#include <cstdint>

#include "vx/framework/VXCoreStackPath.h"

class KMFPluginTransaction;
class KMFPreset;
class KMFSettings;
class VXCoreStackDocCtrlr;
class VXPhotoLocation;

// How a module is left.
enum KMFExitMode : int32_t {
    kKMFExitUndecided = 0, // nobody decided yet
    kKMFExitCancel = 1,    // drop the changes
    kKMFExitApply = 2,     // write the changes into the document
    kKMFExitKeep = 3,      // keep the changes as settings stored with the photo
};

// Who a run is for.
enum KMFConduitHost : int32_t {
    kKMFConduitHostNone = 1,
    kKMFConduitHostPhotoshop = 2, // Adobe Photoshop and compatible image editors
    kKMFConduitHostFileBased = 3, // the file-based image-editor host
    kKMFConduitHostAffinity = 4,
    kKMFConduitHostPaintShop = 5,
    kKMFConduitHostCaptureOne = 6,
    kKMFConduitHostLightroom = 7,
};

// How a module was started: on its own, or on behalf of a host program.
enum KMFRunMode : int32_t {
    kKMFRunModeStandalone = 1,
    kKMFRunModeHost = 2,
};

// The main window's view layouts (also remembered per module).
enum KMFViewIndex : int32_t {
    kKMFViewNone = -1,
    kKMFViewGrid = 0,
    kKMFViewDetail = 1,
    kKMFViewCompare = 2,
    kKMFViewMap = 3,
    kKMFViewNDE = 4,
    kKMFViewResize = 5,
};

// One photo of a run or a switch request: its location (retained) and two
// flags the caller attaches.
class KMFRunInfoPhoto {
public:
    KMFRunInfoPhoto() = default;
    KMFRunInfoPhoto(VXPhotoLocation* location, bool flag1, bool flag2); // retains the location
    KMFRunInfoPhoto(const KMFRunInfoPhoto& other);
    KMFRunInfoPhoto& operator=(const KMFRunInfoPhoto& other);
    ~KMFRunInfoPhoto();

    VXPhotoLocation* location() const { return mLocation; } // not retained
    bool flag1() const { return mFlag1; }
    bool flag2() const { return mFlag2; }

private:
    VXPhotoLocation* mLocation = nullptr;
    bool mFlag1 = false;
    bool mFlag2 = false;
};

class KMFRunInfo {
public:
    KMFRunInfo() = default;
    KMFRunInfo(const KMFRunInfo&) = delete;
    KMFRunInfo& operator=(const KMFRunInfo&) = delete;
    ~KMFRunInfo();

    // True for the image-editor hosts (2 to 5).
    static bool isPhotoshopStyleHost(int32_t host) {
        return host >= kKMFConduitHostPhotoshop && host <= kKMFConduitHostPaintShop;
    }
    bool isPhotoshopStyleHost() const { return isPhotoshopStyleHost(mConduitHost); }

    QString personalityID() const { return mPersonalityID; }
    void setPersonalityID(const QString& v) { mPersonalityID = v; }
    QString nextPluginID() const { return mNextPluginID; }
    void setNextPluginID(const QString& v) { mNextPluginID = v; }

    KMFSettings* settings() const { return mSettings; }
    // Takes the store (the previous one is deleted unless it is the same).
    void setSettings(KMFSettings* settings);
    // Hands the store out; the caller deletes it.
    KMFSettings* takeSettings();

    KMFPreset* preset() const { return mPreset; }
    void setPreset(KMFPreset* preset); // retains the new, releases the old
    // The run's preset, made (empty) when it has none; borrowed.
    KMFPreset* makePreset();
    VXCoreStackPath stackPath() const { return mStackPath; }
    void setStackPath(const VXCoreStackPath& v) { mStackPath = v; }
    VXCoreStackDocCtrlr* docCtrlr() const { return mDocCtrlr; }
    void setDocCtrlr(VXCoreStackDocCtrlr* ctrlr); // retains the new, releases the old
    KMFPluginTransaction* transaction() const { return mTransaction; }
    void setTransaction(KMFPluginTransaction* transaction); // retains the new, releases the old

    QList<KMFRunInfoPhoto> photos() const { return mPhotos; }
    void addPhoto(const KMFRunInfoPhoto& photo) { mPhotos.append(photo); }
    void clearPhotos() { mPhotos.clear(); }
    int photoCount() const { return mPhotos.size(); }

    int32_t runMode() const { return mRunMode; }
    void setRunMode(int32_t v) { mRunMode = v; }
    int32_t conduitHost() const { return mConduitHost; }
    void setConduitHost(int32_t v) { mConduitHost = v; }
    int32_t lastViewIndex() const { return mLastViewIndex; }
    void setLastViewIndex(int32_t v) { mLastViewIndex = v; }

    bool apply() const { return mApply; }
    void setApply(bool v) { mApply = v; }
    bool batch() const { return mBatch; }
    void setBatch(bool v) { mBatch = v; }
    bool automation() const { return mAutomation; }
    void setAutomation(bool v) { mAutomation = v; }
    bool applyToTargetLayer() const { return mApplyToTargetLayer; }
    void setApplyToTargetLayer(bool v) { mApplyToTargetLayer = v; }
    bool useDocComposite() const { return mUseDocComposite; }
    void setUseDocComposite(bool v) { mUseDocComposite = v; }
    bool editSingleImage() const { return mEditSingleImage; }
    void setEditSingleImage(bool v) { mEditSingleImage = v; }
    bool saveIntermediateFiles() const { return mSaveIntermediateFiles; }
    void setSaveIntermediateFiles(bool v) { mSaveIntermediateFiles = v; }
    bool runningInSuite() const { return mRunningInSuite; }
    void setRunningInSuite(bool v) { mRunningInSuite = v; }
    bool targetIsSmartObject() const { return mTargetIsSmartObject; }
    void setTargetIsSmartObject(bool v) { mTargetIsSmartObject = v; }
    bool resetBrowserCaches() const { return mResetBrowserCaches; }
    void setResetBrowserCaches(bool v) { mResetBrowserCaches = v; }
    bool areApplyAndCancelMenusVisible() const { return mApplyAndCancelMenusVisible; }
    void setApplyAndCancelMenusVisible(bool v) { mApplyAndCancelMenusVisible = v; }

    bool isCropAvailable() const { return mCropAvailable; }
    void setIsCropAvailable(bool v) { mCropAvailable = v; }
    bool isExportAvailable() const { return mExportAvailable; }
    void setIsExportAvailable(bool v) { mExportAvailable = v; }
    bool isBackgroundExportAvailable() const { return mBackgroundExportAvailable; }
    void setIsBackgroundExportAvailable(bool v) { mBackgroundExportAvailable = v; }
    bool isCreateVersionAvailable() const { return mCreateVersionAvailable; }
    void setIsCreateVersionAvailable(bool v) { mCreateVersionAvailable = v; }
    bool isTextAvailable() const { return mTextAvailable; }
    void setTextAvailable(bool v) { mTextAvailable = v; }
    bool isSlideshowAvailable() const { return mSlideshowAvailable; }
    void setSlideshowAvailable(bool v) { mSlideshowAvailable = v; }

    QString menuApplyText() const { return mMenuApplyText; }
    void setMenuApplyText(const QString& v) { mMenuApplyText = v; }
    QString menuCancelText() const { return mMenuCancelText; }
    void setMenuCancelText(const QString& v) { mMenuCancelText = v; }

private:
    QString mPersonalityID;
    QString mNextPluginID;
    KMFSettings* mSettings = nullptr;
    KMFPreset* mPreset = nullptr;
    VXCoreStackPath mStackPath;
    VXCoreStackDocCtrlr* mDocCtrlr = nullptr;
    KMFPluginTransaction* mTransaction = nullptr;
    QList<KMFRunInfoPhoto> mPhotos;
    int32_t mRunMode = kKMFRunModeStandalone;
    int32_t mConduitHost = kKMFConduitHostNone;
    int32_t mLastViewIndex = kKMFViewNone;
    bool mApply = false;
    bool mBatch = false;
    bool mAutomation = false;
    bool mApplyToTargetLayer = false;
    bool mUseDocComposite = false;
    bool mEditSingleImage = false;
    bool mSaveIntermediateFiles = false;
    bool mRunningInSuite = false;
    bool mTargetIsSmartObject = false;
    bool mResetBrowserCaches = false;
    bool mApplyAndCancelMenusVisible = false;
    bool mCropAvailable = true;
    bool mExportAvailable = true;
    bool mBackgroundExportAvailable = true;
    bool mCreateVersionAvailable = true;
    bool mTextAvailable = true;
    bool mSlideshowAvailable = true;
    QString mMenuApplyText;
    QString mMenuCancelText;
};
