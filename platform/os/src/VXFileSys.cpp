/*
 * Renames files with or without replacing the target, and answers which device, parent, name or
 * mount point belongs to a path. Both renames return 0 or an errno value, which resultFromErrno
 * can turn into a VXResult. They ask the fault hook first, so an injected failure leaves the disk
 * untouched. The hook is the one piece of shared state and has its own lock.
 */
#include "vx/os/VXFileSys.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace VXFileSys {

namespace {

std::mutex gHookLock;
FaultHook gHook;

} // namespace

// Takes a positive errno value; anything not listed, such as EMFILE, becomes kVXErrUnknown.
VXResult resultFromErrno(int err) {
    switch (err) {
    case 0:
        return kVXNoErr;
    case ENOENT:
    case ENOTDIR:
        return kVXErrFileNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
        return kVXErrAccessDenied;
    case EBUSY:
    case ETXTBSY:
        return kVXErrSharingViolation;
    case EDEADLK:
    case ENOLCK:
        return kVXErrLockViolation;
    case EEXIST:
        return kVXErrFileExists;
    case ENOTEMPTY:
        return kVXErrFolderNotEmpty;
    case EXDEV:
        return kVXErrNotSameDevice;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return kVXErrDiskFull;
    case ENAMETOOLONG:
        return kVXErrNameTooLong;
    case EINVAL:
        return kVXErrInvalidParameter;
    case EISDIR:
        return kVXErrFileOverFolder;
    case EIO:
        return kVXErrIODevice;
    case ENOMEM:
        return kVXErrNoMemory;
    default:
        return kVXErrUnknown;
    }
}

void setFaultHook(FaultHook hook) {
    std::lock_guard<std::mutex> guard(gHookLock);
    gHook = std::move(hook);
}

int injectedFault(const char* step, const std::string& path) {
    FaultHook hook;
    {
        // The hook is copied under the lock and called outside it, so a hook may itself call
        // setFaultHook without a deadlock.
        std::lock_guard<std::mutex> guard(gHookLock);
        hook = gHook;
    }
    return hook ? hook(step, path) : 0;
}

int renameNoReplace(const std::string& from, const std::string& to) {
    if (const int fault = injectedFault("rename", from)) return fault;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    const int err = errno;
    // EINVAL can also mean a folder renamed into itself; the plain rename at the end then reports
    // it again.
    if (err != EINVAL && err != ENOSYS && err != EOPNOTSUPP) return err;
    // A file system without the flag: a hard link fails on an existing
    // target, so link + unlink cannot replace anything.
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link to a folder takes the hard-link way and
    // only real folders skip it.
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (!S_ISDIR(st.st_mode) && ::link(from.c_str(), to.c_str()) == 0) {
        if (::unlink(from.c_str()) != 0) {
            // Saved before the second unlink can overwrite errno; that unlink removes the new
            // name, so the item keeps just its old one.
            const int unlinkErr = errno;
            ::unlink(to.c_str());
            return unlinkErr;
        }
        return 0;
    }
    if (!S_ISDIR(st.st_mode) && errno == EEXIST) return EEXIST;
    // Folders, and file systems without hard links: the check and the
    // rename are two steps, the best such a file system allows.
    struct stat target {};
    if (::lstat(to.c_str(), &target) == 0) return EEXIST;
    if (errno != ENOENT) return errno;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

int renameOver(const std::string& from, const std::string& to) {
    if (const int fault = injectedFault("rename", from)) return fault;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

// For a symbolic link this is the device holding the link, not its target; -1 when lstat fails.
long long deviceOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_dev);
}

// Works on the text alone: "/a/b/" gives "/a", "/a" gives "/", and a bare "a" gives ".".
std::string parentOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

// "/a/b/" gives "b", while "/" gives an empty name.
std::string nameOf(const std::string& path) {
    std::string p = path;
    while (p.size() > 1 && p.back() == '/')
        p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

std::string mountPointOf(const std::string& path) {
    struct stat st {};
    std::string current = path;
    // A path that does not exist yet is judged by its parent; without that either, the result is
    // empty.
    if (::stat(current.c_str(), &st) != 0) {
        current = parentOf(path);
        if (::stat(current.c_str(), &st) != 0) return {};
    }
    const dev_t dev = st.st_dev;
    // Climbs while the parent is on the same device. With a volume at "/media/card",
    // "/media/card/x" stops at "/media/card" because "/media" has another st_dev.
    while (current != "/") {
        const std::string up = parentOf(current);
        struct stat upSt {};
        if (::stat(up.c_str(), &upSt) != 0 || upSt.st_dev != dev) break;
        current = up;
    }
    return current;
}

} // namespace VXFileSys
