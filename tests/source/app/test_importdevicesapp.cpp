// Importing from cameras in the full suite as a new user would (no settings
// file, a fresh catalog), through the test route's import manager: a
// simulated camera's photos land byte for byte and are remembered, so a
// second import finds them imported; a camera unplugged after two files
// ends its import with one "Import Error" box saying the source has gone
// offline, the two files in place and nothing partial beside them.
//
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the boxes are photographed.

#include "apphost.h"
#include "apptestfiles.h"
#include "photo_fixture.h"

#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <future>

using namespace apptest;

TEST(ScaloraSuiteImportDevices, ACamerasPhotosLandWholeAndAnUnpluggedCameraEndsItsImportAsGoneOffline) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    // Two simulated cameras with real photos: the second is unplugged after
    // its second file.
    QString script;
    for (int camera = 0; camera < 2; ++camera) {
        script += camera == 0 ? "camera a 1 Nikon Z 6\nserial 1001\n"
                              : "camera b 0 Canon R6\nserial 2002\ngone_after 2\n";
        for (int i = 1; i <= 4; ++i) {
            const QString name = QStringLiteral("IMG_%1%2.JPG").arg(camera).arg(i, 3, 10, QLatin1Char('0'));
            const QString fixture = root + "/" + name;
            EXPECT_EQ(scalora_test::writePhotoFixture(
                          "jpg", fixture,
                          {{"Exif.Photo.DateTimeOriginal",
                            QStringLiteral("2026:07:14 20:0%1:00").arg(i).toStdString()}}),
                      "");
            script += QStringLiteral("file /DCIM/100CAM %1 - 2026-07-14T20:0%2:00 image/jpeg %3 %3\n")
                          .arg(name)
                          .arg(i)
                          .arg(fixture);
        }
    }
    QFile scriptFile(root + "/cameras.sim");
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.toUtf8());
    scriptFile.close();
    qputenv("SCALORA_IMPORT_SIMULATE", QFile::encodeName(root + "/cameras.sim"));
    QDir().mkpath(root + "/Pictures");

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    QJsonObject params{
        {"device_name", "Nikon Z 6"},
        {"destination_path", QJsonObject{{"path", root + "/Pictures"}, {"folder", true}}},
        {"destination_new_subfolder", "Camera"},
        {"do_not_import_duplicates", true},
    };
    const QJsonObject started =
        QJsonDocument::fromJson(startImport({{"params", params}, {"device_id", "Nikon Z 6#1001"}}).toUtf8())
            .object();
    EXPECT_EQ(started.value("result").toInt(), 0) << QJsonDocument(started).toJson().toStdString();
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    const QJsonObject report = QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
    EXPECT_EQ(report.value("imported").toInt(), 4) << QJsonDocument(report).toJson().toStdString();
    const QMap<QString, QByteArray> landed = hashesUnder(root + "/Pictures/Camera");
    for (int i = 1; i <= 4; ++i) {
        const QString name = QStringLiteral("IMG_0%1.JPG").arg(i, 3, 10, QLatin1Char('0'));
        QFile original(root + "/" + name);
        ASSERT_TRUE(original.open(QIODevice::ReadOnly));
        EXPECT_EQ(landed.value(name),
                  QCryptographicHash::hash(original.readAll(), QCryptographicHash::Sha256))
            << name.toStdString();
    }

    // The same camera again: everything is imported already.
    auto secondRun = std::async(std::launch::async, [&] {
        return startImport({{"params", params}, {"device_id", "Nikon Z 6#1001"}});
    });
    closeImportErrorBox("import-device-nothing-new.png");
    const QJsonObject again = QJsonDocument::fromJson(secondRun.get().toUtf8()).object();
    EXPECT_EQ(again.value("message").toString(), "Import Error: No items to import are selected.");

    // The second camera is unplugged after two files.
    params["device_name"] = "Canon R6";
    params["destination_new_subfolder"] = "Canon";
    auto pulled = std::async(std::launch::async, [&] {
        return startImport({{"params", params}, {"device_id", "Canon R6#2002"}});
    });
    const QJsonObject pulledStart = QJsonDocument::fromJson(pulled.get().toUtf8()).object();
    EXPECT_EQ(pulledStart.value("result").toInt(), 0) << QJsonDocument(pulledStart).toJson().toStdString();
    closeImportErrorBox("import-device-gone-offline.png");
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    EXPECT_TRUE(waitFor("BRImportMgr.boxes().split('\\n').length", "2", 20000));
    EXPECT_EQ(ask("BRImportMgr.boxes()").split('\n').value(1),
              "Import Error: It appears the Import source has gone offline.");
    QStringList files = hashesUnder(root + "/Pictures/Canon").keys();
    QStringList photos;
    for (const QString& f : files) {
        EXPECT_FALSE(f.contains(".scalora-tmp-")) << f.toStdString();
        if (f.endsWith(".JPG")) photos << f;
    }
    EXPECT_EQ(photos, (QStringList{"IMG_1001.JPG", "IMG_1002.JPG"}));
    quit(app);
}

// The road a user takes: File > "Import from Device...", "Choose..." a
// folder of photos, two of them unchecked, Import: the destination holds
// the checked photos only, and a cancelled dialog imports nothing.
TEST(ScaloraSuiteImportDevices, TheDialogFromTheFileMenuImportsTheCheckedPhotosOfAChosenFolder) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    const QString card = root + "/card";
    const QString pictures = root + "/Pictures";
    QDir().mkpath(card);
    QDir().mkpath(pictures);
    const QStringList names = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "IMG_0004.JPG"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_EQ(scalora_test::writePhotoFixture(
                      "jpg", card + "/" + names[i],
                      {{"Exif.Photo.DateTimeOriginal",
                        QStringLiteral("2026:08:0%1 10:00:00").arg(i + 1).toStdString()}}),
                  "");
    qunsetenv("SCALORA_IMPORT_SIMULATE");

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    ASSERT_EQ(ask("(BRMenus.refreshMenu(0), BRMenus.itemText(4))"), "Import from Device...");
    ASSERT_TRUE(ask("BRMenus.itemState(4)").startsWith('e')) << ask("BRMenus.itemState(4)").toStdString();

    auto run = [&](const QJsonObject& script) {
        const QString json = QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact));
        EXPECT_EQ(ask("BRImportDlg.answerNextDialog(JSON.stringify(" + json + "))"), "true");
        ask("BRMenus.triggerItem(4)");
        EXPECT_TRUE(waitFor("BRImportDlg.nextDialogAnswered()", "true")) << AppHost::logText().toStdString();
        return QJsonDocument::fromJson(ask("BRImportDlg.state()").toUtf8()).object();
    };
    // The photos (each copy has its metadata file beside it).
    auto filesUnder = [](const QString& folder) {
        QStringList out;
        QDirIterator it(folder, {"*.JPG"}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QFileInfo(it.next()).fileName();
        out.sort();
        return out;
    };

    // Cancel: nothing is imported, and the folder stays a source.
    QJsonObject state = run({{"folder", card}, {"destination", pictures}, {"cancel", true}});
    EXPECT_EQ(state.value("problems").toArray().size(), 0) << QJsonDocument(state).toJson().constData();
    EXPECT_EQ(state.value("title").toString(), "Import from Device");
    EXPECT_EQ(state.value("current").toString(), "card");
    EXPECT_EQ(state.value("label").toString(), "4 of 4 files");
    EXPECT_EQ(state.value("sources").toArray().last().toObject().value("text").toString(), "Choose...");
    EXPECT_EQ(state.value("open").toBool(), false);
    EXPECT_EQ(filesUnder(pictures), QStringList());

    // Import with two unchecked: the last settings keep the destination.
    state = run({{"uncheck", QJsonArray{"IMG_0002.JPG", "IMG_0004.JPG"}}});
    EXPECT_EQ(state.value("problems").toArray().size(), 0) << QJsonDocument(state).toJson().constData();
    EXPECT_EQ(state.value("current").toString(), "card") << "the chosen folder is listed first";
    EXPECT_EQ(state.value("destination").toString(), pictures) << "the last settings";
    EXPECT_EQ(state.value("label").toString(), "2 of 4 files");
    EXPECT_EQ(state.value("open").toBool(), false) << QJsonDocument(state).toJson().constData();
    EXPECT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    EXPECT_TRUE(waitFor("BRImportMgr.lastReport().length > 0", "true", 60000));
    EXPECT_EQ(filesUnder(pictures), (QStringList{"IMG_0001.JPG", "IMG_0003.JPG"}))
        << filesUnder(pictures).join(',').toStdString() << ask("BRImportMgr.lastReport()").toStdString();
    EXPECT_EQ(filesUnder(card), names) << "the originals stay";

    // The rename pane: on with an empty pattern Import is refused with its
    // message; with a pattern the copies take the new names.
    const QString renamed = root + "/Renamed";
    QDir().mkpath(renamed);
    state = run({{"destination", renamed}, {"renamePattern", ""}, {"check", QJsonArray{"IMG_0002.JPG"}}});
    EXPECT_EQ(state.value("open").toBool(), true) << "refused: " << QJsonDocument(state).toJson().constData();
    EXPECT_EQ(state.value("boxes").toArray().first().toString(),
              "Name Field is Empty: The file name field is empty.");
    EXPECT_EQ(filesUnder(renamed), QStringList());
    state = run({{"destination", renamed},
                 {"renamePattern", "trip_{seq_nn}"},
                 {"uncheck", QJsonArray{"IMG_0001.JPG", "IMG_0003.JPG", "IMG_0004.JPG"}},
                 {"check", QJsonArray{"IMG_0002.JPG"}}});
    EXPECT_EQ(state.value("problems").toArray().size(), 0) << QJsonDocument(state).toJson().constData();
    EXPECT_EQ(state.value("rename").toObject().value("on").toBool(), true);
    EXPECT_EQ(state.value("label").toString(), "1 of 4 files");
    EXPECT_EQ(state.value("open").toBool(), false) << QJsonDocument(state).toJson().constData();
    EXPECT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    EXPECT_TRUE(waitFor("(function() { var r = JSON.parse(BRImportMgr.lastReport()); return r.imported; })()",
                        "1", 60000))
        << ask("BRImportMgr.lastReport()").toStdString();
    const QStringList copies = filesUnder(renamed);
    ASSERT_EQ(copies.size(), 1) << copies.join(',').toStdString();
    EXPECT_TRUE(copies.first().startsWith("trip_")) << copies.first().toStdString();
}

// The presets combo below the grid, as a new user meets it: the placeholder
// and the three commands; a saved preset checked; a pane change marks it
// "*" and the change back (or Update) clears the mark; a taken name keeps
// the save dialog open and cancelling it shows the previous state; Delete
// ends with nothing selected. Closing with an unmarked preset keeps it as
// the last used one; a marked one is never rewritten, and the next dialog
// shows it marked over the last settings.
TEST(ScaloraSuiteImportDevices, ThePresetsComboSavesMarksUpdatesAndDeletesImportPresets) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString card = tmp.path() + "/card";
    const QString pictures = tmp.path() + "/Pictures";
    QDir().mkpath(card);
    QDir().mkpath(pictures);
    ASSERT_EQ(scalora_test::writePhotoFixture("jpg", card + "/IMG_0001.JPG", {}), "");
    qunsetenv("SCALORA_IMPORT_SIMULATE");

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("typeof BRMenus", "object"));
    ask("BRMenus.refreshMenu(0)");
    auto run = [&](const QJsonObject& script) {
        const QString json = QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact));
        EXPECT_EQ(ask("BRImportDlg.answerNextDialog(JSON.stringify(" + json + "))"), "true");
        ask("BRMenus.triggerItem(4)");
        EXPECT_TRUE(waitFor("BRImportDlg.nextDialogAnswered()", "true")) << AppHost::logText().toStdString();
        return QJsonDocument::fromJson(ask("BRImportDlg.state()").toUtf8()).object();
    };
    // "name/enabled/checked" per row, separators as "-", then the shown text.
    auto rows = [](const QJsonObject& presets) {
        QStringList out;
        for (const QJsonValue& v : presets.value("entries").toArray()) {
            const QJsonObject e = v.toObject();
            const QString text = e.value("text").toString();
            out << (text == "-"
                        ? text
                        : QStringLiteral("%1%2%3").arg(text, e.value("enabled").toBool() ? "" : " (off)",
                                                       e.value("checked").toBool() ? " [x]" : ""));
        }
        out << QStringLiteral("shown: %1")
                   .arg(presets.value("current").toString().isEmpty()
                            ? "(" + presets.value("placeholder").toString() + ")"
                            : presets.value("current").toString());
        return out.join(" | ").toStdString();
    };
    const std::string commands =
        "- | Update Preset With Current Settings%1 | Save New Preset... | Delete Preset...%1";
    auto withCommands = [&](const std::string& presets, bool any, const std::string& shown) {
        std::string c = QString::fromStdString(commands).arg(any ? "" : " (off)").toStdString();
        return (presets.empty() ? "" : presets + " | ") + c + " | shown: " + shown;
    };

    QJsonObject state = run({{"folder", card}, {"destination", pictures}, {"cancel", true}});
    EXPECT_EQ(rows(state.value("presets").toObject()), withCommands("", false, "(Import Preset)"));

    state = run({{"cancel", true},
                 {"presets", QJsonArray{
                                 QJsonObject{{"save", "Trip"}},
                                 QJsonObject{{"newSubfolder", "day1"}},
                                 QJsonObject{{"save", QJsonArray{"Trip"}}},
                                 QJsonObject{{"update", false}},
                                 QJsonObject{{"update", true}},
                                 QJsonObject{{"newSubfolder", ""}},
                                 QJsonObject{{"choose", "Trip"}},
                                 QJsonObject{{"save", "Other"}},
                                 QJsonObject{{"delete", ""}},
                                 QJsonObject{{"delete", "Other"}},
                                 QJsonObject{{"choose", "Trip"}},
                             }}});
    EXPECT_EQ(state.value("problems").toArray().size(), 0) << QJsonDocument(state).toJson().constData();
    const QJsonArray log = state.value("presetLog").toArray();
    ASSERT_EQ(log.size(), 11);
    const struct {
        int step;
        std::string rows;
    } expected[] = {
        {0, withCommands("Trip [x]", true, "Trip")},
        {1, withCommands("Trip* [x]", true, "Trip*")},
        {2, withCommands("Trip* [x]", true, "Trip*")}, // the taken name, then cancelled
        {3, withCommands("Trip* [x]", true, "Trip*")}, // Cancel to "Update Preset?"
        {4, withCommands("Trip [x]", true, "Trip")},
        {5, withCommands("Trip* [x]", true, "Trip*")},
        {6, withCommands("Trip [x]", true, "Trip")},
        {7, withCommands("Other [x] | Trip", true, "Other")},
        {8, withCommands("Other [x] | Trip", true, "Other")}, // delete cancelled
        {9, withCommands("Trip", true, "(Import Preset)")},
        {10, withCommands("Trip [x]", true, "Trip")},
    };
    for (const auto& e : expected)
        EXPECT_EQ(rows(log.at(e.step).toObject()), e.rows) << "step " << e.step;
    EXPECT_EQ(state.value("newSubfolder").toString(), "day1") << "choosing the preset applied it";
    const QJsonArray boxes = state.value("boxes").toArray();
    EXPECT_TRUE(boxes.contains("Save Preset: Preset 'Trip' already exists. Please enter another name."))
        << QJsonDocument(boxes).toJson().constData();
    EXPECT_TRUE(boxes.contains("Update Preset: Update Preset?")) << QJsonDocument(boxes).toJson().constData();

    // Reopened: the preset last used, unmarked; changed and closed marked.
    state = run({{"cancel", true}, {"presets", QJsonArray{QJsonObject{{"newSubfolder", "other"}}}}});
    EXPECT_EQ(rows(state.value("presetLog").toArray().at(0).toObject()),
              withCommands("Trip* [x]", true, "Trip*"));
    // Reopened again: the marked preset was not rewritten, so it shows its
    // mark over the last settings, which the panes keep.
    state = run({{"cancel", true}});
    EXPECT_EQ(rows(state.value("presets").toObject()), withCommands("Trip* [x]", true, "Trip*"));
    EXPECT_EQ(state.value("newSubfolder").toString(), "other");
}
