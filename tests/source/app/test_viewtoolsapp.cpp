// The image view's tools in the suite as a new user meets them: the edit
// module's tool well, whose groups open on the tool chosen last, in this
// run and after a restart; the wheel and the space bar over the photo;
// the navigator pane reopening on the tab last used in browse and in the
// edit module.

#include "apphost.h"
#include "apptestfiles.h"
#include "editmoduleroad.h"

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QImage>
#include <QJsonObject>
#include <QSettings>

using namespace apptest;

namespace {

QJsonArray wellButtons(int family) {
    return QJsonDocument::fromJson(ask("SXTools.toolWellButtons(" + QString::number(family) + ")").toUtf8())
        .array();
}

// The well's button by object name, or by text for a group's button.
QJsonObject wellButton(int family, const QString& name) {
    for (const QJsonValue& v : wellButtons(family)) {
        const QJsonObject o = v.toObject();
        if (o["objectName"].toString() == name || (o["groupButton"].toBool() && o["text"].toString() == name))
            return o;
    }
    return QJsonObject();
}

QJsonObject viewTools() {
    return QJsonDocument::fromJson(ask("SXTools.viewToolState()").toUtf8()).object();
}

// The view zooms smoothly: true once its magnification reaches the value.
bool waitForMagnification(double value) {
    return waitFor("Math.abs(JSON.parse(SXTools.viewToolState()).magnification - " +
                       QString::number(value, 'g', 17) + ") < 1e-3",
                   "true");
}

// The navigator pane's height once the layout has settled (two answers
// alike in a row).
int settledNavigatorHeight() {
    auto height = [] {
        return QJsonDocument::fromJson(ask("SXTools.navigatorRoom()").toUtf8()).object()["height"].toInt();
    };
    int last = height();
    for (int i = 0; i < 50; ++i) {
        const int now = height();
        if (now == last) return now;
        last = now;
    }
    return last;
}

} // namespace

// A group of the edit module's well opens on the tool picked in it last,
// after the user went to another module and after a restart; the group's
// button then chooses that tool.
TEST(ViewTools, AToolWellGroupOpensOnTheToolPickedLastAfterARestart) {
    freshProfile();
    const QString photos = folderUnderTmp("viewtools-groups");
    copyPhotos(photos, 1);
    const QString photo = photos + "/photo 000.jpg";
    {
        AppHost app({photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
        EXPECT_EQ(wellButton(1, "Retouch")["current"].toString(), "P2he")
            << "a new user's group opens on its first";
        EXPECT_FALSE(wellButton(1, "mCloneStampToolButton")["visible"].toBool())
            << "nested tools wait for their group";
        ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'Retouch')"), "true");
        ASSERT_TRUE(waitFor("SXTools.currentToolCode()", "P2he"));
        ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'mCloneStampToolButton')"), "true");
        EXPECT_TRUE(waitFor("SXTools.currentToolCode()", "P2cs"));
        EXPECT_EQ(wellButton(1, "Retouch")["current"].toString(), "P2cs");
        // Another module and back: the group still opens on it.
        ASSERT_NO_FATAL_FAILURE(backToBrowse());
        ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
        EXPECT_EQ(wellButton(1, "Retouch")["current"].toString(), "P2cs");
        // Picking a group's tool leaves the other groups as they were.
        EXPECT_EQ(wellButton(1, "Refine")["current"].toString(), "P2rf");
        quit(app);
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
    EXPECT_EQ(wellButton(1, "Retouch")["current"].toString(), "P2cs");
    ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'Retouch')"), "true");
    EXPECT_TRUE(waitFor("SXTools.currentToolCode()", "P2cs"));
    EXPECT_EQ(ask("SXTools.clickToolWellButton(1, 'no such button')"), "false");
    quit(app);
}

// Over the edit module's photo: a wheel notch zooms in and one back zooms
// out again; the space bar held pans with the hand and gives the view tool
// back when released, also when the release reaches another widget.
TEST(ViewTools, TheWheelZoomsAndTheSpaceBarPansOverTheEditModulesPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("viewtools-wheel");
    {
        QImage photo(3000, 2000, QImage::Format_RGB32);
        for (int y = 0; y < photo.height(); ++y)
            for (int x = 0; x < photo.width(); ++x)
                photo.setPixel(x, y, qRgb(x * 255 / 3000, y * 255 / 2000, 120));
        ASSERT_TRUE(photo.save(photos + "/wide.jpg", "JPEG", 92));
    }
    {
        // Preferences > Scrolling controls: Preview Zoom (a new user's wheel
        // does nothing over the photo).
        QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Stratix.ini", QSettings::IniFormat);
        ini.setValue("ScrollingControls", 1);
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_NO_FATAL_FAILURE(enterEdit(photos + "/wide.jpg"));
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.viewToolState()).code", "PTpz"));
    EXPECT_EQ(ask("SXTools.busyState()"), "idle");
    const double fitted = viewTools()["magnification"].toDouble();
    ASSERT_GT(fitted, 0.0);
    ASSERT_LT(fitted, 1.0) << "a 3000-pixel photo fits smaller than actual pixels";

    // The view tool: a tap of the space bar shows actual pixels, the next
    // one the fitted photo again.
    ASSERT_EQ(ask("SXTools.spaceBar(true)"), "true");
    ASSERT_EQ(ask("SXTools.spaceBar(false)"), "true");
    EXPECT_TRUE(waitForMagnification(1.0)) << ask("SXTools.viewToolState()").toStdString();
    ASSERT_EQ(ask("SXTools.spaceBar(true)"), "true");
    ASSERT_EQ(ask("SXTools.spaceBar(false)"), "true");
    EXPECT_TRUE(waitForMagnification(fitted)) << ask("SXTools.viewToolState()").toStdString();

    // A notch of the wheel zooms in a step, one back out again.
    ASSERT_EQ(ask("SXTools.wheel(0, 120, false)"), "true");
    EXPECT_TRUE(waitForMagnification(fitted + 0.075)) << ask("SXTools.viewToolState()").toStdString();
    ASSERT_EQ(ask("SXTools.wheel(0, -120, false)"), "true");
    EXPECT_TRUE(waitForMagnification(fitted)) << ask("SXTools.viewToolState()").toStdString();

    // A brush: the space bar held pans with the hand, its release (sent to
    // whatever has the focus) gives the brush back.
    ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'Local')"), "true");
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.viewToolState()).code", "PTm2"));
    ASSERT_EQ(ask("SXTools.spaceBar(true)"), "true");
    QJsonObject held = viewTools();
    EXPECT_TRUE(held["spacePan"].toBool());
    EXPECT_EQ(held["code"].toString(), "P2pa");
    ASSERT_EQ(ask("SXTools.spaceBar(false)"), "true");
    held = viewTools();
    EXPECT_FALSE(held["spacePan"].toBool());
    EXPECT_EQ(held["code"].toString(), "PTm2");
    quit(app);
}

// The navigator pane opens on the tab last used in each mode: the edit
// module keeps its own, after a restart too, and browse's grid keeps
// showing its info alone, with the room it had before the edit module.
TEST(ViewTools, TheNavigatorReopensOnTheTabLastUsedInEachMode) {
    freshProfile();
    const QString photos = folderUnderTmp("viewtools-navigator");
    copyPhotos(photos, 1);
    const QString photo = photos + "/photo 000.jpg";
    {
        AppHost app({photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        EXPECT_EQ(ask("SXTools.navigatorTab()"), "Info");
        EXPECT_EQ(ask("SXTools.clickNavigatorTab('Histogram')"), "false")
            << "the grid's pane holds its info only";
        // The info page with its display settings open: the room it has
        // stays its own after the edit module's taller panes were shown.
        ASSERT_EQ(ask("SXTools.clickDisplaySettings()"), "true");
        const int infoHeight = settledNavigatorHeight();
        ASSERT_GT(infoHeight, 0);
        ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
        ASSERT_TRUE(waitFor("SXTools.clickNavigatorTab('Histogram')", "true"))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("SXTools.navigatorTab()"), "Histogram");
        ASSERT_NO_FATAL_FAILURE(backToBrowse());
        EXPECT_TRUE(waitFor("SXTools.navigatorTab()", "Info"));
        EXPECT_EQ(settledNavigatorHeight(), infoHeight) << ask("SXTools.navigatorRoom()").toStdString();
        EXPECT_EQ(ask("SXTools.clickNavigatorTab('Nowhere')"), "false");
        quit(app);
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    EXPECT_TRUE(waitFor("SXTools.navigatorTab()", "Info"));
    ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
    EXPECT_TRUE(waitFor("SXTools.navigatorTab()", "Histogram"));
    quit(app);
}

// The navigator's info in browse: its stars, like and dislike and colour
// label change the selected photo's record, and only that photo's.
TEST(ViewTools, TheNavigatorsInfoRatesLikesAndLabelsTheSelectedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("viewtools-infometadata");
    copyPhotos(photos, 2);
    const QString photo = photos + "/photo 000.jpg";
    const QString other = photos + "/photo 001.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(photo) + "])", "1"));
    const auto field = [](const QString& path, const char* name) {
        return "BRController.catalogMetadataOfPath(" + quoted(path) + ")." + QString::fromLatin1(name);
    };
    ASSERT_EQ(ask("SXTools.clickNavigatorMetadata('star4')"), "true");
    EXPECT_TRUE(waitFor(field(photo, "rating"), "4"));
    ASSERT_EQ(ask("SXTools.clickNavigatorMetadata('like')"), "true");
    EXPECT_TRUE(waitFor(field(photo, "userFlag") + " != 0", "true"));
    const QString liked = ask(field(photo, "userFlag"));
    ASSERT_EQ(ask("SXTools.clickNavigatorMetadata('dislike')"), "true");
    EXPECT_TRUE(
        waitFor(field(photo, "userFlag") + " != 0 && " + field(photo, "userFlag") + " != " + liked, "true"));
    ASSERT_EQ(ask("SXTools.clickNavigatorMetadata('label')"), "true");
    EXPECT_TRUE(waitFor("SXTools.triggerPopupMenuEntry('Blue')", "true"));
    EXPECT_TRUE(waitFor(field(photo, "label"), "Blue"));
    EXPECT_EQ(ask(field(other, "rating")), "0");
    EXPECT_EQ(ask(field(other, "label")), "");
    EXPECT_EQ(ask("SXTools.clickNavigatorMetadata('star9')"), "false");
    quit(app);
}

// A setting the photo was given in the edit module is listed under the
// navigator info's Display Settings in browse; a double-click on it opens
// the photo in the edit module on that setting's tab.
TEST(ViewTools, ADisplaySettingChosenInBrowseOpensItsTabInTheEditModule) {
    freshProfile();
    const QString photos = folderUnderTmp("viewtools-displaysettings");
    copyPhotos(photos, 1);
    const QString photo = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_NO_FATAL_FAILURE(enterEdit(photo));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_TRUE(ask("PCPlugin.selectTab('Develop')") == "true");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(photo) + "])", "1"));
    ASSERT_TRUE(waitFor("SXTools.navigatorDisplaySettings().indexOf('Film Grain') >= 0", "true"))
        << ask("SXTools.navigatorDisplaySettings().join(',')").toStdString();
    EXPECT_EQ(ask("SXTools.chooseDisplaySetting('Film Grain')"), "false") << "the list is closed";
    ASSERT_EQ(ask("SXTools.clickDisplaySettings()"), "true");
    ASSERT_EQ(ask("SXTools.chooseDisplaySetting('Film Grain')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.selectedTab()", "Effects")) << ask("PCPlugin.selectedTab()").toStdString();
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    quit(app);
}
