// The plug-in's own pieces without a host: the request registry, the private
// scratch folder, the tile store's header check, the host kind decision, the
// resize model and the engine glue's rectangle copy and error texts.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

#include "mx_engine_glue.h"
#include "mx_image_access.h"
#include "scratch_folder.h"
#include "mx_psfilter_data_source.h"
#include "mx_request_registry.h"
#include "mx_scratch.h"
#include "ps_host_context.h"
#include "scaledialogmodel.h"

using namespace mxps;

TEST(RequestRegistry, HandsOutRandomHandlesCheckedByType) {
    // Both records are declared outside the inner block, so they outlive their registrations. The
    // registry hands back their own addresses, not copies.
    MXSceneRequest scene;
    MXWriteRequest write;
    uint64_t a = 0, b = 0;
    {
        // Registration lasts as long as this object: the handle is valid from here to the end of
        // the block.
        MXRegisteredRequest<MXSceneRequest> ra(&scene);
        MXRegisteredRequest<MXWriteRequest> rb(&write);
        a = ra.handle;
        b = rb.handle;
        EXPECT_NE(a, 0u);
        EXPECT_NE(a, b);
        EXPECT_NE(a, uint64_t(reinterpret_cast<uintptr_t>(&scene))) << "never the address";
        EXPECT_EQ(MXRequestRegistry::find<MXSceneRequest>(a), &scene);
        EXPECT_EQ(MXRequestRegistry::find<MXWriteRequest>(a), nullptr) << "another record type";
        EXPECT_EQ(MXRequestRegistry::find<MXWriteRequest>(b), &write);
        // One flipped bit is enough to miss, so a handle has to match as a whole.
        EXPECT_EQ(MXRequestRegistry::find<MXSceneRequest>(a ^ 1), nullptr);
    }
    // Run-scoped: gone once the command is over.
    EXPECT_EQ(MXRequestRegistry::find<MXSceneRequest>(a), nullptr);
    // Counts all record types, so it also shows that the write request is gone.
    EXPECT_EQ(MXRequestRegistry::count(), 0u);
}

// Gives each test a temporary folder of its own by pointing TMPDIR at it. The variable belongs to
// the whole process, so TearDown must put the old value back before other tests run.
class ScratchFolder : public ::testing::Test {
protected:
    void SetUp() override {
        const char* before = std::getenv("TMPDIR");
        // An unset TMPDIR leaves previous empty, and TearDown takes empty as the sign to unset it
        // again.
        if (before) previous = before;
        tmp = scalora_test::scratchFolder("psscratch");
        ASSERT_FALSE(tmp.empty());
        setenv("TMPDIR", tmp.c_str(), 1);
    }
    void TearDown() override {
        if (previous.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", previous.c_str(), 1);
        std::filesystem::remove_all(tmp);
    }
    std::string tmp, previous;
};

TEST_F(ScratchFolder, EachRunHasAPrivateFolderRemovedWithItsFiles) {
    MXScratchFolder one, two;
    ASSERT_EQ(one.recreate(), 0);
    ASSERT_EQ(two.recreate(), 0);
    EXPECT_NE(one.path(), two.path()) << "concurrent runs never share a folder";
    struct stat st {};
    // lstat does not follow links, so a symbolic link to a folder would not pass as the folder
    // itself.
    ASSERT_EQ(::lstat(one.path().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    // The mask drops the file type bits and leaves the permissions: 0700 for the folder and 0600
    // for its files, the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    char path[264];
    ASSERT_EQ(one.createFile("MXScratchLayer0-0", path, sizeof path), 0);
    ASSERT_EQ(::lstat(path, &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(one.createFile("MXScratchLayer0-0", path, sizeof path), kVXErrPSScratch)
        << "created exclusively";
    // A link planted where a file is to be made is never followed.
    const std::string victim = tmp + "/victim";
    // The link's target does not exist. Creating through the link would make the victim file,
    // which is why its absence is checked after the refusal.
    ASSERT_EQ(::symlink(victim.c_str(), (one.path() + "/MXScratchAlpha0").c_str()), 0);
    EXPECT_EQ(one.createFile("MXScratchAlpha0", path, sizeof path), kVXErrPSScratch);
    EXPECT_FALSE(std::filesystem::exists(victim));
    // A name must not lead out of the run's folder, so one with a parent step is refused.
    EXPECT_EQ(one.createFile("../escape", path, sizeof path), kVXErrPSScratch);
    // The file name alone has 17 characters, so the full path cannot fit in 16 bytes. The call has
    // to fail rather than hand back a shortened path that names another file.
    char small[16];
    EXPECT_EQ(one.createFile("MXScratchLayer0-1", small, sizeof small), kVXErrPSScratch) << "never cut";
    ::unlink((one.path() + "/MXScratchAlpha0").c_str());
    // Copied before remove(), so the check does not depend on what path() returns afterwards.
    const std::string first = one.path();
    one.remove();
    two.remove();
    EXPECT_FALSE(std::filesystem::exists(first));
    // Covers both run folders and also anything that a refused call might have left beside them.
    EXPECT_TRUE(std::filesystem::is_empty(tmp));
}

TEST_F(ScratchFolder, MissingTemporaryFolderIs4059) {
    // The parent is named but never made. recreate() does not create it and reports a code
    // different from the one for a failed file.
    setenv("TMPDIR", (tmp + "/missing").c_str(), 1);
    MXScratchFolder folder;
    EXPECT_EQ(folder.recreate(), kVXErrPSScratchParent);
    EXPECT_FALSE(folder.exists());
}

namespace {

// Host buffer procs over malloc, counting what is asked.
int32_t gAllocations = 0;
// The malloc pointer itself serves as the buffer id. A request is counted even when it fails, and
// failure returns a non-zero code.
PIErr16 allocateBuffer(int32_t size, PIBufferID* id) {
    ++gAllocations;
    *id = static_cast<PIBufferID>(std::malloc(size_t(size)));
    return *id ? 0 : -108;
}
// Blocks never move, so locking only hands back the id and unlocking has nothing to do.
void* lockBuffer(PIBufferID id, PIBoolean) {
    return id;
}
void unlockBuffer(PIBufferID) {}
void freeBuffer(PIBufferID id) {
    std::free(id);
}
// Reports a constant 1 GiB, whatever has been allocated so far.
int32_t space() {
    return 1 << 30;
}
const PIBufferProcs kProcs = {2, allocateBuffer, lockBuffer, unlockBuffer, freeBuffer, space};

} // namespace

TEST_F(ScratchFolder, StoredTileHeaderIsCheckedBeforeAnyAllocation) {
    // This setting is global. It points at the table above for the length of this test and is set
    // back to null at the end.
    CurrentBufferProcs() = &kProcs;
    MXImageStore store;
    // With 512-sample tiles, 1000 × 600 gives a 2 × 2 grid: the second column is 1000 - 512 = 488
    // wide and the second row 600 - 512 = 88 high.
    store.width = 1000;
    store.height = 600;
    store.tilesAcross = 2;
    store.tilesDown = 2;
    store.bytesPerChannel = 1;
    // A record is a 4-byte header and a full 512 × 512 block, even for the smaller edge tiles.
    // Record k therefore starts at k × 262148, without reading the headers before it.
    const int64_t record = 4 + 512 * 512;
    // Records in grid order; the header of record k is written as given.
    auto writeFile = [&](const std::vector<uint32_t>& headers, int64_t truncateTo) {
        const std::string path = tmp + "/tiles";
        FILE* f = std::fopen(path.c_str(), "wb");
        // The constant 7 marks pixel bytes, so a successful read can be told from memory that was
        // never filled.
        std::vector<uint8_t> block(512 * 512, 7);
        for (uint32_t h : headers) {
            std::fwrite(&h, 4, 1, f);
            std::fwrite(block.data(), 1, block.size(), f);
        }
        std::fclose(f);
        // A negative length leaves the file whole.
        if (truncateTo >= 0) ::truncate(path.c_str(), truncateTo);
        MXTileFileRecord file;
        std::snprintf(file.path, sizeof file.path, "%s", path.c_str());
        return file;
    };
    // The tile width is in the upper 16 bits and the height in the lower. The index is row × 2 +
    // column, so the tile at column 1, row 1 is entry 3, 488 × 88.
    const uint32_t good[] = {(512u << 16) | 512, (488u << 16) | 512, (512u << 16) | 88, (488u << 16) | 88};
    struct Row {
        const char* name;
        std::vector<uint32_t> headers;
        int64_t truncateTo;
        int32_t column, row;
        VXResult result;
    } rows[] = {
        {"the grid's own tile", {good[0], good[1], good[2], good[3]}, -1, 1, 1, 0},
        {"a header naming another size", {good[0], good[0], good[2], good[3]}, -1, 1, 0, kVXErrPSTileFile},
        {"a header asking for the largest tile",
         {good[0], 0xFFFFFFFFu, good[2], good[3]},
         -1,
         1,
         0,
         kVXErrPSTileFile},
        {"a file cut inside the pixels",
         {good[0], good[1], good[2], good[3]},
         record * 3 + 100,
         1,
         1,
         kVXErrPSTileFile},
        {"a tile outside the grid", {good[0], good[1], good[2], good[3]}, -1, 2, 0, kVXErrPSParam},
    };
    // In the second and third rows, tile (1, 0) should be 488 × 512, but its header names 512 ×
    // 512 or 65535 × 65535. The cut file ends 100 bytes into record 3, which leaves its header and
    // 96 pixel bytes. Column 2 lies outside the grid, so it counts as a bad parameter, not a bad
    // file.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        MXTileFileRecord file = writeFile(row.headers, row.truncateTo);
        // Opening succeeds even for the damaged files, as the contents are judged only when a tile
        // is read.
        ASSERT_EQ(OpenTileFile(&file), 0);
        // Declared inside the loop, so each tile is destroyed before the buffer procs are set back
        // to null.
        MXImageTile tile;
        // Reset just before the read, so only the allocations of readTile count.
        gAllocations = 0;
        EXPECT_EQ(store.readTile(&file, row.column, row.row, tile), row.result);
        CloseTileFile(&file);
        if (row.result == 0) {
            EXPECT_EQ(tile.pixelWidth(), 488);
            EXPECT_EQ(tile.pixelHeight(), 88);
            EXPECT_EQ(tile.data()[0], 7);
        } else if (std::string(row.name).find("header") != std::string::npos) {
            // Rows are picked by the word "header" in their name, so renaming one drops this
            // check. The cut file and the tile outside the grid are not held to it.
            EXPECT_EQ(gAllocations, 0) << "refused before memory was asked for";
        }
    }
    CurrentBufferProcs() = nullptr;
}

TEST(HostKind, DecidedFromTheProgramsNames) {
    // The internal name comes first and its case does not matter: "Editor" stays generic even with
    // Photoshop as the product. The product name then separates kind 3 from kind 2.
    struct Row {
        const char* internal;
        const char* product;
        int32_t kind;
    } rows[] = {{"", "", 1},
                {"photopnt", "", 2},
                {"PhotoPnt", "Adobe Photoshop Elements 2022", 3},
                {"Editor", "Photoshop", 1}};
    for (const Row& row : rows)
        EXPECT_EQ(HostKindForNames(row.internal, row.product), row.kind) << row.internal;
    // Programs here carry no version block: the generic host.
    EXPECT_EQ(GetHostKind(), 1);
    // Leading blanks, the quotes and the arguments go, while the blank inside the quotes stays.
    // Without quotes the path ends at the first blank.
    EXPECT_EQ(ProgramPathOfCommandLine("  \"C:\\Program Files\\Editor\\editor.exe\" -x \"a b\""),
              "C:\\Program Files\\Editor\\editor.exe");
    EXPECT_EQ(ProgramPathOfCommandLine("/usr/bin/editor --flag"), "/usr/bin/editor");
    EXPECT_EQ(ProgramPathOfCommandLine("\"" + std::string(300, 'x') + "\""), "") << "too long is refused";
}

// Matching is by whole name and case: "KMFLayers" is not taken for "KMF", and "kmf" falls back to
// 8BIM like an unknown host. Signatures have four characters, hence the blank after KMF.
TEST(HostSignature, ByExactName) {
    EXPECT_EQ(HostSignatureForName("KMF"), PIFourCC("KMF "));
    EXPECT_EQ(HostSignatureForName("KMFLayers"), PIFourCC("KMFL"));
    EXPECT_EQ(HostSignatureForName("Lightroom"), PIFourCC("LTRM"));
    EXPECT_EQ(HostSignatureForName("kmf"), PIFourCC("8BIM"));
}

namespace {

// Puts a model into the state of a freshly opened document at 300 ppi and scale 1. It can be
// called again on the same model, since the old documentModel is deleted first. The model is
// returned so that calls can be chained.
ScaleDialogModel& documentOf(ScaleDialogModel& m, int32_t w, int32_t h) {
    m.imageScene = MXScene();
    m.imageScene.width = float(w);
    m.imageScene.height = float(h);
    m.resolution = 300;
    m.maxDimension = 30000;
    m.bytesPerPixel = 3;
    delete m.documentModel;
    m.documentModel = new ScaleDialogModel;
    // Must come last: it copies the values set above, so that documentModel describes the unscaled
    // document.
    m.documentModel->copySettings(&m);
    return m;
}

} // namespace

TEST(ResizeModel, SizeLimitsAndResolution) {
    ScaleDialogModel m;
    documentOf(m, 100, 80);
    // A height of 3 pixels is refused and 5 is accepted, so the lower limit lies between them.
    EXPECT_EQ(m.setHeightInUnit(3, kMXUnitPixels), kVXErrSizeRefused);
    EXPECT_EQ(m.imageScene.scaleY, 1.0f) << "nothing changed";
    EXPECT_EQ(m.setHeightInUnit(5, kMXUnitPixels), 0);
    m.maxDimension = 200;
    // One pixel above the maximum is already refused.
    EXPECT_EQ(m.setHeightInUnit(201, kMXUnitPixels), kVXErrSizeRefused);

    // Starts over, undoing both the accepted height and the lowered maximum.
    documentOf(m, 100, 80);
    const double inches = m.widthInches;
    EXPECT_EQ(m.changeResolution(4000.5), kVXErrSizeRefused);
    EXPECT_EQ(m.changeResolution(0.9), kVXErrSizeRefused);
    EXPECT_EQ(m.changeResolution(600), 0);
    // 600 / 300 doubles the pixels: 200 at 600 ppi is as wide as 100 at 300 ppi. The inches are
    // compared exactly, so they must not drift through recalculation.
    EXPECT_EQ(m.imageScene.scaleX, 2.0f);
    EXPECT_EQ(m.widthInches, inches) << "the physical size stays";

    MXScene thin;
    thin.width = 100;
    thin.height = 0.4f;
    EXPECT_TRUE(thin.isEmpty()) << "a height that rounds to 0";
}

TEST(ResizeModel, MagnificationWithProportionsUsesTheVerticalValue) {
    ScaleDialogModel m;
    documentOf(m, 100, 80);
    MXEngineParameters p;
    p.valid = true;
    p.scaleBy = 2;
    p.horizMag = 3;
    p.vertMag = 1.5;
    m.applyParameters(p);
    // The horizontal 3 is dropped and 1.5 applies to both sides, so 100 × 80 would become 150 ×
    // 120.
    EXPECT_EQ(m.imageScene.scaleX, 1.5f);
    EXPECT_EQ(m.imageScene.scaleY, 1.5f);
}

TEST(ResizeModel, PreferenceDataRulesAndFailures) {
    // Loaded settings land in this object. It is declared before the model that points to it, so
    // it is destroyed after it.
    MXPSFilterRecordDataSource source;
    ScaleDialogModel m;
    documentOf(m, 100, 80).dataSource = &source;
    // Valid XML with the wrong root gives a parameter error, while text that does not parse at all
    // gives a different code.
    const char* arrayRoot = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array/></plist>";
    EXPECT_EQ(m.loadPreferencesData(reinterpret_cast<const uint8_t*>(arrayRoot), std::strlen(arrayRoot)),
              kVXErrPSParam);
    EXPECT_EQ(m.loadPreferencesData(reinterpret_cast<const uint8_t*>("junk"), 4), kVXErrNoMemory);
    EXPECT_EQ(m.loadPreferencesFile("/nonexistent/prefs.plist"), 0) << "no file is no error";
    const char* prefs = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>"
                        "<key>GrainStrengthPref</key><integer>150</integer>"
                        "<key>SharpeningPrefMethod</key><real>2.0</real>"
                        "<key>ThresholdPref</key><integer>5</integer>"
                        "<key>Algorithm</key><integer>9</integer>"
                        "</dict></plist>";
    EXPECT_EQ(m.loadPreferencesData(reinterpret_cast<const uint8_t*>(prefs), std::strlen(prefs)), 0);
    // 150 is lowered to 100, the threshold 5 is raised to 10 and algorithm 9 is lowered to 3.
    // Out-of-range values are clamped, not rejected, and the load still returns 0.
    EXPECT_EQ(source.settings.grainStrength, 100);
    EXPECT_EQ(source.settings.sharpenMethod, 0) << "a real where an integer belongs";
    EXPECT_EQ(source.settings.textureThreshold, 10);
    EXPECT_EQ(source.settings.algorithm, 3);

    // A target without size fails every load at the wrap thickness.
    ScaleDialogModel empty;
    documentOf(empty, 0, 0).dataSource = &source;
    // An empty dictionary sets nothing, so the failure comes from the 0 × 0 document alone.
    const char* plain = "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict/></plist>";
    EXPECT_EQ(empty.loadPreferencesData(reinterpret_cast<const uint8_t*>(plain), std::strlen(plain)),
              kVXErrUnknown);
}

TEST(EngineGlue, RectangleCopyAndMirror) {
    const uint8_t src[6] = {1, 2, 3, 4, 5, 6}; // 3 × 2, one channel
    uint8_t dst[6] = {};
    // The order is top, left, bottom, right: 2 rows by 3 columns.
    MXRect r{0, 0, 2, 3};
    // The mirror value works as two bits: 1 reverses each row, 2 reverses the order of the rows,
    // and 3 does both, which turns 1 to 6 into 6 to 1.
    struct Row {
        int32_t mirror;
        uint8_t expected[6];
    } rows[] = {
        {0, {1, 2, 3, 4, 5, 6}}, {1, {3, 2, 1, 6, 5, 4}}, {2, {4, 5, 6, 1, 2, 3}}, {3, {6, 5, 4, 3, 2, 1}}};
    for (const Row& row : rows) {
        EXPECT_EQ(ScaleCopyRect(dst, src, r, r, 3, 3, 1, 1, 0, row.mirror), 0);
        EXPECT_EQ(std::memcmp(dst, row.expected, 6), 0) << row.mirror;
    }
    uint32_t format = 0;
    EXPECT_EQ(MXOneShotFormat(1, 2, format), kVXErrPSParam) << "16-bit one channel has no one-shot format";
    EXPECT_EQ(MXLayerFormat(4, format), kVXErrPSParam);
}

TEST(EngineGlue, ErrorTexts) {
    // Room for the texts made from a number. The longest here, "Error 1717723506", needs 17 bytes
    // with its terminator.
    char buffer[64];
    // Several codes share one text, and a code without a text of its own is shown as its number.
    struct Row {
        VXResult code;
        const char* text;
    } rows[] = {
        {4024, "Unsupported Format Error"},     {-148, "Memory Error"},    {kVXErrPSMemory, "Memory Error"},
        {kVXErrPSParam, "Bad Param Error"},     {4045, "Bad Param Error"}, {4056, "Error 4056"},
        {kVXErrPSNoCommand, "Error 1717723506"}};
    for (const Row& row : rows)
        EXPECT_STREQ(MXEngineErrorText(row.code, buffer, sizeof buffer), row.text);
}
