#include "vx/core/VXFileMgr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <set>
#include <vector>

#include "vx/core/VXLog.h"

namespace VXFileMgr {

namespace {

// When this process started: a leftover last changed before it cannot be
// one this process is still writing. Taken when the program is loaded
// (namespace scope, so before main), which no file of this process can
// predate; /proc's start time is only good to the second. The coarse clock
// is the one the kernel stamps files with, so a file written right after
// the start never looks older than it.
timespec loadTime() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}
const timespec gProcessStart = loadTime();

timespec processStart() {
    return gProcessStart;
}

struct Registry {
    std::mutex lock;
    std::set<std::string> held;   // temporaries this process made and still holds
    std::set<std::string> pruned; // folders already pruned by this process
};

Registry& registry() {
    static Registry r;
    return r;
}

bool isRandomPart(const char* text, size_t n) {
    for (size_t i = 0; i < n; ++i)
        if (!std::isalnum(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

bool startsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

enum class Leftover { kNone, kAny, kOnlyEmpty };

// Whether a name is one of this application's temporaries.
Leftover leftoverKind(const std::string& name) {
    if (startsWith(name, kTempPrefix) && name.size() > std::strlen(kTempPrefix)) return Leftover::kAny;
    // ".export-XXXXXX.temp"
    if (name.size() == 19 && startsWith(name, ".export-") && name.compare(14, 5, ".temp") == 0 &&
        isRandomPart(name.c_str() + 8, 6))
        return Leftover::kAny;
    // ".temp-XXXXXX.YYYYYY": a format writer's file beside a "temp-XXXXXX".
    if (name.size() == 19 && startsWith(name, ".temp-") && name[12] == '.' &&
        isRandomPart(name.c_str() + 6, 6) && isRandomPart(name.c_str() + 13, 6))
        return Leftover::kAny;
    // "temp-XXXXXX" or "temp-XXXXXX.ext": not hidden, so a user may own one
    // of that name; only an empty one is ours for sure.
    if (name.size() >= 11 && startsWith(name, "temp-") && isRandomPart(name.c_str() + 5, 6) &&
        (name.size() == 11 || name[11] == '.'))
        return Leftover::kOnlyEmpty;
    return Leftover::kNone;
}

bool before(const timespec& a, const timespec& b) {
    return a.tv_sec != b.tv_sec ? a.tv_sec < b.tv_sec : a.tv_nsec < b.tv_nsec;
}

// A temporary folder holds only the plain files its writer put there.
bool removeFolder(const std::string& path) {
    DIR* dir = opendir(path.c_str());
    if (!dir) return false;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
    for (const std::string& name : names) {
        const std::string child = path + "/" + name;
        struct stat st {};
        if (lstat(child.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            removeFolder(child);
        } else {
            ::unlink(child.c_str());
        }
    }
    return ::rmdir(path.c_str()) == 0;
}

void hold(const std::string& path) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.held.insert(path);
}

std::string pattern(const std::string& folder, const std::string& suffix) {
    std::string out = folder.empty() ? std::string(".") : folder;
    if (out.back() != '/') out += '/';
    return out + kTempPrefix + "XXXXXX" + suffix;
}

} // namespace

FileIdentity identityOf(const std::string& path, bool followLinks) {
    struct stat st {};
    const int rc = followLinks ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st);
    if (rc != 0) return {};
    return FileIdentity{uint64_t(st.st_dev), uint64_t(st.st_ino)};
}

std::string folderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

int createTempFile(const std::string& folder, const std::string& suffix, std::string* path) {
    pruneStaleTemporaries(folder);
    std::string name = pattern(folder, suffix);
    const int fd = ::mkstemps(name.data(), int(suffix.size()));
    if (fd < 0) return -1;
    ::fcntl(fd, F_SETFD, FD_CLOEXEC);
    hold(name);
    if (path) *path = name;
    return fd;
}

bool createTempFolder(const std::string& folder, std::string* path) {
    pruneStaleTemporaries(folder);
    std::string name = pattern(folder, std::string());
    if (!::mkdtemp(name.data())) return false;
    hold(name);
    if (path) *path = name;
    return true;
}

void releaseTemp(const std::string& path) {
    Registry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    r.held.erase(path);
}

int pruneStaleTemporaries(const std::string& folder, bool always) {
    const std::string where = folder.empty() ? std::string(".") : folder;
    std::string key = where;
    if (char* real = ::realpath(where.c_str(), nullptr)) {
        key = real;
        std::free(real);
    }
    Registry& r = registry();
    {
        std::lock_guard<std::mutex> guard(r.lock);
        if (!r.pruned.insert(key).second && !always) return 0;
    }
    DIR* dir = opendir(where.c_str());
    if (!dir) return 0;
    std::vector<std::string> candidates;
    while (dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (leftoverKind(name) != Leftover::kNone) candidates.push_back(name);
    }
    closedir(dir);
    const timespec start = processStart();
    int removed = 0;
    for (const std::string& name : candidates) {
        const std::string path = (where.back() == '/' ? where : where + "/") + name;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (r.held.count(path)) continue;
        }
        struct stat st {};
        // Never through a link: a link of that name is not ours to follow.
        if (lstat(path.c_str(), &st) != 0 || S_ISLNK(st.st_mode)) continue;
        if (!before(st.st_mtim, start)) continue;
        if (S_ISDIR(st.st_mode)) {
            if (leftoverKind(name) != Leftover::kAny) continue;
            if (removeFolder(path)) ++removed;
        } else if (S_ISREG(st.st_mode)) {
            if (leftoverKind(name) == Leftover::kOnlyEmpty && st.st_size != 0) continue;
            if (::unlink(path.c_str()) == 0) ++removed;
        }
    }
    if (removed > 0)
        VXLogWithParams(kVXLogInfo, "VXFileMgr", 0,
                        "Removed %d temporary files left in %s by an earlier run.", removed, where.c_str());
    return removed;
}

bool isOlderThanProcess(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && before(st.st_mtim, processStart());
}

TempFile::TempFile(const std::string& folder, const std::string& suffix) {
    const int fd = createTempFile(folder, suffix, &mPath);
    if (fd < 0) {
        mError = errno;
        mPath.clear();
        return;
    }
    ::close(fd);
}

TempFile::~TempFile() {
    if (mPath.empty()) return;
    if (!mKept) ::unlink(mPath.c_str());
    releaseTemp(mPath);
}

void TempFile::keep() {
    mKept = true;
}

} // namespace VXFileMgr
