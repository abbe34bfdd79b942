/*
 * Shows and edits four tone curves, one per channel, on a square graph below a channel box. Mouse
 * and key handlers read the shown curve's points through gridPoints(), change that copy and store
 * it with writePoints(), then send the signal themselves. A drag sends curveChanging for each step
 * and curveChanged once on release, while key edits and double clicks send curveChanged directly.
 * Curve types serve as indexes into mCurves and into the channel box, so the three orders must
 * agree. Grid y counts downwards from the top, whereas the painted curve value counts upwards.
 */
#include "vx/widgets/TessolCurvesWidget.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "vx/widgets/TessolControls.h"

namespace {

constexpr int kGrid = 210;
// The highest grid coordinate, 209, since coordinates start at 0.
constexpr float kLast = kGrid - 1;
// The number of points at which a press stops adding new ones.
constexpr int kSlots = 11;
constexpr qreal kGrab = 6; // pixels around a point that pick it
constexpr int kMargin = 6;

QColor curveColor(VXBezierCurveType type) {
    switch (type) {
    case kVXBezierCurveRed:
        return QColor(220, 70, 60);
    case kVXBezierCurveGreen:
        return QColor(70, 190, 80);
    case kVXBezierCurveBlue:
        return QColor(70, 120, 230);
    default:
        return QColor(230, 230, 230);
    }
}

// The used points of a curve in grid units (the curve lists them as
// fractions of its extent).
std::vector<VXBezierCurve::Point> gridPoints(const VXBezierCurve* curve) {
    std::vector<VXBezierCurve::Point> points = curve->controlPoints();
    // Fractions are scaled by the last grid index, not by the grid size: with a size of 210, 0.5
    // becomes 104.5 and 1 becomes 209.
    const float g = float(curve->gridSize() - 1);
    for (VXBezierCurve::Point& p : points) {
        p.x *= g;
        p.y *= g;
    }
    return points;
}

} // namespace

TessolCurvesWidget::TessolCurvesWidget(QWidget* parent) : QWidget(parent) {
    // Registered by name so that the signals' arguments can also travel through queued
    // connections.
    qRegisterMetaType<VXBezierCurveType>("VXBezierCurveType");
    qRegisterMetaType<VXBezierCurve*>("VXBezierCurve*");
    // Lets the widget take the keyboard on a click as well as by Tab; keyPressEvent() depends on
    // it.
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    for (int t = 0; t < 4; ++t)
        mCurves[size_t(t)] = new VXBezierCurve(t, kGrid, kSlots);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    mChannels = new TessolComboBox(this);
    mChannels->setObjectName(QStringLiteral("channelComboBox"));
    mChannels->addItems({tr("RGB"), tr("Red"), tr("Green"), tr("Blue")});
    mChannels->setToolTip(tr("The channel the curve changes"));
    layout->addWidget(mChannels, 0, Qt::AlignLeft);
    layout->addStretch(1);
    // activated fires for a choice made by the user, not for an index set in code, so
    // setCurveType() does not come back through here. The selection is dropped because it is an
    // index into the previous channel's points.
    connect(mChannels, qOverload<int>(&QComboBox::activated), this, [this](int index) {
        if (index < 0 || index > 3 || VXBezierCurveType(index) == mType) return;
        mType = VXBezierCurveType(index);
        mSelected = -1;
        update();
        emit curveTypeChanged(mType);
    });
}

// The curves are given up with Release() and not with delete.
TessolCurvesWidget::~TessolCurvesWidget() {
    for (VXBezierCurve* c : mCurves)
        c->Release();
}

QSize TessolCurvesWidget::sizeHint() const {
    return QSize(kGrid + 2 * kMargin, kGrid + 2 * kMargin + mChannels->sizeHint().height() + 4);
}

// Copies the given curve, or resets the channel when it is null; the caller's object is not kept.
// No signal is sent, so a listener may call this without starting a loop.
void TessolCurvesWidget::setCurve(VXBezierCurveType type, const VXBezierCurve* curve) {
    if (type < 0 || type > 3) return;
    VXBezierCurve* own = mCurves[size_t(type)];
    if (curve)
        *own = *curve;
    else
        own->setIdentity();
    // Set after either branch, so the curve's type agrees with its place in mCurves whatever was
    // copied in.
    own->setType(type);
    // During a drag the selection is left alone, so a curveChanging listener that hands the curve
    // back does not unselect the point being moved.
    if (type == mType && mDragging < 0) mSelected = -1;
    update();
}

void TessolCurvesWidget::setCurveType(VXBezierCurveType type) {
    if (type < 0 || type > 3) return;
    mType = type;
    mChannels->setCurrentIndexAndBlockSignals(int(type));
    mSelected = -1;
    update();
}

// The pointer still belongs to the widget; a type out of range gives null.
VXBezierCurve* TessolCurvesWidget::curve(VXBezierCurveType type) const {
    return type >= 0 && type <= 3 ? mCurves[size_t(type)] : nullptr;
}

// The largest square that fits below the channel box, centred across the width and at least 20
// pixels a side. The 4 pixel gap is the one sizeHint() allows for.
QRect TessolCurvesWidget::graphRect() const {
    const int top = mChannels->geometry().bottom() + 4 + kMargin;
    const int side = std::max(20, std::min(width() - 2 * kMargin, height() - top - kMargin));
    return QRect((width() - side) / 2, top, side, side);
}

QPointF TessolCurvesWidget::pointToWidget(float x, float y) const {
    // Held as QRectF because its right and bottom are left + width and top + height; QRect reports
    // both one pixel less.
    const QRectF r = graphRect();
    return QPointF(r.left() + x / kLast * r.width(), r.top() + y / kLast * r.height());
}

// The inverse of pointToWidget(). The result is not limited to the grid, so callers clamp it.
QPointF TessolCurvesWidget::widgetToGrid(const QPointF& p) const {
    const QRectF r = graphRect();
    return QPointF((p.x() - r.left()) / r.width() * kLast, (p.y() - r.top()) / r.height() * kLast);
}

int TessolCurvesWidget::pointNear(const QPointF& widgetPos) const {
    const std::vector<VXBezierCurve::Point> points = gridPoints(mCurves[size_t(mType)]);
    int best = -1;
    qreal bestDistance = kGrab;
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = pointToWidget(points[i].x, points[i].y);
        const qreal d = std::hypot(p.x() - widgetPos.x(), p.y() - widgetPos.y());
        // The limit shrinks with each hit, so the nearest point wins, and the later one when two
        // are equally near.
        if (d <= bestDistance) {
            bestDistance = d;
            best = int(i);
        }
    }
    return best;
}

// Stores the points in the shown channel and repaints, but sends no signal, since callers differ
// in whether the change is final.
void TessolCurvesWidget::writePoints(const std::vector<VXBezierCurve::Point>& points) {
    VXBezierCurve* c = mCurves[size_t(mType)];
    c->setControlPoints(points);
    update();
}

void TessolCurvesWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF r = graphRect();
    painter.fillRect(r, QColor(38, 38, 38));
    painter.setPen(QPen(QColor(70, 70, 70), 1));
    for (int i = 1; i < 4; ++i) {
        painter.drawLine(QPointF(r.left() + r.width() * i / 4, r.top()),
                         QPointF(r.left() + r.width() * i / 4, r.bottom()));
        painter.drawLine(QPointF(r.left(), r.top() + r.height() * i / 4),
                         QPointF(r.right(), r.top() + r.height() * i / 4));
    }
    painter.drawLine(r.bottomLeft(), r.topRight());
    painter.setPen(QPen(QColor(90, 90, 90), 1));
    painter.drawRect(r);
    // The other channels' curves faintly, the shown one on top.
    for (int pass = 0; pass < 2; ++pass)
        for (int t = 0; t < 4; ++t) {
            const bool shown = t == int(mType);
            // Pass 0 draws the other channels and pass 1 the shown one. Other channels that are
            // still the identity are skipped altogether.
            if (shown != (pass == 1)) continue;
            const VXBezierCurve* c = mCurves[size_t(t)];
            if (!shown && c->isIdentity()) continue;
            QColor color = curveColor(VXBezierCurveType(t));
            if (!shown) color.setAlpha(90);
            QPainterPath path;
            // About one sample per pixel of width.
            const int steps = std::max(2, int(r.width()));
            for (int i = 0; i <= steps; ++i) {
                const double x = double(i) / steps;
                // evaluate() is drawn upwards from the bottom edge, so a value of 1 lands on the
                // top.
                const QPointF p(r.left() + x * r.width(), r.bottom() - c->evaluate(x) * r.height());
                if (i == 0)
                    path.moveTo(p);
                else
                    path.lineTo(p);
            }
            painter.setPen(QPen(color, shown ? 1.6 : 1.0));
            painter.setBrush(Qt::NoBrush);
            painter.drawPath(path);
        }
    const std::vector<VXBezierCurve::Point> points = gridPoints(mCurves[size_t(mType)]);
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = pointToWidget(points[i].x, points[i].y);
        painter.setPen(QPen(curveColor(mType), 1));
        painter.setBrush(int(i) == mSelected ? curveColor(mType) : QColor(38, 38, 38));
        painter.drawRect(QRectF(p.x() - 3, p.y() - 3, 6, 6));
    }
}

void TessolCurvesWidget::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    // Widened by the grab distance so that points sitting on the graph's edge can be caught from
    // just outside it.
    const QRectF area = QRectF(graphRect()).adjusted(-kGrab, -kGrab, kGrab, kGrab);
    if (!area.contains(event->pos())) return QWidget::mousePressEvent(event);
    std::vector<VXBezierCurve::Point> points = gridPoints(mCurves[size_t(mType)]);
    mDragMoved = false;
    mDraggedOff = false;
    int index = pointNear(event->pos());
    if (index < 0) {
        // A new point at the press, between its neighbours, while a slot is free.
        if (int(points.size()) >= kSlots) return;
        const QPointF g = widgetToGrid(event->pos());
        VXBezierCurve::Point p{float(std::clamp(g.x(), 0.0, double(kLast))),
                               float(std::clamp(g.y(), 0.0, double(kLast)))};
        // Finds the first point to the right of the press. The list has to stay sorted by x, which
        // is what makes this the right place to insert.
        auto at = std::find_if(points.begin(), points.end(), [&](const auto& q) { return q.x > p.x; });
        if (at == points.begin() || at == points.end()) return; // outside the end points
        // Neighbours must be at least one grid unit away: with a point at x 50, a press at 50.5
        // adds nothing.
        if (std::abs(at->x - p.x) < 1 || std::abs((at - 1)->x - p.x) < 1) return;
        // Taken before the insert, which invalidates the iterator.
        index = int(at - points.begin());
        points.insert(at, p);
        writePoints(points);
        // Counts the new point as a change, so that release sends curveChanged even if the mouse
        // never moves.
        mDragMoved = true;
        emit curveChanging(mType, mCurves[size_t(mType)]);
    }
    // The drag works from this copy, which already holds a point added above; mDragging is an
    // index into it.
    mBefore = points;
    mDragging = index;
    mSelected = index;
    update();
}

void TessolCurvesWidget::mouseMoveEvent(QMouseEvent* event) {
    if (mDragging < 0) return QWidget::mouseMoveEvent(event);
    // Every step starts from the points as they were when the drag began,
    // so the point stays between its neighbours and one dragged off the
    // graph comes back when the pointer returns.
    std::vector<VXBezierCurve::Point> points = mBefore;
    const size_t i = size_t(mDragging);
    if (i >= points.size()) return;
    const QPointF g = widgetToGrid(event->pos());
    // The first and last points can be moved but not dragged off, so the curve keeps its ends.
    const bool end = i == 0 || i + 1 == points.size();
    const QRectF r = graphRect();
    const bool off = !end && (event->pos().y() < r.top() - 20 || event->pos().y() > r.bottom() + 20 ||
                              event->pos().x() < r.left() - 20 || event->pos().x() > r.right() + 20);
    // The point stays one unit inside its neighbours: between 50 and 100 it can move from 51 to
    // 99.
    const float lo = i == 0 ? 0.0f : points[i - 1].x + 1;
    const float hi = i + 1 == points.size() ? kLast : points[i + 1].x - 1;
    // Neighbours less than 2 apart make hi smaller than lo, for which std::clamp is undefined; the
    // max then pins the point to lo.
    points[i] = VXBezierCurve::Point{float(std::clamp(g.x(), double(lo), double(std::max(lo, hi)))),
                                     float(std::clamp(g.y(), 0.0, double(kLast)))};
    if (off) points.erase(points.begin() + std::ptrdiff_t(i));
    mDraggedOff = off;
    mDragMoved = true;
    writePoints(points);
    emit curveChanging(mType, mCurves[size_t(mType)]);
}

void TessolCurvesWidget::mouseReleaseEvent(QMouseEvent* event) {
    if (mDragging < 0 || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const bool moved = mDragMoved;
    if (mDraggedOff) mSelected = -1;
    // The drag state is cleared before the signal goes out, so a listener that calls setCurve()
    // finds no drag in progress. A click that changed nothing sends no signal.
    mDragging = -1;
    mDragMoved = false;
    mDraggedOff = false;
    update();
    if (moved) emit curveChanged(mType, mCurves[size_t(mType)]);
}

void TessolCurvesWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    const int index = pointNear(event->pos());
    std::vector<VXBezierCurve::Point> points = gridPoints(mCurves[size_t(mType)]);
    // Covers both a miss, which is -1, and the two end points, which cannot be removed.
    if (index <= 0 || index + 1 >= int(points.size())) return QWidget::mouseDoubleClickEvent(event);
    mDragging = -1;
    points.erase(points.begin() + index);
    mSelected = -1;
    writePoints(points);
    emit curveChanged(mType, mCurves[size_t(mType)]);
}

void TessolCurvesWidget::keyPressEvent(QKeyEvent* event) {
    std::vector<VXBezierCurve::Point> points = gridPoints(mCurves[size_t(mType)]);
    // The selection can outlast the points it referred to, so its upper bound is checked as well.
    if (mSelected < 0 || mSelected >= int(points.size())) return QWidget::keyPressEvent(event);
    const size_t i = size_t(mSelected);
    const bool end = i == 0 || i + 1 == points.size();
    float dx = 0, dy = 0;
    switch (event->key()) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        // Delete on an end point is swallowed and not passed on to the parent.
        if (end) return;
        points.erase(points.begin() + std::ptrdiff_t(i));
        mSelected = -1;
        writePoints(points);
        emit curveChanged(mType, mCurves[size_t(mType)]);
        return;
    case Qt::Key_Left:
        dx = -1;
        break;
    case Qt::Key_Right:
        dx = 1;
        break;
    case Qt::Key_Up:
        // Up lowers y because grid y counts from the top.
        dy = -1;
        break;
    case Qt::Key_Down:
        dy = 1;
        break;
    default:
        return QWidget::keyPressEvent(event);
    }
    // The same neighbour limits as in mouseMoveEvent(), so arrow keys cannot change the order of
    // the points either.
    const float lo = i == 0 ? 0.0f : points[i - 1].x + 1;
    const float hi = i + 1 == points.size() ? kLast : points[i + 1].x - 1;
    points[i].x = std::clamp(points[i].x + dx, lo, std::max(lo, hi));
    points[i].y = std::clamp(points[i].y + dy, 0.0f, kLast);
    writePoints(points);
    emit curveChanged(mType, mCurves[size_t(mType)]);
}

#include "vx/widgets/moc_TessolCurvesWidget.cpp"
