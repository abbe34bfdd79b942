#pragma once
// The log channel a batch job embeds (the HDR, panorama and portrait
// batches): status lines written to the application's log as
//   "Batch: <text> Status <code>" and
//   "Batch: <method> line <n> <message> Status <code>".
// The owner keeps its run's summary in the public fields. A negative
// channel level silences the channel.
//
// No lock of its own: called from the thread that runs its batch job.

#include <QString>

#include <cstdint>

#include "vx/framework/VXQtLog.h"

class BRBatchLog {
public:
    BRBatchLog();

    void logStatus(int32_t status, const QString& text) const;
    void logLineStatus(int32_t status, const QString& text, int32_t line, const QString& message) const;

    // The channel (level 0, the application's log only) and its name.
    VXQtLog::LogParams& channel() { return mLog; }
    const QString& channelName() const { return mChannelName; }
    void setChannelName(const QString& name) { mChannelName = name; }

    // The owning job's own state, untouched here.
    bool mFlag = false;
    int32_t mFailureCount = 0;
    int32_t mValue1 = 0;
    int32_t mValue2 = 0;
    int32_t mLastStatus = 0;
    QString mLastMessage;

private:
    VXQtLog::LogParams mLog;
    QString mChannelName;
};
