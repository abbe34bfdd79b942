#pragma once
// Strong noise reduction in two steps: a slow analysis made once per photo
// and a quick finish made for every change of its amounts.
//
// The analysis (VXEffectsDenoiseAnalyse) works in a luminance / colour
// difference space (YCrCb of the image's own RGB): it measures the noise of
// the luminance (the median deviation of a second-difference filter, so
// edges do not count as noise), then removes it with non-local means
// (OpenCV's photo module) at full resolution, and the colour noise the same
// way at half resolution, where it is coarse. The image is worked in
// overlapping strips (each strip keeps the margin its search window needs,
// so the result is that of the whole image) and OpenCV spreads each strip
// over its threads; between strips the progress is asked and a cancel ends
// the analysis with 1007.
//
// The finish (VXEffectsDenoiseFinish) blends the analysed result with the
// image by the amounts: luminance and colour separately, the detail the
// luminance lost above the measured noise added back by the detail amount,
// then an unsharp mask of the luminance above a threshold. All amounts 0
// give the image's own samples.
//
// Any thread; the images are only read, the target only written.

#include <functional>
#include <memory>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// What the finish does, each 0 ... 1 (the threshold 0 ... 100).
struct VXEffectsDenoiseSettings {
    float luma = 0;             // luminance noise removed
    float color = 0;            // colour noise removed
    float detail = 0;           // detail above the noise given back
    float sharpenAmount = 0;    // unsharp mask strength (1: 200 %)
    float sharpenDetail = 0;    // 0 broad, 1 the finest details
    float sharpenThreshold = 0; // 0 ... 100: contrast a detail needs to be sharpened
    bool isNeutral() const { return !(luma > 0) && !(color > 0) && !(sharpenAmount > 0); }
};

// The analysis of one image: its noise-free luminance and colour, and the
// noise measured. Shared and read-only once made.
class VXEffectsDenoiseAnalysis {
public:
    struct Data;
    explicit VXEffectsDenoiseAnalysis(std::shared_ptr<const Data> data) : mData(std::move(data)) {}
    int32_t width() const;
    int32_t height() const;
    // The luminance noise's standard deviation as a fraction of full scale.
    float lumaNoise() const;
    // The luminance amount that suits the noise measured (automatic
    // luminance): more noise, more removal.
    float autoLuma() const;
    const Data& data() const { return *mData; }

private:
    std::shared_ptr<const Data> mData;
};
using VXEffectsDenoiseAnalysisRef = std::shared_ptr<const VXEffectsDenoiseAnalysis>;

// `progress` (may be empty) is told the fraction done between strips and
// answers false to cancel. `image`: 8 or 16 bits, 1 plane (grey) or 3 (RGB),
// an extra transparency plane allowed. 1005 for a bad image, 1007 when
// cancelled, 1002 when OpenCV cannot hold the work.
VXResult VXEffectsDenoiseAnalyse(VXImageRef image, VXEffectsDenoiseAnalysisRef* out,
                                 const std::function<bool(float)>& progress = {});

// The finish of `image` (the image the analysis was made from) into
// `target` (same bounds, depth and planes; may not be `image`);
// transparency is copied. 1005 for mismatched images or analysis.
VXResult VXEffectsDenoiseFinish(VXImageRef image, const VXEffectsDenoiseAnalysis& analysis,
                                const VXEffectsDenoiseSettings& settings, VXImageRef target);
