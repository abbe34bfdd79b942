// Our capture program: how libgphoto2's texts meet the value tables, the
// simulation script's checks, its pictures, and the program itself: the token it
// publishes is required, and with libgphoto2 and no camera it reports none.

#include <gtest/gtest.h>

#include "scratch_folder.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "CCameraAPI.h"
#include "CaptureValues.h"
#include "CameraProtocol.h"
#include "GPhotoCamera.h"
#include "SimCamera.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/ipc/CBaseRecord.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXSocket.h"
#include "vx/ipc/VXStream.h"

namespace {

CFRef<CFStringRef> S(const char* text) {
    return CFRef<CFStringRef>(VXCFStringCreateFromStd(text));
}

TEST(CaptureValues, CameraTextsMeetTheTables) {
    CaptureValues values;
    ASSERT_TRUE(values.load());
    struct Row {
        const char* field;
        const char* text;
        int32_t make;
        int32_t value;
    };
    const Row rows[] = {
        {"aperture", "f/5.6", 0, 22},
        {"aperture", "5.6", 1, 22},
        {"aperture", "f/2.8", 0, 14},
        {"shutter_speed", "1/250", 0, 54},
        {"shutter_speed", "30", 0, 2},
        {"shutter_speed", "0.5", 0, 26},
        {"shutter_speed", "1/2", 1, 26},
        {"shutter_speed", "bulb", 0, 1},
        {"shutter_speed", "1.3", 0, 20},
        {"iso_speed", "100", 0, 5},
        {"iso_speed", "Auto", 0, 29},
        {"iso_speed", "ISO 3200", 0, 20},
        {"exposure_compensation", "+0.3", 0, 21},
        {"exposure_compensation", "0", 0, 22},
        {"exposure_compensation", "-1.7", 0, 31},
        {"white_balance", "Daylight", 0, 2},
        {"white_balance", "Tungsten", 0, 4},
        {"white_balance", "Preset 1", 1, 13},
        {"ae_mode", "TV", 0, 2},
        {"ae_mode", "M", 1, 4},
        {"ae_mode", "Manual", 0, 4},
        // Nothing to match: 0, never a neighbour's value.
        {"aperture", "f/99", 0, 0},
        {"iso_speed", "Hi 9", 0, 0},
        {"white_balance", "", 0, 0},
        {"no_such_field", "1", 0, 0},
    };
    for (const Row& r : rows)
        EXPECT_EQ(values.valueForText(r.field, r.text, r.make), r.value) << r.field << " " << r.text;
    EXPECT_EQ(values.choiceForValue("aperture", 22, 0, {"f/2.8", "f/5.6", "f/8"}), "f/5.6");
    EXPECT_EQ(values.choiceForValue("shutter_speed", 26, 1, {"1/2", "1"}), "1/2");
    EXPECT_EQ(values.choiceForValue("aperture", 22, 0, {"f/2.8"}), "");
}

TEST(SimCameraScript, LinesItDoesNotUnderstandAreRefused) {
    struct Row {
        const char* script;
        VXResult expected;
    };
    const Row rows[] = {
        {"camera c1 1 Nikon D850\nfield battery_level 80\navail aperture 22,14\non take_picture picture; "
         "props iso_speed=5\n",
         0},
        {"# only a comment\n\n", 0},
        {"field battery_level 80\n", kVXErrBadArgument}, // no camera yet
        {"camera c1 x Model\n", kVXErrBadArgument},
        {"camera c1 0 M\navail aperture 22,zz\n", kVXErrBadArgument},
        {"image_bytes 0\n", kVXErrBadArgument},
        {"image_file /no/such/photo.jpg\n", kVXErrBadArgument},
        {"frobnicate\n", kVXErrBadArgument},
    };
    for (const Row& r : rows) {
        SimCamera sim;
        EXPECT_EQ(sim.parse(r.script), r.expected) << r.script;
    }
}

// Every shot of the simulated camera is the script's photo byte for byte,
// as it was when the script was read: also after that photo's file was
// cut short, or replaced by another, or removed.
TEST(SimCameraPictures, EachShotIsThePhotoAsItWasRead) {
    const std::string base = scalora_test::scratchFolder("sim-pictures");
    ASSERT_FALSE(base.empty());
    const std::string photo = base + "/photo.jpg", pictures = base + "/pictures";
    ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
    std::string bytes(3 * 1024 * 1024 + 11, '\0');
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = char((i * 2654435761u) >> 13);
    const auto write = [](const std::string& path, const std::string& data) {
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(std::fwrite(data.data(), 1, data.size(), f), data.size());
        std::fclose(f);
    };
    const auto read = [](const std::string& path) {
        std::string data;
        if (FILE* f = std::fopen(path.c_str(), "rb")) {
            char chunk[65536];
            for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, f)) > 0;)
                data.append(chunk, n);
            std::fclose(f);
        }
        return data;
    };
    write(photo, bytes);
    SimCamera sim;
    ASSERT_EQ(sim.parse("camera c1 0 Canon EOS 5D Mark II\nimage_file " + photo + "\n"), kVXNoErr);
    std::vector<CFRef<CFDictionaryRef>> sent;
    sim.setSink([&](CFRef<CFDictionaryRef> msg) { sent.push_back(std::move(msg)); });
    ASSERT_EQ(sim.takePicture("c1", pictures), kVXNoErr);
    const std::function<void()> changes[] = {
        [] {},
        [&] { ASSERT_EQ(::truncate(photo.c_str(), 1000), 0); },
        [&] {
            write(photo + ".new", std::string(bytes.size(), 'x'));
            ASSERT_EQ(::rename((photo + ".new").c_str(), photo.c_str()), 0);
        },
        [&] { ASSERT_EQ(::unlink(photo.c_str()), 0); },
    };
    int shot = 0;
    for (const auto& change : changes) {
        change();
        sim.requestArrived(CameraProtocol::kCmdTakePicture);
        const std::string picture = pictures + "/SIM_" + std::to_string(++shot) + ".jpg";
        SCOPED_TRACE(picture);
        EXPECT_TRUE(read(picture) == bytes);
    }
    EXPECT_EQ(sent.size(), size_t(shot)); // one picture message each
}

// The libgphoto2 backend without a camera: a folder offered as a
// "disk:" port is read by libgphoto2's own directory driver, which lists
// and opens but cannot shoot. The real library's road: the camera is
// listed, its session opens, a shot it cannot take is reported as a failed
// task and writes nothing, and a port that is not there stays unlisted.
TEST(GPhotoCameraDisk, AFolderCameraListsOpensAndRefusesToShoot) {
    using namespace CameraProtocol;
    const std::string base = scalora_test::scratchFolder("capture-disk");
    ASSERT_FALSE(base.empty());
    const std::string card = base + "/card";
    const std::string pictures = base + "/pictures";
    ASSERT_EQ(::mkdir(card.c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(pictures.c_str(), 0700), 0);
    GPhotoCamera camera({"disk:" + card, "disk:" + base + "/missing", "usb:not-a-disk"});
    std::vector<CFRef<CFDictionaryRef>> sent;
    camera.setSink([&](CFRef<CFDictionaryRef> msg) { sent.push_back(std::move(msg)); });

    std::vector<CFRef<CFDictionaryRef>> cameras;
    ASSERT_EQ(camera.cameras(&cameras), 0);
    std::vector<std::string> ports;
    for (const auto& c : cameras) {
        const std::string id = VXLinkDictGetStdString(c.get(), kCameraID);
        const std::string model = VXLinkDictGetStdString(c.get(), kModelName);
        if (id.rfind("disk:", 0) == 0) ports.push_back(id + " " + model);
    }
    EXPECT_EQ(ports, std::vector<std::string>{"disk:" + card + " Directory Browse"});

    std::string session;
    ASSERT_EQ(camera.openSession("disk:" + card, &session), 0);
    EXPECT_EQ(session, "gphoto2:disk:" + card);
    CFRef<CFDictionaryRef> info;
    ASSERT_EQ(camera.camera("disk:" + card, &info), 0);
    EXPECT_EQ(VXLinkDictGetStdString(info.get(), kModelName), "Directory Browse");

    ASSERT_EQ(camera.takePicture("disk:" + card, pictures), 0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(VXLinkDictGetStdString(sent[0].get(), kParamMsgName), kMsgTaskFailed);
    int32_t error = 0, task = 0;
    EXPECT_TRUE(VXLinkDictGetInt(sent[0].get(), kError, &error));
    EXPECT_TRUE(VXLinkDictGetInt(sent[0].get(), kTaskCmd, &task));
    EXPECT_EQ(CCameraAPI::errorClass(static_cast<uint32_t>(error)), kErrorBusy);
    EXPECT_EQ(task, kTaskTakePicture);
    EXPECT_EQ(::rmdir(pictures.c_str()), 0) << "a refused shot left a file behind";
    // Another camera's id is not this session's.
    EXPECT_EQ(camera.takePicture("disk:/elsewhere", pictures + "x"), kVXErrNotFound);
    EXPECT_EQ(camera.closeSession("disk:" + card), 0);
    ::rmdir(card.c_str());
    ::rmdir(base.c_str());
}

// The capture program itself, started as the manager starts it.
class CaptureProgram : public ::testing::Test {
protected:
    void SetUp() override {
        ::unsetenv("SCALORA_CAPTURE_SIMULATE"); // libgphoto2
        CFRef<CFURLRef> url(CFURLCreateFromFileSystemRepresentation(
            nullptr, reinterpret_cast<const UInt8*>(SCALORA_CAPTURE_PROGRAM), strlen(SCALORA_CAPTURE_PROGRAM),
            false));
        ASSERT_EQ(VXProcessLaunchApplication2(url.get(), nullptr, 0, &mPID), 0);
        // The record of this program, not one an earlier test's program
        // (killed, its port closed) left behind: under load the new program
        // may publish its port only after the first reads.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int32_t published = 0;
        while ((VXProductGetIPCPort2(VXProductGetProduct(kVXProductCapture, nullptr), 1, &published,
                                     &mPort) != 0 ||
                published != mPID) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_EQ(published, mPID);
        ASSERT_NE(mPort, 0);
    }
    void TearDown() override {
        if (mPID) VXProcessKill(mPID);
    }
    int32_t mPID = 0;
    uint16_t mPort = 0;
};

TEST_F(CaptureProgram, WithLibgphoto2AndNoCameraNoneIsReported) {
    CCameraAPIOwner api(new CCameraAPI);
    ASSERT_EQ(api.get()->Connect(S("localhost").get(), mPort), 0);
    bool ready = false;
    ASSERT_EQ(api.get()->getServerInfo(&ready), 0);
    EXPECT_TRUE(ready);
    std::vector<CClientCameraOwner> cameras;
    ASSERT_EQ(api.get()->getCameras(&cameras), 0);
    EXPECT_TRUE(cameras.empty());
    // A camera that is not there cannot be opened: "not supported".
    VXResult err = api.get()->openSession(S("usb:999,999").get());
    EXPECT_EQ(CCameraAPI::errorClass(static_cast<uint32_t>(err)), 3);
    EXPECT_EQ(api.get()->currentCamera(), nullptr);
}

TEST_F(CaptureProgram, RequestsWithoutTheTokenAreRefused) {
    VXSocketOwner socket(VXSocketCreate());
    ASSERT_EQ(VXSocketSetAddressHostName(socket.get(), "127.0.0.1", mPort), 0);
    VXStreamOwner stream(VXStreamCreateForSocket(socket.get()));
    ASSERT_EQ(VXStreamOpen(stream.get()), 0);
    VXStreamSetAuthToken(stream.get(), "0123456789abcdef0123456789abcdef");
    VXHttpMessageOwner request(VXHttpMessageCreateRequest(S("camera").get(), S("get_cameras").get()));
    VXHttpMessageOwner response(VXHttpMessageCreateResponse());
    // Refused with 403 before any command runs; the server closes the
    // connection right after the refusal, which a slow writer or reader may
    // meet first as a reset (the server reads the header, refuses and closes
    // before the rest of the request is written).
    VXResult err = VXHttpMessageWrite(request.get(), stream.get());
    ASSERT_TRUE(err == kVXNoErr || err == kVXErrConnReset) << err;
    if (err == kVXNoErr) err = VXHttpMessageRead(response.get(), stream.get());
    EXPECT_TRUE(err == kVXErrNotAuthorized || err == kVXErrConnReset) << err;
    EXPECT_EQ(VXHttpMessageGetContent(response.get()), nullptr);
}

} // namespace
