#pragma once
// The controller of one preview view. It holds what the view shows (the
// edited image, the unedited one and a mask), how it shows it (the three
// mask displays, preview on or off, single view or a pair of views, the
// background, the soft proof) and where (zoom and centre). The main window
// and the modules change these flags; the controller composes the image and
// asks its view to repaint.
//
// The mask displays exclude one another only by the caller's choice: the
// controller draws whatever flags it is given, in the order mask overlay,
// clipping, focus peaking.
//
// GUI thread only.

#include <optional>
#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSize>
#include <QString>

#include <QList>

#include <cstdint>

#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXPreviewDisplayMode.h"
#include "vx/framework/VXCoreViewUpdateInfo.h"

#include <cstddef>

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;
class VXCoreView;
class VXCoreViewLayer;
class VXCoreViewDataProvider;
class VXCoreStackDocCtrlr;
class VXCoreStackSoftProof;

class VXCoreViewController : public QObject {
    Q_OBJECT
public:
    // Mask displays, as bits of maskDisplayFlags().
    enum MaskDisplay : uint32_t {
        kMaskDisplayOverlay = 1u << 0,      // the mask drawn over the image
        kMaskDisplayClipping = 1u << 1,     // clipped highlights red, clipped shadows blue
        kMaskDisplayFocusPeaking = 1u << 2, // sharp edges marked green
    };
    // How the mask overlay looks ('redB', 'redM', 'graM').
    static constexpr uint32_t kMaskStyleRedOverBlack = VXFourCharCode("redB");
    static constexpr uint32_t kMaskStyleRedOverImage = VXFourCharCode("redM");
    static constexpr uint32_t kMaskStyleGray = VXFourCharCode("graM");

    explicit VXCoreViewController(QObject* parent = nullptr);
    ~VXCoreViewController() override;

    // ---- View ---------------------------------------------------------------
    // The view that draws this controller (not owned); the view is told.
    void setView(VXCoreView* view);
    // Out of line: the view's class is only declared here, and QPointer's
    // cast needs it whole.
    VXCoreView* view() const;

    // ---- Content ------------------------------------------------------------
    // The edited image, the unedited image (shown while the preview is off and
    // in the first view of a pair) and a mask (8-bit grey, the size of the
    // image). Setting any of them asks for a new image.
    void setImage(const QImage& edited);
    // The same for an image made at another scale than the photo's 100 %
    // (a preview that fits the view): `sizeRI` is the photo's size at 100 %,
    // which zoom, centre and the tools' coordinates keep referring to; the
    // image is drawn stretched to it. An empty size is the image's own.
    void setImage(const QImage& edited, const QSize& sizeRI);
    // The photo's size at 100 % that the coordinates refer to.
    QSize imageSizeRI() const { return mSizeRI.isEmpty() ? mImage.size() : mSizeRI; }
    void setOriginalImage(const QImage& original);
    void setMaskImage(const QImage& mask);
    QImage image() const { return mImage; }
    // Detaches the content (the browse grid takes the preview over); with
    // clear the view is repainted empty.
    void setDataProvider(QObject* provider, bool clear);
    QObject* dataProvider() const { return mDataProvider.data(); }
    // Clears both kinds of source (a plain null is both kinds).
    void setDataProvider(std::nullptr_t, bool clear);

    // ---- Flags --------------------------------------------------------------
    void setMaskDisplayFlags(bool overlay, bool clipping, bool focusPeaking);
    uint32_t maskDisplayFlags() const { return mMaskFlags; }
    bool maskOverlay() const { return mMaskFlags & kMaskDisplayOverlay; }
    bool clippingDisplay() const { return mMaskFlags & kMaskDisplayClipping; }
    bool focusPeakingDisplay() const { return mMaskFlags & kMaskDisplayFocusPeaking; }
    void setMaskDisplayStyle(uint32_t style);
    uint32_t maskDisplayStyle() const { return mMaskStyle; }
    // True: the edited image; false: the unedited image.
    void setPreviewOn(bool on);
    bool previewOn() const { return mPreviewOn; }
    void setDisplayMode(VXPreviewDisplayMode mode);
    VXPreviewDisplayMode displayMode() const { return mDisplayMode; }
    QColor backgroundColor() const { return mBackground; }
    // Keeps one reference to the soft proof (null clears it).
    void setSoftProof(VXCoreStackSoftProof* proof);
    VXCoreStackSoftProof* softProof() const { return mSoftProof; }
    // The profile of the monitor the view is on (a name or path the colour
    // library opens); empty means sRGB. Modules convert what they hand the
    // view to it when no soft proof is set.
    void setDisplayProfileName(const QString& name) { mDisplayProfile = name; }
    QString displayProfileName() const { return mDisplayProfile; }
    void setDynamicQuality(bool on) { mDynamicQuality = on; }
    bool dynamicQuality() const { return mDynamicQuality; }
    void setVideoCardStrength(float strength);
    float videoCardStrength() const { return mVideoCardStrength; }
    void setFastPreview(bool on) { mFastPreview = on; }
    bool fastPreview() const { return mFastPreview; }
    void setGesturesEnabled(bool on) { mGestures = on; }
    bool gesturesEnabled() const { return mGestures; }
    // A 32-bit value of the controller's own state; 0 is neutral.
    void setStateValue(uint32_t value) { mStateValue = value; }
    uint32_t stateValue() const { return mStateValue; }

    // ---- Zoom and region of interest ------------------------------------------------------------
    // 0 fits the image into the view; otherwise the magnification.
    void zoomToFit(bool animate);
    void setZoom(double magnification);
    double zoom() const { return mZoom; }
    // The centre of the region shown, in image fractions (0.5, 0.5 is the
    // middle).
    QPointF viewCenter() const { return mCenter; }

    // ---- Magnification and panning (the navigation tools) ------------------
    // Coordinates: "local" are the view widget's points, "pixels" local
    // points times the device pixel ratio, "world" pixels of the image as
    // drawn at the shown magnification (origin at its top-left corner), and
    // "RI" pixels of the image at 100 %.
    // The stored magnification: 0 while the image fits the view.
    double magnification() const { return mZoom; }
    // The magnification at which the whole image fits the view; 0 without a
    // view or an image.
    float calcFitMag() const;
    // The magnification drawn (the fit magnification while fitting).
    float effectiveMag() const;
    // Zooms to a magnification (0 fits); zoomMagChangedSignal tells the
    // tools. The view jumps there: smoothness is the drawing's business.
    void zoomToMag(float mag, bool animate);
    void smoothZoomToMag(float mag) { zoomToMag(mag, true); }
    // The same, centred on a point of the image (RI).
    void smoothZoomToMagPoint(float mag, const QPointF& pointRI);
    // Moves the image by a distance in pixels, as a drag does (the image
    // follows the pointer). Nothing while the image fits.
    void panBy(float dx, float dy);
    // A drag pan. With fast pan on, the drag draws as an interaction does
    // (below) and its end draws once at full quality.
    void panStarted();
    void panFinished();
    bool isPanning() const { return mPanning; }
    void setFastPan(bool on) { mFastPan = on; }
    bool fastPan() const { return mFastPan; }

    // ---- Interactions (a burst of wheel events, a drag) ----------------------
    // While one runs the view draws the pixels it holds without smoothing,
    // a new magnification does not ask the source for pixels and
    // zoomSettledSignal waits. When the last one ends, the source is asked
    // once for what the final magnification needs, zoomSettledSignal goes
    // out if the magnification changed, and the view draws once at full
    // quality. Begins and ends are counted and must pair up.
    void beginInteraction();
    void endInteraction();
    bool isInteracting() const { return mInteractions > 0 || mSliderZoom || (mPanning && mFastPan); }
    // Draws the view finished (counted by frameDrawn): smoothed, and
    // quick, while an interaction runs.
    int fullDrawCount() const { return mFullDrawCount; }
    int quickDrawCount() const { return mQuickDrawCount; }
    void setViewCenterRI(const QPointF& pointRI);
    QPointF viewCenterRI() const;
    // The part of the image shown and the part shown when fitting, in RI.
    QRectF viewRegionRI() const;
    QRectF fitRegionRI() const;
    // Whether a local point lies on the drawn image.
    bool pointInPhotoRect(const QPointF& local) const;
    double devicePixelRatio() const;
    QPointF pointToPix(const QPointF& local) const { return local * devicePixelRatio(); }
    QPointF localToWorld(const QPointF& pixels) const;
    QPointF worldToRI(const QPointF& world) const;
    // A point of the image at 100 % to the view's local point where it is
    // drawn (the inverse of localToWorld and worldToRI).
    QPointF riToLocal(const QPointF& pointRI) const;

    // ---- Tool layers ----------------------------------------------------------
    // Lists a tool's layer (not owned; forgotten when it is destroyed).
    void addToolLayer(VXCoreViewLayer* layer, const QString& name);
    void removeToolLayer(VXCoreViewLayer* layer);
    QList<VXCoreViewLayer*> toolLayers() const;
    QString toolLayerName(VXCoreViewLayer* layer) const;
    void setTabletEventsEnabled(bool on) { mTabletEvents = on; }
    bool tabletEventsEnabled() const { return mTabletEvents; }
    // Input of the view: the tool manager's signals first, then every
    // enabled layer in order. The view calls it for each input event.
    void dispatchViewEvent(QEvent* event);
    // Asks the tool manager to take the current tool off the view or put it
    // back (another part of the frame borrows the pointer).
    void enableCurrentTool() { emit enableCurrentToolSignal(); }
    void disableCurrentTool() { emit disableCurrentToolSignal(); }

    // ---- Drawing ------------------------------------------------------------
    // Asks for a new composed image (flags or content changed). updateInfo is
    // the caller's hint of what changed; null means everything.
    void setNeedsImage(const void* updateInfo = nullptr);
    // Asks for a repaint of the image already composed; immediate repaints
    // at once, otherwise when the event loop next runs.
    void setNeedsDisplay(bool immediate);
    // The image as drawn in one view: the edited or unedited image with the
    // mask displays applied. Composed on demand and kept until the next
    // setNeedsImage. Null without content.
    QImage composedImage();
    // The unedited image with the same displays (the first view of a pair).
    QImage composedOriginal();
    // How often each request came (diagnostics and tests).
    int needsImageCount() const { return mNeedsImageCount; }
    int needsDisplayCount() const { return mNeedsDisplayCount; }

    // ---- Power ----------------------------------------------------------------
    // The view stops drawing while the computer sleeps and redraws on wake.
    void onComputerSleep();
    void onComputerWake();
    bool isSleeping() const { return mSleeping; }
    // While sleep is not allowed (a running animation), a sleep notice is
    // held back and takes effect once sleep is allowed again.
    void setAllowSleep(bool allow);
    bool allowSleep() const { return mAllowSleep; }
    // Set while a layer animates a zoom from a stand-in image.
    void setSmoothZooming(bool on) { mSmoothZooming = on; }
    bool isSmoothZooming() const { return mSmoothZooming; }
    // A zoom slider's drag: from the press the view follows each value with
    // the pixels it holds (the source is not asked for more, and with
    // holdSleep a sleep notice waits); at the release the source is asked
    // once for the pixels the final magnification needs. A change without
    // a begin zooms as zoomToMag does.
    void smoothZoomBegin(bool holdSleep);
    void smoothZoomChangedMag(float mag);
    void smoothZoomEnd();
    bool isSliderZooming() const { return mSliderZoom; }

    // The pure composing step (also used by tests and benchmarks): applies the
    // mask displays to an image.
    static QImage compose(const QImage& image, const QImage& mask, uint32_t flags, uint32_t maskStyle);

    // ---- Image sources, activation, sizes and zoom stops ------------------
    // A view shows what a reference-counted image source draws: an image
    // data provider (a finished preview) or a stack-document controller
    // (wrapped in a provider over its target stack). The controller keeps one
    // reference and asks the source for an image at the magnification drawn,
    // again whenever zooming in needs more pixels than it holds; the image
    // is drawn stretched to the source's rectangle at 100 %. With resetView
    // the zoom goes back to fit. A failing source leaves the view empty and
    // is logged once by the source.
    void setDataProvider(VXCoreViewDataProvider* provider, bool resetView);
    // The stack-document controller itself; null clears.
    void setStackDocCtrlr(VXCoreStackDocCtrlr* ctrlr, bool resetView);
    void clearDataProvider() { setDataProvider(nullptr, false); }
    VXCoreViewDataProvider* imageDataProvider() const { return mImageSource; }
    VXCoreStackDocCtrlr* stackDocCtrlr() const { return mStackDocCtrlr; }
    // The magnification of the image last taken from the source (0 none).
    float sourceImageScale() const { return mSourceScale; }
    // Asks the source again (its content changed).
    void refreshSourceImage();
    // A controller becomes active when its view shows it; inactive it keeps
    // its content but asks its source for nothing. activate with resetView
    // zooms to fit.
    void activate(bool resetView = false);
    void deactivate();
    bool isActive() const { return mActive; }
    // The largest image the view can show whole: its size in device pixels
    // (0 x 0 without a view).
    VXSizeF calcMaxViewSize() const;
    // The zoom stops of the views, ascending, and the next one above or
    // below a magnification (the last or first stop at the ends).
    static const QList<float>& zoomStops();
    static float nextZoomStop(float mag);
    static float previousZoomStop(float mag);

    // ==== Requests with callbacks, the frame shown and the view's region ====
    // (Kept together: the slide show's cross-fade relies on them.)
    //
    // Asks for a new image and says when it was made (see
    // VXCoreViewUpdateInfo): without the dry-run marker the request
    // completes once the view drew the new image, and a later request
    // drops it; with the marker the image is made now and the view keeps
    // drawing the frame it showed until a request without the marker comes.
    // setNeedsImage() without a request neither holds nor lets go of a frame.
    void setNeedsImage(const VXCoreViewUpdateInfo& info);
    // The view's rectangle in world pixels (the image at the drawn
    // magnification, in device pixels, origin at the image's top-left
    // corner): where the view's top-left corner lies over the image, and the
    // view's size in device pixels. Empty without a view or an image.
    QRect viewROI() const;
    // What the view draws: the image a dry run holds, else composedImage(),
    // and the size at 100 % it stands for.
    QImage displayImage();
    QSize displayImageSizeRI() const;
    bool holdsFrame() const { return mHoldFrame; }
    // The view tells its controller that it drew `image` (what displayImage
    // answered): requests waiting for the drawing complete.
    void frameDrawn(const QImage& image, const QSize& sizeRI);
    int pendingRequestCount() const { return int(mPendingRequests.size()); }
    // ==== end of requests with callbacks ====

public slots:
    void setBackgroundColor(const QColor& color);
    // The navigator follows the main view's region of interest...
    void onROIChangedRI(const QRectF& roi);
    // ...and the main view pans to where the navigator was dragged.
    void panToRI(const QPointF& center);

signals:
    // The region of the image shown, in image fractions.
    void roiChangedRI(const QRectF& roi);
    // The user moved the centre (dragging in the navigator).
    void viewCenterChangedRI(const QPointF& center);
    // The composed image changed; views repaint.
    void imageChanged();
    // The stored magnification changed (0: fit).
    void zoomMagChangedSignal(float mag);
    // The magnification to draw at is final: a zoom outside an interaction,
    // or the end of an interaction that zoomed. Whoever renders for the
    // magnification shown listens here rather than to every change.
    void zoomSettledSignal(float mag);
    // Input of the view, for the tool manager.
    void enterEventSignal(QEvent* event);
    void leaveEventSignal(QEvent* event);
    void mousePressEventSignal(QMouseEvent* event);
    void mouseReleaseEventSignal(QMouseEvent* event);
    void mouseMoveEventSignal(QMouseEvent* event);
    void keyPressEventSignal(QKeyEvent* event);
    void keyReleaseEventSignal(QKeyEvent* event);
    void wheelEventSignal(QWheelEvent* event);
    void enableCurrentToolSignal();
    void disableCurrentToolSignal();

protected:
    QRectF currentROI() const;

private:
    void invalidate();
    // The end of an interaction: one request for pixels, one full draw.
    void settle();

    QPointer<VXCoreView> mView;
    QPointer<QObject> mDataProvider;
    QImage mImage;
    QSize mSizeRI; // empty: the image's own size
    QImage mOriginal;
    QImage mMask;
    QImage mComposed;
    QImage mComposedOriginal;
    bool mComposedValid = false;
    uint32_t mMaskFlags = 0;
    uint32_t mMaskStyle = kMaskStyleGray;
    bool mPreviewOn = true;
    VXPreviewDisplayMode mDisplayMode = kVXPreviewDisplayModeSingle;
    QColor mBackground = QColor(38, 38, 38);
    VXCoreStackSoftProof* mSoftProof = nullptr;
    QString mDisplayProfile;
    bool mDynamicQuality = false;
    float mVideoCardStrength = 0.5f;
    bool mFastPreview = true;
    bool mGestures = false;
    uint32_t mStateValue = 0;
    double mZoom = 0.0;
    QPointF mCenter{0.5, 0.5};
    bool mPanning = false;
    bool mFastPan = false;
    bool mTabletEvents = true;
    struct ToolLayer {
        QPointer<VXCoreViewLayer> layer;
        QString name;
    };
    QList<ToolLayer> mToolLayers;
    QRectF mFollowedROI;
    int mNeedsImageCount = 0;
    int mNeedsDisplayCount = 0;
    bool mSleeping = false;
    bool mAllowSleep = true;
    bool mSleepHeld = false;
    bool mSmoothZooming = false;
    bool mSliderZoom = false;
    bool mSliderZoomHoldsSleep = false;
    int mInteractions = 0;
    bool mZoomUnsettled = false;
    int mFullDrawCount = 0;
    int mQuickDrawCount = 0;
    // Image sources (one reference each), activation.
    void takeSourceImage(bool force);
    VXCoreViewDataProvider* mImageSource = nullptr;
    VXCoreStackDocCtrlr* mStackDocCtrlr = nullptr;
    float mSourceScale = 0.0f;
    bool mActive = false;

    // ==== Requests with callbacks, the frame shown (see above) ====
    struct PendingRequest {
        std::function<void()> completion;
        std::function<void()> dropped;
    };
    // Each callback runs once, queued to the application's thread.
    static void post(std::function<void()> callback);
    void dropPendingRequests();
    QList<PendingRequest> mPendingRequests; // waiting for the view to draw
    QImage mDrawnImage;                     // what the view drew last
    QSize mDrawnSizeRI;
    bool mHoldFrame = false; // a dry run keeps the view on mHeldImage
    QImage mHeldImage;
    QSize mHeldSizeRI;
    // ==== end of requests with callbacks ====
};

// The navigator's controller: it shows the whole image and marks the region
// that the main view shows.
class VXCoreViewControllerNav : public VXCoreViewController {
    Q_OBJECT
public:
    explicit VXCoreViewControllerNav(QObject* parent = nullptr);
    // The main view's region of interest as last followed.
    QRectF followedROI() const { return currentROI(); }
    // The user dragged the marked region to a new centre.
    void dragCenterTo(const QPointF& center);
    // Where a point of the view falls on the whole image shown fitted in
    // it (0..1 across; outside the image the result lies outside 0..1);
    // nothing without a view or image.
    std::optional<QPointF> imageFraction(const QPointF& viewPos) const;

private:
    // A press on the image grabs the marked region (a press beside it
    // moves it there first); moving with the button down drags it.
    void onMousePress(QMouseEvent* event);
    void onMouseMove(QMouseEvent* event);
    void onMouseRelease(QMouseEvent* event);
    bool mDragging = false;
    QPointF mGrab; // the press's offset from the region's centre
};
