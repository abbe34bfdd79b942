#pragma once
// Values the Windows build kept in the registry, read on Linux from INI files:
// a key such as "Software\Varnel\Scalora.exe" is the file
// "Varnel/Scalora.exe.ini" in the user's configuration folder
// ($XDG_CONFIG_HOME) for the current user, or in the system's configuration
// folders ($XDG_CONFIG_DIRS, default /etc/xdg) for the machine. Values sit
// in the INI file's [General] section.

#include <QString>
#include <QStringList>
#include <QVariant>

class VXRegistry {
public:
    enum class Scope { CurrentUser, LocalMachine };
    // The INI files that stand for a key, in the order they are read (for the
    // machine scope, every system configuration folder, most important first).
    static QStringList filesForKey(Scope scope, const QString& key);
    // The value, or an invalid QVariant when no file holds it.
    static QVariant value(Scope scope, const QString& key, const QString& name);
    // The factory-content folder: the "FactoryContent" value of the
    // product's key, the machine's value winning over the user's. Empty when
    // neither is set.
    static QString factoryContentLocation(const QString& displayName);
};
