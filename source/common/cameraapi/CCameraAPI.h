#pragma once
// The application's end of the link with the tethered-capture program. The
// program serves the route "camera" on 127.0.0.1; this client sends its
// requests on the command stream, one at a time, and the camera manager
// reads the program's messages on the message stream (CBaseServerAPI).
//
// Every request returns 0 or the first failing code: the transport's
// (10054, 10060, -1 mean the link is broken, VXLinkIsBroken) or, for
// "image_count", "open_session" and "auto_bracket_start", the capture
// program's own error code from the reply's result. Its class is
// errorClass(code).
//
// One thread at a time issues requests; the objects hold no lock of their
// own beyond the command stream's.

#include <cstdint>
#include <vector>

#include "CCameraMsgs.h"
#include "CClientCamera.h"
#include "vx/core/VXHandle.h"
#include "vx/ipc/CBaseServerAPI.h"

// Owners of the link's reference-counted objects.
template <typename T> inline void CCameraRelease(T* object) {
    if (object) object->Release();
}
using CClientCameraOwner = VXHandle<CClientCamera*, CCameraRelease<CClientCamera>>;
using CCameraMsgImageOwner = VXHandle<CCameraMsgImage*, CCameraRelease<CCameraMsgImage>>;

class CCameraAPI : public CBaseServerAPI {
public:
    CCameraAPI() = default;

    // Read time-out of the command stream, in seconds: a request that gets
    // no reply in this time fails with 10060.
    static constexpr int32_t kCommandTimeout = 120;
    // Before Connect (tests shorten it).
    void setCommandTimeout(int32_t seconds) { mCommandTimeout = seconds; }

    // Two sockets to host:port ("localhost" in any case is 127.0.0.1), the
    // command stream with kCommandTimeout for reads and writes, the message
    // stream without a time-out (the program may stay quiet for hours);
    // paired on the program's server.
    VXResult Connect(CFStringRef host, uint16_t port);
    VXResult Connect(int32_t flags) override { return CBaseServerAPI::Connect(flags); }

    VXResult getServerInfo(bool* ready);
    VXResult setLocalClientInfo();
    VXResult setCameraMake(int32_t make);
    VXResult setPictureFolderPath(CFURLRef folder);
    VXResult setPreviewSize(int32_t width, int32_t height);
    // A new list, empty when the exchange failed or the reply named none.
    VXResult getCameras(std::vector<CClientCameraOwner>* out);
    VXResult imageCount(int32_t* total);
    VXResult openSession(CFStringRef cameraID);
    VXResult getCamera(CFStringRef cameraID, CClientCameraOwner* out);
    VXResult closeSession(bool notify);
    VXResult takePicture(int32_t width, int32_t height);
    VXResult bulbStart();
    VXResult bulbEnd(int32_t width, int32_t height);
    VXResult setShutterButtonState(int32_t state);
    VXResult setContinuous(int32_t state, int32_t numberOfFires);
    VXResult autoBracketStart(int32_t range, int32_t stop, int32_t lockVar, int32_t interval);
    VXResult intervalometerStart(uint32_t interval, uint32_t numberOfFires, uint32_t fireImmediate,
                                 int32_t width, int32_t height);
    VXResult intervalometerStop();
    VXResult initiateLiveViewAF(int32_t state);
    VXResult startLiveView();
    VXResult stopLiveView();
    VXResult kickStartLiveView();
    VXResult getLiveViewPicture(int32_t width, int32_t height);
    VXResult startVideoMode();
    VXResult stopVideoMode();
    VXResult startMovieRecording();
    VXResult stopMovieRecording();
    VXResult getPicture(CFStringRef imageID, int32_t imageIndex, int32_t zoom, int32_t x, int32_t y,
                        int32_t width, int32_t height, int32_t quality, CCameraMsgImageOwner* out);
    VXResult getThumbnail(CFStringRef imageID, int32_t imageIndex, int32_t zoom, int32_t x, int32_t y,
                          int32_t width, int32_t height, CCameraMsgImageOwner* out);
    VXResult deleteImage(CFStringRef imageID);
    VXResult updateProperties(CClientCamera* camera);

    CClientCamera* currentCamera() const { return mCamera; } // not retained
    CFStringRef cameraID() const { return mCameraID; }       // not retained
    CFStringRef sessionID() const { return mSessionID; }     // not retained
    void setCurrentCamera(CClientCamera* camera);
    void setCameraID(CFStringRef id);
    void setSessionID(CFStringRef id);

    static int32_t errorClass(uint32_t code) { return static_cast<int32_t>(code >> 16); }

protected:
    ~CCameraAPI() override;

private:
    struct Param;
    // Builds the request, sends it and reads the reply into *response
    // (may be null when the caller reads nothing).
    VXResult exchange(const char* command, std::initializer_list<Param> params, CHTTPMessage** response,
                      bool withCameraID);
    VXResult picture(const char* command, CFStringRef imageID, int32_t imageIndex, int32_t zoom, int32_t x,
                     int32_t y, int32_t width, int32_t height, const int32_t* quality,
                     CCameraMsgImageOwner* out);

    CFStringRef mSessionID = nullptr; // one reference
    CFStringRef mCameraID = nullptr;  // one reference
    CClientCamera* mCamera = nullptr; // one reference
    int32_t mCommandTimeout = kCommandTimeout;
};

using CCameraAPIOwner = VXHandle<CCameraAPI*, CCameraRelease<CCameraAPI>>;
