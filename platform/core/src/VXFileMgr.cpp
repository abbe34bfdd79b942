#include "vx/core/VXFileMgr.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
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

// The mode a temporary (made user-only) gets as it replaces `target`: the
// replaced regular file's own, else a new file's under the umask. A link
// at the target lends nothing.
mode_t modeForReplacing(const std::string& target) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 07777;
    return 0666 & ~currentUmask();
}

} // namespace

mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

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

int readSmallFile(const std::string& path, uint64_t maxBytes, std::string* out) {
    out->clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return errno;
    struct stat st {};
    int err = ::fstat(fd, &st) == 0 ? 0 : errno;
    if (!err && !S_ISREG(st.st_mode)) err = EINVAL;
    if (!err && uint64_t(st.st_size) > maxBytes) err = EFBIG;
    if (!err) {
        // A regular file never blocks; the flag only mattered for the open.
        out->resize(size_t(st.st_size));
        size_t at = 0;
        while (at < out->size()) {
            const ssize_t n = ::read(fd, out->data() + at, out->size() - at);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                err = errno;
                break;
            }
            if (n == 0) break; // shortened meanwhile: what is there
            at += size_t(n);
        }
        // Grown meanwhile: the length the check saw is what is read.
        out->resize(at);
    }
    ::close(fd);
    if (err) out->clear();
    return err;
}

std::string readSmallFileRefusal(int err, uint64_t maxBytes) {
    if (err == EINVAL) return "is not a regular file";
    if (err == EFBIG) return "is larger than " + std::to_string(maxBytes >> 20) + " MB";
    return std::strerror(err);
}

namespace {
thread_local int tDeferredSync = 0;
} // namespace

DeferredSync::DeferredSync() {
    ++tDeferredSync;
}

DeferredSync::~DeferredSync() {
    --tDeferredSync;
}

bool syncDeferred() {
    return tDeferredSync > 0;
}

int writeNewFile(const std::string& target, const void* data, size_t size) {
    struct stat st {};
    if (::lstat(target.c_str(), &st) == 0) return EEXIST;
    const int fd = ::open(folderOf(target).c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) return errno == EISDIR || errno == EINVAL || errno == EOPNOTSUPP ? EOPNOTSUPP : errno;
    auto fail = [fd](int err) {
        ::close(fd);
        return err;
    };
    const char* bytes = static_cast<const char*>(data);
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, bytes + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return fail(n < 0 ? errno : EIO);
        done += size_t(n);
    }
    if (!syncDeferred() && ::fsync(fd) != 0) return fail(errno);
    // One whose sync is deferred starts on its way to the disk now, so the
    // sync that makes it durable finds less left to write.
    if (syncDeferred()) ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    // Linked by its descriptor's name under /proc (AT_EMPTY_PATH would
    // need a privilege); a link fails when anything is at the target.
    const std::string viaFd = "/proc/self/fd/" + std::to_string(fd);
    if (::linkat(AT_FDCWD, viaFd.c_str(), AT_FDCWD, target.c_str(), AT_SYMLINK_FOLLOW) != 0)
        return fail(errno == ENOENT && ::access("/proc/self/fd", F_OK) != 0 ? EOPNOTSUPP : errno);
    return ::close(fd) == 0 ? 0 : errno;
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

TempFile::TempFile(const std::string& folder, const std::string& suffix, Kind kind) {
    if (kind == Kind::kBeside) {
        const int fd = createTempFile(folder, suffix, &mPath);
        if (fd < 0) {
            mError = errno;
            mPath.clear();
            return;
        }
        ::close(fd);
        return;
    }
    // A folder swapped by someone else between its making and its opening
    // (a shared folder lets anyone rename ours) is left to them, and
    // another is made.
    for (int attempt = 0;; ++attempt) {
        if (!createTempFolder(folder, &mFolder)) {
            mError = errno;
            mFolder.clear();
            return;
        }
        mFolderFd = ::open(mFolder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat made {};
        if (mFolderFd >= 0 && ::fstat(mFolderFd, &made) == 0 && made.st_uid == ::geteuid() &&
            (made.st_mode & 077) == 0)
            break;
        mError = mFolderFd < 0 && errno != ELOOP && errno != ENOTDIR && errno != ENOENT ? errno : EPERM;
        if (mFolderFd >= 0) ::close(mFolderFd);
        mFolderFd = -1;
        // Only ours is removed: the empty folder mkdtemp made, by its name.
        if (mError != EPERM) ::rmdir(mFolder.c_str());
        releaseTemp(mFolder);
        mFolder.clear();
        if (mError != EPERM || attempt >= 4) return;
    }
    mError = 0;
    struct stat st {};
    ::fstat(mFolderFd, &st);
    mName = std::string("file") + suffix;
    const int fd =
        ::openat(mFolderFd, mName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        mError = errno;
        ::close(mFolderFd);
        mFolderFd = -1;
        ::rmdir(mFolder.c_str());
        releaseTemp(mFolder);
        mFolder.clear();
        return;
    }
    ::close(fd);
    // The name through the held descriptor; where /proc is missing, the
    // folder's own path (still user-only inside).
    const std::string viaFd = "/proc/self/fd/" + std::to_string(mFolderFd);
    struct stat viaSt {};
    const bool procWorks =
        ::stat(viaFd.c_str(), &viaSt) == 0 && viaSt.st_dev == st.st_dev && viaSt.st_ino == st.st_ino;
    mPath = (procWorks ? viaFd : mFolder) + "/" + mName;
}

TempFile::~TempFile() {
    if (mFolderFd >= 0) {
        if (!mKept) ::unlinkat(mFolderFd, mName.c_str(), 0);
        // Whatever else a library left beside its file (it is our folder).
        if (DIR* dir = ::fdopendir(::dup(mFolderFd))) {
            std::vector<std::string> names;
            while (dirent* e = readdir(dir)) {
                const std::string name = e->d_name;
                if (name != "." && name != "..") names.push_back(name);
            }
            closedir(dir);
            for (const std::string& name : names)
                ::unlinkat(mFolderFd, name.c_str(), 0);
        }
        // The folder by its name only while that name is still our folder.
        struct stat held {};
        struct stat named {};
        if (::fstat(mFolderFd, &held) == 0 && ::lstat(mFolder.c_str(), &named) == 0 &&
            held.st_dev == named.st_dev && held.st_ino == named.st_ino)
            ::rmdir(mFolder.c_str());
        ::close(mFolderFd);
        releaseTemp(mFolder);
        return;
    }
    if (mPath.empty()) return;
    if (!mKept) ::unlink(mPath.c_str());
    releaseTemp(mPath);
}

void TempFile::keep() {
    mKept = true;
}

int TempFile::replace(const std::string& target) {
    if (!ok()) return mError ? mError : ENOENT;
    const mode_t mode = modeForReplacing(target);
    if (mFolderFd >= 0)
        ::fchmodat(mFolderFd, mName.c_str(), mode, 0);
    else
        ::chmod(mPath.c_str(), mode);
    const int rc = mFolderFd >= 0 ? ::renameat(mFolderFd, mName.c_str(), AT_FDCWD, target.c_str())
                                  : ::rename(mPath.c_str(), target.c_str());
    if (rc != 0) return errno;
    keep();
    return 0;
}

int TempFile::placeNew(const std::string& target) {
    if (!ok()) return mError ? mError : ENOENT;
    // The mode is set on our own name first: the target's name may be
    // someone else's a moment later.
    const mode_t mode = 0666 & ~currentUmask();
    if (mFolderFd >= 0)
        ::fchmodat(mFolderFd, mName.c_str(), mode, 0);
    else
        ::chmod(mPath.c_str(), mode);
    // A hard link fails when anything is at the target; the temporary's
    // own name then goes with this holder.
    const int rc = mFolderFd >= 0 ? ::linkat(mFolderFd, mName.c_str(), AT_FDCWD, target.c_str(), 0)
                                  : ::link(mPath.c_str(), target.c_str());
    if (rc != 0) return errno;
    if (mFolderFd >= 0)
        ::unlinkat(mFolderFd, mName.c_str(), 0);
    else
        ::unlink(mPath.c_str());
    keep();
    return 0;
}

} // namespace VXFileMgr
