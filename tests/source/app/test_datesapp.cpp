// The "Dates" pane in the real application, tried as a new user would (a
// fresh profile, photos taken on four days of three years): under the
// "Catalog" tab "Date" holds the years newest first, their months and
// days; a click on a day opens exactly that day's photos in the grid, with
// the breadcrumbs Date > year > month > day (a crumb opens its album), a
// month all of its days; a photo of a new day catalogued while running adds
// the day; the day open at quitting opens again at the next start, with the
// filter pane's search scope of that run. The "Browse" tab does not show the
// pane.
#include "apphost.h"
#include "apptestfiles.h"
#include "photo_fixture.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QSettings>
#include <QStringList>

namespace {

using apptest::ask;
using apptest::folderUnderTmp;
using apptest::freshProfile;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

QString dayName(int y, int m, int d) {
    return QDate(y, m, d).toString(QStringLiteral("dddd MMMM d"));
}

void writePhoto(const QString& path, const char* taken) {
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", path, {{"Exif.Photo.DateTimeOriginal", taken}}), "")
        << path.toStdString();
}

// The grid's photos by file name, sorted (the whole grid selected).
const char* kGridNames = "(function() { BRController.selectAll(); return BRController.selectedPaths()"
                         ".map(function(p) { return p.split('/').pop(); }).sort().join('|'); })()";

} // namespace

TEST(ScaloraDates, DaysMonthsAndYearsOpenTheirPhotosAndTheLastOneOpensAgain) {
    freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = folderUnderTmp("dates walk/Photos");
    writePhoto(folder + "/a.jpg", "2022:07:01 09:00:00");
    writePhoto(folder + "/b.jpg", "2023:03:04 10:00:00");
    writePhoto(folder + "/c.jpg", "2023:03:04 18:30:00");
    writePhoto(folder + "/d.jpg", "2024:05:06 08:00:00");
    writePhoto(folder + "/e.jpg", "2024:05:07 23:10:00");
    const QString elsewhere = folderUnderTmp("dates walk/Elsewhere");
    writePhoto(elsewhere + "/browsed.jpg", "2019:01:02 09:00:00");

    const QString may6 = dayName(2024, 5, 6), may7 = dayName(2024, 5, 7);
    const QString expected = QStringList{"Date",
                                         "  2024",
                                         "    May",
                                         "      " + may6,
                                         "      " + may7,
                                         "  2023",
                                         "    March",
                                         "      " + dayName(2023, 3, 4),
                                         "  2022",
                                         "    July",
                                         "      " + dayName(2022, 7, 1)}
                                 .join('|');
    {
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        ASSERT_EQ(ask("BRSmartAlbumsPane != null"), "true");
        // A folder only browsed (as the first start shows "/" and what lies
        // under it) adds no days; the cataloged one does.
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(elsewhere) + ")", "1", 60000));
        ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(folder) + ")"), "true");
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "5", 60000));

        // The "Browse" tab has no Dates pane; the "Catalog" tab shows it.
        ask("BRController.selectHostTab('Browse')");
        EXPECT_TRUE(waitFor("BRController.paneState('BRSmartAlbumsPane')", "hidden"));
        ask("BRController.selectHostTab('Catalog')");
        EXPECT_TRUE(waitFor("BRController.paneState('BRSmartAlbumsPane') != 'hidden'", "true"));

        // The dates the catalog holds (the start-up gathering may have run
        // before the folder was catalogued: its photos come as new days).
        ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().join('|')", expected, 30000))
            << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();

        // A day: exactly its photos.
        ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow(" + quoted(dayName(2023, 3, 4)) + ")"), "true");
        EXPECT_TRUE(waitFor(kGridNames, "b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();
        EXPECT_EQ(ask("BRSmartAlbumsPane.selectedRow()").toStdString(), dayName(2023, 3, 4).toStdString());
        // The breadcrumbs show where the day lies, and its year's crumb
        // opens the year.
        EXPECT_TRUE(waitFor("BRController.breadcrumbTexts().join('|')",
                            "Date|2023|March|" + dayName(2023, 3, 4), 30000))
            << ask("BRController.breadcrumbTexts().join('|')").toStdString();
        if (const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR"); !shots.isEmpty())
            EXPECT_EQ(ask("grabWindow('" + shots + "/dates-day-breadcrumbs.png')"), "true");
        ASSERT_EQ(ask("BRController.clickBreadcrumb(1)"), "true");
        EXPECT_TRUE(waitFor(kGridNames, "b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();
        EXPECT_TRUE(waitFor("BRController.breadcrumbTexts().join('|')", "Date|2023", 30000))
            << ask("BRController.breadcrumbTexts().join('|')").toStdString();
        EXPECT_TRUE(waitFor("BRSmartAlbumsPane.selectedRow()", "2023", 30000))
            << ask("BRSmartAlbumsPane.selectedRow()").toStdString();
        // A month: its days; a year: its months.
        ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('May')"), "true");
        EXPECT_TRUE(waitFor(kGridNames, "d.jpg|e.jpg", 30000)) << ask(kGridNames).toStdString();
        ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('2022')"), "true");
        EXPECT_TRUE(waitFor(kGridNames, "a.jpg", 30000)) << ask(kGridNames).toStdString();

        // A photo of a new day catalogued while running adds that day.
        writePhoto(folder + "/f.jpg", "2024:05:08 12:00:00");
        ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "6", 60000));
        EXPECT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('      " + dayName(2024, 5, 8) + "') > 0",
                            "true", 30000))
            << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();

        // Quit on a day album, the filter pane searching the photos'
        // cataloged folder.
        ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow(" + quoted(may7) + ")"), "true");
        EXPECT_TRUE(waitFor(kGridNames, "e.jpg", 30000)) << ask(kGridNames).toStdString();
        ASSERT_TRUE(waitFor("BRFilterPane.scopeEntries().indexOf('Search Photos') >= 0", "true", 30000))
            << ask("BRFilterPane.scopeEntries().join('|')").toStdString();
        ASSERT_EQ(ask("BRFilterPane.chooseScope('Search Photos')"), "true");
        quit(app);
    }
    {
        // Started again: once the dates are gathered the day opens.
        AppHost app;
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
        ASSERT_TRUE(waitFor("BRSmartAlbumsPane.isDiscoveryDone()", "true", 30000));
        EXPECT_TRUE(waitFor("BRSmartAlbumsPane.selectedRow()", may7, 30000))
            << ask("BRSmartAlbumsPane.selectedRow()").toStdString();
        EXPECT_TRUE(
            waitFor("BRController.currentViewKey() == BRSmartAlbumsPane.rowKeyText(" + quoted(may7) + ")",
                    "true", 30000))
            << ask("BRController.currentViewKey()").toStdString();
        EXPECT_TRUE(waitFor(kGridNames, "e.jpg", 30000)) << ask(kGridNames).toStdString();
        // The reopened day keeps the scope of the last run.
        EXPECT_EQ(ask("BRFilterPane.currentScope()").toStdString(), "Search Photos");
        quit(app);
    }
}

// A smart album along the user's road: the "Smart Album" dialog answered
// as a user fills it (name, four stars or more, the red label, a Camera
// rule), OK; the album joins the "Dates" pane and shows exactly its photos;
// an edit to three stars, Undo, Redo; a photo's rating changed while it
// shows; Delete in the Albums top level, Undo.
TEST(ScaloraSmartAlbums, KeepersIsMadeShowsItsPhotosAndIsEditedAndDeletedWithUndo) {
    freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = folderUnderTmp("smart walk/Photos");
    struct Shot {
        const char* name;
        const char* rating;
        const char* label;
        const char* camera;
        const char* taken;
    };
    const Shot shots[] = {{"a.jpg", "5", "Red", "Body One", "2022:07:01 09:00:00"},
                          {"b.jpg", "4", "Red", "Body One", "2023:03:04 10:00:00"},
                          {"c.jpg", "3", "Red", "Body One", "2023:03:04 18:30:00"},
                          {"d.jpg", "4", "Blue", "Body One", "2024:05:06 08:00:00"},
                          {"e.jpg", "5", "Red", "Body Two", "2024:05:07 23:10:00"}};
    for (const Shot& s : shots)
        ASSERT_EQ(scalora_test::writePhotoFixture("jpg", folder + "/" + s.name,
                                                  {{"Exif.Photo.DateTimeOriginal", s.taken},
                                                   {"Exif.Image.Model", s.camera},
                                                   {"Xmp.xmp.Rating", s.rating},
                                                   {"Xmp.xmp.Label", s.label}}),
                  "")
            << s.name;

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(folder) + ")"), "true");
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "5", 60000));
    ask("BRController.selectHostTab('Catalog')");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.isDiscoveryDone()", "true", 30000));

    // The dialog as the user fills it; OK.
    ASSERT_EQ(ask("(answerDialog({fields: {mPresetName: 'Keepers', stars: 4, colorRedButton: true, "
                  "rules: [[3, 'Body One']]}, button: 'OK'}), BRController.createSmartAlbum())"),
              "0");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Keepers') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    const QString key = ask("BRSmartAlbumsPane.rowKeyText('Keepers')");
    ASSERT_FALSE(key.isEmpty());
    // A click on the row's badge opens nothing; the next click opens it.
    const QString before = ask("BRController.currentViewKey()");
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRowBadge('Keepers')"), "true");
    EXPECT_EQ(ask("BRController.currentViewKey()"), before);
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Keepers')"), "true");
    // The first open shows its photos as they are: the count in the
    // options bar and the grid's cells, before anything is selected.
    EXPECT_TRUE(waitFor("BRController.statusText()", "2 Items", 30000))
        << ask("BRController.statusText()").toStdString();
    EXPECT_TRUE(waitFor("BRController.gridLayoutState().last", "1", 30000))
        << ask("JSON.stringify(BRController.gridLayoutState())").toStdString();
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg", 10000)) << ask(kGridNames).toStdString();
    const QString shotsDir = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    auto shot = [&](const char* name) {
        if (!shotsDir.isEmpty()) {
            EXPECT_EQ(ask("grabWindow('" + shotsDir + "/" + name + "')"), "true");
        }
    };
    shot("keepers-first-open.png");
    if (!shotsDir.isEmpty()) {
        // The dialog as it shows with three rules, cancelled.
        ASSERT_EQ(ask("(answerDialog({fields: {mPresetName: 'Three rules', stars: 4, "
                      "rules: [[3, 'Body One'], [12, 'Birds'], [4, 'Ann']], "
                      "grab: '" +
                      shotsDir +
                      "/smart-album-three-rules.png'}, button: 'Cancel'}), "
                      "BRController.createSmartAlbum())"),
                  "0");
        EXPECT_EQ(ask("BRSmartAlbumsPane.rows().indexOf('Three rules')"), "-1");
    }

    // Edited to three stars: the grid follows; Undo and Redo.
    ASSERT_EQ(ask("(answerDialog({fields: {stars: 3}, button: 'OK'}), BRController.editSmartAlbum(" +
                  quoted(key) + "))"),
              "0");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();
    shot("keepers-three-stars.png");
    ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg", 30000)) << ask(kGridNames).toStdString();
    ASSERT_EQ(ask("BRController.redoBrowse()"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();

    // The shown album follows a rating change: two stars take c.jpg out,
    // the Undo of it brings it back.
    // Selected and rated in one step: a refresh of the grid still queued
    // from the Redo could take the selection in between.
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/c.jpg") +
                            "]) == 1 && BRController.rateSelectionFromMenu(2)",
                        "true", 20000))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg", 30000)) << ask(kGridNames).toStdString();
    ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();

    // Deleted in the Albums top level with Delete, then Undo. The top level
    // lists the album once its search ran: selecting waits for that.
    ask("BRController.openAlbumsTopLevel()");
    ASSERT_TRUE(waitFor("BRController.selectAlbums([" + quoted(key) + "])", "1", 30000))
        << ask(kGridNames).toStdString();
    ask("BRController.deleteSelection()");
    EXPECT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Keepers') < 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Keepers') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    EXPECT_EQ(ask("BRSmartAlbumsPane.rowKeyText('Keepers')"), key);
    // The album taken back shows its photos as before.
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Keepers')"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();

    quit(app);
}

// Smart albums from the window, as a user makes them: Album > New Smart
// Album... answered with a name and four stars or more; the album's row
// offers Edit Smart Album... (a date row offers only New Smart Album...),
// whose dialog takes it to three stars; Album > Edit Smart Album... over the
// shown album renames it; the pane's "+" makes another (one star or more).
TEST(ScaloraSmartAlbums, MadeFromTheAlbumMenuAndEditedThroughThePanesMenu) {
    freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = folderUnderTmp("smart menu/Photos");
    const struct {
        const char* name;
        const char* rating;
        const char* taken;
    } shots[] = {{"a.jpg", "5", "2022:07:01 09:00:00"},
                 {"b.jpg", "3", "2023:03:04 10:00:00"},
                 {"c.jpg", "1", "2023:03:04 18:30:00"}};
    for (const auto& s : shots)
        ASSERT_EQ(scalora_test::writePhotoFixture(
                      "jpg", folder + "/" + s.name,
                      {{"Exif.Photo.DateTimeOriginal", s.taken}, {"Xmp.xmp.Rating", s.rating}}),
                  "")
            << s.name;

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + quoted(folder) + ")"), "true");
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "3", 60000));
    ask("BRController.selectHostTab('Catalog')");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.isDiscoveryDone()", "true", 30000));
    const QString shotsDir = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    const QString grab = shotsDir.isEmpty() ? QString() : ", grab: '" + shotsDir + "/smart-album-new.png'";

    // Album > New Smart Album...
    ASSERT_EQ(ask("(BRMenus.refreshMenu(2), BRMenus.itemState(40))").left(1), "e");
    ASSERT_EQ(ask("(answerDialog({fields: {mPresetName: 'Best', stars: 4" + grab +
                  "}, button: 'OK'}), BRMenus.triggerItem(40))"),
              "true");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Best') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Best')"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg", 30000)) << ask(kGridNames).toStdString();

    // The rows' menus: a smart album's is editable, a date's is not.
    EXPECT_EQ(ask("BRSmartAlbumsPane.contextMenuEntries('Best').join('|')"),
              "New Smart Album...|Edit Smart Album...");
    EXPECT_EQ(ask("BRSmartAlbumsPane.contextMenuEntries('2022').join('|')"), "New Smart Album...");
    ASSERT_EQ(ask("(answerDialog({fields: {stars: 3}, button: 'OK'}), "
                  "BRSmartAlbumsPane.chooseContextMenuEntry('Best', 'Edit Smart Album...'))"),
              "true");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg", 30000)) << ask(kGridNames).toStdString();

    // Album > Edit Smart Album... over the album the grid shows: a new name.
    ASSERT_TRUE(waitFor("(BRMenus.refreshMenu(2), BRMenus.itemState(179)).charAt(0)", "e", 20000));
    ASSERT_EQ(
        ask("(answerDialog({fields: {mPresetName: 'Keepers'}, button: 'OK'}), BRMenus.triggerItem(179))"),
        "true");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Keepers') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    EXPECT_EQ(ask("BRSmartAlbumsPane.rows().indexOf('Best')"), "-1");
    // A date album shown: nothing to edit.
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('2023')"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();
    EXPECT_EQ(ask("(BRMenus.refreshMenu(2), BRMenus.itemState(179))").left(1), "-");

    // The pane's "+".
    ASSERT_EQ(ask("(answerDialog({fields: {mPresetName: 'Everything', stars: 1}, button: 'OK'}), "
                  "BRSmartAlbumsPane.clickNewSmartAlbumButton())"),
              "true")
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Everything') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Everything')"), "true");
    EXPECT_TRUE(waitFor(kGridNames, "a.jpg|b.jpg|c.jpg", 30000)) << ask(kGridNames).toStdString();
    quit(app);
}
