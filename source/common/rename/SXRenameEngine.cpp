/*
 * Turns patterns such as "{date_YYYY}_{seq_nnn}" into file names (makeName) and into folder paths
 * (makePath). Both find the tokens with one expression and hand each key to tokenValue, which
 * looks up its row in a static table, runs the row's value function on the context's item and
 * cleans the text. Sequence numbers travel in a SequenceCounter passed by value, so one item's
 * path and name can use the same number while other threads take theirs from the shared atomics.
 * The table also feeds the token menu, whose actions carry the keys. Name fitting and cutting are
 * separate steps that the caller applies.
 */
#include "SXRenameEngine.h"

#include <algorithm>

#include <QAction>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMenu>
#include <QRegularExpression>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXQtUtils.h"
#include "vx/framework/VXQtPathUtils.h"
#include "vx/widgets/TessolFilePathValidator.h"
#include "vx/widgets/TessolMenus.h"

namespace {

using Props = VXExploreMetadataProperties;
using Context = SXRenameEngine::RenameEngineContext;
using Counter = SXRenameEngine::SequenceCounter;

// One expression object per thread: Qt 5 serialises matches of one shared
// QRegularExpression (and of its copies) on an internal mutex, which would
// leave the workers of an export waiting on each other.
const QRegularExpression& tokenExpression() {
    // Only letters, digits and underscores between the braces make a token: "{my key}" stays as
    // literal text, and a table key with any other character could not be reached from a pattern.
    // The returned reference belongs to the calling thread, so it must not be handed to another.
    thread_local const QRegularExpression re(QStringLiteral("\\{[A-Za-z0-9_]+\\}"));
    return re;
}

// Finds a parenthesised group that ends in a token, which makePath keeps on one folder level. The
// closing parenthesis must follow the token's brace directly: "(Trip {date_YYYY})" is a group,
// while "({date_YYYY} trip)" is ordinary text around a token.
const QRegularExpression& groupExpression() {
    thread_local const QRegularExpression re(QStringLiteral("\\([^\\)]*\\{[A-Za-z0-9_]+\\}\\)"));
    return re;
}

// Looks texts up under the fixed context "SXRenameEngine", as these free functions have no class
// of their own to supply one. The disambiguation keeps equal source texts apart, such as the ", "
// between artists and the ", " between keywords.
QString tr(const char* text, const char* disambiguation = nullptr) {
    return QCoreApplication::translate("SXRenameEngine", text, disambiguation);
}

// ---- item tokens

VXResult noItem() {
    return VX_LOG_EVENT(kVXErrNullObject);
}

// A version is named by its own name, as its path is that of a file; other items give the file
// name without its extension. The item stays locked while the name or path is read.
VXResult filenameToken(const Counter&, QString* value, const Context& context) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    VXExploreItemLocker lock(item);
    *value = item->type() == kVXExploreItemVersion ? item->name() : item->path().baseName();
    return kVXNoErr;
}

// Gives the last four digits of the base name when it ends in at least four: "IMG_1234" gives
// "1234", "IMG_12345" gives "2345". With fewer, as in "IMG_123", the value stays empty and this is
// no error.
VXResult fnumsuffixToken(const Counter&, QString* value, const Context& context) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    thread_local const QRegularExpression fourDigits(QStringLiteral("[0-9]{4}$"));
    QString base;
    {
        // The lock covers only the copying of the name, and the match then runs on the local copy
        // without holding up other users of the item.
        VXExploreItemLocker lock(item);
        base = item->path().baseName();
    }
    const QRegularExpressionMatch m = fourDigits.match(base);
    if (m.hasMatch()) *value = m.captured(0);
    return kVXNoErr;
}

VXResult foldernameToken(const Counter&, QString* value, const Context& context) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    VXExploreItemLocker lock(item);
    *value = item->path().pathOnly().filename();
    return kVXNoErr;
}

// Runs a getter over a locked metadata copy of the context's item; an item
// without metadata gives an empty value.
template <typename Getter> VXResult withMetadata(QString* value, const Context& context, Getter getter) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    VXExploreMetadataCopyOwner copy(item->metadataCopy());
    if (!copy) return kVXNoErr;
    // Declared after the owner, so it is destroyed first: the lock ends before the owner gives up
    // the copy it refers to.
    VXExploreMetadataLocker lock(copy.get());
    *value = getter(copy.get()->properties());
    return kVXNoErr;
}

VXResult guidToken(const Counter&, QString* value, const Context& context) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    // The getter ignores the properties, but going through withMetadata means that an item without
    // metadata gives an empty value here too. The item's lock is taken while the copy's lock is
    // held, in that order.
    return withMetadata(value, context, [item](const Props&) {
        VXExploreItemLocker lock(item);
        return item->guid();
    });
}

// ---- date tokens

const char* const kDateFormats[] = {
    "MMMM dd, yyyy", "dd MMM, yyyy", "yyyyMMdd", "ddMMyyyy", "yyMMdd", "ddMMyy", "yyyy", "yyyy-MM-dd", "yy",
    "MMMM",          "MMM",          "MM",       "dd",       "HHmmss", "HH",     "mm",   "ss",
};

// Format is an index into kDateFormats, so that array and the dateToken rows of the table must
// change together: inserting a format in the middle shifts every later token. Index 7, for
// example, is "yyyy-MM-dd" and gives "2021-07-03". Month names come out in the language of the
// system locale.
template <int Format> VXResult dateToken(const Counter&, QString* value, const Context& context) {
    VXExploreBaseItem* item = context.item();
    if (!item) return noItem();
    QDateTime date;
    {
        // The inner scope ends the metadata lock before the fallback below locks the item, so the
        // two locks are not held together here.
        VXExploreMetadataCopyOwner copy(item->metadataCopy());
        if (copy) {
            VXExploreMetadataLocker lock(copy.get());
            date = copy.get()->properties().captureDate;
        }
    }
    // Without metadata or without a capture date, the file's own date stands in: the creation date
    // on macOS, the modification date elsewhere. The same file can therefore get a different name
    // on another platform.
    if (date.isNull()) {
        VXExploreItemLocker lock(item);
        date = VXQtSysInfo::isMacPlatform() ? item->dateCreated() : item->fileModified();
    }
    // No date at all leaves the value empty and counts as success, so the rest of the pattern is
    // still expanded.
    if (date.isNull()) return kVXNoErr;
    // The catalog keeps dates in UTC; names show the wall-clock time.
    *value = QLocale::system().toString(date.toLocalTime(), QLatin1String(kDateFormats[Format]));
    return kVXNoErr;
}

// ---- sequence tokens

QString padded(int32_t number, int width) {
    // Widened to 64 bits before the sign is turned, since the lowest int32_t has no positive
    // counterpart in 32 bits. The minus sign counts toward the width: -5 at width 3 gives "-05". A
    // longer number is never cut: 12345 at width 3 stays "12345".
    const QString digits = QString::number(number < 0 ? -qint64(number) : qint64(number));
    const QString body = digits.rightJustified(width - (number < 0 ? 1 : 0), QLatin1Char('0'));
    return number < 0 ? QStringLiteral("-") + body : body;
}

// Width is the least number of characters: counter 7 gives "7" for seq_n and "007" for seq_nnn.
// The context is not used, so sequence and total tokens work without an item.
template <int Width> VXResult sequenceToken(const Counter& counter, QString* value, const Context&) {
    *value = padded(counter.current, Width);
    return kVXNoErr;
}

template <int Width> VXResult totalToken(const Counter& counter, QString* value, const Context&) {
    *value = padded(counter.total, Width);
    return kVXNoErr;
}

// ---- metadata tokens

template <QString Props::*Field> VXResult fieldToken(const Counter&, QString* value, const Context& context) {
    // The property is a template argument, so each text field gets its own function with the
    // signature the table expects, and a new plain field needs only a table row.
    return withMetadata(value, context, [](const Props& m) { return m.*Field; });
}

// For texts that hold numbers, such as an aperture; the raw property is passed through
// convertDecimalChar before it is returned.
template <QString Props::*Field>
VXResult decimalFieldToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context,
                        [](const Props& m) { return VXQtLocale::convertDecimalChar(m.*Field); });
}

// With both values the result reads "1/125 @ f/2.8"; with one, that value stands alone without the
// "@", and with none it is empty. The two-argument arg() replaces both markers in one pass, so a
// "%2" inside the shutter text would not be taken for a marker.
VXResult exposureToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        const QString shutter = VXQtLocale::convertDecimalChar(m.shutterSpeed);
        const QString aperture = VXQtLocale::convertDecimalChar(m.apertureString);
        if (!shutter.isEmpty() && !aperture.isEmpty())
            return QStringLiteral("%1 @ %2").arg(shutter, aperture);
        return shutter.isEmpty() ? aperture : shutter;
    });
}

VXResult dimensionsToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        const VXSize size = m.dimensions();
        return QStringLiteral("%1x%2").arg(size.width).arg(size.height);
    });
}

VXResult isoToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        // A copy, because remove() changes the string in place and the properties are const. "ISO
        // 400" becomes "400"; the letters are matched in upper case only.
        QString iso = m.iso;
        return iso.remove(QStringLiteral("ISO"), Qt::CaseSensitive).trimmed();
    });
}

VXResult focusDistanceToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        double metres = 0;
        // An unknown distance gives an empty value instead of "0.00 m". A known one has two
        // decimals: 2.5 becomes "2.50 m" before the decimal sign is converted.
        if (!m.focusDistance(&metres)) return QString();
        return VXQtLocale::convertDecimalChar(QString::number(metres, 'f', 2) + QStringLiteral(" m"));
    });
}

VXResult gpsDirectionToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) { return m.gpsDirection.trimmed(); });
}

VXResult ratingToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        const QChar filled(0x2605), hollow(0x2606);
        const int n = m.rating;
        // Unrated and negative ratings show five hollow stars, and a rating of 3 shows three
        // filled and two hollow. A rating above 5 shows that many filled stars and no hollow ones.
        // An item without metadata never gets here and gives an empty value.
        if (n <= 0) return QString(5, hollow);
        return QString(n, filled) + (n < 5 ? QString(5 - n, hollow) : QString());
    });
}

VXResult likesToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) {
        switch (m.userFlag) {
        case kVXMetaDataUserFlagNotSet:
            return tr("Not Set");
        case kVXMetaDataUserFlagDisliked:
            return tr("Disliked");
        case kVXMetaDataUserFlagLiked:
            return tr("Liked");
        default:
            return QString();
        }
    });
}

// Joins the same artists as creatorToken, but with a fixed ", " where that one uses a separator
// the translation can change.
VXResult authorToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context, [](const Props& m) { return m.artists.join(QStringLiteral(", ")); });
}

VXResult creatorToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context,
                        [](const Props& m) { return m.artists.join(tr(", ", "artists separator")); });
}

VXResult keywordsToken(const Counter&, QString* value, const Context& context) {
    return withMetadata(value, context,
                        [](const Props& m) { return m.keywords.join(tr(", ", "keyword separator")); });
}

using Token = SXRenameEngine::RenameToken;

// The display name is translated here, while the table is being built, and the table is built
// once: translations must be installed before the first use of tokenTable, and a later language
// change does not reach these names. A row with inMenu false, such as guid, still works when its
// key is typed into a pattern.
Token row(const char* key, const char* name, int category, int sub, SXRenameEngine::TokenValueFunction f,
          bool inMenu = true) {
    Token t;
    t.key = QLatin1String(key);
    t.displayName = tr(name);
    t.inMenu = inMenu;
    t.category = category;
    t.subCategory = sub;
    t.value = f;
    return t;
}

// The numbers are keys of tokenCategories: first the category, then the sub-category, with 0 for
// none. Row order is the order within the menus. Keys are written into stored patterns, so
// renaming one makes those patterns fail with kVXErrNotSupported; a display name can change
// freely.
QList<Token> buildTable() {
    return {
        row("filename", "Filename", 1, 0, filenameToken),
        row("fnumsuffix", "Filename Number Suffix", 1, 0, fnumsuffixToken),
        row("foldername", "Folder Name", 1, 0, foldernameToken),
        row("guid", "GUID", 1, 0, guidToken, false),
        row("date_month_DD_YYYY", "Date (Month DD, YYYY)", 2, 0, dateToken<0>),
        row("date_DD_month_YYYY", "Date (DD Month, YYYY)", 2, 0, dateToken<1>),
        row("date_YYYY_MM_DD", "Date (YYYYMMDD)", 2, 0, dateToken<2>),
        row("date_DD_MM_YYYY", "Date (DDMMYYYY)", 2, 0, dateToken<3>),
        row("date_YY_MM_DD", "Date (YYMMDD)", 2, 0, dateToken<4>),
        row("date_DD_MM_YY", "Date (DDMMYY)", 2, 0, dateToken<5>),
        row("date_YYYY", "Year (YYYY)", 2, 0, dateToken<6>),
        row("date_ISO", "Date (YYYY-MM-DD)", 2, 0, dateToken<7>),
        row("date_YY", "Year (YY)", 2, 0, dateToken<8>),
        row("date_month", "Month (Month)", 2, 0, dateToken<9>),
        row("date_mon", "Month (Mon)", 2, 0, dateToken<10>),
        row("date_MM", "Month (MM)", 2, 0, dateToken<11>),
        row("date_DD", "Day (DD)", 2, 0, dateToken<12>),
        row("date_HH_mm_ss", "Time (HHmmss)", 2, 0, dateToken<13>),
        row("date_HH", "Time (HH)", 2, 0, dateToken<14>),
        row("date_mm", "Time (mm)", 2, 0, dateToken<15>),
        row("date_ss", "Time (ss)", 2, 0, dateToken<16>),
        row("seq_n", "Sequence (1)", 3, 0, sequenceToken<1>),
        row("seq_nn", "Sequence (01)", 3, 0, sequenceToken<2>),
        row("seq_nnn", "Sequence (001)", 3, 0, sequenceToken<3>),
        row("seq_nnnn", "Sequence (0001)", 3, 0, sequenceToken<4>),
        row("seq_nnnnn", "Sequence (00001)", 3, 0, sequenceToken<5>),
        row("seq_total_n", "Total (1)", 3, 0, totalToken<1>),
        row("seq_total_nn", "Total (01)", 3, 0, totalToken<2>),
        row("seq_total_nnn", "Total (001)", 3, 0, totalToken<3>),
        row("seq_total_nnnn", "Total (0001)", 3, 0, totalToken<4>),
        row("seq_total_nnnnn", "Total (00001)", 3, 0, totalToken<5>),
        row("dimensions", "Dimensions", 4, 5, dimensionsToken),
        row("exposure", "Exposure", 4, 5, exposureToken),
        row("focal_length", "Focal Length", 4, 5, decimalFieldToken<&Props::focalLengthString>),
        row("exposure_bias", "Exposure Bias", 4, 5, decimalFieldToken<&Props::exposureBias>),
        row("shutter_speed", "Shutter Speed", 4, 5, decimalFieldToken<&Props::shutterSpeed>),
        row("aperture", "Aperture", 4, 5, decimalFieldToken<&Props::apertureString>),
        row("iso", "ISO", 4, 5, isoToken),
        row("flash", "Flash", 4, 5, fieldToken<&Props::flash>),
        row("exposure_program", "Exposure Program", 4, 5, fieldToken<&Props::exposureProgram>),
        row("metering_mode", "Metering Mode", 4, 5, fieldToken<&Props::meteringMode>),
        row("white_balance", "White Balance", 4, 5, fieldToken<&Props::whiteBalance>),
        row("focus_distance", "Focus Distance", 4, 5, focusDistanceToken),
        row("camera_make", "Make", 4, 5, fieldToken<&Props::make>),
        row("camera_model", "Model", 4, 5, fieldToken<&Props::model>),
        row("sn", "Serial Number", 4, 5, fieldToken<&Props::cameraSN>),
        row("author", "Author", 4, 5, authorToken),
        row("lens", "Lens", 4, 5, fieldToken<&Props::lensModel>),
        row("gps", "GPS", 4, 5, fieldToken<&Props::gps>),
        row("gps_altitude", "Altitude", 4, 5, fieldToken<&Props::gpsAltitude>),
        row("gps_direction", "Direction", 4, 5, gpsDirectionToken),
        row("user_comment", "User Comment", 4, 5, fieldToken<&Props::userComments>),
        row("rating", "Rating", 4, 6, ratingToken),
        row("label", "Label", 4, 6, fieldToken<&Props::label>),
        row("likes", "Likes", 4, 6, likesToken),
        row("iptc_creator", "Creator", 4, 7, creatorToken),
        row("iptc_job_title", "Job Title", 4, 7, fieldToken<&Props::jobTitle>),
        row("iptc_address", "Address", 4, 7, fieldToken<&Props::contactAddress>),
        row("iptc_city", "City", 4, 7, fieldToken<&Props::contactCity>),
        row("iptc_state", "State/Province", 4, 7, fieldToken<&Props::contactState>),
        row("iptc_postal_code", "Postal Code", 4, 7, fieldToken<&Props::contactPostalCode>),
        row("iptc_country", "Country", 4, 7, fieldToken<&Props::contactCountry>),
        row("iptc_phone", "Phone", 4, 7, fieldToken<&Props::contactPhone>),
        row("iptc_email", "Email", 4, 7, fieldToken<&Props::contactEmail>),
        row("iptc_website", "Website", 4, 7, fieldToken<&Props::contactWebsite>),
        row("iptc_keywords", "Keywords", 4, 8, keywordsToken),
        row("iptc_headline", "Headline", 4, 8, fieldToken<&Props::headline>),
        row("iptc_subject_code", "Subject Code", 4, 8, fieldToken<&Props::subjectCode>),
        row("iptc_description", "Description", 4, 8, fieldToken<&Props::description>),
        row("iptc_description_writer", "Description Writer", 4, 8, fieldToken<&Props::descriptionWriter>),
        row("iptc_intellectual_genre", "Intellectual Genre", 4, 9, fieldToken<&Props::intellectualGenre>),
        row("iptc_scene_code", "Scene Code", 4, 9, fieldToken<&Props::sceneCode>),
        row("iptc_sublocation", "Sublocation", 4, 9, fieldToken<&Props::sublocation>),
        row("iptc_image_city", "City", 4, 9, fieldToken<&Props::locationCity>),
        row("iptc_image_state", "State/Province", 4, 9, fieldToken<&Props::locationState>),
        row("iptc_image_country", "Country", 4, 9, fieldToken<&Props::locationCountry>),
        row("iptc_title", "Title", 4, 9, fieldToken<&Props::title>),
        row("iptc_job_id", "Job Identifier", 4, 9, fieldToken<&Props::jobIdentifier>),
        row("iptc_instruction", "Instructions", 4, 9, fieldToken<&Props::instructions>),
        row("iptc_creditline", "Creditline", 4, 9, fieldToken<&Props::creditLine>),
        row("iptc_source", "Source", 4, 9, fieldToken<&Props::source>),
        row("iptc_copyright", "Copyright", 4, 9, fieldToken<&Props::copyright>),
        row("iptc_usage_terms", "Usage Terms", 4, 9, fieldToken<&Props::usageTerms>),
        row("iptc_copyright_url", "Copyright URL", 4, 9, fieldToken<&Props::copyrightURL>),
    };
}

// The first table row of each key: lookups by key take it, as the table's
// order says.
const QHash<QString, int>& keyIndex() {
    // Rows without a value function are left out of the index, which is why tokenValue can call
    // the function it finds without a check. The index holds row numbers, valid because the table
    // does not change once built.
    static const QHash<QString, int> index = [] {
        QHash<QString, int> h;
        const QList<Token>& table = SXRenameEngine::tokenTable();
        for (int i = 0; i < table.size(); ++i)
            if (!h.contains(table[i].key) && table[i].value) h.insert(table[i].key, i);
        return h;
    }();
    return index;
}

// True for an empty text as well.
bool onlyDots(const QString& text) {
    for (const QChar c : text)
        if (c != QLatin1Char('.')) return false;
    return true;
}

// Appends one folder level. Whatever the pattern or a value says, a level
// stays one level inside the base folder: separators become "-", and a
// level that is empty or only dots ("." "..") adds nothing.
void appendLevel(VXQtPath* path, const QString& text) {
    QString level = text.trimmed();
    level.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QLatin1Char('\\'), QLatin1Char('-'));
    level = level.trimmed();
    if (level.isEmpty() || onlyDots(level)) return;
    *path = path->isEmpty() ? VXQtPath(level, true) : path->append(level, true);
}

} // namespace

// ---- context

SXRenameEngine::RenameEngineContext::RenameEngineContext(const RenameEngineContext& other)
    : cropRect(other.cropRect), maxLength(other.maxLength) {
    // setItem releases whatever mItem holds, so mItem must already be null when this body runs.
    // The copy takes its own reference and can outlive the original.
    setItem(other.mItem);
}

SXRenameEngine::RenameEngineContext&
SXRenameEngine::RenameEngineContext::operator=(const RenameEngineContext& other) {
    if (this != &other) {
        setItem(other.mItem);
        cropRect = other.cropRect;
        maxLength = other.maxLength;
    }
    return *this;
}

SXRenameEngine::RenameEngineContext::~RenameEngineContext() {
    if (mItem) mItem->Release();
}

// The new item is referenced before the old one is released. With the order reversed, setting the
// item already held could drop its last reference and then store a dead pointer. Null is allowed
// and just lets go of the current item.
void SXRenameEngine::RenameEngineContext::setItem(VXExploreBaseItem* item) {
    if (item) item->AddRef();
    if (mItem) mItem->Release();
    mItem = item;
}

// ---- engine

SXRenameEngine::SequenceCounter SXRenameEngine::takeSequenceNumber() {
    SequenceCounter c;
    // fetch_add returns the number before the increment, so at 5 the caller gets 5 and the next
    // one 6, and no two threads get the same one. Relaxed order is enough, as only the number
    // itself must be unique. Take one counter for an item and pass it to both makePath and
    // makeName, or their sequence numbers will differ.
    c.current = sequenceNumber.fetch_add(1, std::memory_order_relaxed);
    c.total = totalCount.load(std::memory_order_relaxed);
    return c;
}

// Reads without advancing, so the overloads that take no counter can be called repeatedly, as for
// a preview, without using up numbers. The two loads are separate and do not form one snapshot if
// another thread changes the values in between.
SXRenameEngine::SequenceCounter SXRenameEngine::currentCounter() const {
    SequenceCounter c;
    c.current = sequenceNumber.load(std::memory_order_relaxed);
    c.total = totalCount.load(std::memory_order_relaxed);
    return c;
}

// Replaces each unwanted character by "-" instead of removing it: those the path validator
// refuses, the Unicode replacement character, and the control range 0x80 to 0x9F. Trimming can
// leave nothing, and makePath then treats the value as absent.
QString SXRenameEngine::cleanValue(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (TessolFilePathValidator::isInvalidCharacter(c) || c == QChar(QChar::ReplacementCharacter) ||
            (c.unicode() >= 0x80 && c.unicode() < 0xA0))
            c = QLatin1Char('-');
    return out.trimmed();
}

// Counts UTF-16 units, not bytes; a negative limit means none. A character outside the basic plane
// takes two units and is not split: if the limit falls between its halves, the first half goes
// too, so "ab" plus an emoji cut to 3 gives "ab".
QString SXRenameEngine::cutToLength(const QString& text, int32_t maxLength) {
    if (maxLength < 0 || text.size() <= maxLength) return text;
    int n = maxLength;
    if (n > 0 && text.at(n - 1).isHighSurrogate()) --n;
    return text.left(n);
}

// Limits the base name by its UTF-8 bytes, since file systems count bytes where cutToLength counts
// units. The extension and its dot are taken off the budget, and so is kNameSuffixRoom, so that
// many bytes remain free after the cut.
QString SXRenameEngine::fitFileName(const QString& base, const QString& extension) {
    const int32_t tail = extension.isEmpty() ? 0 : int32_t(extension.toUtf8().size()) + 1;
    // An absurd extension still leaves one character of name; the write then
    // fails with the file system's own answer.
    const int32_t budget = std::max(1, kMaxFileNameBytes - kNameSuffixRoom - tail);
    const QByteArray bytes = base.toUtf8();
    if (bytes.size() <= budget) return base;
    // bytes.at(n) is the first byte left out, and it exists because the text is longer than the
    // budget. UTF-8 continuation bytes have the form 10xxxxxx. With a budget of 4 and "abcé" (5
    // bytes), byte 4 is the second half of "é", so n steps back to 3 and "abc" remains.
    int32_t n = budget;
    // Back to the first byte of the character the limit falls in.
    while (n > 0 && (uchar(bytes.at(n)) & 0xC0) == 0x80)
        --n;
    QString cut = QString::fromUtf8(bytes.constData(), n);
    // The cut may fall just after a space inside the name, which would then stand directly before
    // the extension.
    while (!cut.isEmpty() && cut.back().isSpace())
        cut.chop(1);
    return cut;
}

// Trims the name and drops the dots at its start, as a leading dot hides a file on macOS and
// Linux: "..photo" becomes "photo". If nothing is left, as with "...", the fallback is treated the
// same way; the result is empty when both come to nothing.
QString SXRenameEngine::usableBaseName(const QString& base, const QString& fallback) {
    const auto usable = [](const QString& text) {
        QString out = text.trimmed();
        int dots = 0;
        while (dots < out.size() && out.at(dots) == QLatin1Char('.'))
            ++dots;
        return out.mid(dots).trimmed();
    };
    const QString own = usable(base);
    return own.isEmpty() ? usable(fallback) : own;
}

VXResult SXRenameEngine::tokenValue(const QString& key, QString* value,
                                    const RenameEngineContext& context) const {
    return tokenValue(currentCounter(), key, value, context);
}

// Static, with the counter passed in, so it touches none of the engine's shared numbers. The
// output is cleared first, so an unknown key leaves it empty along with the error.
VXResult SXRenameEngine::tokenValue(const SequenceCounter& counter, const QString& key, QString* value,
                                    const RenameEngineContext& context) {
    if (!value) return VX_LOG_EVENT(kVXErrNullObject);
    value->clear();
    const auto it = keyIndex().constFind(key);
    if (it == keyIndex().constEnd()) {
        // The key comes from a stored pattern: an argument, never the format.
        VXLogWithParams(kVXLogError, "SXRenameEngine", kVXErrNotSupported, "No rename token has the key %s",
                        key.toUtf8().constData());
        return kVXErrNotSupported;
    }
    // The value function writes to a local string, so the caller receives only text that has
    // passed through cleanValue.
    QString text;
    const VXResult err = tokenTable().at(*it).value(counter, &text, context);
    *value = cleanValue(text);
    return err;
}

VXResult SXRenameEngine::makeName(const QString& pattern, QString* name,
                                  const RenameEngineContext& context) const {
    return makeName(currentCounter(), pattern, name, context);
}

VXResult SXRenameEngine::makeName(const SequenceCounter& counter, const QString& pattern, QString* name,
                                  const RenameEngineContext& context) const {
    if (!name) return VX_LOG_EVENT(kVXErrNullObject);
    QString result;
    int at = 0;
    // The matches run over the pattern, not over the result, so a value that happens to look like
    // "{seq_n}" is kept as text and not expanded again.
    QRegularExpressionMatchIterator it = tokenExpression().globalMatch(pattern);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        result += pattern.mid(at, m.capturedStart() - at);
        const QString key = m.captured(0).mid(1, m.capturedLength() - 2);
        // The first failing token ends the whole name, and the caller's string is left untouched,
        // whereas makePath carries on after most errors.
        QString value;
        // Logged where it arose (the value function or the lookup).
        if (VXResult err = tokenValue(counter, key, &value, context)) return err;
        result += value;
        at = m.capturedEnd();
    }
    result += pattern.mid(at);
    // Values are cleaned above; a control character typed or pasted into
    // the pattern's own text would reach the file name as it is.
    if (VXQtPathUtils::holdsControlCharacter(result)) {
        VXLogWithParams(kVXLogError, "SXRenameEngine", kVXErrBadArgument,
                        "The name \"%s\" holds a control character and cannot be used.",
                        VXQtPathUtils::visibleControlCharacters(result).toUtf8().constData());
        return kVXErrBadArgument;
    }
    *name = cutToLength(result, context.maxLength);
    return kVXNoErr;
}

// Reads the current counter without taking a number.
VXResult SXRenameEngine::makePath(const QString& pattern, VXQtPath* path,
                                  const RenameEngineContext& context) const {
    return makePath(currentCounter(), pattern, path, context);
}

VXResult SXRenameEngine::makePath(const SequenceCounter& counter, const QString& pattern, VXQtPath* path,
                                  const RenameEngineContext& context) const {
    if (!path) return VX_LOG_EVENT(kVXErrNullObject);
    *path = VXQtPath();
    // First pass: groups expand as names. Their text joins the literal text
    // around it but is never searched for tokens again.
    struct Piece {
        QString text;
        // Marks text that came out of a group, which the second pass must not search for tokens.
        bool expanded;
    };
    QList<Piece> pieces;
    int at = 0;
    QRegularExpressionMatchIterator groups = groupExpression().globalMatch(pattern);
    // A group keeps several tokens on one level: "({foldername} {date_YYYY})" gives "Trip 2021",
    // while the same pattern without parentheses gives the two levels "Trip" and "2021".
    while (groups.hasNext()) {
        const QRegularExpressionMatch m = groups.next();
        pieces.append({pattern.mid(at, m.capturedStart() - at), false});
        QString expanded;
        // Start plus one and length minus two take off the parentheses, which do not appear in the
        // folder name. An error inside a group ends the whole path, which is still empty at this
        // point.
        if (VXResult err = makeName(counter, pattern.mid(m.capturedStart() + 1, m.capturedLength() - 2),
                                    &expanded, context))
            return err;
        pieces.append({expanded, true});
        at = m.capturedEnd();
    }
    pieces.append({pattern.mid(at), false});

    // Second pass: every literal run (groups' expansions included) and every
    // token value is one level, but for runs that hold no letter or digit:
    // typed between two values ("{date_YYYY}-{date_MM}") they join them into
    // one level ("2021-07"), at either end they stay with the value beside
    // them, and slashes alone only part the levels (a folder named "-" is
    // never what was meant).
    auto isJoiner = [](const QString& run) {
        const QString t = run.trimmed();
        if (t.isEmpty()) return false;
        for (const QChar c : t)
            if (c.isLetterOrNumber()) return false;
        return true;
    };
    auto onlySlashes = [](const QString& run) {
        const QString t = run.trimmed();
        if (t.isEmpty()) return false;
        for (const QChar c : t)
            if (c != QLatin1Char('/') && c != QLatin1Char('\\') && !c.isSpace()) return false;
        return true;
    };
    VXResult first = kVXNoErr;
    QString run;           // literal text since the last value
    QString level;         // the level being built from values and joiners
    bool joinNext = false; // the next value continues that level
    // Safe to call with nothing collected, since appendLevel ignores an empty level; this is why
    // it can run before the first value and once more at the end.
    auto flush = [&] {
        appendLevel(path, level);
        level.clear();
        joinNext = false;
    };
    // Decides what the literal text before a token, or at the end, does to the levels. Blank text
    // does nothing, so two values with only a space between them become two levels.
    auto takeRun = [&](bool atEnd) {
        const QString text = run;
        run.clear();
        if (text.trimmed().isEmpty()) return;
        // Must be asked before isJoiner, which also accepts slashes as they hold no letter or
        // digit. Otherwise "{date_YYYY}/{date_MM}" would build the level "2021/07", and
        // appendLevel would turn it into the single folder "2021-07".
        if (onlySlashes(text)) {
            flush();
        } else if (isJoiner(text)) {
            level += text.trimmed();
            // At the end no value can follow, so the joiner just stays on the last level:
            // "{date_YYYY}-" gives "2021-".
            joinNext = !atEnd;
        } else {
            // Ordinary text closes the level before it and becomes a level of its own:
            // "{date_YYYY}Trip{date_MM}" gives "2021", "Trip" and "07".
            flush();
            appendLevel(path, text);
        }
    };
    for (const Piece& piece : pieces) {
        if (piece.expanded) {
            // Group text is only added to the run, so it merges with literal text on both sides:
            // "Shoot ({date_YYYY})" becomes the one level "Shoot 2021".
            run += piece.text;
            continue;
        }
        int pos = 0;
        QRegularExpressionMatchIterator tokens = tokenExpression().globalMatch(piece.text);
        while (tokens.hasNext()) {
            const QRegularExpressionMatch m = tokens.next();
            run += piece.text.mid(pos, m.capturedStart() - pos);
            takeRun(false);
            QString value;
            const VXResult err =
                tokenValue(counter, m.captured(0).mid(1, m.capturedLength() - 2), &value, context);
            // Cancelling discards the levels built so far. After other errors the path keeps what
            // the remaining tokens gave, and the first error is returned with it, so a caller can
            // see both.
            if (err == kVXErrCancelled) {
                *path = VXQtPath();
                return err;
            }
            if (err && !first) first = err; // logged where it arose; the rest still counts
            // An empty or failed value adds no level and leaves joinNext as it was, so a joiner
            // already typed waits for the next value that has text.
            if (!err && !value.isEmpty()) {
                // Starts a new level unless a joiner came just before. In "{date_YYYY}-{date_MM}"
                // the "-" sets joinNext and "07" is added to "2021-". A level that so far holds
                // only signs, such as the stars of a rating, also takes in the next value.
                if (!joinNext && !(level.trimmed().size() && isJoiner(level))) flush();
                level += value;
                joinNext = false;
            }
            pos = m.capturedEnd();
        }
        run += piece.text.mid(pos);
    }
    // The trailing run has to be handled before the last flush, so that a joiner at the end is
    // still added to the level it belongs to.
    takeRun(true);
    flush();
    return first;
}

QString SXRenameEngine::tokenDisplayName(const QString& key) {
    const auto it = keyIndex().constFind(key);
    if (it != keyIndex().constEnd()) return tokenTable().at(*it).displayName;
    // The index lacks rows without a value function, so this scan can still find their names. An
    // unknown key gives an empty string.
    for (const RenameToken& t : tokenTable())
        if (t.key == key) return t.displayName;
    return QString();
}

QMenu* SXRenameEngine::createTokenMenu(QWidget* parent) {
    QMenu* root = VXWidgetsCreateStyledMenu(QString(), parent);
    // A menu reads an ampersand as the mark of its shortcut letter: the
    // names are shown as they are ("Ratings & Labels", not "Ratings _Labels").
    const auto shown = [](QString text) { return text.replace(QLatin1Char('&'), QLatin1String("&&")); };
    // Menus are made when the first visible row needs them, so a category without visible tokens
    // does not appear. As both levels share this lookup, a number must not serve as category and
    // sub-category at once, and a sub-menu stays under the category of the first row that used it.
    QHash<int, QMenu*> menus; // categories 1..4 and sub-categories 5..11 in one lookup
    const auto menuFor = [&](int number, QMenu* into) {
        QMenu*& menu = menus[number];
        if (!menu) {
            menu = VXWidgetsCreateStyledMenu(shown(tokenCategories().value(number)), parent);
            into->addMenu(menu);
        }
        return menu;
    };
    for (const RenameToken& t : tokenTable()) {
        if (!t.inMenu) continue;
        QMenu* menu = menuFor(t.category, root);
        // The row "rating" (4, 6), for example, ends up under "Metadata", then "Ratings & Labels";
        // a row with sub-category 0 goes straight into its category's menu.
        if (t.subCategory) menu = menuFor(t.subCategory, menu);
        QAction* action = menu->addAction(shown(t.displayName));
        // The key travels with the action, and tokenKeyOfAction reads it back, so the choice does
        // not depend on the translated text.
        action->setData(t.key);
    }
    return root;
}

// Gives an empty string for a null action and for one that carries no key, such as the entry that
// opens a sub-menu.
QString SXRenameEngine::tokenKeyOfAction(QAction* action) {
    return action ? action->data().toString() : QString();
}

const QList<SXRenameEngine::RenameToken>& SXRenameEngine::tokenTable() {
    // Built once, even when two threads ask first at the same time (a
    // function-local static), then only read.
    static const QList<RenameToken> table = buildTable();
    return table;
}

const QMap<int32_t, QString>& SXRenameEngine::tokenCategories() {
    // Titles are translated once, on first use, like the display names of the table. The numbers
    // must match those in buildTable: an unlisted number would give a menu without a title.
    static const QMap<int32_t, QString> categories = {
        {1, tr("Filename")},     {2, tr("Date/Time")},       {3, tr("Sequence Number")},
        {4, tr("Metadata")},     {5, tr("Camera")},          {6, tr("Ratings & Labels")},
        {7, tr("IPTC-Contact")}, {8, tr("IPTC-Content")},    {9, tr("IPTC-Image")},
        {10, tr("IPTC-Status")}, {11, tr("IPTC-Copyright")},
    };
    return categories;
}
