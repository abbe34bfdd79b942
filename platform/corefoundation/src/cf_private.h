#pragma once
// The object layout behind the CF value handles. Private to this library.

#include <atomic>
#include <mutex>
#include <string>
#include <memory>
#include <vector>

#include "vx/corefoundation/CoreFoundation.h"

struct CFObject {
    explicit CFObject(CFTypeID t, bool isMutable = false) : typeID(t), mutableValue(isMutable) {}
    virtual ~CFObject() = default;
    CFObject(const CFObject&) = delete;
    CFObject& operator=(const CFObject&) = delete;

    virtual bool equals(const CFObject& other) const = 0;
    virtual CFHashCode hash() const = 0;
    virtual void describe(std::string& out, int indent) const = 0;

    const CFTypeID typeID;
    const bool mutableValue;
    bool immortal = false; // constants: never counted, never freed
    std::atomic<long> refCount{1};
};

inline const CFObject* cfObject(CFTypeRef value) {
    return static_cast<const CFObject*>(value);
}
inline bool cfIs(CFTypeRef value, CFTypeID type) {
    return value && cfObject(value)->typeID == type;
}

// Reports misuse (a wrong type, a change to an immutable value) once per
// kind on stderr; the call then does nothing.
void cfMisuse(const char* function, const char* what);

struct __CFString final : CFObject {
    explicit __CFString(std::string t, bool isMutable = false)
        : CFObject(kCFStringTypeID, isMutable), utf8(std::move(t)) {}
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    // UTF-16 view, built on first use (length and index operations).
    const std::u16string& utf16() const;
    std::string utf8;
    mutable std::u16string cachedUtf16;
    mutable bool utf16Valid = false;
    mutable std::mutex utf16Lock; // shared immutable strings may be read from several threads
};

struct __CFNumber final : CFObject {
    __CFNumber() : CFObject(kCFNumberTypeID) {}
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    CFNumberType type = kCFNumberSInt64Type;
    bool isReal = false;
    int64_t i = 0;
    double d = 0;
};

struct __CFBoolean final : CFObject {
    explicit __CFBoolean(bool v) : CFObject(kCFBooleanTypeID), value(v) { immortal = true; }
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override { return value ? 1 : 0; }
    void describe(std::string& out, int indent) const override { out += value ? "true" : "false"; }
    bool value;
};

struct __CFData final : CFObject {
    explicit __CFData(bool isMutable) : CFObject(kCFDataTypeID, isMutable) {}
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    // The bytes: a mutable value's own, or an immutable value's (its own, or
    // a buffer shared with whoever made it without a copy).
    const std::vector<UInt8>& view() const { return shared ? *shared : bytes; }
    std::vector<UInt8> bytes;
    std::shared_ptr<const std::vector<UInt8>> shared; // immutable values only
};

struct __CFDate final : CFObject {
    explicit __CFDate(CFAbsoluteTime t) : CFObject(kCFDateTypeID), at(t) {}
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    CFAbsoluteTime at;
};

struct __CFURL final : CFObject {
    explicit __CFURL(std::string t) : CFObject(kCFURLTypeID), text(std::move(t)) {
        string = new __CFString(text);
    }
    ~__CFURL() override;
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override { out += text; }
    std::string text;             // the whole URL, percent-encoded
    CFStringRef string = nullptr; // the text as a string, for CFURLGetString
};

struct __CFArray final : CFObject {
    __CFArray(bool isMutable, const CFArrayCallBacks* cb);
    ~__CFArray() override;
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    const void* retainValue(const void* v) const;
    void releaseValue(const void* v) const;
    bool valuesEqual(const void* a, const void* b) const;
    CFArrayCallBacks callBacks{};
    std::vector<const void*> values;
};

struct __CFDictionary final : CFObject {
    __CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* kcb,
                   const CFDictionaryValueCallBacks* vcb);
    ~__CFDictionary() override;
    bool equals(const CFObject& other) const override;
    CFHashCode hash() const override;
    void describe(std::string& out, int indent) const override;
    long find(const void* key) const;
    void set(const void* key, const void* value);
    // Adds an entry whose key is known not to be present (a copy of another
    // dictionary's entries), without searching for it or indexing it: the
    // copy ends with adoptIndex.
    void append(const void* key, const void* value);
    // After appending every entry of `from` in its order: its index, or a
    // new one.
    void adoptIndex(const __CFDictionary& from);
    void removeAt(size_t index);
    CFDictionaryKeyCallBacks keyCallBacks{};
    CFDictionaryValueCallBacks valueCallBacks{};
    std::vector<const void*> keys;
    std::vector<const void*> values;
    // Hash index over keys once the dictionary is large enough for a linear
    // search to matter: open addressing, each slot an entry's index + 1
    // (0 empty), a power of two of slots at least twice the entries. One
    // block, so building it allocates once.
    std::vector<uint32_t> slots;
    void rebuildIndex();
    CFHashCode hashOf(const void* key) const;
    // The first empty slot from the hash's own on.
    size_t freeSlot(CFHashCode h) const;
    // Puts the newest entry in the index (or builds the index once it pays).
    void indexLast();
};

template <typename T> T* cfNew(T* object) {
    return object;
}

// UTF-8 helpers shared by strings, URLs and property lists.
bool cfValidUtf8(const std::string& text);
std::string cfSanitizeUtf8(std::string_view text); // invalid sequences -> U+FFFD
std::u16string cfUtf8To16(const std::string& text);
std::string cfUtf16To8(const UniChar* chars, size_t count);
CFHashCode cfHashBytes(const void* data, size_t size);

// The value callbacks of arrays and dictionaries of CF values (kCFType...):
// retain, release and compare through the values' own functions.
const void* cfRetainCallBack(CFAllocatorRef, const void* value);
void cfReleaseCallBack(CFAllocatorRef, const void* value);
Boolean cfEqualCallBack(const void* a, const void* b);
