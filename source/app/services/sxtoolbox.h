#pragma once
// The application's links to the toolbox library (usage analytics, the
// updater) and to the maker's web site (help, support and training pages,
// the learning window, greetings at start-up, app messages). The main window
// owns one; the document manager records features through the same one.
//
// On this platform:
//  - the toolbox library is a log-only stand-in (analytics recorded locally,
//    the updater "not available");
//  - the site address is a build setting (SCALORA_SITE_URL), empty by
//    default, which makes the help, support and training pages "not
//    available" (they open in the desktop's browser when it is set);
//  - the learning (Lernix) and welcome windows show pages of our own that
//    ship with the application (the product's "WebContent" folder), unless
//    the site or a test address ("TestLernixUrl", "MarketingMsgTestUrl")
//    names another; a page from an app message is shown only when it is
//    one of ours, https on the configured site's host, or on the host of
//    the test address.
// Help pages open through QDesktopServices (tests answer with its URL
// handlers); the two windows through hooks tests replace.
// All operations run on the GUI thread.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <cstdint>
#include <functional>

#include "SXDocMgr.h"
#include "sxlernixdialog.h"
#include "vx/moduleframework/KMFHost.h"
#include "vx/toolbox/VXToolbox.h"

class SXMarketingDlgDownload;

class SXToolbox : public QObject, public SXDocMgrToolbox, public IVXLernixToolbox {
    Q_OBJECT
public:
    // What the toolbox asks of the application; each has a default that asks
    // the real thing, and tests replace them.
    struct Hooks {
        std::function<bool()> analyticsAllowed;   // the host configuration allows analytics
        std::function<bool()> analyticsEnabled;   // the settings want analytics
        std::function<bool()> supportsAutoUpdate; // the product updates itself
        std::function<bool()> supportsCloudSync;  // the product offers cloud sync
        std::function<int32_t()> productId;       // the host configuration's product id
        std::function<int32_t()> launchHost;      // 0 started alone ... 6
        std::function<bool()> modalOpen;          // a modal window is open
        // The folder of our own pages (the product's "WebContent").
        std::function<QString()> pagesFolder;
        // Shows an app message's page in the welcome window.
        std::function<void(const QUrl&)> showWelcomePage;
        // Opens the Lernix window (or brings it forward); true when it shows.
        std::function<bool(IVXLernixToolbox*)> showLernixWindow;
    };

    // The app-message kinds of showAppMessage.
    enum { kMessageStartupGreeting = 1, kMessageLernix = 2, kMessageFirstRunOnly = 5 };

    // siteUrl: the maker's web site (scheme and host); the build setting
    // unless a test passes its own.
    explicit SXToolbox(uintptr_t ownerWindow, QObject* parent = nullptr,
                       const QString& siteUrl = buildSiteUrl());
    ~SXToolbox() override;

    static QString buildSiteUrl();
    void setHooks(const Hooks& hooks);

    // ---- Analytics -------------------------------------------------------------------------------
    bool isAnalyticsEnabled() const;
    void startAnalytics();
    void updateAnalyticsPrivacy();
    void trackFeature(const QString& feature) override;
    bool trackFeatureOncePerRun(const QString& feature);
    bool trackFeatureStart(const QString& feature);
    bool trackFeatureStop(const QString& feature);
    void trackFeatureValue(const QString& feature, uint32_t value) override;
    void shutdownAnalytics();
    bool analyticsRunning() const { return mAnalyticsRunning; }
    VXAnalyticsRef analytics() const { return mAnalytics; }

    // ---- Updates ---------------------------------------------------------------------------------
    void startAutoUpdate();
    // The updater's answer (1025 here: it cannot query a feed); 0 when the
    // check did not run because the product does not update itself.
    VXResult checkForUpdates(bool interactive);
    void shutdownAutoUpdate();
    VXAutoUpdateRef autoUpdate() const { return mAutoUpdate; }

    void setQuitting();
    bool isQuitting() const { return mQuitting; }

    // ---- Web pages -------------------------------------------------------------------------------
    // Each answers whether the page was handed to the browser (false: no
    // site address in this build, or the system refused).
    bool openUserGuide();
    bool openContactSupport();
    bool openTraining();
    // The sync service's account page.
    bool openSyncAccount();
    // The Lernix page: the test address, the site's, or our own.
    QUrl lernixUrl() const override;
    // Our own lessons' page, below the pages folder, for the suite or the
    // product.
    static QString lernixPage(bool suite);
    // Whether the Lernix window may show the address: our own page (its
    // file exists), the site's own https page, or the test address.
    bool isReachable(const QString& address) override;
    // Opens the Lernix window; false when nothing shows.
    bool showLernix();
    // The address of one of our own pages (empty when the folder is
    // missing), and whether an address is one of them.
    QUrl ownPageUrl(const QString& relative) const;
    bool isOwnPage(const QUrl& url) const;

    // ---- Greetings and app messages ---------------------------------------------------------------
    void showAppMessage(int kind, const KMFAppMessage& message, int option);
    void showSyncGettingStarted(bool forced);
    // True while the start-up greeting runs (until its callback has run);
    // the sidecar question waits for it to end.
    bool greetingRunning() const { return mGreetingRunning; }
    bool greeted() const { return mGreeted; }

    // Whether an address from the site (an app message's page) may be opened:
    // https on the configured site's host, nothing else.
    static bool isAcceptedSiteUrl(const QUrl& url, const QUrl& site);
    // Whether a page named by a reply from a test address may be shown:
    // http or https on that address's host.
    static bool isAcceptedTestUrl(const QUrl& url, const QUrl& test);
    QUrl siteUrl() const { return mSiteUrl; }

private:
    bool openSitePage(const QString& path);
    bool runFirstRunGreeting(const KMFAppMessage& message, int option);
    void runStartupGreeting(std::function<void()> callback, int option);
    void offerSyncDialogs(bool forced);
    // Starts the query; false when it did not start (the caller runs the
    // callback).
    bool queryAppMessages(std::function<void()> callback);
    // base: the address the reply came from (a relative "url" is resolved
    // against it).
    void handleAppMessageReply(int status, const QByteArray& body, const QUrl& base);
    bool isAcceptedWelcomeUrl(const QUrl& url) const;
    void finishGreeting();

    uintptr_t mOwnerWindow = 0;
    QUrl mSiteUrl;
    Hooks mHooks;
    VXAnalyticsRef mAnalytics = nullptr;
    bool mAnalyticsRunning = false;
    bool mGreeted = false;
    bool mGreetingRunning = false;
    bool mQuitting = false;
    VXAutoUpdateRef mAutoUpdate = nullptr;
    std::function<void()> mPendingCallback;
    QPointer<SXMarketingDlgDownload> mMessageDownload;
};
