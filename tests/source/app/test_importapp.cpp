// Importing in the full suite as a new user would (no settings file, a
// fresh catalog), through the test route's import manager: a card folder
// of real photos (JPEGs with EXIF dates and keywords, a raw photo, a PNG,
// a short video and a notes file) goes into the destination's new
// subfolder "Trip" and dated subfolders under new names, with a backup,
// the added keyword and the shifted capture date in the catalog and the
// sidecars, while the task area shows "Import CARD". A second import finds
// everything imported; a read-only destination and a card pulled mid-run
// each give one "Import Error" box and lose nothing.
//
// With SCALORA_SHOTS_DIR (and an X server: SCALORA_TEST_APP_PLATFORM=xcb
// under xvfb-run) the task area and the boxes are photographed.

#include "apphost.h"
#include "apptestfiles.h"
#include "photo_fixture.h"
#include "unprivileged.h"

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

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace apptest;

namespace {

// A card: DCIM/100TEST with five JPEGs, a raw photo, a PNG, a video and notes.
void makeCard(const QString& card) {
    const QString folder = card + "/DCIM/100TEST";
    QDir().mkpath(folder);
    for (int i = 1; i <= 5; ++i)
        ASSERT_EQ(
            scalora_test::writePhotoFixture(
                "jpg", QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                {{"Exif.Photo.DateTimeOriginal", QStringLiteral("2026:07:14 20:0%1:00").arg(i).toStdString()},
                 {"Iptc.Application2.Keywords", "beach"}}),
            "");
    ASSERT_EQ(scalora_test::writePhotoFixture("nef", folder + "/DSC_0006.NEF",
                                              {{"Exif.Photo.DateTimeOriginal", "2026:07:15 09:00:00"}}),
              "");
    ASSERT_TRUE(QFile::copy(qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat8.png",
                            folder + "/PIC_0007.PNG"));
    QFile clip(folder + "/MVI_0008.MP4");
    ASSERT_TRUE(clip.open(QIODevice::WriteOnly));
    clip.write(QByteArray(8192, '\x21'));
    clip.close();
    QFile notes(folder + "/notes.txt");
    ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
    notes.write("not a photo");
}

} // namespace

TEST(ScaloraSuiteImport, ACardIsImportedInTheBackgroundAndRemembered) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    const QString card = root + "/CARD";
    makeCard(card);
    const QMap<QString, QByteArray> cardBefore = hashesUnder(card);
    QDir().mkpath(root + "/Pictures");
    QDir().mkpath(root + "/Backup");
    // A read-only destination, for real also as root: a read-only bind
    // mount in a mount namespace of the test's own, which the application
    // started below shares.
    const QString readOnly = root + "/ReadOnly";
    QDir().mkpath(readOnly);
    bool readOnlyMade = false;
    if (::geteuid() == 0) {
        readOnlyMade = scalora_test::privateMountNamespace() &&
                       ::mount(readOnly.toLocal8Bit().constData(), readOnly.toLocal8Bit().constData(),
                               nullptr, MS_BIND, nullptr) == 0 &&
                       ::mount(nullptr, readOnly.toLocal8Bit().constData(), nullptr,
                               MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
    } else {
        readOnlyMade = ::chmod(readOnly.toLocal8Bit().constData(), 0555) == 0;
    }
    ASSERT_TRUE(readOnlyMade) << "no read-only folder could be made";

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_EQ(ask("typeof BRImportMgr"), "object");

    const QJsonObject params{
        {"device_name", "CARD"},
        {"destination_path", QJsonObject{{"path", root + "/Pictures"}, {"folder", true}}},
        {"destination_new_subfolder", "Trip"},
        {"generate_subfolders", QJsonObject{{"enabled", true}, {"rename", "{date_YYYY}{date_MM}"}}},
        {"rename_rules_2", QJsonObject{{"enabled", true},
                                       {"rename", "Trip-{seq_nnn}"},
                                       {"sequenceStart", 1},
                                       {"capitalizeExtension", true}}},
        {"backup_enable", true},
        {"backup_path", QJsonObject{{"path", root + "/Backup"}, {"folder", true}}},
        {"metadata", QJsonObject{{"version", 1}, {"keywords", QJsonArray{"trip"}}}},
        {"capture_date_adjustment_type", 2},
        {"time_zone_adjustment", 3},
        {"do_not_import_duplicates", true},
        {"include_subfolders", true},
        {"eject_when_done", true},
    };
    const QJsonObject started =
        QJsonDocument::fromJson(
            startImport({{"params", params}, {"device_folder", card}, {"item_delay_ms", 400}}).toUtf8())
            .object();
    EXPECT_EQ(started.value("result").toInt(), 0) << QJsonDocument(started).toJson().toStdString();
    EXPECT_GE(started.value("jobNumber").toDouble(), 1.0);
    if (onScreen()) {
        QThread::msleep(1500);
        screenshot("import-task-area.png");
    }
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    const QJsonObject report = QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
    EXPECT_EQ(report.value("imported").toInt(), 8) << QJsonDocument(report).toJson().toStdString();
    EXPECT_TRUE(report.value("records").toArray().isEmpty()) << QJsonDocument(report).toJson().toStdString();

    // Names in the card's name order (DSC_ before IMG_), subfolders, backup
    // and sidecars.
    const QString july = root + "/Pictures/Trip/2026/07";
    for (int i = 1; i <= 6; ++i) {
        const QString name = QStringLiteral("Trip-%1").arg(i, 3, 10, QLatin1Char('0'));
        const QString ext = i == 1 ? "NEF" : "JPG";
        EXPECT_TRUE(QFileInfo::exists(july + "/" + name + "." + ext))
            << name.toStdString() << " among "
            << QStringList(hashesUnder(root + "/Pictures").keys()).join(", ").toStdString();
        EXPECT_TRUE(QFileInfo::exists(july + "/" + name + ".xmp")) << name.toStdString();
        EXPECT_TRUE(QFileInfo::exists(root + "/Backup/Trip/2026/07/" + name + "." + ext))
            << name.toStdString();
    }
    const QMap<QString, QByteArray> copies = hashesUnder(root + "/Pictures");
    EXPECT_EQ(copies.value("Trip/2026/07/Trip-002.JPG"), cardBefore.value("DCIM/100TEST/IMG_0001.JPG"));
    EXPECT_EQ(copies.value("Trip/2026/07/Trip-001.NEF"), cardBefore.value("DCIM/100TEST/DSC_0006.NEF"));
    int pngs = 0, videos = 0;
    for (const QString& f : copies.keys()) {
        EXPECT_FALSE(f.contains("notes")) << f.toStdString();
        EXPECT_FALSE(f.contains(".scalora-tmp-")) << f.toStdString();
        if (f.endsWith(".PNG")) ++pngs;
        if (f.endsWith(".MP4")) ++videos;
    }
    EXPECT_EQ(pngs, 1);
    EXPECT_EQ(videos, 1);
    EXPECT_EQ(hashesUnder(card), cardBefore);
    // The catalog: the copies with the shifted capture date.
    EXPECT_EQ(ask("catalogCaptureDate('" + july + "/Trip-002.JPG')"), "2026-07-14T23:01:00");
    EXPECT_EQ(ask("catalogCaptureDate('" + july + "/Trip-001.NEF')"), "2026-07-15T12:00:00");
    QFile sidecar(july + "/Trip-002.xmp");
    ASSERT_TRUE(sidecar.open(QIODevice::ReadOnly));
    const QByteArray xmp = sidecar.readAll();
    EXPECT_TRUE(xmp.contains("trip")) << xmp.constData();
    EXPECT_TRUE(xmp.contains("beach")) << xmp.constData();
    EXPECT_TRUE(QFileInfo::exists(qEnvironmentVariable("XDG_DATA_HOME") + "/Varnel/" +
                                  AppHost::productName() + "/AlreadyImportedDB"));
    // The imported folder in the grid, as the user opens it next.
    ASSERT_EQ(ask("BRController.navigateToPath('" + july + "')"), "0");
    // Every copy of July listed (the grid may have selected one).
    QString status;
    for (int tries = 0; tries < 300 && !status.endsWith("6 Total"); ++tries) {
        if (tries) QThread::msleep(100);
        status = ask("BRController.statusText()");
    }
    EXPECT_TRUE(status.endsWith("6 Total")) << status.toStdString();
    if (onScreen()) {
        QThread::msleep(2500);
        screenshot("import-grid.png");
    }

    // A second import of the same card: everything is known.
    // (On a screen its refusal waits in a box for OK.)
    auto secondRun = std::async(std::launch::async, [&] {
        return startImport({{"params", params}, {"device_folder", card}});
    });
    closeImportErrorBox("import-error-no-items.png");
    const QJsonObject again = QJsonDocument::fromJson(secondRun.get().toUtf8()).object();
    EXPECT_EQ(again.value("jobNumber").toDouble(), -1.0);
    EXPECT_EQ(again.value("message").toString(), "Import Error: No items to import are selected.");
    EXPECT_EQ(hashesUnder(root + "/Pictures"), copies);

    // A destination that cannot be written: one box, nothing lost.
    const QString card2 = root + "/CARD2";
    makeCard(card2);
    const QMap<QString, QByteArray> card2Before = hashesUnder(card2);
    QJsonObject ro = params;
    ro["destination_path"] = QJsonObject{{"path", readOnly}, {"folder", true}};
    ro["destination_new_subfolder"] = "";
    ro["backup_enable"] = false;
    ro["do_not_import_duplicates"] = false;
    ro["device_name"] = "CARD2";
    auto roRun = std::async(std::launch::async, [&] {
        return startImport({{"params", ro}, {"device_folder", card2}});
    });
    closeImportErrorBox("import-error-readonly.png");
    roRun.wait();
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    ASSERT_TRUE(waitFor("BRImportMgr.boxes().split('\\n').length", "2", 20000))
        << ask("BRImportMgr.boxes()").toStdString();
    EXPECT_EQ(ask("BRImportMgr.boxes().split('\\n')[1]"),
              "Import Error: Permission denied copying files to " + readOnly + ".");
    EXPECT_TRUE(QDir(readOnly).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(hashesUnder(card2), card2Before);

    // The card pulled before its third item: one box, the two copies stay.
    const QString card3 = root + "/CARD3";
    makeCard(card3);
    QJsonObject pulled = params;
    pulled["destination_path"] = QJsonObject{{"path", root + "/Pulled"}, {"folder", true}};
    pulled["destination_new_subfolder"] = "";
    pulled["backup_enable"] = false;
    pulled["do_not_import_duplicates"] = false;
    pulled["device_name"] = "CARD3";
    QDir().mkpath(root + "/Pulled");
    startImport(
        {{"params", pulled}, {"device_folder", card3}, {"item_delay_ms", 100}, {"pull_card_before_item", 2}});
    closeImportErrorBox("import-error-card-pulled.png", true);
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    ASSERT_TRUE(waitFor("BRImportMgr.boxes().split('\\n').length", "3", 20000))
        << ask("BRImportMgr.boxes()").toStdString();
    EXPECT_EQ(ask("BRImportMgr.boxes().split('\\n')[2]"),
              "Import Error: It appears the Import source has gone offline.");
    const QJsonObject pulledReport =
        QJsonDocument::fromJson(ask("BRImportMgr.lastReport()").toUtf8()).object();
    EXPECT_EQ(pulledReport.value("imported").toInt(), 2);
    EXPECT_EQ(hashesUnder(root + "/Pulled").size(), 4); // two photos and their sidecars
    EXPECT_TRUE(QFileInfo::exists(card3 + ".pulled/DCIM/100TEST/IMG_0003.JPG"));

    quit(app);
}

// The grid and a smart album follow imports as they land: a smart album of
// the keyword the import adds, open while the first card is imported,
// lists its copies (each copy's record is in the catalog with the copy
// itself), the destination folder open while the second card is imported
// counts the copies of both, and the album opened afterwards lists them all.
TEST(ScaloraSuiteImport, TheOpenGridAndASmartAlbumSeeEachImportedBatch) {
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString root = tmp.path();
    const QString pictures = root + "/Pictures";
    QDir().mkpath(pictures);
    auto card = [&](const QString& name, int first) {
        const QString folder = root + "/" + name + "/DCIM/100TEST";
        QDir().mkpath(folder);
        for (int i = first; i < first + 6; ++i)
            EXPECT_EQ(
                scalora_test::writePhotoFixture(
                    "jpg", QStringLiteral("%1/IMG_%2.JPG").arg(folder).arg(i, 4, 10, QLatin1Char('0')),
                    {{"Exif.Photo.DateTimeOriginal",
                      QStringLiteral("2026:07:14 20:%1:00").arg(i, 2, 10, QLatin1Char('0')).toStdString()}}),
                "");
        return root + "/" + name;
    };
    const QString first = card("CARD", 1);
    const QString second = card("CARD2", 7);
    auto params = [&](const QString& name) {
        return QJsonObject{
            {"device_name", name},
            {"destination_path", QJsonObject{{"path", pictures}, {"folder", true}}},
            {"metadata", QJsonObject{{"version", 1}, {"keywords", QJsonArray{"harbour"}}}},
            {"do_not_import_duplicates", false},
            {"include_subfolders", true},
        };
    };
    // The grid's photos (the whole grid selected) and its status line.
    auto gridHolds = [](int photos) {
        const QString count = QString::number(photos);
        QString shown;
        for (int tries = 0; tries < 600 && shown != count; ++tries) {
            if (tries) QThread::msleep(100);
            shown = ask("(BRController.selectAll(), BRController.selectedCount())");
        }
        QString status;
        for (int tries = 0; tries < 100 && !status.endsWith(" " + count + " Total"); ++tries) {
            if (tries) QThread::msleep(100);
            status = ask("BRController.statusText()");
        }
        return (shown + " in the grid, \"" + status + "\"").toStdString();
    };
    auto holding = [](int photos) {
        const QString count = QString::number(photos);
        return (count + " in the grid, \"" + count + " Selected - " + count + " Total\"").toStdString();
    };

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();

    // A smart album of the keyword the import adds, open in the grid while
    // the first card is imported.
    ask("BRController.selectHostTab('Catalog')");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.isDiscoveryDone()", "true", 30000));
    ASSERT_EQ(
        ask("(answerDialog({fields: {mPresetName: 'Harbour', rules: [[12, 'harbour']]}, button: 'OK'}), "
            "BRController.createSmartAlbum())"),
        "0");
    ASSERT_TRUE(waitFor("BRSmartAlbumsPane.rows().indexOf('Harbour') >= 0", "true", 20000))
        << ask("BRSmartAlbumsPane.rows().join('|')").toStdString();
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Harbour')"), "true");
    const QJsonObject started =
        QJsonDocument::fromJson(startImport({{"params", params("CARD")}, {"device_folder", first}}).toUtf8())
            .object();
    ASSERT_EQ(started.value("result").toInt(), 0) << QJsonDocument(started).toJson().toStdString();
    ASSERT_TRUE(waitFor("JSON.parse(BRImportMgr.lastReport() || '{}').imported", "6", 60000))
        << ask("BRImportMgr.lastReport()").toStdString();
    EXPECT_EQ(gridHolds(6), holding(6));

    // The destination folder open while the second card comes.
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(pictures) + ")"), "0");
    EXPECT_EQ(gridHolds(6), holding(6));
    const QJsonObject again =
        QJsonDocument::fromJson(
            startImport({{"params", params("CARD2")}, {"device_folder", second}}).toUtf8())
            .object();
    ASSERT_EQ(again.value("result").toInt(), 0) << QJsonDocument(again).toJson().toStdString();
    ASSERT_TRUE(waitFor("BRImportMgr.runningImports()", "0", 60000));
    EXPECT_EQ(gridHolds(12), holding(12));
    EXPECT_EQ(ask("catalogCaptureDate(" + quoted(pictures + "/IMG_0012.JPG") + ")"), "2026-07-14T20:12:00");
    // The album opened after the import into the shown folder lists every
    // copy: the folder's watcher reporting them did not read their files
    // over the records the import gave them.
    ask("BRController.selectHostTab('Catalog')");
    ASSERT_EQ(ask("BRSmartAlbumsPane.clickRow('Harbour')"), "true");
    EXPECT_EQ(gridHolds(12), holding(12));
    quit(app);
}
