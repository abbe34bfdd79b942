// The panorama stitcher (VXEffectsPanorama.h) on tiles cut from a generated
// textured scene, side by side with a given overlap and each with its own
// exposure gain:
//   half     the half-size stitch (a fresh match) against a bare
//            cv::Stitcher::stitch (panorama mode) of the same images;
//   full     the full-size stitch reusing the half-size match against a
//            full-size stitch from scratch;
//   success  the share of tile sets that stitch, over overlaps of 10 to 50 %
//            and gains up to +-30 %;
//   crop     the crop's share of the filled part's bounding rectangle.
// Usage: panobench [--tiles 6] [--mp 6] (megapixels a tile) [--runs 3]
//                  [--full-only 1] (only the full-size stitches)

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching.hpp>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include "benchstats.h"
#include "vx/effects/VXEffectsPanorama.h"
#include "vx/imaging/VXImage.h"

namespace {

cv::Mat makeScene(int w, int h, unsigned seed) {
    cv::Mat scene(h, w, CV_8UC3);
    std::mt19937 rng(seed);
    cv::randu(scene, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::GaussianBlur(scene, scene, cv::Size(0, 0), 2.0);
    for (int i = 0; i < w * h / 3000; ++i) {
        // Braces and one draw per declarator: the same scene from every
        // compiler (the order of a call's arguments is the compiler's).
        const cv::Point c{int(rng() % w), int(rng() % h)};
        const cv::Scalar colour{double(rng() % 256), double(rng() % 256), double(rng() % 256)};
        if (i % 2) {
            const int radius = 4 + int(rng() % 40), thickness = int(rng() % 3) - 1;
            cv::circle(scene, c, radius, colour, thickness);
        } else {
            const cv::Point size{5 + int(rng() % 50), 5 + int(rng() % 30)};
            cv::rectangle(scene, c, c + size, colour, -1);
        }
    }
    return scene;
}

// `count` tiles of `tw` x `th` with `overlap` (0 ... 1) between neighbours,
// each brightened or darkened by up to `gain`.
std::vector<cv::Mat> cutTiles(const cv::Mat& scene, int count, int tw, int th, double overlap, double gain) {
    std::vector<cv::Mat> tiles;
    const int step = int(tw * (1.0 - overlap));
    for (int i = 0; i < count; ++i) {
        cv::Mat tile;
        const double g = 1.0 + gain * ((i % 3) - 1);
        scene(cv::Rect(i * step, 0, tw, th)).convertTo(tile, CV_8UC3, g);
        tiles.push_back(tile);
    }
    return tiles;
}

VXImageRef vxOf(const cv::Mat& bgr) {
    VXImageRef image = nullptr;
    VXImageCreateWithParams2(VXRect{0, 0, bgr.cols, bgr.rows}, 8, 3, kVXColorSpaceRGB, 0, kVXImageInterleaved,
                             &image);
    for (int y = 0; y < bgr.rows; ++y)
        for (int x = 0; x < bgr.cols; ++x)
            for (int p = 0; p < 3; ++p)
                *VXImageGetSamplePointer(image, x, y, p) = bgr.at<cv::Vec3b>(y, x)[2 - p];
    return image;
}

std::vector<cv::Mat> halved(const std::vector<cv::Mat>& tiles) {
    std::vector<cv::Mat> out;
    for (const cv::Mat& t : tiles) {
        cv::Mat h;
        cv::resize(t, h, cv::Size(t.cols / 2, t.rows / 2), 0, 0, cv::INTER_AREA);
        out.push_back(h);
    }
    return out;
}

struct Owned {
    std::vector<VXImageOwner> owners;
    std::vector<VXImageRef> refs;
    explicit Owned(const std::vector<cv::Mat>& mats) {
        for (const cv::Mat& m : mats) {
            owners.emplace_back(vxOf(m));
            refs.push_back(owners.back().get());
        }
    }
};

// A fresh stitch; the handle is handed back for reuse (released by the
// caller) when `keep` is given.
VXResult stitch(const std::vector<VXImageRef>& images, float scale, VXEffectsPanoramaRef* keep,
                VXImageOwner* out, int32_t projection = kVXPanoramaProjectionSpherical,
                int32_t* usedProjection = nullptr) {
    int32_t state = -1;
    VXEffectsPanoramaRef handle = keep ? *keep : nullptr;
    if (keep && *keep) state = 0;
    const VXResult err =
        VXEffectsPanoramaCreate(images, &projection, &state, scale, out->out(), &handle, nullptr);
    if (usedProjection) *usedProjection = projection;
    if (keep)
        *keep = handle;
    else
        VXEffectsPanoramaRelease(handle);
    return err;
}

} // namespace

int main(int argc, char** argv) {
    const int tiles = benchstats::argValue(argc, argv, "--tiles", 6);
    const int mp = benchstats::argValue(argc, argv, "--mp", 6);
    const int runs = benchstats::argValue(argc, argv, "--runs", 3);
    const bool fullOnly = benchstats::argValue(argc, argv, "--full-only", 0) != 0;
    // Tiles of `mp` megapixels in 3:2 portrait, 30 % overlap.
    const int th = int(std::sqrt(mp * 1e6 * 1.5)), tw = th * 2 / 3;
    const cv::Mat scene = makeScene(int(tw * (1 + (tiles - 1) * 0.7)) + 8, th, 3);
    const std::vector<cv::Mat> full = cutTiles(scene, tiles, tw, th, 0.3, 0.1);
    const std::vector<cv::Mat> half = halved(full);
    const Owned fullImages(full), halfImages(half);

    if (!fullOnly) {
        // The same model as the stitcher's panorama mode (spherical); the
        // automatic type also tries the flat model when the cameras span
        // little, as tiles of one flat scene do.
        const double ours = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            stitch(halfImages.refs, 1.0f, nullptr, &out);
        });
        const double automatic = benchstats::medianTime(runs, [&] {
            VXImageOwner out;
            stitch(halfImages.refs, 1.0f, nullptr, &out, kVXPanoramaProjectionAuto);
        });
        const double theirs = benchstats::medianTime(runs, [&] {
            cv::Ptr<cv::Stitcher> s = cv::Stitcher::create(cv::Stitcher::PANORAMA);
            cv::Mat pano;
            s->stitch(half, pano);
        });
        std::printf("%d tiles of %d MP (%dx%d), 30 %% overlap\n", tiles, mp, tw, th);
        std::printf(
            "half-size stitch  %.2f s (automatic type %.2f s)  bare cv::Stitcher %.2f s  ratio %.2f\n", ours,
            automatic, theirs, ours / theirs);
    }

    // Save at 100 %: a half-size match (the automatic type as the dialog
    // starts, then the flat model), the same photos at full size with that
    // match, against a stitch of the full-size photos from scratch with the
    // model the match used (a scratch stitch that fails is said, not timed
    // against).
    double coverage = 0.0;
    for (const int32_t asked : {int32_t(kVXPanoramaProjectionAuto), int32_t(kVXPanoramaProjectionCollage)}) {
        VXEffectsPanoramaRef handle = nullptr;
        VXImageOwner first;
        int32_t model = asked;
        if (stitch(halfImages.refs, 1.0f, &handle, &first, asked, &model)) {
            std::printf("the half-size stitch failed\n");
            VXEffectsPanoramaRelease(handle);
            continue;
        }
        VXResult reuseErr = 0;
        const double reuse = benchstats::medianTime(1, [&] {
            VXImageOwner out;
            reuseErr = stitch(fullImages.refs, 2.0f, &handle, &out, model);
        });
        if (asked == kVXPanoramaProjectionAuto) {
            VXImageOwner crop;
            VXEffectsPanoramaCreateCrop(handle, crop.out());
            coverage = crop ? double(VXImageGetWidth(crop)) * VXImageGetHeight(crop) /
                                  (double(VXImageGetWidth(first)) * 2 * VXImageGetHeight(first) * 2)
                            : 0.0;
        }
        VXEffectsPanoramaRelease(handle);
        VXResult scratchErr = 0;
        const double scratch = benchstats::medianTime(1, [&] {
            VXImageOwner out;
            scratchErr = stitch(fullImages.refs, 1.0f, nullptr, &out, model);
        });
        const char* modelName = model == kVXPanoramaProjectionCollage ? "collage" : "spherical";
        if (reuseErr || scratchErr)
            std::printf(
                "full-size stitch (%s) reusing the match %.2f s (code %d)  from scratch %.2f s (code %d): "
                "no ratio\n",
                modelName, reuse, int(reuseErr), scratch, int(scratchErr));
        else
            std::printf("full-size stitch (%s) reusing the match %.2f s  from scratch %.2f s  ratio %.2f\n",
                        modelName, reuse, scratch, reuse / scratch);
    }
    std::printf("crop coverage of the bounding rectangle %.3f\n", coverage);
    if (fullOnly) return 0;

    // Success over overlaps and gains, on small tiles.
    std::printf("\noverlap  gain  stitched\n");
    for (double overlap : {0.1, 0.2, 0.3, 0.4, 0.5}) {
        for (double gain : {0.0, 0.15, 0.3}) {
            int ok = 0;
            const int sets = 4;
            for (int k = 0; k < sets; ++k) {
                const cv::Mat small = makeScene(2600, 600, 100 + k);
                const Owned set(cutTiles(small, 4, 400, 600, overlap, gain));
                VXImageOwner out;
                ok += stitch(set.refs, 1.0f, nullptr, &out) == 0 ? 1 : 0;
            }
            std::printf("%6.0f %% %4.0f %%  %d of %d\n", overlap * 100, gain * 100, ok, sets);
            std::fflush(stdout);
        }
    }
    std::printf("peak memory %.0f MiB\n", benchstats::peakMiB());
    return 0;
}
