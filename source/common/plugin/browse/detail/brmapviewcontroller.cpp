// The map controller: the current photo's position on the page, setting a
// position from a click, the navigator's tag widgets while the map shows,
// and the rate-limited page updates. The page file and its tokens are in
// brmapviewcontrollerpage.cpp.

#include "brmapviewcontroller.h"

#include <QAction>
#include <QCursor>
#include <QDateTime>
#include <QDesktopServices>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "brcontroller.h"
#include "breditmetadatamsg.h"
#include "vx/framework/VXQtLocationUtils.h"
#include "brmapviewwebimplwindows.h"
#include "brplugin.h"
#include "brundocmdeditmetadata.h"
#include "brutils.h"
#include "ibrmapviewtocontroller.h"
#include "sxsettings.h"
#include "sxutils.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXConfig.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXQtServer.h"
#include "vx/framework/VXShortcutManager.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/widgets/TessolApplication.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/TessolMessageBox.h"
#include "vx/widgets/TessolProgressMgr.h"
#include "vx/widgets/browser/TessolTagWidgets.h"
#include "vx/widgets/TessolNotify.h"

namespace {

// Usage analytics of the map.
constexpr const char* kVXAnalyticsBrowseMapViewSession = "BrowseMapViewSession";
constexpr const char* kVXAnalyticsBrowseMapViewPhotoCount = "BrowseMapViewPhotoCount";
// The GPS field's edit type.
constexpr int32_t kGpsEditType = 4;
// How often a fatal lookup error waits for a running progress to end.
constexpr int kFatalErrorRetryMs = 250;

// One set for the whole process, made on first use, so the page class can reach it without holding
// a controller.
BRMapViewNeighbours& storedNeighbours() {
    static BRMapViewNeighbours neighbours;
    return neighbours;
}

// A line passes when the channel's level is at least its own: with the channel at 2, lines of
// level 1 and 2 pass and level 3 is dropped. At channel level 0 nothing passes.
bool levelFilter(int level, const VXQtLog::LogParams& channel) {
    return level > 0 && channel.level >= level;
}

QString formatter(const VXQtLog::LogParams& channel) {
    return channel.name + QStringLiteral(": ");
}

// Six significant digits, not six decimals: 47.376887 becomes "47.3769" and -122.419416 becomes
// "-122.419". Positions go to the page in this form, and updates are compared in it too.
QString coordinateText(double value) {
    return QString::number(value, 'g', 6);
}

} // namespace

// =====================================================================================
// Construction

BRMapViewController::BRMapViewController(IBRMapViewToController* mapView, BRController* browseController)
    : BRMapViewGeocoder(&mLog), mMapView(mapView), mBrowseController(browseController) {
    mLog.flags = VXQtLog::kLogToFile;
    mLog.name = QStringLiteral("MapView");
    mLog.levelFilter = &levelFilter;
    mLog.formatter = &formatter;
    mWebImpl = std::make_unique<BRMapViewWebImplWindows>(this);
    // Queued, so the emitting code returns first and the slot runs later from this object's event
    // loop; widgets and message boxes are then not touched from inside the emitter.
    connect(this, &BRMapViewController::updateMetadataGUISignal, this,
            &BRMapViewController::onUpdateMetadataGUI, Qt::QueuedConnection);
    connect(this, &BRMapViewController::locationLookupFatalErrorSignal, this,
            &BRMapViewController::onLocationLookupFatalErrorSlot, Qt::QueuedConnection);
    // The zoom and layer the user last had; a stored value the page could
    // not show is not used.
    if (SXSettings* settings = SXSettings::sharedInstance()) {
        const int zoom = settings->defaultMapZoomFactor();
        const int layer = settings->defaultMapLayer();
        // Each stored value is checked on its own: a bad zoom falls back to 10 without losing a
        // good layer, and a bad layer falls back to 0.
        mWebImpl->setZoomFactor(BRMapViewWebImplWindows::validZoom(zoom) ? zoom : 10);
        mWebImpl->setMapLayer(BRMapViewWebImplWindows::validLayer(layer) ? layer : 0);
    }
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    mTaskManager = host ? host->backgroundTaskMgr() : nullptr;
    if (mTaskManager) {
        // This reference is given back in the destructor; the client ID is made once and
        // identifies this controller's jobs from then on.
        mTaskManager->AddRef();
        mTaskClientId = mTaskManager->makeClientID();
    } else {
        // The map works without; place-name lookups then answer 1016.
        VX_LOG_EVENT(kVXErrNotFound);
    }
    setPlaceNameTaskMgr(mTaskManager, mTaskClientId);
    // The tracker captures the plain host pointer, so the host has to outlive its use.
    if (host) setUsageTracker([host](const QString& feature) { host->trackFeature(feature); });
    // A job that could not work at all (its first error of kind 3) is told
    // to the user once it ended.
    // A job that worked says what it did over the window when it ends.
    setPlaceNameJobDoneHandler([this](VXResult status, const QList<VXBackgroundTaskProgressError>& errors) {
        // The first error of kind 3 ends the handler, so the user gets the error message and no
        // summary popup. Errors of other kinds are just counted below.
        for (const VXBackgroundTaskProgressError& e : errors) {
            if (e.kind != 3) continue;
            emit locationLookupFatalErrorSignal(e.message);
            return;
        }
        KMFHost* window = mBrowseController ? mBrowseController->host() : nullptr;
        QWidget* main = window ? window->mainWindow() : nullptr;
        if (!main || status == kVXErrCancelled) return;
        const int asked = mLookupCount.load();
        // Errors are counted, not photos, and the cap keeps the result from going negative. With
        // 10 photos and 2 errors the text says 8 of 10; with 3 photos and 5 errors it says 0 of 3.
        const int failed = std::min(asked, int(errors.size()));
        const QString text =
            failed == 0
                ? tr("Set the location of %n photos from their GPS coordinates", nullptr, asked)
                : tr("Set the location of %1 of %n photos from their GPS coordinates; see the log for the "
                     "others",
                     nullptr, asked)
                      .arg(asked - failed);
        VXNotifyPopupEvent::post(main, main, text);
    });
    // A tile server that comes back (or goes) changes which page shows at
    // the next check; the map re-checks at once while it shows.
    connect(VXQtNetwork::sharedInstance(), &VXQtNetwork::reachabilityChanged, this,
            [this](const QString&, bool) {
                // A page that was not loaded yet is left alone, as entering the map loads it
                // anyway. Without a browse controller the map counts as showing.
                if (mPageState != kPageNotLoaded && (!mBrowseController || mBrowseController->isMapView()))
                    ensurePageLoaded();
            });
}

// The order matters: signals are cut first, then the host's widgets, and the web implementation
// goes last, because slots and callbacks reach through it.
BRMapViewController::~BRMapViewController() {
    disconnect(this, &BRMapViewController::updateMetadataGUISignal, this,
               &BRMapViewController::onUpdateMetadataGUI);
    disconnect(this, &BRMapViewController::locationLookupFatalErrorSignal, this,
               &BRMapViewController::onLocationLookupFatalErrorSlot);
    // Needed when the controller goes while the map is still active; after a normal deactivation
    // the flag is already false.
    if (mWidgetsConnected) connectHostWidgets(false);
    if (mTaskManager) mTaskManager->Release();
    mTaskManager = nullptr;
    // The channel object may still be registered on a page the panel
    // keeps: it goes now and the channel forgets it.
    if (mWebImpl) mWebImpl->detachController();
    mWebImpl.reset();
}

// Replaces the process-wide functions. Whatever is left empty gets its real counterpart, so
// passing a default-constructed set restores normal behaviour, and a test can replace one function
// and keep the others.
void BRMapViewController::setNeighbours(const BRMapViewNeighbours& neighbours) {
    BRMapViewNeighbours& n = storedNeighbours();
    n = neighbours;
    if (!n.openUrl) n.openUrl = [](const QUrl& url) { return QDesktopServices::openUrl(url); };
    if (!n.accessToken)
        n.accessToken = [] {
            // Read anew on each call, so a token changed in the settings counts from the next
            // call. Without settings the token is empty.
            SXSettings* settings = SXSettings::sharedInstance();
            return settings ? settings->geocodingAccessToken() : QByteArray();
        };
    if (!n.serverReachable)
        n.serverReachable = [](const QUrl& url) { return VXQtNetwork::sharedInstance()->isReachable(url); };
}

const BRMapViewNeighbours& BRMapViewController::neighbours() {
    BRMapViewNeighbours& n = storedNeighbours();
    // Fills the gaps on first use, so callers can invoke the three functions without testing them.
    // A copy is passed because the setter writes to the very object referenced here.
    if (!n.openUrl || !n.accessToken || !n.serverReachable) setNeighbours(BRMapViewNeighbours(n));
    return n;
}

// Without a configuration, or without the entry, the level is 0, which silences this channel.
void BRMapViewController::readLogLevel(VXConfig* config) {
    mLog.level =
        config ? config->valueInt(QStringLiteral("MapView"), QStringLiteral("MapView_LogLevel"), 0) : 0;
}

IBRMapViewWebImplementation* BRMapViewController::webImpl() const {
    return mWebImpl.get();
}

void BRMapViewController::logLine(int32_t level, const QString& text) const {
    VXQtLog::logAtLevel(level, mLog, QStringLiteral("BRMapViewController: ") + text);
}

// Hands the error back unchanged so it can wrap a return statement. A cancelled operation is the
// user's choice and is not logged as an error. The caller passes its own line, so the log points
// there and not here.
VXResult BRMapViewController::logged(VXResult err, int line) const {
    if (err != kVXNoErr && err != kVXErrCancelled) VXLogEvent(err, __FILE__, line);
    return err;
}

// =====================================================================================
// Entering and leaving the map

void BRMapViewController::connectHostWidgets(bool connectThem) {
    // Without a host nothing is connected and the flag below keeps its value.
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    if (!host) return;
    TessolRatingWidget* rating = host->ratingWidget();
    TessolLikeDislikeWidget* like = host->likeDislikeWidget();
    TessolColorButton* color = host->colorLabelButton();
    // Unique connections make a second activation harmless: without them one click on a star would
    // set the rating twice.
    if (connectThem) {
        if (rating)
            connect(rating, &TessolRatingWidget::ratingChanged, this, &BRMapViewController::onRatingChanged,
                    Qt::UniqueConnection);
        if (like)
            connect(like, &TessolLikeDislikeWidget::likeDislikeStateChanged, this,
                    &BRMapViewController::onLikeDislikeStateChanged, Qt::UniqueConnection);
        if (color)
            connect(color, &QAbstractButton::pressed, this, &BRMapViewController::onColorButtonPressed,
                    Qt::UniqueConnection);
    } else {
        if (rating)
            disconnect(rating, &TessolRatingWidget::ratingChanged, this,
                       &BRMapViewController::onRatingChanged);
        if (like)
            disconnect(like, &TessolLikeDislikeWidget::likeDislikeStateChanged, this,
                       &BRMapViewController::onLikeDislikeStateChanged);
        if (color)
            disconnect(color, &QAbstractButton::pressed, this, &BRMapViewController::onColorButtonPressed);
    }
    // Tells the destructor whether there is still something to disconnect.
    mWidgetsConnected = connectThem;
}

// The panel is activated before the map is updated, because it takes the web view into its layout
// then and the update may load the page.
VXResult BRMapViewController::activate() {
    connectHostWidgets(true);
    if (mBrowseController) mBrowseController->setFilmstripActsOnSelection(true);
    if (mMapView) mMapView->activate();
    // A pending mark left from an earlier visit would make the update below skip its request, so
    // it is cleared first.
    mPageUpdatePending = false;
    updateMap();
    if (KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr)
        host->trackFeatureStart(QString::fromLatin1(kVXAnalyticsBrowseMapViewSession));
    return kVXNoErr;
}

// Undoes what entering did and ends the session measurement. The page and its values stay, so
// coming back need not start from nothing.
VXResult BRMapViewController::deactivate() {
    connectHostWidgets(false);
    if (mBrowseController) mBrowseController->setFilmstripActsOnSelection(false);
    if (mMapView) mMapView->deactivate();
    if (KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr)
        host->trackFeatureStop(QString::fromLatin1(kVXAnalyticsBrowseMapViewSession));
    return kVXNoErr;
}

QWidget* BRMapViewController::createBrowserView(QWidget* parent) {
    return mWebImpl ? mWebImpl->createBrowserView(parent, &mLog) : nullptr;
}

void BRMapViewController::reportUsage() {
    // The count is of updates sent to the page: a photo drawn twice counts twice, and updates
    // merged into one count once.
    if (KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr)
        host->trackFeatureValue(QString::fromLatin1(kVXAnalyticsBrowseMapViewPhotoCount), mPageUpdateCount);
}

// The one photo whose position and tags are displayed. An invalid key stands for no host, no
// filmstrip or no selection, so callers test it before use.
VXExploreKey BRMapViewController::currentKey() const {
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    KMFFilmstrip* strip = host ? host->filmstrip() : nullptr;
    return strip ? strip->mostSelectedKey() : VXExploreKey();
}

// The photos an edit applies to, possibly several, unlike the single photo whose values are
// displayed.
QList<VXExploreKey> BRMapViewController::targetKeys() const {
    return mBrowseController ? mBrowseController->targetKeys(false, true) : QList<VXExploreKey>();
}

// =====================================================================================
// The current photo on the map

void BRMapViewController::updateMap() {
    // Publishes one of three states. No photo: the default centre, without a marker. A photo with
    // a position: its coordinates. A photo without a position, or one that cannot be read: empty
    // coordinates and the no-position action.
    const VXExploreKey key = currentKey();
    QString latitude, longitude;
    int32_t action = kActionShow;
    if (!key.isValid()) {
        latitude = coordinateText(kDefaultCentreLatitude);
        longitude = coordinateText(kDefaultCentreLongitude);
        mWebImpl->setShowMarker(0);
    } else {
        QGeoCoordinate position;
        if (readPhotoCoordinate(key, &position) == kVXNoErr && position.isValid()) {
            latitude = coordinateText(position.latitude());
            longitude = coordinateText(position.longitude());
        } else {
            action = kActionNoPosition;
        }
        // Also set for a photo without a position; there the action, not this flag, tells the page
        // that nothing can be placed.
        mWebImpl->setShowMarker(1);
    }
    mWebImpl->setLatitude(latitude);
    mWebImpl->setLongitude(longitude);
    mWebImpl->setMarkerLatitude(latitude);
    mWebImpl->setMarkerLongitude(longitude);
    // The saved marker is what undoing an edit falls back on when the photo cannot be read again.
    // It starts out equal to the displayed one.
    mWebImpl->setSavedMarkerLatitude(latitude);
    mWebImpl->setSavedMarkerLongitude(longitude);
    mWebImpl->setMapAction(action);
    // Comes before the test below because it can change the page state. The values are already
    // set, so a page loaded now finds them, and an update still pending will pick them up without
    // a second request.
    ensurePageLoaded();
    if (mPageState == kPageMap && !mPageUpdatePending) requestPageUpdate(kUpdateRetries, false);
}

// Sends the current values to the page once it is ready and the minimum interval has passed; until
// then a timer calls this method again. Nothing is captured but the retry count, so a late call
// sends the newest values. With 2 retries, readiness is tested at 2, 1 and 0, and the call with -1
// gives up.
void BRMapViewController::requestPageUpdate(int32_t retries, bool forced) {
    if (!forced && retries < 0) return;
    if (!mPageReady) {
        // One poll at a time: it sends whatever the values are when the page
        // is ready, so further requests meanwhile need no poll of their own.
        if (mReadyPollRunning && !forced) return;
        mReadyPollRunning = true;
        QTimer::singleShot(kReadyPollMs, this, [this, retries] {
            // Cleared before the repeated call, which would otherwise take itself for a second
            // poll and stop.
            mReadyPollRunning = false;
            requestPageUpdate(retries - 1, false);
        });
        return;
    }
    // Wall-clock time can be set back. Elapsed time is then negative and the update goes out at
    // once, instead of waiting until the clock has caught up.
    const int64_t now = QDateTime::currentMSecsSinceEpoch();
    const int64_t elapsed = now - mLastPageUpdateMs;
    if (elapsed >= 0 && elapsed < kMinUpdateIntervalMs) {
        // Coalesced: the values set until then go out together once the
        // interval is over.
        mPageUpdatePending = true;
        // Waits just for the rest: if the interval were 500 ms and 200 had passed, the timer would
        // run 300. The forced mark makes the later call compare values before sending.
        QTimer::singleShot(int(kMinUpdateIntervalMs - elapsed), this, [this] { requestPageUpdate(0, true); });
        return;
    }
    // A coalesced update whose values the page has already drawn is not
    // sent again: it would only hold back the next change by an interval.
    const QString values = publishedValues();
    // An unforced request goes out even with equal values, so a freshly loaded page still gets its
    // first drawing.
    if (forced && values == mLastSentValues) {
        mPageUpdatePending = false;
        return;
    }
    // The name serves the log line alone, so the catalog is not asked when that line would be
    // dropped.
    if (mLog.level > 1) {
        QString name;
        VXQtPath path;
        const VXExploreKey key = currentKey();
        if (VXExploreService* catalog = VXExploreService::sharedInstance())
            if (key.isValid() && catalog->pathFromKey(key, &path) == kVXNoErr) name = path.filename();
        logLine(2, QStringLiteral("Updating Map web page for ") + name);
    }
    // Time and values are recorded for the next request to be measured against: the time limits
    // the rate, the values stop repeats.
    mLastPageUpdateMs = now;
    mLastSentValues = values;
    mPageUpdatePending = false;
    mWebImpl->updateMap();
    ++mPageUpdateCount;
}

// A fingerprint of what the page draws. The separators keep "1" and "23" apart from "12" and "3".
// A newly published value has to be added here too, or a coalesced change of it alone would be
// taken for already drawn and dropped.
QString BRMapViewController::publishedValues() const {
    const BRMapViewWebImplWindows* w = mWebImpl.get();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8")
        .arg(w->latitude(), w->longitude(), w->markerLatitude(), w->markerLongitude())
        .arg(w->zoomFactor())
        .arg(w->showMarker())
        .arg(w->mapAction())
        .arg(w->mapLayer());
}

void BRMapViewController::pageUpdateApplied(int32_t action, const QString& markerLatitude,
                                            const QString& markerLongitude) {
    // Just passes the page's answer on; no update waits for it and no state changes here.
    logLine(3, QStringLiteral("page drew action %1").arg(action));
    emit pageUpdateAcknowledged(action, markerLatitude, markerLongitude);
}

// =====================================================================================
// Setting a position from the map

void BRMapViewController::userChangedMapLocation(float latitude, float longitude) {
    // Works on all target photos, not just the one displayed. With no target, or when the change
    // is not confirmed, nothing is written and the marker is not moved here.
    const QList<VXExploreKey> keys = targetKeys();
    if (keys.isEmpty() || !mBrowseController || !mBrowseController->confirmMetadataChange(keys)) return;
    logged(setLocation(keys, QGeoCoordinate(double(latitude), double(longitude))), __LINE__);
}

// Writes the position through an undoable metadata command. The marker is not moved here but in
// the command's callbacks, so doing and undoing take the same way to the page.
VXResult BRMapViewController::setLocation(const QList<VXExploreKey>& keys, const QGeoCoordinate& coordinate) {
    if (keys.isEmpty() || !coordinate.isValid()) return kVXErrBadArgument;
    // Kept before the edit can move the marker; the undo callback starts from these values.
    mWebImpl->setSavedMarkerLatitude(mWebImpl->markerLatitude());
    mWebImpl->setSavedMarkerLongitude(mWebImpl->markerLongitude());
    QString dms;
    // The edit message carries the position as text, and an empty text means the coordinate could
    // not be written that way.
    dms = VXQtLocationUtils::coordinateToString(coordinate);
    if (dms.isEmpty()) return logged(kVXErrBadArgument, __LINE__);
    BRPlugin* plugin = BRPlugin::existingInstance();
    if (!plugin || !mBrowseController) return VX_LOG_EVENT(kVXErrNotSupported);
    auto* command = new BRUndoCmdEditMetaData(mBrowseController, mBrowseController->gridController(), keys,
                                              BREditMetaDataMsg(kGpsEditType, dms));
    // Folder access is asked for only after the command is prepared. Until it is pushed the
    // command belongs to this method, so a failure has to delete it.
    if (!command->prepare() || !command->ensureFolderAccess()) {
        delete command;
        return VX_LOG_EVENT(kVXErrUnreadable);
    }
    // Turned into text now and captured by value, because the coordinate is a reference that may
    // be gone when a callback runs.
    const QString newLatitude = coordinateText(coordinate.latitude());
    const QString newLongitude = coordinateText(coordinate.longitude());
    // The command can outlive the controller on the undo stack. The guarded pointer covers a
    // deleted controller, and the test of the web implementation covers one that is just being
    // destroyed.
    QPointer<BRMapViewController> self(this);
    command->setCallbacks(
        [self, newLatitude, newLongitude] {
            if (!self || !self->mWebImpl) return;
            // The marker action is set along with the new position, replacing whatever the last
            // photo change left, such as the no-position action.
            self->mWebImpl->setMapAction(kActionMarker);
            self->mWebImpl->setMarkerLatitude(newLatitude);
            self->mWebImpl->setMarkerLongitude(newLongitude);
            self->requestPageUpdate(kUpdateRetries, false);
        },
        [self] {
            if (!self || !self->mWebImpl) return;
            // The marker goes where the current photo now is. After two
            // edits undone in turn the saved marker would be the first
            // edit's position; the catalog knows the restored one.
            QString latitude = self->mWebImpl->savedMarkerLatitude();
            QString longitude = self->mWebImpl->savedMarkerLongitude();
            const VXExploreKey key = self->currentKey();
            QGeoCoordinate restored;
            // A photo read successfully but without a position gives empty texts, so undoing its
            // first position leaves no marker. The saved values stay in use when no photo is
            // current or reading fails.
            if (key.isValid() && self->readPhotoCoordinate(key, &restored) == kVXNoErr) {
                latitude = restored.isValid() ? coordinateText(restored.latitude()) : QString();
                longitude = restored.isValid() ? coordinateText(restored.longitude()) : QString();
            }
            self->mWebImpl->setMarkerLatitude(latitude);
            self->mWebImpl->setMarkerLongitude(longitude);
            self->mWebImpl->setMapAction(kActionMarker);
            self->requestPageUpdate(kUpdateRetries, false);
        });
    // Pushed last, with the callbacks already in place; from here on the command is no longer
    // deleted by this method.
    plugin->pushUndoCommand(command);
    return kVXNoErr;
}

// =====================================================================================
// Place names

VXResult BRMapViewController::lookUpPlaceNames(const QList<VXExploreKey>& keys) {
    // Nothing to look up counts as success, and the count of the previous job is left as it was.
    if (keys.isEmpty()) return kVXNoErr;
    // Set before the job starts, because the handler that reports the result reads it and a short
    // job may end quickly.
    mLookupCount = int(keys.size());
    return startPlaceNameJob(keys);
}

void BRMapViewController::onLocationLookupFatalErrorSlot(const QString& message) {
    TessolProgressMgr* progress = TessolProgressMgr::sharedInstance();
    // Without a progress manager the message is dropped.
    if (!progress) return;
    // A modal progress owns the screen: ask again once it is over, without
    // waiting here.
    if (progress->progressRunning()) {
        // The timer carries its own copy of the message and is bound to this object, so it does
        // not fire once the controller is gone.
        QTimer::singleShot(kFatalErrorRetryMs, this,
                           [this, message] { onLocationLookupFatalErrorSlot(message); });
        return;
    }
    // The active window comes first, so the box appears above whatever the user is working in; the
    // main window is the fallback.
    QWidget* parent = TessolApplication::activeWindow();
    if (!parent && mBrowseController && mBrowseController->host())
        parent = mBrowseController->host()->mainWindow();
    TessolMessageBox box(parent);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(tr("GPS lookup Error"));
    box.setText(message);
    box.addButton(tr("OK"), QMessageBox::AcceptRole);
    QPushButton* showLog = box.addButton(tr("Show Log"), QMessageBox::ActionRole);
    box.exec();
    // The box is still alive here, so its button pointers can be compared. Closing it in any other
    // way opens no log.
    if (box.clickedButton() == showLog) logged(SXUtils::showLogFile(), __LINE__);
}

// =====================================================================================
// The navigator's tag widgets

void BRMapViewController::refreshMetadataWidgets() {
    // With no photo, or on a read error, the widgets keep what they show. A photo read without
    // metadata resets them to rating 0, flag 0 and no label.
    const VXExploreKey key = currentKey();
    if (!key.isValid()) return;
    VXExploreMetadataCopy* metadata = nullptr;
    if (readMetadataCopy(key, &metadata) != kVXNoErr) return;
    if (!metadata) {
        emit updateMetadataGUISignal(0, 0, QString());
        return;
    }
    // Releases the copy on every way out. The properties are a reference into it and so are valid
    // only within this scope; the queued signal copies its arguments, so the label survives.
    const VXExploreMetadataCopyOwner owner(metadata);
    const VXExploreMetadataProperties& p = metadata->properties();
    emit updateMetadataGUISignal(p.rating, p.userFlag, p.label);
}

void BRMapViewController::onUpdateMetadataGUI(int rating, int userFlag, const QString& label) {
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    // The host is asked for again because this runs later than the emit.
    if (!host) return;
    if (TessolRatingWidget* widget = host->ratingWidget()) widget->setRating(rating);
    if (TessolLikeDislikeWidget* widget = host->likeDislikeWidget())
        widget->setState(BrowserItemUserFlag(BRUtils::likeDislikeStateFromUserFlag(userFlag)));
    updateColorButton(label);
}

// Shared by the metadata refresh and the colour menu, so both show a label in the same way.
void BRMapViewController::updateColorButton(const QString& label) {
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    if (host) BRUtils::showLabelOnColorButton(host->colorLabelButton(), label);
}

void BRMapViewController::onRatingChanged(int rating) {
    // The targets are read when the user clicks, so the rating goes to the photos selected now,
    // not to those selected when the widget was last refreshed.
    const QList<VXExploreKey> keys = targetKeys();
    if (!keys.isEmpty() && mBrowseController) mBrowseController->setRating(keys, rating);
}

void BRMapViewController::onLikeDislikeStateChanged(BrowserItemUserFlag state) {
    const QList<VXExploreKey> keys = targetKeys();
    if (!keys.isEmpty() && mBrowseController) mBrowseController->setLikeState(keys, int32_t(state));
}

void BRMapViewController::onColorButtonPressed() {
    const VXExploreKey key = currentKey();
    if (!key.isValid()) return;
    VXExploreMetadataCopy* metadata = nullptr;
    if (readMetadataCopy(key, &metadata) != kVXNoErr) return;
    // The copy is released when this method returns, while the menu is still open, so nothing in
    // the menu may rely on it afterwards.
    const VXExploreMetadataCopyOwner owner(metadata);
    KMFHost* host = mBrowseController ? mBrowseController->host() : nullptr;
    QWidget* parent = host ? host->mainWindow() : nullptr;
    // Shown without waiting for it (no nested event loop): it deletes
    // itself when it closes.
    auto* menu = new QMenu(tr("Color"), parent);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // The slot is named as text: renaming it or changing its parameters still compiles, but the
    // connection then fails at run time.
    BRUtils::addColorLabelMenu(menu, this, SLOT(onColorChanged()), metadata, true, true);
    if (VXShortcutManager* shortcuts = VXShortcutManager::instance()) {
        shortcuts->registerMenu(menu);
        // Unregistered as the menu hides, before it deletes itself, so the shortcut manager is not
        // left with a dead menu.
        connect(menu, &QMenu::aboutToHide, menu, [shortcuts, menu] { shortcuts->unregisterMenu(menu); });
    }
    menu->popup(QCursor::pos());
}

void BRMapViewController::onColorChanged() {
    // The chosen label travels on the action that sent the signal. Called directly, this method
    // finds no sender and does nothing.
    auto* action = qobject_cast<QAction*>(sender());
    const QList<VXExploreKey> keys = targetKeys();
    if (!action || keys.isEmpty() || !mBrowseController) return;
    const QString label = action->property("label").toString();
    // The button changes at once, without waiting for a refresh, but only when the label was
    // accepted; otherwise it keeps the old one.
    if (mBrowseController->setColorLabel(keys, label)) updateColorButton(label);
}

#include "moc_brmapviewcontroller.cpp"
