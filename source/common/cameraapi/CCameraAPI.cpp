/*
 * Drives a camera server over HTTP-style messages. A public call packs its arguments into Param
 * entries, and exchange turns them into one GET request, sends it and hands back the reply if the
 * caller wants it. Connect has to come first, because exchange refuses to work without a command
 * stream. openSession then stores the camera ID, the session ID and the camera record; commands
 * that act on the open camera have exchange add that ID, and closeSession clears all three.
 * updateProperties builds its own request, since its parameters are known only at run time.
 */
#include "CCameraAPI.h"

#include <variant>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

using namespace CameraProtocol;

// One request parameter, tagged by its type so that exchange can pick the matching setter. Key and
// value are borrowed: no reference is taken, so an object passed in must live until exchange
// returns.
struct CCameraAPI::Param {
    const char* key;
    std::variant<CFStringRef, int32_t, uint32_t, CFTypeRef> value;
    Param(const char* k, CFStringRef v) : key(k), value(v) {}
    Param(const char* k, int32_t v) : key(k), value(v) {}
    Param(const char* k, uint32_t v) : key(k), value(v) {}
    // Any object pointer converts to CFTypeRef, so the extra bool makes a caller choose this
    // constructor on purpose instead of reaching it by conversion.
    Param(const char* k, CFTypeRef v, bool) : key(k), value(v) {}
};

namespace {

using CHTTPMessageOwner = VXHandle<CHTTPMessage*, CCameraRelease<CHTTPMessage>>;

// Retains the new value before releasing the old one. If both are the same string with a count of
// 1, the other order would free it before it was stored again. A null value just empties the slot.
void replaceString(CFStringRef* slot, CFStringRef value) {
    if (value) CFRetain(value);
    if (*slot) CFRelease(*slot);
    *slot = value;
}

} // namespace

// Drops the held references and sends nothing; telling the server that a session is over is left
// to closeSession.
CCameraAPI::~CCameraAPI() {
    replaceString(&mSessionID, nullptr);
    replaceString(&mCameraID, nullptr);
    setCurrentCamera(nullptr);
}

// Prepares two sockets to the same peer, one for commands and one for messages, and gives their
// streams to the base class, which makes the connection. The configured timeout is set on the
// command socket only.
VXResult CCameraAPI::Connect(CFStringRef host, uint16_t port) {
    VXSocketOwner command(VXSocketCreate());
    VXSocketOwner message(VXSocketCreate());
    if (!command || !message) return VX_LOG_EVENT(kVXErrNoMemory);
    if (VXResult err = VXSocketSetAddressHostName(command.get(), host, port)) return err;
    VXSocketSetTimeouts(command.get(), mCommandTimeout, mCommandTimeout);
    CFRef<CFDataRef> address;
    CFDataRef raw = nullptr;
    if (VXResult err = VXSocketGetAddressData(command.get(), &raw)) return err;
    // Owned from here on, so each later return releases the address.
    address.reset(raw);
    // Copying the address from the command socket keeps both links on the same host and port.
    if (VXResult err = VXSocketSetAddressData(message.get(), address.get())) return err;
    VXStreamOwner commandStream(VXStreamCreateForSocket(command.get()));
    VXStreamOwner messageStream(VXStreamCreateForSocket(message.get()));
    // Both streams are checked before either is handed over, so a failure here never leaves the
    // base with just one new stream.
    if (!commandStream || !messageStream) return VX_LOG_EVENT(kVXErrNoMemory);
    SetCmdStream(commandStream.get());
    SetMsgStream(messageStream.get());
    // The program's server tells a camera client from the proxy link by
    // nothing but the route of its requests; the flag is the link's own.
    return CBaseServerAPI::Connect(6);
}

// Sends one command and waits for its reply in SendRequest. On success the caller owns *response
// and must release it; on failure *response is null and both messages are freed here. With a null
// response the reply is still received, then dropped, and the caller learns only the code of the
// request.
VXResult CCameraAPI::exchange(const char* command, std::initializer_list<Param> params,
                              CHTTPMessage** response, bool withCameraID) {
    // Cleared before the first return, because callers wrap the pointer in an owner before they
    // look at the error.
    if (response) *response = nullptr;
    if (!GetCmdStream()) return kVXErrNullObject;
    CFRef<CFStringRef> route(CFStringCreateWithCString(nullptr, kRoute, kCFStringEncodingUTF8));
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, command, kCFStringEncodingUTF8));
    CHTTPMessageOwner request(new CHTTPMessage(kHTTPMethodGet, route.get(), name.get()));
    for (const Param& p : params) {
        if (auto* s = std::get_if<CFStringRef>(&p.value)) {
            // A null string is left out of the request rather than sent empty. Numbers have no
            // such case: 0 is sent like any other value.
            if (*s) request.get()->SetParam(p.key, *s);
        } else if (auto* i = std::get_if<int32_t>(&p.value)) {
            request.get()->SetParam(p.key, *i);
        } else if (auto* u = std::get_if<uint32_t>(&p.value)) {
            request.get()->SetParam(p.key, *u);
        } else if (auto* o = std::get_if<CFTypeRef>(&p.value)) {
            if (*o) request.get()->SetParamObj(p.key, *o);
        }
    }
    // openSession and getCamera name their camera in their own parameters and pass false, so the
    // key is not added a second time.
    if (withCameraID && mCameraID) request.get()->SetParam(kCameraID, mCameraID);
    CHTTPMessageOwner reply(new CHTTPMessage(CHTTPMessage::kResponse));
    if (VXResult err = SendRequest(request.get(), reply.get())) return err;
    // Gives up ownership without releasing, so the message outlives this owner.
    if (response) *response = reply.release();
    return kVXNoErr;
}

// *ready is written only when the reply holds a dictionary, so the caller should set it
// beforehand. A dictionary without the key counts as not ready.
VXResult CCameraAPI::getServerInfo(bool* ready) {
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(kCmdServerInfo, {}, &raw, false);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    if (CFDictionaryRef d = reply.get()->GetResponse(); d && ready)
        *ready = VXLinkDictGetInt(d, kServerReady, 0) != 0;
    return kVXNoErr;
}

VXResult CCameraAPI::setLocalClientInfo() {
    return exchange(kCmdLocalClientInfo, {Param(kProcessID, static_cast<uint32_t>(VXProcessGetPID()))},
                    nullptr, false);
}

VXResult CCameraAPI::setCameraMake(int32_t make) {
    return exchange(kCmdCameraMake, {Param(kCameraMakeParam, make)}, nullptr, false);
}

VXResult CCameraAPI::setPictureFolderPath(CFURLRef folder) {
    if (!folder) return VX_LOG_EVENT(kVXErrNullObject);
    CFRef<CFStringRef> path(CFURLCopyFileSystemPath(folder, kCFURLPOSIXPathStyle));
    // exchange would quietly leave out a null path and still send the command, so the call stops
    // here instead.
    if (!path) return VX_LOG_EVENT(kVXErrNullObject);
    return exchange(kCmdPictureFolder, {Param(kPath, path.get())}, nullptr, false);
}

VXResult CCameraAPI::setPreviewSize(int32_t width, int32_t height) {
    return exchange(kCmdPreviewSize, {Param(kWidth, width), Param(kHeight, height)}, nullptr, false);
}

// Replaces the contents of *out with one record per element of the reply's array. The vector is
// emptied first, so a failed request leaves it empty, and a reply without a camera list is a
// success with no cameras.
VXResult CCameraAPI::getCameras(std::vector<CClientCameraOwner>* out) {
    if (out) out->clear();
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(kCmdGetCameras, {}, &raw, false);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    CFArrayRef cameras = VXLinkDictGetArray(reply.get()->GetResponse(), kCameras);
    if (!out || !cameras) return kVXNoErr;
    for (CFIndex i = 0, n = CFArrayGetCount(cameras); i < n; ++i) {
        auto element = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(cameras, i));
        // A peer's element that is no dictionary becomes an empty record,
        // as a reply without one does.
        if (CFGetTypeID(element) != CFDictionaryGetTypeID()) element = nullptr;
        // An entry is added even for an element that was no dictionary, so positions in the vector
        // match those in the reply.
        out->emplace_back(new CClientCamera(element));
    }
    return kVXNoErr;
}

// Two kinds of failure come back through the same return value: that of the request itself, and a
// non-zero result code inside the reply. *total is written only when neither occurs and the reply
// has a dictionary.
VXResult CCameraAPI::imageCount(int32_t* total) {
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(kCmdImageCount, {}, &raw, true);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    CFDictionaryRef d = reply.get()->GetResponse();
    if (!d) return kVXNoErr;
    if (VXResult result = VXLinkDictGetInt(d, kBaseResponseResult, 0)) return result;
    if (total) *total = VXLinkDictGetInt(d, kTotalImages, 0);
    return kVXNoErr;
}

// Takes two round trips: one opens the session, the other fetches the camera's record. The members
// change only after both have succeeded, so any failure leaves the earlier camera and session IDs
// in place.
VXResult CCameraAPI::openSession(CFStringRef cameraID) {
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(kCmdOpenSession, {Param(kCameraID, cameraID)}, &raw, false);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    CFDictionaryRef d = reply.get()->GetResponse();
    if (!d) return kVXLinkFailed;
    if (VXResult result = VXLinkDictGetInt(d, kBaseResponseResult, 0)) return result;
    // Borrowed from the reply, which stays alive to the end of the function; setSessionID takes
    // the lasting reference.
    CFStringRef session = VXLinkDictGetString(d, kSessionID);
    if (!session) return kVXLinkFailed;
    CClientCameraOwner camera;
    if (VXResult e = getCamera(cameraID, &camera)) return e;
    setCameraID(cameraID);
    setSessionID(session);
    // The local owner lets go of its reference on return, and the one added here keeps the record
    // alive.
    setCurrentCamera(camera.get());
    return kVXNoErr;
}

// A null cameraID asks for the current camera. On success *out always holds an object, even if the
// reply carried no camera record; on failure it is empty.
VXResult CCameraAPI::getCamera(CFStringRef cameraID, CClientCameraOwner* out) {
    if (out) out->reset();
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(kCmdGetCamera, {Param(kCameraID, cameraID ? cameraID : mCameraID)}, &raw, false);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    if (out) out->reset(new CClientCamera(VXLinkDictGetDict(reply.get()->GetResponse(), kCamera)));
    return kVXNoErr;
}

// Does nothing unless both IDs are set, so a second call is harmless and returns success. With
// notify false, or without a command stream, the session is only forgotten locally.
VXResult CCameraAPI::closeSession(bool notify) {
    if (!mCameraID || !mSessionID) return kVXNoErr;
    VXResult err = kVXNoErr;
    if (notify && GetCmdStream())
        err = exchange(kCmdCloseSession, {Param(kSessionID, mSessionID)}, nullptr, true);
    // Cleared after the request, which still needs both IDs, and cleared even if it failed: the
    // error is returned, but the session is gone on this side.
    setSessionID(nullptr);
    setCameraID(nullptr);
    setCurrentCamera(nullptr);
    return err;
}

VXResult CCameraAPI::takePicture(int32_t width, int32_t height) {
    return exchange(kCmdTakePicture, {Param(kWidth, width), Param(kHeight, height)}, nullptr, true);
}

VXResult CCameraAPI::bulbStart() {
    return exchange(kCmdBulbStart, {}, nullptr, true);
}

// The picture size travels with the end of the exposure; bulbStart sends none.
VXResult CCameraAPI::bulbEnd(int32_t width, int32_t height) {
    return exchange(kCmdBulbEnd, {Param(kWidth, width), Param(kHeight, height)}, nullptr, true);
}

VXResult CCameraAPI::setShutterButtonState(int32_t state) {
    return exchange(kCmdShutterButton, {Param(kState, state)}, nullptr, true);
}

VXResult CCameraAPI::setContinuous(int32_t state, int32_t numberOfFires) {
    VXResult err =
        exchange(kCmdContinuous, {Param(kState, state), Param(kNumberOfFires, numberOfFires)}, nullptr, true);
    // The local record follows the server only after the request succeeded. There is no record to
    // update while no session is open.
    if (!err && mCamera) mCamera->SetField(kContinuousMode, state);
    return err;
}

VXResult CCameraAPI::autoBracketStart(int32_t range, int32_t stop, int32_t lockVar, int32_t interval) {
    CHTTPMessage* raw = nullptr;
    VXResult err = exchange(
        kCmdAutoBracket,
        {Param(kInterval, interval), Param(kRange, range), Param(kStop, stop), Param(kLockVar, lockVar)},
        &raw, true);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    // The server's own result code becomes the return value; a reply without one counts as
    // success.
    return VXLinkDictGetInt(reply.get()->GetResponse(), kBaseResponseResult, 0);
}

VXResult CCameraAPI::intervalometerStart(uint32_t interval, uint32_t numberOfFires, uint32_t fireImmediate,
                                         int32_t width, int32_t height) {
    return exchange(kCmdIntervalometerStart,
                    {Param(kInterval, interval), Param(kNumberOfFires, numberOfFires),
                     Param(kFireImmediate, fireImmediate), Param(kWidth, width), Param(kHeight, height)},
                    nullptr, true);
}

VXResult CCameraAPI::intervalometerStop() {
    return exchange(kCmdIntervalometerStop, {}, nullptr, true);
}

VXResult CCameraAPI::initiateLiveViewAF(int32_t state) {
    return exchange(kCmdLiveViewAF, {Param(kState, state)}, nullptr, true);
}

VXResult CCameraAPI::startLiveView() {
    return exchange(kCmdStartLiveView, {}, nullptr, true);
}

VXResult CCameraAPI::stopLiveView() {
    return exchange(kCmdStopLiveView, {}, nullptr, true);
}

VXResult CCameraAPI::kickStartLiveView() {
    return exchange(kCmdKickStartLiveView, {}, nullptr, true);
}

// Hands back no image: the reply is dropped, and only the code of the request is returned.
VXResult CCameraAPI::getLiveViewPicture(int32_t width, int32_t height) {
    return exchange(kCmdLiveViewPicture, {Param(kWidth, width), Param(kHeight, height)}, nullptr, true);
}

VXResult CCameraAPI::startVideoMode() {
    return exchange(kCmdStartVideoMode, {}, nullptr, true);
}

VXResult CCameraAPI::stopVideoMode() {
    return exchange(kCmdStopVideoMode, {}, nullptr, true);
}

VXResult CCameraAPI::startMovieRecording() {
    return exchange(kCmdStartMovie, {}, nullptr, true);
}

VXResult CCameraAPI::stopMovieRecording() {
    return exchange(kCmdStopMovie, {}, nullptr, true);
}

// Shared by getPicture and getThumbnail, which differ in the command and in whether a quality is
// sent. A null quality leaves that parameter out, while a pointer to 0 sends 0. The current
// camera's ID is not added.
VXResult CCameraAPI::picture(const char* command, CFStringRef imageID, int32_t imageIndex, int32_t zoom,
                             int32_t x, int32_t y, int32_t width, int32_t height, const int32_t* quality,
                             CCameraMsgImageOwner* out) {
    if (out) out->reset();
    CHTTPMessage* raw = nullptr;
    // The image ID wins over the index: with an ID and index 3 only the ID is sent, and with a
    // null ID only the index.
    Param which = imageID ? Param(kImageID, imageID) : Param(kImageIndex, imageIndex);
    // The length of an initializer list is fixed where it is written, so the optional last
    // parameter needs a second complete call.
    VXResult err = quality
                       ? exchange(command,
                                  {which, Param(kZoom, zoom), Param(kX, x), Param(kY, y),
                                   Param(kWidth, width), Param(kHeight, height), Param(kQuality, *quality)},
                                  &raw, false)
                       : exchange(command,
                                  {which, Param(kZoom, zoom), Param(kX, x), Param(kY, y),
                                   Param(kWidth, width), Param(kHeight, height)},
                                  &raw, false);
    CHTTPMessageOwner reply(raw);
    if (err) return err;
    CFDictionaryRef d = reply.get()->GetResponse();
    // Unlike in getServerInfo or imageCount, a reply without a dictionary is a failure here,
    // because there is no image to build.
    if (!d) return kVXLinkFailed;
    if (out) out->reset(new CCameraMsgImage(d));
    return kVXNoErr;
}

VXResult CCameraAPI::getPicture(CFStringRef imageID, int32_t imageIndex, int32_t zoom, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t quality, CCameraMsgImageOwner* out) {
    return picture(kCmdGetPicture, imageID, imageIndex, zoom, x, y, width, height, &quality, out);
}

VXResult CCameraAPI::getThumbnail(CFStringRef imageID, int32_t imageIndex, int32_t zoom, int32_t x, int32_t y,
                                  int32_t width, int32_t height, CCameraMsgImageOwner* out) {
    return picture(kCmdGetThumbnail, imageID, imageIndex, zoom, x, y, width, height, nullptr, out);
}

VXResult CCameraAPI::deleteImage(CFStringRef imageID) {
    return exchange(kCmdDeleteImage, {Param(kImageID, imageID)}, nullptr, true);
}

// Sends the whole record of the given camera to the server, addressed to the current camera. It
// does not use exchange, whose parameter list must be written out in the source, while the number
// of fields here varies.
VXResult CCameraAPI::updateProperties(CClientCamera* camera) {
    if (!camera) return kVXErrNullObject;
    CFRef<CFStringRef> route(CFStringCreateWithCString(nullptr, kRoute, kCFStringEncodingUTF8));
    CFRef<CFStringRef> name(CFStringCreateWithCString(nullptr, kCmdUpdateProperties, kCFStringEncodingUTF8));
    CHTTPMessageOwner request(new CHTTPMessage(kHTTPMethodGet, route.get(), name.get()));
    if (mCameraID) request.get()->SetParam(kCameraID, mCameraID);
    // Every field of the camera under its own key, typed as it is held.
    CFDictionaryRef fields = camera->GetInfo();
    CFIndex count = CFDictionaryGetCount(fields);
    // Both arrays need room for the full count, because the copy below fills them in parallel:
    // values[i] belongs to keys[i]. The pointers are borrowed from the dictionary.
    std::vector<const void*> keys(static_cast<size_t>(count)), values(static_cast<size_t>(count));
    CFDictionaryGetKeysAndValues(fields, keys.data(), values.data());
    for (CFIndex i = 0; i < count; ++i) {
        auto key = static_cast<CFStringRef>(keys[static_cast<size_t>(i)]);
        // Checked before the conversion below, which needs a real string; fields under any other
        // kind of key are skipped.
        if (CFGetTypeID(key) != CFStringGetTypeID()) continue;
        std::string k = VXCFStringToStd(key);
        if (k == kCameraID) continue; // sent above as the current camera
        CFTypeRef v = values[static_cast<size_t>(i)];
        // Strings go as text and whole numbers as 64-bit integers. Everything else goes as an
        // object, including fractions, booleans and numbers that do not fit 64 bits: 5 takes the
        // integer path, 2.5 the object path.
        if (CFGetTypeID(v) == CFStringGetTypeID())
            request.get()->SetParam(k.c_str(), static_cast<CFStringRef>(v));
        else if (int64_t n = 0; CFGetTypeID(v) == CFNumberGetTypeID() &&
                                !CFNumberIsFloatType(static_cast<CFNumberRef>(v)) &&
                                CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n))
            VXHttpMessageAddParamInt(request.get()->GetMessage(), k.c_str(), n);
        else
            request.get()->SetParamObj(k.c_str(), v);
    }
    CHTTPMessageOwner reply(new CHTTPMessage(CHTTPMessage::kResponse));
    return SendRequest(request.get(), reply.get());
}

// Adds the new reference before dropping the old one, so setting the camera that is already
// current cannot free it in between. Null clears the current camera.
void CCameraAPI::setCurrentCamera(CClientCamera* camera) {
    if (camera) camera->AddRef();
    if (mCamera) mCamera->Release();
    mCamera = camera;
}

// Sets the ID that exchange adds to camera commands; null clears it, and such commands then go out
// without one.
void CCameraAPI::setCameraID(CFStringRef id) {
    replaceString(&mCameraID, id);
}

void CCameraAPI::setSessionID(CFStringRef id) {
    replaceString(&mSessionID, id);
}
