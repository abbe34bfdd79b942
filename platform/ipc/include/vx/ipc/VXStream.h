#pragma once
// Byte streams over a socket or over memory, with a read buffer for the
// message parser.

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>
#include <string>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"
#include "vx/ipc/VXSocket.h"

using VXStreamRef = struct VXStream*;

VXStreamRef VXStreamCreateForSocket(VXSocketRef socket); // retains the socket
// A memory stream: reads the data given (may be null) and collects writes.
VXStreamRef VXStreamCreateForData(CFDataRef data);
void VXStreamRetain(VXStreamRef stream);
void VXStreamRelease(VXStreamRef stream);
using VXStreamOwner = VXHandle<VXStreamRef, VXStreamRelease>;

// Opens the stream's socket when it is not open yet.
VXResult VXStreamOpen(VXStreamRef stream);
void VXStreamClose(VXStreamRef stream);
VXSocketRef VXStreamGetSocket(VXStreamRef stream); // not retained; null for memory streams

// Reads exactly size bytes.
VXResult VXStreamRead(VXStreamRef stream, void* buffer, size_t size);
// Reads one line ending in "\n" (a "\r" before it is dropped); 1040 when no
// line end comes within maxLength bytes.
VXResult VXStreamReadLine(VXStreamRef stream, std::string* line, size_t maxLength);
VXResult VXStreamWrite(VXStreamRef stream, const void* data, size_t size);
VXResult VXStreamWriteString(VXStreamRef stream, CFStringRef text);

// Memory streams: everything written so far (not retained), and the read
// position.
CFDataRef VXStreamGetData(VXStreamRef stream);
VXResult VXStreamSetPos2(VXStreamRef stream, int64_t position);

// The launch token written with each request (from the socket, or set).
std::string VXStreamGetAuthToken(VXStreamRef stream);
void VXStreamSetAuthToken(VXStreamRef stream, const std::string& token);
