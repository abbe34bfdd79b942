/*
 * Translates between the texts a camera uses for its settings and the numbers the application
 * uses. load() parses the built-in XML tables into rows, grouped by field, and must run before the
 * lookups, which otherwise find no table. Both lookups scan the rows in order and leave the
 * comparison to sameText(), which compares as numbers where it can and as words otherwise.
 */
#include "CaptureValues.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <algorithm>

#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXLink.h"

namespace {

// Trims spaces at both ends too, though not tabs; a text of spaces alone becomes empty.
std::string lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    size_t a = s.find_first_not_of(' ');
    size_t b = s.find_last_not_of(' ');
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The number a text names: "f/5.6", "5.6", "1/250", "30\"", "0\"5" (half a
// second), "+0.3", "ISO 100". False for words.
bool number(std::string s, double* out) {
    // A prefix is cut only before a digit or a point, so "f5.6" becomes "5.6" while "fluorescent"
    // stays whole and fails as a number. A closing s or inch mark is then dropped, and an inner
    // mark becomes the decimal point: 0"5 turns into 0.5.
    s = lower(s);
    for (const char* prefix : {"f/", "f", "iso "})
        if (s.rfind(prefix, 0) == 0 && s.size() > std::char_traits<char>::length(prefix) &&
            (std::isdigit(static_cast<unsigned char>(s[std::char_traits<char>::length(prefix)])) ||
             s[std::char_traits<char>::length(prefix)] == '.')) {
            s = s.substr(std::char_traits<char>::length(prefix));
            break;
        }
    if (!s.empty() && s.back() == 's') s.pop_back();
    if (!s.empty() && s.back() == '"') s.pop_back();
    if (size_t q = s.find('"'); q != std::string::npos) s[q] = '.';
    if (s.empty()) return false;
    size_t slash = s.find('/');
    char* end = nullptr;
    if (slash != std::string::npos) {
        double num = std::strtod(s.c_str(), &end);
        // The numerator must reach right up to the slash. "1/250" gives 0.004, while "1/" fails
        // because its empty denominator reads as 0.
        if (end != s.c_str() + slash) return false;
        double den = std::strtod(s.c_str() + slash + 1, &end);
        if (*end || den == 0) return false;
        *out = num / den;
        return true;
    }
    double v = std::strtod(s.c_str(), &end);
    // Text left over after the number means it is not one, and so does a text of which nothing
    // could be read.
    if (*end || end == s.c_str()) return false;
    *out = v;
    return true;
}

// libgphoto2's words for some exposure modes and white balances.
const std::map<std::string, std::string>& aliases() {
    // Keys are lower case because sameText() lowers the camera's text before looking here. Only
    // the camera's side is translated, not the table's.
    static const std::map<std::string, std::string> table = {
        {"p", "program"},
        {"tv", "shutter speed priority"},
        {"s", "shutter speed priority"},
        {"av", "aperture priority"},
        {"a", "aperture priority"},
        {"m", "manual"},
        {"a_dep", "auto depth of field"},
        {"dep", "depth of field"},
        {"green", "auto"},
        {"closeup", "close up"},
        {"tungsten", "incandescent"},
        {"shadow", "shade"},
    };
    return table;
}

} // namespace

bool CaptureValues::sameText(const std::string& camera, const std::string& table) {
    // An empty table text matches nothing, not even an empty camera text, so rows without a Nikon
    // text are passed over.
    if (table.empty()) return false;
    // The tolerance is a thousandth of the larger value: 0.004 and 0.005 differ by 0.001, far more
    // than the 0.000005 allowed. If only one side is a number, the words are compared.
    double a = 0, b = 0;
    // Relative, so that 1/250 s and 1/200 s stay apart.
    if (number(camera, &a) && number(table, &b))
        return std::fabs(a - b) <= 1e-3 * std::max(std::fabs(a), std::fabs(b)) + 1e-12;
    std::string c = lower(camera);
    auto it = aliases().find(c);
    if (it != aliases().end()) c = it->second;
    return c == lower(table);
}

// Stops at the first table that does not parse to a dictionary and keeps those already read. Rows
// are appended, so a second call would double them.
bool CaptureValues::load() {
    for (size_t i = 0; i < kCaptureTableFileCount; ++i) {
        const char* xml = kCaptureTableFiles[i].xml;
        CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(xml),
                                           static_cast<CFIndex>(std::strlen(xml))));
        CFRef<CFPropertyListRef> plist(
            CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
        if (!plist || CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) return false;
        auto root = static_cast<CFDictionaryRef>(plist.get());
        // Creates the field's entry even if no settings follow; rows() then returns an empty table
        // rather than null.
        std::vector<Row>& rows = mTables[VXLinkDictGetStdString(root, "field")];
        CFArrayRef settings = VXLinkDictGetArray(root, "settings");
        for (CFIndex r = 0, n = settings ? CFArrayGetCount(settings) : 0; r < n; ++r) {
            auto row = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(settings, r));
            if (CFGetTypeID(row) != CFDictionaryGetTypeID()) continue;
            rows.push_back(Row{VXLinkDictGetInt(row, "value", int32_t(0)),
                               VXLinkDictGetStdString(row, "text"),
                               VXLinkDictGetStdString(row, "text_nikon")});
        }
    }
    return true;
}

const std::vector<CaptureValues::Row>* CaptureValues::rows(const std::string& field) const {
    auto it = mTables.find(field);
    return it == mTables.end() ? nullptr : &it->second;
}

// The first matching row wins. The result 0 stands for an unknown field or text, and cannot be
// told from a row whose value is 0.
int32_t CaptureValues::valueForText(const std::string& field, const std::string& text, int32_t make) const {
    const std::vector<Row>* table = rows(field);
    if (!table) return 0;
    // The make's own text first, so that a Nikon "1/2" is the Nikon row.
    if (make == 1)
        for (const Row& r : *table)
            if (sameText(text, r.nikonText)) return r.value;
    // Also the second try for Nikon, when none of its own texts matched.
    for (const Row& r : *table)
        if (sameText(text, r.text)) return r.value;
    return 0;
}

std::string CaptureValues::choiceForValue(const std::string& field, int32_t value, int32_t make,
                                          const std::vector<std::string>& choices) const {
    const std::vector<Row>* table = rows(field);
    if (!table) return std::string();
    for (const Row& r : *table) {
        // The search goes on past a row the camera offers no choice for, since a later row may
        // have the same value under another text.
        if (r.value != value) continue;
        const std::string& text = make == 1 && !r.nikonText.empty() ? r.nikonText : r.text;
        // Returns the camera's own spelling, not the table's: a row text "5.6" with the choice
        // "f/5.6" gives "f/5.6".
        for (const std::string& c : choices)
            if (sameText(c, text)) return c;
    }
    return std::string();
}
