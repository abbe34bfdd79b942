/*
 * Turns mouse events over the photo into colours. The layer added in Init hands events to onMouse,
 * which has sampleView map the pointer from view coordinates to a pixel of the controller's image
 * and averageColor reduce the pixels there to one colour. mPressed ties moves and the release to a
 * left press, and mColor holds the last successful reading between them, so a failed reading
 * leaves the colour as it was.
 */
#include "SXEyeDropperToolCtrlr2.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

bool SXEyeDropperToolCtrlr2::averageColor(const QImage& image, const QPoint& at, QColor* out) {
    if (image.isNull()) return false;
    // At (0, 0) the square starts at (-1, -1) and the cut leaves 2 x 2 pixels; a point one pixel
    // outside the image still touches its edge.
    const QRect cut = QRect(at.x() - 1, at.y() - 1, 3, 3).intersected(image.rect());
    if (cut.isEmpty()) return false;
    // 16-bit images keep their precision until the mean is rounded.
    const QImage pixels = image.copy(cut).convertToFormat(QImage::Format_RGBA64);
    double r = 0, g = 0, b = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            r += row[x].red();
            g += row[x].green();
            b += row[x].blue();
        }
    }
    // Pixel count times the 16-bit full scale, so sum / n runs from 0 to 1: nine pixels at 65535
    // sum to 589815, which equals n and gives 255.
    const double n = double(pixels.width()) * pixels.height() * 65535.0;
    const auto level = [n](double sum) { return std::clamp(int(sum / n * 255.0 + 0.5), 0, 255); };
    *out = QColor(level(r), level(g), level(b));
    return true;
}

VXResult SXEyeDropperToolCtrlr2::Init(KMFCursorChanger* cursorChanger, KMFHost* host,
                                      VXCoreViewController* controller) {
    if (VXResult err = SXToolCtrlr2::Init(cursorChanger, host, controller)) return err;
    addMouseLayer(controller, objectName().isEmpty() ? QStringLiteral("Eye Dropper Tool") : objectName(),
                  [this](QMouseEvent* event) { onMouse(event); });
    return kVXNoErr;
}

void SXEyeDropperToolCtrlr2::SetVisible(bool on) {
    // Base first: UpdateCursor asks IsVisible, which has to tell the new state.
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void SXEyeDropperToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
}

bool SXEyeDropperToolCtrlr2::sampleView(VXCoreViewController* controller, const QPointF& local, QColor* out) {
    if (!controller || !controller->view() || !controller->pointInPhotoRect(local)) return false;
    const QSize sizeRI = controller->imageSizeRI();
    if (sizeRI.isEmpty()) return false;
    // The edited pixels as the view holds them (never a mask display laid
    // over them), already in the screen's profile.
    const QImage image = controller->image();
    if (image.isNull()) return false;
    const QPointF ri = controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    // Scales from the photo's size to the held image's: with 1000 pixels held for 4000, x 2001.5
    // gives 500.375, so pixel 500.
    const QPoint at(int(std::floor(ri.x() * image.width() / sizeRI.width())),
                    int(std::floor(ri.y() * image.height() / sizeRI.height())));
    return averageColor(image, at, out);
}

void SXEyeDropperToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    QColor color;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton) return;
        // Set even when the reading fails, so a drag begun beside the photo starts to read once it
        // enters.
        mPressed = true;
        if (sample(event->localPos(), &color)) {
            mColor = color;
            emit colorSelectedChanging(mColor);
        }
        break;
    case QEvent::MouseMove:
        if (!mPressed || !sample(event->localPos(), &color)) return;
        mColor = color;
        emit colorSelectedChanging(mColor);
        break;
    case QEvent::MouseButtonRelease:
        if (!mPressed) return;
        mPressed = false;
        emit colorSelected(mColor);
        break;
    default:
        break;
    }
}

#include "moc_SXEyeDropperToolCtrlr2.cpp"
