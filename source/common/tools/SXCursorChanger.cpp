#include "SXCursorChanger.h"

#include <QPixmap>

SXCursorChanger::SXCursorChanger(QWidget* widget) : mWidget(widget) {}

void SXCursorChanger::SetCursor(const QCursor& cursor) {
    mCursor = cursor;
    if (mWidget) mWidget->setCursor(cursor);
}

void SXCursorChanger::SetCursorImage(const QString& resource, int hotX, int hotY) {
    const QPixmap image(resource);
    SetCursor(image.isNull() ? QCursor(Qt::ArrowCursor) : QCursor(image, hotX, hotY));
}

QCursor SXCursorChanger::GetCursor() const {
    return mWidget ? mWidget->cursor() : mCursor;
}

// The frame draws no cursor images of its own yet: the nearest system
// shapes stand for the pan and zoom cursors.
void SXCursorChanger::SetPanCursor() {
    SetCursor(QCursor(Qt::OpenHandCursor));
}

void SXCursorChanger::SetZoomInCursor() {
    SetCursor(QCursor(Qt::CrossCursor));
}

void SXCursorChanger::SetZoomOutCursor() {
    SetCursor(QCursor(Qt::CrossCursor));
}

void SXCursorChanger::SetBlankCursor() {
    SetCursor(QCursor(Qt::BlankCursor));
}

void SXCursorChanger::SetArrowCursor() {
    SetCursor(QCursor(Qt::ArrowCursor));
}

void SXCursorChanger::SetCrossCursor() {
    SetCursor(QCursor(Qt::CrossCursor));
}

#include "moc_SXCursorChanger.cpp"
