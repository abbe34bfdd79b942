// The albums pane in the real application, tried as a new user would (a
// fresh HOME, a real photo folder): no albums, no pane body; "+" and a name
// make the album and the pane shows; photos of the grid dropped on it join
// it and opening it shows them; albums nest and move by drops (never into
// themselves), renames undo, the pane follows the catalog written
// elsewhere and opens a neighbour when the shown album goes. With
// SCALORA_SHOT_DIR set and SCALORA_TEST_APP_PLATFORM=xcb (an X server run)
// pictures of the nested albums and of the name dialog.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStringList>
#include <QThread>

namespace {

using apptest::ask;
using apptest::copyPhotos;
using apptest::folderUnderTmp;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

std::string rows() {
    return ask("BRAlbumsPane.albumRows().join('|')").toStdString();
}

} // namespace

TEST(ScaloraAlbums, ANewUserMakesFillsNestsAndMovesAlbums) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString trip = folderUnderTmp("albums walk/Trip");
    copyPhotos(trip, 4);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRAlbumsPane != null"), "true");
    ask("SXMainWindow.files.answerDialogs(['OK', 'OK', 'OK', 'OK', 'OK', 'OK'])");

    // A new user: no albums, no pane body.
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(ask("BRAlbumsPane.isBodyVisible()"), "false");
    EXPECT_EQ(ask("BRAlbumsPane.createMenuEntries().join('|')"), "Create Album...");

    // "+", "Create Album...", names as the user types them: an empty one and
    // a taken one are refused with their reasons, the third is made.
    ask("BRAlbumsPane.answerAlbumNames(['Holiday'])");
    ask("BRAlbumsPane.clickCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday"));
    EXPECT_TRUE(waitFor("BRAlbumsPane.isBodyVisible()", "true"));
    ask("BRAlbumsPane.takeAskedNames()");
    ask("BRAlbumsPane.answerAlbumNames(['Holiday', 'Beach'])");
    ask("BRAlbumsPane.clickCreate()");
    EXPECT_EQ(ask("BRAlbumsPane.takeAskedNames().join('/')").toStdString(),
              "New Album/New Album|An album named 'Holiday' already exists.");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Beach|Holiday"));

    // Photos of the grid dropped on the album join it; opening it shows them.
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(trip) + ")", "4", 60000));
    ASSERT_TRUE(
        waitFor("(function() { BRController.selectAll(); return BRController.selectedCount(); })()", "4"));
    // The two photos stay selected until they are dropped: a start-up
    // refresh of the grid may take a first selection away.
    const QString pickTwo = "(function() { var n = BRController.selectPaths([" +
                            quoted(trip + "/photo 000.jpg") + ", " + quoted(trip + "/photo 001.jpg") +
                            "]); if (n == 2) BRAlbumsPane.dropGridSelection('Holiday'); "
                            "return BRAlbumsPane.albumMemberCount('Holiday'); })()";
    ASSERT_TRUE(waitFor(pickTwo, "2"))
        << ask("BRAlbumsPane.albumMemberCount('Holiday')").toStdString() << "\n"
        << AppHost::logText().right(4000).toStdString();
    // Clicking the album shows its two photos. Right after start-up the grid
    // may still be busy with the first folder and refuse the album: the
    // user clicks again.
    const QString showHoliday =
        "(function() { BRController.selectAll(); var n = BRController.selectedCount(); "
        "if (n != 2) BRAlbumsPane.clickAlbum('Holiday'); return n; })()";
    ASSERT_EQ(ask("BRAlbumsPane.clickAlbum('Holiday')"), "true");
    EXPECT_TRUE(waitFor(
        "BRController.currentViewKey() == BRAlbumsPane.albumKeyText('Holiday').split(':').pop()", "true"));
    EXPECT_TRUE(waitFor(showHoliday, "2")) << ask("BRController.selectedCount()").toStdString();
    // The same photos dropped again add nothing.
    ask("BRAlbumsPane.dropGridSelection('Holiday')");
    EXPECT_EQ(ask("BRAlbumsPane.albumMemberCount('Holiday')"), "2");
    // A file from a folder the catalog does not know, dropped from outside,
    // joins it too (catalogued on the way); a sidecar beside it does not.
    const QString outside = folderUnderTmp("albums walk/Card");
    copyPhotos(outside, 1);
    QFile sidecar(outside + "/photo 000.xmp");
    ASSERT_TRUE(sidecar.open(QIODevice::WriteOnly));
    sidecar.write("<x/>");
    sidecar.close();
    ask("BRAlbumsPane.dropFiles('Holiday', [" + quoted(outside + "/photo 000.jpg") + ", " +
        quoted(outside + "/photo 000.xmp") + "])");
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Holiday')", "3"))
        << ask("BRAlbumsPane.albumMemberCount('Holiday')").toStdString();

    // Nesting: "holiday" dropped on "Holiday" goes inside it; onto itself
    // or its own sub-album nothing happens; between top-level rows it goes
    // back to the top.
    ask("BRAlbumsPane.dropKeyTexts('Holiday', 0, [BRAlbumsPane.albumKeyText('Beach')])");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach"));
    ask("BRAlbumsPane.expandAlbum('Holiday', true)");
    ask("BRAlbumsPane.dropKeyTexts('Beach', 0, [BRAlbumsPane.albumKeyText('Holiday')])");
    ask("BRAlbumsPane.dropKeyTexts('Holiday', 0, [BRAlbumsPane.albumKeyText('Holiday')])");
    EXPECT_EQ(rows(), "Holiday|  Beach");
    EXPECT_EQ(ask("BRAlbumsPane.countVisibleRows()"), "2");
    ask("BRAlbumsPane.dropKeyTexts('Holiday', 1, [BRAlbumsPane.albumKeyText('Beach')])");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Beach|Holiday"));
    // The move undone from the browse stack puts it back inside.
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach"));

    // A rename through the menu, then undone.
    ask("BRAlbumsPane.answerAlbumNames(['Summer'])");
    EXPECT_EQ(ask("BRAlbumsPane.triggerMenuEntry('Beach', 'Rename')"), "true");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Summer"));
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach"));
    EXPECT_EQ(ask("BRAlbumsPane.menuEntries('Beach').join('|')"), "Move to Top|Delete|Rename");
    EXPECT_EQ(ask("BRAlbumsPane.menuEntries('Holiday').join('|')"), "Move to Top (disabled)|Delete|Rename");

    // The shown album deleted elsewhere: the pane opens its neighbour.
    ASSERT_EQ(ask("BRAlbumsPane.clickAlbum('Beach')"), "true");
    ask("BRAlbumsPane.answerAlbumNames(['Zoo'])");
    ask("BRAlbumsPane.clickCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach|Zoo"));
    ASSERT_EQ(ask("BRAlbumsPane.clickAlbum('Zoo')"), "true");
    const QString holidayKey = ask("BRAlbumsPane.albumKeyText('Holiday').split(':').pop()");
    ask("BRAlbumsPane.deleteByName('Zoo')");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach"));
    EXPECT_TRUE(waitFor("BRController.currentViewKey()", holidayKey));
    EXPECT_EQ(ask("BRAlbumsPane.selectedAlbumName()"), "Holiday");

    // A new album inside the album shown.
    ASSERT_EQ(ask("BRAlbumsPane.clickAlbum('Beach')"), "true");
    EXPECT_TRUE(waitFor(
        "BRController.currentViewKey() == BRAlbumsPane.albumKeyText('Beach').split(':').pop()", "true"));
    ask("BRAlbumsPane.answerAlbumNames(['Day One'])");
    ask("BRController.onAddSubalbum()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Holiday|  Beach|    Day One"));
    ask("BRAlbumsPane.expandAlbum('Beach', true)");
    EXPECT_EQ(ask("BRAlbumsPane.countVisibleRows()"), "3");
    if (!qEnvironmentVariable("SCALORA_SHOT_DIR").isEmpty() &&
        qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb")) {
        const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
        QDir().mkpath(dir);
        EXPECT_EQ(ask("grabWindow(" + quoted(dir + "/albums-pane-nested.png") + ")"), "true");
        EXPECT_EQ(ask("BRAlbumsPane.saveNameDialogShot(" + quoted(dir + "/album-name-dialog.png") +
                      ", 'Summer 2026')"),
                  "true");
    }

    quit(app);
}

TEST(ScaloraAlbums, AddToAlbumCascadesAndAddsToAnAlbumOrItsParent) {
    apptest::freshProfile();
    const QString trip = folderUnderTmp("albums cascade/Trip");
    copyPhotos(trip, 3);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ask("SXMainWindow.files.answerDialogs(['OK', 'OK', 'OK', 'OK'])");

    // Trips ▸ 2023 ▸ Coast, "Album 10" and "Album 2", made as a user does.
    ask("BRAlbumsPane.answerAlbumNames(['Trips', '2023', 'Coast', 'Album 10', 'Album 2'])");
    for (int i = 0; i < 5; ++i)
        ask("BRAlbumsPane.clickCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "2023|Album 2|Album 10|Coast|Trips"));
    ask("BRAlbumsPane.dropKeyTexts('2023', 0, [BRAlbumsPane.albumKeyText('Coast')])");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "2023|  Coast|Album 2|Album 10|Trips"));
    ask("BRAlbumsPane.dropKeyTexts('Trips', 0, [BRAlbumsPane.albumKeyText('2023')])");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Album 2|Album 10|Trips|  2023|    Coast"));

    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(trip) + ")", "3", 60000));
    const QString pickTwo = "(function() { return BRController.selectPaths([" +
                            quoted(trip + "/photo 000.jpg") + ", " + quoted(trip + "/photo 001.jpg") +
                            "]); })()";
    ASSERT_TRUE(waitFor(pickTwo, "2"));
    // The submenu cascades in natural order; an album with sub-albums is an
    // entry itself.
    const QString cascade = "BRController.contextMenuEntries().filter(function(l) { "
                            "return l.indexOf('ctxAddToAlbumItem') >= 0; }).join('|')";
    EXPECT_EQ(ask(cascade).toStdString(),
              "  ctxAddToAlbumItem 1 Album 2|  ctxAddToAlbumItem 1 Album 10|  ctxAddToAlbumItem 1 Trips|"
              "    ctxAddToAlbumItem 1 2023|      ctxAddToAlbumItem 1 Coast");
    if (!qEnvironmentVariableIsEmpty("SCALORA_SHOT_DIR"))
        EXPECT_EQ(ask("BRController.saveContextMenuCascadeShot(" +
                      quoted(qEnvironmentVariable("SCALORA_SHOT_DIR") + "/add-to-album.png") +
                      ", ['Add to Album', 'Trips', '2023'])"),
                  "true");

    // A pause for a hand at the real menus under an X server (0 unless set).
    QThread::msleep(qEnvironmentVariableIntValue("SCALORA_SHOT_PAUSE_MS"));
    // Choosing Coast, then Trips itself: each adds the photos in one step
    // of its own; the last is undone first.
    ASSERT_TRUE(waitFor(pickTwo, "2"));
    EXPECT_EQ(ask("BRController.triggerContextEntryText('ctxAddToAlbumItem', 'Coast')"), "true");
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Coast')", "2"));
    ASSERT_TRUE(waitFor(pickTwo, "2"));
    EXPECT_EQ(ask("BRController.triggerContextEntryText('ctxAddToAlbumItem', 'Trips')"), "true");
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Trips')", "2"));
    const int steps = ask("BRController.browseUndoCount()").toInt();
    EXPECT_GE(steps, 2);
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(ask("BRController.browseUndoCount()").toInt(), steps) << "undone, not gone";
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Trips')", "0"));
    EXPECT_EQ(ask("BRAlbumsPane.albumMemberCount('Coast')"), "2");
    quit(app);
}

// Photos copied in the grid (Edit > Copy) and pasted in an album's view
// (Edit > Paste) join the album, and Undo takes them out again; the files
// stay where they are. Paste there was enabled and did nothing.
TEST(ScaloraAlbums, PhotosCopiedInTheGridArePastedIntoAnAlbum) {
    apptest::freshProfile();
    const QString trip = folderUnderTmp("albums paste/Trip");
    copyPhotos(trip, 3);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ask("BRAlbumsPane.answerAlbumNames(['Picks'])");
    ask("BRAlbumsPane.clickCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumRows().join('|')", "Picks"));
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(trip) + ")", "3", 60000));
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(trip + "/photo 000.jpg") + ", " +
                            quoted(trip + "/photo 002.jpg") + "])",
                        "2"));
    ask("BRMenus.triggerItem(31)"); // Edit > Copy
    ASSERT_EQ(ask("BRAlbumsPane.clickAlbum('Picks')"), "true");
    ASSERT_TRUE(waitFor(
        "BRController.currentViewKey() == BRAlbumsPane.albumKeyText('Picks').split(':').pop()", "true"));
    const int undoBefore = ask("BRController.browseUndoCount()").toInt();
    ask("BRMenus.refreshMenu(1)");
    EXPECT_EQ(ask("BRMenus.itemState(32)").left(1), "e") << ask("BRMenus.itemState(32)").toStdString();
    ask("BRMenus.triggerItem(32)"); // Edit > Paste
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Picks')", "2", 30000));
    EXPECT_EQ(ask("BRController.browseUndoCount()").toInt(), undoBefore + 1);
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Picks')", "0", 30000));
    EXPECT_EQ(QDir(trip).entryList({"*.jpg"}, QDir::Files).size(), 3);
    quit(app);
}
