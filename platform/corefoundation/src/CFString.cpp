#include "cf_private.h"

#include <array>
#include <cctype>
#include <cstdint>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

const __CFString* asString(CFStringRef s, const char* fn) {
    if (!s) return nullptr;
    if (!cfIs(s, kCFStringTypeID)) {
        cfMisuse(fn, "not a string");
        return nullptr;
    }
    return reinterpret_cast<const __CFString*>(s);
}

__CFString* asMutableString(CFMutableStringRef s, const char* fn) {
    if (!asString(s, fn)) return nullptr;
    if (!cfObject(s)->mutableValue) {
        cfMisuse(fn, "the string is immutable");
        return nullptr;
    }
    return reinterpret_cast<__CFString*>(s);
}

// Bytes in an 8-bit or UTF-16 encoding to UTF-8; false when they are not
// valid in it.
bool decode(const UInt8* bytes, size_t length, CFStringEncoding encoding, std::string& out) {
    out.clear();
    switch (encoding) {
    case kCFStringEncodingUTF8:
        out.assign(reinterpret_cast<const char*>(bytes), length);
        if (out.size() >= 3 && static_cast<unsigned char>(out[0]) == 0xEF &&
            static_cast<unsigned char>(out[1]) == 0xBB && static_cast<unsigned char>(out[2]) == 0xBF)
            out.erase(0, 3);
        return cfValidUtf8(out);
    case kCFStringEncodingASCII:
        for (size_t i = 0; i < length; ++i) {
            if (bytes[i] >= 0x80) return false;
            out += static_cast<char>(bytes[i]);
        }
        return true;
    case kCFStringEncodingISOLatin1:
    case kCFStringEncodingMacRoman: { // Mac Roman's upper half is read as Latin-1: close enough for names
        std::u16string units;
        for (size_t i = 0; i < length; ++i)
            units += static_cast<char16_t>(bytes[i]);
        out = cfUtf16To8(reinterpret_cast<const UniChar*>(units.data()), units.size());
        return true;
    }
    case kCFStringEncodingUTF16: {
        if (length % 2) return false;
        std::u16string units;
        bool big = false;
        size_t start = 0;
        if (length >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) {
            big = true;
            start = 2;
        } else if (length >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) {
            start = 2;
        }
        for (size_t i = start; i + 1 < length; i += 2)
            units += big ? static_cast<char16_t>((bytes[i] << 8) | bytes[i + 1])
                         : static_cast<char16_t>(bytes[i] | (bytes[i + 1] << 8));
        out = cfUtf16To8(reinterpret_cast<const UniChar*>(units.data()), units.size());
        return true;
    }
    default:
        return false;
    }
}

// UTF-8 to an 8-bit encoding; false when a character has no byte there.
bool encode(const __CFString* s, CFStringEncoding encoding, std::string& out) {
    if (encoding == kCFStringEncodingUTF8) {
        out = s->utf8;
        return true;
    }
    if (encoding != kCFStringEncodingASCII && encoding != kCFStringEncodingISOLatin1 &&
        encoding != kCFStringEncodingMacRoman)
        return false;
    unsigned limit = encoding == kCFStringEncodingASCII ? 0x80 : 0x100;
    out.clear();
    for (char16_t c : s->utf16()) {
        if (c >= limit) return false;
        out += static_cast<char>(c);
    }
    return true;
}

std::string formatV(const char* format, va_list args) {
    std::string out;
    char buf[512];
    const char* p = format;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string spec = "%";
        while (*p && std::strchr("-+ #0'", *p))
            spec += *p++;
        if (*p == '*') {
            spec += std::to_string(va_arg(args, int));
            ++p;
        } else
            while (std::isdigit(static_cast<unsigned char>(*p)))
                spec += *p++;
        if (*p == '.') {
            spec += *p++;
            if (*p == '*') {
                spec += std::to_string(va_arg(args, int));
                ++p;
            } else
                while (std::isdigit(static_cast<unsigned char>(*p)))
                    spec += *p++;
        }
        std::string length;
        while (*p && std::strchr("hljztLq", *p))
            length += *p++;
        char conv = *p ? *p++ : '\0';
        if (length == "q") length = "ll";
        spec += length;
        spec += conv;
        int n = 0;
        switch (conv) {
        case '@': {
            CFTypeRef v = va_arg(args, CFTypeRef);
            if (cfIs(v, kCFStringTypeID))
                out += reinterpret_cast<const __CFString*>(v)->utf8;
            else if (!v)
                out += "(null)";
            else
                cfObject(v)->describe(out, 0);
            continue;
        }
        case 'd':
        case 'i':
        case 'o':
        case 'u':
        case 'x':
        case 'X':
        case 'c':
            if (length == "ll")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long long));
            else if (length == "l")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long));
            else if (length == "j")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, intmax_t));
            else if (length == "z")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, size_t));
            else if (length == "t")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, ptrdiff_t));
            else
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, int));
            break;
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            if (length == "L")
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, long double));
            else
                n = std::snprintf(buf, sizeof buf, spec.c_str(), va_arg(args, double));
            break;
        case 's': {
            const char* s = va_arg(args, const char*);
            std::string sp(spec);
            std::vector<char> big(std::strlen(s ? s : "(null)") + 512);
            n = std::snprintf(big.data(), big.size(), sp.c_str(), s ? s : "(null)");
            if (n > 0) out.append(big.data(), std::min<size_t>(static_cast<size_t>(n), big.size() - 1));
            continue;
        }
        case 'p':
            n = std::snprintf(buf, sizeof buf, "%p", va_arg(args, void*));
            break;
        default: // %n and unknown conversions are copied as text
            out.append(start, p);
            continue;
        }
        if (n > 0) out.append(buf, std::min<size_t>(static_cast<size_t>(n), sizeof buf - 1));
    }
    return out;
}

} // namespace

const std::u16string& __CFString::utf16() const {
    std::lock_guard<std::mutex> guard(utf16Lock);
    if (!utf16Valid) {
        cachedUtf16 = cfUtf8To16(utf8);
        utf16Valid = true;
    }
    return cachedUtf16;
}

bool __CFString::equals(const CFObject& other) const {
    return utf8 == static_cast<const __CFString&>(other).utf8;
}
CFHashCode __CFString::hash() const {
    return cfHashBytes(utf8.data(), utf8.size());
}
void __CFString::describe(std::string& out, int) const {
    out += utf8;
}

CFTypeID CFStringGetTypeID() {
    return kCFStringTypeID;
}

CFStringRef CFStringCreateWithCString(CFAllocatorRef, const char* text, CFStringEncoding encoding) {
    if (!text) return nullptr;
    return CFStringCreateWithBytes(nullptr, reinterpret_cast<const UInt8*>(text),
                                   static_cast<CFIndex>(std::strlen(text)), encoding, false);
}

CFStringRef CFStringCreateWithBytes(CFAllocatorRef, const UInt8* bytes, CFIndex length,
                                    CFStringEncoding encoding, Boolean) {
    if (length < 0 || (!bytes && length > 0)) return nullptr;
    std::string out;
    if (!decode(bytes, static_cast<size_t>(length), encoding, out)) return nullptr;
    return new __CFString(std::move(out));
}

CFStringRef CFStringCreateWithCharacters(CFAllocatorRef, const UniChar* chars, CFIndex count) {
    if (count < 0 || (!chars && count > 0)) return nullptr;
    return new __CFString(cfUtf16To8(chars, static_cast<size_t>(count)));
}

CFStringRef CFStringCreateCopy(CFAllocatorRef, CFStringRef text) {
    const __CFString* s = asString(text, "CFStringCreateCopy");
    if (!s) return nullptr;
    if (!s->mutableValue) return static_cast<CFStringRef>(CFRetain(text));
    return new __CFString(s->utf8);
}

CFStringRef CFStringCreateWithFormat(CFAllocatorRef, CFTypeRef, CFStringRef format, ...) {
    const __CFString* f = asString(format, "CFStringCreateWithFormat");
    if (!f) return nullptr;
    va_list args;
    va_start(args, format);
    std::string out = formatV(f->utf8.c_str(), args);
    va_end(args);
    return new __CFString(cfSanitizeUtf8(out));
}

CFMutableStringRef CFStringCreateMutable(CFAllocatorRef, CFIndex) {
    return new __CFString(std::string(), true);
}

CFMutableStringRef CFStringCreateMutableCopy(CFAllocatorRef, CFIndex, CFStringRef text) {
    const __CFString* s = asString(text, "CFStringCreateMutableCopy");
    return new __CFString(s ? s->utf8 : std::string(), true);
}

void CFStringAppend(CFMutableStringRef text, CFStringRef appended) {
    __CFString* s = asMutableString(text, "CFStringAppend");
    const __CFString* a = asString(appended, "CFStringAppend");
    if (!s || !a) return;
    s->utf8 += a->utf8;
    s->utf16Valid = false;
}

void CFStringAppendCString(CFMutableStringRef text, const char* appended, CFStringEncoding encoding) {
    __CFString* s = asMutableString(text, "CFStringAppendCString");
    if (!s || !appended) return;
    std::string out;
    if (!decode(reinterpret_cast<const UInt8*>(appended), std::strlen(appended), encoding, out)) return;
    s->utf8 += out;
    s->utf16Valid = false;
}

CFIndex CFStringGetLength(CFStringRef text) {
    const __CFString* s = asString(text, "CFStringGetLength");
    return s ? static_cast<CFIndex>(s->utf16().size()) : 0;
}

UniChar CFStringGetCharacterAtIndex(CFStringRef text, CFIndex index) {
    const __CFString* s = asString(text, "CFStringGetCharacterAtIndex");
    if (!s || index < 0 || static_cast<size_t>(index) >= s->utf16().size()) return 0;
    return s->utf16()[static_cast<size_t>(index)];
}

void CFStringGetCharacters(CFStringRef text, CFRange range, UniChar* buffer) {
    const __CFString* s = asString(text, "CFStringGetCharacters");
    if (!s || !buffer || range.location < 0 || range.length < 0) return;
    const std::u16string& u = s->utf16();
    if (static_cast<size_t>(range.location + range.length) > u.size()) return;
    std::memcpy(buffer, u.data() + range.location, static_cast<size_t>(range.length) * sizeof(UniChar));
}

Boolean CFStringGetCString(CFStringRef text, char* buffer, CFIndex bufferSize, CFStringEncoding encoding) {
    if (!buffer || bufferSize <= 0) return false;
    buffer[0] = '\0';
    const __CFString* s = asString(text, "CFStringGetCString");
    if (!s) return false;
    std::string out;
    if (!encode(s, encoding, out)) return false;
    if (static_cast<CFIndex>(out.size()) + 1 > bufferSize) return false;
    std::memcpy(buffer, out.c_str(), out.size() + 1);
    return true;
}

const char* CFStringGetCStringPtr(CFStringRef text, CFStringEncoding encoding) {
    const __CFString* s = asString(text, "CFStringGetCStringPtr");
    if (!s || encoding != kCFStringEncodingUTF8) return nullptr;
    return s->utf8.c_str();
}

CFIndex CFStringGetMaximumSizeForEncoding(CFIndex length, CFStringEncoding encoding) {
    if (encoding == kCFStringEncodingUTF8) return length * 3;
    if (encoding == kCFStringEncodingUTF16) return length * 2;
    return length;
}

CFComparisonResult CFStringCompare(CFStringRef a, CFStringRef b, CFOptionFlags options) {
    const __CFString* x = asString(a, "CFStringCompare");
    const __CFString* y = asString(b, "CFStringCompare");
    const std::u16string empty;
    const std::u16string& u = x ? x->utf16() : empty;
    const std::u16string& v = y ? y->utf16() : empty;
    auto fold = [&](char16_t c) -> char16_t {
        if (!(options & kCFCompareCaseInsensitive)) return c;
        if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
        if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
        return c;
    };
    size_t i = 0, j = 0;
    while (i < u.size() && j < v.size()) {
        if ((options & kCFCompareNumerically) && u[i] >= u'0' && u[i] <= u'9' && v[j] >= u'0' &&
            v[j] <= u'9') {
            size_t i0 = i, j0 = j;
            while (i0 < u.size() && u[i0] == u'0')
                ++i0;
            while (j0 < v.size() && v[j0] == u'0')
                ++j0;
            size_t i1 = i0, j1 = j0;
            while (i1 < u.size() && u[i1] >= u'0' && u[i1] <= u'9')
                ++i1;
            while (j1 < v.size() && v[j1] >= u'0' && v[j1] <= u'9')
                ++j1;
            if (i1 - i0 != j1 - j0) return (i1 - i0) < (j1 - j0) ? kCFCompareLessThan : kCFCompareGreaterThan;
            for (size_t k = 0; k < i1 - i0; ++k)
                if (u[i0 + k] != v[j0 + k])
                    return u[i0 + k] < v[j0 + k] ? kCFCompareLessThan : kCFCompareGreaterThan;
            i = i1;
            j = j1;
            continue;
        }
        char16_t c = fold(u[i]), d = fold(v[j]);
        if (c != d) return c < d ? kCFCompareLessThan : kCFCompareGreaterThan;
        ++i;
        ++j;
    }
    if (i < u.size()) return kCFCompareGreaterThan;
    if (j < v.size()) return kCFCompareLessThan;
    return kCFCompareEqualTo;
}

Boolean CFStringHasPrefix(CFStringRef text, CFStringRef prefix) {
    const __CFString* s = asString(text, "CFStringHasPrefix");
    const __CFString* p = asString(prefix, "CFStringHasPrefix");
    return s && p && s->utf8.compare(0, p->utf8.size(), p->utf8) == 0;
}

Boolean CFStringHasSuffix(CFStringRef text, CFStringRef suffix) {
    const __CFString* s = asString(text, "CFStringHasSuffix");
    const __CFString* p = asString(suffix, "CFStringHasSuffix");
    return s && p && s->utf8.size() >= p->utf8.size() &&
           s->utf8.compare(s->utf8.size() - p->utf8.size(), p->utf8.size(), p->utf8) == 0;
}

CFIndex CFStringGetIntValue(CFStringRef text) {
    const __CFString* s = asString(text, "CFStringGetIntValue");
    if (!s) return 0;
    const char* p = s->utf8.c_str();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') negative = *p++ == '-';
    long long value = 0;
    while (*p >= '0' && *p <= '9') {
        if (value < 0x7fffffffLL) value = value * 10 + (*p - '0');
        ++p;
    }
    if (value > 0x7fffffffLL) value = 0x7fffffffLL;
    return static_cast<CFIndex>(negative ? -value : value);
}

double CFStringGetDoubleValue(CFStringRef text) {
    const __CFString* s = asString(text, "CFStringGetDoubleValue");
    return s ? std::strtod(s->utf8.c_str(), nullptr) : 0.0;
}

CFStringRef __CFStringMakeConstantString(const char* text) {
    static std::mutex lock;
    static auto* table = new std::unordered_map<std::string, __CFString*>;
    std::lock_guard<std::mutex> guard(lock);
    auto it = table->find(text);
    if (it != table->end()) return it->second;
    auto* s = new __CFString(cfSanitizeUtf8(text));
    s->immortal = true;
    table->emplace(text, s);
    return s;
}

std::string VXCFStringToStd(CFStringRef text) {
    const __CFString* s = asString(text, "VXCFStringToStd");
    return s ? s->utf8 : std::string();
}

CFStringRef VXCFStringCreateFromStd(std::string_view text) {
    return new __CFString(cfSanitizeUtf8(text));
}

CFStringRef VXCFStringKey(const char* text) {
    if (!text) text = "";
    // Slots by the text's address; a slot is used again only when it
    // holds that same text (an address may be reused for another).
    struct Slot {
        const char* at = nullptr;
        CFRef<CFStringRef> string;
    };
    thread_local std::array<Slot, 512> slots;
    Slot& slot = slots[(reinterpret_cast<uintptr_t>(text) >> 3) % slots.size()];
    if (slot.at == text && slot.string &&
        std::strcmp(reinterpret_cast<const __CFString*>(slot.string.get())->utf8.c_str(), text) == 0)
        return slot.string.get();
    slot.string = CFRef<CFStringRef>(VXCFStringCreateFromStd(text));
    slot.at = text;
    return slot.string.get();
}
