// The map controller's page: where the page file is, reading it with the
// access token in place, its text tokens, the tile sources the user named,
// and the choice between the map and the offline page.
//
// Everything that enters the page from the settings is checked here first:
// the token only when it is made of letters, digits, ".", "_" and "-" (and
// it never reaches a log line), tile templates only as http or https URLs
// of plain characters, translations HTML-escaped.

#include "brmapviewcontroller.h"

#include <QFile>
#include <QRegularExpression>
#include <QTextStream>
#include <QUrl>

#include <map>

#include "brmapviewbrowserview.h"
#include "brmapviewwebimplwindows.h"
#include "sxhostconfig.h"
#include "sxsettings.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFString.h"
#include "vx/corefoundation/CFURL.h"

namespace {

// Codes of the page's failures.
constexpr VXResult kNoPageFile = 1059;
constexpr VXResult kEmptyPageFile = 1003;
constexpr VXResult kNoFileSystemPath = 1002;

// The page file below the support folder "WebContent".
constexpr const char* kPageFolder = "MapView";
constexpr const char* kPageFile = "MapViewMain.html";

// A template's placeholders in a host name: only a leading "{s}" (a
// sub-domain letter) may stand there.
bool plainHost(const QString& host) {
    static const QRegularExpression form(QStringLiteral("^(\\{s\\}\\.)?[A-Za-z0-9.-]+$"));
    return form.match(host).hasMatch();
}

// The host part of a template as a content-policy source: "{s}." becomes
// "*.".
QString policySource(const QString& tileTemplate) {
    QString filled = tileTemplate;
    filled.replace(QLatin1String("{s}"), QLatin1String("a"));
    const QUrl url(filled);
    QString host = url.host();
    if (tileTemplate.contains(QLatin1String("://{s}."))) host = QStringLiteral("*.") + host.mid(2);
    QString source = url.scheme() + QStringLiteral("://") + host;
    if (url.port() > 0) source += QLatin1Char(':') + QString::number(url.port());
    return source;
}

} // namespace

VXQtPath BRMapViewController::mapPagePath() {
    SXHostConfig* config = SXHostConfig::sharedInstance();
    VXProductRef product = config ? config->product() : nullptr;
    if (!product) return VXQtPath();
    CFURLRef folderUrl = nullptr;
    const VXResult err =
        VXProductGetSupportFileUrlCopy(product, false, 1, nullptr, CFSTR("WebContent"), false, &folderUrl);
    if (err != kVXNoErr || !folderUrl) {
        logged(err != kVXNoErr ? err : kVXErrNotFound, __LINE__);
        return VXQtPath();
    }
    const CFRef<CFURLRef> owner(folderUrl);
    UInt8 buffer[4096];
    if (!CFURLGetFileSystemRepresentation(folderUrl, true, buffer, sizeof buffer)) {
        VX_LOG_EVENT(kNoFileSystemPath);
        return VXQtPath();
    }
    const VXQtPath path = VXQtPath(QString::fromUtf8(reinterpret_cast<const char*>(buffer)), true)
                              .append(QString::fromLatin1(kPageFolder), true)
                              .append(QString::fromLatin1(kPageFile), false);
    if (!path.exists()) {
        VX_LOG_EVENT(kVXErrNotFound);
        return VXQtPath();
    }
    return path;
}

QByteArray BRMapViewController::pageSafeToken(const QByteArray& token) {
    for (const char c : token) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                           c == '.' || c == '_' || c == '-';
        if (!plain) return QByteArray();
    }
    return token;
}

VXResult BRMapViewController::readMapPage(const VXQtPath& path, QString* text) {
    if (!text) return VX_LOG_EVENT(kVXErrBadArgument);
    text->clear();
    if (path.isEmpty()) return kVXErrBadArgument;
    QFile file(path.toString());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return kNoPageFile;
    QTextStream stream(&file);
    stream.setCodec("UTF-8");
    QString contents = stream.readAll();
    if (contents.isEmpty()) return kEmptyPageFile;
    const QByteArray token = neighbours().accessToken();
    const QByteArray safe = pageSafeToken(token);
    // A token of other characters could end the attribute it stands in:
    // the page gets none (and the log says so without the token).
    if (safe.isEmpty() && !token.isEmpty())
        logLine(1, QStringLiteral(
                       "the access token holds characters a page cannot take; the map goes without it"));
    contents.replace(QString::fromLatin1(kPageKey), QString::fromLatin1(safe), Qt::CaseSensitive);
    *text = contents;
    return kVXNoErr;
}

bool BRMapViewController::acceptableTileTemplate(const QString& text) {
    if (text.isEmpty() || text.size() > 512) return false;
    // Plain URL characters only: no quote, angle bracket, back slash or
    // white space can reach the page.
    static const QRegularExpression chars(QStringLiteral("^[A-Za-z0-9._~:/?#@!$&()*+,;=%{}\\-]+$"));
    if (!chars.match(text).hasMatch()) return false;
    if (!text.contains(QLatin1String("{z}")) || !text.contains(QLatin1String("{x}")) ||
        !text.contains(QLatin1String("{y}")))
        return false;
    // The placeholders as a server would see them filled in.
    QString filled = text;
    filled.replace(QLatin1String("{s}"), QLatin1String("a"));
    for (const char* placeholder : {"{z}", "{x}", "{y}", "{r}"})
        filled.replace(QLatin1String(placeholder), QLatin1String("0"));
    if (filled.contains(QLatin1Char('{')) || filled.contains(QLatin1Char('}'))) return false;
    const QUrl url(filled, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) return false;
    const int hostStart = text.indexOf(QLatin1String("://")) + 3;
    const int hostEnd = text.indexOf(QLatin1Char('/'), hostStart);
    QString host = text.mid(hostStart, hostEnd < 0 ? -1 : hostEnd - hostStart);
    const int colon = host.lastIndexOf(QLatin1Char(':'));
    if (colon >= 0) host = host.left(colon);
    return !url.host().isEmpty() && plainHost(host) && url.userInfo().isEmpty();
}

QString BRMapViewController::streetTileTemplate() {
    SXSettings* settings = SXSettings::sharedInstance();
    const QString text = settings ? settings->mapStreetTileUrlTemplate().trimmed() : QString();
    if (text.isEmpty() || acceptableTileTemplate(text)) return text;
    if (text != mRefusedTemplate) {
        mRefusedTemplate = text;
        logLine(1,
                QStringLiteral("the street tile template is not an http or https URL with {z}, {x} and {y}; "
                               "the embedded map is shown"));
        VX_LOG_EVENT(kVXErrBadArgument);
    }
    return QString();
}

QStringList BRMapViewController::tileServerHosts() {
    QStringList hosts;
    for (const QString& tiles : {streetTileTemplate(), satelliteTileTemplate()}) {
        if (tiles.isEmpty()) continue;
        QString source = policySource(tiles);
        source = source.mid(source.indexOf(QLatin1String("://")) + 3);
        const int colon = source.lastIndexOf(QLatin1Char(':'));
        if (colon > 0) source = source.left(colon);
        if (!hosts.contains(source)) hosts << source;
    }
    return hosts;
}

QString BRMapViewController::satelliteTileTemplate() {
    SXSettings* settings = SXSettings::sharedInstance();
    const QString text = settings ? settings->mapSatelliteTileUrlTemplate().trimmed() : QString();
    return acceptableTileTemplate(text) ? text : QString();
}

QString BRMapViewController::fillPageTokens(const QString& text) {
    SXSettings* settings = SXSettings::sharedInstance();
    const QString street = streetTileTemplate();
    const QString satellite = satelliteTileTemplate();
    QStringList sources;
    if (!street.isEmpty()) sources << policySource(street);
    if (!satellite.isEmpty() && !sources.contains(policySource(satellite)))
        sources << policySource(satellite);
    // Sorted by name, as the replacements run.
    const std::map<QString, QString> tokens = {
        {QStringLiteral("CLICK_HERE_TO_SET_LOCATION"), tr("Click Here To Set Location").toHtmlEscaped()},
        {QStringLiteral("CONTRIBUTORS"), tr("contributors").toHtmlEscaped()},
        {QStringLiteral("EMBEDDED_MAX_ZOOM"), QString::number(kEmbeddedMaxZoom)},
        {QStringLiteral("SATELLITE_MAP_NAME"), tr("Satellite").toHtmlEscaped()},
        {QStringLiteral("SATELLITE_TILES"), satellite},
        {QStringLiteral("SEARCH_THE_MAP"), tr("Search the Map").toHtmlEscaped()},
        {QStringLiteral("STREET_MAP_NAME"), tr("Street").toHtmlEscaped()},
        {QStringLiteral("STREET_TILES"), street.isEmpty() ? QString::fromLatin1(kEmbeddedTiles) : street},
        {QStringLiteral("TILE_SOURCES"), sources.join(QLatin1Char(' '))},
        {QStringLiteral("USE_VECTOR_TILES"),
         settings && settings->useVectorMaps() ? QStringLiteral("true") : QStringLiteral("false")},
    };
    QString out = text;
    for (const auto& [name, value] : tokens)
        out.replace(QStringLiteral("%%") + name + QStringLiteral("%%"), value, Qt::CaseSensitive);
    return out;
}

QString BRMapViewController::offlinePageHtml() {
    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><style>"
        "html,body{background:rgba(30,30,30,255);height:100%;margin:0;color:white;"
        "font-family:Verdana,sans-serif;}"
        "html{display:table;width:100%;}"
        "body{display:table-cell;vertical-align:middle;text-align:center;}"
        "</style></head><body><div id=\"mainDiv\"><span>%NO_INTERNET_CONNECTION%</span></div></body></html>");
    html.replace(QStringLiteral("%NO_INTERNET_CONNECTION%"), tr("No Internet Connection").toHtmlEscaped());
    return html;
}

bool BRMapViewController::tileServerReachable() {
    // The embedded map needs no network; a server the user named must
    // answer.
    const QString street = streetTileTemplate();
    if (street.isEmpty()) return true;
    QString filled = street;
    filled.replace(QLatin1String("{s}"), QLatin1String("a"));
    return neighbours().serverReachable(QUrl(filled));
}

void BRMapViewController::ensurePageLoaded() {
    // Without a web view (no panel yet, or no web engine here) there is no
    // page to load.
    if (!mWebImpl->browserView()) return;
    if (tileServerReachable()) {
        // The page is made for its tile sources: other ones (the user
        // changed the settings) need it made again.
        const QString tiles = streetTileTemplate() + QLatin1Char(' ') + satelliteTileTemplate();
        if (mPageState == kPageNotLoaded || mPageState == kPageOffline || tiles != mPageTiles) {
            mPageUpdatePending = false;
            mPageReady = false;
            mLastSentValues.clear();
            const VXResult err = mWebImpl->loadPage();
            if (err == kVXNoErr) {
                mPageState = kPageMap;
                mPageTiles = tiles;
            } else {
                logged(err, __LINE__);
            }
        }
        return;
    }
    if (mPageState != kPageOffline) {
        logLine(1, QStringLiteral("the tile server cannot be reached; the offline page is shown"));
        mWebImpl->showHtml(offlinePageHtml());
        mPageReady = false;
        mPageState = kPageOffline;
    }
}
