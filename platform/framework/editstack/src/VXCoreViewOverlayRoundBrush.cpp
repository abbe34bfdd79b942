/*
 * Paints the round brush outline at the pointer and, when a source is shown, a ring and cross at
 * that source with a faint preview of the pixels it would supply. Radii and pointer are stored by
 * the setters and used directly as painter coordinates; only the photo's rectangle goes through
 * the controller. Painting runs from bottom to top: clone preview, source mark, brush tip, rings,
 * centre indicator.
 */
#include "vx/framework/VXCoreViewOverlayRoundBrush.h"

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

#include <QPainter>
#include <QPainterPath>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <utility>

VXCoreViewOverlayRoundBrush::VXCoreViewOverlayRoundBrush(QObject* parent) : VXCoreViewLayer(parent) {}

// Keeps 0 <= mInner <= mOuter, with non-finite radii turned into 0. The outer radius has to be
// settled first because it is the upper bound of the clamp: setRadii(30, 20) stores 20 for both.
void VXCoreViewOverlayRoundBrush::setRadii(float inner, float outer) {
    mOuter = std::isfinite(outer) ? std::max(0.0f, outer) : 0.0f;
    mInner = std::isfinite(inner) ? std::clamp(inner, 0.0f, mOuter) : 0.0f;
}

void VXCoreViewOverlayRoundBrush::setPointer(const QPointF& local, bool shown) {
    mPointer = local;
    mShown = shown;
}

void VXCoreViewOverlayRoundBrush::paintOverlay(QPainter& painter, const VXCoreViewController& controller) {
    // With source and pointer at the same place the preview would only lay the photo over itself,
    // so it is skipped.
    if (mSourceShown && mShown && mCloneOpacity > 0 && mOuter > 0 && mSource != mPointer) {
        // The shown photo moved so that the source lies under the pointer,
        // clipped to the brush.
        const QImage shown = controller.image();
        const QSize sizeRI = controller.imageSizeRI();
        if (!shown.isNull() && !sizeRI.isEmpty()) {
            // The shift carries the source onto the pointer: a source at (100, 50) and a pointer
            // at (140, 50) move the whole photo by (40, 0).
            const QPointF by = mPointer - mSource;
            // The rectangle comes from the RI size, not the image's own pixel size, so an image of
            // another resolution is scaled to fit.
            const QRectF at(controller.riToLocal(QPointF(0, 0)) + by,
                            controller.riToLocal(QPointF(sizeRI.width(), sizeRI.height())) + by);
            QPainterPath brush;
            brush.addEllipse(mPointer, double(mOuter), double(mOuter));
            painter.save();
            painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
            // Intersecting keeps whatever clip the painter already has, so the preview cannot
            // spill outside it.
            painter.setClipPath(brush, Qt::IntersectClip);
            painter.setOpacity(double(mCloneOpacity));
            painter.drawImage(at, shown);
            painter.restore();
        }
    }
    if (mSourceShown && mOuter > 0) {
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing, true);
        painter.setBrush(Qt::NoBrush);
        for (const auto& [width, colour] : {std::pair<qreal, QColor>(3, QColor(0, 0, 0, 160)),
                                            std::pair<qreal, QColor>(1, QColor(120, 220, 255, 230))}) {
            QPen pen(colour, width);
            pen.setCosmetic(true);
            painter.setPen(pen);
            painter.drawEllipse(mSource, double(mOuter), double(mOuter));
            // The cross arms take 30% of the radius, held between 4 and 10: a radius of 20 gives
            // 6, a radius of 100 gives 10.
            const double s = std::clamp(double(mOuter) * 0.3, 4.0, 10.0);
            painter.drawLine(mSource - QPointF(s, 0), mSource + QPointF(s, 0));
            painter.drawLine(mSource - QPointF(0, s), mSource + QPointF(0, s));
        }
        painter.restore();
    }
    // The source mark above does not depend on the pointer being shown; everything from here on
    // does.
    if (!mShown || mOuter <= 0) return;
    if (!mBrushImage.isNull()) {
        // The tip fitted into the outline's square, turned by the angle.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
        // Translating before rotating makes the tip turn about the pointer, which is why its
        // rectangle is centred on the origin.
        painter.translate(mPointer);
        painter.rotate(double(mAngle));
        painter.setOpacity(0.5);
        const double r = double(mOuter);
        painter.drawImage(QRectF(-r, -r, 2 * r, 2 * r), mBrushImage);
        painter.restore();
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setBrush(Qt::NoBrush);
    // A dark and a light ring, so the outline shows on any photo.
    const auto ring = [&](double r, qreal width, const QColor& colour, Qt::PenStyle style) {
        QPen pen(colour, width, style);
        // A cosmetic pen keeps its width whatever transform the painter carries.
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawEllipse(mPointer, r, r);
    };
    ring(mOuter, 3, QColor(0, 0, 0, 160), Qt::SolidLine);
    ring(mOuter, 1, QColor(255, 255, 255, 230), Qt::SolidLine);
    // The inner ring is left out when it would nearly merge with the outer one or shrink to a dot:
    // with an outer radius of 20, an inner of 19.5 is skipped and 10 is drawn.
    if (mInner > 1 && mInner < mOuter - 1) ring(mInner, 1, QColor(255, 255, 255, 200), Qt::DashLine);
    // Any non-zero indicator draws a horizontal bar, and 2 adds the vertical one to make a plus.
    if (mIndicator != 0) {
        const double s = std::clamp(double(mOuter) * 0.25, 3.0, 8.0);
        QPen pen(QColor(255, 255, 255, 230), 1.5);
        pen.setCosmetic(true);
        painter.setPen(pen);
        painter.drawLine(mPointer - QPointF(s, 0), mPointer + QPointF(s, 0));
        if (mIndicator == 2) painter.drawLine(mPointer - QPointF(0, s), mPointer + QPointF(0, s));
    }
    painter.restore();
}
