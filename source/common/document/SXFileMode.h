#pragma once
// The mode a file the user saves gets. Saves write to a private temporary
// file (created 0600) and rename it over the target; without this the
// user's photo would end up readable by nobody else, whatever the umask.

#include <QFile>
#include <QString>

#include "vx/core/VXFileMgr.h"

#include <sys/stat.h>

namespace SXFileMode {

// The process's umask, read without changing it.
inline mode_t currentUmask() {
    return VXFileMgr::currentUmask();
}

// Gives `temp` the mode `target` has when it is replaced, else the usual
// mode of a new file under the process's umask (0644 under 022).
inline void settle(const QString& temp, const QString& target) {
    struct stat st {};
    mode_t mode;
    if (::stat(QFile::encodeName(target).constData(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        mode = 0666 & ~currentUmask();
    }
    ::chmod(QFile::encodeName(temp).constData(), mode);
}

} // namespace SXFileMode
