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
    if (st.st_size == 0) {
        ::close(fd);
        VXLogFileFailure(path.c_str(), kVXLogError, "VXImageFormat", kVXErrFormatCorrupt, "Empty file: %s",
                         path.c_str());
        return kVXErrFormatCorrupt;
    }
    void* p = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (p == MAP_FAILED) return VX_LOG_EVENT(kVXErrFileOpen);
    mData = static_cast<const uint8_t*>(p);
    mSize = size_t(st.st_size);
    mMapped = true;
    return kVXNoErr;
}

TempFile::TempFile(const std::string& target) : mTarget(target) {
    // The application's one kind of temporary, so a kill leaves nothing the
    // next writer into this folder does not recognise and remove.
    const std::string folder = VXFileMgr::folderOf(target);
    int fd = VXFileMgr::createTempFile(folder, std::string(), &mPath);
    if (fd < 0) {
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot create a file in %s: %s",
                        folder.c_str(), strerror(errno));
        mStatus = kVXErrFileWrite;
        mPath.clear();
        return;
    }
    ::close(fd);
}

TempFile::~TempFile() {
    if (mPath.empty()) return;
    if (!mCommitted) ::unlink(mPath.c_str());
    VXFileMgr::releaseTemp(mPath);
}

VXResult TempFile::commit() {
    if (mStatus) return mStatus;
    int fd = ::open(mPath.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0 || fsync(fd) != 0) {
        if (fd >= 0) ::close(fd);
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot flush %s", mPath.c_str());
        return kVXErrFileWrite;
    }
    // mkstemp makes the file user-only: a replaced file keeps its own mode,
    // a new one gets the usual mode under the umask.
    struct stat st {};
    mode_t mode;
    if (stat(mTarget.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode_t mask = umask(0);
        umask(mask);
        mode = 0666 & ~mask;
    }
    fchmod(fd, mode);
    ::close(fd);
    if (std::rename(mPath.c_str(), mTarget.c_str()) != 0) {
        VXLogWithParams(kVXLogError, "VXImageFormat", kVXErrFileWrite, "Cannot replace %s: %s",
                        mTarget.c_str(), strerror(errno));
        return kVXErrFileWrite;
    }
    mCommitted = true;
    return kVXNoErr;
}

bool readWholeFile(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    *out = ss.str();
    return true;
}

} // namespace vxformats
