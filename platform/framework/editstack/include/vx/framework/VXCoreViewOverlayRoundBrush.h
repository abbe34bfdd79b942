#pragma once
// The layer of a brush tool: it takes the tool's input and draws the brush
// under the pointer instead of a cursor: the outer circle, the inner
// (unfeathered) circle when it differs, and a mode mark in the middle
// (0 none, 1 minus: taking away, 2 plus: adding). Radii are in view points.
// It also records the dabs of the last stroke for tools that read them back.
// GUI thread only.

#include <QImage>
#include <QPointF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vx/framework/VXCoreViewLayer.h"

class VXCoreViewOverlayRoundBrush : public VXCoreViewLayer {
    Q_OBJECT
public:
    explicit VXCoreViewOverlayRoundBrush(QObject* parent = nullptr);

    void setRadii(float inner, float outer);
    float innerRadius() const { return mInner; }
    float outerRadius() const { return mOuter; }
    void setAngle(float degrees) { mAngle = degrees; }
    float angle() const { return mAngle; }
    void setModeIndicator(int32_t indicator) { mIndicator = indicator; }
    int32_t modeIndicator() const { return mIndicator; }
    // Where the pointer is (local points); the outline is drawn there while
    // it is on the view.
    void setPointer(const QPointF& local, bool shown);
    // A second, smaller ring with a cross where a clone brush takes its
    // pixels from (view points); drawn while shown.
    void setSourceMarker(const QPointF& local, bool shown) {
        mSource = local;
        mSourceShown = shown;
    }
    bool sourceMarkerShown() const { return mSourceShown; }
    // With an opacity above 0 (0 ... 1) and the source marker shown, the
    // photo as the view shows it at the source is drawn inside the brush at
    // the pointer, at that opacity: what a clone stroke there would paint.
    void setClonePreviewOpacity(float opacity) {
        mCloneOpacity = std::isfinite(opacity) ? std::clamp(opacity, 0.0f, 1.0f) : 0.0f;
    }
    float clonePreviewOpacity() const { return mCloneOpacity; }
    QPointF sourceMarker() const { return mSource; }
    QPointF pointer() const { return mPointer; }
    bool pointerShown() const { return mShown; }

    // The custom brush tip: its picture (dark or opaque where the tip
    // paints) drawn inside the outline at the brush's size and angle, over
    // the photo at half strength; a null image draws the plain outline only.
    void setBrushImage(const QImage& image) { mBrushImage = image; }
    const QImage& brushImage() const { return mBrushImage; }

    // The stroke recorder: centres of the dabs in image pixels at 100 %.
    void clearStroke() { mStroke.clear(); }
    void recordDab(const QPointF& centre) { mStroke.push_back(centre); }
    const std::vector<QPointF>& stroke() const { return mStroke; }

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    float mInner = 0;
    float mOuter = 0;
    float mAngle = 0;
    int32_t mIndicator = 1;
    QPointF mPointer;
    QPointF mSource;
    bool mSourceShown = false;
    float mCloneOpacity = 0;
    bool mShown = false;
    std::vector<QPointF> mStroke;
    QImage mBrushImage;
};
