/*
 * Keeps the settings of the effects filters as keyed values, with a table per filter that gives
 * each key its kind, default and flags. The table drives the generic work: storing defaults,
 * loading a preset, setting a control and comparing two filters. Types override these steps where
 * a value is more than a plain key, such as a toner, curves, a texture or an older file layout.
 * Loading runs the base class, then the table, then the type's own conversion, which may overwrite
 * what the table stored. Writing starts from the base's dictionary and adds to it. A factory maps
 * type numbers to new filter data.
 */
#include "CXFilterData.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>

#include <QImage>

#include "VXPresetConverter.h"
#include "vx/core/VXLog.h"
#include "vx/effects/VXEffectsCurves.h"
#include "vx/moduleframework/KMFAssetMgr.h"
#include "vx/moduleframework/KMFAssetTree.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"

namespace {

// Written into toner, position and curve presets, and the limit below which black and white,
// vignette and photo filter files count as the older format. Those three take a file without a
// version key as current, so the older path needs an explicit lower number.
constexpr int32_t kCurrentVersion = 8;
// The factory hands this same key to every filter data it makes.
constexpr const char* kTypeKeyName = "filterType";

using K = CXFilterData::Key;
constexpr uint8_t kAll = CXFilterData::kAll;
// Settable and compared, not reported as a control.
constexpr uint8_t kNoControl = CXFilterData::kLook | CXFilterData::kSet;
// A double holds every int32_t exactly, so one number field can serve the integer, code, float and
// bool kinds without loss for integers.
K i(const char* key, int32_t def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kInt, double(def), nullptr, VXColor{}, fl};
}
// The default stays a double in the table and is narrowed to float both when it is stored and when
// a reader falls back to it, so the two agree bit for bit.
K f(const char* key, double def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kFloat, def, nullptr, VXColor{}, fl};
}
K b(const char* key, bool def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kBool, def ? 1.0 : 0.0, nullptr, VXColor{}, fl};
}
// The table keeps the pointers to key and text, not copies, and the shared defaults hold on to
// them for the rest of the process. Both must therefore be string literals or live as long.
K s(const char* key, const char* def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kString, 0, def, VXColor{}, fl};
}
// The default is an unsigned 32-bit number, while the settings hold an int32_t. The way back goes
// through int64_t, because converting a double above 2147483647 straight to int32_t is undefined.
// A default of 4294967295 is thus stored as -1, the same four bytes.
K code(const char* key, uint32_t def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kCode, double(def), nullptr, VXColor{}, fl};
}
K color(const char* key, VXColor def, uint8_t fl = kAll) {
    return K{key, CXFilterData::kColor, 0, nullptr, def, fl};
}

// Halves away from zero, in single precision as the older product did.
int32_t roundF(float v) {
    return int32_t(std::lroundf(v));
}
// 64 levels are 100 %: the factors are these quotients in single precision.
const float kLevelsToPercent = 398.4375f / 255.0f;
// The factors are 1.5625 and 0.64. One level is more than one percent, so levels up to 64 survive
// a trip through percent, but percents need not survive a trip through levels: 1 % becomes 0.64,
// rounds to 1 level and reads back as 2 %.
const float kPercentToLevels = 255.0f / 398.4375f;

// Keeps the part before the first full stop ("Fine 400.tif" -> "Fine 400").
std::string beforeDot(const std::string& text) {
    // Text without a full stop comes back whole. Text that starts with one gives an empty string,
    // which the callers must be ready for; the texture lookup treats it as no name at all.
    const size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

} // namespace

// The path is asked for once, at the first call, and kept. A change of the system data path after
// that is not seen here.
std::string legacyEffectsDataFolder() {
    static const std::string folder = VXPresetConverter::legacySystemDataPath().toStdString();
    return folder;
}

// Scales first and clamps last, so levels beyond 64 in either direction end at 100 %. For example
// 32 gives 50, 8 gives 12.5 and rounds to 13, and 80 gives 125 and is cut to 100.
int32_t CXFilterData::levelsToPercent(int32_t levels) {
    return std::clamp(roundF(kLevelsToPercent * float(levels)), -100, 100);
}
// Clamps before scaling, so the result stays within -64 ... 64 whatever the caller passes: 50
// gives 32 and 300 gives 64.
int32_t CXFilterData::percentToLevels(int32_t percent) {
    return roundF(kPercentToLevels * float(std::clamp(percent, -100, 100)));
}

// ---- toner and curves -------------------------------------------------------------

CXPresetToner::CXPresetToner() {
    // These defaults match the fallbacks in readValues, so a new toner and one loaded from a
    // dictionary without these keys have the same four numbers.
    setHighlightAmount(100);
    setShadowAmount(100);
    setBalance(50);
    setTonerBlendMode(int32_t(cxCode("norm")));
}

// The default constructor runs first, so a null pointer or an object that is no dictionary leaves
// a complete default toner. The result of the load is not passed on; a caller who needs it calls
// initWithPresetData directly.
CXPresetToner::CXPresetToner(CFDictionaryRef dict) : CXPresetToner() {
    if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID()) initWithPresetData(dict);
}

// Serves both loading and copying. All four numbers are written each time, so a key absent from
// the source sets the default here and does not keep the value this toner had.
void CXPresetToner::readValues(const VXPresetData& in) {
    setHighlightAmount(in.intValue("highlightAmount", 100));
    setShadowAmount(in.intValue("shadowAmount", 100));
    setBalance(in.intValue("balance", 50));
    setTonerBlendMode(in.intValue("tonerBlendMode", int32_t(cxCode("norm"))));
}

// The base reads the dictionary first, and if that fails the toner's numbers and colours are left
// alone. The two colours live in members and not in the keyed data, so they are read separately: a
// missing highlight is white, a missing shadow black.
VXResult CXPresetToner::initWithPresetData(CFDictionaryRef dict) {
    if (VXResult err = VXPreset::initWithPresetData(dict)) return err;
    const VXPresetData in(dict);
    readValues(in);
    mHighlight = VXColor::fromPresetData(in.dictionaryValue("highlightColor"), VXColor{1, 1, 1, 1});
    mShadow = VXColor::fromPresetData(in.dictionaryValue("shadowColor"), VXColor{0, 0, 0, 1});
    return kVXNoErr;
}

// Takes over the four numbers and both colours and leaves the rest of this preset's data as it
// was. A preset of another class is ignored. The full copy is assign.
void CXPresetToner::copyValuesFrom(const EEPreset& other) {
    if (&other == this) return;
    const auto* t = dynamic_cast<const CXPresetToner*>(&other);
    if (!t) return;
    readValues(t->data());
    mHighlight = t->mHighlight;
    mShadow = t->mShadow;
}

// The base takes over everything in the other preset's dictionary, and copyValuesFrom then brings
// the colours, which the base load does not put into the members. Passing the preset itself is a
// no-op.
void CXPresetToner::assign(const EEPreset& other) {
    if (&other == this || !dynamic_cast<const CXPresetToner*>(&other)) return;
    VXPreset::initWithPresetData(other.presetData().get());
    copyValuesFrom(other);
}

// The list must stay the same as the names handled in applyValue, where numbers and colours go to
// different places.
bool CXPresetToner::supportsControl(const std::string& c) const {
    return c == "highlightAmount" || c == "shadowAmount" || c == "balance" || c == "tonerBlendMode" ||
           c == "highlightColor" || c == "shadowColor";
}

// Numbers are written to the keyed data, colours to the members. A colour control that arrives
// with a value of another kind keeps its present colour and still answers true, since the control
// itself is known.
bool CXPresetToner::applyValue(const std::string& c, const VXVariant& v) {
    if (c == "highlightAmount" || c == "shadowAmount" || c == "balance" || c == "tonerBlendMode") {
        data().setInt(c.c_str(), EEUndoCommand::intOf(v));
        return true;
    }
    if (c == "highlightColor" || c == "shadowColor") {
        if (const VXColor* colour = std::get_if<VXColor>(&v))
            (c == "highlightColor" ? mHighlight : mShadow) = *colour;
        return true;
    }
    return false;
}

// The base dictionary knows neither the version nor the colours, so they are added here under the
// keys that initWithPresetData reads. The result is retained, so it outlives the local wrapper.
CFRef<CFDictionaryRef> CXPresetToner::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setInt(kVersionKey, kCurrentVersion);
    out.setValue("highlightColor", mHighlight.presetData().get());
    out.setValue("shadowColor", mShadow.presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// A new position has a transition of 50, while a dictionary without that key loads as 0. The
// constructor below runs this one first, so 50 remains only when no dictionary is loaded.
CXPresetPhotoFilter::CXPresetPhotoFilter() {
    setTransition(50);
    setAngle(0);
    setDistance(0);
}

CXPresetPhotoFilter::CXPresetPhotoFilter(CFDictionaryRef dict) : CXPresetPhotoFilter() {
    if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID()) initWithPresetData(dict);
}

VXResult CXPresetPhotoFilter::initWithPresetData(CFDictionaryRef dict) {
    if (VXResult err = VXPreset::initWithPresetData(dict)) return err;
    const VXPresetData in(dict);
    setDistance(in.intValue("distance", 0));
    setAngle(in.intValue("angle", 0));
    setTransition(in.intValue("transition", 0));
    return kVXNoErr;
}

// Copies just the three numbers, so the preset keeps its other data. The photo filter depends on
// this when it fills its custom slot from another position.
void CXPresetPhotoFilter::copyValuesFrom(const EEPreset& other) {
    if (&other == this || !dynamic_cast<const CXPresetPhotoFilter*>(&other)) return;
    const VXPresetData& in = other.data();
    setDistance(in.intValue("distance", 0));
    setAngle(in.intValue("angle", 0));
    setTransition(in.intValue("transition", 0));
}

// This class keeps its values in the keyed data alone, so a load from the other preset's
// dictionary is a full copy and needs no second step, unlike the toner with its colour members.
void CXPresetPhotoFilter::assign(const EEPreset& other) {
    if (&other == this || !dynamic_cast<const CXPresetPhotoFilter*>(&other)) return;
    initWithPresetData(other.presetData().get());
}

bool CXPresetPhotoFilter::supportsControl(const std::string& c) const {
    return c == "transition" || c == "angle" || c == "distance";
}

// Every supported control is a whole number, so one check and one write cover them all. A new
// control of another kind would need a branch of its own.
bool CXPresetPhotoFilter::applyValue(const std::string& c, const VXVariant& v) {
    if (!supportsControl(c)) return false;
    data().setInt(c.c_str(), EEUndoCommand::intOf(v));
    return true;
}

CFRef<CFDictionaryRef> CXPresetPhotoFilter::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setInt(kVersionKey, kCurrentVersion);
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

namespace {
// A new curve of an id: the straight line of the 210-unit grid.
VXBezierCurve* straightCurve(int32_t id) {
    // The caller owns the reference and must Release it. The y axis points down: point 0 at (0,
    // 209) is the lowest output for the lowest input, point 10 at (209, 0) the highest for the
    // highest. Swapping the y values would invert the picture.
    auto* c = new VXBezierCurve(id, 210, 11);
    c->setControlPoint(10, 209, 0);
    c->setControlPoint(0, 0, 209);
    return c;
}
} // namespace

// The slot number is also the curve's id. Slot 0 is the curve applied to all three channels and
// slots 1 to 3 are the single channels, which is how the table builders at CXCurves read the
// array.
CXPresetCurves::CXPresetCurves() {
    for (int32_t c = 0; c < 4; ++c)
        mCurves[c] = straightCurve(c);
    data().setInt("channel", 0);
}

CXPresetCurves::CXPresetCurves(CFDictionaryRef dict) : CXPresetCurves() {
    if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID()) initWithPresetData(dict);
}

// A curve that the dictionary lacks keeps what its slot holds, which is the straight line when the
// load comes from the constructor. The curves are read into the existing objects, so the slots'
// pointers do not change.
VXResult CXPresetCurves::initWithPresetData(CFDictionaryRef dict) {
    if (VXResult err = VXPreset::initWithPresetData(dict)) return err;
    const VXPresetData in(dict);
    data().setInt("channel", in.intValue("channel", 0));
    for (int32_t c = 0; c < 4; ++c)
        if (CFDictionaryRef curve = in.dictionaryValue(kKeys[c])) {
            // A malformed curve keeps the straight line.
            if (mCurves[c]->initWithPresetData(curve)) mCurves[c]->setIdentity();
        }
    return kVXNoErr;
}

// Gives back this preset's reference only. A curve that copyCurvesFrom shared with another preset
// lives on until that one releases it too.
CXPresetCurves::~CXPresetCurves() {
    for (VXBezierCurve* c : mCurves)
        if (c) c->Release();
}

// Copies the content into the slot's own object and takes no reference to the argument. An index
// outside 0 ... 3 is ignored, and so is the slot's own curve passed back in.
void CXPresetCurves::setCurve(int32_t index, const VXBezierCurve& curve) {
    if (index >= 0 && index < 4 && mCurves[index] != &curve) *mCurves[index] = curve;
}

// Shares the other preset's curve objects by reference count instead of copying their points, so
// afterwards both presets hold the same four objects. Each slot gives back the reference it held
// before, and an empty slot on either side is allowed.
void CXPresetCurves::copyCurvesFrom(const CXPresetCurves& other) {
    if (&other == this) return;
    for (int32_t c = 0; c < 4; ++c) {
        if (other.mCurves[c]) other.mCurves[c]->AddRef();
        if (mCurves[c]) mCurves[c]->Release();
        mCurves[c] = other.mCurves[c];
    }
}

// Brings over the curves alone; the selected channel and the base data stay. The full copy, with
// both, is assign.
void CXPresetCurves::copyValuesFrom(const EEPreset& other) {
    if (const auto* c = dynamic_cast<const CXPresetCurves*>(&other)) copyCurvesFrom(*c);
}

void CXPresetCurves::assign(const EEPreset& other) {
    const auto* c = dynamic_cast<const CXPresetCurves*>(&other);
    if (!c || c == this) return;
    VXPreset::initWithPresetData(other.presetData().get());
    data().setInt("channel", c->channel());
    copyCurvesFrom(*c);
}

bool CXPresetCurves::supportsControl(const std::string& c) const {
    return c == "channel" || c == "curves";
}

// Undo and redo both end here and differ only in which value of the command they pass. The slot is
// taken from the curve's own id, and the curve is copied into it, so the command keeps its object.
// A command for any other control changes nothing and answers true.
bool CXPresetCurves::replay(const EEUndoCommand& command, const VXVariant& value) {
    if (command.controlName() == "channel") {
        setChannel(EEUndoCommand::intOf(value));
    } else if (command.controlName() == "curves") {
        // A curve of an id without a slot here (or no curve) is refused and
        // changes nothing.
        const VXBezierCurve* const* curve = std::get_if<const VXBezierCurve*>(&value);
        if (!curve || !*curve || !this->curve((*curve)->type())) return false;
        setCurve((*curve)->type(), **curve);
    }
    return true;
}

bool CXPresetCurves::undo(const EEUndoCommand& command) {
    return replay(command, command.oldValue());
}

bool CXPresetCurves::redo(const EEUndoCommand& command) {
    return replay(command, command.newValue());
}

// Curves write their version under a key of their own, not under the common version key that the
// toner and the position use. An empty slot leaves its key out, and the loader then keeps its
// curve.
CFRef<CFDictionaryRef> CXPresetCurves::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setInt("presetCurvesVersion", kCurrentVersion);
    for (int32_t c = 0; c < 4; ++c)
        if (mCurves[c]) {
            CFRef<CFDictionaryRef> curve(mCurves[c]->presetData());
            out.setValue(kKeys[c], curve.get());
        }
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// Each of the three table functions fills 768 floats, 256 for each of three channels, and the
// caller must provide that room.
void CXPresetCurves::masterCurveTables(float* out) const {
    CXCurves::masterCurveTables(mCurves, out);
}
void CXPresetCurves::channelCurveTables(float* out) const {
    CXCurves::channelCurveTables(mCurves, out);
}
VXResult CXPresetCurves::combinedCurveTables(float* out) const {
    return CXCurves::combinedCurveTables(mCurves, out);
}

// ---- base ---------------------------------------------------------------------

// The defaults of a key table as stored values, made once a process for
// each member's table and shared by all its filter data: constructing one,
// and loading a file that leaves keys out, makes no number or string for
// those keys. A default is what loading a file without the key stores.
struct CXFilterData::KeyDefaults {
    // A key string and its value, both ready to be put into a settings dictionary without a
    // conversion.
    struct Entry {
        CFRef<CFStringRef> key;
        CFRef<CFTypeRef> value;
    };
    std::vector<Key> keys; // the table they were made of
    // In the same order as the keys and of the same length. Callers use one index for their own
    // table and for this list, so an entry may never be skipped, not even for a key without a
    // default.
    std::vector<Entry> entries;
};

namespace {

// Decides whether a cached table can be shared. Two NaN defaults count as equal, since otherwise
// such a table would never match and each new filter would add another copy to the cache. A null
// text equals an empty one because both are stored as an empty string.
bool sameTableKey(const K& a, const K& b) {
    const auto same = [](const char* x, const char* y) {
        return x == y || (x && y && std::strcmp(x, y) == 0);
    };
    return same(a.key, b.key) && a.kind == b.kind && a.flags == b.flags &&
           (a.number == b.number || (std::isnan(a.number) && std::isnan(b.number))) &&
           same(a.text ? a.text : "", b.text ? b.text : "") && a.color.red == b.color.red &&
           a.color.green == b.color.green && a.color.blue == b.color.blue && a.color.alpha == b.color.alpha;
}

// The caller owns the result, which is why the shared boolean constants are retained too: the
// owner's later release then balances. The number kinds give the same types that the settings
// hold, an int32_t or a float. An unknown kind gives null, and the whole table is then not cached.
CFTypeRef storedDefault(const K& k) {
    switch (k.kind) {
    case CXFilterData::kInt:
    case CXFilterData::kCode: {
        const int32_t v = int32_t(int64_t(k.number));
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberSInt32Type, &v);
    }
    case CXFilterData::kFloat: {
        const float v = float(k.number);
        return CFNumberCreate(kCFAllocatorDefault, kCFNumberFloat32Type, &v);
    }
    case CXFilterData::kBool:
        return CFRetain(k.number != 0 ? kCFBooleanTrue : kCFBooleanFalse);
    case CXFilterData::kString:
        return VXCFStringCreateFromStd(k.text ? k.text : "");
    case CXFilterData::kColor:
        // Shared by every filter data: never changed in place.
        return CFDictionaryCreateCopy(kCFAllocatorDefault, k.color.presetData().get());
    }
    return nullptr;
}

} // namespace

// Looks under the filter's id first and then compares the whole table, since one id may come with
// more than one table. The returned pointer stays good for the rest of the process: tables are
// never removed, and when the vector grows it moves the owning pointers, not the tables. Null
// means that some default could not be made, and the filter data then works key by key.
const CXFilterData::KeyDefaults* CXFilterData::keyDefaultsOf(const char* filterID,
                                                             const std::vector<Key>& keys) {
    static std::mutex lock;
    // Never destroyed: filter data may be made while the process ends.
    static auto* cache = new std::map<std::string, std::vector<std::unique_ptr<KeyDefaults>>, std::less<>>;
    // Held during the search and the build, so two threads that make the first filter of a kind at
    // the same time cannot both add a table.
    std::lock_guard<std::mutex> hold(lock);
    // The map compares with std::less<>, so a lookup with a view builds no string. One is made
    // only when the id is new.
    const std::string_view id(filterID ? filterID : "");
    auto it = cache->find(id);
    if (it == cache->end())
        it = cache->emplace(std::string(id), std::vector<std::unique_ptr<KeyDefaults>>()).first;
    for (const auto& table : it->second)
        if (table->keys.size() == keys.size() &&
            std::equal(keys.begin(), keys.end(), table->keys.begin(), sameTableKey))
            return table.get();
    // The table joins the cache after its last entry is made. If a value fails on the way the
    // half-built table is dropped, and the next filter data of this kind tries again.
    auto table = std::make_unique<KeyDefaults>();
    table->keys = keys;
    for (const Key& k : keys) {
        CFRef<CFTypeRef> value(storedDefault(k));
        if (!value) return nullptr;
        table->entries.push_back({CFRef<CFStringRef>(VXCFStringCreateFromStd(k.key)), std::move(value)});
    }
    it->second.push_back(std::move(table));
    return it->second.back().get();
}

// mKeyDefaults is built from mKeys, so mKeys must be declared before it in the class: members are
// initialised in the order of declaration, not of this list. A null version key becomes an empty
// one, which presetData takes as no version to write.
CXFilterData::CXFilterData(const char* typeKey, const char* displayName, const char* filterID,
                           const char* versionKey, std::vector<Key> keys)
    : EEFilterData(typeKey), mDisplayName(displayName), mVersionKey(versionKey ? versionKey : ""),
      mKeys(std::move(keys)), mKeyDefaults(keyDefaultsOf(filterID, mKeys)) {
    setName(mDisplayName);
    setPresetDisplayName(mDisplayName);
    setFilterDataID(filterID);
    resetDefaults();
}

// Puts each key back to its default except those flagged kNoDefault, which keep what they hold;
// the chosen texture survives a reset this way. The shared path and the key-by-key path below
// store the same values, so a change to one needs the same change in the other.
void CXFilterData::resetDefaults() {
    if (mKeyDefaults) {
        // The table's stored values, shared: no number or string is made.
        CFMutableDictionaryRef out = settings().mutableDictionary();
        for (size_t i = 0; i < mKeys.size(); ++i)
            if (!(mKeys[i].flags & kNoDefault))
                CFDictionarySetValue(out, mKeyDefaults->entries[i].key.get(),
                                     mKeyDefaults->entries[i].value.get());
        // Fills in the type's own name only when there is none, so a name that came from a file
        // outlives a reset.
        if (presetDisplayName().empty()) setPresetDisplayName(mDisplayName);
        return;
    }
    // Reached when the shared table could not be made.
    for (const Key& k : mKeys) {
        if (k.flags & kNoDefault) continue;
        switch (k.kind) {
        case kInt:
        case kCode:
            settings().setInt(k.key, int32_t(int64_t(k.number)));
            break;
        case kFloat:
            settings().setFloat(k.key, float(k.number));
            break;
        case kBool:
            settings().setBool(k.key, k.number != 0);
            break;
        case kString:
            settings().setString(k.key, k.text ? k.text : "");
            break;
        case kColor:
            settings().setValue(k.key, k.color.presetData().get());
            break;
        }
    }
    if (presetDisplayName().empty()) setPresetDisplayName(mDisplayName);
}

void CXFilterData::setPresetDisplayName(const std::string& name) {
    settings().setString("presetDisplayName", name);
}

// Compares the text, not the pointer, and searches in order, which is enough for tables of this
// size. The result points into this object's table and must not outlive it. Null means the key is
// not in the table.
const CXFilterData::Key* CXFilterData::keySpec(const char* key) const {
    for (const Key& k : mKeys)
        if (std::string_view(k.key) == key) return &k;
    return nullptr;
}

// The readers from here to colorKey share one rule: a key absent from the settings reads as its
// default in the table, and a key that is not in the table either reads as zero, false, empty or a
// default colour. Comparisons rely on this, since an absent key then equals one that holds the
// default.
int32_t CXFilterData::intKey(const char* key) const {
    const Key* k = keySpec(key);
    return settings().intValue(key, k ? int32_t(int64_t(k->number)) : 0);
}
float CXFilterData::floatKey(const char* key) const {
    const Key* k = keySpec(key);
    return settings().floatValue(key, k ? float(k->number) : 0.0f);
}
bool CXFilterData::boolKey(const char* key) const {
    const Key* k = keySpec(key);
    return settings().boolValue(key, k && k->number != 0);
}
std::string CXFilterData::stringKey(const char* key) const {
    const Key* k = keySpec(key);
    return settings().stringValue(key, k && k->text ? k->text : "");
}
VXColor CXFilterData::colorKey(const char* key) const {
    const Key* k = keySpec(key);
    return VXColor::fromPresetData(settings().dictionaryValue(key), k ? k->color : VXColor{});
}

// Reads one key from the file with the table's default as the fallback and always stores
// something, so after a load no table key is left with the value of the preset before.
void CXFilterData::loadKey(const Key& k, const VXPresetData& in) {
    switch (k.kind) {
    case kInt:
        settings().setInt(k.key, in.intValue(k.key, int32_t(int64_t(k.number))));
        break;
    case kCode: {
        // Codes are four bytes: stored as unsigned numbers by some writers.
        const double v = in.doubleValue(k.key, k.number);
        // Accepts both ways of writing the same four bytes: -1 and 4294967295 are both stored as
        // -1. Anything outside the signed and unsigned ranges takes the default, and so does NaN,
        // for which both comparisons are false. The steps through int64_t and uint32_t keep the
        // conversion defined.
        settings().setInt(k.key, v >= -2147483648.0 && v <= 4294967295.0 ? int32_t(uint32_t(int64_t(v)))
                                                                         : int32_t(int64_t(k.number)));
        break;
    }
    case kFloat: {
        const float v = in.floatValue(k.key, float(k.number));
        // An infinity or NaN from a file would spread through all later arithmetic and never
        // compare equal to itself, so it is replaced by the default.
        settings().setFloat(k.key, std::isfinite(v) ? v : float(k.number));
        break;
    }
    case kBool:
        settings().setBool(k.key, in.boolValue(k.key, k.number != 0));
        break;
    case kString:
        settings().setString(k.key, in.stringValue(k.key, k.text ? k.text : ""));
        break;
    case kColor:
        // The colour is read into a VXColor and written out again, so the settings hold a freshly
        // made dictionary and a missing colour becomes the default.
        settings().setValue(k.key,
                            VXColor::fromPresetData(in.dictionaryValue(k.key), k.color).presetData().get());
        break;
    }
}

// The types' own loaders call this first and then correct single keys, so whatever they set must
// come after it. An error from the base class ends the load before the table is touched.
VXResult CXFilterData::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = EEFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    std::string name = in.stringValue("presetDisplayName");
    // The display name wins over the plain preset name. If the file has neither, an empty name is
    // stored, and the next resetDefaults fills in the type's own.
    if (name.empty()) name = in.stringValue(VXPreset::kNameKey);
    setPresetDisplayName(name);
    // A key the file does not hold loads as its default: the table's stored
    // value is shared instead of read and made anew.
    CFMutableDictionaryRef out = mKeyDefaults ? settings().mutableDictionary() : nullptr;
    // One index runs through mKeys and the shared entries. The kNoDefault flag plays no part here:
    // it protects a key from a reset, but a file that lacks the key still loads the default.
    for (size_t i = 0; i < mKeys.size(); ++i) {
        if (out && !CFDictionaryContainsKey(in.dictionary(), mKeyDefaults->entries[i].key.get())) {
            CFDictionarySetValue(out, mKeyDefaults->entries[i].key.get(),
                                 mKeyDefaults->entries[i].value.get());
            continue;
        }
        loadKey(mKeys[i], in);
    }
    return kVXNoErr;
}

// Adds the version under the filter's own key. The number is the one this object writes, not the
// one of the file it was loaded from, since loading converts old values to the current form.
CFRef<CFDictionaryRef> CXFilterData::presetData() const {
    CFRef<CFDictionaryRef> base = EEFilterData::presetData();
    if (mVersionKey.empty()) return base;
    VXPresetData out(base.get());
    out.setInt(mVersionKey.c_str(), mVersion);
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// Ends with a slash, so a file name can be appended directly. The list name is set by
// loadStyleList and the path has no folder for the list before that.
std::string CXFilterData::styleListFolder() const {
    return legacyEffectsDataFolder() + '/' + mListName + '/';
}

// The constructors pass the factory as a temporary, so its address is good only until this call
// returns. The custom preset's ownership moves to the list.
void CXFilterData::loadStyleList(const char* listName, const VXPresetFactory& factory,
                                 std::unique_ptr<EEPreset> custom, bool sorted) {
    mListName = listName;
    initPresets(legacyEffectsDataFolder(), listName, ".VXEffects", &factory, std::move(custom), 0, sorted);
}

// Keeps the selected index and the current preset in step, which is why the types change their
// style through here. An index without an entry changes neither and answers false.
bool CXFilterData::selectPresetIndex(int32_t index) {
    EEPreset* entry = presetFromIndex(index);
    if (!entry) return false;
    setSelectedPresetIndex(index);
    setPresetData(entry);
    return true;
}

// Accepts only keys flagged kSet, and the value must have the kind of the key. The one conversion
// is from a whole number to a float key, so 50 may arrive as an integer. A refused value returns
// false and leaves the settings as they were.
bool CXFilterData::setValue(const std::string& control, const VXVariant& value) {
    const Key* k = keySpec(control.c_str());
    if (!k || !(k->flags & kSet)) return false;
    switch (k->kind) {
    case kInt:
    case kCode:
        if (!std::holds_alternative<int32_t>(value)) return false;
        settings().setInt(k->key, std::get<int32_t>(value));
        return true;
    case kFloat:
        if (const float* v = std::get_if<float>(&value))
            settings().setFloat(k->key, *v);
        else if (const int32_t* n = std::get_if<int32_t>(&value))
            settings().setFloat(k->key, float(*n));
        else
            return false;
        return true;
    case kBool:
        if (!std::holds_alternative<bool>(value)) return false;
        settings().setBool(k->key, std::get<bool>(value));
        return true;
    case kString:
        if (!std::holds_alternative<std::string>(value)) return false;
        settings().setString(k->key, std::get<std::string>(value));
        return true;
    case kColor:
        if (!std::holds_alternative<VXColor>(value)) return false;
        settings().setValue(k->key, std::get<VXColor>(value).presetData().get());
        return true;
    }
    return false;
}

// The extra controls are those without a key in the table, such as a style chosen from a list, so
// they are looked up by name first. For table keys the kControl flag decides, which is separate
// from kSet: a key may be settable and yet not be reported.
bool CXFilterData::supportsControl(const std::string& control) const {
    if (std::find(mExtraControls.begin(), mExtraControls.end(), control) != mExtraControls.end()) return true;
    const Key* k = keySpec(control.c_str());
    return k && (k->flags & kControl);
}

// Compares through the readers, so a key left out on one side equals the default stored on the
// other. Floats are compared exactly, without a tolerance.
bool CXFilterData::sameKey(const Key& k, const CXFilterData& o) const {
    switch (k.kind) {
    case kInt:
    case kCode:
        return intKey(k.key) == o.intKey(k.key);
    case kFloat:
        return floatKey(k.key) == o.floatKey(k.key);
    case kBool:
        return boolKey(k.key) == o.boolKey(k.key);
    case kString:
        return stringKey(k.key) == o.stringKey(k.key);
    case kColor:
        return colorKey(k.key) == o.colorKey(k.key);
    }
    return false;
}

// Two filters are equal when they have the same id, the same values in all kLook keys, current
// presets of the same name and, unless switched off, the same blending. The preset's content is
// not compared, just its name. A filter with an empty table equals nothing, not even itself.
bool CXFilterData::isEqual(const CXFilterData* other) const {
    if (!other || other->filterDataID() != filterDataID() || mKeys.empty()) return false;
    for (const Key& k : mKeys)
        if ((k.flags & kLook) && !sameKey(k, *other)) return false;
    const EEPreset* mine = data();
    const EEPreset* theirs = other->data();
    if ((mine == nullptr) != (theirs == nullptr)) return false;
    if (mine && mine->name() != theirs->name()) return false;
    return !mCompareBlending || getBlendOptions() == other->getBlendOptions();
}

// ---- black and white ------------------------------------------------------------

namespace {
// The position in this list is the index that colorResponse takes, so the order must stay.
const char* const kResponseKeys[6] = {"colorResponseRed",  "colorResponseYellow", "colorResponseGreen",
                                      "colorResponseAqua", "colorResponseBlue",   "colorResponseMagenta"};
// A function and not a constant because the six colour responses are appended from kResponseKeys,
// which keeps the table and the index order together.
std::vector<K> blackWhiteKeys() {
    std::vector<K> k = {i("filter", 100),       i("brightness", 0),
                        i("contrast", 0),       b("autoContrast", true),
                        i("highlights", 0),     i("shadows", 0),
                        i("whites", 0),         i("blacks", 0),
                        i("detail", 0),         s("grain", "None"),
                        i("grainStrength", 70), i("grainSize", 100),
                        i("conversionMode", 0), b("colorResponseAutoMix", false)};
    for (const char* r : kResponseKeys)
        k.push_back(i(r, 0));
    return k;
}
} // namespace

// The style list holds toners. The last argument asks for a sorted list, and the new CXPresetToner
// becomes its custom entry.
CXFilterDataBlackWhite::CXFilterDataBlackWhite(const char* typeKey)
    : CXFilterData(typeKey, "Black & White", "filterBlackWhite", "blackWhiteVersion", blackWhiteKeys()) {
    loadStyleList("BWPresets", CXTonerPresetFactory(), std::make_unique<CXPresetToner>(), true);
}

// An index outside 0 ... 5 reads as 0, the same as an untouched response.
int32_t CXFilterDataBlackWhite::colorResponse(int32_t index) const {
    return index >= 0 && index < 6 ? intKey(kResponseKeys[index]) : 0;
}

int32_t CXFilterDataBlackWhite::whites() const {
    return levelsToPercent(intKey("whites"));
}
// Blacks are stored with the opposite sign of the slider: a slider at 50 is kept as -32 levels and
// read back as 50. Each reader and writer of this key must turn the sign.
int32_t CXFilterDataBlackWhite::blacks() const {
    return levelsToPercent(-intKey("blacks"));
}
void CXFilterDataBlackWhite::setWhites(int32_t percent) {
    settings().setInt("whites", percentToLevels(percent));
}
// The clamp comes before the sign change, so that even the lowest int32_t can be negated without
// overflow.
void CXFilterDataBlackWhite::setBlacks(int32_t percent) {
    settings().setInt("blacks", percentToLevels(-std::clamp(percent, -100, 100)));
}

// Index 0 is no grain, and index n is entry n - 1 of the name list, so with three films 1 to 3 are
// valid. The setting stores the name, so it does not depend on the order of the list.
void CXFilterDataBlackWhite::setGrainIndex(int32_t index) {
    if (index == 0) {
        settings().setString("grain", "None");
    } else if (index > 0 && size_t(index) <= mGrainNames.size()) {
        settings().setString("grain", mGrainNames[size_t(index) - 1]);
    } else {
        VXLogWithParams(kVXLogError, "VXPresetConverter", kVXErrBadArgument,
                        "Film grain index %d is not in the list of %d films; the grain is kept.", index,
                        int32_t(mGrainNames.size()));
    }
}

// Runs after the table has loaded and reads the file a second time for values that need a
// conversion. A file without a version key is taken as current.
VXResult CXFilterDataBlackWhite::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    const int32_t version = in.intValue("blackWhiteVersion", kCurrentVersion);
    // Grain names may be stored with a file ending, so the part from the first full stop on is cut
    // before the name is compared or shown.
    settings().setString("grain", beforeDot(in.stringValue("grain", "None")));
    auto toner = std::make_unique<CXPresetToner>();
    if (version >= kCurrentVersion) {
        // Levels pass through their percent form and its clamp.
        setWhites(roundF(kLevelsToPercent * float(in.intValue("whites", 0))));
        // Stored levels within -64 ... 64 come out unchanged. Beyond that the clamp works: -80 is
        // turned to 80, scaled to 125, cut to 100 % and stored as -64.
        setBlacks(roundF(kLevelsToPercent * float(-in.intValue("blacks", 0))));
        if (CFDictionaryRef t = in.dictionaryValue("tonerPreset")) {
            // The stored toner replaces the current one, so the default made above is no longer
            // needed.
            selectStoredPreset(std::make_unique<CXPresetToner>(t));
            toner.reset();
        }
    } else {
        // The first generation: a colour filter, a contrast, a grain and one
        // toner colour for both ends.
        settings().setInt("filter", in.intValue("colorFilter", 100));
        // Must be set explicitly: the table's default is on, and an old file without the key would
        // load that and lose its manual contrast.
        settings().setBool("autoContrast", false);
        settings().setInt("blacks", 0);
        settings().setInt("whites", 0);
        settings().setInt("detail", 0);
        settings().setInt("grainSize", 100);
        // These controls came with the current format, so they are set to neutral whatever the
        // table load found under their names.
        for (const char* key : {"brightness", "highlights", "shadows", "conversionMode"})
            settings().setInt(key, 0);
        settings().setBool("colorResponseAutoMix", false);
        for (const char* r : kResponseKeys)
            settings().setInt(r, 0);
        // A missing strength is 0, which leaves both amounts of the toner at nothing. The single
        // old colour and strength go to highlights and shadows alike.
        const int32_t strength = in.intValue("tonerStrength", 0);
        const VXColor c = VXColor::fromPresetData(in.dictionaryValue("tonerColor"));
        toner->setHighlightColor(c);
        toner->setShadowColor(c);
        toner->setHighlightAmount(strength);
        toner->setShadowAmount(strength);
        toner->setBalance(50);
        toner->setTonerBlendMode(int32_t(cxCode("colr")));
    }
    // A file without a toner of its own keeps the list's current one.
    if (toner && version < kCurrentVersion) selectStoredPreset(std::move(toner));
    return kVXNoErr;
}

// The toner is an object beside the keyed values, so it is added as a dictionary of its own.
// Without a toner the key is left out, and a load then keeps the list's current one.
CFRef<CFDictionaryRef> CXFilterDataBlackWhite::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (toner()) out.setValue("tonerPreset", toner()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// Three controls do not arrive in the form they are stored in: whites and blacks come as percent
// and are kept as levels, and the grain comes as a list index and is kept as a name. The generic
// setter would store or refuse them wrongly, so they are caught first.
bool CXFilterDataBlackWhite::setValue(const std::string& control, const VXVariant& value) {
    const int32_t* n = std::get_if<int32_t>(&value);
    if (control == "whites") {
        if (!n) return false;
        setWhites(*n);
        return true;
    }
    if (control == "blacks") {
        if (!n) return false;
        setBlacks(*n);
        return true;
    }
    if (control == "grain") {
        if (!n) return false;
        setGrainIndex(*n);
        return true;
    }
    return CXFilterData::setValue(control, value);
}

// Leaves out values without effect on the result, so two filters that differ in an inactive slider
// count as equal. The toners are compared by name, and a missing toner is treated like one with an
// empty name.
bool CXFilterDataBlackWhite::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataBlackWhite*>(other);
    if (!o || conversionMode() != o->conversionMode()) return false;
    // Mode 1 works with the colour responses, and the six values count only while the automatic
    // mix is off. In any other mode the colour filter decides instead.
    if (conversionMode() == 1) {
        if (colorResponseAutoMix() != o->colorResponseAutoMix()) return false;
        if (!colorResponseAutoMix())
            for (int32_t r = 0; r < 6; ++r)
                if (colorResponse(r) != o->colorResponse(r)) return false;
    } else if (filter() != o->filter()) {
        return false;
    }
    // With automatic contrast on, the six tone sliders are ignored; with it off, each of them must
    // match.
    if (autoContrast() != o->autoContrast()) return false;
    if (!autoContrast() &&
        (blacks() != o->blacks() || whites() != o->whites() || brightness() != o->brightness() ||
         contrast() != o->contrast() || highlights() != o->highlights() || shadows() != o->shadows()))
        return false;
    if (detail() != o->detail() || grain() != o->grain() || grainStrength() != o->grainStrength() ||
        grainSize() != o->grainSize())
        return false;
    if ((toner() ? toner()->name() : "") != (o->toner() ? o->toner()->name() : "")) return false;
    return getBlendOptions() == o->getBlendOptions();
}

// ---- antique, cross process, colour enhancer ---------------------------------------

CXFilterDataAntique::CXFilterDataAntique(const char* typeKey)
    : CXFilterData(typeKey, "Antique", "filterAntique", "antiqueVersion",
                   {i("antiqueBrightness", 0), i("antiqueHaze", 0), i("antiqueSaturation", 0),
                    i("antiqueFilmGrainAmount", 0), i("antiqueFilmGrainSize", 100)}) {
    // Antique colours are toners too, so the list uses the toner factory, with its own list name.
    loadStyleList("AntiqueColorPresets", CXTonerPresetFactory(), std::make_unique<CXPresetToner>(), true);
}

// The toner is stored under a key of its own beside the table's values. A file without it leaves
// the list's current entry selected.
VXResult CXFilterDataAntique::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (CFDictionaryRef t = in.dictionaryValue("antiqueColor"))
        selectStoredPreset(std::make_unique<CXPresetToner>(t));
    return kVXNoErr;
}

CFRef<CFDictionaryRef> CXFilterDataAntique::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (toner()) out.setValue("antiqueColor", toner()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// The style of this filter is a set of curves, so its list is made with the curves factory and a
// CXPresetCurves as the custom entry.
CXFilterDataCrossProcess::CXFilterDataCrossProcess(const char* typeKey)
    : CXFilterData(typeKey, "Cross Process", "filterCrossProcess", "crossProcessVersion",
                   {i("crossProcessAmount", 50), i("crossProcessBrightness", 0), i("crossProcessContrast", 0),
                    i("crossProcessSaturation", 0)}) {
    loadStyleList("CrossProcessStylePresets", CXCurvesPresetFactory(), std::make_unique<CXPresetCurves>(),
                  true);
}

VXResult CXFilterDataCrossProcess::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (CFDictionaryRef st = in.dictionaryValue("crossProcessStyle"))
        selectStoredPreset(std::make_unique<CXPresetCurves>(st));
    return kVXNoErr;
}

// Written under the same key that initWithPresetData reads. If one changes, saved styles are no
// longer found.
CFRef<CFDictionaryRef> CXFilterDataCrossProcess::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (style()) out.setValue("crossProcessStyle", style()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// The colour ranges are arrays, for which the table has no kind. They are kept apart and read
// through values().
CXFilterDataColorEnhancer::CXFilterDataColorEnhancer(const char* typeKey)
    : CXFilterData(typeKey, "Color Enhancer", "filterColorEnhancer", "colorEnhancerVersion",
                   {i("temperature", 0), i("tint", 0), i("vibrance", 0), b("protectSkin", false),
                    i("highlights", 0), i("shadows", 0), i("colorRange", 8), b("autoCast", false)}) {}

// Keeps the file's values as a whole, so the arrays can be fetched by name later. If the base load
// fails, the arrays of the previous file stay.
VXResult CXFilterDataColorEnhancer::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    mArrays = VXPresetData(file);
    return kVXNoErr;
}

// The result has nine entries in every case, so callers may index it without a check. For example
// an array of 5 and a text gives 5 followed by eight zeros, and a tenth entry is dropped. A
// missing key or a value that is no array gives nine zeros.
std::vector<int32_t> CXFilterDataColorEnhancer::values(const char* key) const {
    // Nine colour ranges; a shorter array is padded, entries that are no
    // numbers read as 0.
    std::vector<int32_t> out(9, 0);
    CFTypeRef v = mArrays.value(key);
    if (!v || CFGetTypeID(v) != CFArrayGetTypeID()) return out;
    const CFArrayRef a = static_cast<CFArrayRef>(v);
    const CFIndex n = std::min<CFIndex>(CFArrayGetCount(a), 9);
    for (CFIndex e = 0; e < n; ++e) {
        CFTypeRef item = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(a, e));
        int32_t value = 0;
        // The type is checked first because CFNumberGetValue needs a real number object; the entry
        // otherwise stays 0.
        if (item && CFGetTypeID(item) == CFNumberGetTypeID())
            CFNumberGetValue(static_cast<CFNumberRef>(item), kCFNumberSInt32Type, &value);
        out[size_t(e)] = value;
    }
    return out;
}

// ---- table-only members ------------------------------------------------------------

CXFilterDataBleachBypass::CXFilterDataBleachBypass(const char* typeKey)
    : CXFilterData(typeKey, "Bleach Bypass", "filterBleachBypass", "bleachBypassVersion",
                   {i("amount", 50), i("brightness", 0), i("contrast", 0), i("saturation", 0), i("detail", 0),
                    color("tintColor", VXColor::fromRGBA8(148, 82, 0, 255)), i("tintAmount", 0)}) {}

// The table is all this type needs: loading, setting and resetting run through the generic code.
CXFilterDataBlur::CXFilterDataBlur(const char* typeKey)
    : CXFilterData(typeKey, "Blur", "filterBlur", "blurVersion",
                   {i("type", 0), i("strength", 100), i("halo", 20), i("quality", 10), i("threshold", 25),
                    i("distance", 20), i("angle", 0), i("smoothing", 0), f("x_center", 0.5),
                    f("y_center", 0.5)}) {}

CXFilterDataBorders::CXFilterDataBorders(const char* typeKey)
    : CXFilterData(typeKey, "Borders", "filterBorders", "bordersVersion",
                   {s("borderCategory", ""), s("borderFile", ""), code("mode", cxCode("norm")),
                    i("strength", 100), f("scale", 0.0), i("hue", 0), i("saturation", 0), i("lightness", 0),
                    i("fitImage", 0), i("rotation", 0), b("flipHorizontal", false), b("flipVertical", false),
                    b("invert", false), b("colorize", false), i("colorizeHue", 0),
                    i("colorizeSaturation", 100), i("colorizeLightness", 0), i("borderUser", 0)}) {}

// A file without a version key counts as version 0 here, so it is treated as old. Files before
// version 2 name the border with its ending, and "Oak 02.png" becomes "Oak 02". From version 2 on
// the name is kept whole, even with a full stop in it.
VXResult CXFilterDataBorders::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (in.intValue("bordersVersion", 0) < 2)
        settings().setString("borderFile", beforeDot(stringKey("borderFile")));
    return kVXNoErr;
}

// The display name, the filter id and the version key use different words for the same filter. The
// version key is what presetData writes, so it has to stay as it is for saved files to be
// recognised.
CXFilterDataClarity::CXFilterDataClarity(const char* typeKey)
    : CXFilterData(typeKey, "Dynamic Contrast", "filterClarity", "dynamicContrastVersion",
                   {i("contrastMicro", 0), i("contrastMedium", 0), i("contrastLarge", 0), i("highlights", 0),
                    i("shadows", 0), i("vibrance", 0), i("whites", 0), i("blacks", 0),
                    b("autoContrast", true)}) {}

// The table has loaded raw levels; reading them back and passing them through the percent form
// clamps them to 100 %. The blacks have the opposite sign, so a stored -32 is handed on as 50 %.
VXResult CXFilterDataClarity::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    setWhites(levelsToPercent(intKey("whites")));
    setBlacks(levelsToPercent(-intKey("blacks")));
    return kVXNoErr;
}

// Whites and blacks count only with automatic contrast off, since it takes their place. The other
// sliders and the blending must always match.
bool CXFilterDataClarity::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataClarity*>(other);
    if (!o) return false;
    for (const char* k : {"contrastMicro", "contrastMedium", "contrastLarge", "highlights", "shadows"})
        if (intKey(k) != o->intKey(k)) return false;
    if (boolKey("autoContrast") != o->boolKey("autoContrast")) return false;
    if (!boolKey("autoContrast") && (whites() != o->whites() || blacks() != o->blacks())) return false;
    return intKey("vibrance") == o->intKey("vibrance") && getBlendOptions() == o->getBlendOptions();
}

// The blend mode is a code key, so files may hold it as a signed or an unsigned number and both
// load the same.
CXFilterDataGlow::CXFilterDataGlow(const char* typeKey)
    : CXFilterData(typeKey, "Glow", "filterGlow", "glowVersion",
                   {i("strength", 70), i("halo", 10), code("mode", cxCode("lite")), i("warmth", 0),
                    i("saturation", 0)}) {}

CXFilterDataGrunge::CXFilterDataGrunge(const char* typeKey)
    : CXFilterData(typeKey, "Grunge", "filterGrunge", "grungeVersion",
                   {i("amount", 50), i("brightness", 0), i("saturation", 0), i("detail", 0),
                    i("glowAmount", 0), code("glowMode", cxCode("lite")), i("grainAmount", 0),
                    i("grainSize", 100)}) {}

CXFilterDataHDRLook::CXFilterDataHDRLook(const char* typeKey)
    : CXFilterData(typeKey, "HDR Look", "filterHDRLook", "hdrLookVersion",
                   {i("compression", 20), i("detail", 10), i("clarity", 30), i("highlights", 30),
                    i("shadows", 20), i("vibrance", 0), i("glow", 30), i("grunge", 20)}) {}

// The keys become part of saved presets through the table, so renaming one makes existing files
// fall back to its default.
CXFilterDataLensBlur::CXFilterDataLensBlur(const char* typeKey)
    : CXFilterData(typeKey, "Lens Blur", "filterLensBlur", "lensblurVersion",
                   {i("motionType", 0), i("motionAmount", 0), i("filmGrain", 0), i("contrast", 0),
                    i("brightness", 0), i("blooming", 100), i("sides", 9), i("radius", 15),
                    i("opticQuality", 0), i("curvature", 0), i("linearAngle", 0)}) {}

// The defaults here describe the current layout. Older files keep their values in a nested
// dictionary, which the loader below translates.
CXFilterDataDuotone::CXFilterDataDuotone(const char* typeKey)
    : CXFilterData(typeKey, "Split Tone", "filterDuotone", "duotoneVersion",
                   {i("highlightAmount", 50), i("shadowAmount", 50), i("balance", 50),
                    code("mode", cxCode("colr")),
                    color("highlightColor", VXColor::fromRGBA8(255, 255, 255, 255)),
                    color("shadowColor", VXColor::fromRGBA8(0, 0, 0, 255))}) {}

// Files older than version 8 keep one strength for both ends and call the balance a midpoint. A
// missing version reads as -1 and so also takes the older path, unlike in the black and white
// filter.
VXResult CXFilterDataDuotone::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (in.intValue("duotoneVersion", -1) >= 8) return kVXNoErr;
    // If the nested dictionary is absent, each value below takes its default: 50 for both amounts
    // and the balance.
    const VXPresetData old(in.dictionaryValue("duotoneData"));
    const int32_t strength = old.intValue("strength", 50);
    settings().setInt("highlightAmount", strength);
    settings().setInt("shadowAmount", strength);
    settings().setInt("balance", old.intValue("midpoint", 50));
    // Read as a double because the four bytes may be stored as an unsigned number beyond the
    // int32_t range. A negative or too large number, or NaN, gives the default mode.
    const double mode = old.doubleValue("mode", double(cxCode("colr")));
    settings().setInt("mode",
                      mode >= 0 && mode <= 4294967295.0 ? int32_t(uint32_t(mode)) : int32_t(cxCode("colr")));
    // A colour missing from the old data is skipped, so it keeps what the table load stored for
    // it.
    for (const char* key : {"highlightColor", "shadowColor"})
        if (CFDictionaryRef c = old.dictionaryValue(key))
            settings().setValue(key, VXColor::fromPresetData(c, colorKey(key)).presetData().get());
    return kVXNoErr;
}

// ---- vignette, lens flare, master opacity ------------------------------------------

CXFilterDataVignette::CXFilterDataVignette(const char* typeKey)
    : CXFilterData(typeKey, "Vignette", "filterVignette", "vignetteVersion",
                   {i("style", 1), f("brightness", -50.0), f("midPoint", 50.0), f("bugXPos", 0.5, kNoControl),
                    f("bugYPos", 0.5, kNoControl), code("mode", cxCode("norm")), i("roundness", 0),
                    i("feather", 50)}) {}

VXResult CXFilterDataVignette::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    // Files before version 8 had no style key: they drew the first style.
    const VXPresetData in(file);
    // A file of version 5 without a style gets 0, while one of version 8, or with no version at
    // all, gets 1. A style that is present in the file is kept for any version. This has to run
    // after the table load, which has already put 1 where the key was missing.
    const int32_t version = in.intValue("vignetteVersion", kCurrentVersion);
    settings().setInt("style", in.intValue("style", version >= kCurrentVersion ? 1 : 0));
    return kVXNoErr;
}

// The light source and camera positions can be set and are compared, but are not reported as
// controls.
CXFilterDataLensFlare::CXFilterDataLensFlare(const char* typeKey)
    : CXFilterData(typeKey, "Lens Flare", "filterLensFlare", "lensFlareVersion",
                   {i("opacity", 50), i("scale", 50), f("lightSourceXPos", 0.5, kNoControl),
                    f("lightSourceYPos", 0.5, kNoControl), f("cameraXPos", 0.5, kNoControl),
                    f("cameraYPos", 0.5, kNoControl), b("showRings", true), i("style", 0), i("amount", 0),
                    i("angle", 0), i("vibrance", 0), i("shadowFade", 0), i("blooming", 0)}) {
    loadStyleList("LensFlareColorStylePresets", CXCurvesPresetFactory(), std::make_unique<CXPresetCurves>(),
                  true);
    // The style is an entry of the list and has no key in the table, so without this
    // supportsControl would deny it.
    mExtraControls = {"colorStyle"};
}

// The stored curves become the current style; without them the list's selection is kept.
VXResult CXFilterDataLensFlare::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (CFDictionaryRef st = in.dictionaryValue("colorStyle"))
        selectStoredPreset(std::make_unique<CXPresetCurves>(st));
    return kVXNoErr;
}

// The style control carries an index into the list. A value of another kind, or an index without
// an entry, answers false and keeps the style.
bool CXFilterDataLensFlare::setValue(const std::string& control, const VXVariant& value) {
    if (control == "colorStyle") {
        const int32_t* n = std::get_if<int32_t>(&value);
        return n && selectPresetIndex(*n);
    }
    return CXFilterData::setValue(control, value);
}

void CXFilterDataLensFlare::randomize() {
    // Draws of 0 ... 32767 whatever the C library's RAND_MAX (glibc's is
    // 2^31 - 1, which made amounts in the millions and positions far off
    // the photo).
    const auto draw = [] { return double(std::rand() % 32768) / 32767.0; };
    // draw() includes both ends, so draw() * 100 cut to an integer gives 0 ... 100, with 100 only
    // for a draw of exactly 1. The order of the draws is part of the result: for the same seed, a
    // draw added or moved changes each value after it.
    setStyle(int32_t(draw() * 100) >= 50 ? 1 : 0);
    setAmount(int32_t(draw() * 100));
    // Gives -180 ... 180; the cast cuts towards zero, so -0.7 becomes 0.
    setAngle(int32_t(draw() * 360 - 180));
    setOpacity(float(int32_t(draw() * 100)));
    setScale(float(int32_t(draw() * 100)));
    setLightSourceXPos(float(draw()));
    setLightSourceYPos(float(draw()));
    setCameraXPos(float(draw()));
    setCameraYPos(float(draw()));
    setShowRings(int32_t(draw() * 100) < 50);
    // The list's draw is made whenever there is a list, so the values after
    // it come from the same draws; a list without entries of its own (the
    // custom slot alone) selects nothing.
    if (presetCount() > 0) {
        // Drawn before it is known whether an entry can be chosen, which keeps the number of draws
        // the same for every list that has at least one slot.
        const double r = draw();
        const int32_t entries = presetCount() - (customPresetIndex() >= 0 ? 1 : 0);
        // With five slots a draw of 0.6 gives 2.4 and selects index 2. The product never exceeds
        // presetCount() - 1, so the index is always within the list.
        if (entries > 0) selectPresetIndex(int32_t(r * double(presetCount() - 1)));
    }
    setVibrance(int32_t(draw() * 100));
    setShadowFade(int32_t(draw() * 100));
    setBlooming(int32_t(draw() * 100));
}

// This filter has no keys of its own: it works on the blending options and an on/off state. With
// the empty table the generic comparison answers false for it.
CXFilterDataMasterOpacity::CXFilterDataMasterOpacity(const char* typeKey)
    : CXFilterData(typeKey, "Master Opacity", "filterMasterOpacity", "masterOpacityVersion", {}) {
    // No display name of its own.
    settings().remove("presetDisplayName");
    // Called with the class name, because a virtual call in a constructor would not reach a
    // derived class anyway.
    CXFilterDataMasterOpacity::reset();
}

// The state is switched on after the base reset, so it ends up on whatever the base leaves behind.
void CXFilterDataMasterOpacity::reset() {
    EEFilterData::reset();
    setEnabled(true);
}

// Handles its one control itself, since the empty table would make the generic setter refuse
// everything.
bool CXFilterDataMasterOpacity::setValue(const std::string& control, const VXVariant& value) {
    if (control != "masterOpacityEnabled") return false;
    const bool* on = std::get_if<bool>(&value);
    if (!on) return false;
    setEnabled(*on);
    return true;
}

// The options are a local copy, so the change takes effect only when they are set back. The
// strength is left as it was, and setStrength in turn keeps the mode.
void CXFilterDataMasterOpacity::setBlendMode(uint32_t code) {
    EEBlendingOptions o = getBlendOptions();
    o.setBlendMode(code);
    setBlendOptions(o);
}

void CXFilterDataMasterOpacity::setStrength(int32_t v) {
    EEBlendingOptions o = getBlendOptions();
    o.setStrength(v);
    setBlendOptions(o);
}

// ---- noise reduction, portrait enhancer, sharpening, sunshine, vintage ------------------

CXFilterDataNoiseReduction::CXFilterDataNoiseReduction(const char* typeKey)
    : CXFilterData(typeKey, "Noise Reduction", "filterNoiseReduction", "noisereductionVersion",
                   {i("blendColorsKey", 0, kNoControl), i("luminanceStrength", 20), i("colorStrength", 20),
                    i("detailStrength", 20), i("colorRangeKey", 20, kNoControl),
                    color("dropperColor", VXColor::fromRGBA8(128, 128, 128, 255), kNoControl)}) {
    // This filter's files carry version 1, so the number is set here before anything is written.
    mVersion = 1;
    // Takes the blending options out of the generic comparison: two noise reductions that differ
    // only in blending count as equal.
    mCompareBlending = false;
}

// Skin colour and its range are ordinary table keys, so a file without them loads the defaults
// given here.
CXFilterDataPortraitEnhancer::CXFilterDataPortraitEnhancer(const char* typeKey)
    : CXFilterData(typeKey, "Portrait Enhancer", "filterPortraitEnhancer", "portraitEnhancerVersion",
                   {i("blemish", 50), i("smoothing", 20), i("shine", 0),
                    color("skinColor", VXColor::fromRGBA8(192, 100, 57, 255)), i("skinColorRange", 100)}) {}

CXFilterDataSharpening::CXFilterDataSharpening(const char* typeKey)
    : CXFilterData(typeKey, "Sharpening", "filterSharpening", "sharpenVersion",
                   {i("type", 0), i("strength", 50), i("halo", 30), f("unsharpHalo", 1.0),
                    i("protectDarks", 0), i("protectLights", 0), i("protectSkin", 0), i("ethnicity", 0),
                    i("unsharpMaskProtection", 4), i("progressiveProtection", 0), i("detail", 55)}) {}

VXResult CXFilterDataSharpening::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    // The strength's default follows the method just read.
    settings().setInt("strength", VXPresetData(file).intValue("strength", defaultStrength()));
    return kVXNoErr;
}

// Method, strength and blending always count; beyond that each method compares just its own
// values. The protection of darks, lights and skin and the ethnicity do not enter the result.
bool CXFilterDataSharpening::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataSharpening*>(other);
    if (!o || type() != o->type() || getBlendOptions() != o->getBlendOptions()) return false;
    if (strength() != o->strength()) return false;
    switch (type()) {
    // Method 0 depends on the halo, method 2 on the unsharp halo and its protection, and the
    // others on detail and progressive protection. A new method falls into the last group unless
    // it gets a case.
    case 0:
        return halo() == o->halo();
    case 2:
        return unsharpHalo() == o->unsharpHalo() && unsharpMaskProtection() == o->unsharpMaskProtection();
    default:
        return detail() == o->detail() && progressiveProtection() == o->progressiveProtection();
    }
}

// Four plain numbers without an object beside them, so the generic code covers this type.
CXFilterDataSunshine::CXFilterDataSunshine(const char* typeKey)
    : CXFilterData(typeKey, "Sunshine", "filterSunshine", "sunshineVersion",
                   {i("amount", 100), i("warmth", 0), i("saturation", 0), i("glow", 0)}) {}

CXFilterDataVintage::CXFilterDataVintage(const char* typeKey)
    : CXFilterData(typeKey, "Vintage", "filterVintage", "vintageVersion",
                   {i("vintageAmount", 0), i("vintageSaturation", 0), i("vintageFilmGrainAmount", 0),
                    i("vintageFilmGrainSize", 100)}) {
    // The style is a set of curves, as with cross process, and is chosen from its own list.
    loadStyleList("VintageStylePresets", CXCurvesPresetFactory(), std::make_unique<CXPresetCurves>(), true);
    mExtraControls = {"vintageStyle"};
}

// The stored curves are selected after the table load. A file without them leaves the present
// style.
VXResult CXFilterDataVintage::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    if (CFDictionaryRef st = VXPresetData(file).dictionaryValue("vintageStyle"))
        selectStoredPreset(std::make_unique<CXPresetCurves>(st));
    return kVXNoErr;
}

// The style is kept outside the keyed values, so without this step a saved preset would lose it.
CFRef<CFDictionaryRef> CXFilterDataVintage::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (style()) out.setValue("vintageStyle", style()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// As with the lens flare, the style arrives as a list index and not as a name or a set of curves.
bool CXFilterDataVintage::setValue(const std::string& control, const VXVariant& value) {
    if (control == "vintageStyle") {
        const int32_t* n = std::get_if<int32_t>(&value);
        return n && selectPresetIndex(*n);
    }
    return CXFilterData::setValue(control, value);
}

// ---- photo filter ----------------------------------------------------------------------

namespace {
// Used for both colours and for both file formats, so a missing colour means the same in each.
VXColor colourOr(CFDictionaryRef dict) {
    // A missing colour is black, not the colour the object had.
    return VXColor::fromPresetData(dict, VXColor::fromRGBA8(0, 0, 0, 255));
}
} // namespace

CXFilterDataPhotoFilter::CXFilterDataPhotoFilter(const char* typeKey)
    : CXFilterData(typeKey, "Photo Filter", "filterPhotoFilter", "photoFilterVersion",
                   {i("photoFilterType", 0), i("strength1", 50), i("strength2", 50), i("xPosition", 0),
                    i("yPosition", 0), i("polarizer", 0), i("baseSaturation", 0),
                    code("mode", cxCode("over")), i("radialDirection", 0), i("radialTransition", 50),
                    i("radialSize", 50)}) {
    // The list entries are positions, each an angle, a distance and a transition. The custom entry
    // is the one that older files and redo write into.
    loadStyleList("PhotoFilterPresets", EEPhotoFilterPresetFactory(), std::make_unique<CXPresetPhotoFilter>(),
                  true);
    // The colours are members and the position is a list entry, so none of the three is in the
    // table. They have to be named here to be reported as controls.
    mExtraControls = {"color1", "color2", "positionPreset"};
}

// Projects the point onto the line through the origin at the given angle, so a point becomes one
// signed distance along it. At 0 degrees the result is x, at 90 degrees y: (30, 40) gives 30 and
// 40. At 45 degrees (80, 80) gives 113, which is cut to 100.
int32_t CXFilterDataPhotoFilter::projectedDistance(int32_t angle, int32_t x, int32_t y) {
    const double t = double(angle) * 0.017453292519943295;
    const float c = float(std::cos(t));
    const float s = float(std::sin(t));
    // The divisor is 1 but for rounding in the single-precision sine and cosine, and evens that
    // out.
    const float u = (float(y) * s + float(x) * c) / (s * s + c * c);
    double d;
    // Comes before the cast, because converting NaN or an infinity to an integer is undefined.
    if (!std::isfinite(u)) return 0;
    if (u >= 0) {
        d = std::trunc(double(u) + 0.5);
    } else {
        // Rounds halves upwards for negative values too: for -2.5, k is -3, the rest 0.5 plus 0.5
        // gives 1, and the result is -2. A plain cast of u + 0.5 would cut towards zero and turn
        // -2.6 into -2 instead of -3.
        const double k = std::trunc(double(u) - 1.0);
        d = k + std::trunc((double(u) - k) + 0.5);
    }
    return int32_t(std::clamp(d, -100.0, 100.0));
}

// Only an explicit version below 8 leads to the older layout. The table load has run by then for
// both formats, and the older path overwrites its results.
VXResult CXFilterDataPhotoFilter::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    const int32_t version = in.intValue("photoFilterVersion", kCurrentVersion);
    if (version >= kCurrentVersion) {
        mColor1 = colourOr(in.dictionaryValue("color1"));
        mColor2 = colourOr(in.dictionaryValue("color2"));
        // Without a stored position the current selection of the list stays.
        if (CFDictionaryRef p = in.dictionaryValue("positionPreset"))
            selectStoredPreset(std::make_unique<CXPresetPhotoFilter>(p));
        return kVXNoErr;
    }
    // The older format: the values one level down, the position as an
    // angle and a point. A file without that dictionary reads defaults.
    const VXPresetData old(in.dictionaryValue("photoFilterData"));
    // The old format calls the type differently, and it sits in the nested dictionary, where the
    // table load does not look. All old values therefore have to be copied one by one.
    setPhotoFilterType(old.intValue("filterType", 0));
    mColor1 = colourOr(old.dictionaryValue("color1"));
    mColor2 = colourOr(old.dictionaryValue("color2"));
    setStrength1(old.intValue("strength1", 50));
    setStrength2(old.intValue("strength2", 50));
    setBaseSaturation(old.intValue("baseSaturation", 0));
    settings().setInt("mode", old.intValue("mode", 0));
    // The older format has no polarizer or radial values, so they get fixed values and do not
    // depend on the file.
    setPolarizer(0);
    setRadialDirection(0);
    setRadialTransition(50);
    setRadialSize(50);
    auto position = std::make_unique<CXPresetPhotoFilter>();
    const int32_t angle = old.intValue("angle", 0);
    position->setAngle(angle);
    // The old point and angle become one distance: angle 0 with the point (30, 40) gives 30. The
    // point itself is used for nothing else, so xPosition and yPosition of the settings stay as
    // the table load left them.
    position->setDistance(
        projectedDistance(angle, old.intValue("xPosition", 0), old.intValue("yPosition", 0)));
    position->setTransition(old.intValue("transition", 50));
    // The custom slot takes it; without a list the position is the
    // filter's own.
    if (EEPreset* custom = presetFromIndex(customPresetIndex())) {
        setPresetData(custom);
        setSelectedPresetIndex(0);
        // The numbers are copied into the list's own entry, which is already the current preset;
        // the temporary position is freed on return.
        custom->copyValues(*position);
    } else {
        // Ownership of the position passes to the filter here, as there is no list entry to hold
        // it.
        setPresetData(std::move(position));
    }
    return kVXNoErr;
}

// The colours and the position are added here because the keyed values do not contain them.
CFRef<CFDictionaryRef> CXFilterDataPhotoFilter::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    out.setValue("color1", mColor1.presetData().get());
    out.setValue("color2", mColor2.presetData().get());
    if (position()) out.setValue("positionPreset", position()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// Colours go to the members, everything else in the table to the generic setter.
bool CXFilterDataPhotoFilter::setValue(const std::string& control, const VXVariant& value) {
    if (control == "color1" || control == "color2") {
        const VXColor* c = std::get_if<VXColor>(&value);
        if (!c) return false;
        (control == "color1" ? mColor1 : mColor2) = *c;
        return true;
    }
    // The position changes only through undo and redo.
    if (control == "positionPreset") return false;
    return CXFilterData::setValue(control, value);
}

// A position command holds list indexes, not values. Undo selects the old entry and does not touch
// the numbers in the custom slot.
bool CXFilterDataPhotoFilter::undo(const EEUndoCommand& command) {
    if (command.controlName() == "positionPreset")
        return selectPresetIndex(EEUndoCommand::intOf(command.oldValue()));
    return CXFilterData::undo(command);
}

// Unlike undo, redo may have to fill the custom slot, and it does so before the selection changes.
// Going from entry 3 to the custom slot copies the three numbers of entry 3 into it and then
// selects it. A missing target entry answers false and changes nothing.
bool CXFilterDataPhotoFilter::redo(const EEUndoCommand& command) {
    if (command.controlName() != "positionPreset") return CXFilterData::redo(command);
    const int32_t n = EEUndoCommand::intOf(command.newValue());
    const int32_t o = EEUndoCommand::intOf(command.oldValue());
    EEPreset* next = presetFromIndex(n);
    if (!next) return false;
    // The custom slot starts from the position that was current.
    if (n == customPresetIndex())
        if (EEPreset* previous = presetFromIndex(o)) next->copyValues(*previous);
    return selectPresetIndex(n);
}

// Compares what the given type uses and leaves out the rest. Type 0 needs only the common values,
// type 1 also the position, type 2 the second colour and strength too, and type 3 the radial
// values in place of the position.
bool CXFilterDataPhotoFilter::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataPhotoFilter*>(other);
    if (!o || photoFilterType() != o->photoFilterType() || getBlendOptions() != o->getBlendOptions())
        return false;
    // Positions are equal when their names are; a filter without a position counts as one with an
    // empty name.
    const auto names = [&] {
        const std::string a = position() ? position()->name() : std::string();
        const std::string b = o->position() ? o->position()->name() : std::string();
        return a == b;
    };
    const bool common = mColor1 == o->mColor1 && strength1() == o->strength1() &&
                        baseSaturation() == o->baseSaturation() && polarizer() == o->polarizer() &&
                        mode() == o->mode();
    switch (photoFilterType()) {
    case 0:
        return common;
    case 1:
        return common && names();
    case 2:
        return common && mColor2 == o->mColor2 && strength2() == o->strength2() && names();
    case 3:
        return common && radialTransition() == o->radialTransition() && radialSize() == o->radialSize() &&
               radialDirection() == o->radialDirection();
    // For a type outside 0 ... 3, equal type and blending are enough.
    default:
        return true;
    }
}

// Copies by key from the other filter's settings. The radial values are read with their own
// defaults, 50 for transition and size, because 0 would be wrong for a source without these keys.
void CXFilterDataPhotoFilter::copyFrom(const CXFilterDataPhotoFilter& other) {
    if (&other == this) return;
    for (const char* key : {"photoFilterType", "strength1", "strength2", "xPosition", "yPosition",
                            "polarizer", "baseSaturation", "mode"})
        settings().setInt(key, other.settings().intValue(key, 0));
    setRadialTransition(other.settings().intValue("radialTransition", 50));
    setRadialSize(other.settings().intValue("radialSize", 50));
    setRadialDirection(other.settings().intValue("radialDirection", 0));
    // The position is overwritten in place, so this filter keeps its own object and its list stays
    // intact. If either side has none, nothing is copied.
    if (position() && other.position()) position()->assign(*other.position());
}

// ---- tone enhancer -----------------------------------------------------------------------

namespace {
// The same factors as for the percent conversion: a slider at 100 is stored as 64 levels, and 64
// levels read back as 100.
const float kToStored = 255.0f / 398.4375f;
const float kToSlider = 398.4375f / 255.0f;
// Indexed by the curve's id, so the order must match the slots of mCurves.
const char* const kToneCurveKeys[4] = {"curveComposite", "curveRed", "curveGreen", "curveBlue"};
} // namespace

// The compression is flagged kNoDefault, so a reset does not store it. Until it is set, it reads
// as the 0 in this table.
CXFilterDataToneEnhancer::CXFilterDataToneEnhancer(const char* typeKey)
    : CXFilterData(typeKey, "Tone Enhancer", "filterToneEnhancer", "toneEnhancerVersion",
                   {i("brightness", 0), i("contrast", 0), b("autoContrast", true), i("blacks", 0),
                    i("whites", 0), i("shadows", 0), i("highlights", 0), i("localContrast", 20),
                    i("clarity", 0), i("compression", 0, CXFilterData::kAll | CXFilterData::kNoDefault),
                    i("channel", 0)}) {
    mExtraControls = {"curves"};
    for (int32_t c = 0; c < 4; ++c)
        mCurves[c] = straightCurve(c);
    // The working curve is an object of its own that starts as a copy of the composite curve, so
    // changing one does not change the other.
    mWorking = new VXBezierCurve(0, 210, 11);
    *mWorking = *mCurves[0];
}

// Each slot is cleared before its curve is released, so no pointer to a freed curve is left
// behind. The working curve has its own reference and is released separately.
CXFilterDataToneEnhancer::~CXFilterDataToneEnhancer() {
    for (VXBezierCurve*& c : mCurves)
        if (c) std::exchange(c, nullptr)->Release();
    if (mWorking) mWorking->Release();
}

// Switching on clears both flags; switching off leaves them as they are.
void CXFilterDataToneEnhancer::setAutoContrast(bool on) {
    settings().setBool("autoContrast", on);
    if (on) mFlag1 = mFlag2 = false;
}

// The stored blacks have the opposite sign of the slider, so the value is negated before scaling:
// -32 reads as 50. The clamp covers stored levels beyond 64.
int32_t CXFilterDataToneEnhancer::blacks() const {
    return std::clamp(int32_t(std::lroundf(kToSlider * float(-intKey("blacks")))), -100, 100);
}

int32_t CXFilterDataToneEnhancer::whites() const {
    return std::clamp(int32_t(std::lroundf(kToSlider * float(intKey("whites")))), -100, 100);
}

// Sets two things that must agree: the stored level and the black point per channel as a fraction
// of 255. A slider at -50 stores 32 and fills mBlack with 32 / 255, about 0.125. Writing the key
// directly would leave the fractions stale.
void CXFilterDataToneEnhancer::setBlacks(int32_t slider) {
    const int32_t stored = int32_t(std::lroundf(kToStored * float(-std::clamp(slider, -100, 100))));
    settings().setInt("blacks", stored);
    std::fill(std::begin(mBlack), std::end(mBlack), float(stored) / 255.0f);
}

// The white point moves down from 1 as the level rises: a slider at 50 stores 32 and fills mWhite
// with 1 - 32 / 255, about 0.875. At 0 it is exactly 1.
void CXFilterDataToneEnhancer::setWhites(int32_t slider) {
    const int32_t stored = int32_t(std::lroundf(kToStored * float(std::clamp(slider, -100, 100))));
    settings().setInt("whites", stored);
    std::fill(std::begin(mWhite), std::end(mWhite), 1.0f - float(stored) / 255.0f);
}

// Hands out the slot's own object without adding a reference, so the caller must not Release it.
// An index outside 0 ... 3 gives null.
VXBezierCurve* CXFilterDataToneEnhancer::curve(int32_t index) const {
    return index >= 0 && index < 4 ? mCurves[index] : nullptr;
}

// The id is set after the copy, so the slot keeps its own number whatever id the source had. The
// curves control finds its slot by that id, so a wrong one would send later edits to another
// channel.
bool CXFilterDataToneEnhancer::setCurve(int32_t index, const VXBezierCurve& c) {
    if (index < 0 || index >= 4) return false;
    if (mCurves[index] != &c) *mCurves[index] = c;
    mCurves[index]->setType(index);
    return true;
}

// The table has read the plain values; this brings the flags, the black and white points and the
// curves in line with the file.
VXResult CXFilterDataToneEnhancer::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    const bool autoOn = in.boolValue("autoContrast", true);
    // A file with automatic contrast off sets mFlag2 and leaves mFlag1 alone; with it on, or with
    // no such key, both are cleared.
    if (autoOn)
        mFlag1 = mFlag2 = false;
    else
        mFlag2 = true;
    // Stored levels pass through the slider scale (and its clamp).
    setBlacks(int32_t(std::lroundf(kToSlider * float(-in.intValue("blacks", 0)))));
    // Goes through the setter and not just the key, so that mWhite follows the loaded value. A
    // stored 80 becomes 125 on the slider, is cut to 100 and kept as 64.
    setWhites(int32_t(std::lroundf(kToSlider * float(in.intValue("whites", 0)))));
    for (int32_t c = 0; c < 4; ++c) {
        // A curve that fails to load becomes the straight line, so nothing of the previous
        // preset's curve remains. The id is set again afterwards in either case.
        if (mCurves[c]->initWithPresetData(in.dictionaryValue(kToneCurveKeys[c]))) mCurves[c]->setIdentity();
        mCurves[c]->setType(c);
    }
    *mWorking = *mCurves[0];
    return kVXNoErr;
}

// The four curves are objects beside the keyed values and are always written, including straight
// ones.
CFRef<CFDictionaryRef> CXFilterDataToneEnhancer::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    for (int32_t c = 0; c < 4; ++c) {
        CFRef<CFDictionaryRef> curve(mCurves[c]->presetData());
        out.setValue(kToneCurveKeys[c], curve.get());
    }
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

// Catches the controls whose change has more to update than one key: the contrast switch clears
// flags, blacks and whites refresh their points, and the curves are no key at all. The rest go to
// the generic setter.
bool CXFilterDataToneEnhancer::setValue(const std::string& control, const VXVariant& value) {
    const int32_t* n = std::get_if<int32_t>(&value);
    if (control == "autoContrast") {
        const bool* on = std::get_if<bool>(&value);
        if (!on) return false;
        setAutoContrast(*on);
        return true;
    }
    if (control == "blacks" || control == "whites") {
        if (!n) return false;
        control == "blacks" ? setBlacks(*n) : setWhites(*n);
        return true;
    }
    if (control == "curves") {
        // A curve of an id without a slot changes nothing.
        const VXBezierCurve* const* c = std::get_if<const VXBezierCurve*>(&value);
        return c && *c && setCurve((*c)->type(), **c);
    }
    return CXFilterData::setValue(control, value);
}

// The six tone sliders count only with automatic contrast off. The curves are compared by content,
// not by pointer, and the selected channel is left out, as it does not enter the comparison.
bool CXFilterDataToneEnhancer::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataToneEnhancer*>(other);
    if (!o || localContrast() != o->localContrast() || autoContrast() != o->autoContrast()) return false;
    if (!autoContrast() &&
        (blacks() != o->blacks() || whites() != o->whites() || brightness() != o->brightness() ||
         contrast() != o->contrast() || shadows() != o->shadows() || highlights() != o->highlights()))
        return false;
    if (clarity() != o->clarity() || compression() != o->compression()) return false;
    for (int32_t c = 0; c < 4; ++c)
        if (*mCurves[c] != *o->mCurves[c]) return false;
    return getBlendOptions() == o->getBlendOptions();
}

// Writes 768 floats: the composite curve three times, once for each channel.
void CXFilterDataToneEnhancer::masterCurveTables(float* out) const {
    CXCurves::masterCurveTables(mCurves, out);
}
void CXFilterDataToneEnhancer::channelCurveTables(float* out) const {
    CXCurves::channelCurveTables(mCurves, out);
}

// ---- curve tables --------------------------------------------------------------------------

namespace {
// 256 entries of a curve, output up (the curves' y axis points down).
void curveTable(const VXBezierCurve* curve, float* out) {
    // Without a curve the table is a straight ramp made directly at 256 entries.
    const int32_t n = curve ? curve->gridSize() : 256;
    // At least two samples, since the ramp below divides by the size minus one.
    std::vector<float> samples(size_t(std::max(n, 2)));
    if (curve) {
        curve->getSamples(int32_t(samples.size()), samples.data());
        // With y pointing down, the straight line samples from 1 to 0; turned over it runs from 0
        // to 1, the order the effects expect.
        for (float& v : samples)
            v = 1.0f - v;
    } else {
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = float(i) / float(samples.size() - 1);
    }
    // Brings the curve's grid, 210 units for the curves made here, to the 256 entries of the
    // result.
    VXEffectsResizeCurve(samples.data(), int32_t(samples.size()), out, 256);
}
} // namespace

// The three channel tables lie one after another at 0, 256 and 512. The master curve is the same
// for all, so it is sampled once and copied twice. A null array gives a straight ramp.
void CXCurves::masterCurveTables(VXBezierCurve* const curves[4], float* out) {
    if (!out) return;
    curveTable(curves ? curves[0] : nullptr, out);
    std::copy(out, out + 256, out + 256);
    std::copy(out, out + 256, out + 512);
}

// Slots 1 to 3 go to offsets 0, 256 and 512. Slot 0 is skipped, as it is the master curve.
void CXCurves::channelCurveTables(VXBezierCurve* const curves[4], float* out) {
    if (!out) return;
    for (int32_t c = 0; c < 3; ++c)
        curveTable(curves ? curves[c + 1] : nullptr, out + 256 * c);
}

// Builds the master and the channel tables and joins them to one table per channel, so a pixel
// needs a single lookup. A missing output is logged and returned as an error, whereas the two
// functions above just return.
VXResult CXCurves::combinedCurveTables(VXBezierCurve* const curves[4], float* out) {
    if (!out) return VX_LOG_EVENT(kVXErrBadArgument);
    float master[768], channels[768];
    masterCurveTables(curves, master);
    channelCurveTables(curves, channels);
    const VXResult err = VXEffectsConcatCurves(master, channels, out, 256, 3);
    // A cancelled run is no error to report, so it is passed back without a log entry.
    if (err && err != kVXErrCancelled) VX_LOG_EVENT(err);
    return err;
}

// ---- texturizer -------------------------------------------------------------------------------

KMFAssetCollection* acquireTextureCollection() {
    // Null when there is no asset manager; the texturizer copes with that by skipping its lookups.
    // A collection obtained here is given back through releaseTextureCollection.
    KMFAssetMgr* manager = KMFAssetMgr::applicationManager();
    return manager ? manager->copyTextures() : nullptr;
}

// The collection goes back to the manager it came from. If the manager no longer exists, the
// reference is dropped directly, so it does not leak. Null is allowed.
void releaseTextureCollection(KMFAssetCollection* collection) {
    if (!collection) return;
    if (KMFAssetMgr* manager = KMFAssetMgr::applicationManager())
        manager->releaseTextures(collection);
    else
        collection->Release();
}

namespace {
const QString kTexturesKind = QStringLiteral("Textures");
// The settings hold untranslated names, while the collection is searched by translated ones. Each
// name has to pass through here on the way to the collection and through stored() on the way back;
// otherwise a preset would work in one language only.
QString shown(const std::string& stored) {
    return KMFAssetNames::translateAssetString(QString::fromStdString(stored), kTexturesKind);
}
std::string stored(const QString& text) {
    return KMFAssetNames::untranslateAssetString(text, kTexturesKind).toStdString();
}
// Releases the asset at the end of the scope, whichever way that is left, and accepts null. It
// must not be copied, since each copy would release the same reference.
struct AssetHold {
    KMFAsset* a;
    ~AssetHold() {
        if (a) a->Release();
    }
};
} // namespace

// Category, file and the user flag are kNoDefault, so a reset keeps the chosen texture. The user
// flag also lacks the look, set and control flags: it changes with the category and is neither
// compared nor settable alone.
CXFilterDataTexturizer::CXFilterDataTexturizer(const char* typeKey)
    : CXFilterData(typeKey, "Texturizer", "filterTexturizer", "texturizerVersion",
                   {s("textureCategory", "", kLook | kSet | kControl | kNoDefault),
                    s("textureFile", "", kLook | kSet | kControl | kNoDefault),
                    i("textureUser", 0, kNoDefault), code("mode", cxCode("over")), i("strength", 80),
                    i("scale", 0), i("hue", 0), i("saturation", 0), i("lightness", 0), i("rotation", 0),
                    b("flipHorizontal", false), b("flipVertical", false)}) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mCollection = acquireTextureCollection();
    // Needs the collection from the line above. With no stored names yet, it chooses the first
    // texture available.
    validateTextureSelection();
}

CXFilterDataTexturizer::~CXFilterDataTexturizer() {
    releaseTextureImages();
    releaseTextureCollection(mCollection);
}

// The caller owns the returned reference; the callers here keep it in an AssetHold. Null means
// that there is no collection or that it has no such texture.
KMFAsset* CXFilterDataTexturizer::selectedItemCopy() const {
    if (!mCollection) return nullptr;
    return mCollection->itemWithCategoryCopy(shown(textureCategory()), shown(textureFile()),
                                             textureUser() != 0);
}

// Choosing another category also chooses its first texture, since the old file name belongs to the
// old category. A caller who wants a certain file must set it after this call. The same name again
// keeps the file, though the user flag is still stored.
void CXFilterDataTexturizer::setTextureCategory(const std::string& name, bool user) {
    const std::string previous = textureCategory();
    settings().setString("textureCategory", name);
    settings().setInt("textureUser", user ? 1 : 0);
    if (name == previous) return;
    std::string first;
    if (mCollection) first = stored(mCollection->firstItemNameInCategory(shown(name), user));
    releaseTextureImages();
    setTextureFile(first);
}

// The loaded images belong to the old file, so they are dropped when the name changes and kept
// when it does not.
void CXFilterDataTexturizer::setTextureFile(const std::string& name) {
    const std::string previous = textureFile();
    settings().setString("textureFile", name);
    if (name != previous) releaseTextureImages();
}

// Leaves a selection alone that the collection can find. Otherwise it takes the first texture of
// the first category that has one, and if there is none, the names stay as they are.
void CXFilterDataTexturizer::validateTextureSelection() {
    if (!mCollection) return;
    AssetHold item{selectedItemCopy()};
    if (item.a) return;
    AssetHold first{mCollection->firstCategoryWithItemCopy()};
    if (!first.a) return;
    setTextureCategory(stored(first.a->parentDisplayName()), first.a->user());
    // Set after the category, which has just put its own first file here.
    setTextureFile(stored(first.a->displayName()));
}

// For when the set of textures has changed: the old collection is given back, a new one taken, and
// a selection that vanished is replaced. The mutex is recursive because the calls below may lock
// it again when they drop images. The filter keeps ownership of the result.
KMFAssetCollection* CXFilterDataTexturizer::reloadTextureCollection() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    releaseTextureCollection(mCollection);
    mCollection = acquireTextureCollection();
    validateTextureSelection();
    return mCollection;
}

// Only the filter's own references are dropped; a caller still holding an image from textureImage
// can go on using it.
void CXFilterDataTexturizer::releaseTextureImages() {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    mStandard.reset();
    mSmall.reset();
}

// Levels up to 2 use the standard image, higher ones the small one. Each is made once and kept
// until the selection changes. If the texture cannot be found, both images are dropped, so no
// picture of an earlier choice remains.
void CXFilterDataTexturizer::loadTextureImage(int32_t level) {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    AssetHold item{selectedItemCopy()};
    if (!item.a) {
        mStandard.reset();
        mSmall.reset();
        return;
    }
    if (level <= 2 && !mStandard) mStandard = std::make_shared<const QImage>(item.a->createStandardImage());
    if (level > 2 && !mSmall) mSmall = std::make_shared<const QImage>(item.a->createSmallImage());
}

// Does not load anything: the result is null until loadTextureImage has run for the same group of
// levels. Sharing the pointer keeps the image alive even if the selection changes on another
// thread.
std::shared_ptr<const QImage> CXFilterDataTexturizer::textureImage(int32_t level) const {
    std::lock_guard<std::recursive_mutex> lock(mMutex);
    return level < 3 ? mStandard : mSmall;
}

// An unknown category gives 0, the first entry, so a list always has something to show. The same
// holds for the item index below.
int32_t CXFilterDataTexturizer::textureCategoryIndex() const {
    if (!mCollection) return 0;
    return std::max(0, mCollection->categoryIndex(shown(textureCategory()), textureUser() != 0));
}

int32_t CXFilterDataTexturizer::textureItemIndex() const {
    if (!mCollection) return 0;
    return std::max(
        0, mCollection->itemIndex(shown(textureCategory()), shown(textureFile()), textureUser() != 0));
}

// A file without a version key counts as version 0 and is read in the older way. The first
// available texture is found beforehand and stands in for names that the file lacks.
VXResult CXFilterDataTexturizer::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    const int32_t version = in.intValue("texturizerVersion", 0);
    std::string fallbackCategory, fallbackFile;
    bool fallbackUser = false;
    {
        // The inner block lets go of the asset as soon as its names are copied.
        AssetHold first{mCollection ? mCollection->firstCategoryWithItemCopy() : nullptr};
        if (first.a) {
            fallbackCategory = stored(first.a->parentDisplayName());
            fallbackFile = stored(first.a->displayName());
            fallbackUser = first.a->user();
        }
    }
    // The table loaded the names as stored: start the selection afresh.
    settings().setString("textureCategory", "");
    // With both names empty, the setters below see a change even if the file names the texture
    // already in use. Without this, setTextureCategory could return early and images of the
    // previous texture could stay.
    settings().setString("textureFile", "");
    if (version < 2) {
        // Older files name the texture by its file alone ("Canvas 02.jpg"):
        // its name is looked up in whichever category holds it. A name that
        // is empty, or splits into nothing, takes the fallback.
        const std::string name = beforeDot(in.stringValue("textureFile", fallbackFile));
        // An empty name is not searched for; the null result leads to the fallback.
        AssetHold found{name.empty() || !mCollection ? nullptr
                                                     : mCollection->firstItemWithNameCopy(shown(name))};
        const std::string category = found.a ? stored(found.a->parentDisplayName()) : std::string();
        if (category.empty()) {
            setTextureCategory(fallbackCategory, fallbackUser);
            setTextureFile(fallbackFile);
        } else {
            // Category first, then the file: the category setter selects the first texture of the
            // category, and the file name then replaces it.
            setTextureCategory(category, found.a->user());
            setTextureFile(name);
        }
    } else {
        // Current files keep their names, also ones the collection lacks.
        setTextureCategory(in.stringValue("textureCategory", fallbackCategory),
                           in.intValue("textureUser", fallbackUser ? 1 : 0) != 0);
        // Follows the category for the same reason.
        setTextureFile(in.stringValue("textureFile", fallbackFile));
    }
    return kVXNoErr;
}

// The category arrives as a descriptor, because a name alone does not say whether a user's or a
// supplied category is meant. Both controls go through the setters, so the images are dropped when
// the texture changes.
bool CXFilterDataTexturizer::setValue(const std::string& control, const VXVariant& value) {
    if (control == "textureCategory") {
        const KMFAssetDesc* d = std::get_if<KMFAssetDesc>(&value);
        if (!d) return false;
        setTextureCategory(d->category, d->user);
        return true;
    }
    if (control == "textureFile") {
        const std::string* name = std::get_if<std::string>(&value);
        if (!name) return false;
        setTextureFile(*name);
        return true;
    }
    return CXFilterData::setValue(control, value);
}

// Category, file and the other kLook values are compared by the table; the cast only makes sure of
// the type.
bool CXFilterDataTexturizer::isEqual(const CXFilterData* other) const {
    return dynamic_cast<const CXFilterDataTexturizer*>(other) && CXFilterData::isEqual(other);
}

// ---- factory ----------------------------------------------------------------------------------

CXFilterData* CXFilterDataPresetFactory::newFilterData(int32_t typeID) {
    const char* key = kTypeKeyName;
    // The caller owns the new object. The numbers have gaps: 7 and 8, for instance, have no type
    // here and give null, as does any other unknown number. Each case stands for a fixed type, so
    // a new filter needs a new number, not one in use.
    switch (typeID) {
    case 2:
        return new CXFilterDataAntique(key);
    case 3:
        return new CXFilterDataBlackWhite(key);
    case 4:
        return new CXFilterDataBleachBypass(key);
    case 5:
        return new CXFilterDataBlur(key);
    case 6:
        return new CXFilterDataBorders(key);
    case 9:
        return new CXFilterDataColorEnhancer(key);
    case 10:
        return new CXFilterDataCrossProcess(key);
    case 11:
        return new CXFilterDataClarity(key);
    case 12:
        return new CXFilterDataGlow(key);
    case 13:
        return new CXFilterDataGrunge(key);
    case 14:
        return new CXFilterDataHDRLook(key);
    case 15:
        return new CXFilterDataLensBlur(key);
    case 16:
        return new CXFilterDataLensFlare(key);
    case 17:
        return new CXFilterDataNoiseReduction(key);
    case 18:
        return new CXFilterDataPhotoFilter(key);
    case 19:
        return new CXFilterDataPortraitEnhancer(key);
    case 20:
        return new CXFilterDataSharpening(key);
    case 21:
        return new CXFilterDataDuotone(key);
    case 22:
        return new CXFilterDataSunshine(key);
    case 23:
        return new CXFilterDataTexturizer(key);
    case 24:
        return new CXFilterDataToneEnhancer(key);
    case 25:
        return new CXFilterDataVignette(key);
    case 26:
        return new CXFilterDataVintage(key);
    case 1000:
        return new CXFilterDataMasterOpacity(key);
    default:
        return nullptr;
    }
}

// Takes ownership of the new filter data. For an unknown type number the result is an empty
// pointer, which the caller has to check.
std::unique_ptr<VXPreset> CXFilterDataPresetFactory::createPreset() const {
    return std::unique_ptr<VXPreset>(newFilterData(mTypeID));
}
