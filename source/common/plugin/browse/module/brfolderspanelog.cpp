/*
 * Gives the folders pane one shared log channel, created on first use, with its own line prefix
 * and level filter. The trace macro asks wants() before its text is built, and write() applies the
 * same filter again before it passes the line to VXQtLog.
 */
#include "brfolderspanelog.h"

#include <QDateTime>

namespace {

QString formatLine(const VXQtLog::LogParams& channel) {
    const auto& log = static_cast<const BRFoldersPaneLog&>(channel);
    QString prefix = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(' ');
    if (!log.category.isEmpty()) prefix += QLatin1Char(' ') + log.category + QLatin1Char(' ');
    return prefix;
}

bool filterLevel(int level, const VXQtLog::LogParams& channel) {
    // The channel's level is a ceiling: at level 2 a line of level 1 or 2 passes and one of level
    // 3 is refused.
    return static_cast<const BRFoldersPaneLog&>(channel).level >= level;
}

} // namespace

BRFoldersPaneLog* BRFoldersPaneLog::instance() {
    static BRFoldersPaneLog* log = [] {
        auto* l = new BRFoldersPaneLog();
        l->flags = VXQtLog::kLogToFile;
        l->formatter = &formatLine;
        l->levelFilter = &filterLevel;
        return l;
    }();
    return log;
}

// The flags are rebuilt from zero, so outputFlags 0 clears both outputs whatever the level, and 3
// sets both.
void BRFoldersPaneLog::setLevel(int level, int outputFlags) {
    BRFoldersPaneLog* log = instance();
    log->level = level;
    int flags = 0;
    if (outputFlags & kToMakersLog) flags |= VXQtLog::kLogToFile;
    if (outputFlags & kToDebugOutput) flags |= VXQtLog::kLogToDebug;
    log->flags = flags;
}

bool BRFoldersPaneLog::wants(int level) {
    const BRFoldersPaneLog* log = instance();
    return log->levelFilter(level, *log);
}

void BRFoldersPaneLog::write(int level, const QString& line) {
    BRFoldersPaneLog* log = instance();
    if (log->levelFilter(level, *log)) VXQtLog::logMessage(*log, line);
}
