/*
 * Builds one job's engine options on a copy of the process-wide ones; fields not assigned here
 * keep their process-wide values, and algorithm and image type are not passed on.
 */
#include "MXEngineSettings.h"

#include "scale_job.h"

ScaleGlobalOptions MXEngineSettings::jobOptions() const {
    ScaleGlobalOptions options = stng::CurrentGlobalOptions();
    options.multiThreaded = multiThreaded ? 1 : 0;
    options.filmGrainOn = 0;
    options.filmGrainAmount = 0;
    options.sharpenOn = 0;
    options.sharpenMethod = 0;
    options.sharpenRadius = 0;
    options.sharpenAmount = 0;
    options.sharpenLevel = 0;
    options.sharpenThreshold = 0;
    options.watermarkOn = 0;
    options.zoomLumaGradientShift = bias;
    options.zoomBusyThreshold = threshold;
    options.zoomSmoothness = smoothness;
    return options;
}
