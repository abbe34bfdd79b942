/*
 * Holds back a callback until changes have stopped coming, with one repeating timer and the time
 * of the last change.
 */
#include "brperiodicchange.h"

#include <QDateTime>

BRPeriodicChange::BRPeriodicChange(QObject* parent) : QObject(parent) {
    mTimer.setObjectName(QStringLiteral("mTimer"));
    connect(&mTimer, &QTimer::timeout, this, &BRPeriodicChange::onTimeout);
}

void BRPeriodicChange::setEnabled(bool enabled) {
    mLastChange = QDateTime::currentMSecsSinceEpoch();
    mEnabled = enabled;
    mTimer.stop();
}

void BRPeriodicChange::change() {
    if (!mEnabled) return;
    mLastChange = QDateTime::currentMSecsSinceEpoch();
    if (!mTimer.isActive()) mTimer.start(interval);
}

void BRPeriodicChange::onTimeout() {
    // A burst of changes keeps the timer running; the callback waits for a
    // quiet interval.
    if (QDateTime::currentMSecsSinceEpoch() - mLastChange < interval) return;
    // Stopped before the callback, so that a change() made inside it can start the timer again;
    // stopping afterwards would lose that change.
    mTimer.stop();
    if (mEnabled && callback) callback();
}

#include "moc_brperiodicchange.cpp"
