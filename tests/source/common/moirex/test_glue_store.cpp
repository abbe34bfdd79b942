// The tile store: planes cut into 512-pixel records of a real scratch file
// under the application's cache folder, read back by one seek, the file gone
// when it is closed for good; write failures reach the caller as codes.
// And the colour conversion of tiles between profiles.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <csignal>
#include <memory>
#include <sys/stat.h>
#include <sys/resource.h>

#include "MXImageStore.h"
#include "glue_test_util.h"

using namespace gluetest;

namespace {

constexpr int kStoreW = 1000, kStoreH = 700;

struct Store {
    Counted<SXDoc> doc{makeDoc(kStoreW, kStoreH, 16, 2, 3)};
    Counted<MXCustomDataSource> ds{new MXCustomDataSource()};
    VXImageRef source = nullptr, destination = nullptr;
    Store() {
        EXPECT_EQ(0, doc->layerPixels(doc->layerIdAtIndex(0), 0, kKMFPixelsRead, &source));
        EXPECT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, kStoreW, kStoreH}, 16, 4, kVXColorSpaceRGB, 1,
                                              kVXImageInterleaved, &destination));
        EXPECT_EQ(0, ds->setImages(kStoreW, kStoreH, doc.get(), source, destination));
    }
    ~Store() {
        VXImageRelease(source);
        VXImageRelease(destination);
    }
};

} // namespace

TEST(GlueStore, PlanesGoToScratchRecordsAndComeBackByTile) {
    Store s;
    MXImageStore& store = s.ds->store();
    EXPECT_EQ(2, store.tilesAcross);
    EXPECT_EQ(2, store.tilesDown);
    EXPECT_EQ(3, store.colourPlanes);
    EXPECT_EQ(2, store.planeBytes);
    EXPECT_EQ(6, store.pixelBytes);

    MXScratchFile* file = nullptr;
    ASSERT_EQ(0, s.ds->scratchFile(&file));
    const QString path = file->path();
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    EXPECT_TRUE(path.startsWith(cache + QStringLiteral("/scratch/"))) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(path));
    EXPECT_EQ(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser,
              QFileInfo(path).permissions() & ~(QFile::ExeOwner | QFile::ExeUser));

    // Plane 1 of layer 1 (a layer other than the attached source).
    ASSERT_EQ(0, store.writeLayerPlaneTiles(1, 1, file));
    EXPECT_FALSE(file->isOpen());
    EXPECT_EQ(4 * store.recordBytes(), QFileInfo(path).size());
    EXPECT_EQ(4 + 512 * 512 * 2, store.recordBytes());

    VXImageRef layer = nullptr;
    ASSERT_EQ(0, s.doc->layerPixels(s.doc->layerIdAtIndex(1), 0, kKMFPixelsRead, &layer));
    const std::vector<uint16_t> plane = planeValues(layer, 1);
    VXImageRelease(layer);
    ASSERT_EQ(0, file->openRead());
    // Out of order, so every record is found by its own seek.
    for (auto [col, row] : {std::pair{1, 1}, std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}}) {
        SCOPED_TRACE(::testing::Message() << "tile " << col << "," << row);
        MXImageTile tile;
        ASSERT_EQ(0, store.readTile(file, col, row, &tile));
        const int w = col ? kStoreW - 512 : 512, h = row ? kStoreH - 512 : 512;
        ASSERT_EQ(w, tile.pixelWidth()); // the last column is 488 wide
        ASSERT_EQ(h, tile.pixelHeight());
        EXPECT_EQ(512 * col, tile.pixelLeft());
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint16_t v;
                std::memcpy(&v, tile.data() + size_t(y) * tile.rowBytes + size_t(x) * 2, 2);
                ASSERT_EQ(plane[size_t(512 * row + y) * kStoreW + 512 * col + x], v) << x << "," << y;
            }
    }
    MXImageTile tile;
    EXPECT_EQ(kVXErrInternal, store.readTile(file, 2, 0, &tile));
    EXPECT_EQ(kVXErrInternal, store.readTile(file, 0, -1, &tile));
    EXPECT_EQ(kVXErrInternal, store.writeLayerPlaneTiles(2, 0, file)); // no third layer
    EXPECT_EQ(kVXErrInternal, store.writeLayerPlaneTiles(0, 3, file)); // no fourth plane

    // Closed for good: the file is gone.
    s.ds->closeScratchFile();
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(GlueStore, ExtraPlanesSmallerThanTheGridKeepTheRecordNumbering) {
    Store s;
    MXImageStore& store = s.ds->store();
    MXScratchFile* file = nullptr;
    ASSERT_EQ(0, s.ds->scratchFile(&file));
    EXPECT_EQ(kVXErrInternal, store.writeExtraPlaneTiles(0, file)); // the list starts empty

    // A 600 x 300 plane in the 1000 x 700 grid: the lower row of cells lies
    // past it, and the records after them must still be where they belong.
    VXImageRef extra = nullptr;
    ASSERT_EQ(0, VXImageCreateWithParams2(VXRect{0, 0, 600, 300}, 16, 1, kVXColorSpaceGray, 0,
                                          kVXImageInterleaved, &extra));
    std::vector<uint16_t> values(600 * 300);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = uint16_t(i * 7);
    ASSERT_EQ(0, VXImageWrite2(extra, VXRect{0, 0, 600, 300}, 0, 0, values.data(), 1200, 0));
    store.access.extraPlanes.push_back({1, 0, MXRect{0, 0, 300, 600}, extra});
    store.access.extraPlaneCount = 1;
    ASSERT_EQ(0, store.writeExtraPlaneTiles(0, file));
    EXPECT_EQ(4 * store.recordBytes(), QFileInfo(file->path()).size());
    ASSERT_EQ(0, file->openRead());
    MXImageTile tile;
    ASSERT_EQ(0, store.readTile(file, 1, 0, &tile));
    EXPECT_EQ(88, tile.pixelWidth());
    EXPECT_EQ(300, tile.pixelHeight());
    uint16_t v;
    std::memcpy(&v, tile.data() + size_t(299) * tile.rowBytes + 87 * 2, 2);
    EXPECT_EQ(values[299 * 600 + 599], v);
    EXPECT_EQ(kVXErrBadArgument, store.readTile(file, 0, 1, &tile)); // no pixels there
    file->close();
    store.access.clearExtraPlanes();
    EXPECT_EQ(kVXErrInternal, store.writeExtraPlaneTiles(0, file));
    VXImageRelease(extra);
}

TEST(GlueTile, HelpersConvertAndRearrangeSamples) {
    // 4 x 2 pixels, RGB 16-bit.
    MXImageTile rgb;
    rgb.setup(MXScene(1, 1, 0, 0, 4, 2), 3, 2, false);
    ASSERT_EQ(0, rgb.allocate());
    auto sample = [](const MXImageTile& t, int x, int y, int k) {
        uint16_t v;
        std::memcpy(&v, t.data() + size_t(y) * t.rowBytes + size_t(x) * t.pixelBytes + size_t(k) * 2, 2);
        return v;
    };
    // Three single-channel tiles in network order become the channels.
    MXImageTile planes[3];
    const MXImageTile* list[3];
    for (int j = 0; j < 3; ++j) {
        planes[j].setup(rgb.scene, 1, 2, false);
        ASSERT_EQ(0, planes[j].allocate());
        for (int i = 0; i < 8; ++i) {
            const uint16_t v = uint16_t(1000 * (j + 1) + i);
            planes[j].data()[2 * i] = uint8_t(v >> 8);
            planes[j].data()[2 * i + 1] = uint8_t(v);
        }
        list[j] = &planes[j];
    }
    ASSERT_EQ(0, rgb.interleave(list, 3));
    EXPECT_EQ(1000, sample(rgb, 0, 0, 0));
    EXPECT_EQ(2005, sample(rgb, 1, 1, 1));
    EXPECT_EQ(3007, sample(rgb, 3, 1, 2));
    ASSERT_EQ(0, rgb.swapRedBlue());
    EXPECT_EQ(3007, sample(rgb, 3, 1, 0));
    EXPECT_EQ(1007, sample(rgb, 3, 1, 2));
    ASSERT_EQ(0, rgb.reduceTo15Bit());
    EXPECT_EQ(3007 / 2, sample(rgb, 3, 1, 0));
    // Mismatched inputs are refused.
    MXImageTile wrong;
    wrong.setup(MXScene(1, 1, 1, 0, 4, 2), 1, 2, false);
    ASSERT_EQ(0, wrong.allocate());
    const MXImageTile* bad[] = {&planes[0], &wrong};
    EXPECT_EQ(kVXErrInternal, rgb.interleave(bad, 2));

    // A sub-tile copies its pixels; one reaching outside is null.
    std::unique_ptr<MXImageTile> sub(rgb.subTile(MXScene(1, 1, 2, 1, 2, 1)));
    ASSERT_TRUE(sub);
    EXPECT_EQ(2, sub->pixelWidth());
    EXPECT_EQ(sample(rgb, 3, 1, 1), sample(*sub, 1, 0, 1));
    EXPECT_EQ(nullptr, rgb.subTile(MXScene(1, 1, 3, 0, 2, 1)));

    // Single-channel 16-bit conversions, one table.
    struct Case {
        const char* name;
        uint16_t in, out;
        VXResult (MXImageTile::*op)();
    } cases[] = {
        {"expand 32768", 32768, 65535, &MXImageTile::expandTo16Bit},
        {"expand 16384", 16384, 32768, &MXImageTile::expandTo16Bit},
        {"reduce 65535", 65535, 32767, &MXImageTile::reduceTo15Bit},
    };
    for (const Case& c : cases) {
        MXImageTile grey;
        grey.setup(MXScene(1, 1, 0, 0, 1, 1), 1, 2, false);
        ASSERT_EQ(0, grey.allocate());
        std::memcpy(grey.data(), &c.in, 2);
        ASSERT_EQ(0, (grey.*c.op)()) << c.name;
        EXPECT_EQ(c.out, sample(grey, 0, 0, 0)) << c.name;
    }
    MXImageTile grey;
    grey.setup(MXScene(1, 1, 0, 0, 1, 1), 1, 2, false);
    ASSERT_EQ(0, grey.allocate());
    const uint8_t bigEndian[2] = {0x12, 0x34};
    std::memcpy(grey.data(), bigEndian, 2);
    ASSERT_EQ(0, grey.swapAndShift(36)); // 36 is 4 modulo 32
    EXPECT_EQ(0x1234 >> 4, sample(grey, 0, 0, 0));
    EXPECT_EQ(kVXErrInternal, rgb.expandTo16Bit()); // three channels
    EXPECT_EQ(kVXErrInternal, rgb.swapAndShift(1));

    // Checkerboard: two squares across a 512-pixel tile, the first black.
    MXImageTile board;
    board.setup(MXScene(1, 1, 0, 0, 512, 512), 1, 1, false);
    ASSERT_EQ(0, board.allocate());
    ASSERT_EQ(0, board.fillChecker(2));
    EXPECT_EQ(0x00, board.data()[0]);
    EXPECT_EQ(0xFF, board.data()[256]);
    EXPECT_EQ(0xFF, board.data()[size_t(256) * board.rowBytes]);
    EXPECT_EQ(0x00, board.data()[size_t(511) * board.rowBytes + 511]);
    EXPECT_EQ(kVXErrInternal, board.fillChecker(0));
    EXPECT_EQ(kVXErrInternal, board.fillChecker(1000)); // squares under a pixel

    // Raw pixels from a read-only file; a short file is refused.
    const std::string raw = ::testing::TempDir() + "glue-raw.bin";
    std::vector<uint8_t> bytes(size_t(512) * 512, 0x5A);
    FILE* f = std::fopen(raw.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size() - 1, f);
    std::fclose(f);
    EXPECT_EQ(-1, board.readRaw(raw.c_str()));
    f = std::fopen(raw.c_str(), "ab");
    std::fputc(0x5A, f);
    std::fclose(f);
    chmod(raw.c_str(), 0400);
    EXPECT_EQ(0, board.readRaw(raw.c_str()));
    EXPECT_EQ(0x5A, board.data()[size_t(511) * board.rowBytes + 511]);
    std::remove(raw.c_str());

    EXPECT_EQ(1024, roundUpToMultiple(1000, 512));
    EXPECT_EQ(1024, roundUpToMultiple(1024, 512));
    const uint16_t twice[2] = {65535, 2};
    uint16_t half[2];
    halveSamples(reinterpret_cast<uint8_t*>(half), reinterpret_cast<const uint8_t*>(twice), 4, 1);
    EXPECT_EQ(32767, half[0]);
    EXPECT_EQ(1, half[1]);
}

TEST(GlueStore, TheScratchFileGoesWithItsDataSource) {
    QString path;
    {
        Store s;
        MXScratchFile* file = nullptr;
        ASSERT_EQ(0, s.ds->scratchFile(&file));
        path = file->path();
        ASSERT_EQ(0, s.ds->store().writeLayerPlaneTiles(0, 0, file));
        ASSERT_TRUE(QFileInfo::exists(path));
    }
    EXPECT_FALSE(QFileInfo::exists(path));
}

TEST(GlueStore, FailuresComeBackAsCodes) {
    // A scratch folder that cannot be made.
    const QString blocker =
        QString::fromLocal8Bit(qgetenv("SCALORA_TEST_TMP")).isEmpty()
            ? QDir::tempPath() + QStringLiteral("/glue-blocker")
            : QString::fromLocal8Bit(qgetenv("SCALORA_TEST_TMP")) + QStringLiteral("/glue-blocker");
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    MXScratchFile file;
    EXPECT_EQ(kVXErrFileOpen, file.create(blocker + QStringLiteral("/inside")));
    EXPECT_EQ(kVXErrFileOpen, file.openAppend()); // no file at all
    QFile::remove(blocker);

    // A write that the system refuses (a file-size limit standing in for a
    // full disk): the store says so and the file is closed again.
    Store s;
    MXScratchFile* scratch = nullptr;
    ASSERT_EQ(0, s.ds->scratchFile(&scratch));
    rlimit saved{};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &saved));
    auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 600000; // one record fits, the second does not
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &small));
    const VXResult err = s.ds->store().writeLayerPlaneTiles(0, 0, scratch);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(kVXErrFileWrite, err);
    EXPECT_FALSE(scratch->isOpen());

    // A store without a document.
    MXImageStore bare;
    EXPECT_EQ(kVXErrInternal, bare.attach(nullptr, 10, 10, s.source, s.destination));
}

TEST(GlueStore, TileRangeStopsBeforeTheNextTile) {
    Store s;
    struct Case {
        MXScene scene;
        MXRect range;
    };
    const Case cases[] = {
        {MXScene(1, 1, 0, 0, 512, 512), MXRect{0, 0, 0, 0}}, // ends exactly on the tile edge
        {MXScene(1, 1, 0, 0, 513, 512), MXRect{0, 0, 0, 1}},
        {MXScene(1, 1, 600, 100, 50, 500), MXRect{0, 1, 1, 1}},
        {MXScene(2, 2, 0, 0, 1000, 700), MXRect{0, 0, 1, 1}}, // clamped to the grid
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.range, s.ds->store().tileRange(c.scene));
}

// --- Colour conversion --------------------------------------------------------------

namespace {

struct ColourTile {
    std::vector<uint8_t> bytes;
    MXImageTile tile;
    ColourTile(int channels, int bps, bool alpha, std::initializer_list<int> pixel, int count = 4) {
        tile.setup(MXScene(1, 1, 0, 0, count, 1), channels, bps, alpha);
        bytes.assign(size_t(tile.rowBytes), 0);
        tile.externalData = bytes.data();
        for (int x = 0; x < count; ++x) {
            int c = 0;
            for (int v : pixel)
                set(x, c++, v);
        }
    }
    int get(int x, int c) const {
        if (tile.bytesPerSample == 1) return bytes[size_t(x) * tile.channels + c];
        uint16_t v;
        std::memcpy(&v, bytes.data() + (size_t(x) * tile.channels + c) * 2, 2);
        return v;
    }
    void set(int x, int c, int v) {
        if (tile.bytesPerSample == 1) {
            bytes[size_t(x) * tile.channels + c] = uint8_t(v);
        } else {
            const uint16_t s = uint16_t(v);
            std::memcpy(bytes.data() + (size_t(x) * tile.channels + c) * 2, &s, 2);
        }
    }
};

struct Profiles {
    VXColorProfileRef srgb = nullptr, adobe = nullptr, grey = nullptr, empty = nullptr;
    Profiles() {
        EXPECT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileSRGB, &srgb));
        EXPECT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileAdobeRGB, &adobe));
        EXPECT_EQ(0, VXColorProfileCreateStandard(kVXColorProfileGray22, &grey));
        EXPECT_EQ(0, VXColorProfileCreate(&empty));
    }
    ~Profiles() {
        for (VXColorProfileRef p : {srgb, adobe, grey, empty})
            VXColorProfileRelease(p);
    }
};

} // namespace

TEST(GlueStore, TilesConvertBetweenProfiles) {
    Profiles p;
    // sRGB red is a less saturated red in Adobe RGB; alpha rides along.
    ColourTile red(4, 1, true, {255, 0, 0, 77});
    ASSERT_EQ(0, mxConvertTileColour(red.tile, p.srgb, &red.tile, p.adobe));
    for (int x = 0; x < 4; ++x) {
        EXPECT_NEAR(219, red.get(x, 0), 4);
        EXPECT_LE(red.get(x, 1), 4);
        EXPECT_LE(red.get(x, 2), 4);
        EXPECT_EQ(77, red.get(x, 3));
    }
    // There and back in 16 bits comes home.
    ColourTile deep(3, 2, false, {12000, 40000, 60000});
    ASSERT_EQ(0, mxConvertTileColour(deep.tile, p.srgb, &deep.tile, p.adobe));
    EXPECT_NE(12000, deep.get(0, 0));
    ASSERT_EQ(0, mxConvertTileColour(deep.tile, p.adobe, &deep.tile, p.srgb));
    EXPECT_NEAR(12000, deep.get(0, 0), 40);
    EXPECT_NEAR(40000, deep.get(0, 1), 40);
    EXPECT_NEAR(60000, deep.get(0, 2), 40);
    // Into another colour space through a second tile.
    ColourTile white(3, 1, false, {255, 255, 255}), out(1, 1, false, {0});
    ASSERT_EQ(0, mxConvertTileColour(white.tile, p.srgb, &out.tile, p.grey));
    EXPECT_NEAR(255, out.get(0, 0), 1);

    // What cannot be done is refused and leaves the pixels.
    ColourTile rgb(3, 1, false, {10, 20, 30}), four(4, 1, false, {10, 20, 30, 40}),
        wide(3, 1, false, {0, 0, 0}, 5);
    EXPECT_EQ(kVXErrImageMode,
              mxConvertTileColour(rgb.tile, p.srgb, &rgb.tile, p.grey)); // in place, other space
    EXPECT_EQ(kVXErrImageMode, mxConvertTileColour(four.tile, p.srgb, &four.tile, p.adobe)); // no alpha flag
    EXPECT_EQ(kVXErrColorProfile, mxConvertTileColour(rgb.tile, p.empty, &rgb.tile, p.adobe));
    EXPECT_EQ(kVXErrInternal, mxConvertTileColour(rgb.tile, p.srgb, &wide.tile, p.adobe)); // sizes differ
    EXPECT_EQ(10, rgb.get(0, 0));
    EXPECT_EQ(40, four.get(0, 3));
}
