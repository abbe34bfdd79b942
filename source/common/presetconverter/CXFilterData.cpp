#include "CXFilterData.h"

#include <algorithm>
#include <cmath>

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"

namespace {

constexpr int32_t kCurrentVersion = 8;
constexpr const char* kTypeKeyName = "filterType";

using K = CXFilterData::Key;
K i(const char* key, int32_t def, bool look = true) {
    return K{key, CXFilterData::kInt, double(def), nullptr, VXColor{}, look};
}
K f(const char* key, double def, bool look = true) {
    return K{key, CXFilterData::kFloat, def, nullptr, VXColor{}, look};
}
K b(const char* key, bool def, bool look = true) {
    return K{key, CXFilterData::kBool, def ? 1.0 : 0.0, nullptr, VXColor{}, look};
}
K s(const char* key, const char* def, bool look = true) {
    return K{key, CXFilterData::kString, 0, def, VXColor{}, look};
}
K code(const char* key, uint32_t def, bool look = true) {
    return K{key, CXFilterData::kCode, double(def), nullptr, VXColor{}, look};
}
K color(const char* key, VXColor def, bool look = true) {
    return K{key, CXFilterData::kColor, 0, nullptr, def, look};
}

// Halves away from zero, in single precision as the older product did.
int32_t roundF(float v) {
    return int32_t(std::lroundf(v));
}
// 64 levels are 100 %: the factors are these quotients in single precision.
const float kLevelsToPercent = 398.4375f / 255.0f;
const float kPercentToLevels = 255.0f / 398.4375f;

// Keeps the part before the first full stop ("Fine 400.tif" -> "Fine 400").
std::string beforeDot(const std::string& text) {
    const size_t dot = text.find('.');
    return dot == std::string::npos ? text : text.substr(0, dot);
}

} // namespace

int32_t CXFilterData::levelsToPercent(int32_t levels) {
    return std::clamp(roundF(kLevelsToPercent * float(levels)), -100, 100);
}
int32_t CXFilterData::percentToLevels(int32_t percent) {
    return roundF(kPercentToLevels * float(std::clamp(percent, -100, 100)));
}

// ---- toner and curves -------------------------------------------------------------

CXPresetToner::CXPresetToner() {
    setHighlightAmount(100);
    setShadowAmount(100);
    setBalance(50);
    setTonerBlendMode(int32_t(cxCode("norm")));
}

CXPresetToner::CXPresetToner(CFDictionaryRef dict) {
    if (dict && CFGetTypeID(dict) == CFDictionaryGetTypeID()) VXPreset::initWithPresetData(dict);
    const VXPresetData in(dict);
    setHighlightAmount(in.intValue("highlightAmount", 100));
    setShadowAmount(in.intValue("shadowAmount", 100));
    setBalance(in.intValue("balance", 50));
    setTonerBlendMode(in.intValue("tonerBlendMode", int32_t(cxCode("norm"))));
    mHighlight = VXColor::fromPresetData(in.dictionaryValue("highlightColor"), mHighlight);
    mShadow = VXColor::fromPresetData(in.dictionaryValue("shadowColor"), mShadow);
}

void CXPresetToner::copyValuesFrom(const EEPreset& other) {
    if (&other == this) return;
    const auto* t = dynamic_cast<const CXPresetToner*>(&other);
    if (!t) return;
    setHighlightAmount(t->highlightAmount());
    setShadowAmount(t->shadowAmount());
    setBalance(t->balance());
    setTonerBlendMode(t->tonerBlendMode());
    mHighlight = t->mHighlight;
    mShadow = t->mShadow;
}

bool CXPresetToner::supportsControl(const std::string& c) const {
    return c == "highlightAmount" || c == "shadowAmount" || c == "balance" || c == "tonerBlendMode" ||
           c == "highlightColor" || c == "shadowColor";
}

CFRef<CFDictionaryRef> CXPresetToner::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setInt(kVersionKey, kCurrentVersion);
    out.setValue("highlightColor", mHighlight.presetData().get());
    out.setValue("shadowColor", mShadow.presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

CXPresetCurves::CXPresetCurves() {
    for (int32_t c = 0; c < 4; ++c)
        mCurves[c] = new VXBezierCurve(c, 210, 11);
    data().setInt("channel", 0);
}

CXPresetCurves::CXPresetCurves(CFDictionaryRef dict) : CXPresetCurves() {
    if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return;
    VXPreset::initWithPresetData(dict);
    const VXPresetData in(dict);
    data().setInt("channel", in.intValue("channel", 0));
    for (int32_t c = 0; c < 4; ++c)
        if (CFDictionaryRef curve = in.dictionaryValue(kKeys[c])) {
            // A malformed curve keeps the identity.
            if (mCurves[c]->initWithPresetData(curve)) mCurves[c]->setIdentity();
        }
}

CXPresetCurves::~CXPresetCurves() {
    for (VXBezierCurve* c : mCurves)
        if (c) c->Release();
}

void CXPresetCurves::copyCurvesFrom(const CXPresetCurves& other) {
    if (&other == this) return;
    for (int32_t c = 0; c < 4; ++c) {
        if (other.mCurves[c]) other.mCurves[c]->AddRef();
        if (mCurves[c]) mCurves[c]->Release();
        mCurves[c] = other.mCurves[c];
    }
}

void CXPresetCurves::copyValuesFrom(const EEPreset& other) {
    if (const auto* c = dynamic_cast<const CXPresetCurves*>(&other)) copyCurvesFrom(*c);
}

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

// ---- base ---------------------------------------------------------------------

CXFilterData::CXFilterData(const char* typeKey, const char* displayName, const char* filterID,
                           const char* versionKey, std::vector<Key> keys)
    : EEFilterData(typeKey), mDisplayName(displayName), mVersionKey(versionKey ? versionKey : ""),
      mKeys(std::move(keys)) {
    setName(mDisplayName);
    setPresetDisplayName(mDisplayName);
    setFilterDataID(filterID);
    resetDefaults();
}

void CXFilterData::resetDefaults() {
    for (const Key& k : mKeys) {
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

const CXFilterData::Key* CXFilterData::keySpec(const char* key) const {
    for (const Key& k : mKeys)
        if (std::string_view(k.key) == key) return &k;
    return nullptr;
}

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

void CXFilterData::loadKey(const Key& k, const VXPresetData& in) {
    switch (k.kind) {
    case kInt:
        settings().setInt(k.key, in.intValue(k.key, int32_t(int64_t(k.number))));
        break;
    case kCode: {
        // Codes are four bytes: stored as unsigned numbers by some writers.
        const double v = in.doubleValue(k.key, k.number);
        settings().setInt(k.key, v >= -2147483648.0 && v <= 4294967295.0 ? int32_t(uint32_t(int64_t(v)))
                                                                         : int32_t(int64_t(k.number)));
        break;
    }
    case kFloat: {
        const float v = in.floatValue(k.key, float(k.number));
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
        settings().setValue(k.key,
                            VXColor::fromPresetData(in.dictionaryValue(k.key), k.color).presetData().get());
        break;
    }
}

VXResult CXFilterData::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = EEFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    std::string name = in.stringValue("presetDisplayName");
    if (name.empty()) name = in.stringValue(VXPreset::kNameKey);
    setPresetDisplayName(name);
    for (const Key& k : mKeys)
        loadKey(k, in);
    return kVXNoErr;
}

CFRef<CFDictionaryRef> CXFilterData::presetData() const {
    CFRef<CFDictionaryRef> base = EEFilterData::presetData();
    if (mVersionKey.empty()) return base;
    VXPresetData out(base.get());
    out.setInt(mVersionKey.c_str(), kCurrentVersion);
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

bool CXFilterData::setValue(const std::string& control, const VXVariant& value) {
    const Key* k = keySpec(control.c_str());
    if (!k) return false;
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

bool CXFilterData::supportsControl(const std::string& control) const {
    return keySpec(control.c_str()) != nullptr;
}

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

bool CXFilterData::isEqual(const CXFilterData* other) const {
    if (!other || other->filterDataID() != filterDataID() || mKeys.empty()) return false;
    for (const Key& k : mKeys)
        if (k.look && !sameKey(k, *other)) return false;
    const EEPreset* mine = data();
    const EEPreset* theirs = other->data();
    if ((mine == nullptr) != (theirs == nullptr)) return false;
    if (mine && mine->name() != theirs->name()) return false;
    return getBlendOptions() == other->getBlendOptions();
}

CXFilterDataPlain::CXFilterDataPlain(const char* typeKey, const char* displayName, const char* filterID)
    : CXFilterData(typeKey, displayName, filterID, nullptr, {}) {}

// ---- black and white ------------------------------------------------------------

namespace {
const char* const kResponseKeys[6] = {"colorResponseRed",  "colorResponseYellow", "colorResponseGreen",
                                      "colorResponseAqua", "colorResponseBlue",   "colorResponseMagenta"};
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

CXFilterDataBlackWhite::CXFilterDataBlackWhite(const char* typeKey)
    : CXFilterData(typeKey, "Black & White", "filterBlackWhite", "blackWhiteVersion", blackWhiteKeys()) {
    setPresetData(std::make_unique<CXPresetToner>());
}

int32_t CXFilterDataBlackWhite::colorResponse(int32_t index) const {
    return index >= 0 && index < 6 ? intKey(kResponseKeys[index]) : 0;
}

int32_t CXFilterDataBlackWhite::whites() const {
    return levelsToPercent(intKey("whites"));
}
int32_t CXFilterDataBlackWhite::blacks() const {
    return levelsToPercent(-intKey("blacks"));
}
void CXFilterDataBlackWhite::setWhites(int32_t percent) {
    settings().setInt("whites", percentToLevels(percent));
}
void CXFilterDataBlackWhite::setBlacks(int32_t percent) {
    settings().setInt("blacks", percentToLevels(-std::clamp(percent, -100, 100)));
}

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

VXResult CXFilterDataBlackWhite::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    const int32_t version = in.intValue("blackWhiteVersion", kCurrentVersion);
    settings().setString("grain", beforeDot(in.stringValue("grain", "None")));
    auto toner = std::make_unique<CXPresetToner>();
    if (version >= kCurrentVersion) {
        // Levels pass through their percent form and its clamp.
        setWhites(roundF(kLevelsToPercent * float(in.intValue("whites", 0))));
        setBlacks(roundF(kLevelsToPercent * float(-in.intValue("blacks", 0))));
        if (CFDictionaryRef t = in.dictionaryValue("tonerPreset")) toner = std::make_unique<CXPresetToner>(t);
    } else {
        // The first generation: a colour filter, a contrast, a grain and one
        // toner colour for both ends.
        settings().setInt("filter", in.intValue("colorFilter", 100));
        settings().setBool("autoContrast", false);
        settings().setInt("blacks", 0);
        settings().setInt("whites", 0);
        settings().setInt("detail", 0);
        settings().setInt("grainSize", 100);
        for (const char* key : {"brightness", "highlights", "shadows", "conversionMode"})
            settings().setInt(key, 0);
        settings().setBool("colorResponseAutoMix", false);
        for (const char* r : kResponseKeys)
            settings().setInt(r, 0);
        const int32_t strength = in.intValue("tonerStrength", 0);
        const VXColor c = VXColor::fromPresetData(in.dictionaryValue("tonerColor"));
        toner->setHighlightColor(c);
        toner->setShadowColor(c);
        toner->setHighlightAmount(strength);
        toner->setShadowAmount(strength);
        toner->setBalance(50);
        toner->setTonerBlendMode(int32_t(cxCode("colr")));
    }
    setPresetData(std::move(toner));
    return kVXNoErr;
}

CFRef<CFDictionaryRef> CXFilterDataBlackWhite::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (toner()) out.setValue("tonerPreset", toner()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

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

bool CXFilterDataBlackWhite::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataBlackWhite*>(other);
    if (!o || conversionMode() != o->conversionMode()) return false;
    if (conversionMode() == 1) {
        if (colorResponseAutoMix() != o->colorResponseAutoMix()) return false;
        if (!colorResponseAutoMix())
            for (int32_t r = 0; r < 6; ++r)
                if (colorResponse(r) != o->colorResponse(r)) return false;
    } else if (filter() != o->filter()) {
        return false;
    }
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
    setPresetData(std::make_unique<CXPresetToner>());
}

VXResult CXFilterDataAntique::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (CFDictionaryRef t = in.dictionaryValue("antiqueColor"))
        setPresetData(std::make_unique<CXPresetToner>(t));
    return kVXNoErr;
}

CFRef<CFDictionaryRef> CXFilterDataAntique::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (toner()) out.setValue("antiqueColor", toner()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

CXFilterDataCrossProcess::CXFilterDataCrossProcess(const char* typeKey)
    : CXFilterData(typeKey, "Cross Process", "filterCrossProcess", "crossProcessVersion",
                   {i("crossProcessAmount", 50), i("crossProcessBrightness", 0), i("crossProcessContrast", 0),
                    i("crossProcessSaturation", 0)}) {
    setPresetData(std::make_unique<CXPresetCurves>());
}

VXResult CXFilterDataCrossProcess::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (CFDictionaryRef st = in.dictionaryValue("crossProcessStyle"))
        setPresetData(std::make_unique<CXPresetCurves>(st));
    return kVXNoErr;
}

CFRef<CFDictionaryRef> CXFilterDataCrossProcess::presetData() const {
    CFRef<CFDictionaryRef> base = CXFilterData::presetData();
    VXPresetData out(base.get());
    if (style()) out.setValue("crossProcessStyle", style()->presetData().get());
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

CXFilterDataColorEnhancer::CXFilterDataColorEnhancer(const char* typeKey)
    : CXFilterData(typeKey, "Color Enhancer", "filterColorEnhancer", "colorEnhancerVersion",
                   {i("temperature", 0), i("tint", 0), i("vibrance", 0), b("protectSkin", false),
                    i("highlights", 0), i("shadows", 0), i("colorRange", 8), b("autoCast", false)}) {}

VXResult CXFilterDataColorEnhancer::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    mArrays = VXPresetData(file);
    return kVXNoErr;
}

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

VXResult CXFilterDataBorders::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (in.intValue("bordersVersion", 0) < 2)
        settings().setString("borderFile", beforeDot(stringKey("borderFile")));
    return kVXNoErr;
}

CXFilterDataClarity::CXFilterDataClarity(const char* typeKey)
    : CXFilterData(typeKey, "Dynamic Contrast", "filterClarity", "dynamicContrastVersion",
                   {i("contrastMicro", 0), i("contrastMedium", 0), i("contrastLarge", 0), i("highlights", 0),
                    i("shadows", 0), i("vibrance", 0), i("whites", 0), i("blacks", 0),
                    b("autoContrast", true)}) {}

VXResult CXFilterDataClarity::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    setWhites(levelsToPercent(intKey("whites")));
    setBlacks(levelsToPercent(-intKey("blacks")));
    return kVXNoErr;
}

bool CXFilterDataClarity::isEqual(const CXFilterData* other) const {
    const auto* o = dynamic_cast<const CXFilterDataClarity*>(other);
    if (!o) return false;
    for (const char* k : {"contrastMicro", "contrastMedium", "contrastLarge", "highlights", "shadows"})
        if (intKey(k) != o->intKey(k)) return false;
    if (boolKey("autoContrast") != o->boolKey("autoContrast")) return false;
    if (!boolKey("autoContrast") && (whites() != o->whites() || blacks() != o->blacks())) return false;
    return intKey("vibrance") == o->intKey("vibrance") && getBlendOptions() == o->getBlendOptions();
}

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

CXFilterDataLensBlur::CXFilterDataLensBlur(const char* typeKey)
    : CXFilterData(typeKey, "Lens Blur", "filterLensBlur", "lensblurVersion",
                   {i("motionType", 0), i("motionAmount", 0), i("filmGrain", 0), i("contrast", 0),
                    i("brightness", 0), i("blooming", 100), i("sides", 9), i("radius", 15),
                    i("opticQuality", 0), i("curvature", 0), i("linearAngle", 0)}) {}

CXFilterDataDuotone::CXFilterDataDuotone(const char* typeKey)
    : CXFilterData(typeKey, "Split Tone", "filterDuotone", "duotoneVersion",
                   {i("highlightAmount", 50), i("shadowAmount", 50), i("balance", 50),
                    code("mode", cxCode("colr")),
                    color("highlightColor", VXColor::fromRGBA8(255, 255, 255, 255)),
                    color("shadowColor", VXColor::fromRGBA8(0, 0, 0, 255))}) {}

VXResult CXFilterDataDuotone::initWithPresetData(CFDictionaryRef file) {
    if (VXResult err = CXFilterData::initWithPresetData(file)) return err;
    const VXPresetData in(file);
    if (in.intValue("duotoneVersion", -1) >= 8) return kVXNoErr;
    const VXPresetData old(in.dictionaryValue("duotoneData"));
    const int32_t strength = old.intValue("strength", 50);
    settings().setInt("highlightAmount", strength);
    settings().setInt("shadowAmount", strength);
    settings().setInt("balance", old.intValue("midpoint", 50));
    const double mode = old.doubleValue("mode", double(cxCode("colr")));
    settings().setInt("mode",
                      mode >= 0 && mode <= 4294967295.0 ? int32_t(uint32_t(mode)) : int32_t(cxCode("colr")));
    for (const char* key : {"highlightColor", "shadowColor"})
        if (CFDictionaryRef c = old.dictionaryValue(key))
            settings().setValue(key, VXColor::fromPresetData(c, colorKey(key)).presetData().get());
    return kVXNoErr;
}

CXFilterDataVignette::CXFilterDataVignette(const char* typeKey)
    : CXFilterData(typeKey, "Vignette", "filterVignette", "vignetteVersion",
                   {i("roundness", 0), i("feather", 50), i("mode", 0), f("brightness", -50.0),
                    f("midPoint", 50.0), f("bugXPos", 0.5), f("bugYPos", 0.5)}) {}

// ---- factory --------------------------------------------------------------------

CXFilterData* CXFilterDataPresetFactory::newFilterData() const {
    const char* key = kTypeKeyName;
    switch (mTypeID) {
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
        return new CXFilterDataPlain(key, "Lens Flare", "filterLensFlare");
    case 17:
        return new CXFilterDataPlain(key, "Noise Reduction", "filterNoiseReduction");
    case 18:
        return new CXFilterDataPlain(key, "Photo Filter", "filterPhotoFilter");
    case 19:
        return new CXFilterDataPlain(key, "Portrait Enhancer", "filterPortraitEnhancer");
    case 20:
        return new CXFilterDataPlain(key, "Sharpening", "filterSharpening");
    case 21:
        return new CXFilterDataDuotone(key);
    case 22:
        return new CXFilterDataPlain(key, "Sunshine", "filterSunshine");
    case 23:
        return new CXFilterDataPlain(key, "Texturizer", "filterTexturizer");
    case 24:
        return new CXFilterDataPlain(key, "Tone Enhancer", "filterToneEnhancer");
    case 25:
        return new CXFilterDataVignette(key);
    case 26:
        return new CXFilterDataPlain(key, "Vintage", "filterVintage");
    case 1000:
        return new CXFilterDataPlain(key, "Master Opacity", "filterMasterOpacity");
    default:
        return nullptr;
    }
}
