#include "vx/os/VXGPhoto.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <sstream>
#include <thread>

#include <sys/stat.h>

#include "vx/core/VXThreads.h"

namespace {

// The camera drivers' list of models and what they can do. Loading it opens
// every camera driver of the library (tens of milliseconds, more on a busy
// machine), and it does not change while the program runs; the ports are
// looked at afresh each time, so a camera plugged in later is found.
class DriverList {
public:
    ~DriverList() {
        std::unique_lock<std::mutex> guard(mLock);
        mReady.wait(guard, [this] { return !mLoading; });
        guard.unlock();
        if (mLoader.joinable()) mLoader.join();
        if (mAbilities) gp_abilities_list_free(mAbilities);
    }

    void preload() {
        std::lock_guard<std::mutex> guard(mLock);
        if (mLoaded || mLoading) return;
        // Without a thread to be had the list loads at its first use.
        if (VXThreads::tryStart(&mLoader, "the camera list", [this] { loadAndPublish(); })) mLoading = true;
    }

    // Runs use with the loaded list (null when the library could not load
    // it), under the list's lock: loads it first when nobody has, or waits
    // for the load under way.
    template <typename Use> void with(Use&& use) {
        std::unique_lock<std::mutex> guard(mLock);
        if (!mLoaded && !mLoading) {
            mLoading = true;
            guard.unlock();
            loadAndPublish();
            guard.lock();
        }
        mReady.wait(guard, [this] { return mLoaded; });
        use(mAbilities);
    }

    int loads() const { return mLoads.load(); }

private:
    void loadAndPublish() {
        CameraAbilitiesList* list = nullptr;
        GPContext* context = gp_context_new();
        if (gp_abilities_list_new(&list) >= GP_OK && gp_abilities_list_load(list, context) < GP_OK) {
            gp_abilities_list_free(list);
            list = nullptr;
        }
        if (context) gp_context_unref(context);
        ++mLoads;
        std::lock_guard<std::mutex> guard(mLock);
        mAbilities = list;
        mLoaded = true;
        mLoading = false;
        mReady.notify_all();
    }

    std::mutex mLock;
    std::condition_variable mReady;
    CameraAbilitiesList* mAbilities = nullptr;
    bool mLoaded = false;
    bool mLoading = false;
    std::atomic<int> mLoads{0};
    std::thread mLoader;
};

DriverList& drivers() {
    static DriverList list;
    return list;
}

} // namespace

void VXGPhotoPreloadDrivers() {
    drivers().preload();
}

int VXGPhotoDriverLoads() {
    return drivers().loads();
}

std::vector<std::string> VXGPhotoSplitPorts(const char* text) {
    std::vector<std::string> out;
    if (!text) return out;
    std::stringstream in{std::string(text)};
    std::string part;
    while (std::getline(in, part, ';'))
        if (!part.empty()) out.push_back(part);
    return out;
}

std::vector<VXGPhotoDetected> VXGPhotoDetect(_GPContext* context,
                                             const std::vector<std::string>& extraDiskPorts) {
    std::vector<VXGPhotoDetected> found;
    // Under the drivers' list: the library loads its port drivers here, and
    // its loader (libltdl) must not run on two threads at once (the list
    // may be loading on its own thread).
    drivers().with([&](CameraAbilitiesList* abilities) {
        CameraList* list = nullptr;
        GPPortInfoList* ports = nullptr;
        if (abilities && gp_list_new(&list) >= GP_OK && gp_port_info_list_new(&ports) >= GP_OK &&
            gp_port_info_list_load(ports) >= GP_OK &&
            gp_abilities_list_detect(abilities, ports, list, context) >= GP_OK) {
            for (int i = 0, count = gp_list_count(list); i < count; ++i) {
                const char* model = nullptr;
                const char* port = nullptr;
                // The bare "usb:" entry is the port driver itself, no camera.
                if (gp_list_get_name(list, i, &model) >= GP_OK &&
                    gp_list_get_value(list, i, &port) >= GP_OK && model && port &&
                    std::strcmp(port, "usb:") != 0)
                    found.push_back(VXGPhotoDetected{model, port});
            }
        }
        if (ports) gp_port_info_list_free(ports);
        if (list) gp_list_free(list);
    });
    for (const std::string& port : extraDiskPorts) {
        if (port.rfind("disk:", 0) != 0 || port.size() <= 5) continue;
        // A folder that is not there is a camera unplugged.
        struct stat st {};
        if (::stat(port.c_str() + 5, &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        const bool listed = std::any_of(found.begin(), found.end(),
                                        [&](const VXGPhotoDetected& d) { return d.port == port; });
        if (!listed) found.push_back(VXGPhotoDetected{"Directory Browse", port});
    }
    return found;
}

int VXGPhotoOpen(_GPContext* context, const std::string& model, const std::string& port, _Camera** out) {
    *out = nullptr;
    Camera* camera = nullptr;
    int err = GP_OK;
    // Under the drivers' list, as the look for cameras: the port and camera
    // drivers are loaded here.
    drivers().with([&](CameraAbilitiesList* abilitiesList) {
        err = gp_camera_new(&camera);
        if (err < GP_OK) return;
        GPPortInfoList* ports = nullptr;
        CameraAbilities abilities;
        GPPortInfo info;
        int index = abilitiesList ? gp_abilities_list_lookup_model(abilitiesList, model.c_str())
                                  : int(GP_ERROR_MODEL_NOT_FOUND);
        err = index >= GP_OK ? gp_abilities_list_get_abilities(abilitiesList, index, &abilities) : index;
        if (err >= GP_OK) err = gp_camera_set_abilities(camera, abilities);
        if (err >= GP_OK) err = gp_port_info_list_new(&ports);
        if (err >= GP_OK) err = gp_port_info_list_load(ports);
        index = err >= GP_OK ? gp_port_info_list_lookup_path(ports, port.c_str()) : err;
        err = index >= GP_OK ? gp_port_info_list_get_info(ports, index, &info) : index;
        if (err >= GP_OK) err = gp_camera_set_port_info(camera, info);
        if (err >= GP_OK) err = gp_camera_init(camera, context);
        if (ports) gp_port_info_list_free(ports);
    });
    if (!camera) return err < GP_OK ? err : GP_ERROR;
    if (err < GP_OK) {
        gp_camera_unref(camera);
        return err;
    }
    *out = camera;
    return GP_OK;
}

std::string VXGPhotoErrorText(int gpResult) {
    const char* text = gp_result_as_string(gpResult);
    return text ? text : "unknown libgphoto2 error";
}

bool VXGPhotoIsBusy(int gpResult) {
    return gpResult == GP_ERROR_IO_USB_CLAIM || gpResult == GP_ERROR_CAMERA_BUSY;
}

VXResult VXGPhotoResult(int gpResult) {
    if (gpResult >= GP_OK) return kVXNoErr;
    switch (gpResult) {
    case GP_ERROR_CANCEL:
        return kVXErrCancelled;
    case GP_ERROR_IO_USB_FIND:
    case GP_ERROR_MODEL_NOT_FOUND:
    case GP_ERROR_IO_INIT:
        return kVXErrSourceOffline;
    default:
        return kVXErrUnreadable;
    }
}
