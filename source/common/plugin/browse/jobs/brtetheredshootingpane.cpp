/*
 * Runs a tethered camera from a side pane: switching on connects the camera manager's signals and
 * looks for a camera on a worker thread, switching off undoes both. Shots arrive in a temporary
 * download folder, are catalogued in handleImagesAdded and imported with mImportParams. The keys
 * of the imported photos come back to handleUpdateSelections, which shows their folder and selects
 * the first of them. The button and the HTTP requests share the same switch and the same fire().
 * mCameraID, empty while no camera is connected, guards against connecting a second time and
 * decides what the label shows.
 */
#include "brtetheredshootingpane.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QPointer>
#include <QScopeGuard>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "brcontroller.h"
#include "brgridcontroller.h"
#include "brimportdlg.h"
#include "brimportmgr.h"
#include "brimportparams.h"
#include "brimportpresetmgr.h"
#include "SXRenameEngine.h"
#include "sxrenamerules.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/framework/VXExploreService.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"

namespace {

// The six setting combos: object name, the camera manager's setting name
// and the tooltip.
struct SettingRow {
    const char* object;
    const char* setting;
    // Kept as source text because the table is constexpr; retranslateUi passes it through tr()
    // each time it runs.
    const char* tip;
    // Cell of the three-by-two grid that setupUi lays the combos out in, both counted from 0.
    int row;
    int column;
};
constexpr SettingRow kSettings[] = {
    {"comboShutterSpeed", "shutter_speed", "Shutter Speed", 0, 0},
    {"comboAperture", "aperture", "Aperture", 0, 1},
    {"comboISO", "iso_speed", "ISO", 1, 0},
    {"comboAEMode", "ae_mode", "Exposure Mode", 1, 1},
    {"comboExposureComp", "exposure_compensation", "Exposure Compensation", 2, 0},
    {"comboWhiteBalance", "white_balance", "White Balance", 2, 1},
};

void logUnlessCancelled(VXResult err, int line) {
    // A cancelled operation is the user's choice and not an error, so it leaves no trace in the
    // log.
    if (err && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
}

// Whether a folder exists and this user may create files in it.
bool canWriteTo(const QString& folder) {
    if (folder.isEmpty()) return false;
    const QFileInfo info(folder);
    // On POSIX systems creating a file takes both write and search permission on the folder, hence
    // the test for executable: a folder with rw- alone would pass isWritable and still refuse the
    // shot.
    return info.isDir() && info.isWritable() && info.isExecutable();
}

// The route's log lines go to the application log.
void logRoute(const char* text) {
    // The text goes in as an argument and not as the format, so a percent sign in it is not read
    // as a conversion.
    VXLogWithParams(kVXLogInfo, "BRTetheredShootingPane", 0, "%s", text);
}
// A line naming what the peer sent (an empty text included): on one line
// (a control character shows as "?", so a peer cannot write lines of its
// own into the log), and no more than its first 200 characters of a long
// text.
void logRoute(const char* format, const QString& detail) {
    constexpr int kShown = 200;
    QString shown = detail.left(kShown);
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control) c = QLatin1Char('?');
    // The count is that of the whole text: 250 characters show as the first 200 followed by "...
    // (250 characters)". It is added after the control characters were replaced.
    if (detail.size() > kShown) shown += QStringLiteral("... (%1 characters)").arg(detail.size());
    // The format must hold exactly one %s, which receives the shortened text.
    VXLogWithParams(kVXLogInfo, "BRTetheredShootingPane", 0, format, shown.toUtf8().constData());
}

QJsonObject failure(const char* message) {
    // The "success" key has to be there: answerCameraRequest takes a reply without it for one that
    // nobody filled in.
    return QJsonObject{{QStringLiteral("message"), QString::fromLatin1(message)},
                       {QStringLiteral("success"), false}};
}

} // namespace

BRTetheredShootingPane::BRTetheredShootingPane(QWidget* parent) : TessolPaneControlsWidget(parent) {
    // A bare body: the column's frame draws the header with its name and
    // on/off switch.
    setHeaderName(tr("Tethered Shooting"));
    setObjectName(QStringLiteral("BRTetheredShootingPane"));
    setPaneID(QStringLiteral("BRTetheredShootingPane"));
    setupUi();
    retranslateUi();
    setOnOffCheckedAndBlockSignals(false); // a new pane is off
    connect(this, &TessolPaneControlsWidget::onOffChanged, this, &BRTetheredShootingPane::onOffChangedSlot);
    // Pressed and released are handled apart, not as one click, because the shutter is held for as
    // long as the button is down.
    connect(mShoot, &QPushButton::pressed, this, &BRTetheredShootingPane::btnShootPressed);
    connect(mShoot, &QPushButton::released, this, &BRTetheredShootingPane::btnShootReleased);
    connect(mImportSettings, &QPushButton::clicked, this, &BRTetheredShootingPane::btnImportSettingsClicked);
    // Queued, because onOffChangedSlot emits this while the switch is still reporting that it went
    // on. The switch is turned back only after that handler has returned.
    connect(this, &BRTetheredShootingPane::setOffState, this, &BRTetheredShootingPane::onSetOffState,
            Qt::QueuedConnection);
    mShoot->setEnabled(false);
    setShootText(tr("Fire"));
    mImportSettings->setEnabled(false);
    mCameraMgr = SXCameraMgr::instance();
    // The mode is for display, so its combo is disabled; chooseSetting turns down a disabled combo
    // for the same reason.
    if (TessolComboBox* mode = mSettingControls.value(QStringLiteral("ae_mode"))) mode->setEnabled(false);
    mMake->addItem(QStringLiteral("Canon"), int(kCanon));
    mMake->addItem(QStringLiteral("Nikon"), int(kNikon));
    // The stored number is used as an index into the two items just added. 0 and 1 are taken as
    // they are; anything else, such as -1 or 2, falls back to 0. Setting it here starts no
    // connection, since the combo's signal is connected only in startCamera.
    const int stored =
        SXSettings::sharedInstance() ? SXSettings::sharedInstance()->tetheredShootingMake() : 0;
    mMake->setCurrentIndex(stored >= 0 && stored < mMake->count() ? stored : 0);
    mMake->setEnabled(false);
    updateCameraLabel();
}

BRTetheredShootingPane::~BRTetheredShootingPane() {
    // Cut first, so that no camera event or combo change reaches a pane whose members are already
    // being torn down.
    for (const QMetaObject::Connection& c : mLiveConnections)
        disconnect(c);
    // Gives back the reference applyImportParams took.
    if (mImportParams) mImportParams->Release();
    // The download folder goes only when nothing is left in it: a shot
    // whose import failed stays where the user can find it.
    if (mDownloadFolder && mDownloadFolder->isValid()) {
        // Hidden entries are listed too, so a folder holding nothing but a hidden file still
        // counts as not empty.
        const QDir folder(mDownloadFolder->path());
        if (!folder.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty()) {
            // QTemporaryDir deletes its folder with everything in it when it is destroyed, which
            // happens right after this body; this is the last point at which the shots can be
            // kept.
            mDownloadFolder->setAutoRemove(false);
            VXLogWithParams(kVXLogInfo, "BRTetheredShootingPane", 0,
                            "Tethered shots that were not imported are kept in \"%s\".",
                            qUtf8Printable(mDownloadFolder->path()));
        }
    }
}

void BRTetheredShootingPane::setupUi() {
    auto* body = new QWidget(this);
    body->setWindowTitle(tr("Tethered Shooting"));
    body->resize(415, 191);
    auto* layout = new QVBoxLayout(body);
    layout->setSpacing(2);
    layout->setContentsMargins(6, 4, 6, 4);
    auto* top = new QHBoxLayout();
    top->setContentsMargins(6, 6, 6, 6);
    mShoot = new TessolTakePictureButton(body);
    mShoot->setObjectName(QStringLiteral("btnShoot"));
    top->addWidget(mShoot);
    auto* column = new QVBoxLayout();
    column->setSpacing(2);
    mMake = new TessolComboBox(body);
    mMake->setObjectName(QStringLiteral("comboCameraMake"));
    mMake->setMinimumSize(140, 22);
    column->addWidget(mMake);
    mLabel = new TessolLabel(body);
    mLabel->setObjectName(QStringLiteral("labelCamera"));
    mLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    column->addWidget(mLabel);
    auto* buttons = new QHBoxLayout();
    mImportSettings = new TessolButton(body);
    mImportSettings->setObjectName(QStringLiteral("btnImportSettings"));
    mImportSettings->setMinimumHeight(20);
    buttons->addWidget(mImportSettings);
    buttons->addStretch();
    column->addLayout(buttons);
    // The stretch gives the spare width to the column with the make and the camera's name; the
    // shutter button does not grow.
    top->addLayout(column, 1);
    layout->addLayout(top);
    mLine = new QFrame(body);
    mLine->setObjectName(QStringLiteral("line1"));
    mLine->setFrameShape(QFrame::HLine);
    mLine->setFrameShadow(QFrame::Sunken);
    layout->addWidget(mLine);
    auto* grid = new QGridLayout();
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    for (const SettingRow& row : kSettings) {
        auto* combo = new TessolComboBox(body);
        combo->setObjectName(QString::fromLatin1(row.object));
        grid->addWidget(combo, row.row, row.column);
        // The setting name is the key used from here on: for filling the combos, connecting their
        // handlers, chooseSetting and state(). A name changed in kSettings has to change in those
        // handlers as well.
        mSettingControls.insert(QString::fromLatin1(row.setting), combo);
    }
    layout->addLayout(grid);
    setControls(body);
    setOnOffVisible(true);
}

// Needs the widgets setupUi makes, so it must run after it.
void BRTetheredShootingPane::retranslateUi() {
    mShoot->setToolTip(tr("Presses the Shutter Button"));
    setShootText(tr("Fire"));
    mMake->setToolTip(tr("Select the Camera Make"));
    mLabel->setToolTip(tr("Connected Camera"));
    mImportSettings->setText(tr("Import Settings..."));
    mImportSettings->setToolTip(tr("Set the destination, naming, metadata and photo settings options."));
    for (const SettingRow& row : kSettings)
        if (TessolComboBox* combo = mSettingControls.value(QString::fromLatin1(row.setting)))
            combo->setToolTip(tr(row.tip));
}

void BRTetheredShootingPane::setController(BRController* controller) {
    mController = controller;
    // Unique, so that setting a controller again does not add a second connection and report each
    // change twice.
    connect(this, &TessolPaneControlsWidget::expandedChanged, this,
            &BRTetheredShootingPane::onExpandedChanged, Qt::UniqueConnection);
}

BRController* BRTetheredShootingPane::controller() const {
    return mController.data();
}

void BRTetheredShootingPane::onExpandedChanged(bool expanded) {
    if (mController) mController->setTetheredShootingPaneExpanded(expanded);
}

QWidget* BRTetheredShootingPane::boxParent() const {
    // The main window is preferred so that a box is centred on and blocks the application's
    // window; without a host it is the window the pane sits in.
    if (mController && mController->host()) return mController->host()->mainWindow();
    return window();
}

int BRTetheredShootingPane::showBox(const QString& title, const QString& informative, int buttons) {
    TessolMessageBox box(boxParent());
    box.setWindowTitle(title);
    box.setText(title);
    box.setInformativeText(informative);
    box.setStandardButtons(QMessageBox::StandardButtons(buttons));
    // exec() runs an event loop of its own: camera signals, timers and requests can still arrive
    // while the box is open, so callers bring the pane's state in order before they show one. The
    // result is the button pressed, as handleEmergencyShutdown uses it.
    return box.exec();
}

int32_t BRTetheredShootingPane::currentMake() const {
    // Falls back to Canon when the combo has no current item.
    return mMake->currentData().isValid() ? mMake->currentData().toInt() : int32_t(kCanon);
}

// ---- Switching on and off

void BRTetheredShootingPane::onOffChangedSlot(bool on) {
    if (!on) {
        stopCamera();
        return;
    }
    startCamera();
    // The settings outlive switching off, so the preset and the dialog below come into play only
    // while none have been applied yet.
    if (mImportParams) return;
    BRImportPresetMgr presets;
    BRImportPreset* preset = nullptr;
    const VXResult err = presets.lastUsedPreset(&preset, BRImportPresetMgr::kTetheredMode);
    // Having no preset yet is the normal case on first use and is not logged.
    if (err && err != kVXErrNotFound) VXLogEvent(err, __FILE__, __LINE__);
    if (preset) {
        if (BRImportParams* params = preset->params()) {
            applyImportParams(params);
            // applyImportParams took a reference of its own, so the one params() handed out is
            // given back here, and the preset's after it.
            params->Release();
        }
        preset->Release();
    }
    // No preset, or one without parameters: the user is asked. If that yields nothing either, the
    // pane cannot import shots and goes off again.
    if (!mImportParams) {
        editImportSettings();
        if (!mImportParams) emit setOffState();
    }
}

void BRTetheredShootingPane::onSetOffState() {
    // The switch is moved with its signals blocked, so onOffChangedSlot does not run and the
    // camera has to be stopped here. The label comes last because it reads the switch.
    stopCamera();
    setOnOffCheckedAndBlockSignals(false);
    updateCameraLabel();
}

void BRTetheredShootingPane::startCamera() {
    const int32_t make = currentMake();
    // Each connection that should exist only while the pane is on goes through here, so that
    // stopCamera can cut them all. Starting twice without a stop between would deliver each event
    // twice.
    auto keep = [this](QMetaObject::Connection c) { mLiveConnections << c; };
    keep(connect(mCameraMgr, &SXCameraMgr::cameraConnected, this,
                 &BRTetheredShootingPane::handleCameraConnected));
    keep(connect(mCameraMgr, &SXCameraMgr::cameraDisconnected, this,
                 &BRTetheredShootingPane::handleCameraDisconnected));
    keep(connect(mCameraMgr, &SXCameraMgr::cameraSettingsChanged, this,
                 &BRTetheredShootingPane::handleCameraSettingsChanged));
    keep(connect(mCameraMgr, &SXCameraMgr::emergencyShutdown, this,
                 &BRTetheredShootingPane::handleEmergencyShutdown));
    keep(connect(mCameraMgr, &SXCameraMgr::cameraAdded, this, &BRTetheredShootingPane::handleCameraAdded));
    keep(connect(mCameraMgr, &SXCameraMgr::imagesAdded, this, &BRTetheredShootingPane::handleImagesAdded));
    const struct {
        const char* setting;
        void (BRTetheredShootingPane::*slot)(int);
    } handlers[] = {
        {"shutter_speed", &BRTetheredShootingPane::handleCurrentIndexChangedShutterSpeed},
        {"aperture", &BRTetheredShootingPane::handleCurrentIndexChangedAperture},
        {"iso_speed", &BRTetheredShootingPane::handleCurrentIndexChangedISO},
        {"exposure_compensation", &BRTetheredShootingPane::handleCurrentIndexChangedExposureCompensation},
        {"white_balance", &BRTetheredShootingPane::handleCurrentIndexChangedWhiteBalance},
    };
    // The exposure mode is shown, never sent: the camera's dial sets it.
    for (const auto& h : handlers)
        if (TessolComboBox* combo = mSettingControls.value(QString::fromLatin1(h.setting)))
            keep(connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this, h.slot));
    // Connected only now, so the index the constructor restores does not count as a change of
    // make.
    keep(connect(mMake, qOverload<int>(&QComboBox::currentIndexChanged), this,
                 &BRTetheredShootingPane::handleCurrentIndexChangedCameraMake));
    keep(connect(mLabel, &TessolLabel::clicked, this, &BRTetheredShootingPane::handleCameraLabelClicked));
    if (BRImportMgr* imports = BRImportMgr::instance())
        keep(connect(imports, &BRImportMgr::updateResultKeys, this,
                     &BRTetheredShootingPane::handleUpdateSelections, Qt::QueuedConnection));
    // On the first switching on there is usually no folder yet: the path is then empty,
    // connectWorker leaves that step out, and applyImportParams sets the folder afterwards. Once
    // made, the folder is handed over again with each start.
    const VXQtPath folder =
        mDownloadFolder && mDownloadFolder->isValid() ? VXQtPath(mDownloadFolder->path(), true) : VXQtPath();
    // Comes after the connections above, so that a cameraConnected sent during the search already
    // finds its handler.
    connectCamera(make, folder);
    mMake->setEnabled(true);
    mImportSettings->setEnabled(true);
    updateCameraLabel();
}

void BRTetheredShootingPane::stopCamera() {
    // Without a message, as the camera goes by choice and is not lost.
    clearCamera(false);
    for (const QMetaObject::Connection& c : mLiveConnections)
        disconnect(c);
    mLiveConnections.clear();
    // Stopped after the connections are cut: whatever the manager signals while it shuts down no
    // longer reaches the pane, and no "Lost Connection" box appears for a wanted stop.
    mCameraMgr->stop();
    mMake->setEnabled(false);
    mImportSettings->setEnabled(false);
}

void BRTetheredShootingPane::switchOn(bool on) {
    // Uses the setter that lets the signal through, so onOffChangedSlot does the work as it does
    // for a click.
    setOnOffChecked(on);
}

// ---- Connecting

SXCameraResult BRTetheredShootingPane::connectWorker(BRTetheredShootingPane* pane,
                                                     TessolProgressMgr* progress, int32_t make,
                                                     VXQtPath folder) {
    // Runs on a thread of the global pool, so it leaves the widgets alone and reads nothing of the
    // pane but the camera manager. The steps build on each other, link, make, folder, camera, and
    // the first that fails ends the attempt.
    SXCameraResult result;
    SXCameraMgr* mgr = pane ? pane->mCameraMgr : SXCameraMgr::instance();
    // No link to the capture program, or one that refuses the make or the
    // folder: the connection failed before any camera was asked for.
    auto fail = [&](VXResult err) {
        logUnlessCancelled(err, __LINE__);
        result.code = err;
        result.kind = SXCameraResult::kKindConnectFailed;
    };
    if (VXResult err = mgr->startLink()) {
        fail(err);
    } else if (VXResult err = mgr->setCameraMake(make)) {
        fail(err);
    } else if (VXResult err = folder.isEmpty() ? kVXNoErr : mgr->setDownloadFolder(folder)) {
        fail(err);
    } else {
        // From here on the manager tells the kind of failure itself; showConnectError turns it
        // into the title and text.
        result = mgr->connectCamera();
        logUnlessCancelled(result.code, __LINE__);
    }
    // Reached on success and on failure alike, since none of the branches returns early; otherwise
    // the progress display begun in connectCamera would stay up.
    if (progress) progress->endProgress();
    return result;
}

VXResult BRTetheredShootingPane::connectCamera(int32_t make, const VXQtPath& folder) {
    TessolProgressMgr* shared = TessolProgressMgr::sharedInstance();
    TessolProgressMgr* progress = nullptr;
    // A progress display that is already running belongs to someone else. It is neither reused nor
    // ended: progress stays null, and the worker then leaves it alone.
    if (shared && !shared->progressRunning()) {
        shared->beginProgress(QApplication::activeWindow() ? QApplication::activeWindow() : boxParent(), 0);
        shared->setCancelButtonVisible(true);
        // The search cannot be interrupted, so the button is shown but disabled.
        shared->setCancelEnabled(false);
        progress = shared;
    }
    QFuture<SXCameraResult> future =
        QtConcurrent::run(&BRTetheredShootingPane::connectWorker, this, progress, make, folder);
    if (progress) progress->runProgressIndeterminate(tr("Looking for a camera"));
    // Waits for the worker if it is still running, which matters most when no progress display was
    // run above.
    const SXCameraResult result = future.result();
    showConnectError(result);
    mCameraMgr->checkBatteryLow();
    return result.code;
}

void BRTetheredShootingPane::showConnectError(const SXCameraResult& result) {
    // Zero is success and shows nothing, so the caller need not test first.
    if (!result.code) return;
    const struct {
        int32_t kind;
        const char* title;
        const char* text;
    } rows[] = {
        {SXCameraResult::kKindNotSupported, "Camera not supported", "Camera not supported with error: %1."},
        {SXCameraResult::kKindOpenFailed, "Error opening session", "Error opening session with error: %1."},
        {SXCameraResult::kKindListFailed, "Failed to get cameras", "Failed to get cameras with error: %1."},
        {SXCameraResult::kKindConnectFailed, "Failed to connect", "Failed to connect with error: %1."},
    };
    // Stand for a kind that has no row in the table.
    QString title = tr("Unknown Error");
    QString text = tr("Unknown Error: %1.");
    for (const auto& row : rows)
        if (row.kind == result.kind) {
            title = tr(row.title);
            text = tr(row.text);
        }
    // For kKindOpenFailed and a code of 12 the text reads "Error opening session with error: 12."
    showBox(title, text.arg(int64_t(result.code)), QMessageBox::Ok);
}

// ---- Camera events

void BRTetheredShootingPane::handleCameraAdded() {
    // A further camera plugged in while one is connected is ignored. The manager's present
    // download folder is passed on, so it stays as it was.
    if (mCameraID.isEmpty()) connectCamera(currentMake(), mCameraMgr->downloadFolder());
}

void BRTetheredShootingPane::handleCameraConnected(QString cameraID) {
    // Set before the label is updated, because updateCameraLabel shows "No Camera" for as long as
    // the identifier is empty.
    mCameraID = cameraID;
    updateCameraLabel();
    fillSettingCombos();
    mShoot->setEnabled(true);
    emit cameraConnectionChanged();
}

// Each combo is filled on its own: one that fails is logged and the others are still filled.
void BRTetheredShootingPane::fillSettingCombos() {
    // The map's order: by setting name.
    for (auto it = mSettingControls.cbegin(); it != mSettingControls.cend(); ++it)
        logUnlessCancelled(mCameraMgr->fillSettingCombo(it.value(), it.key()), __LINE__);
}

void BRTetheredShootingPane::handleCameraDisconnected(QString) {
    clearCamera(true);
}

// Brings the pane to its state without a camera; used when the camera is lost, when the pane goes
// off and when the make changes. Only the first of these shows the message.
void BRTetheredShootingPane::clearCamera(bool showMessage) {
    for (TessolComboBox* combo : std::as_const(mSettingControls)) {
        // Emptying a combo changes its current index, which would otherwise call the handler that
        // sends settings to the camera.
        QSignalBlocker blocker(combo);
        combo->clear();
    }
    mShoot->setEnabled(false);
    // Read before the identifier is cleared, so that the change is announced only if there was a
    // camera to lose.
    const bool had = !mCameraID.isEmpty();
    mCameraID.clear();
    updateCameraLabel();
    if (had) emit cameraConnectionChanged();
    // Last, because the box runs an event loop: whatever happens meanwhile finds the pane already
    // cleared.
    if (showMessage)
        showBox(tr("Lost Connection to Camera"),
                tr("The connection to the camera has been lost. Please check the cable and battery."),
                QMessageBox::Ok);
}

void BRTetheredShootingPane::handleCameraSettingsChanged(QString, QStringList) {
    fillSettingCombos();
    if (mCameraMgr->isBulbMode()) {
        // In bulb mode one press starts the exposure and another ends it, so the button becomes
        // one that can stay down.
        mShoot->setCheckable(true);
        if (mCameraMgr->isBulbExposing()) {
            const int32_t seconds = mCameraMgr->bulbElapsedSeconds();
            // Minutes and seconds: 75 seconds show as 01:15. Hours are not split off, so 3700
            // seconds show as 61:40.
            setShootText(QString::asprintf("%02d:%02d", seconds / 60, seconds % 60));
        } else {
            setShootText(tr("Fire"));
        }
    } else {
        mShoot->setCheckable(false);
        setShootText(tr("Fire"));
    }
    updateCameraLabel();
}

void BRTetheredShootingPane::handleEmergencyShutdown() {
    // Switching off first runs stopCamera, so the connections are cut before the box opens and
    // Retry below is a full new start. The import settings are kept, so the user is not asked for
    // them again.
    setOnOffChecked(false);
    const int answer =
        showBox(tr("Lost Connection to Camera"),
                tr("The connection to the camera has been lost. Please check the cable and battery."),
                QMessageBox::Retry | QMessageBox::Cancel);
    if (answer == QMessageBox::Retry) setOnOffChecked(true);
}

void BRTetheredShootingPane::handleCurrentIndexChangedCameraMake(int index) {
    const int32_t make = mMake->itemData(index).isValid() ? mMake->itemData(index).toInt() : int32_t(kCanon);
    // Unlike in stopCamera the connections stay, because the pane remains on and needs the signals
    // of the next make's camera.
    mCameraMgr->stop();
    clearCamera(false);
    connectCamera(make, mCameraMgr->downloadFolder());
}

void BRTetheredShootingPane::chooseMake(int index) {
    // Works as if the user had picked the entry: while the pane is on, a changed index reconnects.
    // Choosing the current index again does nothing.
    mMake->setCurrentIndex(index);
}

bool BRTetheredShootingPane::chooseSetting(const QString& name, int index) {
    TessolComboBox* combo = mSettingControls.value(name);
    // Refuses an unknown name, an index outside the list and a disabled combo, so a caller cannot
    // set what a user could not.
    if (!combo || index < 0 || index >= combo->count() || !combo->isEnabled()) return false;
    combo->setCurrentIndex(index);
    // Also true when the index was already the current one; the combo then signals no change and
    // nothing is sent.
    return true;
}

namespace {
// The value for the camera is the item's data, not its text or position. Without a combo or data
// it is 0.
int32_t itemValue(QComboBox* combo, int index) {
    return combo ? combo->itemData(index).toInt() : 0;
}
} // namespace

void BRTetheredShootingPane::handleCurrentIndexChangedShutterSpeed(int index) {
    // A combo reports index -1 when it has no current item, which is no value to send. The
    // handlers below keep the same rule.
    if (index >= 0)
        mCameraMgr->setShutterSpeed(
            itemValue(mSettingControls.value(QStringLiteral("shutter_speed")), index));
}
void BRTetheredShootingPane::handleCurrentIndexChangedAperture(int index) {
    if (index >= 0)
        mCameraMgr->setAperture(itemValue(mSettingControls.value(QStringLiteral("aperture")), index));
}
void BRTetheredShootingPane::handleCurrentIndexChangedISO(int index) {
    if (index >= 0) mCameraMgr->setISO(itemValue(mSettingControls.value(QStringLiteral("iso_speed")), index));
}
void BRTetheredShootingPane::handleCurrentIndexChangedExposureCompensation(int index) {
    if (index >= 0)
        mCameraMgr->setExposureCompensation(
            itemValue(mSettingControls.value(QStringLiteral("exposure_compensation")), index));
}
void BRTetheredShootingPane::handleCurrentIndexChangedAEMode(int index) {
    if (index >= 0)
        mCameraMgr->setAEMode(itemValue(mSettingControls.value(QStringLiteral("ae_mode")), index));
}
void BRTetheredShootingPane::handleCurrentIndexChangedWhiteBalance(int index) {
    if (index >= 0)
        mCameraMgr->setWhiteBalance(
            itemValue(mSettingControls.value(QStringLiteral("white_balance")), index));
}

void BRTetheredShootingPane::handleCameraLabelClicked() {
    // The label acts as a link only while there is no camera, which is when updateCameraLabel
    // normally underlines it.
    if (mCameraMgr->currentCamera()) return;
    if (mController && mController->host()) mController->host()->openUserGuide();
}

// A button's text brings its own key (none without a mnemonic), so the
// button's key is set again with every text: Ctrl+S while the pane shows; the
// File menu's Fire command has another that works wherever browse is.
void BRTetheredShootingPane::setShootText(const QString& text) {
    mShoot->setText(text);
    mShoot->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
}

void BRTetheredShootingPane::updateCameraLabel() {
    QFont font = mLabel->font();
    // A pane that is off shows no text at all, not even "No Camera".
    if (!isOnOffChecked()) {
        mLabel->setText(QString());
        return;
    }
    const QString name = mCameraMgr->cameraDisplayName();
    // Both are needed: clearCamera empties the identifier at once, so a name the manager may still
    // give does not show for a camera that is gone.
    const bool none = name.isEmpty() || mCameraID.isEmpty();
    font.setUnderline(none);
    mLabel->setFont(font);
    mLabel->setText(none ? tr("No Camera") : name);
}

// ---- Firing

void BRTetheredShootingPane::fireIfReady() {
    // The active window is asked for so that a command given while another window or a dialog is
    // in front does not release the shutter.
    if (isCameraConnected() && window() && window()->isActiveWindow()) fire();
}

// Returns true when a box or dialog was shown instead of firing, which tells btnShootPressed to
// undo the press; false when the camera was given the command.
bool BRTetheredShootingPane::fire() {
    const VXQtPath folder = mCameraMgr->downloadFolder();
    // Tested before each shot, since the folder can vanish or lose its permissions while the pane
    // is on. The settings dialog follows the message because applying settings makes a new folder
    // if there is no valid one.
    if (folder.isEmpty() || !canWriteTo(folder.toString())) {
        showPathNotWriteable(folder.toString());
        editImportSettings();
        return true;
    }
    if (mCameraMgr->isBulbMode()) {
        // The same button starts and ends a bulb exposure: a press while one is running ends it.
        logUnlessCancelled(mCameraMgr->isBulbExposing() ? mCameraMgr->endBulb() : mCameraMgr->startBulb(),
                           __LINE__);
        return false;
    }
    if (mCameraMgr->isBulbUnavailable()) {
        showBox(tr("Bulb or Time is Not Available"),
                tr("Sorry, remote control of bulb or time mode is not available on Nikon cameras. You can "
                   "fire it "
                   "from the camera however."),
                QMessageBox::Ok);
        return true;
    }
    mCameraMgr->fire();
    return false;
}

void BRTetheredShootingPane::btnShootPressed() {
    if (!fire()) return;
    // The box took the mouse release, so the button would stay drawn as pressed; it is raised by
    // hand and the manager is told that the shutter is released.
    mShoot->setDown(false);
    mShoot->update();
    mCameraMgr->releaseShutter();
}

void BRTetheredShootingPane::btnShootReleased() {
    mCameraMgr->releaseShutter();
}

void BRTetheredShootingPane::showPathNotWriteable(const QString& folder) {
    showBox(tr("Path Not Writeable"),
            tr("You do not have permission to write to \"%1\". Please choose another.")
                .arg(QDir::toNativeSeparators(folder)),
            QMessageBox::Ok);
}

// ---- Import settings

void BRTetheredShootingPane::btnImportSettingsClicked() {
    editImportSettings();
}

VXResult BRTetheredShootingPane::editImportSettings() {
    BRImportMgr* imports = BRImportMgr::instance();
    if (!imports) return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    BRImportDialogHost host;
    if (mController) host.viewLocation = VXQtPath(mController->currentFolder(), true);
    // The callback holds a guarded pointer and not the pane, so it does nothing if the controller
    // is gone by the time the dialog calls it.
    QPointer<BRController> controller = mController;
    host.showFolder = [controller](const VXQtPath& folder) {
        if (!controller) return;
        controller->showGridView();
        controller->openPath(folder, true, true);
    };
    BRImportParams* params = nullptr;
    const int result = imports->runImportDialog(host, BRImportPresetMgr::kTetheredMode, boxParent(), &params);
    // Parameters can come back without being accepted; only accepted ones replace those in use.
    if (result == QDialog::Accepted && params) applyImportParams(params);
    if (params) {
        const QString destination = params->mDestination.toString();
        // The dialog can hand back a destination that is empty or no longer there, so it is tested
        // here and the user told at once, not when the first shot arrives.
        if (destination.isEmpty() || !QFileInfo(destination).isDir()) showPathNotWriteable(destination);
        params->Release();
    } else if (!mImportParams) {
        // Cancelled with nothing to go on: the destination is missing.
        showPathNotWriteable(QString());
    }
    // Cancelling is no error; callers look at mImportParams to learn whether there are settings.
    return kVXNoErr;
}

bool BRTetheredShootingPane::ensureDownloadFolder() {
    // One folder serves the pane for its lifetime, however often the settings change, so shots
    // still waiting in it stay where the catalog knows them.
    if (mDownloadFolder && mDownloadFolder->isValid()) return true;
    // QTemporaryDir replaces the six X with characters that make the name unique, so two running
    // instances do not share a folder.
    mDownloadFolder =
        std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/TetheredShots-XXXXXX"));
    mDownloadFolder->setAutoRemove(true);
    // The failed object is kept, but since it is not valid downloadFolder() answers an empty path
    // and the next call tries again.
    if (!mDownloadFolder->isValid()) {
        VXLogWithParams(kVXLogError, "BRTetheredShootingPane", kVXErrAccessDenied,
                        "No download folder for tethered shots could be made: %s",
                        qUtf8Printable(mDownloadFolder->errorString()));
        return false;
    }
    return true;
}

VXQtPath BRTetheredShootingPane::downloadFolder() const {
    return mDownloadFolder && mDownloadFolder->isValid() ? VXQtPath(mDownloadFolder->path(), true)
                                                         : VXQtPath();
}

VXResult BRTetheredShootingPane::applyImportParams(BRImportParams* params) {
    if (!params) return kVXNoErr;
    // Taken before the old reference is released: when the same object is applied again, releasing
    // first could free it.
    params->AddRef();
    if (mImportParams) mImportParams->Release();
    mImportParams = params;
    // The pending subfolder belongs to the parameters just replaced; left in place,
    // handleUpdateSelections could change the new destination by it.
    mPendingSubfolder.clear();
    // Cleaned so that "/Photos/" and "/Photos" compare as equal below and a folder already shown
    // is not opened again.
    const QString destination = QDir::cleanPath(params->mDestination.toString());
    if (mController && !destination.isEmpty() && QFileInfo(destination).isDir() &&
        QDir::cleanPath(mController->currentFolder()) != destination) {
        mController->openPath(VXQtPath(destination, true), true, true);
        mController->showGridView();
    }
    // The camera gets the temporary folder and not the destination; photos reach the destination
    // through the import, which names them.
    if (ensureDownloadFolder()) logUnlessCancelled(mCameraMgr->setDownloadFolder(downloadFolder()), __LINE__);
    return kVXNoErr;
}

// ---- New shots

void BRTetheredShootingPane::handleImagesAdded(QStringList paths) {
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) {
        VXLogEvent(kVXErrCatalogUnavailable, __FILE__, __LINE__);
        return;
    }
    QList<VXExploreKey> keys;
    for (const QString& path : paths) {
        // A path that is no file, for instance because it has been moved meanwhile, is passed over
        // without a log line.
        if (!QFileInfo(path).isFile()) continue;
        const VXQtPath file(path);
        bool found = false;
        VXExploreKey key;
        VXResult err = catalog->discoverPhoto(file, &found);
        if (!err && found) err = catalog->keyFromPath(file, &key);
        // One shot the catalog cannot take is left in the download folder;
        // the others of the batch are imported all the same.
        if (err || !found || !key.isValid()) {
            VXLogWithParams(
                kVXLogError, "BRTetheredShootingPane", err ? err : kVXErrNotFound,
                "The tethered shot \"%s\" could not be catalogued; it stays in the download folder.",
                qUtf8Printable(path));
            continue;
        }
        keys << key;
    }
    // Without import settings the shots are catalogued but stay in the download folder.
    if (mImportParams && !keys.isEmpty()) importCapturedPhotos(mImportParams, keys);
}

VXResult BRTetheredShootingPane::importCapturedPhotos(BRImportParams* params,
                                                      const QList<VXExploreKey>& keys) {
    if (!params) return kVXErrNullObject;
    // An existing subfolder becomes the destination itself: with /Photos and "Day1", once
    // /Photos/Day1 is there, the destination turns into /Photos/Day1 and the subfolder is cleared.
    // If it is not there yet, both stay as they are. The name is remembered so that
    // handleUpdateSelections can turn this back.
    if (!params->mNewSubfolder.isEmpty()) {
        mPendingSubfolder = params->mNewSubfolder;
        const QString joined = QDir(params->mDestination.toString()).filePath(params->mNewSubfolder);
        if (QFileInfo(joined).isDir()) {
            params->mDestination = VXQtPath(joined, true);
            params->mNewSubfolder.clear();
        }
    }
    // The same parameter object serves one batch after another, so its source and its keys are set
    // anew each time.
    params->mSourceFolder = mCameraMgr->downloadFolder();
    params->mItemKeys = keys;
    // Each batch is an import of its own, so the numbering has to be carried on here; otherwise
    // each one would begin at the same number.
    ++mShotCounter;
    params->renameRules()->mSequenceStart = mShotCounter;
    BRImportMgr* imports = BRImportMgr::instance();
    if (!imports) return VXLogEvent(kVXErrNotSupported, __FILE__, __LINE__);
    int64_t job = 0;
    const VXResult err = imports->runImport(this, params, nullptr, &job, false);
    logUnlessCancelled(err, __LINE__);
    return err;
}

void BRTetheredShootingPane::handleUpdateSelections(QList<VXExploreKey> keys) {
    if (keys.isEmpty()) return;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!catalog) return;
    VXQtPath photo;
    // The first key stands for the whole batch: its folder is the one shown, and it is the photo
    // selected.
    if (VXResult err = catalog->pathFromKey(keys.first(), &photo)) {
        VXLogEvent(err, __FILE__, __LINE__);
        return;
    }
    if (photo.isEmpty() || !QFileInfo(photo.toString()).isFile()) return;
    // Undoes what importCapturedPhotos did: /Photos/Day1 becomes /Photos again with "Day1" as the
    // subfolder, so the settings read as the user made them. Where the destination was not
    // changed, its last part differs from the name and nothing happens.
    if (mImportParams && !mPendingSubfolder.isEmpty() &&
        QFileInfo(mImportParams->mDestination.toString()).fileName() == mPendingSubfolder) {
        mImportParams->mDestination =
            VXQtPath(QFileInfo(QDir::cleanPath(mImportParams->mDestination.toString())).path(), true);
        mImportParams->mNewSubfolder = mPendingSubfolder;
        mPendingSubfolder.clear();
    }
    mLastSelectedPath = photo.toString();
    if (!mController) return;
    const QString folder = QFileInfo(photo.toString()).path();
    // Both sides are cleaned, so a difference in spelling alone does not open the folder again.
    const bool shown = QDir::cleanPath(mController->currentFolder()) == QDir::cleanPath(folder);
    if (!shown) {
        mController->openPath(VXQtPath(folder, true), true, false);
        mController->showGridView();
    }
    BRGridController* grid = mController->gridController();
    if (grid) grid->scheduleRefreshGrid(100);
    // A grid that shows the folder already takes the new photos as they
    // are (the folder's search is not run again for each shot); otherwise,
    // or when the grid holds additions back, the search lists them.
    bool listed = false;
    if (shown && grid) {
        for (const VXExploreKey& key : keys)
            mController->onAddResultAsync(key, true);
        // Asked again after adding, because the grid may not have taken the keys; the search is
        // then run below.
        listed = grid->gridKeysContains(keys.first());
    }
    if (!listed) logUnlessCancelled(mController->refreshShownSource(), __LINE__);
    selectWhenShown(keys.first(), 0);
}

void BRTetheredShootingPane::selectWhenShown(const VXExploreKey& key, int attempt) {
    // The grid lists a new photo once its search has run again: the
    // selection waits for it, however long a busy machine takes (a minute
    // at most), until a newer shot takes its place. A fixed few seconds
    // left the shot before selected when the catalog was slow.
    if (attempt == 0) mSelectPending = key;
    // A newer shot has put its own key here, or the selection has been made: this round of waiting
    // ends. Clearing the key below has the same effect on a call still to come.
    if (!mController || mSelectPending != key) return;
    BRGridController* grid = mController->gridController();
    if (!grid) return;
    // 600 tries, 100 ms apart, make the minute. After the last one the key is selected even if the
    // grid does not list it.
    if (grid->gridKeysContains(key) || attempt >= 600) {
        mSelectPending = VXExploreKey();
        mController->selectKey(key);
        grid->ensureItemVisible(key);
        return;
    }
    // On tries 9, 19, 29 and so on, about once a second, the search is run again in case the
    // earlier one came before the photo was ready.
    if (attempt % 10 == 9) mController->refreshShownSource();
    QPointer<BRTetheredShootingPane> self(this);
    QTimer::singleShot(100, this, [self, key, attempt] {
        if (self) self->selectWhenShown(key, attempt + 1);
    });
}

// ---- The "camera" route

bool BRTetheredShootingPane::namingPattern(const QJsonArray& naming, QString* pattern, int32_t* next,
                                           QString* message) {
    // Joins the parts in their order into one pattern: CurrentName followed by Serial with the
    // value "001" gives "{filename}{seq_nnn}".
    QString out;
    for (const QJsonValue& v : naming) {
        const QJsonObject part = v.toObject();
        const QString type = part.value(QStringLiteral("type")).toString();
        const QString value = part.value(QStringLiteral("value")).toString();
        if (type == QLatin1String("CurrentName")) {
            out += QStringLiteral("{filename}");
        } else if (type == QLatin1String("Text")) {
            // Text becomes part of file names: the rename engine's clean-up
            // (no separator, control character or NUL), no "..", and no
            // braces that would read as a token.
            QString text = SXRenameEngine::cleanValue(value.trimmed());
            text.replace(QLatin1Char('{'), QLatin1Char('-')).replace(QLatin1Char('}'), QLatin1Char('-'));
            // One pass is not enough: "a....b" becomes "a..b" and only then "a.b".
            while (text.contains(QLatin1String("..")))
                text.replace(QLatin1String(".."), QLatin1String("."));
            out += text;
        } else if (type == QLatin1String("Serial")) {
            static const char* const kSerials[] = {"{seq_nnnnn}", "{seq_n}", "{seq_nn}", "{seq_nnn}",
                                                   "{seq_nnnn}"};
            // The length of the sample value is the number of digits: "001" picks {seq_nnn}. An
            // empty value or one of five or more characters picks entry 0, five digits.
            const int length = int(value.size());
            out += QLatin1String(length >= 1 && length <= 4 ? kSerials[length] : kSerials[0]);
            const QJsonValue n = part.value(QStringLiteral("next"));
            // Only a whole number from 0 to INT32_MAX counts. For 2.5, -1 or a text *next keeps
            // what the caller put there, which is -1 for "no start given" in
            // handleStartCameraRequest.
            if (n.isDouble() && n.toDouble() >= 0 && n.toDouble() == double(int64_t(n.toDouble())) &&
                n.toDouble() <= double(INT32_MAX) && next)
                *next = int32_t(n.toDouble());
        } else {
            if (message) *message = QStringLiteral("Unknown naming type");
            return false;
        }
    }
    if (pattern) *pattern = out;
    return true;
}

QJsonObject BRTetheredShootingPane::answerCameraRequest(const QString& contentType, const QByteArray& body) {
    QJsonObject reply;
    // Compared as a whole: a type with parameters, such as "application/json; charset=utf-8", does
    // not match.
    if (contentType != QLatin1String("application/json")) {
        logRoute("Received a /camera API call that did not have Content-type set to application/json.\n");
        return failure("Content type not understood");
    }
    // An empty body leaves the reply empty as well, and the test at the end answers "Unknown
    // error".
    if (!body.isEmpty()) {
        QJsonParseError error{};
        const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
        if (error.error != QJsonParseError::NoError) {
            logRoute("Received a /camera API call containing json that could not be parsed.\n");
            return failure("Json request could not be parsed");
        }
        // Valid JSON that is no object, or whose action is no string, ends up with an empty action
        // and is answered as unknown.
        const QJsonObject request = doc.isObject() ? doc.object() : QJsonObject();
        const QJsonValue actionValue = request.value(QStringLiteral("action"));
        const QString action = actionValue.isString() ? actionValue.toString() : QString();
        if (action == QLatin1String("start")) {
            handleStartCameraRequest(request, reply);
        } else if (action == QLatin1String("fire")) {
            handleFireCameraRequest(request, reply);
        } else if (action == QLatin1String("stop")) {
            handleStopCameraRequest(request, reply);
        } else if (action == QLatin1String("status")) {
            handleStatusCameraRequest(request, reply);
        } else {
            // The action is the peer's own text, so it is logged through the overload that
            // shortens it and replaces control characters.
            logRoute("Received a /camera API call containing an unknown action: \"%s\".\n", action);
            reply = failure("Unknown action");
        }
    }
    if (!reply.contains(QStringLiteral("success"))) reply = failure("Unknown error");
    return reply;
}

VXResult BRTetheredShootingPane::handleCameraRequest(VXHttpMessageRef request, VXHttpMessageRef response) {
    // The raw content type is asked for only when the received one is empty.
    QString type = QString::fromStdString(VXHttpMessageGetReceivedContentType(request));
    if (type.isEmpty()) type = VXQtStringFromCF(VXHttpMessageGetRawContentType(request));
    QByteArray body;
    // The bytes are copied into the array, and the reference from the Get call is not owned, so
    // nothing is released here.
    if (CFDataRef raw = VXHttpMessageGetRawContent(request))
        body = QByteArray(reinterpret_cast<const char*>(CFDataGetBytePtr(raw)), int(CFDataGetLength(raw)));
    const QByteArray json = QJsonDocument(answerCameraRequest(type, body)).toJson(QJsonDocument::Compact);
    if (response) {
        // CFDataCreate copies the bytes and returns a reference the caller owns; CFRef gives it
        // back at the end of the block.
        CFRef<CFDataRef> data(
            CFDataCreate(nullptr, reinterpret_cast<const UInt8*>(json.constData()), CFIndex(json.size())));
        VXHttpMessageSetContentJson(response, data.get());
    }
    return kVXNoErr;
}

VXResult BRTetheredShootingPane::handleStartCameraRequest(const QJsonObject& request, QJsonObject& reply) {
    const QJsonObject config = request.value(QStringLiteral("config")).toObject();
    // Without a config, or with an empty one, the present settings stay and the request only
    // switches the pane on.
    if (!config.isEmpty()) {
        BRImportParams* params = new BRImportParams();
        // Gives back the first reference on each way out, the early returns included; after
        // applyImportParams the pane holds its own.
        auto drop = qScopeGuard([params] { params->Release(); });
        if (config.contains(QStringLiteral("destination"))) {
            const QString destination = config.value(QStringLiteral("destination")).toString();
            // Refused before anything is applied, so the settings in use stay untouched.
            if (destination.isEmpty() || !QFileInfo(destination).isDir()) {
                reply = failure("Destination does not exist");
                return kVXNoErr;
            }
            // Made absolute, because a relative path would change its meaning with the process's
            // working directory.
            params->mDestination = VXQtPath(QDir::cleanPath(QFileInfo(destination).absoluteFilePath()), true);
        }
        if (config.contains(QStringLiteral("usePreviousEdit")))
            params->mUseSettingsFromLastEdit = config.value(QStringLiteral("usePreviousEdit")).toBool();
        const QJsonArray naming = config.value(QStringLiteral("naming")).toArray();
        if (!naming.isEmpty()) {
            QString pattern, message;
            int32_t next = -1;
            const bool ok = namingPattern(naming, &pattern, &next, &message);
            if (next >= 0) mShotCounter = next;
            if (!ok) {
                reply = failure("Unknown naming type");
                return kVXNoErr;
            }
            if (!pattern.isEmpty()) {
                auto* rules = new SXRenameRules();
                if (next >= 0) rules->mSequenceStart = next;
                // The rules are marked as changed only where a value really differs from what new
                // rules start with.
                if (rules->mPattern != pattern) {
                    rules->mPattern = pattern;
                    rules->setChanged(true);
                }
                if (!rules->mEnabled) {
                    rules->mEnabled = true;
                    rules->setChanged(true);
                }
                params->setRenameRules(rules);
                params->setRenameEnabled(true);
                // The parameters have the rules by now, so the local reference is dropped.
                rules->Release();
            }
        }
        // Has to come before the switch goes on: onOffChangedSlot then finds settings and neither
        // looks for a preset nor opens a dialog.
        applyImportParams(params);
    }
    setOnOffChecked(true);
    reply = QJsonObject{{QStringLiteral("success"), true}};
    return kVXNoErr;
}

VXResult BRTetheredShootingPane::handleStopCameraRequest(const QJsonObject&, QJsonObject& reply) {
    // The import settings are kept, so a later start without a config goes on with them.
    setOnOffChecked(false);
    reply = QJsonObject{{QStringLiteral("success"), true}};
    return kVXNoErr;
}

VXResult BRTetheredShootingPane::handleFireCameraRequest(const QJsonObject&, QJsonObject& reply) {
    // The same way as the button, boxes included: if one opens, the reply is made only after it
    // has been closed.
    fire();
    reply = QJsonObject{{QStringLiteral("success"), true}};
    return kVXNoErr;
}

VXResult BRTetheredShootingPane::handleStatusCameraRequest(const QJsonObject&, QJsonObject& reply) {
    reply = QJsonObject{{QStringLiteral("enabled"), isOnOffChecked()},
                        {QStringLiteral("camera"), mCameraMgr->cameraDisplayName()},
                        {QStringLiteral("success"), true}};
    return kVXNoErr;
}

// ---- Test route

QStringList BRTetheredShootingPane::selectedPathList() const {
    QStringList selected;
    VXExploreService* catalog = VXExploreService::sharedInstance();
    if (!mController || !catalog) return selected;
    for (const VXExploreKey& key : mController->selectedKeys(true)) {
        VXQtPath path;
        // A key the catalog has no path for is left out, so the list can be shorter than the
        // selection.
        if (catalog->pathFromKey(key, &path) == kVXNoErr) selected << path.toString();
    }
    return selected;
}

QString BRTetheredShootingPane::state() const {
    QJsonObject settings;
    for (auto it = mSettingControls.cbegin(); it != mSettingControls.cend(); ++it) {
        QJsonArray items;
        for (int i = 0; i < it.value()->count(); ++i)
            items << it.value()->itemText(i);
        settings.insert(it.key(), QJsonObject{{QStringLiteral("items"), items},
                                              {QStringLiteral("current"), it.value()->currentIndex()},
                                              {QStringLiteral("enabled"), it.value()->isEnabled()}});
    }
    // "camera" is the identifier here, while the status request gives the display name under that
    // key; "make" is the index in the combo, not the make's value.
    QJsonObject out{
        {QStringLiteral("on"), isOnOffChecked()},
        {QStringLiteral("connected"), isCameraConnected()},
        {QStringLiteral("camera"), mCameraID},
        {QStringLiteral("label"), mLabel->text()},
        {QStringLiteral("make"), mMake->currentIndex()},
        {QStringLiteral("makeEnabled"), mMake->isEnabled()},
        {QStringLiteral("fireEnabled"), mShoot->isEnabled()},
        {QStringLiteral("fireText"), mShoot->text()},
        {QStringLiteral("fireCheckable"), mShoot->isCheckable()},
        {QStringLiteral("importEnabled"), mImportSettings->isEnabled()},
        {QStringLiteral("downloadFolder"), downloadFolder().toString()},
        {QStringLiteral("shotCounter"), mShotCounter},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("lastSelected"), mLastSelectedPath},
    };
    // Without a controller these two keys are missing altogether, not empty; the same goes for the
    // import keys below while no settings have been applied.
    if (mController) {
        // The grid's selection as paths, and the folder it shows.
        out.insert(QStringLiteral("selected"), QJsonArray::fromStringList(selectedPathList()));
        out.insert(QStringLiteral("gridFolder"), mController->currentFolder());
    }
    if (mImportParams) {
        out.insert(QStringLiteral("destination"), mImportParams->mDestination.toString());
        out.insert(QStringLiteral("newSubfolder"), mImportParams->mNewSubfolder);
        if (SXRenameRules* rules = mImportParams->renameRulesIfAny())
            out.insert(QStringLiteral("rename"),
                       QJsonObject{{QStringLiteral("on"), rules->mEnabled},
                                   {QStringLiteral("pattern"), rules->mPattern},
                                   {QStringLiteral("start"), rules->mSequenceStart}});
    }
    return QString::fromUtf8(QJsonDocument(out).toJson(QJsonDocument::Compact));
}
