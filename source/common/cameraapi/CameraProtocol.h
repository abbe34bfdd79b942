/*
 * Defines the strings and numbers that both ends of the camera link must agree on, and the packing
 * of error codes. Requests take a command name and parameter keys from here, while the record
 * classes read and write their dictionaries through the same keys. One key can serve in several
 * places, so changing its text affects requests, replies, camera dictionaries and messages
 * together. The numeric values also cross the link and must stay fixed.
 */
#pragma once
// The words of the camera link, shared by the application's client
// (CCameraAPI) and our capture program, so both ends spell them once.
//
// The capture program serves the route "camera" on 127.0.0.1; the client
// opens a command stream (requests and their replies) and a message stream
// (the program's pushed messages, each answered with an empty response).
// Parameters travel as the link's named query parameters; replies and
// messages are property-list dictionaries.

#include <cstdint>

namespace CameraProtocol {

// The text equals that of kCamera below, but this one names the route and the other is a key; they
// can change independently.
inline constexpr const char* kRoute = "camera";

// Commands (requests of the client).
inline constexpr const char* kCmdServerInfo = "get_camera_server_info";
// These are pointers to text, so a received name must be compared by content and not by address.
inline constexpr const char* kCmdLocalClientInfo = "set_local_client_info";
inline constexpr const char* kCmdCameraMake = "set_camera_make";
inline constexpr const char* kCmdPictureFolder = "set_picture_folder_path";
inline constexpr const char* kCmdPreviewSize = "set_preview_size";
inline constexpr const char* kCmdGetCameras = "get_cameras";
inline constexpr const char* kCmdImageCount = "image_count";
inline constexpr const char* kCmdOpenSession = "open_session";
inline constexpr const char* kCmdGetCamera = "get_camera";
inline constexpr const char* kCmdCloseSession = "close_session";
inline constexpr const char* kCmdTakePicture = "take_picture";
inline constexpr const char* kCmdBulbStart = "bulb_start";
inline constexpr const char* kCmdBulbEnd = "bulb_end";
inline constexpr const char* kCmdShutterButton = "shutter_button_state";
inline constexpr const char* kCmdContinuous = "continuous";
inline constexpr const char* kCmdAutoBracket = "auto_bracket_start";
inline constexpr const char* kCmdIntervalometerStart = "intervalometer_start";
inline constexpr const char* kCmdIntervalometerStop = "intervalometer_stop";
inline constexpr const char* kCmdLiveViewAF = "initiate_liveview_af";
inline constexpr const char* kCmdStartLiveView = "start_live_view";
inline constexpr const char* kCmdStopLiveView = "stop_live_view";
inline constexpr const char* kCmdKickStartLiveView = "kick_start_live_view";
inline constexpr const char* kCmdLiveViewPicture = "get_live_view_picture";
inline constexpr const char* kCmdStartVideoMode = "start_video_mode";
inline constexpr const char* kCmdStopVideoMode = "stop_video_mode";
inline constexpr const char* kCmdStartMovie = "start_movie_recording";
inline constexpr const char* kCmdStopMovie = "stop_movie_recording";
inline constexpr const char* kCmdGetPicture = "get_picture";
inline constexpr const char* kCmdGetThumbnail = "get_thumbnail";
inline constexpr const char* kCmdDeleteImage = "delete_image";
inline constexpr const char* kCmdUpdateProperties = "update_properties";

// Parameters and reply keys.
inline constexpr const char* kServerReady = "server_ready";
inline constexpr const char* kProcessID = "process_id";
// Not interchangeable with kMake: the request parameter is "camera_make", while the camera
// dictionary stores the make under "make".
inline constexpr const char* kCameraMakeParam = "camera_make";
inline constexpr const char* kPath = "path";
inline constexpr const char* kWidth = "width";
inline constexpr const char* kHeight = "height";
inline constexpr const char* kCameras = "cameras";
inline constexpr const char* kCamera = "camera";
// Shared by the camera dictionary and the picture message, whose totalImages getters both read it.
inline constexpr const char* kTotalImages = "total_images";
inline constexpr const char* kSessionID = "session_id";
inline constexpr const char* kState = "state";
inline constexpr const char* kNumberOfFires = "number_of_fires";
inline constexpr const char* kInterval = "interval";
inline constexpr const char* kRange = "range";
inline constexpr const char* kStop = "stop";
inline constexpr const char* kLockVar = "lock_var";
inline constexpr const char* kFireImmediate = "fire_immediate";
// Its type depends on the place: a picture message holds one string here, but an images_deleted
// message holds an array, which imageIDs reads.
inline constexpr const char* kImageID = "image_id";
inline constexpr const char* kImageIndex = "image_index";
inline constexpr const char* kZoom = "zoom";
inline constexpr const char* kX = "x";
inline constexpr const char* kY = "y";
// Used both as a picture request's parameter and as a camera property; CCameraAPI::getPicture
// takes a quality and getThumbnail does not.
inline constexpr const char* kQuality = "quality";

// The camera dictionary.
inline constexpr const char* kCameraID = "camera_id";
inline constexpr const char* kModelName = "model_name";
inline constexpr const char* kMake = "make";
inline constexpr const char* kBatteryLevel = "battery_level";
inline constexpr const char* kAEMode = "ae_mode";
// CClientCamera reads this and the shutter speed as numbers, whereas CCameraMsgImage passes the
// stored objects through untyped, so code moving a value between the two must check its type.
inline constexpr const char* kAperture = "aperture";
inline constexpr const char* kShutterSpeed = "shutter_speed";
inline constexpr const char* kISOSpeed = "iso_speed";
inline constexpr const char* kExposureCompensation = "exposure_compensation";
inline constexpr const char* kWhiteBalance = "white_balance";
inline constexpr const char* kSaveTo = "save_to";
inline constexpr const char* kAutoFocusMode = "auto_focus_mode";
inline constexpr const char* kLivePreviewAFMode = "live_preview_af_mode";
inline constexpr const char* kVideoRecordingSize = "video_recording_size";
inline constexpr const char* kShootingMode = "shooting_mode";
inline constexpr const char* kBulbMode = "bulb_mode";
inline constexpr const char* kExposureMode = "exposure_mode";
inline constexpr const char* kExposureTime = "exposure_time";
inline constexpr const char* kLivePreview = "live_preview";
inline constexpr const char* kVideoMode = "video_mode";
// Read from the camera dictionary and also from picture messages, so either can report the
// recording state.
inline constexpr const char* kVideoRecording = "video_recording";
inline constexpr const char* kContinuousMode = "continuous_mode";
inline constexpr const char* kDiskFreeBytes = "disk_free_bytes";
// CClientCamera::protocolIsZero treats a dictionary without this key like one that holds 0.
inline constexpr const char* kProtocol = "protocol";
// Appended to a property's key to form the key of its offered values, as in "aperture_avail". A
// new property that follows this pattern needs no constant of its own for the list.
inline constexpr const char* kAvailSuffix = "_avail";

// Messages of the capture program (their name under kParamMsgName).
inline constexpr const char* kMsgImage = "live_view_image";
// The record classes pass these names to CBaseMsg when a message is built new; one made from a
// received dictionary gets its fields from that dictionary instead.
inline constexpr const char* kMsgPropsChanged = "camera_properties_changed";
inline constexpr const char* kMsgShutdown = "camera_shutdown";
inline constexpr const char* kMsgTaskFailed = "task_failed";
inline constexpr const char* kMsgImagesDeleted = "images_deleted";
// This name and the three after it have no record class in CCameraMsgs.h, so their fields are not
// reached through typed accessors there.
inline constexpr const char* kMsgCamerasAdded = "cameras_added";
inline constexpr const char* kMsgAutoFocusNeeded = "auto_focus_needed";
inline constexpr const char* kMsgMovieBegin = "download_movie_begin";
inline constexpr const char* kMsgMovieEnd = "download_movie_end";

// Message fields.
inline constexpr const char* kImagePaths = "image_paths";
inline constexpr const char* kImageType = "image_type";
inline constexpr const char* kLiveView = "live_view";
inline constexpr const char* kOrientation = "orientation";
inline constexpr const char* kOrigWidth = "orig_width";
inline constexpr const char* kOrigHeight = "orig_height";
// Carries a full code as errorCode packs it, not the bare class; CCameraMsgTaskFailed::errorClass
// does the split.
inline constexpr const char* kError = "error";
// An absent number reads as 0 through taskCommand, and 0 is kTaskTakePicture, so a sender must set
// this field for the task to be told apart.
inline constexpr const char* kTaskCmd = "task_cmd";
inline constexpr const char* kAll = "all";

// Camera makes.
enum : int32_t { kMakeCanon = 0, kMakeNikon = 1 };

// Error classes: the upper 16 bits of an error code of the capture program.
enum : int32_t {
    // Classes start at 1, which puts the lowest packed code at 65536. Small transport codes such
    // as 10054 and 10060 therefore have class 0 and cannot be mistaken for any class here.
    kErrorOutOfFocus = 1,
    kErrorNoRoom = 2,
    kErrorNotSupported = 3,
    kErrorWrongAPI = 4,
    kErrorInvalidBracket = 5,
    kErrorBusy = 6,
    kErrorQuality = 7,
    kErrorVideoModeOn = 8,
    kErrorVideoModeOff = 9,
    kErrorVideoNoCard = 10,
    kErrorMirrorUp = 11,
    kErrorBatteryLow = 12,
};
// errorCode(6, 1) gives 6 * 65536 + 1 = 393217, and shifting that right by 16 returns 6. The mask
// keeps an oversized detail out of the class: 0x12345 is cut to 0x2345. The cast comes before the
// shift so that the shift is done on an unsigned number, and only the low 16 bits of the class
// survive it.
constexpr uint32_t errorCode(int32_t errorClass, uint32_t detail = 0) {
    return (static_cast<uint32_t>(errorClass) << 16) | (detail & 0xFFFFu);
}

// Task commands named by a failed-task message.
enum : int32_t {
    // A number added here also needs a case in taskName, or it is shown as "Unknown".
    kTaskTakePicture = 0,
    kTaskUpdateProperty = 1,
    kTaskStartLiveView = 2,
    kTaskStopLiveView = 3,
    // The number 4 is skipped, as are 18 to 21 further down, so the values are written out and
    // must not be used as a dense table index.
    kTaskDownloadLiveView = 5,
    kTaskShutdown = 6,
    kTaskUpdateProperties = 7,
    kTaskExtendShutdownTimer = 8,
    kTaskBulbStart = 9,
    kTaskBulbEnd = 10,
    kTaskRemoveDeletedImages = 11,
    kTaskDeleteImage = 12,
    kTaskDownloadImages = 13,
    kTaskUpdateShotsAvailable = 14,
    kTaskIdle = 15,
    kTaskLiveViewAutofocus = 16,
    kTaskAutoBracket = 17,
    kTaskBurstMode = 22,
    kTaskShutterButton = 23,
};
// The untranslated name of a task ("Unknown" for any other number).
const char* taskName(int32_t taskCmd);

} // namespace CameraProtocol
