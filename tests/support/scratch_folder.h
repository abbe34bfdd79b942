// A new folder of a test's own, for tests without Qt.
#pragma once

#include <cstdlib>
#include <string>

#include <stdlib.h>

namespace scalora_test {

// "<the test's temporary folder>/<name>-XXXXXX" made with mkdtemp (its
// path, "" when it could not be made). Never a folder right in /tmp: folders
// that come and go there are seen by every program on the machine that
// browses it, the application tests among them.
inline std::string scratchFolder(const char* name) {
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/" + name + "-XXXXXX";
    return ::mkdtemp(pattern.data()) ? pattern : std::string();
}

} // namespace scalora_test
