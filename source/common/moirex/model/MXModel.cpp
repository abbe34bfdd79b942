/*
 * Keeps a document rectangle with one scale per side and derives the target size, resolution and
 * byte count from them. New sizes are turned into scales measured against a second model, the
 * reference, so one must exist before any size is set; setup, loadPrefs and setReferenceFrom can
 * create it. Size setters pass through setTargetSide and setScales, which check the limits before
 * storing anything. Presets and box fitting are built on the same setters and steer them through
 * the constrain flag. Units, priority and the constrain flag are also read from and written to the
 * preferences.
 */
#include "MXModel.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "MXPrefs.h"
#include "MXUtils.h"
#include "vx/core/VXLength.h"
#include "vx/core/VXLocale.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"

namespace {

// Pixels per unit for the physical size units.
double pixelsPerUnit(int32_t unit, double resolution) {
    switch (unit) {
    case kMXUnitInches:
        return resolution;
    case kMXUnitCentimeters:
        return resolution / 2.54;
    case kMXUnitMillimeters:
        return resolution / 25.4;
    default:
        // This 0 never becomes a divisor in sideScale, which calls here only for inches,
        // centimetres and millimetres.
        return 0;
    }
}

// Below this difference a typed value in inches, centimetres or millimetres
// is the value already shown, so re-entering it must not drift the scale.
constexpr double kShownValueTolerance = 0.00999999;

// One side of the target in a size unit: `pixels` its target pixels,
// `scale` its scale. An unknown unit is logged and gives 0.
double sideInUnit(double pixels, double scale, int32_t unit, double resolution) {
    // Percent needs only the scale, so it is answered before the length conversion: a scale of 1.5
    // reads as 150.
    if (unit == kMXUnitPercent) return scale * 100;
    if (unit < kMXUnitPixels || unit > kMXUnitMillimeters) {
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        return 0;
    }
    return VXLengthConvert(pixels, VXLengthUnit::kPixels, VXLengthUnit(unit),
                           {resolution, VXLengthResolutionUnit::kPerInch, VXLengthArithmetic::kDivideLast});
}

// The new scale of one side for a value in a size unit, against the
// reference's target pixels of that side, snapped to a whole scale within
// `snap` (an unknown unit gives 0, which the extent check refuses). False
// when a printed value is the one the side shows already (`shownPixels`):
// re-entering it must change nothing.
bool sideScale(double v, int32_t unit, double reference, double shownPixels, double resolution, double snap,
               double* scale) {
    double s = 0;
    switch (unit) {
    case kMXUnitPixels:
        // Asking for 3000 pixels against a reference target of 2000 gives 1.5. A reference without
        // pixels gives 0 instead of dividing by zero.
        s = reference > 0 ? v / reference : 0;
        break;
    case kMXUnitInches:
    case kMXUnitCentimeters:
    case kMXUnitMillimeters: {
        const double p = pixelsPerUnit(unit, resolution);
        // With 3000 pixels shown at 300 per inch the side reads 10 inches. Typing 10.005 is within
        // the tolerance and is ignored, while 10.01 is just outside it and counts as a new size.
        if (std::fabs(v - shownPixels / p) < kShownValueTolerance) return false;
        s = reference > 0 ? v * p / reference : 0;
        break;
    }
    case kMXUnitPercent:
        s = v / 100;
        break;
    default:
        break;
    }
    const double r = roundPixels(s);
    // With a snap of 0.001 a scale of 1.9996 becomes 2 and 1.998 stays; with 0.005 both become 2.
    if (std::fabs(r - s) <= snap) s = r;
    *scale = s;
    return true;
}

// A shape counts as wide or tall only when one side is more than 1.1 times the other, so nearly
// square shapes never differ from anything. 8 by 10 (ratio 1.25, tall) differs from 3000 by 2000
// (1.5, wide); 10 by 10.5 is neither. The tests for a positive side keep the divisions away from
// zero.
bool orientationsDiffer(double w1, double h1, double w2, double h2) {
    auto kind = [](double w, double h) {
        if (h > 0 && w / h > 1.1) return 1;  // wide
        if (w > 0 && h / w > 1.1) return -1; // tall
        return 0;
    };
    int a = kind(w1, h1), b = kind(w2, h2);
    return a != 0 && b != 0 && a != b;
}

} // namespace

bool MXIsGermanLanguage() {
    return VXLocaleGetDefaultLanguageCode() == kVXLocaleLanguageCodeDE;
}

// The language is looked up once per model and kept, so applyRunSettings can return to the same
// default units later.
MXModel::MXModel() : mGerman(MXIsGermanLanguage()) {
    mUnits = mGerman ? kMXUnitCentimeters : kMXUnitInches;
    mDocResUnits = mGerman ? kMXResPerCentimeter : kMXResPerInch;
}

MXModel::~MXModel() {
    if (mReference) mReference->Release();
    mReference = nullptr;
    clearSizePreset();
    mScene = MXScene();
}

MXScene MXModel::scene() const {
    return mScene;
}

// Takes the six values as given, without the extent check that setScales makes.
void MXModel::setScene(const MXScene& scene) {
    mScene.scaleX = scene.scaleX;
    mScene.scaleY = scene.scaleY;
    mScene.left = scene.left;
    mScene.top = scene.top;
    mScene.width = scene.width;
    mScene.height = scene.height;
}

// Conversions use this value so that a zero, negative or non-finite density never reaches a
// division. The member itself is not corrected, and resolution() reports it as stored.
double MXModel::effectiveResolution() const {
    return std::isfinite(mResolution) && mResolution > 0 ? mResolution : kMXDefaultResolution;
}

void MXModel::updateImageSizeBytes() {
    // 3000 by 2000 at 3 bytes per pixel is 18,000,000 bytes; with both scales at 2 it becomes
    // 72,000,000.
    mImageSizeBytes = roundPixels(mScene.height * mScene.scaleY * mScene.width * mScene.scaleX *
                                  static_cast<double>(mBytesPerPixel));
}

void MXModel::clearSizePreset() {
    // The model owns one retain on the dictionary and gives it back here. CFRelease must not be
    // handed null, hence the test.
    if (mSizePreset) CFRelease(mSizePreset);
    mSizePreset = nullptr;
    mSizePresetName.clear();
}

bool MXModel::extentsAllowed(const MXScene& s) const {
    double ex = pixelExtent(s.left, s.width, s.scaleX);
    double ey = pixelExtent(s.top, s.height, s.scaleY);
    double max = mMaxDimension;
    // Both limits are inclusive. The comparisons are written so that a NaN extent fails them and
    // is refused.
    return ex >= kMXMinExtent && ex <= max && ey >= kMXMinExtent && ey <= max;
}

VXResult MXModel::setup(int32_t width, int32_t height, double resolution, int32_t bytesPerPixel,
                        int32_t maxDimension, bool takeReference) {
    if (width < 1 || height < 1 || bytesPerPixel < 0)
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    // A density of 0 (or none at all) would divide every unit conversion by zero.
    if (!std::isfinite(resolution) || resolution <= 0) resolution = kMXDefaultResolution;
    // Only scales and size start afresh; left and top keep their values.
    mScene.scaleX = 1;
    mScene.scaleY = 1;
    mScene.width = width;
    mScene.height = height;
    mResolution = resolution;
    mBytesPerPixel = bytesPerPixel;
    mMaxDimension = maxDimension;
    // Widening to double before multiplying avoids 32-bit overflow: 50000 by 50000 at 4 bytes is
    // 10,000,000,000.
    mImageSizeBytes = static_cast<double>(width) * height * bytesPerPixel;
    mOriginalImageSizeBytes = mImageSizeBytes;
    // The initial size is recorded by the first successful pass only, so later calls to setup
    // leave it alone.
    if (mFirstSetup) {
        mInitialWidth = width;
        mInitialHeight = height;
        mFirstSetup = false;
    }
    // The snapshot comes after the fields above are filled, so the reference holds the new
    // document at scale 1. Without takeReference an existing reference stays, and later sizes are
    // still measured against it.
    if (takeReference) {
        if (mReference) mReference->Release();
        mReference = new (std::nothrow) MXModel();
        if (!mReference) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        copySettings(mReference, this);
    }
    clearSizePreset();
    return kVXNoErr;
}

// Neither the reference pointer nor the size preset is copied. Sharing those pointers would have
// two models releasing the same object without each holding its own count.
void MXModel::copySettings(MXModel* d, const MXModel* s) {
    if (!d || !s || d == s) return;
    d->mInitialWidth = s->mInitialWidth;
    d->mInitialHeight = s->mInitialHeight;
    d->mFirstSetup = s->mFirstSetup;
    d->mBytesPerPixel = s->mBytesPerPixel;
    d->mResolution = s->mResolution;
    d->mImageSizeBytes = s->mImageSizeBytes;
    d->mMaxDimension = s->mMaxDimension;
    d->mConstrain = s->mConstrain;
    d->mPixelUnits = s->mPixelUnits;
    d->mUnits = s->mUnits;
    d->mDocResUnits = s->mDocResUnits;
    d->mScalingPreset = s->mScalingPreset;
    d->mPriority = s->mPriority;
    d->mScene.scaleX = s->mScene.scaleX;
    d->mScene.scaleY = s->mScene.scaleY;
    d->mScene.left = s->mScene.left;
    d->mScene.top = s->mScene.top;
    d->mScene.width = s->mScene.width;
    d->mScene.height = s->mScene.height;
}

void MXModel::revertToReference() {
    // Without a reference the settings stay as they are, but the size preset is still dropped.
    if (mReference) copySettings(this, mReference);
    clearSizePreset();
}

void MXModel::setReferenceFrom(const MXModel* other) {
    if (!other) return;
    if (!mReference) {
        mReference = new (std::nothrow) MXModel();
        if (!mReference) {
            VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
            return;
        }
    }
    // Only the settings are taken over; no pointer to the other model is kept, so it need not
    // outlive this call.
    copySettings(mReference, other);
}

double MXModel::targetWidth(int32_t unit) const {
    // A side of 3000 target pixels at 300 per inch reads as 10 inches. Reading needs no reference,
    // unlike setting.
    return sideInUnit(mScene.scaleX * mScene.width, mScene.scaleX, unit, effectiveResolution());
}

double MXModel::targetHeight(int32_t unit) const {
    return sideInUnit(mScene.scaleY * mScene.height, mScene.scaleY, unit, effectiveResolution());
}

uint32_t MXModel::targetPixelWidth() const {
    return clampToUInt32(roundPixels(mScene.width * mScene.scaleX));
}
uint32_t MXModel::targetPixelHeight() const {
    return clampToUInt32(roundPixels(mScene.height * mScene.scaleY));
}

VXResult MXModel::setTargetWidth(double v, int32_t unit) {
    return setTargetSide(v, unit, true);
}

VXResult MXModel::setTargetHeight(double v, int32_t unit) {
    return setTargetSide(v, unit, false);
}

VXResult MXModel::setTargetSide(double v, int32_t unit, bool horizontal) {
    // A side cannot be set before a reference exists, because there would be nothing to measure
    // the new scale against.
    if (!mReference) return VXLogEvent(kVXErrNullObject, __FILE__, __LINE__);
    const MXScene& reference = mReference->mScene;
    // The base is the reference's target and not the current one, so entering the same pixel size
    // twice gives the same scale instead of compounding.
    const double referencePixels =
        horizontal ? reference.width * reference.scaleX : reference.height * reference.scaleY;
    const double shownPixels = horizontal ? mScene.scaleX * mScene.width : mScene.scaleY * mScene.height;
    // The width snaps to a whole scale within 0.001, the height within 0.005.
    double s = 0;
    // A value that is already shown ends as success with nothing changed, which lets
    // applyWidthAndHeight go on to the other side.
    if (!sideScale(v, unit, referencePixels, shownPixels, effectiveResolution(), horizontal ? 0.001 : 0.005,
                   &s))
        return kVXNoErr;
    // The other side follows only with proportions constrained.
    if (horizontal) return setScales(s, mConstrain ? s : mScene.scaleY);
    return setScales(mConstrain ? s : mScene.scaleX, s);
}

VXResult MXModel::setScales(double sx, double sy) {
    // Both sides are checked on a copy first, so a refusal leaves the scales and the byte count as
    // they were.
    MXScene next = mScene;
    next.scaleX = sx;
    next.scaleY = sy;
    if (!extentsAllowed(next)) return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    mScene.scaleX = sx;
    mScene.scaleY = sy;
    updateImageSizeBytes();
    return kVXNoErr;
}

// The result is dropped here: a refused size is logged by setScales and the old one stays.
void MXModel::setTargetPixelWidth(int32_t pixels) {
    setTargetWidth(pixels, kMXUnitPixels);
}
void MXModel::setTargetPixelHeight(int32_t pixels) {
    setTargetHeight(pixels, kMXUnitPixels);
}
void MXModel::fallbackTargetWidth() {
    // 400 percent is a scale of 4. With proportions constrained the other side becomes 4 as well.
    setTargetWidth(400, kMXUnitPercent);
}
void MXModel::fallbackTargetHeight() {
    setTargetHeight(400, kMXUnitPercent);
}

VXResult MXModel::applyWidthAndHeight(int32_t unit, double width, double height) {
    // Both sides are set with proportions free. When the height is refused
    // after the width was taken, the previous scene comes back: a size preset
    // is applied whole or not at all.
    MXScene before = mScene;
    // Saved along with the scene because an accepted width has already recomputed the byte count
    // by the time the height is refused.
    double bytesBefore = mImageSizeBytes;
    bool constrainBefore = mConstrain;
    // With the flag on, setting the height would overwrite the width scale just stored. It is
    // assigned directly because setConstrain would also reshape the rectangle and write the
    // preference.
    mConstrain = false;
    VXResult err = setTargetWidth(width, unit);
    if (err == kVXNoErr) err = setTargetHeight(height, unit);
    if (err != kVXNoErr) {
        mScene = before;
        mImageSizeBytes = bytesBefore;
        mConstrain = constrainBefore;
        return err;
    }
    // Success leaves proportions constrained even if they were free before; only a failure
    // restores the earlier flag.
    mConstrain = true;
    return kVXNoErr;
}

VXResult MXModel::setTargetSize(bool follow, int32_t unit, double width, double height, bool* exchanged) {
    // The flag works both ways: on entry true asks for the sides to be exchanged, and on return it
    // also tells the caller about an exchange made here. With follow on and the flag off, 8 by 10
    // for a 3000 by 2000 document is applied as 10 by 8 and comes back true.
    bool flag = exchanged && *exchanged;
    if (flag) std::swap(width, height);
    if (follow && orientationsDiffer(width, height, roundPixels(mScene.width), roundPixels(mScene.height))) {
        flag = true;
        std::swap(width, height);
    }
    if (exchanged) *exchanged = flag;
    return applyWidthAndHeight(unit, width, height);
}

VXResult MXModel::setSizeAndResolution(int32_t unit, double width, double height, double resolutionPerInch) {
    // The resolution goes first because the size is converted with it: 8 inches is 1920 pixels at
    // 240 per inch but 2400 at 300.
    setResolution(resolutionPerInch, kMXResPerInch);
    return applyWidthAndHeight(unit, width, height);
}

VXResult MXModel::applySizePreset(CFDictionaryRef d, bool follow) {
    // The old preset goes before the new one is examined, so a null or refused dictionary leaves
    // no preset selected while the size stays as it was.
    clearSizePreset();
    if (!d) return kVXNoErr;
    if (CFGetTypeID(d) != CFDictionaryGetTypeID()) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    auto number = [&](CFStringRef key, double* out) {
        CFTypeRef v = CFDictionaryGetValue(d, key);
        // The null test must come first, since CFGetTypeID needs a real object. When the key is
        // missing or not a number, the output keeps its value.
        if (!v || CFGetTypeID(v) != CFNumberGetTypeID()) return false;
        CFNumberGetValue(static_cast<CFNumberRef>(v), kCFNumberDoubleType, out);
        return true;
    };
    double w = 0, h = 0;
    CFTypeRef units = CFDictionaryGetValue(d, CFSTR("units"));
    if (!number(CFSTR("width"), &w) || !number(CFSTR("height"), &h) || !units ||
        CFGetTypeID(units) != CFDictionaryGetTypeID())
        return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    CFStringRef name = MXDictGetString(static_cast<CFDictionaryRef>(units), CFSTR("name"));
    if (!name) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);
    std::string unitText = VXCFStringToStd(name);
    // Unit names are matched exactly, case included; -1 stays for any other text and is refused
    // below, before the size is touched.
    int32_t unit = -1;
    if (unitText == "inches")
        unit = kMXUnitInches;
    else if (unitText == "cm")
        unit = kMXUnitCentimeters;
    else if (unitText == "mm")
        unit = kMXUnitMillimeters;
    else if (unitText == "pixels")
        unit = kMXUnitPixels;
    else if (unitText == "percent")
        unit = kMXUnitPercent;
    if (unit < 0) return VXLogEvent(kVXErrBadArgument, __FILE__, __LINE__);

    // The stored exchange is applied before the orientation test, so that test sees the sides as
    // the preset means them.
    if (MXDictGetBool(d, CFSTR("exchangeWH"), false)) std::swap(w, h);
    CFDictionaryRef kept = d;
    CFMutableDictionaryRef exchangedCopy = nullptr;
    if (follow && orientationsDiffer(w, h, roundPixels(mScene.width), roundPixels(mScene.height))) {
        // The exchange is recorded in a copy so the caller's dictionary stays unchanged. An 8 by
        // 10 preset without the key, used on a wide document, is kept with exchangeWH true and so
        // gives 10 by 8 when applied again.
        exchangedCopy = CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, d);
        if (!exchangedCopy) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
        CFDictionarySetValue(exchangedCopy, CFSTR("exchangeWH"), kCFBooleanTrue);
        kept = exchangedCopy;
        std::swap(w, h);
    }
    VXResult err = applyWidthAndHeight(unit, w, h);
    if (err != kVXNoErr) {
        // Only the copy made here is released; the caller's dictionary has not been retained at
        // this point.
        if (exchangedCopy) CFRelease(exchangedCopy);
        return err;
    }
    // The copy already carries the count from its creation, while the caller's dictionary needs a
    // retain. Either way the model ends up owning exactly one, which clearSizePreset releases.
    mSizePreset = exchangedCopy ? exchangedCopy : static_cast<CFDictionaryRef>(CFRetain(kept));
    if (CFStringRef presetName = MXDictGetString(d, CFSTR("name")))
        mSizePresetName = QString::fromStdString(VXCFStringToStd(presetName));
    return kVXNoErr;
}

double MXModel::resolution(int32_t resUnit) const {
    if (resUnit == kMXResPerInch) return mResolution;
    // 300 per inch reads as about 118.11 per centimetre.
    if (resUnit == kMXResPerCentimeter) return mResolution / 2.54;
    VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    return mResolution;
}

VXResult MXModel::setResolution(double v, int32_t resUnit) {
    if (resUnit == kMXResPerCentimeter)
        v *= 2.54;
    else if (resUnit != kMXResPerInch)
        return VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    double r = roundPixels(v);
    // Snapping hides the loss from unit conversion: 118.11 per centimetre becomes 299.9994 per
    // inch and is stored as 300.
    if (std::fabs(v - r) <= 0.001) v = r;
    // Written as a negated range so that NaN is refused too.
    if (!(v >= kMXMinResolution && v <= kMXMaxResolution))
        return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    // The scales change with the density so that the printed size stays. 3000 pixels at 300 per
    // inch is 10 inches; at 150 the factor is 0.5, giving 1500 pixels and still 10 inches.
    double k = v / effectiveResolution();
    MXScene next = mScene;
    next.scaleX *= k;
    next.scaleY *= k;
    if (!extentsAllowed(next)) return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
    mScene.scaleX = next.scaleX;
    mScene.scaleY = next.scaleY;
    // Stored only after the extent check, so the resolution and the scales change together or not
    // at all.
    mResolution = v;
    updateImageSizeBytes();
    return kVXNoErr;
}

VXResult MXModel::fallbackResolution() {
    // The resolution at which the larger scale becomes 400 %.
    double sx = mScene.scaleX, sy = mScene.scaleY;
    // The smaller quotient belongs to the larger scale. Scales of 1 and 2 at 300 per inch give a
    // factor of 2, so the result is 600 with scales of 2 and 4. HUGE_VAL takes a side without a
    // positive scale out of the choice.
    double k = std::min(sx > 0 ? 4 / sx : HUGE_VAL, sy > 0 ? 4 / sy : HUGE_VAL);
    double v = effectiveResolution() * k;
    // When either limit applies, the larger scale ends up somewhere other than 400 percent. The
    // negated test also catches NaN.
    if (!(v >= kMXMinResolution)) v = kMXMinResolution;
    if (v > kMXMaxResolution) v = kMXMaxResolution;
    return setResolution(v, kMXResPerInch);
}

void MXModel::setConstrain(bool on) {
    // An unchanged flag returns before the preference is written.
    if (on == mConstrain) return;
    mConstrain = on;
    if (on) {
        double a = 0;
        if (mReference && mReference->mScene.height > 0)
            a = mReference->mScene.width / mReference->mScene.height;
        // Without a usable reference aspect the rectangle stays as it is.
        if (a > 0 && std::isfinite(a)) {
            // The longer side is kept and the shorter one is recomputed: with an aspect of 1.5,
            // 3000 by 1900 becomes 3000 by 2000. Equal sides take the second branch, so 2000 by
            // 2000 becomes 3000 by 2000. The scales are not changed.
            if (mScene.width > mScene.height)
                mScene.height = mScene.width / a;
            else
                mScene.width = mScene.height * a;
        }
        mImageSizeBytes = (mScene.width * mScene.scaleX) * (mScene.height * mScene.scaleY) * mBytesPerPixel;
    }
    MXPrefs().setBool(CFSTR("ConstrainPref"), on);
}

int32_t MXModel::unitForVersion(int32_t unit, double version) {
    int32_t mapped = unit;
    // The same number means different units on either side of version 9: code 1 is percent below
    // it and inches from 9 on. Below 9 unlisted codes become pixels, so -1 can result only from
    // version 9 upward.
    if (version < 9) {
        switch (unit) {
        case 1:
            mapped = kMXUnitPercent;
            break;
        case 2:
            mapped = kMXUnitInches;
            break;
        case 3:
            mapped = kMXUnitCentimeters;
            break;
        case 4:
            mapped = kMXUnitMillimeters;
            break;
        default:
            mapped = kMXUnitPixels;
            break;
        }
    }
    return mapped >= kMXUnitPixels && mapped <= kMXUnitPercent ? mapped : -1;
}

void MXModel::setUnits(int32_t unit, double version) {
    int32_t mapped = unitForVersion(unit, version);
    // An unknown code leaves both the stored preference and the current unit untouched.
    if (mapped < 0) {
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        return;
    }
    MXPrefs().setInt(CFSTR("UnitsPref"), unit);
    mUnits = mapped;
}

void MXModel::setDocResUnits(int32_t code) {
    mDocResUnits = code;
    MXPrefs().setInt(CFSTR("DocResUnitsPref"), code);
}

void MXModel::setPixelUnits(int32_t code) {
    mPixelUnits = code;
    MXPrefs().setInt(CFSTR("PixelUnitsPref"), code);
}

double MXModel::convertUnits(double x, int32_t from, int32_t to, double r, double P) {
    // The model's unit codes are the core library's length units.
    static_assert(int32_t(kMXUnitPixels) == int32_t(VXLengthUnit::kPixels) &&
                  int32_t(kMXUnitInches) == int32_t(VXLengthUnit::kInches) &&
                  int32_t(kMXUnitCentimeters) == int32_t(VXLengthUnit::kCentimeters) &&
                  int32_t(kMXUnitMillimeters) == int32_t(VXLengthUnit::kMillimeters) &&
                  int32_t(kMXUnitPercent) == int32_t(VXLengthUnit::kPercent));
    // Equal codes return the value before the range check, so even an unknown code converts to
    // itself.
    if (from == to) return x;
    const auto known = [](int32_t unit) { return unit >= kMXUnitPixels && unit <= kMXUnitPercent; };
    // Codes are checked before they are cast to the library's enum. The -1 is returned without a
    // log entry, unlike the 0 from sideInUnit.
    if (!known(from) || !known(to)) return -1;
    if (!std::isfinite(r) || r <= 0) r = kMXDefaultResolution;
    return VXLengthConvert(x, VXLengthUnit(from), VXLengthUnit(to),
                           {r, VXLengthResolutionUnit::kPerInch, VXLengthArithmetic::kDivide, P});
}

double MXModel::convertLength(double value, int32_t from, int32_t to, double percentReference) const {
    return convertUnits(value, from, to, effectiveResolution(), percentReference);
}

bool MXModel::unitName(int32_t code, std::string& out) {
    static const char* const names[] = {"DU_PIXELS", "DU_INCHES", "DU_CM", "DU_MM", "DU_PERCENT"};
    // On failure the output is not written, here and in the three lookups below; dump relies on
    // that to keep its question marks.
    if (code < 0 || code > 4) return false;
    out = names[code];
    return true;
}

bool MXModel::resolutionUnitName(int32_t code, std::string& out) {
    if (code == 0)
        out = "RU_PIXELS_PER_INCH";
    else if (code == 1)
        out = "RU_PIXELS_PER_CM";
    else
        return false;
    return true;
}

bool MXModel::priorityName(int32_t code, std::string& out) {
    static const char* const names[] = {"BRP_FILE_SIZE", "BRP_PERCENT_ZOOM", "BRP_PIXEL_DIMS",
                                        "BRP_RESOLUTION"};
    if (code < 1 || code > 4) return false;
    // Priority codes start at 1, hence the shift. readCommonPrefs also accepts 0 and 5, which have
    // no name here.
    out = names[code - 1];
    return true;
}

bool MXModel::scalingPresetName(int32_t code, std::string& out) {
    static const char* const names[] = {"SP_NONE",  "SP_5x7",   "SP_8x10",  "SP_11x17", "SP_13x19",
                                        "SP_20x30", "SP_24x36", "SP_27x41", "SP_36x44", "SP_A3",
                                        "SP_A4",    "SP_B4",    "SP_B5"};
    // The table covers 0 to 12. Code 13 has no name, and 14 stands apart from the table.
    if (code >= 0 && code <= 12)
        out = names[code];
    else if (code == 14)
        out = "SP_CUSTOM";
    else
        return false;
    return true;
}

void MXModel::dump() const {
    std::string pixel = "?", doc = "?", res = "?", scaling = "?", prio = "?";
    unitName(mPixelUnits, pixel);
    unitName(mUnits, doc);
    resolutionUnitName(mDocResUnits, res);
    scalingPresetName(mScalingPreset, scaling);
    priorityName(mPriority, prio);
    VXLogMessage("******* Dumping MXModel *******\n");
    VXLogMessage("   width:                   %d\n",
                 static_cast<int>(clampToUInt32(roundPixels(mScene.width))));
    VXLogMessage("   height:                  %d\n",
                 static_cast<int>(clampToUInt32(roundPixels(mScene.height))));
    VXLogMessage("   resolution:              %.2f\n", mResolution);
    // The factor is 1/1048576, so 18,000,000 bytes print as 17.1661 MB.
    VXLogMessage("   m_imageSizeBytes:        %d (%.4f MB)\n",
                 static_cast<int>(clampToUInt32(mImageSizeBytes)), mImageSizeBytes * std::ldexp(1.0, -20));
    VXLogMessage("   pixel units:             %s\n", pixel.c_str());
    VXLogMessage("   doc units:               %s\n", doc.c_str());
    VXLogMessage("   doc res units:           %s\n", res.c_str());
    VXLogMessage("   scaling preset:          %s\n", scaling.c_str());
    VXLogMessage("   priority:                %s\n", prio.c_str());
    VXLogMessage("   constrain proportions:   %s\n", mConstrain ? "true" : "false");
    VXLogMessage("***************************************\n");
}

void MXModel::readCommonPrefs(bool german) {
    MXPrefs prefs;
    int32_t v = 0;
    prefs.getInt(CFSTR("PixelUnitsPref"), &v, 0);
    // Each number is range-checked before it is taken, so a stored value outside the range, such
    // as 7, leaves the member as it was. Callers wanting plain defaults must set them beforehand.
    if (v >= 0 && v <= 4) mPixelUnits = v;
    v = german ? kMXUnitCentimeters : kMXUnitInches;
    // The language's default unit is passed as the fallback for a preference that has not been
    // stored.
    prefs.getInt(CFSTR("UnitsPref"), &v, v);
    if (v >= 0 && v <= 4) mUnits = v;
    v = german ? kMXResPerCentimeter : kMXResPerInch;
    prefs.getInt(CFSTR("DocResUnitsPref"), &v, v);
    if (v == 0 || v == 1) mDocResUnits = v;
    v = 0;
    prefs.getInt(CFSTR("PriorityPref"), &v, 0);
    if (v >= 0 && v <= 5) mPriority = v;
    bool c = true;
    prefs.getBool(CFSTR("ConstrainPref"), &c, true);
    mConstrain = c;
}

VXResult MXModel::loadPrefs() {
    readCommonPrefs(mGerman);
    if (mReference) mReference->Release();
    mReference = new (std::nothrow) MXModel();
    if (!mReference) return VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
    // The reference becomes a snapshot of the model as it now stands, scales included. Later pixel
    // and length entries are therefore measured from the present target size, and the preferences
    // just read are part of what revertToReference restores.
    copySettings(mReference, this);
    return kVXNoErr;
}

VXResult MXModel::savePrefs() {
    MXPrefs prefs;
    VXResult err = kVXNoErr;
    // Writing stops at the first error, and the values written before it stay in the preferences.
    if ((err = prefs.setFloat(CFSTR("Version"), kMXSettingsVersion))) return err;
    if ((err = prefs.setFloat(CFSTR("ImageSizePref"), mImageSizeBytes))) return err;
    if ((err = prefs.setFloat(CFSTR("WidthPref"), mScene.width))) return err;
    if ((err = prefs.setFloat(CFSTR("HeightPref"), mScene.height))) return err;
    if ((err = prefs.setFloat(CFSTR("WidthMagPref"), mScene.scaleX))) return err;
    if ((err = prefs.setFloat(CFSTR("HeightMagPref"), mScene.scaleY))) return err;
    if ((err = prefs.setFloat(CFSTR("ResolutionPref"), mResolution))) return err;
    if ((err = prefs.setBool(CFSTR("ConstrainPref"), mConstrain))) return err;
    if ((err = prefs.setInt(CFSTR("PixelUnitsPref"), mPixelUnits))) return err;
    if ((err = prefs.setInt(CFSTR("UnitsPref"), mUnits))) return err;
    if ((err = prefs.setInt(CFSTR("DocResUnitsPref"), mDocResUnits))) return err;
    return prefs.setInt(CFSTR("PriorityPref"), mPriority);
}

VXResult MXModel::savePriorityPref() {
    return MXPrefs().setInt(CFSTR("PriorityPref"), mPriority);
}

VXResult MXModel::applyRunSettings(const MXResizeParams& p) {
    // The five preferences start again from the constructor's defaults.
    mPixelUnits = kMXUnitPixels;
    mUnits = mGerman ? kMXUnitCentimeters : kMXUnitInches;
    mDocResUnits = mGerman ? kMXResPerCentimeter : kMXResPerInch;
    mPriority = kMXPriorityPixelDims;
    mConstrain = true;
    readCommonPrefs(mGerman);
    // A disabled run still gets the reset and the stored preferences, but no new size.
    if (!p.enabled) return kVXNoErr;
    switch (p.sizeMode) {
    case kMXSizeModePercent:
        mPriority = kMXPriorityPercentZoom;
        // The parameters hold scales while the setter expects percent: 1.5 is passed as 150 and
        // becomes 1.5 again.
        setTargetWidth(static_cast<double>(p.widthScale) * 100, kMXUnitPercent);
        setTargetHeight(static_cast<double>(p.heightScale) * 100, kMXUnitPercent);
        break;
    case kMXSizeModePixels:
        mPriority = kMXPriorityPixelDims;
        // The flag has to be settled before the sizes, since setTargetSide consults it to decide
        // whether the other side follows. A change here also rewrites the stored preference.
        if (p.constrain != mConstrain) setConstrain(p.constrain);
        setTargetWidth(p.widthPixels, kMXUnitPixels);
        setTargetHeight(p.heightPixels, kMXUnitPixels);
        break;
    case kMXSizeModeResolution: {
        mPriority = kMXPriorityResolution;
        double r = p.resolution;
        // A run record with no usable resolution keeps the current one.
        if (!(r >= kMXMinResolution && r <= kMXMaxResolution))
            return VXLogEvent(kVXErrSizeRefused, __FILE__, __LINE__);
        // Going from 300 to 150 per inch gives 0.5, applied as 50 percent. Percent sets the scale
        // outright, so the factor is not multiplied onto the existing scales.
        double k = r / effectiveResolution();
        setTargetWidth(k * 100, kMXUnitPercent);
        setTargetHeight(k * 100, kMXUnitPercent);
        // Assigned directly because setResolution would multiply the scales by the same factor
        // again.
        mResolution = r;
        break;
    }
    default:
        break;
    }
    return kVXNoErr;
}

VXResult MXModel::fitToSize(bool matchOrientation, int32_t unit, double width, double height, bool* swapped) {
    bool flag = swapped && *swapped;
    // The flag follows the same in-and-out convention as in setTargetSize.
    if (flag) std::swap(width, height);
    if (matchOrientation &&
        orientationsDiffer(width, height, roundPixels(mScene.width), roundPixels(mScene.height))) {
        flag = true;
        std::swap(width, height);
    }
    if (swapped) *swapped = flag;
    // One scale for both sides, the one that fits the box: the width first
    // (proportions kept, the height follows), then the height when the
    // height that followed is too tall. Setting the sides with proportions
    // free would stretch the photo to the box's shape.
    mConstrain = true;
    VXResult err = setTargetWidth(width, unit);
    // For a 3000 by 2000 reference at 300 per inch and a 10 by 5 inch box, the width gives scale 1
    // and a height of 6.67 inches. That is too tall, so the height sets 0.75 for both sides and
    // the result is 7.5 by 5. The tiny margin keeps rounding error from triggering the second step
    // when the height fits exactly.
    if (err == kVXNoErr && targetHeight(unit) > height * (1 + 1e-9)) err = setTargetHeight(height, unit);
    mConstrain = true;
    return err;
}
