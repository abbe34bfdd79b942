// Find similar in the suite, as a new user's application runs it until its
// window exists: a search over a folder of photos (exact duplicates,
// resized copies and unrelated photos) through the test route, under the
// modal progress, with the auto-mark rules of the settings (a new user's:
// the defaults); a second search skips the
// analysis; a cancel pressed while the photos are compared stops the run
// with nothing handed back. The File menu's item still answers that it is
// not available.

#include "apphost.h"
#include "similar_photos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

using namespace apptest;

namespace {

// Runs a search from a script object literal (after `before`) and answers
// what the route's search gave.
QJsonObject search(const QString& json, const QString& before = QString()) {
    const QString body =
        before + "testlog(BRFindSimilar.search(JSON.stringify(" + json + ")));\nsuccess = true;\n";
    const QMap<QString, QString> answer = AppHost::runScript("findsimilar.js", body, AppHost::testToken());
    return QJsonDocument::fromJson(answer.value("Test Message").toUtf8()).object();
}

QString baseName(const QJsonValue& path) {
    return QFileInfo(path.toString()).fileName();
}

} // namespace

TEST(FindSimilarApp, SearchGroupsDuplicatesAndResizedCopiesMarksTheWeakerAndCancels) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("Trip");
    QDir().mkpath(root + "/copies");
    // Two scenes, each with an exact copy and a resized copy; three
    // unrelated photos.
    for (int scene = 0; scene < 2; ++scene) {
        const cv::Mat base = scalora_test::drawSimilarScene(scalora_test::similarMotifs(500 + scene), scene);
        const QString name = QString("beach%1").arg(scene);
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(root + "/" + name + ".jpg", base));
        ASSERT_TRUE(QFile::copy(root + "/" + name + ".jpg", root + "/copies/" + name + ".jpg"));
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(root + "/" + name + "_web.jpg",
                                                   scalora_test::scaleScene(base, 0.5)));
        scalora_test::SimilarExif small{512, 384, "2026:06:01 10:00:00"};
        ASSERT_TRUE(scalora_test::writeSimilarExif(root + "/" + name + "_web.jpg", small));
    }
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(
            QString("%1/other%2.jpg").arg(root).arg(i),
            scalora_test::drawSimilarScene(scalora_test::similarMotifs(900 + i), 20 + i)));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // The menu item waits for the find-similar window.
    EXPECT_EQ(ask("BRMenus.runCommand('sortelle')"), "1025");

    const QString params = QString("{algorithm: 2, match_level: 1, time_gap: 0, dimensions: 2, folder: '%1', "
                                   "rules: 'settings'}")
                               .arg(root);
    const QJsonObject first = search(params);
    ASSERT_EQ(first.value("code").toInt(-1), 0) << QJsonDocument(first).toJson().toStdString();
    const QJsonArray groups = first.value("groups").toArray();
    ASSERT_EQ(groups.size(), 2) << QJsonDocument(first).toJson().toStdString();
    for (int g = 0; g < 2; ++g) {
        const QJsonObject group = groups[g].toObject();
        EXPECT_EQ(group.value("label").toString(), QString("Group %1").arg(g + 1));
        QStringList names;
        for (const QJsonValue& p : group.value("paths").toArray())
            names << baseName(p);
        names.sort();
        const QString scene = names.first().left(6);
        EXPECT_EQ(names, (QStringList{scene + ".jpg", scene + ".jpg", scene + "_web.jpg"}))
            << names.join(", ").toStdString();
        // The resized copy is the weaker: smaller and lighter. It is marked,
        // and the best photo of the group is not.
        const QJsonArray paths = group.value("paths").toArray(), marks = group.value("marks").toArray(),
                         scores = group.value("scores").toArray();
        int best = 0;
        for (const QJsonValue& s : scores)
            best = std::max(best, s.toInt());
        for (int i = 0; i < paths.size(); ++i) {
            if (baseName(paths[i]).contains("_web"))
                EXPECT_TRUE(marks[i].toBool()) << baseName(paths[i]).toStdString();
            EXPECT_EQ(marks[i].toBool(), scores[i].toInt() < best);
        }
    }
    const int cached = first.value("cachedPhotos").toInt();
    EXPECT_EQ(cached, 9);

    // Within one script the analysis cache is kept: the second search
    // analyses nothing new and finds the same groups.
    const QString twice = "var p = JSON.stringify(" + params + ");\nBRFindSimilar.search(p);\n";
    const QJsonObject second = search(params, twice);
    EXPECT_EQ(second.value("groups").toArray(), groups);
    EXPECT_EQ(second.value("cachedPhotos").toInt(), cached);

    // A cancel while the photos are compared: 1007 and no groups.
    const QJsonObject cancelled = search(params, "BRFindSimilar.atStage('Comparing photos', 'cancel');\n");
    EXPECT_EQ(cancelled.value("code").toInt(-1), 1007);
    EXPECT_TRUE(cancelled.value("groups").toArray().isEmpty());
    EXPECT_TRUE(AppHost::logText().contains("Sortelle: Identified 2 groups."));
    quit(app);
}
