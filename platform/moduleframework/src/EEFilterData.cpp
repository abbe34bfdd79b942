#include "vx/moduleframework/EEFilterData.h"

#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFArray.h"
#include "vx/corefoundation/CFDictionary.h"

bool EEBlendingOptions::operator==(const EEBlendingOptions& o) const {
    return mBlendMode == o.mBlendMode && mStrength == o.mStrength && mBlendColors == o.mBlendColors &&
           mCustomColor == o.mCustomColor && mProtectHighlights == o.mProtectHighlights &&
           mProtectShadows == o.mProtectShadows && mProtectFlesh == o.mProtectFlesh;
}

EEBlendingOptions EEBlendingOptions::fromPresetData(CFDictionaryRef dict) {
    EEBlendingOptions b;
    if (!dict || CFGetTypeID(dict) != CFDictionaryGetTypeID()) return b;
    const VXPresetData d(dict);
    // A code is four bytes: a number outside them is no code.
    const double mode = d.doubleValue("blendMode", double(b.mBlendMode));
    if (mode >= 0 && mode <= 4294967295.0) b.mBlendMode = uint32_t(mode);
    b.mStrength = d.intValue("strength", b.mStrength);
    b.mBlendColors = d.intValue("blendColors", b.mBlendColors);
    b.mCustomColor = VXColor::fromPresetData(d.dictionaryValue("customBlendColor"), b.mCustomColor);
    b.mProtectHighlights = d.intValue("protectHighlights", 0);
    b.mProtectShadows = d.intValue("protectShadows", 0);
    b.mProtectFlesh = d.intValue("protectFleshColors", 0);
    return b;
}

CFRef<CFDictionaryRef> EEBlendingOptions::presetData() const {
    VXPresetData d;
    d.setDouble("blendMode", double(mBlendMode));
    d.setInt("strength", mStrength);
    d.setInt("blendColors", mBlendColors);
    d.setValue("customBlendColor", mCustomColor.presetData().get());
    d.setInt("protectHighlights", mProtectHighlights);
    d.setInt("protectShadows", mProtectShadows);
    d.setInt("protectFleshColors", mProtectFlesh);
    return CFRef<CFDictionaryRef>::retain(d.dictionary());
}

EEFilterData::EEFilterData(const char* typeKey) : mTypeKey(typeKey ? typeKey : "") {}

EEFilterData::~EEFilterData() = default;

VXResult EEFilterData::initWithPresetData(CFDictionaryRef data) {
    if (VXResult err = VXPreset::initWithPresetData(data)) return err;
    const VXPresetData in(data);
    mEnabled = in.boolValue(kEnabledKey, true);
    mBlend = EEBlendingOptions::fromPresetData(in.dictionaryValue(EEBlendingOptions::kKey));
    mBugMasks.clear();
    CFTypeRef masks = in.value(kBugMasksKey);
    if (masks && CFGetTypeID(masks) == CFArrayGetTypeID()) {
        const CFArrayRef array = static_cast<CFArrayRef>(masks);
        for (CFIndex i = 0; i < CFArrayGetCount(array); ++i) {
            CFTypeRef mask = static_cast<CFTypeRef>(CFArrayGetValueAtIndex(array, i));
            // Anything but a dictionary is no mask point.
            if (mask && CFGetTypeID(mask) == CFDictionaryGetTypeID())
                mBugMasks.push_back(CFRef<CFDictionaryRef>::retain(static_cast<CFDictionaryRef>(mask)));
        }
    }
    return kVXNoErr;
}

CFRef<CFDictionaryRef> EEFilterData::presetData() const {
    CFRef<CFDictionaryRef> base = VXPreset::presetData();
    VXPresetData out(base.get());
    out.setBool(kEnabledKey, mEnabled);
    out.setValue(EEBlendingOptions::kKey, mBlend.presetData().get());
    if (!mBugMasks.empty()) {
        CFMutableArrayRef masks = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
        for (const auto& m : mBugMasks)
            CFArrayAppendValue(masks, m.get());
        out.setValue(kBugMasksKey, masks);
        CFRelease(masks);
    }
    return CFRef<CFDictionaryRef>::retain(out.dictionary());
}

void EEFilterData::reset() {
    initializePresetData();
    mBlend = EEBlendingOptions();
    mBugMasks.clear();
    mEnabled = true;
    resetDefaults();
}

CFDictionaryRef EEFilterData::bugMaskAt(int32_t index) const {
    if (index < 0 || index >= int32_t(mBugMasks.size())) return nullptr;
    return mBugMasks[size_t(index)].get();
}
