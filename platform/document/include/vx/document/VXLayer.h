#pragma once
// Layers of the document library: a named, positioned image with blend mode,
// opacity (0 ... 255), visibility, an optional layer mask, stored mip levels
// and, for smart layers, smart information with its items. Layers and masks
// are reference-counted handles; copies share their pixels until one side
// asks for private pixels (VXLayerMakeMutable, VXMaskMakeMutable).

#include "vx/core/VXHandle.h"
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "vx/core/VXResult.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/imaging/VXImage.h"

struct VXLayer;
using VXLayerRef = VXLayer*;
struct VXMask;
using VXMaskRef = VXMask*;
struct VXLayerSmartInfo;
using VXLayerSmartInfoRef = VXLayerSmartInfo*;
struct VXLayerSmartItem;
using VXLayerSmartItemRef = VXLayerSmartItem*;
struct VXLinearImageInfo;
using VXLinearImageInfoRef = VXLinearImageInfo*;

// Blend codes of layers. Layered files map them to their own keys; a key a
// file format does not know reads as normal.
enum : int32_t {
    kVXBlendNormal = 0,
    kVXBlendMultiply = 1,
    kVXBlendScreen = 2,
    kVXBlendOverlay = 3,
    kVXBlendDarken = 4,
    kVXBlendLighten = 5,
    kVXBlendDifference = 6,
    kVXBlendColorDodge = 7,
    kVXBlendColorBurn = 8,
    kVXBlendSoftLight = 9,
    kVXBlendHardLight = 10,
    kVXBlendExclusion = 11,
    kVXBlendHue = 12,
    kVXBlendSaturation = 13,
    kVXBlendColor = 14,
    kVXBlendLuminosity = 15,
    kVXBlendDissolve = 16,
    kVXBlendLinearBurn = 17,
    kVXBlendLinearDodge = 18,
    kVXBlendVividLight = 19,
    kVXBlendLinearLight = 20,
    kVXBlendPinLight = 21,
    kVXBlendHardMix = 22,
    kVXBlendSubtract = 23,
    kVXBlendDivide = 24,
    kVXBlendPassThrough = 25,
    kVXBlendCount = 26,
};

// --- Layers ---------------------------------------------------------------
// A layer without an image yet (VXLayerCreateImage or VXLayerSetImage gives it
// one). `transparency` 0 or 1; null on bad parameters.
VXLayerRef VXLayerCreateWithParams(const char* name, int32_t colorSpaceType, int32_t depth,
                                   const VXRect& bounds, int32_t transparency, int32_t flags);
VXLayerRef VXLayerRetain(VXLayerRef layer);
void VXLayerRelease(VXLayerRef layer);
using VXLayerOwner = VXHandle<VXLayerRef, VXLayerRelease>;
// A new layer with the same properties, sharing the pixels and copying the
// mask, mips and smart information. The copy has id 0 until a document takes it.
VXResult VXLayerCreateCopy(VXLayerRef layer, VXLayerRef* outLayer);

// The layer's image: made blank (transparent) of the layer's bounds, colour
// space, depth and transparency when it has none.
VXResult VXLayerCreateImage(VXLayerRef layer);
VXImageRef VXLayerGetImage(VXLayerRef layer); // not retained for the caller
// Takes the image (retained; null drops it). The layer's size follows the image.
VXResult VXLayerSetImage(VXLayerRef layer, VXImageRef image);
// Gives the layer private pixels: when its image is shared with a copy, the
// image is replaced by a copy of it.
VXResult VXLayerMakeMutable(VXLayerRef layer);

VXRect VXLayerGetBounds(VXLayerRef layer);
// Moves and sizes the layer; the image's bounds follow when the size matches.
VXResult VXLayerSetBounds(VXLayerRef layer, const VXRect& bounds);
int32_t VXLayerGetID(VXLayerRef layer);
void VXLayerSetID(VXLayerRef layer, int32_t id);
std::string VXLayerGetName(VXLayerRef layer);
void VXLayerSetName(VXLayerRef layer, const char* name);
int32_t VXLayerGetBlend(VXLayerRef layer);
void VXLayerSetBlend(VXLayerRef layer, int32_t blend);
int32_t VXLayerGetOpacity(VXLayerRef layer); // 0 ... 255
void VXLayerSetOpacity(VXLayerRef layer, int32_t opacity);
bool VXLayerGetVisible(VXLayerRef layer);
void VXLayerSetVisible(VXLayerRef layer, bool visible);
bool VXLayerGetDirty(VXLayerRef layer);
void VXLayerSetDirty(VXLayerRef layer, bool dirty);
int32_t VXLayerGetColorSpaceType(VXLayerRef layer);
int32_t VXLayerGetDepth(VXLayerRef layer);
int32_t VXLayerGetTransparency(VXLayerRef layer);
// Layered files: the layer's own id in the file it came from (0 when none)
// and whether it clips to the layer below.
int32_t VXLayerGetPSLayerID(VXLayerRef layer);
void VXLayerSetPSLayerID(VXLayerRef layer, int32_t id);
bool VXLayerGetClipping(VXLayerRef layer);
void VXLayerSetClipping(VXLayerRef layer, bool clipping);

// Layers of a document handed over by an image editor: the editor's layer
// id, its layer type, whether it is the editor's target layer, and the
// channels that map the layer's image planes (colour, then transparency) and
// its mask to the editor's channels.
int32_t VXLayerGetHostLayerID(VXLayerRef layer);
void VXLayerSetHostLayerID(VXLayerRef layer, int32_t id);
int32_t VXLayerGetLayerType(VXLayerRef layer);
void VXLayerSetLayerType(VXLayerRef layer, int32_t type);
bool VXLayerGetTarget(VXLayerRef layer);
void VXLayerSetTarget(VXLayerRef layer, bool target);

// A colour-fill layer: its pixels are one colour (0xAARRGGBB, as the layer
// shows it) that an editor may change. Get answers false (and leaves argb)
// for any other layer. Copies keep it; the image stays the caller's to fill.
bool VXLayerGetFillColor(VXLayerRef layer, uint32_t* argb);
void VXLayerSetFillColor(VXLayerRef layer, bool colorFill, uint32_t argb);
// The channels are retained; mask channels are those of kind kVXChannelKindLayerMask.
void VXLayerAddChannels(VXLayerRef layer, const std::vector<struct VXChannel*>& channels);
std::vector<struct VXChannel*> VXLayerGetChannels(VXLayerRef layer);     // image and transparency
std::vector<struct VXChannel*> VXLayerGetMaskChannels(VXLayerRef layer); // layer mask

// Mip levels stored with the layer (entry 0 stands for the layer image and
// may be null); the layer keeps one reference to each.
std::vector<VXImageRef> VXLayerGetMips(VXLayerRef layer);
void VXLayerSetMips(VXLayerRef layer, const std::vector<VXImageRef>& mips);
void VXLayerClearMips(VXLayerRef layer);

// --- Layer masks ----------------------------------------------------------
// A white (revealing) mask of the layer's bounds and depth.
VXResult VXLayerCreateLayerMask(VXLayerRef layer);
// A mask holding `image` (retained; a single-plane grey image), or, without an
// image, a mask without pixels yet. Replaces an existing mask.
VXResult VXLayerCreateLayerMask2(VXLayerRef layer, VXImageRef image);
VXMaskRef VXLayerGetLayerMask(VXLayerRef layer); // not retained
VXResult VXLayerRemoveLayerMask(VXLayerRef layer);

VXImageRef VXMaskGetImage(VXMaskRef mask); // not retained
VXResult VXMaskSetImage(VXMaskRef mask, VXImageRef image);
VXRect VXMaskGetBounds(VXMaskRef mask);
VXResult VXMaskSetBounds(VXMaskRef mask, const VXRect& bounds);
bool VXMaskGetEnabled(VXMaskRef mask);
void VXMaskSetEnabled(VXMaskRef mask, bool enabled);
bool VXMaskGetTrimask(VXMaskRef mask);
void VXMaskSetTrimask(VXMaskRef mask, bool trimask);
// The value of the mask outside its bounds: 0 (hides) or 255 (reveals).
int32_t VXMaskGetDefaultColor(VXMaskRef mask);
void VXMaskSetDefaultColor(VXMaskRef mask, int32_t value);
VXResult VXMaskMakeMutable(VXMaskRef mask);

// --- Smart layers ---------------------------------------------------------
// Smart information: a state (1: smart), the layer's original image and the
// list of settings items applied to it.
VXLayerSmartInfoRef VXLayerSmartInfoCreateWithParams(int32_t state, VXImageRef image);
VXLayerSmartInfoRef VXLayerSmartInfoRetain(VXLayerSmartInfoRef info);
void VXLayerSmartInfoRelease(VXLayerSmartInfoRef info);
using VXLayerSmartInfoOwner = VXHandle<VXLayerSmartInfoRef, VXLayerSmartInfoRelease>;
int32_t VXLayerSmartInfoGetState(VXLayerSmartInfoRef info);
VXImageRef VXLayerSmartInfoGetImage(VXLayerSmartInfoRef info); // not retained
// The items, in order (not retained).
std::vector<VXLayerSmartItemRef> VXLayerSmartInfoGetItems(VXLayerSmartInfoRef info);

// One settings item: the plug-in it belongs to, its archived settings and
// extended settings, and its visibility.
VXLayerSmartItemRef VXLayerSmartItemCreate(const char* pluginID, const std::vector<uint8_t>& data,
                                           const std::vector<uint8_t>& extendedData, bool visible);
VXLayerSmartItemRef VXLayerSmartItemRetain(VXLayerSmartItemRef item);
void VXLayerSmartItemRelease(VXLayerSmartItemRef item);
using VXLayerSmartItemOwner = VXHandle<VXLayerSmartItemRef, VXLayerSmartItemRelease>;
std::string VXLayerSmartItemGetPluginID(VXLayerSmartItemRef item);
const std::vector<uint8_t>& VXLayerSmartItemGetData(VXLayerSmartItemRef item);
const std::vector<uint8_t>& VXLayerSmartItemGetExtendedData(VXLayerSmartItemRef item);
void VXLayerSmartItemSetData(VXLayerSmartItemRef item, const std::vector<uint8_t>& data,
                             const std::vector<uint8_t>& extendedData);
bool VXLayerSmartItemGetVisible(VXLayerSmartItemRef item);
void VXLayerSmartItemSetVisible(VXLayerSmartItemRef item, bool visible);

// --- Linear image info ----------------------------------------------------
// What a layer of scene light (an HDR merge, a raw photo's linear pixels)
// needs to be read as light again: a version and the raw-processing
// layer's record of it as bytes (VXRawLinearImageInfo), which the document
// library keeps without reading. A layer without one holds display pixels.
constexpr int32_t kVXLinearImageInfoVersion = 1;
// An empty info of `version` (1 ... kVXLinearImageInfoVersion; null for
// another).
VXLinearImageInfoRef VXLinearImageInfoCreate(int32_t version);
VXLinearImageInfoRef VXLinearImageInfoRetain(VXLinearImageInfoRef info);
void VXLinearImageInfoRelease(VXLinearImageInfoRef info);
using VXLinearImageInfoOwner = VXHandle<VXLinearImageInfoRef, VXLinearImageInfoRelease>;
int32_t VXLinearImageInfoGetVersion(VXLinearImageInfoRef info); // 0 for null
// The record's bytes (empty for null or none). The largest a file may
// carry is kVXLinearImageInfoMaxBytes; setting more is refused (false).
constexpr size_t kVXLinearImageInfoMaxBytes = 1u << 20;
const std::vector<uint8_t>& VXLinearImageInfoGetProxyData(VXLinearImageInfoRef info);
bool VXLinearImageInfoSetProxyData(VXLinearImageInfoRef info, const std::vector<uint8_t>& data);
// The layer's linear image info (not retained; null when it has none);
// setting retains the new one and releases the old. Layer copies share it.
VXLinearImageInfoRef VXLayerGetLinearImageInfo(VXLayerRef layer);
void VXLayerSetLinearImageInfo(VXLayerRef layer, VXLinearImageInfoRef info);

// --- Edit-stack settings --------------------------------------------------
// The settings archive of the edit stack the layer's pixels are the base of,
// as bytes the document library keeps without reading (empty: none). A
// layered photo carries them with the layer so that an edit opens the layer
// with its settings again. The largest a file may carry is
// kVXLayerStackSettingsMaxBytes; setting more is refused (false).
constexpr size_t kVXLayerStackSettingsMaxBytes = 64u << 20;
const std::vector<uint8_t>& VXLayerGetStackSettings(VXLayerRef layer);
bool VXLayerSetStackSettings(VXLayerRef layer, std::vector<uint8_t> settings);

// The mask-bug tool's selector model stored with the layer (not retained;
// null when none); setting retains the dictionary and releases the old one.
// Layer copies share it.
CFDictionaryRef VXLayerGetMaskBugSelectorDict(VXLayerRef layer);
void VXLayerSetMaskBugSelectorDict(VXLayerRef layer, CFDictionaryRef dictionary);

int32_t VXLayerGetSmart(VXLayerRef layer); // the smart state: 1 for a smart layer, 0 otherwise
// A copy of the layer's smart information (null when it has none); the caller releases it.
VXLayerSmartInfoRef VXLayerGetSmartInfoCopy(VXLayerRef layer);
VXResult VXLayerSetSmartInfo(VXLayerRef layer, VXLayerSmartInfoRef info);
VXImageRef VXLayerGetSmartImage(VXLayerRef layer); // not retained
// Makes the smart image the layer's image again and drops the smart information.
VXResult VXLayerResetWithSmartImage(VXLayerRef layer);
VXResult VXLayerInsertSmartItem(VXLayerRef layer, VXLayerSmartItemRef item, int32_t index);
VXResult VXLayerRemoveSmartItemAtIndex(VXLayerRef layer, int32_t index);
