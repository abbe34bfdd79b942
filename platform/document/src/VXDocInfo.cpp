// The document info dictionary of the plug-in link: built from a document
// and read back into a document without pixels.

#include <set>

#include "vx/core/VXLog.h"
#include "vx/document/VXDoc.h"

#include "doc_info_values.h"

namespace {

// Turns a document's bounds, settings, layers and channel groups into a dictionary with fixed
// string keys, and builds a document again from the same keys. The writing helpers consume the
// reference they are handed, while the reading helpers return borrowed values and check their CF
// type before use. On the way back, malformed bounds, depth, layers or channels fail the whole
// call, whereas the plain settings fall back to defaults. Writer and reader spell the keys
// separately, so a key changed in one must change in the other.
constexpr CFIndex kMaxLayers = 10000;
// Counted per array and inclusive: 64 entries pass and 65 fail. A layer may thus bring 64 under
// "channels" and another 64 under "mask_channels".
constexpr CFIndex kMaxChannels = 64;

// The caller owns the returned string and must release it; put and get both do so before they
// return.
CFStringRef key(const char* text) {
    return CFStringCreateWithCString(nullptr, text, kCFStringEncodingUTF8);
}

// Consumes one reference to value, whether or not it was stored. The dictionary takes its own
// reference, so callers can pass a freshly created object directly. A null value leaves the key
// out.
void put(CFMutableDictionaryRef d, const char* name, CFTypeRef value) {
    CFStringRef k = key(name);
    if (k && value) CFDictionarySetValue(d, k, value);
    if (k) CFRelease(k);
    if (value) CFRelease(value);
}
void putInt(CFMutableDictionaryRef d, const char* name, int32_t v) {
    // CFNumberCreate copies the number, so the address of the parameter need not outlive the call.
    put(d, name, CFNumberCreate(nullptr, kCFNumberSInt32Type, &v));
}
void putBool(CFMutableDictionaryRef d, const char* name, bool v) {
    // The boolean constants are shared objects, so the extra retain balances the release that put
    // makes.
    put(d, name, CFRetain(v ? kCFBooleanTrue : kCFBooleanFalse));
}
void putString(CFMutableDictionaryRef d, const char* name, const std::string& v) {
    // CFStringCreateWithCString gives null for bytes that are not valid UTF-8; put then omits the
    // key, and stringOf reads it back as an empty string.
    put(d, name, CFStringCreateWithCString(nullptr, v.c_str(), kCFStringEncodingUTF8));
}
CFMutableDictionaryRef newDict() {
    // The CF callbacks make the dictionary retain what it stores and compare keys by content. This
    // lets get find an entry with a newly made key string.
    return CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                     &kCFTypeDictionaryValueCallBacks);
}
// Uses the four keys that rectOf requires. The caller owns the result, and here it goes straight
// into put.
CFDictionaryRef rectDict(const VXRect& r) {
    CFMutableDictionaryRef d = newDict();
    putInt(d, "x", r.x);
    putInt(d, "y", r.y);
    putInt(d, "width", r.width);
    putInt(d, "height", r.height);
    return d;
}
// A channel that yields no info is skipped, so the array can be shorter than the list. An empty
// list gives an empty array, not a missing key.
CFArrayRef channelArray(const std::vector<VXChannelRef>& channels) {
    CFMutableArrayRef a = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (VXChannelRef c : channels) {
        CFDictionaryRef info = VXChannelGetInfoCopy(c);
        if (info) {
            CFArrayAppendValue(a, info);
            // The array holds its own reference by now, so the one from the copy call is given up.
            CFRelease(info);
        }
    }
    return a;
}

// The value is borrowed from the dictionary and lasts only as long as the dictionary keeps it.
// Null means the key is absent; the type is left for the caller to check.
const void* get(CFDictionaryRef d, const char* name) {
    CFStringRef k = key(name);
    const void* v = k ? CFDictionaryGetValue(d, k) : nullptr;
    if (k) CFRelease(k);
    return v;
}
// A value of the wrong type or outside 32 bits counts as missing and gives the fallback, not an
// error.
int32_t intOr(CFDictionaryRef d, const char* name, int32_t fallback) {
    int32_t v = fallback;
    return docInfoInt32(d, name, &v) ? v : fallback;
}
bool boolOr(CFDictionaryRef d, const char* name, bool fallback) {
    const void* v = get(d, name);
    // The type check comes before the cast, and a number such as 1 is not accepted as true.
    if (!v || CFGetTypeID(v) != CFBooleanGetTypeID()) return fallback;
    return CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}
std::string stringOf(CFDictionaryRef d, const char* name) {
    const void* v = get(d, name);
    if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return {};
    // Room for 1023 bytes of UTF-8 and the terminator. CFStringGetCString fails on a longer
    // string, so the result is then empty, not cut short.
    char buffer[1024];
    return CFStringGetCString(static_cast<CFStringRef>(v), buffer, sizeof buffer, kCFStringEncodingUTF8)
               ? buffer
               : "";
}
// Needs all four members as integers. On false, out may be partly written, so callers use it only
// after true.
bool rectOf(CFDictionaryRef d, const char* name, VXRect* out) {
    const void* v = get(d, name);
    if (!v || CFGetTypeID(v) != CFDictionaryGetTypeID()) return false;
    CFDictionaryRef r = static_cast<CFDictionaryRef>(v);
    if (!docInfoInt32(r, "x", &out->x) || !docInfoInt32(r, "y", &out->y) ||
        !docInfoInt32(r, "width", &out->width) || !docInfoInt32(r, "height", &out->height))
        return false;
    // Zero sizes pass here because a layer may be empty; VXDocCreateWithInfo tests the document's
    // own bounds for emptiness separately.
    return out->width >= 0 && out->height >= 0 && out->width <= kVXImageMaxDimension &&
           out->height <= kVXImageMaxDimension;
}
// Channels of an array entry; false when an entry is not a valid channel.
bool channelsOf(CFDictionaryRef d, const char* name, std::vector<VXChannelRef>* out) {
    const void* v = get(d, name);
    // A missing array is valid and means no channels.
    if (!v) return true;
    if (CFGetTypeID(v) != CFArrayGetTypeID() || CFArrayGetCount(static_cast<CFArrayRef>(v)) > kMaxChannels)
        return false;
    CFArrayRef a = static_cast<CFArrayRef>(v);
    for (CFIndex i = 0; i < CFArrayGetCount(a); ++i) {
        const void* item = CFArrayGetValueAtIndex(a, i);
        VXChannelRef c = nullptr;
        // Channels made before a bad entry stay in out; the ChannelList that owns the vector
        // releases them.
        if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID() ||
            VXChannelCreateWithInfo(static_cast<CFDictionaryRef>(item), &c) != kVXNoErr)
            return false;
        // The reference from the create call moves into the list without another retain.
        out->push_back(c);
    }
    return true;
}
// Channels made from an info dictionary, released with the list: the layer
// or group they are added to takes its own references.
struct ChannelList {
    std::vector<VXChannelRef> refs;
    ChannelList() = default;
    // A copy would hold the same pointers and release them a second time, so copying is ruled out.
    ChannelList(const ChannelList&) = delete;
    ChannelList& operator=(const ChannelList&) = delete;
    ~ChannelList() {
        for (VXChannelRef c : refs)
            VXChannelRelease(c);
    }
};

} // namespace

// Leaves *out untouched on failure, so a caller can preset a default. Floating-point numbers are
// refused even when their value is whole.
bool docInfoInt32(CFDictionaryRef d, const char* name, int32_t* out) {
    const void* v = get(d, name);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(v)))
        return false;
    // Read as 64 bits first so that the range can be tested: 3000000000 is refused instead of
    // wrapping to -1294967296.
    int64_t n = 0;
    if (!CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n) || n < INT32_MIN ||
        n > INT32_MAX)
        return false;
    *out = int32_t(n);
    return true;
}

// The caller owns the returned dictionary. Pixels and density are not written.
CFDictionaryRef VXDocGetInfoCopy(VXDocRef doc) {
    if (!doc) return nullptr;
    CFMutableDictionaryRef d = newDict();
    if (!d) return nullptr;
    put(d, "bounds", rectDict(VXDocGetBounds(doc)));
    putInt(d, "depth", VXDocGetDepth(doc));
    putInt(d, "color_space", VXDocGetColorSpaceType(doc));
    putInt(d, "image_mode", VXDocGetImageMode(doc));
    putInt(d, "planes", VXDocGetPlanes(doc));
    int32_t w = 0, h = 0;
    VXDocGetInTileSize(doc, &w, &h);
    putInt(d, "in_tile_width", w);
    putInt(d, "in_tile_height", h);
    VXDocGetOutTileSize(doc, &w, &h);
    putInt(d, "out_tile_width", w);
    putInt(d, "out_tile_height", h);
    putBool(d, "selection_doc", VXDocGetSelectionDoc(doc));
    putBool(d, "have_mask", VXDocGetHaveMask(doc));
    put(d, "filter_rect", rectDict(VXDocGetFilterRect(doc)));
    // With no target layer VXLayerGetID receives null and gives 0, which the reader takes as no
    // target.
    putInt(d, "target_layer_id", VXLayerGetID(VXDocGetTargetLayer(doc)));
    CFMutableArrayRef layers = CFArrayCreateMutable(nullptr, 0, &kCFTypeArrayCallBacks);
    for (VXLayerRef layer : VXDocGetLayers(doc)) {
        CFMutableDictionaryRef l = newDict();
        putInt(l, "id", VXLayerGetID(layer));
        putString(l, "name", VXLayerGetName(layer));
        putInt(l, "host_layer_id", VXLayerGetHostLayerID(layer));
        putInt(l, "layer_type", VXLayerGetLayerType(layer));
        putBool(l, "target", VXLayerGetTarget(layer));
        put(l, "bounds", rectDict(VXLayerGetBounds(layer)));
        putBool(l, "visible", VXLayerGetVisible(layer));
        putInt(l, "opacity", VXLayerGetOpacity(layer));
        putInt(l, "blend", VXLayerGetBlend(layer));
        // A layer keeps its channels in one list; the two getters split it by kind, so each
        // channel lands under exactly one of these two keys.
        put(l, "channels", channelArray(VXLayerGetChannels(layer)));
        put(l, "mask_channels", channelArray(VXLayerGetMaskChannels(layer)));
        CFArrayAppendValue(layers, l);
        CFRelease(l);
    }
    // put consumes the array's reference, so layers must not be used or released after this line.
    put(d, "layers", layers);
    // A group the document lacks leaves its key out, and the reader then sets no such group.
    if (VXChannelGroupRef g = VXDocGetAlphaGroup(doc))
        put(d, "alpha_channels", channelArray(VXChannelGroupGetChannels(g)));
    if (VXChannelGroupRef g = VXDocGetSelection(doc))
        put(d, "selection", channelArray(VXChannelGroupGetChannels(g)));
    if (VXChannelGroupRef g = VXDocGetNewSelection(doc))
        put(d, "new_selection", channelArray(VXChannelGroupGetChannels(g)));
    return d;
}

VXResult VXDocCreateWithInfo(CFDictionaryRef info, VXDocRef* outDoc) {
    // Cleared first so that each failing path leaves the caller with null.
    if (outDoc) *outDoc = nullptr;
    if (!info || !outDoc || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrNullObject);
    VXRect bounds;
    int32_t depth = 0, colorSpace = kVXColorSpaceRGB;
    if (!rectOf(info, "bounds", &bounds) || VXRectEmpty(bounds) || !docInfoInt32(info, "depth", &depth) ||
        (depth != 8 && depth != 16))
        return VX_LOG_EVENT(kVXErrInternal);
    // The result is ignored on purpose: a missing or unusable value keeps the RGB preset.
    docInfoInt32(info, "color_space", &colorSpace);
    const int32_t planes = intOr(info, "planes", 4);
    // The dictionary carries no density, so the document gets 72 by 72 per inch.
    VXDocOwner doc(VXDocCreateWithParams(bounds, colorSpace, depth, planes, kVXDensityUnitInch, 72, 72));
    if (!doc) return kVXErrInternal; // the create call logged why
    VXDocSetImageMode(doc, intOr(info, "image_mode", VXDocGetImageMode(doc)));
    VXDocSetInTileSize(doc, intOr(info, "in_tile_width", 0), intOr(info, "in_tile_height", 0));
    VXDocSetOutTileSize(doc, intOr(info, "out_tile_width", 0), intOr(info, "out_tile_height", 0));
    VXDocSetSelectionDoc(doc, boolOr(info, "selection_doc", false));
    VXDocSetHaveMask(doc, boolOr(info, "have_mask", false));
    VXRect filter;
    if (rectOf(info, "filter_rect", &filter)) VXDocSetFilterRect(doc, filter);

    VXResult err = kVXNoErr;
    const void* layers = get(info, "layers");
    // Layer ids seen so far. Ids 3, 5, 3 fail at the third layer, since a later lookup by id would
    // be ambiguous.
    std::set<int32_t> ids;
    if (layers && (CFGetTypeID(layers) != CFArrayGetTypeID() ||
                   CFArrayGetCount(static_cast<CFArrayRef>(layers)) > kMaxLayers))
        err = VX_LOG_EVENT(kVXErrInternal);
    for (CFIndex i = 0; !err && layers && i < CFArrayGetCount(static_cast<CFArrayRef>(layers)); ++i) {
        const void* item = CFArrayGetValueAtIndex(static_cast<CFArrayRef>(layers), i);
        VXRect lb;
        int32_t id = 0;
        if (!item || CFGetTypeID(item) != CFDictionaryGetTypeID()) {
            err = VX_LOG_EVENT(kVXErrInternal);
            break;
        }
        CFDictionaryRef l = static_cast<CFDictionaryRef>(item);
        // The id must be positive because 0 stands for no layer, both in VXLayerGetID and in
        // "target_layer_id".
        if (!rectOf(l, "bounds", &lb) || !docInfoInt32(l, "id", &id) || id <= 0 || !ids.insert(id).second) {
            err = VX_LOG_EVENT(kVXErrInternal);
            break;
        }
        ChannelList channels, masks;
        if (!channelsOf(l, "channels", &channels.refs) || !channelsOf(l, "mask_channels", &masks.refs)) {
            err = VX_LOG_EVENT(kVXErrInternal);
            break;
        }
        // Colour space and depth come from the document, as the dictionary has no such keys for a
        // layer. The layer gets a transparency plane setting of 1 and no image.
        VXLayerOwner layer(VXLayerCreateWithParams(stringOf(l, "name").c_str(), colorSpace, depth, lb, 1, 0));
        if (layer) {
            VXLayerSetID(layer, id);
            VXLayerSetHostLayerID(layer, intOr(l, "host_layer_id", 0));
            VXLayerSetLayerType(layer, intOr(l, "layer_type", 0));
            VXLayerSetTarget(layer, boolOr(l, "target", false));
            VXLayerSetVisible(layer, boolOr(l, "visible", true));
            // The opacity and blend setters bring values outside their range back into it, so
            // these need no check here.
            VXLayerSetOpacity(layer, intOr(l, "opacity", 255));
            VXLayerSetBlend(layer, intOr(l, "blend", kVXBlendNormal));
            VXLayerAddChannels(layer, channels.refs);
            // Masks join the same list as the other channels; their kind lets
            // VXLayerGetMaskChannels find them again.
            VXLayerAddChannels(layer, masks.refs);
            err = VXDocAddLayer(doc, layer, -1, 0);
        } else {
            err = kVXErrNoMemory; // the create call logged why
        }
    }
    struct GroupKey {
        const char* name;
        void (*set)(VXDocRef, VXChannelGroupRef);
    } groups[] = {{"alpha_channels", VXDocSetAlphaGroup},
                  {"selection", VXDocSetSelection},
                  {"new_selection", VXDocSetNewSelection}};
    for (const auto& g : groups) {
        // After an error the remaining groups are passed over, and a missing key leaves the group
        // unset.
        if (err || !get(info, g.name)) continue;
        ChannelList channels;
        if (!channelsOf(info, g.name, &channels.refs)) {
            err = VX_LOG_EVENT(kVXErrInternal);
        } else {
            VXChannelGroupOwner group(VXChannelGroupCreate(channels.refs));
            g.set(doc, group);
        }
    }
    if (!err) {
        const int32_t target = intOr(info, "target_layer_id", 0);
        // Looked up after the layers are in, since the id refers to one of them.
        if (target) VXDocSetTargetLayer(doc, VXDocGetLayerWithID(doc, target));
    }
    // The owner still holds the document here, so a partly filled one is dropped and never reaches
    // the caller.
    if (err) return err;
    *outDoc = doc.release();
    return kVXNoErr;
}
