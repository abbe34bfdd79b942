#pragma once
// TCP sockets of the local link. Only numeric addresses and "localhost" are
// taken: the link never leaves this machine, so no name is ever resolved.
//
// Failures come back as the codes the link's peers act on: 10054 when the
// peer reset or closed the connection (ECONNRESET, EPIPE, end of stream),
// 10060 when a time-out ran out, 10061 when nothing listens, -1 otherwise.

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>
#include <string>

#include "vx/corefoundation/CFBase.h"
#include "vx/core/VXResult.h"

using VXSocketRef = struct VXSocket*;

VXResult VXSocketInitialize();
VXSocketRef VXSocketCreate();
void VXSocketRetain(VXSocketRef socket);
void VXSocketRelease(VXSocketRef socket);
using VXSocketOwner = VXHandle<VXSocketRef, VXSocketRelease>;

// "localhost" (any case) stands for 127.0.0.1; other names are refused with 1016.
VXResult VXSocketSetAddressHostName(VXSocketRef socket, CFStringRef host, uint16_t port);
VXResult VXSocketSetAddressHostName(VXSocketRef socket, const char* host, uint16_t port);
// Copies the address of one socket into another (as an opaque data value).
VXResult VXSocketGetAddressData(VXSocketRef socket, CFDataRef* address);
VXResult VXSocketSetAddressData(VXSocketRef socket, CFDataRef address);
// Seconds for reads and writes of an open socket; 0 waits for ever.
VXResult VXSocketSetTimeouts(VXSocketRef socket, int32_t readSeconds, int32_t writeSeconds);
uint16_t VXSocketGetPort(VXSocketRef socket);

// Connects to the address. When the address is on this machine and a
// program publishes the port (see VXProduct.h), the socket keeps that
// program's launch token for the messages written over it.
VXResult VXSocketOpen(VXSocketRef socket);
bool VXSocketIsOpen(VXSocketRef socket);
// Wakes every thread blocked on the socket and closes it.
void VXSocketClose(VXSocketRef socket);
const std::string& VXSocketGetAuthToken(VXSocketRef socket);
void VXSocketSetAuthToken(VXSocketRef socket, const std::string& token);

// Server side: binds to the address (port 0 takes a free port) and listens.
VXResult VXSocketListen(VXSocketRef socket, int32_t backlog);
uint16_t VXSocketGetLocalPort(VXSocketRef socket);
// Blocks until a peer connects; 10054 once the listener was closed.
VXResult VXSocketAccept(VXSocketRef listener, VXSocketRef* accepted);

// Raw transfer (the streams use these): Read returns at least one byte or
// an error; Write sends everything or fails.
VXResult VXSocketRead(VXSocketRef socket, void* buffer, size_t size, size_t* got);
VXResult VXSocketWrite(VXSocketRef socket, const void* data, size_t size);
