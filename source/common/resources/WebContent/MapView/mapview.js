// The browse module's map page. The program publishes the centre, the
// marker, zoom, layer and the next action on the channel object
// "MapViewChannel" and emits onDoUpdateMapSignal() when the page is to read
// them; the page reports zoom and layer changes and the point the user
// chose, and acknowledges every update it drew.
//
// mapAction: 1 centre on latitude/longitude (marker while showMarker is 1),
// 2 a photo without a position (no marker), 3 only the marker moved.
"use strict";

(function () {
  var channel = null;
  var map = null;
  var marker = null;
  var layers = [];
  var layerIndex = -1;

  function meta(name) {
    var element = document.querySelector('meta[name="mapview-' + name + '"]');
    return element ? element.getAttribute("content") : "";
  }

  // A coordinate text of the program: a finite number within its limit.
  function coordinate(text, limit) {
    if (typeof text !== "string" || text === "") return NaN;
    var value = Number(text);
    return isFinite(value) && Math.abs(value) <= limit ? value : NaN;
  }

  function tileLayer(template, embedded) {
    var maxNative = parseInt(meta("embedded-max-zoom"), 10) || 5;
    var host = "";
    if (!embedded) {
      var match = /^https?:\/\/([^/]+)/.exec(template);
      host = match ? match[1].replace("{s}.", "") : "";
    }
    return L.tileLayer(template, {
      minZoom: 0,
      // The embedded tiles enlarged two levels at most: beyond, they show
      // nothing more.
      maxZoom: embedded ? maxNative + 2 : 19,
      maxNativeZoom: embedded ? maxNative : 19,
      noWrap: false,
      attribution: embedded ? "GSHHG" : "\u00a9 " + host + " " + meta("contributors"),
    });
  }

  function showLayer(index) {
    if (index < 0 || index >= layers.length) index = 0;
    if (index === layerIndex) return;
    if (layerIndex >= 0) map.removeLayer(layers[layerIndex]);
    layers[index].addTo(map);
    layerIndex = index;
    // A zoom the layer has no tiles for would show an empty map (the
    // embedded base map goes only a few levels deep).
    map.setMaxZoom(layers[index].options.maxZoom);
  }

  function placeMarker(latitude, longitude) {
    if (isNaN(latitude) || isNaN(longitude)) {
      if (marker) {
        map.removeLayer(marker);
        marker = null;
      }
      return;
    }
    if (!marker) marker = L.marker([latitude, longitude], { keyboard: false }).addTo(map);
    else marker.setLatLng([latitude, longitude]);
  }

  function update() {
    if (!channel) return;
    // The view may have been laid out after the map was made.
    map.invalidateSize(false);
    var action = channel.mapAction;
    var zoom = channel.zoomFactor;
    showLayer(channel.mapLayer);
    var markerLatitude = coordinate(channel.markerLatitude, 90);
    var markerLongitude = coordinate(channel.markerLongitude, 180);
    if (action === 1) {
      var latitude = coordinate(channel.latitude, 90);
      var longitude = coordinate(channel.longitude, 180);
      if (!isNaN(latitude) && !isNaN(longitude))
        map.setView([latitude, longitude], Math.min(zoom, map.getMaxZoom()), { animate: false });
      if (channel.showMarker === 1) placeMarker(markerLatitude, markerLongitude);
      else placeMarker(NaN, NaN);
    } else if (action === 2) {
      placeMarker(NaN, NaN);
    } else if (action === 3) {
      placeMarker(markerLatitude, markerLongitude);
    }
    map.closePopup();
    var shown = marker ? marker.getLatLng() : null;
    channel.onPageUpdateApplied(
      action,
      shown ? String(shown.lat) : "",
      shown ? String(shown.lng) : ""
    );
  }

  // A click offers to give the target photos that point; only the button
  // does it, so a click meant to pan changes nothing.
  function offerLocation(event) {
    if (!channel || channel.showMarker !== 1) return;
    var point = event.latlng.wrap();
    var button = document.createElement("button");
    button.className = "mapview-set-location";
    button.id = "mapview-set-location";
    button.textContent = meta("set-location");
    button.addEventListener("click", function () {
      channel.onUserChangedMapLocation(point.lat, point.lng);
      map.closePopup();
    });
    L.popup({ closeButton: true, autoPan: false }).setLatLng(event.latlng).setContent(button).openOn(map);
  }

  // The search box takes a position ("48.8566, 2.3522"); names need the
  // online geocoder, which the map does not call.
  function addSearch() {
    var Search = L.Control.extend({
      options: { position: "topright" },
      onAdd: function () {
        var box = L.DomUtil.create("div", "mapview-search");
        var input = L.DomUtil.create("input", "", box);
        input.type = "search";
        input.id = "mapview-search";
        input.placeholder = meta("search");
        L.DomEvent.disableClickPropagation(box);
        input.addEventListener("keydown", function (event) {
          if (event.key !== "Enter") return;
          var parts = input.value.split(/[,;\s]+/).filter(function (p) {
            return p !== "";
          });
          var latitude = parts.length === 2 ? coordinate(parts[0], 90) : NaN;
          var longitude = parts.length === 2 ? coordinate(parts[1], 180) : NaN;
          if (isNaN(latitude) || isNaN(longitude)) {
            input.classList.add("mapview-search-refused");
            return;
          }
          input.classList.remove("mapview-search-refused");
          map.setView([latitude, longitude], Math.max(map.getZoom(), 8));
        });
        return box;
      },
    });
    new Search().addTo(map);
  }

  function start() {
    map = L.map("map", { worldCopyJump: true, minZoom: 0, maxZoom: 19, zoomControl: true });
    map.attributionControl.setPrefix('<a href="https://leafletjs.com">Leaflet</a>');
    var street = meta("street-tiles");
    layers.push(tileLayer(street, street.indexOf("://") < 0));
    var satellite = meta("satellite-tiles");
    if (satellite !== "") {
      layers.push(tileLayer(satellite, false));
      var choices = {};
      choices[meta("street-name")] = layers[0];
      choices[meta("satellite-name")] = layers[1];
      L.control.layers(choices, null, { collapsed: true }).addTo(map);
    }
    showLayer(0);
    map.setView([0, 0], 2);
    // The page may start in a view that has no size yet (the map page not
    // shown): the map follows its container, not only the window.
    if (typeof ResizeObserver !== "undefined")
      new ResizeObserver(function () {
        map.invalidateSize(false);
      }).observe(document.getElementById("map"));
    addSearch();
    map.on("click", offerLocation);
    map.on("zoomend", function () {
      if (channel) channel.onZoomLevelChanged(map.getZoom());
    });
    map.on("baselayerchange", function (event) {
      layerIndex = layers.indexOf(event.layer);
      if (channel && layerIndex >= 0) channel.onMapLayerChanged(layerIndex);
    });
    if (typeof qt === "undefined" || !qt.webChannelTransport) return;
    new QWebChannel(qt.webChannelTransport, function (webChannel) {
      channel = webChannel.objects.MapViewChannel;
      channel.onDoUpdateMapSignal.connect(update);
      // What the program published before the channel was up.
      update();
    });
  }

  // For the program's checks: the map's state as text.
  window.mapViewState = function () {
    var centre = map ? map.getCenter() : null;
    var shown = marker ? marker.getLatLng() : null;
    return JSON.stringify({
      ready: channel !== null,
      zoom: map ? map.getZoom() : -1,
      layer: layerIndex,
      centre: centre ? [centre.lat, centre.lng] : null,
      marker: shown ? [shown.lat, shown.lng] : null,
      tiles: document.querySelectorAll(".leaflet-tile-loaded").length,
    });
  };
  // Clicks the map at a point, as the user would.
  window.mapViewClick = function (latitude, longitude) {
    map.fire("click", { latlng: L.latLng(latitude, longitude) });
    var button = document.getElementById("mapview-set-location");
    if (button) button.click();
    return button !== null;
  };

  document.addEventListener("DOMContentLoaded", start);
})();
