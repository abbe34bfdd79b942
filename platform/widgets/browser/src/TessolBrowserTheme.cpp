#include "vx/widgets/browser/TessolBrowserTheme.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSaveFile>
#include <QStandardPaths>

#include <cmath>
#include <vector>

#include "vx/core/VXLog.h"

namespace {

bool validLabel(int32_t v) {
    return v >= kTessolLabelNone && v <= kTessolLabelVideoDuration && v != 2 && v != 10;
}
bool validVisibility(int32_t v) {
    return v == kTessolLabelShowAlways || v == kTessolLabelShowMouseOver;
}
bool validSize(int32_t v) {
    return v == 0 || v == 1;
}
bool validStyle(int32_t v) {
    return v >= 0 && v <= 16;
}

// The theme's numbers under their stored names, with the values each may
// hold; written and read through the one table.
struct IntField {
    const char* key;
    int32_t TessolBrowserTheme::*member;
    bool (*valid)(int32_t);
};
struct BoolField {
    const char* key;
    bool TessolBrowserTheme::*member;
};

QMutex gFolderLock;
QString gFolder; // empty: the default folder

// A stored name is one file name of letters, digits, spaces, '-' and '_':
// nothing that could leave the themes folder or hide a file.
bool validName(const QString& name) {
    if (name.isEmpty() || name.size() > 100 || name.startsWith(QChar(' '))) return false;
    for (const QChar c : name)
        if (!(c.isLetterOrNumber() || c == QChar(' ') || c == QChar('-') || c == QChar('_'))) return false;
    return true;
}

QString fileOf(const QString& name) {
    return QDir(TessolBrowserThemeFactory::themesFolder()).filePath(name + QStringLiteral(".json"));
}

} // namespace

// The field tables need the members, which only the class's friends see.
class TessolBrowserThemeFields {
public:
    static const std::vector<IntField>& ints() {
        static const std::vector<IntField> fields = {
            {"size", &TessolBrowserTheme::mSize, validSize},
            {"fittingType", &TessolBrowserTheme::mFittingType, validSize},
            {"implementation", &TessolBrowserTheme::mImplementation, validStyle},
            {"leftLabel", &TessolBrowserTheme::mLeftLabel, validLabel},
            {"showLeftLabel", &TessolBrowserTheme::mShowLeftLabel, validVisibility},
            {"rightLabel", &TessolBrowserTheme::mRightLabel, validLabel},
            {"showRightLabel", &TessolBrowserTheme::mShowRightLabel, validVisibility},
            {"bottomLabel", &TessolBrowserTheme::mBottomLabel, validLabel},
            {"showBottomLabel", &TessolBrowserTheme::mShowBottomLabel, validVisibility},
        };
        return fields;
    }
    static const std::vector<BoolField>& bools() {
        static const std::vector<BoolField> fields = {
            {"showRotateArrows", &TessolBrowserTheme::mShowRotateArrows},
            {"showEditBadges", &TessolBrowserTheme::mShowEditBadges},
            {"showFolderPreviews", &TessolBrowserTheme::mShowFolderPreviews},
            {"debug", &TessolBrowserTheme::mDebug},
        };
        return fields;
    }
};

TessolBrowserTheme* TessolBrowserTheme::createDefaultTheme() {
    return new TessolBrowserTheme();
}

TessolBrowserTheme* TessolBrowserTheme::copy() const {
    auto* t = new TessolBrowserTheme();
    t->mName = mName;
    t->mSubTheme = mSubTheme;
    for (const IntField& f : TessolBrowserThemeFields::ints())
        t->*f.member = this->*f.member;
    for (const BoolField& f : TessolBrowserThemeFields::bools())
        t->*f.member = this->*f.member;
    t->mTextFont = mTextFont;
    t->mSelectedColor = mSelectedColor;
    t->mSuperSelectedColor = mSuperSelectedColor;
    return t;
}

bool TessolBrowserTheme::operator==(const TessolBrowserTheme& o) const {
    for (const IntField& f : TessolBrowserThemeFields::ints())
        if (this->*f.member != o.*f.member) return false;
    for (const BoolField& f : TessolBrowserThemeFields::bools())
        if (this->*f.member != o.*f.member) return false;
    return mName == o.mName && mSubTheme == o.mSubTheme && mTextFont == o.mTextFont &&
           mSelectedColor == o.mSelectedColor && mSuperSelectedColor == o.mSuperSelectedColor;
}

TessolBrowserTheme* TessolBrowserThemeFactory::createTheme(const QString& name) {
    TessolBrowserTheme* t = TessolBrowserTheme::createDefaultTheme();
    t->setSubTheme(name == QLatin1String(kLightTheme) ? QString::fromLatin1(kLightTheme)
                                                      : QString::fromLatin1(kDefaultTheme));
    return t;
}

QString TessolBrowserThemeFactory::themesFolder() {
    QMutexLocker lock(&gFolderLock);
    if (!gFolder.isEmpty()) return gFolder;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
           QStringLiteral("/BrowserThemes");
}

void TessolBrowserThemeFactory::setThemesFolder(const QString& folder) {
    QMutexLocker lock(&gFolderLock);
    gFolder = folder;
}

VXResult TessolBrowserThemeFactory::getThemeCopy(const QString& name, TessolBrowserTheme** theme) {
    if (!theme) return VX_LOG_EVENT(kVXErrNullObject);
    *theme = nullptr;
    if (!validName(name)) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrBadArgument,
                        "\"%s\" is not a browser theme name.", qPrintable(name));
        return kVXErrBadArgument;
    }
    QFile file(fileOf(name));
    if (!file.exists()) return kVXNoErr;
    if (!file.open(QIODevice::ReadOnly)) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFileOpen,
                        "The browser theme %s cannot be read.", qPrintable(file.fileName()));
        return kVXErrFileOpen;
    }
    // Theme files are small; a large one is not ours.
    const QByteArray data = file.read(1 << 20);
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    const QJsonObject o = doc.object();
    auto broken = [&](const char* why) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFormatCorrupt,
                        "The browser theme %s is not usable (%s).", qPrintable(file.fileName()), why);
        return kVXErrFormatCorrupt;
    };
    if (!doc.isObject()) return broken("not a theme record");
    const QJsonValue version = o.value("version");
    if (!version.isDouble() || version.toDouble() < 1 || version.toDouble() != std::floor(version.toDouble()))
        return broken("no version");
    if (version.toInt() > kFileVersion) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrDatabaseTooNew,
                        "The browser theme %s has version %d; this version reads up to %d.",
                        qPrintable(file.fileName()), version.toInt(), kFileVersion);
        return kVXErrDatabaseTooNew;
    }
    // Read into a scratch theme: only a whole record is handed out.
    TessolBrowserThemeOwner t(createTheme(o.value("subTheme").toString()));
    t.get()->mName = name;
    for (const IntField& f : TessolBrowserThemeFields::ints()) {
        const QJsonValue v = o.value(f.key);
        if (v.isUndefined()) continue; // an older file: the default stays
        const double d = v.toDouble(-1);
        if (!v.isDouble() || d != std::floor(d) || !f.valid(static_cast<int32_t>(d))) return broken(f.key);
        t.get()->*f.member = static_cast<int32_t>(d);
    }
    for (const BoolField& f : TessolBrowserThemeFields::bools()) {
        const QJsonValue v = o.value(f.key);
        if (v.isUndefined()) continue;
        if (!v.isBool()) return broken(f.key);
        t.get()->*f.member = v.toBool();
    }
    if (o.contains("font")) {
        QFont font;
        if (!o.value("font").isString() || !font.fromString(o.value("font").toString()))
            return broken("font");
        t.get()->mTextFont = font;
    }
    *theme = t.release();
    return kVXNoErr;
}

VXResult TessolBrowserThemeFactory::saveTheme(TessolBrowserTheme* theme, QString* name) {
    if (!theme) return VX_LOG_EVENT(kVXErrNullObject);
    const QString stored = theme->name().isEmpty() ? QStringLiteral("Custom") : theme->name();
    if (!validName(stored)) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrBadArgument,
                        "\"%s\" is not a browser theme name.", qPrintable(stored));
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
    QDir().mkpath(themesFolder());
    QSaveFile file(fileOf(stored));
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(o).toJson()) < 0 || !file.commit()) {
        VXLogWithParams(kVXLogError, "TessolBrowserTheme", kVXErrFileWrite,
                        "The browser theme %s cannot be saved.", qPrintable(file.fileName()));
        return kVXErrFileWrite;
    }
    theme->setName(stored);
    if (name) *name = stored;
    return kVXNoErr;
}
