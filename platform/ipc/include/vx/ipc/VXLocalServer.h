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

#include "vx/core/VXHandle.h"
#include <atomic>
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

    static constexpr size_t kMaxConnections = 64;

private:
    struct Worker;
    void acceptLoop();
    void serve(Worker* worker);
    void reapFinished();
    bool handleLink(VXServerConnectionRef connection, VXHttpMessageRef request, VXHttpMessageRef response,
                    bool* keepReading);

    std::string mToken;
    Handler* mHandler = nullptr;
    VXSocketRef mListener = nullptr;
    uint16_t mPort = 0;
    std::atomic<bool> mRunning{false};
    std::atomic<bool> mStopping{false};
    std::thread mAcceptThread;
    std::mutex mLock;
    std::list<std::unique_ptr<Worker>> mWorkers;
    std::map<std::string, VXStreamOwner> mListeningStreams; // link id -> message stream waiting for its pair
    int64_t mNextID = 1;
};
