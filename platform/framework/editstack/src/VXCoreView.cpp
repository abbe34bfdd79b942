#include "vx/framework/VXCoreView.h"

#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>

#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreViewController.h"
#include "vx/framework/VXCoreViewLayer.h"

namespace {

struct GLProbe {
    bool available = false;
    int version = 0;
    QString description = QStringLiteral("raster");
};

const GLProbe& probe() {
    static const GLProbe result = [] {
        GLProbe p;
        const QString platform = QGuiApplication::platformName();
        // The offscreen and minimal platforms have no display to draw on; a
        // context they might make would render nowhere.
        if (qEnvironmentVariableIsSet("VX_CORE_VIEW_RASTER") || platform == QLatin1String("offscreen") ||
            platform == QLatin1String("minimal") || !qApp)
            return p;
        QOpenGLContext context;
        if (!context.create()) return p;
        QOffscreenSurface surface;
        surface.setFormat(context.format());
        surface.create();
        if (!surface.isValid() || !context.makeCurrent(&surface)) return p;
        QOpenGLFunctions* f = context.functions();
        auto text = [f](GLenum name) {
            const auto* s = reinterpret_cast<const char*>(f->glGetString(name));
            return s ? QString::fromLatin1(s) : QString();
        };
        p.description = text(GL_RENDERER) + QStringLiteral(" / ") + text(GL_VERSION);
        p.version = context.format().majorVersion() * 10 + context.format().minorVersion();
        context.doneCurrent();
        p.available = true;
        return p;
    }();
    return result;
}

// The OpenGL surface: a child that fills the view and paints the same
// content through Qt's OpenGL paint engine.
class VXCoreGLSurface : public QOpenGLWidget {
public:
    explicit VXCoreGLSurface(VXCoreView* view) : QOpenGLWidget(view), mView(view) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    // The content is drawn by the raster engine into one opaque frame, and
    // the surface only shows that frame. Drawn straight with the GL engine,
    // the solid fills here came out black once another view of the window
    // (the navigator) had drawn a picture with transparency: the engines of
    // the window's views share their GL programs and textures.
    void paintGL() override {
        const qreal ratio = devicePixelRatioF();
        const QSize size(qRound(width() * ratio), qRound(height() * ratio));
        if (mFrame.size() != size) mFrame = QImage(size, QImage::Format_RGB32);
        mFrame.setDevicePixelRatio(ratio);
        {
            QPainter raster(&mFrame);
            mView->paintContent(raster, rect());
        }
        QPainter painter(this);
        painter.drawImage(QRectF(rect()), mFrame);
    }

private:
    VXCoreView* mView;
    QImage mFrame;
};

QRectF fitted(const QSize& image, const QRectF& into) {
    if (image.isEmpty() || into.isEmpty()) return QRectF();
    const double s = std::min(into.width() / image.width(), into.height() / image.height());
    const QSizeF size(image.width() * s, image.height() * s);
    return QRectF(into.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// The squares shown under a picture's transparent parts (a canvas larger
// than its photo, a layer that does not cover it), 8 pixels a side.
const QBrush& checkerboard() {
    static const QBrush brush = [] {
        QPixmap tile(16, 16);
        tile.fill(QColor(204, 204, 204));
        QPainter p(&tile);
        p.fillRect(0, 0, 8, 8, QColor(153, 153, 153));
        p.fillRect(8, 8, 8, 8, QColor(153, 153, 153));
        return QBrush(tile);
    }();
    return brush;
}

// `sizeRI`: the size the image stands for at 100 % (a preview may be made
// smaller); the image is drawn stretched to it, over the checkerboard when
// it has transparency.
void drawImage(QPainter& painter, const QImage& image, const QSize& sizeRI, const QRectF& into, double zoom,
               const QPointF& centre) {
    if (image.isNull() || into.isEmpty()) return;
    const QSize ri = sizeRI.isEmpty() ? image.size() : sizeRI;
    painter.save();
    painter.setClipRect(into);
    QRectF target;
    if (zoom <= 0.0) {
        target = fitted(ri, into);
    } else {
        const QSizeF size(ri.width() * zoom, ri.height() * zoom);
        const QPointF topLeft =
            into.center() - QPointF(centre.x() * size.width(), centre.y() * size.height());
        target = QRectF(topLeft, size);
    }
    if (image.hasAlphaChannel()) painter.fillRect(target, checkerboard());
    painter.drawImage(target, image);
    painter.restore();
}

} // namespace

VXCoreView::VXCoreView(QWidget* parent) : QWidget(parent) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The tools follow the pointer without a button held (cursors, brush
    // outlines) and take the space bar.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(16, 16);
    if (openGLAvailable()) {
        mGLSurface = new VXCoreGLSurface(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(mGLSurface);
    }
}

VXCoreView::~VXCoreView() {
    if (mController && mController->view() == this) mController->setView(nullptr);
}

VXCoreViewController* VXCoreView::controller() const {
    return mController.data();
}

bool VXCoreView::openGLAvailable() {
    return probe().available;
}
QString VXCoreView::openGLDescription() {
    return probe().description;
}
int VXCoreView::openGLVersion() {
    return probe().version;
}

void VXCoreView::setController(VXCoreViewController* controller) {
    if (mController == controller) return;
    VXCoreViewController* old = mController.data();
    mController = controller;
    if (old && old->view() == this) old->setView(nullptr);
    if (controller && controller->view() != this) controller->setView(this);
    update();
}

void VXCoreView::update() {
    QWidget::update();
    if (mGLSurface) mGLSurface->update();
}

void VXCoreView::repaint() {
    QWidget::repaint();
    if (mGLSurface) mGLSurface->repaint();
}

void VXCoreView::setNeedsDisplay(bool immediate) {
    if (immediate)
        repaint();
    else
        update();
}

void VXCoreView::simulateMouseMove() {
    if (!mController) return;
    const QPointF local = mapFromGlobal(QCursor::pos());
    QMouseEvent move(QEvent::MouseMove, local, mapToGlobal(local.toPoint()), Qt::NoButton,
                     QGuiApplication::mouseButtons(), QGuiApplication::keyboardModifiers());
    mController->dispatchViewEvent(&move);
}

bool VXCoreView::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
        if (mController) mController->dispatchViewEvent(event);
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void VXCoreView::paintEvent(QPaintEvent*) {
    if (mGLSurface) return; // the surface paints
    QPainter painter(this);
    paintContent(painter, rect());
}

void VXCoreView::paintContent(QPainter& painter, const QRect& rect) {
    VXCoreViewController* c = mController.data();
    painter.fillRect(rect, c ? c->backgroundColor() : palette().color(QPalette::Window));
    if (!c || c->isSleeping()) return;
    // An interaction (a wheel burst, a fast pan) draws without smoothing;
    // its end draws once more with it.
    const bool smooth = !c->isInteracting();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    const QImage edited = c->displayImage();
    const QSize sizeRI = c->displayImageSizeRI();
    const VXPreviewDisplayMode mode = c->displayMode();
    const double zoom = c->zoom();
    const QPointF centre = c->viewCenter();
    if (VXPreviewDisplayModeIsHorizontalPair(mode) || VXPreviewDisplayModeIsVerticalPair(mode)) {
        // The unedited image first (left or top), the edited one second.
        const bool horizontal = VXPreviewDisplayModeIsHorizontalPair(mode);
        const QRectF r(rect);
        const QRectF first = horizontal ? QRectF(r.left(), r.top(), r.width() / 2 - 1, r.height())
                                        : QRectF(r.left(), r.top(), r.width(), r.height() / 2 - 1);
        const QRectF second = horizontal
                                  ? QRectF(r.center().x() + 1, r.top(), r.width() / 2 - 1, r.height())
                                  : QRectF(r.left(), r.center().y() + 1, r.width(), r.height() / 2 - 1);
        if (!edited.isNull()) {
            drawImage(painter, c->composedOriginal(), sizeRI, first, zoom, centre);
            drawImage(painter, edited, sizeRI, second, zoom, centre);
        }
        c->frameDrawn(edited, sizeRI);
        return;
    }
    // Tool layers draw over the single view only: in the pairs their frames
    // would fall on one half of two.
    const QList<VXCoreViewLayer*> layers = c->toolLayers();
    bool wantsFrame = false;
    for (VXCoreViewLayer* layer : layers)
        wantsFrame = wantsFrame || (layer->visible() && layer->hasUpdateOverlayImageCB());
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (wantsFrame) {
        // A layer that makes its overlay from what is shown gets the frame
        // beneath the layers in device pixels, as it appears on screen.
        QImage frame(QSize(qRound(rect.width() * ratio), qRound(rect.height() * ratio)),
                     QImage::Format_RGB32);
        frame.fill(c->backgroundColor());
        {
            QPainter fp(&frame);
            fp.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
            fp.scale(ratio, ratio);
            fp.translate(-rect.topLeft());
            drawImage(fp, edited, sizeRI, QRectF(rect), zoom, centre);
        }
        painter.drawImage(QRectF(rect), frame);
        for (VXCoreViewLayer* layer : layers)
            if (layer->visible() && layer->hasUpdateOverlayImageCB()) layer->updateOverlayImage(frame);
    } else {
        drawImage(painter, edited, sizeRI, QRectF(rect), zoom, centre);
    }
    const auto drawOverlay = [&](const QImage& overlay) {
        if (!overlay.isNull())
            painter.drawImage(QRectF(QPointF(rect.topLeft()) + QPointF(overlay.offset()) / ratio,
                                     QSizeF(overlay.size()) / ratio),
                              overlay);
    };
    for (VXCoreViewLayer* layer : layers) {
        if (!layer->visible()) continue;
        const QImage overlay = layer->overlayImage();
        drawOverlay(overlay);
        painter.save();
        layer->paintOverlay(painter, *c);
        painter.restore();
        for (VXCoreViewLayer* sublayer : layer->sublayers()) {
            if (!sublayer->visible()) continue;
            sublayer->onUpdateOverlayImage(overlay);
            drawOverlay(sublayer->overlayImage());
            painter.save();
            sublayer->paintOverlay(painter, *c);
            painter.restore();
        }
    }
    c->frameDrawn(edited, sizeRI);
    if (auto* nav = qobject_cast<VXCoreViewControllerNav*>(c)) {
        const QRectF shown = fitted(edited.size(), QRectF(rect));
        const QRectF roi = nav->followedROI();
        if (!shown.isEmpty() && roi != QRectF(0, 0, 1, 1)) {
            painter.setPen(QPen(QColor(255, 255, 255, 200), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(QRectF(shown.left() + roi.left() * shown.width(),
                                    shown.top() + roi.top() * shown.height(), roi.width() * shown.width(),
                                    roi.height() * shown.height()));
        }
    }
}

#include "vx/framework/moc_VXCoreView.cpp"
