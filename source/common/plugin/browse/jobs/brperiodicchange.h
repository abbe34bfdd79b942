#pragma once
// A debouncer: change() may be called often; the callback runs once after
// `interval` ms without a further change (between one and two intervals
// after the last change: the timer polls at the interval). The owner sets
// interval and the callback directly. Enabled from construction.
//
// noteChange, mQuietPeriodMs, mCallback and onLastUpdateTimeout are the
// same operations and fields under the names the browse jobs use.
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
    void noteChange() { change(); }
    bool isPending() const { return mTimer.isActive(); }

    int32_t interval = 500;
    std::function<void()> callback;
    int32_t& mQuietPeriodMs = interval;
    std::function<void()>& mCallback = callback;

public slots:
    void onLastUpdateTimeout() { onTimeout(); }

private slots:
    void onTimeout();

private:
    QTimer mTimer;
    qint64 mLastChange = 0;
    bool mEnabled = true;
};
