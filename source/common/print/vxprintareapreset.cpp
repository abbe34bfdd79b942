/*
 * Carries a print area as a named style, converts it to JSON and back, and keeps the print
 * module's lookup tables and log channel in one static object. createData and setData wrap the
 * JSON text as CFData around createJson and setJson. Reading starts with a reset and then takes
 * the keys in a fixed order, so a failed read leaves defaults mixed with the values read so far.
 * The style ID lives both in the preset and inside its settings record; toSettings and
 * fromSettings bring the two together, and code that touches the fields directly has to do so
 * itself.
 */
#include "vxprintareapreset.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtGlobal>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"

namespace {

const char* const kAreaPresetSource = "source/common/vxprintareapreset";

VXResult areaPresetLogged(VXResult code, int line) {
    return VXLogEvent(code, kAreaPresetSource, line);
}

// A channel named "print" at millisecond 1700 gives "1700  print ", with two spaces before the
// name; a channel without a name gives "1700 ".
QString printPrefix(const VXQtLog::LogParams& channel) {
    QString prefix = QString::number(QDateTime::currentMSecsSinceEpoch()) + QLatin1Char(' ');
    if (!channel.name.isEmpty()) prefix += QLatin1Char(' ') + channel.name + QLatin1Char(' ');
    return prefix;
}

// A message passes when its level does not exceed the channel's. At the starting level 0, a
// message of level 1 is dropped.
bool printLevelFilter(int level, const VXQtLog::LogParams& channel) {
    return channel.level >= level;
}

struct Tables {
    QMap<int32_t, QSizeF> sizes{{0, {8, 10}},  {1, {5, 7}},     {2, {4, 5}},
                                {3, {3.5, 5}}, {4, {2.5, 3.5}}, {5, {5, 5}}};
    VXQtLog::LogParams log;
    Tables() {
        log.level = 0;
        log.flags = VXQtLog::kLogToFile;
        log.formatter = printPrefix;
        log.levelFilter = printLevelFilter;
        qRegisterMetaType<VXPrintAreaMode>("VXPrintAreaMode");
        qRegisterMetaType<VXPrintAreaSizeType>("VXPrintAreaSizeType");
        qRegisterMetaType<VXPrintAreaUnit>("VXPrintAreaUnit");
        qRegisterMetaType<VXPrintAreaFittingType>("VXPrintAreaFittingType");
    }
};

Tables& tables() {
    // Built at the first call, so a static initialiser in another source file that runs before
    // kEarly still finds the tables filled.
    static Tables t;
    return t;
}
// Filled before main runs, read-only afterwards.
[[maybe_unused]] const Tables& kEarly = tables();

} // namespace

const QMap<int32_t, QSizeF>& VXPrintAreaSizeTable() {
    return tables().sizes;
}

// Width and height are compared as given, without turning: 5 x 7 finds type 1, but 7 x 5 finds
// nothing and is custom. A 5 x 5 size matches the table's own custom entry, which gives the same
// answer.
int32_t VXPrintAreaSizeTypeForSize(const QSizeF& inches) {
    const auto& t = VXPrintAreaSizeTable();
    for (auto it = t.begin(); it != t.end(); ++it)
        if (qFuzzyCompare(it.value().width(), inches.width()) &&
            qFuzzyCompare(it.value().height(), inches.height()))
            return it.key();
    return kVXPrintAreaSizeCustom;
}

QPageSize::Unit VXPrintAreaUnitToPageSizeUnit(int32_t unit, double* divisor) {
    // Set before the switch, so that each branch leaves the caller a defined factor. Qt has no
    // centimetre unit; a page 210 mm wide divided by 10 gives 21 cm.
    if (divisor) *divisor = 1.0;
    switch (unit) {
    case kVXPrintAreaUnitInch:
        return QPageSize::Inch;
    case kVXPrintAreaUnitCentimeter:
        if (divisor) *divisor = 10.0;
        return QPageSize::Millimeter;
    case kVXPrintAreaUnitPoint:
        return QPageSize::Point;
    default:
        return QPageSize::Millimeter;
    }
}

// These codes are Qt's numbers, not those of VXPrintAreaUnit: inch is 2 here and 0 there. A value
// outside 0 to 5 becomes 0, millimetre.
int32_t VXPrintPageSizeUnitCode(QPageSize::Unit unit) {
    const int32_t u = int32_t(unit);
    return u >= 0 && u <= 5 ? u : 0;
}

QPageSize::Unit VXPrintPageSizeUnitFromCode(int32_t code) {
    return code >= 0 && code <= 5 ? QPageSize::Unit(code) : QPageSize::Millimeter;
}

// The reference is writable and shared by the whole process; the print controller sets level and
// flags through it.
VXQtLog::LogParams& printLogParams() {
    return tables().log;
}

// ---- VXPrintAreaPreset ----------------------------------------------------------------------

VXPrintAreaSettings VXPrintAreaPreset::defaultSettings() {
    VXPrintAreaSettings s;
    s.mMode = kVXPrintAreaModeSingle;
    // Type and size must agree: type 1 stands for 5 x 7 in the size table.
    s.mSizeType = kVXPrintAreaSize5x7;
    s.mUsePrintableArea = false;
    s.mSize = QSizeF(5, 7);
    s.mSizeUnit = kVXPrintAreaUnitInch;
    s.mRotateToFit = true;
    s.mPhotoPerPage = false;
    s.mFittingType = kVXPrintAreaFill;
    s.mColumns = 5;
    s.mCaptionFlags = kVXPrintCaptionFilename;
    return s;
}

VXPrintAreaPreset::VXPrintAreaPreset() : settings(defaultSettings()) {}

// The base is constructed afresh and assignment leaves it alone, so whatever state CBaseCore holds
// belongs to one object and is not copied.
VXPrintAreaPreset::VXPrintAreaPreset(const VXPrintAreaPreset& other)
    : CBaseCore(), styleID(other.styleID), name(other.name), isFactory(other.isFactory),
      settings(other.settings) {}

VXPrintAreaPreset& VXPrintAreaPreset::operator=(const VXPrintAreaPreset& other) {
    if (this == &other) return *this;
    styleID = other.styleID;
    name = other.name;
    isFactory = other.isFactory;
    settings = other.settings;
    return *this;
}

void VXPrintAreaPreset::reset() {
    styleID.clear();
    name.clear();
    isFactory = false;
    // The record keeps its style ID and printable-area flag although the preset's own styleID is
    // cleared. toSettings overwrites both, so the kept values show only to code that reads
    // settings directly.
    const QString keptStyle = settings.mStyleID;
    const bool keptPrintable = settings.mUsePrintableArea;
    settings = defaultSettings();
    settings.mStyleID = keptStyle;
    settings.mUsePrintableArea = keptPrintable;
}

VXPrintAreaSettings VXPrintAreaPreset::toSettings() const {
    VXPrintAreaSettings s = settings;
    s.mStyleID = styleID;
    // Derived anew at each call instead of being taken from the record: a factory preset named
    // "Fit" gives true, a user's preset of the same name gives false.
    s.mUsePrintableArea = isFactory && (name == QLatin1String("Fit") || name == QLatin1String("Fill"));
    return s;
}

// Name and factory mark stay as they were, so a printable-area flag passed in here need not come
// back out of toSettings.
void VXPrintAreaPreset::fromSettings(const VXPrintAreaSettings& s) {
    settings = s;
    styleID = s.mStyleID;
}

// This preset's mode decides which fields count: a single area ignores columns and captions, a
// contact sheet ignores size and fitting. Name, factory mark and style ID are not compared.
bool VXPrintAreaPreset::isEqualTo(const VXPrintAreaPreset& other) const {
    if (this == &other) return true;
    const VXPrintAreaSettings& a = settings;
    const VXPrintAreaSettings& b = other.settings;
    if (a.mMode == kVXPrintAreaModeSingle) {
        if (b.mMode != kVXPrintAreaModeSingle || a.mSizeType != b.mSizeType) return false;
        // The size type has already matched, so this concerns sizes within one type: custom 5 x 5
        // and custom 6 x 9 are equal when both fill and the remaining fields agree.
        const bool sameSize = qFuzzyCompare(a.mSize.width(), b.mSize.width()) &&
                              qFuzzyCompare(a.mSize.height(), b.mSize.height());
        // Sizes that differ still compare equal as long as both presets fit
        // or both fill: a style is recognised by its kind of area, not by the
        // numbers typed into it.
        if (!sameSize &&
            !((a.mFittingType == 0 && b.mFittingType == 0) || (a.mFittingType == 1 && b.mFittingType == 1)))
            return false;
        return a.mSizeUnit == b.mSizeUnit && a.mRotateToFit == b.mRotateToFit &&
               a.mPhotoPerPage == b.mPhotoPerPage && a.mFittingType == b.mFittingType;
    }
    if (a.mMode == kVXPrintAreaModeContact)
        return b.mMode == kVXPrintAreaModeContact && a.mColumns == b.mColumns &&
               a.mCaptionFlags == b.mCaptionFlags;
    return false;
}

bool VXPrintAreaPreset::operator==(const VXPrintAreaPreset& other) const {
    return isEqualTo(other) && styleID == other.styleID;
}

// The key names must match the list in setJson, which rejects an object that lacks one of them.
// The order of insertion does not matter, because QJsonObject sorts its keys.
QByteArray VXPrintAreaPreset::createJson(bool includeStyleID) const {
    QJsonObject o;
    o.insert(QStringLiteral("version"), 1);
    o.insert(QStringLiteral("mode"), settings.mMode);
    o.insert(QStringLiteral("sizeType"), settings.mSizeType);
    o.insert(QStringLiteral("sizeWidth"), settings.mSize.width());
    o.insert(QStringLiteral("sizeHeight"), settings.mSize.height());
    o.insert(QStringLiteral("sizeUnit"), settings.mSizeUnit);
    o.insert(QStringLiteral("rotateToFit"), settings.mRotateToFit);
    o.insert(QStringLiteral("photoPerPage"), settings.mPhotoPerPage);
    o.insert(QStringLiteral("fittingType"), settings.mFittingType);
    o.insert(QStringLiteral("columns"), settings.mColumns);
    // A double holds any 32-bit value exactly, whereas a flag set above 2147483647 would not fit
    // an int.
    o.insert(QStringLiteral("captions"), double(settings.mCaptionFlags));
    if (includeStyleID && !styleID.isEmpty()) o.insert(QStringLiteral("style_id"), styleID);
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

VXResult VXPrintAreaPreset::createData(bool includeStyleID, CFDataRef* out) const {
    if (!out) return areaPresetLogged(kVXErrNullObject, __LINE__);
    // CFDataCreate copies the bytes, so this local array may end with the method.
    const QByteArray json = createJson(includeStyleID);
    *out = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(json.constData()), CFIndex(json.size()));
    return kVXNoErr;
}

VXResult VXPrintAreaPreset::setJson(const QByteArray& json) {
    reset();
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return areaPresetLogged(kVXErrBadArgument, __LINE__);
    const QJsonObject o = doc.object();
    // A value of the wrong type is not an error but reads as 0 or false: "columns": "5" gives 0
    // columns. Only a missing key stops the read.
    auto num = [](const QJsonValue& v) { return v.isDouble() ? v.toDouble() : 0.0; };
    auto integer = [&](const QJsonValue& v) { return int32_t(num(v)); };
    auto flag = [](const QJsonValue& v) { return v.isBool() && v.toBool(); };
    // Width must come before height, since the size is stored when the height is read. If
    // sizeHeight is missing after a width of 8, the size stays 5 x 7. The version has to be
    // present, but its value is not examined.
    static const char* const kOrder[] = {"version",     "mode",     "sizeType",    "sizeWidth",
                                         "sizeHeight",  "sizeUnit", "rotateToFit", "photoPerPage",
                                         "fittingType", "columns",  "captions"};
    double width = 0;
    for (const char* key : kOrder) {
        const QString k = QLatin1String(key);
        if (!o.contains(k)) return areaPresetLogged(kVXErrNotFound, __LINE__);
        const QJsonValue v = o.value(k);
        if (k == QLatin1String("mode"))
            settings.mMode = integer(v);
        else if (k == QLatin1String("sizeType"))
            settings.mSizeType = integer(v);
        else if (k == QLatin1String("sizeWidth"))
            width = num(v);
        else if (k == QLatin1String("sizeHeight"))
            settings.mSize = QSizeF(width, num(v));
        else if (k == QLatin1String("sizeUnit"))
            settings.mSizeUnit = integer(v);
        else if (k == QLatin1String("rotateToFit"))
            settings.mRotateToFit = flag(v);
        else if (k == QLatin1String("photoPerPage"))
            settings.mPhotoPerPage = flag(v);
        else if (k == QLatin1String("fittingType"))
            settings.mFittingType = integer(v);
        else if (k == QLatin1String("columns"))
            settings.mColumns = integer(v);
        else if (k == QLatin1String("captions"))
            settings.mCaptionFlags = uint32_t(int64_t(num(v)));
    }
    // Optional, as createJson leaves out an empty ID; styleID then stays empty from the reset.
    if (o.contains(QStringLiteral("style_id"))) styleID = o.value(QStringLiteral("style_id")).toString();
    return kVXNoErr;
}

// Null data becomes an empty array, which fails to parse, so the preset is reset and the
// bad-argument code comes back.
VXResult VXPrintAreaPreset::setData(CFDataRef data) {
    QByteArray bytes;
    if (data)
        bytes = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(data)), int(CFDataGetLength(data)));
    const VXResult err = setJson(bytes);
    if (err) return areaPresetLogged(err, __LINE__);
    return kVXNoErr;
}
