// The full suite's executable, started as a new user would (no settings
// file): the same program as the product under the suite's own name and
// configuration. Its browse menus offer no cloud-sync menu while the
// service cannot be reached, and it ends cleanly; the cloud-sync download
// command, run through the test route, says the service is not available;
// a new version of a photo takes its picture from the photo's cached previews;
// a signal ends it without the backup reminder a quit from the menu shows;
// selected photos leaving the shown folder on disk leave the Info panel and
// the buttons that need a photo with the selection that is left; the
// Presets tab's Opacity control sets a photo's master opacity as one step;
// every item of its browse menus answers in the window with six photos, one
// and none selected.
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the box is photographed.

#include "apphost.h"
#include "apptestfiles.h"
#include "browsemenusweep.h"
#include "lernixlessons.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QThread>
#include <QStringList>
#include <QRegularExpression>

#include <cmath>
#include <functional>
#include <future>
#include <iostream>
#include <iterator>
#include <utility>
#include <vector>

#include <csignal>

using namespace apptest;

TEST(ScaloraSuite, ANewUserStartsTheSuiteUnderItsOwnNameAndMenus) {
    const QString settings = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel";
    ASSERT_FALSE(QFileInfo::exists(settings + "/" + AppHost::productName() + ".ini"));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    EXPECT_EQ(AppHost::productName(), "Photavia");
    // Its own log, catalog and settings, apart from the product's.
    EXPECT_TRUE(QFileInfo::exists(AppHost::logPath()));
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia"));
    EXPECT_FALSE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Scalora"));
    // Its window is named as its texts name the suite (the start page, a
    // layered photo's note), though its folders keep the product's name.
    EXPECT_TRUE(ask("SXMainWindow.windowTitle").startsWith("Varnel Lumora"))
        << ask("SXMainWindow.windowTitle").toStdString();
    // The settings service's Settings menu; no cloud-sync menu: the
    // service's servers are out of reach here.
    EXPECT_EQ(ask("BRMenus.menuBarTitles().join(',')"), "File,Edit,Album,Photo,Settings,View,Window,Help");
    AppHost::runScript("quit.js", "quit();\nsuccess = true;\n", AppHost::testToken());
    int code = -1;
    ASSERT_TRUE(app.waitForExit(30000, &code));
    EXPECT_EQ(code, 0);
}

// The suite's browse menus (its Settings menu, the merges, import, find
// similar among them) as a new user meets them: every enabled item with
// six photos, one and none selected answers in the window or is off with a
// tooltip saying why.
TEST(ScaloraSuite, EveryBrowseMenuItemAnswersWithSixOneAndNoPhotos) {
    const QString folder = folderUnderTmp("suite-sweep");
    QStringList photos;
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    for (int i = 0; i < 6; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(source, photos.last()));
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true") &&
                waitFor("typeof BRMenus", "object"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "6"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.selectPaths(" + browsemenusweep::jsList(photos) + ")"), "6");
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(0), BRMenus.itemState(19))", "e v", 30000))
        << "the previews of the selection: " << AppHost::logText().toStdString();
    // The merges and the import open their own windows and modules; their
    // own tests drive them.
    browsemenusweep::sweepWithSixOneAndNone(photos, folder);
    // The grid's right-click menu the same way. Delete and Rename take the
    // photos away; Send to and Publish hand them to other programs, whose
    // own tests cover them.
    browsemenusweep::sweepContextMenuWithSixOneAndNone(
        photos, folder, {"ctxDelete", "ctxRename", "Send to Other Application...", "ctxPublish*"});
    // And the detail view's, over the photo it shows.
    browsemenusweep::sweepContextMenuWithSixOneAndNone(
        photos, folder, {"ctxDelete", "ctxRename", "Send to Other Application...", "ctxPublish*"}, true);
    quit(app);
    // The sweep folded panes and changed views: the next test meets a new
    // user's window.
    freshProfile();
}

// The right-click menus of browse's panes: in the folders pane (a folder
// row and its parent's), the albums pane (an album inside another, one at
// the top) and the keywords pane (with photos selected and without), every
// entry that is off says why, and every entry that is on answers in the
// window (a dialog, a notice, a change of the panes, grid or menus).
TEST(ScaloraSuite, EveryPaneMenuEntryAnswersOrSaysWhyItIsOff) {
    freshProfile();
    const QString root = folderUnderTmp("suite-panes");
    const QString folder = root + "/shoot";
    QDir().mkpath(folder);
    QStringList photos;
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    for (int i = 0; i < 2; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(source, photos.last()));
    }
    const QString list = root + "/keywords.txt";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Birds\r\n\tOwl\r\nNight\r\n");
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("BRController.isControllerActive()", "true"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "2"))
        << AppHost::logText().toStdString();
    // "text" of each entry off without a reason; how many were off.
    int offSeen = 0;
    const auto silent = [&offSeen](const QString& rows) {
        QStringList out;
        for (const QString& row : rows.split('\n')) {
            if (row.isEmpty()) continue;
            ++offSeen;
            if (row.section('|', 2).isEmpty()) out << row.section('|', 1, 1);
        }
        return out.join(", ").toStdString();
    };

    // The folders pane: the folder shown and the folder above it, reached
    // through their drive's rows as a user opens them (the chain starts at
    // the drive that holds them: "/" or a mount of the temporary folder).
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(root) + ")"), "0");
    QStringList chain;
    for (QString p = root;; p = QDir::cleanPath(p + "/..")) {
        chain.prepend(p);
        if (p == "/") break;
    }
    for (const QString& p : chain)
        ask("BRFoldersPane.expandPath(" + quoted(p) + ", 'drive', true)");
    for (const QString& path : {folder, root}) {
        SCOPED_TRACE(path.toStdString());
        const QString at = quoted(path) + ", 'drive'";
        ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + at + ")", "true", 60000))
            << ask("BRFoldersPane.topLevelNames().join('|')").toStdString();
        ASSERT_NE(ask("BRFoldersPane.menuEntries(" + at + ").length"), "0");
        const QString off = ask("BRFoldersPane.contextMenuOffEntries(" + at + ").join('\\n')");
        EXPECT_EQ(silent(off), "") << off.toStdString();
    }

    // The albums pane: "Beach" inside "Holiday".
    ask("BRAlbumsPane.answerAlbumNames(['Holiday'])");
    ask("BRAlbumsPane.clickCreate()");
    ask("BRAlbumsPane.answerAlbumNames(['Beach'])");
    ask("BRAlbumsPane.clickCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().length", "2"))
        << ask("BRAlbumsPane.albumRows().join('|')").toStdString();
    ask("BRAlbumsPane.dropKeyTexts('Holiday', 0, [BRAlbumsPane.albumKeyText('Beach')])");
    for (const char* album : {"Holiday", "Beach"}) {
        SCOPED_TRACE(album);
        const QString off = ask(QString("BRAlbumsPane.contextMenuOffEntries('%1').join('\\n')").arg(album));
        EXPECT_EQ(silent(off), "") << off.toStdString();
    }

    // The keywords pane, with photos selected and without, and none, one
    // or two keywords chosen.
    ask("BRKeywordsPane.importFrom('" + list + "')");
    ASSERT_TRUE(waitFor("BRKeywordsPane.rows().length", "3"))
        << ask("BRKeywordsPane.rows().join(',')").toStdString();
    for (const int selected : {0, 2}) {
        if (selected == 0)
            ask("BRController.selectNone()");
        else
            ask("BRController.selectPaths(['" + photos.join("','") + "'])");
        for (const char* path : {"Night|", "Birds|Owl"}) {
            SCOPED_TRACE(std::string(path) + " with " + std::to_string(selected) + " photos");
            const QString off =
                ask(QString("BRKeywordsPane.contextMenuOffEntries('%1').join('\\n')").arg(path));
            EXPECT_EQ(silent(off), "") << off.toStdString();
        }
    }
    // Rows of each pane were there, with entries off among them.
    EXPECT_GT(offSeen, 5);

    // Every entry that is on answers in the window. Entries that take the
    // row away have tests of their own.
    const auto sweepMenu = [](const QString& onEntries, const std::function<QString(const QString&)>& trigger,
                              const QStringList& skip) {
        std::vector<menusweep::Item> items;
        QStringList texts;
        for (const QString& row : ask(onEntries + ".join('\\n')").split('\n')) {
            if (row.isEmpty()) continue;
            menusweep::Item item;
            item.id = int(texts.size());
            item.text = row.section('|', 1);
            item.command = item.text;
            item.enabled = item.visible = true;
            texts << item.text;
            items.push_back(item);
        }
        const menusweep::Outcome outcome =
            menusweep::sweep(items, [&](int id) { ask(trigger(texts[id])); }, browsemenusweep::allowed(),
                             skip, {}, {browsemenusweep::seenState(), {}, {}, {}});
        std::cout << onEntries.toStdString() << ": tried " << outcome.tried << "\n";
        EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();
        EXPECT_TRUE(outcome.onlyLogged.isEmpty()) << outcome.onlyLogged.join("\n").toStdString();
        return outcome.tried;
    };
    const QStringList takesTheRow = {"Delete", "Delete Keyword...", "Remove Cataloged Folder"};
    ASSERT_TRUE(waitFor("BRFoldersPane.clickPath(" + quoted(folder) + ", 'drive')", "true", 60000));
    ASSERT_TRUE(waitFor("BRController.currentFolder()", folder));
    ask("BRController.selectPaths(['" + photos.join("','") + "'])");
    int tried = sweepMenu(
        "BRFoldersPane.contextMenuOnEntries(" + quoted(folder) + ", 'drive')",
        [&](const QString& text) {
            return "BRFoldersPane.triggerMenuEntry(" + quoted(folder) + ", 'drive', " + quoted(text) + ")";
        },
        takesTheRow);
    tried += sweepMenu(
        "BRAlbumsPane.contextMenuOnEntries('Beach')",
        [](const QString& text) { return "BRAlbumsPane.triggerMenuEntry('Beach', " + quoted(text) + ")"; },
        takesTheRow);
    tried += sweepMenu(
        "BRKeywordsPane.contextMenuOnEntries('Night|')",
        [](const QString& text) {
            return "BRKeywordsPane.triggerContextEntry('Night|', " + quoted(text) + ")";
        },
        takesTheRow);
    EXPECT_GT(tried, 8);
    quit(app);
    freshProfile();
}

// The suite's learning window teaches the suite (its own page, not the
// resize product's), naming only menu items and keys the suite has.
TEST(ScaloraSuite, EveryMenuPathAndKeyTheLessonsNameIsTheSuites) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    const lernix::Lessons lessons = lernix::readLessons();
    ASSERT_FALSE(lessons.html.isEmpty()) << lessons.page.toStdString();
    EXPECT_EQ(lessons.page, "Pages/lernix-suite.html");
    const lernix::Offered offered = lernix::browseMenus();
    ASSERT_FALSE(offered.paths.isEmpty());
    EXPECT_GE(lessons.menuPaths.size(), 3) << "the lessons name the menus they use";
    EXPECT_GE(lessons.keys.size(), 3);
    for (const QString& path : lessons.menuPaths)
        std::cout << "lesson menu: " << path.toStdString() << "\n";
    for (const QString& key : lessons.keys)
        std::cout << "lesson key: " << key.toStdString() << "\n";
    EXPECT_TRUE(lernix::missing(lessons, offered).isEmpty())
        << lernix::missing(lessons, offered).join("\n").toStdString();
    quit(app);
}

// The suite's learning window in each of the ten languages: its own page,
// every lesson of the English one, naming the suite's menu items and keys as
// that language's menus show them. Before, it was English in every language.
TEST(ScaloraSuite, TheLessonsSpeakEachLanguageAndNameItsMenus) {
    lernix::expectEveryLanguagesLessons("Pages/lernix-suite.html");
}

// Edit > Keyboard Shortcuts lists the suite's module buttons, the edit
// module's "Edit" button among them (before, the Edit button, which holds
// the edit module's personas, was never registered with the shortcut
// editor, so the suite listed Browse and Resize only).
TEST(ScaloraSuite, TheShortcutEditorListsTheEditButton) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    QStringList buttons = ask("BRMenus.shortcutCommands().join('\\n')").split('\n');
    buttons = buttons.filter(QRegularExpression("^Module Buttons\\|"));
    for (QString& row : buttons)
        row = row.section('|', 1, 1);
    buttons.sort();
    for (const char* name : {"Browse", "Edit", "Resize"})
        EXPECT_TRUE(buttons.contains(QString::fromLatin1(name)))
            << name << ": " << buttons.join(", ").toStdString();
    quit(app);
}

// The edit module's personas keep their keys on the entries of the Edit
// button's menu (Develop Ctrl+Alt+2); the shortcut editor lists them, so
// Ctrl+Alt+2 chosen for the Edit button itself is named as also used by
// Develop. Before, those entries were unknown to the editor: the key was
// taken without a word and, pressed, did nothing ("Ambiguous shortcut
// overload").
TEST(ScaloraSuite, TheShortcutEditorNamesThePersonaThatHoldsAKeyChosenForTheEditButton) {
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    const QStringList rows = ask("BRMenus.shortcutCommands().join('\\n')").split('\n');
    EXPECT_TRUE(rows.contains("Module Buttons|Develop|Ctrl+Alt+2")) << rows.join("\n").toStdString();

    // Edit > Keyboard Shortcuts: the Edit button gets Ctrl+Alt+2.
    const QString item = ask("(function() { for (var m = 0; m < 9; ++m) { var t = BRMenus.menuTable(m);"
                             " if (!t) continue; var r = t.split('\\n'); for (var i = 0; i < r.length; ++i) {"
                             " var f = r[i].split('|'); if (f[4] == 'KMFHost::showKeyboardShortcuts')"
                             " return f[0]; } } return ''; })()");
    ASSERT_FALSE(item.isEmpty());
    ask("answerDialog({fields: {mFilterLE: 'Edit', mKeySequenceEdit: 'Ctrl+Alt+2'}, button: 'Close'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(item)), "true");
    ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    ASSERT_TRUE(
        ask("BRMenus.shortcutCommands().join('\\n')").split('\n').contains("Module Buttons|Edit|Ctrl+Alt+2"))
        << ask("BRMenus.shortcutCommands().join('\\n')").toStdString();
    EXPECT_EQ(ask("BRMenus.shortcutAlsoUsedBy('Module Buttons', 'Edit').join(',')"),
              "Module Buttons|Develop");
    EXPECT_EQ(ask("BRMenus.shortcutAlsoUsedBy('Module Buttons', 'Develop').join(',')"),
              "Module Buttons|Edit");
    quit(app);
}

// Downloading originals needs the cloud-sync service, whose servers this
// computer cannot reach: the command says so under its title and changes
// nothing.
TEST(ScaloraSuite, DownloadingOriginalsSaysTheCloudServiceIsNotAvailable) {
    const QString folder = folderUnderTmp("cloud originals");
    copyPhotos(folder, 1);
    const QString photo = folder + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(
        waitFor("(BRController.selectPaths([" + quoted(photo) + "]), BRController.selectedCount())", "1"));
    // On a screen the box waits for OK: the command runs beside it.
    auto run =
        std::async(std::launch::async, [] { return ask("BRController.downloadOriginalsOfSelection()"); });
    if (onScreen()) {
        QThread::msleep(1500);
        screenshot("cloud-download-not-available.png");
        QProcess::execute("xdotool", {"search", "--sync", "--name", "Download from Varnel Sync",
                                      "windowactivate", "--sync"});
        QProcess::execute("xdotool", {"key", "Return"});
    }
    EXPECT_EQ(run.get(), "1025");
    if (!onScreen())
        EXPECT_TRUE(AppHost::logText().contains(
            "\"Download from Varnel Sync\" / \"Varnel Sync is not available on this computer.\""))
            << AppHost::logText().right(4000).toStdString();
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{"photo 000.jpg"});
    quit(app);
}

// Create Version on a photo whose previews are cached: the version's cell
// takes its picture from the previews copied under its key; the photo file
// is not decoded again.
TEST(ScaloraSuite, ANewVersionShowsItsPhotosCachedPictureAtOnce) {
    const QString folder = folderUnderTmp("version previews");
    copyPhotos(folder, 1);
    const QString photo = folder + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().visibleReady", "1", 60000))
        << AppHost::logText().right(4000).toStdString();
    ASSERT_TRUE(waitFor("BRController.diskCachesHoldPath(" + quoted(photo) + ")", "true", 60000));
    // The large levels are written behind the thumbnail: every write done.
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().jobs", "0", 60000));
    QThread::msleep(1500);
    const int entries = ask("BRController.gridThumbnailState().cacheEntries").toInt();
    const QString decodes = ask("BRController.gridThumbnailState().decodes");
    const int hits = ask("BRController.gridThumbnailState().diskCacheHits").toInt();
    ASSERT_GT(entries, 0);

    ASSERT_EQ(ask("BRController.createVersion([" + quoted(photo) + "])"), "0")
        << AppHost::logText().right(4000).toStdString();
    // Copied as the version was made, before the grid asked for anything:
    // the version waits among the pending names until its cell asks.
    EXPECT_GT(ask("BRController.gridThumbnailState().cacheEntries").toInt(), entries);
    const QString pending = ask("BRController.pendingNames().length");
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().total", "2"));
    ASSERT_TRUE(waitFor("BRController.gridThumbnailState().visibleReady", "2"))
        << AppHost::logText().right(4000).toStdString();
    EXPECT_EQ(ask("BRController.gridThumbnailState().decodes"), decodes);
    EXPECT_GT(ask("BRController.gridThumbnailState().diskCacheHits").toInt(), hits);
    EXPECT_TRUE(pending == "1" || pending == "0") << pending.toStdString(); // 0: the cell asked already
    EXPECT_TRUE(waitFor("BRController.pendingNames().length", "0"));
    if (onScreen()) screenshot("version-picture-at-once.png");
    quit(app);
}

namespace {

// What follows the grid's selection: the photo the Info panel shows and
// which of the footer's and the right-hand well's buttons can be clicked
// ("coffee.jpg | Reset All=1 | Sync=0 | Resize=1 | Print=1 ...").
QString selectionFollowers() {
    QStringList states{ask("infoPanel().fileName")};
    for (const QString& well : {"footer", "bottom"})
        states << ask("SXMainWindow.buttonStates('" + QString(well) + "').join(' | ')");
    return states.join(" | ");
}

} // namespace

// Selected photos leaving the shown folder on disk, moved away by another
// program or deleted: the grid drops their cells, and the Info panel and
// the buttons that need a photo follow the selection that is left (none,
// or the selected photo still shown) as they do when the user changes it.
// A selection none of which is left used to keep the gone photo in the
// panel and Reset All, Print and Share enabled.
TEST(ScaloraSuite, SelectedPhotosLeavingOnDiskAreNoLongerShownAsSelected) {
    const struct {
        const char* name;
        QStringList selected; // the last one is the grid's current photo
        bool deleted;         // else moved to another folder
        const char* left;     // the photo still selected, if any
    } cases[] = {
        {"the one selected photo moved away", {"astronaut.jpg"}, false, ""},
        {"the one selected photo deleted", {"astronaut.jpg"}, true, ""},
        {"the current one of two moved away", {"coffee.jpg", "astronaut.jpg"}, false, "coffee.jpg"},
        {"the current one of two deleted", {"coffee.jpg", "astronaut.jpg"}, true, "coffee.jpg"},
        {"the other one of two moved away", {"astronaut.jpg", "coffee.jpg"}, false, "coffee.jpg"},
    };
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    const QString away = folderUnderTmp("leaving/away");
    // A folder of three photos for each case, and one to learn the states.
    QStringList folders;
    for (size_t i = 0; i <= std::size(cases); ++i) {
        folders << folderUnderTmp("leaving/shoot " + QString::number(i));
        for (const char* name : {"astronaut", "coffee", "chelsea"})
            ASSERT_TRUE(QFile::copy(fixtures + "sky_" + name + ".jpg", folders.last() + "/" + name + ".jpg"));
    }

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // The bar's count of the folder's photos, in whichever form the
    // selection gives it.
    auto counts = [](int photos) {
        return "/(^| )" + QString::number(photos) + "( Items| Total)$/.test(BRController.statusText())";
    };
    auto show = [&](const QString& folder) {
        return waitFor("BRController.navigateToPath(" + quoted(folder) + ")", "0") &&
               waitFor("BRController.currentFolder()", folder) &&
               waitFor("BRController.previewWatchState().watched.indexOf(" + quoted(folder) + ") >= 0",
                       "true") &&
               waitFor(counts(3), "true");
    };
    auto select = [&](const QString& folder, const QStringList& names) {
        QStringList paths;
        for (const QString& name : names)
            paths << quoted(folder + "/" + name);
        return ask("BRController.selectPaths([" + paths.join(',') + "])") == QString::number(names.size());
    };
    // The states the user's own choices give: coffee.jpg selected, and
    // nothing selected.
    ASSERT_TRUE(show(folders.last())) << ask("BRController.statusText()").toStdString();
    ASSERT_TRUE(select(folders.last(), {"coffee.jpg"}));
    ASSERT_TRUE(waitFor("infoPanel().fileName", "coffee.jpg"));
    const QString coffeeShown = selectionFollowers();
    ask("BRController.selectNone()");
    ASSERT_TRUE(waitFor("infoPanel().fileName", ""));
    const QString noneShown = selectionFollowers();
    ASSERT_TRUE(coffeeShown.contains("Reset All=1") && noneShown.contains("Reset All=0"))
        << coffeeShown.toStdString() << "\n"
        << noneShown.toStdString();

    int n = 0;
    for (const auto& c : cases) {
        const QString folder = folders[n++];
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(show(folder)) << ask("BRController.statusText()").toStdString();
        ASSERT_TRUE(select(folder, c.selected));
        // The panel names one photo, or shows the selection.
        ASSERT_TRUE(waitFor("infoPanel().fileName",
                            c.selected.size() == 1 ? c.selected.last() : QStringLiteral("2 Photos")));
        const QString gone = folder + "/astronaut.jpg";
        if (c.deleted)
            ASSERT_TRUE(QFile::remove(gone));
        else
            ASSERT_TRUE(QFile::rename(gone, away + QStringLiteral("/astronaut %1.jpg").arg(n)));
        EXPECT_TRUE(waitFor(counts(2), "true", 30000))
            << ask("BRController.statusText()").toStdString() << "\n"
            << AppHost::logText().right(4000).toStdString();
        const QString left = QString(c.left);
        EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), left.isEmpty() ? left : folder + "/" + left);
        // The panel reads the photo's lines a moment after the change.
        const QString wanted = left.isEmpty() ? noneShown : coffeeShown;
        QString shown;
        for (int attempt = 0; attempt < 50 && (shown = selectionFollowers()) != wanted; ++attempt)
            QThread::msleep(100);
        EXPECT_EQ(shown.toStdString(), wanted.toStdString());
        if (left.isEmpty()) EXPECT_EQ(ask("BRController.statusText()"), "2 Items");
        if (onScreen()) screenshot(QStringLiteral("selected-photo-leaving-%1.png").arg(n));
    }
    quit(app);
}

// A desktop's log-out (SIGTERM) ends the suite in order and asks nothing:
// a new user's backup is due, and the reminder a quit from the menu shows
// waited for an answer nobody was there to give, so the run never ended.
TEST(ScaloraSuite, ASignalEndsTheRunWithoutTheBackupReminder) {
    freshProfile();
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(::kill(static_cast<pid_t>(app.process().processId()), SIGTERM), 0);
    int code = -1;
    ASSERT_TRUE(app.waitForExit(60000, &code));
    EXPECT_EQ(code, 0);
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("Received SIGTERM: quitting in order.")) << log.toStdString();
    EXPECT_TRUE(log.contains("Shutdown complete in ")) << log.toStdString();
    EXPECT_FALSE(log.contains("\"Backup Data\"")) << "the reminder was asked on the way out";
}

// The master opacity as the user reaches it in browse: the Presets tab's
// Opacity control shows the selected photo's master opacity (100 for a
// photo as it came); set to 0 it is one browse step, the exported photo is
// the photo as it came, and the step's undo brings the retouch back and the
// control to 100 again.
TEST(ScaloraSuite, ThePresetsTabsOpacityControlSetsTheMasterOpacityAsOneStep) {
    freshProfile();
    const QString folder = folderUnderTmp("opacity control");
    const QString man = folder + "/man.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/faces/portrait_man.jpg", man));
    QFile::setPermissions(man, QFile::ReadOwner | QFile::WriteOwner);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.runPortraitBatch({source: " + quoted(folder) + ", destination: " +
                  quoted(folder + "/saved") + ", subfolders: false, fileType: 2, quality: 95})"),
              "0");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(man) + "])", "1"))
        << AppHost::logText().right(3000).toStdString();
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_TRUE(waitFor("PresetBrowser.masterOpacity()", "100")) << AppHost::logText().toStdString();
    const auto exported = [&](const QString& name) {
        const QString out = folder + "/exported/" + name;
        QDir().mkpath(QFileInfo(out).path());
        ask("SXMainWindow.files.answerSaveDialogs([" + quoted(out) + "])");
        EXPECT_EQ(ask("BRController.quickExportSelection()"), "0") << AppHost::logText().toStdString();
        return QImage(out).convertToFormat(QImage::Format_RGB888);
    };
    const auto difference = [](const QImage& a, const QImage& b) {
        if (a.isNull() || a.size() != b.size()) return 255.0;
        double sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width() * 3; ++x)
                sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
        return sum / (double(a.width()) * a.height() * 3);
    };
    const QImage original = QImage(man).convertToFormat(QImage::Format_RGB888);
    const QImage retouched = exported("retouched.tif");
    const double retouch = difference(retouched, original);
    ASSERT_GT(retouch, 0.5) << "the batch's retouch shows";
    EXPECT_EQ(ask("PresetBrowser.setMasterOpacity(0)"), "true");
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_LT(difference(exported("unedited.tif"), original), retouch / 3) << "the photo as it came";
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_LT(difference(exported("undone.tif"), retouched), 0.5) << "the retouch is back";
    EXPECT_TRUE(waitFor("PresetBrowser.masterOpacity()", "100"));
    quit(app);
}
