#pragma once
// A request/response server on 127.0.0.1 for the local link. Each
// connection has a thread that reads requests one after another and hands
// them to the handler; the response goes back before the next request is
// read. A request whose X-VX-Token is not the server's launch token is
// answered 403 and its connection closed before its body is read.
//
// A two-stream client (CBaseServerAPI) pairs its streams through the route
// "_link": its message stream is then no longer read here, and
// VXServerConnectionGetListeningStream gives it to the handler, which sends
// its own requests over it.
//
// Any local program can connect, so a connection earns its place only by
// presenting the token: until then it must send a whole head within the head
// deadline, it may hold only a share of the slots, and when that share (or
// every slot) is taken the oldest such connection makes room for the new
// one. A connection that presented the token is never dropped for a newer
// one. Between exchanges a plain connection is closed after the idle
// time-out; the command stream of a paired link waits for its next request
// as long as its client stays (a plug-in's user may work in the application
// for hours between two requests).

#include "vx/core/VXHandle.h"
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "vx/core/VXResult.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

using VXServerConnectionRef = struct VXServerConnection*;

void VXServerConnectionRetain(VXServerConnectionRef connection);
void VXServerConnectionRelease(VXServerConnectionRef connection);
using VXServerConnectionOwner = VXHandle<VXServerConnectionRef, VXServerConnectionRelease>;
int64_t VXServerConnectionGetID(VXServerConnectionRef connection);
VXStreamRef VXServerConnectionGetStream(VXServerConnectionRef connection); // not retained
// The paired message stream of the client, or null; not retained. Writing
// a request and reading its response must hold the lock.
VXStreamRef VXServerConnectionGetListeningStream(VXServerConnectionRef connection);
std::mutex* VXServerConnectionGetListeningLock(VXServerConnectionRef connection);

class VXLocalServer {
public:
    class Handler {
    public:
        virtual ~Handler() = default;
        // Runs on the connection's thread once it presented the token, before
        // its first request is handled.
        virtual void connectionAdded(VXServerConnectionRef) {}
        // Runs on the connection's thread; fills the response.
        virtual void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                                   VXHttpMessageRef response) = 0;
    };

    VXLocalServer();
    ~VXLocalServer();
    VXLocalServer(const VXLocalServer&) = delete;
    VXLocalServer& operator=(const VXLocalServer&) = delete;

    // Listens on 127.0.0.1 (port 0: any free port). The token must not be
    // empty: every request must carry it.
    VXResult Start(const std::string& token, Handler* handler, uint16_t port = 0);
    uint16_t Port() const { return mPort; }
    bool IsRunning() const { return mRunning.load(); }
    // Stops accepting, closes every connection and waits for the connection
    // threads; whileWaiting runs between short waits (a GUI thread uses it
    // to answer requests that are waiting for it).
    void Stop(const std::function<void()>& whileWaiting = {});

    // Each connection costs a thread; our own peers need a handful (the
    // plug-in's two streams, a second start's hand-off, the stub).
    static constexpr size_t kMaxConnections = 64;
    // Connections that have not presented the token yet hold at most half of
    // the slots, so our own peers always find room however many strangers
    // wait.
    static constexpr size_t kMaxUnverified = kMaxConnections / 2;
    // Our peers write a whole head in one go right after connecting, which
    // takes well under a millisecond on this host; five seconds still covers
    // a machine that is swapping hard, while a peer that says nothing, or
    // dribbles its head a byte at a time, loses its slot soon. The first head
    // counts from the accept, later ones from their first byte.
    static constexpr std::chrono::milliseconds kHeadDeadline{5000};
    // A plain connection (a second start's hand-off, the stub) sends its
    // request and hangs up; one silent for a minute after an exchange has been
    // forgotten by its client and only holds a thread.
    static constexpr std::chrono::milliseconds kIdleTimeout{60000};
    // A peer that stops reading fills its socket's buffer and would hold
    // the writing thread for good: a write that cannot go on for ten seconds
    // fails, and the connection is closed. Whole seconds (at least one).
    static constexpr std::chrono::milliseconds kWriteTimeout{10000};

    struct Limits {
        size_t maxConnections = kMaxConnections;
        size_t maxUnverified = kMaxUnverified;
        std::chrono::milliseconds headDeadline = kHeadDeadline;
        std::chrono::milliseconds idleTimeout = kIdleTimeout;
        std::chrono::milliseconds writeTimeout = kWriteTimeout;
    };
    // Before Start (tests shorten the times). Counts below 1 become 1, and
    // the unverified share never exceeds the whole.
    void SetLimits(const Limits& limits);
    const Limits& GetLimits() const { return mLimits; }

private:
    using Clock = std::chrono::steady_clock;
    struct Worker;
    struct Unpaired {
        VXStreamRef stream = nullptr; // one reference
        Clock::time_point since;
    };
    void acceptLoop();
    void serve(Worker* worker);
    void reapFinished();
    // Under mLock: makes room for one more connection; false when every slot
    // is held by a peer that presented the token.
    bool makeRoomLocked();
    bool handleLink(VXServerConnectionRef connection, VXHttpMessageRef request, VXHttpMessageRef response,
                    bool* keepReading);
    // Counts a refused or dropped peer and logs the count at most once a
    // minute, so that a program connecting in a loop cannot flood the log.
    void noteRefused(const char* why);
    void flushRefusedNote();

    Limits mLimits;
    std::string mToken;
    Handler* mHandler = nullptr;
    VXSocketRef mListener = nullptr;
    uint16_t mPort = 0;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopping{false};
    std::thread mAcceptThread;
    std::mutex mLock;
    std::list<std::unique_ptr<Worker>> mWorkers;
    std::map<std::string, Unpaired> mListeningStreams; // link id -> message stream waiting for its pair
    int64_t mNextID = 1;
    std::mutex mNoteLock;
    size_t mRefusedSinceNote = 0;
    Clock::time_point mLastNote{};
    const char* mLastRefusal = "";
};
