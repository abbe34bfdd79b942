// The resize module's menus in the real application through the test route,
// with three photos of a folder selected in browse and the current one open
// in the module: every enabled, visible entry of its menus is triggered and
// none may answer "not built" (1025) unless it waits for a subsystem this
// build does not have (listed below) or is an honest "not available" the
// README names; Export with Preset exports the current photo and the
// filmstrip's selection, with the settings sidecar beside each when the
// preset asks for it (the module's Delete, which acts on the filmstrip's photos,
// is covered by the controller's tests: this product's module shows no
// filmstrip); a ".VXResize" file named on the command line, in any case of
// its suffix, becomes a preset of the module; Edit > Keyboard Shortcuts...
// gives a command a key that its entry then carries, saved in the user's
// set. Run once with a new user's settings (no settings file) and once with
// the tests' usual settings. A new user saves the module's settings as a
// preset in a new category, exports it, deletes it and imports it back.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

QString jsQuoted(const QString& text) {
    QString t = text;
    t.replace('\\', "\\\\").replace('\'', "\\'");
    return "'" + t + "'";
}

QString freshFolder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name);
    return QDir::cleanPath(root.filePath(name));
}

QStringList makePhotos(const QString& folder, int count) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        QFile::copy(source, photos.last());
    }
    return photos;
}

QString jsList(const QStringList& paths) {
    QStringList q;
    for (const QString& p : paths)
        q << jsQuoted(p);
    return "[" + q.join(',') + "]";
}

// The two kinds of profile a run starts with.
enum class Profile { NewUser, Usual };

void prepare(Profile profile) {
    const QString ini = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini";
    QFile::remove(ini);
    if (profile == Profile::NewUser) return;
    QSettings s(ini, QSettings::IniFormat);
    s.setValue("SingleEditModePreference", false);
    s.setValue("ShowDocEditOptions", false);
    s.setValue("BrowseDoAutoAdvance", false);
    s.sync();
}

QStringList filesIn(const QString& dir, const QStringList& filters, int atLeast, int timeoutMs = 20000) {
    QElapsedTimer t;
    t.start();
    QStringList files;
    do {
        files = QDir(dir).entryList(filters, QDir::Files, QDir::Name);
        if (files.size() >= atLeast) break;
        QThread::msleep(100);
    } while (t.elapsed() < timeoutMs);
    return files;
}

// The log's lines after `from` characters that report "not built" (1025).
QStringList notBuiltSince(int from) {
    QStringList lines;
    for (const QString& line : AppHost::logText().mid(from).split('\n'))
        if (line.contains("(1025)") || line.contains(" 1025 ")) lines << line;
    return lines;
}

// Browse on a folder of three photos, all selected, the first opened in
// the resize module by browse's "Edit in Resize".
struct ModuleRun {
    QString folder;
    QStringList photos;
    std::unique_ptr<AppHost> app;

    ModuleRun(const QString& name, Profile profile, const QStringList& arguments = {}) {
        prepare(profile);
        folder = freshFolder(name);
        photos = makePhotos(folder, 3);
        app = std::make_unique<AppHost>(arguments);
    }
    ~ModuleRun() {
        if (app) quit(*app);
    }
    ::testing::AssertionResult enterWithSelection() {
        if (!app->waitForPong() || !waitFor("BRPlugin.isModuleActive()", "true"))
            return ::testing::AssertionFailure() << "browse did not start";
        if (ask("BRController.navigateToPath(" + jsQuoted(folder) + ")") != "0")
            return ::testing::AssertionFailure() << "no folder";
        if (ask("BRController.selectPaths(" + jsList(photos) + ")") != "3")
            return ::testing::AssertionFailure() << "not three selected";
        // The detail view brings the filmstrip with the folder's photos.
        if (ask("BRController.openDetailViewOnSelection()") != "true")
            return ::testing::AssertionFailure() << "no detail view";
        // A new user is asked how to open the photo: the answer is the
        // question's own default.
        ask("answerDialog({button: 'accept'})");
        ask("BRMenus.triggerItem(601)");
        if (!waitFor("GXPlugin.isModuleActive()", "true"))
            return ::testing::AssertionFailure() << "the module did not open";
        ask("answerDialog(null)");
        return ::testing::AssertionSuccess();
    }
};

// Entries whose command waits for a subsystem this build does not have, or
// says "not available" as the README names; each with what it waits for.
const struct {
    const char* path;
    const char* waitsFor;
} kNotInThisBuild[] = {
    {"Help/Scalora Online Help...", "the maker's web site (none in this build, as the README says)"},
    {"Help/Video Tutorials", "the maker's web site (none in this build, as the README says)"},
    {"Help/Provide Feedback...", "the maker's web site (none in this build, as the README says)"},
};

const char* waitsFor(const QString& path) {
    for (const auto& row : kNotInThisBuild)
        if (path == QLatin1String(row.path)) return row.waitsFor;
    return nullptr;
}

// Entries not triggered here: they end the session the sweep runs in, and
// their roads have tests of their own (Done and Cancel in the resize module
// tests, Exit in the quit tests).
bool endsTheRun(const QString& path) {
    return path == "File/Exit" || path.startsWith("File/Done") || path.startsWith("File/Cancel");
}

// The program runs from the build tree as scripts/run starts it: the
// build's data folder first, where its own pages (Help's learning page)
// are staged. Set here, not left to an earlier test of this program.
class ResizeMenusApp : public ::testing::TestWithParam<Profile> {
protected:
    void SetUp() override { qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share"); }
    void TearDown() override {
        if (mHadDataDirs)
            qputenv("XDG_DATA_DIRS", mDataDirs);
        else
            qunsetenv("XDG_DATA_DIRS");
    }

private:
    const bool mHadDataDirs = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray mDataDirs = qgetenv("XDG_DATA_DIRS");
};

} // namespace

TEST_P(ResizeMenusApp, EveryEnabledEntryReachesACommandThatIsBuilt) {
    ModuleRun r("resize-menus-sweep", GetParam());
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    const QStringList paths =
        ask("GXPlugin.enabledMenuItemPaths().join('\\n')").split('\n', Qt::SkipEmptyParts);
    ASSERT_GT(paths.size(), 30) << paths.join(", ").toStdString();
    QStringList failures;
    for (const QString& path : paths) {
        if (endsTheRun(path)) continue;
        const int before = int(AppHost::logText().size());
        // Whatever dialog the entry opens is closed without a choice.
        ask("answerDialog({button: 'reject'})");
        ASSERT_EQ(ask("GXPlugin.triggerMenuItem(" + jsQuoted(path) + ")"), "true") << path.toStdString();
        ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 10000)) << path.toStdString();
        ask("answerDialog(null)");
        const QStringList lines = notBuiltSince(before);
        if (!lines.isEmpty() && !waitsFor(path)) failures << path + ": " + lines.join(" | ");
    }
    EXPECT_TRUE(failures.isEmpty()) << failures.join('\n').toStdString();
}

TEST_P(ResizeMenusApp, ExportWithPresetExportsTheFilmstripSelectionWithSidecars) {
    ModuleRun r("resize-menus-export", GetParam());
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    const QString out = freshFolder("resize-menus-export-out");
    const QString id = ask("SXExportDialog.createPreset('{\"name\":\"Three\",\"fileType\":2,\"dest\":1,"
                           "\"createVarnelSidecar\":true,\"destFolder\":{\"path\":\"" +
                           out + "/\",\"folder\":true}}')");
    ASSERT_FALSE(id.isEmpty()) << AppHost::logText().toStdString();
    // The submenu lists it, and choosing it exports the three photos.
    const QStringList paths = ask("GXPlugin.enabledMenuItemPaths().join('\\n')").split('\n');
    ASSERT_TRUE(paths.contains("File/Export with Preset/Three")) << paths.join(", ").toStdString();
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('File/Export with Preset/Three')"), "true");
    // The current photo, and the filmstrip's other selected photos where the
    // module has a filmstrip (this product's resize module shows none, so
    // its selection is empty here; the controller's tests cover the rest).
    const int selected = std::max(1, ask("GXPlugin.filmstripSelectionCount()").toInt());
    const QStringList jpegs = filesIn(out, {"*.jpg"}, selected);
    EXPECT_EQ(jpegs.size(), selected) << jpegs.join(", ").toStdString() << AppHost::logText().toStdString();
    const QStringList sidecars = filesIn(out, {"*.varnel"}, selected);
    QStringList expected;
    for (const QString& jpeg : jpegs)
        expected << QFileInfo(jpeg).completeBaseName() + ".varnel";
    EXPECT_EQ(sidecars, expected) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("GXPlugin.isModuleActive()"), "true");
}

TEST_P(ResizeMenusApp, KeyboardShortcutsGiveACommandANewKeySavedInTheUsersSet) {
    ModuleRun r("resize-menus-keys", GetParam());
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    ask("answerDialog({fields: {mFilterLE: 'Export...', mKeySequenceEdit: 'Ctrl+Alt+J'}, button: 'Close'})");
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Edit/Keyboard Shortcuts...')"), "true");
    ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    EXPECT_TRUE(waitFor("GXPlugin.menuEntryShortcut(3)", "Ctrl+Alt+J")) << AppHost::logText().toStdString();
    // The user's set: "Shortcuts/Default.json" in the application-data folder.
    QString set;
    for (QDirIterator it(qEnvironmentVariable("XDG_DATA_HOME"), {"Default.json"}, QDir::Files,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString path = it.next();
        if (QFileInfo(path).dir().dirName() == "Shortcuts") set = path;
    }
    QFile file(set);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << set.toStdString();
    const QByteArray keys = file.readAll();
    EXPECT_EQ(QJsonDocument::fromJson(keys).object().value("text:Export...").toString(), "Ctrl+Alt+J")
        << keys.toStdString();
    EXPECT_FALSE(AppHost::logText().contains("showShortcutsDialog is not provided"));
    EXPECT_FALSE(AppHost::logText().contains("The shortcut manager is not available"));
}

TEST_P(ResizeMenusApp, AResizePresetFileInAnyCaseBecomesAPresetOfTheModule) {
    const QString dir = freshFolder("resize-menus-presets");
    // A preset the module itself writes: its settings dictionary.
    const QString plist =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<plist version=\"1.0\"><dict><key>author</key><string>Test</string></dict></plist>\n";
    QStringList files;
    for (const char* name : {"Poster.VXResize", "web.vxresize", "Mixed.VxReSiZe"}) {
        QFile f(dir + "/" + QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(plist.toUtf8());
        files << f.fileName();
    }
    // Not a preset: refused, said, and nothing of it lands in the library.
    QFile bad(dir + "/broken.VXResize");
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("not a property list");
    bad.close();
    files << bad.fileName();
    ModuleRun r("resize-menus-presets-photos", GetParam(), files);
    ASSERT_TRUE(r.app->waitForPong()) << AppHost::logText().toStdString();
    // The three join the library (a second run of this program's test
    // imports them again under new names, never over the first ones).
    QElapsedTimer t;
    t.start();
    QStringList names;
    do {
        names = ask("GXPlugin.presetLibraryNames().join(',')").split(',', Qt::SkipEmptyParts);
        if (names.size() >= 3) break;
        QThread::msleep(200);
    } while (t.elapsed() < 20000);
    for (const char* name : {"Imported Presets/Poster", "Imported Presets/web", "Imported Presets/Mixed"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name)))
            << name << " in " << names.join(',').toStdString();
    EXPECT_EQ(names.size() % 3, 0) << names.join(',').toStdString();
    EXPECT_FALSE(names.join(',').contains("broken"));
    // The broken file may be read after the good ones have joined.
    t.restart();
    while (!AppHost::logText().contains("broken.VXResize was not imported") && t.elapsed() < 20000)
        QThread::msleep(200);
    EXPECT_TRUE(AppHost::logText().contains("broken.VXResize was not imported"))
        << AppHost::logText().toStdString();
}

// A new user saves the module's settings as "Web 1200" in a new category
// "Web" (the save dialog answered through the seam): the preset browser
// lists it there, and the save is one undo step. Selected in the browser it
// is exported to a file, deleted after the question, and Import Preset
// reads the file back into "Web".
TEST(ResizePresetsApp, SaveExportDeleteAndImportAPresetOfTheModule) {
    ModuleRun r("resize-presets-save", Profile::NewUser);
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("GXPlugin.undoCount()"), "0");
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Web 1200', newCategory: 'Web'}])");
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Settings/Save Settings as Preset...')"), "true");
    ASSERT_TRUE(waitFor("PresetBrowser.categories().indexOf('Web') >= 0", "true"))
        << ask("PresetBrowser.categories().join(',')").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("GXPlugin.undoCount()"), "1");
    const QString category = ask("PresetBrowser.idOf('Web')");
    ASSERT_FALSE(category.isEmpty());
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Web')"), "true");
    ASSERT_TRUE(waitFor("PresetBrowser.presets().join(',')", "Web 1200")) << AppHost::logText().toStdString();

    // Export Preset acts on the preset selected in the browser.
    ASSERT_EQ(ask("PresetBrowser.select('Web 1200')"), "true");
    ASSERT_EQ(ask("GXPlugin.menuEntryEnabled(29)"), "true");
    const QString out = freshFolder("resize-presets-export");
    ask("SXMainWindow.files.answerSaveDialogs([" + jsQuoted(out + "/web-1200") + "])");
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Settings/Export Preset')"), "true");
    const QStringList exported = filesIn(out, {"*.vxrawresize"}, 1);
    ASSERT_EQ(exported, QStringList{"web-1200.vxrawresize"}) << AppHost::logText().toStdString();

    // Deleted after the question (answered Yes), then imported from the file
    // into "Web" again.
    ask("answerDialog({button: 'Yes'})");
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Settings/Delete Preset')"), "true");
    ASSERT_TRUE(waitFor("PresetBrowser.presets().length", "0")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    ask("SXMainWindow.files.answerValueDialogs([[" + jsQuoted(out + "/web-1200.vxrawresize") + "], " +
        jsQuoted(category) + "])");
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Settings/Import Preset')"), "true");
    ASSERT_TRUE(waitFor("(PresetBrowser.showTopLevel(), PresetBrowser.enterCategory('Web'), "
                        "PresetBrowser.presets().join(','))",
                        "Web 1200"))
        << ask("PresetBrowser.currentCategory() + ': ' + PresetBrowser.presets().join(',') + ' / ' + "
               "PresetBrowser.categories().join(',')")
               .toStdString()
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([])");
    EXPECT_EQ(ask("GXPlugin.isModuleActive()"), "true");
}

// Under an X server (SCALORA_SHOTS_DIR set, SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run): the shortcuts dialog photographed after a key was
// assigned, then the key pressed for real on the display (XTest through
// SCALORA_KEY_TOOL, e.g. tests/support/xkey.py) does what the entry does.
TEST(ResizeMenusShots, TheShortcutsDialogAssignsAKeyThatThenWorks) {
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    const QString keyTool = qEnvironmentVariable("SCALORA_KEY_TOOL");
    if (shots.isEmpty() || qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") != "xcb")
        GTEST_SKIP() << "needs SCALORA_SHOTS_DIR and an X server";
    ModuleRun r("resize-menus-shots", Profile::NewUser);
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    QThread::msleep(1500);
    // The dialog runs for real on the display; then Window > Hide Panels
    // (entry 52) gets Ctrl+Alt+J in it, typed into its fields.
    ASSERT_EQ(ask("GXPlugin.triggerMenuItem('Edit/Keyboard Shortcuts...')"), "true");
    QThread::msleep(1500);
    ask("answerDialog({fields: {mFilterLE: 'Hide Panels', mKeySequenceEdit: 'Ctrl+Alt+J'}, button: "
        "'Assign'})");
    ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0"));
    QThread::msleep(1500);
    QProcess::execute("import", {"-window", "root", shots + "/shortcuts-dialog.png"});
    ask("answerDialog({button: 'Close'})");
    ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0"));
    EXPECT_TRUE(waitFor("GXPlugin.menuEntryShortcut(52)", "Ctrl+Alt+J"));
    EXPECT_EQ(ask("GXPlugin.menuEntryChecked(52)"), "false") << "panels shown before the key";
    QThread::msleep(800);
    QProcess::execute("import", {"-window", "root", shots + "/before-key.png"});
    if (!keyTool.isEmpty()) {
        QProcess::execute(keyTool, {"ctrl", "alt", "j"});
        EXPECT_TRUE(waitFor("GXPlugin.menuEntryChecked(52)", "true", 5000)) << "the key hid the panels";
        QThread::msleep(800);
        QProcess::execute("import", {"-window", "root", shots + "/after-key.png"});
    }
}

// A new user's Edit in Resize from browse (the menu entry clicks the
// module's button, the road the Resize button and the context menu take):
// the edit-options question is asked once; its accept opens the photo in
// the resize module, its Cancel opens nothing and logs no failure.
TEST(ResizeMenusAppNewUser, EditInResizeAsksOnceThenOpensOnAcceptAndNothingOnCancel) {
    const struct {
        const char* name;
        int selected;
        const char* answer;
    } kRoads[] = {
        {"one photo, accepted", 1, "accept"},
        {"three photos, accepted", 3, "accept"},
        {"one photo, cancelled", 1, "reject"},
        {"three photos, cancelled", 3, "reject"},
    };
    for (const auto& road : kRoads) {
        SCOPED_TRACE(road.name);
        ModuleRun r("resize-menus-editin", Profile::NewUser);
        ASSERT_TRUE(r.app->waitForPong() && waitFor("BRPlugin.isModuleActive()", "true"));
        ASSERT_EQ(ask("BRController.navigateToPath(" + jsQuoted(r.folder) + ")"), "0");
        const QStringList chosen = r.photos.mid(0, road.selected);
        ASSERT_TRUE(
            waitFor("BRController.selectPaths(" + jsList(chosen) + ")", QString::number(road.selected)))
            << AppHost::logText().right(3000).toStdString();
        ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
        const int from = AppHost::logText().size();
        ask(QString("answerDialog({button: '%1'})").arg(road.answer));
        ask("BRMenus.triggerItem(601)");
        const bool accepted = QLatin1String(road.answer) == "accept";
        if (accepted) {
            ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
            EXPECT_EQ(ask("SXMainWindow.files.documentCount()"), "1");
            EXPECT_TRUE(ask("SXMainWindow.files.documentPaths().join('|')").contains(r.folder + "/IMG_"));
        } else {
            ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0"));
            QThread::msleep(500);
            EXPECT_EQ(ask("GXPlugin.isModuleActive()"), "false");
            EXPECT_EQ(ask("BRPlugin.isModuleActive()"), "true");
            EXPECT_EQ(ask("SXMainWindow.files.documentCount()"), "0");
        }
        ask("answerDialog(null)");
        const QString log = AppHost::logText().mid(from);
        EXPECT_EQ(log.count("Answered dialog \"Edit In"), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("[error]")) << log.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Profiles, ResizeMenusApp, ::testing::Values(Profile::NewUser, Profile::Usual),
                         [](const ::testing::TestParamInfo<Profile>& info) {
                             return info.param == Profile::NewUser ? "NewUser" : "UsualSettings";
                         });

// A new user finds the factory presets in the module's Presets tab, and
// "Enlarge to 200 %" doubles the photo it is applied to (whatever photo
// the preset was made on), as one undo step.
TEST(ResizePresetsApp, ANewUserAppliesAFactoryPresetInPercent) {
    // The program run from the build tree: its data folder first, as
    // scripts/run has it.
    struct Restore {
        const bool had = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
        const QByteArray old = qgetenv("XDG_DATA_DIRS");
        ~Restore() { had ? void(qputenv("XDG_DATA_DIRS", old)) : void(qunsetenv("XDG_DATA_DIRS")); }
    } restore;
    qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share");
    ModuleRun r("resize-presets-factory", Profile::NewUser);
    ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PresetBrowser.categories().indexOf('Resize') >= 0", "true"))
        << ask("PresetBrowser.categories().join(',')").toStdString() << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Resize')"), "true");
    ASSERT_TRUE(
        waitFor("PresetBrowser.presets().join(',')", "Enlarge to 200 %,Enlarge to 400 %,Reduce to 50 %"))
        << AppHost::logText().toStdString();
    const QStringList before = ask("GXPlugin.outputSize()").split('x');
    ASSERT_EQ(before.size(), 2);
    ASSERT_EQ(ask("PresetBrowser.apply('Enlarge to 200 %')"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("GXPlugin.outputSize()"),
              QString("%1x%2").arg(before[0].toInt() * 2).arg(before[1].toInt() * 2));
    EXPECT_EQ(ask("GXPlugin.undoCount()"), "1");
    ASSERT_EQ(ask("PresetBrowser.apply('Reduce to 50 %')"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("GXPlugin.outputSize()"),
              QString("%1x%2").arg(before[0].toInt() / 2).arg(before[1].toInt() / 2));
}

// The resize module in another language: its panes' headers, its menu bar
// and its Cancel and Done read in that language. Before, the headers showed
// the bundles' English names in every language (only the Window menu's
// entries for them were translated).
TEST(ResizeMenusAppLanguages, ThePanesAndMenusSpeakTheStartsLanguage) {
    const struct {
        const char* option;
        const char* headers; // Pixel Dimensions, Document Size, Algorithm, Sharpening, Film Grain, Tiling,
                             // Gallery Wrap
        const char* titles;
    } rows[] = {
        {"--german", "Pixelmaße,Dokumentgröße,Algorithmus,Schärfen,Filmkorn,Kacheln,Galerie-Umschlag",
         "Datei,Bearbeiten,Einstellungen,Ansicht,Fenster,Hilfe"},
        {"--french",
         "Dimensions en pixels,Taille du document,Algorithme,Accentuation,Grain de film,Mosaïque,"
         "Bords de galerie",
         "Fichier,Édition,Réglages,Affichage,Fenêtre,Aide"},
        {"--russian",
         "Размер в пикселях,Размер документа,Алгоритм,Повышение резкости,Зернистость пленки,"
         "Разбиение на части,Галерейная натяжка",
         "Файл,Правка,Настройки,Вид,Окно,Справка"},
        {"--japanese",
         "ピクセル数,ドキュメントのサイズ,アルゴリズム,シャープ,フィルム粒子,タイリング,ギャラリーラップ",
         "ファイル,編集,設定,表示,ウィンドウ,ヘルプ"},
        {"--chinese", "像素大小,文档大小,算法,锐化,胶片颗粒,拼贴,画廊包边", "文件,编辑,设置,视图,窗口,帮助"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        ModuleRun r("resize-languages", Profile::Usual, {QString::fromLatin1(row.option)});
        ASSERT_TRUE(r.enterWithSelection()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("GXPlugin.paneHeaderNames().length", "7")) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("GXPlugin.paneHeaderNames().join(',')").toStdString(), row.headers);
        EXPECT_EQ(ask("GXPlugin.menuBarTitles().join(',')").toStdString(), row.titles);
    }
}
