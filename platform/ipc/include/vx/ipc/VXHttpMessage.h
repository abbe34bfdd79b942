#pragma once
// HTTP-style messages of the local link.
//
// A request names a route (its URI) and carries named parameters and an
// optional body; a response carries a status and an optional body. Bodies
// are property-list dictionaries (XML), raw bytes or JSON. On the wire:
//
//   POST /<route>?cmd=<command>&<key>=<value>&<key>[]=<item>&<key>@=<plist> HTTP/1.1
//   Content-Length: <n>
//   Content-Type: application/x-plist | application/octet-stream | application/json
//   X-VX-Token: <launch token>
//
// with keys and values percent-encoded UTF-8. A head larger than 1 MiB, a
// body larger than kVXHttpMaxBody, an unknown transfer encoding or a body
// that does not parse is refused with 1040.

#include "vx/core/VXHandle.h"
#include <cstdint>
#include <string>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"
#include "vx/ipc/VXStream.h"

using VXHttpMessageRef = struct VXHttpMessage*;

inline constexpr size_t kVXHttpMaxHead = 1024 * 1024;
inline constexpr size_t kVXHttpMaxBody = 1024ull * 1024 * 1024;

VXHttpMessageRef VXHttpMessageCreateRequest(CFStringRef uri, CFStringRef command);
VXHttpMessageRef VXHttpMessageCreateResponse();
void VXHttpMessageRetain(VXHttpMessageRef message);
void VXHttpMessageRelease(VXHttpMessageRef message);
using VXHttpMessageOwner = VXHandle<VXHttpMessageRef, VXHttpMessageRelease>;

bool VXHttpMessageIsRequest(VXHttpMessageRef message);
CFStringRef VXHttpMessageGetUri(VXHttpMessageRef message); // not retained
int32_t VXHttpMessageGetStatus(VXHttpMessageRef message);  // responses: 200, 400, 403, 413
void VXHttpMessageSetStatus(VXHttpMessageRef message, int32_t status);

// Parameters. A string, a number (written in decimal), a boolean ("1"/"0"),
// an array (of strings or numbers) or any other property-list value.
VXResult VXHttpMessageAddParamString(VXHttpMessageRef message, const char* key, CFStringRef value);
VXResult VXHttpMessageAddParamString(VXHttpMessageRef message, const char* key, const char* value);
VXResult VXHttpMessageAddParamInt(VXHttpMessageRef message, const char* key, int64_t value);
VXResult VXHttpMessageAddParams(VXHttpMessageRef message, const char* key, CFTypeRef value);
CFStringRef VXHttpMessageGetParamCmd(VXHttpMessageRef message); // "cmd"; null when absent; not retained
CFStringRef VXHttpMessageGetParamString(VXHttpMessageRef message, const char* key); // not retained
// 0 and the value; 1016 when absent or not a whole number in range.
VXResult VXHttpMessageGetParamInt(VXHttpMessageRef message, const char* key, int32_t* value);
// The parameter as an array of strings (a single string gives one element);
// null when absent. The caller releases it.
CFArrayRef VXHttpMessageGetParamAsArrayCopy(VXHttpMessageRef message, const char* key);
CFTypeRef VXHttpMessageGetParamObj(VXHttpMessageRef message, const char* key); // not retained

// Body.
void VXHttpMessageSetContent(VXHttpMessageRef message, CFDictionaryRef content); // copied
CFDictionaryRef VXHttpMessageGetContent(VXHttpMessageRef message); // null without a dictionary body
VXResult VXHttpMessageSetContentString(VXHttpMessageRef message, CFStringRef key, CFStringRef value);
VXResult VXHttpMessageSetContentBinary(VXHttpMessageRef message, CFDataRef data);
VXResult VXHttpMessageSetContentJson(VXHttpMessageRef message, CFDataRef json);
CFDataRef VXHttpMessageGetRawContent(VXHttpMessageRef message);       // binary or JSON body; not retained
CFStringRef VXHttpMessageGetRawContentType(VXHttpMessageRef message); // not retained
// The Content-Type header exactly as a received message carried it
// (parameters included); empty for a message made here or sent without one.
std::string VXHttpMessageGetReceivedContentType(VXHttpMessageRef message);

// The launch token: written from the stream when the message has none.
void VXHttpMessageSetAuthToken(VXHttpMessageRef message, const std::string& token);
const std::string& VXHttpMessageGetAuthToken(VXHttpMessageRef message);

VXResult VXHttpMessageWrite(VXHttpMessageRef message, VXStreamRef stream);
// Reads a whole message into an empty one. A response with status 403
// gives 10013, with another status than 200 gives 1040.
VXResult VXHttpMessageRead(VXHttpMessageRef message, VXStreamRef stream);
// The two halves of Read, so that a server can check the token before it
// takes a body.
VXResult VXHttpMessageReadHead(VXHttpMessageRef message, VXStreamRef stream);
VXResult VXHttpMessageReadBody(VXHttpMessageRef message, VXStreamRef stream);
// The stream a message was read from (not retained; null for messages
// made here).
VXStreamRef VXHttpMessageGetSourceStream(VXHttpMessageRef message);
