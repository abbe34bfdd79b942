#pragma once
// Object layouts of the link layer. Private to this library.

#include <netinet/in.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <vector>

#include "vx/core/CBaseCore.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXLocalServer.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

struct VXSocket : CBaseCore {
    ~VXSocket() override;
    std::atomic<int> fd{-1};
    sockaddr_storage address{};
    socklen_t addressLength = 0;
    int32_t readTimeout = 0;
    int32_t writeTimeout = 0;
    std::string token;
    // Server side: reads fail with 10060 once this moment has passed, however
    // the peer spaces its bytes (a per-call time-out restarts with each
    // byte). The epoch means no deadline. Only the thread that reads the
    // socket sets it.
    std::chrono::steady_clock::time_point readDeadline{};
};

struct VXStream : CBaseCore {
    ~VXStream() override;
    VXSocketRef socket = nullptr;      // socket streams
    CFMutableDataRef memory = nullptr; // memory streams: the bytes
    size_t memoryPos = 0;
    std::vector<char> buffer; // read-ahead space (its size is the capacity)
    size_t bufferLen = 0;     // bytes of it that hold unread data up to here
    size_t bufferPos = 0;
    std::string token; // overrides the socket's when set
};

struct VXHttpMessage : CBaseCore {
    ~VXHttpMessage() override;
    bool request = true;
    std::string method = "POST";
    CFRef<CFStringRef> uri;
    struct Param {
        std::string key;
        CFRef<CFTypeRef> value; // CFString, CFArray of strings or any property-list value
    };
    std::vector<Param> params;
    int32_t status = 200;
    std::string token;
    CFRef<CFMutableDictionaryRef> content;
    CFRef<CFDataRef> raw;
    CFRef<CFStringRef> rawType;
    size_t bodyLength = 0; // from the head, until the body is read
    std::string bodyType;
    // Large data values of a dictionary body travel after its XML as raw
    // attachments (key and length, in order); from the head.
    std::vector<std::pair<std::string, size_t>> attachments;
    size_t plistLength = 0;
    bool headRead = false;
    VXStreamRef source = nullptr;
};

struct VXServerConnection : CBaseCore {
    ~VXServerConnection() override;
    int64_t id = 0;
    VXStreamRef stream = nullptr;
    VXStreamRef listening = nullptr;
    std::mutex listeningLock;
};

VXResult vxMapSocketError(int error);

// Sets (or, with the epoch, clears) the read deadline of a stream's socket.
void vxStreamSetReadDeadline(VXStreamRef stream, std::chrono::steady_clock::time_point deadline);
// Waits until the stream has a byte to read, its peer hung up or the
// connection was closed (true), or until the time-out passed (false). A
// negative time-out waits for ever.
bool vxStreamWaitReadable(VXStreamRef stream, std::chrono::milliseconds timeout);
