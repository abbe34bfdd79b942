#include "brfindsimilaranalysis.h"

#include <QFile>
#include <QSize>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <array>
#include <bitset>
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

// A decoded picture fitted to the analysis size. An opaque 8-bit grey or
// RGB picture (what a reduced decode gives) is shrunk here by box averages
// on the calling thread: the general thumbnail scaler filters more finely
// than the analysis needs and hands its rows to threads of its own, which
// only wait on each other when every pool thread shrinks at once. Anything
// else (16 bits, transparency, CMYK) goes through that scaler.
VXResult fitForAnalysis(VXImageRef image, VXImageRef* outImage) {
    const int32_t planes = VXImageGetNumPlanes(image);
    const int32_t space = VXImageGetColorSpaceType(image);
    const bool plain =
        VXImageGetDepth(image) == 8 && VXImageGetTransparency(image) == 0 &&
        ((planes == 3 && space == kVXColorSpaceRGB) || (planes == 1 && space == kVXColorSpaceGray));
    if (!plain)
        return VXImageFormatCreateThumbnailFromImage(image, kAnalysisWidth, kAnalysisHeight, outImage);
    cv::Mat source;
    if (VXResult err = MatFromImage(image, &source, 1.0, -1)) return err;
    int32_t w = 0, h = 0;
    analysisSize(source.cols, source.rows, &w, &h);
    VXImageOwner fitted;
    if (VXResult err = VXImageCreateWithParams2(VXRect{0, 0, w, h}, 8, planes, space, 0, kVXImageInterleaved,
                                                fitted.out()))
        return err;
    auto* out = static_cast<uint8_t*>(VXImageLockBuffer(fitted.get()));
    if (!out) return VX_LOG_EVENT(kVXErrInternal);
    const size_t rowBytes = VXImageGetRowBytes(fitted.get());
    std::vector<uint32_t> sums(size_t(w) * size_t(planes));
    for (int32_t y = 0; y < h; ++y) {
        const int32_t y0 = int32_t(int64_t(y) * source.rows / h);
        const int32_t y1 = std::max(y0 + 1, int32_t(int64_t(y + 1) * source.rows / h));
        std::fill(sums.begin(), sums.end(), 0u);
        for (int32_t sy = y0; sy < y1; ++sy) {
            const uint8_t* row = source.ptr<uint8_t>(sy);
            for (int32_t x = 0; x < w; ++x) {
                const int32_t x0 = int32_t(int64_t(x) * source.cols / w);
                const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.cols / w));
                for (int32_t sx = x0; sx < x1; ++sx)
                    for (int32_t c = 0; c < planes; ++c)
                        sums[size_t(x) * size_t(planes) + size_t(c)] +=
                            row[size_t(sx) * size_t(planes) + size_t(c)];
            }
        }
        uint8_t* dest = out + size_t(y) * rowBytes;
        for (int32_t x = 0; x < w; ++x) {
            const int32_t x0 = int32_t(int64_t(x) * source.cols / w);
            const int32_t x1 = std::max(x0 + 1, int32_t(int64_t(x + 1) * source.cols / w));
            const uint32_t count = uint32_t((x1 - x0) * (y1 - y0));
            for (int32_t c = 0; c < planes; ++c)
                dest[size_t(x) * size_t(planes) + size_t(c)] =
                    uint8_t((sums[size_t(x) * size_t(planes) + size_t(c)] + count / 2) / count);
        }
    }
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

int32_t BRFindSimilarMutualMatches(const cv::Mat& descriptors1, const cv::Mat& descriptors2, int32_t needed) {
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
    // service's few workers. A camera raw's large embedded preview covers
    // the size and is taken; a JPEG's EXIF thumbnail (160 pixels, often
    // letterboxed or left over from before an edit) does not, and the
    // photo's own pixels are decoded.
    VXImageOwner decoded;
    VXColorProfileOwner profile;
    VXImageFormatThumbInfo info;
    VXResult err = VXImageFormatDecodeForThumbnail(QFile::encodeName(path.toString()).constData(),
                                                   kDecodeLongSide, kVXThumbDecodeEmbeddedIfCovers, 1,
                                                   decoded.out(), profile.out(), &info);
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
// 12 levels (the whole brightness shift of the pair set aside), at most 4
// of them outside one patch, against at least 46 changed cells for
// unrelated pictures. Two different scenes over one backdrop (the tests'
// drawn scenes share their ground) may differ in fewer cells, but those lie
// all over the picture (10 and more outside the largest patch).
constexpr int32_t kSameHashBits = 8;
constexpr int32_t kNearHashBits = 28;
constexpr int32_t kCellLevels = 12;
constexpr int32_t kChangedCells = 38; // of 256: 15 %
constexpr int32_t kScatteredCells = 6;

int32_t differingBits(uint64_t a, uint64_t b) {
    return __builtin_popcountll(a ^ b);
}

// The mean luminances of a 16 x 16 grid over `frame` of `luminance`.
void gridCells(const cv::Mat& luminance, const cv::Rect& frame, uint8_t* cells) {
    cv::Mat reduced;
    cv::resize(luminance(frame), reduced,
               cv::Size(BRFindSimilarSignature::kGrid, BRFindSimilarSignature::kGrid), 0, 0, cv::INTER_AREA);
    for (int y = 0; y < BRFindSimilarSignature::kGrid; ++y)
        for (int x = 0; x < BRFindSimilarSignature::kGrid; ++x)
            cells[y * BRFindSimilarSignature::kGrid + x] = reduced.at<uint8_t>(y, x);
}

using CellMask = std::bitset<256>;

// Cells of two grids that differ by more than kCellLevels once the pair's
// median difference (a brightness change over the whole) is set aside;
// *mask marks them.
int32_t changedCells(const std::array<uint8_t, 256>& a, const std::array<uint8_t, 256>& b, CellMask* mask) {
    int32_t difference[256];
    int32_t histogram[511] = {};
    for (int i = 0; i < 256; ++i) {
        difference[i] = int32_t(a[size_t(i)]) - int32_t(b[size_t(i)]);
        ++histogram[difference[i] + 255];
    }
    int32_t median = 0;
    for (int32_t seen = 0, v = 0; v < 511; ++v) {
        seen += histogram[v];
        if (seen > 128) {
            median = v - 255;
            break;
        }
    }
    mask->reset();
    for (int i = 0; i < 256; ++i)
        if (std::abs(difference[i] - median) > kCellLevels) mask->set(size_t(i));
    return int32_t(mask->count());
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
        cv::Mat luminance;
        if (matrix.channels() == 1)
            luminance = matrix;
        else
            cv::cvtColor(matrix, luminance,
                         matrix.channels() == 3 ? cv::COLOR_RGB2GRAY : cv::COLOR_RGBA2GRAY);
        // Area averages: a resize or a re-encode moves a reduced pixel by
        // a fraction of a level.
        cv::Mat reduced, frequencies;
        cv::resize(luminance, reduced, cv::Size(32, 32), 0, 0, cv::INTER_AREA);
        reduced.convertTo(reduced, CV_32F);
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
        const int w = luminance.cols, h = luminance.rows;
        const int percents[BRFindSimilarSignature::kFrames] = {100, 98, 96, 94, 92};
        for (int f = 0; f < BRFindSimilarSignature::kFrames; ++f) {
            const int fw = std::max(1, (w * percents[f] + 50) / 100),
                      fh = std::max(1, (h * percents[f] + 50) / 100);
            gridCells(luminance, cv::Rect((w - fw) / 2, (h - fh) / 2, fw, fh),
                      signature->cells[size_t(f)].data());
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
    CellMask mask, bestMask;
    int32_t best = changedCells(a.cells[0], b.cells[0], &bestMask);
    for (int f = 1; f < BRFindSimilarSignature::kFrames && best > 0; ++f)
        for (int side = 0; side < 2; ++side) {
            const int32_t changed = side == 0 ? changedCells(a.cells[0], b.cells[size_t(f)], &mask)
                                              : changedCells(a.cells[size_t(f)], b.cells[0], &mask);
            if (changed < best) {
                best = changed;
                bestMask = mask;
            }
        }
    if (scattered) *scattered = best > 0 ? scatteredCells(bestMask) : 0;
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
    int32_t scattered = 0;
    return BRFindSimilarSignatureCells(a, b, &scattered) <= kChangedCells && scattered <= kScatteredCells;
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
