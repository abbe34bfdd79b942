// The effects product's program as a new user starts it with several photos
// named on the command line: it edits one photo at a time, so the first
// opens in the edit module and the window says which were not opened.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QString>

using namespace apptest;

TEST(ScaloraEffects, SeveralPhotosOpenTheFirstAndNameTheOthers) {
    freshProfile();
    const QString folder = folderUnderTmp("effects/several");
    copyPhotos(folder, 3);
    AppHost app({folder + "/photo 000.jpg", folder + "/photo 001.jpg", folder + "/photo 002.jpg"});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof PCPlugin", "object") && waitFor("PCPlugin.documentState()", "ready", 60000))
        << AppHost::logText().toStdString();
    const QString shown = ask("SXMainWindow.files.targetDocumentPath()");
    EXPECT_TRUE(shown.endsWith("/photo 000.jpg")) << shown.toStdString();
    // The other two are named in the window, not dropped without a word.
    EXPECT_TRUE(
        waitForLog("edits one photo at a time: photo 000.jpg is open, 2 other photos were not opened"))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains("photo 001.jpg\nphoto 002.jpg") ||
                AppHost::logText().contains("photo 001.jpg | photo 002.jpg"));
    quit(app);
}
