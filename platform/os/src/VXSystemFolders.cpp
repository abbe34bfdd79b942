/*
 * Maps each kind of system folder to a path. Desktop, Pictures, Documents and Downloads come from
 * QStandardPaths, while the configuration, data, cache, state and runtime folders come straight
 * from the XDG variables. Paths are only computed here; no folder is created or checked.
 */
#include "vx/os/VXSystemFolders.h"

#include <QDir>
#include <QStandardPaths>

namespace {
// An unset, empty or relative value counts as missing and gives the fallback.
QString xdg(const char* var, const QString& fallback) {
    QString v = qEnvironmentVariable(var);
    return v.startsWith('/') ? v : fallback;
}
} // namespace

QString VXSystemFolders::path(Kind kind) {
    switch (kind) {
    case Kind::Desktop:
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    case Kind::Pictures:
        return QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    case Kind::Documents:
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    case Kind::Downloads:
        return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    case Kind::Home:
        return QDir::homePath();
    case Kind::Temp:
        return QDir::tempPath();
    case Kind::UserConfig:
        return xdg("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
    case Kind::UserData:
        return xdg("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
    case Kind::UserCache:
        return xdg("XDG_CACHE_HOME", QDir::homePath() + "/.cache");
    case Kind::UserState:
        return xdg("XDG_STATE_HOME", QDir::homePath() + "/.local/state");
    case Kind::Runtime:
        // There is no fallback for this one, so callers must expect an empty path.
        return xdg("XDG_RUNTIME_DIR", QString());
    }
    return QString();
}
