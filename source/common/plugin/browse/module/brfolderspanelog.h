#pragma once
// The folders pane's own trace channel, so that the pane can be traced on
// its own at a chosen depth. Levels: 1 information (operations, additions,
// removals), 2 debug (model insertions, root changes), 3 trace (index
// lookups). Level 0, the default, writes nothing and builds no text.

#include <QString>

#include "vx/framework/VXQtLog.h"

struct BRFoldersPaneLog : public VXQtLog::LogParams {
    // Output flags as the pane's diagnostics switch gives them.
    enum : int { kToMakersLog = 1, kToDebugOutput = 2 };

    int level = 0;
    QString category;

    static BRFoldersPaneLog* instance();
    // Sets the level and the output flags (kToMakersLog, kToDebugOutput).
    static void setLevel(int level, int outputFlags);
    static bool wants(int level);
    // Writes a line when the level is wanted. Build the text inside the
    // macro below so nothing is assembled at a level the channel refuses.
    static void write(int level, const QString& line);
};

#define BRFP_TRACE(lvl, text)                                                                                \
    do {                                                                                                     \
        if (BRFoldersPaneLog::wants(lvl)) BRFoldersPaneLog::write(lvl, (text));                              \
    } while (0)
