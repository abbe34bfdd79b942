#pragma once
// Layers of the preview view that draw guides over the photo for a tool:
//
// - VXCoreViewOverlayTool: the common base. It knows the view controller
//   whose image it lies over and maps between the view's local points and
//   image pixels at 100 %.
// - VXCoreFilterGridOverlay: draws a grid of light lines with a dark shadow
//   over a rectangle, the line spacing a fraction of the rectangle.
// - VXCoreViewKeystoneLayer: four corners of a quadrilateral on the photo
//   with a handle each (the keystone tool drags them).
// - VXCoreViewLevelLayer: the line the level tool draws while the button
//   is held.
//
// GUI thread only.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QRectF>

#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "vx/framework/VXCoreStackTypes.h"
#include "vx/framework/VXCoreViewLayer.h"

class QPainter;

class VXCoreViewOverlayTool : public VXCoreViewLayer {
    Q_OBJECT
public:
    explicit VXCoreViewOverlayTool(QObject* parent = nullptr);

    // The controller whose image the layer lies over (not owned).
    void setViewController(VXCoreViewController* controller);
    VXCoreViewController* viewController() const { return mController.data(); }
    // A local point of the view in image pixels at 100 %, and back; the
    // point itself without a controller.
    QPointF localToWorld100(const QPointF& local) const;
    QPointF world100ToLocal(const QPointF& image) const;
    // The magnification the image is drawn at (0 without one).
    double magnification() const;

private:
    QPointer<VXCoreViewController> mController;
};

// The grid: lines `spacing` times the rectangle's width apart across and
// times its height apart down, starting at the rectangle's edges; nothing
// for a spacing of 0 or less, an empty rectangle or a spacing so small
// that the lines would be less than a pixel apart.
class VXCoreFilterGridOverlay {
public:
    void setGridRect(const QRectF& rect) { mRect = rect; }
    void setGridSpacing(float spacing) { mSpacing = spacing; }
    void setGridColor(const QColor& color) { mGrid = color; }
    void setShadowColor(const QColor& color) { mShadow = color; }
    void setLineWidth(float width) { mLineWidth = width; }
    void setShadowWidth(float width) { mShadowWidth = width; }
    // The colours the view uses at a device pixel ratio: fainter at exactly
    // 1, stronger on high-density screens.
    static QColor gridColorForRatio(double ratio);
    static QColor shadowColorForRatio(double ratio);
    // The positions of the vertical and horizontal lines (in the
    // rectangle's units).
    std::vector<double> columns() const;
    std::vector<double> rows() const;
    // Draws the shadows, then the lines.
    void draw(QPainter& painter) const;

private:
    std::vector<double> positions(double from, double length, double step) const;
    QRectF mRect;
    float mSpacing = 0;
    QColor mGrid = QColor(255, 255, 255, 64);
    QColor mShadow = QColor(0, 0, 0, 38);
    float mLineWidth = 1;
    float mShadowWidth = 3;
};

// The corners are image pixels at 100 %; a corner not placed yet holds
// kVXKeystoneUnset in both coordinates.
class VXCoreViewKeystoneLayer : public VXCoreViewOverlayTool {
    Q_OBJECT
public:
    static constexpr float kUnset = std::numeric_limits<float>::max();
    enum Corner { kTopLeft = 0, kTopRight, kBottomLeft, kBottomRight };
    // Half the side of a handle's square, in points of the view.
    static constexpr double kHandleReach = 8.0;

    explicit VXCoreViewKeystoneLayer(QObject* parent = nullptr);

    static QPointF unsetPoint() { return QPointF(kUnset, kUnset); }
    static bool isSet(const QPointF& p);

    VXRectF imageBounds() const { return mBounds; }
    void setImageBounds(const VXRectF& bounds) { mBounds = bounds; }
    QPointF corner(Corner c) const { return mCorners[size_t(c)]; }
    void setCorner(Corner c, const QPointF& p) { mCorners[size_t(c)] = p; }
    void setCorners(const QPointF& topLeft, const QPointF& topRight, const QPointF& bottomLeft,
                    const QPointF& bottomRight);
    void resetCorners();
    // Where a corner is drawn: its place, or the image's corner while unset.
    QPointF shownCorner(Corner c) const;
    // Every unset corner takes the image's corner (a drag of one corner
    // starts from the quadrilateral the user sees).
    void fillUnsetCorners();
    // All four corners placed, finite and making a convex quadrilateral.
    bool isKeystoneDefined() const;
    bool active() const { return mActive; }
    void setActive(bool on) { mActive = on; }
    // The handle under a local point: the crop handle codes grTL, grTR,
    // grBL, grBR; 0 over none.
    uint32_t testGripperHit(const QPointF& local) const;

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    VXRectF mBounds;
    std::array<QPointF, 4> mCorners;
    bool mActive = false;
};

// The line is kept in local points of the view while the button is held.
class VXCoreViewLevelLayer : public VXCoreViewOverlayTool {
    Q_OBJECT
public:
    explicit VXCoreViewLevelLayer(QObject* parent = nullptr);
    bool lineActive() const { return mLineActive; }
    void setLineActive(bool on) { mLineActive = on; }
    QPointF lineStart() const { return mStart; }
    QPointF lineEnd() const { return mEnd; }
    void setLineStart(const QPointF& p) { mStart = p; }
    void setLineEnd(const QPointF& p) { mEnd = p; }

    void paintOverlay(QPainter& painter, const VXCoreViewController& controller) override;

private:
    bool mLineActive = false;
    QPointF mStart, mEnd;
};
