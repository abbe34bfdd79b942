#pragma once
// What a find-similar search learnt about each photo, kept by its caller so
// that a later search over the same photos skips the work: the capture
// time, the pixel size and the location text of every photo, and for the
// appearance search the ORB descriptors of its analysis image. Keyed by the
// photo's catalog key. A lookup of a photo without an entry creates one
// with the default value (0, an empty text, an empty matrix).
//
// This header holds OpenCV's matrix type: only the find-similar engine and
// its tests include it; everyone else holds a cache by pointer.

#include <QHash>
#include <QMutex>
#include <QSet>
#include <QString>

#include <array>
#include <cstdint>

#include <opencv2/core.hpp>

#include "vx/core/CBaseCore.h"
#include "vx/framework/VXExploreKey.h"

// What stays of a picture through re-encoding, resizing, a small crop or a
// local edit. `structure` is a 64-bit perceptual hash of its luminance: the
// signs of the 8 x 8 lowest DCT frequencies of the picture reduced to
// 32 x 32, each above or below their median (the constant term left out);
// copies, resizes and re-encodes differ in a few of its bits, different
// pictures in about half. `cells` are the mean luminances of a 16 x 16 grid
// over the whole picture and over its middle 98, 96, 94 and 92 % (the
// pictures small crops of it would show): a copy with one region edited or a little
// cut away agrees with its original in most cells, where its hash may have
// moved.
struct BRFindSimilarSignature {
    static constexpr int kGrid = 16;
    static constexpr int kFrames = 5; // the whole, the middle 98 % ... 92 %
    uint64_t structure = 0;
    std::array<std::array<uint8_t, kGrid * kGrid>, kFrames> cells{};
    bool valid = false;
};

struct BRFindSimilarDimensions {
    int32_t width = 0;
    int32_t height = 0;
};

class BRFindSimilarAlgorithmCache : public CBaseCore {
public:
    enum Kind : int32_t { kApproximate = 1, kDuplicates = 2 };
    virtual Kind kind() const = 0;

    // Guards every map below while jobs run.
    QMutex mutex;
    QHash<VXExploreKey, int64_t> captureTimes; // ms since the epoch; 0 none
    QHash<VXExploreKey, BRFindSimilarDimensions> dimensions;
    QHash<VXExploreKey, QString> locations; // the catalog's location text

protected:
    ~BRFindSimilarAlgorithmCache() override = default;
};

class BRFindSimilarAlgorithmApproximateCache : public BRFindSimilarAlgorithmCache {
public:
    Kind kind() const override { return kApproximate; }
    // One row of ORB descriptors per key point; a photo analysed without a
    // usable image, or whose analysis failed, has no entry.
    QHash<VXExploreKey, cv::Mat> descriptors;
    // The perceptual signature of the same analysis image (see
    // brfindsimilaranalysis.h); a photo without one has no entry.
    QHash<VXExploreKey, BRFindSimilarSignature> signatures;
    // Photos whose analysis ran (with or without descriptors as a result),
    // so that a later search does not analyse them again.
    QSet<VXExploreKey> analysed;

private:
    ~BRFindSimilarAlgorithmApproximateCache() override = default;
};

class BRFindSimilarAlgorithmDuplicatesCache : public BRFindSimilarAlgorithmCache {
public:
    Kind kind() const override { return kDuplicates; }

private:
    ~BRFindSimilarAlgorithmDuplicatesCache() override = default;
};
