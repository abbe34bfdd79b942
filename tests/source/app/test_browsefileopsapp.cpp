// Photo commands from browse in the real application through the test
// route: a photo renamed through the rename dialog and the rename undone
// from browse, on disk and in the grid.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

} // namespace

TEST(ScaloraBrowseFileOps, ARenameFromBrowseIsUndoneFromBrowse) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("rename shots")).removeRecursively();
    root.mkpath("rename shots");
    const QString folder = QDir::cleanPath(root.filePath("rename shots"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    ASSERT_TRUE(QFile::copy(source, folder + "/one.jpg"));
    ASSERT_TRUE(QFile::copy(source, folder + "/two.jpg"));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(folder + "/one.jpg") + "])"), "1");

    EXPECT_EQ(ask("BRController.renameSelectionAs('Harbour, \"quoted\" -1')"), "1");
    EXPECT_TRUE(QFile::exists(folder + "/Harbour, \"quoted\" -1.jpg"));
    EXPECT_FALSE(QFile::exists(folder + "/one.jpg"));
    EXPECT_EQ(ask("BRController.selectPaths([" + quoted(folder + "/Harbour, \"quoted\" -1.jpg") + "])"), "1")
        << "the grid shows the photo under its new name";

    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(QFile::exists(folder + "/one.jpg"));
    EXPECT_FALSE(QFile::exists(folder + "/Harbour, \"quoted\" -1.jpg"));
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false") << "one step, undone";
    EXPECT_TRUE(QFile::exists(folder + "/two.jpg"));
    quit(app);
}
