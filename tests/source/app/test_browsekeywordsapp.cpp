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

// The keyword list holds what the user catalogued: a folder only browsed
// shows its photos (their keywords read, as the Info pane shows them) but
// adds none of their keywords to the list; made a cataloged folder, it
// brings them.
TEST(ScaloraBrowseKeywords, ABrowsedFolderAddsItsPhotosKeywordsOnlyOnceItIsCatalogued) {
    apptest::freshProfile();
    const QString folder = apptest::folderUnderTmp("keywords/browsed only");
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QStringList photos;
    for (const char* name : {"harbour", "port"}) {
        photos << folder + "/" + name + ".jpg";
        ASSERT_TRUE(QFile::copy(source, photos.last()));
        QFile xmp(folder + "/" + name + ".xmp");
        ASSERT_TRUE(xmp.open(QIODevice::WriteOnly));
        xmp.write("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                  "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                  "<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                  "xmlns:lr=\"http://ns.adobe.com/lightroom/1.0/\">"
                  "<dc:subject><rdf:Bag><rdf:li>Harbour</rdf:li><rdf:li>Port</rdf:li></rdf:Bag></dc:subject>"
                  "<lr:hierarchicalSubject><rdf:Bag><rdf:li>Places|Port</rdf:li></rdf:Bag>"
                  "</lr:hierarchicalSubject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>");
    }
    const QString list = apptest::folderUnderTmp("keywords/browsed list") + "/list.txt";
    {
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Mine\r\n");
    }
    const QString rowPaths = "BRKeywordsPane.rows().map(function(r) { return r.split('\\t')[0]; }).join(',')";

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid(" + apptest::quoted(folder) + ")", "2"))
        << AppHost::logText().toStdString();
    for (const QString& photo : photos)
        ASSERT_TRUE(waitFor("BRController.catalogMetadataOfPath(" + apptest::quoted(photo) +
                                ").hierarchicalKeywords.join(';')",
                            "Places|Port", 30000))
            << photo.toStdString();
    // A keyword of the user's own shows; the browsed photos' do not.
    ask("BRKeywordsPane.importFrom(" + apptest::quoted(list) + ")");
    ASSERT_TRUE(waitFor(rowPaths + ".indexOf('Mine|') >= 0", "true", 10000)) << ask(rowPaths).toStdString();
    EXPECT_EQ(ask(rowPaths).toStdString(), "Mine|");
    // A keyword the user gives a browsed photo is the user's own: it joins.
    ASSERT_EQ(ask("BRController.selectPaths([" + apptest::quoted(photos[0]) + "])"), "1");
    EXPECT_EQ(ask("BRController.editTargetsMetadataField(0, 'Lighthouse')"), "true");
    EXPECT_TRUE(waitFor(rowPaths, "Lighthouse|,Mine|", 10000)) << ask(rowPaths).toStdString();

    // Catalogued (as Add Cataloged Folder... does), the folder brings them.
    ASSERT_EQ(ask("BRController.makeCatalogedFolder(" + apptest::quoted(folder) + ")"), "true");
    EXPECT_TRUE(waitFor(rowPaths, "Harbour|,Lighthouse|,Mine|,Places|,Places|Port", 30000))
        << ask(rowPaths).toStdString();
    quit(app);
}
