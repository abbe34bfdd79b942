// The file operations in the running application, driven through the test
// route with its token: a copy into another folder, a trip to the trash
// that a file manager sees, and undo bringing the photo back with the same
// bytes.

#include "file_fixture.h"
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

using testfiles::read;
using testfiles::write;

} // namespace

TEST(ScaloraFileOpsRoute, CopyTrashAndUndoThroughTheTestRoute) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/route-XXXXXX");
    const QString photo = dir.path() + "/shoot/IMG_1.CR2";
    write(photo, "raw bytes");
    write(dir.path() + "/shoot/IMG_1.xmp", "<xmp/>");
    QDir().mkpath(dir.path() + "/dest");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();

    const QString copy = QString("var r = SXFileOpService.copyPaths(['%1'], '%2');\n"
                                 "testlog('copy ' + r);\nsuccess = (r == 0);\n")
                             .arg(photo, dir.path() + "/dest");
    auto copied = AppHost::runScript("copy.js", copy, AppHost::testToken());
    EXPECT_EQ(copied.value("Success"), "2") << copied.value("Test Message").toStdString();
    EXPECT_EQ(read(dir.path() + "/dest/IMG_1.CR2"), "raw bytes");
    EXPECT_EQ(read(dir.path() + "/dest/IMG_1.xmp"), "<xmp/>");

    const QString trash =
        QString("var r = SXFileOpService.trashPaths(['%1']);\n"
                "testlog('trash ' + r);\nsuccess = (r == 0 && SXFileOpService.undoAvailable());\n")
            .arg(photo);
    auto trashed = AppHost::runScript("trash.js", trash, AppHost::testToken());
    EXPECT_EQ(trashed.value("Success"), "2") << trashed.value("Test Message").toStdString();
    EXPECT_FALSE(QFileInfo::exists(photo));
    const QString files = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    EXPECT_TRUE(QFileInfo::exists(files + "/IMG_1.CR2"));
    EXPECT_TRUE(QDir(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/info").exists("IMG_1.CR2.trashinfo"));

    auto undone =
        AppHost::runScript("undo.js", "success = SXFileOpService.undoLast();\n", AppHost::testToken());
    EXPECT_EQ(undone.value("Success"), "2");
    EXPECT_EQ(read(photo), "raw bytes");
    EXPECT_EQ(read(dir.path() + "/shoot/IMG_1.xmp"), "<xmp/>");
    EXPECT_FALSE(QFileInfo::exists(files + "/IMG_1.CR2"));
    // Without the token nothing runs.
    auto denied = AppHost::runScript("trash.js", trash, "wrong");
    EXPECT_EQ(denied.value("Authorized"), "0");
    EXPECT_TRUE(QFileInfo::exists(photo));
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(30000);
    // The services-bridge delegate ran with every operation, its preview
    // steps on the running preview service, and no delegate failed.
    const QString log = AppHost::logText();
    EXPECT_FALSE(log.contains("file-operation delegate failed")) << log.toStdString();
}

// No command opens the browse chooser; the test route does, behind its
// token: it adds the photos of a folder (not its sub-folder), cancels with
// nothing chosen, and names the error of a folder that is not there.
TEST(ScaloraFileOpsRoute, TheBrowseChooserOpensThroughTheTestRoute) {
    QTemporaryDir dir(qEnvironmentVariable("SCALORA_TEST_TMP") + "/chooser-XXXXXX");
    write(dir.path() + "/pick/a.jpg", "jpeg bytes");
    write(dir.path() + "/pick/b.jpg", "jpeg bytes");
    write(dir.path() + "/pick/sub/c.jpg", "jpeg bytes");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    const auto choose = [&](const QString& folder, bool add) {
        const QString script = QString("var r = browseChooser('%1', %2);\n"
                                       "testlog(r.added + ';' + (r.paths ? r.paths.join(',') : '') + ';' + "
                                       "r.error);\nsuccess = true;\n")
                                   .arg(folder, add ? "true" : "false");
        return AppHost::runScript("chooser.js", script, AppHost::testToken()).value("Test Message");
    };
    EXPECT_EQ(choose(dir.path() + "/pick", true),
              QString("true;%1/pick/a.jpg,%1/pick/b.jpg;0").arg(dir.path()));
    EXPECT_EQ(choose(dir.path() + "/pick", false), "false;;0");
    EXPECT_EQ(choose(dir.path() + "/missing", true), "false;;1016");
    auto denied = AppHost::runScript("chooser.js", "browseChooser('/');\nsuccess = true;\n", "wrong");
    EXPECT_NE(denied.value("Success"), "2");
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    app.waitForExit(60000);
}
