/*
 * Keeps keys and values in two parallel vectors in insertion order, with an optional
 * open-addressing table, slots, laid over them. A slot holds 0 when free and otherwise a key's
 * position plus one, so the table has to follow whenever positions change. Lookups go through
 * find, which scans the keys while slots is empty and probes the table otherwise. Single writes go
 * through set, copies through append followed by adoptIndex, and a removal rebuilds the table. The
 * callbacks given at creation decide how keys and values are retained, released, compared and
 * hashed.
 */
#include "cf_private.h"

#include <cstring>

namespace {

// The result may be another object than the one passed in, so this pointer is what must be stored
// and later released.
const void* copyStringKey(CFAllocatorRef, const void* v) {
    // Keys must not change behind the dictionary's back: a mutable string key
    // is copied, an immutable one retained.
    if (cfIs(v, kCFStringTypeID)) return CFStringCreateCopy(nullptr, static_cast<CFStringRef>(v));
    return CFRetain(v);
}
CFHashCode hashCF(const void* v) {
    return CFHash(v);
}

const __CFDictionary* asDict(CFDictionaryRef d, const char* fn) {
    if (!d) return nullptr;
    if (!cfIs(d, kCFDictionaryTypeID)) {
        cfMisuse(fn, "not a dictionary");
        return nullptr;
    }
    return reinterpret_cast<const __CFDictionary*>(d);
}

// Rejects other types before it looks at mutability; null ends here without a report.
__CFDictionary* asMutableDict(CFMutableDictionaryRef d, const char* fn) {
    if (!asDict(d, fn)) return nullptr;
    if (!cfObject(d)->mutableValue) {
        cfMisuse(fn, "the dictionary is immutable");
        return nullptr;
    }
    return reinterpret_cast<__CFDictionary*>(d);
}

constexpr size_t kIndexFrom = 16; // below this a linear search is faster than hashing

} // namespace

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {
    0, cfRetainCallBack, cfReleaseCallBack, CFCopyDescription, cfEqualCallBack, hashCF};
// Differs from the plain key callbacks only in how a key is retained.
const CFDictionaryKeyCallBacks kCFCopyStringDictionaryKeyCallBacks = {
    0, copyStringKey, cfReleaseCallBack, CFCopyDescription, cfEqualCallBack, hashCF};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, cfRetainCallBack, cfReleaseCallBack,
                                                                    CFCopyDescription, cfEqualCallBack};

__CFDictionary::__CFDictionary(bool isMutable, const CFDictionaryKeyCallBacks* kcb,
                               const CFDictionaryValueCallBacks* vcb)
    : CFObject(kCFDictionaryTypeID, isMutable) {
    if (kcb) keyCallBacks = *kcb;
    if (vcb) valueCallBacks = *vcb;
}

// Keys and values are released separately, as either set of callbacks may lack a release.
__CFDictionary::~__CFDictionary() {
    for (size_t i = 0; i < keys.size(); ++i) {
        if (keyCallBacks.release) keyCallBacks.release(nullptr, keys[i]);
        if (valueCallBacks.release) valueCallBacks.release(nullptr, values[i]);
    }
}

void __CFDictionary::rebuildIndex() {
    slots.clear();
    // Leaving slots empty is what tells find to scan the keys.
    if (keys.size() < kIndexFrom) return;
    // Room to grow fourfold before the next rebuild.
    size_t n = 64;
    // The size must stay a power of two, because it is used as a bit mask. 16 keys get 64 slots;
    // 33 keys need at least 132 and so get 256.
    while (n < keys.size() * 4)
        n *= 2;
    slots.assign(n, 0);
    // The plus one keeps position 0 apart from a free slot: the first key is stored as 1.
    for (size_t i = 0; i < keys.size(); ++i)
        slots[freeSlot(hashOf(keys[i]))] = uint32_t(i + 1);
}

CFHashCode __CFDictionary::hashOf(const void* key) const {
    // Without a hash callback the address serves as the hash.
    uint64_t h = keyCallBacks.hash ? keyCallBacks.hash(key) : reinterpret_cast<CFHashCode>(key);
    // Mixed, so the low bits that pick a slot depend on all of them (keys
    // hashed by address have none in their lowest bits).
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return CFHashCode(h);
}

// Steps from the key's home slot to the next free one, wrapping at the end. The table must exist
// and have a free slot, or the loop would not end; indexLast sees to that by keeping it at most
// half full. Keys are not compared, so the caller must know that the key is new.
size_t __CFDictionary::freeSlot(CFHashCode h) const {
    const size_t mask = slots.size() - 1;
    size_t s = size_t(h) & mask;
    while (slots[s] != 0)
        s = (s + 1) & mask;
    return s;
}

long __CFDictionary::find(const void* key) const {
    // String keys of CF dictionaries (nearly every key) are compared here by
    // their bytes: the length first, without a call for every entry.
    if (keyCallBacks.equal == cfEqualCallBack && cfIs(key, kCFStringTypeID)) {
        // Reads the text straight from the string object, which is possible because the type was
        // checked just before.
        const std::string& text = reinterpret_cast<const __CFString*>(key)->utf8;
        const auto sameText = [&](const void* k) {
            if (k == key) return true;
            // Keys of other types may sit in the same dictionary; they cannot equal a string and
            // are passed over.
            if (!cfIs(k, kCFStringTypeID)) return false;
            const std::string& other = reinterpret_cast<const __CFString*>(k)->utf8;
            return other.size() == text.size() && std::memcmp(other.data(), text.data(), text.size()) == 0;
        };
        if (slots.empty()) {
            for (size_t i = 0; i < keys.size(); ++i)
                if (sameText(keys[i])) return static_cast<long>(i);
            return -1;
        }
        const size_t mask = slots.size() - 1;
        // Follows the same path as freeSlot did on insertion, so the key is met before the first
        // free slot if it is present at all. This relies on removals rebuilding the table, as a
        // slot merely cleared would cut the path to the keys behind it. With 64 slots, slot 63 is
        // followed by slot 0.
        for (size_t s = size_t(hashOf(key)) & mask;; s = (s + 1) & mask) {
            const uint32_t e = slots[s];
            if (e == 0) return -1;
            if (sameText(keys[e - 1])) return static_cast<long>(e - 1);
        }
    }
    // Handles other keys and custom callbacks. Without an equal callback, only the same pointer
    // matches.
    auto same = [&](const void* k) { return k == key || (keyCallBacks.equal && keyCallBacks.equal(k, key)); };
    if (slots.empty()) {
        for (size_t i = 0; i < keys.size(); ++i)
            if (same(keys[i])) return static_cast<long>(i);
        return -1;
    }
    const size_t mask = slots.size() - 1;
    for (size_t s = size_t(hashOf(key)) & mask;; s = (s + 1) & mask) {
        const uint32_t e = slots[s];
        if (e == 0) return -1;
        if (same(keys[e - 1])) return static_cast<long>(e - 1);
    }
}

void __CFDictionary::set(const void* key, const void* value) {
    // The new value is retained before the old one is released, so setting a key to the value it
    // already has cannot destroy that value.
    const void* v = valueCallBacks.retain ? valueCallBacks.retain(nullptr, value) : value;
    long i = find(key);
    // For a key already present only the value changes: the stored key object and its position
    // stay, and the key passed in is not retained.
    if (i >= 0) {
        if (valueCallBacks.release) valueCallBacks.release(nullptr, values[static_cast<size_t>(i)]);
        values[static_cast<size_t>(i)] = v;
        return;
    }
    keys.push_back(keyCallBacks.retain ? keyCallBacks.retain(nullptr, key) : key);
    values.push_back(v);
    // Needs the new key to be the last in the vector already.
    indexLast();
}

void __CFDictionary::indexLast() {
    // The first table is built at the 16th key, with 64 slots. The 32nd key still fits, as 32 * 2
    // is 64; the 33rd makes the table more than half full and triggers a rebuild, which enters the
    // new key as well.
    if (keys.size() >= kIndexFrom && (slots.empty() || keys.size() * 2 > slots.size()))
        rebuildIndex();
    else if (!slots.empty())
        slots[freeSlot(hashOf(keys.back()))] = uint32_t(keys.size());
}

// Adds an entry without looking for a duplicate and without touching slots. The caller must know
// that the key is new and must bring the index up to date afterwards, or find would miss the entry
// in an indexed dictionary.
void __CFDictionary::append(const void* key, const void* value) {
    keys.push_back(keyCallBacks.retain ? keyCallBacks.retain(nullptr, key) : key);
    values.push_back(valueCallBacks.retain ? valueCallBacks.retain(nullptr, value) : value);
}

// Called once the entries have been copied. The table holds positions and no pointers, so it stays
// correct even if the retain callback replaced a key by an equal copy.
void __CFDictionary::adoptIndex(const __CFDictionary& from) {
    // The same keys in the same order, hashed alike: the same slots.
    if (keys.size() == from.keys.size() && keyCallBacks.hash == from.keyCallBacks.hash)
        slots = from.slots;
    else
        rebuildIndex();
}

// The index must be a valid position. Later entries move down by one, which keeps the insertion
// order but makes a removal cost time in proportion to the number of entries.
void __CFDictionary::removeAt(size_t index) {
    const void* k = keys[index];
    const void* v = values[index];
    keys.erase(keys.begin() + static_cast<long>(index));
    values.erase(values.begin() + static_cast<long>(index));
    // The positions stored for later keys are now one too high, so the whole table is made anew;
    // below 16 keys it is dropped.
    rebuildIndex();
    // Released only now, when vectors and table agree again, because a release can run code that
    // uses this dictionary.
    if (keyCallBacks.release) keyCallBacks.release(nullptr, k);
    if (valueCallBacks.release) valueCallBacks.release(nullptr, v);
}

bool __CFDictionary::equals(const CFObject& other) const {
    const auto& o = static_cast<const __CFDictionary&>(other);
    // With equal counts and distinct keys, finding each key of one side in the other is enough;
    // the reverse need not be checked. Order plays no part.
    if (keys.size() != o.keys.size()) return false;
    for (size_t i = 0; i < keys.size(); ++i) {
        long j = o.find(keys[i]);
        if (j < 0) return false;
        const void* a = values[i];
        const void* b = o.values[static_cast<size_t>(j)];
        // Values are compared with this dictionary's callback, while the key lookup above uses the
        // other one's.
        if (a != b && !(valueCallBacks.equal && valueCallBacks.equal(a, b))) return false;
    }
    return true;
}

CFHashCode __CFDictionary::hash() const {
    // Equal dictionaries have equal counts whatever their order, so the count is a valid hash
    // without combining the entries.
    return keys.size();
}

void __CFDictionary::describe(std::string& out, int indent) const {
    // The retain callbacks show whether the pointers are CF objects that can be described. Both
    // kinds of key retain used by the ready-made callbacks have to be recognised.
    bool cfKeys = keyCallBacks.retain == cfRetainCallBack || keyCallBacks.retain == copyStringKey;
    bool cfValues = valueCallBacks.retain == cfRetainCallBack;
    out += "{\n";
    for (size_t i = 0; i < keys.size(); ++i) {
        out.append(static_cast<size_t>(indent + 1) * 4, ' ');
        if (cfKeys && keys[i])
            cfObject(keys[i])->describe(out, indent + 1);
        else
            out += "<pointer>";
        out += " = ";
        if (cfValues && values[i])
            cfObject(values[i])->describe(out, indent + 1);
        else
            out += cfValues ? "(null)" : "<pointer>";
        out += ";\n";
    }
    out.append(static_cast<size_t>(indent) * 4, ' ');
    out += "}";
}

CFTypeID CFDictionaryGetTypeID() {
    return kCFDictionaryTypeID;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef, const void** keys, const void** values, CFIndex count,
                                   const CFDictionaryKeyCallBacks* kcb,
                                   const CFDictionaryValueCallBacks* vcb) {
    // Null keys or values are accepted only with a count of 0.
    if (count < 0 || ((!keys || !values) && count > 0)) return nullptr;
    auto* d = new __CFDictionary(false, kcb, vcb);
    for (CFIndex i = 0; i < count; ++i)
        d->set(keys[i], values[i]);
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef, CFDictionaryRef dict) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryCreateCopy");
    if (!d) return nullptr;
    // An immutable dictionary is its own copy and just gains a reference, which the caller must
    // release as with a new one.
    if (!d->mutableValue) return static_cast<CFDictionaryRef>(CFRetain(dict));
    auto* c = new __CFDictionary(false, &d->keyCallBacks, &d->valueCallBacks);
    // The same callbacks: the source's keys are already distinct.
    c->keys.reserve(d->keys.size());
    c->values.reserve(d->keys.size());
    for (size_t i = 0; i < d->keys.size(); ++i)
        c->append(d->keys[i], d->values[i]);
    c->adoptIndex(*d);
    return c;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks* kcb,
                                                 const CFDictionaryValueCallBacks* vcb) {
    auto* d = new __CFDictionary(true, kcb, vcb);
    // A hint only: at most a few hundred entries are made room for at once.
    if (capacity > 0) {
        // The cap keeps a huge hint from taking memory up front. The vectors still grow past it as
        // needed.
        d->keys.reserve(size_t(std::min<CFIndex>(capacity, 256)));
        d->values.reserve(size_t(std::min<CFIndex>(capacity, 256)));
    }
    return d;
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef, CFIndex, CFDictionaryRef dict) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryCreateMutableCopy");
    // Null or a value of another type gives an empty mutable dictionary with the plain CF
    // callbacks.
    auto* c = new __CFDictionary(true, d ? &d->keyCallBacks : &kCFTypeDictionaryKeyCallBacks,
                                 d ? &d->valueCallBacks : &kCFTypeDictionaryValueCallBacks);
    if (d) {
        // The same callbacks: the source's keys are already distinct.
        c->keys.reserve(d->keys.size());
        c->values.reserve(d->keys.size());
        for (size_t i = 0; i < d->keys.size(); ++i)
            c->append(d->keys[i], d->values[i]);
        c->adoptIndex(*d);
    }
    return c;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef dict) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryGetCount");
    return d ? static_cast<CFIndex>(d->keys.size()) : 0;
}

Boolean VXCFDictionaryIsMutable(CFDictionaryRef dict) {
    return cfIs(dict, kCFDictionaryTypeID) && cfObject(dict)->mutableValue;
}

const void* CFDictionaryGetValue(CFDictionaryRef dict, const void* key) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryGetValue");
    if (!d) return nullptr;
    long i = d->find(key);
    // The value is borrowed and not retained. Null stands for a missing key as well as a stored
    // null; CFDictionaryGetValueIfPresent tells the two apart.
    return i < 0 ? nullptr : d->values[static_cast<size_t>(i)];
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef dict, const void* key, const void** value) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryGetValueIfPresent");
    if (!d) return false;
    long i = d->find(key);
    // The caller's variable is left as it was when the key is missing.
    if (i < 0) return false;
    if (value) *value = d->values[static_cast<size_t>(i)];
    return true;
}

Boolean CFDictionaryContainsKey(CFDictionaryRef dict, const void* key) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryContainsKey");
    return d && d->find(key) >= 0;
}

void CFDictionaryGetKeysAndValues(CFDictionaryRef dict, const void** keys, const void** values) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryGetKeysAndValues");
    if (!d) return;
    // Each array that is given must have room for as many pointers as CFDictionaryGetCount
    // returns. Both are filled in the same order, so equal positions belong together.
    for (size_t i = 0; i < d->keys.size(); ++i) {
        if (keys) keys[i] = d->keys[i];
        if (values) values[i] = d->values[i];
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef dict, CFDictionaryApplierFunction applier, void* context) {
    const __CFDictionary* d = asDict(dict, "CFDictionaryApplyFunction");
    if (!d || !applier) return;
    std::vector<const void*> k(d->keys),
        v(d->values); // the applier may not change the dictionary, but be safe
    // The copies hold plain pointers without a retain, so they guard against moved storage but do
    // not keep an entry alive once it is released.
    for (size_t i = 0; i < k.size(); ++i)
        applier(k[i], v[i], context);
}

void CFDictionarySetValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    if (__CFDictionary* d = asMutableDict(dict, "CFDictionarySetValue")) d->set(key, value);
}

void CFDictionaryAddValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    __CFDictionary* d = asMutableDict(dict, "CFDictionaryAddValue");
    // An existing key keeps its value. Since find reports presence and not the value, a stored
    // null counts as present too.
    if (d && d->find(key) < 0) d->set(key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef dict, const void* key, const void* value) {
    __CFDictionary* d = asMutableDict(dict, "CFDictionaryReplaceValue");
    // The opposite condition to CFDictionaryAddValue: a missing key is not added.
    if (d && d->find(key) >= 0) d->set(key, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef dict, const void* key) {
    __CFDictionary* d = asMutableDict(dict, "CFDictionaryRemoveValue");
    if (!d) return;
    long i = d->find(key);
    // Removing a key that is not there does nothing.
    if (i >= 0) d->removeAt(static_cast<size_t>(i));
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef dict) {
    __CFDictionary* d = asMutableDict(dict, "CFDictionaryRemoveAllValues");
    if (!d) return;
    std::vector<const void*> k, v;
    // The dictionary is emptied, index included, before anything is released, so code run by a
    // release sees a consistent empty dictionary.
    k.swap(d->keys);
    v.swap(d->values);
    d->slots.clear();
    for (size_t i = 0; i < k.size(); ++i) {
        if (d->keyCallBacks.release) d->keyCallBacks.release(nullptr, k[i]);
        if (d->valueCallBacks.release) d->valueCallBacks.release(nullptr, v[i]);
    }
}
