// The suite's edit module as a new user reaches it: a photo selected in
// browse opens behind the Edit button with its preview first and then as
// an edit document, with the persona tabs on the right. A film-grain bundle
// changes what the view shows and undo brings the earlier pixels back
// exactly; leaving stores the photo's edit settings (with its orientation
// and size in the catalog, the export cache entry and the last photo
// setting), reopening restores the stack, and leaving unchanged
// writes nothing. A layered Photoshop file
// opens with its layers, a photo whose file went missing shows the
// unavailable picture. With SCALORA_SHOT_DIR set and
// SCALORA_TEST_APP_PLATFORM=xcb (an X server run) the window is photographed
// with the photo and its tabs, with the film-grain pane, and after leaving.

#include "apphost.h"
#include "apppixels.h"
#include "apptestfiles.h"
#include "editmoduleroad.h"
#include "menusweep.h"
#include "raw_brackets.h"
#include "unprivileged.h"
#include "vx/document/VXDoc.h"
#include "vx/document/VXLayer.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QProcess>
#include <QThread>
#include <QTransform>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <functional>
#include <iostream>
#include <utility>
#include <vector>

#include <sys/mount.h>

using namespace apptest;

namespace {

// A written file's composite as 8-bit RGB, read as the application reads
// it (the layered format has no Qt reader).
QImage readWithTheApplicationsReader(const QString& path) {
    VXDocOwner doc;
    if (VXImageFormatCreateDocFromFile(QFile::encodeName(path).constData(), nullptr, nullptr, doc.out()) ||
        !doc)
        return QImage();
    VXImageRef image = VXDocGetCompositeOrFirstLayerImage(doc.get());
    VXImageOwner eight;
    if (image && VXImageGetDepth(image) != 8 && VXImageConvertToDepth(image, 8, eight.out()) == 0)
        image = eight.get();
    if (!image || VXImageGetNumPlanes(image) < 3) return QImage();
    const VXRect b = VXImageGetBounds(image);
    QImage out(b.width, b.height, QImage::Format_RGB888);
    if (VXImageRead2(image, b, 0, 2, out.bits(), size_t(out.bytesPerLine()), 0)) return QImage();
    return out;
}

// The correlation of two pictures' grey values (1 alike, -1 inverted).
double greyCorrelation(const QImage& a, const QImage& b) {
    const QImage x = a.scaled(64, 64).convertToFormat(QImage::Format_Grayscale8);
    const QImage y = b.scaled(64, 64).convertToFormat(QImage::Format_Grayscale8);
    double sx = 0, sy = 0, sxx = 0, syy = 0, sxy = 0;
    const int n = 64 * 64;
    for (int r = 0; r < 64; ++r)
        for (int c = 0; c < 64; ++c) {
            const double u = qGray(x.pixel(c, r)), v = qGray(y.pixel(c, r));
            sx += u, sy += v, sxx += u * u, syy += v * v, sxy += u * v;
        }
    const double cov = sxy / n - sx / n * sy / n;
    const double var = std::sqrt((sxx / n - sx / n * sx / n) * (syy / n - sy / n * sy / n));
    return var > 0 ? cov / var : 0;
}

// A picture of the window into SCALORA_SHOT_DIR, on an X server run.
void shot(const QString& name) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty() || qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") != QLatin1String("xcb")) return;
    EXPECT_EQ(ask("grabWindow(" + quoted(dir + "/" + name + ".png") + ")"), "true");
}

// While it lives, the program run from the build tree finds its data
// folder (the stock extras) first, as scripts/run has it.
struct StockExtras {
    const bool had = qEnvironmentVariableIsSet("XDG_DATA_DIRS");
    const QByteArray old = qgetenv("XDG_DATA_DIRS");
    StockExtras() { qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share"); }
    ~StockExtras() { had ? void(qputenv("XDG_DATA_DIRS", old)) : void(qunsetenv("XDG_DATA_DIRS")); }
};

// A picture of one pane into SCALORA_SHOT_DIR.
void panesShot(const QString& pane) {
    const QString dir = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (dir.isEmpty()) return;
    EXPECT_EQ(ask("PCPanes.grabPane(" + quoted(pane) + ", " + quoted(dir + "/pane-" + pane + ".png") + ")"),
              "true");
}

} // namespace

// The filmstrip under the edit module (View > Filmstrip) holds browse's
// photos with the edited one selected; a click on another photo stores the
// edit of the one on screen as its settings and opens the other, and going
// back shows the first with its edit.
TEST(EditModule, AnotherPhotoPickedInTheFilmstripOpensAndTheEditedOneKeepsItsEdit) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-strip");
    copyPhotos(photos, 2);
    const QString first = photos + "/photo 000.jpg", second = photos + "/photo 001.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(first);
    const QString firstKey = ask("PCPlugin.shownKey()");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().join('|')", "photo 000.jpg|photo 001.jpg"))
        << ask("SXMainWindow.filmstripCells().join('|')").toStdString();
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), "none");

    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    const QString stored = ask("PCPlugin.storedSettings(" + quoted(first) + ")");
    EXPECT_NE(stored, "none") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(second) + ")"), "none");

    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(0)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() == " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "false");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(second) + ")"), "none");
    backToBrowse();
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), stored);
    quit(app);
}

// The footer's Sync button follows the filmstrip: with one photo it is
// off (it stood on, doing nothing, when the module opened a photo from the
// command line); with another photo Ctrl-clicked beside the open one it
// copies the open photo's settings onto that photo, as one undo step that
// gives the photo its earlier settings back.
TEST(EditModule, SyncCopiesTheOpenPhotosSettingsToThePhotosSelectedInTheFilmstrip) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-sync");
    copyPhotos(photos, 3);
    const QString first = photos + "/photo 000.jpg", second = photos + "/photo 001.jpg",
                  third = photos + "/photo 002.jpg";
    {
        AppHost app({second});
        ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("typeof PCPlugin", "object", 60000));
        ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("SXMainWindow.clickFooterButton('Sync')"), "false");
        quit(app);
    }
    freshProfile();
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(first);
    const QString firstKey = ask("PCPlugin.shownKey()");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "3"));
    EXPECT_EQ(ask("SXMainWindow.clickFooterButton('Sync')"), "false") << "nothing else selected";

    // Ctrl-click: the second photo opens, the first stays selected.
    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1, true)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), "none");
    const int steps = ask("PCPlugin.undoCount()").toInt();

    // The paste dialog accepted with the groups it offers.
    ask("SXMainWindow.files.answerValueDialogs([{}])");
    ASSERT_TRUE(waitFor("SXMainWindow.clickFooterButton('Sync')", "true"))
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Sync Settings");
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), "none");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(third) + ")"), "none");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(second) + ")"), "none")
        << "the open photo's settings are stored when it is left";

    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_TRUE(waitFor("PCPlugin.storedSettings(" + quoted(first) + ")", "none"));
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_TRUE(waitFor("PCPlugin.storedSettings(" + quoted(first) + ") != 'none'", "true"));

    // The first photo opens with the second's film grain.
    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(0)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() == " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    quit(app);
}

// The filmstrip's Settings entries while the edit module is current act on
// the open photo: Reset All Retouching Tools, Reset Crop and Reset Text each
// take back their own kind of edit and nothing else, as one undo step named
// as the entry, which Edit > Undo takes back; an entry with nothing to reset
// is off and says why. Reset Develop Settings and Copy Settings answer too
// (they did nothing: the module took none of the strip's commands).
TEST(EditModule, TheFilmstripsResetsTakeBackTheirOwnKindOfEditAsOneStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-strip-resets");
    const QString jpeg = photos + "/coffee.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_coffee.jpg", jpeg));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ask("PCMenus.refreshMenu(6)");
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "1"));
    const QString dir = folderUnderTmp("edit-strip-resets-grabs");
    auto aspect = [&] {
        const QString file = dir + "/view.png";
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(file) + ")"), "true");
        const QImage view(file);
        return view.isNull() ? 0.0 : double(view.width()) / view.height();
    };
    auto offReason = [](const QString& entry) {
        for (const QString& row : ask("SXMainWindow.filmstripMenuOffEntries().join('\\n')").split('\n'))
            if (row.section('|', 0, 0) == entry) return row.section('|', 1);
        return QString("(on)");
    };
    // What each kind left on the photo: strokes, boxes, the view's shape.
    auto strokes = [] {
        return QJsonDocument::fromJson(ask("SXTools.retouchBundles()").toUtf8()).array().size();
    };
    auto boxes = [] {
        return QJsonDocument::fromJson(ask("SXTools.textBoxes()").toUtf8())
            .object()["boxes"]
            .toArray()
            .size();
    };
    const double whole = aspect();
    ASSERT_GT(whole, 1.2);

    // Nothing of the three yet: off, each with its reason.
    for (const char* entry : {"Reset All Retouching Tools", "Reset Crop", "Reset Text"})
        EXPECT_FALSE(offReason(entry).isEmpty()) << entry;
    EXPECT_EQ(offReason("Reset Crop"), "The photo is not cropped, straightened or turned");

    // One of each kind.
    ASSERT_EQ(ask("SXTools.selectTool(16)"), "true"); // blemish
    ASSERT_EQ(ask("SXTools.drag([200, 130, 201, 130], '')"), "true");
    ASSERT_EQ(strokes(), 1) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(36)"), "true"); // text
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.textBoxes()).state", "4"));
    ASSERT_EQ(ask("SXTools.typeText('Espresso')"), "true");
    ASSERT_EQ(ask("SXTools.acceptEdit()"), "true");
    ASSERT_EQ(boxes(), 1);
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true"); // crop: the right third off
    const QJsonArray frame =
        QJsonDocument::fromJson(ask("SXTools.toolState()").toUtf8()).object()["cropRect"].toArray();
    ASSERT_EQ(frame.size(), 4) << ask("SXTools.toolState()").toStdString();
    const double right = frame[2].toDouble() - 0.5, middle = frame[3].toDouble() / 2;
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %2, %3, %2], '')").arg(right).arg(middle).arg(right * 2 / 3)),
              "true");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    const double cropped = aspect();
    ASSERT_LT(cropped, whole - 0.2) << AppHost::logText().toStdString();

    struct Row {
        const char* entry;
        std::function<bool()> gone;
    };
    const std::vector<Row> rows = {
        {"Reset All Retouching Tools", [&] { return strokes() == 0 && boxes() == 1; }},
        {"Reset Text", [&] { return boxes() == 0 && strokes() == 1; }},
        {"Reset Crop", [&] { return std::abs(aspect() - whole) < 0.03 && strokes() == 1 && boxes() == 1; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.entry);
        EXPECT_EQ(offReason(row.entry), "(on)");
        const int steps = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry(" + quoted(row.entry) + ")"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("SXTools.undoTexts().pop()"), row.entry);
        EXPECT_TRUE(row.gone()) << strokes() << " strokes, " << boxes() << " boxes, " << aspect();
        EXPECT_FALSE(offReason(row.entry).isEmpty()) << "nothing left to reset";
        // Edit > Undo brings the kind back, and only it changes.
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true");
        EXPECT_EQ(strokes(), 1);
        EXPECT_EQ(boxes(), 1);
        EXPECT_NEAR(aspect(), cropped, 0.03);
        ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    }

    // With the crop tool in use, its frame follows the reset: the whole
    // photo.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry('Reset Crop')"), "true");
    {
        const QJsonArray shown =
            QJsonDocument::fromJson(ask("SXTools.toolState()").toUtf8()).object()["cropRect"].toArray();
        ASSERT_EQ(shown.size(), 4) << ask("SXTools.toolState()").toStdString();
        EXPECT_NEAR(shown[2].toDouble(), frame[2].toDouble(), 1.0)
            << ask("SXTools.toolState()").toStdString();
        EXPECT_NEAR(shown[3].toDouble(), frame[3].toDouble(), 1.0);
    }
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_NEAR(aspect(), whole, 0.03);

    // The strip's other settings entries reach the module as well.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry('Reset Effects Settings')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry('Copy Settings')"), "true");
    EXPECT_EQ(offReason("Paste Settings"), "(on)");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// The crop tool in use follows the photo's crop whatever changes it: a
// Reset Crop from the filmstrip, Ctrl+Z and Edit > Redo each leave the
// tool's frame on the crop the photo has then (the History list is off
// while the tool is in use; a click in it before opens the tool on its crop),
// and leaving the tool writes that crop (no step of its own): the exported
// file has the crop's size. A reset made with the tool in use and undone
// after it was left gives back a crop that shows in the file. (The tool
// kept the frame it began with: after Ctrl+Z it stayed on the whole photo
// and leaving it took the crop away again.)
TEST(EditModule, TheCropToolFollowsThePhotosCropThroughResetUndoRedoAndHistory) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-crop-follows");
    const QString jpeg = photos + "/coffee.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_coffee.jpg", jpeg));
    const QSize original = QImage(jpeg).size();
    ASSERT_FALSE(original.isEmpty());
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ask("PCMenus.refreshMenu(6)");
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "1"));
    const QString dir = folderUnderTmp("edit-crop-follows-files");
    int files = 0;
    auto exportedSize = [&] {
        const QString path = dir + QString("/export-%1.tif").arg(++files);
        ask("SXMainWindow.files.answerSaveDialogs([" + quoted(path) + "])");
        ask("PCMenus.refreshMenu(0)");
        EXPECT_EQ(ask("PCMenus.triggerItem(4)"), "true"); // File > Quick Export
        return readWithTheApplicationsReader(path).size();
    };
    const QString frameWidth = "JSON.parse(SXTools.toolState()).cropRect[2]";
    auto frameIs = [&](double width) {
        return waitFor(QString("Math.abs(%1 - %2) < 1").arg(frameWidth).arg(width), "true");
    };
    auto steps = [] { return ask("PCPlugin.undoCount()").toInt(); };

    // A crop: the right third off, one "Crop" step.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    const double whole = ask(frameWidth).toDouble();
    ASSERT_NEAR(whole, original.width(), 1.0) << ask("SXTools.toolState()").toStdString();
    const double height = ask("JSON.parse(SXTools.toolState()).cropRect[3]").toDouble();
    const double right = whole - 0.5, kept = std::round(whole * 2 / 3);
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %2, %3, %2], '')").arg(right).arg(height / 2).arg(kept)),
              "true");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    ASSERT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    const QSize cropped = exportedSize();
    ASSERT_NEAR(cropped.width(), kept, 2) << AppHost::logText().toStdString();
    ASSERT_EQ(cropped.height(), original.height());

    // The tool in use: the strip's Reset Crop, then Ctrl+Z.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_TRUE(frameIs(cropped.width())) << ask("SXTools.toolState()").toStdString();
    ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry('Reset Crop')"), "true");
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Reset Crop"));
    EXPECT_TRUE(frameIs(whole)) << ask("SXTools.toolState()").toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.mainWindowActive()", "true"));
    ASSERT_EQ(ask("PCPlugin.pressKey('Ctrl+Z')"), "shortcut");
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Crop"));
    EXPECT_TRUE(frameIs(cropped.width())) << ask("SXTools.toolState()").toStdString();
    const int afterUndo = steps();
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(steps(), afterUndo) << "leaving the tool changed nothing";
    EXPECT_EQ(exportedSize(), cropped);

    // Edit > Redo with the tool in use: the reset again, the whole photo.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true"); // Edit > Redo
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Reset Crop"));
    EXPECT_TRUE(frameIs(whole)) << ask("SXTools.toolState()").toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(exportedSize(), original);

    // The History list is off while the tool is in use; a click on its
    // "Crop" row after it, and the tool opens on that crop.
    ASSERT_EQ(ask("SXMainWindow.clickNavigatorButton('History')"), "true");
    const QStringList rows = ask("SXMainWindow.navigatorHistoryRows().join('|')").split('|');
    const int cropRow = rows.indexOf("Crop");
    ASSERT_GT(cropRow, 0) << rows.join('|').toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    EXPECT_EQ(ask(QString("SXMainWindow.clickNavigatorHistoryRow(%1)").arg(cropRow)), "false");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    ASSERT_EQ(ask(QString("SXMainWindow.clickNavigatorHistoryRow(%1)").arg(cropRow)), "true");
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Crop"));
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    EXPECT_TRUE(frameIs(cropped.width())) << ask("SXTools.toolState()").toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(exportedSize(), cropped);

    // Reset with the tool in use, the tool left, then undone: the crop
    // shows again, in the file too.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXMainWindow.triggerFilmstripMenuEntry('Reset Crop')"), "true");
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Reset Crop"));
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Reset Crop") << "leaving the tool added no step";
    EXPECT_EQ(exportedSize(), original);
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true"); // Edit > Undo
    ASSERT_TRUE(waitFor("SXTools.undoTexts().pop()", "Crop"));
    EXPECT_EQ(exportedSize(), cropped);
    backToBrowse();
    quit(app);
}

// The strip's cell of a photo edited and then left for another one by a
// click in the strip shows the photo with its new settings: a picture (not
// an empty cell) brighter than the one before the exposure change, which no
// hover or scroll has to bring; back in browse the grid's cell shows it too.
TEST(EditModule, TheFilmstripCellOfAnEditedPhotoShowsItsNewRendering) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-strip-render");
    copyPhotos(photos, 3);
    const QString first = photos + "/photo 000.jpg";
    const QString cells = folderUnderTmp("edit-strip-render-cells");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(first);
    const QString firstKey = ask("PCPlugin.shownKey()");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "3"));
    const QString before = cells + "/before.png";
    ASSERT_TRUE(waitFor("SXMainWindow.saveFilmstripCellImage(0, " + quoted(before) + ")", "true"));
    const QList<double> original = meanRGB(QImage(before));

    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(first) + ")"), "none");

    // The cell as drawn, until it shows the new rendering (or 30 s).
    const auto brighter = [&original](const QString& path) {
        const QImage image(path);
        if (image.isNull()) return false;
        const QList<double> mean = meanRGB(image);
        for (int c = 0; c < 3; ++c)
            if (mean[c] < original[c] + 15) return false;
        return true;
    };
    const QString after = cells + "/after.png";
    bool shown = false;
    QString drawn;
    for (int i = 0; i < 150 && !shown; ++i) {
        QFile::remove(after);
        drawn = ask("SXMainWindow.saveFilmstripCellImage(0, " + quoted(after) + ")");
        shown = drawn == "true" && brighter(after);
        if (!shown) QThread::msleep(200);
    }
    EXPECT_TRUE(shown) << (drawn == "true" ? "the cell keeps the earlier picture" : "the cell is empty");

    // Browse comes back with the strip under the detail view; the grid
    // button shows the grid.
    backToBrowse();
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    ASSERT_TRUE(waitFor("BRController.viewMode()", "0"));
    const QString grid = cells + "/grid.png";
    bool gridShown = false;
    for (int i = 0; i < 150 && !gridShown; ++i) {
        QFile::remove(grid);
        gridShown =
            ask("BRController.saveGridThumbnail(" + quoted(first) + ", " + quoted(grid) + ")") == "true" &&
            brighter(grid);
        if (!gridShown) QThread::msleep(200);
    }
    EXPECT_TRUE(gridShown) << "the grid's cell of the edited photo";
    quit(app);
}

// A photo edited and left for browse's detail view with the filmstrip
// shows there whole, fitted and as sharp as the rendering the edit module
// stored: the view's picture of it matches that rendering scaled to the
// rectangle it is drawn in. The photo is more than twice the view's size,
// so the view renders its stack over a decode smaller than the photo (it
// showed a blocky, enlarged picture: the stack was asked for too few
// pixels), and the decode must be the photo's own pixels (the preview
// service handed them over with the settings applied, and the view applied
// them a second time).
TEST(EditModule, TheDetailViewShowsAnEditedPhotoWholeAndSharpAsItsStoredRendering) {
    // Exposure +1 keeps the disc inside the gamut; +3 drives it past the
    // top, where the working space decides what colour it clips to. A photo
    // cropped square shows square (it showed stretched back to the whole
    // photo's 3:2).
    struct Case {
        int exposure;
        bool square;
    };
    for (const Case& c : {Case{1, false}, Case{3, false}, Case{1, true}}) {
        const int exposure = c.exposure;
        SCOPED_TRACE("exposure " + std::to_string(exposure) + (c.square ? ", cropped square" : ""));
        freshProfile();
        const QString photos = folderUnderTmp("edit-detail-render");
        const QString photo = photos + "/lines.jpg";
        {
            // Fine lines over a gradient, a disc off the centre: detail that a
            // picture from too few pixels loses, and a layout a crop changes.
            QImage picture(1920, 1280, QImage::Format_RGB32);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x) {
                    const bool line = x % 48 < 8 || y % 48 < 8;
                    const int r = 40 + x * 120 / picture.width(), g = 50 + y * 100 / picture.height();
                    const bool disc = (x - 560) * (x - 560) + (y - 400) * (y - 400) < 240 * 240;
                    picture.setPixel(x, y,
                                     line   ? qRgb(20, 20, 30)
                                     : disc ? qRgb(200, 60, 40)
                                            : qRgb(r, g, 120));
                }
            ASSERT_TRUE(picture.save(photo, "JPEG", 95));
        }
        const QString out = folderUnderTmp("edit-detail-render-out");
        AppHost app({photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photo) + "])"), "1");
        ASSERT_EQ(ask("BRController.switchToViewMode(2)"), "true"); // the detail view over the filmstrip
        ASSERT_TRUE(waitFor("BRController.detailViewState().indexOf('lines.jpg') == 0", "true"));
        enterEdit(photo);
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0");
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', " +
                      QString::number(exposure) + ")"),
                  "0");
        if (c.square) {
            // The crop tool's right edge dragged in to the photo's height.
            ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
            ASSERT_EQ(ask("SXTools.drag([1919.5, 640, 1279.5, 640], '')"), "true");
            ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
            ASSERT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
        }
        backToBrowse();
        const QString stored = out + "/stored.png";
        ASSERT_TRUE(
            waitFor("PCPlugin.saveStoredRendering(" + quoted(photo) + ", " + quoted(stored) + ")", "true"))
            << AppHost::logText().toStdString();
        const QImage rendering = QImage(stored).convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(rendering.isNull());
        const double proportions = double(rendering.width()) / rendering.height();
        EXPECT_NEAR(proportions, c.square ? 1.0 : 1.5, 0.01)
            << rendering.width() << "x" << rendering.height();

        // The photo's rectangle in a picture of the view is what differs from
        // the view's background (its corner); in it the picture is compared
        // with the stored rendering at that size.
        struct Shown {
            QRect rect;
            double difference = 255;       // mean over channels and pixels, 0 ... 255
            QRgb disc = 0, storedDisc = 0; // the disc's centre in the view and the rendering
        };
        const auto compare = [&rendering](const QImage& view) {
            Shown shown;
            const QRgb background = view.pixel(0, 0);
            const auto isBackground = [background](QRgb p) {
                return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                           std::abs(qBlue(p) - qBlue(background)) <
                       12;
            };
            int left = view.width(), top = view.height(), right = -1, bottom = -1;
            for (int y = 0; y < view.height(); ++y)
                for (int x = 0; x < view.width(); ++x)
                    if (!isBackground(view.pixel(x, y))) {
                        left = std::min(left, x), right = std::max(right, x);
                        top = std::min(top, y), bottom = std::max(bottom, y);
                    }
            if (right < left || bottom < top) return shown;
            shown.rect = QRect(QPoint(left, top), QPoint(right, bottom));
            const QImage expected =
                rendering.scaled(shown.rect.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            const QImage drawn = view.copy(shown.rect);
            double sum = 0;
            for (int y = 0; y < drawn.height(); ++y)
                for (int x = 0; x < drawn.width(); ++x) {
                    const QRgb a = drawn.pixel(x, y), b = expected.pixel(x, y);
                    sum += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                           std::abs(qBlue(a) - qBlue(b));
                }
            shown.difference = sum / (3.0 * std::max(1, drawn.width() * drawn.height()));
            const QPoint centre(drawn.width() * 560 / 1920, drawn.height() * 400 / 1280);
            shown.disc = drawn.pixel(centre);
            shown.storedDisc = expected.pixel(centre);
            return shown;
        };
        // The view once it has settled on the photo fitted: the same picture
        // for two seconds.
        const QString grab = out + "/detail.png";
        QImage drawn;
        int same = 0;
        for (int i = 0; i < 240 && same < 8; ++i) {
            QThread::msleep(250);
            QFile::remove(grab);
            const bool fitted = ask("BRController.detailViewState()").startsWith("lines.jpg 2");
            const QImage image = fitted && ask("BRController.saveDetailView(" + quoted(grab) + ")") == "true"
                                     ? QImage(grab).convertToFormat(QImage::Format_RGB32)
                                     : QImage();
            same = !image.isNull() && image == drawn ? same + 1 : 0;
            drawn = image;
        }
        ASSERT_EQ(same, 8) << "the detail view never settles: "
                           << ask("BRController.detailViewState()").toStdString();
        const QSize view = drawn.size();
        const Shown shown = compare(drawn);
        // Whole and fitted: the edited photo's proportions, across the
        // view's width or height.
        ASSERT_FALSE(shown.rect.isEmpty()) << "the detail view shows nothing";
        EXPECT_NEAR(double(shown.rect.width()) / shown.rect.height(), proportions, 0.03)
            << shown.rect.width() << "x" << shown.rect.height() << " in " << view.width() << "x"
            << view.height();
        EXPECT_TRUE(shown.rect.width() >= view.width() - 4 || shown.rect.height() >= view.height() - 4)
            << shown.rect.width() << "x" << shown.rect.height() << " in " << view.width() << "x"
            << view.height();
        // Sharp and with its settings: the stored rendering's pixels.
        EXPECT_LT(shown.difference, 8) << "mean difference from the stored rendering";
        // The saturated disc in the stored rendering's colour, brightened
        // past the top as well.
        for (const auto& [drawnPart, storedPart] : {std::pair{qRed(shown.disc), qRed(shown.storedDisc)},
                                                    std::pair{qGreen(shown.disc), qGreen(shown.storedDisc)},
                                                    std::pair{qBlue(shown.disc), qBlue(shown.storedDisc)}})
            EXPECT_NEAR(drawnPart, storedPart, 16)
                << "disc " << qRed(shown.disc) << "," << qGreen(shown.disc) << "," << qBlue(shown.disc)
                << " stored " << qRed(shown.storedDisc) << "," << qGreen(shown.storedDisc) << ","
                << qBlue(shown.storedDisc);
        quit(app);
    }
}

// A user's scroll of the Develop panes stays when a click in the filmstrip
// opens another photo, and the top stays the top.
TEST(EditModule, ThePanesKeepTheirScrollWhenTheFilmstripOpensAnotherPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-strip-scroll");
    copyPhotos(photos, 2);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ask("SXMainWindow.resizeWindowTo(1280, 720)");
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "2"));
    const QStringList scroll = ask("PCPlugin.panesScroll().join(',')").split(',');
    ASSERT_EQ(scroll.size(), 2);
    const int maximum = scroll[1].toInt();
    ASSERT_GT(maximum, 40) << "the Develop panes scroll at 1280x720";
    // The second photo at the middle of the panes, the first at the top.
    for (const auto& [cell, value] : {std::pair{1, maximum / 2}, std::pair{0, 0}}) {
        SCOPED_TRACE(value);
        ASSERT_EQ(ask("PCPlugin.scrollPanes(" + QString::number(value) + ")"), "true");
        ASSERT_EQ(ask("PCPlugin.panesScroll()[0]").toInt(), value);
        const QString shown = ask("PCPlugin.shownKey()");
        ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(" + QString::number(cell) + ")"), "true");
        ASSERT_TRUE(
            waitFor("PCPlugin.shownKey() != " + quoted(shown) + " && PCPlugin.documentState() == 'ready'",
                    "true", 60000))
            << AppHost::logText().toStdString();
        QThread::msleep(300);
        EXPECT_EQ(ask("PCPlugin.panesScroll()[0]").toInt(), value);
    }
    quit(app);
}

// The layers panel at a new user's window size: three rows and the button
// strip under them never overlap (a short list scrolls), nor at a larger
// window where all rows show; at the new user's size the three rows show
// whole (the tabs below gave them about one row).
TEST(EditModule, TheLayersListNeverRunsUnderItsButtonStrip) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layers-fit");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ask("SXMainWindow.resizeWindowTo(1280, 720)");
    enterEdit(photos + "/photo 000.jpg");
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "3"));
    struct Size {
        int width, height;
    };
    for (const Size size : {Size{1280, 720}, Size{1280, 600}, Size{1600, 1000}}) {
        SCOPED_TRACE(QString("%1x%2").arg(size.width).arg(size.height).toStdString());
        ask(QString("SXMainWindow.resizeWindowTo(%1, %2)").arg(size.width).arg(size.height));
        QThread::msleep(300);
        const QStringList list = ask("PCPlugin.layersPanelLayout().list.join(',')").split(',');
        const QStringList strip = ask("PCPlugin.layersPanelLayout().buttons.join(',')").split(',');
        const int row = ask("PCPlugin.layersPanelLayout().rowHeight").toInt();
        const int scrolls = ask("PCPlugin.layersPanelLayout().listScrollMaximum").toInt();
        ASSERT_EQ(list.size(), 2);
        ASSERT_EQ(strip.size(), 2);
        const int listHeight = list[1].toInt() - list[0].toInt();
        EXPECT_LE(list[1].toInt(), strip[0].toInt()) << "the list runs under the strip";
        if (size.height >= 720) EXPECT_GE(listHeight, 3 * row) << "the three rows show";
        if (size.height >= 720) EXPECT_EQ(scrolls, 0) << "the three rows show";
        EXPECT_GE(listHeight, row) << "at least one row shows";
        if (listHeight < 3 * row) EXPECT_GT(scrolls, 0) << "the rows that do not show scroll into view";
        if (size.height >= 1000) EXPECT_EQ(scrolls, 0) << "all three rows show";
        shot(QString("layers-%1x%2").arg(size.width).arg(size.height));
    }
    quit(app);
}

TEST(EditModule, APhotoOpensChangesWithFilmGrainAndKeepsItsSettings) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-photos");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/krita-rgba8.psd",
                    photos + "/layers.psd"));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));

    enterEdit(jpeg);
    EXPECT_EQ(ask("PCPlugin.tabNames().join(',')"), "Develop,Effects,Sky,Visara,Local");
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Develop");
    // The title names the photo at the view's magnification (fitted: under
    // 100 %, never the 0 % of a document without a view).
    const QString title = ask("SXMainWindow.windowTitle");
    const QRegularExpression shownAt(QStringLiteral("\\(photo 000\\.jpg @ (\\d+\\.\\d)% (8|16)-bit\\)$"));
    const QRegularExpressionMatch at = shownAt.match(title);
    ASSERT_TRUE(at.hasMatch()) << title.toStdString();
    EXPECT_GT(at.captured(1).toDouble(), 0.0) << title.toStdString();
    EXPECT_LE(at.captured(1).toDouble(), 100.0) << title.toStdString();
    shot("edit-module-photo-tabs");
    const QString dir = folderUnderTmp("edit-grabs");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/before.png") + ")"), "true");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none");
    const QString untouched = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");
    EXPECT_TRUE(untouched.endsWith("export none last none")) << untouched.toStdString();

    // Film grain: a pane in the Effects tab, other pixels in the view.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Effects");
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/grain.png") + ")"), "true");
    shot("edit-module-effects-film-grain");
    const QImage before(dir + "/before.png"), grain(dir + "/grain.png");
    ASSERT_FALSE(before.isNull());
    // The photo as its file shows it (a JPEG without a profile is sRGB):
    // its mean colour within a few levels.
    const QList<double> shown = meanRGB(before), file = meanRGB(QImage(jpeg));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], file[c], 4.0) << c;
    EXPECT_EQ(before.size(), grain.size());
    EXPECT_NE(before, grain);
    // Undo (the value, then the bundle): the earlier pixels exactly.
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/undone.png") + ")"), "true");
    EXPECT_EQ(QImage(dir + "/undone.png"), before);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "true");

    // Leaving stores the settings; reopening restores the stack.
    backToBrowse();
    shot("edit-module-grid-after-leaving");
    const QString stored = ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")");
    EXPECT_NE(stored, "none") << AppHost::logText().toStdString();
    // With them the catalog's orientation and size, the export cache entry
    // of the rendering and the last photo setting.
    const QImage photo(jpeg);
    const QString size = QString("%1 %2").arg(photo.width()).arg(photo.height());
    const QString facts = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");
    const QStringList parts = facts.split(' ');
    ASSERT_EQ(parts.size(), 7) << facts.toStdString();
    EXPECT_EQ(parts.mid(0, 5).join(' '),
              QString("1 %1 export %2x%3").arg(size).arg(photo.width()).arg(photo.height()))
        << facts.toStdString();
    EXPECT_EQ(parts[5], "last");
    EXPECT_NE(parts[6], "none");
    enterEdit(jpeg);
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "false");
    // Leaving unchanged writes nothing.
    backToBrowse();
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), stored);
    EXPECT_EQ(ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")"), facts);

    // A layered file keeps its layers.
    enterEdit(photos + "/layers.psd");
    EXPECT_NE(ask("PCPlugin.layerNames().length"), "0");
    backToBrowse();

    // A photo whose file went missing: the unavailable picture, browse
    // still reachable.
    ASSERT_TRUE(QFile::remove(jpeg));
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.documentState()", "unavailable", 60000))
        << AppHost::logText().toStdString();
    // Nothing to edit: no window document, so Done and Cancel stay off.
    EXPECT_EQ(ask("SXMainWindow.files.documentCount()"), "0");
    EXPECT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "false");
    EXPECT_EQ(ask("SXMainWindow.clickFooterButton('Cancel')"), "false");
    backToBrowse();
    quit(app);
}

// A photo whose file cannot be read opens as the unavailable picture with
// the reason in words under it (not the picture alone), and its file is
// left as it was; the next good photo opens without it.
TEST(EditModule, APhotoWhoseFileCannotBeReadSaysWhyInTheView) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-unreadable");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    QByteArray whole;
    {
        QFile f(jpeg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        whole = f.readAll();
    }
    struct Case {
        QString name;
        QByteArray bytes;
        QString reason;
    };
    const std::vector<Case> cases = {
        {"empty.jpg", QByteArray(), "The file is empty."},
        {"cut.jpg", whole.left(whole.size() / 3), "The file is damaged or incomplete."},
        {"notes.jpg", QByteArray("not a photo at all\n"), "This is not an image file."},
    };
    for (const Case& c : cases) {
        QFile f(photos + "/" + c.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(c.bytes), c.bytes.size());
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = photos + "/" + c.name;
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(path) + "])", "1"))
            << AppHost::logText().toStdString();
        ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.documentState()", "unavailable", 60000))
            << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
        EXPECT_EQ(ask("PCPlugin.unavailableReason()"), c.reason);
        shot("edit-module-unreadable-" + c.name.section('.', 0, 0));
        ASSERT_NO_FATAL_FAILURE(backToBrowse());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.bytes) << "the file was changed";
    }
    enterEdit(jpeg);
    EXPECT_EQ(ask("PCPlugin.unavailableReason()"), "");
    backToBrowse();
    quit(app);
}

// The footer as a user presses it: a loaded photo becomes the window's
// document, which enables Done and Cancel; Done stores the settings and
// goes back to browse with the photo selected, Cancel after a change
// stores nothing. Either way the document closes on leaving and the
// photo's file is never written.
TEST(EditModule, DoneStoresTheSettingsAndCancelDropsThem) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-footer");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QByteArray bytes = [&] {
        QFile f(jpeg);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const auto backInBrowse = [&] {
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("PCPlugin.documentState()"), "none");
        EXPECT_EQ(ask("BRController.selectedPaths().join('|')"), jpeg);
        EXPECT_EQ(ask("SXMainWindow.files.documentCount()"), "0");
        QFile f(jpeg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), bytes);
    };

    enterEdit(jpeg);
    EXPECT_EQ(ask("SXMainWindow.files.documentCount()"), "1");
    EXPECT_EQ(ask("SXMainWindow.files.targetDocumentPath()"), jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    shot("edit-module-footer-done-enabled");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    backInBrowse();
    const QString stored = ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")");
    EXPECT_NE(stored, "none") << AppHost::logText().toStdString();
    const QString facts = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");

    enterEdit(jpeg);
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "PCBundleFilmGrain");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.2)"), "0");
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "true");
    // Should a confirmation ask, it is answered Ok; none is left waiting.
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Cancel')"), "true") << AppHost::logText().toStdString();
    backInBrowse();
    ask("answerDialog(null)");
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), stored);
    EXPECT_EQ(ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")"), facts);
    quit(app);
}

// The navigator pane's History lists the module's steps as Edit > Undo
// does (it listed none): a film-grain bundle and a change of it are two
// rows under the opened photo's; an undo keeps them listed, leaving empties
// the list.
TEST(EditModule, TheHistoryPaneListsTheUndoSteps) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-history");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().length"), "1");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.undoCount()"), "2");
    const QString steps = ask("PCPanes.undoTexts().join('|')");
    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().slice(1).join('|')"), steps);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().length"), "3");
    backToBrowse();
    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().length"), "0");
    quit(app);
}

// Filters added through the picker as a user adds them (the search typed,
// the button pressed) go again with Ctrl+Z and with Edit > Undo, come back
// with Redo, and the History list shows one named row per step: the key
// reaches the window whatever the picker left the focus on.
TEST(EditModule, AFilterFromThePickerGoesWithUndoAndTheHistoryHasNoBlankRow) {
    const StockExtras stock;
    freshProfile();
    const QString photos = folderUnderTmp("edit-picker-undo");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    auto panes = [] { return ask("PCPlugin.effectsPanes().join(',')"); };
    auto historyRows = [] { return ask("SXMainWindow.navigatorHistoryRows().slice(1).join('|')"); };
    const struct {
        const char* name;
        const char* search;
        const char* classID;
    } filters[] = {{"Vintage", "vintage", "PCBundleVintage"},
                   {"Weather", "weather", "PCBundleWeather"},
                   {"Textures", "textur", "PCBundleTextures"}};
    for (const auto& f : filters) {
        SCOPED_TRACE(f.name);
        const QString before = panes();
        const int steps = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.searchFilterPicker('%1')").arg(f.search)), "true");
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(f.name)), "true");
        ASSERT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(f.classID), "true"))
            << AppHost::logText().toStdString();
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false"));
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
        EXPECT_EQ(historyRows(), ask("PCPanes.undoTexts().join('|')"));

        // The keyboard back on the window, and the key with the focus
        // where the picker left it.
        EXPECT_TRUE(waitFor("PCPlugin.mainWindowActive()", "true"));
        EXPECT_EQ(ask("PCPlugin.pressKey('Ctrl+Z')"), "shortcut")
            << ask("PCPlugin.focusClass()").toStdString();
        EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", before)) << panes().toStdString();
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
        // Edit > Redo and Edit > Undo.
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.itemState(15)"), "e v");
        ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true");
        EXPECT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(f.classID), "true"));
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.itemState(14)"), "e v");
        ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true");
        EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", before)) << panes().toStdString();
        // The undone step stays as one named row to redo, no blank row.
        const QStringList rows = ask("SXMainWindow.navigatorHistoryRows().join('|')").split('|');
        EXPECT_FALSE(rows.contains(QString())) << rows.join('|').toStdString();
        // Redone, for the next filter to stack over.
        ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true");
        EXPECT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(f.classID), "true"));
        EXPECT_EQ(historyRows(), ask("PCPanes.undoTexts().join('|')"));
    }
    quit(app);
}

// The masking brush in use on one filter, Add Filter and a filter picked:
// the brush stays the tool and its next stroke masks the new filter (the
// picker's road handed over to View, so the stroke panned instead).
TEST(EditModule, AFilterFromThePickerKeepsTheMaskToolInUse) {
    const StockExtras stock;
    freshProfile();
    const QString photos = folderUnderTmp("edit-picker-mask-tool");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(3)"), "true");
    const QString brush = ask("SXTools.currentToolCode()");
    ASSERT_FALSE(brush.isEmpty());

    ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
    ASSERT_EQ(ask("PCPlugin.searchFilterPicker('glow')"), "true");
    ASSERT_EQ(ask("PCPlugin.pickFilter('Glow')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().indexOf('PCBundleGlow') >= 0", "true"))
        << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false"));
    ask("PCPlugin.effectsPanes()"); // lets the queued pane sync run
    EXPECT_EQ(ask("SXTools.currentToolCode()"), brush);
    EXPECT_EQ(ask("SXTools.toolButtonEnabled(3)"), "true");

    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.drag([10, 10, 40, 30, 80, 50], '')"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleGlow')"), "mask");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleEffectsBlackAndWhite')"), "none");
    quit(app);
}

// Help > Getting Started..., Edit Photo and a photo chosen in the open
// dialog: the photo opens in the edit module (the suite names no product
// module; the page's choice did nothing but log "not available").
TEST(EditModule, EditPhotoOnTheGettingStartedPageOpensThePhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-welcome");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"));
    ask("SXMainWindow.files.answerDialogs(['Edit Photo'])");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(jpeg) + "])");
    ask("BRMenus.triggerItem(156)");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.targetDocumentPath()"), jpeg);
    EXPECT_FALSE(AppHost::logText().contains("editFileInProductModule"));
    quit(app);
}

// A photo handed to the suite on the command line opens straight in the
// edit module; when Done writes a new layered photo beside it, browse comes
// back on that photo's folder with the new photo selected, as the resize
// product does with its copy (a new user was left in the default source,
// "/" with nothing selected).
TEST(EditModule, DoneOnAPhotoFromTheCommandLineShowsTheNewLayeredPhotoInItsFolder) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-command-line");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({jpeg});
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "2");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(layered));
    EXPECT_TRUE(waitFor("BRController.currentFolder()", photos))
        << ask("BRController.currentFolder()").toStdString();
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", layered))
        << ask("BRController.selectedPaths().join('|')").toStdString();
    quit(app);
}

// A photo opened from browse that gains a layer: Done writes the layered
// photo beside it and browse comes back with that new photo selected (it
// selected the original, the new .vxphoto unselected beside it).
TEST(EditModule, DoneFromBrowseSelectsTheNewLayeredPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-done-layered-select");
    copyPhotos(photos, 2);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "2");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_TRUE(QFileInfo::exists(layered));
    EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", layered))
        << ask("BRController.selectedPaths().join('|')").toStdString();
    quit(app);
}

// A layered photo that Done wrote opens again from browse with each layer's
// settings: the copy's +2 exposure is back on the copy, not on the layer
// below, and the view shows what it showed before Done (the layers' pixels
// alone, without their settings, were all that came back).
TEST(EditModule, ALayeredPhotoOpensAgainWithEachLayersSettings) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layer-settings");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString layered = photos + "/photo 000.vxphoto";
    const QString dir = folderUnderTmp("edit-layer-settings-grabs");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_NO_FATAL_FAILURE(enterEdit(jpeg));
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    // The rows as the panel shows them, the selected (the copy) marked.
    const QString rows = ask("PCPlugin.layerRows().join('|')");
    ASSERT_EQ(rows.count('*'), 1) << rows.toStdString();
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 2)"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/edited.png") + ")"), "true");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(QFileInfo::exists(layered));
    // Once the catalog has the new photo, browse selects it.
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1"))
        << AppHost::logText().toStdString();

    ASSERT_NO_FATAL_FAILURE(enterEdit(layered));
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), rows);
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')"), "2");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/reopened.png") + ")"), "true");
    shot("edit-module-layered-photo-reopened");
    const QList<double> edited = meanRGB(QImage(dir + "/edited.png")),
                        reopened = meanRGB(QImage(dir + "/reopened.png"));
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(reopened[c], edited[c], 2.0) << c;
    // The layer below keeps its own settings: no exposure of the copy's.
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.layerRows().join('|')", rows.split('|')[0].mid(1) + "|*" + rows.split('|')[1]))
        << ask("PCPlugin.layerRows().join('|')").toStdString();
    EXPECT_NE(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')"), "2");
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(0)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().join('|')", rows));

    // A settings change alone goes to the catalog; a layer change after it
    // writes the layered photo over itself, and the next open shows the
    // last settings, not the catalog's earlier ones.
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_NO_FATAL_FAILURE(enterEdit(layered));
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), rows);
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')"), "1");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 3)"), "0");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "3");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(QDir(photos).entryList({"*.vxphoto"}), QStringList{"photo 000.vxphoto"});
    ASSERT_NO_FATAL_FAILURE(enterEdit(layered));
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "3");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')"), "3");
    quit(app);
}

namespace {

// A 16-bit TIFF in Adobe RGB (1998): a deep blue sky over green, red and
// yellow patches and a grey ramp, the colours a wrong profile shows most.
void writeWideGamutTiff(const QString& path) {
    constexpr int w = 160, h = 120;
    VXImageOwner image;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       image.out()),
              0);
    const uint16_t patches[3][3] = {{6000, 50000, 9000}, {52000, 7000, 5000}, {54000, 50000, 4000}};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint16_t px[3] = {4000, uint16_t(12000 + y * 100), 56000};
            if (y >= h / 2 && y < h * 3 / 4) std::copy_n(patches[x * 3 / w], 3, px);
            if (y >= h * 3 / 4) px[0] = px[1] = px[2] = uint16_t(x * 65535 / (w - 1));
            for (int c = 0; c < 3; ++c)
                *reinterpret_cast<uint16_t*>(VXImageGetSamplePointer(image.get(), x, y, c)) = px[c];
        }
    VXColorProfileOwner adobe;
    ASSERT_EQ(VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, adobe.out()), 0);
    VXDocOwner doc(VXDocCreateWithParams(VXRect{0, 0, w, h}, kVXColorSpaceRGB, 16, 3, 1, 72.0, 72.0));
    VXDocSetColorProfile(doc.get(), adobe.get());
    VXLayerOwner layer(VXLayerCreateWithParams("Layer", kVXColorSpaceRGB, 16, VXRect{0, 0, w, h}, 0, 0));
    VXLayerSetImage(layer.get(), image.get());
    VXDocAddLayer(doc.get(), layer.get(), -1, 0);
    VXDocSetCompositeImage(doc.get(), image.get());
    ASSERT_EQ(VXImageFormatSaveDoc(QFile::encodeName(path).constData(), kVXImageFormatTIFF, nullptr,
                                   doc.get(), nullptr),
              0);
}

} // namespace

// A layered photo of a wide-gamut 16-bit TIFF opens again in the colours it
// was left with: a duplicate a stop darker at half opacity, left as two
// layers or merged into one, then Done; reopened from browse, the view
// shows what it showed before Done (the merged layer's pixels were written
// in the working space under the photo's profile, and came back greyed).
TEST(EditModule, AWideGamutPhotoDuplicatedAndMergedOpensAgainInItsColours) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-wide-gamut");
    const QString dir = folderUnderTmp("edit-wide-gamut-grabs");
    const struct {
        const char* name;
        bool merge;
        const char* rows;
    } cases[] = {{"layers", false, "*Layer copy|Layer"}, {"merged", true, "*Layer copy"}};
    for (const auto& c : cases)
        ASSERT_NO_FATAL_FAILURE(writeWideGamutTiff(photos + "/" + c.name + ".tif"));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromLatin1(c.name);
        const QString layered = photos + "/" + name + ".vxphoto";
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(photos + "/" + name + ".tif") + "])", "1"));
        ASSERT_NO_FATAL_FAILURE(enterEdit(photos + "/" + name + ".tif"));
        const QImage opened = grab(name + "-opened");
        ask("answerDialog({button: 'Add Layer'})");
        ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
        ask("answerDialog(null)");
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', -1)"), "0");
        ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([50])"), "true");
        const QImage edited = grab(name + "-edited");
        EXPECT_GT(worstLevelDifference(edited, opened), 8) << "the darker copy shows";
        if (c.merge) {
            ASSERT_EQ(ask("PCPlugin.clickLayerButton('merge')"), "true");
            ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "1")) << AppHost::logText().toStdString();
            EXPECT_LE(worstLevelDifference(grab(name + "-merged"), edited), 3);
        }
        const QImage left = grab(name + "-left");
        ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true");
        ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
        ASSERT_TRUE(QFileInfo::exists(layered));
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1"))
            << AppHost::logText().toStdString();
        ASSERT_NO_FATAL_FAILURE(enterEdit(layered));
        EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), c.rows);
        EXPECT_LE(worstLevelDifference(grab(name + "-reopened"), left), 3);
        ASSERT_NO_FATAL_FAILURE(backToBrowse());
    }
    quit(app);
}

// Develop settings render: exposure and saturation set on the colour-tone
// bundle change the view as they should (brighter; grey), and the rendering
// stored on leaving looks like the view, for a JPEG and a 16-bit TIFF.
TEST(EditModule, DevelopSettingsChangeTheViewAndTheStoredRendering) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-develop");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString tiff = photos + "/cat16.tif";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat16.tif", tiff));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-develop-grabs");
    for (const QString& photo : {jpeg, tiff}) {
        SCOPED_TRACE(photo.toStdString());
        const QString name = QFileInfo(photo).completeBaseName();
        enterEdit(photo);
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + "-before.png") + ")"), "true");
        // Every photo has the Develop tab's colour-tone, lens-correction
        // and transform bundles, off until their first change; inserting
        // one switches it on.
        EXPECT_EQ(ask("PCPanes.shownPanes('Develop').join(',')").toStdString(),
                  "VXCoreStackPaneColorTone:PCBundleColorTone,VXCoreStackPaneDetails:PCBundleColorTone,"
                  "VXCoreStackPaneLensCorrection:PCBundleLensCorrection,"
                  "VXCoreStackPaneTransform:PCBundleTransform");
        EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "false");
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
        EXPECT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'NoSuchKey', 1)"), "1005");
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + "-brighter.png") + ")"), "true");
        shot("edit-module-develop-exposure-" + name);
        const QList<double> before = meanRGB(QImage(dir + "/" + name + "-before.png"));
        const QList<double> brighter = meanRGB(QImage(dir + "/" + name + "-brighter.png"));
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(brighter[c], before[c] + 15) << c;
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ColorEnhancerSaturation', -1)"), "0");
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + "-grey.png") + ")"), "true");
        const QImage grey(dir + "/" + name + "-grey.png");
        const QList<double> greyMean = meanRGB(grey);
        EXPECT_NEAR(greyMean[0], greyMean[1], 1.5);
        EXPECT_NEAR(greyMean[2], greyMean[1], 1.5);
        // Undo takes the saturation back.
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + "-undone.png") + ")"), "true");
        EXPECT_EQ(QImage(dir + "/" + name + "-undone.png"), QImage(dir + "/" + name + "-brighter.png"));
        // Noise reduction and clarity change the view too (and undo).
        for (const char* key : {"RAWDecodeDenoiseLuminanceKey", "ToneEnhancerClarity"}) {
            ASSERT_EQ(ask(QString("PCPlugin.setBundleValue('PCBundleColorTone', '%1', 1)").arg(key)), "0");
            ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + "-detail.png") + ")"), "true");
            EXPECT_NE(QImage(dir + "/" + name + "-detail.png"), QImage(dir + "/" + name + "-brighter.png"))
                << key;
            ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        }
        backToBrowse();
        shot("edit-module-develop-grid-" + name);
        ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(photo) + ", " +
                      quoted(dir + "/" + name + "-stored.png") + ")"),
                  "true")
            << AppHost::logText().toStdString();
        const QList<double> stored = meanRGB(QImage(dir + "/" + name + "-stored.png"));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(stored[c], brighter[c], 4.0) << c;
    }
    // The HDR look, an effects bundle, changes the view; undo takes it back.
    enterEdit(tiff);
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/look-before.png") + ")"), "true");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleHDRLook')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleHDRLook', 'HDRLookCompression', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/look.png") + ")"), "true");
    shot("edit-module-hdr-look");
    EXPECT_NE(QImage(dir + "/look.png"), QImage(dir + "/look-before.png"));
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/look-undone.png") + ")"), "true");
    EXPECT_EQ(QImage(dir + "/look-undone.png"), QImage(dir + "/look-before.png"));
    backToBrowse();
    quit(app);
}

// The mean of each channel over a corner square of a tenth of the width.
QList<double> cornerRGB(const QImage& picture) {
    const int side = std::max(1, picture.width() / 10);
    return meanRGB(picture.copy(0, 0, side, side));
}

// Lens, geometry and the tone enhancer render: a JPEG whose EXIF names a
// lens the lens database knows is corrected once the develop bundle is
// there (a 16-bit TIFF without EXIF is not); the manual vignette lifts the
// corners; the transform turns the photo; the tone enhancer brightens it;
// the rendering stored on leaving looks like the view.
TEST(EditModule, LensGeometryAndToneEnhancerRenderInTheViewAndTheStoredRendering) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-lens");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString tiff = photos + "/cat16.tif";
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat16.tif", tiff));
    {
        auto file = Exiv2::ImageFactory::open(QFile::encodeName(jpeg).toStdString());
        file->readMetadata();
        Exiv2::ExifData& exif = file->exifData();
        exif["Exif.Image.Make"] = "Canon";
        exif["Exif.Image.Model"] = "Canon EOS 650D";
        exif["Exif.Photo.LensMake"] = "Canon";
        exif["Exif.Photo.LensModel"] = "Canon EF-S 10-22mm f/3.5-4.5 USM";
        exif["Exif.Photo.FocalLength"] = Exiv2::URational(10, 1);
        exif["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
        file->writeMetadata();
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-lens-grabs");
    for (const QString& photo : {jpeg, tiff}) {
        SCOPED_TRACE(photo.toStdString());
        const QString name = QFileInfo(photo).completeBaseName();
        const bool named = photo == jpeg;
        auto grab = [&](const QString& step) {
            const QString path = dir + "/" + name + "-" + step + ".png";
            EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(path) + ")"), "true");
            return QImage(path);
        };
        enterEdit(photo);
        const QImage before = grab("before");
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
        const QImage corrected = grab("lens");
        if (named)
            EXPECT_NE(corrected, before) << AppHost::logText().toStdString();
        else
            EXPECT_EQ(corrected, before);
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'RAWDecodeVignetteKey', 1)"), "0");
        const QImage lifted = grab("vignette");
        shot("edit-module-lens-vignette-" + name);
        const QList<double> c0 = cornerRGB(corrected), c1 = cornerRGB(lifted);
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(c1[c], c0[c] + 5) << c;
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleTransform')"), "0") << AppHost::logText().toStdString();
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleTransform', 'RotationAngle', 12)"), "0");
        ASSERT_EQ(
            ask("PCPlugin.setBundleValue('PCBundleTransform', 'PerspectiveTransformVerticalAmount', 0.4)"),
            "0");
        const QImage turned = grab("transform");
        shot("edit-module-transform-" + name);
        EXPECT_NE(turned, lifted);
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleToneEnhancer')"), "0")
            << AppHost::logText().toStdString();
        ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleToneEnhancer', 'ToneEnhancerExposure', 1)"), "0");
        const QImage brighter = grab("tone");
        const QList<double> m0 = meanRGB(turned), m1 = meanRGB(brighter);
        for (int c = 0; c < 3; ++c)
            EXPECT_GT(m1[c], m0[c] + 10) << c;
        // A curve lifting the shadows, then a mask over the left half only.
        ASSERT_EQ(ask("PCPlugin.setBundleCurve('PCBundleToneEnhancer', 0, '0,0.2,1,1')"), "0");
        const QImage curved = grab("curve");
        EXPECT_GT(meanRGB(curved)[1], m1[1] + 3);
        const int w = ask("PCPlugin.imageWidth()").toInt();
        ASSERT_EQ(ask(QString("PCPlugin.setBundleMaskGradient('PCBundleToneEnhancer', %1, 0, %2, 0, 100)")
                          .arg(w * 0.49)
                          .arg(w * 0.51)),
                  "0");
        const QImage half = grab("mask");
        shot("edit-module-masked-tone-enhancer-" + name);
        const QImage left = half.copy(0, 0, half.width() / 4, half.height());
        const QImage right = half.copy(half.width() * 3 / 4, 0, half.width() / 4, half.height());
        EXPECT_NEAR(meanRGB(left)[1], meanRGB(curved.copy(0, 0, half.width() / 4, half.height()))[1], 2.0);
        EXPECT_NEAR(meanRGB(right)[1],
                    meanRGB(turned.copy(half.width() * 3 / 4, 0, half.width() / 4, half.height()))[1], 2.0);
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(grab("unmasked"), brighter);
        // Two undos: the tone enhancer's exposure and its insertion.
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(grab("undone"), turned);
        ASSERT_EQ(ask("PCPlugin.redo()"), "0");
        ASSERT_EQ(ask("PCPlugin.redo()"), "0");
        const QList<double> view = meanRGB(grab("redone"));
        backToBrowse();
        ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(photo) + ", " +
                      quoted(dir + "/" + name + "-stored.png") + ")"),
                  "true")
            << AppHost::logText().toStdString();
        const QList<double> stored = meanRGB(QImage(dir + "/" + name + "-stored.png"));
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(stored[c], view[c], 5.0) << c;
    }
    quit(app);
}

// The Develop tab's panes as the user drives them: exposure, a white-balance
// preset then tint, Kelvin, the grey pick, luminance noise; the Effects
// tab's HDR look. Each finished change re-renders the view and is one undo
// entry with its name; a pick ended by Escape leaves nothing.
TEST(EditModule, DevelopPanesChangeTheViewWithOneUndoEntryEach) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-develop-panes");
    // A photo of one's own for a try on a screen (SCALORA_TRY_PHOTO), else
    // the fixture.
    const QString own = qEnvironmentVariable("SCALORA_TRY_PHOTO");
    const QString jpeg =
        photos + "/" + (own.isEmpty() ? QString("photo 000.jpg") : QFileInfo(own).fileName());
    if (own.isEmpty())
        copyPhotos(photos, 1);
    else
        ASSERT_TRUE(QFile::copy(own, jpeg));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-develop-panes-grabs");
    int grabs = 0;
    auto grab = [&dir, &grabs] {
        const QString path = dir + QString("/%1.png").arg(grabs++);
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(path) + ")"), "true");
        return QImage(path);
    };
    const QString tone = "'VXCoreStackPaneColorTone'";
    QImage last = grab();
    struct Step {
        QString call;  // a PCPanes call
        QString entry; // the undo entry it adds
    };
    const QList<Step> steps = {
        {"slide(" + tone + ", 'exposureSlider', [0.2, 0.5, 0.8])", "Exposure 0.80"},
        {"comboHighlight(" + tone + ", 'whiteBalanceComboBox', [3, 5], true)", "WB Tungsten"},
        {"slide(" + tone + ", 'tintSlider', [40, 80])", "Tint 80"},
        {"click(" + tone + ", 'btnKelvin')", "Kelvin On"},
        {"slide('VXCoreStackPaneDetails', 'lumaNoiseSlider', [30, 60])", "Luminance 60"},
        // The non-local-means noise version smooths the same noise its own way.
        {"comboHighlight('VXCoreStackPaneDetails', 'versionComboBox', [1], true)", "Version 2020"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.call.toStdString());
        const int before = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask("PCPanes." + step.call), "true");
        ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(before + 1)));
        EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), step.entry);
        const QImage now = grab();
        if (step.entry != "Kelvin On") EXPECT_NE(now, last); // a unit change alone looks the same
        last = now;
    }
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeDenoiseVersionKey')"), "1");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeWhiteBalanceKey')"), "8");
    EXPECT_EQ(ask("PCPanes.controlState(" + tone + ", 'whiteBalanceComboBox')").section(' ', -1),
              "text=Custom");
    // The Details header's Reset: one entry for the pane's own settings
    // (the tone stays); Edit > Undo brings them back.
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneDetails', 'resetButton')"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset Details");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeDenoiseVersionKey')"), "0");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeWhiteBalanceKey')"), "8");
    ask("PCMenus.refreshMenu(1)");
    EXPECT_EQ(ask("PCMenus.itemText(14)"), "Undo Reset Details");
    ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleColorTone', 'RAWDecodeDenoiseVersionKey')"), "1");
    EXPECT_EQ(ask("PCPanes.controlState('VXCoreStackPaneDetails', 'versionComboBox')").section(' ', -1),
              "text=2020");
    // A grey pick: one entry; a pick ended by Escape: none.
    ASSERT_EQ(ask("PCPanes.click(" + tone + ", 'grayDropperButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.45, 0.5, 0.5, 0.52], true)"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "WB Custom");
    const QString count = ask("PCPlugin.undoCount()");
    ASSERT_EQ(ask("PCPanes.click(" + tone + ", 'grayDropperButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.1, 0.1], false)"), "true");
    ASSERT_EQ(ask("PCPanes.endToolSession()"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), count);
    EXPECT_EQ(ask("PCPanes.controlState(" + tone + ", 'grayDropperButton')").contains("checked=0"), true);
    shot("edit-module-develop-tone-color");
    panesShot("VXCoreStackPaneColorTone");
    panesShot("VXCoreStackPaneDetails");

    // Effects: the HDR look's pane, its compression one entry.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleHDRLook')"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPanes.shownPanes('Effects').join(',')"), "VXCoreStackPaneHDRLook:PCBundleHDRLook");
    last = grab();
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneHDRLook', 'compressionSlider', [40, 70])"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Compression 70");
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleHDRLook', 'HDRLookCompression')").toDouble(), 0.7, 1e-6);
    EXPECT_NE(grab(), last);
    shot("edit-module-effects-hdr-look");
    panesShot("VXCoreStackPaneHDRLook");
    if (!qEnvironmentVariable("SCALORA_SHOT_DIR").isEmpty())
        fprintf(stderr, "undo entries: %s\n", qPrintable(ask("PCPanes.undoTexts().join(' | ')")));
    backToBrowse();
    quit(app);
}

// A photo without filters: the Effects tab's header offers "Add Filter",
// whose picker lists the filters, searches them by words of two characters
// or more, closes without adding anything on Escape, a click beside it or
// its close button, and adds exactly one filter on a pick, which the view
// then shows; undo takes it away again.
TEST(EditModule, AddFilterPicksFilmGrainFromThePicker) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-picker");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-picker-grabs");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/before.png") + ")"), "true");
    // Nothing to reset yet; "Add Filter" is there.
    EXPECT_EQ(ask("PCPlugin.effectsHeaderState()"), "shown disabled");

    auto openPicker = [] {
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true")) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Effects");
    };
    openPicker();
    // Every filter of the effects group, by its button text ("&&" shows one
    // ampersand).
    const char* const all =
        "Antique,Black && White,Bleach Bypass,Blur,Borders,Channel Mixer,Color Adjustment,"
        "Color Balance,Color Enhancer,Cross Process,Curves,Dynamic Contrast,Film Grain,Glow,Grunge,HDR "
        "Look,Lens Blur,Lens Flare,LUT,"
        "Noise Reduction,Photo Filter,Replace Color,Sharpening,Skin Retouching,Split Tone,Sun "
        "Flare,Sunshine,Textures,Tone Enhancer,Vignette,"
        "Vintage,Weather";
    EXPECT_EQ(ask("PCPlugin.filterPickerButtons().join(',')").toStdString(), std::string(all));
    const struct {
        const char* text;
        const char* buttons;
        const char* noResults;
    } searches[] = {
        {"grain", "Film Grain", "false"},
        {"x", all, "false"}, // one character: no search word
        {"SHARP", "Sharpening", "false"},
        {"a b grain", "Film Grain", "false"},
        {"zzz", "", "true"},
        {"", all, "false"},
    };
    for (const auto& s : searches) {
        ASSERT_EQ(ask("PCPlugin.searchFilterPicker(" + quoted(s.text) + ")"), "true");
        EXPECT_EQ(ask("PCPlugin.filterPickerButtons().join(',')"), s.buttons) << s.text;
        EXPECT_EQ(ask("PCPlugin.filterPickerShowsNoResults()"), s.noResults) << s.text;
    }
    shot("edit-module-filter-picker");
    // Closing adds nothing, however it is closed.
    for (const char* how : {"escape", "background", "close"}) {
        if (ask("PCPlugin.filterPickerOpen()") != "true") openPicker();
        ASSERT_EQ(ask(QString("PCPlugin.closeFilterPicker('%1')").arg(how)), "true") << how;
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false")) << how;
        EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "") << how;
        EXPECT_EQ(ask("PCPlugin.undoCount()"), "0") << how;
    }

    // Search "grain" and pick Film Grain: one filter, one undo step, other
    // pixels in the view.
    openPicker();
    ASSERT_EQ(ask("PCPlugin.searchFilterPicker('grain')"), "true");
    ASSERT_EQ(ask("PCPlugin.pickFilter('Film Grain')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", "PCBundleFilmGrain"))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false"));
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    EXPECT_EQ(ask("PCPlugin.effectsHeaderState()"), "shown enabled");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/grain.png") + ")"), "true");
    shot("edit-module-filter-picked");
    // Copy Settings fills the copy-and-paste buffer.
    EXPECT_EQ(ask("PCPlugin.copyBufferSize()"), "0");
    ASSERT_EQ(ask("PCPlugin.copySettings()"), "0");
    EXPECT_NE(ask("PCPlugin.copyBufferSize()"), "0");
    // Save Preset keeps the grain as a preset of a new category.
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Grainy', newCategory: 'Mine'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    EXPECT_EQ(ask("PCPlugin.lastSavedPreset()"), "Grainy") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "3");
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Mine')"), "true");
    EXPECT_EQ(ask("PresetBrowser.presets().join(',')"), "Grainy");
    // Its undo takes the preset away again.
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_TRUE(waitFor("PresetBrowser.presets().join(',')", ""));
    EXPECT_NE(QImage(dir + "/grain.png"), QImage(dir + "/before.png"));
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/undone.png") + ")"), "true");
    EXPECT_EQ(QImage(dir + "/undone.png"), QImage(dir + "/before.png"));
    EXPECT_EQ(ask("PCPlugin.effectsHeaderState()"), "shown disabled");
    backToBrowse();
    quit(app);
}

// A new user's presets: the Filters tab lists the filters' style categories
// from the first start; a preset file of the module's kind (an older effects
// preset) opened from browse comes into the Presets tab; a preset saved from
// one photo in the edit module applies to another photo through the Presets
// tab as one step, as the opened one does; a filter picked moves the
// Filters tab to its styles.
TEST(EditModule, PresetsSavedOrOpenedAsFilesApplyToAnotherPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-preset-files");
    copyPhotos(photos, 2);
    const QString legacy = copyLegacyPreset("edit-preset-files-in");
    ASSERT_FALSE(legacy.isEmpty());
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QStringList styles = ask("FilterBrowser.categories().join('|')").split('|');
    for (const char* category : {"Film Grain", "Black & White", "Vignette", "Sharpening"})
        EXPECT_TRUE(styles.contains(category)) << category << " in " << styles.join('|').toStdString();

    // Opened by its extension: the module's import takes it (a new user's
    // first category is made for it) and says what came in.
    ask("(SXMainWindow.files.answerDialogs([]), SXMainWindow.files.takeShownDialogs())");
    ask("SXMainWindow.files.openFileList([" + quoted(legacy) + "])");
    EXPECT_TRUE(waitFor("SXMainWindow.files.takeShownDialogs().join('|')", "Preset Import"))
        << AppHost::logText().toStdString();
    EXPECT_FALSE(AppHost::logText().contains("No module imports presets"));

    const QString bw = "'PCBundleEffectsBlackAndWhite', 'BlackAndWhiteColorResponseGreen'";
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.searchFilterPicker('black')"), "true");
    ASSERT_EQ(ask("PCPlugin.pickFilter('Black & White')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", "PCBundleEffectsBlackAndWhite"));
    EXPECT_TRUE(waitFor("FilterBrowser.currentCategory()", "Black & White"));
    ASSERT_EQ(ask("PCPlugin.setBundleValue(" + bw + ", 0.2)"), "0");
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Mono', newCategory: 'Mine'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_EQ(ask("PCPlugin.lastSavedPreset()"), "Mono") << AppHost::logText().toStdString();
    // The photo goes back without its filter (Cancel); the preset stays.
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Cancel')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");

    // The other photo: the saved preset, then the opened one.
    enterEdit(photos + "/photo 001.jpg");
    EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Mine')"), "true")
        << ask("PresetBrowser.categories().join('|')").toStdString();
    EXPECT_EQ(ask("PresetBrowser.presets().join(',')"), "Mono");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PresetBrowser.apply('Mono')"), "0") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", "PCBundleEffectsBlackAndWhite"));
    EXPECT_NEAR(ask("PCPanes.bundleValue(" + bw + ")").toDouble(), 0.2, 1e-4);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    shot("edit-module-preset-applied");
    ASSERT_EQ(ask("PresetBrowser.goUp()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Imported Presets')"), "true")
        << ask("PresetBrowser.categories().join('|')").toStdString();
    EXPECT_EQ(ask("PresetBrowser.presets().join(',')"), "Upgraded Filters");
    ASSERT_EQ(ask("PresetBrowser.apply('Upgraded Filters')"), "0") << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().join(',').indexOf('PCBundleLensFlare') >= 0", "true"))
        << ask("PCPlugin.effectsPanes().join(',')").toStdString();
    quit(app);
}

// While the edit module is current the Presets tab's context menu is the
// module's: Update Preset takes the open photo's settings into the chosen
// preset (its dialog asked), Apply puts them on the photo as one undo step,
// and back in browse the menu is browse's again.
TEST(EditModule, ThePresetsMenuUpdatesAndAppliesPresetsWhileTheModuleIsCurrent) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-preset-menu");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "1");
    enterEdit(photos + "/photo 000.jpg");
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "2");
    const QString bw = "'PCBundleEffectsBlackAndWhite', 'BlackAndWhiteColorResponseGreen'";
    auto green = [&bw] { return ask("PCPanes.bundleValue(" + bw + ")").toDouble(); };
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue(" + bw + ", 0.2)"), "0");
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Mono', newCategory: 'Mine'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ASSERT_EQ(ask("PCPlugin.lastSavedPreset()"), "Mono") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Mine')"), "true");
    ASSERT_EQ(ask("PresetBrowser.select('Mono')"), "true");
    const QStringList entries = ask("PresetBrowser.menuEntries().join('|')").split('|');
    for (const char* entry : {"applyPreset", "updatePreset", "importPresets"})
        EXPECT_TRUE(entries.contains(entry)) << entry << " in " << entries.join('|').toStdString();

    // Updated with the green at 0.7, the dialog asked once.
    ASSERT_EQ(ask("PCPlugin.setBundleValue(" + bw + ", 0.7)"), "0");
    ask("(SXMainWindow.files.answerValueDialogs(['Mono']), SXMainWindow.files.takeShownDialogs())");
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('updatePreset')"), "0");
    EXPECT_EQ(ask("SXMainWindow.files.takeShownDialogs().join('|')"), "Update Preset");
    // Back at 0.2, Apply brings the updated 0.7 as one step.
    ASSERT_EQ(ask("PCPlugin.setBundleValue(" + bw + ", 0.2)"), "0");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('applyPreset')"), "0");
    EXPECT_NEAR(green(), 0.7, 1e-4) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_NEAR(green(), 0.2, 1e-4);

    backToBrowse();
    EXPECT_EQ(ask("PresetBrowser.menuContextKind()"), "1");
    quit(app);
}

// The edit module's Settings > Export Preset writes the preset selected in
// the Presets tab to a preset file (disabled while none is selected), and
// the Presets tab's Import Presets reads that file back as a preset.
TEST(EditModule, ExportPresetWritesTheSelectedPresetToAFileThatImportReadsBack) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-preset-export");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Mono', newCategory: 'Mine'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ASSERT_EQ(ask("PCPlugin.lastSavedPreset()"), "Mono") << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    const QString category = ask("PresetBrowser.idOf('Mine')");
    ASSERT_FALSE(category.isEmpty());
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Mine')"), "true");

    ask("PCMenus.refreshMenu(4)");
    EXPECT_EQ(ask("PCMenus.triggerPath(4, 'Export Preset')"), "false") << "no preset selected";
    ASSERT_EQ(ask("PresetBrowser.select('Mono')"), "true");
    ask("PCMenus.refreshMenu(4)");
    const QString out = folderUnderTmp("edit-preset-export-out");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(out + "/mono") + "])");
    ASSERT_EQ(ask("PCMenus.triggerPath(4, 'Export Preset')"), "true");
    const QString file = out + "/mono.vxrawpreset";
    ASSERT_TRUE(QFileInfo(file).size() > 0)
        << QDir(out).entryList().join(',').toStdString() << AppHost::logText().toStdString();

    ask("SXMainWindow.files.answerValueDialogs([[" + quoted(file) + "], " + quoted(category) + "])");
    EXPECT_EQ(ask("PresetBrowser.triggerMenuEntry('importPresets')"), "0");
    EXPECT_TRUE(waitFor("(PresetBrowser.showTopLevel(), PresetBrowser.enterCategory('Mine'), "
                        "PresetBrowser.presets().length)",
                        "2"))
        << ask("PresetBrowser.presets().join(',')").toStdString() << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([])");
    backToBrowse();
    quit(app);
}

// A preset saved in the edit module shows, in browse's Presets tab, the
// selected photo with it: Black & White greys the photo's own colours in
// the preset's picture while the photo itself keeps them. A photo in a wide
// profile shows in sRGB there, as in the grid.
TEST(EditModule, BrowsePresetsShowTheSelectedPhotoWithEachPreset) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-preset-previews");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    // A mid grey in ProPhoto: the same grey in sRGB is much lighter.
    const QString wide = photos + "/wide grey.jpg";
    QImage wideGrey(120, 80, QImage::Format_RGB32);
    wideGrey.fill(QColor(100, 100, 100));
    wideGrey.setColorSpace(QColorSpace(QColorSpace::ProPhotoRgb));
    ASSERT_TRUE(wideGrey.save(wide, "JPEG", 95));
    const double wideInSRGB = meanRGB(QImage(wide).convertedToColorSpace(QColorSpace::SRgb))[1];
    ASSERT_GT(wideInSRGB, 110.0) << "the fixture's profile was not kept";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Grey', newCategory: 'Looks'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_EQ(ask("PCPlugin.lastSavedPreset()"), "Grey") << AppHost::logText().toStdString();
    // The photo goes back without the filter (Cancel); the preset stays.
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Cancel')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");

    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Looks')"), "true");
    EXPECT_EQ(ask("PresetBrowser.presets().join(',')"), "Grey");
    EXPECT_TRUE(waitFor("PresetBrowser.targetPhotoGuid() != ''", "true")) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PresetBrowser.previewCount()", "1", 30000)) << AppHost::logText().toStdString();
    const QString dir = folderUnderTmp("edit-preset-previews-out");
    ASSERT_EQ(ask("PresetBrowser.savePreview('Grey', " + quoted(dir + "/grey.png") + ")"), "true");
    const QImage preview(dir + "/grey.png");
    const QImage photo(jpeg);
    ASSERT_FALSE(preview.isNull());
    ASSERT_FALSE(photo.isNull());
    // The photo's shape, its colours greyed.
    EXPECT_NEAR(double(preview.width()) / preview.height(), double(photo.width()) / photo.height(), 0.02);
    const QList<double> colour = meanRGB(photo);
    const QList<double> grey = meanRGB(preview);
    const auto spread = [](const QList<double>& m) {
        return std::max({m[0], m[1], m[2]}) - std::min({m[0], m[1], m[2]});
    };
    ASSERT_GT(spread(colour), 8.0) << "the fixture has colour";
    EXPECT_LT(spread(grey), 3.0) << grey[0] << " " << grey[1] << " " << grey[2];

    const QString first = ask("PresetBrowser.targetPhotoGuid()");
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(wide) + "])"), "1");
    EXPECT_TRUE(waitFor("PresetBrowser.targetPhotoGuid() != " + quoted(first), "true"))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PresetBrowser.previewCount()", "1", 30000)) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PresetBrowser.savePreview('Grey', " + quoted(dir + "/wide.png") + ")"), "true");
    EXPECT_NEAR(meanRGB(QImage(dir + "/wide.png"))[1], wideInSRGB, 4.0);
    quit(app);
}

// In the edit module the Presets tab shows the open photo with each preset
// (it showed empty cells there): a grain preset's picture is the photo's,
// in its own colours.
TEST(EditModule, PresetPreviewsShowTheOpenPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-preset-follow");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    // A grain preset, made and left (the photo goes back without it).
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Grainy', newCategory: 'Mine'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Cancel')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");

    enterEdit(jpeg);
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ASSERT_EQ(ask("PresetBrowser.enterCategory('Mine')"), "true");
    EXPECT_TRUE(waitFor("PresetBrowser.targetPhotoGuid() != ''", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PresetBrowser.previewCount()", "1", 30000)) << AppHost::logText().toStdString();
    const QString dir = folderUnderTmp("edit-preset-follow-out");
    ASSERT_EQ(ask("PresetBrowser.savePreview('Grainy', " + quoted(dir + "/grainy.png") + ")"), "true");
    const QImage preview(dir + "/grainy.png"), photo(jpeg);
    EXPECT_NEAR(double(preview.width()) / preview.height(), double(photo.width()) / photo.height(), 0.02);
    const QList<double> shown = meanRGB(preview), file = meanRGB(photo);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], file[c], 12.0) << c;
    // Leaving the module takes the photo away from the previews again.
    backToBrowse();
    quit(app);
}

// The creative effects picked from "Add Filter" change the preview, each
// beside the photo without it (black and white with toning and grain, a
// border and a colour table of the user's extras, a radial blur, glow,
// cross process), and the saved photo renders them.
TEST(EditModule, CreativeEffectsRenderInThePreviewAndTheSavedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-creative");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-creative-grabs");
    // The user's own extras: a border picture and an inverting colour table.
    const QString extras = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia";
    ASSERT_TRUE(QDir().mkpath(extras + "/Borders/Large/Mine"));
    ASSERT_TRUE(QDir().mkpath(extras + "/Color Tables/Mine"));
    QImage frame(60, 40, QImage::Format_RGBA8888);
    frame.fill(Qt::black);
    for (int y = 6; y < 34; ++y)
        for (int x = 6; x < 54; ++x)
            frame.setPixelColor(x, y, Qt::transparent);
    ASSERT_TRUE(frame.save(extras + "/Borders/Large/Mine/Frame.png"));
    QFile lut(extras + "/Color Tables/Mine/Invert.cube");
    ASSERT_TRUE(lut.open(QIODevice::WriteOnly));
    lut.write("LUT_3D_SIZE 2\n1 1 1\n0 1 1\n1 0 1\n0 0 1\n1 1 0\n0 1 0\n1 0 0\n0 0 0\n");
    lut.close();
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/before.png") + ")"), "true");
    const QImage before(dir + "/before.png");
    const struct {
        const char* button;
        const char* classID;
        std::vector<const char*> route; // test-route calls after the pick
    } cases[] = {
        {"Black && White",
         "PCBundleEffectsBlackAndWhite",
         {"setBundleValue('PCBundleEffectsBlackAndWhite', 'BlackAndWhiteHiliteAmount', 0.7)",
          "setBundleItemEnabled('PCBundleEffectsBlackAndWhite', 'VXCoreFilterFilmGrain', true)"}},
        {"Borders",
         "PCBundleBorders",
         {"setBundleValue('PCBundleBorders', 'BordersUser', 1)",
          "setBundleText('PCBundleBorders', 'BordersCategory', 'Mine')",
          "setBundleText('PCBundleBorders', 'BordersName', 'Frame')"}},
        {"LUT",
         "PCBundleColorTable",
         {"setBundleValue('PCBundleColorTable', 'ColorTableUser', 1)",
          "setBundleText('PCBundleColorTable', 'ColorTableCategory', 'Mine')",
          "setBundleText('PCBundleColorTable', 'ColorTableName', 'Invert')"}},
        {"Blur",
         "PCBundleBlur",
         {"setBundleItemEnabled('PCBundleBlur', 'VXCoreFilterGaussianBlur', false)",
          "setBundleItemEnabled('PCBundleBlur', 'VXCoreFilterRadialBlur', true)",
          "setBundleValue('PCBundleBlur', 'RadialBlurZooming', 0.2)"}},
        {"Glow", "PCBundleGlow", {}},
        {"Cross Process", "PCBundleCrossProcess", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(QString(c.button).replace("&&", "&"))),
                  "true");
        ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", c.classID))
            << AppHost::logText().toStdString();
        for (const char* call : c.route)
            ASSERT_EQ(ask(QString("PCPlugin.") + call), "0") << call;
        // A new cross process names the look it renders from the start.
        if (QString(c.classID) == "PCBundleCrossProcess")
            EXPECT_TRUE(ask("PCPanes.controlState('VXCoreStackPaneCrossProcess', 'colorComboBox')")
                            .startsWith("value=0 "));
        const QString grab = dir + "/" + QString(c.classID) + ".png";
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(grab) + ")"), "true");
        EXPECT_NE(QImage(grab), before);
        shot(QString("edit-module-") + c.classID);
        // Back to the photo alone for the next one.
        const int steps = ask("PCPlugin.undoCount()").toInt();
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    }
    // One more kept: the saved photo renders it.
    ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
    ASSERT_EQ(ask("PCPlugin.pickFilter('Black & White')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", "PCBundleEffectsBlackAndWhite"));
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_FALSE(saved.isNull());
    const QColor middle = saved.pixelColor(saved.width() / 2, saved.height() / 2);
    EXPECT_NEAR(middle.red(), middle.green(), 2);
    EXPECT_NEAR(middle.green(), middle.blue(), 2);
    quit(app);
}

namespace {

// Add Filter, then the filter's button in the picker, until its pane shows.
void addEffectFilter(const char* name, const char* bundleClass) {
    ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
    ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(name)), "true");
    ASSERT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(bundleClass), "true"))
        << AppHost::logText().toStdString();
}

} // namespace

// A new LUT or Borders filter changes the picture at once with the first
// factory table or border, which its lists show chosen, in the step that
// added it (Undo takes the filter and its look away); both did nothing until
// a choice was made from a list that showed none.
TEST(EditModule, ANewLUTOrBordersFilterStartsWithTheFirstFactoryAsset) {
    const StockExtras stock;
    freshProfile();
    const QString photos = folderUnderTmp("edit-new-assets");
    const QString photo = photos + "/street.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_coffee.jpg", photo));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photo);
    const QString dir = folderUnderTmp("edit-new-assets-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = grab("before");
    const struct {
        const char* name;
        const char* bundle;
        const char* pane;
        const char* list;
    } cases[] = {{"LUT", "PCBundleColorTable", "VXCoreStackPaneColorTable", "tableComboBox"},
                 {"Borders", "PCBundleBorders", "VXCoreStackPaneBorders", "borderComboBox"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int steps = ask("PCPlugin.undoCount()").toInt();
        ASSERT_NO_FATAL_FAILURE(addEffectFilter(c.name, c.bundle));
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
        const QString category = ask(QString("PCPanes.controlState('%1', 'categoryComboBox')").arg(c.pane));
        const QString chosen = ask(QString("PCPanes.controlState('%1', '%2')").arg(c.pane, c.list));
        std::cout << c.name << ": " << category.toStdString() << " | " << chosen.toStdString() << std::endl;
        EXPECT_TRUE(category.startsWith("value=0 ")) << category.toStdString();
        EXPECT_TRUE(chosen.startsWith("value=0 ")) << chosen.toStdString();
        const QImage with = grab(QString(c.name) + "-new");
        EXPECT_GT(worstLevelDifference(with, before), 8) << "the new filter shows";
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", ""));
        EXPECT_EQ(worstLevelDifference(grab(QString(c.name) + "-undone"), before), 0);
    }
    quit(app);
}

// Lens Blur's "Tilt Shift" from its style button: the saved photo is blurred
// above and below and keeps a level band across the middle sharp. The lens
// flare's tint colour chosen from its list is one entry named for it.
TEST(EditModule, TiltShiftKeepsAMiddleBandSharpAndTheFlareTintIsChosenFromItsList) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-tiltshift");
    // Squares of 8 pixels: every row has edges a blur takes away.
    QImage checks(480, 320, QImage::Format_RGB32);
    for (int y = 0; y < checks.height(); ++y)
        for (int x = 0; x < checks.width(); ++x)
            checks.setPixelColor(x, y, (x / 8 + y / 8) % 2 ? QColor(230, 220, 200) : QColor(30, 40, 60));
    const QString jpeg = photos + "/checks.jpg";
    ASSERT_TRUE(checks.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const auto add = addEffectFilter;
    ASSERT_NO_FATAL_FAILURE(add("Lens Blur", "PCBundleLensBlur"));
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneLensBlur', 'tiltShiftButton')"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Style Tilt Shift");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleLensBlur')").left(4), "mask");
    ASSERT_NO_FATAL_FAILURE(add("Lens Flare", "PCBundleLensFlare"));
    // No flare drawn: the tint alone shows.
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleLensFlare', 'LensFlareIntensity', 0)"), "0");
    EXPECT_EQ(ask("PCPanes.controlState('VXCoreStackPaneLensFlare', 'colorComboBox')").contains("text=Cool"),
              true)
        << ask("PCPanes.controlState('VXCoreStackPaneLensFlare', 'colorComboBox')").toStdString();
    ASSERT_EQ(ask("PCPanes.comboHighlight('VXCoreStackPaneLensFlare', 'colorComboBox', [3, 9], true)"),
              "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Color Warm");
    shot("edit-module-tilt-shift-and-tint");
    backToBrowse();
    const QString rendered = folderUnderTmp("edit-tiltshift-saved") + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_EQ(saved.size(), checks.size());
    // The edges left in a row: the mean step between neighbouring pixels.
    auto edges = [&](int y) {
        double sum = 0;
        for (int x = 1; x < saved.width(); ++x)
            sum += std::abs(qGray(saved.pixel(x, y)) - qGray(saved.pixel(x - 1, y)));
        return sum / (saved.width() - 1);
    };
    const double band = edges(saved.height() / 2 + 3);
    EXPECT_GT(band, 10.0);
    for (int y : {4, 20, saved.height() - 20, saved.height() - 4}) {
        SCOPED_TRACE(y);
        EXPECT_LT(edges(y), band / 4);
    }
    quit(app);
}

// Noise Reduction's Luminance dragged with Alt held shows the luminance
// alone (a grey view) until the release gives the photo back in colour;
// the drag is one entry and the view no setting.
TEST(EditModule, NoiseReductionDraggedWithAltShowsTheLuminanceUntilTheRelease) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-noise-alt");
    QImage colours(240, 160, QImage::Format_RGB32);
    for (int y = 0; y < colours.height(); ++y)
        for (int x = 0; x < colours.width(); ++x)
            colours.setPixelColor(x, y, QColor::fromHsv((x * 3) % 360, 200, 120 + (y * 7) % 60));
    const QString jpeg = photos + "/colours.jpg";
    ASSERT_TRUE(colours.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_NO_FATAL_FAILURE(addEffectFilter("Noise Reduction", "PCBundleNoiseReduction"));
    const int entries = ask("PCPlugin.undoCount()").toInt();
    const QString pane = "'VXCoreStackPaneNoiseReduction'";
    // The largest difference between a pixel's channels, over the view.
    auto colourfulness = [](const QImage& view) {
        int most = 0;
        for (int y = 0; y < view.height(); ++y)
            for (int x = 0; x < view.width(); ++x) {
                const QColor c = view.pixelColor(x, y);
                most = std::max(most, std::max({c.red(), c.green(), c.blue()}) -
                                          std::min({c.red(), c.green(), c.blue()}));
            }
        return most;
    };
    const QString dir = folderUnderTmp("edit-noise-alt-views");
    ASSERT_EQ(ask("PCPanes.slideHolding(" + pane + ", 'luminanceSlider', [30, 45], 'Alt', false)"), "true");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/held.png") + ")"), "true");
    shot("edit-module-noise-alt-held");
    const QImage held(dir + "/held.png");
    ASSERT_FALSE(held.isNull());
    EXPECT_LE(colourfulness(held), 3);
    ASSERT_EQ(ask("PCPanes.slideHolding(" + pane + ", 'luminanceSlider', [50], 'Alt', true)"), "true");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/released.png") + ")"), "true");
    EXPECT_GT(colourfulness(QImage(dir + "/released.png")), 100);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), entries + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Luminance 50");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleNoiseReduction', 'NoiseReductionView')"), "0");
    quit(app);
}

// A Borders filter just added lists the first category's borders at once
// (nothing picked yet); the first pick frames the photo as one entry. On a
// larger canvas Fit to Canvas frames the canvas, unchecked the photo.
// Color Adjustment's "Foliage" style deepens the greens of the saved photo
// and leaves its greys.
TEST(EditModule, NewBordersListBordersAtOnceAndFoliageDeepensGreens) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-borders-foliage");
    QImage halves(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < halves.height(); ++y)
        for (int x = 0; x < halves.width(); ++x)
            halves.setPixelColor(x, y, x < 150 ? QColor(90, 150, 70) : QColor(128, 128, 128));
    const QString jpeg = photos + "/halves.jpg";
    ASSERT_TRUE(halves.save(jpeg, "JPEG", 95));
    const QString extras = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia";
    ASSERT_TRUE(QDir().mkpath(extras + "/Borders/Large/Mine"));
    QImage frame(60, 40, QImage::Format_RGBA8888);
    frame.fill(Qt::black);
    for (int y = 6; y < 34; ++y)
        for (int x = 6; x < 54; ++x)
            frame.setPixelColor(x, y, Qt::transparent);
    ASSERT_TRUE(frame.save(extras + "/Borders/Large/Mine/Frame.png"));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const auto add = addEffectFilter;
    const QString dir = folderUnderTmp("edit-borders-foliage-grabs");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/before.png") + ")"), "true");
    const int before = ask("PCPanes.undoTexts().length").toInt();
    ASSERT_NO_FATAL_FAILURE(add("Borders", "PCBundleBorders"));
    const QString category = ask("PCPanes.controlState('VXCoreStackPaneBorders', 'categoryComboBox')");
    EXPECT_FALSE(category.endsWith("text=")) << category.toStdString();
    // A new Borders filter frames the photo at once with the first border
    // (here the only one, the user's), in the step that added it: it did
    // nothing until a border was picked from a list that showed none.
    const QString border = ask("PCPanes.controlState('VXCoreStackPaneBorders', 'borderComboBox')");
    EXPECT_TRUE(border.startsWith("value=0 ") && border.endsWith("text=Frame")) << border.toStdString();
    EXPECT_EQ(ask("PCPanes.undoTexts().length").toInt(), before + 1);
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/border.png") + ")"), "true");
    EXPECT_NE(QImage(dir + "/border.png"), QImage(dir + "/before.png"));
    shot("edit-module-new-borders");
    // On a canvas larger than the photo the border frames the canvas (Fit
    // to Canvas, on when new), so the frame lies beside the photo;
    // unchecked, it frames the photo again, as one entry.
    const QStringList canvas = ask("PCPlugin.canvasState()").split(' ');
    ASSERT_EQ(canvas.size(), 4);
    const int w = canvas[0].toInt(), h = canvas[2].toInt();
    ASSERT_EQ(ask(QString("PCPlugin.changeCanvasSize(%1, %2, 300, 1)").arg(w + 200).arg(h + 100)), "0");
    // The view's pixel inside the photo's left edge, where the frame's band
    // lies when it frames the photo.
    auto photoEdge = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        const QImage g(dir + "/" + name + ".png");
        const double k = double(g.width()) / double(w + 200);
        return g.isNull() ? QColor() : g.pixelColor(int((100 + 0.05 * w) * k), int((50 + h / 2) * k));
    };
    const QColor onCanvas = photoEdge("border-canvas");
    EXPECT_GT(onCanvas.green(), 110) << onCanvas.name().toStdString();
    const int fitSteps = ask("PCPanes.undoTexts().length").toInt();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneBorders', 'cbFitToCanvas')"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().length").toInt(), fitSteps + 1);
    EXPECT_TRUE(waitFor("PCPanes.bundleValue('PCBundleBorders', 'BordersFitToCanvas')", "0"));
    const QColor onPhoto = photoEdge("border-photo");
    EXPECT_LT(onPhoto.green(), 40) << onPhoto.name().toStdString();
    shot("edit-module-borders-fit-to-layer");
    const int all = ask("PCPlugin.undoCount()").toInt();
    for (int i = 0; i < all; ++i)
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_NO_FATAL_FAILURE(add("Color Adjustment", "PCBundleColorAdjustment"));
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneColorAdjustment', 'greenButton')"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Style Foliage");
    shot("edit-module-color-adjustment-foliage");
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_EQ(saved.size(), halves.size());
    const QColor green = saved.pixelColor(75, 100), grey = saved.pixelColor(225, 100);
    const QColor was = QImage(jpeg).pixelColor(75, 100);
    EXPECT_GT(green.green() - std::max(green.red(), green.blue()),
              was.green() - std::max(was.red(), was.blue()) + 8);
    EXPECT_NEAR(grey.red(), grey.green(), 3);
    EXPECT_NEAR(grey.green(), grey.blue(), 3);
    quit(app);
}

// The finishing looks from the picker: each changes the preview with its
// defaults (or the settings a style would give); a kept vignette darkens
// the saved photo's corners and leaves its centre.
TEST(EditModule, FinishingLooksRenderInThePreviewAndTheSavedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-looks");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-looks-grabs");
    // The user's own texture.
    const QString textures = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia/Textures/Large/Mine";
    ASSERT_TRUE(QDir().mkpath(textures));
    QImage checks(32, 32, QImage::Format_RGB32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            checks.setPixelColor(x, y, (x / 8 + y / 8) % 2 ? QColor(240, 230, 200) : QColor(30, 30, 40));
    ASSERT_TRUE(checks.save(textures + "/Checks.png"));
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/before.png") + ")"), "true");
    const QImage before(dir + "/before.png");
    const struct {
        const char* button;
        const char* classID;
        std::vector<const char*> route;
    } cases[] = {
        {"Vignette", "PCBundleVignette", {}},
        {"Split Tone", "PCBundleSplitTone", {}},
        {"Photo Filter",
         "PCBundlePhotoFilter",
         {"setBundleValue('PCBundlePhotoFilter', 'PhotoGradientType', 1)",
          "setBundleValue('PCBundlePhotoFilter', 'PhotoDistance', 0)"}},
        {"Vintage", "PCBundleVintage", {}},
        {"Noise Reduction",
         "PCBundleNoiseReduction",
         {"setBundleValue('PCBundleNoiseReduction', 'NoiseReductionLumaAmount', 1)"}},
        {"Lens Blur", "PCBundleLensBlur", {"setBundleValue('PCBundleLensBlur', 'LensBlurRadius', 8)"}},
        {"Sunshine", "PCBundleSunshine", {}},
        {"Textures",
         "PCBundleTextures",
         {"setBundleValue('PCBundleTextures', 'TexturizerUserTexture', 1)",
          "setBundleText('PCBundleTextures', 'TexturizerCategoryName', 'Mine')",
          "setBundleText('PCBundleTextures', 'TexturizerTextureName', 'Checks')"}},
        {"Weather", "PCBundleWeather", {"setBundleValue('PCBundleWeather', 'WeatherFogAmount', 0.6)"}},
        {"Replace Color",
         "PCBundleReplaceColor",
         {"setBundleValue('PCBundleReplaceColor', 'ReplaceColorSourceColorRange', 1)"}},
        {"Lens Flare", "PCBundleLensFlare", {"setBundleValue('PCBundleLensFlare', 'LensFlareStyle', 1)"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.button);
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(c.button)), "true");
        ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", c.classID))
            << AppHost::logText().toStdString();
        for (const char* call : c.route)
            ASSERT_EQ(ask(QString("PCPlugin.") + call), "0") << call;
        // A new cross process names the look it renders from the start.
        if (QString(c.classID) == "PCBundleCrossProcess")
            EXPECT_TRUE(ask("PCPanes.controlState('VXCoreStackPaneCrossProcess', 'colorComboBox')")
                            .startsWith("value=0 "));
        const QString grab = dir + "/" + QString(c.classID) + ".png";
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(grab) + ")"), "true");
        EXPECT_NE(QImage(grab), before);
        shot(QString("edit-module-") + c.classID);
        const int steps = ask("PCPlugin.undoCount()").toInt();
        for (int i = 0; i < steps; ++i)
            ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(ask("PCPlugin.effectsPanes().join(',')"), "");
    }
    ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
    ASSERT_EQ(ask("PCPlugin.pickFilter('Vignette')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", "PCBundleVignette"));
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleVignette', 'VignetteBrightness', -1)"), "0");
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_FALSE(saved.isNull());
    const QImage original(jpeg);
    ASSERT_EQ(saved.size(), original.size());
    const QPoint middle(saved.width() / 2, saved.height() / 2);
    EXPECT_NEAR(qGray(saved.pixel(middle)), qGray(original.pixel(middle)), 3);
    EXPECT_LT(qGray(saved.pixel(1, 1)), qGray(original.pixel(1, 1)) / 2 + 4);
    quit(app);
}

// The layers panel above the tabs: a photo's one layer, duplicated with
// the strip's button, the copy's opacity lowered with one drag (one undo
// step), the layer below hidden with its eye (the view then shows the copy
// alone, at its opacity), the target moved by a click on a row, a layer
// deleted; each step undone back to the photo as it opened.
TEST(EditModule, LayersPanelDuplicatesDimsHidesAndDeletesLayers) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layers");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-layers-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    const QImage before = grab("before");
    const QStringList one = ask("PCPlugin.layerRows().join('|')").split('|');
    ASSERT_EQ(one.size(), 1) << one.join('|').toStdString();
    ASSERT_TRUE(one[0].startsWith('*'));
    const QString name = one[0].mid(1);
    // One layer: nothing to delete or merge.
    EXPECT_EQ(ask("PCPlugin.clickLayerButton('delete')"), "false");
    EXPECT_EQ(ask("PCPlugin.clickLayerButton('merge')"), "false");

    // The first layer added to a photo asks first ("Creating Layered
    // Photo"); Cancel adds nothing, "Add Layer" goes on, and the question
    // does not come again for this photo.
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    EXPECT_TRUE(AppHost::logText().contains("Creating Layered Photo")) << AppHost::logText().toStdString();
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    EXPECT_EQ(ask("PCPlugin.layerOpacityShown()"), "100");
    ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([80, 60, 40])"), "true");
    EXPECT_EQ(ask("PCPlugin.layerOpacityShown()"), "40");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    // Multiply: the copy darkens the photo below it (one step, undone).
    const QImage normal = grab("normal");
    ASSERT_EQ(ask("PCPlugin.pickLayerBlendMode(1)"), "1");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "3");
    const QImage multiplied = grab("multiply");
    shot("edit-module-layers-multiply");
    const QList<double> n = meanRGB(normal), m = meanRGB(multiplied);
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(m[c], n[c] - 2.0) << c;
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    EXPECT_EQ(grab("normal-again"), normal);
    // The copy at 40 % over the same pixels looks like the photo; with the
    // photo's layer hidden it is faint.
    ASSERT_EQ(ask("PCPlugin.clickLayerEye(1)"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name + " (hidden)");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "3");
    const QImage faint = grab("faint");
    shot("edit-module-layers-two");
    EXPECT_NE(faint, before);
    // A click on a row moves the target, which is no undo step.
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), name + " copy|*" + name + " (hidden)");
    EXPECT_EQ(ask("PCPlugin.layerOpacityShown()"), "100");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "3");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('delete')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "4");

    // Undo each step; redo one and undo it again.
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), name + " copy|*" + name + " (hidden)");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), name + " copy|*" + name);
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_EQ(grab("redone"), faint);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name);
    EXPECT_EQ(grab("undone"), before);
    EXPECT_EQ(ask("PCPlugin.undo()"), "1016") << "nothing more to undo";
    // Back to the layers it opened with: leaving writes no layered photo.
    backToBrowse();
    const QString layered = photos + "/photo 000.vxphoto";
    EXPECT_FALSE(QFile::exists(layered));

    // A second layer kept: leaving writes the layered photo beside the
    // JPEG, which stays as it was.
    QFile original(jpeg);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    enterEdit(jpeg);
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog({button: 'Okay'})");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "2");
    // Merge Down: one layer named after the target, looking the same; one
    // step, undone.
    ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([50])"), "true");
    ASSERT_EQ(ask("PCPlugin.pickLayerBlendMode(2)"), "2");
    const QImage stacked = grab("two-layers");
    const int merged = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('merge')"), "true") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), merged + 1);
    const QImage flat = grab("merged");
    ASSERT_EQ(flat.size(), stacked.size());
    const QList<double> lm = meanRGB(stacked), fm = meanRGB(flat);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(fm[c], lm[c], 1.5) << c;
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
    EXPECT_EQ(grab("unmerged"), stacked);
    // A drag of the top row onto the bottom one moves that layer down.
    const int moved = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.dragLayerRow(0, 1)"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), name + "|*" + name + " copy");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), moved + 1);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
    backToBrowse();
    ask("answerDialog(null)");
    EXPECT_TRUE(QFile::exists(layered)) << AppHost::logText().toStdString();
    // Browse lists it beside the photo.
    EXPECT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    quit(app);
}

// The layers panel's looks that are no steps: holding the "Opacity" label
// shows the target layer at full opacity until the release, a blend mode
// hovered in the strip's menu shows until the menu closes; a mode chosen
// is one step. The panes follow a delete and its undo with their
// thumbnails.
TEST(EditModule, TheOpacityLabelHeldAndABlendModeHoveredShowInTheViewWithoutAStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layer-looks");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    const QString dir = folderUnderTmp("edit-layer-looks-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "2");
    // The photo's layer hidden: the copy's opacity shows.
    ASSERT_EQ(ask("PCPlugin.clickLayerEye(1)"), "true");
    const QImage full = grab("full");
    ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([40])"), "true");
    const QImage faint = grab("faint");
    ASSERT_NE(faint, full);
    const QString steps = ask("PCPlugin.undoCount()");
    ASSERT_EQ(ask("PCPlugin.holdLayerOpacityLabel(true)"), "true");
    EXPECT_EQ(grab("held"), full) << "held: at full opacity";
    EXPECT_EQ(ask("PCPlugin.layerOpacityShown()"), "40");
    ASSERT_EQ(ask("PCPlugin.holdLayerOpacityLabel(false)"), "true");
    EXPECT_EQ(grab("released"), faint);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), steps) << "no step";

    // Multiply hovered shows darker; the menu closed puts Normal back.
    ASSERT_EQ(ask("PCPlugin.clickLayerEye(1)"), "true");
    ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([100])"), "true");
    const QImage normal = grab("normal");
    const QString before = ask("PCPlugin.undoCount()");
    ASSERT_EQ(ask("PCPlugin.hoverLayerBlendMode(1)"), "true");
    const QImage hovered = grab("hovered");
    const QList<double> n = meanRGB(normal), h = meanRGB(hovered);
    for (int c = 0; c < 3; ++c)
        EXPECT_LT(h[c], n[c] - 2.0) << c;
    ASSERT_EQ(ask("PCPlugin.dismissLayerBlendMenu()"), "true");
    EXPECT_EQ(grab("dismissed"), normal);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), before);
    ASSERT_EQ(ask("PCPlugin.pickLayerBlendMode(1)"), "1");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), before.toInt() + 1);
    EXPECT_EQ(grab("multiplied"), hovered);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(grab("undone"), normal) << "the step goes back to Normal";

    // Deleted and undone: the pane comes back in its place with its
    // thumbnail.
    const QString rows = ask("PCPlugin.layerRows().join('|')");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('delete')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), rows);
    EXPECT_EQ(ask("PCPlugin.saveLayerThumbnail(0, " + quoted(dir + "/thumbnail.png") + ")"), "true");
    EXPECT_FALSE(QImage(dir + "/thumbnail.png").isNull());
    // A double click on a pane's name renames its layer: one step.
    const int named = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.renameLayerRow(0, 'Glow')"), "true");
    EXPECT_EQ(QString(ask("PCPlugin.layerRows()[0]")).remove(QChar(0x2a)), "Glow");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), named + 1);
    EXPECT_TRUE(ask("SXMainWindow.navigatorHistoryRows().join('|')").endsWith("Rename Layer"));
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), rows);
    shot("edit-module-layer-panes");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// A colour-fill layer from the strip's button: the colour chosen in the
// colour dialog covers the photo (one undo step), shows it through at a
// lower opacity and mixes with it by its blend mode; Edit Color Fill (the
// Layer menu, or a double click on the row) changes its colour as one step.
// Leaving writes the layered photo, which reopens with the fill layer still
// editable.
// A filter change on the target layer shows in its thumbnail in the
// layers panel once the changes pause: one render for a burst of changes,
// and only the changed layer's.
TEST(EditModule, TheLayerThumbnailFollowsAFilterChangeOnceTheChangesPause) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layer-thumbnails");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "2");
    ASSERT_TRUE(waitFor("PCPlugin.layerThumbnailsWaiting()", "0"));
    const QString dir = folderUnderTmp("edit-layer-thumbnails-grabs");
    auto thumbnail = [&](int row, const QString& name) {
        const QString path = dir + "/" + name + ".png";
        EXPECT_EQ(ask(QString("PCPlugin.saveLayerThumbnail(%1, %2)").arg(row).arg(quoted(path))), "true");
        return QImage(path);
    };
    const QImage copyBefore = thumbnail(0, "copy-before"), photoBefore = thumbnail(1, "photo-before");
    const int renders = ask("PCPlugin.layerThumbnailRenders()").toInt();
    // A filter and two changes in one go: the copy waits, nothing rendered
    // yet.
    EXPECT_EQ(ask("[PCPlugin.insertBundle('PCBundleColorTone'),"
                  " PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 0.5),"
                  " PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1),"
                  " PCPlugin.layerThumbnailsWaiting(), PCPlugin.layerThumbnailRenders()].join(',')"),
              QString("0,0,0,1,%1").arg(renders));
    ASSERT_TRUE(waitFor("PCPlugin.layerThumbnailsWaiting()", "0", 5000));
    EXPECT_EQ(ask("PCPlugin.layerThumbnailRenders()").toInt(), renders + 1);
    const QImage copyAfter = thumbnail(0, "copy-after"), photoAfter = thumbnail(1, "photo-after");
    shot("edit-module-layer-thumbnail-after-exposure");
    const QList<double> before = meanRGB(copyBefore), after = meanRGB(copyAfter);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(after[c], before[c] + 10.0) << "the brighter copy, channel " << c;
    EXPECT_EQ(photoAfter, photoBefore) << "the layer below did not change";
    backToBrowse();
    quit(app);
}

TEST(EditModule, AColorFillLayerIsOneStepAndKeepsItsColourEditableInTheSavedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-colorfill");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-colorfill-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    const QImage before = grab("before");
    const QString name = ask("PCPlugin.layerRows().join('|')").mid(1);
    ask("PCMenus.refreshMenu(11)");
    EXPECT_EQ(ask("PCMenus.itemState(27)").left(1), "-") << "no colour-fill layer to edit";

    // A cancelled colour dialog adds nothing.
    ask("answerDialog({button: 'Add Layer'})");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('colorfill')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name);
    ask("SXMainWindow.files.answerValueDialogs(['#ff0000'])");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('colorfill')"), "true");
    ask("answerDialog(null)");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Color Fill|" + name);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    const QList<double> red = meanRGB(grab("red"));
    EXPECT_GT(red[0], 240);
    EXPECT_LT(red[1], 15);
    EXPECT_LT(red[2], 15);
    // Half opacity shows the photo through it.
    ASSERT_EQ(ask("PCPlugin.dragLayerOpacity([50])"), "true");
    const QList<double> half = meanRGB(grab("half")), photo = meanRGB(before);
    // (mixed in the working space, so not the plain mean of the two)
    EXPECT_GT(half[1], 20);
    EXPECT_LT(half[1], photo[1] - 10);
    EXPECT_GT(half[0], photo[0] + 10);
    EXPECT_LT(half[0], 245);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");

    // Edit Color Fill from the Layer menu: blue, one step, undone to red.
    ask("PCMenus.refreshMenu(11)");
    EXPECT_EQ(ask("PCMenus.itemState(27)").left(1), "e");
    ask("SXMainWindow.files.answerValueDialogs(['#0000ff'])");
    ASSERT_EQ(ask("PCMenus.triggerItem(27)"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    const QList<double> blue = meanRGB(grab("blue"));
    EXPECT_LT(blue[0], 15);
    EXPECT_GT(blue[2], 240);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(grab("red-again"), grab("red"));
    // A double click on the row asks too: green.
    ask("SXMainWindow.files.answerValueDialogs(['#00ff00'])");
    ASSERT_EQ(ask("PCPlugin.doubleClickLayerRow(0)"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    const QList<double> green = meanRGB(grab("green"));
    EXPECT_GT(green[1], 240);
    EXPECT_LT(green[0], 15);
    shot("edit-module-color-fill");
    ask("SXMainWindow.files.answerValueDialogs([])");

    // Kept: the layered photo holds the fill layer, editable when reopened.
    backToBrowse();
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000))
        << AppHost::logText().toStdString();
    enterEdit(layered);
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Color Fill|" + name);
    const QList<double> reopened = meanRGB(grab("reopened"));
    EXPECT_GT(reopened[1], 240);
    ask("PCMenus.refreshMenu(11)");
    EXPECT_EQ(ask("PCMenus.itemState(27)").left(1), "e");
    backToBrowse();
    quit(app);
}

// Browse's File > Open As Layers on three selected photos: after the
// question ("Open Selected Photos as Layers?") the edit module opens one
// document holding the three photos as layers (no undo step: that is how it
// opened), and leaving writes it as a layered photo beside them.
TEST(EditModule, PhotosOpenedAsLayersBecomeOneLayeredPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-aslayers");
    copyPhotos(photos, 3);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const int item =
        ask("(function() { for (var m = 0; m < 9; ++m) { BRMenus.refreshMenu(m);"
            " var rows = BRMenus.menuTable(m).split('\\n'); for (var i = 0; i < rows.length; ++i) {"
            " var f = rows[i].split('|'); if (f[4] == 'openAsLayers') return f[0]; } } return -1; })()")
            .toInt();
    ASSERT_GT(item, 0);
    QStringList paths;
    for (int i = 0; i < 3; ++i)
        paths << quoted(QString("%1/photo %2.jpg").arg(photos).arg(i, 3, 10, QChar('0')));
    ASSERT_EQ(ask("BRController.selectPaths([" + paths.join(',') + "])"), "3");
    ASSERT_TRUE(waitFor(QString("(BRMenus.refreshMenu(0), BRMenus.itemState(%1))").arg(item), "e v"));
    // Cancel opens nothing.
    ask("answerDialog({button: 'Cancel'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(item)), "true");
    EXPECT_EQ(ask("BRController.isControllerActive()"), "true");
    EXPECT_TRUE(AppHost::logText().contains("Open Selected Photos as Layers?"));
    ask("answerDialog({button: 'OK'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(item)), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "3", 60000))
        << ask("PCPlugin.layerRows().join('|')").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    const QStringList rows = ask("PCPlugin.layerRows().join('|')").split('|');
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(rows.filter(QString("photo %1").arg(i, 3, 10, QChar('0'))).size() == 1)
            << rows.join('|').toStdString();
    EXPECT_TRUE(rows[0].startsWith('*')) << "the top layer is the target";
    shot("edit-module-open-as-layers");
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    QStringList layered;
    for (int i = 0; i < 100 && layered.isEmpty(); ++i) {
        layered = QDir(photos).entryList({"*.vxphoto"});
        if (layered.isEmpty()) QThread::msleep(100);
    }
    ASSERT_EQ(layered.size(), 1) << AppHost::logText().toStdString();
    quit(app);
}

// Photos dragged from browse onto the edit module's view: two come in as
// layers above the target in one undo step; five ask first ("Inserting
// layers"), and Cancel adds nothing.
TEST(EditModule, PhotosDroppedOnTheViewBecomeLayers) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-drops");
    copyPhotos(photos, 6);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    auto path = [&](int i) { return QString("%1/photo %2.jpg").arg(photos).arg(i, 3, 10, QChar('0')); };
    enterEdit(path(0));
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnView([" + quoted(path(1)) + ", " + quoted(path(2)) + "])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "3", 30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    QStringList five;
    for (int i = 1; i <= 5; ++i)
        five << quoted(path(i));
    ask("answerDialog({button: 'Cancel'})");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnView([" + five.join(',') + "])"), "true");
    EXPECT_TRUE(AppHost::logText().contains("Inserting layers")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    ask("answerDialog({button: 'OK'})");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnView([" + five.join(',') + "])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "6", 30000)) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    backToBrowse();
    quit(app);
}

// Catalog photos dropped on a row of the layers panel come in above that
// row's layer (one step); four come in at once, five ask first; files from
// outside are refused by the rows. The rows' context menu runs the layer
// commands on the target layer.
TEST(EditModule, PhotosDroppedOnALayerRowComeInAboveItAndItsMenuRunsTheLayerCommands) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-row-drops");
    copyPhotos(photos, 6);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    auto path = [&](int i) { return QString("%1/photo %2.jpg").arg(photos).arg(i, 3, 10, QChar('0')); };
    auto list = [&](int from, int to) {
        QStringList l;
        for (int i = from; i <= to; ++i)
            l << quoted(path(i));
        return "[" + l.join(',') + "]";
    };
    enterEdit(path(0));
    EXPECT_EQ(ask("PCPlugin.dropFilesOnLayerRow(0, " + list(1, 1) + ")"), "false");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnLayerRow(0, " + list(1, 1) + ")"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "2", 30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    // Four: no question (a Cancel answer would stop them).
    ask("answerDialog({button: 'Cancel'})");
    const int asked = AppHost::logText().count("Inserting layers");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnLayerRow(1, " + list(1, 4) + ")"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "6", 30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(AppHost::logText().count("Inserting layers"), asked);
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    // Above the bottom row's layer (the photo opened, shown as "Layer"):
    // between the two there were.
    const QStringList rows = ask("PCPlugin.layerRows().join('|')").split('|');
    ASSERT_EQ(rows.size(), 6);
    EXPECT_EQ(QString(rows.first()).remove(QChar(0x2a)), "photo 001") << rows.join('|').toStdString();
    EXPECT_EQ(QString(rows.last()).remove(QChar(0x2a)), "Layer") << rows.join('|').toStdString();
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnLayerRow(0, " + list(1, 5) + ")"), "true");
    EXPECT_GT(AppHost::logText().count("Inserting layers"), asked);
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "6");
    ask("answerDialog(null)");

    // The menu of the suite, for the target layer: a right click on another
    // row leaves the target as it is.
    const QString target = ask("PCPlugin.layerRows().join('|')");
    ASSERT_EQ(ask("PCPlugin.rightPressLayerRow(5)"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), target);
    const QString menu = ask("PCPlugin.layerMenu().join('|')");
    for (const char* entry : {"Add Color Fill Layer...", "Duplicate Layer", "Delete Layer", "Merge Layer",
                              "Merge Visible", "New Stamped Layer", "Align Visible Layers"})
        EXPECT_TRUE(menu.contains(entry)) << menu.toStdString();
    EXPECT_TRUE(menu.contains("Edit Color Fill... (off)")) << menu.toStdString();
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Duplicate Layer')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "7");
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Delete Layer')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "6");
    EXPECT_EQ(ask("PCPlugin.runLayerMenu('Edit Color Fill...')"), "false");
    backToBrowse();
    quit(app);
}

// The layers panel's right-click menu and the view's (the text tool's, on a
// box) tried as a user would, with several rows: every entry that is on acts
// on its row as one undo step that Edit > Undo takes back, and every entry
// that is off says why, in the menu and on the strip's buttons. The layer
// menu acts on the target layer whatever row was right-clicked; the box menu
// on the box under the pointer, selected or not.
TEST(EditModule, EveryLayerAndTextBoxMenuEntryActsOnItsRowOrSaysWhyItIsOff) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-row-menus");
    const QString coffee = photos + "/coffee.jpg", palace = photos + "/palace.jpg";
    const QString images = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    ASSERT_TRUE(QFile::copy(images + "sky_coffee.jpg", coffee));
    ASSERT_TRUE(QFile::copy(images + "sky_palace.jpg", palace));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(coffee);
    auto rows = [] { return ask("PCPlugin.layerRows().join('|')"); };
    // The rows without the target's mark.
    auto names = [&rows] { return rows().remove(QChar('*')); };
    auto offReason = [](const QString& entry) {
        for (const QString& row : ask("PCPlugin.layerMenuOffEntries().join('\\n')").split('\n'))
            if (row.section('|', 0, 0) == entry) return row.section('|', 1);
        return QString("(on)");
    };

    // One layer: each entry that cannot run says why, and so do the
    // strip's buttons.
    for (const char* entry : {"Edit Color Fill...", "Delete Layer", "Reset Layer Properties", "Merge Layer",
                              "Merge Visible", "New Stamped Layer", "Align Visible Layers"})
        EXPECT_FALSE(offReason(entry).isEmpty()) << entry << ": " << offReason(entry).toStdString();
    EXPECT_EQ(offReason("Delete Layer"), "A photo keeps at least one layer");
    EXPECT_TRUE(ask("PCPlugin.layerButtonTip('delete')").endsWith("\nA photo keeps at least one layer"))
        << ask("PCPlugin.layerButtonTip('delete')").toStdString();
    EXPECT_EQ(offReason("Duplicate Layer"), "(on)");

    // Three layers, named; the middle one the target and the bottom row
    // right-clicked.
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Duplicate Layer')"), "true");
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Duplicate Layer')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().length"), "3") << rows().toStdString();
    const char* const kNames[] = {"Top", "Middle", "Bottom"};
    for (int row = 0; row < 3; ++row)
        ASSERT_EQ(ask(QString("PCPlugin.renameLayerRow(%1, '%2')").arg(row).arg(kNames[row])), "true");
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    const QString three = "Top|*Middle|Bottom";
    ASSERT_EQ(rows(), three);
    ASSERT_EQ(ask("PCPlugin.rightPressLayerRow(2)"), "true");
    EXPECT_EQ(rows(), three) << "a right click leaves the target where it is";

    struct Row {
        const char* entry;
        QString prepare; // a script the entry needs first (its result not read)
        bool prepared;   // that script made an undo step of its own
        QString after;   // the rows after it, unmarked ("" : checked otherwise)
        int count;       // the rows after it
        bool above;      // a new row right above the target's
        QString answers; // the value dialog's answers
    };
    const std::vector<Row> table = {
        {"Duplicate Layer", {}, false, "Top|Middle copy|Middle|Bottom", 4, true, {}},
        {"Delete Layer", {}, false, "Top|Bottom", 2, false, {}},
        {"Merge Layer", {}, false, "Top|Middle", 2, false, {}},
        {"Merge Visible", {}, false, {}, 1, false, {}},
        {"New Stamped Layer", {}, false, {}, 4, true, {}},
        {"Align Visible Layers", {}, false, "Top|Middle|Bottom", 3, false, {}},
        {"Add Color Fill Layer...", {}, false, "Top|Color Fill|Middle|Bottom", 4, true, "['#3060c0']"},
        {"Add Layer from File...", "answerChooser(['palace.jpg'], true)", false, {}, 4, true, {}},
        {"Reset Layer Properties",
         "PCPlugin.dragLayerOpacity([40])",
         true,
         "Top|Middle|Bottom",
         3,
         false,
         {}},
    };
    for (const Row& row : table) {
        SCOPED_TRACE(row.entry);
        if (!row.prepare.isEmpty()) ask(row.prepare);
        const int steps = ask("PCPlugin.undoCount()").toInt();
        EXPECT_EQ(offReason(row.entry).toStdString(), "(on)");
        if (!row.answers.isEmpty()) ask("SXMainWindow.files.answerValueDialogs(" + row.answers + ")");
        ASSERT_EQ(ask("PCPlugin.runLayerMenu(" + quoted(row.entry) + ")"), "true");
        ask("SXMainWindow.files.answerValueDialogs([])");
        EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
            << AppHost::logText().toStdString();
        EXPECT_TRUE(waitFor("PCPlugin.layerRows().length", QString::number(row.count), 30000))
            << rows().toStdString();
        if (!row.after.isEmpty()) EXPECT_EQ(names(), row.after);
        if (row.above) {
            EXPECT_TRUE(names().startsWith("Top|")) << rows().toStdString();
            EXPECT_TRUE(names().endsWith("|Middle|Bottom")) << rows().toStdString();
        }
        if (std::string(row.entry) == "Reset Layer Properties")
            EXPECT_EQ(ask("PCPlugin.layerOpacityShown()"), "100");
        if (std::string(row.entry) == "Add Color Fill Layer...") {
            // Now the target, the fill's colour is editable: one more step.
            EXPECT_EQ(offReason("Edit Color Fill...").toStdString(), "(on)");
            ask("SXMainWindow.files.answerValueDialogs(['#c03030'])");
            ASSERT_EQ(ask("PCPlugin.runLayerMenu('Edit Color Fill...')"), "true");
            ask("SXMainWindow.files.answerValueDialogs([])");
            EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 2)));
            ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        }
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true"); // Edit > Undo
        if (row.prepared) ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(names(), "Top|Middle|Bottom");
        ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    }
    // Blending Options opens the target layer's options in its pane and
    // closes them again (no step).
    const QString closed = ask("JSON.stringify(PCPlugin.layersPanelLayout())");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Blending Options')"), "true");
    EXPECT_TRUE(waitFor("JSON.stringify(PCPlugin.layersPanelLayout()) != " + quoted(closed), "true"));
    ASSERT_EQ(ask("PCPlugin.runLayerMenu('Blending Options')"), "true");
    EXPECT_TRUE(waitFor("JSON.stringify(PCPlugin.layersPanelLayout())", closed));
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);

    // The bottom layer hidden: Merge Layer would lose it and New Stamped
    // Layer has nothing below to stamp, and they say so; the two shown
    // layers still merge and align.
    ASSERT_EQ(ask("PCPlugin.clickLayerEye(2)"), "true");
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    EXPECT_EQ(offReason("Merge Layer"),
              "The selected layer or the one below it is hidden: show both to merge them");
    EXPECT_TRUE(ask("PCPlugin.layerButtonTip('merge')").contains("hidden"))
        << ask("PCPlugin.layerButtonTip('merge')").toStdString();
    EXPECT_EQ(offReason("New Stamped Layer").toStdString(), "No layer below the selected one is shown");
    for (const char* entry : {"Merge Visible", "Align Visible Layers"})
        EXPECT_EQ(offReason(entry).toStdString(), "(on)") << entry;
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(2)"), "true");
    EXPECT_EQ(offReason("New Stamped Layer"), "The selected layer is hidden: show it first");
    EXPECT_EQ(offReason("Merge Layer"),
              "The selected layer is the bottom layer: there is none below to merge it into");

    // The view's menu: three text boxes, each a step above the last.
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(0)"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(36)"), "true");
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.textBoxes()).state", "4"));
    ASSERT_EQ(ask("SXTools.typeText('Espresso')"), "true");
    ASSERT_EQ(ask("SXTools.acceptEdit()"), "true");
    auto boxes = [] {
        return QJsonDocument::fromJson(ask("SXTools.textBoxes()").toUtf8()).object()["boxes"].toArray();
    };
    auto menuAt = [](const QPointF& p) {
        return ask(QString("SXTools.contextMenuEntries(%1, %2).join('/')").arg(p.x()).arg(p.y()));
    };
    auto trigger = [](const QPointF& p, const QString& entry) {
        return ask(
            QString("SXTools.triggerContextEntry(%1, %2, %3)").arg(p.x()).arg(p.y()).arg(quoted(entry)));
    };
    ASSERT_EQ(boxes().size(), 1);
    const QJsonArray first = boxes()[0].toObject()["frame"].toArray();
    const QRectF one(first[0].toDouble(), first[1].toDouble(), first[2].toDouble(), first[3].toDouble());
    EXPECT_EQ(menuAt(one.center()),
              "Delete/Duplicate/Bring Forward|The photo has one text box: there is nothing to move it past/"
              "Send Backward|The photo has one text box: there is nothing to move it past");
    EXPECT_EQ(menuAt(one.bottomRight() + QPointF(30, 30)), "") << "no box there, no menu";
    ASSERT_EQ(trigger(one.center(), "Duplicate"), "true");
    ASSERT_EQ(trigger(one.center() + QPointF(20, 20), "Duplicate"), "true");
    ASSERT_EQ(boxes().size(), 3);
    // Bottom to top: a point of each where it is the topmost box.
    QStringList ids;
    for (const QJsonValue& v : boxes())
        ids << v.toObject()["id"].toString();
    const QPointF bottom = one.topLeft() + QPointF(5, 5);
    const QPointF middle = one.bottomLeft() + QPointF(25, 15);
    const QPointF top = one.center() + QPointF(40, 40);
    EXPECT_EQ(menuAt(bottom),
              "Delete/Duplicate/Bring Forward/Send Backward|The box is behind every other box already");
    EXPECT_EQ(menuAt(middle), "Delete/Duplicate/Bring Forward/Send Backward");
    EXPECT_EQ(menuAt(top),
              "Delete/Duplicate/Bring Forward|The box is in front of every other box already/Send Backward");
    auto order = [&boxes] {
        QStringList list;
        for (const QJsonValue& v : boxes())
            list << v.toObject()["id"].toString();
        return list;
    };
    struct BoxRow {
        const char* entry;
        QPointF at;
        QStringList after; // the boxes bottom to top
    };
    const std::vector<BoxRow> boxTable = {
        {"Bring Forward", bottom, {ids[1], ids[0], ids[2]}},
        {"Send Backward", top, {ids[0], ids[2], ids[1]}},
        {"Delete", middle, {ids[0], ids[2]}},
        {"Duplicate", bottom, {}},
    };
    for (const BoxRow& row : boxTable) {
        SCOPED_TRACE(row.entry);
        const int steps = ask("SXTools.undoTexts().length").toInt();
        ASSERT_EQ(trigger(row.at, row.entry), "true");
        EXPECT_EQ(ask("SXTools.undoTexts().length").toInt(), steps + 1);
        if (!row.after.isEmpty())
            EXPECT_EQ(order(), row.after);
        else
            EXPECT_EQ(order().size(), 4);
        ASSERT_EQ(ask("SXTools.undo()"), "true");
        EXPECT_EQ(order(), ids);
    }
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    backToBrowse();
    ask("answerDialog(null)");

    // Two shown layers of different sizes: nothing to align, and it says so
    // (it was on, and did nothing).
    enterEdit(palace);
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.dropPhotosOnLayerRow(0, [" + quoted(coffee) + "])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "2", 30000)) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    EXPECT_EQ(offReason("Align Visible Layers"),
              "The shown layers differ in size: only layers of one size can be aligned");
    ask("PCMenus.refreshMenu(11)");
    EXPECT_TRUE(ask("PCMenus.itemState(34)").startsWith('-')) << ask("PCMenus.itemState(34)").toStdString();
    EXPECT_EQ(ask("PCMenus.itemToolTip(34)"),
              "The shown layers differ in size: only layers of one size can be aligned");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// Three filters in the Effects list: the menu a right click on a filter's
// masking options opens acts on that filter (it becomes the target), not on
// the one targeted before or its neighbours; each command that is on is one
// undo step, and each that is off says why.
TEST(EditModule, AFiltersMaskingMenuActsOnThatFilterAmongSeveral) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-mask-menus");
    ASSERT_TRUE(
        QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_coffee.jpg",
                    photos + "/coffee.jpg"));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/coffee.jpg");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QStringList filters = {"PCBundleFilmGrain", "PCBundleEffectsBlackAndWhite", "PCBundleGlow"};
    for (const QString& f : filters)
        ASSERT_EQ(ask("PCPlugin.insertBundle(" + quoted(f) + ")"), "0") << f.toStdString();
    ASSERT_EQ(ask("PCPlugin.effectsPanes().length"), "3")
        << ask("PCPlugin.effectsPanes().join(',')").toStdString();
    // The three filters' masks.
    auto masks = [&] {
        QStringList states;
        for (const QString& f : filters)
            states << ask("PCPlugin.maskState(" + quoted(f) + ")");
        return states.join('|');
    };
    auto entries = [](const QString& f) {
        return ask("PCPlugin.maskingMenuEntries(" + quoted(f) + ").join('\\n')");
    };
    // The first filter targeted; the middle one's menu opened.
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    const QString middle = filters[1];
    const QStringList opened = entries(middle).split('\n');
    ASSERT_GE(opened.size(), 5) << opened.join(", ").toStdString();
    for (const QString& row : opened)
        if (row.section('|', 1, 1) == "d")
            EXPECT_FALSE(row.section('|', 2).isEmpty()) << "off without a reason: " << row.toStdString();
    EXPECT_TRUE(opened.contains("Invert Mask|e")) << opened.join(", ").toStdString();

    struct Row {
        QString filter;
        const char* entry;
        QString after; // the three filters' masks after it
        bool step;
    };
    const std::vector<Row> rows = {
        {middle, "Invert Mask", "none|mask inverted|none", true},
        {middle, "Create Luminosity Mask", "none|mask luminosity|none", true},
        {filters[2], "Invert Mask", "none|none|mask inverted", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.entry) + " on " + row.filter.toStdString());
        const int steps = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask("PCPlugin.runMaskingMenu(" + quoted(row.filter) + ", " + quoted(row.entry) + ")"),
                  "true")
            << entries(row.filter).toStdString();
        EXPECT_EQ(masks(), row.after);
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + (row.step ? 1 : 0));
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true"); // Edit > Undo
        EXPECT_EQ(masks(), "none|none|none") << "back as it was";
    }
    // Copy from the middle filter, paste onto the last from its own menu.
    ASSERT_EQ(ask("PCPlugin.runMaskingMenu(" + quoted(middle) + ", 'Invert Mask')"), "true");
    EXPECT_TRUE(entries(filters[2]).contains("Paste Mask|d|")) << "nothing copied yet";
    ASSERT_EQ(ask("PCPlugin.runMaskingMenu(" + quoted(middle) + ", 'Copy Mask')"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.runMaskingMenu(" + quoted(filters[2]) + ", 'Paste Mask')"), "true")
        << entries(filters[2]).toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    // The copy comes over as a mask of the last filter's own; the first
    // has none.
    EXPECT_TRUE(ask("PCPlugin.maskState(" + quoted(filters[2]) + ")").startsWith("mask"));
    EXPECT_EQ(ask("PCPlugin.maskState(" + quoted(filters[0]) + ")"), "none");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// A sideways portrait (stored lying on its side, its EXIF turning it
// upright) opened in the edit module: showing the Portrait tab finds its
// face as the photo shows and puts the retouch on the face where it shows,
// as one undo step; the face strip shows it checked. The face's context
// menu deletes it as one more step, which undo takes back.
TEST(EditModule, FindFacesOnASidewaysPhotoRetouchesTheFaceAsItShows) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-sideways-face");
    const QString path = photos + "/sideways.jpg";
    const QImage upright(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                         "/tests/fixtures/faces/portrait_man.jpg");
    ASSERT_FALSE(upright.isNull());
    ASSERT_TRUE(upright.transformed(QTransform().rotate(-90)).save(path, "JPEG", 95));
    {
        auto image = Exiv2::ImageFactory::open(path.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(path);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "1", 30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPanes.facesChecked().join(',')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Add Face 1");
    // The face of the upright photo: its middle at 129, 103, the eyes side
    // by side at 96, 91 and 136, 92 (on the stored pixels the eye line
    // would stand upright).
    auto values = [](const char* key) {
        QList<double> v;
        for (const QString& t :
             ask(QStringLiteral("PCPanes.bundleValues('PCBundleFaceRetouch', '%1').join(',')").arg(key))
                 .split(','))
            v << t.toDouble();
        return v;
    };
    const QList<double> box = values("PortraitEnhancerFaceBounds");
    ASSERT_EQ(box.size(), 4);
    EXPECT_TRUE(QRectF(box[0], box[1], box[2], box[3]).contains(QPointF(129, 103)));
    const QList<double> left = values("EyeEnhancerLeftCenter"), right = values("EyeEnhancerRightCenter");
    ASSERT_EQ(left.size(), 2);
    ASSERT_EQ(right.size(), 2);
    EXPECT_GT(right[0] - left[0], 3 * std::abs(right[1] - left[1])) << "the eyes side by side";
    EXPECT_NEAR(left[0], 96, 12);
    EXPECT_NEAR(left[1], 91, 12);
    shot("sideways-faces");
    panesShot("VXCoreStackPanePortrait");

    // The face's context menu deletes it as one step; undo brings it back
    // with its place.
    ASSERT_EQ(ask("PCPanes.faceCount()"), "1");
    EXPECT_EQ(ask("PCPanes.faceMenu(0).join('|')"), "Delete Face");
    EXPECT_EQ(ask("PCPanes.faceMenu(1).length"), "0");
    ASSERT_EQ(ask("PCPanes.runFaceMenu(0, 'Delete Face')"), "true");
    EXPECT_EQ(ask("PCPanes.faceCount()"), "0");
    EXPECT_EQ(ask("PCPanes.bundleValues('PCBundleFaceRetouch', 'PortraitEnhancerFaceBounds').length"), "0");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 2);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Delete Face");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "1", 5000));
    EXPECT_EQ(ask("PCPanes.facesChecked().join(',')"), "true");
    EXPECT_EQ(values("PortraitEnhancerFaceBounds"), box);
    quit(app);
}

// A photo without faces shown on the Portrait tab: nothing is found, the
// strip holds only "Add Face", and the photo is left unedited.
TEST(EditModule, APhotoWithoutFacesOnThePortraitTabStaysUnedited) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-no-faces");
    const QString path = photos + "/sky.jpg";
    QImage plain(320, 240, QImage::Format_RGB32);
    for (int y = 0; y < plain.height(); ++y)
        for (int x = 0; x < plain.width(); ++x)
            plain.setPixel(x, y, qRgb(40 + x / 3, 90 + y / 4, 200));
    ASSERT_TRUE(plain.save(path, "JPEG", 92));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(path);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
    EXPECT_EQ(ask("PCPanes.faceCount()"), "0");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "false");
    quit(app);
}

// A photo of four faces on the Portrait tab: the strip lists the four found,
// the first retouched (checked) and the others not; a click on the checked
// face keeps it checked and adds nothing, a click on another retouches it
// too (one step). "Add Face" lets the face tool draw a fifth face, one
// "Change ... - Add Face" step whose undo takes the face and its button away.
TEST(EditModule, ThePortraitStripListsTheFoundFacesAndAddFaceDrawsANewOne) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-face-strip");
    const QString path = photos + "/four.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/faces/four_faces.jpg", path));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(path);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "4", 30000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPanes.facesChecked().join(',')"), "true,false,false,false");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("PCPanes.shownPanes('Visara').filter(function(p) { return "
                  "p.indexOf('PCBundleFaceRetouch') >= 0; }).length"),
              "1");
    // Showing the tab again with a face pane finds nothing more.
    ASSERT_EQ(ask("PCPlugin.selectTab('Develop')"), "true");
    ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
    EXPECT_EQ(ask("PCPanes.faceCount()"), "4");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);

    // The checked face stays checked and targeted; nothing is added.
    ASSERT_EQ(ask("PCPanes.clickFace(0)"), "true");
    EXPECT_EQ(ask("PCPanes.facesChecked().join(',')"), "true,false,false,false");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    // Another face is retouched too.
    ASSERT_EQ(ask("PCPanes.clickFace(3)"), "true");
    ASSERT_TRUE(waitFor("PCPanes.facesChecked().filter(function(c) { return c; }).length", "2", 5000));
    EXPECT_EQ(ask("PCPanes.faceCount()"), "4");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 2);
    EXPECT_TRUE(ask("PCPanes.undoTexts().pop()").startsWith("Add Face"))
        << ask("PCPanes.undoTexts().pop()").toStdString();
    shot("portrait-face-strip");

    // "Add Face": the face tool draws a box and the face is added.
    ASSERT_EQ(ask("PCPanes.clickHeader('mAddFaceButton')"), "true");
    ASSERT_EQ(ask("SXTools.drag([20, 20, 90, 110], '')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "5", 5000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPanes.facesChecked().filter(function(c) { return c; }).length"), "3")
        << ask("PCPanes.facesChecked().join(',')").toStdString() << " "
        << ask("PCPanes.undoTexts().join('|')").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 3);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Change Face 5 - Add Face");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "4", 5000));
    EXPECT_EQ(ask("PCPanes.facesChecked().filter(function(c) { return c; }).length"), "2");
    quit(app);
}

// The face tool started from the portrait pane: its floating panel says
// what to place, inside the view; two clicks on the photo place the mouth
// corners ordered from left to right as one "Add Mouth" step, and a placed
// corner dragged moves as one more; the eye
// button turns the panel to the eyes; ending the session hides it.
TEST(EditModule, TheFaceToolsPanelGuidesThePlacementOfTheMouthAndEyes) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-face-tool");
    const QString path = photos + "/portrait.jpg";
    const QImage upright(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                         "/tests/fixtures/faces/portrait_man.jpg");
    ASSERT_FALSE(upright.isNull());
    ASSERT_TRUE(upright.save(path, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(path);
    ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.faceCount()", "1", 30000)) << AppHost::logText().toStdString();
    auto hud = [] { return QJsonDocument::fromJson(ask("SXTools.hudState()").toUtf8()).object(); };
    EXPECT_FALSE(hud()["visible"].toBool());

    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPanePortrait', 'mouthToolButton')"), "true");
    QJsonObject state = hud();
    EXPECT_EQ(state["part"].toString(), "mouth");
    EXPECT_TRUE(state["visible"].toBool());
    EXPECT_EQ(state["message"].toString(), "Click on the corners of the mouth");
    EXPECT_GE(state["position"].toArray()[0].toInt(), 0);
    EXPECT_GE(state["position"].toArray()[1].toInt(), 0);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    // The right corner first: the filter keeps them left to right.
    ASSERT_EQ(ask("SXTools.drag([150, 150, 150, 150], '')"), "true");
    EXPECT_EQ(hud()["pending"].toArray().size(), 1);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    ASSERT_EQ(ask("SXTools.drag([108, 148, 108, 148], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Add Mouth");
    state = hud();
    EXPECT_TRUE(state["pending"].toArray().isEmpty());
    const QList<double> left = [] {
        QList<double> v;
        for (const QString& t :
             ask("PCPanes.bundleValues('PCBundleFaceRetouch', 'MouthEnhancerLeft').join(',')").split(','))
            v << t.toDouble();
        return v;
    }();
    ASSERT_EQ(left.size(), 2);
    EXPECT_NEAR(left[0], 108, 2);
    EXPECT_NEAR(left[1], 148, 2);
    shot("portrait-hud");
    // The left corner dragged a little further: one more step, the corner
    // where the pointer let go.
    ASSERT_EQ(ask("SXTools.drag([108, 148, 110, 149, 113, 151], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 2);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Add Mouth");
    EXPECT_EQ(ask("PCPanes.bundleValues('PCBundleFaceRetouch', 'MouthEnhancerLeft').join(',')"), "113,151");

    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPanePortrait', 'eyeToolButton')"), "true");
    state = hud();
    EXPECT_EQ(state["part"].toString(), "eyes");
    EXPECT_EQ(state["message"].toString(), "Click on the center of each eye");
    ASSERT_EQ(ask("PCPanes.endToolSession()"), "true");
    EXPECT_FALSE(hud()["visible"].toBool());
    quit(app);
}

// A local adjustment added rebuilds the panes: the Develop tab still shows
// each of its panes once (the kept ones bound again, not a second unbound
// copy below them that edits nothing), and its Transform rotation reaches
// the bundle as one step.
TEST(EditModule, TheDevelopPanesStayOneEachAfterALocalAdjustment) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-develop-local");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString develop =
        "VXCoreStackPaneColorTone:PCBundleColorTone,VXCoreStackPaneDetails:PCBundleColorTone,"
        "VXCoreStackPaneLensCorrection:PCBundleLensCorrection,"
        "VXCoreStackPaneTransform:PCBundleTransform";
    ASSERT_EQ(ask("PCPanes.shownPanes('Develop').join(',')").toStdString(), develop.toStdString());
    ASSERT_EQ(ask("PCPlugin.selectTab('Local')"), "true");
    ASSERT_EQ(ask("PCPanes.clickHeader('addButton')"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Add Local Adjustment");
    ASSERT_EQ(ask("PCPlugin.selectTab('Develop')"), "true");
    EXPECT_EQ(ask("PCPanes.shownPanes('Develop').join(',')").toStdString(), develop.toStdString());
    ASSERT_EQ(ask("PCPanes.typeValue('VXCoreStackPaneTransform', 'rotationSlider', 10)"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Rotation 10.0");
    EXPECT_EQ(ask("PCPanes.bundleValue('PCBundleTransform', 'RotationAngle')"), "10");
    quit(app);
}

// Layer > Add Layer from File... and the layers panel's Add button open
// browse's chooser ("Add Layers") in the open photo's folder; the photos chosen come in above the target
// layer, each centred on the canvas as it shows (a portrait photo turned by its orientation), in one undo
// step; Cancel adds nothing. Files dragged from a file manager become layers the same way; a dropped file
// that is no photo is named in a message and left out; five ask first. The layered photo written on leaving
// keeps the layers where they lie.
TEST(EditModule, LayersFromFilesComeInCentredAsOneStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layerfiles");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    // A small PNG, a 16-bit TIFF of the photo's size, a photo whose EXIF
    // turns it upright (64 x 96 as it shows) and a file that is no photo.
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(photos + "/small.png"));
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat16.tif",
                            photos + "/cat16.tif"));
    const QString turned = folderUnderTmp("edit-layerfiles-outside") + "/turned.jpg";
    ASSERT_TRUE(QFile::copy(photos + "/photo 000.jpg", turned));
    {
        auto image = Exiv2::ImageFactory::open(turned.toStdString());
        image->readMetadata();
        image->exifData()["Exif.Image.Orientation"] = uint16_t(6);
        image->writeMetadata();
    }
    const QString notes = QFileInfo(turned).absolutePath() + "/notes.txt";
    {
        QFile file(notes);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("not a photo\n");
    }
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.canvasState()"), "96 x 64 0,0");
    ask("PCMenus.refreshMenu(11)");
    ASSERT_EQ(ask("PCMenus.itemState(25)"), "e v") << AppHost::logText().toStdString();

    // Cancel in the chooser (from the layers panel's Add button) adds
    // nothing.
    ask("answerDialog({button: 'Add Layer'})");
    ask("answerChooser(null, false)");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('add')"), "true");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");

    ask("answerChooser(['small.png', 'cat16.tif'], true)");
    ASSERT_EQ(ask("PCMenus.triggerItem(25)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "3", 30000))
        << ask("PCPlugin.layerRows().join('|')").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    const QString placed = ask("PCPlugin.canvasState()");
    EXPECT_TRUE(placed.startsWith("96 x 64 0,0 ")) << placed.toStdString();
    EXPECT_EQ(placed.count(" 28,22"), 1) << "the PNG centred: " << placed.toStdString();
    EXPECT_EQ(placed.count(" 0,0"), 2) << "the TIFF covers the canvas: " << placed.toStdString();
    const QStringList rows = ask("PCPlugin.layerRows().join('|')").split('|');
    EXPECT_EQ(rows.filter("small").size(), 1) << rows.join('|').toStdString();
    EXPECT_EQ(rows.filter("cat16").size(), 1) << rows.join('|').toStdString();
    shot("edit-module-layers-from-file");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "3");

    // From a file manager: the photo comes in turned upright and centred,
    // the text file is refused in words. (Drops wait while the photo
    // renders, as the layer commands do.)
    ASSERT_TRUE(waitFor("(PCMenus.refreshMenu(11), PCMenus.itemState(25))", "e v", 30000));
    ask("answerDialog({button: 'OK'})");
    ASSERT_EQ(ask("PCPlugin.dropFilesOnView([" + quoted(turned) + ", " + quoted(notes) + "])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "4", 30000)) << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains("Cannot Add as Layers")) << AppHost::logText().toStdString();
    EXPECT_TRUE(AppHost::logText().contains("notes.txt: it is not a photo"))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    EXPECT_EQ(ask("PCPlugin.canvasState()").count(" 16,-16"), 1)
        << ask("PCPlugin.canvasState()").toStdString();
    shot("edit-module-layer-dropped-from-outside");
    // Only a file that is no photo: nothing added, nothing on the stack.
    ASSERT_EQ(ask("PCPlugin.dropFilesOnView([" + quoted(notes) + "])"), "true");
    QThread::msleep(300);
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "4");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "2");
    // Five files ask first; Cancel adds nothing.
    QStringList five;
    for (int i = 0; i < 5; ++i)
        five << quoted(turned);
    ask("answerDialog({button: 'Cancel'})");
    ASSERT_EQ(ask("PCPlugin.dropFilesOnView([" + five.join(',') + "])"), "true");
    for (int i = 0; i < 50 && !AppHost::logText().contains("Inserting layers"); ++i)
        QThread::msleep(100);
    ASSERT_TRUE(AppHost::logText().contains("Inserting layers")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "4");
    ask("answerDialog(null)");

    // The layered photo keeps the layers where they lie.
    const QString before = ask("PCPlugin.canvasState()");
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000))
        << AppHost::logText().toStdString();
    enterEdit(layered);
    EXPECT_EQ(ask("PCPlugin.canvasState()"), before);
    backToBrowse();
    quit(app);
}

// The Mask menu on a film-grain filter, each entry one undo step: an
// inverted mask covers nothing (the photo as it was), a luminosity mask
// grains the light parts only, a copied mask pastes onto another filter,
// Reset takes it away, Show Mask draws it over the photo. The View menu's
// Compare shows the photo before editing beside the edited one; J held
// shows the clipping view; zoom stops set their magnification.
TEST(EditModule, MaskCommandsChangeTheFilterAndCompareShowsTheOriginal) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-masks");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-masks-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto menu = [&](int id) {
        ask("PCMenus.refreshMenu(9)");
        ask("PCMenus.refreshMenu(3)");
        return ask(QString("PCMenus.itemState(%1)").arg(id));
    };
    auto trigger = [&](int id) {
        EXPECT_TRUE(menu(id).startsWith('e')) << id << " " << menu(id).toStdString();
        EXPECT_EQ(ask(QString("PCMenus.triggerItem(%1)").arg(id)), "true") << id;
    };
    const QImage before = grab("before");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    const QImage grain = grab("grain");
    ASSERT_NE(grain, before);
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    // No mask yet: nothing to copy, reset or paste.
    EXPECT_TRUE(menu(103).startsWith('-'));
    EXPECT_TRUE(menu(102).startsWith('-'));
    EXPECT_TRUE(menu(104).startsWith('-'));

    // Invert: the mask covers nothing; undo goes back to no mask at all.
    trigger(101);
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask inverted");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(grab("inverted"), before);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "none");
    EXPECT_EQ(grab("uninverted"), grain);

    // Luminosity: undo takes the mask away whole, back to no mask at all
    // (the mask menu has nothing to copy or reset again).
    trigger(105);
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");
    EXPECT_TRUE(menu(103).startsWith('e'));
    const QImage light = grab("luminosity");
    EXPECT_NE(light, grain);
    EXPECT_NE(light, before);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "none");
    EXPECT_TRUE(menu(103).startsWith('-')) << menu(103).toStdString();
    EXPECT_TRUE(menu(102).startsWith('-')) << menu(102).toStdString();
    EXPECT_EQ(grab("no-mask"), grain);
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");
    EXPECT_EQ(grab("luminosity-again"), light);

    // Copy onto another filter: one step, undone alone. The pixels the
    // luminosity mask covers come over as a painted mask (not the switch,
    // which would read what the other filter receives).
    trigger(103);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleSharpening')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleSharpening')"), "true");
    const int beforePaste = ask("PCPlugin.undoCount()").toInt();
    trigger(104);
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleSharpening')"), "mask");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), beforePaste + 1);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleSharpening')"), "none");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");

    // Reset takes the film grain's mask away; undo brings it back.
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    const QImage masked = grab("masked");
    trigger(102);
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "none");
    EXPECT_NE(grab("reset"), masked);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");
    EXPECT_EQ(grab("masked-again"), masked);

    // Show Mask: the mask drawn over the photo, checked in the menu.
    ASSERT_EQ(ask("PCPlugin.grabComposed(" + quoted(dir + "/plain.png") + ", false)"), "true");
    trigger(107);
    EXPECT_EQ(menu(107), "ecv");
    ASSERT_TRUE(waitFor("PCPlugin.grabComposed(" + quoted(dir + "/overlay.png") + ", false)", "true"));
    QThread::msleep(300);
    ASSERT_EQ(ask("PCPlugin.grabComposed(" + quoted(dir + "/overlay.png") + ", false)"), "true");
    shot("edit-module-mask-overlay");
    EXPECT_NE(QImage(dir + "/overlay.png"), QImage(dir + "/plain.png"));
    trigger(107);
    EXPECT_EQ(menu(107), "e-v");

    // Compare: the split view with the photo before editing, and back.
    EXPECT_EQ(ask("PCPlugin.displayMode()"), "dSin");
    trigger(55);
    EXPECT_EQ(ask("PCPlugin.displayMode()"), "dSpH");
    EXPECT_EQ(menu(55), "ecv");
    ASSERT_EQ(ask("PCPlugin.grabComposed(" + quoted(dir + "/original.png") + ", true)"), "true");
    const QImage original(dir + "/original.png");
    ASSERT_EQ(original.size(), before.size());
    const QList<double> a = meanRGB(original), b = meanRGB(before);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(a[c], b[c], 1.0) << c;
    shot("edit-module-compare");
    trigger(55);
    EXPECT_EQ(ask("PCPlugin.displayMode()"), "dSin");

    // J: the clipping view while held; with Shift or repeated, nothing.
    EXPECT_EQ(ask("PCPlugin.previewKey('J', 'shift', true, false)"), "false");
    EXPECT_EQ(menu(52), "e-v");
    EXPECT_EQ(ask("PCPlugin.previewKey('J', '', true, false)"), "true");
    EXPECT_EQ(menu(52), "ecv");
    EXPECT_EQ(ask("PCPlugin.previewKey('J', '', true, true)"), "false");
    EXPECT_EQ(ask("PCPlugin.previewKey('J', '', false, false)"), "true");
    EXPECT_EQ(menu(52), "e-v");

    // Zoom stops.
    for (const auto& [stop, mag] : {std::make_pair("z50p", "0.5"), std::make_pair("z25p", "0.25"),
                                    std::make_pair("zAct", "1"), std::make_pair("zFit", "0")})
        EXPECT_EQ(ask(QString("PCPlugin.zoomStop('%1')").arg(stop)), mag) << stop;

    // The navigator's buttons reach the view: 100% shows actual pixels, Fit
    // the whole photo, Clipping the clipping view as the menu's entry does.
    const double fitted = ask("SXMainWindow.viewMagnification()").toDouble();
    ASSERT_GT(fitted, 0.0);
    ASSERT_NE(fitted, 1.0) << "the photo must not fit at actual pixels for this check";
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('100%')"), "true");
    EXPECT_EQ(ask("SXMainWindow.viewMagnification()"), "1");
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('Fit')"), "true");
    EXPECT_EQ(ask("SXMainWindow.viewMagnification()").toDouble(), fitted);
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('Clipping')"), "true");
    EXPECT_EQ(menu(52), "ecv");
    EXPECT_EQ(ask("SXMainWindow.clickNavigatorButton('Clipping')"), "true");
    EXPECT_EQ(menu(52), "e-v");
    backToBrowse();
    quit(app);
}

// The document manager refuses what it cannot open twice or at all: the
// photo already open (1006), a catalog item that is not a photo (1005). A
// save that fails while the module is left is told through the dialog seam,
// and the settings are kept as a backup the next open offers.
// The Effects tab's Reset and the Settings menu change the open photo as
// one undo step each: Reset Effects Settings takes the filters away and
// undo brings them back; Copy Settings then Paste Settings (the dialog's
// groups) brings a copied filter back; Reset All Settings clears the photo.
TEST(EditModule, TheTabsResetAndTheSettingsMenuChangeTheOpenPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-settings-menu");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-settings-menu-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto state = [&](int item) {
        ask("PCMenus.refreshMenu(4)");
        return ask(QString("PCMenus.itemState(%1)").arg(200 + item));
    };
    auto trigger = [&](int item) {
        EXPECT_TRUE(state(item).startsWith('e')) << item << " " << state(item).toStdString();
        EXPECT_EQ(ask(QString("PCMenus.triggerItem(%1)").arg(200 + item)), "true") << item;
    };
    const QImage before = grab("before");
    // A photo without settings: nothing to reset or copy.
    EXPECT_TRUE(state(1).startsWith('-')) << state(1).toStdString();
    EXPECT_TRUE(state(4).startsWith('-'));
    EXPECT_TRUE(state(12).startsWith('-'));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    const QImage grain = grab("grain");
    ASSERT_NE(grain, before);
    const int steps = ask("PCPlugin.undoCount()").toInt();

    // The tab's own Reset.
    ASSERT_EQ(ask("PCPlugin.clickEffectsReset()"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset Effects Settings");
    EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().length", "0"));
    EXPECT_EQ(grab("reset"), before);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().length", "1"));
    EXPECT_EQ(grab("undone"), grain);

    // Copy, reset from the menu, paste with the dialog's groups.
    trigger(12);
    trigger(4);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset Effects Settings");
    EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().length", "0"));
    // The paste dialog accepted with the groups it offers.
    ask("SXMainWindow.files.answerValueDialogs([{}])");
    trigger(13);
    ask("SXMainWindow.files.answerValueDialogs([])");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Paste Settings");
    EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().length", "1"));
    EXPECT_EQ(grab("pasted"), grain);
    shot("edit-module-settings-pasted");

    // Reset All Settings: back to the photo as it opened; one more step.
    const int beforeAll = ask("PCPlugin.undoCount()").toInt();
    trigger(1);
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(beforeAll + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset All Settings");
    EXPECT_EQ(grab("all"), before);
    EXPECT_TRUE(state(1).startsWith('-')) << "nothing left to reset";
    backToBrowse();
    quit(app);
}

// Paste Settings and Reset Develop Settings on the open photo, each undone
// and redone from the Edit menu: right after every step the Exposure
// slider and the effects panes show the photo's settings as they are then,
// and the slider still edits the photo (one more step, the bundle follows).
TEST(EditModule, UndoAndRedoOfAPasteAndAResetLeaveThePanesShowingAndEditingThePhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-paste-undo");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString tone = "'VXCoreStackPaneColorTone'";
    const QString dir = folderUnderTmp("edit-paste-undo-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto trigger = [](int item) {
        ask("PCMenus.refreshMenu(4)");
        EXPECT_TRUE(ask(QString("PCMenus.itemState(%1)").arg(200 + item)).startsWith('e')) << item;
        EXPECT_EQ(ask(QString("PCMenus.triggerItem(%1)").arg(200 + item)), "true") << item;
    };
    // Edit > Undo and Edit > Redo.
    auto edit = [](int item, const QString& text) {
        ask("PCMenus.refreshMenu(1)");
        EXPECT_EQ(ask(QString("PCMenus.itemText(%1)").arg(item)), text);
        EXPECT_EQ(ask(QString("PCMenus.triggerItem(%1)").arg(item)), "true") << text.toStdString();
    };
    // The slider's value and the effects panes, once the panes are rebuilt.
    auto shows = [&](const QString& exposure, const QString& effects) {
        EXPECT_TRUE(waitFor("PCPanes.controlState(" + tone + ", 'exposureSlider').split(' ')[0]",
                            "value=" + exposure))
            << ask("PCPanes.controlState(" + tone + ", 'exposureSlider')").toStdString();
        EXPECT_TRUE(waitFor("PCPlugin.effectsPanes().join(',')", effects));
        const QStringList develop = ask("PCPanes.shownPanes('Develop').join('|')").split('|');
        EXPECT_EQ(develop.filter("VXCoreStackPaneColorTone:").size(), 1) << develop.join(' ').toStdString();
    };
    // A slide is one more step, and the bundle the photo renders follows.
    auto slides = [&](double to, const QString& entry) {
        const int before = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask("PCPanes.slide(" + tone + QString(", 'exposureSlider', [%1])").arg(to)), "true");
        ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(before + 1)));
        EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), entry);
        EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')").toDouble(), to,
                    1e-6)
            << ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')").toStdString();
    };

    ASSERT_NO_FATAL_FAILURE(slides(-1, "Exposure -1.00"));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    trigger(12); // Copy Settings
    trigger(1);  // Reset All Settings
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset All Settings");
    shows("0", "");
    const QImage plain = grab("plain");

    ask("SXMainWindow.files.answerValueDialogs([{}])");
    trigger(13); // Paste Settings, the dialog's groups
    ask("SXMainWindow.files.answerValueDialogs([])");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Paste Settings");
    shows("-1", "PCBundleFilmGrain");
    const QImage pasted = grab("pasted");
    EXPECT_NE(pasted, plain);
    edit(14, "Undo Paste Settings");
    shows("0", "");
    EXPECT_EQ(grab("paste-undone"), plain);
    edit(15, "Redo Paste Settings");
    shows("-1", "PCBundleFilmGrain");
    EXPECT_EQ(grab("paste-redone"), pasted);
    ASSERT_NO_FATAL_FAILURE(slides(-0.5, "Exposure -0.50"));
    edit(14, "Undo Exposure -0.50");
    shows("-1", "PCBundleFilmGrain");

    trigger(3); // Reset Develop Settings
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset Develop Settings");
    shows("0", "PCBundleFilmGrain");
    const QImage developReset = grab("develop-reset");
    EXPECT_NE(developReset, pasted);
    edit(14, "Undo Reset Develop Settings");
    shows("-1", "PCBundleFilmGrain");
    EXPECT_EQ(grab("develop-undone"), pasted);
    ASSERT_NO_FATAL_FAILURE(slides(-0.25, "Exposure -0.25"));
    edit(14, "Undo Exposure -0.25");
    edit(15, "Redo Exposure -0.25");
    shows("-0.25", "PCBundleFilmGrain");
    backToBrowse();
    quit(app);
}

// Layer > New Stamped Layer adds what shows as a layer above the target
// (the layers stay), Merge Visible makes the visible layers one, Align
// Visible Layers is one step (copies of one photo need no move); each is
// one undo step and undo gives the layers back.
TEST(EditModule, StampMergeVisibleAndAlignAreOneStepEach) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-stamp");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    auto state = [](int id) {
        ask("PCMenus.refreshMenu(11)");
        return ask(QString("PCMenus.itemState(%1)").arg(id));
    };
    const QString name = ask("PCPlugin.layerRows().join('|')").mid(1);
    // One layer: nothing to stamp, merge or align.
    for (int id : {32, 33, 34})
        EXPECT_TRUE(state(id).startsWith('-')) << id << " " << state(id).toStdString();
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
    const int steps = ask("PCPlugin.undoCount()").toInt();

    ASSERT_TRUE(state(33).startsWith('e'));
    ASSERT_EQ(ask("PCMenus.triggerItem(33)"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "New Stamped Layer");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "3") << ask("PCPlugin.layerRows().join('|')").toStdString();
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);

    ASSERT_TRUE(state(32).startsWith('e'));
    ASSERT_EQ(ask("PCMenus.triggerItem(32)"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Merge Visible");
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);

    ASSERT_TRUE(state(34).startsWith('e'));
    ASSERT_EQ(ask("PCMenus.triggerItem(34)"), "true");
    EXPECT_TRUE(waitFor("PCPanes.undoTexts().pop()", "Align Layers")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
    backToBrowse();
    quit(app);
}

TEST(EditModule, RefusedOpensAndAFailedSaveOnLeaving) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-refusals");
    copyPhotos(photos, 2);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));

    enterEdit(jpeg);
    const struct {
        QString path;
        QString answer;
    } refusals[] = {{jpeg, "1006"}, {photos, "1005"}};
    for (const auto& r : refusals)
        EXPECT_EQ(ask("PCPlugin.openInManager(" + quoted(r.path) + ")"), r.answer) << r.path.toStdString();
    EXPECT_EQ(ask("PCPlugin.documentState()"), "ready");

    // The catalog fails every write of the photo: leaving tells the user
    // and keeps the settings backup; nothing is stored.
    const QString backup = ask("PCPlugin.backupSettingsPath(" + quoted(jpeg) + ")");
    ASSERT_FALSE(backup.isEmpty());
    EXPECT_FALSE(QFile::exists(backup));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.failCatalogFor(" + quoted(jpeg) + ", 112)"), "true");
    // On a display the message shows and takes this answer; headless the
    // seam answers it and logs it.
    ask("answerDialog({button: 'accept'})");
    backToBrowse();
    const bool shown = ask("pendingDialogAnswers()") == "0";
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.failCatalogFor(" + quoted(jpeg) + ", 0)"), "true");
    const QString log = AppHost::logText();
    EXPECT_TRUE(
        shown ||
        log.contains("\"Edit Not Saved\" / \"The edit of photo 000.jpg could not be saved (error 112). A "
                     "backup was kept"))
        << log.toStdString();
    EXPECT_TRUE(QFile::exists(backup)) << backup.toStdString();
    EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none");
    quit(app);
}

// An edit that cannot be written says why, as the user mends it: a full
// disk or a read-only folder (both said "error 1202"). The photo's folder
// is a full small volume, or a read-only one, in a mount namespace of the
// test's own that the application shares.
TEST(EditModule, AnEditThatCannotBeWrittenSaysWhetherTheDiskIsFullOrTheFolderReadOnly) {
    ASSERT_TRUE(scalora_test::privateMountNamespace());
    const struct {
        const char* setup;
        const char* reason;
    } cases[] = {
        {"full", "is full. Free some space and try again."},
        {"read-only", "is read-only. Make it writable, or copy the photo to a folder you can write to"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setup);
        freshProfile();
        const QString photos = folderUnderTmp(QString("edit-unwritable-%1").arg(c.setup));
        const QByteArray where = QFile::encodeName(photos);
        if (QByteArray(c.setup) == "full")
            ASSERT_EQ(::mount("scalora-test", where.constData(), "tmpfs", 0, "size=4m,mode=0777"), 0)
                << errno;
        copyPhotos(photos, 1);
        if (QByteArray(c.setup) == "full") {
            // The rest of the volume taken.
            QFile filler(photos + "/.filler");
            ASSERT_TRUE(filler.open(QIODevice::WriteOnly));
            const QByteArray block(64 * 1024, 'x');
            while (filler.write(block) == block.size()) {
            }
            filler.close();
        } else {
            ASSERT_TRUE(scalora_test::makeReadOnlyFolder(photos.toStdString()));
        }
        const QString jpeg = photos + "/photo 000.jpg";
        {
            AppHost app({photos});
            ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
            enterEdit(jpeg);
            ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
            ask("answerDialog({button: 'accept'})");
            ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
            ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"))
                << AppHost::logText().toStdString();
            ask("answerDialog(null)");
            const QString log = AppHost::logText();
            EXPECT_TRUE(
                log.contains("\"Edit Not Saved\" / \"The edit of photo 000.jpg could not be saved: ") &&
                log.contains(c.reason))
                << log.toStdString();
            EXPECT_FALSE(log.contains("could not be saved (error")) << log.toStdString();
            quit(app);
        }
        ::umount2(where.constData(), MNT_DETACH);
    }
}

// A photo given film grain in the edit module, then batch-processed from
// its folder: the batch's output has the grain (far from the photo as it
// came, close to the rendering stored on leaving).
TEST(EditModule, ABatchOfAnEditedPhotoCarriesItsSettings) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-batch-in");
    const QString out = folderUnderTmp("edit-batch-out");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 1.0)"), "0");
    backToBrowse();
    ASSERT_NE(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none")
        << AppHost::logText().toStdString();

    const auto bookmark = [](const QString& path) {
        return QStringLiteral("<dict><key>folder</key><true/><key>path</key><string>%1</string>"
                              "<key>removed</key><false/></dict>")
            .arg(path.toHtmlEscaped());
    };
    QFile description(folderUnderTmp("edit-batch") + "/batch.plist");
    ASSERT_TRUE(description.open(QIODevice::WriteOnly));
    description.write(
        QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
                       "<key>source_path</key>%1<key>dest_path</key>%2"
                       "<key>dest</key><integer>0</integer><key>file_type</key><integer>2</integer>"
                       "<key>steps</key><array></array></dict></plist>")
            .arg(bookmark(photos), bookmark(out))
            .toUtf8());
    description.close();
    const QString script = QStringLiteral("var r = startBatch('%1', []);\n"
                                          "testlog(r.status + ';' + r.errors + ';' + r.done);\n"
                                          "success = (r.status == 0);\n")
                               .arg(description.fileName());
    QMap<QString, QString> answer;
    for (int attempt = 0; attempt < 100; ++attempt) {
        answer = AppHost::runScript("batch.js", script, AppHost::testToken());
        if (!answer.value("Test Message").startsWith("32")) break; // busy with the start-up's progress
        QThread::msleep(200);
    }
    EXPECT_EQ(answer.value("Test Message"), "0;0;1") << AppHost::logText().toStdString();
    const QImage written(out + "/photo 000.jpg"), plain(jpeg);
    ASSERT_FALSE(written.isNull()) << AppHost::logText().toStdString();
    ASSERT_EQ(written.size(), plain.size());
    // The grain moves pixels far more than the JPEG's loss would.
    double moved = 0;
    const QImage a = written.convertToFormat(QImage::Format_RGB32),
                 b = plain.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            moved += std::abs(qGreen(a.pixel(x, y)) - qGreen(b.pixel(x, y)));
    EXPECT_GT(moved / double(a.width() * a.height()), 3.0);
    // Its colours stay the photo's (a JPEG without a profile is sRGB).
    const QList<double> shown = meanRGB(written), file = meanRGB(plain);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(shown[c], file[c], 6.0) << c;
    quit(app);
}

// A photo brightened in the edit module, then taken to the resize module
// with "Edit a Copy with Settings Applied" (what its question offers first):
// the module starts from the brightened photo, and Done writes it so.
TEST(EditModule, ResizeWithSettingsAppliedStartsFromTheEditedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-resize-applied");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    backToBrowse();
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('bottom', 'Resize')"), "true");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "true", 60000)) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    const QImage plain(jpeg);
    EXPECT_EQ(ask("GXPlugin.outputSize()"), QStringLiteral("%1x%2").arg(plain.width()).arg(plain.height()));
    const QStringList before = QDir(photos).entryList(QDir::Files);
    ask("GXPlugin.OnApply()");
    ASSERT_TRUE(waitFor("GXPlugin.isModuleActive()", "false", 60000)) << AppHost::logText().toStdString();
    QStringList written = QDir(photos).entryList(QDir::Files);
    for (const QString& f : before)
        written.removeAll(f);
    written = written.filter(QRegularExpression("\\.(psd|tif|jpg)$"));
    ASSERT_EQ(written.size(), 1) << QDir(photos).entryList(QDir::Files).join(", ").toStdString();
    const QImage copy = readWithTheApplicationsReader(photos + "/" + written.first());
    ASSERT_FALSE(copy.isNull()) << written.first().toStdString();
    EXPECT_EQ(copy.size(), plain.size());
    // A stop brighter: far above what the format's loss could move.
    const QList<double> lighter = meanRGB(copy), file = meanRGB(plain);
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(lighter[c], file[c] + 15) << c << "\n" << AppHost::logText().toStdString();
    quit(app);
}

// A photo brightened in the edit module, then copied to another folder in
// browse (Copy, then Paste in that folder): the copy opens in the edit
// module with the exposure it was given; the original keeps its own.
TEST(EditModule, ACopyMadeInBrowseOpensWithItsPhotosEdits) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-copy-keeps");
    const QString other = folderUnderTmp("edit-copy-keeps-other");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString copied = other + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 0.75)"), "0");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_NE(ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")"), "none");

    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(jpeg) + "])"), "1");
    ASSERT_EQ(ask("BRController.runFileCommand('copy')"), "true");
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(other) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.currentFolder()", other));
    ASSERT_EQ(ask("BRController.runFileCommand('paste')"), "true");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(copied) + "])", "1", 30000))
        << AppHost::logText().toStdString();
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(copied) + ")"), "none")
        << AppHost::logText().toStdString();

    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.targetDocumentPath()"), copied);
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')").toDouble(), 0.75,
                1e-6)
        << AppHost::logText().toStdString();
    shot("edit-module-copy-from-browse-keeps-exposure");
    backToBrowse();
    quit(app);
}

// Edits stored on leaving the module are the photo's edits for the rest of
// the program too: the sidecar written beside the photo (a new user's
// settings write them) carries them, byte for byte as the catalog holds them.
TEST(EditModule, TheSidecarBesideAnEditedPhotoCarriesItsEdits) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-sidecar");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QByteArray original = hashesUnder(photos).value("photo 000.jpg");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 0.75)"), "0");
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    const QStringList stored = ask("PCPlugin.storedSettings(" + quoted(jpeg) + ")").split(' ');
    ASSERT_EQ(stored.size(), 2) << stored.join(' ').toStdString();
    QString sidecar;
    for (int attempt = 0; attempt < 100 && sidecar.isEmpty(); ++attempt) {
        for (const QString& name : hashesUnder(photos).keys())
            if (name.endsWith(".varnel")) sidecar = photos + "/" + name;
        if (sidecar.isEmpty()) QThread::msleep(100);
    }
    ASSERT_FALSE(sidecar.isEmpty()) << hashesUnder(photos).keys().join(", ").toStdString();
    EXPECT_EQ(QFileInfo(sidecar).size(), stored[0].toLongLong());
    EXPECT_EQ(hashesUnder(photos).value("photo 000.jpg"), original);
    quit(app);
}

// A photo brightened in the edit module: back in browse, the grid's cell
// shows it with its new settings, not the picture it had before.
TEST(EditModule, TheGridShowsAnEditedPhotoWithItsSettings) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-grid");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-grid-grabs");
    const QString cell = dir + "/cell.png";
    ASSERT_TRUE(
        waitFor("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")", "true"));
    const QList<double> before = meanRGB(QImage(cell));

    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    backToBrowse();
    shot("edit-module-grid-after-exposure");
    // The cell's picture is renewed in the background; the old one stays
    // on screen until then.
    QList<double> after = before;
    for (int attempt = 0; attempt < 100 && after[1] < before[1] + 15; ++attempt) {
        QThread::msleep(200);
        if (ask("BRController.saveGridThumbnail(" + quoted(jpeg) + ", " + quoted(cell) + ")") == "true")
            after = meanRGB(QImage(cell));
    }
    for (int c = 0; c < 3; ++c)
        EXPECT_GT(after[c], before[c] + 15) << c << "\n" << AppHost::logText().toStdString();
    quit(app);
}

// The Develop tab's Tone buttons on a raw photo (Manual, AI Match, AI
// Auto) show their whole names at the window's and the column's first
// size, in English and in German's longer words: each name's width in its
// button's font fits the room the button leaves it, and the window shows
// the whole button. Before, the row was wider than the column and the
// buttons were cut at its edges ("Manua", "AI Match" cut off).
TEST(EditModule, TheToneButtonsShowTheirWholeNamesOnARawPhoto) {
    const QString photos = folderUnderTmp("edit-tone-buttons");
    const QString raw = photos + "/camera.dng";
    {
        // A raw photo with the camera's picture embedded, which AI Match
        // follows.
        stng::testing::RawBracketSpec spec;
        spec.width = 600;
        spec.height = 400;
        spec.light = [](int x, int y, int plane) {
            return 0.1 + 0.6 * x / 600.0 + 0.05 * plane + 0.0001 * y;
        };
        ASSERT_TRUE(stng::testing::writeCfaDng(raw.toStdString(), spec));
        const QString thumb = photos + "/../camera-thumb.jpg";
        QImage picture(160, 107, QImage::Format_RGB32);
        picture.fill(QColor(120, 110, 100));
        ASSERT_TRUE(picture.save(thumb, "JPEG", 90));
        auto file = Exiv2::ImageFactory::open(raw.toStdString());
        file->readMetadata();
        Exiv2::ExifThumb(file->exifData()).setJpegThumbnail(thumb.toStdString());
        file->writeMetadata();
    }
    const struct {
        const char* option;
        const char* texts; // Manual, AI Match, AI Auto
    } rows[] = {{"", "Manual|AI Match|AI Auto"}, {"--german", "Manuell|KI-Abgleich|KI-Auto"}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        freshProfile();
        QStringList args{photos};
        if (*row.option) args.prepend(QString::fromLatin1(row.option));
        AppHost app(args);
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        enterEdit(raw);
        ASSERT_TRUE(waitFor("typeof PCPanes", "object"));
        ASSERT_EQ(ask("PCPlugin.selectTab(PCPanes.tabNames()[0])"), "true");
        const QString pane = "VXCoreStackPaneColorTone";
        ASSERT_TRUE(
            waitFor("PCPanes.controlState('" + pane + "', 'btnAIMatch').indexOf('visible=1') >= 0", "true"))
            << ask("PCPanes.controlState('" + pane + "', 'btnAIMatch')").toStdString()
            << AppHost::logText().toStdString();
        // The window's first size (the one a new user's window opens at).
        ask("SXMainWindow.resizeWindowTo(1280, 720)");
        QStringList texts;
        for (const char* button : {"btnManual", "btnAIMatch", "btnAutoTone"}) {
            SCOPED_TRACE(button);
            const QString state = ask(QString("PCPanes.controlState('%1', '%2')").arg(pane, button));
            texts << state.section("text=", 1);
            // Once the column is laid out at that size.
            const QString fitQuery = QString("PCPanes.textFit('%1', '%2')").arg(pane, button);
            waitFor("(function(f) { var n = f.match(/advance=(\\d+) room=(-?\\d+) shown=(\\d+)/);"
                    " return !!n && +n[1] <= +n[2] && +n[2] <= +n[3]; })(" +
                        fitQuery + ")",
                    "true", 5000);
            const QString fit = ask(fitQuery);
            const QRegularExpression numbers("advance=(\\d+) room=(-?\\d+) shown=(\\d+)");
            const auto m = numbers.match(fit);
            ASSERT_TRUE(m.hasMatch()) << fit.toStdString();
            const int advance = m.captured(1).toInt(), room = m.captured(2).toInt();
            const int shown = m.captured(3).toInt();
            EXPECT_LE(advance, room) << fit.toStdString();
            EXPECT_LE(advance, shown) << fit.toStdString();
            EXPECT_GE(shown, room) << "the window cuts the button: " << fit.toStdString();
        }
        EXPECT_EQ(texts.join('|').toStdString(), row.texts);
        shot(QString("edit-module-tone-buttons%1").arg(row.option).remove("--"));
        quit(app);
    }
    freshProfile();
}

// The left panel's tabs beside the Filters tab (shown with the Effects
// tab) in a new user's window, in English and in the longer languages:
// every tab shows its whole name, the panel wide enough for the row. Before,
// the row kept the panel's width and shortened the names ("Meine ..." in
// German).
TEST(EditModule, TheLeftTabsShowTheirWholeNamesBesideTheFiltersTab) {
    for (const char* option : {"", "--german", "--japanese"}) {
        SCOPED_TRACE(option);
        freshProfile();
        const QString photos = folderUnderTmp("edit-left-tabs");
        copyPhotos(photos, 1);
        QStringList args{photos};
        if (*option) args.prepend(QString::fromLatin1(option));
        AppHost app(args);
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        enterEdit(photos + "/photo 000.jpg");
        ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
        // The window's first size (the one a new user's window opens at).
        ask("SXMainWindow.resizeWindowTo(1280, 720)");
        ASSERT_EQ(ask("PCPlugin.selectTab('Effects')"), "true");
        ASSERT_EQ(ask("FilterBrowser.showTab()"), "true");
        // Once the panel is laid out beside the new tab.
        const QString tabs = "SXMainWindow.leftTabsShown()";
        waitFor(tabs + ".length == 4 && " + tabs +
                    ".every(function(t) { var p = t.split('|'); return p[0] == p[1] && p[2] == '1'; })",
                "true", 10000);
        const QStringList shown = ask(tabs + ".join(',')").split(',');
        EXPECT_EQ(shown.size(), 4) << shown.join(',').toStdString();
        for (const QString& tab : shown) {
            const QStringList parts = tab.split('|');
            ASSERT_EQ(parts.size(), 3) << tab.toStdString();
            EXPECT_EQ(parts[1].toStdString(), parts[0].toStdString())
                << "the name is shortened; the panels: "
                << ask("SXMainWindow.splitterSizes('mHorzSplitter').join(',')").toStdString();
            EXPECT_EQ(parts[2], "1") << "the panel cuts " << parts[0].toStdString();
        }
        shot(QString("edit-module-left-tabs%1").arg(option).remove("--"));
        quit(app);
    }
    freshProfile();
}

// The edit module's menu bar in another language: its own menus (Layer,
// Mask) read in that language like the shared ones. Before, Layer and Mask
// stayed English in every language: the menu view's own texts were looked
// up in a context no translation file had.
TEST(EditModule, ItsMenuBarSpeaksTheStartsLanguage) {
    const struct {
        const char* option;
        const char* titles;
    } rows[] = {
        {"--german", "Datei,Bearbeiten,Ebene,Foto,Maske,Einstellungen,Ansicht,Fenster,Hilfe"},
        {"--russian", "Файл,Правка,Слой,Фото,Маска,Настройки,Вид,Окно,Справка"},
        {"--japanese", "ファイル,編集,レイヤー,写真,マスク,設定,表示,ウィンドウ,ヘルプ"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.option);
        freshProfile();
        const QString photos = folderUnderTmp("edit-menus-language");
        copyPhotos(photos, 1);
        AppHost app({QString::fromLatin1(row.option), photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        enterEdit(photos + "/photo 000.jpg");
        ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
        EXPECT_EQ(ask("PCMenus.menuBarTitles().join(',')").toStdString(), row.titles);
        quit(app);
    }
    freshProfile();
}

namespace {

// Every text the persona tabs' panes hold, by where it stands: tab index,
// then the language-independent place the test route names.
QMap<QString, QString> allPaneTexts() {
    QMap<QString, QString> texts;
    const int tabs = ask("PCPanes.tabNames().length").toInt();
    for (int tab = 0; tab < tabs; ++tab) {
        // A tab's panes are made when it is first shown.
        EXPECT_EQ(ask(QStringLiteral("PCPlugin.selectTab(PCPanes.tabNames()[%1])").arg(tab)), "true") << tab;
        for (const QString& row : ask(QStringLiteral("PCPanes.paneTexts(%1).join('\\n')").arg(tab))
                                      .split('\n', Qt::SkipEmptyParts)) {
            const int bar = row.indexOf('|');
            texts.insert(QString::number(tab) + "/" + row.left(bar), row.mid(bar + 1));
        }
    }
    // The whole column once every tab was shown: the layers, the tab bar.
    for (const QString& row : ask("PCPanes.paneTexts(-1).join('\\n')").split('\n', Qt::SkipEmptyParts)) {
        const int bar = row.indexOf('|');
        texts.insert("column/" + row.left(bar), row.mid(bar + 1));
    }
    return texts;
}

// The texts a language's translation file keeps as they are on purpose
// (names such as Develop, words such as "Status" that German shares).
QSet<QString> keptAsTheyAre(const QString& code) {
    QSet<QString> kept;
    QFile file(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/source/app/Localization/Stratix_" + code +
               ".ts");
    if (!file.open(QIODevice::ReadOnly)) return kept;
    const QString ts = QString::fromUtf8(file.readAll());
    const QRegularExpression message("<source>([^<]*)</source>\\s*<translation>([^<]*)</translation>");
    const auto unescape = [](QString t) {
        return t.replace("&lt;", "<")
            .replace("&gt;", ">")
            .replace("&quot;", "\"")
            .replace("&apos;", "'")
            .replace("&amp;", "&");
    };
    for (auto it = message.globalMatch(ts); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(1) == m.captured(2)) kept.insert(unescape(m.captured(1)).remove('&').simplified());
    }
    return kept;
}

} // namespace

// The edit module's panes in another language hold no English text: every
// label, button, group, tab and choice of every persona tab's panes, shown or
// folded, differs from the English start's text in the same place, unless
// the language's translation keeps it as it is (a name, a word the languages
// share) or it holds no word (numbers, units). Before, the panes (Tone &
// Color, Camera Profile:, Detail, ...) were English in every language.
TEST(EditModule, ItsPanesHoldNoEnglishInAnotherLanguage) {
    const QString photos = folderUnderTmp("edit-panes-language");
    // A face, so that the portrait pane shows its face controls.
    const QString face = photos + "/portrait.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/faces/portrait_man.jpg", face));
    const auto textsIn = [&](const QString& option) {
        freshProfile();
        AppHost app(option.isEmpty() ? QStringList{photos} : QStringList{option, photos});
        [&] { ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos)); }();
        [&] { ASSERT_NO_FATAL_FAILURE(enterEdit(face)); }();
        [&] { ASSERT_TRUE(waitFor("typeof PCPanes", "object")); }();
        // The portrait pane once its face is found.
        [&] {
            ASSERT_EQ(ask("PCPlugin.selectTab('Visara')"), "true");
            ASSERT_TRUE(waitFor("PCPanes.faceCount()", "1", 30000)) << AppHost::logText().toStdString();
            shot("edit-portrait-pane" + QString(option).remove("--"));
        }();
        // Every effect filter, added as a user adds it: Add Filter, then
        // each of the picker's buttons in turn (the same order in every
        // language), until its pane shows.
        [&] {
            ASSERT_EQ(ask("PCPlugin.selectTab('Effects')"), "true");
            ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
            ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
            const QStringList filters = ask("PCPlugin.filterPickerButtons().join('\\n')").split('\n');
            ASSERT_GT(filters.size(), 10) << filters.join('|').toStdString();
            ASSERT_EQ(ask("PCPlugin.closeFilterPicker('escape')"), "true");
            ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false"));
            for (int i = 0; i < filters.size(); ++i) {
                SCOPED_TRACE(filters[i].toStdString());
                ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
                ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
                QString name = filters[i];
                ASSERT_EQ(ask("PCPlugin.pickFilter(" + quoted(name.replace("&&", "&")) + ")"), "true");
                ASSERT_TRUE(waitFor("PCPlugin.effectsPanes().length", QString::number(i + 1), 30000))
                    << AppHost::logText().toStdString();
                ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "false"));
            }
            shot("edit-effect-panes" + QString(option).remove("--"));
        }();
        QMap<QString, QString> texts = allPaneTexts();
        quit(app);
        return texts;
    };
    const QMap<QString, QString> english = textsIn(QString());
    ASSERT_GT(english.size(), 100) << "the panes' texts are read";
    const QRegularExpression word("[A-Za-z]{2,}");
    // The lens database's makers and lenses are names, not texts; so is the
    // noise method's product name.
    const QRegularExpression names("/(makeComboBox|modelComboBox|lensComboBox)#|/highNoiseButton#");
    // The effect and portrait panes' texts not translated yet, listed so
    // that no other English text comes in beside them.
    QSet<QString> notYet;
    {
        QFile list(qEnvironmentVariable("SCALORA_SOURCE_DIR") +
                   "/source/app/Localization/panes-still-english.txt");
        ASSERT_TRUE(list.open(QIODevice::ReadOnly | QIODevice::Text));
        for (const QString& line : QString::fromUtf8(list.readAll()).split('\n', Qt::SkipEmptyParts))
            if (!line.startsWith('#')) notYet.insert(line);
    }
    QSet<QString> stillEnglish;
    for (const auto& [option, code] : {std::pair{"--german", "de"}, std::pair{"--japanese", "ja"}}) {
        SCOPED_TRACE(option);
        const QSet<QString> kept = keptAsTheyAre(code);
        const QMap<QString, QString> shown = textsIn(option);
        EXPECT_EQ(QSet<QString>(shown.keyBegin(), shown.keyEnd()),
                  QSet<QString>(english.keyBegin(), english.keyEnd()))
            << "the same places in both languages";
        QStringList left;
        for (auto it = shown.cbegin(); it != shown.cend(); ++it)
            if (english.value(it.key()) == it.value() && word.match(it.value()).hasMatch() &&
                !kept.contains(it.value()) && !names.match(it.key()).hasMatch()) {
                if (notYet.contains(it.value()))
                    stillEnglish.insert(it.value());
                else
                    left << it.value() + "    (" + it.key() + ")";
            }
        left.removeDuplicates();
        left.sort();
        EXPECT_TRUE(left.isEmpty()) << left.size() << " English texts left:\n"
                                    << left.join("\n").toStdString();
    }
    QStringList translated = (notYet - stillEnglish).values();
    translated.sort();
    EXPECT_TRUE(translated.isEmpty()) << "translated now, to leave panes-still-english.txt:\n"
                                      << translated.join("\n").toStdString();
    freshProfile();
}

// The edit module's menus stand in the menu bar while it is current and
// leave with it; every enabled entry does its work or says which part of
// the module it waits for; Photo > Rotate turns the open photo in the
// catalog as one step that Edit > Undo takes back.
TEST(EditModule, ItsMenusComeAndGoWithItAndRotateUndoes) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-menus");
    copyPhotos(photos, 2);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString browseBar = ask("BRMenus.menuBarTitles().join(',')");
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    EXPECT_EQ(ask("PCMenus.menuBarTitles().join(',')"),
              "File,Edit,Layer,Photo,Mask,Settings,View,Window,Help");

    // Window > Show Bumper Labels is ticked while the labels show (a new
    // user's), and hides them.
    ask("PCMenus.refreshMenu(6)");
    EXPECT_EQ(ask("PCMenus.itemState(76)"), "ecv");
    ASSERT_EQ(ask("PCMenus.triggerItem(76)"), "true");
    ask("PCMenus.refreshMenu(6)");
    EXPECT_EQ(ask("PCMenus.itemState(76)"), "e-v");

    // Rotate and undo through the menus; the catalog keeps the turn.
    const QString factsBefore = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");
    ask("PCMenus.refreshMenu(2)");
    ASSERT_EQ(ask("PCMenus.itemState(37)"), "e v") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCMenus.triggerItem(37)"), "true");
    const QString turned = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");
    EXPECT_NE(turned, factsBefore);
    EXPECT_EQ(turned.section(' ', 0, 0), "6") << turned.toStdString();
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.itemState(14)"), "e v");
    ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true");
    // Back as it was (a photo without an orientation is upright).
    const QString back = ask("PCPlugin.storedFacts(" + quoted(jpeg) + ")");
    EXPECT_EQ(back.section(' ', 0, 0).replace('0', '1'), factsBefore.section(' ', 0, 0).replace('0', '1'));
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    ask("PCMenus.refreshMenu(1)");
    EXPECT_EQ(ask("PCMenus.itemState(15)"), "e v") << "undone, redoable";

    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty() && qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb")) {
        for (const auto& m : {std::make_pair(0, "edit-file-menu"), std::make_pair(11, "edit-layer-menu")}) {
            EXPECT_TRUE(waitFor(QString("PCMenus.popupMenu(%1)").arg(m.first), "true", 5000));
            QThread::msleep(700);
            EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/" + m.second + ".png"}), 0);
            ask("PCMenus.closeMenus()");
        }
    }

    // Every enabled entry: no "not built" answer but the listed ones.
    std::vector<menusweep::Item> items;
    for (int m : {0, 1, 11, 2, 9, 4, 3, 6, 8}) {
        ask(QString("PCMenus.refreshMenu(%1)").arg(m));
        for (const menusweep::Item& item :
             menusweep::parseTable(ask(QString("PCMenus.menuTable(%1)").arg(m))))
            items.push_back(item);
    }
    const std::vector<menusweep::Allowed> allowed = {
        {"KMFPluginBase::onBrowseOnlineHelp", "the product's web site (not available, README)"},
        {"KMFPluginBase::onVideoTutorials", "the product's web site (not available, README)"},
        {"KMFPluginBase::onProvideFeedback", "the product's web site (not available, README)"},
        {"KMFPluginBase::onHelpImproveTessolProducts", "the product's web site (not available, README)"},
        {"KMFPluginBase::onCheckForUpdates", "the update service (not available, README)"},
        {"KMFHost::showLernix",
         "our own learning pages, not staged where this run looks for them (\"no page\")"},
    };
    // Entries that end the run, leave the window's state or open the
    // platform's dialogs are not tried here; rotate was tried above.
    const QStringList skip = {
        "onQuit", "KMFPluginBase::toggleMinimizeScreen", "KMFPluginBase::toggleZoomScreen",
        "KMFPluginBase::toggleFullScreen", "KMFPluginBase::onPreferences", "KMFHost::showKeyboardShortcuts",
        "KMFPluginBase::onPrint", "onManageExtras", "rotate90CW", "rotate90CCW", "deleteLayer",
        // the chooser and the trash have tests of their own
        "addLayersFromFiles", "onDelete", "KMFHost::setDualModeShown", "KMFHost::setDualModeFullScreen"};
    const menusweep::Outcome outcome = menusweep::sweep(
        items,
        [](int id) {
            for (int m : {0, 1, 11, 2, 9, 4, 3, 6, 8})
                ask(QString("PCMenus.refreshMenu(%1)").arg(m));
            if (ask(QString("PCMenus.itemState(%1)").arg(id)).startsWith('e'))
                ask(QString("PCMenus.triggerItem(%1)").arg(id));
        },
        allowed, skip);
    for (const QString& line : outcome.allowedNotBuilt)
        std::cout << "waits: " << line.toStdString() << "\n";
    EXPECT_GT(outcome.tried, 10);
    EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();

    // Back in browse: browse's menus again, none of the edit module's.
    backToBrowse();
    EXPECT_TRUE(waitFor("BRMenus.menuBarTitles().join(',')", browseBar));
    EXPECT_EQ(ask("PCMenus.menuBarTitles().join(',')"), browseBar);
    quit(app);
}

// The edit module's menus as a new user meets them with a photo open: every
// entry a user can reach answers in the window (a dialog, a notice, a
// change of the photo, its layers, tabs, view, undo steps or menus), and
// every entry that is off says why in its tooltip.
TEST(EditModule, EveryMenuEntryAnswersInTheWindowOrSaysWhyItIsOff) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-menu-sweep");
    copyPhotos(photos, 2);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QList<int> menus = {0, 1, 11, 2, 9, 4, 3, 6, 8};
    QStringList ids;
    for (int m : menus)
        ids << QString::number(m);
    const QString refresh = "[" + ids.join(',') + "].forEach(function(m) { PCMenus.refreshMenu(m); })";
    // What a user sees of the window and the photo.
    const QString seen =
        "(function() { " + refresh + "; var t = [" + ids.join(',') +
        "].map(function(m) { return PCMenus.menuTable(m); });"
        " t.push(PCPlugin.documentState(), PCPlugin.shownKey(), PCPlugin.undoCount(),"
        "  PCPlugin.selectedTab(), PCPlugin.effectsPanes().join(','), PCPlugin.layerRows().join(','),"
        "  PCPlugin.canvasState(), PCPlugin.displayMode(), PCPlugin.hasUnsavedChanges(),"
        "  PCPlugin.copyBufferSize(), PCPlugin.quickViewState(), PCPlugin.viewMagnification(),"
        "  SXMainWindow.files.currentModuleID(), SXMainWindow.fullScreen, SXMainWindow.windowTitle,"
        "  SXMainWindow.rightBumperButtons('modules').join(','), SXTools.navigatorRoom(), notice());"
        " return t.join('|'); })()";
    // With the photo open alone, then with the filmstrip shown and both
    // photos selected in it.
    for (const int selected : {1, 2}) {
        SCOPED_TRACE(std::to_string(selected) + " selected");
        if (selected == 2) {
            ask(refresh);
            ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
            ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "2"));
            ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1, true)"), "true");
            ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000));
            // The strip's right-click menu: its entries that are off say why.
            const QString off = ask("SXMainWindow.filmstripMenuOffEntries().join('\\n')");
            QStringList silentStrip;
            for (const QString& row : off.split('\n'))
                if (!row.isEmpty() && row.section('|', 1).isEmpty()) silentStrip << row.section('|', 0, 0);
            EXPECT_TRUE(silentStrip.isEmpty())
                << "the filmstrip's menu: " << silentStrip.join(", ").toStdString();
            // Its Delete is Edit > Delete's: on for the strip's selection.
            EXPECT_EQ(ask("SXMainWindow.filmstripMenuEntries().indexOf('Delete|e') >= 0"), "true")
                << ask("SXMainWindow.filmstripMenuEntries().join(',')").toStdString();
        }
        std::vector<menusweep::Item> items;
        for (int m : menus) {
            ask(QString("PCMenus.refreshMenu(%1)").arg(m));
            for (const menusweep::Item& item :
                 menusweep::parseTable(ask(QString("PCMenus.menuTable(%1)").arg(m))))
                items.push_back(item);
        }
        // Entries that are off say why.
        QStringList silentOff;
        for (const menusweep::Item& item : items) {
            if (item.enabled || !item.visible || item.id < 0) continue;
            const QString why = ask(QString("PCMenus.itemToolTip(%1)").arg(item.id));
            if (why.isEmpty()) silentOff << QString("%1 %2 (%3)").arg(item.id).arg(item.text, item.command);
        }
        EXPECT_TRUE(silentOff.isEmpty()) << "off without saying why:\n" << silentOff.join("\n").toStdString();

        const std::vector<menusweep::Allowed> allowed = {
            {"KMFPluginBase::onBrowseOnlineHelp", "the product's web site (not available, README)"},
            {"KMFPluginBase::onVideoTutorials", "the product's web site (not available, README)"},
            {"KMFPluginBase::onProvideFeedback", "the product's web site (not available, README)"},
            {"KMFPluginBase::onHelpImproveTessolProducts", "the product's web site (not available, README)"},
            {"KMFPluginBase::onCheckForUpdates", "the update service (not available, README)"},
            {"KMFHost::showLernix",
             "our own learning pages, not staged where this run looks for them (\"no page\")"},
        };
        // Entries that end the run, leave the module or the window's state, or
        // take the photo away have tests of their own.
        const QStringList skip = {"onQuit",
                                  "KMFPluginBase::toggleMinimizeScreen",
                                  "KMFPluginBase::toggleZoomScreen",
                                  "KMFPluginBase::toggleFullScreen",
                                  "KMFPluginBase::onPreferences",
                                  "KMFHost::showKeyboardShortcuts",
                                  "KMFPluginBase::onPrint",
                                  "onManageExtras",
                                  "deleteLayer",
                                  "addLayersFromFiles",
                                  "onDelete",
                                  "KMFHost::setDualModeShown",
                                  "KMFHost::setDualModeFullScreen"};
        const menusweep::Outcome outcome =
            menusweep::sweep(items,
                             [&](int id) {
                                 ask(refresh);
                                 if (ask(QString("PCMenus.itemState(%1)").arg(id)).startsWith('e'))
                                     ask(QString("PCMenus.triggerItem(%1)").arg(id));
                             },
                             allowed, skip, {},
                             {seen,
                              {},
                              [&](int id) {
                                  ask(refresh);
                                  return ask(QString("PCMenus.itemState(%1)").arg(id)).mid(1, 1) == "c";
                              },
                              {}});
        std::cout << "tried " << outcome.tried << "\n";
        for (const QString& line : outcome.allowedNotBuilt)
            std::cout << "waits: " << line.toStdString() << "\n";
        EXPECT_GT(outcome.tried, 10);
        EXPECT_TRUE(outcome.notBuilt.isEmpty()) << outcome.notBuilt.join("\n").toStdString();
        EXPECT_TRUE(outcome.onlyLogged.isEmpty()) << outcome.onlyLogged.join("\n").toStdString();
    }
    backToBrowse();
    quit(app);
}

// With the diagnostics switch "debugui" on, File > Save Proxy Jpeg2000...
// writes a half-size layered photo where the user says, and Save VXPhoto...
// the photo as a layered photo beside it. A cancelled quality
// dialog asks for no file; a Cancel in the "Saving" progress leaves no file
// (nor a temporary) and the next save goes on as usual; the open photo
// stays as it was.
TEST(EditModule, SaveProxyWritesAHalfSizeLayeredPhotoAndACancelLeavesNoFile) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-proxy");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString config =
        qEnvironmentVariable("XDG_CONFIG_HOME") + "/" + QFileInfo(AppHost::executable()).completeBaseName();
    ASSERT_TRUE(QDir().mkpath(config));
    const QString diagnostics = config + "/diagnostics.ini";
    {
        QFile file(diagnostics);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[process_module]\ndebugui=1\n");
    }
    // The other tests of the program run without the developer entries.
    struct Remove {
        QString path;
        ~Remove() { QFile::remove(path); }
    } remove{diagnostics};
    const QMap<QString, QByteArray> before = hashesUnder(photos);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_NO_FATAL_FAILURE(enterEdit(jpeg));
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ask("PCMenus.refreshMenu(0)");
    ASSERT_EQ(ask("PCMenus.itemText(10)"), "Save Proxy Jpeg2000...");
    ASSERT_EQ(ask("PCMenus.itemState(11)"), "e v");
    ASSERT_EQ(ask("PCMenus.itemState(10)"), "e v");
    const QString proxy = photos + "/proxy";

    // The quality dialog dismissed: no file dialog follows.
    ask("SXMainWindow.files.takeShownDialogs()");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(proxy) + "])");
    ASSERT_EQ(ask("PCMenus.triggerItem(10)"), "true");
    EXPECT_FALSE(ask("SXMainWindow.files.takeShownDialogs().join('|')").contains("Save Proxy"));
    EXPECT_EQ(hashesUnder(photos), before);

    // Cancel pressed while the proxy is made: nothing under the folder.
    ask("SXMainWindow.files.answerValueDialogs([80])");
    ASSERT_EQ(ask("duringNextProgress('BRController.cancelRunningProgress()')"), "true");
    ASSERT_EQ(ask("PCMenus.triggerItem(11)"), "true");
    EXPECT_EQ(ask("progressExpressionResult()"), "true") << "the progress ran with its Cancel";
    EXPECT_TRUE(ask("SXMainWindow.files.takeShownDialogs().join('|')").contains("Save Proxy"));
    EXPECT_EQ(hashesUnder(photos), before);
    ask("duringNextProgress(null)");

    // Again, not cancelled: the proxy is the photo at half its size.
    ask("SXMainWindow.files.answerValueDialogs([80])");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(proxy) + "])");
    ASSERT_EQ(ask("PCMenus.triggerItem(10)"), "true");
    ASSERT_TRUE(QFileInfo::exists(proxy + ".vxphoto")) << AppHost::logText().toStdString();
    const QSize full = QImage(jpeg).size();
    const QImage half = readWithTheApplicationsReader(proxy + ".vxphoto");
    EXPECT_LE(std::abs(half.width() - full.width() / 2), 1) << half.width();
    EXPECT_LE(std::abs(half.height() - full.height() / 2), 1) << half.height();
    // The same picture (the photo is small: compared at its own size).
    const QImage shown = readWithTheApplicationsReader(jpeg);
    const QImage grown = half.scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    EXPECT_GT(greyCorrelation(grown, shown), 0.9);
    EXPECT_LT(greyCorrelation(grown, shown.mirrored(false, true)), 0.5);
    // File > Save VXPhoto...: the photo as a layered photo beside it, at
    // its full size; the photo itself stays as it was.
    ask("PCMenus.refreshMenu(0)");
    ASSERT_EQ(ask("PCMenus.itemState(12)"), "e v");
    ASSERT_EQ(ask("PCMenus.triggerItem(12)"), "true");
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(QFileInfo::exists(layered)) << AppHost::logText().toStdString();
    EXPECT_EQ(readWithTheApplicationsReader(layered).size(), shown.size());
    QMap<QString, QByteArray> after = hashesUnder(photos);
    after.remove("proxy.vxphoto");
    after.remove("photo 000.vxphoto");
    EXPECT_EQ(after, before) << "only the proxy and the layered photo were added";
    EXPECT_EQ(ask("PCPlugin.documentState()"), "ready");
    quit(app);
}

// A colour-fill layer shows the colour chosen in the colour dialog as that
// colour in sRGB (a mid colour, which a working-space mix-up would shift),
// and Edit Color Fill changes it the same way.
TEST(EditModule, AColorFillLayerShowsTheChosenSRGBColour) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-fill-colour");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    const QString dir = folderUnderTmp("edit-fill-colour-grabs");
    const struct {
        const char* colour;
        int r, g, b;
    } colours[] = {{"#c87838", 0xc8, 0x78, 0x38}, {"#3c64a0", 0x3c, 0x64, 0xa0}};
    ask("answerDialog({button: 'Add Layer'})");
    for (size_t i = 0; i < std::size(colours); ++i) {
        const auto& c = colours[i];
        ask(QString("SXMainWindow.files.answerValueDialogs(['%1'])").arg(c.colour));
        if (i == 0)
            ASSERT_EQ(ask("PCPlugin.clickLayerButton('colorfill')"), "true");
        else
            ASSERT_EQ(ask("PCPlugin.doubleClickLayerRow(0)"), "true");
        const QString path = dir + QString("/fill-%1.png").arg(i);
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(path) + ")"), "true");
        const QList<double> mean = meanRGB(QImage(path));
        EXPECT_NEAR(mean[0], c.r, 4) << c.colour;
        EXPECT_NEAR(mean[1], c.g, 4) << c.colour;
        EXPECT_NEAR(mean[2], c.b, 4) << c.colour;
    }
    ask("SXMainWindow.files.answerValueDialogs([])");
    ask("answerDialog(null)");

    // Kept and opened again: the same colour.
    backToBrowse();
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000))
        << AppHost::logText().toStdString();
    enterEdit(layered);
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/reopened.png") + ")"), "true");
    const QList<double> reopened = meanRGB(QImage(dir + "/reopened.png"));
    EXPECT_NEAR(reopened[0], 0x3c, 4);
    EXPECT_NEAR(reopened[1], 0x64, 4);
    EXPECT_NEAR(reopened[2], 0xa0, 4);
    backToBrowse();

    // On a new canvas (made in the edit working space) too.
    const QString id = ask("(BRMenus.refreshMenu(0), BRMenus.menuTable(0).split('\\n').filter(function(r) {"
                           " return r.split('|')[1].indexOf('New Canvas') == 0; }).map(function(r) {"
                           " return r.split('|')[0]; }).join(','))");
    ASSERT_FALSE(id.isEmpty() || id.contains(','));
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(id)), "true");
    ask("answerDialog(null)");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    ask("answerDialog({button: 'Add Layer'})");
    ask("SXMainWindow.files.answerValueDialogs(['#c87838'])");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('colorfill')"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/canvas.png") + ")"), "true");
    const QList<double> canvas = meanRGB(QImage(dir + "/canvas.png"));
    EXPECT_NEAR(canvas[0], 0xc8, 4);
    EXPECT_NEAR(canvas[1], 0x78, 4);
    EXPECT_NEAR(canvas[2], 0x38, 4);
    quit(app);
}

// View > Preset Browser switches the browser's view and columns and its
// check marks follow the browser; Window > Open Quick View Browser opens the
// quick view of the Presets tab, which lists what the browser lists and
// enters a category in both; Edit > Delete asks, sends the open photo to
// the trash and goes on with the next photo of browse, and after the last
// one back to browse.
TEST(EditModule, PresetBrowserViewsQuickViewAndDeleteRunFromTheMenus) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-views-delete");
    copyPhotos(photos, 2);
    const QString first = photos + "/photo 000.jpg", second = photos + "/photo 001.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(first);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));

    const auto browserStates = [] {
        ask("PCMenus.refreshMenu(3)");
        QStringList states;
        for (int id : {44, 45, 46, 47, 48})
            states << ask(QString("PCMenus.itemState(%1)").arg(id));
        return states.join(' ');
    };
    const struct {
        int entry;
        const char* states;
        int viewMode;
    } steps[] = {
        {45, "e-v ecv", 1},
        {48, "e-v ecv e-v e-v ecv", 1},
        {44, "ecv e-v e-v e-v ecv", 0},
        {46, "ecv e-v ecv e-v e-v", 0},
        {47, "ecv e-v e-v ecv e-v", 0},
    };
    for (const auto& step : steps) {
        ASSERT_EQ(ask(QString("PCMenus.triggerItem(%1)").arg(step.entry)), "true") << step.entry;
        EXPECT_TRUE(browserStates().startsWith(QString::fromLatin1(step.states)))
            << step.entry << " " << browserStates().toStdString();
        EXPECT_EQ(ask("PresetBrowser.viewMode()"), QString::number(step.viewMode)) << step.entry;
    }

    // A preset of the user's, in a category of its own.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0")
        << AppHost::logText().toStdString();
    ask("SXMainWindow.files.answerValueDialogs([{name: 'Grey', newCategory: 'Looks'}])");
    ASSERT_EQ(ask("PCPlugin.clickSavePreset()"), "true");
    ask("SXMainWindow.files.answerValueDialogs([])");
    ASSERT_EQ(ask("PCPlugin.lastSavedPreset()"), "Grey") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");

    // The quick view of the Presets tab: what the browser lists, at its top.
    ASSERT_EQ(ask("PresetBrowser.showTab()"), "true");
    ask("PresetBrowser.showTopLevel()");
    const QStringList categories = ask("PresetBrowser.categories().join('|')").split('|', Qt::SkipEmptyParts);
    ASSERT_FALSE(categories.isEmpty());
    ask("PCMenus.refreshMenu(6)");
    ASSERT_EQ(ask("PCMenus.itemState(75)"), "e v") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.quickViewState()"), "");
    ASSERT_EQ(ask("PCMenus.triggerItem(75)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.quickViewState().length > 0", "true"));
    EXPECT_EQ(
        ask("PCPlugin.quickViewState()"),
        "Presets: " +
            (categories + ask("PresetBrowser.presets().join('|')").split('|', Qt::SkipEmptyParts)).join('|'));
    // Open, it is not offered again.
    ask("PCMenus.refreshMenu(6)");
    EXPECT_EQ(ask("PCMenus.itemState(75)"), "- v");
    const int looks = int(categories.indexOf("Looks"));
    ASSERT_GE(looks, 0) << categories.join('|').toStdString();
    ASSERT_EQ(ask(QString("PCPlugin.activateQuickViewRow(%1)").arg(looks)), "true");
    EXPECT_EQ(ask("PresetBrowser.currentCategory()"), "Looks");
    EXPECT_EQ(ask("PCPlugin.quickViewState()"), "Looks: " + ask("PresetBrowser.presets().join('|')"));
    const QString shots = qEnvironmentVariable("SCALORA_SHOT_DIR");
    if (!shots.isEmpty() && qEnvironmentVariable("SCALORA_TEST_APP_PLATFORM") == QLatin1String("xcb")) {
        QThread::msleep(700);
        EXPECT_EQ(QProcess::execute("import", {"-window", "root", shots + "/edit-quick-view.png"}), 0);
    }

    // Delete: the filmstrip shows the photo; the question's Delete sends it
    // to the trash and the next photo opens.
    ask("PCMenus.refreshMenu(3)");
    if (!ask("PCMenus.itemState(51)").contains('c')) ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true");
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.itemState(21)"), "e v") << AppHost::logText().toStdString();
    const QString openKey = ask("PCPlugin.shownKey()");
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/";
    ask("answerDialog({button: 'Cancel'})");
    ASSERT_EQ(ask("PCMenus.triggerItem(21)"), "true");
    EXPECT_TRUE(QFile::exists(first)) << "cancelled: nothing deleted";
    EXPECT_EQ(ask("PCPlugin.shownKey()"), openKey);
    ask("answerDialog({button: 'Delete'})");
    ASSERT_EQ(ask("PCMenus.triggerItem(21)"), "true");
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_TRUE(QFile::exists(trash + "photo 000.jpg"));
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(openKey) + " && PCPlugin.documentState()", "ready", 60000))
        << AppHost::logText().toStdString();
    // The last photo: back to browse.
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.itemState(21)"), "e v");
    ASSERT_EQ(ask("PCMenus.triggerItem(21)"), "true");
    ask("answerDialog(null)");
    EXPECT_FALSE(QFile::exists(second));
    EXPECT_TRUE(QFile::exists(trash + "photo 001.jpg"));
    EXPECT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.documentState()"), "none");
    quit(app);
}

// File > Canvas Size on a photo of one layer: the canvas grows around the
// photo (its content centred, the new border transparent), one "Resize
// Canvas" step that undo takes back; kept, leaving writes a layered photo
// of the new canvas beside the JPEG, which stays as it was.
TEST(EditModule, CanvasSizeGrowsTheCanvasAroundThePhotoAndIsSavedLayered) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-canvas");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    QFile original(jpeg);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    const QByteArray bytes = original.readAll();
    original.close();
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-canvas-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    const QString opened = ask("PCPlugin.canvasState()");
    const QStringList parts = opened.split(' ');
    ASSERT_EQ(parts.size(), 4) << opened.toStdString();
    const int width = parts[0].toInt(), height = parts[2].toInt();
    ASSERT_GT(width, 0);
    EXPECT_EQ(parts[3], "0,0");
    const QImage before = grab("before");
    const int steps = ask("PCPlugin.undoCount()").toInt();

    // The menu entry runs the dialog; cancelled, nothing changes.
    ask("PCMenus.refreshMenu(0)");
    ASSERT_TRUE(ask("PCMenus.itemState(3)").startsWith('e')) << ask("PCMenus.itemState(3)").toStdString();
    ask("answerDialog({button: 'reject'})");
    ASSERT_EQ(ask("PCMenus.triggerItem(3)"), "true");
    ask("answerDialog(null)");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);

    // A canvas 200 pixels wider and 100 taller.
    ASSERT_EQ(ask(QString("PCPlugin.changeCanvasSize(%1, %2, 300, 1)").arg(width + 200).arg(height + 100)),
              "0");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Resize Canvas");
    EXPECT_EQ(ask("PCPlugin.canvasState()"), QString("%1 x %2 100,50").arg(width + 200).arg(height + 100));
    const QImage wider = grab("wider");
    ASSERT_FALSE(wider.isNull());
    // The view shows the new proportions, the photo in the middle and the
    // border transparent.
    EXPECT_NEAR(double(wider.width()) / wider.height(), double(width + 200) / (height + 100), 0.02);
    EXPECT_EQ(qAlpha(wider.pixel(1, 1)), 0);
    EXPECT_EQ(qAlpha(wider.pixel(wider.width() / 2, wider.height() / 2)), 255);
    // Undone, the photo shows as it opened; redone, as made.
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.canvasState()"), opened);
    EXPECT_EQ(grab("undone"), before);
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_EQ(ask("PCPlugin.canvasState()"), QString("%1 x %2 100,50").arg(width + 200).arg(height + 100));

    // Kept: leaving writes the layered photo of the new canvas.
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    const QString layered = photos + "/photo 000.vxphoto";
    ASSERT_TRUE(QFile::exists(layered)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000));
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), bytes);
    // Opened again, the layered photo shows its canvas with the photo where
    // it was put.
    enterEdit(layered);
    EXPECT_EQ(ask("PCPlugin.canvasState()"), QString("%1 x %2 100,50").arg(width + 200).arg(height + 100));
    EXPECT_EQ(grab("reopened").size(), wider.size());
    // A crop cuts the canvas, not the photo lying on it: the left side in
    // to just before the photo keeps a strip of the border to its left and
    // the border to its right.
    const int left = 100 - 4;
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask(QString("SXTools.drag([0.5, %1, %2, %1], '')").arg(height / 2 + 50).arg(left)), "true");
    ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    const QImage cut = grab("cut");
    ASSERT_FALSE(cut.isNull());
    EXPECT_NEAR(double(cut.width()) / cut.height(), double(width + 200 - left) / (height + 100), 0.03);
    EXPECT_EQ(qAlpha(cut.pixel(1, cut.height() / 2)), 0);
    EXPECT_EQ(qAlpha(cut.pixel(cut.width() * 6 / (width + 200 - left), cut.height() / 2)), 255);
    EXPECT_EQ(qAlpha(cut.pixel(cut.width() - 1, cut.height() / 2)), 0);
    backToBrowse();
    quit(app);
}

// Browse's File > New Canvas... in the suite: the dialog writes an empty
// layered photo in the folder browse shows, which opens in the edit module
// as one transparent layer; cancelled, nothing is written and browse stays.
TEST(EditModule, BrowsesNewCanvasOpensAnEmptyLayeredPhotoInTheEditModule) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-new-canvas");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    const QString id = ask("(BRMenus.refreshMenu(0), BRMenus.menuTable(0).split('\\n').filter(function(r) {"
                           " return r.split('|')[1].indexOf('New Canvas') == 0; }).map(function(r) {"
                           " return r.split('|')[0]; }).join(','))");
    ASSERT_FALSE(id.isEmpty() || id.contains(',')) << ask("BRMenus.menuTable(0)").toStdString();
    EXPECT_TRUE(ask(QString("BRMenus.itemState(%1)").arg(id)).startsWith('e'));
    auto canvases = [&] { return QDir(photos).entryList({"*.vxphoto"}, QDir::Files); };

    ask("answerDialog({button: 'reject'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(id)), "true");
    ask("answerDialog(null)");
    EXPECT_TRUE(canvases().isEmpty());
    EXPECT_EQ(ask("BRController.isControllerActive()"), "true");

    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(id)), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(canvases().size(), 1) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.layerRows().length"), "1");
    const QString dir = folderUnderTmp("edit-new-canvas-grabs");
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/canvas.png") + ")"), "true");
    const QImage canvas(dir + "/canvas.png");
    ASSERT_FALSE(canvas.isNull());
    EXPECT_EQ(qAlpha(canvas.pixel(canvas.width() / 2, canvas.height() / 2)), 0) << "transparent";

    // Left without a layer, it asks first: Cancel stays with the canvas
    // (its file kept), "Delete File" sends the file to the trash and
    // leaves.
    const QString question = "Please add a layer before you close the file.";
    const QString file = photos + "/" + canvases().value(0);
    ask("answerDialog({button: 'Cancel'})");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    ask("answerDialog(null)");
    EXPECT_EQ(AppHost::logText().count(question), 1) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.documentState()"), "ready");
    EXPECT_TRUE(QFile::exists(file));
    ask("answerDialog({button: 'Delete File'})");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    ask("answerDialog(null)");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(AppHost::logText().count(question), 2);
    EXPECT_FALSE(QFile::exists(file));
    const QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/";
    EXPECT_TRUE(QFile::exists(trash + QFileInfo(file).fileName())) << "undoable, not gone for good";

    // Quitting from another empty canvas asks nothing and leaves its file
    // as it was written.
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(id)), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(canvases().size(), 1) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    const QString second = photos + "/" + canvases().value(0);
    auto readAll = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray written = readAll(second);
    ask("SXMainWindow.close()");
    app.waitForExit(30000);
    EXPECT_EQ(AppHost::logText().count(question), 2) << AppHost::logText().toStdString();
    EXPECT_TRUE(QFile::exists(second));
    EXPECT_EQ(readAll(second), written);
}

// Layer > Filters on a new user's photo with the project's test filters in
// the plug-in folder: a filter run in the host program ("Invert") and one
// run in this process ("TOPAZ SHARPEN AI...") each put the inverted photo in
// a new layer above the target, one undo step named after the filter.
TEST(EditModule, LayerFiltersRunAFilterIntoANewLayerAsOneStep) {
    freshProfile();
    const QString plugins = qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/Photavia/PhotoshopPlugins";
    ASSERT_TRUE(QDir().mkpath(plugins));
    ASSERT_TRUE(QFile::copy(SCALORA_TEST_FILTERS, plugins + "/Scalora Test Filters.8bf"));
    const QString photos = folderUnderTmp("edit-filters");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-filters-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    ask("PCMenus.refreshMenu(11)");
    const QString layerMenu = ask("PCMenus.menuTable(11)");
    EXPECT_TRUE(layerMenu.contains("|Invert||e v|runFilterPlugin")) << layerMenu.toStdString();
    EXPECT_FALSE(layerMenu.contains("No Filters Found"));
    const QImage before = grab("before");
    const QString name = ask("PCPlugin.layerRows().join('|')").mid(1);

    struct Case {
        const char* filter;
        const char* kind;
    };
    for (const Case& run : {Case{"Invert", "out of process"}, Case{"TOPAZ SHARPEN AI...", "in process"}}) {
        SCOPED_TRACE(run.kind);
        const int steps = ask("PCPlugin.undoCount()").toInt();
        ask("answerDialog({button: 'Add Layer'})");
        ASSERT_EQ(ask(QString("PCMenus.triggerPath(11, 'Filters/Scalora Tests/%1')").arg(run.filter)),
                  "true");
        ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1), 60000))
            << AppHost::logText().toStdString();
        ask("answerDialog(null)");
        EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name + " copy|" + name);
        EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), run.filter);
        const QImage filtered = grab("filtered");
        ASSERT_EQ(filtered.size(), before.size());
        // Inverted (in the working space): where the photo is light the
        // view is dark, pixel by pixel.
        EXPECT_LT(greyCorrelation(filtered, before), -0.8);
        shot(QString("edit-module-filter-%1").arg(steps));
        // Undone, the photo is one layer again and looks as it did.
        ASSERT_EQ(ask("PCPlugin.undo()"), "0");
        EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*" + name);
        EXPECT_EQ(grab("undone"), before);
    }
    // On a photo cropped and turned a little the new layer lies over the
    // photo as it shows, not cropped and turned once more.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXTools.drag([95.5, 32, 70, 32], '')"), "true");
    ASSERT_EQ(ask("SXTools.drag([0.5, 20, 14, 20], '')"), "true");
    ASSERT_EQ(ask("SXTools.drag([76, 56, 78, 44], '')"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
    ASSERT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    const QImage cropped = grab("cropped");
    ASSERT_LT(cropped.width(), before.width());
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCMenus.triggerPath(11, 'Filters/Scalora Tests/TOPAZ SHARPEN AI...')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1), 60000))
        << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    const QImage filtered = grab("cropped-filtered");
    ASSERT_EQ(filtered.size(), cropped.size());
    EXPECT_LT(greyCorrelation(filtered, cropped), -0.8);
    // A name no filter has runs nothing.
    EXPECT_EQ(ask("PCMenus.triggerPath(11, 'Filters/Scalora Tests/Nothing')"), "false");
    backToBrowse();
    quit(app);
}

// The Transform tool on a new user's photo: keys and the bar's buttons
// change the layer, Apply is one "Transform Layer" step that undo takes back
// to the same view, and leaving keeps the transformed photo as a layered
// photo.
TEST(EditModule, TheTransformToolsApplyIsOneStepAndLeavingKeepsALayeredPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-transform");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-transform-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("SXTools.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    // Transform: the view with the tool's frame, before and after.
    ASSERT_EQ(ask("SXTools.selectTool(35)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2tr");
    const QImage before = grab("before");
    EXPECT_TRUE(ask("SXTools.toolState()").contains("\"frame\":[["));
    // Nothing changed: Apply pushes nothing.
    EXPECT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "false");
    ASSERT_EQ(ask("SXTools.key(" + QString::number(Qt::Key_Right) + ", '', true)"), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mFlipHorizontalButton')"), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Transform Layer");
    EXPECT_EQ(ask("SXTools.undoTexts().length"), "1");
    // The pointer went to the bar and Apply disabled itself: the frame stays
    // and the keys still go to the view.
    const QString applied = ask("SXTools.toolState()");
    EXPECT_TRUE(applied.contains("\"frame\":[[") && applied.contains("\"frameShown\":true"))
        << applied.toStdString();
    EXPECT_EQ(ask("SXTools.viewHasFocus()"), "true");
    const QString o = ask("SXTools.layerOrientation()");
    EXPECT_TRUE(o.contains("\"flipH\":true") && o.contains("\"dx\":1")) << o.toStdString();
    const QImage flipped = grab("flipped");
    EXPECT_NE(flipped, before);
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_EQ(grab("unflipped"), before);
    ASSERT_EQ(ask("SXTools.redo()"), "true");

    // Leaving keeps the changes as a layered photo beside the JPEG.
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    EXPECT_TRUE(QFile::exists(photos + "/photo 000.vxphoto")) << AppHost::logText().toStdString();
    quit(app);
}

// Text on the photo as a new user puts it there: the Text tool opens a box
// reading "Text" at once; a typed headline, Bold and a background from the
// bar and Duplicate are one step each with their own texts, the text is in
// the view's pixels, and undo takes a step back. What the bar set is what
// the next box starts with, after a restart too.
TEST(EditModule, TextBoxesAreStepsInTheViewAndTheBarsChoicesAreRemembered) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-text");
    copyPhotos(photos, 2);
    const QString dir = folderUnderTmp("edit-text-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("SXTools.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto boxes = [] { return QJsonDocument::fromJson(ask("SXTools.textBoxes()").toUtf8()).object(); };
    {
        AppHost app({photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        enterEdit(photos + "/photo 000.jpg");
        const QImage before = grab("before");
        ASSERT_EQ(ask("SXTools.selectTool(36)"), "true");
        EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTte");
        ASSERT_TRUE(waitFor("JSON.parse(SXTools.textBoxes()).state", "4"));
        ASSERT_EQ(ask("SXTools.typeText('Headline')"), "true");
        shot("text-editing");
        ASSERT_EQ(ask("SXTools.acceptEdit()"), "true");
        QJsonObject state = boxes();
        EXPECT_EQ(state.value("state").toInt(), 3);
        ASSERT_EQ(state.value("boxes").toArray().size(), 1);
        EXPECT_EQ(state.value("boxes").toArray().at(0).toObject().value("text").toString(), "Headline");
        ASSERT_EQ(ask("SXTools.clickBarButton('mBoldButton')"), "true");
        ASSERT_EQ(ask("SXTools.clickBarButton('mBackgroundFillCheck')"), "true");
        const QImage written = grab("written");
        EXPECT_LT(greyCorrelation(written, before), 0.999);
        ASSERT_EQ(ask("SXTools.clickBarButton('mDuplicateButton')"), "true");
        EXPECT_EQ(ask("SXTools.undoTexts().join('|')"), "Text Added|Text Edited|Text Edited|Text Duplicated");
        state = boxes();
        ASSERT_EQ(state.value("boxes").toArray().size(), 2);
        EXPECT_EQ(state.value("boxes").toArray().at(1).toObject().value("text").toString(), "Headline");
        ASSERT_EQ(ask("SXTools.undo()"), "true");
        EXPECT_EQ(boxes().value("boxes").toArray().size(), 1);
        ask("answerDialog({button: 'Okay'})");
        backToBrowse();
        ask("answerDialog(null)");
        quit(app);
    }
    AppHost again({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(again, photos));
    enterEdit(photos + "/photo 001.jpg");
    ASSERT_EQ(ask("SXTools.selectTool(36)"), "true");
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.textBoxes()).state", "4"));
    ASSERT_EQ(ask("SXTools.typeText('Second')"), "true");
    ASSERT_EQ(ask("SXTools.acceptEdit()"), "true");
    const QString html = boxes().value("boxes").toArray().at(0).toObject().value("html").toString();
    EXPECT_TRUE(html.contains("font-weight:600")) << html.toStdString(); // bold
    EXPECT_EQ(ask("SXTools.barChecked('mBoldButton')"), "true");
    EXPECT_EQ(ask("SXTools.barChecked('mBackgroundFillCheck')"), "true");
    quit(again);
}

// Text on a photo flipped with the Transform tool reads as on the photo
// unflipped, where it was placed, in the view and in the written file (it
// was drawn into the photo's pixels and came out mirrored with them): the
// text's pixels on the flipped photo are those on the unflipped one, not
// their mirror image.
TEST(EditModule, TextOnAPhotoFlippedWithTheTransformToolReadsAsOnThePhotoUnflipped) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-text-flipped");
    const QString photo = photos + "/rocket.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_rocket.jpg", photo));
    const QString dir = folderUnderTmp("edit-text-flipped-grabs");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photo);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB32);
    };
    auto exported = [&](const QString& name) {
        const QString path = dir + "/" + name + ".tif";
        ask("SXMainWindow.files.answerSaveDialogs([" + quoted(path) + "])");
        ask("PCMenus.refreshMenu(0)");
        EXPECT_EQ(ask("PCMenus.triggerItem(4)"), "true"); // File > Quick Export
        return readWithTheApplicationsReader(path).convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = grab("before");
    ASSERT_EQ(ask("SXTools.selectTool(36)"), "true");
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.textBoxes()).state", "4"));
    ASSERT_EQ(ask("SXTools.typeText('Headline')"), "true");
    ASSERT_EQ(ask("SXTools.acceptEdit()"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    const QImage upright = grab("upright");
    const QImage uprightFile = exported("upright");
    ASSERT_EQ(ask("SXTools.selectTool(35)"), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mFlipHorizontalButton')"), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    const QImage flipped = grab("flipped");
    const QImage flippedFile = exported("flipped");
    const QImage original = QImage(photo).convertToFormat(QImage::Format_RGB32);

    // Where a picture differs from the same picture without the text.
    auto ink = [](const QImage& with, const QImage& without) {
        std::vector<bool> mask;
        if (with.size() != without.size()) return mask;
        for (int y = 0; y < with.height(); ++y)
            for (int x = 0; x < with.width(); ++x) {
                const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                mask.push_back(std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                         std::abs(qBlue(a) - qBlue(b))}) > 60);
            }
        return mask;
    };
    auto mirrorMask = [](const std::vector<bool>& mask, int width) {
        std::vector<bool> out(mask.size());
        for (size_t i = 0; i < mask.size(); ++i) {
            const size_t y = i / size_t(width), x = i % size_t(width);
            out[i] = mask[y * size_t(width) + (size_t(width) - 1 - x)];
        }
        return out;
    };
    // The share of the two masks' pixels they have in common.
    auto overlap = [](const std::vector<bool>& a, const std::vector<bool>& b) {
        if (a.size() != b.size() || a.empty()) return 0.0;
        size_t both = 0, either = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            both += a[i] && b[i];
            either += a[i] || b[i];
        }
        return either ? double(both) / double(either) : 0.0;
    };
    struct Case {
        const char* name;
        QImage upright, flipped, plain;
    } cases[] = {{"view", upright, flipped, before}, {"file", uprightFile, flippedFile, original}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.flipped.size(), c.upright.size());
        const std::vector<bool> text = ink(c.upright, c.plain);
        const std::vector<bool> onFlipped = ink(c.flipped, c.plain.mirrored(true, false));
        ASSERT_GT(std::count(text.begin(), text.end(), true), 100) << "the text shows";
        const double same = overlap(onFlipped, text),
                     mirrored = overlap(onFlipped, mirrorMask(text, c.upright.width()));
        std::cout << c.name << ": text on the flipped photo overlaps the upright text " << same
                  << ", its mirror image " << mirrored << std::endl;
        EXPECT_GT(same, 0.6);
        EXPECT_GT(same, mirrored + 0.2);
    }
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// A filter's luminosity mask refined with the brushes as a new user does
// it: a blur stroke, a chisel stroke and a double-click on the blur
// brush's button (the whole mask), one step each that changes the mask,
// undone one by one back to the luminosity mask. A crop made rotated and
// left for another tool is one "Crop" step as well.
TEST(EditModule, TheMaskBrushesRefineALuminosityMaskAndACropIsOneStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-brushes");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-brushes-masks");
    const auto mask = [&](const QString& name) {
        EXPECT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    ask("PCMenus.refreshMenu(9)");
    ASSERT_EQ(ask("PCMenus.triggerItem(105)"), "true");
    ASSERT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");
    const QImage luminosity = mask("luminosity");
    ASSERT_EQ(luminosity.size(), QSize(96, 64));
    const int steps = ask("SXTools.undoTexts().length").toInt();
    const QString stroke = "[4, 8, 30, 56, 48, 10, 70, 54, 92, 12]";

    struct Step {
        int tool;
        const char* code;
        bool entire;
        const char* text;
    };
    const Step road[] = {
        {8, "P2bb", false, "Blur Brush Stroke"},
        {7, "P2ch", false, "Chisel Brush Stroke"},
        {8, "P2bb", true, "Blur Entire Mask"},
    };
    QList<QImage> masks{luminosity};
    for (const Step& s : road) {
        SCOPED_TRACE(s.text);
        ASSERT_EQ(ask(QString("SXTools.selectTool(%1)").arg(s.tool)), "true");
        ASSERT_EQ(ask("SXTools.currentToolCode()"), s.code);
        if (s.entire)
            ASSERT_EQ(ask(QString("SXTools.doubleClickToolButton(%1)").arg(s.tool)), "true");
        else
            ASSERT_EQ(ask("SXTools.drag(" + stroke + ", '')"), "true");
        EXPECT_EQ(ask("SXTools.undoTexts().pop()"), s.text) << AppHost::logText().toStdString();
        masks << mask(QString::number(masks.size()));
        EXPECT_NE(masks.last(), masks[masks.size() - 2]) << "the mask did not change";
    }
    EXPECT_EQ(ask("SXTools.undoTexts().length").toInt(), steps + 3);
    // The same brush with a pen, pressing lightly then harder: one step too.
    ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
    ASSERT_EQ(ask("SXTools.tablet(" + stroke + ", [0.2, 0.6, 1], 'pen')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Blur Brush Stroke");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    for (int i = masks.size() - 2; i >= 0; --i) {
        ASSERT_EQ(ask("SXTools.undo()"), "true");
        EXPECT_EQ(mask("undone" + QString::number(i)), masks[i]) << i;
    }
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "mask luminosity");

    // Crop: the right side in, then another tool: one "Crop" step; undo
    // gives the whole photo back.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "P2cr");
    ASSERT_EQ(ask("SXTools.drag([95.5, 32, 70, 32], '')"), "true");
    const QString cropped = ask("SXTools.toolState()");
    EXPECT_FALSE(cropped.contains("\"cropRect\":[0,0,96,64]")) << cropped.toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    const QString whole = ask("SXTools.toolState()");
    EXPECT_TRUE(whole.contains("\"cropRect\":[0,0,96,64]")) << whole.toStdString();
    backToBrowse();
    quit(app);
}

// What the view shows after each stroke on a local adjustment (the Mask
// Brush painting it in across the photo, over the render's tile borders,
// then the Blur and Chisel Brushes and a pen's eraser end over the same
// band) is a fresh render of the photo at the view's scale, pixel for pixel.
TEST(EditModule, TheViewAfterEachMaskStrokeIsAFreshRenderOfThePhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-stroke-render");
    // Large enough that the view's render has several tiles.
    QImage texture(1600, 1000, QImage::Format_RGB32);
    for (int y = 0; y < texture.height(); ++y)
        for (int x = 0; x < texture.width(); ++x)
            texture.setPixel(x, y,
                             qRgb(90 + (x * 7 + y * 3) % 120, 80 + (x / 9 + y / 5) % 100, 60 + (x ^ y) % 90));
    const QString jpeg = photos + "/texture.jpg";
    ASSERT_TRUE(texture.save(jpeg, "JPEG", 92));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.selectTab('Local')"), "true");
    ASSERT_EQ(ask("PCPanes.clickHeader('addButton')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.shownPanes('Local').join(',')",
                        "VXCoreStackPaneAdjustmentNew:PCBundleAdjustmentNew"));
    int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneAdjustmentNew', 'exposureSlider', [-0.25, -0.5])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    const int w = ask("PCPlugin.imageWidth()").toInt(), h = ask("PCPlugin.imageHeight()").toInt();
    ASSERT_GT(w, 0);
    ASSERT_GT(h, 0);
    // Slanting down across the middle the view shows at half size, over
    // the tile borders at the middle of the render.
    // The refining brushes cross the band's edges, steeply.
    const auto line = [&](double x0, double y0, double x1, double y1) {
        QStringList path;
        for (int i = 0; i <= 40; ++i)
            path << QString::number(w * (x0 + (x1 - x0) * i / 40))
                 << QString::number(h * (y0 + (y1 - y0) * i / 40));
        return "[" + path.join(", ") + "]";
    };
    const QString along = line(0.32, 0.36, 0.68, 0.64);
    const QString dir = folderUnderTmp("edit-stroke-render-grabs");
    // At half size the view's render spans several tiles each way.
    EXPECT_EQ(ask("PCPlugin.zoomStop('z50p')"), "0.5");
    struct Step {
        int tool;
        const char* how; // a mouse drag, or the pen's eraser end
        QString points;
        const char* text;
    };
    const Step road[] = {
        {1, "drag", along, "Mask Brush Stroke"},
        {8, "drag", line(0.45, 0.28, 0.55, 0.72), "Blur Brush Stroke"},
        {7, "drag", line(0.6, 0.28, 0.66, 0.72), "Chisel Brush Stroke"},
        {1, "eraser", along, "Mask Brush Stroke"},
    };
    QImage previous;
    int n = 0;
    for (const Step& s : road) {
        SCOPED_TRACE(s.text);
        ASSERT_EQ(ask(QString("SXTools.selectTool(%1)").arg(s.tool)), "true");
        steps = ask("PCPlugin.undoCount()").toInt();
        const QString stroke = QString(s.how) == "drag" ? "SXTools.drag(" + s.points + ", '')"
                                                        : "SXTools.tablet(" + s.points + ", [1], 'eraser')";
        ASSERT_EQ(ask(stroke), "true");
        ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
            << AppHost::logText().toStdString();
        EXPECT_EQ(ask("SXTools.undoTexts().pop()"), s.text);
        const QString name = dir + QString("/%1").arg(n++);
        ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(name + "-shown.png") + ")"), "true");
        ASSERT_EQ(ask("PCPlugin.grabFreshRender(" + quoted(name + "-fresh.png") + ")"), "true");
        const QImage shown(name + "-shown.png"), fresh(name + "-fresh.png");
        ASSERT_EQ(shown.size(), fresh.size());
        ASSERT_GT(shown.width(), 512) << "the render should span more than one tile";
        ASSERT_GT(shown.height(), 256) << "the render should span more than one row of tiles";
        EXPECT_NE(shown, previous) << "the stroke changed nothing in the view";
        int differ = 0;
        for (int y = 0; y < shown.height(); ++y)
            for (int x = 0; x < shown.width(); ++x)
                if (shown.pixel(x, y) != fresh.pixel(x, y) && differ++ < 3)
                    ADD_FAILURE() << "the view differs from a fresh render at " << x << "," << y;
        EXPECT_EQ(differ, 0);
        previous = shown;
    }
    shot("edit-module-stroke-render");
    backToBrowse();
    quit(app);
}

// The mask-bug tool on a black-and-white filter: a "Vignette" bug placed by
// a click and widened by its side handle, each one undo step; the saved
// photo keeps its colour in the middle and is grey in the corners.
TEST(EditModule, AVignetteBugMasksTheFilterInTheViewAndTheSavedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-bugs");
    QImage orange(600, 400, QImage::Format_RGB32);
    orange.fill(QColor(220, 120, 40));
    const QString jpeg = photos + "/orange.jpg";
    ASSERT_TRUE(orange.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-bugs-grabs");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.selectTool(4)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTb2");
    // The preset list's "Vignette", then a click in the middle of the photo.
    ASSERT_EQ(ask("SXTools.chooseBarItem('mBugPresetComboBox', 1)"), "true");
    ASSERT_EQ(ask("SXTools.drag([300, 200, 300, 200], '')"), "true");
    QString bugs = ask("SXTools.bugModels()");
    ASSERT_TRUE(bugs.contains("\"shape\":\"bsRI\"")) << bugs.toStdString();
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Mask Bug");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    // Its right handle lies half the photo's width to the right: dragged
    // out by 60 pixels, the radius grows by a tenth of the width.
    ASSERT_EQ(ask("SXTools.hoverAt(600, 200)"), "true");
    ASSERT_EQ(ask("SXTools.drag([600, 200, 630, 200, 660, 200], '')"), "true");
    auto radius = [] {
        const QJsonArray list = QJsonDocument::fromJson(ask("SXTools.bugModels()").toUtf8()).array();
        return list.size() == 1 ? list[0].toObject()["radius"].toDouble() : -1.0;
    };
    EXPECT_NEAR(radius(), 0.6, 0.01);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 2);
    EXPECT_EQ(ask("SXTools.grabView(" + quoted(dir + "/bug.png") + ")"), "true");
    shot("edit-module-mask-bug");
    // Undo and redo the reshaping.
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_NEAR(radius(), 0.5, 1e-6);
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_FALSE(saved.isNull());
    const QColor middle = saved.pixelColor(saved.width() / 2, saved.height() / 2);
    const QColor corner = saved.pixelColor(3, 3);
    EXPECT_GT(middle.red() - middle.blue(), 120) << middle.name().toStdString();
    EXPECT_NEAR(corner.red(), corner.blue(), 6) << corner.name().toStdString();
    quit(app);
}

// The quick mask as a new user uses it on a black-and-white filter: a Drop
// stroke around an orange disc on a textured blue ground and a Keep stroke
// (Alt held) inside it; Apply is offered only once both kinds are there, builds
// the mask (shown as a tint), Done writes it as one "AI Quick Mask" step and
// hands over to the Refine Brush; the filter's mask agrees with the disc.
TEST(EditModule, AQuickMaskFromKeepAndDropStrokesMasksTheDisc) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-quickmask");
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const bool inside = (x - 300) * (x - 300) + (y - 200) * (y - 200) < 110 * 110;
            const int t = ((x / 6 + y / 6) % 2) * 30 + (x * 7 + y * 13) % 17;
            photo.setPixel(x, y, inside ? qRgb(230 - t / 2, 130, 40) : qRgb(30 + t, 60 + t, 170 + t / 2));
        }
    const QString jpeg = photos + "/disc.jpg";
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    // With the filter targeted the palette's Quick Mask button can be clicked.
    EXPECT_EQ(ask("SXTools.toolButtonEnabled(5)"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.selectTool(5)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTq2");
    auto state = [] { return QJsonDocument::fromJson(ask("SXTools.quickMaskState()").toUtf8()).object(); };
    EXPECT_FALSE(state().value("canApply").toBool());
    EXPECT_FALSE(state().value("canFinish").toBool());
    // A brush narrower than the gap between the disc and the Drop stroke; a
    // new user's brush drops, and Alt held keeps.
    ASSERT_EQ(ask("SXTools.setBrushSize(5, 20)"), "true");
    ASSERT_EQ(ask("SXTools.drag([60, 50, 540, 50, 550, 350, 60, 350, 60, 60], '')"), "true");
    EXPECT_EQ(state().value("drop").toInt(), 1);
    EXPECT_FALSE(state().value("canApply").toBool()) << "Drop strokes alone build nothing";
    const QString alt = QString::number(Qt::Key_Alt);
    ASSERT_EQ(ask("SXTools.key(" + alt + ", 'alt', false)"), "true");
    ASSERT_EQ(ask("SXTools.drag([250, 200, 300, 170, 350, 210, 300, 240], 'alt')"), "true");
    ASSERT_EQ(ask("SXTools.key(" + alt + ", '', true)"), "true");
    EXPECT_EQ(state().value("keep").toInt(), 1);
    EXPECT_EQ(state().value("drop").toInt(), 1);
    // Greatest excess of one channel over another along a row.
    const auto excess = [](const QImage& image, int y, auto channel, auto other) {
        int most = -255;
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            most = std::max(most, channel(c) - other(c));
        }
        return most;
    };
    const auto red = [](const QColor& c) { return c.red(); };
    const auto green = [](const QColor& c) { return c.green(); };
    {
        // The strokes show while painting, before any mask: the middle row
        // of the grey photo crosses the red Drop stroke's sides and the
        // green Keep stroke's start.
        const QString grabs = folderUnderTmp("edit-quickmask-strokes");
        ASSERT_TRUE(waitFor("SXTools.grabView(" + quoted(grabs + "/view.png") + ")", "true", 5000));
        const QImage view(grabs + "/view.png");
        ASSERT_FALSE(view.isNull());
        EXPECT_GT(excess(view, view.height() / 2, red, green), 60);
        EXPECT_GT(excess(view, view.height() / 2, green, red), 60);
    }
    ASSERT_TRUE(state().value("canApply").toBool());
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    ASSERT_TRUE(
        waitFor("JSON.parse(SXTools.quickMaskState()).mask && !JSON.parse(SXTools.quickMaskState()).busy",
                "true", 60000))
        << ask("SXTools.quickMaskState()").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(state().value("result").toInt(), 0);
    {
        // The navigator shows the filtered photo without the view's tint.
        const QString grabs = folderUnderTmp("edit-quickmask-navigator");
        ASSERT_EQ(ask("SXTools.saveNavigatorImage(" + quoted(grabs + "/nav.png") + ")"), "true");
        const QImage nav(grabs + "/nav.png");
        ASSERT_FALSE(nav.isNull());
        for (int y : {nav.height() / 4, nav.height() / 2}) {
            EXPECT_LT(excess(nav, y, red, green), 12) << y;
            EXPECT_LT(excess(nav, y, green, red), 12) << y;
        }
    }
    EXPECT_TRUE(state().value("canFinish").toBool());
    EXPECT_FALSE(state().value("canApply").toBool()) << "the strokes are in the mask now";
    // The overlay is drawn by the layer's stack, for the view only.
    EXPECT_TRUE(state().value("overlay").toBool());
    EXPECT_TRUE(state().value("overlayMask").toBool());
    shot("edit-module-quick-mask-overlay");
    {
        // The built mask reaches the view with the pointer over the bar: the
        // filtered photo is grey, the kept disc in the middle shows green
        // and the dropped ground red.
        const QString grabs = folderUnderTmp("edit-quickmask-view");
        ASSERT_EQ(ask("SXTools.grabView(" + quoted(grabs + "/view.png") + ")"), "true");
        const QImage view(grabs + "/view.png");
        ASSERT_FALSE(view.isNull());
        const QColor middle = view.pixelColor(view.width() / 2, view.height() / 2);
        EXPECT_GT(middle.green() - middle.red(), 20) << middle.name().toStdString();
        int reddest = -255;
        for (int x = 0; x < view.width(); ++x) {
            const QColor c = view.pixelColor(x, view.height() / 2);
            reddest = std::max(reddest, c.red() - c.green());
        }
        EXPECT_GT(reddest, 20);
    }
    // The tool's own steps stay out of the module's undo until Done.
    ASSERT_EQ(ask("SXTools.clickBarButton('mDoneButton')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1), 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "AI Quick Mask");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2rf");
    EXPECT_FALSE(state().value("overlay").toBool()) << "the overlay leaves with the tool";

    const QString dir = folderUnderTmp("edit-quickmask-grabs");
    ASSERT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/mask.png") + ")"), "true");
    const QImage mask = QImage(dir + "/mask.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(mask.size(), photo.size());
    int both = 0, either = 0;
    for (int y = 0; y < mask.height(); ++y)
        for (int x = 0; x < mask.width(); ++x) {
            const bool disc = (x - 300) * (x - 300) + (y - 200) * (y - 200) < 110 * 110;
            const bool kept = qGray(mask.pixel(x, y)) >= 128;
            both += disc && kept;
            either += disc || kept;
        }
    EXPECT_GE(double(both) / std::max(1, either), 0.9) << both << " of " << either;
    // Undo takes the mask off as one step.
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);

    // Redo puts it back; a second quick mask sets the filter's mask aside
    // while it is current (the blue ground shows grey too) and, left
    // without a mask, gives it back and adds no step.
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    ASSERT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    // How much bluer than red the ground is along the view's middle row.
    const auto groundBlue = [&](const char* name) {
        const QString path = dir + "/" + name + ".png";
        EXPECT_TRUE(waitFor("SXTools.grabView(" + quoted(path) + ")", "true", 5000));
        return excess(
            QImage(path), QImage(path).height() / 2, [](const QColor& c) { return c.blue(); }, red);
    };
    EXPECT_GT(groundBlue("masked"), 60) << "the filter leaves the ground";
    ASSERT_EQ(ask("SXTools.selectTool(5)"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "PTq2");
    ASSERT_TRUE(waitFor("JSON.parse(SXTools.quickMaskState()).overlay", "true", 5000));
    EXPECT_LT(groundBlue("set-aside"), 12) << "the filter's mask is aside while the tool is current";
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_GT(groundBlue("given-back"), 60) << "the mask comes back as it was";
    // Leaving the module while a quick mask is current, with a mask built
    // from the same strokes: the tool ends first, so the mask goes into the
    // photo's settings (its stored rendering is masked as the view was) and
    // its step stays with that photo.
    ASSERT_EQ(ask("SXTools.selectTool(5)"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "PTq2");
    ASSERT_EQ(ask("SXTools.drag([60, 50, 540, 50, 550, 350, 60, 350, 60, 60], '')"), "true");
    ASSERT_EQ(ask("SXTools.key(" + alt + ", 'alt', false)"), "true");
    ASSERT_EQ(ask("SXTools.drag([250, 200, 300, 170, 350, 210, 300, 240], 'alt')"), "true");
    ASSERT_EQ(ask("SXTools.key(" + alt + ", '', true)"), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    ASSERT_TRUE(
        waitFor("JSON.parse(SXTools.quickMaskState()).mask && !JSON.parse(SXTools.quickMaskState()).busy",
                "true", 60000));
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_TRUE(waitFor("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")",
                        "true", 30000))
        << AppHost::logText().toStdString();
    const QImage saved = QImage(rendered).scaled(photo.size());
    ASSERT_FALSE(saved.isNull());
    const QColor disc = saved.pixelColor(300, 200), ground = saved.pixelColor(30, 200);
    EXPECT_LT(std::abs(disc.red() - disc.blue()), 20) << "the disc is grey " << disc.name().toStdString();
    EXPECT_GT(ground.blue() - ground.red(), 60) << "the ground is blue " << ground.name().toStdString();
    // Opened again: a history of its own, no step left from before.
    enterEdit(jpeg);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), 0) << ask("SXTools.undoTexts()").toStdString();
    backToBrowse();
    quit(app);
}

// The mask tools follow the targeted filter: they are there while one is
// targeted and gone (pan and zoom taking over) when none is; the quick mask
// in use when the user targets another filter writes its mask into the
// filter it began on and starts over on the new one.
TEST(EditModule, MaskToolsFollowTheTargetedFilter) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-masktarget");
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const bool inside = (x - 300) * (x - 300) + (y - 200) * (y - 200) < 110 * 110;
            const int t = ((x / 6 + y / 6) % 2) * 30 + (x * 7 + y * 13) % 17;
            photo.setPixel(x, y, inside ? qRgb(230 - t / 2, 130, 40) : qRgb(30 + t, 60 + t, 170 + t / 2));
        }
    const QString jpeg = photos + "/disc.jpg";
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleGlow')"), "0");
    // Masking brush, mask bug, quick mask, refine, chisel, blur, line mask.
    const int maskTools[] = {3, 4, 5, 6, 7, 8, 15};
    auto enabled = [&] {
        QString states;
        for (int index : maskTools)
            states += ask("SXTools.toolButtonEnabled(" + QString::number(index) + ")") == "true" ? '1' : '0';
        return states;
    };
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    EXPECT_EQ(enabled(), "1111111");
    ASSERT_EQ(ask("SXTools.selectTool(15)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2lm");
    // No filter targeted: nothing to mask, and the line mask gives way.
    ASSERT_EQ(ask("PCPlugin.targetBundle('')"), "true");
    EXPECT_EQ(enabled(), "0000000");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTpz");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    EXPECT_EQ(enabled(), "1111111");

    // A quick mask built on the black-and-white filter.
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.selectTool(5)"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "PTq2");
    auto state = [] { return QJsonDocument::fromJson(ask("SXTools.quickMaskState()").toUtf8()).object(); };
    ASSERT_EQ(ask("SXTools.setBrushSize(5, 20)"), "true");
    ASSERT_EQ(ask("SXTools.drag([60, 50, 540, 50, 550, 350, 60, 350, 60, 60], '')"), "true");
    const QString alt = QString::number(Qt::Key_Alt);
    ASSERT_EQ(ask("SXTools.key(" + alt + ", 'alt', false)"), "true");
    ASSERT_EQ(ask("SXTools.drag([250, 200, 300, 170, 350, 210, 300, 240], 'alt')"), "true");
    ASSERT_EQ(ask("SXTools.key(" + alt + ", '', true)"), "true");
    ASSERT_TRUE(state().value("canApply").toBool());
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    ASSERT_TRUE(
        waitFor("JSON.parse(SXTools.quickMaskState()).mask && !JSON.parse(SXTools.quickMaskState()).busy",
                "true", 60000))
        << ask("SXTools.quickMaskState()").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleGlow')"), "none");
    // Targeting the glow: the mask goes to the black-and-white filter as one
    // step, and the quick mask starts empty on the glow.
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleGlow')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1), 60000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTq2");
    EXPECT_FALSE(state().value("mask").toBool());
    EXPECT_EQ(state().value("keep").toInt() + state().value("drop").toInt(), 0);
    EXPECT_EQ(enabled(), "1111111");
    const QString dir = folderUnderTmp("edit-masktarget-grabs");
    // Leaving without a mask changes the glow's mask in nothing.
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "AI Quick Mask");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    ASSERT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/mask.png") + ")"), "true");
    const QImage mask = QImage(dir + "/mask.png").convertToFormat(QImage::Format_Grayscale8);
    ASSERT_EQ(mask.size(), photo.size());
    EXPECT_GE(qGray(mask.pixel(300, 200)), 128);
    EXPECT_LT(qGray(mask.pixel(20, 20)), 128);
    backToBrowse();
    quit(app);
}

// The Mask tool as a new user reaches it on a real photo zoomed in: chosen
// from the well with nothing targeted yet, a drag over the photo paints
// nothing, adds no step and leaves the view where it was, and the view says
// why nothing was painted and what to do. Once a Develop slider targets
// its adjustment (which takes no mask), the Mask tool gives way to the View
// tool and its group in the well is turned off, its tip saying why: it
// showed the group chosen with the brush's bar while the View tool stayed
// in use, so that the next drag panned the photo.
TEST(EditModule, AMaskStrokeWithNoMaskToPaintSaysWhyAndNeitherPaintsNorPans) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-mask-refused");
    const QImage real(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_hotel.jpg");
    ASSERT_FALSE(real.isNull());
    const QString jpeg = photos + "/hotel.jpg";
    ASSERT_TRUE(real.scaledToWidth(1600, Qt::SmoothTransformation).save(jpeg, "JPEG", 92));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const auto group = [](const QString& label) {
        for (const QJsonValue& v :
             QJsonDocument::fromJson(ask("SXTools.toolWellButtons(1)").toUtf8()).array())
            if (v.toObject()["groupButton"].toBool() && v.toObject()["text"].toString() == label)
                return v.toObject();
        return QJsonObject();
    };
    const QString dir = folderUnderTmp("edit-mask-refused-grabs");
    const auto view = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    EXPECT_EQ(ask("PCPlugin.zoomStop('zAct')"), "1");
    ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'Mask')"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "PTm2");
    ASSERT_EQ(QJsonDocument::fromJson(ask("SXTools.viewToolState()").toUtf8()).object()["code"].toString(),
              "PTm2");
    const QImage before = view("before");
    int steps = ask("PCPlugin.undoCount()").toInt();
    EXPECT_EQ(ask("PCPlugin.noticeShown()"), "");
    ASSERT_EQ(ask("SXTools.drag([800, 550, 760, 530, 700, 500, 640, 470, 560, 430], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps) << "a refused stroke adds no step";
    const QString notice = ask("PCPlugin.noticeShown()");
    EXPECT_TRUE(notice.startsWith("Nothing was painted") && notice.contains("mask button"))
        << notice.toStdString();
    shot("edit-module-mask-refused");
    EXPECT_EQ(view("after"), before) << "the view moved";

    // A Develop slider: its adjustment is the target and takes no mask.
    steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneColorTone', 'exposureSlider', [0.3, 0.6])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTpz");
    for (const char* label : {"Mask", "Refine"}) {
        SCOPED_TRACE(label);
        const QJsonObject mask = group(label);
        ASSERT_FALSE(mask.isEmpty());
        EXPECT_FALSE(mask["enabled"].toBool());
        EXPECT_FALSE(mask["checked"].toBool());
        EXPECT_TRUE(mask["toolTip"].toString().contains("Choose a filter's mask first"))
            << mask["toolTip"].toString().toStdString();
        EXPECT_EQ(ask(QString("SXTools.clickToolWellButton(1, '%1')").arg(label)), "false");
    }
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTpz");
    EXPECT_TRUE(group("View").isEmpty() || group("View")["checked"].toBool());
    // A filter that takes a mask turns the group on again.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleGlow')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleGlow')"), "true");
    EXPECT_TRUE(group("Mask")["enabled"].toBool());
    EXPECT_EQ(group("Mask")["toolTip"].toString(), "Mask");
    ASSERT_EQ(ask("SXTools.clickToolWellButton(1, 'Mask')"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTm2");
    backToBrowse();
    quit(app);
}

// A click on the mask button in an Effects filter's pane header, with
// another tool in use, makes that filter's mask the target and chooses the
// Masking Brush (the Mask group chosen in the well, its bar shown): the
// next drag paints the filter's mask as one step. The palette stayed on
// the tool before, so that drag panned or retouched the photo instead.
TEST(EditModule, AFiltersMaskButtonChoosesTheMaskingBrush) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-mask-button");
    const QImage real(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_hotel.jpg");
    ASSERT_FALSE(real.isNull());
    const QString jpeg = photos + "/hotel.jpg";
    ASSERT_TRUE(real.save(jpeg, "JPEG", 92));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.selectTab('Effects')"), "true");
    const QString dir = folderUnderTmp("edit-mask-button-masks");
    const struct {
        const char* tool; // the well's buttons of the tool in use before
        const char* code;
        const char* filter;
    } cases[] = {{"mZoomToolButton", "PTpz", "PCBundleFilmGrain"},
                 {"Retouch|mRetouchToolButton", "P2bl", "PCBundleEffectsBlackAndWhite"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        ASSERT_EQ(ask(QString("PCPlugin.insertBundle('%1')").arg(c.filter)), "0");
        const QString shown = "PCPanes.shownPanes('Effects').join(',')";
        ASSERT_TRUE(waitFor(shown + QString(".indexOf(':%1') >= 0").arg(c.filter), "true"))
            << ask(shown).toStdString();
        QString pane;
        for (const QString& entry : ask(shown).split(','))
            if (entry.endsWith(QString(":") + c.filter)) pane = entry.section(':', 0, 0);
        for (const QString& button : QString(c.tool).split('|'))
            ASSERT_EQ(ask(QString("SXTools.clickToolWellButton(1, '%1')").arg(button)), "true");
        ASSERT_EQ(ask("SXTools.currentToolCode()"), c.code);
        ASSERT_EQ(ask("PCPanes.click(" + quoted(pane) + ", 'maskButton')"), "true");
        EXPECT_EQ(ask(QString("PCPlugin.maskState('%1')").arg(c.filter)).left(4), "mask");
        EXPECT_EQ(ask("SXTools.currentToolCode()"), "PTm2");
        EXPECT_EQ(
            QJsonDocument::fromJson(ask("SXTools.viewToolState()").toUtf8()).object()["code"].toString(),
            "PTm2");
        bool maskChosen = false;
        for (const QJsonValue& v :
             QJsonDocument::fromJson(ask("SXTools.toolWellButtons(1)").toUtf8()).array())
            if (v.toObject()["text"].toString() == "Mask")
                maskChosen = v.toObject()["checked"].toBool() && v.toObject()["current"].toString() == "PTm2";
        EXPECT_TRUE(maskChosen) << ask("SXTools.toolWellButtons(1)").toStdString();
        ASSERT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/before.png") + ")"), "true");
        const int steps = ask("PCPlugin.undoCount()").toInt();
        // Painted out (Alt swaps the bar's Paint In): the new mask shows the
        // whole filter.
        ASSERT_EQ(ask("SXTools.drag([100, 100, 150, 120, 200, 140], 'alt')"), "true");
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Mask Brush Stroke");
        ASSERT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/after.png") + ")"), "true");
        EXPECT_NE(QImage(dir + "/after.png"), QImage(dir + "/before.png")) << "the stroke painted no mask";
    }
    shot("edit-module-mask-button");
    backToBrowse();
    quit(app);
}

// The retouching brushes as a new user uses them: Blemish takes a dark spot
// off a textured photo; Clone warns without a source and paints nothing,
// then after an Alt-click copies a bright square's pixels, two strokes from
// the one offset; Erase gives back the pixels under one of them. Each
// stroke is one step and one bundle of the photo's retouch group. Leaving
// keeps them as the photo's edit settings (no layered photo, the JPEG as it
// was): the stored rendering shows them, and reopened they are all there.
TEST(EditModule, BlemishCloneAndEraseStrokesAreKeptWithThePhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-retouch");
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const int t = 110 + ((x * 7 + y * 13) % 23) + ((x / 5 + y / 7) % 2) * 10;
            QRgb c = qRgb(t, t - 10, t - 20);
            if ((x - 450) * (x - 450) + (y - 300) * (y - 300) < 36) c = qRgb(10, 10, 10); // the spot
            if (x >= 30 && x < 110 && y >= 30 && y < 110) c = qRgb(250, 250, 250);        // the source
            photo.setPixel(x, y, c);
        }
    const QString jpeg = photos + "/spot.jpg";
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 98));
    const QByteArray original = [&] {
        QFile f(jpeg);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    auto bundles = [] { return QJsonDocument::fromJson(ask("SXTools.retouchBundles()").toUtf8()).array(); };
    auto kinds = [&] {
        QStringList list;
        for (const QJsonValue& v : bundles())
            list << v.toObject()["kind"].toString();
        return list.join(',');
    };

    ASSERT_EQ(ask("SXTools.selectTool(16)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2bl");
    ASSERT_EQ(ask("SXTools.setBrushSize(16, 40)"), "true");
    ASSERT_EQ(ask("SXTools.drag([450, 300, 451, 300], '')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Blemish Stroke") << AppHost::logText().toStdString();
    ASSERT_EQ(bundles().size(), 1);
    EXPECT_FALSE(bundles()[0].toObject()["source"].isNull()) << "the blemish found its source";

    ASSERT_EQ(ask("SXTools.selectTool(25)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2cs");
    ASSERT_EQ(ask("SXTools.setBrushSize(25, 30)"), "true");
    ask("answerDialog({button: 'accept'})");
    ASSERT_EQ(ask("SXTools.drag([300, 200, 301, 200], '')"), "true");
    EXPECT_EQ(ask("pendingDialogAnswers()"), "0") << "no warning without a source";
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    ask("answerDialog(null)");
    ASSERT_EQ(ask("SXTools.drag([70, 70, 70, 70], 'alt')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1) << "Alt-click picks, paints nothing";
    shot("edit-module-clone-source");
    ASSERT_EQ(ask("SXTools.drag([300, 200, 301, 200], '')"), "true");
    ASSERT_EQ(ask("SXTools.drag([340, 200, 341, 200], '')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().slice(-2).join('|')"), "Clone Stroke|Clone Stroke");
    ASSERT_EQ(bundles().size(), 3);
    // Both clone strokes copy from the one offset.
    const QJsonObject first = bundles()[1].toObject(), second = bundles()[2].toObject();
    auto offsetOf = [](const QJsonObject& o, int i) {
        return o["source"].toArray()[i].toDouble() - o["destination"].toArray()[i].toDouble();
    };
    EXPECT_NEAR(offsetOf(first, 0), offsetOf(second, 0), 0.01);
    EXPECT_NEAR(offsetOf(first, 1), offsetOf(second, 1), 0.01);
    EXPECT_NEAR(offsetOf(first, 0), -230, 2.0);

    ASSERT_EQ(ask("SXTools.selectTool(17)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2pe");
    ASSERT_EQ(ask("SXTools.setBrushSize(17, 30)"), "true");
    ASSERT_EQ(ask("SXTools.drag([340, 200, 341, 200], '')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Erase Stroke");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 4);
    EXPECT_EQ(kinds(), "blemish,clone,clone,erase");
    // An erase where nothing is retouched changes nothing: no step.
    ASSERT_EQ(ask("SXTools.drag([150, 300, 151, 300], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 4);
    // Undo takes the erase out, redo brings it back.
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_EQ(kinds(), "blemish,clone,clone");
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    EXPECT_EQ(kinds(), "blemish,clone,clone,erase");

    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    // Kept as the photo's edit settings: no layered photo beside the JPEG,
    // which is as it was, and its stored rendering shows the strokes.
    EXPECT_FALSE(QFile::exists(photos + "/spot.vxphoto"));
    {
        QFile f(jpeg);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), original) << "the JPEG is untouched";
    }
    const QString dir = folderUnderTmp("edit-retouch-grabs");
    const QString rendered = dir + "/saved.png";
    ASSERT_TRUE(waitFor("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")",
                        "true", 30000))
        << AppHost::logText().toStdString();
    const QImage saved = QImage(rendered).scaled(photo.size());
    ASSERT_FALSE(saved.isNull());
    auto grey = [&](int x, int y) { return qGray(saved.pixel(x, y)); };
    EXPECT_GT(grey(450, 300), 90) << "the spot is healed";
    EXPECT_GT(grey(300, 200), 230) << "the first clone stroke copies the square";
    EXPECT_LT(grey(340, 200), 160) << "the erased clone stroke is the photo again";
    EXPECT_NEAR(grey(340, 200), qGray(photo.pixel(340, 200)), 25);
    EXPECT_NEAR(grey(200, 300), qGray(photo.pixel(200, 300)), 25) << "untouched";

    // Opened again, the strokes are all there, and another one follows them.
    enterEdit(jpeg);
    EXPECT_EQ(kinds(), "blemish,clone,clone,erase") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("SXTools.selectTool(17)"), "true");
    ASSERT_EQ(ask("SXTools.setBrushSize(17, 30)"), "true");
    ASSERT_EQ(ask("SXTools.drag([300, 200, 301, 200], '')"), "true");
    EXPECT_EQ(kinds(), "blemish,clone,clone,erase,erase");
    EXPECT_GT(bundles()[4].toObject()["order"].toDouble(), bundles()[3].toObject()["order"].toDouble());
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// The clone brush in one activation: Alt-click a light source, a stroke
// copies it; Alt-click a dark source elsewhere, the next stroke copies that
// one, from its own offset, while the first stroke keeps its light copy;
// a third stroke keeps the second offset. The photo's stored rendering
// shows both copies.
TEST(EditModule, ASecondAltClickClonesFromTheNewSource) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-clone-sources");
    QImage photo(600, 400, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x) {
            const int t = 120 + ((x * 7 + y * 13) % 23);
            QRgb c = qRgb(t, t - 10, t - 20);
            if (x >= 30 && x < 110 && y >= 30 && y < 110) c = qRgb(250, 250, 250); // the light source
            if (x >= 480 && x < 560 && y >= 30 && y < 110) c = qRgb(10, 10, 10);   // the dark one
            photo.setPixel(x, y, c);
        }
    const QString jpeg = photos + "/sources.jpg";
    ASSERT_TRUE(photo.save(jpeg, "JPEG", 98));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const int steps = ask("PCPlugin.undoCount()").toInt();
    auto bundles = [] { return QJsonDocument::fromJson(ask("SXTools.retouchBundles()").toUtf8()).array(); };
    auto offsetOf = [&](int i, int axis) {
        const QJsonObject o = bundles()[i].toObject();
        return o["source"].toArray()[axis].toDouble() - o["destination"].toArray()[axis].toDouble();
    };
    ASSERT_EQ(ask("SXTools.selectTool(25)"), "true");
    ASSERT_EQ(ask("SXTools.currentToolCode()"), "P2cs");
    ASSERT_EQ(ask("SXTools.setBrushSize(25, 30)"), "true");
    ASSERT_EQ(ask("SXTools.drag([70, 70, 70, 70], 'alt')"), "true");
    ASSERT_EQ(ask("SXTools.drag([300, 200, 301, 200], '')"), "true");
    ASSERT_EQ(bundles().size(), 1) << AppHost::logText().toStdString();
    EXPECT_NEAR(offsetOf(0, 0), -230, 2.0);
    EXPECT_NEAR(offsetOf(0, 1), -130, 2.0);
    ASSERT_EQ(ask("SXTools.drag([520, 70, 520, 70], 'alt')"), "true");
    EXPECT_EQ(bundles().size(), 1) << "Alt-click picks, paints nothing";
    ASSERT_EQ(ask("SXTools.drag([300, 300, 301, 300], '')"), "true");
    ASSERT_EQ(bundles().size(), 2);
    EXPECT_NEAR(offsetOf(1, 0), 220, 2.0) << "the new source's offset, not the first stroke's";
    EXPECT_NEAR(offsetOf(1, 1), -230, 2.0);
    EXPECT_NEAR(offsetOf(0, 0), -230, 2.0) << "the first stroke keeps its own";
    ASSERT_EQ(ask("SXTools.drag([270, 320, 271, 320], '')"), "true");
    ASSERT_EQ(bundles().size(), 3);
    EXPECT_NEAR(offsetOf(2, 0), offsetOf(1, 0), 0.01);
    EXPECT_NEAR(offsetOf(2, 1), offsetOf(1, 1), 0.01);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 3);
    EXPECT_EQ(ask("SXTools.undoTexts().slice(-3).join('|')"), "Clone Stroke|Clone Stroke|Clone Stroke");

    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    const QString dir = folderUnderTmp("edit-clone-sources-grabs");
    const QString rendered = dir + "/saved.png";
    ASSERT_TRUE(waitFor("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")",
                        "true", 30000))
        << AppHost::logText().toStdString();
    const QImage saved = QImage(rendered).scaled(photo.size());
    ASSERT_FALSE(saved.isNull());
    auto grey = [&](int x, int y) { return qGray(saved.pixel(x, y)); };
    EXPECT_GT(grey(300, 200), 230) << "the first stroke copies the light square";
    EXPECT_LT(grey(300, 300), 40) << "the second copies the dark one";
    EXPECT_LT(grey(270, 320), 40) << "and so does the third";
    EXPECT_NEAR(grey(200, 250), qGray(photo.pixel(200, 250)), 25) << "untouched";
    quit(app);
}

// The line-mask tool on a black-and-white filter: an outline clicked
// corner by corner, closed on its start and filled by a click inside, one
// "Line Mask" step; its top segment curved by its handle, undone and
// redone; the context menu at a corner; the saved photo is grey inside the
// outline (the curve included) and keeps its colour outside.
TEST(EditModule, ALineMaskOutlineMasksTheFilterInTheViewAndTheSavedPhoto) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-lines");
    QImage orange(600, 400, QImage::Format_RGB32);
    orange.fill(QColor(220, 120, 40));
    const QString jpeg = photos + "/orange.jpg";
    ASSERT_TRUE(orange.save(jpeg, "JPEG", 95));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-lines-grabs");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleEffectsBlackAndWhite')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleEffectsBlackAndWhite')"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.selectTool(15)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2lm");
    auto lines = [] { return QJsonDocument::fromJson(ask("SXTools.lineMasks()").toUtf8()).object(); };
    for (const char* corner : {"150, 100", "450, 100", "450, 300", "150, 300", "150, 100"})
        ASSERT_EQ(ask(QString("SXTools.drag([%1, %1], '')").arg(corner)), "true");
    EXPECT_TRUE(lines()["outlineClosed"].toBool()) << ask("SXTools.lineMasks()").toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    ASSERT_EQ(ask("SXTools.drag([300, 200, 300, 200], '')"), "true");
    QJsonArray made = lines()["lines"].toArray();
    ASSERT_EQ(made.size(), 1) << ask("SXTools.lineMasks()").toStdString();
    EXPECT_FALSE(made[0].toObject()["invert"].toBool());
    EXPECT_TRUE(made[0].toObject()["selected"].toBool());
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Line Mask");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    // The top segment's handle dragged up: the segment curves.
    ASSERT_EQ(ask("SXTools.hoverAt(300, 100)"), "true");
    ASSERT_EQ(ask("SXTools.drag([300, 100, 300, 80, 300, 60], '')"), "true");
    auto curves = [&] {
        const QJsonArray list = lines()["lines"].toArray();
        return list.size() == 1 ? list[0].toObject()["curves"].toArray().size() : -1;
    };
    EXPECT_EQ(curves(), 1);
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 2);
    EXPECT_EQ(ask("SXTools.contextMenuEntries(450, 300).join('|')"), "Delete Point|Delete Line Mask");
    EXPECT_EQ(ask("SXTools.grabView(" + quoted(dir + "/line.png") + ")"), "true");
    shot("edit-module-line-mask");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_EQ(curves(), 0);
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    EXPECT_EQ(curves(), 1);
    // Edit > Undo of the curve and of the fill: no line mask, and the closed
    // outline is back to be filled again; Edit > Redo fills it again.
    for (int i = 0; i < 2; ++i) {
        ask("PCMenus.refreshMenu(1)");
        EXPECT_EQ(ask("PCMenus.itemText(14)"), "Undo Line Mask");
        ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true");
    }
    EXPECT_TRUE(lines()["lines"].toArray().isEmpty()) << ask("SXTools.lineMasks()").toStdString();
    EXPECT_TRUE(lines()["outlineClosed"].toBool()) << ask("SXTools.lineMasks()").toStdString();
    for (int i = 0; i < 2; ++i) {
        ask("PCMenus.refreshMenu(1)");
        ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true");
    }
    EXPECT_EQ(curves(), 1);
    EXPECT_FALSE(lines()["outlineClosed"].toBool()) << ask("SXTools.lineMasks()").toStdString();
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_FALSE(saved.isNull());
    ASSERT_EQ(saved.size(), QSize(600, 400));
    const QColor inside = saved.pixelColor(300, 200);
    const QColor curved = saved.pixelColor(300, 85); // inside the curve, above the straight line
    const QColor outside = saved.pixelColor(30, 30);
    EXPECT_NEAR(inside.red(), inside.blue(), 6) << inside.name().toStdString();
    EXPECT_NEAR(curved.red(), curved.blue(), 6) << curved.name().toStdString();
    EXPECT_GT(outside.red() - outside.blue(), 120) << outside.name().toStdString();
    quit(app);
}

// The Local tab: a new local adjustment changes nothing until its mask
// reveals it; with its mask over the left half, an exposure drag (one
// entry) lightens only that half in the view and in the saved photo;
// Reset Local Adjustments takes it away as one step.
TEST(EditModule, ALocalAdjustmentChangesOnlyWhereItsMaskReveals) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-local");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QString dir = folderUnderTmp("edit-local-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    // Mean grey of a band of columns (shares of the width).
    auto band = [](const QImage& image, double from, double to) {
        const QImage g = image.convertToFormat(QImage::Format_Grayscale8);
        double sum = 0;
        int n = 0;
        for (int y = g.height() / 4; y < g.height() * 3 / 4; ++y)
            for (int x = int(g.width() * from); x < int(g.width() * to); ++x, ++n)
                sum += qGray(g.pixel(x, y));
        return n ? sum / n : 0.0;
    };
    ASSERT_EQ(ask("PCPlugin.selectTab('Local')"), "true");
    const QImage before = grab("before");
    // Add Adjustment, as a user clicks it.
    ASSERT_EQ(ask("PCPanes.clickHeader('addButton')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.shownPanes('Local').join(',')",
                        "VXCoreStackPaneAdjustmentNew:PCBundleAdjustmentNew"))
        << ask("PCPanes.shownPanes('Local').join(',')").toStdString() << AppHost::logText().toStdString();
    const QString pane = "'VXCoreStackPaneAdjustmentNew'";
    int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPanes.slide(" + pane + ", 'exposureSlider', [0.5, 1.0, 1.5])"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Exposure 1.50");
    EXPECT_NEAR(ask("PCPanes.bundleValue('PCBundleAdjustmentNew', 'AdjustmentRawExposure')").toDouble(), 1.5,
                1e-6);
    const QImage unmasked = grab("unmasked");
    EXPECT_EQ(unmasked, before) << "an empty mask covers nothing";
    const int w = ask("PCPlugin.imageWidth()").toInt();
    ASSERT_GT(w, 0);
    // The added adjustment starts its brush, which reveals it where it
    // paints: one stroke across the left fifth, one step.
    EXPECT_EQ(ask("SXTools.currentTool()"), "1");
    const int h = ask("PCPlugin.imageHeight()").toInt();
    ASSERT_GT(h, 0);
    steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %3, %2, %3], '')").arg(w * 0.05).arg(w * 0.2).arg(h * 0.5)),
              "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
        << AppHost::logText().toStdString();
    const QImage stroked = grab("stroked");
    EXPECT_GT(band(stroked, 0.08, 0.17), band(unmasked, 0.08, 0.17) + 15);
    EXPECT_NEAR(band(stroked, 0.6, 0.95), band(unmasked, 0.6, 0.95), 1.0);
    ASSERT_EQ(ask(QString("PCPlugin.setBundleMaskGradient('PCBundleAdjustmentNew', %1, 0, %2, 0, 100)")
                      .arg(w * 0.49)
                      .arg(w * 0.51)),
              "0");
    const QImage half = grab("left-half");
    EXPECT_GT(band(half, 0.05, 0.4), band(before, 0.05, 0.4) + 15);
    EXPECT_NEAR(band(half, 0.6, 0.95), band(before, 0.6, 0.95), 1.0);
    shot("edit-module-local-left-half");
    panesShot("VXCoreStackPaneAdjustmentNew");

    // Reset Local Adjustments from the Settings menu: one step.
    steps = ask("PCPlugin.undoCount()").toInt();
    ask("PCMenus.refreshMenu(4)");
    ASSERT_EQ(ask("PCMenus.triggerItem(209)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)));
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Reset Local Adjustments");
    EXPECT_TRUE(waitFor("PCPanes.shownPanes('Local').length", "0"));
    EXPECT_EQ(grab("reset"), before);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_TRUE(waitFor("PCPanes.shownPanes('Local').length", "1"));

    // The saved photo: lighter on the left only.
    backToBrowse();
    const QString rendered = dir + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_FALSE(saved.isNull());
    const QImage original(jpeg);
    const QImage plain = original.scaled(saved.size());
    EXPECT_GT(band(saved, 0.05, 0.4), band(plain, 0.05, 0.4) + 15);
    EXPECT_NEAR(band(saved, 0.6, 0.95), band(plain, 0.6, 0.95), 2.0);
    quit(app);
}

// The healing brush as a new user meets it: the default brush (wide on
// this small view) over a dark spot on a grained photo heals it, one
// "Healing Stroke" step, and the view shows the stroke's outline. A smaller
// brush's stroke has a source; dragged 40 pixels it is one more step that
// undo takes back. Leaving keeps the stroke in the photo's edit settings
// (no layered photo): the stored rendering has no spot, the JPEG stays as
// it was; reopened, the stroke is still there and its source still moves.
TEST(EditModule, AHealingStrokeRemovesASpotAndItsSourceMovesAfterTheStroke) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-heal");
    QImage grained(1200, 800, QImage::Format_RGB32);
    for (int y = 0; y < grained.height(); ++y)
        for (int x = 0; x < grained.width(); ++x) {
            const int n = int((uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u) % 41u) - 20;
            const bool spot = (x - 600) * (x - 600) + (y - 400) * (y - 400) <= 64;
            grained.setPixel(x, y, spot ? qRgb(20, 15, 10) : qRgb(150 + n, 130 + n, 110 + n));
        }
    const QString jpeg = photos + "/spot.jpg";
    ASSERT_TRUE(grained.save(jpeg, "JPEG", 95));
    const QByteArray original = [&] {
        QFile f(jpeg);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-heal-grabs");
    // The view shows a heal once the module's job has healed it.
    auto grab = [&](const QString& name) {
        EXPECT_TRUE(waitFor("SXTools.healsPending()", "false", 60000));
        EXPECT_EQ(ask("SXTools.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto strokes = [] { return QJsonDocument::fromJson(ask("SXTools.healStrokes()").toUtf8()).array(); };
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("SXTools.selectTool(26)"), "true");
    EXPECT_EQ(ask("SXTools.currentToolCode()"), "P2he");
    const QImage before = grab("before");
    ASSERT_FALSE(before.isNull());
    // The photo is fitted and centred: the spot is at the view's middle.
    const QPoint middle(before.width() / 2, before.height() / 2);
    EXPECT_NEAR(QColor(before.pixel(middle)).red(), 20, 25);
    ASSERT_EQ(ask("SXTools.drag([596, 400, 604, 400], '')"), "true");
    QJsonArray made = strokes();
    ASSERT_EQ(made.size(), 1) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Healing Stroke");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    const QImage healed = grab("healed");
    ASSERT_EQ(healed.size(), before.size());
    EXPECT_GT(QColor(healed.pixel(middle)).red(), 110) << QColor(healed.pixel(middle)).name().toStdString();
    // The default brush is 150 points across: the destination's outline
    // passes 75 points above the spot, light on the brown grain.
    bool outline = false;
    for (int y = middle.y() - 79; y <= middle.y() - 71 && !outline; ++y)
        for (int x = middle.x() - 3; x <= middle.x() + 3 && !outline; ++x) {
            const QColor c = healed.pixelColor(x, y);
            outline = std::min({c.red(), c.green(), c.blue()}) > 215;
        }
    EXPECT_TRUE(outline) << "no outline above the healed spot";
    shot("edit-module-heal");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_EQ(strokes().size(), 0);

    // A smaller brush: the stroke takes a patch from beside it, whose
    // source drags 40 pixels towards the photo's middle row.
    ASSERT_EQ(ask("SXTools.setBrushSize(26, 30)"), "true");
    ASSERT_EQ(ask("SXTools.drag([596, 400, 604, 400], '')"), "true");
    made = strokes();
    ASSERT_EQ(made.size(), 1);
    const QJsonArray source = made[0].toObject()["source"].toArray();
    ASSERT_EQ(source.size(), 2) << ask("SXTools.healStrokes()").toStdString();
    const double sx = source[0].toDouble(), sy = source[1].toDouble();
    const double by = sy > 400 ? -40 : 40;
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %2, %1, %3, %1, %4], '')")
                      .arg(sx)
                      .arg(sy)
                      .arg(sy + by / 2)
                      .arg(sy + by)),
              "true");
    made = strokes();
    ASSERT_EQ(made.size(), 1);
    EXPECT_NEAR(made[0].toObject()["source"].toArray()[1].toDouble(), sy + by, 1.5);
    EXPECT_NEAR(made[0].toObject()["source"].toArray()[0].toDouble(), sx, 1.5);
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Healing Stroke Change");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    EXPECT_NEAR(strokes()[0].toObject()["source"].toArray()[1].toDouble(), sy, 1.5);
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    EXPECT_GT(QColor(grab("moved").pixel(middle)).red(), 110);

    // Leaving keeps the strokes as the photo's edit settings: no layered
    // photo beside the JPEG, and its stored rendering (what browse and an
    // export show) is healed, the rest as the photo was.
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    EXPECT_FALSE(QFile::exists(photos + "/spot.vxphoto"));
    const QString rendered = dir + "/saved.png";
    ASSERT_TRUE(waitFor("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")",
                        "true", 30000))
        << AppHost::logText().toStdString();
    const QImage saved(rendered);
    ASSERT_EQ(saved.size(), QSize(1200, 800));
    EXPECT_GT(saved.pixelColor(600, 400).red(), 110) << saved.pixelColor(600, 400).name().toStdString();
    EXPECT_NEAR(saved.pixelColor(100, 100).red(), grained.pixelColor(100, 100).red(), 12);

    // Back in the module the stroke is there with its moved source, and
    // the source still drags.
    enterEdit(jpeg);
    ASSERT_EQ(ask("SXTools.selectTool(26)"), "true");
    made = strokes();
    ASSERT_EQ(made.size(), 1) << AppHost::logText().toStdString();
    const QJsonArray kept = made[0].toObject()["source"].toArray();
    ASSERT_EQ(kept.size(), 2);
    EXPECT_NEAR(kept[1].toDouble(), sy + by, 1.5);
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %2, %1, %3, %1, %4], '')")
                      .arg(kept[0].toDouble())
                      .arg(kept[1].toDouble())
                      .arg(kept[1].toDouble() + by / 4)
                      .arg(kept[1].toDouble() + by / 2)),
              "true");
    EXPECT_NEAR(strokes()[0].toObject()["source"].toArray()[1].toDouble(), sy + by * 1.5, 1.5);
    EXPECT_GT(QColor(grab("reopened").pixel(middle)).red(), 110);
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    QFile after(jpeg);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
    quit(app);
}

// The module's keys as a user presses them over the photo: the photo keys
// rate, label and like it through the filmstrip (one undo entry each, and
// browse shows them after Done), O shows the mask of the targeted filter,
// the brackets and digits shape the brush while a brush is the tool (the
// digits then set its opacity instead of the stars), a develop slider's key
// the user chose in Keyboard Shortcuts gives the keyboard to its slider
// with a notice and the arrows step it, one entry per key; a key typed into
// the slider's number box rates nothing; and none of the keys is left on
// the window in browse.
TEST(EditModule, TheModulesKeysRateLabelShapeTheBrushAndStepASliderWhileItIsCurrent) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-keys");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const auto metadata = [&jpeg](const char* field) {
        return QString("BRController.catalogMetadataOfPath(%1).%2").arg(quoted(jpeg), field);
    };
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCPlugin.focusView()"), "true") << ask("PCPlugin.focusClass()").toStdString();

    struct PhotoKey {
        const char* key;
        const char* field;
        const char* value;
    };
    const PhotoKey photoKeys[] = {
        {"5", "rating", "5"},     {"0", "rating", "0"},   {"3", "rating", "3"},   {"9", "label", "Blue"},
        {"7", "label", "Yellow"}, {"X", "userFlag", "2"}, {"P", "userFlag", "4"},
    };
    for (const PhotoKey& k : photoKeys) {
        SCOPED_TRACE(k.key);
        const int before = ask("PCPlugin.undoCount()").toInt();
        ASSERT_EQ(ask(QString("PCPlugin.pressKey('%1')").arg(k.key)), "shortcut");
        EXPECT_TRUE(waitFor(metadata(k.field), k.value)) << AppHost::logText().toStdString();
        EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), before + 1);
    }

    // O: the targeted filter's mask over the photo, and off again.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    const auto maskShown = [] {
        ask("PCMenus.refreshMenu(9)");
        return ask("PCMenus.itemState(107)").mid(1, 1) == "c";
    };
    ASSERT_FALSE(maskShown());
    ASSERT_EQ(ask("PCPlugin.pressKey('O')"), "shortcut");
    EXPECT_TRUE(maskShown());
    shot("edit-module-keys-mask-shown");
    ASSERT_EQ(ask("PCPlugin.pressKey('O')"), "shortcut");
    EXPECT_FALSE(maskShown());

    // The masking brush: ] grows it, [ shrinks it, 4 is 40 % opacity and
    // rates nothing while the brush is the tool.
    ASSERT_EQ(ask("SXTools.selectTool(3)"), "true");
    const auto brush = [](const char* field) {
        return QJsonDocument::fromJson(ask("SXTools.toolState()").toUtf8()).object().value(field).toInt();
    };
    const int size = brush("brushSize");
    ASSERT_EQ(ask("PCPlugin.pressKey(']')"), "shortcut");
    EXPECT_GT(brush("brushSize"), size);
    ASSERT_EQ(ask("PCPlugin.pressKey('[')"), "shortcut");
    EXPECT_EQ(brush("brushSize"), size);
    ASSERT_EQ(ask("PCPlugin.pressKey('4')"), "shortcut");
    EXPECT_EQ(brush("brushOpacity"), 40);
    EXPECT_EQ(ask(metadata("rating")), "3");
    ASSERT_EQ(ask("SXTools.selectTool(0)"), "true");

    // Keyboard Shortcuts lists the develop sliders without keys; Y chosen
    // for Exposure hands the keyboard to its slider with a notice.
    ask("answerDialog({fields: {mFilterLE: 'Exposure', mKeySequenceEdit: 'Y'}, button: 'Close'})");
    ASSERT_EQ(ask("PCMenus.triggerItem(24)"), "true");
    ASSERT_TRUE(waitFor("pendingDialogAnswers()", "0")) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.focusView()"), "true");
    const auto exposure = [] {
        return ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')");
    };
    const QString start = exposure();
    ASSERT_EQ(ask("PCPlugin.pressKey('Y')"), "shortcut") << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.noticeShown()", "Exposure Activated", 5000));
    EXPECT_EQ(ask("PCPlugin.selectedTab()"), "Develop");
    shot("edit-module-keys-exposure-activated");
    const int entries = ask("PCPlugin.undoCount()").toInt();
    for (const char* arrow : {"Up", "Up", "Down"})
        EXPECT_NE(ask(QString("PCPlugin.pressKey('%1')").arg(arrow)), "shortcut") << arrow;
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(entries + 3)));
    EXPECT_NE(exposure(), start);
    EXPECT_TRUE(ask("PCPanes.undoTexts().pop()").startsWith("Exposure"))
        << ask("PCPanes.undoTexts().pop()").toStdString();
    // The number box has the keyboard: a digit typed there is no rating.
    EXPECT_NE(ask("PCPlugin.pressKey('1')"), "shortcut");
    EXPECT_EQ(ask(metadata("rating")), "3");
    ASSERT_EQ(ask("PCPlugin.pressKey('Escape')").isEmpty(), false);

    // Done: browse shows what the keys set, and the keys are gone.
    EXPECT_FALSE(ask("PCPlugin.windowShortcuts().join(',')").isEmpty());
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask(metadata("rating")), "3");
    EXPECT_EQ(ask(metadata("label")), "Yellow");
    EXPECT_EQ(ask(metadata("userFlag")), "4");
    EXPECT_EQ(ask("PCPlugin.windowShortcuts().join(',')"), "");
    shot("edit-module-keys-browse-after-done");
    quit(app);
}

// The Sky tab on a landscape: shown, it finds the sky and replaces it by the
// stock sky as one undo step, with its pane; another category chosen in
// the pane is one more step, and the saved photo shows the new sky above
// the hills while the hills' bottom stays as it was. Undo takes the sky
// away and the tab does not put it back; shown again, the tab replaces it
// again (there is no other way to a sky there).
TEST(EditModule, TheSkyTabReplacesTheSkyOfALandscape) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-sky");
    QImage land(480, 320, QImage::Format_RGB32);
    for (int y = 0; y < land.height(); ++y)
        for (int x = 0; x < land.width(); ++x) {
            const double hz = 130 + 18 * std::sin(x * 0.015);
            if (y < hz) {
                const double t = y / hz;
                land.setPixelColor(x, y, QColor(int(50 + 120 * t), int(100 + 100 * t), int(205 + 40 * t)));
            } else {
                const int v = int(70 + 40 * std::sin(x * 0.9) * std::cos(y * 0.7) + (x * 7 + y * 13) % 23);
                land.setPixelColor(x, y, QColor(v * 6 / 10, v, v * 4 / 10));
            }
        }
    const QString jpeg = photos + "/land.jpg";
    ASSERT_TRUE(land.save(jpeg, "JPEG", 95));
    // The program as run from the build tree: its stock skies in the build's
    // data folder, first of the data folders (as scripts/run sets them).
    struct DataDirs {
        QByteArray before = qgetenv("XDG_DATA_DIRS");
        DataDirs() { qputenv("XDG_DATA_DIRS", QByteArray(SCALORA_TEST_DATA_DIR) + ":/usr/share"); }
        ~DataDirs() { qputenv("XDG_DATA_DIRS", before); }
    } dataDirs;
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));

    // Mask > Create Sky Mask on a film grain: one step, the grain in the
    // sky only.
    const QString dir = folderUnderTmp("edit-sky-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    const QImage plain = grab("plain");
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleFilmGrain', 'amount', 0.8)"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    ask("PCMenus.refreshMenu(9)");
    ask("PCMenus.refreshMenu(3)");
    EXPECT_TRUE(ask("PCMenus.itemState(106)").startsWith('e')) << ask("PCMenus.itemState(106)").toStdString();
    EXPECT_EQ(ask("PCMenus.triggerItem(106)"), "true");
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Sky Mask");
    EXPECT_TRUE(ask("PCPlugin.maskState('PCBundleFilmGrain')").startsWith("mask"));
    const QImage grained = grab("sky-grain");
    ASSERT_EQ(grained.size(), plain.size());
    auto rowsDiffer = [&](double from, double to) {
        int changed = 0;
        for (int y = int(from * plain.height()); y < int(to * plain.height()); ++y)
            for (int x = 0; x < plain.width(); ++x)
                changed += grained.pixel(x, y) != plain.pixel(x, y);
        return changed;
    };
    EXPECT_GT(rowsDiffer(0.02, 0.3), 100); // the sky is grained
    EXPECT_EQ(rowsDiffer(0.6, 1.0), 0);    // the hills are not

    ASSERT_EQ(ask("PCPlugin.selectTab('Sky')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.undoTexts().pop()", "Replace Sky")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPanes.shownPanes('Sky').join(',')", "VXCoreStackPaneSky:PCBundleSky"));
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_TRUE(waitFor("PCPanes.shownPanes('Sky').join(',')", ""));
    EXPECT_NE(ask("PCPanes.undoTexts().pop()"), "Replace Sky") << "undone, and not put back";
    ASSERT_EQ(ask("PCPlugin.selectTab('Develop')"), "true");
    ASSERT_EQ(ask("PCPlugin.selectTab('Sky')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.undoTexts().pop()", "Replace Sky")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPanes.shownPanes('Sky').join(',')", "VXCoreStackPaneSky:PCBundleSky"));
    EXPECT_TRUE(
        ask("PCPanes.controlState('VXCoreStackPaneSky', 'textureComboBox')").contains("text=Blue Sky Clear"))
        << ask("PCPanes.controlState('VXCoreStackPaneSky', 'textureComboBox')").toStdString();
    // "Sunsets" from the category list: its first sky, one entry.
    const int steps = ask("PCPanes.undoTexts().length").toInt();
    const QString categories = ask("PCPanes.controlState('VXCoreStackPaneSky', 'categoryComboBox')");
    int sunsets = -1;
    for (int i = 0; i < 8 && sunsets < 0; ++i) {
        ASSERT_EQ(ask(QString("PCPanes.comboHighlight('VXCoreStackPaneSky', 'categoryComboBox', [%1], true)")
                          .arg(i)),
                  "true");
        if (ask("PCPanes.controlState('VXCoreStackPaneSky', 'categoryComboBox')").contains("text=Sunsets"))
            sunsets = i;
    }
    ASSERT_GE(sunsets, 0) << categories.toStdString();
    EXPECT_GT(ask("PCPanes.undoTexts().length").toInt(), steps);
    EXPECT_TRUE(ask("PCPanes.controlState('VXCoreStackPaneSky', 'textureComboBox')").contains("text=Sunset"));
    shot("edit-module-sky-sunset");
    backToBrowse();
    const QString rendered = folderUnderTmp("edit-sky-saved") + "/saved.png";
    ASSERT_EQ(ask("PCPlugin.saveStoredRendering(" + quoted(jpeg) + ", " + quoted(rendered) + ")"), "true");
    const QImage saved(rendered);
    ASSERT_EQ(saved.size(), land.size());
    // The top is the sunset's dusk, the lower sky warm; the hills' foot is
    // the photo's (lit a little by the new sky at most).
    const QColor low = saved.pixelColor(240, 100), blue = land.pixelColor(240, 100);
    EXPECT_GT(low.red(), blue.red() + 40);
    EXPECT_LT(low.blue(), blue.blue() - 20);
    const QColor foot = saved.pixelColor(240, 315), was = land.pixelColor(240, 315);
    EXPECT_LE(std::abs(foot.green() - was.green()), 40);
    quit(app);
}

// Every slider, list and check box of the creative effects' panes (Antique
// to Grunge, LUT) and of the finishing looks (Vignette, Tone Enhancer,
// Vintage, Weather, Textures, Sun Flare, Sunshine) changes the photo in the
// view: each filter added from the picker in turn (the first picture of the
// extras chosen for the panes that lay one), each slider the pane shows set
// to the end of its range farthest from its value and back, each list's
// next entries chosen, each box clicked. A slider that acts only through
// others (a hue through its tint's amount, a grain's size through its
// amount, the fog's placement through its amount and distance) is tried
// with those set first.
TEST(EditModule, EveryCreativeEffectControlChangesThePhoto) {
    const StockExtras stock;
    freshProfile();
    const QString photos = folderUnderTmp("edit-effect-sweep");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-effect-sweep-grabs");
    int n = 0;
    auto grab = [&]() {
        const QString path = dir + QString("/%1.png").arg(n++);
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(path) + ")"), "true");
        return QImage(path);
    };
    // Slider -> the sliders it acts through and their values.
    const QMap<QString, QList<QPair<QString, double>>> through = {
        {"VXCoreStackPaneBleachBypass/hueSlider", {{"tintAmountSlider", 100}}},
        {"VXCoreStackPaneColorBalance/hueSlider", {{"amountSlider", 100}}},
        {"VXCoreStackPaneColorAdjustment/rangeSlider", {{"satSlider", -100}}},
        {"VXCoreStackPaneColorEnhancer/rangeSlider", {{"satSlider", -100}}},
        {"VXCoreStackPaneGrunge/grainSizeSlider", {{"grainAmountSlider", 100}}},
        {"VXCoreStackPaneVintage/grainSizeSlider", {{"grainAmountSlider", 100}}},
        {"VXCoreStackPaneSunFlare/warmthSlider", {{"amountSlider", 100}}},
        {"VXCoreStackPaneSunFlare/saturation2Slider", {{"amountSlider", 100}}},
        {"VXCoreStackPaneSunFlare/fadeSlider", {{"amountSlider", 100}}},
        {"VXCoreStackPaneWeather/distanceSlider", {{"amountSlider", 100}}},
        {"VXCoreStackPaneWeather/rotationSlider", {{"amountSlider", 100}, {"distanceSlider", 0}}},
        {"VXCoreStackPaneWeather/transitionSlider", {{"amountSlider", 100}, {"distanceSlider", 0}}},
    };
    // Lists and boxes that choose what the other controls edit or that act
    // only through others: the extras' lists (chosen above), Fit to Canvas
    // (the photo is its own canvas), the colour value a drag on the photo
    // changes, the curve shown, colorize (its amount starts at 0), the
    // fog's placement (its amount starts at 0), vibrance on skin, and the
    // options area's opacity (it mixes the filter over the photo: a filter
    // that at its defaults leaves the photo as it was gives nothing to mix).
    const QSet<QString> choosers = {"blendingOptionsOpacitySlider",
                                    "categoryComboBox",
                                    "borderComboBox",
                                    "tableComboBox",
                                    "textureComboBox",
                                    "cbFitToCanvas",
                                    "comboHSB",
                                    "VXCoreStackPaneCurves/channelComboBox",
                                    "VXCoreStackPaneBorders/cbColorize",
                                    "VXCoreStackPaneWeather/positionComboBox",
                                    "VXCoreStackPaneColorEnhancer/cbReduceVibranceOnSkin"};
    const QStringList filters = {"Antique",        "Black & White", "Bleach Bypass",    "Blur",
                                 "Borders",        "Channel Mixer", "Color Adjustment", "Color Balance",
                                 "Color Enhancer", "Cross Process", "Curves",           "Dynamic Contrast",
                                 "Film Grain",     "Glow",          "Grunge",           "LUT",
                                 "Vignette",       "Tone Enhancer", "Vintage",          "Weather",
                                 "Textures",       "Sun Flare",     "Sunshine"};
    QStringList still;
    int tried = 0;
    for (const QString& filter : filters) {
        const QStringList before =
            ask("PCPanes.shownPanes('Effects').join('|')").split('|', Qt::SkipEmptyParts);
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter(%1)").arg(quoted(filter))), "true")
            << filter.toStdString();
        ASSERT_TRUE(waitFor("PCPanes.shownPanes('Effects').length", QString::number(before.size() + 1)))
            << filter.toStdString();
        QString pane;
        for (const QString& p : ask("PCPanes.shownPanes('Effects').join('|')").split('|'))
            if (!before.contains(p)) pane = p.section(':', 0, 0);
        ASSERT_FALSE(pane.isEmpty()) << filter.toStdString();
        for (const char* combo : {"borderComboBox", "tableComboBox", "textureComboBox"})
            if (ask(QString("PCPanes.controlState('%1', '%2')").arg(pane, combo)) != "none") {
                ASSERT_EQ(ask(QString("PCPanes.comboHighlight('%1', '%2', [0], true)").arg(pane, combo)),
                          "true");
                EXPECT_TRUE(
                    ask(QString("PCPanes.controlState('%1', '%2')").arg(pane, combo)).startsWith("value=0 "))
                    << pane.toStdString() << " lists no picture";
            }
        QMap<QString, QStringList> rows;
        for (const QString& row :
             ask(QString("PCPanes.sliders('%1').join('|')").arg(pane)).split('|', Qt::SkipEmptyParts))
            rows.insert(row.section(' ', 0, 0), row.split(' '));
        auto slideTo = [&](const QString& name, double to) {
            return ask(QString("PCPanes.slide('%1', '%2', [%3])").arg(pane, name).arg(to)) == "true";
        };
        auto valueOf = [&](const QString& name) { return rows.value(name).value(3).toDouble(); };
        for (const QString& name : rows.keys()) {
            if (choosers.contains(name)) continue;
            const QStringList f = rows.value(name);
            ASSERT_EQ(f.size(), 4) << f.join(' ').toStdString();
            const QList<QPair<QString, double>> via = through.value(pane + "/" + name);
            for (const auto& [other, to] : via)
                ASSERT_TRUE(slideTo(other, to)) << (pane + "/" + other).toStdString();
            const QImage base = grab();
            const double low = f[1].toDouble(), high = f[2].toDouble(), value = f[3].toDouble();
            ASSERT_TRUE(slideTo(name, std::abs(high - value) >= std::abs(value - low) ? high : low));
            ++tried;
            if (grab() == base) still << pane + "/" + name;
            ASSERT_TRUE(slideTo(name, value));
            for (const auto& [other, to] : via)
                ASSERT_TRUE(slideTo(other, valueOf(other)));
        }
        // Each list's next entries and each check box.
        for (const QString& row :
             ask(QString("PCPanes.combos('%1').join('|')").arg(pane)).split('|', Qt::SkipEmptyParts)) {
            const QStringList f = row.split(' ');
            if (choosers.contains(f[0]) || choosers.contains(pane + "/" + f[0])) continue;
            const int count = f[1].toInt(), current = std::max(0, f[2].toInt());
            for (int k = 1; k < std::min(count, 4); ++k) {
                const QImage base = grab();
                const int to = current + k < count ? current + k : current - k; // no wrap to the first
                if (to < 0) continue;
                ASSERT_EQ(
                    ask(QString("PCPanes.comboHighlight('%1', '%2', [%3], true)").arg(pane, f[0]).arg(to)),
                    "true");
                ++tried;
                if (grab() == base) still << pane + "/" + f[0] + QString(" entry %1").arg(to);
            }
        }
        for (const QString& box :
             ask(QString("PCPanes.checkBoxes('%1').join('|')").arg(pane)).split('|', Qt::SkipEmptyParts)) {
            if (choosers.contains(box) || choosers.contains(pane + "/" + box)) continue;
            const QImage base = grab();
            ASSERT_EQ(ask(QString("PCPanes.click('%1', '%2')").arg(pane, box)), "true");
            ++tried;
            if (grab() == base) still << pane + "/" + box;
        }
        const int all = ask("PCPlugin.undoCount()").toInt();
        for (int i = 0; i < all; ++i)
            ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    }
    EXPECT_GT(tried, 100);
    EXPECT_TRUE(still.isEmpty()) << "controls that change nothing:\n  " << still.join("\n  ").toStdString();
    quit(app);
}

// The mixing and tinting panes' gestures as a new user makes them: choosing
// what a pane shows records nothing, each finished gesture is one step; a
// toning list closed unchosen, a cancelled colour dialog and a centre drag
// ended by Escape leave nothing; the target-brightness drag with the magic
// dropper is one step.
TEST(EditModule, TheMixingAndTintingPanesGesturesAreOneStepEach) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-mix-gestures");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);

    auto add = [](const char* filter, const char* classID) {
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(filter)), "true");
        ASSERT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(classID), "true"))
            << AppHost::logText().toStdString();
    };
    auto steps = [] { return ask("PCPlugin.undoCount()").toInt(); };
    auto lastStep = [] { return ask("PCPanes.undoTexts().slice(-1)[0]"); };
    auto values = [](const char* bundle, const char* key) {
        QList<double> out;
        for (const QString& v : ask(QString("PCPanes.bundleValues('%1', '%2').join(',')").arg(bundle, key))
                                    .split(',', Qt::SkipEmptyParts))
            out << v.toDouble();
        return out;
    };
    auto value = [](const char* bundle, const char* key) {
        return ask(QString("PCPanes.bundleValue('%1', '%2')").arg(bundle, key)).toDouble();
    };

    // Channel Mixer: the output channel records nothing; a drag is one step.
    ASSERT_NO_FATAL_FAILURE(add("Channel Mixer", "PCBundleChannelMixer"));
    int n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneChannelMixer', 'blueChannelButton')"), "true");
    EXPECT_EQ(steps(), n);
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneChannelMixer', 'redSlider', [20, 60])"), "true");
    EXPECT_EQ(steps(), n + 1);
    QList<double> matrix = values("PCBundleChannelMixer", "ChannelMixerMatrix");
    ASSERT_EQ(matrix.size(), 12);
    EXPECT_NEAR(matrix[8], 0.6, 1e-4); // the blue row's red source
    EXPECT_NEAR(matrix[0], 1.0, 1e-4);

    // Color Balance: the range shows, Amount's label resets it as one step.
    ASSERT_NO_FATAL_FAILURE(add("Color Balance", "PCBundleColorBalance"));
    n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneColorBalance', 'midtonesButton')"), "true");
    EXPECT_EQ(steps(), n);
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneColorBalance', 'amountSlider', [30, 70])"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_NEAR(values("PCBundleColorBalance", "ColorBalanceSettings").value(4), 0.7, 1e-4);
    ASSERT_EQ(ask("PCPanes.doubleClickLabel('VXCoreStackPaneColorBalance', 'amountSlider')"), "true");
    EXPECT_EQ(steps(), n + 2);
    EXPECT_NEAR(values("PCBundleColorBalance", "ColorBalanceSettings").value(4), 0.0, 1e-4);

    // Antique: hovering then closing the list leaves the toning; a choice
    // is one step.
    ASSERT_NO_FATAL_FAILURE(add("Antique", "PCBundleAntique"));
    n = steps();
    const QList<double> toning = values("PCBundleAntique", "AntiqueHiliteColor");
    const QStringList tones =
        ask("PCPanes.comboItems('VXCoreStackPaneAntique', 'colorComboBox').join('|')").split('|');
    const int paris = int(tones.indexOf("Paris")), kiev = int(tones.indexOf("Kiev"));
    ASSERT_GE(paris, 0);
    ASSERT_GE(kiev, 0);
    ASSERT_EQ(
        ask(QString("PCPanes.comboHighlight('VXCoreStackPaneAntique', 'colorComboBox', [%1, %2], false)")
                .arg(paris)
                .arg(kiev)),
        "true");
    EXPECT_EQ(steps(), n);
    EXPECT_EQ(values("PCBundleAntique", "AntiqueHiliteColor"), toning);
    ASSERT_EQ(ask(QString("PCPanes.comboHighlight('VXCoreStackPaneAntique', 'colorComboBox', [%1, %2], true)")
                      .arg(paris)
                      .arg(kiev)),
              "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Color Kiev");
    EXPECT_NEAR(value("PCBundleAntique", "AntiqueBalance"), 0.8, 1e-4);

    // Bleach Bypass: the tint from the colour dialog is one step; a
    // cancelled dialog leaves the tint.
    ASSERT_NO_FATAL_FAILURE(add("Bleach Bypass", "PCBundleBleachBypass"));
    n = steps();
    ASSERT_EQ(
        ask("PCPanes.pickerColors('VXCoreStackPaneBleachBypass', 'tintColorButton', ['#ff0000', '#3060c0'], "
            "true)"),
        "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Tint Color");
    const QList<double> tint = values("PCBundleBleachBypass", "BleachBypassTintColor");
    ASSERT_EQ(tint.size(), 3);
    EXPECT_GT(tint[2], tint[0]);
    ASSERT_EQ(
        ask("PCPanes.pickerColors('VXCoreStackPaneBleachBypass', 'tintColorButton', ['#ffff00'], false)"),
        "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(values("PCBundleBleachBypass", "BleachBypassTintColor"), tint);

    // Blur: the radial type is one step named by the type; a centre drag is
    // one more; one ended by Escape leaves the centre.
    ASSERT_NO_FATAL_FAILURE(add("Blur", "PCBundleBlur"));
    n = steps();
    ASSERT_EQ(ask("PCPanes.comboHighlight('VXCoreStackPaneBlur', 'typeComboBox', [2], true)"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Type Radial");
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneBlur', 'rbCenterButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.5, 0.5, 0.4, 0.35, 0.3, 0.25], true)"), "true");
    EXPECT_EQ(steps(), n + 2);
    EXPECT_EQ(lastStep(), "Center Changed");
    const QList<double> centre = values("PCBundleBlur", "RadialBlurCenter");
    ASSERT_EQ(centre.size(), 2);
    EXPECT_NEAR(centre[0], 0.3, 1e-3);
    EXPECT_NEAR(centre[1], 0.25, 1e-3);
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneBlur', 'rbCenterButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.8, 0.8, 0.85, 0.9], false)"), "true");
    ASSERT_EQ(ask("PCPanes.endToolSession()"), "true");
    EXPECT_EQ(values("PCBundleBlur", "RadialBlurCenter"), centre);
    EXPECT_EQ(steps(), n + 2);

    // Black & White: a target-brightness drag on a green is one step that
    // raises the green response; a press on a grey changes nothing.
    ASSERT_NO_FATAL_FAILURE(add("Black & White", "PCBundleEffectsBlackAndWhite"));
    n = steps();
    const double green = value("PCBundleEffectsBlackAndWhite", "BlackAndWhiteColorResponseGreen");
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneEffectsBlackAndWhite', 'dropButton')"), "true");
    ASSERT_EQ(ask("PCPanes.dragMagicDropper(2, [100, 140, 180], true)"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_GT(value("PCBundleEffectsBlackAndWhite", "BlackAndWhiteColorResponseGreen"), green);
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneEffectsBlackAndWhite', 'dropButton')"), "true");
    ASSERT_EQ(ask("PCPanes.dragMagicDropper(-1, [], true)"), "true");
    EXPECT_EQ(steps(), n + 1);

    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().slice(1).join('|')"),
              ask("PCPanes.undoTexts().join('|')"));
    quit(app);
}

// The finishing looks' own gestures as a new user makes them, each one
// undo step in the Edit menu and the History panel: the vignette's centre
// dragged on the photo (a drag ended by Escape puts the centre back), the
// tone enhancer's Auto, a red-curve drag and a channel choice, vintage
// looks hovered and "Teal" chosen, a weather quarter turn and a fog
// placement, a texture category, the colorize colour picked on the photo
// and in the colour dialog (a cancelled dialog leaves nothing), Import
// through the Extras Manager (closed unchanged, then with a texture
// imported into a new category, which the pane then lists), a sun flare
// placed with the centre tool and warmed, and Sunshine's "Glow".
TEST(EditModule, TheFinishingLooksGesturesAreOneStepEach) {
    const StockExtras stock;
    freshProfile();
    const QString photos = folderUnderTmp("edit-look-gestures");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);

    auto add = [](const char* filter, const char* classID) {
        ASSERT_EQ(ask("PCPlugin.clickAddFilter()"), "true");
        ASSERT_TRUE(waitFor("PCPlugin.filterPickerOpen()", "true"));
        ASSERT_EQ(ask(QString("PCPlugin.pickFilter('%1')").arg(filter)), "true");
        ASSERT_TRUE(waitFor(QString("PCPlugin.effectsPanes().indexOf('%1') >= 0").arg(classID), "true"))
            << AppHost::logText().toStdString();
    };
    auto steps = [] { return ask("PCPlugin.undoCount()").toInt(); };
    auto lastStep = [] { return ask("PCPanes.undoTexts().slice(-1)[0]"); };
    auto state = [](const char* pane, const char* control) {
        return ask(QString("PCPanes.controlState('%1', '%2')").arg(pane, control));
    };
    auto values = [](const char* bundle, const char* key) {
        QList<double> out;
        for (const QString& v : ask(QString("PCPanes.bundleValues('%1', '%2').join(',')").arg(bundle, key))
                                    .split(',', Qt::SkipEmptyParts))
            out << v.toDouble();
        return out;
    };
    auto value = [](const char* bundle, const char* key) {
        return ask(QString("PCPanes.bundleValue('%1', '%2')").arg(bundle, key)).toDouble();
    };

    // Vignette: Priority with a negative brightness offers Highlights; the
    // centre dragged on the photo is one step.
    ASSERT_NO_FATAL_FAILURE(add("Vignette", "PCBundleVignette"));
    const char* vignette = "VXCoreStackPaneVignette";
    ASSERT_EQ(ask("PCPanes.comboHighlight('VXCoreStackPaneVignette', 'typeComboBox', [3], true)"), "true");
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneVignette', 'brightnessSlider', [-20, -50])"), "true");
    EXPECT_TRUE(state(vignette, "highlightsSlider").contains("enabled=1"))
        << state(vignette, "highlightsSlider").toStdString();
    int n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneVignette', 'centerButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.45, 0.45, 0.35, 0.4, 0.3, 0.35], true)"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Center Changed");
    QList<double> centre = values("PCBundleVignette", "VignetteCenter");
    ASSERT_EQ(centre.size(), 2);
    EXPECT_NEAR(centre[0], 0.3, 1e-3);
    EXPECT_NEAR(centre[1], 0.35, 1e-3);
    EXPECT_TRUE(state(vignette, "centerButton").contains("checked=0"));
    // Escape before the release: the centre from before, no step.
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneVignette', 'centerButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.8, 0.8, 0.85, 0.8], false)"), "true");
    ASSERT_EQ(ask("PCPanes.endToolSession()"), "true");
    EXPECT_EQ(values("PCBundleVignette", "VignetteCenter"), centre);
    EXPECT_EQ(steps(), n + 1);

    // Tone Enhancer: Auto, then exposure turns it off; a red-curve drag is
    // one step at its release, the channel choice one of its own.
    ASSERT_NO_FATAL_FAILURE(add("Tone Enhancer", "PCBundleToneEnhancer"));
    const char* tone = "VXCoreStackPaneToneEnhancer";
    n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneToneEnhancer', 'autoButton')"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_TRUE(lastStep().startsWith("Auto Tone")) << lastStep().toStdString();
    EXPECT_TRUE(state(tone, "autoButton").contains("text=Auto On"))
        << state(tone, "autoButton").toStdString();
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneToneEnhancer', 'exposureSlider', [0.25, 0.5])"), "true");
    EXPECT_EQ(steps(), n + 2);
    EXPECT_TRUE(state(tone, "autoButton").contains("text=Auto Off"))
        << state(tone, "autoButton").toStdString();
    EXPECT_NEAR(value("PCBundleToneEnhancer", "ToneEnhancerExposure"), 0.5, 1e-3);
    ASSERT_EQ(ask("PCPanes.dragCurve('VXCoreStackPaneToneEnhancer', 'curvesWidget', 1, "
                  "[[0, 209, 100, 90, 209, 0], [0, 209, 100, 60, 209, 0]])"),
              "true");
    EXPECT_EQ(steps(), n + 3);
    ASSERT_EQ(ask("PCPanes.chooseCurveChannel('VXCoreStackPaneToneEnhancer', 'curvesWidget', 2)"), "true");
    EXPECT_EQ(steps(), n + 4);

    // Vintage: looks hovered and the list closed unchosen leave no step;
    // "Teal" is one.
    ASSERT_NO_FATAL_FAILURE(add("Vintage", "PCBundleVintage"));
    const QStringList looks =
        ask("PCPanes.comboItems('VXCoreStackPaneVintage', 'colorComboBox').join('|')").split('|');
    const int teal = looks.indexOf("Teal"), ocean = looks.indexOf("Ocean");
    ASSERT_GE(teal, 0);
    ASSERT_GE(ocean, 0);
    n = steps();
    const QString shownLook = state("VXCoreStackPaneVintage", "colorComboBox");
    ASSERT_EQ(
        ask(QString("PCPanes.comboHighlight('VXCoreStackPaneVintage', 'colorComboBox', [%1, %2], false)")
                .arg(ocean)
                .arg(teal)),
        "true");
    EXPECT_EQ(steps(), n);
    EXPECT_EQ(state("VXCoreStackPaneVintage", "colorComboBox"), shownLook);
    ASSERT_EQ(ask(QString("PCPanes.comboHighlight('VXCoreStackPaneVintage', 'colorComboBox', [%1, %2], true)")
                      .arg(ocean)
                      .arg(teal)),
              "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Color Teal");

    // Weather: "Eugene", a quarter turn, the fog placed from its list.
    ASSERT_NO_FATAL_FAILURE(add("Weather", "PCBundleWeather"));
    n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneWeather', 'rainButton')"), "true");
    EXPECT_EQ(steps(), n + 1);
    const double turned = value("PCBundleWeather", "WeatherRotation");
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneWeather', 'rotateClockwiseButton')"), "true");
    EXPECT_EQ(steps(), n + 2);
    EXPECT_EQ(int(value("PCBundleWeather", "WeatherRotation")), (int(turned) + 1) % 4);
    const int slow = ask("PCPanes.comboItems('VXCoreStackPaneWeather', 'positionComboBox').join('|')")
                         .split('|')
                         .indexOf("Left Half Slow");
    ASSERT_GE(slow, 0);
    ASSERT_EQ(ask(QString("PCPanes.comboHighlight('VXCoreStackPaneWeather', 'positionComboBox', [%1], true)")
                      .arg(slow)),
              "true");
    EXPECT_EQ(steps(), n + 3);
    EXPECT_TRUE(state("VXCoreStackPaneWeather", "positionComboBox").contains("text=Left Half Slow"));

    // Textures: another category; the colorize colour from the photo, then
    // from the colour dialog (cancelled, then accepted).
    ASSERT_NO_FATAL_FAILURE(add("Textures", "PCBundleTextures"));
    const char* textures = "VXCoreStackPaneTextures";
    const QStringList categories =
        ask("PCPanes.comboItems('VXCoreStackPaneTextures', 'categoryComboBox').join('|')").split('|');
    ASSERT_GE(categories.size(), 2) << categories.join(',').toStdString();
    n = steps();
    ASSERT_EQ(ask("PCPanes.comboHighlight('VXCoreStackPaneTextures', 'categoryComboBox', [1], true)"),
              "true");
    EXPECT_EQ(steps(), n + 1);
    const QString category = ask("PCPanes.controlState('VXCoreStackPaneTextures', 'categoryComboBox')");
    EXPECT_TRUE(category.contains("text=" + categories[1])) << category.toStdString();
    EXPECT_TRUE(state(textures, "colorDropper").contains("enabled=0"));
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneTextures', 'cbColorize')"), "true");
    EXPECT_TRUE(state(textures, "colorDropper").contains("enabled=1"));
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneTextures', 'colorDropper')"), "true");
    ASSERT_EQ(ask("PCPanes.pickColors(['#c83232', '#3264c8'], true)"), "true");
    EXPECT_EQ(steps(), n + 3);
    QList<double> colour = values("PCBundleTextures", "TexturizerColorizeColor");
    ASSERT_EQ(colour.size(), 3);
    EXPECT_GT(colour[2], colour[0]); // the blue picked last
    EXPECT_TRUE(state(textures, "colorDropper").contains("checked=0"));
    ASSERT_EQ(
        ask("PCPanes.pickerColors('VXCoreStackPaneTextures', 'colorButton', ['#ff0000', '#00ff00'], false)"),
        "true");
    EXPECT_EQ(steps(), n + 3);
    EXPECT_EQ(values("PCBundleTextures", "TexturizerColorizeColor"), colour);
    ASSERT_EQ(
        ask("PCPanes.pickerColors('VXCoreStackPaneTextures', 'colorButton', ['#ff0000', '#ffaa00'], true)"),
        "true");
    EXPECT_EQ(steps(), n + 4);
    colour = values("PCBundleTextures", "TexturizerColorizeColor");
    ASSERT_EQ(colour.size(), 3);
    EXPECT_GT(colour[0], colour[2]);

    // Import: the Extras Manager opens on Textures; closed unchanged, only
    // Import unchecks.
    n = steps();
    ask("ExtrasManager.setRunsItsLoop(true)");
    ASSERT_EQ(ask("PCPanes.clickLater('VXCoreStackPaneTextures', 'btnImport')"), "true");
    ASSERT_TRUE(waitFor("ExtrasManager.isOpen()", "true")) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("ExtrasManager.currentTab()"), "Textures");
    ask("ExtrasManager.close()");
    ASSERT_TRUE(waitFor("ExtrasManager.isOpen()", "false"));
    EXPECT_TRUE(waitFor(
        "PCPanes.controlState('VXCoreStackPaneTextures', 'btnImport').indexOf('checked=0') >= 0", "true"));
    EXPECT_EQ(steps(), n);
    // A texture imported into a new category of the user's: the pane lists
    // it, and the texture shown stays without a step.
    const QString inbox = folderUnderTmp("edit-look-gestures-import");
    QImage weave(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            weave.setPixelColor(x, y, (x / 4 + y / 4) % 2 ? QColor(220, 210, 180) : QColor(60, 50, 40));
    ASSERT_TRUE(weave.save(inbox + "/Weave.png"));
    const QString shownTexture = state(textures, "textureComboBox");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(inbox + "/Weave.png") + "])");
    ask("SXMainWindow.files.answerValueDialogs(['Add Category...', 'Woven'])");
    ask("SXMainWindow.files.answerDialogs(['Close'])");
    ASSERT_EQ(ask("PCPanes.clickLater('VXCoreStackPaneTextures', 'btnImport')"), "true");
    ASSERT_TRUE(waitFor("ExtrasManager.isOpen()", "true")) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("ExtrasManager.items().join(',')", "Weave")) << AppHost::logText().toStdString();
    ask("ExtrasManager.close()");
    ASSERT_TRUE(waitFor("ExtrasManager.isOpen()", "false"));
    EXPECT_TRUE(waitFor(
        "PCPanes.comboItems('VXCoreStackPaneTextures', 'categoryComboBox').indexOf('Woven') >= 0", "true"))
        << ask("PCPanes.comboItems('VXCoreStackPaneTextures', 'categoryComboBox').join(',')").toStdString();
    EXPECT_TRUE(state(textures, "btnImport").contains("checked=0"));
    EXPECT_EQ(state(textures, "textureComboBox"), shownTexture);
    EXPECT_EQ(steps(), n);
    ask("ExtrasManager.setRunsItsLoop(false)");

    // Sun Flare: placed with the centre tool, then warmed.
    ASSERT_NO_FATAL_FAILURE(add("Sun Flare", "PCBundleSunFlare"));
    n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneSunFlare', 'centerButton')"), "true");
    ASSERT_EQ(ask("PCPanes.pickPoints([0.45, 0.5, 0.35, 0.6], true)"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_EQ(lastStep(), "Center Changed");
    centre = values("PCBundleSunFlare", "TexturizerCenter");
    ASSERT_EQ(centre.size(), 2);
    EXPECT_NEAR(centre[0], 0.35, 1e-3);
    EXPECT_NEAR(centre[1], 0.6, 1e-3);
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneSunFlare', 'amountSlider', [40, 60])"), "true");
    ASSERT_EQ(ask("PCPanes.slide('VXCoreStackPaneSunFlare', 'warmthSlider', [30, 50])"), "true");
    EXPECT_EQ(steps(), n + 3);
    EXPECT_GT(value("PCBundleSunFlare", "SunshineWarmth"), 0);

    // Sunshine's "Glow": one step, the button not left pressed.
    ASSERT_NO_FATAL_FAILURE(add("Sunshine", "PCBundleSunshine"));
    n = steps();
    ASSERT_EQ(ask("PCPanes.click('VXCoreStackPaneSunshine', 'glowButton')"), "true");
    EXPECT_EQ(steps(), n + 1);
    EXPECT_TRUE(state("VXCoreStackPaneSunshine", "glowButton").contains("checked=0"));

    // The History panel lists the same steps as the undo stack.
    EXPECT_EQ(ask("SXMainWindow.navigatorHistoryRows().slice(1).join('|')"),
              ask("PCPanes.undoTexts().join('|')"));
    shot("edit-module-finishing-gestures");
    quit(app);
}

// The styles menus as the user opens them: Glow's "More" menu and the
// Curves pane's pop-up menu. Styles hovered preview in the view and leave
// no entry when the menu closes unchosen; a style taken is one entry.
TEST(EditModule, StylesMenusPreviewWhileHoveredAndAChoiceIsOneEntry) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-stylemenus");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    const QString dir = folderUnderTmp("edit-stylemenus-views");
    int n = 0;
    auto view = [&] {
        const QString path = dir + QString("/%1.png").arg(n++);
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(path) + ")"), "true");
        return QImage(path);
    };
    const auto add = addEffectFilter;
    ASSERT_NO_FATAL_FAILURE(add("Glow", "PCBundleGlow"));
    const int steps = ask("PCPlugin.undoCount()").toInt();
    const QImage glow = view();
    ASSERT_EQ(ask("PCPanes.styleMenu('VXCoreStackPaneGlow', ['Lighter', 'Darker'], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    EXPECT_EQ(view(), glow) << "closed unchosen: the view as before";
    EXPECT_EQ(ask("PCPanes.styleMenu('VXCoreStackPaneGlow', ['No Such Style'], '')"), "false");
    ASSERT_EQ(ask("PCPanes.styleMenu('VXCoreStackPaneGlow', ['Lighter'], 'Darker')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Style Darker");
    EXPECT_NE(view(), glow);

    ASSERT_NO_FATAL_FAILURE(add("Curves", "PCBundleCurves"));
    const QString curves = "'VXCoreStackPaneCurves'";
    ASSERT_EQ(ask("PCPanes.dragCurve(" + curves + ", 'curvesWidget', 0, [[0, 209, 100, 80, 209, 0]])"),
              "true");
    const int drawn = ask("PCPlugin.undoCount()").toInt();
    const QImage raised = view();
    ASSERT_EQ(ask("PCPanes.styleMenu(" + curves + ", ['Default'], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), drawn);
    EXPECT_EQ(view(), raised);
    ASSERT_EQ(ask("PCPanes.styleMenu(" + curves + ", ['Default'], 'Default')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), drawn + 1);
    EXPECT_EQ(ask("PCPanes.undoTexts().pop()"), "Style Default");
    EXPECT_NE(view(), raised);
    quit(app);
}

// A crop cuts a photo of several layers as one: the photo's crop (straight-
// ened) made with a duplicate of it on top shows what the same crop of the
// photo alone shows, in the view and in both layers' thumbnails (turned with
// the photo too), is one "Crop" step that undoes and redoes on both layers,
// and the layered file written when the module is left opens cropped again;
// the Transform tool moves a layer the way the pointer goes on the cropped
// view, and a merge of the two layers changes nothing that shows.
TEST(EditModule, ACropCutsEveryLayerOfAPhotoAsOne) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layers-crop");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString layered = photos + "/photo 000.vxphoto";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-layers-crop-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB32);
    };
    // The right and bottom sides in, then another tool: the session's step.
    auto crop = [&] {
        ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
        ASSERT_EQ(ask("SXTools.drag([95.5, 32, 70, 32], '')"), "true");
        ASSERT_EQ(ask("SXTools.drag([35, 63.5, 35, 50], '')"), "true");
        ASSERT_EQ(ask("SXTools.drag([0.5, 20, 14, 20], '')"), "true");
        // Beyond the bottom right corner the frame turns.
        ASSERT_EQ(ask("SXTools.drag([76, 56, 78, 44], '')"), "true");
        const QString state = ask("SXTools.toolState()");
        EXPECT_FALSE(state.contains("\"angle\":0,")) << state.toStdString();
        ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
        EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    };
    // The same picture: every pixel within `tolerance` levels.
    auto expectSame = [](const QImage& got, const QImage& want, int tolerance = 1) {
        ASSERT_EQ(got.size(), want.size());
        EXPECT_LE(worstLevelDifference(got, want), tolerance);
    };
    enterEdit(jpeg);
    const QImage whole = grab("whole");
    ASSERT_NO_FATAL_FAILURE(crop());
    const QImage alone = grab("alone");
    ASSERT_LT(alone.width(), whole.width());
    ASSERT_LT(alone.height(), whole.height());
    ASSERT_EQ(ask("SXTools.undo()"), "true");

    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Layer copy|Layer");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("two-layers"), whole));
    ASSERT_NO_FATAL_FAILURE(crop());
    const QImage both = grab("both");
    ASSERT_NO_FATAL_FAILURE(expectSame(both, alone));
    // The layers panel shows both layers cropped, the one not targeted too,
    // and turned with the photo by Photo > Rotate 90° Clockwise.
    auto thumbnailsShow = [&](double aspect) {
        ASSERT_TRUE(waitFor("PCPlugin.layerThumbnailsWaiting()", "0", 10000));
        for (int row : {0, 1}) {
            SCOPED_TRACE(row);
            const QString path = dir + QString("/thumbnail-%1.png").arg(row);
            ASSERT_EQ(ask(QString("PCPlugin.saveLayerThumbnail(%1, %2)").arg(row).arg(quoted(path))), "true");
            const QImage thumbnail(path);
            ASSERT_FALSE(thumbnail.isNull());
            EXPECT_NEAR(double(thumbnail.width()) / thumbnail.height(), aspect, 0.08);
        }
    };
    ASSERT_NO_FATAL_FAILURE(thumbnailsShow(double(alone.width()) / alone.height()));
    ask("PCMenus.refreshMenu(2)");
    ASSERT_EQ(ask("PCMenus.triggerItem(37)"), "true");
    ASSERT_NO_FATAL_FAILURE(thumbnailsShow(double(alone.height()) / alone.width()));
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("undone"), whole));
    ASSERT_EQ(ask("SXTools.redo()"), "true");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("redone"), alone));
    // Each layer shown alone has the same crop (rows top first).
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        ASSERT_EQ(ask(QString("PCPlugin.clickLayerEye(%1)").arg(row)), "true");
        ASSERT_NO_FATAL_FAILURE(expectSame(grab(QString("hidden-%1").arg(row)), alone));
        ASSERT_EQ(ask(QString("PCPlugin.clickLayerEye(%1)").arg(row)), "true");
    }
    backToBrowse();
    ask("answerDialog(null)");
    ASSERT_TRUE(QFile::exists(layered)) << AppHost::logText().toStdString();

    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000))
        << AppHost::logText().toStdString();
    enterEdit(layered);
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Layer copy|Layer");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("reopened"), alone));
    // The Transform tool moves the top layer the way the pointer goes on the
    // cropped, turned view: ten pixels to the right there are ten pixels
    // along the turned canvas, not along the canvas's own axes.
    ASSERT_EQ(ask("SXTools.selectTool(35)"), "true");
    const double cx = alone.width() / 2.0, cy = alone.height() / 2.0;
    ASSERT_EQ(ask(QString("SXTools.drag([%1, %2, %3, %2], '')").arg(cx).arg(cy).arg(cx + 10)), "true");
    ASSERT_EQ(ask("SXTools.clickBarButton('mApplyButton')"), "true");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Transform Layer");
    const QJsonObject moved = QJsonDocument::fromJson(ask("SXTools.layerOrientation()").toUtf8()).object();
    const double dx = moved["dx"].toDouble(), dy = moved["dy"].toDouble();
    EXPECT_NEAR(std::hypot(dx, dy), 10.0, 0.5) << dx << "," << dy;
    EXPECT_GT(std::abs(dy), 1.0) << dx << "," << dy;
    ASSERT_EQ(ask("SXTools.undo()"), "true");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("transform-undone"), alone));
    // Merged, the two layers look as they did: the merge's pixels go back
    // where the crop took them from, and are not cropped again (turned back
    // and forth once, so within a few levels).
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('merge')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "1")) << AppHost::logText().toStdString();
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("merged"), alone, 24));
    backToBrowse();
    quit(app);
}

// Every Quick Export renders the photo's edit once. Exposure +1 on a real
// photo: the edit module's File > Quick Export and browse's File > Quick
// Export of the same photo with its stored edit write the same pixels
// (within rounding), and the mid-tones are twice the photo's light, not
// four times (browse's road rendered the settings into the pixels and then
// once more over them).
TEST(EditModule, BrowsesQuickExportWritesThePictureTheModulesQuickExportWrites) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-quick-export");
    const QString photo = photos + "/street.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_coffee.jpg", photo));
    const QString out = folderUnderTmp("edit-quick-export-out");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photo);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    const QString fromModule = out + "/module.tif", fromBrowse = out + "/browse.tif";
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(fromModule) + "])");
    ask("PCMenus.refreshMenu(0)");
    ASSERT_EQ(ask("PCMenus.triggerItem(4)"), "true"); // File > Quick Export
    ASSERT_TRUE(QFileInfo::exists(fromModule)) << AppHost::logText().toStdString();
    backToBrowse();
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photo) + "])"), "1");
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(fromBrowse) + "])");
    ASSERT_EQ(ask("BRController.quickExportSelection()"), "0") << AppHost::logText().toStdString();
    quit(app);

    const QImage module = readWithTheApplicationsReader(fromModule);
    const QImage browse = readWithTheApplicationsReader(fromBrowse);
    const QImage original = QImage(photo).convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(module.isNull());
    ASSERT_EQ(browse.size(), module.size());
    EXPECT_LE(worstLevelDifference(browse, module), 1);
    // The light of the mid-tones (linear sRGB), exported over original.
    ASSERT_EQ(original.size(), module.size());
    auto linear = [](int level) {
        const double v = level / 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    auto ratio = [&](const QImage& exported) {
        std::vector<double> ratios;
        for (int y = 0; y < original.height(); ++y)
            for (int x = 0; x < original.width(); ++x) {
                const double before = linear(qGreen(original.pixel(x, y)));
                if (before < 0.05 || before > 0.2) continue;
                ratios.push_back(linear(qGreen(exported.pixel(x, y))) / before);
            }
        if (ratios.empty()) return 0.0;
        std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
        return ratios[ratios.size() / 2];
    };
    const double moduleRatio = ratio(module), browseRatio = ratio(browse);
    std::cout << "mid-tone light over the photo's: module " << moduleRatio << ", browse " << browseRatio
              << std::endl;
    EXPECT_NEAR(moduleRatio, 2.0, 0.25);
    EXPECT_NEAR(browseRatio, 2.0, 0.25);
}

// A crop frame belongs to the photo it was drawn on. The Crop tool current
// on one photo while another opens from the filmstrip: the second starts
// with pan and zoom and no step, another tool then leaves it whole (it was
// cut to the first photo's size, a step of the first photo's history that
// Undo could not take back), and Crop shows its own whole frame. A crop of
// it is one "Crop" step that Edit > Undo and Reset All Settings take back.
TEST(EditModule, ACropFrameBelongsToItsPhotoAndUndoAndResetAllTakeACropBack) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-crop-per-photo");
    copyPhotos(photos, 1);
    const QString first = photos + "/photo 000.jpg", second = photos + "/photo 001.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_chelsea.jpg", second));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-crop-per-photo-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB32);
    };
    auto expectSame = [](const QImage& got, const QImage& want) {
        ASSERT_EQ(got.size(), want.size());
        EXPECT_LE(worstLevelDifference(got, want), 1);
    };
    auto cropRect = [] {
        return QJsonDocument::fromJson(ask("SXTools.toolState()").toUtf8()).object()["cropRect"].toArray();
    };
    enterEdit(first);
    const QString firstKey = ask("PCPlugin.shownKey()");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCMenus.triggerItem(51)"), "true"); // View > Filmstrip
    ASSERT_TRUE(waitFor("SXMainWindow.filmstripCells().length", "2"));
    // The first photo's right side in, the tool left current.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXTools.drag([95.5, 32, 70, 32], '')"), "true");
    ASSERT_NEAR(cropRect()[2].toDouble(), 70.0, 1.0) << ask("SXTools.toolState()").toStdString();

    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(1)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() != " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    const QImage whole = grab("second-whole");
    ASSERT_FALSE(whole.isNull());
    EXPECT_NEAR(double(whole.width()) / whole.height(), 400.0 / 266.0, 0.02);
    EXPECT_EQ(ask("SXTools.currentTool()"), "9");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    // Another tool: the photo stays whole, with nothing to undo.
    ASSERT_EQ(ask("SXTools.selectTool(35)"), "true");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("second-after-tool"), whole));
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "0");
    // Crop shows this photo's own whole frame.
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    const QJsonArray frame = cropRect();
    EXPECT_NEAR(frame[2].toDouble(), 400.0, 0.5) << ask("SXTools.toolState()").toStdString();
    EXPECT_NEAR(frame[3].toDouble(), 266.0, 0.5) << ask("SXTools.toolState()").toStdString();

    // A crop of its own: one step, taken back by Edit > Undo and by Reset
    // All Settings.
    ASSERT_EQ(ask("SXTools.drag([399.5, 133, 300, 133], '')"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(9)"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()"), "1");
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    const QImage cropped = grab("second-cropped");
    EXPECT_NEAR(double(cropped.width()) / cropped.height(), 300.0 / 266.0, 0.03);
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true"); // Edit > Undo
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("second-undone"), whole));
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true"); // Edit > Redo
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("second-redone"), cropped));
    ask("PCMenus.refreshMenu(4)");
    ASSERT_TRUE(ask("PCMenus.itemState(201)").startsWith('e')) << ask("PCMenus.itemState(201)").toStdString();
    ASSERT_EQ(ask("PCMenus.triggerItem(201)"), "true"); // Reset All Settings
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Reset All Settings");
    ASSERT_NO_FATAL_FAILURE(expectSame(grab("second-reset"), whole));

    // The first photo kept the crop drawn on it.
    ASSERT_EQ(ask("SXMainWindow.clickFilmstripCell(0)"), "true");
    ASSERT_TRUE(
        waitFor("PCPlugin.shownKey() == " + quoted(firstKey) + " && PCPlugin.documentState() == 'ready'",
                "true", 60000))
        << AppHost::logText().toStdString();
    const QImage firstShown = grab("first-reopened");
    EXPECT_NEAR(double(firstShown.width()) / firstShown.height(), 70.0 / 64.0, 0.05);
    backToBrowse();
    quit(app);
}

// A photo added as a layer to a photo cropped and straightened comes in
// upright as the photo shows (turned against the crop), and a photo of the
// canvas's size comes in cut as the photo is, whatever crop it brought.
TEST(EditModule, LayersAddedUnderAStraightenedCropComeInAsThePhotoShows) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layers-under-crop");
    copyPhotos(photos, 2);
    const QString jpeg = photos + "/photo 000.jpg";
    QImage small(40, 20, QImage::Format_RGB32);
    small.fill(Qt::red);
    ASSERT_TRUE(small.save(photos + "/small.png"));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_EQ(ask("SXTools.selectTool(18)"), "true");
    ASSERT_EQ(ask("SXTools.drag([95.5, 32, 70, 32], '')"), "true");
    ASSERT_EQ(ask("SXTools.drag([76, 56, 78, 44], '')"), "true");
    const QJsonObject crop = QJsonDocument::fromJson(ask("SXTools.toolState()").toUtf8()).object();
    const double angle = crop["angle"].toDouble();
    ASSERT_GT(std::abs(angle), 1.0);
    ASSERT_EQ(ask("SXTools.selectTool(8)"), "true");
    ASSERT_EQ(ask("SXTools.undoTexts().pop()"), "Crop");
    const QString dir = folderUnderTmp("edit-layers-under-crop-grabs");
    const QString before = dir + "/before.png";
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(before) + ")"), "true");

    ask("answerDialog({button: 'Add Layer'})");
    ask("answerChooser(['small.png', 'photo 001.jpg'], true)");
    ask("PCMenus.refreshMenu(11)");
    ASSERT_EQ(ask("PCMenus.triggerItem(25)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows().length", "3", 30000)) << AppHost::logText().toStdString();
    ask("answerDialog(null)");
    const QStringList rows = ask("PCPlugin.layerRows().join('|')").split('|');
    for (int row = 0; row < 2; ++row) {
        SCOPED_TRACE(rows[row].toStdString());
        ASSERT_EQ(ask(QString("PCPlugin.clickLayerRow(%1)").arg(row)), "true");
        const QJsonObject o = QJsonDocument::fromJson(ask("SXTools.layerOrientation()").toUtf8()).object();
        if (rows[row].contains("small"))
            EXPECT_NEAR(o["rotation"].toDouble(), -angle, 0.01);
        else
            EXPECT_NEAR(o["rotation"].toDouble(), 0.0, 1e-9)
                << "a photo of the canvas's size is cut, not turned";
    }
    // The view keeps the crop's size.
    const QString after = dir + "/after.png";
    ASSERT_EQ(ask("PCPlugin.grabView(" + quoted(after) + ")"), "true");
    EXPECT_EQ(QImage(after).size(), QImage(before).size());
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// A layered photo keeps each layer's own edits through the road a user
// takes: an exposure on the photo, a duplicate with its own exposure and a
// blend mode, Done; the layered photo reopened from browse shows as it was
// left with each layer's settings back, undo and redo work on it, and an
// edit made then is back at the next opening.
TEST(EditModule, ALayeredPhotoReopensWithEachLayersEditsAndTakesFurtherOnes) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layered-again");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    const QString layered = photos + "/photo 000.vxphoto";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-layered-again-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    auto exposure = [] { return ask("PCPanes.bundleValue('PCBundleColorTone', 'ToneEnhancerExposure')"); };
    auto reopen = [&] {
        ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(layered) + "])", "1", 30000))
            << AppHost::logText().toStdString();
        enterEdit(layered);
    };
    enterEdit(jpeg);
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleColorTone')"), "0");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    ask("answerDialog({button: 'Add Layer'})");
    ASSERT_EQ(ask("PCPlugin.clickLayerButton('duplicate')"), "true");
    ask("answerDialog(null)");
    ASSERT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Layer copy|Layer");
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', -0.5)"), "0");
    ASSERT_EQ(ask("PCPlugin.pickLayerBlendMode(2)"), "2");
    const QImage left = grab("left");
    backToBrowse();
    ask("answerDialog(null)");
    ASSERT_TRUE(QFile::exists(layered)) << AppHost::logText().toStdString();

    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(ask("PCPlugin.layerRows().join('|')"), "*Layer copy|Layer");
    EXPECT_EQ(grab("reopened"), left);
    EXPECT_DOUBLE_EQ(exposure().toDouble(), -0.5);
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    EXPECT_DOUBLE_EQ(exposure().toDouble(), 1.0);
    // An edit of the photo's layer, undone and redone.
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 2)"), "0");
    const QImage brighter = grab("brighter");
    EXPECT_NE(brighter, left);
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(grab("undone"), left);
    ASSERT_EQ(ask("PCPlugin.redo()"), "0");
    EXPECT_EQ(grab("redone"), brighter);
    backToBrowse();
    ask("answerDialog(null)");

    ASSERT_NO_FATAL_FAILURE(reopen());
    EXPECT_EQ(grab("reopened-again"), brighter);
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(1)"), "true");
    EXPECT_DOUBLE_EQ(exposure().toDouble(), 2.0);
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(0)"), "true");
    EXPECT_DOUBLE_EQ(exposure().toDouble(), -0.5);
    backToBrowse();
    quit(app);
}

// Mask > Create Sky Mask on a photo without sky (a footballer before a
// stadium's crowd): the window says so, no step, the filter's mask as it
// was (it recorded a "Sky Mask" step that masked nothing, without a word).
TEST(EditModule, CreateSkyMaskOnAPhotoWithoutSkySaysSoAndAddsNoStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-sky-mask-none");
    const QString football = photos + "/football.jpg";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/sky_football.jpg", football));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(football);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0");
    ASSERT_EQ(ask("PCPlugin.targetBundle('PCBundleFilmGrain')"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ask("PCMenus.refreshMenu(9)");
    ask("PCMenus.refreshMenu(3)");
    ASSERT_TRUE(ask("PCMenus.itemState(106)").startsWith('e')) << ask("PCMenus.itemState(106)").toStdString();
    EXPECT_EQ(ask("PCMenus.triggerItem(106)"), "true");
    EXPECT_TRUE(
        waitFor("PCPlugin.noticeShown()", "No sky was found in this photo: it is left as it is.", 5000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    EXPECT_EQ(ask("PCPlugin.maskState('PCBundleFilmGrain')"), "none");
    quit(app);
}

// The Sky tab on real photos: a hotel against a plain pale blue sky (seen
// between a tree's branches) has its sky replaced as one "Replace Sky"
// step, the building untouched; a footballer before a stadium's crowd has
// no sky, and the window says so: no step, the photo as it was.
TEST(EditModule, TheSkyTabReplacesAPlainBlueSkyAndSaysWhenAPhotoHasNone) {
    freshProfile();
    StockExtras extras;
    const QString photos = folderUnderTmp("edit-sky-real");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    const QString hotel = photos + "/hotel.jpg", football = photos + "/football.jpg";
    ASSERT_TRUE(QFile::copy(fixtures + "sky_hotel.jpg", hotel));
    ASSERT_TRUE(QFile::copy(fixtures + "sky_football.jpg", football));
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    const QString dir = folderUnderTmp("edit-sky-real-grabs");
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };

    enterEdit(hotel);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const QImage plain = grab("hotel-plain");
    ASSERT_EQ(ask("PCPlugin.selectTab('Sky')"), "true");
    ASSERT_TRUE(waitFor("PCPanes.undoTexts().pop()", "Replace Sky")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPanes.shownPanes('Sky').join(',')", "VXCoreStackPaneSky:PCBundleSky"));
    // With the foreground's relighting off the hotel is the photo's own.
    // Where the photo's pale sky was (its left, between the branches) the
    // view shows the new sky once its render is in; the hotel's white front
    // and its lawn do not change.
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleSky', 'SkyLightingEnable', 0)"), "0");
    auto at = [&](const QImage& image, double fx, double fy) {
        return image.pixelColor(int(fx * image.width()), int(fy * image.height()));
    };
    auto distance = [](const QColor& a, const QColor& b) {
        return std::max(
            {std::abs(a.red() - b.red()), std::abs(a.green() - b.green()), std::abs(a.blue() - b.blue())});
    };
    const std::pair<double, double> sky[] = {{0.07, 0.29}, {0.07, 0.33}, {0.07, 0.37}};
    const std::pair<double, double> front[] = {{0.5, 0.22}, {0.75, 0.55}, {0.62, 0.1}, {0.3, 0.93}};
    QImage replaced;
    int changedSky = 0, changedHotel = 0;
    QElapsedTimer clock;
    clock.start();
    do {
        replaced = grab("hotel-replaced");
        if (replaced.size() != plain.size()) continue;
        changedSky = changedHotel = 0;
        for (const auto& [fx, fy] : sky)
            changedSky += distance(at(plain, fx, fy), at(replaced, fx, fy)) > 12;
        for (const auto& [fx, fy] : front)
            changedHotel += distance(at(plain, fx, fy), at(replaced, fx, fy)) > 4;
        if (changedSky >= 2 && changedHotel == 0) break;
        QThread::msleep(100);
    } while (clock.elapsed() < 20000);
    ASSERT_EQ(replaced.size(), plain.size());
    EXPECT_GE(changedSky, 2);
    EXPECT_EQ(changedHotel, 0);
    shot("edit-module-sky-plain-blue");
    backToBrowse();

    enterEdit(football);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("PCPlugin.selectTab('Sky')"), "true");
    EXPECT_TRUE(
        waitFor("PCPlugin.noticeShown()", "No sky was found in this photo: it is left as it is.", 5000))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    EXPECT_EQ(ask("PCPanes.shownPanes('Sky').join(',')"), "");
    EXPECT_EQ(ask("PCPlugin.hasUnsavedChanges()"), "false");
    quit(app);
}

// The Masking Brush on a layer's own mask: with the layer of a layered
// photo whose mask the file brought targeted (no filter), a stroke paints
// the mask (painting out hides the layer under the stroke) as one "Mask
// Brush Stroke" step that Edit > Undo takes back and Redo puts back; it did
// nothing, without a step or a word.
TEST(EditModule, AMaskingBrushStrokeOnALayerMaskPaintsTheMaskAsOneStep) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-layer-mask-brush");
    const QString psd = photos + "/layers.psd";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/gimp-rgb8.psd", psd));
    const QString dir = folderUnderTmp("edit-layer-mask-brush-grabs");
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(psd);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    const int row = ask("PCPlugin.layerMaskRows().join('|')").split('|').indexOf("mask");
    ASSERT_GE(row, 0) << ask("PCPlugin.layerMaskRows().join('|')").toStdString();
    ASSERT_EQ(ask(QString("PCPlugin.clickLayerRow(%1)").arg(row)), "true");
    ASSERT_TRUE(waitFor(QString("PCPlugin.layerRows()[%1].charAt(0)").arg(row), "*"));
    auto mask = [&](const QString& name) {
        EXPECT_EQ(ask("SXTools.saveMaskImage(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_Grayscale8);
    };
    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png").convertToFormat(QImage::Format_RGB32);
    };
    const QImage before = mask("before");
    const QImage viewBefore = grab("view-before");
    // The file's mask of the 30 x 20 layer at (5, 6) of the 64 x 48 canvas
    // hides its left third (black) and half shows the next strip (grey).
    ASSERT_EQ(before.size(), QSize(30, 20));
    ASSERT_EQ(qGray(before.pixel(5, 10)), 0);
    ASSERT_EQ(qGray(before.pixel(25, 10)), 255);
    ASSERT_EQ(ask("SXTools.toolButtonEnabled(3)"), "true");
    ASSERT_EQ(ask("SXTools.selectTool(3)"), "true");
    ASSERT_EQ(ask("SXTools.setBrushSize(3, 30)"), "true");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    // Painted out (the brush's first mode) across the shown part, canvas
    // (25, 16) to (30, 16).
    ASSERT_EQ(ask("SXTools.drag([25, 16, 27.5, 16, 30, 16], '')"), "true");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1) << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXTools.undoTexts().pop()"), "Mask Brush Stroke");
    const QImage painted = mask("painted");
    ASSERT_EQ(painted.size(), before.size());
    // Under the stroke the layer is hidden now; elsewhere the mask is as it
    // was.
    EXPECT_LT(qGray(painted.pixel(22, 10)), 60);
    EXPECT_EQ(qGray(painted.pixel(22, 2)), 255);
    EXPECT_EQ(qGray(painted.pixel(5, 10)), 0);
    EXPECT_EQ(qGray(painted.pixel(12, 10)), qGray(before.pixel(12, 10)));
    EXPECT_NE(grab("view-painted"), viewBefore);
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(14)"), "true"); // Edit > Undo
    EXPECT_EQ(mask("undone"), before);
    EXPECT_EQ(grab("view-undone"), viewBefore);
    ask("PCMenus.refreshMenu(1)");
    ASSERT_EQ(ask("PCMenus.triggerItem(15)"), "true"); // Edit > Redo
    EXPECT_EQ(mask("redone"), painted);
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    quit(app);
}

// The Filters tab's styles in the edit module: each shows the open photo
// with the style, a click on one applies it as one step (the view
// changes, undo takes it back), and a double click applies it once.
TEST(EditModule, AStyleFromTheFiltersTabAppliesByAClick) {
    freshProfile();
    StockExtras extras;
    const QString photos = folderUnderTmp("edit-styles-click");
    copyPhotos(photos, 1);
    const QString jpeg = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(jpeg);
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    // The Filters tab shows beside the Effects tab.
    ASSERT_EQ(ask("PCPlugin.selectTab('Effects')"), "true");
    ASSERT_EQ(ask("FilterBrowser.showTab()"), "true");
    ASSERT_EQ(ask("FilterBrowser.enterCategory('Black & White')"), "true")
        << ask("FilterBrowser.categories().join('|')").toStdString();
    const QStringList styles = ask("FilterBrowser.presets().join('|')").split('|');
    ASSERT_GE(styles.size(), 2) << styles.join('|').toStdString();
    // The styles' pictures show the photo.
    EXPECT_TRUE(waitFor("FilterBrowser.targetPhotoGuid() != ''", "true")) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("FilterBrowser.previewCount() > 0", "true", 30000))
        << AppHost::logText().toStdString();
    const QString dir = folderUnderTmp("edit-styles-click-out");
    EXPECT_TRUE(
        waitFor("FilterBrowser.savePreview(" + quoted(styles[0]) + ", " + quoted(dir + "/style.png") + ")",
                "true", 30000));
    const QImage preview(dir + "/style.png"), photo(jpeg);
    if (!preview.isNull())
        EXPECT_NEAR(double(preview.width()) / preview.height(), double(photo.width()) / photo.height(), 0.02);
    auto grey = [](const QImage& image) {
        const QColor c = image.pixelColor(image.width() / 2, image.height() / 2);
        return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()});
    };
    // Each black and white style's picture is the photo in black and white,
    // as the style makes it (not the photo as it is).
    for (const QString& style : styles) {
        const QString file = dir + "/style " + style + ".png";
        ASSERT_TRUE(
            waitFor("FilterBrowser.savePreview(" + quoted(style) + ", " + quoted(file) + ")", "true", 30000))
            << style.toStdString();
        const QImage picture(file);
        ASSERT_FALSE(picture.isNull()) << style.toStdString();
        EXPECT_LE(grey(picture), 6) << style.toStdString() << ": the style's picture shows colour";
    }

    auto grab = [&](const QString& name) {
        EXPECT_EQ(ask("PCPlugin.grabView(" + quoted(dir + "/" + name + ".png") + ")"), "true");
        return QImage(dir + "/" + name + ".png");
    };
    const QImage plain = grab("plain");
    const int steps = ask("PCPlugin.undoCount()").toInt();
    ASSERT_EQ(ask("FilterBrowser.click(" + quoted(styles[0]) + ")"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
        << AppHost::logText().toStdString();
    EXPECT_FALSE(AppHost::logText().contains("1026")) << AppHost::logText().toStdString();
    // A black and white style: the view goes grey.
    QImage styled;
    QElapsedTimer clock;
    clock.start();
    do {
        styled = grab("styled");
        if (styled.size() == plain.size() && grey(styled) <= 6) break;
        QThread::msleep(100);
    } while (clock.elapsed() < 20000);
    EXPECT_LE(grey(styled), 6);
    EXPECT_GT(grey(plain), 6) << "the photo has colour";
    ASSERT_EQ(ask("PCPlugin.undo()"), "0");
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps);
    // A double click is one step too.
    ASSERT_EQ(ask("FilterBrowser.click(" + quoted(styles[1]) + ", true)"), "true");
    EXPECT_TRUE(waitFor("PCPlugin.undoCount()", QString::number(steps + 1)))
        << AppHost::logText().toStdString();
    EXPECT_EQ(ask("PCPlugin.undoCount()").toInt(), steps + 1);
    quit(app);
}

// What the user reads names one thing one way: the edit module's portrait
// tab is named as its menus name it ("Visara"), and Edit > Keyboard
// Shortcuts lists every command under its name, the photo commands the
// module binds by number (stars, labels, like) among them; none is a bare
// "Command" and a number.
TEST(EditModule, TheTabsAndTheKeyboardShortcutsNameEveryCommand) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-names");
    copyPhotos(photos, 1);
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photos + "/photo 000.jpg");
    ASSERT_TRUE(waitFor("typeof PCMenus", "object"));
    EXPECT_EQ(ask("PCPlugin.tabNames().join(',')"), "Develop,Effects,Sky,Visara,Local");
    const QStringList names = ask("PCPlugin.shortcutCommandNames().join('\\n')").split('\n');
    ASSERT_GT(names.size(), 20);
    for (const QString& name : names) {
        EXPECT_FALSE(name.trimmed().isEmpty());
        EXPECT_FALSE(QRegularExpression("^Command \\d+$").match(name).hasMatch()) << name.toStdString();
    }
    for (const char* expected : {"Like", "Dislike (Reject)", "Clear Like / Dislike", "Clear Rating"})
        EXPECT_TRUE(names.contains(expected)) << expected;
    quit(app);
}

// A photo whose settings a newer version of the program also wrote (its
// edit settings under the same key with a higher version) opens with its
// last compatible edits and the "Newer Edits Found" warning; a photo
// without such settings opens without it.
TEST(EditModule, APhotoWithEditsOfANewerVersionOpensWithTheNewerEditsWarning) {
    freshProfile();
    const QString photos = folderUnderTmp("edit-newer-edits");
    copyPhotos(photos, 1);
    const QString photo = photos + "/photo 000.jpg";
    AppHost app({photos});
    ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
    enterEdit(photo);
    ASSERT_EQ(ask("PCPlugin.setBundleValue('PCBundleColorTone', 'ToneEnhancerExposure', 1)"), "0");
    ask("answerDialog({button: 'Okay'})");
    backToBrowse();
    ask("answerDialog(null)");
    ASSERT_NE(ask("PCPlugin.storedSettings(" + quoted(photo) + ")"), "none");
    EXPECT_FALSE(AppHost::logText().contains("\"Newer Edits Found\""))
        << "an ordinary photo opens without it";

    // Settings a later version left beside this one's.
    const QString own = "com.tessolsoftware.kmf.processplugin5";
    ASSERT_EQ(
        ask("PCPlugin.storeSettingsUnderKey(" + quoted(photo) + ", " + quoted(own.chopped(1) + "6") + ")"),
        "0");
    ask("answerDialog({button: 'OK'})");
    enterEdit(photo);
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("\"Newer Edits Found\" / \"This photo has been edited with another version"))
        << log.toStdString();
    EXPECT_EQ(ask("PCPlugin.documentState()"), "ready");
    ask("answerDialog(null)");
    quit(app);
}

namespace {

// A light picture with a dark grid of thick lines, bent outward from its
// centre as a wide lens bends it (barrel distortion), the EXIF naming a lens
// the lens database knows (or none) at its widest.
void writeBentGrid(const QString& path, bool namedLens) {
    const int w = 1800, h = 1200;
    QImage picture(w, h, QImage::Format_RGB32);
    const double cx = w / 2.0, cy = h / 2.0, half = std::hypot(cx, cy);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Where this pixel looks in the straight grid: farther out the
            // farther it is from the centre.
            const double dx = (x - cx) / half, dy = (y - cy) / half, r2 = dx * dx + dy * dy;
            const double s = 1 + 0.25 * r2;
            const double gx = cx + dx * s * half, gy = cy + dy * s * half;
            const bool line = std::fmod(std::abs(gx), 150.0) < 14 || std::fmod(std::abs(gy), 150.0) < 14;
            picture.setPixel(x, y, line ? qRgb(30, 30, 40) : qRgb(225, 220, 205));
        }
    ASSERT_TRUE(picture.save(path, "JPEG", 95));
    auto file = Exiv2::ImageFactory::open(QFile::encodeName(path).toStdString());
    file->readMetadata();
    Exiv2::ExifData& exif = file->exifData();
    exif["Exif.Image.Make"] = "Canon";
    exif["Exif.Image.Model"] = "Canon EOS 650D";
    if (namedLens) {
        exif["Exif.Photo.LensMake"] = "Canon";
        exif["Exif.Photo.LensModel"] = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    }
    exif["Exif.Photo.FocalLength"] = Exiv2::URational(10, 1);
    exif["Exif.Photo.FNumber"] = Exiv2::URational(8, 1);
    file->writeMetadata();
}

// The mean difference of grey values (0 ... 255) of a picture and another
// scaled to its size.
double greyDifference(const QImage& shown, const QImage& other) {
    const QImage a = shown.convertToFormat(QImage::Format_Grayscale8);
    const QImage b = other.scaled(a.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                         .convertToFormat(QImage::Format_Grayscale8);
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            sum += std::abs(int(a.constScanLine(y)[x]) - int(b.constScanLine(y)[x]));
    return sum / std::max(1, a.width() * a.height());
}

// The rectangle of a picture of a view that differs from the view's
// background (its corner): where the photo is drawn.
QRect photoRect(const QImage& view) {
    const QRgb background = view.pixel(0, 0);
    const auto isBackground = [background](QRgb p) {
        return std::abs(qRed(p) - qRed(background)) + std::abs(qGreen(p) - qGreen(background)) +
                   std::abs(qBlue(p) - qBlue(background)) <
               12;
    };
    int left = view.width(), top = view.height(), right = -1, bottom = -1;
    for (int y = 0; y < view.height(); ++y)
        for (int x = 0; x < view.width(); ++x)
            if (!isBackground(view.pixel(x, y))) {
                left = std::min(left, x), right = std::max(right, x);
                top = std::min(top, y), bottom = std::max(bottom, y);
            }
    return right < left || bottom < top ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

// A view's picture once it has settled: the same picture for two seconds
// while `ready` holds (null when it never settles).
QImage settledView(const QString& ready, const QString& save, const QString& path) {
    QImage drawn;
    int same = 0;
    for (int i = 0; i < 240 && same < 8; ++i) {
        QThread::msleep(250);
        QFile::remove(path);
        const QImage image = ask(ready) == "true" && ask(save + "(" + quoted(path) + ")") == "true"
                                 ? QImage(path).convertToFormat(QImage::Format_RGB32)
                                 : QImage();
        same = !image.isNull() && image == drawn ? same + 1 : 0;
        drawn = image;
    }
    return same == 8 ? drawn : QImage();
}

} // namespace

// A photo whose lens the edit module corrects (the Lens Correction pane's
// profile from the lens database for the lens its EXIF names, or a manual
// distortion) shows corrected in browse as well: the grid's cell, the
// detail view and the compare view show the edit module's rendering, not
// the bent photo. (The detail and compare views built the photo's stack
// over a preview that names no lens: the profile was never applied there.)
TEST(EditModule, APhotoWithALensCorrectionShowsCorrectedInBrowse) {
    struct Case {
        const char* name;
        bool namedLens;
        const char* key; // a manual value of the lens-correction bundle, or none
    };
    for (const Case& c : {Case{"profile", true, nullptr}, Case{"manual", false, "RAWDecodeDistortionKey"}}) {
        SCOPED_TRACE(c.name);
        freshProfile();
        const QString photos = folderUnderTmp(QStringLiteral("edit-lens-browse-%1").arg(c.name));
        const QString photo = photos + "/bent.jpg";
        ASSERT_NO_FATAL_FAILURE(writeBentGrid(photo, c.namedLens));
        copyPhotos(photos, 1);
        const QString other = photos + "/photo 000.jpg";
        const QImage original(photo);
        const QString out = folderUnderTmp(QStringLiteral("edit-lens-browse-%1-out").arg(c.name));
        AppHost app({photos});
        ASSERT_NO_FATAL_FAILURE(waitForBrowse(app, photos));
        enterEdit(photo);
        ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleLensCorrection')"), "0")
            << AppHost::logText().toStdString();
        if (c.key)
            ASSERT_EQ(ask(QString("PCPlugin.setBundleValue('PCBundleLensCorrection', '%1', 0.6)").arg(c.key)),
                      "0");
        shot(QStringLiteral("edit-module-lens-correction-%1").arg(c.name));
        backToBrowse();
        const QString stored = out + "/stored.png";
        ASSERT_TRUE(
            waitFor("PCPlugin.saveStoredRendering(" + quoted(photo) + ", " + quoted(stored) + ")", "true"))
            << AppHost::logText().toStdString();
        const QImage rendering(stored);
        ASSERT_FALSE(rendering.isNull());
        // The correction moves the grid's lines: the rendering is far from
        // the photo, and each view must be near the rendering.
        ASSERT_GT(greyDifference(rendering, original), 20);
        constexpr double kNear = 12;

        // The grid's cell, once it shows the photo's rendering (or 30 s).
        const QString cell = out + "/cell.png";
        double cellDifference = 255;
        for (int i = 0; i < 150 && cellDifference >= kNear; ++i) {
            QFile::remove(cell);
            if (ask("BRController.saveGridThumbnail(" + quoted(photo) + ", " + quoted(cell) + ")") == "true")
                cellDifference = greyDifference(QImage(cell), rendering);
            else
                QThread::msleep(200);
        }
        EXPECT_LT(cellDifference, kNear)
            << "the grid's cell; from the photo " << greyDifference(QImage(cell), original);

        // The detail view, settled on the photo fitted.
        ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photo) + "])"), "1");
        ASSERT_EQ(ask("BRController.switchToViewMode(2)"), "true");
        const QImage detail = settledView("BRController.detailViewState().indexOf('bent.jpg 2') == 0",
                                          "BRController.saveDetailView", out + "/detail.png");
        ASSERT_FALSE(detail.isNull()) << ask("BRController.detailViewState()").toStdString();
        shot(QStringLiteral("browse-detail-lens-correction-%1").arg(c.name));
        const QImage detailPhoto = detail.copy(photoRect(detail));
        EXPECT_LT(greyDifference(detailPhoto, rendering), kNear)
            << "the detail view; from the photo " << greyDifference(detailPhoto, original);

        // The compare view with another photo: the photo first (on the
        // left, or on top in a narrow window).
        ASSERT_EQ(ask("BRController.selectPaths([" + quoted(photo) + ", " + quoted(other) + "])"), "2");
        ASSERT_EQ(ask("BRController.switchToViewMode(3)"), "true");
        const QImage compare = settledView("BRController.compareViewState() == 'bent.jpg:2 photo 000.jpg:2'",
                                           "BRController.saveCompareView", out + "/compare.png");
        ASSERT_FALSE(compare.isNull()) << ask("BRController.compareViewState()").toStdString();
        shot(QStringLiteral("browse-compare-lens-correction-%1").arg(c.name));
        const QImage first = compare.width() >= compare.height()
                                 ? compare.copy(0, 0, compare.width() / 2, compare.height())
                                 : compare.copy(0, 0, compare.width(), compare.height() / 2);
        const QImage comparedPhoto = first.copy(photoRect(first));
        EXPECT_LT(greyDifference(comparedPhoto, rendering), kNear)
            << "the compare view; from the photo " << greyDifference(comparedPhoto, original);
        quit(app);
    }
}
