/*
 * Turns photo metadata into the catalog's compact JSON record and back, builds it from a file's or
 * sidecar's metadata blocks, merges differing copies of it, and changes catalog items while noting
 * what has to be written. One table of text fields drives comparison, writing, both readers and
 * the merges, so a row added there reaches them all; other fields are named by hand in each place.
 * A record is first tried by a direct reader and goes to Qt's JSON parser when that one declines.
 * Item setters mostly compare first, then store the value and add a flag to mChanged.
 */
#include "vx/framework/VXExploreItem.h"

#include <QJsonArray>
#include <QSet>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUuid>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>
#include <system_error>
#include <unordered_map>

#include "VXExploreMetadataStore.h"

#include "vx/core/VXLog.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/imageformats/VXMetaDataPhotoFields.h"

namespace {

using TextMember = QString VXExploreMetadataProperties::*;

// The descriptive text fields, each with the key it is stored under in the
// catalog's "details" record. Keys never change once released: a catalog
// written by an older build must still read.
struct TextField {
    // Has to be a string literal or otherwise live as long as the program: fieldOf keeps views
    // onto these keys in a static map rather than copies.
    const char* key;
    TextMember member;
};
// The position of a row is also its field number in DetailsReader, where it picks a bit of the
// duplicate mask and indexes back into this table. Rows may be moved freely, since the stored
// record knows fields by key alone. VXExploreMetadataFromVXMetaData does not use the table, so a
// new field also needs its own assignment there to be filled from a file.
const TextField kTextFields[] = {
    {"shutterSpeed", &VXExploreMetadataProperties::shutterSpeed},
    {"aperture", &VXExploreMetadataProperties::apertureString},
    {"focalLength", &VXExploreMetadataProperties::focalLengthString},
    {"exposureBias", &VXExploreMetadataProperties::exposureBias},
    {"iso", &VXExploreMetadataProperties::iso},
    {"flash", &VXExploreMetadataProperties::flash},
    {"exposureProgram", &VXExploreMetadataProperties::exposureProgram},
    {"meteringMode", &VXExploreMetadataProperties::meteringMode},
    {"whiteBalance", &VXExploreMetadataProperties::whiteBalance},
    {"cameraSN", &VXExploreMetadataProperties::cameraSN},
    {"gps", &VXExploreMetadataProperties::gps},
    {"gpsAltitude", &VXExploreMetadataProperties::gpsAltitude},
    {"gpsDirection", &VXExploreMetadataProperties::gpsDirection},
    {"userComments", &VXExploreMetadataProperties::userComments},
    {"label", &VXExploreMetadataProperties::label},
    {"jobTitle", &VXExploreMetadataProperties::jobTitle},
    {"contactAddress", &VXExploreMetadataProperties::contactAddress},
    {"contactCity", &VXExploreMetadataProperties::contactCity},
    {"contactState", &VXExploreMetadataProperties::contactState},
    {"contactPostalCode", &VXExploreMetadataProperties::contactPostalCode},
    {"contactCountry", &VXExploreMetadataProperties::contactCountry},
    {"contactPhone", &VXExploreMetadataProperties::contactPhone},
    {"contactEmail", &VXExploreMetadataProperties::contactEmail},
    {"contactWebsite", &VXExploreMetadataProperties::contactWebsite},
    {"headline", &VXExploreMetadataProperties::headline},
    {"subjectCode", &VXExploreMetadataProperties::subjectCode},
    {"description", &VXExploreMetadataProperties::description},
    {"descriptionWriter", &VXExploreMetadataProperties::descriptionWriter},
    {"intellectualGenre", &VXExploreMetadataProperties::intellectualGenre},
    {"sceneCode", &VXExploreMetadataProperties::sceneCode},
    {"sublocation", &VXExploreMetadataProperties::sublocation},
    {"locationCity", &VXExploreMetadataProperties::locationCity},
    {"locationState", &VXExploreMetadataProperties::locationState},
    {"locationCountry", &VXExploreMetadataProperties::locationCountry},
    {"title", &VXExploreMetadataProperties::title},
    {"jobIdentifier", &VXExploreMetadataProperties::jobIdentifier},
    {"instructions", &VXExploreMetadataProperties::instructions},
    {"creditLine", &VXExploreMetadataProperties::creditLine},
    {"source", &VXExploreMetadataProperties::source},
    {"copyright", &VXExploreMetadataProperties::copyright},
    {"usageTerms", &VXExploreMetadataProperties::usageTerms},
    {"copyrightURL", &VXExploreMetadataProperties::copyrightURL},
    {"locationISOCountryCode", &VXExploreMetadataProperties::locationISOCountryCode},
};

// Compares exactly the fields that go into the details record; operator== adds the remaining ones.
// Lists compare with their order, so the same artists in another order count as a difference.
bool sameDetails(const VXExploreMetadataProperties& a, const VXExploreMetadataProperties& b) {
    for (const TextField& f : kTextFields)
        if (a.*f.member != b.*f.member) return false;
    return a.focusDistanceMetres == b.focusDistanceMetres && a.durationSeconds == b.durationSeconds &&
           a.artists == b.artists && a.rating == b.rating && a.userFlag == b.userFlag &&
           a.hierarchicalKeywords == b.hierarchicalKeywords &&
           a.metadataTemplateGUID == b.metadataTemplateGUID;
}

} // namespace

// Gives h:mm:ss from one hour on and m:ss below it, rounded to the nearest second. 3725.4 becomes
// 3725 seconds, so h = 1, m = 62 % 60 = 2, s = 5 and the text is 1:02:05. 59.6 rounds up to 60 and
// reads 1:00.
QString VXExploreMetadataProperties::formatDuration(double seconds) {
    // Written as a negated comparison so that NaN fails it too, along with negative values such as
    // the -1 of an unknown duration. Those and infinity give an empty text.
    if (!(seconds >= 0) || !std::isfinite(seconds)) return QString();
    // The cap keeps the argument within what llround can return; a finite value such as 1e300
    // would otherwise not fit the integer.
    int64_t total = std::llround(std::min(seconds, 1e12));
    // A clip of 0.3 seconds rounds to 0 but shows as 0:01, so that 0:00 is left for a duration of
    // exactly zero.
    if (total == 0 && seconds > 0) total = 1;
    const int64_t h = total / 3600, m = (total / 60) % 60, s = total % 60;
    if (h > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(h)
            .arg(m, 2, 10, QLatin1Char('0'))
            .arg(s, 2, 10, QLatin1Char('0'));
    // Minutes are not padded when they lead: 7 seconds read 0:07.
    return QStringLiteral("%1:%2").arg(m).arg(s, 2, 10, QLatin1Char('0'));
}

// setMetadata skips the store and VXExploreMetadataMergeFileRead returns early on the strength of
// this result. A field added to the struct has to be compared here or in sameDetails, or a change
// to that field alone would be dropped.
bool VXExploreMetadataProperties::operator==(const VXExploreMetadataProperties& o) const {
    return orientation == o.orientation && cameraOrientation == o.cameraOrientation && make == o.make &&
           model == o.model && lensMake == o.lensMake && lensModel == o.lensModel && width == o.width &&
           height == o.height && colorProfile == o.colorProfile && colorProfileEnum == o.colorProfileEnum &&
           keywords == o.keywords && captureDate == o.captureDate && changedDate == o.changedDate &&
           sameDetails(*this, o);
}

// Leaves out a field that holds its empty value, which the readers restore for a missing key: an
// empty text or list, 0 for the rating and flag, -1 for the two measures. Metadata without details
// gives just an empty object. Make, model, lens, size, dates, profile and flat keywords are not
// part of the record.
QByteArray VXExploreMetadataDetailsToJson(const VXExploreMetadataProperties& m) {
    QJsonObject o;
    for (const TextField& f : kTextFields)
        if (!(m.*f.member).isEmpty()) o.insert(QLatin1String(f.key), m.*f.member);
    // Zero is a real distance and is written; a negative number means unknown and is left out, to
    // come back as -1.
    if (m.focusDistanceMetres >= 0) o.insert(QStringLiteral("focusDistance"), m.focusDistanceMetres);
    if (m.durationSeconds >= 0) o.insert(QStringLiteral("duration"), m.durationSeconds);
    if (!m.artists.isEmpty()) o.insert(QStringLiteral("artists"), QJsonArray::fromStringList(m.artists));
    // 0 stands for no rating, so it is not stored; a negative rating is.
    if (m.rating) o.insert(QStringLiteral("rating"), m.rating);
    if (m.userFlag) o.insert(QStringLiteral("userFlag"), m.userFlag);
    if (!m.hierarchicalKeywords.isEmpty())
        o.insert(QStringLiteral("hierarchicalKeywords"), QJsonArray::fromStringList(m.hierarchicalKeywords));
    if (!m.metadataTemplateGUID.empty())
        o.insert(QStringLiteral("metadataTemplateGUID"), QString::fromStdString(m.metadataTemplateGUID));
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

namespace {

// The general reader: any JSON Qt reads, unknown keys and odd types
// included.
void detailsFromQtJson(const QByteArray& json, VXExploreMetadataProperties* m) {
    // A record this build cannot parse leaves the fields empty: the photo
    // still reads, and the next re-read of its file writes a good record.
    const QJsonObject o = QJsonDocument::fromJson(json).object();
    // A missing key or a value that is no string gives an empty text, so a field left over in the
    // target from an earlier record is overwritten as well.
    for (const TextField& f : kTextFields)
        m->*f.member = o.value(QLatin1String(f.key)).toString();
    // The default of -1 applies to a missing key and to a value that is no number, and matches the
    // unknown value that the writer leaves out.
    m->focusDistanceMetres = o.value(QStringLiteral("focusDistance")).toDouble(-1);
    m->durationSeconds = o.value(QStringLiteral("duration")).toDouble(-1);
    m->artists.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("artists")).toArray())
        m->artists << v.toString();
    // Qt gives 0 for a number that is not whole, while 3.0 counts as 3. DetailsReader::integer
    // passes such spellings on to here rather than deciding them itself.
    m->rating = o.value(QStringLiteral("rating")).toInt();
    m->userFlag = o.value(QStringLiteral("userFlag")).toInt();
    m->hierarchicalKeywords.clear();
    for (const QJsonValue& v : o.value(QStringLiteral("hierarchicalKeywords")).toArray())
        m->hierarchicalKeywords << v.toString();
    m->metadataTemplateGUID = o.value(QStringLiteral("metadataTemplateGUID")).toString().toStdString();
}

// The records the catalog writes itself: one flat object of known keys
// with texts, whole numbers and lists of texts. Reading them directly
// saves building a JSON document per photo, which is most of the cost of
// reading the metadata of a large selection. Anything else (another
// shape, a key twice, a number that is not a plain integer, broken text)
// answers false and the general reader takes the record, so both give
// the same fields.
class DetailsReader {
public:
    // Keeps a view of the bytes and a plain pointer, so both the JSON buffer and the target must
    // outlive the reader. One reader handles one record, as the position is never set back to the
    // start.
    DetailsReader(std::string_view json, VXExploreMetadataProperties* m) : mIn(json), mOut(m) {}

    // True means the whole record was understood. After false the target may be half filled and
    // the position may stand anywhere; the caller must then run detailsFromQtJson, which sets the
    // same fields anew.
    bool read() {
        // The fields of a record that lacks them are empty.
        for (const TextField& f : kTextFields)
            mOut->*f.member = QString();
        mOut->focusDistanceMetres = -1;
        mOut->durationSeconds = -1;
        mOut->artists.clear();
        mOut->rating = 0;
        mOut->userFlag = 0;
        mOut->hierarchicalKeywords.clear();
        mOut->metadataTemplateGUID.clear();
        space();
        if (!take('{')) return false;
        space();
        // An empty object is complete here; the loop below expects a key at once and would refuse
        // it.
        if (take('}')) return end();
        // One bit per known field, set when its key has been met. Unknown keys have no bit, as
        // their values are passed over and a repeat changes nothing.
        uint64_t seen = 0;
        for (;;) {
            std::string_view key;
            if (!plainKey(&key)) return false;
            space();
            if (!take(':')) return false;
            space();
            // Gives a number from 0 to 63 for a known key, so the shifts below stay within the 64
            // bits, or -1 for a key this build does not know.
            const int field = fieldOf(key);
            if (field >= 0) {
                // A key twice: the general reader decides which one counts.
                if (seen & (uint64_t(1) << field)) return false;
                seen |= uint64_t(1) << field;
            }
            if (!value(field)) return false;
            space();
            // After a comma the loop needs another key, so a trailing comma before the closing
            // brace fails in plainKey and the record is handed on.
            if (take(',')) {
                space();
                continue;
            }
            if (!take('}')) return false;
            return end();
        }
    }

private:
    // Fields past the text fields.
    enum { kFocus = 64 - 7, kDuration, kArtists, kRating, kUserFlag, kHierarchical, kTemplate };
    // The named fields take the numbers 57 to 63, the top bits of the mask, and text fields count
    // up from 0. The check keeps the two ranges apart: a text field numbered 57 would otherwise
    // share a bit and a case with the focus distance.
    static_assert(sizeof(kTextFields) / sizeof(kTextFields[0]) < kFocus, "too many text fields");

    // Maps a key to its field number: the row in kTextFields for a text, one of the enumerators
    // for the rest, -1 for an unknown key.
    static int fieldOf(std::string_view key) {
        // Built once, on the first call, and then shared by all records. The views in it point at
        // string literals, so nothing in it can go stale.
        static const std::unordered_map<std::string_view, int> fields = [] {
            std::unordered_map<std::string_view, int> f;
            int i = 0;
            for (const TextField& t : kTextFields)
                f.emplace(t.key, i++);
            f.emplace("focusDistance", kFocus);
            f.emplace("duration", kDuration);
            f.emplace("artists", kArtists);
            f.emplace("rating", kRating);
            f.emplace("userFlag", kUserFlag);
            f.emplace("hierarchicalKeywords", kHierarchical);
            f.emplace("metadataTemplateGUID", kTemplate);
            return f;
        }();
        auto it = fields.find(key);
        return it == fields.end() ? -1 : it->second;
    }

    // Accepts blanks after the closing brace and nothing else; a second value behind the object
    // makes the record fail.
    bool end() {
        space();
        return mAt == mIn.size();
    }
    void space() {
        while (mAt < mIn.size() &&
               (mIn[mAt] == ' ' || mIn[mAt] == '\t' || mIn[mAt] == '\n' || mIn[mAt] == '\r'))
            ++mAt;
    }
    // Moves on only when the character matches, so callers can try one character after another at
    // the same position.
    bool take(char c) {
        if (mAt < mIn.size() && mIn[mAt] == c) {
            ++mAt;
            return true;
        }
        return false;
    }
    // Gives a NUL at the end of the input, which matches none of the characters the callers look
    // for, so they need no length check of their own.
    char peek() const { return mAt < mIn.size() ? mIn[mAt] : '\0'; }

    // A key without escapes (the catalog's keys have none).
    bool plainKey(std::string_view* key) {
        // The key comes back as a view into the input, without a copy; it is needed only until
        // fieldOf has looked it up.
        if (!take('"')) return false;
        const size_t start = mAt;
        while (mAt < mIn.size() && mIn[mAt] != '"') {
            const unsigned char c = static_cast<unsigned char>(mIn[mAt]);
            // A backslash ends the attempt, since an escaped spelling of a known key would not be
            // found by comparing raw bytes. The general reader decodes it.
            if (c == '\\' || c < 0x20) return false;
            ++mAt;
        }
        if (mAt >= mIn.size()) return false;
        *key = mIn.substr(start, mAt - start);
        ++mAt;
        return true;
    }

    // A text value. Plain ASCII becomes a string in one step; escapes and
    // other characters are decoded here, and anything the general reader
    // would refuse (a control character, a bad escape, broken UTF-8)
    // answers false.
    bool text(QString* out) {
        if (!take('"')) return false;
        const size_t start = mAt;
        bool plain = true;
        while (mAt < mIn.size() && mIn[mAt] != '"') {
            const unsigned char c = static_cast<unsigned char>(mIn[mAt]);
            if (c < 0x20) return false;
            // The first byte that is not plain ASCII ends this scan. Latin-1 and UTF-8 agree on
            // ASCII alone, so the quick conversion below may be used just when the scan reached
            // the quote without stopping here.
            if (c == '\\' || c >= 0x80) {
                plain = false;
                break;
            }
            ++mAt;
        }
        if (plain) {
            // The input ended before the closing quote.
            if (mAt >= mIn.size()) return false;
            *out = QString::fromLatin1(mIn.data() + start, static_cast<int>(mAt - start));
            ++mAt;
            return true;
        }
        // Starts again from the first character: this pass gathers the whole text as UTF-8,
        // escapes and raw bytes in one buffer, and converts it once at the end.
        mAt = start;
        std::string bytes;
        while (mAt < mIn.size() && mIn[mAt] != '"') {
            const unsigned char c = static_cast<unsigned char>(mIn[mAt]);
            if (c < 0x20) return false;
            if (c != '\\') {
                bytes += static_cast<char>(c);
                ++mAt;
                continue;
            }
            // A backslash as the very last byte has nothing to escape.
            if (++mAt >= mIn.size()) return false;
            const char e = mIn[mAt++];
            switch (e) {
            case '"':
            case '\\':
            case '/':
                bytes += e;
                break;
            case 'b':
                bytes += '\b';
                break;
            case 'f':
                bytes += '\f';
                break;
            case 'n':
                bytes += '\n';
                break;
            case 'r':
                bytes += '\r';
                break;
            case 't':
                bytes += '\t';
                break;
            case 'u': {
                uint32_t u = 0;
                if (!hex4(&u)) return false;
                // Values from D800 to DBFF are the first half of a pair and mean nothing alone, so
                // a second escape from DC00 to DFFF has to follow directly.
                if (u >= 0xD800 && u < 0xDC00) {
                    // A surrogate pair, written as two escapes.
                    uint32_t low = 0;
                    if (!take('\\') || !take('u') || !hex4(&low) || low < 0xDC00 || low >= 0xE000)
                        return false;
                    // Each half carries ten bits. For D83D and DE00: 3D shifted by ten is F400,
                    // DE00 less DC00 is 200, and 10000 + F400 + 200 gives 1F600.
                    u = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
                } else if (u >= 0xDC00 && u < 0xE000) {
                    // A second half without a first one is not a character.
                    return false;
                }
                // Encoded rather than appended to a QString, so that it lands in order among the
                // raw UTF-8 bytes around it.
                utf8(u, &bytes);
                break;
            }
            default:
                return false;
            }
        }
        if (mAt >= mIn.size()) return false;
        ++mAt;
        *out = QString::fromUtf8(bytes.data(), static_cast<int>(bytes.size()));
        // Broken UTF-8 turns into replacement characters here; the general
        // reader refuses such a record, so it takes this one.
        // Noncharacters are left to it as well.
        for (const uint u : out->toUcs4())
            if (u == QChar::ReplacementCharacter || QChar::isNonCharacter(u)) return false;
        return true;
    }

    // Reads exactly four hex digits in either case, the first being the highest: 00e9 goes through
    // 0, 0, E to E9. A wrong digit leaves the position in the middle, which does no harm because
    // the whole record is given up then.
    bool hex4(uint32_t* u) {
        if (mAt + 4 > mIn.size()) return false;
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = mIn[mAt++];
            v <<= 4;
            if (c >= '0' && c <= '9')
                v |= static_cast<uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                v |= static_cast<uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                v |= static_cast<uint32_t>(c - 'A' + 10);
            else
                return false;
        }
        *u = v;
        return true;
    }

    // Writes a code point as one to four UTF-8 bytes. E9 takes the second branch: E9 shifted right
    // by six is 3, giving C3, and its low six bits are 29, giving A9. Callers pass no surrogates,
    // as text has already joined or refused them.
    static void utf8(uint32_t u, std::string* out) {
        if (u < 0x80) {
            *out += static_cast<char>(u);
        } else if (u < 0x800) {
            *out += static_cast<char>(0xC0 | (u >> 6));
            *out += static_cast<char>(0x80 | (u & 0x3F));
        } else if (u < 0x10000) {
            *out += static_cast<char>(0xE0 | (u >> 12));
            *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (u & 0x3F));
        } else {
            *out += static_cast<char>(0xF0 | (u >> 18));
            *out += static_cast<char>(0x80 | ((u >> 12) & 0x3F));
            *out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
            *out += static_cast<char>(0x80 | (u & 0x3F));
        }
    }

    // A plain integer in the range of int ("-12", "3"); anything else
    // (fractions, exponents, huge values) is left to the general reader.
    bool integer(int32_t* out) {
        // Remembers where the sign may stand; the digits are counted from the position after it.
        const size_t start = mAt;
        if (peek() == '-') ++mAt;
        const size_t digits = mAt;
        while (mAt < mIn.size() && mIn[mAt] >= '0' && mIn[mAt] <= '9')
            ++mAt;
        const size_t n = mAt - digits;
        // Nine digits at most, since 999999999 fits an int32_t and ten digits might not; a
        // ten-digit number that would fit still goes to the general reader. A leading zero as in
        // 07 is not JSON, while a single 0 is fine.
        if (n == 0 || n > 9 || (n > 1 && mIn[digits] == '0')) return false;
        const char next = peek();
        // Without this look ahead 3.5 would be taken as 3, and the record would then fail at the
        // point anyway. 3.0 and 3e0 are whole numbers to Qt, so the general reader has to judge
        // them.
        if (next == '.' || next == 'e' || next == 'E') return false;
        int64_t v = 0;
        for (size_t i = digits; i < mAt; ++i)
            v = v * 10 + (mIn[i] - '0');
        *out = static_cast<int32_t>(mIn[start] == '-' ? -v : v);
        return true;
    }

    // Any JSON number, read as the general reader does (the nearest double).
    bool number(double* out) {
        // Walks over the number by JSON's own grammar first and converts it afterwards, because
        // std::from_chars alone would also take forms JSON forbids, such as 01, a number ending in
        // its point, or inf.
        const size_t start = mAt;
        auto digits = [&] {
            const size_t from = mAt;
            while (mAt < mIn.size() && mIn[mAt] >= '0' && mIn[mAt] <= '9')
                ++mAt;
            return mAt - from;
        };
        take('-');
        const size_t whole = mAt;
        const size_t n = digits();
        // At least one digit has to stand before the point, and more than one must not begin with
        // 0: 0.5 passes, .5 and 00.5 do not.
        if (n == 0 || (n > 1 && mIn[whole] == '0')) return false;
        if (take('.') && digits() == 0) return false;
        if (take('e') || take('E')) {
            // One sign at most: a minus is tried only when there was no plus.
            if (!take('+')) take('-');
            if (digits() == 0) return false;
        }
        // Independent of the locale, so the decimal point is read alike everywhere. The conversion
        // must succeed and end exactly where the walk ended; a value out of the range of double
        // reports an error and goes to the general reader.
        const auto r = std::from_chars(mIn.data() + start, mIn.data() + mAt, *out);
        return r.ec == std::errc() && r.ptr == mIn.data() + mAt;
    }

    // A list of texts; other single values in it count as empty texts (as
    // in Qt's reader), and a value that is no list as an empty list.
    bool textList(QStringList* out) {
        // A value that is no list is checked and passed over; the target stays empty because read
        // cleared it beforehand.
        if (peek() != '[') return scalar();
        ++mAt;
        space();
        if (take(']')) return true;
        for (;;) {
            QString t;
            // An entry that is no text still takes its place: a list of "a", 3 and null becomes
            // "a" and two empty texts. A nested list or object fails in scalar.
            if (peek() == '"' ? !text(&t) : !scalar()) return false;
            out->append(t);
            space();
            // As in read, a trailing comma fails: the closing bracket is then neither a text nor a
            // scalar.
            if (take(',')) {
                space();
                continue;
            }
            return take(']');
        }
    }

    // A single value passed over (a text, a number, true, false or null);
    // lists and objects go to the general reader.
    bool scalar() {
        // The value is dropped but still has to be well formed. Skipping it unchecked could accept
        // a record that the general reader refuses as a whole.
        const char c = peek();
        if (c == '"') {
            QString ignored;
            return text(&ignored);
        }
        if (c == '-' || (c >= '0' && c <= '9')) {
            double ignored = 0;
            return number(&ignored);
        }
        // Compares only the length of the word. Should letters follow, as in nullx, the caller
        // finds no comma or closing bracket there and fails.
        for (const char* word : {"true", "false", "null"}) {
            const std::string_view w(word);
            if (mIn.substr(mAt, w.size()) == w) {
                mAt += w.size();
                return true;
            }
        }
        return false;
    }

    // A value of another type than the field's leaves the field as a
    // missing one (null, for one, in a field the record has no value for),
    // as Qt's reader does; only whole numbers in int fields are read here,
    // other numbers go to the general reader.
    bool value(int field) {
        const char c = peek();
        const bool isText = c == '"';
        const bool isNumber = c == '-' || (c >= '0' && c <= '9');
        // A key from another build is passed over if its value is simple; a list or object under
        // it sends the record to the general reader.
        if (field < 0) return scalar();
        // Field numbers below kFocus are rows of kTextFields, so the number leads straight to the
        // member to fill.
        if (field < kFocus) return isText ? text(&(mOut->*kTextFields[field].member)) : scalar();
        switch (field) {
        case kFocus:
            return isNumber ? number(&mOut->focusDistanceMetres) : scalar();
        case kDuration:
            return isNumber ? number(&mOut->durationSeconds) : scalar();
        case kArtists:
            return textList(&mOut->artists);
        case kRating:
            // For a number, integer alone decides: its refusal must not fall back to scalar, which
            // would accept 3.0 and leave the rating at 0 where the general reader gives 3.
            return isNumber ? integer(&mOut->rating) : scalar();
        case kUserFlag:
            return isNumber ? integer(&mOut->userFlag) : scalar();
        case kHierarchical:
            return textList(&mOut->hierarchicalKeywords);
        case kTemplate: {
            if (!isText) return scalar();
            // The template's GUID is a std::string, unlike the other texts, so it is decoded into
            // a QString first.
            QString t;
            if (!text(&t)) return false;
            mOut->metadataTemplateGUID = t.toStdString();
            return true;
        }
        default:
            return false;
        }
    }

    std::string_view mIn;
    // The next byte to read. It never passes the end of mIn.
    size_t mAt = 0;
    // Not owned. Written to while reading, before it is known whether the record will be accepted.
    VXExploreMetadataProperties* mOut;
};

} // namespace

// Replaces the fields of the details record and leaves the other members of the target as they
// are. An empty or unreadable record gives empty fields, not an error.
void VXExploreMetadataDetailsFromJson(std::string_view json, VXExploreMetadataProperties* m) {
    if (DetailsReader(json, m).read()) return;
    // The bytes are copied into a QByteArray on this path only; a record the direct reader accepts
    // needs no copy.
    detailsFromQtJson(QByteArray(json.data(), static_cast<int>(json.size())), m);
}

void VXExploreMetadataDetailsFromJson(const QByteArray& json, VXExploreMetadataProperties* m) {
    VXExploreMetadataDetailsFromJson(std::string_view(json.constData(), static_cast<size_t>(json.size())), m);
}

namespace {

// One field of a three-way merge: the catalog's value when it changed
// since the read began, else the file's.
template <typename T> void takeUnlessChanged(T* out, const T& base, const T& read, const T& now) {
    *out = now != base ? now : read;
}

// A list merged as a set: the catalog's entries in its order, without those
// the file dropped since `base`, then those the file added.
QStringList mergedList(const QStringList& base, const QStringList& read, const QStringList& now) {
    // While one side is unchanged the other side's list is taken whole, with its order and its
    // repeats; the set merge below is for lists changed on both sides.
    if (now == base) return read;
    if (read == base) return now;
    // With base a, b, a file that now has b, c and a catalog that has a, b, d: a is dropped
    // because the file removed it, b and d stay, and c is added, giving b, d, c.
    const QSet<QString> before(base.cbegin(), base.cend());
    const QSet<QString> fromFile(read.cbegin(), read.cend());
    QStringList out;
    QSet<QString> seen;
    for (const QString& entry : now)
        if ((!before.contains(entry) || fromFile.contains(entry)) && !seen.contains(entry)) {
            seen.insert(entry);
            out << entry;
        }
    // An entry the file holds but the catalog does not is added only if it is new since base. One
    // that was in base already was removed in the catalog and stays removed.
    for (const QString& entry : read)
        if (!before.contains(entry) && !seen.contains(entry)) {
            seen.insert(entry);
            out << entry;
        }
    return out;
}

} // namespace

// Joins a finished file read with edits made in the catalog meanwhile: base is the catalog's state
// when the read began, read is what the file gave, now is the catalog's present state. With a base
// rating of 0 and 3 in the file, a present rating of 5 stays 5, while one still at 0 becomes 3. An
// edit wins even if it emptied the field.
VXExploreMetadataProperties VXExploreMetadataMergeFileRead(const VXExploreMetadataProperties& base,
                                                           const VXExploreMetadataProperties& read,
                                                           const VXExploreMetadataProperties& now) {
    using M = VXExploreMetadataProperties;
    // With no edit in between, which the comparison of all fields shows, the file's values are the
    // answer as they stand.
    if (now == base) return read;
    M out = read;
    // Applies the rule for a single field. The member's type is deduced, so the same lambda serves
    // texts, numbers, dates and the artists list.
    auto field = [&](auto M::*member) {
        takeUnlessChanged(&(out.*member), base.*member, read.*member, now.*member);
    };
    for (const TextField& f : kTextFields)
        field(f.member);
    for (QString M::*member : {&M::make, &M::model, &M::lensMake, &M::lensModel, &M::colorProfile})
        field(member);
    for (int32_t M::*member :
         {&M::orientation, &M::cameraOrientation, &M::colorProfileEnum, &M::rating, &M::userFlag})
        field(member);
    for (QDateTime M::*member : {&M::captureDate, &M::changedDate})
        field(member);
    for (double M::*member : {&M::focusDistanceMetres, &M::durationSeconds})
        field(member);
    field(&M::metadataTemplateGUID);
    // Artists are taken whole from one side, not united as the keywords are.
    field(&M::artists);
    // The pixel size is one fact: both numbers from the same side.
    if (now.width != base.width || now.height != base.height) {
        // Field by field, a base of 100 x 100, a file with 300 x 300 and a catalog with 200 x 100
        // would mix to 200 x 300, a size that neither side has.
        out.width = now.width;
        out.height = now.height;
    }
    out.keywords = mergedList(base.keywords, read.keywords, now.keywords);
    out.hierarchicalKeywords =
        mergedList(base.hierarchicalKeywords, read.hierarchicalKeywords, now.hierarchicalKeywords);
    // Both sides changed keywords: the flat list again holds the levels of
    // the merged paths.
    const bool keywordsRead =
        read.keywords != base.keywords || read.hierarchicalKeywords != base.hierarchicalKeywords;
    const bool keywordsNow =
        now.keywords != base.keywords || now.hierarchicalKeywords != base.hierarchicalKeywords;
    // When only one side changed its keywords, both lists come from that side as a matching pair
    // and are left alone.
    if (keywordsRead && keywordsNow) VXExploreMetadataNormalizeKeywords(&out);
    return out;
}

VXExploreMetadataCopy::VXExploreMetadataCopy(VXExploreBaseItem* item,
                                             const VXExploreMetadataProperties& properties)
    : mItem(item), mProperties(properties) {
    // The copy holds a reference on its item for its whole life, given back in the destructor, so
    // the item cannot go away under it. The properties are a copy of their own.
    mItem->AddRef();
}

VXExploreMetadataCopy::~VXExploreMetadataCopy() {
    mItem->Release();
}

// Takes a snapshot of the metadata as a new object that also refers to this item. The lock covers
// both the test and the copying.
VXExploreMetadataCopy* VXExploreBaseItem::metadataCopy() {
    QMutexLocker lock(&mLock);
    // Null tells an item that has no metadata from one whose metadata is merely empty.
    if (!mHasMetadata) return nullptr;
    return new VXExploreMetadataCopy(this, mMetadata);
}

// Picks the class for a type and sets neither GUID nor dates nor write flags; create does that for
// new items. A type without a class gives null, which create hands on. Photos and videos share one
// class and keep their type as an argument.
VXExploreBaseItem* VXExploreBaseItem::newOfType(VXExploreItemType type) {
    switch (type) {
    case kVXExploreItemPhoto:
    case kVXExploreItemVideo:
        return new VXExplorePhoto(type);
    case kVXExploreItemVersion:
        return new VXExploreVersion();
    case kVXExploreItemFolder:
        return new VXExploreFolder();
    case kVXExploreItemStaticAlbum:
        return new VXExploreAlbum(type);
    case kVXExploreItemSmartAlbum:
        return new VXExploreSmartAlbum();
    default:
        return nullptr;
    }
}

VXExploreBaseItem* VXExploreBaseItem::create(VXExploreItemType type) {
    return create(type, QString());
}

VXExploreBaseItem* VXExploreBaseItem::create(VXExploreItemType type, const QString& guid) {
    VXExploreBaseItem* item = newOfType(type);
    if (!item) return nullptr;
    // A caller's GUID is kept as it is; an empty one is replaced by a fresh random GUID in the
    // form without braces.
    item->mGuid = guid.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : guid;
    // Taken once, so that a new item has exactly equal creation and modification dates. The file's
    // own date is not set here.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    item->mDateCreated = now;
    item->mDateModified = now;
    // Assigned, not added: a new item has every part marked for writing.
    item->mChanged = kVXExploreWriteAll;
    return item;
}

// Built on each call from the present GUID and type, with the catalog as its origin. addChild
// relies on it to recognise a child it already holds.
VXExploreKey VXExploreBaseItem::key() const {
    VXExploreKey k(mGuid, VXExploreKey::kOriginCatalog, mType);
    k.setGuid(true);
    return k;
}

// The pattern of the setters below: an equal value returns early and sets no flag, another one is
// stored and adds the flag of its part to those already set in mChanged.
void VXExploreBaseItem::setName(const QString& name) {
    if (name == mName) return;
    mName = name;
    mChanged |= kVXExploreWriteName;
}

void VXExploreBaseItem::setPath(const VXQtPath& path) {
    if (path == mPath) return;
    mPath = path;
    mChanged |= kVXExploreWriteLocation;
}

// Shares its flag with setPath: path and parent together make up the location part.
void VXExploreBaseItem::setParentGuid(const QString& guid) {
    if (guid == mParentGuid) return;
    mParentGuid = guid;
    mChanged |= kVXExploreWriteLocation;
}

void VXExploreBaseItem::setDeleted(bool deleted) {
    if (deleted == mDeleted) return;
    mDeleted = deleted;
    mChanged |= kVXExploreWriteDeleted;
}

void VXExploreBaseItem::setNdeSettings(int32_t mask) {
    if (mask == mNdeSettings) return;
    mNdeSettings = mask;
    mChanged |= kVXExploreWriteProperties;
}

void VXExploreBaseItem::setBlurhash(const QString& hash) {
    if (hash == mBlurhash) return;
    mBlurhash = hash;
    mChanged |= kVXExploreWriteProperties;
}

void VXExploreBaseItem::setNimbrel(bool nimbrel) {
    if (nimbrel == mNimbrel) return;
    mNimbrel = nimbrel;
    mChanged |= kVXExploreWriteCloud;
}

void VXExploreBaseItem::setDates(const QDateTime& created, const QDateTime& modified,
                                 const QDateTime& fileModified) {
    // Stores and marks without comparing, so even a call with the same three dates flags them for
    // writing.
    mDateCreated = created;
    mDateModified = modified;
    mFileModified = fileModified;
    mChanged |= kVXExploreWriteDates;
}

void VXExploreBaseItem::setMetadata(const VXExploreMetadata& metadata) {
    // The first metadata counts as a change even if it equals the empty mMetadata, because the
    // item then goes from having none to having some.
    if (mHasMetadata && metadata == mMetadata) return;
    mMetadata = metadata;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties;
}

// Changes the lens and keeps the rest of the metadata; an item that had none counts as having some
// from here on. Returns false when nothing changed. Unlike setMetadata it marks the dimensions
// part along with the properties.
bool VXExploreBaseItem::setLens(const QString& make, const QString& model) {
    if (mHasMetadata && make == mMetadata.lensMake && model == mMetadata.lensModel) return false;
    mMetadata.lensMake = make;
    mMetadata.lensModel = model;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties | kVXExploreWriteDimensions;
    return true;
}

// Works as setLens does: equal values on an item with metadata return false and mark nothing,
// otherwise both numbers are stored together and the two parts marked.
bool VXExploreBaseItem::setDimensions(int32_t width, int32_t height) {
    if (mHasMetadata && width == mMetadata.width && height == mMetadata.height) return false;
    mMetadata.width = width;
    mMetadata.height = height;
    mHasMetadata = true;
    mChanged |= kVXExploreWriteProperties | kVXExploreWriteDimensions;
    return true;
}

// Goes through setMetadata on a changed copy, so the comparison and the flag come from there. The
// numeric colorProfileEnum keeps its value.
void VXExplorePhoto::setColorProfile(const QString& iccName) {
    VXExploreMetadata m = metadata();
    m.colorProfile = iccName;
    setMetadata(m);
}

// The original's GUID belongs to the location part, like a path or a parent.
void VXExploreVersion::setOriginal(const QString& guid) {
    changeField(mOriginal, guid, kVXExploreWriteLocation);
}

// Takes the list as given, with its order and any repeats, and marks the album even if the list is
// the same as before.
void VXExploreAlbum::setItems(const QList<VXExploreKey>& items) {
    mItems = items;
    markChanged(kVXExploreWriteAlbum);
}

// A key already in the album is ignored and marks nothing; a new one goes to the end.
void VXExploreAlbum::addItem(const VXExploreKey& key) {
    if (mItems.contains(key)) return;
    mItems.append(key);
    markChanged(kVXExploreWriteAlbum);
}

// Removes the first match and returns true; without a match the album is neither changed nor
// marked.
bool VXExploreAlbum::removeItem(const VXExploreKey& key, const QString& guid) {
    for (int i = 0; i < mItems.size(); ++i) {
        const VXExploreKey& k = mItems[i];
        // A valid key is compared by its value alone, and guid is then ignored; guid counts only
        // when the key is invalid.
        if ((key.isValid() && k.value() == key.value()) || (!key.isValid() && k.value() == guid)) {
            mItems.removeAt(i);
            markChanged(kVXExploreWriteAlbum);
            return true;
        }
    }
    return false;
}

void VXExploreAlbum::setQuery(const QString& query) {
    changeField(mQuery, query, kVXExploreWriteAlbum);
}

// Converts the metadata of a file into the catalog's fields. Null arguments are the only errors
// returned: parts that cannot be read leave their fields empty and the call still succeeds.
VXResult VXExploreMetadataFromVXMetaData(VXMetaData* metadata, VXExploreMetadata* properties) {
    if (!metadata || !properties) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    // Filled apart from the target and copied over at the end, so values that stood in *properties
    // before do not show through where the file has none.
    VXExploreMetadata m;
    m.orientation = VXMetaDataGetOrientation(metadata);
    // Blanks around the camera and lens names are cut off; otherwise the same camera written with
    // and without padding would compare as two.
    m.make = QString::fromStdString(VXMetaDataGetMakeCopy(metadata)).trimmed();
    m.model = QString::fromStdString(VXMetaDataGetModelCopy(metadata)).trimmed();
    m.lensMake = QString::fromStdString(VXMetaDataGetLensMakeCopy(metadata)).trimmed();
    m.lensModel = QString::fromStdString(VXMetaDataGetLensCopy(metadata)).trimmed();
    VXMetaDataGetDimensions(metadata, &m.width, &m.height);
    // The standard code of the profile the pixels are in (0: none noted).
    m.colorProfileEnum = static_cast<int32_t>(VXMetaDataGetColorSpace(metadata));
    // Dates and keywords a block cannot give (it is logged where it is read)
    // stay empty; the other properties are still good.
    // A block that cannot be read leaves the dates the others give.
    std::string captured, changed;
    VXMetaDataGetDatesCopy(metadata, &captured, &changed);
    // A text that is empty or no ISO date gives an invalid QDateTime, which is how a missing date
    // is kept.
    m.captureDate = QDateTime::fromString(QString::fromStdString(captured), Qt::ISODateWithMs);
    m.changedDate = QDateTime::fromString(QString::fromStdString(changed), Qt::ISODateWithMs);
    std::vector<std::string> keywords;
    if (VXMetaDataGetKeywordsCopy(metadata, &keywords) == kVXNoErr)
        for (const std::string& k : keywords)
            m.keywords << QString::fromStdString(k);
    // Descriptive fields a bad block cannot give stay empty, like the dates.
    VXMetaDataPhotoFields f;
    VXMetaDataGetPhotoFieldsCopy(metadata, &f);
    const auto text = [](const std::string& s) { return QString::fromStdString(s); };
    // The size the camera noted until the pixels themselves are measured.
    if (m.width <= 0 || m.height <= 0) {
        // Both numbers are replaced as soon as one is missing: a measured 6000 x 0 gives way to
        // the noted pair and is not completed from it.
        m.width = f.width;
        m.height = f.height;
    }
    m.shutterSpeed = text(f.shutterSpeed);
    m.apertureString = text(f.aperture);
    m.focalLengthString = text(f.focalLength);
    m.exposureBias = text(f.exposureBias);
    m.iso = text(f.iso);
    m.flash = text(f.flash);
    m.exposureProgram = text(f.exposureProgram);
    m.meteringMode = text(f.meteringMode);
    m.whiteBalance = text(f.whiteBalance);
    m.focusDistanceMetres = f.focusDistance;
    m.cameraSN = text(f.cameraSerialNumber);
    for (const std::string& a : f.artists)
        m.artists << text(a);
    m.gps = text(f.gps);
    m.gpsAltitude = text(f.gpsAltitude);
    m.gpsDirection = text(f.gpsDirection);
    m.userComments = text(f.userComment);
    m.rating = f.rating;
    m.label = text(f.label);
    m.userFlag = f.userFlag;
    for (const std::string& k : f.hierarchicalKeywords)
        m.hierarchicalKeywords << text(k);
    m.jobTitle = text(f.jobTitle);
    m.contactAddress = text(f.contactAddress);
    m.contactCity = text(f.contactCity);
    m.contactState = text(f.contactState);
    m.contactPostalCode = text(f.contactPostalCode);
    m.contactCountry = text(f.contactCountry);
    m.contactPhone = text(f.contactPhone);
    m.contactEmail = text(f.contactEmail);
    m.contactWebsite = text(f.contactWebsite);
    m.headline = text(f.headline);
    m.subjectCode = text(f.subjectCode);
    m.description = text(f.description);
    m.descriptionWriter = text(f.descriptionWriter);
    m.intellectualGenre = text(f.intellectualGenre);
    m.sceneCode = text(f.sceneCode);
    m.sublocation = text(f.sublocation);
    m.locationCity = text(f.locationCity);
    m.locationState = text(f.locationState);
    m.locationCountry = text(f.locationCountry);
    m.title = text(f.title);
    m.jobIdentifier = text(f.jobIdentifier);
    m.instructions = text(f.instructions);
    m.creditLine = text(f.creditLine);
    m.source = text(f.source);
    m.copyright = text(f.copyright);
    m.usageTerms = text(f.usageTerms);
    m.copyrightURL = text(f.copyrightURL);
    *properties = m;
    return kVXNoErr;
}

namespace {

// The catalog's properties of a sidecar read (or its failure) for an image.
VXResult sidecarProperties(VXResult read, VXMetaDataOwner* metadata, const std::string& imagePath,
                           VXExploreMetadata* properties) {
    // A failed read is passed on before the metadata is touched, and the caller's properties stay
    // as they were.
    if (read) return read;
    const VXResult err = VXExploreMetadataFromVXMetaData(metadata->get(), properties);
    // Done on success only; the image path serves just to name the photo in the log.
    if (!err) VXExploreMetadataLimitKeywords(properties, imagePath);
    return err;
}

} // namespace

VXResult VXExploreMetadataReadSidecar(const std::string& imagePath, VXExploreMetadata* properties) {
    VXMetaDataOwner read;
    // The owner is passed by address and opened inside the helper, after the read has filled it.
    // Passing its content here would depend on the order in which the arguments are evaluated.
    return sidecarProperties(VXMetaDataReadXMPSidecarForImage(imagePath, read.out()), &read, imagePath,
                             properties);
}

VXResult VXExploreMetadataReadSidecarFile(const std::string& sidecarPath, const std::string& imagePath,
                                          VXExploreMetadata* properties) {
    VXMetaDataOwner read;
    // The sidecar is given by its own path here, and imagePath is used for the log message alone.
    return sidecarProperties(VXMetaDataReadXMPSidecarFile(sidecarPath, read.out()), &read, imagePath,
                             properties);
}

namespace {

// Keeps the first of each keyword, at most kVXExploreMaxKeywords of them;
// the count of distinct keywords left out.
int limitedUnique(QStringList* list) {
    if (list->isEmpty()) return 0;
    QSet<QString> seen;
    // Room is reserved for the smaller of the list and the limit, so a file with a huge keyword
    // list does not cause a huge allocation.
    seen.reserve(std::min<int>(list->size(), kVXExploreMaxKeywords + 1));
    QStringList kept;
    kept.reserve(std::min<int>(list->size(), kVXExploreMaxKeywords));
    int leftOut = 0;
    for (const QString& k : qAsConst(*list)) {
        // A repeat of a kept keyword is dropped without being counted, as nothing is lost by it.
        if (seen.contains(k)) continue;
        if (kept.size() >= kVXExploreMaxKeywords) {
            // Past the limit only a count is kept: the set must not grow
            // with the file.
            ++leftOut;
            continue;
        }
        seen.insert(k);
        kept.append(k);
    }
    // Keywords are only ever left out, so equal sizes mean the list is unchanged and need not be
    // replaced.
    if (kept.size() != list->size()) *list = kept;
    return leftOut;
}

} // namespace

void VXExploreMetadataLimitKeywords(VXExploreMetadata* properties, const std::string& photo) {
    if (!properties) return;
    // The two lists are cut separately, each with the whole limit to itself, and before the
    // normalizing below, which therefore starts from bounded lists.
    const int keywords = limitedUnique(&properties->keywords);
    const int hierarchical = limitedUnique(&properties->hierarchicalKeywords);
    if (keywords || hierarchical)
        VXLogWithParams(kVXLogError, "VXExploreMetadata", kVXErrImageTooLarge,
                        "%s: %d keywords and %d hierarchical keywords beyond the limit of %d are left out",
                        photo.c_str(), keywords, hierarchical, kVXExploreMaxKeywords);
    // A flat list that holds whole paths (as written before it held single
    // levels) reads as those paths and their levels.
    VXExploreMetadataNormalizeKeywords(properties);
}

// The sidecar wins wherever it says something. Empty texts and lists, 0 and negative distances
// mean it says nothing, so a sidecar cannot clear a field: a rating of 2 stays 2 against 0 and
// becomes 4 against 4. Size, dates, colour profile and duration are not taken from it.
void VXExploreMetadataMergeSidecar(const VXExploreMetadata& sidecar, VXExploreMetadata* properties) {
    if (sidecar.orientation) properties->orientation = sidecar.orientation;
    if (!sidecar.make.isEmpty()) properties->make = sidecar.make;
    if (!sidecar.model.isEmpty()) properties->model = sidecar.model;
    if (!sidecar.lensMake.isEmpty()) properties->lensMake = sidecar.lensMake;
    if (!sidecar.lensModel.isEmpty()) properties->lensModel = sidecar.lensModel;
    // The sidecar's keywords replace the others as a whole; VXExploreMetadataMergeSidecarUnder is
    // the one that unites them.
    if (!sidecar.keywords.isEmpty()) properties->keywords = sidecar.keywords;
    if (!sidecar.hierarchicalKeywords.isEmpty())
        properties->hierarchicalKeywords = sidecar.hierarchicalKeywords;
    for (const TextField& f : kTextFields)
        if (!(sidecar.*f.member).isEmpty()) properties->*f.member = sidecar.*f.member;
    if (sidecar.focusDistanceMetres >= 0) properties->focusDistanceMetres = sidecar.focusDistanceMetres;
    if (!sidecar.artists.isEmpty()) properties->artists = sidecar.artists;
    if (sidecar.rating) properties->rating = sidecar.rating;
    if (sidecar.userFlag) properties->userFlag = sidecar.userFlag;
}

// The reverse of VXExploreMetadataMergeSidecar for most fields: what the properties already hold
// stays, and the sidecar fills the gaps. Rating, flag and label are the exceptions, where a
// sidecar value wins, and keywords are united.
void VXExploreMetadataMergeSidecarUnder(const VXExploreMetadata& sidecar, VXExploreMetadata* properties) {
    VXExploreMetadata& m = *properties;
    if (!m.orientation) m.orientation = sidecar.orientation;
    for (QString VXExploreMetadata::*member : {&VXExploreMetadata::make, &VXExploreMetadata::model,
                                               &VXExploreMetadata::lensMake, &VXExploreMetadata::lensModel})
        if ((m.*member).isEmpty()) m.*member = sidecar.*member;
    // Fills an empty label as well; a label that is already there is replaced further down if the
    // sidecar has one.
    for (const TextField& f : kTextFields)
        if ((m.*f.member).isEmpty()) m.*f.member = sidecar.*f.member;
    if (m.focusDistanceMetres < 0) m.focusDistanceMetres = sidecar.focusDistanceMetres;
    if (m.artists.isEmpty()) m.artists = sidecar.artists;
    // The catalog's own marks: a read of the file never replaces them.
    if (sidecar.rating) m.rating = sidecar.rating;
    if (sidecar.userFlag) m.userFlag = sidecar.userFlag;
    if (!sidecar.label.isEmpty()) m.label = sidecar.label;
    // Has to be worked out before the lists are united: afterwards m.keywords is filled even when
    // just one side had keywords.
    const bool bothKeywords = !m.keywords.isEmpty() && !sidecar.keywords.isEmpty();
    // Appends what is missing and keeps the order of what is there.
    auto unite = [](QStringList* into, const QStringList& from) {
        for (const QString& k : from)
            if (!into->contains(k)) into->append(k);
    };
    // Starts from the sidecar's list, so its order leads: a, b there and b, c in the file give a,
    // b, c.
    QStringList keywords = sidecar.keywords;
    unite(&keywords, m.keywords);
    m.keywords = keywords;
    QStringList paths = sidecar.hierarchicalKeywords;
    unite(&paths, m.hierarchicalKeywords);
    m.hierarchicalKeywords = paths;
    if (bothKeywords) VXExploreMetadataNormalizeKeywords(&m);
}

// Makes a new metadata object that carries the camera and lens names and none of the other
// properties. On success the object passes to the caller through out.
VXResult VXExploreMetadataCreateVXMetaData(const VXExploreMetadata& properties, VXMetaData** out) {
    if (!out) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    *out = nullptr;
    VXMetaDataRef metadata = nullptr;
    // The output was set to null above, so the caller finds null there, not an old pointer, if
    // this fails.
    if (VXResult err = VXMetaDataCreate(&metadata)) return err;
    VXMetaDataSetCameraTexts(metadata, properties.make.toStdString(), properties.model.toStdString(),
                             properties.lensModel.toStdString());
    if (!properties.lensMake.isEmpty()) VXMetaDataSetLensMake(metadata, properties.lensMake.toStdString());
    *out = metadata;
    return kVXNoErr;
}

// Adds a child once and remembers its alternate name beside its key. Calling it again for the same
// child refreshes the name, so this is also the way to pass on a rename. A null child or one
// without a valid key is ignored.
void VXExploreFolder::addChild(VXExploreBaseItem* child) {
    if (!child) return;
    const VXExploreKey key = child->key();
    if (!key.isValid()) return;
    QList<VXExploreKey> children = getChildren();
    if (!children.contains(key)) children.append(key);
    setChildren(children);
    for (auto& entry : mChildNames)
        if (entry.first == key) {
            // Overwrites the pair in place: childAlternateName stops at the first match, so a
            // second pair for the same key would never be seen.
            entry.second = child->alternateName();
            return;
        }
    mChildNames.append({key, child->alternateName()});
}

// An empty text stands both for a child that is not known here and for one whose alternate name is
// empty.
QString VXExploreFolder::childAlternateName(const VXExploreKey& child) const {
    for (const auto& entry : mChildNames)
        if (entry.first == child) return entry.second;
    return QString();
}

namespace {

// Folders and both kinds of album can have an order of children; for photos, videos and versions
// the three methods below log and return a bad argument error.
bool holdsChildren(VXExploreItemType type) {
    return type == kVXExploreItemFolder || type == kVXExploreItemStaticAlbum ||
           type == kVXExploreItemSmartAlbum;
}

} // namespace

// Hands out a copy of the map, so changes to it do not reach the item. On an error the caller's
// map is left as it was.
VXResult VXExploreBaseItem::getChildrenOrder(QMap<VXExploreKey, int32_t>& order) const {
    if (!holdsChildren(mType)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    order = mChildOrder;
    return kVXNoErr;
}

// The change is kept in mChildOrderChanged, apart from the flags in mChanged, and is set even if
// there was no order to clear.
VXResult VXExploreBaseItem::clearChildrenOrder() {
    if (!holdsChildren(mType)) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    mChildOrder.clear();
    mChildOrderChanged = true;
    return kVXNoErr;
}

// Records a position for one child, counted from 0. A bad key or a negative position is refused
// before anything changes.
VXResult VXExploreBaseItem::setChildOrder(const VXExploreKey& key, int32_t position) {
    if (!holdsChildren(mType) || !key.isValid() || position < 0)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // Replaces an earlier position of the same key. The other entries are not shifted, so two
    // children can hold the same position.
    mChildOrder.insert(key, position);
    mChildOrderChanged = true;
    return kVXNoErr;
}
