#pragma once
// Drives the browse module's compare view: up to fifteen selected photos
// side by side in one core view, with a shared or locked zoom, the clipping
// and focus-peaking overlays (J, Shift+J), arrow-key stepping, and the
// host's rating, like/dislike and colour-label controls acting on the
// current photo.
//
// The photos compared are the filmstrip's selection (the grid's when there
// is no filmstrip); the current photo is its most selected key. Each
// compared photo has one item; the view controller draws a copy of the
// items.
//
// Loading: a new photo first shows what the preview service already holds
// (its cached proxy), then a fit render from the service (for raw photos
// without edit settings the embedded JPEG first), or its 100 % render when
// it was last seen at full size. Finished service jobs store their image in
// the detail-view cache and hand the document to the load thread, which
// builds the photo's stack controller; both come back to the GUI thread
// through the request list that a 10 ms timer works off. A photo that is
// deleted, unsupported, corrupt or unreadable shows the image-unavailable
// picture; one rotated or changed while it loaded is loaded again.
//
// Threads: everything here runs on the GUI thread except the job
// completions (the preview service's threads and the load thread), which
// touch items only under mItemsMutex and never the view. Lock order:
// mItemsMutex, then the request list's, then the cache's own lock; the
// release list's mutex is a leaf.

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QRecursiveMutex>
#include <QString>
#include <QTimer>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

#include "brcompareviewiterator.h"
#include "brcompareviewowner.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

class BRCompareViewController;
class BRCompareViewItem;
class BRCompareViewItems;
class BRCompareViewLoadCmd;
class BRDetailViewCache;
class BRPeriodicChange;
class IBRController;
class KMFFilmstrip;
class KMFRunInfo;
class KMFHost;
class QAbstractButton;
class QKeyEvent;
class QLabel;
class QMouseEvent;
class TessolBrowserController;
class TessolColorButton;
class TessolLikeDislikeWidget;
class TessolRatingWidget;
class VXConfig;
class VXCoreStackDocCtrlr;
class VXCoreView;
class VXExploreService;
class VXPreviewSvc;
struct VXPreviewSvcJobResult;

class BRCompareController : public QObject, public BRCompareViewOwner {
    Q_OBJECT
public:
    static constexpr int32_t kMaxPhotos = 15;
    static constexpr int32_t kLoadInterval = 10;
    static constexpr int32_t kReleaseInterval = 500;
    static constexpr int32_t kRefreshInterval = 250;
    static constexpr int32_t kFitPriority = 80;
    static constexpr int32_t kEmbeddedPriority = 110;
    static constexpr int32_t kActualPixelsPriority = 120;
    static constexpr uint32_t kRawFitJobFlags = 7684;
    static constexpr uint32_t kJpegFitJobFlags = 4;
    static constexpr uint32_t kOtherFitJobFlags = 128;
    static constexpr uint32_t kActualPixelsJobFlags = 128;
    static constexpr uint32_t kEmbeddedJobFlags = 4;
    static const char* const kUserRequestID; // "CV1"

    // A queued display request (see onLoadPreview).
    struct LoadRequest {
        int32_t kind = 0; // 0 placeholder, 1 show the loaded document, 2 refresh the thumbnail
        VXExploreKey key;
        bool note = false;
        bool rebuild = false;
    };

    // The browse controller's: the host's central compare view and controls.
    explicit BRCompareController(IBRController* client);
    // Any view and controls (each may be null); with sharedCache false the
    // controller keeps a document cache of its own.
    BRCompareController(IBRController* client, VXCoreView* view, bool sharedCache,
                        QAbstractButton* lockCheckBox, QAbstractButton* syncButton,
                        TessolRatingWidget* rating, TessolLikeDislikeWidget* like,
                        TessolColorButton* colorButton);
    ~BRCompareController() override;

    void readLoggingOption(const VXConfig* config);
    void setFilmstripController(KMFFilmstrip* filmstrip) { mFilmstrip = filmstrip; }
    // The grid whose selection is compared and stepped (default: the
    // client's grid controller); set before activate.
    void setSelectionController(TessolBrowserController* grid) { mSelectionGrid = grid; }
    // The size slider's top (percent) while it shows the compare
    // magnification; 400 unless set.
    void setZoomSliderMaximum(int32_t percent) { mSliderMaximum = percent; }
    // The monitor's colour profile, handed to every render.
    void setTitleText(const QString& monitorProfile);
    const QString& monitorProfile() const { return mMonitorProfile; }
    // Whether the compare view may be shown for the selection (the
    // warning for too many; the grid's first photo selected for none).
    bool prepareCompareSelection();
    void activate();
    void deactivate();
    // Leaving the browse module: deactivated, and the photos let go unless
    // the edit module (the next plug-in) takes over.
    void deactivateForModuleSwitch(const KMFRunInfo& runInfo);
    bool isActive() const { return mActive; }
    // Reads the current photo's rating, label and like state again (after
    // an edit made elsewhere).
    void refreshCurrentItem();
    void setViewState(int32_t previewMode);
    // Takes the current photo out of the comparison (the deselect key while
    // comparing); the last compared photo stays.
    void syncIteratorToCurrent();
    void scheduleRefresh();
    VXExploreKey currentKey() const;
    QString zoomText() const;
    BRCompareViewController* compareViewController() const { return mViewController.get(); }
    BRCompareViewIterator* iterator() const { return mIterator.get(); }

    // Whether the grid's selection may change by delta photos (0: the grid
    // already holds the change): 1 to 15 photos; above, the warning.
    bool allowSelectionChange(int32_t delta);
    // Rebuilds the items from the selection (also the iterator's callback).
    VXResult rebuildItems();
    // Whether the view shows the compared selection as it is now (the same
    // photos in the same order, the same current one, each loaded or
    // loading).
    bool showsComparedSelection() const;
    void reloadItem(const VXExploreKey& key);
    void uncacheKey(const VXExploreKey& key);
    // A compared photo's settings changed: it is loaded again at the next
    // reload; any other photo's cached document goes.
    void markSettingsChanged(const VXExploreKey& key);
    // A preview made elsewhere while the photo is edited (an intermediate
    // result): for a photo the filmstrip has selected it is cached and
    // shown until the real load comes; the image and profile are not taken.
    VXResult setIntermediatePreview(const VXExploreKey& key, VXImageRef image, VXColorProfileRef profile,
                                    bool settingsBurned, int32_t serial);
    VXResult updateRotation(const VXExploreKey& key, int32_t oldOrientation, int32_t newOrientation);
    VXResult unload();

    // Tests and diagnostics (items lock taken).
    int32_t itemCount() const;
    QList<VXExploreKey> itemKeys() const; // in position order
    int32_t itemLoadState(const VXExploreKey& key) const;
    bool itemHasController(const VXExploreKey& key) const;
    bool itemShowsPlaceholder(const VXExploreKey& key) const;
    // Answers the warning box (tests): default shows it.
    std::function<void(const QString& title, const QString& text)> warningSeam;
    int32_t warningCount() const { return mWarnings; }

    // BRCompareViewOwner
    void onZoomChanged(float magnification) override;
    void updateTitle() override;
    void setArrowCursor() override;
    void setPanCursor() override;
    void setZoomInCursor() override;
    void onMousePress(QMouseEvent* event) override;
    void onMouseRelease(QMouseEvent* event) override;
    void onMouseDoubleClick(QMouseEvent* event) override;
    void onKeyPress(QKeyEvent* event) override;
    void onKeyRelease(QKeyEvent* event) override;
    bool lockPanZoomSetting() const override;
    void setLockPanZoomSetting(bool on) override;
    int scrollingControls() const override;

public slots:
    void zoomInAtCenter(bool animate);
    void zoomOutAtCenter(bool animate);
    void zoomFit(bool animate);
    void zoomActualPixels(bool animate);
    void zoomMag(float magnification, bool animate);
    void enableClippingMask(bool on);
    void enableFocusPeakingMask(bool on);
    void onRatingChanged(int rating);
    void onLikeDislikeStateChanged(int state);
    void onColorChanged(const QString& label);
    // The host's colour button: a menu of the labels at the pointer; its
    // actions carry their label in the property "label".
    void onColorButtonPressed();
    void onColorMenuTriggered();
    void onUpdateMetadataGUI(int rating, int userFlag, const QString& label);
    void releaseStackControllers();
    void onLoadPreview();
    void onReload();
    // The filmstrip has its items: a selection it cannot keep goes back to
    // the detail view, else the compared photos follow it.
    void onFilmstripViewItemsInitialized(int count);

signals:
    void zoomMagChanged(float magnification);
    void titleChanged(const QString& title);
    void rightClick(const QPoint& position);
    void updateMetadataGUI(int rating, int userFlag, const QString& label);

private:
    // Lets completions that arrive after the controller went find nothing.
    struct Guard {
        QMutex lock;
        BRCompareController* controller = nullptr;
    };

    TessolBrowserController* grid() const;
    QList<VXExploreKey> comparedKeys() const;
    VXExploreKey mostSelectedKey() const;
    int32_t photoCount(const QList<VXExploreKey>& keys) const;
    bool isContainer(const VXExploreKey& key) const;
    void showTooManyWarning();
    void pushItemsToView();
    void syncZoomSlider(float magnification);
    void updateMasks();
    void updateColorButton(const QString& label);

    // Loading (brcomparecontrollerloading.cpp); items lock held.
    VXResult load(BRCompareViewItem* item);
    VXResult loadThumbnail(BRCompareViewItem* item, bool* shown);
    VXResult loadFit(BRCompareViewItem* item);
    VXResult loadActualPixels(BRCompareViewItem* item);
    VXResult loadEmbeddedJpeg(BRCompareViewItem* item);
    VXResult queueJob(BRCompareViewItem* item, int32_t priority, int32_t threads, bool fullSize,
                      bool embedded);
    VXResult loadImageIntoPreviewer(BRCompareViewItem* item, VXImageRef image);
    VXResult buildItemController(BRCompareViewItem* item);
    VXResult showLoadedItem(BRCompareViewItem* item, bool rebuild);
    void showPlaceholder(BRCompareViewItem* item);
    VXResult readMetadata(BRCompareViewItem* item);
    void rememberLoadedState(BRCompareViewItem* item);
    bool isUnchangedSinceLoad(BRCompareViewItem* item);
    VXResult cancelItemLoad(BRCompareViewItem* item);
    QByteArray photoSettings(const VXExploreKey& key) const;
    void queueLoadRequest(int32_t kind, const VXExploreKey& key, bool note, bool rebuild);
    void removeLoadRequests(const VXExploreKey& key);
    // Service thread.
    void jobDone(const VXPreviewSvcJobResult& result, bool fullSize, bool embedded, int32_t token);
    void appendToReleaseList(VXCoreStackDocCtrlr* ctrlr);
    void logTrace(const char* what, const QString& text) const;

    KMFHost* mHost = nullptr;
    IBRController* mClient = nullptr;
    QString mMonitorProfile;
    VXPreviewSvc* mPreviewSvc = nullptr; // one reference
    int32_t mPreviewClientID = 0;
    VXExploreService* mCatalog = nullptr; // one reference
    QPointer<VXCoreView> mView;
    BRDetailViewCache* mCache = nullptr;
    bool mOwnCache = false;
    bool mActive = false;
    // Usage of one compare session: load times of the fit and 100 % jobs
    // (ms) and the most photos compared at once.
    double mFitTimeSum = 0.0;
    int32_t mFitCount = 0;
    double mFullTimeSum = 0.0;
    int32_t mFullCount = 0;
    int32_t mSessionPhotoCount = 0;
    std::atomic<int32_t> mTokenCounter{0};
    BRCompareViewLoadCmd* mLoadCmd = nullptr;
    QTimer mReloadTimer;
    KMFFilmstrip* mFilmstrip = nullptr;
    TessolBrowserController* mSelectionGrid = nullptr;
    VXImageRef mPlaceholderImage = nullptr;
    QPointer<TessolRatingWidget> mRatingWidget;
    QPointer<TessolLikeDislikeWidget> mLikeWidget;
    QPointer<TessolColorButton> mColorButton;
    QPointer<QLabel> mNoPhotoLabel;
    int32_t mPreviewMode = 1;
    int32_t mLogLevel = 0;
    QMutex mReleaseMutex;
    QList<VXCoreStackDocCtrlr*> mReleaseList;
    QTimer mReleaseTimer;
    mutable QRecursiveMutex mItemsMutex;
    std::unique_ptr<BRPeriodicChange> mRefresh;
    QMutex mRequestsMutex;
    QList<LoadRequest> mRequests;
    QTimer mLoadTimer;
    BRCompareViewItems* mItems = nullptr; // one reference
    std::unique_ptr<BRCompareViewController> mViewController;
    std::unique_ptr<BRCompareViewIterator> mIterator;
    std::shared_ptr<Guard> mGuard;
    int32_t mWarnings = 0;
    int32_t mSliderMaximum = 400;
    bool mLastLockSetting = false;
};
