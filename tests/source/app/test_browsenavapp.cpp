// Browse navigation in the real application through the test route: a
// folder path, a photo's path (its folder, then the detail view), a top
// level from its tile, and going up one folder.
#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

QString makeFolder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name + "/inner");
    return QDir::cleanPath(root.filePath(name));
}

void writePhoto(const QString& path) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
}

// A script string literal of a path.
QString quoted(const QString& path) {
    return "'" + QString(path).replace("\\", "\\\\").replace("'", "\\'") + "'";
}

} // namespace

TEST(ScaloraBrowseNavigation, OpensPathsPhotosTopLevelsAndGoesUp) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = makeFolder("nav shots");
    writePhoto(folder + "/one.jpg");
    writePhoto(folder + "/inner/two.jpg");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));

    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.navigateToPath(" + quoted(folder + "/inner/two.jpg") + ")"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder + "/inner");
    EXPECT_TRUE(ask("BRController.detailViewState()").startsWith("two.jpg"));
    EXPECT_EQ(ask("BRController.navigateUp()"), "0");
    EXPECT_EQ(ask("BRController.navigationState()"), "2 1 " + folder);
    EXPECT_EQ(ask("BRController.runTile('showTopCatalogs')"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"))
        << ask("BRController.navigationState()").toStdString();
    // A path that does not exist: a code, the grid stays where it is.
    EXPECT_NE(ask("BRController.navigateToPath(" + quoted(folder + "/gone") + ")"), "0");
    EXPECT_TRUE(ask("BRController.navigationState()").startsWith("5 4"));
    quit(app);
}
