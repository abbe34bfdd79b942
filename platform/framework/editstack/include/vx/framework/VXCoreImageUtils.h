#pragma once
// The framework's image utilities, their alignment part (the rest is in
// VXCoreImage.h): aligning photos of one scene (layers of a document, focus
// stacks, brackets) over the raw-processing layer. Apart so the widely
// included image header does not bring in the matrix and aligner headers.

#include <QMatrix4x4>
#include <atomic>
#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"
#include "vx/rawprocessing/VXLumoraAlign.h"

namespace VXCoreImageUtils {
// Aligns `images` on one of them (VXLumoraAlignImages says how, and what
// the parameters and scores mean). `referenceIndex` below 0 lets the
// aligner pick the middle image and answers which it took. Each
// transform maps a position in its image's pixels (pixel centres at .5)
// to the reference's: x and y in rows and columns 0 and 1, the
// projective row in 3, z left alone (so (0,3) and (1,3) are the
// translation). The reference gets the identity and the score 0.
VXResult alignImages(VXImageAlignParams params, const std::vector<VXImageRef>& images,
                     int32_t& referenceIndex, std::vector<QMatrix4x4>& transforms, std::vector<float>& scores,
                     const std::atomic<bool>* cancel = nullptr);
// The plane transform of a matrix of that form, and back.
QMatrix4x4 matrixFromTransform(const VXLumoraTransform& t);
VXLumoraTransform transformFromMatrix(const QMatrix4x4& m);
} // namespace VXCoreImageUtils
