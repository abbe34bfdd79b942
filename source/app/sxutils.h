#pragma once
// Small helpers of the frame: progress lines in the log and whole-file reads.

#include <QString>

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
};
