#pragma once
// The curves editor: four tone curves (composite, red, green, blue) on the
// 210-unit grid of VXBezierCurve, one shown at a time, chosen with the
// channel list above the graph. A press on the graph away from the points
// adds a point there; a point is dragged with the mouse (or moved with the
// arrow keys once selected) and removed by a double-click, by dragging it
// off the graph or with Delete; the end points stay (they only move).
//
// Signals: curveChanging(type, curve) for every step of a drag,
// curveChanged(type, curve) once the edit ends, curveTypeChanged(type) when
// the user switches the channel. The curve handed over is the editor's own
// (valid until its next edit); setCurve copies the given curve and emits
// nothing, nor does setCurveType.

#include <QWidget>
#include <array>

#include "vx/core/VXBezierCurve.h"

class TessolComboBox;

Q_DECLARE_METATYPE(VXBezierCurveType)
Q_DECLARE_METATYPE(VXBezierCurve*)

class TessolCurvesWidget : public QWidget {
    Q_OBJECT
public:
    explicit TessolCurvesWidget(QWidget* parent = nullptr);
    ~TessolCurvesWidget() override;

    void setCurve(VXBezierCurveType type, const VXBezierCurve* curve);
    void setCurveType(VXBezierCurveType type);
    VXBezierCurveType curveType() const { return mType; }
    // The editor's curve of a type (borrowed).
    VXBezierCurve* curve(VXBezierCurveType type) const;
    TessolComboBox* channelComboBox() const { return mChannels; }
    // The graph's area in the widget (the grid maps onto it).
    QRect graphRect() const;
    // Where a grid point (x right, y down, 0 ... 209) shows in the widget.
    QPointF pointToWidget(float x, float y) const;
    QSize sizeHint() const override;

signals:
    void curveTypeChanged(VXBezierCurveType type);
    void curveChanging(VXBezierCurveType type, VXBezierCurve* curve);
    void curveChanged(VXBezierCurveType type, VXBezierCurve* curve);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointF widgetToGrid(const QPointF& p) const;
    int pointNear(const QPointF& widgetPos) const;
    // Writes the points (grid units, ascending x) into the shown curve.
    void writePoints(const std::vector<VXBezierCurve::Point>& points);

    TessolComboBox* mChannels = nullptr;
    std::array<VXBezierCurve*, 4> mCurves{};
    VXBezierCurveType mType = kVXBezierCurveComposite;
    int mDragging = -1;                        // index into the shown curve's used points
    std::vector<VXBezierCurve::Point> mBefore; // the points when the drag began
    bool mDragMoved = false;
    bool mDraggedOff = false;
    int mSelected = -1;
};
