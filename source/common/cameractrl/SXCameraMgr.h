#pragma once
// The application's single owner of the link to the tethered-capture
// program. It starts the program from the program folder when no running
// one answers, connects, waits until the program is ready, opens the first
// camera, reads the program's messages on a thread of its own (run) and
// turns them into signals and message boxes, forwards the user's settings
// and shutter actions, and stops the program again.
//
// Threads: the manager lives on the GUI thread. start, setCameraMake,
// setPictureFolder and openFirstCamera may run on a pool thread while the
// GUI thread waits; the reader thread hands each message to the GUI thread
// through a blocking queued connection and waits until it was handled.
// The reader holds its own reference to the link, so stop can drop the
// manager's reference while a read is blocked.

#include <QComboBox>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QThread>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>

#include "CCameraAPI.h"
#include "SXCameraSettings.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXQtPath.h"

class KMFHost;

// One message of the capture program: its dictionary, retained by every
// copy.
class SXCameraMsgInfo {
public:
    SXCameraMsgInfo() = default;
    explicit SXCameraMsgInfo(CFDictionaryRef msg);
    SXCameraMsgInfo(const SXCameraMsgInfo& other);
    SXCameraMsgInfo& operator=(const SXCameraMsgInfo& other);
    ~SXCameraMsgInfo();
    CFDictionaryRef dictionary() const { return mMsg; }

private:
    CFDictionaryRef mMsg = nullptr;
};
Q_DECLARE_METATYPE(SXCameraMsgInfo)

// The outcome of opening the first camera.
struct SXCameraResult {
    enum Status : int32_t {
        kOK = 0,
        kNotSupported = 1, // the open failed with error class 3
        kNoSession = 2,    // any other open failure
        kNoCameras = 3,    // the cameras or the image count could not be read
    };
    // What failed, for the pane's box: 1 camera not supported, 2 opening
    // the camera failed, 3 listing the cameras failed, 4 connecting failed
    // (no link to the capture program); 0 on success or for a failure
    // before the connection step.
    enum Kind : int32_t {
        kKindNone = 0,
        kKindNotSupported = 1,
        kKindOpenFailed = 2,
        kKindListFailed = 3,
        kKindConnectFailed = 4,
    };
    VXResult code = kVXNoErr;
    int32_t status = kOK;
    int32_t kind = kKindNone;
};

class SXCameraMgr : public QThread {
    Q_OBJECT
public:
    // How long the connection steps wait. The defaults are the product's;
    // tests shorten them.
    struct Timings {
        int connectPauseMs = 1000;   // between connection tries
        int connectTries = 120;      // after a launch
        int launchTries = 10;        // launches before giving up
        int launchPauseMs = 250;     // after a failed launch
        int readyPollMs = 250;       // between "not ready yet" answers
        int reconnectPauseMs = 1000; // after a broken link while waiting
        // A program that is never ready, or keeps dropping the link, is given
        // up after this long; start then fails with 10060 (timed out), which
        // the pane shows like any other start failure.
        int readyTimeoutMs = 120000;
        // How long one request waits for its reply.
        int commandTimeoutSeconds = CCameraAPI::kCommandTimeout;
    };
    // The capture program's file name in the program folder.
    static constexpr const char* kCaptureProgram = "VarnelCapture";
    static constexpr int32_t kPreviewSize = 500;

    static SXCameraMgr* instance();

    // Keeps the host and loads the value tables; a failure (logged) stops
    // the main window's start-up.
    VXResult loadCameraSettings(KMFHost* host);
    VXResult initialize(KMFHost* host) { return loadCameraSettings(host); }
    VXResult loadCameraTables();

    VXResult start();
    VXResult setCameraMake(int32_t make);
    VXResult setPictureFolder(const VXQtPath& folder);
    VXResult setPictureFolder(const QString& folder) { return setPictureFolder(VXQtPath(folder, true)); }
    VXQtPath pictureFolder() const;
    SXCameraResult openFirstCamera();
    // Normal stop: ends the program we started, cuts the link and waits for
    // the reader to end.
    void stop();
    void checkBatteryLevel();

    VXResult fire();
    VXResult bulbStart();
    VXResult bulbEnd();
    VXResult releaseShutter() { return kVXNoErr; }
    void setAEMode(int32_t value);
    void setAperture(int32_t value);
    void setExposureCompensation(int32_t value);
    void setISOSpeed(int32_t value);
    void setShutterSpeed(int32_t value);
    void setWhiteBalance(int32_t value);

    CClientCamera* currentCamera() const; // not retained
    QString cameraLabel() const;
    bool canUseBulbRemotely() const;
    bool isBulbRunning() const;
    int32_t bulbSeconds() const;
    bool isBulbOnCameraOnly() const;

    VXResult fillSettingCombo(QComboBox* combo, const QString& key);
    SXCameraSettings* settingsFor(const QString& field) const { return mSettings.value(field, nullptr); }

    bool isConnected() const { return mAPI != nullptr; }
    int32_t processID() const { return mProcessID; }

    // Seams for tests and for the application's own layout.
    void setTimings(const Timings& timings) { mTimings = timings; }
    const Timings& timings() const { return mTimings; }
    // The folder the capture program is launched from (default: the
    // application's own folder).
    void setProgramFolder(const QString& folder) { mProgramFolder = folder; }
    QString programFolder() const;

    // The folder the value tables are read from (default: the resources);
    // ends with a separator.
    void setTableFolder(const QString& folder) { mTableFolder = folder; }

    static const QStringList& watchedKeys();

    // The tethered pane's names for the calls above (one behaviour each).
    VXResult startLink() { return start(); }
    VXResult setDownloadFolder(const VXQtPath& folder) { return setPictureFolder(folder); }
    VXQtPath downloadFolder() const { return pictureFolder(); }
    SXCameraResult connectCamera() { return openFirstCamera(); }
    QString cameraDisplayName() const { return cameraLabel(); }
    bool isBulbMode() const { return canUseBulbRemotely(); }
    bool isBulbExposing() const { return isBulbRunning(); }
    int32_t bulbElapsedSeconds() const { return bulbSeconds(); }
    bool isBulbUnavailable() const { return isBulbOnCameraOnly(); }
    VXResult startBulb() { return bulbStart(); }
    VXResult endBulb() { return bulbEnd(); }
    void setISO(int32_t value) { setISOSpeed(value); }
    void checkBatteryLow() { checkBatteryLevel(); }

signals:
    void cameraMsg(SXCameraMsgInfo msg);
    void emergencyShutdown();
    void cameraConnected(QString cameraID);
    void cameraDisconnected(QString cameraID);
    void cameraSettingsChanged(QString cameraID, QStringList changedKeys);
    void cameraAdded();
    void imagesAdded(QStringList paths);

public slots:
    void handleCameraMsg(SXCameraMsgInfo msg);
    void handleEmergencyShutdown();

protected:
    void run() override;

private:
    SXCameraMgr();
    ~SXCameraMgr() override;

    VXResult connectWithRetries(int count);
    VXResult connectOnce();
    VXResult connectionSequence();
    VXResult launchProgram();
    VXResult waitUntilReady();
    // Kills the program when it is ours to kill; forgets its id. Answers
    // the id of a program it signalled (0 for none).
    int32_t endProgram();
    // Waits a few seconds at most for a signalled program to end, and
    // reaps it when it was our child.
    static void waitForProgramEnd(int32_t pid);
    // Whether a process id (from the runtime file) is the capture program
    // of our program folder, by its /proc/<pid>/exe.
    bool isOurCaptureProgram(int32_t pid) const;
    // The common part of both stops; the reader is waited for only when
    // join is set (never from inside one of its own blocking signals).
    void stopLink(bool join);
    void mergeChangedProperties(CFDictionaryRef msg);
    void reportFailedTask(CFDictionaryRef msg);
    void showCameraError(const QString& title, const QString& text);
    QStringList acceptedImagePaths(CFArrayRef paths) const;
    CCameraAPI* link() const { return mAPI; }

    VXProductRef mProduct = nullptr;
    CCameraAPI* mAPI = nullptr; // one reference; none while stopped
    int32_t mProcessID = 0;
    bool mLaunchedByUs = false; // mProcessID is our own child
    std::atomic<bool> mStopping{false};
    // Set while a reader's message or alarm is handled on the GUI thread:
    // the reader waits for that handler, so a stop from inside it cannot
    // wait for the reader.
    bool mInReaderCall = false;
    KMFHost* mHost = nullptr;
    bool mBatteryWarned = false;
    int32_t mPreviewWidth = kPreviewSize;
    int32_t mPreviewHeight = kPreviewSize;
    QList<QMetaObject::Connection> mConnections;
    QMap<QString, SXCameraSettings*> mSettings; // one reference each
    mutable std::mutex mFolderLock;             // the folder is set on a pool thread, read by the GUI thread
    VXQtPath mPictureFolder;
    CCameraAPI* mReaderLink = nullptr; // the reader's own reference, taken before the thread starts
    Timings mTimings;
    QString mProgramFolder;
    QString mTableFolder = QString::fromLatin1(SXCameraSettings::kTableFolder);
};
