#pragma once
// The place-name side of the map view controller: reading a photo's
// position, the reverse-geocoding request and its reply, writing the city,
// state and country into the photo's empty fields, and starting the
// set-location job that does this for a list of photos on the background
// task manager. BRMapViewController derives from it, so these are the
// controller's own operations; it hands its task manager, its client
// identifier, its usage tracking and its completion slot over through the
// setters.
//
// The geocoder's host and access token are settings ("GeocodingHost" and
// the secret "GeocodingAccessToken"), empty by default: there is no
// built-in token. With no host the offline table answers
// (BRMapViewOfflinePlaces: country and nearest principal city, no state).
// The request goes over HTTPS only; plain HTTP is accepted for this machine
// (127.0.0.0/8, ::1, "localhost"), where a stub server answers in tests.
// The token never reaches a log line.
//
// Threads: the set-up and startPlaceNameJob belong to the GUI thread; the
// reading, URL, parsing and storing operations run on the job's worker and
// touch only the catalog service and their arguments.

#include <QByteArray>
#include <QGeoCoordinate>
#include <QList>
#include <QMutex>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/framework/VXBackgroundTaskMgr.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXExploreKey.h"
#include "vx/framework/VXQtLog.h"

class BRMapViewOfflinePlaces;

class BRMapViewGeocoder {
public:
    // How long the geocoder may stay silent, and how long one request may
    // take in all.
    static constexpr int32_t kConnectTimeoutMs = 2000;
    static constexpr int32_t kRequestTimeoutMs = 10000;
    // Place names from the network are cut to this many characters (the
    // IPTC fields hold 32 to 64; a few words more for long names).
    static constexpr int32_t kMaxPlaceNameLength = 128;
    // The largest reply accepted (a reverse-geocoding answer is a few
    // kilobytes).
    static constexpr int64_t kMaxReplyBytes = 1024 * 1024;
    // The path of a reverse lookup: longitude, latitude (the Mapbox
    // Geocoding API, version 5, permanent places).
    static constexpr const char* kGeocodingPath = "/geocoding/v5/mapbox.places-permanent/%1,%2.json";

    struct PlaceNames {
        QString place;
        QString district;
        QString region;
        QString country;
    };
    using JobDoneHandler =
        std::function<void(VXResult status, const QList<VXBackgroundTaskProgressError>& errors)>;

    explicit BRMapViewGeocoder(const VXQtLog::LogParams* log = nullptr);
    virtual ~BRMapViewGeocoder();
    BRMapViewGeocoder(const BRMapViewGeocoder&) = delete;
    BRMapViewGeocoder& operator=(const BRMapViewGeocoder&) = delete;

    // ---- Set-up (GUI thread)
    // The manager (retained; null drops it) and the client the jobs are
    // queued under.
    void setPlaceNameTaskMgr(VXBackgroundTaskMgr* manager, int32_t clientId);
    // Called with "kVXAnalyticsBrowseLocationLookup" for every job started.
    void setUsageTracker(std::function<void(const QString& feature)> track) {
        mTrackFeature = std::move(track);
    }
    // Called on the GUI thread when a job has ended.
    void setPlaceNameJobDoneHandler(JobDoneHandler handler) { mJobDone = std::move(handler); }
    // Reads the host and the token from the shared settings; each job
    // started afterwards reads them again, so a change in the settings
    // counts from the next lookup.
    void readGeocodingSettings();
    // The host ("api.example.com", "api.example.com:8443" or a URL with a
    // scheme, "https://example.com/base") and the token; an empty host
    // means the offline table. Given this way, they stand until
    // readGeocodingSettings is called.
    void setGeocodingEndpoint(const QString& host, const QString& token);
    QString geocodingHost() const;
    bool usesOfflinePlaces() const { return geocodingHost().isEmpty(); }
    // The deadlines of each request (kConnectTimeoutMs and
    // kRequestTimeoutMs unless set); for jobs started afterwards.
    void setRequestTimeouts(int32_t connectMs, int32_t requestMs);
    int32_t connectTimeoutMs() const { return mConnectTimeoutMs; }
    int32_t requestTimeoutMs() const { return mRequestTimeoutMs; }
    // The offline table (tests give one of their own); the system's by
    // default.
    void setOfflinePlaces(std::shared_ptr<const BRMapViewOfflinePlaces> places);

    // Creates the set-location job for the keys and queues it. 1016 without
    // a task manager (nothing queued), 0 at once for an empty list.
    VXResult startPlaceNameJob(const QList<VXExploreKey>& keys);

    // ---- The per-photo operations (any thread)
    // A copy of the photo's metadata (one reference for the caller; null
    // when the photo or its metadata is missing).
    VXResult readMetadataCopy(const VXExploreKey& key, VXExploreMetadataCopy** copy) const;
    // The photo's GPS position; 0 with an invalid coordinate when it has no
    // GPS text, 1005 (logged) when its text is not a position or without an
    // out argument.
    VXResult readPhotoCoordinate(const VXExploreKey& key, QGeoCoordinate* coordinate) const;
    // The request for a position; 1005 for an invalid coordinate, 1003 when
    // no online host is set or the host is refused (plain HTTP elsewhere
    // than this machine), 1005 for a token with characters other than
    // letters, digits, ".", "_" and "-".
    VXResult makeGeocodingUrl(const QGeoCoordinate& coordinate, QUrl* url) const;
    // The four place names of a reply. 1016 for empty bytes; 1002 for text
    // that is not a JSON object with a non-empty "features" array; 0
    // otherwise, even when no feature matched.
    static VXResult parseGeocodingReply(const QByteArray& reply, PlaceNames* names);
    // The offline table's answer for a position, as a reply of the online
    // service's form (so one path stores both). 1016 when the table cannot
    // be read.
    VXResult offlineGeocodingReply(const QGeoCoordinate& coordinate, QByteArray* reply) const;
    // Writes the reply's place, region and country into the photo's empty
    // city, state and country. The photo is read afresh and its record
    // changed under its lock in those three fields only, so an edit made
    // while the request ran stays. 1016 for an empty reply, the parser's
    // code for one that does not parse; 0 when nothing was to be written.
    VXResult storePlaceNames(const VXExploreKey& key, const QByteArray& reply) const;

    // A place name as it may be stored: control characters dropped, blanks
    // folded, at most kMaxPlaceNameLength characters (never half a
    // surrogate pair).
    static QString cleanPlaceName(const QString& text);
    // True for hosts of this machine.
    static bool isLoopbackHost(const QString& host);

    const VXQtLog::LogParams* logChannel() const { return mLog; }

private:
    const VXQtLog::LogParams* mLog = nullptr;
    VXBackgroundTaskMgr* mTaskMgr = nullptr;
    int32_t mClientId = 0;
    std::function<void(const QString&)> mTrackFeature;
    JobDoneHandler mJobDone;
    mutable QMutex mSettingsLock; // the host, the token and the table
    QString mHost;
    QString mToken;
    bool mEndpointFromSettings = true;
    std::shared_ptr<const BRMapViewOfflinePlaces> mOfflinePlaces;
    std::atomic<int32_t> mConnectTimeoutMs{kConnectTimeoutMs};
    std::atomic<int32_t> mRequestTimeoutMs{kRequestTimeoutMs};
    // Dropped first in the destructor: a job that ends afterwards calls no
    // handler of a geocoder that is gone.
    std::shared_ptr<int> mAlive = std::make_shared<int>(0);
};
