#include "vx/archive/VXZipArchive.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <list>

#include "vx/archive/VXUnzip.h"
#include "vx/core/VXLog.h"

namespace {

// The target of an archive built in memory: the library writes it here
// (seeking back over headers), and the bytes are handed over as they are.
struct MemorySink {
    std::vector<uint8_t> committed, writing;
    uint64_t readAt = 0, writeAt = 0;
    size_t expected = 0; // room made when a write begins
    zip_error_t error;

    MemorySink() { zip_error_init(&error); }
    ~MemorySink() { zip_error_fini(&error); }
};

zip_int64_t memorySinkCallback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* sink = static_cast<MemorySink*>(user);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &sink->error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = sink->committed.size();
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
        sink->readAt = 0;
        return 0;
    case ZIP_SOURCE_READ: {
        const uint64_t n = std::min<uint64_t>(length, sink->committed.size() - sink->readAt);
        if (n) std::memcpy(data, sink->committed.data() + sink->readAt, size_t(n));
        sink->readAt += n;
        return zip_int64_t(n);
    }
    case ZIP_SOURCE_CLOSE:
        return 0;
    case ZIP_SOURCE_SEEK: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(sink->readAt, sink->committed.size(), data, length, &sink->error);
        if (at < 0) return -1;
        sink->readAt = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL:
        return zip_int64_t(sink->readAt);
    case ZIP_SOURCE_BEGIN_WRITE:
        sink->writing.clear();
        sink->writing.reserve(sink->expected);
        sink->writeAt = 0;
        return 0;
    case ZIP_SOURCE_WRITE:
        if (sink->writeAt + length > sink->writing.size())
            sink->writing.resize(size_t(sink->writeAt + length));
        if (length) std::memcpy(sink->writing.data() + sink->writeAt, data, size_t(length));
        sink->writeAt += length;
        return zip_int64_t(length);
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(sink->writeAt, sink->writing.size(), data, length, &sink->error);
        if (at < 0) return -1;
        sink->writeAt = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(sink->writeAt);
    case ZIP_SOURCE_COMMIT_WRITE:
        sink->committed = std::move(sink->writing);
        sink->writing = std::vector<uint8_t>();
        return 0;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        sink->writing = std::vector<uint8_t>();
        return 0;
    case ZIP_SOURCE_REMOVE:
        sink->committed = std::vector<uint8_t>();
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the archive owns the sink
    default:
        zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

// The target of an archive written to a file: a new file beside it, put in
// its place when the archive is complete. Writes gather in a large buffer
// (the library hands them over a few kilobytes at a time), so a photo's
// archive of hundreds of megabytes is written in a few hundred calls.
struct FileSink {
    explicit FileSink(std::string target) : path(std::move(target)) { zip_error_init(&error); }
    ~FileSink() {
        if (fd >= 0) {
            ::close(fd);
            ::unlink(temp.c_str());
        }
        zip_error_fini(&error);
    }

    bool flush() {
        size_t done = 0;
        while (done < buffer.size()) {
            const ssize_t n =
                ::pwrite(fd, buffer.data() + done, buffer.size() - done, off_t(bufferAt + done));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                zip_error_set(&error, ZIP_ER_WRITE, errno);
                return false;
            }
            done += size_t(n);
        }
        bufferAt += buffer.size();
        extent = std::max(extent, bufferAt);
        buffer.clear();
        return true;
    }
    // The end of what is written so far.
    uint64_t end() const { return std::max(extent, bufferAt + buffer.size()); }
    bool begin() {
        // The new file takes the mode of the one it replaces, or the usual
        // one for new files.
        struct stat st;
        const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0666;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            static std::atomic<uint32_t> serial{0};
            temp = path + "." + std::to_string(::getpid()) + "-" + std::to_string(serial++) + "-" +
                   std::to_string(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()));
            fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd < 0 && errno != EEXIST) break;
        }
        if (fd < 0) {
            zip_error_set(&error, ZIP_ER_TMPOPEN, errno);
            return false;
        }
        if (::stat(path.c_str(), &st) == 0) ::fchmod(fd, st.st_mode & 0777);
        buffer.reserve(kBuffer);
        bufferAt = writeAt = extent = 0;
        return true;
    }
    bool write(const void* data, size_t length) {
        if (writeAt != bufferAt + buffer.size()) {
            // After a seek: what was gathered goes first.
            if (!flush()) return false;
            bufferAt = writeAt;
        }
        if (buffer.size() + length > kBuffer && !flush()) return false;
        if (length >= kBuffer) {
            buffer.assign(static_cast<const uint8_t*>(data), static_cast<const uint8_t*>(data) + length);
            if (!flush()) return false;
        } else {
            const auto* p = static_cast<const uint8_t*>(data);
            buffer.insert(buffer.end(), p, p + length);
        }
        writeAt += length;
        return true;
    }
    bool commit() {
        if (!flush()) return false;
        const int closed = ::close(fd);
        fd = -1;
        if (closed != 0) {
            zip_error_set(&error, ZIP_ER_WRITE, errno);
            ::unlink(temp.c_str());
            return false;
        }
        if (::rename(temp.c_str(), path.c_str()) != 0) {
            zip_error_set(&error, ZIP_ER_RENAME, errno);
            ::unlink(temp.c_str());
            return false;
        }
        return true;
    }
    void rollback() {
        if (fd >= 0) ::close(fd);
        fd = -1;
        ::unlink(temp.c_str());
        buffer.clear();
    }

    static constexpr size_t kBuffer = size_t(4) << 20;
    std::string path, temp;
    int fd = -1;
    std::vector<uint8_t> buffer;
    uint64_t bufferAt = 0; // the file offset of the buffer's first byte
    uint64_t writeAt = 0, extent = 0;
    zip_error_t error;
};

zip_int64_t fileSinkCallback(void* user, void* data, zip_uint64_t length, zip_source_cmd_t command) {
    auto* sink = static_cast<FileSink*>(user);
    switch (command) {
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(
            ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR,
            ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_BEGIN_WRITE,
            ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_WRITE, ZIP_SOURCE_SEEK_WRITE,
            ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, ZIP_SOURCE_SUPPORTS, -1);
    case ZIP_SOURCE_STAT: {
        // A new archive: nothing of the file there is read.
        auto* st = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, &sink->error);
        if (!st) return -1;
        zip_stat_init(st);
        st->size = 0;
        st->mtime = std::time(nullptr);
        st->valid |= ZIP_STAT_SIZE | ZIP_STAT_MTIME;
        return sizeof(zip_stat_t);
    }
    case ZIP_SOURCE_OPEN:
    case ZIP_SOURCE_CLOSE:
    case ZIP_SOURCE_READ:
    case ZIP_SOURCE_SEEK:
    case ZIP_SOURCE_TELL:
        return 0;
    case ZIP_SOURCE_BEGIN_WRITE:
        return sink->begin() ? 0 : -1;
    case ZIP_SOURCE_WRITE:
        return sink->write(data, size_t(length)) ? zip_int64_t(length) : -1;
    case ZIP_SOURCE_SEEK_WRITE: {
        const zip_int64_t at =
            zip_source_seek_compute_offset(sink->writeAt, sink->end(), data, length, &sink->error);
        if (at < 0) return -1;
        sink->writeAt = uint64_t(at);
        return 0;
    }
    case ZIP_SOURCE_TELL_WRITE:
        return zip_int64_t(sink->writeAt);
    case ZIP_SOURCE_COMMIT_WRITE:
        return sink->commit() ? 0 : -1;
    case ZIP_SOURCE_ROLLBACK_WRITE:
        sink->rollback();
        return 0;
    case ZIP_SOURCE_REMOVE:
        // An archive without entries: nothing is written here (the caller
        // writes the end record).
        if (::unlink(sink->path.c_str()) != 0 && errno != ENOENT) {
            zip_error_set(&sink->error, ZIP_ER_REMOVE, errno);
            return -1;
        }
        return 0;
    case ZIP_SOURCE_ERROR:
        return zip_error_to_data(&sink->error, data, length);
    case ZIP_SOURCE_FREE:
        return 0; // the archive owns the sink
    default:
        zip_error_set(&sink->error, ZIP_ER_OPNOTSUPP, 0);
        return -1;
    }
}

} // namespace

struct VXZipArchive::Impl {
    zip_t* zip = nullptr;
    std::string path;
    int level = 0;
    int64_t entries = 0;
    // An archive built in memory: the source it is written through (kept
    // past the archive's close) and the bytes it writes.
    zip_source_t* memory = nullptr;
    std::unique_ptr<MemorySink> sink;
    // A new archive written to a file: the source it is written through.
    zip_source_t* file = nullptr;
    std::unique_ptr<FileSink> fileSink;
    // Entries' bytes taken over, read when the archive is written, by name;
    // the bytes of all entries added from memory.
    std::list<std::pair<std::string, std::vector<uint8_t>>> held;
    size_t addedBytes = 0;

    void reset() {
        if (memory) zip_source_free(memory);
        memory = nullptr;
        sink.reset();
        if (file) zip_source_free(file);
        file = nullptr;
        fileSink.reset();
        held.clear();
        addedBytes = 0;
    }
    // Adds an entry reading from `source` (freed here when it is refused).
    VXResult add(const std::string& name, zip_source_t* source, bool store) {
        if (!source) return VX_LOG_EVENT(kVXErrFileWrite);
        const zip_int64_t index =
            zip_file_add(zip, name.c_str(), source, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return VX_LOG_EVENT(kVXErrFileWrite);
        }
        ++entries;
        return setMethod(index, store);
    }

    VXResult setMethod(zip_int64_t index, bool store) {
        const int rc =
            store ? zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_STORE, 0)
                  : zip_set_file_compression(zip, zip_uint64_t(index), ZIP_CM_DEFLATE, zip_uint32_t(level));
        return rc == 0 ? kVXNoErr : VX_LOG_EVENT(kVXErrFileWrite);
    }
};

VXZipArchive::VXZipArchive() : d(std::make_unique<Impl>()) {}

VXZipArchive::~VXZipArchive() {
    if (d->zip && d->memory)
        discardArchive();
    else if (d->zip)
        closeArchive();
    d->reset();
}

bool VXZipArchive::openArchiveInMemory() {
    if (d->zip) discardArchive();
    zip_error_t error;
    zip_error_init(&error);
    d->sink = std::make_unique<MemorySink>();
    d->memory = zip_source_function_create(&memorySinkCallback, d->sink.get(), &error);
    if (d->memory) {
        zip_source_keep(d->memory);
        d->zip = zip_open_from_source(d->memory, ZIP_TRUNCATE, &error);
    }
    if (!d->zip) {
        VXLog("Zip archive in memory cannot be made: %s", zip_error_strerror(&error));
        zip_error_fini(&error);
        d->reset();
        VX_LOG_EVENT(kVXErrFileWrite);
        return false;
    }
    zip_error_fini(&error);
    d->path = "(memory)";
    d->entries = 0;
    return true;
}

bool VXZipArchive::openArchive(const std::string& path, bool create) {
    if (d->zip) discardArchive();
    d->reset();
    int error = 0;
    if (create) {
        zip_error_t e;
        zip_error_init(&e);
        d->fileSink = std::make_unique<FileSink>(path);
        d->file = zip_source_function_create(&fileSinkCallback, d->fileSink.get(), &e);
        if (d->file) {
            zip_source_keep(d->file);
            d->zip = zip_open_from_source(d->file, ZIP_TRUNCATE, &e);
        }
        if (!d->zip) {
            VXLog("Zip archive %s cannot be opened: %s", path.c_str(), zip_error_strerror(&e));
            zip_error_fini(&e);
            d->reset();
            VX_LOG_EVENT(kVXErrFileWrite);
            return false;
        }
        zip_error_fini(&e);
        d->path = path;
        d->entries = 0;
        return true;
    }
    d->zip = zip_open(path.c_str(), ZIP_CREATE, &error);
    if (!d->zip) {
        zip_error_t e;
        zip_error_init_with_code(&e, error);
        VXLog("Zip archive %s cannot be opened: %s", path.c_str(), zip_error_strerror(&e));
        zip_error_fini(&e);
        VX_LOG_EVENT(kVXErrFileWrite);
        return false;
    }
    d->path = path;
    d->entries = create ? 0 : zip_get_num_entries(d->zip, 0);
    return true;
}

bool VXZipArchive::isOpen() const {
    return d->zip != nullptr;
}

void VXZipArchive::setCompressionLevel(int level) {
    d->level = level < 0 ? 0 : level > 9 ? 9 : level;
}

int64_t VXZipArchive::entryCount() const {
    return d->entries;
}

VXResult VXZipArchive::addToArchive(const std::string& name, const void* data, size_t length, bool store) {
    if (!d->zip) return VX_LOG_EVENT(kVXErrInternal);
    if (!VXUnzipIsSafeEntryName(name)) {
        VXLog("Zip entry name refused: %s", name.c_str());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    // An empty entry holds no buffer: libzip never takes (nor frees) one
    // of no bytes.
    void* copy = length ? std::malloc(length) : nullptr;
    if (length && !copy) return VX_LOG_EVENT(kVXErrNoMemory);
    if (length) std::memcpy(copy, data, length);
    zip_source_t* source = zip_source_buffer(d->zip, copy, length, copy ? 1 : 0);
    if (!source) {
        std::free(copy);
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    d->addedBytes += length;
    return d->add(name, source, store);
}

VXResult VXZipArchive::addToArchive(const std::string& name, std::vector<uint8_t>&& bytes, bool store) {
    if (!d->zip) return VX_LOG_EVENT(kVXErrInternal);
    if (!VXUnzipIsSafeEntryName(name)) {
        VXLog("Zip entry name refused: %s", name.c_str());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    std::vector<uint8_t>& kept = d->held.emplace_back(name, std::move(bytes)).second;
    zip_source_t* source = zip_source_buffer(d->zip, kept.data(), kept.size(), 0);
    if (!source) {
        d->held.pop_back();
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    d->addedBytes += kept.size();
    return d->add(name, source, store);
}

VXResult VXZipArchive::addCopyOfEntry(const std::string& name, const std::string& earlier, bool store) {
    if (!d->zip) return VX_LOG_EVENT(kVXErrInternal);
    if (!VXUnzipIsSafeEntryName(name)) {
        VXLog("Zip entry name refused: %s", name.c_str());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    for (const auto& [heldName, bytes] : d->held)
        if (heldName == earlier) {
            d->addedBytes += bytes.size();
            return d->add(name, zip_source_buffer(d->zip, bytes.data(), bytes.size(), 0), store);
        }
    return VX_LOG_EVENT(kVXErrBadArgument);
}

VXResult VXZipArchive::addFileToArchive(const std::string& name, const std::string& filePath, bool store) {
    if (!d->zip) return VX_LOG_EVENT(kVXErrInternal);
    if (!VXUnzipIsSafeEntryName(name)) {
        VXLog("Zip entry name refused: %s", name.c_str());
        return VX_LOG_EVENT(kVXErrInternal);
    }
    // The content is read only when the archive is written; a file that
    // cannot be read now is reported by name here instead of failing the
    // whole archive later without saying which file it was.
    const int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    char probe = 0;
    if (fd < 0 || ::read(fd, &probe, 1) < 0) {
        if (fd >= 0) ::close(fd);
        VXLog("Cannot read %s for the archive.", filePath.c_str());
        return VX_LOG_EVENT(kVXErrFileOpen);
    }
    ::close(fd);
    zip_source_t* source = zip_source_file(d->zip, filePath.c_str(), 0, -1);
    if (!source) return VX_LOG_EVENT(kVXErrFileOpen);
    return d->add(name, source, store);
}

VXResult VXZipArchive::closeArchiveToMemory(std::vector<uint8_t>* outBytes) {
    if (outBytes) outBytes->clear();
    if (!d->zip || !d->memory || !outBytes) return VX_LOG_EVENT(kVXErrFileWrite);
    zip_t* zip = d->zip;
    d->zip = nullptr;
    const bool empty = zip_get_num_entries(zip, 0) == 0;
    // Room for the entries (stored ones take their size, deflated less) and
    // their headers: the archive is written without growing its buffer.
    d->sink->expected = d->addedBytes + size_t(d->entries) * 256 + 4096;
    if (zip_close(zip) != 0) {
        VXLog("Zip archive in memory cannot be written: %s", zip_strerror(zip));
        zip_discard(zip);
        d->reset();
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    d->held.clear();
    VXResult err = kVXNoErr;
    if (empty) {
        // As a file: the end record alone.
        static const unsigned char kEnd[22] = {'P', 'K', 5, 6};
        outBytes->assign(kEnd, kEnd + sizeof kEnd);
    } else if (d->sink->committed.empty()) {
        err = VX_LOG_EVENT(kVXErrFileWrite);
    } else {
        *outBytes = std::move(d->sink->committed);
    }
    d->reset();
    return err;
}

VXResult VXZipArchive::closeArchive() {
    if (!d->zip) return kVXNoErr;
    if (d->memory) {
        // Nowhere to put it: an archive in memory is closed to memory.
        discardArchive();
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    zip_t* zip = d->zip;
    d->zip = nullptr;
    const bool empty = zip_get_num_entries(zip, 0) == 0;
    if (zip_close(zip) != 0) {
        VXLog("Zip archive %s cannot be written: %s", d->path.c_str(), zip_strerror(zip));
        zip_discard(zip);
        d->reset();
        return VX_LOG_EVENT(kVXErrFileWrite);
    }
    d->reset();
    if (empty) {
        // The library writes no file for an archive without entries; an
        // empty archive is still an archive (its end record alone).
        static const unsigned char kEnd[22] = {'P', 'K', 5, 6};
        FILE* f = std::fopen(d->path.c_str(), "wb");
        const bool ok = f && std::fwrite(kEnd, 1, sizeof kEnd, f) == sizeof kEnd;
        if (f && std::fclose(f) != 0) return VX_LOG_EVENT(kVXErrFileWrite);
        if (!ok) return VX_LOG_EVENT(kVXErrFileWrite);
    }
    return kVXNoErr;
}

void VXZipArchive::discardArchive() {
    if (d->zip) zip_discard(d->zip);
    d->zip = nullptr;
    d->reset();
}

// --- Reading from memory ------------------------------------------------------

struct VXZipMemoryReader::Impl {
    zip_t* zip = nullptr;
};

VXZipMemoryReader::VXZipMemoryReader(const uint8_t* data, size_t size) : d(std::make_unique<Impl>()) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    if (source) {
        d->zip = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
        if (!d->zip) zip_source_free(source);
    }
    zip_error_fini(&error);
}

VXZipMemoryReader::~VXZipMemoryReader() {
    if (d->zip) zip_discard(d->zip);
}

bool VXZipMemoryReader::ok() const {
    return d->zip != nullptr;
}

bool VXZipMemoryReader::readEntry(const std::string& name, std::vector<uint8_t>* out, uint64_t limit) {
    if (!d->zip || !VXUnzipIsSafeEntryName(name)) return false;
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(d->zip, name.c_str(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) || st.size > limit)
        return false;
    zip_file_t* f = zip_fopen(d->zip, name.c_str(), 0);
    if (!f) return false;
    // Inflated piece by piece into a buffer that grows with what arrives,
    // never past the size the entry declares (which is within the limit): an
    // entry declaring more than its data holds costs what it holds, and one
    // whose data runs on past its declared size is refused at that size.
    constexpr uint64_t kPiece = uint64_t(4) << 20;
    out->clear();
    uint64_t have = 0;
    bool ok = true;
    while (have < st.size) {
        const uint64_t want = std::min<uint64_t>(kPiece, st.size - have);
        out->resize(size_t(have + want));
        const zip_int64_t n = zip_fread(f, out->data() + have, want);
        if (n <= 0) {
            ok = false;
            break;
        }
        have += uint64_t(n);
    }
    // One byte more than declared would be a lie: libzip ends the entry there.
    uint8_t beyond = 0;
    if (ok && zip_fread(f, &beyond, 1) != 0) ok = false;
    zip_fclose(f);
    out->resize(size_t(have));
    if (!ok) out->clear();
    return ok;
}
