// The HDR merge in the suite, as a new user's application runs it: three
// brackets of one scene (-2, 0, +2 stops, EXIF exposure times, a few pixels
// of shift) opened in the grid and selected, File > "Create HDR..."
// enabled and triggered, the look chooser and the merge dialog answered
// through the dialog seam (a look, deghosting off), and the layered photo
// written beside the base bracket, catalogued and selected; one selected
// photo greys the item.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QThread>

#include <cmath>

using namespace apptest;

namespace {

// A scene brighter at the top than a frame holds, as JPEG brackets with
// their exposure times in EXIF (written with exiftool, as a camera would);
// `moved`: a bright patch where something stood in this frame only;
// `orientation`: the camera's EXIF turn (6: held upright, turned clockwise).
void writeBracket(const QString& path, double stops, int dx, int dy, const char* time,
                  const QRect& moved = {}, int orientation = 1) {
    const int w = 480, h = 320;
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int sx = x - dx, sy = y - dy;
            const double light =
                std::exp2(3.0 - 9.0 * sy / h + 0.6 * std::sin(sx * 0.11) * std::cos(sy * 0.07) +
                          0.4 * std::sin((sx + 2 * sy) * 0.031) + stops);
            const double v = std::clamp(light / 8.0, 0.0, 1.0);
            const int code = int(std::lround(255.0 * std::pow(v, 1 / 2.2)));
            image.setPixel(
                x, y, moved.contains(x, y) ? qRgb(250, 250, 250) : qRgb(code, code * 9 / 10, code * 3 / 4));
        }
    ASSERT_TRUE(image.save(path, "JPEG", 92)) << path.toStdString();
    ASSERT_EQ(
        QProcess::execute("exiftool", {"-q", "-overwrite_original", "-Make=Scalora", "-Model=Bracket Cam",
                                       QString("-ExposureTime=%1").arg(time), "-FNumber=8", "-ISO=100",
                                       "-FocalLength=35", "-DateTimeOriginal=2026:06:01 12:00:00",
                                       QString("-Orientation#=%1").arg(orientation), path}),
        0);
}

} // namespace

TEST(HDRApp, TheMenuItemMergesTheSelectedBracketsIntoALayeredPhotoBesideTheBase) {
    freshProfile();
    const QString folder = folderUnderTmp("HDRBrackets");
    const QStringList paths = {folder + "/scene_a.jpg", folder + "/scene_b.jpg", folder + "/scene_c.jpg"};
    // Shot with the camera held upright: browse shows them 320 x 480.
    writeBracket(paths[0], -2, 0, 0, "1/250", {}, 6);
    writeBracket(paths[1], 0, 3, -2, "1/60", {}, 6);
    writeBracket(paths[2], 2, -4, 1, "1/15", {}, 6);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "3", 60000));

    // One photo: nothing to merge, the item is greyed.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(paths[0]) + "])"), "1");
    EXPECT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemState(16))"), "- v");
    ASSERT_TRUE(
        waitFor("(function() { BRController.selectAll(); return BRController.selectedCount(); })()", "3"));
    EXPECT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemState(16))"), "e v");

    // The chooser (a new user has no default look), then the dialog: the
    // Surreal look, no deghosting, opened nowhere, Save.
    ask("answerDialog({button: 'Surreal'})");
    ask("answerDialog({fields: {mDefaultLookCombo: 2, mDeghostingCombo: 0, mOpenInCombo: 2}, button: "
        "'Save'})");
    ASSERT_EQ(ask("BRMenus.triggerItem(16)"), "true");
    const QString saved = folder + "/scene_b_HDR.vxphoto";
    for (int i = 0; i < 600 && !QFileInfo::exists(saved); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(QFileInfo::exists(saved)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("pendingDialogAnswers()", "0", 60000));
    // A layered photo: its layer and composite at the brackets' size.
    QProcess unzip;
    unzip.start("unzip", {"-l", saved});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString entries = QString::fromUtf8(unzip.readAllStandardOutput());
    EXPECT_TRUE(entries.contains("manifest.plist")) << entries.toStdString();
    EXPECT_TRUE(entries.contains("layers/0.tif")) << entries.toStdString();
    EXPECT_TRUE(entries.contains("composite.tif")) << entries.toStdString();
    // Upright as its brackets show, with the base bracket's camera, exposure
    // and capture time (it was sideways and without them before).
    unzip.start("unzip", {"-p", saved, "manifest.plist"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QString manifest = QString::fromUtf8(unzip.readAllStandardOutput()).simplified();
    EXPECT_TRUE(manifest.contains("<key>width</key> <integer>320</integer> <key>height</key> "
                                  "<integer>480</integer>"))
        << manifest.toStdString();
    EXPECT_TRUE(manifest.contains("<key>orientation</key> <integer>1</integer>")) << manifest.toStdString();
    unzip.start("unzip", {"-p", saved, "metadata/exif"});
    ASSERT_TRUE(unzip.waitForFinished(30000));
    const QByteArray exif = unzip.readAllStandardOutput();
    EXPECT_TRUE(exif.contains("Bracket Cam"));
    EXPECT_TRUE(exif.contains("2026:06:01 12:00:00"));
    // The brackets are untouched; the new photo joins the grid selected.
    for (const QString& p : paths)
        EXPECT_TRUE(QFileInfo(p).size() > 0);
    EXPECT_TRUE(waitFor("BRController.selectedCount()", "1", 30000));
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join(',')", saved, 30000))
        << ask("BRController.selectedPaths().join(',')").toStdString();
    quit(app);
}

namespace {

QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

// The paths as a script array.
QString scriptArray(const QStringList& paths) {
    QStringList q;
    for (const QString& p : paths)
        q << quoted(p);
    return "[" + q.join(",") + "]";
}

} // namespace

// The test route: the chooser answered, the dialog's steps (a look,
// deghosting up, Show Ghosting over an object that moved, a bracket left
// out, Save) and the states after each; then two folders of brackets
// batched into one photo each.
TEST(HDRApp, TheRouteDrivesTheDialogAndTheBatchMakesOnePhotoPerFolder) {
    freshProfile();
    const QString folder = folderUnderTmp("HDRRoute");
    const QStringList paths = {folder + "/scene_a.jpg", folder + "/scene_b.jpg", folder + "/scene_c.jpg"};
    // Something moved in the darkest frame: a bright patch where the others
    // see the dark ground.
    writeBracket(paths[0], -2, 0, 0, "1/250", QRect(60, 220, 100, 80));
    writeBracket(paths[1], 0, 0, 0, "1/60");
    writeBracket(paths[2], 2, 0, 0, "1/15");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "3", 60000));

    const QString steps = "[{choose: 1}, {look: 2}, {deghost: 0}, {showGhosting: true}, {deghost: 4}, "
                          "{exclude: 2}, {openIn: 2}, {save: true}]";
    const QJsonObject made =
        json(ask("BRHDR.createHdr(" + scriptArray(paths) + ", JSON.stringify(" + steps + "))"));
    ASSERT_EQ(made.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    EXPECT_TRUE(made.value("chooserShown").toBool());
    EXPECT_TRUE(made.value("knownSteps").toBool());
    const QJsonArray states = made.value("states").toArray();
    ASSERT_EQ(states.size(), 7) << "the first step answered the chooser";
    EXPECT_EQ(states[0].toObject().value("look").toInt(), 2);
    // Deghosting off marks nothing; Very High marks the moved patch.
    EXPECT_EQ(states[1].toObject().value("ghostShare").toDouble(), 0.0);
    EXPECT_TRUE(states[2].toObject().value("showGhosting").toBool());
    EXPECT_GT(states[3].toObject().value("ghostShare").toDouble(), 0.02);
    const QJsonArray brackets = states[4].toObject().value("brackets").toArray();
    ASSERT_EQ(brackets.size(), 3);
    EXPECT_FALSE(brackets[2].toObject().value("included").toBool());
    EXPECT_TRUE(brackets[1].toObject().value("base").toBool());
    EXPECT_EQ(brackets[0].toObject().value("caption").toString(), "-2.0 EV");
    EXPECT_TRUE(states[4].toObject().value("range").toString().contains("2 of 3 photos, 2.0 EV Range"))
        << states[4].toObject().value("range").toString().toStdString();
    EXPECT_EQ(states[6].toObject().value("saveResult").toInt(-1), 0);
    const QString saved = folder + "/scene_b_HDR.vxphoto";
    EXPECT_EQ(made.value("path").toString(), saved);
    EXPECT_TRUE(QFileInfo(saved).size() > 0);
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join(',')", saved, 30000));
    // The choices stay for the next merge.
    EXPECT_EQ(ask("BRHDR.createHdr(" + scriptArray(paths) + ", JSON.stringify([{cancel: true}]))")
                  .contains("\"look\":2"),
              true);

    // Two folders, one photo each; the results join the catalog.
    const QString batchRoot = folderUnderTmp("HDRBatch");
    QStringList folders;
    for (const char* name : {"one", "two"}) {
        const QString f = batchRoot + "/" + name;
        QDir().mkpath(f);
        writeBracket(f + "/x_1.jpg", -2, 0, 0, "1/250");
        writeBracket(f + "/x_2.jpg", 0, 0, 0, "1/60");
        writeBracket(f + "/x_3.jpg", 2, 0, 0, "1/15");
        folders << f;
    }
    const QJsonObject batch = json(ask("BRHDR.runBatch(" + scriptArray(folders) + ")"));
    EXPECT_EQ(batch.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    EXPECT_EQ(batch.value("created").toArray(),
              QJsonArray({folders[0] + "/x_2_HDR.vxphoto", folders[1] + "/x_2_HDR.vxphoto"}));
    EXPECT_EQ(batch.value("log").toArray().last().toString(),
              "Found 2 HDR Jobs. 2 Jobs completed successfully.");
    quit(app);
}

// Folders picked in the grid: a shoot's folder lists its two bracket
// folders as cells; both selected, File > "Create HDR..." asks once and
// makes one HDR photo in each folder, beside its brackets.
TEST(HDRApp, FoldersSelectedInTheGridMakeOneHDRPhotoEach) {
    freshProfile();
    const QString shoot = folderUnderTmp("HDRShoot");
    QStringList folders;
    for (const char* name : {"hall", "stairs"}) {
        const QString f = shoot + "/" + name;
        QDir().mkpath(f);
        writeBracket(f + "/x_1.jpg", -2, 0, 0, "1/250");
        writeBracket(f + "/x_2.jpg", 0, 0, 0, "1/60");
        writeBracket(f + "/x_3.jpg", 2, 0, 0, "1/15");
        folders << f;
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // Opened as browse opens a folder: the shoot holds no photos of its own,
    // its two folders are the grid's cells, and both are selected.
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(shoot) + ")"), "0")
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.selectPaths(" + scriptArray(folders) + ")", "2", 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemState(16))"), "e v");
    ask("answerDialog({button: 'Create HDR Photos'})");
    ASSERT_EQ(ask("BRMenus.triggerItem(16)"), "true");
    for (const QString& f : folders) {
        const QString made = f + "/x_2_HDR.vxphoto";
        for (int i = 0; i < 900 && !QFileInfo::exists(made); ++i)
            QThread::msleep(100);
        EXPECT_TRUE(QFileInfo(made).size() > 0) << made.toStdString() << AppHost::logText().toStdString();
    }
    EXPECT_TRUE(waitFor("pendingDialogAnswers()", "0", 30000));
    quit(app);
}

// The module buttons beside the HDR one follow the selection: a table of
// selections (one photo, two, thirteen, fourteen, a folder) and the
// buttons each leaves enabled.
TEST(HDRApp, TheModuleButtonsFollowTheSelection) {
    freshProfile();
    const QString shoot = folderUnderTmp("HDRButtons");
    const QString sub = shoot + "/set";
    QDir().mkpath(sub);
    writeBracket(sub + "/s_1.jpg", 0, 0, 0, "1/60");
    QStringList photos;
    writeBracket(shoot + "/p_00.jpg", 0, 0, 0, "1/60");
    photos << shoot + "/p_00.jpg";
    for (int i = 1; i < 14; ++i) {
        const QString p = shoot + QString("/p_%1.jpg").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(QFile::copy(photos[0], p));
        photos << p;
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(shoot) + ")"), "0")
        << AppHost::logText().toStdString();
    const struct {
        const char* what;
        QStringList selection;
        const char* enabled;
    } cases[] = {
        {"one photo", photos.mid(0, 1), "Layers"},
        {"two photos", photos.mid(0, 2), "Layers,Pano,HDR,Focus,Time"},
        {"thirteen photos", photos.mid(0, 13), "Layers,Pano,HDR,Focus,Time"},
        {"fourteen photos", photos, "Layers,Pano,Focus,Time"},
        {"a folder", {sub}, "Pano,HDR"},
    };
    const QString enabled = "SXTools.enabledButtons(['mLayersButton', 'mPanoButton', 'mHDRButton', "
                            "'mFocusButton', 'mTimeButton']).join(',').replace(/m(\\w+)Button/g, '$1')";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(waitFor("BRController.selectPaths(" + scriptArray(c.selection) + ")",
                            QString::number(c.selection.size()), 60000))
            << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor(enabled, c.enabled)) << ask(enabled).toStdString();
    }
    quit(app);
}

// The merge opened in Develop, as a user does it time after time: the
// brackets selected, File > "Create HDR...", Develop chosen in the dialog,
// the photo edited there, back to browse and the next merge. The window
// lives through every one (the result's opening crashed it about one time
// in four) and each merge is a new photo that Develop shows.
TEST(HDRApp, EachMergeOpensInDevelopAndTheWindowLivesOn) {
    freshProfile();
    const QString folder = folderUnderTmp("HDRDevelop");
    const QStringList paths = {folder + "/scene_a.jpg", folder + "/scene_b.jpg", folder + "/scene_c.jpg"};
    writeBracket(paths[0], -2, 0, 0, "1/250");
    writeBracket(paths[1], 0, 2, -1, "1/60");
    writeBracket(paths[2], 2, -2, 1, "1/15");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "3", 60000));
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(waitFor("BRController.selectPaths(" + scriptArray(paths) + ")", "3", 60000))
            << AppHost::logText().toStdString();
        if (round == 0) ask("answerDialog({button: 'Natural'})");
        ask("answerDialog({fields: {mDeghostingCombo: 0, mOpenInCombo: 0}, button: 'Save'})");
        ASSERT_EQ(ask("BRMenus.triggerItem(16)"), "true") << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0", 120000)) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 120000))
            << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
        EXPECT_EQ(QDir(folder).entryList({"*_HDR*.vxphoto"}, QDir::Files).size(), round + 1);
        EXPECT_EQ(ask("PCPlugin.imageWidth()"), "480");
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    }
    quit(app);
}
