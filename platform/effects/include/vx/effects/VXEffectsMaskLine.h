#pragma once
// A line mask: a closed outline on the photo whose inside (or, inverted,
// outside) a mask covers, with a soft edge of `feather` pixels centred on
// the outline (half of it inside, half outside; at least one pixel of the
// render, so edges are smooth). Paint in unites the outline with the mask's
// other sources; paint out takes its coverage away from them.
//
// Thread-safe: plain functions of their arguments.

#include <cstdint>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/imaging/VXImage.h"

struct VXEffectsMaskLine {
    // The outline's corners (x0, y0, x1, y1, ...) in 100 % coordinates,
    // curves already flattened; the last corner joins the first. Fewer than
    // three corners cover nothing.
    std::vector<double> points;
    bool inverted = false;
    bool paintIn = true;
    double opacity = 1; // 0 ... 1
    double feather = 0; // the soft edge's width, 100 % pixels
};

// The coverage (0 ... 1, opacity and inversion applied) of every pixel of
// `bounds` (render coordinates at `scale`, row by row) into `coverage`.
// Non-finite corners or settings cover nothing. 1002 without memory, 1005
// for bad arguments.
VXResult VXEffectsRenderLineMask(const VXEffectsMaskLine& line, double scale, const VXRect& bounds,
                                 std::vector<float>* coverage);
