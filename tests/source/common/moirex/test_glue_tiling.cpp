// The tiling output: the action's tiling pass writes real image files with
// the right count, names, overlap, sizes and density, and a writer failure
// keeps its own code instead of turning into a cancel.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "GXTileImage.h"
#include "MXAction.h"
#include "glue_test_util.h"
#include "vx/imageformats/VXImageFormat.h"

using namespace gluetest;

namespace {
QString tempFolder(const char* name) {
    QDir dir(QString::fromStdString(moirextest::tempDir()));
    dir.mkpath(name);
    QDir sub(dir.filePath(name));
    sub.removeRecursively();
    dir.mkpath(name);
    return dir.filePath(name);
}
} // namespace

TEST(GlueTiling, TilesHaveTheirCountNamesOverlapSizesAndDensity) {
    VXImageRef image = patternImage(250, 130, 8, 3, 0, 0);
    MXRunRecord record;
    record.tileWidth = 100;
    record.tileHeight = 80;
    record.tileOverlap = 20;
    record.resolution = 300;
    record.tilingFileType = 0; // TIFF
    Counted<GXModel> model(new GXModel());
    DocHost host;
    const QString folder = tempFolder("tiles");
    GXTileImage writer;
    ASSERT_EQ(0, writer.setup(&host, model.get(), record, 1, nullptr, folder));
    ASSERT_EQ(0, writer.writeTiles(image, "beach_print.tif"));
    // Steps of 80 across 250 (remainder 10): 4 columns; 60 down 130: 3 rows.
    EXPECT_EQ(writer.columns(), 4);
    EXPECT_EQ(writer.rows(), 3);
    QStringList files = QDir(folder).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 12);
    EXPECT_TRUE(files.contains("beach_print R0C0.tiff"));
    EXPECT_TRUE(files.contains("beach_print R2C3.tiff"));
    // Tile R1C1 starts at (80, 60): its first pixel is the image's pixel there.
    VXDocRef doc = nullptr;
    ASSERT_EQ(
        0, VXImageFormatCreateDocFromFile(QDir(folder).filePath("beach_print R1C1.tiff").toUtf8().constData(),
                                          nullptr, nullptr, &doc));
    EXPECT_EQ(VXDocGetBounds(doc).width, 100);
    EXPECT_EQ(VXDocGetBounds(doc).height, 70); // rows 60 ... 140 cut at 130
    EXPECT_NEAR(VXDocGetDensityX(doc), 300, 0.01);
    VXImageRef tile = VXDocGetCompositeOrFirstLayerImage(doc);
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(planeValues(tile, 1)[0], samplePattern(80, 60, 1, 0, 1));
    VXDocRelease(doc);
    // The last column is cut at the image's edge: 240 ... 250.
    ASSERT_EQ(
        0, VXImageFormatCreateDocFromFile(QDir(folder).filePath("beach_print R2C3.tiff").toUtf8().constData(),
                                          nullptr, nullptr, &doc));
    EXPECT_EQ(VXDocGetBounds(doc).width, 10);
    EXPECT_EQ(VXDocGetBounds(doc).height, 10);
    VXDocRelease(doc);
    // A second run never overwrites: new names beside the old ones.
    GXTileImage again;
    ASSERT_EQ(0, again.setup(&host, model.get(), record, 1, nullptr, folder));
    ASSERT_EQ(0, again.writeTiles(image, "beach_print.tif"));
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 24);
    VXImageRelease(image);
}

TEST(GlueTiling, WriterFailuresKeepTheirCode) {
    VXImageRef image = patternImage(60, 40, 8, 3, 0, 0);
    MXRunRecord record;
    record.tileWidth = 30;
    record.tileHeight = 20;
    record.tilingFileType = 4; // PNG
    Counted<GXModel> model(new GXModel());
    DocHost host;
    // A folder that does not exist: the save's own code, not a cancel.
    GXTileImage writer;
    ASSERT_EQ(0, writer.setup(&host, model.get(), record, 1, nullptr, "/nonexistent-folder/for/tiles"));
    const VXResult err = writer.writeTiles(image, "photo");
    EXPECT_NE(err, 0);
    EXPECT_NE(err, kVXErrCancelled);
    // A cancel between tiles is 1007.
    Counted<RecordingProgress> progress(new RecordingProgress);
    progress->cancelAfter = 1;
    GXTileImage cancelled;
    ASSERT_EQ(0, cancelled.setup(&host, model.get(), record, 1, progress.get(), tempFolder("cancelled")));
    EXPECT_EQ(cancelled.writeTiles(image, "photo"), kVXErrCancelled);
    EXPECT_EQ(QDir(tempFolder("cancelled")).entryList(QDir::Files).size(), 0);
    // Impossible tile sizes and file types.
    record.tileOverlap = 40;
    GXTileImage bad;
    ASSERT_EQ(0, bad.setup(&host, model.get(), record, 1, nullptr, tempFolder("bad")));
    EXPECT_EQ(bad.writeTiles(image, "photo"), kVXErrBadArgument);
    record.tilingFileType = 9;
    EXPECT_EQ(bad.setup(&host, model.get(), record, 1, nullptr, tempFolder("bad")), kVXErrBadArgument);
    VXImageRelease(image);
}
