/*
 * Keeps a process-wide registry that maps a filter class name to its factory and parameter
 * description, and implements the base filter built on it. A new filter copies the defaults from
 * its class's description, reads parameters from its own dictionary, and once bound to a stack
 * item shares the item's dictionary and sends single writes through the item. Output is made by
 * sizing an image from the extent, then calling render() to fill it from input 0. The registry is
 * guarded by one mutex, and the built-in classes are entered before the first lookup or
 * registration goes ahead.
 */
#include "vx/framework/VXCoreFilter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <unordered_map>

#include "VXCoreFilterRegistry.h"
#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/core/VXLog.h"
#include "vx/framework/VXCoreStackCtrlr.h"
#include "vx/framework/VXCoreStackNode.h"

using namespace vxstackcf;

namespace {

struct FilterClass {
    VXCoreFilter::Factory factory;
    CFDictionaryRef description = nullptr; // kept for the life of the process
};

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}
// By name through a hash: every parameter read or write of a stack item
// asks for its class's description.
struct ClassNameHash {
    size_t operator()(const QString& name) const { return qHash(name); }
};
std::unordered_map<QString, FilterClass, ClassNameHash>& registry() {
    static std::unordered_map<QString, FilterClass, ClassNameHash> r;
    return r;
}

// The description of a filter class from its parameter specifications.
CFDictionaryRef makeDescription(const QString& className, const std::vector<VXCoreFilterParamSpec>& specs) {
    // The new dictionary is returned with its reference, which the caller must release;
    // registerLocked() keeps it in the registry entry.
    CFMutableDictionaryRef d = newDict();
    setString(d, "FilterName", className);
    CFRef<CFMutableArrayRef> params(newArray());
    for (const VXCoreFilterParamSpec& s : specs) {
        CFRef<CFMutableDictionaryRef> p(newDict());
        setString(p.get(), "FilterParameterName", QString::fromUtf8(s.name));
        setString(p.get(), "FilterParameterType", QString::fromUtf8(s.type));
        const QString type = QString::fromUtf8(s.type);
        // The type decides how the default is stored. Defaults of {3} become 3.0 for "float", 3
        // for "int", true for "bool" and a one-element float array for a type not named here. An
        // empty list gives 0, 0, false and an empty array.
        if (type == "float") {
            setFloat(p.get(), "FilterParameterDefault", float(s.defaults.empty() ? 0 : s.defaults[0]));
        } else if (type == "int") {
            setInt(p.get(), "FilterParameterDefault", int32_t(s.defaults.empty() ? 0 : s.defaults[0]));
        } else if (type == "bool") {
            setBool(p.get(), "FilterParameterDefault", !s.defaults.empty() && s.defaults[0] != 0);
        } else if (type == "string") {
            setString(p.get(), "FilterParameterDefault", QString::fromUtf8(s.text ? s.text : ""));
        } else {
            std::vector<float> v(s.defaults.begin(), s.defaults.end());
            set(p.get(), "FilterParameterDefault", floats(v).get());
        }
        // The range keys are written only when there is a range, so their absence means the
        // parameter has none, not that its limits are 0.
        if (s.hasRange) {
            setFloat(p.get(), "FilterParameterMinimum", float(s.minimum));
            setFloat(p.get(), "FilterParameterMaximum", float(s.maximum));
        }
        if (s.indexedBy && s.indexCount > 0) {
            setString(p.get(), "FilterParameterIndexedBy", QString::fromUtf8(s.indexedBy));
            setInt(p.get(), "FilterParameterIndexCount", s.indexCount);
        }
        CFArrayAppendValue(params.get(), p.get());
    }
    set(d, "FilterParams", params.get());
    return d;
}

// Counts registrations: a description a thread keeps from an earlier count
// is asked for again.
std::atomic<uint64_t>& registryGeneration() {
    // Starts at 1 because an unused cache slot holds generation 0, so such a slot cannot pass for
    // a valid answer.
    static std::atomic<uint64_t> g{1};
    return g;
}

// The caller must hold registryMutex(). Registering a name again replaces its factory and
// description.
void registerLocked(const QString& className, VXCoreFilter::Factory factory,
                    const std::vector<VXCoreFilterParamSpec>& specs) {
    // Raised before the entry changes: a thread that sees the new count misses its cache and then
    // waits on the mutex until the new description is in place.
    registryGeneration().fetch_add(1, std::memory_order_acq_rel);
    FilterClass& entry = registry()[className];
    entry.factory = std::move(factory);
    if (entry.description) CFRelease(entry.description);
    entry.description = makeDescription(className, specs);
}

// Takes registryMutex() itself, and that mutex is not recursive, so callers must run this before
// they lock it. If two tables share a name, the later table wins.
void ensureBuiltins() {
    static std::once_flag once;
    std::call_once(once, [] {
        std::lock_guard<std::mutex> lock(registryMutex());
        for (const VXCoreFilterBuiltin& b : vxCoreFilterBuiltins())
            registerLocked(b.className, b.factory, b.params);
        for (const VXCoreFilterBuiltin& b : vxCoreFilterDevelopBuiltins())
            registerLocked(b.className, b.factory, b.params);
        for (const VXCoreFilterBuiltin& b : vxCoreFilterCreativeBuiltins())
            registerLocked(b.className, b.factory, b.params);
        for (const VXCoreFilterBuiltin& b : vxCoreFilterLooksBuiltins())
            registerLocked(b.className, b.factory, b.params);
        for (const VXCoreFilterBuiltin& b : vxCoreFilterTexturesBuiltins())
            registerLocked(b.className, b.factory, b.params);
        for (const VXCoreFilterBuiltin& b : vxCoreFilterSkyBuiltins())
            registerLocked(b.className, b.factory, b.params);
    });
}

} // namespace

void VXCoreFilter::registerFilter(const QString& className, Factory factory) {
    // The built-ins go in first so that a registration under a built-in name replaces it; the
    // other way round, the built-in would later overwrite the caller's class.
    ensureBuiltins();
    std::lock_guard<std::mutex> lock(registryMutex());
    // No specifications are passed, so the description has an empty parameter list and filters of
    // this class start without defaults, even if the name had some before.
    registerLocked(className, std::move(factory), {});
}

void vxCoreFilterRegisterWithParams(const QString& className, VXCoreFilter::Factory factory,
                                    const std::vector<VXCoreFilterParamSpec>& params) {
    ensureBuiltins();
    std::lock_guard<std::mutex> lock(registryMutex());
    registerLocked(className, std::move(factory), params);
}

VXResult VXCoreFilter::createFilterWithClassName(const QString& className, VXCoreFilter** outFilter) {
    if (!outFilter) return VX_LOG_EVENT(kVXErrInternal);
    *outFilter = nullptr;
    ensureBuiltins();
    // The factory is copied under the lock and called after it is let go. The filter's constructor
    // asks for the class description, which can lock the same mutex, so calling the factory inside
    // the block could deadlock.
    Factory factory;
    {
        std::lock_guard<std::mutex> lock(registryMutex());
        auto it = registry().find(className);
        if (it == registry().end()) return VX_LOG_EVENT(kVXErrNotFound);
        factory = it->second.factory;
    }
    VXCoreFilter* filter = factory ? factory() : nullptr;
    if (!filter) return VX_LOG_EVENT(kVXErrNoMemory);
    *outFilter = filter;
    return kVXNoErr;
}

// Returns a borrowed reference that the caller must not release, or null for an unknown name. The
// null is cached too, until the next registration.
CFDictionaryRef VXCoreFilter::descriptionForClassName(const QString& className) {
    ensureBuiltins();
    // Every parameter read or write of a stack item asks: the thread keeps
    // the last answers, by the name's text, until the next registration.
    struct Slot {
        QString name;
        uint64_t generation = 0;
        CFDictionaryRef description = nullptr;
    };
    thread_local std::array<Slot, 64> recent;
    const uint64_t generation = registryGeneration().load(std::memory_order_acquire);
    // The slot comes from the address of the characters, which avoids hashing the text. Address
    // 0x1000 gives 256 % 64 = 0 and 0x1400 gives 320 % 64 = 0, so both share a slot; the
    // comparison of the name below tells them apart, and the later lookup takes the slot over.
    Slot& slot = recent[(reinterpret_cast<uintptr_t>(className.constData()) >> 4) % recent.size()];
    if (slot.generation == generation && slot.name == className) return slot.description;
    std::lock_guard<std::mutex> lock(registryMutex());
    auto it = registry().find(className);
    CFDictionaryRef found = it == registry().end() ? nullptr : it->second.description;
    // A copy of its own: a name over borrowed characters may change.
    slot.name = QString(className.constData(), className.size());
    // Read again under the lock, since a registration may have come in after the first read; the
    // count stored then belongs to the description stored with it.
    slot.generation = registryGeneration().load(std::memory_order_acquire);
    slot.description = found;
    return found;
}

VXCoreFilter::VXCoreFilter(const QString& className) : mClassName(className), mParams(newDict()) {
    // Start from the class's defaults so a filter made without a stack item
    // behaves like a fresh item.
    CFDictionaryRef desc = descriptionForClassName(className);
    CFArrayRef params = desc ? CFArrayRef(get(desc, "FilterParams")) : nullptr;
    const CFIndex n = params ? CFArrayGetCount(params) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef p = CFDictionaryRef(CFArrayGetValueAtIndex(params, i));
        CFTypeRef name = get(p, "FilterParameterName");
        CFTypeRef value = get(p, "FilterParameterDefault");
        // A parameter without a default stays unset, so reading it relies on the getter's handling
        // of a missing value.
        if (name && value) CFDictionarySetValue(mParams, name, value);
    }
}

VXCoreFilter::~VXCoreFilter() {
    clearInputImages();
    if (mParams) CFRelease(mParams);
    if (mProfile) VXColorProfileRelease(mProfile);
}

void VXCoreFilter::setColorProfile(VXColorProfileRef profile) {
    if (profile == mProfile) return;
    if (profile) VXColorProfileRetain(profile);
    if (mProfile) VXColorProfileRelease(mProfile);
    mProfile = profile;
}

// Takes a reference to the image and grows the list as needed: index 2 on an empty list makes
// three entries, with 0 and 1 null. Negative indexes are ignored.
void VXCoreFilter::setInputImageAtIndex(VXCoreImage* image, int index) {
    if (index < 0) return;
    if (size_t(index) >= mInputs.size()) mInputs.resize(size_t(index) + 1, nullptr);
    // Retained before the old entry is released, so setting the same image again cannot destroy
    // it.
    VXCoreRetain(image);
    VXCoreRelease(mInputs[size_t(index)]);
    mInputs[size_t(index)] = image;
}

// The result is borrowed, and is null for an index out of range as well as for a gap in the list.
VXCoreImage* VXCoreFilter::inputImageAtIndex(int index) const {
    return index >= 0 && size_t(index) < mInputs.size() ? mInputs[size_t(index)] : nullptr;
}

void VXCoreFilter::clearInputImages() {
    for (VXCoreImage* image : mInputs)
        VXCoreRelease(image);
    mInputs.clear();
}

VXImageRef VXCoreFilter::inputVXImage(int index) const {
    VXCoreImage* image = inputImageAtIndex(index);
    return image ? image->vxImage() : nullptr;
}

// While bound, this and the setters below write only through the item. The getters read mParams,
// so they see such a write only when the item stores it in the dictionary that was given to
// bindToItem().
void VXCoreFilter::setParamFloat(const char* key, float value) {
    if (mItem) {
        mItem->setParamFloat(key, value);
        return;
    }
    vxstackcf::setFloat(mParams, key, value);
}
void VXCoreFilter::setParamInt(const char* key, int32_t value) {
    if (mItem) {
        mItem->setParamInt(key, value);
        return;
    }
    vxstackcf::setInt(mParams, key, value);
}
void VXCoreFilter::setParamBool(const char* key, bool value) {
    if (mItem) {
        mItem->setParamBool(key, value);
        return;
    }
    vxstackcf::setBool(mParams, key, value);
}
void VXCoreFilter::setParamCFString(const char* key, CFStringRef value) {
    if (mItem) {
        mItem->setParamCFString(key, value);
        return;
    }
    vxstackcf::set(mParams, key, value);
}
void VXCoreFilter::setParamVXVec3F(const char* key, const VXVec3F& v) {
    if (mItem) {
        mItem->setParamVXVec3F(key, v);
        return;
    }
    // Stored as a plain array of three floats, the form that paramVXVec3F() reads back.
    vxstackcf::set(mParams, key, floats({v.x, v.y, v.z}).get());
}
void VXCoreFilter::setParamFloats(const char* key, const std::vector<float>& values) {
    if (mItem) {
        mItem->setParamFloats(key, values);
        return;
    }
    vxstackcf::set(mParams, key, floats(values).get());
}
void VXCoreFilter::setParamRect(const char* key, const VXRectF& value) {
    if (mItem) {
        mItem->setParamRect(key, value);
        return;
    }
    vxstackcf::setRect(mParams, key, value);
}

// With both arguments the filter shares the given dictionary, so changes to it show at once. With
// either one null it unbinds and goes on with a private copy of its current values, and later
// writes no longer reach the item. The item is not retained here, so it must be unbound before it
// goes away.
void VXCoreFilter::bindToItem(VXCoreStackItem* item, CFMutableDictionaryRef params) {
    // Made before the old dictionary is released, as that one is the source of the copy and may
    // also be the very dictionary passed in.
    CFMutableDictionaryRef next = item && params ? CFMutableDictionaryRef(CFRetain(params))
                                                 : CFDictionaryCreateMutableCopy(nullptr, 0, mParams);
    CFRelease(mParams);
    mParams = next;
    mItem = item && params ? item : nullptr;
}

// Converts a point given as fractions of the model size into fractions of the canvas. For a 1000 x
// 800 model and a 500 x 400 canvas at (100, 200), (0.5, 0.5) becomes ((500 - 100) / 500, (400 -
// 200) / 400) = (0.8, 0.5). Points off the canvas are not clamped: x = 0.05 gives -0.1.
VXPointF VXCoreFilter::uncroppedCenterToCroppedCenter(const VXPointF& point, bool fitToCanvas) const {
    const VXCoreStackBundle* bundle = mItem ? mItem->bundle() : nullptr;
    const VXCoreStackCtrlr* ctrlr = bundle ? bundle->stackCtrlr() : nullptr;
    // Without a canvas to map to, the point comes back unchanged; the test below does the same for
    // empty sizes and so also prevents a division by zero.
    if (!fitToCanvas || !ctrlr) return point;
    const VXRectF& c = ctrlr->canvasRect();
    if (c.isEmpty() || ctrlr->modelWidth() <= 0 || ctrlr->modelHeight() <= 0) return point;
    return VXPointF((point.x() * ctrlr->modelWidth() - c.x) / c.width,
                    (point.y() * ctrlr->modelHeight() - c.y) / c.height);
}

// Merges rather than replaces: keys missing from params keep their values. A bound filter writes
// straight into the shared dictionary here, past the item's setters.
void VXCoreFilter::setParameters(CFDictionaryRef params) {
    // Passing the filter's own dictionary has to stop here, because it must not be changed while
    // it is being iterated.
    if (!params || params == mParams) return;
    CFDictionaryApplyFunction(
        params,
        [](const void* key, const void* value, void* context) {
            CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(context), key, value);
        },
        mParams);
}

float VXCoreFilter::paramFloat(const char* key, float fallback) const {
    return float(toDouble(get(mParams, key), fallback));
}
int32_t VXCoreFilter::paramInt(const char* key, int32_t fallback) const {
    return toInt(get(mParams, key), fallback);
}
bool VXCoreFilter::paramBool(const char* key, bool fallback) const {
    return toBool(get(mParams, key), fallback);
}
QString VXCoreFilter::paramString(const char* key) const {
    return toQString(get(mParams, key));
}
VXVec3F VXCoreFilter::paramVXVec3F(const char* key) const {
    const std::vector<float> v = toFloats(get(mParams, key));
    // An array with fewer than three values counts as unset and gives a default vector; extra
    // values are ignored.
    return v.size() >= 3 ? VXVec3F{v[0], v[1], v[2]} : VXVec3F{};
}
std::vector<float> VXCoreFilter::paramFloats(const char* key) const {
    return toFloats(get(mParams, key));
}
VXRectF VXCoreFilter::paramRect(const char* key) const {
    return toRect(get(mParams, key));
}

bool VXCoreFilter::outputExtent(VXRectF* extent) const {
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input || !extent) return false;
    *extent = input->extent();
    // An empty extent is still written to the caller's variable, so the return value has to be
    // checked before it is used.
    return !extent->isEmpty();
}

VXResult VXCoreFilter::outputImage(VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXRectF extent;
    if (!outputExtent(&extent)) return VX_LOG_EVENT(kVXErrInternal);
    const VXRect bounds = VXRectFToVXRectISQ(extent);
    if (VXRectEmpty(bounds)) return VX_LOG_EVENT(kVXErrInternal);
    VXImageOwner output;
    // An output that the render overwrites whole needs no cleared memory.
    const bool overwritten = rendersEveryPixel() && VXRectContains(VXImageGetBounds(input), bounds);
    VXResult err = vxCreateImageLike(input, bounds, output.out(), !overwritten);
    if (err) return VX_LOG_EVENT(err);
    err = render(output.get(), VXRectFFromVXRect(bounds));
    // Not logged again, since the base render() logs its own failures.
    if (err) return err;
    *outImage = VXCoreImage::imageAdoptingVXImage(output.release());
    return kVXNoErr;
}

VXResult VXCoreFilter::outputImageOrInputWhenNeutral(VXCoreImage** outImage, bool neutral) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    VXCoreImage* input = inputImageAtIndex(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    if (neutral) {
        *outImage = VXCoreRetain(input);
        return kVXNoErr;
    }
    // Named with its class to bypass virtual dispatch, so an override of outputImage() can call
    // this method without recursing into itself.
    return VXCoreFilter::outputImage(outImage);
}

// The base version copies input 0 where it overlaps the output and leaves other pixels alone. With
// columns 0 to 100 in and 50 to 150 out, only 50 to 100 are written. No overlap counts as success.
VXResult VXCoreFilter::render(VXImageRef output, const VXRectF&) {
    VXImageRef input = inputVXImage(0);
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    VXRect common;
    if (!VXRectIntersect(VXImageGetBounds(input), VXImageGetBounds(output), &common)) return kVXNoErr;
    const VXResult err = VXImageBlit(input, common, output, common, kVXBlitCopy);
    return err ? VX_LOG_EVENT(err) : kVXNoErr;
}
