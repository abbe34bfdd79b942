#pragma once
// The settings of one resize run as the engine filter hands them to the
// resize model (MXModel::applyRunSettings and GXModel::applyRunSettings).

#include <cstdint>

#include "vx/corefoundation/CFBase.h"

enum : int32_t {
    kMXSizeModePercent = 2,
    kMXSizeModePixels = 3,
    kMXSizeModeResolution = 4,
};

struct MXResizeParams {
    bool enabled = false;
    int32_t sizeMode = 0;
    float widthScale = 1.0f; // 1.0 = 100 %
    float heightScale = 1.0f;
    int32_t widthPixels = 0;
    int32_t heightPixels = 0;
    float resolution = 0; // pixels per inch
    bool constrain = true;

    bool grainEnabled = false;
    int32_t grainStrength = 50;
    int32_t bias = 3;
    int32_t threshold = 25;
    int32_t smoothness = 0;
    int32_t algorithm = 0;
    int32_t imageType = 0;
    CFStringRef tilingFolder = nullptr;   // borrowed, may be null
    CFStringRef tilingFileName = nullptr; // borrowed, may be null
    bool galleryWrapEnabled = false;
    int32_t galleryWrapThickness = 0; // whole pixels
    int32_t galleryWrapMethod = 0;
    bool galleryWrapNewLayer = false;
    float overlayRed = 0;
    float overlayGreen = 0;
    float overlayBlue = 0;
    float overlayOpacity = 0;
};
