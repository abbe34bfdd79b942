/*
 * Moves engine parameters and saved preferences into the dialog model and, when one is attached,
 * into the filter's data source. Preferences pass from file to bytes to property list to
 * dictionary, each stage calling the next, while parameters arrive as one struct. Both routes
 * clamp the shared settings to the same ranges and end in the same gallery-wrap setters, which
 * invalidate the wings when thickness, method or overlay changes. Those setters read the crop
 * scene and the resolution, so both must be in place first.
 */
#include "scaledialogmodel.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <vector>

#include "mx_psfilter_data_source.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CFData.h"
#include "vx/corefoundation/CFDictionary.h"
#include "vx/corefoundation/CFNumber.h"
#include "vx/corefoundation/CFPropertyList.h"
#include "vx/corefoundation/CFRef.h"

namespace mxps {

namespace {

constexpr const char* kScaleDialogSource = "photoshop/engine/scaledialogmodel";

// Typed reads: a key is taken only when its value has the expected kind (an
// integer that is not a floating-point number, a floating-point number, a
// boolean); otherwise the default stands.
const void* value(CFDictionaryRef d, const char* key) {
    // The key string is owned here and released on return, but the value found still belongs to
    // the dictionary: callers must not release it or keep it longer than the dictionary. A missing
    // key gives null.
    CFRef<CFStringRef> k(CFStringCreateWithCString(nullptr, key, kCFStringEncodingUTF8));
    return CFDictionaryGetValue(d, k.get());
}

// Reads through 64 bits and then clamps, so a stored 5000000000 becomes 2147483647 instead of
// wrapping to an unrelated number.
int32_t dictGetInt(CFDictionaryRef d, const char* key, int32_t fallback) {
    const void* v = value(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || CFNumberIsFloatType(static_cast<CFNumberRef>(v)))
        return fallback;
    int64_t n = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberSInt64Type, &n);
    return int32_t(std::clamp<int64_t>(n, INT32_MIN, INT32_MAX));
}

// A number stored as an integer is refused here: a "WidthPref" written as integer 8 reads as the
// fallback, while the real 8.0 is taken.
double dictGetDouble(CFDictionaryRef d, const char* key, double fallback) {
    const void* v = value(d, key);
    if (!v || CFGetTypeID(v) != CFNumberGetTypeID() || !CFNumberIsFloatType(static_cast<CFNumberRef>(v)))
        return fallback;
    double x = 0;
    CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberDoubleType, &x);
    return x;
}

bool dictGetBool(CFDictionaryRef d, const char* key, bool fallback) {
    const void* v = value(d, key);
    if (!v || CFGetTypeID(v) != CFBooleanGetTypeID()) return fallback;
    return CFBooleanGetValue(static_cast<CFBooleanRef>(v));
}

// Tests the low bound first, so lo wins even if hi lies below it, a case std::clamp does not
// allow. With bounds 1 and 6, 0 gives 1 and 9 gives 6.
int32_t clampLow(int32_t v, int32_t lo, int32_t hi) {
    return v <= lo ? lo : std::min(v, hi);
}

} // namespace

ScaleDialogModel::~ScaleDialogModel() {
    dataSource = nullptr; // the filter owns it
}

// Compares before it stores, so applying the same values again keeps the wings that were already
// built.
void ScaleDialogModel::applyMethodAndOverlay(int32_t method, float r, float g, float b, float a) {
    if (!dataSource) return;
    MXPSFilterRecordDataSource& ds = *dataSource;
    if (method != ds.wrapMethod) {
        ds.wrapMethod = method;
        ds.invalidateWings();
    }
    // Alpha is limited before the comparison: 1.5 becomes 1.0 and counts as no change when 1.0 is
    // already stored. The three colours are stored as given.
    a = std::clamp(a, 0.0f, 1.0f);
    auto update = [&](float& field, float v) {
        // A NaN never equals itself, so it always counts as a change.
        if (!(field == v)) {
            field = v;
            ds.invalidateWings();
        }
    };
    update(ds.overlayRed, r);
    update(ds.overlayGreen, g);
    update(ds.overlayBlue, b);
    update(ds.overlayAlpha, a);
}

VXResult ScaleDialogModel::applyParameters(const MXEngineParameters& p) {
    // Parameters not marked valid change nothing, and the answer is still 0.
    if (!p.valid) return 0;
    // The base class gets the parameters even when there is no data source. Everything after the
    // next test, galleryWrapOnNewLayer included, is skipped in that case.
    MXModel::applyParameters(p);
    if (!dataSource) return 0;
    MXResizeSettings& s = dataSource->settings;
    s.grainEnabled = p.grainEnabled;
    // With grain off the incoming strength is ignored and the earlier one stays, ready for when
    // grain is turned on again. The sharpening values below follow the same rule.
    if (p.grainEnabled) s.grainStrength = std::clamp(p.grainStrength, 0, 100);
    s.sharpeningEnabled = p.sharpeningEnabled;
    if (p.sharpeningEnabled) {
        s.sharpenMethod = std::clamp(p.sharpenMethod, 0, 2);
        s.sharpenRadius = clampLow(p.sharpenRadius, 1, 4);
        s.sharpenAmount = std::clamp(p.sharpenAmount, 0, 200);
        s.sharpenHighlightThreshold = std::clamp(p.sharpenThreshold, 0, 100);
        s.sharpenShadowThreshold = std::clamp(p.sharpenShadowThreshold, 0, 100);
    }
    s.textureBias = clampLow(p.textureAmount, 1, 6);
    s.textureThreshold = clampLow(p.textureThreshold, 10, 100);
    s.textureSmoothness = std::clamp(p.textureSmoothness, 0, 100);
    setGalleryWrapEnabled(p.galleryWrapEnabled);
    // A thickness outside the permitted range leaves the stored one as it was, and the answer of
    // this method stays 0.
    setGalleryWrapThicknessPixels(p.galleryWrapThickness);
    applyMethodAndOverlay(p.galleryWrapMethod, p.overlayRed, p.overlayGreen, p.overlayBlue, p.overlayAlpha);
    galleryWrapOnNewLayer = p.galleryWrapNewLayer;
    return 0;
}

// Turning the wrap off hands the data source a default scene but keeps the model's own cropScene,
// so turning it on again brings the same crop back.
void ScaleDialogModel::setGalleryWrapEnabled(bool on) {
    if (!dataSource) return;
    dataSource->setCropScene(on ? cropScene : MXScene());
    dataSource->wrapEnabled = on;
}

// The thickness is kept in inches and turned into pixels on demand: 1.5 inches at a resolution of
// 300 gives 450. A reference scene with a scaled side of zero throws instead of answering, so
// callers need a handler.
double ScaleDialogModel::galleryWrapThicknessPixels() const {
    const MXScene& r = referenceScene();
    double m = std::min(double(r.scaleX * r.width), double(r.scaleY * r.height));
    if (m == 0) {
        VXLogError("VXImaging", kVXErrBadUnit, kScaleDialogSource, __LINE__);
        throw MXException(kVXErrBadUnit, kScaleDialogSource, __LINE__);
    }
    return resolution * galleryWrapThicknessInches;
}

// Accepts a thickness above 0 and up to the whole pixels of the shorter scaled side; otherwise it
// answers a code and stores nothing. If that side is 99.6, then 99 is accepted and 99.5 is
// refused.
VXResult ScaleDialogModel::setGalleryWrapThicknessPixels(double x) {
    const MXScene& r = referenceScene();
    double m = std::min(double(r.scaleX * r.width), double(r.scaleY * r.height));
    if (x <= 0) return kVXErrWrapRaised;
    if (x > std::floor(m)) return kVXErrWrapLowered;
    galleryWrapThicknessInches = resolution > 0 ? x / resolution : 0;
    // The data source holds whole pixels, so a step from 450 to 450.7 updates the inches but
    // leaves the wings valid.
    if (dataSource && int32_t(x) != dataSource->wrapThickness) {
        dataSource->wrapThickness = int32_t(x);
        dataSource->invalidateWings();
    }
    return 0;
}

// Nothing is rolled back on failure: values stored before an exception stay, and whatever was
// thrown is answered as kVXErrUnknown.
VXResult ScaleDialogModel::loadPreferences(CFDictionaryRef d) {
    double widthPref = dictGetDouble(d, "WidthPref", 0);
    double heightPref = dictGetDouble(d, "HeightPref", 0);
    double cropAnglePref = dictGetDouble(d, "CropAnglePref", 0);
    double resolutionPref = dictGetDouble(d, "ResolutionPref", 0);
    try {
        // These two sizes act only as a switch for the whole geometry block. The crop itself is
        // built from the unscaled rectangle and the two magnifications read below.
        if (widthPref > 0 && heightPref > 0) {
            docResUnits = dictGetInt(d, "DocResUnitsPref", 0);
            changeResolution(resolutionPref > 0 ? resolutionPref : 72.0);
            units = dictGetInt(d, "UnitsPref", 2);
            lockCrop = dictGetBool(d, "LockCropPref", false);
            setConstrainProportions(dictGetBool(d, "ConstrainPref", true));
            cropScene = MXScene();
            cropAngle = 0;
            float left = float(dictGetDouble(d, "LeftUnscaledPref", 0));
            float top = float(dictGetDouble(d, "TopUnscaledPref", 0));
            float w = float(dictGetDouble(d, "WidthUnscaledPref", 0));
            float h = float(dictGetDouble(d, "HeightUnscaledPref", 0));
            float magW = float(dictGetDouble(d, "WidthMagPref", 0));
            float magH = float(dictGetDouble(d, "HeightMagPref", 0));
            imageScene.scaleX = magW;
            imageScene.scaleY = magH;
            cropAngle = cropAnglePref;
            const MXScene& im = imageScene;
            // Clips the saved crop to the image in unscaled coordinates. For an image from 0 to
            // 80, a crop at -10 with width 100 becomes 0 to 80; one at 100 with width 50 gives l =
            // 100 and r = 80, and the max below turns that negative width into 0.
            float l = std::max(left, im.left), t = std::max(top, im.top);
            float r = std::min(left + w, im.left + im.width), b = std::min(top + h, im.top + im.height);
            cropScene.scaleX = magW;
            cropScene.scaleY = magH;
            cropScene.left = l;
            cropScene.top = t;
            cropScene.width = std::max(0.0f, r - l);
            cropScene.height = std::max(0.0f, b - t);
        }
        if (dataSource) {
            MXResizeSettings& s = dataSource->settings;
            // Each fallback is the current setting, so a missing key keeps it, though it still
            // passes through the clamp. Unlike applyParameters(), the strength and sharpening
            // values load even when their switch is off.
            s.grainEnabled = dictGetBool(d, "GrainEnabledPref", s.grainEnabled);
            s.grainStrength = std::clamp(dictGetInt(d, "GrainStrengthPref", s.grainStrength), 0, 100);
            s.sharpeningEnabled = dictGetBool(d, "SharpeningEnabledPref", s.sharpeningEnabled);
            s.sharpenRadius = clampLow(dictGetInt(d, "SharpeningPrefRadius", s.sharpenRadius), 1, 4);
            s.sharpenAmount = std::clamp(dictGetInt(d, "SharpeningPrefAmount", s.sharpenAmount), 0, 200);
            s.sharpenHighlightThreshold = std::clamp(
                dictGetInt(d, "SharpeningPrefHiliteThreshold", s.sharpenHighlightThreshold), 0, 100);
            s.sharpenMethod = std::clamp(dictGetInt(d, "SharpeningPrefMethod", s.sharpenMethod), 0, 2);
            s.sharpenShadowThreshold =
                std::clamp(dictGetInt(d, "SharpeningPrefShadowThresholx", s.sharpenShadowThreshold), 0, 100);
            s.textureBias = clampLow(dictGetInt(d, "BiasYPref", s.textureBias), 1, 6);
            s.textureThreshold = clampLow(dictGetInt(d, "ThresholdPref", s.textureThreshold), 10, 100);
            s.textureSmoothness = std::clamp(dictGetInt(d, "Smoothness", s.textureSmoothness), 0, 100);
            s.algorithm = std::clamp(dictGetInt(d, "Algorithm", s.algorithm), 0, 3);
            // Has to come after the geometry block, because it passes on the cropScene rebuilt
            // there.
            setGalleryWrapEnabled(dictGetBool(d, "GalleryWrapEnabled", dataSource->wrapEnabled));
            galleryWrapUnits = dictGetInt(d, "GalleryWrapUnits", 2);
            // The fallback is worked out even when the key is present, so a reference scene with a
            // zero side throws here and ends the load.
            setGalleryWrapThicknessPixels(
                dictGetDouble(d, "GalleryWrapThickness", galleryWrapThicknessPixels()));
            // A stored float widened to double and narrowed again is unchanged, so a missing
            // colour key compares equal and does not invalidate the wings.
            applyMethodAndOverlay(
                dictGetInt(d, "GalleryWrapMethod", dataSource->wrapMethod),
                float(dictGetDouble(d, "GalleryWrapOverlayColorR", dataSource->overlayRed)),
                float(dictGetDouble(d, "GalleryWrapOverlayColorG", dataSource->overlayGreen)),
                float(dictGetDouble(d, "GalleryWrapOverlayColorB", dataSource->overlayBlue)),
                float(dictGetDouble(d, "GalleryWrapOverlayColorA", dataSource->overlayAlpha)));
        }
        // Belongs to the model itself, so it is read with or without a data source.
        galleryWrapOnNewLayer = dictGetBool(d, "GalleryWrapApplyToNewLayer", galleryWrapOnNewLayer);
    } catch (...) {
        return kVXErrUnknown;
    }
    return 0;
}

// A failed parse answers the same code as a failed allocation, so kVXErrNoMemory from here can
// also mean bytes that are not a property list.
VXResult ScaleDialogModel::loadPreferencesData(const uint8_t* bytes, size_t length) {
    CFRef<CFDataRef> data(CFDataCreate(nullptr, bytes, CFIndex(length)));
    if (!data) {
        VXLogError("VXImaging", kVXErrNoMemory, kScaleDialogSource, __LINE__);
        return kVXErrNoMemory;
    }
    CFRef<CFPropertyListRef> plist(
        CFPropertyListCreateFromXMLData(nullptr, data.get(), kCFPropertyListImmutable, nullptr));
    if (!plist) {
        VXLogError("VXImaging", kVXErrNoMemory, kScaleDialogSource, __LINE__);
        return kVXErrNoMemory;
    }
    // The root may be an array, a string or another kind, and the cast below checks nothing, so
    // the type has to be tested first.
    if (CFGetTypeID(plist.get()) != CFDictionaryGetTypeID()) {
        VXLogError("VXImaging", kVXErrPSParam, kScaleDialogSource, __LINE__);
        return kVXErrPSParam;
    }
    VXResult err = loadPreferences(static_cast<CFDictionaryRef>(plist.get()));
    if (err) VXLogError("VXImaging", err, kScaleDialogSource, __LINE__);
    return err;
}

VXResult ScaleDialogModel::loadPreferencesFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return 0; // no preference file is not an error
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // A read that breaks off counts as having no preferences: the partial bytes are dropped and
    // the current values stay.
    if (in.bad()) return 0;
    return loadPreferencesData(bytes.data(), bytes.size());
}

} // namespace mxps
