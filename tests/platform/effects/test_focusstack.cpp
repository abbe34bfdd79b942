// Focus fusion on frames of a generated scene, each sharp in its own band
// (the all-sharp scene is the known truth): the fused photo is closer to the
// truth than the best single frame, each photo's mask covers its band, the
// masks of a pixel sum to one, the layer masks composite to the same photo,
// and the threshold keeps the reference on flat ground.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vx/effects/VXEffectsFocusStack.h"
#include "vx/imaging/VXImage.h"

namespace {

cv::Mat truthScene(int w, int h) {
    cv::RNG rng{uint64_t(17)};
    cv::Mat m(h, w, CV_8UC3, cv::Scalar(110, 120, 130));
    for (int i = 0; i < w * h / 40; ++i) {
        const cv::Point c(rng.uniform(0, w), rng.uniform(0, h));
        cv::circle(m, c, rng.uniform(1, 4),
                   cv::Scalar(rng.uniform(0, 255), rng.uniform(0, 255), rng.uniform(0, 255)), -1);
    }
    return m;
}

// Frame i of n is the truth in its horizontal band and blurred elsewhere.
cv::Mat frame(const cv::Mat& truth, int i, int n) {
    cv::Mat blurred;
    cv::GaussianBlur(truth, blurred, cv::Size(0, 0), 3.0);
    const int band = truth.rows / n;
    truth.rowRange(i * band, i == n - 1 ? truth.rows : (i + 1) * band)
        .copyTo(blurred.rowRange(i * band, i == n - 1 ? truth.rows : (i + 1) * band));
    return blurred;
}

VXImageOwner focusImage(const cv::Mat& m) {
    VXImageOwner image;
    EXPECT_EQ(VXImageCreateWithParams2(VXRect{0, 0, m.cols, m.rows}, 8, m.channels(),
                                       m.channels() == 1 ? kVXColorSpaceGray : kVXColorSpaceRGB, 0,
                                       kVXImageInterleaved, image.out()),
              0);
    EXPECT_EQ(VXImageWrite2(image, VXRect{0, 0, m.cols, m.rows}, 0, -1, m.data, m.step[0], 0), 0);
    return image;
}

cv::Mat focusMat(VXImageRef image) {
    cv::Mat m(VXImageGetHeight(image), VXImageGetWidth(image), CV_8UC(VXImageGetNumPlanes(image)));
    EXPECT_EQ(VXImageRead2(image, VXImageGetBounds(image), 0, -1, m.data, m.step[0], 0), 0);
    return m;
}

std::vector<VXImageRef> refs(const std::vector<VXImageOwner>& v) {
    std::vector<VXImageRef> out;
    for (const VXImageOwner& o : v)
        out.push_back(o.get());
    return out;
}

} // namespace

TEST(EffectsFocusStack, FusionBeatsEveryFrameAndEachMaskCoversItsBand) {
    const int n = 4;
    const cv::Mat truth = truthScene(240, 240);
    std::vector<VXImageOwner> frames;
    double bestSingle = 0.0;
    for (int i = 0; i < n; ++i) {
        const cv::Mat f = frame(truth, i, n);
        bestSingle = std::max(bestSingle, cv::PSNR(f, truth));
        frames.push_back(focusImage(f));
    }
    VXEffectsFocusParams params;
    params.threshold = 0.0f;
    VXImageOwner segments;
    ASSERT_EQ(VXEffectsFocusSegments(refs(frames), params, segments.out()), 0);
    std::vector<VXImageOwner> masks;
    ASSERT_EQ(VXEffectsFocusMasks(segments, n, params.feather, &masks), 0);
    ASSERT_EQ(masks.size(), size_t(n));

    cv::Mat sum(240, 240, CV_32S, cv::Scalar(0));
    for (int i = 0; i < n; ++i) {
        const cv::Mat m = focusMat(masks[size_t(i)]);
        cv::Mat m32;
        m.convertTo(m32, CV_32S);
        sum += m32;
        // The middle of photo i's band is photo i's.
        const int band = 240 / n;
        const cv::Mat inner = m(cv::Rect(20, i * band + band / 4, 200, band / 2));
        EXPECT_GT(cv::mean(inner)[0], 200.0) << "photo " << i;
    }
    double lo = 0, hi = 0;
    cv::minMaxLoc(sum, &lo, &hi);
    EXPECT_EQ(lo, 255.0);
    EXPECT_EQ(hi, 255.0);

    VXImageOwner fused;
    ASSERT_EQ(VXEffectsFocusBlend(refs(frames), refs(masks), fused.out()), 0);
    const double psnr = cv::PSNR(focusMat(fused), truth);
    EXPECT_GT(psnr, bestSingle + 6.0) << "fused " << psnr << " best frame " << bestSingle;

    // The layer masks composited bottom up with the normal blend give the
    // fused photo again (within rounding).
    std::vector<VXImageOwner> layerMasks;
    ASSERT_EQ(VXEffectsFocusLayerMasks(refs(masks), &layerMasks), 0);
    cv::Mat composite;
    focusMat(frames[0]).convertTo(composite, CV_32FC3);
    for (int i = 1; i < n; ++i) {
        cv::Mat layer, m;
        focusMat(frames[size_t(i)]).convertTo(layer, CV_32FC3);
        focusMat(layerMasks[size_t(i)]).convertTo(m, CV_32F, 1.0 / 255.0);
        cv::Mat m3;
        cv::merge(std::vector<cv::Mat>{m, m, m}, m3);
        composite = layer.mul(m3) + composite.mul(cv::Scalar::all(1.0) - m3);
    }
    cv::Mat composite8;
    composite.convertTo(composite8, CV_8UC3);
    EXPECT_GT(cv::PSNR(composite8, focusMat(fused)), 40.0);
}

TEST(EffectsFocusStack, ThresholdKeepsTheReferenceOnFlatGroundAndBadInputIsRefused) {
    // Frame 0 has sharp detail on the left and faint noise on the flat
    // right half; frame 1 (the reference) is the same blurred, and flat on
    // the right. With a threshold the right half stays the reference's,
    // without one the noise wins it for frame 0.
    const cv::Mat truth = truthScene(128, 64);
    cv::Mat a = truth.clone(), b;
    cv::GaussianBlur(truth, b, cv::Size(0, 0), 3.0);
    a(cv::Rect(64, 0, 64, 64)).setTo(cv::Scalar(128, 128, 128));
    b(cv::Rect(64, 0, 64, 64)).setTo(cv::Scalar(128, 128, 128));
    cv::RNG rng{uint64_t(3)};
    cv::Mat noise(64, 64, CV_8UC3);
    rng.fill(noise, cv::RNG::UNIFORM, 0, 3);
    a(cv::Rect(64, 0, 64, 64)) += noise;
    std::vector<VXImageOwner> frames;
    frames.push_back(focusImage(a));
    frames.push_back(focusImage(b));
    VXEffectsFocusParams params;
    params.reference = 1;
    params.despeckle = 0;
    for (float threshold : {0.0f, 0.1f}) {
        params.threshold = threshold;
        VXImageOwner segments;
        ASSERT_EQ(VXEffectsFocusSegments(refs(frames), params, segments.out()), 0);
        const cv::Mat seg = focusMat(segments);
        EXPECT_LT(cv::mean(seg(cv::Rect(8, 8, 48, 48)))[0], 30.0) << threshold; // the detail is frame 0's
        const double right = cv::mean(seg(cv::Rect(72, 8, 48, 48)))[0];
        if (threshold > 0)
            EXPECT_EQ(right, 255.0); // all the reference's
        else
            EXPECT_LT(right, 128.0); // the noise's
    }
    VXImageOwner segments;

    // Frames of different sizes, no frames, and a mask count out of range.
    frames.push_back(focusImage(cv::Mat(32, 32, CV_8UC1, cv::Scalar(1))));
    EXPECT_EQ(VXEffectsFocusSegments(refs(frames), params, segments.out()), kVXErrBadArgument);
    EXPECT_EQ(VXEffectsFocusSegments({}, params, segments.out()), kVXErrBadArgument);
    std::vector<VXImageOwner> masks;
    VXImageOwner seg = focusImage(cv::Mat(8, 8, CV_8UC1, cv::Scalar(0)));
    EXPECT_EQ(VXEffectsFocusMasks(seg, 0, 1.0f, &masks), kVXErrBadArgument);
}

// A frame that is darker than the others (edited down, or shot a stop
// under) still wins where it is the sharp one: sharpness is measured
// against the local brightness, so darkening does not read as blur.
TEST(EffectsFocusStack, ADarkerFrameStillWinsItsSharpBand) {
    const int n = 3;
    const cv::Mat truth = truthScene(240, 240);
    const int band = 240 / n;
    for (double gain : {0.5, 0.2}) {
        SCOPED_TRACE(gain);
        std::vector<VXImageOwner> frames;
        for (int i = 0; i < n; ++i) {
            // Slightly soft outside each frame's band.
            cv::Mat blurred;
            cv::GaussianBlur(truth, blurred, cv::Size(0, 0), 1.2);
            truth.rowRange(i * band, (i + 1) * band).copyTo(blurred.rowRange(i * band, (i + 1) * band));
            if (i == 1) blurred.convertTo(blurred, -1, gain);
            frames.push_back(focusImage(blurred));
        }
        VXEffectsFocusParams params;
        params.threshold = 0.0f;
        VXImageOwner segments;
        ASSERT_EQ(VXEffectsFocusSegments(refs(frames), params, segments.out()), 0);
        std::vector<VXImageOwner> masks;
        ASSERT_EQ(VXEffectsFocusMasks(segments, n, params.feather, &masks), 0);
        for (int i = 0; i < n; ++i) {
            const cv::Mat inner =
                focusMat(masks[size_t(i)])(cv::Rect(20, i * band + band / 4, 200, band / 2));
            EXPECT_GT(cv::mean(inner)[0], 200.0) << "photo " << i;
        }
    }
}
