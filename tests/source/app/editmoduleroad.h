#pragma once
// The suite's road into the edit module as a new user takes it: browse on
// the folder the application was started on, a photo selected there and
// the Edit button beside Browse, and back with the Browse button.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

namespace apptest {

// The application started on the folder shows it in the browse module,
// with the Edit module beside it.
inline void waitForBrowse(AppHost& app, const QString& photos) {
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", photos));
    ASSERT_TRUE(waitFor("SXMainWindow.rightBumperButtons('modules').join(',')", "Browse,Edit"));
}

// The photo selected in browse, then Edit: the module has it open.
inline void enterEdit(const QString& path) {
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(path) + "])"), "1")
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
}

// The Browse button: browse is current and the module holds no photo.
inline void backToBrowse() {
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.documentState()"), "none");
}

} // namespace apptest
