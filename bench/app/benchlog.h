#pragma once
// What the application benches read from a run: the time stamp of a log line
// and the median of the runs' figures.

#include "benchstats.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace benchlog {

// The time stamp of the first log line that contains `text` (invalid when
// no line does).
inline QDateTime stamp(const QString& log, const QString& text) {
    for (const QString& line : log.split('\n'))
        if (line.contains(text)) return QDateTime::fromString(line.left(23), "yyyy-MM-dd HH:mm:ss.zzz");
    return QDateTime();
}

using benchstats::median;

} // namespace benchlog
