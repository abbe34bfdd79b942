/*
 * Builds HTTP-style request and response messages, writes them to in-memory streams, and reads the
 * same or deliberately damaged bytes back into new messages. The two helpers turn a message into
 * its wire text and feed wire text to a reader, so a round trip is build, write, read, compare.
 * The malformed cases skip the writer and hand the reader literal bytes together with the result
 * code it must return. No socket is involved: a stream made with null data collects output, and
 * one made over existing data supplies input. The last test drives the class wrapper over one
 * shared stream, which has to be rewound between writing and reading.
 */
#include "vx/ipc/CHTTPMessage.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXStream.h"

#include <gtest/gtest.h>

#include <string>

#include "vx/corefoundation/CoreFoundation.h"

namespace {

// Takes over the single reference returned by a Create call and releases it at the end of the
// scope, which also covers the early return of a failed ASSERT_ macro. Each destructor releases,
// so instances are constructed in place and not copied.
struct Msg {
    VXHttpMessageRef m;
    explicit Msg(VXHttpMessageRef x) : m(x) {}
    ~Msg() { VXHttpMessageRelease(m); }
    // Lets a Msg be passed straight to the C-style functions; ownership stays with the Msg.
    operator VXHttpMessageRef() const { return m; }
};

// Returns the complete wire form, head and body. A failed write is reported with EXPECT_ rather
// than ASSERT_, because ASSERT_ returns without a value and cannot be used in a function that
// returns a string.
std::string written(VXHttpMessageRef m) {
    VXStreamRef s = VXStreamCreateForData(nullptr);
    EXPECT_EQ(VXHttpMessageWrite(m, s), 0);
    CFDataRef d = VXStreamGetData(s);
    // The bytes are copied out with their explicit length, so zero bytes in a body survive, and
    // the copy is made before the stream that supplies them is released.
    std::string out(reinterpret_cast<const char*>(CFDataGetBytePtr(d)),
                    static_cast<size_t>(CFDataGetLength(d)));
    VXStreamRelease(s);
    return out;
}

// Parses the given bytes into an existing message and returns the reader's code unchecked, so
// callers can expect failures as well as success. The length comes from the string's size, which
// keeps embedded zero bytes, and the data object outlives the stream made over it.
VXResult readInto(VXHttpMessageRef m, const std::string& bytes) {
    CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                    static_cast<CFIndex>(bytes.size())));
    VXStreamRef s = VXStreamCreateForData(d);
    VXResult r = VXHttpMessageRead(m, s);
    VXStreamRelease(s);
    return r;
}

} // namespace

TEST(VXHttpMessage, RequestRoundTripKeepsParametersAndBody) {
    Msg req(VXHttpMessageCreateRequest(CFSTR("layers"), CFSTR("instance")));
    CFRef<CFMutableArrayRef> args(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    // The values are picked to strain query escaping: '&', '=' and '?' are delimiters in a URL,
    // the accented letter is two UTF-8 bytes, and the percent sign in "100%.tif" would look like
    // the start of a broken escape if it were sent raw. The final empty string must still count as
    // an element.
    for (const char* a : {"/usr/bin/Scalora", "/photos/a&b=c?.jpg", "/photos/caf\xC3\xA9 100%.tif", ""}) {
        CFRef<CFStringRef> s(VXCFStringCreateFromStd(a));
        // The array was created with the standard type callbacks, so it retains each string and
        // the local reference can go at the end of the iteration.
        CFArrayAppendValue(args, s);
    }
    ASSERT_EQ(VXHttpMessageAddParams(req, "arg", args), 0);
    // A list without elements is a separate case from an absent parameter, so it needs a form on
    // the wire that the reader can recognise.
    CFRef<CFMutableArrayRef> none(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    ASSERT_EQ(VXHttpMessageAddParams(req, "empty", none), 0);
    ASSERT_EQ(VXHttpMessageAddParamInt(req, "layer_id", -42), 0);
    CFRef<CFMutableDictionaryRef> obj(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks));
    CFDictionarySetValue(obj, CFSTR("nested"), kCFBooleanTrue);
    ASSERT_EQ(VXHttpMessageAddParams(req, "obj", obj), 0);
    ASSERT_EQ(VXHttpMessageSetContentString(req, CFSTR("Output:"), CFSTR("Pong")), 0);
    VXHttpMessageSetAuthToken(req, "0123456789abcdef0123456789abcdef");

    std::string wire = written(req);
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test. It pins the order too: the command comes first, then the parameters as they were
    // added, with "[]" marking a list.
    EXPECT_EQ(wire.rfind("POST /layers?cmd=instance&arg[]=", 0), 0u) << wire;
    EXPECT_NE(wire.find("X-VX-Token: 0123456789abcdef0123456789abcdef\r\n"), std::string::npos);

    // Created without a URI or command, so whatever the getters return below must have come from
    // the wire.
    Msg back(VXHttpMessageCreateRequest(nullptr, nullptr));
    ASSERT_EQ(readInto(back, wire), 0);
    EXPECT_TRUE(CFEqual(VXHttpMessageGetUri(back), CFSTR("layers")));
    EXPECT_TRUE(CFEqual(VXHttpMessageGetParamCmd(back), CFSTR("instance")));
    CFRef<CFArrayRef> got(VXHttpMessageGetParamAsArrayCopy(back, "arg"));
    // Compares element by element and in order, so a lost empty string or a wrongly unescaped
    // character fails here.
    EXPECT_TRUE(CFEqual(got, args));
    CFRef<CFArrayRef> gotNone(VXHttpMessageGetParamAsArrayCopy(back, "empty"));
    // An array must exist before its count is taken: an empty list reads back as zero elements,
    // not as null.
    ASSERT_TRUE(gotNone);
    EXPECT_EQ(CFArrayGetCount(gotNone), 0);
    int32_t id = 0;
    EXPECT_EQ(VXHttpMessageGetParamInt(back, "layer_id", &id), 0);
    EXPECT_EQ(id, -42);
    EXPECT_EQ(VXHttpMessageGetParamInt(back, "missing", &id), kVXErrNotFound);
    EXPECT_EQ(VXHttpMessageGetParamInt(back, "cmd", &id), kVXErrNotFound); // not a number
    // Equality is by value: the dictionary read back is a new object with the same nested content.
    EXPECT_TRUE(CFEqual(VXHttpMessageGetParamObj(back, "obj"), obj));
    EXPECT_TRUE(
        CFEqual(CFDictionaryGetValue(VXHttpMessageGetContent(back), CFSTR("Output:")), CFSTR("Pong")));
    EXPECT_EQ(VXHttpMessageGetAuthToken(back), "0123456789abcdef0123456789abcdef");
    // A single string reads as a one-element array.
    CFRef<CFArrayRef> one(VXHttpMessageGetParamAsArrayCopy(back, "cmd"));
    EXPECT_EQ(CFArrayGetCount(one), 1);
}

TEST(VXHttpMessage, ResponsesCarryStatusAndRawBodies) {
    Msg resp(VXHttpMessageCreateResponse());
    // The explicit length is needed because the first byte is zero and would end a C string at
    // once. Four control bytes plus the six letters of "binary" make 10.
    std::string bytes("\0\1\2\3binary", 10);
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()), 10));
    ASSERT_EQ(VXHttpMessageSetContentBinary(resp, data), 0);
    Msg back(VXHttpMessageCreateResponse());
    ASSERT_EQ(readInto(back, written(resp)), 0);
    // A binary body is reachable only as raw content; the dictionary view of the same message
    // stays null.
    EXPECT_TRUE(CFEqual(VXHttpMessageGetRawContent(back), data));
    EXPECT_EQ(VXHttpMessageGetContent(back), nullptr);

    Msg refused(VXHttpMessageCreateResponse());
    // The status travels in the response line and comes out as the result of the read itself, so a
    // caller learns of a refusal without looking into the message.
    VXHttpMessageSetStatus(refused, 403);
    Msg back2(VXHttpMessageCreateResponse());
    EXPECT_EQ(readInto(back2, written(refused)), kVXErrNotAuthorized);

    // An empty response has no content at all.
    Msg empty(VXHttpMessageCreateResponse());
    Msg back3(VXHttpMessageCreateResponse());
    ASSERT_EQ(readInto(back3, written(empty)), 0);
    EXPECT_EQ(VXHttpMessageGetContent(back3), nullptr);
}

TEST(VXHttpMessage, MalformedInputIsRefusedAsBadMessage) {
    // Holds only the request line. Each use appends its own headers and the blank line that ends
    // the head.
    const std::string head = "POST /layers?cmd=ping HTTP/1.1\r\n";
    // Computes Content-Length from the real body, so these rows fail because of what the body
    // contains and not because of its length.
    auto withBody = [&](const std::string& type, const std::string& body) {
        return head + "Content-Type: " + type + "\r\nContent-Length: " + std::to_string(body.size()) +
               "\r\n\r\n" + body;
    };
    // The expected codes draw a line between two failures: bytes that break the format give
    // kVXErrBadMessage, while a stream that ends too early gives kVXErrConnReset. With
    // "Content-Length: 10" and only "abc" following, nothing is malformed, but seven bytes never
    // arrive.
    struct {
        const char* name;
        std::string bytes;
        VXResult expected;
    } rows[] = {
        {"no version", "POST /layers\r\n\r\n", kVXErrBadMessage},
        {"target without slash", "POST layers HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"bad escape", "POST /lay%zzers HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"uri not utf-8", "POST /%ff%fe HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"param not utf-8", "POST /x?a=%c3 HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"header without colon", head + "Oops\r\n\r\n", kVXErrBadMessage},
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n", kVXErrBadMessage},
        {"negative length", head + "Content-Length: -1\r\n\r\n", kVXErrBadMessage},
        {"two lengths", head + "Content-Length: 1\r\nContent-Length: 2\r\n\r\nab", kVXErrBadMessage},
        {"huge length", head + "Content-Length: 99999999999999\r\n\r\n", kVXErrBadMessage},
        {"plist body not a dictionary",
         withBody("application/x-plist", "<plist version=\"1.0\"><string>x</string></plist>"),
         kVXErrBadMessage},
        {"plist body garbage", withBody("application/x-plist", "hello"), kVXErrBadMessage},
        {"body cut short", head + "Content-Length: 10\r\n\r\nabc", kVXErrConnReset},
        {"no blank line", head + "Content-Length: 0\r\n", kVXErrConnReset},
        {"plist parameter broken", "POST /x?o@=%3Cplist HTTP/1.1\r\n\r\n", kVXErrBadMessage},
    };
    for (const auto& r : rows) {
        // A new message per row keeps anything left by a failed read out of the next one.
        Msg m(VXHttpMessageCreateRequest(nullptr, nullptr));
        EXPECT_EQ(readInto(m, r.bytes), r.expected) << r.name;
    }
    // One hundred short header lines come to 990 bytes, so this case is about the number of
    // headers, whereas the long line below exceeds the size limit of the head with a single
    // request line.
    std::string many = head;
    for (int i = 0; i < 100; ++i)
        many += "X-H" + std::to_string(i) + ": v\r\n";
    Msg m(VXHttpMessageCreateRequest(nullptr, nullptr));
    EXPECT_EQ(readInto(m, many + "\r\n"), kVXErrBadMessage);
    Msg longLine(VXHttpMessageCreateRequest(nullptr, nullptr));
    EXPECT_EQ(readInto(longLine, "POST /" + std::string(kVXHttpMaxHead + 10, 'a') + " HTTP/1.1\r\n\r\n"),
              kVXErrBadMessage);
}

TEST(VXHttpMessage, EveryPrefixAndCorruptionOfARequestIsHandled) {
    Msg req(VXHttpMessageCreateRequest(CFSTR("plugin_proxy"), CFSTR("run_plugin")));
    VXHttpMessageAddParamString(req, "name", "Layer 1");
    VXHttpMessageSetContentString(req, CFSTR("host_id"), CFSTR("8BIM"));
    std::string wire = written(req);
    // Stops one byte before the full length, since only the complete message may succeed. The cuts
    // fall in the request line, the headers and the body, and each must give an error instead of a
    // partly filled message that passes for a good one.
    for (size_t n = 0; n < wire.size(); ++n) {
        Msg m(VXHttpMessageCreateRequest(nullptr, nullptr));
        EXPECT_NE(readInto(m, wire.substr(0, n)), 0) << n;
    }
    // A corrupted byte is read as some message or refused as malformed or
    // cut short; nothing else comes back.
    int refused = 0;
    for (size_t i = 0; i < wire.size(); ++i) {
        std::string bad = wire;
        // Flipping two bits always changes the byte, so no round repeats the good message. A
        // carriage return (0x0D), for instance, becomes a comma (0x2C) and spoils a line ending.
        bad[i] = static_cast<char>(bad[i] ^ 0x21);
        Msg m(VXHttpMessageCreateRequest(nullptr, nullptr));
        const VXResult r = readInto(m, bad);
        EXPECT_TRUE(r == kVXNoErr || r == kVXErrBadMessage || r == kVXErrConnReset) << i << ": " << r;
        refused += r != kVXNoErr;
    }
    // Guards against a reader that accepts everything, which would satisfy the loop above on its
    // own.
    EXPECT_GT(refused, 0);
}

// The head checks not reached by the rows above, each with the one field it
// refuses: responses, query parameters and the attachments that travel
// after a dictionary body. The good message of the same shape reads.
TEST(VXHttpMessage, EachHeadAndAttachmentCheckRefusesItsField) {
    // Static because the member initialisers of the local struct below use it, and a local class
    // cannot refer to automatic variables of its function.
    static const std::string xml =
        "<plist version=\"1.0\"><dict><key>a</key><string>b</string></dict></plist>";
    // The defaults describe one valid message: "pix" takes ABCD and "more" takes EF, which
    // together use up the six attached bytes. A row then changes just what it wants refused.
    struct Parts {
        std::string type = "application/x-plist";
        std::string plistLength = std::to_string(xml.size());
        std::string manifest = "pix:4,more:2";
        std::string dictionary = xml;
        std::string attached = "ABCDEF";
    };
    // Content-Length is derived from the actual parts and stays correct, but the dictionary length
    // is taken as given. A row that replaces the dictionary must therefore update that length
    // itself.
    auto attachedRequest = [&](const Parts& p) {
        const size_t length = p.dictionary.size() + p.attached.size();
        return "POST /x HTTP/1.1\r\nContent-Type: " + p.type +
               "\r\nContent-Length: " + std::to_string(length) + "\r\nX-VX-Plist-Length: " + p.plistLength +
               "\r\nX-VX-Attachments: " + p.manifest + "\r\n\r\n" + p.dictionary + p.attached;
    };
    {
        // Checked first, because the refusals below prove something only if the unchanged message
        // reads.
        Msg good(VXHttpMessageCreateRequest(nullptr, nullptr));
        ASSERT_EQ(readInto(good, attachedRequest(Parts())), kVXNoErr) << "the good message must read";
    }
    // Starts from fresh defaults on each call, applies the one change and returns the finished
    // bytes, so rows cannot influence each other.
    auto with = [&](auto change) {
        Parts p;
        change(p);
        return attachedRequest(p);
    };
    std::string manyAttachments;
    // Builds k0:0 to k64:0, which is 65 names and one over the limit. Their lengths are zero, so
    // with no attached bytes the sums still agree and the count alone is wrong.
    for (int i = 0; i < 65; ++i)
        manyAttachments += (i ? "," : "") + ("k" + std::to_string(i)) + ":0";
    // Several rows miss by a single byte. The dictionary length of xml.size() + 7 passes the end
    // by one, as six bytes follow the XML; manifests of 4 + 3 and 3 + 2 are one over and one under
    // those six. The oversized dictionary row sends no body at all, yet expects kVXErrBadMessage
    // and not a cut-off error, so the declared length has to be judged before any body is read.
    struct {
        const char* check;
        bool request;
        std::string bytes;
        VXResult expected;
    } rows[] = {
        {"a response line without its version", false, "HTTX/1.1 200 OK\r\n\r\n", kVXErrBadMessage},
        {"a response line without a status", false, "HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"a status below 100", false, "HTTP/1.1 99 Odd\r\n\r\n", kVXErrBadMessage},
        {"a status above 599", false, "HTTP/1.1 600 Odd\r\n\r\n", kVXErrBadMessage},
        {"a refused response", false, "HTTP/1.1 403 Forbidden\r\n\r\n", kVXErrNotAuthorized},
        {"a failed response", false, "HTTP/1.1 500 Error\r\n\r\n", kVXErrBadMessage},
        {"a parameter without a name", true, "POST /x?=1 HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"a list item that is not UTF-8", true, "POST /x?a[]=%ff HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"a parameter name with a bad escape", true, "POST /x?a%zz=1 HTTP/1.1\r\n\r\n", kVXErrBadMessage},
        {"a dictionary body beyond what is parsed", true,
         "POST /x HTTP/1.1\r\nContent-Type: application/x-plist\r\nContent-Length: " +
             std::to_string(size_t(kVXPropertyListMaxBytes) + 1) + "\r\n\r\n",
         kVXErrBadMessage},
        {"a dictionary length that is no number", true, with([](Parts& p) { p.plistLength = "7x"; }),
         kVXErrBadMessage},
        {"attachments twice", true,
         "POST /x HTTP/1.1\r\nContent-Type: application/x-plist\r\nContent-Length: " +
             std::to_string(xml.size() + 1) + "\r\nX-VX-Plist-Length: " + std::to_string(xml.size()) +
             "\r\nX-VX-Attachments: c:1\r\nX-VX-Attachments: d:1\r\n\r\n" + xml + "Z",
         kVXErrBadMessage},
        {"an attachment without its length", true, with([](Parts& p) { p.manifest = "pix"; }),
         kVXErrBadMessage},
        {"an attachment with a bad length", true, with([](Parts& p) { p.manifest = "pix:4x,more:2"; }),
         kVXErrBadMessage},
        {"an attachment without a name", true, with([](Parts& p) { p.manifest = ":4,more:2"; }),
         kVXErrBadMessage},
        {"an attachment named twice", true, with([](Parts& p) { p.manifest = "pix:4,pix:2"; }),
         kVXErrBadMessage},
        {"more than 64 attachments", true,
         with([&](Parts& p) { p.manifest = manyAttachments, p.attached.clear(); }), kVXErrBadMessage},
        {"attachments beside a body that is no dictionary", true,
         with([](Parts& p) { p.type = "application/octet-stream"; }), kVXErrBadMessage},
        {"a dictionary longer than the body", true,
         with([&](Parts& p) { p.plistLength = std::to_string(xml.size() + 7); }), kVXErrBadMessage},
        {"an attachment beyond the body", true, with([](Parts& p) { p.manifest = "pix:4,more:3"; }),
         kVXErrBadMessage},
        {"attachments short of the body", true, with([](Parts& p) { p.manifest = "pix:3,more:2"; }),
         kVXErrBadMessage},
        {"a dictionary before the attachments that is none", true, with([](Parts& p) {
             p.dictionary = "<plist version=\"1.0\"><array></array></plist>";
             // Without the new length the row would be refused for a wrong split between XML and
             // attachments, not for its array root.
             p.plistLength = std::to_string(p.dictionary.size());
         }),
         kVXErrBadMessage},
        {"an attachment that a dictionary key already holds", true,
         with([](Parts& p) { p.manifest = "a:4,more:2"; }), kVXErrBadMessage},
    };
    for (const auto& r : rows) {
        // The kind of message decides how the first line is parsed, so each row says whether its
        // bytes are a request or a response.
        Msg m(r.request ? VXHttpMessageCreateRequest(nullptr, nullptr) : VXHttpMessageCreateResponse());
        EXPECT_EQ(readInto(m, r.bytes), r.expected) << r.check;
    }
}

TEST(CHTTPMessage, WrapsRequestsForTheLinkUsers) {
    auto* req = new CHTTPMessage(kHTTPMethodGet, CFSTR("camera"), CFSTR("get_status"));
    req->SetParam("count", 7);
    req->SetParam("mask", 0xFFFFFFFFu);
    req->SetParam("name", "front");
    VXStreamRef s = VXStreamCreateForData(nullptr);
    ASSERT_EQ(req->Write(s), 0);
    // Writing and reading share one position in the stream; going back to 0 lets the second
    // message read from the first byte.
    VXStreamSetPos2(s, 0);
    auto* back = new CHTTPMessage(CHTTPMessage::kRequest);
    ASSERT_EQ(back->Read(s), 0);
    EXPECT_EQ(back->GetParamInt("count", -1), 7);
    EXPECT_EQ(back->GetParamInt("mask", -1), -1); // does not fit a signed 32-bit value
    EXPECT_TRUE(CFEqual(back->GetParam("name"), CFSTR("front")));
    EXPECT_TRUE(CFEqual(back->GetParamCmd(), CFSTR("get_status")));
    // The answer goes back to the stream the request came from.
    auto* resp = new CHTTPMessage(CHTTPMessage::kResponse);
    EXPECT_EQ(back->SendResponse(resp), 0);
    EXPECT_GT(CFDataGetLength(VXStreamGetData(s)), 0);
    // Released only after the response, since SendResponse receives no stream and uses the one the
    // request was read from.
    VXStreamRelease(s);
    // These objects are reference counted, so the reference from new is given up with Release and
    // not with delete.
    req->Release();
    back->Release();
    resp->Release();
}
