#pragma once
// Per-channel histograms of an image and their comparison, for checks that
// two renderings of one photo (an embedded preview and a full decode) show
// the same picture. Only the distribution of values is compared, so the two
// images may differ in size.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

// One histogram per colour plane (transparency planes are skipped), each of
// `bins` counts. 16-bit samples are spread over the same bins as 8-bit ones
// (the top bits choose the bin). 1005 for a missing image or bins outside
// 1 ... 65536.
VXResult MakeHistogram(VXImageRef image, int32_t bins, std::vector<std::vector<double>>* histograms);

// The correlation of two histograms of equal length (Pearson's r over the
// bins): 1.0 for proportional distributions, near 0 for unrelated ones,
// negative for opposed ones. When either histogram is flat the correlation
// is undefined and 1.0 is answered (as the common image libraries do); empty
// or unequal histograms give 0.
double VXCompareHistogramsCorrelation(const std::vector<double>& a, const std::vector<double>& b);
