// The local adjustments' bundles.

#include "vx/framework/VXCoreStackBundlesLocal.h"

#include <algorithm>
#include <cmath>

namespace {
// Maps anything to the 0 to 1 range: 1.4 becomes 1 and -0.2 becomes 0. The finite test comes first
// because std::clamp hands NaN back unchanged; infinities also end at 0, not at 1.
float unit(float v) {
    return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}
} // namespace

VXCoreStackBundleLocalAdjustment::VXCoreStackBundleLocalAdjustment(const char* paintOnKey,
                                                                   const char* paintModeKey,
                                                                   const char* paintColorKey)
    : mPaintOnKey(paintOnKey), mPaintModeKey(paintModeKey), mPaintColorKey(paintColorKey) {}

// Opaque white stands in when there is no paint item. Stored channels are limited again on
// reading, so a value written elsewhere can't leave the 0 to 1 range.
VXColor VXCoreStackBundleLocalAdjustment::paintColor() const {
    VXCoreStackItem* item = paintStackItem();
    if (!item) return VXColor{1, 1, 1, 1};
    const VXVec3F c = item->paramVXVec3F(mPaintColorKey);
    return VXColor{unit(c.x), unit(c.y), unit(c.z), 1};
}

// Alpha is not stored; paintColor() reports it as 1 whatever was passed in here.
void VXCoreStackBundleLocalAdjustment::setPaintColor(const VXColor& color) {
    if (VXCoreStackItem* item = paintStackItem())
        item->setParamVXVec3F(mPaintColorKey, VXVec3F{unit(color.red), unit(color.green), unit(color.blue)});
}

bool VXCoreStackBundleLocalAdjustment::paintsWithColor() const {
    VXCoreStackItem* item = paintStackItem();
    return item && item->paramBool(mPaintOnKey);
}

int32_t VXCoreStackBundleLocalAdjustment::paintMode() const {
    VXCoreStackItem* item = paintStackItem();
    return item ? item->paramInt(mPaintModeKey) : 0;
}

// Two filters share this bundle, but all three paint keys belong to the color enhancer's names.
VXCoreStackBundleAdjustment::VXCoreStackBundleAdjustment()
    : VXCoreStackBundleLocalAdjustment("ColorEnhancerPaintOpacity", "ColorEnhancerPaintMode",
                                       "ColorEnhancerPaintColor") {
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterToneEnhancer"), -1);
    insertFilterWithClassNameAtIndex(QStringLiteral("VXCoreFilterColorEnhancer"), -1);
}

VXCoreStackBundleAdjustmentRaw::VXCoreStackBundleAdjustmentRaw()
    : VXCoreStackBundleAdjustmentRaw("VXCoreFilterAdjustmentRaw") {}

// The filter class is a parameter so that VXCoreStackBundleAdjustmentNew can swap the filter and
// keep these paint keys.
VXCoreStackBundleAdjustmentRaw::VXCoreStackBundleAdjustmentRaw(const char* filterClass)
    : VXCoreStackBundleLocalAdjustment("AdjustmentRawPaintOpacity", "AdjustmentRawPaintMode",
                                       "AdjustmentRawPaintColor") {
    insertFilterWithClassNameAtIndex(QString::fromLatin1(filterClass), -1);
}

float VXCoreStackBundleAdjustmentRaw::amount(const char* key) const {
    VXCoreStackItem* item = adjustmentStackItem();
    return item ? item->paramFloat(key) : 0.0f;
}

// Amounts aren't clamped, unlike colors: 250 is stored as 250, and only NaN or an infinity turns
// into 0.
void VXCoreStackBundleAdjustmentRaw::setAmount(const char* key, float value) {
    if (VXCoreStackItem* item = adjustmentStackItem())
        item->setParamFloat(key, std::isfinite(value) ? value : 0);
}

VXCoreStackBundleAdjustmentNew::VXCoreStackBundleAdjustmentNew()
    : VXCoreStackBundleAdjustmentRaw("VXCoreFilterAdjustmentNew") {}
