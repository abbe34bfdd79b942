// Channels, channel groups and their info dictionaries.

#include <atomic>
#include <new>

#include "vx/core/VXLog.h"
#include "vx/document/VXChannel.h"

#include "doc_info_values.h"

// Keeps a channel's description (placement, depth, kind, names, tile size and flags), but no
// pixels, behind a reference-counted handle, and gathers such handles into groups that can own one
// image. Accessors accept a null handle: getters answer zero, false or empty, and setters do
// nothing. VXChannelGetInfoCopy writes the description into a dictionary and
// VXChannelCreateWithInfo rebuilds a channel from one, so the two must agree on key names and
// value types. A group holds a reference to each of its channels, and its image exists only after
// VXChannelGroupCreateImage has succeeded.
struct VXChannel {
    std::atomic<int32_t> refCount{1};
    VXRect bounds;
    int32_t hostChannelType = 0;
    int32_t depth = 8;
    int32_t kind = kVXChannelKindImage;
    int32_t index = 0;
    std::string name;
    bool target = false;
    std::string externalID;
    int32_t tileWidth = 0, tileHeight = 0;
    bool dirty = false;
};

// Owns one reference to each entry of `channels` and one to `image`; VXChannelGroupRelease gives
// them all back.
struct VXChannelGroup {
    std::atomic<int32_t> refCount{1};
    std::vector<VXChannelRef> channels;
    VXImageRef image = nullptr;
};

// The count starts at 1, so the caller owns the new channel and must release it. Null when memory
// runs out.
VXChannelRef VXChannelCreate() {
    return new (std::nothrow) VXChannel;
}
VXChannelRef VXChannelRetain(VXChannelRef c) {
    if (c) c->refCount.fetch_add(1, std::memory_order_relaxed);
    return c;
}
// fetch_sub returns the count before the decrement, so 1 means this was the last reference.
// Acquire-release order lets the deleting thread see what other threads wrote before they let go.
void VXChannelRelease(VXChannelRef c) {
    if (c && c->refCount.fetch_sub(1, std::memory_order_acq_rel) == 1) delete c;
}
VXRect VXChannelGetBounds(VXChannelRef c) {
    return c ? c->bounds : VXRect{};
}
void VXChannelSetBounds(VXChannelRef c, const VXRect& b) {
    if (c) c->bounds = b;
}
int32_t VXChannelGetHostChannelType(VXChannelRef c) {
    return c ? c->hostChannelType : 0;
}
void VXChannelSetHostChannelType(VXChannelRef c, int32_t t) {
    if (c) c->hostChannelType = t;
}
int32_t VXChannelGetDepth(VXChannelRef c) {
    return c ? c->depth : 0;
}
void VXChannelSetDepth(VXChannelRef c, int32_t d) {
    if (c) c->depth = d;
}
int32_t VXChannelGetKind(VXChannelRef c) {
    return c ? c->kind : 0;
}
void VXChannelSetKind(VXChannelRef c, int32_t k) {
    if (c) c->kind = k;
}
int32_t VXChannelGetIndex(VXChannelRef c) {
    return c ? c->index : 0;
}
void VXChannelSetIndex(VXChannelRef c, int32_t i) {
    if (c) c->index = i;
}
std::string VXChannelGetName(VXChannelRef c) {
    return c ? c->name : std::string();
}
// Null is stored as an empty name, because a std::string must not be assigned a null pointer.
void VXChannelSetName(VXChannelRef c, const char* n) {
    if (c) c->name = n ? n : "";
}
bool VXChannelGetTarget(VXChannelRef c) {
    return c && c->target;
}
void VXChannelSetTarget(VXChannelRef c, bool t) {
    if (c) c->target = t;
}
std::string VXChannelGetExternalID(VXChannelRef c) {
    return c ? c->externalID : std::string();
}
void VXChannelSetExternalID(VXChannelRef c, const char* id) {
    if (c) c->externalID = id ? id : "";
}
// Either output may be null when the caller wants only the other; a null channel gives 0 by 0.
void VXChannelGetTileSize(VXChannelRef c, int32_t* w, int32_t* h) {
    if (w) *w = c ? c->tileWidth : 0;
    if (h) *h = c ? c->tileHeight : 0;
}
void VXChannelSetTileSize(VXChannelRef c, int32_t w, int32_t h) {
    if (!c) return;
    c->tileWidth = w;
    c->tileHeight = h;
}
bool VXChannelGetDirty(VXChannelRef c) {
    return c && c->dirty;
}
void VXChannelSetDirty(VXChannelRef c, bool d) {
    if (c) c->dirty = d;
}

namespace {

// The dictionary retains key and number through its CFType callbacks, so the references created
// here are released again whether or not the entry was stored.
void setInt(CFMutableDictionaryRef d, const char* key, int32_t v) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFNumberRef n = CFNumberCreate(nullptr, kCFNumberSInt32Type, &v);
    if (k && n) CFDictionarySetValue(d, k, n);
    if (n) CFRelease(n);
    if (k) CFRelease(k);
}
// CFStringCreateWithCString gives null for bytes that are not valid UTF-8; the key is then left
// out, and getString later reads it as empty.
void setString(CFMutableDictionaryRef d, const char* key, const std::string& v) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    CFStringRef s = CFStringCreateWithCString(nullptr, v.c_str(), kCFStringEncodingUTF8);
    if (k && s) CFDictionarySetValue(d, k, s);
    if (s) CFRelease(s);
    if (k) CFRelease(k);
}
void setBool(CFMutableDictionaryRef d, const char* key, bool v) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    if (k) CFDictionarySetValue(d, k, v ? kCFBooleanTrue : kCFBooleanFalse);
    if (k) CFRelease(k);
}
// The result is borrowed from the dictionary: do not release it, and use it only while the
// dictionary holds it. Null when the key is absent.
const void* value(CFDictionaryRef d, const char* key) {
    CFStringRef k = CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8);
    const void* v = k ? CFDictionaryGetValue(d, k) : nullptr;
    if (k) CFRelease(k);
    return v;
}
// The type is checked before the cast because the dictionary may come from elsewhere. A missing
// key, another type, or a text that does not fit the buffer with its terminator (more than 1023
// bytes of UTF-8) gives an empty string.
std::string getString(CFDictionaryRef d, const char* key) {
    const void* v = value(d, key);
    if (!v || CFGetTypeID(v) != CFStringGetTypeID()) return {};
    char buffer[1024];
    return CFStringGetCString(static_cast<CFStringRef>(v), buffer, sizeof buffer, kCFStringEncodingUTF8)
               ? buffer
               : "";
}
// Only a real CFBoolean counts; a missing key or a number such as 1 reads as false.
bool getBool(CFDictionaryRef d, const char* key) {
    const void* v = value(d, key);
    return v && CFGetTypeID(v) == CFBooleanGetTypeID() && CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}

} // namespace

// The caller owns the dictionary and releases it.
CFDictionaryRef VXChannelGetInfoCopy(VXChannelRef c) {
    if (!c) return nullptr;
    CFMutableDictionaryRef d = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                         &kCFTypeDictionaryValueCallBacks);
    if (!d) return nullptr;
    setInt(d, "x", c->bounds.x);
    setInt(d, "y", c->bounds.y);
    setInt(d, "width", c->bounds.width);
    setInt(d, "height", c->bounds.height);
    setInt(d, "host_channel_type", c->hostChannelType);
    setInt(d, "depth", c->depth);
    setInt(d, "kind", c->kind);
    setInt(d, "index", c->index);
    setString(d, "name", c->name);
    setBool(d, "target", c->target);
    setString(d, "external_id", c->externalID);
    setInt(d, "tile_width", c->tileWidth);
    setInt(d, "tile_height", c->tileHeight);
    setBool(d, "dirty", c->dirty);
    return d;
}

VXResult VXChannelCreateWithInfo(CFDictionaryRef info, VXChannelRef* outChannel) {
    // Cleared first, so every failure below leaves the caller with null rather than a stale
    // handle.
    if (outChannel) *outChannel = nullptr;
    if (!info || !outChannel || CFGetTypeID(info) != CFDictionaryGetTypeID())
        return VX_LOG_EVENT(kVXErrNullObject);
    VXRect b;
    int32_t depth = 0, kind = 0, index = 0, type = 0, tw = 0, th = 0;
    // These six values are required: one that cannot be read fails the whole call.
    if (!docInfoInt32(info, "x", &b.x) || !docInfoInt32(info, "y", &b.y) ||
        !docInfoInt32(info, "width", &b.width) || !docInfoInt32(info, "height", &b.height) ||
        !docInfoInt32(info, "depth", &depth) || !docInfoInt32(info, "kind", &kind))
        return VX_LOG_EVENT(kVXErrInternal);
    // An empty channel (width or height 0) is accepted, negative or oversized ones are not. The
    // kind test relies on the kind codes lying between kVXChannelKindImage and
    // kVXChannelKindNewSelection.
    if (b.width < 0 || b.height < 0 || b.width > kVXImageMaxDimension || b.height > kVXImageMaxDimension ||
        (depth != 1 && depth != 8 && depth != 16 && depth != 32) || kind < kVXChannelKindImage ||
        kind > kVXChannelKindNewSelection)
        return VX_LOG_EVENT(kVXErrInternal);
    // Optional values: the results are ignored, and the variables start at 0.
    docInfoInt32(info, "index", &index);
    docInfoInt32(info, "host_channel_type", &type);
    docInfoInt32(info, "tile_width", &tw);
    docInfoInt32(info, "tile_height", &th);
    // Created only after all checks have passed, so no error path has a channel to release.
    VXChannelRef c = VXChannelCreate();
    if (!c) return VX_LOG_EVENT(kVXErrNoMemory);
    c->bounds = b;
    c->depth = depth;
    c->kind = kind;
    c->index = index;
    c->hostChannelType = type;
    c->tileWidth = tw;
    c->tileHeight = th;
    c->name = getString(info, "name");
    c->externalID = getString(info, "external_id");
    c->target = getBool(info, "target");
    c->dirty = getBool(info, "dirty");
    *outChannel = c;
    return kVXNoErr;
}

// Null entries are skipped, so the group may hold fewer channels than it was given; the order of
// the rest is kept. The caller's own references are untouched.
VXChannelGroupRef VXChannelGroupCreate(const std::vector<VXChannelRef>& channels) {
    auto* g = new (std::nothrow) VXChannelGroup;
    if (!g) return nullptr;
    for (VXChannelRef c : channels)
        if (c) g->channels.push_back(VXChannelRetain(c));
    return g;
}
VXChannelGroupRef VXChannelGroupRetain(VXChannelGroupRef g) {
    if (g) g->refCount.fetch_add(1, std::memory_order_relaxed);
    return g;
}
void VXChannelGroupRelease(VXChannelGroupRef g) {
    if (!g || g->refCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    for (VXChannelRef c : g->channels)
        VXChannelRelease(c);
    VXImageRelease(g->image);
    delete g;
}
// Returns a reference, so a null group needs the static empty vector to refer to. For a real group
// the reference is valid only as long as the group.
const std::vector<VXChannelRef>& VXChannelGroupGetChannels(VXChannelGroupRef g) {
    static const std::vector<VXChannelRef> empty;
    return g ? g->channels : empty;
}
// The smallest rectangle around all channels. {0, 0, 10, 10} and {5, -5, 10, 10} give left 0, top
// -5, right 15, bottom 10, that is {0, -5, 15, 15}. The union starts from the first channel, not
// from an empty rectangle, which would pull the origin in.
VXRect VXChannelGroupGetBounds(VXChannelGroupRef g) {
    if (!g || g->channels.empty()) return VXRect{};
    VXRect u = VXChannelGetBounds(g->channels.front());
    for (VXChannelRef c : g->channels) {
        const VXRect b = VXChannelGetBounds(c);
        const int64_t left = std::min<int64_t>(u.x, b.x), top = std::min<int64_t>(u.y, b.y);
        // The edges are added in 64 bits, since x + width of two valid int32 values can exceed
        // int32.
        const int64_t right = std::max<int64_t>(int64_t(u.x) + u.width, int64_t(b.x) + b.width);
        const int64_t bottom = std::max<int64_t>(int64_t(u.y) + u.height, int64_t(b.y) + b.height);
        u = VXRect{int32_t(left), int32_t(top), int32_t(right - left), int32_t(bottom - top)};
    }
    return u;
}
// Makes an image with one plane per channel, covering the group's bounds; nothing is copied into
// it here. A group of no channels or more than five is refused.
VXResult VXChannelGroupCreateImage(VXChannelGroupRef g) {
    if (!g) return VX_LOG_EVENT(kVXErrNullObject);
    if (g->channels.empty() || g->channels.size() > 5) return VX_LOG_EVENT(kVXErrInternal);
    // The first channel decides for the whole group: 16 stays 16, and 1, 8 or 32 all give an 8-bit
    // image.
    const int32_t depth = VXChannelGetDepth(g->channels.front()) == 16 ? 16 : 8;
    VXImageRef image = nullptr;
    if (VXResult err =
            VXImageCreateWithParams2(VXChannelGroupGetBounds(g), depth, int32_t(g->channels.size()),
                                     kVXColorSpaceNone, 0, kVXImageInterleaved, &image))
        return err;
    // The old image is released only once the new one exists, so a failed call leaves the group as
    // it was.
    VXImageRelease(g->image);
    g->image = image;
    return kVXNoErr;
}
// Not retained; the next successful VXChannelGroupCreateImage or the group's last release drops
// it.
VXImageRef VXChannelGroupGetImage(VXChannelGroupRef g) {
    return g ? g->image : nullptr;
}
