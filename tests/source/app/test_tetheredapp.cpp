// Tethered shooting in the suite as a new user's application runs it, over
// our capture program with its simulated camera (each shot a copy of a
// real JPEG with EXIF): the pane is in the left column; another program
// switches it on over the local "camera" route with a destination and a
// naming, two shots are fired, each imported into the destination under its
// new name (numbered on from the given serial) and the last one selected in
// the grid; a setting chosen in the pane reaches the camera and comes back
// as the camera's; status and stop answer as they should, and a peer
// without the launch token is refused before the pane hears of it. Then
// the pane's own road: switched on without tethered settings it opens the
// import dialog, whose destination and new subfolder "Shoot" take every
// later batch into the same subfolder.
//
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the pane and the grid are photographed.

#include "apphost.h"
#include "apptestfiles.h"
#include "photo_fixture.h"
#include "unprivileged.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

using namespace apptest;

namespace {

QJsonObject camera(const QJsonObject& request, int* error = nullptr) {
    return QJsonDocument::fromJson(
               AppHost::requestJson("camera", QJsonDocument(request).toJson(QJsonDocument::Compact), error))
        .object();
}

QJsonObject paneState() {
    return QJsonDocument::fromJson(ask("BRTetheredShootingPane.state()").toUtf8()).object();
}

// Waits until the pane's state has the member at the value.
bool waitForState(const QString& member, const QJsonValue& value, int timeoutMs = 30000) {
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        if (paneState().value(member) == value) return true;
        QThread::msleep(200);
    }
    return false;
}

QStringList photosUnder(const QString& folder) {
    QStringList out;
    for (const QFileInfo& f : QDir(folder).entryInfoList({"*.jpg", "*.JPG"}, QDir::Files, QDir::Name))
        out << f.fileName();
    return out;
}

// The simulated camera's script: one Canon, shots copied from a real photo.
QString writeScript(const QString& folder) {
    const QString photo = folder + "/source.jpg";
    EXPECT_EQ(scalora_test::writePhotoFixture("jpg", photo,
                                              {{"Exif.Photo.DateTimeOriginal", "2026:12:31 18:30:00"},
                                               {"Exif.Image.Model", "Canon EOS 5D Mark II"}}),
              "");
    const QString script = folder + "/camera.txt";
    QFile f(script);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("camera cam-1 0 Canon EOS 5D Mark II\n"
                           "field battery_level 80\nfield ae_mode 3\nfield iso_speed 72\nfield aperture 48\n"
                           "field shutter_speed 101\nfield white_balance 0\nfield exposure_compensation 0\n"
                           "image_file %1\n")
                .arg(photo)
                .toUtf8());
    return script;
}

// While one lives, the applications started find the simulated camera.
struct SimulatedCamera {
    explicit SimulatedCamera(const QString& root) {
        qputenv("SCALORA_CAPTURE_SIMULATE", writeScript(root).toLocal8Bit());
    }
    ~SimulatedCamera() { qunsetenv("SCALORA_CAPTURE_SIMULATE"); }
};

// A new user's profile and a folder with Pictures in it.
QString startFolder(const QString& name) {
    freshProfile();
    const QString root = folderUnderTmp(name);
    QDir().mkpath(root + "/Pictures");
    return root;
}

} // namespace

TEST(TetheredApp, TheCameraRouteShootsAndEachShotIsImportedAndSelected) {
    const QString root = startFolder("TetheredRoute");
    const QString pictures = root + "/Pictures";
    SimulatedCamera simulated(root);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("typeof BRTetheredShootingPane"), "object");
    // Window > Tethered Shooting opens the pane in the left column.
    EXPECT_EQ(ask("BRController.paneState('BRTetheredShootingPane')"), "collapsed");
    EXPECT_EQ(ask("BRMenus.triggerItem(144)"), "true");
    EXPECT_EQ(ask("BRController.paneState('BRTetheredShootingPane')"), "expanded");

    // A peer without the launch token never reaches the pane.
    int refused = 0;
    AppHost::requestJson("camera", R"({"action":"start"})", &refused, "-");
    EXPECT_NE(refused, 0);
    EXPECT_EQ(camera({{"action", "status"}}),
              (QJsonObject{{"enabled", false}, {"camera", ""}, {"success", true}}));

    const QJsonArray naming{QJsonObject{{"type", "CurrentName"}},
                            QJsonObject{{"type", "Text"}, {"value", " - "}},
                            QJsonObject{{"type", "Serial"}, {"value", "nnn"}, {"next", 7}}};
    const QJsonObject started =
        camera({{"action", "start"}, {"config", QJsonObject{{"destination", pictures}, {"naming", naming}}}});
    ASSERT_EQ(started, (QJsonObject{{"success", true}})) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitForState("connected", true)) << AppHost::logText().toStdString();
    QJsonObject state = paneState();
    EXPECT_EQ(state.value("label").toString(), "Canon EOS 5D Mark II (80% Bat)");
    EXPECT_TRUE(state.value("fireEnabled").toBool());
    EXPECT_EQ(state.value("destination").toString(), pictures);
    EXPECT_EQ(state.value("rename").toObject().value("pattern").toString(), "{filename}-{seq_nnn}");
    EXPECT_EQ(state.value("shotCounter").toInt(), 7);
    EXPECT_EQ(QDir::cleanPath(state.value("gridFolder").toString()), pictures);
    // The six lists came from the camera; the exposure mode only shows.
    const QJsonObject settings = state.value("settings").toObject();
    for (const char* name :
         {"shutter_speed", "aperture", "iso_speed", "white_balance", "exposure_compensation"})
        EXPECT_FALSE(settings.value(name).toObject().value("items").toArray().isEmpty()) << name;
    EXPECT_FALSE(settings.value("ae_mode").toObject().value("enabled").toBool());
    EXPECT_EQ(
        camera({{"action", "status"}}),
        (QJsonObject{{"enabled", true}, {"camera", "Canon EOS 5D Mark II (80% Bat)"}, {"success", true}}));
    if (onScreen()) {
        QThread::msleep(1000);
        screenshot("tethered-pane-connected.png");
    }

    // A setting chosen in the pane goes to the camera, which answers with
    // its new value: the list shows it afterwards.
    const QJsonObject iso = settings.value("iso_speed").toObject();
    const int pick = iso.value("current").toInt() == 0 ? 1 : 0;
    ASSERT_GT(iso.value("items").toArray().size(), 1);
    EXPECT_EQ(ask(QStringLiteral("BRTetheredShootingPane.chooseSetting('iso_speed', %1)").arg(pick)), "true");
    QThread::msleep(1500);
    EXPECT_EQ(paneState().value("settings").toObject().value("iso_speed").toObject().value("current").toInt(),
              pick);

    // Two shots, each its own batch, numbered on from the serial's next.
    EXPECT_EQ(camera({{"action", "fire"}}), (QJsonObject{{"success", true}}));
    ASSERT_TRUE(waitFor("BRTetheredShootingPane.lastSelectedPath()", pictures + "/SIM_1-008.jpg", 60000))
        << photosUnder(pictures).join(",").toStdString() << AppHost::logText().toStdString();
    EXPECT_EQ(camera({{"action", "fire"}}), (QJsonObject{{"success", true}}));
    ASSERT_TRUE(waitFor("BRTetheredShootingPane.lastSelectedPath()", pictures + "/SIM_2-009.jpg", 60000))
        << photosUnder(pictures).join(",").toStdString();
    EXPECT_EQ(photosUnder(pictures), (QStringList{"SIM_1-008.jpg", "SIM_2-009.jpg"}));
    // The imports are whole photos (the camera's bytes), moved out of the
    // download folder, and the grid selects the second.
    EXPECT_EQ(QImage(pictures + "/SIM_2-009.jpg").size(), QImage(root + "/source.jpg").size());
    EXPECT_FALSE(QImage(pictures + "/SIM_2-009.jpg").isNull());
    state = paneState();
    EXPECT_TRUE(QDir(state.value("downloadFolder").toString()).entryList(QDir::Files).isEmpty());
    bool selected = false;
    // The grid lists the shot once the catalog has it: on a busy machine
    // that can take a while (the pane waits up to a minute).
    for (int i = 0; i < 300 && !selected; ++i) {
        selected = paneState().value("selected").toArray() == QJsonArray{pictures + "/SIM_2-009.jpg"};
        if (!selected) QThread::msleep(200);
    }
    EXPECT_TRUE(selected) << QJsonDocument(paneState()).toJson().toStdString();
    if (onScreen()) {
        QThread::msleep(1500);
        screenshot("tethered-grid-second-selected.png");
    }

    // Stop releases the camera.
    EXPECT_EQ(camera({{"action", "stop"}}), (QJsonObject{{"success", true}}));
    EXPECT_EQ(camera({{"action", "status"}}),
              (QJsonObject{{"enabled", false}, {"camera", ""}, {"success", true}}));
    quit(app);
}

TEST(TetheredApp, SwitchedOnWithoutSettingsItAsksAndKeepsOneSubfolderForEveryBatch) {
    const QString root = startFolder("TetheredPane");
    const QString pictures = root + "/Pictures";
    SimulatedCamera simulated(root);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();

    // Cancelled: nothing to import with, so the pane goes off again.
    EXPECT_EQ(ask("BRImportDlg.answerNextDialog(JSON.stringify({cancel: true}))"), "true");
    ask("BRTetheredShootingPane.switchOn(true)");
    ASSERT_TRUE(waitForState("on", false)) << AppHost::logText().toStdString();

    // Answered with a destination and the new subfolder "Shoot".
    const QString script =
        QString::fromUtf8(QJsonDocument(QJsonObject{{"destination", pictures}, {"newSubfolder", "Shoot"}})
                              .toJson(QJsonDocument::Compact));
    EXPECT_EQ(ask("BRImportDlg.answerNextDialog(JSON.stringify(" + script + "))"), "true");
    ask("BRTetheredShootingPane.switchOn(true)");
    ASSERT_TRUE(waitForState("connected", true)) << AppHost::logText().toStdString();
    QJsonObject state = paneState();
    EXPECT_TRUE(state.value("on").toBool());
    EXPECT_EQ(state.value("destination").toString(), pictures);
    EXPECT_EQ(state.value("newSubfolder").toString(), "Shoot");

    for (int shot = 1; shot <= 2; ++shot) {
        SCOPED_TRACE(shot);
        EXPECT_EQ(ask("BRTetheredShootingPane.fire()"), "false");
        const QString expected = QStringLiteral("%1/Shoot/SIM_%2.jpg").arg(pictures).arg(shot);
        ASSERT_TRUE(waitFor("BRTetheredShootingPane.lastSelectedPath()", expected, 60000))
            << photosUnder(pictures + "/Shoot").join(",").toStdString() << AppHost::logText().toStdString();
        // Between batches the settings hold the destination and the
        // subfolder's name again, never a nested Shoot/Shoot.
        state = paneState();
        EXPECT_EQ(state.value("destination").toString(), pictures);
        EXPECT_EQ(state.value("newSubfolder").toString(), "Shoot");
    }
    EXPECT_EQ(photosUnder(pictures + "/Shoot"), (QStringList{"SIM_1.jpg", "SIM_2.jpg"}));
    EXPECT_FALSE(QFileInfo::exists(pictures + "/Shoot/Shoot"));
    // The shot counter goes on across switching off and on.
    ask("BRTetheredShootingPane.switchOn(false)");
    ASSERT_TRUE(waitForState("on", false));
    EXPECT_EQ(paneState().value("shotCounter").toInt(), 2);
    quit(app);
}

// A camera that cannot be opened, listed or reached shows the box of its
// kind (answered headless and logged), and the pane stays off the camera.
// The capture program reads its script at each start, so one run tries
// every case.
TEST(TetheredApp, ACameraThatCannotBeOpenedShowsTheBoxOfItsKind) {
    const QString root = startFolder("TetheredFailures");
    const QString pictures = root + "/Pictures";
    SimulatedCamera simulated(root);
    const QString script = qEnvironmentVariable("SCALORA_CAPTURE_SIMULATE");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    const struct {
        const char* directive;
        const char* title;
        const char* camera;
    } cases[] = {
        {"open_error 0x30001", "Camera not supported", "0 Canon EOS 5D Mark II"},
        {"open_error 0x20001", "Error opening session", "0 Canon EOS 5D Mark II"},
        // Only a Nikon there while a Canon is looked for, and the picture
        // count failing: what is there cannot be listed.
        {"count_error 0x20005", "Failed to get cameras", "1 Nikon D800"},
        // A script the program refuses: it ends before the link is up.
        {"frobnicate", "Failed to connect", "0 Canon EOS 5D Mark II"},
    };
    for (const auto& c : cases) {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("camera cam-1 %2\nfield battery_level 80\n%1\n")
                    .arg(QLatin1String(c.directive), QLatin1String(c.camera))
                    .toUtf8());
        f.close();
        camera({{"action", "start"}, {"config", QJsonObject{{"destination", pictures}}}});
        const QString box = QStringLiteral("Answered message \"%1\"").arg(QLatin1String(c.title));
        bool shown = false;
        for (int waited = 0; waited < 30000 && !shown; waited += 200) {
            shown = AppHost::logText().contains(box);
            if (!shown) QThread::msleep(200);
        }
        EXPECT_TRUE(shown) << c.directive << "\n" << AppHost::logText().right(3000).toStdString();
        EXPECT_FALSE(paneState().value("connected").toBool()) << c.directive;
        camera({{"action", "stop"}});
    }
    quit(app);
}

namespace {

// Waits until the log holds the box of that title; the log's tail on failure.
bool waitForBox(const QString& title, int timeoutMs = 30000) {
    const QString box = QStringLiteral("Answered message \"%1\"").arg(title);
    for (int waited = 0; waited < timeoutMs; waited += 200) {
        if (AppHost::logText().contains(box)) return true;
        QThread::msleep(200);
    }
    return false;
}

int boxCount(const QString& title) {
    return int(AppHost::logText().count(QStringLiteral("Answered message \"%1\"").arg(title)));
}

} // namespace

// The camera going away while the pane is on: the camera's own shutdown
// message leaves the pane on without a camera ("Lost Connection to
// Camera", Ok); the capture program ending asks to retry, and the answer
// Cancel switches the pane off. Each case is a new start of the program
// with its own script.
TEST(TetheredApp, ACameraOrProgramLostWhileOnShowsItsBoxAndLeavesThePaneAsTheAnswerSays) {
    const QString root = startFolder("TetheredLost");
    const QString pictures = root + "/Pictures";
    SimulatedCamera simulated(root);
    const QString script = qEnvironmentVariable("SCALORA_CAPTURE_SIMULATE");
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    const struct {
        const char* action;
        bool staysOn;
    } cases[] = {
        {"shutdown", true},
        {"exit", false},
    };
    const QString title = QStringLiteral("Lost Connection to Camera");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("camera cam-1 0 Canon EOS 5D Mark II\nfield battery_level 80\n"
                               "on take_picture %1\n")
                    .arg(QLatin1String(c.action))
                    .toUtf8());
        f.close();
        const int before = boxCount(title);
        ASSERT_EQ(camera({{"action", "start"}, {"config", QJsonObject{{"destination", pictures}}}}),
                  (QJsonObject{{"success", true}}));
        ASSERT_TRUE(waitForState("connected", true)) << AppHost::logText().right(3000).toStdString();
        EXPECT_EQ(camera({{"action", "fire"}}), (QJsonObject{{"success", true}}));
        ASSERT_TRUE(waitForState("connected", false)) << AppHost::logText().right(3000).toStdString();
        EXPECT_TRUE(waitForBox(title));
        EXPECT_EQ(boxCount(title), before + 1) << "one box for one loss";
        EXPECT_TRUE(waitForState("on", c.staysOn)) << QJsonDocument(paneState()).toJson().toStdString();
        const QJsonObject state = paneState();
        EXPECT_FALSE(state.value("fireEnabled").toBool());
        EXPECT_TRUE(photosUnder(pictures).isEmpty());
        camera({{"action", "stop"}});
        ASSERT_TRUE(waitForState("on", false));
    }
    quit(app);
}

// A Canon in bulb mode: Fire starts the exposure (the button counts its
// time), Fire again ends it and the picture it made is imported and
// selected. Changing the make to Nikon reconnects to the Nikon, whose bulb
// or time mode cannot be run from here: Fire shows that box and shoots
// nothing. A download folder that has gone away refuses the shot with
// "Path Not Writeable" and opens the import settings.
TEST(TetheredApp, BulbExposureMakeChangeAndALostDownloadFolder) {
    const QString root = startFolder("TetheredBulb");
    const QString pictures = root + "/Pictures";
    SimulatedCamera simulated(root);
    const QString script = qEnvironmentVariable("SCALORA_CAPTURE_SIMULATE");
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("field bulb_mode 1\nfield live_preview 0\n"
                "on bulb_start props exposure_mode=1 exposure_time=5\n"
                "on bulb_end props exposure_mode=0 exposure_time=0; picture\n"
                "camera nik-1 1 Nikon D800\nfield battery_level 60\nfield bulb_mode 2\n"
                "field shutter_speed 1\nfield ae_mode 4\n");
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(camera({{"action", "start"}, {"config", QJsonObject{{"destination", pictures}}}}),
              (QJsonObject{{"success", true}}));
    ASSERT_TRUE(waitForState("connected", true)) << AppHost::logText().right(3000).toStdString();
    EXPECT_EQ(paneState().value("label").toString(), "Canon EOS 5D Mark II (80% Bat)");

    // Bulb: started, counting, ended; the exposure's picture imported.
    EXPECT_EQ(ask("BRTetheredShootingPane.fire()"), "false");
    ASSERT_TRUE(waitForState("fireText", "00:05")) << QJsonDocument(paneState()).toJson().toStdString();
    EXPECT_TRUE(paneState().value("fireCheckable").toBool());
    EXPECT_TRUE(photosUnder(pictures).isEmpty()) << "nothing before the exposure ends";
    EXPECT_EQ(ask("BRTetheredShootingPane.fire()"), "false");
    ASSERT_TRUE(waitFor("BRTetheredShootingPane.lastSelectedPath()", pictures + "/SIM_1.jpg", 60000))
        << photosUnder(pictures).join(",").toStdString() << AppHost::logText().right(3000).toStdString();
    EXPECT_TRUE(waitForState("fireText", "Fire"));

    // The make: Nikon, reconnected to the Nikon.
    ask("BRTetheredShootingPane.chooseMake(1)");
    ASSERT_TRUE(waitForState("label", "Nikon D800 (60% Bat)"))
        << QJsonDocument(paneState()).toJson().toStdString() << AppHost::logText().right(3000).toStdString();
    EXPECT_TRUE(paneState().value("connected").toBool());
    EXPECT_EQ(paneState().value("make").toInt(), 1);
    EXPECT_EQ(ask("BRTetheredShootingPane.fire()"), "true");
    EXPECT_TRUE(waitForBox("Bulb or Time is Not Available"));
    QThread::msleep(1000);
    EXPECT_EQ(photosUnder(pictures), (QStringList{"SIM_1.jpg"})) << "the Nikon shot nothing";

    // The download folder gone: the shot is refused and the import
    // settings open (cancelled here); the settings stay as they were.
    const QString download = paneState().value("downloadFolder").toString();
    ASSERT_FALSE(download.isEmpty());
    ASSERT_TRUE(QDir(download).removeRecursively());
    EXPECT_EQ(ask("BRImportDlg.answerNextDialog(JSON.stringify({cancel: true}))"), "true");
    EXPECT_EQ(ask("BRTetheredShootingPane.fire()"), "true");
    EXPECT_TRUE(waitForBox("Path Not Writeable"));
    EXPECT_EQ(paneState().value("destination").toString(), pictures);
    EXPECT_EQ(photosUnder(pictures), (QStringList{"SIM_1.jpg"}));
    camera({{"action", "stop"}});
    quit(app);
}

// A destination that exists but takes no files (read-only, for real also as
// root): the shot's import says so once under "Import Error", the shot is
// kept in the download folder and the camera stays connected; once the
// route names a destination that takes files, the next shot lands there.
TEST(TetheredApp, ADestinationThatTakesNoFilesKeepsTheShotAndSaysSoOnce) {
    const QString root = startFolder("TetheredReadOnly");
    const QString pictures = root + "/Pictures";
    const QString readOnly = root + "/ReadOnly";
    ASSERT_TRUE(QDir().mkpath(readOnly));
    ASSERT_TRUE(scalora_test::makeReadOnlyFolder(readOnly.toStdString())) << "no read-only folder";
    SimulatedCamera simulated(root);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(camera({{"action", "start"}, {"config", QJsonObject{{"destination", readOnly}}}}),
              (QJsonObject{{"success", true}}));
    ASSERT_TRUE(waitForState("connected", true)) << AppHost::logText().right(3000).toStdString();
    const QString download = paneState().value("downloadFolder").toString();
    ASSERT_FALSE(download.isEmpty());

    EXPECT_EQ(camera({{"action", "fire"}}), (QJsonObject{{"success", true}}));
    EXPECT_TRUE(waitForBox("Import Error")) << AppHost::logText().right(3000).toStdString();
    QThread::msleep(1000);
    EXPECT_EQ(boxCount("Import Error"), 1);
    EXPECT_TRUE(AppHost::logText().contains("Permission denied copying files to " + readOnly))
        << AppHost::logText().right(3000).toStdString();
    EXPECT_EQ(photosUnder(download), (QStringList{"SIM_1.jpg"})) << "the shot is kept";
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
    const QJsonObject state = paneState();
    EXPECT_TRUE(state.value("connected").toBool());
    EXPECT_TRUE(state.value("fireEnabled").toBool());

    // A destination that takes files: the next shot is imported and selected.
    ASSERT_EQ(camera({{"action", "start"}, {"config", QJsonObject{{"destination", pictures}}}}),
              (QJsonObject{{"success", true}}));
    EXPECT_EQ(camera({{"action", "fire"}}), (QJsonObject{{"success", true}}));
    ASSERT_TRUE(waitFor("BRTetheredShootingPane.lastSelectedPath()", pictures + "/SIM_2.jpg", 60000))
        << photosUnder(pictures).join(",").toStdString() << AppHost::logText().right(3000).toStdString();
    EXPECT_EQ(photosUnder(download), (QStringList{"SIM_1.jpg"}));
    camera({{"action", "stop"}});
    quit(app);
}
