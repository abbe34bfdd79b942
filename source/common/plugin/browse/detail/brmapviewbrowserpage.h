#pragma once
// The map view's web page. A link clicked in the page never navigates it:
// http and https links open in the desktop's browser (through the map
// controller's seam, so tests can catch them), every other scheme is
// refused. Nor does the page go anywhere else by itself: only its own
// file (the text the program set, on the page file's URL) is loaded. Pages the map does not need to ask for
// (camera, location, notifications) are refused too, and the page's console reaches the map's log channel at
// level 2.

#include <QStringList>
#include <QWebEnginePage>
#include <QWebEngineUrlRequestInterceptor>

#include "vx/framework/VXQtLog.h"

// What the page may load: files of its own folder, data, and images of the
// tile servers the user named. Everything else is refused before it is
// asked for: a content policy cannot tell one local folder from another.
class BRMapViewRequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    // folder: the page's folder; hosts: the tile servers ("tile.example.org",
    // "*.example.org" for any sub-domain).
    BRMapViewRequestFilter(QObject* parent, const QString& folder, const QStringList& hosts,
                           const VXQtLog::LogParams* log);
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
    bool allows(const QUrl& url) const;

private:
    QString mFolder;
    QStringList mHosts;
    const VXQtLog::LogParams* mLog = nullptr;
};

class BRMapViewBrowserPage : public QWebEnginePage {
    Q_OBJECT
public:
    // log: the map controller's channel (not owned; may be null).
    BRMapViewBrowserPage(QObject* parent, const VXQtLog::LogParams* log);

    // The link schemes that may leave the page.
    static bool isExternalLink(const QUrl& url);
    // The page file the program shows (its text set on this URL).
    void setPageUrl(const QUrl& url) { mPageUrl = url; }

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType type) override;
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message, int line,
                                  const QString& source) override;

private:
    const VXQtLog::LogParams* mLog = nullptr;
    QUrl mPageUrl;
};
