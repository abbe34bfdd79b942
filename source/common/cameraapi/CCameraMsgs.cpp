/*
 * Holds the parts of the camera link's records that need more than one field access. List fields
 * grow through appendTo, which reads the array stored under a key, extends a private copy and
 * stores that back, so the record's dictionary is the only state. The rest turns stored values
 * into safer forms for callers: a range-checked error code, an owned copy of picture data, the
 * list of offered values of a property and the English name of a task number.
 */
#include "CCameraMsgs.h"
#include "CClientCamera.h"

#include <cstdint>
#include <string>

#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"

using namespace CameraProtocol;

namespace {

// Appends to the array under key, replacing a value of another type (a
// peer's) by a new array.
void appendTo(CBaseRecord* record, const char* key, CFTypeRef value) {
    // The array callbacks retain each element, and CFRetain crashes on null, so a null value must
    // stop here; callers may therefore pass one, and the record stays unchanged.
    if (!value) return;
    CFRef<CFMutableArrayRef> list;
    // The stored array may be immutable, so it is never appended to directly; earlier elements
    // keep their order and duplicates are kept.
    if (CFArrayRef old = record->GetFieldArray(key))
        list.reset(CFArrayCreateMutableCopy(nullptr, 0, old));
    else
        list.reset(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFArrayAppendValue(list.get(), value);
    record->SetField(key, static_cast<CFTypeRef>(list.get()));
}

} // namespace

namespace CameraProtocol {

const char* taskName(int32_t taskCmd) {
    switch (taskCmd) {
    case kTaskTakePicture:
        return "Take Picture";
    case kTaskUpdateProperty:
        return "Update Property";
    case kTaskStartLiveView:
        return "Start live view";
    case kTaskStopLiveView:
        return "Stop live view";
    case kTaskDownloadLiveView:
        return "Download live view";
    case kTaskShutdown:
        return "Shutdown";
    case kTaskUpdateProperties:
        return "Update Properties";
    case kTaskExtendShutdownTimer:
        return "Extend Shutdown Timer";
    case kTaskBulbStart:
        return "Bulb Start";
    case kTaskBulbEnd:
        return "Bulb End";
    case kTaskRemoveDeletedImages:
        return "Remove Deleted Images";
    case kTaskDeleteImage:
        return "Delete Image";
    case kTaskDownloadImages:
        return "Download Images";
    case kTaskUpdateShotsAvailable:
        return "Update Shots Available";
    case kTaskIdle:
        return "Idle";
    case kTaskLiveViewAutofocus:
        return "Initiate LiveView Autofocus";
    case kTaskAutoBracket:
        return "Auto Bracket";
    case kTaskBurstMode:
        return "Burst Mode";
    case kTaskShutterButton:
        return "Shutter Button";
    default:
        return "Unknown";
    }
}

} // namespace CameraProtocol

CFArrayRef CClientCamera::availableValues(const char* key) const {
    // For "iso_speed" the lookup key becomes "iso_speed_avail"; a null key looks up plain
    // "_avail".
    std::string k = std::string(key ? key : "") + kAvailSuffix;
    return GetFieldArray(k.c_str());
}

void CCameraMsgImage::addImagePath(CFStringRef path) {
    appendTo(this, kImagePaths, path);
}

CFDataRef CCameraMsgImage::copyRawData() const {
    CFDataRef data = GetRawContent();
    return data ? CFDataCreateCopy(nullptr, data) : nullptr;
}

CCameraMsgImagesDeleted::CCameraMsgImagesDeleted() : CBaseMsg(kMsgImagesDeleted) {
    // A new message carries an empty list from the start, so a receiver finds the field even when
    // nothing was added.
    CFRef<CFArrayRef> empty(CFArrayCreate(nullptr, nullptr, 0, &kCFTypeArrayCallBacks));
    SetField(kImageID, static_cast<CFTypeRef>(empty.get()));
}

void CCameraMsgImagesDeleted::addImageID(CFStringRef id) {
    appendTo(this, kImageID, id);
}

void CCameraMsgImagesDeleted::addImagePath(CFURLRef path) {
    if (!path) return;
    CFRef<CFStringRef> p(CFURLCopyFileSystemPath(path, kCFURLPOSIXPathStyle));
    appendTo(this, kImageID, p.get());
}

uint32_t CCameraMsgTaskFailed::error() const {
    int64_t v = 0;
    // The range spans signed and unsigned 32-bit numbers because a sender may store either form:
    // -1 passes and becomes 4294967295, while 4294967296 is refused and gives 0.
    if (!VXLinkDictGetInt64(GetInfo(), kError, &v) || v < INT32_MIN || v > UINT32_MAX) return 0;
    return static_cast<uint32_t>(v);
}
