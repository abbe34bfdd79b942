// The toolbox services against a loopback HTTP server: the analytics gate,
// app messages (shown only when newer, or with the test address; only the
// site's own https pages, the test host's, or our own), a failed query that
// still runs the greeting's callback, the update-check date, the help pages
// reaching the browser through Qt's desktop-services URL handlers, and the
// pages the Lernix and welcome windows are given.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <mutex>
#include <string>
#include <vector>

#include "sxsettings.h"
#include "vx/moduleframework/KMFSettings.h"
#include "sxtoolbox.h"
#include "vx/core/VXLog.h"
#include "vx/toolbox/VXToolbox.h"

namespace {

// Answers GET requests by path with a status and a body.
class LoopbackServer : public QObject {
public:
    // An entry built without a status answers 200. The fallback in answer() names 404 explicitly.
    struct Reply {
        int status = 200;
        QByteArray body;
    };
    // The server lives in the test's own thread, so connections and requests are handled only
    // while the test runs the event loop, for example inside QTest::qWaitFor. A plain blocking
    // wait would never get an answer.
    LoopbackServer() {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One signal may stand for several waiting connections, so the queue is emptied before
            // returning.
            while (QTcpSocket* socket = mServer.nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
            }
        });
        // Port 0 lets the system pick a free port, so test runs side by side do not collide.
        // base() therefore has to read the port back after this call.
        mServer.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
    // Looked up anew for each request, so a test can swap the body between two queries without
    // restarting the server. The key must equal the requested path exactly, including its slashes.
    QMap<QString, Reply> replies;
    QStringList requested;

private:
    // Takes the path from the request line: "GET /appmessages/ HTTP/1.1" splits at the spaces into
    // three parts, and part 1 is "/appmessages/". Headers are ignored, and the path is noted
    // before the lookup, so unknown paths appear in requested too.
    void answer(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        const QList<QByteArray> line = head.left(head.indexOf('\r')).split(' ');
        const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
        requested << path;
        const Reply r = replies.value(path, Reply{404, QByteArray("not here")});
        // The reason phrase is a bare X because clients go by the number. Content-Length is taken
        // from the body's size in bytes, so it stays right whatever body a test sets.
        QByteArray out =
            "HTTP/1.1 " + QByteArray::number(r.status) + " X\r\nContent-Type: application/json\r\n";
        out +=
            "Content-Length: " + QByteArray::number(r.body.size()) + "\r\nConnection: close\r\n\r\n" + r.body;
        socket->write(out);
        // Qt closes the socket only after the pending bytes are written, so the reply just queued
        // is not cut off.
        socket->disconnectFromHost();
    }
    QTcpServer mServer;
};

// Every address handed to the browser.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    // The handlers are registered for the whole process and found by slot name, which is why the
    // class needs Q_OBJECT, a slot spelled exactly "handle" and the moc file included at the end.
    // A second catcher alive at the same time would take over the schemes from the first.
    UrlCatcher() {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::setUrlHandler(QString::fromLatin1(scheme), this, "handle");
    }
    // Gives the three schemes back to the desktop, so a catcher serves only the scope it is
    // declared in.
    ~UrlCatcher() override {
        for (const char* scheme : {"https", "http", "file"})
            QDesktopServices::unsetUrlHandler(QString::fromLatin1(scheme));
    }
    QList<QUrl> opened;
public slots:
    void handle(const QUrl& url) { opened << url; }
};

// Guards gLog. Both the sink and the reader take it, so an entry logged from another thread cannot
// move the vector while logHas walks it.
std::mutex gLogLock;
std::vector<std::string> gLog;
void logSink(std::string_view entry, void*) {
    std::lock_guard<std::mutex> lock(gLogLock);
    // Builds a string of its own from the view, because the viewed text need not outlive the call.
    gLog.emplace_back(entry);
}
// Finds the text anywhere within a single entry, so a test can leave out prefixes. Text spread
// over two entries is not found.
bool logHas(const std::string& text) {
    std::lock_guard<std::mutex> lock(gLogLock);
    for (const std::string& e : gLog)
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// The answers of an ordinary installation, from which a test replaces the few it is about. The two
// flags are captured by value because the lambdas outlive this call.
SXToolbox::Hooks hooks(bool allowed = true, bool enabled = true) {
    SXToolbox::Hooks h;
    h.analyticsAllowed = [allowed] { return allowed; };
    h.analyticsEnabled = [enabled] { return enabled; };
    h.supportsAutoUpdate = [] { return true; };
    h.supportsCloudSync = [] { return false; };
    h.productId = [] { return 7; };
    // The analytics test depends on this number: host 1 is what makes "feature PhotoshopLaunched"
    // appear among its events.
    h.launchHost = [] { return 1; };
    h.modalOpen = [] { return false; };
    h.pagesFolder = [] { return QString(); };
    return h;
}

// What the toolbox hands to the welcome and Lernix windows.
struct WindowCatcher {
    QList<QUrl> welcome;
    QList<QUrl> lernix;
    // Call this before the hooks are handed to the toolbox. The lambdas keep a pointer to this
    // catcher, so it must live as long as the toolbox; the tests declare it first, which destroys
    // it last.
    void install(SXToolbox::Hooks* h) {
        h->showWelcomePage = [this](const QUrl& url) { welcome << url; };
        // Plays the part of the real window: it asks the toolbox for the address, then whether
        // that address may be loaded, and notes it only if so. A refused page therefore leaves the
        // list empty and returns false.
        h->showLernixWindow = [this](IVXLernixToolbox* toolbox) {
            const QUrl url = toolbox->lernixUrl();
            if (!toolbox->isReachable(url.toString())) return false;
            lernix << url;
            return true;
        };
    }
};

// A folder of our own pages: Pages/<name> for each name given.
QString makePagesFolder(QTemporaryDir& dir, const QMap<QString, QByteArray>& files) {
    // The folder returned is the parent of Pages, not Pages itself, and that is what the
    // pagesFolder hook has to give. The files vanish with the QTemporaryDir, so the caller keeps
    // it alive for the whole test.
    QDir(dir.path()).mkpath(QStringLiteral("Pages"));
    for (auto it = files.begin(); it != files.end(); ++it) {
        QFile f(dir.filePath(QStringLiteral("Pages/") + it.key()));
        f.open(QIODevice::WriteOnly);
        f.write(it.value());
    }
    return dir.path();
}

// The settings object, the privacy question and the log sink are shared by the whole process, so
// the fixture sets them afresh before each test. Settings not listed in SetUp carry over, and a
// test that changes one has to restore it.
class Toolbox : public ::testing::Test {
protected:
    void SetUp() override {
        SXSettings* s = SXSettings::sharedInstance();
        // The tests below use three states: 0 lets analytics run, 1 is a refusal and 2 means not
        // answered yet.
        s->setAnalyticsPrivacyState(2);
        s->setMarketingMsgTestUrl(QString());
        s->setLastMarketingMsgDate(QString());
        s->setShowWelcome(false);
        // High enough for the greeting to be queried. With a count of 0 or 1 the callback would
        // run at once and the message tests would see no page.
        s->setApplicationLaunchCount(6);
        VXAnalyticsSetPrivacyQuestion(nullptr);
        VXLogSetSink(logSink, nullptr);
        std::lock_guard<std::mutex> lock(gLogLock);
        // Emptied so that logHas cannot match an entry left by an earlier test.
        gLog.clear();
    }
    void TearDown() override { VXLogSetSink(nullptr, nullptr); }
};

} // namespace

// Analytics run only when the product allows them, they are enabled and the privacy state is 0.
// The rows break one condition at a time, then the first two together.
TEST_F(Toolbox, AnalyticsGate) {
    struct Row {
        bool allowed, enabled;
        int32_t privacy;
        bool running;
    } rows[] = {
        {true, true, 0, true},   {true, true, 1, false},  {true, true, 2, false},
        {false, true, 0, false}, {true, false, 0, false}, {false, false, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.allowed << r.enabled << r.privacy);
        SXSettings::sharedInstance()->setAnalyticsPrivacyState(r.privacy);
        SXToolbox toolbox(0, nullptr, QString());
        toolbox.setHooks(hooks(r.allowed, r.enabled));
        // The privacy answer has no part in this value: the second row, with state 1, is enabled
        // and still does not run.
        EXPECT_EQ(toolbox.isAnalyticsEnabled(), r.allowed && r.enabled);
        toolbox.startAnalytics();
        EXPECT_EQ(toolbox.analyticsRunning(), r.running);
        toolbox.trackFeature("Resize");
        EXPECT_EQ(toolbox.trackFeatureOncePerRun("Once"), r.running);
        // False in both cases, for different reasons: while running, the name was already used in
        // this run; otherwise nothing is recorded at all.
        EXPECT_FALSE(toolbox.trackFeatureOncePerRun("Once"));
        EXPECT_EQ(toolbox.trackFeatureStart("Timed"), r.running);
        EXPECT_EQ(toolbox.trackFeatureStop("Timed"), r.running);
        toolbox.trackFeatureValue("Size", 12);
        // Read before shutdownAnalytics, while the analytics object still exists.
        const std::vector<std::string> events = VXAnalyticsRecordedEvents(toolbox.analytics());
        if (r.running) {
            // The launch host 1 is recorded first, then what the window asked.
            const std::vector<std::string> expected = {"feature PhotoshopLaunched",
                                                       "feature Resize",
                                                       "feature Once",
                                                       "start Timed",
                                                       "stop Timed",
                                                       "value Size 12"};
            // Seven events for six expected ones: the first event's text is not compared, only its
            // presence. The size is asserted because begin() + 1 below needs at least one element.
            ASSERT_EQ(events.size(), expected.size() + 1);
            EXPECT_EQ(std::vector<std::string>(events.begin() + 1, events.end()), expected);
        } else {
            EXPECT_TRUE(events.empty());
        }
        toolbox.shutdownAnalytics();
        EXPECT_FALSE(toolbox.analyticsRunning());
    }
}

// Follows the answer through updateAnalyticsPrivacy, which asks the question, stores the result in
// the settings and starts or stops analytics to match, without a new toolbox.
TEST_F(Toolbox, PrivacyAnswerStartsAndStopsAnalytics) {
    SXToolbox toolbox(0, nullptr, QString());
    toolbox.setHooks(hooks());
    toolbox.startAnalytics();
    EXPECT_FALSE(toolbox.analyticsRunning()); // not answered yet
    int32_t answer = 0;
    // Captures answer by reference, so changing the variable to 1 later changes the reply without
    // registering again. The question has to be removed before the variable goes out of scope.
    VXAnalyticsSetPrivacyQuestion([&answer](uintptr_t) { return answer; });
    toolbox.updateAnalyticsPrivacy();
    EXPECT_TRUE(toolbox.analyticsRunning());
    EXPECT_EQ(SXSettings::sharedInstance()->analyticsPrivacyState(), 0);
    answer = 1;
    toolbox.updateAnalyticsPrivacy();
    EXPECT_FALSE(toolbox.analyticsRunning());
    EXPECT_EQ(SXSettings::sharedInstance()->analyticsPrivacyState(), 1);
    // Without a question of the application's, the answer is "not answered".
    VXAnalyticsSetPrivacyQuestion(nullptr);
    toolbox.updateAnalyticsPrivacy();
    EXPECT_EQ(SXSettings::sharedInstance()->analyticsPrivacyState(), 2);
}

// An address is accepted only with https, no user name or password, and a host equal to the site's
// as a whole. Upper case makes no difference, but a longer host that merely begins with the site's
// name, or a name in the query, does not count.
TEST_F(Toolbox, AcceptedSiteAddresses) {
    const QUrl site("https://www.varnel.example");
    struct Row {
        const char* url;
        bool accepted;
    } rows[] = {
        {"https://www.varnel.example/welcome/7", true},
        {"https://WWW.VARNEL.EXAMPLE/x", true},
        {"http://www.varnel.example/welcome", false},
        {"https://www.varnel.example.evil.test/", false},
        {"https://evil.test/?www.varnel.example", false},
        {"https://user:pw@www.varnel.example/", false},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(SXToolbox::isAcceptedSiteUrl(QUrl(r.url), site), r.accepted) << r.url;
    // With no site to compare against, even an address on the usual host is refused.
    EXPECT_FALSE(SXToolbox::isAcceptedSiteUrl(QUrl("https://www.varnel.example/"), QUrl()));
}

TEST_F(Toolbox, AppMessageShownOnlyWhenNewerOrWithTestAddress) {
    LoopbackServer server;
    // The message pages must be https, while the test server speaks plain http, so only host and
    // port are borrowed. The welcome hook just records the address.
    const QString pageHost = QStringLiteral("https://127.0.0.1:%1").arg(QUrl(server.base()).port());
    struct Row {
        const char* lastShown;   // LastMarketingMsgDate before
        const char* lastUpdated; // the message's date
        bool testAddress;
        const char* page; // the message's page, relative to the site's host
        bool shown;
        // A newer message moves the stored date even when its page is refused, as in the sixth
        // row, so it is not offered again. With the test address the date stays: the fifth row
        // shows a February message over a stored April date and keeps April.
        const char* lastShownAfter;
    } rows[] = {
        {"", "2026-03-01T10:00:00Z", false, "/welcome/1", true, "2026-03-01T10:00:00Z"},
        {"2026-03-01T10:00:00Z", "2026-04-01T10:00:00Z", false, "/welcome/2", true, "2026-04-01T10:00:00Z"},
        {"2026-04-01T10:00:00Z", "2026-04-01T10:00:00Z", false, "/welcome/3", false, "2026-04-01T10:00:00Z"},
        {"2026-04-01T10:00:00Z", "2026-02-01T10:00:00Z", false, "/welcome/4", false, "2026-04-01T10:00:00Z"},
        {"2026-04-01T10:00:00Z", "2026-02-01T10:00:00Z", true, "/welcome/5", true, "2026-04-01T10:00:00Z"},
        // Newer, but not one of the site's own secure pages.
        {"", "2026-05-01T10:00:00Z", false, "http://127.0.0.1/welcome", false, "2026-05-01T10:00:00Z"},
        {"", "2026-05-01T10:00:00Z", false, "file:///etc/passwd", false, "2026-05-01T10:00:00Z"},
        // With the test address: its host only, plain http allowed.
        {"", "2026-05-01T10:00:00Z", true, "http://127.0.0.1/welcome", true, ""},
        {"", "2026-05-01T10:00:00Z", true, "https://evil.test/welcome", false, ""},
        {"", "2026-05-01T10:00:00Z", true, "file:///etc/passwd", false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.page);
        SXSettings* s = SXSettings::sharedInstance();
        s->setLastMarketingMsgDate(QString::fromLatin1(r.lastShown));
        const QString page = QString::fromLatin1(r.page);
        const QString url = page.startsWith('/') ? pageHost + page : page;
        const QByteArray body =
            QJsonDocument(QJsonObject{{"url", url}, {"lastUpdated", r.lastUpdated}}).toJson();
        // Both paths serve the same body, so the outcome depends on the settings and not on which
        // address was queried.
        server.replies[QStringLiteral("/appmessages/")] = {200, body};
        server.replies[QStringLiteral("/test-messages")] = {200, body};
        s->setMarketingMsgTestUrl(r.testAddress ? server.base() + QStringLiteral("/test-messages")
                                                : QString());

        UrlCatcher catcher;
        WindowCatcher windows;
        SXToolbox toolbox(0, nullptr, server.base());
        SXToolbox::Hooks h = hooks();
        windows.install(&h);
        toolbox.setHooks(h);
        int called = 0;
        KMFAppMessage message{QStringLiteral("module"), [&called](int) { ++called; }};
        // A new toolbox is made for each row because the greeting is remembered per toolbox
        // object. Reusing one would make the second row skip its query.
        toolbox.showAppMessage(SXToolbox::kMessageStartupGreeting, message, 0);
        // Still running here because the reply can arrive only through the event loop, which has
        // not turned since the call.
        EXPECT_TRUE(toolbox.greetingRunning());
        ASSERT_TRUE(QTest::qWaitFor([&] { return called > 0; }, 5000));
        EXPECT_FALSE(toolbox.greetingRunning());
        EXPECT_EQ(called, 1);
        // The page goes to the welcome window, never to the browser.
        EXPECT_TRUE(catcher.opened.isEmpty());
        EXPECT_EQ(windows.welcome.size(), r.shown ? 1 : 0);
        // The size check above does not stop the test, so front() is guarded against an empty
        // list.
        if (r.shown && !windows.welcome.isEmpty()) {
            EXPECT_EQ(windows.welcome.front(), QUrl(url));
        }
        EXPECT_EQ(s->lastMarketingMsgDate(), QString::fromLatin1(r.lastShownAfter));

        // One greeting per process unless forced.
        toolbox.showAppMessage(SXToolbox::kMessageStartupGreeting, message, 0);
        EXPECT_EQ(called, 2); // ran at once, nothing queried
        EXPECT_FALSE(toolbox.greetingRunning());
    }
    // Checked over all rows: without the test address the site's own path is queried, with it the
    // test path.
    EXPECT_TRUE(server.requested.contains(QStringLiteral("/appmessages/")));
    EXPECT_TRUE(server.requested.contains(QStringLiteral("/test-messages")));
}

TEST_F(Toolbox, FailedQueryIsLoggedAndTheCallbackStillRuns) {
    LoopbackServer server; // knows no path: every query gets 404
    UrlCatcher catcher;
    SXToolbox toolbox(0, nullptr, server.base());
    toolbox.setHooks(hooks());
    int called = 0;
    // The query fails with 404, which has to end in a log entry and in the callback, so that
    // whatever waits for the greeting goes on.
    toolbox.showAppMessage(SXToolbox::kMessageStartupGreeting, {QString(), [&called](int) { ++called; }}, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return called > 0; }, 5000));
    EXPECT_TRUE(logHas("Query Marketing url FAILED with code: 404"));
    EXPECT_TRUE(catcher.opened.isEmpty());

    // No site address in this build: the host cannot be reached, the
    // callback runs at once.
    SXToolbox none(0, nullptr, QString());
    none.setHooks(hooks());
    called = 0;
    none.showAppMessage(SXToolbox::kMessageStartupGreeting, {QString(), [&called](int) { ++called; }}, 0);
    // No event loop runs between the call and this check, so the callback must have been made
    // inside showAppMessage.
    EXPECT_EQ(called, 1);
    EXPECT_TRUE(logHas("unable to reach host "));

    // Launches 0 and 1 show nothing; quitting or a modal window: nothing at
    // all (the message is dropped without its callback).
    SXSettings::sharedInstance()->setApplicationLaunchCount(1);
    SXToolbox early(0, nullptr, server.base());
    early.setHooks(hooks());
    called = 0;
    early.showAppMessage(SXToolbox::kMessageStartupGreeting, {QString(), [&called](int) { ++called; }}, 0);
    EXPECT_EQ(called, 1);
    early.setQuitting();
    early.showAppMessage(SXToolbox::kMessageStartupGreeting, {QString(), [&called](int) { ++called; }}, 1);
    // Still 1 from the call before. A greeting that is merely repeated would run its callback and
    // give 2, so this tells dropping apart from skipping.
    EXPECT_EQ(called, 1);
}

TEST_F(Toolbox, UpdateCheckDateIsWritten) {
    SXSettings* s = SXSettings::sharedInstance();
    // Without a stored date the next start counts as a first launch. Each block below then stands
    // for one application start, and only the settings carry over between them.
    s->store()->remove(QStringLiteral("UpdateV2/NextUpdateCheckDateTime"));
    s->setCheckForUpdatesOnLaunch(true);
    // Taken before the first start, so it is the lower bound for the dates written later.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    {
        // A first launch writes now plus one day and does not check.
        SXToolbox toolbox(0, nullptr, QString());
        toolbox.setHooks(hooks());
        toolbox.startAutoUpdate();
        ASSERT_NE(toolbox.autoUpdate(), nullptr);
        EXPECT_EQ(VXAutoUpdateRunCount(toolbox.autoUpdate()), 0);
        const QDateTime next = s->nextUpdateCheckDateTime();
        // The written date lies between two clock readings, each moved on by a day. The extra
        // second on both sides allows for a stored date that drops fractions of a second.
        EXPECT_GE(next, before.addDays(1).addSecs(-1));
        EXPECT_LE(next, QDateTime::currentDateTimeUtc().addDays(1).addSecs(1));
        toolbox.shutdownAutoUpdate();
        EXPECT_EQ(toolbox.autoUpdate(), nullptr);
    }
    {
        // A check that is due runs, moves the date a day on and keeps the
        // updater's feed memory.
        s->setNextUpdateCheckDateTime(before.addDays(-3));
        s->setUpdateFeedInfo(CFSTR("1.2.3"), nullptr, CFSTR("pub"));
        SXToolbox toolbox(0, nullptr, QString());
        toolbox.setHooks(hooks());
        toolbox.startAutoUpdate();
        EXPECT_EQ(VXAutoUpdateRunCount(toolbox.autoUpdate()), 1);
        EXPECT_EQ(VXAutoUpdateGetDownloadVersion(toolbox.autoUpdate()), "1.2.3");
        EXPECT_EQ(VXAutoUpdateGetLastPubDate(toolbox.autoUpdate()), "pub");
        EXPECT_EQ(VXAutoUpdateGetFeedServer(toolbox.autoUpdate()), s->updateFeedServer().toStdString());
        // The new date counts from now, not from the missed one: three days ago plus one day would
        // still be two days in the past and would fail here.
        EXPECT_GE(s->nextUpdateCheckDateTime(), before.addDays(1).addSecs(-1));
        // The stand-in cannot query a feed, and says so.
        EXPECT_EQ(toolbox.checkForUpdates(true), kVXErrNotSupported);
        // The attempt is counted even though it returned an error: one check at the start and this
        // one make two.
        EXPECT_EQ(VXAutoUpdateRunCount(toolbox.autoUpdate()), 2);
    }
    {
        // A product without automatic updates makes no updater.
        SXToolbox toolbox(0, nullptr, QString());
        SXToolbox::Hooks h = hooks();
        h.supportsAutoUpdate = [] { return false; };
        toolbox.setHooks(h);
        toolbox.startAutoUpdate();
        EXPECT_EQ(toolbox.autoUpdate(), nullptr);
        // With no updater there is nothing to do, which is reported as success and not as an
        // error.
        EXPECT_EQ(toolbox.checkForUpdates(true), kVXNoErr);
    }
}

TEST_F(Toolbox, HelpPagesReachTheBrowser) {
    struct Row {
        // A pointer to a member function, so one loop can drive the three page openers on two
        // toolboxes.
        bool (SXToolbox::*open)();
        const char* url;
    } rows[] = {
        {&SXToolbox::openUserGuide, "https://www.varnel.example/support/user_guides.html"},
        {&SXToolbox::openContactSupport, "https://www.varnel.example/contact-cs"},
        {&SXToolbox::openTraining, "https://www.varnel.example/training/"},
    };
    UrlCatcher catcher;
    SXToolbox toolbox(0, nullptr, QStringLiteral("https://www.varnel.example"));
    toolbox.setHooks(hooks());
    SXToolbox none(0, nullptr, QString());
    none.setHooks(hooks());
    for (const Row& r : rows) {
        catcher.opened.clear();
        // The outer parentheses are needed because a call binds tighter than the .* operator. The
        // URL handler runs within the call, so the result can be checked without waiting.
        EXPECT_TRUE((toolbox.*r.open)());
        ASSERT_EQ(catcher.opened.size(), 1);
        EXPECT_EQ(catcher.opened.front(), QUrl(r.url));
        // Without a site address the pages are not available.
        catcher.opened.clear();
        EXPECT_FALSE((none.*r.open)());
        EXPECT_TRUE(catcher.opened.isEmpty());
    }
}

TEST_F(Toolbox, LernixWindowIsGivenTheSitesTheTestOrOurOwnPage) {
    QTemporaryDir pages;
    const QString folder = makePagesFolder(pages, {{"lernix.html", "<p>lesson</p>"}});
    const QUrl own = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("Pages/lernix.html")));
    // The order of choice: a test address comes first, then the site's page, then our own file. A
    // refused test address does not fall back: the last row has a working site and still shows
    // nothing.
    struct Row {
        const char* site;
        bool withPages;
        const char* testUrl;
        bool shown;
        QUrl page;
    } rows[] = {
        {"https://www.varnel.example", true, "", true, QUrl("https://www.varnel.example/lernix/")},
        {"", true, "", true, own},
        {"", false, "", false, QUrl()},
        {"", true, "http://127.0.0.1:8123/lernix", true, QUrl("http://127.0.0.1:8123/lernix")},
        // A test address that is not a web page is refused.
        {"", true, "file:///tmp/x.html", false, QUrl()},
        {"https://www.varnel.example", true, "javascript:alert(1)", false, QUrl()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.site) + " " + r.testUrl);
        SXSettings::sharedInstance()->setTestLernixUrl(QString::fromLatin1(r.testUrl));
        UrlCatcher catcher;
        WindowCatcher windows;
        SXToolbox toolbox(0, nullptr, QString::fromLatin1(r.site));
        SXToolbox::Hooks h = hooks();
        windows.install(&h);
        // A local copy for the lambda to hold by value, so the hook does not depend on the row.
        const QString shownFolder = r.withPages ? folder : QString();
        h.pagesFolder = [shownFolder] { return shownFolder; };
        toolbox.setHooks(h);
        EXPECT_EQ(toolbox.showLernix(), r.shown);
        EXPECT_TRUE(catcher.opened.isEmpty());
        ASSERT_EQ(windows.lernix.size(), r.shown ? 1 : 0);
        if (r.shown) EXPECT_EQ(windows.lernix.front(), r.page);
    }
    // SetUp does not reset this setting, so it is cleared here; left in place, the last row's
    // address would reach later tests.
    SXSettings::sharedInstance()->setTestLernixUrl(QString());
    // The suite teaches its own modules.
    EXPECT_EQ(SXToolbox::lernixPage(false), QStringLiteral("Pages/lernix.html"));
    EXPECT_EQ(SXToolbox::lernixPage(true), QStringLiteral("Pages/lernix-suite.html"));

    // Only files inside the pages folder are ours.
    SXToolbox toolbox(0, nullptr, QString());
    SXToolbox::Hooks h = hooks();
    h.pagesFolder = [folder] { return folder; };
    toolbox.setHooks(h);
    EXPECT_TRUE(toolbox.isOwnPage(own));
    // The path starts inside Pages as text, but its two steps up lead out of the folder given to
    // the toolbox. The check has to resolve the path before comparing it.
    EXPECT_FALSE(toolbox.isOwnPage(QUrl::fromLocalFile(folder + QStringLiteral("/Pages/../../x.html"))));
    EXPECT_FALSE(toolbox.isOwnPage(QUrl::fromLocalFile(QStringLiteral("/etc/passwd"))));
    EXPECT_FALSE(toolbox.isReachable(QStringLiteral("file:///etc/passwd")));
}

TEST_F(Toolbox, OurOwnWelcomeMessageIsShownOnceWithoutASite) {
    QTemporaryDir pages;
    // The message names its page by file name alone, which is taken relative to Pages. The address
    // expected below is therefore the full file URL.
    const QString folder = makePagesFolder(
        pages, {{"welcome.html", "<p>hello</p>"},
                {"welcome.json", R"({"url": "welcome.html", "lastUpdated": "2027-01-01T00:00:00Z"})"}});
    const QUrl page = QUrl::fromLocalFile(QDir(folder).filePath(QStringLiteral("Pages/welcome.html")));
    // Two application starts that share only the settings. The first finds no stored date, shows
    // the page and stores 2027-01-01; the second finds the same date, which is not newer, and
    // shows nothing.
    for (int start = 0; start < 2; ++start) {
        SCOPED_TRACE(start);
        WindowCatcher windows;
        SXToolbox toolbox(0, nullptr, QString());
        SXToolbox::Hooks h = hooks();
        windows.install(&h);
        h.pagesFolder = [folder] { return folder; };
        toolbox.setHooks(h);
        int called = 0;
        toolbox.showAppMessage(SXToolbox::kMessageStartupGreeting, {QString(), [&called](int) { ++called; }},
                               0);
        // The callback runs in both starts, shown or not, and before the call returns, because the
        // message is read from the folder without a query.
        EXPECT_EQ(called, 1);
        EXPECT_FALSE(toolbox.greetingRunning());
        // The second start has seen this message.
        ASSERT_EQ(windows.welcome.size(), start == 0 ? 1 : 0);
        if (start == 0) EXPECT_EQ(windows.welcome.front(), page);
        EXPECT_EQ(SXSettings::sharedInstance()->lastMarketingMsgDate(),
                  QStringLiteral("2027-01-01T00:00:00Z"));
    }
}

int main(int argc, char** argv) {
    // Created before the tests because the sockets, the timed waits and the URL handlers need a
    // running Qt application. It also takes Qt's own arguments out of argv before GoogleTest reads
    // the rest.
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "test_toolbox.moc"
