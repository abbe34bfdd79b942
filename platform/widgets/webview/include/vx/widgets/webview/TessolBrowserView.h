#pragma once
// An embedded browser view for the application's own pages.
//
// The view runs no script: our pages are plain HTML and CSS, and a page from
// a web address (a configured test server, the maker's site) is shown but
// never runs code. A page may load only what lies beside it: files of its own
// folder for a local page, the same scheme, host and port for a web page.
// A link clicked in the page leaves the view: http and https links go to the
// desktop's browser (through a seam tests replace), anything else is
// refused. Links within the page (its own anchors) stay. A page that fails to
// load is replaced by a sentence saying so, with its address.

#include <QObject>
#include <QUrl>

#include <functional>

class QWidget;

class TessolBrowserView : public QObject {
    Q_OBJECT
public:
    // Type 0 is the only browser-view type: the web-engine view. Null on the
    // offscreen and minimal platforms, where the engine draws nothing.
    static TessolBrowserView* createBrowserView(QWidget* placeholder, int type = 0);
    ~TessolBrowserView() override;

    // The view's widget (owned by the placeholder it was created in).
    QWidget* widget() const;

    // Loads the address; an empty or invalid address or one of another
    // scheme than file, http and https shows the failure text at once.
    void loadUrl(const QUrl& url);
    QUrl requestedUrl() const { return mRequested; }

    // True after the last load failed (its failure text is shown).
    bool loadFailed() const { return mFailed; }
    // The text shown for a failed load.
    static QString failureText(const QUrl& url);

    // Whether a clicked link may go to the desktop's browser.
    static bool isExternalLink(const QUrl& url);
    // Whether the page at `page` may load `request` (a sub-resource or a
    // navigation by itself).
    static bool allowsRequest(const QUrl& page, const QUrl& request);

    // Where outside links go; QDesktopServices::openUrl unless a test sets
    // its own. An empty function restores the default.
    using ExternalOpener = std::function<bool(const QUrl&)>;
    static void setExternalOpener(ExternalOpener opener);
    static bool openExternal(const QUrl& url);

signals:
    // The load of the requested page ended (ok false: the failure text shows).
    void pageLoaded(bool ok);

private:
    explicit TessolBrowserView(QWidget* placeholder);
    void showFailure();

    class Private;
    Private* d = nullptr;
    QUrl mRequested;
    bool mLoading = false;
    bool mFailed = false;
};
