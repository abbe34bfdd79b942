// Photo commands from browse in the real application through the test
// route: a photo renamed through the rename dialog and the rename undone
// from browse, on disk and in the grid.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

} // namespace

TEST(ScaloraBrowseFileOps, ARenameFromBrowseIsUndoneFromBrowse) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("rename shots")).removeRecursively();
    root.mkpath("rename shots");
    const QString folder = QDir::cleanPath(root.filePath("rename shots"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    ASSERT_TRUE(QFile::copy(source, folder + "/one.jpg"));
    ASSERT_TRUE(QFile::copy(source, folder + "/two.jpg"));
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/one.jpg") + "])", "1"))
        << AppHost::logText().right(3000).toStdString();

    EXPECT_EQ(ask("BRController.renameSelectionAs('Harbour, \"quoted\" -1')"), "1");
    EXPECT_TRUE(QFile::exists(folder + "/Harbour, \"quoted\" -1.jpg"));
    EXPECT_FALSE(QFile::exists(folder + "/one.jpg"));
    EXPECT_EQ(ask("BRController.selectPaths([" + quoted(folder + "/Harbour, \"quoted\" -1.jpg") + "])"), "1")
        << "the grid shows the photo under its new name";

    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(QFile::exists(folder + "/one.jpg"));
    EXPECT_FALSE(QFile::exists(folder + "/Harbour, \"quoted\" -1.jpg"));
    EXPECT_EQ(ask("BRController.undoBrowse()"), "false") << "one step, undone";
    EXPECT_TRUE(QFile::exists(folder + "/two.jpg"));
    quit(app);
}

// The grid's context menu offers Rename for a photo; through it the photo is
// renamed with its XMP and settings sidecars, so it keeps its rating and
// keywords, and a new photo given the old name shows none of them.
TEST(ScaloraBrowseFileOps, TheContextMenusRenameTakesTheSidecarsAlong) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("ctx rename")).removeRecursively();
    root.mkpath("ctx rename");
    const QString folder = QDir::cleanPath(root.filePath("ctx rename"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    ASSERT_TRUE(QFile::copy(source, folder + "/one.jpg"));
    {
        QFile xmp(folder + "/one.xmp");
        ASSERT_TRUE(xmp.open(QIODevice::WriteOnly));
        xmp.write("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
                  "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                  "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                  "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                  "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" xmp:Rating=\"4\">"
                  "<dc:subject><rdf:Bag><rdf:li>Harbour</rdf:li></rdf:Bag></dc:subject>"
                  "</rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>");
        QFile settings(folder + "/one.varnel");
        ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
        settings.write("settings");
    }
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_EQ(ask("BRController.switchToViewMode(0)"), "true");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/one.jpg") + "])", "1"))
        << AppHost::logText().right(3000).toStdString();
    const auto field = [](const QString& path, const char* name) {
        return ask(QString("(function(){ var v = BRController.catalogMetadataOfPath(%1).%2; "
                           "return (v instanceof Array) ? v.join(';') : v; })()")
                       .arg(quoted(path), name));
    };
    ASSERT_TRUE(
        waitFor("BRController.catalogMetadataOfPath(" + quoted(folder + "/one.jpg") + ").rating", "4"));
    EXPECT_TRUE(ask("BRController.contextMenuEntries().join('\\n')").contains("ctxRename 1 Rename File"));

    EXPECT_EQ(ask("BRController.renameSelectionAs('Beach', true)"), "1");
    QStringList names = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(names, (QStringList{"Beach.jpg", "Beach.varnel", "Beach.xmp"}));
    EXPECT_EQ(field(folder + "/Beach.jpg", "rating"), "4");
    EXPECT_EQ(field(folder + "/Beach.jpg", "keywords"), "Harbour");

    // A new photo under the old name is a photo of its own.
    ASSERT_TRUE(QFile::copy(source, folder + "/one.jpg"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/one.jpg") + "])", "1"));
    EXPECT_EQ(field(folder + "/one.jpg", "rating"), "0");
    EXPECT_EQ(field(folder + "/one.jpg", "keywords"), "");
    quit(app);
}

namespace {

// An XMP sidecar with `count` keywords in its dc:subject bag.
void writeKeywordSidecar(const QString& path, int count) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">"
            "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\"><rdf:Description "
            "rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"><dc:subject><rdf:Bag>");
    QByteArray chunk;
    for (int i = 0; i < count; ++i) {
        chunk += "<rdf:li>keyword " + QByteArray::number(i % (count / 2 + 1)) + "</rdf:li>\n";
        if (chunk.size() > (1 << 20)) {
            f.write(chunk);
            chunk.clear();
        }
    }
    f.write(chunk);
    f.write("</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta>\n<?xpacket end=\"w\"?>");
}

} // namespace

// A photo whose sidecar holds 1.5 million keywords (46 MB) and one with
// 200,000 (within the size limit): the catalog keeps what a photo may hold
// (the big sidecar left out, the other cut at the keyword limit, each logged
// with the photo's name), selecting either answers, and the local link keeps
// answering. The time the selection took is printed, not judged.
TEST(ScaloraBrowseFileOps, APhotoWithHugeKeywordListsIsSelectedWithoutHangingTheWindow) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath("many keywords")).removeRecursively();
    root.mkpath("many keywords");
    const QString folder = QDir::cleanPath(root.filePath("many keywords"));
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    ASSERT_TRUE(QFile::copy(source, folder + "/huge.jpg"));
    ASSERT_TRUE(QFile::copy(source, folder + "/many.jpg"));
    writeKeywordSidecar(folder + "/huge.xmp", 1500000);
    writeKeywordSidecar(folder + "/many.xmp", 200000);
    ASSERT_GT(QFileInfo(folder + "/huge.xmp").size(), 40 << 20);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(folder + "/many.jpg") + "])", "1"));
    ASSERT_TRUE(
        waitFor("BRController.catalogMetadataOfPath(" + quoted(folder + "/many.jpg") + ").keywords.length",
                QString::number(kVXExploreMaxKeywords)));
    for (const char* name : {"huge.jpg", "many.jpg"}) {
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(ask("BRController.selectPaths([" + quoted(folder + "/" + name) + "])"), "1");
        // The pane's record of the selection, read again as a selection
        // change reads it.
        const QString pane = ask("(function(){ BRController.refreshMetadataInfo(); "
                                 "return BRController.metadataTexts().hasMetadata; })()");
        const qint64 selected = t.elapsed();
        int err = -1;
        EXPECT_EQ(AppHost::request("layers", "ping", {}, &err).value("Output:"), "Pong");
        EXPECT_EQ(err, 0);
        std::printf("selecting %s: %lld ms (metadata shown: %s), then a ping in %lld ms\n", name,
                    static_cast<long long>(selected), pane.toUtf8().constData(),
                    static_cast<long long>(t.elapsed() - selected));
    }
    EXPECT_EQ(ask("BRController.catalogMetadataOfPath(" + quoted(folder + "/huge.jpg") + ").keywords.length"),
              "0");
    const QString log = AppHost::logText();
    EXPECT_TRUE(log.contains("The sidecar of " + folder + "/huge.jpg is "))
        << "the left-out sidecar is named";
    EXPECT_TRUE(log.contains(folder + "/many.jpg: ")) << "the left-out keywords are named";
    quit(app);
}
