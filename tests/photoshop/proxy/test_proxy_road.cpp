// The visible command of the real plug-in through the test host, with the
// application's proxy manager and local server in this process: the proxy
// document, the link, Done in the resize module, the replay inside the host
// and the recorded action played again without the application.

#include <gtest/gtest.h>

#include <QApplication>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <iterator>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "PSTestHost.h"
#include "ProxyProtocol.h"
#include "SXProxyMgr.h"
#include "ps_preset_catalogue.h"
#include "SXProxyRunState.h"
#include "sxplugin.h"
#include "vx/core/VXInstalledPresets.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/framework/VXQtServer.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/moduleframework/KMFPreset.h"
#include "vx/proxysupport/VXProxySupport.h"
#include "vx/proxysupport/VXProxyWait.h"

#include "qt_pump.h"
#include "scratch_folder.h"

namespace {

using namespace pshost;
using scalora_test::pumpUntil;

// The ID under which these tests play and unload the visible command. The hidden filter is a
// plug-in of its own with the ID 16000.
constexpr int32_t kAutomation = 16004;

// What the prompt sink and the wait observer record. The wait fields are atomic because the test
// reads them while the run goes on in another thread; prompts is a plain vector, so read it only
// after waitDone has joined that thread.
struct Seen {
    std::vector<std::string> prompts;
    std::atomic<int> waits{0};
    std::atomic<VXProxyWaitCtrlrRef> current{nullptr};
    std::atomic<bool> cancelOnBegin{false};
};

// Answers each prompt with 0 at once, so no run stops for a person. A null text is stored as an
// empty string, because a std::string must not be built from a null pointer.
int32_t collectPrompt(const VXProxyPrompt& prompt, void* context) {
    static_cast<Seen*>(context)->prompts.push_back(prompt.text ? prompt.text : "");
    return 0;
}

// Keeps the controller only between the begin and the end event, so a test can cancel a wait that
// is running and does not hold the pointer afterwards. The counter only goes up: if it is still 1
// after a second run, that run showed no wait.
void observeWait(VXProxyWaitCtrlrRef c, VXProxyWaitEvent event, int32_t, const char*, void* context) {
    auto* seen = static_cast<Seen*>(context);
    if (event == kVXProxyWaitBegin) {
        ++seen->waits;
        seen->current = c;
        if (seen->cancelOnBegin) VXProxyWaitCtrlrCancel(c);
    } else if (event == kVXProxyWaitEnd) {
        seen->current = nullptr;
    }
}

// The resize module's settings for a document: the scale and the whole
// image as the scene, as the resize model writes them.
QByteArray resizeSettings(int32_t width, int32_t height, double scale, double resolution) {
    // With the type callbacks the dictionary retains its keys and values, so they stay valid after
    // the local references in put are gone.
    CFRef<CFMutableDictionaryRef> d(CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                              &kCFTypeDictionaryValueCallBacks));
    // The parameter is a double so that integer arguments such as width are converted first:
    // CFNumberCreate reads a whole double through the pointer.
    auto put = [&](const char* key, double v) {
        CFRef<CFStringRef> k(VXCFStringCreateFromStd(key));
        CFRef<CFNumberRef> n(CFNumberCreate(nullptr, kCFNumberDoubleType, &v));
        CFDictionarySetValue(d, k, n);
    };
    // Size and factor are both stored and have to agree. For 120 x 80 at 2.0 this writes 240 and
    // 160 here and 2.0 for both factors below, while the unscaled rectangle stays 0, 0, 120, 80.
    put("WidthPref", width * scale);
    put("HeightPref", height * scale);
    put("ResolutionPref", resolution);
    put("WidthMagPref", scale);
    put("HeightMagPref", scale);
    put("LeftUnscaledPref", 0);
    put("TopUnscaledPref", 0);
    put("WidthUnscaledPref", width);
    put("HeightUnscaledPref", height);
    CFRef<CFDataRef> xml(CFPropertyListCreateXMLData(nullptr, d));
    // This constructor copies the bytes, so the array stays valid after the XML data is released
    // on return.
    return QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(xml)), int(CFDataGetLength(xml)));
}

// Two sides run at once: the test's thread is the application and pumps its event loop, while
// hostThread plays the command inside the host. The plug-in's requests are handled only while the
// test's thread pumps, so a test must wait with pumpUntil or waitDone and not simply block.
class ProxyRoad : public ::testing::Test {
protected:
    // One server serves the whole suite, since starting it publishes the port that the plug-in
    // looks for. A test that needs the application to be absent has to stand outside this fixture.
    static void SetUpTestSuite() {
        VXQtServer* server = VXQtServer::sharedInstance();
        ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
        ASSERT_EQ(server->startListening(), 0);
        // The blocking connection runs the handler in the thread of qApp and holds the emitting
        // thread until it returns, so the message is answered before the server goes on. The
        // signal must therefore come from another thread; emitted in qApp's own thread it would
        // deadlock.
        QObject::connect(
            server, &VXQtServer::serverRequest, qApp,
            [](VXQtServerMsg m) {
                // The server is shared, so only messages on the proxy route go to the manager.
                if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == ProxyProtocol::kRoute)
                    SXProxyMgr::instance()->handleServerRequest(m);
            },
            Qt::BlockingQueuedConnection);
    }
    static void TearDownTestSuite() { VXQtServer::sharedInstance()->shutdown(); }

    // The lambdas and both callbacks point into this fixture, so TearDown has to detach them
    // before it is destroyed. GoogleTest calls TearDown even when the ASSERT here fails, and then
    // no thread has been started.
    void SetUp() override {
        ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
        VXProxySetPromptSink(collectPrompt, &seen);
        VXProxySetWaitObserver(observeWait, &seen);
        SXProxyHost h;
        h.finishedLaunching = [] { return true; };
        h.minimisedToStayOpen = [] { return false; };
        // Read at the time of the call, so a test can set inUse after SetUp, as long as it does so
        // before doIt.
        h.hasOpenDocuments = [this] { return inUse; };
        h.quit = [] {};
        // The fixture takes its own reference, so a test can still inspect the document after the
        // request that delivered it has been answered. TearDown gives the reference back.
        h.openDocument = [this](VXDocRef doc) {
            VXDocRelease(appDoc);
            appDoc = VXDocRetain(doc);
            return VXResult(0);
        };
        h.targetDocument = [this] { return appDoc; };
        // The tests take a filled switchedTo as the sign that the start is complete: by then the
        // document has been opened and the module chosen, and the run waits for the user.
        h.switchToPlugin = [this](SXPluginSwitchInfo& info) {
            switchedTo = info.pluginID;
            return true;
        };
        // There is no editor to close here, so the mode goes straight on to the manager's
        // finishSession.
        h.endEditSession = [](int mode) { SXProxyMgr::instance()->finishSession(mode); };
        h.askSave = [](const QString&, const QString&, const QString&) { return true; };
        h.showError = [this](const QString&, const QString& text, const QString&) { errors.push_back(text); };
        h.useModalProgress = [] { return false; };
        h.startWithLastUsedSettings = [] { return false; };
        SXProxyMgr::instance()->setHost(h);
    }
    // The order matters. The thread is joined first because it uses host and the callbacks; then
    // the callbacks into seen are removed, the session is reset while its host functions still
    // exist, and only then are those functions replaced.
    void TearDown() override {
        // Needed for tests that leave early through an ASSERT: destroying or reassigning a
        // std::thread that is still joinable terminates the process.
        if (hostThread.joinable()) hostThread.join();
        VXProxySetWaitObserver(nullptr, nullptr);
        VXProxySetPromptSink(nullptr, nullptr);
        SXProxyMgr::instance()->resetSession();
        // The empty host drops the lambdas that captured this fixture. The manager is a singleton
        // and outlives it.
        SXProxyMgr::instance()->setHost(SXProxyHost());
        VXDocRelease(appDoc);
        host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
    }

    // Plays the visible command on the host's own thread.
    void doIt(std::shared_ptr<Descriptor> params = nullptr, int32_t option = kPIDialogDisplay) {
        // Reset before the thread starts. Otherwise the second run of a test would find the true
        // of the first one and its wait would end at once. The earlier run must have been joined
        // through waitDone by now, since hostThread is assigned anew.
        done = false;
        // The parameters are captured by value because the thread goes on after doIt has returned.
        hostThread = std::thread([this, params, option] {
            // The result and the recorded descriptor are written before done is set, so whoever
            // sees done as true may read both.
            result = host.playAutomation(kAutomation, params, option, &recorded);
            done = true;
        });
    }
    // Pumps while it waits, because the run may still send requests that this thread has to
    // answer. The outcome is taken before the join, so a run that ends only after the limit still
    // counts as failed.
    bool waitDone() {
        const bool ok = pumpUntil([this] { return done.load(); }, 60000);
        if (hostThread.joinable()) hostThread.join();
        return ok;
    }
    // Done in the resize module: the settings go back as the session's.
    void pressDone(const QByteArray& settings) {
        // Needs a run that is waiting for the application. The ASSERT leaves only this helper and
        // not the calling test, so without a run the test goes on to its own wait.
        SXProxyRunState state;
        ASSERT_TRUE(state.hasProxyRun());
        KMFPreset* preset = new KMFPreset(settings);
        // The settings are stored before the session is finished, because finishing lets the
        // waiting plug-in go on and replay them. The reference from new is released once the state
        // has taken the preset.
        state.storeSessionSettings(preset);
        preset->Release();
        state.finishProxySession(nullptr, 2);
    }
    int countPlayed(PICode event) const {
        int n = 0;
        for (const PlayedEvent& e : host.played)
            n += e.event == event;
        return n;
    }

    PSTestHost host;
    Seen seen;
    // Members are destroyed in reverse order, so done, result and recorded go before this thread
    // object. The thread writes to them and must have been joined by then.
    std::thread hostThread;
    std::atomic<bool> done{false};
    std::atomic<PIErr32> result{0};
    // The descriptor the last run handed back for the action. Read it only after waitDone; the
    // next run writes it again.
    std::shared_ptr<Descriptor> recorded;
    // A reference owned by the fixture, or null until the application has been given a document.
    VXDocRef appDoc = nullptr;
    QString switchedTo;
    std::vector<QString> errors;
    bool inUse = false;
};

// Builds from fixed numbers, so a test can call it again with the same arguments to replace a
// document that a run has resized.
Document documentWithAlphas(Mode mode, int32_t depth, int32_t w, int32_t h) {
    Document d = MakeDocument(mode, depth, w, h, 7);
    // A selection: the left half.
    d.selection.assign(size_t(w) * size_t(h), 0);
    // Selected samples get the largest value of the depth, the others stay 0. The half is an
    // integer division: for a width of 120 the columns 0 to 59 are selected, and with an odd width
    // the middle column is not.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w / 2; ++x)
            d.selection[size_t(y) * size_t(w) + size_t(x)] = d.maxValue();
    // The names count from 1 but the external identifiers in the proxy document count from 0, so
    // the channel named "Alpha 2" is the one with the identifier "Alpha-1".
    for (int i = 0; i < 2; ++i) {
        AlphaChannel a;
        a.name = "Alpha " + std::to_string(i + 1);
        a.plane = MakePlane(d, 40 + uint32_t(i));
        d.alphas.push_back(std::move(a));
    }
    return d;
}

} // namespace

// Two runs on equal documents: the first with the application, ended by Done, and the second from
// the descriptor that the first one recorded. Both must end at the same size, and the second must
// touch neither the application nor the wait.
TEST_F(ProxyRoad, DoneInTheResizeModuleResizesTheHostDocumentAndTheActionReplaysWithoutTheApplication) {
    host.doc = documentWithAlphas(Mode::RGB, 16, 120, 80);
    // Column 7 of row 5 in the second plane, taken before the run because the replay changes the
    // host's document. The read from the proxy image below addresses the same sample.
    const uint16_t sample = host.doc.layers[0].channels[1][5 * 120 + 7];
    doIt();
    // Also ends on an error or an early end of the run, so a failure shows at once with its text
    // or result instead of after the whole time limit.
    ASSERT_TRUE(pumpUntil([this] { return !switchedTo.isEmpty() || !errors.empty() || done.load(); }, 30000));
    ASSERT_TRUE(errors.empty()) << errors.front().toStdString();
    ASSERT_FALSE(done.load()) << "the run ended early: " << result.load();
    EXPECT_EQ(switchedTo, QStringLiteral("com.tessolsoftware.kmf.growixplugin"));

    // The proxy document as the application received it: one merged layer,
    // two alpha channels, the host's samples at 16 bits.
    ASSERT_NE(appDoc, nullptr);
    EXPECT_EQ(VXDocGetBounds(appDoc).width, 120);
    EXPECT_EQ(VXDocGetBounds(appDoc).height, 80);
    ASSERT_EQ(VXDocGetLayerCount(appDoc), 1);
    VXLayerRef layer = VXDocGetLayerAtIndex(appDoc, 0);
    EXPECT_EQ(VXLayerGetName(layer), "Composite");
    EXPECT_TRUE(VXLayerGetTarget(layer));
    const std::vector<VXChannelRef> channels = VXLayerGetChannels(layer);
    // Three colour planes and the transparency. The number in the identifiers runs on across both
    // kinds, which is why the transparency is 3 and not 0.
    ASSERT_EQ(channels.size(), 4u);
    EXPECT_EQ(VXChannelGetExternalID(channels[0]), "Image-0");
    EXPECT_EQ(VXChannelGetExternalID(channels[3]), "Transparency-3");
    VXChannelGroupRef alphas = VXDocGetAlphaGroup(appDoc);
    ASSERT_NE(alphas, nullptr);
    ASSERT_EQ(VXChannelGroupGetChannels(alphas).size(), 2u);
    EXPECT_EQ(VXChannelGetExternalID(VXChannelGroupGetChannels(alphas)[1]), "Alpha-1");
    EXPECT_EQ(VXChannelGetName(VXChannelGroupGetChannels(alphas)[0]), "Alpha 1");
    VXChannelGroupRef selection = VXDocGetSelection(appDoc);
    ASSERT_NE(selection, nullptr);
    ASSERT_EQ(VXChannelGroupGetChannels(selection).size(), 1u);
    EXPECT_EQ(VXChannelGetExternalID(VXChannelGroupGetChannels(selection)[0]), "Selection-0");
    // The application works in 0 ... 65535: the host's 0 ... 32768 widened.
    uint16_t got = 0;
    ASSERT_EQ(VXImageRead2(VXLayerGetImage(layer), VXRect{7, 5, 1, 1}, 1, 1, &got, 0, 0), 0);
    // For example, a host sample of 16384 corresponds to 32767.5. The tolerance of 1 accepts it
    // rounded either way.
    EXPECT_NEAR(double(got), sample * 65535.0 / 32768.0, 1.0);
    EXPECT_EQ(seen.waits.load(), 1);

    pressDone(resizeSettings(120, 80, 2.0, 300));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(host.doc.width, 240);
    EXPECT_EQ(host.doc.height, 160);
    EXPECT_EQ(host.doc.alphas.size(), 2u);
    // One history state named after the plug-in; the target is a layer now.
    ASSERT_EQ(host.historyNames.size(), 1u);
    EXPECT_FALSE(host.historyNames[0].empty());
    EXPECT_FALSE(host.doc.hasBackground());
    // The plug-in keeps its own log beside the application's.
    {
        // An unset variable becomes an empty string, since a std::string must not be built from
        // null. The path then does not lead to the state folder, and a log that cannot be opened
        // gives an empty text, so the two searches fail.
        const std::string state = std::getenv("XDG_STATE_HOME") ? std::getenv("XDG_STATE_HOME") : "";
        std::ifstream log(state + "/Scalora/Scalora 2022.log");
        std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("CPSCtrlr::Startup"), std::string::npos);
        EXPECT_NE(text.find("WaitDlgCtrlr mRemotePluginAPI->RunPlugin"), std::string::npos);
    }
    // The replay's preference file was private to the run and is gone.
    const std::string support = VXProductGetSupportPath(VXProductGetProduct(kVXProductGrowix, nullptr), 1, 1);
    // With the error code, a support folder that does not exist gives an empty loop instead of an
    // exception. A result of 0 from rfind with position 0 would mean that the name starts with the
    // prefix.
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(support, ec))
        EXPECT_EQ(entry.path().filename().string().rfind("ProxyPreset", 0), std::string::npos)
            << entry.path();
    // The settings are recorded in the action.
    ASSERT_TRUE(recorded);
    // The key can be missing, so the pointer is checked before its type is read.
    const Value* prst = recorded->find(PIFourCC("PrSt"));
    ASSERT_NE(prst, nullptr);
    EXPECT_EQ(prst->type, VType::Data);

    // Playing the recorded action on the original document silently
    // resizes it the same way, without the application and without a wait.
    switchedTo.clear();
    // A fresh document is essential: the first run left the host's at 240 x 160, and a replay that
    // did nothing would pass the size checks on it.
    host.doc = documentWithAlphas(Mode::RGB, 16, 120, 80);
    // The run writes its own output into recorded while it reads this descriptor. The thread's
    // copy of the shared pointer keeps the input alive.
    doIt(recorded, kPIDialogDontDisplay);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(host.doc.width, 240);
    EXPECT_EQ(host.doc.height, 160);
    EXPECT_TRUE(switchedTo.isEmpty());
    EXPECT_EQ(seen.waits.load(), 1);
}

// The requests go the other way here, from the application to a plug-in that is waiting in its
// run. They must come before pressDone, which ends that wait.
TEST_F(ProxyRoad, TheApplicationsLayerAndPathRequestsWriteIntoTheHostThroughTheRealPlugin) {
    host.doc = documentWithAlphas(Mode::RGB, 8, 40, 30);
    doIt();
    ASSERT_TRUE(pumpUntil([this] { return !switchedTo.isEmpty() || done.load(); }, 30000));
    ASSERT_FALSE(done.load()) << result.load();
    // The manager's link to the plug-in of the current run, so it is fetched only after the start
    // has completed.
    CProxyPluginAPI* api = SXProxyMgr::instance()->api();
    ASSERT_NE(api, nullptr);
    // A new layer: a copy of the host's target under the name, now the
    // target, answered with the proxy layer's id.
    const size_t layers = host.doc.layers.size();
    // Starts at -1 so that a call which succeeds without filling in the id fails the check for a
    // positive one.
    int32_t id = -1;
    ASSERT_EQ(api->createLayer("Sharpen", &id), 0);
    EXPECT_GT(id, 0);
    EXPECT_EQ(host.doc.layers.size(), layers + 1);
    EXPECT_EQ(host.doc.layers[size_t(host.doc.target)].name, "Sharpen");
    // A selection path through the hidden selection plug-in.
    const uint8_t bytes[] = {9, 8, 7, 6};
    CFRef<CFDataRef> path(CFDataCreate(nullptr, bytes, sizeof bytes));
    // The bytes form no real path. The test checks only that they and the treatment arrive
    // unchanged.
    ASSERT_EQ(api->setSelectionPath(path, 1), 0);
    EXPECT_EQ(host.doc.path, std::vector<uint8_t>(bytes, bytes + 4));
    EXPECT_EQ(host.doc.pathTreatment, 1);
    // Finishing with a real resize, 40 to 80, shows that the waiting run was still intact after
    // serving both requests.
    pressDone(resizeSettings(40, 30, 2.0, 300));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), 0);
    EXPECT_EQ(host.doc.width, 80);
}

// The script's file only supplies the settings for this run. The action must hold the settings
// themselves, so that it can be played again after the file is gone, as it is at the end of this
// test.
TEST_F(ProxyRoad, APresetPathOfAScriptIsUsedOnceAndNotRecordedInTheAction) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 6);
    const std::string folder = scalora_test::scratchFolder("pspreset");
    ASSERT_FALSE(folder.empty());
    const std::string file = folder + "/Half.VXResize";
    {
        const QByteArray settings = resizeSettings(40, 30, 0.5, 300);
        // The temporary stream is closed at the end of this statement, so the file is complete
        // before the plug-in opens it.
        std::ofstream(file, std::ios::binary).write(settings.constData(), settings.size());
    }
    auto params = std::make_shared<Descriptor>();
    params->set(PIFourCC("Path"), StringValue("file://" + file));
    doIt(params, kPIDialogDisplay);
    ASSERT_TRUE(pumpUntil([this] { return !switchedTo.isEmpty() || done.load(); }, 30000));
    ASSERT_FALSE(done.load()) << result.load();
    pressDone(resizeSettings(40, 30, 0.5, 300));
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), 0);
    ASSERT_TRUE(recorded);
    EXPECT_NE(recorded->find(PIFourCC("PrSt")), nullptr);
    EXPECT_EQ(recorded->find(PIFourCC("Path")), nullptr);
    std::filesystem::remove_all(folder);
}

TEST_F(ProxyRoad, GrayAndCmykDocumentsAreConvertedUnderASnapshotThatIsDeletedAfterTheRun) {
    // Both rounds share one fixture, so what the first one left behind has to be cleared. A
    // switchedTo that was still filled would end the next wait before the application had the
    // document.
    for (auto [mode, depth] : {std::pair{Mode::Gray, 8}, std::pair{Mode::CMYK, 16}}) {
        SCOPED_TRACE(depth);
        host.doc = MakeDocument(mode, depth, 64, 48, 3);
        host.snapshots.clear();
        host.convertedTo.clear();
        switchedTo.clear();
        doIt();
        ASSERT_TRUE(pumpUntil([this] { return !switchedTo.isEmpty() || done.load(); }, 30000));
        ASSERT_FALSE(done.load()) << result.load();
        // Checked while the run waits: the conversion is done and the snapshot exists before the
        // application gets to work. The snapshot is gone only after waitDone.
        EXPECT_EQ(host.convertedTo, "Adobe RGB (1998)");
        EXPECT_EQ(host.doc.mode, Mode::RGB);
        ASSERT_EQ(host.snapshots.size(), 1u);
        // "Scalora - " and the time with six decimals.
        const std::string& name = host.snapshots[0];
        EXPECT_EQ(name.rfind("Scalora - ", 0), 0u) << name;
        // Counts from the first dot to the end, the dot included: ".123456" has 7 characters. The
        // prefix contains no dot, so the first one belongs to the time.
        EXPECT_EQ(name.size() - name.find('.'), 7u) << name;
        pressDone(resizeSettings(64, 48, 1.5, 300));
        ASSERT_TRUE(waitDone());
        EXPECT_EQ(result.load(), 0);
        EXPECT_TRUE(host.snapshots.empty());
        // 64 x 1.5 = 96, so the replay ran on the converted document.
        EXPECT_EQ(host.doc.width, 96);
    }
}

TEST_F(ProxyRoad, ACancelInTheWaitEndsWithMinus128AndTheRunningApplicationKeepsRunning) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    doIt();
    ASSERT_TRUE(pumpUntil([this] { return !switchedTo.isEmpty() || done.load(); }, 30000));
    ASSERT_FALSE(done.load());
    // The controller is there only while the wait runs, so it is fetched after the start has
    // completed and before anything ends the run.
    VXProxyWaitCtrlrRef wait = seen.current.load();
    ASSERT_NE(wait, nullptr);
    VXProxyWaitCtrlrCancel(wait);
    ASSERT_TRUE(waitDone());
    // -128 is the platform's code for a cancel by the user. Hosts treat it as a quiet end and not
    // as an error to report.
    EXPECT_EQ(result.load(), -128);
    EXPECT_EQ(host.doc.width, 40); // nothing replayed
    // The application was not launched by this run: it is told, not ended.
    EXPECT_TRUE(pumpUntil([] { return !SXProxyMgr::instance()->sessionRunning(); }, 10000));
}

TEST_F(ProxyRoad, ABusyApplicationShowsTheInUseMessageAndNoRunStarts) {
    // Set before the run starts, because the application is asked about its open documents during
    // the start.
    inUse = true;
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    doIt();
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), -128);
    EXPECT_TRUE(switchedTo.isEmpty());
    ASSERT_FALSE(seen.prompts.empty());
    // The result is the same -128 as after a cancel, so only the prompt tells the two cases apart.
    EXPECT_EQ(seen.prompts.back(),
              "This plug-in is in use by another application. Please close it and try again.");
}

namespace {

std::string plstOf(const std::shared_ptr<Descriptor>& d) {
    const Value* v = d ? d->find(PIFourCC("Plst")) : nullptr;
    return v ? Utf8(v->text) : std::string("<none>");
}

// Without a product the key is left out altogether and not set to an empty text.
std::shared_ptr<Descriptor> presetCommand(const std::string& command, const std::string& product = {}) {
    auto d = std::make_shared<Descriptor>();
    d->set(PIFourCC("PcMd"), StringValue(command));
    if (!product.empty()) d->set(PIFourCC("PrId"), StringValue(product));
    return d;
}

} // namespace

TEST_F(ProxyRoad, PresetCommandsOfHostScriptsAreAnsweredInTheDescriptorWithoutTheApplication) {
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    struct Case {
        const char* command;
        const char* answer;
    } cases[] = {
        {"get_loaded_plugins", "Here they are"},
        {"get_categores", "<none>"},
        {"something else", "<none>"},
    };
    // The one command with an answer comes first, so an answer left over from an earlier run would
    // show up in the later rounds. A command without an answer still ends with 0; only the text is
    // missing.
    for (const Case& c : cases) {
        doIt(presetCommand(c.command), kPIDialogDontDisplay);
        ASSERT_TRUE(waitDone());
        EXPECT_EQ(result.load(), 0) << c.command;
        EXPECT_EQ(plstOf(recorded), c.answer) << c.command;
    }
    // Counted over all three runs: none of them reached the point where the plug-in waits for the
    // application.
    EXPECT_EQ(seen.waits.load(), 0);
    EXPECT_TRUE(switchedTo.isEmpty());
    EXPECT_EQ(host.doc.width, 40);
}

TEST_F(ProxyRoad, ThePresetCatalogueListsCategoriesAndPresetsWithTheirTextsEscaped) {
    const std::string product = VXCFStringToStd(kVXProductGrowix);
    VXInstalledPresets user(VXProductGetProduct(kVXProductGrowix, nullptr), 0);
    // The category and preset names hold a space, an ampersand and quotes, the characters whose
    // escaping is checked below. The folder lies in the user's preset path, where the catalogue
    // looks, and is removed again before the test ends.
    const std::string folder = user.getModuleDataPath() + "/" + user.getPresetFolderName() + "/Sharp & Clear";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/Poster \"A\".VXResize") << "x";
    // Lies beside the preset but has another extension, so it must not be listed.
    std::ofstream(folder + "/ignored.txt") << "x";

    doIt(presetCommand("get_presets", product), kPIDialogDontDisplay);
    ASSERT_TRUE(waitDone());
    EXPECT_EQ(result.load(), 0);
    const std::string text = plstOf(recorded);
    EXPECT_NE(text.find("\"user\" : [{"), std::string::npos) << text;
    // Names are percent-encoded: the space becomes %20, the ampersand %26 and the quote %22.
    EXPECT_NE(text.find("\"Sharp%20%26%20Clear\""), std::string::npos) << text;
    EXPECT_NE(text.find("\"Poster%20%22A%22.VXResize\""), std::string::npos) << text;
    EXPECT_EQ(text.find("ignored"), std::string::npos) << text;
    EXPECT_NE(text.find("\"factory\""), std::string::npos);
    EXPECT_NE(text.find("\"favorite_path\""), std::string::npos);
    EXPECT_EQ(text.find("\"filter\""), std::string::npos); // effects products only
    std::filesystem::remove_all(folder);

    // A URL's text is kept, with the characters that would end it escaped.
    CFRef<CFMutableArrayRef> a(CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks));
    CFRef<CFStringRef> url(VXCFStringCreateFromStd("file:///tmp/a\"b\\c d"));
    CFArrayAppendValue(a, url);
    // Without the C++ escapes, a"b\c d turns into a\"b\\c d. Only the quote and the backslash get
    // a backslash in front; the space stays, unlike in the names above.
    EXPECT_EQ(mxps::WritePresetCatalogueText(a.get()), "[\"file:///tmp/a\\\"b\\\\c d\"]");
}

// After the suite above the application's server is gone: nothing publishes
// the port, so the plug-in launches the product's program once with its
// three arguments and stops when that program ends without publishing one.
TEST(ProxyLaunch, WithoutARunningApplicationTheProgramIsLaunchedOnceWithItsArgumentsAndTheRunEnds) {
    const std::string dir = scalora_test::scratchFolder("pslaunch");
    ASSERT_FALSE(dir.empty());
    const std::string script = dir + "/Scalora", args = dir + "/args";
    {
        std::ofstream out(script);
        // Writes one argument per line and appends, so a second launch would double the text and
        // fail the comparison below. The script then exits without publishing a port.
        out << "#!/bin/sh\nprintf '%s\\n' \"$@\" >> '" << args << "'\n";
    }
    ASSERT_EQ(chmod(script.c_str(), 0700), 0);
    // Set only around this run, so that no later test starts the script.
    setenv("SCALORA_PRODUCT_PROGRAM", script.c_str(), 1);

    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    const auto start = std::chrono::steady_clock::now();
    // Called directly on this thread: no application lives in this process now, so there are no
    // requests to pump for.
    const PIErr32 result = host.playAutomation(kAutomation, nullptr, kPIDialogDisplay);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsetenv("SCALORA_PRODUCT_PROGRAM");
    EXPECT_EQ(result, -128);
    EXPECT_LT(seconds, 10.0);
    std::ifstream in(args);
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(all, "--plugin=com.tessolsoftware.emptyplugin\n--one-plugin\n--host=photoshop\n");
    EXPECT_EQ(host.doc.width, 40);
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
    std::filesystem::remove_all(dir);
}

// The hidden filter is played by any script with any descriptor: a document
// handle that this run did not register, or an unknown command, changes
// nothing and never reaches memory through an address.
TEST(ProxyFilterCommands, DescriptorsFromOutsideAreRefusedOrIgnored) {
    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 8, 16, 12, 5);
    const Document before = host.doc;
    PluginResource* filter = host.plugin(16000);
    ASSERT_NE(filter, nullptr);
    // The handle needs more than 32 bits, so it is passed as a large integer.
    auto large = [](int64_t v) {
        Value x;
        x.type = VType::LargeInteger;
        x.i = v;
        return x;
    };
    struct Case {
        const char* what;
        int32_t cmd; // 0: no 'Cmd '
        bool zero;   // answers 0
    } cases[] = {
        {"build with a handle nobody registered", 1, false},
        {"write a layer with a handle nobody registered", 3, false},
        {"a command outside 1 ... 6", 7, true},
        {"no command", 0, false},
    };
    for (const Case& c : cases) {
        Descriptor d;
        // For 0 the key is left out, which tests a missing command and not a command with the
        // value 0.
        if (c.cmd) d.set(PIFourCC("Cmd "), IntegerValue(c.cmd));
        d.set(PIFourCC("Doc "), large(0x7fff12345678));
        d.set(PIFourCC("LaID"), IntegerValue(1));
        d.set(PIFourCC("LrMk"), IntegerValue(0));
        d.set(PIFourCC("PlTy"), IntegerValue(3));
        PIActionDescriptor desc = host.adopt(std::make_shared<Descriptor>(d));
        const PIErr32 err = host.play(nullptr, filter->eventID, desc, kPIDialogSilent);
        host.freeDescriptor(desc);
        // Only success or failure is compared, so the filter is free in its choice of error code.
        EXPECT_EQ(err == 0, c.zero) << c.what << ": " << err;
        // The host calls finish only after a start that succeeded; the
        // entry's data then goes (after a failure it stays for the next call).
        if (c.zero) {
            EXPECT_EQ(filter->filterData, 0) << c.what;
        }
    }
    EXPECT_EQ(host.doc.width, before.width);
    // Compares the samples of the first layer with the copy made before the calls, so a stray
    // write shows even if the size is unchanged.
    EXPECT_EQ(host.doc.layers[0].channels, before.layers[0].channels);
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
}

// The application goes away while it reads the document: the message
// stream breaks, the wait stops as failed and the run ends as cancelled.
TEST(ProxyBrokenLink, TheApplicationGoingAwayWhileServedEndsTheRun) {
    // Starts the server for itself, since the suite's was shut down and this test ends its own in
    // the middle of a run.
    VXQtServer* server = VXQtServer::sharedInstance();
    ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
    ASSERT_EQ(server->startListening(), 0);
    QObject::connect(
        server, &VXQtServer::serverRequest, qApp,
        [](VXQtServerMsg m) {
            if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == ProxyProtocol::kRoute)
                SXProxyMgr::instance()->handleServerRequest(m);
        },
        Qt::BlockingQueuedConnection);
    std::atomic<bool> opened{false};
    VXDocRef appDoc = nullptr;
    SXProxyHost h;
    h.finishedLaunching = [] { return true; };
    h.minimisedToStayOpen = [] { return false; };
    h.hasOpenDocuments = [] { return false; };
    h.openDocument = [&](VXDocRef doc) {
        VXDocRelease(appDoc);
        appDoc = VXDocRetain(doc);
        // Set after appDoc, so the pump goes on only once the document has been taken over.
        opened = true;
        return VXResult(0);
    };
    h.targetDocument = [&] { return appDoc; };
    // No Done follows, so the run stays in its wait until the link breaks.
    h.switchToPlugin = [](SXPluginSwitchInfo&) { return true; };
    h.useModalProgress = [] { return false; };
    h.startWithLastUsedSettings = [] { return false; };
    h.showError = [](const QString&, const QString&, const QString&) {};
    h.quit = [] {};
    SXProxyMgr::instance()->setHost(h);

    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    std::atomic<bool> done{false};
    std::atomic<PIErr32> result{0};
    std::thread t([&] {
        result = host.playAutomation(kAutomation, nullptr, kPIDialogDisplay);
        done = true;
    });
    ASSERT_TRUE(pumpUntil([&] { return opened.load() || done.load(); }, 20000));
    EXPECT_FALSE(done.load());
    // Stands for the application's exit. The run must be past the delivery of the document and not
    // yet finished, which the two checks before this make certain.
    server->shutdown();
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 20000));
    t.join();
    EXPECT_EQ(result.load(), -128);
    EXPECT_EQ(host.doc.width, 40);
    SXProxyMgr::instance()->resetSession();
    // The lambdas refer to local variables of this test, so the manager must let go of them before
    // the function returns.
    SXProxyMgr::instance()->setHost(SXProxyHost());
    VXDocRelease(appDoc);
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
}

// The application goes away while the plug-in polls for "ready_to_run": the
// reconnects are bounded and the run ends (as cancelled) instead of polling
// forever.
TEST(ProxyReconnect, AnApplicationThatGoesAwayWhilePolledEndsTheRun) {
    VXQtServer* server = VXQtServer::sharedInstance();
    ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
    ASSERT_EQ(server->startListening(), 0);
    QObject::connect(
        server, &VXQtServer::serverRequest, qApp,
        [](VXQtServerMsg m) {
            if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == ProxyProtocol::kRoute)
                SXProxyMgr::instance()->handleServerRequest(m);
        },
        Qt::BlockingQueuedConnection);
    std::atomic<int> polls{0};
    SXProxyHost h;
    // Asked on each poll. The steady false keeps the plug-in in the stage before a document is
    // handed over, unlike in the test above.
    h.finishedLaunching = [&] {
        ++polls;
        return false; // never ready
    };
    h.minimisedToStayOpen = [] { return false; };
    h.hasOpenDocuments = [] { return false; };
    SXProxyMgr::instance()->setHost(h);

    PSTestHost host;
    ASSERT_TRUE(host.load(PSTestHost::DefaultLibraryPath()));
    host.doc = MakeDocument(Mode::RGB, 8, 40, 30, 5);
    std::atomic<bool> done{false};
    std::atomic<PIErr32> result{0};
    std::thread t([&] {
        result = host.playAutomation(kAutomation, nullptr, kPIDialogDisplay);
        done = true;
    });
    // Two polls show that the plug-in is really repeating its question and not just sending the
    // first one.
    ASSERT_TRUE(pumpUntil([&] { return polls.load() >= 2 || done.load(); }, 20000));
    EXPECT_FALSE(done.load());
    // The time runs from the loss of the server, so the limit below covers the reconnects and not
    // the start of the run.
    const auto start = std::chrono::steady_clock::now();
    server->shutdown();
    EXPECT_TRUE(pumpUntil([&] { return done.load(); }, 30000));
    t.join();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(result.load(), -128);
    EXPECT_LT(seconds, 20.0);
    SXProxyMgr::instance()->resetSession();
    SXProxyMgr::instance()->setHost(SXProxyHost());
    host.sendAutomation(kAutomation, kPICallerAccess, kPISelectorUnload);
}
