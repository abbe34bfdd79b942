#include "brfindsimilaranalysis.h"

#include <QFile>
#include <QSize>

#include <opencv2/features2d.hpp>

#include <memory>
#include <vector>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"
#include "vx/effects/VXMatFromImage.h"
#include "vx/framework/VXExploreItem.h"
#include "vx/framework/VXPreviewSvc.h"
#include "vx/framework/VXPreviewSvcParams.h"
#include "vx/imageformats/VXImageFormat.h"

#include "SXPhotoBuilder.h"
#include "brfindsimilaralgorithmcache.h"

namespace {

constexpr int32_t kAnalysisWidth = 160;
constexpr int32_t kAnalysisHeight = 120;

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

VXResult BRFindSimilarAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                    VXImageRef* outImage, bool* rendered) {
    *outImage = nullptr;
    *rendered = false;
    const VXQtPath path = photoPath(photo);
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
    if (approximate) approximate->descriptors.insert(key, descriptors);
    return kVXNoErr;
}
