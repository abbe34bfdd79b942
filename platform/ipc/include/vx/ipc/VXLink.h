#pragma once
// What every peer of the local link shares beyond the bytes of a message:
// the routes, the broken-link codes, the body caps, the "result" convention
// of replies, typed values in dictionary bodies and one request/response
// exchange over a stream. The application, the filter plug-in, the catalog
// stub and their test clients all use these, so the rules live once, here.
// LINK_PROTOCOL.md beside this library's CMakeLists.txt is the short note
// on the wire: framing, pairing of a client's two streams, the token and
// the info-dictionary keys.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXStream.h"

// Routes of the application's local server (the URI of a request).
inline constexpr const char* kVXLinkRouteLayers = "layers";      // ping, instance hand-off, conduit commands
inline constexpr const char* kVXLinkRouteProxy = "plugin_proxy"; // the filter plug-in's link
inline constexpr const char* kVXLinkRouteCamera = "camera";
inline constexpr const char* kVXLinkRouteFilterHost = "run_photoshop_plugin";
inline constexpr const char* kVXLinkRouteTest = "test";
// The "Message" of a test-route answer that ran nothing because the
// application is still starting: the sender sends the same request again.
inline constexpr const char* kVXLinkTestStarting = "Scalora is still starting: send the test again.";
// The route on which a client pairs its two streams (see LINK_PROTOCOL.md).
inline constexpr const char* kVXLinkRoutePairing = "_link";

// The integer a failing handler sets in its reply dictionary; requesters
// that check it treat any non-zero value as failure kVXLinkFailed.
inline constexpr const char* kVXLinkResultKey = "result";

// A dictionary body (XML property list) is refused before it is read when
// it is longer than this; raw bodies may reach kVXHttpMaxBody. Both are
// checked against the header before any memory is taken for the body.
inline constexpr size_t kVXLinkMaxDictionaryBody = size_t(kVXPropertyListMaxBytes);
inline constexpr size_t kVXLinkMaxRawBody = kVXHttpMaxBody;
// Only the filter plug-in's routes carry pixels. A request on any other
// route (commands, the test route, pairing) carries a few property-list
// values, and a body over this is refused from its head, before a byte of
// it is read, even from a peer with the token.
inline constexpr size_t kVXLinkMaxCommandBody = size_t(16) << 20;
// The longest body a request on the route may carry.
size_t VXLinkMaxRequestBody(const std::string& route);

// The codes after which a peer treats the link as gone: connection reset
// (10054), timed out (10060) and -1 (an unusable reply). Nothing is sent
// over a link once one of these came back; a reconnect starts afresh.
constexpr bool VXLinkIsBroken(VXResult err) {
    return err == kVXErrConnReset || err == kVXErrTimedOut || err == kVXLinkFailed;
}

// --- Typed values of dictionary bodies -------------------------------------
// Readers take outside input: a value of the wrong type reads as absent.
// Integers are whole CF numbers in the 32-bit (or 64-bit) range; booleans
// are CF booleans or whole numbers (non-zero is true).
bool VXLinkDictGetInt(CFDictionaryRef dict, const char* key, int32_t* value);
int32_t VXLinkDictGetInt(CFDictionaryRef dict, const char* key, int32_t fallback);
bool VXLinkDictGetInt64(CFDictionaryRef dict, const char* key, int64_t* value);
bool VXLinkDictGetBool(CFDictionaryRef dict, const char* key, bool fallback);
CFStringRef VXLinkDictGetString(CFDictionaryRef dict, const char* key); // not retained; null when absent
std::string VXLinkDictGetStdString(CFDictionaryRef dict, const char* key);
CFDataRef VXLinkDictGetData(CFDictionaryRef dict, const char* key);       // not retained
CFArrayRef VXLinkDictGetArray(CFDictionaryRef dict, const char* key);     // not retained
CFDictionaryRef VXLinkDictGetDict(CFDictionaryRef dict, const char* key); // not retained

CFMutableDictionaryRef VXLinkDictCreate(); // the caller releases it
void VXLinkDictSetInt(CFMutableDictionaryRef dict, const char* key, int64_t value);
void VXLinkDictSetBool(CFMutableDictionaryRef dict, const char* key, bool value);
void VXLinkDictSetString(CFMutableDictionaryRef dict, const char* key, CFStringRef value); // null: nothing
void VXLinkDictSetString(CFMutableDictionaryRef dict, const char* key, const std::string& value);
void VXLinkDictSetValue(CFMutableDictionaryRef dict, const char* key,
                        CFTypeRef value); // retained; null: nothing

// --- Replies ---------------------------------------------------------------
// The reply's "result" (0 when the reply has no dictionary or no "result").
VXResult VXLinkReplyResult(VXHttpMessageRef response);
// Sets "result" in the reply's dictionary, making one when it has none.
void VXLinkSetReplyResult(VXHttpMessageRef response, VXResult result);

// --- One exchange ----------------------------------------------------------
// Writes the request to the stream and reads its response, holding `lock`
// (may be null) for both so that one request is outstanding per stream.
// Returns the transport's code, 10013 for a refused token.
VXResult VXLinkTransact(VXStreamRef stream, std::mutex* lock, VXHttpMessageRef request,
                        VXHttpMessageRef response);
