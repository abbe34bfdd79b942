/*
 * Keeps one libzip archive open read-only behind a record and walks it by index, with the entry at
 * that index as the subject of the name, type, size and extract calls. Opening comes first, then a
 * call that makes an entry current; until then the per-entry queries give empty, false or zero and
 * extraction fails. A limits check is optional, but the entry limit it stores in the record also
 * caps later extractions. Extraction streams an entry to a new file and removes that file if any
 * step fails.
 */
#include "vx/archive/VXUnzip.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cerrno>
#include <algorithm>
#include <vector>

#include "vx/core/VXLog.h"

struct VXUnzipRecord {
    zip_t* zip = nullptr;
    // Read once when the archive opens; the walking functions compare against it instead of asking
    // libzip again.
    zip_int64_t count = 0;
    // -1 means no entry is current, so a first call to VXUnzipSetNextFileCurrent lands on entry 0.
    zip_int64_t current = -1;
    uint64_t maxEntryBytes = 0; // 0: none beyond the declared size
};

VXUnzipRef VXUnzipCreate() {
    return new VXUnzipRecord;
}

void VXUnzipRelease(VXUnzipRef unzip) {
    if (!unzip) return;
    if (unzip->zip) zip_discard(unzip->zip);
    delete unzip;
}

// Walks the name one "/" component at a time. "a/b/" passes: after "a" and "b" the last component
// is empty but ends at the name's end. "a//b" fails, because its empty component ends at offset 2
// of 4.
bool VXUnzipIsSafeEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos ||
        name.find('\0') != std::string::npos)
        return false;
    // "C:" at the start reads as a drive on some systems.
    if (name.size() >= 2 && name[1] == ':') return false;
    size_t start = 0;
    // The test is <= so that the empty piece after a trailing "/" is still visited; the next start
    // is then past the size and ends the loop.
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string part = name.substr(start, end - start);
        if (part == "." || part == "..") return false;
        // An empty part is allowed only as the trailing "/" of a folder.
        if (part.empty() && end != name.size()) return false;
        start = end + 1;
    }
    return true;
}

// A record can be reused: the earlier archive is dropped first, and a failed open leaves zip null,
// which the other functions test before they trust count or current. The limit in maxEntryBytes
// carries over from one archive to the next.
VXResult VXUnzipOpen(VXUnzipRef unzip, const std::string& path) {
    if (!unzip) return VX_LOG_EVENT(kVXErrNullObject);
    if (unzip->zip) zip_discard(unzip->zip);
    unzip->zip = nullptr;
    unzip->current = -1;
    if (::access(path.c_str(), R_OK) != 0) {
        VXLog("Archive %s cannot be read.", path.c_str());
        return VX_LOG_EVENT(kVXErrFileOpen);
    }
    int error = 0;
    // The consistency check reads the central directory against the local
    // headers, so a truncated file is refused before anything is extracted.
    unzip->zip = zip_open(path.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!unzip->zip) {
        // zip_open reports only a code, so an error object is built from it to get the text. That
        // text may belong to the object, so it is logged before zip_error_fini.
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        VXLog("Archive %s is not a readable zip archive: %s", path.c_str(), zip_error_strerror(&e));
        const bool unreadable = error == ZIP_ER_OPEN || error == ZIP_ER_READ;
        zip_error_fini(&e);
        return VX_LOG_EVENT(unreadable ? kVXErrFileOpen : kVXErrFormatCorrupt);
    }
    unzip->count = zip_get_num_entries(unzip->zip, 0);
    return kVXNoErr;
}

// An empty archive returns its code without logging an event, since it is an ordinary end of the
// walk.
VXResult VXUnzipSetFirstFileCurrent(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip) return VX_LOG_EVENT(kVXErrNullObject);
    unzip->current = unzip->count > 0 ? 0 : -1;
    return unzip->count > 0 ? kVXNoErr : kVXErrNotFound;
}

VXResult VXUnzipSetNextFileCurrent(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip) return VX_LOG_EVENT(kVXErrNullObject);
    // At the end the index stays put: with 3 entries and current at 2, the call returns
    // kVXErrNotFound and entry 2 remains current.
    if (unzip->current + 1 >= unzip->count) return kVXErrNotFound;
    ++unzip->current;
    return kVXNoErr;
}

std::string VXUnzipGetCurrentFileNameCopy(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip || unzip->current < 0) return {};
    const char* name = zip_get_name(unzip->zip, zip_uint64_t(unzip->current), ZIP_FL_ENC_GUESS);
    return name ? name : "";
}

bool VXUnzipIsCurrentFileFolder(VXUnzipRef unzip) {
    const std::string name = VXUnzipGetCurrentFileNameCopy(unzip);
    return !name.empty() && name.back() == '/';
}

bool VXUnzipIsCurrentFileLink(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip || unzip->current < 0) return false;
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(unzip->zip, zip_uint64_t(unzip->current), 0, &system, &attributes) !=
        0)
        return false;
    // Unix writers keep the file mode in the upper 16 bits. Attributes 0xA1FF0000 shift to 0xA1FF,
    // whose type bits 0xA000 mean a symbolic link. For other systems those bits have no such
    // meaning, hence the system test.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// Zero stands for an empty entry and for one whose size is unknown; extraction then accepts no
// data at all from it.
uint64_t VXUnzipGetCurrentFileSize(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip || unzip->current < 0) return 0;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(unzip->zip, zip_uint64_t(unzip->current), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE))
        return 0;
    return st.size;
}

int64_t VXUnzipGetFileCount(VXUnzipRef unzip) {
    return unzip && unzip->zip ? unzip->count : 0;
}

// Entries without a declared size add nothing to the sum.
uint64_t VXUnzipGetTotalUncompressedSize(VXUnzipRef unzip) {
    if (!unzip || !unzip->zip) return 0;
    uint64_t total = 0;
    for (zip_int64_t i = 0; i < unzip->count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(unzip->zip, zip_uint64_t(i), 0, &st) == 0 && (st.valid & ZIP_STAT_SIZE))
            total += st.size;
    }
    return total;
}

VXResult VXUnzipCheckLimits(VXUnzipRef unzip, const VXUnzipLimits& limits, std::string* why) {
    if (!unzip || !unzip->zip) return VX_LOG_EVENT(kVXErrNullObject);
    // Stored before any check, so it applies to later extractions even when this call refuses the
    // archive.
    unzip->maxEntryBytes = limits.maxEntryBytes;
    uint64_t total = 0;
    std::string fault;
    // Counted before any entry is looked at: the count alone can make the
    // walk below long.
    if (limits.maxEntries && uint64_t(unzip->count) > limits.maxEntries)
        fault = "it holds " + std::to_string(unzip->count) + " entries, more than " +
                std::to_string(limits.maxEntries);
    // Stops at the first fault, so `why` names a single entry or limit.
    for (zip_int64_t i = 0; i < unzip->count && fault.empty(); ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(unzip->zip, zip_uint64_t(i), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) continue;
        const std::string name = (st.valid & ZIP_STAT_NAME) && st.name ? st.name : std::to_string(i);
        total += st.size;
        // The ratio is a whole-number division: 2097152 bytes from 20000 gives 104, refused at a
        // limit of 100, while 100.9 rounds down to 100 and passes. A packed size of 0 counts as 1
        // to avoid dividing by zero.
        if (limits.maxEntryBytes && st.size > limits.maxEntryBytes) {
            fault = "entry \"" + name + "\" unpacks to " + std::to_string(st.size) + " bytes, more than " +
                    std::to_string(limits.maxEntryBytes);
        } else if (limits.maxRatio && st.size > kVXUnzipRatioFloor && (st.valid & ZIP_STAT_COMP_SIZE) &&
                   st.size / std::max<uint64_t>(st.comp_size, 1) > limits.maxRatio) {
            fault = "entry \"" + name + "\" unpacks to " + std::to_string(st.size) + " bytes from " +
                    std::to_string(st.comp_size) + ", more than " + std::to_string(limits.maxRatio) +
                    " times its packed size";
        } else if (limits.maxTotalBytes && total > limits.maxTotalBytes) {
            fault = "the entries unpack to more than " + std::to_string(limits.maxTotalBytes) + " bytes";
        }
    }
    // Also clears the caller's string when nothing is wrong.
    if (why) *why = fault;
    if (fault.empty()) return kVXNoErr;
    VXLog("Archive refused: %s.", fault.c_str());
    return VX_LOG_EVENT(kVXErrBadArgument);
}

VXResult VXUnzipExtractCurrentFile(VXUnzipRef unzip, const std::string& targetPath) {
    if (!unzip || !unzip->zip || unzip->current < 0 || targetPath.empty())
        return VX_LOG_EVENT(kVXErrNullObject);
    const std::string name = VXUnzipGetCurrentFileNameCopy(unzip);
    if (!VXUnzipIsSafeEntryName(name) || VXUnzipIsCurrentFileLink(unzip)) {
        VXLog("Archive entry refused: %s", name.c_str());
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
    // Calling back() is valid because the name check above has refused empty names. A folder that
    // already exists counts as success, so repeated folder entries do no harm.
    if (name.back() == '/') {
        if (::mkdir(targetPath.c_str(), 0755) != 0 && errno != EEXIST) return VX_LOG_EVENT(kVXErrFileWrite);
        return kVXNoErr;
    }
    // Opened before the target is touched, so an entry that cannot be opened leaves an existing
    // file in place.
    zip_file_t* in = zip_fopen_index(unzip->zip, zip_uint64_t(unzip->current), 0);
    if (!in) {
        VXLog("Archive entry %s cannot be read.", name.c_str());
        return VX_LOG_EVENT(kVXErrFormatCorrupt);
    }
    // O_EXCL|O_NOFOLLOW: never write through a link someone placed at the
    // target, and never over a file another entry of the same name wrote.
    ::unlink(targetPath.c_str());
    const int fd = ::open(targetPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        zip_fclose(in);
        VXLog("Cannot write %s.", targetPath.c_str());
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    // An entry never yields more than it declares (nor than the limit): a
    // header that lies about the size does not fill the disk.
    uint64_t allowed = VXUnzipGetCurrentFileSize(unzip);
    // The smaller bound wins: an entry declaring 500 bytes under a limit of 300 may yield 300.
    if (unzip->maxEntryBytes) allowed = std::min(allowed, unzip->maxEntryBytes);
    uint64_t written = 0;
    std::vector<char> buffer(1 << 20);
    VXResult result = kVXNoErr;
    for (;;) {
        // Reading goes on until 0 is returned, because libzip checks the CRC only on reaching the
        // end of the data.
        const zip_int64_t n = zip_fread(in, buffer.data(), buffer.size());
        if (n < 0) {
            // Damaged data or a CRC mismatch at the end of the entry.
            VXLog("Archive entry %s is damaged: %s", name.c_str(), zip_file_strerror(in));
            result = VX_LOG_EVENT(kVXErrFormatCorrupt);
            break;
        }
        if (n == 0) break;
        written += uint64_t(n);
        // Tested before the write, so the piece that crosses the bound does not reach the disk.
        if (written > allowed) {
            VXLog("Archive entry %s yields more than %llu bytes.", name.c_str(), (unsigned long long)allowed);
            result = VX_LOG_EVENT(kVXErrFormatCorrupt);
            break;
        }
        const char* p = buffer.data();
        zip_int64_t left = n;
        // write may take only part of the piece: of 1000 bytes it may accept 600, and the next
        // turn offers the other 400. A left of -1 carries a failure out of this inner loop.
        while (left > 0) {
            const ssize_t w = ::write(fd, p, size_t(left));
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) {
                left = -1;
                break;
            }
            p += w;
            left -= w;
        }
        if (left < 0) {
            VXLog("Cannot write %s.", targetPath.c_str());
            result = VX_LOG_EVENT(kVXErrFileWrite);
            break;
        }
    }
    zip_fclose(in);
    // close can report a write error that was held back until now; an earlier error keeps its own
    // code.
    if (::close(fd) != 0 && result == kVXNoErr) result = VX_LOG_EVENT(kVXErrFileWrite);
    if (result != kVXNoErr) ::unlink(targetPath.c_str());
    return result;
}
