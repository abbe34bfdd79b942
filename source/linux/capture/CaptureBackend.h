#pragma once
// What drives the cameras behind our capture program: libgphoto2 for real
// cameras, or a simulated camera that follows a script (for tests and
// benchmarks). The server calls a backend from its connection threads, one
// request at a time per connection; a backend guards its own state.
//
// Messages for the application (pictures that arrived, changed settings,
// failed tasks) go through the sink the server installs; the server sends
// them on the client's message stream, in order, after the reply of the
// request that caused them.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CoreFoundation.h"

class CaptureBackend {
public:
    // A message dictionary (with its name under kParamMsgName).
    using Sink = std::function<void(CFRef<CFDictionaryRef>)>;

    virtual ~CaptureBackend() = default;
    void setSink(Sink sink) { mSink = std::move(sink); }

    // "get_camera_server_info".
    virtual bool ready() { return true; }
    // "set_camera_make": the make the client looks for (0 Canon, 1 Nikon).
    virtual void setMake(int32_t /*make*/) {}
    // "set_picture_folder_path": where the client wants pictures.
    virtual void setPictureFolder(const std::string& /*folder*/) {}
    // Camera dictionaries of every camera present.
    virtual VXResult cameras(std::vector<CFRef<CFDictionaryRef>>* out) = 0;
    virtual VXResult camera(const std::string& id, CFRef<CFDictionaryRef>* out) = 0;
    virtual VXResult openSession(const std::string& id, std::string* session) = 0;
    virtual VXResult closeSession(const std::string& id) = 0;
    virtual VXResult imageCount(int32_t* total) = 0;
    // Fires the shutter; the picture lands in `folder` and is announced by a
    // "live_view_image" message.
    virtual VXResult takePicture(const std::string& id, const std::string& folder) = 0;
    // The settings of a camera dictionary the client sent (only those that
    // differ from the camera's are applied).
    virtual VXResult updateProperties(const std::string& id, CFDictionaryRef fields) = 0;
    // A picture's bytes with its record fields.
    virtual VXResult picture(const std::string& imageID, int32_t index,
                             CFRef<CFMutableDictionaryRef>* out) = 0;
    // Runs when any request arrives, before it is answered (the simulated
    // camera's script acts on it).
    virtual void requestArrived(const std::string& /*command*/) {}
    // The simulation may tell the server to misbehave for a request.
    enum class Misbehaviour { None, Silent, Garbage };
    virtual Misbehaviour misbehaviourFor(const std::string& /*command*/) { return Misbehaviour::None; }

protected:
    void send(CFRef<CFDictionaryRef> msg) {
        if (mSink) mSink(std::move(msg));
    }

private:
    Sink mSink;
};
