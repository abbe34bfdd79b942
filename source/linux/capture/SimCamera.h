#pragma once
// A simulated camera driven by a script (SCALORA_CAPTURE_SIMULATE names the
// file), so that the application's whole camera road runs without a camera:
// tests and benchmarks describe the cameras and what each request makes
// happen. One directive a line; "#" starts a comment.
//
//   camera <id> <make> <model name>   a camera (make 0 Canon, 1 Nikon); once the
//                                     client names a make, only its cameras are listed
//   field <key> <integer>             a field of the last camera
//   avail <key> <v>,<v>,...           the values it offers ("<key>_avail")
//   not_ready <n>                     the first n readiness questions say "not yet"
//   silent <command>|*                such requests are never answered
//   garbage <command>|*               such requests get a reply that is no dictionary
//   image_bytes <n>                   size of a picture (default 65536)
//   image_file <path>                 pictures are copies of this file (its extension kept)
//   open_error <code>                 "open_session" fails with the code (0x... or decimal)
//   count_error <code>                "image_count" fails with the code (with no camera
//                                     listed, the client cannot tell what is there)
//   on <command> <action>[; <action>...]
//                                     the next such request runs these actions
//                                     after its reply (lines are used in order)
//
// Actions: picture (a file in the picture folder and its "live_view_image";
// also after a bulb exposure, "on bulb_end picture");
// picture_outside <path> (a "live_view_image" naming the path as it is);
// props <key>=<v> ... ("camera_properties_changed"); fail <error> <task>
// ("task_failed"); shutdown; cameras_added; auto_focus_needed;
// die_mid_message (half a message, then the program ends);
// oversized_message (a head announcing a body beyond the link's caps); exit.
// Without an "on take_picture" line a picture is taken.

#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "CaptureBackend.h"

class SimCamera : public CaptureBackend {
public:
    // 0, or 1201 when the script cannot be read, 1005 for a line it does
    // not understand (with the line number in the log).
    VXResult loadScript(const std::string& path);
    VXResult parse(const std::string& text);

    bool ready() override;
    void setMake(int32_t make) override;
    void setPictureFolder(const std::string& folder) override;
    VXResult cameras(std::vector<CFRef<CFDictionaryRef>>* out) override;
    VXResult camera(const std::string& id, CFRef<CFDictionaryRef>* out) override;
    VXResult openSession(const std::string& id, std::string* session) override;
    VXResult closeSession(const std::string& id) override;
    VXResult imageCount(int32_t* total) override;
    VXResult takePicture(const std::string& id, const std::string& folder) override;
    VXResult updateProperties(const std::string& id, CFDictionaryRef fields) override;
    VXResult picture(const std::string& imageID, int32_t index, CFRef<CFMutableDictionaryRef>* out) override;
    void requestArrived(const std::string& command) override;
    Misbehaviour misbehaviourFor(const std::string& command) override;

private:
    struct Camera {
        std::string id;
        int32_t make = 0;
        std::string model;
        std::map<std::string, int64_t> fields;
        std::map<std::string, std::vector<int64_t>> avail;
    };
    CFRef<CFDictionaryRef> dictionaryOf(const Camera& camera) const;
    Camera* find(const std::string& id);
    void runActions(const std::string& actions);
    void pushPicture(const std::string& path);

    std::mutex mLock;
    std::vector<Camera> mCameras;
    std::string mOpen;  // the camera of the open session
    int32_t mMake = -1; // the make the client asked for; -1 before it did
    std::string mFolder;
    int mNotReady = 0;
    size_t mImageBytes = 65536;
    // The photo every picture is a copy of, when set: its bytes, and the
    // file they were read from kept open, so a shot is copied by the kernel
    // from the file's cached pages (shared: a shot never copies the bytes).
    struct HeldPhoto {
        std::string bytes;
        int fd = -1;
        ~HeldPhoto();
    };
    std::shared_ptr<const HeldPhoto> mImageFile;
    std::string mImageExtension;
    uint32_t mOpenError = 0;
    uint32_t mCountError = 0;
    int mPictures = 0;
    std::vector<std::string> mSilent, mGarbage;
    std::map<std::string, std::deque<std::string>> mOn;
    std::string mPendingCommand; // set by takePicture: actions run after the reply
};
