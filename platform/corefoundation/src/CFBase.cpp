/*
 * Provides what all values share: reference counting, equality, hashing and description, together
 * with the misuse report and the conversions between UTF-8 and UTF-16. The generic functions
 * settle null themselves and then hand over to the object's own equals, hash or describe. Thin
 * callback wrappers let containers use the same functions for their contents. Checking, repairing
 * and decoding UTF-8 all rest on utf8Sequence, so they agree on what is well formed.
 */
#include "cf_private.h"

#include <cstdio>
#include <mutex>
#include <set>

CFTypeRef CFRetain(CFTypeRef value) {
    if (!value) return value;
    const CFObject* o = cfObject(value);
    // Relaxed order is enough, since the caller must already hold a reference and the increment
    // publishes nothing. Immortal objects are not counted.
    if (!o->immortal) const_cast<CFObject*>(o)->refCount.fetch_add(1, std::memory_order_relaxed);
    return value;
}

void CFRelease(CFTypeRef value) {
    if (!value) return;
    CFObject* o = const_cast<CFObject*>(cfObject(value));
    if (o->immortal) return;
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    // The acquire-release order makes what other threads did to the object before their releases
    // visible to the thread that deletes it.
    if (o->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete o;
}

CFIndex CFGetRetainCount(CFTypeRef value) {
    if (!value) return 0;
    const CFObject* o = cfObject(value);
    // Immortal objects report a fixed large number because their counter is not maintained.
    return o->immortal ? 0x7fffffff : o->refCount.load(std::memory_order_relaxed);
}

CFTypeID CFGetTypeID(CFTypeRef value) {
    return value ? cfObject(value)->typeID : kCFInvalidTypeID;
}

Boolean CFEqual(CFTypeRef a, CFTypeRef b) {
    // This also makes two nulls equal.
    if (a == b) return true;
    if (!a || !b) return false;
    const CFObject* x = cfObject(a);
    const CFObject* y = cfObject(b);
    // The equals methods cast their argument to their own type without a check, so differing types
    // must stop here.
    if (x->typeID != y->typeID) return false;
    return x->equals(*y);
}

CFHashCode CFHash(CFTypeRef value) {
    return value ? cfObject(value)->hash() : 0;
}

CFStringRef CFCopyDescription(CFTypeRef value) {
    std::string out;
    if (!value)
        out = "(null)";
    else
        cfObject(value)->describe(out, 0);
    // The caller owns the new string and must release it, also when the value was null.
    return new __CFString(std::move(out));
}

void CFShow(CFTypeRef value) {
    std::string out;
    if (!value)
        out = "(null)";
    else
        cfObject(value)->describe(out, 0);
    std::fprintf(stderr, "%s\n", out.c_str());
}

// Reports each pair of function and message once per process, so a mistake inside a loop does not
// flood stderr. The lock guards the set, as calls may come from several threads.
void cfMisuse(const char* function, const char* what) {
    static std::mutex lock;
    static std::set<std::string> seen;
    std::lock_guard<std::mutex> guard(lock);
    if (seen.insert(std::string(function) + what).second)
        std::fprintf(stderr, "%s: %s; the call was ignored\n", function, what);
}

const void* cfRetainCallBack(CFAllocatorRef, const void* value) {
    return CFRetain(value);
}
void cfReleaseCallBack(CFAllocatorRef, const void* value) {
    CFRelease(value);
}
Boolean cfEqualCallBack(const void* a, const void* b) {
    return CFEqual(a, b);
}

CFHashCode cfHashBytes(const void* data, size_t size) {
    // FNV-1a: cheap, and good enough for dictionary buckets.
    uint64_t h = 1469598103934665603ull;
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i) {
        h ^= p[i];
        h *= 1099511628211ull;
    }
    return static_cast<CFHashCode>(h);
}

namespace {

// Length of the UTF-8 sequence at p (1..4) when it is well formed (no
// overlong forms, no surrogates, at most U+10FFFF), else 0.
size_t utf8Sequence(const unsigned char* p, size_t left) {
    // The first byte is read before left is looked at, so the caller must have at least one byte.
    unsigned char c = p[0];
    if (c < 0x80) return 1;
    size_t n;
    uint32_t cp;
    // Leads C0 and C1 could only begin overlong forms and are left out. The smallest pair, C2 80,
    // already decodes to 0x80, so two-byte results need no range check later.
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        cp = c & 0x07;
    } else
        return 0;
    // A sequence cut off by the end of the text counts as malformed.
    if (left < n) return 0;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (p[i] & 0x3F);
    }
    // The bit pattern alone does not rule these out: E0 80 80 decodes to 0, which is overlong, and
    // ED A0 80 decodes to the surrogate 0xD800.
    if (n == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    return n;
}

} // namespace

namespace {

// The length of the well-formed prefix of the text (all of it when valid).
size_t validUtf8Prefix(const unsigned char* p, size_t size) {
    size_t at = 0;
    while (at < size) {
        // ASCII runs, the bulk of keys and names, a byte at a time without
        // decoding.
        if (p[at] < 0x80) {
            ++at;
            continue;
        }
        const size_t n = utf8Sequence(p + at, size - at);
        if (n == 0) return at;
        at += n;
    }
    return at;
}

} // namespace

bool cfValidUtf8(const std::string& text) {
    // The text is valid exactly when its well-formed prefix reaches the end.
    return validUtf8Prefix(reinterpret_cast<const unsigned char*>(text.data()), text.size()) == text.size();
}

std::string cfSanitizeUtf8(std::string_view text) {
    // Valid text, nearly always, is copied whole.
    if (validUtf8Prefix(reinterpret_cast<const unsigned char*>(text.data()), text.size()) == text.size())
        return std::string(text);
    std::string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t n = utf8Sequence(p, left);
        if (n == 0) {
            // One replacement character stands for one bad byte, and reading resumes at the next
            // byte. E2 82 followed by "b" becomes two replacement characters and "b", so the
            // result can be longer than the input.
            out += "\xEF\xBF\xBD";
            n = 1;
        } else {
            out.append(reinterpret_cast<const char*>(p), n);
        }
        p += n;
        left -= n;
    }
    return out;
}

std::u16string cfUtf8To16(const std::string& text) {
    std::u16string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    size_t left = text.size();
    while (left > 0) {
        size_t n = utf8Sequence(p, left);
        if (n == 0) { // not expected: strings are validated when made
            out += u'\uFFFD';
            ++p;
            --left;
            continue;
        }
        // Keeps the payload bits of the lead byte; the loop below adds six bits from each
        // continuation byte.
        uint32_t cp = n == 1 ? p[0] : n == 2 ? (p[0] & 0x1F) : n == 3 ? (p[0] & 0x0F) : (p[0] & 0x07);
        for (size_t i = 1; i < n; ++i)
            cp = (cp << 6) | (p[i] & 0x3F);
        if (cp >= 0x10000) {
            // Code points beyond 16 bits become a surrogate pair. For U+1F600 the remainder is
            // 0xF600, whose upper bits 0x3D give D83D and whose lower ten bits 0x200 give DE00.
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp);
        }
        p += n;
        left -= n;
    }
    return out;
}

std::string cfUtf16To8(const UniChar* chars, size_t count) {
    std::string out;
    out.reserve(count);
    for (size_t i = 0; i < count; ++i) {
        uint32_t cp = chars[i];
        // A high half counts only when a low half follows within count; the extra increment then
        // skips that low half, so the pair yields one character.
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < count && chars[i + 1] >= 0xDC00 &&
            chars[i + 1] <= 0xDFFF) {
            cp = 0x10000 + ((cp - 0xD800) << 10) + (chars[i + 1] - 0xDC00);
            ++i;
        } else if (cp >= 0xD800 && cp <= 0xDFFF) {
            cp = 0xFFFD; // a lone surrogate half cannot be written as UTF-8
        }
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            // For U+20AC the three pieces are 2, 2 and 0x2C, giving E2 82 AC.
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    return out;
}
