/*
 * Turns photo coordinates into place names and writes them into the photos' metadata. A caller
 * sets the task manager and endpoint first, then starts a job, which is handed this object to work
 * with. The steps it can draw on are reading a photo's position, building the request address or
 * an offline answer, parsing the reply and filling empty location fields. Offline answers take the
 * same JSON form as the geocoding service's, so one parser and one store step serve both. Host,
 * token and offline places are shared between threads and are read and written under
 * mSettingsLock.
 */
#include "brmapviewgeocoder.h"

#include <QCoreApplication>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutexLocker>
#include <QThread>
#include <QUrlQuery>

#include "vx/framework/VXQtLocationUtils.h"
#include "brmapviewofflineplaces.h"
#include "brmapviewsetlocationjob.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXExploreService.h"

namespace {

constexpr const char* kGeocoderCategory = "BRMapViewController";
constexpr VXResult kMalformedReply = 1002;
constexpr const char* kLookupFeature = "kVXAnalyticsBrowseLocationLookup";

// Compares code units with ASCII ranges instead of asking for letters in general, so an accented
// letter is refused. An empty token passes; makeGeocodingUrl then leaves the query out.
bool tokenCharactersAllowed(const QString& token) {
    for (const QChar c : token) {
        const ushort u = c.unicode();
        const bool ok = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') ||
                        u == '.' || u == '_' || u == '-';
        if (!ok) return false;
    }
    return true;
}

} // namespace

BRMapViewGeocoder::BRMapViewGeocoder(const VXQtLog::LogParams* log) : mLog(log) {}

BRMapViewGeocoder::~BRMapViewGeocoder() {
    // Jobs call back into this object from their worker: stop them and wait
    // until none runs. A cancelled job ends at its next photo, and the
    // request in flight is aborted within a few milliseconds.
    mAlive.reset();
    // Resetting mAlive first makes the completion callback of a late job return early. The wait
    // has no time limit, and the manager is released only after it because the count is asked of
    // the manager.
    if (mTaskMgr) {
        mTaskMgr->cancelClient(mClientId);
        while (mTaskMgr->activeTaskCount(mClientId) > 0)
            QThread::msleep(2);
        mTaskMgr->Release();
    }
}

void BRMapViewGeocoder::setPlaceNameTaskMgr(VXBackgroundTaskMgr* manager, int32_t clientId) {
    // The new manager is retained before the old one is released: if the same manager is passed
    // again, its count goes up and then down and never touches zero in between.
    if (manager) manager->AddRef();
    if (mTaskMgr) mTaskMgr->Release();
    mTaskMgr = manager;
    mClientId = clientId;
}

// Also switches back to the settings as the source, so later jobs read them afresh. Without a
// settings object the previous host and token stay in force.
void BRMapViewGeocoder::readGeocodingSettings() {
    mEndpointFromSettings = true;
    SXSettings* settings = SXSettings::sharedInstance();
    if (!settings) return;
    const QString host = settings->geocodingHost().trimmed();
    const QString token = QString::fromUtf8(settings->geocodingAccessToken()).trimmed();
    // The settings are read before the lock is taken, and both values change under one lock, so a
    // worker can't pair a new host with an old token.
    QMutexLocker guard(&mSettingsLock);
    mHost = host;
    mToken = token;
}

// An endpoint given here outlasts job starts: clearing mEndpointFromSettings keeps
// startPlaceNameJob from overwriting it with the settings.
void BRMapViewGeocoder::setGeocodingEndpoint(const QString& host, const QString& token) {
    mEndpointFromSettings = false;
    QMutexLocker guard(&mSettingsLock);
    mHost = host.trimmed();
    mToken = token.trimmed();
}

QString BRMapViewGeocoder::geocodingHost() const {
    QMutexLocker guard(&mSettingsLock);
    return mHost;
}

void BRMapViewGeocoder::setRequestTimeouts(int32_t connectMs, int32_t requestMs) {
    mConnectTimeoutMs = connectMs;
    mRequestTimeoutMs = requestMs;
}

void BRMapViewGeocoder::setOfflinePlaces(std::shared_ptr<const BRMapViewOfflinePlaces> places) {
    QMutexLocker guard(&mSettingsLock);
    mOfflinePlaces = std::move(places);
}

// The returned code only tells whether the job was queued; the outcome of the lookup arrives later
// through mJobDone. An empty list is a success that queues nothing and reports nothing.
VXResult BRMapViewGeocoder::startPlaceNameJob(const QList<VXExploreKey>& keys) {
    if (keys.isEmpty()) return kVXNoErr;
    if (!mTaskMgr) {
        VXLogWithParams(kVXLogError, kGeocoderCategory, kVXErrNotFound,
                        "No background task manager: place names are not looked up");
        return kVXErrNotFound;
    }
    // Read anew for each job, so a host or token changed in the settings takes effect at the next
    // lookup.
    if (mEndpointFromSettings && SXSettings::hasSharedInstance()) readGeocodingSettings();
    auto* params = new BRMapViewSetLocationJobParams;
    params->keys = keys;
    auto* job = new BRMapViewSetLocationJob(this, mLog);
    job->setParams(params);
    params->Release();
    if (mTrackFeature) mTrackFeature(QString::fromLatin1(kLookupFeature));
    // The callback holds a weak reference, so it doesn't keep mAlive going; once the destructor
    // has reset it, the callback returns before touching any member. It is set before addTask
    // because the job may run as soon as it is queued.
    std::weak_ptr<int> alive = mAlive;
    job->setCompletion([this, alive](VXResult status, const QList<VXBackgroundTaskProgressError>& errors) {
        if (alive.expired() || !mJobDone) return;
        mJobDone(status, errors);
    });
    const VXResult err = VX_LOG_EVENT(mTaskMgr->addTask(mClientId, job));
    // Gives up the reference from new whether or not the job was accepted.
    job->Release();
    return err;
}

// Success doesn't promise a copy: a photo that isn't found leaves *copy null with kVXNoErr, so
// callers must test the pointer. A copy that is returned belongs to the caller, which must release
// it.
VXResult BRMapViewGeocoder::readMetadataCopy(const VXExploreKey& key, VXExploreMetadataCopy** copy) const {
    if (!copy) return VX_LOG_EVENT(kVXErrBadArgument);
    *copy = nullptr;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    VXExplorePhoto* photo = nullptr;
    if (VXResult err = VX_LOG_EVENT(service->readPhotoCopy(key, &photo))) return err;
    if (!photo) return kVXNoErr;
    *copy = photo->metadataCopy();
    photo->Release();
    return kVXNoErr;
}

// Tells "no position" from "bad position": an invalid key, no metadata or an empty GPS text gives
// kVXNoErr with an invalid coordinate, while text that can't be parsed gives an error. Callers
// therefore check isValid() even on success.
VXResult BRMapViewGeocoder::readPhotoCoordinate(const VXExploreKey& key, QGeoCoordinate* coordinate) const {
    if (!coordinate) return VX_LOG_EVENT(kVXErrBadArgument);
    *coordinate = QGeoCoordinate();
    if (!key.isValid()) return kVXNoErr;
    VXExploreMetadataCopy* read = nullptr;
    if (VXResult err = readMetadataCopy(key, &read)) return err;
    VXExploreMetadataCopyOwner copy(read);
    if (!copy.get()) return kVXNoErr;
    const QString gps = copy.get()->properties().gps.trimmed();
    if (gps.isEmpty()) return kVXNoErr;
    if (!VXQtLocationUtils::parseCoordinate(gps, coordinate) || !coordinate->isValid()) {
        *coordinate = QGeoCoordinate();
        VXLogWithParams(kVXLogError, kGeocoderCategory, kVXErrBadArgument,
                        "The GPS text of %s is not a position", key.value().toUtf8().constData());
        return kVXErrBadArgument;
    }
    return kVXNoErr;
}

bool BRMapViewGeocoder::isLoopbackHost(const QString& host) {
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

VXResult BRMapViewGeocoder::makeGeocodingUrl(const QGeoCoordinate& coordinate, QUrl* url) const {
    if (!url) return VX_LOG_EVENT(kVXErrBadArgument);
    *url = QUrl();
    if (!coordinate.isValid()) return VX_LOG_EVENT(kVXErrBadArgument);
    // Host and token are copied together under the lock, and the rest works on the copies, so a
    // settings change meanwhile can't mix two endpoints in one address.
    QString host, token;
    {
        QMutexLocker guard(&mSettingsLock);
        host = mHost;
        token = mToken;
    }
    if (host.isEmpty()) {
        VXLogWithParams(kVXLogError, kGeocoderCategory, kVXErrNoWorker, "No geocoding host is set");
        return kVXErrNoWorker;
    }
    if (!tokenCharactersAllowed(token)) {
        // The token itself is never written to the log.
        VXLogWithParams(
            kVXLogError, kGeocoderCategory, kVXErrBadArgument,
            "The geocoding access token holds characters other than letters, digits, '.', '_' and "
            "'-'");
        return kVXErrBadArgument;
    }
    const QString base = host.contains(QLatin1String("://")) ? host : QStringLiteral("https://") + host;
    QUrl root(base, QUrl::StrictMode);
    const QString scheme = root.scheme().toLower();
    // A query or fragment in the host setting is refused because the path and the token's query
    // are added below; user info is refused as well.
    const bool usable = root.isValid() && !root.host().isEmpty() && root.userInfo().isEmpty() &&
                        !root.hasQuery() && !root.hasFragment();
    if (!usable || (scheme != QLatin1String("https") && scheme != QLatin1String("http"))) {
        VXLogWithParams(kVXLogError, kGeocoderCategory, kVXErrNoWorker,
                        "The geocoding host \"%s\" is not a host name or an http(s) address",
                        host.toUtf8().constData());
        return kVXErrNoWorker;
    }
    if (scheme == QLatin1String("http") && !isLoopbackHost(root.host())) {
        // The token travels in the query: only over HTTPS, save to this
        // machine.
        VXLogWithParams(kVXLogError, kGeocoderCategory, kVXErrNoWorker,
                        "Plain HTTP to the geocoding host %s is refused; use https",
                        root.host().toUtf8().constData());
        return kVXErrNoWorker;
    }
    QString path = root.path();
    // A base address may have a path of its own; its trailing slashes go before the geocoding path
    // is appended, so "/geo//" contributes "/geo".
    while (path.endsWith(QLatin1Char('/')))
        path.chop(1);
    // Longitude comes first, then latitude. Each has six significant digits and a decimal point
    // whatever the locale: 48.856613 becomes "48.8566".
    path += QString::fromLatin1(kGeocodingPath)
                .arg(QString::number(coordinate.longitude(), 'g', 6),
                     QString::number(coordinate.latitude(), 'g', 6));
    QUrl result = root;
    result.setScheme(scheme);
    result.setPath(path);
    if (!token.isEmpty()) {
        QUrlQuery query;
        query.addQueryItem(QStringLiteral("access_token"), token);
        result.setQuery(query);
    }
    *url = result;
    return kVXNoErr;
}

// Makes text from a reply fit for a one-line metadata field. The length limit counts UTF-16 units,
// and the result can be empty, which parseGeocodingReply treats as no name.
QString BRMapViewGeocoder::cleanPlaceName(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const QChar::Category category = c.category();
        if (category == QChar::Other_Control || category == QChar::Other_Format ||
            category == QChar::Separator_Line || category == QChar::Separator_Paragraph) {
            // A space instead of nothing keeps words apart: "New", a line feed and "York" give
            // "New York". simplified() then merges runs of spaces.
            out += QLatin1Char(' ');
            continue;
        }
        out += c;
    }
    out = out.simplified();
    if (out.size() > kMaxPlaceNameLength) {
        int cut = kMaxPlaceNameLength;
        // If the last unit kept is the first half of a surrogate pair, its second half would be
        // cut off, so the pair is dropped whole.
        if (out.at(cut - 1).isHighSurrogate()) --cut;
        out = out.left(cut).trimmed();
    }
    return out;
}

// Unusable features are skipped, not treated as errors, so kVXNoErr can come with all names empty.
// An empty reply is kVXErrNotFound; anything but an object with a non-empty "features" array is
// kMalformedReply.
VXResult BRMapViewGeocoder::parseGeocodingReply(const QByteArray& reply, PlaceNames* names) {
    if (!names) return VX_LOG_EVENT(kVXErrBadArgument);
    *names = PlaceNames();
    if (reply.isEmpty()) return kVXErrNotFound;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(reply, &error);
    if (doc.isNull() || !doc.isObject() || doc.object().isEmpty()) return kMalformedReply;
    const QJsonValue features = doc.object().value(QLatin1String("features"));
    if (!features.isArray() || features.toArray().isEmpty()) return kMalformedReply;
    for (const QJsonValue& value : features.toArray()) {
        if (!value.isObject()) continue;
        const QJsonObject feature = value.toObject();
        // compare() returns non-zero for a difference, so this skips what is not a "Feature",
        // including an entry without a type.
        if (feature.value(QLatin1String("type"))
                .toString()
                .compare(QLatin1String("Feature"), Qt::CaseInsensitive))
            continue;
        const QJsonValue textValue = feature.value(QLatin1String("text"));
        if (!textValue.isString()) continue;
        const QString text = cleanPlaceName(textValue.toString());
        if (text.isEmpty()) continue;
        const QJsonValue types = feature.value(QLatin1String("place_type"));
        if (types.isArray()) {
            // One feature may carry several types: "Berlin" with ["region", "place"] fills both
            // names. A later feature of the same type replaces the earlier name, until all four
            // are filled and the loop ends.
            for (const QJsonValue& type : types.toArray()) {
                if (!type.isString()) continue;
                const QString t = type.toString().toLower();
                if (t == QLatin1String("place"))
                    names->place = text;
                else if (t == QLatin1String("district"))
                    names->district = text;
                else if (t == QLatin1String("region"))
                    names->region = text;
                else if (t == QLatin1String("country"))
                    names->country = text;
            }
        }
        if (!names->place.isEmpty() && !names->district.isEmpty() && !names->region.isEmpty() &&
            !names->country.isEmpty())
            break;
    }
    return kVXNoErr;
}

VXResult BRMapViewGeocoder::offlineGeocodingReply(const QGeoCoordinate& coordinate, QByteArray* reply) const {
    if (!reply) return VX_LOG_EVENT(kVXErrBadArgument);
    reply->clear();
    std::shared_ptr<const BRMapViewOfflinePlaces> places;
    {
        QMutexLocker guard(&mSettingsLock);
        // The shared pointer copy keeps this data alive during the lookup even if setOfflinePlaces
        // swaps it meanwhile. Without data set there, the shared instance is used.
        places = mOfflinePlaces;
    }
    VXResult err = kVXNoErr;
    if (!places) places = BRMapViewOfflinePlaces::shared(&err);
    if (!places) return err ? err : kVXErrNotFound;
    BRMapViewOfflinePlaces::Answer answer;
    if ((err = places->lookUp(coordinate, &answer))) return err;
    QJsonArray features;
    auto add = [&](const QString& text, const char* type) {
        if (text.isEmpty()) return;
        QJsonObject feature;
        feature.insert(QStringLiteral("type"), QStringLiteral("Feature"));
        feature.insert(QStringLiteral("text"), text);
        feature.insert(QStringLiteral("place_type"), QJsonArray{QString::fromLatin1(type)});
        features.append(feature);
    };
    // Only city and country are supplied, so an offline answer leaves a photo's state field as it
    // was.
    add(answer.city, "place");
    add(answer.country, "country");
    // Nothing near enough: no reply, and nothing to write.
    if (features.isEmpty()) return kVXNoErr;
    QJsonObject root;
    root.insert(QStringLiteral("type"), QStringLiteral("FeatureCollection"));
    root.insert(QStringLiteral("features"), features);
    *reply = QJsonDocument(root).toJson(QJsonDocument::Compact);
    return kVXNoErr;
}

// An empty reply is an error here, though offlineGeocodingReply returns one with kVXNoErr when it
// finds nothing; a caller has to check for that before storing.
VXResult BRMapViewGeocoder::storePlaceNames(const VXExploreKey& key, const QByteArray& reply) const {
    if (reply.isEmpty()) return VX_LOG_EVENT(kVXErrNotFound);
    PlaceNames names;
    if (VXResult err = parseGeocodingReply(reply, &names)) {
        VXLogWithParams(kVXLogError, kGeocoderCategory, err, "The geocoding reply (%d bytes) is not usable",
                        int(reply.size()));
        return err;
    }
    if (names.place.isEmpty() && names.region.isEmpty() && names.country.isEmpty()) return kVXNoErr;
    VXExploreService* service = VXExploreService::sharedInstance();
    if (!service || service->isShutDown()) return VX_LOG_EVENT(kVXErrCatalogUnavailable);
    // The photo as it is now, not as it was before the request: an edit
    // made meanwhile stays, and only the three empty fields change.
    VXExplorePhoto* read = nullptr;
    if (VXResult err = VX_LOG_EVENT(service->readPhotoCopy(key, &read))) return err;
    VXExploreBaseItemOwner photo(read);
    if (!photo.get()) return kVXNoErr;
    // Declared after the photo's owner, so it unlocks before the owner lets go of the photo. It
    // spans reading, changing and updating the metadata.
    VXExploreItemLocker lock(photo.get());
    if (!photo.get()->hasMetadata()) return kVXNoErr;
    VXExploreMetadataProperties metadata = photo.get()->metadata();
    bool changed = false;
    // Fills blank fields only; white space counts as blank. With city "Paris" and no country, a
    // reply of "Lyon" and "France" leaves the city alone and sets the country.
    auto fill = [&changed](QString& field, const QString& value) {
        if (!field.trimmed().isEmpty() || value.isEmpty()) return;
        field = value;
        changed = true;
    };
    fill(metadata.locationCity, names.place);
    fill(metadata.locationState, names.region);
    fill(metadata.locationCountry, names.country);
    // With nothing filled in, the photo is not updated and no sidecar write is requested.
    if (!changed) return kVXNoErr;
    photo.get()->setMetadata(metadata);
    return VX_LOG_EVENT(
        service->update(photo.get(), kVXExploreWriteSidecar, QStringLiteral("BRMapViewSetLocationJob")));
}
