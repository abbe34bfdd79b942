#pragma once
// Files for the codecs: read-only mappings of whole files, and temporary
// files that take a target's place only when complete.

#include <cstddef>
#include <cstdint>
#include <string>

#include "vx/core/VXResult.h"

namespace vxformats {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    VXResult open(const std::string& path);
    const uint8_t* data() const { return mData; }
    size_t size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
    bool mMapped = false;
};

// A new empty file beside `target` (same folder, hidden name); removed by the
// destructor unless commit() moved it over the target.
class TempFile {
public:
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    VXResult status() const { return mStatus; }
    const std::string& path() const { return mPath; }
    // Flushes the file to disk and renames it over the target (keeping the
    // target's permissions when it existed).
    VXResult commit();

private:
    std::string mTarget;
    std::string mPath;
    VXResult mStatus = kVXNoErr;
    bool mCommitted = false;
};

bool readWholeFile(const std::string& path, std::string* out);

} // namespace vxformats
