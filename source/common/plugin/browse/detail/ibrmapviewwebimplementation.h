#pragma once
// What the map controller asks of the web side of the map view: the values
// it publishes to the page (centre, marker, zoom, layer, the action of the
// next update), the saved marker an undo puts back, the page load, a plain
// page for the offline case, the web view itself and the update signal.
//
// The setters only store their value; the page reads the values when
// updateMap() tells it to. GUI thread only.

#include <QString>

#include <cstdint>

#include "vx/core/VXResult.h"
#include "vx/framework/VXQtLog.h"

class QWidget;

class IBRMapViewWebImplementation {
public:
    virtual ~IBRMapViewWebImplementation() = default;

    virtual QString latitude() const = 0;
    virtual void setLatitude(const QString& value) = 0;
    virtual QString longitude() const = 0;
    virtual void setLongitude(const QString& value) = 0;
    virtual QString markerLatitude() const = 0;
    virtual void setMarkerLatitude(const QString& value) = 0;
    virtual QString markerLongitude() const = 0;
    virtual void setMarkerLongitude(const QString& value) = 0;
    virtual QString savedMarkerLatitude() const = 0;
    virtual void setSavedMarkerLatitude(const QString& value) = 0;
    virtual QString savedMarkerLongitude() const = 0;
    virtual void setSavedMarkerLongitude(const QString& value) = 0;
    virtual int32_t zoomFactor() const = 0;
    virtual void setZoomFactor(int32_t value) = 0;
    virtual int32_t mapAction() const = 0;
    virtual void setMapAction(int32_t value) = 0;
    virtual int32_t mapLayer() const = 0;
    virtual void setMapLayer(int32_t value) = 0;
    virtual void setShowMarker(int32_t value) = 0;

    // Reads the page file through the controller, fills it in and shows it
    // in the view with the channel attached: 1016 without controller or
    // view, 1059 without a page file, the read's code, 1002 for an empty
    // page.
    virtual VXResult loadPage() = 0;
    // Shows a text as the view's page (no base URL, no channel).
    virtual void showHtml(const QString& html) = 0;
    // The web view, made on the first call (parent, the controller's log
    // channel); the same view afterwards.
    virtual QWidget* createBrowserView(QWidget* parent, const VXQtLog::LogParams* log) = 0;
    // The page is to read the published values again.
    virtual void updateMap() = 0;
};
