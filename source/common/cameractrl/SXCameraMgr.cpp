/*
 * Runs a tethered camera session through a separate capture program reached over a local port.
 * start connects to a running program or launches one, waits until it answers as ready, then
 * starts this object's own thread, whose run loop reads messages. Each message is answered at once
 * and passed by a blocking signal to the manager's thread, where handleCameraMsg updates the
 * camera's fields, emits signals or shows a box. mAPI is the manager's link and is null while
 * stopped; the reader holds its own reference to it. The atomic mStopping tells the reader a
 * deliberate stop from a broken link.
 */
#include "SXCameraMgr.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSignalBlocker>

#include <chrono>
#include <csignal>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "vx/framework/VXQtThreads.h"
#include "CameraProtocol.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/ipc/VXLink.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolMessageBox.h"

using namespace CameraProtocol;

namespace {

constexpr const char* kLogCategory = "Proxy";

using CHTTPMessageOwner = VXHandle<CHTTPMessage*, CCameraRelease<CHTTPMessage>>;

// Zero and negative times return at once, so a timing can be set to 0 to drop a wait.
void pause(int ms) {
    if (ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// The table files, in loading order.
const char* const kTableFiles[] = {
    "AEModeValues.plist",         "ApertureValues.plist",     "AutoFocusModeValues.plist",
    "ErrorValues.plist",          "ExposureCompValues.plist", "ISOSpeedValues.plist",
    "LiveViewAFModeValues.plist", "QualityValues.plist",      "SaveToValues.plist",
    "ShootingModeValues.plist",   "ShutterValues.plist",      "VideoRecordingSizeValues.plist",
    "WhiteBalanceValues.plist",
};

// A null string becomes an empty QString, so callers can pass a camera's name or id without
// checking it first.
QString cfText(CFStringRef text) {
    return text ? VXQtStringFromCF(text) : QString();
}

} // namespace

// Static libraries need their resources registered by name, outside any
// namespace.
static void initCameraTableResources() {
    Q_INIT_RESOURCE(cameratables);
}

// ---------------------------------------------------------------------------

SXCameraMsgInfo::SXCameraMsgInfo(CFDictionaryRef msg) : mMsg(msg) {
    // Each copy holds its own retain, because a message crosses from the reader to the manager's
    // thread while the CHTTPMessage it came from belongs to one turn of the reader's loop.
    if (mMsg) CFRetain(mMsg);
}

SXCameraMsgInfo::SXCameraMsgInfo(const SXCameraMsgInfo& other) : mMsg(other.mMsg) {
    if (mMsg) CFRetain(mMsg);
}

SXCameraMsgInfo& SXCameraMsgInfo::operator=(const SXCameraMsgInfo& other) {
    // The new dictionary is retained before the old one is released. On self-assignment both are
    // the same object, and the other order could free it before it is stored again.
    if (other.mMsg) CFRetain(other.mMsg);
    if (mMsg) CFRelease(mMsg);
    mMsg = other.mMsg;
    return *this;
}

SXCameraMsgInfo::~SXCameraMsgInfo() {
    if (mMsg) CFRelease(mMsg);
}

// ---------------------------------------------------------------------------

SXCameraMgr* SXCameraMgr::instance() {
    // Never destroyed: the reader thread may still be ending when the
    // application quits.
    static SXCameraMgr* manager = new SXCameraMgr;
    return manager;
}

SXCameraMgr::SXCameraMgr() {
    // The product handle is what the later port queries are made against, both for connecting and
    // for finding the program's process id.
    mProduct = VXProductGetProduct(kVXProductCapture, nullptr);
    // Qt must know the type by name before a queued signal can copy it into an event for another
    // thread.
    qRegisterMetaType<SXCameraMsgInfo>("SXCameraMsgInfo");
}

SXCameraMgr::~SXCameraMgr() {
    // The reader is joined before the tables and the members go, since destroying a QThread object
    // that is still running ends the process.
    stop();
    for (SXCameraSettings* table : mSettings)
        table->Release();
}

// The camera fields that mergeChangedProperties copies from a message; a key not listed here is
// ignored even when the program sends it. The order also sets the order of the change list given
// to cameraSettingsChanged.
const QStringList& SXCameraMgr::watchedKeys() {
    static const QStringList keys = {
        "iso_speed",
        "iso_speed_avail",
        "aperture",
        "aperture_avail",
        "ae_mode",
        "quality",
        "white_balance",
        "white_balance_avail",
        "exposure_compensation",
        "exposure_compensation_avail",
        "shutter_speed",
        "shutter_speed_avail",
        "auto_focus_mode",
        "save_to",
        "live_preview",
        "live_preview_af_mode",
        "exposure_mode",
        "exposure_time",
        "intervalometer_mode",
        "bracketing_mode",
        "delay_time",
        "available_shots",
        "video_mode",
        "video_recording",
        "shooting_limit",
        "shooting_mode",
        "can_change_shooting_mode",
        "continuous_mode",
        "continuous_shooting_num",
        "disk_free_bytes",
        "battery_level",
        "bulb_mode",
        "live_preview_af",
    };
    return keys;
}

QString SXCameraMgr::programFolder() const {
    // Launching and the identity check before a kill both build the program's path from this
    // folder, so changing it while a program found running is still in use makes
    // isOurCaptureProgram refuse that program.
    return mProgramFolder.isEmpty() ? QCoreApplication::applicationDirPath() : mProgramFolder;
}

// --- Tables ------------------------------------------------------------------

VXResult SXCameraMgr::loadCameraSettings(KMFHost* host) {
    // A null host is accepted: boxes then have no parent and usage events are not sent.
    mHost = host;
    // The manager outlives any window: a host whose window is gone parents
    // no box.
    if (QWidget* window = host ? host->mainWindow() : nullptr)
        connect(window, &QObject::destroyed, this, [this, host] {
            if (mHost == host) mHost = nullptr;
        });
    return loadCameraTables();
}

// Loads the tables one by one and stops at the first failure. Tables stored before the failure
// stay in mSettings, so a failed call can leave a mix of new and older tables.
VXResult SXCameraMgr::loadCameraTables() {
    initCameraTableResources();
    for (const char* file : kTableFiles) {
        SXCameraSettingsOwner table(new SXCameraSettings);
        // The table logged its own failure; the half-built table goes with
        // its owner and the remaining files are not read.
        if (VXResult err = table.get()->load(QString::fromLatin1(file), mTableFolder)) return err;
        // Tables are filed under the field name they carry, not the file name, and
        // fillSettingCombo looks them up by that key. Loading again replaces the entry, so the
        // map's reference to the old table is given up first; release then hands the new table's
        // reference to the map.
        const QString field = table.get()->field();
        if (SXCameraSettings* old = mSettings.value(field, nullptr)) old->Release();
        mSettings.insert(field, table.release());
    }
    return kVXNoErr;
}

// --- Starting ----------------------------------------------------------------

VXResult SXCameraMgr::start() {
    // A non-null mAPI means a link is up or being set up, so a second start changes nothing.
    if (mAPI) return kVXNoErr;
    // A reader left by an emergency stop ends as soon as its blocked signal
    // returned; a new one cannot start before it did.
    if (isRunning() && QThread::currentThread() != this) wait();
    // The link object has to exist before connectionSequence, which uses it for every request;
    // stopLink clears it again on failure.
    mAPI = new CCameraAPI;
    mAPI->setCommandTimeout(mTimings.commandTimeoutSeconds);
    // Blocking delivery makes the reader wait until the handler has returned, so messages are
    // handled one at a time and in order. It would deadlock if emitted on the manager's own
    // thread; both signals are emitted only from run. The connections are kept so that stopLink
    // can remove exactly these two.
    mConnections << connect(this, &SXCameraMgr::cameraMsg, this, &SXCameraMgr::handleCameraMsg,
                            Qt::BlockingQueuedConnection);
    mConnections << connect(this, &SXCameraMgr::emergencyShutdown, this,
                            &SXCameraMgr::handleEmergencyShutdown, Qt::BlockingQueuedConnection);
    VXResult err = connectionSequence();
    if (err) {
        // A link that never came up is not kept: the next start tries
        // afresh instead of answering 0 over a dead link, and a program we
        // launched for it is ended.
        stopLink(false);
        // A cancelled start is returned to the caller like any other error but is not logged as
        // one.
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
    }
    return err;
}

// Makes one attempt. The port is asked for anew each time, so a port that becomes known between
// two tries is picked up; port 0 counts as not found.
VXResult SXCameraMgr::connectOnce() {
    uint16_t port = 0;
    if (VXResult err = VXProductGetIPCPort2(mProduct, 1, &port)) return err;
    if (port == 0) return kVXErrNotFound;
    return mAPI->Connect(CFSTR("localhost"), port);
}

VXResult SXCameraMgr::connectWithRetries(int count) {
    VXResult err = kVXErrNotFound;
    for (int i = 0; i < count; ++i) {
        // The pause falls between tries, not before the first: 5 tries make 4 pauses. A count of 0
        // tries nothing and returns kVXErrNotFound.
        if (i > 0) pause(mTimings.connectPauseMs);
        err = connectOnce();
        if (!err) return kVXNoErr;
        // The program we started has ended (it refused to run): nobody will
        // ever answer, so the user is not kept waiting for the last try.
        if (mLaunchedByUs && mProcessID > 0 && !VXProcessIsAlive(mProcessID)) {
            VXLogWithParams(kVXLogError, kLogCategory, kVXErrNotFound,
                            "The capture program ended before it could be reached");
            return kVXErrNotFound;
        }
    }
    return err;
}

// Starts the capture program and returns on the first launch that succeeds. Success means only
// that a process exists; connectWithRetries and waitUntilReady find out whether it answers.
VXResult SXCameraMgr::launchProgram() {
    VXResult err = kVXNoErr;
    for (int i = 0; i < mTimings.launchTries; ++i) {
        VXLogWithParams(kVXLogTrace, kLogCategory, 0, "CPSCtrlr::LaunchRemotePlugin");
        const QString path = QDir(programFolder()).filePath(QString::fromLatin1(kCaptureProgram));
        CFRef<CFURLRef> url(VXQtPath(path).createCFURL());
        if (!url) return VX_LOG_EVENT(kVXErrNoMemory);
        VXLogWithParams(kVXLogTrace, kLogCategory, 0, "Launch Path - %s", path.toUtf8().constData());
        int32_t pid = 0;
        err = VXProcessLaunchApplication2(url.get(), nullptr, 0x10200, &pid);
        if (!err) {
            // The id and the flag belong together: endProgram reads both to choose between ending
            // a tracked child and checking a foreign process first.
            mProcessID = pid;
            mLaunchedByUs = true;
            return kVXNoErr;
        }
        VXLogWithParams(kVXLogTrace, kLogCategory, err, "Launch Error");
        pause(mTimings.launchPauseMs);
    }
    return err;
}

// Asks the program for its state until it reports ready. A good answer that is not ready leads to
// another poll, a broken link to a reconnect, and any other error ends the wait at once.
VXResult SXCameraMgr::waitUntilReady() {
    using Clock = std::chrono::steady_clock;
    // The steady clock is unaffected by changes to the system time. The deadline is tested before
    // each request, so a request already under way can run past it.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(mTimings.readyTimeoutMs);
    for (;;) {
        if (Clock::now() >= deadline) {
            // A trace line of the sequence; start logs the failure itself.
            VXLogWithParams(kVXLogTrace, kLogCategory, kVXErrTimedOut,
                            "GetServerInfo gave up: the capture program was not ready in %d ms",
                            mTimings.readyTimeoutMs);
            return kVXErrTimedOut;
        }
        bool ready = false;
        VXResult err = mAPI->getServerInfo(&ready);
        if (!err && ready) return kVXNoErr;
        if (!err) {
            pause(mTimings.readyPollMs);
        } else if (VXLinkIsBroken(err)) {
            // The dead connection is closed before a new one is opened on the same link object.
            // The result of the new attempt is not looked at here; the next getServerInfo shows
            // how the link stands, and the deadline bounds the loop.
            mAPI->Disconnect();
            pause(mTimings.reconnectPauseMs);
            connectOnce();
        } else {
            VXLogWithParams(kVXLogTrace, kLogCategory, err, "GetServerInfo error finished GetServerInfo");
            return err;
        }
    }
}

// A program that is already running is tried once before one is launched, so the usual several
// tries are spent only on a program that has just been started. Errors go back to start, which
// cleans up and logs.
VXResult SXCameraMgr::connectionSequence() {
    VXLogWithParams(kVXLogTrace, kLogCategory, 0, "Attempting Connection");
    if (connectWithRetries(1) != kVXNoErr) {
        if (VXResult err = launchProgram()) return err;
        if (VXResult err = connectWithRetries(mTimings.connectTries)) return err;
    }
    if (VXResult err = waitUntilReady()) return err;
    // Must be cleared before the thread starts: an earlier stopLink left it true, and run returns
    // immediately when it finds it set.
    mStopping = false;
    mAPI->setLocalClientInfo();
    // The reader's own reference: stop may drop the manager's while a read
    // is blocked.
    mAPI->AddRef();
    mReaderLink = mAPI;
    if (!VXQtThreads::start(this)) {
        // The thread did not start, so run will not take over the reference added above; it is
        // given back here.
        mReaderLink = nullptr;
        mAPI->Release();
        return VXLogEvent(kVXErrSystemObject, __FILE__, __LINE__);
    }
    // A zero id means the program was not launched by this session. Its id is looked up so that it
    // can be ended later, and the flag stays false so that endProgram checks the process before
    // signalling it.
    if (mProcessID == 0) {
        int32_t pid = 0;
        uint16_t port = 0;
        if (VXProductGetIPCPort2(mProduct, 2, &pid, &port) == kVXNoErr) mProcessID = pid;
        mLaunchedByUs = false;
    }
    return kVXNoErr;
}

// --- Session -----------------------------------------------------------------

VXResult SXCameraMgr::setCameraMake(int32_t make) {
    // The program is asked first, and a make it refuses is not written to the settings. Without a
    // link only the setting is stored.
    if (mAPI) {
        if (VXResult err = mAPI->setCameraMake(make)) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            return err;
        }
    }
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setTetheredShootingMake(make);
    return kVXNoErr;
}

VXResult SXCameraMgr::setPictureFolder(const VXQtPath& folder) {
    // The folder is stored only after the program has accepted it. On failure the old folder stays
    // in force, and acceptedImagePaths goes on checking pictures against it.
    if (mAPI) {
        CFRef<CFURLRef> url(folder.createCFURL());
        if (VXResult err = mAPI->setPictureFolderPath(url.get())) {
            if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
            return err;
        }
    }
    std::lock_guard<std::mutex> guard(mFolderLock);
    mPictureFolder = folder;
    return kVXNoErr;
}

VXQtPath SXCameraMgr::pictureFolder() const {
    // The copy is made under the lock, so a caller gets either the old or the new folder whole,
    // even if another thread is setting it.
    std::lock_guard<std::mutex> guard(mFolderLock);
    return mPictureFolder;
}

SXCameraResult SXCameraMgr::openFirstCamera() {
    SXCameraResult result;
    // Opening a camera allows one new low-battery warning.
    mBatteryWarned = false;
    if (!mAPI) {
        result.code = VX_LOG_EVENT(kVXErrNoTargetLayer);
        result.status = SXCameraResult::kNoCameras;
        result.kind = SXCameraResult::kKindConnectFailed;
        return result;
    }
    std::vector<CClientCameraOwner> cameras;
    if (VXResult err = mAPI->getCameras(&cameras)) {
        result.code = err;
        result.status = SXCameraResult::kNoCameras;
        result.kind = SXCameraResult::kKindListFailed;
        return result;
    }
    if (cameras.empty()) {
        // With no camera listed the count itself is not used; only a failure of the request
        // changes the result.
        int32_t total = 0;
        if (VXResult err = mAPI->imageCount(&total)) {
            result.code = err;
            result.status = SXCameraResult::kNoCameras;
            result.kind = SXCameraResult::kKindListFailed;
            return result;
        }
    } else {
        CFStringRef id = cameras.front().get()->cameraID();
        if (VXResult err = mAPI->openSession(id)) {
            result.code = err;
            // The error's class decides between two outcomes: kErrorNotSupported says that this
            // camera cannot be used, while any other class is reported as a session that could not
            // be opened.
            result.status = CCameraAPI::errorClass(static_cast<uint32_t>(err)) == kErrorNotSupported
                                ? SXCameraResult::kNotSupported
                                : SXCameraResult::kNoSession;
            result.kind = result.status == SXCameraResult::kNotSupported ? SXCameraResult::kKindNotSupported
                                                                         : SXCameraResult::kKindOpenFailed;
            return result;
        }
        emit cameraConnected(cfText(id));
    }
    mAPI->setPreviewSize(mPreviewWidth, mPreviewHeight);
    // Live view is started here only for a camera that is already in video mode. With an empty
    // camera list there may be no current camera, hence the null check.
    if (CClientCamera* camera = mAPI->currentCamera(); camera && camera->isVideoMode()) {
        mAPI->kickStartLiveView();
        mAPI->getLiveViewPicture(mPreviewWidth, mPreviewHeight);
    }
    return result;
}

// --- Stopping ----------------------------------------------------------------

bool SXCameraMgr::isOurCaptureProgram(int32_t pid) const {
    // A process id from the runtime file may by now belong to another
    // program: only the capture program of our program folder is ended.
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    // readlink does not end the text with a zero, so one byte of the buffer is kept for it. A
    // process that is gone or whose link may not be read gives n <= 0 and counts as not ours.
    ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    if (n <= 0) return false;
    target[n] = '\0';
    // The link in /proc holds a resolved path, so the expected path must be resolved too or a
    // symlinked program folder would never match. If the program file does not exist the expected
    // path is empty and the answer is false.
    const QString expected =
        QFileInfo(QDir(programFolder()).filePath(QString::fromLatin1(kCaptureProgram))).canonicalFilePath();
    return !expected.isEmpty() && QString::fromUtf8(target) == expected;
}

// Asks the capture program to end and returns the id that still has to be waited for, or 0 when
// there is nothing to wait for.
int32_t SXCameraMgr::endProgram() {
    // Both members are cleared as they are read, so a second stop finds no id and signals nothing.
    const int32_t pid = std::exchange(mProcessID, 0);
    const bool ours = std::exchange(mLaunchedByUs, false);
    if (pid <= 0) return 0;
    if (ours) {
        // Our own child: VXProcessKill refuses an id it no longer tracks and
        // reaps one that has ended, so a reused id is never signalled.
        if (!VXProcessIsTrackedChild(pid) || VXProcessKill(pid) != kVXNoErr) return 0;
        // A child still tracked after the kill has not been reaped yet, so its id goes back to the
        // caller for waitForProgramEnd.
        return VXProcessIsTrackedChild(pid) ? pid : 0;
    }
    if (!isOurCaptureProgram(pid)) {
        VXLogWithParams(kVXLogTrace, kLogCategory, 0,
                        "Capture program %d not ended: the process is not the capture program", pid);
        return 0;
    }
    if (::kill(pid, SIGTERM) != 0) {
        VXLogEvent(errno, __FILE__, __LINE__);
        return 0;
    }
    return pid;
}

void SXCameraMgr::waitForProgramEnd(int32_t pid) {
    if (pid <= 0) return;
    // Waits at most 3 seconds, looking every 10 milliseconds, so a program that does not react
    // cannot hold up the stop for good.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (VXProcessIsAlive(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (VXProcessIsTrackedChild(pid)) VXProcessKill(pid); // reaped once it has ended
}

// Takes the session down in a fixed order: mark the stop, end the program, cut the signals, drop
// the link, then wait for the reader and the program. With join false the last two waits are left
// out, which a caller must do when the reader is itself waiting for it.
void SXCameraMgr::stopLink(bool join) {
    // Stopping before the program is ended: the reader takes the broken
    // stream for the stop it is, never for an emergency (which would stop
    // the session started next).
    mStopping = true;
    const int32_t ending = endProgram();
    for (const QMetaObject::Connection& c : mConnections)
        disconnect(c);
    mConnections.clear();
    if (mAPI) {
        // Disconnecting comes before the release so that the shared link is closed for the reader
        // as well. The reader's own reference keeps the object alive until run returns.
        mAPI->Disconnect();
        mAPI->Release();
        mAPI = nullptr;
    }
    // While a message handler is active, for example with a box open, the reader waits for that
    // handler, so joining it here would never finish. The program has been told to end by then,
    // but its end is not awaited either.
    if (!join || mInReaderCall || QThread::currentThread() == this) return;
    if (isRunning()) {
        // Only queued calls to this object are delivered during the wait, so user input and events
        // of other objects do not run in the middle of a stop.
        if (QThread::currentThread() == thread()) {
            // The reader may be waiting in a blocking signal for this
            // thread: deliver it (the handler sees mStopping and returns)
            // while waiting.
            while (!wait(20))
                QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        } else {
            wait();
        }
    }
    // The program ends before a next session may start (another camera
    // make): that one must never reach the old program on its port.
    waitForProgramEnd(ending);
}

void SXCameraMgr::stop() {
    stopLink(true);
}

void SXCameraMgr::handleEmergencyShutdown() {
    // Runs inside the reader's own blocking signal: never waits for it.
    stopLink(false);
}

namespace {

// Marks a handler that the reader waits for.
struct ReaderCall {
    // The former value is put back at the end instead of false, so leaving an inner handler would
    // not clear the mark of an outer one.
    explicit ReaderCall(bool* flag) : mFlag(flag), mWas(std::exchange(*flag, true)) {}
    ~ReaderCall() { *mFlag = mWas; }
    bool* mFlag;
    bool mWas;
};

} // namespace

// --- Reader ------------------------------------------------------------------

void SXCameraMgr::run() {
    // Takes over the reference that connectionSequence added, and the owner gives it back on every
    // return below. The reader uses this link and not mAPI, which stopLink may set to null
    // meanwhile.
    CCameraAPIOwner link(std::exchange(mReaderLink, nullptr));
    if (mStopping.load() || !link) return;
    for (;;) {
        CHTTPMessageOwner message(new CHTTPMessage(CHTTPMessage::kRequest));
        VXResult err = link.get()->ReadRequest(message.get());
        if (!err) {
            // The answer goes out before the message is handled, so the program is not kept
            // waiting while a handler shows a box.
            CHTTPMessageOwner answer(new CHTTPMessage(CHTTPMessage::kResponse));
            err = link.get()->SendResponse(answer.get());
        }
        // Returns only after the handler has finished, or at once if the connections have been
        // removed. The message info retains the dictionary for the journey.
        if (!err) emit cameraMsg(SXCameraMsgInfo(message.get()->GetResponse()));
        // Checked before the error, because a deliberate stop also breaks the read. It also
        // catches a stop made by the handler just called.
        if (mStopping.load()) return;
        if (err) {
            // The program ended, reset the link or sent what the link refuses
            // (a malformed or oversized message): the link is gone.
            VXLogWithParams(kVXLogError, kLogCategory, err, "Camera message stream broken");
            emit emergencyShutdown();
            return;
        }
    }
}

// --- Messages ----------------------------------------------------------------

QStringList SXCameraMgr::acceptedImagePaths(CFArrayRef paths) const {
    // Filters the paths named in an image message down to those imagesAdded may carry. A null
    // array gives an empty list, and refused entries are counted so that one log line covers the
    // whole message.
    QStringList accepted;
    if (!paths) return accepted;
    // A picture folder that does not exist resolves to an empty string, and then every path is
    // refused.
    const QString folder = QFileInfo(pictureFolder().toString()).canonicalFilePath();
    int refused = 0;
    for (CFIndex i = 0, n = CFArrayGetCount(paths); i < n; ++i) {
        auto text = static_cast<CFStringRef>(CFArrayGetValueAtIndex(paths, i));
        // The type is checked before the entry is used as text, since an array from a message can
        // hold other objects.
        if (CFGetTypeID(text) != CFStringGetTypeID()) {
            ++refused;
            continue;
        }
        // Only a picture that exists as a regular file inside the picture
        // folder is handed on; the peer names paths, and a path elsewhere
        // (or a link out of the folder) is not a picture it took for us.
        const QString path = VXQtStringFromCF(text);
        // Resolving removes links and ".." before the comparison. With the folder /a/shots, the
        // path /a/shots/../x.jpg becomes /a/x.jpg and is refused; the slash added to the folder
        // also keeps out /a/shots2/x.jpg.
        const QString canonical = QFileInfo(path).canonicalFilePath();
        struct stat st {};
        if (folder.isEmpty() || canonical.isEmpty() || !QFileInfo(path).isAbsolute() ||
            !canonical.startsWith(folder + QLatin1Char('/')) ||
            ::lstat(canonical.toLocal8Bit().constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
            ++refused;
            continue;
        }
        // The resolved path is passed on, not the one received, so what was checked is what the
        // receiver opens.
        accepted << VXQtPath(canonical).platformSpecificPath();
    }
    if (refused)
        VXLogWithParams(kVXLogError, kLogCategory, kVXErrBadMessage,
                        "live_view_image: %d image path(s) refused (not a file inside the picture folder)",
                        refused);
    return accepted;
}

void SXCameraMgr::handleCameraMsg(SXCameraMsgInfo msg) {
    // A message that was on its way when the link stopped is dropped.
    if (mStopping.load() || !mAPI) return;
    // From here on stop must not join the reader, which is blocked until this function returns.
    // Boxes shown below run an event loop in which the user can trigger such a stop.
    ReaderCall call(&mInReaderCall);
    CFDictionaryRef d = msg.dictionary();
    if (!d) return;
    const std::string name = VXLinkDictGetStdString(d, kParamMsgName);
    if (name == kMsgImage) {
        const QStringList paths = acceptedImagePaths(VXLinkDictGetArray(d, kImagePaths));
        if (!paths.isEmpty()) emit imagesAdded(paths);
    } else if (name == kMsgShutdown) {
        // A receiver of cameraDisconnected may stop the manager, so mAPI is tested again before
        // the session is closed.
        if (CClientCamera* camera = mAPI->currentCamera()) {
            emit cameraDisconnected(cfText(camera->cameraID()));
            if (mAPI) mAPI->closeSession(false);
        }
    } else if (name == kMsgCamerasAdded) {
        emit cameraAdded();
    } else if (name == kMsgPropsChanged) {
        mergeChangedProperties(d);
    } else if (name == kMsgTaskFailed) {
        reportFailedTask(d);
    } else if (name == kMsgAutoFocusNeeded) {
        showCameraError(tr("Camera Error"), tr("Auto Focus needs to be turned on for this feature to work."));
    }
}

void SXCameraMgr::mergeChangedProperties(CFDictionaryRef msg) {
    // Copies the watched values of the message into the current camera and then reports which ones
    // changed. Values are compared first, so a repeated value does not count as a change.
    CClientCamera* camera = currentCamera();
    if (!camera) return;
    camera->AddRef(); // a box below runs an event loop; the camera stays ours until the end
    CClientCameraOwner hold(camera);
    QStringList changed;
    bool modeChanged = false;
    for (const QString& key : watchedKeys()) {
        const QByteArray k = key.toLatin1();
        CFRef<CFStringRef> cfKey(VXQtCreateCFString(key));
        CFTypeRef value = CFDictionaryGetValue(msg, cfKey.get());
        if (!value) continue;
        CFTypeRef old = camera->GetField(k.constData());
        if (old && CFEqual(old, value)) continue;
        camera->SetField(k.constData(), value);
        changed << key;
        if (key == QLatin1String(kAEMode)) modeChanged = true;
        // Equal values were skipped above, so the recording start is marked only when the field
        // turns to 1 and not each time the program repeats it.
        if (key == QLatin1String(kVideoRecording) && VXLinkDictGetInt(msg, kVideoRecording, 0) == 1)
            camera->markRecordingStart();
        // Comes after SetField because the check reads the level back from the camera.
        if (key == QLatin1String(kBatteryLevel)) checkBatteryLevel();
    }
    // A new exposure mode may change what every setting offers.
    if (modeChanged) changed.clear();
    emit cameraSettingsChanged(cfText(camera->cameraID()), changed);
}

void SXCameraMgr::reportFailedTask(CFDictionaryRef msg) {
    // Both values are read out before the message object is released; the text below needs nothing
    // else from it.
    CCameraMsgTaskFailed* failed = new CCameraMsgTaskFailed(msg);
    const uint32_t error = failed->error();
    const int32_t task = failed->taskCommand();
    failed->Release();
    // Stays empty for a failure without a wording of its own, which leads to the general text
    // after the switch.
    QString text;
    switch (CCameraAPI::errorClass(error)) {
    case kErrorOutOfFocus:
        text = task == kTaskLiveViewAutofocus
                   ? tr("Could not focus")
                   : tr("The camera failed to take the picture because it could not focus.");
        break;
    case kErrorNoRoom:
        text = tr("The camera failed to take the picture because it could not find room on the card to store "
                  "the picture.");
        break;
    case kErrorNotSupported:
        // Only a bulb start has its own text here; any other unsupported task falls through to the
        // general text with its name and code.
        if (task == kTaskBulbStart) text = tr("Bulb shooting is not supported for this camera.");
        break;
    case kErrorBusy:
        text =
            tr("Camera is busy.  Please turn the camera off and wait until the camera no longer displays in "
               "the Tethered Shooting Pane before turning the camera back on.");
        break;
    case kErrorQuality:
        text = tr(
            "Setting the image quality is not available with Nikon cameras and Mac OS X 10.6 at this time.");
        break;
    case kErrorVideoModeOn:
        text = tr("In order to turn on Video Mode the camera must be in Video record mode");
        break;
    case kErrorVideoModeOff:
        text = tr("In order to turn off Video Mode the camera must not be in Video record mode");
        break;
    case kErrorVideoNoCard:
        text = tr("In order to record video the camera must have a memory card installed");
        break;
    case kErrorMirrorUp:
        text = tr("You cannot take a picture because the mirror is up.");
        break;
    case kErrorBatteryLow:
        text = tr("Battery Too Low.");
        break;
    default:
        break;
    }
    // The code is shown as eight hexadecimal digits in capitals: an error of 42 appears as
    // 0000002A.
    if (text.isEmpty())
        text = tr("%1 failed with error = %2.")
                   .arg(tr(taskName(task)))
                   .arg(QStringLiteral("%1").arg(error, 8, 16, QLatin1Char('0')).toUpper());
    showCameraError(tr("Camera Error"), text);
}

void SXCameraMgr::showCameraError(const QString& title, const QString& text) {
    // The box is modal and exec returns only when it is closed. Called from a message handler, it
    // holds the reader for that time, so later messages wait. Code that runs after it must expect
    // the link or camera to have changed.
    QWidget* parent = mHost ? mHost->mainWindow() : nullptr;
    TessolMessageBox box(parent);
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.exec();
}

void SXCameraMgr::checkBatteryLevel() {
    CClientCamera* camera = currentCamera();
    // A camera that does not report its battery is not warned about.
    if (!camera || mBatteryWarned || !camera->HasField(kBatteryLevel)) return;
    // The limit is exclusive: 19 warns and 20 does not. A negative level becomes a very large
    // unsigned number and so gives no warning.
    const uint32_t level = static_cast<uint32_t>(camera->batteryLevel());
    if (level >= 20) return;
    // Set before the box opens, because its event loop could lead to another check while it is
    // still shown.
    mBatteryWarned = true;
    showCameraError(
        QStringLiteral("Camera Battery Low"),
        QStringLiteral("The camera batter level is low.  The current level is %1 percent").arg(level));
}

// --- Shutter and settings ----------------------------------------------------

VXResult SXCameraMgr::fire() {
    if (!mAPI) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    // The preview size goes along with the shot. An error is returned to the caller and, unless it
    // is a cancellation, logged; the usage event is sent only after success.
    if (VXResult err = mAPI->takePicture(mPreviewWidth, mPreviewHeight)) {
        if (err != kVXErrCancelled) VXLogEvent(err, __FILE__, __LINE__);
        return err;
    }
    // A usage event (recorded only when the user allowed analytics).
    if (mHost) mHost->trackEvent(QStringLiteral("TetheredShootingFire"));
    return kVXNoErr;
}

VXResult SXCameraMgr::bulbStart() {
    if (!mAPI) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    return mAPI->bulbStart();
}

VXResult SXCameraMgr::bulbEnd() {
    if (!mAPI) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    mAPI->bulbEnd(mPreviewWidth, mPreviewHeight);
    if (mHost) mHost->trackEvent(QStringLiteral("TetheredShootingBulb"));
    return kVXNoErr;
}

namespace {

// Shared path of the setters below: the value is set on the current camera object first, then
// updateProperties is given that camera. Without a link or a camera the call does nothing, and the
// caller is not told.
template <typename Set> void updateProperty(CCameraAPI* api, int32_t value, Set set) {
    CClientCamera* camera = api ? api->currentCamera() : nullptr;
    if (!camera) return;
    (camera->*set)(static_cast<uint32_t>(value));
    api->updateProperties(camera);
}

} // namespace

void SXCameraMgr::setAEMode(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setAEMode);
}
void SXCameraMgr::setAperture(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setAperture);
}
void SXCameraMgr::setExposureCompensation(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setExposureCompensation);
}
void SXCameraMgr::setISOSpeed(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setISOSpeed);
}
void SXCameraMgr::setShutterSpeed(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setShutterSpeed);
}
void SXCameraMgr::setWhiteBalance(int32_t value) {
    updateProperty(mAPI, value, &CClientCamera::setWhiteBalance);
}

// --- Queries -----------------------------------------------------------------

CClientCamera* SXCameraMgr::currentCamera() const {
    // The pointer is borrowed. A caller that runs an event loop while using it must add its own
    // reference, as mergeChangedProperties does.
    return mAPI ? mAPI->currentCamera() : nullptr;
}

QString SXCameraMgr::cameraLabel() const {
    CClientCamera* camera = currentCamera();
    if (!camera) return QString();
    // Gives for example "Canon EOS 5D Mark II (80% Bat)". The argument is filled into the second
    // part only, so a percent sign in the model name is left alone.
    return cfText(camera->modelName()) + QStringLiteral(" (%1% Bat)").arg(camera->batteryLevel());
}

bool SXCameraMgr::canUseBulbRemotely() const {
    CClientCamera* camera = currentCamera();
    // Needs bulb mode 1 and a Canon camera. One model has a further condition: the 5D Mark II
    // qualifies only while its live preview is off.
    if (!camera || camera->bulbMode() != 1 || camera->make() != kMakeCanon) return false;
    return cfText(camera->modelName()).compare(QLatin1String("Canon EOS 5D Mark II"), Qt::CaseInsensitive) !=
               0 ||
           camera->livePreview() == 0;
}

bool SXCameraMgr::isBulbRunning() const {
    CClientCamera* camera = currentCamera();
    // Any exposure mode other than 0 counts as running; without a camera the answer is false.
    return camera && camera->exposureMode() != 0;
}

int32_t SXCameraMgr::bulbSeconds() const {
    CClientCamera* camera = currentCamera();
    return camera ? camera->exposureTime() : 0;
}

bool SXCameraMgr::isBulbOnCameraOnly() const {
    CClientCamera* camera = currentCamera();
    if (!camera || camera->bulbMode() != 2) return false;
    const int32_t shutter = camera->shutterSpeed();
    const int32_t mode = camera->aeMode();
    // Both halves must hold: shutter 82 with mode 4 gives true, shutter 82 with mode 3 gives
    // false.
    return (shutter == 1 || shutter == 82) && (mode == 4 || mode == 5);
}

// Refills the combo with the values that the camera offers for a setting and selects the current
// one. Without a camera the combo is left empty and the call still succeeds.
VXResult SXCameraMgr::fillSettingCombo(QComboBox* combo, const QString& key) {
    if (!combo) return kVXErrNullObject;
    SXCameraSettings* table = mSettings.value(key, nullptr);
    // The offered values sit in a field beside the setting: for "iso_speed" the key is
    // "iso_speed_avail".
    const QByteArray availKey = QStringLiteral("%1_avail").arg(key).toLatin1();
    // Clearing and filling change the current index. Blocked signals keep a listener from taking
    // that for a choice by the user.
    QSignalBlocker blocker(combo);
    combo->clear();
    CClientCamera* camera = currentCamera();
    if (!camera) return kVXNoErr;
    if (!table) return VX_LOG_EVENT(kVXErrNotFound);
    SXCameraSettingsOwner rows;
    // When the camera names its offered values, rows holds the filtered table. Otherwise it shares
    // the full table and needs a reference of its own, or its release at the end would take the
    // one that mSettings holds.
    if (CFArrayRef offered = camera->GetFieldArray(availKey.constData())) {
        rows.reset(table->filteredBy(offered));
    } else {
        table->AddRef();
        rows.reset(table);
    }
    const int32_t current = camera->GetFieldInt(key.toLatin1().constData());
    const int32_t make = camera->make();
    // Stays -1 when the camera's value is not among the rows, and the combo then shows no
    // selection instead of a wrong one.
    int selected = -1;
    for (int i = 0; i < rows.get()->count(); ++i) {
        SXCameraSetting* row = rows.get()->at(i);
        combo->addItem(row->displayText(make), QVariant(row->value()));
        if (row->value() == current) selected = i;
    }
    combo->setCurrentIndex(selected);
    // The exposure mode combo is display only and stays disabled; the others depend on whether
    // their table allows changes in the camera's present mode.
    combo->setEnabled(table->field() != QLatin1String(kAEMode) && table->isEnabledInMode(camera->aeMode()));
    return kVXNoErr;
}

#include "moc_SXCameraMgr.cpp"
