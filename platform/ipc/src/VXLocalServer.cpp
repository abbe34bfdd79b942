#include "vx/ipc/VXLocalServer.h"

#include <algorithm>
#include <chrono>

#include "ipc_private.h"
#include "vx/ipc/VXLink.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/core/VXThreads.h"

VXServerConnection::~VXServerConnection() {
    VXStreamRelease(stream);
    VXStreamRelease(listening);
}

void VXServerConnectionRetain(VXServerConnectionRef connection) {
    if (connection) connection->AddRef();
}
void VXServerConnectionRelease(VXServerConnectionRef connection) {
    if (connection) connection->Release();
}
int64_t VXServerConnectionGetID(VXServerConnectionRef connection) {
    return connection ? connection->id : 0;
}
VXStreamRef VXServerConnectionGetStream(VXServerConnectionRef connection) {
    return connection ? connection->stream : nullptr;
}
VXStreamRef VXServerConnectionGetListeningStream(VXServerConnectionRef connection) {
    return connection ? connection->listening : nullptr;
}
std::mutex* VXServerConnectionGetListeningLock(VXServerConnectionRef connection) {
    return connection ? &connection->listeningLock : nullptr;
}

struct VXLocalServer::Worker {
    std::thread thread;
    VXServerConnectionOwner connection;
    std::atomic<bool> done{false};
    Clock::time_point accepted;
    // Under the server's lock: the peer presented the token; the server
    // closed the connection to make room (its thread is on its way out).
    bool verified = false;
    bool dropped = false;
};

namespace {

constexpr std::chrono::minutes kRefusedNoteInterval{1};

} // namespace

VXLocalServer::VXLocalServer() = default;
VXLocalServer::~VXLocalServer() {
    Stop();
}

void VXLocalServer::SetLimits(const Limits& limits) {
    // The running threads read the limits without a lock: a change while
    // running is refused (and logged).
    VX_SOFT_ASSERT(!mRunning, return void());
    mLimits = limits;
    mLimits.maxConnections = std::max<size_t>(mLimits.maxConnections, 1);
    mLimits.maxUnverified = std::clamp<size_t>(mLimits.maxUnverified, 1, mLimits.maxConnections);
}

VXResult VXLocalServer::Start(const std::string& token, Handler* handler, uint16_t port) {
    if (mRunning) return kVXNoErr;
    if (token.empty() || !handler) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    mToken = token;
    mHandler = handler;
    mStopping = false;
    VXSocketOwner listener(VXSocketCreate());
    VXResult err = VXSocketSetAddressHostName(listener, "127.0.0.1", port);
    if (!err) err = VXSocketListen(listener, 32);
    if (err) return err;
    mListener = listener.release();
    mPort = VXSocketGetLocalPort(mListener);
    mRunning = true;
    if (!VXThreads::tryStart(&mAcceptThread, "the local server", [this] { acceptLoop(); })) {
        mRunning = false;
        VXSocketClose(mListener);
        VXSocketRelease(mListener);
        mListener = nullptr;
        mPort = 0;
        return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
    }
    return kVXNoErr;
}

void VXLocalServer::Stop(const std::function<void()>& whileWaiting) {
    if (!mRunning.exchange(false)) return;
    mStopping = true;
    VXSocketClose(mListener);
    if (mAcceptThread.joinable()) mAcceptThread.join();
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (auto& w : mWorkers) {
            VXStreamClose(w->connection.get()->stream);
            VXStreamClose(w->connection.get()->listening);
        }
        for (auto& [id, unpaired] : mListeningStreams) {
            VXStreamClose(unpaired.stream);
            VXStreamRelease(unpaired.stream);
        }
        mListeningStreams.clear();
    }
    // A worker may be waiting for the handler (a GUI thread answering it):
    // keep that thread turning while the workers finish.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        bool allDone = true;
        {
            std::lock_guard<std::mutex> guard(mLock);
            for (auto& w : mWorkers)
                allDone = allDone && w->done.load();
        }
        if (allDone || std::chrono::steady_clock::now() > deadline) break;
        if (whileWaiting) whileWaiting();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::list<std::unique_ptr<Worker>> workers;
    {
        std::lock_guard<std::mutex> guard(mLock);
        workers.swap(mWorkers);
    }
    for (auto& w : workers) {
        if (w->done.load()) {
            w->thread.join();
        } else {
            // Stuck in a handler that never returned: leave it rather than
            // hang the quit. It owns its connection reference.
            VXLogWithParams(kVXLogError, "VXLocalServer", kVXErrTimedOut,
                            "A request handler did not return at shutdown.");
            w->thread.detach();
            w.release();
        }
    }
    VXSocketRelease(mListener);
    mListener = nullptr;
    mPort = 0;
    flushRefusedNote();
}

void VXLocalServer::reapFinished() {
    std::list<std::unique_ptr<Worker>> finished;
    {
        std::lock_guard<std::mutex> guard(mLock);
        for (auto it = mWorkers.begin(); it != mWorkers.end();) {
            if ((*it)->done.load()) {
                finished.push_back(std::move(*it));
                it = mWorkers.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (auto& w : finished)
        w->thread.join();
}

void VXLocalServer::acceptLoop() {
    while (!mStopping) {
        VXSocketOwner peer;
        VXResult err = VXSocketAccept(mListener, peer.out());
        if (err || !peer) {
            if (mStopping || err == kVXErrConnReset) break;
            std::this_thread::sleep_for(
                std::chrono::milliseconds(10)); // e.g. out of descriptors: try again shortly
            continue;
        }
        reapFinished();
        std::unique_lock<std::mutex> guard(mLock);
        if (mStopping) {
            VXSocketClose(peer);
            break;
        }
        Clock::time_point now = Clock::now();
        if (!makeRoomLocked()) {
            guard.unlock();
            VXSocketClose(peer);
            noteRefused("every slot is held by a peer with the token");
            continue;
        }
        // Writes to this peer give up once it stops reading (reads have
        // their own deadlines).
        VXSocketSetTimeouts(
            peer, 0,
            int32_t(std::max<int64_t>(
                1, std::chrono::duration_cast<std::chrono::seconds>(mLimits.writeTimeout).count())));
        auto worker = std::make_unique<Worker>();
        auto* connection = new VXServerConnection;
        worker->connection.reset(connection);
        connection->stream = VXStreamCreateForSocket(peer);
        peer.reset(); // the stream holds its own reference
        connection->id = mNextID++;
        worker->accepted = now;
        Worker* w = worker.get();
        // A connection no thread can serve is closed: the peer sees it end
        // and may try again.
        if (!VXThreads::tryStart(&w->thread, "a local-server connection", [this, w] { serve(w); })) {
            VXStreamClose(connection->stream);
            continue;
        }
        mWorkers.push_back(std::move(worker));
    }
}

bool VXLocalServer::makeRoomLocked() {
    size_t active = 0, unverified = 0;
    Worker* oldestUnverified = nullptr;
    for (auto& w : mWorkers) {
        if (w->dropped || w->done.load()) continue;
        ++active;
        if (!w->verified) {
            ++unverified;
            if (!oldestUnverified) oldestUnverified = w.get(); // the list is in the order of acceptance
        }
    }
    // The newcomer is unverified too: it needs a place in the share as well
    // as a slot.
    if (unverified < mLimits.maxUnverified && active < mLimits.maxConnections) return true;
    if (!oldestUnverified) return false;
    // Closing the socket wakes the worker, which ends; its thread is joined
    // by a later reap.
    oldestUnverified->dropped = true;
    VXStreamClose(oldestUnverified->connection.get()->stream);
    noteRefused("the oldest connection without the token made room for a new one");
    return true;
}

void VXLocalServer::noteRefused(const char* why) {
    std::lock_guard<std::mutex> guard(mNoteLock);
    ++mRefusedSinceNote;
    mLastRefusal = why;
    Clock::time_point now = Clock::now();
    if (mLastNote != Clock::time_point{} && now - mLastNote < kRefusedNoteInterval) return;
    VXLogWithParams(kVXLogTrace, "VXLocalServer", kVXErrNotAuthorized,
                    "Refused or closed %zu connection(s) of local peers (latest: %s).", mRefusedSinceNote,
                    why);
    mRefusedSinceNote = 0;
    mLastNote = now;
}

void VXLocalServer::flushRefusedNote() {
    std::lock_guard<std::mutex> guard(mNoteLock);
    if (mRefusedSinceNote == 0) return;
    VXLogWithParams(kVXLogTrace, "VXLocalServer", kVXErrNotAuthorized,
                    "Refused or closed %zu connection(s) of local peers (latest: %s).", mRefusedSinceNote,
                    mLastRefusal);
    mRefusedSinceNote = 0;
}

bool VXLocalServer::handleLink(VXServerConnectionRef connection, VXHttpMessageRef request,
                               VXHttpMessageRef response, bool* keepReading) {
    if (!CFEqual(VXHttpMessageGetUri(request), CFSTR("_link"))) return false;
    std::string link = VXCFStringToStd(VXHttpMessageGetParamString(request, "link"));
    CFStringRef cmd = VXHttpMessageGetParamCmd(request);
    if (link.empty() || link.size() > 64 || !cmd) {
        VXHttpMessageSetStatus(response, 400);
        return true;
    }
    std::lock_guard<std::mutex> guard(mLock);
    if (CFEqual(cmd, CFSTR("listen"))) {
        // This stream now carries the server's requests: stop reading it.
        if (mListeningStreams.count(link)) {
            VXHttpMessageSetStatus(response, 400);
            return true;
        }
        // Unpaired message streams of clients that failed half-way hold no
        // thread, only a descriptor each: the oldest goes when they are many.
        if (mListeningStreams.size() >= mLimits.maxConnections) {
            auto oldest = std::min_element(
                mListeningStreams.begin(), mListeningStreams.end(),
                [](const auto& a, const auto& b) { return a.second.since < b.second.since; });
            VXStreamClose(oldest->second.stream);
            VXStreamRelease(oldest->second.stream);
            mListeningStreams.erase(oldest);
        }
        VXStreamRetain(connection->stream);
        mListeningStreams.emplace(link, Unpaired{connection->stream, Clock::now()});
        *keepReading = false;
        return true;
    }
    if (CFEqual(cmd, CFSTR("command"))) {
        auto it = mListeningStreams.find(link);
        if (it == mListeningStreams.end()) {
            VXHttpMessageSetStatus(response, 400);
            return true;
        }
        std::lock_guard<std::mutex> pair(connection->listeningLock);
        VXStreamRelease(connection->listening);
        connection->listening = it->second.stream; // takes over the map's reference
        mListeningStreams.erase(it);
        return true;
    }
    VXHttpMessageSetStatus(response, 400);
    return true;
}

void VXLocalServer::serve(Worker* worker) {
    VXServerConnectionRef connection = worker->connection.get();
    VXStreamRef stream = connection->stream;
    bool verified = false;
    bool keepReading = true;
    Clock::time_point headStart = worker->accepted;
    while (keepReading && !mStopping) {
        if (verified) {
            // Between exchanges. Only this thread pairs the connection, so
            // its listening stream can be read here without the lock.
            bool paired = connection->listening != nullptr;
            if (!vxStreamWaitReadable(stream, paired ? std::chrono::milliseconds(-1) : mLimits.idleTimeout)) {
                VXStreamClose(stream);
                break;
            }
            headStart = Clock::now();
        }
        VXHttpMessageOwner request(VXHttpMessageCreateRequest(nullptr, nullptr));
        VXHttpMessageOwner response(VXHttpMessageCreateResponse());
        vxStreamSetReadDeadline(stream, headStart + mLimits.headDeadline);
        VXResult err = VXHttpMessageReadHead(request, stream);
        vxStreamSetReadDeadline(stream, Clock::time_point{});
        bool close = false;
        if (err) {
            if (err == kVXErrBadMessage) {
                VXHttpMessageSetStatus(response, 400);
                VXHttpMessageWrite(response, stream);
            }
            if (err == kVXErrTimedOut && !verified) noteRefused("no whole request head in time");
            close = true;
        } else if (!VXProductTokensEqual(VXHttpMessageGetAuthToken(request), mToken)) {
            // Not one of our peers: answer without reading its body and hang up.
            noteRefused("a request without the launch token");
            VXHttpMessageSetStatus(response, 403);
            VXHttpMessageWrite(response, stream);
            close = true;
        } else {
            if (!verified) {
                verified = true;
                {
                    std::lock_guard<std::mutex> guard(mLock);
                    worker->verified = true;
                }
                // Announced only now: a stranger's connection never reaches
                // the handler (whose receiver may be a busy GUI thread).
                mHandler->connectionAdded(connection);
            }
            const std::string route = VXCFStringToStd(request->uri.get());
            const size_t cap = VXLinkMaxRequestBody(route);
            if (request->bodyLength > cap) {
                // Refused from the head: the body is never read, so its
                // bytes cost no memory.
                VXLogWithParams(kVXLogError, "VXLocalServer", kVXErrBadMessage,
                                "A request on the route \"%s\" with a body of %zu bytes was refused (at most "
                                "%zu on that route).",
                                route.c_str(), request->bodyLength, cap);
                VXHttpMessageSetStatus(response, 413);
                VXHttpMessageWrite(response, stream);
                close = true;
            } else if ((err = VXHttpMessageReadBody(request, stream))) {
                if (err == kVXErrBadMessage) {
                    VXHttpMessageSetStatus(response, 400);
                    VXHttpMessageWrite(response, stream);
                }
                close = true;
            } else {
                if (!handleLink(connection, request, response, &keepReading) && !mStopping)
                    mHandler->handleRequest(connection, request, response);
                if (VXHttpMessageWrite(response, stream)) close = true;
            }
        }
        if (close) {
            VXStreamClose(stream);
            break;
        }
    }
    worker->done = true;
}
