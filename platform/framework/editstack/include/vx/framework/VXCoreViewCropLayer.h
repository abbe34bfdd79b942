#pragma once
// The crop tool's layer of the preview view: it draws the crop frame with
// its eight handles over the photo, darkens what lies outside, draws the
// rotate guides and the level line, and tells its delegate which part of
// the frame lies under the pointer (the handle codes below).
//
// The crop rectangle is in image pixels at 100 % in the crop tool's
// unrotated frame; the angle turns the photo about the rectangle's centre.
// The view shows the photo unturned, so the layer draws the frame turned by
// the opposite angle over it.
//
// GUI thread only.

#include <QPointF>
#include <QPointer>

#include <cstdint>

#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXCoreViewLayer.h"

class VXCoreViewCropLayer;

constexpr uint32_t VXCropHandleCode(const char (&code)[5]) {
    return (uint32_t(uint8_t(code[0])) << 24) | (uint32_t(uint8_t(code[1])) << 16) |
           (uint32_t(uint8_t(code[2])) << 8) | uint32_t(uint8_t(code[3]));
}

// The parts of the frame the pointer can be over.
enum : uint32_t {
    kVXCropHandleTopLeft = VXCropHandleCode("grTL"),
    kVXCropHandleTop = VXCropHandleCode("grTC"),
    kVXCropHandleTopRight = VXCropHandleCode("grTR"),
    kVXCropHandleLeft = VXCropHandleCode("grCL"),
    kVXCropHandleRight = VXCropHandleCode("grCR"),
    kVXCropHandleBottomLeft = VXCropHandleCode("grBL"),
    kVXCropHandleBottom = VXCropHandleCode("grBC"),
    kVXCropHandleBottomRight = VXCropHandleCode("grBR"),
    kVXCropHandleDrag = VXCropHandleCode("grDB"),
    kVXCropHandleRotate = VXCropHandleCode("grRO"),
    kVXCropHandleLevel = VXCropHandleCode("grLV"),
    kVXCropHandleNone = VXCropHandleCode("grBO"),
};

class VXCoreCropLayerDelegate {
public:
    virtual ~VXCoreCropLayerDelegate() = default;
    // The code of the part under the pointer, or 0 over no part.
    virtual void cropLayerHitChanged(VXCoreViewCropLayer* layer, uint32_t code) = 0;
};

class VXCoreViewCropLayer : public VXCoreViewLayer {
    Q_OBJECT
public:
    // Half the side of a handle's square, in points of the view.
    static constexpr double kHandleReach = 8.0;

    explicit VXCoreViewCropLayer(QObject* parent = nullptr);

    void setDelegate(VXCoreCropLayerDelegate* delegate) { mDelegate = delegate; }
    // The controller whose image the frame lies over (not owned).
    void setViewController(VXCoreViewController* controller);
    VXCoreViewController* viewController() const;

    VXRectF cropRect() const { return mCropRect; }
    void setCropRect(const VXRectF& rect) { mCropRect = rect; }
    float angle() const { return mAngle; }
    void setAngle(float degrees) { mAngle = degrees; }
    bool rotating() const { return mRotating; }
    void setRotating(bool on) { mRotating = on; }
    bool levelMode() const { return mLevelMode; }
    void setLevelMode(bool on) { mLevelMode = on; }
    // The level line's ends in image pixels at 100 %.
    QPointF levelStart() const { return mLevelStart; }
    QPointF levelEnd() const { return mLevelEnd; }
    void setLevelStart(const QPointF& p) { mLevelStart = p; }
    void setLevelEnd(const QPointF& p) { mLevelEnd = p; }

    // Image pixels at 100 % of a point of the view, and back.
    QPointF localToImage(const QPointF& local) const;
    QPointF imageToLocal(const QPointF& image) const;
    // The part of the frame at a point of the view (0 without a controller
    // or a crop rectangle).
    uint32_t hitTest(const QPointF& local) const;
    // Hit-tests the point and tells the delegate when the part changed.
    void updateHit(const QPointF& local);
    uint32_t lastHit() const { return mLastHit; }

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    QPointer<VXCoreViewController> mController;
    VXCoreCropLayerDelegate* mDelegate = nullptr;
    VXRectF mCropRect;
    float mAngle = 0;
    bool mRotating = false;
    bool mLevelMode = false;
    QPointF mLevelStart;
    QPointF mLevelEnd;
    uint32_t mLastHit = 0;
};
