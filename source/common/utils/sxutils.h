#pragma once
// Small helpers of the frame: progress lines in the log and whole-file reads.

#include <QString>

class QWidget;

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"

class SXUtils {
public:
    // One line in the application log. Start-up progress lines end with ">",
    // so a start-up that stops shows its last step.
    static void logMessage(const QString& text);
    // Reads a whole file (also a Qt resource path) into a new data value that
    // the caller releases. 0, or the Qt file-error code.
    static VXResult readFileData(const QString& path, CFDataRef* data);
    // The name of the colour profile of the monitor that shows a widget:
    // the display's own profile when the system tells one, else the sRGB
    // display profile's name. 0, or 1026 for a null answer slot.
    static VXResult getMonitorColorProfile(QWidget* widget, QString* profileName);
    // The application's log file; empty when the product has none.
    static QString logFilePath();
};
