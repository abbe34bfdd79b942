// The depth of an edit copy, in the real application through the test
// route: an 8-bit JPEG edited as a 16-bit PSD or TIFF copy (the copy options
// a new user is offered, and TIFF chosen instead) is written by Done with 16
// bits per sample, as the Info panel and the Pixel Dimensions pane say.

#include "apptestfiles.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "vx/imageformats/VXImageFormat.h"

namespace {

using apptest::ask;
using apptest::quoted;
using apptest::waitFor;

// The copy options as the settings keep them (an XML property list).
QByteArray copyOptions(int fileFormat, int bitDepth) {
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>"
                          "<key>action</key><integer>0</integer>"
                          "<key>bit_depth</key><integer>%1</integer>"
                          "<key>resolution</key><integer>300</integer>"
                          "<key>resolution_unit</key><integer>1</integer>"
                          "<key>file_format</key><integer>%2</integer>"
                          "<key>smart</key><integer>0</integer>"
                          "<key>color_profile</key><string></string>"
                          "</dict></plist>\n")
        .arg(bitDepth)
        .arg(fileFormat)
        .toUtf8();
}

} // namespace

TEST(ScaloraResizeDepth, ASixteenBitCopyOfAJpegIsWrittenWithSixteenBits) {
    const struct {
        int fileFormat; // 0: the options a new user is offered (PSD, 16 bits)
        const char* suffix;
    } rows[] = {{0, "psd"}, {3, "tif"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.suffix);
        const QString dir = apptest::folderUnderTmp(QStringLiteral("resize-depth-%1").arg(row.suffix));
        const QString photo = dir + "/photo.jpg";
        ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg",
                                photo));
        apptest::freshProfile();
        {
            QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini",
                          QSettings::IniFormat);
            ini.setValue("SingleEditModePreference", false);
            ini.setValue("ShowDocEditOptions", false);
            if (row.fileFormat) ini.setValue("DocEditOptions", copyOptions(row.fileFormat, 16));
            ini.sync();
        }
        AppHost app({"--plugin=" + apptest::kResizeModule, photo});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        // The panel promises the depth of the copy.
        EXPECT_TRUE(waitFor("infoPanel().fileSize", "36.0 KB (16-bit)"))
            << ask("infoPanel().fileSize").toStdString();
        AppHost::runScript("done.js", "GXPlugin.OnApply();\nsuccess = true;\n", AppHost::testToken());
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false")) << AppHost::logText().toStdString();
        const QString copy = dir + "/photo." + row.suffix;
        ASSERT_TRUE(QFileInfo::exists(copy)) << QDir(dir).entryList(QDir::Files).join(", ").toStdString();
        VXImageFormatImageInfo info;
        ASSERT_EQ(VXImageFormatGetImageInfo(QFile::encodeName(copy).constData(), &info), 0);
        EXPECT_EQ(info.width, 96);
        EXPECT_EQ(info.height, 64);
        EXPECT_EQ(info.bytesPerSample, 2) << "the copy was written with 8 bits per sample";
        if (row.fileFormat == 3) EXPECT_EQ(info.channels, 3) << "no alpha channel where the photo has none";
        apptest::quit(app);
    }
}

// Done on a photo opened from the command line in single-edit mode saves a
// new file through the save dialog; browse then shows that file's folder
// with the file selected (not the top of the drives, empty).
TEST(ScaloraResizeDepth, DoneInSingleEditModeReturnsToTheSavedFilesFolder) {
    const QString dir = apptest::folderUnderTmp(QStringLiteral("single-edit-done"));
    const QString photo = dir + "/photo.jpg";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg", photo));
    apptest::freshProfile();
    {
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("ShowDocEditOptions", false);
        ini.sync();
    }
    AppHost app({photo}, dir);
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    AppHost::runScript("done.js",
                       "SXMainWindow.files.answerSaveDialogs([" + quoted(dir + "/saved") +
                           "]);\nGXPlugin.OnApply();\nsuccess = true;\n",
                       AppHost::testToken());
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    const QStringList written = QDir(dir).entryList({"saved.*"}, QDir::Files);
    ASSERT_EQ(written.size(), 1) << QDir(dir).entryList(QDir::Files).join(", ").toStdString();
    EXPECT_TRUE(waitFor("BRController.currentFolder()", dir))
        << ask("BRController.currentFolder()").toStdString();
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", dir + "/" + written.first()))
        << ask("BRController.selectedPaths().join('|')").toStdString();
    apptest::quit(app);
}
