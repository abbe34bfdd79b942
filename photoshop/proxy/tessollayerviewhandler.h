#pragma once
// What the application sees besides the layer worked on: the visible layers
// above the target and the visible layers below it, each side standing as
// one layer. On hosts that take layer commands the handler duplicates a
// side's layers, merges the copies into one layer and moves it next to the
// target; when it ends it deletes what it made and selects the target
// again, so the host document is left as it was.
// Host's main thread only (every query and command goes through the host's
// action suites).

#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"

namespace mxps {

class TessolLayerViewHandler {
public:
    struct LayerEntry {
        int32_t layerID = -1;
        std::string name; // UTF-8
        bool visible = false;
        bool sectionBoundary = false;
        bool target = false;
        bool background = false;
        // 0 an ordinary layer, 1 a group's start, 2 an ordinary layer inside
        // a group, 3 a group's end.
        int32_t kind = 0;
    };

    struct LayerSet {
        std::string name; // the layer that stands for the side; empty: none
        int32_t layerID = -1;
        bool needsMerge = false;
        bool ownsMerged = false;
        std::vector<LayerEntry> layers; // the side's visible layers, top down
        std::vector<LayerEntry> merged; // what the handler made for the side
        int32_t destinationIndex = 0;
    };

    enum : int32_t { kKindLayer = 0, kKindGroupStart = 1, kKindInGroup = 2, kKindGroupEnd = 3 };

    // Reads the target layer's name (a failure leaves it empty).
    TessolLayerViewHandler();
    // Deletes the merged layers it made and selects the target again.
    ~TessolLayerViewHandler();
    TessolLayerViewHandler(const TessolLayerViewHandler&) = delete;
    TessolLayerViewHandler& operator=(const TessolLayerViewHandler&) = delete;

    // Fills both sides; with `includeTarget` the target goes with the layers
    // below (always merged). Called at most once.
    VXResult run(bool includeTarget);

    LayerSet above, below;
    std::vector<LayerEntry> allLayers; // top down, the background last
    int32_t targetIndex = 0;
    int32_t targetLayerID = -1;
    std::string targetName;
    bool hasBackground = false;
    bool includeTarget = false;

private:
    VXResult collectLayers();
    VXResult collectNewLayers(const std::vector<LayerEntry>& known, std::vector<LayerEntry>& out);
    VXResult splitAroundTarget();
    VXResult mergeSide(LayerSet& set, const std::vector<LayerEntry>& known);
    VXResult selectLayers(const std::vector<LayerEntry>& list);
    VXResult deleteLayers(std::vector<LayerEntry>& list);
};

} // namespace mxps
