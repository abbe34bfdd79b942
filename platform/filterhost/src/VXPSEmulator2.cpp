/*
 * Hosts filter plug-ins that are native Linux shared libraries and runs one of their filters over
 * a layer's pixels. Loading checks the first bytes of the file, resolves four functions and
 * records the filters the library describes; callers then get copies of those records, each of
 * which keeps the library loaded. A run copies the layer's image into a tile, passes the tile's
 * memory to the filter and writes it back on success. Handles are reference counted, and a
 * process-wide list behind a mutex keeps registered plug-ins. A plug-in must be loaded before it
 * has entries, and an emulator needs a document before it can run one.
 */
#include "vx/filterhost/VXPSEmulator2.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include "vx/core/VXLog.h"
#include "vx/core/VXProcess.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/document/VXLayer.h"
#include "vx/imaging/VXImage.h"
#include "vx/imaging/VXTile.h"

namespace {

constexpr int32_t kMaxEntryPoints = 256;

// Reference counting shared by the three handle kinds.
struct Counted {
    // Starts at 1 for the creator, so a new handle needs one release and no retain.
    std::atomic<int32_t> refs{1};
    // release() deletes through this base, so without a virtual destructor the derived clean-up
    // would not run.
    virtual ~Counted() = default;
    void retain() { refs.fetch_add(1, std::memory_order_relaxed); }
    void release() {
        // fetch_sub returns the count before the subtraction, so 1 means the last reference is
        // gone. The acquire-release order lets the destructor see what other threads wrote before
        // they released theirs.
        if (refs.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
    }
};

// Gives an empty result for a null URL and for a path that does not fit the buffer with its
// terminator; VXPSPluginLoad treats both as an error.
std::string pathOf(CFURLRef url) {
    char path[4096];
    if (!url || !CFURLGetFileSystemRepresentation(url, true, reinterpret_cast<UInt8*>(path), sizeof path))
        return std::string();
    return path;
}

} // namespace

struct VXPSPlugin : Counted {
    CFURLRef url = nullptr;
    // Owned, and null until a load succeeds. The pointer in run leads into this library and is
    // valid only while it stays loaded.
    VXLibraryRef library = nullptr;
    VXPSFilterRunFn run = nullptr;
    std::vector<VXPSEntryPointRef> entries;
    // Defined after VXPSEntryPoint, because releasing the entries needs the complete type.
    ~VXPSPlugin() override;
};

struct VXPSEntryPoint : Counted {
    VXPSPlugin* plugin = nullptr; // retained: the library stays loaded while an entry lives
    int32_t index = 0;
    CFStringRef displayName = nullptr;
    CFStringRef category = nullptr;
    int32_t flags = 0;
    ~VXPSEntryPoint() override {
        if (displayName) CFRelease(displayName);
        if (category) CFRelease(category);
        // This may be the last reference to the plug-in, in which case the library is unloaded
        // here.
        if (plugin) plugin->release();
    }
};

VXPSPlugin::~VXPSPlugin() {
    // The list holds plain records (without a plug-in); the entries handed
    // out hold the plug-in, so none of those is alive any more.
    for (VXPSEntryPointRef entry : entries)
        entry->release();
    if (library) VXProcessUnloadFramework(library);
    if (url) CFRelease(url);
}

struct VXPSPluginEmulator : Counted {
    VXDocRef doc = nullptr;
    VXColorProfileRef monitorProfile = nullptr;
    uintptr_t window = 0;
    ~VXPSPluginEmulator() override {
        if (doc) VXDocRelease(doc);
        if (monitorProfile) VXColorProfileRelease(monitorProfile);
    }
};

// --- Plug-in files ----------------------------------------------------------

VXResult VXPSPluginCreate(VXPSPluginRef* outPlugin) {
    if (!outPlugin) return VX_LOG_EVENT(kVXErrNullObject);
    *outPlugin = new VXPSPlugin;
    return kVXNoErr;
}

VXPSPluginRef VXPSPluginRetain(VXPSPluginRef plugin) {
    if (plugin) plugin->retain();
    return plugin;
}

void VXPSPluginRelease(VXPSPluginRef plugin) {
    if (plugin) plugin->release();
}

// A plug-in loads once: a second call after a success is refused. The fields are set only after
// all checks pass, so a failed call leaves the plug-in empty and it can be loaded again.
VXResult VXPSPluginLoad(VXPSPluginRef plugin, CFURLRef url) {
    if (!plugin || !url) return VX_LOG_EVENT(kVXErrNullObject);
    if (plugin->url) return VX_LOG_EVENT(kVXErrInternal);
    const std::string path = pathOf(url);
    if (path.empty()) return VX_LOG_EVENT(kVXErrNullObject);

    // The file type is checked before the library is loaded, because loading can already run the
    // library's initialisers.
    unsigned char magic[4] = {};
    FILE* file = std::fopen(path.c_str(), "rb");
    if (!file) {
        VXLogWithParams(kVXLogError, "VXPSEmulator2", kVXErrFileOpen, "VXPSPluginLoad() cannot read %s",
                        path.c_str());
        return kVXErrFileOpen;
    }
    size_t got = std::fread(magic, 1, sizeof magic, file);
    std::fclose(file);
    // Two bytes are enough for this test, so it comes before the four-byte one and gives Windows
    // files their own message.
    if (got >= 2 && magic[0] == 'M' && magic[1] == 'Z') {
        VXLogWithParams(kVXLogError, "VXPSEmulator2", kVXErrNotSupported,
                        "VXPSPluginLoad() %s is a Windows plug-in: image-editor filter plug-ins cannot be "
                        "hosted on Linux",
                        path.c_str());
        return kVXErrNotSupported;
    }
    // The literal is split because a hex escape takes in every hex digit that follows: unsplit,
    // the E of ELF would become part of the escape. A file shorter than four bytes is refused here
    // too.
    if (got < 4 || std::memcmp(magic,
                               "\x7F"
                               "ELF",
                               4) != 0) {
        VXLogWithParams(kVXLogError, "VXPSEmulator2", kVXErrFormatUnknown,
                        "VXPSPluginLoad() %s is not a filter this build can host", path.c_str());
        return kVXErrFormatUnknown;
    }

    VXLibraryRef library = nullptr;
    if (VXResult err = VXProcessLoadFramework(url, &library)) return err; // logged there
    auto version = reinterpret_cast<VXPSFilterInterfaceVersionFn>(
        VXProcessGetFunctionPointForName(library, "VXPSFilterInterfaceVersion"));
    auto count =
        reinterpret_cast<VXPSFilterCountFn>(VXProcessGetFunctionPointForName(library, "VXPSFilterCount"));
    auto infoAt =
        reinterpret_cast<VXPSFilterInfoAtFn>(VXProcessGetFunctionPointForName(library, "VXPSFilterInfoAt"));
    auto run = reinterpret_cast<VXPSFilterRunFn>(VXProcessGetFunctionPointForName(library, "VXPSFilterRun"));
    // The order matters: version() is called only once all four pointers are known to be non-null.
    if (!version || !count || !infoAt || !run || version() != kVXPSFilterInterfaceVersion) {
        // The plug-in does not own the library yet, so its destructor would not unload it.
        VXProcessUnloadFramework(library);
        VXLogWithParams(kVXLogError, "VXPSEmulator2", kVXErrFormatUnknown,
                        "VXPSPluginLoad() %s does not offer the test-filter interface", path.c_str());
        return kVXErrFormatUnknown;
    }

    // From here on the plug-in's destructor unloads the library.
    plugin->library = library;
    plugin->run = run;
    plugin->url = static_cast<CFURLRef>(CFRetain(url));
    // A library that reports 300 filters gets 256 entries; a zero or negative count gives none,
    // and the load still succeeds.
    const int32_t n = std::min(count(), kMaxEntryPoints);
    for (int32_t i = 0; i < n; ++i) {
        const VXPSFilterInfo* info = infoAt(i);
        // The first missing description ends the list; the entries before it are kept.
        if (!info) break;
        auto* entry = new VXPSEntryPoint;
        entry->index = i;
        // Null text is replaced, because making a copy passes both strings to CFRetain, which must
        // not be given null.
        entry->displayName = VXCFStringCreateFromStd(info->displayName ? info->displayName : "");
        entry->category = VXCFStringCreateFromStd(info->category ? info->category : "");
        entry->flags = info->flags;
        // A plain record: the entries handed out are copies that hold the
        // plug-in (and with it the library), so the list makes no cycle.
        plugin->entries.push_back(entry);
    }
    return kVXNoErr;
}

CFURLRef VXPSPluginGetPath(VXPSPluginRef plugin) {
    return plugin ? plugin->url : nullptr;
}

// The caller owns one reference to each element and must release them all. With three filters, a
// plug-in held once goes to four references; after the caller releases the plug-in, the library
// stays loaded until the third entry is released.
std::vector<VXPSEntryPointRef> VXPSPluginGetEntryPointsCopy(VXPSPluginRef plugin) {
    std::vector<VXPSEntryPointRef> out;
    if (!plugin) return out;
    for (VXPSEntryPointRef entry : plugin->entries) {
        // Every copy hands out entries that hold the plug-in; the plug-in's
        // own list is a template of plain records.
        auto* copy = new VXPSEntryPoint;
        copy->plugin = plugin;
        plugin->retain();
        copy->index = entry->index;
        copy->displayName = static_cast<CFStringRef>(CFRetain(entry->displayName));
        copy->category = static_cast<CFStringRef>(CFRetain(entry->category));
        copy->flags = entry->flags;
        out.push_back(copy);
    }
    return out;
}

// Returns the first match when names repeat, or null when there is none or the plug-in is null.
// The caller takes over the match's reference; the other copies are released in the loop.
VXPSEntryPointRef VXPSPluginCopyEntryPointNamed(VXPSPluginRef plugin, const std::string& name) {
    VXPSEntryPointRef found = nullptr;
    for (VXPSEntryPointRef entry : VXPSPluginGetEntryPointsCopy(plugin)) {
        if (!found && VXCFStringToStd(entry->displayName) == name)
            found = entry;
        else
            VXPSEntryPointRelease(entry);
    }
    return found;
}

// --- Entry points -----------------------------------------------------------

VXPSEntryPointRef VXPSEntryPointRetain(VXPSEntryPointRef entry) {
    if (entry) entry->retain();
    return entry;
}

void VXPSEntryPointRelease(VXPSEntryPointRef entry) {
    if (entry) entry->release();
}

bool VXPSEntryPointIsFilter(VXPSEntryPointRef entry) {
    return entry && (entry->flags & kVXPSFilterFlagFilter);
}
bool VXPSEntryPointIsHidden(VXPSEntryPointRef entry) {
    return entry && (entry->flags & kVXPSFilterFlagHidden);
}
// The string belongs to the entry: a caller that keeps it longer than the entry must retain it.
CFStringRef VXPSEntryPointGetDisplayName(VXPSEntryPointRef entry) {
    return entry ? entry->displayName : nullptr;
}
CFStringRef VXPSEntryPointGetCategory(VXPSEntryPointRef entry) {
    return entry ? entry->category : nullptr;
}
bool VXPSEntryPointSupportsArmMac(VXPSEntryPointRef entry) {
    return entry && (entry->flags & kVXPSFilterFlagArmMac);
}
bool VXPSEntryPointSupportsIntel64Mac(VXPSEntryPointRef entry) {
    return entry && (entry->flags & kVXPSFilterFlagIntel64Mac);
}

// Refuses plain records, which have no plug-in, and checks the buffer's layout before the
// library's code touches it.
VXResult VXPSEntryPointRunOnPixels(VXPSEntryPointRef entry, VXPSFilterDocument* document) {
    if (!entry || !entry->plugin || !entry->plugin->run || !document || !document->pixels)
        return VX_LOG_EVENT(kVXErrNullObject);
    // Depths other than 8 and 16 give 0, which the next check refuses.
    const int32_t bytesPerSample = document->depth == 16 ? 2 : document->depth == 8 ? 1 : 0;
    // A row may be padded but not short: 100 pixels of 4 planes at 16 bits need at least 800
    // bytes. The factors are widened before multiplying so that the product is not computed in 32
    // bits.
    if (document->width <= 0 || document->height <= 0 || document->planes <= 0 || document->planes > 5 ||
        bytesPerSample == 0 ||
        document->rowBytes < size_t(document->width) * size_t(document->planes) * size_t(bytesPerSample))
        return VX_LOG_EVENT(kVXErrNullObject);
    return entry->plugin->run(entry->index, document);
}

// --- The emulator -----------------------------------------------------------

namespace {
// Guards both the list and its growth; take it before calling registered().
std::mutex gRegisteredLock;
std::vector<VXPSPluginRef>& registered() {
    // Kept for the whole process, as the host library keeps what it was
    // given; never destroyed, so no library is unloaded during exit.
    static auto* plugins = new std::vector<VXPSPluginRef>;
    return *plugins;
}
} // namespace

VXResult VXPSPluginEmulatorRegisterPlugin(VXPSPluginRef plugin) {
    if (!plugin) return VX_LOG_EVENT(kVXErrNullObject);
    std::lock_guard<std::mutex> guard(gRegisteredLock);
    // The list takes its own reference, so the caller still releases its own. Registering a
    // plug-in twice adds two elements and counts as two.
    registered().push_back(VXPSPluginRetain(plugin));
    return kVXNoErr;
}

int32_t VXPSPluginEmulatorRegisteredCount() {
    std::lock_guard<std::mutex> guard(gRegisteredLock);
    return int32_t(registered().size());
}

VXResult VXPSPluginEmulatorCreate(VXPSPluginEmulatorRef* outEmulator) {
    if (!outEmulator) return VX_LOG_EVENT(kVXErrNullObject);
    *outEmulator = new VXPSPluginEmulator;
    return kVXNoErr;
}

void VXPSPluginEmulatorRelease(VXPSPluginEmulatorRef emulator) {
    if (emulator) emulator->release();
}

VXResult VXPSPluginEmulatorAddDocument(VXPSPluginEmulatorRef emulator, VXDocRef doc) {
    if (!emulator || !doc) return VX_LOG_EVENT(kVXErrNullObject);
    // Retained before the old document is released, so that setting the same document again cannot
    // drop its last reference.
    VXDocRetain(doc);
    if (emulator->doc) VXDocRelease(emulator->doc);
    emulator->doc = doc;
    return kVXNoErr;
}

// A null profile clears the current one.
VXResult VXPSPluginEmulatorSetMonitorColorProfile(VXPSPluginEmulatorRef emulator, VXColorProfileRef profile) {
    if (!emulator) return VX_LOG_EVENT(kVXErrNullObject);
    if (profile) VXColorProfileRetain(profile);
    if (emulator->monitorProfile) VXColorProfileRelease(emulator->monitorProfile);
    emulator->monitorProfile = profile;
    return kVXNoErr;
}

VXResult VXPSPluginEmulatorSetHostWindow(VXPSPluginEmulatorRef emulator, uintptr_t window) {
    if (!emulator) return VX_LOG_EVENT(kVXErrNullObject);
    emulator->window = window;
    return kVXNoErr;
}

VXResult VXPSPluginEmulatorRunFilter(VXPSPluginEmulatorRef emulator, VXPSPluginRef plugin,
                                     VXPSEntryPointRef entry, int32_t, int32_t, CFDictionaryRef* outInfo) {
    // Cleared first, so that every early return leaves the caller with null.
    if (outInfo) *outInfo = nullptr;
    // The entry must come from this very plug-in; an entry of another one is refused even if its
    // name is the same.
    if (!emulator || !plugin || !entry || entry->plugin != plugin) return VX_LOG_EVENT(kVXErrNullObject);
    if (!emulator->doc) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    VXLayerRef layer = VXDocGetTargetLayer(emulator->doc);
    // Without a target layer, the layer at index 0 is used.
    if (!layer && VXDocGetLayerCount(emulator->doc) > 0) layer = VXDocGetLayerAtIndex(emulator->doc, 0);
    if (!layer || !VXLayerGetImage(layer)) return VX_LOG_EVENT(kVXErrNoTargetLayer);
    // The layer may share its pixels with the stack it was rendered from:
    // the filter writes into a private copy.
    if (VXResult err = VXLayerMakeMutable(layer)) return err;
    // Fetched after the layer was made mutable, so that reading and writing back both use the
    // private copy.
    VXImageRef image = VXLayerGetImage(layer);
    const VXRect bounds = VXImageGetBounds(image);
    VXTileOwner tile;
    if (VXResult err =
            VXTileCreateWithParams(bounds, VXImageGetNumPlanes(image), VXLayerGetDepth(layer), tile.out()))
        return err;
    if (VXResult err = VXImageGetImageTile2(image, tile, 0, -1, 0)) return err;
    // Kept in a local because the document below only borrows its characters, which must last
    // until the filter returns.
    const std::string name = VXDocGetName(emulator->doc);
    VXPSFilterDocument document{bounds.width,
                                bounds.height,
                                VXTileGetNumPlanes(tile),
                                VXTileGetDepth(tile),
                                2,
                                VXTileGetRowBytes(tile),
                                VXTileGetData(tile),
                                name.c_str()};
    VXResult result = VXPSEntryPointRunOnPixels(entry, &document);
    // Written back only on success, so a failing filter leaves the layer's image as it was.
    if (result == kVXNoErr) result = VXImageSetImageTile2(image, tile, 0, -1, 0);
    // Once the filter call was attempted, the dictionary is filled for failures as well. The
    // caller releases it.
    if (outInfo) {
        CFMutableDictionaryRef info = CFDictionaryCreateMutable(nullptr, 0, &kCFTypeDictionaryKeyCallBacks,
                                                                &kCFTypeDictionaryValueCallBacks);
        int32_t value = result;
        // The dictionary retains the number through its value callbacks; this reference goes at
        // the end of the scope.
        CFRef<CFNumberRef> number(CFNumberCreate(nullptr, kCFNumberSInt32Type, &value));
        CFDictionarySetValue(info, CFSTR("result"), number);
        *outInfo = info;
    }
    return result;
}
