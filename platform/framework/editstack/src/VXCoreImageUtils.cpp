/*
 * Converts between nine-value plane transforms and 4x4 matrices, and returns image alignment
 * results in the matrix form.
 */
#include "vx/framework/VXCoreImageUtils.h"

QMatrix4x4 VXCoreImageUtils::matrixFromTransform(const VXLumoraTransform& t) {
    // The third row and column are those of the identity, so z passes through: t[2] lands at (0,
    // 3) and t[6] at (3, 0).
    return QMatrix4x4(float(t[0]), float(t[1]), 0.0f, float(t[2]), //
                      float(t[3]), float(t[4]), 0.0f, float(t[5]), //
                      0.0f, 0.0f, 1.0f, 0.0f,                      //
                      float(t[6]), float(t[7]), 0.0f, float(t[8]));
}

VXLumoraTransform VXCoreImageUtils::transformFromMatrix(const QMatrix4x4& m) {
    return {m(0, 0), m(0, 1), m(0, 3), m(1, 0), m(1, 1), m(1, 3), m(3, 0), m(3, 1), m(3, 3)};
}

VXResult VXCoreImageUtils::alignImages(VXImageAlignParams params, const std::vector<VXImageRef>& images,
                                       int32_t& referenceIndex, std::vector<QMatrix4x4>& transforms,
                                       std::vector<float>& scores, const std::atomic<bool>* cancel) {
    // Results are gathered in locals, so on an error the caller's reference index, transforms and
    // scores stay as they were.
    std::vector<VXLumoraTransform> found;
    std::vector<float> foundScores;
    int32_t ref = referenceIndex;
    const VXResult result = VXLumoraAlignImages(params, images, &ref, &found, &foundScores, cancel);
    if (result) return result;
    transforms.clear();
    transforms.reserve(found.size());
    for (const VXLumoraTransform& t : found)
        transforms.push_back(matrixFromTransform(t));
    scores = std::move(foundScores);
    referenceIndex = ref;
    return 0;
}
