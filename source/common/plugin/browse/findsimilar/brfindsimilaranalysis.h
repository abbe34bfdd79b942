#pragma once
// The per-photo and per-pair work of the appearance search, on OpenCV: the
// analysis image of a photo, its ORB descriptors, and the two-way k-nearest
// match with the ratio and mutual tests. Private to the find-similar engine
// and its tests (it includes OpenCV).
//
// Any thread. OpenCV's exceptions are caught here and logged with the
// photo's name; nothing is thrown.

#include <QString>

#include <cstdint>

#include <opencv2/core.hpp>

#include "vx/core/VXProgress.h"
#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

class BRFindSimilarAlgorithmCache;
class VXExploreBaseItem;

// The ORB settings of the analysis (features, then scale factor 1.2, 8
// levels, edge threshold 31, first level 0, WTA_K 2, Harris score, patch
// 31, FAST threshold 20) on `matrix`. 1001 when OpenCV throws (logged with
// `name`); descriptors then untouched.
VXResult BRFindSimilarComputeDescriptors(const cv::Mat& matrix, int32_t keypointCount, const QString& name,
                                         cv::Mat* descriptors);

// The mutual matches of two descriptor sets (k = 2 both ways, NORM_HAMMING2,
// the 0.7 ratio in double precision, then the mutual test), or -1 when the
// matcher throws (logged). `needed` lists: fewer query rows than that in
// either direction give 0 without the second match.
int32_t BRFindSimilarMutualMatches(const cv::Mat& descriptors1, const cv::Mat& descriptors2, int32_t needed);

// The analysis image of a catalog photo: its best embedded preview shrunk
// to fit 160 x 120, else a rendering at that size (through the preview
// service when one runs, else a decode), 8 bits. `rendered` tells whether
// it was rendered. A render waits at most `waitMs` and wakes on cancel.
VXResult BRFindSimilarAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                    VXImageRef* outImage, bool* rendered);

// Analyses one photo's image into the cache: descriptors, and the pixel
// size, capture time and location of its metadata.
VXResult analyzePhoto(VXExploreBaseItem* photo, VXImageRef image, int32_t keypointCount,
                      BRFindSimilarAlgorithmCache* cache, VXProgress* progress);
