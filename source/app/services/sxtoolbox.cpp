#include "sxtoolbox.h"

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QJsonDocument>
#include <QJsonObject>

#include "sxhostconfig.h"
#include "sxfirstruncontroller.h"
#include "sxmarketingdlgdownload.h"
#include "sxsettings.h"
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
    h.productId = []() -> int32_t {
        VXProductRef product = VXProductGetProduct(SXHostConfig::sharedInstance()->productName(), nullptr);
        return product ? VXProductGetID(product) : 0;
    };
    h.launchHost = [] { return SXHostConfig::launchHost(); };
    h.modalOpen = [] { return QApplication::activeModalWidget() != nullptr; };
    return h;
}

} // namespace

SXToolbox::SXToolbox(uintptr_t ownerWindow, QObject* parent, const QString& siteUrl)
    : QObject(parent), mOwnerWindow(ownerWindow), mSiteUrl(siteUrl), mHooks(defaultHooks()),
      mAnalytics(VXAnalyticsCreate()) {
    setObjectName(QStringLiteral("SXToolbox"));
}

SXToolbox::~SXToolbox() {
    // A query still running would call back into a toolbox that is gone.
    delete mMessageDownload.data();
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
}

// ---- Analytics ---------------------------------------------------------------------------------

bool SXToolbox::isAnalyticsEnabled() const {
    return mHooks.analyticsAllowed() && mHooks.analyticsEnabled();
}

void SXToolbox::startAnalytics() {
    if (!isAnalyticsEnabled() || toolboxSettings()->analyticsPrivacyState() != kVXAnalyticsPrivacyAllowed)
        return;
    const SXHostConfig* host = SXHostConfig::sharedInstance();
    if (VXAnalyticsStartup(mAnalytics, utf8(productName()).constData(), host->typeValue(), 0) != kVXNoErr)
        return;
    mAnalyticsRunning = true;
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

void SXToolbox::updateAnalyticsPrivacy() {
    if (!isAnalyticsEnabled()) return;
    toolboxSettings()->setAnalyticsPrivacyState(VXAnalyticsQueryUserPrivacy(mAnalytics, mOwnerWindow));
    const int32_t state = toolboxSettings()->analyticsPrivacyState();
    if (state == kVXAnalyticsPrivacyAllowed && !mAnalyticsRunning) {
        startAnalytics();
    } else if (state == kVXAnalyticsPrivacyDeclined && mAnalyticsRunning && isAnalyticsEnabled()) {
        VXAnalyticsShutdown(mAnalytics);
        mAnalyticsRunning = false;
    }
}

void SXToolbox::trackFeature(const QString& feature) {
    if (isAnalyticsEnabled() && mAnalyticsRunning)
        VXAnalyticsTrackFeature(mAnalytics, utf8(feature).constData());
}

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

void SXToolbox::shutdownAnalytics() {
    if (!isAnalyticsEnabled() || !mAnalyticsRunning) return;
    VXAnalyticsShutdown(mAnalytics);
    mAnalyticsRunning = false;
}

// ---- Updates -----------------------------------------------------------------------------------

void SXToolbox::startAutoUpdate() {
    if (!mHooks.supportsAutoUpdate() || mAutoUpdate) return;
    mAutoUpdate = VXAutoUpdateCreate(mOwnerWindow, mHooks.launchHost() == 0);
    VXAutoUpdateSetFeedServer(mAutoUpdate, utf8(toolboxSettings()->updateFeedServer()).constData());
    const SXHostConfig* host = SXHostConfig::sharedInstance();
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

VXResult SXToolbox::checkForUpdates(bool interactive) {
    if (!mHooks.supportsAutoUpdate() || !mAutoUpdate) return kVXNoErr;
    SXSettings* s = toolboxSettings();
    s->setNextUpdateCheckDateTime(QDateTime::currentDateTimeUtc().addDays(1));
    CFStringRef version = nullptr, modified = nullptr, pubDate = nullptr;
    s->updateFeedInfo(&version, &modified, &pubDate);
    auto hand = [](CFStringRef value) {
        const QByteArray text = value ? utf8(VXQtStringFromCF(value)) : QByteArray();
        if (value) CFRelease(value);
        return text;
    };
    VXAutoUpdateSetDownloadVersion(mAutoUpdate, hand(version).constData());
    VXAutoUpdateSetLastModifiedDateTime(mAutoUpdate, hand(modified).constData());
    VXAutoUpdateSetLastPubDate(mAutoUpdate, hand(pubDate).constData());
    const VXResult result = VXAutoUpdateRun(mAutoUpdate, interactive);
    auto keep = [](const std::string& text) -> CFStringRef {
        return text.empty() ? nullptr : VXQtCreateCFString(QString::fromStdString(text));
    };
    CFStringRef v = keep(VXAutoUpdateGetDownloadVersion(mAutoUpdate));
    CFStringRef m = keep(VXAutoUpdateGetLastModifiedDateTime(mAutoUpdate));
    CFStringRef p = keep(VXAutoUpdateGetLastPubDate(mAutoUpdate));
    s->setUpdateFeedInfo(v, m, p);
    for (CFStringRef t : {v, m, p})
        if (t) CFRelease(t);
    return result;
}

void SXToolbox::shutdownAutoUpdate() {
    if (!mHooks.supportsAutoUpdate() || !mAutoUpdate) return;
    VXAutoUpdateShutdown(mAutoUpdate);
    VXAutoUpdateRelease(mAutoUpdate);
    mAutoUpdate = nullptr;
}

void SXToolbox::setQuitting() {
    mQuitting = true;
}

// ---- Web pages ---------------------------------------------------------------------------------

bool SXToolbox::isAcceptedSiteUrl(const QUrl& url, const QUrl& site) {
    // A page named by the site's own reply may be anything the reply says;
    // only the site's own secure pages are opened (no other hosts, no local
    // files, no scripts, no plain http that a network could rewrite).
    if (!url.isValid() || !site.isValid() || site.host().isEmpty()) return false;
    return url.scheme() == QLatin1String("https") &&
           url.host().compare(site.host(), Qt::CaseInsensitive) == 0 && url.userInfo().isEmpty();
}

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

QUrl SXToolbox::lernixUrl() const {
    const QString test = toolboxSettings()->testLernixUrl();
    if (!test.isEmpty()) return QUrl(test);
    if (mSiteUrl.isEmpty()) return QUrl();
    const QUrl url(mSiteUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/lernix/"));
    if (url.isValid())
        VXLogWithParams(kVXLogInfo, "SXToolbox", 0, "Lernix URL: %s", qUtf8Printable(url.toString()));
    return url;
}

bool SXToolbox::openAcceptedPage(const QUrl& url, const char* what) {
    if (!isAcceptedSiteUrl(url, mSiteUrl)) {
        VXLogWithParams(kVXLogError, "SXToolbox", kVXErrBadArgument, "%s: refused the address \"%s\".", what,
                        qUtf8Printable(url.toString()));
        return false;
    }
    return QDesktopServices::openUrl(url);
}

bool SXToolbox::showLernix() {
    // The learning window is not built: its page opens in the browser.
    const QUrl url = lernixUrl();
    if (url.isEmpty()) {
        VXLogWithParams(kVXLogInfo, "SXToolbox", kVXErrNotSupported,
                        "The learning page is not available in this build (no site address).");
        return false;
    }
    return openAcceptedPage(url, "Learning page");
}

// ---- Greetings and app messages ----------------------------------------------------------------

void SXToolbox::showAppMessage(int kind, const KMFAppMessage& message, int option) {
    if (mQuitting || mHooks.modalOpen()) return;
    switch (kind) {
    case kMessageStartupGreeting:
        if (!runFirstRunGreeting(message, option)) {
            // Only the start-up greeting runs the message's callback.
            auto completion = message.completion;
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

void SXToolbox::runStartupGreeting(std::function<void()> callback, int option) {
    const bool forced = option != 0;
    if ((mGreeted && !forced) || mQuitting || mHooks.modalOpen()) {
        if (callback) callback();
        return;
    }
    mGreetingRunning = true;
    SXSettings* s = toolboxSettings();
    const int32_t n = s->applicationLaunchCount();
    bool callbackPending = false;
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
        callbackPending = queryAppMessages(callback);
    }
    mGreeted = true;
    if (!callbackPending) {
        mGreetingRunning = false;
        if (callback) callback();
    }
}

void SXToolbox::offerSyncDialogs(bool forced) {
    if (!mHooks.supportsCloudSync()) return;
    SXSettings* s = toolboxSettings();
    VXNimbrel* sync = VXNimbrel::sharedInstance();
    const bool signedIn = sync && sync->isSignedIn();
    if (signedIn && (forced || s->showFirstRunGettingStartedOrbis())) {
        int64_t published = 0;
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

bool SXToolbox::queryAppMessages(std::function<void()> callback) {
    const QString test = toolboxSettings()->marketingMsgTestUrl();
    QUrl url;
    if (!test.isEmpty())
        url = QUrl(test);
    else if (!mSiteUrl.isEmpty())
        url = QUrl(mSiteUrl.toString(QUrl::StripTrailingSlash) + QStringLiteral("/appmessages/"));
    if (url.isValid() && !url.isEmpty())
        VXLogWithParams(kVXLogInfo, "SXToolbox", 0, "Marketing URL: %s", qUtf8Printable(url.toString()));
    // Without a site address in this build the site cannot be reached.
    if (!url.isValid() || url.isEmpty() || mMessageDownload) {
        debugLog(QStringLiteral("unable to reach host "));
        return false;
    }
    mPendingCallback = std::move(callback);
    auto* download = new SXMarketingDlgDownload(url);
    mMessageDownload = download;
    download->setCompletion([this, download](int status, const QByteArray& body) {
        handleAppMessageReply(status, body);
        download->deleteLater();
        mMessageDownload = nullptr;
    });
    download->start();
    return true;
}

void SXToolbox::handleAppMessageReply(int status, const QByteArray& body) {
    if (status == 200) {
        const QJsonObject json = QJsonDocument::fromJson(body).object();
        const QString url = json.value(QStringLiteral("url")).toString();
        const QString lastUpdated = json.value(QStringLiteral("lastUpdated")).toString();
        SXSettings* s = toolboxSettings();
        bool counts = true;
        if (s->marketingMsgTestUrl().isEmpty()) {
            const QString last = s->lastMarketingMsgDate();
            const QDateTime when = QDateTime::fromString(lastUpdated, Qt::ISODate);
            counts = last.isEmpty() || (when.isValid() && when > QDateTime::fromString(last, Qt::ISODate));
            if (counts) s->setLastMarketingMsgDate(lastUpdated);
        }
        // The welcome window is not built: the message's page opens in the
        // browser, when it is one of the site's own.
        if (counts && !url.isEmpty() && !mQuitting) openAcceptedPage(QUrl(url), "App message");
    } else {
        debugLog(QStringLiteral("Query Marketing url FAILED with code: %1").arg(status));
    }
    finishGreeting();
}

void SXToolbox::finishGreeting() {
    mGreetingRunning = false;
    auto callback = std::move(mPendingCallback);
    mPendingCallback = nullptr;
    if (callback) callback();
}

#include "moc_sxtoolbox.cpp"
