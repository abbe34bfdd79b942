#pragma once
// Draws a tool's marks over the view image: outlines given as point sets
// (closed or open, solid or dashed, through a matrix from their points to
// the image) and filled rectangles, antialiased. It draws on the latest view
// image it was given, or through a painter already open on it.
//
// GUI thread only.

#include <QColor>
#include <QPainter>
#include <QPolygonF>
#include <QRectF>
#include <QTransform>

#include <memory>

class QImage;

class VXCoreImageBuilder {
public:
    VXCoreImageBuilder() = default;
    // Draws through `painter` (the view's overlay painter); its state is
    // given back as it was when the builder ends.
    explicit VXCoreImageBuilder(QPainter& painter);
    ~VXCoreImageBuilder();
    VXCoreImageBuilder(const VXCoreImageBuilder&) = delete;
    VXCoreImageBuilder& operator=(const VXCoreImageBuilder&) = delete;

    // The image the next marks go on (null: none, the marks are dropped).
    void setLatestImage(QImage* image);
    // An outline through the points (mapped by `matrix`), closed unless
    // said otherwise; width in image pixels.
    void setPointSet(const QPolygonF& points, const QColor& colour, double width,
                     const QTransform& matrix = QTransform(), bool closed = true,
                     Qt::PenStyle style = Qt::SolidLine);
    void fillRect(const QRectF& rect, const QColor& colour);

private:
    QPainter* active();

    QPainter* mPainter = nullptr; // borrowed, or mOwn
    std::unique_ptr<QPainter> mOwn;
};
