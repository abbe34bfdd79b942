#pragma once
// A document controller that builds photo settings without the photo's
// pixels: one layer with an empty stack over the photo's rectangle and
// orientation, into which presets are merged; its archive is what the
// settings service keeps for the photo. Callers use one per photo on any
// thread (it shares nothing).

#include "vx/corefoundation/CoreFoundation.h"
#include "vx/framework/VXCoreStackDocCtrlr.h"
#include "vx/imaging/VXImagingTypes.h"

class PCStackDocCtrlr : public VXCoreStackDocCtrlr {
public:
    PCStackDocCtrlr() = default;

    // Replaces the layers with one empty layer (its own stack, no groups)
    // over `rect` at `orientation` (EXIF 1..8; 0, the catalog's "unknown",
    // is taken as 1). 1005 for an empty rectangle or another orientation.
    VXResult initializeWithEmptyLayer(const VXRect& rect, int32_t orientation);
    // Merges an archive (a preset's settings) into the target layer's
    // stack: each group of the archive replaces the stack's group of the same
    // class or is appended; other groups stay. The stack keeps its own
    // orientation and dimensions: those of the photo, not of the photo the
    // preset was saved from. mode 0 is the only merge so far (1005
    // otherwise); 1005 for null data, 1026 without a target layer, 1003 for
    // data that is not an archive (the stack then stays as it was).
    VXResult mergeArchive(int32_t mode, CFDataRef archive);
    // The target layer's archive (`data` receives new data the caller
    // releases); 1026 without a target layer.
    VXResult createArchive(IVXCoreStackCreateArchiveDelegate* delegate, CFDataRef& data);

    VXCoreStackDocCtrlr* makeNewInstance() const override;

protected:
    ~PCStackDocCtrlr() override = default;
};
using PCStackDocCtrlrOwner = VXHandle<PCStackDocCtrlr*, VXCoreRelease<PCStackDocCtrlr>>;
