/*
 * Keeps the tiling and gallery wrap settings on top of the base model's size and moves them to and
 * from preferences, run parameters and other models. Tile, overlap and wrap lengths are stored in
 * inches; getters and setters go through fromInches and toInches with the effective resolution, so
 * the pixel values follow a change of resolution. Tile counts, output sizes and tile rectangles
 * are derived from those on each call and are not stored. The data source is optional and not
 * owned: setters that mirror a value into it test the pointer first. A setup call has to come
 * before any pixel arithmetic, since that divides or multiplies by the resolution.
 */
#include "GXModel.h"

#include <algorithm>
#include <cmath>

#include "MXCustomDataSource.h"
#include "MXPrefs.h"
#include "vx/core/VXLength.h"
#include "vx/core/VXLog.h"
#include "vx/corefoundation/CoreFoundation.h"
#include "vx/imaging/VXColorProfile.h"

namespace {

int32_t clampInt(int32_t v, int32_t lo, int32_t hi) {
    return std::min(hi, std::max(lo, v));
}

} // namespace

// Runs with no data source and before any size is known, so the resets touch only this object's
// fields. resetTiling leaves the on/off switch alone, which is why it is set separately.
GXModel::GXModel() {
    colourProfileName = QString::fromUtf8(kVXColorProfileDisplayNameProPhoto22);
    galleryWrapUnits = kGXTileUnitInches;
    resetTiling();
    mTilingEnabled = false;
    resetGalleryWrap();
    mPresetTree = CFArrayCreateMutable(kCFAllocatorDefault, 0, &kCFTypeArrayCallBacks);
    // Without the tree the preset operations answer 1002; the model itself
    // stays usable.
    if (!mPresetTree) VXLogEvent(kVXErrNoMemory, __FILE__, __LINE__);
}

// CFRelease must not be given null, and the tree is null when its creation failed in the
// constructor.
GXModel::~GXModel() {
    if (mPresetTree) CFRelease(mPresetTree);
    mPresetTree = nullptr;
    mDataSource = nullptr; // not ours
}

// Stores the data source and folder first, then the size, then the wrap defaults, and loads the
// preferences last so that saved values win over the defaults. If the base set-up fails, the new
// data source and folder are already in place. A cancelled set-up is handed back without being
// logged, as it is not an error.
VXResult GXModel::setup(MXCustomDataSource* dataSource, int32_t width, int32_t height, double resolution,
                        int32_t bytesPerPixel, int32_t maxDimension, const QString& folder) {
    mDataSource = dataSource;
    tilingFolder = folder;
    VXResult err = MXModel::setup(width, height, resolution, bytesPerPixel, maxDimension, true);
    if (err == kVXErrCancelled) return err;
    if (err != kVXNoErr) return VXLogEvent(err, __FILE__, __LINE__);
    mGalleryWrapThicknessInches = 2;
    galleryWrapUnits = mGerman ? kGXTileUnitCentimeters : kGXTileUnitInches;
    if (mDataSource) {
        mDataSource->setGalleryWrapPreview(false);
        mDataSource->setGalleryWrapMethod(0);
        // Adding 0.5 before the cast rounds to the nearest pixel: at 300 pixels per inch the
        // result is 600, at 72.3 it is 145 instead of 144.
        mDataSource->setGalleryWrapThickness(static_cast<int32_t>(2 * mResolution + 0.5));
    }
    loadPrefs();
    return kVXNoErr;
}

// Changes the size alone: the data source, the tiling folder, the wrap thickness in inches and the
// preferences stay as they are.
VXResult GXModel::setupGeometry(int32_t width, int32_t height, double resolution, int32_t bytesPerPixel,
                                int32_t maxDimension) {
    VXResult err = MXModel::setup(width, height, resolution, bytesPerPixel, maxDimension, true);
    if (err == kVXErrCancelled) return err;
    if (err != kVXNoErr) return VXLogEvent(err, __FILE__, __LINE__);
    return kVXNoErr;
}

// Restores three by three tiles of 8 by 10 inches, sized by length and without overlap. The stored
// lengths are inches in either case; mGerman only picks the units they are shown in. The folder
// returns to defaultTilingFolder, which applyRunSettings may have replaced.
void GXModel::resetTiling() {
    mTilingUseCount = false;
    mTileOverlapInches = 0;
    mTileColumns = 3;
    mTileRows = 3;
    mTileWidthInches = 8.0;
    mTileHeightInches = 10.0;
    tilingSizeUnits = mGerman ? kGXTileUnitCentimeters : kGXTileUnitInches;
    tilingOverlapUnits = tilingSizeUnits;
    tilingFileType = 0;
    tilingFileName.clear();
    tilingFolder = defaultTilingFolder;
}

void GXModel::resetGalleryWrap() {
    if (mResolution > 0) {
        double m = std::floor(smallerTargetSidePixels());
        // Two inches, but at least 64 pixels, and the target's smaller side caps both. At 300
        // pixels per inch that is 600 pixels; a target 500 pixels wide lowers it to 500, stored as
        // 1.667 inches. At 20 pixels per inch, 40 is raised to 64, or 3.2 inches.
        double t = std::min(m, std::max(kGXMinWrapPixels, 2 * mResolution));
        mGalleryWrapThicknessInches = t / mResolution;
        if (mDataSource) mDataSource->setGalleryWrapThickness(static_cast<int32_t>(t));
    } else {
        // Before set-up there is no size to work with; set-up sets the thickness.
        mGalleryWrapThicknessInches = 0;
    }
    galleryWrapUnits = kGXTileUnitInches;
    galleryWrapApplyToNewLayer = false;
    if (mDataSource) {
        mDataSource->setGalleryWrapMethod(0);
        mDataSource->setGalleryWrapOverlayRed(0);
        mDataSource->setGalleryWrapOverlayGreen(0);
        mDataSource->setGalleryWrapOverlayBlue(0);
        mDataSource->setGalleryWrapOverlayOpacity(0);
    }
}

// The wrap limit is read from the target size at the moment of the call, so whatever changes the
// size has to come before resetGalleryWrap. Tiling is switched off through the setter and not by
// writing the field, so the data source hears of it.
void GXModel::resetAll() {
    revertToReference();
    if (mDataSource) {
        mDataSource->resetAlgorithm();
        mDataSource->resetGrain();
    }
    resetTiling();
    setTilingEnabled(false);
    resetGalleryWrap();
    if (mDataSource) mDataSource->setGalleryWrapPreview(false);
    colourProfileName = QString::fromUtf8(kVXColorProfileDisplayNameProPhoto22);
}

void GXModel::setTilingEnabled(bool on) {
    // The data source is told only of a change; a call with the current value does not reach it.
    if (on == mTilingEnabled) return;
    mTilingEnabled = on;
    if (mDataSource) mDataSource->setTilingEnabled(on);
}

// The count is unsigned, so a negative number passed in turns into a huge one and is refused by
// the upper limit. A refused count leaves the stored one unchanged; 1 to 12 are accepted.
VXResult GXModel::setTileColumns(uint32_t count) {
    if (count < 1 || count > kGXMaxTileCount) return VXLogEvent(kVXErrTileRefused, __FILE__, __LINE__);
    mTileColumns = static_cast<int32_t>(count);
    return kVXNoErr;
}

VXResult GXModel::setTileRows(uint32_t count) {
    if (count < 1 || count > kGXMaxTileCount) return VXLogEvent(kVXErrTileRefused, __FILE__, __LINE__);
    mTileRows = static_cast<int32_t>(count);
    return kVXNoErr;
}

// Turns stored inches into the unit asked for. R is the length in pixels that counts as 100
// percent: 2 inches at 300 pixels per inch are 600 pixels, which is 25 percent of an R of 2400. An
// unknown unit gives 0.
double GXModel::fromInches(double x, int32_t unit, double R) const {
    // R is a divisor only for percent, but a zero is logged and replaced by 1 for every unit.
    if (R == 0) {
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        R = 1;
    }
    double p = effectiveResolution() * x;
    switch (unit) {
    case kGXTileUnitPixels:
        return p;
    case kGXTileUnitPercent:
        return p * 100 / R;
    case kGXTileUnitInches:
        return x;
    case kGXTileUnitCentimeters:
        return x * 2.54;
    default:
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        return 0;
    }
}

// The inverse of fromInches: 25 percent of an R of 2400 at 300 pixels per inch gives 25 * 2400 /
// 30000 = 2 inches. An unknown unit returns the number unchanged, where fromInches returns 0. R is
// only multiplied here, so zero needs no special case.
double GXModel::toInches(double x, int32_t unit, double R) const {
    double r = effectiveResolution();
    switch (unit) {
    case kGXTileUnitPixels:
        return x / r;
    case kGXTileUnitPercent:
        return x * R / (r * 100);
    case kGXTileUnitInches:
        return x;
    case kGXTileUnitCentimeters:
        return x / 2.54;
    default:
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        return x;
    }
}

double GXModel::convertLength(double x, int32_t from, int32_t to) const {
    // Tile lengths in pixels, inches or centimetres; percent is not a length.
    const auto lengthUnit = [](int32_t unit, VXLengthUnit* out) {
        switch (unit) {
        case kGXTileUnitPixels:
            *out = VXLengthUnit::kPixels;
            return true;
        case kGXTileUnitInches:
            *out = VXLengthUnit::kInches;
            return true;
        case kGXTileUnitCentimeters:
            *out = VXLengthUnit::kCentimeters;
            return true;
        default:
            VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
            return false;
        }
    };
    VXLengthUnit f = VXLengthUnit::kPixels, t = VXLengthUnit::kPixels;
    // Both units are looked up before either result is tested, so two bad units are both logged.
    // The caller gets 0 then, which cannot be told from a real length of 0; check the units first
    // where that matters.
    const bool known = lengthUnit(from, &f);
    if (!lengthUnit(to, &t) || !known) return 0;
    // By way of pixels even between the same units, as always.
    const VXLengthRules rules{effectiveResolution(), VXLengthResolutionUnit::kPerInch,
                              VXLengthArithmetic::kDivideLast};
    return VXLengthConvert(VXLengthConvert(x, f, VXLengthUnit::kPixels, rules), VXLengthUnit::kPixels, t,
                           rules);
}

// In count mode the width is worked out from the scene, and the stored width is ignored but kept.
// Percent is of the scene's width.
double GXModel::tileWidth(int32_t unit) const {
    double inches = mTileWidthInches;
    if (mTilingUseCount) {
        double n = mTileColumns;
        double E = pixelExtent(mScene.left, mScene.width, mScene.scaleX);
        // n tiles share n - 1 overlaps, so n * width - (n - 1) * overlap must equal the whole
        // extent. For 24 inches, 3 columns and an overlap of 0.5, each tile is (24 + 1) / 3 =
        // 8.333 inches wide.
        inches = (E / effectiveResolution() + (n - 1) * mTileOverlapInches) / n;
    }
    double v = fromInches(inches, unit, mScene.width);
    // Written as a negated comparison so that NaN also becomes 1. Pixel callers therefore get at
    // least one pixel; the other units have no such floor.
    if (unit == kGXTileUnitPixels && !(v >= 1)) v = 1;
    return v;
}

// The counterpart of tileWidth for rows: it takes the scene's top, height and vertical scale, and
// percent is of the scene's height. Keep the two in step.
double GXModel::tileHeight(int32_t unit) const {
    double inches = mTileHeightInches;
    if (mTilingUseCount) {
        double n = mTileRows;
        double E = pixelExtent(mScene.top, mScene.height, mScene.scaleY);
        inches = (E / effectiveResolution() + (n - 1) * mTileOverlapInches) / n;
    }
    double v = fromInches(inches, unit, mScene.height);
    if (unit == kGXTileUnitPixels && !(v >= 1)) v = 1;
    return v;
}

double GXModel::smallerTileSidePixels() const {
    return std::min(tileWidth(kGXTileUnitPixels), tileHeight(kGXTileUnitPixels));
}

double GXModel::smallerTargetSidePixels() const {
    return std::min(targetWidth(kMXUnitPixels), targetHeight(kMXUnitPixels));
}

// Percent is of the tile's smaller side. In count mode that side itself grows with the overlap, so
// the reference is not a fixed length.
double GXModel::tilingOverlap(int32_t unit) const {
    return fromInches(mTileOverlapInches, unit, smallerTileSidePixels());
}

// Each further tile advances by the tile size less the overlap. When that step is zero, negative
// or NaN, or the length is shorter than one step, the answer is 1, which also keeps the division
// below away from zero.
int32_t GXModel::tileCount(double L, double T, double O) {
    double step = T - O;
    if (!(step > 0) || !(L >= step)) return 1;
    double q = L / step;
    double whole = std::floor(q);
    // A remainder of less than one pixel gets no tile of its own. With tiles of 1000 and no
    // overlap, a length of 3000.4 leaves 0.4 and gives 3, while 3200 leaves 200 and gives 4.
    double count = (q - whole) * step < 1 ? whole : std::ceil(q);
    // A count beyond any sensible print (a tile of one pixel on the largest
    // target) cannot be an int; keep it in range instead of wrapping.
    return count > 2147483647.0 ? 2147483647 : static_cast<int32_t>(count);
}

// Both edges are rounded from unrounded positions, not as a rounded left plus a rounded width.
// With w = 100.4 and no overlap, column 0 ends and column 1 begins at 100.4, so both round to the
// same pixel and no gap opens. Tile widths may differ by a pixel as a result.
MXRect GXModel::tileRectFor(int32_t c, int32_t r, double w, double h, double overlap) {
    auto whole = [](double v) -> int32_t {
        double p = roundPixels(v);
        // Converting a double outside the int range is undefined in C++, so both ends are caught
        // first. The negated test sends NaN to INT32_MIN as well.
        if (!(p > -2147483648.0)) return INT32_MIN;
        if (p > 2147483647.0) return INT32_MAX;
        return static_cast<int32_t>(p);
    };
    double left = (w - overlap) * c;
    double top = (h - overlap) * r;
    MXRect rect;
    rect.left = whole(left);
    rect.top = whole(top);
    rect.right = whole(left + w);
    rect.bottom = whole(top + h);
    return rect;
}

// In count mode the stored number is the answer; otherwise it follows from the target width in
// pixels, the tile width and the overlap. tiledOutputWidth relies on it in both modes.
int32_t GXModel::tileColumnCount() const {
    if (mTilingUseCount) return mTileColumns;
    return tileCount(targetWidth(kMXUnitPixels), tileWidth(kGXTileUnitPixels),
                     effectiveResolution() * mTileOverlapInches);
}

int32_t GXModel::tileRowCount() const {
    if (mTilingUseCount) return mTileRows;
    return tileCount(targetHeight(kMXUnitPixels), tileHeight(kGXTileUnitPixels),
                     effectiveResolution() * mTileOverlapInches);
}

// The width of all tiles laid together, with each shared strip counted once. When tiles have a
// fixed size the last one is not cut, so the result can exceed the target: 2000 pixels with tiles
// of 800 and no overlap take 3 tiles, 2400 pixels. With tiling off it is the target width.
uint32_t GXModel::tiledOutputWidth() const {
    if (!mTilingEnabled) return clampToUInt32(roundPixels(targetWidth(kMXUnitPixels)));
    double n = tileColumnCount();
    return clampToUInt32(
        roundPixels(tileWidth(kGXTileUnitPixels) * n - tilingOverlap(kGXTileUnitPixels) * (n - 1)));
}

uint32_t GXModel::tiledOutputHeight() const {
    if (!mTilingEnabled) return clampToUInt32(roundPixels(targetHeight(kMXUnitPixels)));
    double n = tileRowCount();
    return clampToUInt32(
        roundPixels(tileHeight(kGXTileUnitPixels) * n - tilingOverlap(kGXTileUnitPixels) * (n - 1)));
}

// Column and row count from zero and are not checked against the tile counts; an index past the
// end gives a rectangle beyond the print.
MXRect GXModel::tileRect(int32_t column, int32_t row) const {
    return tileRectFor(column, row, tileWidth(kGXTileUnitPixels), tileHeight(kGXTileUnitPixels),
                       tilingOverlap(kGXTileUnitPixels));
}

// The limit of 2 inches is tested after the conversion, so it holds for each unit, and the negated
// comparison refuses NaN too. In count mode the value is stored but has no effect until that mode
// is switched off.
VXResult GXModel::setTileWidth(double v, int32_t unit) {
    double inches = toInches(v, unit, mScene.width);
    if (!(inches >= kGXMinTileInches)) return VXLogEvent(kVXErrTileRefused, __FILE__, __LINE__);
    mTileWidthInches = inches;
    return kVXNoErr;
}

VXResult GXModel::setTileHeight(double v, int32_t unit) {
    double inches = toInches(v, unit, mScene.height);
    if (!(inches >= kGXMinTileInches)) return VXLogEvent(kVXErrTileRefused, __FILE__, __LINE__);
    mTileHeightInches = inches;
    return kVXNoErr;
}

// Accepts an overlap of up to half the tile's smaller side. The new value is stored before it is
// tested, because in count mode the tile size depends on it, and the old one is put back on
// refusal.
VXResult GXModel::setTilingOverlap(double v, int32_t unit) {
    double old = mTileOverlapInches;
    mTileOverlapInches = toInches(v, unit, smallerTileSidePixels());
    double m = smallerTileSidePixels();
    if (m == 0) {
        VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
        m = 1;
    }
    // Rounds the percentage up, with a tiny allowance for floating-point noise. For a side of 2400
    // pixels, 1200 is 50 percent and passes; 1203 is 50.125, becomes 51 and is refused. NaN fails
    // the test below and is refused as well.
    double p = std::floor(effectiveResolution() * mTileOverlapInches * 100 / m + 0.99999);
    // A negative overlap would leave gaps between the printed tiles.
    if (p <= 50 && mTileOverlapInches >= 0) return kVXNoErr;
    mTileOverlapInches = old;
    return VXLogEvent(kVXErrOverlapRefused, __FILE__, __LINE__);
}

void GXModel::setGalleryWrapPreview(bool on) {
    if (mDataSource) mDataSource->setGalleryWrapPreview(on);
}

// An out-of-range thickness is adjusted and stored, not refused: kVXErrWrapRaised and
// kVXErrWrapLowered report that the value differs from the request. Only a bad unit, percent
// included, or a length that is not finite leaves the old thickness.
VXResult GXModel::setGalleryWrapThickness(double v, int32_t unit) {
    if (unit != kGXTileUnitPixels && unit != kGXTileUnitInches && unit != kGXTileUnitCentimeters)
        return VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    double t = convertLength(v, unit, kGXTileUnitPixels);
    if (!std::isfinite(t)) return VXLogEvent(kVXErrBadUnit, __FILE__, __LINE__);
    double m = std::floor(smallerTargetSidePixels());
    if (!std::isfinite(m) || m < 0) m = 0;
    VXResult result = kVXNoErr;
    // The lower limit is applied first so that the target's side has the last word. With a side of
    // 50 pixels, a request for 30 is raised to 64, then lowered to 50, and the result is
    // kVXErrWrapLowered.
    if (t < kGXMinWrapPixels) {
        t = kGXMinWrapPixels;
        result = kVXErrWrapRaised;
    }
    if (t > m) {
        t = m;
        result = kVXErrWrapLowered;
    }
    mGalleryWrapThicknessInches = t / effectiveResolution();
    if (mDataSource) mDataSource->setGalleryWrapThickness(static_cast<int32_t>(t));
    return result;
}

double GXModel::galleryWrapThickness(int32_t unit) const {
    return fromInches(mGalleryWrapThicknessInches, unit, smallerTargetSidePixels());
}

// True when one value is 1 or 3 and the other 6 or 8, in either order: 1 and 6 give true, 6 and 8
// give false. A pair with any other value gives false.
bool GXModel::isQuarterTurn(int32_t a, int32_t b) {
    auto upright = [](int32_t o) { return o == 1 || o == 3; };
    auto turned = [](int32_t o) { return o == 6 || o == 8; };
    return (upright(a) && turned(b)) || (turned(a) && upright(b));
}

// The largest rectangle of the given aspect that fits the scene, centred in it. A zero aspect side
// or an empty scene gives the default rectangle with zero size.
GXAspectRect GXModel::centredAspectRect(float a, float b) const {
    float left = static_cast<float>(mScene.left), top = static_cast<float>(mScene.top);
    float W = static_cast<float>(mScene.width), H = static_cast<float>(mScene.height);
    GXAspectRect out;
    // The aspect is turned to match the scene, so 4:5 and 5:4 give the same result. For a scene of
    // 3000 by 2000, 4:5 becomes 5:4 and r is 0.8; that exceeds 2000 / 3000, so the height limits:
    // 2500 by 2000, starting 250 right of the scene's left edge.
    if ((a > b) != (W > H)) std::swap(a, b);
    if (a == 0 || b == 0 || H == 0 || W == 0) return out;
    float r = b / a;
    if (r <= H / W) {
        out.x = left;
        out.width = W;
        out.height = r * W;
        out.y = top + H / 2 - r * W / 2;
    } else {
        out.width = H / r;
        out.height = H;
        out.x = left + W / 2 - (H / r) / 2;
        out.y = top;
    }
    return out;
}

// Values from preferences or run parameters are forced into range here before they reach the data
// source. engineSettingsChanged follows each single write, so the data source is told five times,
// with the later fields still holding their old values.
void GXModel::setAlgorithmValues(int32_t b, int32_t t, int32_t s, int32_t a, int32_t i) {
    if (!mDataSource) return;
    mDataSource->bias = clampInt(b, 1, 6);
    mDataSource->engineSettingsChanged();
    mDataSource->threshold = clampInt(t, 10, 100);
    mDataSource->engineSettingsChanged();
    mDataSource->smoothness = clampInt(s, 0, 100);
    mDataSource->engineSettingsChanged();
    mDataSource->algorithm = clampInt(a, 0, 1);
    mDataSource->engineSettingsChanged();
    mDataSource->imageType = clampInt(i, 0, 5);
    mDataSource->engineSettingsChanged();
}

// Nothing here changes when the base class fails to load. Each getInt takes the default, and its
// variable starts with the same number. Without a data source the grain and algorithm keys are not
// read.
VXResult GXModel::loadPrefs() {
    VXResult err = MXModel::loadPrefs();
    if (err != kVXNoErr) return err;
    MXPrefs prefs;
    if (mDataSource) {
        int32_t grain = 50, b = 3, t = 25, s = 0, a = 0, i = 0;
        prefs.getInt(CFSTR("GrainStrengthPref"), &grain, 50);
        mDataSource->grainStrength = clampInt(grain, 0, 100);
        mDataSource->engineSettingsChanged();
        prefs.getInt(CFSTR("BiasYPref"), &b, 3);
        prefs.getInt(CFSTR("ThresholdPref"), &t, 25);
        prefs.getInt(CFSTR("Smoothness"), &s, 0);
        prefs.getInt(CFSTR("Algorithm"), &a, 0);
        prefs.getInt(CFSTR("ImageType"), &i, 0);
        setAlgorithmValues(b, t, s, a, i);
    }
    int32_t mode = 5;
    prefs.getInt(CFSTR("NavigatorModePref"), &mode, 5);
    // Only 4 and 5 are possible; any stored number other than 5 becomes 4.
    navigatorMode = mode == 5 ? 5 : 4;
    int32_t type = 1;
    prefs.getInt(CFSTR("TilingFileType"), &type, 1);
    tilingFileType = type;
    CFStringRef name = nullptr;
    prefs.getString(CFSTR("TilingFileName"), &name);
    tilingFileName = name ? QString::fromStdString(VXCFStringToStd(name)) : QString();
    if (name) CFRelease(name);
    return kVXNoErr;
}

// Stops at the first key that cannot be written; keys before it have already been handed to the
// preferences. The assignments inside the conditions are intended. Keep the keys in line with
// loadPrefs.
VXResult GXModel::savePrefs() {
    VXResult err = MXModel::savePrefs();
    if (err != kVXNoErr) return err;
    MXPrefs prefs;
    if (mDataSource) {
        if ((err = prefs.setInt(CFSTR("GrainStrengthPref"), mDataSource->grainStrength))) return err;
        if ((err = prefs.setInt(CFSTR("BiasYPref"), mDataSource->bias))) return err;
        if ((err = prefs.setInt(CFSTR("ThresholdPref"), mDataSource->threshold))) return err;
        if ((err = prefs.setInt(CFSTR("Smoothness"), mDataSource->smoothness))) return err;
        if ((err = prefs.setInt(CFSTR("Algorithm"), mDataSource->algorithm))) return err;
        if ((err = prefs.setInt(CFSTR("ImageType"), mDataSource->imageType))) return err;
    }
    if ((err = prefs.setInt(CFSTR("NavigatorModePref"), navigatorMode))) return err;
    if ((err = prefs.setInt(CFSTR("TilingFileType"), tilingFileType))) return err;
    CFStringRef name = VXCFStringCreateFromStd(tilingFileName.toStdString());
    err = prefs.setString(CFSTR("TilingFileName"), name);
    if (name) CFRelease(name);
    return err;
}

// With p.enabled set the run's own values are taken, otherwise the saved preferences. The tiling
// file type is read from the preferences in both cases.
VXResult GXModel::applyRunSettings(const MXResizeParams& p) {
    if (p.enabled) {
        VXResult err = MXModel::applyRunSettings(p);
        if (err != kVXNoErr) return err;
        if (mDataSource) {
            mDataSource->grainEnabled = p.grainEnabled;
            int32_t strength = p.grainStrength;
            // With grain off, the strength comes from the preferences instead of the run, so
            // p.grainStrength has no effect.
            if (!p.grainEnabled) {
                strength = 50;
                MXPrefs().getInt(CFSTR("GrainStrengthPref"), &strength, 50);
            }
            mDataSource->grainStrength = clampInt(strength, 0, 100);
            mDataSource->engineSettingsChanged();
            setAlgorithmValues(p.bias, p.threshold, p.smoothness, p.algorithm, p.imageType);
            mDataSource->setGalleryWrapPreview(p.galleryWrapEnabled);
        }
        // The result is ignored on purpose of the call's design: an out-of-range thickness is
        // already brought into range and stored.
        setGalleryWrapThickness(p.galleryWrapThickness, kGXTileUnitPixels);
        if (mDataSource) {
            mDataSource->setGalleryWrapMethod(p.galleryWrapMethod);
            mDataSource->setGalleryWrapOverlayRed(p.overlayRed);
            mDataSource->setGalleryWrapOverlayGreen(p.overlayGreen);
            mDataSource->setGalleryWrapOverlayBlue(p.overlayBlue);
            mDataSource->setGalleryWrapOverlayOpacity(p.overlayOpacity);
        }
        galleryWrapApplyToNewLayer = p.galleryWrapNewLayer;
    } else {
        loadPrefs();
    }
    if (p.tilingFolder) {
        tilingFolder = QString::fromStdString(VXCFStringToStd(p.tilingFolder));
        // The run's folder becomes the default too, so a later resetTiling goes back to it.
        defaultTilingFolder = tilingFolder;
    }
    if (p.tilingFileName) tilingFileName = QString::fromStdString(VXCFStringToStd(p.tilingFileName));
    MXPrefs prefs;
    int32_t type = 1;
    prefs.getInt(CFSTR("TilingFileType"), &type, 1);
    tilingFileType = type;
    CFStringRef name = nullptr;
    prefs.getString(CFSTR("TilingFileName"), &name);
    tilingFileName = name ? QString::fromStdString(VXCFStringToStd(name)) : QString();
    if (name) CFRelease(name);
    return kVXNoErr;
}

// Uses the same data source switch as setTilingEnabled, so the later change of the two decides
// what the data source holds.
void GXModel::setTilingPreview(bool on) {
    if (on == mTilingPreview) return;
    mTilingPreview = on;
    if (mDataSource) mDataSource->setTilingEnabled(on);
}

// Null pointers and copying onto itself do nothing. Fields are written directly, past the setters
// and their limits, since the source already holds accepted values. A new field that belongs to
// the settings has to be added here by hand.
void GXModel::copySettings(GXModel* d, const GXModel* s) {
    if (!d || !s || d == s) return;
    MXModel::copySettings(d, s);
    d->mVersion = s->mVersion;
    d->mOriginalImageSizeBytes = s->mOriginalImageSizeBytes;
    d->mSizePresetName = s->mSizePresetName;
    // Each model holds its own reference. When both already point to the same dictionary the
    // counts are right as they stand; otherwise the old one is released and the new one retained.
    if (d->mSizePreset != s->mSizePreset) {
        if (d->mSizePreset) CFRelease(d->mSizePreset);
        d->mSizePreset = s->mSizePreset ? static_cast<CFDictionaryRef>(CFRetain(s->mSizePreset)) : nullptr;
    }
    d->mGerman = s->mGerman;
    d->mTilingEnabled = s->mTilingEnabled;
    d->mTilingPreview = s->mTilingPreview;
    d->mTilingUseCount = s->mTilingUseCount;
    d->mTileWidthInches = s->mTileWidthInches;
    d->mTileHeightInches = s->mTileHeightInches;
    d->mTileOverlapInches = s->mTileOverlapInches;
    d->mTileColumns = s->mTileColumns;
    d->mTileRows = s->mTileRows;
    d->mGalleryWrapThicknessInches = s->mGalleryWrapThicknessInches;
    d->navigatorMode = s->navigatorMode;
    d->previewTool = s->previewTool;
    d->moduleValue = s->moduleValue;
    d->tilingSizeUnits = s->tilingSizeUnits;
    d->tilingOverlapUnits = s->tilingOverlapUnits;
    d->tilingFileType = s->tilingFileType;
    d->tilingFileName = s->tilingFileName;
    d->tilingFolder = s->tilingFolder;
    d->defaultTilingFolder = s->defaultTilingFolder;
    d->colourProfileName = s->colourProfileName;
    d->galleryWrapUnits = s->galleryWrapUnits;
    d->galleryWrapApplyToNewLayer = s->galleryWrapApplyToNewLayer;
    d->runContext = s->runContext;
    d->cropState = s->cropState;
    // The data source follows the model's switches it mirrors.
    if (d->mDataSource) d->mDataSource->setTilingEnabled(d->mTilingEnabled);
}
