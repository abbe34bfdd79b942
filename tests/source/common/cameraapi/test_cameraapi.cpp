// The camera link's client against a stand-in capture program in this
// process: what each request carries on the wire, how replies (good, empty
// or odd) change the client's state, and the message records.

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <string>

#include "CCameraAPI.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXLocalServer.h"

using namespace CameraProtocol;

namespace {

// Runs the camera client against a local server in the same process and checks both sides of each
// exchange. A test stores a reply for a command, calls the client, then takes the recorded
// requests to see what was sent and reads the client to see what it kept. The fixture starts the
// server, publishes its port and token, and connects before each test. The last tests use the host
// check and the message records without a server. The string made here is owned by the returned
// CFRef, so a pointer taken from a temporary is good only within that statement.
CFRef<CFStringRef> S(const char* text) {
    return CFRef<CFStringRef>(VXCFStringCreateFromStd(text));
}

// Records every request and answers from a table of replies by command.
class StandInProgram : public VXLocalServer::Handler {
public:
    // A parameter that was not sent has no entry in the map, so tests can tell an absent parameter
    // from an empty one with count. Indexing with [] adds an empty entry, so count has to be asked
    // first.
    struct Request {
        std::string command;
        std::map<std::string, std::string> params;
    };

    void handleRequest(VXServerConnectionRef, VXHttpMessageRef request, VXHttpMessageRef response) override {
        // The lock covers both the request log and the reply table, since tests change them
        // through take and reply while the server may be handling a request.
        std::lock_guard<std::mutex> guard(mLock);
        Request r;
        r.command = VXCFStringToStd(VXHttpMessageGetParamCmd(request));
        // Only these keys are recorded. A test that checks another parameter must add it here, or
        // it will look as if it was never sent. Numbers are recorded as text, for example "90".
        for (const char* key :
             {"camera_id", "session_id", "image_id", "image_index", "quality", "zoom", "width", "height",
              "state", "number_of_fires", "process_id", "camera_make", "path", "iso_speed", "model_name"})
            if (CFStringRef v = VXHttpMessageGetParamString(request, key)) r.params[key] = VXCFStringToStd(v);
        requests.push_back(r);
        auto it = replies.find(r.command);
        // A command without an entry is still answered, but with no content. Tests rely on this to
        // see what the client does with a reply that has no dictionary.
        if (it != replies.end() && it->second) VXHttpMessageSetContent(response, it->second.get());
    }

    // Replaces an earlier reply to the same command, which then stays in force until the next
    // change. The dictionary is retained because callers usually pass a temporary that is gone
    // after the statement.
    void reply(const char* command, CFDictionaryRef body) {
        std::lock_guard<std::mutex> guard(mLock);
        replies[command] = CFRef<CFDictionaryRef>::retain(body);
    }
    // Hands over the log and empties it in one step, so each check sees just the requests made
    // since the last take.
    std::vector<Request> take() {
        std::lock_guard<std::mutex> guard(mLock);
        return std::exchange(requests, {});
    }

private:
    std::mutex mLock;
    std::vector<Request> requests;
    std::map<std::string, CFRef<CFDictionaryRef>> replies;
};

CFRef<CFDictionaryRef> dict(std::initializer_list<std::pair<const char*, int64_t>> ints,
                            std::initializer_list<std::pair<const char*, const char*>> strings = {}) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    for (auto [k, v] : ints)
        VXLinkDictSetInt(d.get(), k, v);
    for (auto [k, v] : strings)
        VXLinkDictSetString(d.get(), k, std::string(v));
    // The reference moves from the mutable CFRef to the returned one without another retain, so
    // there is still one owner.
    return CFRef<CFDictionaryRef>(d.release());
}

class CameraLink : public ::testing::Test {
protected:
    // The order matters: the port is known only after the server has started, and Connect is given
    // a host and port but no token, so the token is published first. The same token must go to
    // Start and to the publishing call.
    void SetUp() override {
        std::string token = VXProductGenerateIPCToken();
        ASSERT_EQ(mServer.Start(token, &mProgram), 0);
        ASSERT_EQ(VXProductPublishIPCPort(VXProductGetProduct(kVXProductCapture, nullptr), 1, mServer.Port(),
                                          token),
                  0);
        mAPI.reset(new CCameraAPI);
        // Upper case checks that the loopback name is matched without regard to case.
        ASSERT_EQ(mAPI.get()->Connect(S("LOCALHOST").get(), mServer.Port()), 0);
        // A camera with an open session, as after openFirstCamera.
        mProgram.reply(kCmdOpenSession, dict({{"result", 0}}, {{"session_id", "s1"}}).get());
        // The camera's fields sit in a dictionary nested under kCamera, not at the top level of
        // the reply.
        CFRef<CFMutableDictionaryRef> cam(VXLinkDictCreate());
        VXLinkDictSetValue(
            cam.get(), kCamera,
            dict({{"make", 1}, {"iso_speed", 5}}, {{"camera_id", "cam1"}, {"model_name", "D850"}}).get());
        mProgram.reply(kCmdGetCamera, cam.get());
    }
    void TearDown() override {
        // The client goes first, while the server it is connected to still runs.
        mAPI.reset();
        VXProductUnpublishIPCPorts(VXProductGetProduct(kVXProductCapture, nullptr));
        // One test stops the server itself, so Stop has to accept a second call here.
        mServer.Stop();
    }

    // Declared before the server, which holds a pointer to it, so that the server is destroyed
    // first.
    StandInProgram mProgram;
    VXLocalServer mServer;
    CCameraAPIOwner mAPI;
};

TEST_F(CameraLink, OpenSessionKeepsCameraOnlyWhenTheReplyIsWhole) {
    // No "session_id": -1 and nothing changes.
    mProgram.reply(kCmdOpenSession, dict({{"result", 0}}).get());
    // A result of 0 is not enough: without a session ID the open counts as failed, and the camera
    // stays null.
    EXPECT_EQ(mAPI.get()->openSession(S("cam1").get()), -1);
    EXPECT_EQ(mAPI.get()->currentCamera(), nullptr);
    // The program's error code is passed up unchanged, its class readable.
    mProgram.reply(kCmdOpenSession, dict({{"result", 0x30001}}).get());
    EXPECT_EQ(mAPI.get()->openSession(S("cam1").get()), 0x30001);
    // The class is the upper 16 bits of the code: 0x30001 shifted right by 16 is 3.
    EXPECT_EQ(CCameraAPI::errorClass(0x30001), 3);
    EXPECT_EQ(mAPI.get()->sessionID(), nullptr);
    // A good open: the session, the id and the camera record.
    mProgram.reply(kCmdOpenSession, dict({{"result", 0}}, {{"session_id", "s1"}}).get());
    // Throws away the requests of the two failed opens, so the count below covers just the good
    // one.
    mProgram.take();
    ASSERT_EQ(mAPI.get()->openSession(S("cam1").get()), 0);
    auto sent = mProgram.take();
    // One call to openSession makes two requests: the open itself, then get_camera for the record
    // that currentCamera returns.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].command, "open_session");
    EXPECT_EQ(sent[0].params["camera_id"], "cam1");
    EXPECT_EQ(sent[1].command, "get_camera");
    EXPECT_EQ(VXCFStringToStd(mAPI.get()->sessionID()), "s1");
    ASSERT_NE(mAPI.get()->currentCamera(), nullptr);
    EXPECT_EQ(mAPI.get()->currentCamera()->make(), 1);
    EXPECT_EQ(VXCFStringToStd(mAPI.get()->currentCamera()->modelName()), "D850");
}

TEST_F(CameraLink, CloseSessionSendsOnlyWhenAskedAndAlwaysDrops) {
    EXPECT_EQ(mAPI.get()->closeSession(true), 0); // nothing open: nothing sent
    EXPECT_TRUE(mProgram.take().empty());

    ASSERT_EQ(mAPI.get()->openSession(S("cam1").get()), 0);
    mProgram.take();
    // With false the client forgets its session and camera without telling the program. Both
    // accessors return null afterwards, so a camera pointer taken earlier must not be used.
    EXPECT_EQ(mAPI.get()->closeSession(false), 0);
    EXPECT_TRUE(mProgram.take().empty());
    EXPECT_EQ(mAPI.get()->currentCamera(), nullptr);
    EXPECT_EQ(mAPI.get()->sessionID(), nullptr);

    ASSERT_EQ(mAPI.get()->openSession(S("cam1").get()), 0);
    mProgram.take();
    // The IDs have to be put into the request before the local state is dropped, and the checks
    // below show that both arrive.
    EXPECT_EQ(mAPI.get()->closeSession(true), 0);
    auto sent = mProgram.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, "close_session");
    EXPECT_EQ(sent[0].params["camera_id"], "cam1");
    EXPECT_EQ(sent[0].params["session_id"], "s1");
}

TEST_F(CameraLink, PictureRequestsNameTheImageByIdOrIndex) {
    mProgram.reply(kCmdGetPicture, dict({{"orig_width", 6000}}).get());
    CCameraMsgImageOwner image;
    // Both an ID and index 7 are given. The ID wins and the index is left out of the request.
    ASSERT_EQ(mAPI.get()->getPicture(S("IMG_1").get(), 7, 1, 2, 3, 40, 50, 90, &image), 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image.get()->origWidth(), 6000);
    // Without an ID the index is sent in its place.
    ASSERT_EQ(mAPI.get()->getPicture(nullptr, 7, 1, 2, 3, 40, 50, 90, &image), 0);
    ASSERT_EQ(mAPI.get()->getThumbnail(nullptr, 4, 1, 2, 3, 40, 50, &image),
              -1); // no dictionary in the reply
    // The owner still held the picture from the call before. A failed request empties it, so no
    // stale image is left behind.
    EXPECT_FALSE(image);
    auto sent = mProgram.take();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0].params.count("image_index"), 0u);
    EXPECT_EQ(sent[0].params["image_id"], "IMG_1");
    EXPECT_EQ(sent[0].params["quality"], "90");
    EXPECT_EQ(sent[1].params.count("image_id"), 0u);
    EXPECT_EQ(sent[1].params["image_index"], "7");
    EXPECT_EQ(sent[2].command, "get_thumbnail");
    EXPECT_EQ(sent[2].params.count("quality"), 0u);
}

TEST_F(CameraLink, RepliesWithoutDictionariesAndOddTypes) {
    bool ready = true;
    // A reply without a dictionary counts as success and leaves the output as it was. The variable
    // starts as true so that a change would show, and callers need to set a default first.
    EXPECT_EQ(mAPI.get()->getServerInfo(&ready), 0); // no dictionary: untouched
    EXPECT_TRUE(ready);
    mProgram.reply(kCmdServerInfo, dict({{"server_ready", 0}}).get());
    EXPECT_EQ(mAPI.get()->getServerInfo(&ready), 0);
    EXPECT_FALSE(ready);

    int32_t total = 42;
    EXPECT_EQ(mAPI.get()->imageCount(&total), 0);
    EXPECT_EQ(total, 42);
    // The reply carries both an error and a total. The error is returned and the 3 is ignored, so
    // the total stays 42.
    mProgram.reply(kCmdImageCount, dict({{"result", 0x20000}, {"total_images", 3}}).get());
    EXPECT_EQ(mAPI.get()->imageCount(&total), 0x20000);
    EXPECT_EQ(total, 42);

    // "cameras" that is not an array, and an array with a non-dictionary.
    std::vector<CClientCameraOwner> cameras;
    mProgram.reply(kCmdGetCameras, dict({{"cameras", 5}}).get());
    // A value of the wrong type is treated like an empty list, not as an error.
    EXPECT_EQ(mAPI.get()->getCameras(&cameras), 0);
    EXPECT_TRUE(cameras.empty());
    CFRef<CFMutableDictionaryRef> odd(VXLinkDictCreate());
    CFRef<CFStringRef> notACamera = S("x");
    CFRef<CFDictionaryRef> aCamera = dict({}, {{"camera_id", "c9"}});
    // The array takes its own references through the standard callbacks, but the two CFRefs must
    // keep the items alive until it is created.
    const void* items[] = {notACamera.get(), aCamera.get()};
    CFRef<CFArrayRef> array(CFArrayCreate(nullptr, items, 2, &kCFTypeArrayCallBacks));
    VXLinkDictSetValue(odd.get(), kCameras, array.get());
    mProgram.reply(kCmdGetCameras, odd.get());
    EXPECT_EQ(mAPI.get()->getCameras(&cameras), 0);
    ASSERT_EQ(cameras.size(), 2u);
    // The string in the array still takes a place, as a camera with no ID, so positions match the
    // reply. Callers must expect a null ID.
    EXPECT_EQ(cameras[0].get()->cameraID(), nullptr);
    EXPECT_EQ(VXCFStringToStd(cameras[1].get()->cameraID()), "c9");
}

TEST_F(CameraLink, ContinuousModeFollowsAGoodExchangeOnly) {
    ASSERT_EQ(mAPI.get()->openSession(S("cam1").get()), 0);
    // No reply is stored for this command, so an answer without content is enough for the new mode
    // to be kept.
    ASSERT_EQ(mAPI.get()->setContinuous(2, 5), 0);
    EXPECT_EQ(mAPI.get()->currentCamera()->continuousMode(), 2);
    mServer.Stop(); // the link is gone: the write or the read fails
    EXPECT_NE(mAPI.get()->setContinuous(3, 5), 0);
    // The mode is stored only after the exchange succeeds, so the failed change to 3 leaves 2 in
    // place.
    EXPECT_EQ(mAPI.get()->currentCamera()->continuousMode(), 2);
}

TEST_F(CameraLink, UpdatePropertiesSendsEveryFieldTyped) {
    ASSERT_EQ(mAPI.get()->openSession(S("cam1").get()), 0);
    mProgram.take();
    // Changes the local record from 5 to 12 and sends nothing. The single request recorded below
    // comes from updateProperties.
    mAPI.get()->currentCamera()->setISOSpeed(12);
    ASSERT_EQ(mAPI.get()->updateProperties(mAPI.get()->currentCamera()), 0);
    auto sent = mProgram.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].command, "update_properties");
    EXPECT_EQ(sent[0].params["camera_id"], "cam1");
    EXPECT_EQ(sent[0].params["iso_speed"], "12");
    // Fields that were not changed are sent too, here the model name received when the session was
    // opened.
    EXPECT_EQ(sent[0].params["model_name"], "D850");
}

TEST_F(CameraLink, PictureFolderWithoutURLSendsNothing) {
    // The null URL is caught before a request is made, so the program hears nothing.
    EXPECT_EQ(mAPI.get()->setPictureFolderPath(nullptr), kVXErrNullObject);
    EXPECT_TRUE(mProgram.take().empty());
}

TEST(CameraLinkTransport, OnlyLoopbackNamesAreTaken) {
    CCameraAPIOwner api(new CCameraAPI);
    // Nothing is resolved: another host name is refused before connecting.
    EXPECT_NE(api.get()->Connect(S("example.org").get(), 1), 0);
}

TEST(CameraRecords, MessageRecordsAndTaskNames) {
    CCameraMsgImagesDeleted* deleted = new CCameraMsgImagesDeleted;
    EXPECT_EQ(CFArrayGetCount(deleted->imageIDs()), 0);
    deleted->addImageID(S("a").get());
    CFRef<CFURLRef> url(
        CFURLCreateWithFileSystemPath(nullptr, S("/tmp/b.jpg").get(), kCFURLPOSIXPathStyle, false));
    // The path of the URL goes into the same array as the image IDs, so it appears at index 1,
    // after "a".
    deleted->addImagePath(url.get());
    ASSERT_EQ(CFArrayGetCount(deleted->imageIDs()), 2);
    EXPECT_EQ(VXCFStringToStd(static_cast<CFStringRef>(CFArrayGetValueAtIndex(deleted->imageIDs(), 1))),
              "/tmp/b.jpg");
    EXPECT_EQ(VXCFStringToStd(deleted->GetMsgName()), "images_deleted");
    deleted->Release();

    CCameraMsgTaskFailed* failed = new CCameraMsgTaskFailed;
    // As a signed 32-bit value this would be -65535, and its class would come out as -1 with a
    // sign-extending shift. Unsigned handling gives 0xFFFF.
    failed->setError(0xFFFF0001u); // above the signed range: still read whole
    EXPECT_EQ(failed->error(), 0xFFFF0001u);
    EXPECT_EQ(failed->errorClass(), 0xFFFF);
    failed->Release();

    CCameraMsgImage* image = new CCameraMsgImage;
    image->addImagePath(S("/p/1.jpg").get());
    image->addImagePath(S("/p/2.jpg").get());
    EXPECT_EQ(CFArrayGetCount(image->imagePaths()), 2);
    // An image that was given only paths has no raw data, so null is a normal result.
    EXPECT_EQ(image->copyRawData(), nullptr);
    image->Release();

    struct Row {
        int32_t task;
        const char* name;
    };
    // The rows try both ends and the gaps: 4 and 20 lie between known numbers, 24 is just past 23,
    // and -1 would index before the start of a table.
    for (Row r : {Row{0, "Take Picture"}, Row{4, "Unknown"}, Row{9, "Bulb Start"},
                  Row{16, "Initiate LiveView Autofocus"}, Row{20, "Unknown"}, Row{23, "Shutter Button"},
                  Row{24, "Unknown"}, Row{-1, "Unknown"}})
        EXPECT_STREQ(taskName(r.task), r.name) << r.task;
}

} // namespace
