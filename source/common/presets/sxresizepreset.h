#pragma once
// One resize preset in memory: the resize module's settings (target size,
// units, resolution, algorithm, sharpening, tiling, gallery wrap) held in
// the preset data under the keys of sxresizepresetkeys.inc, with one typed
// getter and setter per key, and the target pixel size the preset gives a
// photo of a known size.
//
// A load copies every key with the type the resize model writes it as, so a
// fractional value where an integer is kept arrives as its integer part.
// Values that are not finite are refused at the load (1005, logged; the
// preset keeps what it had), and computeTargetSize answers the photo's own
// size for a negative size or resolution.

#include <QSizeF>

#include <memory>
#include <string>

#include "vx/core/VXPreset.h"

class SXResizePreset : public VXPreset {
public:
    // Size units and resolution units as the preset stores them.
    enum : int32_t { kUnitPixels = 0, kUnitInches = 1, kUnitCentimeters = 2, kUnitMillimeters = 3 };
    enum : int32_t { kResPerInch = 0, kResPerCentimeter = 1 };
    // Fit modes of computeTargetSize.
    enum : int32_t { kFitExact = 0, kFitOrientation = 1, kFitLongSide = 2, kFitShortSide = 3 };

    SXResizePreset() = default;

    VXResult initWithPresetData(CFDictionaryRef data) override;
    void deletePreset() override {}

#define SX_RESIZE_KEY_ACCESSOR_Bool(name)                                                                    \
    bool get##name() const;                                                                                  \
    void set##name(bool value);
#define SX_RESIZE_KEY_ACCESSOR_Int(name)                                                                     \
    int32_t get##name() const;                                                                               \
    void set##name(int32_t value);
#define SX_RESIZE_KEY_ACCESSOR_Float(name)                                                                   \
    float get##name() const;                                                                                 \
    void set##name(float value);
#define SX_RESIZE_KEY_ACCESSOR_Double(name)                                                                  \
    double get##name() const;                                                                                \
    void set##name(double value);
#define SX_RESIZE_KEY_ACCESSOR_String(name)                                                                  \
    std::string get##name() const;                                                                           \
    void set##name(const std::string& value);
#define SX_RESIZE_KEY(name, key, stored, accessor) SX_RESIZE_KEY_ACCESSOR_##accessor(name)
#include "sxresizepresetkeys.inc"
#undef SX_RESIZE_KEY

    bool isPhotoSizeEnabled() const {
        return getPhotoSizeEnabled();
    }

    // v in the unit at the resolution, in pixels (the unit's factors as the
    // single-precision values they are stored as).
    static double convertToPixels(double value, int32_t unit, double resolution, int32_t resolutionUnit);
    // The target width and height in pixels for a source of w x h.
    QSizeF computeTargetSize(double sourceWidth, double sourceHeight) const;
};

class SXResizePresetFactory : public VXPresetFactory {
public:
    std::unique_ptr<VXPreset> createPreset() const override { return std::make_unique<SXResizePreset>(); }
};
