// The Info panel beside the browse grid, in the real application through
// the test route, as a new user meets it: a JPEG and a PNG without EXIF show
// the pixel size their headers give, JPEGs with an embedded Adobe RGB or
// sRGB profile name it (also in the metadata pane's EXIF Color Space), the
// size stays when the user comes back to a photo, the stars follow a rating
// at once, and several photos selected show what they share in the panel
// ("Multiple values" where they differ) and the shared record ("<Mixed>")
// in the metadata pane.

#include "apptestfiles.h"
#include "apphost.h"
#include "video_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>

#include <vector>

#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

namespace {

using apptest::ask;
using apptest::quoted;
using apptest::waitFor;

// A JPEG of width x height with the standard profile `profileCode`
// embedded and no EXIF block.
void writeTaggedJpeg(const QString& path, int32_t width, int32_t height, uint32_t profileCode) {
    const VXRect bounds{0, 0, width, height};
    std::vector<uint8_t> pixels(size_t(width) * size_t(height) * 3);
    for (size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = uint8_t(i * 7);
    VXImageRef memory = nullptr, image = nullptr;
    VXImageCreateMemory(bounds, 8, 3, kVXColorSpaceRGB, 0, pixels.data(), 0, &memory);
    VXImageCreateCopy(memory, &image);
    VXImageRelease(memory);
    VXDocRef doc = VXDocCreateWithParams(bounds, kVXColorSpaceRGB, 8, 3, 1, 300, 300);
    VXColorProfileRef profile = nullptr;
    ASSERT_EQ(VXColorProfileCreateStandard(profileCode, &profile), 0);
    VXDocSetColorProfile(doc, profile);
    VXColorProfileRelease(profile);
    VXLayerSetImage(VXDocAddLayerParams(doc, "Background", bounds, 1, 0, 0, -1), image);
    VXImageRelease(image);
    ASSERT_EQ(
        VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatJPEG, nullptr, doc, nullptr),
        0)
        << path.toStdString();
    VXDocRelease(doc);
}

void newUserSettings() {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", false);
    ini.sync();
}

QString selectOnly(const QString& path) {
    return ask("BRController.selectPaths([" + quoted(path) + "])");
}

} // namespace

TEST(ScaloraBrowseInfo, ThePanelShowsTheSizeAndProfileOfPhotosWithAndWithoutExifAndFollowsARating) {
    const QString dir = apptest::folderUnderTmp("browse-info");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    // Neither fixture carries EXIF: their size is in their headers only.
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", dir + "/plain.jpg"));
    ASSERT_TRUE(QFile::copy(fixtures + "cat8.png", dir + "/plain.png"));
    writeTaggedJpeg(dir + "/adobe.jpg", 60, 40, kVXColorProfileAdobeRGB);
    writeTaggedJpeg(dir + "/srgb.jpg", 50, 20, kVXColorProfileSRGB);
    newUserSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "4"))
        << AppHost::logText().toStdString();

    const struct {
        const char* name;
        const char* dimensions;
        const char* profile; // null: not asserted (the file embeds none)
    } rows[] = {
        {"plain.jpg", "96 x 64", nullptr},
        {"plain.png", "96 x 64", nullptr},
        {"adobe.jpg", "60 x 40", "Adobe RGB (1998)"},
        {"srgb.jpg", "50 x 20", "sRGB IEC61966-2.1"},
    };
    // Twice: the second round comes back to photos already shown, whose
    // lines must not have gone.
    for (int round = 0; round < 2; ++round) {
        for (const auto& row : rows) {
            const QString path = dir + "/" + row.name;
            ASSERT_EQ(selectOnly(path), "1") << row.name;
            EXPECT_TRUE(waitFor("infoPanel().fileName", row.name)) << row.name;
            EXPECT_TRUE(waitFor("infoPanel().dimensions", row.dimensions))
                << row.name << " round " << round << ": " << ask("infoPanel().dimensions").toStdString();
            EXPECT_TRUE(waitFor("BRController.metadataTexts().dimensions", row.dimensions)) << row.name;
            if (row.profile) {
                EXPECT_TRUE(waitFor("infoPanel().colorProfile", row.profile))
                    << row.name << ": " << ask("infoPanel().colorProfile").toStdString();
                EXPECT_TRUE(waitFor("BRController.metadataTexts().colorProfile", row.profile))
                    << row.name << ": " << ask("BRController.metadataTexts().colorProfile").toStdString();
            }
        }
    }

    // A rating given to the photo on show reaches its stars at once.
    ASSERT_EQ(selectOnly(dir + "/adobe.jpg"), "1");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "adobe.jpg"));
    EXPECT_EQ(ask("infoPanel().rating"), "0");
    ASSERT_EQ(ask("BRController.rateSelectionFromMenu(4)"), "true");
    EXPECT_TRUE(waitFor("infoPanel().rating", "4", 5000)) << ask("infoPanel().rating").toStdString();
    EXPECT_EQ(ask("infoPanel().dimensions"), "60 x 40") << "the rating keeps the other lines";

    // Two photos: the panel shows the selection, what the two share and
    // "Multiple values" where they differ (before, it showed the grid's
    // current photo alone under "2 Selected"); the metadata pane shows the
    // shared record.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(dir + "/adobe.jpg") + ", " +
                  quoted(dir + "/srgb.jpg") + "])"),
              "2");
    EXPECT_TRUE(waitFor("BRController.metadataTexts().metadataTitle", "<Mixed>"));
    EXPECT_EQ(ask("BRController.metadataTexts().dimensions"), "<Mixed>");
    EXPECT_TRUE(waitFor("infoPanel().fileName", "2 Photos")) << ask("infoPanel().fileName").toStdString();
    EXPECT_EQ(ask("infoPanel().dimensions"), "Multiple values");
    EXPECT_EQ(ask("infoPanel().colorProfile"), "Multiple values");
    EXPECT_EQ(ask("infoPanel().rating"), "0") << "four stars and none";
    // Both rated alike: the panel shows their stars.
    ASSERT_EQ(ask("BRController.rateSelectionFromMenu(3)"), "true");
    EXPECT_TRUE(waitFor("infoPanel().rating", "3", 5000)) << ask("infoPanel().rating").toStdString();
    EXPECT_EQ(ask("infoPanel().fileName"), "2 Photos");
    // Two photos of one size and profile share those lines.
    writeTaggedJpeg(dir + "/srgb2.jpg", 50, 20, kVXColorProfileSRGB);
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "5"));
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(dir + "/srgb.jpg") + ", " +
                  quoted(dir + "/srgb2.jpg") + "])"),
              "2");
    EXPECT_TRUE(waitFor("infoPanel().dimensions", "50 x 20")) << ask("infoPanel().dimensions").toStdString();
    EXPECT_TRUE(waitFor("infoPanel().colorProfile", "sRGB IEC61966-2.1"));
    EXPECT_EQ(ask("infoPanel().fileName"), "2 Photos");
    // One photo again: its own facts.
    ASSERT_EQ(selectOnly(dir + "/adobe.jpg"), "1");
    EXPECT_TRUE(waitFor("infoPanel().fileName", "adobe.jpg"));
    EXPECT_EQ(ask("infoPanel().dimensions"), "60 x 40");
    apptest::quit(app);
}

// The Info panel shows what the grid shows: a photo selected in one folder
// is no longer shown once another folder fills the grid with nothing
// selected (it went on showing the photo of the folder left, name, size and
// all), and a photo selected there shows.
TEST(ScaloraBrowseInfo, ThePanelLeavesAPhotoOfAFolderNoLongerShown) {
    const QString first = apptest::folderUnderTmp("browse-info-left/first");
    const QString second = apptest::folderUnderTmp("browse-info-left/second");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", first + "/left.jpg"));
    writeTaggedJpeg(second + "/other.jpg", 60, 40, kVXColorProfileSRGB);
    newUserSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(first) + ")", "1"));
    ASSERT_EQ(selectOnly(first + "/left.jpg"), "1");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "left.jpg"));
    ASSERT_TRUE(waitFor("BRController.metadataTexts().metadataTitle", "left.jpg"));

    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(second) + ")", "1"));
    ASSERT_TRUE(waitFor("BRController.selectedCount()", "0"));
    EXPECT_TRUE(waitFor("infoPanel().fileName", "")) << ask("infoPanel().fileName").toStdString();
    EXPECT_TRUE(waitFor("BRController.metadataTexts().metadataTitle", ""))
        << ask("BRController.metadataTexts().metadataTitle").toStdString();
    EXPECT_EQ(ask("infoPanel().dimensions").toStdString(), "");

    ASSERT_EQ(selectOnly(second + "/other.jpg"), "1");
    EXPECT_TRUE(waitFor("infoPanel().fileName", "other.jpg"));
    EXPECT_TRUE(waitFor("infoPanel().dimensions", "60 x 40"));
    apptest::quit(app);
}

// The Info panel follows the folders pane as the grid does: a photo
// selected in one folder, then a folder of a sub-folder and a file named
// .jpg that is no JPEG clicked in the pane shows that file (the first photo
// the grid selects), none of the photo left (its size); the folder above,
// which holds folders only, leaves nothing selected and the panel blank.
TEST(ScaloraBrowseInfo, ThePanelFollowsTheFoldersPaneToABrokenFileAndToFoldersOnly) {
    const QString parent = apptest::folderUnderTmp("browse-info-broken");
    const QString first = parent + "/first";
    const QString second = parent + "/second";
    ASSERT_TRUE(QDir(first).mkpath("."));
    ASSERT_TRUE(QDir(second).mkpath("inner"));
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", first + "/left.jpg"));
    {
        QFile broken(second + "/broken.jpg");
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write("this is not a JPEG, only its name says so\n");
    }
    newUserSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(first) + ", 'drive')", "true", 60000))
        << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();
    ASSERT_TRUE(waitFor("BRController.currentFolder()", first));
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(first + "/left.jpg") + "])", "1"));
    ASSERT_TRUE(waitFor("infoPanel().fileName", "left.jpg"));
    ASSERT_TRUE(waitFor("infoPanel().dimensions", "96 x 64")) << ask("infoPanel().dimensions").toStdString();

    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(second) + ", 'drive')", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", second));
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", second + "/broken.jpg"))
        << ask("BRController.selectedPaths().join('|')").toStdString();
    EXPECT_TRUE(waitFor("infoPanel().fileName", "broken.jpg")) << ask("infoPanel().fileName").toStdString();
    EXPECT_TRUE(waitFor("BRController.metadataTexts().metadataTitle", "broken.jpg"))
        << ask("BRController.metadataTexts().metadataTitle").toStdString();
    EXPECT_EQ(ask("infoPanel().dimensions").toStdString(), "");

    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(parent) + ", 'drive')", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", parent));
    EXPECT_TRUE(waitFor("BRController.selectedCount()", "0"))
        << ask("BRController.selectedCount()").toStdString();
    EXPECT_TRUE(waitFor("infoPanel().fileName", "")) << ask("infoPanel().fileName").toStdString();
    EXPECT_TRUE(waitFor("BRController.metadataTexts().metadataTitle", ""))
        << ask("BRController.metadataTexts().metadataTitle").toStdString();
    apptest::quit(app);
}

// A video selected in the grid shows its running time where a photo shows
// its exposure (the line reads "Duration" then) and the frame size of its
// container; the photo beside it its exposure line again.
TEST(ScaloraBrowseInfo, AVideoShowsItsDurationAndFrameSize) {
    const QString dir = apptest::folderUnderTmp("browse-info-video");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(scalora_test::writeVideoClip(dir + "/clip.mp4", 3, 64, 48));
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", dir + "/photo.jpg"));
    newUserSettings();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "2"));
    ASSERT_EQ(selectOnly(dir + "/clip.mp4"), "1");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "clip.mp4"));
    EXPECT_EQ(ask("infoPanel().fileType"), "MOV");
    EXPECT_TRUE(waitFor("infoPanel().exposure", "0:03")) << ask("JSON.stringify(infoPanel())").toStdString();
    EXPECT_EQ(ask("infoPanel().exposureCaption"), "Duration");
    EXPECT_TRUE(waitFor("infoPanel().dimensions", "64 x 48")) << ask("infoPanel().dimensions").toStdString();
    ASSERT_EQ(selectOnly(dir + "/photo.jpg"), "1");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "photo.jpg"));
    EXPECT_EQ(ask("infoPanel().exposureCaption"), "Exposure");
    EXPECT_EQ(ask("infoPanel().exposure"), "");
    apptest::quit(app);
}

// The panel for two photos in another language: the count and "Multiple
// values" in that language, each language's plural form, and the grid's
// count above the photos. Before, they read "2 Photos" and "Multiple values"
// in every language, and the count "2 Selected - 2 Total".
TEST(ScaloraBrowseInfo, TwoPhotosAreCountedInTheStartsLanguage) {
    const QString dir = apptest::folderUnderTmp("browse-info-languages");
    writeTaggedJpeg(dir + "/adobe.jpg", 60, 40, kVXColorProfileAdobeRGB);
    writeTaggedJpeg(dir + "/srgb.jpg", 50, 20, kVXColorProfileSRGB);
    const struct {
        const char* option;
        const char* count;
        const char* multiple;
        const char* header; // the grid's count above the photos
    } rows[] = {
        {"--german", "2 Fotos", "Mehrere Werte", "2 ausgewählt – 2 insgesamt"},
        {"--french", "2 photos", "Valeurs multiples", "Sélection : 2 - Total : 2"},
        {"--russian", "2 фото", "Несколько значений", "Выбрано: 2 - всего: 2"},
        {"--japanese", "2 枚の写真", "複数の値", "2 個選択 - 合計 2"},
        {"--chinese", "2 张照片", "多个值", "已选择 2 个 - 共 2 个"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        newUserSettings();
        AppHost app({QString::fromLatin1(row.option)});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "2"))
            << AppHost::logText().toStdString();
        ASSERT_EQ(ask("BRController.selectPaths([" + quoted(dir + "/adobe.jpg") + ", " +
                      quoted(dir + "/srgb.jpg") + "])"),
                  "2");
        EXPECT_TRUE(waitFor("infoPanel().fileName", QString::fromUtf8(row.count)))
            << ask("infoPanel().fileName").toStdString();
        EXPECT_EQ(ask("infoPanel().dimensions").toStdString(), row.multiple);
        EXPECT_TRUE(waitFor("BRController.statusText()", QString::fromUtf8(row.header)))
            << ask("BRController.statusText()").toStdString();
        apptest::quit(app);
    }
    apptest::freshProfile();
}

// One photo in another language: its status and its estimated size are
// whole texts of that language. Before, the status read "Original Photo" in
// every language, and the size kept the English unit (Russian "0,0 MB").
TEST(ScaloraBrowseInfo, OnePhotosStatusAndSizeSpeakTheStartsLanguage) {
    const QString dir = apptest::folderUnderTmp("browse-info-status");
    writeTaggedJpeg(dir + "/photo.jpg", 60, 40, kVXColorProfileSRGB);
    const struct {
        const char* option; // none: English
        const char* statusCaption;
        const char* status;
        const char* fileSize;
    } rows[] = {
        {"", "Status", "Original Photo", "0.0 MB"},
        {"--german", "Status", "Originalfoto", "0,0 MB"},
        {"--japanese", "状態", "元の写真", "0.0 MB"},
        {"--russian", "Состояние", "Исходное фото", "0,0 МБ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        newUserSettings();
        AppHost app(*row.option ? QStringList{QString::fromLatin1(row.option)} : QStringList{});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "1"))
            << AppHost::logText().toStdString();
        ASSERT_EQ(selectOnly(dir + "/photo.jpg"), "1");
        ASSERT_TRUE(waitFor("infoPanel().fileName", "photo.jpg"));
        EXPECT_TRUE(waitFor("infoPanel().status", QString::fromUtf8(row.status)))
            << ask("infoPanel().status").toStdString();
        EXPECT_EQ(ask("infoPanel().statusCaption").toStdString(), row.statusCaption);
        EXPECT_TRUE(waitFor("infoPanel().fileSize", QString::fromUtf8(row.fileSize)))
            << ask("infoPanel().fileSize").toStdString();
        apptest::quit(app);
    }
    apptest::freshProfile();
}

// The metadata pane's EXIF, IPTC, Location and None buttons leave the
// keyboard with the grid: after a click on one, the arrow keys step photos.
// Before, the buttons took no focus themselves, but the click gave it to
// the first widget around them that takes it from a click, the right
// panel's scroll area, which swallowed the arrows.
TEST(ScaloraBrowseInfo, AClickOnAMetadataGroupButtonLeavesTheArrowKeysToTheGrid) {
    const QString dir = apptest::folderUnderTmp("browse-info-arrows");
    const QStringList names = {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg", "f.jpg"};
    for (const QString& name : names)
        writeTaggedJpeg(dir + "/" + name, 60, 40, kVXColorProfileSRGB);
    newUserSettings();
    {
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
        ini.setValue("BrowseMetaDataPaneExpanded", true);
        ini.sync();
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(dir) + ")", "6"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(selectOnly(dir + "/a.jpg"), "1");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "a.jpg"));
    // The grid holds the keyboard, as after a click on a photo.
    ASSERT_EQ(ask("pressKey('Right')").toStdString(), "BRGridView");
    ASSERT_TRUE(waitFor("infoPanel().fileName", "b.jpg")) << ask("infoPanel().fileName").toStdString();
    int at = 1;
    for (const char* button : {"mExifButton", "mIptcButton", "mLocationButton", "mNoneButton"}) {
        SCOPED_TRACE(button);
        EXPECT_EQ(ask(QString("clickWidget('%1')").arg(button)).toStdString(), "BRGridView");
        EXPECT_EQ(ask("pressKey('Right')").toStdString(), "BRGridView");
        ++at;
        EXPECT_TRUE(waitFor("infoPanel().fileName", names[at])) << ask("infoPanel().fileName").toStdString();
    }
    apptest::quit(app);
}
