// Find similar in the suite, as a new user's application runs it until its
// window exists: a search over a folder of photos (exact duplicates,
// resized copies and unrelated photos) through the test route, under the
// modal progress, with the auto-mark rules of the settings (a new user's:
// the defaults); a second search skips the
// analysis; a cancel pressed while the photos are compared stops the run
// with nothing handed back. Then the user's road through the File menu's
// "Find Similar and Duplicates...": the wizard, the window's groups, marks,
// reject, delete to the trash, a new sub-folder, skip, each undone, Done;
// reopened with Shift the window shows the last settings.

#include "apphost.h"
#include "similar_photos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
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

namespace {

QJsonObject runWindow(const QJsonObject& script) {
    // The script's JSON as a string literal of the script.
    const QString json = QString::fromUtf8(QJsonDocument(script).toJson(QJsonDocument::Compact));
    QString literal = json;
    literal.replace("\\", "\\\\").replace("'", "\\'");
    const QString source = "BRFindSimilarDlg.setScript('" + literal +
                           "');\nvar r = BRMenus.runCommand('sortelle');\n"
                           "testlog(BRFindSimilarDlg.lastState());\nsuccess = true;\n";
    const QMap<QString, QString> answer = AppHost::runScript("sortelle.js", source, AppHost::testToken());
    return QJsonDocument::fromJson(answer.value("Test Message").toUtf8()).object();
}

QJsonObject step(const QString& name, const QJsonObject& more = {}) {
    QJsonObject o = more;
    o.insert("step", name);
    return o;
}

QStringList names(const QJsonValue& list) {
    QStringList out;
    for (const QJsonValue& v : list.toArray())
        out << v.toString();
    return out;
}

} // namespace

TEST(FindSimilarApp, FileMenuWizardGroupsMarksResolveEachStepUndoneAndShiftReopens) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.filePath("Trip");
    QDir().mkpath(root);
    // Two scenes, each with a resized copy; two unrelated photos.
    QSize smallSize;
    for (int scene = 0; scene < 2; ++scene) {
        const cv::Mat base = scalora_test::drawSimilarScene(scalora_test::similarMotifs(700 + scene), scene);
        const QString name = QString("%1/lake%2").arg(root).arg(scene);
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(name + ".jpg", base));
        const cv::Mat small = scalora_test::scaleScene(base, 0.5);
        smallSize = QSize(small.cols, small.rows);
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(name + "_small.jpg", small));
        // Taken within the minute the wizard's similar search allows.
        ASSERT_TRUE(
            scalora_test::writeSimilarExif(name + ".jpg", {base.cols, base.rows, "2026:06:01 10:00:00"}));
        ASSERT_TRUE(scalora_test::writeSimilarExif(name + "_small.jpg",
                                                   {small.cols, small.rows, "2026:06:01 10:00:20"}));
    }
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(scalora_test::writeSimilarJpeg(
            QString("%1/other%2.jpg").arg(root).arg(i),
            scalora_test::drawSimilarScene(scalora_test::similarMotifs(950 + i), 30 + i)));

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();

    // Cancel in the wizard opens nothing.
    const QJsonObject cancelled = runWindow({{"wizard", QJsonObject{{"mode", 2}, {"cancel", true}}}});
    EXPECT_TRUE(cancelled.value("states").toArray().isEmpty());
    EXPECT_TRUE(cancelled.value("wizard").toObject().value("findEnabled").toBool());
    EXPECT_EQ(names(cancelled.value("wizard").toObject().value("sources")).mid(0, 3),
              (QStringList{"Current Photos", "All Cataloged Folders", "Folder..."}));

    const QJsonArray steps{
        step("state"),
        step("mark", {{"photos", QJsonArray{"lake0_small.jpg"}}}),
        step("state"),
        step("resolveMarked", {{"groupOf", "lake0.jpg"}}),
        step("state"),
        step("undo"),
        step("rejectMode", {{"mode", 1}}),
        step("answer", {{"button", "Delete"}}),
        step("resolveMarked", {{"groupOf", "lake0.jpg"}}),
        step("state"),
        step("undo"),
        step("mark", {{"photos", QJsonArray{"lake1_small.jpg"}}}),
        step("newSubfolder", {{"groupOf", "lake1.jpg"}, {"name", "Smaller"}}),
        step("state"),
        step("undo"),
        step("skip", {{"groupOf", "lake0.jpg"}}),
        step("state"),
        step("undo"),
        step("redo"),
        // Larger thumbnails: three a row, kept for the next opening.
        step("slider", {{"value", 3}}),
        step("view", {{"mode", "compare"}}),
        step("waitLoaded"),
        // Browse's rotate key on the picked photo, one step; undone.
        step("rotate", {{"photos", QJsonArray{"lake1.jpg"}}, {"direction", "cw"}}),
        step("waitLoaded"),
        step("state"),
        // Shown afresh (the grid and back), the turned photo is still tall.
        step("view", {{"mode", "grid"}}),
        step("view", {{"mode", "compare"}}),
        step("waitLoaded"),
        step("state"),
        step("undo"),
        step("waitLoaded"),
        step("done"),
    };
    const QJsonObject run = runWindow({{"wizard", QJsonObject{{"mode", 2}, {"folder", root}}},
                                       {"answers", QJsonArray{"Close"}},
                                       {"steps", steps}});
    const QJsonArray states = run.value("states").toArray();
    ASSERT_EQ(states.size(), 9) << QJsonDocument(run).toJson().toStdString();
    const QJsonArray boxes = run.value("boxes").toArray();
    ASSERT_GE(boxes.size(), 2) << QJsonDocument(run).toJson().toStdString();
    EXPECT_EQ(boxes[0].toObject().value("text").toString(), "Welcome to Sortelle");
    EXPECT_EQ(boxes[1].toObject().value("title").toString(), "Delete Photos");

    // The groups in the engine's order; each test below finds its group by
    // a photo of it.
    auto groupOf = [](const QJsonObject& state, const QString& photo) {
        for (const QJsonValue& g : state.value("groups").toArray())
            if (names(g.toObject().value("photos")).contains(photo) ||
                names(g.toObject().value("marked")).contains(photo))
                return g.toObject();
        return QJsonObject();
    };
    auto sorted = [](QStringList list) {
        list.sort();
        return list;
    };
    const QJsonObject first = states[0].toObject();
    EXPECT_EQ(first.value("title").toString(), "Sortelle");
    EXPECT_EQ(first.value("caption").toString(), "4 similar photos in 2 groups");
    EXPECT_EQ(first.value("countsLine").toString(), "Group 1 of 2 | 0 of 2 Marked");
    // The two unrelated photos have no capture date: the window says why
    // they were not compared.
    EXPECT_EQ(first.value("notCompared").toString(),
              "2 photos have no capture date and were not compared. Set Advanced > Time Gap to 0 to compare "
              "photos without one.");
    ASSERT_EQ(first.value("groups").toArray().size(), 2);
    const QString lake0Label = groupOf(first, "lake0.jpg").value("label").toString();
    EXPECT_EQ(sorted(names(groupOf(first, "lake0.jpg").value("photos"))),
              (QStringList{"lake0.jpg", "lake0_small.jpg"}));
    EXPECT_EQ(sorted(names(groupOf(first, "lake1.jpg").value("photos"))),
              (QStringList{"lake1.jpg", "lake1_small.jpg"}));
    EXPECT_FALSE(first.value("buttons").toObject().value("Reject All Marked").toBool(true));
    // The options pane shows the wizard's search with its mode's values;
    // the cataloguer waits while the window is open.
    const QJsonObject options = first.value("options").toObject();
    EXPECT_EQ(options.value("source").toString(), "Folder: " + QDir::toNativeSeparators(root));
    EXPECT_EQ(options.value("mode").toString(), "Find Similar Appearance");
    EXPECT_EQ(options.value("matchingLevel").toInt(), 2);
    EXPECT_EQ(options.value("timeGap").toInt(), 60);
    EXPECT_FALSE(options.value("nameRuleShown").toBool(true));
    EXPECT_TRUE(options.value("searchEnabled").toBool());
    EXPECT_TRUE(first.value("catalogerPaused").toBool());

    const QJsonObject marked = states[1].toObject();
    EXPECT_EQ(names(groupOf(marked, "lake0.jpg").value("marked")), QStringList{"lake0_small.jpg"});
    EXPECT_TRUE(marked.value("buttons").toObject().value("Reject All Marked").toBool());

    // Rejected: the photo leaves its group; its file stays (the flag the
    // undo restores is checked below).
    const QJsonObject rejected = states[2].toObject();
    EXPECT_EQ(names(groupOf(rejected, "lake0.jpg").value("photos")), QStringList{"lake0.jpg"});
    EXPECT_EQ(rejected.value("caption").toString(), "3 similar photos in 2 groups");

    // Deleted to the trash (asked), then back.
    const QJsonObject deleted = states[3].toObject();
    EXPECT_EQ(names(groupOf(deleted, "lake0.jpg").value("photos")), QStringList{"lake0.jpg"});
    EXPECT_TRUE(deleted.value("buttons").toObject().contains("Delete All Marked"));

    // Moved into the new sub-folder, then back.
    const QJsonObject moved = states[4].toObject();
    EXPECT_EQ(names(groupOf(moved, "lake1.jpg").value("photos")), QStringList{"lake1.jpg"});

    const QJsonObject skipped = states[5].toObject();
    for (const QJsonValue& g : skipped.value("groups").toArray())
        EXPECT_EQ(g.toObject().value("visible").toBool(),
                  g.toObject().value("label").toString() != lake0Label);
    // The moved photo came back still marked.
    EXPECT_EQ(skipped.value("countsLine").toString(), "Group 1 of 1 | 1 of 2 Marked");

    // The turned photo shows tall in the compare view; undone, wide again.
    auto readOf = [](const QJsonObject& state, const QString& photo) {
        const int i = names(state.value("compared")).indexOf(photo);
        const QJsonArray size = state.value("comparedSizes").toArray().at(i).toArray();
        return QSize(size.at(0).toInt(), size.at(1).toInt());
    };
    const QJsonObject rotated = states[6].toObject();
    EXPECT_LT(readOf(rotated, "lake1.jpg").width(), readOf(rotated, "lake1.jpg").height());
    EXPECT_GT(readOf(rotated, "lake1_small.jpg").width(), readOf(rotated, "lake1_small.jpg").height());
    // A photo smaller than its place shows its own pixels, not half of them.
    EXPECT_EQ(readOf(rotated, "lake1_small.jpg"), smallSize);
    const QJsonObject shownAgain = states[7].toObject();
    EXPECT_LT(readOf(shownAgain, "lake1.jpg").width(), readOf(shownAgain, "lake1.jpg").height());

    // Done from the compare view, on the group left after the skip.
    const QJsonObject done = states[8].toObject();
    EXPECT_GT(readOf(done, "lake1.jpg").width(), readOf(done, "lake1.jpg").height());
    EXPECT_EQ(done.value("view").toString(), "compare");
    EXPECT_EQ(sorted(names(done.value("compared"))), (QStringList{"lake1.jpg", "lake1_small.jpg"}));
    EXPECT_EQ(sorted(names(done.value("filmstrip"))), (QStringList{"lake1.jpg", "lake1_small.jpg"}));

    // After every undo the files are where they were and the flag is back.
    for (const char* name : {"lake0.jpg", "lake0_small.jpg", "lake1.jpg", "lake1_small.jpg"})
        EXPECT_TRUE(QFileInfo::exists(root + "/" + name)) << name;
    EXPECT_FALSE(QFileInfo(root + "/Smaller").exists()) << "the sub-folder the move made went with its undo";
    EXPECT_EQ(ask(QString("BRController.catalogMetadataOfPath('%1/lake0_small.jpg').userFlag").arg(root)),
              "0");

    // Reopened with Shift: the last settings (delete mode), no search.
    const QJsonObject again = runWindow({{"shift", true}, {"steps", QJsonArray{step("done")}}});
    const QJsonArray againStates = again.value("states").toArray();
    ASSERT_EQ(againStates.size(), 1) << QJsonDocument(again).toJson().toStdString();
    const QJsonObject last = againStates[0].toObject();
    EXPECT_EQ(last.value("rejectMode").toInt(), 1);
    EXPECT_EQ(last.value("columns").toInt(), 3);
    EXPECT_EQ(last.value("slider").toObject().value("value").toInt(), 3);
    EXPECT_EQ(last.value("params").toObject().value("algorithm").toInt(), 2);
    EXPECT_TRUE(last.value("groups").toArray().isEmpty());
    EXPECT_TRUE(again.value("boxes").toArray().isEmpty()) << "no welcome box without a search";
    EXPECT_EQ(last.value("options").toObject().value("mode").toString(), "Find Similar Appearance");

    // A search of the options pane: duplicates by name in the same folder,
    // the photo picked in the grid shown under "File Info"; the next opening
    // keeps it.
    const QJsonObject byName = runWindow(
        {{"shift", true},
         {"steps",
          QJsonArray{step("options", {{"mode", 1}, {"folder", root}, {"nameRule", 3}, {"search", true}}),
                     step("select", {{"photos", QJsonArray{"lake1.jpg"}}}), step("state"), step("done")}}});
    const QJsonArray byNameStates = byName.value("states").toArray();
    ASSERT_EQ(byNameStates.size(), 2) << QJsonDocument(byName).toJson().toStdString();
    const QJsonObject searched = byNameStates[0].toObject();
    EXPECT_TRUE(byName.value("stepResults").toArray().first().toBool()) << "Search was enabled";
    EXPECT_EQ(searched.value("params").toObject().value("algorithm").toInt(), 1);
    EXPECT_EQ(searched.value("options").toObject().value("nameRule").toString(), "Similar Names");
    EXPECT_TRUE(searched.value("options").toObject().value("nameRuleShown").toBool());
    if (!searched.value("groups").toArray().isEmpty()) {
        EXPECT_EQ(searched.value("fileInfo").toString(), "lake1.jpg");
        EXPECT_EQ(QFileInfo(searched.value("path").toString()).fileName(), "lake1.jpg");
    }
    const QJsonObject third = runWindow({{"shift", true}, {"steps", QJsonArray{step("done")}}});
    ASSERT_EQ(third.value("states").toArray().size(), 1);
    EXPECT_EQ(
        third.value("states").toArray()[0].toObject().value("options").toObject().value("mode").toString(),
        "Find Duplicates");
    quit(app);
}
