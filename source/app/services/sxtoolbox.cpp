/*
 * Gives the application its usage statistics, update checks, web and learning pages, and the
 * greetings at launch. Surroundings such as the launch host or an open modal window are reached
 * through hooks. Tracking calls do nothing until startAnalytics has succeeded, and checkForUpdates
 * does nothing before startAutoUpdate. A launch greeting runs from showAppMessage through
 * runFirstRunGreeting or runStartupGreeting, and may end later in handleAppMessageReply when a
 * message is downloaded; mPendingCallback holds the caller's callback until then. mGreetingRunning
 * marks the time in between, and mQuitting suppresses new windows.
 */
#include "sxtoolbox.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

#include "sxhostconfig.h"
#include "sxfirstruncontroller.h"
#include "sxmarketingdlgdownload.h"
#include "sxsettings.h"
#include "sxwelcomedialog.h"
#include "vx/corefoundation/CFRef.h"
#include "vx/corefoundation/CFURL.h"
#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/framework/VXNimbrel.h"
#include "vx/framework/VXQtPath.h"

#ifndef SCALORA_SITE_URL
#define SCALORA_SITE_URL ""
#endif

namespace {

SXSettings* toolboxSettings() {
    return SXSettings::sharedInstance();
}

QByteArray utf8(const QString& text) {
    return text.toUtf8();
}

QString productName() {
    return VXQtStringFromCF(SXHostConfig::sharedInstance()->productName());
}

// The debug log of the toolbox (level 2, the trace level).
void debugLog(const QString& text) {
    VXLogWithParams(kVXLogTrace, "SXToolbox", 0, "%s", qUtf8Printable(text));
}

SXToolbox::Hooks defaultHooks() {
    SXToolbox::Hooks h;
    h.analyticsAllowed = [] { return SXHostConfig::sharedInstance()->analyticsAllowed(); };
    h.analyticsEnabled = [] { return toolboxSettings()->analyticsEnabled(); };
    h.supportsAutoUpdate = [] { return SXHostConfig::sharedInstance()->supportsAutoUpdate(); };
    h.supportsCloudSync = [] { return SXHostConfig::sharedInstance()->supportsCloudSync(); };
    // An unknown product gives 0, which runStartupGreeting handles like any product other than 11.
    h.productId = []() -> int32_t {
        VXProductRef product = VXProductGetProduct(SXHostConfig::sharedInstance()->productName(), nullptr);
        return product ? VXProductGetID(product) : 0;
    };
    h.launchHost = [] { return SXHostConfig::launchHost(); };
    h.modalOpen = [] { return QApplication::activeModalWidget() != nullptr; };
    // Each failure gives an empty string, which ownPageUrl and isOwnPage both take to mean that
    // there are no pages of our own.
    h.pagesFolder = []() -> QString {
        SXHostConfig* config = SXHostConfig::sharedInstance();
        VXProductRef product = config ? config->product() : nullptr;
        CFURLRef folder = nullptr;
        if (!product ||
            VXProductGetSupportFileUrlCopy(product, false, 1, nullptr, CFSTR("WebContent"), false, &folder) !=
                kVXNoErr ||
            !folder)
            return QString();
        // Takes over the copied reference, so the returns below need no release of their own.
        const CFRef<CFURLRef> owner(folder);
        UInt8 buffer[4096];
        // Asks for an absolute path; one that does not fit into the 4096 bytes makes the call fail
        // and counts as no folder.
        if (!CFURLGetFileSystemRepresentation(folder, true, buffer, sizeof buffer)) return QString();
        return QString::fromUtf8(reinterpret_cast<const char*>(buffer));
    };
    h.showWelcomePage = [](const QUrl& url) {
        SXWelcomeDialog dialog(QApplication::activeWindow());
        dialog.run(url, true, true);
    };
    h.showLernixWindow = [](IVXLernixToolbox* toolbox) {
        return ::showLernix(SXLernix::instance(), toolbox);
    };
    return h;
}

// Our own pages, below the pages folder.
// The lessons teach what the configuration's own menus offer: the suite's
// modules are not the product's. Each language has its own page, written
// whole (a lesson names the menu items and keys as that language's menus
// show them); the translation of the English page's name names it.
constexpr const char* kLernixPage = QT_TRANSLATE_NOOP("SXToolbox", "Pages/lernix.html");
constexpr const char* kSuiteLernixPage = QT_TRANSLATE_NOOP("SXToolbox", "Pages/lernix-suite.html");
// Not marked for translation, unlike the lesson pages: the same file is read in each language.
constexpr const char* kWelcomeMessage = "Pages/welcome.json";

} // namespace

// The analytics object exists from here to the destructor, but it counts as running only between a
// successful startAnalytics and a shutdown, which mAnalyticsRunning records.
SXToolbox::SXToolbox(uintptr_t ownerWindow, QObject* parent, const QString& siteUrl)
    : QObject(parent), mOwnerWindow(ownerWindow), mSiteUrl(siteUrl), mHooks(defaultHooks()),
      mAnalytics(VXAnalyticsCreate()) {
    setObjectName(QStringLiteral("SXToolbox"));
}

SXToolbox::~SXToolbox() {
    // A query still running would call back into a toolbox that is gone.
    delete mMessageDownload.data();
    // Tests only the pointer and not the supportsAutoUpdate hook, so an updater that was created
    // is ended whatever the hook says by now.
    if (mAutoUpdate) {
        VXAutoUpdateShutdown(mAutoUpdate);
        VXAutoUpdateRelease(mAutoUpdate);
    }
    if (mAnalyticsRunning) VXAnalyticsShutdown(mAnalytics);
    VXAnalyticsRelease(mAnalytics);
}

QString SXToolbox::buildSiteUrl() {
    return QString::fromUtf8(SCALORA_SITE_URL);
}

// Each hook left empty gets its default, so the rest of the class calls hooks without testing
// them. A test may therefore replace just the one it needs.
void SXToolbox::setHooks(const Hooks& hooks) {
    const Hooks d = defaultHooks();
    mHooks = hooks;
    if (!mHooks.analyticsAllowed) mHooks.analyticsAllowed = d.analyticsAllowed;
    if (!mHooks.analyticsEnabled) mHooks.analyticsEnabled = d.analyticsEnabled;
    if (!mHooks.supportsAutoUpdate) mHooks.supportsAutoUpdate = d.supportsAutoUpdate;
    if (!mHooks.supportsCloudSync) mHooks.supportsCloudSync = d.supportsCloudSync;
    if (!mHooks.productId) mHooks.productId = d.productId;
    if (!mHooks.launchHost) mHooks.launchHost = d.launchHost;
    if (!mHooks.modalOpen) mHooks.modalOpen = d.modalOpen;
    if (!mHooks.pagesFolder) mHooks.pagesFolder = d.pagesFolder;
    if (!mHooks.showWelcomePage) mHooks.showWelcomePage = d.showWelcomePage;
    if (!mHooks.showLernixWindow) mHooks.showLernixWindow = d.showLernixWindow;
}

// ---- Analytics ---------------------------------------------------------------------------------

bool SXToolbox::isAnalyticsEnabled() const {
    // The host configuration has to permit analytics and the user's setting has to be on; either
    // one alone is not enough.
    return mHooks.analyticsAllowed() && mHooks.analyticsEnabled();
}

// Needs the stored privacy answer to be "allowed" and does not ask for it; asking is the job of
// updateAnalyticsPrivacy. It does not test whether analytics already run, so the caller has to.
void SXToolbox::startAnalytics() {
    if (!isAnalyticsEnabled() || toolboxSettings()->analyticsPrivacyState() != kVXAnalyticsPrivacyAllowed)
        return;
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    if (VXAnalyticsStartup(mAnalytics, utf8(productName()).constData(), host->typeValue(), 0) != kVXNoErr)
        return;
    // Must be set before the launch is reported, because trackFeature drops whatever comes while
    // the flag is false.
    mAnalyticsRunning = true;
    // The order follows the numbers launchHost returns: 0 reports a standalone launch, 2 a
    // Lightroom launch, and a value outside 0 to 6, such as -1 or 7, the invalid one. Extending
    // the list means changing the range test below too.
    static const char* const kLaunched[] = {
        kVXAnalyticsStandaloneLaunched, kVXAnalyticsPhotoshopLaunched,     kVXAnalyticsLightroomLaunched,
        kVXAnalyticsPhotosLaunched,     kVXAnalyticsAffinityPhotoLaunched, kVXAnalyticsCorelPaintLaunched,
        kVXAnalyticsCaptureOneLaunched,
    };
    const int32_t host_ = mHooks.launchHost();
    trackFeature(
        QString::fromLatin1(host_ >= 0 && host_ <= 6 ? kLaunched[host_] : kVXAnalyticsInvalidLaunched));
    if (VXCrashReportDidSendCrashReport())
        trackFeature(QString::fromLatin1(kVXAnalyticsCrashReportDidSendCrashReport));
}

// Puts the privacy question, stores the answer and then brings the running state in line with it.
// An answer that matches the present state changes nothing, so a repeated "allowed" does not start
// analytics twice.
void SXToolbox::updateAnalyticsPrivacy() {
    if (!isAnalyticsEnabled()) return;
    toolboxSettings()->setAnalyticsPrivacyState(VXAnalyticsQueryUserPrivacy(mAnalytics, mOwnerWindow));
    // Read back from the settings, the same source startAnalytics checks, so both act on one
    // value.
    const int32_t state = toolboxSettings()->analyticsPrivacyState();
    if (state == kVXAnalyticsPrivacyAllowed && !mAnalyticsRunning) {
        startAnalytics();
    } else if (state == kVXAnalyticsPrivacyDeclined && mAnalyticsRunning && isAnalyticsEnabled()) {
        VXAnalyticsShutdown(mAnalytics);
        mAnalyticsRunning = false;
    }
}

// Features reported while analytics are off are dropped, not queued for later. The UTF-8 text is a
// temporary that lasts only for the library call.
void SXToolbox::trackFeature(const QString& feature) {
    if (isAnalyticsEnabled() && mAnalyticsRunning)
        VXAnalyticsTrackFeature(mAnalytics, utf8(feature).constData());
}

// Here and in the start and stop variants, false can also mean that the library was not called
// because analytics are off.
bool SXToolbox::trackFeatureOncePerRun(const QString& feature) {
    if (!isAnalyticsEnabled() || !mAnalyticsRunning) return false;
    return VXAnalyticsTrackFeatureOncePerRun(mAnalytics, utf8(feature).constData());
}

bool SXToolbox::trackFeatureStart(const QString& feature) {
    if (!isAnalyticsEnabled() || !mAnalyticsRunning) return false;
    return VXAnalyticsTrackFeatureStart(mAnalytics, utf8(feature).constData());
}

bool SXToolbox::trackFeatureStop(const QString& feature) {
    if (!isAnalyticsEnabled() || !mAnalyticsRunning) return false;
    return VXAnalyticsTrackFeatureStop(mAnalytics, utf8(feature).constData());
}

void SXToolbox::trackFeatureValue(const QString& feature, uint32_t value) {
    if (isAnalyticsEnabled() && mAnalyticsRunning)
        VXAnalyticsTrackFeatureValue(mAnalytics, utf8(feature).constData(), value);
}

// Leaves a running service alone once analytics have been disabled; the destructor looks at
// mAnalyticsRunning only and ends it then.
void SXToolbox::shutdownAnalytics() {
    if (!isAnalyticsEnabled() || !mAnalyticsRunning) return;
    VXAnalyticsShutdown(mAnalytics);
    mAnalyticsRunning = false;
}

// ---- Updates -----------------------------------------------------------------------------------

void SXToolbox::startAutoUpdate() {
    // A second call keeps the existing updater; after shutdownAutoUpdate a new one can be made.
    if (!mHooks.supportsAutoUpdate() || mAutoUpdate) return;
    // The last argument is true for launch host 0, the one startAnalytics reports as standalone.
    mAutoUpdate = VXAutoUpdateCreate(mOwnerWindow, mHooks.launchHost() == 0);
    VXAutoUpdateSetFeedServer(mAutoUpdate, utf8(toolboxSettings()->updateFeedServer()).constData());
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    // Stays empty when the product or its edition is not found; the updater is started all the
    // same.
    QString edition;
    if (VXProductRef product = VXProductGetProduct(host->productName(), nullptr)) {
        if (VXProductEditionRef e = VXProductGetEdition(product, 0, host->typeValue()))
            edition = QString::number(VXProductEditionGetNumber(e));
    }
    CFStringRef build = VXProcessGetBuildString(); // not retained
    const QString buildText = build ? VXQtStringFromCF(build) : QString();
    // The stand-in logs that it is not available; the launch goes on.
    VXAutoUpdateStartup(mAutoUpdate, utf8(productName()).constData(), utf8(edition).constData(),
                        utf8(buildText).constData());
    // Reading the next check time writes now plus one day when it is
    // missing, so a first launch never checks at once.
    if (toolboxSettings()->checkForUpdatesOnLaunch() &&
        QDateTime::currentDateTimeUtc() > toolboxSettings()->nextUpdateCheckDateTime())
        checkForUpdates(false);
}

// Passes the feed details of the last check to the updater, runs it and stores what it reports
// back. Without an updater nothing is done and the result is no error.
VXResult SXToolbox::checkForUpdates(bool interactive) {
    if (!mHooks.supportsAutoUpdate() || !mAutoUpdate) return kVXNoErr;
    SXSettings* s = toolboxSettings();
    // Set before the run, so a check that fails also puts the next automatic one off by a day. A
    // check started by the user moves the date too.
    s->setNextUpdateCheckDateTime(QDateTime::currentDateTimeUtc().addDays(1));
    CFStringRef version = nullptr, modified = nullptr, pubDate = nullptr;
    s->updateFeedInfo(&version, &modified, &pubDate);
    // Copies the text and gives up the reference that updateFeedInfo handed out, so each of the
    // three values must go through it exactly once. A null value becomes an empty text.
    auto hand = [](CFStringRef value) {
        const QByteArray text = value ? utf8(VXQtStringFromCF(value)) : QByteArray();
        if (value) CFRelease(value);
        return text;
    };
    VXAutoUpdateSetDownloadVersion(mAutoUpdate, hand(version).constData());
    VXAutoUpdateSetLastModifiedDateTime(mAutoUpdate, hand(modified).constData());
    VXAutoUpdateSetLastPubDate(mAutoUpdate, hand(pubDate).constData());
    const VXResult result = VXAutoUpdateRun(mAutoUpdate, interactive);
    // The reverse of hand: an empty text is stored as null, not as an empty string. A non-null
    // result is owned here and released after it has been stored.
    auto keep = [](const std::string& text) -> CFStringRef {
        return text.empty() ? nullptr : VXQtCreateCFString(QString::fromStdString(text));
    };
    CFStringRef v = keep(VXAutoUpdateGetDownloadVersion(mAutoUpdate));
    CFStringRef m = keep(VXAutoUpdateGetLastModifiedDateTime(mAutoUpdate));
    CFStringRef p = keep(VXAutoUpdateGetLastPubDate(mAutoUpdate));
    // The result of the run is not tested first, so the details are stored after a failed check as
    // well.
    s->setUpdateFeedInfo(v, m, p);
    // CFRelease must not be given null, and any of the three may be null.
    for (CFStringRef t : {v, m, p})
        if (t) CFRelease(t);
    return result;
}

void SXToolbox::shutdownAutoUpdate() {
    if (!mHooks.supportsAutoUpdate() || !mAutoUpdate) return;
    VXAutoUpdateShutdown(mAutoUpdate);
    VXAutoUpdateRelease(mAutoUpdate);
    // Cleared so that the destructor does not release the updater a second time.
    mAutoUpdate = nullptr;
}

// Nothing in this class takes it back. From here on greetings are skipped, and a message reply
// that still arrives opens no page.
void SXToolbox::setQuitting() {
    mQuitting = true;
}

// ---- Web pages ---------------------------------------------------------------------------------

bool SXToolbox::isAcceptedSiteUrl(const QUrl& url, const QUrl& site) {
    // A page named by the site's own reply may be anything the reply says;
    // only the site's own secure pages are opened (no other hosts, no local
    // files, no scripts, no plain http that a network could rewrite).
    if (!url.isValid() || !site.isValid() || site.host().isEmpty()) return false;
    // The host must match as a whole, apart from case: a sub-domain of the site is a different
    // host and is refused.
    return url.scheme() == QLatin1String("https") &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0 && url.userInfo().isEmpty();
}

// The site address loses its trailing slash, so path has to begin with one. Both texts go into one
// arg call, which fills them in a single pass; with two calls, an encoded character such as %20 in
// the address could be taken for a place marker. The result tells whether the desktop accepted the
// request, not whether the page loaded.
bool SXToolbox::openSitePage(const QString& path) {
    if (mSiteUrl.isEmpty() || !mSiteUrl.isValid()) {
        VXLogWithParams(kVXLogInfo, "SXToolbox", kVXErrNotSupported,
                        "The web page %s is not available in this build (no site address).",
                        qUtf8Printable(path));
        return false;
    }
    // The address is translatable so that translations may point to a
    // localised page.
    const QUrl url(tr("%1%2").arg(mSiteUrl.toString(QUrl::StripTrailingSlash), path));
    return QDesktopServices::openUrl(url);
}

bool SXToolbox::openUserGuide() {
    return openSitePage(QStringLiteral("/support/user_guides.html"));
}

bool SXToolbox::openContactSupport() {
    return openSitePage(QStringLiteral("/contact-cs"));
}

bool SXToolbox::openTraining() {
    return openSitePage(QStringLiteral("/training/"));
}

bool SXToolbox::openSyncAccount() {
    return openSitePage(QStringLiteral("/sync/account/"));
}

// Looser than isAcceptedSiteUrl in one point: plain http is accepted as well. The address to
// compare with comes from the settings, not from a reply.
bool SXToolbox::isAcceptedTestUrl(const QUrl& url, const QUrl& test) {
    const QString scheme = url.scheme();
    return url.isValid() && test.isValid() && !test.host().isEmpty() && url.userInfo().isEmpty() &&
           (scheme == QLatin1String("https") || scheme == QLatin1String("http")) &&
           url.host().compare(test.host(), Qt::CaseInsensitive) == 0;
}

// An empty address means that the file is not there, so callers can test isEmpty and fall back to
// something else.
QUrl SXToolbox::ownPageUrl(const QString& relative) const {
    const QString folder = mHooks.pagesFolder();
    if (folder.isEmpty()) return QUrl();
    const QString path = QDir(folder).filePath(relative);
    return QFileInfo::exists(path) ? QUrl::fromLocalFile(path) : QUrl();
}

// Canonical paths have links and ".." resolved, so a path that only seems to lie in the folder is
// not accepted, and a file that does not exist gives an empty path and is refused. The added slash
// keeps a neighbour out: with the folder WebContent, a file in WebContent2 does not match.
bool SXToolbox::isOwnPage(const QUrl& url) const {
    if (!url.isLocalFile()) return false;
    const QString folder = QFileInfo(mHooks.pagesFolder()).canonicalFilePath();
    const QString file = QFileInfo(url.toLocalFile()).canonicalFilePath();
    return !folder.isEmpty() && !file.isEmpty() && file.startsWith(folder + QLatin1Char('/'));
}

// Without a translation, translate returns the English name itself.
QString SXToolbox::lernixPage(bool suite) {
    return QCoreApplication::translate("SXToolbox", suite ? kSuiteLernixPage : kLernixPage);
}

// Picks the page in a fixed order: the test address from the settings, then our own installed page
// when there is no site, then the site's page. The result is empty only when none of them gives an
// address, which showLernix checks.
QUrl SXToolbox::lernixUrl() const {
    const QString test = toolboxSettings()->testLernixUrl();
    if (!test.isEmpty()) return QUrl(test);
    if (mSiteUrl.isEmpty()) {
        const SXHostConfig* config = SXHostConfig::sharedInstance();
        const bool suite = config && config->isSuiteProduct();
        const QUrl translated = ownPageUrl(lernixPage(suite));
        // A language whose page is not installed reads the English one.
        return translated.isEmpty() ? ownPageUrl(QString::fromLatin1(suite ? kSuiteLernixPage : kLernixPage))
                                    : translated;
    }
    const QUrl url(mSiteUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/lernix/"));
    if (url.isValid())
        VXLogWithParams(kVXLogInfo, "SXToolbox", 0, "Lernix URL: %s", qUtf8Printable(url.toString()));
    return url;
}

// Decides whether the learning window may go to an address. Our own pages and the site's secure
// pages pass; the test address passes only when the whole address is equal, not just the host.
bool SXToolbox::isReachable(const QString& address) {
    const QUrl url(address);
    if (isOwnPage(url) || isAcceptedSiteUrl(url, mSiteUrl)) return true;
    const QString test = toolboxSettings()->testLernixUrl();
    if (!test.isEmpty() && url == QUrl(test) && isAcceptedTestUrl(url, QUrl(test))) return true;
    // User name, password and query are taken out, since they may hold private data that does not
    // belong in a log.
    VXLogWithParams(kVXLogError, "SXToolbox", kVXErrBadArgument, "Learning page: refused the address \"%s\".",
                    qUtf8Printable(url.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
    return false;
}

bool SXToolbox::showLernix() {
    // Refused only when there is no address and openLernixDialog returns nothing either.
    if (lernixUrl().isEmpty() && !openLernixDialog()) {
        VXLogWithParams(kVXLogInfo, "SXToolbox", kVXErrNotSupported,
                        "The learning page is not available in this build (no page).");
        return false;
    }
    return mHooks.showLernixWindow(this);
}

// ---- Greetings and app messages ----------------------------------------------------------------

void SXToolbox::showAppMessage(int kind, const KMFAppMessage& message, int option) {
    // The message is dropped, not kept for later, and its completion is not called.
    if (mQuitting || mHooks.modalOpen()) return;
    switch (kind) {
    case kMessageStartupGreeting:
        if (!runFirstRunGreeting(message, option)) {
            // Only the start-up greeting runs the message's callback.
            auto completion = message.completion;
            // The completion is captured by value: the greeting may finish after a download, when
            // the message passed in may be gone.
            runStartupGreeting(
                [completion] {
                    if (completion) completion(0);
                },
                option);
        }
        break;
    case kMessageLernix:
        showLernix();
        break;
    case kMessageFirstRunOnly:
        runFirstRunGreeting(message, option);
        break;
    default:
        break;
    }
}

// Returns whether a first run was due, not whether one was shown. A run the user asked for that is
// not due is shown but returns false, so for the start-up kind the start-up greeting still
// follows.
bool SXToolbox::runFirstRunGreeting(const KMFAppMessage& message, int option) {
    // The message names the module being started (none: no first run);
    // option 1: the user asked for it.
    const QString module = message.text;
    if (module.isEmpty()) return false;
    const bool requested = option != 0;
    const int32_t product = mHooks.productId();
    const bool due = SXFirstRunController::shouldShow(product, module, false);
    if (!requested && !due) return false;
    IVXFirstRunController* controller = SXFirstRunController::create(product, module, nullptr);
    // Still reports "due" when there is no controller, so the start-up greeting is skipped in that
    // case too.
    if (!controller) return due;
    mGreetingRunning = true;
    controller->showFirstRun(requested);
    controller->Release();
    mGreetingRunning = false;
    // The cleared setting is written at once: a start that ends without a
    // quit does not greet again.
    if (SXSettings* s = toolboxSettings()) s->writeAll();
    return due;
}

// The callback runs exactly once, if there is one: at once when the greeting is skipped, at the
// end when nothing is pending, or from finishGreeting after a message query.
void SXToolbox::runStartupGreeting(std::function<void()> callback, int option) {
    const bool forced = option != 0;
    // One greeting per run unless forced; quitting or an open modal window stops even a forced
    // one.
    if ((mGreeted && !forced) || mQuitting || mHooks.modalOpen()) {
        if (callback) callback();
        return;
    }
    mGreetingRunning = true;
    SXSettings* s = toolboxSettings();
    const int32_t n = s->applicationLaunchCount();
    bool callbackPending = false;
    // Product 11 gets the learning page at any launch while showWelcome is on. For the others the
    // launch count decides: 0 and 1 show nothing, 2 to 4 the learning page if wanted, 5 the sync
    // offer, and from 6 on the learning page or, with showWelcome off, the app message.
    if (mHooks.productId() == 11) {
        if (s->showWelcome()) showLernix();
    } else if (n < 2) {
        // nothing yet
    } else if (n <= 4) {
        if (s->showWelcome()) showLernix();
    } else if (n == 5) {
        offerSyncDialogs(false);
    } else if (s->showWelcome()) {
        showLernix();
    } else {
        // Passed as a copy, because the callback is still needed below when the query returns
        // false.
        callbackPending = queryAppMessages(callback);
    }
    mGreeted = true;
    // After a successful query the flag and the callback belong to finishGreeting, which for our
    // own message has already run by now; running the callback here as well would call it twice.
    if (!callbackPending) {
        mGreetingRunning = false;
        if (callback) callback();
    }
}

// Offers one of two pages, depending on whether the user is signed in. Unforced, each offer is
// tied to its own setting, which is cleared once the page has been requested, whether or not it
// opened. A forced call ignores these settings and leaves them as they are.
void SXToolbox::offerSyncDialogs(bool forced) {
    if (!mHooks.supportsCloudSync()) return;
    SXSettings* s = toolboxSettings();
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    const bool signedIn = sync && sync->isSignedIn();
    if (signedIn && (forced || s->showFirstRunGettingStartedOrbis())) {
        int64_t published = 0;
        // A failed count ends the offer without clearing the setting, so it can be made at a later
        // launch.
        if (sync->countPublishedFiles(&published) != kVXNoErr) return;
        if (forced || published == 0) {
            // The getting-started dialog is not built: its page, when the
            // site has one, opens in the browser.
            openSitePage(QStringLiteral("/sync/getting-started/"));
            if (!forced) s->setShowFirstRunGettingStartedOrbis(false);
        }
    } else if (!signedIn && (forced || s->showFirstRunLearnMoreOrbis())) {
        openSitePage(QStringLiteral("/sync/learn-more/"));
        if (!forced) s->setShowFirstRunLearnMoreOrbis(false);
    }
}

void SXToolbox::showSyncGettingStarted(bool forced) {
    offerSyncDialogs(forced);
}

// True means that the callback has been taken over and runs from finishGreeting, perhaps before
// this returns; false means that it stays with the caller. The test address goes before the
// site's.
bool SXToolbox::queryAppMessages(std::function<void()> callback) {
    const QString test = toolboxSettings()->marketingMsgTestUrl();
    QUrl url;
    if (!test.isEmpty())
        url = QUrl(test);
    else if (!mSiteUrl.isEmpty())
        url = QUrl(mSiteUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/appmessages/"));
    if (url.isValid() && !url.isEmpty())
        VXLogWithParams(kVXLogInfo, "SXToolbox", 0, "Marketing URL: %s", qUtf8Printable(url.toString()));
    if (url.isEmpty() && !mMessageDownload) {
        // Without a site the message is our own, shipped with the product.
        const QUrl own = ownPageUrl(QString::fromLatin1(kWelcomeMessage));
        QFile file(own.toLocalFile());
        // The address is tested before the file is opened, as an empty one gives no file name.
        if (!own.isEmpty() && file.open(QIODevice::ReadOnly)) {
            mPendingCallback = std::move(callback);
            // Handled like a successful download, hence the 200. At most 65536 bytes are read; a
            // longer file would be cut off and no longer parse. The file's own address is the
            // base, so a page named next.html is looked for beside it.
            handleAppMessageReply(200, file.read(64 * 1024), own);
            return true;
        }
    }
    // Only one query runs at a time; a second one is turned away while the first is still loading.
    if (!url.isValid() || url.isEmpty() || mMessageDownload) {
        debugLog(QStringLiteral("unable to reach host "));
        return false;
    }
    // Moved only after the refusals above, so a false result never leaves a callback waiting here.
    mPendingCallback = std::move(callback);
    // Has no parent, so it is freed either by its completion below or by the destructor of the
    // toolbox.
    auto* download = new SXMarketingDlgDownload(url);
    mMessageDownload = download;
    download->setCompletion([this, download, url](int status, const QByteArray& body) {
        handleAppMessageReply(status, body, url);
        // Deleted later and not at once, because this code is still running inside the download's
        // own completion.
        download->deleteLater();
        // Cleared after the reply has been handled, so a query begun from the greeting's callback
        // is still refused.
        mMessageDownload = nullptr;
    });
    download->start();
    return true;
}

// Reads the reply, shows its page if the message is new and the address is accepted, and ends the
// greeting. base is the address the reply came from.
void SXToolbox::handleAppMessageReply(int status, const QByteArray& body, const QUrl& base) {
    if (status == 200) {
        // A body that is not a JSON object gives an empty object and so an empty url, which shows
        // no page.
        const QJsonObject json = QJsonDocument::fromJson(body).object();
        const QString url = json.value(QStringLiteral("url")).toString();
        const QString lastUpdated = json.value(QStringLiteral("lastUpdated")).toString();
        SXSettings* s = toolboxSettings();
        bool counts = true;
        // With a test address set the date is neither compared nor stored, so the same message can
        // be shown again and again.
        if (s->marketingMsgTestUrl().isEmpty()) {
            const QString last = s->lastMarketingMsgDate();
            const QDateTime when = QDateTime::fromString(lastUpdated, Qt::ISODate);
            // Without a stored date any message counts. Otherwise its date must be readable and
            // strictly later, so a message with the stored date is not shown twice.
            counts = last.isEmpty() || (when.isValid() && when > QDateTime::fromString(last, Qt::ISODate));
            if (counts) {
                // Kept at once: a run that ends without a quit does not
                // show the same message again.
                s->setLastMarketingMsgDate(lastUpdated);
                s->writeAll();
            }
        }
        // A relative url is completed from base, while an absolute one stays as it is; the check
        // below is made on the completed address.
        const QUrl page = base.resolved(QUrl(url));
        if (counts && !url.isEmpty() && !mQuitting) {
            if (isAcceptedWelcomeUrl(page)) {
                mHooks.showWelcomePage(page);
            } else {
                VXLogWithParams(
                    kVXLogError, "SXToolbox", kVXErrBadArgument, "App message: refused the address \"%s\".",
                    qUtf8Printable(page.toDisplayString(QUrl::RemoveUserInfo | QUrl::RemoveQuery)));
            }
        }
    } else {
        debugLog(QStringLiteral("Query Marketing url FAILED with code: %1").arg(status));
    }
    // Reached on each path, also after a failed query, a refused page or while quitting; without
    // it the callback would never run and the greeting would stay marked as running.
    finishGreeting();
}

// For the test address it is enough that the host matches, since the reply may name another page
// there; isReachable wants the whole address to be equal.
bool SXToolbox::isAcceptedWelcomeUrl(const QUrl& url) const {
    if (isOwnPage(url) || isAcceptedSiteUrl(url, mSiteUrl)) return true;
    const QString test = toolboxSettings()->marketingMsgTestUrl();
    return !test.isEmpty() && isAcceptedTestUrl(url, QUrl(test));
}

void SXToolbox::finishGreeting() {
    mGreetingRunning = false;
    // Taken out of the member before it is called, so that a callback which sets off another
    // greeting can store a new one without it being overwritten here.
    auto callback = std::move(mPendingCallback);
    // A moved-from std::function is not guaranteed to be empty, so it is emptied explicitly.
    mPendingCallback = nullptr;
    if (callback) callback();
}

#include "moc_sxtoolbox.cpp"
