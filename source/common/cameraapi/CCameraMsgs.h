#pragma once
// The messages the capture program pushes on the message stream, as
// records: each is the message's dictionary with typed accessors. Every
// record can be made from a received dictionary or new, with its own name
// (the capture program builds them that way).

#include <cstdint>

#include "CameraProtocol.h"
#include "vx/ipc/CBaseRecord.h"

// "live_view_image": pictures that arrived, or a live-view frame.
class CCameraMsgImage : public CBaseMsg {
public:
    CCameraMsgImage() : CBaseMsg(CameraProtocol::kMsgImage) {}
    explicit CCameraMsgImage(CFDictionaryRef fields) : CBaseMsg(fields) {}

    CFArrayRef imagePaths() const { return GetFieldArray(CameraProtocol::kImagePaths); }
    CFStringRef imageID() const { return GetFieldString(CameraProtocol::kImageID); }
    int32_t imageIndex() const { return GetFieldInt(CameraProtocol::kImageIndex); }
    int32_t imageType() const { return GetFieldInt(CameraProtocol::kImageType); }
    int32_t liveView() const { return GetFieldInt(CameraProtocol::kLiveView); }
    int32_t orientation() const { return GetFieldInt(CameraProtocol::kOrientation); }
    int32_t origWidth() const { return GetFieldInt(CameraProtocol::kOrigWidth); }
    int32_t origHeight() const { return GetFieldInt(CameraProtocol::kOrigHeight); }
    int32_t totalImages() const { return GetFieldInt(CameraProtocol::kTotalImages); }
    int32_t videoRecording() const { return GetFieldInt(CameraProtocol::kVideoRecording); }
    int32_t x() const { return GetFieldInt(CameraProtocol::kX); }
    int32_t y() const { return GetFieldInt(CameraProtocol::kY); }
    int32_t zoom() const { return GetFieldInt(CameraProtocol::kZoom); }
    CFTypeRef aperture() const { return GetField(CameraProtocol::kAperture); }
    CFTypeRef shutterSpeed() const { return GetField(CameraProtocol::kShutterSpeed); }

    void setImageID(CFStringRef id) { SetField(CameraProtocol::kImageID, static_cast<CFTypeRef>(id)); }
    void setImageIndex(int32_t v) { SetField(CameraProtocol::kImageIndex, v); }
    void setImageType(int32_t v) { SetField(CameraProtocol::kImageType, v); }
    void setLiveView(int32_t v) { SetField(CameraProtocol::kLiveView, v); }
    void setOrientation(int32_t v) { SetField(CameraProtocol::kOrientation, v); }
    void setOrigWidth(int32_t v) { SetField(CameraProtocol::kOrigWidth, v); }
    void setOrigHeight(int32_t v) { SetField(CameraProtocol::kOrigHeight, v); }
    void setAperture(CFTypeRef v) { SetField(CameraProtocol::kAperture, v); }
    void setShutterSpeed(CFTypeRef v) { SetField(CameraProtocol::kShutterSpeed, v); }
    void setTotalImages(int32_t v) { SetField(CameraProtocol::kTotalImages, v); }
    void setVideoRecording(int32_t v) { SetField(CameraProtocol::kVideoRecording, v); }
    void setX(int32_t v) { SetField(CameraProtocol::kX, v); }
    void setY(int32_t v) { SetField(CameraProtocol::kY, v); }
    void setZoom(int32_t v) { SetField(CameraProtocol::kZoom, v); }
    void setName(CFStringRef name) { SetField(kParamName, static_cast<CFTypeRef>(name)); }
    void setRawData(CFDataRef data) { SetRawContent(data); }

    // Appends to "image_paths", making the array when it is missing.
    void addImagePath(CFStringRef path);
    CFDataRef rawData() const { return GetRawContent(); } // not retained
    CFDataRef copyRawData() const;                        // the caller releases it; null when none

protected:
    ~CCameraMsgImage() override = default;
};

// "images_deleted": images removed from the camera.
class CCameraMsgImagesDeleted : public CBaseMsg {
public:
    CCameraMsgImagesDeleted();
    explicit CCameraMsgImagesDeleted(CFDictionaryRef fields) : CBaseMsg(fields) {}

    void addImageID(CFStringRef id);
    void addImagePath(CFURLRef path); // its file-system form
    CFArrayRef imageIDs() const { return GetFieldArray(CameraProtocol::kImageID); }
    int32_t all() const { return GetFieldInt(CameraProtocol::kAll); }
    void setAll(int32_t v) { SetField(CameraProtocol::kAll, v); }

protected:
    ~CCameraMsgImagesDeleted() override = default;
};

// "camera_properties_changed": any camera-dictionary keys with new values.
class CCameraMsgPropsChanged : public CBaseMsg {
public:
    CCameraMsgPropsChanged() : CBaseMsg(CameraProtocol::kMsgPropsChanged) {}
    explicit CCameraMsgPropsChanged(CFDictionaryRef fields) : CBaseMsg(fields) {}

protected:
    ~CCameraMsgPropsChanged() override = default;
};

// "camera_shutdown": a camera went away.
class CCameraMsgShutdown : public CBaseMsg {
public:
    CCameraMsgShutdown() : CBaseMsg(CameraProtocol::kMsgShutdown) {}
    explicit CCameraMsgShutdown(CFDictionaryRef fields) : CBaseMsg(fields) {}

    CFStringRef cameraID() const { return GetFieldString(CameraProtocol::kCameraID); }
    void setCameraID(CFStringRef id) { SetField(CameraProtocol::kCameraID, static_cast<CFTypeRef>(id)); }

protected:
    ~CCameraMsgShutdown() override = default;
};

// "task_failed": a task of the camera failed with an error code.
class CCameraMsgTaskFailed : public CBaseMsg {
public:
    CCameraMsgTaskFailed() : CBaseMsg(CameraProtocol::kMsgTaskFailed) {}
    explicit CCameraMsgTaskFailed(CFDictionaryRef fields) : CBaseMsg(fields) {}

    uint32_t error() const; // 0 when absent or not a 32-bit number
    int32_t errorClass() const { return static_cast<int32_t>(error() / 65536); }
    int32_t taskCommand() const { return GetFieldInt(CameraProtocol::kTaskCmd); }
    void setError(uint32_t v) { SetField(CameraProtocol::kError, v); }
    void setTaskCommand(int32_t v) { SetField(CameraProtocol::kTaskCmd, v); }

protected:
    ~CCameraMsgTaskFailed() override = default;
};
