// The filters' setters that take a value in the unit older presets give it
// (as the preset converter hands it over) and store it in the unit of the
// filter's own key. Every such conversion is a row of one table.

#include <algorithm>
#include <cmath>

#include "VXCoreStackCF.h"
#include "vx/framework/VXCoreFilter.h"
#include "vx/framework/VXCoreFilterLooks.h"

using namespace vxstackcf;

namespace {

struct Unit {
    const char* key;
    double factor;        // stored = given * factor
    bool raisedToMinimum; // below the key's minimum (or NaN): the minimum
};

constexpr Unit kUnits[] = {
    {"LensFlareEffectSize", 0.01, false},         // 0 ... 100 to a fraction
    {"LensFlareAmount1", 0.01, false},            // 0 ... 100 to a fraction
    {"UnsharpMaskStrength", 100.0, false},        // a share of one to per cent
    {"UnsharpMaskThreshold", 64.0, false},        // levels / 64 to levels
    {"UnsharpMaskRadius", 1.0, true},             // pixels
    {"SharpenProgressiveSmoothing", 64.0, false}, // levels / 64 to levels
    {"ProtectColorsProtectDarks", 0.64, false},   // a share to the pane's 0 ... 0.64
    {"ProtectColorsProtectLites", 0.64, false},   // a share to the pane's 0 ... 0.64
};

// The minimum the filter's description gives `key`, or none.
bool minimumOf(const VXCoreFilter& f, const char* key, double* out) {
    CFDictionaryRef desc = f.description();
    CFArrayRef specs = desc ? CFArrayRef(get(desc, "FilterParams")) : nullptr;
    for (CFIndex i = 0, n = specs ? CFArrayGetCount(specs) : 0; i < n; ++i) {
        CFDictionaryRef spec = CFDictionaryRef(CFArrayGetValueAtIndex(specs, i));
        if (toQString(get(spec, "FilterParameterName")) == QLatin1String(key))
            return readDouble(get(spec, "FilterParameterMinimum"), out);
    }
    return false;
}

void setInUnit(VXCoreFilter* f, const char* key, float given) {
    const Unit* unit = std::find_if(std::begin(kUnits), std::end(kUnits),
                                    [&](const Unit& u) { return qstrcmp(u.key, key) == 0; });
    if (unit == std::end(kUnits)) return;
    double stored = double(given) * unit->factor;
    double minimum = 0;
    if (unit->raisedToMinimum && minimumOf(*f, key, &minimum) && !(stored >= minimum)) stored = minimum;
    f->setParamFloat(key, float(stored));
}

} // namespace

void VXCoreFilterLensFlare::setEffectSize(float value) {
    setInUnit(this, "LensFlareEffectSize", value);
}
void VXCoreFilterLensFlare::setAmount1(float value) {
    setInUnit(this, "LensFlareAmount1", value);
}

void VXCoreFilterPhoto::setGradientType(int32_t type) {
    setParamInt("PhotoGradientType", VXCoreFilterPhotoGradientType(type));
}

void VXCoreFilterUnsharpMask::setStrength(float share) {
    setInUnit(this, "UnsharpMaskStrength", share);
}
void VXCoreFilterUnsharpMask::setThreshold(float sixtyFourths) {
    setInUnit(this, "UnsharpMaskThreshold", sixtyFourths);
}
void VXCoreFilterUnsharpMask::setRadius(float pixels) {
    setInUnit(this, "UnsharpMaskRadius", pixels);
}

void VXCoreFilterSharpenProgressive::setSmoothing(float sixtyFourths) {
    setInUnit(this, "SharpenProgressiveSmoothing", sixtyFourths);
}

void VXCoreFilterProtectColors::setProtectDarks(float share) {
    setInUnit(this, "ProtectColorsProtectDarks", share);
}
void VXCoreFilterProtectColors::setProtectLites(float share) {
    setInUnit(this, "ProtectColorsProtectLites", share);
}
