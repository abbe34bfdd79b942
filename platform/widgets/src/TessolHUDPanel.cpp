/*
 * Draws a floating panel the user can drag inside its parent. showAt() restores a stored position
 * through placement(), which falls back to a corner when the position no longer fits. A finished
 * drag reports the new position with moved().
 */
#include "vx/widgets/TessolHUDPanel.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>

#include <algorithm>

namespace {
constexpr int kHudInset = 12;
} // namespace

TessolHUDPanel::TessolHUDPanel(const QString& name, QWidget* parent) : QFrame(parent) {
    setObjectName(name);
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
    setStyleSheet(QStringLiteral("#%1 { background-color: rgba(30, 30, 30, 230); border: 1px "
                                 "solid #777; border-radius: 4px; } QLabel { color: white; }")
                      .arg(name));
    hide();
}

// stored and view are in the parent's coordinates, screens in desktop ones; viewOrigin converts
// between them. The stored place is kept if the whole panel lies inside the view and inside one
// screen. A point of (0, 0) counts as nothing stored.
QPoint TessolHUDPanel::placement(const QPoint& stored, const QSize& panel, const QRect& view,
                                 const QPoint& viewOrigin, const QList<QRect>& screens) {
    const QRect at(stored, panel);
    const QRect onDesktop = at.translated(viewOrigin);
    const bool onScreen = std::any_of(screens.begin(), screens.end(),
                                      [&](const QRect& screen) { return screen.contains(onDesktop); });
    if (!stored.isNull() && view.contains(at) && onScreen) return stored;
    // The view's top-left corner, inset, and kept inside a small view.
    const int x = std::max(view.left(), std::min(view.left() + kHudInset, view.right() + 1 - panel.width()));
    // bottom() is one less than the edge, hence the + 1. A panel 100 high in a view 105 high gets
    // y = min(12, 5) = 5; in a view 80 high the outer max gives 0.
    const int y = std::max(view.top(), std::min(view.top() + kHudInset, view.bottom() + 1 - panel.height()));
    return QPoint(x, y);
}

void TessolHUDPanel::showAt(const QPoint& stored) {
    QWidget* view = parentWidget();
    adjustSize();
    if (view) {
        QList<QRect> screens;
        for (QScreen* screen : QGuiApplication::screens())
            screens << screen->geometry();
        move(placement(stored, size(), view->rect(), view->mapToGlobal(QPoint(0, 0)), screens));
    }
    show();
    raise();
}

void TessolHUDPanel::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        mDragging = true;
        // Where the panel was gripped, so that the same spot stays under the pointer as it moves.
        mGrab = event->pos();
    }
    QFrame::mousePressEvent(event);
}

void TessolHUDPanel::mouseMoveEvent(QMouseEvent* event) {
    if (mDragging && parentWidget()) {
        const QRect view = parentWidget()->rect();
        QPoint to = mapToParent(event->pos()) - mGrab;
        to.setX(std::clamp(to.x(), view.left(), std::max(view.left(), view.right() + 1 - width())));
        to.setY(std::clamp(to.y(), view.top(), std::max(view.top(), view.bottom() + 1 - height())));
        move(to);
    }
    QFrame::mouseMoveEvent(event);
}

void TessolHUDPanel::mouseReleaseEvent(QMouseEvent* event) {
    if (mDragging && event->button() == Qt::LeftButton) {
        mDragging = false;
        // Sent after a click without movement as well.
        emit moved(pos());
    }
    QFrame::mouseReleaseEvent(event);
}

#include "vx/widgets/moc_TessolHUDPanel.cpp"
