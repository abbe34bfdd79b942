#pragma once
// The browse module's tethered shooting pane (left column, Window >
// Tethered Shooting): switched on, it starts our capture program through the
// camera manager and opens the first camera of the chosen make; its six
// combos show and change the camera's settings; Fire (the button, Ctrl+S,
// File > Fire Tethered Camera) shoots, or starts and ends a bulb exposure.
// Every picture the camera sends lands in the pane's own download folder
// and is imported at once with the tethered import settings (destination,
// new subfolder, naming, metadata, photo settings); the first imported
// photo is then selected in the grid.
//
// Programs on the same machine drive it with JSON on the local server's
// "camera" route (handleCameraRequest: "start", "fire", "stop", "status").
//
// GUI thread, except the connection worker (connectWorker) on the global
// pool while the GUI thread waits in the shared progress.

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QMap>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <memory>

#include "SXCameraMgr.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtPath.h"
#include "vx/ipc/VXHttpMessage.h"
#include "vx/widgets/TessolPanes.h"

class BRController;
class BRImportParams;
class QComboBox;
class QFrame;
class TessolButton;
class TessolComboBox;
class TessolLabel;
class TessolProgressMgr;
class TessolTakePictureButton;

class BRTetheredShootingPane : public TessolPaneControlsWidget {
    Q_OBJECT
public:
    // The makes of the make combo (the camera manager's make numbers).
    enum CameraMake : int32_t { kCanon = 0, kNikon = 1 };

    explicit BRTetheredShootingPane(QWidget* parent = nullptr);
    ~BRTetheredShootingPane() override;

    void setController(BRController* controller);
    BRController* controller() const;
    bool isCameraConnected() const { return !mCameraID.isEmpty(); }
    // The browse Fire command: only while the pane's window is the active
    // one and a camera is connected.
    void fireIfReady();
    // True when a box was shown instead of a shot (also the test route's
    // Fire).
    Q_INVOKABLE bool fire();
    // The local server's "camera" route.
    VXResult handleCameraRequest(VXHttpMessageRef request, VXHttpMessageRef response);

    // The route's request text and reply as JSON, without the HTTP message
    // (the handler's core: contentType and body as received).
    QJsonObject answerCameraRequest(const QString& contentType, const QByteArray& body);
    // The rename pattern a "naming" array builds ({filename}, trimmed and
    // cleaned text, {seq_n}...{seq_nnnnn}); false with the message for an
    // unknown type. *next gets the last serial's "next" of 0 or more, else
    // stays as it was.
    static bool namingPattern(const QJsonArray& naming, QString* pattern, int32_t* next, QString* message);

    VXResult connectCamera(int32_t make, const VXQtPath& folder);
    VXResult editImportSettings();
    VXResult applyImportParams(BRImportParams* params);
    VXResult importCapturedPhotos(BRImportParams* params, const QList<VXExploreKey>& keys);
    BRImportParams* importParams() const { return mImportParams; }
    VXQtPath downloadFolder() const;
    int32_t shotCounter() const { return mShotCounter; }

    // Test route: the switch, the make, a setting combo by its setting name
    // and entry index, Fire, and the pane's state as JSON text ({on,
    // connected, camera, label, make, makeEnabled, fireEnabled, fireText,
    // fireCheckable, importEnabled, destination, newSubfolder,
    // downloadFolder, shotCounter, settings: {name: {items, current,
    // enabled}}, lastImport: keys' paths}).
    Q_INVOKABLE void switchOn(bool on);
    Q_INVOKABLE void chooseMake(int index);
    Q_INVOKABLE bool chooseSetting(const QString& name, int index);
    Q_INVOKABLE QString state() const;
    Q_INVOKABLE QString lastSelectedPath() const { return mLastSelectedPath; }
    // The grid's selection as paths joined by commas (state()'s "selected"
    // without the rest).
    Q_INVOKABLE QString selectedPaths() const { return selectedPathList().join(QLatin1Char(',')); }

    // The connection worker (on the pool): link, make, download folder,
    // first camera; ends the progress it was given before it returns.
    static SXCameraResult connectWorker(BRTetheredShootingPane* pane, TessolProgressMgr* progress,
                                        int32_t make, VXQtPath folder);
    void showConnectError(const SXCameraResult& result);

signals:
    void setOffState();
    // A camera was connected or is gone (the menus' Fire follows).
    void cameraConnectionChanged();

public slots:
    void onOffChangedSlot(bool on);
    void onSetOffState();
    void btnShootPressed();
    void btnShootReleased();
    void onExpandedChanged(bool expanded);
    void btnImportSettingsClicked();
    void handleCameraConnected(QString cameraID);
    void handleCameraDisconnected(QString cameraID);
    void handleCameraSettingsChanged(QString cameraID, QStringList keys);
    void handleEmergencyShutdown();
    void handleCameraAdded();
    void handleImagesAdded(QStringList paths);
    void handleCameraLabelClicked();
    void handleCurrentIndexChangedShutterSpeed(int index);
    void handleCurrentIndexChangedAperture(int index);
    void handleCurrentIndexChangedISO(int index);
    void handleCurrentIndexChangedExposureCompensation(int index);
    void handleCurrentIndexChangedAEMode(int index);
    void handleCurrentIndexChangedWhiteBalance(int index);
    void handleCurrentIndexChangedCameraMake(int index);
    void handleUpdateSelections(QList<VXExploreKey> keys);
    VXResult handleStartCameraRequest(const QJsonObject& request, QJsonObject& reply);
    VXResult handleStopCameraRequest(const QJsonObject& request, QJsonObject& reply);
    VXResult handleFireCameraRequest(const QJsonObject& request, QJsonObject& reply);
    VXResult handleStatusCameraRequest(const QJsonObject& request, QJsonObject& reply);

private:
    void setupUi();
    void retranslateUi();
    void startCamera();
    void stopCamera();
    void clearCamera(bool showMessage);
    void updateCameraLabel();
    void setShootText(const QString& text);
    void fillSettingCombos();
    void showPathNotWriteable(const QString& folder);
    int showBox(const QString& title, const QString& informative, int buttons);
    int32_t currentMake() const;
    QWidget* boxParent() const;
    bool ensureDownloadFolder();
    void selectWhenShown(const VXExploreKey& key, int attempt);
    QStringList selectedPathList() const;

    TessolTakePictureButton* mShoot = nullptr;
    TessolComboBox* mMake = nullptr;
    TessolLabel* mLabel = nullptr;
    TessolButton* mImportSettings = nullptr;
    QFrame* mLine = nullptr;
    SXCameraMgr* mCameraMgr = nullptr;
    QList<QMetaObject::Connection> mLiveConnections;
    QMap<QString, TessolComboBox*> mSettingControls;
    QString mCameraID;
    QPointer<BRController> mController;
    BRImportParams* mImportParams = nullptr; // one reference
    std::unique_ptr<QTemporaryDir> mDownloadFolder;
    QString mPendingSubfolder;
    int32_t mShotCounter = 0;
    QString mLastSelectedPath;
    // The shot the grid is to select once it lists it (the newest wins).
    VXExploreKey mSelectPending;
};
