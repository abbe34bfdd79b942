/*
 * Converts between CF values and XML property lists in both directions, and makes deep copies of
 * such lists. Writing first tries a direct text writer and, when that declines, throws its partial
 * text away and builds a libplist tree to serialise. Reading checks the raw bytes for size,
 * format, nesting and NUL characters before libplist parses them, then turns the resulting tree
 * into CF objects. The recursive walks share one depth limit, counted from 0 at the root, and give
 * up as a whole on the first value they cannot take, releasing what they had built.
 */
#include "cf_private.h"

#include <plist/plist.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

namespace {

// Lets a unique_ptr<void> own a whole libplist tree, since plist_t is a plain void pointer and
// freeing the root frees its children.
struct PlistFree {
    void operator()(plist_t p) const {
        if (p) plist_free(p);
    }
};

void setError(CFStringRef* errorString, const char* text) {
    // No string is made when the caller passed no place for it. An old value in *errorString is
    // overwritten without a release, which is why the entry points simply clear it first.
    if (errorString) *errorString = VXCFStringCreateFromStd(text);
}

// CF value -> libplist node; null when the value cannot be in a property list.
plist_t toNode(CFTypeRef value, int depth, const char** why) {
    // The caller owns the returned node with everything below it. On failure the partly built
    // container is freed at each level on the way up, and *why keeps the text set at the place of
    // failure.
    if (!value) {
        *why = "a null value";
        return nullptr;
    }
    // The root has depth 0, so a value at exactly the limit still passes. Leaves are counted as
    // well as containers.
    if (depth > kVXPropertyListMaxDepth) {
        *why = "nested too deeply";
        return nullptr;
    }
    switch (CFGetTypeID(value)) {
    case kCFStringTypeID:
        // libplist takes a C string, so the text ends at the first NUL it holds.
        return plist_new_string(reinterpret_cast<const __CFString*>(value)->utf8.c_str());
    case kCFNumberTypeID: {
        const auto* n = reinterpret_cast<const __CFNumber*>(value);
        if (n->isReal) return plist_new_real(n->d);
        // A negative integer travels as its two's complement: -1 goes in as 2^64 - 1, and the
        // signed cast in fromNode makes it -1 again.
        return plist_new_uint(static_cast<uint64_t>(n->i));
    }
    case kCFBooleanTypeID:
        return plist_new_bool(CFBooleanGetValue(static_cast<CFBooleanRef>(value)) ? 1 : 0);
    case kCFDataTypeID: {
        const auto* d = reinterpret_cast<const __CFData*>(value);
        return plist_new_data(reinterpret_cast<const char*>(d->view().data()), d->view().size());
    }
    case kCFDateTypeID: {
        double at = reinterpret_cast<const __CFDate*>(value)->at;
        // The seconds are cast to int32_t below, so the range is tested beforehand. NaN needs the
        // isfinite test because it would slip through both comparisons.
        if (!std::isfinite(at) || at < std::numeric_limits<int32_t>::min() ||
            at > std::numeric_limits<int32_t>::max()) {
            *why = "a date outside the range a property list can hold";
            return nullptr;
        }
        // Rounding down keeps the microseconds from being negative: -1.25 splits into -2 seconds
        // and 750000 microseconds.
        double whole = std::floor(at);
        return plist_new_date(static_cast<int32_t>(whole), static_cast<int32_t>((at - whole) * 1e6));
    }
    case kCFArrayTypeID: {
        const auto* a = reinterpret_cast<const __CFArray*>(value);
        // The standard retain callback is the sign that the elements are CF objects. With any
        // other callback they may be arbitrary pointers, on which CFGetTypeID must not be called.
        if (a->callBacks.retain != kCFTypeArrayCallBacks.retain) {
            *why = "an array of plain pointers";
            return nullptr;
        }
        plist_t node = plist_new_array();
        for (const void* v : a->values) {
            plist_t child = toNode(v, depth + 1, why);
            if (!child) {
                plist_free(node);
                return nullptr;
            }
            // The array node owns the child from here on, so a later failure frees it along with
            // node.
            plist_array_append_item(node, child);
        }
        return node;
    }
    case kCFDictionaryTypeID: {
        const auto* d = reinterpret_cast<const __CFDictionary*>(value);
        if (d->valueCallBacks.retain != kCFTypeDictionaryValueCallBacks.retain) {
            *why = "a dictionary of plain pointers";
            return nullptr;
        }
        plist_t node = plist_new_dict();
        for (size_t i = 0; i < d->keys.size(); ++i) {
            // Only the value callbacks were checked above, so each key is tested on its own before
            // it is read as a string.
            if (!cfIs(d->keys[i], kCFStringTypeID)) {
                *why = "a dictionary key that is not a string";
                plist_free(node);
                return nullptr;
            }
            plist_t child = toNode(d->values[i], depth + 1, why);
            if (!child) {
                plist_free(node);
                return nullptr;
            }
            plist_dict_set_item(node, reinterpret_cast<const __CFString*>(d->keys[i])->utf8.c_str(), child);
        }
        return node;
    }
    default:
        *why = "a value that is not a property-list type";
        return nullptr;
    }
}

// Whether XML text holds the character U+0000, raw or as a character
// reference ("&#0;", "&#x00;"). XML allows it nowhere, and libplist hands
// such a string or key to its readers with an assertion that its length is
// that of a C string, which would end the process.
bool holdsNulCharacter(const char* text, size_t size) {
    // The scan covers the whole text without regard to markup, so a NUL reference inside a comment
    // or CDATA section is refused too.
    if (std::memchr(text, 0, size)) return true;
    // The shortest match, "&#0;", has four characters, so at least three must follow the
    // ampersand.
    for (size_t i = 0; i + 3 < size; ++i) {
        if (text[i] != '&' || text[i + 1] != '#') continue;
        size_t j = i + 2;
        const bool hex = j < size && (text[j] == 'x' || text[j] == 'X');
        if (hex) ++j;
        const size_t first = j;
        while (j < size && text[j] == '0')
            ++j;
        // At least one zero is needed, with the semicolon right after the zeros. "&#x00;" matches;
        // "&#10;" stops at the 1 and "&#x;" has no digit, so neither does.
        if (j > first && j < size && text[j] == ';') return true;
    }
    return false;
}

// libplist node -> CF value; null (with *why) for nodes a CF property list
// does not have.
CFTypeRef fromNode(plist_t node, CFOptionFlags mutability, int depth, const char** why) {
    // The caller gets a reference to release, and nothing in the result points into the tree,
    // which may be freed afterwards. The mutability applies to every level below as well.
    if (depth > kVXPropertyListMaxDepth) {
        *why = "nested too deeply";
        return nullptr;
    }
    bool mutableContainers = mutability != kCFPropertyListImmutable;
    switch (plist_get_node_type(node)) {
    case PLIST_STRING: {
        // Read in place: the node keeps its text until the tree is freed.
        uint64_t length = 0;
        const char* s = plist_get_string_ptr(node, &length);
        // Copied because the CF string needs its own text; a missing pointer gives an empty
        // string.
        std::string text = s ? s : "";
        if (!cfValidUtf8(text)) {
            *why = "a string that is not UTF-8";
            return nullptr;
        }
        if (mutability == kCFPropertyListMutableContainersAndLeaves)
            return new __CFString(std::move(text), true);
        return new __CFString(std::move(text));
    }
    case PLIST_UINT: {
        uint64_t u = 0;
        plist_get_uint_val(node, &u);
        // The reverse of the cast in toNode: values from 2^63 upwards come out negative, so 2^64 -
        // 1 reads as -1.
        int64_t i = static_cast<int64_t>(u);
        return CFNumberCreate(nullptr, kCFNumberSInt64Type, &i);
    }
    case PLIST_REAL: {
        double d = 0;
        plist_get_real_val(node, &d);
        return CFNumberCreate(nullptr, kCFNumberFloat64Type, &d);
    }
    case PLIST_BOOLEAN: {
        uint8_t b = 0;
        plist_get_bool_val(node, &b);
        // The shared boolean objects are returned as they are, with no reference taken.
        return b ? kCFBooleanTrue : kCFBooleanFalse;
    }
    case PLIST_DATA: {
        uint64_t length = 0;
        const char* bytes = plist_get_data_ptr(node, &length);
        // Capacity 0 sets no upper limit for the mutable data, so the bytes can be appended
        // afterwards. Without mutable leaves the data is created immutable in one step.
        CFTypeRef d = mutability == kCFPropertyListMutableContainersAndLeaves
                          ? static_cast<CFTypeRef>(CFDataCreateMutable(nullptr, 0))
                          : nullptr;
        if (d)
            CFDataAppendBytes(const_cast<CFMutableDataRef>(static_cast<CFDataRef>(d)),
                              reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
        else
            d = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes), static_cast<CFIndex>(length));
        return d;
    }
    case PLIST_DATE: {
        int32_t sec = 0, usec = 0;
        plist_get_date_val(node, &sec, &usec);
        // Joins the two parts toNode splits: -2 seconds and 750000 microseconds give -1.25 again.
        return CFDateCreate(nullptr, sec + usec / 1e6);
    }
    case PLIST_ARRAY: {
        auto* a = new __CFArray(mutableContainers, &kCFTypeArrayCallBacks);
        uint32_t n = plist_array_get_size(node);
        a->values.reserve(n);
        for (uint32_t i = 0; i < n; ++i) {
            CFTypeRef child = fromNode(plist_array_get_item(node, i), mutability, depth + 1, why);
            if (!child) {
                // Releasing the array also lets go of the children already stored in it.
                CFRelease(a);
                return nullptr;
            }
            a->values.push_back(child); // the array takes the reference fromNode made
        }
        return a;
    }
    case PLIST_DICT: {
        auto* d = new __CFDictionary(mutableContainers, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
        plist_dict_iter it = nullptr;
        // The iterator is allocated by libplist and belongs to this function. Failures inside the
        // loop therefore break with ok set to false instead of returning, so that the free after
        // the loop is reached.
        plist_dict_new_iter(node, &it);
        bool ok = true;
        while (it) {
            char* key = nullptr;
            plist_t value = nullptr;
            plist_dict_next_item(node, it, &key, &value);
            // A null key is how the iterator signals the end; it is the normal way out of the
            // loop.
            if (!key) break;
            std::string k = key;
            // The key is a separate allocation for each entry. It is freed as soon as it is
            // copied, so the exits further down have nothing to clean up.
            free(key);
            if (!value || !cfValidUtf8(k)) {
                *why = value ? "a key that is not UTF-8" : "a key without a value";
                ok = false;
                break;
            }
            CFTypeRef child = fromNode(value, mutability, depth + 1, why);
            if (!child) {
                ok = false;
                break;
            }
            CFStringRef ks = new __CFString(std::move(k));
            d->set(ks, child);
            // Unlike the array case, which hands its reference over, the dictionary keeps
            // references of its own, so both of these are given back.
            CFRelease(ks);
            CFRelease(child);
        }
        free(it);
        if (!ok) {
            CFRelease(d);
            return nullptr;
        }
        return d;
    }
    default:
        *why = "an element that is not a property-list value";
        return nullptr;
    }
}

// The deepest nesting of <array> and <dict> in the XML text, ignoring
// comments, CDATA and processing instructions; checked before the text
// reaches the parser, whose recursion would otherwise follow the input.
int xmlNestingDepth(const char* p, size_t n) {
    // Works on p and n alone, as the text need not end in a NUL. In
    // "<array><dict/><dict></dict></array>" the array gives depth 1, the empty dict is skipped and
    // the second dict gives 2, which is the result.
    int depth = 0, deepest = 0;
    const char* end = p + n;
    auto starts = [&](const char* at, const char* word) {
        // The remaining length is compared first, so a marker cut off at the end of the text is
        // not read past it.
        size_t len = std::strlen(word);
        return static_cast<size_t>(end - at) >= len && std::memcmp(at, word, len) == 0;
    };
    auto skipPast = [&](const char* at, const char* word) -> const char* {
        size_t len = std::strlen(word);
        for (const char* q = at; q + len <= end; ++q)
            if (std::memcmp(q, word, len) == 0) return q + len;
        // An unterminated section swallows the rest of the text and so ends the scan.
        return end;
    };
    while (p < end) {
        if (*p != '<') {
            ++p;
            continue;
        }
        if (starts(p, "<!--")) {
            // The search starts behind the opening mark, so that the dashes of "<!--" cannot serve
            // as part of the closing one.
            p = skipPast(p + 4, "-->");
            continue;
        }
        if (starts(p, "<![CDATA[")) {
            p = skipPast(p + 9, "]]>");
            continue;
        }
        if (starts(p, "<?")) {
            p = skipPast(p + 2, "?>");
            continue;
        }
        // The bound check also keeps name at or before end, so the length handed to memchr below
        // cannot wrap around.
        bool closing = p + 1 < end && p[1] == '/';
        const char* name = p + (closing ? 2 : 1);
        const char* close = static_cast<const char*>(std::memchr(name, '>', static_cast<size_t>(end - name)));
        // A tag without an end cannot open another level, so the deepest value found so far
        // stands.
        if (!close) break;
        // Only the start of the name is compared, which lets tags with attributes count. Longer
        // names with the same start count too, for opening and closing tags alike.
        bool container = (static_cast<size_t>(close - name) >= 4 && std::memcmp(name, "dict", 4) == 0) ||
                         (static_cast<size_t>(close - name) >= 5 && std::memcmp(name, "array", 5) == 0);
        // A '>' is found at name or later, so the character before it lies within the tag.
        bool selfClosing = close[-1] == '/';
        if (container && !selfClosing) {
            if (closing)
                depth = depth > 0 ? depth - 1 : 0;
            else
                deepest = std::max(deepest, ++depth);
        }
        p = close + 1;
    }
    return deepest;
}

// The XML text of a property list, written straight from the CF values in
// the layout the libplist writer gives (tab indents, "<dict/>" for an empty
// container, reals as "%.17g" with "0.0" for zero, the integer's signed
// value, "&", "<" and ">" escaped, other control characters than tab, line
// feed and return as character references). False for anything it does not
// write in that same layout (data, dates, non-finite reals, plain-pointer
// containers, keys that are no strings, nesting past the limit): such a
// list goes through the node tree instead.
class XmlWriter {
public:
    // Keeps a reference, so the string must outlive the writer. Text is appended behind what it
    // already holds.
    explicit XmlWriter(std::string& out) : mOut(out) {}

    // Returning false leaves the part written so far in the output, at any depth, so the caller
    // has to discard the whole string. The depth serves both as the limit check and as the number
    // of tabs.
    bool value(CFTypeRef v, int depth) {
        if (!v || depth > kVXPropertyListMaxDepth) return false;
        switch (CFGetTypeID(v)) {
        case kCFStringTypeID:
            indent(depth);
            put("<string>");
            text(reinterpret_cast<const __CFString*>(v)->utf8);
            put("</string>\n");
            return true;
        case kCFNumberTypeID: {
            const auto* n = reinterpret_cast<const __CFNumber*>(v);
            // Enough for either form: a double with 17 digits takes at most 24 characters, as in
            // -2.2250738585072014e-308, and an int64_t at most 20. The to_chars results are
            // therefore used without an error check.
            char buf[40];
            indent(depth);
            if (n->isReal) {
                if (!std::isfinite(n->d)) return false;
                // Negative zero compares equal to 0.0 and is written the same way, without its
                // sign.
                if (n->d == 0.0) {
                    put("<real>0.0</real>\n");
                    return true;
                }
                // As "%.17g" in the C locale gives it (a point for the mark).
                const auto r = std::to_chars(buf, buf + sizeof buf, n->d, std::chars_format::general, 17);
                put("<real>");
                mOut.append(buf, size_t(r.ptr - buf));
                put("</real>\n");
            } else {
                const auto r = std::to_chars(buf, buf + sizeof buf, n->i);
                put("<integer>");
                mOut.append(buf, size_t(r.ptr - buf));
                put("</integer>\n");
            }
            return true;
        }
        case kCFBooleanTypeID:
            indent(depth);
            if (CFBooleanGetValue(static_cast<CFBooleanRef>(v)))
                put("<true/>\n");
            else
                put("<false/>\n");
            return true;
        case kCFArrayTypeID: {
            const auto* a = reinterpret_cast<const __CFArray*>(v);
            // The same test as in toNode, made before any element is touched.
            if (a->callBacks.retain != kCFTypeArrayCallBacks.retain) return false;
            indent(depth);
            if (a->values.empty()) {
                put("<array/>\n");
                return true;
            }
            put("<array>\n");
            for (const void* child : a->values)
                if (!value(child, depth + 1)) return false;
            indent(depth);
            put("</array>\n");
            return true;
        }
        case kCFDictionaryTypeID: {
            const auto* d = reinterpret_cast<const __CFDictionary*>(v);
            if (d->valueCallBacks.retain != kCFTypeDictionaryValueCallBacks.retain) return false;
            indent(depth);
            if (d->keys.empty()) {
                put("<dict/>\n");
                return true;
            }
            put("<dict>\n");
            for (size_t i = 0; i < d->keys.size(); ++i) {
                if (!cfIs(d->keys[i], kCFStringTypeID)) return false;
                indent(depth + 1);
                put("<key>");
                text(reinterpret_cast<const __CFString*>(d->keys[i])->utf8);
                put("</key>\n");
                // The value gets the same depth as its key, one level inside the dictionary, so
                // the two line up in the text.
                if (!value(d->values[i], depth + 1)) return false;
            }
            indent(depth);
            put("</dict>\n");
            return true;
        }
        default:
            return false;
        }
    }

private:
    // A literal, its length known when compiled.
    template <size_t N> void put(const char (&s)[N]) { mOut.append(s, N - 1); }
    // Appends the tabs in blocks of at most the literal's length, so the depth may exceed the
    // number of tabs it holds.
    void indent(int depth) {
        static constexpr char kTabs[] = "\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
        for (size_t left = size_t(depth); left > 0;) {
            const size_t n = std::min(left, sizeof kTabs - 1);
            mOut.append(kTabs, n);
            left -= n;
        }
    }
    // Up to a NUL, as the node tree takes a C string.
    void text(const std::string& s) {
        // The bytes that are written otherwise: controls but tab, line feed
        // and return, and the three markup characters.
        static constexpr auto kSpecial = [] {
            // The table is built at compile time, which leaves one lookup per byte in the loop
            // below.
            std::array<bool, 256> t{};
            for (int c = 0; c < 0x20; ++c)
                t[size_t(c)] = c != '\t' && c != '\n' && c != '\r';
            t[size_t('&')] = t[size_t('<')] = t[size_t('>')] = true;
            return t;
        }();
        static const char hex[] = "0123456789ABCDEF";
        // run marks the first byte not yet written, and ordinary bytes are copied in one piece
        // when a special one turns up. For "a<b" the steps are "a", then "&lt;", then "b" after
        // the loop.
        const char* run = s.data();
        const char* const end = s.data() + s.size();
        for (const char* p = run; p < end; ++p) {
            // Bytes of UTF-8 sequences may be negative as plain char and would index outside the
            // table.
            const auto c = static_cast<unsigned char>(*p);
            if (!kSpecial[c]) continue;
            mOut.append(run, size_t(p - run));
            run = p + 1;
            // The text before the NUL has just been written, so returning here drops the NUL and
            // all that follows.
            if (c == 0) return;
            if (c == '&') {
                put("&amp;");
            } else if (c == '<') {
                put("&lt;");
            } else if (c == '>') {
                put("&gt;");
            } else {
                // Two hex digits suffice, since the controls end at 0x1F: byte 0x1B becomes
                // "&#x1B;".
                put("&#x");
                mOut += hex[c >> 4];
                mOut += hex[c & 15];
                mOut += ';';
            }
        }
        mOut.append(run, size_t(end - run));
    }
    std::string& mOut;
};

constexpr const char kXmlHead[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                  "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                                  "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                                  "<plist version=\"1.0\">\n";
// Appended only once XmlWriter has succeeded; the head goes in before it.
constexpr const char kXmlTail[] = "</plist>\n";

} // namespace

Boolean CFPropertyListIsValid(CFPropertyListRef plist, CFPropertyListFormat format) {
    if (format != kCFPropertyListXMLFormat_v1_0 && format != kCFPropertyListBinaryFormat_v1_0) return false;
    const char* why = nullptr;
    // Validity is found by building the complete tree and throwing it away, so the cost grows with
    // the list. For the binary format the answer concerns the values alone, as
    // CFPropertyListCreateData writes XML.
    std::unique_ptr<void, PlistFree> node(toNode(plist, 0, &why));
    return node != nullptr;
}

CFDataRef CFPropertyListCreateData(CFAllocatorRef, CFPropertyListRef plist, CFPropertyListFormat format,
                                   CFOptionFlags, CFStringRef* errorString) {
    // Cleared at the start, so that after a success the caller does not find an old pointer there.
    if (errorString) *errorString = nullptr;
    if (format != kCFPropertyListXMLFormat_v1_0) {
        setError(errorString, "only XML property lists are written");
        return nullptr;
    }
    {
        // The block limits the life of the direct text: a rejected attempt is freed before the
        // node tree is built.
        std::string direct;
        direct.reserve(16384);
        direct += kXmlHead;
        if (XmlWriter(direct).value(plist, 0)) {
            direct += kXmlTail;
            return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(direct.data()),
                                static_cast<CFIndex>(direct.size()));
        }
    }
    const char* why = "not a property list";
    // The second route also supplies the reason for a failure, which the direct writer does not
    // report.
    std::unique_ptr<void, PlistFree> node(toNode(plist, 0, &why));
    if (!node) {
        setError(errorString, why);
        return nullptr;
    }
    char* xml = nullptr;
    uint32_t length = 0;
    // The buffer comes from libplist and is released with free after the loop has copied it; its
    // length is given separately in length.
    plist_to_xml(node.get(), &xml, &length);
    if (!xml) {
        setError(errorString, "the property list could not be written");
        return nullptr;
    }
    // The writer copies control characters of strings and keys as they
    // are, which no XML reader need take: they go as character references
    // (which the reader turns back), tab, line feed and return as they are.
    std::string out;
    // Exact when nothing needs escaping; a character reference makes the string longer, and it
    // grows by itself.
    out.reserve(length);
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(xml[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            static const char hex[] = "0123456789ABCDEF";
            out += "&#x";
            out += hex[c >> 4];
            out += hex[c & 15];
            out += ';';
        } else {
            out += static_cast<char>(c);
        }
    }
    free(xml);
    return CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(out.data()),
                        static_cast<CFIndex>(out.size()));
}

CFDataRef CFPropertyListCreateXMLData(CFAllocatorRef alloc, CFPropertyListRef plist) {
    // No place for an error text is passed, so a failure shows only as a null result.
    return CFPropertyListCreateData(alloc, plist, kCFPropertyListXMLFormat_v1_0, 0, nullptr);
}

// A check on the raw bytes that parses nothing, to be made before the text goes to libplist. *why
// is written only on refusal and may be passed as null.
bool VXPropertyListXMLIsReadable(const void* data, size_t size, const char** why) {
    const char* unused = nullptr;
    // With why null the reasons go to a local pointer, which spares each exit below a test of its
    // own.
    const char*& reason = why ? *why : unused;
    const char* text = static_cast<const char*>(data);
    if (!text || size == 0) {
        reason = "empty data";
        return false;
    }
    // Comes before the scans below, which read the text from start to end. The limit has to fit in
    // 32 bits, because CFPropertyListCreateWithData narrows the size to uint32_t.
    if (size > static_cast<size_t>(kVXPropertyListMaxBytes)) {
        reason = "the property list is too large";
        return false;
    }
    if (size >= 6 && std::memcmp(text, "bplist", 6) == 0) {
        reason = "binary property lists are not read";
        return false;
    }
    if (xmlNestingDepth(text, size) > kVXPropertyListMaxDepth) {
        reason = "the property list is nested too deeply";
        return false;
    }
    if (holdsNulCharacter(text, size)) {
        reason = "the property list holds a NUL character";
        return false;
    }
    return true;
}

CFPropertyListRef CFPropertyListCreateWithData(CFAllocatorRef, CFDataRef data, CFOptionFlags mutability,
                                               CFPropertyListFormat* format, CFStringRef* errorString) {
    if (errorString) *errorString = nullptr;
    if (!cfIs(data, kCFDataTypeID)) {
        setError(errorString, "no data");
        return nullptr;
    }
    // A view into the data object, not a copy, so data must stay alive until parsing is done.
    const auto& bytes = reinterpret_cast<const __CFData*>(data)->view();
    if (bytes.empty()) {
        setError(errorString, "empty data");
        return nullptr;
    }
    if (const char* why = nullptr; !VXPropertyListXMLIsReadable(bytes.data(), bytes.size(), &why)) {
        setError(errorString, why);
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(bytes.data());
    plist_t raw = nullptr;
    plist_from_xml(text, static_cast<uint32_t>(bytes.size()), &raw);
    // Takes ownership at once, so each return below frees the tree.
    std::unique_ptr<void, PlistFree> node(raw);
    if (!node) {
        setError(errorString, "the data is not an XML property list");
        return nullptr;
    }
    const char* why = "not a property list";
    CFPropertyListRef result = fromNode(node.get(), mutability, 0, &why);
    if (!result) {
        setError(errorString, why);
        return nullptr;
    }
    // Written on success only; after a failure the caller's variable keeps its old content.
    if (format) *format = kCFPropertyListXMLFormat_v1_0;
    return result;
}

CFPropertyListRef CFPropertyListCreateFromXMLData(CFAllocatorRef alloc, CFDataRef xml,
                                                  CFOptionFlags mutability, CFStringRef* errorString) {
    return CFPropertyListCreateWithData(alloc, xml, mutability, nullptr, errorString);
}

namespace {

// A property list copied value by value: containers always anew (mutable
// unless `mutability` is immutable); immutable leaves shared unless mutable
// leaves are asked for (so a large data value is not copied only to be
// read). Null for what a property list cannot hold, as toNode refuses it.
CFTypeRef copyValue(CFTypeRef value, CFOptionFlags mutability, int depth) {
    // The caller owns one reference to the result. Unlike toNode this gives no reason for a
    // refusal, just null, which passes up through every level.
    if (!value || depth > kVXPropertyListMaxDepth) return nullptr;
    const bool mutableLeaves = mutability == kCFPropertyListMutableContainersAndLeaves;
    const bool mutableContainers = mutability != kCFPropertyListImmutable;
    switch (CFGetTypeID(value)) {
    case kCFStringTypeID: {
        const auto* s = reinterpret_cast<const __CFString*>(value);
        if (mutableLeaves) return new __CFString(std::string(s->utf8), true);
        // An immutable string can be shared by adding a reference. A mutable one is copied, as
        // later changes to the source would otherwise show in the copy.
        if (!s->mutableValue) return CFRetain(value);
        return new __CFString(std::string(s->utf8));
    }
    case kCFNumberTypeID:
    case kCFBooleanTypeID:
        // Shared under every mutability, mutable leaves included.
        return CFRetain(value);
    case kCFDataTypeID:
        return mutableLeaves ? static_cast<CFTypeRef>(CFDataCreateMutableCopy(nullptr, 0, CFDataRef(value)))
                             : static_cast<CFTypeRef>(CFDataCreateCopy(nullptr, CFDataRef(value)));
    case kCFDateTypeID: {
        const double at = reinterpret_cast<const __CFDate*>(value)->at;
        // The range toNode accepts, so that a copied date can also be written.
        if (!std::isfinite(at) || at < std::numeric_limits<int32_t>::min() ||
            at > std::numeric_limits<int32_t>::max())
            return nullptr;
        return CFRetain(value);
    }
    case kCFArrayTypeID: {
        const auto* a = reinterpret_cast<const __CFArray*>(value);
        if (a->callBacks.retain != kCFTypeArrayCallBacks.retain) return nullptr;
        auto* copy = new __CFArray(mutableContainers, &kCFTypeArrayCallBacks);
        copy->values.reserve(a->values.size());
        for (const void* v : a->values) {
            CFTypeRef child = copyValue(v, mutability, depth + 1);
            if (!child) {
                // Releases the children copied so far together with the container.
                CFRelease(copy);
                return nullptr;
            }
            copy->values.push_back(child); // the array takes the reference
        }
        return copy;
    }
    case kCFDictionaryTypeID: {
        const auto* d = reinterpret_cast<const __CFDictionary*>(value);
        if (d->valueCallBacks.retain != kCFTypeDictionaryValueCallBacks.retain) return nullptr;
        auto* copy = new __CFDictionary(mutableContainers, &kCFTypeDictionaryKeyCallBacks,
                                        &kCFTypeDictionaryValueCallBacks);
        // Keys the source told apart as the copy does are added without a
        // search; others are merged as set would.
        const bool distinct = d->keyCallBacks.equal == kCFTypeDictionaryKeyCallBacks.equal;
        copy->keys.reserve(d->keys.size());
        copy->values.reserve(d->keys.size());
        for (size_t i = 0; i < d->keys.size(); ++i) {
            CFTypeRef key = d->keys[i];
            // A key that is not a string yields a null child, so it leaves through the same exit
            // as a value that cannot be copied.
            CFTypeRef child =
                cfIs(key, kCFStringTypeID) ? copyValue(d->values[i], mutability, depth + 1) : nullptr;
            if (!child) {
                CFRelease(copy);
                return nullptr;
            }
            // A mutable key is replaced by an immutable copy, so that changing the source string
            // cannot alter a key inside the new dictionary.
            CFStringRef k = reinterpret_cast<const __CFString*>(key)->mutableValue
                                ? new __CFString(std::string(reinterpret_cast<const __CFString*>(key)->utf8))
                                : static_cast<CFStringRef>(CFRetain(key));
            if (distinct)
                copy->append(k, child);
            else
                copy->set(k, child);
            // As with set in fromNode, the dictionary holds its own references to key and value,
            // so the local ones are dropped on either branch.
            CFRelease(k);
            CFRelease(child);
        }
        // Entries were appended in source order, so position i is the same entry in both
        // dictionaries and the lookup index of the source fits the copy. After merging with set
        // the positions could differ, hence the condition.
        if (distinct) copy->adoptIndex(*d);
        return copy;
    }
    default:
        return nullptr;
    }
}

} // namespace

CFPropertyListRef CFPropertyListCreateDeepCopy(CFAllocatorRef, CFPropertyListRef plist,
                                               CFOptionFlags mutability) {
    // Null for a null list, for one nested past the limit, or for one holding a value a property
    // list cannot have.
    return copyValue(plist, mutability, 0);
}
