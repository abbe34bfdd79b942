// The browse menu bar in the real application, through the test route: the
// product's menus in order with every item's identifier, keys and state as
// tables; every item reaching the command it names; every enabled item
// triggered for real over six selected photos, none answering "not built"
// unless it waits for a subsystem this build lacks; the Window items
// turning their panes over; refresh tables over selections and views; Undo
// following a push while the menu is closed; the same menus back after a
// visit to the resize module; a user's key in place of a default, kept
// across a restart. With SCALORA_SHOTS_DIR (and an X
// server: SCALORA_TEST_APP_PLATFORM=xcb under xvfb-run) the File menu is
// photographed open.

#include "apphost.h"
#include "apptestfiles.h"
#include "browsemenusweep.h"
#include "lernixlessons.h"
#include "menusweep.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <chrono>
#include <functional>
#include <future>
#include <iostream>
#include <utility>

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseDoAutoAdvance", false);
    ini.sync();
}

QStringList makePhotos(const QString& name, int count) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath(name);
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (int i = 0; i < count; ++i) {
        photos << root.filePath(name + QString("/IMG_%1.jpg").arg(i));
        QFile::copy(source, photos.last());
    }
    return photos;
}

QString jsList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

// "id|text|keys|state|command" rows of a menu; the identifiers in order.
QStringList idsOf(const QString& table) {
    QStringList ids;
    for (const QString& row : table.split('\n', Qt::SkipEmptyParts))
        ids << row.section('|', 0, 0);
    return ids;
}

// The states of items after a menu's refresh, e.g. "9:e v,19:e v".
QString statesAfterRefresh(int menu, const QList<int>& ids) {
    QStringList parts;
    for (int id : ids)
        parts << QString("'%1:' + BRMenus.itemState(%1)").arg(id);
    return ask("(BRMenus.refreshMenu(" + QString::number(menu) + "), " + parts.join(" + ',' + ") + ")");
}

struct MenusRun {
    std::unique_ptr<AppHost> app;
    bool started = false;
    MenusRun() {
        prepareSettings();
        app = std::make_unique<AppHost>();
        started = app->waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                  waitFor("typeof BRMenus", "object");
    }
    ~MenusRun() {
        if (app) quit(*app);
    }
};

TEST(ScaloraBrowseMenus, TheMenuBarItsTablesAndEveryItemsCommand) {
    MenusRun r;
    ASSERT_TRUE(r.started) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')"), "File,Edit,Album,Photo,View,Window,Help");
    EXPECT_EQ(ask("BRMenus.buildCount()"), "1");
    const char* names[] = {"File", "Edit", "Album", "Photo", "", "", "View", "Window", "Help"};
    for (int m = 0; m < 9; ++m) {
        const QString table = ask("BRMenus.menuTable(" + QString::number(m) + ")");
        if (table.isEmpty()) continue;
        std::cout << "---- " << names[m] << " (menu " << m << ")\n" << table.toStdString() << "\n";
    }
    EXPECT_EQ(idsOf(ask("BRMenus.menuTable(0)")).filter(QRegExp("^[0-9]$|^[0-9][0-9]$")),
              (QStringList{"1", "2", "3", "5", "6", "7", "8", "9", "12", "14", "19", "20", "21", "22", "24",
                           "23", "25"}));
    EXPECT_EQ(ask("BRMenus.itemShortcut(9)"), "Ctrl+Shift+E");
    // The Album menu: albums, then smart albums (made and edited through
    // their dialog), then Remove From Album.
    EXPECT_EQ(idsOf(ask("BRMenus.menuTable(2)")).filter(QRegExp("^[0-9]+$")),
              (QStringList{"39", "41", "42", "40", "179", "43"}));
    EXPECT_EQ(ask("BRMenus.itemText(40)"), "New Smart Album...");
    EXPECT_EQ(ask("BRMenus.itemText(179)"), "Edit Smart Album...");
    // One key, one command: Del is Edit > Delete's alone; in an album
    // Backspace removes from it. F is the filmstrip view's, Shift+J the focus
    // mask's.
    QMap<QString, QStringList> byKey;
    for (int m = 0; m < 9; ++m)
        for (const QString& row :
             ask("BRMenus.menuTable(" + QString::number(m) + ")").split('\n', Qt::SkipEmptyParts)) {
            const QStringList f = row.split('|');
            if (f.size() >= 5 && !f[2].isEmpty() && f[0] != "-1") byKey[f[2]] << f[0] + " " + f[1];
        }
    for (const char* key : {"Del", "Backspace", "F", "Shift+J"})
        EXPECT_EQ(byKey.value(key).size(), 1) << key << ": " << byKey.value(key).join(", ").toStdString();
    EXPECT_EQ(ask("BRMenus.itemShortcut(35)"), "Del");
    EXPECT_EQ(ask("BRMenus.itemShortcut(43)"), "Backspace");
    // The first item without a fixed number: the resize module's button.
    EXPECT_EQ(ask("BRMenus.itemText(601)"), "Edit in Resize");
    EXPECT_EQ(ask("BRMenus.itemState(601)"), "- v") << "nothing selected";
    // Installed with the state of now: outside an album Remove From Album
    // leaves the Delete key to Delete.
    EXPECT_EQ(ask("BRMenus.itemState(43)"), "- v");
    EXPECT_EQ(ask("BRMenus.itemState(26)"), "- v");
    EXPECT_EQ(ask("BRMenus.itemText(12)"), "Resize Single Photo...");
    EXPECT_EQ(ask("BRMenus.menuTable(5)"), "") << "no cloud-sync menu in this product";

    // Every item reaches its command (dry run: recorded, not run).
    const QString smoke =
        ask("(function() { BRMenus.setCommandDryRun(true); var bad = []; var n = 0;"
            " for (var m = 0; m < 9; ++m) { var t = BRMenus.menuTable(m); if (!t) continue;"
            "  var rows = t.split('\\n');"
            "  for (var i = 0; i < rows.length; ++i) { var f = rows[i].split('|'); var cmd = f[4];"
            "   if (!cmd || f[0] == '-1' || f.length > 5 || cmd.indexOf('BRController::onMenu') == 0 || cmd "
            "== 'editIn') "
            "continue;"
            "   BRMenus.triggerItem(parseInt(f[0])); var got = BRMenus.takeRecordedCommands().join(',');"
            "   if (got != cmd) bad.push(f[0] + ':' + got + '!=' + cmd); ++n; } }"
            " BRMenus.setCommandDryRun(false); return n + ' ' + bad.join(';'); })()");
    std::cout << "smoke: " << smoke.toStdString() << "\n";
    EXPECT_TRUE(smoke.endsWith(' ')) << smoke.toStdString();
    EXPECT_GT(smoke.section(' ', 0, 0).toInt(), 80) << smoke.toStdString();

    // The File menu open, photographed.
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty() && qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == "xcb") {
        QDir().mkpath(shots);
        EXPECT_TRUE(waitFor("BRMenus.popupMenu(0)", "true", 5000));
        QThread::msleep(700);
        EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/browse-file-menu.png"}), 0);
        ask("BRMenus.closeMenus()");
    }
}

TEST(ScaloraBrowseMenus, EveryEnabledItemRunsOverSixOneAndNoPhotosAsANewUser) {
    // No settings file: a new user.
    const QStringList photos = makePhotos("sweep/shoot", 6);
    const QString folder = QFileInfo(photos.first()).path();
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "6"))
        << AppHost::logText().toStdString();
    // The photos selected for the sweep: all six, then one, then none.
    int selected = 6;
    auto reselect = [&] {
        ask("BRController.switchToViewMode(0)");
        const QStringList chosen = photos.mid(0, selected);
        if (selected == 0) {
            ask("BRController.selectNone()");
            return;
        }
        if (ask("BRController.selectPaths(" + jsList(chosen) + ")") != QString::number(selected)) {
            ask("BRController.openFolderInGrid('" + folder + "')");
            ask("BRController.selectPaths(" + jsList(chosen) + ")");
        }
    };
    reselect();
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 30000))
        << "the previews of the selection: " << AppHost::logText().toStdString();

    // The Window items turn their panes over, and back.
    const int keywordList =
        ask("(function() { for (var m = 0; m < 9; ++m) { BRMenus.refreshMenu(m);"
            " var rows = BRMenus.menuTable(m).split('\\n'); for (var i = 0; i < rows.length; ++i) {"
            " var f = rows[i].split('|'); if (f[4] == 'toggleKeywordsPane') return f[0]; } } return -1; })()")
            .toInt();
    ASSERT_GT(keywordList, 0) << "Window > Keyword List";
    const struct {
        int item;
        const char* pane;
    } panes[] = {{141, "BRFoldersPane"}, {142, "BRAlbumsPane"},   {143, "BRFilterPane"},
                 {145, "BRRecentPane"},  {147, "BRMetaDataPane"}, {keywordList, "BRKeywordsPane"}};
    for (const auto& p : panes) {
        const QString before = ask(QString("BRController.paneState('%1')").arg(p.pane));
        ASSERT_TRUE(before == "expanded" || before == "collapsed") << p.pane << ": " << before.toStdString();
        const QString other = before == "expanded" ? "collapsed" : "expanded";
        ask(QString("BRMenus.triggerItem(%1)").arg(p.item));
        EXPECT_EQ(ask(QString("BRController.paneState('%1')").arg(p.pane)), other) << p.pane;
        ask(QString("BRMenus.triggerItem(%1)").arg(p.item));
        EXPECT_EQ(ask(QString("BRController.paneState('%1')").arg(p.pane)), before) << p.pane;
    }

    // Each item with several photos, with one and with nothing selected:
    // every one answers in the window or says why it cannot.
    browsemenusweep::sweepWithSixOneAndNone(photos, folder);
    // The right-click menu of the grid and of the detail view the same way.
    // Delete and Rename take the photos away; Send to and Publish hand them
    // to other programs, whose own tests cover them.
    const QStringList handedAway = {"ctxDelete", "ctxRename", "Send to Other Application...", "ctxPublish*"};
    browsemenusweep::sweepContextMenuWithSixOneAndNone(photos, folder, handedAway);
    browsemenusweep::sweepContextMenuWithSixOneAndNone(photos, folder, handedAway, true);
    quit(app);
    // The sweep folded panes and changed views: the next test meets a new
    // user's window.
    apptest::freshProfile();
}

// The items whose whole effect used to be unseen now answer in the
// window, each as a new user meets it: Group RAW+JPG, Auto Advance and
// Refresh Preview say what they did; Browse Pictures without a Pictures
// folder says it shows the home folder; Add Cataloged Folder... with a
// photo selected asks which folder to catalog; Export with Previous before
// any export is off and says why; Copy says what it copied; Window > Info
// folds the Info pane; Select All, Select None, Copy and Set Location are off
// with a reason where they would change nothing. Before, each did its work
// (or nothing) without a word.
TEST(ScaloraBrowseMenus, ItemsWithoutAVisibleAnswerNowAnswerInTheWindow) {
    apptest::freshProfile();
    const QStringList photos = makePhotos("answers/shoot", 2);
    const QString folder = QFileInfo(photos.first()).path();
    // No Pictures folder in this home.
    QDir(qEnvironmentVariable("HOME") + "/Pictures").removeRecursively();
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "2"))
        << AppHost::logText().toStdString();
    const auto trigger = [](int id) {
        for (int m = 0; m < 9; ++m)
            ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
        return ask(QString("BRMenus.triggerItem(%1)").arg(id));
    };
    const struct {
        int item;
        const char* what;
        const char* notice; // the start of the notice shown
    } notices[] = {
        {14, "Group RAW+JPG", "RAW+JPG pairs are"},
        {50, "Auto Advance", "Auto Advance o"},
        {59, "Refresh Preview", "Refreshing the preview of 1 photo"},
    };
    for (const auto& row : notices) {
        SCOPED_TRACE(row.what);
        ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos.mid(0, 1)) + ")"), "1");
        ASSERT_EQ(trigger(row.item), "true");
        EXPECT_TRUE(ask("notice()").startsWith(row.notice)) << ask("notice()").toStdString();
    }
    // One photo is counted in the singular, from the English plural forms
    // (it read "1 photo(s)").
    EXPECT_EQ(ask("notice()"), "Refreshing the preview of 1 photo");

    // Copy says what the clipboard holds; Window > Info folds the Info pane
    // under its tabs and unfolds it.
    ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos) + ")"), "2");
    ASSERT_EQ(trigger(31), "true");
    EXPECT_TRUE(ask("notice()").startsWith("2 items copied")) << ask("notice()").toStdString();
    EXPECT_TRUE(ask("SXTools.navigatorRoom()").contains("\"shown\":true"))
        << ask("SXTools.navigatorRoom()").toStdString();
    ASSERT_EQ(trigger(146), "true");
    EXPECT_TRUE(ask("SXTools.navigatorRoom()").contains("\"shown\":false"))
        << ask("SXTools.navigatorRoom()").toStdString();
    ASSERT_EQ(trigger(146), "true");
    EXPECT_TRUE(ask("SXTools.navigatorRoom()").contains("\"shown\":true"));
    // What would change nothing is off and says why: Select All with every
    // photo selected; Select None, Copy and Set Location with none.
    for (int m = 0; m < 10; ++m)
        ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
    EXPECT_EQ(ask("BRMenus.itemState(28)"), "- v");
    EXPECT_EQ(ask("BRMenus.itemToolTip(28)"), "Everything here is selected already");
    ask("BRController.selectNone()");
    for (int m = 0; m < 10; ++m)
        ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
    const struct {
        int item;
        const char* why;
    } off[] = {{29, "Nothing is selected"},
               {31, "Select the photos to copy"},
               {54, "Select the photos whose location to set"}};
    for (const auto& row : off) {
        EXPECT_EQ(ask(QString("BRMenus.itemState(%1)").arg(row.item)), "- v") << row.why;
        EXPECT_EQ(ask(QString("BRMenus.itemToolTip(%1)").arg(row.item)), row.why);
    }

    // Add Cataloged Folder... over a photo: the folder question (answered
    // with nothing: cancelled).
    ask("BRFoldersPane.answerFolderChoosers([''])");
    ASSERT_EQ(trigger(5), "true");
    EXPECT_EQ(ask("BRFoldersPane.takeAskedChoosers().join('|')"), "Select Folder to Catalog");
    ask("BRFoldersPane.answerFolderChoosers([])");

    // Export with Previous before any export: off, saying why; run anyway
    // (its key), it says how to begin.
    ask("BRMenus.refreshMenu(0)");
    EXPECT_EQ(ask("BRMenus.itemState(21)"), "- v");
    EXPECT_EQ(ask("BRMenus.itemToolTip(21)"), "Nothing has been exported yet: choose Export... first");
    ask("BRMenus.runCommand('exportWithPrevious')");
    EXPECT_TRUE(AppHost::logText().contains("\"Export with Previous\" / \"Nothing has been exported yet"))
        << AppHost::logText().right(2000).toStdString();
    ask("BRController.selectNone()");
    ask("BRMenus.refreshMenu(0)");
    EXPECT_EQ(ask("BRMenus.itemState(21)"), "- v") << "nothing selected";

    // Browse Pictures without a Pictures folder: the home folder, said.
    ASSERT_EQ(trigger(2), "true");
    EXPECT_TRUE(waitFor("BRController.currentFolder()", QDir::cleanPath(QDir::homePath())) ||
                waitFor("BRController.currentFolder()", qEnvironmentVariable("HOME")))
        << ask("BRController.currentFolder()").toStdString();
    EXPECT_TRUE(ask("notice()").startsWith("There is no Pictures folder")) << ask("notice()").toStdString();
}

// File > Export... over six selected photos opens the export dialog, whose
// answers tick a preset; the six files are written and the window says
// where. Export with Previous then repeats the export without a dialog. A
// new user's settings.
TEST(ScaloraBrowseMenus, ExportFromTheFileMenuAndExportWithPreviousRepeatsIt) {
    const QStringList photos = makePhotos("export/shoot", 6);
    const QString out = qEnvironmentVariable("SCALORA_TEST_TMP") + "/export/web";
    QDir().mkpath(out);
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    ASSERT_NE(ask("SXExportDialog.createPreset('{\"name\":\"Web\",\"fileType\":2,\"dest\":1,"
                  "\"destFolder\":{\"path\":\"" +
                  out + "/\",\"folder\":true}}')"),
              "");
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + QFileInfo(photos.first()).path() + "')", "6"));
    ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos) + ")"), "6");
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 30000));
    auto written = [&out] { return QDir(out).entryList({"IMG_*.jpg"}, QDir::Files, QDir::Name); };
    auto waitForSix = [&] {
        for (int i = 0; i < 300 && written().size() < 6; ++i)
            QThread::msleep(100);
        return written().size();
    };

    // With SCALORA_SHOTS_DIR under an X server the dialog is photographed
    // open first: the menu item runs the dialog's loop, in which the
    // answers are armed.
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty() && qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == "xcb") {
        QDir().mkpath(shots);
        auto opened = std::async(std::launch::async, [] { return ask("BRMenus.triggerItem(19)"); });
        QThread::msleep(4000);
        EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/browse-export-dialog.png"}), 0);
        EXPECT_EQ(ask("SXExportDialog.answerNextDialog('{\"check\":[\"Web\"]}')"), "true");
        opened.wait_for(std::chrono::seconds(120));
    } else {
        EXPECT_EQ(ask("SXExportDialog.answerNextDialog('{\"check\":[\"Web\"]}')"), "true");
        ask("BRMenus.triggerItem(19)");
    }
    EXPECT_TRUE(waitFor("SXExportDialog.nextDialogAnswered()", "true"))
        << ask("SXExportDialog.nextDialogProblems()").toStdString();
    EXPECT_EQ(waitForSix(), 6) << ask("SXExportDialog.nextDialogProblems()").toStdString()
                               << AppHost::logText().toStdString();
    for (const QString& name : written())
        EXPECT_TRUE(QImage(out + "/" + name).width() > 0) << name.toStdString();
    // The run says in the window that it ended and where the files went
    // (before, a batch export from browse ended without a word).
    const QString told = QString("6 photos were exported to %1.").arg(QDir::toNativeSeparators(out));
    EXPECT_TRUE(waitFor("notice()", told)) << ask("notice()").toStdString();

    // Again with the same preset, no dialog.
    for (const QString& name : written())
        QFile::remove(out + "/" + name);
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(21))", "e v"));
    ask("BRMenus.triggerItem(21)");
    EXPECT_EQ(waitForSix(), 6) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("notice()", told)) << ask("notice()").toStdString();
    quit(app);
}

// Six of seven photos selected in the grid, File > Export... into a
// subfolder of the shown folder; then the folder changes on disk (a photo
// removed, one saved) and the grid reads it again each time: the six stay
// selected ("6 Selected - 7 Total" did become "6 Items"), and the header
// counts what is there.
TEST(ScaloraBrowseMenus, TheSelectionOutlivesAReReadOfTheShownFolderAfterAnExport) {
    QStringList photos = makePhotos("keepselection/shoot", 7);
    // One photo is not selected.
    const QString spare = photos.takeLast();
    const QString shoot = QDir::cleanPath(QFileInfo(photos.first()).path());
    const QString out = shoot + "/web";
    QDir().mkpath(out);
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    ASSERT_NE(ask("SXExportDialog.createPreset('{\"name\":\"Beside\",\"fileType\":2,\"dest\":1,"
                  "\"destFolder\":{\"path\":\"" +
                  out + "/\",\"folder\":true}}')"),
              "");
    // Shown as a user opens it (the folder is watched then).
    ASSERT_TRUE(waitFor("BRController.navigateToPath('" + shoot + "')", "0"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.currentFolder()", shoot));
    ASSERT_TRUE(waitFor("BRController.previewWatchState().watched.indexOf('" + shoot + "') >= 0", "true"))
        << ask("BRController.previewWatchState().watched.join('|')").toStdString();
    ASSERT_TRUE(waitFor("/ \\d+ (Total|Items)$/.test(BRController.statusText())", "true", 30000))
        << ask("BRController.statusText()").toStdString();
    // The header's total ("N Selected - N Total", or "N Items" with
    // nothing selected): the seven photos and the subfolder.
    auto total = [] {
        const auto m = QRegularExpression("(\\d+) (Total|Items)$").match(ask("BRController.statusText()"));
        return m.hasMatch() ? m.captured(1).toInt() : -1;
    };
    ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos) + ")"), "6");
    const int shown = total();
    ASSERT_GE(shown, 7);
    ASSERT_EQ(ask("BRController.statusText()"), QString("6 Selected - %1 Total").arg(shown));
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 30000));

    EXPECT_EQ(ask("SXExportDialog.answerNextDialog('{\"check\":[\"Beside\"]}')"), "true");
    ask("BRMenus.triggerItem(19)");
    EXPECT_TRUE(waitFor("SXExportDialog.nextDialogAnswered()", "true"))
        << ask("SXExportDialog.nextDialogProblems()").toStdString();
    for (int i = 0; i < 300 && QDir(out).entryList({"IMG_*.jpg"}, QDir::Files).size() < 6; ++i)
        QThread::msleep(100);
    ASSERT_EQ(QDir(out).entryList({"IMG_*.jpg"}, QDir::Files).size(), 6) << AppHost::logText().toStdString();
    // The watcher's delay and the grid's refresh after the export.
    QThread::msleep(3500);
    EXPECT_EQ(ask("BRController.statusText()").toStdString(),
              QString("6 Selected - %1 Total").arg(shown).toStdString());

    // The shown folder changes on disk as another program changes it: the
    // grid reads it again each time; the six stay selected, the header
    // counts what is there.
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    const struct {
        const char* what;
        std::function<bool()> change;
        int total;
    } changes[] = {
        {"an unselected photo removed", [&] { return QFile::remove(spare); }, shown - 1},
        {"a photo saved", [&] { return QFile::copy(source, shoot + "/new.jpg"); }, shown},
    };
    for (const auto& step : changes) {
        const int callbacks = ask("BRController.previewWatchState().callbacks").toInt();
        ASSERT_TRUE(step.change()) << step.what;
        ASSERT_TRUE(waitFor("BRController.previewWatchState().callbacks > " + QString::number(callbacks),
                            "true", 30000))
            << step.what;
        for (int i = 0; i < 150 && total() != step.total; ++i)
            QThread::msleep(100);
        // The grid's refresh after the catalog's records.
        QThread::msleep(1500);
        EXPECT_EQ(ask("BRController.statusText()").toStdString(),
                  QString("6 Selected - %1 Total").arg(step.total).toStdString())
            << step.what;
    }
    QStringList selected = ask("BRController.selectedPaths().join('|')").split('|');
    QStringList expected;
    for (const QString& photo : photos)
        expected << QDir::cleanPath(photo);
    selected.sort();
    expected.sort();
    EXPECT_EQ(selected.join('\n').toStdString(), expected.join('\n').toStdString());
    quit(app);
}

// File > Back Up Data... writes the catalog's backup into the chosen
// folder; File > Restore Data... brings it back and ends the application
// (the restored catalog is read at the next start), which then shows the
// photos again. A new user's settings.
TEST(ScaloraBrowseMenus, BackUpThenRestoreDataRoundTripsTheCatalog) {
    const QStringList photos = makePhotos("backup/shoot", 6);
    const QString folder = QFileInfo(photos.first()).path();
    const QString pictures = qEnvironmentVariable("HOME") + "/Pictures";
    QDir().mkpath(pictures); // where the backup dialog starts
    QString archive;
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                    waitFor("typeof BRMenus", "object"))
            << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "6"));
        ask("answerDialog({button: 'accept'})");
        ask("BRMenus.triggerItem(23)");
        ask("answerDialog(null)");
        const QStringList made = QDir(pictures).entryList({"*.vxbackup"}, QDir::Files);
        ASSERT_EQ(made.size(), 1) << AppHost::logText().toStdString();
        archive = pictures + "/" + made.first();
        EXPECT_GT(QFileInfo(archive).size(), 0);

        for (int i = 0; i < 4; ++i)
            ask("answerDialog({button: 'accept'})");
        auto restored = std::async(std::launch::async, [] { return ask("BRMenus.triggerItem(24)"); });
        int code = -1;
        EXPECT_TRUE(app.waitForExit(60000, &code)) << AppHost::logText().toStdString();
        EXPECT_EQ(code, 0);
        restored.wait_for(std::chrono::seconds(10));
        EXPECT_TRUE(AppHost::logText().contains("Using the backup located at " + archive))
            << AppHost::logText().toStdString();
    }
    AppHost again;
    ASSERT_TRUE(again.waitForPong() && waitFor("BRController.isControllerActive()", "true"))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "6"));
    quit(again);
}

// A preference changed in the Preferences dialog reaches browse at once:
// the grid's scrolling controls and the legacy browse tab.
TEST(ScaloraBrowseMenus, APreferenceChangedInTheDialogReachesBrowseAtOnce) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    const QString before = ask("BRController.gridScrollingOption()");
    ASSERT_NE(before, "-1");
    const int wanted = before == "1" ? 0 : 1;
    ask(QString("answerDialog({fields: {mScrollingControlsComboBox: %1, mCheckboxLegacyBrowseTab: true}, "
                "button: 'OK'})")
            .arg(wanted));
    ask("BRMenus.triggerItem(37)");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0");
    EXPECT_TRUE(waitFor("BRController.gridScrollingOption()", QString::number(wanted), 5000))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("BRController.selectedHostTab()", "Browse", 5000));
    quit(app);
}

TEST(ScaloraBrowseMenus, RefreshTablesUndoFollowingAPushAndTheSameMenusAfterAModuleVisit) {
    const QStringList photos = makePhotos("menus/shoot", 3);
    MenusRun r;
    ASSERT_TRUE(r.started) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + QFileInfo(photos.first()).path() + "')", "3"))
        << AppHost::logText().toStdString();
    const QString identity = ask("BRMenus.menuIdentity()");

    // File: Quick Export (9), Export (19), Print (22); Edit: Deselect (30),
    // Delete (35); Photo: rating (45), rotate (51), capture date (53); View:
    // Photo View (97), Compare View (99); Window: Start Slideshow (134).
    struct Row {
        const char* selection;
        int count;
        const char* file;
        const char* edit;
        const char* photo;
        const char* view;
        const char* window;
    } rows[] = {
        {"nothing", 0, "9:- v,19:- v,22:- v", "30:- v,35:- v", "45:- v,51:- v,53:- v", "97:--v,99:--v",
         "134:- v"},
        {"one photo", 1, "9:e v,19:e v,22:e v", "30:e v,35:e v", "45:e v,51:e v,53:e v", "97:e-v,99:e-v",
         "134:- v"},
        {"two photos", 2, "9:- v,19:e v,22:e v", "30:e v,35:e v", "45:e v,51:e v,53:e v", "97:e-v,99:e-v",
         "134:e v"},
    };
    for (const Row& row : rows) {
        ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos.mid(0, row.count)) + ")"),
                  QString::number(row.count));
        // The previews come in the background: the states settle once
        // they are there.
        const QString file = QString("(BRMenus.refreshMenu(0), '9:' + BRMenus.itemState(9) + ',19:' + "
                                     "BRMenus.itemState(19) + ',22:' + BRMenus.itemState(22))");
        EXPECT_TRUE(waitFor(file, row.file, 20000)) << row.selection << ": " << ask(file).toStdString();
        EXPECT_EQ(statesAfterRefresh(1, {30, 35}), row.edit) << row.selection;
        EXPECT_EQ(statesAfterRefresh(3, {45, 51, 53}), row.photo) << row.selection;
        EXPECT_EQ(statesAfterRefresh(6, {97, 99}), row.view) << row.selection;
        EXPECT_EQ(statesAfterRefresh(7, {134}), row.window) << row.selection;
        std::cout << row.selection << " | " << row.file << " | " << row.edit << " | " << row.photo << " | "
                  << row.view << " | " << row.window << "\n";
    }
    // The detail view: zoom on, thumbnail sizes off, Photo View checked.
    ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos.mid(0, 1)) + ")"), "1");
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true") << AppHost::logText().toStdString();
    EXPECT_EQ(statesAfterRefresh(6, {60, 62, 64, 96}), "60:- v,62:e v,64:e v,96:e-v");
    EXPECT_EQ(ask("(BRMenus.refreshMenu(6), BRMenus.itemState(97).charAt(1) == 'c' || "
                  "BRMenus.itemState(98).charAt(1) == 'c')"),
              "true")
        << "Photo View or Filmstrip View checked";
    EXPECT_EQ(ask("(BRMenus.refreshMenu(7), BRMenus.itemText(146))"), "Info/Navigator");
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    EXPECT_EQ(statesAfterRefresh(6, {62, 96, 97}), "62:- v,96:ecv,97:e-v");

    // Undo follows a push while the Edit menu stays closed.
    EXPECT_EQ(ask("BRMenus.itemState(26)"), "- v");
    ASSERT_EQ(ask("BRController.rateSelectionFromMenu(3)"), "true") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRMenus.itemState(26)"), "e v");
    EXPECT_EQ(ask("BRMenus.itemState(27)"), "- v");

    // A visit to the resize module takes the menus out; back in browse the
    // same menus return, built once.
    ask("SXMainWindow.files.openFileList(['" + photos[0] + "'])");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_FALSE(ask("BRMenus.menuBarTitles().join(',')").contains("Album"));
    ask("GXPlugin.OnCancel()");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')"), "File,Edit,Album,Photo,View,Window,Help");
    EXPECT_EQ(ask("BRMenus.menuIdentity()"), identity);
    EXPECT_EQ(ask("BRMenus.buildCount()"), "1");
    EXPECT_EQ(ask("BRMenus.itemState(26)"), "- v") << "the undo stack is cleared on leaving";
}

// The learning window's lessons name only menu items and keys the
// product has (before: "File > Open..." and "Ctrl+O opens a photo", which
// it has not).
TEST(ScaloraBrowseMenus, EveryMenuPathAndKeyTheLessonsNameIsTheProducts) {
    MenusRun r;
    ASSERT_TRUE(r.started) << AppHost::logText().toStdString();
    const lernix::Lessons lessons = lernix::readLessons();
    ASSERT_FALSE(lessons.html.isEmpty()) << lessons.page.toStdString();
    EXPECT_EQ(lessons.page, "Pages/lernix.html");
    const lernix::Offered offered = lernix::browseMenus();
    ASSERT_FALSE(offered.paths.isEmpty());
    EXPECT_GE(lessons.menuPaths.size(), 3) << "the lessons name the menus they use";
    EXPECT_GE(lessons.keys.size(), 3);
    for (const QString& path : lessons.menuPaths)
        std::cout << "lesson menu: " << path.toStdString() << "\n";
    for (const QString& key : lessons.keys)
        std::cout << "lesson key: " << key.toStdString() << "\n";
    EXPECT_TRUE(lernix::missing(lessons, offered).isEmpty())
        << lernix::missing(lessons, offered).join("\n").toStdString() << "\n"
        << QStringList(offered.paths.values()).join("\n").toStdString();
}

// A count in another language takes that language's plural form: Edit >
// Copy over one and two photos in Russian and German. Before, the notice
// was English in every language, its singular chosen by an English test
// ("1 item" / "%1 items"), which Russian's three forms cannot follow.
TEST(ScaloraBrowseMenus, ACountTakesTheLanguagesPluralForm) {
    const struct {
        const char* option;
        const char* one;
        const char* two;
    } rows[] = {
        {"", "1 item copied: Paste puts it in the folder shown",
         "2 items copied: Paste puts them in the folder shown"},
        {"--russian", "Скопирован 1 объект: вставка поместит его в показанную папку",
         "Скопировано 2 объекта: вставка поместит их в показанную папку"},
        {"--german", "1 Objekt kopiert: Einfügen legt es im angezeigten Ordner ab",
         "2 Objekte kopiert: Einfügen legt sie im angezeigten Ordner ab"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        apptest::freshProfile();
        const QStringList photos = makePhotos("plural/shoot", 2);
        AppHost app(*row.option ? QStringList{QString::fromLatin1(row.option)} : QStringList{});
        ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                    waitFor("typeof BRMenus", "object"))
            << AppHost::logText().toStdString();
        ASSERT_TRUE(
            waitFor("BRController.openFolderInGrid('" + QFileInfo(photos.first()).path() + "')", "2"));
        for (const auto& [count, notice] : {std::pair{1, row.one}, std::pair{2, row.two}}) {
            ASSERT_EQ(ask("BRController.selectPaths(" + jsList(photos.mid(0, count)) + ")"),
                      QString::number(count));
            for (int m = 0; m < 9; ++m)
                ask("BRMenus.refreshMenu(" + QString::number(m) + ")");
            ASSERT_EQ(ask("BRMenus.triggerItem(31)"), "true");
            EXPECT_TRUE(waitFor("notice()", QString::fromUtf8(notice))) << ask("notice()").toStdString();
        }
        quit(app);
    }
    // The next test meets an English new user.
    apptest::freshProfile();
}

// The learning window in each of the ten languages: its own page, every
// lesson of the English one, naming the product's menu items and keys as
// that language's menus show them ("Datei > Drucken...", "Strg+B"). Before,
// the page and the window's Show at Launch box were English in every language.
TEST(ScaloraBrowseMenus, TheLessonsSpeakEachLanguageAndNameItsMenus) {
    lernix::expectEveryLanguagesLessons("Pages/lernix.html");
}

// Edit > Keyboard Shortcuts lists the module buttons, whose keys the user
// may choose like a menu item's (before, no module button was registered
// with the shortcut editor, so none was listed).
TEST(ScaloraBrowseMenus, TheShortcutEditorListsTheModuleButtons) {
    MenusRun r;
    ASSERT_TRUE(r.started) << AppHost::logText().toStdString();
    const QStringList rows = ask("BRMenus.shortcutCommands().join('\\n')").split('\n');
    QStringList buttons = rows.filter(QRegularExpression("^Module Buttons\\|"));
    for (QString& row : buttons)
        row = row.section('|', 1, 1);
    buttons.sort();
    EXPECT_TRUE(buttons.contains("Browse") && buttons.contains("Resize")) << buttons.join(", ").toStdString();
}

TEST(ScaloraBrowseMenus, AUsersKeyReplacesTheDefaultAndIsKeptAcrossARestart) {
    QString setPath;
    {
        MenusRun r;
        ASSERT_TRUE(r.started) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRMenus.itemShortcut(34)"), "");
        EXPECT_EQ(ask("BRMenus.itemShortcut(96)"), "G");
        EXPECT_EQ(ask("BRMenus.setUserShortcut(95, 'F2')"), "0");
        EXPECT_EQ(ask("BRMenus.setUserShortcut(152, 'Shift+G')"), "0");
        EXPECT_EQ(ask("BRMenus.itemShortcut(34)"), "F2");
        EXPECT_EQ(ask("BRMenus.itemShortcut(96)"), "Shift+G");
        setPath = ask("BRMenus.shortcutSetPath()");
    }
    ASSERT_TRUE(QFile::exists(setPath)) << setPath.toStdString();
    MenusRun again;
    ASSERT_TRUE(again.started) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRMenus.itemShortcut(34)"), "F2");
    EXPECT_EQ(ask("BRMenus.itemShortcut(96)"), "Shift+G");
    EXPECT_EQ(ask("BRMenus.itemShortcut(35)"), "Del") << "the others keep their defaults";
}

} // namespace

// A start in another language loads the toolkit's texts and the
// application's: in each of the ten languages the menu bar and the items of
// its menus read in that language, and nothing logs that a translation failed
// to load. Before, no translation shipped (every text stayed English); then
// only German had its menu items, the nine others just their menu bar titles
// and a few items, so File > Resize Single Photo... and Album > New Smart
// Album... stayed English in them; and the browse menus' own texts (Export
// with Preset, the Help items) were never extracted for translation, so they
// stayed English in all ten.
TEST(ScaloraBrowseMenus, AStartInAnotherLanguageShowsItsMenus) {
    const struct {
        const char* option;
        const char* titles;
        const char* browseFolder; // File > Browse Folder... (item 1)
        const char* resizeSingle; // File > Resize Single Photo... (item 12)
        const char* exit;         // File > Exit (item 25)
        const char* newSmart;     // Album > New Smart Album... (item 40)
        const char* withPreset;   // File > Export with Preset (item 20)
    } rows[] = {
        {"--german", "Datei,Bearbeiten,Album,Foto,Ansicht,Fenster,Hilfe", "Ordner durchsuchen...",
         "Einzelnes Foto skalieren...", "Beenden", "Neues intelligentes Album...", "Mit Vorgabe exportieren"},
        {"--spanish", "Archivo,Edición,Álbum,Foto,Ver,Ventana,Ayuda", "Examinar carpeta...",
         "Cambiar tamaño de una sola foto...", "Salir", "Nuevo álbum inteligente...",
         "Exportar con preajuste"},
        {"--french", "Fichier,Édition,Album,Photo,Affichage,Fenêtre,Aide", "Parcourir un dossier...",
         "Redimensionner une seule photo...", "Quitter", "Nouvel album intelligent...",
         "Exporter avec un paramètre prédéfini"},
        {"--italian", "File,Modifica,Album,Foto,Visualizza,Finestra,Aiuto", "Sfoglia cartella...",
         "Ridimensiona una singola foto...", "Esci", "Nuovo album smart...", "Esporta con predefinito"},
        {"--japanese", "ファイル,編集,アルバム,写真,表示,ウィンドウ,ヘルプ", "フォルダーを参照...",
         "1 枚の写真のサイズを変更...", "終了", "新規スマートアルバム...", "プリセットで書き出し"},
        {"--korean", "파일,편집,앨범,사진,보기,창,도움말", "폴더 찾아보기...", "사진 한 장 크기 조정...",
         "종료", "새 스마트 앨범...", "사전 설정으로 내보내기"},
        {"--dutch", "Bestand,Bewerken,Album,Foto,Beeld,Venster,Help", "Map doorbladeren...",
         "Formaat van één foto wijzigen...", "Afsluiten", "Nieuw slim album...",
         "Exporteren met voorinstelling"},
        {"--portuguese", "Arquivo,Editar,Álbum,Foto,Exibir,Janela,Ajuda", "Procurar pasta...",
         "Redimensionar uma única foto...", "Sair", "Novo álbum inteligente...", "Exportar com predefinição"},
        {"--russian", "Файл,Правка,Альбом,Фото,Вид,Окно,Справка", "Открыть папку...",
         "Изменить размер одного фото...", "Выход", "Новый смарт-альбом...", "Экспорт по шаблону"},
        {"--chinese", "文件,编辑,相册,照片,视图,窗口,帮助", "浏览文件夹...", "调整单张照片大小...", "退出",
         "新建智能相册...", "使用预设导出"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        apptest::freshProfile();
        AppHost app({QString::fromLatin1(row.option)});
        ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                    waitFor("typeof BRMenus", "object"))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')").toStdString(), row.titles);
        ask("BRMenus.refreshMenu(0)");
        ask("BRMenus.refreshMenu(2)");
        EXPECT_EQ(ask("BRMenus.itemText(1)").toStdString(), row.browseFolder);
        EXPECT_EQ(ask("BRMenus.itemText(12)").toStdString(), row.resizeSingle);
        EXPECT_EQ(ask("BRMenus.itemText(25)").toStdString(), row.exit);
        EXPECT_EQ(ask("BRMenus.itemText(40)").toStdString(), row.newSmart);
        EXPECT_EQ(ask("BRMenus.itemText(20)").toStdString(), row.withPreset);
        EXPECT_FALSE(AppHost::logText().contains("Translator failed to load"))
            << AppHost::logText().toStdString();
        quit(app);
    }
    // The next test meets an English new user.
    apptest::freshProfile();
}
