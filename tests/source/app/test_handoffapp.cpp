// Browse's hand-offs in the real application through the test route: a
// title given in browse embedded into the JPEG itself, Quick Export of the
// one selected photo, and Edit Single Photo opening a file whose name
// starts with "-" and holds quotes in the resize module.
#include "apphost.h"
#include "apptestfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include "vx/document/VXDoc.h"
#include "vx/document/VXMetaData.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imageformats/VXMetaDataIO.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::quoted;
using apptest::waitFor;

QString makeFolder(const QString& name) {
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    QDir(root.filePath(name)).removeRecursively();
    root.mkpath(name);
    return QDir::cleanPath(root.filePath(name));
}

void writePhoto(const QString& path) {
    const QString source = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/cat.jpg";
    QFile::remove(path);
    ASSERT_TRUE(QFile::copy(source, path)) << source.toStdString();
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A script string literal of a path.
std::string fileXmp(const QString& path) {
    VXMetaDataOwner md;
    if (VXMetaDataCreateFromFile(QFile::encodeName(path).toStdString(), md.out()) || !md) return {};
    return VXMetaDataGetRawXMP(md.get());
}

} // namespace

TEST(ScaloraHandOffs, EmbedsMetadataQuickExportsAndEditsASinglePhoto) {
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    const QString folder = makeFolder("handoff shots");
    const QString one = folder + "/one.jpg";
    const QString odd = folder + "/-it's \"odd\".jpg";
    writePhoto(one);
    writePhoto(odd);
    const QString groups = folder + "/groups.psd";
    ASSERT_TRUE(QFile::copy(
        qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/gimp-rgb8.psd", groups));
    QFile::setPermissions(groups, QFile::ReadOwner | QFile::WriteOwner);
    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRPlugin.isModuleActive()", "true"));
    ASSERT_EQ(ask("BRController.navigateToPath(" + quoted(folder) + ")"), "0");
    ASSERT_TRUE(waitFor("BRController.selectPaths([" + quoted(one) + "])", "1"))
        << AppHost::logText().right(3000).toStdString();

    // Embed Metadata: the title given in browse is in the file afterwards.
    EXPECT_EQ(ask("BRController.editTargetsMetadataField(33, 'Harbour at dawn')"), "true");
    EXPECT_EQ(fileXmp(one).find("Harbour at dawn"), std::string::npos);
    EXPECT_EQ(ask("BRController.embedMetadataOfTargets(false)"), "0") << AppHost::logText().toStdString();
    EXPECT_NE(fileXmp(one).find("Harbour at dawn"), std::string::npos);

    // A Photoshop file with layer groups is left as it is and the user is
    // told why.
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(groups) + "])"), "1");
    QFile psd(groups);
    ASSERT_TRUE(psd.open(QIODevice::ReadOnly));
    const QByteArray before = psd.readAll();
    psd.close();
    EXPECT_EQ(ask("BRController.editTargetsMetadataField(33, 'Layers')"), "true");
    ask("SXMainWindow.files.answerDialogs(['OK'])");
    EXPECT_EQ(ask("BRController.embedMetadataOfTargets(false)"), "1086") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("SXMainWindow.files.takeShownDialogs().join(',')"), "Embed Metadata Error");
    ASSERT_TRUE(psd.open(QIODevice::ReadOnly));
    EXPECT_EQ(psd.readAll(), before);
    psd.close();
    ASSERT_EQ(ask("BRController.selectPaths([" + quoted(one) + "])"), "1");

    // Quick Export writes the one selected photo where the user says.
    const QString out = folder + "/exported/one copy.tif";
    QDir().mkpath(QFileInfo(out).path());
    ask("SXMainWindow.files.answerSaveDialogs([" + quoted(out) + "])");
    EXPECT_EQ(ask("BRController.quickExportSelection()"), "0") << AppHost::logText().toStdString();
    ASSERT_TRUE(QFileInfo::exists(out)) << AppHost::logText().toStdString();
    VXDocOwner doc;
    ASSERT_EQ(VXImageFormatCreateDocFromFile(QFile::encodeName(out).constData(), nullptr, nullptr, doc.out()),
              kVXNoErr);
    EXPECT_EQ(VXDocGetBounds(doc.get()).width, 96);
    EXPECT_EQ(VXDocGetBounds(doc.get()).height, 64);

    // Edit Single Photo: the chosen file opens in the resize module, its
    // name handed on whole.
    EXPECT_EQ(ask("BRController.editSingleImagePath(" + quoted(odd) + ")"), "0")
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "true")) << AppHost::logText().toStdString();
    ask("GXPlugin.OnCancel()");
    EXPECT_TRUE(waitFor("GXPlugin.isModuleActive()", "false"));
    quit(app);
}
