// Lens corrections: the lensfun database's makers, models and matches; a
// grid bent by the database's own distortion model comes out straight, a
// flat field darkened by its vignetting comes out flat, an unknown lens
// changes nothing, and without a database every answer is empty.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "scratch_folder.h"
#include "simd_test_support.h"
#include "vx/rawprocessing/VXLumoraLens.h"

namespace {

// Owns one image handle, null until grey, like or a test's own make fills it; the destructor
// releases it. Hand it on by pointer or reference: a copy would carry the same handle and release
// it a second time.
struct Img {
    VXImageRef image = nullptr;
    ~Img() {
        if (image) VXImageRelease(image);
    }
};

// The base query of these tests: a lens the database knows, at the 10 mm end of its range. Tests
// change single fields of it, so a different answer can be traced to the field they changed.
VXLumoraLensQuery wideZoom() {
    VXLumoraLensQuery q;
    q.cameraMaker = "Canon";
    q.cameraModel = "Canon EOS 650D";
    q.lensMaker = "Canon";
    q.lensModel = "Canon EF-S 10-22mm f/3.5-4.5 USM";
    q.data.focalLength = 10;
    q.data.fNumber = 8;
    return q;
}

// A grey 16-bit picture; `fill(x, y)` gives each pixel's value.
template <typename F> void grey(Img* out, int32_t w, int32_t h, F fill) {
    // ASSERT_* returns from the enclosing function and so compiles only in one that returns void;
    // that is why the picture comes back through `out`.
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
    // The cast comes first so that the product is formed in size_t and not in 32 bits. Each pixel
    // gets one value in all three samples; `fill` has to stay within 0 ... 65535, as the
    // conversion to uint16_t wraps.
    std::vector<uint16_t> px(size_t(w) * h * 3);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < 3; ++c)
                px[(size_t(y) * w + x) * 3 + c] = uint16_t(fill(x, y));
    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1, px.data(), 0, 0), kVXNoErr);
}

// Takes the second of every three interleaved samples, so it fits only 16-bit images of three
// planes, as grey and like make them. The result is row by row: pixel (x, y) is at y * width + x.
std::vector<uint16_t> green(VXImageRef image) {
    const VXRect b = VXImageGetBounds(image);
    std::vector<uint16_t> px(size_t(b.width) * b.height * 3), g(size_t(b.width) * b.height);
    VXImageRead2(image, b, 0, -1, px.data(), 0, 0);
    for (size_t i = 0; i < g.size(); ++i)
        g[i] = px[i * 3 + 1];
    return g;
}

// Takes over only the bounds of `of`. The new image has 16 bits and three planes whatever `of`
// has, and its pixels are left for the correction to write.
void like(VXImageRef of, Img* out) {
    ASSERT_EQ(VXImageCreateWithParams2(VXImageGetBounds(of), 16, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                                       &out->image),
              kVXNoErr);
}

// The most a dark vertical line near x0 strays from its mean position over
// the middle rows (the centroid of darkness in each row).
double lineWander(const std::vector<uint16_t>& g, int32_t w, int32_t h, int32_t x0) {
    std::vector<double> centres;
    // A twentieth of the height is left out at the top and at the bottom: of 800 rows, 40 to 759
    // are measured.
    for (int32_t y = h / 20; y < h - h / 20; ++y) {
        double sum = 0, weight = 0;
        for (int32_t x = x0 - 12; x <= x0 + 12; ++x) {
            // A background of 56000 is above 50000 and weighs nothing, a line of 8000 weighs
            // 42000. Values between them, at a resampled edge, weigh in part, which gives the
            // centroid its fraction of a pixel.
            const double dark = std::max(0.0, 50000.0 - g[size_t(y) * w + x]);
            sum += dark * x;
            weight += dark;
        }
        // A row with no darkness in the window has no centroid; taking it in would divide zero by
        // zero.
        if (weight > 0) centres.push_back(sum / weight);
    }
    double mean = 0;
    for (double c : centres)
        mean += c;
    // The divisor is at least 1, so an empty list gives a mean of 0 and a wander of 0.
    mean /= std::max<size_t>(1, centres.size());
    double worst = 0;
    for (double c : centres)
        worst = std::max(worst, std::fabs(c - mean));
    return worst;
}

} // namespace

TEST(Lens, TheDatabaseListsAndMatches) {
    std::vector<std::string> makers, models;
    ASSERT_EQ(VXLumoraCreateLensMakersList(&makers), kVXNoErr);
    EXPECT_NE(std::find(makers.begin(), makers.end(), "Canon"), makers.end());
    EXPECT_TRUE(std::is_sorted(makers.begin(), makers.end()));
    ASSERT_EQ(VXLumoraCreateLensModelsList("Canon", &models), kVXNoErr);
    EXPECT_NE(std::find(models.begin(), models.end(), "Canon EF-S 10-22mm f/3.5-4.5 USM"), models.end());
    std::string lens;
    float crop = 0;
    ASSERT_TRUE(VXLumoraGetLensMatch2(wideZoom(), &lens, &crop));
    EXPECT_EQ(lens, "Canon EF-S 10-22mm f/3.5-4.5 USM");
    // Camera and lens are both of the APS-C format, whose crop factor with this maker is about
    // 1.6.
    EXPECT_GT(crop, 1.5f);
    VXLumoraLensQuery unknown = wideZoom();
    unknown.lensModel = "Nobody's 7mm f/0.5 Dream";
    EXPECT_FALSE(VXLumoraGetLensMatch2(unknown, &lens, &crop));
}

TEST(Lens, ABentGridComesOutStraight) {
    // The lines are three pixels wide and centred on 20, 60, 100 and so on up to 1180 (1180 % 40 =
    // 20), so columns 20 and 1180 below are the outermost lines of the grid.
    const int32_t w = 1200, h = 800;
    Img grid;
    // Vertical lines (their rows' centroids are what is measured).
    grey(&grid, w, h, [](int32_t x, int32_t) { return x % 40 >= 19 && x % 40 <= 21 ? 8000 : 56000; });
    Img bent, straight;
    like(grid.image, &bent);
    like(grid.image, &straight);
    bool applied = false;
    // With true the call puts the lens's distortion into the picture, with false it takes it out.
    // Running one after the other needs no photo from a real lens.
    ASSERT_EQ(
        VXLumoraCorrectLens(grid.image, bent.image, wideZoom(), kVXLumoraCorrectDistortion, true, &applied),
        kVXNoErr);
    ASSERT_TRUE(applied);
    ASSERT_EQ(VXLumoraCorrectLens(bent.image, straight.image, wideZoom(), kVXLumoraCorrectDistortion, false,
                                  &applied),
              kVXNoErr);
    ASSERT_TRUE(applied);
    const std::vector<uint16_t> b = green(bent.image), s = green(straight.image);
    // A line near the edge: bent by the lens, straight after the correction.
    EXPECT_LT(lineWander(green(grid.image), w, h, 20), 0.01);
    // Guards the checks after it: if the first call had bent nothing, the line would be straight
    // at the end without any correction.
    EXPECT_GT(lineWander(b, w, h, 20), 1.0);
    EXPECT_LT(lineWander(s, w, h, 20), 0.5);
    EXPECT_LT(lineWander(s, w, h, 1180), 0.5);
}

// Distortion alone reads the input's samples where they lie; corrected in
// place, the photo is first decoded whole. Both roads give the same bytes
// for 8 and 16 bits, with and without transparency, and lateral chromatic
// aberration too, on every kernel path (the portable loops' bytes).
TEST(Lens, CorrectingInPlaceGivesTheSameBytes) {
    const int32_t w = 240, h = 160;
    for (int32_t depth : {8, 16})
        for (int32_t planes : {3, 4})
            for (int32_t flags : {int32_t(kVXLumoraCorrectDistortion),
                                  int32_t(kVXLumoraCorrectDistortion | kVXLumoraCorrectTCA)}) {
                const size_t n = size_t(w) * h * size_t(planes);
                std::vector<uint16_t> px(n);
                // The hashed part varies strongly from sample to sample, so a sample fetched from
                // a wrong place shows. The column adds a slope. The largest sum is 59999 + 239 *
                // 20 = 64779, which still fits 16 bits.
                for (size_t i = 0; i < n; ++i)
                    px[i] = uint16_t((i * 2654435761u >> 7) % 60000 + (i / size_t(planes)) % size_t(w) * 20);
                std::vector<uint8_t> px8(n);
                for (size_t i = 0; i < n; ++i)
                    px8[i] = uint8_t(px[i] >> 8);
                auto make = [&](Img* out) {
                    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, w, h}, depth, planes, kVXColorSpaceRGB,
                                                       planes == 4 ? 1 : 0, kVXImageInterleaved, &out->image),
                              kVXNoErr);
                    // The cast to const void* gives both arms of the conditional a common type;
                    // the two buffers' pointers have none otherwise.
                    ASSERT_EQ(VXImageWrite2(out->image, VXRect{0, 0, w, h}, 0, -1,
                                            depth == 16 ? static_cast<const void*>(px.data()) : px8.data(), 0,
                                            0),
                              kVXNoErr);
                };
                // Widens 8-bit samples to 16 bits without scaling, so that one vector type serves
                // the comparisons at both depths.
                auto read = [&](VXImageRef image) {
                    std::vector<uint16_t> v(n);
                    if (depth == 16) {
                        VXImageRead2(image, VXRect{0, 0, w, h}, 0, -1, v.data(), 0, 0);
                    } else {
                        std::vector<uint8_t> v8(n);
                        VXImageRead2(image, VXRect{0, 0, w, h}, 0, -1, v8.data(), 0, 0);
                        std::copy(v8.begin(), v8.end(), v.begin());
                    }
                    return v;
                };
                // Set in the first walk over the kernel paths, on the one called "portable". The
                // bytes are known only when that walk is over, hence a second walk that compares
                // every path with them.
                std::vector<uint16_t> portable;
                stng::testing::ForEachKernelPath([&](const char* path) {
                    Img photo, other, inPlace;
                    make(&photo);
                    make(&other);
                    // Made anew for each path, because the correction in place overwrites its own
                    // input.
                    make(&inPlace);
                    bool applied = false;
                    ASSERT_EQ(
                        VXLumoraCorrectLens(photo.image, other.image, wideZoom(), flags, false, &applied),
                        kVXNoErr);
                    ASSERT_TRUE(applied);
                    ASSERT_EQ(
                        VXLumoraCorrectLens(inPlace.image, inPlace.image, wideZoom(), flags, false, &applied),
                        kVXNoErr);
                    ASSERT_TRUE(applied);
                    const std::vector<uint16_t> a = read(other.image), b = read(inPlace.image);
                    EXPECT_EQ(a, b) << depth << " bits, " << planes << " planes, flags " << flags;
                    EXPECT_NE(a, px) << "the lens moved nothing";
                    if (std::string(path) == "portable") portable = a;
                });
                // The portable path runs last.
                stng::testing::ForEachKernelPath([&](const char*) {
                    Img photo, other;
                    make(&photo);
                    make(&other);
                    bool applied = false;
                    ASSERT_EQ(
                        VXLumoraCorrectLens(photo.image, other.image, wideZoom(), flags, false, &applied),
                        kVXNoErr);
                    EXPECT_EQ(read(other.image), portable)
                        << depth << " bits, " << planes << " planes, flags " << flags;
                });
            }
}

// The source positions of a lens setting and size are kept for the next
// correction of the same: a repeated correction gives the first one's bytes,
// and another size or focal length is not given the kept positions.
TEST(Lens, ARepeatedCorrectionGivesTheFirstOnesBytes) {
    struct Case {
        int32_t w, h;
        float focal;
    };
    // Against the first case, the second changes only the size, the third only the focal length,
    // and the fourth nothing.
    const Case cases[] = {{240, 160, 10}, {200, 150, 10}, {240, 160, 14}, {240, 160, 10}};
    auto correct = [](const Case& c) {
        Img photo, out;
        // The remainder never comes into play: the largest sum is 239 * 97 + 159 * 61 = 32882. The
        // picture is thus a plain slope in both directions, and any shift of the sampling changes
        // values.
        grey(&photo, c.w, c.h, [](int32_t x, int32_t y) { return (x * 97 + y * 61) % 50000 + 4000; });
        like(photo.image, &out);
        VXLumoraLensQuery q = wideZoom();
        q.data.focalLength = c.focal;
        bool applied = false;
        EXPECT_EQ(VXLumoraCorrectLens(photo.image, out.image, q, kVXLumoraCorrectDistortion, false, &applied),
                  kVXNoErr);
        EXPECT_TRUE(applied);
        return green(out.image);
    };
    std::vector<std::vector<uint16_t>> fresh;
    for (const Case& c : cases) {
        // Inside the loop, so that every case is computed from nothing; these results are the
        // measure for the second loop.
        VXLumoraSetLensDatabaseFolderForTesting(""); // nothing kept
        fresh.push_back(correct(c));
    }
    // Cases 0 and 2 have the same size, so the vectors are equally long and only the focal length
    // can make them differ.
    EXPECT_NE(fresh[0], fresh[2]) << "another focal length bends otherwise";
    // Nothing is reset from here on. Case 0 follows the equal case 3 of the loop above, case 1
    // follows another size, case 2 another size and focal length, case 3 another focal length
    // alone.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(std::to_string(cases[i].w) + " x " + std::to_string(cases[i].h) + " at " +
                     std::to_string(cases[i].focal) + " mm");
        EXPECT_EQ(correct(cases[i]), fresh[i]); // after the previous case
        EXPECT_EQ(correct(cases[i]), fresh[i]); // after itself
    }
}

TEST(Lens, AVignettedFlatFieldComesOutFlat) {
    const int32_t w = 300, h = 200;
    Img flat;
    grey(&flat, w, h, [](int32_t, int32_t) { return 40000; });
    Img dark, fixed;
    like(flat.image, &dark);
    like(flat.image, &fixed);
    VXLumoraLensQuery q = wideZoom();
    q.lensModel = "Canon EF 50mm f/1.8 II";
    q.cameraModel = "Canon EOS 5D Mark III";
    q.data.focalLength = 50;
    // Wide open, where a lens darkens its corners most.
    q.data.fNumber = 1.8f;
    bool applied = false;
    ASSERT_EQ(VXLumoraCorrectLens(flat.image, dark.image, q, kVXLumoraCorrectVignetting, true, &applied),
              kVXNoErr);
    ASSERT_TRUE(applied);
    ASSERT_EQ(VXLumoraCorrectLens(dark.image, fixed.image, q, kVXLumoraCorrectVignetting, false, &applied),
              kVXNoErr);
    const std::vector<uint16_t> d = green(dark.image), f = green(fixed.image);
    // Index 0 is the top left corner; the centre is at 100 * 300 + 150 = 30150.
    EXPECT_LT(d[0], d[size_t(h / 2) * w + w / 2] * 0.9); // the corner darkened
    const auto [lo, hi] = std::minmax_element(f.begin(), f.end());
    // The spread is taken relative to the brightest pixel: with a peak of 40000, darkest and
    // brightest may lie less than 400 apart.
    EXPECT_LT(double(*hi - *lo) / *hi, 0.01);
}

TEST(Lens, AnUnknownLensOrNoDatabaseChangesNothing) {
    Img photo;
    // Varies along both axes and stays at or below 6 * 1000 + 47 * 300 = 20100, so moved or
    // rescaled pixels would show in the comparison.
    grey(&photo, 64, 48, [](int32_t x, int32_t y) { return 1000 * (x % 7) + 300 * y; });
    Img out;
    like(photo.image, &out);
    VXLumoraLensQuery unknown = wideZoom();
    unknown.lensModel = "Nobody's 7mm f/0.5 Dream";
    // Starts as true so that the false expected below has to come from the call.
    bool applied = true;
    ASSERT_EQ(VXLumoraCorrectLens(photo.image, out.image, unknown, kVXLumoraCorrectAll, false, &applied),
              kVXNoErr);
    EXPECT_FALSE(applied);
    EXPECT_EQ(green(out.image), green(photo.image));

    // An empty folder stands for a missing or damaged database.
    const std::string scratch = scalora_test::scratchFolder("vx-lens");
    ASSERT_FALSE(scratch.empty());
    const char* folder = scratch.c_str();
    VXLumoraSetLensDatabaseFolderForTesting(folder);
    // Filled beforehand, to show that the call empties the list even when it has nothing to put
    // in.
    std::vector<std::string> makers{"x"};
    EXPECT_EQ(VXLumoraCreateLensMakersList(&makers), kVXNoErr);
    EXPECT_TRUE(makers.empty());
    EXPECT_FALSE(VXLumoraGetLensMatch2(wideZoom(), nullptr, nullptr));
    applied = true;
    ASSERT_EQ(VXLumoraCorrectLens(photo.image, out.image, wideZoom(), kVXLumoraCorrectAll, false, &applied),
              kVXNoErr);
    EXPECT_FALSE(applied);
    // The folder setting outlasts the calls and this test, so it is put back before the folder
    // goes; the last check shows that matches are found again.
    VXLumoraSetLensDatabaseFolderForTesting("");
    rmdir(folder);
    EXPECT_TRUE(VXLumoraGetLensMatch2(wideZoom(), nullptr, nullptr));
}
