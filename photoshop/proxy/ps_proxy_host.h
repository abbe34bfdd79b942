#pragma once
// The host operations of the proxy road: document mode, target layer,
// layer selection, background conversion, history snapshots and the
// conversion to the working profile. Each asks or plays one thing through
// the host's action suites and answers 0 or the host's code (widened with
// its sign); a suite the host does not give answers -1.
// Host's main thread only.

#include <cstdint>
#include <string>

#include "vx/core/VXResult.h"
#include "vx/hostapi/VXHostAPI.h"

namespace mxps {

// Mode bits of the document: gray 2, RGB 8, CMYK 16, Lab 512, gray16 1024,
// RGB48 2048, Lab48 4096, CMYK64 8192 (0 for any other mode).
enum : int32_t {
    kPSModeBitGray = 2,
    kPSModeBitRGB = 8,
    kPSModeBitCMYK = 16,
    kPSModeBitLab = 512,
    kPSModeBitGray16 = 1024,
    kPSModeBitRGB48 = 2048,
    kPSModeBitLab48 = 4096,
    kPSModeBitCMYK64 = 8192,
};

VXResult PSGetDocumentModeBits(int32_t& bits);
// The mode bits of a mode code ('RGBC', 'Grsc', 'CMYC', 'LbCl') and depth.
int32_t PSModeBitsFor(uint32_t modeCode, int32_t depth);
// Whether a product type takes a document of these mode bits.
bool PSProductAcceptsMode(int32_t productType, int32_t bits);

VXResult PSGetTargetLayerID(int32_t& id);
VXResult PSIsBackgroundLayer(bool& background);
VXResult PSConvertBackgroundToLayer();
// Selects (and shows) the layer with the host id.
VXResult PSSelectAndShowLayer(int32_t id);
VXResult PSMakeHistorySnapshot(const std::string& name);
VXResult PSDeleteHistoryState(const std::string& name);
VXResult PSSelectLastHistoryState();
VXResult PSConvertToWorkingProfile();

// The layer form of a reference: below 0 the target layer, 0 and 1 the
// background, 2 and above the layer with that id.
int32_t PSPutLayerReference(const PIActionReferenceProcs* r, PIActionReference ref, int32_t layerID);

// Layer queries (the layer view handler's); out-values are preset as the
// host would leave them when the query fails.
VXResult PSGetLayerCount(int32_t& count);
VXResult PSGetLayerIDAtIndex(int32_t index, int32_t& id);
VXResult PSGetLayerName(std::string& name, int32_t layerID);
VXResult PSIsLayerVisible(bool& visible, int32_t layerID);
VXResult PSIsLayerSectionBoundary(bool& boundary, int32_t layerID);

// Layer commands (each plays one event silently).
VXResult PSSelectLayer(int32_t layerID);
VXResult PSAddLayerToSelection(int32_t layerID);
VXResult PSMoveLayerToIndex(int32_t layerID, int32_t index);
// Duplicates the selected layers; the copy (named `name` when one is
// given) becomes the target.
VXResult PSDuplicateTargetLayer(const std::string& name);
VXResult PSDeleteLayer(int32_t layerID);
// Gives the target layer a mask that hides everything.
VXResult PSAddHideAllMask();
// Selects the target layer's mask.
VXResult PSSelectLayerMask();

} // namespace mxps
