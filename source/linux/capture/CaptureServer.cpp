/*
 * Joins a capture backend to the application in two directions. Requests come in on the server's
 * connection threads, where handleRequest() turns each command into a backend call and a reply
 * dictionary. Messages go out through post(), which queues them for one sender thread that writes
 * them to the client's message stream. mLock guards what the two sides share: the queue, the
 * current client and the picture folder. start() must succeed before anything is served, and
 * stop() ends the server for good.
 */
#include "CaptureServer.h"

#include <chrono>
#include <cstring>
#include <unistd.h>

#include "CameraProtocol.h"
#include "vx/core/VXLog.h"
#include "vx/ipc/CBaseRecord.h"
#include "vx/ipc/VXLink.h"
#include "vx/core/VXThreads.h"

using namespace CameraProtocol;

// The name of the simulation's internal message that makes the sender die
// halfway through a message; it never reaches a client whole.
extern const char* const kCaptureDieMidMessage;
// A const pointer at namespace scope has internal linkage by default; the extern declaration above
// it lets other source files link to this one.
const char* const kCaptureDieMidMessage = "_die_mid_message";
// The simulation's message whose head announces a body beyond the link's
// caps; the client must refuse it before taking any memory for it.
extern const char* const kCaptureOversizedMessage;
const char* const kCaptureOversizedMessage = "_oversized_message";

// One flag for the whole process, shared by every server object and never set back to false here.
std::atomic<bool>& CaptureServer::quitting() {
    static std::atomic<bool> flag{false};
    return flag;
}

CaptureServer::CaptureServer(std::unique_ptr<CaptureBackend> backend) : mBackend(std::move(backend)) {
    mProduct = VXProductGetProduct(kVXProductCapture, nullptr);
    // The backend can post from this moment on. Messages sent before start() wait in the queue.
    mBackend->setSink([this](CFRef<CFDictionaryRef> msg) { post(std::move(msg)); });
}

CaptureServer::~CaptureServer() {
    stop();
}

// The order matters: the server needs the token to listen, and the port can be published only once
// it listens. An error return undoes nothing; stop(), which the destructor also calls, does the
// clearing up.
VXResult CaptureServer::start() {
    mToken = VXProductGenerateIPCToken();
    if (mToken.empty()) return VX_LOG_EVENT(kVXErrSystemObject);
    if (VXResult err = mServer.Start(mToken, this)) return err;
    // Channel 1 is the port the application connects to; channel 2 tells it
    // our process id when it found us already running.
    for (int32_t channel : {1, 2})
        if (VXResult err = VXProductPublishIPCPort(mProduct, channel, mServer.Port(), mToken)) return err;
    if (!VXThreads::tryStart(&mSender, "the capture sender", [this] { senderLoop(); }))
        return VX_LOG_EVENT(kVXErrSystemObject);
    return kVXNoErr;
}

void CaptureServer::stop() {
    // The exchange lets only the first call through, so the destructor may follow an explicit
    // stop(). The flag stays set, and a sender started later would end at once.
    if (mStopping.exchange(true)) return;
    // Set before the server is stopped, because a deliberately silent request loops until it sees
    // this flag.
    quitting() = true;
    VXProductUnpublishIPCPorts(mProduct);
    {
        // Taking the lock closes a gap: the sender is either already waiting and gets the wake-up,
        // or has yet to test mStopping and finds it true.
        std::lock_guard<std::mutex> guard(mLock);
        mWake.notify_all();
    }
    mServer.Stop();
    // The sender is joined before the client and the queue are cleared, so it cannot be working on
    // either.
    if (mSender.joinable()) mSender.join();
    std::lock_guard<std::mutex> guard(mLock);
    VXServerConnectionRelease(mClient);
    mClient = nullptr;
    mQueue.clear();
}

void CaptureServer::post(CFRef<CFDictionaryRef> msg) {
    if (!msg) return;
    std::lock_guard<std::mutex> guard(mLock);
    mQueue.push_back(std::move(msg));
    mWake.notify_all();
}

void CaptureServer::dieMidMessage(VXStreamRef stream) {
    // The reply of the request that asked for this goes out first, so the
    // client sees the message stream break, not its command.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The head promises 4096 bytes but only 19 follow, so the client still expects 4077 when the
    // process ends. The _exit below skips destructors and exit handlers, hence stop() does not run
    // either.
    static const char head[] = "POST /camera?cmd=camera_properties_changed HTTP/1.1\r\n"
                               "Host: 127.0.0.1\r\nContent-Type: application/x-plist\r\n"
                               "Content-Length: 4096\r\n\r\n<?xml version=\"1.0\"";
    VXStreamWrite(stream, head, sizeof head - 1);
    ::_exit(3);
}

// Sends one message at a time, in queue order. The lock is held only to take a message, not while
// writing, so a slow client does not hold up post() or the request threads.
void CaptureServer::senderLoop() {
    for (;;) {
        CFRef<CFDictionaryRef> msg;
        VXServerConnectionRef client = nullptr;
        {
            std::unique_lock<std::mutex> guard(mLock);
            // A message waits until a client has paired its message stream.
            mWake.wait_for(guard, std::chrono::milliseconds(200),
                           [this] { return mStopping.load() || (!mQueue.empty() && mClient); });
            // Stopping wins over a waiting message: whatever is still queued is not sent.
            if (mStopping) return;
            if (mQueue.empty() || !mClient) continue;
            msg = std::move(mQueue.front());
            mQueue.pop_front();
            client = mClient;
            // A second reference, taken under the lock, because handleRequest() may replace
            // mClient and release it while this message is being written.
            VXServerConnectionRetain(client);
        }
        VXServerConnectionOwner hold(client);
        VXStreamRef stream = VXServerConnectionGetListeningStream(client);
        if (!stream) continue;
        const std::string name = VXLinkDictGetStdString(msg.get(), kParamMsgName);
        if (name == kCaptureDieMidMessage) dieMidMessage(stream);
        if (name == kCaptureOversizedMessage) {
            static const char head[] = "POST /camera?cmd=camera_properties_changed HTTP/1.1\r\n"
                                       "Host: 127.0.0.1\r\nContent-Type: application/x-plist\r\n"
                                       "Content-Length: 17179869184\r\n\r\n";
            // Uses the same lock as the ordinary exchange below, so the two cannot mix on the
            // stream. The announced length is 16 GiB (16 * 2^30 bytes), no body follows and no
            // reply is awaited.
            std::lock_guard<std::mutex> streamGuard(*VXServerConnectionGetListeningLock(client));
            VXStreamWrite(stream, head, sizeof head - 1);
            continue;
        }
        CFRef<CFStringRef> route(VXCFStringCreateFromStd(kRoute));
        CFRef<CFStringRef> command(VXCFStringCreateFromStd(name));
        VXHttpMessageOwner request(VXHttpMessageCreateRequest(route.get(), command.get()));
        VXHttpMessageOwner response(VXHttpMessageCreateResponse());
        // The message's name travels as the request's command, and the whole dictionary as its
        // content.
        VXHttpMessageSetContent(request.get(), msg.get());
        if (VXResult err = VXLinkTransact(stream, VXServerConnectionGetListeningLock(client), request.get(),
                                          response.get())) {
            // The client is gone; its messages go with it.
            VXLogWithParams(kVXLogTrace, "Capture", err, "message %s not delivered", name.c_str());
            std::lock_guard<std::mutex> guard(mLock);
            // A newer client may have taken over during the write. Then the queue is left for it,
            // and only the failed message is lost.
            if (mClient == client) {
                VXServerConnectionRelease(mClient);
                mClient = nullptr;
                mQueue.clear();
            }
        }
    }
}

void CaptureServer::handleRequest(VXServerConnectionRef connection, VXHttpMessageRef request,
                                  VXHttpMessageRef response) {
    const std::string route = VXCFStringToStd(VXHttpMessageGetUri(request));
    const std::string command = VXCFStringToStd(VXHttpMessageGetParamCmd(request));
    // Checked before the client is adopted, so a request for another route cannot redirect the
    // message stream.
    if (route != kRoute) {
        VXLinkSetReplyResult(response, kVXErrNotFound);
        return;
    }
    // The connection whose paired message stream carries our messages: the
    // latest client that talks to us.
    if (VXServerConnectionGetListeningStream(connection)) {
        std::lock_guard<std::mutex> guard(mLock);
        // mClient owns one reference, so the swap retains the new connection and releases the old.
        // The queue is kept: messages still waiting for the earlier client go to this one.
        if (mClient != connection) {
            VXServerConnectionRetain(connection);
            VXServerConnectionRelease(mClient);
            mClient = connection;
            mWake.notify_all();
        }
    }
    switch (mBackend->misbehaviourFor(command)) {
    case CaptureBackend::Misbehaviour::Silent:
        // Never answers: the client's time-out must save it.
        while (!quitting().load())
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return;
    case CaptureBackend::Misbehaviour::Garbage: {
        // Eight bytes: the 0x01 and the seven letters, without the terminating zero.
        CFRef<CFDataRef> junk(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>("\x01garbage"), 8));
        VXHttpMessageSetContentBinary(response, junk.get());
        return;
    }
    case CaptureBackend::Misbehaviour::None:
        break;
    }

    CFRef<CFMutableDictionaryRef> reply(VXLinkDictCreate());
    auto param = [&](const char* key) { return VXCFStringToStd(VXHttpMessageGetParamString(request, key)); };
    auto paramInt = [&](const char* key, int32_t fallback) {
        int32_t v = fallback;
        VXHttpMessageGetParamInt(request, key, &v);
        return v;
    };
    const std::string cameraID = param(kCameraID);
    VXResult result = kVXNoErr;
    // When true, the result code goes into the reply. For the other commands a failure is only
    // logged, and the client sees it as a missing entry, such as no kCamera.
    bool reportResult = false;

    if (command == kCmdServerInfo) {
        VXLinkDictSetInt(reply.get(), kServerReady, mBackend->ready() ? 1 : 0);
    } else if (command == kCmdLocalClientInfo) {
        int32_t pid = 0;
        // A missing or non-positive id leaves the earlier one in place.
        if (VXHttpMessageGetParamInt(request, kProcessID, &pid) == kVXNoErr && pid > 0) mClientPID = pid;
    } else if (command == kCmdCameraMake) {
        mBackend->setMake(paramInt(kCameraMakeParam, 0));
    } else if (command == kCmdPictureFolder) {
        const std::string path = param(kPath);
        mBackend->setPictureFolder(path);
        // The folder is kept here as well, since takePicture() needs it as an argument and may be
        // asked for on another connection's thread.
        std::lock_guard<std::mutex> guard(mLock);
        mPictureFolder = path;
    } else if (command == kCmdGetCameras) {
        std::vector<CFRef<CFDictionaryRef>> list;
        result = mBackend->cameras(&list);
        CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const auto& c : list)
            CFArrayAppendValue(array.get(), c.get());
        // Set even when the backend failed, so the client finds an array in any case, possibly an
        // empty one.
        VXLinkDictSetValue(reply.get(), kCameras, array.get());
    } else if (command == kCmdImageCount) {
        int32_t total = 0;
        result = mBackend->imageCount(&total);
        reportResult = true;
        VXLinkDictSetInt(reply.get(), kTotalImages, total);
    } else if (command == kCmdOpenSession) {
        std::string session;
        result = mBackend->openSession(cameraID, &session);
        reportResult = true;
        if (!result) VXLinkDictSetString(reply.get(), kSessionID, session);
    } else if (command == kCmdGetCamera) {
        CFRef<CFDictionaryRef> camera;
        result = mBackend->camera(cameraID, &camera);
        if (!result) VXLinkDictSetValue(reply.get(), kCamera, camera.get());
    } else if (command == kCmdCloseSession) {
        result = mBackend->closeSession(cameraID);
    } else if (command == kCmdTakePicture) {
        // Copied so that the lock is free during the call. A backend that announces the picture
        // from within takePicture() reaches post(), which takes mLock and would deadlock if it
        // were still held here.
        std::string folder;
        {
            std::lock_guard<std::mutex> guard(mLock);
            folder = mPictureFolder;
        }
        result = mBackend->takePicture(cameraID, folder);
    } else if (command == kCmdUpdateProperties) {
        // The camera dictionary's fields come as parameters; the backend
        // reads the ones it can set.
        CFRef<CFMutableDictionaryRef> fields(VXLinkDictCreate());
        for (const char* key :
             {kAEMode, kAperture, kShutterSpeed, kISOSpeed, kExposureCompensation, kWhiteBalance}) {
            // A setting whose lookup fails is left out of fields, so the backend can tell "not
            // sent" from a value of 0.
            int32_t v = 0;
            if (VXHttpMessageGetParamInt(request, key, &v) == kVXNoErr)
                VXLinkDictSetInt(fields.get(), key, v);
        }
        result = mBackend->updateProperties(cameraID, fields.get());
    } else if (command == kCmdGetPicture || command == kCmdGetThumbnail) {
        CFRef<CFMutableDictionaryRef> record;
        result = mBackend->picture(param(kImageID), paramInt(kImageIndex, 0), &record);
        // The record replaces the empty reply as a mutable copy. Pictures and thumbnails take this
        // same path, so both return the full record.
        if (!result && record) reply.reset(CFDictionaryCreateMutableCopy(nullptr, 0, record.get()));
    } else if (command == kCmdAutoBracket) {
        result = errorCode(kErrorNotSupported);
        reportResult = true;
    } else {
        // Requests a camera of ours cannot act on (live view, video,
        // bracketing, bulb on cameras that cannot) are answered without
        // effect; the application reads no reply from them.
    }
    if (result && !reportResult)
        VXLogWithParams(kVXLogTrace, "Capture", result, "%s failed", command.c_str());
    if (reportResult) VXLinkDictSetInt(reply.get(), kBaseResponseResult, result);
    VXHttpMessageSetContent(response, reply.get());
    // Comes last, when the reply is complete. Requests for a wrong route and those answered with
    // silence or garbage have returned earlier and do not get here.
    mBackend->requestArrived(command);
}
