/*
 * Wraps TCP sockets for IPv4 and IPv6 in reference-counted objects and turns errno values into
 * VXResult codes. An address is set first; then the socket either connects or listens, and a
 * listener hands out a new object for each accepted peer. Closing only shuts the connection down,
 * while the descriptor stays reserved until the object is destroyed. A thread still blocked on it
 * therefore cannot end up using a number the system has given to another file.
 */
#include "ipc_private.h"

#include <arpa/inet.h>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <strings.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"

VXResult vxMapSocketError(int error) {
    switch (error) {
    case ECONNRESET:
    case EPIPE:
    case ENOTCONN:
    case ESHUTDOWN:
    case ECONNABORTED:
    case EBADF:
        return kVXErrConnReset;
    // A blocking recv or send reports EAGAIN when its SO_RCVTIMEO or SO_SNDTIMEO runs out, so it
    // counts as a timeout here.
    case EAGAIN:
    case ETIMEDOUT:
        return kVXErrTimedOut;
    case ECONNREFUSED:
        return kVXErrConnRefused;
    default:
        return kVXErrSocket;
    }
}

namespace {

bool isLoopback(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET)
        return (ntohl(reinterpret_cast<const sockaddr_in&>(a).sin_addr.s_addr) >> 24) == 127;
    if (a.ss_family == AF_INET6)
        return IN6_IS_ADDR_LOOPBACK(&reinterpret_cast<const sockaddr_in6&>(a).sin6_addr);
    return false;
}

uint16_t portOf(const sockaddr_storage& a) {
    if (a.ss_family == AF_INET) return ntohs(reinterpret_cast<const sockaddr_in&>(a).sin_port);
    if (a.ss_family == AF_INET6) return ntohs(reinterpret_cast<const sockaddr_in6&>(a).sin6_port);
    return 0;
}

// Without a descriptor the values just stay in the object, and VXSocketOpen applies them later.
// Zero means no limit to the kernel.
void applyTimeouts(VXSocket* s) {
    int fd = s->fd.load();
    if (fd < 0) return;
    timeval r{s->readTimeout, 0}, w{s->writeTimeout, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &r, sizeof r);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &w, sizeof w);
}

// With a read deadline set, waits until the socket is readable (or hung
// up) before the deadline; 10060 once it has passed.
VXResult waitForDeadline(const VXSocket* s, int fd) {
    using Clock = std::chrono::steady_clock;
    if (s->readDeadline == Clock::time_point{}) return kVXNoErr;
    for (;;) {
        // Rounded up, so that 0.3 ms left becomes a wait of 1 ms; rounding down would give 0 and
        // report the timeout early.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(s->readDeadline - Clock::now()).count();
        if (left <= 0) return kVXErrTimedOut;
        pollfd p{fd, POLLIN, 0};
        // A longer wait is cut to INT_MAX. When poll returns 0 or is interrupted, the loop works
        // out the remaining time afresh, so signals do not extend the deadline.
        int rc = ::poll(&p, 1, static_cast<int>(std::min<decltype(left)>(left, INT_MAX)));
        if (rc > 0) return kVXNoErr; // data, end of stream or an error: recv tells which
        if (rc < 0 && errno != EINTR) return vxMapSocketError(errno);
    }
}

} // namespace

VXSocket::~VXSocket() {
    int f = fd.exchange(-1);
    if (f >= 0) ::close(f);
}

VXResult VXSocketInitialize() {
    // Writes use MSG_NOSIGNAL; a peer that has gone away gives EPIPE, never
    // a signal that would end the process.
    return kVXNoErr;
}

VXSocketRef VXSocketCreate() {
    return new VXSocket;
}
void VXSocketRetain(VXSocketRef socket) {
    if (socket) socket->AddRef();
}
void VXSocketRelease(VXSocketRef socket) {
    if (socket) socket->Release();
}

// Takes numeric addresses only and does no name lookup, except that "localhost" in any case means
// 127.0.0.1. On failure the socket keeps its previous address.
VXResult VXSocketSetAddressHostName(VXSocketRef socket, const char* host, uint16_t port) {
    if (!socket || !host) return kVXErrNullObject;
    std::string h = strcasecmp(host, "localhost") == 0 ? "127.0.0.1" : host;
    sockaddr_storage a{};
    auto* v4 = reinterpret_cast<sockaddr_in*>(&a);
    auto* v6 = reinterpret_cast<sockaddr_in6*>(&a);
    if (::inet_pton(AF_INET, h.c_str(), &v4->sin_addr) == 1) {
        v4->sin_family = AF_INET;
        v4->sin_port = htons(port);
        socket->addressLength = sizeof(sockaddr_in);
    } else if (::inet_pton(AF_INET6, h.c_str(), &v6->sin6_addr) == 1) {
        v6->sin6_family = AF_INET6;
        v6->sin6_port = htons(port);
        socket->addressLength = sizeof(sockaddr_in6);
    } else {
        return kVXErrNotFound;
    }
    socket->address = a;
    return kVXNoErr;
}

VXResult VXSocketSetAddressHostName(VXSocketRef socket, CFStringRef host, uint16_t port) {
    std::string h = VXCFStringToStd(host);
    return VXSocketSetAddressHostName(socket, host ? h.c_str() : nullptr, port);
}

// The data holds the raw sockaddr bytes, which VXSocketSetAddressData takes back; the caller
// releases it.
VXResult VXSocketGetAddressData(VXSocketRef socket, CFDataRef* address) {
    if (!socket || !address) return kVXErrNullObject;
    *address = CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(&socket->address),
                            static_cast<CFIndex>(socket->addressLength));
    return kVXNoErr;
}

VXResult VXSocketSetAddressData(VXSocketRef socket, CFDataRef address) {
    if (!socket || !address) return kVXErrNullObject;
    CFIndex n = CFDataGetLength(address);
    if (n <= 0 || static_cast<size_t>(n) > sizeof(sockaddr_storage)) return kVXErrBadMessage;
    // Cleared first, so a shorter address leaves no bytes of a longer one behind it.
    std::memset(&socket->address, 0, sizeof socket->address);
    std::memcpy(&socket->address, CFDataGetBytePtr(address), static_cast<size_t>(n));
    socket->addressLength = static_cast<socklen_t>(n);
    return kVXNoErr;
}

VXResult VXSocketSetTimeouts(VXSocketRef socket, int32_t readSeconds, int32_t writeSeconds) {
    if (!socket) return kVXErrNullObject;
    socket->readTimeout = readSeconds > 0 ? readSeconds : 0;
    socket->writeTimeout = writeSeconds > 0 ? writeSeconds : 0;
    applyTimeouts(socket);
    return kVXNoErr;
}

uint16_t VXSocketGetPort(VXSocketRef socket) {
    return socket ? portOf(socket->address) : 0;
}

VXResult VXSocketOpen(VXSocketRef socket) {
    if (!socket) return kVXErrNullObject;
    if (socket->fd.load() >= 0) return kVXNoErr;
    if (socket->addressLength == 0) return kVXErrNotFound;
    int fd = ::socket(socket->address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return vxMapSocketError(errno);
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one); // request/response pairs: no batching delay
    // Set before connecting because applyTimeouts reads it from the object, and so that
    // VXSocketClose on another thread can reach a connect that is still blocked.
    socket->fd = fd;
    applyTimeouts(socket);
    int rc;
    do {
        rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&socket->address), socket->addressLength);
    } while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved at once, since close may overwrite errno.
        int e = errno;
        // Withdrawn before the descriptor is closed, so the object never holds a closed number and
        // a later open can start again.
        socket->fd = -1;
        ::close(fd);
        return vxMapSocketError(e);
    }
    // A token set beforehand wins. The lookup goes by port and is limited to loopback, so a remote
    // host that uses the same port number is not given a local token.
    if (socket->token.empty() && isLoopback(socket->address))
        socket->token = VXProductFindIPCTokenForPort(portOf(socket->address));
    return kVXNoErr;
}

// Tells whether a descriptor is held, not whether the peer is still there: it stays true after
// VXSocketClose.
bool VXSocketIsOpen(VXSocketRef socket) {
    return socket && socket->fd.load() >= 0;
}

void VXSocketClose(VXSocketRef socket) {
    if (!socket) return;
    int fd = socket->fd.load();
    if (fd >= 0)
        ::shutdown(
            fd, SHUT_RDWR); // wakes threads blocked in read or accept; the descriptor closes with the socket
}

const std::string& VXSocketGetAuthToken(VXSocketRef socket) {
    // The function returns a reference, so the null case needs a string that outlives the call.
    static const std::string empty;
    return socket ? socket->token : empty;
}

void VXSocketSetAuthToken(VXSocketRef socket, const std::string& token) {
    if (socket) socket->token = token;
}

VXResult VXSocketListen(VXSocketRef socket, int32_t backlog) {
    if (!socket) return kVXErrNullObject;
    if (socket->addressLength == 0) return kVXErrNotFound;
    int fd = ::socket(socket->address.ss_family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return VXLogEvent(vxMapSocketError(errno), __FILE__, __LINE__);
    int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&socket->address), socket->addressLength) != 0 ||
        ::listen(fd, backlog > 0 ? backlog : 16) != 0) {
        int e = errno;
        ::close(fd);
        return VXLogEvent(e == EADDRINUSE ? kVXErrSocket : vxMapSocketError(e), __FILE__, __LINE__);
    }
    // With port 0 the kernel picks a free port. Reading the bound address back is what lets
    // VXSocketGetLocalPort return the real number.
    sockaddr_storage bound{};
    socklen_t len = sizeof bound;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &len) == 0) {
        socket->address = bound;
        socket->addressLength = len;
    }
    socket->fd = fd;
    return kVXNoErr;
}

uint16_t VXSocketGetLocalPort(VXSocketRef socket) {
    return VXSocketGetPort(socket);
}

VXResult VXSocketAccept(VXSocketRef listener, VXSocketRef* accepted) {
    if (!listener || !accepted) return kVXErrNullObject;
    *accepted = nullptr;
    for (;;) {
        int lfd = listener->fd.load();
        if (lfd < 0) return kVXErrConnReset;
        sockaddr_storage peer{};
        socklen_t len = sizeof peer;
        int fd = ::accept4(lfd, reinterpret_cast<sockaddr*>(&peer), &len, SOCK_CLOEXEC);
        if (fd < 0) {
            // ECONNABORTED concerns one client that left before it was accepted, not the listener,
            // so the wait goes on.
            if (errno == EINTR || errno == ECONNABORTED) continue;
            // VXLocalServer's accept loop ends on kVXErrConnReset but pauses and retries on other
            // errors, so a shutdown must map to that code.
            return errno == EINVAL ? kVXErrConnReset
                                   : vxMapSocketError(errno); // EINVAL: the listener was shut down
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        auto* s = new VXSocket;
        s->fd = fd;
        s->address = peer;
        s->addressLength = len;
        *accepted = s;
        return kVXNoErr;
    }
}

// Makes one successful recv, which may deliver fewer bytes than asked; callers needing more must
// call again. The size must be above zero, because a zero-byte recv returns 0 and would pass for
// the end of the stream. The deadline is checked once, before recv.
VXResult VXSocketRead(VXSocketRef socket, void* buffer, size_t size, size_t* got) {
    if (got) *got = 0;
    if (!socket || !buffer) return kVXErrNullObject;
    int fd = socket->fd.load();
    if (fd < 0) return kVXErrConnReset;
    if (VXResult err = waitForDeadline(socket, fd)) return err;
    for (;;) {
        ssize_t n = ::recv(fd, buffer, size, 0);
        if (n > 0) {
            if (got) *got = static_cast<size_t>(n);
            return kVXNoErr;
        }
        if (n == 0) return kVXErrConnReset; // the peer closed the connection
        if (errno == EINTR) continue;
        return vxMapSocketError(errno);
    }
}

VXResult VXSocketWrite(VXSocketRef socket, const void* data, size_t size) {
    if (!socket || (!data && size)) return kVXErrNullObject;
    int fd = socket->fd.load();
    if (fd < 0) return kVXErrConnReset;
    const char* p = static_cast<const char*>(data);
    // The kernel may take only part: of 10000 bytes it may accept 6000, and the next round sends
    // the other 4000. The write timeout covers each send, not the total, and after an error part
    // of the data may already be on its way.
    while (size > 0) {
        ssize_t n = ::send(fd, p, size, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return vxMapSocketError(errno);
        }
        p += n;
        size -= static_cast<size_t>(n);
    }
    return kVXNoErr;
}
