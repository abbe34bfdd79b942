// Layers, layer masks and smart information.

#include <algorithm>
#include <atomic>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXChannel.h"
#include "vx/document/VXLayer.h"

// Keeps layers with their images, masks, smart information, channels and attached settings as
// reference-counted objects. Create and copy calls return one reference for the caller, setters
// take their own, and getters return borrowed pointers. Copying a layer shares its pixels and
// marks both sides as shared; the MakeMutable calls then give a side its own image before the
// pixels or their position change. The counts are atomic but the other fields are plain, so
// changing one object from several threads needs locking by the caller.
struct VXMask {
    std::atomic<int32_t> refCount{1};
    VXImageRef image = nullptr;
    VXRect bounds;
    bool enabled = true;
    bool trimask = false;
    bool sharedPixels = false;
    int32_t defaultColor = 0;
};

// One entry of a layer's smart information: a plug-in's id with two byte blocks that are stored
// without being interpreted here.
struct VXLayerSmartItem {
    std::atomic<int32_t> refCount{1};
    std::string pluginID;
    std::vector<uint8_t> data;
    std::vector<uint8_t> extendedData;
    bool visible = true;
};

// Holds one reference to its image and one to each item, all given up when the last reference to
// the info goes.
struct VXLayerSmartInfo {
    std::atomic<int32_t> refCount{1};
    int32_t state = 0;
    VXImageRef image = nullptr;
    std::vector<VXLayerSmartItemRef> items;
};

// A versioned byte block that several layers can hold at once: a layer copy takes a reference to
// it, not a duplicate.
struct VXLinearImageInfo {
    std::atomic<int32_t> refCount{1};
    int32_t version = kVXLinearImageInfoVersion;
    std::vector<uint8_t> data;
};

// Owns one reference to each image, mask, info, dictionary and channel it points to;
// VXLayerRelease gives them all up together.
struct VXLayer {
    std::atomic<int32_t> refCount{1};
    // Stays 0 until VXLayerSetID. VXLayerCreateCopy does not carry it over, so a copy starts
    // without an id.
    int32_t id = 0;
    std::string name;
    int32_t colorSpace = kVXColorSpaceRGB;
    int32_t depth = 16;
    // Either 0 or 1 at creation, and added directly to the plane count when VXLayerCreateImage
    // makes the image.
    int32_t transparency = 1;
    VXRect bounds;
    // Null until an image is set or created, so a layer can exist with bounds and settings alone.
    VXImageRef image = nullptr;
    // True when another holder may use the same image. Call VXLayerMakeMutable before writing
    // pixels, or the change shows in the other holder too.
    bool sharedPixels = false;
    int32_t blend = kVXBlendNormal;
    int32_t opacity = 255;
    bool visible = true;
    bool dirty = false;
    bool clipping = false;
    int32_t psLayerID = 0;
    std::vector<VXImageRef> mips;
    VXMaskRef mask = nullptr;
    VXLayerSmartInfoRef smartInfo = nullptr;
    CFDictionaryRef maskBugSelector = nullptr; // one reference
    VXLinearImageInfoRef linearInfo = nullptr; // one reference
    std::vector<uint8_t> stackSettings;        // the edit stack's archive, kept unread
    int32_t hostLayerID = 0;
    int32_t layerType = 0;
    bool target = false;
    // Ordinary and layer-mask channels together in the order added; the getters separate them by
    // kind.
    std::vector<VXChannelRef> channels;
    bool colorFill = false;
    uint32_t fillColor = 0;
};

namespace {

// Counts colour planes without transparency: RGB with transparency gives 3 + 1 = 4 planes, CMYK
// with it 4 + 1 = 5. Lab falls under the default of 3.
int32_t colourPlanes(int32_t colorSpace) {
    switch (colorSpace) {
    case kVXColorSpaceGray:
        return 1;
    case kVXColorSpaceCMYK:
        return 4;
    default:
        return 3;
    }
}

// The returned mask has one reference, which the layer takes over. The image may be null; the mask
// then has just the bounds passed in.
VXMaskRef newMask(VXImageRef image, const VXRect& bounds) {
    auto* mask = new (std::nothrow) VXMask;
    if (!mask) return nullptr;
    mask->image = VXImageRetain(image);
    // An image's own bounds win over the argument, so the mask starts out aligned with its pixels.
    mask->bounds = image ? VXImageGetBounds(image) : bounds;
    return mask;
}

void releaseMask(VXMaskRef mask) {
    // The count before the subtraction is compared, so 1 means this was the last reference.
    // Acquire-release order makes other threads' earlier writes visible before the delete.
    if (mask && mask->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) {
        VXImageRelease(mask->image);
        delete mask;
    }
}

} // namespace

// --- Layers ----------------------------------------------------------------

VXLayerRef VXLayerCreateWithParams(const char* name, int32_t colorSpaceType, int32_t depth,
                                   const VXRect& bounds, int32_t transparency, int32_t flags) {
    // Refuses any depth but 8 and 16, and negative sizes. Zero width or height is allowed, as a
    // layer may start empty.
    if ((depth != 8 && depth != 16) || transparency < 0 || transparency > 1 ||
        colorSpaceType < kVXColorSpaceGray || colorSpaceType > kVXColorSpaceLab || bounds.width < 0 ||
        bounds.height < 0) {
        VX_LOG_EVENT(kVXErrInternal);
        return nullptr;
    }
    auto* layer = new (std::nothrow) VXLayer;
    if (!layer) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    // A null name becomes an empty string; std::string cannot be assigned from null.
    layer->name = name ? name : "";
    layer->colorSpace = colorSpaceType;
    layer->depth = depth;
    layer->transparency = transparency;
    layer->bounds = bounds;
    return layer;
}

VXLayerRef VXLayerRetain(VXLayerRef layer) {
    // Relaxed order is enough, because the caller must already hold a reference that keeps the
    // layer alive.
    if (layer) layer->refCount.fetch_add(1, std::memory_order_relaxed);
    return layer;
}

void VXLayerRelease(VXLayerRef layer) {
    // Everything below runs once, in the call that drops the last reference. Objects also held
    // elsewhere survive, since only this layer's references are given up.
    if (!layer || layer->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    VXImageRelease(layer->image);
    for (VXImageRef mip : layer->mips)
        VXImageRelease(mip);
    releaseMask(layer->mask);
    VXLayerSmartInfoRelease(layer->smartInfo);
    if (layer->maskBugSelector) CFRelease(layer->maskBugSelector);
    VXLinearImageInfoRelease(layer->linearInfo);
    for (VXChannelRef c : layer->channels)
        VXChannelRelease(c);
    delete layer;
}

// Pixels, mips, channels, the dictionary and the linear info are shared by reference; the mask
// object and the smart items are duplicated, so their settings can diverge.
VXResult VXLayerCreateCopy(VXLayerRef layer, VXLayerRef* outLayer) {
    if (outLayer) *outLayer = nullptr;
    if (!layer || !outLayer) return VX_LOG_EVENT(kVXErrNullObject);
    VXLayerOwner owner(VXLayerCreateWithParams(layer->name.c_str(), layer->colorSpace, layer->depth,
                                               layer->bounds, layer->transparency, 0));
    if (!owner) return kVXErrNoMemory; // the create call logged why
    VXLayerRef copy = owner.get();
    copy->image = VXImageRetain(layer->image);
    // The source is marked as well, since writing to either side would alter both. Once one side
    // has made its own image, the other keeps its mark and copies in turn when it is made mutable.
    if (layer->image) layer->sharedPixels = copy->sharedPixels = true;
    copy->blend = layer->blend;
    copy->opacity = layer->opacity;
    copy->visible = layer->visible;
    copy->dirty = layer->dirty;
    copy->clipping = layer->clipping;
    copy->psLayerID = layer->psLayerID;
    for (VXImageRef mip : layer->mips)
        copy->mips.push_back(VXImageRetain(mip));
    if (layer->mask) {
        // A new mask object lets the copy enable, move or replace its mask independently, while
        // the mask's image is still shared.
        copy->mask = newMask(layer->mask->image, layer->mask->bounds);
        // The owner still holds the half-filled copy and drops it on this return.
        if (!copy->mask) return VX_LOG_EVENT(kVXErrNoMemory);
        copy->mask->enabled = layer->mask->enabled;
        copy->mask->trimask = layer->mask->trimask;
        copy->mask->defaultColor = layer->mask->defaultColor;
        if (layer->mask->image) layer->mask->sharedPixels = copy->mask->sharedPixels = true;
    }
    // Duplicates the items so that editing one in the copy leaves the source's alone; the smart
    // image itself stays shared.
    copy->smartInfo = VXLayerGetSmartInfoCopy(layer);
    VXLayerSetMaskBugSelectorDict(copy, layer->maskBugSelector);
    // Both layers now point to the same info, so VXLinearImageInfoSetProxyData on it changes what
    // both return.
    VXLayerSetLinearImageInfo(copy, layer->linearInfo);
    copy->stackSettings = layer->stackSettings;
    copy->hostLayerID = layer->hostLayerID;
    copy->layerType = layer->layerType;
    copy->target = layer->target;
    copy->colorFill = layer->colorFill;
    copy->fillColor = layer->fillColor;
    for (VXChannelRef c : layer->channels)
        copy->channels.push_back(VXChannelRetain(c));
    *outLayer = owner.release();
    return kVXNoErr;
}

VXResult VXLayerCreateImage(VXLayerRef layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    // An existing image is kept with its pixels, so calling this again does no harm.
    if (layer->image) return kVXNoErr;
    VXRect bounds = layer->bounds;
    // An empty layer gets a single pixel at its own origin: bounds 10, 20, 0, 0 become 10, 20, 1,
    // 1. The layer's bounds are updated to match below.
    if (VXRectEmpty(bounds)) bounds = VXRect{bounds.x, bounds.y, 1, 1};
    VXImageRef image = nullptr;
    if (VXResult err = VXImageCreateWithParams2(
            bounds, layer->depth, colourPlanes(layer->colorSpace) + layer->transparency, layer->colorSpace,
            layer->transparency, kVXImageInterleaved, &image))
        return err;
    // The create call's reference passes to the layer, so there is no retain here.
    layer->image = image;
    layer->bounds = bounds;
    layer->sharedPixels = false;
    return kVXNoErr;
}

// Borrowed: the pointer can go stale once the layer's image is replaced or made mutable.
VXImageRef VXLayerGetImage(VXLayerRef layer) {
    return layer ? layer->image : nullptr;
}

VXResult VXLayerSetImage(VXLayerRef layer, VXImageRef image) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    // Retained before the old one is released. If both are the same image, the other order could
    // free it in between.
    VXImageRetain(image);
    VXImageRelease(layer->image);
    layer->image = image;
    layer->sharedPixels = false;
    // A null image clears the pixels but leaves bounds, depth and colour space as they were, so
    // VXLayerCreateImage can still use them.
    if (image) {
        VXRect b = VXImageGetBounds(image);
        layer->bounds = b;
        layer->depth = VXImageGetDepth(image);
        layer->transparency = VXImageGetTransparency(image);
        // An image without a colour space does not overwrite the one the layer already has.
        if (VXImageGetColorSpaceType(image) != kVXColorSpaceNone)
            layer->colorSpace = VXImageGetColorSpaceType(image);
    }
    return kVXNoErr;
}

// Must come before any write to the layer's pixels. It also creates the image if there is none, so
// after success the layer has one.
VXResult VXLayerMakeMutable(VXLayerRef layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (!layer->image) return VXLayerCreateImage(layer);
    if (!layer->sharedPixels) return kVXNoErr;
    VXImageRef copy = nullptr;
    // The copy is made before the old image is let go, so a failure leaves the layer unchanged.
    if (VXResult err = VXImageCreateCopy(layer->image, &copy)) return err;
    VXImageRelease(layer->image);
    layer->image = copy;
    layer->sharedPixels = false;
    return kVXNoErr;
}

VXRect VXLayerGetBounds(VXLayerRef layer) {
    return layer ? layer->bounds : VXRect{};
}

// Moves the layer without resampling. If the size differs from the image's, the image stays as it
// is and just the layer's recorded bounds change.
VXResult VXLayerSetBounds(VXLayerRef layer, const VXRect& bounds) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (layer->image) {
        VXRect ib = VXImageGetBounds(layer->image);
        if (ib.width == bounds.width && ib.height == bounds.height) {
            if (layer->sharedPixels && (ib.x != bounds.x || ib.y != bounds.y)) {
                // Moving shared pixels would move the other layer's too.
                if (VXResult err = VXLayerMakeMutable(layer)) return err;
            }
            // layer->image is read again here, since VXLayerMakeMutable may have replaced it.
            VXImageAdjustBounds(layer->image, bounds);
        }
    }
    if (layer->mask && layer->mask->image) {
        // The mask moves with its layer.
        VXRect mb = VXImageGetBounds(layer->mask->image);
        // The mask shifts by the layer's offset and keeps its size. With the layer going from 10,
        // 10 to 30, 10, a mask at 12, 15 moves to 32, 15.
        VXRect moved{mb.x + bounds.x - layer->bounds.x, mb.y + bounds.y - layer->bounds.y, mb.width,
                     mb.height};
        if (moved.x != mb.x || moved.y != mb.y) {
            // Mask pixels may be shared with a layer copy, so they are separated before their
            // position changes.
            if (VXResult err = VXMaskMakeMutable(layer->mask)) return err;
            VXImageAdjustBounds(layer->mask->image, moved);
            layer->mask->bounds = moved;
        }
    }
    // Assigned last because the mask's shift is computed from the old bounds.
    layer->bounds = bounds;
    return kVXNoErr;
}

int32_t VXLayerGetID(VXLayerRef layer) {
    return layer ? layer->id : 0;
}
// Uniqueness is not checked here; VXDocCreateWithInfo does that for the layers it reads.
void VXLayerSetID(VXLayerRef layer, int32_t id) {
    if (layer) layer->id = id;
}
std::string VXLayerGetName(VXLayerRef layer) {
    return layer ? layer->name : std::string();
}
void VXLayerSetName(VXLayerRef layer, const char* name) {
    // A null name is ignored and keeps the old one; an empty string clears it.
    if (layer && name) layer->name = name;
}
int32_t VXLayerGetBlend(VXLayerRef layer) {
    return layer ? layer->blend : kVXBlendNormal;
}
void VXLayerSetBlend(VXLayerRef layer, int32_t blend) {
    // An unknown mode becomes normal, so the stored value always lies in 0 to kVXBlendCount - 1.
    if (layer) layer->blend = (blend >= 0 && blend < kVXBlendCount) ? blend : kVXBlendNormal;
}
int32_t VXLayerGetOpacity(VXLayerRef layer) {
    return layer ? layer->opacity : 0;
}
void VXLayerSetOpacity(VXLayerRef layer, int32_t opacity) {
    // Out-of-range values are clamped, not refused: 300 is stored as 255 and -5 as 0.
    if (layer) layer->opacity = std::clamp(opacity, 0, 255);
}
bool VXLayerGetVisible(VXLayerRef layer) {
    return layer && layer->visible;
}
void VXLayerSetVisible(VXLayerRef layer, bool visible) {
    if (layer) layer->visible = visible;
}
bool VXLayerGetDirty(VXLayerRef layer) {
    return layer && layer->dirty;
}
void VXLayerSetDirty(VXLayerRef layer, bool dirty) {
    if (layer) layer->dirty = dirty;
}
int32_t VXLayerGetColorSpaceType(VXLayerRef layer) {
    return layer ? layer->colorSpace : 0;
}
int32_t VXLayerGetDepth(VXLayerRef layer) {
    return layer ? layer->depth : 0;
}
int32_t VXLayerGetTransparency(VXLayerRef layer) {
    return layer ? layer->transparency : 0;
}
int32_t VXLayerGetPSLayerID(VXLayerRef layer) {
    return layer ? layer->psLayerID : 0;
}
void VXLayerSetPSLayerID(VXLayerRef layer, int32_t id) {
    if (layer) layer->psLayerID = id;
}
bool VXLayerGetClipping(VXLayerRef layer) {
    return layer && layer->clipping;
}
void VXLayerSetClipping(VXLayerRef layer, bool clipping) {
    if (layer) layer->clipping = clipping;
}

// The vector is a copy but its references are borrowed; setting or clearing the mips can leave
// them stale.
std::vector<VXImageRef> VXLayerGetMips(VXLayerRef layer) {
    return layer ? layer->mips : std::vector<VXImageRef>{};
}
void VXLayerSetMips(VXLayerRef layer, const std::vector<VXImageRef>& mips) {
    if (!layer) return;
    // The new list is retained before the old one is cleared, since an image may appear in both.
    for (VXImageRef mip : mips)
        VXImageRetain(mip);
    VXLayerClearMips(layer);
    layer->mips = mips;
}
void VXLayerClearMips(VXLayerRef layer) {
    if (!layer) return;
    for (VXImageRef mip : layer->mips)
        VXImageRelease(mip);
    // Emptied after the releases so that no released pointer stays in the list.
    layer->mips.clear();
}

// --- Masks -----------------------------------------------------------------

VXResult VXLayerCreateLayerMask(VXLayerRef layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    // The image's bounds are preferred because the layer's own can differ from them after
    // VXLayerSetBounds with another size.
    VXRect bounds = layer->image ? VXImageGetBounds(layer->image) : layer->bounds;
    // An empty area is an error here, unlike in VXLayerCreateImage, which widens it to one pixel.
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner image;
    // One grey plane without transparency at the layer's depth, which meets the single-plane rule
    // of VXLayerCreateLayerMask2.
    if (VXResult err = VXImageCreateWithParams2(bounds, layer->depth, 1, kVXColorSpaceGray, 0,
                                                kVXImageInterleaved, image.out()))
        return err;
    VXImageFill(image, 255);
    // The mask takes its own reference, so the local owner can drop its one on return.
    return VXLayerCreateLayerMask2(layer, image);
}

// Replaces any mask the layer has, and the new one starts with default settings: enabled, no
// trimask, default colour 0. A null image gives a mask that covers the layer's bounds without
// pixels.
VXResult VXLayerCreateLayerMask2(VXLayerRef layer, VXImageRef image) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (image && VXImageGetNumPlanes(image) != 1) return VX_LOG_EVENT(kVXErrImageMode);
    VXMaskRef mask = newMask(image, layer->bounds);
    if (!mask) return VX_LOG_EVENT(kVXErrNoMemory);
    // The old mask goes only after the new one exists, so running out of memory keeps the old mask
    // in place.
    releaseMask(layer->mask);
    layer->mask = mask;
    return kVXNoErr;
}

VXMaskRef VXLayerGetLayerMask(VXLayerRef layer) {
    return layer ? layer->mask : nullptr;
}

VXResult VXLayerRemoveLayerMask(VXLayerRef layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    releaseMask(layer->mask);
    // Cleared so that a later release or mask call does not touch the freed mask.
    layer->mask = nullptr;
    return kVXNoErr;
}

VXImageRef VXMaskGetImage(VXMaskRef mask) {
    return mask ? mask->image : nullptr;
}
VXResult VXMaskSetImage(VXMaskRef mask, VXImageRef image) {
    if (!mask) return VX_LOG_EVENT(kVXErrNullObject);
    if (image && VXImageGetNumPlanes(image) != 1) return VX_LOG_EVENT(kVXErrImageMode);
    // Same order as in VXLayerSetImage: setting the current image again must not free it.
    VXImageRetain(image);
    VXImageRelease(mask->image);
    mask->image = image;
    mask->sharedPixels = false;
    // Without an image the previous bounds remain.
    if (image) mask->bounds = VXImageGetBounds(image);
    return kVXNoErr;
}
VXRect VXMaskGetBounds(VXMaskRef mask) {
    return mask ? mask->bounds : VXRect{};
}
VXResult VXMaskSetBounds(VXMaskRef mask, const VXRect& bounds) {
    if (!mask) return VX_LOG_EVENT(kVXErrNullObject);
    if (mask->image) {
        VXRect ib = VXImageGetBounds(mask->image);
        // Pixels move only when the size matches and the position differs. Otherwise the image is
        // left alone and no copy of shared pixels is made.
        if (ib.width == bounds.width && ib.height == bounds.height &&
            (ib.x != bounds.x || ib.y != bounds.y)) {
            if (VXResult err = VXMaskMakeMutable(mask)) return err;
            VXImageAdjustBounds(mask->image, bounds);
        }
    }
    mask->bounds = bounds;
    return kVXNoErr;
}
bool VXMaskGetEnabled(VXMaskRef mask) {
    return mask && mask->enabled;
}
void VXMaskSetEnabled(VXMaskRef mask, bool enabled) {
    if (mask) mask->enabled = enabled;
}
bool VXMaskGetTrimask(VXMaskRef mask) {
    return mask && mask->trimask;
}
void VXMaskSetTrimask(VXMaskRef mask, bool trimask) {
    if (mask) mask->trimask = trimask;
}
int32_t VXMaskGetDefaultColor(VXMaskRef mask) {
    return mask ? mask->defaultColor : 0;
}
void VXMaskSetDefaultColor(VXMaskRef mask, int32_t value) {
    // Stores just two values: 0 stays 0 and anything else, such as 128, becomes 255.
    if (mask) mask->defaultColor = value ? 255 : 0;
}
VXResult VXMaskMakeMutable(VXMaskRef mask) {
    if (!mask) return VX_LOG_EVENT(kVXErrNullObject);
    // A mask without an image succeeds and stays without one, whereas VXLayerMakeMutable would
    // create it.
    if (!mask->image || !mask->sharedPixels) return kVXNoErr;
    VXImageRef copy = nullptr;
    // As with a layer, a failed copy leaves the mask with its old image and its shared mark.
    if (VXResult err = VXImageCreateCopy(mask->image, &copy)) return err;
    VXImageRelease(mask->image);
    mask->image = copy;
    mask->sharedPixels = false;
    return kVXNoErr;
}

// --- Smart information -------------------------------------------------------

VXLayerSmartInfoRef VXLayerSmartInfoCreateWithParams(int32_t state, VXImageRef image) {
    auto* info = new (std::nothrow) VXLayerSmartInfo;
    if (!info) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    info->state = state;
    // The info holds its own reference, so the smart image survives when the layer's current image
    // is replaced.
    info->image = VXImageRetain(image);
    return info;
}
VXLayerSmartInfoRef VXLayerSmartInfoRetain(VXLayerSmartInfoRef info) {
    if (info) info->refCount.fetch_add(1, std::memory_order_relaxed);
    return info;
}
void VXLayerSmartInfoRelease(VXLayerSmartInfoRef info) {
    if (!info || info->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    VXImageRelease(info->image);
    // Items the caller also retained live on; just the list's references are dropped.
    for (VXLayerSmartItemRef item : info->items)
        VXLayerSmartItemRelease(item);
    delete info;
}
int32_t VXLayerSmartInfoGetState(VXLayerSmartInfoRef info) {
    return info ? info->state : 0;
}
VXImageRef VXLayerSmartInfoGetImage(VXLayerSmartInfoRef info) {
    return info ? info->image : nullptr;
}
// The items in the returned vector are borrowed, not retained. Changing an item changes it for
// every layer that holds this info.
std::vector<VXLayerSmartItemRef> VXLayerSmartInfoGetItems(VXLayerSmartInfoRef info) {
    return info ? info->items : std::vector<VXLayerSmartItemRef>{};
}

VXLayerSmartItemRef VXLayerSmartItemCreate(const char* pluginID, const std::vector<uint8_t>& data,
                                           const std::vector<uint8_t>& extendedData, bool visible) {
    auto* item = new (std::nothrow) VXLayerSmartItem;
    if (!item) return nullptr;
    // A null id is stored as an empty string.
    item->pluginID = pluginID ? pluginID : "";
    item->data = data;
    item->extendedData = extendedData;
    item->visible = visible;
    return item;
}
VXLayerSmartItemRef VXLayerSmartItemRetain(VXLayerSmartItemRef item) {
    if (item) item->refCount.fetch_add(1, std::memory_order_relaxed);
    return item;
}
void VXLayerSmartItemRelease(VXLayerSmartItemRef item) {
    if (item && item->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete item;
}
std::string VXLayerSmartItemGetPluginID(VXLayerSmartItemRef item) {
    return item ? item->pluginID : std::string();
}
// Returns a reference into the item, good until VXLayerSmartItemSetData or the last release. For
// null it refers to a static empty vector, which stays valid after the call.
const std::vector<uint8_t>& VXLayerSmartItemGetData(VXLayerSmartItemRef item) {
    static const std::vector<uint8_t> empty;
    return item ? item->data : empty;
}
const std::vector<uint8_t>& VXLayerSmartItemGetExtendedData(VXLayerSmartItemRef item) {
    static const std::vector<uint8_t> empty;
    return item ? item->extendedData : empty;
}
// Replaces both blocks together, so pass the current extended data along to change just the first.
void VXLayerSmartItemSetData(VXLayerSmartItemRef item, const std::vector<uint8_t>& data,
                             const std::vector<uint8_t>& extendedData) {
    if (!item) return;
    item->data = data;
    item->extendedData = extendedData;
}
bool VXLayerSmartItemGetVisible(VXLayerSmartItemRef item) {
    return item && item->visible;
}
void VXLayerSmartItemSetVisible(VXLayerSmartItemRef item, bool visible) {
    if (item) item->visible = visible;
}

int32_t VXLayerGetSmart(VXLayerRef layer) {
    // 0 means no smart information or an info whose state is 0; the first VXLayerInsertSmartItem
    // creates one with state 1.
    return layer && layer->smartInfo ? layer->smartInfo->state : 0;
}

// The caller owns the result. The items are new objects, while the image is shared by reference.
VXLayerSmartInfoRef VXLayerGetSmartInfoCopy(VXLayerRef layer) {
    if (!layer || !layer->smartInfo) return nullptr;
    VXLayerSmartInfoRef copy =
        VXLayerSmartInfoCreateWithParams(layer->smartInfo->state, layer->smartInfo->image);
    if (!copy) return nullptr;
    for (VXLayerSmartItemRef item : layer->smartInfo->items) {
        VXLayerSmartItemRef itemCopy =
            VXLayerSmartItemCreate(item->pluginID.c_str(), item->data, item->extendedData, item->visible);
        // The list takes over the reference that the item was created with, so no retain is
        // needed.
        if (itemCopy) copy->items.push_back(itemCopy);
    }
    return copy;
}

VXResult VXLayerSetSmartInfo(VXLayerRef layer, VXLayerSmartInfoRef info) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    // The layer takes its own reference, so a caller that made the info still releases its one.
    // Retaining first also allows the current info to be set again; null removes it.
    VXLayerSmartInfoRetain(info);
    VXLayerSmartInfoRelease(layer->smartInfo);
    layer->smartInfo = info;
    return kVXNoErr;
}

VXImageRef VXLayerGetSmartImage(VXLayerRef layer) {
    return layer && layer->smartInfo ? layer->smartInfo->image : nullptr;
}

// Puts the smart image back as the layer's image and discards the smart items with the info.
VXResult VXLayerResetWithSmartImage(VXLayerRef layer) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    if (!layer->smartInfo || !layer->smartInfo->image) return VX_LOG_EVENT(kVXErrNullObject);
    // The layer must hold the image before the info is dropped below, as the info may have the
    // last other reference to it.
    VXResult err = VXLayerSetImage(layer, layer->smartInfo->image);
    if (err) return err;
    // Set after VXLayerSetImage, which clears the mark.
    layer->sharedPixels = true; // the smart information still holds the same pixels
    return VXLayerSetSmartInfo(layer, nullptr);
}

VXResult VXLayerInsertSmartItem(VXLayerRef layer, VXLayerSmartItemRef item, int32_t index) {
    if (!layer || !item) return VX_LOG_EVENT(kVXErrNullObject);
    if (!layer->smartInfo) {
        // The first item starts the info with the layer's current image as the smart image, which
        // is what VXLayerResetWithSmartImage later restores.
        layer->smartInfo = VXLayerSmartInfoCreateWithParams(1, layer->image);
        if (!layer->smartInfo) return VX_LOG_EVENT(kVXErrNoMemory);
    }
    auto& items = layer->smartInfo->items;
    // Any index outside the list appends: with two items, both -1 and 5 become 2.
    if (index < 0 || size_t(index) > items.size()) index = int32_t(items.size());
    // The list holds the same item object as the caller, so later edits through either pointer are
    // seen by both.
    items.insert(items.begin() + index, VXLayerSmartItemRetain(item));
    return kVXNoErr;
}

VXResult VXLayerRemoveSmartItemAtIndex(VXLayerRef layer, int32_t index) {
    if (!layer) return VX_LOG_EVENT(kVXErrNullObject);
    // Unlike insertion, removal does not adjust a bad index; it fails and leaves the list
    // unchanged.
    if (!layer->smartInfo || index < 0 || size_t(index) >= layer->smartInfo->items.size())
        return VX_LOG_EVENT(kVXErrInternal);
    VXLayerSmartItemRelease(layer->smartInfo->items[size_t(index)]);
    // The info stays even when the last item goes, so VXLayerGetSmart still reports its state and
    // the smart image is kept.
    layer->smartInfo->items.erase(layer->smartInfo->items.begin() + index);
    return kVXNoErr;
}

// --- Layers of an image editor's document --------------------------------------

int32_t VXLayerGetHostLayerID(VXLayerRef layer) {
    return layer ? layer->hostLayerID : 0;
}
void VXLayerSetHostLayerID(VXLayerRef layer, int32_t id) {
    if (layer) layer->hostLayerID = id;
}
// On false, *argb is left untouched. Pass null to ask just whether the layer is a colour fill.
bool VXLayerGetFillColor(VXLayerRef layer, uint32_t* argb) {
    if (!layer || !layer->colorFill) return false;
    if (argb) *argb = layer->fillColor;
    return true;
}
void VXLayerSetFillColor(VXLayerRef layer, bool colorFill, uint32_t argb) {
    if (!layer) return;
    layer->colorFill = colorFill;
    // Switching the fill off also resets the colour to 0, so no old colour is left behind to be
    // copied.
    layer->fillColor = colorFill ? argb : 0;
}
int32_t VXLayerGetLayerType(VXLayerRef layer) {
    return layer ? layer->layerType : 0;
}
void VXLayerSetLayerType(VXLayerRef layer, int32_t type) {
    if (layer) layer->layerType = type;
}
bool VXLayerGetTarget(VXLayerRef layer) {
    return layer && layer->target;
}
void VXLayerSetTarget(VXLayerRef layer, bool target) {
    if (layer) layer->target = target;
}
// Appends without looking for duplicates and skips null entries. Each channel is retained, so the
// caller keeps and releases its own references.
void VXLayerAddChannels(VXLayerRef layer, const std::vector<VXChannelRef>& channels) {
    if (!layer) return;
    for (VXChannelRef c : channels)
        if (c) layer->channels.push_back(VXChannelRetain(c));
}
// Together with VXLayerGetMaskChannels this splits the list without overlap, keeping the order.
// The returned pointers are borrowed from the layer.
std::vector<VXChannelRef> VXLayerGetChannels(VXLayerRef layer) {
    std::vector<VXChannelRef> out;
    if (layer)
        for (VXChannelRef c : layer->channels)
            if (VXChannelGetKind(c) != kVXChannelKindLayerMask) out.push_back(c);
    return out;
}
std::vector<VXChannelRef> VXLayerGetMaskChannels(VXLayerRef layer) {
    std::vector<VXChannelRef> out;
    if (layer)
        for (VXChannelRef c : layer->channels)
            if (VXChannelGetKind(c) == kVXChannelKindLayerMask) out.push_back(c);
    return out;
}

CFDictionaryRef VXLayerGetMaskBugSelectorDict(VXLayerRef layer) {
    return layer ? layer->maskBugSelector : nullptr;
}

void VXLayerSetMaskBugSelectorDict(VXLayerRef layer, CFDictionaryRef dictionary) {
    // Setting the same dictionary again is a no-op, which leaves its count unchanged.
    if (!layer || layer->maskBugSelector == dictionary) return;
    // One reference for this layer; a copied layer gets its own through this same call.
    if (dictionary) CFRetain(dictionary);
    if (layer->maskBugSelector) CFRelease(layer->maskBugSelector);
    layer->maskBugSelector = dictionary;
}

// --- Edit-stack settings -----------------------------------------------------

const std::vector<uint8_t>& VXLayerGetStackSettings(VXLayerRef layer) {
    static const std::vector<uint8_t> none;
    return layer ? layer->stackSettings : none;
}

bool VXLayerSetStackSettings(VXLayerRef layer, std::vector<uint8_t> settings) {
    // A size equal to the limit is accepted. On refusal the previous settings stay, and an empty
    // vector clears them.
    if (!layer || settings.size() > kVXLayerStackSettingsMaxBytes) return false;
    // The argument is taken by value, so a caller that moves its vector in avoids copying the
    // bytes.
    layer->stackSettings = std::move(settings);
    return true;
}

// --- Linear image info -------------------------------------------------------

VXLinearImageInfoRef VXLinearImageInfoCreate(int32_t version) {
    // Accepts 1 up to the current version. A higher one returns null, so its bytes are never held
    // under a format this code does not know.
    if (version < 1 || version > kVXLinearImageInfoVersion) return nullptr;
    auto* info = new (std::nothrow) VXLinearImageInfo;
    if (!info) {
        VX_LOG_EVENT(kVXErrNoMemory);
        return nullptr;
    }
    info->version = version;
    return info;
}

VXLinearImageInfoRef VXLinearImageInfoRetain(VXLinearImageInfoRef info) {
    if (info) info->refCount.fetch_add(1, std::memory_order_relaxed);
    return info;
}

void VXLinearImageInfoRelease(VXLinearImageInfoRef info) {
    // The bytes go with the last holder, whether that is a layer or a caller.
    if (info && info->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete info;
}

int32_t VXLinearImageInfoGetVersion(VXLinearImageInfoRef info) {
    return info ? info->version : 0;
}

// The reference points into the info and holds until the data is replaced or the info is freed.
const std::vector<uint8_t>& VXLinearImageInfoGetProxyData(VXLinearImageInfoRef info) {
    static const std::vector<uint8_t> none;
    return info ? info->data : none;
}

bool VXLinearImageInfoSetProxyData(VXLinearImageInfoRef info, const std::vector<uint8_t>& data) {
    // Oversized data is refused as a whole and the old bytes remain.
    if (!info || data.size() > kVXLinearImageInfoMaxBytes) return false;
    info->data = data;
    return true;
}

VXLinearImageInfoRef VXLayerGetLinearImageInfo(VXLayerRef layer) {
    return layer ? layer->linearInfo : nullptr;
}

void VXLayerSetLinearImageInfo(VXLayerRef layer, VXLinearImageInfoRef info) {
    // Returns early for the same info; otherwise the new one is retained before the old one is
    // released, and null just detaches the old.
    if (!layer || layer->linearInfo == info) return;
    VXLinearImageInfoRetain(info);
    VXLinearImageInfoRelease(layer->linearInfo);
    layer->linearInfo = info;
}
