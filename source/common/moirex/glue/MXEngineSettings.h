#pragma once
// The resize's engine values as one value: what the model chose (the fractal
// zoom's bias, threshold and smoothness, the algorithm and image type) and
// whether a job may use every processor. The glue turns it into the options
// of each engine job it runs; the engine's process-wide options are never
// set to carry them.

#include <cstdint>

#include "scale_api.h"

struct MXEngineSettings {
    int32_t bias = 3;       // the fractal zoom's luma gradient shift
    int32_t threshold = 25; // the fractal zoom's busy threshold
    int32_t smoothness = 0; // percent
    // 0: the reduction scaler at full size (and in a preview at zoom 1 when
    // asked); any other value the bicubic scaler. Not an engine option.
    int32_t algorithm = 0;
    // The model's image type, kept for the run; the engine does not read it.
    int32_t imageType = 0;
    bool multiThreaded = false;

    // The options of one engine job: the process's engine options as the
    // base (read, never changed), with these values, and with grain,
    // sharpening and watermark off: a resize applies none of them.
    ScaleGlobalOptions jobOptions() const;

    bool operator==(const MXEngineSettings&) const = default;
};
