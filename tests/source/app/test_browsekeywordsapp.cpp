// The "Keyword List" pane in the real application, through the test route,
// as a new user: a keyword list imported, a keyword ticked for two selected
// photos (both carry it, in their XMP sidecars too; its box checked and its
// count 2), a selection holding one of them shows it partly checked, a drag
// nests it under another keyword and Undo puts it back, a keyword dropped
// on a photo tags it, and the list exported reads back as it was.

#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

QStringList keywordSidecarPaths(const QString& photo) {
    VXExploreMetadataProperties sidecar;
    if (VXExploreMetadataReadSidecar(QFile::encodeName(photo).toStdString(), &sidecar) != kVXNoErr) return {};
    return sidecar.hierarchicalKeywords;
}

QString keywordPhotoList(const QStringList& paths) {
    QStringList quoted;
    for (const QString& p : paths)
        quoted << "'" + p + "'";
    return "[" + quoted.join(',') + "]";
}

// The pane's row of a keyword: "state count" (state 0 none, 1 some, 2 all).
QString keywordRow(const QString& path) {
    return "(function() { var r = BRKeywordsPane.rows(); for (var i = 0; i < r.length; ++i) {"
           " var f = r[i].split('\\t'); if (f[0] == '" +
           path + "') return f[1] + ' ' + f[2]; } return 'none'; })()";
}

} // namespace

TEST(ScaloraBrowseKeywords, TickedKeywordsReachThePhotosAndTheirSidecarsAndTheListTravels) {
    apptest::freshProfile();
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.setValue("BrowseShowEditMultipleMetaDataWarning", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("keywords/shoot");
    const QString folder = root.filePath("keywords/shoot");
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (int i = 0; i < 3; ++i) {
        photos << folder + QString("/IMG_%1.jpg").arg(i);
        ASSERT_TRUE(QFile::copy(source, photos.last()));
    }
    const QString list = root.filePath("keywords/list.txt");
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Birds\r\n\tOwl\r\nNight\r\n");
    }

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "3"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("typeof BRKeywordsPane"), "object");
    ask("BRKeywordsPane.importFrom('" + list + "')");
    EXPECT_EQ(ask("BRKeywordsPane.rows().join(',')"), "Birds|\t0\t,Birds|Owl\t0\t,Night|\t0\t");

    ASSERT_EQ(ask("BRController.selectPaths(" + keywordPhotoList(photos.mid(0, 2)) + ")"), "2");
    EXPECT_EQ(ask("BRKeywordsPane.tick('Birds|Owl', true)"), "true");
    EXPECT_TRUE(waitFor(keywordRow("Birds|Owl"), "2 2", 10000)) << ask(keywordRow("Birds|Owl")).toStdString();
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(keywordSidecarPaths(photos[i]), QStringList{"Birds|Owl"}) << i;
    EXPECT_TRUE(keywordSidecarPaths(photos[2]).isEmpty());
    // One of them with the third photo: partly checked.
    ASSERT_EQ(ask("BRController.selectPaths(" + keywordPhotoList(photos.mid(1, 2)) + ")"), "2");
    EXPECT_TRUE(waitFor(keywordRow("Birds|Owl"), "1 2", 10000)) << ask(keywordRow("Birds|Owl")).toStdString();
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) EXPECT_EQ(ask("BRKeywordsPane.grab('" + shots + "/keywords-pane.png')"), "true");

    // Nested under Night on both photos, and back with Undo.
    ask("BRKeywordsPane.dragKeywords('Night', ['Birds|Owl'])");
    EXPECT_TRUE(waitFor(keywordRow("Night|Owl"), "1 2", 10000)) << ask(keywordRow("Night|Owl")).toStdString();
    EXPECT_EQ(keywordSidecarPaths(photos[0]), QStringList{"Night|Owl"});
    EXPECT_GE(ask("BRController.browseUndoCount()").toInt(), 1);
    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_EQ(ask(keywordRow("Night|Owl")), "none");
    EXPECT_EQ(keywordSidecarPaths(photos[0]), QStringList{"Birds|Owl"});

    // Dropped on the third photo (not in the selection of the first).
    ASSERT_EQ(ask("BRController.selectPaths(" + keywordPhotoList(photos.mid(0, 1)) + ")"), "1");
    EXPECT_EQ(ask("BRKeywordsPane.dropOnPhoto('Night', '" + photos[2] + "')"), "true");
    EXPECT_TRUE(waitFor(keywordRow("Night|"), "0 1", 10000)) << ask(keywordRow("Night|")).toStdString();

    // Exported: every path with its ancestors.
    const QString exported = root.filePath("keywords/out.txt");
    EXPECT_EQ(ask("BRKeywordsPane.exportTo('" + exported + "')"), "0");
    QFile out(exported);
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), QByteArray("Birds\r\nBirds\r\n\tOwl\r\nNight\r\n"));
    quit(app);
}
