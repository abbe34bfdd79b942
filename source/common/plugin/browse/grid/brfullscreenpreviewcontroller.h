#pragma once
// Shows the main preview full screen and runs the browse module's slide
// show on it: the photos of the selection (or folder) follow each other
// every N seconds or when the user moves on, each change shown as a
// ten-step cross-dissolve paced by the view's repaints.
//
// One process-wide instance (sharedInstance), made on first use on the GUI
// thread and never freed. Everything runs on the GUI thread except
// updateOverlayImage, which runs where the view draws; what it shares with
// the GUI thread is guarded by mMutex.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QSize>

#include <cstdint>
#include <mutex>

#include "brdetailviewslideshow.h"
#include "brfullscreenpreviewneighbours.h"

class BRFullscreenPreview;
class QTimer;
class VXCoreFilterAffineTransform;
class VXCoreViewLayer;

struct BRFullscreenPreviewSlide {
    VXExploreKey key;
    VXCoreImage* image = nullptr; // one reference held
    int32_t width = 0;
    int32_t height = 0;
};

class BRFullscreenPreviewController : public QObject, public IBRDetailViewSlideshow {
    Q_OBJECT
public:
    enum TransitionState : int32_t {
        kWaitingToRun = 1,
        kRunning = 2,
        kWaitingToCleanUp = 3,
        kIdle = 4,
    };
    static constexpr const char* kCrossDissolveLayerName = "Slideshow Cross Dissolve Layer";

    static BRFullscreenPreviewController* sharedInstance();
    // A controller of its own (tests); the shared one is made the same way.
    BRFullscreenPreviewController();
    ~BRFullscreenPreviewController() override;

    void setNeighbours(const BRFullscreenPreviewNeighbours& neighbours);
    const BRFullscreenPreviewNeighbours& neighbours() const { return mN; }
    // The detail view as the slide show reaches it (null: none).
    void setDetailView(IBRSlideshowDetailView* detailView) { mDetailView = detailView; }
    IBRSlideshowDetailView* detailView() const { return mDetailView; }

    // ---- Full-screen preview ----------------------------------------------------
    void toggleFullScreenPreview();
    bool canShowFullScreenPreview() const;
    void startFullScreenPreview();
    void stopFullScreenPreviewBrowse();
    bool isFullScreenPreviewShown() const { return mWindow != nullptr; }
    BRFullscreenPreview* window() const { return mWindow; }

    // ---- Slide show ----------------------------------------------------------------
    void toggleSlideshow();
    void startSlideshow();
    void cleanupSlideshow();
    // The detail view's iterator has nothing left to show.
    void onSelectionEmptied();
    void onDetailViewImageChanging(const VXExploreKey& key);

    // IBRDetailViewSlideshow
    SXSlideshowImageDataProvider* makeSlideshowDataProvider(VXCoreViewDataProvider* source) override;
    bool loadImageForSlideshow() override;
    void onNewPreviewLoaded(const VXExploreKey& key, VXCoreImage* image, const QSize& size) override;
    bool canLoadPreview() override;
    bool isSlideshowRunning() const override { return mRunning; }
    void togglePause() override;

    // The layer calls it with the frame the view drew beneath it.
    void updateOverlayImage(const QImage& displayed);

    // ---- State, for the views and tests -----------------------------------------
    int32_t transitionState() const;
    float mixValue() const;
    bool isPaused() const { return mPaused; }
    bool isLayerAttached() const;
    bool isWaitingForRepaint() const;
    int32_t slideDurationMs() const { return mSlideDuration; }
    int32_t transition() const { return mTransition; }
    bool browseFlag() const { return mBrowseFlag; }
    VXCoreViewLayer* crossDissolveLayer() const { return mCrossDissolveLayer; }
    QTimer* slideshowTimer() const { return mTimer; }
    QImage lastMix() const;
    const BRFullscreenPreviewSlide& currentSlide() const { return mCurrentSlide; }
    const BRFullscreenPreviewSlide& previousSlide() const { return mPreviousSlide; }
    const BRFullscreenPreviewSlide& initialSlide() const { return mInitialSlide; }
    static constexpr int64_t kWaitLimitMs = 3000;
    static constexpr int kTimerIntervalMs = 50;

public slots:
    void nextSlideInSlideshowAutoAdvance();
    void nextSlideInSlideshowManualAdvance();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool hasBrowse() const { return bool(mN.showDetailView); }
    bool hasIterator() const { return hasBrowse() && mN.hasDetailViewIterator && mN.hasDetailViewIterator(); }
    VXCoreViewController* detailViewController() const;
    int64_t now() const;
    bool canStartNextSlide();
    bool updateSlideData(BRFullscreenPreviewSlide& slide, const VXExploreKey& key, VXCoreImage* image,
                         const QSize& size);
    void setSlideshowRunningTransitionEffectState(int32_t state);
    void setTransitionEffectToWaitingToRun();
    void stopTransitionEffect();
    bool shouldDoTransitionEffectStep() const;
    bool checkAndSetIfTransitionEffectIsReady();
    void startTransitionEffect();
    void doTransitionEffectStep();
    void removeTransitionEffectOverlay();
    void finishOverlayRemoval(VXCoreViewController* target, const char* how);
    void detachLayer(VXCoreViewController* viewController);
    // Lets the view show its current image again (a dry run held the frame).
    void showCurrentImage();
    void restoreWidgets();
    static void setSlideImage(BRFullscreenPreviewSlide& slide, VXCoreImage* image);

    // Recursive: the state helpers take it again from within the
    // operations that hold it.
    mutable std::recursive_mutex mMutex;
    BRFullscreenPreviewNeighbours mN;
    IBRSlideshowDetailView* mDetailView = nullptr;
    BRFullscreenPreview* mWindow = nullptr;
    QPointer<QWidget> mPreviewWidget;
    QPointer<QWidget> mPreviewParent;
    QRect mPreviewGeometry;
    int mPreviewLayoutIndex = -1;
    QPointer<QWidget> mToolOptions;
    QPointer<QWidget> mToolOptionsParent;
    QRect mToolOptionsGeometry;
    int mToolOptionsLayoutIndex = -1;
    bool mBrowseFlag = false;
    bool mStopping = false;
    bool mFilterInstalled = false;
    QTimer* mTimer = nullptr;
    bool mRunning = false;
    int32_t mSlideStart = 0;
    int32_t mSlideDuration = 3000;
    bool mPaused = false;
    int32_t mTransition = 1;
    float mMix = -1.0f;
    int64_t mLastStep = 0;
    int64_t mWaitingSince = 0;
    BRFullscreenPreviewSlide mInitialSlide;
    BRFullscreenPreviewSlide mCurrentSlide;
    BRFullscreenPreviewSlide mPreviousSlide;
    VXCoreViewLayer* mCrossDissolveLayer = nullptr;
    bool mLayerAttached = false;
    VXCoreImage* mIncomingImage = nullptr;
    QImage mLastMix;
    VXExploreKey mEffectPhoto;
    bool mWaitingForRepaint = false;
    int32_t mTransitionEffectState = kIdle;
    QColor mBackgroundColor;
    VXCoreFilterAffineTransform* mPositioningFilter = nullptr;
};
