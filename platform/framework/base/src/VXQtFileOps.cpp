// The file layer of VXQtPathUtils: copies, moves, deletes, folders, unique
// names and the trash, over POSIX calls on the paths' bytes.

#include "vx/core/VXFileMgr.h"
#include "vx/framework/VXQtPathUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/os/VXFileSys.h"
#include "vx/os/VXTrash.h"

namespace {

// 1 MiB: large enough that a 2 GB copy costs few system calls, small enough
// that a cancel is seen within a few milliseconds even on slow media.
constexpr size_t kChunk = 1 << 20;

std::string bytes(const VXQtPath& path) {
    return QFile::encodeName(path.toString()).toStdString();
}

std::string bytes(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

VXQtPath fromBytes(const std::string& path, bool folder = false) {
    return VXQtPath(QFile::decodeName(QByteArray::fromStdString(path)), folder);
}

// An errno answer turned into a code and logged, except the two answers the
// callers test (not found, already exists) and a cancel.
VXResult failure(int err, const char* step, const std::string& path) {
    const VXResult code = VXFileSys::resultFromErrno(err);
    if (code != kVXErrFileNotFound && code != kVXErrFileExists && code != kVXErrCancelled)
        VXLogWithParams(kVXLogError, "VXQtPathUtils", code, "%s failed for %s (errno %d)", step, path.c_str(),
                        err);
    return code;
}

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
};

int writeAll(int fd, const char* data, size_t size, const std::string& path) {
    size_t done = 0;
    while (done < size) {
        if (const int fault = VXFileSys::injectedFault("write", path)) return fault;
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<size_t>(n);
    }
    return 0;
}

void setTimes(int dirFd, const char* name, const struct stat& st) {
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::utimensat(dirFd, name, times, AT_SYMLINK_NOFOLLOW);
}

// Removes `name` inside the folder dirFd: a file or link is unlinked, a
// folder emptied first. Opening with O_NOFOLLOW|O_DIRECTORY means a link is
// never entered, whatever it points to.
int removeAt(int dirFd, const std::string& name, const std::string& shown) {
    if (const int fault = VXFileSys::injectedFault("unlink", shown)) return fault;
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP) return ::unlinkat(dirFd, name.c_str(), 0) == 0 ? 0 : errno;
        return errno;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        const int err = errno;
        ::close(fd);
        return err;
    }
    int result = 0;
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") entries.push_back(n);
    }
    for (const std::string& n : entries) {
        result = removeAt(::dirfd(dir), n, shown + "/" + n);
        if (result != 0 && result != ENOENT) break;
        result = 0;
    }
    ::closedir(dir);
    if (result != 0) return result;
    return ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) == 0 ? 0 : errno;
}

int removePath(const std::string& path) {
    return removeAt(AT_FDCWD, path, path);
}

// Removes what can be removed of `name` inside dirFd, going on past
// failures; each entry that stays for a reason of its own (not because
// something inside it stayed) is noted with its errno.
void removeWhatCan(int dirFd, const std::string& name, const std::string& shown,
                   std::vector<std::pair<std::string, int>>* left) {
    if (const int fault = VXFileSys::injectedFault("unlink", shown)) {
        left->emplace_back(shown, fault);
        return;
    }
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOTDIR || errno == ELOOP) {
            if (::unlinkat(dirFd, name.c_str(), 0) != 0 && errno != ENOENT) left->emplace_back(shown, errno);
        } else if (errno != ENOENT) {
            left->emplace_back(shown, errno);
        }
        return;
    }
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        left->emplace_back(shown, errno);
        ::close(fd);
        return;
    }
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") entries.push_back(n);
    }
    const size_t before = left->size();
    for (const std::string& n : entries)
        removeWhatCan(::dirfd(dir), n, shown + "/" + n, left);
    ::closedir(dir);
    if (::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT && left->size() == before)
        left->emplace_back(shown, errno);
}

// Copies the regular file `from` to the new file `to` (created exclusively).
int copyRegular(const std::string& from, const std::string& to, const struct stat& st,
                const VXQtPathUtils::CancelCheck& cancelled, bool sync, bool startWriteback = true) {
    Fd in(::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (in.fd < 0) return errno;
    Fd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
    if (out.fd < 0) return errno;
    std::unique_ptr<char[]> buffer;
    // The kernel copies without passing the bytes through us (and shares
    // blocks where the file system can); file systems that cannot take it
    // say so on the first call, and the plain loop takes over.
    bool inKernel = true;
    for (;;) {
        if (cancelled && cancelled()) return ECANCELED;
        if (const int fault = VXFileSys::injectedFault("read", from)) return fault;
        if (inKernel) {
            if (const int fault = VXFileSys::injectedFault("write", to)) return fault;
            const ssize_t n = ::copy_file_range(in.fd, nullptr, out.fd, nullptr, kChunk, 0);
            if (n > 0) continue;
            if (n == 0) break;
            if (errno == EINTR) continue;
            if (errno != EXDEV && errno != ENOSYS && errno != EINVAL && errno != EOPNOTSUPP) return errno;
            inKernel = false;
        }
        if (!buffer) buffer.reset(new char[kChunk]);
        const ssize_t n = ::read(in.fd, buffer.get(), kChunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) break;
        if (const int err = writeAll(out.fd, buffer.get(), static_cast<size_t>(n), to)) return err;
    }
    if (::fchmod(out.fd, st.st_mode & 07777) != 0) return errno;
    if (sync && ::fsync(out.fd) != 0) return errno;
    // A copy its caller syncs later with others (kCallerSyncs) starts on
    // its way to the disk now, so that sync finds less left to write.
    if (!sync && startWriteback) ::sync_file_range(out.fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    ::futimens(out.fd, times);
    const int fd = out.fd;
    out.fd = -1;
    return ::close(fd) == 0 ? 0 : errno;
}

// Copies the item `from` (file, link or folder tree) to the new name `to`.
int copyItem(const std::string& from, const std::string& to, const VXQtPathUtils::CancelCheck& cancelled,
             bool sync) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    if (S_ISLNK(st.st_mode)) {
        std::vector<char> link(static_cast<size_t>(st.st_size > 0 ? st.st_size : 4096) + 1);
        const ssize_t n = ::readlink(from.c_str(), link.data(), link.size() - 1);
        if (n < 0) return errno;
        return ::symlink(std::string(link.data(), static_cast<size_t>(n)).c_str(), to.c_str()) == 0 ? 0
                                                                                                    : errno;
    }
    if (S_ISREG(st.st_mode)) return copyRegular(from, to, st, cancelled, sync);
    if (!S_ISDIR(st.st_mode)) return 0; // sockets, fifos, devices are not photos: left out
    if (const int fault = VXFileSys::injectedFault("mkdir", to)) return fault;
    if (::mkdir(to.c_str(), 0700) != 0) return errno;
    DIR* dir = ::opendir(from.c_str());
    if (!dir) return errno;
    std::vector<std::string> entries;
    while (dirent* e = ::readdir(dir)) {
        const std::string n = e->d_name;
        if (n != "." && n != "..") entries.push_back(n);
    }
    ::closedir(dir);
    for (const std::string& n : entries)
        if (const int err = copyItem(from + "/" + n, to + "/" + n, cancelled, sync)) return err;
    ::chmod(to.c_str(), st.st_mode & 07777);
    setTimes(AT_FDCWD, to.c_str(), st);
    return 0;
}

void syncFolder(const std::string& folder) {
    Fd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd.fd >= 0) ::fsync(fd.fd);
}

// The copy of copyFile, as an errno value.
int copyIntoPlace(const std::string& from, const std::string& to, const VXQtPathUtils::CancelCheck& cancelled,
                  bool sync = true) {
    struct stat st {};
    if (::lstat(from.c_str(), &st) != 0) return errno;
    struct stat existing {};
    if (::lstat(to.c_str(), &existing) == 0) return EEXIST;
    const std::string folder = VXFileSys::parentOf(to);
    // The application's hidden temporary in the target folder: the rename
    // into place stays on one file system, file managers do not show the
    // copy while it grows, and a copy cut short by a kill is removed by the
    // next writer into the folder.
    std::string temp;
    if (S_ISDIR(st.st_mode)) {
        if (!VXFileMgr::createTempFolder(folder, &temp)) return errno;
        ::rmdir(temp.c_str()); // copyItem makes the folder itself
    } else {
        const int fd = VXFileMgr::createTempFile(folder, std::string(), &temp);
        if (fd < 0) return errno;
        ::close(fd);
        ::unlink(temp.c_str()); // copyRegular creates it exclusively
    }
    int err = copyItem(from, temp, cancelled, sync);
    if (err == 0) err = VXFileSys::renameNoReplace(temp, to);
    if (err != 0) removePath(temp);
    VXFileMgr::releaseTemp(temp);
    if (err != 0) return err;
    if (sync) syncFolder(folder);
    return 0;
}

VXResult codeFor(int err, const char* step, const std::string& path) {
    if (err == 0) return kVXNoErr;
    if (err == ECANCELED) return kVXErrCancelled;
    return failure(err, step, path);
}

} // namespace

QString VXQtPathUtils::uniqueBaseName(const QString& folder, const QString& baseName,
                                      const QStringList& suffixes, const QStringList& taken, int firstNumber,
                                      Qt::CaseSensitivity takenCase, const QString& separator) {
    const QDir dir(folder);
    const QStringList ends = suffixes.isEmpty() ? QStringList{QString()} : suffixes;
    auto isFree = [&](const QString& candidate) {
        for (const QString& suffix : ends) {
            const QString name = suffix.isEmpty() ? candidate : candidate + '.' + suffix;
            const QString path = dir.filePath(name);
            struct stat st {};
            if (::lstat(QFile::encodeName(path).constData(), &st) == 0) return false;
            if (taken.contains(name, takenCase) || taken.contains(path, takenCase)) return false;
        }
        return true;
    };
    if (isFree(baseName)) return baseName;
    for (int n = firstNumber;; ++n) {
        const QString candidate = baseName + separator + QString::number(n);
        if (isFree(candidate)) return candidate;
    }
}

VXQtPath VXQtPathUtils::createPathWithUniqueName(const VXQtPath& folder, const QString& name, bool isFile) {
    const QFileInfo info(name);
    const QString suffix = isFile ? info.suffix() : QString();
    const QString base = isFile && !suffix.isEmpty() ? name.left(name.size() - suffix.size() - 1) : name;
    const QString unique = uniqueBaseName(folder.toString(), base, {suffix});
    return folder.append(suffix.isEmpty() ? unique : unique + '.' + suffix, !isFile);
}

VXResult VXQtPathUtils::copyFile(const VXQtPath& source, const VXQtPath& target, const CancelCheck& cancelled,
                                 Durability durability) {
    if (source.isEmpty() || target.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string to = bytes(target);
    if (durability == Durability::kPrivateCallerSyncs) {
        const std::string from = bytes(source);
        struct stat st {};
        if (::lstat(from.c_str(), &st) != 0) return codeFor(errno, "copy", to);
        if (S_ISREG(st.st_mode)) {
            // Created exclusively: a name taken meanwhile answers "exists"
            // and is left alone.
            const int err = copyRegular(from, to, st, cancelled, false, false);
            if (err != 0 && err != EEXIST) removePath(to);
            return codeFor(err, "copy", to);
        }
    }
    return codeFor(copyIntoPlace(bytes(source), to, cancelled, durability == Durability::kSynced), "copy",
                   to);
}

bool VXQtPathUtils::startWriteback(const VXQtPath& file) {
    if (file.isEmpty()) return false;
    Fd fd(::open(bytes(file).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    return fd.fd >= 0 && ::sync_file_range(fd.fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0;
}

VXResult VXQtPathUtils::syncFileSystem(const VXQtPath& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string p = bytes(path);
    if (const int fault = VXFileSys::injectedFault("sync", p)) return codeFor(fault, "sync", p);
    Fd fd(::open(p.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.fd < 0) return codeFor(errno, "sync", p);
    return codeFor(::syncfs(fd.fd) == 0 ? 0 : errno, "sync", p);
}

VXResult VXQtPathUtils::syncItem(const VXQtPath& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string p = bytes(path);
    if (const int fault = VXFileSys::injectedFault("sync", p)) return codeFor(fault, "sync", p);
    Fd fd(::open(p.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.fd < 0) return codeFor(errno, "sync", p);
    return codeFor(::fsync(fd.fd) == 0 ? 0 : errno, "sync", p);
}

VXResult VXQtPathUtils::moveFile(const VXQtPath& source, const VXQtPath& target, const CancelCheck& cancelled,
                                 LeftBehind* leftBehind) {
    if (source.isEmpty() || target.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string from = bytes(source);
    const std::string to = bytes(target);
    const int renamed = VXFileSys::renameNoReplace(from, to);
    if (renamed != EXDEV) return codeFor(renamed, "move", from);
    // Another file system: copy, then remove the source once the copy
    // stands complete under its name.
    if (const int copied = copyIntoPlace(from, to, cancelled)) return codeFor(copied, "move (copy)", from);
    struct stat st {};
    const bool folder = ::lstat(from.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    if (!folder) {
        if (const int removed = removePath(from)) {
            // The file stays at its source and its copy goes, so it exists once.
            removePath(to);
            return codeFor(removed, "move (remove source)", from);
        }
        return kVXNoErr;
    }
    // The folder's complete copy stands: the move is done there. What of
    // the source can go goes, and what cannot is named, so no file is left
    // twice unknowingly. The source first takes the name of one of the
    // application's hidden temporaries beside it: a kill while it is being
    // emptied then leaves no half-emptied folder standing where the photos
    // were (their complete copy is at the target), and the next writer into
    // that folder removes the rest. What stays takes its own name again, for
    // the report and the undo.
    std::vector<std::pair<std::string, int>> left;
    std::string aside;
    if (VXFileMgr::createTempFolder(VXFileSys::parentOf(from), &aside)) {
        ::rmdir(aside.c_str()); // the source takes its place
        if (VXFileSys::renameNoReplace(from, aside) != 0) {
            VXFileMgr::releaseTemp(aside);
            aside.clear();
        }
    }
    removeWhatCan(AT_FDCWD, aside.empty() ? from : aside, from, &left);
    if (!aside.empty()) {
        if (!left.empty() && VXFileSys::renameNoReplace(aside, from) != 0)
            VXLogWithParams(kVXLogError, "VXQtPathUtils", kVXErrMovedLeftFiles,
                            "What stayed of %s is in %s (its name is taken again)", from.c_str(),
                            aside.c_str());
        VXFileMgr::releaseTemp(aside);
    }
    if (left.empty()) return kVXNoErr;
    if (leftBehind) leftBehind->clear();
    for (const auto& [path, err] : left) {
        VXLogWithParams(kVXLogError, "VXQtPathUtils", kVXErrMovedLeftFiles,
                        "Moved to %s, but %s stays at its old place: %s", to.c_str(), path.c_str(),
                        std::strerror(err));
        if (leftBehind)
            leftBehind->append({QFile::decodeName(path.c_str()), QString::fromLocal8Bit(std::strerror(err))});
    }
    return kVXErrMovedLeftFiles;
}

VXResult VXQtPathUtils::deleteItem(const VXQtPath& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string p = bytes(path);
    return codeFor(removePath(p), "delete", p);
}

VXResult VXQtPathUtils::createFolder(const VXQtPath& path) {
    if (path.isEmpty()) return VX_LOG_EVENT(kVXErrInternal);
    const std::string p = bytes(path);
    if (const int fault = VXFileSys::injectedFault("mkdir", p)) return codeFor(fault, "create folder", p);
    return ::mkdir(p.c_str(), 0777) == 0 ? kVXNoErr : codeFor(errno, "create folder", p);
}

VXResult VXQtPathUtils::createDirectory(const QUrl& url) {
    if (!url.isLocalFile()) return VX_LOG_EVENT(kVXErrBadArgument);
    return createFolder(VXQtPath(url.toLocalFile(), true));
}

bool VXQtPathUtils::isFolder(const QString& platformPath) {
    struct stat st {};
    return ::lstat(bytes(platformPath).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool VXQtPathUtils::fileStatus(const QString& platformPath, qint64* size, QDateTime* modifiedUtc) {
    struct stat st {};
    if (platformPath.isEmpty() || ::stat(bytes(platformPath).c_str(), &st) != 0) return false;
    if (size) *size = qint64(st.st_size);
    if (modifiedUtc)
        *modifiedUtc = QDateTime::fromMSecsSinceEpoch(
            qint64(st.st_mtim.tv_sec) * 1000 + qint64(st.st_mtim.tv_nsec) / 1000000, Qt::UTC);
    return true;
}

bool VXQtPathUtils::isMountPoint(const VXQtPath& path) {
    const std::string p = bytes(path);
    const long long dev = VXFileSys::deviceOf(p);
    return dev >= 0 && dev != VXFileSys::deviceOf(VXFileSys::parentOf(p));
}

VXResult VXQtPathUtils::checkNewName(const QString& name) {
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..") ||
        name.contains(QLatin1Char('/')) || name.contains(QChar(0)))
        return kVXErrInvalidName;
    if (QFile::encodeName(name).size() > 255) return kVXErrNameTooLong;
    return kVXNoErr;
}

bool VXQtPathUtils::canRecycleItem(const VXQtPath& path) {
    return !path.isEmpty() && VXTrash::canTrash(bytes(path));
}

bool VXQtPathUtils::canRecycleItems(const QList<VXQtPath>& paths) {
    for (const VXQtPath& p : paths) {
        // An item that is already gone needs no trash; it must not turn the
        // others' trip to the trash into a permanent delete.
        struct stat st {};
        if (::lstat(bytes(p).c_str(), &st) != 0 && errno == ENOENT) continue;
        if (!canRecycleItem(p)) return false;
    }
    return true;
}

VXResult VXQtPathUtils::recyleItem(const VXQtPath& path, VXQtPath* recycledPath) {
    std::string trashed;
    const VXResult err = VXTrash::trash(bytes(path), &trashed);
    if (recycledPath) *recycledPath = err ? VXQtPath() : fromBytes(trashed, path.isFolder());
    return err;
}

struct VXQtPathUtils::RecycleBatch::Reserved {
    std::map<std::string, VXTrash::Reservation> byPath;
};

VXQtPathUtils::RecycleBatch::RecycleBatch(const QList<VXQtPath>& paths) : mReserved(new Reserved) {
    std::vector<std::string> items;
    items.reserve(static_cast<size_t>(paths.size()));
    for (const VXQtPath& p : paths)
        if (!p.isEmpty()) items.push_back(bytes(p));
    for (const VXTrash::Reservation& r : VXTrash::reserve(items)) {
        // The same path twice keeps its first reservation.
        if (mReserved->byPath.count(r.path))
            VXTrash::release(r);
        else
            mReserved->byPath.emplace(r.path, r);
    }
}

VXQtPathUtils::RecycleBatch::~RecycleBatch() {
    for (const auto& entry : mReserved->byPath)
        VXTrash::release(entry.second);
}

VXResult VXQtPathUtils::RecycleBatch::recycle(const VXQtPath& path, VXQtPath* recycledPath) {
    const auto at = mReserved->byPath.find(bytes(path));
    if (at == mReserved->byPath.end()) return recyleItem(path, recycledPath);
    const VXTrash::Reservation reservation = at->second;
    mReserved->byPath.erase(at);
    std::string trashed;
    const VXResult err = VXTrash::moveReserved(reservation, &trashed);
    if (recycledPath) *recycledPath = err ? VXQtPath() : fromBytes(trashed, path.isFolder());
    return err;
}

VXResult VXQtPathUtils::restoreRecycledItem(const VXQtPath& formerPath, const VXQtPath& recycledPath) {
    return VXTrash::restore(bytes(formerPath), bytes(recycledPath));
}
