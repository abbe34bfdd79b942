/*
 * Builds, edits, renders and stores the edit stack's tree: groups hold bundles, bundles hold
 * items, and an item is a filter class name with a dictionary of parameters. Values come in
 * through an item's setters or loadInfo, and a stored change drops the owning bundle's cached
 * output. A render enters at createFiltersImage, runs the enabled items in order as a chain of
 * filters, and mixes the result over the input by opacity, blend mode and mask. createInfo and
 * loadInfo carry the tree to and from dictionaries. A group makes its bundles through a
 * process-wide factory registry, so a bundle class has to be registered before a group that uses
 * it loads. Parents hold references to their children and clear the children's back pointers
 * before letting them go.
 */
#include "vx/framework/VXCoreStackNode.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <unordered_map>

#include "VXCorePixels.h"
#include "VXCoreStackCF.h"
#include "vx/framework/VXPreviewBugModel.h"
#include "vx/framework/VXCoreStackMaskLine.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsMask.h"
#include "vx/framework/PCModel.h"
#include "vx/framework/VXCoreStackCtrlr.h"

using namespace vxstackcf;

// ---- registry ----------------------------------------------------------------

namespace {

// One lock over the factories and the once-keys. Recursive: a registrar run
// by registerOnce registers nodes itself.
std::recursive_mutex& nodeRegistryMutex() {
    // Built on the first call, so a registration made during static initialisation finds it ready
    // whatever the order of the source files.
    static std::recursive_mutex m;
    return m;
}
std::map<QString, VXCoreStackNode::Factory>& factories() {
    // Read and written only with nodeRegistryMutex held; the same goes for the keys below.
    static std::map<QString, VXCoreStackNode::Factory> f;
    return f;
}
// Keys whose registrar has succeeded. A registrar that failed leaves no key here.
std::set<QString>& doneKeys() {
    static std::set<QString> k;
    return k;
}

} // namespace

// Registering a class ID a second time replaces the earlier factory without an error.
VXResult VXCoreStackNode::registerNode(const QString& classID, Factory factory) {
    if (classID.isEmpty() || !factory) return VX_LOG_EVENT(kVXErrInternal);
    std::lock_guard<std::recursive_mutex> lock(nodeRegistryMutex());
    factories()[classID] = std::move(factory);
    return kVXNoErr;
}

bool VXCoreStackNode::isNodeRegistered(const QString& classID) {
    std::lock_guard<std::recursive_mutex> lock(nodeRegistryMutex());
    return factories().count(classID) != 0;
}

// The lock is held while the registrar runs, so a second thread asking for the same key waits and
// then finds the work done. After a failure the key stays out, and the next call runs the
// registrar again.
VXResult VXCoreStackNode::registerOnce(const QString& key, const std::function<VXResult()>& registrar) {
    if (!registrar) return VX_LOG_EVENT(kVXErrInternal);
    std::lock_guard<std::recursive_mutex> lock(nodeRegistryMutex());
    if (doneKeys().count(key)) return kVXNoErr;
    const VXResult err = registrar();
    if (err == kVXNoErr) doneKeys().insert(key);
    return err;
}

// On success the caller owns the reference in outNode; on failure outNode is null, provided it was
// given at all.
VXResult VXCoreStackNode::createNodeOfType(int32_t kind, const QString& classID, VXCoreStackNode** outNode) {
    if (!outNode) return VX_LOG_EVENT(kVXErrInternal);
    *outNode = nullptr;
    // The factory is copied out and run after the lock is dropped, so building a node does not
    // hold up other threads that use the registry.
    Factory factory;
    {
        std::lock_guard<std::recursive_mutex> lock(nodeRegistryMutex());
        auto it = factories().find(classID);
        if (it == factories().end()) return VX_LOG_EVENT(kVXErrNotFound);
        factory = it->second;
    }
    VXCoreStackNodeOwner node(factory());
    if (!node) return VX_LOG_EVENT(kVXErrNoMemory);
    // The registry knows nothing of kinds, so the kind can be tested only on the finished node.
    // loadChildren relies on this test when it casts the node to a bundle.
    if (node.get()->nodeKind() != kind) return VX_LOG_EVENT(kVXErrInternal);
    // A class ID the node's constructor chose itself is left alone.
    if (node.get()->classID().isEmpty()) node.get()->setClassID(classID);
    *outNode = node.release();
    return kVXNoErr;
}

// Swaps a leading oldID for newID and keeps the rest: with oldID "a1" and newID "b7", "a1-3"
// becomes "b7-3". Other IDs stay as they are. The empty test matters because every string starts
// with the empty one, and newID would then be put in front of any ID.
VXResult VXCoreStackNode::makeUnique(const QString& oldID, const QString& newID) {
    if (!oldID.isEmpty() && mUniqueID.startsWith(oldID)) mUniqueID = newID + mUniqueID.mid(oldID.size());
    return kVXNoErr;
}

// ---- items ---------------------------------------------------------------------

namespace {

// What the setters need of a filter description, read once for each
// description: its parameters' defaults (a new item starts as a copy), and
// each parameter's entry by name with its range and type. The description
// is kept with them, so its address names no other while it is cached.
struct ParamEntry {
    CFDictionaryRef spec = nullptr; // the description's own entry
    // True only when the description gives both a minimum and a maximum; lo and hi mean nothing
    // otherwise.
    bool ranged = false;
    double lo = 0, hi = 0;
    bool isInt = false, isFloat = false;
    bool indexed = false; // kept once for each value of another parameter
};
struct DescriptionInfo {
    CFRef<CFDictionaryRef> description;
    CFRef<CFDictionaryRef> defaults;
    // Names as the description stores them (its strings outlive the map).
    std::unordered_map<std::string_view, ParamEntry> params;
    // Lets showIndexedValues leave at once for the descriptions that have no such parameter.
    bool anyIndexed = false;
};

// CFStringGetCStringPtr may return null for a perfectly good string, so the comparison then goes
// through a QString.
bool typeIs(CFTypeRef t, const char* type) {
    if (!t || CFGetTypeID(t) != kCFStringTypeID) return false;
    const char* text = CFStringGetCStringPtr(CFStringRef(t), kCFStringEncodingUTF8);
    return text ? std::strcmp(text, type) == 0 : toQString(t) == QLatin1String(type);
}

// Looks the description up by address and reads it on the first request. Entries are not removed,
// and each lies behind its own pointer, so a result stays valid after the lock is released and
// while the map grows. A description must not change once it has been read here, since the change
// would go unseen.
const DescriptionInfo* infoOf(CFDictionaryRef desc) {
    if (!desc) return nullptr;
    static std::mutex lock;
    // Never destroyed: items may be made while the process ends.
    static auto* cache = new std::unordered_map<CFDictionaryRef, std::unique_ptr<DescriptionInfo>>;
    std::lock_guard<std::mutex> hold(lock);
    auto it = cache->find(desc);
    if (it != cache->end()) return it->second.get();
    auto info = std::make_unique<DescriptionInfo>();
    // The CFRef takes over a reference, and the caller's is not ours to give, so one is added
    // first.
    CFRetain(desc);
    info->description = CFRef<CFDictionaryRef>(desc);
    // `made` and info->defaults are the same dictionary: the loop fills it through the mutable
    // pointer.
    CFMutableDictionaryRef made = newDict();
    info->defaults = CFRef<CFDictionaryRef>(made);
    CFTypeRef list = get(desc, "FilterParams");
    // A list of another type counts as no parameters at all.
    CFArrayRef params = list && CFGetTypeID(list) == kCFArrayTypeID ? CFArrayRef(list) : nullptr;
    const CFIndex n = params ? CFArrayGetCount(params) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef p = CFDictionaryRef(CFArrayGetValueAtIndex(params, i));
        CFTypeRef name = p ? get(p, "FilterParameterName") : nullptr;
        CFTypeRef value = p ? get(p, "FilterParameterDefault") : nullptr;
        // The default is kept even when the checks below leave the parameter without an entry of
        // its own.
        if (name && value) CFDictionarySetValue(made, name, value);
        if (!name || CFGetTypeID(name) != kCFStringTypeID) continue;
        // The map's key is a view into this string's own buffer, which the retained description
        // keeps alive.
        const char* text = CFStringGetCStringPtr(CFStringRef(name), kCFStringEncodingUTF8);
        if (!text) continue;
        ParamEntry e;
        e.spec = p;
        // The maximum is read only if the minimum was, so a half-given range leaves the parameter
        // unranged.
        e.ranged = readDouble(get(p, "FilterParameterMinimum"), &e.lo) &&
                   readDouble(get(p, "FilterParameterMaximum"), &e.hi);
        const CFTypeRef type = get(p, "FilterParameterType");
        e.isInt = typeIs(type, "int");
        e.isFloat = typeIs(type, "float");
        e.indexed = get(p, "FilterParameterIndexedBy") != nullptr;
        info->anyIndexed = info->anyIndexed || e.indexed;
        // The first entry of a name is the one found.
        info->params.emplace(std::string_view(text), e);
    }
    return cache->emplace(desc, std::move(info)).first->second.get();
}

// The parameter's entry in a filter description, or null. Every setter
// asks for it.
const ParamEntry* paramEntry(CFDictionaryRef description, const char* key) {
    // A null key or description gives no entry, and the setters then store the value as it came.
    const DescriptionInfo* info = key ? infoOf(description) : nullptr;
    if (!info) return nullptr;
    const auto it = info->params.find(std::string_view(key));
    return it == info->params.end() ? nullptr : &it->second;
}

CFDictionaryRef paramSpec(CFDictionaryRef description, const char* key) {
    const ParamEntry* e = paramEntry(description, key);
    return e ? e->spec : nullptr;
}

} // namespace

namespace {

// A parameter kept once for each value of another (see the registry's
// indexedBy): its index parameter, how many, and where all are stored.
struct IndexedParam {
    QByteArray indexKey, store;
    int32_t count = 0;
};
// False means the parameter is treated as an ordinary one, which also covers an empty index name
// or a count that is not positive. `out` is written only when the result is true.
bool indexedParam(CFDictionaryRef spec, IndexedParam* out) {
    // Most parameters are kept once: no strings are made for them.
    if (!spec || !get(spec, "FilterParameterIndexedBy")) return false;
    const QString by = toQString(get(spec, "FilterParameterIndexedBy"));
    const int32_t count = toInt(get(spec, "FilterParameterIndexCount"), 0);
    if (by.isEmpty() || count <= 0) return false;
    out->indexKey = by.toUtf8();
    // A parameter named "Gain" keeps its list under "GainByIndex", beside the plain "Gain" that
    // holds the selected index's value.
    out->store = toQString(get(spec, "FilterParameterName")).toUtf8() + "ByIndex";
    out->count = count;
    return true;
}

// The parameters kept per index (of `indexKey`, or of every index parameter
// when null): their stored values clamped, and each parameter showing its
// selected index's value.
void showIndexedValues(VXCoreStackItem* item, const char* indexKey) {
    // Called after an index parameter changes and after a load. It writes through the item's
    // setters, and neither of the two used here calls back into this function, so there is no
    // loop.
    CFDictionaryRef desc = item->description();
    const DescriptionInfo* info = infoOf(desc);
    if (!info || !info->anyIndexed) return;
    CFArrayRef specs = desc ? CFArrayRef(get(desc, "FilterParams")) : nullptr;
    for (CFIndex i = 0, n = specs ? CFArrayGetCount(specs) : 0; i < n; ++i) {
        CFDictionaryRef spec = CFDictionaryRef(CFArrayGetValueAtIndex(specs, i));
        IndexedParam ip;
        // With an index key given, parameters that follow another index are passed over.
        if (!indexedParam(spec, &ip) || (indexKey && ip.indexKey != indexKey)) continue;
        const QByteArray name = toQString(get(spec, "FilterParameterName")).toUtf8();
        // These stand in for whatever the description leaves out: a range of -1 to 1 and a default
        // of 0.
        double lo = -1, hi = 1, fallback = 0;
        readDouble(get(spec, "FilterParameterMinimum"), &lo);
        readDouble(get(spec, "FilterParameterMaximum"), &hi);
        readDouble(get(spec, "FilterParameterDefault"), &fallback);
        std::vector<float> all = item->paramFloats(ip.store.constData());
        // None stored: every index at the default, the parameter as it is.
        if (all.empty()) continue;
        // Makes the list exactly as long as the count. With a count of 3 and a default of 0, a
        // stored list of 0.4 becomes 0.4, 0, 0; entries past the count are dropped.
        all.resize(size_t(ip.count), float(fallback));
        // Finite values are clamped. The others take the default, because clamping would let a
        // not-a-number through.
        for (float& v : all)
            v = std::isfinite(v) ? float(std::clamp(double(v), lo, hi)) : float(fallback);
        item->setParamFloats(ip.store.constData(), all);
        // An index of 1 shows the list's second value. An index outside the count shows the
        // default, and setParamFloat then leaves the list untouched.
        const int32_t at = item->paramInt(ip.indexKey.constData(), 0);
        // Through the setter: it writes the same value back at the index.
        item->setParamFloat(name.constData(), at >= 0 && at < ip.count ? all[size_t(at)] : float(fallback));
    }
}

} // namespace

// The caller receives the new item's first reference. The class name is tested here because the
// constructor has no way to report an unknown one.
VXResult VXCoreStackItem::createItem(const QString& classID, VXCoreStackItem** outItem) {
    if (!outItem) return VX_LOG_EVENT(kVXErrInternal);
    *outItem = nullptr;
    if (!VXCoreFilter::descriptionForClassName(classID)) return VX_LOG_EVENT(kVXErrNotFound);
    *outItem = new VXCoreStackItem(classID);
    return kVXNoErr;
}

// Starts from a copy of the cached defaults, so the description's parameter list is not walked
// again for each item.
VXCoreStackItem::VXCoreStackItem(const QString& classID) : mClassID(classID) {
    const DescriptionInfo* info = infoOf(description());
    mParams = CFDictionaryCreateMutableCopy(nullptr, 0, info ? info->defaults.get() : nullptr);
}

VXCoreStackItem::~VXCoreStackItem() {
    if (mFilter) {
        // Whoever still holds the filter keeps a free copy of the values.
        mFilter->bindToItem(nullptr, nullptr);
        mFilter->Release();
    }
    // Released last, because the filter was bound to this dictionary until the unbinding above.
    if (mParams) CFRelease(mParams);
}

CFDictionaryRef VXCoreStackItem::description() const {
    return VXCoreFilter::descriptionForClassName(mClassID);
}

// Setting the same state again returns early and so keeps the bundle's cached output.
void VXCoreStackItem::setEnabled(bool on) {
    if (mEnabled == on) return;
    mEnabled = on;
    if (mBundle) mBundle->invalidate(2, 2);
}

// The typed setters all end here. It returns true only if the stored value really changed, and an
// equal value keeps the bundle's cached output. A null value is refused, so a key cannot be
// removed this way. resetParameters and loadInfo write to mParams directly and invalidate once at
// their end instead.
bool VXCoreStackItem::storeValue(const char* key, CFTypeRef value) {
    if (!value) return false;
    CFTypeRef old = get(mParams, key);
    if (old && CFEqual(old, value)) return false;
    set(mParams, key, value);
    if (mBundle) mBundle->invalidate(2, 2);
    return true;
}

CFDictionaryRef VXCoreStackItem::paramInfoWithKey(const char* key) const {
    return paramSpec(description(), key);
}

// Empty for a parameter the description does not list.
QString VXCoreStackItem::paramType(const char* key) const {
    CFDictionaryRef spec = paramInfoWithKey(key);
    return spec ? toQString(get(spec, "FilterParameterType")) : QString();
}

// Fits the value to the parameter's description before storing it: first the range, then the type,
// then the list kept per index. The result says whether anything stored has changed.
bool VXCoreStackItem::setParamFloat(const char* key, float value) {
    // Not a number, or an infinite one, changes nothing.
    if (!std::isfinite(value)) return false;
    if (const ParamEntry* e = paramEntry(description(), key)) {
        if (e->ranged) value = float(std::clamp(double(value), e->lo, e->hi));
        // Clamped first, then cut toward zero: with a range of 0 to 10, 3.9 is stored as 3 and
        // 12.7 as 10.
        if (e->isInt) return storeValue(key, number(int32_t(value)).get());
        // Kept for the selected index too.
        IndexedParam ip;
        if (e->indexed && indexedParam(e->spec, &ip)) {
            // The list is written only for an index inside the count; otherwise just the plain
            // value is kept.
            const int32_t at = paramInt(ip.indexKey.constData(), 0);
            bool changed = false;
            if (at >= 0 && at < ip.count) {
                std::vector<float> all = paramFloats(ip.store.constData());
                all.resize(size_t(ip.count), 0.0f);
                all[size_t(at)] = value;
                changed = storeValue(ip.store.constData(), floats(all).get());
            }
            // storeValue comes first in the expression so that it runs even when the list has
            // already changed; the other way round, || would skip it.
            return storeValue(key, number(value).get()) || changed;
        }
    }
    // Reached by a float parameter that is not kept per index, and by a key the description does
    // not know, which is stored unclamped.
    return storeValue(key, number(value).get());
}

// Besides storing the number, a change here may switch the values that other parameters show, if
// they are kept per index of this one.
bool VXCoreStackItem::setParamInt(const char* key, int32_t value) {
    if (const ParamEntry* e = paramEntry(description(), key)) {
        if (e->ranged) value = int32_t(std::clamp(double(value), e->lo, e->hi));
        // Stored as a float so that the number's type agrees with the description, just as
        // setParamFloat stores an int for an int parameter.
        if (e->isFloat) return storeValue(key, number(float(value)).get());
    }
    const bool changed = storeValue(key, number(value).get());
    // The parameters kept per index show the new index's values.
    if (changed) showIndexedValues(this, key);
    return changed;
}

// Stored without a look at the description, as are the string, vector, list and rectangle setters
// below.
bool VXCoreStackItem::setParamBool(const char* key, bool value) {
    return storeValue(key, value ? kCFBooleanTrue : kCFBooleanFalse);
}
bool VXCoreStackItem::setParamCFString(const char* key, CFStringRef value) {
    return storeValue(key, value);
}
bool VXCoreStackItem::setParamVXVec3F(const char* key, const VXVec3F& v) {
    return storeValue(key, floats({v.x, v.y, v.z}).get());
}
bool VXCoreStackItem::setParamFloats(const char* key, const std::vector<float>& values) {
    return storeValue(key, floats(values).get());
}
// The order in the list is x, y, width, height; a reader of the raw floats has to follow it.
bool VXCoreStackItem::setParamRect(const char* key, const VXRectF& r) {
    return storeValue(key, floats({r.x, r.y, r.width, r.height}).get());
}

// The result is borrowed from mParams. A later store under the same key can free it, so retain it
// to keep it longer.
CFTypeRef VXCoreStackItem::parameter(const char* key) const {
    return get(mParams, key);
}
float VXCoreStackItem::paramFloat(const char* key, float fallback) const {
    return float(toDouble(get(mParams, key), fallback));
}
int32_t VXCoreStackItem::paramInt(const char* key, int32_t fallback) const {
    return toInt(get(mParams, key), fallback);
}
bool VXCoreStackItem::paramBool(const char* key, bool fallback) const {
    return toBool(get(mParams, key), fallback);
}
QString VXCoreStackItem::paramString(const char* key) const {
    return toQString(get(mParams, key));
}
// A list shorter than three gives a default vector instead of a partly filled one; elements past
// the third are ignored.
VXVec3F VXCoreStackItem::paramVXVec3F(const char* key) const {
    const std::vector<float> v = toFloats(get(mParams, key));
    return v.size() >= 3 ? VXVec3F{v[0], v[1], v[2]} : VXVec3F{};
}
std::vector<float> VXCoreStackItem::paramFloats(const char* key) const {
    return toFloats(get(mParams, key));
}

// Empties the dictionary before putting the defaults back, so keys the description does not list
// go too, among them the per-index lists. Every index then reads as the default again.
void VXCoreStackItem::resetParameters() {
    CFDictionaryRemoveAllValues(mParams);
    CFDictionaryRef desc = description();
    CFArrayRef params = desc ? CFArrayRef(get(desc, "FilterParams")) : nullptr;
    const CFIndex n = params ? CFArrayGetCount(params) : 0;
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef p = CFDictionaryRef(CFArrayGetValueAtIndex(params, i));
        CFTypeRef name = get(p, "FilterParameterName");
        CFTypeRef value = get(p, "FilterParameterDefault");
        if (name && value) CFDictionarySetValue(mParams, name, value);
    }
    if (mBundle) mBundle->invalidate(2, 2);
}

// Returns true only if the value was not already the default. A parameter that is unknown or has
// no default is left as it is and gives false.
bool VXCoreStackItem::resetParameter(const char* key) {
    CFDictionaryRef spec = paramSpec(description(), key);
    IndexedParam ip;
    // Goes through setParamFloat so that the selected index's place in the list is reset along
    // with the shown value. The other indices keep theirs.
    if (indexedParam(spec, &ip)) {
        double fallback = 0;
        readDouble(get(spec, "FilterParameterDefault"), &fallback);
        return setParamFloat(key, float(fallback));
    }
    return spec ? storeValue(key, get(spec, "FilterParameterDefault")) : false;
}

VXResult VXCoreStackItem::createInfo(CFMutableDictionaryRef info) const {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    setString(info, "ClassID", mClassID);
    setBool(info, "Enabled", mEnabled);
    // A deep copy, so later edits to the item cannot reach into an archive or undo state already
    // taken.
    CFRef<CFMutableDictionaryRef> params(deepCopy(mParams));
    set(info, "Params", params.get());
    return kVXNoErr;
}

// Without a "Params" dictionary only the enabled state is read, and the current parameters stay.
VXResult VXCoreStackItem::loadInfo(CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    mEnabled = toBool(get(info, "Enabled"), true);
    CFTypeRef params = get(info, "Params");
    if (params && CFGetTypeID(params) == kCFDictionaryTypeID) {
        // Defaults go in first and the stored keys on top, so a parameter the stored state lacks
        // gets its default and not the value from before the load.
        resetParameters();
        // Every stored key is copied, including those the description does not list, so they
        // survive the next save.
        CFDictionaryApplyFunction(
            CFDictionaryRef(params),
            [](const void* key, const void* value, void* context) {
                CFDictionarySetValue(static_cast<CFMutableDictionaryRef>(context), key, value);
            },
            mParams);
        // Stored, preset or migrated numbers outside their range come back
        // inside it; not-a-number and infinite ones fall back to the default.
        CFArrayRef specs = description() ? CFArrayRef(get(description(), "FilterParams")) : nullptr;
        // The copy above bypassed the setters, so their limits are applied here. An int parameter
        // with a range of 0 to 100 and a stored 140 comes back as the integer 100.
        for (CFIndex i = 0, n = specs ? CFArrayGetCount(specs) : 0; i < n; ++i) {
            CFDictionaryRef spec = CFDictionaryRef(CFArrayGetValueAtIndex(specs, i));
            const QByteArray name = toQString(get(spec, "FilterParameterName")).toUtf8();
            CFTypeRef stored = get(mParams, name.constData());
            double lo = 0, hi = 0, v = 0;
            // Left as loaded: values that are missing or not numbers, and parameters without a
            // full range.
            if (!stored || CFGetTypeID(stored) != CFNumberGetTypeID() ||
                !readDouble(get(spec, "FilterParameterMinimum"), &lo) ||
                !readDouble(get(spec, "FilterParameterMaximum"), &hi) || !readDouble(stored, &v))
                continue;
            // Tested before the range, because a not-a-number compares false with both limits and
            // would count as inside.
            if (!std::isfinite(v))
                set(mParams, name.constData(), get(spec, "FilterParameterDefault"));
            else if (v < lo || v > hi)
                set(mParams, name.constData(),
                    toQString(get(spec, "FilterParameterType")) == "int"
                        ? number(int32_t(std::clamp(v, lo, hi))).get()
                        : number(float(std::clamp(v, lo, hi))).get());
        }
        // Values kept per index: inside their range, and the selected one shown.
        showIndexedValues(this, nullptr);
    }
    // Done whether or not there were parameters, since the enabled state may have changed as well.
    if (mBundle) mBundle->invalidate(2, 2);
    return kVXNoErr;
}

// Compares what affects the item's own settings; the bundle it sits in and its live filter play no
// part.
bool VXCoreStackItem::operator==(const VXCoreStackItem& other) const {
    return mClassID == other.mClassID && mEnabled == other.mEnabled && CFEqual(mParams, other.mParams);
}

// Builds the item's present info and compares the whole dictionaries, so an extra or a missing key
// in `info` makes them differ even if it would load to the same state.
bool VXCoreStackItem::compareInfo(CFDictionaryRef info) const {
    if (!info) return false;
    CFRef<CFDictionaryRef> now(copyInfo());
    return now && CFEqual(now.get(), info);
}

// The caller owns the result and must release it; null means the info could not be made.
CFDictionaryRef VXCoreStackItem::copyInfo() const {
    CFRef<CFMutableDictionaryRef> info(newDict());
    if (createInfo(info.get())) return nullptr;
    return info.release();
}

// Makes a separate filter for each call and hands it to the caller. Rendering uses this one, so
// the scale, profile and inputs it sets do not touch the item's live filter.
VXResult VXCoreStackItem::createFilter(VXCoreFilter** outFilter) const {
    const VXResult err = VXCoreFilter::createFilterWithClassName(mClassID, outFilter);
    if (err) return err;
    (*outFilter)->setParameters(mParams);
    return kVXNoErr;
}

// Made on first use and bound to the item's own parameters. The item keeps the reference, so
// callers must not release what they get; null means the filter could not be made, and the next
// call tries again.
VXCoreFilter* VXCoreStackItem::filter() const {
    if (!mFilter) {
        VXCoreFilter* made = nullptr;
        if (VXCoreFilter::createFilterWithClassName(mClassID, &made)) return nullptr;
        made->bindToItem(const_cast<VXCoreStackItem*>(this), mParams);
        mFilter = made;
    }
    return mFilter;
}

// ---- bundles ---------------------------------------------------------------------

VXCoreStackBundle::VXCoreStackBundle() = default;

// An item may outlive the bundle if someone else holds it, so its back pointer is cleared before
// the reference goes.
VXCoreStackBundle::~VXCoreStackBundle() {
    for (VXCoreStackItem* item : mItems) {
        item->setBundle(nullptr);
        item->Release();
    }
    VXCoreRelease(mMaskGroup);
    VXCoreRelease(mStrokeBefore);
    VXCoreRelease(mStrokeAfter);
    VXCoreRelease(mCachedOutput);
}

// Null outside the range. reloadInfo counts on this when the stored list is longer than the
// bundle's own.
VXCoreStackItem* VXCoreStackBundle::stackItemAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mItems.size() ? mItems[size_t(index)] : nullptr;
}

// The first match wins when a class appears more than once.
VXCoreStackItem* VXCoreStackBundle::stackItemWithClassID(const QString& classID) const {
    for (VXCoreStackItem* item : mItems)
        if (item->classID() == classID) return item;
    return nullptr;
}

// The bundle keeps the reference createItem gave; outItem is only borrowed.
VXResult VXCoreStackBundle::insertFilterWithClassNameAtIndex(const QString& className, int32_t index,
                                                             VXCoreStackItem** outItem) {
    if (outItem) *outItem = nullptr;
    VXCoreStackItem* item = nullptr;
    const VXResult err = VXCoreStackItem::createItem(className, &item);
    if (err) return err;
    item->setBundle(this);
    // With three items, index 1 places the new one before the second, while -1 or 3 puts it at the
    // end.
    if (index < 0 || size_t(index) >= mItems.size())
        mItems.push_back(item);
    else
        mItems.insert(mItems.begin() + index, item);
    if (outItem) *outItem = item;
    invalidate(2, 2);
    return kVXNoErr;
}

VXResult VXCoreStackBundle::removeStackItemAtIndex(int32_t index) {
    if (index < 0 || size_t(index) >= mItems.size()) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackItem* item = mItems[size_t(index)];
    mItems.erase(mItems.begin() + index);
    // Detached before the release, so an item still held elsewhere stops invalidating this bundle.
    item->setBundle(nullptr);
    item->Release();
    invalidate(2, 2);
    return kVXNoErr;
}

VXResult VXCoreStackBundle::prepareToCreateImage(const VXCoreStackCreateImageParams&) {
    return kVXNoErr;
}

// Returns a cached output while the input image's ID, the scale and the mask's generation match;
// other changes drop the cache through invalidate. The lock covers only the cache fields, not the
// render. The caller owns one reference to outImage in every case that sets it.
VXResult VXCoreStackBundle::createFiltersImage(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                               VXCoreImage** outImage) {
    if (!outImage) return VX_LOG_EVENT(kVXErrInternal);
    *outImage = nullptr;
    if (!input) return VX_LOG_EVENT(kVXErrInternal);
    const int64_t inputID = VXImageGetID(input->vxImage());
    // The mask group does not tell the bundle when it loads new settings; its generation does. It
    // is read before the render, so a mask changed halfway leaves an output filed under the old
    // generation, which the next call will not match.
    const uint64_t maskGeneration = mMaskGroup ? mMaskGroup->generation() : 0;
    {
        std::lock_guard<std::mutex> lock(mCacheMutex);
        if (mCachedOutput && mCachedInputID == inputID && mCachedScale == params.completeScaleFactor() &&
            mCachedMaskGeneration == maskGeneration) {
            *outImage = VXCoreRetain(mCachedOutput);
            return kVXNoErr;
        }
    }
    // Kept for maskCoverage, which runs at the end of this render and does not receive the
    // parameters.
    mRenderScale = params.completeScaleFactor();
    VXCoreImage* out = nullptr;
    const VXResult err = renderStackItems(params, input, &out);
    // The input is handed back in place of a result, together with the error if there was one. A
    // render that gave neither error nor image passes as success with the input unchanged.
    if (err || !out) {
        VXCoreRelease(out);
        *outImage = VXCoreRetain(input);
        return err;
    }
    // A final (full-size, one-shot) render keeps nothing: holding every
    // bundle's full-size output would multiply the render's memory.
    const VXCoreStackCtrlr* ctrlr = stackCtrlr();
    if (ctrlr && ctrlr->processingMode() == 1) {
        *outImage = out;
        return kVXNoErr;
    }
    {
        std::lock_guard<std::mutex> lock(mCacheMutex);
        VXCoreRelease(mCachedOutput);
        // One reference for the cache and one for the caller, so dropping the cache later does not
        // take the caller's image.
        mCachedOutput = VXCoreRetain(out);
        mCachedInputID = inputID;
        mCachedScale = params.completeScaleFactor();
        mCachedMaskGeneration = maskGeneration;
    }
    *outImage = out;
    return kVXNoErr;
}

// Each item's output becomes the next one's input, and the last goes to applyOpacity. With no
// enabled item the image stays the input itself, which applyOpacity recognises and returns as it
// is.
VXResult VXCoreStackBundle::renderStackItems(const VXCoreStackCreateImageParams& params, VXCoreImage* input,
                                             VXCoreImage** outImage) {
    VXCoreImageOwner current(VXCoreRetain(input));
    for (VXCoreStackItem* item : mItems) {
        if (!item->enabled()) continue;
        VXCoreFilterOwner filter;
        VXCoreFilter* made = nullptr;
        VXResult err = item->createFilter(&made);
        if (err) return err;
        // Handed to its owner at once, so the early returns below do not leak the filter.
        filter.reset(made);
        filter.get()->setScaleFactor(params.lengthScaleFactor());
        if (const VXCoreStackCtrlr* ctrlr = stackCtrlr())
            filter.get()->setColorProfile(ctrlr->colorProfile());
        // Called once the scale and colour profile are set but before the input images are, so an
        // input 0 set there would be replaced by the next line.
        prepareFilter(params, item, filter.get(), current.get());
        filter.get()->setInputImageAtIndex(current.get(), 0);
        // The blending options mix what the items made over the bundle's input.
        if (item->classID() == QLatin1String(kVXCoreFilterBlendingOptionsClass))
            filter.get()->setInputImageAtIndex(input, 1);
        VXCoreImage* next = nullptr;
        err = filter.get()->outputImage(&next);
        if (err) return err;
        current.reset(next);
    }
    return applyOpacity(input, current.get(), outImage);
}

// The exchange returns the old state in one atomic step, so only a real change drops the cached
// output.
void VXCoreStackBundle::setMaskSetAside(bool aside) {
    if (mMaskSetAside.exchange(aside) != aside) invalidate(2, 2);
}

// Gives the group's settings, unless there is no group or the mask is set aside. Then null means
// no mask, while a bundle that hides when empty gets settings that cover nothing.
std::shared_ptr<const VXEffectsMaskSettings> VXCoreStackBundle::maskSettings() const {
    if (mMaskGroup && !mMaskSetAside.load()) return mMaskGroup->maskSettings();
    if (!maskHidesWhenEmpty()) return nullptr;
    // Built once and shared by all bundles, which works because the settings are const.
    static const auto hidden = [] {
        auto s = std::make_shared<VXEffectsMaskSettings>();
        s->emptyCoversNothing = true;
        return std::shared_ptr<const VXEffectsMaskSettings>(s);
    }();
    return hidden;
}

// Mixes the finished render over the bundle's input. It returns the render itself when there is
// nothing to mix or the two images do not match in bounds, planes or depth. The caller owns the
// result.
VXResult VXCoreStackBundle::applyOpacity(VXCoreImage* input, VXCoreImage* rendered,
                                         VXCoreImage** outImage) const {
    *outImage = nullptr;
    // A depth mask is not applied here; the bundle is then mixed by opacity and mode alone.
    const std::shared_ptr<const VXEffectsMaskSettings> mask = maskIsDepth() ? nullptr : maskSettings();
    const bool masked = mask && !VXEffectsMaskCoversAll(*mask);
    // A mode outside 0 to 25 is treated as 0.
    const int32_t mode = mBlendMode >= 0 && mBlendMode < 26 ? mBlendMode : 0;
    // Modes 0 and 25 need no mixing at full opacity without a mask. At opacity 0.5 mode 0 goes on
    // to the blend, and so does mode 3 at full opacity.
    if ((mOpacity >= 1.0f && !masked && (mode == 0 || mode == 25)) || rendered == input || !input ||
        !rendered || !VXRectEqual(input->bounds(), rendered->bounds()) ||
        VXImageGetNumPlanes(input->vxImage()) != VXImageGetNumPlanes(rendered->vxImage()) ||
        VXImageGetDepth(input->vxImage()) != VXImageGetDepth(rendered->vxImage())) {
        *outImage = VXCoreRetain(rendered);
        return kVXNoErr;
    }
    // Stays empty without a mask, and the blend is then given a null pointer in its place.
    std::vector<float> coverage;
    if (masked)
        if (VXResult err = maskCoverage(input, &coverage)) return err;
    VXImageOwner mixed;
    VXResult err = vxCreateImageLike(rendered->vxImage(), input->bounds(), mixed.out());
    if (err) return VX_LOG_EVENT(err);
    if ((err = VXEffectsBlendThroughMask(input->vxImage(), rendered->vxImage(),
                                         masked ? coverage.data() : nullptr, std::max(0.0f, mOpacity), mode,
                                         VXEffectsBlendLimits{}, mixed.get())))
        return err;
    *outImage = VXCoreImage::imageAdoptingVXImage(mixed.release());
    return kVXNoErr;
}

// An empty coverage with no error means that everything is covered, so test for that before using
// its data.
VXResult VXCoreStackBundle::maskCoverage(VXCoreImage* input, std::vector<float>* coverage) const {
    coverage->clear();
    const std::shared_ptr<const VXEffectsMaskSettings> mask = maskSettings();
    if (!input || !mask || VXEffectsMaskCoversAll(*mask)) return kVXNoErr;
    // A copy, because the settings are shared with other readers and the scale and size are filled
    // in for this render only.
    VXEffectsMaskSettings s = *mask;
    const float scale = mRenderScale.load();
    s.scale = scale > 0 ? scale : 1.0f;
    if (const VXCoreStackCtrlr* ctrlr = stackCtrlr()) {
        // The mask lies in the photo's own pixels, as the settings were
        // made; over a reduced copy of the photo (a thumbnail) the render
        // is that much smaller again, and the photo that much larger than
        // the stack's model.
        const double k = ctrlr->settingsScale();
        // With a settings scale of 0.5, a render scale of 1 becomes 0.5 and a model width of 1000
        // becomes 2000, the size the mask was made for.
        s.scale *= float(k);
        s.width100 = ctrlr->modelWidth() / k;
        s.height100 = ctrlr->modelHeight() / k;
    }
    return VXEffectsRenderMaskCoverage(s, input->vxImage(), input->bounds(), coverage);
}

// Both numbers are ignored here: whatever the reason, the cached output goes. The next
// createFiltersImage call then renders afresh.
void VXCoreStackBundle::invalidate(int32_t, int32_t) {
    std::lock_guard<std::mutex> lock(mCacheMutex);
    VXCoreRelease(mCachedOutput);
    mCachedOutput = nullptr;
    mCachedInputID = -1;
}

void VXCoreStackBundle::setEnabled(bool on) {
    if (mEnabled == on) return;
    VXCoreStackNode::setEnabled(on);
    invalidate(2, 2);
}

// Clamped before the comparison, so asking for 1.5 when the opacity is already 1 changes nothing
// and keeps the cache.
void VXCoreStackBundle::setOpacity(float opacity) {
    opacity = std::clamp(opacity, 0.0f, 1.0f);
    if (opacity == mOpacity) return;
    mOpacity = opacity;
    invalidate(2, 2);
}

// Null removes the mask. The new group is retained before the old one is released, so setting the
// group already in place cannot free it. It is also told how an empty mask counts for this bundle,
// before any render can read it from here.
void VXCoreStackBundle::setMaskGroup(VXCoreStackMaskGroup* mask) {
    if (mask) mask->setHidesWhenEmpty(maskHidesWhenEmpty());
    VXCoreRetain(mask);
    VXCoreRelease(mMaskGroup);
    mMaskGroup = mask;
    invalidate(2, 2);
}

// The two stroke masks are only held: applyOpacity does not read them, so the cached output stays.
void VXCoreStackBundle::setStrokeBefore(VXCoreStackMaskGroup* mask) {
    VXCoreRetain(mask);
    VXCoreRelease(mStrokeBefore);
    mStrokeBefore = mask;
}

void VXCoreStackBundle::setStrokeAfter(VXCoreStackMaskGroup* mask) {
    VXCoreRetain(mask);
    VXCoreRelease(mStrokeAfter);
    mStrokeAfter = mask;
}

// Null while the bundle is in no group, so callers have to test the result.
VXCoreStackCtrlr* VXCoreStackBundle::stackCtrlr() const {
    return mGroup ? mGroup->stackCtrlr() : nullptr;
}

// Ties a derived class's flag to the common save, load, reset and comparison. The bundle keeps the
// pointer, so the flag must live as long as the bundle. Flags are compared by position, so bundles
// of one class must add them in the same order.
void VXCoreStackBundle::addOwnFlag(const char* key, bool* flag, bool fallback) {
    *flag = fallback;
    mOwnFlags.push_back(OwnFlag{key, flag, fallback});
}

VXResult VXCoreStackBundle::createInfo(IVXCoreStackCreateArchiveDelegate*, CFMutableDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    setString(info, "ClassID", mClassID);
    setString(info, "UniqueID", mUniqueID);
    setBool(info, "Enabled", mEnabled);
    // Stored as a signed number; loadInfo casts it back, so all 32 bits survive.
    setInt(info, "Flags", int32_t(mFlags));
    setFloat(info, "Opacity", mOpacity);
    setInt(info, "BlendMode", mBlendMode);
    setString(info, "PresetStyleID", mPresetStyleID);
    // Written only when set, so settings without it keep their bytes.
    if (mHDRMerge) setBool(info, "HDRMerge", true);
    for (const OwnFlag& f : mOwnFlags)
        setBool(info, f.key, *f.flag);
    CFRef<CFMutableArrayRef> items(newArray());
    for (VXCoreStackItem* item : mItems) {
        CFRef<CFMutableDictionaryRef> itemInfo(newDict());
        const VXResult err = item->createInfo(itemInfo.get());
        if (err) return err;
        CFArrayAppendValue(items.get(), itemInfo.get());
    }
    set(info, "Items", items.get());
    if (mMaskGroup) {
        CFMutableDictionaryRef mask = nullptr;
        const VXResult err = mMaskGroup->createInfo(&mask);
        if (err) return err;
        set(info, "Mask", mask);
        // The info dictionary now holds its own reference, so the one createInfo gave is dropped.
        CFRelease(mask);
    }
    return kVXNoErr;
}

// Reads what identifies the bundle and leaves the rest to reloadInfo. A missing or empty ID keeps
// the present one, and missing flags stay as they are.
VXResult VXCoreStackBundle::loadInfo(IVXCoreStackLoadArchiveDelete*, CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    const QString classID = toQString(get(info, "ClassID"));
    if (!classID.isEmpty()) mClassID = classID;
    const QString uniqueID = toQString(get(info, "UniqueID"));
    if (!uniqueID.isEmpty()) mUniqueID = uniqueID;
    if (get(info, "Flags")) mFlags = uint32_t(toInt(get(info, "Flags"), int32_t(mFlags)));
    // The common state only: a derived class reads its own keys in its
    // loadInfo after this one (calling the virtual reloadInfo here would read
    // them twice for classes whose loadInfo runs reloadInfo itself).
    return VXCoreStackBundle::reloadInfo(info);
}

// Takes over a stored state but leaves the class ID, unique ID and flags alone. A missing
// "Enabled" keeps the current state, while a missing opacity or blend mode goes back to 1 or 0.
// Items the stored list does not mention are left as they are.
VXResult VXCoreStackBundle::reloadInfo(CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    mEnabled = toBool(get(info, "Enabled"), mEnabled);
    mOpacity = std::clamp(float(toDouble(get(info, "Opacity"), 1.0)), 0.0f, 1.0f);
    mBlendMode = toInt(get(info, "BlendMode"), 0);
    mPresetStyleID = toQString(get(info, "PresetStyleID"));
    mHDRMerge = toBool(get(info, "HDRMerge"), false);
    for (const OwnFlag& f : mOwnFlags)
        *f.flag = toBool(get(info, f.key), f.fallback);
    CFTypeRef items = get(info, "Items");
    if (items && CFGetTypeID(items) == kCFArrayTypeID) {
        const CFIndex n = CFArrayGetCount(CFArrayRef(items));
        for (CFIndex i = 0; i < n; ++i) {
            CFDictionaryRef itemInfo = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(items), i));
            if (!itemInfo || CFGetTypeID(itemInfo) != kCFDictionaryTypeID) continue;
            const QString itemClass = toQString(get(itemInfo, "ClassID"));
            // Items are matched by position when the class agrees, else by
            // class; an item the bundle lacks is added.
            VXCoreStackItem* item = stackItemAtIndex(int32_t(i));
            if (!item || item->classID() != itemClass) item = stackItemWithClassID(itemClass);
            if (!item) {
                // -1 appends. An item whose class cannot be made is skipped, and the rest still
                // load.
                if (insertFilterWithClassNameAtIndex(itemClass, -1, &item) != kVXNoErr) continue;
            }
            const VXResult err = item->loadInfo(itemInfo);
            if (err) return err;
        }
    }
    // A state without a mask dictionary means no mask, so one the bundle already has is removed.
    CFTypeRef mask = get(info, "Mask");
    if (mask && CFGetTypeID(mask) == kCFDictionaryTypeID) {
        if (!mMaskGroup) {
            // setMaskGroup takes its own reference, so ours is released right after. The group is
            // attached before it loads and so already knows how an empty mask counts when its
            // settings are read.
            VXCoreStackMaskGroup* group = new VXCoreStackMaskGroup();
            setMaskGroup(group);
            group->Release();
        }
        const VXResult err = mMaskGroup->loadInfo(CFDictionaryRef(mask));
        if (err) return err;
    } else if (mMaskGroup) {
        setMaskGroup(nullptr);
    }
    invalidate(2, 2);
    return kVXNoErr;
}

// Puts values back but keeps the items themselves, their order and the bundle's IDs. The enabled
// state returns to the class's own default, which need not be on.
VXResult VXCoreStackBundle::reset() {
    mEnabled = mDefaultEnabled;
    mOpacity = 1.0f;
    mBlendMode = 0;
    mPresetStyleID.clear();
    for (const OwnFlag& f : mOwnFlags)
        *f.flag = f.fallback;
    for (VXCoreStackItem* item : mItems)
        item->resetParameters();
    if (mMaskGroup) setMaskGroup(nullptr);
    invalidate(2, 2);
    return kVXNoErr;
}

// Compares settings, not identity: the unique ID and the flags word are left out, so two bundles
// with different IDs can be equal. Items are compared position by position, and the same items in
// another order differ.
bool VXCoreStackBundle::operator==(const VXCoreStackBundle& other) const {
    if (mClassID != other.mClassID || mEnabled != other.mEnabled || mOpacity != other.mOpacity ||
        mBlendMode != other.mBlendMode || mPresetStyleID != other.mPresetStyleID ||
        mHDRMerge != other.mHDRMerge || mItems.size() != other.mItems.size())
        return false;
    for (size_t i = 0; i < mItems.size(); ++i)
        if (!(*mItems[i] == *other.mItems[i])) return false;
    if (mOwnFlags.size() != other.mOwnFlags.size()) return false;
    for (size_t i = 0; i < mOwnFlags.size(); ++i)
        if (*mOwnFlags[i].flag != *other.mOwnFlags[i].flag) return false;
    // A bundle with a mask group differs from one without, even if the mask is empty.
    if (bool(mMaskGroup) != bool(other.mMaskGroup)) return false;
    return !mMaskGroup || *mMaskGroup == *other.mMaskGroup;
}

// The same dictionary a save would write, made without a delegate. The caller owns it, and
// reloadInfo can bring the state back.
VXResult VXCoreStackBundle::createInfoUndo(CFMutableDictionaryRef* outInfo) {
    if (!outInfo) return VX_LOG_EVENT(kVXErrInternal);
    CFRef<CFMutableDictionaryRef> info(newDict());
    const VXResult err = createInfo(nullptr, info.get());
    if (err) return err;
    *outInfo = info.release();
    return kVXNoErr;
}

// ---- groups ----------------------------------------------------------------------

VXCoreStackGroup::VXCoreStackGroup() = default;

// Bundles held elsewhere live on, so their pointer to this group is cleared first.
VXCoreStackGroup::~VXCoreStackGroup() {
    for (VXCoreStackBundle* bundle : mBundles) {
        bundle->setGroup(nullptr);
        bundle->Release();
    }
}

VXCoreStackBundle* VXCoreStackGroup::bundleAtIndex(int32_t index) const {
    return index >= 0 && size_t(index) < mBundles.size() ? mBundles[size_t(index)] : nullptr;
}

VXCoreStackBundle* VXCoreStackGroup::nodeWithClassID(const QString& classID) const {
    for (VXCoreStackBundle* bundle : mBundles)
        if (bundle->classID() == classID) return bundle;
    return nullptr;
}

// An empty ID finds nothing, so bundles that have not yet been given one are not mistaken for a
// match.
VXCoreStackBundle* VXCoreStackGroup::nodeWithUniqueID(const QString& uniqueID) const {
    for (VXCoreStackBundle* bundle : mBundles)
        if (!uniqueID.isEmpty() && bundle->uniqueID() == uniqueID) return bundle;
    return nullptr;
}

// Compares addresses, not IDs. insertNodeAtIndex refuses null, so a null node gives -1 and
// removeNode reports it as not found.
int32_t VXCoreStackGroup::indexOfNode(const VXCoreStackNode* node) const {
    for (size_t i = 0; i < mBundles.size(); ++i)
        if (mBundles[i] == node) return int32_t(i);
    return -1;
}

// A bundle can be in one group at a time and must be removed from its old one first. The group
// adds its own reference, so the caller keeps and later releases theirs.
VXResult VXCoreStackGroup::insertNodeAtIndex(VXCoreStackBundle* bundle, int32_t index) {
    if (!bundle || bundle->group()) return VX_LOG_EVENT(kVXErrInternal);
    bundle->AddRef();
    bundle->setGroup(this);
    // An ID that came from a stored state is kept; a new one is given only when a controller is
    // there to make it.
    if (bundle->uniqueID().isEmpty() && mStackCtrlr) bundle->setUniqueID(mStackCtrlr->newNodeID());
    if (index < 0 || size_t(index) >= mBundles.size())
        mBundles.push_back(bundle);
    else
        mBundles.insert(mBundles.begin() + index, bundle);
    if (mStackCtrlr) mStackCtrlr->invalidateAll();
    return kVXNoErr;
}

VXResult VXCoreStackGroup::removeNode(VXCoreStackBundle* bundle) {
    const int32_t index = indexOfNode(bundle);
    if (index < 0) return VX_LOG_EVENT(kVXErrNotFound);
    mBundles.erase(mBundles.begin() + index);
    // The controller's target is cleared while the bundle still exists. The release below may
    // destroy it, so nothing touches it after that.
    if (mStackCtrlr && mStackCtrlr->targetBundle() == bundle) mStackCtrlr->setTargetBundle(nullptr);
    bundle->setGroup(nullptr);
    bundle->Release();
    if (mStackCtrlr) mStackCtrlr->invalidateAll();
    return kVXNoErr;
}

// `to` is the place the bundle has afterwards. In A, B, C, D, moving 0 to 2 first leaves B, C, D
// and then gives B, C, A, D.
VXResult VXCoreStackGroup::moveNode(int32_t from, int32_t to) {
    const int32_t n = int32_t(mBundles.size());
    if (from < 0 || from >= n || to < 0 || to >= n) return VX_LOG_EVENT(kVXErrInternal);
    VXCoreStackBundle* bundle = mBundles[size_t(from)];
    mBundles.erase(mBundles.begin() + from);
    mBundles.insert(mBundles.begin() + to, bundle);
    if (mStackCtrlr) mStackCtrlr->invalidateAll();
    return kVXNoErr;
}

// Writes the live bundles and puts those kept unread back among them. A kept entry's position is
// the number of live bundles that stood before it. If A and B loaded and X between them did not, X
// has position 1 and is written after A and before B.
VXResult VXCoreStackGroup::createInfo(IVXCoreStackCreateArchiveDelegate* delegate,
                                      CFMutableDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    setString(info, "ClassID", mClassID);
    setString(info, "UniqueID", mUniqueID);
    setBool(info, "Enabled", mEnabled);
    setInt(info, "Flags", int32_t(mFlags));
    setFloat(info, "Weight", mWeight);
    CFRef<CFMutableArrayRef> bundles(newArray());
    size_t kept = 0;
    const auto writeKept = [&](size_t position) {
        while (kept < mKeptBundles.size() && size_t(mKeptBundles[kept].position) <= position)
            CFArrayAppendValue(bundles.get(), mKeptBundles[kept++].info.get());
    };
    for (size_t i = 0; i < mBundles.size(); ++i) {
        // Comes before the delegate is asked, so a bundle it leaves out does not take the kept
        // ones ahead of it along.
        writeKept(i);
        VXCoreStackBundle* bundle = mBundles[i];
        if (delegate && !delegate->shouldCreateInfo(bundle)) continue;
        CFRef<CFMutableDictionaryRef> bundleInfo(newDict());
        const VXResult err = bundle->createInfo(delegate, bundleInfo.get());
        if (err) return err;
        CFArrayAppendValue(bundles.get(), bundleInfo.get());
    }
    // The largest position flushes what stood after the last live bundle.
    writeKept(SIZE_MAX);
    set(info, "Bundles", bundles.get());
    return kVXNoErr;
}

// Appends the stored bundles to those already in the group. The first bundle that fails to load
// ends the call with its error, and the ones inserted before it stay.
VXResult VXCoreStackGroup::loadChildren(IVXCoreStackLoadArchiveDelete* delegate, CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    CFTypeRef bundles = get(info, "Bundles");
    // No list of bundles is an empty group, not an error.
    if (!bundles || CFGetTypeID(bundles) != kCFArrayTypeID) return kVXNoErr;
    const CFIndex n = CFArrayGetCount(CFArrayRef(bundles));
    for (CFIndex i = 0; i < n; ++i) {
        CFDictionaryRef bundleInfo = CFDictionaryRef(CFArrayGetValueAtIndex(CFArrayRef(bundles), i));
        if (!bundleInfo || CFGetTypeID(bundleInfo) != kCFDictionaryTypeID) continue;
        const QString classID = toQString(get(bundleInfo, "ClassID"));
        if (!PCModel::isBundleSupported(classID) || !VXCoreStackNode::isNodeRegistered(classID)) {
            // Kept as read: the rest loads, and a save writes it back.
            VXLogWithParams(kVXLogInfo, "VXCoreStackGroup", kVXErrNotFound,
                            "Bundle class %s is not available in this build; its settings are kept",
                            classID.toUtf8().constData());
            keepBundleInfo(int32_t(mBundles.size()), bundleInfo);
            continue;
        }
        VXCoreStackNode* node = nullptr;
        // A class that is registered but fails to give a bundle is kept in the same way.
        if (VXCoreStackNode::createNodeOfType(kVXCoreStackNodeBundle, classID, &node) != kVXNoErr) {
            keepBundleInfo(int32_t(mBundles.size()), bundleInfo);
            continue;
        }
        // The cast rests on createNodeOfType having matched the kind. This owner holds the first
        // reference, and insertNodeAtIndex adds the group's.
        VXCoreStackBundleOwner bundle(static_cast<VXCoreStackBundle*>(node));
        VXResult err = bundle.get()->loadInfo(delegate, bundleInfo);
        if (err) return err;
        // Asked after the load, so the delegate can judge by the bundle's settings. A refused
        // bundle goes away with its owner.
        if (delegate && !delegate->shouldInsertNode(this, bundle.get())) continue;
        err = insertNodeAtIndex(bundle.get(), -1);
        if (err) return err;
        // Told only once the bundle is in the group and has its unique ID, if one could be given.
        if (delegate) delegate->didLoadNode(bundle.get());
    }
    return kVXNoErr;
}

// The info is copied deeply, because the archive it came from may be changed or freed before the
// next save. A negative position counts as 0.
void VXCoreStackGroup::keepBundleInfo(int32_t position, CFDictionaryRef info) {
    if (!info) return;
    KeptInfo kept;
    kept.position = position < 0 ? 0 : position;
    kept.info.reset(deepCopy(info));
    // In position order; equal positions keep their arrival order.
    auto it = mKeptBundles.begin();
    while (it != mKeptBundles.end() && it->position <= kept.position)
        ++it;
    mKeptBundles.insert(it, std::move(kept));
}

// In the order they would be saved; a class kept twice is listed twice.
QStringList VXCoreStackGroup::keptBundleClassIDs() const {
    QStringList ids;
    for (const KeptInfo& kept : mKeptBundles)
        ids << toQString(get(kept.info.get(), "ClassID"));
    return ids;
}

VXCoreStackGroup* VXCoreStackGroupFromBundle(const VXCoreStackBundle* bundle) {
    return bundle ? bundle->group() : nullptr;
}

// ---- masks -----------------------------------------------------------------------

VXCoreStackMaskGroup::VXCoreStackMaskGroup() : mInfo(newDict()) {}

VXCoreStackMaskGroup::~VXCoreStackMaskGroup() {
    if (mInfo) CFRelease(mInfo);
}

// The caller owns the copy, and changing it does not affect the mask.
VXResult VXCoreStackMaskGroup::createInfo(CFMutableDictionaryRef* outInfo) const {
    if (!outInfo) return VX_LOG_EVENT(kVXErrInternal);
    *outInfo = deepCopy(mInfo);
    return kVXNoErr;
}

VXResult VXCoreStackMaskGroup::createCopy(VXCoreStackMaskGroup** outCopy) const {
    if (!outCopy) return VX_LOG_EVENT(kVXErrInternal);
    *outCopy = nullptr;
    auto* copy = new VXCoreStackMaskGroup();
    copy->setClassID(mClassID);
    copy->setUniqueID(mUniqueID);
    copy->setDisplayName(mDisplayName);
    copy->mEnabled = mEnabled;
    copy->mFlags = mFlags;
    // The constructor made an empty dictionary, which is dropped before the copy takes its place.
    CFRelease(copy->mInfo);
    copy->mInfo = deepCopy(mInfo);
    {
        // The read settings are never changed in place (a load replaces
        // them), so the copy shares them instead of reading the info again.
        std::lock_guard<std::mutex> lock(mSettingsMutex);
        copy->mSettings = mSettings;
        copy->mHidesWhenEmpty = mHidesWhenEmpty;
    }
    // Same settings, same generation: a render or cache made from this
    // group's current settings holds for the copy too.
    copy->mGeneration = mGeneration.load();
    // The destructor accepts a null dictionary, so releasing the half-made copy is enough.
    if (!copy->mInfo) {
        copy->Release();
        return VX_LOG_EVENT(kVXErrNoMemory);
    }
    *outCopy = copy;
    return kVXNoErr;
}

namespace {

// The coverage settings a mask's info gives; `readable` false when an entry
// is there but cannot be read.
VXEffectsMaskSettings readMaskSettings(CFDictionaryRef info, bool* readable) {
    // Starts from the type's own defaults and goes on reading after a bad entry, so one call
    // visits every part of the mask.
    VXEffectsMaskSettings s;
    *readable = true;
    // A missing key quietly gives the fallback. A key that is there but is not a finite number
    // gives it too, and also marks the whole mask unreadable.
    auto number = [&](CFDictionaryRef d, const char* key, double fallback) {
        CFTypeRef v = get(d, key);
        if (!v) return fallback;
        double out = 0;
        if (!readDouble(v, &out) || !std::isfinite(out)) {
            *readable = false;
            return fallback;
        }
        return out;
    };
    s.density = float(number(info, "MaskDensity", 100));
    s.feather = float(number(info, "MaskFeather", 0));
    s.levelsLow = float(number(info, "MaskLevelsLow", 0));
    s.levelsMiddle = float(number(info, "MaskLevelsMiddle", 50));
    s.levelsHigh = float(number(info, "MaskLevelsHigh", 100));
    s.windowLow = float(number(info, "MaskWindowLow", 0));
    s.windowHigh = float(number(info, "MaskWindowHigh", 100));
    s.tolerance = float(number(info, "MaskColorRangeTolerance", 40));
    s.colorRange = toBool(get(info, "MaskColorRangeColorValid"), false);
    // Red, green and blue sit in the low 24 bits, eight bits each: 0xff8000 gives 1, about 0.502
    // and 0. The cast goes through a signed 64-bit integer because turning a negative double
    // straight into an unsigned one is undefined.
    const uint32_t rgb = uint32_t(int64_t(number(info, "MaskColorRangeColor", 0))) & 0xffffffu;
    s.color[0] = float((rgb >> 16) & 0xff) / 255.0f;
    s.color[1] = float((rgb >> 8) & 0xff) / 255.0f;
    s.color[2] = float(rgb & 0xff) / 255.0f;
    s.luminosity = toBool(get(info, "MaskHasLuminosityMask"), false);
    s.inverted = toBool(get(info, "MaskInverted"), false);
    if (CFTypeRef bitmap = get(info, "MaskBitmap")) {
        if (CFGetTypeID(bitmap) != kCFDictionaryTypeID) {
            *readable = false;
        } else {
            const auto b = CFDictionaryRef(bitmap);
            const double w = number(b, "Width", 0), h = number(b, "Height", 0);
            CFTypeRef data = get(b, "Data");
            // The data must hold exactly one byte for each pixel: 200 by 100 needs 20000 bytes.
            // The size limit also keeps both sides well inside an int32_t. Writing the size test
            // as a negation makes anything that fails the comparison count as bad.
            if (!data || CFGetTypeID(data) != CFDataGetTypeID() || !(w >= 1 && h >= 1) || w > 1e5 ||
                h > 1e5 || double(CFDataGetLength(CFDataRef(data))) != w * h) {
                *readable = false;
            } else {
                s.bitmapWidth = int32_t(w);
                s.bitmapHeight = int32_t(h);
                // A bitmap a brush wrote shares its buffer; others are read.
                if (auto shared = VXCFDataGetShared(CFDataRef(data))) {
                    s.bitmap = VXEffectsMaskBytes(std::move(shared));
                } else {
                    const UInt8* bytes = CFDataGetBytePtr(CFDataRef(data));
                    s.bitmap.assign(bytes, bytes + CFDataGetLength(CFDataRef(data)));
                }
                s.bitmapX = number(b, "X", 0);
                s.bitmapY = number(b, "Y", 0);
                s.bitmapScale = number(b, "Scale", 1);
                if (!(s.bitmapScale > 0)) *readable = false;
            }
        }
    }
    if (CFTypeRef gradients = get(info, "MaskGradients")) {
        if (CFGetTypeID(gradients) != kCFArrayTypeID) {
            *readable = false;
        } else {
            const CFIndex n = CFArrayGetCount(CFArrayRef(gradients));
            for (CFIndex i = 0; i < n; ++i) {
                CFTypeRef g = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(CFArrayRef(gradients), i));
                // A bad gradient is left out, but the mask counts as unreadable because of it.
                if (!g || CFGetTypeID(g) != kCFDictionaryTypeID) {
                    *readable = false;
                    continue;
                }
                const auto d = CFDictionaryRef(g);
                VXEffectsMaskGradient m;
                // Any type other than 1 is read as 0.
                m.kind = int32_t(number(d, "Type", 0)) == 1 ? 1 : 0;
                m.x0 = number(d, "StartX", 0);
                m.y0 = number(d, "StartY", 0);
                m.x1 = number(d, "EndX", 0);
                m.y1 = number(d, "EndY", 0);
                m.cx = number(d, "CenterX", 0);
                m.cy = number(d, "CenterY", 0);
                m.rx = number(d, "RadiusX", 0);
                m.ry = number(d, "RadiusY", 0);
                m.feather = number(d, "Feather", 0.5);
                m.inverted = toBool(get(d, "Inverted"), false);
                m.relative = toBool(get(d, "Relative"), false);
                m.angle = number(d, "Angle", 0);
                m.opacity = number(d, "Opacity", 1);
                s.gradients.push_back(m);
            }
        }
    }
    if (CFTypeRef bugs = get(info, "MaskBugs")) {
        // The photo's size the bugs' relative places were written for, and
        // the bugs themselves.
        const auto d = CFGetTypeID(bugs) == kCFDictionaryTypeID ? CFDictionaryRef(bugs) : nullptr;
        CFTypeRef list = d ? get(d, "Bugs") : nullptr;
        // Both sizes are needed to turn the relative places into positions, so a size below 1
        // makes the mask unreadable.
        const double w = d ? number(d, "Width", 0) : 0, h = d ? number(d, "Height", 0) : 0;
        if (!list || CFGetTypeID(list) != kCFArrayTypeID || !(w >= 1 && h >= 1)) {
            *readable = false;
        } else {
            for (CFIndex i = 0, n = CFArrayGetCount(CFArrayRef(list)); i < n; ++i) {
                auto bug = static_cast<CFDictionaryRef>(CFArrayGetValueAtIndex(CFArrayRef(list), i));
                VXPreviewBugModelRef fresh = nullptr;
                VXPreviewBugModelCreate(&fresh);
                if (!fresh || VXPreviewBugModelInitWithDictionary(fresh, bug) != kVXNoErr)
                    *readable = false;
                else
                    s.bugs.push_back(VXPreviewBugModelGetMaskBug(fresh, w, h));
                VXPreviewBugModelRelease(fresh);
            }
        }
    }
    if (CFTypeRef lines = get(info, "LineMasks"))
        if (!VXCoreStackReadLineMasks(lines, &s.lines)) *readable = false;
    // The mark travels with the settings, so whoever renders them can tell without the separate
    // result.
    s.unreadable = !*readable;
    return s;
}

} // namespace

// Replaces the mask's whole state: the kept dictionary, the settings read from it and the
// generation. The new settings are finished before the lock is taken, so a reader gets either the
// old set or the new one, complete.
VXResult VXCoreStackMaskGroup::loadInfo(CFDictionaryRef info) {
    if (!info) return VX_LOG_EVENT(kVXErrInternal);
    // Copied before the old dictionary is released, so `info` may even be part of it.
    CFMutableDictionaryRef copy = deepCopy(info);
    if (mInfo) CFRelease(mInfo);
    mInfo = copy;
    bool readable = true;
    auto read = std::make_shared<VXEffectsMaskSettings>(readMaskSettings(mInfo, &readable));
    read->emptyCoversNothing = mHidesWhenEmpty;
    std::shared_ptr<const VXEffectsMaskSettings> settings = std::move(read);
    // Said once a load: the bundle then covers nothing.
    if (!readable)
        VXLogWithParams(kVXLogError, "VXCoreStack", kVXErrInternal, "%s",
                        "a mask's settings cannot be read: the bundle covers nothing");
    {
        std::lock_guard<std::mutex> lock(mSettingsMutex);
        mSettings = std::move(settings);
    }
    // Raised after the settings are in place. The other way round, a render between the two steps
    // could file an output made from the old settings under the new generation, and the bundle
    // would go on showing it.
    ++mGeneration;
    return kVXNoErr;
}

// Read from the kept dictionary on each call and clamped here, since a loaded state may hold any
// number.
int32_t VXCoreStackMaskGroup::edgeShift() const {
    return std::clamp(toInt(get(mInfo, "MaskEdgeShift"), 0), -100, 100);
}

// 100 when nothing is stored, within -100 to 200; the range is wider than the shift's.
int32_t VXCoreStackMaskGroup::edgeFade() const {
    return std::clamp(toInt(get(mInfo, "MaskEdgeFade"), 100), -100, 200);
}

// Works on a copy and goes through loadInfo, so dictionary, settings and generation change
// together. A shift of 150 is stored as 100.
VXResult VXCoreStackMaskGroup::setEdge(int32_t shift, int32_t fade) {
    CFRef<CFMutableDictionaryRef> info(deepCopy(mInfo));
    setInt(info.get(), "MaskEdgeShift", std::clamp(shift, -100, 100));
    setInt(info.get(), "MaskEdgeFade", std::clamp(fade, -100, 200));
    return loadInfo(info.get());
}

// Not null even before the first load: an empty set then says only how an empty mask counts. The
// caller holds a snapshot that a later load does not alter.
std::shared_ptr<const VXEffectsMaskSettings> VXCoreStackMaskGroup::maskSettings() const {
    std::lock_guard<std::mutex> lock(mSettingsMutex);
    if (mSettings) return mSettings;
    auto empty = std::make_shared<VXEffectsMaskSettings>();
    empty->emptyCoversNothing = mHidesWhenEmpty;
    return empty;
}

// Telling the group what it already knows leaves the generation alone, so outputs cached for this
// mask still match.
void VXCoreStackMaskGroup::setHidesWhenEmpty(bool hides) {
    std::lock_guard<std::mutex> lock(mSettingsMutex);
    if (mHidesWhenEmpty == hides) return;
    mHidesWhenEmpty = hides;
    if (mSettings) {
        // Others may hold the current settings, so a changed copy takes their place and theirs
        // stays as it was.
        auto told = std::make_shared<VXEffectsMaskSettings>(*mSettings);
        told->emptyCoversNothing = hides;
        mSettings = std::move(told);
    }
    ++mGeneration;
}

// Only the stored dictionaries count; the generation and how an empty mask is treated do not.
bool VXCoreStackMaskGroup::operator==(const VXCoreStackMaskGroup& other) const {
    return CFEqual(mInfo, other.mInfo);
}
