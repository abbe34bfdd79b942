/*
 * Gives typed access to one camera's dictionary, with the field storage and reference counting
 * left to CBaseRecord. Getters read the record at the time of the call and setters change only
 * this local copy; CCameraAPI::updateProperties is the request that takes such a camera. The start
 * time of a recording is the one value kept outside the dictionary.
 */
#pragma once
// One connected camera as the capture program describes it: the camera
// dictionary of the link (CameraProtocol.h) behind typed getters.

#include <cstdint>

#include "CameraProtocol.h"
#include "vx/ipc/CBaseRecord.h"

class CClientCamera : public CBaseRecord {
public:
    CClientCamera() = default;
    // The dictionary's fields (copied; null: empty).
    explicit CClientCamera(CFDictionaryRef fields) : CBaseRecord(fields) {}

    // The string getters hand out the record's own object without a reference for the caller;
    // retain it to keep it beyond the record or a change of the field.
    CFStringRef cameraID() const { return GetFieldString(CameraProtocol::kCameraID); }
    CFStringRef modelName() const { return GetFieldString(CameraProtocol::kModelName); }
    // An absent number reads as 0, which is also kMakeCanon, so this getter alone cannot tell a
    // missing make from that one.
    int32_t make() const { return GetFieldInt(CameraProtocol::kMake); }
    int32_t batteryLevel() const { return GetFieldInt(CameraProtocol::kBatteryLevel); }
    int32_t totalImages() const { return GetFieldInt(CameraProtocol::kTotalImages); }
    int32_t aeMode() const { return GetFieldInt(CameraProtocol::kAEMode); }
    int32_t aperture() const { return GetFieldInt(CameraProtocol::kAperture); }
    int32_t shutterSpeed() const { return GetFieldInt(CameraProtocol::kShutterSpeed); }
    int32_t isoSpeed() const { return GetFieldInt(CameraProtocol::kISOSpeed); }
    int32_t exposureCompensation() const { return GetFieldInt(CameraProtocol::kExposureCompensation); }
    int32_t whiteBalance() const { return GetFieldInt(CameraProtocol::kWhiteBalance); }
    int32_t quality() const { return GetFieldInt(CameraProtocol::kQuality); }
    int32_t saveTo() const { return GetFieldInt(CameraProtocol::kSaveTo); }
    int32_t autoFocusMode() const { return GetFieldInt(CameraProtocol::kAutoFocusMode); }
    int32_t livePreviewAFMode() const { return GetFieldInt(CameraProtocol::kLivePreviewAFMode); }
    int32_t videoRecordingSize() const { return GetFieldInt(CameraProtocol::kVideoRecordingSize); }
    int32_t shootingMode() const { return GetFieldInt(CameraProtocol::kShootingMode); }
    int32_t bulbMode() const { return GetFieldInt(CameraProtocol::kBulbMode); }
    int32_t exposureMode() const { return GetFieldInt(CameraProtocol::kExposureMode); }
    int32_t exposureTime() const { return GetFieldInt(CameraProtocol::kExposureTime); }
    int32_t livePreview() const { return GetFieldInt(CameraProtocol::kLivePreview); }
    int32_t continuousMode() const { return GetFieldInt(CameraProtocol::kContinuousMode); }
    // Any nonzero number counts as on, and an absent field as off.
    bool isVideoMode() const { return GetFieldInt(CameraProtocol::kVideoMode) != 0; }
    bool isVideoRecording() const { return GetFieldInt(CameraProtocol::kVideoRecording) != 0; }
    // True when the "protocol" field is 0 (or absent).
    bool protocolIsZero() const { return GetFieldInt(CameraProtocol::kProtocol) == 0; }
    // Handed out as the stored object, since a free-space count easily passes the 2147483647
    // (about 2 GB) that the int32_t getters can return. It is borrowed, and the caller must check
    // its type before reading a number from it.
    CFTypeRef diskFreeBytes() const { return GetField(CameraProtocol::kDiskFreeBytes); }
    // The offered values of a property ("<key>_avail"); null when absent.
    CFArrayRef availableValues(const char* key) const;

    // The property setters write under the same keys the getters read, so a value set here is seen
    // at once by this object's getter, before the camera has accepted anything.
    void setAEMode(uint32_t v) { SetField(CameraProtocol::kAEMode, v); }
    void setAperture(uint32_t v) { SetField(CameraProtocol::kAperture, v); }
    void setAutoFocusMode(uint32_t v) { SetField(CameraProtocol::kAutoFocusMode, v); }
    void setExposureCompensation(uint32_t v) { SetField(CameraProtocol::kExposureCompensation, v); }
    void setISOSpeed(uint32_t v) { SetField(CameraProtocol::kISOSpeed, v); }
    void setQuality(uint32_t v) { SetField(CameraProtocol::kQuality, v); }
    void setSaveTo(uint32_t v) { SetField(CameraProtocol::kSaveTo, v); }
    void setShutterSpeed(uint32_t v) { SetField(CameraProtocol::kShutterSpeed, v); }
    void setWhiteBalance(uint32_t v) { SetField(CameraProtocol::kWhiteBalance, v); }
    void setCameraID(CFStringRef id) { SetField(CameraProtocol::kCameraID, static_cast<CFTypeRef>(id)); }
    void setModelName(CFStringRef name) {
        SetField(CameraProtocol::kModelName, static_cast<CFTypeRef>(name));
    }

    // When the current video recording began (absolute seconds).
    void markRecordingStart() { mRecordingStart = CFAbsoluteTimeGetCurrent(); }
    // Meaningful only after markRecordingStart: with the start still 0 it gives the seconds since
    // the Core Foundation reference date, 1 January 2001. Both times come from the system clock,
    // so a clock change during a recording shifts the result.
    double recordingDuration() const { return CFAbsoluteTimeGetCurrent() - mRecordingStart; }
    double recordingStart() const { return mRecordingStart; }

protected:
    // Protected because the object is reference counted: owners drop it with Release, as
    // CCameraRelease does, and neither delete nor a local variable compiles outside the class
    // family.
    ~CClientCamera() override = default;

private:
    // Not a dictionary field, so a camera built from a newly received dictionary starts again at 0
    // and does not inherit the mark of the object it replaces.
    double mRecordingStart = 0;
};
