/*
 * Keeps ordered values as plain pointers in a vector and lets each array's own callbacks decide
 * how a value is retained, released and compared. Public functions first turn the reference into
 * the internal object through asArray or asMutableArray, which turn away null, other types and
 * writes to immutable arrays, then check the index or range before touching the vector. A value
 * enters through retainValue and leaves through releaseValue, so every slot accounts for one
 * retain that must be paired with one release.
 */
#include "cf_private.h"

namespace {

// Null comes back as null without a report, while a value of another type is also reported through
// cfMisuse under the caller's name.
const __CFArray* asArray(CFArrayRef a, const char* fn) {
    if (!a) return nullptr;
    if (!cfIs(a, kCFArrayTypeID)) {
        cfMisuse(fn, "not an array");
        return nullptr;
    }
    return reinterpret_cast<const __CFArray*>(a);
}

// The type check comes first, so the immutability report is made only for real arrays.
__CFArray* asMutableArray(CFMutableArrayRef a, const char* fn) {
    if (!asArray(a, fn)) return nullptr;
    if (!cfObject(a)->mutableValue) {
        cfMisuse(fn, "the array is immutable");
        return nullptr;
    }
    return reinterpret_cast<__CFArray*>(a);
}

// An empty range at the very end is allowed. With 3 values, {1, 2} passes because 1 + 2 is 3, and
// {2, 2} fails because 4 is more than 3.
bool rangeOK(const __CFArray* a, CFRange r) {
    return r.location >= 0 && r.length >= 0 && static_cast<size_t>(r.location + r.length) <= a->values.size();
}

} // namespace

const CFArrayCallBacks kCFTypeArrayCallBacks = {0, cfRetainCallBack, cfReleaseCallBack, CFCopyDescription,
                                                cfEqualCallBack};

__CFArray::__CFArray(bool isMutable, const CFArrayCallBacks* cb) : CFObject(kCFArrayTypeID, isMutable) {
    // The struct is copied, so the caller's own copy need not outlive the array.
    if (cb) callBacks = *cb;
}

__CFArray::~__CFArray() {
    for (const void* v : values)
        releaseValue(v);
}

const void* __CFArray::retainValue(const void* v) const {
    // The callback may hand back a different pointer from the one it was given, so callers must
    // store the result and not their argument.
    return callBacks.retain ? callBacks.retain(nullptr, v) : v;
}
void __CFArray::releaseValue(const void* v) const {
    if (callBacks.release) callBacks.release(nullptr, v);
}
bool __CFArray::valuesEqual(const void* a, const void* b) const {
    // Identical pointers are equal without asking the callback; where there is no callback,
    // identity is the only test.
    return a == b || (callBacks.equal && callBacks.equal(a, b));
}

// Compares position by position with this array's callbacks. CFEqual has matched the type IDs
// before it calls this, which is what makes the cast valid.
bool __CFArray::equals(const CFObject& other) const {
    const auto& o = static_cast<const __CFArray&>(other);
    if (values.size() != o.values.size()) return false;
    for (size_t i = 0; i < values.size(); ++i)
        if (!valuesEqual(values[i], o.values[i])) return false;
    return true;
}

CFHashCode __CFArray::hash() const {
    // Equal arrays have equal counts, so the count alone keeps the rule that equal values hash
    // alike. For a mutable array the hash changes as values come and go.
    return values.size();
}

void __CFArray::describe(std::string& out, int indent) const {
    out += "(\n";
    for (size_t i = 0; i < values.size(); ++i) {
        out.append(static_cast<size_t>(indent + 1) * 4, ' ');
        // The retain callback tells whether the slots hold CF objects. Other pointers could be
        // anything, so they are printed as a placeholder and not dereferenced.
        if (callBacks.retain == cfRetainCallBack) {
            if (values[i])
                cfObject(values[i])->describe(out, indent + 1);
            else
                out += "(null)";
        } else {
            out += "<pointer>";
        }
        out += i + 1 < values.size() ? ",\n" : "\n";
    }
    out.append(static_cast<size_t>(indent) * 4, ' ');
    out += ")";
}

CFTypeID CFArrayGetTypeID() {
    return kCFArrayTypeID;
}

CFArrayRef CFArrayCreate(CFAllocatorRef, const void** values, CFIndex count,
                         const CFArrayCallBacks* callBacks) {
    // A null values pointer is accepted only together with a count of 0.
    if (count < 0 || (!values && count > 0)) return nullptr;
    auto* a = new __CFArray(false, callBacks);
    a->values.reserve(static_cast<size_t>(count));
    for (CFIndex i = 0; i < count; ++i)
        a->values.push_back(a->retainValue(values[i]));
    return a;
}

CFArrayRef CFArrayCreateCopy(CFAllocatorRef, CFArrayRef array) {
    const __CFArray* a = asArray(array, "CFArrayCreateCopy");
    if (!a) return nullptr;
    // An immutable array cannot change, so its copy is the same object with one more reference.
    // The caller owes one release in either case.
    if (!a->mutableValue) return static_cast<CFArrayRef>(CFRetain(array));
    auto* c = new __CFArray(false, &a->callBacks);
    for (const void* v : a->values)
        c->values.push_back(c->retainValue(v));
    return c;
}

CFMutableArrayRef CFArrayCreateMutable(CFAllocatorRef, CFIndex capacity, const CFArrayCallBacks* callBacks) {
    auto* a = new __CFArray(true, callBacks);
    // The capacity only reserves memory; it does not limit how far the array may grow.
    if (capacity > 0) a->values.reserve(static_cast<size_t>(capacity));
    return a;
}

CFMutableArrayRef CFArrayCreateMutableCopy(CFAllocatorRef, CFIndex, CFArrayRef array) {
    const __CFArray* a = asArray(array, "CFArrayCreateMutableCopy");
    // Null or a value of another type still yields an empty mutable array, with the CF callbacks,
    // so the caller gets something it can fill.
    auto* c = new __CFArray(true, a ? &a->callBacks : &kCFTypeArrayCallBacks);
    if (a)
        for (const void* v : a->values)
            c->values.push_back(c->retainValue(v));
    return c;
}

CFIndex CFArrayGetCount(CFArrayRef array) {
    const __CFArray* a = asArray(array, "CFArrayGetCount");
    return a ? static_cast<CFIndex>(a->values.size()) : 0;
}

const void* CFArrayGetValueAtIndex(CFArrayRef array, CFIndex index) {
    const __CFArray* a = asArray(array, "CFArrayGetValueAtIndex");
    // The value is returned without a retain, so it is borrowed from the array. Null can mean a
    // bad index or a null that was stored.
    if (!a || index < 0 || static_cast<size_t>(index) >= a->values.size()) return nullptr;
    return a->values[static_cast<size_t>(index)];
}

void CFArrayGetValues(CFArrayRef array, CFRange range, const void** values) {
    const __CFArray* a = asArray(array, "CFArrayGetValues");
    // A bad range leaves the buffer untouched. Otherwise it must have room for range.length
    // pointers.
    if (!a || !values || !rangeOK(a, range)) return;
    for (CFIndex i = 0; i < range.length; ++i)
        values[i] = a->values[static_cast<size_t>(range.location + i)];
}

CFIndex CFArrayGetFirstIndexOfValue(CFArrayRef array, CFRange range, const void* value) {
    const __CFArray* a = asArray(array, "CFArrayGetFirstIndexOfValue");
    if (!a || !rangeOK(a, range)) return kCFNotFound;
    // The result counts from the start of the array and not of the range: a match on the first
    // value of the range {2, 3} gives 2.
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        if (a->valuesEqual(a->values[static_cast<size_t>(i)], value)) return i;
    return kCFNotFound;
}

Boolean CFArrayContainsValue(CFArrayRef array, CFRange range, const void* value) {
    return CFArrayGetFirstIndexOfValue(array, range, value) != kCFNotFound;
}

void CFArrayApplyFunction(CFArrayRef array, CFRange range, CFArrayApplierFunction applier, void* context) {
    const __CFArray* a = asArray(array, "CFArrayApplyFunction");
    // The range is checked once, before the loop, so the applier must not remove values from this
    // array.
    if (!a || !applier || !rangeOK(a, range)) return;
    for (CFIndex i = range.location; i < range.location + range.length; ++i)
        applier(a->values[static_cast<size_t>(i)], context);
}

void CFArrayAppendValue(CFMutableArrayRef array, const void* value) {
    if (__CFArray* a = asMutableArray(array, "CFArrayAppendValue"))
        a->values.push_back(a->retainValue(value));
}

void CFArrayAppendArray(CFMutableArrayRef array, CFArrayRef other, CFRange range) {
    __CFArray* a = asMutableArray(array, "CFArrayAppendArray");
    const __CFArray* o = asArray(other, "CFArrayAppendArray");
    if (!a || !o || !rangeOK(o, range)) return;
    // Copied out first because both arguments may be the same array, where push_back could move
    // the storage being read. Appending all of [a, b] to itself gives [a, b, a, b].
    std::vector<const void*> copy(o->values.begin() + range.location,
                                  o->values.begin() + range.location + range.length);
    for (const void* v : copy)
        a->values.push_back(a->retainValue(v));
}

void CFArrayInsertValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
    __CFArray* a = asMutableArray(array, "CFArrayInsertValueAtIndex");
    // An index equal to the count is valid and appends.
    if (!a || index < 0 || static_cast<size_t>(index) > a->values.size()) return;
    a->values.insert(a->values.begin() + index, a->retainValue(value));
}

void CFArraySetValueAtIndex(CFMutableArrayRef array, CFIndex index, const void* value) {
    __CFArray* a = asMutableArray(array, "CFArraySetValueAtIndex");
    if (!a || index < 0 || static_cast<size_t>(index) > a->values.size()) return;
    // The new value is retained before the old one is released, so storing the value already in
    // the slot cannot destroy it in between.
    const void* v = a->retainValue(value);
    if (static_cast<size_t>(index) == a->values.size()) {
        a->values.push_back(v);
    } else {
        a->releaseValue(a->values[static_cast<size_t>(index)]);
        a->values[static_cast<size_t>(index)] = v;
    }
}

void CFArrayRemoveValueAtIndex(CFMutableArrayRef array, CFIndex index) {
    __CFArray* a = asMutableArray(array, "CFArrayRemoveValueAtIndex");
    if (!a || index < 0 || static_cast<size_t>(index) >= a->values.size()) return;
    const void* v = a->values[static_cast<size_t>(index)];
    // The slot goes before the release, because a release may destroy the value and run code that
    // looks at this array again.
    a->values.erase(a->values.begin() + index);
    a->releaseValue(v);
}

void CFArrayRemoveAllValues(CFMutableArrayRef array) {
    __CFArray* a = asMutableArray(array, "CFArrayRemoveAllValues");
    if (!a) return;
    std::vector<const void*> old;
    // Emptied by a swap before the first release, so code run by a release finds an empty array
    // and not half-released slots.
    old.swap(a->values);
    for (const void* v : old)
        a->releaseValue(v);
}
