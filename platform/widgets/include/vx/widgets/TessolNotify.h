#pragma once
// A short notice for the main window to show ("Exposure Activated"): an
// event carrying the widget it is about and its text, posted to the main
// window, which shows the text for a moment. Any thread may post it.

#include <QEvent>
#include <QLabel>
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

// The notice itself: a short text over the top middle of the widget it is
// about, gone after a moment (or when another notice replaces it: one per
// widget). The main window shows the events above with it.
class VXNotifyPopup : public QLabel {
public:
    // How long a notice stays: a confirmation, and a sentence to read (why
    // a step did nothing).
    static constexpr int kShownMs = 1500;
    static constexpr int kLongShownMs = 6000;
    // The room kept free on each side of a notice in its area.
    static constexpr int kMargin = 16;
    // Shows `text` over `area` (nothing without one) for `shownMs`;
    // answers the notice.
    static VXNotifyPopup* showOver(QWidget* area, const QString& text, int shownMs = kShownMs);
    // The notice shown over `area` now, if any.
    static VXNotifyPopup* shownOver(QWidget* area);

private:
    explicit VXNotifyPopup(QWidget* area);
    void place();
    class QTimer* mTimer = nullptr;
};
