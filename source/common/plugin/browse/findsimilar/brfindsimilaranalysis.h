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
#include "vx/framework/VXQtPath.h"
#include "vx/imaging/VXImage.h"

#include "brfindsimilaralgorithmcache.h"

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

// The analysis image of a catalog photo, 8 bits, fitted to 160 x 120,
// upright: the file decoded on the calling thread at a reduced scale
// (BRFindSimilarDecodedAnalysisImage); for a file that cannot be decoded so,
// its best embedded preview, else a rendering through the preview service
// (BRFindSimilarRenderedAnalysisImage; `rendered` tells). A render waits
// at most `waitMs` and wakes on cancel.
VXResult BRFindSimilarAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                    VXImageRef* outImage, bool* rendered);
// The file's pixels decoded at the least scale that keeps 160 pixels on the
// long side (for a camera raw, its embedded preview when that large), turned
// upright and fitted to 160 x 120. Any thread; the decode is single-threaded.
VXResult BRFindSimilarDecodedAnalysisImage(const VXQtPath& path, VXImageRef* outImage);
// The photo rendered without its edits at 160 x 120 by the preview service
// (a decode of the file when none runs).
VXResult BRFindSimilarRenderedAnalysisImage(VXExploreBaseItem* photo, VXProgress* progress, int32_t waitMs,
                                            VXImageRef* outImage);

// The signature of an 8-bit matrix of 1, 3 or 4 channels (RGB order; a
// fourth is ignored). 1001 when OpenCV throws, 1005 for an empty or other
// matrix; the signature is then left invalid.
VXResult BRFindSimilarComputeSignature(const cv::Mat& matrix, BRFindSimilarSignature* signature);
// Whether two valid signatures are of one picture: their hashes differ in
// at most 8 bits, or in at most 28 and their grids (the one picture's whole
// against the other's whole or middles) in at most 32 of the 256 cells, all
// but 6 of them in one patch.
bool BRFindSimilarSignaturesMatch(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b);
// Whether the pictures may show one subject at all: their hashes differ in
// at most 28 bits, or either has no signature. Pictures farther apart are
// never of one scene, and their key points are not compared.
bool BRFindSimilarSignaturesNear(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b);
// The hashes' differing bits; in *cells and *scattered (each may be null)
// what BRFindSimilarSignatureCells tells (the benchmark's and the tests'
// view).
int32_t BRFindSimilarSignatureDistance(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b,
                                       int32_t* cells, int32_t* scattered = nullptr);
// The fewest changed cells of 256 over the grids' pairings, and in
// *scattered (may be null) how many of that pairing's changed cells lie
// outside its largest patch of neighbouring changed cells.
int32_t BRFindSimilarSignatureCells(const BRFindSimilarSignature& a, const BRFindSimilarSignature& b,
                                    int32_t* scattered);

// Analyses one photo's image into the cache: descriptors, signature, and
// the pixel size, capture time and location of its metadata.
VXResult analyzePhoto(VXExploreBaseItem* photo, VXImageRef image, int32_t keypointCount,
                      BRFindSimilarAlgorithmCache* cache, VXProgress* progress);
