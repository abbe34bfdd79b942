#include "vx/ipc/VXLocalServer.h"

#include <chrono>

#include "ipc_private.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"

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
};

VXLocalServer::VXLocalServer() = default;
VXLocalServer::~VXLocalServer() {
    Stop();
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
    mAcceptThread = std::thread(&VXLocalServer::acceptLoop, this);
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
        for (auto& [id, stream] : mListeningStreams)
            VXStreamClose(stream);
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
        size_t active;
        {
            std::lock_guard<std::mutex> guard(mLock);
            active = mWorkers.size();
        }
        if (active >= kMaxConnections) {
            VXSocketClose(peer);
            continue;
        }
        auto* connection = new VXServerConnection;
        auto worker = std::make_unique<Worker>();
        worker->connection.reset(connection);
        connection->stream = VXStreamCreateForSocket(peer);
        peer.reset(); // the stream holds its own reference
        Worker* w = worker.get();
        std::lock_guard<std::mutex> guard(mLock);
        if (mStopping) break;
        connection->id = mNextID++;
        mWorkers.push_back(std::move(worker));
        w->thread = std::thread(&VXLocalServer::serve, this, w);
    }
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
        if (mListeningStreams.size() >= kMaxConnections) mListeningStreams.erase(mListeningStreams.begin());
        if (mListeningStreams.count(link)) {
            VXHttpMessageSetStatus(response, 400);
            return true;
        }
        VXStreamRetain(connection->stream);
        mListeningStreams.emplace(link, VXStreamOwner(connection->stream));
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
        connection->listening = it->second.release(); // takes over the map's reference
        mListeningStreams.erase(it);
        return true;
    }
    VXHttpMessageSetStatus(response, 400);
    return true;
}

void VXLocalServer::serve(Worker* worker) {
    VXServerConnectionRef connection = worker->connection.get();
    VXStreamRef stream = connection->stream;
    mHandler->connectionAdded(connection);
    bool keepReading = true;
    while (keepReading && !mStopping) {
        VXHttpMessageOwner request(VXHttpMessageCreateRequest(nullptr, nullptr));
        VXHttpMessageOwner response(VXHttpMessageCreateResponse());
        VXResult err = VXHttpMessageReadHead(request, stream);
        bool close = false;
        if (err) {
            if (err == kVXErrBadMessage) {
                VXHttpMessageSetStatus(response, 400);
                VXHttpMessageWrite(response, stream);
            }
            close = true;
        } else if (!VXProductTokensEqual(VXHttpMessageGetAuthToken(request), mToken)) {
            // Not one of our peers: answer without reading its body and hang up.
            VXLogWithParams(kVXLogTrace, "VXLocalServer", kVXErrNotAuthorized,
                            "Refused a request without the launch token.");
            VXHttpMessageSetStatus(response, 403);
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
        if (close) {
            VXStreamClose(stream);
            break;
        }
    }
    worker->done = true;
}
