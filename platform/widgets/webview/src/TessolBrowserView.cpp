/*
 * Shows one page in a web-engine view and decides what that page may reach. loadUrl records the
 * address, passes it to the request filter and starts the load; loadFinished then ends in
 * pageLoaded(true) or in showFailure. Navigations are judged in
 * BrowserPage::acceptNavigationRequest and the requests behind them in
 * RequestFilter::interceptRequest, and both use allowsRequest with the address last given to
 * loadUrl. Clicked links take another path, through isExternalLink and openExternal, to an opener
 * shared by all views.
 */
#include "vx/widgets/webview/TessolBrowserView.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QLayout>
#include <QMutex>
#include <QMutexLocker>
#include <QWebEnginePage>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <QWidget>

#include "vx/core/VXLog.h"
#include "vx/core/VXResult.h"

namespace {

// Created on first use and shared by the whole process. It returns a reference so that
// setExternalOpener can assign to it; there is no lock around it.
TessolBrowserView::ExternalOpener& externalOpener() {
    static TessolBrowserView::ExternalOpener opener;
    return opener;
}

QString schemeOf(const QUrl& url) {
    return url.scheme().toLower();
}

bool isWeb(const QUrl& url) {
    const QString scheme = schemeOf(url);
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QUrl withoutFragment(const QUrl& url) {
    return url.adjusted(QUrl::RemoveFragment);
}

// The page's folder: the files a local page may load.
QString folderOf(const QUrl& page) {
    // The closing slash matters for the prefix test in allowsRequest: for a page
    // /docs/a/index.html the folder is "/docs/a/", which "/docs/ab/x.css" doesn't start with,
    // while "/docs/a" would match it.
    QString path = page.adjusted(QUrl::RemoveFilename | QUrl::NormalizePathSegments).toLocalFile();
    if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
    return path;
}

// Refuses whatever the page asks for beyond its own folder or origin. The
// address it judges against is set on the GUI thread and read where the
// engine asks.
class RequestFilter : public QWebEngineUrlRequestInterceptor {
public:
    explicit RequestFilter(QObject* parent) : QWebEngineUrlRequestInterceptor(parent) {}
    void setPage(const QUrl& page) {
        QMutexLocker lock(&mLock);
        mPage = page;
    }
    // Called by the engine for each request of the page. Before the first setPage the address is
    // empty and therefore invalid, so allowsRequest refuses everything.
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        QUrl page;
        {
            // Copies the address and lets go of the lock, so that judging and logging don't hold
            // up setPage.
            QMutexLocker lock(&mLock);
            page = mPage;
        }
        if (TessolBrowserView::allowsRequest(page, info.requestUrl())) return;
        info.block(true);
        VXLogWithParams(kVXLogTrace, "TessolBrowserView", 0, "refused a request of scheme %s",
                        qUtf8Printable(info.requestUrl().scheme()));
    }

private:
    QMutex mLock;
    QUrl mPage;
};

// A page opened by a link that asks for a new window: it never shows; its
// first address goes where a clicked link goes, and it goes away.
class NewWindowCatcher : public QWebEnginePage {
public:
    explicit NewWindowCatcher(QObject* parent) : QWebEnginePage(parent) {}

protected:
    // Returning false keeps the engine from loading anything into this hidden page. The page is
    // removed with deleteLater because the engine is still inside a call on it. Since it is a
    // child of the page that opened it, one that never gets an address goes with that page.
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        if (TessolBrowserView::isExternalLink(url)) TessolBrowserView::openExternal(url);
        deleteLater();
        return false;
    }
};

class BrowserPage : public QWebEnginePage {
public:
    BrowserPage(QObject* parent, TessolBrowserView* owner) : QWebEnginePage(parent), mOwner(owner) {
        // Our pages ask for no camera, place or notification.
        connect(this, &QWebEnginePage::featurePermissionRequested, this,
                [this](const QUrl& origin, Feature feature) {
                    setFeaturePermission(origin, feature, PermissionDeniedByUser);
                });
    }

protected:
    // Judges against the address last requested from the owner, not the one on display, so the
    // rule changes as soon as loadUrl stores a new address. The frame isn't told apart: a link
    // clicked in an inner frame leaves the view too.
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        const QUrl page = mOwner->requestedUrl();
        if (type == NavigationTypeLinkClicked) {
            // An anchor of the page itself stays in the view.
            if (!page.isEmpty() && withoutFragment(url) == withoutFragment(page))
                return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
            if (TessolBrowserView::isExternalLink(url)) {
                TessolBrowserView::openExternal(url);
            } else {
                VXLogWithParams(kVXLogTrace, "TessolBrowserView", 0, "refused a link of scheme %s",
                                qUtf8Printable(url.scheme()));
            }
            return false;
        }
        // What the program loads (the page, its failure text) and what the
        // page may reach by itself.
        const QString scheme = schemeOf(url);
        // setHtml hands its text to the engine as a data address, so without this exception the
        // failure text would itself be refused.
        if (scheme == QLatin1String("data") || url == QUrl(QStringLiteral("about:blank")) ||
            TessolBrowserView::allowsRequest(page, url))
            return QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
        VXLogWithParams(kVXLogTrace, "TessolBrowserView", 0, "refused to go to a page of scheme %s",
                        qUtf8Printable(url.scheme()));
        return false;
    }
    QWebEnginePage* createWindow(WebWindowType) override { return new NewWindowCatcher(this); }
    // Left empty so that Qt's default handling doesn't write page messages to the program's
    // output.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                  const QString&) override {}

private:
    TessolBrowserView* mOwner;
};

} // namespace

// Only holds pointers. Qt's parent chain owns the objects: the filter belongs to the page and the
// page to the view, so deleting Private frees none of them.
class TessolBrowserView::Private {
public:
    QWebEngineView* view = nullptr;
    BrowserPage* page = nullptr;
    RequestFilter* filter = nullptr;
};

// Callers must be ready for null. A missing placeholder or unknown type is logged on each call,
// the platform case just once per process.
TessolBrowserView* TessolBrowserView::createBrowserView(QWidget* placeholder, int type) {
    if (!placeholder || type != 0) {
        VX_LOG_EVENT(kVXErrBadArgument);
        return nullptr;
    }
    // Without a window system (the offscreen and minimal platforms of
    // headless runs) the engine draws nothing, yet starts its processes and
    // can take the application down with them under load: no view there.
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal")) {
        static bool logged = false;
        if (!logged) {
            logged = true;
            VXLogWithParams(kVXLogInfo, "TessolBrowserView", 0, "No web view on the %s platform.",
                            qUtf8Printable(platform));
        }
        return nullptr;
    }
    return new TessolBrowserView(placeholder);
}

// The base object starts without a parent because the view that becomes its parent is only made
// here. Filter and settings are put on the page before it is given to the view, so both hold from
// the first load on.
TessolBrowserView::TessolBrowserView(QWidget* placeholder) : d(new Private) {
    d->view = new QWebEngineView(placeholder);
    // The view owns this object, so both go with the placeholder.
    setParent(d->view);
    d->view->setContextMenuPolicy(Qt::NoContextMenu);
    d->page = new BrowserPage(d->view, this);
    d->filter = new RequestFilter(d->page);
    d->page->setUrlRequestInterceptor(d->filter);
    QWebEngineSettings* settings = d->page->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // Turns off the engine's own error page, leaving the place to the text from showFailure.
    settings->setAttribute(QWebEngineSettings::ErrorPageEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    d->view->setPage(d->page);
    connect(d->page, &QWebEnginePage::loadFinished, this, [this](bool ok) {
        // setHtml in showFailure ends in a loadFinished of its own. Without this test a failed
        // load would be followed by pageLoaded(true) for the failure text.
        if (!mLoading) return; // the failure text, or a refused navigation
        mLoading = false;
        if (!ok) {
            showFailure();
            return;
        }
        emit pageLoaded(true);
    });
    // Without a layout on the placeholder, the view keeps its own geometry and nothing here
    // resizes it.
    if (QLayout* layout = placeholder->layout()) layout->addWidget(d->view);
}

TessolBrowserView::~TessolBrowserView() {
    delete d;
}

QWidget* TessolBrowserView::widget() const {
    return d->view;
}

// The address must be stored and given to the filter before load starts, since both checks read it
// while the page loads. For an address that can't be loaded, pageLoaded(false) is emitted before
// this returns, so connect to the signal first.
void TessolBrowserView::loadUrl(const QUrl& url) {
    mRequested = url;
    mFailed = false;
    d->filter->setPage(url);
    // A relative address such as "index.html" can be valid and still fail here, being neither a
    // local file nor a web address with a host.
    const bool loadable = url.isValid() && (url.isLocalFile() || (isWeb(url) && !url.host().isEmpty()));
    if (!loadable) {
        showFailure();
        return;
    }
    mLoading = true;
    d->page->load(url);
}

// User name and password are left out of the text shown; the log line in showFailure also drops
// the query.
QString TessolBrowserView::failureText(const QUrl& url) {
    const QString shown = url.isEmpty() ? tr("(no address)") : url.toDisplayString(QUrl::RemoveUserInfo);
    return tr("The page %1 could not be loaded.").arg(shown);
}

void TessolBrowserView::showFailure() {
    mLoading = false;
    mFailed = true;
    VXLogWithParams(kVXLogError, "TessolBrowserView", kVXErrNotFound, "The page %s could not be loaded.",
                    qUtf8Printable(mRequested.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    // Both texts are escaped because an address may hold characters such as "&" that HTML would
    // read as markup.
    const QString html =
        QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head>"
                       "<body style=\"font-family: sans-serif; margin: 3em; color: #333;\">"
                       "<h2>%1</h2><p>%2</p></body></html>")
            .arg(tr("Page not available").toHtmlEscaped(), failureText(mRequested).toHtmlEscaped());
    // Loads in the background, so pageLoaded(false) can reach its receivers before the text is on
    // screen.
    d->page->setHtml(html, QUrl(QStringLiteral("about:blank")));
    emit pageLoaded(false);
}

// An address carrying a user name or password doesn't count as external, so clicking such a link
// opens nothing.
bool TessolBrowserView::isExternalLink(const QUrl& url) {
    return url.isValid() && isWeb(url) && !url.host().isEmpty() && url.userInfo().isEmpty();
}

// An invalid page or request is refused first, even for data addresses. Web pages must match in
// scheme, host and port; local pages may reach their own folder and the folders below it.
bool TessolBrowserView::allowsRequest(const QUrl& page, const QUrl& request) {
    if (!page.isValid() || !request.isValid()) return false;
    if (schemeOf(request) == QLatin1String("data")) return true;
    if (page.isLocalFile()) {
        if (!request.isLocalFile()) return false;
        // Resolves ".." before the prefix test: from /docs/a/index.html a request for
        // /docs/a/../b/x.css becomes /docs/b/x.css and is refused, though its raw text starts with
        // the folder.
        const QUrl clean = request.adjusted(QUrl::NormalizePathSegments);
        return clean.toLocalFile().startsWith(folderOf(page));
    }
    if (!isWeb(page)) return false;
    // Makes a missing port equal to the written default, so an https page without a port may load
    // from port 443 of the same host. Using the page's scheme for both sides works because the
    // schemes must be equal anyway.
    const int defaultPort = schemeOf(page) == QLatin1String("https") ? 443 : 80;
    return schemeOf(request) == schemeOf(page) &&
           request.host().compare(page.host(), Qt::CaseInsensitive) == 0 &&
           request.port(defaultPort) == page.port(defaultPort);
}

void TessolBrowserView::setExternalOpener(ExternalOpener opener) {
    externalOpener() = std::move(opener);
}

// Tests the address again, so direct callers are held to the same rule as clicked links. False
// means refused here or not opened by the opener.
bool TessolBrowserView::openExternal(const QUrl& url) {
    if (!isExternalLink(url)) return false;
    if (externalOpener()) return externalOpener()(url);
    return QDesktopServices::openUrl(url);
}
