#pragma once
// A new user's profile for the application benches: HOME, the XDG folders
// and a private runtime folder (the single-instance lock lives there) below
// `root`, with the extra folders a bench works in, and the offscreen platform
// unless one is set.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <initializer_list>

namespace benchapp {

inline void useFreshProfile(const QString& root, std::initializer_list<const char*> extraFolders) {
    for (const char* d : {"home", "config", "data", "cache", "state", "runtime"})
        QDir(root).mkpath(d);
    for (const char* d : extraFolders)
        QDir(root).mkpath(d);
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("HOME", (root + "/home").toUtf8());
    qputenv("XDG_CONFIG_HOME", (root + "/config").toUtf8());
    qputenv("XDG_DATA_HOME", (root + "/data").toUtf8());
    qputenv("XDG_CACHE_HOME", (root + "/cache").toUtf8());
    qputenv("XDG_STATE_HOME", (root + "/state").toUtf8());
    qputenv("XDG_RUNTIME_DIR", (root + "/runtime").toUtf8());
    qputenv("SCALORA_TEST_TMP", root.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace benchapp
