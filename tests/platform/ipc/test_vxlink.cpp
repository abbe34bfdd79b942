#include "vx/ipc/VXLink.h"

#include <gtest/gtest.h>

#include <string>

#include "vx/corefoundation/CoreFoundation.h"

namespace {

VXResult readHead(const std::string& bytes) {
    CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), CFIndex(bytes.size())));
    VXStreamRef s = VXStreamCreateForData(d);
    VXHttpMessageRef m = VXHttpMessageCreateRequest(nullptr, nullptr);
    VXResult r = VXHttpMessageReadHead(m, s);
    VXHttpMessageRelease(m);
    VXStreamRelease(s);
    return r;
}

}  // namespace

TEST(VXLink, BrokenLinkCodesAreResetTimeoutAndUnusableReply) {
    struct Case {
        VXResult code;
        bool broken;
    } cases[] = {{kVXErrConnReset, true}, {kVXErrTimedOut, true}, {-1, true},        {0, false},
                 {kVXErrNotAuthorized, false}, {kVXErrBadMessage, false}, {kVXErrConnRefused, false}};
    for (const auto& c : cases) EXPECT_EQ(VXLinkIsBroken(c.code), c.broken) << c.code;
}

TEST(VXLink, TypedValuesOfWrongTypeOrRangeReadAsAbsent) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetInt(d, "small", -7);
    VXLinkDictSetInt(d, "big", int64_t(1) << 40);
    VXLinkDictSetBool(d, "flag", true);
    VXLinkDictSetString(d, "name", std::string("caf\xC3\xA9 \xF0\x9F\x98\x80"));
    double real = 2.5;
    CFRef<CFNumberRef> r(CFNumberCreate(nullptr, kCFNumberFloat64Type, &real));
    VXLinkDictSetValue(d, "real", r);

    EXPECT_EQ(VXLinkDictGetInt(d, "small", 0), -7);
    EXPECT_EQ(VXLinkDictGetInt(d, "big", 99), 99);  // outside 32 bits
    int64_t big = 0;
    EXPECT_TRUE(VXLinkDictGetInt64(d, "big", &big));
    EXPECT_EQ(big, int64_t(1) << 40);
    EXPECT_EQ(VXLinkDictGetInt(d, "real", 5), 5);     // reals are not integers
    EXPECT_EQ(VXLinkDictGetInt(d, "name", 5), 5);     // nor are strings
    EXPECT_EQ(VXLinkDictGetInt(d, "flag", 0), 1);
    EXPECT_TRUE(VXLinkDictGetBool(d, "small", false));
    EXPECT_FALSE(VXLinkDictGetBool(d, "missing", false));
    EXPECT_EQ(VXLinkDictGetStdString(d, "name"), "caf\xC3\xA9 \xF0\x9F\x98\x80");
    EXPECT_EQ(VXLinkDictGetString(d, "small"), nullptr);
    EXPECT_EQ(VXLinkDictGetData(d, "name"), nullptr);
    EXPECT_EQ(VXLinkDictGetInt(nullptr, "small", 3), 3);
}

TEST(VXLink, ReplyResultIsSetWithoutLosingTheReplyAndReadsZeroWhenAbsent) {
    VXHttpMessageRef resp = VXHttpMessageCreateResponse();
    EXPECT_EQ(VXLinkReplyResult(resp), 0);
    VXHttpMessageSetContentString(resp, CFSTR("layer_id"), CFSTR("x"));
    VXLinkSetReplyResult(resp, -1);
    EXPECT_EQ(VXLinkReplyResult(resp), -1);
    EXPECT_NE(CFDictionaryGetValue(VXHttpMessageGetContent(resp), CFSTR("layer_id")), nullptr);
    VXHttpMessageRelease(resp);
}

TEST(VXLink, OversizedDictionaryBodyIsRefusedFromItsHeaderAlone) {
    const std::string head = "POST /plugin_proxy?cmd=run_plugin HTTP/1.1\r\n";
    const std::string over = std::to_string(kVXLinkMaxDictionaryBody + 1);
    struct Case {
        const char* name;
        std::string bytes;
        VXResult expected;
    } cases[] = {
        {"dictionary over the cap", head + "Content-Type: application/x-plist\r\nContent-Length: " + over + "\r\n\r\n", kVXErrBadMessage},
        {"xml over the cap", head + "Content-Type: text/xml\r\nContent-Length: " + over + "\r\n\r\n", kVXErrBadMessage},
        {"raw of the same length", head + "Content-Type: application/octet-stream\r\nContent-Length: " + over + "\r\n\r\n", kVXNoErr},
        {"raw over its cap", head + "Content-Length: " + std::to_string(kVXLinkMaxRawBody + 1) + "\r\n\r\n", kVXErrBadMessage},
    };
    for (const auto& c : cases) EXPECT_EQ(readHead(c.bytes), c.expected) << c.name;
}
