#pragma once
// The private scratch folder of one engine run. Each run makes its own
// folder (mode 0700, a fresh unpredictable name under the temporary folder),
// so concurrent runs never touch each other's files and another user can
// neither plant nor link anything in it. Files are created exclusively,
// without following links, and the folder is removed with everything the run
// put in it when the run ends, on every path.

#include <string>
#include <vector>

#include "vx/core/VXResult.h"

namespace mxps {

class MXScratchFolder {
public:
    MXScratchFolder() = default;
    ~MXScratchFolder() { remove(); }
    MXScratchFolder(const MXScratchFolder&) = delete;
    MXScratchFolder& operator=(const MXScratchFolder&) = delete;

    // Removes any folder this object made, then makes a new one: 4052 when
    // none can be made, 4059 when the temporary folder does not exist.
    VXResult recreate();
    // An empty file `name` in the folder, created exclusively (0600); its
    // path is written to `path` (4052 when the path does not fit or the
    // file cannot be made).
    VXResult createFile(const std::string& name, char* path, size_t capacity);
    // Removes the files this object created and the folder.
    void remove();

    const std::string& path() const { return mPath; }
    bool exists() const { return !mPath.empty(); }

    // The parent of every run's folder: $TMPDIR, else /tmp.
    static std::string temporaryFolder();

private:
    std::string mPath;
    std::vector<std::string> mFiles;
};

} // namespace mxps
