#pragma once
// Animates a compare layer's zoom without rendering the photo at each step.
// The compare view controller adds one of these to every compare layer (as
// a sublayer with the render id "animate_zoom"). While a zoom runs, the
// sublayer shows over its layer a stand-in made from what the layer drew at
// the zoom's start: scaled about the zoom's fixed point when zooming in,
// or, when zooming out below the start, one capture of the photo (rendered
// once per zoom at no more than 100 %) scaled and laid over the background.
// When the zoom ends it applies the final magnification to the compare
// layer once and hides.
//
// Magnifications: 1.0 is 100 %; 0 stands for fitting the photo into its
// cell. A slider zoom stays between the fit and 400 %, an animated zoom
// between 1 % and 400 %. An animation takes six ticks of change and a
// seventh that ends it; the controller ticks every 16 ms.
//
// GUI thread only, except onUpdateOverlayImage, which runs where the view
// draws (the GUI thread for the compare view).

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include "vx/core/VXResult.h"
#include "vx/framework/VXCoreViewLayer.h"

class BRCompareViewController;
class VXCoreStackDocCtrlr;

// What the compare view controller hands a sublayer to start a zoom.
struct BRCompareViewSmoothZoomParams {
    VXCoreStackDocCtrlr* renderSource = nullptr; // not owned; the sublayer takes a reference
    VXCoreViewLayer* compareLayer = nullptr;     // the sublayer's parent
    QString renderID;
    QColor backgroundColor;
    QString displayProfile;
    float startMagnification = 0.0f;
    float fitMagnification = 0.0f;
    bool sliderZoom = false;
    float magnification = 0.0f; // the target of an animated zoom; 0: fit
    bool zoomAboutPoint = false;
    QPointF point; // normalised place on the photo that stays put
};

class BRCompareViewSmoothZoomLayer : public VXCoreViewLayer {
    Q_OBJECT
public:
    static constexpr const char* kRenderID = "animate_zoom";
    static constexpr float kMaxMagnification = 4.0f;
    static constexpr float kMinAnimatedMagnification = 0.01f;
    static constexpr float kAnimationSteps = 6.0f;

    BRCompareViewSmoothZoomLayer();
    ~BRCompareViewSmoothZoomLayer() override;

    // Starts a zoom (the sublayer shows and stays on until zoomEnd). 1006
    // (no target layer) without a controller, the sublayer left idle.
    VXResult zoomStart(BRCompareViewController* controller, const BRCompareViewSmoothZoomParams& params);
    // A slider's or gesture's step: the shown magnification, clamped.
    void setZoom(float magnification);
    // Starts an animated zoom to the parameters' magnification, or, when a
    // zoom already runs here, ends it and shows the new magnification at
    // once. Nothing happens when the layer is already there (within 0.01).
    void zoomToMagnification(BRCompareViewController* controller,
                             const BRCompareViewSmoothZoomParams& params);
    // One tick; true while the animation goes on.
    bool animateStep();
    // Applies the shown magnification to the compare layer and hides.
    void zoomEnd();
    // Abandons any zoom; every field back to its initial value.
    void reset();

    void onUpdateOverlayImage(const QImage& image) override;
    void setVisible(bool on) override;

    bool isZooming() const { return mZooming; }
    float currentMagnification() const { return mCurrentMag; }
    float startMagnification() const { return mStartMag; }
    float animationTarget() const { return mAnimationTarget; }
    float minimumMagnification() const { return mMinimumMag; }
    // The fixed point of the zoom in view pixels, and the photo's normalised
    // centre the layer takes when the zoom ends.
    QPointF zoomCenterInView() const { return mZoomCenterInView; }
    QPointF zoomCenter() const { return mZoomCenter; }
    // How many captures were rendered (one per zoom that went below its
    // start at most).
    int32_t captureCount() const { return mCaptureCount; }

private:
    float clamped(float magnification) const;
    // Where the photo lies at the shown magnification (view pixels).
    QRectF photoRectAt(float magnification) const;
    QImage makeZoomedIn(const QImage& image) const;
    QImage makeZoomedOut();
    const QImage* capture();
    void dropCapture() { mCapture = QImage(); }
    void setRenderSource(VXCoreStackDocCtrlr* source);

    float mCurrentMag = 0.0f;
    float mFitMag = 0.0f;
    float mStartMag = 0.0f;
    float mAnimationPosition = 1.0f;
    float mAnimationRatio = 1.0f;
    float mAnimationStep = 0.0f;
    float mAnimationSteps = 0.0f;
    float mAnimationTarget = 0.0f;
    QPointF mZoomCenter;
    QPointF mZoomCenterInView;
    bool mZooming = false;
    QImage mCapture;
    float mCaptureScale = 0.0f;
    bool mCaptureFailed = false;
    float mMinimumMag = 0.0f;
    bool mZoomAboutPoint = false;
    QPointF mZoomPoint;
    VXCoreStackDocCtrlr* mRenderSource = nullptr; // one reference
    QColor mBackground;
    QString mLayerRenderID;
    QString mDisplayProfile;
    BRCompareViewController* mController = nullptr;
    bool mSliderZoom = false;
    VXCoreViewLayer* mCompareLayer = nullptr;
    QRectF mStartPhotoRect; // view pixels, at the start magnification
    int32_t mCaptureCount = 0;
};
