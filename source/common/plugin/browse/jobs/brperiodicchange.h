#pragma once
// A debouncer: change() may be called often; the callback runs once after
// `interval` ms without a further change. The owner sets interval and the
// callback directly.
//
// GUI thread (the thread that owns the object).

#include <QObject>
#include <QTimer>

#include <cstdint>
#include <functional>

class BRPeriodicChange : public QObject {
    Q_OBJECT
public:
    explicit BRPeriodicChange(QObject* parent = nullptr);

    // Stamps the last change with now, stores the flag and stops the timer.
    void setEnabled(bool enabled);
    bool isEnabled() const { return mEnabled; }
    // When enabled: stamps the last change and starts the timer when it is
    // not running.
    void change();
    bool isPending() const { return mTimer.isActive(); }

    int32_t interval = 500;
    std::function<void()> callback;

private slots:
    void onTimeout();

private:
    QTimer mTimer;
    qint64 mLastChange = 0;
    bool mEnabled = false;
};
