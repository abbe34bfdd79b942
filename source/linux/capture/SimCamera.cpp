/*
 * Plays a camera from a text script. parse fills the cameras, the faults and the reactions to
 * commands, and the requests are then answered from that state. requestArrived picks the next
 * action list scripted for a command and runActions plays it, which is where picture files are
 * written and most messages are sent; takePicture itself only notes the folder. mLock guards the
 * state shared between requests, but loading a script takes no lock, so it has to be finished
 * before other threads use the object.
 */
#include "SimCamera.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

#include "CameraProtocol.h"
#include "vx/core/VXLog.h"
#include "vx/ipc/CBaseRecord.h"
#include "vx/ipc/VXLink.h"

using namespace CameraProtocol;

// Message names defined in another source file. runActions sends them like ordinary messages that
// carry nothing but their name. The extern is needed because a const at namespace scope would
// otherwise be private to this file.
extern const char* const kCaptureDieMidMessage;
extern const char* const kCaptureOversizedMessage;

namespace {

// Writes all of the bytes (a large write may be split by the kernel).
bool writeWhole(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // A signal came before anything was written: try again from the same place.
        if (n < 0 && errno == EINTR) continue;
        // Zero counts as failure too, or the loop could spin forever without progress.
        if (n <= 0) return false;
        // If 6 of 10 bytes were taken, the next turn writes the remaining 4 from where it stopped.
        data += n;
        size -= size_t(n);
    }
    return true;
}

// A picture copied from the held photo's file by the kernel (no pass of
// its bytes through this program), else written from its bytes; the copy
// starts on its way to the disk at once, as a camera program's download
// does, without waiting for it.
bool writePicture(int fd, const std::string& bytes, int source) {
    // A negative source means there is no file to copy from, and the bytes are used from the
    // start.
    bool copied = source >= 0;
    off_t from = 0;
    while (copied && size_t(from) < bytes.size()) {
        // The kernel reads at from and advances it, leaving the source's own position alone. That
        // lets one held descriptor serve many pictures, each starting at 0.
        const ssize_t n = ::copy_file_range(source, &from, fd, nullptr, bytes.size() - size_t(from), 0);
        if (n < 0 && errno == EINTR) continue;
        // Not possible here (another file system, an old kernel), or the
        // file is shorter than what was read: the bytes themselves.
        if (n <= 0) copied = false;
    }
    if (!copied) {
        // A copy that failed part way has left bytes behind. The file is emptied and also rewound,
        // since ftruncate does not move the write position.
        if (::ftruncate(fd, 0) != 0 || ::lseek(fd, 0, SEEK_SET) != 0) return false;
        if (!writeWhole(fd, bytes.data(), bytes.size())) return false;
    }
    ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    return true;
}

std::string trim(const std::string& s) {
    // The carriage return is among the trimmed characters so that scripts with Windows line ends
    // work.
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return std::string();
    size_t b = s.find_last_not_of(" \t\r");
    // For "  ab " a is 2 and b is 3, so the length is 3 - 2 + 1 = 2.
    return s.substr(a, b - a + 1);
}

// On failure *value is left as it was; runActions relies on this for its zero defaults.
bool toInt(const std::string& text, int64_t* value) {
    if (text.empty()) return false;
    try {
        size_t used = 0;
        // Base 0 reads the prefix: "0x10" is 16 and "010" is 8. Text without digits or out of
        // range throws, which is caught below as a refusal.
        long long v = std::stoll(text, &used, 0);
        // Refuses trailing characters, so "12abc" is not taken as 12.
        if (used != text.size()) return false;
        *value = v;
        return true;
    } catch (...) {
        return false;
    }
}

// Starts a message with its name; callers add their own fields before sending it.
CFRef<CFMutableDictionaryRef> message(const char* name) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetString(d.get(), kParamMsgName, std::string(name));
    return d;
}

} // namespace

VXResult SimCamera::loadScript(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return VX_LOG_EVENT(kVXErrFileOpen);
    std::string text;
    char buf[4096];
    ssize_t n;
    // Reads in blocks and stops once 1 MiB is held.
    while ((n = ::read(fd, buf, sizeof buf)) > 0 && text.size() < (1u << 20))
        text.append(buf, static_cast<size_t>(n));
    ::close(fd);
    return parse(text);
}

// One instruction per line, chosen by its first word. Parsing stops at the first line it does not
// understand, and what earlier lines set stays set.
VXResult SimCamera::parse(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Blank and comment lines are counted as well, so the number in the log matches what an
        // editor shows.
        ++number;
        line = trim(line);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream words(line);
        std::string word;
        words >> word;
        std::string rest;
        // Takes the rest of the line whole, so the path after image_file may contain spaces.
        std::getline(words, rest);
        rest = trim(rest);
        bool ok = true;
        if (word == "camera") {
            std::istringstream args(rest);
            Camera c;
            int64_t make = 0;
            std::string makeText;
            args >> c.id >> makeText;
            // The model is all that is left: "camera c1 1 Some Model X" gives id "c1", make 1 and
            // model "Some Model X".
            std::getline(args, c.model);
            c.model = trim(c.model);
            ok = !c.id.empty() && toInt(makeText, &make);
            c.make = static_cast<int32_t>(make);
            if (ok) mCameras.push_back(c);
        } else if (word == "field" || word == "avail") {
            std::istringstream args(rest);
            std::string key, value;
            args >> key >> value;
            // Both words describe the camera declared last, so a camera line must come first.
            ok = !mCameras.empty() && !key.empty();
            if (ok && word == "field") {
                int64_t v = 0;
                ok = toInt(value, &v);
                // A later line with the same key replaces the earlier value.
                if (ok) mCameras.back().fields[key] = v;
            } else if (ok) {
                std::vector<int64_t> list;
                std::istringstream items(value);
                std::string item;
                // The list is a single word, as in "1,2,3". "1,,3" is refused for its empty item,
                // while no list at all stores an empty one.
                while (ok && std::getline(items, item, ',')) {
                    int64_t v = 0;
                    ok = toInt(item, &v);
                    list.push_back(v);
                }
                if (ok) mCameras.back().avail[key] = list;
            }
        } else if (word == "not_ready") {
            int64_t v = 0;
            ok = toInt(rest, &v) && v >= 0;
            mNotReady = static_cast<int>(v);
        } else if (word == "silent") {
            mSilent.push_back(rest);
        } else if (word == "garbage") {
            mGarbage.push_back(rest);
        } else if (word == "image_bytes") {
            int64_t v = 0;
            // At most 512 MiB, the same limit as for a photo file below.
            ok = toInt(rest, &v) && v > 0 && v <= (int64_t(512) << 20);
            mImageBytes = static_cast<size_t>(v);
        } else if (word == "image_file") {
            // Pictures are copies of a real photo (read once, here), so the
            // application's whole import road sees real pixels and metadata.
            auto held = std::make_shared<HeldPhoto>();
            // The descriptor is kept for copies made by the kernel; the bytes give the size and
            // serve when such a copy is not possible.
            held->fd = ::open(rest.c_str(), O_RDONLY | O_CLOEXEC);
            std::ifstream in(rest, std::ios::binary);
            held->bytes.assign((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // A file that would not open leaves the stream failed and is refused here; an empty or
            // too large one is refused on the next line.
            ok = in.good() || in.eof();
            ok = ok && !held->bytes.empty() && held->bytes.size() <= (size_t(512) << 20);
            if (ok) {
                mImageFile = std::move(held);
                const size_t dot = rest.rfind('.');
                mImageExtension = dot == std::string::npos ? std::string("jpg") : rest.substr(dot + 1);
                // A dot in a folder name is not an extension: "/a.b/photo" gives "b/photo", whose
                // slash sends it back to "jpg".
                if (mImageExtension.empty() || mImageExtension.find('/') != std::string::npos)
                    mImageExtension = "jpg";
            }
        } else if (word == "open_error" || word == "count_error") {
            int64_t v = 0;
            // Zero means no error, so "open_error 0" turns an earlier one off.
            ok = toInt(rest, &v);
            (word == "open_error" ? mOpenError : mCountError) = static_cast<uint32_t>(v);
        } else if (word == "on") {
            std::istringstream args(rest);
            std::string command, actions;
            args >> command;
            std::getline(args, actions);
            actions = trim(actions);
            ok = !command.empty() && !actions.empty();
            // Each line adds one action list to the command's queue. Two lines for one command
            // answer its first and second arrival.
            if (ok) mOn[command].push_back(actions);
        } else {
            ok = false;
        }
        if (!ok) {
            VXLogWithParams(kVXLogError, "Capture", kVXErrBadArgument,
                            "simulation script line %d not understood: %s", number, line.c_str());
            return kVXErrBadArgument;
        }
    }
    return kVXNoErr;
}

// Counts down as it is asked: after "not_ready 3" the first three calls say false and the fourth
// says true.
bool SimCamera::ready() {
    std::lock_guard<std::mutex> guard(mLock);
    if (mNotReady > 0) {
        --mNotReady;
        return false;
    }
    return true;
}

// "*" stands for every command. The silent list is looked at first, so a command in both lists
// stays silent.
CaptureBackend::Misbehaviour SimCamera::misbehaviourFor(const std::string& command) {
    std::lock_guard<std::mutex> guard(mLock);
    for (const auto& c : mSilent)
        if (c == "*" || c == command) return Misbehaviour::Silent;
    for (const auto& c : mGarbage)
        if (c == "*" || c == command) return Misbehaviour::Garbage;
    return Misbehaviour::None;
}

// The caller holds mLock and uses the result only under it. The pointer leads into mCameras, so
// adding a camera would make it stale.
SimCamera::Camera* SimCamera::find(const std::string& id) {
    for (auto& c : mCameras)
        if (c.id == id) return &c;
    return nullptr;
}

CFRef<CFDictionaryRef> SimCamera::dictionaryOf(const Camera& c) const {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetString(d.get(), kCameraID, c.id);
    VXLinkDictSetString(d.get(), kModelName, c.model);
    VXLinkDictSetInt(d.get(), kMake, c.make);
    for (const auto& [key, value] : c.fields)
        VXLinkDictSetInt(d.get(), key.c_str(), value);
    for (const auto& [key, values] : c.avail) {
        CFRef<CFMutableArrayRef> array(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
        for (int64_t v : values) {
            // The number type must match the int64_t behind &v, since CFNumberCreate reads as many
            // bytes as the type says.
            CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberSInt64Type, &v));
            CFArrayAppendValue(array.get(), n.get());
        }
        VXLinkDictSetValue(d.get(), (key + kAvailSuffix).c_str(), array.get());
    }
    return CFRef<CFDictionaryRef>(d.release());
}

// Limits only what cameras() lists. camera and openSession still find a camera of another make by
// its id.
void SimCamera::setMake(int32_t make) {
    std::lock_guard<std::mutex> guard(mLock);
    mMake = make;
}

// Sets where later picture actions write, until takePicture names another folder.
void SimCamera::setPictureFolder(const std::string& folder) {
    std::lock_guard<std::mutex> guard(mLock);
    mFolder = folder;
}

VXResult SimCamera::cameras(std::vector<CFRef<CFDictionaryRef>>* out) {
    std::lock_guard<std::mutex> guard(mLock);
    // A negative make lists every camera.
    for (const auto& c : mCameras)
        if (mMake < 0 || c.make == mMake) out->push_back(dictionaryOf(c));
    return kVXNoErr;
}

// Needs no open session, only an id from the script.
VXResult SimCamera::camera(const std::string& id, CFRef<CFDictionaryRef>* out) {
    std::lock_guard<std::mutex> guard(mLock);
    Camera* c = find(id);
    if (!c) return kVXErrNotFound;
    *out = dictionaryOf(*c);
    return kVXNoErr;
}

VXResult SimCamera::openSession(const std::string& id, std::string* session) {
    std::lock_guard<std::mutex> guard(mLock);
    // Checked before the id, so a scripted error is returned for an unknown camera too.
    if (mOpenError) return static_cast<VXResult>(mOpenError);
    if (!find(id)) return static_cast<VXResult>(errorCode(kErrorNotSupported));
    // Opening is no more than noting the id; the props and shutdown actions use it to know which
    // camera they concern. A failed open leaves the former id in place.
    mOpen = id;
    *session = "sim-session-" + id;
    return kVXNoErr;
}

VXResult SimCamera::closeSession(const std::string& id) {
    std::lock_guard<std::mutex> guard(mLock);
    // Only the open id clears the session; another is ignored and still answered with success.
    if (mOpen == id) mOpen.clear();
    return kVXNoErr;
}

VXResult SimCamera::imageCount(int32_t* total) {
    std::lock_guard<std::mutex> guard(mLock);
    // A scripted error takes the place of the count for as long as it is set.
    if (mCountError) return static_cast<VXResult>(mCountError);
    *total = mPictures;
    return kVXNoErr;
}

// Writes no picture. The file comes from the picture action, which requestArrived runs for this
// command even without a script line.
VXResult SimCamera::takePicture(const std::string& id, const std::string& folder) {
    std::lock_guard<std::mutex> guard(mLock);
    if (!find(id)) return kVXErrNotFound;
    mFolder = folder;
    return kVXNoErr;
}

VXResult SimCamera::updateProperties(const std::string& id, CFDictionaryRef fields) {
    CFRef<CFMutableDictionaryRef> msg = message(kMsgPropsChanged);
    bool any = false;
    {
        std::lock_guard<std::mutex> guard(mLock);
        Camera* c = find(id);
        if (!c) return kVXErrNotFound;
        // The camera takes what it is told and says what changed, as a
        // real one does after it applied a setting.
        for (const char* key :
             {kAEMode, kAperture, kShutterSpeed, kISOSpeed, kExposureCompensation, kWhiteBalance}) {
            int32_t v = 0;
            // A setting the request does not name is left alone.
            if (!VXLinkDictGetInt(fields, key, &v)) continue;
            auto it = c->fields.find(key);
            // Asking for the value already set changes nothing: a camera at 100 told 100 sends no
            // message.
            if (it != c->fields.end() && it->second == v) continue;
            // Taken as given: the value is not compared with the camera's avail list.
            c->fields[key] = v;
            VXLinkDictSetInt(msg.get(), key, v);
            any = true;
        }
    }
    // Sent once for all changes, and not at all when there were none.
    if (any) send(CFRef<CFDictionaryRef>(msg.release()));
    return kVXNoErr;
}

// Makes up its content and does not read the files that picture actions wrote. The id and index
// are only handed back.
VXResult SimCamera::picture(const std::string& imageID, int32_t index, CFRef<CFMutableDictionaryRef>* out) {
    size_t bytes;
    {
        std::lock_guard<std::mutex> guard(mLock);
        bytes = mImageBytes;
    }
    CFRef<CFMutableDataRef> data(CFDataCreateMutable(nullptr, static_cast<CFIndex>(bytes)));
    // Creating the data sets only its capacity. The length has to be set before the pointer is
    // taken, so that all the bytes exist to be written.
    CFDataSetLength(data.get(), static_cast<CFIndex>(bytes));
    UInt8* p = CFDataGetMutableBytePtr(data.get());
    // A pattern that can be recomputed to check a transfer: 7, 38, 69 and so on, cut to 8 bits, so
    // byte 8 is 255 and byte 9 is 286 - 256 = 30. It repeats every 256 bytes.
    for (size_t i = 0; i < bytes; ++i)
        p[i] = static_cast<UInt8>(i * 31u + 7u);
    CFRef<CFMutableDictionaryRef> record = message(kMsgImage);
    if (!imageID.empty()) VXLinkDictSetString(record.get(), kImageID, imageID);
    VXLinkDictSetInt(record.get(), kImageIndex, index);
    VXLinkDictSetInt(record.get(), kOrigWidth, 6000);
    VXLinkDictSetInt(record.get(), kOrigHeight, 4000);
    VXLinkDictSetValue(record.get(), kParamRawContent, data.get());
    *out = std::move(record);
    return kVXNoErr;
}

// Runs when the last holder lets go. A picture being written holds a share, so the descriptor
// stays open until it is done.
SimCamera::HeldPhoto::~HeldPhoto() {
    if (fd >= 0) ::close(fd);
}

// Announces the path as given, without opening it, which is what lets picture_outside name a file
// that was not written here.
void SimCamera::pushPicture(const std::string& path) {
    CFRef<CFMutableDictionaryRef> msg = message(kMsgImage);
    CFRef<CFStringRef> p(VXCFStringCreateFromStd(path));
    const void* values[] = {p.get()};
    CFRef<CFArrayRef> paths(CFArrayCreate(nullptr, values, 1, &kCFTypeArrayCallBacks));
    VXLinkDictSetValue(msg.get(), kImagePaths, paths.get());
    VXLinkDictSetInt(msg.get(), kTotalImages, mPictures);
    send(CFRef<CFDictionaryRef>(msg.release()));
}

void SimCamera::requestArrived(const std::string& command) {
    std::string actions;
    {
        std::lock_guard<std::mutex> guard(mLock);
        auto it = mOn.find(command);
        // A used-up queue stays in the map but is empty, so it is treated like a command without a
        // script.
        if (it != mOn.end() && !it->second.empty()) {
            actions = it->second.front();
            it->second.pop_front();
        } else if (command == kCmdTakePicture) {
            // An unscripted shutter command still yields a picture; other unscripted commands
            // cause nothing.
            actions = "picture";
        }
    }
    // Runs after the lock is released, because the actions take mLock themselves and a std::mutex
    // cannot be locked twice by one thread.
    if (!actions.empty()) runActions(actions);
}

// Plays the actions in order on the caller's thread, as in "picture; shutdown". A verb it does not
// know is skipped. "exit" ends the process at once, without destructors, so nothing after it runs.
void SimCamera::runActions(const std::string& actions) {
    std::istringstream list(actions);
    std::string action;
    while (std::getline(list, action, ';')) {
        std::istringstream words(trim(action));
        std::string verb;
        words >> verb;
        if (verb == "picture") {
            std::string folder, path;
            std::shared_ptr<const HeldPhoto> file;
            size_t bytes;
            {
                // Everything needed is copied under the lock and the file is written without it,
                // so a large photo does not block other requests.
                std::lock_guard<std::mutex> guard(mLock);
                folder = mFolder;
                bytes = mImageBytes;
                // The number is raised under the lock, so two pictures cannot get the same name. A
                // write that fails still uses up its number.
                path = folder + "/SIM_" + std::to_string(++mPictures) + "." +
                       (mImageFile ? mImageExtension : std::string("jpg"));
                file = mImageFile;
            }
            // With no folder set the descriptor is -1 and the action ends as a failed picture. A
            // name that already exists fails too, rather than being overwritten.
            int fd =
                folder.empty() ? -1 : ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            bool written = fd >= 0;
            if (fd >= 0) {
                // The picture straight from the held photo (no copy of a
                // whole photo first); a blank JPEG start without one.
                if (!file) {
                    auto blank = std::make_shared<HeldPhoto>();
                    // At least two bytes, so that the two marker bytes below have room even after
                    // "image_bytes 1".
                    blank->bytes.assign(std::max<size_t>(bytes, 2), '\0');
                    blank->bytes[0] = '\xff';
                    blank->bytes[1] = '\xd8';
                    file = std::move(blank);
                }
                written = writePicture(fd, file->bytes, file->fd);
                // close stands first so that the descriptor is released even after a failed write.
                written = (::close(fd) == 0) && written;
            }
            if (!written) {
                // Only a file created here is removed; after a failed open the name may belong to
                // an earlier picture.
                if (fd >= 0) ::unlink(path.c_str());
                CFRef<CFMutableDictionaryRef> msg = message(kMsgTaskFailed);
                VXLinkDictSetInt(msg.get(), kError, errorCode(kErrorNoRoom));
                VXLinkDictSetInt(msg.get(), kTaskCmd, kTaskTakePicture);
                send(CFRef<CFDictionaryRef>(msg.release()));
                // Goes on with the next action in the list; a failed picture does not end it.
                continue;
            }
            pushPicture(path);
        } else if (verb == "picture_outside") {
            std::string path;
            // Read as one word, so this path cannot contain spaces.
            words >> path;
            pushPicture(path);
        } else if (verb == "props") {
            CFRef<CFMutableDictionaryRef> msg = message(kMsgPropsChanged);
            std::string pair;
            std::lock_guard<std::mutex> guard(mLock);
            // Null when no session is open. The message is still sent, but no camera remembers the
            // values.
            Camera* c = find(mOpen);
            while (words >> pair) {
                size_t eq = pair.find('=');
                int64_t v = 0;
                // A pair without "=" or with a bad number is dropped, and the ones after it still
                // count.
                if (eq == std::string::npos || !toInt(pair.substr(eq + 1), &v)) continue;
                const std::string key = pair.substr(0, eq);
                VXLinkDictSetInt(msg.get(), key.c_str(), v);
                if (c) c->fields[key] = v;
            }
            send(CFRef<CFDictionaryRef>(msg.release()));
        } else if (verb == "fail") {
            std::string error, task;
            words >> error >> task;
            // A missing or unreadable number stays 0 and is sent as such.
            int64_t e = 0, t = 0;
            toInt(error, &e);
            toInt(task, &t);
            CFRef<CFMutableDictionaryRef> msg = message(kMsgTaskFailed);
            VXLinkDictSetInt(msg.get(), kError, static_cast<uint32_t>(e));
            VXLinkDictSetInt(msg.get(), kTaskCmd, t);
            send(CFRef<CFDictionaryRef>(msg.release()));
        } else if (verb == "shutdown") {
            CFRef<CFMutableDictionaryRef> msg = message(kMsgShutdown);
            {
                std::lock_guard<std::mutex> guard(mLock);
                // Names the camera of the open session. The session itself is not closed by this.
                VXLinkDictSetString(msg.get(), kCameraID, mOpen);
            }
            send(CFRef<CFDictionaryRef>(msg.release()));
        } else if (verb == "cameras_added") {
            send(CFRef<CFDictionaryRef>(message(kMsgCamerasAdded).release()));
        } else if (verb == "auto_focus_needed") {
            send(CFRef<CFDictionaryRef>(message(kMsgAutoFocusNeeded).release()));
        } else if (verb == "die_mid_message") {
            send(CFRef<CFDictionaryRef>(message(kCaptureDieMidMessage).release()));
        } else if (verb == "oversized_message") {
            send(CFRef<CFDictionaryRef>(message(kCaptureOversizedMessage).release()));
        } else if (verb == "exit") {
            ::_exit(0);
        }
    }
}
