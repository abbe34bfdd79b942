// The map view in Qt WebEngine on a virtual X server, without network,
// over a real catalogued folder and the browse undo stack: the page with
// its texts and the embedded base map, centred on the current photo's
// position with a marker, none for a photo without one; a click on the map
// through the channel gives the target photos a position and undo moves
// the marker back; rate-limited updates; links leaving only for the web,
// to the desktop's browser; values from the page range-checked; the access
// token kept out of the page unless plain and out of the log always; the
// offline page only for a tile server that cannot be reached.

#include <gtest/gtest.h>

#include <QDir>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <cmath>
#include <memory>

#include "../../../../../../bench/support/benchphoto.h"
#include "brcontroller.h"
#include "brfakes.h"
#include "brgridcontroller.h"
#include "brmapview.h"
#include "brmapviewbrowserpage.h"
#include "brmapviewbrowserview.h"
#include "brmapviewcontroller.h"
#include "vx/framework/VXQtLocationUtils.h"
#include "brmapviewwebimplwindows.h"
#include "brmodeladaptor.h"
#include "brplugin.h"
#include "brprocessplugin.h"
#include "catalog_fixture.h"
#include "log_capture.h"
#include "qt_pump.h"
#include "sxsettings.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreSearch.h"
#include "vx/framework/VXExploreService.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/moduleframework/KMFFilmstrip.h"
#include "vx/moduleframework/KMFUndoStack.h"
#include "vx/widgets/TessolColorControls.h"
#include "vx/widgets/browser/TessolGraphicsView.h"
#include "vx/widgets/browser/TessolTagWidgets.h"

using scalora_test::pumpFor;
using scalora_test::pumpUntil;

namespace {

constexpr const char* kParis = "48\u00B051'24.0\"N 2\u00B021'3.0\"E";

// A filmstrip that names the map's current photo.
class StripWithCurrent : public KMFFilmstrip {
public:
    bool isAvailable() const override { return true; }
    QList<VXExploreKey> sortedSelectionKeys() const override { return {current}; }
    VXExploreKey currentKey(QList<VXExploreKey>*) const override { return current; }
    VXExploreKey mostSelectedKey() const override { return current; }
    VXExploreKey current;
};

// A host with a map panel in a real window, a filmstrip and the usage
// figures the map reports.
class MapHost : public brtest::FakeHost {
public:
    MapHost() {
        window->resize(900, 640);
        panel = new BRMapView(window.get());
        panel->setObjectName("mMapView");
        panel->setMinimumSize(860, 600);
        window->layout()->addWidget(panel);
        rating = new TessolRatingWidget(window.get());
        like = new TessolLikeDislikeWidget(window.get());
        color = new TessolColorButton(window.get());
    }
    TessolRatingWidget* ratingWidget() override { return rating; }
    TessolLikeDislikeWidget* likeDislikeWidget() override { return like; }
    TessolColorButton* colorLabelButton() override { return color; }
    TessolRatingWidget* rating = nullptr;
    TessolLikeDislikeWidget* like = nullptr;
    TessolColorButton* color = nullptr;
    QWidget* viewForViewIndex(KMFViewIndex index) override {
        return index == kKMFViewMap ? panel : brtest::FakeHost::viewForViewIndex(index);
    }
    KMFFilmstrip* filmstrip() override { return &strip; }
    bool trackFeatureStart(const QString& f) override {
        started << f;
        return true;
    }
    bool trackFeatureStop(const QString& f) override {
        stopped << f;
        return true;
    }
    void trackFeatureValue(const QString& f, int value) override { values[f] = value; }
    BRMapView* panel = nullptr;
    StripWithCurrent strip;
    QStringList started, stopped;
    QMap<QString, int> values;
};

// One acknowledgement of the page.
struct Ack {
    int action = -1;
    QString latitude, longitude;
};

class MapView : public ::testing::Test {
protected:
    static constexpr int kPhotos = 3;

    void SetUp() override {
        ASSERT_TRUE(mDir.isValid());
        ASSERT_EQ(scalora_test::startSharedCatalog(mDir.path() + "/store"), kVXNoErr);
        if (!VXPreviewSvc::sharedInstance()) VXPreviewSvc::initialize("Scalora", "sRGB");
        QDir().mkpath(folderPath());
        for (int i = 0; i < kPhotos; ++i) {
            ASSERT_TRUE(benchphoto::writeJpeg(photoPath(i), 48, 32));
            bool found = false;
            ASSERT_EQ(catalog()->discoverPhoto(VXQtPath(photoPath(i)), &found), kVXNoErr);
        }
        ASSERT_EQ(catalog()->keyFromPath(VXQtPath(folderPath(), true), &mFolder), kVXNoErr);
        settings()->setGroupRawPlusJpg(false);
        settings()->setBrowseShowEditMultipleMetaDataWarning(false);
        settings()->setMapStreetTileUrlTemplate(QString());
        settings()->setMapSatelliteTileUrlTemplate(QString());
        // The default zoom: deeper than the embedded map goes.
        settings()->setDefaultMapZoomFactor(10);
        mOpened.clear();
        BRMapViewNeighbours n;
        n.openUrl = [this](const QUrl& url) {
            mOpened << url;
            return true;
        };
        n.accessToken = [this] { return mToken; };
        n.serverReachable = [this](const QUrl&) {
            ++mReachabilityAsked;
            return mReachable;
        };
        BRMapViewController::setNeighbours(n);
        plugin = brtest::makeProcessPlugin();
        view = std::make_unique<TessolGraphicsView>();
        view->setGridMode(1);
        view->resize(640, 420);
        controller = std::make_unique<BRController>(&host);
        ASSERT_EQ(controller->startup(view.get()), kVXNoErr);
        controller->activate();
        ASSERT_EQ(grid()->openContainer(mFolder), kVXNoErr);
        auto* search = new VXExploreSearchNode();
        controller->browserModel()->setSearchNode(search);
        ASSERT_EQ(grid()->search(search, nullptr), kVXNoErr);
        search->Release();
        ASSERT_EQ(grid()->gridKeysCount(), kPhotos);
        // The first photo was taken in Paris.
        ASSERT_TRUE(controller->editMetadataField(4, QString::fromUtf8(kParis), {keyOf(0)}));
        map()->readLogLevel(nullptr);
        QObject::connect(map(), &BRMapViewController::pageUpdateAcknowledged,
                         [this](int action, const QString& lat, const QString& lon) {
                             mAcks.append(Ack{action, lat, lon});
                         });
        host.window->show();
    }
    void TearDown() override {
        if (controller) controller->shutdown();
        controller.reset();
        view.reset();
        plugin.reset();
        host.window->hide();
        catalog()->shutdown();
        VXExploreService::setSharedInstance(nullptr);
        BRMapViewController::setNeighbours(BRMapViewNeighbours());
    }
    static VXExploreService* catalog() { return VXExploreService::sharedInstance(); }
    static SXSettings* settings() { return SXSettings::sharedInstance(); }
    BRGridController* grid() { return controller->gridController(); }
    BRMapViewController* map() { return controller->mapController(); }
    BRMapViewWebImplWindows* channel() { return map()->channelObject(); }
    QString folderPath() const { return mDir.path() + "/photos"; }
    QString photoPath(int i) const { return folderPath() + QString("/p%1.jpg").arg(i); }
    VXExploreKey keyOf(int i) {
        VXExploreKey key;
        catalog()->keyFromPath(VXQtPath(photoPath(i)), &key);
        return key;
    }
    int storedRating(int i) {
        int rating = -100;
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(keyOf(i), &photo) == kVXNoErr && photo) {
            rating = photo->metadata().rating;
            photo->Release();
        }
        return rating;
    }
    QString storedGps(int i) {
        QString gps;
        VXExplorePhoto* photo = nullptr;
        if (catalog()->readPhotoCopy(keyOf(i), &photo) == kVXNoErr && photo) {
            gps = photo->metadata().gps;
            photo->Release();
        }
        return gps;
    }
    // The photos selected, the first of them the filmstrip's current one.
    void makeCurrent(const QList<int>& photos) {
        QList<VXExploreKey> keys;
        for (int i : photos)
            keys << keyOf(i);
        host.strip.current = keys.isEmpty() ? VXExploreKey() : keys.first();
        if (keys.isEmpty())
            controller->selectNone();
        else
            controller->setSelectedKeys(keys, 1, true);
    }
    // Waits for the page to acknowledge an update of this action.
    Ack waitForAck(int action) {
        Ack found;
        pumpUntil(
            [&] {
                for (int i = 0; i < mAcks.size(); ++i)
                    if (mAcks[i].action == action) {
                        found = mAcks[i];
                        mAcks = mAcks.mid(i + 1);
                        return true;
                    }
                return false;
            },
            20000);
        return found;
    }
    // The marker's next move to (latitude, longitude). A change can place
    // the marker more than once (the click, then the photos' new metadata),
    // so moves to other places, earlier ones among them, are passed over;
    // an empty Ack when it never gets there.
    Ack waitForMarkerAt(double latitude, double longitude) {
        Ack found;
        pumpUntil(
            [&] {
                for (int i = 0; i < mAcks.size(); ++i) {
                    const Ack& a = mAcks[i];
                    if (a.action != BRMapViewController::kActionMarker) continue;
                    if (std::abs(a.latitude.toDouble() - latitude) > 1e-3 ||
                        std::abs(a.longitude.toDouble() - longitude) > 1e-3)
                        continue;
                    found = a;
                    mAcks = mAcks.mid(i + 1);
                    return true;
                }
                return false;
            },
            20000);
        return found;
    }
    QWebEnginePage* page() {
        auto* v = qobject_cast<BRMapViewBrowserView*>(host.panel->browserView());
        return v ? v->page() : nullptr;
    }
    QVariant js(const QString& code) {
        QVariant result;
        bool done = false;
        if (!page()) return result;
        page()->runJavaScript(code, [&](const QVariant& v) {
            result = v;
            done = true;
        });
        pumpUntil([&] { return done; }, 10000);
        return result;
    }
    QJsonObject state() { return QJsonDocument::fromJson(js("mapViewState()").toString().toUtf8()).object(); }
    bool enterMap() {
        return controller->switchToViewMode(BRController::kViewModeMap) &&
               pumpUntil([this] { return map()->pageReady(); }, 30000);
    }

    QTemporaryDir mDir;
    VXExploreKey mFolder;
    MapHost host;
    std::unique_ptr<BRPlugin> plugin;
    std::unique_ptr<TessolGraphicsView> view;
    std::unique_ptr<BRController> controller;
    QList<Ack> mAcks;
    QList<QUrl> mOpened;
    QByteArray mToken = "pk.eyJ1Ijoic2NhbG9yYSJ9.abc_DEF-123";
    bool mReachable = true;
    int mReachabilityAsked = 0;
};

TEST_F(MapView, ThePageShowsTheEmbeddedMapCentredOnThePhotoAndNoMarkerWithoutAPosition) {
    makeCurrent({0});
    ASSERT_TRUE(enterMap());
    EXPECT_EQ(map()->pageState(), BRMapViewController::kPageMap);
    EXPECT_TRUE(host.started.contains("BrowseMapViewSession"));
    const Ack paris = waitForAck(BRMapViewController::kActionShow);
    EXPECT_NEAR(paris.latitude.toDouble(), 48.8567, 1e-3);
    EXPECT_NEAR(paris.longitude.toDouble(), 2.3508, 1e-3);
    // The embedded tiles are drawn and the page's texts are filled in: the
    // translations, the tile source, the plain token; nothing is left.
    ASSERT_TRUE(pumpUntil([this] { return state().value("tiles").toInt() > 0; }, 20000));
    QJsonObject s = state();
    EXPECT_NEAR(s.value("centre").toArray().at(0).toDouble(), 48.8567, 1e-3);
    // The zoom stops where the embedded tiles end (enlarged two levels).
    EXPECT_EQ(s.value("zoom").toInt(), BRMapViewController::kEmbeddedMaxZoom + 2);
    const QString html = js("document.documentElement.outerHTML").toString();
    EXPECT_FALSE(html.contains("%%"));
    EXPECT_TRUE(html.contains("placeholder=\"Search the Map\""));
    EXPECT_TRUE(html.contains("content=\"tiles/{z}/{x}/{y}.png\""));
    EXPECT_TRUE(html.contains(QString::fromLatin1(mToken)));
    EXPECT_FALSE(html.contains(BRMapViewController::kPageKey));
    // The page's content policy holds: a script written into the page
    // does not run, one from outside the page's folder does not load.
    js("var s = document.createElement('script'); s.textContent = 'window.injected = 1;';"
       "document.head.appendChild(s);"
       "var t = document.createElement('script'); t.src = 'file:///usr/share/javascript/leaflet/leaflet.js';"
       "t.onload = function () { window.outside = 1; }; document.head.appendChild(t);");
    pumpFor(300);
    EXPECT_EQ(js("typeof window.injected").toString(), "undefined");
    EXPECT_EQ(js("typeof window.outside").toString(), "undefined");
    // Plug-ins stay off in the page.
    EXPECT_FALSE(page()->settings()->testAttribute(QWebEngineSettings::PluginsEnabled));
    if (!qEnvironmentVariableIsEmpty("SCALORA_MAP_SHOT"))
        host.window->grab().save(qEnvironmentVariable("SCALORA_MAP_SHOT"), "PNG");

    // A photo without a position: no marker, the map stays where it was.
    makeCurrent({1});
    const Ack none = waitForAck(BRMapViewController::kActionNoPosition);
    EXPECT_TRUE(none.latitude.isEmpty());
    EXPECT_TRUE(state().value("marker").isNull());
    // No photo at all: the default centre, no marker.
    makeCurrent({});
    map()->updateMap();
    waitForAck(BRMapViewController::kActionShow);
    s = state();
    EXPECT_TRUE(s.value("marker").isNull());
    EXPECT_NEAR(s.value("centre").toArray().at(0).toDouble(), BRMapViewController::kDefaultCentreLatitude,
                1e-3);
    // Leaving the map ends the session; shutdown reports the updates.
    EXPECT_TRUE(controller->switchToViewMode(BRController::kViewModeGrid));
    EXPECT_TRUE(host.stopped.contains("BrowseMapViewSession"));
    const int updates = map()->pageUpdateCount();
    EXPECT_GE(updates, 2);
    controller->shutdown();
    EXPECT_EQ(host.values.value("BrowseMapViewPhotoCount"), updates);
}

TEST_F(MapView, AClickGivesTheTargetPhotosThePositionAndUndoMovesTheMarkerBack) {
    makeCurrent({0, 1});
    ASSERT_TRUE(enterMap());
    waitForAck(BRMapViewController::kActionShow);
    const QJsonArray centreBefore = state().value("centre").toArray();

    mAcks.clear();
    ASSERT_TRUE(js("mapViewClick(10.5, 20.25)").toBool());
    EXPECT_EQ(waitForMarkerAt(10.5, 20.25).action, BRMapViewController::kActionMarker);
    EXPECT_EQ(plugin->undoStack()->undoText(), "Edit Metadata") << "one undoable edit for both photos";
    QGeoCoordinate stored;
    for (int i : {0, 1}) {
        ASSERT_TRUE(VXQtLocationUtils::parseCoordinate(storedGps(i), &stored)) << i;
        EXPECT_NEAR(stored.latitude(), 10.5, 1e-3);
        EXPECT_NEAR(stored.longitude(), 20.25, 1e-3);
    }
    EXPECT_TRUE(storedGps(2).isEmpty()) << "not a target";
    // The map did not move (within a pixel); only the marker did.
    EXPECT_NEAR(state().value("centre").toArray().at(0).toDouble(), centreBefore.at(0).toDouble(), 0.02);

    // Undo gives both photos their old positions back and the marker goes
    // back to where the current photo was; redo moves it again.
    mAcks.clear();
    ASSERT_TRUE(controller->undoBrowse());
    EXPECT_EQ(waitForMarkerAt(48.8567, 2.3508).action, BRMapViewController::kActionMarker);
    mAcks.clear();
    plugin->undoStack()->redo();
    EXPECT_EQ(waitForMarkerAt(10.5, 20.25).action, BRMapViewController::kActionMarker);
    mAcks.clear();
    plugin->undoStack()->undo();
    EXPECT_EQ(waitForMarkerAt(48.8567, 2.3508).action, BRMapViewController::kActionMarker);
    EXPECT_EQ(storedGps(0), QString::fromUtf8(kParis));
    EXPECT_TRUE(storedGps(1).isEmpty());
}

TEST_F(MapView, UpdatesAreRateLimitedAndTheLastValuesArrive) {
    makeCurrent({0});
    ASSERT_TRUE(enterMap());
    waitForAck(BRMapViewController::kActionShow);
    const int before = map()->pageUpdateCount();
    // Twenty selection changes at once: they go out together, and the page
    // ends on the last photo.
    for (int i = 0; i < 20; ++i)
        makeCurrent({i % 2 == 0 ? 1 : 0});
    EXPECT_TRUE(map()->pageUpdatePending() || map()->pageUpdateCount() <= before + 1);
    ASSERT_TRUE(pumpUntil([this] { return !map()->pageUpdatePending(); }, 5000));
    pumpFor(600);
    EXPECT_LE(map()->pageUpdateCount() - before, 3) << "twenty requests";
    // The burst ends on the photo it started from: whether the first change
    // went out at once or all of them were coalesced (nothing new to send),
    // the page ends on the last photo's marker.
    EXPECT_NEAR(state().value("marker").toArray().at(0).toDouble(), 48.8567, 1e-3) << "after the burst";
    mAcks.clear();
    map()->updateMap();
    EXPECT_EQ(waitForAck(BRMapViewController::kActionShow).action, BRMapViewController::kActionShow);
    EXPECT_NEAR(state().value("marker").toArray().at(0).toDouble(), 48.8567, 1e-3);
}

TEST_F(MapView, OnlyWebLinksLeaveAndForTheDesktopsBrowser) {
    makeCurrent({0});
    ASSERT_TRUE(enterMap());
    waitForAck(BRMapViewController::kActionShow);
    const QUrl before = page()->url();
    js("document.querySelector('.leaflet-control-attribution a').click()");
    ASSERT_TRUE(pumpUntil([this] { return !mOpened.isEmpty(); }, 10000));
    EXPECT_EQ(mOpened.first().host(), "leafletjs.com");
    for (const char* link : {"file:///etc/passwd", "data:text/html,hello", "ftp://example.org/x"})
        js(QString(
               "var a = document.createElement('a'); a.href = '%1'; document.body.appendChild(a); a.click();")
               .arg(link));
    // Nor does a script take the page elsewhere.
    js("window.location.href = 'https://example.org/elsewhere'");
    js("window.location.href = 'file:///etc/hostname'");
    pumpFor(500);
    EXPECT_EQ(mOpened.size(), 1);
    // The page stayed.
    EXPECT_EQ(page()->url(), before);
    EXPECT_TRUE(state().value("ready").toBool());

    struct Row {
        const char* url;
        bool leaves;
    } const rows[] = {
        {"https://example.org/a", true}, {"HTTP://example.org", true},   {"http://", false},
        {"file:///tmp/x", false},        {"javascript:alert(1)", false}, {"mailto:a@example.org", false}};
    for (const Row& r : rows)
        EXPECT_EQ(BRMapViewBrowserPage::isExternalLink(QUrl(r.url)), r.leaves) << r.url;
}

TEST_F(MapView, ValuesFromThePageAreRangeChecked) {
    makeCurrent({1});
    const int steps = plugin->undoStack()->index();
    // Zoom and layer out of range change neither the map nor the settings.
    channel()->onZoomLevelChanged(7);
    EXPECT_EQ(settings()->defaultMapZoomFactor(), 7);
    for (int zoom : {-1, 20, 1 << 30})
        channel()->onZoomLevelChanged(zoom);
    EXPECT_EQ(settings()->defaultMapZoomFactor(), 7);
    EXPECT_EQ(channel()->zoomFactor(), 7);
    for (int layer : {-1, 2, 99})
        channel()->onMapLayerChanged(layer);
    EXPECT_EQ(channel()->mapLayer(), 0);
    channel()->onMapLayerChanged(1);
    EXPECT_EQ(settings()->defaultMapLayer(), 1);
    // Positions that are no place give nobody a position.
    for (auto [lat, lon] :
         {std::pair<float, float>{NAN, 2.f}, {91.f, 0.f}, {-90.5f, 0.f}, {0.f, INFINITY}, {0.f, 5000.f}})
        channel()->onUserChangedMapLocation(lat, lon);
    EXPECT_EQ(plugin->undoStack()->index(), steps);
    EXPECT_TRUE(storedGps(1).isEmpty());
    // A point on the next copy of the world is the same place.
    channel()->onUserChangedMapLocation(10.f, 370.f);
    ASSERT_TRUE(pumpUntil([this] { return !storedGps(1).isEmpty(); }, 10000));
    QGeoCoordinate stored;
    ASSERT_TRUE(VXQtLocationUtils::parseCoordinate(storedGps(1), &stored));
    EXPECT_NEAR(stored.longitude(), 10.0, 1e-3);
    // Property writes through the channel: the same checks.
    channel()->writeZoomFactor(42);
    channel()->writeMarkerLatitude("north");
    channel()->writeLatitude("95");
    EXPECT_EQ(channel()->zoomFactor(), 7);
    EXPECT_NE(channel()->markerLatitude(), "north");
    EXPECT_NE(channel()->latitude(), "95");
    // No keys or no position: nothing is pushed.
    EXPECT_EQ(map()->setLocation({}, QGeoCoordinate(1, 1)), kVXErrBadArgument);
    EXPECT_EQ(map()->setLocation({keyOf(2)}, QGeoCoordinate()), kVXErrBadArgument);
}

TEST_F(MapView, TheTokenEntersThePageOnlyWhenPlainAndNeverTheLog) {
    const VXQtPath path = map()->mapPagePath();
    ASSERT_FALSE(path.isEmpty()) << "the staged page";
    struct Row {
        QByteArray token;
        bool entersPage;
    } const rows[] = {{"pk.abc-DEF_123", true},
                      {"pk.\"><script>alert(1)</script>", false},
                      {"pk abc", false},
                      {"pk.%%STREET_TILES%%", false},
                      {"", false}};
    for (const Row& r : rows) {
        scalora_test::LogCapture log;
        map()->readLogLevel(nullptr);
        mToken = r.token;
        QString text;
        ASSERT_EQ(map()->readMapPage(path, &text), kVXNoErr);
        EXPECT_FALSE(text.contains(BRMapViewController::kPageKey)) << r.token.constData();
        if (!r.token.isEmpty()) {
            EXPECT_EQ(text.contains(QString::fromLatin1(r.token)), r.entersPage) << r.token.constData();
            for (const std::string& line : log.entries())
                EXPECT_EQ(line.find(r.token.constData()), std::string::npos) << line;
        }
    }
    // The reads' failures.
    QString text;
    EXPECT_EQ(map()->readMapPage(VXQtPath(), &text), kVXErrBadArgument);
    EXPECT_EQ(map()->readMapPage(VXQtPath(mDir.path() + "/missing.html"), &text), 1059);
    QFile empty(mDir.path() + "/empty.html");
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(map()->readMapPage(VXQtPath(empty.fileName()), &text), 1003);
    // Every token is filled; translations are escaped.
    const QString filled = map()->fillPageTokens("%%CLICK_HERE_TO_SET_LOCATION%%|%%USE_VECTOR_TILES%%|%%X%%");
    EXPECT_EQ(filled, "Click Here To Set Location|true|%%X%%");
}

TEST_F(MapView, TileTemplatesAreTakenOnlyAsPlainWebUrls) {
    struct Row {
        const char* text;
        bool taken;
    } const rows[] = {
        {"https://tile.example.org/{z}/{x}/{y}.png", true},
        {"http://{s}.tile.example.org:8080/{z}/{x}/{y}.png?key=a", true},
        {"https://tile.example.org/{z}/{x}.png", false},
        {"file:///tmp/{z}/{x}/{y}.png", false},
        {"javascript:{z}{x}{y}", false},
        {"https://tile.example.org/{z}/{x}/{y}.png\"><script>", false},
        {"https://user:pw@tile.example.org/{z}/{x}/{y}.png", false},
        {"https://a{s}.example.org/{z}/{x}/{y}.png", false},
        {"", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(BRMapViewController::acceptableTileTemplate(r.text), r.taken) << r.text;
    // A server the user named goes into the page and its content policy.
    settings()->setMapStreetTileUrlTemplate("https://{s}.tile.example.org/{z}/{x}/{y}.png");
    EXPECT_EQ(map()->tileServerHosts(), QStringList{"*.tile.example.org"});
    // What the page may load.
    const BRMapViewRequestFilter filter(nullptr, "/opt/map/MapView", map()->tileServerHosts(), nullptr);
    struct Load {
        const char* url;
        bool allowed;
    } const loads[] = {{"file:///opt/map/MapView/leaflet/leaflet.js", true},
                       {"file:///opt/map/MapView/../secret.js", false},
                       {"file:///opt/map/MapViewer/x.js", false},
                       {"file:///usr/share/javascript/leaflet/leaflet.js", false},
                       {"https://a.tile.example.org/1/2/3.png", true},
                       {"https://tile.example.org.evil.net/1/2/3.png", false},
                       {"https://example.net/x.png", false},
                       {"data:image/png;base64,AAAA", true},
                       {"ftp://a.tile.example.org/x", false}};
    for (const Load& l : loads)
        EXPECT_EQ(filter.allows(QUrl(l.url)), l.allowed) << l.url;
    const QString filled = map()->fillPageTokens("%%STREET_TILES%% %%TILE_SOURCES%%");
    EXPECT_EQ(filled, "https://{s}.tile.example.org/{z}/{x}/{y}.png https://*.tile.example.org");
    // A refused one leaves the embedded map.
    settings()->setMapStreetTileUrlTemplate("https://x.org/{z}/{x}/{y}.png'");
    EXPECT_EQ(map()->fillPageTokens("%%STREET_TILES%%|%%TILE_SOURCES%%"), "tiles/{z}/{x}/{y}.png|");
}

TEST_F(MapView, TheOfflinePageShowsOnlyWhenTheChosenServerCannotBeReached) {
    // The embedded map never asks for the network.
    makeCurrent({0});
    ASSERT_TRUE(enterMap());
    waitForAck(BRMapViewController::kActionShow);
    EXPECT_EQ(mReachabilityAsked, 0);
    controller->switchToViewMode(BRController::kViewModeGrid);
    // A server the user named that cannot be reached: the offline page.
    settings()->setMapStreetTileUrlTemplate("https://tiles.example.invalid/{z}/{x}/{y}.png");
    mReachable = false;
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeMap));
    EXPECT_EQ(map()->pageState(), BRMapViewController::kPageOffline);
    EXPECT_GT(mReachabilityAsked, 0);
    ASSERT_TRUE(pumpUntil(
        [this] {
            return js("document.body ? document.body.innerText : ''").toString() == "No Internet Connection";
        },
        20000));
    EXPECT_EQ(js("document.getElementById('mainDiv') !== null").toBool(), true);
    // Back on line: the next selection change loads the map again.
    mReachable = true;
    makeCurrent({1});
    EXPECT_EQ(map()->pageState(), BRMapViewController::kPageMap);
    waitForAck(BRMapViewController::kActionNoPosition);
    EXPECT_TRUE(js("document.documentElement.outerHTML").toString().contains("tiles.example.invalid"));
}

TEST_F(MapView, TheNavigatorsTagsShowTheCurrentPhotoAndRateTheTargetsWhileTheMapShows) {
    ASSERT_TRUE(controller->setRating(keyOf(0), 3));
    ASSERT_TRUE(controller->setColorLabel(keyOf(0), "Red"));
    makeCurrent({0, 1});
    ASSERT_TRUE(enterMap());
    EXPECT_TRUE(controller->filmstripActsOnSelection());
    // The widgets show the current photo's tags (queued).
    map()->refreshMetadataWidgets();
    ASSERT_TRUE(pumpUntil([this] { return host.rating->rating() == 3; }, 5000));
    EXPECT_TRUE(host.color->checkedColor().isValid());
    // A star given in the navigator rates both target photos.
    emit host.rating->ratingChanged(5);
    EXPECT_EQ(storedRating(0), 5);
    EXPECT_EQ(storedRating(1), 5);
    EXPECT_EQ(storedRating(2), 0) << "not a target";
    // Once the map is left the navigator is no longer the map's.
    ASSERT_TRUE(controller->switchToViewMode(BRController::kViewModeGrid));
    EXPECT_FALSE(controller->filmstripActsOnSelection());
    emit host.rating->ratingChanged(1);
    EXPECT_EQ(storedRating(1), 5);
}

TEST_F(MapView, ZoomAndLayerChosenOnThePageAreWhereTheNextRunStarts) {
    // The page zooms and switches the layer: both reach the settings file.
    channel()->onZoomLevelChanged(5);
    channel()->onMapLayerChanged(1);
    ASSERT_EQ(settings()->save(), 0);
    SXSettings reread(SXSettingsProduct::thisBuild());
    reread.load();
    EXPECT_EQ(reread.defaultMapZoomFactor(), 5);
    EXPECT_EQ(reread.defaultMapLayer(), 1);
    // The next map starts from them; it has no view yet, so it shows no
    // text and refuses (and logs) a page load.
    BRMapViewController next(nullptr, nullptr);
    EXPECT_EQ(next.channelObject()->zoomFactor(), 5);
    EXPECT_EQ(next.channelObject()->mapLayer(), 1);
    scalora_test::LogCapture log;
    next.channelObject()->showHtml(QStringLiteral("<p>offline</p>"));
    EXPECT_EQ(next.channelObject()->loadPage(), 1016);
    EXPECT_TRUE(log.contains("[error] 1016 at brmapviewwebimplwindows.cpp")) << log.entries().size();
    // A page value written with what it holds announces nothing.
    int announced = 0;
    QObject::connect(next.channelObject(), &BRMapViewWebImplWindows::onDoUpdateMapSignal,
                     [&announced] { ++announced; });
    next.channelObject()->writeZoomFactor(5);
    EXPECT_EQ(announced, 0);
    next.channelObject()->writeZoomFactor(6);
    EXPECT_EQ(announced, 1);
    // The tests after this one start on the first layer.
    settings()->setDefaultMapLayer(0);
    ASSERT_EQ(settings()->save(), 0);
}

TEST_F(MapView, TheWindowMayGoBeforeTheController) {
    makeCurrent({0});
    ASSERT_TRUE(enterMap());
    waitForAck(BRMapViewController::kActionShow);
    // The window's panel (with the view, its page and the channel) goes
    // first, as at the end of the program; the map goes on without a view.
    delete host.panel;
    host.panel = nullptr;
    makeCurrent({1});
    map()->updateMap();
    controller->shutdown();
    controller.reset();
    SUCCEED();
}

} // namespace
