#pragma once
// Real cameras through libgphoto2: the cameras found on USB, their model
// and battery, a session per camera, the shutter (the picture is copied
// into the picture folder), and ISO, aperture, shutter speed, white balance
// and exposure compensation, matched to the link's integers by the value
// tables' texts. Not tried on a camera here: what a given model calls its
// settings is libgphoto2's, and a setting this backend cannot match reads
// as 0 and is offered as nothing.

#include <mutex>
#include <string>
#include <vector>

#include "CaptureBackend.h"
#include "CaptureValues.h"

struct _Camera;
struct _GPContext;

class GPhotoCamera : public CaptureBackend {
public:
    // diskPorts: "disk:<folder>" ports offered besides the cameras found
    // (libgphoto2's directory driver reads such a folder as a camera that
    // lists and opens but cannot shoot), for a try without a camera.
    explicit GPhotoCamera(std::vector<std::string> diskPorts = {});
    ~GPhotoCamera() override;

    VXResult cameras(std::vector<CFRef<CFDictionaryRef>>* out) override;
    VXResult camera(const std::string& id, CFRef<CFDictionaryRef>* out) override;
    VXResult openSession(const std::string& id, std::string* session) override;
    VXResult closeSession(const std::string& id) override;
    VXResult imageCount(int32_t* total) override;
    VXResult takePicture(const std::string& id, const std::string& folder) override;
    VXResult updateProperties(const std::string& id, CFDictionaryRef fields) override;
    VXResult picture(const std::string& imageID, int32_t index, CFRef<CFMutableDictionaryRef>* out) override;

private:
    struct Detected {
        std::string model;
        std::string port; // the camera id
    };
    std::vector<Detected> detect();
    void closeLocked();
    // The value and choices of the first config entry of the names that
    // the camera has.
    bool readConfig(const std::vector<const char*>& names, std::string* value,
                    std::vector<std::string>* choices, std::string* used);
    bool writeConfig(const std::string& name, const std::string& value);

    std::mutex mLock;
    std::vector<std::string> mDiskPorts;
    _GPContext* mContext = nullptr;
    _Camera* mCamera = nullptr;
    std::string mOpenID;
    std::string mOpenModel;
    int32_t mMake = 0;
    int32_t mPictures = 0;
    std::string mLastPicture;
    CaptureValues mValues;
};
