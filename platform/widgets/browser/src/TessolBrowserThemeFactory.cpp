/*
 * Stores browser themes as JSON files, one per theme name, and reads them back. Loading checks the
 * name, the record and its version, then fills a scratch theme through the field tables and hands
 * it out only when each value has passed. Saving writes the same keys from the same tables. A
 * mutex guards the folder setting and the set of names already reported, which keeps a failing
 * theme from logging at each load.
 */
#include "vx/widgets/browser/TessolBrowserThemeFactory.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QSet>
#include <QStandardPaths>

#include <cmath>

#include "TessolBrowserThemeFields.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/browser/TessolBrowserTheme.h"

using tessol_theme::BoolField;
using tessol_theme::IntField;

namespace {

// Not recursive: firstReport, forgetReport and themesFolder, and fileOf through it, take this lock
// themselves, so none of them may be called while it is held.
QMutex gLock;
QString gFolder;      // empty: the default folder
QSet<QString> gNoted; // names whose failure was reported (under gLock)

// The name goes into the path as it is, so callers check it with isValidThemeName first.
QString fileOf(const QString& name) {
    return QDir(TessolBrowserThemeFactory::themesFolder()).filePath(name + QStringLiteral(".json"));
}

// The first failure of a name is logged; the same name fails silently after
// that (the grid asks for its theme at every start-up and each time the
// options dialog opens) until it is saved again.
bool firstReport(const QString& name) {
    QMutexLocker lock(&gLock);
    if (gNoted.contains(name)) return false;
    gNoted.insert(name);
    return true;
}

void forgetReport(const QString& name) {
    QMutexLocker lock(&gLock);
    gNoted.remove(name);
}

// The text of an untrusted name for the log: printable, bounded.
QString shown(const QString& name) {
    QString out;
    for (const QChar c : name.left(100))
        out += c.isPrint() ? c : QChar('?');
    return out;
}

} // namespace

bool TessolBrowserThemeFactory::isValidThemeName(const QString& name) {
    if (name.isEmpty() || name.size() > 100 || name.startsWith(QChar(' ')) || name.endsWith(QChar(' ')))
        return false;
    // Neither a dot nor a path separator passes, which keeps the file directly in the themes
    // folder. Letters of other scripts are accepted, but characters stored as surrogate pairs are
    // not, since each half is tested alone.
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QChar(' ') || c == QChar('-') || c == QChar('_'))) return false;
    return true;
}

TessolBrowserTheme* TessolBrowserThemeFactory::createTheme(const QString& name) {
    TessolBrowserTheme* t = TessolBrowserTheme::createDefaultTheme();
    // The argument picks a sub-theme: an exact match with kLightTheme gives the light one, and any
    // other text, the empty string included, gives the default.
    t->setSubTheme(name == QLatin1String(kLightTheme) ? QString::fromLatin1(kLightTheme)
                                                      : QString::fromLatin1(kDefaultTheme));
    return t;
}

QString TessolBrowserThemeFactory::themesFolder() {
    QMutexLocker lock(&gLock);
    if (!gFolder.isEmpty()) return gFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/BrowserThemes");
}

void TessolBrowserThemeFactory::setThemesFolder(const QString& folder) {
    QMutexLocker lock(&gLock);
    gFolder = folder;
    // What was reported concerned files in the previous folder, so each name may be logged once
    // more.
    gNoted.clear();
}

// Success does not imply a theme: when no file exists the result is kVXNoErr with *theme null, so
// callers must test the pointer as well. A theme that is returned belongs to the caller.
VXResult TessolBrowserThemeFactory::getThemeCopy(const QString& name, TessolBrowserTheme** theme) {
    if (!theme) return VX_LOG_EVENT(kVXErrNullObject);
    *theme = nullptr;
    if (!isValidThemeName(name)) {
        if (firstReport(name))
            VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrBadArgument,
                            "\"%s\" is not a browser theme name; the default look is used.",
                            qPrintable(shown(name)));
        return kVXErrBadArgument;
    }
    QFile file(fileOf(name));
    if (!file.exists()) {
        if (firstReport(name))
            VXLogWithParams(kVXLogInfo, "TessolBrowserTheme", kVXNoErr,
                            "No browser theme is stored as \"%s\"; the default look is used.",
                            qPrintable(name));
        return kVXNoErr;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        if (firstReport(name))
            VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFileOpen,
                            "The browser theme %s cannot be read; the default look is used.",
                            qPrintable(file.fileName()));
        return kVXErrFileOpen;
    }
    // Theme files are small; a large one is not ours.
    const QByteArray data = file.read(1 << 20);
    // The read stops at 1048576 bytes, so a record cut off there fails to parse and is refused
    // below as not being a theme record.
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    const QJsonObject o = doc.object();
    // Logs once per name and returns the error code, so each check below can report and leave in
    // one statement.
    auto broken = [&](const char* why) {
        if (firstReport(name))
            VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFormatCorrupt,
                            "The browser theme %s is not usable (%s); the default look is used.",
                            qPrintable(file.fileName()), why);
        return kVXErrFormatCorrupt;
    };
    if (!doc.isObject()) return broken("not a theme record");
    const QJsonValue version = o.value("version");
    // The version must be a whole number from 1 up: 1.5 and the string "1" are both refused.
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != std::floor(version.toDouble()))
        return broken("no version");
    // A newer record is refused as a whole, because its fields may have changed meaning.
    if (version.toDouble() > kFileVersion) {
        if (firstReport(name))
            VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrDatabaseTooNew,
                            "The browser theme %s has version %.0f; this version reads up to %d. The "
                            "default look is used.",
                            qPrintable(file.fileName()), version.toDouble(), kFileVersion);
        return kVXErrDatabaseTooNew;
    }
    const QJsonValue sub = o.value("subTheme");
    // A missing sub-theme is allowed: toString then gives an empty string, which createTheme turns
    // into the default.
    if (!sub.isUndefined() && !sub.isString()) return broken("subTheme");
    // Read into a scratch theme: only a whole record is handed out.
    TessolBrowserThemeOwner t(createTheme(sub.toString()));
    // The name comes from the request, as the record does not store one; a file renamed on disk
    // loads under its new name.
    TessolBrowserThemeFields::setName(t.get(), name);
    for (const IntField& f : TessolBrowserThemeFields::ints()) {
        const QJsonValue v = o.value(f.key);
        if (v.isUndefined()) continue; // an older file: the default stays
        const double d = v.toDouble(-1);
        // The range is tested before the cast, because converting a double outside the int32_t
        // range is undefined. The field's own valid() runs last, on a number known to be whole and
        // in range.
        if (!v.isDouble() || d != std::floor(d) || d < INT32_MIN || d > INT32_MAX ||
            !f.valid(static_cast<int32_t>(d)))
            return broken(f.key);
        t.get()->*f.member = static_cast<int32_t>(d);
    }
    for (const BoolField& f : TessolBrowserThemeFields::bools()) {
        const QJsonValue v = o.value(f.key);
        if (v.isUndefined()) continue;
        if (!v.isBool()) return broken(f.key);
        t.get()->*f.member = v.toBool();
    }
    // The font is optional like the other fields, but one that is present and cannot be parsed
    // rejects the whole record.
    if (o.contains("font")) {
        QFont font;
        if (!o.value("font").isString() || !font.fromString(o.value("font").toString()))
            return broken("font");
        TessolBrowserThemeFields::setFont(t.get(), font);
    }
    *theme = t.release();
    return kVXNoErr;
}

// The name output and the theme's own name are set only after the file is written, so a failed
// save leaves both as they were. A theme without a name is stored as "Custom", replacing an
// earlier file of that name.
VXResult TessolBrowserThemeFactory::saveTheme(TessolBrowserTheme* theme, QString* name) {
    if (!theme) return VX_LOG_EVENT(kVXErrNullObject);
    const QString stored = theme->name().isEmpty() ? QStringLiteral("Custom") : theme->name();
    if (!isValidThemeName(stored)) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrBadArgument,
                        "\"%s\" is not a browser theme name; the theme is not saved.",
                        qPrintable(shown(stored)));
        return kVXErrBadArgument;
    }
    QJsonObject o;
    o["version"] = kFileVersion;
    o["subTheme"] = theme->subTheme();
    for (const IntField& f : TessolBrowserThemeFields::ints())
        o[f.key] = theme->*f.member;
    for (const BoolField& f : TessolBrowserThemeFields::bools())
        o[f.key] = theme->*f.member;
    o["font"] = theme->textFont().toString();
    const QString folder = themesFolder();
    // The result is not tested, since a folder that could not be made shows up as a failed open
    // just below.
    QDir().mkpath(folder);
    QSaveFile file(fileOf(stored));
    // QSaveFile writes to a temporary file and replaces the target at commit(), so a failure at
    // any of the three steps leaves an earlier theme file intact.
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson()) < 0 || !file.commit()) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFileWrite,
                        "The browser theme %s cannot be saved.", qPrintable(file.fileName()));
        return kVXErrFileWrite;
    }
    // The file has new contents now, so a later failure to load it is worth logging again.
    forgetReport(stored);
    theme->setName(stored);
    if (name) *name = stored;
    return kVXNoErr;
}
