/*
 * Moves items into the desktop trash and back by renaming, never by copying, so an item can only
 * go to a trash on its own file system. Each trashed item is a pair: the item in "files" and a
 * text file in "info" that records its old path and the date. The info file is created first and
 * claims the name for both. trash() does this for one item; for many, reserve() writes and syncs
 * the info files together, and each reservation then goes to moveReserved() or release().
 */
#include "vx/os/VXTrash.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/os/VXFileSys.h"

namespace {

// A relative XDG_DATA_HOME is ignored. Without HOME the result is "/.local/share".
std::string dataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.local/share";
}

// Creates missing parents first, each with mode 0700; only the last folder gets the given mode.
// lstat does not follow links, so a link at the path itself gives false even if it leads to a
// folder.
bool mkdirs(const std::string& path, mode_t mode) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    if (errno != ENOENT) return false;
    const std::string parent = VXFileSys::parentOf(path);
    if (parent != path && !mkdirs(parent, 0700)) return false;
    // EEXIST means another process made it since the look above.
    return ::mkdir(path.c_str(), mode) == 0 || errno == EEXIST;
}

// A trash folder we may use: a real folder (not a link) of ours, with its
// "files" and "info" folders.
bool usableTrash(const std::string& folder, bool create) {
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) {
        if (!create || errno != ENOENT) return false;
        if (::mkdir(folder.c_str(), 0700) != 0) return false;
        // Looked up again so that the type and owner tests below have the new folder's data.
        if (::lstat(folder.c_str(), &st) != 0) return false;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) return false;
    for (const char* sub : {"/files", "/info"}) {
        const std::string p = folder + sub;
        struct stat subSt {};
        if (::lstat(p.c_str(), &subSt) == 0) {
            if (!S_ISDIR(subSt.st_mode)) return false;
            continue;
        }
        // With create false nothing is made, so a trash lacking either subfolder counts as
        // unusable.
        if (!create || ::mkdir(p.c_str(), 0700) != 0) return false;
    }
    return true;
}

std::string homeTrash() {
    return dataHome() + "/Trash";
}

// Where the item's volume keeps its trash, and the prefix its info files
// leave out of "Path=" (the volume's top folder; empty for the home trash,
// whose paths are absolute).
std::string trashFor(const std::string& path, bool create, std::string* relativeTo) {
    const long long dev = VXFileSys::deviceOf(path);
    if (dev < 0) return {};
    // A mounted volume itself has no place in a trash.
    if (VXFileSys::deviceOf(VXFileSys::parentOf(path)) != dev) return {};
    const std::string home = dataHome();
    // usableTrash makes only the "Trash" folder and its two subfolders, so the data home above
    // them has to exist first.
    if (create) mkdirs(home, 0700);
    if (VXFileSys::deviceOf(home) == dev) {
        if (relativeTo) relativeTo->clear();
        // If the home trash cannot be used, the answer is empty; the volume's top folder is not
        // tried instead.
        return usableTrash(homeTrash(), create) ? homeTrash() : std::string();
    }
    const std::string top = VXFileSys::mountPointOf(path);
    if (top.empty()) return {};
    const std::string uid = std::to_string(::geteuid());
    // Keeps a root mount from giving "//.Trash".
    const std::string topPrefix = top == "/" ? std::string() : top;
    if (relativeTo) *relativeTo = top;
    // "<top>/.Trash" counts only as a real, sticky folder; a link or a
    // folder anyone may empty is skipped for the per-user fallback.
    struct stat st {};
    const std::string shared = topPrefix + "/.Trash";
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        // For user 1000 on "/media/disk" this is "/media/disk/.Trash/1000"; the fallback below is
        // "/media/disk/.Trash-1000".
        const std::string mine = shared + "/" + uid;
        if (usableTrash(mine, create)) return mine;
    }
    const std::string own = topPrefix + "/.Trash-" + uid;
    return usableTrash(own, create) ? own : std::string();
}

std::string deletionDate() {
    const time_t now = ::time(nullptr);
    struct tm local {};
    ::localtime_r(&now, &local);
    char text[32];
    ::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// "name", then "name.2.ext", "name.3.ext"...
std::string candidateName(const std::string& name, int n) {
    if (n == 1) return name;
    const size_t dot = name.rfind('.');
    // A leading dot is no extension: ".profile" becomes ".profile.2", while "photo.jpg" becomes
    // "photo.2.jpg" and "a.tar.gz" becomes "a.tar.2.gz".
    if (dot == std::string::npos || dot == 0) return name + "." + std::to_string(n);
    return name.substr(0, dot) + "." + std::to_string(n) + name.substr(dot);
}

// The "Path=" value of an item: relative to the volume's top folder for a
// volume's own trash, absolute for the home trash.
std::string recordedPath(const std::string& path, const std::string& relativeTo) {
    // With top "/media/disk", "/media/disk/a/b.txt" is recorded as "a/b.txt". The slash in the
    // comparison keeps "/media/disk2/x" from matching.
    if (!relativeTo.empty() && relativeTo != "/" &&
        path.compare(0, relativeTo.size() + 1, relativeTo + "/") == 0)
        return path.substr(relativeTo.size() + 1);
    // The root already ends in its slash, so only one character goes: "/srv/x" becomes "srv/x".
    if (relativeTo == "/" && !path.empty() && path[0] == '/') return path.substr(1);
    return path;
}

std::string infoText(const std::string& path, const std::string& relativeTo) {
    // Encoding also keeps a line break in a file name from starting a new line of the info file.
    return "[Trash Info]\nPath=" + VXTrash::percentEncode(recordedPath(path, relativeTo)) +
           "\nDeletionDate=" + deletionDate() + "\n";
}

// Continues after partial writes and interrupted calls. On false, errno still tells the reason.
bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

} // namespace

std::string VXTrash::percentEncode(const std::string& bytes) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // Works on bytes, so "é" in UTF-8 becomes "%C3%A9". The unsigned type matters: a negative char
    // would give a negative index into hex.
    for (unsigned char c : bytes) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || c == '.' || c == '~' || c == '/';
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Reverses percentEncode and never fails: an incomplete or invalid escape such as "%4" or "%zz" is
// copied as it stands. Decoded text is not looked at again, so "%2541" gives "%41".
std::string VXTrash::percentDecode(const std::string& text) {
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = value(text[i + 1]);
            const int lo = value(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi * 16 + lo);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string VXTrash::trashFolderFor(const std::string& path, bool create) {
    return trashFor(path, create, nullptr);
}

// Not a pure question: it creates the trash folders if they are missing. True means there is a
// place for the item, not that the later rename will succeed.
bool VXTrash::canTrash(const std::string& path) {
    return !trashFor(path, true, nullptr).empty();
}

// The order protects the item: claim a name with the info file, sync it, then rename. An
// interruption in between leaves at worst an info file without an item, not a trashed item whose
// origin is unknown.
VXResult VXTrash::trash(const std::string& path, std::string* trashedPath) {
    if (trashedPath) trashedPath->clear();
    if (path.empty()) return VX_LOG_EVENT(kVXErrInternal);
    struct stat st {};
    // lstat looks at a link itself, so a dangling link can be trashed too.
    if (::lstat(path.c_str(), &st) != 0) return VXFileSys::resultFromErrno(errno);
    std::string relativeTo;
    const std::string folder = trashFor(path, true, &relativeTo);
    if (folder.empty()) return VX_LOG_EVENT(kVXErrCannotRecycle);

    const std::string info = infoText(path, relativeTo);

    const std::string name = VXFileSys::nameOf(path);
    for (int n = 1; n < 100000; ++n) {
        const std::string candidate = candidateName(name, n);
        const std::string infoPath = folder + "/info/" + candidate + ".trashinfo";
        // O_EXCL makes the claim atomic: of two processes trashing the same name, one gets EEXIST
        // and goes on to the next number.
        const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            const VXResult err = VXFileSys::resultFromErrno(errno);
            return VX_LOG_EVENT(err);
        }
        const bool written = writeAll(fd, info) && ::fsync(fd) == 0;
        ::close(fd);
        if (!written) {
            const VXResult err = VXFileSys::resultFromErrno(errno ? errno : EIO);
            ::unlink(infoPath.c_str());
            return VX_LOG_EVENT(err);
        }
        const std::string target = folder + "/files/" + candidate;
        // Gives 0 or an errno value, and does not overwrite an existing target.
        const int renamed = VXFileSys::renameNoReplace(path, target);
        if (renamed == EEXIST) { // a stray file without its info file
            ::unlink(infoPath.c_str());
            continue;
        }
        if (renamed != 0) {
            ::unlink(infoPath.c_str());
            const VXResult err = VXFileSys::resultFromErrno(renamed);
            // A trash on another device cannot take the item by renaming.
            return VX_LOG_EVENT(err == kVXErrNotSameDevice ? kVXErrCannotRecycle : err);
        }
        if (trashedPath) *trashedPath = target;
        return kVXNoErr;
    }
    // All 99,999 candidate names were taken.
    return VX_LOG_EVENT(kVXErrFileExists);
}

// Prepares many items with far fewer syncs than trash() needs. It is best effort: a path that
// cannot be reserved is left out of the result without an error, so the caller must pass such
// paths to trash(). A returned reservation has its info file on disk but its item not yet moved;
// it must end in moveReserved() or release(), or the info file stays behind.
std::vector<VXTrash::Reservation> VXTrash::reserve(const std::vector<std::string>& paths) {
    struct Place {
        std::string folder; // empty: no trash for the items of this folder
        std::string relativeTo;
        long long device = -1; // the folder's
    };
    // Items of one folder share their trash: it is looked up once per folder.
    std::map<std::string, Place> places;
    std::vector<Reservation> reserved;
    std::vector<std::string> infoFolders;
    for (const std::string& path : paths) {
        struct stat st {};
        if (path.empty() || ::lstat(path.c_str(), &st) != 0) continue;
        const std::string parent = VXFileSys::parentOf(path);
        auto at = places.find(parent);
        if (at == places.end()) {
            Place place;
            place.device = VXFileSys::deviceOf(parent);
            place.folder = trashFor(path, true, &place.relativeTo);
            at = places.emplace(parent, place).first;
        }
        const Place& place = at->second;
        // A mounted volume (its device is not its folder's) has no trash.
        if (place.folder.empty() || static_cast<long long>(st.st_dev) != place.device) continue;
        const std::string info = infoText(path, place.relativeTo);
        const std::string name = VXFileSys::nameOf(path);
        for (int n = 1; n < 100000; ++n) {
            const std::string candidate = candidateName(name, n);
            const std::string infoPath = place.folder + "/info/" + candidate + ".trashinfo";
            const int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd < 0) {
                if (errno == EEXIST) continue;
                break; // trash() meets the same failure and logs it
            }
            // No fsync here; the syncfs calls after the loop cover these files.
            const bool written = writeAll(fd, info);
            if (::close(fd) != 0 || !written) {
                ::unlink(infoPath.c_str());
                break;
            }
            reserved.push_back({path, infoPath, place.folder + "/files/" + candidate});
            const std::string infoFolder = place.folder + "/info";
            // Many items share a trash, so each info folder is noted once and synced once.
            if (std::find(infoFolders.begin(), infoFolders.end(), infoFolder) == infoFolders.end())
                infoFolders.push_back(infoFolder);
            break;
        }
    }
    // One sync per file system makes every info file's bytes and its entry
    // in "info" durable. A file system that cannot sync gets nothing
    // reserved: trash() syncs each item's info file on its own.
    for (const std::string& folder : infoFolders) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        int failed = fd < 0 ? errno : 0;
        if (fd >= 0) {
            if (::syncfs(fd) != 0) failed = errno ? errno : EIO;
            ::close(fd);
        }
        if (!failed) continue;
        VXLogWithParams(kVXLogError, "VXTrash", VXFileSys::resultFromErrno(failed),
                        "The trash's info files in %s could not be synced together; each item is synced "
                        "on its own",
                        folder.c_str());
        // All or nothing: the info files in folders that did sync are removed too, so no claim is
        // left that the caller does not know of.
        for (const Reservation& r : reserved)
            ::unlink(r.infoPath.c_str());
        return {};
    }
    return reserved;
}

VXResult VXTrash::moveReserved(const Reservation& reservation, std::string* trashedPath) {
    if (trashedPath) trashedPath->clear();
    const int renamed = VXFileSys::renameNoReplace(reservation.path, reservation.targetPath);
    if (renamed == 0) {
        if (trashedPath) *trashedPath = reservation.targetPath;
        return kVXNoErr;
    }
    // Whatever the error, the claimed name is given up first; otherwise the info file would
    // describe an item that is not in the trash.
    release(reservation);
    // A stray file without its info file took the name: the item takes the
    // next free one, as trash() finds it.
    if (renamed == EEXIST) return trash(reservation.path, trashedPath);
    const VXResult err = VXFileSys::resultFromErrno(renamed);
    // The item vanished after it was reserved. This is returned without a log entry.
    if (err == kVXErrFileNotFound) return err;
    return VX_LOG_EVENT(err == kVXErrNotSameDevice ? kVXErrCannotRecycle : err);
}

// Removes only the info file and leaves the item alone. After a successful move it must not be
// called, since the trashed item would lose the record of its origin.
void VXTrash::release(const Reservation& reservation) {
    if (!reservation.infoPath.empty()) ::unlink(reservation.infoPath.c_str());
}

// Moves the item back first and removes its info file afterwards, so a failed move leaves the pair
// in the trash intact. An existing file at the original path is not overwritten; the call fails
// instead.
VXResult VXTrash::restore(const std::string& originalPath, const std::string& trashedPath) {
    if (originalPath.empty() || trashedPath.empty()) return VX_LOG_EVENT(kVXErrInternal);
    const int renamed = VXFileSys::renameNoReplace(trashedPath, originalPath);
    if (renamed != 0) return VX_LOG_EVENT(VXFileSys::resultFromErrno(renamed));
    const std::string files = VXFileSys::parentOf(trashedPath);
    // From ".../Trash/files/a.txt" this derives ".../Trash/info/a.txt.trashinfo". A path outside a
    // "files" folder has no info file to look for.
    if (VXFileSys::nameOf(files) == "files") {
        const std::string info =
            VXFileSys::parentOf(files) + "/info/" + VXFileSys::nameOf(trashedPath) + ".trashinfo";
        // The item is already back, so a leftover info file is logged but does not make the
        // restore fail.
        if (::unlink(info.c_str()) != 0 && errno != ENOENT)
            VXLogWithParams(kVXLogError, "VXTrash", VXFileSys::resultFromErrno(errno),
                            "The info file %s of a restored item stays", info.c_str());
    }
    return kVXNoErr;
}
