/*
 * Makes one private folder per run, creates empty files in it and takes both away again. mPath is
 * the state that matters: it is empty until recreate succeeds, createFile refuses to work while it
 * is empty, and remove returns at once. mFiles records the names to unlink.
 */
#include "mx_scratch.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "vx/core/VXLog.h"

namespace mxps {

namespace {
constexpr const char* kScratchSource = "photoshop/engine/mx_action";
}

std::string MXScratchFolder::temporaryFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string folder = tmp && *tmp ? tmp : "/tmp";
    // Trailing slashes go, but a lone "/" stays, so "/tmp//" becomes "/tmp".
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    return folder;
}

VXResult MXScratchFolder::recreate() {
    remove();
    std::string pattern = temporaryFolder() + "/MXScratch.XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    // mkdtemp makes the folder exclusively with mode 0700 under a name no
    // other user can predict.
    if (!::mkdtemp(buffer.data())) {
        VXResult code = errno == ENOENT ? kVXErrPSScratchParent : kVXErrPSScratch;
        VXLogError("VXImaging", code, kScratchSource, __LINE__);
        return code;
    }
    mPath = buffer.data();
    return 0;
}

VXResult MXScratchFolder::createFile(const std::string& name, char* path, size_t capacity) {
    if (mPath.empty() || name.find('/') != std::string::npos) {
        VXLogError("VXImaging", kVXErrPSScratch, kScratchSource, __LINE__);
        return kVXErrPSScratch;
    }
    std::string full = mPath + '/' + name;
    // The extra byte is the terminator: a 264-byte field takes a path of at most 263 characters.
    if (full.size() + 1 > capacity) {
        // Never cut: a cut path would name another file.
        VXLogError("VXImaging", kVXErrPSScratch, kScratchSource, __LINE__);
        return kVXErrPSScratch;
    }
    int fd = ::open(full.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        VXLogError("VXImaging", kVXErrPSScratch, kScratchSource, __LINE__);
        return kVXErrPSScratch;
    }
    ::close(fd);
    // Recorded only after the file exists, so remove does not unlink a name whose creation failed.
    mFiles.push_back(name);
    std::memcpy(path, full.c_str(), full.size() + 1);
    return 0;
}

void MXScratchFolder::remove() {
    if (mPath.empty()) return;
    // The files go first because rmdir takes only an empty folder.
    for (const std::string& name : mFiles)
        ::unlink((mPath + '/' + name).c_str());
    mFiles.clear();
    ::rmdir(mPath.c_str());
    mPath.clear();
}

} // namespace mxps
