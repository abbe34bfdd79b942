// The tile tracker, the units table and the tile files of the resize stack:
// tiles are keyed on exact row, column and magnification; tile files with
// gallery wrap carry their wings, density and output profile; tile names
// never leave the folder; a bad file type is refused before anything is
// written; a writer failure keeps its code and the log names the tile.

#include <gtest/gtest.h>

#include <QDir>
#include <cmath>
#include <mutex>

#include "GXTileImage.h"
#include "GXTileTracker.h"
#include "GXUnits.h"
#include "glue_test_util.h"
#include "vx/core/VXLog.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"

using namespace gluetest;

namespace {

// Deletes what an earlier run left under this name and makes the folder again, so a test that
// counts files sees its own output and nothing older.
QString freshFolder(const char* name) {
    QDir dir(QString::fromStdString(moirextest::tempDir()));
    QDir(dir.filePath(name)).removeRecursively();
    dir.mkpath(name);
    return dir.filePath(name);
}

// Owns one tracker for a test and gives it back with Release, not delete, also when an ASSERT
// leaves the test early.
struct Tracker {
    GXTileTracker* t = new GXTileTracker;
    ~Tracker() { t->Release(); }
    GXTileTracker* operator->() const { return t; }
};

// Reduces tiles to (row, column) and keeps their order, so a comparison checks the order of the
// range too.
std::vector<std::pair<int, int>> pairs(const std::vector<GXTileTracker::Tile>& tiles) {
    std::vector<std::pair<int, int>> out;
    for (const auto& t : tiles)
        out.emplace_back(t.row, t.column);
    return out;
}

} // namespace

// Tiles are 512 pixels on each side. The last tile comes from the last pixel covered, not from the
// edge after it: x -100 with width 700 ends at pixel 599, which is column 1, while pixels 0 to 511
// stay in column 0.
TEST(StackTracker, TileRangesFollowTheGrid) {
    struct Case {
        VXRect rect;
        std::vector<std::pair<int, int>> rowsColumns;
    };
    const Case cases[] = {
        {{0, 0, 0, 0}, {{0, 0}}},                 // an empty rectangle still names its tile
        {{-100, -20, 700, 10}, {{0, 0}, {0, 1}}}, // a negative origin starts at 0
        {{0, 0, 512, 512}, {{0, 0}}},             // exactly one tile
        {{511, 0, 2, 1}, {{0, 0}, {0, 1}}},       // straddles a column edge
        {{0, 500, 1030, 100}, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}}}, // rows first, then columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.rect.x << "," << c.rect.y << " " << c.rect.width << "x" << c.rect.height);
        EXPECT_EQ(pairs(GXTileTracker::tileRange(c.rect)), c.rowsColumns);
    }
    EXPECT_EQ(GXTileTracker::tileRect(2, 3).x, 1536);
    EXPECT_EQ(GXTileTracker::tileRect(2, 3).y, 1024);
    // x 1100 falls in column 2 and y 520 in row 1, so the braces of Tile take the column first,
    // the reverse of the tileRect arguments.
    EXPECT_EQ(GXTileTracker::tileOf(VXRect{1100, 520, 5, 5}), (GXTileTracker::Tile{2, 1}));
}

// A tile that was not marked counts as dirty. The last argument of mark is the dirty flag: false
// makes the tile clean at that magnification, true takes it back.
TEST(StackTracker, CleanOnlyAtTheExactTileAndMagnification) {
    Tracker tr;
    EXPECT_TRUE(tr->isDirty(0, 0, 1.0f));
    tr->mark(0, 0, 1.0f, false);
    tr->mark(0, 0, 1.0f, false);
    EXPECT_EQ(tr->cleanCount(), 1u);
    EXPECT_FALSE(tr->isDirty(0, 0, 1.0f));
    EXPECT_TRUE(tr->isDirty(0, 0, 0.5f));
    EXPECT_TRUE(tr->isDirty(0, 0, std::nextafter(1.0f, 2.0f))); // a hair apart is another zoom
    tr->mark(0, 0, 1.0f, true);
    EXPECT_TRUE(tr->isDirty(0, 0, 1.0f));
    // Many tiles at many zooms: no two are ever taken for one another (a
    // hashed key would sooner or later let a dirty tile pass as clean).
    const float zooms[] = {0.125f, 0.25f, 0.3333f, 0.5f, 0.6667f, 1.0f, 1.5f, 2.0f};
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            if ((r + c) % 2 == 0)
                for (float z : zooms)
                    tr->mark(r, c, z, false);
    // Half of the 60 x 60 grid was marked at 8 zooms, which makes 14,400 clean keys out of 28,800.
    // ASSERT stops at the first wrong one instead of flooding the output.
    for (int r = 0; r < 60; ++r)
        for (int c = 0; c < 60; ++c)
            for (float z : zooms)
                ASSERT_EQ(tr->isDirty(r, c, z), (r + c) % 2 != 0) << r << "," << c << "@" << z;
    // collectDirty: only the dirty tiles, in row order.
    tr->clear();
    tr->markRect(VXRect{0, 0, 1024, 512}, 1.0f, false); // (0,0) and (0,1) clean
    std::deque<VXRect> queue;
    // The area 1500 x 1000 touches columns 0 to 2 and rows 0 to 1, six tiles. Less the two clean
    // ones, four remain: (0,2) at x 1024 comes first, then (1,0) at y 512.
    tr->collectDirty(VXRect{0, 0, 1500, 1000}, 1.0f, &queue);
    ASSERT_EQ(queue.size(), 4u);
    EXPECT_EQ(queue[0].x, 1024);
    EXPECT_EQ(queue[0].y, 0);
    EXPECT_EQ(queue[1].x, 0);
    EXPECT_EQ(queue[1].y, 512);
    EXPECT_TRUE(tr->dump(VXRect{0, 0, 1500, 1000}, 1.0f).contains("|ccd|"));
}

// The lookup goes by exact code: 250 lies between 200 and 300, so a search for the nearest entry
// would be caught here.
TEST(StackUnits, TableNamesTheUnitCodes) {
    EXPECT_EQ(GXUnitsTable().size(), 6u);
    EXPECT_EQ(GXUnitName(100), "pixels");
    EXPECT_EQ(GXUnitName(200), "inches");
    EXPECT_EQ(GXUnitName(300), "cm");
    EXPECT_EQ(GXUnitName(350), "mm");
    EXPECT_EQ(GXUnitName(400), "percent");
    EXPECT_EQ(GXUnitName(-1), "");
    EXPECT_EQ(GXUnitName(250), "");
}

TEST(StackTileFiles, NamesStayInTheFolder) {
    struct Case {
        const char* base;
        const char* name;
    };
    const Case cases[] = {
        {"Photo.tif", "Photo R0C1.tiff"},
        {"my.photo.tif", "my.photo R0C1.tiff"},
        {"../../evil.tif", "evil R0C1.tiff"},
        {"a/b/c", "c R0C1.tiff"},
        {"folder/", "folder R0C1.tiff"},
        {"..", "Tile R0C1.tiff"},
        {"../", "Tile R0C1.tiff"},
        {"x\\..\\y", "y R0C1.tiff"},
        {"", "Tile R0C1.tiff"},
    };
    // The base loses its folders, with either kind of slash, and then its last suffix, so
    // my.photo.tif keeps my.photo. A base of dots and slashes leaves no usable name, and Tile
    // stands in for it.
    for (const Case& c : cases)
        EXPECT_EQ(GXTileImage::tileFileName(c.base, 0, 1, ".tiff"), QString(c.name)) << c.base;

    // Written for real: every file lands in the folder.
    const QString parent = freshFolder("names");
    // out sits one level below parent, so a name that climbs with ../ would put its file into
    // parent, where the count further down finds it.
    QDir(parent).mkpath("out");
    const QString folder = QDir(parent).filePath("out");
    VXImageOwner image(patternImage(40, 30, 8, 3, 0, 0));
    MXRunRecord record;
    record.tileWidth = 40;
    record.tileHeight = 30;
    record.resolution = 72;
    record.tilingFileType = 4;
    Counted<GXModel> model(new GXModel());
    DocHost host;
    for (const char* base : {"../escape", "sub/", "..", "../../"}) {
        GXTileImage writer;
        ASSERT_EQ(0, writer.setup(&host, model.get(), record, 1, nullptr, folder));
        ASSERT_EQ(0, writer.writeTiles(image.get(), base)) << base;
    }
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 4);
    EXPECT_EQ(QDir(parent).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 0);
    EXPECT_EQ(host.outstanding, 0);
}

// Writes a 90 x 70 image as overlapping tiles in five file types and reads the middle one back.
// R1C1 is a full 50 x 40 tile that starts at (40, 30) of the image.
TEST(StackTileFiles, WrappedTilesOfEveryTypeCarryWingsDensityAndProfile) {
    const int kW = 90, kH = 70, kT = 8;
    VXImageOwner image(patternImage(kW, kH, 8, 3, 0, 0));
    const auto green = planeValues(image.get(), 1);
    moirextest::ModelUnderTest model(kW, kH, 254);
    DocHost host;
    struct Type {
        int fileType;
        const char* extension;
        bool lossless;
    };
    for (const Type& type : {Type{0, ".tiff", true}, Type{1, ".jpg", false}, Type{2, ".psd", true},
                             Type{3, ".psb", true}, Type{4, ".png", true}}) {
        SCOPED_TRACE(type.extension);
        MXRunRecord record;
        record.tileWidth = 50;
        record.tileHeight = 40;
        record.tileOverlap = 10;
        record.resolution = 254;
        record.tilingFileType = type.fileType;
        record.params.galleryWrapEnabled = true;
        record.params.galleryWrapThickness = kT;
        record.params.galleryWrapMethod = 0;
        record.params.galleryWrapNewLayer = true; // the tile's wings never go to a layer of their own
        const QString folder = freshFolder("wrapped");
        GXTileImage writer;
        ASSERT_EQ(0,
                  writer.setup(&host, model.model.get(), record, kVXDensityUnitCentimeter, nullptr, folder));
        ASSERT_EQ(0, writer.writeTiles(image.get(), "canvas.tif"));
        // With an overlap of 10 the columns start at 0, 40 and 80 and the rows at 0, 30 and 60;
        // the last starts still lie inside 90 x 70.
        EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 9); // 3 x 3 (steps 40 and 30)
        VXDocRef doc = nullptr;
        ASSERT_EQ(0, VXImageFormatCreateDocFromFile(
                         QDir(folder).filePath(QString("canvas R1C1") + type.extension).toUtf8().constData(),
                         nullptr, nullptr, &doc));
        VXDocOwner held(doc);
        EXPECT_EQ(VXDocGetBounds(doc).width, 50 + 2 * kT);
        EXPECT_EQ(VXDocGetBounds(doc).height, 40 + 2 * kT);
        // The resolution is per inch, and the unit given to setup sets how it is stored: 254 /
        // 2.54 = 100 per centimeter. JPEG and PNG store whole numbers and may come back in another
        // unit, so their density is first turned into per inch and gets a wider tolerance.
        if (type.fileType != 1 && type.fileType != 4) {
            EXPECT_EQ(VXDocGetDensityUnit(doc), kVXDensityUnitCentimeter);
            EXPECT_NEAR(VXDocGetDensityX(doc), 100, 0.05); // 254 per inch
        } else {
            EXPECT_NEAR(VXDocGetDensityX(doc) *
                            (VXDocGetDensityUnit(doc) == kVXDensityUnitCentimeter ? 2.54 : 1),
                        254, 0.6);
        }
        VXImageRef pixels = VXDocGetCompositeOrFirstLayerImage(doc);
        ASSERT_NE(pixels, nullptr);
        const auto tile = planeValues(pixels, 1);
        const int tw = 50 + 2 * kT;
        // The tile (40, 30) of the image sits at (kT, kT); the left wing
        // mirrors the tile's own first column.
        const int tolerance = type.lossless ? 0 : 24;
        // A tile row holds 66 values, an image row 90. For y = 0, tile[8 * 66 + 8] must match
        // green[30 * 90 + 40], and the value just left of it is the wing pixel that mirrors it.
        for (int y = 0; y < 40; y += 7) {
            EXPECT_NEAR(tile[size_t(kT + y) * tw + kT], green[size_t(30 + y) * kW + 40], tolerance);
            // The engine draws the wing: within its rounding.
            EXPECT_NEAR(tile[size_t(kT + y) * tw + kT - 1], green[size_t(30 + y) * kW + 40], tolerance + 3);
        }
        // The wings are painted: the top-left corner is not the blank layer.
        int painted = 0;
        // More than 32 of the 64 corner pixels must be nonzero, so a few pixels that are truly 0
        // do no harm.
        for (int y = 0; y < kT; ++y)
            for (int x = 0; x < kT; ++x)
                painted += tile[size_t(y) * tw + x] != 0;
        EXPECT_GT(painted, kT * kT / 2);
    }
    EXPECT_EQ(host.outstanding, 0);
    // Five types with nine tiles each: one document from the host per tile.
    EXPECT_EQ(host.made_, 45);
}

TEST(StackTileFiles, TilesAreConvertedToTheOutputProfile) {
    VXImageOwner image(patternImage(64, 48, 16, 3, 0, 0));
    Counted<GXModel> model(new GXModel());
    model->colourProfileName = QString::fromLatin1(kVXColorProfileDisplayNameSRGB);
    DocHost host;
    MXRunRecord record;
    record.tileWidth = 64;
    record.tileHeight = 48;
    record.resolution = 300;
    record.tilingFileType = 0;
    const QString folder = freshFolder("profiled");
    GXTileImage writer;
    ASSERT_EQ(0, writer.setup(&host, model.get(), record, 1, nullptr, folder));
    ASSERT_EQ(0, writer.writeTiles(image.get(), "print"));
    VXDocRef doc = nullptr;
    ASSERT_EQ(0, VXImageFormatCreateDocFromFile(QDir(folder).filePath("print R0C0.tiff").toUtf8().constData(),
                                                nullptr, nullptr, &doc));
    VXDocOwner held(doc);
    VXColorProfileOwner srgb, prophoto;
    ASSERT_EQ(0, VXColorProfileCreateWithName(kVXColorProfileDisplayNameSRGB, srgb.out()));
    ASSERT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileProPhoto22, prophoto.out()));
    ASSERT_NE(VXDocGetColorProfile(doc), nullptr);
    EXPECT_TRUE(VXColorProfileEqual(VXDocGetColorProfile(doc), srgb.get()));
    EXPECT_NEAR(VXDocGetDensityX(doc), 300, 0.01);
    // The pixels are the working pixels converted to sRGB.
    VXImageOwner expected;
    // The conversion below runs in place, so it gets a copy; image must keep its working colours
    // for the last comparison.
    ASSERT_EQ(0, VXImageCreateCopy(image.get(), expected.out()));
    ASSERT_EQ(0, VXColorProfileConvertProfile(prophoto.get(), srgb.get(), expected.get(), expected.get(),
                                              VXImageGetBounds(expected.get()), 0));
    for (int plane = 0; plane < 3; ++plane)
        EXPECT_LE(maxDifference(planeValues(VXDocGetCompositeOrFirstLayerImage(doc), plane),
                                planeValues(expected.get(), plane)),
                  1);
    // Guards against a conversion that changes nothing: the file and expected would then agree
    // with each other, but with the input as well.
    EXPECT_GT(
        maxDifference(planeValues(VXDocGetCompositeOrFirstLayerImage(doc), 1), planeValues(image.get(), 1)),
        100); // really converted
}

TEST(StackTileFiles, BadTypesAndFailuresWriteNothingAndNameTheTile) {
    VXImageOwner image(patternImage(60, 40, 8, 3, 0, 0));
    Counted<GXModel> model(new GXModel());
    DocHost host;
    MXRunRecord record;
    record.tileWidth = 30;
    record.tileHeight = 20;
    record.tilingFileType = 7;
    const QString folder = freshFolder("refused");
    GXTileImage writer;
    // Type 7 is not among the types 0 to 4 written above. After setup has refused it, writeTiles
    // on the same writer gives the same code, and no document is asked of the host.
    EXPECT_EQ(writer.setup(&host, model.get(), record, 1, nullptr, folder), kVXErrBadArgument);
    EXPECT_EQ(writer.writeTiles(image.get(), "photo"), kVXErrBadArgument);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files).size(), 0);
    EXPECT_EQ(host.made_, 0);

    // A folder that cannot be written: the save's own code, the tile named.
    struct Log {
        std::mutex lock;
        std::vector<std::string> entries;
    } log;
    VXLogSetSink(
        [](std::string_view e, void* self) {
            auto* l = static_cast<Log*>(self);
            std::lock_guard<std::mutex> guard(l->lock);
            l->entries.emplace_back(e);
        },
        &log);
    record.tilingFileType = 4;
    GXTileImage failing;
    // setup accepts a folder that does not exist; the failure comes when tiles are written.
    ASSERT_EQ(0, failing.setup(&host, model.get(), record, 1, nullptr, "/nonexistent-folder/tiles"));
    const VXResult err = failing.writeTiles(image.get(), "photo");
    // Detached while log still lives and before its entries are read.
    VXLogSetSink(nullptr, nullptr);
    EXPECT_NE(err, 0);
    EXPECT_NE(err, kVXErrCancelled);
    bool named = false;
    // Name and code must stand in the same entry; one line with the name and another with the
    // number do not pass.
    for (const auto& e : log.entries)
        named = named || (e.find("photo R0C0.png") != std::string::npos &&
                          e.find(std::to_string(err)) != std::string::npos);
    EXPECT_TRUE(named);
    // No host: no document, a clear error.
    GXTileImage hostless;
    ASSERT_EQ(0, hostless.setup(nullptr, model.get(), record, 1, nullptr, folder));
    EXPECT_EQ(hostless.writeTiles(image.get(), "photo"), kVXErrNullObject);
    EXPECT_EQ(host.outstanding, 0);
}
