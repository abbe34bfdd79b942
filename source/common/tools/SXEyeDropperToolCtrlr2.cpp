#include "SXEyeDropperToolCtrlr2.h"

#include <QCursor>
#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <vector>

#include "vx/framework/VXCoreView.h"
#include "vx/framework/VXCoreViewController.h"

namespace {

// The screen's profile the view's pixels were made for: the named one, or
// sRGB when the name is empty or names nothing usable (as the view shows
// it). Opened once per name; GUI thread only.
VXColorProfileRef screenProfile(const QString& name) {
    static QString cachedName;
    static VXColorProfileOwner cached;
    static bool cachedValid = false;
    if (!cachedValid || name != cachedName) {
        VXColorProfileOwner made;
        if (!name.isEmpty()) {
            const QByteArray utf8 = name.toUtf8();
            if (VXColorProfileCreateWithName(utf8.constData(), made.out()) != kVXNoErr ||
                VXColorProfileGetColorSpaceType(made.get()) != kVXColorSpaceRGB)
                made.reset();
        }
        if (!made && VXColorProfileCreateStandard(kVXColorProfileSRGB, made.out()) != kVXNoErr) made.reset();
        cached = std::move(made);
        cachedName = name;
        cachedValid = true;
    }
    return cached.get();
}

VXColorProfileRef workingProfile() {
    static VXColorProfileOwner working = [] {
        VXColorProfileOwner made;
        if (VXColorProfileCreateStandard(kVXColorProfileProPhoto22, made.out()) != kVXNoErr) made.reset();
        return made;
    }();
    return working.get();
}

} // namespace

bool SXEyeDropperToolCtrlr2::averageColor(const QImage& image, const QPoint& at, QColor* out,
                                          VXColorProfileRef from, VXColorProfileRef to) {
    if (image.isNull()) return false;
    const QRect cut = QRect(at.x() - 1, at.y() - 1, 3, 3).intersected(image.rect());
    if (cut.isEmpty()) return false;
    // 16-bit images keep their precision until the mean is rounded.
    const QImage pixels = image.copy(cut).convertToFormat(QImage::Format_RGBA64);
    std::vector<float> values;
    values.reserve(size_t(pixels.width()) * pixels.height() * 3);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgba64*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            values.push_back(row[x].red() / 65535.0f);
            values.push_back(row[x].green() / 65535.0f);
            values.push_back(row[x].blue() / 65535.0f);
        }
    }
    // Each pixel is converted before the mean, as a read of the pixels in
    // the other profile would give them.
    if (from && to && from != to &&
        VXColorProfileConvertColorsFloat(from, to, values.data(), values.data(), values.size() / 3) !=
            kVXNoErr)
        return false;
    double sum[3] = {0, 0, 0};
    for (size_t i = 0; i < values.size(); ++i)
        sum[i % 3] += std::clamp(values[i], 0.0f, 1.0f);
    const double n = double(values.size() / 3);
    const auto level = [n](double total) { return std::clamp(int(total / n * 255.0 + 0.5), 0, 255); };
    *out = QColor(level(sum[0]), level(sum[1]), level(sum[2]));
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
    SXToolCtrlr2::SetVisible(on);
    UpdateCursor();
}

void SXEyeDropperToolCtrlr2::UpdateCursor() {
    if (!IsEnabled() || !IsVisible() || !cursorChanger()) return;
    cursorChanger()->SetCursor(QCursor(Qt::CrossCursor));
}

bool SXEyeDropperToolCtrlr2::sampleView(VXCoreViewController* controller, const QPointF& local, QColor* out,
                                        bool workingValues) {
    if (!controller || !controller->view() || !controller->pointInPhotoRect(local)) return false;
    const QSize sizeRI = controller->imageSizeRI();
    if (sizeRI.isEmpty()) return false;
    // The edited pixels as the view holds them (never a mask display laid
    // over them): the stack's working colours converted to the screen's
    // profile. Working values are those pixels taken back to the working
    // profile (colours the screen cannot show come back at its gamut's edge).
    const QImage image = controller->image();
    if (image.isNull()) return false;
    const QPointF ri = controller->worldToRI(controller->localToWorld(controller->pointToPix(local)));
    const QPoint at(int(std::floor(ri.x() * image.width() / sizeRI.width())),
                    int(std::floor(ri.y() * image.height() / sizeRI.height())));
    if (!workingValues) return averageColor(image, at, out);
    VXColorProfileRef screen = screenProfile(controller->displayProfileName());
    VXColorProfileRef working = workingProfile();
    if (!screen || !working) return false;
    return averageColor(image, at, out, screen, working);
}

void SXEyeDropperToolCtrlr2::onMouse(QMouseEvent* event) {
    if (!event) return;
    QColor color;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (event->button() != Qt::LeftButton) return;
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
