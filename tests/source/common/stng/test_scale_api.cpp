// The engine's handle interface end to end: options, result codes, job
// geometry, and resizing every colour format through every buffer layout,
// row order, tiling and worker count.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "scale_api.h"
#include "scale_manager.h"
#include "stng_core/filtercopier.h"
#include "vx/core/VXLog.h"

#include "log_capture.h"

using namespace stng;

namespace {

using scalora_test::LogCapture;

// ---------------------------------------------------------------------------
// A test image: planes of samples (one vector per component), 8 or 16 bits.
// ---------------------------------------------------------------------------
struct Image {
    // Samples are held as 16-bit numbers, one vector per component in row order, whatever the real
    // depth is. Comparing two images covers the size and depth as well as the samples.
    int width = 0;
    int height = 0;
    int bytes = 1; // bytes per sample
    std::vector<std::vector<uint16_t>> planes;

    uint16_t& at(int p, int x, int y) { return planes[p][size_t(y) * width + x]; }
    uint16_t at(int p, int x, int y) const { return planes[p][size_t(y) * width + x]; }
    bool operator==(const Image& o) const = default;
};

// The picture depends on its arguments alone, so two jobs given the same arguments can be compared
// sample by sample.
Image MakeImage(int w, int h, int components, int bytes, uint32_t seed) {
    Image img;
    img.width = w;
    img.height = h;
    img.bytes = bytes;
    img.planes.assign(components, std::vector<uint16_t>(size_t(w) * h));
    const uint32_t maxv = bytes == 1 ? 255 : 65535;
    for (int p = 0; p < components; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Smooth gradients plus a few hard edges and some texture.
                uint32_t v = (x * 3 + y * 2 + p * 40) % 256;
                // Inverts about one in five cells of a 37 x 23 grid, shifted per component, which
                // puts the hard edges at different places in each plane.
                if ((x / 37 + y / 23 + p) % 5 == 0) v = 255 - v;
                // Adds 0 to 12 and wraps at 256, so bright samples can jump to dark: 250 + 10
                // becomes 4.
                v = (v + ((x * 7919u + y * 104729u + seed * 31u + p) % 13u)) % 256;
                // Multiplying by 257 fills both bytes of a 16-bit sample and maps 255 to 65535, so
                // swapped or dropped bytes would show up in the results.
                img.at(p, x, y) = static_cast<uint16_t>(bytes == 1 ? v : (v * 257u) % (maxv + 1));
            }
    return img;
}

struct Format {
    const char* name;
    uint32_t code;       // pixel format code of the mode word
    int colorComponents; // components the engine processes
    int bytes;
};

const Format kFormats[] = {
    {"Gray8", 14, 1, 1}, {"Gray16", 21, 1, 2}, {"RGB8", 0, 3, 1},  {"RGB16", 19, 3, 2},
    {"CMYK8", 16, 4, 1}, {"CMYK16", 20, 4, 2}, {"Lab8", 18, 3, 1}, {"Lab16", 22, 3, 2},
};

// Client buffers for one layout and row order, packed from / unpacked to an
// Image. Rows carry a few bytes of padding so strides differ from widths.
struct Buffers {
    // Layout 2 interleaves all components in one buffer, layout 1 gives each component its own
    // buffer, and layout 0 interleaves the colours in the first buffer and puts each extra plane
    // in a separate one.
    std::vector<std::vector<uint8_t>> storage;
    // Can be shorter than storage: in layout 0 all extra planes share the second stride.
    std::vector<int32_t> strides;
    int layout = 2;
    bool bottomUp = false;
    int colorComponents = 0;
    int extraPlanes = 0;
    int bytes = 1;
    int extraBytes = 1;
    int width = 0, height = 0;

    // Address of image pixel (x, y) of buffer b for a run area starting at
    // row y0 with h rows (bottom-up runs start at their last row).
    void* RunAddress(int b, int x, int y, int h, int pixelBytes) {
        // In a bottom-up buffer the area's last row comes first in memory. With height 80, an area
        // at y = 0 of 30 rows starts at memory row 79 - 29 = 50.
        int memRow = bottomUp ? (height - 1 - (y + h - 1)) : y;
        return storage[b].data() + size_t(memRow) * strides[b] + size_t(x) * pixelBytes;
    }
};

// Rows are padded by 5 bytes, so 16-bit samples can sit at odd addresses; memcpy avoids a
// misaligned access.
void Put(uint8_t* p, int bytes, uint16_t v) {
    if (bytes == 1)
        *p = static_cast<uint8_t>(v);
    else
        std::memcpy(p, &v, 2);
}
uint16_t Get(const uint8_t* p, int bytes) {
    if (bytes == 1) return *p;
    uint16_t v;
    std::memcpy(&v, p, 2);
    return v;
}

// Creates the buffers of one layout, filled with a fixed byte so that samples a job fails to write
// have the same value in each run and do not resemble the picture.
Buffers Allocate(int layout, bool bottomUp, int colors, int extras, int bytes, int extraBytes, int w, int h) {
    Buffers b;
    b.layout = layout;
    b.bottomUp = bottomUp;
    b.colorComponents = colors;
    b.extraPlanes = extras;
    b.bytes = bytes;
    b.extraBytes = extraBytes;
    b.width = w;
    b.height = h;
    auto add = [&](int pixelBytes) {
        // The padding makes the stride differ from the packed row size: 100 RGB8 pixels take 300
        // bytes but the stride is 305, so code that confuses the two reads shifted rows.
        int stride = w * pixelBytes + 5;
        b.storage.emplace_back(size_t(stride) * h, 0xCD);
        b.strides.push_back(stride);
    };
    if (layout == 2) {
        add((colors + extras) * bytes);
    } else if (layout == 1) {
        for (int i = 0; i < colors + extras; ++i)
            add(bytes);
    } else {
        add(colors * bytes);
        if (extras) {
            add(extraBytes);
            // Starts at 1 because add has already made the first extra plane. Further planes get
            // storage but no stride of their own, as they reuse the second one.
            for (int i = 1; i < extras; ++i)
                b.storage.emplace_back(size_t(b.strides[1]) * h, 0xCD);
        }
    }
    return b;
}

// Where sample (component c, pixel x, y) lives.
uint8_t* SampleAddress(Buffers& b, int c, int x, int y) {
    // Pack and Unpack both find their samples here, so the two directions cannot disagree about a
    // layout. Bottom-up storage flips the row alone; components and columns keep their order.
    int memRow = b.bottomUp ? b.height - 1 - y : y;
    if (b.layout == 2) {
        int px = (b.colorComponents + b.extraPlanes) * b.bytes;
        return b.storage[0].data() + size_t(memRow) * b.strides[0] + size_t(x) * px + c * b.bytes;
    }
    if (b.layout == 1) return b.storage[c].data() + size_t(memRow) * b.strides[c] + size_t(x) * b.bytes;
    if (c < b.colorComponents)
        return b.storage[0].data() + size_t(memRow) * b.strides[0] + size_t(x) * b.colorComponents * b.bytes +
               c * b.bytes;
    // Extra planes follow the colour buffer, so component colorComponents is found in buffer 1.
    int e = c - b.colorComponents;
    return b.storage[1 + e].data() + size_t(memRow) * b.strides[1] + size_t(x) * b.extraBytes;
}

int SampleBytes(const Buffers& b, int c) {
    // The separate extra depth applies to layout 0 alone; in the other layouts extra planes have
    // the colour depth.
    return (b.layout == 0 && c >= b.colorComponents) ? b.extraBytes : b.bytes;
}

// Writes as many components as the image has planes, so the buffers must have been allocated for
// that number of colours and extras together. Row padding keeps its fill byte.
void Pack(const Image& img, Buffers& b) {
    for (int c = 0; c < int(img.planes.size()); ++c)
        for (int y = 0; y < img.height; ++y)
            for (int x = 0; x < img.width; ++x)
                Put(SampleAddress(b, c, x, y), SampleBytes(b, c), img.at(c, x, y));
}

// Reads the buffers back into planes and skips the row padding, so comparing images does not
// compare padding bytes.
Image Unpack(Buffers& b, int components) {
    Image img;
    img.width = b.width;
    img.height = b.height;
    img.bytes = b.bytes;
    img.planes.assign(components, std::vector<uint16_t>(size_t(b.width) * b.height));
    for (int c = 0; c < components; ++c)
        for (int y = 0; y < b.height; ++y)
            for (int x = 0; x < b.width; ++x)
                img.at(c, x, y) = Get(SampleAddress(b, c, x, y), SampleBytes(b, c));
    return img;
}

// Describes one job twice over: code, extras, layout and row order go into the engine's
// parameters, and the same values with the byte sizes shape the client buffers. The two sides have
// to agree for the engine to find its samples.
struct Job {
    uint32_t code = 0;
    int colors = 3;
    int extras = 0;
    int bytes = 1;
    int extraBytes = 1;
    int layout = 2;
    bool bottomUp = false;
    bool tiled = false;
    uint32_t workers = 1;
    int quality = 16;
    // When it is -1 the mode word uses layout. Otherwise it alone goes into the mode word, while
    // the buffers keep the packing given by layout.
    int modeLayout = -1; // layout of the mode word when it differs from the packing
};

// What a job left behind. If set-up fails the result stays empty and runErr stays 0, so setupErr
// has to be checked first.
struct Outcome {
    int32_t setupErr = 0;
    int32_t runErr = 0;
    Image result;
    // One entry per ScaleRun call, in step with dstTiles.
    std::vector<int> percents;
    // Each rectangle is left, top, width, height, as the record's tile fields give it.
    std::vector<std::array<int32_t, 4>> dstTiles;
};

// Carries one job through its whole life: create, set up, run once per tile, finish, destroy.
// Set-up supplies the first pair of tiles and each run supplies the next pair, so an untiled job
// goes through the same loop.
Outcome RunJob(const Job& j, const Image& src, int dw, int dh) {
    Outcome out;
    ScaleHandle h = 0;
    EXPECT_EQ(ScaleCreateWithProcessors(&h, j.workers), 0);
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = src.width;
    p.srcHeight = src.height;
    p.dstWidth = dw;
    p.dstHeight = dh;
    // The format code sits in the low bits, the row order above it and the layout from bit 12:
    // 0x2100 is layout 2, row order 1, format 0.
    p.mode = j.code | (j.bottomUp ? kScaleRowsBottomUp : kScaleRowsTopDown) |
             (uint32_t(j.modeLayout >= 0 ? j.modeLayout : j.layout) << 12);
    p.extraPlanes = static_cast<uint16_t>(j.extras);
    p.quality = j.quality;
    p.tiled = j.tiled ? 1 : 0;
    out.setupErr = ScaleSetup(h, &p);
    // After a refused set-up the handle still exists and must be destroyed, but there is nothing
    // to finish.
    if (out.setupErr) {
        EXPECT_EQ(ScaleDestroy(h), 0);
        return out;
    }
    Buffers in =
        Allocate(j.layout, j.bottomUp, j.colors, j.extras, j.bytes, j.extraBytes, src.width, src.height);
    Pack(src, in);
    Buffers outBuf = Allocate(j.layout, j.bottomUp, j.colors, j.extras, j.bytes, j.extraBytes, dw, dh);

    std::array<int32_t, 4> srcTile, dstTile;
    std::copy(p.firstSrcTile, p.firstSrcTile + 4, srcTile.begin());
    std::copy(p.firstDstTile, p.firstDstTile + 4, dstTile.begin());
    // The limit turns a job that never reports 100 percent into a failed comparison instead of a
    // hanging test.
    for (int guard = 0; guard < 1000; ++guard) {
        // Bytes from one pixel to the next in a colour buffer: 4 for interleaved RGB8 with one
        // extra plane, 1 for the same image in layout 1, 3 in layout 0.
        const int colorPx = j.layout == 2   ? (j.colors + j.extras) * j.bytes
                            : j.layout == 1 ? j.bytes
                                            : j.colors * j.bytes;
        std::vector<void*> sb, db;
        for (size_t b = 0; b < in.storage.size(); ++b) {
            int px = (j.layout == 0 && b > 0) ? j.extraBytes : colorPx;
            // The engine receives the address of the current tile, not of the whole image, so the
            // pointers are rebuilt for each run while the strides remain those of the full
            // buffers.
            sb.push_back(in.RunAddress(int(b), srcTile[0], srcTile[1], srcTile[3], px));
            db.push_back(outBuf.RunAddress(int(b), dstTile[0], dstTile[1], dstTile[3], px));
        }
        ScaleRunRecord r{};
        r.size = sizeof r;
        r.srcBuffers = sb.data();
        r.srcRowBytes = in.strides.data();
        r.dstBuffers = db.data();
        r.dstRowBytes = outBuf.strides.data();
        r.runMode = 2;
        // Recorded before the run, so the list holds the rectangle this run was asked to write,
        // including that of a run that fails.
        out.dstTiles.push_back(dstTile);
        out.runErr = ScaleRun(h, &r, 0);
        out.percents.push_back(r.percentDone);
        // Leaves before the next tiles are copied, because after the last run or an error there is
        // no further tile to go to.
        if (out.runErr || r.percentDone >= 100) break;
        std::copy(r.nextSrcTile, r.nextSrcTile + 4, srcTile.begin());
        std::copy(r.nextDstTile, r.nextDstTile + 4, dstTile.begin());
    }
    EXPECT_EQ(ScaleFinish(h), 0);
    EXPECT_EQ(ScaleDestroy(h), 0);
    out.result = Unpack(outBuf, j.colors + j.extras);
    return out;
}

// A valid 100 x 80 to 150 x 120 job on 8-bit interleaved RGB. Tests change single fields of it, so
// a refusal can be traced to the field they changed.
ScaleParameterRecord GoodParams() {
    ScaleParameterRecord p{};
    p.size = sizeof p;
    p.srcWidth = 100;
    p.srcHeight = 80;
    p.dstWidth = 150;
    p.dstHeight = 120;
    p.mode = 0x2100;
    p.quality = 16;
    return p;
}

} // namespace

// ---------------------------------------------------------------------------
// Global options
// ---------------------------------------------------------------------------

TEST(ScaleOptions, DefaultsAndRoundTrip) {
    ScaleGlobalOptions o;
    // Fills the record with a non-zero pattern first, so a field that Get leaves untouched cannot
    // pass as a default of zero.
    std::memset(&o, 0xAB, sizeof o);
    ASSERT_EQ(ScaleGetGlobalOptions(&o), 0);
    EXPECT_EQ(o.size, 96);
    EXPECT_EQ(o.multiThreaded, 0);
    EXPECT_EQ(o.filmGrainOn, 0);
    EXPECT_EQ(std::vector<int>({o.zoomBrightnessCopy, o.zoomBackProjectionClamp, o.zoomGradientCorrection,
                                o.zoomGreyDebugFill, o.zoomDirectionalInterpolation}),
              std::vector<int>({1, 1, 1, 0, 0}));
    EXPECT_EQ(o.sharpenOn, 0);
    EXPECT_EQ(o.reservedFlag, 1);
    EXPECT_EQ(o.filmGrainAmount, 40);
    EXPECT_EQ(o.reductionStepsPerOctave, 2);
    EXPECT_EQ(o.zoomLumaGradientShift, 3);
    EXPECT_EQ(o.zoomChromaGradientShift, 3);
    EXPECT_FLOAT_EQ(o.zoomContrastFactor, 0.875f);
    EXPECT_EQ(o.zoomBusyThreshold, 25);
    EXPECT_EQ(o.sharpenMethod, 0);
    EXPECT_EQ(o.sharpenRadius, 3);
    EXPECT_DOUBLE_EQ(o.sharpenAmount, 0.25);
    EXPECT_EQ(o.sharpenLevel, 0);
    EXPECT_EQ(o.sharpenThreshold, 0);
    EXPECT_EQ(o.watermarkOn, 0);
    EXPECT_EQ(o.zoomSmoothness, 0);
    EXPECT_EQ(o.reservedValue, 0);
    EXPECT_EQ(o.filmGrainSeed, 0u); // each job draws its own
    EXPECT_EQ(o.reservedTail, 0);   // Get clears the whole record

    // Starts from the defaults and changes several fields, the reserved ones among them, to show
    // that Set keeps those values too.
    ScaleGlobalOptions changed = o;
    changed.size = 12345; // ignored by Set
    changed.filmGrainAmount = 77;
    changed.sharpenAmount = 1.5;
    changed.zoomSmoothness = 30;
    changed.reservedValue = 9;
    changed.reservedImageType = 4;
    ASSERT_EQ(ScaleSetGlobalOptions(&changed), 0);
    ScaleGlobalOptions back;
    ASSERT_EQ(ScaleGetGlobalOptions(&back), 0);
    // Get reports the real size whatever was passed to Set, so the expected record needs 96 again
    // before the bytes are compared.
    changed.size = 96;
    EXPECT_EQ(std::memcmp(&changed, &back, sizeof back), 0);
    // The options are shared by the whole process; without restoring them, tests that run later
    // would start from these changed values.
    ASSERT_EQ(ScaleSetGlobalOptions(&o), 0);

    EXPECT_EQ(ScaleGetGlobalOptions(nullptr), kScaleErrNullPointer);
    EXPECT_EQ(ScaleSetGlobalOptions(nullptr), kScaleErrNullPointer);
}

// ---------------------------------------------------------------------------
// Result codes
// ---------------------------------------------------------------------------

TEST(ScaleResultCodes, HandlesAndNullPointers) {
    LogCapture log;
    EXPECT_EQ(ScaleCreate(nullptr), kScaleErrNullPointer);
    // The expected text stops at the colon before the line number, so moving code within
    // scale_api.cpp does not break the test.
    EXPECT_TRUE(log.contains("error -18000 at scale_api.cpp:"));

    // A number that no create call returned. Each function taking a handle has to answer with an
    // error code for it.
    const ScaleHandle bogus = 0x1234567800ull;
    ScaleParameterRecord p = GoodParams();
    ScaleRunRecord r{};
    r.size = sizeof r;
    EXPECT_EQ(ScaleSetup(bogus, &p), kScaleErrBadHandle);
    EXPECT_EQ(ScaleRun(bogus, &r, 0), kScaleErrBadHandle);
    EXPECT_EQ(ScaleFinish(bogus), kScaleErrBadHandle);
    EXPECT_EQ(ScaleDestroy(bogus), kScaleErrBadHandle);

    ScaleHandle h = 0;
    ASSERT_EQ(ScaleCreate(&h), 0);
    EXPECT_EQ(ScaleSetup(h, nullptr), kScaleErrNullPointer);
    EXPECT_EQ(ScaleRun(h, nullptr, 0), kScaleErrNullPointer);
    ASSERT_EQ(ScaleDestroy(h), 0);
    // A destroyed job's handle designates nothing any more.
    EXPECT_EQ(ScaleSetup(h, &p), kScaleErrBadHandle);
    // Destroying twice is reported as a bad handle, just as for a number that never was one.
    EXPECT_EQ(ScaleDestroy(h), kScaleErrBadHandle);
}

TEST(ScaleResultCodes, SetupChecks) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing. Each one edits a
        // fresh valid record, so the expected code belongs to that single change.
        void (*change)(ScaleParameterRecord&);
        int32_t expected;
    };
    const Case cases[] = {
        {"accepted", [](ScaleParameterRecord&) {}, 0},
        {"size one short", [](ScaleParameterRecord& p) { p.size -= 1; }, kScaleErrBadSize},
        {"source width 0", [](ScaleParameterRecord& p) { p.srcWidth = 0; }, kScaleErrEmptyArea},
        {"source height negative", [](ScaleParameterRecord& p) { p.srcHeight = -5; }, kScaleErrEmptyArea},
        {"destination height 0", [](ScaleParameterRecord& p) { p.dstHeight = 0; }, kScaleErrEmptyArea},
        {"destination width negative", [](ScaleParameterRecord& p) { p.dstWidth = -1; }, kScaleErrEmptyArea},
        {"format 23", [](ScaleParameterRecord& p) { p.mode = 0x2117; }, kScaleErrBadMode},
        {"row order 3", [](ScaleParameterRecord& p) { p.mode = 0x2300; }, kScaleErrBadMode},
        {"layout 3", [](ScaleParameterRecord& p) { p.mode = 0x3100; }, kScaleErrBadMode},
        {"layout 4", [](ScaleParameterRecord& p) { p.mode = 0x4100; }, kScaleErrBadMode},
        {"dithered RGB5 output", [](ScaleParameterRecord& p) { p.mode = 0x210B; }, 0},
        {"dithered index output without palette", [](ScaleParameterRecord& p) { p.mode = 0x210D; },
         kScaleErrPalette},
        {"index without palette", [](ScaleParameterRecord& p) { p.mode = 0x210C; }, kScaleErrPalette},
        {"palette kind 3",
         [](ScaleParameterRecord& p) {
             // Static because the record keeps a pointer to the data, and ScaleSetup reads the
             // record after the lambda has returned.
             static uint8_t data[4 + 4 * 4] = {};
             p.mode = 0x210C;
             p.palette = {4, 3, data, 0, nullptr};
         },
         kScaleErrPalette},
        {"palette of 300 entries",
         [](ScaleParameterRecord& p) {
             // Room for all 300 entries, so the refusal is about the count and not about a buffer
             // that is too short.
             static uint8_t data[4 + 4 * 300] = {};
             p.mode = 0x210C;
             p.palette = {300, 0, data, 0, nullptr};
         },
         kScaleErrPalette},
        {"too many extra planes", [](ScaleParameterRecord& p) { p.extraPlanes = 30; }, kScaleErrBadMode},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own job, so no state from a refused set-up can influence the next
        // one.
        ScaleHandle h = 0;
        ASSERT_EQ(ScaleCreate(&h), 0);
        ScaleParameterRecord p = GoodParams();
        c.change(p);
        EXPECT_EQ(ScaleSetup(h, &p), c.expected);
        // Only an accepted set-up has a job to finish; destroying is needed in both cases.
        if (c.expected == 0) {
            EXPECT_EQ(ScaleFinish(h), 0);
        }
        EXPECT_EQ(ScaleDestroy(h), 0);
    }
}

TEST(ScaleResultCodes, RunChecks) {
    LogCapture log;
    ScaleHandle h = 0;
    ASSERT_EQ(ScaleCreate(&h), 0);
    ScaleParameterRecord p = GoodParams();
    ASSERT_EQ(ScaleSetup(h, &p), 0);
    // Buffers without padding for the 100 x 80 source and 150 x 120 destination, which makes the
    // strides 300 and 450 bytes.
    std::vector<uint8_t> src(100 * 80 * 3), dst(150 * 120 * 3);
    void* sb[1] = {src.data()};
    void* db[1] = {dst.data()};
    int32_t ss[1] = {300}, ds[1] = {450};
    ScaleRunRecord good{};
    good.size = sizeof good;
    good.srcBuffers = sb;
    good.srcRowBytes = ss;
    good.dstBuffers = db;
    good.dstRowBytes = ds;
    good.runMode = 2;

    struct Case {
        const char* what;
        void (*change)(ScaleRunRecord&);
        int32_t expected;
    };
    const Case cases[] = {
        {"size", [](ScaleRunRecord& r) { r.size = 79; }, kScaleErrBadSize},
        {"source buffers", [](ScaleRunRecord& r) { r.srcBuffers = nullptr; }, kScaleErrNullPointer},
        {"destination buffers", [](ScaleRunRecord& r) { r.dstBuffers = nullptr; }, kScaleErrNullPointer},
        {"source strides", [](ScaleRunRecord& r) { r.srcRowBytes = nullptr; }, kScaleErrNullPointer},
        {"destination strides", [](ScaleRunRecord& r) { r.dstRowBytes = nullptr; }, kScaleErrNullPointer},
        {"paced run mode 0", [](ScaleRunRecord& r) { r.runMode = 0; }, kScaleErrBadMode},
        {"paced run mode 1", [](ScaleRunRecord& r) { r.runMode = 1; }, kScaleErrBadMode},
        {"run mode 3", [](ScaleRunRecord& r) { r.runMode = 3; }, kScaleErrBadMode},
    };
    // All cases use the same handle, and the valid run after the loop must still succeed. Together
    // they show that a refused record neither consumes the job nor leaves a lasting error.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Works on a copy, so the null pointers and bad values of one case do not reach the next.
        ScaleRunRecord r = good;
        c.change(r);
        EXPECT_EQ(ScaleRun(h, &r, 0), c.expected);
    }
    ScaleRunRecord r = good;
    EXPECT_EQ(ScaleRun(h, &r, 0), 0);
    EXPECT_EQ(r.percentDone, 100);
    // The run that completes the job clears the next source tile, so a caller cannot mistake old
    // coordinates for more work.
    EXPECT_EQ(std::vector<int32_t>(r.nextSrcTile, r.nextSrcTile + 4), std::vector<int32_t>(4, 0));
    EXPECT_EQ(ScaleFinish(h), 0);
    EXPECT_EQ(ScaleDestroy(h), 0);
    EXPECT_TRUE(log.contains("error -18014 at scale_manager.cpp:"));
}

TEST(ScaleResultCodes, DestroyWithoutFinishStopsWorkers) {
    // The first round destroys the job right after set-up, before anything has run; the second
    // does so after one tile, with the job still set up.
    for (int run = 0; run < 2; ++run) {
        ScaleHandle h = 0;
        ASSERT_EQ(ScaleCreateWithProcessors(&h, 4), 0);
        ScaleParameterRecord p = GoodParams();
        p.srcWidth = 900;
        p.tiled = 1;
        ASSERT_EQ(ScaleSetup(h, &p), 0);
        if (run) {
            // Set-up has filled in the largest tile sizes, so these buffers are enough for
            // whichever tile comes first. The data is arbitrary, as the pixels are not checked.
            std::vector<uint8_t> src(size_t(p.maxSrcTileWidth) * p.maxSrcTileHeight * 3);
            std::vector<uint8_t> dst(size_t(p.maxDstTileWidth + 64) * (p.maxDstTileHeight + 64) * 3);
            void* sb[1] = {src.data()};
            void* db[1] = {dst.data()};
            // The destination stride has to use the widened row of the allocation above, 64 pixels
            // beyond the largest tile.
            int32_t ss[1] = {p.maxSrcTileWidth * 3}, ds[1] = {(p.maxDstTileWidth + 64) * 3};
            ScaleRunRecord r{};
            r.size = sizeof r;
            r.srcBuffers = sb;
            r.srcRowBytes = ss;
            r.dstBuffers = db;
            r.dstRowBytes = ds;
            r.runMode = 2;
            ASSERT_EQ(ScaleRun(h, &r, 0), 0);
        }
        // No ScaleFinish: destroy must stop and join the workers itself.
        EXPECT_EQ(ScaleDestroy(h), 0);
    }
}

TEST(ScaleResultCodes, UnbuiltScalerIsRefusedNotFaked) {
    // A quality whose scaler cannot be made fails set-up with -18004 instead
    // of a job that writes nothing and reports success.
    ScaleHandle h = 0;
    ASSERT_EQ(ScaleCreate(&h), 0);
    ScaleParameterRecord p = GoodParams();
    p.quality = 7; // never a known quality on this job
    EXPECT_EQ(ScaleSetup(h, &p), kScaleErrNotMade);
    EXPECT_EQ(ScaleDestroy(h), 0);
}

// ---------------------------------------------------------------------------
// Job geometry
// ---------------------------------------------------------------------------

TEST(ScaleGeometry, StepKindsDoublingsFactorsAndMargins) {
    // An enlargement doubles until both sides reach the destination and then reduces by what is
    // left: 100 to 300 takes two doublings to 400 and a factor of 300 / 400 = 0.75. A pure
    // reduction has no doublings and its factor is simply destination over source.
    struct Case {
        int sw, sh, dw, dh, quality;
        int kind, doublings;
        float fx, fy;
        int margin;
    };
    const Case cases[] = {
        {100, 100, 50, 50, 16, kStepReduction, 0, 0.5f, 0.5f, 8},
        {100, 100, 300, 300, 16, kStepSingle, 2, 0.75f, 0.75f, 5},
        {100, 100, 120, 80, 16, kStepSingle, 1, 0.6f, 0.4f, 8},
        {100, 100, 200, 200, 16, kStepSingle, 1, 1.0f, 1.0f, 4},
        {1000, 1000, 20, 20, 16, kStepReduction, 0, 0.02f, 0.02f, 32},
        {100, 100, 101, 101, 16, kStepSingle, 1, 0.505f, 0.505f, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.sw << "x" << c.sh << " -> " << c.dw << "x" << c.dh);
        // Decodes the parameters on the manager directly, without buffers or runs, since just the
        // derived geometry is of interest.
        MultipleThreadedScaleManager job(1);
        ScaleParameterRecord p = GoodParams();
        p.srcWidth = c.sw;
        p.srcHeight = c.sh;
        p.dstWidth = c.dw;
        p.dstHeight = c.dh;
        p.quality = c.quality;
        ASSERT_EQ(job.DecodeParameters(p), 0);
        EXPECT_EQ(job.mStepKind, c.kind);
        EXPECT_EQ(job.mDoublings, c.doublings);
        EXPECT_FLOAT_EQ(job.mFactorH, c.fx);
        EXPECT_FLOAT_EQ(job.mFactorV, c.fy);
        EXPECT_EQ(job.mMargin, c.margin);
    }
}

TEST(ScaleGeometry, CoordinateRounding) {
    struct Case {
        int32_t value;
        int16_t exponent;
        int32_t shifted;
    };
    // Positive exponents multiply by powers of two. Negative ones divide with halves rounded
    // upward, also below zero: 5 becomes (5 + 1) / 2 = 3 and -5 becomes -4 / 2 = -2.
    for (const Case& c : {Case{5, 2, 20}, Case{5, -1, 3}, Case{4, -1, 2}, Case{-5, -1, -2}, Case{7, -2, 2}})
        EXPECT_EQ(ScaleShift(c.value, c.exponent), c.shifted) << c.value << " " << c.exponent;
    EXPECT_EQ(ScaleCoordinate(3, 1.5f), 5); // 4.5 + 0.5 truncated
    EXPECT_EQ(ScaleCoordinate(3, 0.5f), 1); // (3.5) x 0.5 truncated
    EXPECT_EQ(ScaleCoordinate(400, 0.75f), 300);
    // 3 x 0.5 = 1.5 goes up to 2 here, while ScaleCoordinate gives 1 for the same arguments.
    EXPECT_EQ(ScaleCoordinateCeil(3, 0.5f), 2);
}

TEST(ScaleGeometry, TiledProgressAndTileRectangles) {
    // 600 x 300 on one worker: tiles of 256, a 3 x 2 grid.
    Image src = MakeImage(600, 300, 3, 1, 1);
    Job j;
    j.code = 0;
    j.tiled = true;
    j.workers = 1;
    Outcome o = RunJob(j, src, 900, 450);
    ASSERT_EQ(o.runErr, 0);
    // Progress is the number of finished tiles out of six in whole percent, rounded down: 100 / 6
    // gives 16 and 500 / 6 gives 83.
    EXPECT_EQ(o.percents, (std::vector<int>{16, 33, 50, 66, 83, 100}));

    // Second tile: source starts 2M left of 256, destination at the mapped
    // 256 - M (M = 8 for factors 0.75: doublings 1, 900/1200).
    ASSERT_GE(o.dstTiles.size(), 2u);
    const int M = 5; // 4 / 0.75 + 0.5 -> 5
    // The tile edge is pulled back by the margin to 251, doubled to 502 and scaled by 0.75, which
    // lands on 376.
    EXPECT_EQ(o.dstTiles[1][0], ScaleCoordinate((256 - M) * 2, 0.75f));
    // Destination tiles abut and cover the destination exactly once.
    std::vector<int> cover(900 * 450, 0);
    // Counts how often each destination pixel is covered, so a gap shows as 0 and an overlap as 2.
    for (auto& t : o.dstTiles)
        for (int y = t[1]; y < t[1] + t[3]; ++y)
            for (int x = t[0]; x < t[0] + t[2]; ++x)
                cover[size_t(y) * 900 + x]++;
    EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; }));
}

TEST(ScaleGeometry, CellsCoverTheDestinationOnce) {
    // An enlargement, a reduction and a strip one row high, whose second cell is a single column
    // wide if cells are 256 across.
    for (auto [sw, sh, dw, dh] :
         {std::array<int, 4>{600, 300, 900, 450}, std::array<int, 4>{777, 513, 300, 200},
          std::array<int, 4>{257, 1, 2000, 7}}) {
        MultipleThreadedScaleManager job(3);
        ScaleParameterRecord p = GoodParams();
        p.srcWidth = sw;
        p.srcHeight = sh;
        p.dstWidth = dw;
        p.dstHeight = dh;
        ASSERT_EQ(job.DecodeParameters(p), 0);
        // Cells of 256 x 256 laid over the source area. Their borders are moved and mapped below
        // to see whether the destination pieces still fit together.
        SimplePartitioner cells(256, 256);
        cells.SetArea(job.mSourceArea);
        std::vector<int> cover(size_t(dw) * dh, 0);
        const int M = job.mMargin;
        for (uint32_t i = 0; i < cells.Count(); ++i) {
            // Inner borders move left or up by the margin, while borders on the picture's edge
            // stay. Two neighbours move their common border by the same amount, for example from
            // 256 to 251 with a margin of 5, so both map it to the same destination coordinate.
            Rect C = cells.Partition(i), D = C;
            if (C.left) D.left -= M;
            if (C.top) D.top -= M;
            if (C.right != sw) D.right -= M;
            if (C.bottom != sh) D.bottom -= M;
            D = job.MapToDestination(D);
            for (int y = D.top; y < D.bottom; ++y)
                for (int x = D.left; x < D.right; ++x)
                    cover[size_t(y) * dw + x]++;
        }
        EXPECT_TRUE(std::all_of(cover.begin(), cover.end(), [](int n) { return n == 1; }))
            << sw << "x" << sh << " -> " << dw << "x" << dh;
    }
}

// ---------------------------------------------------------------------------
// Every format, layout, row order, tiling and worker count
// ---------------------------------------------------------------------------

class ScaleFormats : public ::testing::TestWithParam<Format> {};

// Under the sanitizers the same matrix runs on a smaller image (still several
// cells and tiles) and, under ThreadSanitizer, only enlarging: the reduction
// path adds nothing there that concerns threads.
#if defined(__SANITIZE_THREAD__)
constexpr int kMatrixWidth = 300, kMatrixHeight = 260;
const std::vector<std::pair<int, int>> kMatrixSizes = {{450, 390}};
#elif defined(__SANITIZE_ADDRESS__)
// Both sides are a little over 256, so the picture is still split in each direction.
constexpr int kMatrixWidth = 300, kMatrixHeight = 260;
const std::vector<std::pair<int, int>> kMatrixSizes = {{450, 390}, {125, 104}};
#else
constexpr int kMatrixWidth = 600, kMatrixHeight = 300;
const std::vector<std::pair<int, int>> kMatrixSizes = {{900, 450}, {250, 120}};
#endif

// One plain job, with separate planes, top-down rows, no tiles and one worker, is the reference;
// each other combination must reproduce it exactly. The loops also repeat the reference
// combination itself, which checks that a job is repeatable.
TEST_P(ScaleFormats, EveryLayoutOrderTilingAndWorkerCountGivesTheSameImage) {
    const Format f = GetParam();
    for (int extras : {0, 1}) {
        const int components = f.colorComponents + extras;
        // The seed changes with the format and the number of extra planes, which shifts the
        // texture from one case to another.
        Image src = MakeImage(kMatrixWidth, kMatrixHeight, components, f.bytes, f.code + extras);
        for (auto [dw, dh] : kMatrixSizes) {
            Job base;
            base.code = f.code;
            base.colors = f.colorComponents;
            base.extras = extras;
            base.bytes = f.bytes;
            // Extra planes have the colour depth here, which matters just for layout 0, where they
            // are stored apart from the colours.
            base.extraBytes = f.bytes;
            base.layout = 1;
            Outcome ref = RunJob(base, src, dw, dh);
            ASSERT_EQ(ref.setupErr, 0);
            ASSERT_EQ(ref.runErr, 0);
            // The result is the image resized, not left-over buffer bytes:
            // every plane keeps its mean within a few percent.
            for (int c = 0; c < components; ++c) {
                // Needed because the comparisons below would also succeed if each job failed in
                // the same way, for instance by leaving its output untouched.
                double a = 0, b = 0;
                for (uint16_t v : src.planes[c])
                    a += v;
                for (uint16_t v : ref.result.planes[c])
                    b += v;
                a /= src.planes[c].size();
                b /= ref.result.planes[c].size();
                // The tolerance is 3 percent of the full range, 7.65 for 8-bit samples and about
                // 1966 for 16-bit ones.
                EXPECT_NEAR(a, b, (f.bytes == 1 ? 255.0 : 65535.0) * 0.03) << f.name << " plane " << c;
            }
            for (int layout : {0, 1, 2})
                for (bool bottomUp : {false, true})
                    for (bool tiled : {false, true})
                        for (uint32_t workers : {1u, 3u}) {
                            // Separate extra planes are 8-bit beside 16-bit colour (but
                            // 16-bit beside 16-bit grey).
                            if (layout == 0 && extras && f.bytes == 2 && f.code != 21) continue;
                            SCOPED_TRACE(::testing::Message()
                                         << f.name << " extras " << extras << " layout " << layout
                                         << (bottomUp ? " bottom-up" : " top-down") << (tiled ? " tiled" : "")
                                         << " workers " << workers << " -> " << dw << "x" << dh);
                            // Copies the reference job and changes just layout, row order, tiling
                            // and workers, none of which may influence the samples.
                            Job j = base;
                            j.layout = layout;
                            j.bottomUp = bottomUp;
                            j.tiled = tiled;
                            j.workers = workers;
                            Outcome o = RunJob(j, src, dw, dh);
                            ASSERT_EQ(o.setupErr, 0);
                            ASSERT_EQ(o.runErr, 0);
                            EXPECT_TRUE(o.result == ref.result);
                        }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllFormats, ScaleFormats, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<Format>& i) { return std::string(i.param.name); });

TEST(ScaleImages, ConstantStaysConstantAndChannelsStayApart) {
    // A flat CMYK image with different values per ink: every ink comes out
    // with its own value, whatever the layout.
    for (int layout : {0, 1, 2}) {
        // MakeImage merely supplies the shape; its samples are overwritten with one value per ink
        // below.
        Image src = MakeImage(300, 280, 4, 1, 0);
        // Four clearly different values, so inks that are swapped or mixed cannot give the
        // expected result.
        const uint16_t inks[4] = {10, 90, 170, 250};
        for (int c = 0; c < 4; ++c)
            std::fill(src.planes[c].begin(), src.planes[c].end(), inks[c]);
        Job j;
        j.code = 16;
        j.colors = 4;
        j.layout = layout;
        j.workers = 2;
        // Neither side grows by a whole factor, 777 / 300 and 333 / 280, so the samples really
        // pass through interpolation. Filter weights that do not add up to one would shift the
        // flat value.
        Outcome o = RunJob(j, src, 777, 333);
        ASSERT_EQ(o.runErr, 0);
        for (int c = 0; c < 4; ++c)
            EXPECT_TRUE(std::all_of(o.result.planes[c].begin(), o.result.planes[c].end(),
                                    [&](uint16_t v) { return v == inks[c]; }))
                << "ink " << c << " layout " << layout;
    }
}

TEST(ScaleImages, InterleavedAlphaIsScaledAsAnExtraPlane) {
    // Format 4 (RGBA) in the separate layout keeps alpha inside the pixel but
    // scales it as its own plane: the same bytes as RGB plus one extra plane
    // fully interleaved.
    Image src = MakeImage(400, 300, 4, 1, 3);
    Job rgbPlusExtra;
    rgbPlusExtra.code = 0;
    rgbPlusExtra.colors = 3;
    rgbPlusExtra.extras = 1;
    rgbPlusExtra.layout = 2;
    rgbPlusExtra.workers = 2;
    Outcome expected = RunJob(rgbPlusExtra, src, 600, 450);
    ASSERT_EQ(expected.runErr, 0);

    // Keeps the packing, three colours and one extra plane in a 4-byte pixel; the format code and
    // the layout in the mode word are what differ.
    Job rgba = rgbPlusExtra;
    rgba.code = 4;
    rgba.modeLayout = 0;
    Outcome o = RunJob(rgba, src, 600, 450);
    ASSERT_EQ(o.runErr, 0);
    EXPECT_TRUE(o.result == expected.result);
}

TEST(ScaleResultCodes, NoWorkerMeansNoJob) {
    ScaleHandle h = 0;
    // Creating a job with no processors succeeds; the lack of workers is reported by set-up.
    ASSERT_EQ(ScaleCreateWithProcessors(&h, 0), 0);
    ScaleParameterRecord p = GoodParams();
    EXPECT_EQ(ScaleSetup(h, &p), kScaleErrNoWorker);
    EXPECT_EQ(ScaleDestroy(h), 0);
}

TEST(ScaleImages, FailingWorkerErrorSticks) {
    // A filter that fails on its cell: the run returns its code, and every
    // later run returns the same code before looking at its record.
    struct FailingFilter : FilterCopier {
        int32_t ApplyFilter(const ImageView&, const ImageView&) override { return kScaleErrNoPaletteEntry; }
    };
    // The current options are saved so that sharpening is switched on for this one set-up.
    ScaleGlobalOptions o, saved;
    ScaleGetGlobalOptions(&saved);
    o = saved;
    // With sharpening on, set-up gives each worker a sharpening filter, which is the place where
    // the failing one is put in.
    o.sharpenOn = 1;
    ScaleSetGlobalOptions(&o);
    ScaleHandle h = 0;
    ASSERT_EQ(ScaleCreateWithProcessors(&h, 2), 0);
    ScaleParameterRecord p = GoodParams();
    p.srcWidth = 600;
    // The result is kept and checked after the options are restored. An ASSERT here would leave
    // the test on failure with sharpening still on for the tests that follow.
    const int32_t setup = ScaleSetup(h, &p);
    // The job took its own copy of the options at set-up: switching
    // sharpening off now does not change it.
    ScaleSetGlobalOptions(&saved);
    ASSERT_EQ(setup, 0);
    MultipleThreadedScaleManager* job = ScaleHandleToManager(h);
    ASSERT_NE(job, nullptr);
    // The filter is replaced for each worker, because which of them handles a given cell is not
    // fixed. This happens before the first run, so no cell has been filtered yet.
    for (uint32_t i = 0; i < job->WorkerCount(); ++i) {
        ScaleComponent* c = job->Component(i);
        ASSERT_NE(c, nullptr);
        // The old filter has to be deleted here, as its only use is through the pointer being
        // overwritten. The new one is left in the component for the job to release.
        delete c->sharpenFilter;
        c->sharpenFilter = new FailingFilter;
    }
    // Sized for the changed source width of 600 with the 80 rows from GoodParams, in unpadded
    // RGB8.
    std::vector<uint8_t> src(600 * 80 * 3), dst(size_t(p.dstWidth) * p.dstHeight * 3);
    void* sb[1] = {src.data()};
    void* db[1] = {dst.data()};
    int32_t ss[1] = {600 * 3}, ds[1] = {p.dstWidth * 3};
    ScaleRunRecord r{};
    r.size = sizeof r;
    r.srcBuffers = sb;
    r.srcRowBytes = ss;
    r.dstBuffers = db;
    r.dstRowBytes = ds;
    r.runMode = 2;
    const int32_t first = ScaleRun(h, &r, 0);
    EXPECT_EQ(first, kScaleErrNoPaletteEntry);
    r.size = 1; // not looked at: the stored error comes first
    EXPECT_EQ(ScaleRun(h, &r, 0), first);
    // A job that has failed is still closed in the usual order, and both calls must report success
    // instead of the stored error.
    EXPECT_EQ(ScaleFinish(h), 0);
    EXPECT_EQ(ScaleDestroy(h), 0);
}
