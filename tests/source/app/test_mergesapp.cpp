// Focus stacks and panoramas in the suite, as a new user's application runs
// them: frames each sharp in another band of one scene opened in the grid
// and selected, File > Create Focus Stack enabled and triggered, the dialog
// answered (through the dialog seam) with a narrowed range and layered
// results, the layered photo written beside the sources and opened in
// Develop with its layers and their masks; tiles of one scene
// stitched from the test route with the crop at 100 % (the full-size stitch
// reuses the half-size match); two folders batched, a folder with one photo
// counted as too few.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QThread>

using namespace apptest;

namespace {

QImage texturedScene(int w, int h, quint32 seed) {
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(90, 120, 140));
    QPainter p(&image);
    QRandomGenerator rng(seed);
    for (int i = 0; i < w * h / 200; ++i) {
        // Braces: the numbers are drawn left to right with every compiler.
        const QColor c{int(rng.bounded(256)), int(rng.bounded(256)), int(rng.bounded(256))};
        const int x = int(rng.bounded(w)), y = int(rng.bounded(h)), s = 3 + int(rng.bounded(14));
        if (i % 2)
            p.setBrush(c), p.setPen(Qt::NoPen), p.drawEllipse(x, y, s, s);
        else
            p.fillRect(x, y, s, s / 2 + 2, c);
    }
    p.end();
    return image;
}

// The scene blurred (scaled down and up) except in band `band` of `bands`.
QImage focusFrame(const QImage& sharp, int band, int bands) {
    QImage blurred =
        sharp.scaled(sharp.width() / 3, sharp.height() / 3, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
            .scaled(sharp.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const int top = band * sharp.height() / bands, bottom = (band + 1) * sharp.height() / bands;
    QPainter p(&blurred);
    p.drawImage(QRect(0, top, sharp.width(), bottom - top), sharp,
                QRect(0, top, sharp.width(), bottom - top));
    p.end();
    return blurred;
}

QJsonObject json(const QString& text) {
    return QJsonDocument::fromJson(text.toUtf8()).object();
}

QString list(const QStringList& paths) {
    QStringList q;
    for (const QString& p : paths)
        q << quoted(p);
    return "[" + q.join(",") + "]";
}

int menuItemOf(const QString& command) {
    return ask("(function() { for (var m = 0; m < 9; ++m) { BRMenus.refreshMenu(m);"
               " var rows = BRMenus.menuTable(m).split('\\n'); for (var i = 0; i < rows.length; ++i) {"
               " var f = rows[i].split('|'); if (f[4] == '" +
               command + "') return f[0]; } } return -1; })()")
        .toInt();
}

} // namespace

TEST(MergesApp, FocusStackFromTheFileMenuWritesTheLayeredPhotoBesideTheSources) {
    freshProfile();
    const QString folder = folderUnderTmp("FocusShoot");
    const QImage sharp = texturedScene(600, 400, 7);
    QStringList paths;
    for (int i = 0; i < 4; ++i) {
        paths << QString("%1/frame%2.jpg").arg(folder).arg(i);
        ASSERT_TRUE(focusFrame(sharp, i, 4).save(paths.last(), "JPEG", 95));
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "4", 60000));
    const int item = menuItemOf("createFocusStack");
    ASSERT_GT(item, 0);
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(paths[0]) + "])"), "1");
    EXPECT_EQ(ask(QString("(BRMenus.refreshMenu(0), BRMenus.itemState(%1))").arg(item)), "- v");
    ASSERT_EQ(ask("BRController.selectPaths(" + list(paths) + ")"), "4");
    ASSERT_TRUE(waitFor(QString("(BRMenus.refreshMenu(0), BRMenus.itemState(%1))").arg(item), "e v"));

    // The dialog's answer: the range narrowed to the last three, layered.
    ask("SXMainWindow.files.answerValueDialogs([JSON.stringify([{range: [1, 3]}, {layered: true}, {save: "
        "true}])])");
    ASSERT_EQ(ask(QString("BRMenus.triggerItem(%1)").arg(item)), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("SXMainWindow.files.takeShownDialogs().indexOf('Focus Stacking') >= 0", "true"));
    QString result;
    for (int i = 0; i < 600 && result.isEmpty(); ++i) {
        for (const QString& name : QDir(folder).entryList({"*_Focus.vxphoto"}))
            result = QDir(folder).filePath(name);
        if (result.isEmpty()) QThread::msleep(100);
    }
    ASSERT_FALSE(result.isEmpty()) << AppHost::logText().toStdString();
    EXPECT_TRUE(result.startsWith(folder + "/frame"));
    // The sources are untouched, nothing else was left behind.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden).size(), 5);

    // Saved, it opens in Develop (a new user's Open in): three layers, the
    // two nearer ones (top first) with their masks; the top layer targeted,
    // Mask > Show Mask shows its mask.
    ASSERT_TRUE(waitFor("typeof PCPlugin", "object", 60000)) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.layerRows().length", "3"));
    EXPECT_EQ(ask("PCPlugin.layerMaskRows().join('|')"), "mask|mask|");
    const auto showMask = [] {
        ask("PCMenus.refreshMenu(9)");
        return ask("PCMenus.itemState(107)");
    };
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(2)"), "true");
    EXPECT_EQ(showMask().left(1), "-") << "the base layer has no mask";
    ASSERT_EQ(ask("PCPlugin.clickLayerRow(0)"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.layerRows()[0].charAt(0)", "*"));
    ASSERT_EQ(showMask().left(1), "e");
    ASSERT_EQ(ask("PCMenus.triggerItem(107)"), "true");
    EXPECT_EQ(showMask().mid(1, 1), "c");
    ASSERT_EQ(ask("PCMenus.triggerItem(107)"), "true");
    EXPECT_NE(showMask().mid(1, 1), "c");
    // An edit kept with Done, the photo opened again: the layers keep their
    // masks under the stored settings.
    ASSERT_EQ(ask("PCPlugin.insertBundle('PCBundleFilmGrain')"), "0") << AppHost::logText().toStdString();
    ASSERT_EQ(ask("SXMainWindow.clickFooterButton('Done')"), "true") << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    EXPECT_NE(ask("PCPlugin.storedSettings(" + quoted(result) + ")"), "none");
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "5", 60000));
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(result) + "])"), "1");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Edit')"), "true");
    ASSERT_TRUE(waitFor("PCPlugin.documentState()", "ready", 60000)) << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("PCPlugin.layerRows().length", "3"));
    EXPECT_EQ(ask("PCPlugin.layerMaskRows().join('|')"), "mask|mask|");
    ASSERT_EQ(ask("SXMainWindow.clickRightBumperButton('modules', 'Browse')"), "true");
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();

    // The test route: Max gives every photo back; the distances are missing,
    // so the warning shows; a second result takes the next free name.
    const QJsonObject second =
        json(ask("BRController.createFocusStack(" + list(paths) + ", " + quoted(paths[0]) +
                 ", JSON.stringify([{range: [2, 2]}, {max: true}, {exclude: 0}, "
                 "{despeckle: 4}, {save: true}]))"));
    ASSERT_EQ(second.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    EXPECT_TRUE(second.value("warningShown").toBool());
    EXPECT_EQ(second.value("near").toInt(), 0);
    EXPECT_EQ(second.value("far").toInt(), 3);
    EXPECT_EQ(second.value("active").toInt(), 3) << QJsonDocument(second).toJson().toStdString();
    // Named after the current photo, never over the first result.
    const QString secondPath = second.value("savedPath").toString();
    EXPECT_TRUE(secondPath.startsWith(folder + "/frame0_Focus")) << secondPath.toStdString();
    EXPECT_NE(secondPath, result);
    EXPECT_TRUE(QFileInfo::exists(second.value("savedPath").toString()));
    EXPECT_TRUE(second.value("knownSteps").toBool());

    // Fewer than two photos: told, nothing written.
    const QJsonObject one = json(ask("BRController.createFocusStack([" + quoted(paths[0]) + "], '', '[]')"));
    EXPECT_EQ(one.value("result").toInt(-1), 0);
    EXPECT_TRUE(one.value("savedPath").toString().isEmpty());
    quit(app);
}

TEST(MergesApp, PanoramaAtFullSizeReusesTheMatchAndFoldersAreBatched) {
    freshProfile();
    const QString folder = folderUnderTmp("PanoShoot");
    const QImage scene = texturedScene(1500, 600, 3);
    QStringList tiles;
    for (int i = 0; i < 4; ++i) {
        tiles << QString("%1/tile%2.jpg").arg(folder).arg(i);
        ASSERT_TRUE(scene.copy(i * 330, 0, 510, 600).save(tiles.last(), "JPEG", 95));
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + quoted(folder) + ")", "4", 60000));

    const QJsonObject pano = json(ask("BRController.createPanorama(" + list(tiles) + ", " + quoted(tiles[1]) +
                                      ", JSON.stringify([{edges: 0}, {edges: 2}, {edges: 1}, {size: 1}, "
                                      "{save: true}]))"));
    ASSERT_EQ(pano.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    EXPECT_EQ(pano.value("savedPath").toString(), folder + "/tile1 Pano.vxphoto");
    EXPECT_EQ(pano.value("message").toString(), "4 of 4 Photos Merged");
    EXPECT_EQ(pano.value("restitches").toInt(), 0); // edges never stitch again
    EXPECT_EQ(pano.value("matches").toInt(), 1);    // 100 % reused the half-size match
    EXPECT_TRUE(pano.value("sizeText").toString().startsWith("100% ("));
    ASSERT_TRUE(QFileInfo::exists(pano.value("savedPath").toString()));

    // Two folders of tiles and one with a single photo.
    const QString a = folderUnderTmp("BatchA"), b = folderUnderTmp("BatchB"), c = folderUnderTmp("BatchC");
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(QFile::copy(tiles[i], QString("%1/t%2.jpg").arg(a).arg(i)));
        ASSERT_TRUE(QFile::copy(tiles[i + 1], QString("%1/t%2.jpg").arg(b).arg(i)));
    }
    ASSERT_TRUE(QFile::copy(tiles[0], c + "/only.jpg"));
    // Their parent browsed first, as the user sees the folders' cells: the
    // catalog then names each folder by a key of its own, not its path.
    ASSERT_NE(ask("BRController.openFolderInGrid(" + quoted(QFileInfo(a).absolutePath()) + ")"), "-1");
    const QJsonObject batch = json(ask("BRController.runPanoramaBatch(" + list({a, b, c}) + ")"));
    ASSERT_EQ(batch.value("result").toInt(-1), 0) << AppHost::logText().toStdString();
    const QJsonArray created = batch.value("created").toArray();
    ASSERT_EQ(created.size(), 2);
    EXPECT_EQ(created[0].toString(), a + "/t0 Pano.vxphoto");
    EXPECT_EQ(created[1].toString(), b + "/t0 Pano.vxphoto");
    const QJsonArray log = batch.value("log").toArray();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().toString(), "Batch Panorama: 2 created, 1 folder with too few photos, 0 failed");
    quit(app);
}
