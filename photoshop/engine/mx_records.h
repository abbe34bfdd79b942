#pragma once
// The request records the engine automation hands to the engine filter. Both
// halves run in this library and process; a record travels as a registry
// handle (mx_request_registry.h), never as its address.

#include <cstdint>
#include <cstdio>

#include "mx_model.h"
#include "scale_api.h"

namespace mxps {

// One scratch tile file: the open stream (none while closed) and its path.
struct MXTileFileRecord {
    FILE* file = nullptr;
    char path[264] = {};
};

struct MXSceneRequest {
    int32_t resolution = 0;
    MXScene scene;
    double cropAngle = 0;
    MXEngineParameters parameters;
    ScaleGlobalOptions engineOptions{};
};

struct MXLayerEntry {
    int32_t layerIndex = 0;
    bool visible = false;
    int32_t channelCount = 0;
    MXTileFileRecord* files = nullptr;
};

struct MXSaveRequest {
    int32_t count = 0;
    void* entries = nullptr; // MXTileFileRecord[count] (alpha) or MXLayerEntry[count] (layers)
};

struct MXWriteRequest {
    int32_t index = 0; // alpha: the alpha channel; layer: its channel count
    MXTileFileRecord* files = nullptr;
    MXScene scene;
    int32_t docWidth = 0;
    int32_t docHeight = 0;
    ScaleGlobalOptions engineOptions{};
};

struct MXWrapRequest {
    MXScene scene;
    int32_t width = 0;
    int32_t height = 0;
    int32_t thickness = 0;
    int32_t method = 0;
    float overlayRed = 0, overlayGreen = 0, overlayBlue = 0, overlayAlpha = 0;
};

} // namespace mxps
