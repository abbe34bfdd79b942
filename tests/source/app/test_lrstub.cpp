// "Scalora 2022.lrstub" against the real application, both as real
// processes in the test's own HOME: photos handed to a running application
// (and to one the stub starts), the resize module applied to them, the
// written paths printed; and the ways a hand-off ends without results.
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSettings>
#include <QSize>
#include <QThread>

#include <csignal>

#include "apphost.h"
#include "vx/core/VXProcess.h"
#include "vx/core/VXProduct.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

QString stubPath() {
    return QStringLiteral(SCALORA_LRSTUB_PATH);
}

bool writePhoto(const QString& path, int32_t type, int width, int height, int depth) {
    const VXRect bounds{0, 0, width, height};
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, depth, 3, kVXDensityUnitInch, 240, 240);
    if (!doc) return false;
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(bounds, depth, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved, &image);
    VXLayerRef layer = VXLayerCreateWithParams("Background", kVXColorSpaceRGB, depth, bounds, 0, 0);
    const bool ok = image && layer && VXLayerSetImage(layer, image) == kVXNoErr &&
                    VXDocAddLayer(doc, layer, -1, 0) == kVXNoErr &&
                    VXImageFormatSaveDoc(path.toUtf8().constData(), type, nullptr, doc, nullptr) == kVXNoErr;
    if (layer) VXLayerRelease(layer);
    if (image) VXImageRelease(image);
    VXDocRelease(doc);
    return ok;
}

// Width and height of a written file (0 when it cannot be read).
QSize sizeOf(const QString& path) {
    VXDocRef doc = nullptr;
    if (VXImageFormatCreateDocFromFile(path.toUtf8().constData(), nullptr, nullptr, &doc)) return QSize();
    const VXRect b = VXDocGetBounds(doc);
    VXDocRelease(doc);
    return QSize(b.width, b.height);
}

QString script(const QString& source) {
    return AppHost::runScript("lrstub.js", source + "\nsuccess = true;\n", AppHost::testToken())
        .value("Test Message");
}

bool stubWaitFor(const QString& expression, const QString& expected, int timeoutMs = 60000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (script("testlog(String(" + expression + "));") == expected) return true;
        QThread::msleep(100);
    }
    return false;
}

// The stub as a process in `folder`, its output collected.
struct Stub {
    QProcess process;
    Stub(const QStringList& arguments, const QString& folder, const QString& program = stubPath()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // What an application it starts inherits: headless, with the test
        // route open to this test.
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("SCALORA_HEADLESS", "1");
        env.insert("SCALORA_TEST_TOKEN", AppHost::testToken());
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(folder);
        process.start(program, arguments);
        process.waitForStarted(10000);
    }
    ~Stub() {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    bool finish(int timeoutMs = 120000) { return process.waitForFinished(timeoutMs); }
    QStringList lines() {
        return QString::fromUtf8(process.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    }
    QString errors() { return QString::fromUtf8(process.readAllStandardError()); }
};

class LrStub : public ::testing::Test {
protected:
    void SetUp() override {
        folder = qEnvironmentVariable("SCALORA_TEST_TMP") + "/lrstub-photos";
        QDir(folder).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(folder));
    }
    // The application the runtime file names, ended at the test's end when
    // the stub started it.
    static void endPublishedApplication() {
        int32_t pid = 0;
        uint16_t port = 0;
        if (VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelInstance, &pid,
                                 &port) == kVXNoErr &&
            pid > 0 && pid != VXProcessGetPID()) {
            script("quit();");
            for (int i = 0; i < 100 && VXProcessIsAlive(pid); ++i)
                QThread::msleep(100);
            if (VXProcessIsAlive(pid)) ::kill(pid, SIGKILL);
        }
    }
    QString folder;
};

} // namespace

TEST_F(LrStub, HandsPhotosToTheRunningApplicationAndPrintsTheResizedResults) {
    const QString a = folder + "/a.jpg", b = folder + "/b.jpg", c = folder + "/c.tif";
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 120, 80, 8));
    ASSERT_TRUE(writePhoto(b, kVXImageFormatJPEG, 100, 60, 8));
    ASSERT_TRUE(writePhoto(c, kVXImageFormatTIFF, 90, 70, 16));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();

    // One photo given relative to the stub's folder.
    Stub stub({a, "b.jpg", c, folder + "/missing.jpg"}, folder);
    // The module opens on the first photo; the user halves it and applies,
    // and the rest are resized with the same settings.
    ASSERT_TRUE(stubWaitFor("GXPlugin.isModuleActive()", "true"))
        << stub.errors().toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ("0", script("testlog(String(GXPlugin.setOutputWidthPercent(50))); GXPlugin.OnApply();"));
    ASSERT_TRUE(stub.finish());
    EXPECT_EQ(0, stub.process.exitCode()) << stub.errors().toStdString();
    EXPECT_TRUE(stub.errors().contains("missing.jpg"));
    const QStringList printed = stub.lines();
    ASSERT_EQ(3, printed.size()) << AppHost::logText().toStdString();
    // The settings name the output size in pixels (half of the first
    // photo); a photo of another shape is framed to that shape, centred.
    const QSize expected[] = {QSize(60, 40), QSize(60, 40), QSize(60, 40)};
    const QString sources[] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(printed[i].toStdString());
        EXPECT_TRUE(QFileInfo(printed[i]).isAbsolute());
        EXPECT_NE(sources[i], printed[i]); // beside the photo, never over it
        EXPECT_EQ(QFileInfo(sources[i]).absolutePath(), QFileInfo(printed[i]).absolutePath());
        EXPECT_EQ(expected[i], sizeOf(printed[i]));
    }
    EXPECT_EQ(QSize(120, 80), sizeOf(a));
    script("quit();");
    app.waitForExit(30000);
}

TEST_F(LrStub, StartsTheApplicationWhenNoneRuns) {
    const QString a = folder + "/a.jpg";
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 120, 80, 8));
    Stub stub({a}, folder);
    ASSERT_TRUE(stubWaitFor("GXPlugin.isModuleActive()", "true", 90000)) << stub.errors().toStdString();
    script("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
    ASSERT_TRUE(stub.finish());
    EXPECT_EQ(0, stub.process.exitCode()) << stub.errors().toStdString();
    const QStringList printed = stub.lines();
    ASSERT_EQ(1, printed.size());
    EXPECT_EQ(QSize(60, 40), sizeOf(printed[0]));
    endPublishedApplication();
}

TEST_F(LrStub, EndsWithoutResultsAndSaysWhy) {
    const QString a = folder + "/a.jpg";
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 40, 30, 8));
    // No photos, or a registration switch: nothing to hand over, no
    // connection (nothing runs that the stub could reach or start).
    for (const QStringList& args :
         {QStringList{}, QStringList{"/RegServer"}, QStringList{"-unregserverperuser"}}) {
        Stub stub(args, folder);
        ASSERT_TRUE(stub.finish(20000));
        EXPECT_EQ(0, stub.process.exitCode());
        EXPECT_TRUE(stub.lines().isEmpty());
    }
    // Only photos that do not exist: nothing is reached or started.
    {
        Stub stub({folder + "/missing.jpg"}, folder);
        ASSERT_TRUE(stub.finish(20000));
        EXPECT_EQ(1, stub.process.exitCode());
        EXPECT_TRUE(stub.errors().contains("none of the photos exists")) << stub.errors().toStdString();
        int32_t pid = 0;
        uint16_t port = 0;
        EXPECT_NE(0, VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr),
                                          kVXIPCChannelInstance, &pid, &port));
    }
    // A stub with no application beside it and none running: unreachable.
    const QString lone = folder + "/lone/Scalora 2022.lrstub";
    ASSERT_TRUE(QDir().mkpath(folder + "/lone"));
    ASSERT_TRUE(QFile::copy(stubPath(), lone));
    {
        Stub stub({a}, folder, lone);
        ASSERT_TRUE(stub.finish(20000));
        EXPECT_EQ(1, stub.process.exitCode());
        EXPECT_TRUE(stub.errors().contains("10061")) << stub.errors().toStdString();
    }

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // A runtime file whose token the application does not take: refused.
    std::string runtime;
    ASSERT_EQ(0, VXProductGetRuntimeFolder(VXProductGetProduct(kVXProductGrowix, nullptr), &runtime));
    const QString file = QString::fromStdString(runtime) + "/ipc.plist";
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    std::string token;
    ASSERT_EQ(0, VXProductCopyIPCToken(VXProductGetProduct(kVXProductGrowix, nullptr), &token));
    QByteArray bad = good;
    bad.replace(QByteArray::fromStdString(token), QByteArray(int(token.size()), 'a'));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bad);
    f.close();
    {
        Stub stub({a}, folder);
        ASSERT_TRUE(stub.finish(30000));
        EXPECT_EQ(1, stub.process.exitCode());
        EXPECT_TRUE(stub.errors().contains("10013")) << stub.errors().toStdString();
    }
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(good);
    f.close();
    // A runtime file that others may read is not trusted: the stub does not
    // use its port or token (the lone stub then has nothing to start).
    const QFile::Permissions own = f.permissions();
    ASSERT_TRUE(f.setPermissions(own | QFile::ReadGroup | QFile::ReadOther));
    {
        Stub stub({a}, folder, lone);
        ASSERT_TRUE(stub.finish(20000));
        EXPECT_EQ(1, stub.process.exitCode());
        EXPECT_TRUE(stub.errors().contains("10061")) << stub.errors().toStdString();
    }
    ASSERT_TRUE(f.setPermissions(own));

    // A run the catalog application cancels: the stub says so and fails.
    {
        Stub stub({a}, folder);
        ASSERT_TRUE(stubWaitFor("GXPlugin.isModuleActive()", "true"))
            << stub.errors().toStdString() << AppHost::logText().toStdString();
        int err = -1;
        AppHost::request("layers", "cancel", {}, &err);
        EXPECT_EQ(0, err);
        ASSERT_TRUE(stub.finish(30000));
        EXPECT_EQ(1, stub.process.exitCode());
        EXPECT_TRUE(stub.errors().contains("1007")) << stub.errors().toStdString();
        EXPECT_TRUE(stub.lines().isEmpty());
    }
    script("quit();");
    app.waitForExit(30000);
}

// A session of the catalog application that started the application ends
// it once the session is done (auto-quit is what every session starts
// with), unless the user keeps it open ("Leave Open when Done"); an
// application the user started stays open after the session either way.
TEST_F(LrStub, AutoQuitEndsTheApplicationTheStubStartedUnlessTheUserKeepsItOpen) {
    const QString a = folder + "/a.jpg";
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 120, 80, 8));
    for (const bool leaveOpen : {false, true}) {
        SCOPED_TRACE(leaveOpen ? "leave open" : "quit");
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("LeaveOpenAfterConduitCompletes", leaveOpen);
        ini.sync();
        Stub stub({a}, folder);
        ASSERT_TRUE(stubWaitFor("GXPlugin.isModuleActive()", "true", 90000)) << stub.errors().toStdString();
        int32_t pid = 0;
        uint16_t port = 0;
        ASSERT_EQ(VXProductGetIPCPort2(VXProductGetProduct(kVXProductGrowix, nullptr), kVXIPCChannelInstance,
                                       &pid, &port),
                  kVXNoErr);
        script("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
        ASSERT_TRUE(stub.finish());
        EXPECT_EQ(1, stub.lines().size()) << stub.errors().toStdString();
        QElapsedTimer t;
        t.start();
        while (VXProcessIsAlive(pid) && t.elapsed() < (leaveOpen ? 4000 : 30000))
            QThread::msleep(100);
        EXPECT_EQ(VXProcessIsAlive(pid), leaveOpen) << AppHost::logText().toStdString();
        endPublishedApplication();
    }
}

TEST_F(LrStub, AnApplicationTheUserStartedStaysOpenAfterTheSession) {
    const QString a = folder + "/a.jpg";
    ASSERT_TRUE(writePhoto(a, kVXImageFormatJPEG, 120, 80, 8));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    Stub stub({a}, folder);
    ASSERT_TRUE(stubWaitFor("GXPlugin.isModuleActive()", "true")) << stub.errors().toStdString();
    script("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnApply();");
    ASSERT_TRUE(stub.finish());
    EXPECT_FALSE(app.waitForExit(3000)) << "the user's browse session is still there";
    script("quit();");
    app.waitForExit(30000);
}
