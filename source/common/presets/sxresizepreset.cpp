/*
 * Loads a resize preset, gives typed access to its settings and works out the pixel size it asks
 * of a photo. The key list sxresizepresetkeys.inc is included three times, with SX_RESIZE_KEY
 * defined anew before each: to check the numbers, to copy the values and to define the getters and
 * setters. The values live in mPresetData; computeTargetSize reads them through the generated
 * getters and turns lengths into pixels with convertToPixels.
 */
#include "sxresizepreset.h"

#include <cmath>

#include "vx/core/VXLength.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFNumber.h"

namespace {

// A missing value and a value of another type pass, so a NaN or an infinity held in a CFNumber is
// what fails. Reading as double keeps a single-precision infinity infinite, so one test serves all
// number types.
bool finiteNumber(CFTypeRef value) {
    if (!value || CFGetTypeID(value) != CFNumberGetTypeID()) return true; // not a number: read as 0
    double d = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberDoubleType, &d);
    return std::isfinite(d);
}

} // namespace

VXResult SXResizePreset::initWithPresetData(CFDictionaryRef data) {
    if (data) {
        // A NaN or an infinity in a preset file would size a photo to
        // nothing or to everything: refuse the preset whole.
        const VXPresetData given(data);
// This pass runs before the base class loads and before a key is written, so a refusal at the last
// key still leaves mPresetData as it was.
#define SX_RESIZE_KEY(name, key, stored, accessor)                                                           \
    if (!finiteNumber(given.value(key))) return VX_LOG_EVENT(kVXErrBadArgument);
#include "sxresizepresetkeys.inc"
#undef SX_RESIZE_KEY
    }
    if (VXResult err = VXPreset::initWithPresetData(data)) return err;
    const VXPresetData given(data);
// The third word of a key's entry in the list picks one of these copies. A key that the data lacks
// is written as 0 or as an empty string, so no value of an earlier load survives. The helpers must
// stay defined until the include below, where they are expanded.
#define SX_COPY_Int(key) mPresetData.setInt(key, given.intValue(key, 0))
#define SX_COPY_Double(key) mPresetData.setDouble(key, given.doubleValue(key, 0.0))
#define SX_COPY_String(key) mPresetData.setString(key, given.stringValue(key, std::string()))
#define SX_RESIZE_KEY(name, key, stored, accessor) SX_COPY_##stored(key);
#include "sxresizepresetkeys.inc"
#undef SX_RESIZE_KEY
#undef SX_COPY_Int
#undef SX_COPY_Double
#undef SX_COPY_String
    return kVXNoErr;
}

// A number above 0 reads as true: 2 gives true, 0 and -1 give false. The setter stores just 1 or
// 0.
#define SX_RESIZE_KEY_DEFINE_Bool(name, key)                                                                 \
    bool SXResizePreset::get##name() const {                                                                 \
        return mPresetData.intValue(key, 0) > 0;                                                             \
    }                                                                                                        \
    void SXResizePreset::set##name(bool value) {                                                             \
        mPresetData.setInt(key, value ? 1 : 0);                                                              \
    }
#define SX_RESIZE_KEY_DEFINE_Int(name, key)                                                                  \
    int32_t SXResizePreset::get##name() const {                                                              \
        return mPresetData.intValue(key, 0);                                                                 \
    }                                                                                                        \
    void SXResizePreset::set##name(int32_t value) {                                                          \
        mPresetData.setInt(key, value);                                                                      \
    }
#define SX_RESIZE_KEY_DEFINE_Float(name, key)                                                                \
    float SXResizePreset::get##name() const {                                                                \
        return mPresetData.floatValue(key, 0.0f);                                                            \
    }                                                                                                        \
    void SXResizePreset::set##name(float value) {                                                            \
        mPresetData.setFloat(key, value);                                                                    \
    }
#define SX_RESIZE_KEY_DEFINE_Double(name, key)                                                               \
    double SXResizePreset::get##name() const {                                                               \
        return mPresetData.doubleValue(key, 0.0);                                                            \
    }                                                                                                        \
    void SXResizePreset::set##name(double value) {                                                           \
        mPresetData.setDouble(key, value);                                                                   \
    }
#define SX_RESIZE_KEY_DEFINE_String(name, key)                                                               \
    std::string SXResizePreset::get##name() const {                                                          \
        return mPresetData.stringValue(key);                                                                 \
    }                                                                                                        \
    void SXResizePreset::set##name(const std::string& value) {                                               \
        mPresetData.setString(key, value);                                                                   \
    }
// Here the fourth word of the entry picks the C++ type and the third is ignored, so a key can be
// stored as an Int and offered as a Bool. A new accessor word needs a matching
// SX_RESIZE_KEY_DEFINE_ macro here and an SX_RESIZE_KEY_ACCESSOR_ macro in the header.
#define SX_RESIZE_KEY(name, key, stored, accessor) SX_RESIZE_KEY_DEFINE_##accessor(name, key)
#include "sxresizepresetkeys.inc"
#undef SX_RESIZE_KEY

// For example, 10 inches at 300 per inch give 3000 pixels.
double SXResizePreset::convertToPixels(double v, int32_t unit, double r, int32_t k) {
    // Lengths in another unit, or of a resolution in another unit, are
    // already pixels.
    if (unit != kUnitInches && unit != kUnitCentimeters && unit != kUnitMillimeters) return v;
    if (k != kResPerInch && k != kResPerCentimeter) return v;
    // The unit is cast straight to VXLengthUnit below, so the stored numbers must equal that
    // enum's values; a renumbering stops the build instead of changing sizes.
    static_assert(int32_t(kUnitInches) == int32_t(VXLengthUnit::kInches) &&
                  int32_t(kUnitCentimeters) == int32_t(VXLengthUnit::kCentimeters) &&
                  int32_t(kUnitMillimeters) == int32_t(VXLengthUnit::kMillimeters));
    // Presets hold single-precision figures, made with the single-precision factors.
    return VXLengthConvert(
        v, VXLengthUnit(unit), VXLengthUnit::kPixels,
        {r,
         k == kResPerCentimeter ? VXLengthResolutionUnit::kPerCentimeter : VXLengthResolutionUnit::kPerInch,
         VXLengthArithmetic::kMultiplySingle});
}

QSizeF SXResizePreset::computeTargetSize(double w, double h) const {
    const double W = getWidthPref(), H = getHeightPref(), r = getResolutionPref();
    const int32_t u = getUnitsPref(), k = getDocResUnitsPref();
    // A negative size or resolution sizes nothing: the photo keeps its size.
    if (W < 0 || H < 0 || r < 0 || !std::isfinite(W) || !std::isfinite(H) || !std::isfinite(r))
        return QSizeF(float(w), float(h));
    // Lengths in pixels come back unchanged whatever the resolution is.
    const auto px = [&](double v) { return convertToPixels(v, u, r, k); };
    // The photo's aspect; a photo of height 0 counts as square.
    const double a = h > 0 ? w / h : 1.0;
    double width = 0, height = 0;
    switch (getResizeToFit()) {
    case kFitOrientation: {
        width = px(W);
        height = px(H);
        // Equal sides count as wide, for the target and for the photo. A target of 3000 x 2000 for
        // a photo of 4000 x 6000 is wide against tall, so it becomes 2000 x 3000.
        const bool targetWide = width >= height, sourceWide = w >= h;
        if (targetWide != sourceWide) std::swap(width, height);
        break;
    }
    // H is the length of the longer side, and W plays no part beyond the check above. With H =
    // 3000 pixels, a photo of 6000 x 4000 (a = 1.5) gets 3000 x 2000, and one of 4000 x 6000 gets
    // 2000 x 3000.
    case kFitLongSide:
        if (a >= 1) {
            width = px(H);
            height = px(H / a);
        } else {
            width = px(H * a);
            height = px(H);
        }
        break;
    // H is the length of the shorter side here. With H = 3000 pixels, a photo of 6000 x 4000 gets
    // 4500 x 3000, and one of 4000 x 6000 gets 3000 x 4500.
    case kFitShortSide:
        if (a >= 1) {
            width = px(a * H);
            height = px(H);
        } else {
            width = px(H);
            height = px(H / a);
        }
        break;
    default:
        width = W;
        height = H;
        break;
    }
    // A side of 0 means that the preset sets no target, so the photo keeps its size in both
    // directions.
    if (width == 0 || height == 0) return QSizeF(float(w), float(h));
    return QSizeF(float(width), float(height));
}
