// A whole proxy session through the application's local server: the
// stand-in plug-in connects both streams, polls "server_info", sends
// "run_plugin" and serves its document; the proxy manager loads it, switches
// to the module and, when the module is left, finishes the session.

#include "SXProxyDoc.h"
#include "SXProxyMgr.h"
#include "SXProxyRunState.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QTimer>

#include <memory>
#include <thread>
#include <unistd.h>

#include "ProxyProtocol.h"
#include "ProxyTestClient.h"
#include "sxplugin.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXQtServer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/ipc/VXLink.h"
#include "vx/moduleframework/KMFPluginIDs.h"
#include "vx/moduleframework/KMFPreset.h"

#include "qt_pump.h"

namespace {

using scalora_test::pumpUntil;

using namespace ProxyProtocol;

// Drives one proxy session per startSession() call. The test body runs on the GUI thread and must
// keep pumping events, because the server hands each request to that thread. The plug-in's calls
// therefore come from other threads. The host callbacks set in SetUp() answer from the members
// below and record what the proxy manager asked for, so a test sets its answers first and reads
// the records after a wait.
class ProxySession : public ::testing::Test {
protected:
    // Starts the shared server once for the suite. A failed ASSERT here returns before the
    // connection is made, so no request would then reach the proxy manager.
    static void SetUpTestSuite() {
        VXQtServer* server = VXQtServer::sharedInstance();
        ASSERT_EQ(server->initialize(kVXProductGrowix), 0);
        ASSERT_EQ(server->startListening(), 0);
        // The blocking queued connection holds the emitting thread until the GUI thread's event
        // loop has run the lambda, so the reply is complete when the emission returns. Qt
        // deadlocks if such a signal is emitted from the receiver's own thread, and the sender
        // waits for as long as the GUI thread does not process events.
        QObject::connect(
            server, &VXQtServer::serverRequest, qApp,
            [](VXQtServerMsg m) {
                // Requests for another route are left untouched by this handler.
                if (VXCFStringToStd(VXHttpMessageGetUri(m.request())) == kRoute)
                    SXProxyMgr::instance()->handleServerRequest(m);
            },
            Qt::BlockingQueuedConnection);
    }
    static void TearDownTestSuite() { VXQtServer::sharedInstance()->shutdown(); }

    // Also called from within a test to put the default host back. It replaces only the callbacks:
    // counters and records such as mReadyAsks or mErrors keep their values.
    void SetUp() override {
        SXProxyHost host;
        // The counter goes up before the comparison, so polls one and two give 1 > 2 and 2 > 2,
        // both false, and poll three gives 3 > 2. It is not reset between sessions of one test, so
        // a later session is ready at its first poll.
        host.finishedLaunching = [this] { return ++mReadyAsks > 2; }; // ready from the third poll
        host.minimisedToStayOpen = [this] { return mMinimised; };
        host.hasOpenDocuments = [this] { return mInUse; };
        host.quit = [this] { ++mQuits; };
        // The fixture holds its own reference to the newest document. Opening another one drops
        // the former, and TearDown() drops the last, so mDoc can still be inspected after the
        // session has finished.
        host.openDocument = [this](VXDocRef doc) {
            VXDocRelease(mDoc);
            mDoc = VXDocRetain(doc);
            return VXResult(0);
        };
        host.targetDocument = [this] { return mDoc; };
        // Copies the values out during the call, so the checks do not depend on how long the
        // switch info lives. A switch without a preset gives empty data, which overwrites what an
        // earlier session recorded. Returning true reports that the module took the session.
        host.switchToPlugin = [this](SXPluginSwitchInfo& info) {
            mSwitchedTo = info.pluginID;
            mPersonality = info.personalityID;
            mBatch = info.batch;
            mPresetData = info.preset() ? info.preset()->settingsData() : QByteArray();
            return true;
        };
        // Ends the session straight away with the mode it is given, as there is no real module to
        // close. The tests use 1 for cancel and 2 for apply.
        host.endEditSession = [this](int mode) {
            mEndModes.push_back(mode);
            SXProxyMgr::instance()->finishSession(mode);
        };
        // Keeps the question's text for the test and answers yes unless mAnswerSave is cleared.
        host.askSave = [this](const QString&, const QString& text, const QString&) {
            mAsked = text;
            return mAnswerSave;
        };
        host.showError = [this](const QString&, const QString& text, const QString&) {
            mErrors.push_back(text);
        };
        host.useModalProgress = [this] { return mModal; };
        host.startWithLastUsedSettings = [this] { return mStartWithLastUsed; };
        SXProxyMgr::instance()->setHost(host);
    }
    // The order matters. The client's thread uses mClient and the fixture, so it is joined before
    // the client goes; destroying a std::thread that is still joinable would end the process. The
    // session is reset while its host is still set, and the host is then replaced because its
    // lambdas capture this fixture, which is destroyed after the test.
    void TearDown() override {
        if (mClientThread.joinable()) mClientThread.join();
        mClient.reset();
        SXProxyMgr::instance()->resetSession();
        SXProxyMgr::instance()->setHost(SXProxyHost());
        VXDocRelease(mDoc);
    }

    // Connects, polls until ready and sends "run_plugin" on a thread of its
    // own while this thread answers the server as the GUI thread does.
    void startSession(int32_t productType, const ProxyTestClient::Options& options = {},
                      const std::function<void(CRunInfo*)>& adjust = {}) {
        mClient = std::make_unique<ProxyTestClient>(options);
        // The product type and the adjust function are captured by value, because a failed wait
        // below returns from this function while the thread may still be running.
        mClientThread = std::thread([this, productType, adjust] {
            mConnectResult = mClient->connect();
            if (!mConnectResult) mConnectResult = mClient->waitUntilReady(40);
            // Leaves without setting mSent; the waiting thread notices a failed connection through
            // mConnectResult instead.
            if (mConnectResult) return;
            CRunInfo* run = new CRunInfo;
            run->mProductType = productType;
            run->mHostID = kHostPhotoshop;
            run->setPluginID(CFSTR("com.tessolsoftware.kmf.growixplugin"));
            // Runs after the defaults are filled in, so a test can override the host or plug-in ID
            // as well as add settings.
            if (adjust) adjust(run);
            mRunResult = mClient->runPlugin(run);
            run->Release();
            // Set last, so that mRunResult already holds its final value when the other thread
            // sees the flag.
            mSent = true;
        });
        // Events are pumped until the client's thread has no more requests to make, and only then
        // is it joined. A test that starts several sessions must clear mSent before each one: a
        // flag left set would end this wait at once, and join() would block the GUI thread that
        // the client's requests need. A failed ASSERT leaves only this helper, not the calling
        // test.
        ASSERT_TRUE(pumpUntil([this] { return mSent.load() || mConnectResult != 0; }));
        mClientThread.join();
        ASSERT_EQ(mConnectResult, 0);
        ASSERT_EQ(mRunResult, 0);
    }
    // True for a module switch as well as for an error message, so the caller still has to check
    // which one came. Both records must be empty beforehand, or the wait ends on those of an
    // earlier session.
    bool waitForModule() {
        return pumpUntil([this] { return !mSwitchedTo.isEmpty() || !mErrors.empty(); });
    }
    // Waits for the client's own view of the end, which can come later than the return of
    // finishSession().
    bool waitFinished() {
        return pumpUntil([this] { return mClient->finished(); });
    }

    std::unique_ptr<ProxyTestClient> mClient;
    std::thread mClientThread;
    // These are atomic because the client's thread writes them while the GUI thread polls them.
    std::atomic<bool> mSent{false};
    std::atomic<VXResult> mConnectResult{0}, mRunResult{0};
    int mReadyAsks = 0;
    // Answers for the host callbacks, changed by a test before the step that asks for them; mBatch
    // is the exception, a record of the last module switch.
    bool mMinimised = false, mInUse = false, mModal = false, mAnswerSave = true, mBatch = false;
    bool mStartWithLastUsed = true;
    int mQuits = 0;
    // An owned reference, replaced by the openDocument callback and released in TearDown().
    VXDocRef mDoc = nullptr;
    QString mSwitchedTo, mPersonality, mAsked;
    QByteArray mPresetData;
    // One entry for each call of endEditSession, so a test can prove that the module was ended
    // exactly once and in which mode.
    std::vector<int> mEndModes;
    std::vector<QString> mErrors;
};

} // namespace

TEST_F(ProxySession, ResizeProductAppliesWithRunCompletedResizeDocAndProxyFinished) {
    mModal = true; // the read runs on its own thread under the shared progress
    startSession(kProductTypeGrowix);
    EXPECT_GE(mClient->polls(), 3);                  // polled until ready
    // The limit lies a little under 250 ms to allow for timer inaccuracy.
    EXPECT_GE(mClient->meanPollIntervalMs(), 240.0); // a quarter second apart
    ASSERT_TRUE(waitForModule());
    EXPECT_TRUE(mErrors.empty());
    EXPECT_EQ(mSwitchedTo, QStringLiteral("com.tessolsoftware.kmf.growixplugin"));
    EXPECT_FALSE(mBatch);
    ASSERT_NE(mDoc, nullptr);
    // No options were passed, so the size, the depth and the layer ID expected here are the test
    // client's defaults.
    EXPECT_EQ(VXDocGetBounds(mDoc).width, 301);
    EXPECT_EQ(VXDocGetBounds(mDoc).height, 203);
    EXPECT_EQ(VXDocGetDepth(mDoc), 16);
    EXPECT_EQ(SXProxyMgr::instance()->docTargetLayerID(), 7);
    EXPECT_TRUE(SXProxyMgr::instance()->sessionRunning());

    // Leaving the module with apply, as the plug-in manager does.
    SXProxyRunState state;
    // The state object was only just created and was given nothing, yet it knows of the run: it
    // reports the shared manager's session, which is why it also turns false once that session has
    // finished.
    EXPECT_TRUE(state.hasProxyRun());
    KMFPreset* preset = new KMFPreset(QByteArray("resize settings"));
    state.storeSessionSettings(preset);
    // The test gives up its reference before asking for the settings, so what was stored must not
    // depend on the caller keeping the preset.
    preset->Release();
    EXPECT_TRUE(state.proxyHasSessionSettings());
    state.finishProxySession(nullptr, 2);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(mClient->pluginResult(), 0);
    EXPECT_EQ(mClient->finishingSequence(),
              (std::vector<std::string>{kRunCompleted, kResizeDoc, kProxyFinished}));
    // This product hands its result over through the resize command, so no pixels are written back
    // as tiles.
    EXPECT_EQ(mClient->countOf(kSetImageTile), 0);
    EXPECT_FALSE(SXProxyMgr::instance()->sessionRunning());
    EXPECT_FALSE(state.hasProxyRun());
}

TEST_F(ProxySession, OtherProductsWriteTheChangedLayerBackInsideATransaction) {
    ProxyTestClient::Options o;
    // Neither 97 nor 61 is a multiple of 40: steps of 40 leave 17 columns and 21 rows over, so the
    // write-back has to cope with a remainder in both directions.
    o.width = 97;
    o.height = 61;
    o.outTile = 40;
    startSession(3, o);
    ASSERT_TRUE(waitForModule());
    ASSERT_NE(mDoc, nullptr);
    // The module changes the target layer: a white 10 x 10 square.
    VXLayerRef layer = VXDocGetTargetLayer(mDoc);
    VXImageFill(VXLayerGetImage(layer), 0xFF, nullptr);
    // The write-back is for changed layers, so the direct pixel edit has to be flagged by hand.
    VXLayerSetDirty(layer, true);
    EXPECT_EQ(SXProxyMgr::instance()->finishSession(2), 0);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(mClient->pluginResult(), 0);
    EXPECT_EQ(mClient->finishingSequence(),
              (std::vector<std::string>{kRunCompleted, kBeginImageTransaction, kSetImageTile,
                                        kEndImageTransaction, kProxyFinished}));
    // The first and the last pixel of the 97 x 61 image are read, so a lost remainder at the right
    // or bottom edge would show. White is 32768 and not 65535 because Photoshop's 16-bit samples
    // run from 0 to 32768.
    EXPECT_EQ(mClient->writtenSample(0, 0, 0), 32768);
    EXPECT_EQ(mClient->writtenSample(96, 60, 2), 32768);
}

TEST_F(ProxySession, CancelEndsWithProxyFinishedAndMinus128Only) {
    startSession(kProductTypeGrowix);
    ASSERT_TRUE(waitForModule());
    // Remembers how many commands the load took, so that the comparison at the end covers only
    // what the cancel caused.
    const size_t before = mClient->commands().size();
    // The plug-in asks to cancel; the module session ends with cancel.
    std::atomic<VXResult> cancel{1};
    // The call waits for a reply that the GUI thread has to produce, so it runs on its own thread
    // while this one pumps events.
    std::thread t([&] { cancel = mClient->api()->proxyCancel(); });
    ASSERT_TRUE(pumpUntil([&] { return cancel.load() != 1; }));
    t.join();
    EXPECT_EQ(cancel.load(), 0);
    ASSERT_TRUE(waitFinished());
    // The cancel travels through the endEditSession callback, which records mode 1 and then
    // finishes the session with it.
    EXPECT_EQ(mEndModes, std::vector<int>{1});
    EXPECT_EQ(mClient->pluginResult(), kResultCancelled);
    const std::vector<std::string> all = mClient->commands();
    // Drops the commands of the load from the copied list. What remains must be the final message
    // alone: a cancelled run reports no completion and writes nothing.
    std::vector<std::string> after(all.begin() + long(before), all.end());
    EXPECT_EQ(after, std::vector<std::string>{kProxyFinished});
}

// Each case makes one finishing command fail. The steps after it are skipped, except for those
// that close something: a failed tile is still followed by the end of the transaction, and each
// sequence ends with the final message.
TEST_F(ProxySession, FailuresWhileFinishingStillSendProxyFinishedWithANonZeroResult) {
    struct Case {
        const char* name;
        const char* failing;
        int32_t productType;
        std::vector<std::string> sequence;
    } cases[] = {
        {"run_completed fails", kRunCompleted, kProductTypeGrowix, {kRunCompleted, kProxyFinished}},
        {"resize_doc fails", kResizeDoc, kProductTypeGrowix, {kRunCompleted, kResizeDoc, kProxyFinished}},
        {"write-back fails",
         kSetImageTile,
         3,
         {kRunCompleted, kBeginImageTransaction, kSetImageTile, kEndImageTransaction, kProxyFinished}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The records of the previous round would satisfy the waits at once, so they are cleared
        // before the next session starts.
        mSwitchedTo.clear();
        mSent = false;
        startSession(c.productType);
        ASSERT_TRUE(waitForModule());
        // Armed only after the module has been reached, so the connection and the load run
        // undisturbed.
        mClient->failCommand(c.failing);
        // Gives the write-back case a changed layer to send. The resize cases expect no tile even
        // with this flag set.
        VXLayerSetDirty(VXDocGetTargetLayer(mDoc), true);
        EXPECT_NE(SXProxyMgr::instance()->finishSession(2), 0);
        ASSERT_TRUE(waitFinished());
        EXPECT_NE(mClient->pluginResult(), 0);
        // The plug-in must be able to tell a failure from the user's cancel, so the result may be
        // neither 0 nor the cancel code.
        EXPECT_NE(mClient->pluginResult(), kResultCancelled);
        EXPECT_EQ(mClient->finishingSequence(), c.sequence);
        EXPECT_FALSE(SXProxyMgr::instance()->sessionRunning());
        mClient.reset();
    }
}

// The cases share one session and depend on their order. The second run is refused because the
// first is still active, the apply request then ends that session, and only after that does the
// final request lead to quitting.
TEST_F(ProxySession, EveryRequestOfThePluginAsTheApplicationAnswersIt) {
    startSession(kProductTypeGrowix);
    ASSERT_TRUE(waitForModule());
    CRemotePluginAPI* api = mClient->api();
    struct Case {
        const char* command;
        std::function<VXResult()> call;
        std::function<bool()> check;
    } cases[] = {
        {kServerInfo,
         [&] {
             // Each variable starts as the opposite of the expected answer, so a value the reply
             // fails to fill in turns into 99 rather than passing by chance.
             bool inUse = true, ready = false, nonRGB = false;
             VXResult r = api->serverInfo(&inUse, &ready, &nonRGB);
             return r ? r : (!inUse && ready && nonRGB ? 0 : 99);
         },
         [] { return true; }},
        {kGetProcessPid,
         [&] {
             // The server lives in the test's own process, so the ID it reports must equal
             // getpid().
             int32_t pid = 0;
             VXResult r = api->processID(&pid);
             return r ? r : (pid == int32_t(::getpid()) ? 0 : 99);
         },
         [] { return true; }},
        // A second run during the session is refused (and logged); the
        // session goes on with its own document.
        {kRunPlugin,
         [&] {
             CRunInfo* run = new CRunInfo;
             // The message is built by hand because the refusal has to be read from the reply
             // itself.
             CHTTPMessage* req =
                 new CHTTPMessage(kHTTPMethodPost, CFSTR("plugin_proxy"), CFSTR("run_plugin"));
             CFRef<CFDictionaryRef> d(run->toDictionary());
             req->SetContent(d);
             CHTTPMessage* resp = new CHTTPMessage(CHTTPMessage::kResponse);
             VXResult r = api->SendRequest(req, resp);
             // Two results are involved: r tells whether the exchange worked, and the reply
             // carries the application's verdict. The case passes, with 0, only if the exchange
             // succeeded and the verdict is the failure code.
             if (!r) r = VXLinkReplyResult(resp->GetMessage()) == kVXLinkFailed ? 0 : 99;
             req->Release();
             resp->Release();
             run->Release();
             return r;
         },
         [&] {
             // The product type must still be the one the first run was started with, which shows
             // that the refused run did not replace the run information.
             return SXProxyMgr::instance()->sessionRunning() &&
                    SXProxyMgr::instance()->runInfo()->mProductType == 8;
         }},
        {kApplyChanges, [&] { return api->applyChanges(); },
         [&] {
             // The apply request asks the user through askSave, the default answer is yes, and the
             // module therefore ends once with mode 2. The check pumps events itself because the
             // session may finish after the reply has been sent.
             return pumpUntil([&] { return mClient->finished(); }, 5000) &&
                    mAsked.contains(QStringLiteral("save changes")) && mEndModes == std::vector<int>{2};
         }},
        {kProxyFinished, [&] { return api->proxyFinished(); },
         [&] { return pumpUntil([&] { return mQuits == 1; }, 2000); }},
        {"no_such_command",
         [&] {
             CHTTPMessage* req =
                 new CHTTPMessage(kHTTPMethodPost, CFSTR("plugin_proxy"), CFSTR("no_such_command"));
             CHTTPMessage* resp = new CHTTPMessage(CHTTPMessage::kResponse);
             VXResult r = api->SendRequest(req, resp);
             // An unknown command is not an error of the exchange: it succeeds, and the reply
             // simply has no response content.
             if (!r && resp->GetResponse()) r = 99; // an empty reply
             req->Release();
             resp->Release();
             return r;
         },
         [] { return true; }},
    };
    for (const auto& c : cases) {
        std::atomic<VXResult> result{12345};
        // The call runs on a second thread, since it waits for the GUI thread, but the check runs
        // on this one, where it may pump events. The value 12345 marks a result that has not
        // arrived.
        std::thread t([&] { result = c.call(); });
        ASSERT_TRUE(pumpUntil([&] { return result.load() != 12345; })) << c.command;
        t.join();
        EXPECT_EQ(result.load(), 0) << c.command;
        EXPECT_TRUE(c.check()) << c.command;
    }
    // Minimised to stay open after a host session: "proxy_finished" does not quit.
    mMinimised = true;
    std::atomic<VXResult> result{12345};
    std::thread t([&] { result = api->proxyFinished(); });
    ASSERT_TRUE(pumpUntil([&] { return result.load() != 12345; }));
    t.join();
    // The condition is never true, so this just processes events for 100 ms and gives a wrongly
    // queued quit the time to show up.
    pumpUntil([] { return false; }, 100);
    // The one quit counted here is that of the earlier case in the loop.
    EXPECT_EQ(mQuits, 1);
}

TEST_F(ProxySession, ModulesOfTheEditModuleSwitchWithTheirPersonalityAndSettings) {
    KMFPreset* preset = new KMFPreset(QByteArray("develop settings"));
    preset->setExtendedData(QByteArray("extended"));
    // Packs the settings and the extended data into the single block that a run can carry; the
    // manager has to split it again.
    const QByteArray combined = SXProxyMgr::combinedSettingsData(preset);
    preset->Release();
    startSession(10, {}, [&](CRunInfo* run) {
        run->setPluginID(kVXKMFPluginIDDevelop);
        CFRef<CFDataRef> d(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(combined.constData()), combined.size()));
        run->setScriptingParams(d);
        // Together with the settings, this value makes the run a batch run, as the check of mBatch
        // below expects.
        run->mDisplayOptions = 2;
    });
    ASSERT_TRUE(waitForModule());
    // The plug-in asked for one module of the edit module, so the switch goes to the containing
    // module and the requested ID is passed on as the personality.
    EXPECT_EQ(mSwitchedTo, QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDProcess)));
    EXPECT_EQ(mPersonality, QString::fromStdString(VXCFStringToStd(kVXKMFPluginIDDevelop)));
    // Only the plain part comes back as settings data; the extended part must not be left attached
    // to it.
    EXPECT_EQ(mPresetData, QByteArray("develop settings"));
    EXPECT_TRUE(mBatch);
    EXPECT_FALSE(SXProxyMgr::instance()->hasSessionSettings()); // taken into the preset
}

TEST_F(ProxySession, AFailedLoadTellsTheUserAndQuits) {
    ProxyTestClient::Options o;
    o.fault = ProxyTestClient::Fault::ShortTileData;
    startSession(kProductTypeGrowix, o);
    // Returns because of the error message here, not because of a module switch.
    ASSERT_TRUE(waitForModule());
    ASSERT_EQ(mErrors.size(), 1u);
    EXPECT_EQ(mErrors.front(), QStringLiteral("The document failed to load."));
    // Nothing is pumped in between, so the quit must already have been requested when the message
    // is seen.
    EXPECT_EQ(mQuits, 1);
    EXPECT_TRUE(mSwitchedTo.isEmpty());
}

// A session that no module takes (the switch fails, the settings cannot be
// read, the document cannot be loaded) still ends with "proxy_finished" and
// a non-zero result that is not the user's cancel; a later cancel of the
// plug-in finds no session and changes nothing.
TEST_F(ProxySession, ASessionNoModuleTookStillEndsWithProxyFinishedAndAFailure) {
    struct Case {
        const char* name;
        bool switchFails;
        bool badSettings;
        ProxyTestClient::Fault fault;
    } cases[] = {
        {"switch fails", true, false, ProxyTestClient::Fault::None},
        {"settings unreadable", false, true, ProxyTestClient::Fault::None},
        {"load fails", false, false, ProxyTestClient::Fault::ShortTileData},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Works on a copy of the host so that only the switch callback changes. The replacement
        // refers to a local of this round, which is why the default host is put back before the
        // round ends.
        SXProxyHost host = SXProxyMgr::instance()->host();
        bool asked = false;
        if (c.switchFails)
            host.switchToPlugin = [&](SXPluginSwitchInfo&) {
                asked = true;
                return false;
            };
        SXProxyMgr::instance()->setHost(host);
        mErrors.clear();
        mSent = false;
        ProxyTestClient::Options o;
        o.fault = c.fault;
        startSession(kProductTypeGrowix, o, [&](CRunInfo* run) {
            if (!c.badSettings) return;
            // Combined settings cut short: the extended part's length runs
            // past the end.
            KMFPreset* preset = new KMFPreset(QByteArray("settings"));
            preset->setExtendedData(QByteArray("extended"));
            QByteArray cut = SXProxyMgr::combinedSettingsData(preset);
            preset->Release();
            // The extended part is 8 bytes long; with the last byte gone, its stored length still
            // says 8 while 7 are left.
            cut.chop(1);
            CFRef<CFDataRef> d(
                CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(cut.constData()), cut.size()));
            run->setScriptingParams(d);
            run->mDisplayOptions = 2;
        });
        // Waits for the end of the session and not for a module, because in these cases none takes
        // it.
        ASSERT_TRUE(waitFinished());
        EXPECT_NE(mClient->pluginResult(), 0);
        EXPECT_NE(mClient->pluginResult(), kResultCancelled);
        EXPECT_FALSE(SXProxyMgr::instance()->sessionRunning());
        EXPECT_EQ(asked, c.switchFails);
        // Only the failed load shows the user a message; a failed switch and unreadable settings
        // are reported to the plug-in alone.
        EXPECT_EQ(mErrors.size(), c.fault == ProxyTestClient::Fault::None ? 0u : 1u);
        std::atomic<VXResult> cancel{1};
        // Only the arrival of an answer matters for this late cancel, so its value is not
        // compared.
        std::thread t([&] { cancel = mClient->api()->proxyCancel(); });
        ASSERT_TRUE(pumpUntil([&] { return cancel.load() != 1; }));
        t.join();
        EXPECT_FALSE(SXProxyMgr::instance()->sessionRunning());
        mClient.reset();
        mEndModes.clear();
        SetUp(); // the default host again
    }
}

// Speaks to the server over a single hand-made stream instead of through the test client, so the
// application has no second stream on which it could send its own commands back.
TEST_F(ProxySession, ARunFromAPeerWithoutAMessageStreamIsRefused) {
    uint16_t port = 0;
    ASSERT_EQ(
        VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelPlugin, &port), 0);
    VXSocketRef socket = VXSocketCreate();
    ASSERT_EQ(VXSocketSetAddressHostName(socket, "127.0.0.1", port), 0);
    VXStreamRef stream = VXStreamCreateForSocket(socket);
    ASSERT_EQ(VXStreamOpen(stream), 0); // picks up the launch token
    CRunInfo* run = new CRunInfo;
    // The dictionary is built from the run information first and is held by its own reference, so
    // the run can be released before the request is sent.
    CFRef<CFDictionaryRef> body(run->toDictionary());
    run->Release();
    VXHttpMessageRef request = VXHttpMessageCreateRequest(CFSTR("plugin_proxy"), CFSTR("run_plugin"));
    VXHttpMessageSetContent(request, body);
    VXHttpMessageRef response = VXHttpMessageCreateResponse();
    std::atomic<VXResult> result{12345};
    std::thread t([&] { result = VXLinkTransact(stream, nullptr, request, response); });
    ASSERT_TRUE(pumpUntil([&] { return result.load() != 12345; }));
    t.join();
    EXPECT_EQ(result.load(), 0);
    // The exchange itself works and returns 0; the refusal is found in the reply.
    EXPECT_EQ(VXLinkReplyResult(response), kVXLinkFailed);
    EXPECT_FALSE(SXProxyMgr::instance()->sessionRunning());
    // Leaves time for a quit that must not come: a refused peer may not close the application.
    pumpUntil([] { return false; }, 100);
    EXPECT_EQ(mQuits, 0);
    VXHttpMessageRelease(request);
    VXHttpMessageRelease(response);
    VXStreamRelease(stream);
    VXSocketRelease(socket);
}

// Both kinds of slash separate folders, whatever system the path came from, and only the last part
// is used. "a/b/.." ends in ".." and "dir/" in nothing, so both fall back to "document", as do
// names with a line break or a colon. Accented letters and emoji are kept.
TEST(SXProxyMgrNames, HostPathsBecomeAPlainFileName) {
    struct Case {
        const char* path;
        const char* name;
    } cases[] = {{"/Users/a/Pictures/photo.tif", "photo.tif"},
                 {"C:\\Users\\a\\photo.psd", "photo.psd"},
                 {"../../etc/passwd", "passwd"},
                 {"..", "document"},
                 {"a/b/..", "document"},
                 {"", "document"},
                 {"dir/", "document"},
                 {"bad\nname.jpg", "document"},
                 {"C:photo.jpg", "document"},
                 {"caf\xC3\xA9 \xF0\x9F\x98\x80.jpg", "caf\xC3\xA9 \xF0\x9F\x98\x80.jpg"}};
    for (const auto& c : cases)
        EXPECT_EQ(SXProxyMgr::temporaryNameFor(QString::fromUtf8(c.path)), QString::fromUtf8(c.name))
            << c.path;
}

TEST_F(ProxySession, EightBitHostIsWorkedOnAt16BitsAndItsThreeStateMaskGoesBackOrdinary) {
    ProxyTestClient::Options o;
    o.depth = 8;
    o.width = 45;
    o.height = 33;
    o.withMask = true;
    startSession(3, o);
    ASSERT_TRUE(waitForModule());
    ASSERT_NE(mDoc, nullptr);
    EXPECT_EQ(VXDocGetDepth(mDoc), 16);
    EXPECT_EQ(VXDocGetOptions(mDoc), 2);
    VXLayerRef layer = VXDocGetTargetLayer(mDoc);
    ASSERT_EQ(VXImageGetDepth(VXLayerGetImage(layer)), 16);
    uint16_t v = 0;
    VXImageRead2(VXLayerGetImage(layer), VXRect{5, 7, 1, 1}, 1, 1, &v, 2, 0);
    // Multiplying by 257 spreads 0 to 255 exactly over 0 to 65535: 255 becomes 65535 and 128
    // becomes 32896, which is 0x8080.
    EXPECT_EQ(v, mClient->hostSample(5, 7, 1) * 257u);
    // The module left a three-state mask with an undecided band.
    VXMaskRef mask = VXLayerGetLayerMask(layer);
    ASSERT_NE(mask, nullptr);
    // The first value is the undecided level itself. The second is neither black, white nor
    // undecided, and has to be brought to the undecided level too.
    const uint16_t band = 0x8000, stray = 0x1234;
    VXImageWrite2(VXMaskGetImage(mask), VXRect{0, 0, 1, 1}, 0, 0, &band, 2, 0);
    VXImageWrite2(VXMaskGetImage(mask), VXRect{1, 0, 1, 1}, 0, 0, &stray, 2, 0);
    VXMaskSetTrimask(mask, true);
    VXLayerSetDirty(layer, true);
    EXPECT_EQ(SXProxyMgr::instance()->finishSession(2), 0);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(mClient->pluginResult(), 0);
    // Finishing the session clears the three-state flag on the document's own mask. The mask is
    // fetched from the layer again rather than through the earlier reference.
    EXPECT_FALSE(VXMaskGetTrimask(VXLayerGetLayerMask(layer)));
    uint16_t got[2] = {};
    VXImageRead2(VXMaskGetImage(VXLayerGetLayerMask(layer)), VXRect{0, 0, 2, 1}, 0, 0, got, 4, 0);
    EXPECT_EQ(got[0], 0x8000);
    EXPECT_EQ(got[1], 0x8000);
    // The layer's pixels went back at the host's 8 bits, as they came.
    EXPECT_EQ(mClient->writtenSample(5, 7, 1), int64_t(mClient->hostSample(5, 7, 1)));
    EXPECT_EQ(mClient->writtenSample(44, 32, 3), int64_t(mClient->hostSample(44, 32, 3)));
}

TEST_F(ProxySession, AFileBasedHostSendsItsFileAndGetsTheResultAsJpeg) {
    // The host's photo: a 40 x 30 8-bit JPEG, mid grey.
    const QString dir = QString::fromLocal8Bit(qgetenv("SCALORA_TEST_TMP"));
    const QString path = (dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/host-photo.jpg");
    {
        VXImageRef image = nullptr;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 40, 30}, 8, 3, kVXColorSpaceRGB, 0,
                                           kVXImageInterleaved, &image),
                  0);
        VXImageFill(image, 0x80);
        VXDocRef doc =
            VXDocCreateWithParams(VXRect{0, 0, 40, 30}, kVXColorSpaceRGB, 8, 3, kVXDensityUnitInch, 72, 72);
        VXLayerRef layer =
            VXLayerCreateWithParams("Background", kVXColorSpaceRGB, 8, VXRect{0, 0, 40, 30}, 0, 0);
        VXLayerSetImage(layer, image);
        VXDocAddLayer(doc, layer, -1, 0);
        // The document is still saved after this, so it must hold the layer itself; the local
        // references are dropped here.
        VXLayerRelease(layer);
        VXImageRelease(image);
        ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, nullptr, doc,
                                       nullptr),
                  0);
        VXDocRelease(doc);
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ProxyTestClient::Options o;
    // A path in Windows form, while the bytes are supplied separately: the application has to ask
    // for the contents instead of opening the path.
    o.filePath = "C:\\Users\\host\\Pictures\\photo.jpg";
    o.fileContents.assign(bytes.constBegin(), bytes.constEnd());
    startSession(3, o, [](CRunInfo* run) { run->mHostID = kHostFileBased; });
    ASSERT_TRUE(waitForModule());
    ASSERT_TRUE(mErrors.empty());
    ASSERT_NE(mDoc, nullptr);
    EXPECT_EQ(VXDocGetBounds(mDoc).width, 40);
    EXPECT_EQ(VXDocGetDepth(mDoc), 16); // read for 16-bit work
    EXPECT_EQ(VXDocGetOptions(mDoc), 2);
    // Checked before anything is applied, so it covers the load: the document came from the file
    // and no image information or tile was requested.
    EXPECT_EQ(mClient->countOf(kGetImageInfo), 0);
    EXPECT_EQ(mClient->countOf(kGetImageTile), 0);

    // The module whitens the photo; apply sends it back as JPEG data.
    VXLayerRef target = VXDocGetTargetLayer(mDoc);
    ASSERT_NE(target, nullptr);
    VXImageFill(VXLayerGetImage(target), 0xFF);
    VXLayerSetDirty(target, true);
    EXPECT_EQ(SXProxyMgr::instance()->finishSession(2), 0);
    ASSERT_TRUE(waitFinished());
    EXPECT_EQ(mClient->pluginResult(), 0);
    // No tiles at all: the file, then the finishing sequence.
    EXPECT_EQ(mClient->finishingSequence(),
              (std::vector<std::string>{kGetDocFilePath, kGetDocFileContents, kRunCompleted, kSaveJpegData,
                                        kProxyFinished}));
    const std::vector<uint8_t> jpeg = mClient->jpegReceived();
    ASSERT_GT(jpeg.size(), 2u);
    EXPECT_EQ(VXImageFormatGetTypeFromData(jpeg.data(), jpeg.size()), kVXImageFormatJPEG);
    VXDocRef back = nullptr;
    ASSERT_EQ(VXImageFormatCreateDocFromStream(jpeg.data(), jpeg.size(), kVXImageFormatJPEG, nullptr, &back),
              0);
    EXPECT_EQ(VXDocGetBounds(back).width, 40);
    EXPECT_EQ(VXDocGetBounds(back).height, 30);
    // Reads channels 0 to 2 of the centre pixel. White may come back slightly darker from lossy
    // JPEG compression, hence 250 and not 255.
    uint8_t px[3] = {};
    // Falls back to the first layer if the decoded document has no target layer.
    VXImageRead2(VXLayerGetImage(VXDocGetTargetLayer(back) ? VXDocGetTargetLayer(back)
                                                           : VXDocGetLayerAtIndex(back, 0)),
                 VXRect{20, 15, 1, 1}, 0, 2, px, 3, 0);
    EXPECT_GE(px[0], 250);
    EXPECT_GE(px[2], 250);
    VXDocRelease(back);
}

// Only exact black and exact white survive the conversion; any other level in the table becomes
// the middle one. In the 16-bit row, 0x00FF and 0xFF00 each contain one full and one empty byte,
// so a conversion that looked at single bytes would get them wrong.
TEST(SXProxyDocMasks, ThreeStateMasksBecomeOrdinaryOnPrivatePixels) {
    struct Case {
        int32_t depth;
        std::vector<uint32_t> in, out;
    } cases[] = {
        {8, {0, 0xFF, 0x80, 0x01, 0xFE}, {0, 0xFF, 0x80, 0x80, 0x80}},
        {16, {0, 0xFFFF, 0x8000, 0x00FF, 0xFF00}, {0, 0xFFFF, 0x8000, 0x8000, 0x8000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        const int32_t w = int32_t(c.in.size());
        // One row with one pixel for each value of the case.
        VXLayerRef layer = VXLayerCreateWithParams("L", kVXColorSpaceRGB, c.depth, VXRect{0, 0, w, 1}, 1, 0);
        ASSERT_EQ(VXLayerCreateLayerMask(layer), 0);
        VXMaskRef mask = VXLayerGetLayerMask(layer);
        for (int32_t x = 0; x < w; ++x) {
            // Both widths are prepared, and the write below takes the one that matches the mask's
            // depth.
            const uint16_t v16 = uint16_t(c.in[size_t(x)]);
            const uint8_t v8 = uint8_t(c.in[size_t(x)]);
            VXImageWrite2(VXMaskGetImage(mask), VXRect{x, 0, 1, 1}, 0, 0,
                          c.depth == 16 ? static_cast<const void*>(&v16) : &v8, 0, 0);
        }
        VXMaskSetTrimask(mask, true);
        // A copy of the layer (as an undo state holds) shares the pixels.
        VXLayerRef copy = nullptr;
        ASSERT_EQ(VXLayerCreateCopy(layer, &copy), 0);
        // The copy is converted while the original still shares its pixels, so the conversion has
        // to give the copy pixels of its own before it changes them. Otherwise an undo state would
        // change along with the layer.
        ASSERT_EQ(SXProxyDoc::convertTrimaskToPlain(VXLayerGetLayerMask(copy)), 0);
        EXPECT_FALSE(VXMaskGetTrimask(VXLayerGetLayerMask(copy)));
        EXPECT_TRUE(VXMaskGetTrimask(mask));
        for (int32_t x = 0; x < w; ++x) {
            uint16_t got = 0, kept = 0;
            VXImageRead2(VXMaskGetImage(VXLayerGetLayerMask(copy)), VXRect{x, 0, 1, 1}, 0, 0, &got, 0, 0);
            VXImageRead2(VXMaskGetImage(mask), VXRect{x, 0, 1, 1}, 0, 0, &kept, 0, 0);
            // An 8-bit read fills a single byte of the variable, so only the low byte is compared
            // in that case.
            const uint32_t g = c.depth == 16 ? got : (got & 0xFF), k = c.depth == 16 ? kept : (kept & 0xFF);
            EXPECT_EQ(g, c.out[size_t(x)]) << x;
            EXPECT_EQ(k, c.in[size_t(x)]) << x; // the shared original is untouched
        }
        VXLayerRelease(copy);
        VXLayerRelease(layer);
    }
}

TEST_F(ProxySession, ARunWithoutSettingsStartsFromTheProductsLastUsedPreset) {
    CRunInfo* probe = new CRunInfo;
    probe->mProductType = kProductTypeGrowix;
    const QString recent = SXProxyMgr::recentlyUsedPresetPath(probe);
    probe->mProductType = 0; // no product: no place to look
    EXPECT_TRUE(SXProxyMgr::recentlyUsedPresetPath(probe).isEmpty());
    probe->Release();
    ASSERT_TRUE(recent.endsWith(QStringLiteral("/Presets/Recently Used/Recently Used 1.VXResize")))
        << recent.toStdString();
    // The folder may not exist yet on a fresh machine, and opening the file for writing would not
    // create it.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(recent).absolutePath()));
    QFile file(recent);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("recent resize settings");
    file.close();

    struct Case {
        const char* name;
        bool settingOn;
        const char* runSettings;
        QByteArray expected;
    } cases[] = {
        {"setting on", true, nullptr, "recent resize settings"},
        {"setting off", false, nullptr, QByteArray()},
        {"the run's own settings win", true, "run settings", "run settings"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Must be set before the session starts, because the host callback reads it while the
        // module is being prepared.
        mStartWithLastUsed = c.settingOn;
        mSwitchedTo.clear();
        mPresetData.clear();
        mSent = false;
        startSession(kProductTypeGrowix, {}, [&](CRunInfo* run) {
            // Without settings the run is left as it is, which is the situation that makes the
            // manager look for the last used preset.
            if (!c.runSettings) return;
            CFRef<CFDataRef> d(CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(c.runSettings),
                                            CFIndex(strlen(c.runSettings))));
            run->setScriptingParams(d);
        });
        ASSERT_TRUE(waitForModule());
        EXPECT_EQ(mPresetData, c.expected);
        EXPECT_FALSE(mBatch); // the module shows its window
        // Ends with cancel, as only the start of the module matters here.
        SXProxyMgr::instance()->finishSession(1);
        ASSERT_TRUE(waitFinished());
        mClient.reset();
    }
    // Removes the preset so that sessions of other tests do not start from it.
    QFile::remove(recent);
}
