/*
 * Drives one camera at a time through libgphoto2 and answers the link's requests with
 * dictionaries. openSession looks an id up in a fresh detection and keeps the opened handle;
 * reading, shooting and changing settings then answer kVXErrNotFound unless they name that same
 * id. Settings travel as the camera's own words, which the value tables turn into integers and
 * back. One mutex guards the handle, the context and the record of the last picture, and the
 * private helpers count on their caller to hold it. Results of shooting and of setting changes go
 * out through send, while the return value mostly says whether the session was there.
 */
#include "GPhotoCamera.h"

#include <gphoto2/gphoto2.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraProtocol.h"
#include "vx/core/VXLog.h"
#include "vx/ipc/CBaseRecord.h"
#include "vx/ipc/VXLink.h"
#include "vx/os/VXGPhoto.h"

using namespace CameraProtocol;

namespace {

// Config names of each setting, Canon's and Nikon's, in the order tried.
struct Property {
    // Serves twice: as the key in the link's dictionaries and as the name of the table asked for
    // in mValues.
    const char* field;
    std::vector<const char*> names;
};
// Built once, on the first call. The rows are walked in this order, so a request that changes
// several settings writes the exposure mode before aperture, shutter speed and the rest.
const std::vector<Property>& properties() {
    static const std::vector<Property> list = {
        {kAEMode, {"autoexposuremode", "expprogram", "exposureprogram"}},
        {kAperture, {"aperture", "f-number"}},
        {kShutterSpeed, {"shutterspeed", "shutterspeed2"}},
        {kISOSpeed, {"iso", "isospeed"}},
        {kWhiteBalance, {"whitebalance"}},
        {kExposureCompensation, {"exposurecompensation", "exposurecompensation2"}},
    };
    return list;
}

// A file name from the camera, made safe to put in the picture folder.
std::string safeName(const char* name) {
    std::string out;
    for (const char* p = name; p && *p; ++p) {
        // Without the unsigned cast, bytes from 0x80 up would be negative where char is signed,
        // count as below 0x20, and turn every UTF-8 name into underscores.
        unsigned char c = static_cast<unsigned char>(*p);
        // Both kinds of slash are replaced so that the name cannot lead to another folder:
        // "a/b.jpg" becomes "a_b.jpg".
        out += (c < 0x20 || c == '/' || c == '\\') ? '_' : static_cast<char>(c);
    }
    // A null name arrives here as an empty one. After this line out has at least one character,
    // which the next line relies on.
    if (out.empty() || out == "." || out == "..") out = "capture.jpg";
    // Keeps the picture from being a hidden file: ".x.jpg" becomes "_x.jpg".
    if (out[0] == '.') out[0] = '_';
    return out;
}

} // namespace

GPhotoCamera::GPhotoCamera(std::vector<std::string> diskPorts)
    : mDiskPorts(std::move(diskPorts)), mContext(gp_context_new()) {
    mValues.load();
}

GPhotoCamera::~GPhotoCamera() {
    std::lock_guard<std::mutex> guard(mLock);
    // The camera has to go before the context, since gp_camera_exit still uses it.
    closeLocked();
    if (mContext) gp_context_unref(mContext);
}

// The caller holds mLock. Calling it with no camera open does no harm. The picture count and last
// path are left alone, so the last picture can still be read after its session has ended.
void GPhotoCamera::closeLocked() {
    if (mCamera) {
        gp_camera_exit(mCamera, mContext);
        gp_camera_unref(mCamera);
    }
    mCamera = nullptr;
    mOpenID.clear();
    mOpenModel.clear();
}

// Uses mContext, so the caller holds mLock. Nothing is cached: each call looks for cameras anew.
std::vector<GPhotoCamera::Detected> GPhotoCamera::detect() {
    std::vector<Detected> found;
    for (const VXGPhotoDetected& d : VXGPhotoDetect(mContext, mDiskPorts))
        found.push_back(Detected{d.model, d.port});
    return found;
}

// Tries the names in order and stops at the first that gives a text; outputs are written only
// then. The choices and used pointers may be null when the caller has no need of them.
bool GPhotoCamera::readConfig(const std::vector<const char*>& names, std::string* value,
                              std::vector<std::string>* choices, std::string* used) {
    for (const char* name : names) {
        CameraWidget* widget = nullptr;
        if (gp_camera_get_single_config(mCamera, name, &widget, mContext) < GP_OK || !widget) continue;
        const char* text = nullptr;
        CameraWidgetType type;
        // The type is checked first because gp_widget_get_value writes through the pointer
        // according to it: a range gives a float and a toggle an int, and only these three kinds
        // give a string here.
        bool ok = gp_widget_get_type(widget, &type) >= GP_OK &&
                  (type == GP_WIDGET_RADIO || type == GP_WIDGET_MENU || type == GP_WIDGET_TEXT) &&
                  gp_widget_get_value(widget, &text) >= GP_OK && text;
        if (ok) {
            *value = text;
            if (choices) {
                choices->clear();
                // A text widget has no choices: its count is a negative error code, so the loop
                // does not run and the list stays empty.
                for (int i = 0, n = gp_widget_count_choices(widget); i < n; ++i) {
                    const char* choice = nullptr;
                    if (gp_widget_get_choice(widget, i, &choice) >= GP_OK && choice)
                        choices->push_back(choice);
                }
            }
            // Tells updateProperties which of the names answered, so that it writes to the same
            // entry it read.
            if (used) *used = name;
        }
        // The value and choice strings belong to the widget, so they had to be copied before this.
        gp_widget_free(widget);
        if (ok) return true;
    }
    return false;
}

bool GPhotoCamera::writeConfig(const std::string& name, const std::string& value) {
    CameraWidget* widget = nullptr;
    if (gp_camera_get_single_config(mCamera, name.c_str(), &widget, mContext) < GP_OK || !widget)
        return false;
    // Setting the widget changes only the copy in memory; the second call is what sends it to the
    // camera, and both must succeed.
    bool ok = gp_widget_set_value(widget, value.c_str()) >= GP_OK &&
              gp_camera_set_single_config(mCamera, name.c_str(), widget, mContext) >= GP_OK;
    gp_widget_free(widget);
    return ok;
}

// Adds to the list without clearing it and opens no camera, so it works with or without a session.
VXResult GPhotoCamera::cameras(std::vector<CFRef<CFDictionaryRef>>* out) {
    std::lock_guard<std::mutex> guard(mLock);
    for (const Detected& d : detect()) {
        CFRef<CFMutableDictionaryRef> c(VXLinkDictCreate());
        VXLinkDictSetString(c.get(), kCameraID, d.port);
        VXLinkDictSetString(c.get(), kModelName, d.model);
        // A model without "Nikon" in its name counts as Canon. openSession uses the same rule for
        // mMake, so the list and the session agree.
        VXLinkDictSetInt(c.get(), kMake,
                         d.model.find("Nikon") != std::string::npos ? kMakeNikon : kMakeCanon);
        out->push_back(CFRef<CFDictionaryRef>(c.release()));
    }
    return kVXNoErr;
}

VXResult GPhotoCamera::openSession(const std::string& id, std::string* session) {
    std::lock_guard<std::mutex> guard(mLock);
    // The former session ends before the new one is tried, so a failed open leaves no camera open
    // at all.
    closeLocked();
    std::string model;
    for (const Detected& d : detect())
        if (d.port == id) model = d.model;
    // No detected port equals the id, for instance because the camera was unplugged since it was
    // listed.
    if (model.empty()) return static_cast<VXResult>(errorCode(kErrorNotSupported));
    Camera* camera = nullptr;
    // The handle stays in a local until the open succeeds, so mCamera is either null or usable.
    const int err = VXGPhotoOpen(mContext, model, id, &camera);
    if (err < GP_OK) {
        VXLogWithParams(kVXLogError, "Capture", err, "libgphoto2 could not open %s: %s", model.c_str(),
                        VXGPhotoErrorText(err).c_str());
        // libgphoto2's errors are negative; the sign is dropped to fit the unsigned detail, so
        // -105 travels as 105.
        return static_cast<VXResult>(errorCode(kErrorNotSupported, static_cast<uint32_t>(-err)));
    }
    mCamera = camera;
    mOpenID = id;
    mOpenModel = model;
    mMake = model.find("Nikon") != std::string::npos ? kMakeNikon : kMakeCanon;
    *session = "gphoto2:" + id;
    return kVXNoErr;
}

// An id that is not the open one is ignored and still answered with success, so closing twice is
// harmless.
VXResult GPhotoCamera::closeSession(const std::string& id) {
    std::lock_guard<std::mutex> guard(mLock);
    if (id == mOpenID) closeLocked();
    return kVXNoErr;
}

// Asks the camera for its settings on each call rather than keeping them, so changes made on the
// camera itself show up too.
VXResult GPhotoCamera::camera(const std::string& id, CFRef<CFDictionaryRef>* out) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!mCamera || id != mOpenID) return kVXErrNotFound;
    CFRef<CFMutableDictionaryRef> c(VXLinkDictCreate());
    VXLinkDictSetString(c.get(), kCameraID, mOpenID);
    VXLinkDictSetString(c.get(), kModelName, mOpenModel);
    VXLinkDictSetInt(c.get(), kMake, mMake);
    VXLinkDictSetInt(c.get(), kTotalImages, mPictures);
    std::string value;
    if (readConfig({"batterylevel"}, &value, nullptr, nullptr)) {
        // "75%", or a word ("Full") that says nothing of the percentage.
        int level = -1;
        // "75%" gives 75, as sscanf stops at the percent sign. For "Full" it converts nothing and
        // the battery key is left out.
        if (std::sscanf(value.c_str(), "%d", &level) == 1) VXLinkDictSetInt(c.get(), kBatteryLevel, level);
    }
    for (const Property& p : properties()) {
        std::vector<std::string> choices;
        // A setting the camera lacks gets neither its value nor its list of choices.
        if (!readConfig(p.names, &value, &choices, nullptr)) continue;
        VXLinkDictSetInt(c.get(), p.field, mValues.valueForText(p.field, value, mMake));
        CFRef<CFMutableArrayRef> avail(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (const std::string& choice : choices) {
            int32_t v = mValues.valueForText(p.field, choice, mMake);
            // 0 is the tables' "no match", so such a choice is not offered, as updateProperties
            // could not find its way back to it.
            if (v == 0) continue;
            CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
            // The array keeps its own reference, so the number may be released at the end of each
            // turn.
            CFArrayAppendValue(avail.get(), n.get());
        }
        VXLinkDictSetValue(c.get(), (std::string(p.field) + kAvailSuffix).c_str(), avail.get());
    }
    *out = CFRef<CFDictionaryRef>(c.release());
    return kVXNoErr;
}

// Counts the pictures saved through this object since it was built, across sessions, not those on
// the camera's card.
VXResult GPhotoCamera::imageCount(int32_t* total) {
    std::lock_guard<std::mutex> guard(mLock);
    *total = mPictures;
    return kVXNoErr;
}

// Returns an error only when the session is not there. A failed shot or save is reported by a
// kMsgTaskFailed message, and the call itself still returns kVXNoErr.
VXResult GPhotoCamera::takePicture(const std::string& id, const std::string& folder) {
    std::string target;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mCamera || id != mOpenID) return kVXErrNotFound;
        CameraFilePath path{};
        // From here err is carried along: each step runs only if the one before succeeded, and the
        // first failure is the one reported.
        int err = gp_camera_capture(mCamera, GP_CAPTURE_IMAGE, &path, mContext);
        CameraFile* file = nullptr;
        if (err >= GP_OK) err = gp_file_new(&file);
        if (err >= GP_OK)
            err = gp_camera_file_get(mCamera, path.folder, path.name, GP_FILE_TYPE_NORMAL, file, mContext);
        const char* data = nullptr;
        unsigned long size = 0;
        // The bytes belong to the CameraFile, so they are written out before it is unreferenced
        // below.
        if (err >= GP_OK) err = gp_file_get_data_and_size(file, &data, &size);
        // With an empty folder target stays empty, and the shot ends as a failed save.
        if (err >= GP_OK && !folder.empty()) {
            // A new name in the folder (never over an earlier picture),
            // written whole before it is announced.
            std::string base = safeName(path.name);
            target = folder + "/" + base;
            // If IMG_1.JPG is taken, 1_IMG_1.JPG is tried, then 2_IMG_1.JPG, and so on.
            for (int n = 1; ::access(target.c_str(), F_OK) == 0; ++n)
                target = folder + "/" + std::to_string(n) + "_" + base;
            // O_EXCL makes the open fail if another program created the name since the check
            // above, instead of writing over its file.
            int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            bool ok = fd >= 0 && ::write(fd, data, size) == static_cast<ssize_t>(size);
            // close stands first so that it runs even after a failed write; its own error also
            // counts, as some file systems report a full disk only there.
            if (fd >= 0) ok = (::close(fd) == 0) && ok;
            if (!ok) {
                // Removes the partial file, but only one created here: if the open failed, the
                // name may be someone else's.
                if (fd >= 0) ::unlink(target.c_str());
                target.clear();
            }
        }
        if (file) gp_file_unref(file);
        if (err < GP_OK || target.empty()) {
            CFRef<CFMutableDictionaryRef> msg(VXLinkDictCreate());
            VXLinkDictSetString(msg.get(), kParamMsgName, std::string(kMsgTaskFailed));
            // A libgphoto2 error goes out as busy with its code as detail; a picture that was
            // taken but not saved goes out as no room with detail 0.
            VXLinkDictSetInt(
                msg.get(), kError,
                errorCode(err < GP_OK ? kErrorBusy : kErrorNoRoom, err < GP_OK ? uint32_t(-err) : 0u));
            VXLinkDictSetInt(msg.get(), kTaskCmd, kTaskTakePicture);
            send(CFRef<CFDictionaryRef>(msg.release()));
            return kVXNoErr;
        }
        ++mPictures;
        // The full path doubles as the image id that picture() accepts.
        mLastPicture = target;
    }
    CFRef<CFMutableDictionaryRef> msg(VXLinkDictCreate());
    VXLinkDictSetString(msg.get(), kParamMsgName, std::string(kMsgImage));
    CFRef<CFStringRef> p(VXCFStringCreateFromStd(target));
    const void* values[] = {p.get()};
    CFRef<CFArrayRef> paths(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    VXLinkDictSetValue(msg.get(), kImagePaths, paths.get());
    send(CFRef<CFDictionaryRef>(msg.release()));
    return kVXNoErr;
}

// Applies each setting on its own: one that fails sends its own failure message and the others go
// on. Those that worked are gathered into a single kMsgPropsChanged.
VXResult GPhotoCamera::updateProperties(const std::string& id, CFDictionaryRef fields) {
    CFRef<CFMutableDictionaryRef> changed(VXLinkDictCreate());
    VXLinkDictSetString(changed.get(), kParamMsgName, std::string(kMsgPropsChanged));
    bool any = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        if (!mCamera || id != mOpenID) return kVXErrNotFound;
        for (const Property& p : properties()) {
            int32_t wanted = 0;
            if (!VXLinkDictGetInt(fields, p.field, &wanted)) continue;
            std::string value, name;
            std::vector<std::string> choices;
            // A setting this camera does not have is passed over without a message.
            if (!readConfig(p.names, &value, &choices, &name)) continue;
            // Already at the wanted value: nothing is written, and the setting is not reported as
            // changed.
            if (mValues.valueForText(p.field, value, mMake) == wanted) continue;
            // The text must be one of the camera's own choices, so the table's wording is never
            // sent to it directly.
            std::string choice = mValues.choiceForValue(p.field, wanted, mMake, choices);
            if (choice.empty() || !writeConfig(name, choice)) {
                CFRef<CFMutableDictionaryRef> msg(VXLinkDictCreate());
                VXLinkDictSetString(msg.get(), kParamMsgName, std::string(kMsgTaskFailed));
                VXLinkDictSetInt(msg.get(), kError, errorCode(kErrorBusy));
                VXLinkDictSetInt(msg.get(), kTaskCmd, kTaskUpdateProperty);
                send(CFRef<CFDictionaryRef>(msg.release()));
                continue;
            }
            VXLinkDictSetInt(changed.get(), p.field, wanted);
            any = true;
        }
    }
    if (any) send(CFRef<CFDictionaryRef>(changed.release()));
    return kVXNoErr;
}

// An empty id means the last picture. The index is not used to choose one; it is only handed back
// in the record.
VXResult GPhotoCamera::picture(const std::string& imageID, int32_t index,
                               CFRef<CFMutableDictionaryRef>* out) {
    std::string path;
    {
        std::lock_guard<std::mutex> guard(mLock);
        path = imageID.empty() ? mLastPicture : imageID;
        // Only pictures this program saved are read back.
        if (path != mLastPicture || path.empty()) return kVXErrNotFound;
    }
    // The path was copied under the lock, so reading a large file does not hold up other requests.
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return kVXErrNotFound;
    struct stat st {};
    std::string bytes;
    // Only regular files below 1 GiB are read, which bounds the memory taken and keeps out folders
    // and devices.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (int64_t(1) << 30)) {
        bytes.resize(static_cast<size_t>(st.st_size));
        // A short read empties the buffer, so it ends in the same error as an empty file and half
        // a picture is never returned.
        if (::read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) bytes.clear();
    }
    ::close(fd);
    if (bytes.empty()) return kVXErrFileOpen;
    CFRef<CFDataRef> data(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(bytes.data()),
                                       static_cast<CFIndex>(bytes.size())));
    CFRef<CFMutableDictionaryRef> record(VXLinkDictCreate());
    VXLinkDictSetString(record.get(), kParamMsgName, std::string(kMsgImage));
    VXLinkDictSetString(record.get(), kImageID, path);
    VXLinkDictSetInt(record.get(), kImageIndex, index);
    VXLinkDictSetValue(record.get(), kParamRawContent, data.get());
    *out = std::move(record);
    return kVXNoErr;
}
