/*
 * Checks the CF value types one by one: strings, numbers, arrays, dictionaries, data and URLs, and
 * last the reference count under several threads. Besides results, the tests pin down ownership:
 * retain counts, what a copy shares with its source, and which changes a value refuses. CFRef
 * holds the references the tests own, while pointers fetched from containers are borrowed and used
 * only while the container lives. The dictionary tests run at sizes on both sides of the point
 * where lookups change method.
 */
#include "vx/corefoundation/CoreFoundation.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The bytes are read as UTF-8 up to the first NUL. Broken input would give an empty reference, so
// callers pass well-formed text.
CFRef<CFStringRef> str(const char* s) {
    return CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, s, kCFStringEncodingUTF8));
}

} // namespace

// Of the refused inputs, C0 AF is a two-byte spelling of "/", E2 82 lacks its third byte, ED A0 80
// would be the surrogate U+D800, and F5 80 80 80 would lie beyond U+10FFFF.
TEST(CFString, CountsUtf16UnitsAndRefusesBrokenUtf8) {
    // "é" is one unit, U+1F600 is a surrogate pair.
    auto s = str("a\xC3\xA9\xF0\x9F\x98\x80");
    ASSERT_TRUE(s);
    // One unit for "a", one for "é" and two for the pair make 4, although the UTF-8 text has 7
    // bytes.
    EXPECT_EQ(CFStringGetLength(s), 4);
    EXPECT_EQ(CFStringGetCharacterAtIndex(s, 1), 0xE9);
    // The high half of the pair: 0x1F600 - 0x10000 = 0xF600, its upper ten bits are 0x3D, and
    // 0xD800 + 0x3D = 0xD83D.
    EXPECT_EQ(CFStringGetCharacterAtIndex(s, 2), 0xD83D);

    // Overlong, truncated and surrogate encodings are not strings.
    for (const char* bad : {"\xC0\xAF", "\xE2\x82", "\xED\xA0\x80", "\xF5\x80\x80\x80"})
        EXPECT_EQ(CFStringCreateWithCString(nullptr, bad, kCFStringEncodingUTF8), nullptr) << bad;
    // ASCII ends at 0x7F, so this byte is refused and not taken for some other encoding.
    EXPECT_EQ(CFStringCreateWithCString(nullptr, "\x80", kCFStringEncodingASCII), nullptr);

    // Latin-1 decodes; the round trip through UTF-16 keeps every character.
    auto latin =
        CFRef<CFStringRef>(CFStringCreateWithCString(nullptr, "caf\xE9", kCFStringEncodingISOLatin1));
    // The Latin-1 byte E9 is U+00E9, which takes the two bytes C3 A9 in UTF-8.
    EXPECT_EQ(VXCFStringToStd(latin), "caf\xC3\xA9");
    std::vector<UniChar> units(static_cast<size_t>(CFStringGetLength(s)));
    // The range counts UTF-16 units, not characters, so both halves of the pair are copied and can
    // be joined again.
    CFStringGetCharacters(s, CFRangeMake(0, CFStringGetLength(s)), units.data());
    CFRef<CFStringRef> back(
        CFStringCreateWithCharacters(nullptr, units.data(), static_cast<CFIndex>(units.size())));
    EXPECT_TRUE(CFEqual(back, s));
}

TEST(CFString, GetCStringFailsCleanlyWhenItDoesNotFit) {
    auto s = str("hello \xC3\xA9");
    char buf[8] = "xxxxxxx";
    // The text takes 6 + 2 = 8 bytes and needs a ninth for the terminator, one more than the
    // buffer has.
    EXPECT_FALSE(CFStringGetCString(s, buf, sizeof buf, kCFStringEncodingUTF8));
    // On failure the old contents are gone and the buffer is an empty string. A text cut to fit
    // would have ended in the middle of the "é".
    EXPECT_STREQ(buf, "");
    char big[16];
    EXPECT_TRUE(CFStringGetCString(s, big, sizeof big, kCFStringEncodingUTF8));
    EXPECT_STREQ(big, "hello \xC3\xA9");
    EXPECT_FALSE(CFStringGetCString(s, big, sizeof big, kCFStringEncodingASCII)); // é has no ASCII byte
    // In Latin-1 the "é" is a single byte, so the same string that has no ASCII form converts
    // here.
    EXPECT_TRUE(CFStringGetCString(s, big, sizeof big, kCFStringEncodingISOLatin1));
    EXPECT_STREQ(big, "hello \xE9");
}

TEST(CFString, FormatTakesValuesAndPrintfConversions) {
    auto name = str("Scalora");
    int32_t v = 7;
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
    // The arguments are variadic, so nothing converts them: CF values are passed with get(), and
    // the 64-bit number needs its LL suffix to match %lld.
    CFRef<CFStringRef> f(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("%@ %d %05.1f %s %@ %lld%% %x"),
                                                  name.get(), -3, 2.25, "txt", n.get(), 1234567890123LL,
                                                  255u));
    // 2.25 lies exactly between 2.2 and 2.3 and rounds to the even digit; width 5 with zero
    // padding then gives "002.2".
    EXPECT_EQ(VXCFStringToStd(f), "Scalora -3 002.2 txt 7 1234567890123% ff");
}

TEST(CFString, CompareOptions) {
    // Without the option "a" (0x61) would sort after "A" (0x41) and the result would be greater.
    // Ignoring case, "c" against "D" decides.
    EXPECT_EQ(CFStringCompare(CFSTR("abc"), CFSTR("ABD"), kCFCompareCaseInsensitive), kCFCompareLessThan);
    EXPECT_EQ(CFStringCompare(CFSTR("Photo"), CFSTR("photo"), kCFCompareCaseInsensitive), kCFCompareEqualTo);
    // As numbers 10 is more than 9. The next line compares the same names by character, where "1"
    // comes before "9".
    EXPECT_EQ(CFStringCompare(CFSTR("img10"), CFSTR("img9"), kCFCompareNumerically), kCFCompareGreaterThan);
    EXPECT_EQ(CFStringCompare(CFSTR("img10"), CFSTR("img9"), 0), kCFCompareLessThan);
    EXPECT_TRUE(CFStringHasPrefix(CFSTR("--host=photoshop"), CFSTR("--host=")));
    EXPECT_TRUE(CFStringHasSuffix(CFSTR("--host=photoshop"), CFSTR("shop")));
    EXPECT_EQ(CFStringGetIntValue(CFSTR("07")), 7);
    // Text without digits gives 0, so a caller cannot tell it from a real zero by the result.
    EXPECT_EQ(CFStringGetIntValue(CFSTR("--")), 0);
    // CFStringRef is a pointer, so this compares addresses and not text.
    EXPECT_EQ(CFSTR("same"), CFSTR("same")); // constants are interned
}

TEST(CFNumber, KeepsIntegerAndRealApartAndReportsLoss) {
    int64_t big = 5'000'000'000LL;
    CFRef<CFNumberRef> i(CFNumberCreate(nullptr, kCFNumberSInt64Type, &big));
    double half = 2.5;
    CFRef<CFNumberRef> r(CFNumberCreate(nullptr, kCFNumberDoubleType, &half));
    EXPECT_FALSE(CFNumberIsFloatType(i));
    EXPECT_TRUE(CFNumberIsFloatType(r));

    int32_t small = 0;
    // 5000000000 does not fit in 32 bits. The call reports the loss by returning false, yet still
    // writes the nearest value it can hold.
    EXPECT_FALSE(CFNumberGetValue(i, kCFNumberSInt32Type, &small)); // clamped
    EXPECT_EQ(small, INT32_MAX);
    // Also false with a value written: 2.5 becomes 2.
    EXPECT_FALSE(CFNumberGetValue(r, kCFNumberSInt32Type, &small)); // fraction dropped
    EXPECT_EQ(small, 2);
    double d = 0;
    // Below 2 to the 53rd, so a double holds the integer exactly and no loss is reported.
    EXPECT_TRUE(CFNumberGetValue(i, kCFNumberDoubleType, &d));
    EXPECT_EQ(d, 5e9);

    int32_t three = 3;
    double threeReal = 3.0;
    CFRef<CFNumberRef> a(CFNumberCreate(nullptr, kCFNumberSInt32Type, &three));
    CFRef<CFNumberRef> b(CFNumberCreate(nullptr, kCFNumberDoubleType, &threeReal));
    EXPECT_TRUE(CFEqual(a, b));
    // Equal values must hash alike, or a dictionary could miss a number key that was stored as the
    // other kind.
    EXPECT_EQ(CFHash(a), CFHash(b));
    EXPECT_EQ(CFNumberCompare(a, r, nullptr), kCFCompareGreaterThan);
}

TEST(CFContainers, RetainTheirValuesAndReleaseThemOnce) {
    auto v = str("value");
    {
        CFRef<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        CFArrayAppendValue(a, v);
        CFArrayAppendValue(a, v);
        // One reference is held by v and one for each of the two places in the array.
        EXPECT_EQ(CFGetRetainCount(v), 3);
        CFArrayRemoveValueAtIndex(a, 0);
        EXPECT_EQ(CFGetRetainCount(v), 2);
        CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
        CFDictionarySetValue(d, CFSTR("k"), v);
        CFDictionarySetValue(d, CFSTR("k"), v); // replacing keeps one reference
        // One each for v, the array's remaining place and the dictionary. A replace that kept the
        // old value's reference would show 4 here.
        EXPECT_EQ(CFGetRetainCount(v), 3);
    }
    // The containers died with the block, and what they held was released exactly once.
    EXPECT_EQ(CFGetRetainCount(v), 1);

    // Plain-pointer arrays hold and compare addresses.
    int x = 0, y = 0;
    // Without callbacks the array does no retaining. That is needed here, because the address of
    // an int is not a CF object and must never reach CFRetain.
    CFRef<CFMutableArrayRef> raw(CFArrayCreateMutable(nullptr, 0, nullptr));
    CFArrayAppendValue(raw, &x);
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(raw, CFRangeMake(0, 1), &x), 0);
    // y has the same value as x, so finding it would mean that contents were compared instead of
    // addresses.
    EXPECT_EQ(CFArrayGetFirstIndexOfValue(raw, CFRangeMake(0, 1), &y), kCFNotFound);
    // An index past the end gives null.
    EXPECT_EQ(CFArrayGetValueAtIndex(raw, 5), nullptr);
}

TEST(CFContainers, DictionaryKeepsInsertionOrderAndFindsKeysWhenLarge) {
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(
        nullptr, 0, &kCFCopyStringDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    // Counts down, so the order of insertion differs from the numeric order of the keys and cannot
    // be mistaken for it.
    for (int i = 99; i >= 0; --i) {
        CFRef<CFStringRef> k(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &i));
        // The dictionary retains both, since k and n release their own references at the end of
        // each pass.
        CFDictionarySetValue(d, k, n);
    }
    EXPECT_EQ(CFDictionaryGetCount(d), 100);
    std::vector<const void*> keys(100);
    // The keys come back borrowed, and a null pointer skips the values.
    CFDictionaryGetKeysAndValues(d, keys.data(), nullptr);
    EXPECT_EQ(VXCFStringToStd(static_cast<CFStringRef>(keys[0])), "key99");
    EXPECT_EQ(VXCFStringToStd(static_cast<CFStringRef>(keys[99])), "key0");
    // Taken from the middle on purpose for the checks below: they look up both neighbours, 49 and
    // 51, and both ends.
    CFDictionaryRemoveValue(d, CFSTR("key50"));
    int out = -1;
    for (int i : {0, 49, 51, 99}) {
        CFRef<CFStringRef> k(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i));
        ASSERT_TRUE(
            CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(d, k)), kCFNumberIntType, &out));
        EXPECT_EQ(out, i);
    }
    EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("key50")));

    // A mutable key is copied, so changing it later does not corrupt the dictionary.
    CFRef<CFMutableStringRef> mk(CFStringCreateMutable(nullptr, 0));
    CFStringAppend(mk, CFSTR("mutable"));
    CFDictionarySetValue(d, mk, kCFBooleanTrue);
    // Had the dictionary kept this very object, the stored key would now read "mutable-changed"
    // and the lookup below would miss it.
    CFStringAppend(mk, CFSTR("-changed"));
    EXPECT_TRUE(CFDictionaryContainsKey(d, CFSTR("mutable")));
}

TEST(CFContainers, DictionaryIndexFindsEveryKeyAsItGrowsAndShrinks) {
    // Keys compared as strings, and keys that are only addresses (no
    // callbacks: hashed by address), past several rebuilds of the index.
    static char marks[300];
    // The first pass uses string keys, the second the addresses of 300 chars, whose contents never
    // matter.
    for (const bool byAddress : {false, true}) {
        CFRef<CFMutableDictionaryRef> d(
            byAddress ? CFDictionaryCreateMutable(nullptr, 4, nullptr, nullptr)
                      : CFDictionaryCreateMutable(nullptr, 4, &kCFTypeDictionaryKeyCallBacks,
                                                  &kCFTypeDictionaryValueCallBacks));
        // Owns the key strings for the whole pass, because keyOf hands out bare pointers into it.
        std::vector<CFRef<CFStringRef>> names;
        auto keyOf = [&](int i) -> const void* {
            return byAddress ? static_cast<const void*>(&marks[i]) : names[size_t(i)].get();
        };
        for (int i = 0; i < 300; ++i)
            names.emplace_back(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("k%d"), i));
        // The second set in each pass uses key i / 2, which is already present: at i = 5 that is
        // key 2. The count must therefore be i + 1 and not grow twice.
        for (int i = 0; i < 300; ++i) {
            CFDictionarySetValue(d, keyOf(i),
                                 byAddress ? &marks[i] : static_cast<const void*>(kCFBooleanTrue));
            // Setting a present key again replaces it: the count stays.
            CFDictionarySetValue(d, keyOf(i / 2),
                                 byAddress ? &marks[i / 2] : static_cast<const void*>(kCFBooleanTrue));
            ASSERT_EQ(CFDictionaryGetCount(d), i + 1) << byAddress;
        }
        // Every other key removed: the rest are found, the removed are not.
        for (int i = 0; i < 300; i += 2)
            CFDictionaryRemoveValue(d, keyOf(i));
        // The 150 even keys are gone. The loop below must find each odd key even where a removed
        // one stood before it in the search.
        EXPECT_EQ(CFDictionaryGetCount(d), 150);
        for (int i = 0; i < 300; ++i) {
            EXPECT_EQ(CFDictionaryContainsKey(d, keyOf(i)), i % 2 == 1) << i << " " << byAddress;
            if (!byAddress) {
                // An equal string at another address finds the same entry.
                CFRef<CFStringRef> again(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("k%d"), i));
                EXPECT_EQ(CFDictionaryContainsKey(d, again.get()), i % 2 == 1) << i;
            }
        }
        // Made after the removals, so the copy has to find its keys in a dictionary that has had
        // gaps.
        CFRef<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, d));
        for (int i = 1; i < 300; i += 2)
            EXPECT_TRUE(CFDictionaryContainsKey(copy.get(), keyOf(i))) << i << " " << byAddress;
        CFDictionaryRemoveAllValues(d);
        EXPECT_EQ(CFDictionaryGetCount(d), 0);
        // Emptying must also clear the lookup, or a stale entry could still answer. The set that
        // follows shows the dictionary can be used again.
        EXPECT_FALSE(CFDictionaryContainsKey(d, keyOf(1)));
        CFDictionarySetValue(d, keyOf(7), byAddress ? &marks[7] : static_cast<const void*>(kCFBooleanTrue));
        EXPECT_TRUE(CFDictionaryContainsKey(d, keyOf(7)));
    }
}

TEST(CFContainers, DictionaryCopiesKeepEveryEntryInOrderAndFindThem) {
    // Below and above the size where lookups go through the hash index.
    for (int size : {0, 3, 15, 16, 17, 40}) {
        CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                  &kCFTypeDictionaryValueCallBacks));
        // Inserted from the highest number down: at size 3 the order is key2, key1, key0, so
        // position i holds key number size - 1 - i.
        for (int i = size - 1; i >= 0; --i) {
            CFRef<CFStringRef> k(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i));
            CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &i));
            CFDictionarySetValue(d, k, n);
        }
        CFRef<CFDictionaryRef> copy(CFDictionaryCreateCopy(nullptr, d));
        CFRef<CFMutableDictionaryRef> mutableCopy(CFDictionaryCreateMutableCopy(nullptr, 0, d));
        // Goes through the property list code instead of the dictionary's own copy calls, but must
        // keep the same order and contents.
        CFRef<CFPropertyListRef> deep(
            CFPropertyListCreateDeepCopy(nullptr, d, kCFPropertyListMutableContainers));
        for (CFDictionaryRef c : {copy.get(), static_cast<CFDictionaryRef>(mutableCopy.get()),
                                  static_cast<CFDictionaryRef>(deep.get())}) {
            ASSERT_TRUE(c) << size;
            EXPECT_EQ(CFDictionaryGetCount(c), size);
            EXPECT_TRUE(CFEqual(c, d)) << size;
            // One place more than needed, so that at size 0 the vector still has storage behind
            // data().
            std::vector<const void*> keys(size_t(size) + 1);
            CFDictionaryGetKeysAndValues(c, keys.data(), nullptr);
            for (int i = 0; i < size; ++i) {
                EXPECT_EQ(VXCFStringToStd(static_cast<CFStringRef>(keys[size_t(i)])),
                          "key" + std::to_string(size - 1 - i));
                CFRef<CFStringRef> k(CFStringCreateWithFormat(nullptr, nullptr, CFSTR("key%d"), i));
                int out = -1;
                ASSERT_TRUE(CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(c, k)),
                                             kCFNumberIntType, &out));
                EXPECT_EQ(out, i);
            }
            EXPECT_FALSE(CFDictionaryContainsKey(c, CFSTR("absent")));
        }
        // The mutable copy takes new keys and replaces values of its own.
        CFDictionarySetValue(mutableCopy, CFSTR("key0"), kCFBooleanTrue);
        CFDictionarySetValue(mutableCopy, CFSTR("added"), kCFBooleanFalse);
        // At size 3 key0 is replaced and only "added" is new, giving 4. At size 0 key0 is new as
        // well, giving 0 + 1 + 1 = 2.
        EXPECT_EQ(CFDictionaryGetCount(mutableCopy), size + 1 + (size == 0 ? 1 : 0));
        EXPECT_EQ(CFDictionaryGetValue(mutableCopy, CFSTR("key0")), kCFBooleanTrue);
        // The changes above went to the mutable copy, so the source keeps its own count.
        EXPECT_EQ(CFDictionaryGetCount(d), size);
    }
}

TEST(CFContainers, ImmutableValuesRefuseChanges) {
    const void* values[] = {CFSTR("a")};
    CFRef<CFArrayRef> a(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    // The cast gets past the compiler; the refusal must come from the value at run time.
    CFArrayAppendValue(const_cast<CFMutableArrayRef>(a.get()), CFSTR("b"));
    EXPECT_EQ(CFArrayGetCount(a), 1);
    CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("ab"), 2));
    CFDataAppendBytes(const_cast<CFMutableDataRef>(d.get()), reinterpret_cast<const UInt8*>("c"), 1);
    EXPECT_EQ(CFDataGetLength(d), 2);
    // A copy of an immutable value is the value itself.
    CFRef<CFArrayRef> c(CFArrayCreateCopy(nullptr, a));
    // Nothing can change the array, so sharing it cannot be noticed and the copy is just one more
    // reference.
    EXPECT_EQ(c.get(), a.get());
}

TEST(CFData, ASharedBufferIsReadWithoutACopyAndBehavesAsAnyData) {
    // The elements are const, so every holder of the buffer may read it at the same time.
    auto buffer = std::make_shared<const std::vector<UInt8>>(std::vector<UInt8>{1, 2, 3, 250});
    CFRef<CFDataRef> shared(VXCFDataCreateShared(buffer));
    ASSERT_TRUE(shared);
    EXPECT_EQ(CFDataGetLength(shared), 4);
    EXPECT_EQ(CFDataGetBytePtr(shared), buffer->data()) << "the value copied its buffer";
    // Hands back the same shared pointer, not an equal buffer; the comparison is by address.
    EXPECT_EQ(VXCFDataGetShared(shared), buffer);
    UInt8 part[2] = {};
    // Two bytes from offset 2, so part becomes {3, 250}.
    CFDataGetBytes(shared, CFRange{2, 2}, part);
    EXPECT_EQ(part[1], 250);
    // Equal to (and hashed as) the same bytes made the ordinary way, which
    // have no shared buffer.
    CFRef<CFDataRef> plain(CFDataCreate(nullptr, buffer->data(), 4));
    EXPECT_TRUE(CFEqual(shared, plain));
    // The hash must depend on the bytes alone and not on where they are kept, or equal data would
    // be missed as a key.
    EXPECT_EQ(CFHash(shared), CFHash(plain));
    EXPECT_FALSE(VXCFDataGetShared(plain));
    // Immutable: changes are refused, a deep copy keeps the buffer, a
    // mutable copy has bytes of its own.
    CFDataAppendBytes(const_cast<CFMutableDataRef>(shared.get()), part, 1);
    EXPECT_EQ(CFDataGetLength(shared), 4);
    const void* keys[] = {CFSTR("Data")};
    const void* values[] = {shared.get()};
    CFRef<CFDictionaryRef> dict(CFDictionaryCreate(nullptr, keys, values, 1, &kCFTypeDictionaryKeyCallBacks,
                                                   &kCFTypeDictionaryValueCallBacks));
    CFRef<CFDictionaryRef> deep(
        CFDictionaryRef(CFPropertyListCreateDeepCopy(nullptr, dict, kCFPropertyListMutableContainers)));
    // The data cannot change and mutable leaves were not asked for, so the deep copy passes the
    // same buffer on.
    EXPECT_EQ(VXCFDataGetShared(CFDataRef(CFDictionaryGetValue(deep, CFSTR("Data")))), buffer);
    CFRef<CFMutableDataRef> mine(CFDataCreateMutableCopy(nullptr, 0, shared));
    CFDataGetMutableBytePtr(mine)[0] = 9;
    // The 9 went into the copy's own bytes. Writing through to the buffer would have changed every
    // value that shares it.
    EXPECT_EQ((*buffer)[0], 1);
    // Archived and read back as its bytes.
    CFRef<CFDataRef> archived(
        CFPropertyListCreateData(nullptr, dict, kCFPropertyListXMLFormat_v1_0, 0, nullptr));
    ASSERT_TRUE(archived);
    CFRef<CFDictionaryRef> back(CFDictionaryRef(
        CFPropertyListCreateWithData(nullptr, archived, kCFPropertyListImmutable, nullptr, nullptr)));
    ASSERT_TRUE(back);
    // Compared with the ordinary data: after a trip through XML the bytes are what remains,
    // whatever held them before.
    EXPECT_TRUE(CFEqual(CFDictionaryGetValue(back, CFSTR("Data")), plain));
    // An empty buffer, or none, is empty data.
    CFRef<CFDataRef> none(VXCFDataCreateShared(nullptr));
    EXPECT_EQ(CFDataGetLength(none), 0);
}

TEST(CFURL, FilePathsRoundTripAndRefuseEmbeddedNul) {
    auto path = str("/tmp/My Photos/caf\xC3\xA9 #1.jpg");
    CFRef<CFURLRef> u(CFURLCreateWithFileSystemPath(nullptr, path, kCFURLPOSIXPathStyle, false));
    ASSERT_TRUE(u);
    // The space, both bytes of the "é" and the "#" are percent-encoded. A bare "#" would start a
    // fragment and cut the name.
    EXPECT_EQ(VXCFStringToStd(CFURLGetString(u)), "file:///tmp/My%20Photos/caf%C3%A9%20%231.jpg");
    char buf[256];
    ASSERT_TRUE(CFURLGetFileSystemRepresentation(u, true, reinterpret_cast<UInt8*>(buf), sizeof buf));
    EXPECT_STREQ(buf, "/tmp/My Photos/caf\xC3\xA9 #1.jpg");
    // Five bytes cannot hold the path, and the call fails instead of giving a shortened one.
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(u, true, reinterpret_cast<UInt8*>(buf), 5));
    CFRef<CFStringRef> last(CFURLCopyLastPathComponent(u));
    // Names come back decoded, as they are on disk, unlike the URL's own text.
    EXPECT_EQ(VXCFStringToStd(last), "caf\xC3\xA9 #1.jpg");
    CFRef<CFStringRef> ext(CFURLCopyPathExtension(u));
    EXPECT_EQ(VXCFStringToStd(ext), "jpg");

    CFRef<CFURLRef> dir(CFURLCreateCopyDeletingLastPathComponent(nullptr, u));
    EXPECT_TRUE(CFURLHasDirectoryPath(dir));
    CFRef<CFURLRef> again(CFURLCreateCopyAppendingPathComponent(nullptr, dir, CFSTR("b.tif"), false));
    CFRef<CFStringRef> p(CFURLCopyFileSystemPath(again, kCFURLPOSIXPathStyle));
    // The folder keeps its trailing slash, and appending must not add a second one.
    EXPECT_EQ(VXCFStringToStd(p), "/tmp/My Photos/b.tif");

    // "%00" would cut the path short when handed to the system.
    CFRef<CFURLRef> nul(CFURLCreateWithString(nullptr, CFSTR("file:///tmp/a%00.jpg"), nullptr));
    // The URL itself is accepted; only turning it into a path is refused.
    ASSERT_TRUE(nul);
    EXPECT_FALSE(CFURLGetFileSystemRepresentation(nul, true, reinterpret_cast<UInt8*>(buf), sizeof buf));
    EXPECT_EQ(CFURLCopyFileSystemPath(nul, kCFURLPOSIXPathStyle), nullptr);
    // Not URLs, or not file URLs.
    EXPECT_EQ(CFURLCreateWithString(nullptr, CFSTR("no scheme here"), nullptr), nullptr);
    CFRef<CFURLRef> web(CFURLCreateWithString(nullptr, CFSTR("https://example.org/x"), nullptr));
    EXPECT_FALSE(CFURLIsFileURL(web));
    // The URL is valid but names no local file, so there is no path to give, not even "/x".
    EXPECT_EQ(CFURLCopyFileSystemPath(web, kCFURLPOSIXPathStyle), nullptr);
}

TEST(CFBase, RetainReleaseAcrossThreads) {
    auto s = str("shared");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                // The string stays alive throughout, since s holds its reference until the threads
                // are joined.
                CFRetain(s);
                EXPECT_EQ(CFStringGetLength(s), 6);
                CFRelease(s);
            }
        });
    for (auto& th : threads)
        th.join();
    // Each of the 40000 retains has its release. A count that was not atomic could lose updates
    // and end at another number, or free the string early.
    EXPECT_EQ(CFGetRetainCount(s), 1);
}
