#include "vx/os/VXGPhoto.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <sstream>

#include <sys/stat.h>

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
    CameraList* list = nullptr;
    if (gp_list_new(&list) >= GP_OK) {
        const int count = gp_camera_autodetect(list, context);
        for (int i = 0; i < count; ++i) {
            const char* model = nullptr;
            const char* port = nullptr;
            if (gp_list_get_name(list, i, &model) >= GP_OK && gp_list_get_value(list, i, &port) >= GP_OK &&
                model && port)
                found.push_back(VXGPhotoDetected{model, port});
        }
        gp_list_free(list);
    }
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
    int err = gp_camera_new(&camera);
    if (err < GP_OK) return err;
    CameraAbilitiesList* abilitiesList = nullptr;
    GPPortInfoList* ports = nullptr;
    CameraAbilities abilities;
    GPPortInfo info;
    err = gp_abilities_list_new(&abilitiesList);
    if (err >= GP_OK) err = gp_abilities_list_load(abilitiesList, context);
    int index = err >= GP_OK ? gp_abilities_list_lookup_model(abilitiesList, model.c_str()) : err;
    err = index >= GP_OK ? gp_abilities_list_get_abilities(abilitiesList, index, &abilities) : index;
    if (err >= GP_OK) err = gp_camera_set_abilities(camera, abilities);
    if (err >= GP_OK) err = gp_port_info_list_new(&ports);
    if (err >= GP_OK) err = gp_port_info_list_load(ports);
    index = err >= GP_OK ? gp_port_info_list_lookup_path(ports, port.c_str()) : err;
    err = index >= GP_OK ? gp_port_info_list_get_info(ports, index, &info) : index;
    if (err >= GP_OK) err = gp_camera_set_port_info(camera, info);
    if (err >= GP_OK) err = gp_camera_init(camera, context);
    if (abilitiesList) gp_abilities_list_free(abilitiesList);
    if (ports) gp_port_info_list_free(ports);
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
