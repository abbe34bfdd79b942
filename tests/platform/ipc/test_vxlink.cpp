/*
 * Checks the helpers that sit on top of the message layer: sorting result codes into broken and
 * usable links, typed access to dictionary values, the result code kept inside a reply, and the
 * size and attachment rules for bodies. The dictionary and reply tests work purely in memory,
 * while the others pass hand-made or freshly written bytes through a data stream. Where a typed
 * getter finds no suitable value it returns the caller's default or null, so the tests choose
 * defaults that differ from the stored value.
 */
#include "vx/ipc/VXLink.h"

#include <gtest/gtest.h>

#include <string>

#include "vx/corefoundation/CoreFoundation.h"

namespace {

// Parses just the request line and headers and drops the message, leaving only the result code.
// The input can therefore announce a huge body without supplying it.
VXResult readHead(const std::string& bytes) {
    CFRef<CFDataRef> d(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
    VXStreamRef s = VXStreamCreateForData(d);
    VXHttpMessageRef m = VXHttpMessageCreateRequest(nullptr, nullptr);
    VXResult r = VXHttpMessageReadHead(m, s);
    VXHttpMessageRelease(m);
    VXStreamRelease(s);
    return r;
}

} // namespace

// A broken link is one on which no usable reply arrived. Codes for a refused login, a malformed
// message or a refused connection are errors as well, but must not be counted as such.
TEST(VXLink, BrokenLinkCodesAreResetTimeoutAndUnusableReply) {
    struct Case {
        VXResult code;
        bool broken;
    } cases[] = {{kVXErrConnReset, true},
                 {kVXErrTimedOut, true},
                 {-1, true},
                 {0, false},
                 {kVXErrNotAuthorized, false},
                 {kVXErrBadMessage, false},
                 {kVXErrConnRefused, false}};
    for (const auto& c : cases)
        EXPECT_EQ(VXLinkIsBroken(c.code), c.broken) << c.code;
}

TEST(VXLink, TypedValuesOfWrongTypeOrRangeReadAsAbsent) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetInt(d, "small", -7);
    // 2 to the power of 40 is 1099511627776, far above the 32-bit maximum of 2147483647. The cast
    // comes before the shift because shifting a plain int that far is undefined.
    VXLinkDictSetInt(d, "big", int64_t(1) << 40);
    VXLinkDictSetBool(d, "flag", true);
    // The last character takes four UTF-8 bytes and becomes a surrogate pair in UTF-16, so this
    // also covers text outside the basic plane.
    VXLinkDictSetString(d, "name", std::string("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    double real = 2.5;
    CFRef<CFNumberRef> r(CFNumberCreate(nullptr, kCFNumberFloat64Type, &real));
    VXLinkDictSetValue(d, "real", r);

    EXPECT_EQ(VXLinkDictGetInt(d, "small", 0), -7);
    // The default comes back in place of a truncated number, whose low 32 bits would be 0; the
    // 64-bit getter below still delivers the full value.
    EXPECT_EQ(VXLinkDictGetInt(d, "big", 99), 99); // outside 32 bits
    int64_t big = 0;
    EXPECT_TRUE(VXLinkDictGetInt64(d, "big", &big));
    EXPECT_EQ(big, int64_t(1) << 40);
    EXPECT_EQ(VXLinkDictGetInt(d, "real", 5), 5); // reals are not integers
    EXPECT_EQ(VXLinkDictGetInt(d, "name", 5), 5); // nor are strings
    // Booleans and integers convert into each other: true reads as 1, and any non-zero number such
    // as -7 reads as true.
    EXPECT_EQ(VXLinkDictGetInt(d, "flag", 0), 1);
    EXPECT_TRUE(VXLinkDictGetBool(d, "small", false));
    EXPECT_FALSE(VXLinkDictGetBool(d, "missing", false));
    EXPECT_EQ(VXLinkDictGetStdString(d, "name"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    // The object getters have no default argument and report a value of another type as null, just
    // like a missing key.
    EXPECT_EQ(VXLinkDictGetString(d, "small"), nullptr);
    EXPECT_EQ(VXLinkDictGetData(d, "name"), nullptr);
    // A null dictionary behaves like an empty one, so a reply without content can be queried
    // directly.
    EXPECT_EQ(VXLinkDictGetInt(nullptr, "small", 3), 3);
}

TEST(VXLink, ReplyResultIsSetWithoutLosingTheReplyAndReadsZeroWhenAbsent) {
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    // The response has no content yet, and that reads as success.
    EXPECT_EQ(VXLinkReplyResult(resp), 0);
    VXHttpMessageSetContentString(resp, CFSTR("layer_id"), CFSTR("x"));
    // The result is stored beside the values already in the content, so setting it late must not
    // replace the dictionary. The look-up of "layer_id" below proves that.
    VXLinkSetReplyResult(resp, -1);
    EXPECT_EQ(VXLinkReplyResult(resp), -1);
    EXPECT_NE(CFDictionaryGetValue(VXHttpMessageGetContent(resp), CFSTR("layer_id")), nullptr);
    VXHttpMessageRelease(resp);
}

// The same length, one byte over the dictionary cap, is refused for both XML types and accepted
// for raw bytes, so the limit depends on the content type. Since no body follows the head, the
// decision rests on the declared length.
TEST(VXLink, OversizedDictionaryBodyIsRefusedFromItsHeaderAlone) {
    const std::string head = "POST /plugin_proxy?cmd=run_plugin HTTP/1.1\r\n";
    const std::string over = std::to_string(kVXLinkMaxDictionaryBody + 1);
    struct Case {
        const char* name;
        std::string bytes;
        VXResult expected;
    } cases[] = {
        {"dictionary over the cap",
         head + "Content-Type: application/x-plist\r\nContent-Length: " + over + "\r\n\r\n",
         kVXErrBadMessage},
        {"xml over the cap", head + "Content-Type: text/xml\r\nContent-Length: " + over + "\r\n\r\n",
         kVXErrBadMessage},
        {"raw of the same length",
         head + "Content-Type: application/octet-stream\r\nContent-Length: " + over + "\r\n\r\n", kVXNoErr},
        {"raw over its cap", head + "Content-Length: " + std::to_string(kVXLinkMaxRawBody + 1) + "\r\n\r\n",
         kVXErrBadMessage},
    };
    for (const auto& c : cases)
        EXPECT_EQ(readHead(c.bytes), c.expected) << c.name;
}

TEST(VXLink, LargeDataValuesTravelAsAttachmentsAfterTheXml) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    // The fill patterns make shifted or swapped bytes visible. Multiples of 7 run through all 256
    // byte values before repeating, zero included, while the second pattern counts from 255 down
    // to 5 with a period of 251.
    std::string big(200000, '\0'), other(70000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    for (size_t i = 0; i < other.size(); ++i)
        other[i] = char(255 - i % 251);
    CFRef<CFDataRef> bigData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(big.data()), CFIndex(big.size())));
    CFRef<CFDataRef> otherData(
        CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(other.data()), CFIndex(other.size())));
    CFRef<CFDataRef> small(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("tiny"), 4));
    VXLinkDictSetValue(d, "data", bigData);
    // Commas and colons separate names and lengths in the attachment header and this key holds
    // both, so it must be escaped there and restored on reading.
    VXLinkDictSetValue(d, "odd key, with: marks", otherData);
    VXLinkDictSetValue(d, "small", small);
    VXLinkDictSetInt(d, "width", 512);
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    VXHttpMessageSetContent(resp, d);
    VXStreamRef s = VXStreamCreateForData(nullptr);
    ASSERT_EQ(VXHttpMessageWrite(resp, s), 0);
    const std::string wire(reinterpret_cast<const char*>(CFDataGetBytePtr(VXStreamGetData(s))),
                           size_t(CFDataGetLength(VXStreamGetData(s))));
    // The comma after the length shows that a second attachment follows in the same header.
    EXPECT_NE(wire.find("X-VX-Attachments: data:200000,"), std::string::npos);
    // The allowance is 274096 bytes. Base64 adds a third, so even the smaller value alone would
    // grow from 70000 to 93336 bytes and break the limit.
    EXPECT_LT(wire.size(), big.size() + other.size() + 4096); // no base64 of the big values
    VXHttpMessageRef back = VXHttpMessageCreateResponse();
    // A second stream over the same data starts at its beginning, so the first needs no rewinding.
    VXStreamRef in = VXStreamCreateForData(VXStreamGetData(s));
    ASSERT_EQ(VXHttpMessageRead(back, in), 0);
    CFDictionaryRef got = VXHttpMessageGetContent(back);
    ASSERT_NE(got, nullptr);
    EXPECT_TRUE(CFEqual(VXLinkDictGetData(got, "data"), bigData));
    EXPECT_TRUE(CFEqual(VXLinkDictGetData(got, "odd key, with: marks"), otherData));
    EXPECT_TRUE(CFEqual(VXLinkDictGetData(got, "small"), small));
    EXPECT_EQ(VXLinkDictGetInt(got, "width", 0), 512);
    for (auto* m : {resp, back})
        VXHttpMessageRelease(m);
    VXStreamRelease(s);
    VXStreamRelease(in);
}

TEST(VXLink, AttachmentManifestsThatDoNotAddUpAreRefused) {
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist "
                            "version=\"1.0\"><dict><key>a</key><integer>1</integer></dict></plist>";
    // Content-Length is taken from the real body and is always right, while the manifest and the
    // XML length are whatever the case passes in. A refusal thus comes from how those two divide
    // the body.
    auto message = [&](const std::string& manifest, size_t plistLength, const std::string& tail,
                       const char* type) {
        const std::string body = xml + tail;
        return std::string("HTTP/1.1 200 OK\r\nContent-Type: ") + type +
               "\r\nContent-Length: " + std::to_string(body.size()) + "\r\nX-VX-Attachments: " + manifest +
               "\r\nX-VX-Plist-Length: " + std::to_string(plistLength) + "\r\n\r\n" + body;
    };
    // With the tail "abcd", only a manifest totalling 4 fits. "d:2,d:2" also totals 4, so the
    // repeated key is its sole mistake. The huge length is 2 to the power of 64 minus 1: added to
    // the XML size in 64 bits it wraps to a small number, so a plain check of the sum would let it
    // pass.
    struct Case {
        const char* name;
        std::string bytes;
        VXResult expected;
    } cases[] = {
        {"adds up", message("d:4", xml.size(), "abcd", "application/x-plist"), kVXNoErr},
        {"one byte short", message("d:5", xml.size(), "abcd", "application/x-plist"), kVXErrBadMessage},
        {"bytes left over", message("d:3", xml.size(), "abcd", "application/x-plist"), kVXErrBadMessage},
        {"huge length", message("d:18446744073709551615", xml.size(), "abcd", "application/x-plist"),
         kVXErrBadMessage},
        {"xml longer than the body", message("d:4", xml.size() + 100, "abcd", "application/x-plist"),
         kVXErrBadMessage},
        {"key twice", message("d:2,d:2", xml.size(), "abcd", "application/x-plist"), kVXErrBadMessage},
        {"key already in the xml", message("a:4", xml.size(), "abcd", "application/x-plist"),
         kVXErrBadMessage},
        {"not a dictionary body", message("d:4", xml.size(), "abcd", "application/octet-stream"),
         kVXErrBadMessage},
        {"empty key", message(":4", xml.size(), "abcd", "application/x-plist"), kVXErrBadMessage},
        {"no length", message("d", xml.size(), "abcd", "application/x-plist"), kVXErrBadMessage},
    };
    for (const auto& c : cases) {
        CFRef<CFDataRef> d(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(c.bytes.data()), CFIndex(c.bytes.size())));
        VXStreamRef s = VXStreamCreateForData(d);
        VXHttpMessageRef m = VXHttpMessageCreateResponse();
        EXPECT_EQ(VXHttpMessageRead(m, s), c.expected) << c.name;
        // Only an accepted message has content to inspect; there the attachment must appear under
        // its key like an ordinary data value.
        if (c.expected == kVXNoErr) {
            CFDataRef got = VXLinkDictGetData(VXHttpMessageGetContent(m), "d");
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(CFDataGetLength(got), 4);
        }
        VXHttpMessageRelease(m);
        VXStreamRelease(s);
    }
}
