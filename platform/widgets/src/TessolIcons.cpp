/*
 * Draws icons with QPainter for paths that have no image file. Glyphs are laid out in 24 x 24 grid
 * units by drawGlyph(), and drawnImage() scales that grid to the wanted size and pixel ratio. A
 * path leads to a glyph through glyphForResource(), which compares the start of its file name with
 * a table. The VXWidgets functions build on this to load images, pixmaps and icons by path, and to
 * tint, frame or recolour them. Colours are read when a picture is drawn, so finished pictures do
 * not follow a later theme change.
 */
#include "vx/widgets/TessolIcons.h"
#include "vx/widgets/TessolCursors.h"

#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "vx/widgets/VXTheme.h"

namespace {

// A sheet with its top right corner folded, on the 24 x 24 grid.
void drawPage(QPainter& p) {
    QPainterPath sheet;
    sheet.moveTo(6, 3.5);
    sheet.lineTo(14.5, 3.5);
    sheet.lineTo(18.5, 7.5);
    sheet.lineTo(18.5, 20.5);
    sheet.lineTo(6, 20.5);
    sheet.closeSubpath();
    p.drawPath(sheet);
    // The two lines of the fold, joining the cut corner at (14.5, 7.5).
    p.drawLine(QPointF(14.5, 3.5), QPointF(14.5, 7.5));
    p.drawLine(QPointF(14.5, 7.5), QPointF(18.5, 7.5));
}

// Draws one glyph in the colour c. Several cases leave the pen or the brush changed, so the
// function expects a painter set up for this one glyph, as drawnImage() provides.
void drawGlyph(QPainter& p, TessolIcons::Glyph g, const QColor& c) {
    // Glyphs are drawn on a 24 x 24 grid.
    QPen pen(c, 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (g) {
    case TessolIcons::kPreferences: {
        QPainterPath gear;
        const QPointF o(12, 12);
        // Eight teeth, 45 degrees apart. Tooth 0 runs from -10 to 10 degrees at radius 9, the
        // valley from 12 to 33 at radius 6.5, and tooth 1 starts at 35.
        for (int i = 0; i < 8; ++i) {
            const double a0 = (i * 45 - 10) * M_PI / 180, a1 = (i * 45 + 10) * M_PI / 180;
            const double b0 = (i * 45 + 12) * M_PI / 180, b1 = (i * 45 + 33) * M_PI / 180;
            const QPointF p0 = o + QPointF(qCos(a0), qSin(a0)) * 9, p1 = o + QPointF(qCos(a1), qSin(a1)) * 9;
            const QPointF q0 = o + QPointF(qCos(b0), qSin(b0)) * 6.5,
                          q1 = o + QPointF(qCos(b1), qSin(b1)) * 6.5;
            if (i == 0)
                gear.moveTo(p0);
            else
                gear.lineTo(p0);
            gear.lineTo(p1);
            gear.lineTo(q0);
            gear.lineTo(q1);
        }
        gear.closeSubpath();
        p.drawPath(gear);
        p.drawEllipse(o, 2.6, 2.6);
        break;
    }
    case TessolIcons::kHelp: {
        p.drawEllipse(QPointF(12, 12), 9, 9);
        QPainterPath q;
        q.moveTo(9.2, 9.5);
        q.cubicTo(9.2, 6.2, 14.8, 6.2, 14.8, 9.5);
        q.cubicTo(14.8, 11.8, 12, 11.8, 12, 14.2);
        p.drawPath(q);
        // Set after the hook is drawn, since a brush would also fill that open path.
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 17.2), 0.9, 0.9);
        break;
    }
    case TessolIcons::kPrint:
        p.drawRect(QRectF(7, 3.5, 10, 5));
        p.drawRoundedRect(QRectF(3.5, 8.5, 17, 8), 1.5, 1.5);
        p.drawRect(QRectF(7, 13.5, 10, 7));
        break;
    case TessolIcons::kSyncStatus: {
        QPainterPath cloud;
        cloud.moveTo(7, 17);
        cloud.cubicTo(2, 17, 2, 10.5, 7, 10.5);
        cloud.cubicTo(7.5, 5, 16, 5, 16.5, 9.5);
        cloud.cubicTo(21.5, 9.5, 21.5, 17, 16.5, 17);
        cloud.closeSubpath();
        p.drawPath(cloud);
        break;
    }
    case TessolIcons::kArrowLeft:
    case TessolIcons::kArrowRight: {
        const bool left = g == TessolIcons::kArrowLeft;
        // Two chevrons. For the left arrow and x = 9, the line goes from (10, 7) to the tip at (6,
        // 12) and back to (10, 17); the right arrow mirrors the offsets.
        for (double x : {9.0, 14.0}) {
            QPainterPath a;
            const double tip = left ? x - 3 : x + 3;
            a.moveTo(left ? x + 1 : x - 1, 7);
            a.lineTo(tip, 12);
            a.lineTo(left ? x + 1 : x - 1, 17);
            p.drawPath(a);
        }
        break;
    }
    case TessolIcons::kViewGrid:
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 3; ++x)
                p.drawRect(QRectF(4 + x * 6, 4 + y * 6, 4, 4));
        break;
    case TessolIcons::kViewDetail:
        p.drawRect(QRectF(4, 5, 16, 14));
        break;
    case TessolIcons::kViewFilmstrip:
        p.drawRect(QRectF(4, 4, 16, 10));
        for (int x = 0; x < 3; ++x)
            p.drawRect(QRectF(4 + x * 6, 16.5, 4, 3.5));
        break;
    case TessolIcons::kViewCompare:
        p.drawRect(QRectF(3, 6, 8, 12));
        p.drawRect(QRectF(13, 6, 8, 12));
        break;
    case TessolIcons::kViewMap: {
        QPainterPath pin;
        pin.moveTo(12, 21);
        pin.cubicTo(6, 14, 5.5, 11.5, 5.5, 9.5);
        pin.cubicTo(5.5, 5.5, 8.5, 3, 12, 3);
        pin.cubicTo(15.5, 3, 18.5, 5.5, 18.5, 9.5);
        pin.cubicTo(18.5, 11.5, 18, 14, 12, 21);
        p.drawPath(pin);
        p.drawEllipse(QPointF(12, 9.5), 2.5, 2.5);
        break;
    }
    case TessolIcons::kDualMode:
        p.drawRect(QRectF(2.5, 6, 9, 7));
        p.drawRect(QRectF(12.5, 6, 9, 7));
        p.drawLine(QPointF(7, 13), QPointF(7, 17));
        p.drawLine(QPointF(17, 13), QPointF(17, 17));
        p.drawLine(QPointF(4, 17.5), QPointF(20, 17.5));
        break;
    case TessolIcons::kRotateCW:
    case TessolIcons::kRotateCCW: {
        const bool cw = g == TessolIcons::kRotateCW;
        QPainterPath arc;
        arc.arcMoveTo(QRectF(5, 5, 14, 14), cw ? 150 : 30);
        // Qt measures angles anticlockwise from three o'clock, and a negative sweep turns
        // clockwise. 150 - 240 and 30 + 240 both lead to six o'clock, so the two arcs end at the
        // same point, (12, 19).
        arc.arcTo(QRectF(5, 5, 14, 14), cw ? 150 : 30, cw ? -240 : 240);
        p.drawPath(arc);
        const QPointF end = arc.currentPosition();
        p.drawLine(end, end + QPointF(cw ? -3.5 : 3.5, -1));
        p.drawLine(end, end + QPointF(0, -3.5));
        break;
    }
    case TessolIcons::kDisplayMode:
        p.drawRect(QRectF(3.5, 5.5, 17, 13));
        p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
        // A see-through tint of the glyph colour on the right half, so the two halves differ.
        p.fillRect(QRectF(12, 5.5, 8.5, 13), QColor(c.red(), c.green(), c.blue(), 90));
        break;
    case TessolIcons::kMaskMode: {
        p.drawEllipse(QPointF(12, 12), 8, 8);
        QPainterPath half;
        half.moveTo(12, 4);
        // Starts at the top and sweeps 180 degrees anticlockwise, which covers the left half;
        // closing the path gives the straight edge.
        half.arcTo(QRectF(4, 4, 16, 16), 90, 180);
        half.closeSubpath();
        p.fillPath(half, c);
        break;
    }
    case TessolIcons::kSoftProof: {
        drawPage(p);
        p.drawEllipse(QPointF(12.2, 14), 3, 3);
        break;
    }
    case TessolIcons::kPreview: {
        QPainterPath eye;
        eye.moveTo(2.5, 12);
        eye.cubicTo(7, 5, 17, 5, 21.5, 12);
        eye.cubicTo(17, 19, 7, 19, 2.5, 12);
        p.drawPath(eye);
        p.drawEllipse(QPointF(12, 12), 3, 3);
        break;
    }
    case TessolIcons::kTool:
        p.drawRect(QRectF(5, 5, 14, 14));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        break;
    case TessolIcons::kModule:
        p.drawRoundedRect(QRectF(4, 4, 16, 16), 3, 3);
        p.drawLine(QPointF(8, 12), QPointF(16, 12));
        break;
    case TessolIcons::kShare:
        p.drawRoundedRect(QRectF(5, 10, 14, 10.5), 1.5, 1.5);
        p.drawLine(QPointF(12, 3.5), QPointF(12, 14));
        p.drawLine(QPointF(12, 3.5), QPointF(8.5, 7));
        p.drawLine(QPointF(12, 3.5), QPointF(15.5, 7));
        break;
    case TessolIcons::kLike: {
        // A heart.
        QPainterPath h;
        h.moveTo(12, 19.5);
        h.cubicTo(4, 14, 3, 9.5, 5.5, 6.5);
        h.cubicTo(8, 4, 11, 5.5, 12, 8);
        h.cubicTo(13, 5.5, 16, 4, 18.5, 6.5);
        h.cubicTo(21, 9.5, 20, 14, 12, 19.5);
        p.setBrush(c);
        p.drawPath(h);
        break;
    }
    case TessolIcons::kUnlike:
        p.drawEllipse(QPointF(12, 12), 7.5, 7.5);
        break;
    case TessolIcons::kDislike:
        p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6.5, 6.5), QPointF(17.5, 17.5));
        p.drawLine(QPointF(17.5, 6.5), QPointF(6.5, 17.5));
        break;
    case TessolIcons::kStar: {
        QPolygonF star;
        // Ten corners, 36 degrees apart, alternate between radius 9.5 and 4.2. Starting at -90
        // degrees puts the first tip at the top, at y = 12.8 - 9.5 = 3.3, because y grows
        // downwards.
        for (int i = 0; i < 10; ++i) {
            const double a = (-90 + i * 36) * M_PI / 180;
            const double r = (i % 2) ? 4.2 : 9.5;
            star << QPointF(12 + r * qCos(a), 12.8 + r * qSin(a));
        }
        p.setBrush(c);
        p.drawPolygon(star);
        break;
    }
    case TessolIcons::kCalendar:
        p.drawRoundedRect(QRectF(4.5, 6, 15, 13.5), 1.5, 1.5);
        p.drawLine(QPointF(4.5, 10), QPointF(19.5, 10));
        p.drawLine(QPointF(8.5, 4), QPointF(8.5, 7.5));
        p.drawLine(QPointF(15.5, 4), QPointF(15.5, 7.5));
        break;
    case TessolIcons::kDelete:
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        break;
    case TessolIcons::kAdd:
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(7, 12), QPointF(17, 12));
        p.drawLine(QPointF(12, 7), QPointF(12, 17));
        break;
    case TessolIcons::kRecent:
        p.drawEllipse(QPointF(12, 12), 8, 8);
        p.drawLine(QPointF(12, 12), QPointF(12, 7));
        p.drawLine(QPointF(12, 12), QPointF(15.5, 14));
        break;
    case TessolIcons::kCataloged:
        p.drawRect(QRectF(7.5, 4.5, 12, 9.5));
        p.drawRect(QRectF(4.5, 9.5, 12, 9.5));
        p.drawLine(QPointF(4.5, 16), QPointF(8.5, 13));
        p.drawLine(QPointF(8.5, 13), QPointF(12, 16));
        break;
    case TessolIcons::kMore:
        p.setBrush(c);
        // The 1.6-wide outline would add 0.8 to the radius of the dots.
        p.setPen(Qt::NoPen);
        for (const double x : {6.0, 12.0, 18.0})
            p.drawEllipse(QPointF(x, 12), 1.8, 1.8);
        break;
    case TessolIcons::kFilterEquals:
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 9.5), QPointF(18, 9.5));
        p.drawLine(QPointF(6, 14.5), QPointF(18, 14.5));
        break;
    case TessolIcons::kFilterLessThan:
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The chevron with the bar below it forms a less-or-equal sign.
        p.drawPolyline(QPolygonF({QPointF(17, 5), QPointF(7, 10), QPointF(17, 15)}));
        p.drawLine(QPointF(7, 19), QPointF(17, 19));
        break;
    case TessolIcons::kFilterGreaterThan:
        p.setPen(QPen(c, 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPolyline(QPolygonF({QPointF(7, 5), QPointF(17, 10), QPointF(7, 15)}));
        p.drawLine(QPointF(7, 19), QPointF(17, 19));
        break;
    case TessolIcons::kPreset: {
        // A page with a folded corner and two slider rows: stored settings.
        drawPage(p);
        p.drawLine(QPointF(8.5, 11.5), QPointF(16, 11.5));
        p.drawLine(QPointF(8.5, 16), QPointF(16, 16));
        p.setBrush(c);
        p.drawEllipse(QPointF(13, 11.5), 1.3, 1.3);
        p.drawEllipse(QPointF(10.5, 16), 1.3, 1.3);
        break;
    }
    case TessolIcons::kCropTool:
        // Two crossing corner brackets.
        p.drawPolyline(QPolygonF({QPointF(7, 2.5), QPointF(7, 17), QPointF(21.5, 17)}));
        p.drawPolyline(QPolygonF({QPointF(2.5, 7), QPointF(17, 7), QPointF(17, 21.5)}));
        break;
    case TessolIcons::kZoomTool:
        p.drawEllipse(QPointF(10, 10), 6, 6);
        p.setPen(QPen(c, 2.6, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(14.5, 14.5), QPointF(20, 20));
        break;
    case TessolIcons::kPanTool:
    case TessolIcons::kMoveTool: {
        // Four arrows out of the centre (the move tool's with a frame).
        p.drawLine(QPointF(12, 3.5), QPointF(12, 20.5));
        p.drawLine(QPointF(3.5, 12), QPointF(20.5, 12));
        const QPointF tips[] = {{12, 3.5}, {20.5, 12}, {12, 20.5}, {3.5, 12}};
        const QPointF wings[][2] = {
            {{9.5, 6}, {14.5, 6}}, {{18, 9.5}, {18, 14.5}}, {{9.5, 18}, {14.5, 18}}, {{6, 9.5}, {6, 14.5}}};
        // Draws an arrowhead per direction as wing, tip, wing; tips and wings must list the
        // directions in the same order.
        for (int i = 0; i < 4; ++i)
            p.drawPolyline(QPolygonF({wings[i][0], tips[i], wings[i][1]}));
        if (g == TessolIcons::kMoveTool) p.drawRect(QRectF(8.5, 8.5, 7, 7));
        break;
    }
    case TessolIcons::kBrushTool:
    case TessolIcons::kMaskBrushTool:
    case TessolIcons::kPortraitTool:
    case TessolIcons::kRefineTool: {
        // A brush: handle from top right, ferrule and a rounded tip.
        p.drawLine(QPointF(20, 4), QPointF(12.5, 11.5));
        QPainterPath tip;
        tip.moveTo(12.5, 9.5);
        tip.lineTo(14.5, 11.5);
        tip.cubicTo(13, 16, 9, 19.5, 4, 20);
        tip.cubicTo(4.5, 15, 8, 11, 12.5, 9.5);
        p.setBrush(c);
        p.drawPath(tip);
        // Back to outlines, so the marks that tell the brush variants apart are not filled.
        p.setBrush(Qt::NoBrush);
        if (g == TessolIcons::kMaskBrushTool) p.drawRect(QRectF(14.5, 14.5, 6, 6));
        if (g == TessolIcons::kPortraitTool) p.drawEllipse(QPointF(17.5, 17.5), 3, 3);
        if (g == TessolIcons::kRefineTool) {
            p.drawLine(QPointF(15, 17.5), QPointF(21, 17.5));
            p.drawLine(QPointF(18, 14.5), QPointF(18, 20.5));
        }
        break;
    }
    case TessolIcons::kGradientTool: {
        // Both ends have the same y, so the ramp is horizontal. It fades from the glyph colour at
        // x = 4 to nothing at x = 20, the edges of the rectangle below.
        QLinearGradient ramp(QPointF(4, 0), QPointF(20, 0));
        ramp.setColorAt(0, c);
        ramp.setColorAt(1, Qt::transparent);
        p.setBrush(ramp);
        p.drawRect(QRectF(4, 6, 16, 12));
        break;
    }
    case TessolIcons::kMaskBugTool:
        // A bug: body, head and legs.
        p.drawEllipse(QPointF(12, 14), 4.5, 6);
        p.drawEllipse(QPointF(12, 6), 2.5, 2.2);
        for (qreal y : {11.0, 14.5, 18.0}) {
            p.drawLine(QPointF(7.5, y), QPointF(4, y - 1.5));
            p.drawLine(QPointF(16.5, y), QPointF(20, y - 1.5));
        }
        break;
    case TessolIcons::kQuickMaskTool: {
        p.drawRoundedRect(QRectF(3.5, 5, 17, 14), 2, 2);
        // The dashed pen comes in after the frame is drawn, so the frame stays solid.
        QPen dashed(c, 1.4, Qt::DashLine);
        p.setPen(dashed);
        p.drawEllipse(QPointF(12, 12), 4.5, 4.5);
        break;
    }
    case TessolIcons::kLineMaskTool:
        p.drawLine(QPointF(4, 20), QPointF(20, 4));
        p.setBrush(c);
        p.drawEllipse(QPointF(4, 20), 1.6, 1.6);
        p.drawEllipse(QPointF(20, 4), 1.6, 1.6);
        p.setBrush(Qt::NoBrush);
        p.drawLine(QPointF(9, 21), QPointF(21, 9));
        break;
    case TessolIcons::kChiselTool: {
        // A chisel: handle and a flat blade.
        p.drawLine(QPointF(20, 4), QPointF(14, 10));
        QPainterPath blade;
        blade.moveTo(14.5, 8);
        blade.lineTo(16, 9.5);
        blade.lineTo(7, 18.5);
        blade.lineTo(4.5, 19.5);
        blade.lineTo(5.5, 17);
        blade.closeSubpath();
        p.setBrush(c);
        p.drawPath(blade);
        break;
    }
    case TessolIcons::kBlurTool: {
        // A drop.
        QPainterPath drop;
        drop.moveTo(12, 3.5);
        drop.cubicTo(15, 8.5, 18, 11.5, 18, 14.5);
        drop.cubicTo(18, 18, 15.3, 20.5, 12, 20.5);
        drop.cubicTo(8.7, 20.5, 6, 18, 6, 14.5);
        drop.cubicTo(6, 11.5, 9, 8.5, 12, 3.5);
        p.drawPath(drop);
        break;
    }
    case TessolIcons::kRetouchTool:
    case TessolIcons::kHealingTool: {
        // A plaster; the healing brush's with a cross on it.
        p.save();
        // Moving the origin to the centre first makes the plaster turn about its own middle;
        // restore() then puts the cross back on the upright grid.
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-9, -4, 18, 8), 4, 4);
        p.drawRect(QRectF(-3, -4, 6, 8));
        p.restore();
        if (g == TessolIcons::kHealingTool) {
            p.drawLine(QPointF(10.5, 12), QPointF(13.5, 12));
            p.drawLine(QPointF(12, 10.5), QPointF(12, 13.5));
        }
        break;
    }
    case TessolIcons::kEraseTool: {
        p.save();
        p.translate(12, 12);
        p.rotate(-45);
        p.drawRect(QRectF(-8, -4.5, 16, 9));
        p.drawLine(QPointF(-2, -4.5), QPointF(-2, 4.5));
        p.restore();
        // Drawn after restore(), so this line stays level under the tilted eraser.
        p.drawLine(QPointF(9, 20.5), QPointF(20.5, 20.5));
        break;
    }
    case TessolIcons::kCloneStampTool:
        p.drawEllipse(QPointF(12, 6.5), 3, 3);
        p.drawLine(QPointF(12, 9.5), QPointF(12, 13));
        p.drawRoundedRect(QRectF(5, 13, 14, 4), 1, 1);
        p.drawLine(QPointF(4.5, 20.5), QPointF(19.5, 20.5));
        break;
    case TessolIcons::kTextTool:
        p.setPen(QPen(c, 2.0, Qt::SolidLine, Qt::SquareCap));
        p.drawLine(QPointF(5.5, 5), QPointF(18.5, 5));
        p.drawLine(QPointF(12, 5), QPointF(12, 19.5));
        // The foot goes back to the normal pen and is thinner than the two main strokes.
        p.setPen(pen);
        p.drawLine(QPointF(9.5, 19.5), QPointF(14.5, 19.5));
        break;
    case TessolIcons::kNone:
        break;
    }
}

// The cataloging progress images ("CatalogingProgress_0.png" ...
// "CatalogingProgress_7.png", frame n shows n + 1 eighths done): a ring
// with the part done filled in. The number of eighths, or 0 for another
// path.
int catalogingProgressEighths(const QString& path) {
    static const QLatin1String kPrefix("CatalogingProgress_");
    const QString base = path.section(QLatin1Char('/'), -1);
    if (!base.startsWith(kPrefix)) return 0;
    bool ok = false;
    // "icons/CatalogingProgress_3.png" leaves "3.png", then "3", and the result is 4. A frame of 8
    // or more, or a name without a number, gives 0.
    const int frame = base.mid(kPrefix.size()).section(QLatin1Char('.'), 0, 0).toInt(&ok);
    return ok && frame >= 0 && frame < 8 ? frame + 1 : 0;
}

// A transparent square image of `size` points at `ratio`, drawn by `draw`
// on the glyphs' 24-point grid.
template <typename Draw> QImage drawnImage(int size, qreal ratio, Draw draw) {
    // At least one pixel each way, since a QImage of zero width is null and cannot be painted.
    const int px = qMax(1, qRound(size * ratio));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    // Set before the painter starts, so the painter counts in points. A size of 16 at ratio 2
    // gives 32 pixels, and the scale of 16 / 24 below then fits the 24-unit grid to 16 points.
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    draw(p);
    return img;
}

QImage catalogingProgressImage(int eighths, int size, qreal ratio) {
    return drawnImage(size, ratio, [eighths](QPainter& p) {
        const QRectF ring(4.5, 4.5, 15, 15);
        p.setPen(QPen(Qt::white, 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(ring);
        // Clockwise from twelve o'clock (Qt counts angles anticlockwise in
        // sixteenths of a degree).
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        // Two eighths span -2 * 45 * 16 = -1440, a quarter circle, and eight give the full disc.
        // The inset of 2.5 leaves a gap inside the ring.
        p.drawPie(ring.adjusted(2.5, 2.5, -2.5, -2.5), 90 * 16, -eighths * 45 * 16);
    });
}

} // namespace

QImage TessolIcons::image(Glyph glyph, int size, qreal ratio, const QColor& color) {
    // An invalid colour stands for the theme's text colour.
    const QColor ink = color.isValid() ? color : VXThemeColors::text();
    return drawnImage(size, ratio, [glyph, &ink](QPainter& p) { drawGlyph(p, glyph, ink); });
}

// Builds an icon with pictures at ratios 1 and 2, so Qt can pick a sharp one on either kind of
// screen. The checked and the active pictures are white and the disabled one is a darker shade of
// the dim text colour; combinations not added here are left to QIcon's own fallback.
QIcon TessolIcons::icon(Glyph glyph, int size) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) {
        icon.addPixmap(QPixmap::fromImage(image(glyph, size, ratio)), QIcon::Normal, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(image(glyph, size, ratio, Qt::white)), QIcon::Normal, QIcon::On);
        icon.addPixmap(QPixmap::fromImage(image(glyph, size, ratio, Qt::white)), QIcon::Active, QIcon::Off);
        icon.addPixmap(QPixmap::fromImage(image(glyph, size, ratio, VXThemeColors::dimText().darker(130))),
                       QIcon::Disabled, QIcon::Off);
    }
    return icon;
}

// Maps a file name to a glyph by its beginning, so what follows the name does not matter:
// "icons/RotateCW_On.png" gives kRotateCW. The comparison is case-sensitive, and an unknown name
// gives kNone.
TessolIcons::Glyph TessolIcons::glyphForResource(const QString& path) {
    static const struct {
        const char* name;
        Glyph glyph;
    } table[] = {
        {"Preferences", kPreferences},
        {"BrowseHelp", kHelp},
        {"Help", kHelp},
        {"Print", kPrint},
        {"SyncStatus", kSyncStatus},
        {"Share", kShare},
        {"DualMode", kDualMode},
        {"RotateCW", kRotateCW},
        {"RotateCCW", kRotateCCW},
        {"BrowseThumbLike", kLike},
        {"BrowseThumbUnlike", kUnlike},
        {"BrowseThumbDislike", kDislike},
        {"BrowseThumbStar", kStar},
        {"BrowseCalendar", kCalendar},
        {"Delete", kDelete},
        {"BrowseAdd", kAdd},
        {"BrowseDelete", kDelete},
        {"BrowseFilterEquals", kFilterEquals},
        {"BrowseFilterLessThan", kFilterLessThan},
        {"BrowseFilterGreaterThan", kFilterGreaterThan},
        {"VXPreset", kPreset},
        {"Liked", kLike},
        {"5-Star", kStar},
        {"Recent", kRecent},
        {"Cataloged", kCataloged},
        {"More", kMore},
    };
    const QString base = path.section(QLatin1Char('/'), -1);
    // The first match wins, so a new name that begins with an existing one has to stand before it
    // in the table.
    for (const auto& row : table)
        if (base.startsWith(QLatin1String(row.name))) return row.glyph;
    return kNone;
}

// Returns the file's picture at its own size if it can be read; size and ratio apply to drawn
// pictures. An unreadable file falls through to drawing. A name without a glyph yields a
// transparent image and not a null one, and VXWidgetsLoadImage() filters that case out for paths
// with no file.
QImage TessolIcons::loadImage(const QString& path, int size, qreal ratio) {
    if (QFile::exists(path)) {
        QImage img(path);
        if (!img.isNull()) return img;
    }
    // Tested before the glyph table, which has no entry for these names and would give a blank
    // image.
    if (const int eighths = catalogingProgressEighths(path))
        return catalogingProgressImage(eighths, size, ratio);
    QImage img = image(glyphForResource(path), size, ratio);
    // The sync status images: the cloud with a dot of the status's colour.
    static const struct {
        const char* name;
        QRgb color;
    } dots[] = {
        {"SyncStatusGreen", qRgb(0x4c, 0xc3, 0x5a)},
        {"SyncStatusCyan", qRgb(0x2e, 0xc4, 0xe6)},
        {"SyncStatusRed", qRgb(0xe5, 0x48, 0x48)},
    };
    const QString base = path.section(QLatin1Char('/'), -1);
    // glyphForResource() has already matched these names through the shorter "SyncStatus", so the
    // cloud is in img and the dot goes on top. Other sync names keep the plain cloud.
    for (const auto& dot : dots)
        if (base.startsWith(QLatin1String(dot.name)) && !img.isNull()) {
            QPainter p(&img);
            p.setRenderHint(QPainter::Antialiasing);
            p.scale(size / 24.0, size / 24.0);
            p.setPen(QPen(QColor(0x20, 0x20, 0x20), 1.2));
            p.setBrush(QColor(dot.color));
            p.drawEllipse(QPointF(18, 17.5), 4.2, 4.2);
        }
    return img;
}

// Draws the application icon on the same 24-unit grid as the glyphs. It uses the default accent
// colour, so it keeps its look when the current accent differs.
QImage VXWidgetsGetAppIconAsImage(int size, qreal ratio) {
    const int px = qMax(1, qRound(size * ratio));
    QImage img(px, px, QImage::Format_ARGB32_Premultiplied);
    img.setDevicePixelRatio(ratio);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(size / 24.0, size / 24.0);
    QLinearGradient g(0, 0, 24, 24);
    g.setColorAt(0, VXTheme::DEFAULT_ACCENT_COLOR.lighter(130));
    g.setColorAt(1, VXTheme::DEFAULT_ACCENT_COLOR.darker(150));
    p.setPen(Qt::NoPen);
    p.setBrush(g);
    p.drawRoundedRect(QRectF(1, 1, 22, 22), 5, 5);
    // Two nested squares: an image growing to a larger size.
    p.setPen(QPen(Qt::white, 1.6));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(5.5, 10.5, 8, 8));
    p.drawLine(QPointF(10.5, 5.5), QPointF(18.5, 5.5));
    p.drawLine(QPointF(18.5, 5.5), QPointF(18.5, 13.5));
    p.drawLine(QPointF(12, 12), QPointF(17.5, 6.5));
    return img;
}

// Falls back from the widget to the primary screen, and to 1.0 when there is no screen.
qreal VXWidgetsGetDevicePixelRatio(const QWidget* widget) {
    if (widget) return widget->devicePixelRatioF();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->devicePixelRatio() : 1.0;
}

// Loads or draws a picture for 24 points. Unlike TessolIcons::loadImage(), it returns a null image
// for a path with neither a file nor a known name, so callers can test isNull().
QImage VXWidgetsLoadImage(const QString& path) {
    const qreal ratio = VXWidgetsGetDevicePixelRatio();
    if (QFile::exists(path)) return TessolIcons::loadImage(path, 24, ratio);
    if (TessolIcons::glyphForResource(path) == TessolIcons::kNone && !catalogingProgressEighths(path))
        return QImage();
    return TessolIcons::loadImage(path, 24, ratio);
}

QPixmap VXWidgetsLoadPixmap(const QString& path) {
    if (path.isEmpty()) return QPixmap();
    const qreal ratio = VXWidgetsGetDevicePixelRatio();
    // Cursor paths are settled first, even when a file exists at the path.
    if (TessolCursors::isCursor(path)) return QPixmap::fromImage(TessolCursors::image(path, ratio));
    // A file that is no image stays null (no blank glyph in its place).
    if (QFile::exists(path)) return QPixmap(path);
    return QPixmap::fromImage(VXWidgetsLoadImage(path));
}

// Uses the image as a stencil: its alpha is kept and its colours are replaced by the given one.
QPixmap VXWidgetsTintedPixmap(const QImage& image, const QColor& color) {
    if (image.isNull()) return QPixmap();
    QImage out = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&out);
    // SourceIn multiplies the fill by the alpha already there, so transparent parts stay clear and
    // soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(out.rect(), color);
    p.end();
    QPixmap pixmap = QPixmap::fromImage(out);
    pixmap.setDevicePixelRatio(image.devicePixelRatio());
    return pixmap;
}

// Builds a two-state icon, with one path for Off and one for On. A path with neither file nor
// glyph adds nothing, so the icon is null when both paths are unknown.
QIcon VXWidgetsLoadIcon(const QString& offPath, const QString& onPath) {
    QIcon icon;
    auto add = [&icon](const QString& path, QIcon::State state) {
        for (qreal ratio : {1.0, 2.0}) {
            QImage img;
            if (QFile::exists(path)) {
                img = TessolIcons::loadImage(path, 24, ratio);
            } else {
                const TessolIcons::Glyph g = TessolIcons::glyphForResource(path);
                if (g == TessolIcons::kNone) continue;
                // The colour follows the file name and not the state being filled: a name
                // containing "On" is drawn in the accent colour, others in the dim text colour.
                const bool on = path.section(QLatin1Char('/'), -1).contains(QLatin1String("On"));
                img =
                    TessolIcons::image(g, 24, ratio, on ? VXThemeColors::accent() : VXThemeColors::dimText());
            }
            if (!img.isNull()) icon.addPixmap(QPixmap::fromImage(img), QIcon::Normal, state);
        }
    };
    add(offPath, QIcon::Off);
    add(onPath, QIcon::On);
    return icon;
}

// Fits the image into a pixmap of the given size, centred inside a one-pixel frame. A null image
// gives the frame alone, an empty size a null pixmap.
QPixmap VXWidgetsCreatePixmapWithBorder(const QImage& image, const QSize& size, const QColor& border) {
    if (size.isEmpty()) return QPixmap();
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    if (!image.isNull()) {
        const QRect inner(1, 1, size.width() - 2, size.height() - 2);
        // Keeps the proportions: a 400 x 200 image in a 100 x 100 pixmap has 98 x 98 inside the
        // frame, becomes 98 x 49 and starts at y = 1 + 49 / 2 = 25.
        const QSize fitted = image.size().scaled(inner.size(), Qt::KeepAspectRatio);
        const QRect target(inner.x() + (inner.width() - fitted.width()) / 2,
                           inner.y() + (inner.height() - fitted.height()) / 2, fitted.width(),
                           fitted.height());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(target, image);
    }
    p.setPen(border);
    // drawRect() with a one-pixel pen covers one pixel more than the given width and height, hence
    // the - 1.
    p.drawRect(QRect(0, 0, size.width() - 1, size.height() - 1));
    p.end();
    // Set after painting, so that size and the coordinates above count in pixels and not in
    // points.
    pm.setDevicePixelRatio(image.isNull() ? 1.0 : image.devicePixelRatio());
    return pm;
}

namespace {

// The pixmap with a colour laid over what it draws (its transparent parts
// stay), at the given opacity, so its shading still shows through.
QPixmap tintedPixmap(const QPixmap& source, const QColor& color, qreal opacity) {
    QImage image = source.toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter p(&image);
    // SourceAtop paints over existing pixels in proportion to their alpha. At opacity 0.66 an
    // opaque pixel becomes 66 % new colour and 34 % old.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.setOpacity(opacity);
    p.fillRect(image.rect(), color);
    p.end();
    QPixmap tinted = QPixmap::fromImage(image);
    tinted.setDevicePixelRatio(source.devicePixelRatio());
    return tinted;
}

} // namespace

// Returns a recoloured copy and leaves the given icon alone; a null icon or an invalid colour
// gives the icon back unchanged.
QIcon VXWidgetsGenerateColorIcon(const QIcon& icon, const QColor& color) {
    if (icon.isNull() || !color.isValid()) return icon;
    QIcon out;
    // An icon that draws itself at arbitrary sizes may report no sizes, in which case two common
    // ones are rendered.
    const QList<QSize> sizes =
        icon.availableSizes().isEmpty() ? QList<QSize>{QSize(16, 16), QSize(32, 32)} : icon.availableSizes();
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QSize& size : sizes) {
            const QPixmap source = icon.pixmap(size, QIcon::Normal, state);
            // The colour at two thirds: the folder's shading still shows.
            if (!source.isNull()) out.addPixmap(tintedPixmap(source, color, 0.66), QIcon::Normal, state);
        }
    }
    return out;
}

// Adds the pictures for the selected mode to the icon in place, made from its normal ones. An icon
// that reports no sizes gets none.
void VXWidgetsGenerateIconSelectedPixmaps(QIcon& icon) {
    if (icon.isNull()) return;
    // Read once before the loops, because addPixmap() changes the icon being walked.
    const QList<QSize> sizes = icon.availableSizes();
    for (const QIcon::State state : {QIcon::Off, QIcon::On}) {
        for (const QSize& size : sizes) {
            const QPixmap source = icon.pixmap(size, QIcon::Normal, state);
            // Brighter on the accent-coloured selection, keeping the shape.
            if (!source.isNull())
                icon.addPixmap(tintedPixmap(source, Qt::white, 0.35), QIcon::Selected, state);
        }
    }
}
