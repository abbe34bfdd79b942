#pragma once
// Cameras and phones to import from: one interface over what the devices
// offer (their folders and files, each file's preview and bytes), with two
// implementations: libgphoto2 (PTP cameras, and MTP phones through its ptp2
// driver) and a simulated device driven by a script, so the import's whole
// device road runs without hardware.
//
// VXImportDevices::create picks the implementation: with
// SCALORA_IMPORT_SIMULATE naming a script, the simulated devices it
// describes; otherwise libgphoto2. libgphoto2 lists the mounted cards as
// "disk:" ports too; those belong to the card side and are left out, except
// the ports that SCALORA_IMPORT_DISK_PORTS lists ("disk:<folder>", several
// separated by ";"), which are offered as devices read by the library's
// directory driver (tests run the real library on them).
//
// The simulation script has one directive a line; "#" starts a comment.
// Directives after a camera line describe that camera. Fixture paths are
// taken relative to the script's folder.
//
//   camera <id> <make> <model name>   a camera, read as the capture
//                                     program's simulation reads it (one
//                                     script can serve both); the make is
//                                     not used here
//   serial <text>                     its serial number; the device id is
//                                     the model and the serial (else the
//                                     model and <id>)
//   file <folder> <name> <size|-> <date|-> <mime|none> <preview|none> [<bytes>]
//                                     a stored file: folder "/DCIM/100CANON";
//                                     size in bytes ("-": the bytes
//                                     fixture's); date "2026-07-14T22:10:00"
//                                     (UTC) or "-" unknown; mime type or
//                                     none; preview: a fixture whose bytes
//                                     are the preview, or none; bytes: a
//                                     fixture with the file's contents
//                                     (without one, a generated pattern of
//                                     the size, streamed, never held)
//   list_error <folder>               listing that folder fails
//   offline                           the root refuses to be listed
//   busy                              opening fails as with a device another
//                                     program has claimed
//   short <name>                      that file's transfer ends early
//   fail <name>                       that file's transfer fails
//   gone_after <n>                    after n file transfers the device is
//                                     gone (unplugged): it is no longer
//                                     listed and every call fails
//   slow <ms>                         each listing and transfer first waits
//                                     this long (a cancel ends the wait)
//
// Threads: a VXImportDevice serialises its calls under one lock of its own
// (a libgphoto2 camera is not thread-safe), so a walk thread and a data
// thread may share it; cancel() may be called from any thread and ends the
// call under way and every later one with 1007.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

struct VXImportDeviceInfo {
    std::string id;    // stable across a replug: model and serial number (else model and port)
    std::string name;  // what the user sees
    std::string model; // the driver's model name
    std::string port;  // where it is now ("usb:001,007"); changes on replug
};

struct VXImportDeviceObject {
    std::string id;     // "<folder>/<name>"; never a path on this computer
    std::string folder; // "/DCIM/100CANON"
    std::string name;   // the device's name, unchecked
    bool isFolder = false;
    int64_t size = -1;    // bytes; -1 unknown
    int64_t modified = 0; // seconds since the epoch, UTC; 0 unknown
    std::string mimeType; // empty when the device says none
};

class VXImportDevice {
public:
    virtual ~VXImportDevice() = default;
    // The folders and files directly in a folder ("/" the root): 0; 1080
    // when the device is gone; 1003 when the device refuses (the log line
    // names the cause); 1007 after cancel().
    virtual VXResult listFolder(const std::string& folder, std::vector<VXImportDeviceObject>* out) = 0;
    // The file's preview as the device stores it (an image file), at most
    // maxBytes: 0, 1016 when it has none, else as listFolder.
    virtual VXResult readPreview(const std::string& objectId, size_t maxBytes, std::string* bytes) = 0;
    // Streams the file's bytes into fd from its current position (offset
    // reads are not offered by the devices): 0 with the count written; a
    // transfer that ends early or fails 1003 (the caller removes what was
    // written), 1080 when the device went away, 1007 after cancel().
    virtual VXResult readFile(const std::string& objectId, int fd, int64_t* written) = 0;
    // Still there (plugged in, answering its port).
    virtual bool present() = 0;
    virtual void cancel() = 0;
};

class VXImportDevices {
public:
    virtual ~VXImportDevices() = default;
    // As the environment says (above).
    static std::unique_ptr<VXImportDevices> create();
    // Simulated devices from a script's text; fixtures relative to baseFolder.
    // 1005 for a line it does not read (logged with its number).
    static VXResult createSimulated(const std::string& script, const std::string& baseFolder,
                                    std::unique_ptr<VXImportDevices>* out);
    // libgphoto2, with these "disk:<folder>" ports offered as devices.
    static std::unique_ptr<VXImportDevices> createGPhoto(const std::vector<std::string>& diskPorts);

    // The devices plugged in now.
    virtual VXResult list(std::vector<VXImportDeviceInfo>* out) = 0;
    // Opens a listed device: 0; 1016 not listed; 1003 it cannot be opened
    // (busy: claimed by another program, logged so).
    virtual VXResult open(const std::string& id, std::shared_ptr<VXImportDevice>* out) = 0;
};
