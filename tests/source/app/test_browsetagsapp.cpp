// The browse controller's quick tags in the real application, through the
// test route: with nothing selected the rating, label and like menus change
// nothing and leave no undo step (auto-advance on or not).

#include "apphost.h"

#include <gtest/gtest.h>

#include <QSettings>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

TEST(ScaloraBrowseTags, AnEmptySelectionIsCountedAndEditsNothing) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", true);
    ini.sync();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.selectedCount()"), "0");
    EXPECT_EQ(ask("BRController.rateSelectionFromMenu(3)"), "false");
    EXPECT_EQ(ask("BRController.labelSelectionFromMenu('Red')"), "false");
    EXPECT_EQ(ask("BRController.likeSelectionFromMenu('Like')"), "false");
    EXPECT_EQ(ask("BRPlugin.undoCount()"), "0");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false");
    quit(app);
}

} // namespace
