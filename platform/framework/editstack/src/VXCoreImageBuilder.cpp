/*
 * Draws lines and rectangles either on a painter borrowed from the caller or on one it owns over a
 * QImage. mOwn tells the two apart: an owned painter is ended, a borrowed one gets back the state
 * saved in the constructor. With no active painter, the drawing calls do nothing.
 */
#include "vx/framework/VXCoreImageBuilder.h"

#include <QImage>
#include <QPen>

VXCoreImageBuilder::VXCoreImageBuilder(QPainter& painter) : mPainter(&painter) {
    mPainter->save();
    mPainter->setRenderHint(QPainter::Antialiasing);
}

VXCoreImageBuilder::~VXCoreImageBuilder() {
    if (mOwn)
        mOwn->end();
    else if (mPainter)
        mPainter->restore();
}

// The previous target is finished first, so a borrowed painter is restored here and not again in
// the destructor.
void VXCoreImageBuilder::setLatestImage(QImage* image) {
    if (mOwn)
        mOwn->end();
    else if (mPainter)
        mPainter->restore();
    mOwn.reset();
    mPainter = nullptr;
    if (!image || image->isNull()) return;
    mOwn = std::make_unique<QPainter>(image);
    mOwn->setRenderHint(QPainter::Antialiasing);
    mPainter = mOwn.get();
}

QPainter* VXCoreImageBuilder::active() {
    return mPainter && mPainter->isActive() ? mPainter : nullptr;
}

void VXCoreImageBuilder::setPointSet(const QPolygonF& points, const QColor& colour, double width,
                                     const QTransform& matrix, bool closed, Qt::PenStyle style) {
    QPainter* p = active();
    if (!p || points.size() < 2) return;
    // Mapping the points rather than the painter keeps the matrix from scaling the pen width.
    const QPolygonF mapped = matrix.map(points);
    p->setBrush(Qt::NoBrush);
    p->setPen(QPen(colour, width, style));
    if (closed)
        p->drawPolygon(mapped);
    else
        p->drawPolyline(mapped);
}

void VXCoreImageBuilder::fillRect(const QRectF& rect, const QColor& colour) {
    if (QPainter* p = active()) p->fillRect(rect, colour);
}
