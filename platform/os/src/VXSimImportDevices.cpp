// The simulated devices of VXImportDevices (the script is described in its
// header).

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>
#include <thread>

#include <unistd.h>

#include "vx/core/VXLog.h"
#include "vx/os/VXImportDevices.h"

namespace {

const char* kCategory = "ImportDevices";

struct SimFile {
    std::string folder, name;
    int64_t size = 0;
    int64_t modified = 0;
    std::string mime;
    std::string preview; // fixture path, empty none
    std::string bytes;   // fixture path, empty: generated
};

// One scripted camera. createSimulated fills it, and afterwards only transfers and gone change,
// under the lock. SimDevices and each open SimDevice share ownership, so a session stays usable
// after the device list is destroyed.
struct SimCameraState {
    VXImportDeviceInfo info;
    std::string scriptId;
    std::vector<SimFile> files;
    std::set<std::string> listErrors, shortFiles, failFiles;
    bool offline = false;
    bool busy = false;
    // -1 means the camera never disappears; 0 makes it vanish at the first readFile of a known
    // file.
    int goneAfter = -1;
    int slowMs = 0;
    // Shared by every open session of the camera.
    std::mutex lock;
    // Counts transfers that were started, including ones that then fail.
    int transfers = 0;
    // Once set it is never cleared: the camera stays away for every session.
    bool gone = false;
};

// "/DCIM/a.jpg" gives "/DCIM"; "/a.jpg" and an id without a slash both give "/".
std::string folderOf(const std::string& id) {
    const size_t slash = id.rfind('/');
    return slash == 0 || slash == std::string::npos ? "/" : id.substr(0, slash);
}

// The root is dropped before joining, so a file there becomes "/a.jpg" and not "//a.jpg", the form
// that find() compares with.
std::string joinPath(const std::string& folder, const std::string& name) {
    return (folder == "/" ? std::string() : folder) + "/" + name;
}

bool readWhole(const std::string& path, std::string* out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream s;
    s << in.rdbuf();
    *out = s.str();
    return true;
}

// One open session on a camera. Each call holds the camera's lock from start to end, the slow wait
// included, so sessions of one camera take turns. The cancel flag belongs to the session and is
// never reset: after cancel() its listings and reads fail, while other sessions go on.
class SimDevice : public VXImportDevice {
public:
    explicit SimDevice(std::shared_ptr<SimCameraState> state) : mState(std::move(state)) {}

    // The scripted faults are tested in a fixed order: cancelled, gone, offline, then a listing
    // error. A folder that no file lies in is no error; it gives an empty list.
    VXResult listFolder(const std::string& folder, std::vector<VXImportDeviceObject>* out) override {
        out->clear();
        std::lock_guard<std::mutex> guard(mState->lock);
        if (VXResult err = wait()) return err;
        if (mState->gone) return gone(folder);
        if (folder == "/" && mState->offline) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrSourceOffline, "%s refused to list its root",
                            mState->info.name.c_str());
            return kVXErrSourceOffline;
        }
        if (mState->listErrors.count(folder)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable, "%s could not list the folder %s",
                            mState->info.name.c_str(), folder.c_str());
            return kVXErrUnreadable;
        }
        // Folders have no entries of their own in the script; they are derived from the files'
        // paths. A file in "/DCIM/100A" makes "/" list "DCIM" and "/DCIM" list "100A". The set
        // removes the duplicates that several files in one branch produce.
        std::set<std::string> subfolders;
        const std::string prefix = folder == "/" ? "/" : folder + "/";
        for (const SimFile& f : mState->files) {
            // The prefix ends in a slash, so "/DCIM2" is not taken for a child of "/DCIM". The
            // size test leaves out files directly in the root, whose folder equals the prefix.
            if (f.folder.rfind(prefix, 0) == 0 && f.folder.size() > prefix.size()) {
                const std::string rest = f.folder.substr(prefix.size());
                subfolders.insert(rest.substr(0, rest.find('/')));
            }
        }
        for (const std::string& name : subfolders) {
            VXImportDeviceObject o;
            o.folder = folder;
            o.name = name;
            o.id = joinPath(folder, name);
            o.isFolder = true;
            out->push_back(o);
        }
        for (const SimFile& f : mState->files) {
            if (f.folder != folder) continue;
            VXImportDeviceObject o;
            o.folder = folder;
            o.name = f.name;
            o.id = joinPath(folder, f.name);
            o.size = f.size;
            o.modified = f.modified;
            o.mimeType = f.mime;
            out->push_back(o);
        }
        return kVXNoErr;
    }

    // A missing, unreadable or oversized preview gives the same kVXErrNotFound with empty bytes,
    // never a cut-off image. Previews do not count as transfers, so they cannot trigger goneAfter.
    VXResult readPreview(const std::string& objectId, size_t maxBytes, std::string* bytes) override {
        bytes->clear();
        std::lock_guard<std::mutex> guard(mState->lock);
        if (VXResult err = wait()) return err;
        if (mState->gone) return gone(objectId);
        const SimFile* f = find(objectId);
        if (!f) return kVXErrNotFound;
        if (f->preview.empty() || !readWhole(f->preview, bytes) || bytes->size() > maxBytes) {
            bytes->clear();
            return kVXErrNotFound;
        }
        return kVXNoErr;
    }

    // Writes the file to the caller's descriptor, which stays open. After a failure *written holds
    // the bytes of the completed chunks, so a chunk that was only partly written is not included.
    VXResult readFile(const std::string& objectId, int fd, int64_t* written) override {
        *written = 0;
        std::lock_guard<std::mutex> guard(mState->lock);
        if (VXResult err = wait()) return err;
        if (mState->gone) return gone(objectId);
        const SimFile* f = find(objectId);
        if (!f) return VX_LOG_EVENT(kVXErrNotFound);
        // Tested before counting: with goneAfter 2, two transfers start and the third finds the
        // camera gone.
        if (mState->goneAfter >= 0 && mState->transfers >= mState->goneAfter) {
            mState->gone = true;
            return gone(objectId);
        }
        ++mState->transfers;
        // Matched by bare name, so files of that name in different folders all fail. The count
        // above has already gone up, so a failed transfer also brings goneAfter nearer.
        if (mState->failFiles.count(f->name)) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable, "%s failed to send %s",
                            mState->info.name.c_str(), objectId.c_str());
            return kVXErrUnreadable;
        }
        std::string fixture;
        // The fixture must keep the length that createSimulated measured, because the file's size
        // and not the fixture's length bounds the indexing below.
        if (!f->bytes.empty() && !readWhole(f->bytes, &fixture)) return VX_LOG_EVENT(kVXErrUnreadable);
        // A short transfer stops halfway; the others send every byte.
        const int64_t total = mState->shortFiles.count(f->name) ? f->size / 2 : f->size;
        std::vector<char> chunk(1 << 20);
        int64_t sent = 0;
        while (sent < total) {
            // Looked at once per chunk of 1 MiB, so a cancel takes effect after at most the
            // current chunk.
            if (mCancelled) return kVXErrCancelled;
            const size_t n = size_t(std::min<int64_t>(int64_t(chunk.size()), total - sent));
            for (size_t i = 0; i < n; ++i) {
                const int64_t at = sent + int64_t(i);
                // The generated content depends only on the offset, so repeated reads agree. The
                // second term shifts the pattern in each 4096-byte block: offset 0 gives 0, offset
                // 4096 gives 1. Without it the bytes would repeat every 256.
                chunk[i] = fixture.empty() ? char((at * 131 + at / 4096) & 0xff) : fixture[size_t(at)];
            }
            size_t done = 0;
            // write() may accept fewer bytes than offered, so the rest is offered again.
            while (done < n) {
                const ssize_t w = ::write(fd, chunk.data() + done, n - done);
                if (w <= 0) return VX_LOG_EVENT(kVXErrFileWrite);
                done += size_t(w);
            }
            sent += int64_t(n);
            *written = sent;
        }
        // A short file of 1001 bytes delivers 500 and then reports the error. One of 0 bytes has
        // nothing to cut and succeeds.
        if (total != f->size) {
            VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable, "%s ended the transfer of %s early",
                            mState->info.name.c_str(), objectId.c_str());
            return kVXErrUnreadable;
        }
        return kVXNoErr;
    }

    // Only a camera that is gone counts as absent; an offline one is still present. The call takes
    // the camera's lock, so it waits for a running transfer.
    bool present() override {
        std::lock_guard<std::mutex> guard(mState->lock);
        return !mState->gone;
    }

    // Takes no lock on the camera, because the operation to be stopped is holding it.
    void cancel() override {
        mCancelled = true;
        mWake.notify_all();
    }

private:
    // The pointer goes into the camera's file list and stays valid because the list no longer
    // changes once the script is read. When two entries have the same path, the first is used.
    const SimFile* find(const std::string& objectId) const {
        const std::string folder = folderOf(objectId);
        for (const SimFile& f : mState->files)
            if (f.folder == folder && joinPath(folder, f.name) == objectId) return &f;
        return nullptr;
    }
    // A slow device; the cancel flag ends the wait.
    VXResult wait() {
        if (mCancelled) return kVXErrCancelled;
        if (mState->slowMs <= 0) return kVXNoErr;
        // This mutex only serves wait_for and protects nothing; the flag it waits on is atomic.
        std::mutex m;
        std::unique_lock<std::mutex> l(m);
        mWake.wait_for(l, std::chrono::milliseconds(mState->slowMs), [this] { return mCancelled.load(); });
        return mCancelled ? kVXErrCancelled : kVXNoErr;
    }
    VXResult gone(const std::string& what) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrSourceOffline, "%s is gone (asked for %s)",
                        mState->info.name.c_str(), what.c_str());
        return kVXErrSourceOffline;
    }

    std::shared_ptr<SimCameraState> mState;
    std::atomic<bool> mCancelled{false};
    std::condition_variable mWake;
};

class SimDevices : public VXImportDevices {
public:
    std::vector<std::shared_ptr<SimCameraState>> cameras;

    // Busy and offline cameras are listed, since those faults show only when the camera is opened
    // or its root is listed.
    VXResult list(std::vector<VXImportDeviceInfo>* out) override {
        out->clear();
        for (const auto& c : cameras) {
            std::lock_guard<std::mutex> guard(c->lock);
            if (!c->gone) out->push_back(c->info);
        }
        return kVXNoErr;
    }

    // A camera that is gone is passed over as if it had never been there, which gives
    // kVXErrNotFound. Any number of sessions may be opened on one camera, all sharing its state.
    VXResult open(const std::string& id, std::shared_ptr<VXImportDevice>* out) override {
        out->reset();
        for (const auto& c : cameras) {
            std::lock_guard<std::mutex> guard(c->lock);
            if (c->info.id != id || c->gone) continue;
            if (c->busy) {
                VXLogWithParams(kVXLogError, kCategory, kVXErrUnreadable,
                                "%s could not be opened (another program, perhaps the desktop, holds it): "
                                "Could not claim the USB device",
                                c->info.name.c_str());
                return kVXErrUnreadable;
            }
            *out = std::make_shared<SimDevice>(c);
            return kVXNoErr;
        }
        return kVXErrNotFound;
    }
};

// "2026-07-14T22:10:00" as UTC seconds; 0 for "-" or a text it cannot read.
int64_t parseDate(const std::string& text) {
    std::tm tm{};
    if (text == "-" || !strptime(text.c_str(), "%Y-%m-%dT%H:%M:%S", &tm)) return 0;
    // timegm ignores the local time zone, so a script gives the same times on every machine.
    return int64_t(timegm(&tm));
}

} // namespace

// Reads the script in one pass. A camera line starts a new camera, and the directives after it
// apply to that one until the next camera line. The first bad line is logged with its number and
// ends the reading; *out is set only when the whole script was accepted.
VXResult VXImportDevices::createSimulated(const std::string& script, const std::string& baseFolder,
                                          std::unique_ptr<VXImportDevices>* out) {
    auto devices = std::make_unique<SimDevices>();
    std::stringstream lines(script);
    std::string line;
    int number = 0;
    // Relative fixture names are taken from baseFolder; absolute and empty ones pass unchanged.
    auto fixture = [&](const std::string& name) {
        return name.empty() || name[0] == '/' ? name : baseFolder + "/" + name;
    };
    auto refuse = [&](const char* why) {
        VXLogWithParams(kVXLogError, kCategory, kVXErrBadArgument, "Device simulation line %d: %s", number,
                        why);
        return kVXErrBadArgument;
    };
    while (std::getline(lines, line)) {
        ++number;
        // A # starts a comment wherever it stands, so no name or model can contain one.
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream in(line);
        std::string directive;
        if (!(in >> directive)) continue;
        if (directive == "camera") {
            auto c = std::make_shared<SimCameraState>();
            std::string make;
            if (!(in >> c->scriptId >> make)) return refuse("camera <id> <make> <model name>");
            // The model is the rest of the line and may contain spaces, unlike the fields before
            // it.
            std::getline(in >> std::ws, c->info.model);
            if (c->info.model.empty()) return refuse("camera <id> <make> <model name>");
            c->info.name = c->info.model;
            c->info.port = "sim:" + c->scriptId;
            // Model "Model X" with script id "c1" gives "Model X@c1". A later "serial 42" line
            // replaces that with "Model X#42".
            c->info.id = c->info.model + "@" + c->scriptId;
            devices->cameras.push_back(c);
            continue;
        }
        if (devices->cameras.empty()) return refuse("a device directive before any camera line");
        SimCameraState& c = *devices->cameras.back();
        std::string a;
        if (directive == "serial") {
            if (!(in >> a)) return refuse("serial <text>");
            c.info.id = c.info.model + "#" + a;
        } else if (directive == "file") {
            SimFile f;
            std::string size, date, preview;
            // Fields are split at white space, so a folder or file name cannot contain a space.
            if (!(in >> f.folder >> f.name >> size >> date >> f.mime >> preview))
                return refuse("file <folder> <name> <size|-> <date|-> <mime|none> <preview|none> [<bytes>]");
            if (f.folder.empty() || f.folder[0] != '/') return refuse("a folder starts with /");
            // Folders are compared as plain text, so "/DCIM/" must become "/DCIM" to be found. The
            // root keeps its slash.
            if (f.folder.size() > 1 && f.folder.back() == '/') f.folder.pop_back();
            if (f.mime == "none") f.mime.clear();
            if (preview != "none") f.preview = fixture(preview);
            if (in >> a) f.bytes = fixture(a);
            f.modified = parseDate(date);
            std::string fixtureBytes;
            // Read here already, so that a missing fixture is refused with its line number instead
            // of failing in a later transfer.
            if (!f.bytes.empty() && !readWhole(f.bytes, &fixtureBytes))
                return refuse("the bytes fixture cannot be read");
            if (size == "-") {
                std::string bytes;
                if (f.bytes.empty() || !readWhole(f.bytes, &bytes))
                    return refuse("size - needs a bytes fixture");
                f.size = int64_t(bytes.size());
            } else {
                char* end = nullptr;
                f.size = std::strtoll(size.c_str(), &end, 10);
                // Text left after the digits is refused, so "12k" does not pass as 12.
                if (!end || *end || f.size < 0) return refuse("a size in bytes");
                if (!f.bytes.empty() && f.size != int64_t(fixtureBytes.size()))
                    return refuse("the size differs from the bytes fixture's (give -)");
            }
            c.files.push_back(f);
        } else if (directive == "list_error") {
            if (!(in >> a)) return refuse("list_error <folder>");
            // Kept as written and compared with the folder asked for, so it needs the form
            // listings use: "/DCIM", without a closing slash.
            c.listErrors.insert(a);
        } else if (directive == "offline") {
            // Affects the root listing only; deeper folders and files still answer.
            c.offline = true;
        } else if (directive == "busy") {
            c.busy = true;
        } else if (directive == "short" || directive == "fail") {
            if (!(in >> a)) return refuse("short|fail <name>");
            (directive == "short" ? c.shortFiles : c.failFiles).insert(a);
        } else if (directive == "gone_after") {
            if (!(in >> c.goneAfter) || c.goneAfter < 0) return refuse("gone_after <n>");
        } else if (directive == "slow") {
            if (!(in >> c.slowMs) || c.slowMs < 0) return refuse("slow <ms>");
        } else if (directive == "field" || directive == "avail" || directive == "not_ready" ||
                   directive == "silent" || directive == "garbage" || directive == "image_bytes" ||
                   directive == "open_error" || directive == "on") {
            // The capture program's directives: one script may serve both.
        } else {
            return refuse("an unknown directive");
        }
    }
    *out = std::move(devices);
    return kVXNoErr;
}
