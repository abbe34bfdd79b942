#pragma once
// The mode a file the user saves gets. Saves write to a private temporary
// file (created 0600) and rename it over the target; without this the
// user's photo would end up readable by nobody else, whatever the umask.

#include <QFile>
#include <QString>

#include <cstdio>

#include <sys/stat.h>

namespace SXFileMode {

// The process's umask, read without changing it (umask() can only be read
// by setting it, which other threads creating files at that moment would
// see).
inline mode_t currentUmask() {
    if (FILE* status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned mask = 0;
        bool found = false;
        while (!found && std::fgets(line, sizeof line, status))
            found = std::sscanf(line, "Umask: %o", &mask) == 1;
        std::fclose(status);
        if (found) return mode_t(mask);
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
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
