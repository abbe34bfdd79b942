#include "brmapviewbrowserpage.h"

#include <QUrl>

#include "brmapviewcontroller.h"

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
    VXQtLog::logAtLevel(2, *mLog,
                        QStringLiteral("BRMapViewBrowserPage: console %1 %2:%3 %4")
                            .arg(int(level))
                            .arg(QUrl(source).fileName())
                            .arg(line)
                            .arg(text));
}
