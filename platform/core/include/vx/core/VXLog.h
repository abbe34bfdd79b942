#pragma once
// The process log. Thread-safe: every call writes one whole entry (one line)
// under a lock. Until VXLogOpenFile is called, entries go to stderr.

#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "vx/core/VXResult.h"

enum VXLogLevel : int32_t {
    kVXLogError = 0,
    kVXLogInitFailure = 1,
    kVXLogTrace = 2,
    kVXLogInfo = 3,
};

// Writes one entry as it stands (a trailing newline is dropped, inner
// newlines are kept inside the one entry).
void VXLogWrite(std::string_view text);

// Logs a failing result code at its source; returns the code so a caller can
// write `return VXLogEvent(err, __FILE__, __LINE__);`. 1007 (cancelled) is not
// logged.
VXResult VXLogEvent(VXResult code, const char* file, int line);

// A failure of a library that names its own category ("VXImaging", ...).
void VXLogError(const char* category, VXResult code, const char* file, int line);

// A free-text entry: level (see VXLogLevel), category, code and a printf
// format.
void VXLogWithParams(int32_t level, const char* category, VXResult code, const char* format, ...)
    __attribute__((format(printf, 4, 5)));
void VXLogWithParamsV(int32_t level, const char* category, VXResult code, const char* format, va_list args);

// A failure about one file, logged once per file and session: the first
// failure of a kind (category and code) for a path is written as
// VXLogWithParams writes it; later ones of the same kind for the same path
// are only counted, so a file that is asked for again and again (a cell
// redrawn, a folder shown anew) cannot flood the log. The counts are written
// by VXLogWriteFileFailureRepeats, which VXLogCloseFile runs. True when this
// call wrote the entry.
bool VXLogFileFailure(const char* path, int32_t level, const char* category, VXResult code,
                      const char* format, ...) __attribute__((format(printf, 5, 6)));
// Writes one line per path and kind that failed more than once ("<path>:
// <n> more failures (<category> <code>) after the first"), then forgets
// the counts (the next failure is logged again). How many lines it wrote.
int32_t VXLogWriteFileFailureRepeats();
// How many failures of any kind were counted for a path since its first one
// (0 when none repeated or none was logged).
int64_t VXLogFileFailureRepeatCount(const char* path);

// A printf-style diagnostic line, at most 2047 bytes of text.
void VXLogMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

// The same entry under the names other libraries use: VXLog formats like
// VXLogMessage; VXLogUTF8 and VXLogNoArgs write their text as it is (a "%"
// in it is not a conversion).
void VXLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
void VXLogUTF8(const char* text);
void VXLogNoArgs(const char* text);

// The category VXLogWithParams uses when it is given none (the application
// sets its product name).
void VXLogSetDefaultCategory(const char* category);

// Redirects the log to a file (appending). Returns 0 or an errno value. The
// file is created user-only (0600). Entries written before stay on stderr.
int VXLogOpenFile(const std::string& path);
void VXLogCloseFile();
// The path of the open log file, or empty while logging to stderr.
std::string VXLogFilePath();

// Tests and embedding programs can watch the log: the sink sees every entry
// after it was written. Pass nullptr to remove it.
using VXLogSink = void (*)(std::string_view entry, void* context);
void VXLogSetSink(VXLogSink sink, void* context);

#define VX_LOG_EVENT(code) VXLogEvent((code), __FILE__, __LINE__)

// A "cannot happen" check that never crashes a user's run: when the condition
// is false it logs "soft assert failed: <condition>" with the place once (as
// a 1005 error) and runs the recovery statement that follows, e.g.
//
//   VX_SOFT_ASSERT(plane < planeCount, return kVXErrInternal);
//   VX_SOFT_ASSERT(view != nullptr, continue);
void VXLogSoftAssert(const char* condition, const char* file, int line);
// The recovery runs in the caller's own scope, so "continue" and "break" act
// on the caller's loop; the trailing do-while only takes the semicolon.
#define VX_SOFT_ASSERT(condition, recovery)                                                                  \
    if (condition) [[likely]] {                                                                              \
    } else {                                                                                                 \
        VXLogSoftAssert(#condition, __FILE__, __LINE__);                                                     \
        recovery;                                                                                            \
    }                                                                                                        \
    do {                                                                                                     \
    } while (false)
