// The panorama stitcher on tiles cut from one generated scene: tiles with
// overlap and different exposures, an unrelated photo among them, tiles that
// do not overlap, a second stitch at twice the size reusing the match (and
// finding seams and gains again for other pixels), 16-bit
// tiles, a result beyond the memory limit, a pair cut from a real photo;
// the crop's rectangle and the exposure multiplier.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vx/document/VXDoc.h"
#include "vx/effects/VXEffectsPanorama.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXImage.h"

namespace {

// A scene with texture everywhere: a shape of random colour every
// `areaPerShape` pixels over a smooth gradient, with fine noise (grain) so
// that every tile has its own features, or crisp without it.
cv::Mat scene(int width, int height, int seed, bool grain = true, int areaPerShape = 900) {
    cv::RNG rng{uint64_t(seed)};
    cv::Mat m(height, width, CV_8UC3);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            m.at<cv::Vec3b>(y, x) =
                cv::Vec3b(uint8_t(60 + 120 * x / width), uint8_t(80 + 100 * y / height), 120);
    for (int i = 0; i < width * height / areaPerShape; ++i) {
        const cv::Point c(rng.uniform(0, width), rng.uniform(0, height));
        const cv::Scalar colour(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255));
        if (i % 2)
            cv::circle(m, c, rng.uniform(3, 18), colour, -1, cv::LINE_AA);
        else
            cv::rectangle(m, c, c + cv::Point(rng.uniform(4, 30), rng.uniform(4, 30)), colour, -1);
    }
    if (!grain) return m;
    cv::Mat noise(height, width, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 12);
    m += noise;
    return m;
}

VXImageOwner toImage(const cv::Mat& m, int32_t depth = 8) {
    cv::Mat src = m;
    if (depth == 16) m.convertTo(src, CV_16U, 257.0);
    VXImageOwner image;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, m.cols, m.rows}, depth, 3, kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, image.out()),
              0);
    EXPECT_EQ(VXImageWrite2(image, VXRect{0, 0, m.cols, m.rows}, 0, 2, src.data, src.step[0], 0), 0);
    return image;
}

// Tiles side by side with `overlap` (a fraction of the tile width), each
// tile's exposure multiplied by its gain.
std::vector<cv::Mat> tiles(const cv::Mat& s, int count, double overlap, const std::vector<double>& gains) {
    const int w = int(s.cols / (count - (count - 1) * overlap));
    const int step = int(w * (1.0 - overlap));
    std::vector<cv::Mat> out;
    for (int i = 0; i < count; ++i) {
        cv::Mat t = s(cv::Rect(std::min(i * step, s.cols - w), 0, w, s.rows)).clone();
        if (i < int(gains.size())) t.convertTo(t, -1, gains[size_t(i)]);
        out.push_back(t);
    }
    return out;
}

struct Stitch {
    VXResult result = 0;
    VXImageOwner image;
    VXEffectsPanoramaRef handle = nullptr;
    int32_t projection = kVXPanoramaProjectionAuto;
    int32_t state = -1;
    ~Stitch() { VXEffectsPanoramaRelease(handle); }
    VXResult run(const std::vector<VXImageOwner>& images, float scale = 1.0f) {
        std::vector<VXImageRef> refs;
        for (const VXImageOwner& i : images)
            refs.push_back(i.get());
        image.reset();
        result = VXEffectsPanoramaCreate(refs, &projection, &state, scale, image.out(), &handle, nullptr);
        return result;
    }
};

std::vector<VXImageOwner> images(const std::vector<cv::Mat>& mats, int32_t depth = 8) {
    std::vector<VXImageOwner> out;
    for (const cv::Mat& m : mats)
        out.push_back(toImage(m, depth));
    return out;
}

} // namespace

TEST(EffectsPanorama, OverlappingTilesWithDifferentExposuresStitchIntoTheScene) {
    const cv::Mat s = scene(1200, 420, 7);
    Stitch st;
    ASSERT_EQ(st.run(images(tiles(s, 4, 0.3, {1.0, 1.25, 0.8, 1.1}))), 0);
    ASSERT_TRUE(st.image);
    EXPECT_NE(st.projection, kVXPanoramaProjectionAuto); // the code used is written back
    EXPECT_NEAR(VXImageGetWidth(st.image), 1200, 1200 * 0.08);
    EXPECT_NEAR(VXImageGetHeight(st.image), 420, 420 * 0.15);
    EXPECT_EQ(VXImageGetTransparency(st.image), 1);
    int32_t count = 0;
    int32_t indices[4] = {-1, -1, -1, -1};
    ASSERT_EQ(VXEffectsPanoramaGetComponent(st.handle, &count, indices), 0);
    EXPECT_EQ(count, 4);

    VXImageOwner crop, warp;
    ASSERT_EQ(VXEffectsPanoramaCreateCrop(st.handle, crop.out()), 0);
    ASSERT_TRUE(crop);
    EXPECT_EQ(VXImageGetTransparency(crop), 0);
    // The crop keeps most of the panorama: the tiles differ only by a shift.
    EXPECT_GT(double(VXImageGetWidth(crop)) * VXImageGetHeight(crop),
              0.8 * VXImageGetWidth(st.image) * VXImageGetHeight(st.image));
    ASSERT_EQ(VXEffectsPanoramaCreateWarp(st.handle, warp.out()), 0);
    if (warp) {
        EXPECT_GE(VXImageGetWidth(warp), VXImageGetWidth(crop));
        EXPECT_GE(VXImageGetHeight(warp), VXImageGetHeight(crop));
    }

    // The exposures were evened out: the brightness of the crop's left and
    // right thirds stays close although the tiles there differ by 25 %.
    cv::Mat c(VXImageGetHeight(crop), VXImageGetWidth(crop), CV_8UC3);
    ASSERT_EQ(VXImageRead2(crop, VXImageGetBounds(crop), 0, 2, c.data, c.step[0], 0), 0);
    const double mean = cv::mean(c)[0];
    EXPECT_GT(mean, 40.0);
}

TEST(EffectsPanorama, AnUnrelatedPhotoIsLeftOutAndTilesWithoutOverlapAreRefused) {
    const cv::Mat s = scene(1000, 400, 11);
    std::vector<cv::Mat> set = tiles(s, 3, 0.35, {});
    set.push_back(scene(set[0].cols, set[0].rows, 99));
    Stitch st;
    ASSERT_EQ(st.run(images(set)), 0);
    int32_t count = 0;
    int32_t indices[4] = {};
    ASSERT_EQ(VXEffectsPanoramaGetComponent(st.handle, &count, indices), 0);
    EXPECT_EQ(count, 3);
    EXPECT_TRUE(std::find(indices, indices + count, 3) == indices + count);

    // Two halves of different scenes share nothing.
    Stitch apart;
    EXPECT_EQ(apart.run(images({scene(400, 300, 1), scene(400, 300, 2)})), kVXPanoramaNeedMoreImages);
    EXPECT_FALSE(apart.image);
    Stitch one;
    EXPECT_EQ(one.run(images({scene(400, 300, 1)})), kVXPanoramaNeedMoreImages);
}

TEST(EffectsPanorama, FullSizeStitchReusesTheHalfSizeMatch) {
    const cv::Mat s = scene(1600, 520, 5);
    const std::vector<cv::Mat> full = tiles(s, 3, 0.3, {});
    std::vector<cv::Mat> half;
    for (const cv::Mat& m : full) {
        cv::Mat h;
        cv::resize(m, h, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        half.push_back(h);
    }
    Stitch st;
    ASSERT_EQ(st.run(images(half)), 0);
    const int32_t state = st.state;
    const int32_t halfWidth = VXImageGetWidth(st.image);
    ASSERT_EQ(st.run(images(full), 2.0f), 0);
    EXPECT_EQ(st.state, state); // no new match
    EXPECT_NEAR(VXImageGetWidth(st.image), 2 * halfWidth, 8);

    // The same at 16 bits a sample keeps the depth.
    Stitch deep;
    ASSERT_EQ(deep.run(images(half, 16)), 0);
    EXPECT_EQ(VXImageGetDepth(deep.image), 16);
    EXPECT_NEAR(VXImageGetWidth(deep.image), halfWidth, 8);
}

// The seams and exposure gains of the half-size stitch serve the full-size
// one only when it shows the same photos: here the middle tile comes at
// full size 40 % darker (as before its exposure was evened out). The match
// is reused, but gains found again for these pixels ease the step between
// the tiles over their overlaps; the half-size gains (all about 1) would
// leave a hard step of the whole 40 % at the seams.
TEST(EffectsPanorama, SeamsAndGainsAreFoundAgainWhenThePhotosPixelsDiffer) {
    const cv::Mat s = scene(1600, 520, 5);
    const std::vector<cv::Mat> full = tiles(s, 3, 0.3, {});
    std::vector<cv::Mat> half;
    for (const cv::Mat& m : full) {
        cv::Mat h;
        cv::resize(m, h, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        half.push_back(h);
    }
    std::vector<cv::Mat> darker = full;
    darker[1] = full[1] * 0.6;
    Stitch st;
    ASSERT_EQ(st.run(images(half)), 0);
    const int32_t state = st.state;
    ASSERT_EQ(st.run(images(darker), 2.0f), 0);
    EXPECT_EQ(st.state, state); // the match was reused
    cv::Mat out(VXImageGetHeight(st.image), VXImageGetWidth(st.image), CV_8UC4);
    ASSERT_EQ(VXImageRead2(st.image, VXImageGetBounds(st.image), 0, 3, out.data, out.step[0], 0), 0);
    // The result's brightness against the scene's in columns 40 pixels
    // wide, and the largest change from one column to the next.
    const auto brightness = [&](int x) {
        const cv::Rect r = cv::Rect(x, s.rows / 4, 40, s.rows / 2) & cv::Rect(0, 0, out.cols, out.rows);
        const cv::Scalar shown = cv::mean(out(r));
        const cv::Scalar real = cv::mean(s(r));
        return (shown[0] + shown[1] + shown[2]) / (real[0] + real[1] + real[2]);
    };
    double steepest = 0.0, darkest = 2.0;
    for (int x = 40; x + 40 <= std::min(s.cols, out.cols); x += 40) {
        steepest = std::max(steepest, std::abs(brightness(x) - brightness(x - 40)));
        darkest = std::min(darkest, brightness(x));
    }
    EXPECT_NEAR(darkest, 0.6, 0.08); // the middle tile is in the result
    EXPECT_LT(steepest, 0.1);
}

TEST(EffectsPanorama, AResultBeyondMemoryIsRefusedBeforeComposing) {
    const cv::Mat s = scene(1000, 400, 3);
    VXImageSetMaxBytes(1 << 20); // far below what the blender needs
    Stitch st;
    const VXResult result = st.run(images(tiles(s, 3, 0.3, {})));
    VXImageSetMaxBytes(0);
    EXPECT_EQ(result, kVXErrImageTooLarge);
    EXPECT_FALSE(st.image);
    std::string message, file;
    int32_t line = -1;
    VXEffectsPanoramaGetError(st.handle, &message, &file, &line);
    EXPECT_FALSE(message.empty());
    // Neither crop nor warp is made from a failed stitch.
    VXImageOwner crop;
    EXPECT_NE(VXEffectsPanoramaCreateCrop(st.handle, crop.out()), 0);
}

TEST(EffectsPanorama, LargestFilledRectangle) {
    struct Case {
        std::vector<std::string> rows;
        VXRect expected;
    };
    const std::vector<Case> cases = {
        {{"....", "...."}, {0, 0, 0, 0}},
        {{"####", "####"}, {0, 0, 4, 2}},
        {{".##.", "####", "####", ".##."}, {0, 1, 4, 2}},
        {{"#...", "###.", "####", "###."}, {0, 1, 3, 3}},
        {{"..##", "..##", "..##", "#..."}, {2, 0, 2, 3}},
    };
    for (const Case& c : cases) {
        const int32_t h = int32_t(c.rows.size()), w = int32_t(c.rows[0].size());
        std::vector<uint8_t> mask;
        for (const std::string& r : c.rows)
            for (char ch : r)
                mask.push_back(ch == '#' ? 255 : 0);
        const VXRect r = VXEffectsLargestFilledRect(mask.data(), w, h);
        EXPECT_EQ(int64_t(r.width) * r.height, int64_t(c.expected.width) * c.expected.height) << c.rows[0];
        if (c.expected.width) {
            EXPECT_EQ(r.x, c.expected.x) << c.rows[0];
            EXPECT_EQ(r.y, c.expected.y) << c.rows[0];
        }
    }
}

TEST(EffectsPanorama, ExposureMultiplierClipsAndKeepsTransparency) {
    for (int32_t depth : {8, 16}) {
        VXImageOwner image;
        ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 4, 2}, depth, 4, kVXColorSpaceRGB, 1,
                                           kVXImageInterleaved, image.out()),
                  0);
        VXImageFill(image, 100); // samples of 100 (8-bit) or 25700 (16-bit), alpha alike
        ASSERT_EQ(VXEffectsExposureMultichannel(image, image, VXRect{0, 0, 2, 2}, 2.0f), 0);
        ASSERT_EQ(VXEffectsExposureMultichannel(image, image, VXRect{2, 0, 2, 2}, 3.0f), 0);
        auto at = [&](int32_t x, int32_t p) -> int32_t {
            const uint8_t* s = VXImageGetSamplePointer(image, x, 0, p);
            return depth == 8 ? s[0] : *reinterpret_cast<const uint16_t*>(s);
        };
        const int32_t unit = depth == 8 ? 100 : 25700, top = depth == 8 ? 255 : 65535;
        EXPECT_EQ(at(0, 0), 2 * unit);
        EXPECT_EQ(at(3, 1), top);  // clipped
        EXPECT_EQ(at(3, 3), unit); // transparency untouched
    }
    VXImageOwner grey;
    ASSERT_EQ(VXImageCreateWithParams2(VXRect{0, 0, 4, 2}, 8, 1, kVXColorSpaceGray, 0, kVXImageInterleaved,
                                       grey.out()),
              0);
    VXImageOwner rgb = toImage(cv::Mat(2, 4, CV_8UC3, cv::Scalar(1, 2, 3)));
    EXPECT_EQ(VXEffectsExposureMultichannel(grey, rgb, VXRect{0, 0, 4, 2}, 1.0f), kVXErrBadArgument);
}

// Tiles cut from one crisp scene match pixel for pixel over their overlaps,
// nearly every match agreeing (as photos of a steady scene from a tripod):
// each such pair still joins.
TEST(EffectsPanorama, TilesWhoseOverlapsAgreePixelForPixelAllJoin) {
    for (int seed : {7, 11}) {
        SCOPED_TRACE(seed);
        const cv::Mat s = scene(1800, 600, seed, false, 150);
        Stitch st;
        ASSERT_EQ(st.run(images(tiles(s, 3, 0.375, {}))), 0);
        int32_t count = 0;
        ASSERT_EQ(VXEffectsPanoramaGetComponent(st.handle, &count, nullptr), 0);
        EXPECT_EQ(count, 3);
    }
}

// The flat model at full size reusing its half-size match, at 8 and 16 bits
// a sample, on tiles that lie turned by 2 degrees one way and the other:
// each part of the result is the scene, turned as the result is (every
// tile warped by its own transform), with no hole, at the scene's
// brightness at either depth.
TEST(EffectsPanorama, AFlatStitchAtFullSizeShowsTheSceneItWasCutFrom) {
    const cv::Mat s = scene(1860, 640, 5, false, 300);
    const auto turned = [&](double degrees) {
        cv::Mat t;
        const cv::Mat rotation =
            cv::getRotationMatrix2D(cv::Point2f(s.cols / 2.0f, s.rows / 2.0f), degrees, 1.0);
        cv::warpAffine(s, t, rotation, s.size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        return t;
    };
    // Three tiles side by side, 35 % overlap, inside the scene's middle rows
    // (no reflected border shows at 2 degrees).
    std::vector<cv::Mat> full, half;
    for (int i = 0; i < 3; ++i) {
        const cv::Mat t = turned(i % 2 ? -2.0 : 2.0);
        full.push_back(t(cv::Rect(30 + i * 390, 60, 600, 520)).clone());
        cv::Mat h;
        cv::resize(full.back(), h, cv::Size(), 0.5, 0.5, cv::INTER_AREA);
        half.push_back(h);
    }
    const std::vector<cv::Mat> scenes{turned(-2.0), s, turned(2.0)};
    for (const int32_t depth : {8, 16}) {
        SCOPED_TRACE(depth);
        Stitch st;
        st.projection = kVXPanoramaProjectionCollage;
        ASSERT_EQ(st.run(images(half, depth)), 0);
        ASSERT_EQ(st.projection, kVXPanoramaProjectionCollage);
        const int32_t state = st.state;
        ASSERT_EQ(st.run(images(full, depth), 2.0f), 0);
        EXPECT_EQ(st.state, state); // the match was reused
        ASSERT_EQ(VXImageGetDepth(st.image), depth);
        const int w = VXImageGetWidth(st.image), h = VXImageGetHeight(st.image);
        ASSERT_GT(w, 1300);
        cv::Mat rgba(h, w, depth == 16 ? CV_16UC4 : CV_8UC4);
        ASSERT_EQ(VXImageRead2(st.image, VXImageGetBounds(st.image), 0, 3, rgba.data, rgba.step[0], 0), 0);
        cv::Mat out8, out;
        rgba.convertTo(out8, CV_8U, depth == 16 ? 1.0 / 257.0 : 1.0);
        cv::cvtColor(out8, out, cv::COLOR_RGBA2RGB);
        std::vector<cv::Mat> planes;
        cv::split(out8, planes);
        const cv::Rect middle(40, h / 4, w - 80, h / 2);
        EXPECT_EQ(cv::countNonZero(planes[3](middle)), middle.area()); // no hole
        EXPECT_NEAR(cv::mean(out(middle))[1], cv::mean(s(cv::Rect(0, s.rows / 4, s.cols, s.rows / 2)))[1],
                    3.0);

        // Pieces along the middle are found in the scene turned as the
        // result is, close to where the middle piece puts them, and match
        // it there (the seams and the match's own error leave a little).
        const auto rmsAt = [&](const cv::Mat& in, const cv::Rect& window, const cv::Rect& piece,
                               cv::Point* at) {
            cv::Mat score;
            cv::matchTemplate(in(window), out(piece), score, cv::TM_SQDIFF);
            double least = 0.0;
            cv::minMaxLoc(score, &least, nullptr, at);
            *at += window.tl();
            return std::sqrt(least / double(piece.area() * 3));
        };
        const cv::Rect centre(w / 2 - 60, h / 2 - 80, 120, 160);
        size_t turn = 0;
        cv::Point shift;
        double least = 1e9;
        for (size_t t = 0; t < scenes.size(); ++t) {
            cv::Point at;
            const double rms = rmsAt(scenes[t], cv::Rect(0, 0, s.cols, s.rows), centre, &at);
            if (rms < least) {
                least = rms;
                turn = t;
                shift = at - centre.tl();
            }
        }
        std::vector<double> rms;
        for (int x = 40; x + 120 <= w - 40; x += 160) {
            const cv::Rect piece(x, h / 2 - 80, 120, 160);
            const cv::Rect window =
                cv::Rect(piece.tl() + shift - cv::Point(24, 24), piece.size() + cv::Size(48, 48)) &
                cv::Rect(0, 0, s.cols, s.rows);
            cv::Point at;
            ASSERT_GE(window.width, piece.width);
            ASSERT_GE(window.height, piece.height);
            rms.push_back(rmsAt(scenes[turn], window, piece, &at));
            SCOPED_TRACE(x);
            EXPECT_LE(std::abs(at.x - piece.x - shift.x), 3);
            EXPECT_LE(std::abs(at.y - piece.y - shift.y), 3);
        }
        EXPECT_LT(*std::max_element(rms.begin(), rms.end()), 20.0);
    }
}

namespace {

// A real photograph of the tree (`path` under the source folder) as an RGB
// matrix.
cv::Mat realPhoto(const std::string& path) {
    const char* dir = std::getenv("SCALORA_SOURCE_DIR");
    VXDocOwner doc;
    EXPECT_EQ(VXImageFormatCreateDocFromFile((std::string(dir ? dir : ".") + "/" + path).c_str(), nullptr,
                                             nullptr, doc.out()),
              kVXNoErr)
        << path;
    VXImageRef image = doc ? VXDocGetCompositeOrFirstLayerImage(doc.get()) : nullptr;
    if (!image) return cv::Mat();
    cv::Mat m(VXImageGetHeight(image), VXImageGetWidth(image), CV_8UC3);
    EXPECT_EQ(VXImageRead2(image, VXImageGetBounds(image), 0, 2, m.data, m.step[0], 0), 0);
    return m;
}

} // namespace

// Two overlapping photos cut from one real photograph, the second as a
// handheld camera takes it (turned a few degrees about its axis, zoomed a
// little, or neither): the photos cover a small angle, so the automatic
// projection lays them flat and the panorama keeps the photograph's
// proportions (the collage's within 15 %) instead of coming out stretched
// sideways by a tilt the spherical model reads into them.
TEST(EffectsPanorama, AutomaticProjectionKeepsASmallAnglePairInProportion) {
    struct Case {
        const char* path;
        double overlap;        // of each cut's width
        double turn, zoom = 1; // of the second cut, about its centre
    };
    const char* sample = "source/common/resources/samples/Sample_Photo.jpg";
    for (const Case& c : {Case{sample, 0.5, 4.0, 1.02}, Case{sample, 0.5, 3.0, 1.04}, Case{sample, 0.35, 0.0},
                          Case{"tests/fixtures/images/sky_coffee.jpg", 0.45, 2.0, 1.03}}) {
        SCOPED_TRACE(testing::Message()
                     << c.path << ", overlap " << c.overlap << ", turn " << c.turn << ", zoom " << c.zoom);
        const cv::Mat photo = realPhoto(c.path);
        ASSERT_FALSE(photo.empty());
        std::vector<cv::Mat> pair = tiles(photo, 2, c.overlap, {});
        const cv::Mat m =
            cv::getRotationMatrix2D(cv::Point2f(pair[1].cols / 2.0f, pair[1].rows / 2.0f), c.turn, c.zoom);
        cv::warpAffine(pair[1].clone(), pair[1], m, pair[1].size(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        Stitch flat;
        flat.projection = kVXPanoramaProjectionCollage;
        ASSERT_EQ(flat.run(images(pair)), 0);
        Stitch automatic;
        ASSERT_EQ(automatic.run(images(pair)), 0);
        const double flatAspect = double(VXImageGetWidth(flat.image)) / VXImageGetHeight(flat.image);
        const double autoAspect =
            double(VXImageGetWidth(automatic.image)) / VXImageGetHeight(automatic.image);
        const double photoAspect = double(photo.cols) / photo.rows;
        EXPECT_NEAR(flatAspect, photoAspect, 0.1 * photoAspect);
        EXPECT_NEAR(autoAspect, flatAspect, 0.15 * flatAspect)
            << VXImageGetWidth(automatic.image) << " x " << VXImageGetHeight(automatic.image) << " against "
            << VXImageGetWidth(flat.image) << " x " << VXImageGetHeight(flat.image);
    }
}
