// The descriptive fields of a photo through Exiv2. Exiv2 reports failures by
// exception; each block is read in its own try so one bad block costs only
// its own fields.

#include "vx/imageformats/VXMetaDataPhotoFields.h"

#include <exiv2/exiv2.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "VXExiv2Init.h"
#include "vx/core/VXLog.h"

namespace {

void initXmpParser() {
    vxformats::initExiv2();
}

// NULs go first because text padded to a fixed size can end in them, and they would hide the
// blanks before them: "Canon \0\0" becomes "Canon". Text of blanks alone comes back empty, which
// the callers treat the same as a missing field.
std::string trimmed(std::string s) {
    const char* blanks = " \t\r\n";
    while (!s.empty() && s.back() == '\0')
        s.pop_back();
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string::npos) return {};
    // first was found, so find_last_not_of finds a character too and the length is at least 1.
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Reads each lead byte's high bits for the number of continuation bytes (0 to 3) and checks that
// each of them starts with the bits 10. Empty text is valid.
bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        size_t n = 0;
        if (c < 0x80)
            n = 0;
        else if ((c >> 5) == 6)
            n = 1;
        else if ((c >> 4) == 14)
            n = 2;
        else if ((c >> 3) == 30)
            n = 3;
        else
            return false;
        // A sequence cut off by the end of the text is refused here, before the loop below would
        // index past it.
        if (i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k)
            if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
        i += n + 1;
    }
    return true;
}

// IIM texts carry no character set unless dataset 1:90 says UTF-8; older
// tools wrote Latin-1. Bytes that are not UTF-8 are read as Latin-1.
std::string iimText(std::string s) {
    // The choice is made for the whole text, not byte by byte: one malformed sequence makes all of
    // it Latin-1. Plain ASCII passes as UTF-8 and comes back unchanged.
    if (validUtf8(s)) return s;
    std::string out;
    for (unsigned char c : s) {
        if (c < 0x80) {
            out += char(c);
        } else {
            // Latin-1 codes equal the first 256 Unicode code points, so two UTF-8 bytes suffice:
            // 0xE9 gives 0xC0 | 3 = 0xC3, then 0x80 | 0x29 = 0xA9.
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// fmt must take exactly one double. snprintf cuts longer text to 63 characters and still ends it
// with a NUL.
std::string format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// A number with at most `decimals` places and no trailing zeros.
std::string shortNumber(double v, int decimals) {
    // Two formats only: 1 gives one place, any other value of decimals gives two.
    std::string s = format(decimals == 1 ? "%.1f" : "%.2f", v);
    // Zeros are stripped only behind a decimal point, and the loop stops at that point, so "100.0"
    // becomes "100" and not "1".
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0')
            s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    // A small negative value such as -0.04 prints as "-0.0" and is stripped to "-0"; the sign is
    // dropped.
    return s == "-0" ? "0" : s;
}

// The decoded metadata all the read functions share. A block that is absent or failed to decode
// stays empty, so lookups in it find nothing and the fallbacks to the other blocks take over.
struct Blocks {
    Exiv2::ExifData exif;
    Exiv2::IptcData iptc;
    Exiv2::XmpData xmp;
};

// One XMP property as text: the default language of a language
// alternative, the entries of a bag or sequence joined with `separator`.
std::string xmpValue(const Exiv2::XmpData& xmp, const char* key, const char* separator = ", ") {
    // Text properties that are missing return an empty string, the same as blank ones, so callers
    // test only for empty.
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return {};
    const Exiv2::Value& v = it->value();
    if (v.typeId() == Exiv2::langAlt) {
        // The typeId check above is what makes this downcast valid. Without an x-default entry the
        // first one in the map's order is taken.
        const auto& alt = static_cast<const Exiv2::LangAltValue&>(v);
        auto def = alt.value_.find("x-default");
        if (def != alt.value_.end()) return trimmed(def->second);
        return alt.value_.empty() ? std::string() : trimmed(alt.value_.begin()->second);
    }
    if (v.typeId() == Exiv2::xmpBag || v.typeId() == Exiv2::xmpSeq || v.typeId() == Exiv2::xmpAlt) {
        std::string out;
        for (long i = 0; i < v.count(); ++i) {
            const std::string part = trimmed(v.toString(i));
            // Blank entries are skipped before the separator is added, so the joined text has no
            // doubled or leading separators.
            if (part.empty()) continue;
            if (!out.empty()) out += separator;
            out += part;
        }
        return out;
    }
    return trimmed(v.toString());
}

// The entries stay separate and in their stored order, for fields that are lists; xmpValue joins
// them instead. Blank entries are dropped, so an empty result means nothing usable.
std::vector<std::string> xmpList(const Exiv2::XmpData& xmp, const char* key) {
    std::vector<std::string> out;
    auto it = xmp.findKey(Exiv2::XmpKey(key));
    if (it == xmp.end()) return out;
    for (long i = 0; i < it->count(); ++i) {
        std::string part = trimmed(it->toString(i));
        if (!part.empty()) out.push_back(std::move(part));
    }
    return out;
}

// Every dataset of a repeatable IIM record, in file order.
std::vector<std::string> iptcList(const Exiv2::IptcData& iptc, const char* key) {
    std::vector<std::string> out;
    // findKey would stop at the first match, so the whole block is walked to collect the repeats.
    for (const Exiv2::Iptcdatum& d : iptc) {
        if (d.key() != key) continue;
        std::string part = trimmed(iimText(d.toString()));
        if (!part.empty()) out.push_back(std::move(part));
    }
    return out;
}

// Repeats of a dataset are joined with ", ", as xmpValue joins a bag, so either source gives a
// field the same form.
std::string iptcValue(const Exiv2::IptcData& iptc, const char* key) {
    std::string out;
    for (const std::string& part : iptcList(iptc, key)) {
        if (!out.empty()) out += ", ";
        out += part;
    }
    return out;
}

std::string exifValue(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return {};
    return trimmed(it->toString());
}

// Exiv2's own description of a coded value ("Manual", "Spot"): the same
// words its tools print.
std::string exifPrinted(const Exiv2::ExifData& exif, const char* key) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    if (it == exif.end() || it->count() == 0) return {};
    // The whole block is passed along because some of Exiv2's printers consult other tags to word
    // a value.
    return trimmed(it->print(&exif));
}

// Reads component n of a rational tag, such as 1 for the minutes of a GPS coordinate. On false,
// *out is left untouched; callers rely on this to keep their defaults or to try another source.
bool exifRational(const Exiv2::ExifData& exif, const char* key, double* out, long n = 0) {
    auto it = exif.findKey(Exiv2::ExifKey(key));
    // The count is checked before component n is read, so a tag with too few values is reported as
    // absent.
    if (it == exif.end() || it->count() <= n) return false;
    const Exiv2::Rational r = it->toRational(n);
    // A zero denominator means no usable value, and dividing by it would give infinity or NaN.
    if (r.second == 0) return false;
    *out = double(r.first) / double(r.second);
    return true;
}

// XMP rationals are written "num/den" or as a plain number.
bool xmpRational(const Exiv2::XmpData& xmp, const char* key, double* out) {
    const std::string text = xmpValue(xmp, key);
    if (text.empty()) return false;
    long num = 0, den = 1;
    // "28/10" fills both numbers and gives 2.8. For "2.8" the scan reads 2, finds no slash and
    // returns 1, so the text goes on to strtod.
    if (std::sscanf(text.c_str(), "%ld/%ld", &num, &den) == 2) {
        if (den == 0) return false;
        *out = double(num) / double(den);
        return true;
    }
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    // strtod leaves end at the start when it read no number; without this check such text would
    // count as 0.
    if (end == text.c_str()) return false;
    *out = v;
    return true;
}

// The order of the candidates is the order of preference. They are all looked up before the call,
// so a later lookup runs, and can throw, even when an earlier one has text.
std::string firstOf(std::initializer_list<std::string> candidates) {
    for (const std::string& c : candidates)
        if (!c.empty()) return c;
    return {};
}

std::string shutterText(double seconds) {
    // Written as a negation so that NaN is refused along with zero and negative times.
    if (!(seconds > 0)) return {};
    // Short times are shown as a fraction with a whole denominator: 0.004 gives 1 / 0.004 = 250,
    // so "1/250 s". From one second up the time is printed itself, as "2.5 s".
    if (seconds < 1.0) return "1/" + shortNumber(std::round(1.0 / seconds), 1) + " s";
    return shortNumber(seconds, 1) + " s";
}

// Degrees, minutes and seconds of one GPS coordinate; false when absent.
bool gpsCoordinate(const Exiv2::ExifData& exif, const char* key, double* degrees) {
    double d = 0, m = 0, s = 0;
    if (!exifRational(exif, key, &d, 0)) return false;
    // Only the degrees are required. Missing minutes or seconds leave m and s at 0, so the result
    // of these two calls is not checked. The values 52, 30 and 36 give 52 + 0.5 + 0.01 = 52.51.
    exifRational(exif, key, &m, 1);
    exifRational(exif, key, &s, 2);
    *degrees = d + m / 60.0 + s / 3600.0;
    return true;
}

// Formats signed degrees, with the sign turned into the hemisphere letter: 33.5 with 'N' and 'S'
// gives 33°30'0.0"N, and -33.5 the same with S.
std::string dms(double degrees, char positive, char negative) {
    const char hemisphere = degrees < 0 ? negative : positive;
    degrees = std::fabs(degrees);
    int d = int(degrees);
    double minutes = (degrees - d) * 60.0;
    int m = int(minutes);
    double s = (minutes - m) * 60.0;
    // From 59.95 the one-decimal format would print 60.0 seconds, so the value is carried. For
    // 9.99999 the parts are 9, 59 and 59.964; seconds become 0, minutes reach 60 and wrap to 0,
    // and degrees become 10.
    if (s >= 59.95) {
        s = 0;
        if (++m == 60) m = 0, ++d;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d\xC2\xB0%d'%.1f\"%c", d, m, s, hemisphere);
    return buf;
}

// XMP GPS coordinates: "DDD,MM.mmmmN" or "DDD,MM,SSN".
bool xmpCoordinate(const Exiv2::XmpData& xmp, const char* key, double* degrees) {
    const std::string text = xmpValue(xmp, key);
    if (text.size() < 2) return false;
    const char ref = text.back();
    double d = 0, m = 0, s = 0;
    const int n = std::sscanf(text.c_str(), "%lf,%lf,%lf", &d, &m, &s);
    // Degrees and minutes are both required; seconds count only when a third number was read.
    if (n < 2) return false;
    double v = d + m / 60.0 + (n == 3 ? s / 3600.0 : 0);
    // South and west are negative, the convention dms and the EXIF path use: 33,51.4S gives about
    // -33.857.
    if (ref == 'S' || ref == 'W') v = -v;
    *degrees = v;
    return true;
}

void readExposure(const Blocks& b, VXMetaDataPhotoFields* f) {
    // atol gives 0 for the empty text of a missing tag, so absent and zero sizes are handled
    // alike.
    long w = std::atol(exifValue(b.exif, "Exif.Photo.PixelXDimension").c_str());
    long h = std::atol(exifValue(b.exif, "Exif.Photo.PixelYDimension").c_str());
    // If either EXIF side is missing, both are read again from XMP, so width and height come from
    // one source.
    if (w <= 0 || h <= 0) {
        w = std::atol(xmpValue(b.xmp, "Xmp.exif.PixelXDimension").c_str());
        h = std::atol(xmpValue(b.xmp, "Xmp.exif.PixelYDimension").c_str());
    }
    // The range is checked while the values are still long, before the narrowing casts. The two
    // sides are set together or not at all.
    if (w > 0 && h > 0 && w < INT32_MAX && h < INT32_MAX) {
        f->width = int32_t(w);
        f->height = int32_t(h);
    }
    double v = 0;
    // The || reads XMP only when EXIF has no usable value. v is shared by the tags below, which is
    // fine because it is used only after one of the readers has returned true.
    if (exifRational(b.exif, "Exif.Photo.ExposureTime", &v) ||
        xmpRational(b.xmp, "Xmp.exif.ExposureTime", &v))
        f->shutterSpeed = shutterText(v);
    // ApertureValue is consulted only when neither FNumber can be read; an FNumber of 0 leaves the
    // aperture empty.
    if (exifRational(b.exif, "Exif.Photo.FNumber", &v) || xmpRational(b.xmp, "Xmp.exif.FNumber", &v)) {
        if (v > 0) f->aperture = "f/" + shortNumber(v, 1);
    } else if (exifRational(b.exif, "Exif.Photo.ApertureValue", &v)) {
        // ApertureValue is in APEX units, where the f-number is 2 to the power of half the value:
        // 3 gives 2^1.5 = 2.83, printed as "f/2.8".
        f->aperture = "f/" + shortNumber(std::pow(2.0, v / 2.0), 1);
    }
    if (exifRational(b.exif, "Exif.Photo.FocalLength", &v) || xmpRational(b.xmp, "Xmp.exif.FocalLength", &v))
        if (v > 0) f->focalLength = shortNumber(v, 1) + " mm";
    if (exifRational(b.exif, "Exif.Photo.ExposureBiasValue", &v) ||
        xmpRational(b.xmp, "Xmp.exif.ExposureBiasValue", &v)) {
        const std::string n = shortNumber(v, 1);
        // printf already writes the minus, so only the plus is added: 0.333 gives "+0.3 EV". The
        // threshold keeps values that round to zero, such as 0.04, from printing as "+0".
        f->exposureBias = (v > 0.05 ? "+" : "") + n + " EV";
    }
    std::string iso = exifValue(b.exif, "Exif.Photo.ISOSpeedRatings");
    if (iso.empty()) iso = xmpValue(b.xmp, "Xmp.exif.ISOSpeedRatings");
    if (!iso.empty() && iso != "0") f->iso = "ISO " + iso;
    // These four coded values come from EXIF alone and stay empty without their tag.
    f->flash = exifPrinted(b.exif, "Exif.Photo.Flash");
    f->exposureProgram = exifPrinted(b.exif, "Exif.Photo.ExposureProgram");
    f->meteringMode = exifPrinted(b.exif, "Exif.Photo.MeteringMode");
    f->whiteBalance = exifPrinted(b.exif, "Exif.Photo.WhiteBalance");
    // SubjectDistance 0 means unknown and 0xFFFFFFFF/1 infinity: neither
    // is a distance to print.
    if ((exifRational(b.exif, "Exif.Photo.SubjectDistance", &v) ||
         xmpRational(b.xmp, "Xmp.aux.ApproximateFocusDistance", &v)) &&
        v > 0 && v < 4294967295.0)
        f->focusDistance = v;
    // XMP is preferred here, unlike the exposure values above, which try EXIF first.
    f->cameraSerialNumber =
        firstOf({xmpValue(b.xmp, "Xmp.aux.SerialNumber"), xmpValue(b.xmp, "Xmp.exifEX.BodySerialNumber"),
                 exifValue(b.exif, "Exif.Photo.BodySerialNumber"),
                 exifValue(b.exif, "Exif.Image.CameraSerialNumber")});
}

void readPlace(const Blocks& b, VXMetaDataPhotoFields* f) {
    double lat = 0, lon = 0;
    bool haveLat = gpsCoordinate(b.exif, "Exif.GPSInfo.GPSLatitude", &lat);
    bool haveLon = gpsCoordinate(b.exif, "Exif.GPSInfo.GPSLongitude", &lon);
    // EXIF stores coordinates without a sign and keeps the hemisphere in a separate Ref tag.
    if (haveLat && exifValue(b.exif, "Exif.GPSInfo.GPSLatitudeRef") == "S") lat = -lat;
    if (haveLon && exifValue(b.exif, "Exif.GPSInfo.GPSLongitudeRef") == "W") lon = -lon;
    // One missing EXIF half discards the other too, so a latitude from one block is never paired
    // with a longitude from the other. Both flags are reassigned, so a leftover EXIF number is not
    // used if its XMP counterpart fails.
    if (!haveLat || !haveLon) {
        haveLat = xmpCoordinate(b.xmp, "Xmp.exif.GPSLatitude", &lat);
        haveLon = xmpCoordinate(b.xmp, "Xmp.exif.GPSLongitude", &lon);
    }
    if (haveLat && haveLon) f->gps = dms(lat, 'N', 'S') + " " + dms(lon, 'E', 'W');
    double v = 0;
    if (exifRational(b.exif, "Exif.GPSInfo.GPSAltitude", &v) ||
        xmpRational(b.xmp, "Xmp.exif.GPSAltitude", &v)) {
        // The reference is looked up on its own, EXIF first, whichever block the altitude came
        // from.
        std::string ref = exifValue(b.exif, "Exif.GPSInfo.GPSAltitudeRef");
        if (ref.empty()) ref = xmpValue(b.xmp, "Xmp.exif.GPSAltitudeRef");
        // Reference 1 means below sea level: 12.5 becomes "-12.5 m".
        if (ref == "1") v = -v;
        f->gpsAltitude = shortNumber(v, 1) + " m";
    }
    if (exifRational(b.exif, "Exif.GPSInfo.GPSImgDirection", &v) ||
        xmpRational(b.xmp, "Xmp.exif.GPSImgDirection", &v))
        f->gpsDirection = shortNumber(v, 2) + "\xC2\xB0";
}

void readPeople(const Blocks& b, VXMetaDataPhotoFields* f) {
    // The sources are alternatives, not merged: the first one that yields a name supplies the
    // whole list, so the same person is not listed twice.
    f->artists = xmpList(b.xmp, "Xmp.dc.creator");
    if (f->artists.empty()) f->artists = iptcList(b.iptc, "Iptc.Application2.Byline");
    if (f->artists.empty()) {
        // EXIF Artist separates several names with semicolons.
        const std::string artist = exifValue(b.exif, "Exif.Image.Artist");
        size_t start = 0;
        // "A; B;" gives "A" and "B". After the last semicolon start equals the size, where substr
        // is still valid and returns an empty name, which is skipped before the loop ends.
        while (start <= artist.size() && !artist.empty()) {
            const size_t end = artist.find(';', start);
            std::string name = trimmed(artist.substr(start, end == std::string::npos ? end : end - start));
            if (!name.empty()) f->artists.push_back(std::move(name));
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    std::string comment;
    auto it = b.exif.findKey(Exiv2::ExifKey("Exif.Photo.UserComment"));
    if (it != b.exif.end() && it->size() > 0) {
        // Decoded blocks give the comment as bytes (its charset prefix
        // first); CommentValue turns them into text.
        Exiv2::DataBuf raw(it->size());
        it->copy(raw.pData_, Exiv2::littleEndian);
        Exiv2::CommentValue value;
        // read returns 0 on success. After a failure comment stays empty and the XMP comment is
        // used.
        if (value.read(raw.pData_, raw.size_, Exiv2::littleEndian) == 0) comment = value.comment();
    }
    // The comment is trimmed before the choice, so one holding only padding also falls back to
    // XMP.
    f->userComment = firstOf({trimmed(comment), xmpValue(b.xmp, "Xmp.exif.UserComment")});
}

void readStatus(const Blocks& b, VXMetaDataPhotoFields* f) {
    std::string rating = xmpValue(b.xmp, "Xmp.xmp.Rating");
    if (rating.empty()) rating = exifValue(b.exif, "Exif.Image.Rating");
    // Parsed as a floating number and rounded, so "4.0" gives 4. Without a rating in either block
    // the field keeps its initial value.
    if (!rating.empty()) f->rating = int32_t(std::lround(std::strtod(rating.c_str(), nullptr)));
    f->label = xmpValue(b.xmp, "Xmp.xmp.Label");
    f->hierarchicalKeywords = xmpList(b.xmp, "Xmp.lr.hierarchicalSubject");
    const std::string good = xmpValue(b.xmp, "Xmp.xmpDM.good");
    // Only these spellings are matched; a missing property or other text leaves userFlag at its
    // initial value.
    if (good == "True" || good == "true") f->userFlag = 4;
    if (good == "False" || good == "false") f->userFlag = 2;
}

void readIptc(const Blocks& b, VXMetaDataPhotoFields* f) {
    const auto& x = b.xmp;
    const auto& i = b.iptc;
    // The contact details are members of one XMP structure, so each key is this path plus the
    // member's name. They have no IIM fallback here.
    const std::string ci = "Xmp.iptc.CreatorContactInfo/Iptc4xmpCore:";
    f->jobTitle = firstOf(
        {xmpValue(x, "Xmp.photoshop.AuthorsPosition"), iptcValue(i, "Iptc.Application2.BylineTitle")});
    // The concatenated key is a temporary that lives until the end of the statement, so its
    // c_str() is valid throughout the call.
    f->contactAddress = xmpValue(x, (ci + "CiAdrExtadr").c_str());
    f->contactCity = xmpValue(x, (ci + "CiAdrCity").c_str());
    f->contactState = xmpValue(x, (ci + "CiAdrRegion").c_str());
    f->contactPostalCode = xmpValue(x, (ci + "CiAdrPcode").c_str());
    f->contactCountry = xmpValue(x, (ci + "CiAdrCtry").c_str());
    f->contactPhone = xmpValue(x, (ci + "CiTelWork").c_str());
    f->contactEmail = xmpValue(x, (ci + "CiEmailWork").c_str());
    f->contactWebsite = xmpValue(x, (ci + "CiUrlWork").c_str());
    f->headline =
        firstOf({xmpValue(x, "Xmp.photoshop.Headline"), iptcValue(i, "Iptc.Application2.Headline")});
    f->subjectCode =
        firstOf({xmpValue(x, "Xmp.iptc.SubjectCode"), iptcValue(i, "Iptc.Application2.Subject")});
    // Where several blocks carry a field, XMP wins, then IIM, then EXIF.
    f->description = firstOf({xmpValue(x, "Xmp.dc.description"), iptcValue(i, "Iptc.Application2.Caption"),
                              exifValue(b.exif, "Exif.Image.ImageDescription")});
    f->descriptionWriter =
        firstOf({xmpValue(x, "Xmp.photoshop.CaptionWriter"), iptcValue(i, "Iptc.Application2.Writer")});
    f->intellectualGenre = firstOf(
        {xmpValue(x, "Xmp.iptc.IntellectualGenre"), iptcValue(i, "Iptc.Application2.ObjectAttribute")});
    f->sceneCode = xmpValue(x, "Xmp.iptc.Scene");
    f->sublocation =
        firstOf({xmpValue(x, "Xmp.iptc.Location"), iptcValue(i, "Iptc.Application2.SubLocation")});
    f->locationCity = firstOf({xmpValue(x, "Xmp.photoshop.City"), iptcValue(i, "Iptc.Application2.City")});
    f->locationState =
        firstOf({xmpValue(x, "Xmp.photoshop.State"), iptcValue(i, "Iptc.Application2.ProvinceState")});
    f->locationCountry =
        firstOf({xmpValue(x, "Xmp.photoshop.Country"), iptcValue(i, "Iptc.Application2.CountryName")});
    f->title = firstOf({xmpValue(x, "Xmp.dc.title"), iptcValue(i, "Iptc.Application2.ObjectName")});
    f->jobIdentifier = firstOf({xmpValue(x, "Xmp.photoshop.TransmissionReference"),
                                iptcValue(i, "Iptc.Application2.TransmissionReference")});
    f->instructions = firstOf(
        {xmpValue(x, "Xmp.photoshop.Instructions"), iptcValue(i, "Iptc.Application2.SpecialInstructions")});
    f->creditLine = firstOf({xmpValue(x, "Xmp.photoshop.Credit"), iptcValue(i, "Iptc.Application2.Credit")});
    f->source = firstOf({xmpValue(x, "Xmp.photoshop.Source"), iptcValue(i, "Iptc.Application2.Source")});
    f->copyright = firstOf({xmpValue(x, "Xmp.dc.rights"), iptcValue(i, "Iptc.Application2.Copyright"),
                            exifValue(b.exif, "Exif.Image.Copyright")});
    f->usageTerms = xmpValue(x, "Xmp.xmpRights.UsageTerms");
    f->copyrightURL = xmpValue(x, "Xmp.xmpRights.WebStatement");
}

} // namespace

// Fills fields from whichever blocks can be read. kVXErrMetadata does not mean the fields are
// empty: the blocks that decoded have still been used. A photo with no metadata at all returns
// kVXNoErr with the defaults.
VXResult VXMetaDataGetPhotoFieldsCopy(VXMetaDataRef metaData, VXMetaDataPhotoFields* fields) {
    // fields is checked and reset before metaData is looked at, so a caller passing a null
    // metaData gets defaults back and not the values of an earlier photo.
    if (!fields) return VX_LOG_EVENT(kVXErrNullObject);
    *fields = VXMetaDataPhotoFields();
    if (!metaData) return VX_LOG_EVENT(kVXErrNullObject);
    // Must come before the XMP packet is decoded and before the readers build XMP keys.
    initXmpParser();
    Blocks b;
    VXResult result = kVXNoErr;
    // Logs the failure and records it in result without returning, so the remaining blocks are
    // still read. A later success does not clear the error.
    const auto bad = [&result](const char* block, const char* what) {
        VXLogWithParams(kVXLogError, "VXMetaData", kVXErrMetadata, "Unreadable %s block: %s", block, what);
        result = kVXErrMetadata;
    };
    try {
        const std::vector<uint8_t>& exif = VXMetaDataGetExif(metaData);
        if (!exif.empty()) Exiv2::ExifParser::decode(b.exif, exif.data(), uint32_t(exif.size()));
    } catch (const Exiv2::AnyError& e) {
        // decode may have added entries before it threw; clearing them keeps half-read data out of
        // the fields and lets the other blocks stand in.
        b.exif.clear();
        bad("EXIF", e.what());
    }
    try {
        const std::vector<uint8_t>& iptc = VXMetaDataGetIPTC(metaData);
        // The IPTC and XMP decoders can also report failure by a nonzero return, which is turned
        // into an exception so that both kinds reach the same handler. ExifParser::decode returns
        // the byte order, so its result is not an error code.
        if (!iptc.empty() && Exiv2::IptcParser::decode(b.iptc, iptc.data(), uint32_t(iptc.size())) != 0)
            throw Exiv2::Error(Exiv2::kerErrorMessage, "bad IPTC block");
    } catch (const Exiv2::AnyError& e) {
        b.iptc.clear();
        bad("IPTC", e.what());
    }
    try {
        const std::string packet = VXMetaDataGetRawXMP(metaData);
        if (!packet.empty() && Exiv2::XmpParser::decode(b.xmp, packet) != 0)
            throw Exiv2::Error(Exiv2::kerErrorMessage, "bad XMP packet");
    } catch (const Exiv2::AnyError& e) {
        b.xmp.clear();
        bad("XMP", e.what());
    }
    // One try covers all five readers: an exception ends the reading, fields already assigned keep
    // their values and the later ones keep their defaults. The second handler takes standard
    // exceptions that do not come from Exiv2, such as a failed allocation.
    try {
        readExposure(b, fields);
        readPlace(b, fields);
        readPeople(b, fields);
        readStatus(b, fields);
        readIptc(b, fields);
    } catch (const Exiv2::AnyError& e) {
        bad("metadata", e.what());
    } catch (const std::exception& e) {
        bad("metadata", e.what());
    }
    return result;
}
