#include "brfindsimilaranalysis.h"

#include <QFile>
#include <QSize>

#include <opencv2/features2d.hpp>

#include <algorithm>
#include <array>
#include <bitset>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"
#include "vx/imaging/VXColorProfile.h"
#include "vx/imaging/VXImage.h"

#include "SXPhotoBuilder.h"
#include "brfindsimilaralgorithmcache.h"

namespace {

constexpr int32_t kAnalysisWidth = 160;
constexpr int32_t kAnalysisHeight = 120;
// The long side a reduced decode keeps at least: the analysis image's, so
// that the decoder's scaled DCT does most of the shrinking.
constexpr int32_t kDecodeLongSide = kAnalysisWidth;

cv::Ptr<cv::ORB> makeOrb(int32_t features) {
    return cv::ORB::create(features, 1.2f, 8, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
}

QByteArray utf8Name(VXExploreBaseItem* photo) {
    VXExploreItemLocker lock(photo);
    return photo->name().toUtf8();
}

VXQtPath photoPath(VXExploreBaseItem* photo) {
    VXExploreItemLocker lock(photo);
    return photo->path();
}

// The retained best picture of a document, at 8 bits.
VXResult bestPreview8(VXDocRef doc, VXImageRef* out) {
    VXImageRef preview = VXDocGetBestPreview(doc);
    if (!preview) return kVXErrNotFound;
    if (VXImageGetDepth(preview) == 8) {
        *out = VXImageRetain(preview);
        return kVXNoErr;
    }
    return VXImageConvertToDepth(preview, 8, out);
}

VXResult renderAnalysisPreview(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                               VXImageRef* outImage) {
    VXPreviewSvc* service = VXPreviewSvc::sharedInstance();
    const VXQtPath path = photoPath(photo);
    if (!service || service->isShutDown()) {
        // No preview service in this process (a tool, a test): a thumbnail
        // of the decoded file stands for its rendering.
        VXDocOwner doc;
        VXResult err = VXImageFormatGetPreviews(QFile::encodeName(path.toString()).constData(),
                                                kAnalysisWidth, kVXPreviewTypeAny, progress, doc.out());
        if (err) return err;
        VXImageOwner preview;
        if ((err = bestPreview8(doc.get(), preview.out()))) return err;
        return VXImageFormatCreateThumbnailFromImage(preview.get(), kAnalysisWidth, kAnalysisHeight,
                                                     outImage);
    }
    SXPhotoBuilder builder;
    builder.setRenderNonDestructiveSettings(false);
    builder.setLoad16Bit(false);
    VXPreviewSvcParams* raw = nullptr;
    VXExploreKey key;
    {
        VXExploreItemLocker lock(photo);
        key = photo->key();
    }
    if (VXResult err = builder.makeParams(key, &raw)) return err;
    std::unique_ptr<VXPreviewSvcParams, void (*)(VXPreviewSvcParams*)> params(
        raw, [](VXPreviewSvcParams* p) { p->Release(); });
    params->setJobFlags(kVXPreviewJobRenderPhoto);
    params->setUserRequestID(QStringLiteral("Sortelle"));
    params->setPriority(100);
    params->setHighQualityThumbnailSize(QSize(kAnalysisWidth, kAnalysisHeight));
    // A render that never comes leaves the photo out rather than the search
    // hanging.
    VXImageOwner rendered;
    if (VXResult err = service->renderAndWait(params.get(), progress, waitMs, rendered.out(), nullptr))
        return err;
    if (VXImageGetDepth(rendered.get()) == 8) {
        *outImage = rendered.release();
        return kVXNoErr;
    }
    return VXImageConvertToDepth(rendered.get(), 8, outImage);
}

// The analysis size of a picture: fitted to 160 x 120, never enlarged (the
// rounding of the thumbnails').
void analysisSize(int32_t width, int32_t height, int32_t* w, int32_t* h) {
    const double scale =
        std::min({1.0, double(kAnalysisWidth) / double(width), double(kAnalysisHeight) / double(height)});
    *w = std::max(1, int32_t(width * scale + 0.5));
    *h = std::max(1, int32_t(height * scale + 0.5));
}

// The box averages of an interleaved 8-bit picture of P samples a pixel
// into an output of w x h: each output pixel the mean of the source pixels
// [x0, x1) x [y0, y1) of its share of the picture, rounded. The source
// rows of an output row are summed whole rows at a time into one row of
// sums, then each output column's box of it; the integer sums do not depend
// on the order they are added in, so the same pictures come out however
// the loops are laid.
template <int P>
void boxFit(const uint8_t* source, size_t sourceRowBytes, int32_t sourceWidth, int32_t sourceHeight,
            uint8_t* out, size_t rowBytes, int32_t w, int32_t h) {
    // Each output column's source columns, once.
    std::vector<int32_t> columnStart(size_t(w) + 1);
    std::vector<int32_t> columnEnd(static_cast<size_t>(w));
    for (int32_t x = 0; x <= w; ++x)
        columnStart[size_t(x)] = int32_t(int64_t(x) * sourceWidth / w);
    int32_t widest = 1;
    for (int32_t x = 0; x < w; ++x) {
        columnEnd[size_t(x)] = std::max(columnStart[size_t(x)] + 1, columnStart[size_t(x) + 1]);
        widest = std::max(widest, columnEnd[size_t(x)] - columnStart[size_t(x)]);
    }
    const size_t rowSamples = size_t(sourceWidth) * P;
    std::vector<uint32_t> column(rowSamples);
    // A multiplication, not a division, for each sample: the share of each
    // box width within the row (the same value for every box that wide).
    std::vector<float> shares(size_t(widest) + 1);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t y0 = int32_t(int64_t(y) * sourceHeight / h);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * sourceHeight / h));
        const uint8_t* first = source + size_t(y0) * sourceRowBytes;
        for (size_t i = 0; i < rowSamples; ++i)
            column[i] = first[i];
        for (int32_t sy = y0 + 1; sy < y1; ++sy) {
            const uint8_t* row = source + size_t(sy) * sourceRowBytes;
            for (size_t i = 0; i < rowSamples; ++i)
                column[i] += row[i];
        }
        for (int32_t span = 1; span <= widest; ++span)
            shares[size_t(span)] = 1.0f / float(span * (y1 - y0));
        uint8_t* dest = out + size_t(y) * rowBytes;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = columnStart[size_t(x)], x1 = columnEnd[size_t(x)];
            const float share = shares[size_t(x1 - x0)];
            uint32_t sum[P] = {};
            for (int32_t sx = x0; sx < x1; ++sx)
                for (int c = 0; c < P; ++c)
                    sum[c] += column[size_t(sx) * P + size_t(c)];
            for (int c = 0; c < P; ++c)
                dest[size_t(x) * P + size_t(c)] = uint8_t(std::min(255.0f, float(sum[c]) * share + 0.5f));
        }
    }
}

// A decoded picture fitted to the analysis size. An opaque 8-bit grey or
// RGB picture (what a reduced decode gives) is shrunk here by box averages
// on the calling thread, read where it lies: the general thumbnail scaler
// filters more finely than the analysis needs and hands its rows to threads
// of its own, which only wait on each other when every pool thread shrinks
// at once. Anything else (16 bits, transparency, CMYK) goes through that
// scaler.
VXResult fitForAnalysis(VXImageRef image, VXImageRef* outImage) {
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t space = VXImageGetColorSpaceType(image);
    const bool plain =
        VXImageGetDepth(image) == 8 && VXImageGetTransparency(image) == 0 &&
        ((planes == 3 && space == kVXColorSpaceRGB) || (planes == 1 && space == kVXColorSpaceGray));
    if (!plain)
        return VXImageFormatCreateThumbnailFromImage(image, kAnalysisWidth, kAnalysisHeight, outImage);
    const int32_t sourceWidth = VXImageGetWidth(image), sourceHeight = VXImageGetHeight(image);
    int32_t w = 0, h = 0;
    analysisSize(sourceWidth, sourceHeight, &w, &h);
    VXImageOwner fitted;
    if (VXResult err = VXImageCreateUncleared(VXRect{0, 0, w, h}, 8, planes, space, 0, fitted.out()))
        return err;
    auto* out = static_cast<uint8_t*>(VXImageLockBuffer(fitted.get()));
    if (!out) return VX_LOG_EVENT(kVXErrInternal);
    const size_t rowBytes = VXImageGetRowBytes(fitted.get());
    // The decoder's own buffer where it is interleaved; a copy otherwise.
    cv::Mat copied;
    const uint8_t* source = nullptr;
    size_t sourceRowBytes = 0;
    auto* buffer = static_cast<const uint8_t*>(VXImageLockBuffer(image));
    const bool direct = buffer && VXImageGetColBytes(image) == size_t(planes);
    if (direct) {
        source = buffer;
        sourceRowBytes = VXImageGetRowBytes(image);
    } else {
        if (buffer) VXImageUnlockBuffer(image);
        if (VXResult err = MatFromImage(image, &copied, 1.0, -1)) {
            VXImageUnlockBuffer(fitted.get());
            return err;
        }
        source = copied.data;
        sourceRowBytes = copied.step[0];
    }
    if (planes == 3)
        boxFit<3>(source, sourceRowBytes, sourceWidth, sourceHeight, out, rowBytes, w, h);
    else
        boxFit<1>(source, sourceRowBytes, sourceWidth, sourceHeight, out, rowBytes, w, h);
    if (direct) VXImageUnlockBuffer(image);
    VXImageUnlockBuffer(fitted.get());
    *outImage = fitted.release();
    return kVXNoErr;
}

} // namespace

VXResult BRFindSimilarComputeDescriptors(const cv::Mat& matrix, int32_t keypointCount, const QString& name,
                                         cv::Mat* descriptors) {
    cv::Ptr<cv::ORB> detector = makeOrb(keypointCount);
    cv::Ptr<cv::ORB> describer = makeOrb(keypointCount);
    std::vector<cv::KeyPoint> keypoints;
    try {
        detector->detect(matrix, keypoints);
    } catch (const cv::Exception& e) {
        VXLog("opencv::ORB::detect error: %s on photo %s.\n", e.what(), name.toUtf8().constData());
        return VX_LOG_EVENT(kVXErrUnknown);
    }
    cv::Mat computed;
    try {
        describer->compute(matrix, keypoints, computed);
    } catch (const cv::Exception& e) {
        VXLog("opencv::ORB::compute error: %s on photo %s.\n", e.what(), name.toUtf8().constData());
        return VX_LOG_EVENT(kVXErrUnknown);
    }
    *descriptors = computed;
    return kVXNoErr;
}

namespace {

// The nearest match of each list whose second nearest is clearly farther.
std::vector<cv::DMatch> ratioTest(const std::vector<std::vector<cv::DMatch>>& lists) {
    std::vector<cv::DMatch> kept;
    for (const std::vector<cv::DMatch>& list : lists) {
        if (list.size() < 2) continue;
        if (double(list[1].distance) * 0.7 > double(list[0].distance)) kept.push_back(list[0]);
    }
    return kept;
}

} // namespace

namespace {

// The two nearest train rows of one query row, as OpenCV's brute-force
// k-nearest search with k = 2 gives them: by distance, ties to the earlier
// row; `count` is 1 when the train set has one row.
struct TwoNearest {
    int32_t index[2] = {-1, -1};
    int32_t distance[2] = {0, 0};
    int32_t count = 0;
};

// OpenCV's NORM_HAMMING2 of two rows: the 2-bit groups that differ.
int32_t hamming2(const uint8_t* a, const uint8_t* b, int32_t bytes) {
    int32_t d = 0, i = 0;
    for (; i + 8 <= bytes; i += 8) {
        uint64_t x = 0, y = 0;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        uint64_t v = x ^ y;
        v = (v | (v >> 1)) & 0x5555555555555555ull;
        d += __builtin_popcountll(v);
    }
    for (; i < bytes; ++i) {
        const unsigned v = unsigned(a[i] ^ b[i]);
        d += __builtin_popcount((v | (v >> 1)) & 0x55u);
    }
    return d;
}

void twoNearest(const cv::Mat& query, const cv::Mat& train, std::vector<TwoNearest>* out) {
    out->assign(size_t(query.rows), TwoNearest());
    for (int q = 0; q < query.rows; ++q) {
        TwoNearest& n = (*out)[size_t(q)];
        int32_t best[2] = {INT32_MAX, INT32_MAX};
        for (int t = 0; t < train.rows; ++t) {
            const int32_t d = hamming2(query.ptr<uint8_t>(q), train.ptr<uint8_t>(t), query.cols);
            if (d < best[1]) {
                if (d < best[0]) {
                    best[1] = best[0];
                    n.index[1] = n.index[0];
                    best[0] = d;
                    n.index[0] = t;
                } else {
                    best[1] = d;
                    n.index[1] = t;
                }
            }
        }
        n.count = n.index[1] >= 0 ? 2 : (n.index[0] >= 0 ? 1 : 0);
        n.distance[0] = best[0];
        n.distance[1] = best[1];
    }
}

// The retained nearest train row of each query row (-1 where the ratio test
// drops it), with the test of ratioTest below.
std::vector<int32_t> ratioTestNearest(const std::vector<TwoNearest>& lists) {
    std::vector<int32_t> kept(lists.size(), -1);
    for (size_t q = 0; q < lists.size(); ++q) {
        const TwoNearest& n = lists[q];
        if (n.count < 2) continue;
        if (double(float(n.distance[1])) * 0.7 > double(float(n.distance[0]))) kept[q] = n.index[0];
    }
    return kept;
}

} // namespace

int32_t BRFindSimilarMutualMatches(const cv::Mat& descriptors1, const cv::Mat& descriptors2, int32_t needed) {
    // Two ORB descriptor sets: the search done here, on the calling thread.
    // OpenCV's matcher hands every call of a few rows to its own thread
    // pool, whose workers spin for each of the many pairs (a quarter of a
    // search's processor time) while the pool threads wait for them. The
    // answer is the matcher's (distances, order and ties alike); anything
    // else (another type or width) goes to OpenCV, which reports it.
    if (descriptors1.type() == CV_8UC1 && descriptors2.type() == CV_8UC1 &&
        descriptors1.cols == descriptors2.cols && descriptors1.cols > 0 && descriptors1.rows > 0 &&
        descriptors2.rows > 0) {
        std::vector<TwoNearest> forward, backward;
        twoNearest(descriptors1, descriptors2, &forward);
        if (int32_t(forward.size()) < needed) return 0;
        twoNearest(descriptors2, descriptors1, &backward);
        if (int32_t(backward.size()) < needed) return 0;
        const std::vector<int32_t> good1 = ratioTestNearest(forward);
        const std::vector<int32_t> good2 = ratioTestNearest(backward);
        int32_t mutual = 0;
        for (size_t q = 0; q < good1.size(); ++q)
            if (good1[q] >= 0 && good2[size_t(good1[q])] == int32_t(q)) ++mutual;
        return mutual;
    }
    cv::BFMatcher matcher(cv::NORM_HAMMING2, false);
    std::vector<std::vector<cv::DMatch>> forward, backward;
    try {
        matcher.knnMatch(descriptors1, descriptors2, forward, 2);
    } catch (const cv::Exception& e) {
        VXLog("opencv::knnmatch error: %s.\n", e.what());
        return -1;
    }
    if (int32_t(forward.size()) < needed) return 0;
    try {
        matcher.knnMatch(descriptors2, descriptors1, backward, 2);
    } catch (const cv::Exception& e) {
        VXLog("opencv::knnmatch error: %s.\n", e.what());
        return -1;
    }
    if (int32_t(backward.size()) < needed) return 0;
    const std::vector<cv::DMatch> good1 = ratioTest(forward);
    const std::vector<cv::DMatch> good2 = ratioTest(backward);
    int32_t mutual = 0;
    for (const cv::DMatch& g : good1) {
        for (const cv::DMatch& h : good2) {
            if (h.trainIdx == g.queryIdx && h.queryIdx == g.trainIdx) {
                ++mutual;
                break;
            }
        }
    }
    return mutual;
}

VXResult BRFindSimilarDecodedAnalysisImage(const VXQtPath& path, VXImageRef* outImage) {
    *outImage = nullptr;
    // A decode of its own on the job's thread, reduced to what the analysis
    // needs (a JPEG's scaled DCT, a raw file's embedded preview), so that
    // every pool thread decodes at once instead of waiting for the preview
    // service's few workers. A camera raw's embedded preview stands in for
    // its development. A JPEG's EXIF thumbnail never does, though a 4:3
    // camera's is 160 x 120, the analysis size: it is the camera's
    // sharpened picture, and one left over from before another program
    // edited the pixels is not the photo at all. The photo's own pixels
    // are decoded instead, which also keeps the metadata library (one
    // piece of its work at a time in the whole process) out of the decode.
    VXImageOwner decoded;
    VXColorProfileOwner profile;
    VXImageFormatThumbInfo info;
    VXResult err =
        VXImageFormatDecodeForThumbnail(QFile::encodeName(path.toString()).constData(), kDecodeLongSide,
                                        kVXThumbDecodeEmbeddedIfRaw, 1, decoded.out(), profile.out(), &info);
    if (err) return err;
    VXImageOwner upright;
    if ((err = VXImageFormatOrientImage(decoded.get(), info.orientation, upright.out()))) return err;
    decoded.reset();
    return fitForAnalysis(upright.get(), outImage);
}

VXResult BRFindSimilarRenderedAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                            VXImageRef* outImage) {
    *outImage = nullptr;
    return renderAnalysisPreview(photo, progress, waitMs, outImage);
}

VXResult BRFindSimilarAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                    VXImageRef* outImage, bool* rendered) {
    *outImage = nullptr;
    *rendered = false;
    const VXQtPath path = photoPath(photo);
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    VXResult decodeErr = BRFindSimilarDecodedAnalysisImage(path, outImage);
    if (decodeErr == kVXNoErr) return kVXNoErr;
    if (decodeErr == kVXErrFileNotFound) return decodeErr;
    // A file this process cannot decode by itself: its embedded preview,
    // else the preview service's rendering.
    VXDocOwner doc;
    VXResult err = VXImageFormatGetPreviews(QFile::encodeName(path.toString()).constData(), 0,
                                            kVXPreviewTypeEmbeddedOnly, progress, doc.out());
    VXImageOwner preview;
    if (err == kVXNoErr) {
        err = bestPreview8(doc.get(), preview.out());
    } else if (err != kVXErrNotFound && err != kVXErrCancelled) {
        VX_LOG_EVENT(err);
    }
    if (err == kVXErrCancelled) return err;
    if (preview) {
        if (VXImageGetWidth(preview.get()) > kAnalysisWidth ||
            VXImageGetHeight(preview.get()) > kAnalysisWidth) {
            VXImageOwner small;
            if ((err = VXImageFormatCreateThumbnailFromImage(preview.get(), kAnalysisWidth, kAnalysisHeight,
                                                             small.out())))
                return VX_LOG_EVENT(err);
            preview = std::move(small);
        }
        *outImage = preview.release();
        return kVXNoErr;
    }
    *rendered = true;
    return renderAnalysisPreview(photo, progress, waitMs, outImage);
}

namespace {

// The bounds of BRFindSimilarSignaturesMatch, measured on the benchmark's
// copies of real photos (bench/similarphotosbench): resizes from 25 to
// 100 %, re-encodes down to quality 50 and tonal edits over the whole
// (warmer colours, a vignette) differ in at most 8 bits of the hash, and
// unrelated pictures in at least 12. A region painted over, brightened or
// stamped with text moves the hash by up to 26 bits and a crop of 8 % by up
// to 24, but leaves at most 28 of the grid's 256 cells changed by more than
// 12 levels (the whole brightness shift of the pair set aside; crops at
// most 2 against their original's middle), at most 4 of them outside one
// patch, against at least 52 changed cells for unrelated pictures. Two
// different scenes over one backdrop (the tests' drawn scenes share their
// ground) differ in 25 to 38 cells, mostly all over the picture (10 and
// more outside the largest patch), and those that do not in 37 or more.
constexpr int32_t kSameHashBits = 8;
constexpr int32_t kNearHashBits = 28;
constexpr int32_t kCellLevels = 12;
constexpr int32_t kChangedCells = 32; // of 256: 12.5 %
constexpr int32_t kScatteredCells = 6;

int32_t differingBits(uint64_t a, uint64_t b) {
    return __builtin_popcountll(a ^ b);
}

// Box sums of a picture's luminance (an integral image), so that the
// signature's grids cost a few additions a cell. Made on the calling thread:
// OpenCV's colour conversion and resize would hand such small pictures to
// its own thread pool.
class LuminanceSums {
public:
    explicit LuminanceSums(const cv::Mat& matrix) : mWidth(matrix.cols), mHeight(matrix.rows) {
        mSums.assign(size_t(mWidth + 1) * size_t(mHeight + 1), 0);
        const int channels = matrix.channels();
        for (int y = 0; y < mHeight; ++y) {
            const uint8_t* row = matrix.ptr<uint8_t>(y);
            uint64_t line = 0;
            for (int x = 0; x < mWidth; ++x) {
                const uint8_t* px = row + size_t(x) * size_t(channels);
                // Rec. 601 weights in 1/1024ths, as a grey conversion has them.
                const uint32_t luma =
                    channels == 1 ? uint32_t(px[0]) * 1024u : 306u * px[0] + 601u * px[1] + 117u * px[2];
                line += luma;
                at(x + 1, y + 1) = at(x + 1, y) + line;
            }
        }
    }
    int width() const { return mWidth; }
    int height() const { return mHeight; }
    // The mean luminance (0 ... 255) over each box of a grid whose column
    // edges are xs[0 ... columns] and row edges ys[0 ... rows] in pixels,
    // row by row into out; fractions of pixels weighed by their share (the
    // sums are bilinear between whole pixels). Neighbouring boxes share
    // their edges, so the sum up to each grid corner is taken once.
    void gridMeans(const double* xs, int columns, const double* ys, int rows, double* out) const {
        double corners[33 * 33];
        for (int j = 0; j <= rows; ++j)
            for (int k = 0; k <= columns; ++k)
                corners[j * (columns + 1) + k] = sumTo(xs[k], ys[j]);
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x) {
                const double area = (xs[x + 1] - xs[x]) * (ys[y + 1] - ys[y]);
                const double* top = corners + y * (columns + 1);
                const double* bottom = top + (columns + 1);
                out[y * columns + x] =
                    area <= 0 ? 0 : (bottom[x + 1] - bottom[x] - top[x + 1] + top[x]) / (1024.0 * area);
            }
    }

private:
    double sumTo(double x, double y) const {
        x = std::clamp(x, 0.0, double(mWidth));
        y = std::clamp(y, 0.0, double(mHeight));
        const int ix = std::min(int(x), mWidth - 1), iy = std::min(int(y), mHeight - 1);
        const double fx = x - ix, fy = y - iy;
        const double s00 = double(at(ix, iy)), s10 = double(at(ix + 1, iy)), s01 = double(at(ix, iy + 1)),
                     s11 = double(at(ix + 1, iy + 1));
        return s00 + fx * (s10 - s00) + fy * (s01 - s00) + fx * fy * (s11 - s10 - s01 + s00);
    }
    uint64_t& at(int x, int y) { return mSums[size_t(y) * size_t(mWidth + 1) + size_t(x)]; }
    uint64_t at(int x, int y) const { return mSums[size_t(y) * size_t(mWidth + 1) + size_t(x)]; }
    int mWidth;
    int mHeight;
    std::vector<uint64_t> mSums;
};

using CellMask = std::bitset<256>;

// Cells of two grids that differ by more than kCellLevels once the pair's
// median difference (a brightness change over the whole) is set aside;
// *mask (may be null) marks them. The median is taken of the differences
// clipped to 64 levels either way: cells beyond count as changed whatever
// the median, and if they were half the grid the pair would fail anyway.
// Without a mask the count stops, a quarter of the grid at a time, once it
// reaches `enough` (what the caller then tells from any larger count): an
// unrelated picture differs in most cells.
int32_t changedCells(const BRFindSimilarSignature& a, int frameA, const BRFindSimilarSignature& b, int frameB,
                     CellMask* mask, int32_t enough = 257) {
    const uint8_t* ca = a.cells[size_t(frameA)].data();
    const uint8_t* cb = b.cells[size_t(frameB)].data();
    // The median of every fourth cell (a diagonal pattern, so every row and
    // column is sampled) stands for the whole grid's: the cells a change
    // leaves alone are most of both. It is the 33rd smallest of the 64
    // clipped samples, found by halving the range of values: seven counts
    // of the samples at or below a value, each a few vector instructions
    // (a histogram's increments wait on each other, the samples mostly
    // falling into one bin).
    int8_t samples[64];
    for (int k = 0; k < 64; ++k) {
        const int i = 4 * k + ((k >> 2) & 3);
        samples[k] = int8_t(std::clamp(int32_t(ca[i]) - int32_t(cb[i]), -64, 63));
    }
    int32_t low = -64, high = 63;
    while (low < high) {
        const int32_t middle = (low + high) >> 1; // rounds down, negative values too
        int32_t atOrBelow = 0;
        for (int i = 0; i < 64; ++i)
            atOrBelow += samples[i] <= middle;
        if (atOrBelow > 32)
            high = middle;
        else
            low = middle + 1;
    }
    const int32_t median = low;
    int32_t changed = 0;
    if (!mask) {
        for (int quarter = 0; quarter < 256; quarter += 64) {
            for (int i = quarter; i < quarter + 64; ++i) {
                const int32_t d = int32_t(ca[i]) - int32_t(cb[i]) - median;
                changed += d > kCellLevels || d < -kCellLevels;
            }
            if (changed >= enough) break;
        }
        return changed;
    }
    mask->reset();
    for (int i = 0; i < 256; ++i) {
        const int32_t d = int32_t(ca[i]) - int32_t(cb[i]) - median;
        if (d > kCellLevels || d < -kCellLevels) {
            mask->set(size_t(i));
            ++changed;
        }
    }
    return changed;
}

// The changed cells outside the largest patch of neighbouring changed cells
// (its bounding box widened by a cell). One region edited changes one
// patch; two different pictures over a common ground (two scenes of one
// backdrop) differ in patches all over.
int32_t scatteredCells(const CellMask& mask) {
    constexpr int kGrid = BRFindSimilarSignature::kGrid;
    CellMask seen;
    int32_t largest = 0, left = 0, top = 0, right = -1, bottom = -1;
    int32_t stack[256];
    for (int start = 0; start < 256; ++start) {
        if (!mask[size_t(start)] || seen[size_t(start)]) continue;
        int32_t size = 0, x0 = kGrid, y0 = kGrid, x1 = -1, y1 = -1, depth = 0;
        stack[depth++] = start;
        seen.set(size_t(start));
        while (depth > 0) {
            const int32_t cell = stack[--depth];
            const int32_t x = cell % kGrid, y = cell / kGrid;
            ++size;
            x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    const int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= kGrid || ny >= kGrid) continue;
                    const size_t next = size_t(ny * kGrid + nx);
                    if (mask[next] && !seen[next]) {
                        seen.set(next);
                        stack[depth++] = int32_t(next);
                    }
                }
        }
        if (size > largest) {
            largest = size;
            left = x0 - 1, top = y0 - 1, right = x1 + 1, bottom = y1 + 1;
        }
    }
    int32_t outside = 0;
    for (int i = 0; i < 256; ++i) {
        if (!mask[size_t(i)]) continue;
        const int x = i % kGrid, y = i / kGrid;
        outside += x < left || x > right || y < top || y > bottom;
    }
    return outside;
}

} // namespace

VXResult BRFindSimilarComputeSignature(const cv::Mat& matrix, BRFindSimilarSignature* signature) {
    if (!signature) return VX_LOG_EVENT(kVXErrBadArgument);
    *signature = {};
    if (matrix.empty() || matrix.depth() != CV_8U ||
        (matrix.channels() != 1 && matrix.channels() != 3 && matrix.channels() != 4))
        return VX_LOG_EVENT(kVXErrBadArgument);
    try {
        const LuminanceSums sums(matrix);
        const double w = sums.width(), h = sums.height();
        // Area means: a resize or a re-encode moves a reduced pixel by a
        // fraction of a level.
        double xs[33], ys[33], means[32 * 32];
        for (int k = 0; k <= 32; ++k) {
            xs[k] = k * w / 32;
            ys[k] = k * h / 32;
        }
        sums.gridMeans(xs, 32, ys, 32, means);
        cv::Mat reduced(32, 32, CV_32F), frequencies;
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 32; ++x)
                reduced.at<float>(y, x) = float(means[y * 32 + x]);
        cv::dct(reduced, frequencies);
        float low[64];
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x)
                low[y * 8 + x] = frequencies.at<float>(y, x);
        float sorted[63];
        std::copy(low + 1, low + 64, sorted);
        std::nth_element(sorted, sorted + 31, sorted + 63);
        const float median = sorted[31];
        uint64_t structure = 0;
        for (int i = 1; i < 64; ++i)
            if (low[i] > median) structure |= uint64_t(1) << i;
        const double shares[BRFindSimilarSignature::kFrames] = {1.0, 0.98, 0.96, 0.94, 0.92};
        constexpr int kGrid = BRFindSimilarSignature::kGrid;
        for (int f = 0; f < BRFindSimilarSignature::kFrames; ++f) {
            const double fw = w * shares[f], fh = h * shares[f], left = (w - fw) / 2, top = (h - fh) / 2;
            std::array<uint8_t, kGrid* kGrid>& cells = signature->cells[size_t(f)];
            double fx[kGrid + 1], fy[kGrid + 1], cellMeans[kGrid * kGrid];
            for (int k = 0; k <= kGrid; ++k) {
                fx[k] = left + k * fw / kGrid;
                fy[k] = top + k * fh / kGrid;
            }
            sums.gridMeans(fx, kGrid, fy, kGrid, cellMeans);
            for (int i = 0; i < kGrid * kGrid; ++i)
                cells[size_t(i)] = uint8_t(std::lround(cellMeans[i]));
        }
        signature->structure = structure;
        signature->valid = true;
    } catch (const cv::Exception& e) {
        VXLog("Sortelle: the signature failed: %s.\n", e.what());
        return VX_LOG_EVENT(kVXErrUnknown);
    }
    return kVXNoErr;
}

int32_t BRFindSimilarSignatureCells(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b,
                                    int32_t* scattered) {
    // Either picture may be the cut one: its whole against the other's
    // middles, and the two wholes.
    int32_t best = changedCells(a, 0, b, 0, nullptr), bestA = 0, bestB = 0;
    for (int f = 1; f < BRFindSimilarSignature::kFrames && best > 0; ++f) {
        const int32_t cutB = changedCells(a, 0, b, f, nullptr);
        if (cutB < best) best = cutB, bestA = 0, bestB = f;
        const int32_t cutA = changedCells(a, f, b, 0, nullptr);
        if (cutA < best) best = cutA, bestA = f, bestB = 0;
    }
    if (scattered) {
        CellMask bestMask;
        if (best > 0) changedCells(a, bestA, b, bestB, &bestMask);
        *scattered = best > 0 ? scatteredCells(bestMask) : 0;
    }
    return best;
}

bool BRFindSimilarSignaturesNear(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b) {
    return !a.valid || !b.valid || differingBits(a.structure, b.structure) <= kNearHashBits;
}

bool BRFindSimilarSignaturesMatch(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b) {
    if (!a.valid || !b.valid) return false;
    const int32_t bits = differingBits(a.structure, b.structure);
    if (bits <= kSameHashBits) return true;
    if (bits > kNearHashBits) return false;
    // The two wholes first: an edit of one region needs no other pairing.
    // Where the patch is looked at, only for a pairing few enough cells
    // apart (most near pairs of unrelated pictures are not). A pairing with
    // no more changed cells than may lie outside the patch passes without
    // the patch being looked for (those outside are never more than all),
    // and so does, in the loop, the least of the pairings once one does.
    // Counts stop at the least that decides: past kChangedCells a pairing
    // fails, and in the loop one no better than the best so far is passed
    // over.
    CellMask mask;
    const int32_t whole = changedCells(a, 0, b, 0, nullptr, kChangedCells + 1);
    if (whole <= kScatteredCells) return true;
    if (whole <= kChangedCells) {
        changedCells(a, 0, b, 0, &mask);
        if (scatteredCells(mask) <= kScatteredCells) return true;
    }
    int32_t best = kChangedCells + 1, bestA = 0, bestB = 0;
    for (int f = 1; f < BRFindSimilarSignature::kFrames; ++f) {
        const int32_t cutB = changedCells(a, 0, b, f, nullptr, best);
        if (cutB < best) best = cutB, bestA = 0, bestB = f;
        const int32_t cutA = changedCells(a, f, b, 0, nullptr, best);
        if (cutA < best) best = cutA, bestA = f, bestB = 0;
        if (best <= kScatteredCells) return true;
    }
    if (best > kChangedCells) return false;
    changedCells(a, bestA, b, bestB, &mask);
    return scatteredCells(mask) <= kScatteredCells;
}

int32_t BRFindSimilarSignatureDistance(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b,
                                       int32_t* cells, int32_t* scattered) {
    if (cells || scattered) {
        int32_t outside = 0;
        const int32_t changed = BRFindSimilarSignatureCells(a, b, &outside);
        if (cells) *cells = changed;
        if (scattered) *scattered = outside;
    }
    return differingBits(a.structure, b.structure);
}

VXResult analyzePhoto(VXExploreBaseItem* photo, VXImageRef image, int32_t keypointCount,
                      BRFindSimilarAlgorithmCache* cache, VXProgress* progress) {
    if (!photo || !image || !cache) return VX_LOG_EVENT(kVXErrBadArgument);
    if (VXProgressIsCancelled(progress)) return kVXErrCancelled;
    cv::Mat matrix;
    if (VXResult err = MatFromImage(image, &matrix, 1.0, -1)) return err;
    cv::Mat descriptors;
    if (VXResult err = BRFindSimilarComputeDescriptors(matrix, keypointCount,
                                                       QString::fromUtf8(utf8Name(photo)), &descriptors))
        return err;
    // A picture too small or too plain for key points still has its
    // signature; one that fails costs the signature alone (logged).
    BRFindSimilarSignature signature;
    if (matrix.depth() == CV_8U) BRFindSimilarComputeSignature(matrix, &signature);
    BRFindSimilarDimensions dims;
    int64_t captured = 0;
    QString location;
    VXExploreKey key;
    {
        VXExploreItemLocker lock(photo);
        key = photo->key();
        if (photo->hasMetadata()) {
            const VXExploreMetadataProperties& m = photo->metadata();
            dims = {m.width, m.height};
            captured = m.captureDate.isValid() ? m.captureDate.toMSecsSinceEpoch() : 0;
            location = m.gps;
        }
    }
    auto* approximate = dynamic_cast<BRFindSimilarAlgorithmApproximateCache*>(cache);
    QMutexLocker lock(&cache->mutex);
    cache->dimensions.insert(key, dims);
    cache->captureTimes.insert(key, captured);
    cache->locations.insert(key, location);
    if (approximate) {
        approximate->descriptors.insert(key, descriptors);
        if (signature.valid)
            approximate->signatures.insert(key, signature);
        else
            approximate->signatures.remove(key);
    }
    return kVXNoErr;
}
