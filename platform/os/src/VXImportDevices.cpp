/*
 * Reaches cameras, and disk folders named in the configuration, through libgphoto2. A device list
 * gives each device an id and remembers it; opening accepts only ids from the latest list and
 * returns a session that owns its camera and context. Calls that use a session's camera run one at
 * a time under its lock, while cancelling goes round that lock through an atomic flag the library
 * polls. The creation function at the end chooses between a scripted simulation and the real
 * devices.
 */
#include "vx/os/VXImportDevices.h"

#include <gphoto2/gphoto2.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/os/VXGPhoto.h"

namespace {

const char* kCategory = "ImportDevices";

// The libgphoto2 context of one open camera: its cancel flag answers the
// library's cancel question, so a slow transfer ends when the session does.
GPContextFeedback cancelAnswer(GPContext*, void* data) {
    auto* flag = static_cast<std::atomic<bool>*>(data);
    return flag->load() ? GP_CONTEXT_FEEDBACK_CANCEL : GP_CONTEXT_FEEDBACK_OK;
}

// The prefix is five characters long, which is why other code here skips five to reach the folder:
// "disk:/srv/card" gives "/srv/card".
bool isDiskPort(const std::string& port) {
    return port.rfind("disk:", 0) == 0;
}

class GPhotoDevice : public VXImportDevice {
public:
    // Takes over the caller's references to camera and context; the destructor gives both back.
    GPhotoDevice(Camera* camera, GPContext* context, std::string model, std::string port)
        : mCamera(camera), mContext(context), mModel(std::move(model)), mPort(std::move(port)) {
        // The context keeps the address of mCancelled, so the session must stay at one address for
        // as long as the context may ask.
        gp_context_set_cancel_func(mContext, cancelAnswer, &mCancelled);
    }
    ~GPhotoDevice() override {
        // Waits for a call still running on the camera. The context goes last because
        // gp_camera_exit still uses it.
        std::lock_guard<std::mutex> guard(mLock);
        gp_camera_exit(mCamera, mContext);
        gp_camera_unref(mCamera);
        gp_context_unref(mContext);
    }

    // Folders come first in *out, then files. When the file listing fails, *out already holds the
    // folders, so the returned code has to be checked.
    VXResult listFolder(const std::string& folder, std::vector<VXImportDeviceObject>* out) override {
        out->clear();
        std::lock_guard<std::mutex> guard(mLock);
        if (mCancelled) return kVXErrCancelled;
        CameraList* list = nullptr;
        if (gp_list_new(&list) < GP_OK) return VX_LOG_EVENT(kVXErrNoMemory);
        int err = gp_camera_folder_list_folders(mCamera, folder.c_str(), list, mContext);
        // Each named entry of the list (while err is no error) as an object
        // of the folder, completed by fill.
        auto addEntries = [&](auto&& fill) {
            // A failed listing makes n zero, so nothing is added and err passes on unchanged to
            // the final result.
            for (int i = 0, n = err >= GP_OK ? gp_list_count(list) : 0; i < n; ++i) {
                const char* name = nullptr;
                if (gp_list_get_name(list, i, &name) < GP_OK || !name) continue;
                VXImportDeviceObject o;
                o.folder = folder;
                o.name = name;
                o.id = join(folder, name);
                fill(o, name);
                out->push_back(o);
            }
        };
        addEntries([](VXImportDeviceObject& o, const char*) { o.isFolder = true; });
        // After a failed folder listing the files are not asked for, which keeps the first error
        // as the one reported.
        if (err >= GP_OK) {
            gp_list_reset(list);
            err = gp_camera_folder_list_files(mCamera, folder.c_str(), list, mContext);
        }
        addEntries([&](VXImportDeviceObject& o, const char* name) {
            CameraFileInfo info{};
            // A file whose details cannot be read is still listed, with the object's default
            // values. The field bits tell which details the driver filled in, so a size is not
            // taken from an unset member.
            if (gp_camera_file_get_info(mCamera, folder.c_str(), name, &info, mContext) >= GP_OK) {
                if (info.file.fields & GP_FILE_INFO_SIZE) o.size = int64_t(info.file.size);
                if (info.file.fields & GP_FILE_INFO_MTIME) o.modified = int64_t(info.file.mtime);
                if (info.file.fields & GP_FILE_INFO_TYPE) o.mimeType = info.file.type;
            }
        });
        gp_list_free(list);
        return result(err, "list the folder", folder);
    }

    // A preview larger than maxBytes is dropped whole, not cut: with a limit of 1000, one of 1500
    // bytes leaves *bytes empty and answers kVXErrNotFound.
    VXResult readPreview(const std::string& objectId, size_t maxBytes, std::string* bytes) override {
        bytes->clear();
        std::lock_guard<std::mutex> guard(mLock);
        if (mCancelled) return kVXErrCancelled;
        std::string folder, name;
        split(objectId, &folder, &name);
        CameraFile* file = nullptr;
        if (gp_file_new(&file) < GP_OK) return VX_LOG_EVENT(kVXErrNoMemory);
        int err =
            gp_camera_file_get(mCamera, folder.c_str(), name.c_str(), GP_FILE_TYPE_PREVIEW, file, mContext);
        const char* data = nullptr;
        unsigned long size = 0;
        if (err >= GP_OK) err = gp_file_get_data_and_size(file, &data, &size);
        // The data belongs to the CameraFile, so it must be copied before gp_file_free.
        if (err >= GP_OK && data && size > 0 && size <= maxBytes) bytes->assign(data, size);
        gp_file_free(file);
        // Many drivers (the directory driver among them) keep no previews:
        // that is no failure of the device.
        if (err == GP_ERROR || err == GP_ERROR_NOT_SUPPORTED || (err >= GP_OK && bytes->empty()))
            return kVXErrNotFound;
        return result(err, "read the preview of", objectId);
    }

    VXResult readFile(const std::string& objectId, int fd, int64_t* written) override {
        *written = 0;
        std::lock_guard<std::mutex> guard(mLock);
        if (mCancelled) return kVXErrCancelled;
        std::string folder, name;
        split(objectId, &folder, &name);
        // The duplicate made next shares its file offset with fd, so the library writes from this
        // position on.
        const off_t start = ::lseek(fd, 0, SEEK_CUR);
        // The library closes the descriptor it is given with the file.
        const int own = ::dup(fd);
        CameraFile* file = nullptr;
        if (own < 0 || gp_file_new_from_fd(&file, own) < GP_OK) {
            // No CameraFile took the duplicate over, so it has to be closed here.
            if (own >= 0) ::close(own);
            return VX_LOG_EVENT(kVXErrNoMemory);
        }
        const int err =
            gp_camera_file_get(mCamera, folder.c_str(), name.c_str(), GP_FILE_TYPE_NORMAL, file, mContext);
        gp_file_free(file);
        const off_t end = ::lseek(fd, 0, SEEK_END);
        // Also set after a failed transfer, counting what did arrive: a start of 100 and an end of
        // 5100 give 5000. It assumes fd stood at the end of its data before the call. A descriptor
        // that cannot seek leaves the count at 0.
        if (start >= 0 && end >= start) *written = int64_t(end - start);
        return result(err, "read", objectId);
    }

    // Must not take mLock: result() calls this while the reading methods hold it, and a std::mutex
    // cannot be locked twice by one thread.
    bool present() override {
        if (isDiskPort(mPort)) {
            struct stat st {};
            return ::stat(mPort.c_str() + 5, &st) == 0 && S_ISDIR(st.st_mode);
        }
        // A fresh context has no cancel function, so a cancelled session does not cut this
        // detection short.
        GPContext* context = gp_context_new();
        bool found = false;
        for (const VXGPhotoDetected& d : VXGPhotoDetect(context))
            if (d.port == mPort && d.model == mModel) found = true;
        gp_context_unref(context);
        return found;
    }

    // Takes no lock, since a running transfer holds mLock until it ends. The flag is not cleared
    // again, so later listings and reads of this session answer kVXErrCancelled at once.
    void cancel() override { mCancelled = true; }

private:
    // The root is special so that "/" and "DCIM" give "/DCIM", not "//DCIM".
    static std::string join(const std::string& folder, const char* name) {
        return (folder == "/" ? std::string() : folder) + "/" + name;
    }
    // Undoes join(): "/DCIM/a.jpg" gives "/DCIM" and "a.jpg", and "/a.jpg" gives "/" and "a.jpg".
    static void split(const std::string& id, std::string* folder, std::string* name) {
        const size_t slash = id.rfind('/');
        *folder = slash == 0 || slash == std::string::npos ? "/" : id.substr(0, slash);
        *name = slash == std::string::npos ? id : id.substr(slash + 1);
    }
    // The library's result as ours, logged where it arose; a failure of a
    // device that is no longer there is its absence.
    VXResult result(int err, const char* what, const std::string& object) {
        if (err >= GP_OK) return kVXNoErr;
        // Once cancelled, whatever error the library reports counts as the cancel and is not
        // logged. A call that still succeeded keeps its success.
        if (err == GP_ERROR_CANCEL || mCancelled) return kVXErrCancelled;
        VXResult code = VXGPhotoResult(err);
        // Looked up only after a failure, because for a camera present() runs a whole new
        // detection.
        if (code != kVXErrSourceOffline && !present()) code = kVXErrSourceOffline;
        VXLogWithParams(kVXLogError, kCategory, code, "%s could not %s %s: %s", mModel.c_str(), what,
                        object.c_str(), VXGPhotoErrorText(err).c_str());
        return code;
    }
    std::mutex mLock;
    Camera* mCamera;
    GPContext* mContext;
    std::string mModel;
    std::string mPort;
    std::atomic<bool> mCancelled{false};
};

class GPhotoDevices : public VXImportDevices {
public:
    // The drivers' list starts loading now, so the first look for cameras
    // (the import dialog opening) finds it loaded.
    explicit GPhotoDevices(std::vector<std::string> diskPorts) : mDiskPorts(std::move(diskPorts)) {
        VXGPhotoPreloadDrivers();
    }

    // Answers kVXNoErr even when nothing is found; *out is then empty.
    VXResult list(std::vector<VXImportDeviceInfo>* out) override {
        out->clear();
        GPContext* context = gp_context_new();
        const std::vector<VXGPhotoDetected> found = VXGPhotoDetect(context, mDiskPorts);
        std::lock_guard<std::mutex> guard(mLock);
        // Ids from an earlier list stop working in open() unless their device is found again.
        mListed.clear();
        for (const VXGPhotoDetected& d : found) {
            // Disk ports are kept only when they match a configured port exactly.
            const bool disk = isDiskPort(d.port);
            // A mounted card or a phone in mass-storage mode is a volume.
            if (disk && std::find(mDiskPorts.begin(), mDiskPorts.end(), d.port) == mDiskPorts.end()) continue;
            VXImportDeviceInfo info;
            info.model = d.model;
            info.port = d.port;
            const std::string serial = disk ? std::string() : serialOf(context, d);
            // With a serial number the id survives a change of port. Without one the port is part
            // of it, so two cameras of the same model stay apart.
            info.id = serial.empty() ? d.model + "@" + d.port : d.model + "#" + serial;
            info.name = d.model;
            if (disk) {
                const std::string folder = d.port.substr(5);
                // The search starts before a trailing slash: "/srv/card/" gives "card/", and the
                // slash is then removed, leaving "card". The root folder "/" leaves nothing, so
                // the model name is used.
                const size_t slash = folder.find_last_of('/', folder.size() > 1 ? folder.size() - 2 : 0);
                std::string base = slash == std::string::npos ? folder : folder.substr(slash + 1);
                if (!base.empty() && base.back() == '/') base.pop_back();
                info.name = base.empty() ? d.model : base;
            }
            mListed[info.id] = info;
            out->push_back(info);
        }
        gp_context_unref(context);
        return kVXNoErr;
    }

    VXResult open(const std::string& id, std::shared_ptr<VXImportDevice>* out) override {
        out->reset();
        VXImportDeviceInfo info;
        {
            std::lock_guard<std::mutex> guard(mLock);
            auto it = mListed.find(id);
            if (it == mListed.end()) return kVXErrNotFound;
            // Copied so the lock is free while the camera opens, and another thread can list
            // devices meanwhile.
            info = it->second;
        }
        GPContext* context = gp_context_new();
        Camera* camera = nullptr;
        const int err = VXGPhotoOpen(context, info.model, info.port, &camera);
        if (err < GP_OK) {
            // No session exists to own the context on this path; on success the GPhotoDevice
            // releases it.
            gp_context_unref(context);
            VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable, "%s could not be opened%s: %s",
                            info.name.c_str(),
                            VXGPhotoIsBusy(err) ? " (another program, perhaps the desktop, holds it)" : "",
                            VXGPhotoErrorText(err).c_str());
            return kVXErrUnreadable;
        }
        *out = std::make_shared<GPhotoDevice>(camera, context, info.model, info.port);
        return kVXNoErr;
    }

private:
    // The camera's serial number, read once per port (opening a camera
    // that a session holds would fail); empty when it has none.
    std::string serialOf(GPContext* context, const VXGPhotoDetected& d) {
        // Runs under mLock, held by list(), which also guards mSerials.
        const std::string key = d.model + "@" + d.port;
        auto it = mSerials.find(key);
        if (it != mSerials.end()) return it->second;
        std::string serial;
        Camera* camera = nullptr;
        if (VXGPhotoOpen(context, d.model, d.port, &camera) >= GP_OK) {
            CameraWidget* widget = nullptr;
            const char* text = nullptr;
            if (gp_camera_get_single_config(camera, "serialnumber", &widget, context) >= GP_OK && widget &&
                gp_widget_get_value(widget, &text) >= GP_OK && text)
                serial = text;
            if (widget) gp_widget_free(widget);
            gp_camera_exit(camera, context);
            gp_camera_unref(camera);
            // Only a camera that opened is remembered, even when its serial number is empty. One
            // that was busy is tried again at the next list and has an id made from its port until
            // then.
            mSerials[key] = serial;
        }
        return serial;
    }

    std::mutex mLock;
    std::vector<std::string> mDiskPorts;
    std::map<std::string, VXImportDeviceInfo> mListed;
    std::map<std::string, std::string> mSerials;
};

} // namespace

std::unique_ptr<VXImportDevices> VXImportDevices::createGPhoto(const std::vector<std::string>& diskPorts) {
    return std::make_unique<GPhotoDevices>(diskPorts);
}

// An unset or empty SCALORA_IMPORT_SIMULATE means real devices.
std::unique_ptr<VXImportDevices> VXImportDevices::create() {
    if (const char* script = std::getenv("SCALORA_IMPORT_SIMULATE"); script && *script) {
        std::ifstream in(script);
        std::stringstream text;
        text << in.rdbuf();
        std::string base(script);
        const size_t slash = base.rfind('/');
        // The script's folder is handed on as the base: "/t/sim/cam.txt" gives "/t/sim", and a
        // bare "cam.txt" gives ".".
        base = slash == std::string::npos ? std::string(".") : base.substr(0, slash);
        std::unique_ptr<VXImportDevices> simulated;
        if (!in || createSimulated(text.str(), base, &simulated) != kVXNoErr)
            VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable,
                            "The device simulation %s cannot be read", script);
        // A script that yields no simulation is logged but does not end the call; the real devices
        // are used instead.
        if (simulated) return simulated;
    }
    return createGPhoto(VXGPhotoSplitPorts(std::getenv("SCALORA_IMPORT_DISK_PORTS")));
}
