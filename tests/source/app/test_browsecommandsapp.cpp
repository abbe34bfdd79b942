// The photo and folder commands of browse in the real application, through
// the test route, over a shoot of real photos: a RAW+JPEG pair with the
// raw's sidecar, and JPEGs. Renames (a pair together, a batch, the detail
// view's photo alone), duplicate, trash and undo, paste, a new folder taking
// the selection, a renamed and a deleted folder around the shown one,
// capture dates shifted, set and cancelled, and a second turn asked while
// the first runs. Each test starts its own application over its own folders.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <iostream>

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

const char kSidecar[] = "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                        "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                        "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                        "xmp:Rating=\"2\"/></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>\n";

void writeSidecar(const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kSidecar);
}

// The application's settings for these tests: no edit module prompts, RAW
// and JPEG pairs grouped.
void prepareSettings() {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("GroupRawPlusJpg", true);
    ini.sync();
}

// A new empty folder under the test's temporary folder, its name made
// unique (the catalog remembers the photos of a folder of the same path
// from an earlier run).
QString freshFolder(const QString& name) {
    static int made = 0;
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    const QString unique =
        QStringLiteral("%1 %2-%3").arg(name).arg(QDateTime::currentMSecsSinceEpoch()).arg(++made);
    EXPECT_TRUE(root.mkpath(unique));
    return QDir::cleanPath(root.filePath(unique));
}

// A fresh folder named after `name` under the test's temporary folder holding a
// RAW+JPEG pair (IMG_0001.CR2, a TIFF-based raw as that camera's are, with
// IMG_0001.JPG and the raw's XMP sidecar) and three JPEGs.
QString makeShoot(const QString& name) {
    const QString folder = freshFolder(name);
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    const std::pair<const char*, const char*> files[] = {
        {"cat16.tif", "IMG_0001.CR2"}, {"cat.jpg", "IMG_0001.JPG"}, {"cat.jpg", "a.jpg"},
        {"cat.jpg", "b.jpg"},          {"cat.jpg", "c.jpg"},
    };
    for (const auto& [from, to] : files) {
        EXPECT_TRUE(QFile::copy(fixtures + from, folder + "/" + to)) << to;
        QFile::setPermissions(folder + "/" + to, QFile::ReadOwner | QFile::WriteOwner);
    }
    writeSidecar(folder + "/IMG_0001.xmp");
    return folder;
}

// Gives a JPEG an EXIF block holding only its capture date
// ("yyyy:MM:dd hh:mm:ss"), right after the start-of-image marker.
void writeExifCaptureDate(const QString& jpeg, const QByteArray& date) {
    QFile f(jpeg);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray bytes = f.readAll();
    f.close();
    ASSERT_TRUE(bytes.startsWith("\xFF\xD8"));
    ASSERT_EQ(date.size(), 19);
    // Big-endian TIFF: IFD0 with the EXIF pointer, the EXIF IFD with
    // DateTimeOriginal, then the text.
    const QByteArray tiff = QByteArray("MM\x00\x2A\x00\x00\x00\x08", 8) +
                            QByteArray("\x00\x01\x87\x69\x00\x04\x00\x00\x00\x01\x00\x00\x00\x1A"
                                       "\x00\x00\x00\x00",
                                       18) +
                            QByteArray("\x00\x01\x90\x03\x00\x02\x00\x00\x00\x14\x00\x00\x00\x2C"
                                       "\x00\x00\x00\x00",
                                       18) +
                            date + QByteArray(1, '\0');
    const QByteArray body = QByteArray("Exif\0\0", 6) + tiff;
    QByteArray segment("\xFF\xE1", 2);
    segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
    bytes.insert(2, segment);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The capture date the catalog holds for a photo, as ISO text.
QString captureDate(const QString& photo) {
    return ask("catalogCaptureDate(" + quoted(photo) + ")");
}

// Selects the photos in the grid once the grid shows them all (it fills
// a moment after browse opened a folder or a file operation ended).
bool select(const QStringList& paths) {
    if (waitFor("(BRController.selectPaths(" + list(paths) + "), BRController.selectedCount())",
                QString::number(paths.size())))
        return true;
    std::cerr << "browse shows " << ask("BRController.currentFolder()").toStdString() << " with "
              << ask("BRController.selectedCount()").toStdString() << " selected" << std::endl;
    return false;
}

// Starts the application and shows the folder in the grid view.
bool openOn(AppHost& app, const QString& folder) {
    if (!app.waitForPong()) return false;
    if (!waitFor("BRController.isControllerActive()", "true")) return false;
    if (ask("BRController.navigateToPath(" + quoted(folder) + ")") != "0") return false;
    // A folder opened while browse still restores its last location at
    // start can lose to that location (seen under a heavy load): opened
    // again, as a user clicks it again.
    if (!waitFor("BRController.currentFolder()", folder, 5000)) {
        std::cerr << "browse showed " << ask("BRController.currentFolder()").toStdString() << ", not "
                  << folder.toStdString() << ": opened again" << std::endl;
        if (ask("BRController.navigateToPath(" + quoted(folder) + ")") != "0") return false;
        if (!waitFor("BRController.currentFolder()", folder)) return false;
    }
    // The grid, whatever view an earlier run left browse in.
    return ask("BRController.switchToViewMode(0)") == "true" && waitFor("BRController.viewMode()", "0");
}

// A failing step shows what the application logged.
class ScaloraBrowseCommands : public ::testing::Test {
protected:
    void SetUp() override { QFile::remove(AppHost::logPath()); }
    void TearDown() override {
        if (HasFailure()) std::cerr << AppHost::logText().right(8000).toStdString() << std::endl;
    }
};

} // namespace

TEST_F(ScaloraBrowseCommands, APairIsRenamedTogetherAndABatchRenameEmptiesTheUndoStack) {
    prepareSettings();
    const QString shoot = makeShoot("pair shoot");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();

    ASSERT_TRUE(select({shoot + "/IMG_0001.CR2"}));
    EXPECT_EQ(ask("BRController.renameSelectionAs('Pier')"), "1") << AppHost::logText().toStdString();
    for (const char* name : {"Pier.CR2", "Pier.JPG", "Pier.xmp"})
        EXPECT_TRUE(QFile::exists(shoot + "/" + name))
            << name << ": " << entries(shoot).join(' ').toStdString();
    for (const char* name : {"IMG_0001.CR2", "IMG_0001.JPG", "IMG_0001.xmp"})
        EXPECT_FALSE(QFile::exists(shoot + "/" + name)) << name;

    // Two photos: the batch renamer's dialog, applied with its rules.
    ASSERT_TRUE(select({shoot + "/b.jpg", shoot + "/c.jpg"}));
    const QStringList before = entries(shoot);
    EXPECT_EQ(ask("answerDialog({fields: {mNameEdit: 'Harbour {seq_nn}'}, button: 'Apply'})"), "true");
    EXPECT_EQ(ask("BRController.runFileCommand('rename')"), "true");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0") << "the batch renamer was asked";
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "0") << "a batch rename is never undone from browse";
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false");
    EXPECT_EQ(entries(shoot).size(), before.size())
        << "no file lost: " << entries(shoot).join(' ').toStdString();
    EXPECT_FALSE(QFile::exists(shoot + "/b.jpg"));
    EXPECT_FALSE(QFile::exists(shoot + "/c.jpg"));
    EXPECT_EQ(QDir(shoot).entryList({"Harbour*.jpg"}).size(), 2) << entries(shoot).join(' ').toStdString();
    EXPECT_TRUE(QFile::exists(shoot + "/Pier.CR2")) << "the earlier rename stays";
    ask("answerDialog(null)");
    quit(app);
}

TEST_F(ScaloraBrowseCommands, TheDetailViewRenamesOnlyItsShownPhoto) {
    prepareSettings();
    const QString shoot = makeShoot("detail shoot");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    ASSERT_TRUE(select({shoot + "/a.jpg", shoot + "/b.jpg"}));
    ASSERT_EQ(ask("BRController.openDetailViewOnSelection()"), "true");
    const QString shown = ask("BRController.detailViewState()").section(' ', 0, 0);
    ASSERT_TRUE(shown == "a.jpg" || shown == "b.jpg") << shown.toStdString();
    const QString other = shown == "a.jpg" ? "b.jpg" : "a.jpg";

    EXPECT_EQ(ask("BRController.renameSelectionAs('Shown')"), "1") << AppHost::logText().toStdString();
    EXPECT_TRUE(QFile::exists(shoot + "/Shown.jpg"));
    EXPECT_FALSE(QFile::exists(shoot + "/" + shown));
    EXPECT_TRUE(QFile::exists(shoot + "/" + other)) << "the other selected photo keeps its name";
    EXPECT_TRUE(waitFor("BRController.detailViewState().split(' ')[0]", "Shown.jpg"))
        << ask("BRController.detailViewState()").toStdString();
    quit(app);
}

TEST_F(ScaloraBrowseCommands, ADuplicateAndATripToTheTrashAreUndoneFromBrowse) {
    prepareSettings();
    const QString shoot = makeShoot("trash shoot");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    const QStringList before = entries(shoot);

    ASSERT_TRUE(select({shoot + "/a.jpg"}));
    EXPECT_EQ(ask("BRController.runFileCommand('duplicate')"), "true");
    QStringList added = entries(shoot);
    for (const QString& name : before)
        added.removeAll(name);
    EXPECT_EQ(added.size(), 1) << added.join(' ').toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(entries(shoot), before);

    // Deleting asks first; the headless answer is the box's default, Delete.
    // The raw goes with its sidecar.
    ASSERT_TRUE(select({shoot + "/a.jpg", shoot + "/IMG_0001.CR2"}));
    EXPECT_EQ(ask("BRController.runFileCommand('delete')"), "true");
    for (const char* name : {"a.jpg", "IMG_0001.CR2", "IMG_0001.xmp"}) {
        EXPECT_FALSE(QFile::exists(shoot + "/" + name)) << name;
        EXPECT_TRUE(QFile::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/" + name)) << name;
    }
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(entries(shoot), before);
    EXPECT_TRUE(select({shoot + "/a.jpg"})) << "the grid shows the photo again";
    quit(app);
}

TEST_F(ScaloraBrowseCommands, CopiedPhotosArePastedIntoTheShownFolder) {
    prepareSettings();
    const QString shoot = makeShoot("paste shoot");
    const QString target = makeShoot("paste target") + "/inbox";
    ASSERT_TRUE(QDir().mkpath(target));
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    ASSERT_TRUE(select({shoot + "/a.jpg", shoot + "/b.jpg"}));
    EXPECT_EQ(ask("BRController.runFileCommand('copy')"), "true");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(target) + ")"), "0");

    EXPECT_EQ(ask("BRController.runFileCommand('paste')"), "true");
    EXPECT_EQ(entries(target), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_TRUE(QFile::exists(shoot + "/a.jpg")) << "a copy, not a move";
    EXPECT_TRUE(select({target + "/a.jpg", target + "/b.jpg"}));
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(entries(target).isEmpty()) << entries(target).join(' ').toStdString();
    quit(app);
}

// A new user's browse shows a photo that another program (or a save, or an
// export) writes into the shown folder, without the folder being opened
// again, and the status line counts it; a photo deleted outside leaves.
TEST_F(ScaloraBrowseCommands, APhotoWrittenIntoTheShownFolderJoinsTheGrid) {
    const QString shoot = makeShoot("watched shoot");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    ASSERT_TRUE(select({shoot + "/a.jpg"}));
    const QString total = ask("BRController.statusText()");
    ASSERT_TRUE(total.endsWith(" Total")) << total.toStdString();
    const int before = total.section(' ', -2, -2).toInt();
    ASSERT_GT(before, 0) << total.toStdString();
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg",
                            shoot + "/arrived.jpg"));
    // The catalog knows the photo a moment before the grid shows it: the
    // selection is asked for until the grid holds it selected.
    EXPECT_TRUE(waitFor("(BRController.selectPaths(" + list({shoot + "/arrived.jpg"}) +
                            "), BRController.selectedCount())",
                        "1", 30000));
    EXPECT_TRUE(
        waitFor("BRController.statusText()", QStringLiteral("1 Selected - %1 Total").arg(before + 1), 30000))
        << ask("BRController.statusText()").toStdString() << " in "
        << ask("BRController.navigationState()").toStdString();
    // A photo another program deletes leaves the grid the same way.
    ASSERT_TRUE(QFile::remove(shoot + "/c.jpg"));
    EXPECT_TRUE(waitFor("BRController.selectPaths(" + list({shoot + "/c.jpg"}) + ")", "0", 30000));
    EXPECT_TRUE(waitFor("BRController.selectPaths(" + list({shoot + "/arrived.jpg"}) + ")", "1"));
    quit(app);
}

TEST_F(ScaloraBrowseCommands, ANewFolderTakesTheSelectionAndIsSelected) {
    prepareSettings();
    const QString shoot = makeShoot("new folder shoot");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    ASSERT_TRUE(select({shoot + "/a.jpg", shoot + "/b.jpg"}));

    EXPECT_EQ(ask("answerDialog({fields: {mNameLE: 'Picks', moveCheckBox: true}, button: 'Add'})"), "true");
    EXPECT_EQ(ask("BRController.runFileCommand('newFolder')"), "true");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0");
    const QString picks = shoot + "/Picks";
    EXPECT_EQ(entries(picks), QStringList({"a.jpg", "b.jpg"}));
    EXPECT_FALSE(QFile::exists(shoot + "/a.jpg"));
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", picks))
        << ask("BRController.selectedPaths().join('|')").toStdString();
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-new-folder.png')"), "true");
    }
    // The grid no longer shows the moved photos.
    EXPECT_TRUE(waitFor(
        "(BRController.selectAll(), BRController.selectedPaths().join('|').indexOf('/Picks/') < 0)", "true"))
        << ask("BRController.selectedPaths().join('|')").toStdString();

    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true") << "one step: the folder and the move";
    EXPECT_FALSE(QFileInfo::exists(picks));
    EXPECT_TRUE(QFile::exists(shoot + "/a.jpg"));
    ask("answerDialog(null)");
    quit(app);
}

TEST_F(ScaloraBrowseCommands, BrowseFollowsItsFolderRenamedAboveItAndGoesBackWhenItIsDeleted) {
    prepareSettings();
    const QString trip = makeShoot("folder trip");
    const QString parent = trip + "/Parent";
    const QString shown = parent + "/Shown";
    ASSERT_TRUE(QDir().mkpath(shown));
    ASSERT_TRUE(QFile::copy(trip + "/a.jpg", shown + "/a.jpg"));
    const QString renamedParent = trip + "/Renamed Parent";
    const QString renamedShown = renamedParent + "/Shown";
    {
        AppHost app;
        ASSERT_TRUE(openOn(app, parent)) << AppHost::logText().toStdString();
        ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(shown) + ")"), "0");
        ASSERT_EQ(ask("BRController.currentFolder()"), shown);

        EXPECT_EQ(ask("SXFileOpService.renamePath(" + quoted(parent) + ", 'Renamed Parent')"), "0");
        ASSERT_TRUE(QFile::exists(renamedShown + "/a.jpg"));
        EXPECT_TRUE(waitFor("BRController.currentFolder()", renamedShown))
            << ask("BRController.currentFolder()").toStdString();
        EXPECT_TRUE(select({renamedShown + "/a.jpg"}));
        quit(app);
    }
    // The stored location followed: the next start opens on the folder
    // under its new path.
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    EXPECT_TRUE(waitFor("BRController.currentFolder()", renamedShown))
        << ask("BRController.currentFolder()").toStdString();

    // Deleting the shown folder goes back to where browse was before it.
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(renamedParent) + ")"), "0");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(renamedShown) + ")"), "0");
    EXPECT_EQ(ask("SXFileOpService.trashPaths([" + quoted(renamedShown) + "])"), "0");
    EXPECT_FALSE(QFileInfo::exists(renamedShown));
    EXPECT_TRUE(waitFor("BRController.currentFolder()", renamedParent))
        << ask("BRController.currentFolder()").toStdString();
    quit(app);
}

TEST_F(ScaloraBrowseCommands, CaptureDatesAreSetAndShiftedAndCancelChangesNothing) {
    prepareSettings();
    const QString shoot = makeShoot("date shoot");
    writeExifCaptureDate(shoot + "/a.jpg", "2019:03:04 05:06:07");
    writeExifCaptureDate(shoot + "/b.jpg", "2019:03:04 08:09:10");
    AppHost app;
    ASSERT_TRUE(openOn(app, shoot)) << AppHost::logText().toStdString();
    const QStringList photos{shoot + "/a.jpg", shoot + "/b.jpg"};
    // The catalog reads the photos' own dates a moment after browse shows them.
    ASSERT_TRUE(waitFor("catalogCaptureDate(" + quoted(photos[0]) + ")", "2019-03-04T05:06:07"))
        << captureDate(photos[0]).toStdString();
    ASSERT_TRUE(waitFor("catalogCaptureDate(" + quoted(photos[1]) + ")", "2019-03-04T08:09:10"));
    ASSERT_TRUE(select(photos));

    // A shift of two hours moves each photo's own date.
    EXPECT_EQ(ask("answerDialog({fields: {timezoneRadioButton: true, timezoneComboBox: '+2'}})"), "true");
    ask("BRController.editCaptureDate()");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0");
    const QStringList shifted{"2019-03-04T07:06:07", "2019-03-04T10:09:10"};
    for (int i = 0; i < photos.size(); ++i)
        EXPECT_EQ(captureDate(photos[i]), shifted[i]) << photos[i].toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");

    // One date for both.
    EXPECT_EQ(ask("answerDialog({fields: {specificDateRadioButton: true, correctedDateTimeEdit: "
                  "'2021-06-05T10:20:30'}})"),
              "true");
    ask("BRController.editCaptureDate()");
    for (const QString& photo : photos)
        EXPECT_EQ(captureDate(photo), "2021-06-05T10:20:30") << photo.toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "2") << "a step of its own";

    // Cancel, with another date in the form, writes nothing.
    EXPECT_EQ(ask("answerDialog({fields: {specificDateRadioButton: true, correctedDateTimeEdit: "
                  "'1999-01-01T00:00:00'}, button: 'reject'})"),
              "true");
    ask("BRController.editCaptureDate()");
    for (const QString& photo : photos)
        EXPECT_EQ(captureDate(photo), "2021-06-05T10:20:30") << photo.toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "2");

    // Undo writes each photo's own earlier date back, step by step: the
    // shifted dates, then the photos' own.
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    for (int i = 0; i < photos.size(); ++i)
        EXPECT_EQ(captureDate(photos[i]), shifted[i]) << photos[i].toStdString();
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(captureDate(photos[0]), "2019-03-04T05:06:07");
    EXPECT_EQ(captureDate(photos[1]), "2019-03-04T08:09:10");
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false");
    ask("answerDialog(null)");
    quit(app);
}

TEST_F(ScaloraBrowseCommands, ASecondTurnWhileTheFirstRunsIsRefused) {
    prepareSettings();
    const QString folder = freshFolder("turn twice");
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (int i = 0; i < 8; ++i) {
        photos << folder + QStringLiteral("/turn-%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(source, photos.last()));
        QFile::setPermissions(photos.last(), QFile::ReadOwner | QFile::WriteOwner);
    }
    AppHost app;
    ASSERT_TRUE(openOn(app, folder)) << AppHost::logText().toStdString();
    ASSERT_TRUE(select(photos));

    // The second request comes from inside the first turn's progress.
    EXPECT_EQ(ask("duringNextProgress('BRController.rotateSelectedPhotos(2)')"), "true");
    EXPECT_EQ(ask("BRController.rotateSelectedPhotos(2)"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("progressExpressionResult()"), "1007") << "refused as cancelled";
    for (const QString& photo : photos)
        EXPECT_TRUE(ask("BRController.photoTurn(" + quoted(photo) + ")").startsWith("6 "))
            << "turned once: " << ask("BRController.photoTurn(" + quoted(photo) + ")").toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    EXPECT_TRUE(AppHost::logText().contains("rotate refused: another turn is running"));
    ask("duringNextProgress(null)");
    quit(app);
}
