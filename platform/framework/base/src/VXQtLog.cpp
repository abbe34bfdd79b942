/*
 * Builds log lines from labels, texts, numbers and flags, and passes Qt's own messages to the log
 * as well. The loggers that take a level first ask the channel's filter, so a line is put together
 * only when it is wanted; logMessage then picks the outputs from the channel's flags. The three
 * helpers that return a QString ask no filter and write nothing. The handler set by
 * installMessageHandler uses no channel and calls VXLogWithParams directly.
 */
#include "vx/framework/VXQtLog.h"

#include <QByteArray>
#include <cstdio>

#include "vx/core/VXLog.h"

// The level is not known here, so a direct call goes past the channel's filter. The two flags are
// tested apart: one line can go to both outputs or to neither.
void VXQtLog::logMessage(const LogParams& channel, const QString& line) {
    if (channel.flags & kLogToDebug) {
        // The prefix goes to stderr alone; the other output gets the bare line.
        QString prefix = channel.formatter ? channel.formatter(channel) : QString();
        std::fprintf(stderr, "%s%s\n", prefix.toUtf8().constData(), line.toUtf8().constData());
    }
    if (channel.flags & kLogToFile) VXLogNoArgs(line.toUtf8().constData());
}

namespace {
// A channel without a filter counts as a refusal, so the level-taking loggers write nothing to it.
bool wanted(int level, const VXQtLog::LogParams& channel) {
    return channel.levelFilter && channel.levelFilter(level, channel);
}
QString num(int n) {
    return QString::number(n);
}
QString flag(bool b) {
    return b ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

void VXQtLog::logAtLevel(int level, const LogParams& channel, const QString& text) {
    if (!wanted(level, channel)) return;
    logMessage(channel, text);
}

void VXQtLog::logStringLabel(int level, const LogParams& channel, const char* prefix, const QString& text,
                             const char* label) {
    if (!wanted(level, channel)) return;
    logMessage(channel, QLatin1String(prefix) + text + QLatin1String(label));
}

void VXQtLog::logStringLabelNumber(int level, const LogParams& channel, const char* prefix,
                                   const QString& text, const char* label, int number) {
    if (!wanted(level, channel)) return;
    // The labels bring their own spacing: "Read ", "a.jpg", ": " and 3 give "Read a.jpg: 3".
    logMessage(channel, QLatin1String(prefix) + text + QLatin1String(label) + num(number));
}

void VXQtLog::logStringLabelNumberLabel(int level, const LogParams& channel, const char* prefix,
                                        const QString& text, const char* label, int number,
                                        const char* label2) {
    if (!wanted(level, channel)) return;
    logMessage(channel,
               QLatin1String(prefix) + text + QLatin1String(label) + num(number) + QLatin1String(label2));
}

void VXQtLog::logStringLabelBoolLabel(int level, const LogParams& channel, const char* prefix,
                                      const QString& text, const char* label, bool value,
                                      const char* label2) {
    if (!wanted(level, channel)) return;
    logMessage(channel,
               QLatin1String(prefix) + text + QLatin1String(label) + flag(value) + QLatin1String(label2));
}

void VXQtLog::logNumberLabelNumber(int level, const LogParams& channel, const char* prefix, int number,
                                   const char* label, int number2) {
    if (!wanted(level, channel)) return;
    logMessage(channel, QLatin1String(prefix) + num(number) + QLatin1String(label) + num(number2));
}

void VXQtLog::logNumberLabelStringLabelNumber(int level, const LogParams& channel, const char* prefix,
                                              int number, const char* label, const QString& text,
                                              const char* label2, int number2) {
    if (!wanted(level, channel)) return;
    logMessage(channel, QLatin1String(prefix) + num(number) + QLatin1String(label) + text +
                            QLatin1String(label2) + num(number2));
}

QString VXQtLog::labelNumber(const char* label, int number) {
    return QLatin1String(label) + num(number);
}
QString VXQtLog::numberLabel(int number, const char* label) {
    return num(number) + QLatin1String(label);
}
QString VXQtLog::joinLabelBoolLabel(const QString& text, const char* label, bool value, const char* label2,
                                    const QString& text2) {
    return text + QLatin1String(label) + flag(value) + QLatin1String(label2) + text2;
}

namespace {

void qtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
    int level = kVXLogInfo;
    if (type == QtWarningMsg) level = kVXLogTrace;
    // Fatal messages share the error level; what sets them apart is the abort after logging.
    if (type == QtCriticalMsg || type == QtFatalMsg) level = kVXLogError;
    // Handed over as an argument, never as the format: it comes out exactly
    // as Qt wrote it, "%" and all.
    VXLogWithParams(level, "Qt", 0, "%s", message.toUtf8().constData());
    // The message is handed to the log before the process ends here, without a return to Qt.
    if (type == QtFatalMsg) std::abort();
}

} // namespace

void VXQtLog::installMessageHandler() {
    // The handler holds for the whole process, and the previous one, which this call returns, is
    // not kept.
    qInstallMessageHandler(qtMessage);
}
