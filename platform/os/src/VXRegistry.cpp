/*
 * Reads named settings from INI files in the XDG configuration folders, addressed by
 * backslash-separated registry keys. A key becomes one relative file path, the scope picks the
 * user folder or the list of system folders, and value() takes the name from the first readable
 * file that has it. Nothing is cached or written, so a lookup sees the files as they are at that
 * moment.
 */
#include "vx/os/VXRegistry.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

QString iniPathForKey(const QString& key) {
    QString k = key;
    // "Software\Varnel\App.exe" ends as "Varnel/App.exe.ini".
    k.replace(QLatin1Char('\\'), QLatin1Char('/')); // registry keys use backslashes
    if (k.startsWith("Software/", Qt::CaseInsensitive)) k = k.mid(9);
    // A key must stay inside the configuration folder.
    QStringList parts;
    for (const QString& p : k.split('/', Qt::SkipEmptyParts))
        if (p != "." && p != "..") parts << p;
    return parts.join('/') + ".ini";
}

QString userConfig() {
    QString d = qEnvironmentVariable("XDG_CONFIG_HOME");
    return d.startsWith('/') ? d : QDir::homePath() + "/.config";
}

QStringList systemConfigs() {
    QStringList out;
    for (const QString& d :
         qEnvironmentVariable("XDG_CONFIG_DIRS", "/etc/xdg").split(':', Qt::SkipEmptyParts))
        if (d.startsWith('/')) out << d;
    // Reached when the variable is set but holds no absolute path.
    if (out.isEmpty()) out << "/etc/xdg";
    return out;
}

} // namespace

QStringList VXRegistry::filesForKey(Scope scope, const QString& key) {
    QString rel = iniPathForKey(key);
    // A key with no usable parts names no file.
    if (rel == ".ini") return {};
    if (scope == Scope::CurrentUser) return {userConfig() + "/" + rel};
    QStringList files;
    for (const QString& d : systemConfigs())
        files << d + "/" + rel;
    return files;
}

QVariant VXRegistry::value(Scope scope, const QString& key, const QString& name) {
    for (const QString& file : filesForKey(scope, key)) {
        if (!QFileInfo(file).isFile()) continue;
        QSettings ini(file, QSettings::IniFormat);
        if (ini.status() != QSettings::NoError) continue;
        if (ini.contains(name)) return ini.value(name);
    }
    // An invalid QVariant means not found, unlike a stored empty string.
    return QVariant();
}

QString VXRegistry::factoryContentLocation(const QString& displayName) {
    QString key = "Software\\Varnel\\" + displayName + ".exe";
    QString location;
    QVariant user = value(Scope::CurrentUser, key, "FactoryContent");
    if (user.isValid()) location = user.toString();
    // Read last, so a machine-wide entry replaces the user's.
    QVariant machine = value(Scope::LocalMachine, key, "FactoryContent");
    if (machine.isValid()) location = machine.toString();
    return location;
}
