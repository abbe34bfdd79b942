// The full suite's executable, started as a new user would (no settings
// file): the same program as the product under the suite's own name and
// configuration. Its browse menus offer no cloud-sync menu while the
// service cannot be reached, and it ends cleanly.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>

using namespace apptest;

TEST(ScaloraSuite, ANewUserStartsTheSuiteUnderItsOwnNameAndMenus) {
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel";
    ASSERT_FALSE(QFileInfo::exists(settings + "/" + AppHost::productName() + ".ini"));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    EXPECT_EQ(AppHost::productName(), "Photavia");
    // Its own log, catalog and settings, apart from the product's.
    EXPECT_TRUE(QFileInfo::exists(AppHost::logPath()));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia"));
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Scalora"));
    EXPECT_TRUE(ask("SXMainWindow.windowTitle").startsWith("Photavia"))
        << ask("SXMainWindow.windowTitle").toStdString();
    // The settings service's Settings menu; no cloud-sync menu: the
    // service's servers are out of reach here.
    EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')"), "File,Edit,Album,Photo,Settings,View,Window,Help");
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    int code = -1;
    ASSERT_TRUE(app.waitForExit(30000, &code));
    EXPECT_EQ(code, 0);
}
