// Turning photos in the real application through the test route: a folder
// of real photos (a JPEG without any EXIF, a TIFF and a PSD), the selection turned
// clockwise in one undoable step, the catalog and the XMP sidecars
// following, the PSD left as it was, and one undo turning them back.

#include "apphost.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>

#include "vx/framework/VXExploreItem.h"

namespace {

using apptest::ask;
using apptest::quit;
using apptest::waitFor;

// Reads the orientation from the XMP sidecar beside the photo. Any read error, a sidecar that
// isn't there included, gives -100, which can't be mistaken for an EXIF orientation (1 to 8).
int sidecarOrientation(const QString& photo) {
    VXExploreMetadataProperties sidecar;
    if (VXExploreMetadataReadSidecar(QFile::encodeName(photo).toStdString(), &sidecar) != kVXNoErr)
        return -100;
    return sidecar.orientation;
}

TEST(ScaloraBrowseRotate, TheSelectionTurnsClockwiseInOneStepAndUndoTurnsItBack) {
    // The settings must be on disk before AppHost is constructed below, hence the sync() here.
    QSettings ini(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnel/Scalora.ini", QSettings::IniFormat);
    ini.setValue("SingleEditModePreference", false);
    ini.setValue("ShowDocEditOptions", false);
    ini.sync();
    QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    root.mkpath("turn/shoot");
    const QString folder = root.filePath("turn/shoot");
    const QString fixtures = qEnvironmentVariable("SCALORA_SOURCE_DIR") + "/tests/fixtures/images/";
    const QString jpeg = folder + "/a cat.jpg", tiff = folder + "/b_cat16.tif",
                  psd = folder + "/c_layers.psd";
    // QFile::copy doesn't overwrite, so a photo left in this folder by an earlier run fails the
    // test here.
    ASSERT_TRUE(QFile::copy(fixtures + "cat.jpg", jpeg));
    ASSERT_TRUE(QFile::copy(fixtures + "cat16.tif", tiff));
    ASSERT_TRUE(QFile::copy(fixtures + "cat16.psd", psd));
    // The copies take over the fixtures' permissions, so read-only fixtures would give read-only
    // photos.
    for (const QString& path : {jpeg, tiff, psd})
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);

    AppHost app;
    ASSERT_TRUE(app.waitForPong()) << AppHost::logText().toStdString();
    ASSERT_TRUE(waitFor("BRController.isControllerActive()", "true")) << AppHost::logText().toStdString();
    // Paths go into the script between single quotes, unescaped: an apostrophe in the temporary
    // folder's path would break each of these calls.
    ASSERT_TRUE(waitFor("BRController.openFolderInGrid('" + folder + "')", "3"))
        << AppHost::logText().toStdString();
    ASSERT_EQ(ask("BRController.selectPaths(['" + jpeg + "','" + tiff + "','" + psd + "'])"), "3");
    // Kept whole, to be compared after the turn; the JPEG's state is only shown when a check
    // fails.
    const QString psdBefore = ask("BRController.photoTurn('" + psd + "')");
    const QString jpegBefore = ask("BRController.photoTurn('" + jpeg + "')");
    ASSERT_FALSE(jpegBefore.isEmpty());

    EXPECT_EQ(ask("BRController.rotateSelectedPhotos(2)"), "0") << AppHost::logText().toStdString();
    EXPECT_EQ(ask("BRController.browseUndoCount()"), "1");
    // The JPEG has no EXIF and counts as orientation 1; a quarter turn clockwise makes that 6. The
    // space after the digit ends the number, so 60 wouldn't match.
    EXPECT_TRUE(ask("BRController.photoTurn('" + jpeg + "')").startsWith("6 "))
        << jpegBefore.toStdString() << " -> " << ask("BRController.photoTurn('" + jpeg + "')").toStdString();
    EXPECT_TRUE(ask("BRController.photoTurn('" + tiff + "')").startsWith("6 "));
    EXPECT_EQ(ask("BRController.photoTurn('" + psd + "')"), psdBefore) << "Photoshop files are left out";
    EXPECT_EQ(sidecarOrientation(jpeg), 6);
    EXPECT_EQ(sidecarOrientation(tiff), 6);
    EXPECT_EQ(sidecarOrientation(psd), -100) << "no sidecar is written for the PSD";
    const QString shots = qEnvironmentVariable("SCALORA_SHOTS_DIR");
    if (!shots.isEmpty()) {
        EXPECT_EQ(ask("grabWindow('" + shots + "/browse-rotated.png')"), "true");
    }

    EXPECT_EQ(ask("BRController.undoBrowse()"), "true");
    EXPECT_TRUE(ask("BRController.photoTurn('" + jpeg + "')").startsWith("1 "));
    // Undo writes 1 back and keeps the sidecar: a removed one would read as -100.
    EXPECT_EQ(sidecarOrientation(jpeg), 1);
    quit(app);
}

} // namespace
