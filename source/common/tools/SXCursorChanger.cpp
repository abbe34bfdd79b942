/*
 * Routes the setters defined here through SetCursor, so the remembered cursor and the widget's
 * change together; setWidget does not reapply the remembered one, so a new widget waits for the
 * next call.
 */
#include "SXCursorChanger.h"

#include <QPixmap>

#include "vx/widgets/TessolIcons.h"

SXCursorChanger::SXCursorChanger(QWidget* widget) : mWidget(widget) {}

void SXCursorChanger::SetCursor(const QCursor& cursor) {
    mCursor = cursor;
    // The pointer turns null by itself once the widget is destroyed; later calls then only
    // remember.
    if (mWidget) mWidget->setCursor(cursor);
}

void SXCursorChanger::SetCursorImage(const QString& resource, int hotX, int hotY) {
    const QPixmap image = VXWidgetsLoadPixmap(resource);
    if (image.isNull()) {
        SetCursor(QCursor(Qt::ArrowCursor));
        return;
    }
    // -1, -1: the image's centre.
    SetCursor(QCursor(image, hotX, hotY));
}

QCursor SXCursorChanger::GetCursor() const {
    return mCursor;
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
