#pragma once
// Channels of documents handed over by an image editor: each keeps the
// identity of the editor's channel (kind, index, external id, the editor's
// channel type) so that both ends of the plug-in link and the write-back can
// match them by position; a dirty flag marks channels whose pixels changed.
// Channel groups hold the alpha channels, the selection and the new selection
// of a document with one image over their bounds (one plane per channel).
//
// Info dictionaries of channels and documents are the property-list form in
// which the plug-in and the application exchange them; both ends use the
// builders and readers here, and the readers check what a peer sends.

#include "vx/core/VXHandle.h"
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/imaging/VXImage.h"

struct VXChannel;
using VXChannelRef = VXChannel*;
struct VXChannelGroup;
using VXChannelGroupRef = VXChannelGroup*;

// Channel kinds.
enum : int32_t {
    kVXChannelKindImage = 1,
    kVXChannelKindAlpha = 2,
    kVXChannelKindLayerMask = 3,
    kVXChannelKindTransparency = 4,
    kVXChannelKindSelection = 5,
    kVXChannelKindNewSelection = 6,
};

VXChannelRef VXChannelCreate();
VXChannelRef VXChannelRetain(VXChannelRef channel);
void VXChannelRelease(VXChannelRef channel);
using VXChannelOwner = VXHandle<VXChannelRef, VXChannelRelease>;

VXRect VXChannelGetBounds(VXChannelRef channel);
void VXChannelSetBounds(VXChannelRef channel, const VXRect& bounds);
int32_t VXChannelGetHostChannelType(VXChannelRef channel);
void VXChannelSetHostChannelType(VXChannelRef channel, int32_t type);
int32_t VXChannelGetDepth(VXChannelRef channel);
void VXChannelSetDepth(VXChannelRef channel, int32_t depth);
int32_t VXChannelGetKind(VXChannelRef channel);
void VXChannelSetKind(VXChannelRef channel, int32_t kind);
int32_t VXChannelGetIndex(VXChannelRef channel);
void VXChannelSetIndex(VXChannelRef channel, int32_t index);
std::string VXChannelGetName(VXChannelRef channel);
void VXChannelSetName(VXChannelRef channel, const char* name);
bool VXChannelGetTarget(VXChannelRef channel);
void VXChannelSetTarget(VXChannelRef channel, bool target);
std::string VXChannelGetExternalID(VXChannelRef channel);
void VXChannelSetExternalID(VXChannelRef channel, const char* id);
void VXChannelGetTileSize(VXChannelRef channel, int32_t* width, int32_t* height);
void VXChannelSetTileSize(VXChannelRef channel, int32_t width, int32_t height);
bool VXChannelGetDirty(VXChannelRef channel);
void VXChannelSetDirty(VXChannelRef channel, bool dirty);

// Keys: "x", "y", "width", "height", "host_channel_type", "depth", "kind",
// "index", "name", "target", "external_id", "tile_width", "tile_height",
// "dirty". The caller releases the dictionary.
CFDictionaryRef VXChannelGetInfoCopy(VXChannelRef channel);
VXResult VXChannelCreateWithInfo(CFDictionaryRef info, VXChannelRef* outChannel);

// Groups: the channels (retained) and, once made, an image over the group's
// bounds with one plane per channel at the first channel's depth.
VXChannelGroupRef VXChannelGroupCreate(const std::vector<VXChannelRef>& channels);
VXChannelGroupRef VXChannelGroupRetain(VXChannelGroupRef group);
void VXChannelGroupRelease(VXChannelGroupRef group);
using VXChannelGroupOwner = VXHandle<VXChannelGroupRef, VXChannelGroupRelease>;
const std::vector<VXChannelRef>& VXChannelGroupGetChannels(VXChannelGroupRef group);
// The union of the channels' bounds.
VXRect VXChannelGroupGetBounds(VXChannelGroupRef group);
VXResult VXChannelGroupCreateImage(VXChannelGroupRef group);
VXImageRef VXChannelGroupGetImage(VXChannelGroupRef group); // not retained
