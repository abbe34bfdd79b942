#include "brbatchlog.h"

namespace {

QString plainFormatter(const VXQtLog::LogParams&) {
    return QString();
}

bool levelAtLeast(int level, const VXQtLog::LogParams& channel) {
    return channel.level >= level;
}

// Made once, on first use; a function-local static is built safely even
// when several batch threads reach it at once.
const QString& statusFormat() {
    static const QString format = QStringLiteral("%1: %2 Status %3");
    return format;
}

const QString& lineStatusFormat() {
    static const QString format = QStringLiteral("%1: %2 line %3 %4 Status %5");
    return format;
}

} // namespace

BRBatchLog::BRBatchLog() : mChannelName(QStringLiteral("Batch")) {
    mLog.level = 0;
    mLog.flags = VXQtLog::kLogToFile;
    mLog.formatter = &plainFormatter;
    mLog.levelFilter = &levelAtLeast;
}

void BRBatchLog::logStatus(int32_t status, const QString& text) const {
    if (mLog.level < 0) return;
    // Inserted one by one: a "%" in the text stays as it is.
    VXQtLog::logAtLevel(0, mLog, statusFormat().arg(mChannelName, text, QString::number(status)));
}

void BRBatchLog::logLineStatus(int32_t status, const QString& text, int32_t line,
                               const QString& message) const {
    if (mLog.level < 0) return;
    VXQtLog::logAtLevel(
        0, mLog,
        lineStatusFormat().arg(mChannelName, text, QString::number(line), message, QString::number(status)));
}
