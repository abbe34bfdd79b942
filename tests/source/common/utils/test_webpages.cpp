// The welcome and Lernix windows over the browser view: the page test
// against a loopback server (200 shows, 404 shows nothing and leaves no
// window behind), one Lernix window brought forward when minimised, its
// kept state, the "Show at Launch" setting, the welcome window's place on a
// small screen and its blank title; and the browser view's rules: what a
// page may load, where links go, and a page that fails saying so.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <mutex>
#include <string>
#include <vector>

#include "sxlernixdialog.h"
#include "sxsettings.h"
#include "sxwelcomedialog.h"
#include "vx/core/VXLog.h"
#include "vx/widgets/TessolControls.h"
#include "vx/widgets/webview/TessolBrowserView.h"

namespace {

// Answers GET requests by path with a status and an HTML body.
class PageServer : public QObject {
public:
    // Everything here runs on the thread that built the server, so a request is answered only
    // while that thread processes events. The page test inside showLernix() and runFor() can
    // therefore get an answer only if it lets events run while it waits.
    PageServer() {
        connect(&mServer, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied each time; a connection left in it would get no answer until the next one
            // came.
            while (QTcpSocket* socket = mServer.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { answer(socket); });
        });
        // Port 0 lets the system pick a free port, so tests running side by side do not collide.
        // base() reads the chosen port back, which is why addresses are built from it and not
        // written out.
        mServer.listen(QHostAddress::LocalHost, 0);
    }
    QString base() const { return QStringLiteral("http://127.0.0.1:%1").arg(mServer.serverPort()); }
    QMap<QString, int> status; // by path; others answer 404
    QStringList requested;

private:
    // Takes the path from the request line, the text before the first carriage return: "GET
    // /lernix/ HTTP/1.1" splits at the spaces into three parts, and the second, "/lernix/", is the
    // key into status. The path is noted in requested whatever the answer, so a test can tell
    // whether the server was contacted.
    void answer(QTcpSocket* socket) {
        const QByteArray head = socket->readAll();
        const QList<QByteArray> line = head.left(head.indexOf('\r')).split(' ');
        const QString path = line.size() > 1 ? QString::fromLatin1(line[1]) : QString();
        requested << path;
        const int code = status.value(path, 404);
        const QByteArray body = "<html><body><h1>Lesson " + QByteArray::number(code) + "</h1></body></html>";
        // The length is that of the body alone, so the client knows where the page ends. The
        // reason phrase is a filler; the tests go by the number.
        socket->write("HTTP/1.1 " + QByteArray::number(code) +
                      " X\r\nContent-Type: text/html\r\nContent-Length: " + QByteArray::number(body.size()) +
                      "\r\nConnection: close\r\n\r\n" + body);
        // Qt closes the socket only after the bytes still waiting have been written, so the answer
        // above is not cut off.
        socket->disconnectFromHost();
    }
    QTcpServer mServer;
};

// A toolbox with a fixed address and a fixed verdict. It counts how often it is asked, which shows
// how far showLernix() got before it gave up or raised a window.
class FixedToolbox : public IVXLernixToolbox {
public:
    explicit FixedToolbox(QUrl url, bool reachable = true) : mUrl(std::move(url)), mReachable(reachable) {}
    QUrl lernixUrl() const override { return mUrl; }
    bool isReachable(const QString&) override {
        ++asked;
        return mReachable;
    }
    int asked = 0;

private:
    QUrl mUrl;
    bool mReachable;
};

// Guards gLog, so that an entry logged on another thread cannot change the vector while logHas()
// walks through it.
std::mutex gLogLock;
std::vector<std::string> gLog;
void logSink(std::string_view entry, void*) {
    std::lock_guard<std::mutex> lock(gLogLock);
    // The entry is a view of the logger's text, so a string of our own is stored to outlive the
    // call.
    gLog.emplace_back(entry);
}
bool logHas(const std::string& text) {
    std::lock_guard<std::mutex> lock(gLogLock);
    for (const std::string& e : gLog)
        if (e.find(text) != std::string::npos) return true;
    return false;
}

// Waits up to 20 seconds for the next pageLoaded. The spy starts only here, so a load that was
// reported before the call is missed; call this before events run again after starting a load. On
// a timeout it returns false and leaves ok as it was.
bool waitForLoad(TessolBrowserView* view, bool* ok) {
    QSignalSpy spy(view, &TessolBrowserView::pageLoaded);
    if (!spy.wait(20000)) return false;
    *ok = spy.takeFirst().at(0).toBool();
    return true;
}

class WebPages : public ::testing::Test {
protected:
    void SetUp() override {
        // The settings object is shared by the tests of this process, so the values they change
        // are put back first: one test leaves the box unticked and a maximised state behind.
        SXSettings* s = SXSettings::sharedInstance();
        s->setShowWelcome(true);
        s->setLernixWindowGeometry(QByteArray());
        s->setLernixWindowState(0);
        VXLogSetSink(logSink, nullptr);
        std::lock_guard<std::mutex> lock(gLogLock);
        gLog.clear();
    }
    void TearDown() override {
        // The window is closed and its pending events handled while the sink is still set, so a
        // window of one test is not found open by the next.
        closeLernix();
        QApplication::processEvents();
        VXLogSetSink(nullptr, nullptr);
    }
};

} // namespace

TEST_F(WebPages, LernixShowsAPageThatAnswersAndNothingForAnError) {
    PageServer server;
    server.status[QStringLiteral("/lernix/")] = 200;

    // 404: no window, the error logged, and nothing left to raise.
    FixedToolbox missing(QUrl(server.base() + QStringLiteral("/gone/")));
    // The toolbox calls the address reachable, so it is the server's own 404 that stops the window
    // here.
    EXPECT_FALSE(showLernix(SXLernix::instance(), &missing));
    EXPECT_EQ(openLernixDialog(), nullptr);
    EXPECT_TRUE(logHas("Error accessing Lernix: 404 0"));
    EXPECT_FALSE(showLernix(SXLernix::instance(), &missing));
    EXPECT_EQ(missing.asked, 2); // tried again, not "raised"

    // The toolbox says no: nothing asked of the server.
    const int before = server.requested.size();
    FixedToolbox refused(QUrl(server.base() + QStringLiteral("/lernix/")), false);
    EXPECT_FALSE(showLernix(SXLernix::instance(), &refused));
    EXPECT_TRUE(logHas("showLernix() - Url not reachable"));
    EXPECT_EQ(server.requested.size(), before);

    // An empty address: nothing at all.
    FixedToolbox none{QUrl()};
    EXPECT_FALSE(showLernix(SXLernix::instance(), &none));
    // The toolbox was not even asked: the empty address is turned down before that step.
    EXPECT_EQ(none.asked, 0);

    // 200: one window with the page.
    FixedToolbox toolbox(QUrl(server.base() + QStringLiteral("/lernix/")));
    ASSERT_TRUE(showLernix(SXLernix::instance(), &toolbox));
    SXLernixDialog* dialog = openLernixDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_FALSE(dialog->isModal());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Lernix"));
    bool ok = false;
    // The window is shown before its page has loaded, so the result arrives later through the
    // event loop, and a spy started now still sees it.
    ASSERT_TRUE(waitForLoad(dialog->browserView(), &ok));
    EXPECT_TRUE(ok);
    EXPECT_FALSE(dialog->browserView()->loadFailed());

    // Asked again while minimised: the same window, restored.
    dialog->showMinimized();
    QApplication::processEvents();
    EXPECT_TRUE(showLernix(SXLernix::instance(), &toolbox));
    EXPECT_EQ(openLernixDialog(), dialog);
    EXPECT_FALSE(dialog->windowState() & Qt::WindowMinimized);
    // openLernixDialog() yields one window at most, so a second one would go unnoticed there;
    // counting the visible top-level windows finds it.
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (qobject_cast<SXLernixDialog*>(w) && w->isVisible()) ++windows;
    EXPECT_EQ(windows, 1);
}

TEST_F(WebPages, LernixKeepsItsStateWithoutMinimisedAndItsShowAtLaunchBox) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lernix.html"));
    {
        // The inner block closes the file at its end, which writes the buffered text out before
        // the page is loaded.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>Our lesson</p></body></html>");
    }
    FixedToolbox toolbox(QUrl::fromLocalFile(path));
    ASSERT_TRUE(showLernix(SXLernix::instance(), &toolbox));
    // The pointer turns null by itself when the dialog is deleted, which is how the deletion is
    // seen below.
    QPointer<SXLernixDialog> dialog = openLernixDialog();
    ASSERT_TRUE(dialog);
    // Ticked because SetUp() turned the setting on.
    EXPECT_TRUE(dialog->showAtLaunchCheckbox()->isChecked());
    dialog->showAtLaunchCheckbox()->setChecked(false);
    EXPECT_FALSE(SXSettings::sharedInstance()->showWelcome());

    // Maximised is 2 and minimised is 1 in Qt, so the window holds 3 when it closes; the saved
    // state must be 2, or the next window would open minimised.
    dialog->setWindowState(Qt::WindowMaximized | Qt::WindowMinimized);
    dialog->close();
    QApplication::processEvents();
    // The window stops counting as open at once, while the object itself may live a little longer,
    // so its deletion is waited for separately.
    EXPECT_EQ(openLernixDialog(), nullptr);
    (void)QTest::qWaitFor([&] { return dialog.isNull(); }, 2000);
    EXPECT_TRUE(dialog.isNull()); // deleted on close
    EXPECT_EQ(SXSettings::sharedInstance()->lernixWindowState(), uint32_t(Qt::WindowMaximized));
    EXPECT_FALSE(SXSettings::sharedInstance()->lernixWindowGeometry().isEmpty());

    // The next window opens maximised, its box unticked.
    ASSERT_TRUE(showLernix(SXLernix::instance(), &toolbox));
    SXLernixDialog* next = openLernixDialog();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(next->showAtLaunchCheckbox()->isChecked());
}

// The window closes by its own Close button and by Escape, with the focus
// on the page as after a click into it (before, it had neither: no title
// bar without a window manager, and the page kept Escape).
TEST_F(WebPages, LernixClosesByItsCloseButtonAndByEscape) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lernix.html"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("<html><body><p>Our lesson</p></body></html>");
    }
    FixedToolbox toolbox(QUrl::fromLocalFile(path));
    // Each way gets a window of its own, and the second round also shows that a closed window does
    // not stop a new one from opening.
    for (const bool byEscape : {false, true}) {
        SCOPED_TRACE(byEscape ? "Escape" : "Close");
        ASSERT_TRUE(showLernix(SXLernix::instance(), &toolbox));
        QPointer<SXLernixDialog> dialog = openLernixDialog();
        ASSERT_TRUE(dialog);
        bool ok = false;
        ASSERT_TRUE(waitForLoad(dialog->browserView(), &ok));
        ASSERT_NE(dialog->closeButton(), nullptr);
        EXPECT_TRUE(dialog->closeButton()->isVisible());
        EXPECT_EQ(dialog->closeButton()->text(), QStringLiteral("Close"));
        if (byEscape) {
            // Key focus belongs to the active window, and without a window manager nothing else
            // would activate this one.
            QApplication::setActiveWindow(dialog);
            QWidget* page = dialog->browserView()->widget();
            page->setFocus();
            // The focus may sit on a child of the page's widget, so the key goes to whichever
            // widget holds it. Sending it to the dialog itself would not show that Escape gets
            // past the page.
            QWidget* focus = dialog->focusWidget() ? dialog->focusWidget() : page;
            QTest::keyClick(focus, Qt::Key_Escape);
        } else {
            dialog->closeButton()->click();
        }
        (void)QTest::qWaitFor([&] { return dialog.isNull(); }, 5000);
        EXPECT_TRUE(dialog.isNull());
        EXPECT_EQ(openLernixDialog(), nullptr);
    }
}

TEST_F(WebPages, WelcomePlacementOnSmallScreens) {
    // The expected numbers trace like this: at 1280 x 720 the height 648 is nine tenths of 720,
    // and the left edge is 639 - 418 = 221, with 418 half of 836. At 1281 x 721 nine tenths is
    // 648.9, cut to 648, and the centre 640 gives 222. At 800 wide, 399 - 400 = -1 becomes 0.
    struct Row {
        QRect available;
        bool small;
        QSize size;
        QPoint topLeft;
    } rows[] = {
        // (1280, 720) is not strictly inside 1280 x 720.
        // Qt's centre of 0..1279 is 639.
        {QRect(0, 0, 1280, 720), true, QSize(836, 648), QPoint(221, 0)},
        // On the edge is not inside either.
        {QRect(0, 0, 1281, 721), true, QSize(836, 648), QPoint(222, 0)},
        {QRect(0, 0, 1282, 722), false, QSize(), QPoint()},
        {QRect(0, 0, 1920, 1080), false, QSize(), QPoint()},
        // Narrower than the window: all the width; never left of 0.
        {QRect(0, 0, 800, 600), true, QSize(800, 540), QPoint(0, 0)},
    };
    for (const Row& r : rows) {
        QSize size;
        QPoint topLeft;
        EXPECT_EQ(SXWelcomeDialog::smallScreenPlacement(r.available, &size, &topLeft), r.small);
        // In the rows that are not small, the size and position are only placeholders and are not
        // compared.
        if (r.small) {
            EXPECT_EQ(size, r.size);
            EXPECT_EQ(topLeft, r.topLeft);
        }
    }
}

TEST_F(WebPages, WelcomeShowsItsPageModallyAndOnlyWhenItAnswers) {
    PageServer server;
    server.status[QStringLiteral("/welcome")] = 200;
    // Product 11 gets the blank title without blankTitle being set, and launch host 3 shows no
    // window although its page answers 200.
    struct Row {
        const char* path;
        bool blankTitle;
        int32_t launchHost;
        int32_t product;
        bool shown;
        const char* title;
    } rows[] = {
        {"/welcome", false, 0, 7, true, "Welcome"}, {"/welcome", true, 0, 7, true, " "},
        {"/welcome", false, 0, 11, true, " "},      {"/missing", false, 0, 7, false, ""},
        {"/welcome", false, 3, 7, false, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path);
        SXWelcomeDialog dialog;
        // The page loads inside runFor(), so the spy has to exist before that call.
        QSignalSpy loaded(dialog.browserView(), &TessolBrowserView::pageLoaded);
        bool shown = false;
        QString title;
        // Inside the modal loop once the dialog shows and its page loaded.
        QTimer poll;
        // runFor() does not return while the modal window is up, so the checks and the closing
        // click come from this timer. Where no window appears, it does nothing until it is
        // destroyed at the end of the round.
        QObject::connect(&poll, &QTimer::timeout, &dialog, [&] {
            if (!dialog.isVisible() || loaded.isEmpty()) return;
            // Stopped first, so that a further tick cannot click the button again.
            poll.stop();
            // Becomes true only for a window that was visible, had loaded its page and is modal;
            // otherwise it keeps its false.
            shown = dialog.isModal();
            title = dialog.windowTitle();
            EXPECT_TRUE(loaded.front().at(0).toBool());
            dialog.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click();
        });
        poll.start(50);
        const bool atLaunch = dialog.runFor(QUrl(server.base() + QString::fromLatin1(r.path)), true,
                                            r.blankTitle, r.launchHost, r.product);
        // The value passed in as true comes back true in each row, whether the window was
        // cancelled or not shown at all.
        EXPECT_TRUE(atLaunch);
        EXPECT_EQ(shown, r.shown);
        if (r.shown) EXPECT_EQ(title, QString::fromLatin1(r.title));
        dialog.on_showAtLaunch_stateChanged(0);
    }
}

TEST_F(WebPages, BrowserViewKeepsPagesToTheirOwnFilesAndSendsLinksOut) {
    // Close calls among the rows: "../secret.txt" resolves to /opt/secret.txt, outside the page's
    // folder; "/opt/pagesX" shares the letters of "/opt/pages" but is another folder. For web
    // pages scheme, host and port must all match, where the case of the host does not count and
    // 443 is the same as no port for https.
    struct Row {
        const char* page;
        const char* request;
        bool allowed;
    } rows[] = {
        {"file:///opt/pages/lernix.html", "file:///opt/pages/pages.css", true},
        {"file:///opt/pages/lernix.html", "file:///opt/pages/img/a.png", true},
        {"file:///opt/pages/lernix.html", "file:///opt/pages/../secret.txt", false},
        {"file:///opt/pages/lernix.html", "file:///opt/pagesX/a.css", false},
        {"file:///opt/pages/lernix.html", "file:///etc/passwd", false},
        {"file:///opt/pages/lernix.html", "https://cdn.example/x.js", false},
        {"file:///opt/pages/lernix.html", "data:image/png;base64,AA==", true},
        {"http://127.0.0.1:8123/lernix/", "http://127.0.0.1:8123/style.css", true},
        {"http://127.0.0.1:8123/lernix/", "http://127.0.0.1:9000/style.css", false},
        {"http://127.0.0.1:8123/lernix/", "https://127.0.0.1:8123/style.css", false},
        {"https://www.varnel.example/lernix/", "https://WWW.varnel.example:443/a.png", true},
        {"https://www.varnel.example/lernix/", "https://tracker.example/a.png", false},
        {"https://www.varnel.example/lernix/", "file:///etc/passwd", false},
        {"", "file:///opt/pages/pages.css", false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(TessolBrowserView::allowsRequest(QUrl(r.page), QUrl(r.request)), r.allowed)
            << r.page << " " << r.request;
    for (const char* out : {"https://en.wikipedia.org/wiki/Image_scaling", "http://example.org/"})
        EXPECT_TRUE(TessolBrowserView::isExternalLink(QUrl(out))) << out;
    // The https address is refused for the user name and password in it, not for its scheme.
    for (const char* in :
         {"file:///etc/passwd", "javascript:alert(1)", "mailto:a@b.c", "https://u:p@example.org/", ""})
        EXPECT_FALSE(TessolBrowserView::isExternalLink(QUrl(in))) << in;

    // A link clicked in a page goes to the desktop's browser; the page stays.
    QList<QUrl> opened;
    // The opener is set for the class, not for one view, and stands in for the desktop's browser:
    // the link lands in a list and no real browser starts.
    TessolBrowserView::setExternalOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("page.html"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The link is a block of 400 x 300 with no margin around it, so a click at (100, 100) hits
        // it whatever the font.
        f.write("<html><body style='margin:0'><a id='out' href='https://en.wikipedia.org/wiki/Image_scaling' "
                "style='display:block;width:400px;height:300px'>out</a></body></html>");
    }
    QWidget host;
    auto* layout = new QVBoxLayout(&host);
    TessolBrowserView* view = TessolBrowserView::createBrowserView(&host, 0);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(TessolBrowserView::createBrowserView(&host, 1), nullptr);
    host.resize(500, 400);
    host.show();
    view->loadUrl(QUrl::fromLocalFile(path));
    bool ok = false;
    ASSERT_TRUE(waitForLoad(view, &ok));
    ASSERT_TRUE(ok);
    // The click reaches the engine's render widget, the view's focus proxy.
    QTest::qWait(300);
    QWidget* target = view->widget()->focusProxy() ? view->widget()->focusProxy() : view->widget();
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !opened.isEmpty(); }, 10000));
    if (!opened.isEmpty()) EXPECT_EQ(opened.front(), QUrl("https://en.wikipedia.org/wiki/Image_scaling"));
    // The requested address is still the local page, so the link did not replace it in the view.
    EXPECT_EQ(view->requestedUrl(), QUrl::fromLocalFile(path));

    // A page that is not there says so in words.
    view->loadUrl(QUrl::fromLocalFile(dir.filePath(QStringLiteral("gone.html"))));
    // ok still holds true from the first page, so the false checked next can only come from this
    // load.
    ASSERT_TRUE(waitForLoad(view, &ok));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(view->loadFailed());
    EXPECT_TRUE(TessolBrowserView::failureText(QUrl("file:///x/gone.html")).contains("could not be loaded"));
    // And so does an address of no page scheme, at once.
    QSignalSpy spy(view, &TessolBrowserView::pageLoaded);
    view->loadUrl(QUrl(QStringLiteral("javascript:alert(1)")));
    // No events run between the call and this check, so the signal must come from within loadUrl()
    // itself. That is why the spy is made beforehand; waitForLoad() would start listening too
    // late.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_FALSE(spy.front().at(0).toBool());
    // An empty function replaces the lambda, which refers to the local list and must not be called
    // once that list is gone.
    TessolBrowserView::setExternalOpener({});
    (void)layout;
}
