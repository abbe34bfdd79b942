#pragma once
// Log channels of the framework and the bridge that routes Qt's own
// messages into the application log.

#include <QString>

class VXQtLog {
public:
    enum : int {
        kLogToFile = 1 << 1,  // bit 1: the application log
        kLogToDebug = 1 << 2, // bit 2: the debug output
    };

    // A trace channel. Both callbacks are always set: the filter says
    // whether lines of a level are written, the formatter gives the prefix of
    // debug-output lines.
    struct LogParams {
        int flags = kLogToFile;
        QString (*formatter)(const LogParams& channel) = nullptr;
        bool (*levelFilter)(int level, const LogParams& channel) = nullptr;
        void* context = nullptr;
        // The channel's own level and name, for channels whose filter and
        // formatter read them (the print module's, for one).
        int level = 0;
        QString name;
    };

    // One line through a channel when its filter wants the level.
    static void logAtLevel(int level, const LogParams& channel, const QString& text);

    // Writes a finished line as the channel's flags say.
    static void logMessage(const LogParams& channel, const QString& line);

    // Builders: each asks the channel's filter first and joins its pieces
    // into one line only when the level is wanted.
    static void logStringLabel(int level, const LogParams& channel, const char* prefix, const QString& text,
                               const char* label);
    static void logStringLabelNumber(int level, const LogParams& channel, const char* prefix,
                                     const QString& text, const char* label, int number);
    static void logStringLabelNumberLabel(int level, const LogParams& channel, const char* prefix,
                                          const QString& text, const char* label, int number,
                                          const char* label2);
    static void logStringLabelBoolLabel(int level, const LogParams& channel, const char* prefix,
                                        const QString& text, const char* label, bool flag,
                                        const char* label2);
    static void logNumberLabelNumber(int level, const LogParams& channel, const char* prefix, int number,
                                     const char* label, int number2);
    static void logNumberLabelStringLabelNumber(int level, const LogParams& channel, const char* prefix,
                                                int number, const char* label, const QString& text,
                                                const char* label2, int number2);
    static QString labelNumber(const char* label, int number);
    static QString numberLabel(int number, const char* label);
    static QString joinLabelBoolLabel(const QString& text, const char* label, bool flag, const char* label2,
                                      const QString& text2);

    // Routes qDebug/qWarning/... into the application log. A message is an
    // argument of the printf-style logger, never its format, so it is logged
    // as it was written.
    static void installMessageHandler();
};
