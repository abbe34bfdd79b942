#include "apphost.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <csignal>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/os/VXSingleInstanceMarker.h"

namespace {

// The time stamp of the first log line holding the text.
QDateTime stampOf(const QString& log, const QString& text) {
    for (const QString& line : log.split('\n'))
        if (line.contains(text)) return QDateTime::fromString(line.left(23), "yyyy-MM-dd HH:mm:ss.zzz");
    return QDateTime();
}

// Positions of the texts in the log, which must come in this order.
void expectInOrder(const QString& log, const QStringList& texts) {
    int at = 0;
    for (const QString& t : texts) {
        int found = log.indexOf(t, at);
        EXPECT_GE(found, 0) << "missing or out of order: " << t.toStdString();
        if (found >= 0) at = found + t.size();
    }
}

QString quitScript() {
    return QStringLiteral("testlog('bye');\nquit();\nsuccess = true;\n");
}

} // namespace

TEST(ScaloraHarness, StartsHeadlessAnswersTheServerAndShutsDownInOrder) {
    const FullSplash fullSplash;
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    QString log = AppHost::logText();

    // The splash stays for more than 2000 ms before the window comes up.
    QDateTime shown = stampOf(log, "SXApplication show splash screen begin>");
    QDateTime done = stampOf(log, "SXApplication did finish launching begin>");
    ASSERT_TRUE(shown.isValid() && done.isValid()) << log.toStdString();
    EXPECT_GE(shown.msecsTo(done), 2001);
    expectInOrder(log, {"Starting build: ", "Launched Standalone",
                        "Number of screens:", "SXApplication setupUI for Main window>",
                        "SXApplication posting splash screen event>",
                        "SXApplication did finish launching begin>", "SXMainWindow::appDidFinishLaunching>",
                        "SXApplication did finish launching end>", "SXMainWindow::fileOpenSlot> --firstRun"});

    // The filter plug-in's route answers "server_info" with its three keys;
    // an unknown route and a "layers" request without a command get an empty
    // answer; commands are case-sensitive.
    const auto info = AppHost::request("plugin_proxy", "server_info");
    EXPECT_TRUE(info.contains("in_use") && info.contains("ready_to_run") &&
                info.contains("supports_non_RGB"));
    EXPECT_TRUE(AppHost::request("layers", "PING").isEmpty());
    EXPECT_TRUE(AppHost::request("layersX", "ping").isEmpty());
    EXPECT_TRUE(AppHost::request("layers", "").isEmpty());

    // A peer without the launch token is refused.
    int err = 0;
    AppHost::request("layers", "ping", {}, &err, "-");
    EXPECT_EQ(err, kVXErrNotAuthorized);
    AppHost::request("layers", "ping", {}, &err, std::string(32, 'a'));
    EXPECT_EQ(err, kVXErrNotAuthorized);

    // The test route: authorised scripts run; others do not.
    auto ok = AppHost::runScript(
        "ok.js",
        "testlog('first');\ntestlog('second');\nvar kTestCase = 'T-1';\nsuccess = (platform() == 'Linux');\n",
        AppHost::testToken());
    EXPECT_EQ(ok.value("Authorized"), "1");
    EXPECT_EQ(ok.value("Success"), "2");
    EXPECT_EQ(ok.value("Test Message"), "second");
    EXPECT_EQ(ok.value("Test Case"), "T-1");
    EXPECT_TRUE(ok.contains("Time"));
    EXPECT_TRUE(ok.contains("Memory Delta"));
    auto denied = AppHost::runScript("ok.js", "success = true;", "wrong");
    EXPECT_EQ(denied.value("Authorized"), "0");
    EXPECT_EQ(denied.value("Success"), "0");
    EXPECT_FALSE(denied.contains("Message"));
    EXPECT_FALSE(denied.contains("Test Message")); // cleared for every request
    EXPECT_EQ(AppHost::runScript("ok.js", "success = true;", QString()).value("Authorized"), "0");
    auto thrown = AppHost::runScript("throw.js", "var a = 1;\nvar b = 2;\nthrow new Error('x');\n",
                                     AppHost::testToken());
    EXPECT_EQ(thrown.value("Success"), "0");
    EXPECT_EQ(thrown.value("Message"), "Uncaught exception at line: 3");
    auto text = AppHost::runScript("text.js", "success = 'yes';", AppHost::testToken());
    EXPECT_EQ(text.value("Success"), "0");
    auto alerted = AppHost::runScript("alert.js", "alert('headless');\nsleep(50);\nsuccess = true;",
                                      AppHost::testToken());
    EXPECT_EQ(alerted.value("Success"), "2"); // the message box is answered, not waited for
    auto missing =
        AppHost::request("test", "run", {{"file", "/no/such/script.js"}, {"auth", AppHost::testToken()}});
    EXPECT_EQ(missing.value("Message"), "Could not open test script /no/such/script.js");
    auto noFile = AppHost::request("test", "run", {{"auth", AppHost::testToken()}});
    EXPECT_EQ(noFile.value("Message"), "No test was specified.");

    // A script quits: the shutdown runs its stages in order.
    auto bye = AppHost::runScript("quit.js", quitScript(), AppHost::testToken());
    EXPECT_EQ(bye.value("Success"), "2");
    int code = -1;
    ASSERT_TRUE(app.waitForExit(30000, &code));
    EXPECT_EQ(code, 0);
    log = AppHost::logText();
    // The services the start-up ran are stopped in their order, the catalog
    // and the settings service closed last.
    expectInOrder(log, {"Starting Shutdown.", "Shutdown: Stopping the task manager.",
                        "Shutdown: Stopping preview discovery.", "Shutdown: Stopping preview generation.",
                        "Shutdown: Stopping ND listener.", "Shutdown: Stopping the photo settings cache.",
                        "Shutdown: Stopping data sources.", "Shutdown: Stopping metadata extractor.",
                        "Shutdown: Flushing ES messages.", "Shutdown: Shutting down Explore Service.",
                        "Shutdown: Shutting down ND Service.", "Shutdown: Shutting down the cache manager.",
                        "Shutdown complete in "});
    EXPECT_FALSE(log.contains("shutdown() error"));
    EXPECT_TRUE(log.contains(QRegularExpression("Shutdown complete in \\d+ ms\\.")));
    // The settings were written at quit, with this run counted.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    EXPECT_EQ(ini.value("ApplicationLaunchCount").toInt(), 1) << ini.fileName().toStdString();
    // The published port is withdrawn.
    uint16_t port = 0;
    EXPECT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), 2, &port), kVXErrNotFound);
}

TEST(ScaloraHarness, ASecondStartHandsItsFilesToTheFirstAndEnds) {
    AppHost first;
    ASSERT_TRUE(first.waitForPong());
    const QStringList files{"/photos/one.jpg", "/photos/two words.tif", "/photos/three.CR2"};
    AppHost second(files);
    int code = -1;
    ASSERT_TRUE(second.waitForExit(20000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(QString::fromUtf8(second.process().readAllStandardOutput())
                    .contains("canRunApplication> nope. another instance of the app is currently running."));
    // The files reach the first instance's open queue as one list, in
    // order, and the second program's own path is not among them.
    const QString handedOver =
        "SXMainWindow::openFiles> /photos/one.jpg | /photos/two words.tif | /photos/three.CR2";
    QElapsedTimer t;
    t.start();
    QString log;
    while (t.elapsed() < 5000) {
        log = AppHost::logText();
        if (log.contains(handedOver) && log.contains("canRunApplication>")) break;
        QThread::msleep(50);
    }
    EXPECT_TRUE(log.contains("canRunApplication> nope. another instance of the app is currently running."));
    EXPECT_TRUE(log.contains(handedOver)) << log.toStdString();
    EXPECT_FALSE(log.contains("SXMainWindow::openFiles> " + AppHost::executable()));
    AppHost::runScript("quit.js", quitScript(), AppHost::testToken());
    EXPECT_TRUE(first.waitForExit(30000));
}

TEST(ScaloraHarness, AKilledInstanceDoesNotBlockTheNextStart) {
    {
        AppHost crashed;
        ASSERT_TRUE(crashed.waitForPong());
        ::kill(static_cast<pid_t>(crashed.process().processId()), SIGKILL);
        ASSERT_TRUE(crashed.waitForExit(10000));
    }
    // The next start also shows how the command line reaches the window: one
    // "--german" is taken away (and German chosen), the rest is handed on.
    AppHost next({"--german", "--french", "--german", "/photos/x.jpg"});
    ASSERT_TRUE(next.waitForPong()) << AppHost::logText().toStdString();
    QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("SXMainWindow::fileOpenSlot> --french | --german | /photos/x.jpg | --firstRun"))
        << log.toStdString();
    const QString thisStart = log.mid(log.lastIndexOf("Starting build:"));
    expectInOrder(thisStart,
                  {"Loading Qt German language resources", "Loading Tessol German language resources"});
    // Both translations are in the build's resources.
    EXPECT_FALSE(thisStart.contains("Translator failed to load")) << thisStart.toStdString();
    AppHost::runScript("quit.js", quitScript(), AppHost::testToken());
    EXPECT_TRUE(next.waitForExit(30000));
}

TEST(ScaloraHarness, AFailedHandOffEndsWithAnErrorInsteadOfDroppingTheFiles) {
    // Something holds the marker but answers nobody.
    VXSingleInstanceMarker holder("varnel.Scalora." +
                                  QString::fromStdString(VXCFStringToStd(VXProductGetVersion(nullptr))));
    ASSERT_EQ(holder.acquire(), VXSingleInstanceMarker::Result::Acquired);
    QElapsedTimer t;
    t.start();
    AppHost second({"/photos/lost.jpg"});
    int code = 0;
    ASSERT_TRUE(second.waitForExit(30000, &code));
    EXPECT_NE(code, 0);
    EXPECT_GE(t.elapsed(), 4000); // it kept trying for a few seconds
    EXPECT_TRUE(QString::fromUtf8(second.process().readAllStandardError()).contains("nothing was opened"));
}

// A termination signal (log-out, `kill`, Ctrl-C) quits the way a quit does:
// the shutdown stages run in order, the process ends with 0 and leaves
// neither the instance marker nor the runtime file behind, so the next
// start is not mistaken for a second instance.
TEST(ScaloraHarness, ATerminationSignalQuitsInOrderAndLeavesNothingBehind) {
    const struct {
        int signo;
        const char* name;
    } rows[] = {{SIGTERM, "SIGTERM"}, {SIGINT, "SIGINT"}, {SIGHUP, "SIGHUP"}};
    VXProductRef product = VXProductGetProduct(kVXProductGrowix, nullptr);
    std::string runtimeDir;
    ASSERT_EQ(VXProductGetRuntimeFolder(product, &runtimeDir), 0);
    const QString runtimeFile = QString::fromStdString(runtimeDir) + "/ipc.plist";
    const QString markerPath =
        VXSingleInstanceMarker("varnel.Scalora." +
                               QString::fromStdString(VXCFStringToStd(VXProductGetVersion(nullptr))))
            .path();
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        EXPECT_TRUE(QFile::exists(runtimeFile));
        EXPECT_TRUE(QFile::exists(markerPath));
        ASSERT_EQ(::kill(static_cast<pid_t>(app.process().processId()), row.signo), 0);
        int code = -1;
        ASSERT_TRUE(app.waitForExit(30000, &code));
        EXPECT_EQ(app.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(code, 0);
        EXPECT_FALSE(QFile::exists(runtimeFile));
        EXPECT_FALSE(QFile::exists(markerPath));
        const QString log = AppHost::logText();
        const QString run = log.mid(log.lastIndexOf("Starting build:"));
        expectInOrder(run, {QString("Received %1: quitting in order.").arg(row.name), "Starting Shutdown.",
                            "Shutdown: Stopping the task manager.",
                            "Shutdown: Shutting down the cache manager.", "Shutdown complete in "});
    }
    // The next start runs as the first instance again.
    AppHost next;
    ASSERT_TRUE(next.waitForPong()) << AppHost::logText().toStdString();
    AppHost::runScript("quit.js", quitScript(), AppHost::testToken());
    EXPECT_TRUE(next.waitForExit(30000));
}
