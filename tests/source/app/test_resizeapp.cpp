// The resize module in the real application, headless, through the test
// route: a JPEG named with the module's "--plugin=" opens in it; Done with
// the width at 50 % writes a new file beside the original with the new size
// and density and leaves the original as it was; Cancel writes nothing;
// tiling without a folder asks for one and stays in the module until it
// gets one.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSettings>
#include <QThread>

#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

const QString kResizeModule = QStringLiteral("com.tessolsoftware.kmf.growixplugin");

class FreshLogPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QFile::remove(AppHost::logPath()); }
};
const bool kFreshLogPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogPerTest);
    return true;
}();

QString folder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name);
    return root.filePath(name);
}

// A 40 x 30 sRGB JPEG at 300 pixels per inch.
QString writeJpeg(const QString& path) {
    const VXRect bounds{0, 0, 40, 30};
    std::vector<uint8_t> pixels(40 * 30 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    VXImageRef memory = nullptr, image = nullptr;
    VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory);
    VXImageCreateCopy(memory, &image);
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXColorProfileRef srgb = nullptr;
    VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb);
    VXDocSetColorProfile(doc, srgb);
    VXColorProfileRelease(srgb);
    VXLayerSetImage(VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1), image);
    VXImageRelease(image);
    VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, nullptr, doc, nullptr);
    VXDocRelease(doc);
    return path;
}

QByteArray bytesOf(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString ask(const QString& expression) {
    auto answer = AppHost::runScript("ask.js", "testlog(String(" + expression + "));\nsuccess = true;\n",
                                     AppHost::testToken());
    return answer.value("Test Message");
}

bool waitFor(const QString& expression, const QString& expected, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (ask(expression) == expected) return true;
        QThread::msleep(100);
    }
    return false;
}

void quit(AppHost& app) {
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
}

// Photos named with "--plugin=" open without the edit-options question.
void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
}

// The files of a folder other than `except`, after up to `timeoutMs`.
QStringList newFiles(const QString& dir, const QString& except, int count, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    QStringList files;
    do {
        files = QDir(dir).entryList(QDir::Files, QDir::Name);
        files.removeAll(except);
        if (files.size() >= count) break;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return files;
}

// The application with one photo open in the resize module.
struct ResizeRun {
    QString dir;
    QString photo;
    QByteArray original;
    std::unique_ptr<AppHost> app;

    explicit ResizeRun(const QString& name) : dir(folder(name)), photo(writeJpeg(dir + "/photo.jpg")) {
        original = bytesOf(photo);
        prepareSettings();
        app = std::make_unique<AppHost>(QStringList{"--plugin=" + kResizeModule, photo});
    }
    ~ResizeRun() { quit(*app); }
    bool entered() { return app->waitForPong() && waitFor("GXPlugin.isModuleActive()", "true"); }
    QString run(const QString& script) {
        return AppHost::runScript("resize.js", script + "\nsuccess = true;\n", AppHost::testToken())
            .value("Test Message");
    }
};

} // namespace

TEST(ScaloraResizeModule, DoneAtHalfWidthWritesANewFileBesideTheOriginal) {
    ResizeRun r("resize-done");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    EXPECT_EQ("0", r.run("testlog(String(GXPlugin.setOutputWidthPercent(50))); GXPlugin.OnApply();"));
    // The photo opens as a copy for editing (the edit options' default) or,
    // edited in place, under a numbered name: either way one new file.
    const QStringList files = newFiles(r.dir, "photo.jpg", 1);
    ASSERT_EQ(1, files.size()) << AppHost::logText().toStdString();
    VXDocRef saved = nullptr;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QFile::encodeName(r.dir + "/" + files.first()).constData(),
                                                nullptr, nullptr, &saved));
    const VXRect b = VXDocGetBounds(saved);
    EXPECT_EQ(20, b.width);
    EXPECT_EQ(15, b.height);
    EXPECT_NEAR(300.0, VXDocGetDensityX(saved), 0.5);
    VXDocRelease(saved);
    EXPECT_EQ(r.original, bytesOf(r.photo));
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
}

TEST(ScaloraResizeModule, CancelWritesNothing) {
    ResizeRun r("resize-cancel");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    r.run("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnCancel();");
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    EXPECT_TRUE(QDir(r.dir).entryList(QDir::Files).size() == 1);
    EXPECT_EQ(r.original, bytesOf(r.photo));
}

TEST(ScaloraResizeModule, TilingWithoutAFolderAsksAndStaysUntilItGetsOne) {
    ResizeRun r("resize-tiles");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    const QString tiles = folder("resize-tiles-out");
    r.run("GXPlugin.setTilingEnabled(true, ''); GXPlugin.answerTileFolderWith(''); GXPlugin.OnApply();");
    EXPECT_EQ("1|true", r.run("testlog(GXPlugin.tileFolderQuestions() + '|' + GXPlugin.isModuleActive());"));
    r.run("GXPlugin.answerTileFolderWith('" + tiles + "'); GXPlugin.OnApply();");
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false")) << AppHost::logText().toStdString();
    EXPECT_FALSE(QDir(tiles).entryList(QDir::Files).isEmpty());
}
