#pragma once
// The browse module's map view: it shows where the current photo (the
// filmstrip's most selected one) was taken on a web map, lets the user
// click the map to give the target photos a new position (one undoable
// edit; undo moves the marker back), keeps the navigator's rating, like
// and colour-label widgets on the current photo, and starts the place-name
// lookup of the target photos.
//
// The map is a page of our own ("MapView/MapViewMain.html" in the
// product's "WebContent" support folder) shown in a WebEngine view. The
// controller publishes the centre, the marker, zoom, layer and the next
// action on the channel object (BRMapViewWebImplWindows) and tells the page
// to read them; updates reach the page at most once per 250 ms and only
// once it has loaded. Tiles come from the page's folder (an embedded base
// map of low zoom levels) unless the user names a tile server in the
// settings; only then can the map need the network, and only then is the
// "No Internet Connection" page shown when that server cannot be reached.
//
// GUI thread only; the place-name job's geocoding steps run on the task
// manager's worker and touch no widget.

#include <QGeoCoordinate>
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>
#include <atomic>
#include <memory>

#include "brmapviewgeocoder.h"
#include "vx/core/VXResult.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtLog.h"
#include "vx/framework/VXQtPath.h"
#include "vx/widgets/browser/BItemMetadataParams.h"

class BRController;
class IBRMapViewToController;
class IBRMapViewWebImplementation;
class BRMapViewWebImplWindows;
class QWidget;
class VXBackgroundTaskMgr;
class VXConfig;
class VXExploreMetadataCopy;

// What the map asks of its surroundings that tests replace. Defaults do the
// real thing; none answers success for work it did not do.
struct BRMapViewNeighbours {
    // Opens a web link of the page in the desktop's browser (default:
    // QDesktopServices::openUrl).
    std::function<bool(const QUrl&)> openUrl;
    // The reverse-geocoding access token (a secret: never logged). Default:
    // the geocoder's token setting.
    std::function<QByteArray()> accessToken;
    // Whether a tile server can be reached now (default: the network
    // layer's cached probe of the server's host and port).
    std::function<bool(const QUrl&)> serverReachable;
};

class BRMapViewController : public QObject, public BRMapViewGeocoder {
    Q_OBJECT
public:
    // pageState values.
    enum PageState : int32_t { kPageNotLoaded = 0, kPageMap = 1, kPageOffline = 2 };
    // mapAction values: centre and marker on a position (or the default
    // centre), a photo without position, only the marker moved.
    enum MapAction : int32_t { kActionNone = 0, kActionShow = 1, kActionNoPosition = 2, kActionMarker = 3 };
    // The page key the page file carries where the access token goes.
    static constexpr const char* kPageKey = "MapViewPageAccessKey";
    // Where the map looks without a current photo.
    static constexpr double kDefaultCentreLatitude = 48.8566;
    static constexpr double kDefaultCentreLongitude = 2.3522;
    // Page updates are at least this far apart.
    static constexpr int64_t kMinUpdateIntervalMs = 250;
    static constexpr int32_t kReadyPollMs = 500;
    static constexpr int32_t kUpdateRetries = 10;
    // The embedded base map's tiles, relative to the page, and its deepest
    // zoom level (the page enlarges beyond it).
    static constexpr const char* kEmbeddedTiles = "tiles/{z}/{x}/{y}.png";
    static constexpr int32_t kEmbeddedMaxZoom = 5;

    // mapView: the panel (may be null); browseController: the owner (may be
    // null in tests of the page alone).
    BRMapViewController(IBRMapViewToController* mapView, BRController* browseController);
    ~BRMapViewController() override;

    static void setNeighbours(const BRMapViewNeighbours& neighbours);
    static const BRMapViewNeighbours& neighbours();

    // "MapView" / "MapView_LogLevel" of the diagnostics configuration.
    void readLogLevel(VXConfig* config);

    // The browse controller's view switches and refreshes.
    VXResult activate();
    VXResult deactivate();
    void updateMap();
    void refreshMetadataWidgets();
    // The place names of the photos (a background job); 0 and nothing for
    // an empty list.
    VXResult lookUpPlaceNames(const QList<VXExploreKey>& keys);
    // The user chose a point on the map: the target photos get it (after
    // the several-photos question).
    void userChangedMapLocation(float latitude, float longitude);
    // One undoable GPS edit of the keys; 1005 for no keys or an invalid
    // coordinate, 1025 without the browse undo stack.
    VXResult setLocation(const QList<VXExploreKey>& keys, const QGeoCoordinate& coordinate);
    QWidget* createBrowserView(QWidget* parent);
    void reportUsage();

    // ---- The page
    VXQtPath mapPagePath();
    // Reads the page file and puts the access token in place of the page
    // key (a token of other characters than letters, digits, ".", "_" and
    // "-" does not enter the page): 1005 empty path, 1059 unreadable, 1003
    // empty.
    VXResult readMapPage(const VXQtPath& path, QString* text);
    // Replaces the page's %%TOKEN%% texts.
    QString fillPageTokens(const QString& text);
    // The map page, or the offline page when the chosen tile server cannot
    // be reached.
    void ensurePageLoaded();
    // The offline page's text.
    static QString offlinePageHtml();
    // The page reported its load.
    void setPageReady(bool ready) { mPageReady = ready; }
    // A rate-limited "read the values again" to the page.
    void requestPageUpdate(int32_t retries, bool forced);
    // The page drew an update (from the channel object).
    void pageUpdateApplied(int32_t action, const QString& markerLatitude, const QString& markerLongitude);

    // The tile sources: the user's template for the street layer (empty:
    // the embedded base map) and for the satellite layer (empty: none).
    // Only http and https templates with {z}, {x} and {y} and none of the
    // characters a page could trip over are taken; others count as empty
    // (logged once per text).
    QString streetTileTemplate();
    QString satelliteTileTemplate();
    static bool acceptableTileTemplate(const QString& text);
    // The hosts of those templates ("*.example.org" for a "{s}." one).
    QStringList tileServerHosts();
    // The token as it may enter the page (empty when it is not plain).
    static QByteArray pageSafeToken(const QByteArray& token);

    // A photo's position, its metadata and the place-name job are the
    // geocoder's (BRMapViewGeocoder).

    // ---- State, for the browse controller and tests
    IBRMapViewWebImplementation* webImpl() const;
    BRMapViewWebImplWindows* channelObject() const { return mWebImpl.get(); }
    int32_t pageState() const { return mPageState; }
    bool pageReady() const { return mPageReady; }
    bool pageUpdatePending() const { return mPageUpdatePending; }
    int32_t pageUpdateCount() const { return mPageUpdateCount; }
    const VXQtLog::LogParams& logParams() const { return mLog; }
    int32_t logLevel() const { return mLog.level; }
    int32_t taskClientId() const { return mTaskClientId; }
    // The photo the map shows (the filmstrip's most selected one).
    VXExploreKey currentKey() const;

signals:
    void updateMetadataGUISignal(int rating, int userFlag, const QString& label);
    void locationLookupFatalErrorSignal(const QString& message);
    // The page drew the values of an update.
    void pageUpdateAcknowledged(int action, const QString& markerLatitude, const QString& markerLongitude);

public slots:
    void onUpdateMetadataGUI(int rating, int userFlag, const QString& label);
    void onLocationLookupFatalErrorSlot(const QString& message);
    void onRatingChanged(int rating);
    void onLikeDislikeStateChanged(BrowserItemUserFlag state);
    void onColorButtonPressed();
    void onColorChanged();

private:
    void connectHostWidgets(bool connectThem);
    void updateColorButton(const QString& label);
    QList<VXExploreKey> targetKeys() const;
    bool tileServerReachable();
    void logLine(int32_t level, const QString& text) const;
    // The eight values the page reads, as one text.
    QString publishedValues() const;
    // Logs a failure (1007 stays silent) with this file's line; passes it on.
    VXResult logged(VXResult err, int line) const;

    IBRMapViewToController* mMapView = nullptr;
    BRController* mBrowseController = nullptr;
    int32_t mPageUpdateCount = 0;
    int32_t mPageState = kPageNotLoaded;
    bool mPageReady = false;
    int64_t mLastPageUpdateMs = 0;
    bool mPageUpdatePending = false;
    // A poll for the page's readiness is under way.
    bool mReadyPollRunning = false;
    VXQtLog::LogParams mLog;
    VXBackgroundTaskMgr* mTaskManager = nullptr;
    int32_t mTaskClientId = 0;
    // How many photos the last place-name lookup was given (read when the
    // job ends, on its thread).
    std::atomic<int> mLookupCount{0};
    std::unique_ptr<BRMapViewWebImplWindows> mWebImpl;
    bool mWidgetsConnected = false;
    QString mRefusedTemplate;
    // The values of the last update sent (none for a new page).
    QString mLastSentValues;
    // The tile sources of the page shown.
    QString mPageTiles;
};
