#pragma once
// A short notice for the main window to show ("Exposure Activated"): an
// event carrying the widget it is about and its text, posted to the main
// window, which shows the text for a moment. Any thread may post it.

#include <QEvent>
#include <QPointer>
#include <QString>
#include <QWidget>

class VXNotifyPopupEvent : public QEvent {
public:
    VXNotifyPopupEvent(QWidget* widget, const QString& text);
    // The event's registered type.
    static QEvent::Type eventType();
    // Posts a notice to `target` (nothing without one).
    static void post(QObject* target, QWidget* widget, const QString& text);

    QWidget* widget() const { return mWidget.data(); }
    const QString& text() const { return mText; }

private:
    QPointer<QWidget> mWidget;
    QString mText;
};
