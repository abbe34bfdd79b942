#include "vx/effects/VXEffectsPanorama.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <exception>
#include <memory>

#include <opencv2/core.hpp>
#include <opencv2/core/utility.hpp>
#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/stitching/detail/autocalib.hpp>
#include <opencv2/stitching/detail/blenders.hpp>
#include <opencv2/stitching/detail/camera.hpp>
#include <opencv2/stitching/detail/exposure_compensate.hpp>
#include <opencv2/stitching/detail/matchers.hpp>
#include <opencv2/stitching/detail/motion_estimators.hpp>
#include <opencv2/stitching/detail/seam_finders.hpp>
#include <opencv2/stitching/detail/util.hpp>
#include <opencv2/stitching/detail/warpers.hpp>
#include <opencv2/stitching/warpers.hpp>

#include "vx/core/VXLog.h"

namespace cvd = cv::detail;

struct VXEffectsPanorama {
    // What the matching found, in the units of the matched images scaled by
    // workScale (the resolution features were found at).
    int32_t projection = kVXPanoramaProjectionSpherical;
    int32_t generation = 0;
    double workScale = 1.0;
    std::vector<int> indices;
    std::vector<cv::Size> matchedSizes; // of every image given to the match
    std::vector<cvd::CameraParams> cameras;
    float warpedScale = 1.0f;
    // The spherical match's focal length in work units (0 without one) and
    // the last composition's result pixels per work unit.
    double angleFocal = 0.0;
    double composedAspect = 0.0;
    // The last composed result: RGB of the sources' depth and its filled mask.
    cv::Mat result;
    cv::Mat resultMask;
    int32_t depth = 8;
    // The seams and exposure gains found for the match of `seamsGeneration`
    // (on small copies, the same size whatever size the photos are given
    // at), with the small warped photos they were found on: a composition
    // of the same photos at another size takes them instead of finding them
    // again.
    int32_t seamsGeneration = -1;
    std::vector<cv::Mat> seamPhotos;
    std::vector<cv::Mat> seamMasks;
    std::vector<cv::Mat> seamGains;
    std::string errorMessage;
    std::string errorFile;
    int32_t errorLine = 0;
};

namespace {

// Feature matching runs at about 0.6 megapixels, seams at about 0.1 (the
// stitcher's own defaults: enough texture to match, little enough to stay
// fast), the composition at the size given.
constexpr double kRegistrationMegapixels = 0.6;
constexpr double kSeamMegapixels = 0.1;
// The matched points of a pair the camera adjustment weighs at most.
constexpr int kAdjustedInliers = 250;
// Two photos belong together when their match confidence reaches this.
constexpr float kConfidence = 1.0f;
// Photos whose centres lie closer than this (a fraction of the long side)
// are copies of one photo.
constexpr double kCopyShift = 0.1;
// A spherical model whose result is this many times larger than the photos
// together has gone astray (a pure sideways shift read as a rotation).
constexpr double kMaxAreaRatio = 4.0;
// Photos that together cover less than this angle (radians, about 34
// degrees: a normal lens's single view) are laid flat by the automatic
// choice: so little of the sphere is as good as flat, and photos taken by
// moving the camera (or turning it a little, handheld, with a touch of
// zoom) leave the spherical model free to read them as a steep tilt, which
// stretches the result sideways. Wider sweeps are spherical.
constexpr double kFlatFieldOfView = 0.6;

bool validImage(VXImageRef image) {
    return image && VXImageGetWidth(image) > 1 && VXImageGetHeight(image) > 1 &&
           (VXImageGetDepth(image) == 8 || VXImageGetDepth(image) == 16);
}

int32_t colourPlanes(VXImageRef image) {
    return VXImageGetNumPlanes(image) - VXImageGetTransparency(image);
}

// The colour samples of an image as an RGB matrix of its depth.
VXResult toMat(VXImageRef image, cv::Mat* out) {
    const int32_t w = VXImageGetWidth(image), h = VXImageGetHeight(image);
    const int32_t colours = colourPlanes(image);
    const bool sixteen = VXImageGetDepth(image) == 16;
    const VXRect bounds = VXImageGetBounds(image);
    if (colours >= 3) {
        out->create(h, w, sixteen ? CV_16UC3 : CV_8UC3);
        return VXImageRead2(image, bounds, 0, 2, out->data, out->step[0], 0);
    }
    cv::Mat grey(h, w, sixteen ? CV_16UC1 : CV_8UC1);
    if (VXResult err = VXImageRead2(image, bounds, 0, 0, grey.data, grey.step[0], 0)) return err;
    cv::cvtColor(grey, *out, cv::COLOR_GRAY2RGB);
    return 0;
}

cv::Mat to8(const cv::Mat& m) {
    if (m.depth() == CV_8U) return m;
    cv::Mat r;
    m.convertTo(r, CV_8U, 1.0 / 257.0);
    return r;
}

// An image of `rgb` (8U or 16U, three channels) with `mask` as its
// transparency plane (none without a mask).
VXResult fromMat(const cv::Mat& rgb, const cv::Mat* mask, VXImageRef* outImage) {
    const int32_t depth = rgb.depth() == CV_16U ? 16 : 8;
    const int32_t planes = mask ? 4 : 3;
    if (VXResult err = VXImageCheckDimensions(rgb.cols, rgb.rows, depth, planes)) return err;
    VXImageRef image = nullptr;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, rgb.cols, rgb.rows}, depth, planes,
                                                kVXColorSpaceRGB, mask ? 1 : 0, kVXImageInterleaved, &image))
        return err;
    VXImageOwner owner(image);
    if (!mask) {
        if (VXResult err =
                VXImageWrite2(image, VXRect{0, 0, rgb.cols, rgb.rows}, 0, 2, rgb.data, rgb.step[0], 0))
            return err;
        *outImage = owner.release();
        return 0;
    }
    // Colour and transparency side by side, a band of rows at a time (the
    // bands on their own workers): each band is written whole, all planes
    // at once.
    constexpr int kBandRows = 32;
    std::atomic<VXResult> failed{0};
    cv::parallel_for_(cv::Range(0, (rgb.rows + kBandRows - 1) / kBandRows), [&](const cv::Range& bands) {
        cv::Mat alpha, band;
        for (int b = bands.start; b < bands.end; ++b) {
            const int y = b * kBandRows, rows = std::min(kBandRows, rgb.rows - y);
            mask->rowRange(y, y + rows)
                .convertTo(alpha, depth == 16 ? CV_16U : CV_8U, depth == 16 ? 257.0 : 1.0);
            band.create(rows, rgb.cols, CV_MAKETYPE(rgb.depth(), 4));
            const cv::Mat in[] = {rgb.rowRange(y, y + rows), alpha};
            const int pairs[] = {0, 0, 1, 1, 2, 2, 3, 3};
            cv::mixChannels(in, 2, &band, 1, pairs, 4);
            if (VXResult err =
                    VXImageWrite2(image, VXRect{0, y, rgb.cols, rows}, 0, 3, band.data, band.step[0], 0))
                failed = err;
        }
    });
    if (failed) return failed;
    *outImage = owner.release();
    return 0;
}

cv::Ptr<cv::WarperCreator> warperCreator(int32_t projection) {
    if (projection == kVXPanoramaProjectionCollage) return cv::makePtr<cv::AffineWarper>();
    return cv::makePtr<cv::SphericalWarper>();
}

// The flat model's warp of a photo whose warped rectangle is `warped`, as
// one affine matrix from warped pixels to photo pixels: the warper's map
// of coordinates is that matrix at every pixel, so the matrix applied
// directly gives the same warp without the map. False when the mapping is
// not affine.
bool affineWarp(cvd::RotationWarper* warper, const cv::Rect& warped, const cv::Mat& K, const cv::Mat& R,
                cv::Mat* outMatrix) {
    const float w = float(warped.width), h = float(warped.height);
    const cv::Point2f to[4] = {{0.0f, 0.0f}, {w, 0.0f}, {0.0f, h}, {w, h}};
    cv::Point2f from[4];
    for (int i = 0; i < 4; ++i)
        from[i] = warper->warpPointBackward(to[i] + cv::Point2f(warped.tl()), K, R);
    const cv::Mat m = cv::getAffineTransform(to, from);
    const cv::Point2d fourth(m.at<double>(0, 0) * w + m.at<double>(0, 1) * h + m.at<double>(0, 2),
                             m.at<double>(1, 0) * w + m.at<double>(1, 1) * h + m.at<double>(1, 2));
    if (cv::norm(fourth - cv::Point2d(from[3])) > 0.01) return false;
    *outMatrix = m;
    return true;
}

// `photo` times its gain map (one gain a pixel, or one a sample) in the
// blender's signed 16-bit samples, `unit` to a level.
void applyGains(const cv::Mat& photo, const cv::Mat& gain, double unit, cv::Mat* out) {
    out->create(photo.size(), CV_16SC3);
    const bool perSample = gain.channels() == 3;
    const bool sixteen = photo.depth() == CV_16U;
    const float u = float(unit);
    cv::parallel_for_(cv::Range(0, photo.rows), [&](const cv::Range& rows) {
        for (int y = rows.start; y < rows.end; ++y) {
            const float* g = gain.ptr<float>(y);
            int16_t* o = out->ptr<int16_t>(y);
            const int n = photo.cols * 3;
            if (sixteen) {
                const uint16_t* p = photo.ptr<uint16_t>(y);
                for (int i = 0; i < n; ++i)
                    o[i] = cv::saturate_cast<int16_t>(float(p[i]) * g[perSample ? i : i / 3] * u);
            } else {
                const uint8_t* p = photo.ptr<uint8_t>(y);
                for (int i = 0; i < n; ++i)
                    o[i] = cv::saturate_cast<int16_t>(float(p[i]) * g[perSample ? i : i / 3] * u);
            }
        }
    });
}

// A part of `buffer` of `size` and `type`; the buffer grows to hold it
// (its earlier contents are lost then), so one buffer serves photo after
// photo and is paged in once.
cv::Mat partOf(cv::Mat& buffer, cv::Size size, int type) {
    if (buffer.type() != type || buffer.cols < size.width || buffer.rows < size.height)
        buffer.create(std::max(size.height, buffer.type() == type ? buffer.rows : 0),
                      std::max(size.width, buffer.type() == type ? buffer.cols : 0), type);
    return buffer(cv::Rect(cv::Point(0, 0), size));
}

// Multi-band blending: each photo's Laplacian pyramid, weighted by the
// Gaussian pyramid of its seam mask, is summed band by band into the
// result's pyramid, which is then normalised by the summed weights and
// collapsed. A photo's pyramids cover its own rectangle and a margin, with
// corners on the coarsest band's grid so that every band halves exactly.
// Pyramids can be made for one photo while another's are made or summed;
// the sums, the normalisation and the last band run over rows in parallel.
class BandBlender {
public:
    // The pyramids of one photo, in buffers the caller keeps for the next
    // photo (Buffers), and where they lie in the result's finest band.
    struct Buffers {
        std::vector<cv::Mat> laplace, weights;
        cv::Mat up;
    };
    struct Layers {
        std::vector<cv::Mat> laplace, weights;
        cv::Rect at;
    };

    BandBlender(const cv::Rect& dst, int bands) : dst_(dst), padded_(dst) {
        const double longSide = double(std::max(dst.width, dst.height));
        bands_ = std::max(0, std::min(bands, int(std::ceil(std::log(longSide) / std::log(2.0)))));
        const int grid = 1 << bands_;
        padded_.width += (grid - padded_.width % grid) % grid;
        padded_.height += (grid - padded_.height % grid) % grid;
        cv::Size size = padded_.size();
        for (int i = 0; i <= bands_; ++i) {
            laplace_.emplace_back(size, CV_16SC3);
            weights_.emplace_back(size, CV_32F);
            size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
        }
        // The sums start at 0, cleared over rows in parallel (which also
        // pages them in in parallel).
        for (int i = 0; i <= bands_; ++i) {
            cv::Mat& sum = laplace_[size_t(i)];
            cv::Mat& weightSum = weights_[size_t(i)];
            cv::parallel_for_(cv::Range(0, sum.rows), [&](const cv::Range& rows) {
                sum.rowRange(rows.start, rows.end).setTo(cv::Scalar::all(0));
                weightSum.rowRange(rows.start, rows.end).setTo(cv::Scalar::all(0));
            });
        }
    }

    // The pyramids of `photo` (signed 16-bit samples) with `mask` (0 or
    // 255) whose top left corner lies at `tl` in result coordinates, made
    // in `buffers`. Reads nothing of the blender's sums: it may run beside
    // add() and beside itself with other buffers.
    Layers layers(const cv::Mat& photo, const cv::Mat& mask, cv::Point tl, Buffers* buffers) const {
        const int grid = 1 << bands_;
        const int gap = 3 * grid;
        cv::Point from(std::max(padded_.x, tl.x - gap), std::max(padded_.y, tl.y - gap));
        cv::Point to(std::min(padded_.br().x, tl.x + photo.cols + gap),
                     std::min(padded_.br().y, tl.y + photo.rows + gap));
        from.x = padded_.x + (((from.x - padded_.x) >> bands_) << bands_);
        from.y = padded_.y + (((from.y - padded_.y) >> bands_) << bands_);
        int width = to.x - from.x, height = to.y - from.y;
        width += (grid - width % grid) % grid;
        height += (grid - height % grid) % grid;
        to = from + cv::Point(width, height);
        const cv::Point over(std::max(to.x - padded_.br().x, 0), std::max(to.y - padded_.br().y, 0));
        from -= over;
        to -= over;
        const int top = tl.y - from.y, left = tl.x - from.x;
        const int bottom = to.y - tl.y - photo.rows, right = to.x - tl.x - photo.cols;

        Layers out;
        out.at = cv::Rect(from - padded_.tl(), cv::Size(to - from));
        const size_t levels = size_t(bands_) + 1;
        buffers->laplace.resize(levels);
        buffers->weights.resize(levels);
        cv::Size size = out.at.size();
        for (size_t i = 0; i < levels; ++i) {
            out.laplace.push_back(partOf(buffers->laplace[i], size, CV_16SC3));
            out.weights.push_back(partOf(buffers->weights[i], size, CV_32F));
            size = cv::Size((size.width + 1) / 2, (size.height + 1) / 2);
        }
        // The Gaussian pyramid first, then each band less the next one
        // enlarged, finest first (each band is overwritten only after the
        // next finer one has taken it).
        cv::copyMakeBorder(photo, out.laplace[0], top, bottom, left, right,
                           cv::BORDER_REFLECT | cv::BORDER_ISOLATED);
        for (size_t i = 0; i + 1 < levels; ++i)
            cv::pyrDown(out.laplace[i], out.laplace[i + 1], out.laplace[i + 1].size());
        for (size_t i = 0; i + 1 < levels; ++i) {
            cv::Mat up = partOf(buffers->up, out.laplace[i].size(), CV_16SC3);
            cv::pyrUp(out.laplace[i + 1], up, up.size());
            cv::subtract(out.laplace[i], up, out.laplace[i]);
        }
        out.weights[0].setTo(cv::Scalar::all(0));
        mask.convertTo(out.weights[0](cv::Rect(left, top, mask.cols, mask.rows)), CV_32F, 1.0 / 255.0);
        for (size_t i = 0; i + 1 < levels; ++i)
            cv::pyrDown(out.weights[i], out.weights[i + 1], out.weights[i + 1].size());
        return out;
    }

    // Adds one photo's weighted bands to the sums.
    void add(const Layers& layers) {
        cv::Rect at = layers.at;
        for (int i = 0; i <= bands_; ++i) {
            const cv::Mat& src = layers.laplace[size_t(i)];
            const cv::Mat& weight = layers.weights[size_t(i)];
            cv::Mat sum = laplace_[size_t(i)](at), weightSum = weights_[size_t(i)](at);
            cv::parallel_for_(cv::Range(0, at.height), [&](const cv::Range& rows) {
                for (int y = rows.start; y < rows.end; ++y) {
                    const int16_t* s = src.ptr<int16_t>(y);
                    const float* w = weight.ptr<float>(y);
                    int16_t* d = sum.ptr<int16_t>(y);
                    float* dw = weightSum.ptr<float>(y);
                    for (int x = 0; x < at.width; ++x) {
                        for (int c = 0; c < 3; ++c)
                            d[3 * x + c] = int16_t(d[3 * x + c] + static_cast<int16_t>(s[3 * x + c] * w[x]));
                        dw[x] += w[x];
                    }
                }
            });
            at = cv::Rect(at.x / 2, at.y / 2, (at.x + at.width) / 2 - at.x / 2,
                          (at.y + at.height) / 2 - at.y / 2);
        }
    }

    // The blended result as `depth` (CV_8U or CV_16U, samples times
    // `scale`, 0 where nothing was added) and its mask of filled pixels (0
    // or 255); the sums are spent.
    void blend(int depth, double scale, cv::Mat* result, cv::Mat* filled) {
        for (int i = 0; i <= bands_; ++i) {
            cv::Mat& sum = laplace_[size_t(i)];
            const cv::Mat& weightSum = weights_[size_t(i)];
            cv::parallel_for_(cv::Range(0, sum.rows), [&](const cv::Range& rows) {
                for (int y = rows.start; y < rows.end; ++y) {
                    int16_t* d = sum.ptr<int16_t>(y);
                    const float* w = weightSum.ptr<float>(y);
                    for (int x = 0; x < sum.cols; ++x)
                        for (int c = 0; c < 3; ++c)
                            d[3 * x + c] = static_cast<int16_t>(d[3 * x + c] / (w[x] + kWeightEps));
                }
            });
        }
        // Collapsed from the coarsest band; the finest band's sum is made
        // in the pass that writes the result.
        cv::Mat up;
        for (int i = bands_; i > 1; --i) {
            cv::pyrUp(laplace_[size_t(i)], up, laplace_[size_t(i) - 1].size());
            cv::add(up, laplace_[size_t(i) - 1], laplace_[size_t(i) - 1]);
        }
        if (bands_ > 0) cv::pyrUp(laplace_[1], up, laplace_[0].size());
        result->create(dst_.size(), CV_MAKETYPE(depth, 3));
        filled->create(dst_.size(), CV_8U);
        const cv::Mat& finest = laplace_[0];
        const cv::Mat& weight = weights_[0];
        const bool sixteen = depth == CV_16U;
        cv::parallel_for_(cv::Range(0, dst_.height), [&](const cv::Range& rows) {
            for (int y = rows.start; y < rows.end; ++y) {
                const int16_t* l = finest.ptr<int16_t>(y);
                const int16_t* u = bands_ > 0 ? up.ptr<int16_t>(y) : nullptr;
                const float* w = weight.ptr<float>(y);
                uint8_t* f = filled->ptr<uint8_t>(y);
                uint8_t* r8 = result->ptr<uint8_t>(y);
                uint16_t* r16 = result->ptr<uint16_t>(y);
                for (int x = 0; x < dst_.width; ++x) {
                    const bool in = w[x] > kWeightEps;
                    f[x] = in ? 255 : 0;
                    for (int c = 0; c < 3; ++c) {
                        const int i = 3 * x + c;
                        const int16_t v =
                            in ? cv::saturate_cast<int16_t>(int(l[i]) + (u ? int(u[i]) : 0)) : 0;
                        if (sixteen)
                            r16[i] = cv::saturate_cast<uint16_t>(double(v) * scale);
                        else
                            r8[i] = cv::saturate_cast<uint8_t>(double(v) * scale);
                    }
                }
            }
        });
        laplace_.clear();
        weights_.clear();
    }

private:
    static constexpr float kWeightEps = 1e-5f;
    cv::Rect dst_, padded_;
    int bands_ = 0;
    std::vector<cv::Mat> laplace_;
    std::vector<cv::Mat> weights_;
};

// Cameras whose intrinsics are scaled by `s` (focal length and principal
// point: the same cameras for images `s` times as large).
std::vector<cvd::CameraParams> scaledCameras(const std::vector<cvd::CameraParams>& cameras, double s) {
    std::vector<cvd::CameraParams> out = cameras;
    for (cvd::CameraParams& c : out) {
        c.focal *= s;
        c.ppx *= s;
        c.ppy *= s;
    }
    return out;
}

// The photos' features at the registration size, which every model's
// matching takes.
struct PhotoFeatures {
    double workScale = 1.0;
    std::vector<cvd::ImageFeatures> features;
};

// Each photo reduced and its features found on its own worker (the photos
// do not depend on each other; OpenCV runs nested loops of one photo on
// that worker).
VXResult findFeatures(const std::vector<cv::Mat>& images, PhotoFeatures* out, VXProgress* progress) {
    const double area = double(images[0].cols) * double(images[0].rows);
    out->workScale = std::min(1.0, std::sqrt(kRegistrationMegapixels * 1e6 / area));
    out->features.assign(images.size(), cvd::ImageFeatures());
    const double workScale = out->workScale;
    std::vector<cvd::ImageFeatures>& features = out->features;
    cv::parallel_for_(cv::Range(0, int(images.size())), [&](const cv::Range& range) {
        for (int i = range.start; i < range.end; ++i) {
            cv::Mat work;
            cv::resize(to8(images[size_t(i)]), work, cv::Size(), workScale, workScale,
                       cv::INTER_LINEAR_EXACT);
            cv::Ptr<cv::Feature2D> finder = cv::ORB::create(1500);
            cvd::computeImageFeatures(finder, work, features[size_t(i)]);
            features[size_t(i)].img_idx = i;
        }
    });
    return VXProgressCheck(progress);
}

// Matching of the found features: pairwise matches, the largest group of
// photos that belong together, the cameras and their joint adjustment.
VXResult match(const std::vector<cv::Mat>& images, const PhotoFeatures& found, int32_t projection,
               VXEffectsPanorama* pano, VXProgress* progress) {
    const bool flat = projection == kVXPanoramaProjectionCollage;
    const double workScale = found.workScale;
    // A copy: the grouping below keeps only the group's photos.
    std::vector<cvd::ImageFeatures> features = found.features;

    std::vector<cvd::MatchesInfo> pairwise;
    std::unique_ptr<cvd::FeaturesMatcher> matcher;
    if (flat)
        matcher = std::make_unique<cvd::AffineBestOf2NearestMatcher>(false, false, 0.3f);
    else
        matcher = std::make_unique<cvd::BestOf2NearestMatcher>(false, 0.3f);
    (*matcher)(features, pairwise);
    matcher->collectGarbage();
    // The matcher gives a pair whose matches nearly all agree a confidence
    // of 0, as two copies of one photo. Photos whose overlap shows the same
    // pixels (a steady scene from a tripod) match that well too: a pair is
    // a copy only when one photo lies almost on the other.
    for (cvd::MatchesInfo& m : pairwise) {
        if (m.confidence != 0.0 || m.H.empty() || m.num_inliers < 6 || m.src_img_idx < 0) continue;
        const cv::Size size = features[size_t(m.src_img_idx)].img_size;
        const std::vector<cv::Point2d> centre{{size.width * 0.5, size.height * 0.5}};
        std::vector<cv::Point2d> moved;
        cv::perspectiveTransform(centre, moved, m.H);
        if (cv::norm(moved[0] - centre[0]) < kCopyShift * std::max(size.width, size.height)) continue;
        m.confidence = m.num_inliers / (8.0 + 0.3 * double(m.matches.size()));
    }
    if (VXResult err = VXProgressCheck(progress)) return err;

    std::vector<int> indices = cvd::leaveBiggestComponent(features, pairwise, kConfidence);
    if (indices.size() < 2) return kVXPanoramaNeedMoreImages;

    std::vector<cvd::CameraParams> cameras;
    std::unique_ptr<cvd::Estimator> estimator;
    if (flat)
        estimator = std::make_unique<cvd::AffineBasedEstimator>();
    else
        estimator = std::make_unique<cvd::HomographyBasedEstimator>();
    if (!(*estimator)(features, pairwise, cameras)) return kVXPanoramaHomographyFailed;
    for (cvd::CameraParams& c : cameras) {
        cv::Mat r;
        c.R.convertTo(r, CV_32F);
        c.R = r;
    }
    // The adjustment's cost grows with the matched points it weighs, and a
    // few hundred spread over an overlap fix its cameras as well as all of
    // them: each pair keeps at most kAdjustedInliers of its inliers, evenly
    // taken (which pairs hold together, and how well, stays as matched).
    for (cvd::MatchesInfo& m : pairwise) {
        if (m.num_inliers <= kAdjustedInliers) continue;
        const double step = double(m.num_inliers) / kAdjustedInliers;
        int seen = 0, kept = 0;
        double next = 0.0;
        for (uchar& in : m.inliers_mask) {
            if (!in) continue;
            if (seen++ >= int(next) && kept < kAdjustedInliers) {
                ++kept;
                next += step;
            } else {
                in = 0;
            }
        }
        m.num_inliers = kept;
    }
    std::unique_ptr<cvd::BundleAdjusterBase> adjuster;
    if (flat)
        adjuster = std::make_unique<cvd::BundleAdjusterAffinePartial>();
    else
        adjuster = std::make_unique<cvd::BundleAdjusterRay>();
    adjuster->setConfThresh(kConfidence);
    if (!(*adjuster)(features, pairwise, cameras)) return kVXPanoramaCameraAdjustFailed;
    for (const cvd::CameraParams& c : cameras)
        if (!std::isfinite(c.focal) || c.focal <= 0.0 || cv::checkRange(c.R) == false)
            return kVXPanoramaCameraAdjustFailed;
    if (!flat) {
        // Level the horizon: the photos' mean up direction becomes vertical.
        std::vector<cv::Mat> rotations;
        for (const cvd::CameraParams& c : cameras)
            rotations.push_back(c.R.clone());
        cvd::waveCorrect(rotations, cvd::WAVE_CORRECT_HORIZ);
        for (size_t i = 0; i < cameras.size(); ++i)
            cameras[i].R = rotations[i];
    }
    std::vector<double> focals;
    for (const cvd::CameraParams& c : cameras)
        focals.push_back(c.focal);
    std::sort(focals.begin(), focals.end());
    const size_t n = focals.size();
    const double median = n % 2 ? focals[n / 2] : (focals[n / 2 - 1] + focals[n / 2]) * 0.5;

    pano->projection = projection;
    pano->workScale = workScale;
    pano->indices = indices;
    pano->cameras = cameras;
    pano->warpedScale = float(median);
    pano->matchedSizes.clear();
    for (const cv::Mat& m : images)
        pano->matchedSizes.push_back(m.size());
    return 0;
}

// The rectangle the warped photos cover at composition units (the matched
// cameras scaled by `toCompose`).
cv::Rect composedRoi(const VXEffectsPanorama& pano, double toCompose, const std::vector<cv::Size>& sizes) {
    cv::Ptr<cvd::RotationWarper> warper =
        warperCreator(pano.projection)->create(float(pano.warpedScale * toCompose));
    const std::vector<cvd::CameraParams> cameras = scaledCameras(pano.cameras, toCompose);
    std::vector<cv::Point> corners;
    std::vector<cv::Size> warpedSizes;
    for (size_t k = 0; k < cameras.size(); ++k) {
        cv::Mat K;
        cameras[k].K().convertTo(K, CV_32F);
        const cv::Rect roi = warper->warpRoi(sizes[k], K, cameras[k].R);
        corners.push_back(roi.tl());
        warpedSizes.push_back(roi.size());
    }
    return cvd::resultRoi(corners, warpedSizes);
}

// The angle the photos cover as the spherical match places them: the
// widest angle between two cameras' axes and a photo's own view across its
// longer side. Neither depends on where the cameras look together (a tilt
// they share), only on how they stand to one another and on their lens.
double fieldOfView(const VXEffectsPanorama& pano) {
    double sweep = 0.0, view = 0.0;
    for (size_t i = 0; i < pano.cameras.size(); ++i) {
        cv::Mat ri;
        pano.cameras[i].R.convertTo(ri, CV_64F);
        const cv::Vec3d ai(ri.at<double>(0, 2), ri.at<double>(1, 2), ri.at<double>(2, 2));
        for (size_t j = i + 1; j < pano.cameras.size(); ++j) {
            cv::Mat rj;
            pano.cameras[j].R.convertTo(rj, CV_64F);
            const cv::Vec3d aj(rj.at<double>(0, 2), rj.at<double>(1, 2), rj.at<double>(2, 2));
            sweep =
                std::max(sweep, std::acos(std::clamp(ai.dot(aj) / (cv::norm(ai) * cv::norm(aj)), -1.0, 1.0)));
        }
        const size_t idx = i < pano.indices.size() ? size_t(pano.indices[i]) : i;
        if (idx >= pano.matchedSizes.size() || !(pano.cameras[i].focal > 0.0)) continue;
        const cv::Size size = pano.matchedSizes[idx];
        const double side = std::max(size.width, size.height) * pano.workScale;
        view = std::max(view, 2.0 * std::atan(side / (2.0 * pano.cameras[i].focal)));
    }
    return sweep + view;
}

bool resultTooLarge(const VXEffectsPanorama& pano, const std::vector<cv::Mat>& images) {
    std::vector<cv::Size> sizes;
    double sum = 0.0;
    for (int idx : pano.indices) {
        sizes.push_back(pano.matchedSizes[size_t(idx)]);
        sum += double(images[size_t(idx)].cols) * images[size_t(idx)].rows;
    }
    const cv::Rect roi = composedRoi(pano, pano.workScale, sizes);
    const double ws = pano.workScale * pano.workScale;
    return double(roi.width) * roi.height > kMaxAreaRatio * sum * ws;
}

VXResult matchWithProjection(const std::vector<cv::Mat>& images, int32_t* ioProjection,
                             VXEffectsPanorama* pano, VXProgress* progress) {
    PhotoFeatures found;
    if (VXResult err = findFeatures(images, &found, progress)) return err;
    if (*ioProjection != kVXPanoramaProjectionAuto) {
        const VXResult err = match(images, found, *ioProjection, pano, progress);
        pano->angleFocal = *ioProjection == kVXPanoramaProjectionSpherical ? double(pano->warpedScale) : 0.0;
        return err;
    }
    // The automatic type tries the models on the same features.
    VXResult err = match(images, found, kVXPanoramaProjectionSpherical, pano, progress);
    if (err == kVXErrCancelled) return err;
    const double angleFocal = err == 0 ? double(pano->warpedScale) : 0.0;
    pano->angleFocal = angleFocal;
    if (err == 0 && !resultTooLarge(*pano, images) && fieldOfView(*pano) >= kFlatFieldOfView) {
        *ioProjection = kVXPanoramaProjectionSpherical;
        return 0;
    }
    VXEffectsPanorama flat;
    const VXResult flatErr = match(images, found, kVXPanoramaProjectionCollage, &flat, progress);
    if (flatErr == 0) {
        pano->projection = flat.projection;
        pano->workScale = flat.workScale;
        pano->indices = flat.indices;
        pano->cameras = flat.cameras;
        pano->warpedScale = flat.warpedScale;
        pano->matchedSizes = flat.matchedSizes;
        // Laid flat because the spherical model could not tell the angle
        // well (a pair taken by moving the camera reads as a telephoto
        // view): its focal length says nothing of the photos' view.
        pano->angleFocal = 0.0;
        *ioProjection = kVXPanoramaProjectionCollage;
        return 0;
    }
    if (err == 0) { // the spherical model held, only less well: keep it
        *ioProjection = kVXPanoramaProjectionSpherical;
        return 0;
    }
    return err;
}

// Composition of the kept photos given at `factor` times the matched size.
VXResult compose(const std::vector<cv::Mat>& all, double factor, VXEffectsPanorama* pano,
                 VXProgress* progress) {
    std::vector<cv::Mat> images;
    for (int idx : pano->indices) {
        const cv::Mat& m = all[size_t(idx)];
        const cv::Size expected = pano->matchedSizes[size_t(idx)];
        if (std::abs(m.cols - expected.width * factor) > 2.0 + factor ||
            std::abs(m.rows - expected.height * factor) > 2.0 + factor)
            return VX_LOG_EVENT(kVXErrBadArgument);
        images.push_back(m);
    }
    const size_t n = images.size();
    // Cameras are in work units (matched size x workScale); the images now
    // given are `factor` x matched size.
    const double aspect = factor / pano->workScale;
    pano->composedAspect = aspect;
    // The small copies for seams and gains are sized from the matched
    // photos, so every composition of one match finds them on the same
    // pixels.
    const cv::Size matched0 = pano->matchedSizes[size_t(pano->indices[0])];
    const double seamScale =
        std::min(1.0, std::sqrt(kSeamMegapixels * 1e6 / (double(matched0.width) * matched0.height)));

    // Refuse a result the image library or memory cannot hold before
    // anything large is made: the blender keeps about 24 bytes a pixel
    // (the float pyramids of colour and weight), the result 8 more.
    std::vector<cv::Size> sizes;
    for (const cv::Mat& m : images)
        sizes.push_back(m.size());
    const std::vector<cvd::CameraParams> cameras = scaledCameras(pano->cameras, aspect);
    cv::Ptr<cvd::RotationWarper> warper =
        warperCreator(pano->projection)->create(float(pano->warpedScale * aspect));
    std::vector<cv::Point> corners(n);
    std::vector<cv::Size> warpedSizes(n);
    for (size_t k = 0; k < n; ++k) {
        cv::Mat K;
        cameras[k].K().convertTo(K, CV_32F);
        const cv::Rect roi = warper->warpRoi(sizes[k], K, cameras[k].R);
        corners[k] = roi.tl();
        warpedSizes[k] = roi.size();
    }
    const cv::Rect dst = cvd::resultRoi(corners, warpedSizes);
    const int32_t depth = images[0].depth() == CV_16U ? 16 : 8;
    if (VXImageCheckDimensions(dst.width, dst.height, depth, 4) != 0 ||
        double(dst.width) * dst.height * 32.0 > double(VXImageMaxBytes())) {
        pano->errorMessage = "the panorama would be " + std::to_string(dst.width) + " x " +
                             std::to_string(dst.height) + " pixels, more than memory holds";
        pano->errorFile.clear();
        pano->errorLine = 0;
        return kVXErrImageTooLarge;
    }

    // Seams and exposure gains are found on small copies.
    const double toSeams = seamScale / pano->workScale;
    const std::vector<cvd::CameraParams> seamCameras = scaledCameras(pano->cameras, toSeams);
    cv::Ptr<cvd::RotationWarper> seamWarper =
        warperCreator(pano->projection)->create(float(pano->warpedScale * toSeams));
    std::vector<cv::Point> seamCorners(n);
    std::vector<cv::UMat> seamImages(n), seamMasks(n);
    for (size_t k = 0; k < n; ++k) {
        const cv::Size m = pano->matchedSizes[size_t(pano->indices[k])];
        const cv::Size smallSize(std::max(1, int(std::lround(m.width * seamScale))),
                                 std::max(1, int(std::lround(m.height * seamScale))));
        cv::Mat small;
        cv::resize(to8(images[k]), small, smallSize, 0, 0, cv::INTER_AREA);
        cv::Mat K;
        seamCameras[k].K().convertTo(K, CV_32F);
        cv::Mat mask(small.size(), CV_8U, cv::Scalar(255));
        seamCorners[k] =
            seamWarper->warp(small, K, seamCameras[k].R, cv::INTER_LINEAR, cv::BORDER_REFLECT, seamImages[k]);
        seamWarper->warp(mask, K, seamCameras[k].R, cv::INTER_NEAREST, cv::BORDER_CONSTANT, seamMasks[k]);
    }
    if (VXResult err = VXProgressCheck(progress)) return err;
    // The seams and gains of this match's last composition serve when the
    // small copies show the same photos (another size of them; not other
    // pixels, such as the photos before their exposures were evened out).
    bool samePhotos = pano->seamsGeneration == pano->generation && pano->seamPhotos.size() == n &&
                      pano->seamMasks.size() == n && pano->seamGains.size() == n;
    for (size_t k = 0; samePhotos && k < n; ++k) {
        const cv::Mat now = seamImages[k].getMat(cv::ACCESS_READ);
        samePhotos =
            now.size() == pano->seamPhotos[k].size() && now.type() == pano->seamPhotos[k].type() &&
            cv::norm(now, pano->seamPhotos[k], cv::NORM_L1) <= 3.0 * double(now.total()) * now.channels();
    }
    std::vector<cv::Mat> gains;
    if (samePhotos) {
        for (size_t k = 0; k < n; ++k)
            pano->seamMasks[k].copyTo(seamMasks[k]);
        gains = pano->seamGains;
    } else {
        cvd::BlocksGainCompensator compensator;
        std::vector<std::pair<cv::UMat, uchar>> gainMasks;
        for (const cv::UMat& m : seamMasks)
            gainMasks.emplace_back(m, uchar(255));
        compensator.feed(seamCorners, seamImages, gainMasks);
        compensator.getMatGains(gains);
        {
            std::vector<cv::UMat> floats(n);
            for (size_t k = 0; k < n; ++k)
                seamImages[k].convertTo(floats[k], CV_32F);
            cvd::GraphCutSeamFinder seams(cvd::GraphCutSeamFinderBase::COST_COLOR);
            seams.find(floats, seamCorners, seamMasks);
        }
        pano->seamsGeneration = -1;
        pano->seamPhotos.assign(n, cv::Mat());
        pano->seamMasks.assign(n, cv::Mat());
        for (size_t k = 0; k < n; ++k) {
            seamImages[k].copyTo(pano->seamPhotos[k]);
            seamMasks[k].copyTo(pano->seamMasks[k]);
        }
        pano->seamGains = gains;
        if (gains.size() == n) pano->seamsGeneration = pano->generation;
    }
    if (VXResult err = VXProgressCheck(progress)) return err;

    const double blendWidth = std::sqrt(double(dst.area())) * 0.05;
    const int bands = std::max(1, int(std::ceil(std::log(std::max(blendWidth, 1.0)) / std::log(2.0)) - 1));
    BandBlender blender(dst, bands);
    // Each photo is warped, given its gains and seam, and made into
    // pyramids in a slot of buffers that serve photo after photo (paged in
    // once). Two photos are made ready at once, each on its own worker,
    // when memory holds a second slot (about 64 bytes a pixel of the
    // largest warped photo with the blender's margin); they are summed in
    // their order, so the result is the same either way.
    cv::Size largest;
    for (const cv::Size& s : warpedSizes)
        largest = cv::Size(std::max(largest.width, s.width), std::max(largest.height, s.height));
    const double margin = 6.0 * double(1 << bands);
    const double slotBytes = 64.0 * (largest.width + margin) * (largest.height + margin);
    const size_t slotCount =
        n > 1 && double(dst.width) * dst.height * 32.0 + 2.0 * slotBytes <= double(VXImageMaxBytes()) ? 2 : 1;
    struct Slot {
        cv::Ptr<cvd::RotationWarper> warper; // a warper keeps the camera it warps for
        cv::Mat warped, mask, seam, gain, blendable;
        BandBlender::Buffers pyramids;
    };
    std::vector<Slot> slots(slotCount);
    for (Slot& slot : slots)
        slot.warper = warperCreator(pano->projection)->create(float(pano->warpedScale * aspect));
    const bool flat = pano->projection == kVXPanoramaProjectionCollage;
    const double unit = depth == 16 ? 0.5 : 1.0; // 16-bit photos blend at 15 bits
    const auto ready = [&](size_t k, Slot& slot) {
        const auto part = [&](cv::Mat& buffer, int type) { return partOf(buffer, warpedSizes[k], type); };
        cv::Mat K, affine;
        cameras[k].K().convertTo(K, CV_32F);
        cv::Mat warped = part(slot.warped, images[k].type()), warpedMask = part(slot.mask, CV_8U);
        if (flat &&
            affineWarp(slot.warper.get(), cv::Rect(corners[k], warpedSizes[k]), K, cameras[k].R, &affine)) {
            cv::warpAffine(images[k], warped, affine, warpedSizes[k], cv::INTER_LINEAR | cv::WARP_INVERSE_MAP,
                           cv::BORDER_REFLECT);
            cv::warpAffine(cv::Mat(images[k].size(), CV_8U, cv::Scalar(255)), warpedMask, affine,
                           warpedSizes[k], cv::INTER_NEAREST | cv::WARP_INVERSE_MAP, cv::BORDER_CONSTANT,
                           cv::Scalar(0));
        } else {
            slot.warper->warp(images[k], K, cameras[k].R, cv::INTER_LINEAR, cv::BORDER_REFLECT, warped);
            const cv::Mat all(images[k].size(), CV_8U, cv::Scalar(255));
            slot.warper->warp(all, K, cameras[k].R, cv::INTER_NEAREST, cv::BORDER_CONSTANT, warpedMask);
        }
        // The block gains, spread over the photo at this size, applied in
        // the one pass that makes the blender's signed 16-bit samples.
        cv::Mat blendable = part(slot.blendable, CV_16SC3);
        if (k < gains.size() && !gains[k].empty()) {
            cv::Mat gain = part(slot.gain, CV_32FC(gains[k].channels()));
            cv::resize(gains[k], gain, warped.size(), 0, 0, cv::INTER_LINEAR);
            applyGains(warped, gain, unit, &blendable);
        } else {
            warped.convertTo(blendable, CV_16S, unit);
        }
        cv::Mat dilated, seam = part(slot.seam, CV_8U);
        cv::dilate(seamMasks[k].getMat(cv::ACCESS_READ), dilated, cv::Mat());
        cv::resize(dilated, seam, warpedMask.size(), 0, 0, cv::INTER_LINEAR_EXACT);
        warpedMask &= seam;
        return blender.layers(blendable, warpedMask, corners[k], &slot.pyramids);
    };
    for (size_t first = 0; first < n; first += slotCount) {
        std::vector<BandBlender::Layers> layers(std::min(slotCount, n - first));
        cv::parallel_for_(cv::Range(0, int(layers.size())), [&](const cv::Range& range) {
            for (int j = range.start; j < range.end; ++j)
                layers[size_t(j)] = ready(first + size_t(j), slots[size_t(j)]);
        });
        for (const BandBlender::Layers& l : layers)
            blender.add(l);
        if (VXResult err = VXProgressCheck(progress)) return err;
    }
    slots.clear(); // the blending's own large buffers come next
    blender.blend(depth == 16 ? CV_16U : CV_8U, depth == 16 ? 2.0 : 1.0, &pano->result, &pano->resultMask);
    if (pano->result.channels() != 3) return VX_LOG_EVENT(kVXErrInternal);
    pano->depth = depth;
    return 0;
}

void keepException(VXEffectsPanorama* pano, const cv::Exception& e) {
    if (!pano) return;
    pano->errorMessage = e.err.empty() ? e.msg : e.err;
    pano->errorFile = e.file;
    pano->errorLine = e.line;
}

// Runs one of the handle's OpenCV steps: what OpenCV or the allocator throws
// becomes an answer, and the handle keeps its words for the error dialog.
template <class Body> VXResult guarded(VXEffectsPanorama* pano, Body&& body) {
    try {
        return body();
    } catch (const cv::Exception& e) {
        keepException(pano, e);
        VXLogEvent(kVXErrUnknown, e.file.c_str(), e.line);
        return kVXErrUnknown;
    } catch (const std::bad_alloc&) {
        pano->errorMessage = "out of memory";
        return VX_LOG_EVENT(kVXErrNoMemory);
    } catch (const std::exception& e) {
        pano->errorMessage = e.what();
        return VX_LOG_EVENT(kVXErrUnknown);
    }
}

// Smooths a curve of border positions (a box filter over `radius` samples
// each side), so the displacement bends gently instead of following every
// notch of the border.
std::vector<float> smoothed(const std::vector<float>& v, int radius) {
    std::vector<float> out(v.size());
    const int n = int(v.size());
    for (int i = 0; i < n; ++i) {
        double sum = 0;
        int count = 0;
        for (int k = std::max(0, i - radius); k <= std::min(n - 1, i + radius); ++k, ++count)
            sum += v[size_t(k)];
        out[size_t(i)] = float(sum / std::max(count, 1));
    }
    return out;
}

// One pass of the border warp along rows (transpose for columns): each row's
// filled span [first, last] is stretched to the whole row.
bool stretchRows(cv::Mat* image, cv::Mat* mask) {
    const int w = mask->cols, h = mask->rows;
    std::vector<float> first(size_t(h), -1.0f), last(size_t(h), -1.0f);
    int filledRows = 0;
    for (int y = 0; y < h; ++y) {
        const uint8_t* m = mask->ptr<uint8_t>(y);
        int a = 0, b = w - 1;
        while (a < w && !m[a])
            ++a;
        while (b >= 0 && !m[b])
            --b;
        if (a <= b && b - a + 1 >= w / 2) {
            first[size_t(y)] = float(a);
            last[size_t(y)] = float(b);
            ++filledRows;
        }
    }
    if (filledRows < h / 2) return false;
    // Rows with no usable span take their nearest neighbour's.
    for (int y = 0, prev = -1; y < h; ++y) {
        if (first[size_t(y)] >= 0) {
            prev = y;
        } else if (prev >= 0) {
            first[size_t(y)] = first[size_t(prev)];
            last[size_t(y)] = last[size_t(prev)];
        }
    }
    for (int y = h - 1, next = -1; y >= 0; --y) {
        if (first[size_t(y)] >= 0 && next < 0) next = y;
        if (first[size_t(y)] < 0 && next >= 0) {
            first[size_t(y)] = first[size_t(next)];
            last[size_t(y)] = last[size_t(next)];
        }
        if (first[size_t(y)] >= 0) next = y;
    }
    const int radius = std::max(2, h / 100);
    first = smoothed(first, radius);
    last = smoothed(last, radius);
    cv::Mat mapX(h, w, CV_32F), mapY(h, w, CV_32F);
    for (int y = 0; y < h; ++y) {
        float* mx = mapX.ptr<float>(y);
        float* my = mapY.ptr<float>(y);
        const float a = first[size_t(y)], span = last[size_t(y)] - a;
        for (int x = 0; x < w; ++x) {
            mx[x] = a + span * (w > 1 ? float(x) / float(w - 1) : 0.0f);
            my[x] = float(y);
        }
    }
    cv::Mat outImage, outMask;
    cv::remap(*image, outImage, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    cv::remap(*mask, outMask, mapX, mapY, cv::INTER_NEAREST, cv::BORDER_CONSTANT);
    *image = outImage;
    *mask = outMask;
    return true;
}

} // namespace

VXResult VXEffectsPanoramaCreate(const std::vector<VXImageRef>& images, int32_t* ioProjection,
                                 int32_t* ioState, float scale, VXImageRef* outImage,
                                 VXEffectsPanoramaRef* ioHandle, VXProgress* progress) {
    if (!ioProjection || !ioState || !outImage || !ioHandle || !(scale > 0.0f) || images.size() < 2)
        return images.size() < 2 && ioHandle ? kVXPanoramaNeedMoreImages : VX_LOG_EVENT(kVXErrBadArgument);
    *outImage = nullptr;
    if (*ioProjection < kVXPanoramaProjectionAuto || *ioProjection > kVXPanoramaProjectionCollage)
        *ioProjection = kVXPanoramaProjectionAuto;
    VXEffectsPanorama* pano = *ioHandle;
    bool reuse = pano && !pano->cameras.empty() &&
                 (*ioProjection == kVXPanoramaProjectionAuto || *ioProjection == pano->projection);
    if (reuse && images.size() == pano->indices.size() && images.size() != pano->matchedSizes.size()) {
        // Only the photos the match kept are given, in their order: the
        // handle now speaks of this shorter list.
        std::vector<cv::Size> kept;
        for (int idx : pano->indices)
            kept.push_back(pano->matchedSizes[size_t(idx)]);
        pano->matchedSizes = kept;
        for (size_t k = 0; k < pano->indices.size(); ++k)
            pano->indices[k] = int(k);
    }
    reuse = reuse && pano->matchedSizes.size() == images.size();
    if (!pano) {
        pano = new (std::nothrow) VXEffectsPanorama;
        if (!pano) return VX_LOG_EVENT(kVXErrNoMemory);
        *ioHandle = pano;
    }
    pano->errorMessage.clear();
    pano->errorFile.clear();
    pano->errorLine = 0;
    pano->result.release();
    pano->resultMask.release();
    return guarded(pano, [&]() -> VXResult {
        std::vector<cv::Mat> mats(images.size());
        for (size_t i = 0; i < images.size(); ++i) {
            const bool needed = !reuse || std::find(pano->indices.begin(), pano->indices.end(), int(i)) !=
                                              pano->indices.end();
            if (!needed) continue;
            if (!validImage(images[i])) return VX_LOG_EVENT(kVXErrBadArgument);
            if (VXResult err = toMat(images[i], &mats[i])) return err;
        }
        if (VXResult err = VXProgressCheck(progress)) return err;
        double factor = reuse ? double(scale) : 1.0;
        if (!reuse) {
            pano->cameras.clear();
            if (VXResult err = matchWithProjection(mats, ioProjection, pano, progress)) return err;
            ++pano->generation;
        } else {
            *ioProjection = pano->projection;
        }
        *ioState = pano->generation;
        if (VXResult err = compose(mats, factor, pano, progress)) return err;
        return fromMat(pano->result, &pano->resultMask, outImage);
    });
}

VXResult VXEffectsPanoramaGetComponent(VXEffectsPanoramaRef handle, int32_t* outCount, int32_t* outIndices) {
    if (!handle || !outCount) return kVXErrNullObject;
    *outCount = int32_t(handle->indices.size());
    if (outIndices)
        for (size_t i = 0; i < handle->indices.size(); ++i)
            outIndices[i] = handle->indices[i];
    return 0;
}

VXRect VXEffectsLargestFilledRect(const uint8_t* mask, int32_t width, int32_t height) {
    // The largest rectangle under a histogram, row by row: heights[x] is
    // how many filled samples stand above and in row y.
    VXRect best;
    if (!mask || width <= 0 || height <= 0) return best;
    std::vector<int32_t> heights(size_t(width) + 1, 0);
    std::vector<int32_t> stack;
    int64_t bestArea = 0;
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = mask + size_t(y) * size_t(width);
        for (int32_t x = 0; x < width; ++x)
            heights[size_t(x)] = row[x] ? heights[size_t(x)] + 1 : 0;
        stack.clear();
        for (int32_t x = 0; x <= width; ++x) {
            const int32_t hgt = x < width ? heights[size_t(x)] : 0;
            while (!stack.empty() && heights[size_t(stack.back())] >= hgt) {
                const int32_t top = heights[size_t(stack.back())];
                stack.pop_back();
                const int32_t left = stack.empty() ? 0 : stack.back() + 1;
                const int64_t area = int64_t(top) * (x - left);
                if (area > bestArea) {
                    bestArea = area;
                    best = VXRect{left, y - top + 1, x - left, top};
                }
            }
            stack.push_back(x);
        }
    }
    return best;
}

VXResult VXEffectsPanoramaCreateCrop(VXEffectsPanoramaRef handle, VXImageRef* outImage) {
    if (!handle || !outImage || handle->result.empty()) return kVXErrNullObject;
    *outImage = nullptr;
    return guarded(handle, [&]() -> VXResult {
        cv::Mat mask = handle->resultMask;
        if (!mask.isContinuous()) mask = mask.clone();
        const VXRect r = VXEffectsLargestFilledRect(mask.data, mask.cols, mask.rows);
        if (r.width < 1 || r.height < 1) return VX_LOG_EVENT(kVXErrInternal);
        cv::Mat cut = handle->result(cv::Rect(r.x, r.y, r.width, r.height)).clone();
        return fromMat(cut, nullptr, outImage);
    });
}

VXResult VXEffectsPanoramaCreateWarp(VXEffectsPanoramaRef handle, VXImageRef* outImage) {
    if (!handle || !outImage || handle->result.empty()) return kVXErrNullObject;
    *outImage = nullptr;
    return guarded(handle, [&]() -> VXResult {
        // The filled part's bounding rectangle, then the border pulled out
        // along rows and then along columns.
        const cv::Rect box = cv::boundingRect(handle->resultMask);
        if (box.width < 2 || box.height < 2) return 0;
        cv::Mat image = handle->result(box).clone();
        cv::Mat mask = handle->resultMask(box).clone();
        if (!stretchRows(&image, &mask)) return 0;
        cv::Mat t, tm;
        cv::transpose(image, t);
        cv::transpose(mask, tm);
        if (!stretchRows(&t, &tm)) return 0;
        cv::transpose(t, image);
        return fromMat(image, nullptr, outImage);
    });
}

VXResult VXEffectsPanoramaGetPixelsPerRadian(VXEffectsPanoramaRef handle, double* outPixels) {
    if (!outPixels) return kVXErrBadArgument;
    *outPixels = 0.0;
    if (!handle || handle->result.empty()) return kVXErrNullObject;
    *outPixels = handle->angleFocal * handle->composedAspect;
    return 0;
}

void VXEffectsPanoramaGetError(VXEffectsPanoramaRef handle, std::string* outMessage, std::string* outFile,
                               int32_t* outLine) {
    if (outMessage) *outMessage = handle ? handle->errorMessage : std::string();
    if (outFile) *outFile = handle ? handle->errorFile : std::string();
    if (outLine) *outLine = handle ? handle->errorLine : 0;
}

void VXEffectsPanoramaRelease(VXEffectsPanoramaRef handle) {
    delete handle;
}

VXResult VXEffectsExposureMultichannel(VXImageRef source, VXImageRef destination, const VXRect& rect,
                                       float factor) {
    if (!source || !destination || VXImageGetDepth(source) != VXImageGetDepth(destination) ||
        VXImageGetNumPlanes(source) != VXImageGetNumPlanes(destination) || !(factor >= 0.0f))
        return kVXErrBadArgument;
    const VXRect sb = VXImageGetBounds(source), db = VXImageGetBounds(destination);
    const int32_t x0 = std::max({rect.x, sb.x, db.x}), y0 = std::max({rect.y, sb.y, db.y});
    const int32_t x1 = std::min({rect.x + rect.width, sb.x + sb.width, db.x + db.width});
    const int32_t y1 = std::min({rect.y + rect.height, sb.y + sb.height, db.y + db.height});
    if (x1 <= x0 || y1 <= y0) return 0;
    const VXRect r{x0, y0, x1 - x0, y1 - y0};
    const int32_t planes = VXImageGetNumPlanes(source);
    const int32_t colours = planes - VXImageGetTransparency(source);
    const bool sixteen = VXImageGetDepth(source) == 16;
    const size_t sampleBytes = sixteen ? 2 : 1;
    const size_t rowBytes = size_t(r.width) * size_t(planes) * sampleBytes;
    std::vector<uint8_t> row(rowBytes);
    const float top = sixteen ? 65535.0f : 255.0f;
    for (int32_t y = r.y; y < r.y + r.height; ++y) {
        const VXRect line{r.x, y, r.width, 1};
        if (VXResult err = VXImageRead2(source, line, 0, -1, row.data(), rowBytes, 0)) return err;
        for (int32_t x = 0; x < r.width; ++x)
            for (int32_t p = 0; p < colours; ++p) {
                const size_t i = size_t(x) * size_t(planes) + size_t(p);
                if (sixteen) {
                    uint16_t v;
                    std::memcpy(&v, row.data() + i * 2, 2);
                    v = uint16_t(std::min(top, float(v) * factor + 0.5f));
                    std::memcpy(row.data() + i * 2, &v, 2);
                } else {
                    row[i] = uint8_t(std::min(top, float(row[i]) * factor + 0.5f));
                }
            }
        if (VXResult err = VXImageWrite2(destination, line, 0, -1, row.data(), rowBytes, 0)) return err;
    }
    return 0;
}
