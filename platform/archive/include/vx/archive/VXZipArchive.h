#pragma once
// Writing zip archives, and reading one held in memory by entry name.
//
// VXZipArchive writes to a new file beside the target and puts it in place
// only when closeArchive succeeds, so a failed or abandoned archive never
// leaves a partial file where the caller asked for one (and never replaces
// a good file with a broken one). The destructor closes an archive that is
// still open; call closeArchive to learn whether that worked.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

class VXZipArchive {
public:
    VXZipArchive();
    ~VXZipArchive();
    VXZipArchive(const VXZipArchive&) = delete;
    VXZipArchive& operator=(const VXZipArchive&) = delete;

    // Opens the archive file; with create set a new archive replaces what is
    // there when it is closed, otherwise entries are added to an existing one.
    // False (logged) when it cannot be opened.
    bool openArchive(const std::string& path, bool create);
    // Opens a new archive built in memory, for closeArchiveToMemory.
    bool openArchiveInMemory();
    bool isOpen() const;
    // The deflate level of entries added from now on: 1 (fastest) to 9; 0
    // for the library's default.
    void setCompressionLevel(int level);

    // Adds an entry holding a copy of the bytes (stored without compression
    // when store is set). 1005 for a name a reader would refuse (absolute,
    // climbing out with "..", empty); 1202 when the archive refuses it.
    VXResult addToArchive(const std::string& name, const void* data, size_t length, bool store = false);
    // The same taking the bytes over (no copy); they are freed when the
    // archive is closed or given up.
    VXResult addToArchive(const std::string& name, std::vector<uint8_t>&& bytes, bool store = false);
    // Adds an entry with the content of an entry added before from bytes
    // taken over (no copy). 1005 when there is no such entry.
    VXResult addCopyOfEntry(const std::string& name, const std::string& earlier, bool store = false);
    // Adds an entry whose content is read from a file when the archive is
    // closed; the file must stay until then. 1201 when the file cannot be
    // opened for reading now (logged with its path).
    VXResult addFileToArchive(const std::string& name, const std::string& filePath, bool store = false);
    // The number of entries added.
    int64_t entryCount() const;

    // Writes the archive and closes it. 1202 (logged with the reason) when
    // it cannot be written: nothing is left at the path then.
    VXResult closeArchive();
    // Closes an archive opened in memory and hands over its bytes. 1202
    // (logged) when it cannot be written, or was not opened in memory.
    VXResult closeArchiveToMemory(std::vector<uint8_t>* outBytes);
    // Gives the archive up: nothing is written.
    void discardArchive();

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads entries of an archive held in memory (the caller keeps the bytes).
class VXZipMemoryReader {
public:
    VXZipMemoryReader(const uint8_t* data, size_t size);
    ~VXZipMemoryReader();
    VXZipMemoryReader(const VXZipMemoryReader&) = delete;
    VXZipMemoryReader& operator=(const VXZipMemoryReader&) = delete;
    bool ok() const;
    // Reads an entry of at most `limit` bytes; false when it is missing,
    // larger, damaged, or its name is one a reader refuses.
    bool readEntry(const std::string& name, std::vector<uint8_t>* out, uint64_t limit);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
