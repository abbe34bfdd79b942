#pragma once
// The records the resize action, the engine filter context and the data
// source hand each other for one full-size run.

#include <cstdint>
#include <functional>

#include "MXEngineSettings.h"
#include "MXResizeParams.h"
#include "MXScene.h"
#include "vx/imaging/VXImage.h"

struct VXColorTransform;

// What the filter context fills from the model and the data source.
struct MXRunRecord {
    float resolution = 0; // pixels per inch
    int32_t reserved = 0;
    MXScene scene{1, 1, 0, 0, 0, 0};
    MXResizeParams params;
    // Tiling values the run carries beside the model's run settings.
    bool tilingEnabled = false;
    double tileWidth = 0; // pixels
    double tileHeight = 0;
    double tileOverlap = 0;
    int32_t tileColumns = 0; // 0: computed from the tile size
    int32_t tileRows = 0;
    int32_t tilingFileType = 0;
    MXEngineSettings engine;
    void* context = nullptr;
};

// One gallery-wrap pass.
struct MXWrapRecord {
    MXScene scene{1, 1, 0, 0, 0, 0};
    int32_t targetWidth = 0;
    int32_t targetHeight = 0;
    int32_t thickness = 0;
    int32_t method = 4;
    float overlayRed = 0, overlayGreen = 0, overlayBlue = 0, overlayOpacity = 0;
};

// Finished rows of a size pass handed on as the engine completes them (a
// file written band by band): `rows` holds whole rows of the result, in its
// coordinates, top to bottom; its memory is reused once the call returns.
using MXRowSink = std::function<VXResult(VXImageRef rows)>;

// One layer of the size pass. The layer's pixels are read from `layerImage`
// and the resized planes written into `destination`, or into the data
// source's destination image when that is null. With a `conversion`, each
// band goes through it into the destination as soon as the engine has
// written it (the destination then has the conversion's output layout,
// which may have 8-bit samples where the layer has 16-bit ones).
struct MXLayerRecord {
    int32_t layerId = 0;
    VXImageRef layerImage = nullptr;        // not retained
    VXImageRef destination = nullptr;       // not retained
    VXColorTransform* conversion = nullptr; // not retained
    // The conversion gives 16-bit samples, which the 8-bit destination takes
    // rounded as the file writers round them (v / 65535 x 255 + 0.5).
    bool roundAfterConversion = false;
    // With a row sink, `destination` gives only the result's origin and
    // layout: each band of whole rows is written into an image of its own
    // and handed to the sink, so the result is never held whole.
    const MXRowSink* rowSink = nullptr; // not owned
    MXScene scene{1, 1, 0, 0, 0, 0};
    int32_t documentWidth = 0;
    int32_t documentHeight = 0;
    MXEngineSettings engine;
};
