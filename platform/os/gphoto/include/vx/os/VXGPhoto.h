#pragma once
// The libgphoto2 calls that the capture program and the import's device
// sources share: the cameras found on the ports, opening one at its model
// and port, and the library's error texts. No Qt, so the capture program
// links it too.
//
// A libgphoto2 camera is not thread-safe: its owner holds one lock around
// every call on it.

#include <string>
#include <vector>

#include "vx/core/VXResult.h"

struct _Camera;
struct _GPContext;

struct VXGPhotoDetected {
    std::string model; // the driver's model name ("Nikon DSC D750", "Directory Browse")
    std::string port;  // "usb:001,007", "disk:/media/CARD"
};

// The camera drivers' list is loaded once a run, at the first call that
// needs it; VXGPhotoPreloadDrivers starts that load on a thread of its own
// (a program calls it at start-up, so its first look for cameras does not
// wait on it). VXGPhotoDriverLoads counts the loads made.
void VXGPhotoPreloadDrivers();
int VXGPhotoDriverLoads();

// The cameras libgphoto2 finds on its ports (looked at anew each call), and then one per extra port
// given whose folder is there (a "disk:<folder>" port is a folder read as a
// camera by the directory driver). Ports the library lists twice are
// listed once.
std::vector<VXGPhotoDetected> VXGPhotoDetect(_GPContext* context,
                                             const std::vector<std::string>& extraDiskPorts = {});

// The "disk:<folder>" ports of a list separated by ";" (as the
// SCALORA_IMPORT_DISK_PORTS and SCALORA_CAPTURE_DISK_PORTS settings give
// them); empty parts are skipped, null gives none.
std::vector<std::string> VXGPhotoSplitPorts(const char* text);

// Opens the camera of a model at a port: a libgphoto2 result (GP_OK, 0, or
// a negative error) and the initialised camera, which the caller exits and
// unrefs.
int VXGPhotoOpen(_GPContext* context, const std::string& model, const std::string& port, _Camera** out);

// The library's text for one of its results.
std::string VXGPhotoErrorText(int gpResult);

// libgphoto2's result as ours: 0; 1007 cancelled; 1080 the camera is gone
// (its port no longer answers); 1003 anything else, the device busy among
// them (another program holds its USB interface).
VXResult VXGPhotoResult(int gpResult);
// True for the claim error: another program (a desktop that mounted the
// phone, a second import) holds the device.
bool VXGPhotoIsBusy(int gpResult);
