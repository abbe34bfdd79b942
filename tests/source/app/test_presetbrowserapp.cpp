// The left panel's preset browser in the real application, as a new user
// finds it in the resize module (whose layout brings the "Presets" tab
// forward): the factory resize presets (shipped preset files of the resize
// module's categories) are listed by category under the resize module's
// plug-in filter, and not among the user's own categories; a preset is
// selected, applied (the resize module listens), renamed through its
// context menu, and its deletion is asked
// first (headless, the question is answered No).

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

void writeFactoryPreset(const QString& folder, const QString& id, const QString& name,
                        const QString& categoryLine) {
    QFile file(folder + "/" + id + ".vxpreset");
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write((name + "\n" + categoryLine + "\n{}\n").toUtf8());
}

class PresetBrowserApp : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(data.isValid());
        factory = data.path() + "/Varnel/" + AppHost::productName() + "/Presets";
        ASSERT_TRUE(QDir().mkpath(factory));
        // Two categories of the resize module (a category line names its
        // category by usage, type and plug-in) and one of the user's own.
        const QString web = "2;resize.web;" + apptest::kResizeModule + ";Web";
        const QString print = "2;resize.print;" + apptest::kResizeModule + ";Print";
        writeFactoryPreset(factory, "factory.resize.web-1200", "Web 1200", web);
        writeFactoryPreset(factory, "factory.resize.web-800", "Web 800", web);
        writeFactoryPreset(factory, "factory.resize.print-300", "Print 300 ppi", print);
        writeFactoryPreset(factory, "factory.looks.warm", "Warm", "2;looks;;Looks");
        qputenv("XDG_DATA_DIRS", data.path().toUtf8() + ":/usr/share");
        apptest::freshProfile();
        photo = data.path() + "/IMG_1.jpg";
        QImage image(300, 200, QImage::Format_RGB32);
        image.fill(qRgb(120, 90, 60));
        ASSERT_TRUE(image.save(photo, "JPEG", 90));
    }

    QTemporaryDir data{qEnvironmentVariable("SCALORA_TEST_TMP") + "/pbdata-XXXXXX"};
    QString factory;
    QString photo;
};

} // namespace

TEST_F(PresetBrowserApp, ANewUserFindsTheFactoryResizePresetsByCategory) {
    AppHost app({"--plugin=" + apptest::kResizeModule, photo});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof GXPlugin != 'undefined' && GXPlugin.isModuleActive()", "true", 60000))
        << AppHost::logText().toStdString();
    // The module's layout shows the "Presets" tab.
    EXPECT_EQ(ask("PresetBrowser.showTab()"), "true");
    // Without a filter: the user's own categories.
    EXPECT_EQ(ask("(PresetBrowser.setPluginFilter([]), PresetBrowser.categories().join('|'))"), "Looks");

    // The resize module's filter: its categories, by name, and their
    // presets by name.
    EXPECT_EQ(ask("(PresetBrowser.setPluginFilter([" + apptest::quoted(apptest::kResizeModule) +
                  "]), PresetBrowser.categories().join('|'))"),
              "Print|Web");
    EXPECT_EQ(ask("PresetBrowser.presets().length"), "0");
    EXPECT_EQ(ask("PresetBrowser.enterCategory('Web')"), "true");
    EXPECT_EQ(ask("PresetBrowser.currentCategory()"), "Web");
    EXPECT_EQ(ask("PresetBrowser.presets().join('|')"), "Web 1200|Web 800");
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        EXPECT_EQ(ask("grabWindow(" + apptest::quoted(shots + "/presets-tab-web.png") + ")"), "true");
    }
    EXPECT_EQ(ask("PresetBrowser.goUp() && PresetBrowser.enterCategory('Print') && "
                  "PresetBrowser.presets().join('|')"),
              "Print 300 ppi");

    // Selected, it is the browser's selected preset. The resize module
    // listens: applying reaches it, and it refuses a preset whose settings
    // are no resize settings (this fixture's "{}") with 1003 and changes
    // nothing.
    EXPECT_EQ(ask("PresetBrowser.select('Print 300 ppi') && PresetBrowser.selectedId()"),
              "factory.resize.print-300");
    EXPECT_EQ(ask("PresetBrowser.apply()").toStdString(), "1003");
    // The module's menu context offers its preset commands.
    EXPECT_EQ(ask("PresetBrowser.menuEntries().join('|')").toStdString(),
              "applyPreset|updatePreset|renamePreset|deletePreset|importPresets");

    // Renamed through the menu entry (the new name given to the dialog).
    EXPECT_EQ(ask("(SXMainWindow.files.answerValueDialogs(['  Print 300 ']), "
                  "PresetBrowser.triggerMenuEntry('renamePreset'))"),
              "0");
    EXPECT_EQ(ask("PresetBrowser.presets().join('|')"), "Print 300");
    EXPECT_EQ(ask("PresetBrowser.selectedId()"), "factory.resize.print-300");
    // Delete asks first: headless, the question takes its default (No).
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('deletePreset')"), "1007");
    EXPECT_EQ(ask("PresetBrowser.presets().join('|')"), "Print 300");
    // The shipped file is left as it was.
    QFile shipped(factory + "/factory.resize.print-300.vxpreset");
    ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
    EXPECT_TRUE(shipped.readLine().startsWith("Print 300 ppi"));
    quit(app);
}

// In the browse module the browser's menu is browse's: its context (kind 1)
// is registered, the View menu's preset-browser modes switch the browser,
// and after a visit to the resize module (which registers its own) browse's
// context is the registered one again. Export Category packs the category
// into a preset package where asked and refuses a category that is not
// there in words.
TEST_F(PresetBrowserApp, BrowseOwnsTheBrowsersMenuWhileItIsActive) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "1");
    EXPECT_EQ(ask("PresetBrowser.pluginFilter().length"), "0") << "every module's categories";
    EXPECT_EQ(ask("(BRMenus.runCommand('presetBrowserListView'), PresetBrowser.viewMode())"), "1");
    EXPECT_EQ(ask("(BRMenus.runCommand('presetBrowserThumbnailView'), PresetBrowser.viewMode())"), "0");
    // On a category browse offers export and import.
    EXPECT_EQ(ask("PresetBrowser.select('Looks') && PresetBrowser.menuEntries().join('|')"),
              "exportCategory|importPresets");

    QTemporaryDir out(qEnvironmentVariable("SCALORA_TEST_TMP") + "/pbexport-XXXXXX");
    ASSERT_TRUE(out.isValid());
    ask("SXMainWindow.files.answerDialogs([])");
    EXPECT_EQ(ask("SXMainWindow.exportPresetCategoryTo('Looks', " + apptest::quoted(out.path()) + ")"), "0");
    // One package in a folder of the category's name, holding its preset in
    // the store's own format.
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Looks"});
    EXPECT_EQ(QDir(out.path() + "/Looks").entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"Looks.VXPreset"});
    EXPECT_EQ(ask("SXMainWindow.files.takeShownDialogs().join('|')"), "Success");
    ask("(SXMainWindow.files.answerDialogs([]), SXMainWindow.files.takeShownDialogs())");
    EXPECT_EQ(ask("SXMainWindow.exportPresetCategoryTo('No Such', " + apptest::quoted(out.path()) + ")"),
              "1016");
    EXPECT_EQ(ask("SXMainWindow.files.takeShownDialogs().join('|')"), "Export Category") << "told in words";
    EXPECT_EQ(
        ask("SXMainWindow.exportPresetCategoryTo('Looks', " + apptest::quoted(out.path() + "/missing") + ")"),
        "1202");
    EXPECT_EQ(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"Looks"})
        << "nothing partial";

    AppHost second({"--plugin=" + apptest::kResizeModule, photo});
    second.waitForExit(60000);
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "2");
    ask("GXPlugin.OnCancel()");
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "1");
    EXPECT_EQ(ask("PresetBrowser.pluginFilter().length"), "0");
    quit(app);
}

// A legacy effects preset imported from the Presets tab's context menu
// (Import Presets..., the file and the category chosen in their dialogs)
// becomes a preset of the chosen category under the file's name, and the
// report says one preset came in.
TEST_F(PresetBrowserApp, ImportPresetsConvertsALegacyEffectsPresetIntoTheChosenCategory) {
    const QString legacy = data.path() + "/Warm Film.VXEffects";
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                                "/tests/fixtures/presets/legacy/Warm Film.VXEffects",
                            legacy));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PresetBrowser.select('Looks') && PresetBrowser.menuEntries().join('|')"),
              "exportCategory|importPresets");
    const QString looks = ask("PresetBrowser.idOf('Looks')");
    ASSERT_FALSE(looks.isEmpty());
    ask("(SXMainWindow.files.answerDialogs([]), SXMainWindow.files.takeShownDialogs())");
    ask("SXMainWindow.files.answerValueDialogs([[" + apptest::quoted(legacy) + "], " +
        apptest::quoted(looks) + "])");
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('importPresets')"), "0");
    // The file and category dialogs, then the report (a new user's Getting
    // Started page, which a loaded start may show only now, aside).
    QStringList shown = ask("SXMainWindow.files.takeShownDialogs().join('|')").split('|');
    shown.removeAll("Getting Started");
    EXPECT_EQ(shown.join('|'), "Import Presets|Select Category|Preset Import");
    EXPECT_EQ(ask("(PresetBrowser.showTopLevel(), PresetBrowser.enterCategory('Looks') && "
                  "PresetBrowser.presets().join('|'))"),
              "Warm|Warm Film");
    quit(app);
}
