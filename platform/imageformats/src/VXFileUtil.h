#pragma once
// Files for the codecs: read-only mappings of whole files, and temporary
// files that take a target's place only when complete.

#include <cstddef>
#include <cstdint>
#include <string>

#include "vx/core/VXFileMgr.h"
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

// A new empty file for `target`, made through VXFileMgr::TempFile in a
// user-only folder of its own beside the target (a codec opens it by
// name, which in a shared folder someone else could otherwise swap for a
// link); removed by the destructor unless commit() moved it over the
// target.
class TempFile {
public:
    explicit TempFile(const std::string& target);
    ~TempFile();
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    VXResult status() const { return mStatus; }
    const std::string& path() const { return mTemp.path(); }
    // Flushes the file to disk (left to the caller under a
    // VXFileMgr::DeferredSync) and renames it over the target in one step
    // (keeping the target's permissions when it was a file; a link there
    // is replaced, never followed).
    VXResult commit();

private:
    std::string mTarget;
    VXFileMgr::TempFile mTemp;
    VXResult mStatus = kVXNoErr;
};

bool readWholeFile(const std::string& path, std::string* out);

} // namespace vxformats
