#include "vx/widgets/TessolNotify.h"

#include <QCoreApplication>

VXNotifyPopupEvent::VXNotifyPopupEvent(QWidget* widget, const QString& text)
    : QEvent(eventType()), mWidget(widget), mText(text) {}

QEvent::Type VXNotifyPopupEvent::eventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

void VXNotifyPopupEvent::post(QObject* target, QWidget* widget, const QString& text) {
    if (!target) return;
    QCoreApplication::postEvent(target, new VXNotifyPopupEvent(widget, text));
}
