#pragma once
// The map view's web side on Qt WebEngine: the channel object the page
// finds as "MapViewChannel" and the loader of the page into the web view.
//
// The page sees eight properties, all announced by onDoUpdateMapSignal():
// the centre (latitude, longitude), the marker (markerLatitude,
// markerLongitude), zoomFactor, showMarker, mapAction and mapLayer. The
// controller's setters only store; the controller emits the signal itself
// (updateMap) when the page is to redraw. A write through the channel that
// changes a value emits it too.
//
// Everything the page sends is outside input: zoom levels, layers and
// positions are checked against their ranges before anything is stored,
// and a value out of range is dropped (logged at level 1).
//
// GUI thread only (the channel delivers the page's calls there).

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

#include "ibrmapviewwebimplementation.h"

class BRMapViewBrowserView;
class BRMapViewController;
class QWebChannel;

class BRMapViewWebImplWindows : public QObject, public IBRMapViewWebImplementation {
    Q_OBJECT
    Q_PROPERTY(QString latitude READ latitude WRITE writeLatitude NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(QString longitude READ longitude WRITE writeLongitude NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(
        QString markerLatitude READ markerLatitude WRITE writeMarkerLatitude NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(
        QString markerLongitude READ markerLongitude WRITE writeMarkerLongitude NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(int zoomFactor READ zoomFactor WRITE writeZoomFactor NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(int showMarker READ showMarker WRITE writeShowMarker NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(int mapAction READ mapAction WRITE writeMapAction NOTIFY onDoUpdateMapSignal)
    Q_PROPERTY(int mapLayer READ mapLayer WRITE writeMapLayer NOTIFY onDoUpdateMapSignal)
public:
    // The zoom levels and layers the page may report.
    static constexpr int32_t kMinZoom = 0;
    static constexpr int32_t kMaxZoom = 19;
    static constexpr int32_t kLayerCount = 2;

    // No Qt parent: the controller keeps it.
    explicit BRMapViewWebImplWindows(BRMapViewController* controller);
    ~BRMapViewWebImplWindows() override;

    // ---- IBRMapViewWebImplementation
    QString latitude() const override { return mLatitude; }
    void setLatitude(const QString& value) override { mLatitude = value; }
    QString longitude() const override { return mLongitude; }
    void setLongitude(const QString& value) override { mLongitude = value; }
    QString markerLatitude() const override { return mMarkerLatitude; }
    void setMarkerLatitude(const QString& value) override { mMarkerLatitude = value; }
    QString markerLongitude() const override { return mMarkerLongitude; }
    void setMarkerLongitude(const QString& value) override { mMarkerLongitude = value; }
    QString savedMarkerLatitude() const override { return mSavedMarkerLatitude; }
    void setSavedMarkerLatitude(const QString& value) override { mSavedMarkerLatitude = value; }
    QString savedMarkerLongitude() const override { return mSavedMarkerLongitude; }
    void setSavedMarkerLongitude(const QString& value) override { mSavedMarkerLongitude = value; }
    int32_t zoomFactor() const override { return mZoomFactor; }
    void setZoomFactor(int32_t value) override { mZoomFactor = value; }
    int32_t mapAction() const override { return mMapAction; }
    void setMapAction(int32_t value) override { mMapAction = value; }
    int32_t mapLayer() const override { return mMapLayer; }
    void setMapLayer(int32_t value) override { mMapLayer = value; }
    void setShowMarker(int32_t value) override { mShowMarker = value; }
    int32_t showMarker() const { return mShowMarker; }

    VXResult loadPage() override;
    void showHtml(const QString& html) override;
    QWidget* createBrowserView(QWidget* parent, const VXQtLog::LogParams* log) override;
    void updateMap() override { emit onDoUpdateMapSignal(); }

    BRMapViewBrowserView* browserView() const;
    // Clears the controller pointer (the controller goes first).
    void detachController() { mController = nullptr; }

    // Property writes through the channel: stored and announced when they
    // change the value; out-of-range numbers and texts that are not
    // coordinates are dropped.
    void writeLatitude(const QString& value);
    void writeLongitude(const QString& value);
    void writeMarkerLatitude(const QString& value);
    void writeMarkerLongitude(const QString& value);
    void writeZoomFactor(int value);
    void writeShowMarker(int value);
    void writeMapAction(int value);
    void writeMapLayer(int value);

    // Whether a value the page sent is in range; a longitude of a wrapped
    // copy of the world is brought back into -180 ... 180.
    static bool validZoom(int value) { return value >= kMinZoom && value <= kMaxZoom; }
    static bool validLayer(int value) { return value >= 0 && value < kLayerCount; }
    static bool validPosition(double latitude, double* longitude);
    // A coordinate text of the page ("" or a finite number within limit).
    static bool validCoordinateText(const QString& text, double limit);

signals:
    void onDoUpdateMapSignal();

public slots:
    // The user zoomed the map or chose another base layer; both are kept
    // in the settings (in memory) for the next map.
    void onZoomLevelChanged(int zoom);
    void onMapLayerChanged(int layer);
    // The user chose a point to give the target photos.
    void onUserChangedMapLocation(float latitude, float longitude);
    // The page drew an update (its action and the marker it shows): the
    // acknowledgement the controller's latency figures and tests wait on.
    void onPageUpdateApplied(int action, const QString& markerLatitude, const QString& markerLongitude);

private:
    void dropped(const char* what, double value);
    bool storeText(QString& member, const QString& value, double limit);
    bool storeInt(int32_t& member, int value);

    QString mLatitude;
    QString mLongitude;
    QString mMarkerLatitude;
    QString mMarkerLongitude;
    QString mSavedMarkerLatitude;
    QString mSavedMarkerLongitude;
    int32_t mZoomFactor = 3;
    int32_t mMapAction = 0;
    int32_t mMapLayer = 0;
    int32_t mShowMarker = 1;
    BRMapViewController* mController = nullptr;
    // The channel lives on the page, which the view may delete first.
    QPointer<QWebChannel> mChannel;
    QPointer<BRMapViewBrowserView> mBrowserView;
};
