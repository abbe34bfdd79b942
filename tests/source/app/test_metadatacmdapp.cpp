// The browse module's metadata commands in the real application, through the
// test route, over a catalogued shoot of real photos (JPEGs, a TIFF and a raw
// photo, whose XMP sidecar the edits write): every edit type on one photo
// (inline) and on the whole shoot (on the command's thread under the shared
// progress) written, read back, undone and redone; a cancelled edit; the
// keyword edits restoring both lists; the shown folder's colour label; a bulk
// edit undone; the combined record of the selection and a cancel that keeps
// it; reading metadata back from the files, and a run that read nothing
// reported. Each test starts its own application over folders of its own.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSettings>

#include <string>

#include "photo_fixture.h"
#include "vx/imageformats/VXMetaDataIO.h"
#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

QString list(const QStringList& paths) {
    QStringList items;
    for (const QString& p : paths)
        items << quoted(p);
    return "[" + items.join(',') + "]";
}

void prepareMetadataSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("GroupRawPlusJpg", false);
    ini.setValue("BrowseDoAutoAdvance", false);
    ini.setValue("BrowseShowEditMultipleMetaDataWarning", false);
    ini.sync();
}

// A shoot in a fresh folder: ten JPEGs, a TIFF and a raw photo (a TIFF-based
// raw with a camera maker's tags), each with a title, a rating, a label and
// keywords in its own metadata.
struct Shoot {
    QString folder;
    QStringList photos;
    QString raw;
};

Shoot makeShoot(const QString& name) {
    static int made = 0;
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    const QString unique =
        QStringLiteral("%1 %2-%3").arg(name).arg(QDateTime::currentMSecsSinceEpoch()).arg(++made);
    EXPECT_TRUE(root.mkpath(unique));
    Shoot shoot;
    shoot.folder = QDir::cleanPath(root.filePath(unique));
    for (int i = 0; i < 12; ++i) {
        const char* kind = i < 10 ? "jpg" : i == 10 ? "tif" : "nef";
        const QString path = shoot.folder + QString("/p%1.%2").arg(i, 2, 10, QChar('0')).arg(kind);
        EXPECT_EQ(scalora_test::writePhotoFixture(
                      kind, path,
                      {{"Xmp.dc.title", "lang=x-default File title " + std::to_string(i)},
                       {"Xmp.xmp.Rating", "5"},
                       {"Xmp.xmp.Label", "Blue"},
                       {"Xmp.dc.subject", "FileKeyword"},
                       {"Xmp.lr.hierarchicalSubject", "Embedded|Kw"}}),
                  "");
        shoot.photos << path;
    }
    shoot.raw = shoot.photos.last();
    return shoot;
}

// One catalog value of a photo or folder, as text (lists joined with ";").
QString stored(const QString& path, const char* field) {
    return ask(QString("(function(){ var v = BRController.catalogMetadataOfPath(%1).%2; "
                       "return (v instanceof Array) ? v.join(';') : v; })()")
                   .arg(quoted(path), field));
}

// The rating the XMP sidecar beside a photo holds (-100: no sidecar).
int sidecarRating(const QString& photo) {
    VXExploreMetadataProperties sidecar;
    if (VXExploreMetadataReadSidecar(QFile::encodeName(photo).toStdString(), &sidecar) != kVXNoErr)
        return -100;
    return sidecar.rating;
}

void openShoot(const Shoot& shoot) {
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(shoot.folder) + ")", "12"))
        << AppHost::logText().toStdString();
}

struct EditRow {
    const char* name;
    int type;
    const char* value; // a script literal
    const char* field;
    const char* expected; // what the catalog holds after the edit
};

} // namespace

// Each edit type on one photo, then on all twelve: the catalog holds the
// value, undo gives each photo its own back, redo applies it again. The
// rating is also in each photo's XMP sidecar.
TEST(ScaloraMetadataCmds, EveryEditTypeOnOnePhotoAndOnManyIsWrittenUndoneAndRedone) {
    prepareMetadataSettings();
    const Shoot shoot = makeShoot("edits");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    openShoot(shoot);
    const EditRow rows[] = {
        {"rating", 24, "3", "rating", "3"},
        {"label", 25, "'Green'", "label", "Green"},
        {"like", 26, "4", "userFlag", "4"},
        {"title", 33, "'Harbour'", "title", "Harbour"},
        {"headline", 15, "'At sea'", "headline", "At sea"},
        {"keywords added", 0, "'Trip|Sea'", "hierarchicalKeywords", "Embedded|Kw;Trip|Sea"},
        {"keywords replaced", 2, "'Sea, Sky|Blue'", "hierarchicalKeywords", "Sea;Sky|Blue"},
    };
    const QList<QStringList> selections{{shoot.photos.first()}, shoot.photos};
    for (const QStringList& selection : selections) {
        ASSERT_EQ(ask("BRController.selectPaths(" + list(selection) + ")"),
                  QString::number(selection.size()));
        for (const EditRow& row : rows) {
            SCOPED_TRACE(std::string(row.name) + " on " + std::to_string(selection.size()));
            QStringList before, beforeFlat;
            for (const QString& p : selection) {
                before << stored(p, row.field);
                beforeFlat << stored(p, "keywords");
            }
            ASSERT_EQ(
                ask(QString("BRController.editTargetsMetadataField(%1, %2)").arg(row.type).arg(row.value)),
                "true")
                << AppHost::logText().toStdString();
            for (const QString& p : selection)
                EXPECT_EQ(stored(p, row.field), row.expected) << p.toStdString();
            if (row.type == 24) {
                for (const QString& p : selection)
                    EXPECT_EQ(sidecarRating(p), 3) << p.toStdString();
            }
            ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
            for (int i = 0; i < selection.size(); ++i) {
                EXPECT_EQ(stored(selection[i], row.field), before[i]) << i;
                EXPECT_EQ(stored(selection[i], "keywords"), beforeFlat[i]) << "the plain list too, " << i;
            }
            ASSERT_EQ(ask("BRController.redoBrowse()"), "true");
            for (const QString& p : selection)
                EXPECT_EQ(stored(p, row.field), row.expected) << p.toStdString();
            // The next row starts from the shoot as it was.
            ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
        }
    }

    // A cancel while the twelve are written: every photo as it was, no step
    // left to undo.
    QStringList ratings;
    for (const QString& p : shoot.photos)
        ratings << stored(p, "rating");
    ASSERT_EQ(ask("duringNextProgress('BRController.cancelRunningProgress()')"), "true");
    EXPECT_EQ(ask("BRController.editTargetsMetadataField(24, 1)"), "false");
    EXPECT_EQ(ask("progressExpressionResult()"), "true");
    for (int i = 0; i < shoot.photos.size(); ++i)
        EXPECT_EQ(stored(shoot.photos[i], "rating"), ratings[i]) << i;
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "0");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false");
    quit(app);
}

// The shown folder's colour label; a bulk edit of three photos undone; the
// combined record inline for one photo, under the delayed progress for the
// twelve, and a cancelled read that keeps the pane as it was.
TEST(ScaloraMetadataCmds, AFolderLabelABulkEditAndTheCombinedRecord) {
    prepareMetadataSettings();
    const Shoot shoot = makeShoot("bulk");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    openShoot(shoot);

    EXPECT_EQ(stored(shoot.folder, "displayColor"), "");
    ASSERT_EQ(ask("BRController.editPathsMetadataField(" + list({shoot.folder}) + ", 25, 'Red')"), "true");
    EXPECT_EQ(stored(shoot.folder, "displayColor"), "Red");
    ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(stored(shoot.folder, "displayColor"), "");
    ASSERT_EQ(ask("BRController.redoBrowse()"), "true");
    EXPECT_EQ(stored(shoot.folder, "displayColor"), "Red");

    const QStringList three = shoot.photos.mid(0, 3);
    ASSERT_EQ(ask("BRController.selectPaths(" + list(three) + ")"), "3");
    ASSERT_EQ(ask("BRController.applyMetadataRecordToTargets({rating: 4, headline: 'Holiday', "
                  "keywords: ['Trip|Sea']})"),
              "true");
    for (const QString& p : three) {
        EXPECT_EQ(stored(p, "rating"), "4");
        EXPECT_EQ(stored(p, "headline"), "Holiday");
        EXPECT_EQ(stored(p, "hierarchicalKeywords"), "Embedded|Kw;Trip|Sea");
    }
    ASSERT_EQ(ask("BRController.undoBrowse()"), "true");
    for (const QString& p : three) {
        EXPECT_EQ(stored(p, "rating"), "5");
        EXPECT_EQ(stored(p, "headline"), "");
        EXPECT_EQ(stored(p, "hierarchicalKeywords"), "Embedded|Kw");
    }

    // One photo: its own title, read inline.
    ASSERT_EQ(ask("BRController.selectPaths(" + list({shoot.photos[0]}) + ")"), "1");
    ask("BRController.refreshMetadataInfo()");
    EXPECT_TRUE(waitFor("BRController.metadataTexts().title", "File title 0"));
    // Twelve, their read (which the new selection starts) cancelled: the
    // pane keeps the one photo's record.
    ASSERT_EQ(ask("duringNextProgress('BRController.cancelRunningProgress()')"), "true");
    ASSERT_EQ(ask("BRController.selectPaths(" + list(shoot.photos) + ")"), "12");
    EXPECT_TRUE(waitFor("progressExpressionResult()", "true"));
    EXPECT_EQ(ask("BRController.metadataTexts().title"), "File title 0");
    // Twelve again, not cancelled: the titles differ.
    ask("BRController.refreshMetadataInfo()");
    EXPECT_TRUE(waitFor("BRController.metadataTexts().title", "<Mixed>"));
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/metadata-mixed.png')"), "true");
    }
    quit(app);
}

// Reading metadata back from the files: the catalog's rating, like flag and
// label stay, the file's title comes back, keywords are united, the raw
// photo's hierarchical keywords come from its sidecar; a photo whose file is
// corrupt is a failed run, reported to the user.
TEST(ScaloraMetadataCmds, ReadingFromTheFilesKeepsTheCatalogsOwnValuesAndAFailedRunIsReported) {
    prepareMetadataSettings();
    const Shoot shoot = makeShoot("read");
    const QString bad = shoot.folder + "/zz_bad.jpg";
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\xff\xd8\xff\xe1 not really a photo");
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(shoot.folder) + ")", "13"))
        << AppHost::logText().toStdString();

    const QStringList two{shoot.photos[0], shoot.raw};
    ASSERT_EQ(ask("BRController.selectPaths(" + list(two) + ")"), "2");
    ASSERT_EQ(ask("BRController.editTargetsMetadataField(24, 2)"), "true");
    ASSERT_EQ(ask("BRController.editTargetsMetadataField(25, 'Red')"), "true");
    ASSERT_EQ(ask("BRController.editTargetsMetadataField(33, 'Catalog title')"), "true");
    ASSERT_EQ(ask("BRController.editTargetsMetadataField(2, 'Catalog|Kw')"), "true");
    // The raw photo's sidecar as another application left it (in place of
    // the one the edits wrote).
    const QString rawSidecar =
        QString::fromStdString(VXMetaDataSidecarPathForImage(QFile::encodeName(shoot.raw).toStdString()));
    ASSERT_TRUE(QFile::remove(rawSidecar));
    VXExploreMetadataProperties sidecar;
    sidecar.setHierarchicalKeywords({"Sidecar|Place"}, false);
    sidecar.setKeywords({"SidecarWord"}, false);
    ASSERT_EQ(VXExploreMetadataWriteSidecar(QFile::encodeName(shoot.raw).toStdString(), sidecar), kVXNoErr);

    ASSERT_EQ(ask("answerDialog({button: 'Yes'})"), "true");
    EXPECT_EQ(ask("BRController.readMetadataOfSelection()"), "0") << AppHost::logText().toStdString();
    for (const QString& p : two) {
        SCOPED_TRACE(p.toStdString());
        EXPECT_EQ(stored(p, "rating"), "2");
        EXPECT_EQ(stored(p, "label"), "Red");
        EXPECT_TRUE(stored(p, "title").startsWith("File title")) << stored(p, "title").toStdString();
        EXPECT_TRUE(stored(p, "hierarchicalKeywords").split(';').contains("Catalog|Kw"));
    }
    EXPECT_EQ(stored(shoot.photos[0], "hierarchicalKeywords"), "Catalog|Kw;Embedded|Kw");
    const QStringList rawKeywords = stored(shoot.raw, "hierarchicalKeywords").split(';');
    EXPECT_TRUE(rawKeywords.contains("Sidecar|Place")) << "the sidecar's";
    EXPECT_FALSE(rawKeywords.contains("Embedded|Kw")) << "not the raw file's";

    // The corrupt photo alone: nothing read, the user told.
    ASSERT_EQ(ask("BRController.selectPaths(" + list({bad}) + ")"), "1");
    ASSERT_EQ(ask("answerDialog({button: 'Yes'})"), "true");
    ASSERT_EQ(ask("answerDialog({button: 'OK'})"), "true");
    EXPECT_EQ(ask("BRController.readMetadataOfSelection()"), "1209");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0") << "the warning was shown";
    ask("answerDialog(null)");
    quit(app);
}

// A rating from the rating menu's slot (what key 4 runs), a keyword added
// and an album made with the photo in it: each is a step of its own, and
// Ctrl+Z three times takes them back newest first, from the catalog and
// the sidecar, with Edit > Undo naming each step ("Undo Rating"). Before,
// the stack kept the album alone: the rating and the keyword stayed and
// Undo greyed out, named "Undo Edit Metadata" when it did name a step.
// Redo then puts the first step back.
TEST(ScaloraMetadataCmds, CtrlZTakesBackTheAlbumTheKeywordAndTheRatingInOrderAndNamesEachStep) {
    prepareMetadataSettings();
    const Shoot shoot = makeShoot("undo");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    openShoot(shoot);
    const QString photo = shoot.photos[0];
    // Edit > Undo and Edit > Redo as the menu shows them: the item's text
    // and whether it is enabled ("Undo Rating / e").
    const auto menuItem = [](int item) {
        return QString("(function(){ BRMenus.refreshMenu(1); return BRMenus.itemText(%1) + ' / ' + "
                       "String(BRMenus.itemState(%1)).charAt(0); })()")
            .arg(item);
    };
    const QString undoItem = menuItem(26);
    const QString redoItem = menuItem(27);
    // A field of the photo's catalog record, as an expression to wait on.
    const auto field = [&photo](const char* name) {
        return QString("(function(){ var v = BRController.catalogMetadataOfPath(%1).%2; "
                       "return (v instanceof Array) ? v.join(';') : v; })()")
            .arg(quoted(photo), name);
    };
    const QString hasTrip = "(" + field("hierarchicalKeywords") + ").split(';').indexOf('Trip') >= 0";
    // What the window and the log showed, for a failure's message.
    const auto state = [&] {
        return (ask(undoItem) + " | " + ask(redoItem) + " | rating " + ask(field("rating")) + " | keywords " +
                ask(field("hierarchicalKeywords")) + " | albums " +
                ask("BRAlbumsPane.albumRows().join('|')") + "\n" + AppHost::logText().right(3000))
            .toStdString();
    };
    // Each step is taken once the one before it has shown its effect and
    // ended: the menu names the step the key will take back.
    const auto pressUndo = [&](const QString& named) {
        EXPECT_TRUE(waitFor(undoItem, "Undo " + named + " / e")) << state();
        // A progress of the step before (the grid sorted or searched again
        // after the change) takes the keys while it stands over the
        // window: the user waits for it to go and presses again.
        QString taken;
        for (int tries = 0; tries < 5; ++tries) {
            EXPECT_TRUE(waitFor("modalDialog()", "")) << state();
            taken = ask("pressKey('Ctrl+Z')");
            if (!taken.startsWith("QProgressDialog")) break;
        }
        EXPECT_EQ(taken, "shortcut") << state();
    };
    ASSERT_EQ(ask("BRController.selectPaths(" + list({photo}) + ")"), "1");
    ASSERT_EQ(stored(photo, "rating"), "5");

    ASSERT_EQ(ask("BRController.rateSelectionFromMenu(4)"), "true") << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor(undoItem, "Undo Rating / e")) << state();
    ASSERT_EQ(ask("BRController.editTargetsMetadataField(0, 'Trip')"), "true");
    EXPECT_TRUE(waitFor(undoItem, "Undo Add Keyword / e")) << state();
    ask("BRAlbumsPane.answerAlbumNames(['Harbour'])");
    ASSERT_EQ(ask("BRController.selectPaths(" + list({photo}) + ")"), "1");
    ask("BRAlbumsPane.dropGridSelectionOnCreate()");
    ASSERT_TRUE(waitFor("BRAlbumsPane.albumMemberCount('Harbour')", "1"))
        << ask("BRAlbumsPane.takeAskedNames().join('/')").toStdString() << " " << state();
    EXPECT_TRUE(waitFor(field("rating"), "4")) << state();
    EXPECT_EQ(sidecarRating(photo), 4);
    EXPECT_TRUE(waitFor(hasTrip, "true")) << state();

    // Ctrl+Z, the key a user presses, three times.
    pressUndo("Create Album");
    EXPECT_TRUE(waitFor("BRAlbumsPane.albumRows().indexOf('Harbour') < 0", "true")) << state();
    EXPECT_TRUE(waitFor(redoItem, "Redo Create Album / e")) << state();
    EXPECT_EQ(ask(hasTrip), "true") << state();

    pressUndo("Add Keyword");
    EXPECT_TRUE(waitFor(hasTrip, "false")) << state();
    EXPECT_EQ(ask(field("rating")), "4") << state();

    pressUndo("Rating");
    EXPECT_TRUE(waitFor(field("rating"), "5")) << state();
    EXPECT_EQ(sidecarRating(photo), 5) << "the sidecar follows";
    EXPECT_TRUE(waitFor(undoItem, "Undo / -")) << "nothing older: " << state();
    EXPECT_TRUE(waitFor(redoItem, "Redo Rating / e")) << state();

    // Redo goes forward again in the same order.
    ASSERT_EQ(ask("BRMenus.triggerItem(27)"), "true");
    EXPECT_TRUE(waitFor(field("rating"), "4")) << state();
    EXPECT_TRUE(waitFor(redoItem, "Redo Add Keyword / e")) << state();
    quit(app);
}
