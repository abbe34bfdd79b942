/*
 * Decides what the map's web page may fetch and where it may go. Two gates work independently: the
 * request filter judges each resource URL the engine is about to load, while the page judges
 * navigations, so a new kind of content may have to pass both. Both gates, and the page's console,
 * report through one log channel that is held as a plain pointer and may be null. The page file's
 * URL has to be set before its text is loaded, since navigation is compared with it.
 */
#include "brmapviewbrowserpage.h"

#include <QDir>
#include <QUrl>
#include <QWebEngineUrlRequestInfo>

#include "brmapviewcontroller.h"
#include "vx/framework/VXQtPathUtils.h"

// The folder is cleaned once here and each requested path is cleaned in the check, so
// "/map/../etc/x" is compared as "/etc/x" and does not pass for a file of "/map".
BRMapViewRequestFilter::BRMapViewRequestFilter(QObject* parent, const QString& folder,
                                               const QStringList& hosts, const VXQtLog::LogParams* log)
    : QWebEngineUrlRequestInterceptor(parent), mFolder(QDir::cleanPath(folder)), mHosts(hosts), mLog(log) {}

// The first matching rule decides, and a URL that matches none is refused.
bool BRMapViewRequestFilter::allows(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data")) return true;
    // A local file is settled here and does not reach the host rules. An empty folder refuses
    // local files altogether.
    if (url.isLocalFile())
        return !mFolder.isEmpty() &&
               VXQtPathUtils::isPathInsideFolder(QDir::cleanPath(url.toLocalFile()), mFolder);
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) return false;
    const QString host = url.host().toLower();
    for (const QString& allowed : mHosts) {
        if (allowed.startsWith(QLatin1String("*."))) {
            // Dropping the star keeps the dot: "*.example.org" is compared as ".example.org", so
            // "a.example.org" matches while "example.org" and "badexample.org" do not.
            if (host.endsWith(allowed.mid(1).toLower())) return true;
        } else if (host == allowed.toLower()) {
            return true;
        }
    }
    return false;
}

// Returning without touching the request lets the engine go on with it; blocking has to be asked
// for.
void BRMapViewRequestFilter::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (allows(info.requestUrl())) return;
    info.block(true);
    // From the engine's thread: the channel's log is thread safe.
    if (mLog)
        VXQtLog::logAtLevel(2, *mLog,
                            QStringLiteral("BRMapViewRequestFilter: refused a request of scheme ") +
                                info.requestUrl().scheme());
}

BRMapViewBrowserPage::BRMapViewBrowserPage(QObject* parent, const VXQtLog::LogParams* log)
    : QWebEnginePage(parent), mLog(log) {
    // The map asks for no device or place of the user's.
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool BRMapViewBrowserPage::isExternalLink(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return url.isValid() && !url.host().isEmpty() &&
           (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

bool BRMapViewBrowserPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (type != NavigationTypeLinkClicked) {
        // The text the program set arrives as data on the page file's URL.
        const QString scheme = url.scheme().toLower();
        // The fragment is removed before comparing, so a jump to an anchor within the page file
        // still counts as the page itself.
        const bool own = scheme == QLatin1String("data") || url == QUrl(QStringLiteral("about:blank")) ||
                         (url.isLocalFile() && url.adjusted(QUrl::RemoveFragment) == mPageUrl);
        if (own) return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        if (mLog)
            VXQtLog::logAtLevel(1, *mLog,
                                QStringLiteral("BRMapViewBrowserPage: refused to go to a page of scheme ") +
                                    url.scheme());
        return false;
    }
    // The page stays; the link goes to the desktop's browser when it is a
    // web link. A file, javascript or data link is nobody's business.
    if (isExternalLink(url)) {
        BRMapViewController::neighbours().openUrl(url);
    } else if (mLog) {
        VXQtLog::logAtLevel(1, *mLog,
                            QStringLiteral("BRMapViewBrowserPage: refused a link of scheme ") + url.scheme());
    }
    // Refused to the engine even when the link was opened outside: accepting it would replace the
    // map with the linked page.
    return false;
}

QWebEnginePage* BRMapViewBrowserPage::createWindow(WebWindowType type) {
    return QWebEnginePage::createWindow(type);
}

void BRMapViewBrowserPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level,
                                                    const QString& message, int line, const QString& source) {
    if (!mLog) return;
    // The page's own words: bounded, on one line.
    QString text = message.left(300);
    text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    // Of the source just the file name is logged, which keeps long paths and data out of the line.
    VXQtLog::logAtLevel(2, *mLog,
                        QStringLiteral("BRMapViewBrowserPage: console %1 %2:%3 %4")
                            .arg(int(level))
                            .arg(QUrl(source).fileName())
                            .arg(line)
                            .arg(text));
}

#include "moc_brmapviewbrowserpage.cpp"
