#include "brfindsimilarparams.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QStringList>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXNDService.h"
#include "vx/framework/VXQtPath.h"

namespace {

int32_t intMember(const QJsonObject& o, const char* name, int32_t fallback) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isDouble() ? int32_t(v.toDouble()) : fallback;
}

bool boolMember(const QJsonObject& o, const char* name, bool fallback) {
    const QJsonValue v = o.value(QLatin1String(name));
    return v.isBool() ? v.toBool() : fallback;
}

VXQtPath lockedPath(VXExploreBaseItem* item) {
    VXExploreItemLocker lock(item);
    return item->path();
}

std::string strip(const std::string& x, const std::regex& pattern) {
    return std::regex_replace(x, pattern, "");
}

// x without the first occurrence of the word (x itself when it has none).
std::string stripFirst(const std::string& x, const std::string& word) {
    const size_t at = x.find(word);
    if (at == std::string::npos) return x;
    return x.substr(0, at) + x.substr(at + word.size());
}

bool isSeparator(char c) {
    return c == ' ' || c == '-' || c == '_';
}

// x without the first occurrence of the status word that stands as a word of
// its own, with the separators that join it to the name ("butterfly-final"
// and "butterfly final 2" give "butterfly" and "butterfly 2"); x itself
// when the word stands nowhere so. A word run into another ("lasting")
// is no status word.
std::string stripStatusWord(const std::string& x, const std::string& word) {
    for (size_t at = x.find(word); at != std::string::npos; at = x.find(word, at + 1)) {
        const size_t end = at + word.size();
        const bool endsWord = end == x.size() || isSeparator(x[end]) || std::isdigit((unsigned char)x[end]);
        if (!endsWord) continue;
        if (at > 0) {
            if (!isSeparator(x[at - 1])) continue;
            size_t begin = at;
            while (begin > 0 && isSeparator(x[begin - 1]))
                --begin;
            if (begin == 0) continue; // nothing but the word and separators
            return x.substr(0, begin) + x.substr(end);
        }
        size_t rest = end;
        while (rest < x.size() && isSeparator(x[rest]))
            ++rest;
        if (rest == end || rest == x.size()) continue;
        return x.substr(rest);
    }
    return x;
}

bool tripleTest(const std::string& r, const std::string& s, const std::regex& pattern) {
    const std::string sr = strip(r, pattern);
    const std::string ss = strip(s, pattern);
    return r == ss || s == sr || ss == sr;
}

bool contains(const std::string& x, const char* part) {
    return x.find(part) != std::string::npos;
}

} // namespace

QJsonObject BRFindSimilarParams::toJson() const {
    QJsonObject o;
    o.insert("loggin_level", loggin_level);
    o.insert("match_level", match_level);
    o.insert("time_gap", time_gap);
    o.insert("gps_distance", gps_distance);
    o.insert("algorithm", algorithm);
    o.insert("dimensions", dimensions);
    o.insert("source_type", source_type);
    o.insert("search_recursive", search_recursive);
    o.insert("grid_columns", grid_columns);
    o.insert("automark", automark);
    o.insert("reject_mode", reject_mode);
    o.insert("parent_key", parent_key.toVariant().toString());
    QJsonArray keys;
    for (const VXExploreKey& key : photos)
        keys.append(key.toVariant().toString());
    o.insert("photos", keys);
    return o;
}

BRFindSimilarParams BRFindSimilarParams::fromJson(const QJsonObject& o) {
    BRFindSimilarParams p;
    p.loggin_level = intMember(o, "loggin_level", p.loggin_level);
    p.match_level = intMember(o, "match_level", p.match_level);
    p.time_gap = intMember(o, "time_gap", p.time_gap);
    p.gps_distance = intMember(o, "gps_distance", p.gps_distance);
    p.algorithm = intMember(o, "algorithm", p.algorithm);
    p.dimensions = intMember(o, "dimensions", p.dimensions);
    p.source_type = intMember(o, "source_type", p.source_type);
    p.search_recursive = boolMember(o, "search_recursive", p.search_recursive);
    p.grid_columns = intMember(o, "grid_columns", p.grid_columns);
    p.automark = boolMember(o, "automark", p.automark);
    p.reject_mode = intMember(o, "reject_mode", p.reject_mode);
    if (o.value("parent_key").isString())
        p.parent_key = VXExploreKey::fromVariant(o.value("parent_key").toString());
    for (const QJsonValue& v : o.value("photos").toArray()) {
        const VXExploreKey key = VXExploreKey::fromVariant(v.toString());
        if (key.isValid()) p.photos.append(key);
    }
    return p;
}

bool BRFindSimilarParams::similarNames(const QString& rName, const QString& sName) {
    if (rName == sName) return true;
    // Lower-cased a byte at a time in the "C" locale: only A to Z change.
    std::string r = rName.toUtf8().toStdString();
    std::string s = sName.toUtf8().toStdString();
    for (char& c : r)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    // The first two bytes (the end of a one-character name standing for its
    // second) must agree.
    if (r.substr(0, 2) != s.substr(0, 2)) return false;

    // Made per test, so that any number of threads can test at once.
    const std::regex copySuffix(R"((\s*|_)copy\s*\d*$)");
    const std::regex dashCopySuffix(R"(\s*\-\s*copy\s*(\(\d+\))?$)");
    const std::regex editSuffix(R"((\s*|_)edit(ed)?\s*\d*$)");
    // A space must stand before "version" ("photo version 2", not
    // "photo_version2").
    const std::regex versionSuffix(R"((\s* | _)version\s*\d*$)");
    const std::regex versionLetter(R"((\s*|_)v\d*$)");
    const std::regex trailingNumber(R"((\s*|_)\d*$)");

    if (contains(r, "copy") || contains(s, "copy")) {
        if (tripleTest(r, s, copySuffix)) return true;
        if (contains(s, "copy") && tripleTest(r, s, dashCopySuffix)) return true;
    }
    if ((contains(r, "edit") || contains(s, "edit")) && tripleTest(r, s, editSuffix)) return true;
    if ((contains(r, "version") || contains(s, "version")) && tripleTest(r, s, versionSuffix)) return true;
    // Also names that differ only in letter case: a pattern that does not
    // match leaves the name as it is.
    if (r == strip(s, versionLetter) || s == strip(r, versionLetter)) return true;
    if (tripleTest(r, s, trailingNumber)) return true;
    static const char* const kStatusWords[] = {"final", "completed", "finished", "done",    "last",
                                               "draft", "export",    "exported", "approved"};
    if (r.find_first_of(" -_") != std::string::npos) {
        for (const char* word : kStatusWords)
            if (r == stripFirst(s, word) || s == stripFirst(r, word)) return true;
    }
    // A status word joined to the name by a separator is a variant of the
    // name without it ("butterfly", "butterfly-final", "butterfly_draft"
    // all name one photo), in either name and whichever word each holds.
    std::vector<std::string> rForms{r}, sForms{s};
    for (const char* word : kStatusWords) {
        const std::string rWithout = stripStatusWord(r, word);
        const std::string sWithout = stripStatusWord(s, word);
        if (rWithout != r) rForms.push_back(rWithout);
        if (sWithout != s) sForms.push_back(sWithout);
    }
    for (size_t i = 0; i < rForms.size(); ++i)
        for (size_t j = 0; j < sForms.size(); ++j)
            if ((i > 0 || j > 0) && rForms[i] == sForms[j]) return true;
    return false;
}

bool BRFindSimilarParams::similarNames(const BRFindSimilarParams&, VXExploreBaseItem* photo1,
                                       VXExploreBaseItem* photo2) {
    if (!photo1 || !photo2) return false;
    return similarNames(lockedPath(photo1).baseName(), lockedPath(photo2).baseName());
}

bool BRFindSimilarParams::namesMatch(VXExploreBaseItem* photo1, VXExploreBaseItem* photo2) const {
    if (!photo1 || !photo2) return false;
    const VXQtPath path1 = lockedPath(photo1);
    const VXQtPath path2 = lockedPath(photo2);
    switch (match_level) {
    case kSameFileName:
        return path1.filename() == path2.filename();
    case kSameBaseName:
        return path1.baseName() == path2.baseName();
    case kSimilarNames:
        // Each pair is tested once, so the rule is tried in both orders.
        return similarNames(path1.baseName(), path2.baseName()) ||
               similarNames(path2.baseName(), path1.baseName());
    default:
        return false;
    }
}

bool BRFindSimilarParams::dimensionsMatch(int32_t rule, int32_t width1, int32_t height1, int32_t width2,
                                          int32_t height2) {
    if (rule == 1) return width1 == width2 && height1 == height2;
    if (rule == 2) {
        if (height1 <= 0 || height2 <= 0 || width1 <= 0 || width2 <= 0) return false;
        // One shape as far as whole pixels tell: a photo resized to w x h
        // from W x H has w = sW + e1, h = sH + e2 with |e| <= 1/2, so
        // |wH - hW| <= (W + H) / 2; two resizes of one photo stay within the
        // sum of both bounds. (A 400 x 267 photo at 60 % is 240 x 160.)
        const int64_t cross = std::llabs(int64_t(width1) * height2 - int64_t(width2) * height1);
        return 2 * cross <= int64_t(width1) + height1 + width2 + height2 + 1;
    }
    return true;
}

namespace {

bool readNumber(const QString& text, float* value) {
    bool ok = false;
    *value = text.toFloat(&ok);
    return ok && std::isfinite(*value);
}

// Degrees, minutes and seconds at parts[at ...] as one single-precision sum.
bool readAngle(const QStringList& parts, int at, float* degrees) {
    float d = 0, m = 0, s = 0;
    if (!readNumber(parts[at], &d) || !readNumber(parts[at + 1], &m) || !readNumber(parts[at + 2], &s))
        return false;
    *degrees = d + m / 60.0f + s / 3600.0f;
    return true;
}

} // namespace

bool BRFindSimilarParseLocation(const QString& text, double* latitude, double* longitude) {
    if (text.isEmpty()) return false;
    QString spaced = text;
    spaced.replace(QChar(0x00B0), QLatin1Char(' '));
    spaced.replace(QLatin1Char('\''), QLatin1Char(' '));
    spaced.replace(QLatin1Char('"'), QLatin1Char(' '));
    const QStringList parts = spaced.split(QLatin1Char(' '), Qt::KeepEmptyParts);
    // Each half is degrees, minutes, seconds and the hemisphere letter,
    // which the catalog writes right after the seconds' mark (8 parts) and
    // others after a space (an empty part before each letter, 10 parts).
    // Any other count, nine parts among them, has no letter where one
    // belongs and does not parse.
    int latLetter = 0, lonStart = 0, lonLetter = 0;
    if (parts.size() == 8) {
        latLetter = 3;
        lonStart = 4;
        lonLetter = 7;
    } else if (parts.size() == 10 && parts[3].isEmpty() && parts[8].isEmpty()) {
        latLetter = 4;
        lonStart = 5;
        lonLetter = 9;
    } else {
        return false;
    }
    const QString ns = parts[latLetter];
    const QString ew = parts[lonLetter];
    if ((ns != "N" && ns != "S") || (ew != "E" && ew != "W")) return false;
    float lat = 0, lon = 0;
    if (!readAngle(parts, 0, &lat) || !readAngle(parts, lonStart, &lon)) return false;
    if (ns == "S") lat = -lat;
    if (ew == "W") lon = -lon;
    if (std::fabs(lat) > 90.0f || std::fabs(lon) > 180.0f) return false;
    *latitude = lat;
    *longitude = lon;
    return true;
}

double BRFindSimilarDistance(double latitude1, double longitude1, double latitude2, double longitude2) {
    const double kRadians = 0.017453292519943295;
    const double p1 = latitude1 * kRadians, p2 = latitude2 * kRadians;
    const double l1 = longitude1 * kRadians, l2 = longitude2 * kRadians;
    const double sinLon = std::sin((l1 - l2) / 2), sinLat = std::sin((p1 - p2) / 2);
    const double h = std::cos(p2) * std::cos(p1) * sinLon * sinLon + sinLat * sinLat;
    return 2 * std::asin(std::sqrt(std::min(1.0, h))) * 6371 * 1000;
}

bool locationsWithin(const QString& text1, const QString& text2, int32_t distance) {
    if (text1.isEmpty() || text2.isEmpty()) return false;
    double lat1 = 0, lon1 = 0, lat2 = 0, lon2 = 0;
    if (!BRFindSimilarParseLocation(text1, &lat1, &lon1) || !BRFindSimilarParseLocation(text2, &lat2, &lon2))
        return false;
    return std::fabs(double(distance)) >= BRFindSimilarDistance(lat1, lon1, lat2, lon2);
}

QByteArray BRFindSimilarParams::toData() const {
    return QJsonDocument(toJson()).toJson(QJsonDocument::Indented);
}

VXResult BRFindSimilarParams::createPreset(VXNDPresetWrapper** preset) const {
    if (!preset) return VX_LOG_EVENT(kVXErrBadArgument);
    auto* made = new VXNDPresetWrapper(toData(), kVXNDUsageStyle);
    made->setFactory(false);
    made->setVisibleToUser(true);
    *preset = made;
    return kVXNoErr;
}

bool BRFindSimilarParams::readPreset(const VXNDPresetWrapper* preset) {
    if (!preset || preset->data().isEmpty()) return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(preset->data(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) return false;
    *this = fromJson(document.object());
    return true;
}
