// Leaving the suite's edit module with Done or Cancel, as a new user does it
// from each of the roads into it: a photo picked in browse and opened with
// the Edit button, a photo handed over on the command line (browse never
// shown before), and the layered photo File > Create Focus Stack wrote and
// opened in Develop. Each time browse comes back on the photo's folder with
// that photo (the merge's result) selected; it came back on the default
// source, "/" with nothing selected, after the command line and the merge.
// With SCALORA_SHOTS_DIR set on an X server run the screen is photographed
// back in browse.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

#include <functional>

using namespace apptest;

namespace {

// A scene of random shapes, and frames of it each sharp in one band.
QImage scene(int w, int h) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(90, 120, 140));
    QPainter p(&image);
    QRandomGenerator rng(11);
    for (int i = 0; i < w * h / 200; ++i) {
        // One number after another (braces, declarators): the order of a
        // call's arguments is the compiler's, the scene must not be.
        const QColor c{int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))};
        const int x = int(rng.bounded(w)), y = int(rng.bounded(h)), s = 3 + int(rng.bounded(12));
        p.fillRect(x, y, s, 4, c);
    }
    return image;
}

QImage focusFrame(const QImage& sharp, int band, int bands) {
    QImage frame = sharp.scaled(sharp.size() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                       .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int top = band * sharp.height() / bands, height = sharp.height() / bands;
    QPainter(&frame).drawImage(QRect(0, top, sharp.width(), height), sharp,
                               QRect(0, top, sharp.width(), height));
    return frame;
}

int fileMenuItem(const QString& command) {
    return ask("(function() { BRMenus.refreshMenu(0); var rows = BRMenus.menuTable(0).split('\\n');"
               " for (var i = 0; i < rows.length; ++i) { var f = rows[i].split('|');"
               " if (f[4] == '" +
               command + "') return f[0]; } return -1; })()")
        .toInt();
}

void waitForEdit() {
    ASSERT_TRUE(waitFor("typeof PCPlugin", "object", 60000)) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000))
        << ask("PCPlugin.documentState()").toStdString() << AppHost::logText().toStdString();
}

// Each road ends in the edit module on a photo; it gives the path browse
// is to select on return.
struct Road {
    const char* name;
    std::function<QString(const QString& folder, QStringList& arguments)> prepare;
    std::function<QString(const QString& folder, const QString& photo)> enter;
};

QString onePhoto(const QString& folder, QStringList& arguments, bool onCommandLine) {
    copyPhotos(folder, 2);
    const QString photo = folder + "/photo 001.jpg";
    arguments = QStringList{onCommandLine ? photo : folder};
    return photo;
}

QString fromBrowse(const QString& folder, const QString& photo) {
    if (!waitFor("BRController.currentFolder()", folder)) return "browse never showed " + folder;
    // The folder shows before its grid holds the photos on a busy machine.
    if (!waitFor("BRController.selectPaths([" + quoted(photo) + "])", "1")) return "no selection";
    if (ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')") != "true") return "no Edit button";
    waitForEdit();
    return photo;
}

QString fromCommandLine(const QString&, const QString& photo) {
    waitForEdit();
    return photo;
}

QString fromFocusStack(const QString& folder, const QString&) {
    if (!waitFor("BRController.isControllerActive()", "true")) return "no browse";
    // Opened as the user opens a folder, so browse's location names it: the
    // grid alone showing it (the location still the first source) sent the
    // return to that source whenever the merge's result had reached the
    // grid before the return.
    if (ask("BRController.navigateToPath(" + quoted(folder) + ")") != "0") return "no folder";
    if (!waitFor("BRController.currentFolder()", folder)) return "browse never showed " + folder;
    QStringList frames;
    for (const QString& name : QDir(folder).entryList({"frame*.jpg"}))
        frames << quoted(folder + "/" + name);
    // The folder shows before its grid holds the photos on a busy machine.
    if (!waitFor("BRController.selectPaths([" + frames.join(",") + "])", "3", 60000)) return "no selection";
    const int item = fileMenuItem("createFocusStack");
    if (!waitFor(QString("(BRMenus.refreshMenu(0), BRMenus.itemState(%1))").arg(item), "e v"))
        return "Create Focus Stack disabled";
    // The dialog as a new user leaves it (Open in: Develop), saved.
    ask("SXMainWindow.files.answerValueDialogs([JSON.stringify([{layered: true}, {save: true}])])");
    if (ask(QString("BRMenus.triggerItem(%1)").arg(item)) != "true") return "not triggered";
    waitForEdit();
    const QStringList results = QDir(folder).entryList({"*_Focus.vxphoto"});
    return results.size() == 1 ? folder + "/" + results.first() : "no single result";
}

} // namespace

// Every road into the edit module, left with Done after a settings-only
// edit and with Cancel: browse shows the photo's folder with the photo
// selected, in the grid, and the photo's file is untouched.
TEST(ReturnPath, DoneAndCancelComeBackOnThePhotosFolderWithItSelected) {
    const std::vector<Road> roads = {
        {"browse", [](const QString& f, QStringList& a) { return onePhoto(f, a, false); }, fromBrowse},
        {"command-line", [](const QString& f, QStringList& a) { return onePhoto(f, a, true); },
         fromCommandLine},
        {"focus-stack",
         [](const QString& f, QStringList&) {
             const QImage sharp = scene(480, 320);
             for (int i = 0; i < 3; ++i)
                 focusFrame(sharp, i, 3).save(QString("%1/frame%2.jpg").arg(f).arg(i), "JPEG", 95);
             return QString();
         },
         fromFocusStack},
    };
    for (const Road& road : roads) {
        for (const QString button : {"Done", "Cancel"}) {
            const QString how = QString(road.name) + " " + button;
            SCOPED_TRACE(how.toStdString());
            freshProfile();
            const QString folder = folderUnderTmp(QString("return-%1-%2").arg(road.name, button));
            QStringList arguments;
            const QString photo = road.prepare(folder, arguments);
            QByteArray bytes;
            if (!photo.isEmpty()) {
                QFile f(photo);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                bytes = f.readAll();
            }
            AppHost app(arguments);
            ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
            const QString expected = road.enter(folder, photo);
            ASSERT_TRUE(expected.startsWith(folder)) << expected.toStdString();
            ASSERT_NO_FATAL_FAILURE(waitForEdit());
            ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0")
                << AppHost::logText().toStdString();
            ask("answerDialog({button: 'accept'})");
            ASSERT_EQ(ask("SXMainWindow.clickFooterButton(" + quoted(button) + ")"), "true")
                << AppHost::logText().toStdString();
            ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true"))
                << AppHost::logText().toStdString();
            ask("answerDialog(null)");
            EXPECT_TRUE(waitFor("BRController.currentFolder()", folder))
                << ask("BRController.currentFolder()").toStdString() << AppHost::logText().toStdString();
            EXPECT_TRUE(waitFor("BRController.selectedPaths().join('|')", expected))
                << ask("BRController.selectedPaths().join('|')").toStdString()
                << AppHost::logText().toStdString();
            EXPECT_EQ(ask("PCPlugin.documentState()"), "none");
            EXPECT_EQ(ask("PCPlugin.storedSettings(" + quoted(expected) + ") != 'none'"),
                      button == "Done" ? "true" : "false");
            if (!photo.isEmpty()) {
                QFile f(photo);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                EXPECT_EQ(f.readAll(), bytes);
            }
            QThread::msleep(onScreen() ? 1500 : 0);
            screenshot(QString("return-%1-%2.png").arg(road.name, button));
            quit(app);
        }
    }
}
