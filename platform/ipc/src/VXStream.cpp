/*
 * Gives socket connections and in-memory CFData one buffered byte-stream interface. Small reads
 * and line reads both draw on the same read-ahead buffer, which fill() refills from either source,
 * so the two can be mixed freely on one stream. Writes bypass that buffer: they go to the socket,
 * or onto the end of the memory data. Waiting for input and repositioning must therefore take the
 * buffered bytes into account as well as the source.
 */
#include "ipc_private.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

constexpr size_t kReadChunk = 64 * 1024;

// Makes sure at least one unread byte is in the buffer. The buffer keeps its
// size from fill to fill; only bufferLen says how much of it holds data.
VXResult fill(VXStream* s) {
    if (s->bufferPos < s->bufferLen) return kVXNoErr;
    if (s->buffer.size() < kReadChunk) s->buffer.resize(kReadChunk);
    // Emptied before the source is tried, so a failed fill leaves no stale bytes to be read again.
    s->bufferPos = s->bufferLen = 0;
    if (s->memory) {
        auto length = static_cast<size_t>(CFDataGetLength(s->memory));
        if (s->memoryPos >= length) return kVXErrConnReset; // end of data reads like a closed peer
        // 100,000 bytes of data arrive as 65,536, then 34,464; the fill after that reports the
        // end.
        size_t n = std::min(kReadChunk, length - s->memoryPos);
        std::memcpy(s->buffer.data(), CFDataGetBytePtr(s->memory) + s->memoryPos, n);
        s->memoryPos += n;
        s->bufferLen = n;
        return kVXNoErr;
    }
    size_t got = 0;
    VXResult err = VXSocketRead(s->socket, s->buffer.data(), s->buffer.size(), &got);
    s->bufferLen = err ? 0 : got;
    return err;
}

} // namespace

VXStream::~VXStream() {
    if (socket) VXSocketRelease(socket);
    if (memory) CFRelease(memory);
}

VXStreamRef VXStreamCreateForSocket(VXSocketRef socket) {
    if (!socket) return nullptr;
    auto* s = new VXStream;
    // The stream keeps a reference of its own, which the destructor gives back.
    VXSocketRetain(socket);
    s->socket = socket;
    return s;
}

VXStreamRef VXStreamCreateForData(CFDataRef data) {
    auto* s = new VXStream;
    // A private mutable copy, so writes to the stream never alter the caller's data; null starts
    // an empty stream.
    s->memory = data ? CFDataCreateMutableCopy(nullptr, 0, data) : CFDataCreateMutable(nullptr, 0);
    return s;
}

void VXStreamRetain(VXStreamRef stream) {
    if (stream) stream->AddRef();
}
void VXStreamRelease(VXStreamRef stream) {
    if (stream) stream->Release();
}

VXResult VXStreamOpen(VXStreamRef stream) {
    if (!stream) return kVXErrNullObject;
    return stream->socket ? VXSocketOpen(stream->socket) : kVXNoErr;
}

void VXStreamClose(VXStreamRef stream) {
    if (stream && stream->socket) VXSocketClose(stream->socket);
}

VXSocketRef VXStreamGetSocket(VXStreamRef stream) {
    return stream ? stream->socket : nullptr;
}

// Success means exactly `size` bytes were delivered; short socket reads just go round the loop
// again.
VXResult VXStreamRead(VXStreamRef stream, void* buffer, size_t size) {
    if (!stream || (!buffer && size)) return kVXErrNullObject;
    char* out = static_cast<char*>(buffer);
    while (size > 0) {
        // Buffered bytes must go out first to keep the order. With 1,000 buffered and 70,000
        // wanted, those 1,000 are copied, then the other 69,000 are asked of the socket directly.
        if (stream->bufferPos >= stream->bufferLen && size >= kReadChunk && stream->socket) {
            // A large read with nothing buffered goes straight from the
            // socket into the caller's memory.
            size_t got = 0;
            if (VXResult err = VXSocketRead(stream->socket, out, size, &got)) return err;
            out += got;
            size -= got;
            continue;
        }
        if (VXResult err = fill(stream)) return err;
        size_t n = std::min(size, stream->bufferLen - stream->bufferPos);
        std::memcpy(out, stream->buffer.data() + stream->bufferPos, n);
        stream->bufferPos += n;
        out += n;
        size -= n;
    }
    return kVXNoErr;
}

VXResult VXStreamReadLine(VXStreamRef stream, std::string* line, size_t maxLength) {
    if (!stream || !line) return kVXErrNullObject;
    line->clear();
    for (;;) {
        if (VXResult err = fill(stream)) return err;
        const char* begin = stream->buffer.data() + stream->bufferPos;
        const char* end = stream->buffer.data() + stream->bufferLen;
        const char* nl = static_cast<const char*>(std::memchr(begin, '\n', static_cast<size_t>(end - begin)));
        size_t take = nl ? static_cast<size_t>(nl - begin) : static_cast<size_t>(end - begin);
        // Checked before appending, and a carriage return counts: with a limit of 4, "abc\r\n"
        // passes but "abcd\r\n" fails.
        if (line->size() + take > maxLength) return kVXErrBadMessage;
        line->append(begin, take);
        stream->bufferPos += take + (nl ? 1 : 0);
        if (nl) {
            // Tested on the assembled line, not the chunk, so a "\r\n" split between two fills is
            // still removed whole.
            if (!line->empty() && line->back() == '\r') line->pop_back();
            return kVXNoErr;
        }
    }
}

VXResult VXStreamWrite(VXStreamRef stream, const void* data, size_t size) {
    if (!stream || (!data && size)) return kVXErrNullObject;
    if (stream->memory) {
        // Appends whatever the read position is; a later fill sees the new bytes because it asks
        // for the length afresh.
        CFDataAppendBytes(stream->memory, static_cast<const UInt8*>(data), static_cast<CFIndex>(size));
        return kVXNoErr;
    }
    return VXSocketWrite(stream->socket, data, size);
}

VXResult VXStreamWriteString(VXStreamRef stream, CFStringRef text) {
    std::string s = VXCFStringToStd(text);
    return VXStreamWrite(stream, s.data(), s.size());
}

CFDataRef VXStreamGetData(VXStreamRef stream) {
    return stream ? stream->memory : nullptr;
}

VXResult VXStreamSetPos2(VXStreamRef stream, int64_t position) {
    if (!stream || !stream->memory) return kVXErrNotSupported;
    // The length itself is allowed and places the stream at its end.
    if (position < 0 || position > CFDataGetLength(stream->memory)) return kVXErrBadMessage;
    stream->memoryPos = static_cast<size_t>(position);
    // The read-ahead was copied from the old position, so it has to be dropped for the move to
    // take effect.
    stream->bufferLen = 0;
    stream->bufferPos = 0;
    return kVXNoErr;
}

std::string VXStreamGetAuthToken(VXStreamRef stream) {
    if (!stream) return std::string();
    // Setting an empty token brings the socket's own back into use.
    if (!stream->token.empty()) return stream->token;
    return stream->socket ? VXSocketGetAuthToken(stream->socket) : std::string();
}

void VXStreamSetAuthToken(VXStreamRef stream, const std::string& token) {
    if (stream) stream->token = token;
}

void vxStreamSetReadDeadline(VXStreamRef stream, std::chrono::steady_clock::time_point deadline) {
    if (stream && stream->socket) stream->socket->readDeadline = deadline;
}

bool vxStreamWaitReadable(VXStreamRef stream, std::chrono::milliseconds timeout) {
    // poll() can't see bytes already moved into the buffer, so they are checked first; memory
    // streams never wait.
    if (!stream || stream->bufferPos < stream->bufferLen || !stream->socket) return true;
    int fd = stream->socket->fd.load();
    if (fd < 0) return true; // closed: the next read says so
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int wait = -1;
        if (timeout.count() >= 0) {
            // Rounded up, so a remaining 0.3 ms polls for 1 ms rather than counting as expired.
            auto left =
                std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now())
                    .count();
            if (left <= 0) return false;
            // A wait beyond INT_MAX milliseconds is cut into pieces: poll() returns 0 and the loop
            // works out the rest.
            wait = static_cast<int>(std::min<decltype(left)>(left, INT_MAX));
        }
        pollfd p{fd, POLLIN, 0};
        int rc = ::poll(&p, 1, wait);
        if (rc > 0) return true;
        // An interrupted poll falls through to another round, with the time left recomputed from
        // the fixed deadline.
        if (rc < 0 && errno != EINTR) return true; // the read that follows reports the failure
    }
}
