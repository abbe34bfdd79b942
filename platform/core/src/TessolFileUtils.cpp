/*
 * Converts text between UTF-8 and UTF-16, wraps POSIX file and folder calls, and formats lines for
 * the log. ScanFolder lists one folder, and both recursive walks are built on it. CopyFile chains
 * ReadFile and WriteFile, so a whole file passes through memory, and MoveFile falls back on that
 * copy when a rename would cross file systems. Nothing here keeps state between calls, and file
 * failures come back as return values, only some of them logged. Several functions append to the
 * string they are given while others replace it, so check which before reusing a variable.
 */
#include "vx/core/TessolFileUtils.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"

// The capacity counts 16-bit units including the terminator, and the result is the count without
// it. Text that does not fit is cut at a whole character. With a null buffer or zero capacity
// nothing is written, not even the terminator.
size_t UTF8ToUTF16(char16 out[], const std::string& text, size_t capacity) {
    if (!out || capacity == 0) return 0;
    size_t n = 0;
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* end = p + text.size();
    // Checks the bounds before reading, so a sequence cut off by the end of the text fails its
    // branch instead of reading past it.
    auto cont = [&](size_t i) { return p + i < end && (p[i] & 0xC0) == 0x80; };
    while (p < end && n + 1 < capacity) {
        const unsigned char c = *p;
        uint32_t cp = 0;
        size_t len = 0;
        if (c < 0x80) {
            cp = c, len = 1;
        } else if (c >= 0xC2 && c <= 0xDF && cont(1)) {
            cp = ((c & 0x1Fu) << 6) | (p[1] & 0x3Fu), len = 2;
        } else if (c >= 0xE0 && c <= 0xEF && cont(1) && cont(2)) {
            cp = ((c & 0x0Fu) << 12) | ((p[1] & 0x3Fu) << 6) | (p[2] & 0x3Fu), len = 3;
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD; // overlong, or a surrogate half
        } else if (c >= 0xF0 && c <= 0xF4 && cont(1) && cont(2) && cont(3)) {
            cp = ((c & 0x07u) << 18) | ((p[1] & 0x3Fu) << 12) | ((p[2] & 0x3Fu) << 6) | (p[3] & 0x3Fu),
            len = 4;
            if (cp < 0x10000 || cp > 0x10FFFF) cp = 0xFFFD;
        } else {
            // Advancing by one byte lets decoding resume at the next possible lead: in C3 41 the
            // C3 is dropped and the 41 still gives "A".
            p += 1; // a stray continuation byte or a cut-off sequence
            continue;
        }
        if (cp >= 0x10000) {
            // Outside the 16-bit range: a surrogate pair, written whole or
            // not at all.
            if (n + 2 >= capacity) break;
            // For example U+1F600 leaves F600 here; its upper bits (3D) give D83D and its low ten
            // bits (200) give DE00.
            cp -= 0x10000;
            out[n++] = static_cast<char16>(0xD800 + (cp >> 10));
            out[n++] = static_cast<char16>(0xDC00 + (cp & 0x3FF));
        } else {
            out[n++] = static_cast<char16>(cp);
        }
        p += len;
    }
    out[n] = 0;
    return n;
}

// Appends to `out` without clearing it. A count of -1 means the text runs to its terminator; with
// any other count a zero unit still ends it early.
void AppendUTF16(std::string& out, const char16* text, size_t count) {
    if (!text) return;
    size_t n = 0;
    while ((count == static_cast<size_t>(-1) || n < count) && text[n])
        ++n;
    // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    out.reserve(out.size() + n * 3);
    for (size_t i = 0; i < n; ++i) {
        uint32_t u = text[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            // Reverses the split made in UTF8ToUTF16: D83D DE00 gives 10000 + F400 + 200 = 1F600
            // (hex). The extra increment skips the low half just consumed.
            u = 0x10000 + ((u - 0xD800) << 10) + (uint32_t(text[i + 1]) - 0xDC00);
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            u = 0xFFFD; // a lone surrogate half has no UTF-8 form
        }
        if (u < 0x80) {
            out += static_cast<char>(u);
        } else if (u < 0x800) {
            out += static_cast<char>(0xC0 | (u >> 6));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            out += static_cast<char>(0xE0 | (u >> 12));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (u >> 18));
            out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
}

namespace TessolFileUtils {

namespace {

std::string home() {
    const char* h = std::getenv("HOME");
    return h && h[0] ? h : "/tmp";
}

// A value that is not an absolute path counts as unset, so the result does not depend on the
// current directory unless HOME itself is relative.
std::string xdg(const char* var, const char* fallback) {
    const char* v = std::getenv(var);
    return v && v[0] == '/' ? std::string(v) : home() + "/" + fallback;
}

bool hidden(const char* name) {
    return name[0] == '.';
}

// The two constants add up to 259200 less than three times 2^32, so the 32 bits kept equal the
// Unix time minus 259200: 1700000000 becomes 1699740800. Changing either constant shifts every
// time returned by ModificationTime.
uint32_t toFileTimeSeconds(time_t t) {
    // Seconds since 1601, offset as the preset files expect, kept to 32 bits.
    uint64_t s = static_cast<uint64_t>(static_cast<int64_t>(t) + 11644473600LL) + 1240169088ULL;
    return static_cast<uint32_t>(s);
}

bool writeAllTo(FILE* f, const char* data, size_t length) {
    return length == 0 || std::fwrite(data, 1, length, f) == length;
}

} // namespace

// Changes `path` in place and returns the same string, which is why callers that need the folder
// again work on a copy. An empty path gets no leading slash, so the result stays relative.
std::string& AppendPathComponent(std::string& path, const std::string& component) {
    if (!path.empty() && path.back() != '/') path += '/';
    path += component;
    return path;
}

// Makes only the last component, so the parent must exist. An entry already at the path is
// accepted silently; other failures are only logged, and the caller gets no result.
void CreateFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) != 0 && errno != EEXIST)
        logMessage("TessolFileUtils::CreateFolder> Couldn't create the folder '%s' due to error %d\n",
                   path.c_str(), errno);
}

// Follows symbolic links, so a dangling link counts as missing. Whatever is not a folder is
// reported as a file, and the writable flag reflects the owner's permission bit.
int FileStatus(const std::string& path) {
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0) return kFileStatusMissing;
    int flags = S_ISDIR(st.st_mode) ? kFileStatusFolder : kFileStatusFile;
    if (st.st_mode & S_IWUSR) flags |= kFileStatusWritable;
    std::string name = path;
    // Without this, "/a/.b/" would yield an empty last name and count as visible; trimmed, the
    // name tested is ".b".
    while (name.size() > 1 && name.back() == '/')
        name.pop_back();
    size_t slash = name.rfind('/');
    if (!hidden(name.c_str() + (slash == std::string::npos ? 0 : slash + 1))) flags |= kFileStatusVisible;
    return flags;
}

// Appends the folder to `out`, so pass an empty string to get the path alone. An unknown kind
// returns false and leaves `out` unchanged.
bool SpecialFolderPath(std::string& out, int kind, bool withSeparator) {
    std::string folder;
    switch (kind) {
    case kDesktop:
        folder = home() + "/Desktop";
        break;
    case kUserAppData:
    case kUserAppData2:
        folder = xdg("XDG_DATA_HOME", ".local/share");
        break;
    case kCommonAppData:
        folder = "/usr/local/share";
        break;
    case kSystem:
        folder = "/usr/lib";
        break;
    case kProfile:
        folder = home();
        break;
    case kTemp: {
        const char* t = std::getenv("TMPDIR");
        folder = t && t[0] == '/' ? t : "/tmp";
        break;
    }
    case kProgramFiles:
    case kProgramFilesX86:
        folder = "/opt";
        break;
    default:
        return false;
    }
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    out += folder;
    if (withSeparator) out += '/';
    return true;
}

FILE* OpenFile(const std::string& path, const char* mode) {
    if (!mode || std::strlen(mode) > 7) return nullptr;
    return std::fopen(path.c_str(), mode);
}

// On success the caller owns the buffer and must free it with delete[]. An empty file succeeds
// with a non-null buffer and length 0. The extra byte is not set, so rely on the length rather
// than on a terminator.
bool ReadFile(const std::string& path, char** data, size_t* length, uint64_t maxBytes) {
    if (!data || !length) return false;
    *data = nullptr;
    *length = 0;
    std::string bytes;
    if (const int err = VXFileMgr::readSmallFile(path, maxBytes, &bytes)) {
        // Only these two refusals are logged; other errors, such as a missing file, return false
        // quietly for the caller to handle.
        if (err == EINVAL || err == EFBIG)
            VXLogWithParams(kVXLogError, "TessolFileUtils", kVXErrBadArgument, "%s was not read: it %s.",
                            path.c_str(), VXFileMgr::readSmallFileRefusal(err, maxBytes).c_str());
        return false;
    }
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[bytes.size() + 1]);
    if (!buffer) return false;
    std::memcpy(buffer.get(), bytes.data(), bytes.size());
    *data = buffer.release();
    *length = bytes.size();
    return true;
}

// Writes a temporary file in the target's own folder and renames it over the target, so readers
// see either the old content or the complete new one. The shared folder matters: a rename cannot
// cross file systems. Each path after the temporary is made ends with releaseTemp.
bool WriteFile(const std::string& path, const char* data, size_t length) {
    std::string tmp;
    int fd = VXFileMgr::createTempFile(VXFileMgr::folderOf(path), std::string(), &tmp);
    if (fd < 0) return false;
    ::fchmod(fd, 0644);
    FILE* f = ::fdopen(fd, "wb");
    if (!f) {
        ::close(fd);
        ::unlink(tmp.c_str());
        VXFileMgr::releaseTemp(tmp);
        return false;
    }
    bool ok = writeAllTo(f, data, length);
    // The call stands before `&& ok` in these steps so that it runs even after an earlier failure;
    // otherwise fclose could be skipped and the descriptor leaked. Syncing comes before the rename
    // so the new name does not point at data not yet on disk.
    ok = (std::fflush(f) == 0) && ok;
    ok = (::fsync(::fileno(f)) == 0) && ok;
    ok = (std::fclose(f) == 0) && ok;
    ok = ok && ::rename(tmp.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(tmp.c_str());
    VXFileMgr::releaseTemp(tmp);
    return ok;
}

int CopyFile(const std::string& from, const std::string& to) {
    char* data = nullptr;
    size_t length = 0;
    if (!ReadFile(from, &data, &length, UINT64_MAX)) return -1;
    std::unique_ptr<char[]> owned(data);
    return WriteFile(to, data, length) ? 0 : -1;
}

// Only a rename across file systems is retried as a copy, which carries the content but not the
// original's permissions or times. If removing the source then fails, the result is 1 although the
// target is complete.
int MoveFile(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) == 0) return 0;
    if (errno != EXDEV) return 1;
    if (CopyFile(from, to) != 0) return 1;
    return ::unlink(from.c_str()) == 0 ? 0 : 1;
}

int DeleteFile(const std::string& path) {
    return ::unlink(path.c_str()) == 0 ? 0 : 1;
}

uint32_t ModificationTime(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return 0;
    return toFileTimeSeconds(st.st_mtime);
}

// The folder's own time takes part, so adding or removing an entry can show even when no file in
// it changed. A folder that cannot be listed contributes just its own time.
uint32_t NewestModificationTime(const std::string& folder) {
    int32_t newest = static_cast<int32_t>(ModificationTime(folder));
    std::list<std::string> files, folders;
    if (!ScanFolder(folder, nullptr, files, &folders)) return static_cast<uint32_t>(newest);
    for (const auto& f : files) {
        std::string p = folder;
        newest = std::max(newest, static_cast<int32_t>(ModificationTime(AppendPathComponent(p, f))));
    }
    for (const auto& d : folders) {
        std::string p = folder;
        newest = std::max(newest, static_cast<int32_t>(NewestModificationTime(AppendPathComponent(p, d))));
    }
    return static_cast<uint32_t>(newest);
}

// Adds to the lists without clearing them, in whatever order the system returns. The extension is
// given without its dot and matched ignoring case.
bool ScanFolder(const std::string& folder, const char* extension, std::list<std::string>& files,
                std::list<std::string>* folders) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        VXLogError("VXImaging", -1, __FILE__, __LINE__);
        return false;
    }
    while (dirent* e = ::readdir(dir)) {
        const char* name = e->d_name;
        if (hidden(name)) continue; // also "." and ".."
        std::string full = folder;
        AppendPathComponent(full, name);
        struct stat st {};
        if (::stat(full.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            if (folders) folders->push_back(name);
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        if (!extension || !extension[0]) {
            files.push_back(name);
            continue;
        }
        const char* dot = std::strrchr(name, '.');
        // With an extension filter the name is stored without it: "photo.JPG" searched for "jpg"
        // gives "photo". Callers must add the extension back to open the file.
        if (dot && dot != name && strcasecmp(dot + 1, extension) == 0) files.emplace_back(name, dot);
    }
    ::closedir(dir);
    return true;
}

// Stores full paths, lacking the extension when one was given. The result tells only whether the
// top folder could be listed; failures deeper down are passed over.
bool ScanFolderTree(const std::string& folder, bool recurse, const char* extension,
                    std::list<std::string>& files) {
    std::list<std::string> found, folders;
    bool ok = ScanFolder(folder, extension, found, &folders);
    for (auto& f : found) {
        std::string p = folder;
        files.push_back(AppendPathComponent(p, f));
    }
    if (recurse)
        for (const auto& d : folders) {
            std::string p = folder;
            ScanFolderTree(AppendPathComponent(p, d), true, extension, files);
        }
    return ok;
}

// Appends to `path`, which should therefore start empty. The path is set even when the folder
// could not be made.
void CreateMakerFolder(std::string& path) {
    std::string base;
    if (!SpecialFolderPath(base, kUserAppData2, true)) return;
    path += base;
    AppendPathComponent(path, "Varnel");
    CreateFolder(path);
}

// A slash after the last dot means the dot belongs to a folder, so "a.b/c" has no extension.
// "name." succeeds with an empty one.
bool FileExtension(const std::string& path, std::string& extension) {
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return false;
    extension = path.substr(dot + 1);
    return true;
}

void StripExtension(std::string& path) {
    size_t dot = path.rfind('.');
    if (dot != std::string::npos) path.erase(dot);
}

void TextAfterLast(const std::string& text, char c, std::string& out) {
    size_t at = text.rfind(c);
    out = at == std::string::npos ? text : text.substr(at + 1);
}

// Keeps the closing slash: "/a/b/" becomes "/a/". Dropping one trailing slash first lets repeated
// calls climb a level each, until the length returned is 0.
size_t ParentFolder(std::string& path) {
    if (!path.empty() && path.back() == '/') path.pop_back();
    size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        path.clear();
    else
        path.erase(slash + 1);
    return path.size();
}

} // namespace TessolFileUtils

// Messages longer than 2047 bytes are cut, and a null format logs an empty text.
void logMessage(const char* format, ...) {
    char buf[2048];
    va_list args;
    va_start(args, format);
    if (format)
        std::vsnprintf(buf, sizeof buf, format, args);
    else
        buf[0] = '\0';
    va_end(args);
    VXLogWrite(buf);
}

void logBanner(const char* label) {
    struct utsname u {};
    int major = 0, minor = 0, patch = 0;
    // Parsing stops at the first character that does not fit, so a release "5.15.0-91" gives 5,
    // 15, 0; parts not read stay 0.
    if (::uname(&u) == 0) std::sscanf(u.release, "%d.%d.%d", &major, &minor, &patch);
    std::time_t now = std::time(nullptr);
    char when[64] = "";
    // The text from ctime_r ends in a newline, which also ends the banner line.
    ctime_r(&now, when);
#ifdef NDEBUG
    const char* configuration = "Release";
#else
    const char* configuration = "Debug";
#endif
    char line[1024];
    std::snprintf(line, sizeof line, "===== %s (%s %d.%d.%d%s, %s) Built %s %s, Launched %s",
                  label ? label : "", "Linux64", major, minor, patch, "", configuration, __DATE__, __TIME__,
                  when);
    // Passed as an argument, not as the format, so a percent sign in the label is printed as it
    // stands.
    logMessage("%s", line);
}
