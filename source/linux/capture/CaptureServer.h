#pragma once
// Our tethered-capture program's server: the camera link on 127.0.0.1 for
// the application (route "camera"), with the port, our process id and a
// per-launch token published in the capture product's user-only runtime
// file. Requests without the token are refused by the local server.

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "CaptureBackend.h"
#include "vx/core/VXProduct.h"
#include "vx/ipc/VXLocalServer.h"

class CaptureServer : public VXLocalServer::Handler {
public:
    explicit CaptureServer(std::unique_ptr<CaptureBackend> backend);
    ~CaptureServer() override;

    // Listens, publishes the port (channels 1 and 2) and starts the sender.
    VXResult start();
    void stop();
    // The client's process id ("set_local_client_info"), 0 until it came.
    int32_t clientProcessID() const { return mClientPID.load(); }
    // Set when a misbehaving request must be answered never (the program
    // is ending).
    static std::atomic<bool>& quitting();

    void handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                       VXHttpMessageRef response) override;

    // A message for the client's message stream (queued; sent in order).
    void post(CFRef<CFDictionaryRef> msg);

private:
    void senderLoop();
    // Writes part of a message on the message stream and ends the process
    // at once: the simulation of a program that dies mid-message.
    [[noreturn]] void dieMidMessage(VXStreamRef stream);

    std::unique_ptr<CaptureBackend> mBackend;
    VXLocalServer mServer;
    VXProductRef mProduct = nullptr;
    std::string mToken;
    std::mutex mLock; // the queue, the client connection, the folder
    std::condition_variable mWake;
    std::deque<CFRef<CFDictionaryRef>> mQueue;
    VXServerConnectionRef mClient = nullptr; // one reference: the connection whose message stream we write
    std::string mPictureFolder;
    std::atomic<int32_t> mClientPID{0};
    std::atomic<bool> mStopping{false};
    std::thread mSender;
};
