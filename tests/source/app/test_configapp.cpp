// What the two configurations of the program give a new user in the right
// bumper and with a folder on the command line. The same tests run against
// the product's executable and the full suite's: the suite has the edit
// module's buttons (its personas) and browse's Layers, Pano, HDR, Focus and
// Time; those modules are not built yet, so a click tells the user so, logs
// once and leaves browse current.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace apptest;

namespace {

bool suite() {
    return AppHost::productName() == QLatin1String("Photavia");
}

int countInLog(const QString& text) {
    return AppHost::logText().count(text);
}

} // namespace

TEST(Configurations, ANewUserSeesTheModulesOfTheConfigurationAndAFolderOnTheCommandLine) {
    freshProfile();
    const QString photos = folderUnderTmp("config-photos");
    copyPhotos(photos, 2);
    AppHost app({photos});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // Both configurations show a folder they are given in browse.
    EXPECT_TRUE(waitFor("BRController.currentFolder()", photos))
        << ask("BRController.currentFolder()").toStdString() << AppHost::logText().toStdString();

    const QString modules = ask("SXMainWindow.rightBumperButtons('modules').join(',')");
    const QString utility = ask("SXMainWindow.rightBumperButtons('utility').join(',')");
    if (suite()) {
        // The edit module's personas stand behind its one "Edit" button.
        EXPECT_EQ(modules, "Browse,Edit");
        EXPECT_EQ(utility, "Layers,Pano,HDR,Focus,Time");
    } else {
        EXPECT_EQ(modules, "Browse");
        EXPECT_EQ(utility, "");
    }
    if (!suite()) {
        quit(app);
        return;
    }

    // The Edit button opens the selected photo in the edit module's
    // Develop persona; Browse comes back.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photos + "/photo 000.jpg") + "])"), "1");
    EXPECT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Develop");
    EXPECT_EQ(countInLog("Develop is not available in this build"), 0);
    EXPECT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    EXPECT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    EXPECT_EQ(ask("BRController.isControllerActive()"), "true");
    quit(app);
}
