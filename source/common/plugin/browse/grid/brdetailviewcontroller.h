#pragma once
// The browse module's single-photo (loupe) view. It owns no widget: it draws
// into the host's shared preview view through the view's controller, and
// keeps the navigator's rating, like and colour-label widgets in step with
// the catalog. For the photo the browse controller makes current it puts a
// quick picture on screen at once (the preview service's thumbnail, the
// browse disk cache or the file's embedded preview), then the fit-sized
// decode the loader brings, then the full-size decode when the user zooms
// to 100 %; the photos next to it load ahead in the user's direction.
//
// Loader results reach this object on the GUI thread (the loader's listener
// calls); what they ask for is queued as small commands that a 10 ms timer
// runs, so a burst of results costs one lock and a render never runs inside
// a loader callback.
//
// GUI thread only. Files: brdetailviewcontroller.cpp (life cycle, load, the
// command queue, the loader callbacks), brdetailviewcontrollerlevels.cpp
// (the preview levels), brdetailviewcontrollerinput.cpp (zoom, keys, swipes,
// overlays, rating, like, label, rotation).

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "brdetailviewloader.h"
#include "brdetailviewowner.h"
#include "brdetailviewpreflightcontroller.h"
#include "brdetailviewslideshow.h"
#include "vx/core/VXResult.h"
#include "vx/document/VXDoc.h"
#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXImage.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/BItemMetadataParams.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

class BRDetailViewCache;
class BRDetailViewLoadCmd;
class IBRController;
class KMFHost;
class KMFRunInfo;
class QGestureEvent;
class QHBoxLayout;
class QKeyEvent;
class BRDetailViewIterator;
class QLabel;
class QMouseEvent;
class SXImageDataProvider;
class SXDoc;
class SXPanZoomToolCtrlr;
class TessolColorButton;
class TessolLikeDislikeWidget;
class TessolProgressMgr;
class TessolRatingWidget;
class VXCoreStackDocCtrlr;
class VXCoreView;
class VXCoreViewController;
class VXCoreViewControllerNav;
class VXConfig;
class VXExploreService;
class VXPreviewSvc;

struct BRDetailViewLoadRequest;
class PCStackDocCtrlr;

// The detail view's render: the photo's edit stack over the pixels of the
// cached document, its settings merged in (the load command's thread).
VXResult BRDetailViewBuildStack(const BRDetailViewLoadRequest& request, PCStackDocCtrlr** outCtrlr);

// The cloud-sync service as the detail view pauses it (the default answers
// "not active": no such service runs on this platform).
class IBRDetailViewCloudSync {
public:
    virtual ~IBRDetailViewCloudSync() = default;
    virtual bool isActive() = 0;
    virtual void setPaused(bool pauseWriting, bool pauseUploads) = 0;
};

// One queued request of the command queue.
struct BRDetailViewCommand {
    enum Type : int32_t {
        kShowUnavailable = 0, // the placeholder
        kLoadPreview = 1,     // the cached entry into the view
        kLoadThumbnail = 2,   // the service thumbnail again
        kPrepare = 3,         // a raw neighbour's controller in advance
    };
    int32_t type = kShowUnavailable;
    VXExploreKey key;
    bool thumbnail = false;
    bool ignoreCachedCtrlr = false;
};

class BRDetailViewController : public QObject,
                               public IDetailViewLoaderListener,
                               public IBRSlideshowDetailView,
                               public IBRDetailViewPreflightHost {
    Q_OBJECT
public:
    // Result codes of these operations beyond the system's list.
    static constexpr VXResult kBusy = 1066;
    static constexpr VXResult kNoCache = 1026;
    enum ZoomState : int32_t { kZoomNone = 0, kZoomQuick = 1, kZoomFit = 2, kZoomActual = 3 };
    enum LoadedLevel : int32_t {
        kLevelNone = 0,
        kLevelThumbnail = 1,
        kLevelRendered = 2,
        kLevelRaw = 3,
        kLevelViewSized = 4,
        kLevelFullSize = 5,
    };

    // The preview service: the shared one when null (one reference held).
    BRDetailViewController(IBRController* browse, IBRDetailViewOwner* owner, KMFHost* host,
                           VXPreviewSvc* previewSvc = nullptr, QObject* parent = nullptr);
    ~BRDetailViewController() override;

    // ---- Wiring (before use) ----------------------------------------------
    void setSlideshow(IBRDetailViewSlideshow* slideshow) { mSlideshow = slideshow; }
    IBRDetailViewSlideshow* slideshow() const { return mSlideshow; }
    // Null: the platform's service (never active here).
    void setCloudSync(IBRDetailViewCloudSync* cloudSync) { mCloudSync = cloudSync; }
    // The progress the blocking render shows (default: the shared one).
    void setProgressMgr(TessolProgressMgr* progress);
    // Tests and benchmarks: the loader's request delay (default 330 ms).
    void setRequestDelay(int32_t ms);

    // ---- Life cycle and loading ---------------------------------------------
    void readLoggingOption(const VXConfig* config, const QString& viewName);
    // The monitor's profile name: fit and 100 % decodes come converted into
    // it, and whatever else is shown is converted from its own profile on
    // the way to the screen. A name that resolves to no profile shows the
    // pixels as they are (logged once).
    void setDisplayProfileName(const QString& name);
    const QString& displayProfileName() const { return mDisplayProfileName; }
    // The display's device profile (borrowed; null without one).
    VXColorProfileRef deviceProfile() const { return mDeviceProfile; }
    // `image` as the display shows it: converted from `from` (sRGB when
    // null) into the device profile on every processor, or the image itself
    // (one more reference) when there is no device profile, the image is
    // not RGB or it is already in the device profile.
    VXResult convertForDisplay(VXImageRef image, VXColorProfileRef from, VXImageRef* outImage) const;
    void activate();
    void attachDocumentToView();
    VXResult activateViews();
    VXResult load(const VXExploreKey& key, bool force, bool resetView);
    void startPreflight();
    void leaveDetailView();
    void deactivate();
    void willSwitchModule(const KMFRunInfo& runInfo);
    VXResult unload(bool resetView);
    VXResult requestReload();
    void forgetCachedEntry(const VXExploreKey& key);
    void setPreviewMode(int32_t mode);
    void refreshMetadata();
    VXSize maxViewSizePixels() const;
    bool hasEnoughCachedPreviewFor(const VXExploreKey& key) const;
    bool isFastPreviewMode() const;
    VXCoreViewController* viewController() const { return mViewController; }
    QString titleWithPhotoName() const;
    VXResult cacheExternalPreview(const VXExploreKey& key, VXImageRef image, VXColorProfileRef profile,
                                  bool settingsApplied, int32_t serial, const VXSize& bounds);
    VXResult rotate(const VXExploreKey& key, int32_t oldOrientation, int32_t newOrientation);
    VXResult refreshView();
    QString zoomTitle() const;

    // ---- State (tests, the slide show) ----------------------------------------
    bool isActive() const { return mActive; }
    int32_t zoomState() const { return mZoomState; }
    int32_t loadedLevel() const { return mLoadedLevel; }
    bool fullSizeLoaded() const { return mFullSizeLoaded; }
    bool showingPlainImage() const { return mShowingPlainImage; }
    QSize docBounds() const { return QSize(mDocBounds.width, mDocBounds.height); }
    QSize shownImageSize() const { return QSize(mShownImage.width, mShownImage.height); }
    uint32_t photoCount() const { return mPhotoCount; }
    int32_t previewMode() const { return mPreviewMode; }
    int32_t queuedCommandCount() const;
    QList<BRDetailViewCommand> queuedCommands() const;
    bool showingPlaceholder() const { return mShowingPlaceholder; }
    BRDetailViewLoader* loader() const { return mLoader; }
    BRDetailViewLoadCmd* loadCmd() const { return mLoadCmd; }
    BRDetailViewPreflightController* preflight() const { return mPreflight.get(); }
    SXPanZoomToolCtrlr* zoomTool() const { return mZoomTool; }
    // The document of the photo on screen (null when none): it carries the
    // view's tool manager and its pan/zoom tool, and is what the edit module
    // takes over when the user switches to it from the detail view.
    SXDoc* currentDocument() const { return mDocument; }
    VXCoreStackDocCtrlr* currentStackCtrlr() const { return mStackCtrlr; }
    SXImageDataProvider* currentImageProvider() const { return mImageProvider; }
    QLabel* messageLabel() const { return mMessageLabel; }
    // The render lock; tests hold it to stand for a render in a nested loop.
    QMutex* loadMutex() { return &mLoadMutex; }
    // Runs the queue once now (what the timer does).
    void dispatchCommands();
    // The level decision for the cached entry (command 1's body).
    VXResult loadCachedEntryIntoPreviewer(const VXExploreKey& key, bool ignoreCachedCtrlr);

    // ---- IBRSlideshowDetailView ------------------------------------------------
    int32_t loadState() const override { return mZoomState; }
    bool isBusy() const override { return mBusy; }
    VXCoreViewController* coreViewController() const override { return mViewController; }
    void releasePanZoomTool() override { detachZoomTool(); }
    void attachPanZoomTool() override { reattachZoomTool(); }

    // ---- IBRDetailViewPreflightHost ---------------------------------------------
    QSize maxViewSize() const override;
    bool fastPreviewMode() const override { return isFastPreviewMode(); }
    VXResult photoSize(const VXExploreKey& key, QSize* outSize) const override;
    bool isRawPhoto(const VXExploreKey& key) const override;
    bool hasEnoughCachedPreview(const VXExploreKey& key) const override {
        return hasEnoughCachedPreviewFor(key);
    }
    int32_t cachedEntryType(const VXExploreKey& key) const override;
    VXExploreKey currentKey() const override { return mCurrentKey; }
    VXExploreKey nextKeyAfter(const VXExploreKey& key) const override;
    VXExploreKey previousKeyBefore(const VXExploreKey& key) const override;

    // ---- Loader listener (the loader's names; the detail view's below) ------
    void onPreviewError(const VXExploreKey& key) override { previewError(key); }
    void onPreviewNotSupported(const VXExploreKey& key) override { previewUnsupported(key); }
    void onPreviewReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) override {
        previewReady(key, job);
    }
    void onEmbeddedJpegReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job) override {
        thumbnailReady(key, job);
    }
    void previewError(const VXExploreKey& key);
    void previewUnsupported(const VXExploreKey& key);
    void previewReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job);
    void thumbnailReady(const VXExploreKey& key, const BRDetailViewLoadedPreview& job);

    // ---- Zoom tool (the full-screen preview borrows the pointer) --------------
    void connectZoomTool(SXPanZoomToolCtrlr* tool);
    void disconnectZoomTool();
    void detachZoomTool();
    void reattachZoomTool();
    void setColorLabelButton(const QString& label);
    void setLikeDislikeState(int32_t userFlag);
    // The like/dislike widget's state for a catalog user flag.
    static BrowserItemUserFlag likeStateForUserFlag(int32_t userFlag);

signals:
    void zoomMagChanged(float mag);
    void titleChanged(QString title);
    void titleChangedZoom(QString title);
    void rightClick(QPoint position);

public slots:
    void zoomInAtCenter();
    void zoomOutAtCenter();
    void zoomFit();
    void zoomActualPixels();
    void zoomMag(float mag);
    void onComputerSleep();
    void onComputerWake();
    void enableClippingMask(bool on);
    void enableFocusPeakingMask(bool on);
    void onKeyPress(QKeyEvent* event);
    void onKeyRelease(QKeyEvent* event);
    void onROIChangedRI(VXRectF roi);
    void onZoomChanged(float mag);
    void onMousePress(QMouseEvent* event);
    void onGesture(QGestureEvent* event);
    void onReload();
    void onSwipe(QPoint delta);
    void onRatingChanged(int rating);
    void onLikeDislikeStateChanged(BrowserItemUserFlag state);
    void onColorButtonPressed();
    void onColorChanged();
    void releaseDocControllers();
    void onViewportResized();
    void onReloadPreviewsBecauseViewportChanged();

public:
    // The colour-label menu's choice (also onColorChanged's body).
    void chooseColorLabel(const QString& label);
    // The levels (brdetailviewcontrollerlevels.cpp).
    bool cacheJob(const BRDetailViewLoadedPreview& job);
    VXResult onLoadPreview(const VXExploreKey& key, bool ignoreCachedCtrlr);
    VXResult loadVXImageIntoPreviewer(const VXExploreKey& key, VXImageRef image, bool resetView);
    VXResult loadThumbnail(const VXExploreKey& key, bool flag, bool resetView, bool* outShown);
    VXResult fetchAndShowExif(const VXExploreKey& key, const VXQtPath& path, bool resetView);
    void showImageUnavailable();
    VXResult loadFit(const VXExploreKey& key, bool accurate);
    VXResult loadActualPixels(const VXExploreKey& key);
    void onPreparePreviewForGPU(const VXExploreKey& key);
    // Writes a rendering of the controller, in the display's profile, back
    // to the preview service's entry as the photo's high-quality thumbnail
    // (the grid then draws the photo as the detail view rendered it). Only
    // when the service holds an entry without one for these settings and
    // this display; 0 without an entry.
    VXResult saveToThumbnailHQ(const VXExploreKey& key, int32_t serial, VXCoreStackDocCtrlr* ctrlr);
    VXResult readMetadata(const VXExploreKey& key);
    VXResult copyMetadataProperties(const VXExploreKey& key, VXExploreMetadataProperties* out) const;
    // The photo's settings archive (empty: none) and their id.
    VXResult photoSettingsPreset(const VXExploreKey& key, QByteArray* archive, QString* settingsId) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // ---- A detail view on widgets of its own (the second window's) --------
    // The view, its controller and the footer's rating, like and colour
    // controls take the place of the host's; there is no navigator. Before
    // the first activation.
    void useOwnViewWidgets(VXCoreView* view, VXCoreViewController* viewController, TessolRatingWidget* rating,
                           TessolLikeDislikeWidget* like, TessolColorButton* colorButton);
    // The iterator whose photos this view steps through and names (the
    // browse controller's unless a subclass walks another grid).
    virtual BRDetailViewIterator* photoIterator() const;

private:
    void queueCommand(int32_t type, const VXExploreKey& key, bool thumbnail, bool ignoreCachedCtrlr);
    void queueCommandFront(const BRDetailViewCommand& command);
    // Above this many bytes of decoded pixels (read from the file's header)
    // a photo is not decoded whole for 100 %: a 30000 x 30000 photo would
    // take 2.7 GB where its fit render takes a few tens of megabytes. The
    // zoom enlarges the fit render and a message says why, once per photo.
    // True when refused.
    static constexpr uint64_t kMaxActualPixelsBytes = uint64_t(1) << 30;
    bool refuseActualPixels(const VXExploreKey& key);
    VXExploreKey mActualPixelsRefused; // the photo last told about (logged once)
    void showMessage(const QString& text);
    void hideMessage();
    VXResult pathForKey(const VXExploreKey& key, VXQtPath* path) const;
    void connectInputs();
    void disconnectInputs();
    void releaseStackCtrlr();
    void releaseImageProvider();
    // Shows the current stack-document controller or the cached document
    // (the level decision's last step).
    void showCurrent(VXDocRef doc, int32_t type);
    VXResult renderEntry(const VXExploreKey& key, VXDocRef doc, bool settingsApplied, int32_t serial,
                         int32_t type, bool displayMatched);
    void setPanZoomMode();
    bool hasDocument() const { return mDocument != nullptr; }
    // The document's tool manager selects a tool (no tool manager: nothing).
    void selectDocumentTool(uint32_t code);
    // Drops the photo's document; one the document manager holds (the edit
    // module adopted it) is closed through it, its target restored.
    void releaseDocument();
    void logTrace(const char* what, const QString& text) const;
    bool isCurrent(const VXExploreKey& key) const { return key.isValid() && key == mCurrentKey; }

    const int32_t mDocCtrlrReleaseInterval = 500;
    const int32_t mCommandQueueInterval = 10;
    KMFHost* mHost = nullptr;
    BRDetailViewLoader* mLoader = nullptr;
    QString mViewName;
    QString mDisplayProfileName;
    int32_t mZoomState = kZoomNone;
    int32_t mLoadedLevel = kLevelNone;
    bool mShowingPlainImage = false;
    bool mFullSizeLoaded = false;
    VXSize mShownImage;
    VXSize mDocBounds;
    IBRController* mBrowse = nullptr;
    IBRDetailViewOwner* mOwner = nullptr;
    VXPreviewSvc* mPreviewSvc = nullptr;
    VXExploreService* mCatalog = nullptr;
    QPointer<VXCoreView> mView;
    QPointer<VXCoreViewController> mViewController;
    QPointer<VXCoreViewController> mNavController;
    QLabel* mMessageLabel = nullptr;
    QHBoxLayout* mMessageLayout = nullptr;
    BRDetailViewCache* mCache = nullptr;
    VXCoreStackDocCtrlr* mStackCtrlr = nullptr;
    SXImageDataProvider* mImageProvider = nullptr;
    bool mActive = false;
    SXPanZoomToolCtrlr* mZoomTool = nullptr; // one reference, per photo
    SXDoc* mDocument = nullptr;              // one reference while a photo is loaded
    QMetaObject::Connection mZoomBridge;
    BRDetailViewLoadCmd* mLoadCmd = nullptr;
    std::unique_ptr<BRDetailViewPreflightController> mPreflight;
    QTimer mReloadTimer;
    std::optional<VXExploreMetadataProperties> mMetadata;
    bool mShownPreviewHasSettings = false;
    VXImageRef mPlaceholder = nullptr;
    VXExploreKey mCurrentKey;
    QPointer<TessolRatingWidget> mRatingWidget;
    QPointer<TessolLikeDislikeWidget> mLikeWidget;
    QPointer<TessolColorButton> mColorButton;
    int32_t mPreviewMode = 2;
    int32_t mLogLevel = 0;
    QMutex mLoadMutex;
    QTimer mResizeViewportTimer;
    QSize mLastViewSize;
    uint32_t mPhotoCount = 0;
    QMutex mDeferredReleaseMutex;
    QList<VXCoreStackDocCtrlr*> mDeferredRelease;
    QTimer mDocCtrlrReleaseTimer;
    mutable QMutex mCommandMutex;
    QList<BRDetailViewCommand> mCommands;
    QTimer mCommandQueueTimer;
    bool mPausedCloudSync = false;
    IBRDetailViewSlideshow* mSlideshow = nullptr;
    IBRDetailViewCloudSync* mCloudSync = nullptr;
    bool mBusy = false;
    bool mShowingPlaceholder = false;
    QList<QMetaObject::Connection> mInputConnections;
    QMetaObject::Connection mZoomConnection;
    // Photo sizes read from files the catalog holds none for.
    mutable QHash<QString, QSize> mFileSizes;
    // The current photo's last loader result (one retain).
    VXDocRef mPendingDoc = nullptr;
    int32_t mPendingType = 0;
    bool mPendingMatched = false;
    // The device profile of mDisplayProfileName (one reference; null: none).
    VXColorProfileRef mDeviceProfile = nullptr;
    // The name last reported as not resolving (logged once per name).
    QString mUnresolvedDisplayProfile;
    // Whether the preview service's entry has a high-quality thumbnail for
    // these settings, this display and at least this serial.
    bool hasThumbnailHQ(const VXExploreKey& key, const QString& settingsId, int32_t serial) const;
    void addThumbnailHQ(const VXExploreKey& key, VXImageRef image, const QString& settingsId, int32_t serial);
};
