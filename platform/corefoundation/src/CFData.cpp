/*
 * Implements byte buffers and dates. A data value either owns its bytes or refers to a shared
 * immutable vector, and readers go through view() so that they need not care which. Here the
 * shared form is made only for immutable values, so the functions that modify work on the owned
 * bytes directly, after asMutableData has checked the reference. Dates hold a single count of
 * seconds and are turned into calendar form only when described.
 */
#include "cf_private.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace {

// Null gives null quietly; a value of another type is reported under the caller's name as well.
const __CFData* asData(CFDataRef d, const char* fn) {
    if (!d) return nullptr;
    if (!cfIs(d, kCFDataTypeID)) {
        cfMisuse(fn, "not a data value");
        return nullptr;
    }
    return reinterpret_cast<const __CFData*>(d);
}

__CFData* asMutableData(CFMutableDataRef d, const char* fn) {
    if (!asData(d, fn)) return nullptr;
    if (!cfObject(d)->mutableValue) {
        cfMisuse(fn, "the data value is immutable");
        return nullptr;
    }
    return reinterpret_cast<__CFData*>(d);
}

} // namespace

bool __CFData::equals(const CFObject& other) const {
    // Compares contents, so a shared value and an owning one with the same bytes are equal.
    return view() == static_cast<const __CFData&>(other).view();
}
CFHashCode __CFData::hash() const {
    const std::vector<UInt8>& bytes = view();
    // At most the first 80 bytes are hashed, which bounds the cost for large buffers. Mixing in
    // the size separates many buffers that begin alike, and equal contents still hash alike.
    return cfHashBytes(bytes.data(), std::min<size_t>(bytes.size(), 80)) ^ bytes.size();
}

void __CFData::describe(std::string& out, int) const {
    char buf[8];
    const std::vector<UInt8>& bytes = view();
    out += '<';
    // Prints at most 64 bytes as two hex digits each: the bytes 01 and FF give "<01ff>". Longer
    // data ends in "...".
    for (size_t i = 0; i < bytes.size() && i < 64; ++i) {
        std::snprintf(buf, sizeof buf, "%02x", bytes[i]);
        out += buf;
    }
    if (bytes.size() > 64) out += "...";
    out += '>';
}

CFTypeID CFDataGetTypeID() {
    return kCFDataTypeID;
}

CFDataRef CFDataCreate(CFAllocatorRef, const UInt8* bytes, CFIndex length) {
    // Null bytes are accepted only with length 0, which makes an empty value.
    if (length < 0 || (!bytes && length > 0)) return nullptr;
    auto* d = new __CFData(false);
    if (length > 0) d->bytes.assign(bytes, bytes + length);
    return d;
}

CFDataRef VXCFDataCreateShared(std::shared_ptr<const std::vector<UInt8>> bytes) {
    auto* d = new __CFData(false);
    // Takes a reference to the vector and copies no bytes. For null or empty input the shared
    // pointer stays unset and the value is simply empty.
    if (bytes && !bytes->empty()) d->shared = std::move(bytes);
    return d;
}

std::shared_ptr<const std::vector<UInt8>> VXCFDataGetShared(CFDataRef data) {
    const __CFData* d = asData(data, "VXCFDataGetShared");
    // The result is null for data that owns its bytes, so callers need to be ready to read those
    // through CFDataGetBytePtr.
    return d ? d->shared : nullptr;
}

CFDataRef CFDataCreateCopy(CFAllocatorRef, CFDataRef data) {
    const __CFData* d = asData(data, "CFDataCreateCopy");
    if (!d) return nullptr;
    // Immutable data is shared by adding a reference; only mutable data has to be duplicated.
    if (!d->mutableValue) return static_cast<CFDataRef>(CFRetain(data));
    auto* c = new __CFData(false);
    c->bytes = d->bytes;
    return c;
}

CFMutableDataRef CFDataCreateMutable(CFAllocatorRef, CFIndex capacity) {
    auto* d = new __CFData(true);
    if (capacity > 0) d->bytes.reserve(static_cast<size_t>(capacity));
    return d;
}

CFMutableDataRef CFDataCreateMutableCopy(CFAllocatorRef, CFIndex, CFDataRef data) {
    auto* c = new __CFData(true);
    // Reading through view() copies shared bytes into the new value's own storage, where they may
    // be changed. Null or a wrong type leaves the new value empty.
    if (const __CFData* d = asData(data, "CFDataCreateMutableCopy")) c->bytes = d->view();
    return c;
}

CFIndex CFDataGetLength(CFDataRef data) {
    const __CFData* d = asData(data, "CFDataGetLength");
    return d ? static_cast<CFIndex>(d->view().size()) : 0;
}

const UInt8* CFDataGetBytePtr(CFDataRef data) {
    const __CFData* d = asData(data, "CFDataGetBytePtr");
    // The pointer belongs to the data value. For mutable data, a later change of length may move
    // the bytes and leave it dangling.
    return d ? d->view().data() : nullptr;
}

UInt8* CFDataGetMutableBytePtr(CFMutableDataRef data) {
    __CFData* d = asMutableData(data, "CFDataGetMutableBytePtr");
    return d ? d->bytes.data() : nullptr;
}

void CFDataGetBytes(CFDataRef data, CFRange range, UInt8* buffer) {
    const __CFData* d = asData(data, "CFDataGetBytes");
    // The range must lie wholly within the data, otherwise the buffer is left untouched.
    if (!d || !buffer || range.location < 0 || range.length < 0 ||
        static_cast<size_t>(range.location + range.length) > d->view().size())
        return;
    std::memcpy(buffer, d->view().data() + range.location, static_cast<size_t>(range.length));
}

void CFDataSetLength(CFMutableDataRef data, CFIndex length) {
    __CFData* d = asMutableData(data, "CFDataSetLength");
    // Growing fills the new bytes with zero, and shrinking drops the tail.
    if (d && length >= 0) d->bytes.resize(static_cast<size_t>(length), 0);
}

void CFDataIncreaseLength(CFMutableDataRef data, CFIndex extra) {
    __CFData* d = asMutableData(data, "CFDataIncreaseLength");
    if (d && extra > 0) d->bytes.resize(d->bytes.size() + static_cast<size_t>(extra), 0);
}

void CFDataAppendBytes(CFMutableDataRef data, const UInt8* bytes, CFIndex length) {
    __CFData* d = asMutableData(data, "CFDataAppendBytes");
    // The source must lie outside this value's own bytes, as a vector cannot insert a range of
    // itself.
    if (d && bytes && length > 0) d->bytes.insert(d->bytes.end(), bytes, bytes + length);
}

void CFDataReplaceBytes(CFMutableDataRef data, CFRange range, const UInt8* bytes, CFIndex length) {
    __CFData* d = asMutableData(data, "CFDataReplaceBytes");
    if (!d || range.location < 0 || range.length < 0 || length < 0 ||
        static_cast<size_t>(range.location + range.length) > d->bytes.size())
        return;
    auto first = d->bytes.begin() + range.location;
    // The old range is erased first, then the new bytes go in at the same offset, so the lengths
    // may differ. Replacing {1, 2} in 01 02 03 04 with AA gives 01 AA 04. With null bytes or
    // length 0 this is a plain deletion.
    d->bytes.erase(first, first + range.length);
    if (bytes && length > 0) d->bytes.insert(d->bytes.begin() + range.location, bytes, bytes + length);
}

// Dates.

bool __CFDate::equals(const CFObject& other) const {
    return at == static_cast<const __CFDate&>(other).at;
}
CFHashCode __CFDate::hash() const {
    return cfHashBytes(&at, sizeof at);
}

void __CFDate::describe(std::string& out, int) const {
    // Shifts from the 2001 reference date to the 1970 epoch. The floor matters before 1970, where
    // a cast alone would round towards zero: -0.5 must become -1, the last second of 1969.
    std::time_t t = static_cast<std::time_t>(std::floor(at + kCFAbsoluteTimeIntervalSince1970));
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
    out += buf;
}

CFTypeID CFDateGetTypeID() {
    return kCFDateTypeID;
}

CFAbsoluteTime CFAbsoluteTimeGetCurrent() {
    using namespace std::chrono;
    // This is wall-clock time, so it can jump, even backwards, when the system clock is set.
    double unix = duration_cast<duration<double>>(system_clock::now().time_since_epoch()).count();
    return unix - kCFAbsoluteTimeIntervalSince1970;
}

CFDateRef CFDateCreate(CFAllocatorRef, CFAbsoluteTime at) {
    return new __CFDate(at);
}

CFAbsoluteTime CFDateGetAbsoluteTime(CFDateRef date) {
    // A value of another type reads as 0, which is also a real date, the reference date itself.
    if (!cfIs(date, kCFDateTypeID)) return 0;
    return reinterpret_cast<const __CFDate*>(date)->at;
}

CFComparisonResult CFDateCompare(CFDateRef a, CFDateRef b, void*) {
    CFAbsoluteTime x = CFDateGetAbsoluteTime(a), y = CFDateGetAbsoluteTime(b);
    // Equal means neither less nor greater, so a NaN time compares as equal to any other.
    return x < y ? kCFCompareLessThan : x > y ? kCFCompareGreaterThan : kCFCompareEqualTo;
}
