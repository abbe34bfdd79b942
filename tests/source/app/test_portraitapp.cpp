// The portrait product's program as a new user starts it: Batch Process...
// on its start page asks for the folders, the file type and the quality,
// retouches the faces of the folder's photos and of its sub-folder's, saves
// "<name>_Varnel.jpg" beside each other in the save folder (a photo without
// faces as it is), says how it went and puts the new portraits in the
// recent strip; a second run never writes over the first one's files.

#include "apphost.h"
#include "apptestfiles.h"
#include "face_photos.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

using namespace apptest;

TEST(ScaloraPortrait, BatchProcessRetouchesTheFacesOfAFolderAndItsSubFolder) {
    freshProfile();
    const QDir root(qEnvironmentVariable("SCALORA_TEST_TMP"));
    const QString photos = root.filePath("portrait photos"), saved = root.filePath("portraits");
    QDir(photos).removeRecursively();
    QDir(saved).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(photos + "/more"));
    ASSERT_TRUE(QFile::copy(scalora_test::facePhoto("portrait_man.jpg"), photos + "/man.jpg"));
    ASSERT_TRUE(QFile::copy(scalora_test::facePhoto("four_faces.jpg"), photos + "/more/group.jpg"));
    QImage landscape(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < landscape.height(); ++y)
        for (int x = 0; x < landscape.width(); ++x)
            landscape.setPixel(x, y, qRgb(40 + x / 3, 120 + y / 4, 200 - y / 2));
    ASSERT_TRUE(landscape.save(photos + "/landscape.png"));

    AppHost app;
    ASSERT_TRUE(app.waitForPong() && waitFor("typeof BLView", "object") &&
                waitFor("BLView.buttonTexts().join('|').indexOf('Batch Process...') >= 0", "true"))
        << AppHost::logText().toStdString();
    // The options dialog's answer: both folders, sub-folders, JPEG (2) at 90.
    const QString options = "{source: " + quoted(photos) +
                            ", subfolders: true, destination: " + quoted(saved) +
                            ", fileType: 2, quality: 90}";
    ASSERT_EQ(ask("SXMainWindow.files.answerValueDialogs([" + options + ", " + options + "])"), "undefined");
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        EXPECT_EQ(ask("BLView.pressButton('Batch Process...')"), "true");
        EXPECT_TRUE(waitFor("SXMainWindow.files.takeShownDialogs().indexOf('Portrait Batch') >= 0", "true"));
    }
    ask("SXMainWindow.files.answerValueDialogs([])");
    const QString tag = "_Varnel";
    for (const char* name : {"man", "group", "landscape"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(QFileInfo::exists(saved + "/" + name + tag + ".jpg"));
        EXPECT_TRUE(QFileInfo::exists(saved + "/" + name + tag + "_1.jpg"))
            << "the second run numbers its files";
    }
    // The face is retouched, the background is not.
    const QImage before = scalora_test::readBack(photos + "/man.jpg");
    const QImage after = scalora_test::readBack(saved + "/man" + tag + ".jpg");
    ASSERT_EQ(before.size(), after.size());
    const double face = scalora_test::meanDiff(before, after, QRect(95, 100, 60, 40));
    const double corner = scalora_test::meanDiff(before, after, QRect(0, 0, 40, 40));
    EXPECT_GT(face, corner + 0.5) << "face " << face << " corner " << corner;
    EXPECT_TRUE(AppHost::logText().contains("Portrait Batch: 3 photos, 3 saved, 1 without faces, 0 failed"))
        << AppHost::logText().toStdString();
    EXPECT_TRUE(waitFor("BLView.recentKeyTexts().length >= 3", "true"));
    quit(app);
}
