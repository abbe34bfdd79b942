// The extras folders in browse, in the real application through the test
// route, as a new user meets them: renaming or deleting an extras folder, or
// deleting a file in one, from the grid's context menu changes nothing on
// disk and says the folder is the Extras Manager's; the box's
// " Manage Extras... " opens the Extras Manager.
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

const char kRefusal[] = "The folder cannot be changed, it is used by ";

} // namespace

TEST(ScaloraBrowseExtras, ExtrasFoldersAreRefusedAndTheExtrasManagerIsOffered) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    // The user's extras folder of this machine, with a category of textures.
    const QString extras = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/My Extras";
    const QString category = extras + "/Textures";
    const QString grunge = category + "/Grunge";
    ASSERT_TRUE(QDir().mkpath(grunge));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QFile::remove(grunge + "/scratch.jpg");
    ASSERT_TRUE(QFile::copy(source, grunge + "/scratch.jpg"));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(category) + ")"), "0");
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    ask("SXMainWindow.files.takeShownDialogs()");

    // The folder's cell: Rename... and Delete, each answered "Ok".
    const struct {
        const char* entry;
        QString selected;
        QString answer;
        QStringList shown; // after the refusal's title
    } rows[] = {
        {"ctxRename", grunge, "Ok", {}},
        {"ctxDelete", grunge, "Ok", {}},
        {"ctxDelete", grunge + "/scratch.jpg", "Ok", {}},
        {"ctxDelete", grunge, " Manage Extras... ", {"Extras Manager"}},
    };
    for (const auto& r : rows) {
        if (r.selected.endsWith(".jpg"))
            ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(grunge) + ")"), "0");
        else
            ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(category) + ")"), "0");
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(r.selected) + "])", "1"))
            << r.selected.toStdString();
        ask("SXMainWindow.files.answerDialogs([" + quoted(r.answer) + ", 'Cancel'])");
        EXPECT_EQ(ask(QStringLiteral("BRController.triggerContextEntry('%1')").arg(r.entry)), "true")
            << r.entry;
        const QStringList shown = ask("SXMainWindow.files.takeShownDialogs().join('|')").split('|');
        ASSERT_FALSE(shown.isEmpty()) << r.entry;
        EXPECT_TRUE(shown.first().startsWith(kRefusal)) << r.entry << " " << shown.join('|').toStdString();
        EXPECT_EQ(shown.mid(1), r.shown) << r.entry << " " << r.answer.toStdString();
        EXPECT_TRUE(QFile::exists(grunge + "/scratch.jpg")) << r.entry;
        EXPECT_EQ(QDir(category).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"Grunge"})
            << r.entry;
    }
    quit(app);
}
