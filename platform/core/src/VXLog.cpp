#include "vx/core/VXLog.h"
#include "vx/core/VXLogHold.h"

#include <cerrno>
#include <chrono>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct LogState {
    std::mutex lock;
    int fd = -1; // -1: stderr
    std::string path;
    VXLogSink sink = nullptr;
    void* sinkContext = nullptr;
    std::string defaultCategory;
};

// The files that failed this session, by path and kind, with the failures
// that came after the first. Its own lock: the entry is written outside it.
struct FileFailures {
    std::mutex lock;
    std::map<std::tuple<std::string, std::string, VXResult>, int64_t> repeats;
};

FileFailures& fileFailures() {
    static FileFailures* f = new FileFailures;
    return *f;
}

LogState& state() {
    // Never destroyed: workers may still log while static destructors run.
    static LogState* s = new LogState;
    return *s;
}

const char* baseName(const char* file) {
    if (!file) return "?";
    const char* slash = file;
    for (const char* p = file; *p; ++p)
        if (*p == '/' || *p == '\\') slash = p + 1;
    return slash;
}

std::string timestamp() {
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    localtime_r(&t, &tm);
    auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d.%03d", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, static_cast<int>(ms));
    return buf;
}

void writeAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

std::string vformat(const char* format, va_list args) {
    char buf[2048];
    va_list copy;
    va_copy(copy, args);
    int n = std::vsnprintf(buf, sizeof buf, format ? format : "", copy);
    va_end(copy);
    if (n < 0) return std::string();
    return std::string(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
}

// The innermost hold of this thread, if any.
thread_local std::vector<std::string>* tHeld = nullptr;

} // namespace

VXLogHold::VXLogHold() : mOuter(tHeld) {
    tHeld = &mEntries;
}

VXLogHold::~VXLogHold() {
    tHeld = mOuter;
}

std::vector<std::string> VXLogHold::take() {
    std::vector<std::string> kept;
    kept.swap(mEntries);
    return kept;
}

void VXLogWriteHeld(const std::vector<std::string>& entries) {
    for (const std::string& e : entries)
        VXLogWrite(e);
}

void VXLogWrite(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.remove_suffix(1);
    if (tHeld) {
        tHeld->emplace_back(text);
        return;
    }
    std::string entry = timestamp();
    entry += ' ';
    entry.append(text.data(), text.size());
    entry += '\n';
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    writeAll(s.fd >= 0 ? s.fd : STDERR_FILENO, entry.data(), entry.size());
    if (s.sink) s.sink(std::string_view(entry.data(), entry.size() - 1), s.sinkContext);
}

VXResult VXLogEvent(VXResult code, const char* file, int line) {
    if (code != kVXNoErr && code != kVXErrCancelled) {
        char buf[512];
        std::snprintf(buf, sizeof buf, "[error] %d at %s:%d", code, baseName(file), line);
        VXLogWrite(buf);
    }
    return code;
}

void VXLogSoftAssert(const char* condition, const char* file, int line) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "[error] %d at %s:%d: soft assert failed: %s", kVXErrInternal,
                  baseName(file), line, condition ? condition : "");
    VXLogWrite(buf);
}

void VXLogError(const char* category, VXResult code, const char* file, int line) {
    char buf[512];
    std::snprintf(buf, sizeof buf, "[%s] error %d at %s:%d", category ? category : "", code, baseName(file),
                  line);
    VXLogWrite(buf);
}

void VXLogWithParamsV(int32_t level, const char* category, VXResult code, const char* format, va_list args) {
    std::string text = vformat(format, args);
    std::string fallback;
    if (!category) {
        LogState& s = state();
        std::lock_guard<std::mutex> guard(s.lock);
        fallback = s.defaultCategory;
    }
    char head[256];
    std::snprintf(head, sizeof head, "[%d][%s] (%d) ", level, category ? category : fallback.c_str(), code);
    VXLogWrite(std::string(head) + text);
}

void VXLogWithParams(int32_t level, const char* category, VXResult code, const char* format, ...) {
    va_list args;
    va_start(args, format);
    VXLogWithParamsV(level, category, code, format, args);
    va_end(args);
}

bool VXLogFileFailure(const char* path, int32_t level, const char* category, VXResult code,
                      const char* format, ...) {
    FileFailures& f = fileFailures();
    {
        std::lock_guard<std::mutex> guard(f.lock);
        auto [it, first] = f.repeats.try_emplace({path ? path : "", category ? category : "", code}, 0);
        if (!first) {
            ++it->second;
            return false;
        }
    }
    va_list args;
    va_start(args, format);
    VXLogWithParamsV(level, category, code, format, args);
    va_end(args);
    return true;
}

int32_t VXLogWriteFileFailureRepeats() {
    std::map<std::tuple<std::string, std::string, VXResult>, int64_t> repeats;
    {
        FileFailures& f = fileFailures();
        std::lock_guard<std::mutex> guard(f.lock);
        repeats.swap(f.repeats);
    }
    int32_t lines = 0;
    for (const auto& [what, count] : repeats) {
        if (count <= 0) continue;
        const auto& [path, category, code] = what;
        VXLogWithParams(kVXLogError, category.c_str(), code, "%s: %lld more failures after the first",
                        path.c_str(), static_cast<long long>(count));
        ++lines;
    }
    return lines;
}

int64_t VXLogFileFailureRepeatCount(const char* path) {
    FileFailures& f = fileFailures();
    std::lock_guard<std::mutex> guard(f.lock);
    int64_t total = 0;
    for (const auto& [what, count] : f.repeats)
        if (std::get<0>(what) == (path ? path : "")) total += count;
    return total;
}

void VXLogMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    VXLogWrite(text);
}

void VXLog(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    VXLogWrite(text);
}

void VXLogUTF8(const char* text) {
    VXLogWrite(text ? text : "");
}
void VXLogNoArgs(const char* text) {
    VXLogWrite(text ? text : "");
}

void VXLogSetDefaultCategory(const char* category) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.defaultCategory = category ? category : "";
}

int VXLogOpenFile(const std::string& path) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) return errno;
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = fd;
    s.path = path;
    return 0;
}

void VXLogCloseFile() {
    // The session's repeated file failures go into the file they belong to.
    VXLogWriteFileFailureRepeats();
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.fd >= 0) ::close(s.fd);
    s.fd = -1;
    s.path.clear();
}

std::string VXLogFilePath() {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.path;
}

void VXLogSetSink(VXLogSink sink, void* context) {
    LogState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = sink;
    s.sinkContext = context;
}
