// The resize module in the real application, headless, through the test
// route: a JPEG named with the module's "--plugin=" opens in it; Done with
// the width at 50 % writes a new file beside the original with the new size
// and density, leaves the original as it was and puts the new file's size
// in the catalog; Cancel writes nothing; tiling without a folder asks for
// one and stays in the module until it gets one; a layered document is
// merged into one layer; the module's menus come and go with it and
// follow the undo stack and crop mode; an image editor's plug-in (the
// link's stand-in client) gets the resized layer back, and a host that
// keeps the module's settings gets them back and restores them; "Export
// with Preset" writes the photo at the module's size; View > Enable Soft
// Proofing shows the photo as an installed printer profile prints it, and
// Gamut Warning greys what that printer cannot reach.

#include "apptestfiles.h"
#include "apphost.h"
#include "printer_profile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <cstring>
#include <vector>

#include "CRunInfo.h"
#include "ProxyProtocol.h"
#include "ProxyTestClient.h"
#include "vx/corefoundation/CFRef.h"

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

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
        app = std::make_unique<AppHost>(QStringList{"--plugin=" + apptest::kResizeModule, photo});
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
    // The catalog holds the new file's pixel size; the original's record
    // keeps the original's.
    const QString savedPath = r.dir + "/" + files.first();
    EXPECT_TRUE(waitFor("catalogDimensions('" + savedPath + "')", "20x15"))
        << AppHost::logText().toStdString();
    const QString originalRecord = ask("catalogDimensions('" + r.photo + "')");
    EXPECT_TRUE(originalRecord.isEmpty() || originalRecord == "40x30") << originalRecord.toStdString();
}

TEST(ScaloraResizeModule, CancelWritesNothing) {
    ResizeRun r("resize-cancel");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    const QString catalogued = ask("catalogDimensions('" + r.photo + "')");
    r.run("GXPlugin.setOutputWidthPercent(50); GXPlugin.OnCancel();");
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    EXPECT_TRUE(QDir(r.dir).entryList(QDir::Files).size() == 1);
    EXPECT_EQ(r.original, bytesOf(r.photo));
    EXPECT_EQ(catalogued, ask("catalogDimensions('" + r.photo + "')"));
}

TEST(ScaloraResizeModule, ExportWithPresetWritesTheCurrentPhotoAtTheModulesSize) {
    ResizeRun r("resize-export");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    const QString out = folder("resize-export-out");
    // A stored JPEG preset that keeps the size it is given and writes into
    // its own folder.
    const QString id = r.run("testlog(SXExportDialog.createPreset('{\"name\":\"Half\",\"fileType\":2,"
                             "\"dest\":1,\"destFolder\":{\"path\":\"" +
                             out + "/\",\"folder\":true}}'));");
    ASSERT_FALSE(id.isEmpty()) << AppHost::logText().toStdString();
    EXPECT_EQ("0", r.run("testlog(String(GXPlugin.setOutputWidthPercent(50)));"));
    r.run("GXPlugin.exportWithPreset('" + id + "');");
    const QStringList files = newFiles(out, QString(), 1);
    ASSERT_EQ(1, files.size()) << AppHost::logText().toStdString();
    EXPECT_TRUE(files.first().endsWith(".jpg")) << files.first().toStdString();
    VXDocRef written = nullptr;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QFile::encodeName(out + "/" + files.first()).constData(),
                                                nullptr, nullptr, &written));
    EXPECT_EQ(20, VXDocGetBounds(written).width);
    EXPECT_EQ(15, VXDocGetBounds(written).height);
    VXDocRelease(written);
    // The module stays open and the photo as it was.
    EXPECT_EQ("true", ask("GXPlugin.isModuleActive()"));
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

TEST(ScaloraResizeModule, TheModulesMenusComeWithItAndFollowTheUndoStackAndCropMode) {
    ResizeRun r("resize-menus");
    ASSERT_TRUE(r.entered()) << AppHost::logText().toStdString();
    const QString menus = "File,Edit,Settings,View,Window,Help";
    EXPECT_EQ(menus, r.run("testlog(GXPlugin.menuBarTitles().join(','));"));
    EXPECT_EQ("1", r.run("testlog(GXPlugin.menuBuilds());"));

    // Undo (entry 8) and Redo (9) follow the module's undo stack.
    const QString undoRedo = "testlog(GXPlugin.menuEntryEnabled(8) + ',' + GXPlugin.menuEntryEnabled(9));";
    EXPECT_EQ("false,false", r.run(undoRedo));
    EXPECT_EQ("0", r.run("GXPlugin.sendResizeMessage(35, 0, 0);\n"
                         "var e = GXPlugin.sendResizeMessage(1, 400, 50);\n"
                         "GXPlugin.sendResizeMessage(36, 0, 0);\n"
                         "testlog(String(e));"));
    EXPECT_EQ("1|20x15", r.run("testlog(GXPlugin.undoCount() + '|' + GXPlugin.outputSize());"));
    EXPECT_EQ("true,false", r.run(undoRedo));
    // In crop mode the stack's undo is the crop tool's: both are off, and
    // so are the view's zoom entries (Zoom In, 18).
    r.run("GXPlugin.setToolModeSlot(18);");
    EXPECT_EQ("false,false|false",
              r.run("testlog(GXPlugin.menuEntryEnabled(8) + ',' + "
                    "GXPlugin.menuEntryEnabled(9) + '|' + GXPlugin.menuEntryEnabled(18));"));
    r.run("GXPlugin.setToolModeSlot(9);");
    EXPECT_EQ("true,false|true",
              r.run("testlog(GXPlugin.menuEntryEnabled(8) + ',' + "
                    "GXPlugin.menuEntryEnabled(9) + '|' + GXPlugin.menuEntryEnabled(18));"));

    // Leaving takes the menus out of the menu bar; entering again puts the
    // same menus back without building them again.
    r.run("GXPlugin.OnCancel();");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    EXPECT_EQ("", r.run("testlog(GXPlugin.menuBarTitles().filter(function(t) { return t == 'Settings'; })"
                        ".join(','));"));
    r.run("SXMainWindow.files.openFileList(['" + r.photo + "']);");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(menus, r.run("testlog(GXPlugin.menuBarTitles().join(','));"));
    EXPECT_EQ("1", r.run("testlog(GXPlugin.menuBuilds());"));
    EXPECT_EQ("false,false", r.run(undoRedo)); // a fresh undo stack
}

namespace {

// The application without a photo, ready for a peer on the local link.
struct LinkedRun {
    std::unique_ptr<AppHost> app;
    LinkedRun() {
        prepareSettings();
        app = std::make_unique<AppHost>();
    }
    ~LinkedRun() {
        app->process().kill();
        app->waitForExit(10000);
    }
};

// A run of the resize module from an image editor. `smartFilter`: the
// editor applies the filter to a smart object, so the pixels come back
// (else the resize product's plug-in scales in the editor with the
// settings it gets back).
CRunInfo* resizeRun(int32_t productType, bool smartFilter, const std::vector<uint8_t>& settings = {}) {
    auto* run = new CRunInfo;
    run->mProductType = productType;
    run->mHostID = ProxyProtocol::kHostPhotoshop;
    CFRef<CFStringRef> id(VXCFStringCreateFromStd(apptest::kResizeModule.toStdString()));
    run->setPluginID(id.get());
    if (smartFilter) {
        CFRef<CFStringRef> filter(VXCFStringCreateFromStd("smart-filter"));
        run->setSmartFilterID(filter.get());
    }
    if (!settings.empty()) {
        CFRef<CFDataRef> data(CFDataCreate(nullptr, settings.data(), CFIndex(settings.size())));
        run->setScriptingParams(data.get());
    }
    return run;
}

} // namespace

TEST(ScaloraResizeModule, AnImageEditorsPluginGetsTheResizedLayerBack) {
    LinkedRun linked;
    ASSERT_TRUE(linked.app->waitForPong()) << AppHost::logText().toStdString();
    ProxyTestClient::Options options;
    options.width = 64;
    options.height = 48;
    options.depth = 8;
    ProxyTestClient client(options);
    ASSERT_EQ(0, client.connect());
    ASSERT_EQ(0, client.waitUntilReady(80));
    CRunInfo* run = resizeRun(3, true);
    ASSERT_EQ(0, client.runPlugin(run));
    run->Release();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ("0", ask("GXPlugin.setOutputWidthPercent(50)"));
    ask("GXPlugin.OnApply()");
    ASSERT_TRUE(client.waitFinished(30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(0, client.pluginResult());
    // The layer comes back at half the size, from the top left corner.
    const VXRect written = client.writtenBounds();
    std::string served;
    for (const std::string& c : client.finishingSequence())
        served += c + " ";
    EXPECT_EQ(32, written.width) << served;
    EXPECT_EQ(0, written.x);
    EXPECT_EQ(0, written.y);
    EXPECT_EQ(32, written.width);
    EXPECT_EQ(24, written.height);
}

TEST(ScaloraResizeModule, AHostThatKeepsTheSettingsGetsThemBackAndASecondRunRestoresThem) {
    std::vector<uint8_t> settings;
    {
        LinkedRun linked;
        ASSERT_TRUE(linked.app->waitForPong()) << AppHost::logText().toStdString();
        ProxyTestClient::Options options;
        options.width = 64;
        options.height = 48;
        options.depth = 8;
        ProxyTestClient client(options);
        ASSERT_EQ(0, client.connect());
        ASSERT_EQ(0, client.waitUntilReady(80));
        CRunInfo* run = resizeRun(ProxyProtocol::kProductTypeGrowix, false);
        ASSERT_EQ(0, client.runPlugin(run));
        run->Release();
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ("0", ask("GXPlugin.setOutputWidthPercent(50)"));
        ask("GXPlugin.OnApply()");
        ASSERT_TRUE(client.waitFinished(30000)) << AppHost::logText().toStdString();
        EXPECT_EQ(0, client.pluginResult());
        // The pixels stay the host's: the settings go back for it to apply.
        EXPECT_EQ(0, client.tilesWritten());
        settings = client.settingsReturned();
        ASSERT_FALSE(settings.empty());
    }
    LinkedRun linked;
    ASSERT_TRUE(linked.app->waitForPong()) << AppHost::logText().toStdString();
    ProxyTestClient::Options options;
    options.width = 64;
    options.height = 48;
    options.depth = 8;
    ProxyTestClient client(options);
    ASSERT_EQ(0, client.connect());
    ASSERT_EQ(0, client.waitUntilReady(80));
    CRunInfo* run = resizeRun(ProxyProtocol::kProductTypeGrowix, false, settings);
    ASSERT_EQ(0, client.runPlugin(run));
    run->Release();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ("32x24", ask("GXPlugin.outputSize()"));
    ask("GXPlugin.OnCancel()");
    EXPECT_TRUE(client.waitFinished(30000));
}

// A layered document reaches the module from an image editor (a photo
// opened from browse comes as its composite): the module merges it into
// one layer named after its first.
TEST(ScaloraResizeModule, ALayeredDocumentIsMergedIntoOneLayerNamedAfterItsFirst) {
    LinkedRun linked;
    ASSERT_TRUE(linked.app->waitForPong()) << AppHost::logText().toStdString();
    ProxyTestClient::Options options;
    options.width = 64;
    options.height = 48;
    options.depth = 8;
    options.layerNames = {"Sky", "Sea", "Boat"};
    ProxyTestClient client(options);
    ASSERT_EQ(0, client.connect());
    ASSERT_EQ(0, client.waitUntilReady(80));
    CRunInfo* run = resizeRun(3, true);
    ASSERT_EQ(0, client.runPlugin(run));
    run->Release();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ("Sky|Sky", ask("GXPlugin.documentLayerNames().join(',') + '|' + GXPlugin.targetLayerName()"))
        << AppHost::logText().toStdString();
    EXPECT_EQ("64x48", ask("GXPlugin.outputSize()"));
    ask("GXPlugin.OnCancel()");
    EXPECT_TRUE(client.waitFinished(30000));
}

namespace {

// How many pixels of a grab of the window are near `colour`.
int pixelsNear(const QString& grab, QRgb colour, int tolerance) {
    const QImage image(grab);
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= tolerance &&
                std::abs(qGreen(p) - qGreen(colour)) <= tolerance &&
                std::abs(qBlue(p) - qBlue(colour)) <= tolerance)
                ++count;
        }
    return count;
}

// A printer profile "Test Press" installed as a user installs one, and a
// pure green photo (far outside its gamut) as <folder>/green.png.
void prepareSoftProof(const QString& name, QString* dir) {
    const QString icc = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/color/icc";
    QDir().mkpath(icc);
    {
        const std::vector<uint8_t> bytes = narrowPrinterProfile("Test Press");
        QFile file(icc + "/Test Press.icc");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), qint64(bytes.size()));
    }
    *dir = folder(name);
    QImage green(400, 300, QImage::Format_RGB32);
    green.fill(qRgb(0, 255, 0));
    ASSERT_TRUE(green.save(*dir + "/green.png"));
    prepareSettings();
}

} // namespace

// The navigator's Fit and 100% buttons zoom the module's view, as the View
// menu's Fit to Screen and Actual Pixels do.
TEST(ScaloraResizeModule, TheNavigatorsFitAnd100ButtonsZoomTheView) {
    const QString dir = folder("resize-navigator");
    {
        QImage photo(3000, 2000, QImage::Format_RGB32);
        photo.fill(qRgb(90, 140, 200));
        ASSERT_TRUE(photo.save(dir + "/wide.png"));
    }
    prepareSettings();
    AppHost app(QStringList{"--plugin=" + apptest::kResizeModule, dir + "/wide.png"});
    ASSERT_TRUE(app.waitForPong() && waitFor("GXPlugin.isModuleActive()", "true"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("GXPlugin.viewMagnification() > 0", "true"));
    const double fitted = ask("GXPlugin.viewMagnification()").toDouble();
    ASSERT_LT(fitted, 1.0) << "a 3000-pixel photo is shown smaller than actual pixels";
    // The buttons are on the Navigator tab; the user opens it first.
    ASSERT_EQ(ask("SXMainWindow.clickNavigatorButton('Navigator')"), "true");
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('100%')"), "true");
    EXPECT_TRUE(waitFor("GXPlugin.viewMagnification()", "1"));
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('Fit')"), "true");
    EXPECT_TRUE(waitFor("GXPlugin.viewMagnification() == " + QString::number(fitted, 'g', 17), "true"))
        << ask("GXPlugin.viewMagnification()").toStdString();
    quit(app);
}

TEST(ScaloraResizeModule, SoftProofingShowsThePrintersColoursAndGreysWhatItCannotPrint) {
    QString dir;
    ASSERT_NO_FATAL_FAILURE(prepareSoftProof("resize-softproof", &dir));
    AppHost app(QStringList{"--plugin=" + apptest::kResizeModule, dir + "/green.png"});
    ASSERT_TRUE(app.waitForPong() && waitFor("GXPlugin.isModuleActive()", "true"))
        << AppHost::logText().toStdString();
    const QString grab = dir + "/grab.png";
    const QRgb pure = qRgb(0, 255, 0);
    auto shown = [&](QRgb colour, int tolerance) {
        QThread::msleep(300); // the preview is drawn on the next turns of the event loop
        EXPECT_EQ(ask("grabWindow('" + grab + "')"), "true");
        return pixelsNear(grab, colour, tolerance);
    };
    QElapsedTimer t;
    t.start();
    while (shown(pure, 4) < 10000 && t.elapsed() < 10000) {
    }
    EXPECT_GT(shown(pure, 4), 10000);

    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('View/Profiles/Test Press')"), "true")
        << ask("GXPlugin.enabledMenuItemPaths().join('|')").toStdString();
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('View/Enable Soft Proofing')"), "true");
    // The printer's green: duller, and no pure green left.
    t.restart();
    while (shown(pure, 4) > 0 && t.elapsed() < 10000) {
    }
    EXPECT_EQ(shown(pure, 4), 0) << AppHost::logText().toStdString();

    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('View/Gamut Warning')"), "true");
    t.restart();
    while (shown(qRgb(128, 128, 128), 3) < 10000 && t.elapsed() < 10000) {
    }
    EXPECT_GT(shown(qRgb(128, 128, 128), 3), 10000);

    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('View/Enable Soft Proofing')"), "true");
    t.restart();
    while (shown(pure, 4) < 10000 && t.elapsed() < 10000) {
    }
    EXPECT_GT(shown(pure, 4), 10000);
    quit(app);
}

// The test route's soft proof as the View menu sets it, read back at one
// point of the view: the printer's green only while proofing is on, its
// grey with the gamut warning, a profile that is not installed (a path, a
// name of none) logged and the photo shown unproofed.
TEST(ScaloraResizeModule, TheViewShowsTheProofOnlyWhileItIsOnAndNeverThroughAPathGivenAsProfile) {
    QString dir;
    ASSERT_NO_FATAL_FAILURE(prepareSoftProof("resize-softproof-route", &dir));
    const QString icc = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/color/icc";
    AppHost app(QStringList{"--plugin=" + apptest::kResizeModule, dir + "/green.png"});
    ASSERT_TRUE(app.waitForPong() && waitFor("GXPlugin.isModuleActive()", "true"))
        << AppHost::logText().toStdString();
    // The middle of the view shows the photo.
    const QString middle = "(function(){ var v = JSON.parse(SXTools.viewToolState()); "
                           "return SXTools.viewPixel(v.viewWidth / 2, v.viewHeight / 2); })()";
    ASSERT_TRUE(waitFor("SXTools.viewToolState() != ''", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor(middle, "#00ff00")) << ask(middle).toStdString();

    ASSERT_EQ(ask("SXTools.setSoftProof(true, 'Test Press', 1, false, false)"), "true");
    EXPECT_TRUE(waitFor(middle + " != '#00ff00'", "true")) << ask(middle).toStdString();
    const QString proofed = ask(middle);
    ASSERT_EQ(ask("SXTools.setSoftProof(true, '', 1, true, false)"), "true");
    EXPECT_TRUE(waitFor(middle, "#808080")) << ask(middle).toStdString();
    ASSERT_EQ(ask("SXTools.setSoftProof(false, '', 1, false, false)"), "true");
    EXPECT_TRUE(waitFor(middle, "#00ff00")) << ask(middle).toStdString();
    ASSERT_EQ(ask("SXTools.setSoftProof(true, 'Test Press', 1, false, false)"), "true");
    EXPECT_TRUE(waitFor(middle, proofed)) << "the same proof again";

    // A path where a profile name belongs is never opened.
    for (const QString& name :
         {icc + "/Test Press.icc", QString("../Test Press.icc"), QString("No Such Press")}) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(ask("SXTools.setSoftProof(true, " + apptest::quoted(name) + ", 1, false, false)"), "true");
        EXPECT_TRUE(waitFor(middle, "#00ff00")) << ask(middle).toStdString();
    }
    EXPECT_TRUE(AppHost::logText().contains("No installed colour profile named"))
        << AppHost::logText().toStdString();
    quit(app);
}

// Done of an enlargement with the sharpening pane on, as a new user
// (single-edit mode: Done saves through the save dialog). With the bands
// seam on (small photos take the road of huge outputs) the sharpened rows
// go to the file band by band, and the file's pixels are those the same
// Done writes without the seam, the whole road's. Before, sharpening kept
// the whole road: the render kept its rows, and the picture was rendered
// again and written whole.
TEST(ScaloraResizeModule, DoneOfASharpenedEnlargementIsWrittenInBandsAsTheWholeRoadWritesIt) {
    const QString dir = folder("resize-sharpened-bands");
    const QString photo = dir + "/photo.jpg";
    {
        QImage image(300, 200, QImage::Format_RGB32);
        uint32_t v = 12345;
        for (int y = 0; y < image.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x) {
                v ^= v << 13;
                v ^= v >> 17;
                v ^= v << 5;
                line[x] = ((x / 6 + y / 4) % 2) ? 0xff2050c0u : (0xff000000u | (v & 0x00ffffffu));
            }
        }
        ASSERT_TRUE(image.save(photo, "JPEG", 92));
    }
    for (const bool inBands : {true, false}) {
        SCOPED_TRACE(inBands ? "bands seam on" : "whole");
        QFile::remove(AppHost::logPath());
        // A new user's settings: nothing of the run before.
        QDir(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel").removeRecursively();
        QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel").removeRecursively();
        AppHost app({"--plugin=" + apptest::kResizeModule, photo});
        ASSERT_TRUE(app.waitForPong() && waitFor("GXPlugin.isModuleActive()", "true"))
            << AppHost::logText().toStdString();
        const QString name = inBands ? "banded" : "whole";
        const auto run = [](const QString& script) {
            return AppHost::runScript("done.js", script + "\nsuccess = true;\n", AppHost::testToken())
                .value("Test Message");
        };
        EXPECT_EQ("0 true", run(QString("SXExportDialog.setBands(%1, 0);\n"
                                        "SXMainWindow.files.answerSaveDialogs(['%2/%3.jpg']);\n"
                                        "SXMainWindow.files.answerValueDialogs([95]);\n"
                                        "testlog(String(GXPlugin.setOutputWidthPercent(400)) + ' ' + "
                                        "GXPlugin.setSharpeningEnabled(true));")
                                    .arg(inBands ? 1 : 0)
                                    .arg(dir, name)));
        run("GXPlugin.OnApply();");
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false", 60000)) << AppHost::logText().toStdString();
        QElapsedTimer t;
        t.start();
        while (!QFileInfo::exists(dir + "/" + name + ".jpg") && t.elapsed() < 60000)
            QThread::msleep(100);
        ASSERT_TRUE(QFileInfo::exists(dir + "/" + name + ".jpg")) << AppHost::logText().toStdString();
        if (inBands)
            EXPECT_FALSE(AppHost::logText().contains("the render kept its rows"))
                << "the sharpened Done was written whole";
        run("SXExportDialog.setBands(0, 0);");
        quit(app);
    }
    const QImage a(dir + "/whole.jpg"), b(dir + "/banded.jpg");
    ASSERT_EQ(a.size(), QSize(1200, 800));
    ASSERT_EQ(b.size(), a.size());
    int differ = 0;
    for (int y = 0; y < a.height(); ++y)
        differ += std::memcmp(a.constScanLine(y), b.constScanLine(y), size_t(a.bytesPerLine())) != 0;
    EXPECT_EQ(differ, 0) << "rows differ between the banded and the whole road";
}
