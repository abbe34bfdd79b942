// The real camera manager against our capture program's simulated camera:
// the program is launched from the program folder and waited for, the first
// camera opens, the program's messages become signals and boxes, and a
// program that dies, hangs or talks nonsense never hangs the GUI thread.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CameraProtocol.h"
#include "SXCameraMgr.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/CBaseRecord.h"
#include "vx/ipc/VXLink.h"
#include "vx/ipc/VXLocalServer.h"
#include "vx/widgets/TessolDialogSeam.h"

#include "qt_pump.h"

namespace {

using scalora_test::pumpUntil;

// Runs work on another thread, as the pane does, while this (GUI) thread
// keeps handling events; the GUI thread is never blocked meanwhile.
template <typename F> auto offGui(F work) {
    using R = decltype(work());
    R result{};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        result = work();
        done = true;
    });
    pumpUntil([&] { return done.load(); }, 600000);
    worker.join();
    return result;
}

std::mutex gLogLock;
std::vector<std::string> gLog;
void logSink(std::string_view entry, void*) {
    std::lock_guard<std::mutex> guard(gLogLock);
    gLog.emplace_back(entry);
}

CFRef<CFDictionaryRef> message(const char* name,
                               std::initializer_list<std::pair<const char*, int64_t>> ints = {}) {
    CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
    VXLinkDictSetString(d.get(), kParamMsgName, std::string(name));
    for (auto [k, v] : ints)
        VXLinkDictSetInt(d.get(), k, v);
    return CFRef<CFDictionaryRef>(d.release());
}

class CameraMgr : public ::testing::Test {
protected:
    void SetUp() override {
        mDir = QString::fromLocal8Bit(qgetenv("SCALORA_TEST_TMP"));
        if (mDir.isEmpty()) mDir = QDir::tempPath();
        mDir += QStringLiteral("/camera-") +
                QString::fromLatin1(::testing::UnitTest::GetInstance()->current_test_info()->name());
        QDir().mkpath(mDir + QStringLiteral("/pictures"));
        mPictures = QFileInfo(mDir + QStringLiteral("/pictures")).canonicalFilePath();

        mgr = SXCameraMgr::instance();
        ASSERT_EQ(mgr->loadCameraSettings(nullptr), 0);
        SXCameraMgr::Timings t;
        t.connectPauseMs = 50;
        t.connectTries = 200;
        t.launchPauseMs = 5;
        t.readyPollMs = 10;
        t.reconnectPauseMs = 20;
        t.readyTimeoutMs = 20000;
        mgr->setTimings(t);
        mgr->setProgramFolder(QStringLiteral(SCALORA_CAPTURE_FOLDER));

        TessolDialogSeam::setResponder([this](const TessolDialogRequest& r) {
            mBoxes.push_back(r);
            if (mOnBox) mOnBox();
            return int(QMessageBox::Ok);
        });
        mReceiver = new QObject;
        QObject::connect(
            mgr, &SXCameraMgr::cameraConnected, mReceiver, [this](QString id) { mConnected << id; },
            Qt::QueuedConnection);
        QObject::connect(mgr, &SXCameraMgr::cameraDisconnected, mReceiver,
                         [this](QString id) { mDisconnected << id; });
        QObject::connect(mgr, &SXCameraMgr::cameraSettingsChanged, mReceiver,
                         [this](QString, QStringList keys) { mChanges.push_back(keys); });
        QObject::connect(mgr, &SXCameraMgr::imagesAdded, mReceiver,
                         [this](QStringList p) { mImages.push_back(p); });
        QObject::connect(mgr, &SXCameraMgr::cameraAdded, mReceiver, [this] { ++mAdded; });
        QObject::connect(
            mgr, &SXCameraMgr::emergencyShutdown, mReceiver, [this] { ++mEmergencies; },
            Qt::DirectConnection);
        {
            std::lock_guard<std::mutex> guard(gLogLock);
            gLog.clear();
        }
        VXLogSetSink(logSink, nullptr);
    }

    void TearDown() override {
        mgr->stop();
        EXPECT_FALSE(mgr->isRunning()) << "the reader ended with the stop";
        delete mReceiver;
        TessolDialogSeam::setResponder({});
        VXLogSetSink(nullptr, nullptr);
        ::unsetenv("SCALORA_CAPTURE_SIMULATE");
        // The program unpublishes its port as it ends; the next test must
        // not find it on its way out.
        uint16_t port = 0;
        pumpUntil(
            [&] {
                return VXProductGetIPCPort2(VXProductGetProduct(kVXProductCapture, nullptr), 1, &port) != 0;
            },
            5000);
    }

    void script(const std::string& text) {
        const QString path = mDir + QStringLiteral("/camera.script");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
        f.close();
        ::setenv("SCALORA_CAPTURE_SIMULATE", path.toLocal8Bit().constData(), 1);
    }

    // start, the picture folder and the first camera, as the pane runs them.
    void openCamera(const std::string& text) {
        script(text);
        ASSERT_EQ(offGui([this] { return mgr->start(); }), 0);
        ASSERT_EQ(offGui([this] { return mgr->setPictureFolder(mPictures); }), 0);
        SXCameraResult r = offGui([this] { return mgr->openFirstCamera(); });
        ASSERT_EQ(r.code, 0);
        ASSERT_EQ(r.status, 0);
        ASSERT_NE(mgr->currentCamera(), nullptr);
    }

    bool logHas(const std::string& text) {
        std::lock_guard<std::mutex> guard(gLogLock);
        for (const auto& e : gLog)
            if (e.find(text) != std::string::npos) return true;
        return false;
    }
    size_t logIndex(const std::string& text) {
        std::lock_guard<std::mutex> guard(gLogLock);
        for (size_t i = 0; i < gLog.size(); ++i)
            if (gLog[i].find(text) != std::string::npos) return i;
        return SIZE_MAX;
    }

    // Fires and waits until n more boxes, changes or images came.
    void fireAndWait(const std::function<bool()>& until) {
        ASSERT_EQ(mgr->fire(), 0);
        ASSERT_TRUE(pumpUntil(until, 10000));
    }

    SXCameraMgr* mgr = nullptr;
    QString mDir, mPictures;
    QObject* mReceiver = nullptr;
    std::vector<TessolDialogRequest> mBoxes;
    std::function<void()> mOnBox;
    QStringList mConnected, mDisconnected;
    std::vector<QStringList> mChanges;
    std::vector<QStringList> mImages;
    int mAdded = 0;
    std::atomic<int> mEmergencies{0};
};

const char* const kCanon = "camera cam-1 0 Canon EOS 5D Mark II\n"
                           "field battery_level 80\nfield ae_mode 3\nfield iso_speed 5\nfield aperture 22\n";

TEST_F(CameraMgr, FirstConnectFailsThenTheProgramIsLaunchedWaitedForAndTheFirstCameraOpens) {
    openCamera(std::string(kCanon) + "not_ready 3\n");
    // The order of the connection sequence, as the log shows it.
    const size_t attempt = logIndex("Attempting Connection");
    const size_t launch = logIndex("CPSCtrlr::LaunchRemotePlugin");
    ASSERT_NE(attempt, SIZE_MAX);
    ASSERT_NE(launch, SIZE_MAX);
    EXPECT_LT(attempt, launch);
    EXPECT_TRUE(logHas("Launch Path - " SCALORA_CAPTURE_FOLDER "/VarnelCapture"));
    EXPECT_NE(mgr->processID(), 0);
    EXPECT_TRUE(VXProcessIsTrackedChild(mgr->processID()));
    ASSERT_TRUE(pumpUntil([&] { return !mConnected.isEmpty(); }));
    EXPECT_EQ(mConnected, QStringList{QStringLiteral("cam-1")});
    EXPECT_EQ(mgr->cameraLabel(), QStringLiteral("Canon EOS 5D Mark II (80% Bat)"));
    EXPECT_TRUE(mgr->isConnected());
    // start on a running manager does nothing.
    EXPECT_EQ(offGui([this] { return mgr->start(); }), 0);

    const int32_t pid = mgr->processID();
    mgr->stop();
    EXPECT_FALSE(mgr->isConnected());
    EXPECT_EQ(mgr->processID(), 0);
    // Our child was ended and reaped by the stop: nothing of it is left
    // to signal.
    EXPECT_FALSE(VXProcessIsAlive(pid));
    EXPECT_FALSE(VXProcessIsTrackedChild(pid));
}

TEST_F(CameraMgr, PropertyChangesWithAndWithoutAEModeGiveTheKeyLists) {
    openCamera(std::string(kCanon) + "on take_picture props iso_speed=12\n"
                                     "on take_picture props ae_mode=4 iso_speed=14\n"
                                     "on take_picture props iso_speed=14 aperture=22 unwatched_key=3\n"
                                     "on take_picture props battery_level=80 iso_speed=8 aperture=14\n");
    fireAndWait([&] { return mChanges.size() == 1; });
    EXPECT_EQ(mChanges[0], QStringList{QStringLiteral("iso_speed")});
    fireAndWait([&] { return mChanges.size() == 2; });
    EXPECT_TRUE(mChanges[1].isEmpty()) << "a new AE mode: every setting may have changed";
    fireAndWait([&] { return mChanges.size() == 3; });
    EXPECT_TRUE(mChanges[2].isEmpty()) << "the current values again: nothing appended";
    fireAndWait([&] { return mChanges.size() == 4; });
    EXPECT_EQ(mChanges[3], (QStringList{QStringLiteral("iso_speed"), QStringLiteral("aperture")}))
        << "in the watched keys' order";
    EXPECT_EQ(mgr->currentCamera()->isoSpeed(), 8);
    EXPECT_EQ(mgr->currentCamera()->aeMode(), 4);
}

TEST_F(CameraMgr, FailedTasksShowTheirTexts) {
    struct Row {
        const char* error;
        int task;
        const char* text;
    };
    const Row rows[] = {
        {"0x10000", 16, "Could not focus"},
        {"0x10000", 0, "The camera failed to take the picture because it could not focus."},
        {"0x20000", 0,
         "The camera failed to take the picture because it could not find room on the card to store the "
         "picture."},
        {"0x30000", 9, "Bulb shooting is not supported for this camera."},
        {"0x30000", 0, "Take Picture failed with error = 00030000."},
        {"0x60001", 0,
         "Camera is busy.  Please turn the camera off and wait until the camera no longer displays in the "
         "Tethered "
         "Shooting Pane before turning the camera back on."},
        {"0x70000", 0,
         "Setting the image quality is not available with Nikon cameras and Mac OS X 10.6 at this time."},
        {"0xB0000", 0, "You cannot take a picture because the mirror is up."},
        {"0xC0000", 0, "Battery Too Low."},
        {"0xABCD", 0, "Take Picture failed with error = 0000ABCD."},
        {"0x40000", 20, "Unknown failed with error = 00040000."},
        {"0xFFFF0001", 13, "Download Images failed with error = FFFF0001."},
    };
    std::string lines = kCanon;
    for (const Row& r : rows)
        lines += std::string("on take_picture fail ") + r.error + " " + std::to_string(r.task) + "\n";
    lines += "on take_picture auto_focus_needed\n";
    openCamera(lines);
    for (size_t i = 0; i < std::size(rows); ++i) {
        fireAndWait([&] { return mBoxes.size() == i + 1; });
        EXPECT_EQ(mBoxes[i].title, QStringLiteral("Camera Error"));
        EXPECT_EQ(mBoxes[i].text, QStringLiteral("Camera Error"));
        EXPECT_EQ(mBoxes[i].informativeText, QString::fromUtf8(rows[i].text)) << rows[i].error;
        EXPECT_EQ(mBoxes[i].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    }
    fireAndWait([&] { return mBoxes.size() == std::size(rows) + 1; });
    EXPECT_EQ(mBoxes.back().informativeText,
              QStringLiteral("Auto Focus needs to be turned on for this feature to work."));
}

TEST_F(CameraMgr, LowBatteryWarnsOncePerCamera) {
    openCamera(std::string(kCanon) + "on take_picture props battery_level=19\n"
                                     "on take_picture props battery_level=15\n"
                                     "on take_picture props battery_level=20\n"
                                     "on take_picture props battery_level=-1\n"
                                     "on take_picture props battery_level=19\n");
    fireAndWait([&] { return mChanges.size() == 1; });
    ASSERT_EQ(mBoxes.size(), 1u);
    EXPECT_EQ(mBoxes[0].title, QStringLiteral("Camera Battery Low"));
    EXPECT_EQ(mBoxes[0].informativeText,
              QStringLiteral("The camera batter level is low.  The current level is 19 percent"));
    fireAndWait([&] { return mChanges.size() == 2; });
    EXPECT_EQ(mBoxes.size(), 1u) << "once per camera";

    // The camera opened again (as after a reconnect): warned afresh, and
    // 20 or an unknown level (-1) are not low.
    SXCameraResult r = offGui([this] { return mgr->openFirstCamera(); });
    ASSERT_EQ(r.code, 0);
    mgr->checkBatteryLevel(); // the pane's check after the start: 15 percent
    EXPECT_EQ(mBoxes.size(), 2u);
    offGui([this] { return mgr->openFirstCamera(); });
    fireAndWait([&] { return mChanges.size() == 3; });
    fireAndWait([&] { return mChanges.size() == 4; });
    EXPECT_EQ(mBoxes.size(), 2u);
    fireAndWait([&] { return mChanges.size() == 5; });
    EXPECT_EQ(mBoxes.size(), 3u);
}

TEST_F(CameraMgr, CombosFillWithNikonTextsAndFollowTheAEMode) {
    openCamera("camera nik-1 1 Nikon D850\n"
               "field ae_mode 1\nfield aperture 22\nfield live_preview_af_mode 2\nfield white_balance 1\n"
               "field iso_speed 5\n"
               "avail aperture 22,14,999\navail iso_speed 5,8,5\n"
               "on take_picture props ae_mode=3\n");
    QComboBox aperture, af, wb, ae, iso, video, unknown;
    ASSERT_EQ(mgr->fillSettingCombo(&aperture, QStringLiteral("aperture")), 0);
    ASSERT_EQ(aperture.count(), 2);
    EXPECT_EQ(aperture.itemText(0), QStringLiteral("5.6"));
    EXPECT_EQ(aperture.itemText(1), QStringLiteral("2.8"));
    EXPECT_EQ(aperture.itemData(1).toInt(), 14);
    EXPECT_EQ(aperture.currentIndex(), 0);
    EXPECT_FALSE(aperture.isEnabled()) << "Program mode: the aperture is the camera's";

    ASSERT_EQ(mgr->fillSettingCombo(&af, QStringLiteral("live_preview_af_mode")), 0);
    EXPECT_EQ(af.currentText(), QStringLiteral("Normal Area"));
    ASSERT_EQ(mgr->fillSettingCombo(&wb, QStringLiteral("white_balance")), 0);
    EXPECT_EQ(wb.currentText(), QStringLiteral("Auto"));
    EXPECT_EQ(wb.itemText(18), QStringLiteral("Measure"));
    ASSERT_EQ(mgr->fillSettingCombo(&ae, QStringLiteral("ae_mode")), 0);
    EXPECT_EQ(ae.currentText(), QStringLiteral("Program"));
    EXPECT_FALSE(ae.isEnabled());
    ASSERT_EQ(mgr->fillSettingCombo(&iso, QStringLiteral("iso_speed")), 0);
    EXPECT_EQ(iso.count(), 3);
    EXPECT_EQ(iso.currentIndex(), 2) << "the last row of the current value";
    ASSERT_EQ(mgr->fillSettingCombo(&video, QStringLiteral("video_recording_size")), 0);
    EXPECT_EQ(video.count(), 0);
    unknown.addItem(QStringLiteral("stale"));
    EXPECT_EQ(mgr->fillSettingCombo(&unknown, QStringLiteral("no_such_setting")), kVXErrNotFound);
    EXPECT_EQ(unknown.count(), 0);

    // The camera goes to Aperture Priority: the list says "everything may
    // have changed" and the refilled box may be changed.
    fireAndWait([&] { return mChanges.size() == 1; });
    EXPECT_TRUE(mChanges[0].isEmpty());
    ASSERT_EQ(mgr->fillSettingCombo(&aperture, QStringLiteral("aperture")), 0);
    EXPECT_TRUE(aperture.isEnabled());
    ASSERT_EQ(mgr->fillSettingCombo(&ae, QStringLiteral("ae_mode")), 0);
    EXPECT_EQ(ae.currentText(), QStringLiteral("Aperture Priority"));
}

TEST_F(CameraMgr, APictureArrivesAsImagesAddedAndOnlyPicturesInTheFolderCount) {
    openCamera(std::string(kCanon) + "image_bytes 4096\non take_picture picture\n");
    fireAndWait([&] { return mImages.size() == 1; });
    ASSERT_EQ(mImages[0].size(), 1);
    QFileInfo picture(mImages[0][0]);
    EXPECT_TRUE(picture.isFile());
    EXPECT_EQ(picture.absolutePath(), mPictures);
    EXPECT_EQ(picture.size(), 4096);

    // Paths a peer may name that are not pictures of ours.
    const QString outside = mDir + QStringLiteral("/outside.jpg");
    QFile(outside).open(QIODevice::WriteOnly);
    QFile::link(outside, mPictures + QStringLiteral("/link.jpg"));
    QDir().mkpath(mPictures + QStringLiteral("/folder.jpg"));
    QFile(mPictures + QStringLiteral("/good.jpg")).open(QIODevice::WriteOnly);
    const QString rows[] = {
        outside,
        mPictures + QStringLiteral("/link.jpg"),
        mPictures + QStringLiteral("/folder.jpg"),
        mPictures + QStringLiteral("/missing.jpg"),
        mPictures + QStringLiteral("/../outside.jpg"),
        QStringLiteral("pictures/good.jpg"),
        QStringLiteral("/etc/passwd"),
    };
    for (const QString& path : rows) {
        CFRef<CFDictionaryRef> msg = message(CameraProtocol::kMsgImage);
        CFRef<CFMutableDictionaryRef> m(CFDictionaryCreateMutableCopy(nullptr, 0, msg.get()));
        CFRef<CFStringRef> p(VXQtCreateCFString(path));
        const void* items[] = {p.get()};
        CFRef<CFArrayRef> paths(CFArrayCreate(nullptr, items, 1, &kCFTypeArrayCallBacks));
        VXLinkDictSetValue(m.get(), CameraProtocol::kImagePaths, paths.get());
        mgr->handleCameraMsg(SXCameraMsgInfo(m.get()));
        EXPECT_EQ(mImages.size(), 1u) << path.toStdString();
    }
    // A good path among bad ones, and a non-string element.
    CFRef<CFMutableDictionaryRef> m(
        CFDictionaryCreateMutableCopy(nullptr, 0, message(CameraProtocol::kMsgImage).get()));
    CFRef<CFStringRef> good(VXQtCreateCFString(mPictures + QStringLiteral("/good.jpg")));
    CFRef<CFStringRef> bad(VXQtCreateCFString(outside));
    int32_t seven = 7;
    CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &seven));
    const void* items[] = {bad.get(), number.get(), good.get()};
    CFRef<CFArrayRef> paths(CFArrayCreate(nullptr, items, 3, &kCFTypeArrayCallBacks));
    VXLinkDictSetValue(m.get(), CameraProtocol::kImagePaths, paths.get());
    mgr->handleCameraMsg(SXCameraMsgInfo(m.get()));
    ASSERT_EQ(mImages.size(), 2u);
    EXPECT_EQ(mImages[1], QStringList{mPictures + QStringLiteral("/good.jpg")});
}

TEST_F(CameraMgr, ShutdownAddedDeletedAndUnknownMessages) {
    openCamera(std::string(kCanon) + "on take_picture shutdown\non take_picture cameras_added\n");
    CFRef<CFDictionaryRef> deleted = message(CameraProtocol::kMsgImagesDeleted, {{"all", 1}});
    mgr->handleCameraMsg(SXCameraMsgInfo(deleted.get()));
    mgr->handleCameraMsg(SXCameraMsgInfo(message("no_such_message").get()));
    mgr->handleCameraMsg(SXCameraMsgInfo(nullptr));
    EXPECT_NE(mgr->currentCamera(), nullptr);
    EXPECT_TRUE(mBoxes.empty());
    fireAndWait([&] { return mDisconnected.size() == 1; });
    EXPECT_EQ(mDisconnected[0], QStringLiteral("cam-1"));
    EXPECT_EQ(mgr->currentCamera(), nullptr);
    EXPECT_TRUE(mgr->isConnected()) << "the link stays up without a camera";
    EXPECT_EQ(mgr->fire(), 0); // the program is still there
    ASSERT_TRUE(pumpUntil([&] { return mAdded == 1; }));
}

TEST_F(CameraMgr, KillingTheProgramMidMessageEndsInEmergencyShutdownAndACleanStop) {
    openCamera(std::string(kCanon) + "on take_picture die_mid_message\n");
    // The reply may or may not beat the program's end; the message stream
    // breaks halfway through a message either way.
    mgr->fire();
    ASSERT_TRUE(pumpUntil([&] { return mEmergencies.load() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !mgr->isConnected(); }));
    EXPECT_TRUE(pumpUntil([&] { return !mgr->isRunning(); }, 5000)) << "the reader ended by itself";
    EXPECT_EQ(mgr->processID(), 0);
    EXPECT_EQ(mgr->fire(), kVXErrNoTargetLayer);
    mgr->stop(); // a second stop is harmless
    // The next start builds a new link and a new program.
    script(kCanon);
    ASSERT_EQ(offGui([this] { return mgr->start(); }), 0);
    EXPECT_EQ(offGui([this] { return mgr->openFirstCamera(); }).status, 0);
}

TEST_F(CameraMgr, AMessageBeyondTheLinksCapsIsRefusedAsABrokenLink) {
    openCamera(std::string(kCanon) + "on take_picture oversized_message\n");
    mgr->fire();
    ASSERT_TRUE(pumpUntil([&] { return mEmergencies.load() == 1; }));
    ASSERT_TRUE(pumpUntil([&] { return !mgr->isConnected(); }));
    EXPECT_TRUE(logHas("1040")) << "refused as a bad message, before its body";
}

// A program that refuses to run (here: a script it cannot read) ends at
// once; the start gives up then, not after every connection try.
TEST_F(CameraMgr, AProgramThatEndsAtItsStartEndsTheConnectionAttempt) {
    script("frobnicate\n");
    EXPECT_NE(offGui([this] { return mgr->start(); }), 0);
    EXPECT_TRUE(logHas("The capture program ended before it could be reached"));
    EXPECT_FALSE(mgr->isConnected());
}

TEST_F(CameraMgr, TheCameraMakeGoesToTheProgramAndTheSettings) {
    EXPECT_EQ(mgr->setCameraMake(0), 0); // without a link: only stored
    EXPECT_EQ(SXSettings::sharedInstance()->tetheredShootingMake(), 0);
    openCamera(kCanon);
    EXPECT_EQ(offGui([this] { return mgr->setCameraMake(1); }), 0);
    EXPECT_EQ(SXSettings::sharedInstance()->tetheredShootingMake(), 1);
    EXPECT_EQ(mgr->setCameraMake(0), 0);
}

// A stop ends the program before it returns: the next session (another
// camera make) starts a new program and never reaches the old one.
TEST_F(CameraMgr, AStopEndsTheProgramBeforeTheNextSessionStarts) {
    openCamera(kCanon);
    const int32_t first = mgr->processID();
    ASSERT_GT(first, 0);
    mgr->stop();
    EXPECT_FALSE(VXProcessIsAlive(first));
    QCoreApplication::processEvents();
    EXPECT_EQ(mEmergencies.load(), 0) << "the program ended by the stop is no emergency";
    script(kCanon);
    ASSERT_EQ(offGui([this] { return mgr->start(); }), 0);
    EXPECT_EQ(offGui([this] { return mgr->openFirstCamera(); }).status, 0);
    EXPECT_NE(mgr->processID(), first);
    EXPECT_TRUE(VXProcessIsAlive(mgr->processID()));
}

TEST_F(CameraMgr, AStopFromInsideAMessageBoxDoesNotWaitForTheReader) {
    openCamera(std::string(kCanon) + "on take_picture fail 0x20000 0\n");
    mOnBox = [this] { mgr->stop(); };
    fireAndWait([&] { return mBoxes.size() == 1; });
    EXPECT_FALSE(mgr->isConnected());
    EXPECT_TRUE(pumpUntil([&] { return !mgr->isRunning(); }, 5000));
    EXPECT_EQ(mEmergencies.load(), 0) << "a stop is no emergency";
}

TEST_F(CameraMgr, AStopWhileTheReaderWaitsForTheGUIThreadJoinsCleanly) {
    openCamera(kCanon);
    // A message arrives while the GUI thread is busy; stop is called
    // before the message could be handled.
    ASSERT_EQ(mgr->fire(), 0);
    QThread::msleep(300);
    mgr->stop();
    EXPECT_FALSE(mgr->isRunning());
    EXPECT_TRUE(mImages.empty()) << "a message left over from a stopped link is dropped";
}

TEST_F(CameraMgr, AProgramThatIsNeverReadyOrSilentIsGivenUpWithATimeout) {
    struct Row {
        const char* script;
        int commandTimeout;
    };
    const Row rows[] = {
        {"not_ready 100000000\n", 120},
        {"garbage get_camera_server_info\n", 120},
        {"silent get_camera_server_info\n", 1},
    };
    for (const Row& r : rows) {
        SXCameraMgr::Timings t = mgr->timings();
        t.readyTimeoutMs = 1500;
        t.commandTimeoutSeconds = r.commandTimeout;
        mgr->setTimings(t);
        script(std::string(kCanon) + r.script);
        EXPECT_EQ(offGui([this] { return mgr->start(); }), kVXErrTimedOut) << r.script;
        EXPECT_FALSE(mgr->isConnected());
        EXPECT_EQ(mgr->processID(), 0) << "the program launched for the start was ended";
        uint16_t port = 0;
        pumpUntil(
            [&] {
                return VXProductGetIPCPort2(VXProductGetProduct(kVXProductCapture, nullptr), 1, &port) != 0;
            },
            5000);
    }
}

TEST_F(CameraMgr, AMissingProgramFailsTheStartAfterTenLaunches) {
    mgr->setProgramFolder(mDir + QStringLiteral("/nowhere"));
    VXResult err = offGui([this] { return mgr->start(); });
    EXPECT_NE(err, 0);
    EXPECT_FALSE(mgr->isConnected());
    std::lock_guard<std::mutex> guard(gLogLock);
    int launches = 0;
    for (const auto& e : gLog)
        launches += e.find("CPSCtrlr::LaunchRemotePlugin") != std::string::npos;
    EXPECT_EQ(launches, 10);
}

// A capture program that another process started (here: this test process
// publishes the port itself) is not launched again; its id comes from the
// runtime file, and a stop ends it only when /proc says it is the capture
// program, so a process id that now names another program is left alone.
class StandIn : public VXLocalServer::Handler {
public:
    void handleRequest(VXServerConnectionRef, VXHttpMessageRef request, VXHttpMessageRef response) override {
        CFRef<CFMutableDictionaryRef> d(VXLinkDictCreate());
        if (VXCFStringToStd(VXHttpMessageGetParamCmd(request)) == "get_camera_server_info")
            VXLinkDictSetInt(d.get(), "server_ready", 1);
        VXHttpMessageSetContent(response, d.get());
    }
};

TEST_F(CameraMgr, ARunningProgramIsNotLaunchedAgainAndAnIdThatIsNotOursIsNotKilled) {
    StandIn standIn;
    VXLocalServer server;
    const std::string token = VXProductGenerateIPCToken();
    ASSERT_EQ(server.Start(token, &standIn), 0);
    VXProductRef capture = VXProductGetProduct(kVXProductCapture, nullptr);
    ASSERT_EQ(VXProductPublishIPCPort(capture, 1, server.Port(), token), 0);
    ASSERT_EQ(VXProductPublishIPCPort(capture, 2, server.Port(), token), 0);
    ASSERT_EQ(offGui([this] { return mgr->start(); }), 0);
    EXPECT_FALSE(logHas("CPSCtrlr::LaunchRemotePlugin"));
    EXPECT_EQ(mgr->processID(), VXProcessGetPID());
    mgr->stop(); // this process is not the capture program: it lives on
    EXPECT_TRUE(logHas("not ended: the process is not the capture program"));
    EXPECT_EQ(mgr->processID(), 0);
    VXProductUnpublishIPCPorts(capture);
    server.Stop();
}

TEST_F(CameraMgr, WithoutALinkOperationsDoNothingOrSay1006) {
    EXPECT_EQ(mgr->fire(), kVXErrNoTargetLayer);
    mgr->setISOSpeed(5);
    EXPECT_EQ(mgr->currentCamera(), nullptr);
    EXPECT_EQ(mgr->cameraLabel(), QString());
    EXPECT_FALSE(mgr->canUseBulbRemotely());
    EXPECT_EQ(mgr->setPictureFolder(mPictures), 0);
    EXPECT_EQ(mgr->pictureFolder().toString(), mPictures);
    QComboBox box;
    box.addItem(QStringLiteral("stale"));
    EXPECT_EQ(mgr->fillSettingCombo(&box, QStringLiteral("aperture")), 0);
    EXPECT_EQ(box.count(), 0);
}

TEST_F(CameraMgr, BulbQueriesFollowTheCameraDictionary) {
    openCamera("camera cam-1 0 Canon EOS 5D Mark II\nfield bulb_mode 1\nfield live_preview 0\n"
               "on take_picture props live_preview=1\n"
               "on take_picture props bulb_mode=2 shutter_speed=82 ae_mode=5\n");
    EXPECT_TRUE(mgr->canUseBulbRemotely());
    EXPECT_FALSE(mgr->isBulbOnCameraOnly());
    fireAndWait([&] { return mChanges.size() == 1; });
    EXPECT_FALSE(mgr->canUseBulbRemotely()) << "the 5D Mark II with live view on";
    fireAndWait([&] { return mChanges.size() == 2; });
    EXPECT_TRUE(mgr->isBulbOnCameraOnly());
    EXPECT_FALSE(mgr->canUseBulbRemotely());
}

} // namespace
