/*
 * Loads the controller's map page into a web view and exchanges the map's state with the page's
 * script over a QWebChannel. Towards the page, the setters store values and one shared signal
 * announces them. Towards the controller, the page writes properties or calls slots, and a value
 * passes a range check before it is stored or handed on. createBrowserView has to succeed before
 * loadPage, which gives the view a new page and a new channel at each successful call. View and
 * channel are held in QPointers, so they read as null once another object has deleted them.
 */
#include "brmapviewwebimplwindows.h"

#include <QFileInfo>
#include <QWebChannel>
#include <QWebEngineSettings>

#include <cmath>

#include "brmapviewbrowserpage.h"
#include "brmapviewbrowserview.h"
#include "brmapviewcontroller.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"

namespace {

// These two codes let the log tell a page without a file path from a page whose text was read but
// is empty.
constexpr VXResult kWebNoPageFile = 1059;
constexpr VXResult kWebEmptyPage = 1002;

} // namespace

BRMapViewWebImplWindows::BRMapViewWebImplWindows(BRMapViewController* controller) : mController(controller) {
    setObjectName(QStringLiteral("MapViewChannel"));
}

BRMapViewWebImplWindows::~BRMapViewWebImplWindows() {
    // The channel lives on the page; the object leaves it before it goes.
    if (mChannel) mChannel->deregisterObject(this);
}

BRMapViewBrowserView* BRMapViewWebImplWindows::browserView() const {
    return mBrowserView.data();
}

// Returns the existing view as long as it lives, and then parent and log are ignored. Once the
// parent widget has deleted the view, mBrowserView is null again and the next call builds a new
// one. The result is null where the engine cannot run, so callers must expect that.
QWidget* BRMapViewWebImplWindows::createBrowserView(QWidget* parent, const VXQtLog::LogParams* log) {
    if (!mBrowserView) {
        if (!BRMapViewBrowserView::engineAvailable()) {
            // Static, so the message is logged once per process however many maps are asked for.
            static bool said = false;
            if (!said) {
                said = true;
                VXLogWithParams(kVXLogInfo, nullptr, kVXErrNotSupported,
                                "BRMapViewWebImplWindows: no OpenGL context for the web engine here; no map");
            }
            return nullptr;
        }
        BRMapViewBrowserView::prepareEngine();
        mBrowserView = new BRMapViewBrowserView(parent, log);
    }
    return mBrowserView;
}

VXResult BRMapViewWebImplWindows::loadPage() {
    // Each refusal is logged: the map stays empty, so the log is where the
    // user's support finds why.
    if (!mController || !mBrowserView) return VX_LOG_EVENT(kVXErrNotFound);
    const VXQtPath path = mController->mapPagePath();
    if (path.isEmpty()) return VX_LOG_EVENT(kWebNoPageFile);
    QString text;
    const VXResult err = mController->readMapPage(path, &text);
    if (err != kVXNoErr) {
        // A cancelled read is passed back to the caller but is no failure, so it leaves no log
        // entry.
        if (err != kVXErrCancelled) VX_LOG_EVENT(err);
        return err;
    }
    if (text.isEmpty()) return VX_LOG_EVENT(kWebEmptyPage);
    text = mController->fillPageTokens(text);
    // A new page each time: the old one (and its channel) goes with it.
    if (mChannel) mChannel->deregisterObject(this);
    mChannel = nullptr;
    auto* page = new BRMapViewBrowserPage(mBrowserView, mBrowserView->logChannel());
    page->setPageUrl(path.toUrl());
    // The filter is a child of the page and goes with it. It gets the folder of the page file, so
    // for a page at /maps/page.html that is /maps, and the hosts of the tile servers.
    page->setUrlRequestInterceptor(new BRMapViewRequestFilter(page, QFileInfo(path.toString()).absolutePath(),
                                                              mController->tileServerHosts(),
                                                              mBrowserView->logChannel()));
    BRMapViewBrowserView::applySettings(page->settings());
    // Tiles of a server the user named are the only remote content; the
    // page's content policy names that server alone.
    page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls,
                                   !mController->streetTileTemplate().isEmpty() ||
                                       !mController->satelliteTileTemplate().isEmpty());
    QWebEnginePage* old = mBrowserView->page();
    mBrowserView->setPage(page);
    if (old && old->parent() == mBrowserView) old->deleteLater();
    QPointer<BRMapViewController> controller(mController);
    // The page counts as ready only after a load that succeeded. The controller may be gone by the
    // time the load ends, hence the QPointer in the capture.
    connect(page, &QWebEnginePage::loadFinished, this, [controller](bool ok) {
        if (ok && controller) controller->setPageReady(true);
    });
    mChannel = new QWebChannel(page);
    // The object is registered and the channel is on the page before setHtml starts the load, so
    // the page's script finds the object under this name when it connects.
    mChannel->registerObject(QStringLiteral("MapViewChannel"), this);
    page->setWebChannel(mChannel);
    // The file's own address is the base, so relative references in the text resolve to the page's
    // folder.
    mBrowserView->setHtml(text, path.toUrl());
    return kVXNoErr;
}

void BRMapViewWebImplWindows::showHtml(const QString& html) {
    if (!mBrowserView) return;
    mBrowserView->setHtml(html, QUrl());
}

// ---------------------------------------------------------------------------
// What the page sends

bool BRMapViewWebImplWindows::validPosition(double latitude, double* longitude) {
    // The longitude is read and written through the pointer; on a false result it keeps the value
    // the caller passed.
    if (!longitude || !std::isfinite(latitude) || !std::isfinite(*longitude)) return false;
    if (latitude < -90.0 || latitude > 90.0) return false;
    // A point on a copy of the world beside the first: the same place.
    // Farther than a few copies away is no click on the map.
    if (std::fabs(*longitude) > 1080.0) return false;
    // Shifting by 180 makes the range start at 0 for fmod. 190 gives 370, then 10, and ends as
    // -170. For -190, fmod leaves -10, the next line makes it 350, and the result is 170. Exactly
    // 180 comes out as -180.
    double lon = std::fmod(*longitude + 180.0, 360.0);
    if (lon < 0) lon += 360.0;
    *longitude = lon - 180.0;
    return true;
}

bool BRMapViewWebImplWindows::validCoordinateText(const QString& text, double limit) {
    // An empty text is valid and means that no coordinate is set.
    if (text.isEmpty()) return true;
    if (text.size() > 32) return false;
    bool ok = false;
    const double v = text.toDouble(&ok);
    return ok && std::isfinite(v) && std::fabs(v) <= limit;
}

void BRMapViewWebImplWindows::dropped(const char* what, double value) {
    if (!mController) return;
    VXQtLog::logAtLevel(1, mController->logParams(),
                        QStringLiteral("BRMapViewWebImplWindows: the page sent %1 %2 out of range; dropped")
                            .arg(QString::fromLatin1(what))
                            .arg(value));
}

// True means that the member changed and the signal went out. False covers both a refused text and
// one equal to the stored value; the equality check keeps a page that writes back what it was just
// sent from starting another round of updates.
bool BRMapViewWebImplWindows::storeText(QString& member, const QString& value, double limit) {
    if (!validCoordinateText(value, limit)) {
        dropped("a coordinate", 0);
        return false;
    }
    if (member == value) return false;
    member = value;
    emit onDoUpdateMapSignal();
    return true;
}

bool BRMapViewWebImplWindows::storeInt(int32_t& member, int value) {
    if (member == value) return false;
    member = value;
    emit onDoUpdateMapSignal();
    return true;
}

void BRMapViewWebImplWindows::writeLatitude(const QString& value) {
    storeText(mLatitude, value, 90.0);
}
void BRMapViewWebImplWindows::writeLongitude(const QString& value) {
    storeText(mLongitude, value, 180.0);
}
void BRMapViewWebImplWindows::writeMarkerLatitude(const QString& value) {
    storeText(mMarkerLatitude, value, 90.0);
}
void BRMapViewWebImplWindows::writeMarkerLongitude(const QString& value) {
    storeText(mMarkerLongitude, value, 180.0);
}
void BRMapViewWebImplWindows::writeZoomFactor(int value) {
    if (!validZoom(value)) return dropped("zoom", value);
    storeInt(mZoomFactor, value);
}
void BRMapViewWebImplWindows::writeShowMarker(int value) {
    if (value != 0 && value != 1) return dropped("showMarker", value);
    storeInt(mShowMarker, value);
}
void BRMapViewWebImplWindows::writeMapAction(int value) {
    if (value < BRMapViewController::kActionNone || value > BRMapViewController::kActionMarker)
        return dropped("mapAction", value);
    storeInt(mMapAction, value);
}
void BRMapViewWebImplWindows::writeMapLayer(int value) {
    if (!validLayer(value)) return dropped("layer", value);
    storeInt(mMapLayer, value);
}

// Unlike writeZoomFactor, this stores without emitting the signal: the page already shows the new
// zoom and needs no redraw.
void BRMapViewWebImplWindows::onZoomLevelChanged(int zoom) {
    if (!validZoom(zoom)) return dropped("zoom", zoom);
    mZoomFactor = zoom;
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setDefaultMapZoomFactor(zoom);
}

void BRMapViewWebImplWindows::onMapLayerChanged(int layer) {
    if (!validLayer(layer)) return dropped("layer", layer);
    mMapLayer = layer;
    if (SXSettings* settings = SXSettings::sharedInstance()) settings->setDefaultMapLayer(layer);
}

void BRMapViewWebImplWindows::onUserChangedMapLocation(float latitude, float longitude) {
    // The check runs in double and may wrap the longitude, so the controller gets lon and not the
    // argument: 190 arrives there as -170.
    double lon = double(longitude);
    if (!validPosition(double(latitude), &lon)) return dropped("a position", double(latitude));
    if (mController) mController->userChangedMapLocation(latitude, float(lon));
}

void BRMapViewWebImplWindows::onPageUpdateApplied(int action, const QString& markerLatitude,
                                                  const QString& markerLongitude) {
    // An acknowledgement out of range is ignored without a log entry, and the controller is not
    // told of it.
    if (action < BRMapViewController::kActionNone || action > BRMapViewController::kActionMarker) return;
    if (!validCoordinateText(markerLatitude, 90.0) || !validCoordinateText(markerLongitude, 180.0)) return;
    if (mController) mController->pageUpdateApplied(action, markerLatitude, markerLongitude);
}

#include "moc_brmapviewwebimplwindows.cpp"
