/*
 * Checks how property lists are written as XML, read back, deep copied and refused. The helpers
 * turn std::string into CFData and back and run the reader, handing on its error text, so that
 * most tests work on plain strings. Bad input must give a null value together with a reason, and
 * good input a value without one. The last test builds the same values twice, as CF objects and as
 * libplist nodes, and compares the two texts byte for byte.
 */
#include "vx/corefoundation/CoreFoundation.h"

#include <gtest/gtest.h>
#include <plist/plist.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <vector>
#include <string>

namespace {

// The length comes from the string's size, not from a terminator, so bytes after an embedded NUL
// reach the reader too.
CFRef<CFDataRef> data(const std::string& s) {
    return CFRef<CFDataRef>(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(s.data()), static_cast<CFIndex>(s.size())));
}

// Copies by length, so the result may hold NULs and outlives the data. The argument must not be
// null, which is why callers assert the writer's result first.
std::string text(CFDataRef d) {
    return std::string(reinterpret_cast<const char*>(CFDataGetBytePtr(d)),
                       static_cast<size_t>(CFDataGetLength(d)));
}

// Returns an empty reference when the reader refuses the text. When error is given it is
// overwritten on each call, and tests rely on it being empty after a successful read.
CFRef<CFPropertyListRef> parse(const std::string& xml, CFOptionFlags mutability = kCFPropertyListImmutable,
                               std::string* error = nullptr) {
    CFStringRef err = nullptr;
    // The temporary CFData lives to the end of this statement, which covers the whole parse; the
    // value has to stand on its own afterwards.
    CFRef<CFPropertyListRef> p(CFPropertyListCreateFromXMLData(nullptr, data(xml), mutability, &err));
    if (error) *error = VXCFStringToStd(err);
    // The reason comes back owned by the caller. It is released after the copy above, and the null
    // check is needed because CFRelease does not take null.
    if (err) CFRelease(err);
    return p;
}

// Puts 60 characters before the body: 39 for the XML declaration with its line feed and 21 for the
// opening plist tag. A cut at 60 therefore keeps nothing of the body.
std::string wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>";
}

} // namespace

TEST(CFPropertyList, RoundTripKeepsTypesValuesAndKeyOrder) {
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    // Outside the 32-bit range, so a writer or reader that narrowed integers would change it.
    int64_t neg = -5'000'000'000LL;
    double tenth = 0.1, whole = 3.0;
    CFRef<CFNumberRef> n1(CFNumberCreate(nullptr, kCFNumberSInt64Type, &neg));
    CFRef<CFNumberRef> n2(CFNumberCreate(nullptr, kCFNumberDoubleType, &tenth));
    CFRef<CFNumberRef> n3(CFNumberCreate(nullptr, kCFNumberDoubleType, &whole));
    // The explicit length keeps all four bytes; taken as a C string the literal would end at its
    // first byte.
    CFRef<CFDataRef> bytes = data(std::string("\0\1\2\xff", 4));
    // Seconds from the start of 2001: 662688000 / 86400 = 7670 days, which is
    // 2022-01-01T00:00:00Z. A whole second is used because the XML date form carries no fraction.
    CFRef<CFDateRef> date(CFDateCreate(nullptr, 662688000.0));
    CFRef<CFStringRef> s(VXCFStringCreateFromStd("a<b & \"c\" \xC3\xA9"));
    CFRef<CFMutableArrayRef> arr(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(arr, s);
    CFArrayAppendValue(arr, kCFBooleanFalse);
    CFDictionarySetValue(d, CFSTR("zeta"), n1);
    CFDictionarySetValue(d, CFSTR("alpha"), n2);
    CFDictionarySetValue(d, CFSTR("whole"), n3);
    CFDictionarySetValue(d, CFSTR("data"), bytes);
    CFDictionarySetValue(d, CFSTR("date"), date);
    CFDictionarySetValue(d, CFSTR("list"), arr);
    CFDictionarySetValue(d, CFSTR("yes"), kCFBooleanTrue);

    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d));
    ASSERT_TRUE(xml);
    std::string t = text(xml);
    EXPECT_NE(t.find("<integer>-5000000000</integer>"), std::string::npos) << t;
    EXPECT_NE(t.find("<real>3</real>"), std::string::npos) << t; // a whole real stays a real
    // zeta was set first, so it must come first in the text. Sorted keys would put alpha ahead.
    EXPECT_LT(t.find("zeta"), t.find("alpha"));

    auto back = parse(t);
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back, d));
    // Borrowed from back, so it is valid only while back lives.
    auto r = static_cast<CFDictionaryRef>(back.get());
    // Equality alone would not show a changed type, since an integer 3 and a real 3.0 compare
    // equal. The two kinds are therefore checked one by one.
    EXPECT_FALSE(CFNumberIsFloatType(static_cast<CFNumberRef>(CFDictionaryGetValue(r, CFSTR("zeta")))));
    EXPECT_TRUE(CFNumberIsFloatType(static_cast<CFNumberRef>(CFDictionaryGetValue(r, CFSTR("whole")))));
    double got = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(CFDictionaryGetValue(r, CFSTR("alpha"))), kCFNumberDoubleType,
                     &got);
    // Holds only if the writer gives enough digits for the reader to arrive at the same double
    // again.
    EXPECT_EQ(got, 0.1); // exact, not a rounded decimal
}

TEST(CFPropertyList, MutabilityOptionGivesMutableContainers) {
    auto p = parse(wrap("<dict><key>a</key><array><integer>1</integer></array></dict>"),
                   kCFPropertyListMutableContainers);
    ASSERT_TRUE(p);
    // The cast only satisfies the type of the setter. Whether the change is taken depends on the
    // option the value was read with.
    auto d = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(p.get()));
    CFDictionarySetValue(d, CFSTR("b"), kCFBooleanTrue);
    EXPECT_EQ(CFDictionaryGetCount(d), 2);
    auto immutable = parse(wrap("<dict><key>a</key><true/></dict>"));
    CFDictionarySetValue(const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(immutable.get())),
                         CFSTR("b"), kCFBooleanTrue);
    // The same cast on a value read with the default option: the set is ignored without a crash,
    // and the single entry stays.
    EXPECT_EQ(CFDictionaryGetCount(static_cast<CFDictionaryRef>(immutable.get())), 1);
}

TEST(CFPropertyList, DeepCopiesAreIndependentAndShareOnlyWhatCannotChange) {
    CFRef<CFDataRef> fixed = data("pixels");
    CFRef<CFMutableDataRef> growing(CFDataCreateMutable(nullptr, 0));
    CFDataAppendBytes(growing, reinterpret_cast<const UInt8*>("ab"), 2);
    CFRef<CFMutableArrayRef> list(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(list, growing);
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(d, CFSTR("fixed"), fixed);
    CFDictionarySetValue(d, CFSTR("list"), list);

    for (const CFOptionFlags option :
         {kCFPropertyListMutableContainers, kCFPropertyListMutableContainersAndLeaves}) {
        SCOPED_TRACE(int(option));
        CFRef<CFPropertyListRef> copy(CFPropertyListCreateDeepCopy(nullptr, d, option));
        ASSERT_TRUE(copy);
        EXPECT_TRUE(CFEqual(d, copy));
        auto c = const_cast<CFMutableDictionaryRef>(static_cast<CFDictionaryRef>(copy.get()));
        const auto copied = static_cast<CFDataRef>(CFDictionaryGetValue(c, CFSTR("fixed")));
        // With mutable containers only, the fixed data is shared, so both sides are true. With
        // mutable leaves too, the copy must hold another object, so both sides are false.
        EXPECT_EQ(option == kCFPropertyListMutableContainers, copied == fixed.get());
        // A change to the original's mutable parts does not reach the copy.
        CFDataAppendBytes(growing, reinterpret_cast<const UInt8*>("c"), 1);
        const auto copiedList = static_cast<CFArrayRef>(CFDictionaryGetValue(c, CFSTR("list")));
        // growing now reads "abc" while the copy still has "ab". This holds for both options: a
        // leaf that can change is copied even when only containers were asked to be mutable.
        EXPECT_EQ("ab", text(static_cast<CFDataRef>(CFArrayGetValueAtIndex(copiedList, 0))));
        // Cuts growing back to "ab", because d holds this very object and the next pass must start
        // from the same contents.
        CFDataSetLength(growing, 2);
        // The copy's containers are its own.
        CFDictionarySetValue(c, CFSTR("more"), kCFBooleanTrue);
        EXPECT_FALSE(CFDictionaryContainsKey(d, CFSTR("more")));
    }

    // What a property list cannot hold gives no copy.
    CFRef<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("file:///tmp/x"), nullptr));
    // Comes last, since from here on d can no longer be copied at all. The dictionary itself takes
    // any CF value; the refusal belongs to the property list calls.
    CFDictionarySetValue(d, CFSTR("url"), url);
    EXPECT_EQ(nullptr, CFPropertyListCreateDeepCopy(nullptr, d, kCFPropertyListMutableContainers));
}

TEST(CFPropertyList, WritingRefusesValuesThatAreNotPropertyLists) {
    CFRef<CFURLRef> url(CFURLCreateWithString(nullptr, CFSTR("file:///tmp/x"), nullptr));
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(d, CFSTR("url"), url);
    EXPECT_EQ(CFPropertyListCreateXMLData(nullptr, d), nullptr);
    EXPECT_FALSE(CFPropertyListIsValid(d, kCFPropertyListXMLFormat_v1_0));

    CFRef<CFMutableDictionaryRef> numKey(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                   &kCFTypeDictionaryValueCallBacks));
    int one = 1;
    CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberIntType, &one));
    // The dictionary accepts a number as key because its callbacks work for any CF type, but a
    // property list key has to be a string.
    CFDictionarySetValue(numKey, n, n);
    CFStringRef err = nullptr;
    EXPECT_EQ(CFPropertyListCreateData(nullptr, numKey, kCFPropertyListXMLFormat_v1_0, 0, &err), nullptr);
    ASSERT_TRUE(err);
    // Looks for the word "key" rather than the full sentence: the reason must point at the key and
    // not at the value, which is a valid number.
    EXPECT_NE(VXCFStringToStd(err).find("key"), std::string::npos);
    CFRelease(err);
}

TEST(CFPropertyList, HostileOrBrokenInputIsRefusedWithAReason) {
    // Cases with raw NULs pass their length by hand, or the literal would be cut at the NUL:
    // "<string>a", the NUL and "b</string>" are 9 + 1 + 10 = 20 bytes, and the key case is 33.
    struct Case {
        const char* name;
        std::string xml;
    } cases[] = {
        {"empty", ""},
        {"not xml", "hello world"},
        {"binary", std::string("bplist00\xd0\x08", 10)},
        {"truncated", wrap("<dict><key>a</key><string>b</string>").substr(0, 60)},
        {"deep arrays", wrap([] {
             // Well-formed XML whose only fault is its depth. A reader that recurses once per
             // level without a limit could run out of stack here.
             std::string s;
             for (int i = 0; i < 5000; ++i)
                 s += "<array>";
             for (int i = 0; i < 5000; ++i)
                 s += "</array>";
             return s;
         }())},
        {"deep dicts hidden behind comments", wrap([] {
             // Each level opens a dict and then names a closing tag inside a comment. A scan that
             // counted tags in the raw text would see depth return to 0 each time, although 3000
             // levels are really open.
             std::string s;
             for (int i = 0; i < 3000; ++i)
                 s += "<dict><key>k</key><!-- </dict> -->";
             s += "<true/>";
             for (int i = 0; i < 3000; ++i)
                 s += "</dict>";
             return s;
         }())},
        {"string not utf-8", wrap("<string>\xff\xfe</string>")},
        // U+0000 in a string or a key, raw or as a reference: libplist's
        // readers would assert on it.
        {"nul in a string", wrap(std::string("<string>a\0b</string>", 20))},
        {"nul in a key", wrap(std::string("<dict><key>k\0</key><true/></dict>", 33))},
        {"nul reference", wrap("<string>a&#0;b</string>")},
        {"hex nul reference", wrap("<dict><key>&#x000;</key><true/></dict>")},
    };
    // Both halves matter: a null value without a reason would leave the caller nothing to report.
    for (const auto& c : cases) {
        std::string err;
        auto p = parse(c.xml, kCFPropertyListImmutable, &err);
        EXPECT_FALSE(p) << c.name;
        EXPECT_FALSE(err.empty()) << c.name;
    }
    // Nesting right at the limit is still read.
    std::string ok;
    // Exactly the limit, which must pass. Another test nests one level more and expects a refusal,
    // so the two together fix the boundary.
    for (int i = 0; i < kVXPropertyListMaxDepth; ++i)
        ok += "<array>";
    for (int i = 0; i < kVXPropertyListMaxDepth; ++i)
        ok += "</array>";
    EXPECT_TRUE(parse(wrap(ok)));
}

// A cut or corrupted document is either read whole or refused with a reason:
// never a value without its reason's absence, never a reason beside a value.
TEST(CFPropertyList, EveryPrefixOfAGoodDocumentIsRefusedWithAReason) {
    // Holds nested containers and several kinds of leaf, so the cuts below fall inside tags,
    // numbers, base64 text, a date and a key.
    std::string good =
        wrap("<dict><key>a</key><array><integer>1</integer><real>2.5</real><data>AAEC</data>"
             "<date>2022-01-01T00:00:00Z</date><dict><key>x</key><string>y</string></dict></array>"
             "<key>b</key><false/></dict>");
    // If the whole document were refused, the refusals of its prefixes would prove nothing.
    ASSERT_TRUE(parse(good));
    // Up to the root's closing tag nothing is whole yet.
    const size_t whole = good.rfind("</dict>") + std::strlen("</dict>");
    // Runs from the empty text up to the cut that lacks just the last ">" of the root. rfind is
    // what picks the root's closing tag, because the inner dict has one of its own earlier.
    for (size_t n = 0; n < whole; ++n) {
        std::string err;
        EXPECT_FALSE(parse(good.substr(0, n), kCFPropertyListImmutable, &err)) << "cut to " << n;
        EXPECT_FALSE(err.empty()) << "cut to " << n;
    }
    // Single-byte corruptions: whatever is read comes with no reason, and a
    // refusal always with one.
    int refused = 0;
    for (size_t i = 0; i < good.size(); i += 3) {
        std::string bad = good;
        // XOR with a non-zero value changes the byte each time: "<" (0x3C) becomes "f" (0x66).
        bad[i] = static_cast<char>(bad[i] ^ 0x5A);
        std::string err;
        const bool read = bool(parse(bad, kCFPropertyListImmutable, &err));
        // True when exactly one of the two is present: a value and no reason, or a reason and no
        // value.
        EXPECT_NE(read, !err.empty()) << "corrupted at " << i << ": " << err;
        refused += read ? 0 : 1;
    }
    // Not every corruption must fail, since a changed letter inside a string may still leave a
    // good document. This only rules out a reader that takes everything.
    EXPECT_GT(refused, 0);
}

// Each check of the reader, with an input only it refuses and the reason it
// gives.
TEST(CFPropertyList, EachReadingCheckRefusesWithItsReason) {
    // The reason is matched as a part of the error text. In the key case, C3 opens a two-byte
    // sequence and 28 cannot continue it; FF in the string case never occurs in UTF-8.
    struct Case {
        const char* check;
        std::string xml;
        const char* reason;
    } const cases[] = {
        {"empty data", "", "empty data"},
        {"binary property list", std::string("bplist00\xd0\x08", 10), "binary property lists are not read"},
        {"nesting beyond the limit", wrap([] {
             std::string s;
             // "<=" gives one level more than the limit, the smallest depth that must be refused.
             for (int i = 0; i <= kVXPropertyListMaxDepth; ++i)
                 s += "<array>";
             for (int i = 0; i <= kVXPropertyListMaxDepth; ++i)
                 s += "</array>";
             return s;
         }()),
         "nested too deeply"},
        {"not XML", "hello world", "not an XML property list"},
        {"a string that is not UTF-8", wrap("<string>\xff\xfe</string>"), "a string that is not UTF-8"},
        {"a key that is not UTF-8", wrap("<dict><key>\xc3\x28</key><true/></dict>"),
         "a key that is not UTF-8"},
    };
    for (const Case& c : cases) {
        std::string err;
        EXPECT_FALSE(parse(c.xml, kCFPropertyListImmutable, &err)) << c.check;
        EXPECT_NE(err.find(c.reason), std::string::npos) << c.check << ": " << err;
    }
    // Not data at all.
    CFStringRef err = nullptr;
    // Null data has a reason of its own, "no data", apart from the "empty data" given for a value
    // of zero bytes.
    EXPECT_EQ(CFPropertyListCreateFromXMLData(nullptr, nullptr, kCFPropertyListImmutable, &err), nullptr);
    ASSERT_NE(err, nullptr);
    EXPECT_EQ(VXCFStringToStd(err), "no data");
    CFRelease(err);
    // Larger than the limit: refused before it is parsed.
    const std::string huge(size_t(kVXPropertyListMaxBytes) + 1, ' ');
    std::string reason;
    EXPECT_FALSE(parse(huge, kCFPropertyListImmutable, &reason));
    // The spaces are no property list either, so the text of the reason is what shows that the
    // size check refused them.
    EXPECT_NE(reason.find("too large"), std::string::npos) << reason;
}

// Control characters in strings and keys (an Escape typed into a preset's
// name) are written as character references, so the document stays one a
// strict XML reader takes, and read back as they were.
TEST(CFPropertyList, ControlCharactersAreEscapedAndReadBack) {
    // Mixes characters that need a reference (1B, 01) with ones that XML 1.0 allows as they are:
    // tab, line feed and 7F.
    const std::string name = "Warm\x1b[31m\x01 tab\there\nline\x7f";
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    CFRef<CFStringRef> value(VXCFStringCreateFromStd(name));
    CFRef<CFStringRef> key(VXCFStringCreateFromStd("key\x02"));
    CFDictionarySetValue(d, CFSTR("name"), value);
    // The same value under a key with a control character, so escaping of keys is covered as well
    // as that of strings.
    CFDictionarySetValue(d, key, value);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d));
    ASSERT_TRUE(xml);
    const std::string t = text(xml);
    for (const char c : t) {
        // Made unsigned because char may be signed, and bytes from 80 up would then count as below
        // 0x20.
        const auto u = static_cast<unsigned char>(c);
        EXPECT_TRUE(u >= 0x20 || c == '\t' || c == '\n' || c == '\r') << "raw control byte " << int(u);
    }
    // References use two uppercase hex digits, so 01 keeps its leading zero. The "[31m" between
    // them is ordinary text and stays.
    EXPECT_NE(t.find("Warm&#x1B;[31m&#x01;"), std::string::npos) << t;
    auto back = parse(t);
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back, d));
}

namespace {

// One value as a CF value and as a libplist node, built side by side.
struct Pair {
    CFRef<CFTypeRef> cf;
    plist_t node;
};

Pair number(double d) {
    return {CFRef<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberDoubleType, &d)), plist_new_real(d)};
}

// libplist takes the value unsigned. The cast keeps the 64 bits, so -1 goes in as
// 18446744073709551615, and the comparison expects the same text as for the CFNumber.
Pair integer(int64_t i) {
    return {CFRef<CFTypeRef>(CFNumberCreate(nullptr, kCFNumberSInt64Type, &i)),
            plist_new_uint(static_cast<uint64_t>(i))};
}

// The node is built from a C string and would end at a NUL, so test strings must not contain one
// or the two sides would differ.
Pair string(const std::string& s) {
    return {CFRef<CFTypeRef>(VXCFStringCreateFromStd(s)), plist_new_string(s.c_str())};
}

// libplist's text with control characters other than tab, line feed and
// return as character references, the way property lists are written.
std::string libplistText(plist_t node) {
    // libplist allocates the text and leaves it to the caller, hence the free at the end.
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(node, &xml, &length);
    std::string out;
    for (uint32_t i = 0; i < length; ++i) {
        const auto c = static_cast<unsigned char>(xml[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            // The longest reference, such as "&#x1F;", takes 6 characters and a terminator, which
            // fits in 8.
            char ref[8];
            std::snprintf(ref, sizeof ref, "&#x%02X;", c);
            out += ref;
        } else {
            out += static_cast<char>(c);
        }
    }
    free(xml);
    return out;
}

} // namespace

// The writer gives exactly the text the libplist writer gives for the same
// values: stored archives and presets stay byte for byte what they were.
TEST(CFPropertyList, WrittenTextIsTheLibplistWritersText) {
    // Each entry goes into d and root in the same order. The writer keeps insertion order, so one
    // swapped pair would make the texts differ.
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    plist_t root = plist_new_dict();
    CFRef<CFMutableArrayRef> reals(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    plist_t realNodes = plist_new_array();
    // Floats widened to double, such as 0.1f, need many digits (0.10000000149011612). The list
    // also has a negative zero, the smallest denormal and values around the switch to exponent
    // form.
    const double kReals[] = {1.0,     0.0,  -0.0,   0.1f,   1e21,  1e-7,   -2.5,    123456789.0,
                             1.0 / 3, 1e16, 5e-324, -1e300, 0.64f, 1.5625, 65535.0, 0.009999999776482582};
    for (double r : kReals) {
        Pair p = number(r);
        CFArrayAppendValue(reals, p.cf);
        // The array takes over the node, so it is not freed here; freeing root later frees the
        // whole tree.
        plist_array_append_item(realNodes, p.node);
    }
    // Doubles of every magnitude, from a fixed seed.
    uint64_t seed = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 300; ++i) {
        // A xorshift step. The fixed start value makes each run test the same numbers, so a
        // failure can be repeated.
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        double r = 0;
        // Clears bit 62, the top bit of the exponent. The exponent field then stays at 1023 or
        // below, so it cannot reach 2047, which marks infinity and NaN, and the magnitude stays
        // under 2.
        uint64_t bits = seed & 0xBFFFFFFFFFFFFFFFull; // finite
        std::memcpy(&r, &bits, sizeof r);
        // Odd passes use the raw bits, even ones a float in thousandths widened to double: a
        // remainder of 12345 gives 12.345f.
        Pair p = number(i % 2 ? r : double(float(seed % 100000) / 1000.0f));
        CFArrayAppendValue(reals, p.cf);
        plist_array_append_item(realNodes, p.node);
    }
    CFDictionarySetValue(d, CFSTR("reals"), reals);
    plist_dict_set_item(root, "reals", realNodes);
    const int64_t kInts[] = {0, 1, -1, -5'000'000'000LL, INT64_MAX, INT64_MIN, 1935897198};
    CFRef<CFMutableArrayRef> ints(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    plist_t intNodes = plist_new_array();
    for (int64_t v : kInts) {
        Pair p = integer(v);
        CFArrayAppendValue(ints, p.cf);
        plist_array_append_item(intNodes, p.node);
    }
    CFDictionarySetValue(d, CFSTR("ints"), ints);
    plist_dict_set_item(root, "ints", intNodes);
    const std::string kStrings[] = {"",
                                    "plain",
                                    "a&<>\"'k ]]> x",
                                    "tab\there\nline\rret",
                                    "\x01\x1f bell\x07",
                                    "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC"};
    for (size_t i = 0; i < std::size(kStrings); ++i) {
        Pair p = string(kStrings[i]);
        // The text is part of the key, so markup and control characters are compared in keys too.
        // The suffix keeps the first key from being empty: it becomes "#0".
        const std::string key = kStrings[i] + "#" + std::to_string(i);
        CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
        CFDictionarySetValue(d, k, p.cf);
        plist_dict_set_item(root, key.c_str(), p.node);
    }
    CFDictionarySetValue(d, CFSTR("yes"), kCFBooleanTrue);
    plist_dict_set_item(root, "yes", plist_new_bool(1));
    CFDictionarySetValue(d, CFSTR("no"), kCFBooleanFalse);
    plist_dict_set_item(root, "no", plist_new_bool(0));
    CFRef<CFMutableArrayRef> empty(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFDictionarySetValue(d, CFSTR("emptyArray"), empty);
    plist_dict_set_item(root, "emptyArray", plist_new_array());
    CFRef<CFMutableDictionaryRef> emptyDict(CFDictionaryCreateMutable(
        nullptr, 0, &kCFTypeDictionaryKeyCallBacks, &kCFTypeDictionaryValueCallBacks));
    CFRef<CFMutableArrayRef> nested(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(nested, emptyDict);
    CFArrayAppendValue(nested, CFSTR("inner"));
    plist_t nestedNodes = plist_new_array();
    plist_array_append_item(nestedNodes, plist_new_dict());
    plist_array_append_item(nestedNodes, plist_new_string("inner"));
    CFDictionarySetValue(d, CFSTR("nested"), nested);
    plist_dict_set_item(root, "nested", nestedNodes);

    CFRef<CFDataRef> ours(CFPropertyListCreateXMLData(nullptr, d));
    ASSERT_TRUE(ours);
    // Must be taken before root is freed, as the text is made from its nodes.
    const std::string expected = libplistText(root);
    plist_free(root);
    EXPECT_EQ(text(ours), expected);
    // And it reads back as the same values.
    auto back = parse(text(ours));
    ASSERT_TRUE(back);
    EXPECT_TRUE(CFEqual(back, d));

    // A top-level string and an empty array.
    std::vector<Pair> tops;
    tops.push_back(string("top & <bottom>"));
    tops.push_back(
        {CFRef<CFTypeRef>(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks)), plist_new_array()});
    // These nodes were never put in a container, so each one is freed on its own.
    for (Pair& p : tops) {
        CFRef<CFDataRef> one(CFPropertyListCreateXMLData(nullptr, p.cf));
        ASSERT_TRUE(one);
        EXPECT_EQ(text(one), libplistText(p.node));
        plist_free(p.node);
    }
}
