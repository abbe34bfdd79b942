/*
 * Draws named cursors as vector line art at a requested pixel ratio, without reading an image
 * file. A static table pairs each cursor name with a function that adds strokes to a QPainterPath,
 * on a drawing area centred on (16, 16). A resource-style path goes to find(), which cuts it down
 * to the bare name and looks that up; image() then runs the entry's function and strokes the
 * result twice. isCursor() and paths() answer from the same table, so a new entry there is picked
 * up by the whole class. Nothing is cached: each image() call paints afresh.
 */
#include "vx/widgets/TessolCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include <cmath>
#include <functional>
#include <vector>

namespace {

using Draw = std::function<void(QPainterPath&)>;

// A line with an arrow head at each end, through the centre at `degrees`.
void doubleArrow(QPainterPath& path, qreal degrees, qreal half = 11, QPointF centre = {16, 16}) {
    // The sine is negated because y grows downwards in Qt, so positive angles turn anticlockwise
    // on screen: 0 is level and 45 rises to the right. n is d turned by a right angle and gives
    // the heads their width.
    const qreal a = qDegreesToRadians(degrees);
    const QPointF d(std::cos(a), -std::sin(a)), n(-d.y(), d.x());
    const QPointF p1 = centre - d * half, p2 = centre + d * half;
    path.moveTo(p1);
    path.lineTo(p2);
    // `back` leads from a tip towards the other end, which is why its sign differs between the
    // two. At 0 degrees with the default centre and half length, p1 is (5, 16) and its head runs
    // (10, 20), (5, 16), (10, 12).
    for (const auto& [tip, back] : {std::pair{p1, d}, std::pair{p2, -d}}) {
        path.moveTo(tip + back * 5 + n * 4);
        path.lineTo(tip);
        path.lineTo(tip + back * 5 - n * 4);
    }
}

void plus(QPainterPath& path, QPointF c, qreal r) {
    path.moveTo(c - QPointF(r, 0));
    path.lineTo(c + QPointF(r, 0));
    path.moveTo(c - QPointF(0, r));
    path.lineTo(c + QPointF(0, r));
}

void minus(QPainterPath& path, QPointF c, qreal r) {
    path.moveTo(c - QPointF(r, 0));
    path.lineTo(c + QPointF(r, 0));
}

// The bar is drawn for both kinds; `in` adds a plus whose level stroke lies exactly on that bar.
void magnifier(QPainterPath& path, bool in) {
    path.addEllipse(QPointF(13, 13), 8, 8);
    path.moveTo(19, 19);
    path.lineTo(27, 27);
    minus(path, {13, 13}, 4);
    if (in) plus(path, {13, 13}, 4);
}

// A pen nib pointing at the top left (the line-mask cursors' tip).
void nib(QPainterPath& path) {
    path.moveTo(4, 4);
    path.lineTo(16, 9);
    path.lineTo(20, 20);
    path.lineTo(9, 16);
    path.closeSubpath();
    // closeSubpath() ended the outline, so the slit and the stem each start with their own moveTo.
    path.moveTo(4, 4);
    path.lineTo(11, 11);
    path.moveTo(20, 20);
    path.lineTo(24, 24);
}

// `right` changes just the small arrow below the eye: its tip is at x 27 when true and at x 5 when
// false, while the eye itself stays the same.
void eye(QPainterPath& path, bool right) {
    path.moveTo(5, 14);
    path.quadTo(16, 4, 27, 14);
    path.quadTo(16, 24, 5, 14);
    path.addEllipse(QPointF(16, 14), 4, 4);
    const qreal x = right ? 24 : 8;
    path.moveTo(x - 3, 26);
    path.lineTo(x + 3, 26);
    const QPointF tip(right ? x + 3 : x - 3, 26);
    path.moveTo(QPointF(x, 23));
    path.lineTo(tip);
    path.lineTo(QPointF(x, 29));
}

// The arrow repeats the geometry used in eye(), so a change to one has to be made in the other for
// the two to keep matching.
void mouth(QPainterPath& path, bool right) {
    path.moveTo(5, 14);
    path.quadTo(16, 8, 27, 14);
    path.quadTo(16, 24, 5, 14);
    path.moveTo(5, 14);
    path.lineTo(27, 14);
    const qreal x = right ? 24 : 8;
    path.moveTo(x - 3, 26);
    path.lineTo(x + 3, 26);
    const QPointF tip(right ? x + 3 : x - 3, 26);
    path.moveTo(QPointF(x, 23));
    path.lineTo(tip);
    path.lineTo(QPointF(x, 29));
}

void hand(QPainterPath& path) {
    // Four fingers, a thumb and the palm.
    for (int i = 0; i < 4; ++i)
        path.addRoundedRect(QRectF(8 + i * 4.5, 5 + (i == 0 || i == 3 ? 3 : 0), 4, 12), 2, 2);
    // The fingers end at y 17 or 20, below the palm's top edge at 14. image() paints without a
    // brush, so these overlapping outlines stay visible.
    path.addRoundedRect(QRectF(8, 14, 18, 12), 4, 4);
    path.moveTo(8, 20);
    path.lineTo(4, 15);
}

// One table entry. The name is the file name without folder or ending, and it points to a string
// literal, so nothing has to free it.
struct Cursor {
    const char* name;
    Draw draw;
};

// Built on the first call and constant afterwards, which keeps the pointers handed out by find()
// valid. The order here is also the order in which paths() lists the cursors.
const std::vector<Cursor>& cursors() {
    static const std::vector<Cursor> table = {
        {"Pan_Cursor", hand},
        {"HandPointing",
         [](QPainterPath& p) {
             // The fingertip is the hot spot (6, 3).
             p.addRoundedRect(QRectF(4, 2, 4.5, 14), 2, 2);
             p.addRoundedRect(QRectF(4, 13, 18, 14), 4, 4);
             // Starts at 1 because position 0 is taken by the long pointing finger.
             for (int i = 1; i < 4; ++i)
                 p.addRoundedRect(QRectF(4 + i * 4.5, 10, 4.2, 7), 2, 2);
         }},
        {"ZoomIn_Cursor", [](QPainterPath& p) { magnifier(p, true); }},
        {"ZoomOut_Cursor", [](QPainterPath& p) { magnifier(p, false); }},
        {"Crop_Cursor",
         [](QPainterPath& p) {
             // Two L shapes that cross at (9, 9) and (23, 23), leaving a square frame with
             // overhanging ends.
             p.moveTo(9, 3);
             p.lineTo(9, 23);
             p.lineTo(29, 23);
             p.moveTo(3, 9);
             p.lineTo(23, 9);
             p.lineTo(23, 29);
         }},
        {"Transform_Cursor",
         [](QPainterPath& p) {
             p.addRect(QRectF(8, 8, 16, 16));
             // Each handle is centred on a corner of the box, so the one at (8, 8) covers 6 to 10
             // both ways.
             for (QPointF c : {QPointF(8, 8), QPointF(24, 8), QPointF(8, 24), QPointF(24, 24)})
                 p.addRect(QRectF(c - QPointF(2, 2), QSizeF(4, 4)));
         }},
        {"Trim_Cursor",
         [](QPainterPath& p) {
             p.moveTo(16, 4);
             p.lineTo(16, 28);
             doubleArrow(p, 0, 12);
         }},
        {"Arrows0", [](QPainterPath& p) { doubleArrow(p, 0); }},
        {"Arrows45", [](QPainterPath& p) { doubleArrow(p, 45); }},
        {"Arrows90", [](QPainterPath& p) { doubleArrow(p, 90); }},
        {"Arrows135", [](QPainterPath& p) { doubleArrow(p, 135); }},
        {"TransformLeft", [](QPainterPath& p) { doubleArrow(p, 0); }},
        {"TransformRight", [](QPainterPath& p) { doubleArrow(p, 0); }},
        {"TransformTop", [](QPainterPath& p) { doubleArrow(p, 90); }},
        {"TransformBottom", [](QPainterPath& p) { doubleArrow(p, 90); }},
        {"TransformTopLeft", [](QPainterPath& p) { doubleArrow(p, 135); }},
        {"TransformBottomRight", [](QPainterPath& p) { doubleArrow(p, 135); }},
        {"TransformTopRight", [](QPainterPath& p) { doubleArrow(p, 45); }},
        {"TransformBottomLeft", [](QPainterPath& p) { doubleArrow(p, 45); }},
        {"TransformRotate",
         [](QPainterPath& p) {
             // A quarter arc with a head at each end.
             p.arcMoveTo(QRectF(4, 4, 24, 24), 10);
             // Qt counts arc angles anticlockwise from three o'clock, and the last argument is a
             // sweep: 10 plus 70 ends at 80 degrees.
             p.arcTo(QRectF(4, 4, 24, 24), 10, 70);
             // The arc's ends are worked out again for the heads, about (27.8, 13.9) and (18.1,
             // 4.2). Centre, radius 12 and both angles must follow the arc above, or the heads
             // come loose from it.
             const QPointF a(16 + 12 * std::cos(qDegreesToRadians(10.0)),
                             16 - 12 * std::sin(qDegreesToRadians(10.0)));
             const QPointF b(16 + 12 * std::cos(qDegreesToRadians(80.0)),
                             16 - 12 * std::sin(qDegreesToRadians(80.0)));
             p.moveTo(a + QPointF(-5, -2));
             p.lineTo(a);
             p.lineTo(a + QPointF(3, -4));
             p.moveTo(b + QPointF(2, 5));
             p.lineTo(b);
             p.lineTo(b + QPointF(4, -3));
         }},
        {"Level_Cursor",
         [](QPainterPath& p) {
             p.moveTo(3, 16);
             p.lineTo(29, 16);
             p.moveTo(3, 12);
             p.lineTo(3, 20);
             p.moveTo(29, 12);
             p.lineTo(29, 20);
             p.addEllipse(QPointF(16, 16), 3, 3);
         }},
        {"crosshairs_cursor",
         [](QPainterPath& p) {
             // The four strokes stop 4 units short of the centre, which leaves room for the small
             // circle.
             for (const auto& [a, b] :
                  {std::pair{QPointF(16, 3), QPointF(16, 12)}, std::pair{QPointF(16, 20), QPointF(16, 29)},
                   std::pair{QPointF(3, 16), QPointF(12, 16)}, std::pair{QPointF(20, 16), QPointF(29, 16)}}) {
                 p.moveTo(a);
                 p.lineTo(b);
             }
             p.addEllipse(QPointF(16, 16), 1, 1);
         }},
        {"TOBMouseOverCursor",
         [](QPainterPath& p) {
             // A pointer at the hot spot (0, 0) over a left-right arrow.
             p.moveTo(1, 1);
             p.lineTo(1, 15);
             p.lineTo(5, 11);
             p.lineTo(10, 11);
             p.closeSubpath();
             doubleArrow(p, 0, 10, QPointF(19, 23));
         }},
        {"MaskingBug_Cursor",
         [](QPainterPath& p) {
             p.addEllipse(QPointF(16, 16), 9, 9);
             plus(p, {16, 16}, 4);
         }},
        {"RightEye", [](QPainterPath& p) { eye(p, true); }},
        {"LeftEye", [](QPainterPath& p) { eye(p, false); }},
        {"RightMouth", [](QPainterPath& p) { mouth(p, true); }},
        {"LeftMouth", [](QPainterPath& p) { mouth(p, false); }},
        {"LineMaskCursor", nib},
        {"LineMaskCursorClosePath",
         [](QPainterPath& p) {
             // The nib reaches no further right than x 20 at this height, so a mark of radius 4
             // around (25, 10) stays clear of it. The variants below put their marks in the same
             // place.
             nib(p);
             p.addEllipse(QPointF(25, 10), 4, 4);
         }},
        {"LineMaskCursorFillPathAdd",
         [](QPainterPath& p) {
             nib(p);
             plus(p, {25, 10}, 4);
         }},
        {"LineMaskCursorFillPathRemove",
         [](QPainterPath& p) {
             nib(p);
             minus(p, {25, 10}, 4);
         }},
        {"LineMaskCursorAddPoint",
         [](QPainterPath& p) {
             nib(p);
             p.addRect(QRectF(22, 7, 6, 6));
         }},
        {"ResizePreset",
         [](QPainterPath& p) {
             p.addRect(QRectF(6, 6, 12, 12));
             // A negative angle points down to the right, so this arrow runs from about (15.3,
             // 15.3) to (26.7, 26.7), across the box's lower right corner.
             doubleArrow(p, -45, 8, QPointF(21, 21));
         }},
    };
    return table;
}

// Returns the entry for a path, or null when the prefix or the name does not match. Just the part
// after the last slash is compared, and case matters.
const Cursor* find(const QString& path) {
    if (!path.startsWith(QLatin1String(":/VXWidgets/Cursors/"))) return nullptr;
    QString base = path.section(QLatin1Char('/'), -1);
    // The longer ending is tested first because "@2x.png" also ends in ".png"; the other order
    // would leave "Pan_Cursor@2x", which matches no entry. A path without either ending is looked
    // up as it is.
    base.chop(base.endsWith(QLatin1String("@2x.png")) ? 7 : base.endsWith(QLatin1String(".png")) ? 4 : 0);
    for (const Cursor& c : cursors())
        if (base == QLatin1String(c.name)) return &c;
    return nullptr;
}

} // namespace

bool TessolCursors::isCursor(const QString& path) {
    return find(path) != nullptr;
}

// Returns a null image for an unknown path. The result has more pixels at a higher ratio but keeps
// the same logical size.
QImage TessolCursors::image(const QString& path, qreal ratio) {
    const Cursor* cursor = find(path);
    if (!cursor) return QImage();
    // Written as a negation so that NaN falls back to 1 along with zero and negative ratios.
    if (!(ratio > 0)) ratio = 1;
    const int px = qMax(1, qRound(kSize * ratio));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainterPath shape;
    cursor->draw(shape);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(ratio, ratio);
    p.setBrush(Qt::NoBrush);
    // The wide white stroke goes first and the thin black one over it, leaving a rim of about 1
    // unit, (3.6 - 1.5) / 2, that keeps the cursor visible on dark backgrounds.
    p.setPen(QPen(QColor(255, 255, 255, 235), 3.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shape);
    p.setPen(QPen(QColor(0, 0, 0), 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.drawPath(shape);
    p.end();
    // Set after painting on purpose: a QPainter opened on an image that already has a ratio scales
    // by it itself, and together with the scale() call above the drawing would be enlarged twice.
    img.setDevicePixelRatio(ratio);
    return img;
}

// Lists the plain ".png" form of each name; the "@2x.png" form is accepted by find() but not
// listed.
QStringList TessolCursors::paths() {
    QStringList out;
    for (const Cursor& c : cursors())
        out << QStringLiteral(":/VXWidgets/Cursors/%1.png").arg(QLatin1String(c.name));
    return out;
}
