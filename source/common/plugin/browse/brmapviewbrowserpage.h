#pragma once
// The map view's web page. A link clicked in the page never navigates it:
// http and https links open in the desktop's browser (through the map
// controller's seam, so tests can catch them), every other scheme is
// refused. Nor does the page go anywhere else by itself: only its own
// file (the text the program set, on the page file's URL) is loaded. Pages the map does not need to ask for
// (camera, location, notifications) are refused too, and the page's console reaches the map's log channel at
// level 2.

#include <QWebEnginePage>

#include "vx/framework/VXQtLog.h"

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
