// The real application, headless: photos named on the command line or handed
// over by a second instance while the first is still starting are opened
// once the launch has finished; five photos ask first; a save goes through
// the window's save path; the window's document services answer the test
// route.

#include "apptestfiles.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QThread>

#include <csignal>
#include <vector>

#include "vx/core/VXProduct.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"
#include "vx/os/VXSingleInstanceMarker.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

// Every test reads the log of the application runs it starts, which append
// to one file: an earlier test's runs are removed first, so a line looked
// for is this test's own.
class FreshLogPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { QFile::remove(AppHost::logPath()); }
};
const bool kFreshLogPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new FreshLogPerTest);
    return true;
}();

QString folder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath(name);
    return root.filePath(name);
}

QString writeJpeg(const QString& path) {
    const VXRect bounds{0, 0, 40, 30};
    std::vector<uint8_t> pixels(40 * 30 * 3, 128);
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
    VXImageFormatOptionsRef options = nullptr;
    VXImageFormatOptionsCreate(&options);
    VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, options, doc, nullptr);
    VXImageFormatOptionsRelease(options);
    VXDocRelease(doc);
    return path;
}

// Runs a script and returns its test message (the script calls testlog).
// Photos named with "--plugin=" (the empty module) go to the document
// manager only when the single-photo edit is off; the edit-options question
// is switched off so the photos open without it.
void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
}

int indexIn(const QString& log, const QString& text) {
    return log.indexOf(text);
}

} // namespace

TEST(ScaloraOpenFiles, CommandLineAndHandOffFilesWaitForTheLaunchAndThenOpen) {
    const QString dir = folder("cmdline");
    const QString first = writeJpeg(dir + "/first.jpg");
    const QString second = writeJpeg(dir + "/second.jpg");
    prepareSettings();
    // The second start comes while the first is still showing its splash:
    // it hands its file over once the first listens.
    const FullSplash fullSplash;
    AppHost app({"--plugin=", first});
    // The second start comes once the first holds the instance marker (on a
    // busy machine the first may take longer than any fixed pause to get
    // there, and the second would then be the first).
    const QString marker =
        VXSingleInstanceMarker("varnel.Scalora." +
                               QString::fromStdString(VXCFStringToStd(VXProductGetVersion(nullptr))))
            .path();
    QElapsedTimer held;
    held.start();
    while (held.elapsed() < 60000 && !QFile::exists(marker))
        QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(marker)) << marker.toStdString();
    QThread::msleep(300);
    AppHost other({second});
    int code = -1;
    ASSERT_TRUE(other.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 15000 && !AppHost::logText().contains("SXMainWindow::openFiles> " + second))
        QThread::msleep(50);
    QThread::msleep(500);
    const QString log = AppHost::logText();
    // Both lists were held until the launch finished, then taken in arrival
    // order: the command line first, the hand-off after it.
    const int launched = indexIn(log, "SXApplication did finish launching end>");
    ASSERT_GE(launched, 0);
    const int commandLine = indexIn(log, "SXMainWindow::openFiles> --plugin= | " + first + " | --firstRun");
    const int handOff = indexIn(log, "SXMainWindow::openFiles> " + second);
    EXPECT_GT(commandLine, launched) << log.toStdString();
    EXPECT_GT(handOff, commandLine) << log.toStdString();
    // The command line's photo was opened as a copy for editing (the saved
    // edit options' default), which holds unsaved work. The hand-off's
    // module switch would close it: the save prompt comes first (answered
    // headless with its default, Save), so the copy is on disk, not lost.
    const int prompt = log.indexOf("Do you want to save changes you made in the document \"first", handOff);
    EXPECT_GT(prompt, handOff) << log.toStdString();
    const QStringList saved = QDir(dir).entryList({"first*.psd"}, QDir::Files);
    EXPECT_EQ(saved.size(), 1) << QDir(dir).entryList().join(",").toStdString();
    quit(app);
}

// A new user names a photo on the command line: the window is built first
// (browse, its menus and panes), then the edit-options question is asked
// over it and the photo opens in the resize module. Before, the question
// came over a window no module had been shown in (no menu bar, stray
// tabs).
TEST(ScaloraOpenFiles, ACommandLinePhotoIsAskedAboutOverTheBuiltWindow) {
    apptest::freshProfile();
    const QString dir = folder("cmdline question");
    const QString photo = writeJpeg(dir + "/asked.jpg");
    AppHost app({photo});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    const QString log = AppHost::logText();
    const int asked = log.indexOf("Edit options asked over the module");
    ASSERT_GE(asked, 0) << log.toStdString();
    EXPECT_TRUE(
        log.mid(asked).startsWith("Edit options asked over the module \"com.tessolsoftware.kmf.browse\""))
        << log.mid(asked, 120).toStdString();
    EXPECT_GT(asked, log.indexOf("SXMainWindow::openFiles> " + photo)) << log.toStdString();
    quit(app);
}

TEST(ScaloraOpenFiles, FivePhotosAskFirstAndAModifiedDocumentIsSavedThroughTheWindow) {
    const QString dir = folder("five");
    QStringList args{"--plugin="};
    for (int i = 0; i < 5; ++i)
        args << writeJpeg(dir + QString("/p%1.jpg").arg(i));
    prepareSettings();
    AppHost app(args);
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    // Headless, the warning is answered with its default (Yes).
    EXPECT_TRUE(waitFor("SXMainWindow.files.documentCount()", "5")) << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains("Answered message \"Multiple photo selection warning\" / \"There "
                                            "are 5 photos selected. Are you sure you want "
                                            "to work with all of them?\""));
    // A Save As of the target through the window's save path: an
    // unwritable place goes through "Save Error"; its Save As picks another
    // place, where the photo is written as TIFF after the layers warning.
    const QString elsewhere = dir + "/saved.tif";
    auto saved = AppHost::runScript(
        "save.js",
        "var f = SXMainWindow.files;\n"
        "f.answerDialogs(['Save As', 'OK']);\n"
        "f.answerSaveDialogs(['/proc/no-such-place/x.psd', '" +
            dir +
            "/saved|Tiff (*.tif *.tiff)']);\n"
            "var result = f.saveTargetDocumentAs();\n"
            "testlog(result + '|' + f.takeShownDialogs().join(',') + '|' + f.targetDocumentPath());\n"
            "success = true;\n",
        AppHost::testToken());
    const QStringList parts = saved.value("Test Message").split('|');
    ASSERT_EQ(parts.size(), 3) << saved.value("Test Message").toStdString()
                               << saved.value("Message").toStdString();
    EXPECT_EQ(parts[0], "0");
    EXPECT_TRUE(parts[1].startsWith("Save Photo,Save Error,Save Photo")) << parts[1].toStdString();
    EXPECT_EQ(parts[2], elsewhere);
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    quit(app);
}

namespace {

// Waits until the log holds the text.
bool waitForOpenLog(const QString& text, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < timeoutMs) {
        if (AppHost::logText().contains(text)) return true;
        QThread::msleep(50);
    }
    return false;
}

// The open documents by folder and base name, sorted: the photos are opened
// as copies for editing (the saved edit options' default), which keep the
// photo's folder and name with the copy's type.
const QString kOpenedPhotos = QStringLiteral("SXMainWindow.files.documentPaths().map(function(p) { return "
                                             "p.replace(/\\.[^./]*$/, ''); }).sort().join('|')");

QString withoutExtension(const QString& path) {
    return path.left(path.lastIndexOf('.'));
}

} // namespace

// A second start's command line is one request: the module that
// "--plugin=" names and the photos beside it arrive together. The empty
// module (the document manager) opens every photo; a named module is asked
// for with all of them. Split into one request per argument, the photos
// would go to the product's own module instead and "--plugin=" would be
// lost.
TEST(ScaloraOpenFiles, AHandOffOpensAllItsPhotosInTheModuleItNames) {
    const QString dir = folder("handoffmodule");
    const QString a = writeJpeg(dir + "/a.jpg");
    const QString b = writeJpeg(dir + "/b.jpg");
    prepareSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitForOpenLog("SXMainWindow::openFiles> --firstRun"));

    AppHost second({"--plugin=", a, b});
    int code = -1;
    ASSERT_TRUE(second.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(waitFor(kOpenedPhotos, withoutExtension(a) + "|" + withoutExtension(b)))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains("SXMainWindow::openFiles> --plugin= | " + a + " | " + b));

    // The named module's request enters that module with the photos.
    AppHost third({"--plugin=" + apptest::kResizeModule, a, b});
    ASSERT_TRUE(third.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    const QString line =
        "SXMainWindow::openFiles> --plugin=" + apptest::kResizeModule + " | " + a + " | " + b;
    ASSERT_TRUE(waitForOpenLog(line)) << AppHost::logText().toStdString();
    const QString entered = "[GXPlugin] (0) activated '" + dir;
    EXPECT_TRUE(waitForOpenLog(entered)) << AppHost::logText().toStdString();
    const QString log = AppHost::logText();
    EXPECT_GT(log.indexOf(entered, log.indexOf(line)), 0) << log.toStdString();
    quit(app);
}

// A second start run in another folder names its photos relative to that
// folder: the running instance gets them resolved and opens them. A name
// that does not exist there is reported by the running instance with the
// full path it looked for.
TEST(ScaloraOpenFiles, RelativeNamesFromAnotherFolderAreResolvedWhereTheSecondStartRuns) {
    const QString dir = folder("relative");
    QDir(dir).mkpath("sub");
    const QString c = writeJpeg(dir + "/c.jpg");
    const QString d = writeJpeg(dir + "/sub/d.jpg");
    prepareSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitForOpenLog("SXMainWindow::openFiles> --firstRun"));
    AppHost second({"--plugin=", "c.jpg", "sub/../sub/d.jpg", "missing.jpg"}, dir);
    int code = -1;
    ASSERT_TRUE(second.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(waitFor(kOpenedPhotos, withoutExtension(c) + "|" + withoutExtension(d)))
        << AppHost::logText().toStdString();
    const QString log = AppHost::logText();
    EXPECT_TRUE(
        log.contains("SXMainWindow::openFiles> --plugin= | " + c + " | " + d + " | " + dir + "/missing.jpg"))
        << log.toStdString();
    EXPECT_TRUE(log.contains("file not found, or wrong type: " + dir + "/missing.jpg")) << log.toStdString();
    quit(app);
}

// A termination signal asks nobody, so a document with unsaved changes is
// not written over anything: the log says what was left unsaved and the
// photo's folder holds exactly what it held.
TEST(ScaloraOpenFiles, ATerminationSignalLeavesModifiedDocumentsUnsavedAndSaysSo) {
    const QString dir = folder("signal");
    const QString photo = writeJpeg(dir + "/kept.jpg");
    const QByteArray before = [&] {
        QFile f(photo);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    prepareSettings();
    AppHost app({"--plugin=", photo});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("SXMainWindow.files.documentCount()", "1")) << AppHost::logText().toStdString();
    AppHost::runScript("modify.js", "SXMainWindow.files.markTargetModified();\nsuccess = true;\n",
                       AppHost::testToken());
    ASSERT_EQ(ask("SXMainWindow.files.isTargetModified()"), "true");
    const QString target = ask("SXMainWindow.files.targetDocumentPath()");
    ASSERT_EQ(::kill(static_cast<pid_t>(app.process().processId()), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(app.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("Quitting on SIGTERM: left unsaved: " + target)) << log.toStdString();
    EXPECT_TRUE(log.contains("Shutdown complete in "));
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"kept.jpg"});
    QFile f(photo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);
}

// A photo handed over by a second start while another is being edited is
// neither dropped nor opened over the edit: the window says so and keeps it,
// the second start says it was not opened and ends with status 3, and the
// photo opens once the edit ends.
TEST(ScaloraOpenFiles, APhotoHandedOverDuringAnEditIsKeptToldAndOpenedWhenTheEditEnds) {
    const QString dir = folder("handoffwhileediting");
    const QString a = writeJpeg(dir + "/a.jpg");
    const QString b = writeJpeg(dir + "/b.jpg");
    {
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("SingleEditModePreference", true);
        ini.setValue("ShowDocEditOptions", false);
        ini.sync();
    }
    AppHost app({a});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 30000)) << AppHost::logText().toStdString();

    AppHost second({b});
    int code = -1;
    ASSERT_TRUE(second.waitForExit(60000, &code));
    EXPECT_EQ(code, 3) << "the second start must not report success";
    const QString said = QString::fromUtf8(second.process().readAllStandardError());
    EXPECT_TRUE(said.contains("b.jpg not opened: another photo is being edited")) << said.toStdString();

    // The running window told the user (answered headless through the seam)
    // and kept the photo; the edit goes on with a.
    EXPECT_TRUE(waitForOpenLog("b.jpg was not opened, because another photo is being edited."))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.heldFiles().join('|')"), b);
    EXPECT_TRUE(ask("SXMainWindow.files.targetDocumentPath()").contains("/a."))
        << AppHost::logText().toStdString();
    EXPECT_FALSE(AppHost::logText().contains("ignored while a photo is being edited"));

    // The edit ends: the kept photo opens.
    ask("GXPlugin.OnCancel()");
    EXPECT_TRUE(waitForOpenLog("the edit ended; opening " + b)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("SXMainWindow.files.targetDocumentPath().indexOf('/b.') >= 0", "true", 30000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.heldFiles().length"), "0");
    // It opens as any single photo does, in the module's own persona, so its
    // button, tools and zoom bar are the module's (a request for the edit
    // module's Develop persona found none of them).
    EXPECT_EQ(ask("SXMainWindow.files.currentPersonalityID()"), ask("SXMainWindow.files.currentModuleID()"));
    quit(app);
}
