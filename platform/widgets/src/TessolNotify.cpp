/*
 * Shows a short message over a widget and hides it after a set time. The popup is a child label of
 * the area, found again by its object name and reused, so a new text replaces the one on show. An
 * event type of its own can carry a text and its widget to another object through the event loop.
 */
#include "vx/widgets/TessolNotify.h"

#include <QCoreApplication>
#include <QTimer>
#include <QWidget>

#include <algorithm>

VXNotifyPopupEvent::VXNotifyPopupEvent(QWidget* widget, const QString& text)
    : QEvent(eventType()), mWidget(widget), mText(text) {}

QEvent::Type VXNotifyPopupEvent::eventType() {
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

// The event queue takes ownership and deletes the event after delivery, so it has to come from
// new.
void VXNotifyPopupEvent::post(QObject* target, QWidget* widget, const QString& text) {
    if (!target) return;
    QCoreApplication::postEvent(target, new VXNotifyPopupEvent(widget, text));
}

VXNotifyPopup::VXNotifyPopup(QWidget* area) : QLabel(area), mTimer(new QTimer(this)) {
    setObjectName(QStringLiteral("VXNotifyPopup"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAlignment(Qt::AlignCenter);
    setStyleSheet(QStringLiteral("QLabel#VXNotifyPopup { background: rgba(20, 20, 20, 210); color: white;"
                                 " border-radius: 6px; padding: 8px 18px; font-size: 14px; }"));
    mTimer->setSingleShot(true);
    connect(mTimer, &QTimer::timeout, this, &QWidget::hide);
}

VXNotifyPopup* VXNotifyPopup::shownOver(QWidget* area) {
    if (!area) return nullptr;
    auto* popup =
        area->findChild<VXNotifyPopup*>(QStringLiteral("VXNotifyPopup"), Qt::FindDirectChildrenOnly);
    return popup && popup->isVisible() ? popup : nullptr;
}

VXNotifyPopup* VXNotifyPopup::showOver(QWidget* area, const QString& text, int shownMs) {
    if (!area) return nullptr;
    auto* popup =
        area->findChild<VXNotifyPopup*>(QStringLiteral("VXNotifyPopup"), Qt::FindDirectChildrenOnly);
    if (!popup) popup = new VXNotifyPopup(area);
    popup->setText(text);
    // A sentence wider than the area it is about wraps inside it, so that
    // none of it is cut off at the area's edges.
    popup->setWordWrap(false);
    // A reused popup may still have the fixed size of a wrapped text, which would keep adjustSize
    // from fitting the new one.
    popup->setMinimumSize(0, 0);
    popup->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    popup->adjustSize();
    const int room = std::max(120, area->width() - 2 * kMargin);
    if (popup->width() > room) {
        popup->setWordWrap(true);
        popup->setFixedWidth(room);
        popup->setFixedHeight(popup->heightForWidth(room));
    }
    popup->place();
    popup->show();
    popup->raise();
    // Starting a running timer begins the full time again.
    popup->mTimer->start(shownMs);
    return popup;
}

void VXNotifyPopup::place() {
    const QWidget* area = parentWidget();
    if (!area) return;
    // A 300 by 40 popup in an 800 by 600 area lands at x = 250, y = 48; in an area 60 high, y is
    // 20.
    move(std::max(0, (area->width() - width()) / 2), std::min(48, std::max(0, area->height() - height())));
}
