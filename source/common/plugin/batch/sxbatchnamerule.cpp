/*
 * Turns a list of name parts into a new base name and moves single parts to and from their stored
 * dictionary and JSON forms. Both applyRules overloads feed one shared loop and differ only in the
 * callback that fills date formats, one from a catalog item and one from a given time. The parts
 * carry state between calls: a serial part is rewritten after each real use, so the order in which
 * items are named decides their numbers. Width and number of a serial part both live in its text,
 * which setSerialNumber keeps in step with the number.
 */
#include "sxbatchnamerule.h"

#include <QJsonValue>

#include <functional>
#include <limits>

#include "sxbatchcf.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"

namespace {

constexpr const char* kTypeKey = "type";
constexpr const char* kTextKey = "text";
constexpr const char* kSerialKey = "serial_number";

// Gives 0 for a missing or non-numeric value and for one outside the int32 range. The bounds are
// open and one step wider because the cast drops the fraction: -2147483648.5 still becomes
// -2147483648. NaN fails both comparisons, so it gives 0 too.
int32_t jsonInt(const QJsonObject& json, const char* key) {
    const QJsonValue v = json.value(QLatin1String(key));
    if (!v.isDouble()) return 0;
    const double d = v.toDouble();
    if (!(d > -2147483649.0 && d < 2147483648.0)) return 0;
    return int32_t(d);
}

// The number after n; the largest number stays (a stored rule may hold it).
int32_t nextSerial(int32_t n) {
    return n < std::numeric_limits<int32_t>::max() ? n + 1 : n;
}

} // namespace

// The old text length is the width, so it must be read before the text is replaced: "007" with 12
// becomes "012", and "99" with 100 becomes "100". Parts of another type take the number but keep
// their text.
void SXBatchNameRule::setSerialNumber(int32_t n) {
    serialNumber = n;
    if (type != kSerialNumber) return;
    const int width = int(text.size());
    QString digits = QString::number(n);
    // Negative numbers keep their sign in front of the zeros.
    if (n < 0) {
        // The sign takes one place of the width: four characters with -5 give "005" and then
        // "-005". Widening to 64 bits first lets the smallest int32 be negated without overflow.
        digits = QString::number(-int64_t(n)).rightJustified(std::max(0, width - 1), QLatin1Char('0'));
        text = QLatin1Char('-') + digits;
        return;
    }
    text = digits.rightJustified(width, QLatin1Char('0'));
}

SXBatchNameRule* SXBatchNameRule::clone() const {
    auto* copy = new SXBatchNameRule;
    copy->type = type;
    copy->text = text;
    copy->serialNumber = serialNumber;
    // The digits win over the copied number: text "0042" with serialNumber 7 gives a clone
    // numbered 42, still four digits wide. Text that is no number counts as 0.
    if (type == kSerialNumber) copy->setSerialNumber(text.toInt());
    return copy;
}

// A number left over in a part that is not a serial has no effect on the name, so it does not make
// two parts differ.
bool SXBatchNameRule::operator==(const SXBatchNameRule& other) const {
    if (text != other.text || type != other.type) return false;
    return type != kSerialNumber || serialNumber == other.serialNumber;
}

CFMutableDictionaryRef SXBatchNameRule::toDictionary() const {
    CFMutableDictionaryRef dict = SXBatchCF::createDictionary();
    SXBatchCF::setString(dict, kTextKey, text);
    SXBatchCF::setInt(dict, kTypeKey, type);
    SXBatchCF::setInt(dict, kSerialKey, serialNumber);
    return dict;
}

// Text and type must be set before the number, because setSerialNumber takes the width from the
// one and tests the other: stored "001" with number 25 ends as "025". A missing text leaves the
// present one, unlike fromJson, which empties it.
void SXBatchNameRule::fromDictionary(CFDictionaryRef dict) {
    if (!SXBatchCF::isDictionary(dict)) return;
    if (SXBatchCF::isString(SXBatchCF::value(dict, kTextKey))) text = SXBatchCF::stringValue(dict, kTextKey);
    type = SXBatchCF::intValue(dict, kTypeKey);
    setSerialNumber(SXBatchCF::intValue(dict, kSerialKey));
}

QJsonObject SXBatchNameRule::toJson() const {
    QJsonObject json;
    json.insert(QLatin1String(kTextKey), text);
    json.insert(QLatin1String(kTypeKey), type);
    json.insert(QLatin1String(kSerialKey), serialNumber);
    return json;
}

void SXBatchNameRule::fromJson(const QJsonObject& json) {
    text = json.value(QLatin1String(kTextKey)).toString();
    type = jsonInt(json, kTypeKey);
    setSerialNumber(jsonInt(json, kSerialKey));
}

QStringList SXBatchNameRule::dateFormats() {
    return {QStringLiteral("MMDDYYYY"), QStringLiteral("MMDDYY"),   QStringLiteral("YYYYMMDD"),
            QStringLiteral("YYMMDD"),   QStringLiteral("DDMMYYYY"), QStringLiteral("DDMMYY"),
            QStringLiteral("YYYY"),     QStringLiteral("YY"),       QStringLiteral("MM"),
            QStringLiteral("DD"),       QStringLiteral("HHMMSS"),   QStringLiteral("HHMM")};
}

// Qt patterns want small y and d, while MM already means the month, so "MMDDYYYY" for 5 March 2024
// gives "03052024".
QString SXBatchNameRule::formatDate(const QDateTime& dateTime, const QString& format) {
    QString pattern = format;
    pattern.replace(QLatin1Char('Y'), QLatin1Char('y'));
    pattern.replace(QLatin1Char('D'), QLatin1Char('d'));
    // In the two time formats MM stands for minutes, which Qt writes as mm, so these are matched
    // whole and swapped.
    if (pattern == QLatin1String("HHMMSS"))
        pattern = QStringLiteral("HHmmss");
    else if (pattern == QLatin1String("HHMM"))
        pattern = QStringLiteral("HHmm");
    return dateTime.toString(pattern);
}

QString SXBatchNameRule::formatItemDate(const VXExploreKey& key, const QString& format) {
    QString result = format;
    VXExploreBaseItemOwner item;
    if (VXExploreService* service = VXExploreService::sharedInstance(); service && key.isValid()) {
        VXExploreBaseItem* read = nullptr;
        const VXResult err = service->readCopy(key, 0, &read);
        // The owner takes whatever was read before the error is looked at, so the item is freed on
        // every way out.
        item.reset(read);
        if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    if (!item) return formatDate(QDateTime::currentDateTime(), format);
    QDateTime date;
    if (item.get()->hasMetadata()) {
        VXExploreMetadataCopyOwner copy(item.get()->metadataCopy());
        if (copy) {
            // The lock is declared after the copy's owner, so it is let go before the metadata is
            // freed.
            VXExploreMetadataLocker lock(copy.get());
            date = copy.get()->properties().captureDate;
        }
    }
    if (!date.isValid()) date = item.get()->dateCreated();
    if (!date.isValid()) date = item.get()->path().creationDate();
    if (date.isValid()) result = formatDate(date, format);
    return result;
}

namespace {

// The name the rules make: the date rules' text is a format that `date`
// fills (the text itself in a preview); a serial number advances when asked.
QString applyNameRules(const QString& currentName, const QList<SXBatchNameRule*>& rules, bool preview,
                       bool advanceSerial, const std::function<QString(const QString&)>& date) {
    // No rules means the name stays, but a list whose parts all add nothing gives an empty name.
    if (rules.isEmpty()) return currentName;
    QString out;
    for (SXBatchNameRule* rule : rules) {
        if (!rule) continue;
        switch (rule->type) {
        case SXBatchNameRule::kCurrentName:
            out += currentName;
            break;
        case SXBatchNameRule::kText:
            out += rule->text;
            break;
        case SXBatchNameRule::kSerialNumber:
            out += rule->text;
            // The number is used first and advanced afterwards, so a part that starts at "001"
            // names the first item 001 and holds "002" for the next.
            if (!preview && advanceSerial) rule->setSerialNumber(nextSerial(rule->serialNumber));
            break;
        case SXBatchNameRule::kDate:
            out += preview ? rule->text : date(rule->text);
            break;
        default:
            break;
        }
    }
    return out;
}

} // namespace

QString SXBatchNameRule::applyRules(const QString& currentName, const VXExploreKey& key,
                                    const QList<SXBatchNameRule*>& rules, bool preview, bool advance) {
    return applyNameRules(currentName, rules, preview, advance,
                          [&key](const QString& format) { return formatItemDate(key, format); });
}

QString SXBatchNameRule::applyRules(const QString& currentName, const QDateTime& dateTime,
                                    const QList<SXBatchNameRule*>& rules, bool preview) {
    // This overload has no switch for advancing: outside a preview each call moves the serial
    // parts on.
    return applyNameRules(currentName, rules, preview, true,
                          [&dateTime](const QString& format) { return formatDate(dateTime, format); });
}

// Gives up one reference per entry, so a part that is also held elsewhere lives on.
void SXBatchReleaseRules(QList<SXBatchNameRule*>& rules) {
    for (SXBatchNameRule* rule : rules)
        if (rule) rule->Release();
    rules.clear();
}
