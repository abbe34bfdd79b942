// The browse module in the real application, headless, through the test
// route: the application starts in browse (the module itself, with its
// tiles, export button and the preview-mode combo box showing the stored
// mode); a change of mode reaches the settings; photos opened in the resize
// module and closed again bring browse back each time with its shortcuts
// only while it is active and empty undo stacks after it was left; the
// "camera" route answers with an error; quitting writes the controller's
// shutdown lines in their order.

#include "apptestfiles.h"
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

QString writeJpeg(const QString& path) {
    const VXRect bounds{0, 0, 40, 30};
    std::vector<uint8_t> pixels(40 * 30 * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 5);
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

void prepareSettings(int previewMode) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowsePreviewMode", previewMode);
    ini.sync();
}

} // namespace

TEST(ScaloraBrowseModule, StartsInBrowseWithItsFrameAndFollowsThePreviewMode) {
    prepareSettings(1);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.isControllerActive()"), "true");
    // A new user starts on the machine's first volume, which may hold photos
    // (one would be selected, and the edits below would write beside it): the
    // checks run in an empty folder of the test's own.
    ASSERT_EQ(ask("BRController.navigateToPath(" + apptest::quoted(folder("browse-start-empty")) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectedCount()", "0"));
    EXPECT_EQ(ask("BRPlugin.shortcutCount()"), "4");
    EXPECT_EQ(ask("BRController.gettingStartedTileCount()"), "7");
    EXPECT_EQ(ask("BRController.exportButtonVisible()"), "true") << "a stand-alone run offers export";
    // The combo box shows the stored mode ("Fast", the first item).
    EXPECT_EQ(ask("BRController.previewModeIndex()"), "0");
    EXPECT_EQ(ask("BRController.previewModeCount()"), "2");
    AppHost::runScript("mode.js", "BRController.choosePreviewModeIndex(1);\nsuccess = true;\n",
                       AppHost::testToken());
    EXPECT_EQ(ask("BRController.previewModeSetting()"), "2");
    // The metadata pane's hands: nothing selected shows no record and
    // edits nothing.
    EXPECT_EQ(ask("BRController.metadataTexts().hasMetadata"), "false");
    EXPECT_EQ(ask("BRController.editTargetsMetadataField(15, 'Harbour')"), "false");
    quit(app);
    const QString log = AppHost::logText();
    // The browse controller's shutdown lines, in their order.
    const QStringList steps = {
        "Stop ND Listener.", "Stop Varnel Sync Listener.", "Stop ES Listener.",         "Release ND Service.",
        "Stop PS Listener.", "Stop Preview Bridge.",       "Shutdown Grid Controller.", "Stop FS watchers."};
    int at = 0;
    for (const QString& step : steps) {
        const int next = log.indexOf("BRController::shutdown() " + step, at);
        EXPECT_GE(next, at) << step.toStdString() << "\n" << log.toStdString();
        if (next >= 0) at = next;
    }
    EXPECT_EQ(log.count("BRController::shutdown() Stop ND Listener."), 1);
}

TEST(ScaloraBrowseModule, EnteringAndLeavingManyTimesKeepsShortcutsAndUndoToBrowse) {
    const QString dir = folder("browse-visits");
    const QString photo = writeJpeg(dir + "/visit.jpg");
    prepareSettings(2);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    for (int visit = 0; visit < 3; ++visit) {
        AppHost second({"--plugin=" + apptest::kResizeModule, photo}, dir);
        second.waitForExit(60000);
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true"))
            << visit << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRPlugin.isModuleActive()"), "false");
        EXPECT_EQ(ask("BRPlugin.shortcutCount()"), "0");
        EXPECT_EQ(ask("BRPlugin.undoCount()"), "0");
        EXPECT_EQ(ask("BRPlugin.fileOpUndoCount()"), "0");
        EXPECT_EQ(ask("BRController.isControllerActive()"), "false");
        AppHost::runScript("cancel.js", "GXPlugin.OnCancel();\nsuccess = true;\n", AppHost::testToken());
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"))
            << visit << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRPlugin.shortcutCount()"), "4");
        EXPECT_EQ(ask("BRController.gettingStartedTileCount()"), "7") << "tiles are built once";
    }
    quit(app);
}

TEST(ScaloraBrowseModule, TheCameraRouteAnswersWithAnError) {
    prepareSettings(2);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    const auto reply = AppHost::request("camera", "status");
    EXPECT_EQ(reply.value("result"), "unsupported");
    EXPECT_EQ(reply.value("Error"), "1025");
    quit(app);
}
