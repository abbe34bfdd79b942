/*
 * Gives the codecs their file access: input mapped read-only or copied into a string, and output
 * written to a temporary file that takes the target's place on commit. A mapping lives as long as
 * its MappedFile, so pointers into it must not outlive that object. For output, construct a
 * TempFile, write the temporary file, then call commit(), which flushes before it replaces.
 */
#include "VXFileUtil.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "vx/core/VXFileMgr.h"
#include "vx/core/VXLog.h"

namespace vxformats {

MappedFile::~MappedFile() {
    if (mMapped && mData) munmap(const_cast<uint8_t*>(mData), mSize);
}

VXResult MappedFile::open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        VXLogFileFailure(path.c_str(), kVXLogError, "VXImageFormat", kVXErrFileOpen, "Cannot open %s: %s",
                         path.c_str(), strerror(errno));
        return kVXErrFileOpen;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        VXLogFileFailure(path.c_str(), kVXLogError, "VXImageFormat", kVXErrFileOpen, "Not a regular file: %s",
                         path.c_str());
        return kVXErrFileOpen;
    }
    // mmap rejects a length of zero, so an empty file is caught here and reported as corrupt, not
    // as a failed open.
    if (st.st_size == 0) {
        ::close(fd);
        VXLogFileFailure(path.c_str(), kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "Empty file: %s",
                         path.c_str());
        return kVXErrFormatCorrupt;
    }
    // The mapping stays valid after the descriptor is closed.
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return VX_LOG_EVENT(kVXErrFileOpen);
    mData = static_cast<const uint8_t*>(p);
    mSize = size_t(st.st_size);
    mMapped = true;
    return kVXNoErr;
}

TempFile::TempFile(const std::string& target)
    : mTarget(target),
      mTemp(VXFileMgr::folderOf(target), std::string(), VXFileMgr::TempFile::Kind::kInPrivateFolder) {
    if (mTemp.ok()) return;
    VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot create a file in %s: %s",
                    VXFileMgr::folderOf(target).c_str(), strerror(mTemp.error()));
    // A constructor returns no result, so the failure waits here until commit() returns it.
    mStatus = kVXErrFileWrite;
}

TempFile::~TempFile() = default;

VXResult TempFile::commit() {
    if (mStatus) return mStatus;
    // A caller that syncs the file system for a batch of writes itself (a
    // VXFileMgr::DeferredSync) makes the file durable then.
    if (!VXFileMgr::syncDeferred()) {
        // fsync works on the file, not the descriptor, so this fresh one also flushes data written
        // through another. O_NOFOLLOW makes the open fail on a symbolic link.
        const int fd = ::open(mTemp.path().c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0 || fsync(fd) != 0) {
            if (fd >= 0) ::close(fd);
            VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot flush %s",
                            mTemp.path().c_str());
            return kVXErrFileWrite;
        }
        ::close(fd);
    }
    if (const int err = mTemp.replace(mTarget)) {
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot replace %s: %s",
                        mTarget.c_str(), strerror(err));
        return kVXErrFileWrite;
    }
    return kVXNoErr;
}

// Returns false, with *out untouched, when the file cannot be opened; an empty file gives true and
// an empty string.
bool readWholeFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

} // namespace vxformats
